#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Memory/MEM_Memory.h"
#include "String/CR_String.h"
#include "String/CR_StringTemplate.inl"
#include "TW_TestSupport.h"

// Allocator that records every buffer and lets a test choose the "current pool".
struct twRecordingAllocator
{
    static inline int32_t currentPool = 0;
    static inline std::map<void*, int32_t> live; // block -> pool
    static inline int allocations = 0;
    static inline int frees = 0;

    static void* Allocate(size_t bytes, int32_t pool)
    {
        void* block = std::malloc(bytes);
        live[block] = pool;
        ++allocations;
        return block;
    }
    static void Free(void* block)
    {
        EXPECT_EQ(1u, live.erase(block)) << "freeing a block that is not live";
        ++frees;
        std::free(block);
    }
    static int32_t GetCurrentPool() { return currentPool; }

    static void Reset()
    {
        currentPool = 0;
        allocations = 0;
        frees = 0;
    }
};

template class crStringTemplate<char, twRecordingAllocator, std::char_traits<char>>;
using tsString = crStringTemplate<char, twRecordingAllocator, std::char_traits<char>>;

class crStringTest : public ::testing::Test
{
protected:
    void SetUp() override { twRecordingAllocator::Reset(); }
    void TearDown() override { EXPECT_TRUE(twRecordingAllocator::live.empty()) << "buffers leaked"; }

    static int32_t PoolOf(const tsString& s)
    {
        auto it = twRecordingAllocator::live.find(const_cast<char*>(s.c_str()) - sizeof(crStringBuffer));
        return it == twRecordingAllocator::live.end() ? -1 : it->second;
    }
};

TEST_F(crStringTest, BorrowedAndCopiedConstruction)
{
    static const char text[] = "abc";
    const tsString borrowed(text, false);
    EXPECT_EQ(4, borrowed.GetLengthField());
    EXPECT_FALSE(borrowed.IsPooled());
    EXPECT_EQ(text, borrowed.c_str());
    EXPECT_EQ(3u, borrowed.size());
    EXPECT_EQ(0, twRecordingAllocator::allocations);

    const tsString copied(text, true);
    EXPECT_TRUE(copied.HasBuffer());
    EXPECT_NE(text, copied.c_str());
    EXPECT_STREQ("abc", copied.c_str());
    EXPECT_EQ(8u, copied.capacity());
    EXPECT_EQ(1u, copied.GetReferenceCount());

    const tsString empty;
    EXPECT_EQ(0, empty.GetLengthField());
    EXPECT_TRUE(empty.IsPooled());
    EXPECT_STREQ("", empty.c_str());
    EXPECT_EQ(0u, empty.size());

    const tsString borrowedEmpty("", false);
    EXPECT_EQ(1, borrowedEmpty.GetLengthField());
    EXPECT_TRUE(borrowedEmpty.empty());
}

TEST_F(crStringTest, CopiesShareWithinAPoolAndCopyAcrossPools)
{
    twRecordingAllocator::currentPool = 3;
    tsString a("hello", true);
    tsString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(2u, a.GetReferenceCount());
    EXPECT_EQ(1, twRecordingAllocator::allocations);

    twRecordingAllocator::currentPool = 5;
    tsString c(a);
    EXPECT_NE(a.c_str(), c.c_str());
    EXPECT_STREQ("hello", c.c_str());
    EXPECT_EQ(6u, c.capacity()) << "a cross-pool copy takes exactly the length";
    EXPECT_EQ(5, PoolOf(c));
    EXPECT_EQ(3, PoolOf(a));
    EXPECT_EQ(2u, a.GetReferenceCount());

    // Assignment uses the target's own pool.
    tsString d; // pool 5
    d = b;      // b is in pool 3: copied into pool 5
    EXPECT_NE(b.c_str(), d.c_str());
    EXPECT_EQ(5, PoolOf(d));
    tsString e; // pool 5
    e = c;      // same pool: shared
    EXPECT_EQ(c.c_str(), e.c_str());
    EXPECT_EQ(2u, c.GetReferenceCount());

    // Borrowed texts are borrowed again, never copied.
    static const char literal[] = "lit";
    const tsString f(literal, false);
    const tsString g(f);
    EXPECT_EQ(literal, g.c_str());
    EXPECT_FALSE(g.IsPooled());
}

