/*
 * Checks that plain, array, nothrow, aligned and zero-size new draw on the pool pushed last, and
 * that a request this pool cannot meet gives null. Each test pops its pool before checking
 * anything, so that what gtest allocates stays out of the pool under test. Blocks are deleted
 * after the pop, so delete has to find the pool from the block itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "../MEM_TestSupport.h"
#include "Memory/MEM_Memory.h"

namespace
{
// An alignment above the default makes the compiler call the align_val_t operators; the size
// rounds up from 300 to 512, so later elements of an array stay aligned too.
struct alignas(256) memTestAligned
{
    char bytes[300];
};

struct memTestWidget
{
    // Writes the whole object, so running it on a null result would crash.
    memTestWidget() { memset(bytes, 1, sizeof(bytes)); }
    char bytes[100000];
};

class memNewDeleteTest : public memPoolTest
{
};
}  // namespace

TEST_F(memNewDeleteTest, EveryVariantGoesThroughTheCurrentPool)
{
    const int32_t pool = MakeSpacePool("new", 1 << 20);
    const size_t empty = mem_GetTotalCommit(pool);
    mem_PushPool(pool);
    int* single = new int(5);
    char* array = new char[100];
    char* nothrow = new (std::nothrow) char[50];
    int* nothrowSingle = new (std::nothrow) int;
    memTestAligned* aligned = new memTestAligned;
    memTestAligned* alignedArray = new memTestAligned[3];
    memTestAligned* alignedNothrow = new (std::nothrow) memTestAligned;
    // Zero-size requests still need addresses of their own, hence two of them to compare.
    char* empty1 = new char[0];
    char* empty2 = new char[0];
    mem_PopPool();

    for (void* block : {static_cast<void*>(single), static_cast<void*>(array), static_cast<void*>(nothrow),
                        static_cast<void*>(nothrowSingle), static_cast<void*>(aligned),
                        static_cast<void*>(alignedArray), static_cast<void*>(alignedNothrow),
                        static_cast<void*>(empty1), static_cast<void*>(empty2)})
        EXPECT_EQ(mem_FindPoolOfAddress(block), pool);
    for (const void* block : {static_cast<const void*>(aligned), static_cast<const void*>(alignedArray),
                              static_cast<const void*>(alignedNothrow)})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 256, 0u);
    EXPECT_NE(empty1, empty2);

    delete single;
    delete[] array;
    ::operator delete[](nothrow, std::nothrow);
    ::operator delete(nothrowSingle, sizeof(int));
    delete aligned;
    delete[] alignedArray;
    ::operator delete(alignedNothrow, std::align_val_t(256), std::nothrow);
    delete[] empty1;
    ::operator delete[](empty2, size_t(0));
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
}

TEST_F(memNewDeleteTest, AFailedAllocationAnswersNullInsteadOfThrowing)
{
    // A full pool without fallback answers null once (afterwards it is overflowed and tries
    // its fallback first), so each request gets a pool of its own.
    auto tinyPool = [this](const char* name) {
        const int32_t pool = MakeSpacePool(name, 4096);
        mem_SetPoolFallbackAllowed(pool, false);
        return pool;
    };
    // The pool is built before it is pushed, so the region and list entries that MakeSpacePool
    // allocates do not come out of its 4096 bytes.
    mem_PushPool(tinyPool("array"));
    char* array = new char[100000];
    mem_PopPool();
    // The constructor does not run on a null result (the build keeps new's null checks).
    mem_PushPool(tinyPool("widget"));
    memTestWidget* widget = new memTestWidget;
    mem_PopPool();
    mem_PushPool(tinyPool("nothrow"));
    void* nothrow = ::operator new(100000, std::nothrow);
    mem_PopPool();
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(widget, nullptr);
    EXPECT_EQ(nothrow, nullptr);
}
