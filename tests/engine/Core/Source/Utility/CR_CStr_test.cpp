/*
 * Pins down the bounded C-string helpers, the path splitter, the array resizer and the integer
 * reader by calling them with literals and comparing exact results. The size passed to a copy,
 * append or format call covers the whole buffer with its terminator, so size 8 means at most seven
 * characters. The tests don't depend on each other, but in several of them one buffer or block is
 * carried from call to call, so the order of those lines matters.
 */
#include "Utility/CR_CStr.h"
#include "Memory/MEM_PoolTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CrCStr, CopiesCutAndTerminate)
{
    char buffer[8];
    // Size 4 leaves room for three characters and the terminator, size 1 for the terminator alone.
    EXPECT_STREQ(crCStr_Copy(buffer, "abcdef", 4), "abc");
    EXPECT_STREQ(crCStr_Copy(buffer, "abcdef", 1), "");
    EXPECT_STREQ(crCStr_Copy(buffer, "abcdef", 8), "abcdef");
    EXPECT_STREQ(crCStr_Copy(buffer, nullptr, 8), "");
    EXPECT_STREQ(crCStr_CopyN(buffer, 8, "abcdef", 2), "ab");
    // Two limits apply and the tighter one wins: size 3 allows two characters although the count
    // asks for five. In the next call the source's own terminator ends the copy long before 100.
    EXPECT_STREQ(crCStr_CopyN(buffer, 3, "abcdef", 5), "ab");
    EXPECT_STREQ(crCStr_CopyN(buffer, 8, "abc", 100), "abc");
    EXPECT_STREQ(crCStr_CopyN(buffer, 8, "", 3), "");

    // Nothing is written past the given size.
    char guarded[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    crCStr_Copy(guarded, "abcdef", 3);
    // The explicit length keeps the embedded zero in the expected string: two characters, the
    // terminator, then three untouched guards. Without it the comparison would end at the zero and
    // miss an overrun.
    EXPECT_EQ(std::string(guarded, 6), std::string("ab\0xxx", 6));
}

TEST(CrCStr, CopyToEndBuildsPieceByPiece)
{
    char path[12];
    // The returned pointer is the terminator's position, so the next piece starts by overwriting
    // it.
    char* end = crCStr_CopyToEnd(path, sizeof(path), "data/");
    EXPECT_EQ(end, path + 5);
    // The room left is 12 - 5 = 7, so six characters of the name fit and the new end is 5 + 6 =
    // 11, the last byte of the buffer.
    end = crCStr_CopyToEnd(end, sizeof(path) - size_t(end - path), "texture.dds");
    EXPECT_STREQ(path, "data/textur");
    EXPECT_EQ(end, path + 11);
}

TEST(CrCStr, AppendsCutWhatDoesNotFit)
{
    char buffer[8] = "ab";
    EXPECT_STREQ(crCStr_Append(buffer, sizeof(buffer), "cd"), "abcd");
    EXPECT_STREQ(crCStr_AppendN(buffer, sizeof(buffer), "efgh", 1), "abcde");
    // Five characters are already there, so only two of these three fit before the terminator in
    // the eighth byte. A full buffer then stays as it is.
    EXPECT_STREQ(crCStr_Append(buffer, sizeof(buffer), "xyz"), "abcdexy");
    EXPECT_STREQ(crCStr_Append(buffer, sizeof(buffer), "more"), "abcdexy");
    EXPECT_STREQ(crCStr_Append(buffer, sizeof(buffer), nullptr), "abcdexy");
}

TEST(CrCStr, FormatReportsCutting)
{
    char buffer[8];
    EXPECT_EQ(crCStr_Format(buffer, sizeof(buffer), "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
    // Eight characters need nine bytes: the result is -1, yet the buffer still gets the first
    // seven and a terminator. Seven characters, tried next, are the longest text that isn't
    // reported as cut.
    EXPECT_EQ(crCStr_Format(buffer, sizeof(buffer), "%s", "exactly7"), -1);
    EXPECT_STREQ(buffer, "exactly");
    EXPECT_EQ(crCStr_Format(buffer, sizeof(buffer), "%s", "seven77"), 7);
    EXPECT_EQ(crCStr_Format(buffer, sizeof(buffer), "%s", ""), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(CrCStr, Comparisons)
{
    // The compare value is matched exactly, so returning just any negative or positive number
    // would fail.
    struct Case
    {
        const char* a;
        const char* b;
        int compare;
        bool equal;
        bool equalNoCase;
    } cases[] = {
        {"a", "b", -1, false, false},
        {"b", "a", 1, false, false},
        {"", "", 0, true, true},
        {"abc", "ab", 1, false, false},
        {"\x80", "a", 1, false, false},  // unsigned bytes
        {"Crash.DMP", "crash.dmp", -1, false, true},
        {"[", "{", -1, false, false},    // only A-Z fold
    };
    // The brackets 0x5B and 0x7B differ by 0x20, just as A and a do, so folding case by flipping
    // that bit would wrongly make them equal.
    for (const Case& c : cases)
    {
        EXPECT_EQ(crCStr_Compare(c.a, c.b), c.compare) << c.a << " " << c.b;
        EXPECT_EQ(crCStr_Equal(c.a, c.b), c.equal) << c.a << " " << c.b;
        EXPECT_EQ(crCStr_EqualNoCase(c.a, c.b), c.equalNoCase) << c.a << " " << c.b;
    }
}

TEST(CrCStr, EndsWithContainsAndLower)
{
    EXPECT_TRUE(crCStr_EndsWith("Crash.dmp", ".dmp"));
    // A suffix longer than the text has to be refused before any comparison from the end, which
    // would start ahead of the text.
    EXPECT_FALSE(crCStr_EndsWith(".dmp", "Crash.dmp"));
    EXPECT_FALSE(crCStr_EndsWith("Crash.dmp", ".DMP"));
    EXPECT_TRUE(crCStr_EndsWith("x", ""));

    EXPECT_TRUE(crCStr_ContainsAnyOf("a/b", "\\/"));
    EXPECT_FALSE(crCStr_ContainsAnyOf("ab", "\\/"));
    EXPECT_FALSE(crCStr_ContainsAnyOf(nullptr, "a"));
    EXPECT_FALSE(crCStr_ContainsAnyOf("", "a"));
    EXPECT_FALSE(crCStr_ContainsAnyOf("a", nullptr));

    char text[] = "Data/TEXTURES_01\xC4.W32";
    crCStr_ToLower(text);
    EXPECT_STREQ(text, "data/textures_01\xC4.w32");
}

TEST(CrPath, SlashesAndSplit)
{
    char path[] = "dir\\sub\\file.txt";
    crPath_ToForwardSlashes(path);
    EXPECT_STREQ(path, "dir/sub/file.txt");

    // The name starts after the last separator of either kind. The extension starts at the name's
    // first dot that isn't its first character, so ".hidden.txt" gives ".txt" and ".hidden" gives
    // nothing.
    struct Case
    {
        const char* path;
        const char* name;
        const char* extension;
    } cases[] = {
        {"dir\\sub/file.tar.gz", "file.tar.gz", ".tar.gz"},
        {"dir.x/file", "file", ""},
        {".hidden", ".hidden", ""},
        {".hidden.txt", ".hidden.txt", ".txt"},
        {"plain", "plain", ""},
        {"dir/", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        const char* name = nullptr;
        const char* extension = nullptr;
        crPath_Split(c.path, &name, &extension);
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
        // Either output may be null when the caller wants just the other one.
        crPath_Split(c.path, nullptr, &extension);
        crPath_Split(c.path, &name, nullptr);
    }
}

TEST(CrMem, ResizeArrayKeepsTheCommonPart)
{
    // A null block with an old count of 0 makes this a first allocation. The counts are in
    // elements, old before new.
    int* array = static_cast<int*>(crMem_ResizeArray(nullptr, sizeof(int), 0, 4));
    ASSERT_NE(array, nullptr);
    for (int i = 0; i < 4; ++i)
        array[i] = i + 10;
    array = static_cast<int*>(crMem_ResizeArray(array, sizeof(int), 4, 2));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[0], 10);
    EXPECT_EQ(array[1], 11);
    // Growing back to four promises only the two elements that survived the shrink; the other two
    // are not read.
    array = static_cast<int*>(crMem_ResizeArray(array, sizeof(int), 2, 4));
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array[0], 10);
    EXPECT_EQ(array[1], 11);
    EXPECT_EQ(crMem_ResizeArray(array, sizeof(int), 4, 0), nullptr);
}

TEST(CrMem, ResizeArrayRefusesACountWhoseSizeOverflows)
{
    void* array = crMem_ResizeArray(nullptr, 16, 0, 1);
    ASSERT_NE(array, nullptr);
    // 2^60 elements of 16 bytes wrap to 0 bytes: no block may come back for them.
    EXPECT_EQ(crMem_ResizeArray(array, 16, 1, size_t(1) << 60), nullptr);
}

TEST(CrCStr, IsNonEmptyNeedsAtLeastOneCharacter)
{
    EXPECT_FALSE(crCStr_IsNonEmpty(nullptr));
    EXPECT_FALSE(crCStr_IsNonEmpty(""));
    EXPECT_TRUE(crCStr_IsNonEmpty("a"));
}

TEST(CrCStr, ParseInt32ReadsTheLeadingIntegerAndSaturates)
{
    // One sign is accepted, leading blanks are not, and reading stops at the first non-digit:
    // "+12x" gives 12, " 3" gives 0. Values out of range stick to the nearest limit instead of
    // wrapping.
    const struct
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"7", 7},           {"07", 7},          {"+12x", 12},       {"-5", -5},
        {"", 0},            {"abc", 0},         {"-", 0},           {" 3", 0},
        {"2147483647", INT32_MAX},              {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},             {"-99999999999999", INT32_MIN},
        {"99999999999999999999", INT32_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, crCStr_ParseInt32(c.text)) << "'" << c.text << "'";
}