TEST_F(crStringTest, CopyOnWriteLeavesSharersAlone)
{
    tsString a("abc", true);
    tsString b(a);
    tsString c(a);
    ASSERT_EQ(3u, a.GetReferenceCount());

    b.AppendChar('d');
    EXPECT_STREQ("abcd", b.c_str());
    EXPECT_STREQ("abc", a.c_str());
    EXPECT_STREQ("abc", c.c_str());
    EXPECT_EQ(2u, a.GetReferenceCount());
    EXPECT_EQ(1u, b.GetReferenceCount());

    c.Erase(0, 1);
    EXPECT_STREQ("bc", c.c_str());
    EXPECT_STREQ("abc", a.c_str());
    EXPECT_EQ(1u, a.GetReferenceCount());

    // Borrowed text is copied only when modified.
    char text[] = "xyz";
    tsString d(text, false);
    d.AppendChar('!');
    EXPECT_STREQ("xyz", text);
    EXPECT_STREQ("xyz!", d.c_str());
}

TEST_F(crStringTest, LastSharerFreesTheBuffer)
{
    auto* a = new tsString("shared", true);
    auto* b = new tsString(*a);
    auto* c = new tsString(*a);
    EXPECT_EQ(1, twRecordingAllocator::allocations);
    delete a;
    delete b;
    EXPECT_EQ(0, twRecordingAllocator::frees);
    EXPECT_EQ(1u, c->GetReferenceCount());
    EXPECT_STREQ("shared", c->c_str());
    delete c;
    EXPECT_EQ(1, twRecordingAllocator::frees);

    // A run of strings constructed in place.
    alignas(tsString) unsigned char storage[3 * sizeof(tsString)];
    tsString* run = reinterpret_cast<tsString*>(storage);
    new (&run[0]) tsString("one", true);
    new (&run[1]) tsString(run[0]);
    new (&run[2]) tsString("two", true);
    tsString::DestroyRange(run, run + 3);
    EXPECT_EQ(3, twRecordingAllocator::frees);
}

TEST_F(crStringTest, GrowthFollowsMultiplesOfFour)
{
    tsString s("abcdefg", true); // 7 characters, capacity 8
    ASSERT_EQ(8u, s.capacity());
    s.AppendChar('h');
    EXPECT_EQ(12u, s.capacity());
    EXPECT_STREQ("abcdefgh", s.c_str());

    // Appending one character at a time from empty.
    tsString t;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 20; ++i)
    {
        t.AppendChar(char('a' + i));
        if (capacities.empty() || capacities.back() != t.capacity())
            capacities.push_back(t.capacity());
    }
    EXPECT_EQ((std::vector<uint32_t>{8, 12, 16, 20, 24}), capacities);
    EXPECT_EQ(20u, t.size());

    // Reserve: 8 up to 7 characters, then the smallest multiple of 4 above n.
    const struct
    {
        uint32_t n;
        uint32_t capacity;
    } cases[] = {{0, 8}, {7, 8}, {8, 12}, {9, 12}, {11, 12}, {12, 16}, {100, 104}, {65534, 65535}};
    for (const auto& c : cases)
    {
        tsString r;
        r.Reserve(c.n);
        EXPECT_EQ(c.capacity, r.capacity()) << "Reserve(" << c.n << ")";
    }

    // Borrowed text made private: max(8, length rounded up to 4).
    tsString longer("0123456789", false); // length 11
    longer.MakeUnique();
    EXPECT_EQ(12u, longer.capacity());
    EXPECT_TRUE(longer.IsPooled());
}

