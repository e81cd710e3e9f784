/*
 * Exercises signals at run time: the name table, the list of connections on a head, and whole
 * frames through a manager attached to a controller. The lower tests bind recorders straight to a
 * ctlSignalHead and read order and results from the call log; the frame tests build a rig, connect
 * recorders by name and compare the logged values. Values run from device signals through filters
 * to logical signals, and a node listens to its source through a connection in the same list as
 * the game's handlers, so priority and consumption decide what it receives.
 */
#include <cstdarg>
#include <cstdio>

#include "CTL_SignalTestSupport.h"
#include "Debugging/CR_Debug.h"
#include "Input/CTL_InputCodes.h"
#include "Input/SignalManager/CTL_InputCombinators.h"
#include "Memory/MEM_PoolTable.h"

namespace
{
// On the scripted device a code is also the input's position, so these constants serve for Frame
// as well as for calls that take a position.
constexpr int32_t kSignalsSpace = 67;  // "key_space"
constexpr int32_t kSignalsKeyA = 4;    // "key_a"

class ctlSignalsTest : public ::testing::Test
{
protected:
    void SetUp() override { ctlSignalName_Clear(); }
    void TearDown() override { ctlSignalName_Clear(); }
};

TEST_F(ctlSignalsTest, SignalNameIndicesAreStable)
{
    // The count is read instead of taken as 0, so the test holds even if the table keeps entries
    // of its own after a clear.
    const int32_t before = ctlSignalName_GetCount();
    const int32_t first = ctlSignalName_GetIndex(crString("PlayerControl_Pitch"));
    EXPECT_EQ(first, before);
    EXPECT_EQ(ctlSignalName_GetIndex(crString("PlayerControl_Roll")), before + 1);
    EXPECT_EQ(ctlSignalName_GetIndex(crString("PlayerControl_Pitch")), first);
    // Case-sensitive; a prefix is another name.
    EXPECT_EQ(ctlSignalName_GetIndex(crString("playercontrol_pitch")), before + 2);
    EXPECT_EQ(ctlSignalName_GetIndex(crString("PlayerControl_Pitc")), before + 3);
    EXPECT_STREQ(ctlSignalName_GetName(first)->c_str(), "PlayerControl_Pitch");
    // Four different names were added, at before to before + 3, so before + 4 is the first index
    // without a name.
    EXPECT_EQ(ctlSignalName_GetName(before + 4), nullptr);
}

TEST_F(ctlSignalsTest, InputDataPredicates)
{
    struct Case
    {
        float value;
        float change;
        bool down;
        bool pressed;
        bool released;
    };
    // The down limit is exclusive: 0.5 is not down and 0.5001 is. Being held at 1 with no change
    // is neither a press nor a release, and a drop of 0.25 is enough for a release while the value
    // is not down.
    const Case cases[] = {
        {0.5f, 0.0f, false, false, false}, {0.5001f, 0.5001f, true, true, false}, {1.0f, 0.0f, true, false, false},
        {0.0f, -1.0f, false, false, true},  {-1.0f, -0.25f, false, false, true},  {0.0f, 0.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        ctlInputData data;
        data.value = c.value;
        data.change = c.change;
        EXPECT_EQ(data.IsDown(), c.down) << c.value;
        EXPECT_EQ(data.IsPressed(), c.pressed) << c.change;
        EXPECT_EQ(data.IsReleased(), c.released) << c.change;
    }
}

// Link order against call order: equal priorities keep their link order, smaller come first, and
// a node's own source connection (at the largest priority) comes after every game handler.
TEST_F(ctlSignalsTest, HandlersRunInPriorityThenLinkOrder)
{
    struct Case
    {
        std::vector<std::pair<const char*, int32_t>> links;  // tag, priority, in link order
        std::string expected;
    };
    const Case cases[] = {
        {{{"node", INT32_MAX}, {"a", 0}, {"b", -10000}, {"c", 0}}, "b a c node"},
        {{{"a", 0}, {"c", 0}, {"b", -10000}}, "b a c"},
        {{{"x", 5}, {"y", 5}, {"z", 5}}, "x y z"},
        {{{"late", 3}, {"early", -3}, {"mid", 0}}, "early mid late"},
        {{{"max1", INT32_MAX}, {"max2", INT32_MAX}, {"min", INT32_MIN}}, "min max1 max2"},
    };
    for (const Case& c : cases)
    {
        tctlCallLog log;
        ctlSignalHead head;
        // Held by pointer because a head links to the connection inside each recorder; recorders
        // stored by value would move when the vector grows and leave the links pointing at old
        // memory.
        std::vector<std::unique_ptr<tctlRecorder>> recorders;
        for (const auto& link : c.links)
        {
            recorders.push_back(std::make_unique<tctlRecorder>(&log, link.first));
            // Set before Bind, which picks the place in the list from the priority the record has
            // at that moment.
            recorders.back()->connection.priority = link.second;
            recorders.back()->connection.Bind(&head, recorders.back().get(),
                                              ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr);
        }
        const crString name("S");
        ctlInputData data;
        // The data holds a pointer to the name, so the string has to outlive the broadcast;
        // without it the log would write "?".
        data.name = &name;
        head.Broadcast(data);
        std::string order;
        // Keeps the tag alone: "a:S=0" becomes "a", and the tags are joined by spaces.
        for (const std::string& call : log.calls)
            order += (order.empty() ? "" : " ") + call.substr(0, call.find(':'));
        EXPECT_EQ(order, c.expected);
        // Destroying a recorder takes its connection off the head, so none may remain in the list.
        recorders.clear();
        EXPECT_TRUE(head.IsEmpty());
    }
}

// Send stops at the first handler when it consumes; otherwise it calls every handler and answers
// false. Broadcast calls every handler and answers the first one's result.
TEST_F(ctlSignalsTest, SendAndBroadcastRules)
{
    struct Case
    {
        bool send;
        std::vector<bool> results;
        size_t calls;
        bool answer;
    };
    // Send with false, true, false calls all three and answers false, because the second handler's
    // true counts for nothing. Broadcast with false, true also answers false, and with true, true,
    // false it answers true after three calls.
    const Case cases[] = {
        {true, {true, false, true}, 1, true},   {true, {false, true, false}, 3, false},
        {true, {false, false}, 2, false},       {true, {}, 0, false},
        {false, {true, true, false}, 3, true},  {false, {false, true}, 2, false},
        {false, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        tctlCallLog log;
        ctlSignalHead head;
        std::vector<std::unique_ptr<tctlRecorder>> recorders;
        for (bool result : c.results)
        {
            recorders.push_back(std::make_unique<tctlRecorder>(&log, "h", result));
            // The records keep their default priority, all alike, so the link order holds and the
            // first entry of results belongs to the first handler called.
            recorders.back()->connection.Bind(&head, recorders.back().get(),
                                              ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr);
        }
        ctlInputData data;
        const bool answer = c.send ? head.Send(data) : head.Broadcast(data);
        EXPECT_EQ(log.calls.size(), c.calls) << (c.send ? "send" : "broadcast");
        EXPECT_EQ(answer, c.answer) << (c.send ? "send" : "broadcast");
    }
}

// A plain function pointer carries no object, so the calls are counted in a variable of namespace
// scope that the test resets before use.
int s_functionCalls = 0;
bool CountingFunction(const ctlInputData&)
{
    ++s_functionCalls;
    return true;
}

TEST_F(ctlSignalsTest, ConnectionCallsMethodFunctionOrNothing)
{
    tctlCallLog log;
    tctlRecorder recorder(&log, "m", true);
    ctlInputConnection bound;
    // Filled in by hand and not linked to a head: Call needs just the target fields.
    bound.object = &recorder;
    bound.method = ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>;
    bound.function = &CountingFunction;  // not called: an object is bound
    ctlInputConnection free;
    free.function = &CountingFunction;
    ctlInputConnection empty;
    ctlInputData data;
    s_functionCalls = 0;
    EXPECT_TRUE(bound.Call(data));
    EXPECT_TRUE(free.Call(data));
    // With neither object nor function there is nothing to call, and the answer is false, the same
    // as a handler that does not consume.
    EXPECT_FALSE(empty.Call(data));
    EXPECT_EQ(log.calls.size(), 1u);
    // One count comes from the record without an object. A second would mean the bound record had
    // called its function as well as its method.
    EXPECT_EQ(s_functionCalls, 1);
}

TEST_F(ctlSignalsTest, SettingThePriorityMovesOnlyALinkedRecord)
{
    tctlCallLog log;
    ctlSignalHead head;
    tctlRecorder a(&log, "a"), b(&log, "b"), c(&log, "c");
    for (tctlRecorder* r : {&a, &b, &c})
        r->connection.Bind(&head, r, ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr);
    // The list starts as a b c, all at the default priority. Moving c to -1 gives c a b; moving a
    // to 1 keeps it behind c and ahead of b.
    c.connection.SetPriority(-1);
    a.connection.SetPriority(1);
    ctlInputData data;
    head.Broadcast(data);
    ASSERT_EQ(log.calls.size(), 3u);
    // b stayed at the largest priority.
    EXPECT_EQ(log.calls[0][0], 'c');
    EXPECT_EQ(log.calls[1][0], 'a');
    EXPECT_EQ(log.calls[2][0], 'b');

    ctlInputConnection unlinked;
    // Without a head there is no list to reorder, so the call just stores the number and must not
    // link the record.
    unlinked.SetPriority(-7);
    EXPECT_EQ(unlinked.priority, -7);
    EXPECT_FALSE(unlinked.IsLinked());

    // Taking a out of the middle has to join c and b in both directions and clear a's own
    // pointers, so the record can be linked again.
    a.connection.Disconnect();
    EXPECT_FALSE(a.connection.IsLinked());
    EXPECT_EQ(a.connection.next, nullptr);
    EXPECT_EQ(a.connection.previous, nullptr);
    EXPECT_EQ(head.first, &c.connection);
    EXPECT_EQ(c.connection.next, &b.connection);
    EXPECT_EQ(b.connection.previous, &c.connection);
    // Removing the first record moves the head on to b, which then has no predecessor.
    c.connection.Disconnect();
    EXPECT_EQ(head.first, &b.connection);
    EXPECT_EQ(b.connection.previous, nullptr);
}

struct FatalText
{
    std::string text;
    int count = 0;
};
// Formats the message as the engine would and returns, so the code that raised the fatal error
// carries on and its result can be checked. The user pointer is the FatalText given at
// installation.
void RecordFatal(const char* format, va_list args, void* user)
{
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    static_cast<FatalText*>(user)->text = buffer;
    ++static_cast<FatalText*>(user)->count;
}

TEST_F(ctlSignalsTest, ConnectingALinkedRecordIsFatalAndLeavesItWhereItWas)
{
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"}),
                            tctl_Logical("Pause", "ctlSingleInput", {"key_p"})}));
    tctlCallLog log;
    tctlRecorder recorder(&log, "r");
    ASSERT_TRUE(recorder.Connect(manager, "Fire"));
    ctlSignalHead* fireHead = recorder.connection.head;

