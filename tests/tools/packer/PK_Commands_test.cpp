// The packer's commands as a user runs them: outputs replaced whole or not at all, refusals of
// what the engine would refuse, and dumps of both table layouts.

#include "PK_Packer.h"

#include "FileIO/FI_TableOfContents.h"
#include "TW_TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Runs the packer's entry point inside the test process and judges it by exit code, standard error
// and the files left behind. RunPack turns a list of strings into an argv call and captures what
// is printed; Snapshot turns an output folder into a comparable value. The fixture gives each test
// a fresh source folder, and outputs go to a sibling folder that does not exist at first. The
// table size test skips the command line and calls the table builders directly.
struct pkRun
{
    int m_result;
    std::string m_error;   // standard error
};

// The arguments come by value because argv needs writable characters, and the pointers stay good
// only while these strings are neither moved nor resized. The program name goes in first for that
// reason.
pkRun RunPack(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "twpack");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // C promises that argv[argc] is null, so the terminator is added but not counted in the argc
    // passed below.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const int result = pkMain(static_cast<int>(arguments.size()), argv.data());
    ::testing::internal::GetCapturedStdout();
    return pkRun{result, ::testing::internal::GetCapturedStderr()};
}

// ASSERT_TRUE works only in a function returning void, and a failure ends this helper, not the
// test that called it.
void Write(const std::string& path, const std::string& text)
{
    std::string error;
    ASSERT_TRUE(tlWriteFile(path, pkBytes(text.begin(), text.end()), error)) << error;
}

// Every file below a folder with its content.
std::vector<std::pair<std::string, std::string>> Snapshot(const std::string& folder)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& item : fs::recursive_directory_iterator(folder))
    {
        // Only regular files count, so an empty folder left behind makes no difference to a
        // comparison.
        if (item.is_regular_file())
            files.emplace_back(item.path().string(), twReadFile(item.path().string()));
    }
    // Directory iteration has no fixed order; sorting by path lets two snapshots be compared with
    // ==.
    std::sort(files.begin(), files.end());
    return files;
}

// Limits the size of files this process writes, as a full disc would; writes past it fail.
class pkScopedFileSizeLimit
{
public:
    explicit pkScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write fail with
        // EFBIG, which the packer can report.
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
        // again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~pkScopedFileSizeLimit()
    {
        // The limit goes back before the handler, so the signal is still ignored for as long as
        // the low limit holds.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previous);
    }

private:
    rlimit m_saved;
    void (*m_previous)(int);
};

class PackerCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Write(m_dir.Path() + "/src/a.txt", std::string(3000, 'a'));
        Write(m_dir.Path() + "/src/b/c.txt", "c");
        Write(m_dir.Path() + "/src/tex.vram", std::string(5000, 'v'));
    }
    std::string Src() const { return m_dir.Path() + "/src"; }
    std::string Out() const { return m_dir.Path() + "/out"; }

    twScopedTempDir m_dir;
};
}

// A run that fails while writing (here: a full disc) leaves the previous outputs as they were
// and nothing half-written beside them.
TEST_F(PackerCommandsTest, AFailedRunLeavesThePreviousOutputIntact)
{
    for (const char* command : {"toc", "chunks", "wad"})
    {
        SCOPED_TRACE(command);
        // Clears what the previous command wrote, so the snapshot holds this command's outputs
        // only.
        fs::remove_all(Out());
        // The wad command is given its full file name; the other two are given a base name.
        const std::string target = std::string(command) == "wad" ? Out() + "/x.wad.w32" : Out() + "/x/x";
        std::vector<std::string> arguments = {command};
        if (std::string(command) == "toc")
            arguments.insert(arguments.end(), {"--big-limit", "4096"});
        arguments.insert(arguments.end(), {Src(), target});
        ASSERT_EQ(RunPack(arguments).m_result, 0);
        const auto before = Snapshot(Out());
        // Without a file here, comparing two empty snapshots would pass and prove nothing.
        ASSERT_GE(before.size(), 1u);

        // Written before the limit applies, as 200000 bytes would break the 100000 limit too. The
        // same arguments now give a run that must write more than it may.
        Write(Src() + "/big.bin", std::string(200000, 'z'));
        pkRun run;
        {
            // The inner scope lifts the limit before the checks and before the next command's
            // files are written.
            pkScopedFileSizeLimit limit(100000);
            run = RunPack(arguments);
        }
        EXPECT_EQ(run.m_result, 1);
        EXPECT_NE(run.m_error.find("File too large"), std::string::npos) << run.m_error;
        EXPECT_EQ(Snapshot(Out()), before);
        // The next command's first run has to succeed, so it starts from the three small files
        // again.
        fs::remove(Src() + "/big.bin");
    }
}

