/*
 * Checks a store of named text values that is kept as an ordinary table, "MetaValues", in the
 * set's game database. Setting a value finds the record by its name and updates it, or adds one;
 * reading an unknown or removed name gives an empty text. The limits seen here come from that
 * table: 32-byte fields cut long texts, a colon in a name selects a field, and removed records
 * keep their slots. Several tests capture the log, because what is traced, hidden or warned about
 * is part of the behaviour.
 */
#include <gtest/gtest.h>

#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "FW_TestTables.h"
#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

class fwMetaValuesTest : public fwTestSetFixture
{
protected:
    // The order matters: the base class goes first because the store creates its table inside the
    // set's game database. TearDown runs the other way round, so the table is removed while that
    // database still exists.
    void SetUp() override
    {
        fwTestSetFixture::SetUp();
        fwMetaValues::CreateInstance();
    }
    void TearDown() override
    {
        fwMetaValues::DestroyInstance();
        fwTestSetFixture::TearDown();
    }

    // The instance is looked up on each call, so Meta() stays usable after a test has destroyed
    // and recreated it.
    fwMetaValues& Meta() { return *fwMetaValues::GetInstance(); }
};

TEST_F(fwMetaValuesTest, ValuesLiveInTheGameDatabase)
{
    fwTable* table = Set().GetGameDatabase().FindTable("MetaValues");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, Meta().GetTable());
    const fwDataDefinition& definition = table->GetDataDefinition();
    ASSERT_EQ(definition.GetFieldCount(), 2u);
    EXPECT_STREQ(definition.GetField(0).m_name.c_str(), "Name");
    EXPECT_TRUE(definition.IsPrimary(0));
    EXPECT_TRUE(definition.IsUnique(0));
    EXPECT_EQ(definition.GetField(1).m_size, 32u);
    EXPECT_FALSE(definition.IsPrimary(1));
    fwMetaValues::DestroyInstance();
    EXPECT_EQ(Set().GetGameDatabase().FindTable("MetaValues"), nullptr);
    // Destroying the instance took its table out of the database. A new one is created so that
    // TearDown again has an instance to destroy.
    fwMetaValues::CreateInstance();
}

TEST_F(fwMetaValuesTest, SetThenGet)
{
    twScopedEnvironment environment({"tw", "-qa"});
    twLogCapture log;
    EXPECT_STREQ(Meta().GetMetaValue("feConsole"), "");
    Meta().SetMetaValue("feConsole", "WIN32");
    Meta().SetMetaValue("feSkipIntro", "true");
    EXPECT_STREQ(Meta().GetMetaValue("feConsole"), "WIN32");
    EXPECT_STREQ(Meta().GetMetaValue("feSkipIntro"), "true");
    EXPECT_EQ(twCountOf(log.Text(), "Setting metavalue 'feConsole' to 'WIN32'."), 1);
    // Empties the capture, so the zero expected next is not spoiled by the line that the first
    // call logged.
    log.Take();
    // The same value again logs nothing; a new one logs again.
    Meta().SetMetaValue("feConsole", "WIN32");
    EXPECT_EQ(twCountOf(log.Text(), "Setting metavalue"), 0);
    Meta().SetMetaValue("feConsole", "LINUX");
    EXPECT_EQ(twCountOf(log.Text(), "Setting metavalue 'feConsole' to 'LINUX'."), 1);
    // Changing feConsole updated its record in place: three successful changes, but only two
    // names, numbered in the order they were first set.
    EXPECT_EQ(Meta().GetMetaValueCount(), 2u);
    EXPECT_STREQ(Meta().GetMetaValueName(1), "feSkipIntro");
    // A null value is accepted and reads back as an empty text.
    Meta().SetMetaValue("empty", nullptr);
    EXPECT_STREQ(Meta().GetMetaValue("empty"), "");
}

