/*
 * Tests the hunk format from both ends: the writer collects memory blocks, pointers and byte-swap
 * records and saves them as one relocatable image, and the loaders turn such an image back into
 * usable memory. A saved hunk is a 32-byte header, the image, a table of word indices to fix up
 * and optional extra records. Graph, SaveGraph and CheckGraph give a round trip through the real
 * writer, while MakeHunk builds hunks by hand for layouts the writer would not produce. Loading in
 * place works inside the caller's buffer, so the failure tests also compare that buffer byte for
 * byte with its source.
 */
#include "Memory/MEM_PoolTable.h"
#include "SF_Hunk.h"
#include "SF_TestSupport.h"
#include "String/CR_Endian.h"

#include <cstring>
#include <vector>

namespace
{
// Takes 8 bytes in the image, with the value at offset 0 and the relative pointer at offset 4.
struct Item
{
    uint32_t m_value;
    crRelPtr<Item> m_next;
};

// Takes 16 bytes in the image: four words at offsets 0, 4, 8 and 12. The expected fix-up indices
// further down depend on this layout.
struct Table
{
    uint32_t m_count;
    crRelPtr<Item> m_items;
    crRelPtr<char> m_label;
    crRelPtr<Item> m_missing;  // null: never registered
};

// A table, its items in another block and a label in a third, written as a hunk.
struct Graph
{
    Table table{};
    std::vector<Item> items = std::vector<Item>(4);
    char label[6] = "hello";  // 6 bytes: rounded up to 8 in the image

    // Registers the blocks, then the pointers and swaps inside them, each tied to its block by the
    // key. The hunk reads the contents when it saves, not here: the item values are set after
    // their block is registered and still reach the image. The graph must therefore stay alive and
    // in place until the save.
    void Write(sfHunk& hunk)
    {
        table.m_count = uint32_t(items.size());
        const void* key = hunk.RegisterBlock(&table, sizeof(table));
        ASSERT_EQ(key, &table);
        // Applies to the items block alone, but it also raises the alignment of the whole hunk
        // from 4 to 8.
        hunk.PushAlignment(8);
        const void* itemsKey = hunk.RegisterBlock(items.data(), uint32_t(items.size() * sizeof(Item)));
        hunk.PopAlignment();
        hunk.RegisterPointer(&table.m_items, items.data(), key);
        for (size_t i = 0; i < items.size(); ++i)
        {
            items[i].m_value = uint32_t(10 * i);
            // The last item points back at the first.
            hunk.RegisterPointer(&items[i].m_next, &items[(i + 1) % items.size()], itemsKey);
            // Swap records take effect in reversed mode. Pointer words need none, as the writer
            // swaps them by itself.
            hunk.RegisterEndianSwap(4, &items[i].m_value, 1, itemsKey);
        }
        hunk.RegisterBlock(label, sizeof(label));
        // Registered after the item links, which is why word 2 comes last in the saved fix-up
        // table.
        hunk.RegisterPointer(&table.m_label, label, key);
        hunk.RegisterEndianSwap(4, &table.m_count, 1, key);
    }
};

void CheckGraph(const uint8_t* image)
{
    ASSERT_NE(image, nullptr);
    const Table* t = reinterpret_cast<const Table*>(image);
    ASSERT_EQ(t->m_count, 4u);
    EXPECT_STREQ(t->m_label.Get(), "hello");
    // The slot has no fix-up entry, so its 0 stays null. A 0 in a listed word would mean the start
    // of the image instead.
    EXPECT_TRUE(t->m_missing.IsNull());
    const Item* items = t->m_items.Get();
    ASSERT_NE(items, nullptr);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(items[i].m_value, 10 * i);
        // The links form a ring, so item 3 must lead back to item 0.
        EXPECT_EQ(items[i].m_next.Get(), &items[(i + 1) % 4]);
    }
    // Everything lies inside the image.
    EXPECT_GE(reinterpret_cast<const uint8_t*>(items), image);
    EXPECT_LT(reinterpret_cast<const uint8_t*>(t->m_label.Get()), image + 16 + 8 + 32 + 8);
}

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The word is
// read in the machine's own byte order.
uint32_t Word(const uint8_t* p, size_t at)
{
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

void SetWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }

// Builds a fresh graph on each call, so the results for two modes differ in byte order alone. The
// saved buffer belongs to the caller and is freed here after being copied.
std::vector<uint8_t> SaveGraph(uint32_t mode = 0)
{
    Graph g;
    sfHunk hunk;
    hunk.SetByteOrderMode(mode);
    g.Write(hunk);
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 77);
    std::vector<uint8_t> out(bytes, bytes + size);
    mem_Free(bytes);
    return out;
}

// A hand-made hunk: header, image, fix-up table and extra data.
std::vector<uint8_t> MakeHunk(const std::vector<uint32_t>& image, const std::vector<uint32_t>& fixups,
                              const std::vector<uint32_t>& extra = {}, uint32_t extraCount = 0)
{
    // Format version 2, content version 1 and alignment 4, then the part sizes in bytes: an image
    // of 3 words is entered as 12. The extra record count is passed in separately, so tests can
    // set it apart from the data.
    const sfHunkFile header = {sfHunk_Magic, 2, 1, 4, uint32_t(image.size() * 4), uint32_t(fixups.size() * 4),
                               uint32_t(extra.size() * 4), extraCount};
    std::vector<uint8_t> out(sizeof(header));
    std::memcpy(out.data(), &header, sizeof(header));
    for (const auto* part : {&image, &fixups, &extra})
    {
        const size_t at = out.size();
        out.resize(at + part->size() * 4);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // 0 bytes.
        if (!part->empty())
            std::memcpy(out.data() + at, part->data(), part->size() * 4);
    }
    return out;
}

// A buffer whose byte 32 meets 16-byte alignment, for in-place loading.
struct InPlaceBuffer
{
    // The header is 32 bytes, a multiple of 16, so aligning the block to 16 aligns the image
    // behind it as well.
    explicit InPlaceBuffer(const std::vector<uint8_t>& bytes)
    {
        block = static_cast<uint8_t*>(mem_AllocateAligned(bytes.size() + 16, 16));
        std::memcpy(block, bytes.data(), bytes.size());
        // Holds the length of the hunk, not of the larger allocation, so the loader sees where the
        // data really ends.
        size = bytes.size();
    }
    // An image loaded in place lies inside this block, so its pointers end with the buffer and it
    // is not freed on its own.
    ~InPlaceBuffer() { mem_Free(block); }
    uint8_t* block;
    size_t size;
};
}  // namespace

TEST(HunkWriter, RegisterBlockRules)
{
    uint8_t data[64] = {};
    sfHunk hunk;
    EXPECT_EQ(hunk.RegisterBlock(data, 32), data);
    // 30 rounds up to 32, so this is the block already registered, and null tells the caller that
    // nothing was added.
    EXPECT_EQ(hunk.RegisterBlock(data, 30), nullptr);       // same start, rounded size and alignment
    hunk.PushAlignment(16);
    EXPECT_EQ(hunk.RegisterBlock(data + 8, 8), data);       // inside: the earlier block, now 16-aligned
    // The key is the start address, so both blocks at this address share the same key.
    EXPECT_EQ(hunk.RegisterBlock(data, 48), data);          // same start, larger: a second block
    hunk.PopAlignment();
    EXPECT_EQ(hunk.GetAlignment(), 4u);
    hunk.PopAlignment();                                    // popping an empty stack does nothing
    // The largest alignment is remembered after the pop, because the finished image still has to
    // meet it.
    EXPECT_EQ(hunk.GetLargestAlignment(), 16u);
    // Offset 32 is already a multiple of 16, so no padding goes between the blocks and the image
    // takes 80 bytes.
    EXPECT_EQ(hunk.GetImageSize(), 32u + 48u);              // the second block at 32 (16-aligned)
}