TEST_F(crStringTest, Searching)
{
    const tsString empty;
    EXPECT_EQ(-1, empty.FindChar('a'));
    EXPECT_EQ(-1, empty.ReverseFind('a'));

    const tsString path("a/b/c", false);
    EXPECT_EQ(1, path.FindChar('/'));
    EXPECT_EQ(3, path.FindChar('/', 2));
    EXPECT_EQ(-1, path.FindChar('/', 4));
    EXPECT_EQ(3, path.ReverseFind('/'));
    EXPECT_EQ(1, path.ReverseFind('/', 2)); // among "a/b"
    EXPECT_EQ(-1, path.ReverseFind('/', 9));

    const tsString set("/\\", false);
    const tsString mixed("dir\\sub/file", false);
    EXPECT_EQ(3, mixed.FindFirstOf(set));
    EXPECT_EQ(7, mixed.FindFirstOf(set, 4));
    EXPECT_EQ(7, mixed.FindLastOf(set));
    EXPECT_EQ(3, mixed.FindLastOf(set, 5));
    EXPECT_EQ(-1, mixed.FindFirstOf(tsString("xyz", false)));

    EXPECT_TRUE(mixed.Contains(tsString("sub", false)));
    EXPECT_TRUE(mixed.Contains(empty));
    EXPECT_TRUE(empty.Contains(empty));
    EXPECT_FALSE(mixed.Contains(tsString("subs", false)));
    EXPECT_FALSE(empty.Contains(tsString("a", false)));
}

TEST_F(crStringTest, SubstrEraseInsert)
{
    const tsString abc("abc", false);
    const struct
    {
        uint32_t position, count;
        const char* expected;
    } substr[] = {{1, 100, "bc"}, {0, 2, "ab"}, {2, 1, "c"}, {3, 1, ""}, {5, 1, ""}, {0, 0, ""}};
    for (const auto& c : substr)
    {
        tsString out("old", true);
        abc.Substr(out, c.position, c.count);
        EXPECT_STREQ(c.expected, out.c_str()) << c.position << "," << c.count;
        EXPECT_EQ(std::string(c.expected).size(), out.size());
    }
    tsString from;
    abc.SubstrFrom(from, 1);
    EXPECT_STREQ("bc", from.c_str());
    tsString self("hello", true);
    self.Substr(self, 1, 3);
    EXPECT_STREQ("ell", self.c_str());

    const struct
    {
        uint32_t position, count;
        const char* expected;
    } erase[] = {{1, 10, "a"}, {1, 1, "ac"}, {0, 3, ""}, {0, 0, "abc"}, {3, 1, "abc"}, {0, 1, "bc"}};
    for (const auto& c : erase)
    {
        tsString s("abc", true);
        s.Erase(c.position, c.count);
        EXPECT_STREQ(c.expected, s.c_str()) << c.position << "," << c.count;
        EXPECT_EQ(std::string(c.expected).size(), s.size());
    }

    tsString s("held", true);
    const char insert[] = "XY";
    s.Insert(2, insert, insert + 2);
    EXPECT_STREQ("heXYld", s.c_str());
    s.Insert(0, insert, insert + 1);
    EXPECT_STREQ("XheXYld", s.c_str());
    s.Insert(7, insert + 1, insert + 2);
    EXPECT_STREQ("XheXYldY", s.c_str());
    // A range inside the string itself.
    s.Insert(0, s.c_str() + 3, s.c_str() + 5);
    EXPECT_STREQ("XYXheXYldY", s.c_str());
    EXPECT_EQ(10u, s.size());
}

TEST_F(crStringTest, SetLengthOnASharedStringDropsOnlyItsReference)
{
    tsString a("shared", true);
    tsString b(a);
    b.SetLength(0);
    EXPECT_EQ(0u, b.size());
    EXPECT_FALSE(b.HasBuffer());
    EXPECT_EQ(1u, a.GetReferenceCount());
    EXPECT_STREQ("shared", a.c_str());
    EXPECT_EQ(1, twRecordingAllocator::allocations);

    a.SetLength(3);
    EXPECT_STREQ("sha", a.c_str());
    a.Resize(5);
    EXPECT_EQ(5u, a.size());
    EXPECT_EQ(0, a.c_str()[5]);
}

