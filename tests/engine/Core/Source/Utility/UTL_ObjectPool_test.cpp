/*
 * Checks a fixed-capacity object pool: the order in which objects go out, the reset of a returned
 * object, the free count and low-water mark, where the storage lives, and two fatal errors. Each
 * test builds its own pool and calls Initialise before the first Allocate.
 */
#include "Utility/UTL_ObjectPool.h"

#include <gtest/gtest.h>

#include <string>

#include "../Memory/MEM_TestSupport.h"
#include "Memory/MEM_Memory.h"
#include "TW_CrashDirectory.h"

namespace
{
struct utlTestLinker
{
    int value = 0;
    std::string name;
};
}  // namespace

TEST(utlObjectPool, ObjectsComeLastFirstAndGoBackReset)
{
    utlObjectPool<utlTestLinker> pool("linkers");
    pool.Initialise(3);
    EXPECT_EQ(pool.GetCapacity(), 3u);
    EXPECT_EQ(pool.GetFreeCount(), 3u);
    utlTestLinker* third = pool.Allocate();
    utlTestLinker* second = pool.Allocate();
    utlTestLinker* first = pool.Allocate();
    // Slots go out from the highest address down: of three, slot 2 is third, slot 1 is second and
    // slot 0 is first.
    EXPECT_EQ(second, third - 1);
    EXPECT_EQ(first, third - 2);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    second->value = 42;
    second->name.assign(100, 'x');
    pool.Free(second);
    utlTestLinker* again = pool.Allocate();
    EXPECT_EQ(again, second);
    EXPECT_EQ(again->value, 0);
    EXPECT_TRUE(again->name.empty());
    pool.Free(again);
    pool.Free(first);
    pool.Free(third);
}

TEST(utlObjectPool, TheLowWaterMarkIsTheFewestFreeObjectsSeen)
{
    utlObjectPool<int> pool("ints");
    pool.Initialise(5);
    int* taken[3];
    for (int*& object : taken)
        object = pool.Allocate();
    for (int* object : taken)
        pool.Free(object);
    EXPECT_EQ(pool.GetFreeCount(), 5u);
    // Three of the five objects were out at once, which left 2 free. Giving them back raises the
    // free count to 5 but leaves this mark alone.
    EXPECT_EQ(pool.GetLowWaterMark(), 2u);
}

TEST(utlObjectPool, ObjectsLiveInThePoolCurrentAtConstruction)
{
    memTestRealPools realPools;
    memTestRegion region(1 << 16);
    memPool objects("objects", region.Base(), region.Size(), -1);
    objects.Push();
    // The object pool picks its memory pool here, so Initialise still draws on "objects" after the
    // Pop.
    utlObjectPool<int> pool("placed");
    objects.Pop();
    pool.Initialise(4);  // another pool is current now
    int* object = pool.Allocate();
    EXPECT_EQ(mem_FindPoolOfAddress(object), objects.GetIndex());
    pool.Free(object);
}

TEST(utlObjectPoolDeathTest, ExhaustionIsFatal)
{
    twCrashDirectory crashDirectory;
    utlObjectPool<int> pool("tiny");
    pool.Initialise(2);
    pool.Allocate();
    pool.Allocate();
    EXPECT_DEATH(pool.Allocate(), "Ran out of objects while allocating from an object pool \\(tiny\\).");
}

TEST(utlObjectPoolDeathTest, AnImpossibleCapacityIsFatal)
{
    twCrashDirectory crashDirectory;
    utlObjectPool<int> pool("huge");
    // With 4-byte ints this asks for 4 GiB. The parentheses are escaped because the expected
    // message is a regular expression.
    EXPECT_DEATH(pool.Initialise(1u << 30), "Ran out of memory while initialising an object pool \\(huge\\)");
}
