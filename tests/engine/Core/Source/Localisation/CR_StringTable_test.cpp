/*
 * Checks that quoted CSV files load into string tables and that a manager answers lookups from the
 * tables added to it. The fixture starts the file system and the object database, gives the
 * manager a folder there and writes the input files to a temporary directory. A test then writes a
 * file, loads it, adds the table and looks up keys, reading the captured log where a failure
 * should be reported. A table that was not added, or was refused, stays with the test, which
 * deletes it.
 */
#include "Localisation/CR_StringTable.h"

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "FileIO/FI_FileSystem.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
class crStringTableTest : public ::testing::Test
{
protected:
    // The object manager is handed to the type manager before the types are resolved. Clear runs
    // before the folder is created, because the object manager is shared between tests and
    // clearing later would take the new folder with it.
    void SetUp() override
    {
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_maxAsyncRequests = 0;
        fiSystem_Startup(&options);
        dbTypeManager* types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        manager.SetFolder(objects->GetRootFolder()->CreateFolderPath("global/stringtables"));
    }
    // The manager outlives this call as a member of the fixture, so its folder pointer is reset
    // once the objects are cleared.
    void TearDown() override
    {
        objects->Clear();
        manager.SetFolder(nullptr);
        fiSystem_Shutdown();
    }

    // Writes in binary mode so that line endings and the byte order mark reach the file exactly as
    // given. Writing the same name again replaces the file.
    std::string Write(const char* name, const std::string& text)
    {
        std::string path = dir.Path() + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path;
    }

    twScopedTempDir dir;
    dbObjectManager* objects = nullptr;
    crStringTableManager manager;
};
}  // namespace

TEST_F(crStringTableTest, LoadsRowsAfterTheHeaderAndAnswersByKey)
{
    // The text has a byte order mark, a header, two rows and an empty last line, which together
    // must give two entries. The comma inside "Hello, world" is quoted and so part of the value,
    // and the third field of the second row is ignored.
    std::string path = Write("a.csv", "\xEF\xBB\xBF\"key\",\"value\"\n\"HELLO\",\"Hello, world\"\n\"TWO\",\"x\",\"extra\"\n\n");
    crStringTable* table = crStringTable_Load("a", path.c_str());
    ASSERT_EQ(table->GetEntryCount(), 2u);
    EXPECT_STREQ(table->GetName(), "a");
    ASSERT_TRUE(manager.AddTable(table));
    ASSERT_NE(manager.FindString("hello"), nullptr);   // keys ignore case
    EXPECT_STREQ(manager.FindString("hello")->c_str(), "Hello, world");
    EXPECT_NE(manager.ReverseLookup("Hello, world"), nullptr);
    EXPECT_EQ(manager.ReverseLookup("hello, world"), nullptr);   // values do not
    // Table names ignore case as keys do.
    EXPECT_EQ(manager.FindTable("A"), table);
}

TEST_F(crStringTableTest, ShortRowsMissingFilesAndDuplicates)
{
    twLogCapture log;
    // Rows are counted with the header as row 0, so the first data row, which has a key but no
    // value, is reported as row 1.
    crStringTable* shortRows = crStringTable_Load("short", Write("s.csv", "\"key\"\n\"ONLY\"\n").c_str());
    EXPECT_EQ(shortRows->GetEntryCount(), 0u);
    EXPECT_NE(log.Text().find("row 1 doesn't have enough fields, skipping."), std::string::npos);
    delete shortRows;

    // A missing file gives an empty table and not null, without a message, and that table can
    // still be added.
    crStringTable* missing = crStringTable_Load("missing", (dir.Path() + "/none.csv").c_str());
    EXPECT_EQ(missing->GetEntryCount(), 0u);
    EXPECT_EQ(log.Text().find("Tried to load stringtable"), std::string::npos);
    EXPECT_TRUE(manager.AddTable(missing));

    crStringTable* first = crStringTable_Load("dup", Write("d1.csv", "\"k\"\n\"K\",\"first\"\n").c_str());
    crStringTable* second = crStringTable_Load("dup", Write("d2.csv", "\"k\"\n\"K\",\"second\"\n").c_str());
    EXPECT_TRUE(manager.AddTable(first));
    // The second table has the same name, so it is refused and the first stays in place.
    EXPECT_FALSE(manager.AddTable(second));
    EXPECT_NE(log.Text().find("A string table with the name 'dup' already exists."), std::string::npos);
    delete second;
    EXPECT_STREQ(manager.FindString("k")->c_str(), "first");

    // A key in two tables answers from the table added first.
    crStringTable* later = crStringTable_Load("later", Write("l.csv", "\"k\"\n\"K\",\"later\"\n").c_str());
    EXPECT_TRUE(manager.AddTable(later));
    EXPECT_STREQ(manager.FindString("K")->c_str(), "first");
    // Once "dup" is gone, the same key is answered by the next table that holds it.
    manager.RemoveTable("dup");
    EXPECT_STREQ(manager.FindString("K")->c_str(), "later");
    EXPECT_EQ(manager.FindString("NOPE"), nullptr);
    EXPECT_NE(log.Text().find("Unable to find string for key: NOPE"), std::string::npos);
}

