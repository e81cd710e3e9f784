// The results tables' filters: their records and enumerations, the comparisons, the stepping
// through a filter's options and the set the game data holds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "FI_TestSupport.h"
#include "MatchMaking/MM_SearchFilters.h"

namespace
{
// Follows the results filters from their registered types, through the comparison and stepping
// rules, to the set loaded from the game data. The first tests work on entries built in memory,
// with Option() making the choices to step through. The last one reads real files, so it needs
// TW_SOURCE_DIR in the environment, and it loads them into a folder of the shared object manager
// that it must empty again.
TEST(mmSearchFilters, TheRecordsAndEnumerationsAreRegisteredByName)
{
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    for (const char* name : {"mmFilterOption", "mmFilterEntry", "mmFilterEntries"})
    {
        const dbObjectType* type = types->FindObjectType(name);
        ASSERT_NE(type, nullptr) << name;
        EXPECT_STREQ(type->GetBaseTypeName(), "dbNamedObject") << name;
    }
    // The lookup by name and the class's own accessor must yield the very same type object, not
    // two that look alike.
    EXPECT_EQ(types->FindObjectType("mmFilterEntry"), mmFilterEntry::GetStaticObjectType());

    // The two enumerations read and write their values by name.
    dbObjectType* entryType = mmFilterEntry::GetStaticObjectType();
    dbAttributeType* stat = entryType->FindAttribute("StatToFilter");
    dbAttributeType* comparison = entryType->FindAttribute("ComparisonMethod");
    ASSERT_NE(stat, nullptr);
    ASSERT_NE(comparison, nullptr);
    const char* stats[] = {"PlayerID", "Position", "Team", "GamerTag", "Kills", "AI", "Assists", "Deaths", "Exp"};
    mmFilterEntry entry;
    char text[32];
    // The enumeration's count bounds an index into stats, so a new enumerator needs its name added
    // to that array at the same position.
    for (int32_t value = 0; value < FilterOptions_Count; ++value)
    {
        ASSERT_TRUE(stat->SetFromText(&entry, stats[value], nullptr)) << stats[value];
        // Written as text but read through the C++ member, which ties each name to its number:
        // "Team" must store 2, and then read back as "Team".
        EXPECT_EQ(int32_t(entry.StatToFilter), value);
        ASSERT_TRUE(stat->GetAsText(&entry, text, sizeof(text)));
        EXPECT_STREQ(text, stats[value]);
    }
    const char* comparisons[] = {"Equals", "NotEquals", "Greater", "Lesser"};
    for (int32_t value = 0; value < FilterComparison_Count; ++value)
    {
        ASSERT_TRUE(comparison->SetFromText(&entry, comparisons[value], nullptr)) << comparisons[value];
        EXPECT_EQ(int32_t(entry.ComparisonMethod), value);
        ASSERT_TRUE(comparison->GetAsText(&entry, text, sizeof(text)));
        EXPECT_STREQ(text, comparisons[value]);
    }
}

// Greater and Lesser keep a value equal to the filter's; -1 restricts nothing.
TEST(mmSearchFilters, TheComparisons)
{
    struct Case
    {
        int32_t value;
        int32_t comparison;
        int32_t filterValue;
        bool excluded;
    };
    // Each row reads value, comparison, filter value, excluded. Greater with 10 keeps 10 and drops
    // 9; Lesser with 10 keeps 10 and drops 11. The row with -1 on both sides shows that "no
    // restriction" wins over the comparison, as NotEquals alone would drop an equal value.
    // Comparison 7 is none of the four and excludes nothing.
    const Case cases[] = {
        {1, FilterComparison_Equals, 1, false},     {2, FilterComparison_Equals, 1, true},
        {1, FilterComparison_NotEquals, 1, true},   {2, FilterComparison_NotEquals, 1, false},
        {10, FilterComparison_Greater, 10, false},  {9, FilterComparison_Greater, 10, true},
        {11, FilterComparison_Greater, 10, false},  {10, FilterComparison_Lesser, 10, false},
        {11, FilterComparison_Lesser, 10, true},    {9, FilterComparison_Lesser, 10, false},
        {5, FilterComparison_Equals, -1, false},    {5, FilterComparison_Greater, -1, false},
        {-1, FilterComparison_NotEquals, -1, false}, {3, 7, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mmFilter_Excludes(c.value, c.comparison, c.filterValue), c.excluded)
            << c.value << " " << c.comparison << " " << c.filterValue;
}

mmFilterOption Option(int32_t value, const char* name)
{
    mmFilterOption option;
    option.FilterValue = value;
    option.DisplayName = crString(name);
    return option;
}

// Stepping wraps both ways; the first option is taken when none is chosen.
TEST(mmSearchFilters, SteppingThroughTheOptionsWraps)
{
    mmFilterEntry entry;
    // With no options there is nothing to choose: EnsureOption reports false, and stepping either
    // way must leave the current option blank.
    EXPECT_FALSE(entry.EnsureOption());
    entry.SelectNextOption();
    entry.SelectPreviousOption();
    EXPECT_TRUE(entry.GetCurrentOption().DisplayName.empty());

    entry.FilterOptions.push_back(Option(-1, "IDS_Any"));
    entry.FilterOptions.push_back(Option(1, "IDS_filter_allies"));
    entry.FilterOptions.push_back(Option(2, "IDS_filter_axis"));
    ASSERT_TRUE(entry.EnsureOption());
    EXPECT_EQ(entry.GetCurrentOption().FilterValue, -1);
    EXPECT_STREQ(entry.GetCurrentOption().DisplayName.c_str(), "IDS_Any");
    // Starting from -1, the third step wraps from the last option to the first, and the fourth
    // shows that stepping carries on normally after the wrap.
    const int32_t forward[] = {1, 2, -1, 1};
    for (int32_t expected : forward)
    {
        entry.SelectNextOption();
        EXPECT_EQ(entry.GetCurrentOption().FilterValue, expected);
    }
    // Continues from 1, where the forward steps ended, so the wrap to the last option comes at the
    // second step.
    const int32_t backward[] = {-1, 2, 1, -1};
    for (int32_t expected : backward)
    {
        entry.SelectPreviousOption();
        EXPECT_EQ(entry.GetCurrentOption().FilterValue, expected);
    }
    EXPECT_STREQ(entry.GetCurrentOption().DisplayName.c_str(), "IDS_Any");
    // A chosen option keeps itself; a value no option has steps back to the last.
    EXPECT_TRUE(entry.EnsureOption());
    EXPECT_EQ(entry.GetCurrentOption().FilterValue, -1);
    // SetCurrentOption takes an option that is not in the list, so stepping must cope with a
    // current value it cannot find.
    entry.SetCurrentOption(Option(7, "IDS_unknown"));
    entry.SelectPreviousOption();
    EXPECT_EQ(entry.GetCurrentOption().FilterValue, 2);
    // Set again because the step before moved to 2; from there the next step would reach -1 by
    // ordinary wrapping and prove nothing about unknown values.
    entry.SetCurrentOption(Option(7, "IDS_unknown"));
    entry.SelectNextOption();
    EXPECT_EQ(entry.GetCurrentOption().FilterValue, -1);

    // A statistic outside the nine columns names no column (the screen then refuses the filter).
    for (int32_t stat : {0, 8})
    {
        // 0 and 8 are the two ends of the valid range, where the column equals the statistic's
        // number; -1 and 9 below lie just outside it.
        entry.StatToFilter = FilterOptionsEnum(stat);
        EXPECT_EQ(entry.GetColumn(), stat);
    }
    for (int32_t stat : {-1, 9, 1000})
    {
        entry.StatToFilter = FilterOptionsEnum(stat);
        EXPECT_EQ(entry.GetColumn(), -1) << stat;
    }
    entry.StatToFilter = FilterOptions_Team;

    // A copy carries the options and the choice.
    const mmFilterEntry copy = entry;
    EXPECT_EQ(copy.FilterOptions.GetSize(), 3);
    EXPECT_EQ(copy.GetCurrentOption().FilterValue, -1);
}

// The game data's set: found by name and type, every entry a column with options starting at
// "no restriction"; an object of another type under the name counts as missing.
TEST(mmSearchFilters, TheGameDataHoldsTheDebriefFilters)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    // Ends the test when the variable is unset, since a std::string must not be built from a null
    // pointer further down.
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("/test/filters/data");
    struct Emptied
    {
        dbFolder* folder;
        // Runs on every way out, including an early return from a failed ASSERT. The folder
        // belongs to the shared object manager, so its objects would otherwise outlive the test.
        ~Emptied() { folder->DeleteObjects(); }
    } emptied{folder};
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(
        types, folder, (std::string(source) + "/data/databases/global/network/Filters").c_str(), false));
    mmFilterEntries* filters = mmFilterEntries_Find(folder, "DebriefScreenFilters");
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->Filters.GetSize(), 3);
    bool team = false;
    for (int32_t i = 0; i < filters->Filters.GetSize(); ++i)
    {
        const mmFilterEntry& entry = filters->Filters[size_t(i)];
        SCOPED_TRACE(entry.FilterDisplayName.c_str());
        // Expects the address of the element itself, not of an equal one, so two entries sharing a
        // display name would fail here for the later of them.
        EXPECT_EQ(filters->FindEntry(entry.FilterDisplayName.c_str()), &entry);
        EXPECT_GE(entry.GetColumn(), 0);
        // At least two options: the unrestricted one and one that really filters. It also guards
        // the read of element 0 below.
        ASSERT_GE(entry.FilterOptions.GetSize(), 2);
        // EnsureOption takes the first option when none is chosen, so this order is what makes a
        // fresh filter restrict nothing.
        EXPECT_EQ(entry.FilterOptions[0].FilterValue, mmFilter_NoRestriction);
        // Remembers whether some entry filters on the team by equality; it may stand anywhere in
        // the set.
        team = team || (entry.StatToFilter == FilterOptions_Team && entry.ComparisonMethod == FilterComparison_Equals);
    }
    EXPECT_TRUE(team);
    EXPECT_EQ(filters->FindEntry("IDS_no_such_filter"), nullptr);
    EXPECT_EQ(filters->FindEntry(nullptr), nullptr);

    EXPECT_EQ(mmFilterEntries_Find(folder, "NoSuchFilters"), nullptr);
    EXPECT_EQ(mmFilterEntries_Find(nullptr, "DebriefScreenFilters"), nullptr);
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(
        types, folder,
        "<?xml version=\"1.0\"?><dbNamedObject name=\"WrongFilters\" type=\"mmFilterOption\">"
        "<dbAttribute name=\"FilterValue\" value=\"3\" /></dbNamedObject>"));
    // Proves the object is in the folder, so that the null below comes from its type and not from
    // a failed load.
    ASSERT_NE(folder->FindObject("WrongFilters"), nullptr);
    EXPECT_EQ(mmFilterEntries_Find(folder, "WrongFilters"), nullptr);
}
} // namespace
