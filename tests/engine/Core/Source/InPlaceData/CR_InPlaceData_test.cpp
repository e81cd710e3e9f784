/*
 * Flattens small object graphs into position-independent images with crInPlaceDataBuilder, then
 * checks the raw bytes, the table of pointer offsets and the objects that Resolve hands back.
 * Callbacks describe each object: they register its 16-bit and 32-bit words and its pointers, and
 * nest further arrays. The checks read the 24-byte header through Word: alignment at 8, root
 * offset at 12, table offset at 16, table size at 20. The objects follow the header and the table
 * ends the image. Until Resolve runs, a pointer word holds an offset from the image start, so raw
 * words must be read before it.
 */
#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "String/CR_Endian.h"
#include "TW_TestSupport.h"

#include <cstring>
#include <vector>

namespace
{
// Eight bytes: Describe registers m_value and m_small but not m_pad, so a byte swap of the image
// leaves the padding as it is.
struct Leaf
{
    uint32_t m_value;
    uint16_t m_small;
    uint16_t m_pad;
};

struct Node
{
    uint32_t m_id;
    crRelPtr<Leaf> m_leaves;
    uint32_t m_leafCount;
    crRelPtr<Leaf> m_favourite;  // points into m_leaves
};

struct Root
{
    uint32_t m_magic;
    crRelPtr<Node> m_nodes;
    uint32_t m_nodeCount;
    crRelPtr<char> m_name;
};

// A small tree in scattered allocations, described to a builder.
struct Tree
{
    Root root{};
    std::vector<Node> nodes;
    std::vector<std::vector<Leaf>> leaves;
    // Serialised with its full 12 bytes, so the terminating zero after the eight letters travels
    // with it and CheckTree can compare it as a C string.
    char name[12] = "tarnwing";

    // Node i gets i + 1 leaves with the values i * 10 + k: node 2 holds 20, 21 and 22. CheckTree
    // recomputes these numbers, so both must change together.
    Tree()
    {
        nodes.resize(3);
        leaves.resize(3);
        for (uint32_t i = 0; i < 3; ++i)
        {
            nodes[i].m_id = 100 + i;
            nodes[i].m_leafCount = i + 1;
            for (uint32_t k = 0; k <= i; ++k)
                leaves[i].push_back({i * 10 + k, uint16_t(0x1234 + k), 0});
        }
        // The four bytes all differ, so a word that was swapped, or not swapped, can't pass for
        // the other.
        root.m_magic = 0xCAFEF00D;
        root.m_nodeCount = 3;
    }

    // The source pointers stay unset. For each array the builder gets the address of the pointer
    // member and, separately, the data it is to point at.
    void Describe(crInPlaceDataBuilder& b)
    {
        b.SerialiseRoot(&root, [this](crInPlaceDataBuilder& b, Root& r) {
            b.AddMember32(&r.m_magic);
            b.AddMember32(&r.m_nodeCount);
            b.SerialiseArray(&r.m_nodes, nodes.data(), 3, [this](crInPlaceDataBuilder& b, Node& n) {
                b.AddMember32(&n.m_id);
                b.AddMember32(&n.m_leafCount);
                // Recovers the node's index from its address. This needs the callback to receive
                // the element inside nodes itself: a reference to a copy would give a meaningless
                // index.
                const size_t i = size_t(&n - nodes.data());
                b.SerialiseArray(&n.m_leaves, leaves[i].data(), n.m_leafCount, [](crInPlaceDataBuilder& b, Leaf& l) {
                    b.AddMember32(&l.m_value);
                    b.AddMember16(&l.m_small);
                });
                // The target lies inside the leaf array serialised just above, so the pointer must
                // end up inside that array in the image. For node i the last leaf is leaf i.
                b.AddPointerMember(&n.m_favourite, &leaves[i].back());
            });
            // Characters have no byte order, so the callback registers nothing.
            b.SerialiseArray(&r.m_name, name, sizeof(name), [](crInPlaceDataBuilder&, char&) {});
        });
    }

    // The little-endian image of the tree (free with mem_Free).
    uint8_t* Image(uint32_t* size)
    {
        crInPlaceDataBuilder builder;
        Describe(builder);
        return builder.GetImage(crInPlaceData_LittleEndian, size);
    }
};

// An image copied into a block at the image's alignment.
struct AlignedImage
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ~AlignedImage() { mem_Free(data); }
};

