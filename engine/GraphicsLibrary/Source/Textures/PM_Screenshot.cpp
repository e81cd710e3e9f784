/*
 * Turns the device's back buffer, or a list of PNG files, into a .png and .tga pair on disk. The
 * two screenshot entry points differ in how names are numbered and share WriteFirstFree, which
 * reads the frame once, looks for a free stem and hands the pixels to pmScreenshot_WriteFiles. The
 * contact sheet loads its pictures one at a time, shrinks each with pmScreenshot_ScaleDown and
 * ends in the same pmScreenshot_WriteFiles. Pixels travel as RGBA, top row first, and lose their
 * alpha just before writing.
 */
#include "PM_Screenshot.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"

namespace
{
// True for whatever the path names, a directory included, so a name held by something else is
// skipped too.
bool Exists(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0;
}
}  // namespace

bool pmScreenshot_WriteFiles(const char* stem, const uint8_t* rgba, uint32_t width, uint32_t height)
{
    // The upper bound also keeps the int conversions below in range: a row is at most 16384 * 3 =
    // 49152 bytes.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    // A picture's buffers (megabytes at full size) are the debug tool's, taken at any screen or
    // mission: from the root pool, never from the budgeted pool the game has current.
    const memRootPoolScope root;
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
    // A global switch of stb_image_write: 0 gives plain, uncompressed TGA rows.
    stbi_write_tga_with_rle = 0;
    if (stbi_write_tga(path, int(width), int(height), 3, rgb.data()) == 0)
    {
        crLog_Warning("pmScreenshot - could not write \"%s\"\n", path);
        return false;
    }
    return true;
}

namespace
{
// Sets the sizes even when it fails; a zero side leaves rgba empty and skips the device read.
bool ReadBackBuffer(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height)
{
    width = pmRenderControl_GetBackBufferWidth();
    height = pmRenderControl_GetBackBufferHeight();
    rgba.resize(size_t(width) * height * 4);
    if (width == 0 || height == 0 || !pmRenderControl_ReadPixels(0, 0, width, height, rgba.data()))
    {
        crLog_Warning("pmScreenshot - the device has no back buffer to read; no screenshot\n");
        return false;
    }
    return true;
}

// Writes the pair under the first stem (of "<folder>/<name><suffix(n)>") with neither file there.
bool WriteFirstFree(const char* folder, const char* name, bool numbered, char* pngPath, size_t pngPathSize)
{
    // Declared before the vector, so that the vector is destroyed while the scope still stands.
    const memRootPoolScope root;  // the frame's read-back, as the files' buffers
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    if (!ReadBackBuffer(rgba, width, height))
        return false;
    const char* directory = folder != nullptr && folder[0] != '\0' ? folder : ".";
    char stem[1024];
    for (int32_t number = 0; number < 1000; ++number)
    {
        // Numbered names count from 000 to 999. The others run "name", "name_2" (number 1), up to
        // "name_1000" (number 999).
        if (numbered)
            std::snprintf(stem, sizeof(stem), "%s/%s%03d", directory, name, number);
        else if (number == 0)
            std::snprintf(stem, sizeof(stem), "%s/%s", directory, name);
        else
            std::snprintf(stem, sizeof(stem), "%s/%s_%d", directory, name, number + 1);
        char png[1100];
        char tga[1100];
        std::snprintf(png, sizeof(png), "%s.png", stem);
        std::snprintf(tga, sizeof(tga), "%s.tga", stem);
        // Either file makes the stem taken, since writing the pair would replace the one that
        // exists.
        if (Exists(png) || Exists(tga))
            continue;
        // A failed write ends the search; the next number would most likely meet the same folder
        // problem.
        if (!pmScreenshot_WriteFiles(stem, rgba.data(), width, height))
            return false;
        if (pngPath != nullptr && pngPathSize > 0)
            std::snprintf(pngPath, pngPathSize, "%s", png);
        crLog_Info("pmScreenshot - wrote \"%s\" (%ux%u) and its .tga\n", png, width, height);
        return true;
    }
    crLog_Warning("pmScreenshot - \"%s\" holds 1000 screenshots named \"%s\" already\n", directory, name);
    return false;
}
} // namespace

bool pmScreenshot_Write(const char* directory, char* pngPath, size_t pngPathSize)
{
    return WriteFirstFree(directory, "screenshot", true, pngPath, pngPathSize);
}

bool pmScreenshot_WriteNamed(const char* directory, const char* name, char* pngPath, size_t pngPathSize)
{
    // A slash would move the file out of the given directory.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr)
    {
        crLog_Warning("pmScreenshot - \"%s\" is no screenshot name\n", name != nullptr ? name : "");
        return false;
    }
    return WriteFirstFree(directory, name, false, pngPath, pngPathSize);
}

