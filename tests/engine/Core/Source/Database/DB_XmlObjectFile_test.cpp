/*
 * Writes object trees as XML, reads them back and compares, then gives the reader hand-written XML
 * to fix how it treats bad input, refused values and vector indices. In the round trips BuildWorld
 * fills the tree, objects->Clear() empties it between writing and reading, and ExpectWorld finds
 * the objects again by path, so what is checked can only come from the file. Two outcomes are kept
 * apart throughout: broken structure makes a read return false, while a value that an attribute
 * refuses is logged and the read still succeeds. The files lie in a directory owned by the
 * fixture, and twLogCapture collects the messages for comparison.
 */
#include "Database/DB_XmlObjectFile.h"
#include "DB_FileTestTypes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace
{
// True for directories as well as files, since stat succeeds on both.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// ASSERT_NE leaves just this helper when the file cannot be opened, so the calling test carries on
// with the failure recorded. Binary mode writes the bytes exactly as given.
void WriteText(const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
}  // namespace

// The pointers first and later lead into the database and dangle after objects->Clear(); a test
// that goes on after a clear has to look its objects up again.
class dbXmlObjectFileTest : public tdbFixture
{
protected:
    // Makes two objects that link to each other across folders. Whichever is read first names one
    // that does not exist yet, so a reader has to settle links after the objects are there.
    void BuildWorld()
    {
        dbFolder* world = root->CreateFolderPath("world");
        // One path creates both levels. The folder "sub" holds no object of its own, which shows
        // whether a writer keeps folders that have only sub-folders.
        dbFolder* deep = world->CreateFolderPath("sub/deeper");
        first = Make<tdbAllKinds>(world, "first");
        later = Make<tdbDerived>(deep, "later");
        first->Flag = true;
        first->Colour = tdbColour_Green;
        first->Count = -7;
        // Small and inexact values show whether the text carries enough digits: with three
        // decimals 0.0004 would become 0.000, and ExpectWorld compares exactly.
        first->Speed = 0.0004f;
        first->Precise = 0.1;
        first->Position = {0.3f, 1e-7f};
        first->Link = later;
        first->Numbers = {4, 5};
        first->Route = {{1, 2}, {5, 6}};
        // The null entry has to keep its place in the vector, not vanish when written.
        first->Links = {later, nullptr};
        first->Words = {crString("one"), crString("two\nlines")};
        // The bytes C3 AF are one character in UTF-8. The second escape ends at "v", which is not
        // a hexadecimal digit.
        first->Label = crString("multi\nline na\xC3\xAFve");
        first->Text = "\ttabs\tonly";
        later->Extra = 3;
        later->Link = first;
    }

    // Expects the tree of BuildWorld under "world". A failed ASSERT leaves this helper alone, so a
    // caller's later checks still run.
    void ExpectWorld()
    {
        // The casts are unchecked and rely on the path leading to an object of that type; the null
        // checks below come before the first use.
        tdbAllKinds* a = static_cast<tdbAllKinds*>(objects->FindObjectByPath("world/first"));
        tdbDerived* b = static_cast<tdbDerived*>(objects->FindObjectByPath("world/sub/deeper/later"));
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(a->Flag);
        EXPECT_EQ(a->Colour, tdbColour_Green);
        EXPECT_EQ(a->Count, -7);
        EXPECT_EQ(a->Speed, 0.0004f);
        EXPECT_EQ(a->Precise, 0.1);
        EXPECT_EQ(a->Position.x, 0.3f);
        EXPECT_EQ(a->Position.y, 1e-7f);
        EXPECT_EQ(a->Link, b);
        EXPECT_EQ(a->Numbers, (dbVector<int>{4, 5}));
        // The size is asserted first, because indexing a shorter vector would read outside it.
        ASSERT_EQ(a->Route.size(), 2u);
        EXPECT_EQ(a->Route[1].y, 6.0f);
        ASSERT_EQ(a->Links.size(), 2u);
        EXPECT_EQ(a->Links[0], b);
        EXPECT_EQ(a->Links[1], nullptr);
        ASSERT_EQ(a->Words.size(), 2u);
        EXPECT_STREQ(a->Words[1].c_str(), "two\nlines");
        EXPECT_STREQ(a->Label.c_str(), "multi\nline na\xC3\xAFve");
        EXPECT_EQ(a->Text, "\ttabs\tonly");
        EXPECT_EQ(b->Extra, 3);
        EXPECT_EQ(b->Link, a);
    }

    tdbAllKinds* first = nullptr;
    tdbDerived* later = nullptr;
};

TEST_F(dbXmlObjectFileTest, FolderFileRoundTrip)
{
    BuildWorld();
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderFile(root->FindFolder("world"), Path("world.xml").c_str(), true));
    const std::string text = twReadFile(Path("world.xml"));
    // The text form is the file's bytes.
    std::string inMemory = "kept ";
    // The writer appends to the string, so the text already in it has to remain in front of the
    // XML.
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderText(root->FindFolder("world"), &inMemory, true));
    EXPECT_EQ(inMemory, "kept " + text);
    // Line breaks go to CDATA; tabs alone stay in the value attribute.
    EXPECT_NE(text.find("<![CDATA[two\nlines]]>"), std::string::npos);
    // Tabs are written as character references because an XML parser turns a raw tab inside an
    // attribute value into a space.
    EXPECT_NE(text.find("value=\"&#x9;tabs&#x9;only\""), std::string::npos) << text;
    EXPECT_NE(text.find("value=\"0.0004\""), std::string::npos);
    // Without this the objects would still be in memory, and the checks after the read would prove
    // nothing about the file.
    objects->Clear();
    dbFolder* out = nullptr;
    EXPECT_TRUE(dbXmlObjectReader_ReadFile(types, root, Path("world.xml").c_str(), &out, false));
    EXPECT_EQ(out, root->FindFolder("world"));
    ExpectWorld();
    // Once the read returns, no pointer binder may be left installed on the object manager.
    EXPECT_EQ(objects->GetPointerBinder(), nullptr);
}