// Follows relative pointers, so it needs an image that has been through Resolve. A failed ASSERT
// leaves this helper only; the calling test goes on.
void CheckTree(const Root* root)
{
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_magic, 0xCAFEF00Du);
    ASSERT_EQ(root->m_nodeCount, 3u);
    EXPECT_STREQ(root->m_name.Get(), "tarnwing");
    for (uint32_t i = 0; i < 3; ++i)
    {
        const Node& n = root->m_nodes[i];
        EXPECT_EQ(n.m_id, 100 + i);
        ASSERT_EQ(n.m_leafCount, i + 1);
        for (uint32_t k = 0; k <= i; ++k)
            EXPECT_EQ(n.m_leaves[k].m_value, i * 10 + k);
        // Compares addresses, not values: a favourite that had been given its own copy of the leaf
        // would fail here.
        EXPECT_EQ(n.m_favourite.Get(), &n.m_leaves[i]);
    }
}

// Copies the bytes because an image pointer need not have the alignment or the type of a uint32_t.
// The word is read in the host's byte order, so a big-endian image yields swapped values on a
// little-endian machine.
uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace

TEST(InPlaceDataTable, EncodesDeltasWithTheNarrowestFullWidth)
{
    struct Case
    {
        std::vector<uint32_t> offsets;
        std::vector<uint8_t> table;
    };
    // The first table byte is the width w of long deltas. Deltas count 4-byte words and start from
    // offset -4, so 24 gives 28 / 4 = 7 and 28 gives 1. The step to 2024 is 1996 / 4 = 499 =
    // 0x1F3, too big for one byte: a zero byte escapes it and w bytes follow, high byte first.
    const Case cases[] = {
        {{24, 28, 2024}, {0x02, 0x07, 0x01, 0x00, 0x01, 0xF3}},
        {{1016}, {0x01, 0xFF}},                        // delta 255: one byte
        {{1020}, {0x02, 0x00, 0x01, 0x00}},            // delta 256: escape and w = 2
        {{0x40000 - 4}, {0x03, 0x00, 0x01, 0x00, 0x00}},
        {{0x4000000 - 4, 0x4000000}, {0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}},
        {{}, {}},                                      // no pointers: no table
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> table;
        crInPlaceDataBuilder::EncodePointerOffsets(c.offsets, &table);
        EXPECT_EQ(table, c.table);

        std::vector<uint32_t> decoded;
        InPlaceDataPointerOffsetsCompressedIterator it;
        // For the empty table the size is zero, and the iterator must be done at once without
        // counting that as a failure.
        for (it.Begin(table.data(), uint32_t(table.size())); !it.IsDone(); it.Increment())
            decoded.push_back(uint32_t(it.GetOffset()));
        EXPECT_FALSE(it.HasFailed());
        EXPECT_EQ(decoded, c.offsets);
    }
}

TEST(InPlaceDataTable, MalformedTablesStopTheIterator)
{
    // The first and third tables start with one good delta, so the iterator must also notice
    // damage after a valid step. A step of zero would name the same pointer word twice.
    const std::vector<std::vector<uint8_t>> tables = {
        {0x01, 0x05, 0x00, 0x00},   // escape with width 1
        {0x05, 0x00, 0x01},         // width 5
        {0x02, 0x03, 0x00, 0x01},   // escape cut off
        {0x02, 0x00, 0x00, 0x00},   // step of zero
    };
    for (const auto& table : tables)
    {
        InPlaceDataPointerOffsetsCompressedIterator it;
        int steps = 0;
        // The bound of ten steps ends the loop even if the iterator never reports that it is done.
        // A failure must make IsDone true as well as HasFailed.
        for (it.Begin(table.data(), uint32_t(table.size())); !it.IsDone() && steps < 10; it.Increment())
            ++steps;
        EXPECT_TRUE(it.HasFailed());
        EXPECT_LT(steps, 3);
    }
}

