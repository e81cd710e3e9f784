// The texture tool: descriptions and their errors, the patterns, DDS files with their chains
// and block compression, PNG files.
#include <gtest/gtest.h>

#include <stb_image.h>

#include "PM_DDS.h"
#include "PM_Texture.h"
#include "TX_Tool.h"

namespace
{
txDescription Parse(const std::string& text)
{
    txDescription d;
    std::string error;
    EXPECT_TRUE(txTool_Parse(text, &d, &error)) << error;
    return d;
}
}  // namespace

TEST(TxTool, DescriptionsAndTheirErrors)
{
    const txDescription d = Parse("# sky\nsize 64 32  # wide\nformat dxt5\nmips full\npattern gradient horizontal "
                                  "0x000000FF 0xFFFFFFFF\n");
    EXPECT_EQ(d.width, 64u);
    EXPECT_EQ(d.height, 32u);
    EXPECT_EQ(d.format, uint32_t(pmD3DFormat_DXT5));
    EXPECT_EQ(d.levels, 0u);
    EXPECT_FALSE(d.vertical);
    const struct
    {
        const char* text;
        const char* error;
    } bad[] = {
        {"size 0 4\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 1: size"},
        {"size 8 8\nformat bc7\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 2: format"},
        {"size 8 8\nmips 0\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "line 2: mips"},
        {"size 8 8\nmips 5\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "more mip levels"},
        {"size 8 8\npattern stripes 2 0x000000FF 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern checker 2 0x000000 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 8\npattern checker 0 0x000000FF 0xFFFFFFFF\n", "line 2: pattern"},
        {"size 8 4\ncube yes\npattern checker 2 0x000000FF 0xFFFFFFFF\n", "square faces"},
        {"size 8 8\ncolour red\n", "line 2: unknown key \"colour\""},
        {"size 8 8\n", "needs a size and a pattern"},
    };
    for (const auto& b : bad)
    {
        txDescription d2;
        std::string error;
        EXPECT_FALSE(txTool_Parse(b.text, &d2, &error)) << b.text;
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
    }
}

TEST(TxTool, PatternsReachTheirColours)
{
    const txDescription gradient = Parse("size 4 5\npattern gradient vertical 0x102030FF 0x50607000\n");
    const std::vector<uint8_t> g = txTool_Render(gradient, 0);
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 4), (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(std::vector<uint8_t>(g.end() - 4, g.end()), (std::vector<uint8_t>{0x50, 0x60, 0x70, 0x00}));
    EXPECT_EQ(g[4 * 4 * 2], 0x30);  // the middle row is half way
    const txDescription checker = Parse("size 4 4\npattern checker 2 0xFF0000FF 0x0000FFFF\n");
    const std::vector<uint8_t> c = txTool_Render(checker, 0);
    EXPECT_EQ(c[0], 0xFF);             // (0, 0) first colour
    EXPECT_EQ(c[2 * 4 + 2], 0xFF);     // (2, 0) second colour: blue
    EXPECT_EQ(c[(2 * 4 + 2) * 4], 0xFF);  // (2, 2) first again
    // Noise is the same for a seed and differs between seeds.
    const txDescription a = Parse("size 16 16\npattern noise 5 4 0x000000FF 0xFFFFFFFF\n");
    const txDescription b = Parse("size 16 16\npattern noise 6 4 0x000000FF 0xFFFFFFFF\n");
    EXPECT_EQ(txTool_Render(a, 0), txTool_Render(a, 0));
    EXPECT_NE(txTool_Render(a, 0), txTool_Render(b, 0));
    // Halving averages each 2 x 2 square; odd and unit sides clamp.
    const std::vector<uint8_t> half = pmImage_HalveRGBA(c, 4, 4);
    ASSERT_EQ(half.size(), 16u);
    EXPECT_EQ(half[0], 0xFF);
    const std::vector<uint8_t> column = {0, 0, 0, 0, 100, 0, 0, 0, 201, 0, 0, 0};
    const std::vector<uint8_t> shorter = pmImage_HalveRGBA(column, 1, 3);
    ASSERT_EQ(shorter.size(), 4u);
    EXPECT_EQ(shorter[0], 50);
}

TEST(TxTool, DdsFilesCarryTheirChainsAndFormats)
{
    const struct
    {
        const char* format;
        uint32_t d3d;
        bool cube;
    } cases[] = {{"argb", pmD3DFormat_A8R8G8B8, false}, {"xrgb", pmD3DFormat_X8R8G8B8, false},
                 {"l8", pmD3DFormat_L8, false},         {"dxt1", pmD3DFormat_DXT1, false},
                 {"dxt3", pmD3DFormat_DXT3, false},     {"dxt5", pmD3DFormat_DXT5, false},
                 {"dxt1", pmD3DFormat_DXT1, true}};
    for (const auto& c : cases)
    {
        const txDescription d = Parse(std::string("size 16 16\nmips full\nformat ") + c.format +
                                      (c.cube ? "\ncube yes" : "") + "\npattern checker 4 0xFF8000FF 0x0080FF80\n");
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(txTool_BuildDds(d, &file, &error)) << error;
        pmDdsImage image;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, nullptr)) << c.format;
        EXPECT_EQ(image.format, c.d3d) << c.format;
        EXPECT_EQ(image.levels, 5u);
        EXPECT_EQ(image.faces, c.cube ? 6u : 1u);
        EXPECT_EQ(image.dataSize + pmDds_HeaderSize, file.size());
    }
    // A plain file holds the pattern's own pixels, blue first.
    const txDescription plain = Parse("size 2 1\npattern gradient horizontal 0x11223344 0x55667788\n");
    std::vector<uint8_t> file;
    ASSERT_TRUE(txTool_BuildDds(plain, &file, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()),
              (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44, 0x77, 0x66, 0x55, 0x88}));
    // A solid DXT5 block keeps its colour and alpha.
    const txDescription solid = Parse("size 4 4\nformat dxt5\npattern checker 4 0xFF0000FF 0xFF0000FF\n");
    ASSERT_TRUE(txTool_BuildDds(solid, &file, nullptr));
    EXPECT_EQ(file[128], 0xFF);  // alpha endpoint
    EXPECT_EQ(uint32_t(file[136] | file[137] << 8), 0xF800u);  // colour endpoint: pure red
}

TEST(TxTool, PngFilesDecodeToThePattern)
{
    const txDescription d = Parse("size 6 3\npattern checker 1 0x10203040 0xA0B0C0D0\n");
    std::vector<uint8_t> file;
    ASSERT_TRUE(txTool_BuildPng(d, &file, nullptr));
    int w = 0, h = 0, n = 0;
    stbi_uc* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4), txTool_Render(d, 0));
    stbi_image_free(pixels);
}

TEST(TxTool, CommandLine)
{
    char tool[] = "twtex";
    char info[] = "info";
    char missing[] = "/nonexistent/file.dds";
    char* infoArgs[] = {tool, info, missing};
    EXPECT_EQ(txTool_Main(3, infoArgs), 1);
    char* none[] = {tool};
    EXPECT_EQ(txTool_Main(1, none), 2);
}