    FatalText fatal;
    // The handler keeps a pointer to the local fatal, so it is removed before that goes out of
    // scope. No ASSERT may stand between the two calls, because its early return would leave the
    // handler installed.
    crDebug_SetFatalErrorHandler(RecordFatal, &fatal);
    EXPECT_FALSE(recorder.Connect(manager, "Pause"));
    // A node's source connection goes through the same check.
    ctlLogicalSignal* pause = manager.FindSignal(crString("Pause"));
    crDebug_SetFatalErrorHandler(nullptr, nullptr);

    char expected[256];
    // The message names the connection by address, so the expected text is built with the same %p
    // conversion.
    std::snprintf(expected, sizeof(expected),
                  "Connections can't be shared - disconnect this connection (%p) before reconnecting!",
                  static_cast<void*>(&recorder.connection));
    EXPECT_EQ(fatal.text, expected);
    EXPECT_EQ(fatal.count, 1);
    // The refused call must leave the record on its old head; a half-done move would lose the
    // first binding without giving a new one.
    EXPECT_EQ(recorder.connection.head, fireHead);
    ASSERT_NE(pause, nullptr);
}

TEST_F(ctlSignalsTest, UnknownAndOpaqueNamesLeaveTheRecordUnlinked)
{
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("Hidden", "ctlSingleInput", {"key_a"}, 0.0f, true),
                            tctl_Filter("Filtered", "ctlDeadZone", {"key_a"}, 0.1f)}));
    tctlCallLog log;
    // Four ways to miss: a name no record has, an opaque logical signal, a filter and a device
    // input. All answer false and leave the record unlinked.
    for (const char* name : {"Nobody", "Hidden", "Filtered", "key_a"})
    {
        tctlRecorder recorder(&log, "r");
        EXPECT_FALSE(recorder.Connect(manager, name)) << name;
        EXPECT_FALSE(recorder.connection.IsLinked()) << name;
    }
}