TEST(InPlaceDataBuilder, BuildsResolvesAndSurvivesAMove)
{
    Tree tree;
    crInPlaceDataBuilder builder;
    tree.Describe(builder);
    uint32_t size = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(size, builder.GetImageSize());
    EXPECT_EQ(std::memcmp(image, "IPD1", 4), 0);
    EXPECT_EQ(Word(image + 4), 1u);
    EXPECT_EQ(Word(image + 8), 4u);
    EXPECT_EQ(Word(image + 20), uint32_t(builder.GetOffsetTable().size()));
    // Nothing follows the table: its offset plus its size is the size of the image.
    EXPECT_EQ(Word(image + 16) + Word(image + 20), size);

    const Root* root = static_cast<const Root*>(crInPlaceDataBuilder::Resolve(image, size));
    CheckTree(root);

    // Resolved pointers are relative: the image works anywhere.
    uint8_t* moved = static_cast<uint8_t*>(mem_AllocateAligned(size, 16));
    std::memcpy(moved, image, size);
    // Wiping the old block exposes any pointer that still leads into it: CheckTree would then read
    // zeros instead of the tree.
    std::memset(image, 0, size);
    // The root keeps its distance from the start of the image, so that distance is applied to the
    // new block. Resolve isn't called a second time.
    CheckTree(reinterpret_cast<const Root*>(moved + (reinterpret_cast<const uint8_t*>(root) - image)));
    mem_Free(moved);
    mem_Free(image);
}

TEST(InPlaceDataBuilder, LaysOutByAlignmentAndFillsGaps)
{
    struct alignas(16) Big
    {
        uint8_t bytes[64];
    };
    struct Holder
    {
        crRelPtr<Big> big;
        uint32_t value;
    };
    {
        // A 16-aligned object alone: 8 bytes 0xAD after the header, object at 32.
        Big big{};
        crInPlaceDataBuilder b;
        // With no pointer member and no enclosing object, the array itself becomes the root. The
        // callback raises the alignment to 16, which moves the object from 24, the end of the
        // header, to 32.
        b.SerialiseArray<Big>(nullptr, &big, 1, [](crInPlaceDataBuilder& b, Big&) { b.SetAlignment(16); });
        uint32_t size;
        uint8_t* image = b.GetImage(crInPlaceData_LittleEndian, &size);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Word(image + 8), 16u);
        EXPECT_EQ(Word(image + 12), 32u);
        for (int i = 24; i < 32; ++i)
            EXPECT_EQ(image[i], 0xAD) << i;
        EXPECT_EQ(Word(image + 20), 0u);  // no pointers, no table
        EXPECT_NE(crInPlaceDataBuilder::Resolve(image, size), nullptr);
        mem_Free(image);
    }
    {
        // The 8-byte holder fills the gap in front of the 16-aligned object.
        Big big{};
        Holder holder{};
        holder.value = 7;
        crInPlaceDataBuilder b;
        b.SerialiseRoot(&holder, [&](crInPlaceDataBuilder& b, Holder& h) {
            b.AddMember32(&h.value);
            b.SerialiseArray(&h.big, &big, 1, [](crInPlaceDataBuilder& b, Big&) { b.SetAlignment(16); });
        });
        uint32_t size;
        uint8_t* image = b.GetImage(crInPlaceData_LittleEndian, &size);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(Word(image + 12), 24u);       // root (holder) at 24
        // Must be read before Resolve, which replaces the offset by a relative pointer.
        EXPECT_EQ(Word(image + 24), 32u);       // its pointer: the big object at 32
        // The table offset doubles as the end of the objects: the header's 24 bytes, the holder's
        // 8 and the big object's 64 make 96.
        EXPECT_EQ(Word(image + 16), 32u + 64u); // no padding anywhere
        Holder* h = static_cast<Holder*>(crInPlaceDataBuilder::Resolve(image, size));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(h->big.Get()), image + 32);
        mem_Free(image);
    }
}

