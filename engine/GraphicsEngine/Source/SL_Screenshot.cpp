/*
 * Takes a screenshot at four times the viewport's width and height by drawing the scene sixteen
 * times with the projection shifted by fractions of a pixel. A free file name is found first, then
 * each pass is read back and interleaved into one large image, which is finally written as a TGA
 * file. A capturing flag is up from the first pass until the write has finished, so drawing code
 * can ask whether a shot is under way.
 */
#include "SL_Screenshot.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_RenderControl.h"
#include "PM_Target.h"
#include "PM_Viewport.h"
#include "SF_FileFunctionTable.h"
#include "SF_FilenameArchive.h"
#include "Tracing/CR_Log.h"

namespace
{
const char k_shotPrefix[] = "screenshot";
int32_t s_shotCapturing = 0;

// A negative slot or a missing path gives an empty prefix, so the name is then used without a
// directory.
const char* ShotDirectory(int32_t slot)
{
    const char* text = slot >= 0 ? sfFileManager_GetPath(slot) : nullptr;
    return text != nullptr ? text : "";
}

// Low byte first, as TGA stores its sizes: 1920 (0x780) becomes 0x80, 0x07.
void ShotPut16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
}  // namespace

int32_t slScreenshot_IsCapturing() { return s_shotCapturing; }

bool slScreenshot_MakeName(int32_t directorySlot, char* name, size_t nameSize)
{
    const char* directory = ShotDirectory(directorySlot);
    for (int32_t n = 0; n < 10000; ++n)
    {
        // The prefix's size counts its terminator, so this is 20 bytes; the longest name, with
        // four digits, needs 19.
        char file[sizeof(k_shotPrefix) + 9];
        // Three digits are a minimum: 7 gives screenshot007.tga and 1234 gives screenshot1234.tga.
        std::snprintf(file, sizeof(file), "%s%03d.tga", k_shotPrefix, n);
        std::snprintf(name, nameSize, "%s%s", directory, file);
        // A name counts as free when it can't be opened for reading. Nothing is created here, so
        // the name is not reserved.
        sfFile* existing = sfFile_Open(name, "rb");
        if (existing == nullptr)
            return true;
        sfFile_Close(existing);
    }
    crLog_Error("slScreenshot_MakeName() - \"%s\" holds %s0000.tga to %s9999.tga already; no screenshot written.",
                directory, k_shotPrefix, k_shotPrefix);
    return false;
}

