/*
 * Runs the XML reader over strings and a temporary file, and checks what reaches the content
 * handler, the error handler and the log. Each callback becomes one line of text in order of
 * arrival, so a whole parse can be compared with a list of strings. Text is merged first where it
 * may come in several pieces. The last two tests need no parser: they pass hand-made name and
 * value arrays to the attribute class and to the free functions.
 */
#include "UTL_XmlReader.h"

#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records every event as a line of text.
class RecordingHandler : public utlXmlContentHandler
{
public:
    // The text comes with a length, so the string is built from both and needs no terminator. The
    // part before the first colon is the tag that MergeText groups by.
    void Characters(const char* text, int32_t length, bool insideCData) override
    {
        events.push_back((insideCData ? "cdata:" : "text:") + std::string(text, size_t(length)));
    }
    void EndElement(const char* name) override { events.push_back(std::string("end:") + name); }
    void ProcessingInstruction(const char* target, const char* data) override
    {
        events.push_back(std::string("pi:") + target + "=" + data);
    }
    void StartElement(const char* name, const utlXmlAttributes& attributes) override
    {
        std::string line = std::string("start:") + name;
        // Attributes are added in index order, so the expected strings also pin the order: x
        // before y gives "start:a x=1 y=two".
        for (int32_t i = 0; i < attributes.GetCount(); ++i)
            line += std::string(" ") + attributes.GetNameAt(i) + "=" + attributes.GetValueAt(i);
        events.push_back(line);
    }

    std::vector<std::string> events;
};

class CountingErrors : public utlXmlErrorHandler
{
public:
    void FatalError(const char* text) override { fatal.push_back(text); }
    void Error(const char* text) override { errors.push_back(text); }
    std::vector<std::string> fatal, errors;
};

// Joins the text events that follow each other (expat may split them).
std::vector<std::string> MergeText(const std::vector<std::string>& events)
{
    std::vector<std::string> merged;
    for (const std::string& event : events)
    {
        // rfind with position 0 can only match at the start, so this is a prefix test.
        bool isText = event.rfind("text:", 0) == 0 || event.rfind("cdata:", 0) == 0;
        // Only the tags before the first colon are compared: "text:h" and "text:i" join to
        // "text:hi", while a cdata piece after a text piece starts a new entry. Later colons
        // belong to the content and are kept.
        if (isText && !merged.empty() && merged.back().substr(0, merged.back().find(':')) == event.substr(0, event.find(':')))
            merged.back() += event.substr(event.find(':') + 1);
        else
            merged.push_back(event);
    }
    return merged;
}
}  // namespace

TEST(utlXmlReader, DeliversElementsTextCDataAndInstructions)
{
    utlXmlReader reader;
    RecordingHandler handler;
    reader.SetContentHandler(&handler);
    reader.ParseString("<?xml version=\"1.0\"?><a x=\"1\" y=\"two\">hi<?go now?><![CDATA[raw <b>]]></a>");
    std::vector<std::string> expected = {"start:a x=1 y=two", "text:hi", "pi:go=now", "cdata:raw <b>", "end:a"};
    EXPECT_EQ(MergeText(handler.events), expected);

    // The reader parses again after a document.
    handler.events.clear();
    reader.ParseString("<b/>");
    EXPECT_EQ(handler.events, (std::vector<std::string>{"start:b", "end:b"}));
}

TEST(utlXmlReader, ErrorsGoToTheErrorHandlerOrTheLog)
{
    utlXmlReader reader;
    RecordingHandler handler;
    CountingErrors errors;
    reader.SetContentHandler(&handler);
    reader.SetErrorHandler(&errors);
    // b is still open when the end tag of a arrives, which gives exactly one fatal error.
    reader.ParseString("<a><b></a>");
    // An ASSERT, because the next line indexes the list.
    ASSERT_EQ(errors.fatal.size(), 1u);
    EXPECT_NE(errors.fatal[0].find("mismatched tag"), std::string::npos) << errors.fatal[0];
    // Events before the error stay delivered.
    EXPECT_EQ(handler.events[0], "start:a");

    utlXmlReader plain;
    twLogCapture log;
    // This reader has no error handler, so its message goes to the log.
    plain.ParseString("<a>");
    EXPECT_NE(log.Text().find("Error parsing XML: "), std::string::npos);
    // A named text: both the handler's text and the log name it; the next parse does not.
    reader.ParseString("<a>\n<b></a>", "types/a.db.xml");
    ASSERT_EQ(errors.fatal.size(), 2u);
    EXPECT_EQ(errors.fatal[1].rfind("types/a.db.xml: mismatched tag (line 2, column ", 0), 0u) << errors.fatal[1];
    plain.ParseString("<a>", "types/b.db.xml");
    EXPECT_NE(log.Text().find("Error parsing XML: types/b.db.xml: no element found (line 1)"), std::string::npos)
        << log.Text();
    reader.ParseString("<a><b></a>");
    ASSERT_EQ(errors.fatal.size(), 3u);
    EXPECT_EQ(errors.fatal[2].find("types/"), std::string::npos) << errors.fatal[2];
}

