// twswarm as built: a vehicle given a texture pack carries its header and its images, and the
// pack inputs it cannot use are refused.
#include "TW_ToolFolderTest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path)
{
    return twReadFile(path.string());
}

// Copies the four bytes out with memcpy, so the offset need not be aligned, and reads them in the
// machine's own byte order. Nothing checks the range: at + 4 must not pass the end of bytes.
uint32_t Word(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    return value;
}

// A folder of the test's own, holding the data's Opel pack as twtexpack builds it.
class SwToolTest : public twToolFolderTest
{
protected:
    SwToolTest() : twToolFolderTest("twswarm_") {}

    // Runs before each test. A fatal ASSERT in here makes gtest skip the test's body, so no test
    // starts without its pack.
    void SetUp() override
    {
        twToolFolderTest::SetUp();
        // Ends in a slash, so the tests append bare file names to it.
        m_vehicles = std::string(std::getenv("TW_SOURCE_DIR")) + "/data/swarms/vehicles/";
        // The build leaves two files the tests rely on: opel.pack, the header, and opel.pack.vram,
        // the images.
        ASSERT_EQ(Run("twtexpack", "build " + m_vehicles + "Opel.texpack.txt " + In("opel.pack").string()), 0)
            << ReadAll(In("err.txt"));
    }

    int Run(const std::string& tool, const std::string& arguments) const { return RunTool(tool, arguments); }

    std::string m_vehicles;
};

TEST_F(SwToolTest, AVehicleGivenAPackCarriesItsHeaderAndItsImages)
{
    const std::string chunk = In("opel.chunk").string();
    ASSERT_EQ(Run("twswarm", "vehicle " + m_vehicles + "Opel.vehicle.txt " + chunk + " --pack " + In("opel.pack").string()), 0)
        << ReadAll(In("err.txt"));
    const std::string bytes = ReadAll(chunk);
    const std::string header = ReadAll(In("opel.pack"));
    // The words read below start at 40 and 44, so the last one ends at byte 48.
    ASSERT_GE(bytes.size(), 48u);
    // The sixth block pair names the pack's header, whole, at a 16-byte offset.
    const uint32_t offset = Word(bytes, 40), size = Word(bytes, 44);
    EXPECT_EQ(offset % 16, 0u);
    ASSERT_EQ(size, header.size());
    // Must hold before the substr below, which throws when the offset is past the end and silently
    // shortens a range that runs over it.
    ASSERT_LE(size_t(offset) + size, bytes.size());
    EXPECT_EQ(bytes.substr(offset, size), header);
    EXPECT_EQ(ReadAll(chunk + ".vram"), ReadAll(In("opel.pack.vram")));
    // Without one the pair is empty and no video part is written.
    const std::string plain = In("plain.chunk").string();
    ASSERT_EQ(Run("twswarm", "vehicle " + m_vehicles + "Opel.vehicle.txt " + plain), 0) << ReadAll(In("err.txt"));
    // Byte 44 is the size half of the same sixth pair.
    EXPECT_EQ(Word(ReadAll(plain), 44), 0u);
    EXPECT_FALSE(fs::exists(plain + ".vram"));
}

TEST_F(SwToolTest, PackInputsItCannotUseAreRefused)
{
    const std::string pack = In("opel.pack").string();
    const std::string header = ReadAll(pack);
    // Eight bytes of header beside a complete set of images, so the header's length is the only
    // thing wrong with this pack.
    std::ofstream(In("short.pack"), std::ios::binary) << header.substr(0, 8);
    std::ofstream(In("short.pack.vram"), std::ios::binary) << ReadAll(In("opel.pack.vram"));
    // The header's images cut short.
    std::ofstream(In("cut.pack"), std::ios::binary) << header;
    std::ofstream(In("cut.pack.vram"), std::ios::binary) << ReadAll(In("opel.pack.vram")).substr(0, 64);
    // No alone.pack.vram is written, so the header can be read and the run has to fail on the
    // images.
    std::ofstream(In("alone.pack"), std::ios::binary) << header;
    // The cases share one output name. None of them may create it, so a case that did would also
    // fail the existence checks of those after it.
    const std::string vehicle = "vehicle " + m_vehicles + "Opel.vehicle.txt " + In("out.chunk").string();
    struct Case
    {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string error;
    };
    // Exit code 1 goes with pack files that are missing or bad, 2 with a command line that is
    // itself wrong. The "two packs" case repeats a good pack, so only the repetition can be
    // refused.
    const Case cases[] = {
        {"header shorter than its fields", vehicle + " --pack " + In("short.pack").string(), 1, "shorter than its fixed fields"},
        {"images cut short", vehicle + " --pack " + In("cut.pack").string(), 1, "is not a texture pack"},
        {"no images beside it", vehicle + " --pack " + In("alone.pack").string(), 1, "alone.pack.vram cannot be read"},
        {"no pack file", vehicle + " --pack " + In("none.pack").string(), 1, "none.pack cannot be read"},
        {"pack without a path", vehicle + " --pack", 2, "usage"},
        {"two packs", vehicle + " --pack " + pack + " --pack " + pack, 2, "usage"},
        {"unknown option", vehicle + " --texture " + pack, 2, "usage"},
        {"landmark's pack too", "landmark low " + std::string(std::getenv("TW_SOURCE_DIR")) +
                                    "/data/swarms/landmarks/Windmill.landmark.txt " + In("out.chunk").string() +
                                    " --pack " + In("cut.pack").string(),
         1, "is not a texture pack"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run("twswarm", c.arguments), c.exitCode);
        EXPECT_NE(ReadAll(In("err.txt")).find(c.error), std::string::npos) << ReadAll(In("err.txt"));
        // A refused build writes nothing.
        EXPECT_FALSE(fs::exists(In("out.chunk")));
        EXPECT_FALSE(fs::exists(In("out.chunk.vram")));
    }
}
}  // namespace
