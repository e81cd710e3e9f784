#pragma once
// The filters of a results table, as database data ("global/network/Filters"): a named set of
// filters, each testing one statistic column against the value of the option the player chose.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "String/CR_String.h"

class dbFolder;

// The columns of the statistics table a filter may test, in column order.
enum FilterOptionsEnum : int32_t
{
    FilterOptions_PlayerID = 0,
    FilterOptions_Position = 1,
    FilterOptions_Team = 2,
    FilterOptions_GamerTag = 3,
    FilterOptions_Kills = 4,
    FilterOptions_AI = 5,
    FilterOptions_Assists = 6,
    FilterOptions_Deaths = 7,
    FilterOptions_Exp = 8,
};
constexpr int32_t FilterOptions_Count = 9;

enum FilterComparisonEnum : int32_t
{
    FilterComparison_Equals = 0,
    FilterComparison_NotEquals = 1,
    // Both keep a value equal to the filter's.
    FilterComparison_Greater = 2,
    FilterComparison_Lesser = 3,
};
constexpr int32_t FilterComparison_Count = 4;

// The filter value that restricts nothing.
constexpr int32_t mmFilter_NoRestriction = -1;

// Whether a row whose statistic is value is left out by the test (comparison, filterValue); a
// comparison outside the four leaves nothing out.
bool mmFilter_Excludes(int32_t value, int32_t comparison, int32_t filterValue);

class mmFilterOption : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    mmFilterOption() = default;
    mmFilterOption(const mmFilterOption& other) = default;
    mmFilterOption& operator=(const mmFilterOption& other) = default;
    ~mmFilterOption() override {}

    int32_t FilterValue = 0;
    // The option's text key.
    crString DisplayName;
};

class mmFilterEntry : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    mmFilterEntry() = default;
    mmFilterEntry(const mmFilterEntry& other) = default;
    mmFilterEntry& operator=(const mmFilterEntry& other) = default;
    ~mmFilterEntry() override {}

    // The option after the chosen one (after the last: the first); nothing without options.
    void SelectNextOption();
    // The option before the chosen one (before the first: the last; no match: the last).
    void SelectPreviousOption();
    // The first option when none is chosen yet (an empty DisplayName); false without options.
    bool EnsureOption();
    const mmFilterOption& GetCurrentOption() const { return m_current; }
    void SetCurrentOption(const mmFilterOption& option) { m_current = option; }
    // The statistic column, or -1 when StatToFilter is not one of the columns.
    int32_t GetColumn() const;

    // The label's text key; it also names the filter's option table.
    crString FilterDisplayName;
    FilterOptionsEnum StatToFilter = FilterOptions_PlayerID;
    FilterComparisonEnum ComparisonMethod = FilterComparison_Equals;
    dbVector<mmFilterOption> FilterOptions;

private:
    int32_t IndexOfCurrent() const;

    mmFilterOption m_current;
};

class mmFilterEntries : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }
    ~mmFilterEntries() override {}

    // The entry whose FilterDisplayName is the name; null for none.
    mmFilterEntry* FindEntry(const char* name);

    dbVector<mmFilterEntry> Filters;
};

// The set of that name in the folder, null when it is missing or of another type.
mmFilterEntries* mmFilterEntries_Find(const dbFolder* folder, const char* name);