TEST_F(dbXmlObjectFileTest, DirectoryRoundTripKeepsSubFolders)
{
    BuildWorld();
    ASSERT_TRUE(dbXmlObjectWriter_WriteFolderDirectory(root->FindFolder("world"), Path("").c_str(), true));
    // Every folder gets a marker file in its directory, even "sub", which has no objects. The
    // written folder itself becomes the top directory, not a "world" directory inside it.
    EXPECT_TRUE(Exists(Path("_.folder.xml")));
    EXPECT_TRUE(Exists(Path("sub/_.folder.xml")));
    EXPECT_TRUE(Exists(Path("sub/deeper/_.folder.xml")));
    EXPECT_TRUE(Exists(Path("sub/deeper/later.db.xml")));
    objects->Clear();
    // A directory is read into a folder that already exists, and the directory's top level stands
    // for that folder, so "world" has to be created first.
    dbFolder* world = root->CreateFolderPath("world");
    EXPECT_TRUE(dbXmlObjectReader_ReadDirectory(types, world, dir.Path().c_str(), false));
    ExpectWorld();

    char top[260];
    // The search begins two levels down and ends at the highest directory of the written tree. One
    // step above that, outside the tree, it finds no root and returns false.
    EXPECT_TRUE(dbXmlObjectReader_FindFolderRoot(Path("sub/deeper").c_str(), top, sizeof(top)));
    EXPECT_EQ(std::string(top), dir.Path());
    EXPECT_FALSE(dbXmlObjectReader_FindFolderRoot((dir.Path() + "/..").c_str(), top, sizeof(top)));
}

TEST_F(dbXmlObjectFileTest, ObjectFileAndStringForms)
{
    BuildWorld();
    // The file holds this object alone. Its Link names an object that is gone after the clear, and
    // the read still succeeds.
    ASSERT_TRUE(dbXmlObjectWriter_WriteObjectFile(later, Path("later.db.xml").c_str()));
    objects->Clear();
    EXPECT_TRUE(dbXmlObjectReader_ReadFileInto(types, root, Path("later.db.xml").c_str()));
    tdbDerived* read = static_cast<tdbDerived*>(root->FindObject("later"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Extra, 3);

    // The folder name is a path, so "b" is created inside "a", and the out parameter receives the
    // innermost folder.
    const char* text = "<dbFolder name=\"a/b\"><dbNamedObject name=\"o\" type=\"tdbOther\">"
                       "<dbAttribute name=\"Value\" value=\"1\"><![CDATA[2]]></dbAttribute>"
                       "</dbNamedObject></dbFolder>";
    dbFolder* out = nullptr;
    EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, text, &out, false));
    EXPECT_EQ(out, root->FindFolder("a/b"));
    tdbOther* o = static_cast<tdbOther*>(objects->FindObjectByPath("a/b/o"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Value, 12);   // the value attribute followed by the CDATA text
}