TEST(HunkWriter, ImageLayoutPadsAndZeroFills)
{
    uint8_t five[5] = {1, 2, 3, 4, 5};
    uint32_t four = 0xAABBCCDD;
    uint8_t sixteen[16];
    std::memset(sixteen, 0x77, sizeof(sixteen));
    sfHunk hunk;
    hunk.RegisterBlock(five, 5);
    hunk.RegisterBlock(&four, 4);
    hunk.PushAlignment(16);
    hunk.RegisterBlock(sixteen, 16);
    hunk.PopAlignment();
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 3);
    ASSERT_NE(bytes, nullptr);
    // The 5 bytes round up to 8, the word ends at 12, and padding to 16 puts the last block at 16
    // to 32. With the header that makes 64 bytes.
    ASSERT_EQ(size, 32u + 32u);
    const uint8_t* image = bytes + 32;
    EXPECT_EQ(Word(bytes, 20), 0u);  // no fix-ups
    EXPECT_EQ(Word(bytes, 12), 16u);
    // The word 0xAABBCCDD appears lowest byte first, as a little-endian machine stores it.
    const uint8_t expected[16] = {1, 2, 3, 4, 5, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(image, expected, 16), 0);
    EXPECT_EQ(image[16], 0x77);

    uint8_t* copy = sfHunk::LoadCopy(bytes, size, sfHunk_DefaultLoadCallback);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, image, 32), 0);  // no pointers: a plain copy
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    // A loaded copy goes back through sfHunk_Free, while the buffer from SaveToMemory goes back
    // through mem_Free.
    sfHunk_Free(copy);
    mem_Free(bytes);
}

TEST(HunkWriter, SaveWritesHeaderImageAndFixups)
{
    const std::vector<uint8_t> bytes = SaveGraph();
    ASSERT_GE(bytes.size(), 32u);
    EXPECT_EQ(std::memcmp(bytes.data(), "HUNK", 4), 0);
    EXPECT_EQ(Word(bytes.data(), 4), 2u);
    EXPECT_EQ(Word(bytes.data(), 8), 77u);
    EXPECT_EQ(Word(bytes.data(), 12), 8u);
    // Table 16 bytes at 0, items (8-aligned) at 16, label at 48.
    EXPECT_EQ(Word(bytes.data(), 16), 16u + 32u + 8u);
    EXPECT_EQ(Word(bytes.data(), 20), 6u * 4u);
    EXPECT_EQ(Word(bytes.data(), 24), 0u);
    EXPECT_EQ(Word(bytes.data(), 28), 0u);
    const uint8_t* image = bytes.data() + 32;
    EXPECT_EQ(Word(image, 4), 16u);   // table.m_items: offset of the items
    EXPECT_EQ(Word(image, 8), 48u);   // table.m_label
    EXPECT_EQ(Word(image, 12), 0u);   // unregistered null stays 0
    // The last item starts at 16 + 3 * 8 = 40 and its link is 4 bytes further on, at 44.
    EXPECT_EQ(Word(image, 16 + 28), 16u);  // last item's next: the first item
    const uint8_t* fixups = image + 56;
    // Entries are word indices in order of registration. The items pointer at byte 4 is word 1,
    // the links at bytes 20, 28, 36 and 44 are words 5, 7, 9 and 11, and the label pointer at byte
    // 8 is word 2.
    const uint32_t expected[] = {1, 5, 7, 9, 11, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Word(fixups, size_t(4 * i)), expected[i]);
}