TEST(utlXmlReader, ParsesFilesInPiecesAndReportsMissingFiles)
{
    twScopedTempDir dir;
    fiTestSystem system;
    // Exactly 8192 bytes: two full pieces and a final empty call.
    std::string text = "<r>";
    // The 8 is the markup: 3 bytes for the start tag and 5 for the end tag with its line break, so
    // 3 + 8184 + 5 = 8192.
    text += std::string(8192 - 8, 'x');
    text += "</r>\n";
    ASSERT_EQ(text.size(), 8192u);
    std::string path = dir.Path() + "/doc.xml";
    {
        // Binary mode keeps the line break at one byte, so the file on disk has the same size as
        // the string.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    utlXmlReader reader;
    RecordingHandler handler;
    CountingErrors errors;
    reader.SetContentHandler(&handler);
    reader.SetErrorHandler(&errors);
    reader.ParseFile(path.c_str());
    EXPECT_TRUE(errors.fatal.empty());
    std::vector<std::string> merged = MergeText(handler.events);
    // Start, one merged text and end. The line break after the root element adds no event.
    ASSERT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged[1], "text:" + std::string(8192 - 8, 'x'));

    twLogCapture log;
    reader.ParseFile((dir.Path() + "/missing.xml").c_str());
    EXPECT_NE(log.Text().find("Unable to open input file '"), std::string::npos);
    // A file that can't be opened is reported in the log only, even though this reader has an
    // error handler.
    EXPECT_TRUE(errors.fatal.empty());
}

TEST(utlXmlAttributes, LooksUpAndReadsNumbers)
{
    // Names and values alternate up to the null, and the count of 5 is in pairs. Reading "  -12x"
    // skips the spaces and stops at the x, which gives -12.
    const char* raw[] = {"a", "  -12x", "hex", "0x10", "oct", "010", "dec", "42", "empty", "", nullptr};
    utlXmlAttributes attributes(raw, 5);
    EXPECT_EQ(attributes.IndexOf("hex"), 1);
    EXPECT_EQ(attributes.IndexOf("HEX"), -1);
    EXPECT_EQ(attributes.GetValue("missing"), nullptr);
    EXPECT_EQ(attributes.GetNameAt(5), nullptr);
    EXPECT_EQ(attributes.GetValueAt(-1), nullptr);
    // Starting from 7 shows that a missing attribute writes 0 instead of leaving the variable
    // alone.
    int32_t i = 7;
    attributes.GetInt("a", &i);
    EXPECT_EQ(i, -12);
    attributes.GetInt("missing", &i);
    EXPECT_EQ(i, 0);
    attributes.GetInt("empty", &i);
    EXPECT_EQ(i, 0);
    uint32_t u = 7;
    // The prefix picks the base: 0x10 is 16, 010 is octal 8 and 42 is decimal.
    attributes.GetUnsigned("hex", &u);
    EXPECT_EQ(u, 16u);
    attributes.GetUnsigned("oct", &u);
    EXPECT_EQ(u, 8u);
    attributes.GetUnsigned("dec", &u);
    EXPECT_EQ(u, 42u);
}

TEST(utlXmlAttributes, RawArrayHelpers)
{
    const char* raw[] = {"t1", "TRUE", "t2", "Yes", "t3", "1", "f1", "0", "f2", "false", "f3", "on", "n", "-5", nullptr};
    // The fallback is the opposite of the expected result in both loops, so a pass must come from
    // the value itself. Case is ignored, and "on" counts as false.
    for (const char* name : {"t1", "t2", "t3"})
        EXPECT_TRUE(utlXmlGetAttributeBool(raw, name, false)) << name;
    for (const char* name : {"f1", "f2", "f3"})
        EXPECT_FALSE(utlXmlGetAttributeBool(raw, name, true)) << name;
    EXPECT_TRUE(utlXmlGetAttributeBool(raw, "absent", true));
    EXPECT_EQ(utlXmlGetAttributeInt(raw, "n", 3), -5);
    EXPECT_EQ(utlXmlGetAttributeInt(raw, "absent", 3), 3);
    EXPECT_EQ(utlXmlFindAttribute(raw, "absent"), nullptr);
}
