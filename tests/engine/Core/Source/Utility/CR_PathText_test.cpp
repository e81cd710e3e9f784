/*
 * Checks the C-string tests for separators and emptiness, and crPath_Join, which puts a slash
 * between a directory and a name and cuts the result to the buffer.
 */
#include "Utility/CR_PathText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(crPathText, TextTests)
{
    EXPECT_EQ(crCStr_FindLastOf("a/b\\c", "/\\"), 3);
    EXPECT_EQ(crCStr_FindLastOf("abc", "/\\"), -1);
    EXPECT_TRUE(crCStr_EndsWithAnyOf("a/", "/\\"));
    EXPECT_FALSE(crCStr_EndsWithAnyOf("", "/\\"));
    EXPECT_TRUE(crCStr_IsNullOrEmpty(nullptr));
    EXPECT_TRUE(crCStr_IsNotEmpty("x"));
}

TEST(crPathText, JoinStripsSeparatorsAndCuts)
{
    struct Case
    {
        const char* directory;
        const char* name;
        const char* expected;
    };
    // Separators where the two parts meet are dropped before one slash goes in; those inside a
    // part stay as they are, backslashes included.
    const Case cases[] = {
        {"dir", "file", "dir/file"},
        {"dir//", "\\/file", "dir/file"},
        {"/", "file", "//file"},   // the first character is always kept
        {"", "file", "/file"},
        {"a\\b\\", "c", "a\\b/c"},
    };
    for (const Case& c : cases)
    {
        char out[64];
        crPath_Join(out, sizeof(out), c.directory, c.name);
        EXPECT_STREQ(out, c.expected) << c.directory << " + " << c.name;
    }
    // Five characters fit, which "abcd" and the slash use up, so nothing of the name is left.
    char small[6];
    crPath_Join(small, sizeof(small), "abcd", "efgh");
    EXPECT_STREQ(small, "abcd/");
    // In place: out may be the directory buffer.
    char inPlace[32] = "base/";
    crPath_Join(inPlace, sizeof(inPlace), inPlace, "x");
    EXPECT_STREQ(inPlace, "base/x");
}
