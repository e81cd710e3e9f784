/*
 * Drives the file system from path and name rules up to open handles, and checks results against
 * plain POSIX calls, fixed byte patterns or known checksums. The path tests need no file on disk,
 * while the fixture tests use a temporary folder in which engine-relative names land. Most handle
 * tests write a file first, then open, read, seek and close through the engine, so a wrong byte or
 * size shows which path served the request. Root path, fatal-error handler, block name and memory
 * files are global state, so a test that changes one puts it back before it ends. Fatal errors are
 * checked with death tests, whose statement runs in a child process and leaves this one unchanged.
 */
#include "FileIO/FI_FileSystem.h"

#include "Debugging/CR_Debug.h"
#include "FI_TestSupport.h"
#include "FileIO/FI_Directory.h"
#include "FileIO/FI_File.h"
#include "FileIO/FI_MemoryFile.h"
#include "String/CR_NameKey.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
class FileSystemTest : public ::testing::Test
{
protected:
    // Declared before the file system, so the folder exists when the system starts and, members
    // being destroyed in reverse order, outlives it.
    twScopedTempDir m_dir;
    fiTestSystem m_system;
};

// Asks the platform directly with the exact path, so the check of a created folder depends neither
// on the engine's own query nor on its lower-casing.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}

TEST(FileSystemPaths, PlatformPathKeepsRootAndAbsolutePathsLowerCasesEngineNames)
{
    fiTestSystem system;
    fiSetRootPath("/Data\\Root");   // "\" becomes "/", a "/" is appended
    EXPECT_STREQ(fiGetRootPath(), "/Data/Root/");

    struct Case
    {
        const char* path;
        const char* expected;
    };
    // Only the engine's part of a relative name is lower-cased; the root keeps its capitals. Runs
    // of mixed separators shrink to one "/", and a "*" cuts off the rest of the name, so
    // "dir/Files*.txt" ends at "files".
    const Case cases[] = {
        {"Textures\\Sky.DDS", "/Data/Root/textures/sky.dds"},
        {"a//b\\\\/c", "/Data/Root/a/b/c"},
        {"dir/Files*.txt", "/Data/Root/dir/files"},
        {"/Abs//Path\\X.W32", "/Abs/Path/X.W32"},   // absolute: kept as given
        {"", "/Data/Root/"},
    };
    for (const Case& c : cases)
    {
        char out[fiMaxPath];
        ASSERT_TRUE(fiMakePlatformPath(c.path, out)) << c.path;
        EXPECT_STREQ(out, c.expected) << c.path;
    }

    // A path that does not fit the 260-character buffers is refused, not cut.
    char out[fiMaxPath];
    // The root "/Data/Root/" takes 11 characters, so 11 + 250 = 261 is too long even though the
    // name alone would fit.
    EXPECT_FALSE(fiMakePlatformPath(std::string(250, 'a').c_str(), out));
    // A refused path leaves an empty string, not a partial path that a caller could open by
    // mistake.
    EXPECT_STREQ(out, "");
    // With no root the name has the whole buffer: 259 characters and the terminator make 260 and
    // fit, one more does not.
    fiSetRootPath("");
    EXPECT_STREQ(fiGetRootPath(), "");
    EXPECT_TRUE(fiMakePlatformPath(std::string(259, 'a').c_str(), out));
    EXPECT_FALSE(fiMakePlatformPath(std::string(260, 'a').c_str(), out));
}