// Looking a signal up by a name never seen adds nothing; a name added while a short-lived pool is
// current (a script call runs in the Lua pool) is kept in the root pool, so that pool empties.
TEST_F(ctlSignalsTest, LookUpsAddNoNamesAndNewNamesLiveInTheRootPool)
{
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("Known", "ctlSingleInput", {"key_a"}, 0.0f, true)}));
    // Taken after Build, which adds names itself, so that the look-ups alone are measured.
    const int32_t count = ctlSignalName_GetCount();
    EXPECT_EQ(manager.FindSignal(crString("PlayerControl_Throttle_Keyboard")), nullptr);
    EXPECT_EQ(manager.FindFilter(crString("NoFilter")), nullptr);
    EXPECT_EQ(manager.FindDeviceSignal(crString("NoDevice")), nullptr);
    EXPECT_NE(manager.FindSignal(crString("Known")), nullptr);
    EXPECT_EQ(ctlSignalName_GetCount(), count);
    EXPECT_EQ(ctlSignalName_FindIndex(crString("NoFilter")), -1);

    // Static so that the 64 KiB lie outside the stack; the alignment is part of handing raw memory
    // to an allocator.
    alignas(16) static char memory[1 << 16];
    const int32_t pool = mem_CreateDlmallocPool("short-lived", memory, sizeof(memory), 0);
    ASSERT_GE(pool, 0);
    // The level of the pool before use is the baseline, since a fresh pool need not report 0.
    const size_t empty = mem_GetTotalCommit(pool);
    mem_PushPool(pool);
    const int32_t index = ctlSignalName_GetIndex(crString("A_Name_Long_Enough_To_Need_A_Buffer"));
    mem_PopPool();
    // The name is new, so its index is the old count, which also confirms that the failed look-ups
    // above took no slot.
    EXPECT_EQ(index, count);
    EXPECT_EQ(mem_GetTotalCommit(pool), empty);
    mem_DestroyPool(pool);
    // Read after the pool is destroyed: had the text been allocated there, it would be gone by
    // now.
    EXPECT_STREQ(ctlSignalName_GetName(index)->c_str(), "A_Name_Long_Enough_To_Need_A_Buffer");
}

