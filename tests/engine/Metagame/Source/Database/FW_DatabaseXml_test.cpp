/*
 * Checks how database tables are written to XML text and read back. Tables come either from code,
 * through MakeStats and the test helpers, or from XML text written inline in the tests. The
 * results are then inspected through the record and definition accessors, or saved to a file whose
 * text is compared or searched. Saving serves as a second way of reading, since it shows every
 * byte of a variant and the capacity a table has reached. The tests that switch definition file
 * caching change state outside their local objects, so they put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "FW_TestTables.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// The stream is a temporary, so it is flushed and closed at the end of this statement and the file
// is complete before a load opens it. Binary mode keeps line ends as given on every platform.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Definitions equal field by field, and the present records equal value by value.
void ExpectEqualTables(fwTable& a, fwTable& b)
{
    const fwDataDefinition& da = a.GetDataDefinition();
    const fwDataDefinition& db = b.GetDataDefinition();
    EXPECT_STREQ(a.GetName().c_str(), b.GetName().c_str());
    // The loops below use one index, and one field count, for both tables, so a mismatch must stop
    // here. ASSERT returns from this helper only; the calling test carries on with its next line.
    ASSERT_EQ(da.GetFieldCount(), db.GetFieldCount());
    for (uint32_t i = 0; i < da.GetFieldCount(); ++i)
    {
        const fwFieldDefinition& fa = da.GetField(i);
        const fwFieldDefinition& fb = db.GetField(i);
        EXPECT_STREQ(fa.m_name.c_str(), fb.m_name.c_str());
        EXPECT_EQ(fa.m_type, fb.m_type);
        EXPECT_EQ(fa.m_size, fb.m_size);
        EXPECT_EQ(fa.m_offset, fb.m_offset);
        EXPECT_EQ(fa.m_flags, fb.m_flags);
        EXPECT_STREQ(fa.m_extra.c_str(), fb.m_extra.c_str());
    }
    // Record slots are matched by order among the valid ones, not by index. With a holding valid,
    // removed, valid and b holding valid, valid, slot 0 pairs with 0 and slot 2 with 1, because ib
    // moves on only after a comparison or past an invalid slot.
    uint32_t ib = 0;
    for (uint32_t ia = 0; ia < a.GetRecordCount(); ++ia)
    {
        if (!a.IsRecordValid(ia))
            continue;
        while (ib < b.GetRecordCount() && !b.IsRecordValid(ib))
            ++ib;
        // A failure here means b has run out of valid records while a still has one; GetRecordAt
        // must not be reached with that index.
        ASSERT_LT(ib, b.GetRecordCount());
        const fwRecordItem ra = a.GetRecordAt(ia);
        const fwRecordItem rb = b.GetRecordAt(ib);
        for (uint32_t f = 0; f < da.GetFieldCount(); ++f)
        {
            if (da.GetField(f).m_type == fwFieldType_VariableString)
            {
                EXPECT_STREQ(ra.GetText(f), rb.GetText(f));
                continue;
            }
            // A fixed text field holds undefined bytes past its terminator: compare the text.
            if (da.GetField(f).m_type == fwFieldType_String)
            {
                EXPECT_EQ(ra.GetStringField(f), rb.GetStringField(f)) << da.GetField(f).m_name.c_str();
                continue;
            }
            // Every type other than the two text types is read in three ways, so a difference that
            // one reading cuts off or rounds away can still show in another.
            EXPECT_EQ(ra.GetInt(f), rb.GetInt(f)) << da.GetField(f).m_name.c_str();
            EXPECT_STREQ(ra.GetFieldAsText(f).c_str(), rb.GetFieldAsText(f).c_str()) << da.GetField(f).m_name.c_str();
            EXPECT_EQ(ra.GetStringField(f), rb.GetStringField(f)) << da.GetField(f).m_name.c_str();
        }
        ++ib;
    }
    // Invalid slots at the end of b are passed over first, so the last check fails only if b holds
    // a valid record that a lacks.
    while (ib < b.GetRecordCount() && !b.IsRecordValid(ib))
        ++ib;
    EXPECT_EQ(ib, b.GetRecordCount());
}

// Fields of every kind, three records of which the second is removed.
fwTable* MakeStats(fwDatabase& database)
{
    // The values in each row are name, type, size, unique, primary and an extra text. In the saved
    // file the extra text appears as the description of a Variant and as the enumerates attribute
    // of an Enumeration. The setters below use positions 3, 4 and 5 for Pos, Mix and Raw, so a
    // change of order here must be made there and in kStatsFile too.
    fwTable* table = database.CreateTable(
        crString("Stats"), fwTest_Definition({{"Name", fwFieldType_String, 16, true, true, nullptr},
                                              {"Kills", fwFieldType_Integer, 4, false, false, nullptr},
                                              {"Ratio", fwFieldType_Float, 4, false, false, nullptr},
                                              {"Pos", fwFieldType_Vector3, 12, false, false, nullptr},
                                              {"Mix", fwFieldType_Variant, 8, false, false, "IF"},
                                              {"Raw", fwFieldType_Variant, 8, false, false, "B"},
                                              {"Plane", fwFieldType_Enumeration, 4, false, false, "Planes"}}));
    fwRecordItem a = table->AddRecord();
    // The name holds the characters that XML must escape: the file has to show &lt;, &amp; and
    // &quot; in their place.
    a.SetFieldFromString("Name", "a<b & \"c\"");
    a.SetInt("Kills", 3);
    a.SetFloat("Ratio", 0.5f);
    a.SetVector3(3u, maVector3D(1.0f, 2.0f, 3.0f));
    // Each value is stored low byte first: 07 00 00 00 is 7, and 00 00 C0 3F is 0x3FC00000, which
    // is 1.5f. The description "IF" makes the writer show these bytes as one Integer and one
    // Float.
    const uint8_t mix[8] = {7, 0, 0, 0, 0, 0, 0xC0, 0x3F};   // 7 and 1.5f
    a.SetVariant(4u, mix, 8);
    // The single letter in "B" covers all eight bytes, and 255 shows that bytes are written as
    // unsigned numbers.
    const uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 255};
    a.SetVariant(5u, raw, 8);
    a.SetInt("Plane", 1);
    // This record exists only to be removed, so that a save which wrote removed records would
    // yield three Record elements instead of two.
    table->AddRecord().SetFieldFromString("Name", "gone");
    table->RemoveRecord("gone");
    // Only the name is set here. The other fields of this record are expected in the file as
    // zeros, which pins the starting value of a new record.
    table->AddRecord().SetFieldFromString("Name", "c");
    return table;
}

// The exact text expected for the table of MakeStats. Float fields carry eight decimals but vector
// components six. In Raw the first Byte stands on its own line and the other seven share the next
// one, and the line of tabs before the end of Mix belongs to the layout as well. ReservedSpace is
// 5 although only two records are written, because it gives the capacity and not the record count.
const char* const kStatsFile =
    "<?xml version=\"1.0\" standalone=\"no\" ?>\n"
    "<fwDatabase name=\"Root\">\n"
    "\t<fwTable>\n"
    "\t\t<initialiser name=\"Stats\">\n"
    "\t\t\t<ReservedSpace>5</ReservedSpace>\n"
    "\t\t\t<Field name=\"Name\" size=\"16\" unique=\"1\" primary=\"1\" type=\"String\"/>\n"
    "\t\t\t<Field name=\"Kills\" size=\"4\" unique=\"0\" primary=\"0\" type=\"Integer\"/>\n"
    "\t\t\t<Field name=\"Ratio\" size=\"4\" unique=\"0\" primary=\"0\" type=\"Float\"/>\n"
    "\t\t\t<Field name=\"Pos\" size=\"12\" unique=\"0\" primary=\"0\" type=\"Vector3\"/>\n"
    "\t\t\t<Field name=\"Mix\" size=\"8\" unique=\"0\" primary=\"0\" type=\"Variant\" description=\"IF\"/>\n"
    "\t\t\t<Field name=\"Raw\" size=\"8\" unique=\"0\" primary=\"0\" type=\"Variant\" description=\"B\"/>\n"
    "\t\t\t<Field name=\"Plane\" size=\"4\" unique=\"0\" primary=\"0\" type=\"Enumeration\" enumerates=\"Planes\"/>\n"
    "\t\t</initialiser>\n"
    "\t\t<Record>\n"
    "\t\t\t<Name>a&lt;b &amp; &quot;c&quot;</Name>\n"
    "\t\t\t<Kills>3</Kills>\n"
    "\t\t\t<Ratio>0.50000000</Ratio>\n"
    "\t\t\t<Pos><x>1.000000</x><y>2.000000</y><z>3.000000</z></Pos>\n"
    "\t\t\t<Mix>\n\t\t\t\t<Integer>7</Integer>\n\t\t\t\t<Float>1.50000000</Float>\n\t\t\t\t\n\t\t\t</Mix>\n"
    "\t\t\t<Raw>\n\t\t\t\t<Byte>1</Byte>\n\t\t\t\t<Byte>2</Byte><Byte>3</Byte><Byte>4</Byte><Byte>5</Byte>"
    "<Byte>6</Byte><Byte>7</Byte><Byte>255</Byte>\n\t\t\t</Raw>\n"
    "\t\t\t<Plane>1</Plane>\n"
    "\t\t</Record>\n"
    "\t\t<Record>\n"
    "\t\t\t<Name>c</Name>\n"
    "\t\t\t<Kills>0</Kills>\n"
    "\t\t\t<Ratio>0.00000000</Ratio>\n"
    "\t\t\t<Pos><x>0.000000</x><y>0.000000</y><z>0.000000</z></Pos>\n"
    "\t\t\t<Mix>\n\t\t\t\t<Integer>0</Integer>\n\t\t\t\t<Float>0.00000000</Float>\n\t\t\t\t\n\t\t\t</Mix>\n"
    "\t\t\t<Raw>\n\t\t\t\t<Byte>0</Byte>\n\t\t\t\t<Byte>0</Byte><Byte>0</Byte><Byte>0</Byte><Byte>0</Byte>"
    "<Byte>0</Byte><Byte>0</Byte><Byte>0</Byte>\n\t\t\t</Raw>\n"
    "\t\t\t<Plane>0</Plane>\n"
    "\t\t</Record>\n"
    "\t</fwTable>\n"
    "</fwDatabase>\n";
}

// Members are built in declaration order and destroyed in reverse, so the temporary directory
// exists before m_files is built and outlives it. Keep m_dir first.
class fwDatabaseXmlTest : public fwTestSetFixture
{
protected:
    twScopedTempDir m_dir;
    fiTestSystem m_files;
};

// The whole file is compared as one string, so a changed tab, attribute order or number format
// fails here even if the file would still load.
TEST_F(fwDatabaseXmlTest, SavedFileHasTheFixedLayout)
{
    fwDatabase database;
    MakeStats(database);
    ASSERT_TRUE(database.SaveToFile("stats.xml", "Root"));
    EXPECT_EQ(twReadFile("stats.xml"), kStatsFile);
}

// Two tables go through save, load and save again. Comparing fields shows that values survive, and
// comparing the two files catches what the accessors do not reveal, such as the later bytes of a
// variant.
TEST_F(fwDatabaseXmlTest, SavedTablesReadBackEqualAndSaveAgainToTheSameBytes)
{
    fwDatabase database;
    fwTable* stats = MakeStats(database);
    fwTable* notes = database.CreateTable(
        crString("Notes"), fwTest_Definition({{"Id", fwFieldType_Integer, 4, true, true, nullptr},
                                              {"Text", fwFieldType_VariableString, 8, false, false, nullptr},
                                              {"Colour", fwFieldType_Vector4, 16, false, false, nullptr},
                                              {"Label", fwFieldType_Variant, 12, false, false, "BS"},
                                              {"Odd", fwFieldType_String, 8, false, false, nullptr}}));
    for (int32_t i = 0; i < 7; ++i)
    {
        fwRecordItem item = notes->AddRecord();
        item.SetInt("Id", i);
        // Record 3 gets an empty text and the others get markup characters, a tab and a CR LF
        // pair. The pair must come back unchanged, so a reader that folds line ends to a single
        // LF, as standard XML parsing does, would fail the check on record 1 below.
        item.SetFieldFromString("Text", i == 3 ? "" : "line <one>\r\n\ttwo & 'three'");
        // Multiples of a quarter, 2.5 and 1024 are exact in binary and need few decimals, so the
        // trip through text loses nothing and exact comparison is possible.
        item.SetVector4(2u, maVector4D(0.25f * float(i), -1.0f, 2.5f, 1024.0f));
        // Under the description "BS" byte 0 is a number and the text "hi<" starts at byte 1, ended
        // by zeros. For i = 0 the block begins with a zero byte, so a reading that treats the
        // field as text from its start sees nothing of the label.
        const uint8_t label[12] = {uint8_t(i), 'h', 'i', '<', 0, 0, 0, 0, 0, 0, 0, 0};
        item.SetVariant(3u, label, 12);
        item.SetFieldFromString("Odd", "]]>&;");
    }
    ASSERT_TRUE(database.SaveToFile("all.xml", "Root"));
    // Kept in memory as the reference for the second save at the end of the test.
    const std::string first = twReadFile("all.xml");

    fwDatabase loaded;
    loaded.LoadFromFile("all.xml", "Root");
    ASSERT_EQ(loaded.GetTableCount(), 2u);
    EXPECT_STREQ(loaded.GetEntry(0).m_sourceFile.c_str(), "all.xml");
    EXPECT_STREQ(loaded.GetEntry(0).m_sourceName.c_str(), "Root");
    fwTable* stats2 = loaded.FindTable("Stats");
    fwTable* notes2 = loaded.FindTable("Notes");
    ASSERT_NE(stats2, nullptr);
    ASSERT_NE(notes2, nullptr);
    EXPECT_EQ(stats2->GetKind(), fwTable::kKindXml);
    EXPECT_EQ(stats2->GetRecordCount(), 2u);   // the removed record was not written
    // The capacity comes from ReservedSpace in the file, not from the two records loaded. If it
    // shrank to fit, the second save would write another number and the byte comparison would
    // fail.
    EXPECT_EQ(stats2->GetCapacity(), 5u);
    ExpectEqualTables(*stats, *stats2);
    ExpectEqualTables(*notes, *notes2);
    EXPECT_STREQ(stats2->GetRecordAt(0).GetText("Name"), "a<b & \"c\"");
    EXPECT_STREQ(notes2->GetRecordAt(1).GetText("Text"), "line <one>\r\n\ttwo & 'three'");

    // Written again, the file is the same to the byte (every variant byte included).
    ASSERT_TRUE(loaded.SaveToFile("again.xml", "Root"));
    EXPECT_EQ(twReadFile("again.xml"), first);
}

// Twelve records are loaded into a table that declares room for ten. The capacity is expected to
// go from 10 to 15, not to 12, and the new figure is what a later save writes.
TEST_F(fwDatabaseXmlTest, ReservedSpaceGrowsPastItsDeclaredSize)
{
    std::string text = "<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\"><ReservedSpace>10</ReservedSpace>"
                       "<Field name=\"N\" type=\"Integer\" size=\"4\"/></initialiser>";
    for (int i = 0; i < 12; ++i)
        text += "<Record><N>" + std::to_string(i) + "</N></Record>";
    text += "</fwTable></fwDatabase>";
    // The second argument has to match the name attribute of the root element; with another name
    // nothing is loaded.
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    fwTable* table = Set().FindTable("T");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCapacity(), 15u);
    EXPECT_EQ(table->GetRecordCount(), 12u);
    // The last record was added after the declared room had run out, so its value shows that
    // growing keeps records reachable by index.
    EXPECT_EQ(table->GetRecordAt(11).GetInt("N"), 11);
    ASSERT_TRUE(Set().GetFirstDatabase().SaveToFile("t.xml", "D"));
    EXPECT_EQ(twCountOf(twReadFile("t.xml"), "<ReservedSpace>15</ReservedSpace>"), 1);
    EXPECT_EQ(twCountOf(twReadFile("t.xml"), "<Record>"), 12);
}

// Here the root is a bare fwTable rather than a fwDatabase. A flag that is absent counts as set,
// "0" clears it and another number such as "2" sets it. Properties may be attributes or child
// elements, as field D shows.
TEST_F(fwDatabaseXmlTest, FieldFlagsDefaultToSet)
{
    Set().LoadIntoFirstFromText("<fwTable name=\"T\"><initialiser name=\"T\">"
                                "<Field name=\"A\" type=\"Integer\" size=\"4\"/>"
                                "<Field name=\"B\" type=\"Integer\" size=\"4\" unique=\"0\" primary=\"0\"/>"
                                "<Field type=\"Integer\" size=\"4\" unique=\"2\" primary=\"0\"/>"
                                "<Field><name>D</name><type>Float</type><size>4</size><unique>0</unique></Field>"
                                "<Field name=\"E\" type=\"integer\" size=\"4\"/>"
                                "<Field name=\"F\" type=\"Variant\" size=\"4\" enumerates=\"X\" description=\"BB\"/>"
                                "<Field name=\"G\" type=\"Enumeration\" size=\"4\" enumerates=\"X\" description=\"BB\"/>"
                                "<Other/></initialiser></fwTable>",
                                "T");
    fwTable* table = Set().FindTable("T");
    ASSERT_NE(table, nullptr);
    const fwDataDefinition& definition = table->GetDataDefinition();
    // Seven Field elements give seven fields; the Other element adds none.
    ASSERT_EQ(definition.GetFieldCount(), 7u);
    EXPECT_TRUE(definition.IsUnique(0));
    EXPECT_TRUE(definition.IsPrimary(0));
    EXPECT_FALSE(definition.IsUnique(1));
    EXPECT_FALSE(definition.IsPrimary(1));
    // A field without a name takes the name of its own element.
    EXPECT_STREQ(definition.GetField(2).m_name.c_str(), "Field");
    EXPECT_TRUE(definition.IsUnique(2));
    EXPECT_STREQ(definition.GetField(3).m_name.c_str(), "D");
    EXPECT_EQ(definition.GetField(3).m_type, fwFieldType_Float);
    EXPECT_FALSE(definition.IsUnique(3));
    EXPECT_TRUE(definition.IsPrimary(3));
    // Type names are matched with case, so "integer" is not Integer. The field is kept with an
    // unknown type instead of being dropped, and later fields keep their positions.
    EXPECT_EQ(definition.GetField(4).m_type, fwFieldType_Unknown);
    // The type decides which attribute is kept: F and G carry both, yet the Variant has no
    // enumeration name and the Enumeration returns its own.
    EXPECT_STREQ(definition.GetDescription(5).c_str(), "BB");
    EXPECT_STREQ(definition.GetEnumerationName(5).c_str(), "");
    EXPECT_STREQ(definition.GetEnumerationName(6).c_str(), "X");
    // Several fields are primary here through the default flag, and the first of them is expected
    // as the default field.
    EXPECT_EQ(table->GetDefaultField(), 0u);
}

TEST_F(fwDatabaseXmlTest, RecordsSetFieldsByType)
{
    Set().LoadIntoFirstFromText(
        "<fwTable name=\"T\"><initialiser name=\"T\">"
        "<Field name=\"V\" type=\"Variant\" size=\"8\"/>"
        "<Field name=\"P\" type=\"Vector3\" size=\"12\"/>"
        "<Field name=\"Q\" type=\"Vector4\" size=\"16\"/>"
        "<Field name=\"S\" type=\"String\" size=\"4\"/>"
        "<Field name=\"U\" type=\"Mystery\" size=\"4\"/>"
        "<Field name=\"E\" type=\"Enumeration\" size=\"4\"/>"
        "<Field name=\"I\" type=\"Integer\" size=\"4\"/>"
        "</initialiser>"
        "<Record><V><Byte>1</Byte><Integer>2</Integer><String>ab</String><Other>9</Other></V>"
        "<P><x>1.5</x><y>-2</y></P><Q><w>4</w><x>1</x></Q><S>toolong</S><U>5</U><E>3</E><Missing>1</Missing>"
        "<I>42</I></Record>"
        "<Record I=\"7\" S=\"ab\"><V>xy</V></Record>"
        "<NotARecord><I>1</I></NotARecord>"
        "</fwTable>",
        "T");
    fwTable* table = Set().FindTable("T");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRecordCount(), 2u);
    fwRecordItem first = table->GetRecordAt(0);
    // The variant starts 01, 02 00 00 00 (the whole block is checked through a save below).
    EXPECT_EQ(uint32_t(first.GetInt(0u)), 0x00000201u);
    EXPECT_EQ(first.GetStringField(0u), crString("\x01\x02"));
    const maVector3D p = first.GetVector3(1u);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.0f);
    // The text gives no z, so the component stays zero. Components are found by name, which is why
    // w may come before x in Q.
    EXPECT_EQ(p.z, 0.0f);
    const maVector4D q = first.GetVector4("Q");
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.w, 4.0f);
    // A String field of size 4 holds three characters and a terminator, so "toolong" is cut to
    // "too".
    EXPECT_STREQ(first.GetText("S"), "too");
    // U has a type name that is not known, so the text "5" is not stored and the field reads as
    // zero.
    EXPECT_EQ(first.GetInt("U"), 0);
    EXPECT_EQ(first.GetInt("E"), 3);
    EXPECT_EQ(first.GetInt("I"), 42);

    fwRecordItem second = table->GetRecordAt(1);
    // Field values may also be attributes of the Record element, and a variant given plain text
    // instead of typed items stores that text.
    EXPECT_EQ(second.GetInt("I"), 7);
    EXPECT_STREQ(second.GetText("S"), "ab");
    EXPECT_STREQ(second.GetStringField(0u).c_str(), "xy");
}

// The eight bytes are 1, then 2 0 0 0 for the Integer, then 97 98 0 for "ab" with its terminator,
// which fills the field exactly.
TEST_F(fwDatabaseXmlTest, VariantBlockBytesAreExact)
{
    // Read the whole field back through a save: the Byte items give every byte.
    Set().LoadIntoFirstFromText("<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\">"
                                "<Field name=\"V\" type=\"Variant\" size=\"8\"/></initialiser>"
                                "<Record><V><Byte>1</Byte><Integer>2</Integer><String>ab</String></V></Record>"
                                "</fwTable></fwDatabase>",
                                "D");
    ASSERT_TRUE(Set().GetFirstDatabase().SaveToFile("v.xml", "D"));
    // Without a description every byte is written as a Byte item.
    EXPECT_EQ(twCountOf(twReadFile("v.xml"), "\t\t\t<V>\n\t\t\t\t<Byte>1</Byte><Byte>2</Byte><Byte>0</Byte><Byte>0</Byte>"
                                             "<Byte>0</Byte><Byte>97</Byte><Byte>98</Byte><Byte>0</Byte>\n\t\t\t</V>\n"),
              1)
        << twReadFile("v.xml");
}

// A definition file holds one element per table name, and a table takes the fields under its own
// name. Ships names the file by attribute and the others by child element. Trains has no entry in
// the file and Cars names a file that does not exist; both tables are still created, with no
// fields.
TEST_F(fwDatabaseXmlTest, DefinitionFilesParseOncePerPathWhileCaching)
{
    WriteText("defs.xml", "<DataDefinition>"
                          "<Planes><Field name=\"Name\" type=\"String\" size=\"16\"/>"
                          "<Field name=\"Speed\" type=\"Float\" size=\"4\" unique=\"0\" primary=\"0\"/></Planes>"
                          "<Ships><Field name=\"Tons\" type=\"Integer\" size=\"4\"/></Ships>"
                          "</DataDefinition>");
    const char* text = "<fwDatabase name=\"D\">"
                       "<fwTable><initialiser name=\"Planes\"><DefinitionFile>defs.xml</DefinitionFile></initialiser>"
                       "<Record><Name>Spitfire</Name><Speed>1.5</Speed></Record></fwTable>"
                       "<fwTable><initialiser name=\"Ships\" DefinitionFile=\"defs.xml\"/></fwTable>"
                       "<fwTable><initialiser name=\"Trains\"><DefinitionFile>defs.xml</DefinitionFile></initialiser></fwTable>"
                       "<fwTable><initialiser name=\"Cars\"><DefinitionFile>missing.xml</DefinitionFile></initialiser></fwTable>"
                       "</fwDatabase>";
    for (bool caching : {false, true})
    {
        SCOPED_TRACE(caching);
        fwTable_SetDefinitionFileCaching(caching);
        // The counter runs on between passes, so only the difference counts. Without caching the
        // four tables cause four requests; with it, defs.xml is parsed once for three tables and
        // missing.xml is asked for once, which makes two.
        const uint32_t before = fwTable_GetDefinitionFileParseCount();
        Set().LoadIntoStateFromText(text, "D");
        fwDatabase& state = Set().GetStateDatabase();
        // The missing file is asked for each time in either mode.
        EXPECT_EQ(fwTable_GetDefinitionFileParseCount() - before, caching ? 2u : 4u);
        fwTable* planes = state.FindTable("Planes");
        ASSERT_NE(planes, nullptr);
        ASSERT_EQ(planes->GetDataDefinition().GetFieldCount(), 2u);
        EXPECT_TRUE(planes->GetDataDefinition().IsPrimary(0));
        EXPECT_FALSE(planes->GetDataDefinition().IsPrimary(1));
        EXPECT_STREQ(planes->GetDefinitionFile().c_str(), "defs.xml");
        EXPECT_STREQ(planes->FindRecord("Spitfire").GetFieldAsText(1).c_str(), "1.500000");
        EXPECT_EQ(state.FindTable("Ships")->GetDataDefinition().GetFieldCount(), 1u);
        EXPECT_EQ(state.FindTable("Trains")->GetDataDefinition().GetFieldCount(), 0u);
        EXPECT_EQ(state.FindTable("Cars")->GetDataDefinition().GetFieldCount(), 0u);

        ASSERT_TRUE(state.SaveToFile("out.xml", "D"));
        const std::string written = twReadFile("out.xml");
        // A table defined by a file is saved with the reference alone. Three tables name defs.xml,
        // and no Field element may appear, since the fields stay in that file.
        EXPECT_EQ(twCountOf(written, "<DefinitionFile>defs.xml</DefinitionFile>"), 3);
        EXPECT_EQ(twCountOf(written, "<Field "), 0);
        EXPECT_EQ(twCountOf(written, "<Name>Spitfire</Name>"), 1);
        fwTable_ClearDefinitionFileCache();
        fwTable_SetDefinitionFileCaching(false);
        // The state database outlives the pass, so it is emptied before the same table names are
        // loaded again.
        while (state.GetTableCount() > 0)
            state.RemoveTable(state.GetEntry(0).m_table->GetName().c_str());
    }
}

// The definition of Loop refers to the file it stands in. The test requires that following the
// reference ends and leaves at least one field; how often field A is repeated is left open, up to
// eight.
TEST_F(fwDatabaseXmlTest, DefinitionFilesThatNameThemselvesEnd)
{
    WriteText("loop.xml", "<DataDefinition><Loop><DefinitionFile>loop.xml</DefinitionFile>"
                          "<Field name=\"A\" type=\"Integer\" size=\"4\"/></Loop></DataDefinition>");
    for (bool caching : {false, true})
    {
        fwTable_SetDefinitionFileCaching(caching);
        Set().LoadIntoGameFromText("<fwTable name=\"Loop\"><initialiser name=\"Loop\">"
                                   "<DefinitionFile>loop.xml</DefinitionFile></initialiser></fwTable>",
                                   "Loop");
        fwTable* table = Set().GetGameDatabase().FindTable("Loop");
        ASSERT_NE(table, nullptr);
        EXPECT_GE(table->GetDataDefinition().GetFieldCount(), 1u);
        EXPECT_LE(table->GetDataDefinition().GetFieldCount(), 8u);
        Set().GetGameDatabase().RemoveTable("Loop");
        fwTable_ClearDefinitionFileCache();
    }
    // Caching is switched by a free function and not through the fixture, so the test turns it off
    // itself.
    fwTable_SetDefinitionFileCaching(false);
}

// Malformed and hostile database texts: each loads what it can and nothing crashes.
TEST_F(fwDatabaseXmlTest, MalformedInputIsReadSafely)
{
    // Each case pairs a text with the number of tables it must yield. Broken nesting or a root
    // with the wrong name gives 0, while an empty fwTable in a matching root gives 1, and so do
    // two nested roots of the same name. The remaining cases keep the structure valid but use
    // extreme or negative sizes, missing sizes, empty records and numbers such as nan and 1e40;
    // there the table must still appear.
    struct Case
    {
        const char* text;
        uint32_t tables;
    } cases[] = {
        {"", 0},
        {"<fwDatabase name=\"D\">", 0},
        {"<fwDatabase name=\"D\"><fwTable></fwDatabase>", 0},
        {"<other name=\"D\"><fwTable/></other>", 0},
        {"<fwDatabase name=\"E\"><fwTable/></fwDatabase>", 0},
        {"<fwDatabase name=\"D\"><fwTable/></fwDatabase>", 1},
        {"<fwDatabase name=\"D\"><fwDatabase name=\"D\"><fwTable/></fwDatabase><fwTable/></fwDatabase>", 1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\" ReservedSpace=\"2000000000\">"
         "<Field name=\"A\" type=\"String\" size=\"100000\"/></initialiser><Record><A>x</A></Record>"
         "</fwTable></fwDatabase>",
         1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\" ReservedSpace=\"-3\">"
         "<Field name=\"A\" type=\"String\" size=\"-5\"/><Field name=\"B\" type=\"Integer\"/>"
         "<Field name=\"C\" type=\"Variant\" size=\"4000000000\"/></initialiser>"
         "<Record><A>x</A><B>1</B><C>y</C></Record></fwTable></fwDatabase>",
         1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\"><ReservedSpace/>"
         "<Field name=\"V\" type=\"Variant\" size=\"5000\"/><Field name=\"E\" type=\"Enumeration\" size=\"4\"/>"
         "</initialiser><Record><V><String></String></V><E>abc</E></Record></fwTable></fwDatabase>",
         1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\"/><Record/><Record><X>1</X></Record>"
         "</fwTable></fwDatabase>",
         1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\"><Field name=\"P\" type=\"Vector3\" size=\"12\"/>"
         "<Field name=\"Q\" type=\"Vector4\" size=\"8\"/><Field name=\"S\" type=\"String\" size=\"0\"/>"
         "<Field name=\"T\" type=\"VariableString\" size=\"0\"/></initialiser>"
         "<Record P=\"1\" Q=\"2\" S=\"long\" T=\"text\"><P><x>nan</x><y>1e40</y><z>-</z></P>"
         "<Q><x>1</x><y>2</y><z>3</z><w>4</w></Q></Record></fwTable></fwDatabase>",
         1},
        {"<fwDatabase name=\"D\"><fwTable><initialiser name=\"&lt;&amp;\"><Field name=\"&lt;\" type=\"String\" "
         "size=\"8\"/></initialiser></fwTable></fwDatabase>",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new set for each case leaves the first database empty, so the expected count is a
        // total and not a sum over earlier cases.
        fwDatabaseSet::DestroyInstance();
        fwDatabaseSet::CreateInstance();
        Set().LoadIntoFirstFromText(c.text, "D");
        EXPECT_EQ(Set().GetFirstDatabase().GetTableCount(), c.tables);
        // Whatever was read can be written out.
        EXPECT_TRUE(Set().GetFirstDatabase().SaveToFile("m.xml", "D"));
    }
}

// The result must be 4096 characters, fewer than both the 5000 given and the 6000 bytes of the
// field, so the limit under test belongs to neither of them.
TEST_F(fwDatabaseXmlTest, LongVariantValuesAreCut)
{
    const std::string text = "<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\">"
                             "<Field name=\"V\" type=\"Variant\" size=\"6000\"/></initialiser><Record><V><String>" +
                             std::string(5000, 'q') + "</String><Byte>1</Byte></V></Record></fwTable></fwDatabase>";
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    fwTable* table = Set().FindTable("T");
    ASSERT_NE(table, nullptr);
    const crString value = table->GetRecordAt(0).GetStringField(0u);
    EXPECT_EQ(value.size(), 4096u);
}

// Puts 70000 characters into a definition path, a field name, a description and record values.
// Whatever is held as a crString is cut at kMaxCharacters, while text stored in a record keeps its
// full length.
TEST_F(fwDatabaseXmlTest, TextsPastTheEngineStringLimitAreSafe)
{
    const std::string huge(70000, 'h');
    const std::string text = "<fwDatabase name=\"D\"><fwTable><initialiser name=\"T\"><DefinitionFile>" + huge +
                             "</DefinitionFile><Field><name>" + huge +
                             "</name><type>String</type><size>80000</size></Field>"
                             "<Field name=\"Note\" type=\"VariableString\" size=\"8\"/>"
                             "<Field name=\"E\" type=\"Variant\" size=\"4\"><description>" +
                             huge + "</description></Field></initialiser><Record><Note>" + huge +
                             "</Note></Record></fwTable></fwDatabase>";
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    fwTable* table = Set().FindTable("T");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetDefinitionFile().size(), crString::kMaxCharacters);
    // The fields written inline are kept even though the table also names a definition file.
    ASSERT_EQ(table->GetDataDefinition().GetFieldCount(), 3u);
    fwRecordItem item = table->GetRecordAt(0);
    // The field is addressed by position because its name is one of the overlong texts.
    item.SetFieldFromString(0u, huge.c_str());
    EXPECT_EQ(item.GetStringField(0u).size(), crString::kMaxCharacters);
    EXPECT_EQ(item.GetStringField("Note").size(), crString::kMaxCharacters);
    // GetText gives the stored characters themselves and so shows all 70000, where GetStringField
    // just above returns a cut crString.
    EXPECT_EQ(std::strlen(item.GetText("Note")), huge.size());
    // The file keeps the whole texts.
    ASSERT_TRUE(Set().GetFirstDatabase().SaveToFile("huge.xml", "D"));
    // The two full copies are the values of field 0 and Note. The definition path was already cut
    // on loading and cannot match.
    EXPECT_EQ(twCountOf(twReadFile("huge.xml"), huge), 2);
}
