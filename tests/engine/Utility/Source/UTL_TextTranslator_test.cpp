/*
 * Feeds small inputs to the text translator, the regular expressions and the line readers, and
 * compares the results. The translator tests load rules first, from a file or from memory, then
 * translate text; the output is compared exactly, so spaces and line ends count. The other tests
 * call the expression class and the readers directly, with failed compiles, abandoned matches and
 * buffers too small for a line among the inputs. Where a message is expected, a log capture is
 * created before the call that writes it.
 */
#include "UTL_TextReader.h"
#include "UTL_TextTranslator.h"
#include "UTL_XmlElement.h"

#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A menu rule file in the translator's format: a block rule, simple rules (one
// with its template on the next line), a rule for the closing lines and a
// special parameter type.
const char* const kMenuRules =
    "; Rules of the test menu\n"
    "Rule: Menu \"(.+)\"\n"
    "Definition: <Menu name=\"%1\">\n"
    "Closed By: End\n"
    "Close: </Menu>\n"
    "\n"
    "Rule: Toggle (\\w+) (\\S+)\n"
    "Definition: <Toggle name=\"%1\" value=\"%2\"/>\n"
    "\n"
    "Rule: Value (\\w+) (\\S+)\n"
    "Definition:\n"
    "<Value name=\"%1\">%2</Value>\n"
    "\n"
    "  ; a comment line between blocks\n"
    "Rule: End\n"
    "Definition: <!-- end -->\n"
    "\n"
    "SpecialParameterType: \\$(\\w+)\n"
    "Definition: <Var ref=\"%1\"/>\n";

// The line ends are mixed and the last line has none, yet the expected output ends each line with
// a bare line feed. The first End closes Physics, so Speed belongs to Main again; the second End
// closes Main.
const char* const kMenuText =
    "Menu \"Main\"\r\n"
    "Toggle Wireframe on\n"
    "Menu \"Physics\"\n"
    "Value Gravity 9.81\n"
    "End\n"
    "Value Speed $speed\n"
    "End\n"
    "plain line";

// A template keeps what follows "Definition:" (the space, or the line break of
// a template on the next line); the last block of a file that ends in a line
// feed keeps that line feed.
const char* const kMenuXml =
    " <Menu name=\"Main\">\n"
    " <Toggle name=\"Wireframe\" value=\"on\"/>\n"
    " <Menu name=\"Physics\">\n"
    "\n<Value name=\"Gravity\">9.81</Value>\n"
    "</Menu>\n"
    " <!-- end -->\n"
    "\n<Value name=\"Speed\"><Var ref=\"speed\"/>\n</Value>\n"
    "</Menu>\n"
    " <!-- end -->\n"
    "plain line\n";

std::string Translate(utlTextTranslator& translator, const std::string& text)
{
    std::string output;
    return translator.Translate(output, text.data(), text.size());
}

void WriteFile(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as given, where text mode on Windows would turn \n into \r\n. A
    // failed ASSERT leaves just this helper, so the calling test goes on.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
}  // namespace