// Through a whole frame: game handlers on a logical signal are called in priority order before the
// logical signal that uses it as a source, and a consuming first handler starves that signal.
TEST_F(ctlSignalsTest, ConsumingHandlerStopsTheNodesThatUseTheSignal)
{
    for (bool consume : {false, true})
    {
        // FireTwice lists Fire twice, so two connections of one node sit on Fire's head behind the
        // game's handlers.
        tctlSignalRig rig(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"}),
                                    tctl_Logical("FireTwice", "ctlAddInputs", {"Fire", "Fire"})}));
        tctlCallLog log;
        tctlRecorder later(&log, "later"), first(&log, "first", consume), chained(&log, "chained");
        ASSERT_TRUE(later.Connect(rig.manager, "Fire", 0));
        ASSERT_TRUE(first.Connect(rig.manager, "Fire", -10000));
        ASSERT_TRUE(chained.Connect(rig.manager, "FireTwice"));
        rig.Frame({{kSignalsSpace, 1.0f}});
        // Consumed, Fire reaches neither later nor FireTwice's sources, yet FireTwice still sends
        // its own call with 0. Otherwise the two links to Fire give 1, not 2.
        if (consume)
            EXPECT_EQ(log.calls, (std::vector<std::string>{"first:Fire=1", "chained:FireTwice=0"}));
        else
            EXPECT_EQ(log.calls, (std::vector<std::string>{"first:Fire=1", "later:Fire=1", "chained:FireTwice=1"}));
    }
}

