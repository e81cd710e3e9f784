/*
 * Parses, queries, builds and frees XML element trees and checks what comes back. A typical test
 * parses a short text, gives the result to a holder that frees it at the end of the scope, asserts
 * that it is not null, and walks down from the nameless document element, whose first child is the
 * root element of the text. Failure tests expect null and look for the reason and line in a log
 * capture created before the parse. The file test also changes the global temporary pool setting
 * for a scope and puts it back.
 */
#include "UTL_XmlElement.h"

#include "FileIO/FI_TestSupport.h"
#include "Memory/MEM_PoolTable.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Frees a tree when the test ends.
struct TreeHolder
{
    // Takes ownership of the tree. Null is allowed, since a failed parse returns null.
    explicit TreeHolder(utlXmlElement* tree) : document(tree) {}
    ~TreeHolder()
    {
        if (document != nullptr)
        {
            // Destroy empties the tree and delete frees the top element itself, so both are
            // needed, in this order.
            document->Destroy();
            delete document;
        }
    }
    // A copied holder would free the same tree twice.
    TreeHolder(const TreeHolder&) = delete;
    TreeHolder& operator=(const TreeHolder&) = delete;
    // There is no null check here, so a test must assert that document is not null before it uses
    // the arrow.
    utlXmlElement* operator->() const { return document; }
    utlXmlElement* document;
};

// Passing the length lets a null byte inside the text reach the parser. The caller owns the
// returned tree; malformed text gives null.
utlXmlElement* Parse(const std::string& text)
{
    return utlXmlElement::CreateFromBuffer(text.data(), text.size());
}

