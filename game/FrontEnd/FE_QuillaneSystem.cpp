/*
 * Keeps a started flag and a count of cached movies as file-wide state, and loads single UI movies
 * from disk. Starting leaves the count alone, while a release, or a shutdown after a start, sets
 * it to zero. A loaded movie belongs to the caller, who gives it back through
 * muloQuillaneSystem_DeleteMovie.
 */
#include "FrontEnd/FE_QuillaneSystem.h"

#include "FileIO/FI_FileSystem.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "Utility/CR_CStr.h"

namespace
{
bool s_started = false;
uint32_t s_cachedMovies = 0;
} // namespace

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
    // The path is not looked at, so the same movie cached twice counts as two.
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

qlnAnimation* muloQuillaneSystem_LoadMovie(const char* name, int32_t, int32_t)
{
    char path[fiMaxPath];
    crCStr_Format(path, sizeof(path), "frontend/%s.qla", name != nullptr ? name : "");
    qlnAnimation* movie = new qlnAnimation();
    if (!qlnAnimation_Load(path, *movie))
    {
        // A failed load frees the object here, so a caller that gets null has nothing to delete.
        delete movie;
        return nullptr;
    }
    return movie;
}

void muloQuillaneSystem_DeleteMovie(qlnAnimation* movie)
{
    delete movie;
}