TEST_F(dbXmlObjectFileTest, ExistingObjectsKeepTheirTypeAndUnknownRootsAreIgnored)
{
    tdbOther* existing = Make<tdbOther>(root, "thing");
    // The XML asks for tdbAllKinds, but an object called "thing" is already there: it stays the
    // same object with its own type, and the value goes to that type's attribute.
    EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, root, "<dbNamedObject name=\"thing\" type=\"tdbAllKinds\"><dbAttribute name=\"Value\" value=\"4\"/></dbNamedObject>"));
    EXPECT_EQ(root->FindObject("thing"), existing);
    EXPECT_EQ(existing->Value, 4);

    twLogCapture log;
    // An unknown root element is passed over with everything inside it, so the object in it is not
    // created. This counts as success and logs nothing.
    EXPECT_TRUE(dbXmlObjectReader_ReadStringInto(types, root, "<other><dbNamedObject name=\"x\" type=\"tdbOther\"/></other>"));
    EXPECT_EQ(root->FindObject("x"), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(dbXmlObjectFileTest, ReportsBadInput)
{
    // The message is a fragment to be found in the log, not the whole log text.
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Each text makes the read return false. In the last one the element is not closed, so the
    // input ends too early and the complaint comes from the XML parser.
    const Case cases[] = {
        {"<dbNamedObject name=\"x\"/>", "Missing required attribute 'name' or 'type' on element <dbNamedObject>."},
        {"<dbFolder/>", "Missing required attribute 'name' on element <dbFolder>."},
        {"<dbNamedObject name=\"x\" type=\"Nope\"/>", "Unknown object type 'Nope', skipping over object with name 'x'."},
        {"<dbNamedObject name=\"x\" type=\"tdbOther\"><bogus/></dbNamedObject>",
         "Unknown element '<bogus>' as child of '<dbNamedObject>'."},
        {"<dbNamedObject name=\"x\" type=\"tdbOther\"><dbAttribute/></dbNamedObject>",
         "Element '<dbAttribute>' missing required attribute 'name'."},
        {"<dbNamedObject name=\"z\" type=\"tdbOther\">", "no element found"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case keeps the message of one from satisfying the check of the
        // next.
        twLogCapture log;
        // The out folder is optional; null is passed when the caller does not need it.
        EXPECT_FALSE(dbXmlObjectReader_ReadString(types, root, c.text, nullptr, false)) << c.text;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.text << "\n" << log.Text();
    }
    twLogCapture log;
    EXPECT_FALSE(dbXmlObjectReader_ReadFile(types, root, Path("missing.xml").c_str(), nullptr, false));
    EXPECT_NE(log.Text().find("Failed to find/open file '"), std::string::npos);
    // Read from a file, every message names it, once.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Some cases create their object before they fail, and a later case with the same name
        // would then meet an existing object.
        objects->Clear();
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before it is read.
        std::ofstream(Path("bad.db.xml"), std::ios::binary) << c.text;
        twLogCapture fileLog;
        EXPECT_FALSE(dbXmlObjectReader_ReadFile(types, root, Path("bad.db.xml").c_str(), nullptr, false));
        EXPECT_NE(fileLog.Text().find(Path("bad.db.xml") + ": "), std::string::npos) << fileLog.Text();
        EXPECT_NE(fileLog.Text().find(c.message), std::string::npos) << fileLog.Text();
        // Looks for the path written twice in a row, as would happen if two layers each put it in
        // front of the message.
        EXPECT_EQ(twCountOf(fileLog.Text(), Path("bad.db.xml") + ": " + Path("bad.db.xml")), 0) << fileLog.Text();
    }
}

TEST_F(dbXmlObjectFileTest, VectorsStayWithinTheirCapacity)
{
    // The size attribute sets how many elements without an index are taken. The fourth one exceeds
    // 3 and fails the read, while the first three stay in the vector.
    const char* text = "<dbNamedObject name=\"v\" type=\"tdbAllKinds\"><dbVector name=\"Numbers\" size=\"3\">"
                       "<dbVectorElement value=\"1\"/><dbVectorElement value=\"2\"/><dbVectorElement value=\"3\"/>"
                       "<dbVectorElement value=\"4\"/></dbVector></dbNamedObject>";
    twLogCapture log;
    EXPECT_FALSE(dbXmlObjectReader_ReadString(types, root, text, nullptr, false));
    EXPECT_NE(log.Text().find("dbVector unexpectedly exceeded capacity."), std::string::npos);
    tdbAllKinds* v = static_cast<tdbAllKinds*>(root->FindObject("v"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Numbers, (dbVector<int>{1, 2, 3}));

    // An index far past the end (800 MB of elements) never grows a vector of held structures.
    const char* far = "<dbNamedObject name=\"w\" type=\"tdbAllKinds\"><dbVector name=\"Route\">"
                      "<dbVectorElement index=\"100000000\"><dbAttribute name=\"x\" value=\"1\"/></dbVectorElement>"
                      "<dbVectorElement index=\"-1\"><dbAttribute name=\"x\" value=\"1\"/></dbVectorElement>"
                      "</dbVector><dbVector name=\"Numbers\" size=\"4000000000\"/></dbNamedObject>";
    EXPECT_FALSE(dbXmlObjectReader_ReadString(types, root, far, nullptr, false));
    tdbAllKinds* w = static_cast<tdbAllKinds*>(root->FindObject("w"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Route.size(), 0u);
    EXPECT_LT(w->Numbers.capacity(), 1000u);
}

// What makes a directory a folder is its marker file: "plain" has none, so the object in it is not
// read, while "folder.v1" has one and becomes a sub-folder.
TEST_F(dbXmlObjectFileTest, DirectoryReaderSkipsPlainSubDirectoriesAndReportsBadFiles)
{
    mkdir(Path("plain").c_str(), 0755);
    WriteText(Path("plain/o.db.xml"), "<dbNamedObject name=\"hidden\" type=\"tdbOther\"/>");
    mkdir(Path("folder.v1").c_str(), 0755);
    WriteText(Path("folder.v1/_.folder.xml"), "<dbFolder name=\"folder.v1\"/>");
    WriteText(Path("folder.v1/o.db.xml"), "<dbNamedObject name=\"inside\" type=\"tdbOther\"/>");
    WriteText(Path("good.db.xml"), "<dbNamedObject name=\"good\" type=\"tdbOther\"/>");
    // The element is not closed, so this file fails. The result of the whole read is then false,
    // yet "good" is still loaded.
    WriteText(Path("bad.db.xml"), "<dbNamedObject name=\"bad\" type=\"tdbOther\">");
    // Files without the database suffix are not looked at.
    WriteText(Path("notes.txt"), "not a database file");
    twLogCapture log;
    EXPECT_FALSE(dbXmlObjectReader_ReadDirectory(types, root, dir.Path().c_str(), false));
    EXPECT_NE(log.Text().find("Error reading file '"), std::string::npos);
    EXPECT_NE(root->FindObject("good"), nullptr);
    EXPECT_EQ(root->FindFolder("plain"), nullptr);
    // A directory name with a dot is the folder's whole name.
    ASSERT_NE(root->FindSubFolder("folder.v1"), nullptr);
    EXPECT_NE(root->FindSubFolder("folder.v1")->FindObject("inside"), nullptr);
    // A directory that does not exist is a failure, not an empty folder.
    EXPECT_FALSE(dbXmlObjectReader_ReadDirectory(types, root, Path("missing").c_str(), false));
}

TEST_F(dbXmlObjectFileTest, WriterRefusesNamesThatLeaveTheDirectory)
{
    dbFolder* world = root->CreateFolderPath("world");
    // Used as a file name inside "out", this would lead to "escape.db.xml" one directory up, which
    // is where the test looks for it.
    Make<tdbOther>(world, "../escape");
    twLogCapture log;
    mkdir(Path("out").c_str(), 0755);
    EXPECT_FALSE(dbXmlObjectWriter_WriteFolderDirectory(world, Path("out").c_str(), true));
    EXPECT_FALSE(Exists(Path("escape.db.xml")));
    EXPECT_NE(log.Text().find("cannot be a file name"), std::string::npos);
}

// A value the attribute refuses is logged and skipped; it keeps its value, the values and
// objects after it are read, and the read succeeds.
TEST_F(dbXmlObjectFileTest, RefusedValuesAreReportedAndSkipped)
{
    const char* text = "<dbFolder name=\"f\">"
                       "<dbNamedObject name=\"y\" type=\"tdbAllKinds\">"
                       "<dbAttribute name=\"Count\" value=\"abc\"/><dbAttribute name=\"Short\" value=\"5\"/>"
                       "<dbAttribute name=\"Colour\" value=\"Purple\"/></dbNamedObject>"
                       "<dbNamedObject name=\"z\" type=\"tdbOther\"><dbAttribute name=\"Value\" value=\"6\"/></dbNamedObject>"
                       "</dbFolder>";
    twLogCapture log;
    EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, text, nullptr, false)) << log.Text();
    EXPECT_NE(log.Text().find("Unable to set attribute 'Count' from the text 'abc'."), std::string::npos);
    // A text longer than a crString holds is refused, not cut (and does not stop the program).
    const std::string longest(crString::kMaxCharacters, 'w');
    // The order matters: the first round stores the longest text that fits, and the second finds
    // the same object and offers one character more. The size is therefore kMaxCharacters after
    // both rounds.
    for (const std::string& label : {longest, longest + "w"})
    {
        const std::string document = "<dbFolder name=\"f\"><dbNamedObject name=\"y\" type=\"tdbAllKinds\">"
                                     "<dbAttribute name=\"Label\" value=\"" + label + "\"/></dbNamedObject></dbFolder>";
        EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, document.c_str(), nullptr, false));
        const tdbAllKinds* read = static_cast<tdbAllKinds*>(objects->FindObjectByPath("f/y"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Label.size(), crString::kMaxCharacters) << "the longer text leaves the value as it was";
    }
    EXPECT_NE(log.Text().find("Unable to set attribute 'Label'"), std::string::npos);
    EXPECT_NE(log.Text().find("Unable to set attribute 'Colour' from the text 'Purple'."), std::string::npos);
    tdbAllKinds* y = static_cast<tdbAllKinds*>(objects->FindObjectByPath("f/y"));
    tdbOther* z = static_cast<tdbOther*>(objects->FindObjectByPath("f/z"));
    ASSERT_NE(y, nullptr);
    ASSERT_NE(z, nullptr);
    // The object was created by this read, so refused values show its defaults, 0 and red. Short
    // stands between the two refused attributes and still receives its 5.
    EXPECT_EQ(y->Count, 0);
    EXPECT_EQ(y->Short, 5);
    EXPECT_EQ(y->Colour, tdbColour_Red);
    EXPECT_EQ(z->Value, 6);
}

