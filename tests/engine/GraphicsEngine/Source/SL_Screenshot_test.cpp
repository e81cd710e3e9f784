// High-resolution screenshots: the interleave of the sixteen tiles, the next free name, the
// TGA file and its failures, and on GL a whole capture whose passes each clear to their own
// colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "../../Core/Source/Memory/MEM_TestSupport.h"
#include "../../GraphicsLibrary/Source/PM_TestSupport.h"
#include "FileIO/FI_FileSystem.h"
#include "PM_GL.h"
#include "PM_Viewport.h"
#include "SF_FileFunctionTable.h"
#include "SL_Screenshot.h"

namespace
{
// Tile (i, j) of 2 x 2 pixels holds 0xTTRR where TT = 4i + j and RR the pixel's row-major index.
uint32_t Code(uint32_t i, uint32_t j, uint32_t pixel)
{
    return (4 * i + j) << 8 | pixel;
}

uint32_t ReadWord(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = v << 8 | uint8_t(bytes[offset + size_t(k)]);
    return v;
}
}  // namespace

TEST(SlScreenshot, TilesInterleaveIntoTheBottomUpPicture)
{
    const uint32_t w = 3, h = 2;
    std::vector<uint32_t> image(size_t(w) * h * 16, 0xDEADBEEFu);
    std::vector<uint32_t> tile(size_t(w) * h);
    for (uint32_t i = 0; i < 4; ++i)
        for (uint32_t j = 0; j < 4; ++j)
        {
            for (uint32_t p = 0; p < w * h; ++p)
                tile[p] = Code(i, j, p);
            slScreenshot_Interleave(image.data(), tile.data(), w, h, i, j);
        }
    const uint32_t imageWidth = 4 * w, imageHeight = 4 * h;
    auto fromTop = [&](uint32_t x, uint32_t y) { return image[size_t(imageHeight - 1 - y) * imageWidth + x]; };
    // Every pixel of the picture is written once, from the tile its cell names.
    for (uint32_t y = 0; y < imageHeight; ++y)
        for (uint32_t x = 0; x < imageWidth; ++x)
            ASSERT_EQ(fromTop(x, y), Code(x % 4, 3 - y % 4, (y / 4) * w + x / 4)) << x << "," << y;
    // The corners the layout names.
    EXPECT_EQ(fromTop(0, 0), Code(0, 3, 0));
    EXPECT_EQ(fromTop(imageWidth - 1, imageHeight - 1), Code(3, 0, w * h - 1));
    // The first row in memory is the bottom of the picture.
    EXPECT_EQ(image[0], Code(0, 0, (h - 1) * w));
}

TEST(SlScreenshot, NamesTakeTheNextFreeNumber)
{
    pmTestFiles files;
    char name[256];
    ASSERT_TRUE(slScreenshot_MakeName(-1, name, sizeof(name)));
    EXPECT_STREQ(name, "screenshot000.tga");
    files.Write("screenshot000.tga", "x");
    files.Write("screenshot001.tga", "x");
    ASSERT_TRUE(slScreenshot_MakeName(-1, name, sizeof(name)));
    EXPECT_STREQ(name, "screenshot002.tga");
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "shots/");
    files.Write("shots/screenshot000.tga", "x");
    ASSERT_TRUE(slScreenshot_MakeName(slot, name, sizeof(name)));
    EXPECT_STREQ(name, "shots/screenshot001.tga");
}

TEST(SlScreenshot, NoFreeNameWritesNothing)
{
    pmTestFiles files;
    std::filesystem::create_directories("full");
    for (int n = 0; n < 10000; ++n)
    {
        char path[64];
        std::snprintf(path, sizeof(path), "full/screenshot%03d.tga", n);
        std::ofstream(path).put('x');
    }
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), "full/");
    twLogCapture log;
    char name[256];
    EXPECT_FALSE(slScreenshot_MakeName(slot, name, sizeof(name)));
    EXPECT_NE(log.Text().find("screenshot9999.tga already"), std::string::npos) << log.Text();
    EXPECT_EQ(slScreenshot_Take(slot, reinterpret_cast<pmViewport*>(&files), nullptr, nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists("full/screenshot10000.tga"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("full"), std::filesystem::directory_iterator()), 10000);
}

// A tiled shot's bytes are tens of megabytes: with a small budgeted pool current, the file's
// buffer takes nothing of it.
class SlScreenshotPools : public memPoolTest
{
};

TEST_F(SlScreenshotPools, TheFilesBytesComeFromTheRootPoolNotTheCurrentOne)
{
    pmTestFiles files;
    const std::vector<uint32_t> pixels(256 * 256, 0x00405060u);  // four times the budget as bytes
    const int32_t budget = MakeSpacePool("mission's budget", 65536);
    const size_t before = mem_GetTotalCommit(budget);
    mem_PushPool(budget);
    const bool wrote = slScreenshot_WriteTGA(pixels.data(), "large.tga", 256, 256);
    mem_PopPool();
    EXPECT_TRUE(wrote);
    EXPECT_EQ(twReadFile("large.tga").size(), 18u + 256u * 256u * 4u + 4u);
    EXPECT_FALSE(mem_HasPoolOverflowed(budget));
    EXPECT_EQ(mem_GetTotalCommit(budget), before);
}