TEST(HunkLoad, EveryLoaderRoundTrips)
{
    sfTestFiles files;
    const std::vector<uint8_t> bytes = SaveGraph();

    uint8_t* copy = sfHunk::LoadCopy(bytes.data(), bytes.size(), nullptr);
    CheckGraph(copy);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 8, 0u);
    sfHunk_Free(copy);

    InPlaceBuffer buffer(bytes);
    uint8_t* inPlace = sfHunk::LoadInPlace(buffer.block, buffer.size, nullptr);
    // No new memory is handed out: the result is the address just past the header in the caller's
    // own buffer.
    EXPECT_EQ(inPlace, buffer.block + 32);
    CheckGraph(inPlace);

    Graph g;
    sfHunk hunk;
    g.Write(hunk);
    const std::string path = files.Path("graph.hunk");
    ASSERT_TRUE(hunk.Save(path.c_str(), 77));
    // With the same content version, 77, saving to a file and saving to memory must give the same
    // bytes.
    EXPECT_EQ(files.Read("graph.hunk"), bytes);
    EXPECT_EQ(hunk.GetImageSize(), 0u);  // saving forgets the blocks
    uint8_t* loaded = sfHunk_LoadFile(path.c_str(), sfHunk_DefaultLoadCallback);
    CheckGraph(loaded);
    sfHunk_Free(loaded);

    EXPECT_FALSE(hunk.Save(files.Path("missing/dir/x.hunk").c_str(), 1));
    EXPECT_EQ(sfHunk_LoadFile(files.Path("absent.hunk").c_str(), nullptr), nullptr);
}

TEST(HunkWriter, SameSlotTwiceGivesOneFixupWithTheLaterTarget)
{
    struct Pair
    {
        crRelPtr<uint32_t> p;
        uint32_t a, b;
    } pair{};
    sfHunk hunk;
    const void* key = hunk.RegisterBlock(&pair, sizeof(pair));
    hunk.RegisterPointer(&pair.p, &pair.a, key);
    hunk.RegisterPointer(&pair.p, &pair.b, key);
    {
        // The null target is logged and dropped, and the target registered before it stays in
        // force.
        twLogCapture log;
        hunk.RegisterPointer(&pair.p, nullptr, key);
        EXPECT_NE(log.Text().find("trying to register a null pointer"), std::string::npos);
    }
    uint32_t size;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    // A table of 4 bytes is one entry. The stored offset 8 is that of b, since p and a take 4
    // bytes each.
    EXPECT_EQ(Word(bytes, 20), 4u);
    EXPECT_EQ(Word(bytes, 32), 8u);
    mem_Free(bytes);
}

TEST(HunkWriter, ReversedModeSwapsRegisteredWordsAndHeader)
{
    const std::vector<uint8_t> native = SaveGraph(0);
    const std::vector<uint8_t> reversed = SaveGraph(1);
    ASSERT_EQ(native.size(), reversed.size());
    EXPECT_EQ(std::memcmp(reversed.data(), "KNUH", 4), 0);
    // The header is eight words, and the writer reverses each of them, including the magic checked
    // above.
    for (size_t at = 0; at < 32; at += 4)
        EXPECT_EQ(Word(reversed.data(), at), crEndian_Swap32(Word(native.data(), at)));
    const uint8_t* n = native.data() + 32;
    const uint8_t* r = reversed.data() + 32;
    EXPECT_EQ(Word(r, 0), crEndian_Swap32(Word(n, 0)));    // count (swap record)
    EXPECT_EQ(Word(r, 4), crEndian_Swap32(Word(n, 4)));    // pointer offset
    EXPECT_EQ(std::memcmp(r + 48, "hello", 6), 0);          // bytes are not swapped

    // Every loader refuses the reversed magic.
    twLogCapture log;
    EXPECT_EQ(sfHunk::LoadCopy(reversed.data(), reversed.size(), nullptr), nullptr);
    InPlaceBuffer buffer(reversed);
    EXPECT_EQ(sfHunk::LoadInPlace(buffer.block, buffer.size, nullptr), nullptr);
    EXPECT_EQ(std::memcmp(buffer.block, reversed.data(), reversed.size()), 0);
}

