// DDS files: what the writer makes the reader gives back, and every malformed file is
// refused with a reason before anything is made of it.
#include <gtest/gtest.h>

#include <cstring>

#include "PM_TextureTestSupport.h"

namespace
{
// Overwrites four bytes of the file with the value, lowest byte first, as DDS fields are stored:
// 70000 is 0x11170 and goes in as 70 11 01 00. The string must already reach offset + 4, since
// nothing is appended.
void Put32(std::string* file, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*file)[offset + i] = char(value >> (8 * i));
}
}  // namespace

TEST(PmDds, LevelSizesFollowTheFormat)
{
    // Block formats are counted in whole 4 x 4 blocks, rounded up on each side: DXT1 at 5 x 4 is
    // two blocks of 8 bytes, and DXT3 at 2 x 9 is one by three blocks of 16, so 48. An unknown
    // format gives 0, not an error.
    const struct
    {
        uint32_t format, width, height;
        size_t bytes;
    } cases[] = {{pmD3DFormat_DXT1, 4, 4, 8},          {pmD3DFormat_DXT1, 1, 1, 8},   {pmD3DFormat_DXT1, 5, 4, 16},
                 {pmD3DFormat_DXT5, 8, 8, 64},         {pmD3DFormat_DXT3, 2, 9, 48},  {pmD3DFormat_A8R8G8B8, 3, 2, 24},
                 {pmD3DFormat_L8, 3, 3, 9},            {pmD3DFormat_R5G6B5, 2, 2, 8}, {pmD3DFormat_A32B32G32R32F, 1, 2, 32},
                 {pmD3DFormat_Unknown, 4, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(pmDds_LevelSize(c.format, c.width, c.height), c.bytes) << c.format << " " << c.width << "x" << c.height;
    // The longer side decides the count: 640 halves through 320, 160, 80, 40, 20, 10, 5 and 2 to
    // 1, ten levels.
    EXPECT_EQ(pmDds_FullChain(640, 480), 10u);
    EXPECT_EQ(pmDds_FullChain(1, 1), 1u);
    EXPECT_EQ(pmDds_MipSize(5, 1), 2u);
    // 5 shifted right by 9 would be 0; a level's side stops at 1.
    EXPECT_EQ(pmDds_MipSize(5, 9), 1u);
}

TEST(PmDds, WrittenFilesReadBackWithTheirLayout)
{
    // Mixes full chains (16 x 8 has five levels) with chains that stop early (4 x 2 with two of
    // its three), an odd size and two cubes.
    const struct
    {
        uint32_t format, width, height, levels;
        bool cube;
    } cases[] = {{pmD3DFormat_A8R8G8B8, 16, 8, 5, false}, {pmD3DFormat_X8R8G8B8, 3, 5, 1, false},
                 {pmD3DFormat_L8, 8, 8, 4, false},        {pmD3DFormat_R5G6B5, 4, 4, 3, false},
                 {pmD3DFormat_A1R5G5B5, 2, 2, 1, false},  {pmD3DFormat_A16B16G16R16F, 4, 2, 2, false},
                 {pmD3DFormat_DXT1, 16, 16, 5, false},    {pmD3DFormat_DXT3, 8, 4, 4, false},
                 {pmD3DFormat_DXT5, 32, 32, 6, false},    {pmD3DFormat_A8R8G8B8, 4, 4, 3, true},
                 {pmD3DFormat_DXT5, 8, 8, 1, true}};
    for (const auto& c : cases)
    {
        const std::string file = pmTestDds(c.format, c.width, c.height, c.levels, c.cube);
        ASSERT_FALSE(file.empty()) << c.format;
        pmDdsImage image;
        const char* reason = nullptr;
        ASSERT_TRUE(pmDds_Parse(file.data(), file.size(), &image, &reason)) << c.format << ": " << reason;
        EXPECT_EQ(image.format, c.format);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.levels, c.levels);
        EXPECT_EQ(image.cube, c.cube);
        EXPECT_EQ(image.faces, c.cube ? 6u : 1u);
        // The payload is the rest of the file after the header, with no bytes left over.
        EXPECT_EQ(image.dataSize, file.size() - pmDds_HeaderSize);
        EXPECT_EQ(std::memcmp(image.data, file.data() + pmDds_HeaderSize, image.dataSize), 0);
        // The last level of the last face ends where the file ends.
        const size_t last = pmDds_SurfaceOffset(image, image.faces - 1, image.levels - 1);
        // This ties the offsets to the sizes: a 4 x 4 cube in A8R8G8B8 with three levels has 64 +
        // 16 + 4 = 84 bytes a face, so its last level starts at 500 and ends at 504.
        EXPECT_EQ(last + pmDds_LevelSize(image.format, pmDds_MipSize(c.width, c.levels - 1),
                                         pmDds_MipSize(c.height, c.levels - 1)),
                  image.dataSize);
    }
}

TEST(PmDds, MalformedFilesAreRefusedWithAReason)
{
    // The levels take 256, 64 and 16 bytes, 336 after the 128-byte header. The cases built from
    // this file spoil one thing each, so a refusal points at that thing.
    const std::string good = pmTestDds(pmD3DFormat_DXT5, 16, 16, 3);
    struct Case
    {
        const char* what;
        std::string file;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", std::string()});
    cases.push_back({"magic only", good.substr(0, 4)});
    // One byte short of the whole header.
    cases.push_back({"header cut short", good.substr(0, 127)});
    std::string magic = good;
    magic[0] = 'X';
    cases.push_back({"wrong magic", magic});
    std::string headerSize = good;
    Put32(&headerSize, 4, 100);
    cases.push_back({"wrong header size", headerSize});
    std::string zeroWidth = good;
    Put32(&zeroWidth, 16, 0);
    cases.push_back({"zero width", zeroWidth});
    std::string zeroHeight = good;
    Put32(&zeroHeight, 12, 0);
    cases.push_back({"zero height", zeroHeight});
    std::string huge = good;
    Put32(&huge, 16, 70000);
    cases.push_back({"too wide", huge});
    // The header is untouched; the smallest level lacks its last byte.
    cases.push_back({"mips past the end", good.substr(0, good.size() - 1)});
    std::string moreLevels = good;
    // A 16 x 16 picture has five levels at most, so nine is wrong whatever the data holds.
    Put32(&moreLevels, 28, 9);
    cases.push_back({"more levels than the size has", moreLevels});
    std::string manyLevels = good;
    // Four levels are allowed for 16 x 16, but the fourth needs another 16-byte block that the
    // file does not have.
    Put32(&manyLevels, 28, 4);
    cases.push_back({"a level more than the data", manyLevels});
    std::string fourCC = good;
    Put32(&fourCC, 84, 0x31545842);  // "BXT1"
    cases.push_back({"unknown four-character code", fourCC});
    std::string cube = pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1, true);
    // The cube flag with the bit of one face only; a cube needs all six.
    Put32(&cube, 112, 0x200 | 0x400);
    cases.push_back({"cube with one face", cube});
    // Five of the six 64-byte faces.
    cases.push_back({"cube cut short", pmTestDds(pmD3DFormat_A8R8G8B8, 4, 4, 1, true).substr(0, 128 + 64 * 5)});
    for (const Case& c : cases)
    {
        pmDdsImage image = {};
        // Starts null in each round, so a reason left by the case before cannot pass for this
        // one's.
        const char* reason = nullptr;
        EXPECT_FALSE(pmDds_Parse(c.file.data(), c.file.size(), &image, &reason)) << c.what;
        EXPECT_NE(reason, nullptr) << c.what;
    }
    // The size is more than a header, so it is the null data that must be refused; the null image
    // and reason must be tolerated on the way.
    EXPECT_FALSE(pmDds_Parse(nullptr, 200, nullptr, nullptr));
}

TEST(PmDds, WriterRefusesWhatTheReaderWould)
{
    // Exactly one 4 x 4 level at four bytes a pixel. The 4 x 8 case below needs 128 bytes and so
    // asks for more than there is.
    std::vector<uint8_t> pixels(64);
    std::vector<uint8_t> out;
    const pmDdsImage cases[] = {
        {pmD3DFormat_A8R8G8B8, 0, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()},
        {pmD3DFormat_A8R8G8B8, 4, 4, 1, 4, 1, false, false, pixels.data(), pixels.size()},
        {pmD3DFormat_A8R8G8B8, 4, 8, 1, 1, 1, false, false, pixels.data(), pixels.size()},
        {pmD3DFormat_Unknown, 4, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()},
        {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, nullptr, 0},
    };
    for (const pmDdsImage& image : cases)
        EXPECT_FALSE(pmDds_Write(image, &out)) << image.width << "x" << image.height << " levels " << image.levels;
    // The same buffer with fitting fields is accepted, which shows that the refusals above come
    // from the fields.
    const pmDdsImage ok = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    EXPECT_TRUE(pmDds_Write(ok, &out));
    EXPECT_EQ(out.size(), 128u + 64u);
    // The image is one the writer has just accepted, so the failure can only come from the path.
    EXPECT_FALSE(pmDds_WriteFile("/nonexistent-folder/x.dds", ok));
}