// Device signals and filter outputs broadcast: a consuming handler does not stop the others.
TEST_F(ctlSignalsTest, DeviceAndFilterSignalsCallEveryHandler)
{
    // Each source is listed twice, so several connections hang on the device head and on the
    // filter head, and the eaters have more than one listener to get in the way of.
    tctlSignalRig rig(tctl_Set({tctl_Filter("Zone", "ctlDeadZone", {"key_a"}, 0.2f),
                                tctl_Logical("FromDevice", "ctlOrInputs", {"key_a", "key_a"}),
                                tctl_Logical("FromFilter", "ctlOrInputs", {"Zone", "Zone"})}));
    tctlCallLog log;
    tctlRecorder a(&log, "a"), b(&log, "b");
    ASSERT_TRUE(a.Connect(rig.manager, "FromDevice"));
    ASSERT_TRUE(b.Connect(rig.manager, "FromFilter"));
    // Game code cannot reach the device and filter heads by name; hook them directly.
    tctlRecorder deviceEater(&log, "deviceEater", true), filterEater(&log, "filterEater", true);
    ASSERT_NE(rig.manager.FindDeviceSignal(crString("key_a")), nullptr);
    // Priority -1 puts the eater ahead of the nodes' source connections, which sit at the largest
    // priority. Without it the eater would run last and prove nothing.
    deviceEater.connection.priority = -1;
    deviceEater.connection.Bind(rig.manager.FindDeviceSignal(crString("key_a"))->head, &deviceEater,
                                ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr);
    filterEater.connection.priority = -1;
    filterEater.connection.Bind(rig.manager.FindFilter(crString("Zone"))->GetHead(), &filterEater,
                                ctlInputMethodOf<tctlRecorder, &tctlRecorder::Handle>, nullptr);
    rig.Frame({{kSignalsKeyA, 1.0f}});
    // Both eaters answer true and yet both logical signals reach 1. The order also shows that
    // device signals fire first, then filters, then logical signals.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"deviceEater:key_a=1", "filterEater:Zone=1", "a:FromDevice=1",
                                                   "b:FromFilter=1"}));
}

TEST_F(ctlSignalsTest, LogicalSignalsCarryValueChangeAndControllerIndex)
{
    tctlSignalRig rig(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"})}));
    // Set after the rig has attached the manager, so the index has to be picked up during the
    // frame and not at attach time.
    rig.controller.SetControllerIndex(3);
    struct Seen
    {
        std::vector<ctlInputData> data;
        bool Handle(const ctlInputData& d)
        {
            // The copy keeps the name pointer, and the test reads it after the frames, so the name
            // must outlive the call.
            data.push_back(d);
            return false;
        }
    } seen;
    ctlInputConnection connection;
    ASSERT_TRUE(rig.manager.Connect(ctlSignalName_GetIndex(crString("Fire")), &seen,
                                    ctlInputMethodOf<Seen, &Seen::Handle>, nullptr, &connection));
    rig.Frame({{kSignalsSpace, 1.0f}});
    // No new values, but the scripted device stores its last ones again at each poll, so the key
    // stays at 1.
    rig.Frame();
    rig.Frame({{kSignalsSpace, 0.0f}});
    ASSERT_EQ(seen.data.size(), 3u);
    // Value and change per frame: pressed 0 to 1 is +1, held 1 to 1 is 0, released 1 to 0 is -1.
    // The held frame still produces a call.
    const float expected[3][2] = {{1, 1}, {1, 0}, {0, -1}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(seen.data[i].value, expected[i][0]) << i;
        EXPECT_EQ(seen.data[i].change, expected[i][1]) << i;
        EXPECT_EQ(seen.data[i].controllerIndex, 3) << i;
        EXPECT_STREQ(seen.data[i].name->c_str(), "Fire");
    }
    EXPECT_TRUE(seen.data[0].IsPressed());
    EXPECT_TRUE(seen.data[2].IsReleased());
}

// Clearing the pending input leaves no gathered value or change; the next frame takes the
// controller's value afresh.
TEST_F(ctlSignalsTest, ClearingPendingInputLeavesNoValueUntilTheNextFrame)
{
    tctlSignalRig rig(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"}),
                                tctl_Logical("Throttle", "ctlAddInputs", {"key_space", "key_a"})}));
    rig.Frame({{kSignalsSpace, 1.0f}, {kSignalsKeyA, 1.0f}});
    for (const char* name : {"Fire", "Throttle"})
    {
        const ctlSingleInput* input = rig.manager.FindSignal(crString(name))->GetInput();
        ASSERT_NE(input, nullptr) << name;
        // Makes sure there is something to clear; otherwise the zero checks further down would
        // pass without the call doing anything.
        EXPECT_GT(input->GetValue(), 0.0f) << name;
        EXPECT_GT(input->GetChange(), 0.0f) << name;
    }
    rig.manager.ClearPendingInput();
    for (const char* name : {"Fire", "Throttle"})
    {
        const ctlSingleInput* input = rig.manager.FindSignal(crString(name))->GetInput();
        EXPECT_EQ(input->GetValue(), 0.0f) << name;
        EXPECT_EQ(input->GetChange(), 0.0f) << name;
    }
    // The key itself falls from 1 to 0 here, which would normally be a change of -1. After the
    // clear the signal starts from 0, so the change is 0 and no release shows up.
    rig.Frame({{kSignalsSpace, 0.0f}, {kSignalsKeyA, 0.0f}});
    EXPECT_EQ(rig.manager.FindSignal(crString("Fire"))->GetInput()->GetValue(), 0.0f);
    EXPECT_EQ(rig.manager.FindSignal(crString("Fire"))->GetInput()->GetChange(), 0.0f);
}