TEST(HunkWriter, OverlappingSwapsAreReported)
{
    uint32_t words[4] = {1, 2, 3, 4};
    sfHunk hunk;
    hunk.SetByteOrderMode(1);
    const void* key = hunk.RegisterBlock(words, sizeof(words));
    // The two records cover bytes 0 to 7 and 8 to 15, so they touch without overlapping.
    hunk.RegisterEndianSwap(4, &words[0], 2, key);
    hunk.RegisterEndianSwap(4, &words[2], 2, key);
    uint32_t size;
    mem_Free(hunk.SaveToMemory(&size, 1));
    EXPECT_TRUE(hunk.CheckEndianSwaps());

    // Saving dropped the block, so it is registered again. The old key still fits, because a key
    // is the block's address.
    hunk.RegisterBlock(words, sizeof(words));
    // This round adds a single record, over bytes 4 to 7. The overlap is with the first round's
    // record over bytes 0 to 7, so swap records outlast a save although blocks do not.
    hunk.RegisterEndianSwap(2, &words[1], 2, key);
    mem_Free(hunk.SaveToMemory(&size, 1));
    twLogCapture log;
    EXPECT_FALSE(hunk.CheckEndianSwaps());
    EXPECT_NE(log.Text().find("Multiple endian swaps detected"), std::string::npos);
}

TEST(HunkSwapLayout, MergesFieldsAndRegistersFlaggedOnes)
{
    // The layout describes one array element as a run of fields: item size, item count and whether
    // to swap. The order and sizes must match Record below, or the swaps would land on the wrong
    // bytes.
    sfHunkSwapLayout layout;
    layout.AddField(4, 2, true);
    layout.AddField(4, 1, true);   // merged: 4 x 3
    layout.AddField(1, 4, true);   // bytes never swap
    layout.AddField(2, 2, false);
    EXPECT_EQ(layout.GetElementSize(), 12u + 4u + 4u);

    struct Record
    {
        uint32_t w[3];
        uint8_t b[4];
        uint16_t h[2];
    } records[2] = {{{1, 2, 3}, {1, 2, 3, 4}, {5, 6}}, {{7, 8, 9}, {5, 6, 7, 8}, {9, 10}}};
    sfHunk hunk;
    hunk.SetByteOrderMode(1);
    const void* key = hunk.RegisterBlock(records, sizeof(records));
    // Applies the layout once per element, moving on by the element size of 20 bytes.
    layout.RegisterArray({&hunk, key}, records, 2);
    uint32_t size;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    const uint8_t* image = bytes + 32;
    EXPECT_EQ(Word(image, 0), crEndian_Swap32(1));
    // The second record starts at byte 20 and its third word lies 8 bytes in, which holds 9.
    EXPECT_EQ(Word(image, 20 + 8), crEndian_Swap32(9));
    EXPECT_EQ(image[12], 1);
    // The first byte of the 16-bit value 5 is still 5 in little-endian order. A swap would have
    // put 0 there.
    EXPECT_EQ(image[16], 5);  // 16-bit fields are not flagged
    mem_Free(bytes);
}

TEST(HunkLoad, FixupTableLimit)
{
    // 32768 fix-ups (131072 bytes) load, whatever the words point at: most at word 1, word 1 at
    // word 0, word 0 and word 7 at themselves, word 2 at the image's end, word 3 past it.
    std::vector<uint32_t> image(32768, 4), fixups(32768);
    // An offset of 0 in a listed word is a valid pointer to the start of the image, not null.
    image[0] = 0;
    image[1] = 0;
    image[2] = 131072;
    // The target lies far past the image and still loads. The address is compared but not read
    // through.
    image[3] = 0x10000000;
    image[7] = 28;
    // The entries run from the last word to the first, so a loader that relied on ascending order
    // would fail here.
    for (uint32_t i = 0; i < 32768; ++i)
        fixups[i] = 32767 - i;
    const std::vector<uint8_t> hunk = MakeHunk(image, fixups);
    auto expectWords = [](const uint8_t* loaded) {
        const crRelPtr<uint32_t>* words = reinterpret_cast<const crRelPtr<uint32_t>*>(loaded);
        auto at = [&](int i) { return reinterpret_cast<uintptr_t>(words[i].Get()); };
        const uintptr_t base = reinterpret_cast<uintptr_t>(loaded);
        EXPECT_EQ(at(5000), base + 4);
        EXPECT_EQ(at(1), base);
        EXPECT_EQ(at(0), base);
        EXPECT_EQ(at(7), base + 28);
        EXPECT_EQ(at(2), base + 131072);
        EXPECT_EQ(at(3), base + 0x10000000);
    };
    uint8_t* loaded = sfHunk::LoadCopy(hunk.data(), hunk.size(), nullptr);
    ASSERT_NE(loaded, nullptr);
    expectWords(loaded);
    sfHunk_Free(loaded);
    InPlaceBuffer buffer(hunk);
    uint8_t* inPlace = sfHunk::LoadInPlace(buffer.block, buffer.size, nullptr);
    ASSERT_EQ(inPlace, buffer.block + 32);
    expectWords(inPlace);
}