TEST_F(crStringTest, AppendForms)
{
    tsString s;
    s.Append(tsString()); // nothing
    EXPECT_EQ(0, twRecordingAllocator::allocations);
    s.AppendText("ab");
    s += tsString("cd", false);
    s.AppendChar('e');
    s.Append(s); // itself
    EXPECT_STREQ("abcdeabcde", s.c_str());
    EXPECT_EQ(10u, s.size());
    // A text that lies in the string's own buffer while it grows.
    tsString t("0123456", true);
    const char* own = t.c_str();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds" // c_str() could be "" as far as the compiler knows
    t.AppendText(own + 2);
#pragma GCC diagnostic pop
    EXPECT_STREQ("012345623456", t.c_str());
}

TEST_F(crStringTest, AssignCopyNeverShares)
{
    tsString a("name", true);
    tsString b;
    b.AssignCopy(a);
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_STREQ("name", b.c_str());
    EXPECT_EQ(1u, a.GetReferenceCount());
    EXPECT_EQ(1u, b.GetReferenceCount());
    // A private buffer is reused.
    const char* buffer = b.c_str();
    b.AssignCopy(tsString("xy", false));
    EXPECT_EQ(buffer, b.c_str());
    EXPECT_STREQ("xy", b.c_str());
    // A text borrowed from the string's own buffer.
    tsString c("0123456789", true);
    c.AssignCopy(tsString(c.c_str() + 4, false));
    EXPECT_STREQ("456789", c.c_str());
}

TEST_F(crStringTest, OrderingIsSignedBytewise)
{
    const struct
    {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"\x80zz", "A", true},   // bytes of 0x80 and above order before ASCII
        {"A", "\x80", false},
        {"\xff", "\x80", false}, // -1 > -128
        {"\x80", "\xff", true},
        {"abc", "abd", true},
        {"ab", "abc", true},     // a proper prefix orders first
        {"abc", "ab", false},
        {"", "a", true},
        {"a", "", false},
        {"same", "same", false},
        // Differences past the first eight bytes, and in the last partial word.
        {"0123456789abcdef\x90", "0123456789abcdefA", true},
        {"0123456789abcdefA", "0123456789abcdef\x90", false},
        {"01234567X", "01234567Y", true},
        {"0123456\xc0", "0123456A", true},
        {"0123456789", "0123456789abcdefghij", true},
    };
    for (const auto& c : cases)
    {
        const tsString a(c.a, false);
        const tsString b(c.b, false);
        EXPECT_EQ(c.less, a < b) << '"' << c.a << "\" < \"" << c.b << '"';
    }
    EXPECT_TRUE(tsString("abc", false) == tsString("abc", true));
    EXPECT_FALSE(tsString("abc", false) == tsString("ab", false));
    EXPECT_TRUE(tsString() == tsString("", false));
    EXPECT_TRUE(tsString("x", false) == "x");
    EXPECT_TRUE(tsString("x", false) != "y");
}

TEST_F(crStringTest, FormatDoesNotGrowToFit)
{
    tsString s;
    const int result = s.Format("%d", 123456789);
    EXPECT_STREQ("1234567", s.c_str()) << "an empty string takes at most 7 characters";
    EXPECT_EQ(7u, s.size());
    EXPECT_EQ(-1, result);

    tsString t("abc", true); // capacity 8: room for one more character grows it to 12
    EXPECT_EQ(5, t.Format("%s!", "wxyz"));
    EXPECT_STREQ("wxyz!", t.c_str());
    EXPECT_EQ(5u, t.size());
    EXPECT_EQ(12u, t.capacity());

    // An empty result empties the string.
    tsString u("abc", true);
    u.Format("%s", "");
    EXPECT_EQ(0u, u.size());
    EXPECT_STREQ("", u.c_str());

    tsString shared("same", true);
    tsString sharer(shared);
    sharer.Format("%d", 42);
    EXPECT_STREQ("same", shared.c_str());
    EXPECT_STREQ("42", sharer.c_str());
}

