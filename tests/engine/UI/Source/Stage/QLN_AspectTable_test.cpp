/*
 * Checks a table that keeps one value per id in ascending unsigned id order, first with plain
 * ints, then through the script object and build-scene aspects. Ids and Values both walk the table
 * with ForEach: one shows the order of the rows, the other whether values moved along with their
 * ids. Debug text lands in g_output while Capture is installed, and callback runs land in g_built.
 * Tests share these lists, so a test that reads one clears it first, and the previous output
 * function is put back afterwards.
 */
#include "UI/Stage/QLN_AspectTable.h"

#include "../../../Scripting/Source/PDR_TestWorld.h"
#include "UI/Core/QLN_Debug.h"

#include <map>
#include <string>
#include <vector>

namespace uiAspectTableTest
{
std::vector<std::string> g_output;
void Capture(const char* text) { g_output.push_back(text); }

std::vector<uint32_t> Ids(const qlnAspectTable<int>& table)
{
    std::vector<uint32_t> ids;
    table.ForEach([&](uint32_t id, int) { ids.push_back(id); });
    return ids;
}
std::vector<int> Values(const qlnAspectTable<int>& table)
{
    std::vector<int> values;
    table.ForEach([&](uint32_t, int value) { values.push_back(value); });
    return values;
}

// Insertions in a table of sequences: ids and values stay sorted together (unsigned order).
TEST(UIAspectTable, InsertKeepsIdsInUnsignedOrder)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> inserted;
        std::vector<uint32_t> ids;
    };
    // Read as signed, 0x80000001 would be negative and land before 0, so the fourth case fails if
    // the comparison loses its unsigned type.
    const Case cases[] = {
        {"growing ids append", {1, 2, 3}, {1, 2, 3}},
        {"5, 9 then 7", {5, 9, 7}, {5, 7, 9}},
        {"before the first", {5, 9, 1}, {1, 5, 9}},
        {"above 2147483647", {0x80000001u, 3, 0x7FFFFFFFu, 0xFFFFFFFFu, 0}, {0, 3, 0x7FFFFFFFu, 0x80000001u, 0xFFFFFFFFu}},
        {"descending", {9, 8, 7, 6, 5, 4, 3}, {3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A capacity of 2 makes each case outgrow the table, so rows must survive growth as well
        // as the shift for an insert in the middle.
        qlnAspectTable<int> table(2);
        // The value comes from the id but does not rise with it: 0x7FFFFFFF gives 1647 and
        // 0xFFFFFFFF gives 1295. Values sorted by themselves, or left behind when ids shift, would
        // show.
        for (uint32_t id : c.inserted)
            table.Insert(id, int(id % 1000) + 1000);
        EXPECT_EQ(Ids(table), c.ids);
        std::vector<int> values;
        for (uint32_t id : c.ids)
            values.push_back(int(id % 1000) + 1000);
        EXPECT_EQ(Values(table), values);
        for (size_t i = 0; i < c.ids.size(); ++i)
        {
            EXPECT_EQ(table.Find(c.ids[i]), int32_t(i));
            EXPECT_EQ(table.Get(c.ids[i]), int(c.ids[i] % 1000) + 1000);
        }
        EXPECT_EQ(table.Find(12345), -1);
        // The capacity grows by half when the table is full.
        EXPECT_GE(table.GetCapacity(), table.GetCount());
    }
}

TEST(UIAspectTable, EraseSetSwapAndAbsentIds)
{
    qlnAspectTable<int> table(4);
    EXPECT_EQ(table.Find(0), -1);
    EXPECT_EQ(table.Get(3, -7), -7);
    table.Insert(3, 30);
    table.Erase(3);
    EXPECT_EQ(table.Find(3), -1);
    EXPECT_EQ(table.GetCount(), 0u);

    for (uint32_t id : {1u, 4u, 6u, 8u})
        table.Insert(id, int(id) * 10);
    // 5 falls between 4 and 6, so a search that took the nearest row without comparing ids would
    // remove a neighbour.
    table.Erase(5);
    table.Erase(4);
    EXPECT_EQ(Ids(table), (std::vector<uint32_t>{1, 6, 8}));
    EXPECT_EQ(Values(table), (std::vector<int>{10, 60, 80}));
    table.Set(6, 66);
    table.Set(7, 77);  // absent: stays absent
    EXPECT_EQ(table.Find(7), -1);
    // Swap exchanges values and leaves the ids in place: 1, 6, 8 now hold 80, 66, 10.
    table.Swap(1, 8);
    table.Swap(1, 2);  // one absent: nothing
    EXPECT_EQ(Values(table), (std::vector<int>{80, 66, 10}));
    EXPECT_EQ(table.Lookup(2), nullptr);

    g_output.clear();
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&Capture);
    table.ReportUsage("m_clipDepthAspect");
    // Half of a capacity of 1 rounds down to 0, so growth has to add at least one row; the report
    // of 2 of 2 shows that it does.
    qlnAspectTable<int> full(1);
    full.Insert(1, 1);
    full.Insert(2, 2);
    full.ReportUsage("m_stageAspect");
    qlnSetDebugOutput(previous);
    EXPECT_EQ(g_output, (std::vector<std::string>{"m_clipDepthAspect is using 3 of 4 allocated objects.\n",
                                                  "m_stageAspect is using 2 of 2 allocated objects.\n"}));
}