// A password's value never reaches the trace, whatever the case of its name.
TEST_F(fwMetaValuesTest, APasswordValueIsNotTraced)
{
    twScopedEnvironment environment({"tw", "-qa"});
    twLogCapture log;
    Meta().SetMetaValue("pamPassword", "hunter2");
    Meta().SetMetaValue("PASSWORDold", "hunter3");
    Meta().SetMetaValue("pamUsername", "Pilot");
    EXPECT_STREQ(Meta().GetMetaValue("pamPassword"), "hunter2");
    // Both secret values begin with "hunter", so one search covers the two spellings of the name.
    // The user name shows that other values are still traced in full.
    EXPECT_EQ(log.Text().find("hunter"), std::string::npos);
    EXPECT_EQ(twCountOf(log.Text(), "Setting metavalue 'pamPassword' (hidden)."), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Setting metavalue 'pamUsername' to 'Pilot'."), 1);
}

TEST_F(fwMetaValuesTest, AddingWarnsOnlyWhenAsked)
{
    twLogCapture log;
    Meta().SetMetaValue("a", "1");
    EXPECT_EQ(twCountOf(log.Text(), "Setting meta value that didn't previously exist"), 0);
    Meta().SetWarnOnAdd(true);
    Meta().SetMetaValue("b", "1");
    // The first call for "b" adds a record and warns; this one only updates it, so the count stays
    // at one warning.
    Meta().SetMetaValue("b", "2");
    EXPECT_EQ(twCountOf(log.Text(), "Warning : Setting meta value that didn't previously exist so adding record.\n"), 1);
}

TEST_F(fwMetaValuesTest, LongValuesAreCutWithOneWarning)
{
    twLogCapture log;
    const std::string value(40, 'v');
    Meta().SetMetaValue("long", value.c_str());
    // A 32-byte field holds 31 characters and the closing zero. The 40 characters given need 41
    // bytes, which is the figure in the warning.
    EXPECT_EQ(std::string(Meta().GetMetaValue("long")), std::string(31, 'v'));
    EXPECT_EQ(twCountOf(log.Text(), "Truncating value of field 'Value' (41 > 32)"), 1);
    EXPECT_EQ(twCountOf(log.Text(), "Truncating"), 1);
}

TEST_F(fwMetaValuesTest, LongNamesMatchTheirStoredCutForm)
{
    const std::string name(40, 'n');
    // The lookup has to cut the name just as storing does. If it compared all 40 characters with
    // the stored 31, no call would find the earlier record and three records would result instead
    // of one.
    Meta().SetMetaValue(name.c_str(), "1");
    Meta().SetMetaValue(name.c_str(), "2");
    Meta().SetMetaValue(name.c_str(), "3");
    EXPECT_EQ(Meta().GetMetaValueCount(), 1u);
    EXPECT_STREQ(Meta().GetMetaValue(name.c_str()), "3");
    EXPECT_EQ(std::string(Meta().GetMetaValueName(0)), std::string(31, 'n'));
    // Names that share their first 31 characters are one meta value.
    EXPECT_STREQ(Meta().GetMetaValue((std::string(31, 'n') + "x").c_str()), "3");
    Meta().RemoveMetaValue(name.c_str());
    EXPECT_STREQ(Meta().GetMetaValue(name.c_str()), "");
}

TEST_F(fwMetaValuesTest, ColonsNameAField)
{
    Meta().SetMetaValue("plain", "p");
    // The part before the colon picks the field to search, so this finds the record whose Name is
    // "plain". "Other" is not a field of the table and finds nothing.
    EXPECT_STREQ(Meta().GetMetaValue("Name:plain"), "p");
    EXPECT_STREQ(Meta().GetMetaValue("Other:plain"), "");
    // A name with a colon is looked up as a key, so each set adds a record.
    Meta().SetMetaValue("ui:page", "1");
    Meta().SetMetaValue("ui:page", "2");
    // One record for "plain" and two for "ui:page", since "ui" is no field and the second call
    // could not find the first one's record.
    EXPECT_EQ(Meta().GetMetaValueCount(), 3u);
}

TEST_F(fwMetaValuesTest, RemovedValuesKeepTheirSlots)
{
    Meta().SetMetaValue("a", "1");
    Meta().SetMetaValue("b", "2");
    Meta().RemoveMetaValue("a");
    EXPECT_STREQ(Meta().GetMetaValue("a"), "");
    EXPECT_EQ(Meta().GetMetaValueCount(), 2u);
    EXPECT_STREQ(Meta().GetMetaValueName(0), "a");
    Meta().SetMetaValue("a", "3");
    // Slot 0 still holds the removed "a" and slot 1 holds "b"; the new "a" goes into slot 2. The
    // count therefore includes removed values, and a name read by index may belong to one.
    EXPECT_EQ(Meta().GetMetaValueCount(), 3u);
    EXPECT_STREQ(Meta().GetMetaValue("a"), "3");
}

TEST_F(fwMetaValuesTest, ANameIndexPastTheCountIsFatal)
{
    twCrashDirectory crashDirectory;
    Meta().SetMetaValue("a", "1");
    // Valid indexes run from 0 to count - 1, so with one value index 1 is already out of range.
    // The backslashes make the parentheses literal in the regular expression.
    EXPECT_DEATH(Meta().GetMetaValueName(1), "Invalid fwTable \\(MetaValues\\) access: 1 >= 1");
}
