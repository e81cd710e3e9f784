/*
 * Checks an XML writer by comparing whole output files, so every space, tab and line break counts.
 * The fixture starts the file system, and its Write helper creates a writer, runs the test's calls
 * on it, deletes it and reads the file back. The tests cover layout, the header, escaping, CDATA,
 * raw output and a failed create.
 */
#include "Utility/UTL_XmlWriter.h"

#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
const std::string k_declaration = "<?xml version=\"1.0\" encoding=\"us-ascii\" ?>\n";

class XmlWriterTest : public ::testing::Test
{
protected:
    XmlWriterTest()
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
    }
    ~XmlWriterTest() override { fiSystem_Shutdown(); }

    // Runs body on a writer of "out.xml" and answers the file's text.
    template <typename Body>
    std::string Write(Body body)
    {
        XmlWriter* writer = XmlWriter_Create("out.xml");
        EXPECT_NE(writer, nullptr);
        // EXPECT_NE does not leave the function, and the ASSERT macros cannot be used in one that
        // returns a value, so null is caught by hand before body dereferences it.
        if (writer == nullptr)
            return std::string();
        body(*writer);
        // The writer has to be gone before the file is read, so that no output is still held back
        // in it.
        delete writer;
        std::ifstream in(m_dir.Path() + "/out.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // As a member, the directory exists before the constructor body starts the file system and
    // outlives the shutdown in the destructor. The relative name "out.xml" lands in it, since
    // Write reads the file back from here.
    twScopedTempDir m_dir;
};
}

TEST_F(XmlWriterTest, DeclarationIndentationAndSelfClosingElements)
{
    // The declaration is 42 characters and a line break.
    EXPECT_EQ(k_declaration.size(), 43u);
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.WriteHeader();
                  w.BeginElement("a");
                  w.WriteAttributeInt("n", 1);
                  // The start tag stays open until content arrives, so an element that ends
                  // without any closes as " />".
                  w.EndElement();
              }),
              k_declaration + "<a n=\"1\" />\n");

    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.WriteHeader();
                  w.BeginElement("a");
                  // A child closes its parent's start tag and goes on a new line, one tab deeper.
                  // The parent then needs a full end tag on a line of its own.
                  w.BeginElement("b");
                  w.EndElement();
                  w.EndElement();
              }),
              k_declaration + "<a>\n\t<b />\n</a>\n");

    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.WriteHeader();
                  w.BeginElement("root");
                  w.WriteAttribute("name", "r");
                  w.BeginElement("child");
                  w.BeginElement("leaf");
                  // 4000000000 is above the signed 32-bit maximum of 2147483647, so it would come
                  // out negative if it passed through an int.
                  w.WriteAttributeUInt("u", 4000000000u);
                  w.WriteAttributeDouble("d", 0.5);
                  w.WriteAttributeFloat("f", 2.25f);
                  w.WriteAttributeInt("i", -7);
                  w.EndElement();
                  w.EndElement();
                  w.EndElement();
                  w.EndElement();   // no open element: ignored
              }),
              k_declaration +
                  "<root name=\"r\">\n\t<child>\n\t\t<leaf u=\"4000000000\" d=\"0.5\" f=\"2.25\" i=\"-7\" />\n\t</child>\n"
                  "</root>\n");
}

TEST_F(XmlWriterTest, HeaderOnlyBeforeAnythingElse)
{
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.BeginElement("a");
                  w.EndElement();
                  // The header is dropped once anything has been written, an earlier header
                  // included.
                  w.WriteHeader();
              }),
              "<a />\n");
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.WriteHeader();
                  w.WriteHeader();
              }),
              k_declaration);
}

TEST_F(XmlWriterTest, EntitiesInAttributesAndText)
{
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.BeginElement("e");
                  w.WriteAttribute("v", "say \"hi\" & 'bye' <now>");
                  // Text starts on a new line after the start tag but gets no line break behind
                  // it, so the end tag follows directly.
                  w.WriteText("1 < 2 & 3 > 2");
                  w.EndElement();
              }),
              "<e v=\"say &quot;hi&quot; &amp; &apos;bye&apos; &lt;now&gt;\">\n1 &lt; 2 &amp; 3 &gt; 2</e>\n");
}

TEST_F(XmlWriterTest, CDataOnItsOwnLine)
{
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.BeginElement("script");
                  // Nothing is escaped inside a CDATA section; the end tag goes on the next line.
                  w.WriteCData("if (a < b && c) { x = \"<y>\"; }");
                  w.EndElement();
              }),
              "<script>\n<![CDATA[if (a < b && c) { x = \"<y>\"; }]]>\n</script>\n");
}

TEST_F(XmlWriterTest, CDataTerminatorInsideTheTextStaysWellFormed)
{
    // Each "]]>" is split between its brackets and the ">": the section ends after "]]" and a new
    // one begins with ">". The final "]]" has no ">" in the text and needs no split.
    EXPECT_EQ(Write([](XmlWriter& w) { w.WriteCData("a]]>b]]]>c]]"); }),
              "<![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>c]]]]>\n");
}

TEST_F(XmlWriterTest, TextOutsideUsAsciiBecomesCharacterReferences)
{
    // UTF-8 text becomes references to its code points; bytes that are not UTF-8 are read as
    // Latin-1; control characters XML cannot hold become U+FFFD.
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.BeginElement("t");
                  // The sequences are 2, 3 and 4 bytes long and give U+00E9, U+20AC and U+1F600.
                  w.WriteAttribute("v", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80");
                  // 0xEF would open a 3-byte UTF-8 sequence, but 'v' cannot continue one, so the
                  // byte is read as U+00EF. The tab is a control character that XML allows and
                  // passes through.
                  w.WriteText("na\xEFve\x01!\t");
                  w.EndElement();
              }),
              "<t v=\"caf&#xE9; &#x20AC; &#x1F600;\">\nna&#xEF;ve&#xFFFD;!\t</t>\n");

    // References are not recognised inside CDATA, so the section is closed, the reference written
    // outside it and a new section opened for the rest.
    EXPECT_EQ(Write([](XmlWriter& w) { w.WriteCData("x\xC3\xA9y\x02z"); }),
              "<![CDATA[x]]>&#xE9;<![CDATA[y]]>&#xFFFD;<![CDATA[z]]>\n");
}

TEST_F(XmlWriterTest, RawTextAndIndent)
{
    EXPECT_EQ(Write([](XmlWriter& w) {
                  w.WriteIndent(2);
                  // Raw text is neither escaped nor followed by a line break, and it counts as
                  // output, so the header after it is dropped.
                  w.WriteRaw("<raw & unescaped>");
                  w.WriteHeader();
              }),
              "\t\t<raw & unescaped>");
}

TEST_F(XmlWriterTest, CreateFailsWhenTheFileDoesNotOpen)
{
    EXPECT_EQ(XmlWriter_Create("no/such/dir/out.xml"), nullptr);
}
