// Reads each input as a font file: an input starting "FNT1" is the file itself (the seeds are
// the baked fonts of the data); otherwise the first byte picks the rest of the input as the
// file, or a file of a fixed texture whose metrics are the rest in the "bin", "xml" or "asc"
// encoding. A font that loads has sorted glyph and composition tables and frees every
// texture it took; a failed load leaves no texture behind.

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "PM_DDS.h"
#include "PM_Font.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(const char*) {}

void PutWord(std::vector<uint8_t>* out, uint32_t value)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), bytes, bytes + 4);
}

std::vector<uint8_t> Texture()
{
    std::vector<uint8_t> pixels(8 * 8 * 4, 0x7F);
    pmDdsImage image = {pmD3DFormat_A8R8G8B8, 8, 8, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    if (!pmDds_Write(image, &file))
        std::abort();
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        crLog_Startup();
        crLog_SetOutputSink(Quiet);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxMemoryFiles = 4;
        options.m_maxAsyncRequests = 0;
        fiSystem_Startup(&options);
        return true;
    }();
    (void)started;
    if (size == 0)
        return 0;
    std::vector<uint8_t> file;
    const uint8_t mode = data[0] % 4;
    if (size >= 4 && std::memcmp(data, "FNT1", 4) == 0)
        file.assign(data, data + size);
    else if (mode == 0)
        file.assign(data + 1, data + size);
    else
    {
        static const std::vector<uint8_t> texture = Texture();
        static const char* const kinds[3] = {"bin", "xml", "asc"};
        file = {'F', 'N', 'T', '1'};
        PutWord(&file, 0);
        PutWord(&file, uint32_t(texture.size()));
        PutWord(&file, uint32_t(size - 1));
        file.insert(file.end(), texture.begin(), texture.end());
        file.insert(file.end(), kinds[mode - 1], kinds[mode - 1] + 3);
        file.insert(file.end(), data + 1, data + size);
    }
    const int32_t textures = pmTextureDictionary_GetCount();
    fiMemoryFile_Register("fuzz/input.font.w32", file.data(), uint32_t(file.size()));
    pmFont* font = pmFont_LoadFile("fuzz/input.font");
    fiMemoryFile_Unregister("fuzz/input.font.w32");
    if (font != nullptr)
    {
        if (font->texture == nullptr || font->referenceCount != 1 || font->accents == nullptr)
            std::abort();
        for (uint32_t i = 1; i < font->glyphCount; ++i)
            if (font->glyphCodes[i - 1] > font->glyphCodes[i])
                std::abort();
        for (uint32_t i = 1; i < font->compositionCount; ++i)
            if (font->compositionCodes[i - 1] >= font->compositionCodes[i])
                std::abort();
        for (uint32_t i = 0; i < font->compositionCount; ++i)
            if (pmFont_FindGlyph(font, font->compositionCodes[i], 1) < 0 || font->compositions[i].accent < 0 ||
                font->compositions[i].accent >= pmFont_AccentCount)
                std::abort();
        if (pmFont_Destroy(font) != 1)
            std::abort();
    }
    if (pmTextureDictionary_GetCount() != textures)
        std::abort();
    return 0;
}