TEST_F(ctlSignalsTest, SourcePositionComparesNamesFromTheLastDown)
{
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("One", "ctlSingleInput", {"key_a"}),
                            tctl_Logical("Three", "ctlSingleInput", {"key_a", "key_b", "key_c"}),
                            tctl_Logical("Twice", "ctlSingleInput", {"key_a", "key_b", "key_b"})}));
    struct Case
    {
        const char* signal;
        const char* source;
        int32_t position;
    };
    // Twice lists key_b at 1 and 2 and answers 2, because the search runs from the end. A name
    // that is absent answers 0, the same as a match at the first place, so 0 alone does not prove
    // that the source is there. "key_" shows that whole names are compared, not prefixes.
    const Case cases[] = {
        {"One", "key_a", 0},   {"One", "key_z", 0},   {"Three", "key_a", 0}, {"Three", "key_b", 1},
        {"Three", "key_c", 2}, {"Three", "key_q", 0}, {"Twice", "key_b", 2}, {"Three", "key_", 0},
    };
    for (const Case& c : cases)
    {
        const crString source(c.source);
        EXPECT_EQ(manager.FindSignal(crString(c.signal))->GetSourcePosition(&source), c.position)
            << c.signal << " " << c.source;
    }
}

TEST_F(ctlSignalsTest, DeviceSignalsOutsideTheInputListNeverFire)
{
    tctlSignalRig rig(tctl_Set({tctl_Logical("Far", "ctlOrInputs", {"nonstandard_500", "nonstandard_-1"}),
                                tctl_Logical("Near", "ctlOrInputs", {"nonstandard_4"})}));
    tctlCallLog log;
    tctlRecorder far(&log, "far"), near(&log, "near");
    ASSERT_TRUE(far.Connect(rig.manager, "Far"));
    ASSERT_TRUE(near.Connect(rig.manager, "Near"));
    rig.Frame({{kSignalsKeyA, 1.0f}});
    // Far still sends its call each frame, with 0, as neither of its sources finds an input.
    // Position 4 is key_a on this device, so Near gets the 1.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"far:Far=0", "near:Near=1"}));
    // Attach named the index-addressed device signal after the controller's input.
    EXPECT_STREQ(rig.manager.FindDeviceSignal(crString("nonstandard_4"))->name.c_str(), "key_a");
    // With no input at that position there is no name to take over, so it stays empty.
    EXPECT_STREQ(rig.manager.FindDeviceSignal(crString("nonstandard_500"))->name.c_str(), "");
}

// On a controller with more than 160 inputs the not-found position is a real input: a key the
// controller lacks must still never fire.
class tctlShortDevice : public tctlScriptedDevice
{
public:
    void BuildInputs() override
    {
        // The base has to build the inputs and its code map first, because the steps below clear
        // and refill that map.
        tctlScriptedDevice::BuildInputs();
        // Drops the code of key_a from the map, and adds inputs beyond position 160.
        ClearCodeMap();
        for (int32_t code = 0; code < ctlInputCode_Count; ++code)
        {
            // The input of key_a stays in the list at its position; what goes missing is the way
            // to it by code.
            if (code != kSignalsKeyA)
                RecordCode(code, code);
        }
        m_inputs->push_back(new ctlSingleInput("Extra160", 0));
        m_inputs->push_back(new ctlSingleInput("Extra161", 0));
    }
    // Writes by position and so goes round the code map, which has no entry for key_a or for the
    // two added inputs.
    void SetAt(int32_t position, float value) { (*m_inputs)[size_t(position)]->StoreValue(value); }
};