// An enumeration value that has no name is written as its number and reads back as that value.
TEST_F(dbXmlObjectFileTest, UnnamedEnumerationValuesRoundTrip)
{
    // The enumeration has three names, for 0 to 2. So 3 is the first number past the end, -1 lies
    // below the range, and Blue is a named value for comparison.
    const int32_t values[] = {7, -1, 3, int32_t(tdbColour_Blue)};
    for (int32_t value : values)
    {
        SCOPED_TRACE(value);
        // Removes the object of the previous round, so that each value starts with a new one.
        objects->Clear();
        tdbAllKinds* object = Make<tdbAllKinds>(root, "e");
        std::memcpy(&object->Colour, &value, sizeof(value));  // a number no enumerator has
        ASSERT_TRUE(dbXmlObjectWriter_WriteObjectFile(object, Path("e.db.xml").c_str()));
        // The object pointer is invalid from here on; the one read from the file is looked up
        // again.
        objects->Clear();
        twLogCapture log;
        EXPECT_TRUE(dbXmlObjectReader_ReadFileInto(types, root, Path("e.db.xml").c_str())) << log.Text();
        tdbAllKinds* read = static_cast<tdbAllKinds*>(root->FindObject("e"));
        ASSERT_NE(read, nullptr);
        // Copied out as bytes, so that the number is compared without going through the
        // enumeration type.
        int32_t back = 0;
        std::memcpy(&back, &read->Colour, sizeof(back));
        EXPECT_EQ(back, value);
    }
    // Texts that are neither a name nor a whole number are refused.
    tdbAllKinds* object = Make<tdbAllKinds>(root, "f");
    dbAttributeType* colour = object->GetObjectType()->FindAttribute("Colour");
    ASSERT_NE(colour, nullptr);
    // Leading spaces and trailing letters are refused, not skipped, and 99999999999 does not fit
    // in 32 bits.
    for (const char* text : {"", "7x", " 7", "Purple", "99999999999"})
        EXPECT_FALSE(colour->SetFromText(object->GetData(), text, nullptr)) << text;
    EXPECT_TRUE(colour->SetFromText(object->GetData(), "Green", nullptr));
    EXPECT_EQ(object->Colour, tdbColour_Green);
}

