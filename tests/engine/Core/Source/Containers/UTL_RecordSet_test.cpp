/*
 * Checks utlRecordSet, a fixed-size pool that hands out record pointers with Take and gets them
 * back by index with Release or by pointer with GiveBack. Startup makes the records, StartupOver
 * uses the caller's array, and Shutdown ends either. The pointers in use fill the first m_count
 * places of m_list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Containers/UTL_RecordSet.h"

namespace
{
struct Record
{
    int value = 0;
};

std::vector<Record*> InUse(const utlRecordSet<Record>& set)
{
    return std::vector<Record*>(set.m_list, set.m_list + set.m_count);
}
}  // namespace

TEST(utlRecordSet, TakesInOrderUntilFullThenNothing)
{
    utlRecordSet<Record> set;
    set.Startup(3);
    EXPECT_EQ(set.GetFreeCount(), 3);
    EXPECT_EQ(set.Take(), &set.m_records[0]);
    EXPECT_EQ(set.Take(), &set.m_records[1]);
    EXPECT_EQ(set.Take(), &set.m_records[2]);
    EXPECT_TRUE(set.IsFull());
    EXPECT_EQ(set.Take(), nullptr);
    EXPECT_EQ(set.m_count, 3);
    set.Shutdown();
    EXPECT_EQ(set.m_capacity, 0);
    EXPECT_EQ(set.Take(), nullptr);
}

// Releasing by index keeps the records in use packed at the front, and the released
// record is the next one taken.
TEST(utlRecordSet, ReleaseKeepsTheRecordsInUsePacked)
{
    utlRecordSet<Record> set;
    set.Startup(4);
    Record* a = set.Take();
    Record* b = set.Take();
    Record* c = set.Take();
    // The last pointer in use takes the freed place: {a, b, c} becomes {c, b}, with a waiting just
    // behind. An index may therefore mean another record after a Release.
    set.Release(0);
    EXPECT_EQ(InUse(set), (std::vector<Record*>{c, b}));
    set.Release(1);
    EXPECT_EQ(InUse(set), (std::vector<Record*>{c}));
    EXPECT_EQ(set.Take(), b);
    EXPECT_EQ(set.Take(), a);
    EXPECT_EQ(set.Take(), &set.m_records[3]);
    EXPECT_EQ(set.Take(), nullptr);
    set.Shutdown();
}

// Records given back come out again last in, first out, and none is lost or doubled.
TEST(utlRecordSet, GiveBackIsLastInFirstOutOverCallerRecords)
{
    Record records[3];
    utlRecordSet<Record> set;
    set.StartupOver(records, 3);
    Record* taken[3] = {set.Take(), set.Take(), set.Take()};
    set.GiveBack(taken[0]);
    set.GiveBack(taken[2]);
    EXPECT_EQ(set.GetFreeCount(), 2);
    EXPECT_EQ(set.Take(), taken[2]);
    EXPECT_EQ(set.Take(), taken[0]);
    EXPECT_EQ(set.Take(), nullptr);
    set.Shutdown();  // the caller's records are not freed
    EXPECT_EQ(records[0].value, 0);
}

TEST(utlRecordSet, ResetGivesEverythingBackInTheStartingOrder)
{
    utlRecordSet<Record> set;
    set.Startup(3);
    Record* a = set.Take();
    set.Take();
    set.Release(0);
    set.Take();
    set.Take();
    // The list now holds records 1, 0, 2, so setting the count to zero would not be enough: the
    // next Take would give record 1.
    set.Reset();
    EXPECT_EQ(set.GetFreeCount(), 3);
    EXPECT_EQ(set.Take(), a);
    EXPECT_EQ(set.Take(), &set.m_records[1]);
    EXPECT_EQ(set.Take(), &set.m_records[2]);
    set.Shutdown();
}

TEST(utlRecordSet, NoRecordsForAnEmptyOrNegativeCapacity)
{
    // Both capacities give a set of no records, on which Take and Shutdown still work.
    for (int32_t capacity : {0, -5})
    {
        utlRecordSet<Record> set;
        set.Startup(capacity);
        EXPECT_EQ(set.m_capacity, 0);
        EXPECT_EQ(set.Take(), nullptr);
        set.Shutdown();
    }
    utlRecordSet<Record> over;
    // A null array counts as no records, even with a capacity of 4.
    over.StartupOver(nullptr, 4);
    EXPECT_EQ(over.Take(), nullptr);
    over.Shutdown();
}