TEST_F(ctlSignalsTest, AKeyTheControllerLacksNeverFires)
{
    // Wired by hand because tctlSignalRig creates its own device. As in the rig, the controller
    // owns the device, so it is not deleted here.
    tctlShortDevice* device = new tctlShortDevice();
    ctlController controller(device);
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("A", "ctlOrInputs", {"key_a"}), tctl_Logical("Space", "ctlOrInputs", {"key_space"})}));
    manager.Attach(&controller);
    EXPECT_EQ(controller.GetInputPosition(kSignalsKeyA), ctlInputCode_NotFound);
    tctlCallLog log;
    tctlRecorder a(&log, "a"), space(&log, "space");
    ASSERT_TRUE(a.Connect(manager, "A"));
    ASSERT_TRUE(space.Connect(manager, "Space"));
    controller.Update();
    // Position 160 gets a value that would show up as A=1 if the missing key were read from there.
    // It is set after the controller's update and before the manager's, which is when the signals
    // read the inputs.
    device->SetAt(160, 1.0f);
    // Space serves as the counter-check: its 1 proves that the frame did deliver values, so A=0 is
    // not the result of an idle frame.
    device->SetAt(kSignalsSpace, 1.0f);
    manager.Update(0, &controller);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"a:A=0", "space:Space=1"}));
}

// Destroying a manager leaves no game connection pointing at its freed heads.
TEST_F(ctlSignalsTest, DestroyingTheManagerUnlinksGameConnections)
{
    // The recorders are declared outside the block, so their connections outlive the manager; that
    // is the case under test.
    tctlCallLog log;
    tctlRecorder a(&log, "a"), b(&log, "b");
    {
        ctlSignalManager manager;
        manager.Build(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"})}));
        ASSERT_TRUE(a.Connect(manager, "Fire", 0));
        ASSERT_TRUE(b.Connect(manager, "Fire", 1));
    }
    // Checked on both records, since unlinking the first alone would leave the other pointing into
    // freed memory.
    EXPECT_FALSE(a.connection.IsLinked());
    EXPECT_FALSE(b.connection.IsLinked());
    EXPECT_EQ(a.connection.next, nullptr);
    EXPECT_EQ(b.connection.previous, nullptr);
    // Reusable on a new manager without the fatal error.
    ctlSignalManager manager;
    manager.Build(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"})}));
    EXPECT_TRUE(a.Connect(manager, "Fire"));
}

TEST_F(ctlSignalsTest, RebindingReplacesTheSourcesOfAControl)
{
    tctlSignalRig rig(tctl_Set({tctl_Logical("Fire", "ctlSingleInput", {"key_space"})}));
    tctlCallLog log;
    tctlRecorder fire(&log, "fire");
    ASSERT_TRUE(fire.Connect(rig.manager, "Fire"));
    ctlLogicalSignal* signal = rig.manager.FindSignal(crString("Fire"));
    ASSERT_NE(signal, nullptr);
    // The old sources go first, then the node is exchanged, then the new sources are added, so
    // that they feed the new node. ctlOrInputs replaces ctlSingleInput to let either of the two
    // inputs drive the control.
    signal->ClearSources();
    signal->SetInput(new ctlOrInputs());
    signal->AddSource(rig.manager.ResolveSource(crString("key_a")), crString("key_a"));
    // Addresses the space key by position instead of by name, the other way to obtain a source
    // head.
    signal->AddSource(rig.manager.GetDeviceInputByIndex(kSignalsSpace), crString("nonstandard_67"));
    // The new device signals need resolving against the controller.
    rig.manager.Attach(&rig.controller);
    EXPECT_EQ(signal->GetSourceCount(), 2);
    // Press A, release A, press space: 1, 0, 1. The recorder was connected before the sources
    // changed and is still called, so rebinding leaves the signal's own head and its listeners in
    // place.
    rig.Frame({{kSignalsKeyA, 1.0f}});
    rig.Frame({{kSignalsKeyA, 0.0f}});
    rig.Frame({{kSignalsSpace, 1.0f}});
    EXPECT_EQ(log.calls, (std::vector<std::string>{"fire:Fire=1", "fire:Fire=0", "fire:Fire=1"}));
    // Asking again for the same position must give the same head, or each rebinding would leave
    // one more device signal behind.
    EXPECT_EQ(rig.manager.GetDeviceInputByIndex(kSignalsSpace), rig.manager.GetDeviceInputByIndex(kSignalsSpace));
}
}  // namespace