std::vector<std::string> ChildTags(const utlXmlElement* element)
{
    std::vector<std::string> tags;
    for (const utlXmlElement* child = element->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        tags.push_back(child->GetTagText());
    return tags;
}

void XmlElementWriteFile(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// Restores the temporary pool setting.
struct TemporaryPoolSetting
{
    // The initializer list saves the old value before the body overwrites it. The destructor
    // restores it even when a failed ASSERT leaves the test early.
    explicit TemporaryPoolSetting(int32_t pool) : saved(utlXml_TemporaryPool) { utlXml_TemporaryPool = pool; }
    ~TemporaryPoolSetting() { utlXml_TemporaryPool = saved; }
    int32_t saved;
};
}  // namespace

TEST(utlXmlElement, BuildsTheTreeUnderANamelessDocumentElement)
{
    // The text "hi" lies between two child elements but becomes the text of a, not a node of its
    // own, so a has just the children b and c.
    TreeHolder tree(Parse("<a x=\"1\"><b/>hi<c/></a>"));
    ASSERT_NE(tree.document, nullptr);
    EXPECT_TRUE(tree->GetTag().empty());
    EXPECT_STREQ(tree->GetTagText(), "");
    EXPECT_STREQ(tree->GetText(), "");
    EXPECT_EQ(tree->GetFirstAttribute(), nullptr);
    EXPECT_EQ(tree->GetParent(), nullptr);
    EXPECT_EQ(tree->GetNextSibling(), nullptr);
    ASSERT_EQ(tree->GetChildCount(), 1u);

    utlXmlElement* a = tree->GetFirstChild();
    EXPECT_STREQ(a->GetTagText(), "a");
    EXPECT_EQ(a->GetParent(), tree.document);
    EXPECT_STREQ(a->GetAttribute("x"), "1");
    EXPECT_STREQ(a->GetText(), "hi");
    EXPECT_EQ(ChildTags(a), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(a->GetFirstChild()->GetParent(), a);
    // The last child has no next sibling.
    EXPECT_EQ(a->FindChild("c")->GetNextSibling(), nullptr);
    EXPECT_EQ(a->GetNextSibling(), nullptr);
}

TEST(utlXmlElement, QueriesByNameAreExactAndCaseSensitive)
{
    // Item differs from item by case and itemx by one more letter, so a search that ignored case
    // or compared prefixes would give other counts below.
    TreeHolder tree(Parse("<r e=\"\" k=\"v\" K=\"V\"><item n=\"1\"/><Item/><item n=\"2\"/><other/><item n=\"3\"/>"
                          "<itemx/></r>"));
    ASSERT_NE(tree.document, nullptr);
    utlXmlElement* r = tree->GetFirstChild();

    // Attributes: present with an empty value, present, absent, other case.
    EXPECT_STREQ(r->GetAttribute("e"), "");
    EXPECT_STREQ(r->GetAttribute("k"), "v");
    EXPECT_STREQ(r->GetAttribute(crString("K")), "V");
    EXPECT_EQ(r->GetAttribute("missing"), nullptr);
    EXPECT_EQ(r->GetAttribute("ke"), nullptr);
    EXPECT_EQ(r->FindAttribute("k")->GetOwner(), r);

    struct Case
    {
        const char* name;
        uint32_t count;
        const char* firstN;  // "n" of the first child of that name; null when none
    };
    const Case cases[] = {{"item", 3, "1"}, {"Item", 1, nullptr}, {"ITEM", 0, nullptr}, {"ite", 0, nullptr},
                          {"itemx", 1, nullptr}, {"", 0, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r->CountChildrenNamed(c.name), c.count);
        EXPECT_EQ(r->CountChildrenNamed(crString(c.name)), c.count);
        utlXmlElement* found = r->FindChild(c.name);
        EXPECT_EQ(found != nullptr, c.count != 0);
        if (found != nullptr && c.firstN != nullptr)
        {
            EXPECT_STREQ(found->GetAttribute("n"), c.firstN);
        }
    }
    EXPECT_EQ(r->GetChildCount(), 6u);

    // Walking the siblings of one name.
    std::vector<std::string> ns;
    for (utlXmlElement* item = r->FindChild("item"); item != nullptr; item = item->GetNextSiblingNamed("item"))
        ns.push_back(item->GetAttribute("n"));
    EXPECT_EQ(ns, (std::vector<std::string>{"1", "2", "3"}));
    // Counting from 0, the children are item, Item, item, other, item, itemx, so the first item
    // after other is child 4. The one Item comes before other, and the search does not go back to
    // it.
    EXPECT_EQ(r->FindChild("other")->FindNextSibling(crString("item")), r->GetChild(4));
    EXPECT_EQ(r->FindChild("other")->FindNextSibling("Item"), nullptr);
}

TEST(utlXmlElement, AttributesKeepDocumentOrderAndCompareByOwnerNameAndValue)
{
    TreeHolder tree(Parse("<r z=\"1\" a=\"2\" m=\"3\"><s z=\"1\"/></r>"));
    ASSERT_NE(tree.document, nullptr);
    utlXmlElement* r = tree->GetFirstChild();
    std::vector<std::string> seen;
    for (const utlXmlAttribute* a = r->GetFirstAttribute(); a != nullptr; a = a->GetNext())
        seen.push_back(std::string(a->GetNameText()) + "=" + a->GetValueText());
    EXPECT_EQ(seen, (std::vector<std::string>{"z=1", "a=2", "m=3"}));
    EXPECT_EQ(r->GetNextAttribute(r->GetFirstAttribute()), r->GetAttributeAt(1));
    EXPECT_EQ(r->GetNextAttribute(r->GetAttributeAt(2)), nullptr);

    const utlXmlAttribute* rz = r->FindAttribute("z");
    const utlXmlAttribute* sz = r->GetFirstChild()->FindAttribute("z");
    // An attribute built outside the element equals the stored one when owner, name and value
    // agree. rz and sz are both z=1 but belong to different elements, so they differ.
    EXPECT_TRUE(*rz == utlXmlAttribute(crString("z"), crString("1"), r));
    EXPECT_FALSE(*rz == *sz) << "other owner";
    EXPECT_FALSE(*rz == utlXmlAttribute(crString("z"), crString("2"), r));
    EXPECT_EQ(r->GetNextAttribute(sz), nullptr) << "an attribute of another element";
}

TEST(utlXmlElement, TextArrivesWholeHoweverTheParserSplitsIt)
{
    const std::string longRun(100000, 'q');  // longer than any scratch buffer and than a string can hold
    struct Case
    {
        std::string xml;
        std::string text;
    };
    // Entities, line ends and CDATA sections can make a parser deliver one text in several pieces,
    // which must be joined in order. In the fourth case a gets "\n  " before b and "\n  mid\n"
    // after it; white space is kept and "inner" stays with b.
    const Case cases[] = {
        {"<a>x &amp; y &lt;z&gt; &#65;</a>", "x & y <z> A"},
        {"<a>one\r\ntwo</a>", "one\ntwo"},
        {"<a><![CDATA[<raw>]]> tail</a>", "<raw> tail"},
        {"<a>\n  <b>inner</b>\n  mid\n</a>", "\n  \n  mid\n"},
        {"<a>" + longRun + "</a>", longRun},
        {"<a>" + longRun + "&amp;" + longRun + "</a>", longRun + "&" + longRun},
    };
    for (const Case& c : cases)
    {
        // The trace is cut to 40 characters so that a failure does not print the 100000-character
        // cases.
        SCOPED_TRACE(c.xml.substr(0, 40));
        TreeHolder tree(Parse(c.xml));
        ASSERT_NE(tree.document, nullptr);
        EXPECT_EQ(std::string(tree->GetFirstChild()->GetText()), c.text);
        EXPECT_EQ(tree->GetFirstChild()->GetTextLength(), c.text.size());
    }
}

TEST(utlXmlElement, MalformedTextGivesNullAndNamesTheErrorAndLine)
{
    struct Case
    {
        std::string xml;
        const char* error;
        int line;
    };
    const Case cases[] = {
        {"<a>\n<b>\n</a>", "XML_ERROR_TAG_MISMATCH", 3},
        {"", "XML_ERROR_NO_ELEMENTS", 1},
        {"<a x=\"1\" x=\"2\"/>", "XML_ERROR_DUPLICATE_ATTRIBUTE", 1},
        {"<a/>\n<b/>", "XML_ERROR_JUNK_AFTER_DOC_ELEMENT", 2},
        {"<a>&nope;</a>", "XML_ERROR_UNDEFINED_ENTITY", 1},
        {"<a><b><c>text", "XML_ERROR_NO_ELEMENTS", 1},
        {"<a>\n\n\n<b x=1/></a>", "XML_ERROR_INVALID_TOKEN", 4},
        {std::string("<a>\0</a>", 8), "XML_ERROR_INVALID_TOKEN", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        twLogCapture log;
        EXPECT_EQ(Parse(c.xml), nullptr);
        std::string expected = std::string("'") + c.error + "' reading xml at line " + std::to_string(c.line) + ".";
        EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    }
    // Parsed from a string: the message says so.
    twLogCapture log;
    EXPECT_EQ(utlXmlElement::CreateFromString(crString("<a>\n<b>\n</a>")), nullptr);
    EXPECT_NE(log.Text().find("Error 'XML_ERROR_TAG_MISMATCH' reading xml at line 3."), std::string::npos)
        << log.Text();
}

// A named source (a file, or the name given with a buffer) begins every message of its parse, and
// the caller may be told the reason and line; elements keep their start tag's line.
TEST(utlXmlElement, ErrorsNameTheirSourceAndTellTheCallerTheLine)
{
    struct Case
    {
        std::string xml;
        const char* message;
        const char* reason;
        int32_t line;
    };
    // In the third case the XML itself is well formed, but the 70000-character value is too long
    // to store. The caller gets that reason and not a parser error name.
    const Case cases[] = {
        {"<a>\n<b>\n</a>", "menus/main.xml: 'XML_ERROR_TAG_MISMATCH' reading xml at line 3.", "XML_ERROR_TAG_MISMATCH", 3},
        {"", "menus/main.xml: 'XML_ERROR_NO_ELEMENTS' reading xml at line 1.", "XML_ERROR_NO_ELEMENTS", 1},
        {"<a>\n<b x=\"" + std::string(70000, 'v') + "\"/></a>",
         "utlXmlElement: menus/main.xml: attribute name or value too long at line 2.", "attribute name or value too long", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        twLogCapture log;
        utlXmlParseError error;
        EXPECT_EQ(utlXmlElement::CreateFromBuffer(c.xml.data(), c.xml.size(), "menus/main.xml", &error), nullptr);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text().substr(0, 300);
        EXPECT_STREQ(error.reason, c.reason);
        EXPECT_EQ(error.line, c.line);
    }
    utlXmlParseError error;
    TreeHolder tree(utlXmlElement::CreateFromBuffer("<a>\n\n  <b/><c\n/></a>", 20, "x.xml", &error));
    ASSERT_NE(tree.document, nullptr);
    EXPECT_STREQ(error.reason, "");
    EXPECT_EQ(tree->GetFirstChild()->GetLine(), 1);
    EXPECT_EQ(tree->GetFirstChild()->FindChild("b")->GetLine(), 3);
    EXPECT_EQ(tree->GetFirstChild()->FindChild("c")->GetLine(), 3);
    EXPECT_EQ(tree.document->GetLine(), 0) << "built in code";
}

TEST(utlXmlElement, ErrorNames)
{
    // 40 is the highest code here with a name of its own. Its neighbour 41 and the negative code
    // must give the fallback text, not null.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "XML_ERROR_NONE"},
        {1, "XML_ERROR_NO_MEMORY"},
        {7, "XML_ERROR_TAG_MISMATCH"},
        {35, "XML_ERROR_ABORTED"},
        {40, "XML_ERROR_RESERVED_NAMESPACE_URI"},
        {41, "Error code not recognised"},
        {-1, "Error code not recognised"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_STREQ(utlXml_GetErrorName(code), name) << code;
}

TEST(utlXmlElement, OverlongNamesOrValuesAreRefusedNotFatal)
{
    const std::string huge(70000, 'v');
    // The limit is met in an attribute value, an element name and an attribute name. In the third
    // text a is already open when b is refused, so the failure also happens inside a partly read
    // document.
    for (const std::string& xml : {"<a x=\"" + huge + "\"/>", "<" + huge + "/>", "<a><b " + huge + "=\"1\"/></a>"})
    {
        twLogCapture log;
        EXPECT_EQ(Parse(xml), nullptr);
        EXPECT_NE(log.Text().find("XML_ERROR_ABORTED"), std::string::npos) << log.Text().substr(0, 200);
    }
    // Just short enough is kept.
    const std::string longest(crString::kMaxCharacters, 'w');
    TreeHolder tree(Parse("<a x=\"" + longest + "\"/>"));
    ASSERT_NE(tree.document, nullptr);
    EXPECT_EQ(std::string(tree->GetFirstChild()->GetAttribute("x")), longest);
}

TEST(utlXmlElement, DeepTreesAreFreedWithoutRecursion)
{
    // Freeing with one nested call per level would need 200000 stack frames, more than a usual
    // stack can be relied on to hold.
    const int depth = 200000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    TreeHolder tree(Parse(xml));
    ASSERT_NE(tree.document, nullptr);
    int seen = 0;
    for (utlXmlElement* e = tree->GetFirstChild(); e != nullptr; e = e->GetFirstChild())
        ++seen;
    EXPECT_EQ(seen, depth);
    // The same depth left open is freed on the error path.
    EXPECT_EQ(Parse(xml.substr(0, xml.size() - 4)), nullptr);
}

TEST(utlXmlElement, BuildsByHand)
{
    utlXmlElement* root = new utlXmlElement();
    root->SetTag(crString("root"));
    utlXmlElement* child = new utlXmlElement();
    child->SetTag(crString("child"));
    // From here the child belongs to root. No delete is called on it directly: root->Destroy()
    // frees it, and child must not be used after that.
    EXPECT_TRUE(root->AddChild(child));
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_TRUE(child->AddAttribute(crString("k"), crString("v")));
    // The attribute passed in has a null owner, and the stored copy gets child instead. With k
    // added first, the twenty numbered ones make 21, and index 20 is the one named "19".
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(child->AddAttribute(utlXmlAttribute(crString(std::to_string(i).c_str()), crString("x"), nullptr)));
    EXPECT_EQ(child->GetAttributeCount(), 21u);
    EXPECT_EQ(child->GetAttributeAt(20)->GetOwner(), child) << "the element owns its copy";
    EXPECT_STREQ(child->GetAttribute("19"), "x");
    EXPECT_TRUE(child->SetText("first"));
    // The argument points into the text being replaced, so SetText must not free or overwrite the
    // old text before it has copied from it.
    EXPECT_TRUE(child->SetText(child->GetText() + 2));  // a part of its own text
    EXPECT_STREQ(child->GetText(), "rst");
    // Null clears the text, and GetText then returns an empty string, not null.
    EXPECT_TRUE(child->SetText(nullptr));
    EXPECT_STREQ(child->GetText(), "");
    // Destroy empties root but does not free root itself, so it can still be queried and needs its
    // own delete.
    root->Destroy();
    EXPECT_EQ(root->GetChildCount(), 0u);
    EXPECT_TRUE(root->GetTag().empty());
    delete root;
}

TEST(utlXmlElement, ReadsFilesThroughTheFileFunctionsInTheTemporaryPool)
{
    twScopedTempDir dir;
    fiTestSystem system;
    const std::string path = dir.Path() + "/doc.xml";
    XmlElementWriteFile(path, "<?xml version=\"1.0\"?>\n<menu name=\"main\">\n  <entry>Go</entry>\n</menu>\n");

    {
        // No temporary pool: an error line, then an ordinary parse.
        TemporaryPoolSetting setting(-1);
        twLogCapture log;
        // Locals are destroyed in reverse order, so the tree is freed before the pool setting is
        // restored.
        TreeHolder tree(utlXmlElement::CreateFromFile(crString(path.c_str())));
        ASSERT_NE(tree.document, nullptr);
        EXPECT_STREQ(tree->GetFirstChild()->FindChild("entry")->GetText(), "Go");
        EXPECT_NE(log.Text().find("has been called, but there is no temporary pool set.  It may fragment memory."),
                  std::string::npos)
            << log.Text();
    }
    {
        // Missing file: null without a parse warning; the caller is told.
        TemporaryPoolSetting setting(-1);
        twLogCapture log;
        utlXmlParseError error;
        EXPECT_EQ(utlXmlElement::CreateFromFile(crString((dir.Path() + "/missing.xml").c_str()), &error), nullptr);
        EXPECT_EQ(log.Text().find("reading xml"), std::string::npos) << log.Text();
        EXPECT_STREQ(error.reason, "the file cannot be read");
        EXPECT_EQ(error.line, 0);
    }
    {
        // A file that does not parse: the warning names it.
        TemporaryPoolSetting setting(-1);
        XmlElementWriteFile(dir.Path() + "/broken.xml", "<menu>\n<entry>\n</menu>\n");
        twLogCapture log;
        EXPECT_EQ(utlXmlElement::CreateFromFile(crString((dir.Path() + "/broken.xml").c_str())), nullptr);
        EXPECT_NE(log.Text().find(dir.Path() + "/broken.xml: 'XML_ERROR_TAG_MISMATCH' reading xml at line 3."),
                  std::string::npos)
            << log.Text();
    }
    {
        // Static storage keeps half a megabyte off the stack and lasts longer than the pool laid
        // over it.
        alignas(64) static char memory[512 * 1024];
        const int32_t pool = mem_CreateDlmallocPool("xml tree test", memory, sizeof(memory), 0);
        ASSERT_GE(pool, 0);
        // Noted before the parse, so that the check after it can tell whether the parse put the
        // current pool back.
        const int32_t outer = mem_GetCurrentPool();
        {
            TemporaryPoolSetting setting(pool);
            twLogCapture log;
            TreeHolder tree(utlXmlElement::CreateFromFile(crString(path.c_str())));
            ASSERT_NE(tree.document, nullptr);
            EXPECT_EQ(mem_GetCurrentPool(), outer) << "the pool is popped again";
            EXPECT_EQ(log.Text().find("temporary pool"), std::string::npos);
            utlXmlElement* menu = tree->GetFirstChild();
            // The strings report their pool themselves. The address checks further down cover the
            // element, its attribute and the text, and are compiled only when TW_POOLS_USE_MALLOC
            // is not defined.
            EXPECT_EQ(menu->GetTag().GetPool(), pool);
            EXPECT_EQ(menu->GetFirstAttribute()->GetValue().GetPool(), pool);
#if !defined(TW_POOLS_USE_MALLOC)
            EXPECT_EQ(mem_FindPoolOfAddress(menu), pool);
            EXPECT_EQ(mem_FindPoolOfAddress(menu->GetFirstAttribute()), pool);
            EXPECT_EQ(mem_FindPoolOfAddress(menu->FindChild("entry")->GetText()), pool);
#endif
        }
        // The inner block has ended, so the holder has already freed the tree. Destroying the pool
        // earlier would leave the holder working on memory of a pool that is gone.
        mem_DestroyPool(pool);
    }
}