TEST(FileSystemPaths, NameKeyIsCrcOfNormalisedNameWithSeedInFirstCharacter)
{
    // Seed 0 leaves the text as it is, so the key is the standard CRC-32 of "abc".
    EXPECT_EQ(fiNormaliseName(0, "abc"), 0x352441C2u);
    EXPECT_EQ(fiNormaliseName(0, ""), 0u);
    const uint32_t key = fiNormaliseName(0, "textures/sky.dds");
    EXPECT_EQ(fiNormaliseName(0, "Textures\\Sky.DDS"), key);
    EXPECT_EQ(fiNormaliseName(0, "TEXTURES//\\sky.dds"), key);
    // Both functions must agree, or a key made by one would not find a name stored under the
    // other.
    EXPECT_EQ(fiNormaliseName(0, "textures/sky.dds"), crNameKey_FromPath("Textures\\Sky.dds"));
    // The seed's low byte is XORed into the first character only: 'a' ^ 0x35 is 'T'.
    EXPECT_EQ(fiNormaliseName(0x1235, "abc"), crCrc32_Compute("Tbc", 3));
    EXPECT_EQ(fiNormaliseName(0x35, "ABC"), fiNormaliseName(0x35, "abc"));
}

TEST(FileSystemPaths, CrcTablesForAnyPolynomialAndBitReversal)
{
    uint32_t table[256];
    // The polynomial is passed in its usual, unreflected form, yet the table must equal the one
    // used by the right-shifting CRC, so the bit reversal happens inside.
    fiCrc_MakeTable(0x04C11DB7u, table);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], crCrc32_Table[i]) << i;
    EXPECT_EQ(fiCrc_Reflect(0x04C11DB7u, 32), 0xEDB88320u);
    EXPECT_EQ(fiCrc_Reflect(1u, 32), 0x80000000u);
    EXPECT_EQ(fiCrc_Reflect(0x1u, 8), 0x80u);
    // The low four bits of 0xF0 are zero, so nothing is left to reverse; the set bits above the
    // width are dropped.
    EXPECT_EQ(fiCrc_Reflect(0xF0u, 4), 0u) << "only the low bits are reversed";
    // CRC-32C (Castagnoli) of "123456789" through its own table.
    fiCrc_MakeTable(0x1EDC6F41u, table);
    // This CRC starts from all ones and is complemented at the end; leaving out either step gives
    // another value than the published check value below.
    uint32_t state = 0xFFFFFFFFu;
    for (const char* p = "123456789"; *p != '\0'; ++p)
        state = table[(state ^ static_cast<uint8_t>(*p)) & 0xFFu] ^ (state >> 8);
    EXPECT_EQ(~state, 0xE3069283u);
}