// A stage's frames: the oldest clips go and new ones come, many times over; ids erased, found,
// inserted again and counted agree with a plain map throughout, and values end as they are erased.
TEST(UIAspectTable, ErasuresOverManyFramesAgreeWithAMap)
{
    pdrTestWorld world(4096, 256 * 1024);
    qlnScriptObjectAspect table(64);
    table.SetScriptHeap(world.heap.get());
    // std::map iterates in ascending uint32_t order, the order ForEach must give, so the two id
    // lists compare directly. The key's presence is what counts, not the bool.
    std::map<uint32_t, bool> model;
    uint32_t next = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        for (int i = 0; i < 40; ++i)
        {
            ASSERT_FALSE(table.CreateScriptObject(next).IsNull());
            model[next++] = true;
        }
        // The oldest half goes, every third id of the rest too, and one erased id comes back.
        int erased = 0;
        // In frame 0 this takes ids 0 to 29, the next loop takes 30, 33, 36 and 39, and six are
        // left. Both loops go on from the iterator that the map's erase returns, because the
        // erased one is no longer valid.
        for (auto it = model.begin(); it != model.end() && erased < 30;)
        {
            table.Erase(it->first);
            it = model.erase(it);
            ++erased;
        }
        for (auto it = model.begin(); it != model.end();)
        {
            if (it->first % 3 == 0)
            {
                table.Erase(it->first);
                it = model.erase(it);
            }
            else
                ++it;
        }
        if (frame % 7 == 3)
        {
            // This id is gone only if it is a multiple of 3. In frame 3 next is 160 and 157 is
            // still present, so nothing happens; in frame 17 next is 720 and 717 comes back in
            // front of 718 and 719, an insert before the end.
            const uint32_t back = next - 3;
            if (model.count(back) == 0)
            {
                ASSERT_FALSE(table.CreateScriptObject(back).IsNull());
                model[back] = true;
            }
        }
        ASSERT_EQ(table.GetCount(), model.size()) << "frame " << frame;
        for (uint32_t id = 0; id < next; ++id)
        {
            const bool present = model.count(id) != 0;
            ASSERT_EQ(table.Find(id) >= 0, present) << "frame " << frame << " id " << id;
            if (present)
            {
                ASSERT_NE(table.Get(id).GetScriptObject(), nullptr);
            }
        }
        std::vector<uint32_t> ids;
        table.ForEach([&](uint32_t id, const pdrOperand&) { ids.push_back(id); });
        std::vector<uint32_t> expected;
        for (const auto& entry : model)
            expected.push_back(entry.first);
        ASSERT_EQ(ids, expected);
        // An erased value gave its object back at once: only the present ids hold objects.
        world.heap->Compact();
        // A value left behind in a row past the count would keep its object alive and push this
        // count above the model's size.
        ASSERT_EQ(world.heap->GetEntryCount(), model.size()) << "frame " << frame;
    }
    EXPECT_TRUE(world.messages.empty());
}

