/*
 * Binds a table of named actions to a signal manager and checks which handlers a press reaches, in
 * what order, and how many records the block counts as used and linked. The handlers append to one
 * shared log; Press empties it, sends the signal through the receiver's head and returns what was
 * logged. The fixture adds the signals before a test binds, since an action links only to a signal
 * its receiver publishes. Each screen is declared before its blocks, so it outlives the pointer
 * they are given.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Metagame/ME_InputBindings.h"

namespace
{
std::vector<std::string> g_calls;

// An owner whose handlers log "<tag>:<member>" and leave the input to the others.
class Screen
{
public:
    explicit Screen(const char* tag) : m_tag(tag) {}
    bool OnActivate(const ctlInputData&) { return Log("Activate"); }
    bool OnCancel(const ctlInputData&) { return Log("Cancel"); }
    bool OnUp(const ctlInputData&) { return Log("Up"); }

private:
    bool Log(const char* member)
    {
        g_calls.push_back(m_tag + ":" + member);
        // False lets the signal go on to the next handler; the order test needs this to see all
        // three screens answer one press.
        return false;
    }
    std::string m_tag;
};

// The order matters: entry n fills record n, so "Cancel" is record 1 in the tests below.
const meInputBinding kTable[] = {
    {"Activate", ctlInputMethodOf<Screen, &Screen::OnActivate>},
    {"Cancel", ctlInputMethodOf<Screen, &Screen::OnCancel>},
    {"Up", ctlInputMethodOf<Screen, &Screen::OnUp>},
};
constexpr uint32_t kTableSize = 3;

class InputBindingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctlSignalName_Clear();
        g_calls.clear();
        for (const char* name : {"Activate", "Cancel", "Up"})
            m_receiver.AddSignal(ctlSignalName_GetIndex(crString(name)));
    }
    void TearDown() override { ctlSignalName_Clear(); }

    // Sends one press of the signal; the calls it made.
    std::vector<std::string> Press(const char* name)
    {
        g_calls.clear();
        const crString signal(name);
        ctlInputData data;
        data.name = &signal;
        data.value = 1.0f;
        data.change = 1.0f;
        const ctlSignalHead* head = m_receiver.FindSignalHead(ctlSignalName_GetIndex(signal));
        // A failed expectation does not leave the function, so the null test below still has to
        // guard the call.
        EXPECT_NE(head, nullptr) << name;
        if (head != nullptr)
            head->Send(data);
        return g_calls;
    }

    ctlSignalManager m_receiver;
};
} // namespace

TEST_F(InputBindingsTest, UnbindThenBindConnectsAnewFromTheFirstRecordWithOneCallPerSignal)
{
    Screen screen("a");
    meInputBindings<Screen, 8> block(&screen, kTable, kTableSize);
    // Three rounds of three actions would need nine records, one more than the block's eight, so
    // the last bind succeeds only if Unbind gives the records back.
    for (int32_t round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(block.Bind(m_receiver, 0)) << round;
        EXPECT_TRUE(block.IsBound());
        EXPECT_EQ(block.GetUsedCount(), kTableSize);
        EXPECT_EQ(block.GetLinkedCount(), kTableSize);
        // Record n carries action n, and only the first records are in use.
        for (uint32_t record = 0; record < kTableSize; ++record)
            EXPECT_EQ(block.GetRecord(record).method, kTable[record].handler) << round << " " << record;
        for (uint32_t record = kTableSize; record < block.GetCapacity(); ++record)
            EXPECT_FALSE(block.GetRecord(record).IsLinked()) << round << " " << record;
        EXPECT_EQ(Press("Activate"), std::vector<std::string>{"a:Activate"}) << round;
        EXPECT_EQ(Press("Cancel"), std::vector<std::string>{"a:Cancel"}) << round;
        EXPECT_EQ(Press("Up"), std::vector<std::string>{"a:Up"}) << round;

        block.Unbind();
        EXPECT_FALSE(block.IsBound());
        EXPECT_EQ(block.GetUsedCount(), 0u);
        EXPECT_EQ(block.GetLinkedCount(), 0u);
        // The signal's head is still there after the unbind; only the handler has gone from it.
        EXPECT_TRUE(Press("Activate").empty()) << round;
    }
}

TEST_F(InputBindingsTest, BlocksOfOnePriorityAreCalledInBindingOrderAndLowerPrioritiesFirst)
{
    Screen first("first");
    Screen second("second");
    Screen urgent("urgent");
    meInputBindings<Screen, 4> firstBlock(&first, kTable, kTableSize);
    meInputBindings<Screen, 4> secondBlock(&second, kTable, kTableSize);
    meInputBindings<Screen, 4> urgentBlock(&urgent, kTable, kTableSize);
    // The second owner binds first.
    ASSERT_TRUE(secondBlock.Bind(m_receiver, 0));
    ASSERT_TRUE(firstBlock.Bind(m_receiver, 0));
    // Bound last but called first: -1 comes before 0 whatever the binding order.
    ASSERT_TRUE(urgentBlock.Bind(m_receiver, -1));
    EXPECT_EQ(Press("Cancel"), (std::vector<std::string>{"urgent:Cancel", "second:Cancel", "first:Cancel"}));
    // Rebinding the second block puts it behind the first.
    secondBlock.Unbind();
    ASSERT_TRUE(secondBlock.Bind(m_receiver, 0));
    EXPECT_EQ(Press("Up"), (std::vector<std::string>{"urgent:Up", "first:Up", "second:Up"}));
}

// A second bind without an unbind would connect every action twice; a table larger than the
// block would be written past its records. Both are refused and change nothing.
TEST_F(InputBindingsTest, ABindPastTheBlockIsRefusedAndChangesNothing)
{
    Screen screen("a");
    meInputBindings<Screen, 8> block(&screen, kTable, kTableSize);
    ASSERT_TRUE(block.Bind(m_receiver, 0));
    // Six records would fit into eight, so this refusal comes from the block being bound already
    // and not from lack of room.
    EXPECT_FALSE(block.Bind(m_receiver, 0));
    EXPECT_EQ(block.GetUsedCount(), kTableSize);
    EXPECT_EQ(block.GetLinkedCount(), kTableSize);
    EXPECT_EQ(Press("Activate"), std::vector<std::string>{"a:Activate"});

    // Three actions for two records: the bind is refused as a whole, without linking the first
    // two. The press of "Up" below then reaches just the first block's handler.
    meInputBindings<Screen, 2> small(&screen, kTable, kTableSize);
    EXPECT_FALSE(small.Bind(m_receiver, 0));
    EXPECT_FALSE(small.IsBound());
    EXPECT_EQ(small.GetUsedCount(), 0u);
    EXPECT_EQ(small.GetLinkedCount(), 0u);
    EXPECT_EQ(Press("Up"), std::vector<std::string>{"a:Up"});
}

// An action the receiver does not publish takes its record unlinked; the rest still connect,
// and the block's going unlinks them.
TEST_F(InputBindingsTest, AnUnpublishedActionLeavesItsRecordUnlinkedAndTheBlockUnlinksAtItsEnd)
{
    // Declared outside the inner scope so that it outlives the block, which unlinks from it on
    // destruction.
    ctlSignalManager partial;
    partial.AddSignal(ctlSignalName_GetIndex(crString("Cancel")));
    Screen screen("a");
    {
        meInputBindings<Screen, 4> block(&screen, kTable, kTableSize);
        ASSERT_TRUE(block.Bind(partial, 0));
        // The used count takes in the two unlinked records, so used is 3 while linked is 1.
        EXPECT_EQ(block.GetUsedCount(), kTableSize);
        EXPECT_EQ(block.GetLinkedCount(), 1u);
        EXPECT_TRUE(block.GetRecord(1).IsLinked());
    }
    EXPECT_TRUE(partial.FindSignalHead(ctlSignalName_GetIndex(crString("Cancel")))->IsEmpty());
}
