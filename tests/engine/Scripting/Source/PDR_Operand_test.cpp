/*
 * Tests script operands, the tagged values that scripts work on, and the registry that maps
 * handles to host objects. Tables pin down conversion and comparison for each pair of types
 * listed. The heap tests follow a block's reference count through copies, moves and borrowed
 * references, then check what remains readable once the block or its whole heap is gone. The count
 * checks depend on the exact order of statements, so inserting a copy changes the expected
 * numbers.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "PDR_TestWorld.h"
#include "Scripting/PDR_Registry.h"

namespace
{
// One operand with the result expected from each getter and from ToString.
struct ConversionCase
{
    const char* name;
    pdrOperand value;
    bool asBool;
    int32_t asInt;
    uint32_t asUInt;
    float asFloat;
    const char* text;
};

TEST(ScriptOperand, ConversionsFollowTheTypeTable)
{
    // Some results are easy to mistake for errors. Floats and doubles read as false whatever their
    // value, and a true bool reads as 0.0 and has empty text. An unsigned value prints as signed,
    // so 0xFFFFFFFF gives "-1"; as a float it rounds up to 4294967296. Doubles outside the int
    // range, and NaN, give INT32_MIN. As unsigned, -3e9 goes through 64 bits and keeps the low 32,
    // which is 1294967296.
    const ConversionCase cases[] = {
        {"null", pdrOperand(), false, 0, 0u, 0.0f, "{NULL}"},
        {"bool true", pdrOperand(true), true, 1, 1u, 0.0f, ""},
        {"bool false", pdrOperand(false), false, 0, 0u, 0.0f, ""},
        {"uint max", pdrOperand(0xFFFFFFFFu), true, -1, 0xFFFFFFFFu, 4294967296.0f, "-1"},
        {"uint 7", pdrOperand(7u), true, 7, 7u, 7.0f, "7"},
        {"int -5", pdrOperand(int32_t(-5)), true, -5, 0xFFFFFFFBu, -5.0f, "-5"},
        {"int 0", pdrOperand(int32_t(0)), false, 0, 0u, 0.0f, "0"},
        {"float 3.9", pdrOperand(3.9f), false, 3, 3u, 3.9f, "3.900000"},
        {"float -3.9", pdrOperand(-3.9f), false, -3, 0xFFFFFFFDu, -3.9f, "-3.900000"},
        {"double 3e9", pdrOperand(3e9), false, INT32_MIN, 3000000000u, 3e9f, "3000000000.000000"},
        {"double -1", pdrOperand(-1.0), false, -1, 4294967295u, -1.0f, "-1.000000"},
        {"double 1.5", pdrOperand(1.5), false, 1, 1u, 1.5f, "1.500000"},
        {"double nan", pdrOperand(std::nan("")), false, INT32_MIN, 0u, std::nanf(""), "nan"},
        {"double -3e9", pdrOperand(-3e9), false, INT32_MIN, uint32_t(uint64_t(int64_t(-3e9))), -3e9f,
         "-3000000000.000000"},
        {"string", pdrOperand("abc"), false, 0, 0u, 0.0f, "abc"},
        {"null string", pdrOperand(static_cast<const char*>(nullptr)), false, 0, 0u, 0.0f, "{null}"},
    };
    for (const ConversionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.GetBool(), c.asBool);
        EXPECT_EQ(c.value.GetInt(), c.asInt);
        EXPECT_EQ(c.value.GetUInt(), c.asUInt);
        // NaN is not equal to itself, so an equality check would fail even on the right result.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(c.value.GetFloat()));
        else
            EXPECT_EQ(c.value.GetFloat(), c.asFloat);
        char text[64];
        EXPECT_EQ(c.value.ToString(text, sizeof(text)), 0);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(ScriptOperand, TextsOfTheOtherTypes)
{
    pdrTestWorld world;
    pdrProgram program(nullptr, 0);
    const int32_t index = program.AddConstant("abd");
    // The first constant added gets index 64, so index 3 used below is an entry that nothing was
    // stored in.
    ASSERT_EQ(index, 64);
    const pdrOperand constant = pdrOperand::MakeConstant(&program, uint16_t(index));
    EXPECT_STREQ(constant.GetString(), "abd");
    // An empty entry has no text; an unknown program neither.
    EXPECT_EQ(pdrOperand::MakeConstant(&program, 3).GetString(), nullptr);
    EXPECT_EQ(pdrOperand::MakeConstant(0u, 3).GetString(), nullptr);
    // Types without text give "" (never null).
    EXPECT_STREQ(pdrOperand(int32_t(4)).GetString(), "");
    EXPECT_STREQ(pdrOperand().GetString(), "");

    char text[64];
    pdrOperand::MakeObject(0x1234).ToString(text, sizeof(text));
    EXPECT_STREQ(text, "object 0x00001234");
    pdrOperand heapObject;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(world.heap.get(), heapObject));
    heapObject.ToString(text, sizeof(text));
    char expected[64];
    snprintf(expected, sizeof(expected), "script object 0x%08x", uint32_t(heapObject.GetHeapId()));
    EXPECT_STREQ(text, expected);
    // Cut to the buffer.
    pdrOperand("abcdef").ToString(text, 4);
    EXPECT_STREQ(text, "abc");

    EXPECT_STREQ(pdrOperand(2.0).GetTypeName(), "Type_Float64");
    // Values on the script heap carry a "HeapObject : " prefix before the type name.
    EXPECT_STREQ(heapObject.GetTypeName(), "HeapObject : Type_ScriptObject");
    EXPECT_STREQ(pdrOperand().GetTypeName(), "Type_Null");
}

// One call of first.Compare(other) with its expected result: -1, 0 or 1.
struct CompareCase
{
    const char* name;
    pdrOperand first;
    pdrOperand other;
    int32_t expected;
};

// The other operand is converted to the first one's type, so swapping the operands can change the
// outcome. An int 5 equals the double 5.7, which is cut to 5, and true equals 9, which reads as
// true.
TEST(ScriptOperand, CompareGoesByTheFirstOperandsType)
{
    pdrProgram program(nullptr, 0);
    const pdrOperand abd = pdrOperand::MakeConstant(&program, uint16_t(program.AddConstant("abd")));
    pdrScriptObject a;
    pdrScriptObject b;
    // Registered before the table is built, because one case names the object by this handle and
    // must find the same address as the direct pointer.
    const uint32_t handle = pdrRegistry_Objects().Register(&a);
    // A result of -1 does not always mean less. Float and null operands give -1 even against an
    // equal value, and two different objects give -1 with no order implied. Text is ordered by
    // content, with missing text before any other; a null operand reads as "", so it equals the
    // empty string.
    const CompareCase cases[] = {
        {"float64 equal values", pdrOperand(2.0), pdrOperand(2.0), -1},
        {"float32", pdrOperand(1.0f), pdrOperand(1.0f), -1},
        {"null", pdrOperand(), pdrOperand(), -1},
        {"int against truncated double", pdrOperand(int32_t(5)), pdrOperand(5.7), 0},
        {"int less", pdrOperand(int32_t(-2)), pdrOperand(int32_t(1)), -1},
        {"int greater", pdrOperand(int32_t(3)), pdrOperand(2u), 1},
        {"uint is unsigned", pdrOperand(0xFFFFFFFFu), pdrOperand(int32_t(1)), 1},
        {"bool equal", pdrOperand(true), pdrOperand(int32_t(9)), 0},
        {"bool false against true", pdrOperand(false), pdrOperand(true), -1},
        {"bool true against false", pdrOperand(true), pdrOperand(int32_t(0)), 1},
        {"string against constant", pdrOperand("abc"), abd, -1},
        {"constant against string", abd, pdrOperand("abc"), 1},
        {"empty string against null", pdrOperand(""), pdrOperand(), 0},
        {"missing text against text", pdrOperand(static_cast<const char*>(nullptr)), pdrOperand("a"), -1},
        {"text against missing text", pdrOperand("a"), pdrOperand(static_cast<const char*>(nullptr)), 1},
        {"same object", pdrOperand(&a), pdrOperand(&a), 0},
        {"other object", pdrOperand(&a), pdrOperand(&b), -1},
        {"object against its host handle", pdrOperand(&a), pdrOperand::MakeObject(handle), 0},
        {"object against a number", pdrOperand(&a), pdrOperand(int32_t(1)), -1},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(c.first.Compare(c.other), c.expected) << c.name;
    pdrRegistry_Objects().Unregister(handle);
}

// A heap block's count through every way an operand is copied, assigned and destroyed.
TEST(ScriptOperand, HeapReferencesKeepTheCountExact)
{
    pdrTestWorld world;
    memGarbageCollectedPool& heap = *world.heap;
    // The new block starts with a count of 1 that belongs to the caller. Four bytes hold "abc" and
    // its terminator.
    int32_t id = heap.Allocate(4, true, nullptr);
    ASSERT_GE(id, 0);
    std::memcpy(heap.Lookup(id), "abc", 4);
    {
        // The handle takes over the allocation's count without adding one. SetReference then adds
        // the operand's own, which makes 2, and Clear gives the handle's back.
        memGCHandle handle(&heap, id);
        pdrOperand text;
        text.SetReference(handle, pdrType_String);
        EXPECT_EQ(heap.GetRefCountById(id), 2);
        handle.Clear();
        EXPECT_EQ(heap.GetRefCountById(id), 1);
        EXPECT_STREQ(text.GetString(), "abc");
        EXPECT_TRUE(text.IsCounted());
        {
            pdrOperand copy(text);
            EXPECT_EQ(heap.GetRefCountById(id), 2);
            pdrOperand assigned;
            assigned = copy;
            EXPECT_EQ(heap.GetRefCountById(id), 3);
            // Overwriting a counted operand with a number releases its reference, so the count
            // falls from 3 to 2.
            assigned = pdrOperand(int32_t(1));
            EXPECT_EQ(heap.GetRefCountById(id), 2);
            // A move hands the reference over: the count stays at 2 and the source becomes null,
            // so its destructor has nothing to release.
            pdrOperand moved(static_cast<pdrOperand&&>(copy));
            EXPECT_EQ(heap.GetRefCountById(id), 2);
            EXPECT_TRUE(copy.IsNull());
            // Self-assignment keeps the count.
            moved = *&moved;
            EXPECT_EQ(heap.GetRefCountById(id), 2);
        }
        // The operands moved and assigned have left scope; only text still holds the block.
        EXPECT_EQ(heap.GetRefCountById(id), 1);
        {
            // A borrowed copy reads the block without holding a count. Copying or assigning it
            // gives another borrowed operand, so the count stays at 1 throughout.
            const pdrOperand borrowed = text.BorrowedCopy();
            EXPECT_TRUE(borrowed.IsBorrowed());
            EXPECT_STREQ(borrowed.GetString(), "abc");
            const pdrOperand borrowedCopy(borrowed);
            EXPECT_TRUE(borrowedCopy.IsBorrowed());
            pdrOperand target;
            target = borrowedCopy;
            EXPECT_EQ(heap.GetRefCountById(id), 1);
        }
        EXPECT_EQ(heap.GetRefCountById(id), 1);
        // An Object may name a heap block too: it is read through the heap, not the host table.
        pdrOperand block;
        // The temporary handle below gives back one count when it ends, so one is added for it
        // first. The count goes 1, 2, then 3 in SetReference, and back to 2. Without this line the
        // handle would give away the count that text holds.
        heap.AddRefById(id);
        block.SetReference(memGCHandle(&heap, id), pdrType_Object);
        EXPECT_EQ(block.GetObject(), heap.Lookup(id));
        EXPECT_EQ(block.GetObjectHandle(), 0u);
        EXPECT_EQ(heap.GetRefCountById(id), 2);
    }
    // With block and text destroyed no reference is left, and asking for the count of the ended
    // block gives 0.
    EXPECT_EQ(heap.GetRefCountById(id), 0);
}

// A borrowed reference outlives the block's last count: it then reads nothing.
TEST(ScriptOperand, BorrowedReferencesToAnEndedBlockReadNothing)
{
    pdrTestWorld world;
    pdrOperand object;
    ASSERT_TRUE(pdrScriptObject::CreateInHeap(world.heap.get(), object));
    const pdrOperand weakObject = object.BorrowedCopy();
    int32_t id = world.heap->Allocate(4, true, nullptr);
    ASSERT_GE(id, 0);
    std::memcpy(world.heap->Lookup(id), "abc", 4);
    pdrOperand text;
    text.SetReference(memGCHandle(world.heap.get(), id), pdrType_String);
    // SetReference took its own count; the handle gave the allocation's back.
    const pdrOperand weakText = text.BorrowedCopy();
    pdrOperand host;
    // This count is for the temporary handle to release. Afterwards text and host hold one count
    // each on the same block.
    world.heap->AddRefById(id);
    host.SetReference(memGCHandle(world.heap.get(), id), pdrType_Object);
    const pdrOperand weakHost = host.BorrowedCopy();
    EXPECT_NE(weakObject.GetScriptObject(), nullptr);
    EXPECT_STREQ(weakText.GetString(), "abc");
    EXPECT_NE(weakHost.GetObject(), nullptr);
    // The string block ends only when both text and host are cleared, so all three assignments
    // must come before the reads below.
    object = pdrOperand();
    text = pdrOperand();
    host = pdrOperand();
    EXPECT_EQ(weakObject.GetScriptObject(), nullptr);
    EXPECT_EQ(weakObject.GetIdentity(), nullptr);
    EXPECT_EQ(weakText.GetString(), nullptr);
    EXPECT_EQ(weakHost.GetObject(), nullptr);
    // Reading through an ended reference is a quiet miss: it posts no message to the world.
    EXPECT_TRUE(world.messages.empty());
}

// A counted value that outlives its heap (a global, say) reads nothing and its end touches
// nothing: the heap left the handle table as it was destroyed.
TEST(ScriptOperand, ValuesOutlivingTheirHeapReadNothing)
{
    // Declared outside the inner scope so that both outlive the world and the heap it owns.
    pdrOperand text;
    pdrOperand object;
    {
        pdrTestWorld world;
        const int32_t id = world.heap->Allocate(4, true, nullptr);
        ASSERT_GE(id, 0);
        std::memcpy(world.heap->Lookup(id), "abc", 4);
        text.SetReference(memGCHandle(world.heap.get(), id), pdrType_String);
        ASSERT_TRUE(pdrScriptObject::CreateInHeap(world.heap.get(), object));
        ASSERT_STREQ(text.GetString(), "abc");
        ASSERT_EQ(text.GetHeap(), world.heap.get());
        // A second heap at work meanwhile keeps its own handle.
        std::vector<uint64_t> otherMemory(512);
        memGarbageCollectedPool other(otherMemory.data(), 4096, 8);
        pdrOperand otherText;
        // The temporary handle takes the allocation's count and releases it at the end of the
        // statement, leaving otherText as the only holder.
        otherText.SetReference(memGCHandle(&other, other.Allocate(2, true, nullptr)), pdrType_String);
        EXPECT_EQ(otherText.GetHeap(), &other);
        // Clearing the operand ends the block, so Compact runs on a pool with nothing referenced.
        otherText = pdrOperand();
        other.Compact();
    }
    // The world is gone here. The operands still hold their old references, but the heap lookup
    // now gives null, and the text, object and count readings follow from that.
    EXPECT_EQ(text.GetHeap(), nullptr);
    EXPECT_EQ(text.GetString(), nullptr);
    EXPECT_EQ(object.GetScriptObject(), nullptr);
    EXPECT_EQ(text.GetHeapRefCount(), 0u);
    // Releasing the references must also work with no heap left to take the counts back.
    text = pdrOperand();
    object = pdrOperand();
}

// A pdrString made from a constant has the plain string type and the same text. A number has no
// text of its own, so its key is the empty string.
TEST(ScriptOperand, StringKeysTakeTheTextOfOtherValues)
{
    pdrProgram program(nullptr, 0);
    const pdrOperand constant = pdrOperand::MakeConstant(&program, uint16_t(program.AddConstant("speed")));
    EXPECT_EQ(pdrString(constant).GetType(), uint32_t(pdrType_String));
    EXPECT_STREQ(pdrString(constant).GetString(), "speed");
    EXPECT_STREQ(pdrString(pdrOperand("x")).GetString(), "x");
    EXPECT_STREQ(pdrString(pdrOperand(int32_t(3))).GetString(), "");
}

TEST(ScriptRegistry, StaleHandlesFindNothing)
{
    pdrRegistry registry("test");
    // Only the addresses of a and b matter; their values are never read.
    int a = 0;
    int b = 0;
    const uint32_t first = registry.Register(&a);
    EXPECT_NE(first, pdrRegistry::kInvalid);
    // Registering an address that is already present returns its existing handle, so one
    // Unregister is enough to remove it.
    EXPECT_EQ(registry.Register(&a), first);
    EXPECT_EQ(registry.Find(first), &a);
    registry.Unregister(first);
    EXPECT_EQ(registry.Find(first), nullptr);
    // The slot is taken again under a new generation: the old handle still finds nothing.
    const uint32_t second = registry.Register(&b);
    EXPECT_NE(second, first);
    EXPECT_EQ(registry.Find(first), nullptr);
    EXPECT_EQ(registry.Find(second), &b);
    // Handle 0 and a handle with all bits set were never given out here; both must give null. A
    // null pointer is refused with kInvalid and gets no slot.
    EXPECT_EQ(registry.Find(0), nullptr);
    EXPECT_EQ(registry.Find(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(registry.Register(nullptr), pdrRegistry::kInvalid);
}
}  // namespace
