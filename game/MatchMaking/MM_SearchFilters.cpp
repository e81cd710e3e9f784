/*
 * Registers the filter data types with the database and implements the choice of an option and the
 * row test. A set is found in a folder, an entry in the set by its label key, and the entry then
 * steps through its options, holding the chosen one as a copy. The row test takes plain numbers
 * and needs none of these objects.
 */
#include "MatchMaking/MM_SearchFilters.h"

#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(mmFilterOption, dbNamedObject)
{
    DB_ATTRIBUTE(FilterValue);
    DB_ATTRIBUTE(DisplayName);
}

DB_REGISTER_CLASS(mmFilterEntry, dbNamedObject)
{
    DB_ATTRIBUTE(FilterDisplayName);
    DB_ATTRIBUTE(StatToFilter);
    DB_ATTRIBUTE(ComparisonMethod);
    DB_ATTRIBUTE(FilterOptions);
}

DB_REGISTER_CLASS(mmFilterEntries, dbNamedObject)
{
    DB_ATTRIBUTE(Filters);
}

// These names run in the order of the enum's values, 0 for PlayerID to 8 for Exp, so keep the two
// lists in step.
DB_REGISTER_ENUM(FilterOptionsEnum, "PlayerID", "Position", "Team", "GamerTag", "Kills", "AI", "Assists", "Deaths",
                 "Exp");
DB_REGISTER_ENUM(FilterComparisonEnum, "Equals", "NotEquals", "Greater", "Lesser");

bool mmFilter_Excludes(int32_t value, int32_t comparison, int32_t filterValue)
{
    // This comes before the comparison, so Equals with -1 keeps a row of 5, and no filter can test
    // for -1 itself.
    if (filterValue == mmFilter_NoRestriction)
        return false;
    switch (comparison)
    {
    case FilterComparison_Equals:
        return value != filterValue;
    case FilterComparison_NotEquals:
        return value == filterValue;
    // With a filter value of 10, a row of 9 is left out while 10 and 11 stay.
    case FilterComparison_Greater:
        return value < filterValue;
    case FilterComparison_Lesser:
        return value > filterValue;
    default:
        return false;
    }
}

dbObjectType* mmFilterOption::GetStaticObjectType()
{
    return dbClassTypeCache<mmFilterOption>::Get();
}

dbObjectType* mmFilterEntry::GetStaticObjectType()
{
    return dbClassTypeCache<mmFilterEntry>::Get();
}

dbObjectType* mmFilterEntries::GetStaticObjectType()
{
    return dbClassTypeCache<mmFilterEntries>::Get();
}

// Matches on FilterValue alone and takes the first hit, so stepping relies on the values within an
// entry being distinct.
int32_t mmFilterEntry::IndexOfCurrent() const
{
    for (int32_t i = 0; i < FilterOptions.GetSize(); ++i)
        if (FilterOptions[size_t(i)].FilterValue == m_current.FilterValue)
            return i;
    return -1;
}

void mmFilterEntry::SelectNextOption()
{
    const int32_t count = FilterOptions.GetSize();
    if (count == 0)
        return;
    // A chosen value no option has steps to the first.
    const int32_t at = IndexOfCurrent();
    m_current = FilterOptions[size_t(at < 0 ? 0 : (at + 1) % count)];
}

void mmFilterEntry::SelectPreviousOption()
{
    const int32_t count = FilterOptions.GetSize();
    if (count == 0)
        return;
    const int32_t at = IndexOfCurrent();
    // With three options, index 2 goes to 1, while 0 and -1 both go to 2.
    m_current = FilterOptions[size_t(at <= 0 ? count - 1 : at - 1)];
}

bool mmFilterEntry::EnsureOption()
{
    if (FilterOptions.GetSize() == 0)
        return false;
    // A default choice already has FilterValue 0, which a real option may have too, so the empty
    // name is the sign that nothing is chosen.
    if (m_current.DisplayName.empty())
        m_current = FilterOptions[0];
    return true;
}

int32_t mmFilterEntry::GetColumn() const
{
    const int32_t column = int32_t(StatToFilter);
    // Data may hold a number outside the enum; the check keeps it from serving as a column index.
    return column >= 0 && column < FilterOptions_Count ? column : -1;
}

mmFilterEntry* mmFilterEntries::FindEntry(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The first exact, case-sensitive match wins. The result points into Filters, so a step made
    // through it changes the set itself.
    for (int32_t i = 0; i < Filters.GetSize(); ++i)
        if (std::strcmp(Filters[size_t(i)].FilterDisplayName.c_str(), name) == 0)
            return &Filters[size_t(i)];
    return nullptr;
}

mmFilterEntries* mmFilterEntries_Find(const dbFolder* folder, const char* name)
{
    if (folder == nullptr || name == nullptr)
        return nullptr;
    dbNamedObject* object = folder->FindObjectByPath(name);
    // Types must be identical here, so a derived type is refused, unlike in mmUiScreen_Cast; this
    // makes the cast below valid.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        object->GetObjectType() != mmFilterEntries::GetStaticObjectType())
        return nullptr;
    return static_cast<mmFilterEntries*>(object);
}
