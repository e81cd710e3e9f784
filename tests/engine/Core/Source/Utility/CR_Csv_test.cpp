/*
 * Checks how utlCSVParser::Parse turns bytes into rows of fields, first on texts in memory and
 * then on the string tables in the source tree. The table-driven tests pass their cases to Check,
 * which looks at the return value, the rows and the log together, so a failed parse must be
 * reported and a good one must stay silent. Parse appends to the rows it is given, so a test that
 * reuses a vector clears it between calls.
 */
#include "Utility/CR_Csv.h"

#include "TW_TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
typedef utlCSVParser::Rows Rows;
typedef utlCSVParser::Row Row;

// A text given as a literal ends at its first zero byte here, so input with a zero byte inside is
// tested separately from a char array.
struct CsvCase
{
    const char* what;
    std::string text;
    bool ok;
    Rows rows;
};

void Check(const CsvCase& c)
{
    Rows rows;
    twLogCapture log;
    EXPECT_EQ(utlCSVParser::Parse(c.text.data(), c.text.size(), rows), c.ok) << c.what;
    // Compared after a failure too: what was read before the stop has to be kept.
    EXPECT_EQ(rows, c.rows) << c.what;
    const bool reported = log.Text().find("Unexpected input reading CSV file, parsing will be truncated.") != std::string::npos;
    EXPECT_EQ(reported, !c.ok) << c.what;
}
}

TEST(CsvParser, QuotedEscapedEmptyAndMultiLineFields)
{
    // A line feed at the very end opens no further row, but an empty line in between gives a row
    // with one empty field, and so does empty input. On a failure the field in progress is stored:
    // a quote after the letters ab stops the parse with "ab" as the last field.
    const CsvCase cases[] = {
        {"byte-order mark, quoted then unquoted row", "\xEF\xBB\xBF\"a\",\"b\"\nc,d", true, {{"a", "b"}, {"c", "d"}}},
        {"doubled quote", "\"x\"\"y\"", true, {{"x\"y"}}},
        {"comma inside quotes", "\"a,b\"", true, {{"a,b"}}},
        {"line breaks inside quotes", "\"one\r\ntwo\nthree\",x\n", true, {{"one\r\ntwo\nthree", "x"}}},
        {"empty quoted field", "\"\",\"\"\n", true, {{"", ""}}},
        {"consecutive commas", "\"a\",,,\"b\"\n", true, {{"a", "", "", "b"}}},
        {"empty line after the first", "\"a\"\n\n\"b\"\n", true, {{"a"}, {""}, {"b"}}},
        {"carriage return and line feed", "\"a\"\r\n\"b\"", true, {{"a"}, {"b"}}},
        {"trailing comma", "a,\n", true, {{"a", ""}}},
        {"empty input", "", true, {{""}}},
        {"line feed only", "\n", true, {{""}}},
        {"quote inside unquoted field", "ab\"c\n", false, {{"ab"}}},
        {"letter after closing quote", "\"a\"x", false, {{"a"}}},
        {"carriage return without line feed", "\"a\"\rb", false, {{"a"}}},
        {"stop keeps earlier rows", "\"k\",\"v\"\n\"a\"x,\"b\"\n", false, {{"k", "v"}, {"a"}}},
        {"multi-byte text passes through", "\"\xC3\xA9t\xC3\xA9\",caf\xC3\xA9\n", true, {{"\xC3\xA9t\xC3\xA9", "caf\xC3\xA9"}}},
    };
    for (const CsvCase& c : cases)
        Check(c);
}

TEST(CsvParser, FirstLineOfUnquotedFieldsKeepsTheTable)
{
    // A header line without quotes, as string tables have, is read like any other row.
    const CsvCase cases[] = {
        {"unquoted header", "key,value\n\"K1\",\"V1\"\n\"K2\",\"V2\"\n", true, {{"key", "value"}, {"K1", "V1"}, {"K2", "V2"}}},
        {"single letter", "a", true, {{"a"}}},
        {"leading comma", ",x\n", true, {{"", "x"}}},
        {"leading carriage return", "\r\n\"a\"\n", true, {{""}, {"a"}}},
        {"mark then unquoted text", "\xEF\xBB\xBFkey,value\n", true, {{"key", "value"}}},
    };
    for (const CsvCase& c : cases)
        Check(c);
}

TEST(CsvParser, StopsAtZeroByteOrSizeAndAppends)
{
    // The size passed below leaves out just the literal's own terminator, so the zero after "c"
    // lies within it. That zero ends the parse as a success, and "d" is never read.
    const char text[] = "\"a\",\"b\"\n\"c\"\0\"d\"\n";
    Rows rows = {{"earlier"}};
    EXPECT_TRUE(utlCSVParser::Parse(text, sizeof(text) - 1, rows));
    EXPECT_EQ(rows, (Rows{{"earlier"}, {"a", "b"}, {"c"}}));

    rows.clear();
    // Four bytes take in the comma, which opens a second field that is still empty when the size
    // runs out.
    EXPECT_TRUE(utlCSVParser::Parse(text, 4, rows));   // "a", then a comma
    EXPECT_EQ(rows, (Rows{{"a", ""}}));

    rows.clear();
    // A null text overrides the size of 10 and counts as empty input.
    EXPECT_TRUE(utlCSVParser::Parse(nullptr, 10, rows));
    EXPECT_EQ(rows, (Rows{{""}}));
}

TEST(CsvParser, ClassifiesBytes)
{
    EXPECT_EQ(utlCSVParser::Classify('"'), utlCSVParser::Class_Quote);
    EXPECT_EQ(utlCSVParser::Classify(','), utlCSVParser::Class_Comma);
    EXPECT_EQ(utlCSVParser::Classify('\n'), utlCSVParser::Class_LineFeed);
    EXPECT_EQ(utlCSVParser::Classify('\r'), utlCSVParser::Class_CarriageReturn);
    EXPECT_EQ(utlCSVParser::Classify('x'), utlCSVParser::Class_Other);
    // The first byte of a byte-order mark has no class of its own, so the class alone can't reveal
    // a mark.
    EXPECT_EQ(utlCSVParser::Classify('\xEF'), utlCSVParser::Class_Other);
}

// The string tables the data holds begin with the unquoted header row "key,value": they rely on
// the first line being read like any other row.
TEST(CsvParser, StoredStringTablesReadWhole)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    if (source == nullptr)
        GTEST_SKIP() << "TW_SOURCE_DIR names the source tree (ctest sets it)";
    int tables = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(source) + "/data"))
    {
        // String tables live in "stringtables" folders; other CSVs (the unlock lists) have their own rows.
        if (entry.path().extension() != ".csv" || entry.path().string().find("/stringtables/") == std::string::npos)
            continue;
        ++tables;
        const std::string text = twReadFile(entry.path().string());
        Rows rows;
        EXPECT_TRUE(utlCSVParser::Parse(text.data(), text.size(), rows)) << entry.path();
        // An assertion that ends the test, because rows[0] is read next; two rows mean the header
        // and at least one more.
        ASSERT_GE(rows.size(), 2u) << entry.path();
        EXPECT_EQ(rows[0], (Row{"key", "value"})) << entry.path();
        // Each later row is a key with its value, or the single empty field that an empty line
        // leaves.
        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_TRUE(rows[i].size() == 2 || rows[i] == Row{""}) << entry.path() << " row " << i;
    }
    // Without this the test would pass having read nothing, for instance after the folders were
    // renamed.
    EXPECT_GT(tables, 0);
}