TEST(FileSystemPaths, ModeTextMapsToCreationModeAndKind)
{
    struct Case
    {
        const char* text;
        int32_t mode;
        int32_t kind;
    };
    // Kind 1 reads, 2 writes and 3 does both, so a "+" turns 1 or 2 into 3. Unknown or empty text
    // falls back to the values of "r".
    const Case cases[] = {
        {"r", 3, 1}, {"rb", 3, 1}, {"r+", 3, 3}, {"w", 2, 2}, {"w+", 2, 3},
        {"a", 6, 2}, {"a+", 6, 3}, {"x", 3, 1}, {"", 3, 1},
    };
    for (const Case& c : cases)
    {
        // No case expects 0, so an output that the parser leaves unset fails the comparison.
        int32_t mode = 0, kind = 0;
        fiParseModeText(c.text, &mode, &kind);
        EXPECT_EQ(mode, c.mode) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
}

TEST(FileSystemPaths, PlatformExtensions)
{
    EXPECT_STREQ(fiGetPlatformExtension(1), ".w32");
    EXPECT_STREQ(fiGetPlatformExtension(2), ".w32");
    EXPECT_STREQ(fiGetPlatformExtension(3), ".360");
    EXPECT_STREQ(fiGetPlatformExtension(4), ".ps3");
    // The expected message is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(fiGetPlatformExtension(7), "fiGetPlatformExtension has been passed an unhandled platform \\(7\\)");
}

TEST_F(FileSystemTest, NullHandleDoesNothing)
{
    char buffer[4];
    EXPECT_EQ(fiRead(nullptr, buffer, 4), 0u);
    EXPECT_EQ(fiWrite(nullptr, buffer, 4), 0u);
    // Seek answers 0, its success value, for a null handle, so only the -1 from tell gives the
    // missing file away.
    EXPECT_EQ(fiSeek(nullptr, 1, 0), 0);
    EXPECT_EQ(fiTell(nullptr), -1);
    EXPECT_EQ(fiGetSize(nullptr), 0u);
    fiClose(nullptr);
}

TEST_F(FileSystemTest, WriteThenReadBackAndShortReadAtTheEnd)
{
    const fiTestBytes data = fiTest_RandomBytes(1000, 1);
    fiHandle* out = fiOpen("Out.BIN", fiCreate_Always, fiKind_Write);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(fiWrite(out, data.data(), data.size()), data.size());
    EXPECT_EQ(fiTell(out), 1000);
    EXPECT_EQ(fiGetSize(out), 1000u);
    fiClose(out);
    EXPECT_EQ(fiTest_ReadFile(m_dir.Path() + "/out.bin"), data);   // the engine name is lower-cased

    fiHandle* in = fiOpen("out.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(fiGetSize(in), 1000u);
    // Whence 2 counts from the end: 1000 - 4 = 996. Asking for 10 bytes there returns the 4 that
    // are left, and the next read returns 0.
    ASSERT_EQ(fiSeek(in, -4, 2), 0);
    uint8_t tail[10] = {};
    EXPECT_EQ(fiRead(in, tail, 10), 4u);
    EXPECT_EQ(0, std::memcmp(tail, data.data() + 996, 4));
    EXPECT_EQ(fiRead(in, tail, 10), 0u);

    // A read handle may not seek past the end; a write handle may.
    EXPECT_EQ(fiSeek(in, 1001, 0), -1);
    // The refused seek must leave the position where the last read ended, as the relative seek
    // below starts from it: 1000 - 1001 would be -1.
    EXPECT_EQ(fiTell(in), 1000);
    EXPECT_EQ(fiSeek(in, 1000, 0), 0);
    EXPECT_EQ(fiSeek(in, -1001, 1), -1);
    fiClose(in);

    fiHandle* write = fiOpen("out.bin", fiOpen_Existing, fiKind_Write);
    ASSERT_NE(write, nullptr);
    // One past the end of 1000 bytes is 1001. The single byte written there makes the size 1002,
    // with a gap of one byte at offset 1000.
    EXPECT_EQ(fiSeek(write, 1, 2), 0);
    EXPECT_EQ(fiTell(write), 1001);
    EXPECT_EQ(fiWrite(write, "x", 1), 1u);
    EXPECT_EQ(fiGetSize(write), 1002u);
    fiClose(write);
    EXPECT_EQ(fiTest_ReadFile(m_dir.Path() + "/out.bin").size(), 1002u);
}

TEST_F(FileSystemTest, CreationModes)
{
    EXPECT_EQ(fiOpen("missing.bin", fiOpen_Existing, fiKind_Read), nullptr);
    // Truncating needs a file that is already there; unlike the creating modes it makes none.
    EXPECT_EQ(fiOpen("missing.bin", fiTruncate_Existing, fiKind_Write), nullptr);

    fiHandle* created = fiOpen("new.bin", fiCreate_New, fiKind_Write);
    ASSERT_NE(created, nullptr);
    fiWrite(created, "hello", 5);
    fiClose(created);
    EXPECT_EQ(fiOpen("new.bin", fiCreate_New, fiKind_Write), nullptr);   // exists already

    // Append: the position starts at the end and writes go there.
    fiHandle* append = fiOpen("new.bin", fiOpen_Append, fiKind_Write);
    ASSERT_NE(append, nullptr);
    EXPECT_EQ(fiTell(append), 5);
    fiWrite(append, " world", 6);
    fiClose(append);
    const fiTestBytes expected = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    EXPECT_EQ(fiTest_ReadFile(m_dir.Path() + "/new.bin"), expected);

    fiHandle* truncated = fiOpen("new.bin", fiTruncate_Existing, fiKind_Write);
    ASSERT_NE(truncated, nullptr);
    EXPECT_EQ(fiGetSize(truncated), 0u);
    fiClose(truncated);

    // The file does not exist yet, so this mode has to create it.
    fiHandle* always = fiOpen("always.bin", fiOpen_Always, fiKind_ReadWrite);
    ASSERT_NE(always, nullptr);
    fiClose(always);
    EXPECT_TRUE(fiFileExists("always.bin"));
    EXPECT_TRUE(fiDeleteFile("always.bin"));
    EXPECT_FALSE(fiFileExists("always.bin"));
}

TEST_F(FileSystemTest, RandomReadSizesAcrossTheReadAheadBoundary)
{
    // The extra 123 bytes make the last read-ahead block a partial one, so the end of the file
    // falls inside a buffer.
    const fiTestBytes data = fiTest_RandomBytes(3 * fiReadAheadSize + 123, 7);
    fiTest_WriteFile(m_dir.Path() + "/big.bin", data);
    // The fixed seed makes a failing sequence of sizes repeat on the next run.
    std::mt19937 random(11);
    // The limits run from single bytes to pieces larger than the read-ahead buffer, so reads are
    // served from within it, across its edge and beyond its size.
    for (size_t maxPiece : {size_t(1), size_t(100), size_t(5000), size_t(fiReadAheadSize + 17), size_t(200000)})
    {
        fiHandle* handle = fiOpen("big.bin", fiOpen_Existing, fiKind_Read);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(fiTest_ReadInRandomPieces(handle, random, maxPiece), data) << maxPiece;
        fiClose(handle);
    }

    // Random seeks followed by reads of random sizes.
    fiHandle* handle = fiOpen("big.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    // Both ends of the range are included, so a seek may land exactly at the end, where the read
    // must return 0 bytes.
    std::uniform_int_distribution<size_t> position(0, data.size());
    std::uniform_int_distribution<size_t> length(0, 70000);
    for (int i = 0; i < 200; ++i)
    {
        size_t at = position(random);
        size_t want = length(random);
        ASSERT_EQ(fiSeek(handle, static_cast<int64_t>(at), 0), 0);
        fiTestBytes piece(want);
        size_t got = fiRead(handle, piece.data(), want);
        // Near the end the read is short: from 100 bytes before it, a request for 70000 returns
        // 100.
        ASSERT_EQ(got, std::min(want, data.size() - at));
        ASSERT_EQ(0, std::memcmp(piece.data(), data.data() + at, got)) << "at " << at << " length " << want;
    }
    fiClose(handle);
}

TEST_F(FileSystemTest, ReadAfterWriteOnReadWriteHandleSeesTheNewBytes)
{
    fiTest_WriteFile(m_dir.Path() + "/rw.bin", fiTestBytes(100, 'a'));
    fiHandle* handle = fiOpen("rw.bin", fiOpen_Existing, fiKind_ReadWrite);
    ASSERT_NE(handle, nullptr);
    uint8_t byte = 0;
    ASSERT_EQ(fiRead(handle, &byte, 1), 1u);   // fills the read-ahead buffer
    ASSERT_EQ(fiSeek(handle, 10, 0), 0);
    ASSERT_EQ(fiWrite(handle, "zz", 2), 2u);
    // Starts one byte before the write, so the three bytes cover old and new data: offset 9 is
    // still "a", 10 and 11 are "z". A stale read-ahead buffer would give "a" three times.
    ASSERT_EQ(fiSeek(handle, 9, 0), 0);
    uint8_t three[3] = {};
    ASSERT_EQ(fiRead(handle, three, 3), 3u);
    EXPECT_EQ(three[0], 'a');
    EXPECT_EQ(three[1], 'z');
    EXPECT_EQ(three[2], 'z');
    fiClose(handle);
}

TEST_F(FileSystemTest, MemoryFileShadowsPlatformFileAndTracksWrites)
{
    // The platform file has 10 bytes and the memory file 8, so the size alone tells which one an
    // open has found.
    fiTest_WriteFile(m_dir.Path() + "/shadow.bin", fiTestBytes(10, 'p'));
    uint8_t memory[8] = {'m', 'm', 'm', 'm', 'm', 'm', 'm', 'm'};
    // The array is used in place, as the writes below show up in it, so it must stay alive until
    // the name is unregistered.
    fiMemoryFile_Register("Shadow.BIN", memory, sizeof(memory));

    fiHandle* handle = fiOpen("shadow.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fiGetSize(handle), 8u);
    EXPECT_TRUE(fiMemoryFile_IsOpen("SHADOW.bin"));
    uint8_t out[16] = {};
    EXPECT_EQ(fiRead(handle, out, 16), 8u);
    EXPECT_EQ(out[0], 'm');
    // Memory files take writes up to their size; no seek past the end.
    ASSERT_EQ(fiSeek(handle, 6, 0), 0);
    // From position 6 of 8 there is room for two bytes, so "Y" and "Z" are dropped and the count
    // says so.
    EXPECT_EQ(fiWrite(handle, "WXYZ", 4), 2u);
    EXPECT_EQ(memory[6], 'W');
    EXPECT_EQ(memory[7], 'X');
    // The written length is the end of the write, 6 + 2 = 8, not the number of bytes written.
    EXPECT_EQ(fiMemoryFile_GetWrittenLength("shadow.bin"), 8u);
    EXPECT_EQ(fiSeek(handle, 9, 0), -1);
    fiClose(handle);
    EXPECT_FALSE(fiMemoryFile_IsOpen("shadow.bin"));

    // The first call finds the entry and the second does not, after which the same name reaches
    // the 10-byte platform file again.
    EXPECT_GE(fiMemoryFile_Unregister("shadow.bin"), 0);
    EXPECT_EQ(fiMemoryFile_Unregister("shadow.bin"), -1);
    handle = fiOpen("shadow.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(fiGetSize(handle), 10u);
    fiClose(handle);
}

TEST_F(FileSystemTest, OpenCounterCountsFailedOpens)
{
    const uint32_t before = fiGetOpenedFileCount();
    EXPECT_EQ(fiOpen("nothing-here", fiOpen_Existing, fiKind_Read), nullptr);
    fiHandle* handle = fiOpen("something", fiCreate_Always, fiKind_Write);
    fiClose(handle);
    // One open failed and one succeeded, and both count.
    EXPECT_EQ(fiGetOpenedFileCount(), before + 2);
}

// Only regular files open: a named pipe, a device or a folder is refused at once (a pipe with no
// writer would otherwise block the open).
TEST_F(FileSystemTest, FilesThatAreNotRegularAreRefusedWithoutBlocking)
{
    ASSERT_EQ(mkfifo((m_dir.Path() + "/pipe.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((m_dir.Path() + "/folder.bin").c_str(), 0700), 0);
    struct Case
    {
        const char* m_path;
        int32_t m_mode;
        int32_t m_kind;
    };
    const Case cases[] = {
        {"pipe.bin", fiOpen_Existing, fiKind_Read},
        {"pipe.bin", fiOpen_Always, fiKind_ReadWrite},
        {"folder.bin", fiOpen_Existing, fiKind_Read},
        {"/dev/zero", fiOpen_Existing, fiKind_Read},
        {"/dev/null", fiOpen_Existing, fiKind_Read},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_path);
        // A new capture for each case keeps the message of an earlier one from satisfying the
        // check.
        twLogCapture log;
        EXPECT_EQ(fiOpen(c.m_path, c.m_mode, c.m_kind), nullptr);
        EXPECT_NE(log.Text().find("not a regular file"), std::string::npos) << log.Text();
    }
    // A regular file still opens, and reads as it did.
    fiTest_WriteFile(m_dir.Path() + "/plain.bin", fiTestBytes(4, 1));
    fiHandle* handle = fiOpen("plain.bin", fiOpen_Existing, fiKind_Read);
    ASSERT_NE(handle, nullptr);
    uint8_t bytes[8];
    EXPECT_EQ(fiRead(handle, bytes, sizeof(bytes)), 4u);
    fiClose(handle);
}

TEST_F(FileSystemTest, TheSixtyFifthOpenFileIsFatal)
{
    fiTest_WriteFile(m_dir.Path() + "/one.bin", fiTestBytes(4, 1));
    // The 65 handles are opened in the child process and die with it, so the full pool of 64 is
    // still free for the rounds below.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 65; ++i)
                fiOpen("one.bin", fiOpen_Existing, fiKind_Read);
        },
        "Maximum number of open files reached\\.");

    // Closed records return to the pool: 64 open, close all, 64 again.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<fiHandle*> handles;
        for (int i = 0; i < 64; ++i)
            handles.push_back(fiOpen("one.bin", fiOpen_Existing, fiKind_Read));
        for (fiHandle* h : handles)
        {
            ASSERT_NE(h, nullptr);
            fiClose(h);
        }
    }
}

TEST_F(FileSystemTest, QueriesByPath)
{
    fiTest_WriteFile(m_dir.Path() + "/sized.bin", fiTestBytes(321, 0));
    EXPECT_TRUE(fiFileExists("Sized.bin"));
    EXPECT_EQ(fiGetFileSize("SIZED.BIN"), 321u);
    // An absent file reports 0, the same as an empty one; telling them apart takes an existence
    // check.
    EXPECT_EQ(fiGetFileSize("absent.bin"), 0u);
    EXPECT_FALSE(fiIsDirectory("sized.bin"));
    EXPECT_TRUE(fiIsDirectory("."));
    EXPECT_EQ(fiFile::GetSize("sized.bin"), 321u);
}

TEST_F(FileSystemTest, CreateDirectories)
{
    // This call treats the path as an engine name: it is lower-cased and the double separator
    // counts as one.
    fiCreateDirectories("One/Two//Three");
    EXPECT_TRUE(IsDirectory(m_dir.Path() + "/one/two/three"));

    // Directory trees take the path as it is; a trailing separator is dropped.
    EXPECT_TRUE(fiCreateDirectoryTree("out\\logs\\"));
    EXPECT_TRUE(IsDirectory(m_dir.Path() + "/out/logs"));
    EXPECT_TRUE(fiCreateDirectoryTree("out/logs"));   // existing: passed over
    EXPECT_FALSE(fiCreateDirectoryTree(""));
    EXPECT_FALSE(fiCreateDirectoryTree("/"));
    // A regular file stands where the first folder should be, so the tree cannot be made and the
    // call reports failure.
    fiTest_WriteFile(m_dir.Path() + "/blocker", fiTestBytes(1, 0));
    EXPECT_FALSE(fiCreateDirectoryTree("blocker/sub/dir"));
}

TEST_F(FileSystemTest, FileClassForwardsAndCloses)
{
    {
        fiFile file("Class.TXT", fiCreate_Always, fiKind_Write);
        ASSERT_TRUE(file.IsOpen());
        // The object keeps the path as it was given, although the file on disk has the lower-cased
        // name.
        EXPECT_STREQ(file.GetPath(), "Class.TXT");
        EXPECT_EQ(file.Write("abcdef", 6), 6u);
    }   // the destructor closes
    fiFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(nullptr, 0), 0u);
    ASSERT_TRUE(file.Open("class.txt", fiOpen_Existing, fiKind_Read));
    EXPECT_EQ(file.GetSize(), 6u);
    EXPECT_EQ(file.Seek(2, 0), 0);
    // The refused seek leaves the position at 2, so the read that follows gets the last 4 of 6
    // bytes, "cdef". The zeroed buffer supplies the terminator for the text comparison.
    EXPECT_EQ(file.Seek(7, 0), -1);
    char text[8] = {};
    EXPECT_EQ(file.Read(text, 8), 4u);
    EXPECT_STREQ(text, "cdef");
    EXPECT_EQ(file.Tell(), 6);
    file.Close();
    // A second close must do nothing, since the destructor closes as well.
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

namespace
{
// Returns instead of ending the process, which lets a test see what the code does after reporting
// a fatal error.
void IgnoreFatal(const char*, va_list, void*)
{
}
}

TEST(FileSystemPathBuilder, AppendThatWouldOverflowIsRefused)
{
    fiPathBuilder path("root");
    path.AppendWithSlash("dir");
    EXPECT_STREQ(path, "root/dir");
    path.Append(crString("/file.w32"));
    EXPECT_STREQ(path.GetPath(), "root/dir/file.w32");
    path.Clear();
    EXPECT_STREQ(path, "");
    // Braces are needed here: with parentheses the line would declare a function instead of an
    // object.
    fiPathBuilder empty{crString()};
    EXPECT_STREQ(empty, "");

    // 250 + 10 = 260 characters leave no room for the terminator in a 260-character path.
    EXPECT_DEATH(
        {
            fiPathBuilder p(std::string(250, 'a').c_str());
            p.Append(std::string(10, 'b').c_str());
        },
        "would exceed maximum path length of '260' characters; append ignored\\.");

    // With a fatal-error handler that returns, the path stays as it was; a "/" that fits stays
    // when the text after it is refused.
    crDebug_SetFatalErrorHandler(IgnoreFatal, nullptr);
    fiPathBuilder p(std::string(258, 'a').c_str());
    // 258 + 2 = 260 is refused as a whole. The "/" of the next call brings the length to 259,
    // which still fits, but the "x" after it does not.
    p.Append(std::string(2, 'b').c_str());
    EXPECT_EQ(std::strlen(p), 258u);
    p.AppendWithSlash("x");
    EXPECT_EQ(std::strlen(p), 259u);
    EXPECT_EQ(p.GetPath()[258], '/');
    // The handler is global: left in place, it would swallow the fatal errors that later death
    // tests wait for.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
}

TEST_F(FileSystemTest, BlocksAndOutsideWadChecks)
{
    fiTest_WriteFile(m_dir.Path() + "/level1.bin", fiTestBytes(1, 0));
    static const char block[] = "level";
    fiBeginBlock(block);
    EXPECT_EQ(fiGetCurrentBlock(), block);   // the pointer is kept, not copied
    // The block is "level" and the name starts with a capital, so the match ignores case.
    fiHandle* inside = fiOpen("Level1.bin", fiOpen_Existing, fiKind_Read);
    EXPECT_NE(inside, nullptr);
    fiClose(inside);
    // The file does not exist at this point, yet the open is fatal and does not just return null.
    EXPECT_DEATH(fiOpen("other.bin", fiOpen_Existing, fiKind_Read), "Opening file other.bin which is not within file IO block level");
    fiHandle* write = fiOpen("other.bin", fiCreate_Always, fiKind_Write);   // writes are exempt
    EXPECT_NE(write, nullptr);
    fiClose(write);
    fiEndBlock();
    EXPECT_EQ(fiGetCurrentBlock(), nullptr);
}

TEST(FileSystemStartup, WarnOutsideWadsIsFatalForReads)
{
    twScopedTempDir dir;
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    EXPECT_EQ(options.m_maxOpenFiles, 64);
    EXPECT_EQ(options.m_tocSizeBytes, 0x200000);
    EXPECT_EQ(options.m_flags, 0u);
    options.m_warnOutsideWads = 1;
    // Started by hand and not through the fixture, because the option has to be set before
    // startup.
    fiSystem_Startup(&options);
    EXPECT_TRUE(fiSystem_IsStarted());
    EXPECT_DEATH(fiOpen("x.bin", fiOpen_Existing, fiKind_Read), "Trying to open file x.bin outside any WAD files");
    fiHandle* write = fiOpen("x.bin", fiCreate_Always, fiKind_Write);
    EXPECT_NE(write, nullptr);
    fiClose(write);
    fiHandle* loose = fiOpenOutsideWad("x.bin", fiOpen_Existing, fiKind_Read);  // meant to be outside
    EXPECT_NE(loose, nullptr);
    fiClose(loose);
    fiSystem_Shutdown();
    EXPECT_FALSE(fiSystem_IsStarted());
    // The file is still on disk from the write above, so null here comes from the stopped system
    // and not from a missing file.
    EXPECT_EQ(fiOpen("x.bin", fiOpen_Existing, fiKind_Read), nullptr);   // not started
}