std::vector<std::string> g_built;
void UserCallback(void* userData, uint32_t id, utlLinearAllocator* buffer)
{
    g_built.push_back(std::string(static_cast<const char*>(userData)) + " " + std::to_string(id) +
                      (buffer != nullptr ? " buffer" : ""));
}
void PlainCallback(uint32_t id, utlLinearAllocator*) { g_built.push_back("plain " + std::to_string(id)); }

TEST(UIAspectTable, BuildSceneCallsItsCallback)
{
    qlnBuildSceneAspect aspect(8);
    char user[] = "user";
    aspect.Insert(1, {user, &UserCallback, &PlainCallback});
    aspect.Insert(2, {nullptr, &UserCallback, &PlainCallback});
    aspect.Insert(3, {});
    g_built.clear();
    // The callbacks compare the buffer with null or ignore it and do not read through it, so any
    // non-null address serves.
    utlLinearAllocator* buffer = reinterpret_cast<utlLinearAllocator*>(&g_built);
    // Id 1 has user data and goes to UserCallback. Id 2 has both callbacks but null user data, so
    // PlainCallback runs. Id 3 has no callbacks and id 4 no row, and both stay silent.
    for (uint32_t id : {1u, 2u, 3u, 4u})
        aspect.BuildScene(id, buffer);
    EXPECT_EQ(g_built, (std::vector<std::string>{"user 1 buffer", "plain 2"}));
    aspect.SetCallbacks(3, nullptr, nullptr, &PlainCallback);
    aspect.SetCallbacks(9, user, &UserCallback, nullptr);
    EXPECT_EQ(aspect.Find(9), -1);
    g_built.clear();
    aspect.BuildScene(3, nullptr);
    EXPECT_EQ(g_built, (std::vector<std::string>{"plain 3"}));
}

// Script objects come from the heap; a full heap inserts Null and reports once.
TEST(UIAspectTable, ScriptObjectsFromTheHeap)
{
    pdrTestWorld world(64, 512);
    qlnScriptObjectAspect aspect(4);
    g_output.clear();
    const qlnDebugOutputFunction previous = qlnSetDebugOutput(&Capture);
    // Id 1 still gets a row, holding Null. That is why id 2 is found at position 1 and each later
    // id at id - 1, failed allocations included.
    EXPECT_TRUE(aspect.CreateScriptObject(1).IsNull());  // no heap yet
    aspect.SetScriptHeap(world.heap.get());
    std::vector<uint32_t> nulls;
    for (uint32_t id = 2; id < 40; ++id)
    {
        const pdrOperand object = aspect.CreateScriptObject(id);
        if (object.IsNull())
            nulls.push_back(id);
        else
            EXPECT_EQ(object.GetType(), uint32_t(pdrType_ScriptObject));
        EXPECT_EQ(aspect.Find(id), int32_t(id - 1));
    }
    qlnSetDebugOutput(previous);
    ASSERT_FALSE(nulls.empty());
    // Id 1 is not in nulls, so equal counts also show that creating without a heap prints nothing.
    EXPECT_EQ(g_output.size(), nulls.size());
    EXPECT_EQ(g_output[0], "ERROR : Ran out of space in a Quillane script heap.\n");
    EXPECT_TRUE(aspect.Get(nulls[0]).IsNull());
    EXPECT_TRUE(aspect.Get(100).IsNull());

    // The aspect holds one count; a copy takes another, Set and Erase give theirs back.
    const pdrOperand two = aspect.Get(2);
    // From here on ids 2, 3 and 4 must have received objects before the heap filled up.
    ASSERT_NE(two.GetScriptObject(), nullptr);
    const uint16_t held = two.GetHeapRefCount();
    aspect.Set(2, pdrOperand());
    EXPECT_EQ(two.GetHeapRefCount(), held - 1);
    const pdrOperand three = aspect.Get(3);
    const uint16_t heldThree = three.GetHeapRefCount();
    aspect.Erase(3);
    EXPECT_EQ(three.GetHeapRefCount(), heldThree - 1);
    // Id 2 has held Null since the Set above, so the swap moves the object of id 4 there and
    // leaves Null in its place.
    aspect.Swap(4, 2);
    EXPECT_TRUE(aspect.Get(4).IsNull());
    EXPECT_FALSE(aspect.Get(2).IsNull());
}
}  // namespace uiAspectTableTest
