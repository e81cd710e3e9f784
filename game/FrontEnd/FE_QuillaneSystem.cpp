#include "FrontEnd/FE_QuillaneSystem.h"

#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

#include <cstring>
#include <algorithm>
#include <vector>

namespace
{
qlnHookInstallation s_hook;
bool s_started = false;
uint32_t s_cachedMovies = 0;
} // namespace

qlnHookInstallation qlnSetHookFunction(qlnHookFunction function, void* context, int32_t value)
{
    const qlnHookInstallation previous = s_hook;
    s_hook.function = function;
    s_hook.context = context;
    s_hook.value = value;
    return previous;
}

qlnHookInstallation qlnGetHookFunction()
{
    return s_hook;
}

bool qlnCallHookFunction(const char* command)
{
    if (s_hook.function == nullptr)
        return false;
    s_hook.function(command != nullptr ? command : "", s_hook.context);
    return true;
}

void muloQuillaneSystem_Start(int32_t mode)
{
    s_started = true;
    crLog_Info("muloQuillaneSystem - started in mode %d\n", mode);
}

void muloQuillaneSystem_Shutdown()
{
    if (!s_started)
    {
        crLog_Info("Trying to shutdown non-started QuillaneSystem\n");
        return;
    }
    s_started = false;
    s_cachedMovies = 0;
}

bool muloQuillaneSystem_IsStarted()
{
    return s_started;
}

void muloQuillaneSystem_CacheScreen(const char* moviePath)
{
    (void)moviePath;
    ++s_cachedMovies;
}

void muloQuillaneSystem_StartCachingFrontEndWad()
{
}

void muloQuillaneSystem_ReleaseCachedMovies()
{
    s_cachedMovies = 0;
}

uint32_t muloQuillaneSystem_GetCachedMovieCount()
{
    return s_cachedMovies;
}

namespace
{
uint32_t ReadMovieWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool MovieError(char* error, size_t errorSize, const char* reason)
{
    if (error != nullptr && errorSize > 0)
        crCStr_Copy(error, reason, errorSize);
    return false;
}
} // namespace

bool muloMovie_Parse(const void* data, size_t size, muloMovie* movie, char* error, size_t errorSize)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Header (5), block tag (4), colour (4), caption length (4).
    if (bytes == nullptr || movie == nullptr || size < 17)
        return MovieError(error, errorSize, "the file is shorter than a movie header and its block");
    if (bytes[0] != 0)
        return MovieError(error, errorSize, "the byte-order flag is not 0");
    if (ReadMovieWord(bytes + 1) != muloMovie_Version)
        return MovieError(error, errorSize, "the version is not 1");
    if (std::memcmp(bytes + 5, "PHLD", 4) != 0)
        return MovieError(error, errorSize, "the movie holds no placeholder block");
    const uint32_t colour = ReadMovieWord(bytes + 9);
    const uint32_t length = ReadMovieWord(bytes + 13);
    if (length > muloMovie_MaxCaption || length != size - 17)
        return MovieError(error, errorSize, "the caption's length does not match the file");
    if (std::memchr(bytes + 17, 0, length) != nullptr)
        return MovieError(error, errorSize, "the caption holds a zero byte");
    movie->background = colour;
    const char* caption = reinterpret_cast<const char*>(bytes + 17);
    movie->caption = crString(caption, caption + length);
    return true;
}

muloMovie* muloQuillaneSystem_LoadMovie(const char* name, int32_t, int32_t)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "frontend/%s.qla.w32", name != nullptr ? name : "");
    fiHandle* file = fiOpen(path, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
    {
        crLog_Error("muloQuillaneSystem::LoadMovie - can't open %s\n", path);
        return nullptr;
    }
    const uint64_t size = fiGetSize(file);
    const size_t count = size_t(std::min<uint64_t>(size, 17 + muloMovie_MaxCaption + 1));
    std::vector<uint8_t> data(count + 1);  // a spare byte: the buffer is never empty
    const bool read = count == 0 || fiRead(file, data.data(), count) == count;
    fiClose(file);
    muloMovie* movie = new muloMovie();
    movie->name = crString(name != nullptr ? name : "");
    char error[128] = "the file could not be read";
    if (!read || !muloMovie_Parse(data.data(), count, movie, error, sizeof(error)))
    {
        crLog_Error("muloQuillaneSystem::LoadMovie - %s: %s\n", path, error);
        delete movie;
        return nullptr;
    }
    return movie;
}

void muloQuillaneSystem_DeleteMovie(muloMovie* movie)
{
    delete movie;
}
