/*
 * Drives a twInputManager through whole frames against a scripted device and checks what comes out
 * at the far end: signal handler calls, key and raw listener calls, log lines and rumble state.
 * The fixture installs a device factory, ApplyInputSignals makes a device through it, Frame writes
 * values into that device and runs one Update, and tCalls collects the results as strings so that
 * both content and order can be compared. Signal names, the factory, the active port and the
 * window state are global, so the fixture resets them around each of its tests. The last test
 * leaves the manager out and checks how a mapping is rewritten before a signal manager is built
 * from it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Mission/AI_NetworkGame.h"
#include "Metagame/State/ME_GameState.h"
#include "Core/CO_InputMappingStartup.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_NullDevice.h"
#include "Input/CTL_Recording.h"
#include "Input/RMB_Rumbler.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "PM_RenderControl.h"
#include "TW_TestSupport.h"

namespace
{
// These numbers serve both as positions in the device's input list and as the codes that key
// listeners receive, so the same constant is written into pending and expected in "key 67
// key_space".
constexpr int32_t kSpace = 67;  // "key_space"
constexpr int32_t kKeyA = 4;    // "key_a"

// One input per code plus one input that has no code (at position 160); values are set per
// position before the poll, and the connection state is the test's.
class tTestDevice : public ctlControllerImplementor_Null
{
public:
    bool Poll(int32_t) override
    {
        // Pending is not emptied after a poll. A value set once is stored again on each later
        // poll, which is how a key stays held until a test writes 0 for it.
        for (const auto& entry : pending)
            (*m_inputs)[size_t(entry.first)]->StoreValue(entry.second);
        return true;
    }
    int32_t GetConnectionState() override { return state; }
    void BuildInputs() override
    {
        // The base class has to fill the list first: the extra input is appended behind it, and
        // the tests address it by the position that follows from this.
        ctlControllerImplementor_Null::BuildInputs();
        m_inputs->push_back(new ctlSingleInput("Extra", 0));
    }

    // Maps an input position to its value. A position that was never written is not touched by
    // Poll.
    std::map<int32_t, float> pending;
    int32_t state = ctlConnectionState_Connected;
};

// The device made most recently, not owned here. It is null until a manager has built its chain,
// and a rebuild points it at the new device, so later frames drive the new chain.
tTestDevice* s_lastDevice = nullptr;
ctlControllerImplementor* MakeTestDevice()
{
    s_lastDevice = new tTestDevice();
    return s_lastDevice;
}

// Has to point to a living recording whenever MakeReplay runs, because the factory takes no
// arguments and dereferences this.
const ctlInputRecording* s_recording = nullptr;
ctlControllerImplementor* MakeReplay()
{
    return new ctlControllerImplementor_Replay(*s_recording);
}

// Two signals that share key_space: pressing it moves both, while key_a moves only Either. Fire is
// appended first, and the expected call lists have it ahead of Either in each frame.
ctlInputSignals TestSignals()
{
    ctlInputSignals signals;
    ctlInputConfigSignal fire("Fire", InputConfigSignal_Logical, "ctlSingleInput", 0.0f, false);
    fire.AddSource(crString("key_space"));
    signals.Append(fire);
    ctlInputConfigSignal either("Either", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
    either.AddSource(crString("key_a"));
    either.AddSource(crString("key_space"));
    signals.Append(either);
    return signals;
}

// Records the signals' and listeners' calls, in order.
struct tCalls
{
    // Signal handlers and listeners append to the same list, so a comparison also checks which of
    // them ran first within a frame.
    std::vector<std::string> calls;
    ctlInputConnection fire;
    ctlInputConnection either;

    // Formats a call as name=value/change. A key going from 0 to 1 gives "Fire=1/1", holding it
    // gives "Fire=1/0", and letting go gives "Fire=0/-1".
    bool OnSignal(const ctlInputData& data)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%s=%g/%g", data.name->c_str(), double(data.value), double(data.change));
        calls.push_back(text);
        return false;
    }
    static void OnKey(void* object, int32_t code, const char* name)
    {
        static_cast<tCalls*>(object)->calls.push_back("key " + std::to_string(code) + " " + name);
    }
    static void OnRaw(void* object, int32_t position, const char* name)
    {
        static_cast<tCalls*>(object)->calls.push_back("raw " + std::to_string(position) + " " + name);
    }
    // Registers this object's address with the signal manager of port 0, so the object has to stay
    // in place while connected. It needs a built chain and must be called again after a rebuild. A
    // failed ASSERT leaves this helper only; the calling test carries on.
    void Connect(twInputManager& manager)
    {
        ctlSignalManager* signals = manager.GetSignalManager(0);
        ASSERT_NE(signals, nullptr);
        ASSERT_TRUE(signals->Connect(ctlSignalName_GetIndex(crString("Fire")), this,
                                     ctlInputMethodOf<tCalls, &tCalls::OnSignal>, nullptr, &fire));
        ASSERT_TRUE(signals->Connect(ctlSignalName_GetIndex(crString("Either")), this,
                                     ctlInputMethodOf<tCalls, &tCalls::OnSignal>, nullptr, &either));
    }
    // Hands over the calls gathered since the last Take and leaves the list empty, so each
    // expectation covers only the frames run in between.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }
};

class twInputManagerTest : public ::testing::Test
{
protected:
    // The factory has to be in place before a test calls ApplyInputSignals, since that is where
    // the device is made. Port -1 means no active port, which the null checks on the active
    // getters rely on.
    void SetUp() override
    {
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
        ctl_SetImplementorFactory(&MakeTestDevice);
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
    }
    // Runs while the fixture's manager and calls still exist, as the test framework destroys the
    // fixture only afterwards.
    void TearDown() override
    {
        ctl_SetImplementorFactory(nullptr);
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
        ctlSignalName_Clear();
    }

    // Sets the given positions and runs one update. With no arguments the earlier values stay, so
    // Frame() means one more frame with the same keys held. Passing values needs s_lastDevice,
    // hence an earlier ApplyInputSignals with the test device.
    void Frame(std::initializer_list<std::pair<int32_t, float>> values = {})
    {
        for (const auto& value : values)
            s_lastDevice->pending[value.first] = value.second;
        manager.Update();
    }

    // Declared before calls, so it is destroyed after it: the connections held in calls go while
    // the manager is still there.
    twInputManager manager;
    tCalls calls;
};

TEST_F(twInputManagerTest, ApplyBuildsTheChain)
{
    manager.ApplyInputSignals(TestSignals());
    ASSERT_NE(manager.GetController(), nullptr);
    ASSERT_NE(manager.GetConnectionMonitor(), nullptr);
    // The order of the chain is controller, then connection monitor, then signal manager; the
    // later tests on disabling and disconnecting depend on the monitor standing in between.
    EXPECT_EQ(manager.GetController()->GetStage(), manager.GetConnectionMonitor());
    EXPECT_EQ(manager.GetConnectionMonitor()->GetNext(), manager.GetSignalManager(0));
    EXPECT_EQ(manager.GetController()->GetControllerIndex(), 0u);
    EXPECT_TRUE(manager.GetController()->IsEnabled());
    EXPECT_TRUE(manager.GetConnectionMonitor()->IsConnected());
    // The chain is built for port 0 only.
    EXPECT_EQ(manager.GetSignalManager(1), nullptr);
    // The device signals were resolved when the signal manager was attached.
    EXPECT_EQ(manager.GetSignalManager(0)->FindDeviceSignal(crString("key_space"))->index, kSpace);

    // The active-port getters follow the game state's port.
    EXPECT_EQ(manager.GetActiveController(), nullptr);
    EXPECT_EQ(manager.GetActiveConnectionMonitor(), nullptr);
    EXPECT_EQ(manager.GetActiveRumbler(), nullptr);
    meGameState_SetActiveControllerPort(0);
    EXPECT_EQ(manager.GetActiveController(), manager.GetController());
    EXPECT_EQ(manager.GetActiveConnectionMonitor(), manager.GetConnectionMonitor());

    // A rebuild makes a new chain; connections to the old manager are let go.
    calls.Connect(manager);
    // The handles in calls still refer to the first signal manager here. They must come unlinked
    // by the rebuild, and the same two handles are then used again for the new manager.
    manager.ApplyInputSignals(TestSignals());
    EXPECT_FALSE(calls.fire.IsLinked());
    calls.Connect(manager);
    Frame({{kSpace, 1.0f}});
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"Fire=1/1", "Either=1/1"}));
}

// Clearing the pending input makes the signals start from nothing: a key held over the clear
// reads as a fresh press in the next frame. Without a chain it does nothing.
TEST_F(twInputManagerTest, ClearingPendingInputStartsTheSignalsFromNothing)
{
    // No chain has been built yet, so this call covers the empty case.
    manager.ClearPendingInput();
    manager.ApplyInputSignals(TestSignals());
    calls.Connect(manager);
    Frame({{kSpace, 1.0f}});
    Frame();
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"Fire=1/1", "Either=1/1", "Fire=1/0", "Either=1/0"}));
    manager.ClearPendingInput();
    // The clear takes effect on the signal at once, without waiting for an update: both value and
    // change read 0.
    const ctlSingleInput* fire = manager.GetSignalManager(0)->FindSignal(crString("Fire"))->GetInput();
    EXPECT_EQ(fire->GetValue(), 0.0f);
    EXPECT_EQ(fire->GetChange(), 0.0f);
    // The device still reports key_space as 1. The signal now starts from 0, so the change is 1 -
    // 0 = 1 and the held key shows as "Fire=1/1" instead of "Fire=1/0".
    Frame();
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"Fire=1/1", "Either=1/1"}));
}

// While the window is inactive listeners still hear presses, but no signal fires; after
// reactivation the signals fire again from the next update.
TEST_F(twInputManagerTest, InactiveWindowHoldsBackSignalsButNotListeners)
{
    manager.ApplyInputSignals(TestSignals());
    calls.Connect(manager);
    twInputListener key;
    key.object = &calls;
    key.method = &tCalls::OnKey;
    // Key and raw listeners are numbered separately: each kind hands out 0 first.
    EXPECT_EQ(manager.AddKeyListener(key), 0);
    twInputListener raw;
    raw.object = &calls;
    raw.method = &tCalls::OnRaw;
    EXPECT_EQ(manager.AddRawInputListener(raw), 0);

    pmRenderControl_SetApplicationActive(false);
    // Each listener hears only its own kind. Position 67 has a code and goes to the key listener,
    // while position 160 has none and goes to the raw listener.
    Frame({{kSpace, 1.0f}, {160, 1.0f}});
    Frame();  // held: no second notification
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"key 67 key_space", "raw 160 Extra"}));
    pmRenderControl_SetApplicationActive(true);
    // key_space went down two frames ago but the signals were not updated then, so their last
    // value is still 0 and Fire reports a change of 1 now. The key listener heard that press
    // already and gets only key_a, ahead of the signals.
    Frame({{kKeyA, 1.0f}});
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"key 4 key_a", "Fire=1/1", "Either=1/1"}));
    Frame();
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"Fire=1/0", "Either=1/0"}));
}

TEST_F(twInputManagerTest, ListenersRunInIdOrderAndCanBeRemoved)
{
    manager.ApplyInputSignals(TestSignals());
    std::vector<int> order;
    // Each listener gets its own Tag as object, so the numbers pushed into order show who was
    // called and in what sequence.
    struct Tag
    {
        std::vector<int>* order;
        int tag;
        static void On(void* object, int32_t, const char*)
        {
            Tag* t = static_cast<Tag*>(object);
            t->order->push_back(t->tag);
        }
    } tags[3] = {{&order, 0}, {&order, 1}, {&order, 2}};
    int32_t ids[3];
    for (int i = 0; i < 3; ++i)
    {
        twInputListener listener;
        listener.object = &tags[i];
        listener.method = &Tag::On;
        ids[i] = manager.AddKeyListener(listener);
        EXPECT_EQ(ids[i], i);
    }
    // Taking out the middle listener must not shift the others, and its id is not handed out
    // again: the next listener gets 3, not 1.
    manager.RemoveKeyListener(ids[1]);
    // Static so that the lambda can count without a capture; only a captureless lambda converts to
    // a plain function pointer.
    static int s_functionCalls = 0;
    twInputListener function;
    function.function = [](int32_t, const char*) { ++s_functionCalls; };
    EXPECT_EQ(manager.AddKeyListener(function), 3);
    // A static keeps its value when the test is repeated in one process, so the count is set back
    // before the frame that is measured.
    s_functionCalls = 0;
    Frame({{kKeyA, 1.0f}});
    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    EXPECT_EQ(s_functionCalls, 1);
}

TEST_F(twInputManagerTest, DisableHoldsUntilEnable)
{
    manager.ApplyInputSignals(TestSignals());
    calls.Connect(manager);
    twInputListener key;
    key.object = &calls;
    key.method = &tCalls::OnKey;
    manager.AddKeyListener(key);

    // With 0 the input keeps flowing, as the next frame shows; with -1 further down, both the
    // controller and the monitor are switched off.
    manager.Disable(0);
    Frame({{kSpace, 1.0f}});
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"key 67 key_space", "Fire=1/1", "Either=1/1"}));
    manager.Disable(-1);
    EXPECT_FALSE(manager.GetController()->IsEnabled());
    EXPECT_FALSE(manager.GetConnectionMonitor()->IsEnabled());
    // Both keys are let go, pressed and let go again while disabled. Neither listeners nor signals
    // may hear of it, and both keys end at 0.
    for (float value : {0.0f, 1.0f, 0.0f})
        Frame({{kSpace, value}, {kKeyA, value}});
    EXPECT_TRUE(calls.Take().empty());
    manager.Enable();
    EXPECT_TRUE(manager.GetController()->IsEnabled());
    Frame({{kKeyA, 1.0f}});
    // Changes are measured against the last values delivered before Disable(-1), where both
    // signals stood at 1. Fire is now 0, so its change is 0 - 1 = -1. Either has lost key_space
    // but gained key_a, so it stays at 1 with change 0.
    EXPECT_EQ(calls.Take(), (std::vector<std::string>{"key 4 key_a", "Fire=0/-1", "Either=1/0"}));
}

TEST_F(twInputManagerTest, ConnectionChangesAreLoggedOnceWhileEnabled)
{
    manager.ApplyInputSignals(TestSignals());
    calls.Connect(manager);
    // Has to exist before the first connection change, as the counts below are taken from the text
    // it gathers.
    twLogCapture log;
    Frame({{kSpace, 1.0f}});
    // Drops the calls of the connected frame, so that the emptiness check below speaks only for
    // the disconnected ones.
    calls.Take();
    s_lastDevice->state = ctlConnectionState_Disconnected;
    // Two frames without a connection: the message must come on the change and not once per frame.
    // key_space is still held at 1, yet no signal fires.
    Frame();
    Frame();
    EXPECT_FALSE(manager.GetConnectionMonitor()->IsConnected());
    EXPECT_TRUE(calls.Take().empty());
    s_lastDevice->state = ctlConnectionState_Connected;
    Frame();
    EXPECT_TRUE(manager.GetConnectionMonitor()->IsConnected());
    const std::string text = log.Text();
    EXPECT_EQ(twCountOf(text, "Controller was disconnected.\n"), 1);
    EXPECT_EQ(twCountOf(text, "Controller was reconnected.\n"), 1);

    // While the monitor is switched off the changes are not logged.
    manager.Disable(-1);
    manager.GetController()->SetEnabled(true);  // the controller alone keeps polling
    manager.GetConnectionMonitor()->SetEnabled(false);
    s_lastDevice->state = ctlConnectionState_Disconnected;
    Frame();
    s_lastDevice->state = ctlConnectionState_Connected;
    Frame();
    // The captured text still holds the first disconnect, so a count of 1 means that the second
    // one added nothing.
    EXPECT_EQ(twCountOf(log.Text(), "Controller was disconnected.\n"), 1);
}

// The rumbler follows the configured high intensity from the next update; Disable silences it
// until the next update turns its output on again (outside an automated network game).
TEST_F(twInputManagerTest, RumbleFollowsTheManager)
{
    // As the game sets it at start-up.
    twInputManager::SetRumbleMutedHook(&aiNetwork_IsAutomatedNetworkTest);
    manager.ApplyInputSignals(TestSignals());
    rmbRumbler* rumbler = manager.GetRumbler();
    ASSERT_NE(rumbler, nullptr);
    EXPECT_EQ(rumbler->GetSlots().size(), size_t(twInputManager::kRumbleSlots));
    EXPECT_TRUE(rumbler->output);
    EXPECT_EQ(manager.GetActiveRumbler(), nullptr);
    meGameState_SetActiveControllerPort(0);
    EXPECT_EQ(manager.GetActiveRumbler(), rumbler);

    // A value written straight into the rumbler lasts only until the next update, which puts back
    // the manager's high intensity, 1.0 as long as no configuration has been loaded.
    rumbler->intensity = 0.25f;
    Frame();
    EXPECT_EQ(rumbler->intensity, 1.0f);
    manager.Disable(-1);
    EXPECT_FALSE(rumbler->output);
    // A call with 0 after one with -1 must not turn the output back on.
    manager.Disable(0);
    EXPECT_FALSE(rumbler->output);
    // Update alone brings the output back; Enable has not been called yet. The pair below shows
    // the other way, where Enable does so without an update.
    Frame();
    EXPECT_TRUE(rumbler->output);
    manager.Disable(-1);
    manager.Enable();
    EXPECT_TRUE(rumbler->output);

    // A network game without the automated-testing switch keeps the rumble.
    meGameState::CreateInstance();
    meGameState::GetInstance()->SetNetworkGame(true);
    ASSERT_TRUE(aiNetwork_IsNetworkGame());
    Frame();
    // The game state is taken away before the check, so a failed expectation cannot leave a
    // network game behind for later tests.
    meGameState::DestroyInstance();
    EXPECT_TRUE(rumbler->output);

    // The hook silences the rumble from the next update on; without a hook it plays.
    twInputManager::SetRumbleMutedHook([] { return true; });
    Frame();
    EXPECT_FALSE(rumbler->output);
    // The hook is shared by all managers, so clearing it here also keeps it from reaching other
    // tests.
    twInputManager::SetRumbleMutedHook(nullptr);
    Frame();
    EXPECT_TRUE(rumbler->output);

    // A rebuild makes a new rumbler for the new controller.
    manager.ApplyInputSignals(TestSignals());
    EXPECT_NE(manager.GetRumbler(), nullptr);
}

// Climbs through the lookup one step at a time: no folder, folder without record, record without
// configurations, and at last a full record. An unchanged signal manager pointer shows that no
// rebuild took place in the first three cases.
TEST_F(twInputManagerTest, LoadInputConfigTakesTheRecordOrChangesNothing)
{
    dbObjectManager* objects = dbObjectManager::Instance();
    dbTypeManager::Instance()->SetObjectManager(objects);
    // The object manager is one shared instance. It is emptied here and again at the end, so that
    // no folder or record passes from one test to another.
    objects->Clear();
    manager.ApplyInputSignals(TestSignals());
    ctlSignalManager* before = manager.GetSignalManager(0);

    // No folder, no record: nothing changes.
    manager.LoadInputConfig(0);
    EXPECT_EQ(manager.GetSignalManager(0), before);
    dbFolder* input = objects->GetRootFolder()->CreateFolderPath("global/input");
    manager.LoadInputConfig(0);
    EXPECT_EQ(manager.GetSignalManager(0), before);

    // LoadInputConfig gets only a number, so the record has to carry this name and lie in
    // global/input to be found.
    ctlInputConfig* config =
        static_cast<ctlInputConfig*>(dbTypeManager::Instance()->CreateObject("ctlInputConfig", "Win32InputMapping"));
    ASSERT_NE(config, nullptr);
    input->AddObject(config, false);
    // No configuration 0 yet.
    manager.LoadInputConfig(0);
    EXPECT_EQ(manager.GetSignalManager(0), before);
    EXPECT_EQ(manager.GetRumbleIntensityHigh(), 1.0f);

    // Gives the record its configuration 0, the index asked for below.
    config->Configurations.push_back(TestSignals());
    config->RumbleIntensityLow = 0.1f;
    config->RumbleIntensityMed = 0.2f;
    config->RumbleIntensityHigh = 0.3f;
    manager.LoadInputConfig(0);
    EXPECT_NE(manager.GetSignalManager(0), nullptr);
    EXPECT_NE(manager.GetSignalManager(0)->FindSignal(crString("Either")), nullptr);
    EXPECT_EQ(manager.GetRumbleIntensityLow(), 0.1f);
    EXPECT_EQ(manager.GetRumbleIntensityMed(), 0.2f);
    EXPECT_EQ(manager.GetRumbleIntensityHigh(), 0.3f);
    // The loaded intensity is held by the manager first and reaches the rumbler with the next
    // update.
    Frame();
    EXPECT_EQ(manager.GetRumbler()->intensity, 0.3f);
    objects->Clear();
}

// The same recording replayed through a fresh manager gives the same handler calls every time.
TEST_F(twInputManagerTest, ReplayGivesTheSameCallsEachRun)
{
    // After the header, each line holds a step, an input code and a value, and the last line names
    // the step at which the recording ends. "2 4 1" presses key_a at step 2, and it stays down
    // until "5 4 0".
    const char text[] =
        "TarnwingInputRecording 1\n"
        "0 67 1\n"
        "2 4 1\n"
        "3 67 0\n"
        "5 4 0\n"
        "6 67 1\n"
        "end 8\n";
    ctlInputRecording recording;
    crString error;
    // The size is reduced by one to leave out the terminating zero of the array.
    ASSERT_TRUE(recording.Parse(text, sizeof(text) - 1, &error)) << error.c_str();
    // Points to a local, which outlives the managers made in the loop below. TearDown removes the
    // factory, so MakeReplay is not used after this test.
    s_recording = &recording;
    ctl_SetImplementorFactory(&MakeReplay);
    std::vector<std::vector<std::string>> runs;
    for (int run = 0; run < 3; ++run)
    {
        // Each run starts from an empty name table, so nothing registered in the previous run can
        // affect it.
        ctlSignalName_Clear();
        twInputManager replay;
        tCalls seen;
        replay.ApplyInputSignals(TestSignals());
        seen.Connect(replay);
        twInputListener key;
        key.object = &seen;
        key.method = &tCalls::OnKey;
        replay.AddKeyListener(key);
        // Ten updates cover steps 1 to 10, which runs past the end at step 8 and so includes the
        // release and two idle frames.
        for (int frame = 0; frame < 10; ++frame)
            replay.Update();
        runs.push_back(seen.Take());
    }
    // Three empty runs would also be equal, so this makes sure that something was recorded. The
    // full list has 22 entries: two signals in ten frames, plus two key presses.
    EXPECT_GT(runs[0].size(), 10u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
    // The recording's end (step 8) releases everything.
    // The controller's own first poll (when it is made) takes step 0, so the first press reaches
    // the signals but not the listeners; the recording's end releases everything.
    EXPECT_EQ(runs[0], (std::vector<std::string>{
                           "Fire=1/1",  "Either=1/1",  "key 4 key_a",      "Fire=1/0",   "Either=1/0",
                           "Fire=0/-1", "Either=1/0",  "Fire=0/0",         "Either=1/0", "Fire=0/0",
                           "Either=0/-1", "key 67 key_space", "Fire=1/1",  "Either=1/1", "Fire=1/0",
                           "Either=1/0", "Fire=0/-1",  "Either=0/-1",      "Fire=0/0",   "Either=0/0",
                           "Fire=0/0",  "Either=0/0"}));
}

// One has a single source and must stay as it is. Two has two sources and gets an Add named
// Two_Add1 that gathers them. User reads Two by name, so Two has to keep its name.
TEST(coGameInputMapping, MultiSourceFiltersGetAnAddInFront)
{
    ctlInputConfig config;
    ctlInputSignals set;
    ctlInputConfigSignal one("One", InputConfigSignal_Filter, "ctlDeadZone", 0.1f, true);
    one.AddSource(crString("axis_left_x"));
    ctlInputConfigSignal two("Two", InputConfigSignal_Filter, "ctlDeadZone", 0.2f, true);
    two.AddSource(crString("joy_slider"));
    two.AddSource(crString("joy_z"));
    ctlInputConfigSignal user("User", InputConfigSignal_Logical, "ctlSingleInput", 0.0f, false);
    user.AddSource(crString("Two"));
    set.Append(one);
    set.Append(two);
    set.Append(user);
    config.Configurations.push_back(set);
    // The vector holds a copy of its own, so an adjustment of the first set cannot show up here by
    // sharing.
    config.Configurations.push_back(set);  // only the first set is adjusted

    twLogCapture log;
    EXPECT_EQ(coGame_AdjustInputMapping(&config), 1);
    // Refers into the vector, so Configurations must not grow while this is in use; the build at
    // the end still reads it.
    const ctlInputSignals& adjusted = config.Configurations[0];
    // Three signals plus one Add make four, in the order One, Two_Add1, Two, User. The Add stands
    // before the filter that reads it.
    ASSERT_EQ(adjusted.Signals.size(), 4u);
    EXPECT_STREQ(adjusted.Signals[0].Name.c_str(), "One");
    EXPECT_EQ(adjusted.Signals[0].GetSourceCount(), 1);
    const ctlInputConfigSignal& sum = adjusted.Signals[1];
    EXPECT_STREQ(sum.Name.c_str(), "Two_Add1");
    EXPECT_EQ(sum.Signal, InputConfigSignal_Logical);
    EXPECT_EQ(sum.Type, InputConfigType_Add);
    ASSERT_EQ(sum.GetSourceCount(), 2);
    EXPECT_STREQ(sum.GetSource(1).c_str(), "joy_z");
    ASSERT_EQ(adjusted.Signals[2].GetSourceCount(), 1);
    EXPECT_STREQ(adjusted.Signals[2].GetSource(0).c_str(), "Two_Add1");
    EXPECT_EQ(config.Configurations[1].Signals.size(), 3u);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Filter signal <Two> has 2 inputs.  Adding a logical Add to take care of them\n"),
              std::string::npos);
    EXPECT_NE(text.find("New Logical Signal Two_Add1 has source joy_z added to it, now has 2 sources\n"),
              std::string::npos);

    // The adjusted set builds a filter fed by the sum of both axes.
    ctlSignalName_Clear();
    ctlSignalManager manager;
    manager.Build(adjusted);
    ASSERT_NE(manager.FindFilter(crString("Two")), nullptr);
    EXPECT_EQ(manager.FindFilter(crString("Two"))->GetSourceCount(), 1);
    EXPECT_EQ(manager.FindSignal(crString("Two_Add1"))->GetSourceCount(), 2);
}
}  // namespace