TEST_F(crStringTest, PrintfAndRange)
{
    const tsString p = tsString::Printf("%s-%03d", "id", 7);
    EXPECT_STREQ("id-007", p.c_str());
    EXPECT_TRUE(p.HasBuffer());
    const std::string longText(2000, 'x');
    const tsString cut = tsString::Printf("%s", longText.c_str());
    EXPECT_EQ(1023u, cut.size());

    const char text[] = "hello world";
    const tsString range(text + 6, text + 11);
    EXPECT_STREQ("world", range.c_str());
    EXPECT_EQ(5u, range.size());
}

TEST_F(crStringTest, ManySharersFallBackToCopies)
{
    tsString a("x", true);
    std::vector<tsString> copies;
    copies.reserve(65536);
    for (int i = 0; i < 65535; ++i)
        copies.emplace_back(a);
    EXPECT_EQ(65535u, a.GetReferenceCount());
    // The count is full: the next copy gets its own buffer.
    tsString extra(a);
    EXPECT_NE(a.c_str(), extra.c_str());
    EXPECT_EQ(1u, extra.GetReferenceCount());
    copies.clear();
    EXPECT_EQ(1u, a.GetReferenceCount());
}

TEST_F(crStringTest, LongestTextAndBeyond)
{
    const std::string longest(tsString::kMaxCharacters, 'q');
    tsString s(longest.c_str(), true);
    EXPECT_EQ(65534u, s.size());
    EXPECT_EQ(65535, s.GetLengthField());
    s.Clear();
}

using crStringDeathTest = crStringTest;

TEST_F(crStringDeathTest, TextsBeyondTheLengthLimitAreFatal)
{
    const std::string tooLong(65535, 'q');
    EXPECT_DEATH({ tsString s(tooLong.c_str(), false); }, "exceed the limit of 65534");
    EXPECT_DEATH(
        {
            const std::string longest(65534, 'q');
            tsString s(longest.c_str(), true);
            s.AppendChar('x');
        },
        "exceed the limit of 65534");
}

// The engine's own instantiation, on the memory pools.
TEST(crStringPools, EngineStringWorks)
{
    crString a("engine", true);
    crString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(2u, a.GetReferenceCount());
    b.AppendText(" string");
    EXPECT_STREQ("engine string", b.c_str());
    EXPECT_STREQ("engine", a.c_str());
    crString c;
    c = b;
    EXPECT_EQ(b.c_str(), c.c_str());
}

namespace
{
alignas(64) char g_stringPoolMemory[256 * 1024];
} // namespace

TEST(crStringPools, BuffersComeFromTheConstructingThreadsPool)
{
    const int32_t pool = mem_CreateDlmallocPool("strings test", g_stringPoolMemory, sizeof(g_stringPoolMemory), 0);
    ASSERT_GE(pool, 0);
    const int32_t outer = mem_GetCurrentPool();
    {
        mem_PushPool(pool);
        crString inPool("pooled text", true);
        crString sharer(inPool);
        mem_PopPool();
        EXPECT_EQ(pool, inPool.GetPool());
        EXPECT_EQ(inPool.c_str(), sharer.c_str());
#if !defined(TW_POOLS_USE_MALLOC)
        EXPECT_EQ(pool, mem_FindPoolOfAddress(inPool.c_str()));
#endif
        crString outside(inPool); // constructed in the outer pool: its own buffer
        EXPECT_EQ(outer, outside.GetPool());
        EXPECT_NE(inPool.c_str(), outside.c_str());
        EXPECT_STREQ("pooled text", outside.c_str());
    }
    mem_DestroyPool(pool);
}

TEST(crStringPools, BuffersAreReleasedWhileTheMainPoolIsLocked)
{
    memPool* mainPool = memRoot::GetMainPool();
    ASSERT_NE(nullptr, mainPool);
    alignas(crString) unsigned char storage[sizeof(crString)];
    mem_PushPool(mainPool->GetIndex());
    crString* text = new (storage) crString("released under lock", true);
    mem_PopPool();
    twLogCapture log;
    mainPool->SetLocked(true);
    text->~crString();
    EXPECT_TRUE(mainPool->IsLocked()) << "the lock is put back";
    mainPool->SetLocked(false);
    EXPECT_EQ(std::string::npos, log.Text().find("locked")) << log.Text();
}