// A refused element keeps its place at its default, so the elements after it keep their indices.
TEST_F(dbXmlObjectFileTest, ARefusedVectorElementKeepsItsPlace)
{
    // Elements without an index take the next place. The values go to 0, 1 and 2, the refused "x"
    // leaves 0 at index 1, and the explicit index 3 then meets the end exactly.
    const char* text = "<dbNamedObject name=\"v\" type=\"tdbAllKinds\"><dbVector name=\"Numbers\" size=\"4\">"
                       "<dbVectorElement value=\"1\"/><dbVectorElement value=\"x\"/><dbVectorElement value=\"3\"/>"
                       "<dbVectorElement index=\"3\" value=\"4\"/></dbVector></dbNamedObject>";
    twLogCapture log;
    EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, text, nullptr, false)) << log.Text();
    tdbAllKinds* v = static_cast<tdbAllKinds*>(root->FindObject("v"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Numbers, (dbVector<int>{1, 0, 3, 4}));
    // The message names the vector attribute and the refused text, not the index of the element.
    EXPECT_NE(log.Text().find("Unable to set attribute 'Numbers' from the text 'x'."), std::string::npos);
}

// Only CDATA sections add to a value: plain text around and between them is not part of it.
TEST_F(dbXmlObjectFileTest, OnlyCDataSectionsAddToTheValue)
{
    // The value attribute comes first, then the CDATA sections in order: "v", "cd" and "gh" give
    // "vcdgh", and "ab", "ef" and "ij" are dropped. In the vector element the line breaks and
    // spaces around the sections are dropped the same way, which leaves "xy".
    const char* text = "<dbNamedObject name=\"c\" type=\"tdbAllKinds\">"
                       "<dbAttribute name=\"Text\" value=\"v\">ab<![CDATA[cd]]>ef<![CDATA[gh]]>ij</dbAttribute>"
                       "<dbVector name=\"Words\" size=\"1\"><dbVectorElement>\n  <![CDATA[x]]>\n  <![CDATA[y]]>\n"
                       "</dbVectorElement></dbVector></dbNamedObject>";
    EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, text, nullptr, false));
    tdbAllKinds* c = static_cast<tdbAllKinds*>(root->FindObject("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Text, "vcdgh");
    ASSERT_EQ(c->Words.size(), 1u);
    EXPECT_STREQ(c->Words[0].c_str(), "xy");
}

// A held-object element at an index past the vector's size grows the vector to index + 1 elements
// (the ones between at their defaults), at any depth of nesting; the read succeeds.
TEST_F(dbXmlObjectFileTest, HeldObjectElementsPastTheEndGrowTheVector)
{
    struct Case
    {
        const char* name;
        const char* text;
        size_t routeSize;    // of "Route" in a tdbAllKinds, or of "Legs" in a tdbRoutePlan
        size_t filled;       // the element whose x (or From.x) is 7
    };
    // The vector grows to the highest index plus one: index 3 gives 4 elements, and index 5 gives
    // 6 although room for one was reserved. In the last case index 4 makes 5 elements, and the
    // later index 2 fills an existing one without shrinking or moving anything.
    const Case cases[] = {
        {"index 3 of an empty vector", "<dbVector name=\"Route\"><dbVectorElement index=\"3\">"
                                       "<dbAttribute name=\"x\" value=\"7\"/></dbVectorElement></dbVector>",
         4, 3},
        {"past the reserved room", "<dbVector name=\"Route\" size=\"1\"><dbVectorElement>"
                                   "<dbAttribute name=\"x\" value=\"1\"/></dbVectorElement>"
                                   "<dbVectorElement index=\"5\"><dbAttribute name=\"x\" value=\"7\"/>"
                                   "</dbVectorElement></dbVector>",
         6, 5},
        {"an earlier index after a later one", "<dbVector name=\"Route\"><dbVectorElement index=\"4\"/>"
                                               "<dbVectorElement index=\"2\"><dbAttribute name=\"x\" value=\"7\"/>"
                                               "</dbVectorElement></dbVector>",
         5, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        objects->Clear();
        const std::string text = std::string("<dbNamedObject name=\"r\" type=\"tdbAllKinds\">") + c.text +
                                 "</dbNamedObject>";
        twLogCapture log;
        EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, text.c_str(), nullptr, false)) << log.Text();
        const tdbAllKinds* r = static_cast<const tdbAllKinds*>(root->FindObject("r"));
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->Route.size(), c.routeSize);
        for (size_t i = 0; i < r->Route.size(); ++i)
        {
            // The other elements are at their default 0, except for the first element of the
            // second case, which was given 1.
            if (i != c.filled)
            {
                EXPECT_TRUE(r->Route[i].x == 0.0f || r->Route[i].x == 1.0f) << i;
            }
        }
        EXPECT_EQ(r->Route[c.filled].x, 7.0f);
    }

    // Vectors of held objects inside held objects of a vector, indices past the end at each depth,
    // and a held object beside them: the file reads whole, and writes back and reads again alike.
    objects->Clear();
    // Index 2 makes Legs three long, and the next element has no index, so it follows at 3 and the
    // size becomes 4. Inside Legs[2], index 3 gives Points four elements before index 1 is filled.
    // Reserve is a single held object, whose own Points reach two elements through index 1.
    const char* nested =
        "<dbNamedObject name=\"plan\" type=\"tdbRoutePlan\"><dbVector name=\"Legs\">"
        "<dbVectorElement index=\"2\"><dbAttribute name=\"Speed\" value=\"300\"/>"
        "<dbAttribute name=\"From\"><dbAttribute name=\"x\" value=\"7\"/></dbAttribute>"
        "<dbVector name=\"Points\"><dbVectorElement index=\"3\"><dbAttribute name=\"y\" value=\"9\"/>"
        "</dbVectorElement><dbVectorElement index=\"1\"><dbAttribute name=\"x\" value=\"4\"/></dbVectorElement>"
        "</dbVector></dbVectorElement>"
        "<dbVectorElement><dbVector name=\"Points\"><dbVectorElement><dbAttribute name=\"x\" value=\"5\"/>"
        "</dbVectorElement></dbVector></dbVectorElement></dbVector>"
        "<dbAttribute name=\"Reserve\"><dbVector name=\"Points\"><dbVectorElement index=\"1\">"
        "<dbAttribute name=\"x\" value=\"6\"/></dbVectorElement></dbVector></dbAttribute></dbNamedObject>";
    // Used on the plan as first read and again after it was written and reloaded. Each size is
    // asserted before an element is reached, and the lambda has to return void for ASSERT to
    // compile in it.
    const auto expectPlan = [](const tdbRoutePlan* plan) {
        ASSERT_NE(plan, nullptr);
        ASSERT_EQ(plan->Legs.size(), 4u);
        EXPECT_EQ(plan->Legs[0].Points.size(), 0u);
        EXPECT_EQ(plan->Legs[2].Speed, 300);
        EXPECT_EQ(plan->Legs[2].From.x, 7.0f);
        ASSERT_EQ(plan->Legs[2].Points.size(), 4u);
        EXPECT_EQ(plan->Legs[2].Points[1].x, 4.0f);
        EXPECT_EQ(plan->Legs[2].Points[3].y, 9.0f);
        ASSERT_EQ(plan->Legs[3].Points.size(), 1u);
        EXPECT_EQ(plan->Legs[3].Points[0].x, 5.0f);
        ASSERT_EQ(plan->Reserve.Points.size(), 2u);
        EXPECT_EQ(plan->Reserve.Points[1].x, 6.0f);
    };
    twLogCapture log;
    EXPECT_TRUE(dbXmlObjectReader_ReadString(types, root, nested, nullptr, false)) << log.Text();
    tdbRoutePlan* plan = static_cast<tdbRoutePlan*>(root->FindObject("plan"));
    expectPlan(plan);
    ASSERT_TRUE(dbXmlObjectWriter_WriteObjectFile(plan, Path("plan.db.xml").c_str()));
    // This ends the life of the plan that was just written, so the last check looks up the
    // reloaded object by name.
    objects->Clear();
    EXPECT_TRUE(dbXmlObjectReader_ReadFile(types, root, Path("plan.db.xml").c_str(), nullptr, false)) << log.Text();
    expectPlan(static_cast<const tdbRoutePlan*>(root->FindObject("plan")));
}
