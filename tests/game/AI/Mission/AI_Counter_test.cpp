// Counters: increments of active and inactive counters with their bridge, switching, and the
// counter's checkpoint fields.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/Mission/AI_Counter.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI_ScriptedObjectTestSupport.h"

namespace
{
// Each call of the bridge leaves one line holding the old and the new value, which the tests fetch
// with Take.
const char* const kIncrementScript =
    "function On_Increment_Bridge(before, after) Record('increment ' .. before .. ' ' .. after) end";

aiCounterPlacement Placement(int32_t id, bool active, const char* script)
{
    aiCounterPlacement placement;
    placement.m_placementID = id;
    placement.m_status = active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive;
    placement.On_Increment = crString(script);
    return placement;
}
} // namespace

class aiCounterTest : public ::testing::Test
{
protected:
    // Bind comes after the initialisation, which is what adds the counter's script to the
    // collection. The counter refers to its script by index, so it can be returned by value, and
    // Increment is handed the same collection again.
    aiCounter Make(bool active, const char* script = kIncrementScript)
    {
        aiCounter counter;
        counter.InitFromPlacement(Placement(361, active, script), m_lua.Scripts());
        m_lua.Bind();
        return counter;
    }

    twObjectScripts m_lua;
};

TEST_F(aiCounterTest, InitialisationTakesThePlacementAndNamesTheScript)
{
    const aiCounter counter = Make(true);
    EXPECT_EQ(counter.state, 1);
    EXPECT_EQ(counter.placementId, 361);
    EXPECT_EQ(counter.value, 0);
    // An ASSERT, because the next line uses the index to look up the script.
    ASSERT_NE(counter.incrementScript, -1);
    EXPECT_STREQ(m_lua.Scripts().GetScript(counter.incrementScript)->name, "Counter(361)OnIncrement");
    // No text, no compiled script.
    const aiCounter quiet = Make(false, "");
    EXPECT_EQ(quiet.state, 0);
    EXPECT_EQ(quiet.incrementScript, -1);
    // The one script is the first counter's; the empty text added none.
    EXPECT_EQ(m_lua.Scripts().GetCompiledCount(), 1u);
}

TEST_F(aiCounterTest, IncrementsCallTheBridgeWithTheOldAndNewValues)
{
    struct Step
    {
        int32_t amount;
        int32_t result;
        const char* recorded; // "" for no call
    };
    // The steps run on one counter, so each old value is the result before it: 0, 5, 3, 3. An
    // amount of 0 still calls the bridge. In the last step 3 + 2147483647 = 2147483650, and less
    // 4294967296 that is -2147483646.
    const Step steps[] = {
        {5, 5, "increment 0 5"},
        {-2, 3, "increment 5 3"},
        {0, 3, "increment 3 3"},
        {2147483647, -2147483646, "increment 3 -2147483646"}, // wraps, as the 32-bit field does
    };
    aiCounter counter = Make(true);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.amount);
        EXPECT_EQ(counter.Increment(m_lua.Scripts(), step.amount), step.result);
        EXPECT_EQ(counter.GetValue(), step.result);
        // Take also empties the record, so each step sees its own call alone.
        EXPECT_EQ(m_lua.Take(), std::vector<std::string>{step.recorded});
    }
}

TEST_F(aiCounterTest, AnInactiveCounterKeepsItsValueAndRunsNothing)
{
    aiCounter counter = Make(true);
    counter.Increment(m_lua.Scripts(), 4);
    // Drops the line of the increment by 4, so the later check for an empty record concerns the
    // inactive counter only.
    m_lua.Take();
    // Off clears the value; an increment of an inactive counter answers the value unchanged.
    counter.SetActive(false);
    EXPECT_FALSE(counter.GetActive());
    EXPECT_EQ(counter.GetValue(), 0);
    EXPECT_EQ(counter.Increment(m_lua.Scripts(), 7), 0);
    EXPECT_TRUE(m_lua.Take().empty());
    // "Off" again keeps it; "on" resets it (to 0 again) and counts from there.
    counter.value = 9;
    counter.SetActive(false);
    EXPECT_EQ(counter.GetValue(), 9);
    counter.SetActive(true);
    EXPECT_EQ(counter.GetValue(), 0);
    counter.Increment(m_lua.Scripts(), 2);
    // "On" while on keeps the value.
    counter.SetActive(true);
    EXPECT_EQ(counter.GetValue(), 2);
}

TEST_F(aiCounterTest, WithoutAScriptTheValueStillChanges)
{
    aiCounter counter = Make(true, "");
    EXPECT_EQ(counter.Increment(m_lua.Scripts(), 3), 3);
    EXPECT_TRUE(m_lua.Take().empty());
}

TEST_F(aiCounterTest, CheckpointFieldsAreStateThenValue)
{
    aiCounter counter = Make(true);
    counter.Increment(m_lua.Scripts(), 12);
    std::vector<uint8_t> bytes;
    aiCheckpointWriter out(bytes);
    counter.SaveCheckpoint(out);
    ASSERT_EQ(bytes.size(), counter.GetCheckpointSize());
    // Two 32-bit fields with the low byte first: state 1, then value 12.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0, 12, 0, 0, 0}));

    // Starts inactive with value 0, so both fields must come from the loaded bytes.
    aiCounter restored = Make(false);
    // The check answers nullptr for fields it accepts and something else for those it refuses. It
    // is made before loading.
    EXPECT_EQ(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size()))), nullptr);
    restored.LoadCheckpoint(aiCheckpointReader(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(restored.state, 1);
    EXPECT_EQ(restored.value, 12);

    // A state other than 0 or 1, or fields cut short, are refused.
    std::vector<uint8_t> bad = bytes;
    // The low byte of the state, which turns 1 into 2.
    bad[0] = 2;
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bad.data(), uint32_t(bad.size()))), nullptr);
    // Six bytes hold the whole state but only half of the value.
    EXPECT_NE(restored.CheckCheckpoint(aiCheckpointReader(bytes.data(), 6)), nullptr);
}
