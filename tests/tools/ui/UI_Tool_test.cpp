// twui as built: listing text to byte code and back, byte-order swaps, and its refusals.
#include "TW_ToolFolderTest.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Binary mode keeps the comparisons below exact to the byte, line ends included. A file that does
// not open reads as an empty string, so a missing output shows up as a failed comparison.
std::string ReadAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// twui in a folder of the test's own.
class UiToolTest : public twToolFolderTest
{
protected:
    UiToolTest() : twToolFolderTest("twui_") {}

    int Run(const std::string& arguments) const { return RunTool("twui", arguments); }
};

TEST_F(UiToolTest, TestProgramsGoToByteCodeAndBackUnchanged)
{
    size_t programs = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(UI_TEST_PROGRAMS))
    {
        if (entry.path().extension() != ".pdasm")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++programs;
        const std::string code = In("code.bin").string();
        // The steps that follow read the file this one writes, so a failure has to end the test
        // here.
        ASSERT_EQ(Run("asm " + entry.path().string() + " " + code), 0) << ReadAll(In("err.txt"));
        EXPECT_GT(fs::file_size(code), 0u);
        ASSERT_EQ(Run("list " + code), 0);
        // The listing has to match the source byte for byte, so a program in the folder must be
        // written just as the tool prints it.
        EXPECT_EQ(ReadAll(In("out.txt")), ReadAll(entry.path()));
        // Two swaps give the bytes back; one changes the numbers.
        ASSERT_EQ(Run("swap " + code + " " + In("swapped.bin").string()), 0);
        ASSERT_EQ(Run("swap " + In("swapped.bin").string() + " " + In("back.bin").string()), 0);
        EXPECT_EQ(ReadAll(In("back.bin")), ReadAll(code));
        // Without this check a swap that merely copied its input would pass the round trip.
        EXPECT_NE(ReadAll(In("swapped.bin")), ReadAll(code));
    }
    // A folder with no programs would run no checks at all; the count keeps that from passing.
    EXPECT_GE(programs, 3u);
}

TEST_F(UiToolTest, BadInputAndUsageAreRefused)
{
    std::ofstream(In("bad.pdasm"), std::ios::binary) << "PUSH INTEGER 1\nJUMP far\n";
    std::ofstream(In("empty.pdasm"), std::ios::binary) << "";
    struct Case
    {
        const char* name;
        std::string arguments;
        int exitCode;
        std::string error;
    };
    // Exit code 1 is for a command that was understood but failed, 2 for a command line that is
    // itself wrong.
    const Case cases[] = {
        {"bad operand", "asm " + In("bad.pdasm").string() + " " + In("x.bin").string(), 1, "line 2"},
        {"missing input", "list " + In("none.bin").string(), 1, "cannot read"},
        // A file where the output's folder would be made.
        {"unwritable output", "asm " + In("empty.pdasm").string() + " " + In("empty.pdasm/x.bin").string(), 1,
         "cannot create the folder"},
        {"no command", "", 2, "usage"},
        {"unknown command", "run " + In("bad.pdasm").string(), 2, "usage"},
        {"asm without output", "asm " + In("bad.pdasm").string(), 2, "usage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.arguments), c.exitCode);
        EXPECT_NE(ReadAll(In("err.txt")).find(c.error), std::string::npos) << ReadAll(In("err.txt"));
    }
    // A refused assembly writes nothing.
    EXPECT_FALSE(fs::exists(In("x.bin")));
}
}  // namespace