TEST_F(PackerCommandsTest, RefusesWhatTheEngineWouldRefuse)
{
    Write(m_dir.Path() + "/extra.bin", "extra");
    struct Case
    {
        const char* m_name;
        std::vector<std::string> m_arguments;
        const char* m_message;
    };
    // The seed has a space before its minus sign because strtoul and its kin skip white space and
    // wrap negative values round; a check of the first character alone would miss it. In the last
    // case extra.bin is a file used as a folder, which the system reports as "Not a directory".
    const Case cases[] = {
        {"a negative big-file limit", {"toc", "--big-limit", "-1", Src(), Out() + "/t"}, "bad number for --big-limit: -1"},
        {"a negative seed", {"toc", "--seed", " -5", Src(), Out() + "/t"}, "bad number for --seed"},
        {"a name given twice", {"toc", "--add", "a.txt=" + m_dir.Path() + "/extra.bin", Src(), Out() + "/t"},
         "--add names \"a.txt\" a second time"},
        {"an added file that does not exist", {"toc", "--add", "q=" + m_dir.Path() + "/none", Src(), Out() + "/t"},
         "No such file or directory"},
        {"an output folder that is a file", {"wad", Src(), m_dir.Path() + "/extra.bin/x.wad.w32"}, "Not a directory"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        const pkRun run = RunPack(c.m_arguments);
        EXPECT_EQ(run.m_result, 1);
        EXPECT_NE(run.m_error.find(c.m_message), std::string::npos) << run.m_error;
    }
    // Checked once after all the cases: not one of them may create even the output folder.
    EXPECT_FALSE(fs::exists(Out()));
}

TEST(PackerTables, ATableLargerThanTheEngineLoadsIsRefused)
{
    // 28 bytes an entry: this many chunks need more than the engine's 2 MiB.
    const size_t count = pkMaxTocBodySize() / fiTocEntrySize + 1;
    std::vector<pkChunk> chunks(count);
    // The chunks have distinct names and no data, so the table's own size is what gets tested.
    // With 2097152 bytes and 28 an entry, 74898 entries take 2097144 and fit; the count is 74899,
    // which takes 2097172.
    for (size_t i = 0; i < count; ++i)
        chunks[i].m_name = "c" + std::to_string(i);
    pkTocOptions options;
    options.m_bigFileName = "chunks";
    pkBytes toc;
    std::vector<pkBytes> bigFiles;
    std::string error;
    EXPECT_FALSE(pkBuildBigFileToc(chunks, options, toc, bigFiles, error));
    EXPECT_NE(error.find("the engine loads at most 2097152"), std::string::npos) << error;
    // Cleared so that the next search cannot match the message of the first builder.
    error.clear();
    EXPECT_FALSE(pkBuildLooseToc(chunks, options, toc, error));
    EXPECT_NE(error.find("the engine loads at most"), std::string::npos) << error;
    // 1000 entries take 28000 bytes, which shows that the refusal depends on the count and not on
    // the empty chunks.
    chunks.resize(1000);
    EXPECT_TRUE(pkBuildBigFileToc(chunks, options, toc, bigFiles, error)) << error;
}

// Dumps read both layouts: big files and loose chunk files, inflated or as stored.
TEST_F(PackerCommandsTest, DumpReadsBigFileAndLooseChunkTables)
{
    // The long run of one letter packs well, and the different ending shows a dump that stops
    // early.
    Write(Src() + "/packed.txt", std::string(100000, 'p') + "end");
    ASSERT_EQ(RunPack({"toc", "--compress", "packed.txt", "--big-limit", "4096", Src(), Out() + "/final/chunks"}).m_result, 0);
    ASSERT_EQ(RunPack({"chunks", "--compress", "packed.txt", Src(), Out() + "/chunks/chunks"}).m_result, 0);
    for (const std::string& table : {Out() + "/final/chunks.toc.w32", Out() + "/chunks/chunks.toc.w32"})
    {
        SCOPED_TRACE(table);
        const std::string dumped = m_dir.Path() + "/dumped.bin";
        pkRun run = RunPack({"dump", table, "packed.txt", dumped});
        ASSERT_EQ(run.m_result, 0) << run.m_error;
        EXPECT_EQ(twReadFile(dumped), std::string(100000, 'p') + "end");
        // The source file is tex.vram, but it is asked for without its suffix and its 5000 bytes
        // come back.
        run = RunPack({"dump", table, "tex", dumped});
        ASSERT_EQ(run.m_result, 0) << run.m_error;
        EXPECT_EQ(twReadFile(dumped), std::string(5000, 'v'));

        // As stored: the four size words, then the packed bytes.
        run = RunPack({"dump", "--stored", table, "packed.txt", dumped});
        ASSERT_EQ(run.m_result, 0) << run.m_error;
        const std::string stored = twReadFile(dumped);
        // Guards the 16-byte copy below and requires some packed data after the words.
        ASSERT_GT(stored.size(), 16u);
        uint32_t words[4];
        std::memcpy(words, stored.data(), sizeof(words));
        // The first word is the unpacked size, 100000 + 3. The second is not zero for a compressed
        // chunk; the uncompressed one below has zero there.
        EXPECT_EQ(words[0], 100003u);
        EXPECT_NE(words[1], 0u);
        EXPECT_LT(stored.size(), 10000u) << "compressed";
        run = RunPack({"dump", "--stored", table, "b/c.txt", dumped});
        ASSERT_EQ(run.m_result, 0) << run.m_error;
        // The length 17 is needed because the text holds zero bytes; without it the string would
        // end after the first byte. It is 16 bytes of size words, the first being 1, then the
        // content.
        EXPECT_EQ(twReadFile(dumped), std::string("\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0c", 17));
    }
}