// Damaged files refuse the whole table with one error naming the file: none of their rows is
// added, and no text from the file reaches a string's length limit.
TEST_F(crStringTableTest, MalformedOrOverlongFilesRefuseTheWholeTable)
{
    // The expected message for one character too many names 65535, so the longest text that fits
    // has 65534.
    const std::string atLimit(crString::kMaxCharacters, 'a');
    const std::string overLimit(crString::kMaxCharacters + 1, 'b');
    struct Case
    {
        const char* name;
        std::string text;
        const char* reason;   // empty: the table loads
        size_t entries;
    };
    // Damaged cases start with a good row where they can, so a count of 0 shows that rows read
    // before the damage are dropped too. Only the first two fields are held to the limit, as the
    // last case shows. The quoted field of 1 << 20 characters must be reported with its full
    // length, 1048576.
    const Case cases[] = {
        {"bad quote", "\"key\"\n\"A\",\"one\"\n\"B\",\"two\"x\n\"C\",\"three\"\n", "is not well-formed CSV", 0},
        {"quote in an unquoted field", "\"key\"\n\"A\",\"one\"\nB\"x,\"two\"\n", "is not well-formed CSV", 0},
        {"lone carriage return", "\"key\"\n\"A\",\"one\"\r\"B\",\"two\"\n", "is not well-formed CSV", 0},
        {"text over the limit", "\"key\"\n\"A\",\"one\"\n\"B\",\"" + overLimit + "\"\n",
         "row 2 holds a field of 65535 characters", 0},
        {"key over the limit", "\"key\"\n\"" + overLimit + "\",\"x\"\n", "row 1 holds a field of 65535", 0},
        {"1 MiB quoted field", "\"key\"\n\"A\",\"" + std::string(1 << 20, 'c') + "\"\n", "holds a field of 1048576", 0},
        {"text at the limit", "\"key\"\n\"A\",\"" + atLimit + "\"\n", "", 1},
        {"long third field (ignored)", "\"key\"\n\"A\",\"one\",\"" + overLimit + "\"\n", "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so that a message from the case before cannot decide this
        // one.
        twLogCapture log;
        const std::string path = Write("bad.csv", c.text);
        crStringTable* table = crStringTable_Load(c.name, path.c_str());
        // Even a refused file gives a table that carries its name, with no entries.
        ASSERT_NE(table, nullptr);
        EXPECT_STREQ(table->GetName(), c.name);
        EXPECT_EQ(table->GetEntryCount(), c.entries);
        if (c.reason[0] != '\0')
        {
            EXPECT_NE(log.Text().find("failed to load stringtable " + path + ": "), std::string::npos) << log.Text();
            EXPECT_NE(log.Text().find(c.reason), std::string::npos) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text().find("failed to load stringtable"), std::string::npos) << log.Text();
        }
        EXPECT_EQ(log.Text().find("FATAL"), std::string::npos);
        delete table;
    }
}

// Uses no fixture, so no folder is ever set.
TEST(crStringTableManager, WithoutAFolderEveryCallReports)
{
    crStringTableManager manager;
    twLogCapture log;
    EXPECT_EQ(manager.FindString("x"), nullptr);
    // A table on the stack works here because the call refuses it and the manager does not keep
    // it.
    crStringTable table;
    EXPECT_FALSE(manager.AddTable(&table));
    manager.RemoveTable("x");
    // One message for each of the three calls, which also shows that RemoveTable reports although
    // it returns nothing.
    EXPECT_EQ(twCountOf(log.Text(), "crStringTableManager's string table folder is NULL!"), 3);
}
