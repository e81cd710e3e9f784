// The data tools' outputs: replaced whole or not at all, a set (a chunk and its ".vram") renamed
// only once every file of it is whole, and never one of the tool's inputs, compared as files.
#include "TL_OutputFiles.h"

#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text)
{
    if (fs::path(path).has_parent_path())
        fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Regular files of a folder (temporaries included).
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

// A set not committed leaves the old files and no temporary; committed, it replaces them, making
// the folders it needs, with the permissions a new file gets.
TEST(tlOutputSet, ReplacesEveryOutputWholeOrNone)
{
    twScopedTempDir directory;
    WriteText("out/pack.chunk", "old header");
    WriteText("out/pack.chunk.vram", "old images");
    {
        tlOutputSet set;
        std::string error;
        ASSERT_TRUE(set.Add("out/pack.chunk", std::string("new header"), error)) << error;
        ASSERT_TRUE(set.Add("out/pack.chunk.vram", std::string("new ima"), error)) << error;
    }
    EXPECT_EQ(twReadFile("out/pack.chunk"), "old header");
    EXPECT_EQ(twReadFile("out/pack.chunk.vram"), "old images");
    EXPECT_EQ(FilesIn("out"), (std::vector<std::string>{"pack.chunk", "pack.chunk.vram"}));

    tlOutputSet set;
    std::string error;
    std::string temporary;
    ASSERT_TRUE(set.Add("out/pack.chunk", std::string("new header"), error)) << error;
    ASSERT_TRUE(set.Open("out/deeper/model.msf", &temporary, error)) << error;
    EXPECT_EQ(fs::path(temporary).parent_path(), fs::path("out/deeper")) << "beside its output";
    WriteText(temporary, "written by a writer of its own");
    EXPECT_EQ(twReadFile("out/pack.chunk"), "old header") << "nothing replaced before the commit";
    ASSERT_TRUE(set.Commit(error)) << error;
    EXPECT_EQ(twReadFile("out/pack.chunk"), "new header");
    EXPECT_EQ(twReadFile("out/deeper/model.msf"), "written by a writer of its own");
    EXPECT_EQ(FilesIn("out/deeper"), std::vector<std::string>{"model.msf"});
    struct stat info;
    ASSERT_EQ(stat("out/deeper/model.msf", &info), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);

    tlOutputSet empty;
    EXPECT_FALSE(empty.Commit(error));
}

// What stops a set leaves every old file of it as it was: a folder where the second output goes
// (found before anything is renamed), a folder that cannot be made.
TEST(tlOutputSet, AFailureLeavesTheOldPairWhole)
{
    twScopedTempDir directory;
    WriteText("out/pack.chunk", "old header");
    fs::create_directories("out/pack.chunk.vram");
    tlOutputSet set;
    std::string error;
    ASSERT_TRUE(set.Add("out/pack.chunk", std::string("new header"), error)) << error;
    ASSERT_TRUE(set.Add("out/pack.chunk.vram", std::string("new images"), error)) << error;
    EXPECT_FALSE(set.Commit(error));
    EXPECT_NE(error.find("out/pack.chunk.vram\": it is a folder"), std::string::npos) << error;
    EXPECT_EQ(twReadFile("out/pack.chunk"), "old header");

    WriteText("file", "a file where a folder should be");
    tlOutputSet blocked;
    EXPECT_FALSE(blocked.Add("file/inside.bin", std::string("x"), error));
    EXPECT_NE(error.find("cannot create the folder \"file\""), std::string::npos) << error;
    EXPECT_FALSE(tlWriteFile("file/inside.bin", std::string("x"), error));
    EXPECT_EQ(twReadFile("file"), "a file where a folder should be");
}

// An output is an input when it is the same file, however it is named (a hard link, a symbolic
// link, another spelling), or when it lies inside an input folder (reached through a link too).
TEST(tlOutputIsInput, ComparesFilesNotNames)
{
    twScopedTempDir directory;
    WriteText("in/a.txt", "a");
    WriteText("in/sub/b.txt", "b");
    WriteText("other/c.txt", "c");
    ASSERT_EQ(link("in/a.txt", "hard.txt"), 0);
    fs::create_symlink(directory.Path() + "/in/a.txt", "soft.txt");
    fs::create_directory_symlink(directory.Path() + "/in", "folder");
    struct Case
    {
        const char* output;
        std::vector<std::string> inputs;
        bool input;
    };
    const Case cases[] = {
        {"in/a.txt", {"in/a.txt"}, true},
        {"./in/sub/../a.txt", {"in/a.txt"}, true},
        {"hard.txt", {"in/a.txt"}, true},
        {"soft.txt", {"in/a.txt"}, true},
        {"in/a.txt", {"other/c.txt", "hard.txt"}, true},
        {"in/new.bin", {"in"}, true},
        {"in/new/deeper/x.bin", {"in"}, true},
        {"folder/new.bin", {"in"}, true},
        {"in/new.bin", {"folder"}, true},
        {"in/a.txt", {"in/sub/b.txt"}, false},
        {"other/new.bin", {"in"}, false},
        {"in2/a.txt", {"in"}, false},
        {"new.bin", {"missing.txt"}, false},
        {"copy.txt", {"in/a.txt"}, false},
    };
    fs::copy_file("in/a.txt", "copy.txt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.output);
        std::string reason;
        EXPECT_EQ(tlOutputIsInput(c.output, c.inputs, &reason), c.input) << reason;
        EXPECT_EQ(reason.empty(), !c.input);
        if (c.input)
        {
            EXPECT_EQ(reason.rfind(std::string("the output ") + c.output + " ", 0), 0u) << reason;
        }
    }
    std::string reason;
    tlOutputIsInput("in/new.bin", {"in"}, &reason);
    EXPECT_EQ(reason, "the output in/new.bin lies inside the input folder in");
    tlOutputIsInput("hard.txt", {"in/a.txt"}, &reason);
    EXPECT_EQ(reason, "the output hard.txt is the input in/a.txt");
    EXPECT_FALSE(tlRefuseOutputsThatAreInputs("twtest", {"copy.txt", "new.bin"}, {"in/a.txt"}));
    EXPECT_TRUE(tlRefuseOutputsThatAreInputs("twtest", {"new.bin", "hard.txt"}, {"in/a.txt"}));
}