TEST(SlScreenshot, TgaFilesAndFailedWrites)
{
    pmTestFiles files;
    const uint32_t pixels[6] = {0x00010203u, 0x10111213u, 0x20212223u, 0x30313233u, 0x40414243u, 0x50515253u};
    ASSERT_TRUE(slScreenshot_WriteTGA(pixels, "small.tga", 3, 2));
    const std::string bytes = twReadFile("small.tga");
    ASSERT_EQ(bytes.size(), 18u + 6 * 4 + 4);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_EQ(uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8, 3);
    EXPECT_EQ(uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8, 2);
    EXPECT_EQ(bytes[16], 32);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(ReadWord(bytes, 18), 0xFF010203u);  // alpha forced opaque
    EXPECT_EQ(ReadWord(bytes, 18 + 5 * 4), 0xFF515253u);
    EXPECT_EQ(ReadWord(bytes, bytes.size() - 4), 0u);

    twLogCapture log;
    EXPECT_FALSE(slScreenshot_WriteTGA(pixels, "missing/folder/shot.tga", 3, 2));
    EXPECT_NE(log.Text().find("missing/folder/shot.tga"), std::string::npos);
    // A write that stops after the header: the partial file goes.
    {
        sfFileFunctionTable& table = sfFileFunctions();
        const sfFileFunctionTable saved = table;
        static size_t (*s_baseWrite)(const void*, size_t, size_t, sfFile*) = nullptr;
        static int s_writes = 0;
        s_baseWrite = saved.m_write;
        s_writes = 0;
        table.m_write = [](const void* b, size_t size, size_t count, sfFile* f) -> size_t {
            return ++s_writes == 1 ? s_baseWrite(b, size, count, f) : 0;
        };
        EXPECT_FALSE(slScreenshot_WriteTGA(pixels, "partial.tga", 3, 2));
        table = saved;
        EXPECT_NE(log.Text().find("writing \"partial.tga\" failed; the partial file is removed"), std::string::npos)
            << log.Text();
        EXPECT_FALSE(std::filesystem::exists("partial.tga"));
    }
    EXPECT_FALSE(slScreenshot_WriteTGA(nullptr, "none.tga", 3, 2));
    EXPECT_FALSE(std::filesystem::exists("none.tga"));
}

namespace
{
struct ShotPasses
{
    int calls = 0;
};

// Pass k (i = k / 4, j = k % 4) clears to red 16k, green 255 - 16k, blue 0x40 + j.
void ClearToThePassColour(pmViewport* viewport, void* user)
{
    ShotPasses* passes = static_cast<ShotPasses*>(user);
    const int k = passes->calls++;
    EXPECT_EQ(slScreenshot_IsCapturing(), 1);
    pmViewport_SetClearColor(viewport, float(16 * k) / 255.0f, float(255 - 16 * k) / 255.0f,
                             float(0x40 + k % 4) / 255.0f, 1.0f);
    pmViewport_Clear(viewport, pmClear_Colour, 1.0f, 0);
}

uint32_t PassColour(uint32_t i, uint32_t j)
{
    const uint32_t k = 4 * i + j;
    return 0xFF000000u | (16 * k) << 16 | (255 - 16 * k) << 8 | (0x40 + j);
}
}  // namespace

TEST(SlScreenshotGL, SixteenPassesMakeOnePictureOfFourTimesTheSize)
{
    pmTestControl control(pmBackEnd_Headless, 640, 480);
    PM_SKIP_WITHOUT_GL(control.Get() != nullptr && pmGL_IsAvailable());
    pmTestFiles files;
    files.Write("screenshot000.tga", "x");
    files.Write("screenshot001.tga", "x");
    pmViewport* viewport = pmViewport_Create();
    const maProjection projection = {0, -1.0f, 1.0f, -0.75f, 0.75f, 1.0f, 100.0f};
    pmViewport_SetProjection(viewport, projection);
    ShotPasses passes;
    ASSERT_EQ(slScreenshot_Take(-1, viewport, ClearToThePassColour, &passes), 1);
    EXPECT_EQ(passes.calls, 16);
    EXPECT_EQ(slScreenshot_IsCapturing(), 0);
    // The viewport ends with the projection it had.
    const maProjection after = pmViewport_GetProjectionParams(viewport);
    EXPECT_EQ(after.left, projection.left);
    EXPECT_EQ(after.top, projection.top);

    const std::string bytes = twReadFile("screenshot002.tga");
    ASSERT_EQ(bytes.size(), 18u + 2560u * 1920u * 4u + 4u);
    EXPECT_EQ(uint8_t(bytes[12]) | uint8_t(bytes[13]) << 8, 2560);
    EXPECT_EQ(uint8_t(bytes[14]) | uint8_t(bytes[15]) << 8, 1920);
    // Each 4 x 4 cell: column x % 4 is tile i, row y % 4 from the top is tile 3 - j.
    auto fromTop = [&](uint32_t x, uint32_t y) { return ReadWord(bytes, 18 + (size_t(1919 - y) * 2560 + x) * 4); };
    for (uint32_t y : {0u, 1u, 2u, 3u, 1001u, 1918u, 1919u})
        for (uint32_t x : {0u, 1u, 2u, 3u, 1234u, 2558u, 2559u})
            ASSERT_EQ(fromTop(x, y), PassColour(x % 4, 3 - y % 4)) << x << "," << y;
    pmViewport_Destroy(viewport);
}