TEST(InPlaceDataBuilder, BigEndianImageSwapsRegisteredWordsAndIsRefused)
{
    Tree tree;
    crInPlaceDataBuilder builder;
    tree.Describe(builder);
    uint32_t size = 0, bigSize = 0;
    uint8_t* little = builder.GetImage(crInPlaceData_LittleEndian, &size);
    uint8_t* big = builder.GetImage(crInPlaceData_BigEndian, &bigSize);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(size, bigSize);
    // The magic is swapped as one 32-bit word, so its four characters appear in reverse.
    EXPECT_EQ(std::memcmp(big, "1DPI", 4), 0);
    // Taken from the little-endian image, since the header words of the other one are swapped too.
    const uint32_t rootOffset = Word(little + 12);
    EXPECT_EQ(Word(big + rootOffset), crEndian_Swap32(0xCAFEF00D));   // a registered 32-bit word
    EXPECT_EQ(Word(big + rootOffset + 8), crEndian_Swap32(3));         // m_nodeCount
    EXPECT_EQ(Word(big + rootOffset + 4), crEndian_Swap32(Word(little + rootOffset + 4)));  // a pointer word
    // The name's characters are not registered words: copied as they are.
    const uint32_t tableOffset = Word(little + 16);
    // The offset table is a byte sequence whose long deltas are stored high byte first, so it is
    // the same in both images.
    EXPECT_EQ(std::memcmp(big + tableOffset, little + tableOffset, size - tableOffset), 0);

    twLogCapture log;
    EXPECT_EQ(crInPlaceDataBuilder::Resolve(big, bigSize), nullptr);
    EXPECT_NE(log.Text().find("header was incompatible"), std::string::npos);
    // Swapping the registered words again gives the little-endian image byte for byte.
    builder.SwapImage(big, crInPlaceData_BigEndian);
    // This also shows that the refused Resolve changed nothing, since any write to the image would
    // remain as a difference.
    EXPECT_EQ(std::memcmp(big, little, size), 0);
    EXPECT_NE(crInPlaceDataBuilder::Resolve(big, bigSize), nullptr);
    mem_Free(little);
    mem_Free(big);
}

TEST(InPlaceDataBuilder, MembersOutsideTheirContextAreRefused)
{
    struct Pair
    {
        uint32_t a, b;
    };
    Pair pair{1, 2};
    uint32_t outside = 3;
    twLogCapture log;
    crInPlaceDataBuilder builder;
    // No object is being serialised yet, so there is no memory range this address could belong to.
    builder.AddMember32(&outside);
    builder.SerialiseRoot(&pair, [&](crInPlaceDataBuilder& b, Pair& p) {
        b.AddMember32(&p.a);
        b.AddMember32(&outside);
        b.AddMember16(&outside);
        // What counts is where the pointer member itself lies. Its target, p.b, is inside the
        // pair, yet the call is refused.
        b.AddPointerMember(&outside, &p.b);
    });
    const std::string text = log.Text();
    EXPECT_NE(text.find("Member can't be added without a context (object memory)!"), std::string::npos);
    EXPECT_NE(text.find("crInPlaceDataEnum or crInPlaceDataEnumAs"), std::string::npos);
    EXPECT_NE(text.find("Member pointer address (not its value) is outside current context"), std::string::npos);
    uint32_t size;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    ASSERT_NE(image, nullptr);
    // The refused calls leave no trace: no table entry was added, and the one accepted word needs
    // no room beyond the pair itself.
    EXPECT_EQ(size, 24u + 8u);  // header and the pair; no pointers
    mem_Free(image);
}

