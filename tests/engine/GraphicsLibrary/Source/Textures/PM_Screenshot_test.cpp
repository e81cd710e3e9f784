// The screenshots' contact sheet: the box-filtered scale-down and the grid of pictures written as
// one PNG, in order, with the unreadable ones left black.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../../Core/Source/Memory/MEM_TestSupport.h"
#include "PM_Screenshot.h"
#include "TW_TestSupport.h"

namespace
{
// A picture of one colour.
std::vector<uint8_t> Plain(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i)
    {
        rgba[4 * i] = r;
        rgba[4 * i + 1] = g;
        rgba[4 * i + 2] = b;
        rgba[4 * i + 3] = 255;
    }
    return rgba;
}

TEST(ScreenshotScaleDown, EachPixelIsTheRoundedMeanOfItsBox)
{
    // 4 x 2 grey levels into 2 x 1: the means of the left and right 2 x 2 boxes.
    const uint8_t levels[8] = {0, 10, 100, 200, 20, 31, 50, 60};
    std::vector<uint8_t> rgba(8 * 4, 255);
    for (size_t i = 0; i < 8; ++i)
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = levels[i];
    uint8_t out[2 * 4] = {};
    pmScreenshot_ScaleDown(rgba.data(), 4, 2, out, 2, 1);
    EXPECT_EQ(out[0], 15);    // (0 + 10 + 20 + 31) / 4 = 15.25
    EXPECT_EQ(out[4], 103);   // (100 + 200 + 50 + 60) / 4 = 102.5, rounded up
    EXPECT_EQ(out[3], 255);
    // Same size: a copy.
    uint8_t same[8 * 4] = {};
    pmScreenshot_ScaleDown(rgba.data(), 4, 2, same, 4, 2);
    EXPECT_EQ(std::vector<uint8_t>(same, same + 32), rgba);
}

TEST(ScreenshotContactSheet, PicturesGoLeftToRightThenDownAndUnreadableOnesStayBlack)
{
    twScopedTempDir directory;
    const std::string folder = directory.Path();
    const std::vector<std::vector<uint8_t>> colours = {Plain(40, 20, 255, 0, 0), Plain(40, 20, 0, 255, 0),
                                                       Plain(40, 20, 0, 0, 255)};
    std::vector<std::string> pngs;
    for (size_t i = 0; i < colours.size(); ++i)
    {
        pngs.push_back(folder + "/shot" + std::to_string(i) + ".png");
        ASSERT_NE(stbi_write_png(pngs.back().c_str(), 40, 20, 4, colours[i].data(), 40 * 4), 0);
    }
    pngs.insert(pngs.begin() + 1, folder + "/missing.png");
    ASSERT_TRUE(pmScreenshot_WriteContactSheet((folder + "/sheet").c_str(), pngs, 3, 10));
    int width = 0, height = 0, channels = 0;
    stbi_uc* sheet = stbi_load((folder + "/sheet.png").c_str(), &width, &height, &channels, 3);
    ASSERT_NE(sheet, nullptr);
    // Four pictures three across: two rows of 10 x 5 thumbnails.
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 10);
    auto at = [&](int x, int y) { return sheet + (size_t(y) * size_t(width) + size_t(x)) * 3; };
    const struct
    {
        int x, y;
        uint8_t r, g, b;
    } cells[] = {{5, 2, 255, 0, 0}, {15, 2, 0, 0, 0}, {25, 2, 0, 255, 0}, {5, 7, 0, 0, 255}, {15, 7, 0, 0, 0}};
    for (const auto& cell : cells)
    {
        SCOPED_TRACE(std::to_string(cell.x) + ", " + std::to_string(cell.y));
        EXPECT_EQ(at(cell.x, cell.y)[0], cell.r);
        EXPECT_EQ(at(cell.x, cell.y)[1], cell.g);
        EXPECT_EQ(at(cell.x, cell.y)[2], cell.b);
    }
    stbi_image_free(sheet);
    // Nothing readable: no sheet.
    EXPECT_FALSE(pmScreenshot_WriteContactSheet((folder + "/none").c_str(), {folder + "/missing.png"}, 3, 10));
    EXPECT_FALSE(pmScreenshot_WriteContactSheet((folder + "/none").c_str(), {}, 3, 10));
}

// A picture's buffers are megabytes at full size, taken at any screen: with a small budgeted pool
// current, writing the files and a contact sheet takes nothing of it.
class ScreenshotPools : public memPoolTest
{
};

TEST_F(ScreenshotPools, ThePicturesBuffersComeFromTheRootPoolNotTheCurrentOne)
{
    twScopedTempDir directory;
    const std::string folder = directory.Path();
    const std::vector<uint8_t> picture = Plain(256, 256, 10, 20, 30);  // three times the budget as RGB
    const int32_t budget = MakeSpacePool("screen's budget", 65536);
    const size_t before = mem_GetTotalCommit(budget);
    mem_PushPool(budget);
    const bool wrote = pmScreenshot_WriteFiles((folder + "/shot").c_str(), picture.data(), 256, 256);
    const bool sheet = pmScreenshot_WriteContactSheet((folder + "/sheet").c_str(), {folder + "/shot.png"}, 1, 256);
    mem_PopPool();
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(sheet);
    EXPECT_FALSE(mem_HasPoolOverflowed(budget));
    EXPECT_EQ(mem_GetTotalCommit(budget), before);
}
}  // namespace

// A shot's name is one file name: empty names and names with a folder are refused before the
// back buffer is read, and nothing is written.
TEST(ScreenshotWriteNamed, ANameThatIsNoFileNameIsRefused)
{
    twScopedTempDir directory;
    for (const char* name : {"", "../up", "shots/inner"})
    {
        char path[256] = "unchanged";
        EXPECT_FALSE(pmScreenshot_WriteNamed(directory.Path().c_str(), name, path, sizeof(path))) << name;
        EXPECT_STREQ(path, "unchanged") << name;
    }
    EXPECT_FALSE(pmScreenshot_WriteNamed(directory.Path().c_str(), nullptr, nullptr, 0));
    EXPECT_TRUE(std::filesystem::is_empty(directory.Path()));
}