TEST(utlTextTranslator, TurnsTheSampleMenuIntoXml)
{
    twScopedTempDir dir;
    fiTestSystem system;
    WriteFile(dir.Path() + "/rules.txt", kMenuRules);
    WriteFile(dir.Path() + "/menu.txt", kMenuText);

    utlTextTranslator translator;
    ASSERT_TRUE(translator.LoadRules((dir.Path() + "/rules.txt").c_str()));
    ASSERT_EQ(translator.GetRules().size(), 4u);
    ASSERT_EQ(translator.GetSpecialParameterTypes().size(), 1u);
    EXPECT_EQ(translator.GetRules()[0].GetClosedBy(), "End");
    EXPECT_EQ(translator.GetRules()[0].GetClose(), "</Menu>");
    // Index 2 is the Value rule. Its template starts on the next line, so the definition begins
    // with that line break; the blank line that ends the block adds nothing.
    EXPECT_EQ(translator.GetRules()[2].GetDefinition(), "\n<Value name=\"%1\">%2</Value>");
    EXPECT_EQ(translator.GetSpecialParameterTypes()[0].GetDefinition(), "<Var ref=\"%1\"/>\n");

    std::string output;
    translator.TranslateFile(output, (dir.Path() + "/menu.txt").c_str());
    EXPECT_EQ(output, kMenuXml);

    // The result parses as the menu tree it describes.
    std::string document = "<root>" + output + "</root>";
    // The root wrapper is needed because the output ends in plain text after the menu, and XML
    // allows no character data outside its one root element.
    utlXmlElement* tree = utlXmlElement::CreateFromBuffer(document.data(), document.size());
    ASSERT_NE(tree, nullptr);
    utlXmlElement* main = tree->GetFirstChild()->FindChild("Menu");
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->GetAttribute("name"), "Main");
    EXPECT_EQ(main->GetChildCount(), 3u);
    EXPECT_STREQ(main->FindChild("Menu")->FindChild("Value")->GetText(), "9.81");
    EXPECT_STREQ(main->FindChild("Value")->FindChild("Var")->GetAttribute("ref"), "speed");
    tree->Destroy();
    delete tree;

    // A file that cannot be read gives empty output.
    translator.TranslateFile(output, (dir.Path() + "/missing.txt").c_str());
    // The string still held the menu before this call, so an empty result shows that a failed read
    // clears old output.
    EXPECT_EQ(output, "");
}