void pmScreenshot_ScaleDown(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out,
                            uint32_t outWidth, uint32_t outHeight)
{
    for (uint32_t y = 0; y < outHeight; ++y)
    {
        // Output row y covers source rows top up to, not including, bottom. Going from 5 rows to 2
        // gives 0..1 and 2..4, so no source row is skipped or counted twice. When enlarging, the
        // max keeps the span one row high. The products are 64-bit so they cannot overflow.
        const uint32_t top = uint32_t(uint64_t(y) * height / outHeight);
        const uint32_t bottom = std::max(top + 1, uint32_t(uint64_t(y + 1) * height / outHeight));
        for (uint32_t x = 0; x < outWidth; ++x)
        {
            const uint32_t left = uint32_t(uint64_t(x) * width / outWidth);
            const uint32_t right = std::max(left + 1, uint32_t(uint64_t(x + 1) * width / outWidth));
            uint32_t sum[4] = {};
            for (uint32_t sy = top; sy < bottom; ++sy)
                for (uint32_t sx = left; sx < right; ++sx)
                    for (uint32_t c = 0; c < 4; ++c)
                        sum[c] += rgba[(size_t(sy) * width + sx) * 4 + c];
            const uint32_t count = (bottom - top) * (right - left);
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives (7 + 2) / 4
            // = 2.
            for (uint32_t c = 0; c < 4; ++c)
                out[(size_t(y) * outWidth + x) * 4 + c] = uint8_t((sum[c] + count / 2) / count);
        }
    }
}

bool pmScreenshot_WriteContactSheet(const char* stem, const std::vector<std::string>& pngs, uint32_t columns,
                                    uint32_t thumbWidth)
{
    if (pngs.empty() || columns == 0 || thumbWidth == 0)
        return false;
    const memRootPoolScope root;  // the sheet and its thumbnails, as the files' buffers
    // The first readable picture sets the thumbnails' aspect.
    uint32_t thumbHeight = 0;
    for (const std::string& png : pngs)
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        if (stbi_info(png.c_str(), &width, &height, &channels) != 0 && width > 0 && height > 0)
        {
            // Rounded to nearest and at least 1: 1920 x 1080 at width 320 gives (345600 + 960) /
            // 1920 = 180. Pictures of another aspect are stretched to this cell.
            thumbHeight = std::max(1u, uint32_t((uint64_t(thumbWidth) * uint32_t(height) + uint32_t(width) / 2) /
                                                uint32_t(width)));
            break;
        }
    }
    if (thumbHeight == 0)
    {
        crLog_Warning("pmScreenshot - no picture of the contact sheet \"%s\" can be read\n", stem);
        return false;
    }
    const uint32_t count = uint32_t(pngs.size());
    // Two pictures in 5 columns make a sheet 2 cells wide; 7 pictures in 3 columns need (7 + 2) /
    // 3 = 3 rows.
    const uint32_t across = std::min(columns, count);
    const uint32_t rows = (count + columns - 1) / columns;
    const uint32_t sheetWidth = across * thumbWidth;
    const uint32_t sheetHeight = rows * thumbHeight;
    std::vector<uint8_t> sheet(size_t(sheetWidth) * sheetHeight * 4, 0);
    std::vector<uint8_t> thumb(size_t(thumbWidth) * thumbHeight * 4);
    for (uint32_t i = 0; i < count; ++i)
    {
        int width = 0;
        int height = 0;
        int channels = 0;
        uint8_t* pixels = stbi_load(pngs[i].c_str(), &width, &height, &channels, 4);
        if (pixels == nullptr)
        {
            crLog_Warning("pmScreenshot - \"%s\" cannot be read for the contact sheet\n", pngs[i].c_str());
            // The cell keeps its zeros, so later pictures stay in their places.
            continue;
        }
        pmScreenshot_ScaleDown(pixels, uint32_t(width), uint32_t(height), thumb.data(), thumbWidth, thumbHeight);
        stbi_image_free(pixels);
        // With 3 columns, picture 4 lands in column 1 of row 1.
        const uint32_t x0 = (i % columns) * thumbWidth;
        const uint32_t y0 = (i / columns) * thumbHeight;
        for (uint32_t y = 0; y < thumbHeight; ++y)
            std::copy_n(thumb.data() + size_t(y) * thumbWidth * 4, size_t(thumbWidth) * 4,
                        sheet.data() + ((size_t(y0) + y) * sheetWidth + x0) * 4);
    }
    return pmScreenshot_WriteFiles(stem, sheet.data(), sheetWidth, sheetHeight);
}
