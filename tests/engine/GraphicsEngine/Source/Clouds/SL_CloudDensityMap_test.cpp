/*
 * Checks density maps from building through sampling to saving and loading. Maps are built from
 * images made in code, then read as raw pixels, as bilinear samples and through the table of grid
 * points sorted by density. The tests of refused files start from the sound bytes in SavedMap,
 * change words at offsets from its root record, write the result and expect Load to return null
 * with a particular message. Byte orders are compared on images made in memory. Each test releases
 * the maps it built or loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Debugging/CR_Debug.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "SL_CloudDensityMapTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Gives an empty vector when the file can't be opened. Binary mode keeps the bytes as they are on
// disk, which the byte comparisons need.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncates, so a shorter image leaves no tail of the one written to the same path before. The
// malformed cases rely on this, as they share one path.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads four bytes in this machine's order, at any alignment. The range isn't checked: at + 4 must
// not pass the end.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t w;
    std::memcpy(&w, bytes.data() + at, 4);
    return w;
}

// Overwrites in place and never grows the vector, so the range rule of Word holds here too.
void SetWord(std::vector<uint8_t>* bytes, size_t at, uint32_t value)
{
    std::memcpy(bytes->data() + at, &value, 4);
}

// Fatal error handler whose user pointer must be a std::string that lives as long as the handler
// is set. Messages longer than 511 characters are cut. It returns normally, so the code that
// raised the error carries on.
void RecordFatal(const char* format, va_list args, void* user)
{
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    *static_cast<std::string*>(user) = text;
}

// A two-channel map saved little-endian, its file bytes and the root record's offset.
struct SavedMap
{
    std::vector<uint8_t> bytes;
    // Byte offset of the root record, taken from the header word at 12. Tests add field offsets to
    // it.
    uint32_t root = 0;

    explicit SavedMap(const twCloudFiles& files)
    {
        twDensityImage a(256, 256, 0), b(256, 256, 0);
        a.Blob(100, 100, 40, 250);
        b.Blob(30, 40, 20, 180);
        slCloudDensityMap* map = twBuildDensityMap({a, b});
        // EXPECT rather than ASSERT, because ASSERT returns from the function and can't be used in
        // a constructor. Both blobs must survive as channels, since the malformed cases patch the
        // second channel's record as well.
        EXPECT_EQ(map->GetChannelCount(), 2);
        EXPECT_TRUE(map->Save(files.Path("saved.cdm.w32").c_str(), 1));
        slCloudDensityMap::Release(map);
        bytes = ReadFile(files.Path("saved.cdm.w32"));
        root = Word(bytes, 12);
    }
};
}  // namespace

TEST(CloudDensityMap, BuildDropsEmptyChannelsAndKeepsTheirSources)
{
    // Image 1 stays empty, so channels 0, 1 and 2 come from images 0, 2 and 3. Later channels
    // close the gap, and sourceIndex keeps the link back.
    twDensityImage images[4] = {{256, 256, 0}, {256, 256, 0}, {256, 256, 0}, {256, 256, 0}};
    images[0].Blob(128, 128, 40, 200);
    images[2].Blob(60, 200, 20, 120);
    images[3].Blob(200, 30, 20, 90);
    slCloudDensityMap* map = twBuildDensityMap({images[0], images[1], images[2], images[3]});
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetVersion(), 3);
    ASSERT_EQ(map->GetChannelCount(), 3);
    const uint32_t sources[3] = {0, 2, 3};
    for (uint8_t c = 0; c < 3; ++c)
    {
        const slCloudDensityChannel& channel = map->GetChannel(c);
        EXPECT_EQ(channel.sourceIndex, sources[c]);
        EXPECT_EQ(channel.pixelCount, 65536u);
        // Equal to the pixel count only because the image is 256 x 256; the table has 65536
        // entries for other image sizes too.
        EXPECT_EQ(channel.sampleCount, 65536u);
        EXPECT_EQ(std::memcmp(channel.pixels.Get(), images[sources[c]].pixels.data(), 65536), 0) << int(c);
    }
    // The slot past the count is all zero.
    EXPECT_EQ(map->GetChannel(3).pixelCount, 0u);
    EXPECT_TRUE(map->GetChannel(3).pixels.IsNull());
    slCloudDensityMap::Release(map);
}

// A channel stays only when its table's last entry, read as pixel coordinates, is a non-zero
// pixel inside the image.
TEST(CloudDensityMap, AChannelIsKeptByItsDensestTableEntry)
{
    struct Case
    {
        const char* name;
        uint32_t size;
        uint32_t x, y;
        uint8_t value;
        bool kept;
    };
    // The table covers a 256 x 256 grid with u = x / 255, whatever the image size. Pixel 3 of 4
    // peaks at u = 0.75, grid column 0.75 * 255 = 191, and the image has no pixel 191, so the
    // channel goes. Pixel 0 peaks at grid column 0 and stays. In a 256 image grid and pixel
    // columns nearly coincide, so pixel 3 is kept. An empty image ends its table at (255, 255),
    // which is inside but zero.
    const Case cases[] = {
        {"empty image", 256, 0, 0, 0, false},
        // The densest grid point lies at grid column ~191: outside a 4-pixel image.
        {"one far pixel of a small image", 4, 3, 3, 255, false},
        {"the first pixel of a small image", 4, 0, 0, 255, true},
        {"one pixel of a 256 image", 256, 3, 3, 255, true},
    };
    for (const Case& c : cases)
    {
        twDensityImage image(c.size, c.size, 0);
        if (c.value != 0)
            image.At(c.x, c.y) = c.value;
        slCloudDensityMap* map = twBuildDensityMap({image});
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->GetChannelCount(), c.kept ? 1 : 0) << c.name;
        if (c.kept)
        {
            uint8_t x, y;
            // Entry 65535 is the last and so the densest. Its grid coordinates are used directly
            // as pixel coordinates, the same reading that decides whether a channel stays.
            map->GetSampleRaw(65535, 0, &x, &y);
            EXPECT_NE(map->GetRawValue(x, y, 0), 0) << c.name;
        }
        slCloudDensityMap::Release(map);
    }
}

TEST(CloudDensityMap, SamplesAndValuesOutsideTheImageAreZero)
{
    // Full density throughout, so a result below 1 comes from the border rules and not from the
    // image.
    twDensityImage image(256, 256, 255);
    slCloudDensityMap* map = twBuildDensityMap({image});
    ASSERT_EQ(map->GetChannelCount(), 1);
    struct Case
    {
        float u, v, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Coordinates count as inside from 0 up to but not including 1, and a NaN in either one gives
    // 0. The pixel position is u * width, so 255.5 / 256 lands at 255.5 and blends 1 with 0.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},  {0.5f, 0.5f, 1.0f}, {1.0f, 0.5f, 0.0f},  {0.5f, 1.0f, 0.0f}, {1.0f, 1.0f, 0.0f},
        {-0.01f, 0.5f, 0.0f}, {0.5f, 1.01f, 0.0f}, {nan, 0.5f, 0.0f}, {0.5f, nan, 0.0f},
        // Half way into the last column the right neighbour is outside: half the density.
        {255.5f / 256.0f, 0.0f, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(map->SampleBilinear(c.u, c.v, 0), c.expected) << c.u << ", " << c.v;
    // 256 is one past the last pixel and must not wrap: an index cut to eight bits would read
    // pixel 0 and give 255.
    EXPECT_EQ(map->GetRawValue(256, 0, 0), 0);
    EXPECT_EQ(map->GetRawValue(0, 256, 0), 0);
    EXPECT_EQ(map->GetValue(255, 255, 0), 1.0f);
    EXPECT_FLOAT_EQ(map->GetValue(256, 3, 0), 0.0f);
    slCloudDensityMap::Release(map);
}

// The table lists the grid by rising quantised density; equal values keep row-major order, so a
// uniform image's interior comes out as the grid row by row.
TEST(CloudDensityMap, TheSampleTableRisesAndKeepsRowMajorOrderAmongEquals)
{
    // With 255 pixels a side, grid point x / 255 lands on pixel x, so the interior needs no
    // blending. Grid row and column 255 land at 1.0, outside the image, which gives 2 * 255 + 1 =
    // 511 zeros.
    twDensityImage image(255, 255, 200);
    slCloudDensityMap* map = twBuildDensityMap({image});
    ASSERT_EQ(map->GetChannelCount(), 1);
    // Below every quantised density, so the first entry is never compared with a previous key.
    int previousQ = -1;
    uint32_t previousKey = 0;
    std::set<uint32_t> seen;
    uint32_t interior = 0;
    for (uint32_t i = 0; i < 65536; ++i)
    {
        uint8_t x, y;
        map->GetSampleRaw(i, 0, &x, &y);
        seen.insert(uint32_t(y) * 256 + x);
        // The factor just under 256 keeps density 1 at 255. Here 200 / 255 becomes about 200.78
        // and is cut to 200, which leaves room for rounding in the sample.
        const int q = int(std::floor(double(map->SampleBilinear(x / 255.0f, y / 255.0f, 0)) * 255.998992919921875));
        ASSERT_GE(q, previousQ) << i;
        // Row-major index of the grid point. Among equal densities it must rise strictly, so a
        // sort that reorders equals would fail here.
        const uint32_t key = uint32_t(y) * 256 + x;
        if (q == previousQ)
        {
            ASSERT_GT(key, previousKey) << i;
        }
        if (q == 200)
            ++interior;
        previousQ = q;
        previousKey = key;
    }
    // As many distinct points as entries, so each grid point appears exactly once.
    EXPECT_EQ(seen.size(), 65536u);
    // The last row and column sample past the image; the rest are the uniform value.
    EXPECT_EQ(interior, 255u * 255u);
    uint8_t x, y;
    // The 511 zeros come first, so entry 65536 - 65025 = 511 is the first interior point.
    map->GetSampleRaw(65536 - 255 * 255, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    float u, v;
    // The last entry is grid point (254, 254), which GetSample returns divided by 255.
    map->GetSample(65535, 0, &u, &v);
    EXPECT_FLOAT_EQ(u, 254.0f / 255.0f);
    EXPECT_FLOAT_EQ(v, 254.0f / 255.0f);
    slCloudDensityMap::Release(map);
}

TEST(CloudDensityMap, HeightRatioRunsFromTheMinimumToOne)
{
    struct Case
    {
        float density, minimum, expected;
    };
    // The values fit minimum + (1 - minimum) * density^4. For density 0.5 and minimum 0.2 that is
    // 0.2 + 0.8 * 0.0625 = 0.25.
    const Case cases[] = {{0.0f, 0.1f, 0.1f}, {1.0f, 0.1f, 1.0f}, {0.0f, 0.7f, 0.7f},
                          {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.0625f}, {0.5f, 0.2f, 0.25f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(slCloudDensityMap_HeightRatioFromDensity(c.density, c.minimum), c.expected);
    twDensityImage image(256, 256, 255);
    slCloudDensityMap* map = twBuildDensityMap({image});
    ASSERT_EQ(map->GetChannelCount(), 1);
    EXPECT_FLOAT_EQ(map->SampleHeightRatio(0.25f, 0.25f, 0, 0.3f), 1.0f);
    // u = 1 is outside the image, so the density is 0 and the ratio falls to the minimum rather
    // than to 0.
    EXPECT_FLOAT_EQ(map->SampleHeightRatio(1.0f, 0.25f, 0, 0.3f), 0.3f);
    slCloudDensityMap::Release(map);
}

TEST(CloudDensityMap, SaveThenLoadGivesTheSameMap)
{
    twCloudFiles files;
    twDensityImage a(256, 256, 0), b(256, 256, 0);
    a.Blob(100, 120, 40, 240);
    b.Blob(40, 50, 20, 130);
    slCloudDensityMap* built = twBuildDensityMap({a, b});
    ASSERT_EQ(built->GetChannelCount(), 2);
    // Both saves in this test pass the same second argument, because the two files are compared
    // byte for byte.
    ASSERT_TRUE(built->Save(files.Path("map.cdm.w32").c_str(), 2));
    slCloudDensityMap* loaded = slCloudDensityMap::Load(files.Path("map.cdm.w32").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsLoaded());
    EXPECT_FALSE(built->IsLoaded());
    EXPECT_EQ(loaded->GetWidth(), 256u);
    EXPECT_EQ(loaded->GetHeight(), 256u);
    ASSERT_EQ(loaded->GetChannelCount(), 2);
    for (uint8_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ(loaded->GetChannel(c).sourceIndex, built->GetChannel(c).sourceIndex);
        EXPECT_EQ(std::memcmp(loaded->GetChannel(c).pixels.Get(), built->GetChannel(c).pixels.Get(), 65536), 0);
        // Each of the 65536 table entries takes two bytes, one per grid coordinate, hence 131072.
        EXPECT_EQ(std::memcmp(loaded->GetChannel(c).samples.Get(), built->GetChannel(c).samples.Get(), 131072), 0);
        EXPECT_EQ(loaded->SampleBilinear(0.4f, 0.45f, c), built->SampleBilinear(0.4f, 0.45f, c));
    }
    // A loaded map saves again to the same bytes (its own buffer is not written).
    ASSERT_TRUE(loaded->Save(files.Path("again.cdm.w32").c_str(), 2));
    EXPECT_EQ(ReadFile(files.Path("again.cdm.w32")), ReadFile(files.Path("map.cdm.w32")));
    slCloudDensityMap::Release(loaded);
    slCloudDensityMap::Release(built);
}

// The big-endian image differs from the little-endian one exactly in the registered words:
// version, size, each channel's three counts and its two array words, and the header.
TEST(CloudDensityMap, ABigEndianSaveReversesExactlyTheRegisteredWords)
{
    twDensityImage a(256, 256, 0), b(256, 256, 0);
    a.Blob(128, 128, 50, 250);
    b.Blob(40, 40, 20, 200);
    slCloudDensityMap* map = twBuildDensityMap({a, b});
    ASSERT_EQ(map->GetChannelCount(), 2);
    uint32_t littleSize = 0, bigSize = 0;
    // The caller owns the returned image and frees it with mem_Free. The map is left usable, so
    // the second image comes from the same data.
    uint8_t* little = map->MakeImage(crInPlaceData_LittleEndian, &littleSize);
    uint8_t* big = map->MakeImage(crInPlaceData_BigEndian, &bigSize);
    ASSERT_NE(little, nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(littleSize, bigSize);
    uint32_t root, tableOffset;
    std::memcpy(&root, little + 12, 4);
    std::memcpy(&tableOffset, little + 16, 4);
    std::set<uint32_t> swapped = {0, 4, 8, 12, 16, 20};  // the header's six words
    // Version, width and height. The root word at offset 4 is not in the set, so it must be equal
    // in both images.
    for (uint32_t field : {0u, 8u, 12u})
        swapped.insert(root + field);
    for (uint32_t c = 0; c < 4; ++c)
        for (uint32_t field = 0; field < 5; ++field)
        {
            // Channel records start 16 bytes into the root and take 20 bytes each: source index,
            // pixel count, sample count and two array words. Channel 1 therefore begins at root +
            // 36.
            const uint32_t at = root + 16 + 20 * c + 4 * field;
            uint32_t word;
            std::memcpy(&word, little + at, 4);
            // Array words of empty slots are null and not registered.
            if (field < 3 || word != 0)
                swapped.insert(at);
        }
    for (uint32_t at = 0; at < littleSize; ++at)
    {
        // Rounds down to the start of the word. Byte 10 belongs to the word at 8, so if that word
        // is swapped, big[10] must equal little[8 + 3 - 2], byte 9. Visiting every byte also
        // catches a swap in the pixel or table data, which has to stay as it is.
        const uint32_t wordStart = at & ~3u;
        if (swapped.count(wordStart) != 0)
            ASSERT_EQ(big[at], little[wordStart + 3 - (at - wordStart)]) << at;
        else
            ASSERT_EQ(big[at], little[at]) << at;
    }
    // A registered word that is not a palindrome really changed.
    EXPECT_NE(std::memcmp(big + root + 8, little + root + 8, 4), 0);
    mem_Free(little);
    mem_Free(big);
    slCloudDensityMap::Release(map);
}

TEST(CloudDensityMap, AnotherVersionIsFatal)
{
    twCloudFiles files;
    SavedMap saved(files);
    // The version is the first word of the root record. The rest of the file stays as saved, so
    // the refusal comes from this word alone.
    SetWord(&saved.bytes, saved.root, 2);
    const std::string path = files.Path("old.cdm.w32");
    WriteFile(path, saved.bytes);
    std::string fatal;
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    slCloudDensityMap* map = slCloudDensityMap::Load(path.c_str());
    // The handler points at the local string, so it is removed before the test ends; no ASSERT may
    // return between setting and clearing it.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    // Load gives null once the handler has returned, so there is no map to release.
    EXPECT_EQ(map, nullptr);
    EXPECT_EQ(fatal, "CDM file is the wrong version (2), current version is 3. Rebuild the CDM file (" + path + ")");
}

// Files that cannot be read or hold no sound map are refused with the read or resolve warning;
// each warning counts its own occurrences.
TEST(CloudDensityMap, MalformedFilesAreRefusedWithTheirOwnWarnings)
{
    twCloudFiles files;
    SavedMap saved(files);
    const std::string bad = files.Path("bad.cdm.w32");
    // The cases cut the file at 40 bytes and patch as far as root + 96 without range checks, so
    // the file has to be long enough first.
    ASSERT_GT(saved.bytes.size(), 200u);
    const uint32_t r = saved.root;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Patches a fresh copy on each call, so changes from one case don't carry over into the next.
    auto patched = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> b = saved.bytes;
        SetWord(&b, at, value);
        return b;
    };
    std::vector<uint8_t> wideAndCounted = patched(r + 8, 4000);
    SetWord(&wideAndCounted, r + 16 + 4, 4000 * 64);
    SetWord(&wideAndCounted, r + 36 + 4, 4000 * 64);
    // Offset r + 16 starts the record of channel 0 and r + 36 that of channel 1. The plain offsets
    // 8 and 12 are header words, the alignment and the root offset.
    const Case cases[] = {
        {"garbage", std::vector<uint8_t>(300, 0x5A)},
        {"truncated", std::vector<uint8_t>(saved.bytes.begin(), saved.bytes.begin() + 40)},
        {"five channels", [&] {
             std::vector<uint8_t> b = saved.bytes;
             // The channel count is a single byte behind the four channel records, at 16 + 4 * 20
             // = 96. Five is one more than there are slots.
             b[r + 96] = 5;
             return b;
         }()},
        {"pixel count not the size", patched(r + 16 + 4, 127)},
        {"sample count not 65536", patched(r + 16 + 8, 65535)},
        {"source index past three", patched(r + 36, 4)},
        {"arrays past the image", wideAndCounted},
        {"alignment beyond the buffer", patched(8, 4096)},
        {"root off its alignment", patched(12, r + 1)},
    };
    // One capture spans the whole loop, so its text grows and the number in the mark tells the
    // occurrences apart. This needs the resolve warning's count to start at 1 with the first case.
    twLogCapture log;
    int expected = 0;
    for (const Case& c : cases)
    {
        WriteFile(bad, c.bytes);
        EXPECT_EQ(slCloudDensityMap::Load(bad.c_str()), nullptr) << c.name;
        ++expected;
        const std::string text = log.Text();
        // The repeat filter reports occurrences 1 to 5, then 10.
        if (expected <= 5)
        {
            EXPECT_NE(text.find("(#" + std::to_string(expected) + ")"), std::string::npos) << c.name << text;
        }
        EXPECT_NE(text.find("slCloudDensityMap::Load couldn't resolve \"" + bad + "\" to valid slCloudDensityMap data."),
                  std::string::npos)
            << c.name;
    }
    // The check for (#1) below needs the capture to start empty here, since the first malformed
    // case already logged that mark.
    log.Take();
    const std::string missing = files.Path("missing.cdm.w32");
    EXPECT_EQ(slCloudDensityMap::Load(missing.c_str()), nullptr);
    const std::string text = log.Text();
    EXPECT_NE(text.find("slCloudDensityMap::Load couldn't read \"" + missing + "\"."), std::string::npos) << text;
    // The read warning starts its own count.
    EXPECT_NE(text.find("(#1)"), std::string::npos) << text;
    // The untouched file still loads.
    WriteFile(files.Path("good.cdm.w32"), saved.bytes);
    slCloudDensityMap* good = slCloudDensityMap::Load(files.Path("good.cdm.w32").c_str());
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->GetChannelCount(), 2);
    slCloudDensityMap::Release(good);
}

TEST(CloudDensityMap, SaveToAnUnwritablePathReportsIt)
{
    twCloudFiles files;
    twDensityImage image(256, 256, 255);
    slCloudDensityMap* map = twBuildDensityMap({image});
    twLogCapture log;
    // The folder in this path doesn't exist. A failed save returns false and leaves the map with
    // the caller, who releases it as usual.
    EXPECT_FALSE(map->Save("/nonexistent-folder/x.cdm.w32", 1));
    EXPECT_NE(log.Text().find("slCloudDensityMap::Save couldn't write file \"/nonexistent-folder/x.cdm.w32\"."),
              std::string::npos)
        << log.Text();
    slCloudDensityMap::Release(map);
}