bool slScreenshot_WriteTGA(const uint32_t* pixels, const char* path, uint32_t width, uint32_t height)
{
    // The header holds width and height in 16 bits each, hence the upper limit.
    if (pixels == nullptr || path == nullptr || width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
    {
        crLog_Error("slScreenshot_WriteTGA() - nothing to write to \"%s\"", path != nullptr ? path : "");
        return false;
    }
    uint8_t header[18] = {};
    // Type 2 is uncompressed true colour. The descriptor byte stays zero, which places the first
    // stored row at the bottom of the picture, so callers must pass rows bottom first.
    header[2] = 2;
    ShotPut16(header + 12, width);
    ShotPut16(header + 14, height);
    header[16] = 32;
    sfFile* file = sfFile_Open(path, "wb");
    if (file == nullptr)
    {
        crLog_Error("slScreenshot_WriteTGA() - could not create \"%s\"", path);
        return false;
    }
    const size_t count = size_t(width) * height;
    // The picture's bytes (tens of megabytes for a tiled shot) are the debug tool's: from the root
    // pool, never from the budgeted pool the game has current.
    std::vector<uint8_t> bytes;
    {
        const memRootPoolScope root;
        bytes.resize(count * 4);
    }
    for (size_t k = 0; k < count; ++k)
    {
        // Alpha is forced opaque. Writing the low byte first gives TGA's blue, green, red, alpha
        // order for pixels held as 0xAARRGGBB.
        const uint32_t v = pixels[k] | 0xFF000000u;
        bytes[4 * k] = uint8_t(v);
        bytes[4 * k + 1] = uint8_t(v >> 8);
        bytes[4 * k + 2] = uint8_t(v >> 16);
        bytes[4 * k + 3] = uint8_t(v >> 24);
    }
    const uint8_t trailer[4] = {};
    bool ok = sfFile_Write(header, 1, sizeof(header), file) == sizeof(header);
    ok = ok && sfFile_Write(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = ok && sfFile_Write(trailer, 1, sizeof(trailer), file) == sizeof(trailer);
    // The close stands before the && so that it runs even after a failed write; a failing close
    // also fails the shot.
    ok = sfFile_Close(file) == 0 && ok;
    if (!ok)
    {
        crLog_Error("slScreenshot_WriteTGA() - writing \"%s\" failed; the partial file is removed", path);
        fiDeleteFile(path);
    }
    return ok;
}

void slScreenshot_Interleave(uint32_t* image, const uint32_t* tile, uint32_t width, uint32_t height, uint32_t i,
                             uint32_t j)
{
    const size_t imageWidth = size_t(width) * 4;
    const uint32_t imageHeight = height * 4;
    for (uint32_t r = 0; r < height; ++r)
    {
        // Source row r fills one of the image rows 4r to 4r + 3 counted from the top, and the
        // image is stored bottom row first. For a 2 by 2 tile with i = 1 and j = 0, source pixel x
        // = 1, r = 0 goes to column 5 of stored row 4, which is element 37. The sixteen (i, j)
        // pairs together fill every pixel once.
        const uint32_t rowFromTop = 4 * r + 3 - j;
        uint32_t* row = image + size_t(imageHeight - 1 - rowFromTop) * imageWidth;
        const uint32_t* source = tile + size_t(r) * width;
        for (uint32_t x = 0; x < width; ++x)
            row[4 * x + i] = source[x];
    }
}

int32_t slScreenshot_Take(int32_t directorySlot, pmViewport* viewport, slScreenshotDrawCallback draw, void* user)
{
    if (viewport == nullptr)
    {
        crLog_Error("slScreenshot_Take() has been passed a NULL viewport parameter. Aborting function.");
        return 0;
    }
    char name[1024];
    // Picking the name before any drawing means a full directory costs no passes.
    if (!slScreenshot_MakeName(directorySlot, name, sizeof(name)))
        return 0;
    // The tiles are read from the viewport's target: on this platform the back buffer.
    pmTargetParameters params = {pmViewport_GetTargetWidth(viewport),
                                 pmViewport_GetTargetHeight(viewport),
                                 1,
                                 {pmTextureFormat_FrontBufferColour, pmTextureFormat_None, pmTextureFormat_None,
                                  pmTextureFormat_None},
                                 pmTextureFormat_FrontBufferDepth,
                                 0,
                                 0};
    pmTarget* target = pmTarget_Create(&params, nullptr);
    uint32_t width = 0, height = 0;
    if (target == nullptr || !pmTarget_GetPixelSize(target, &width, &height))
    {
        crLog_Error("slScreenshot_Take() - the viewport's target has no pixels to read. No screenshot written.");
        if (target != nullptr)
            pmTarget_Destroy(target);
        return 0;
    }
    const maProjection original = pmViewport_GetProjectionParams(viewport);
    // A quarter of a pixel in projection units: edges at -1 and 1 over 800 pixels give 0.000625.
    const float dx = (original.right - original.left) / float(width) * 0.25f;
    const float dy = (original.top - original.bottom) / float(height) * 0.25f;
    // Only the buffers come from the root pool (as the file's bytes): the passes draw in the pools
    // the game has current.
    std::vector<uint32_t> image;
    std::vector<uint32_t> tile;
    {
        const memRootPoolScope root;
        // Sixteen samples per target pixel: a 1920 by 1080 target needs 7680 by 4320 pixels, about
        // 133 million bytes.
        image.resize(size_t(width) * height * 16);
        tile.resize(size_t(width) * height);
    }
    s_shotCapturing = 1;
    bool ok = true;
    for (uint32_t i = 0; i < 4 && ok; ++i)
        for (uint32_t j = 0; j < 4 && ok; ++j)
        {
            // Each pass starts from the original, so shifts don't add up. Opposite edges move
            // together, which keeps the window's size; i = 3 and j = 3 leave it unshifted, and 0
            // moves it by three quarters of a pixel.
            maProjection shifted = original;
            shifted.left += float(3 - i) * dx;
            shifted.right += float(3 - i) * dx;
            shifted.bottom += float(3 - j) * dy;
            shifted.top += float(3 - j) * dy;
            pmViewport_SetProjection(viewport, shifted);
            pmRenderControl_BeginRender();
            pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
            if (draw != nullptr)
                draw(viewport, user);
            pmViewport_EndRender(viewport);
            pmRenderControl_EndRender();
            // Read only after the pass has ended, and before the next one draws over the target. A
            // failure ends both loops through ok.
            ok = pmTarget_GetPixels(target, tile.data(), tile.size() * sizeof(uint32_t)) != 0;
            if (ok)
                slScreenshot_Interleave(image.data(), tile.data(), width, height, i, j);
        }
    // Reached after a failed tile too, so the viewport gets its own projection back either way.
    pmViewport_SetProjection(viewport, original);
    pmTarget_Destroy(target);
    if (!ok)
        crLog_Error("slScreenshot_Take() - a tile could not be read back. No screenshot written.");
    else
    {
        for (uint32_t& pixel : image)
            pixel |= 0xFF000000u;
        ok = slScreenshot_WriteTGA(image.data(), name, width * 4, height * 4);
        if (ok)
            crLog_Info("slScreenshot_Take() - wrote \"%s\" (%ux%u)", name, width * 4, height * 4);
    }
    s_shotCapturing = 0;
    return ok ? 1 : 0;
}