// A word listed twice would be resolved twice and point elsewhere: the table is refused whole.
TEST(HunkLoad, AFixupListedTwiceIsRefused)
{
    const std::vector<uint32_t> image = {8, 0, 4, 12};
    const std::vector<uint8_t> hunk = MakeHunk(image, {0, 2, 3, 2});
    twLogCapture log;
    EXPECT_EQ(sfHunk::LoadCopy(hunk.data(), hunk.size(), nullptr), nullptr);
    EXPECT_NE(log.Text().find("fix-up word 2 is listed twice"), std::string::npos) << log.Text();
    InPlaceBuffer buffer(hunk);
    EXPECT_EQ(sfHunk::LoadInPlace(buffer.block, buffer.size, nullptr), nullptr);
    // Word 0 comes before the repeated entry in the table, yet its value must be unchanged after
    // the refusal.
    EXPECT_EQ(std::memcmp(buffer.block, hunk.data(), hunk.size()), 0);
}

// A pointer to its own word is written like any other and loads back.
TEST(HunkWriter, APointerToItselfRoundTrips)
{
    // The stored offset is 0, the same word an unset pointer holds, so the fix-up entry alone
    // tells the two apart.
    struct Node
    {
        crRelPtr<Node> self;
        uint32_t value = 5;
    } node;
    sfHunk hunk;
    const void* key = hunk.RegisterBlock(&node, sizeof(node));
    hunk.RegisterPointer(&node.self, &node, key);
    uint32_t size = 0;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    ASSERT_NE(bytes, nullptr);
    uint8_t* image = sfHunk::LoadCopy(bytes, size, nullptr);
    // The loaded copy does not refer to the saved bytes, so they can be freed before it is used.
    mem_Free(bytes);
    ASSERT_NE(image, nullptr);
    const Node* loaded = reinterpret_cast<const Node*>(image);
    EXPECT_EQ(loaded->self.Get(), loaded);
    EXPECT_EQ(loaded->value, 5u);
    sfHunk_Free(image);
}

TEST(HunkLoadDeathTest, FixupTableAboveTheLimitIsFatal)
{
    // One entry above the limit of 32768. The indices are distinct and inside the image, so the
    // count is the sole reason for the exit, which is fatal here and not a null result.
    std::vector<uint32_t> image(32769, 0), fixups(32769);
    for (uint32_t i = 0; i < 32769; ++i)
        fixups[i] = i;
    const std::vector<uint8_t> hunk = MakeHunk(image, fixups);
    EXPECT_DEATH(sfHunk::LoadCopy(hunk.data(), hunk.size(), nullptr), "Fixup size of MEMORY READ too large");
}