TEST(utlTextTranslator, SimpleRulesAndTemplates)
{
    utlTextTranslator translator;
    // The space after "Rule:" is not part of a pattern, but one after "Definition:" belongs to the
    // template, as " kept" shows. The blank lines between blocks stay out of the templates.
    const std::string rules = "Rule: Item (\\w+)\nDefinition:<item>%1</item>\n\n"
                              "Rule: Pair (\\w)(\\w)?\nDefinition:[%2|%1|%0|%9|%|%x|%10]\n\n"
                              "Rule: Odd;\nDefinition:odd\n\n"  // a semicolon at the end is no comment
                              "Rule:Spaced\nDefinition: kept\n\n";
    ASSERT_TRUE(translator.LoadRulesFromText(rules.data(), rules.size()));
    ASSERT_EQ(translator.GetRules().size(), 4u);

    // For "Pair ab", %0 is the whole match, %1 is a and %2 is b. %10 is read as capture ten, which
    // does not exist and gives nothing; read as %1 and a 0 it would give a0. After "Item Speed"
    // the rest of the line is dropped, not copied.
    const std::pair<const char*, const char*> cases[] = {
        {"Item Speed", "<item>Speed</item>\n"},
        {"Item Speed and more", "<item>Speed</item>\n"},  // matched at the start only
        {" Item Speed", " Item Speed\n"},                 // no rule: the line is copied
        {"Pair ab", "[b|a|Pair ab||%|%x|]\n"},  // missing captures are empty; "%" alone stays
        {"Pair a", "[|a|Pair a||%|%x|]\n"},
        {"Odd;", "odd\n"},
        {"Spaced", " kept\n"},
        {"", ""},
        {"a\nb\r\n", "a\nb\n"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Translate(translator, text), expected) << text;
}

TEST(utlTextTranslator, CommentsAndBadBlocksInRuleFiles)
{
    utlTextTranslator translator;
    twLogCapture log;
    // Losing the line of rule A leaves a definition without a rule. D has a valid pattern of its
    // own, but its "Closed By" pattern does not compile, and that discards the whole rule.
    const std::string rules = "Rule: A ; not a rule any more\nDefinition:a\n\n"  // the comment drops the line
                              "Rule: B\nClosed By: Z\n\n"                        // no definition
                              "Rule: C\nDefinition:c\n\n"
                              "Rule: (unclosed\nDefinition: x\n\n"
                              "Rule: D\nDefinition: d\nClosed By: [z\nClose: /d\n\n"
                              "SpecialParameterType: (\nDefinition: s\n";
    translator.LoadRulesFromText(rules.data(), rules.size());
    ASSERT_EQ(translator.GetRules().size(), 1u);
    EXPECT_EQ(translator.GetRules()[0].GetPattern(), "C") << "a bad block does not run into the next";
    EXPECT_TRUE(translator.GetSpecialParameterTypes().empty());
    const std::string text = log.Text();
    EXPECT_NE(text.find("is not a rule"), std::string::npos) << text;
    EXPECT_NE(text.find("missing closing parenthesis"), std::string::npos) << text;
    EXPECT_NE(text.find("the rule '(unclosed' is skipped"), std::string::npos) << text;
    EXPECT_NE(text.find("the rule 'D' is skipped"), std::string::npos) << text;
    EXPECT_NE(text.find("special parameter type '(' is skipped"), std::string::npos) << text;
    EXPECT_EQ(Translate(translator, "A\nC\n"), "A\nc\n");

    // An unreadable rule file gives no rules: lines pass through.
    twScopedTempDir dir;
    fiTestSystem system;
    utlTextTranslator empty;
    EXPECT_FALSE(empty.LoadRules((dir.Path() + "/none.txt").c_str()));
    EXPECT_EQ(Translate(empty, "x\ny"), "x\ny\n");
}

TEST(utlTextTranslator, BlocksCloseAtTheirOwnClosingLine)
{
    utlTextTranslator translator;
    // The %1 in the close text is filled from the opening line. Stop has no rule, so the closing
    // line itself is copied unchanged.
    const std::string rules = "Rule: Begin (\\w+)\nDefinition:<%1>\nClosed By: Stop\nClose: </%1>\n\n";
    ASSERT_TRUE(translator.LoadRulesFromText(rules.data(), rules.size()));
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // In the third case the first Stop ends b and, although it is not consumed, must not end a as
    // well: y is still inside a, and the second Stop ends that block.
    const Case cases[] = {
        // The closing line is not consumed: it follows the close text.
        {"Begin a\nx\nStop\ny", "<a>\nx\n</a>\nStop\ny\n"},
        // A block without its closing line runs to the end of the text.
        {"Begin a\nx", "<a>\nx\n</a>\n"},
        {"Begin a\nBegin b\nx\nStop\ny\nStop\nz", "<a>\n<b>\nx\n</b>\nStop\ny\n</a>\nStop\nz\n"},
        {"Begin a\nStop\nBegin b\nStop", "<a>\n</a>\nStop\n<b>\n</b>\nStop\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Translate(translator, c.text), c.expected) << c.text;

    // Nesting deeper than the limit is copied untranslated, without running out of stack.
    std::string deep;
    // No Stop follows, so each opened block gets its close text at the end of the input. Counting
    // close texts gives the depth reached, and the lines past the limit still read "Begin b".
    for (int i = 0; i < 1000; ++i)
        deep += "Begin b\n";
    twLogCapture log;
    std::string output = Translate(translator, deep);
    EXPECT_NE(log.Text().find("nested deeper than"), std::string::npos);
    EXPECT_EQ(twCountOf(output, "</b>"), utlTextTranslator::kMaxNesting);
    EXPECT_EQ(twCountOf(output, "Begin b"), 1000 - utlTextTranslator::kMaxNesting);
}

TEST(utlTextTranslator, RunawayPatternsAreStoppedByTheMatchLimits)
{
    utlRegularExpression expression;
    // Nested repeats let a backtracking matcher split forty a's in 2^39 ways, and the final "!"
    // makes $ fail for each, so without a limit the match would practically never end.
    ASSERT_TRUE(expression.Compile("(a+)+$", utlRegularExpression::kAnchored));
    twLogCapture log;
    EXPECT_FALSE(expression.Match(std::string(40, 'a') + "!"));
    EXPECT_NE(log.Text().find("a match was given up"), std::string::npos) << log.Text();
    EXPECT_EQ(expression.GetCaptureCount(), 0);
    // The same object must work again after a match was given up. The pattern has no group 2,
    // which reads as empty.
    EXPECT_TRUE(expression.Match(std::string(40, 'a')));
    EXPECT_EQ(expression.GetCapture(0), std::string(40, 'a'));
    EXPECT_EQ(expression.GetCapture(2), "");

    utlRegularExpression bad;
    EXPECT_FALSE(bad.Compile("a{2,1}", 0));
    EXPECT_FALSE(bad.Match("aa"));
}

TEST(utlTextTranslator, ExpressionOptions)
{
    struct Case
    {
        const char* pattern;
        uint32_t options;
        const char* text;
        bool matches;
    };
    // The cases come in pairs with the same pattern and text, so the option alone changes the
    // result.
    const Case cases[] = {
        {"b", 0, "ab", true},
        {"b", utlRegularExpression::kAnchored, "ab", false},
        {"a.b", 0, "a\nb", false},
        {"a.b", utlRegularExpression::kDotAll, "a\nb", true},
        {"^b", 0, "a\nb", false},
        {"^b", utlRegularExpression::kMultiLine, "a\nb", true},
    };
    for (const Case& c : cases)
    {
        utlRegularExpression expression;
        ASSERT_TRUE(expression.Compile(c.pattern, c.options));
        EXPECT_EQ(expression.Match(c.text), c.matches) << c.pattern << " " << c.options;
    }
}

TEST(utlTextReader, ReadsWholeFilesAndLines)
{
    twScopedTempDir dir;
    fiTestSystem system;
    const std::string path = dir.Path() + "/text.txt";
    WriteFile(path, "ab\ncd\r\nlonger line\r\n");

    utlTextReader reader;
    {
        twLogCapture log;
        ASSERT_TRUE(reader.Open(path.c_str()));
        EXPECT_NE(log.Text().find("without loading into a temporary pool.  It may fragment memory."),
                  std::string::npos);
    }
    char buffer[64];
    // A line feed without a carriage return before it does not end a line.
    ASSERT_NE(reader.ReadLine(buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "ab\ncd\r\n");
    // An 8-byte buffer takes 7 bytes at a time.
    char small[8];
    // The eighth byte holds the terminator. The rest of the line is not lost: the next call
    // returns its last 6 bytes.
    ASSERT_NE(reader.ReadLine(small, sizeof(small)), nullptr);
    EXPECT_STREQ(small, "longer ");
    ASSERT_NE(reader.ReadLine(small, sizeof(small)), nullptr);
    EXPECT_STREQ(small, "line\r\n");
    EXPECT_EQ(reader.ReadLine(small, sizeof(small)), nullptr);
    reader.Close();
    EXPECT_EQ(reader.ReadLine(buffer, sizeof(buffer)), nullptr);

    ASSERT_TRUE(reader.Open(path.c_str()));
    EXPECT_EQ(reader.ReadLine(buffer, 1), nullptr) << "no byte fits";
    EXPECT_FALSE(reader.Open((dir.Path() + "/missing.txt").c_str()));
    // The first file was still open when this Open failed, so size 0 shows that the reader does
    // not keep reporting the old file.
    EXPECT_EQ(reader.GetSize(), 0);
}

TEST(utlTextReader, LinesFromBuffers)
{
    // Unlike ReadLine, this function ends a line at a bare line feed, and it drops null and
    // carriage return bytes. The explicit length 6 is needed because the literal alone would stop
    // at the null byte.
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {std::string("x\0y\rz\n", 6), {"xyz"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases)
    {
        std::vector<std::string> lines;
        std::string line;
        const char* cursor = text.data();
        while (cursor < text.data() + text.size())
        {
            // The call moves cursor past the line end, which is what finishes the loop, and it
            // replaces the old content of line. A final line feed leaves cursor at the end, so no
            // extra empty line follows.
            utlText_ReadLineFromBuffer(line, cursor, text.data() + text.size());
            lines.push_back(line);
        }
        EXPECT_EQ(lines, expected) << text;
    }
}
