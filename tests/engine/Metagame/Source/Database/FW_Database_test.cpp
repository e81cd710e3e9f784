/*
 * Checks how named tables are stored, searched, loaded from XML and written back, in one
 * fwDatabase and in the set of databases that Set() returns. Most tests write a small XML file,
 * load it by the name of an element, change records through the live tables, and then read the
 * file again as raw text or into a fresh database. Tables stay in the set until they are removed
 * or unloaded, so the expected counts in a test add up over its earlier steps. The closing test
 * changes which object factory is present and shows that loading depends on the types registered
 * there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "FW_TestTables.h"
#include "FileIO/FI_TestSupport.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

namespace
{
// The two flags after the size are unique and primary. Name is primary, so a key without a field
// prefix is matched against it. The layout mirrors the one that TableText describes in XML.
fwDataDefinition NamedDefinition()
{
    return fwTest_Definition({{"Name", fwFieldType_String, 16, true, true, nullptr},
                              {"Value", fwFieldType_Integer, 4, false, false, nullptr}});
}

void DatabaseWriteText(const std::string& path, const std::string& text)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // load on the next line sees the whole text. Binary mode keeps the bytes as given, which the
    // comparisons of whole files rely on.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds one table holding one record. Neither argument is escaped, so callers must pass text that
// is already valid in XML. Name carries no unique or primary attribute, yet FindRecord("b") finds
// records by it after loading, so an omitted primary attribute does not switch the flag off; Value
// has to state its zeros.
std::string TableText(const char* name, const char* record, int32_t value)
{
    return std::string("<fwTable><initialiser name=\"") + name +
           "\"><Field name=\"Name\" type=\"String\" size=\"16\"/><Field name=\"Value\" type=\"Integer\" size=\"4\" "
           "unique=\"0\" primary=\"0\"/></initialiser><Record><Name>" +
           record + "</Name><Value>" + std::to_string(value) + "</Value></Record></fwTable>";
}
}

class fwDatabaseTest : public fwTestSetFixture
{
protected:
    // Members are built in declaration order and destroyed in reverse, so the directory is there
    // before m_files is built and outlives it.
    twScopedTempDir m_dir;
    fiTestSystem m_files;
};

// A second table of the same name is accepted and stays hidden behind the first. The entries start
// as T, T, U; removing "T" takes only the first, the rest close up, and U moves from index 2 to
// index 1. Removing an unknown name changes nothing.
TEST_F(fwDatabaseTest, TablesOfOneNameAreFoundAndRemovedInOrder)
{
    fwDatabase database;
    fwTable* first = database.CreateTable(crString("T"), NamedDefinition());
    fwTable* second = database.CreateTable(crString("T"), NamedDefinition());
    database.CreateTable(crString("U"), NamedDefinition());
    EXPECT_EQ(database.GetTableCount(), 3u);
    EXPECT_EQ(database.FindTable("T"), first);
    EXPECT_EQ(database.FindTable("t"), nullptr);
    EXPECT_EQ(database.GetKind(), fwDatabase::kKind);
    database.RemoveTable("T");
    EXPECT_EQ(database.FindTable("T"), second);
    EXPECT_STREQ(database.GetEntry(1).m_table->GetName().c_str(), "U");
    database.RemoveTable("missing");
    EXPECT_EQ(database.GetTableCount(), 2u);
}

// One table of the same name goes into each database, so the pointer that comes back tells which
// database was searched first. FindTable prefers game, then state; FindTableForward starts with
// first and goes on to state. Removing the current winner exposes the next in line.
TEST_F(fwDatabaseTest, TheSetSearchesInOppositeOrders)
{
    fwTable* first = Set().GetFirstDatabase().CreateTable(crString("T"), NamedDefinition());
    fwTable* state = Set().GetStateDatabase().CreateTable(crString("T"), NamedDefinition());
    fwTable* game = Set().GetGameDatabase().CreateTable(crString("T"), NamedDefinition());
    EXPECT_EQ(Set().FindTable("T"), game);
    EXPECT_EQ(Set().FindTableForward("T"), first);
    Set().GetGameDatabase().RemoveTable("T");
    EXPECT_EQ(Set().FindTable("T"), state);
    Set().GetFirstDatabase().RemoveTable("T");
    EXPECT_EQ(Set().FindTableForward("T"), state);
    EXPECT_EQ(Set().FindTable("none"), nullptr);
    EXPECT_EQ(Set().FindTableForward("none"), nullptr);
}

TEST_F(fwDatabaseTest, LoadingTakesTheNamedDatabaseOrTable)
{
    // The file offers four kinds of target: a database element with two tables, a table element
    // whose own name differs from its initialiser's, an element of a type that is not built, and
    // the enclosing root.
    DatabaseWriteText("data.xml", "<Root name=\"R\"><fwDatabase name=\"D\">" + TableText("A", "a", 1) + TableText("B", "b", 2) +
                              "</fwDatabase>" + "<fwTable name=\"Solo\"><initialiser name=\"S\"/></fwTable>" +
                              "<Mystery name=\"M\"/></Root>");
    fwDatabase database;
    // Only the first two loads add anything: D brings A and B, Solo brings one more, which makes
    // 3. The unknown type, the root, an absent name and an absent file are each passed over
    // without adding an entry.
    database.LoadFromFile("data.xml", "D");
    database.LoadFromFile("data.xml", "Solo");
    database.LoadFromFile("data.xml", "M");
    database.LoadFromFile("data.xml", "R");
    database.LoadFromFile("data.xml", "Absent");
    database.LoadFromFile("nothing.xml", "D");
    ASSERT_EQ(database.GetTableCount(), 3u);
    EXPECT_STREQ(database.GetEntry(0).m_table->GetName().c_str(), "A");
    EXPECT_STREQ(database.GetEntry(0).m_sourceFile.c_str(), "data.xml");
    EXPECT_STREQ(database.GetEntry(0).m_sourceName.c_str(), "D");
    EXPECT_STREQ(database.GetEntry(1).m_sourceName.c_str(), "D");
    // A table takes its name from the initialiser, so it is called S and not Solo. Loaded directly
    // and not through a database element, it keeps its file but gets an empty source name, which
    // later decides whether it can be saved back.
    EXPECT_STREQ(database.GetEntry(2).m_table->GetName().c_str(), "S");
    EXPECT_STREQ(database.GetEntry(2).m_sourceFile.c_str(), "data.xml");
    EXPECT_STREQ(database.GetEntry(2).m_sourceName.c_str(), "");
    EXPECT_EQ(database.FindTable("B")->FindRecord("b").GetInt("Value"), 2);

    // Loading a source twice gives its tables twice; unloading removes the first of each.
    database.LoadFromFile("data.xml", "D");
    EXPECT_EQ(database.GetTableCount(), 5u);
    // Before this call the entries are A, B, S, A, B. Taking out the first A and the first B
    // leaves S, A, B, which is why S is now at index 0.
    database.UnloadFromFile("data.xml", "D");
    ASSERT_EQ(database.GetTableCount(), 3u);
    EXPECT_STREQ(database.GetEntry(0).m_table->GetName().c_str(), "S");
    // Unloading by the table element's name does not remove S, and an absent file is ignored as
    // well, so the count stays at 3.
    database.UnloadFromFile("data.xml", "Solo");
    database.UnloadFromFile("nothing.xml", "D");
    EXPECT_EQ(database.GetTableCount(), 3u);
}

TEST_F(fwDatabaseTest, TextsLoadIntoEachDatabaseOfTheSet)
{
    const std::string text = "<fwDatabase name=\"D\">" + TableText("A", "a", 1) + "</fwDatabase>";
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    Set().LoadIntoStateFromText(text.c_str(), "D");
    Set().LoadIntoGameFromText(text.c_str(), "D");
    // Neither an unclosed element nor a null text adds a table, so the game database keeps the
    // single one from the call before.
    Set().LoadIntoGameFromText("<fwDatabase name=\"D\">", "D");
    Set().LoadIntoGameFromText(nullptr, "D");
    EXPECT_EQ(Set().GetFirstDatabase().GetTableCount(), 1u);
    EXPECT_EQ(Set().GetStateDatabase().GetTableCount(), 1u);
    EXPECT_EQ(Set().GetGameDatabase().GetTableCount(), 1u);
    // Text has no file behind it, so the source file is empty while the name of the database
    // element is still recorded.
    EXPECT_STREQ(Set().GetGameDatabase().GetEntry(0).m_sourceFile.c_str(), "");
    EXPECT_STREQ(Set().GetGameDatabase().GetEntry(0).m_sourceName.c_str(), "D");
}

TEST_F(fwDatabaseTest, ATableIsSavedBackIntoItsSourceFile)
{
    DatabaseWriteText("source.xml", "<fwDatabase name=\"D\">" + TableText("A", "a", 1) + TableText("B", "b", 2) +
                                "</fwDatabase>");
    Set().LoadIntoFirst("source.xml", "D");
    fwTable* live = Set().FindTable("A");
    ASSERT_NE(live, nullptr);
    // Two kinds of change must survive the round trip: an edited value and a new record. The angle
    // brackets in the new name would break the markup if the writer did not escape them.
    live->FindRecord("a").SetInt("Value", 41);
    live->AddRecord().SetFieldFromString("Name", "added <new>");
    // The file on disc still has the old B: change the live one, which must not be written.
    Set().FindTable("B")->FindRecord("b").SetInt("Value", 99);

    Set().SaveTableToSource("A");
    const std::string written = twReadFile("source.xml");
    // Saving replaces the table inside the file's own content: the old A goes and the live A is
    // placed after B. B keeps its value 2 from disc, although the live B holds 99 by now.
    EXPECT_EQ(written.find("<initialiser name=\"B\">") < written.find("<initialiser name=\"A\">"), true) << written;
    EXPECT_EQ(twCountOf(written, "<fwDatabase name=\"D\">"), 1);
    EXPECT_EQ(twCountOf(written, "<Value>99</Value>"), 0);

    // A separate database is used so that the values checked come from the file and not from the
    // live tables.
    fwDatabase reread;
    reread.LoadFromFile("source.xml", "D");
    ASSERT_EQ(reread.GetTableCount(), 2u);
    EXPECT_STREQ(reread.GetEntry(1).m_table->GetName().c_str(), "A");
    EXPECT_EQ(reread.FindTable("A")->FindRecord("a").GetInt("Value"), 41);
    EXPECT_EQ(reread.FindTable("A")->FindRecord("added <new>").IsValid(), true);
    EXPECT_EQ(reread.FindTable("B")->FindRecord("b").GetInt("Value"), 2);
    // The live table stays with its database.
    EXPECT_EQ(Set().FindTable("A"), live);
    EXPECT_EQ(live->FindRecord("a").GetInt("Value"), 41);

    // Saving every table writes both back, live values included.
    Set().SaveAllTablesToSource(Set().GetFirstDatabase());
    fwDatabase again;
    again.LoadFromFile("source.xml", "D");
    EXPECT_EQ(again.GetTableCount(), 2u);
    EXPECT_EQ(again.FindTable("B")->FindRecord("b").GetInt("Value"), 99);
    EXPECT_EQ(again.FindTable("A")->FindRecord("a").GetInt("Value"), 41);
}

TEST_F(fwDatabaseTest, TablesWithoutASourceNameAreNotSavedBack)
{
    const std::string solo = "<Tables name=\"x\">" + TableText("Solo", "s", 1) + "</Tables>";
    DatabaseWriteText("solo.xml", solo);
    const std::string text = solo;
    Set().LoadIntoFirst("solo.xml", "");
    // The Tables element matches "x" but is not something a load can build, so this call leaves
    // the count as it was.
    Set().GetFirstDatabase().LoadFromFile("solo.xml", "x");
    // The fwTable element carries no name attribute: an empty name matches it.
    ASSERT_EQ(Set().GetFirstDatabase().GetTableCount(), 1u);
    Set().FindTable("Solo")->FindRecord("s").SetInt("Value", 5);
    Set().SaveTableToSource("Solo");
    // The comparison is byte for byte: a table with an empty source name must not cause even a
    // reformatting of its file.
    EXPECT_EQ(twReadFile("solo.xml"), solo);

    // Tables of the game database and tables made by code are never written back.
    DatabaseWriteText("game.xml", "<fwDatabase name=\"G\">" + TableText("Game", "g", 1) + "</fwDatabase>");
    Set().LoadIntoGame("game.xml", "G");
    Set().FindTable("Game")->FindRecord("g").SetInt("Value", 5);
    // This table does have a source file and a source name, so being in the game database is what
    // keeps it from being written; the file still shows 1 and not 5.
    Set().SaveTableToSource("Game");
    EXPECT_EQ(twCountOf(twReadFile("game.xml"), "<Value>1</Value>"), 1);
    Set().GetStateDatabase().CreateTable(crString("Code"), NamedDefinition());
    Set().SaveTableToSource("Code");
    Set().SaveTableToSource("Missing");
}

TEST_F(fwDatabaseTest, SavingBackStopsWhenTheSourceNoLongerHoldsTheTable)
{
    DatabaseWriteText("source.xml", "<fwDatabase name=\"D\">" + TableText("A", "a", 1) + "</fwDatabase>");
    Set().LoadIntoState("source.xml", "D");
    // D is still in the file but now holds another table. Saving A finds nothing to replace and
    // must leave the file exactly as it is instead of adding A.
    const std::string changed = "<fwDatabase name=\"D\">" + TableText("Other", "o", 1) + "</fwDatabase>";
    DatabaseWriteText("source.xml", changed);
    Set().SaveTableToSource("A");
    EXPECT_EQ(twReadFile("source.xml"), changed);
    std::remove("source.xml");
    // With the file gone, saving must not create a new one, and the live table has to survive both
    // refused saves.
    Set().SaveTableToSource("A");
    EXPECT_EQ(twReadFile("source.xml"), "");
    EXPECT_NE(Set().FindTable("A"), nullptr);
}

TEST_F(fwDatabaseTest, StateIsSavedUnderItsRootName)
{
    Set().GetStateDatabase().CreateTable(crString("S"), NamedDefinition());
    EXPECT_TRUE(Set().SaveState("state.xml"));
    EXPECT_EQ(twCountOf(twReadFile("state.xml"), "<fwDatabase name=\"GameState\">\n"), 1);
    EXPECT_FALSE(Set().SaveState("no/such/folder/state.xml"));
    // S is removed from memory first, so finding it after the load proves that it came from the
    // file. The unload that follows has nothing to remove and must cope with that.
    Set().GetStateDatabase().RemoveTable("S");
    Set().UnloadFromState("state.xml", "GameState");
    Set().LoadIntoState("state.xml", "GameState");
    EXPECT_NE(Set().FindTable("S"), nullptr);
    Set().UnloadFromState("state.xml", "GameState");
    EXPECT_EQ(Set().FindTable("S"), nullptr);
}

TEST(fwDatabaseSetDeathTest, ASecondSetIsFatal)
{
    twCrashDirectory crashDirectory;
    // The statement runs in a child process, so neither instance exists in this one afterwards.
    // The expected text is a regular expression matched against the child's error output.
    EXPECT_DEATH(
        {
            fwDatabaseSet::CreateInstance();
            fwDatabaseSet::CreateInstance();
        },
        "Singleton initialised twice.  Can't tell you which one <template>, need to check the callstack.");
}

TEST_F(fwDatabaseTest, TheProgramsFactoryBuildsWhatIsRegisteredWithIt)
{
    const std::string text = "<fwDatabase name=\"D\">" + TableText("A", "a", 1) + "</fwDatabase>";
    // Once a program factory exists, loading uses it even while it is empty, so the first load
    // below yields 0 tables.
    utlObjectFactory::CreateInstance();
    utlObjectFactory* factory = utlObjectFactory::GetInstance();
    // Without the two types the program's factory builds nothing.
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    EXPECT_EQ(Set().GetFirstDatabase().GetTableCount(), 0u);

    fwDatabase_RegisterTypes();
    EXPECT_EQ(factory->GetTypeCount(), 2u);
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    ASSERT_EQ(Set().GetFirstDatabase().GetTableCount(), 1u);
    EXPECT_EQ(Set().FindTable("A")->GetKind(), fwTable::kKindXml);

    // Other users of the factory get tables too.
    utlObject* made = factory->CreateFromText(crString("fwDatabase"), crString(""));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), fwDatabase::kKind);
    // CreateFromText hands the new object to its caller, who has to delete it.
    delete made;

    // The types are taken out while the factory still exists; after DestroyInstance the local
    // factory pointer must not be used again.
    fwDatabase_UnregisterTypes();
    EXPECT_EQ(factory->GetTypeCount(), 0u);
    utlObjectFactory::DestroyInstance();
    // With no program factory, the module's own serves.
    Set().LoadIntoFirstFromText(text.c_str(), "D");
    // The table loaded through the program factory is still there, and this load adds a second A:
    // 1 + 1 = 2.
    EXPECT_EQ(Set().GetFirstDatabase().GetTableCount(), 2u);
}