TEST(HunkLoad, MalformedHunksFailWithoutTouchingMemory)
{
    const std::vector<uint8_t> good = SaveGraph();
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Starts each case from a fresh copy of the good hunk and applies one change, so a case tests
    // a single kind of damage.
    auto damaged = [&](const char* what, auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        cases.push_back({what, b});
    };
    damaged("short header", [](std::vector<uint8_t>& b) { b.resize(20); });
    damaged("bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; });
    damaged("version 3", [](std::vector<uint8_t>& b) { SetWord(b, 4, 3); });
    damaged("alignment 3", [](std::vector<uint8_t>& b) { SetWord(b, 12, 3); });
    damaged("image past the end", [](std::vector<uint8_t>& b) { SetWord(b, 16, 100000); });
    damaged("table cut off", [](std::vector<uint8_t>& b) { b.resize(b.size() - 2); });
    // This hunk has no extra data, so its last word is the last fix-up entry. Word 1000 would be
    // at byte 4000 of a 56-byte image.
    damaged("fix-up outside the image", [](std::vector<uint8_t>& b) { SetWord(b, b.size() - 4, 1000); });
    // Word 0x3FFFFFFF starts at byte 0xFFFFFFFC, and its end wraps to 0 in 32 bits. A bounds check
    // done in 32 bits would let it pass.
    damaged("fix-up at the last byte", [](std::vector<uint8_t>& b) { SetWord(b, b.size() - 4, 0x3FFFFFFF); });
    // Damages the label's offset, whose fix-up is the last of six. The five before it are valid,
    // and the buffer must still come back unchanged.
    damaged("target beyond a 32-bit distance", [](std::vector<uint8_t>& b) { SetWord(b, 32 + 8, 0xFFFFFFFF); });
    for (const Case& c : cases)
    {
        // A new capture for each case, so the check for a message cannot be met by an earlier
        // case.
        twLogCapture log;
        EXPECT_EQ(sfHunk::LoadCopy(c.bytes.data(), c.bytes.size(), nullptr), nullptr) << c.what;
        InPlaceBuffer buffer(c.bytes);
        EXPECT_EQ(sfHunk::LoadInPlace(buffer.block, buffer.size, nullptr), nullptr) << c.what;
        EXPECT_EQ(std::memcmp(buffer.block, c.bytes.data(), c.bytes.size()), 0) << c.what;
        EXPECT_FALSE(log.Text().empty()) << c.what;
    }
    // In place, the image must meet the hunk's alignment.
    std::vector<uint8_t> shifted(good.size() + 4);
    // The hunk needs alignment 8. Starting at block + 4 puts the image at block + 36, which is 4
    // off.
    uint8_t* block = static_cast<uint8_t*>(mem_AllocateAligned(good.size() + 8, 16));
    std::memcpy(block + 4, good.data(), good.size());
    twLogCapture log;
    EXPECT_EQ(sfHunk::LoadInPlace(block + 4, good.size(), nullptr), nullptr);
    mem_Free(block);
}

namespace
{
// Shared between the callback and the test, because the callback has no context parameter. The
// test clears it before loading.
std::vector<std::pair<uint32_t, int32_t>> s_calls;
// With type -1 the value is the content version itself. With other types it is the address of the
// record's data, and the returned word is stored at the image word the record names. Adding 1 lets
// the test tell a stored result from copied data.
uint32_t RecordingCallback(uintptr_t value, int32_t type)
{
    if (type == -1)
    {
        s_calls.push_back({uint32_t(value), type});
        return 0;
    }
    uint32_t data;
    std::memcpy(&data, reinterpret_cast<const void*>(value), 4);
    s_calls.push_back({data, type});
    return data + 1;
}
}  // namespace

TEST(HunkLoad, ExtraDataGoesThroughTheCallback)
{
    // Two records: {size 16, word 1, type 5, data 41}, {size 16, word 2, type 6, data 99}.
    const std::vector<uint32_t> extra = {16, 1, 5, 41, 16, 2, 6, 99};
    const std::vector<uint8_t> hunk = MakeHunk({0, 0, 0}, {}, extra, 2);
    s_calls.clear();
    uint8_t* image = sfHunk::LoadCopy(hunk.data(), hunk.size(), RecordingCallback);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(s_calls.size(), 3u);
    EXPECT_EQ(s_calls[0], std::make_pair(1u, -1));  // content version first
    EXPECT_EQ(s_calls[1], std::make_pair(41u, 5));
    // The first record names word 1, at byte 4, and its data 41 comes back from the callback as
    // 42.
    EXPECT_EQ(Word(image, 4), 42u);
    EXPECT_EQ(Word(image, 8), 100u);
    sfHunk_Free(image);

    // The default callback ignores the extra fields, whatever they hold.
    std::vector<uint8_t> garbage = MakeHunk({0, 0, 0}, {}, {}, 0);
    // Bytes 24 and 28 of the header hold the size and the count of the extra data.
    SetWord(garbage, 24, 0xFFFFFFFF);
    SetWord(garbage, 28, 0xFFFFFFFF);
    image = sfHunk::LoadCopy(garbage.data(), garbage.size(), sfHunk_DefaultLoadCallback);
    EXPECT_NE(image, nullptr);
    sfHunk_Free(image);

    // Records that run past the extra data or aim past the image are refused.
    const std::vector<std::vector<uint32_t>> bad = {{40, 1, 5, 41}, {16, 9, 5, 41}, {8, 1, 5, 41}};
    // The first record claims 40 bytes where 16 are left, the second aims at word 9 of a 3-word
    // image, and the third claims 8 bytes, less than its own size, word and type fields take.
    for (const auto& records : bad)
    {
        std::vector<uint32_t> two = {16, 1, 5, 41};  // a good record first
        two.insert(two.end(), records.begin(), records.end());
        const std::vector<uint8_t> h = MakeHunk({0, 0, 0}, {}, two, 2);
        twLogCapture log;
        EXPECT_EQ(sfHunk::LoadCopy(h.data(), h.size(), RecordingCallback), nullptr);
        InPlaceBuffer buffer(h);
        EXPECT_EQ(sfHunk::LoadInPlace(buffer.block, buffer.size, RecordingCallback), nullptr);
        EXPECT_EQ(std::memcmp(buffer.block, h.data(), h.size()), 0);
    }

    // Fix-ups resolved, then the extra data ends early: the in-place buffer is given back as it was.
    std::vector<uint8_t> cut = MakeHunk({0, 8, 0}, {1}, {16, 2, 5, 41}, 1);
    // The header now claims 64 bytes of extra data where 16 follow.
    SetWord(cut, 24, 64);  // the header promises more extra data than the file holds
    {
        twLogCapture log;
        InPlaceBuffer buffer(cut);
        EXPECT_EQ(sfHunk::LoadInPlace(buffer.block, buffer.size, RecordingCallback), nullptr);
        EXPECT_EQ(std::memcmp(buffer.block, cut.data(), cut.size()), 0);
    }
}

#include "SF_HunkMaths.h"

TEST(HunkMaths, HooksChainAndSwapEveryWord)
{
    struct Frame
    {
        maVector3D position;
        maQuaternion rotation;
    } frame{};
    frame.position = maVector3D{1.0f, 2.0f, 3.0f};
    sfHunk hunk;
    hunk.SetByteOrderMode(1);
    const sfHunkBlockRef ref = {&hunk, hunk.RegisterBlock(&frame, sizeof(frame))};
    // Each call returns a block reference, so the inner result for the position can be passed
    // straight on to the rotation.
    sfHunk_Serialise(sfHunk_Serialise(ref, frame.position), frame.rotation);
    uint32_t size;
    uint8_t* bytes = hunk.SaveToMemory(&size, 1);
    uint32_t expected;
    const float f = 2.0f;
    std::memcpy(&expected, &f, 4);
    EXPECT_EQ(Word(bytes + 32, 4), crEndian_Swap32(expected));
    // Passes when the records of the two calls do not cover the same bytes twice.
    EXPECT_TRUE(hunk.CheckEndianSwaps());
    mem_Free(bytes);
}