TEST(InPlaceDataResolve, MalformedImagesFailAndStayUnchanged)
{
    Tree tree;
    uint32_t size = 0;
    uint8_t* image = tree.Image(&size);
    ASSERT_NE(image, nullptr);
    const std::vector<uint8_t> original(image, image + size);
    const uint32_t tableOffset = Word(image + 16);

    struct Damage
    {
        const char* what;
        void (*apply)(uint8_t* image, uint32_t size, uint32_t tableOffset);
    };
    // Each entry spoils one header word or the table. In "pointer word in the table" the first
    // delta becomes a two-byte escape. The bytes after it are ordinary deltas of at least 1, so
    // they read as 256 words or more and the pointer word lands at 1020 or beyond, far outside
    // this small image.
    const Damage damages[] = {
        {"table past the end", [](uint8_t* i, uint32_t s, uint32_t) { uint32_t v = s; std::memcpy(i + 20, &v, 4); }},
        {"table in the header", [](uint8_t* i, uint32_t, uint32_t) { uint32_t v = 8; std::memcpy(i + 16, &v, 4); }},
        {"root past the table", [](uint8_t* i, uint32_t s, uint32_t) { uint32_t v = s; std::memcpy(i + 12, &v, 4); }},
        {"bad alignment", [](uint8_t* i, uint32_t, uint32_t) { uint32_t v = 6; std::memcpy(i + 8, &v, 4); }},
        {"last pointer aims past the objects",
         [](uint8_t*, uint32_t, uint32_t) {}},  // filled in below
        {"pointer word in the table", [](uint8_t* i, uint32_t, uint32_t t) { i[t + 1] = 0; i[t] = 2; }},
        {"bad width", [](uint8_t* i, uint32_t, uint32_t t) { i[t] = 9; i[t + 2] = 0; }},
    };
    for (const Damage& d : damages)
    {
        // Every case starts from the good image, so damage doesn't add up.
        std::memcpy(image, original.data(), size);
        if (std::strcmp(d.what, "last pointer aims past the objects") == 0)
        {
            InPlaceDataPointerOffsetsCompressedIterator it;
            int32_t last = -1;
            // The table is still intact here, so the walk ends on the last pointer word of the
            // image.
            for (it.Begin(image + tableOffset, size - tableOffset); !it.IsDone(); it.Increment())
                last = it.GetOffset();
            ASSERT_GT(last, 0);
            // Four bytes into the table: still within the image but behind the objects, so
            // comparing the target with the image size alone would not catch it.
            const uint32_t far = tableOffset + 4;
            std::memcpy(image + last, &far, 4);
        }
        else
            d.apply(image, size, tableOffset);
        // Taken after the damage, so the comparison below shows what Resolve itself wrote. With
        // the last pointer bad and the earlier ones good, Resolve must check them all before it
        // changes the first.
        const std::vector<uint8_t> damaged(image, image + size);
        twLogCapture log;
        EXPECT_EQ(crInPlaceDataBuilder::Resolve(image, size), nullptr) << d.what;
        EXPECT_EQ(std::memcmp(image, damaged.data(), size), 0) << d.what;
    }
    // Too short for a header.
    EXPECT_EQ(crInPlaceDataBuilder::Resolve(image, 23), nullptr);
    mem_Free(image);
}

TEST(InPlaceDataResolveDeathTest, MisalignedImageIsFatal)
{
    struct alignas(16) Big
    {
        uint8_t bytes[16];
    };
    Big big{};
    crInPlaceDataBuilder b;
    b.SerialiseArray<Big>(nullptr, &big, 1, [](crInPlaceDataBuilder& b, Big&) { b.SetAlignment(16); });
    uint32_t size;
    uint8_t* image = b.GetImage(crInPlaceData_LittleEndian, &size);
    ASSERT_NE(image, nullptr);
    uint8_t* shifted = static_cast<uint8_t*>(mem_AllocateAligned(size + 4, 16)) ;
    // The block is 16-aligned, so starting four bytes in breaks the alignment that the image's
    // header asks for. The extra four bytes in the allocation make room for the shift.
    std::memcpy(shifted + 4, image, size);
    EXPECT_DEATH(crInPlaceDataBuilder::Resolve(shifted + 4, size), "was not '16' byte aligned");
    mem_Free(shifted);
    mem_Free(image);
}

#include "InPlaceData/CR_InPlaceDataMaths.h"

TEST(InPlaceDataMaths, HooksRegisterEveryWordAndAlignMatrices)
{
    struct Body
    {
        maMatrix4x4 transform;
        maAlignedBox bounds;
        maQuaternion rotation;
        maProjection projection;
        uint32_t flags;
    };
    Body body{};
    body.flags = 0x01020304;
    body.projection.kind = 1;
    crInPlaceDataBuilder b;
    b.SerialiseArray<Body>(nullptr, &body, 1, [](crInPlaceDataBuilder& b, Body& x) {
        crInPlaceData_Serialise(b, x.transform);
        crInPlaceData_Serialise(b, x.bounds);
        crInPlaceData_Serialise(b, x.rotation);
        crInPlaceData_Serialise(b, x.projection);
        crInPlaceData_Serialise(b, x.flags);
    });
    // The callback never sets an alignment itself; the 16 comes from the hooks it calls.
    EXPECT_EQ(b.GetAlignment(), 16u);
    uint32_t size;
    uint8_t* big = b.GetImage(crInPlaceData_BigEndian, &size);
    ASSERT_NE(big, nullptr);
    // Root at 32 (16-aligned); the last word (flags) and the projection's kind are swapped.
    EXPECT_EQ(Word(big + 32 + offsetof(Body, flags)), 0x04030201u);
    // Reads the projection's first word, which is where its kind is stored.
    EXPECT_EQ(Word(big + 32 + offsetof(Body, projection)), crEndian_Swap32(1));
    mem_Free(big);
}
