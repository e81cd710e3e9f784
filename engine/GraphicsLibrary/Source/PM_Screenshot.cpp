/*
 * Reads the back buffer into memory and saves it as a PNG and a TGA under a free number in a
 * folder. pmScreenshot_Write reads the pixels once, looks for a stem with neither file present and
 * passes both to pmScreenshot_WriteFiles, which drops the alpha and writes the pair.
 */
#include "PM_Screenshot.h"

#include <stb_image_write.h>

#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"

namespace
{
bool Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}
}  // namespace

bool pmScreenshot_WriteFiles(const char* stem, const uint8_t* rgba, uint32_t width, uint32_t height)
{
    // With sides of at most 16384 a row takes at most 49152 bytes, so the int arguments of the
    // image writer cannot overflow.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
    {
        rgb[3 * i] = rgba[4 * i];
        rgb[3 * i + 1] = rgba[4 * i + 1];
        rgb[3 * i + 2] = rgba[4 * i + 2];
    }
    char path[1024];
    std::snprintf(path, sizeof(path), "%s.png", stem);
    if (stbi_write_png(path, int(width), int(height), 3, rgb.data(), int(width * 3)) == 0)
    {
        crLog_Warning("pmScreenshot - could not write \"%s\"\n", path);
        return false;
    }
    std::snprintf(path, sizeof(path), "%s.tga", stem);
    // A library-wide switch: 0 asks for an uncompressed TGA.
    stbi_write_tga_with_rle = 0;
    // The PNG written above stays on disk when the TGA fails.
    if (stbi_write_tga(path, int(width), int(height), 3, rgb.data()) == 0)
    {
        crLog_Warning("pmScreenshot - could not write \"%s\"\n", path);
        return false;
    }
    return true;
}

bool pmScreenshot_Write(const char* directory, char* pngPath, size_t pngPathSize)
{
    const uint32_t width = pmRenderControl_GetBackBufferWidth();
    const uint32_t height = pmRenderControl_GetBackBufferHeight();
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    // A zero side leaves the buffer empty and stops here, before a read is tried.
    if (width == 0 || height == 0 || !pmRenderControl_ReadPixels(0, 0, width, height, rgba.data()))
    {
        crLog_Warning("pmScreenshot - the device has no back buffer to read; no screenshot\n");
        return false;
    }
    const char* folder = directory != nullptr && directory[0] != '\0' ? directory : ".";
    char stem[1024];
    // With screenshot000.png and screenshot001.tga in the folder, number 002 is used.
    for (int32_t number = 0; number < 1000; ++number)
    {
        std::snprintf(stem, sizeof(stem), "%s/screenshot%03d", folder, number);
        char png[1100];
        char tga[1100];
        std::snprintf(png, sizeof(png), "%s.png", stem);
        std::snprintf(tga, sizeof(tga), "%s.tga", stem);
        if (Exists(png) || Exists(tga))
            continue;
        // A failed write ends the search; higher numbers are not tried.
        if (!pmScreenshot_WriteFiles(stem, rgba.data(), width, height))
            return false;
        if (pngPath != nullptr && pngPathSize > 0)
            std::snprintf(pngPath, pngPathSize, "%s", png);
        crLog_Info("pmScreenshot - wrote \"%s\" (%ux%u) and its .tga\n", png, width, height);
        return true;
    }
    crLog_Warning("pmScreenshot - \"%s\" holds screenshot000 to screenshot999 already\n", folder);
    return false;
}
