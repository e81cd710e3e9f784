// The start screen: its meta values through activation, claim, idle time-out and deactivation,
// the idle timer, the cheat codes over its inputs, the stick and trigger latches, the
// development shortcuts, the claim that a second controller cannot steal, the signals held back
// until the profile manager is ready and the automated run's own claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "FrontEnd/System/FE_StartScreen.h"
#include "GameFlow/FW_FocusStack.h"
#include "GameFlow/FW_SystemManager.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Metagame/State/ME_RewardManager.h"
#include "TW_TestSupport.h"

namespace
{
// Stands in for the flow node that owns the screen and turns each signal into one string, so
// "goto" with "StartScreen" is recorded as "goto(StartScreen)".
class StartRecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

// Input rows of the screens' input table.
enum : uint32_t
{
    // The values are row numbers that have to match the screens' input table. The gaps are rows
    // these tests do not use.
    kActivate = 0,
    kCancel = 1,
    kUp = 2,
    kDown = 3,
    kLeft = 4,
    kAlt1 = 10,
    kAlt2 = 11,
    kLeftTrigger = 14,
    kStart = 16,
};

ctlInputData Press(uint8_t controller = 0)
{
    ctlInputData data;
    // Value and change are both at full, as in the frame a button goes down.
    data.value = 1.0f;
    data.change = 1.0f;
    data.controllerIndex = controller;
    return data;
}

// Sticks are judged by the value, so the change defaults to 0 for them; the trigger test passes
// its own change.
ctlInputData Value(float value, float change = 0.0f)
{
    ctlInputData data;
    data.value = value;
    data.change = change;
    return data;
}

// The screen works through a set of singletons for meta values, game state, profiles and rewards.
// The fixture creates them for each test and destroys them in the opposite order, so that nothing
// claimed, unlocked or posted reaches the next test.
class FeStartScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Unset and empty are different states of the variable; the flag lets TearDown restore the
        // right one.
        m_hadHome = getenv("XDG_DATA_HOME") != nullptr;
        // Copied into a string, because the pointer from getenv may no longer be valid after the
        // setenv below.
        m_previousHome = m_hadHome ? getenv("XDG_DATA_HOME") : "";
        // Redirected before the profile manager exists, so user data kept under this directory
        // goes to the temporary folder and not to the developer's own.
        setenv("XDG_DATA_HOME", m_home.Path().c_str(), 1);
        fwFocusStack::CreateInstance();
        fwSystemManager::CreateInstance();
        types = dbTypeManager::Instance();
        objects = dbObjectManager::Instance();
        types->SetObjectManager(objects);
        types->ResolveAll();
        objects->Clear();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        meGameState::CreateInstance();
        mePlayerProfileManager::CreateInstance(0);
        meRewardManager::CreateInstance();
    }
    void TearDown() override
    {
        // The screen goes first, while the managers it works with still exist.
        m_screen.reset();
        // The start screen caches its movie in a list that belongs to the UI system and not to the
        // screen, so it is emptied here.
        muloQuillaneSystem_UncacheAllScreens();
        objects->Clear();
        meRewardManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        // Signals still queued are delivered now. m_node is a member and outlives TearDown, so the
        // queue does not keep a pointer to a dead node.
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        if (m_hadHome)
            setenv("XDG_DATA_HOME", m_previousHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    muloStartScreen& Start()
    {
        // The new screen is built before the assignment destroys the old one, and OnScreenStart
        // runs after both. A test that calls Start in a loop therefore replaces its screen without
        // an OnScreenStop.
        m_screen = std::make_unique<muloStartScreen>(&m_node, "", 1280.0f, 720.0f);
        m_screen->OnScreenStart();
        return *m_screen;
    }
    static std::string Meta(const char* name)
    {
        const char* value = fwMetaValues::GetInstance()->GetMetaValue(name);
        // A value that was not set reads as "", since a std::string cannot be made from null.
        return value != nullptr ? value : "";
    }
    static void SetMeta(const char* name, const char* value) { fwMetaValues::GetInstance()->SetMetaValue(name, value); }
    // The result is -1 as long as no controller has claimed the game.
    static int32_t Active() { return meGameState::GetInstance()->GetActiveControllerPort(); }
    static mePlayerProfileManager& Profiles() { return *mePlayerProfileManager::GetInstance(); }
    // The profile manager run until it is ready again (the load of a fresh profile).
    static void PumpProfiles()
    {
        // At most 200 steps of 0.1 s, so a manager that does not get ready fails the test after 20
        // simulated seconds instead of hanging it.
        for (int i = 0; i < 200 && !Profiles().IsReady(); ++i)
            Profiles().Update(0.1f);
        ASSERT_TRUE(Profiles().IsReady());
    }
    std::vector<std::string> Received()
    {
        // Signals are queued when posted, so they are dispatched before the look. The swap empties
        // the node, and each call returns what came since the last one.
        fwFlowNode_DispatchSignals();
        std::vector<std::string> received;
        received.swap(m_node.received);
        return received;
    }
    cheatSequence* Code(const char* name, cheatType type, std::initializer_list<const char*> inputs)
    {
        dbNamedObject* object = types->CreateObject("cheatSequence", name);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_NE(object, nullptr);
        objects->GetRootFolder()->CreateFolderPath("global/cheats_win32")->AddObject(object, false);
        // The cast relies on the type name given to CreateObject above.
        auto* code = static_cast<cheatSequence*>(object);
        code->CheatType = type;
        for (const char* input : inputs)
            code->InputSequence.push_back(crString(input));
        return code;
    }

    twScopedTempDir m_home;
    bool m_hadHome = false;
    std::string m_previousHome;
    // Declared before m_screen, which holds a pointer to it, so the node is also destroyed after
    // the screen.
    StartRecordingNode m_node;
    std::unique_ptr<muloStartScreen> m_screen;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};
} // namespace

// The meta values the movie reads, step by step from the splash through the claim and the menu's
// time-out to the screen's stop.
TEST_F(FeStartScreen, MetaValuesFollowActivationClaimTimeOutAndDeactivation)
{
    // Set to "true" beforehand so that the "false" expected after activation proves a write.
    for (const char* name : {"feUnlockMissionsActivated", "feUnlockPlanesActivated"})
        SetMeta(name, "true");
    muloStartScreen& screen = Start();
    struct Step
    {
        const char* what;
        std::function<void()> run;
        // Just the values listed are compared; the others may change without the step noticing.
        std::map<std::string, std::string> expected;
        int32_t active;
    };
    // The steps share one screen and each builds on the state the last one left, so their order is
    // part of the test. The claim takes two frames: the first still blocks the screen, the second
    // lifts the block and leaves the splash.
    const std::vector<Step> steps = {
        {"activation", [] {},
         {{"feSplashScreenActive", "true"}, {"feBlockStartScreen", "false"}, {"feStartScreenActivated", "true"},
          {"feUnlockMissionsActivated", "false"}, {"feUnlockPlanesActivated", "false"}},
         -1},
        {"press", [&] { screen.OnInputDigital(kActivate, Press(0)); },
         {{"feBlockStartScreen", "true"}, {"feUserSignedOut", "false"}, {"feSplashScreenActive", "true"}},
         0},
        {"prompt frame", [&] { screen.Advance(0.1f); }, {{"feBlockStartScreen", "true"}}, 0},
        {"profile frame", [&] { screen.Advance(0.1f); },
         {{"feBlockStartScreen", "false"}, {"feSplashScreenActive", "false"}, {"feUserSignedOut", "false"}},
         0},
        {"menu idle 90 s",
         [&] {
             // The idle timer stands still while the profile manager is busy, so the load started
             // by the claim has to finish first.
             PumpProfiles();
             SetMeta("feSkipIntro", "true");
             // This frame takes the timer past 90 s; the short one after it gives the screen the
             // chance to act on that.
             screen.Advance(90.5f);
             screen.Advance(0.1f);
         },
         {{"feSkipIntro", "false"}, {"feSplashScreenActive", "true"}},
         0},
        {"deactivation", [&] { screen.OnScreenStop(); }, {{"feSplashScreenActive", "false"}}, 0},
    };
    for (const Step& step : steps)
    {
        step.run();
        for (const auto& [name, value] : step.expected)
            EXPECT_EQ(Meta(name.c_str()), value) << step.what << ": " << name;
        EXPECT_EQ(Active(), step.active) << step.what;
    }
    // One signal for the whole run: the time-out sends it, while the claim and the stop send none.
    EXPECT_EQ(Received(), std::vector<std::string>{"goto(StartScreen)"});
    EXPECT_TRUE(muloQuillaneSystem_IsScreenCached("frontend/startscreen.qla"));
}

TEST_F(FeStartScreen, NinetySecondsWithoutInputOnTheMenuGoBackAndAnyInputResetsTheTimer)
{
    SetMeta("feSkipIntro", "true");
    muloStartScreen& screen = Start();
    screen.Advance(80.0f);
    screen.OnInputDigital(kUp, Press());
    EXPECT_EQ(screen.GetIdleTimer(), 0.0f);
    screen.Advance(80.0f);
    screen.OnKey("key_a");
    // Both resets hold if nothing has been sent here: the timer reads 80.1 s, where without them
    // it would be at 240.
    screen.Advance(80.0f);
    screen.Advance(0.1f);
    EXPECT_TRUE(Received().empty());
    // Now at 90.1 s, past the limit.
    screen.Advance(10.0f);
    screen.Advance(0.1f);
    EXPECT_EQ(Received(), std::vector<std::string>{"goto(StartScreen)"});
    // Not while the profile manager is busy: the timer waits for it.
    SetMeta("feSkipIntro", "true");
    // Starts a profile load, which leaves the manager not ready until it is updated, and nothing
    // updates it here.
    Profiles().InitializeProfile();
    screen.Advance(91.0f);
    screen.Advance(0.1f);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(Meta("feSkipIntro"), "true");
}

TEST_F(FeStartScreen, ADemoCodeFiresOnTheMenuOnlyAndOncePerRun)
{
    Code("demo", cheatType_UnlockCheatMenu, {"Up", "Up", "Down"});
    muloStartScreen& screen = Start();
    // The leading Left is not part of the code, so the match has to work on the end of the history
    // and not on the whole of it.
    const uint32_t presses[] = {kLeft, kUp, kUp, kDown};
    // On the splash nothing is recorded.
    for (uint32_t input : presses)
        screen.OnInputDigital(input, Press());
    EXPECT_TRUE(screen.GetCheats().GetHistory().empty());
    EXPECT_FALSE(meGameState::GetInstance()->EnableCheatsMenu);
    SetMeta("feSkipIntro", "true");
    for (uint32_t input : presses)
        screen.OnInputDigital(input, Press());
    EXPECT_TRUE(meGameState::GetInstance()->EnableCheatsMenu);
    EXPECT_EQ(Meta("feUnlockCheatsMenuActivated"), "true");
    // A match clears the history, so the same presses cannot count towards a second code.
    EXPECT_TRUE(screen.GetCheats().GetHistory().empty());
    // Cancel dismisses the notification; the code typed again does nothing.
    screen.OnInputDigital(kCancel, Press());
    // The dismissed notification gets this word, not "false"; the last check relies on it to show
    // that "true" was not written again.
    EXPECT_EQ(Meta("feUnlockCheatsMenuActivated"), "arse");
    // Cleared by hand, because otherwise a second firing would leave no trace in the flag.
    meGameState::GetInstance()->EnableCheatsMenu = false;
    for (uint32_t input : presses)
        screen.OnInputDigital(input, Press());
    EXPECT_FALSE(meGameState::GetInstance()->EnableCheatsMenu);
    EXPECT_EQ(Meta("feUnlockCheatsMenuActivated"), "arse");
}

TEST_F(FeStartScreen, TheHistoryNeverHoldsMoreThanAHundredEntries)
{
    // The presses below are Up and Down, so this code does not match and no match empties the
    // history on the way.
    Code("never", cheatType_UnlockMissions, {"Select", "Select"});
    SetMeta("feSkipIntro", "true");
    muloStartScreen& screen = Start();
    size_t longest = 0;
    for (int i = 0; i < 250; ++i)
    {
        screen.OnInputDigital(i % 2 == 0 ? kUp : kDown, Press());
        longest = std::max(longest, screen.GetCheats().GetHistory().size());
    }
    // Equality checks both sides: the history does fill up to its limit during the 250 presses,
    // and it does not pass it.
    EXPECT_EQ(longest, meCheatMatcher::kHistoryLimit);
}

// One entry per deflection past 0.9 (on the splash too), again only after the stick came back;
// a trigger records once per pull past a change of 0.5.
TEST_F(FeStartScreen, SticksAndTriggersRecordOncePerDeflection)
{
    muloStartScreen& screen = Start();
    using Axis = muloQuillaneFocusObject::Axis;
    // Nine moves give four entries. 0.95 records right; 0.99, 0.9 and 0.5 add nothing; -0.95
    // records left. On the other stick 0.97 records up, 0.98 is still the same deflection, 0.0
    // lets go, and -0.91 records down.
    const struct
    {
        Axis axis;
        float value;
    } moves[] = {{Axis::Axis_LeftX, 0.95f},  {Axis::Axis_LeftX, 0.99f},  {Axis::Axis_LeftX, 0.9f},
                 {Axis::Axis_LeftX, 0.5f},   {Axis::Axis_LeftX, -0.95f}, {Axis::Axis_RightY, 0.97f},
                 {Axis::Axis_RightY, 0.98f}, {Axis::Axis_RightY, 0.0f},  {Axis::Axis_RightY, -0.91f}};
    for (const auto& move : moves)
        screen.OnInputStick(move.axis, Value(move.value));
    EXPECT_EQ(screen.GetCheats().GetHistory(),
              (std::vector<std::string>{"LeftAnalogright", "LeftAnalogleft", "RightAnalogup", "RightAnalogdown"}));

    // Sticks are recorded on the splash, but digital inputs are not, so the trigger part needs the
    // menu.
    SetMeta("feSkipIntro", "true");
    // 0.8 records and 0.7 belongs to the same pull. 0.0 ends it, 0.6 records again, 0.5 is not
    // past the limit and ends that pull, and 0.9 makes the third entry. The value stays at 1, so
    // the change alone decides.
    const float changes[] = {0.8f, 0.7f, 0.0f, 0.6f, 0.5f, 0.9f};
    for (float change : changes)
        EXPECT_TRUE(screen.OnInputDigital(kLeftTrigger, Value(1.0f, change)));
    const std::vector<std::string>& history = screen.GetCheats().GetHistory();
    EXPECT_EQ(std::count(history.begin(), history.end(), "LeftTrigger"), 3);
}

TEST_F(FeStartScreen, TheShortcutsUnlockOnlyInNonRetailRunsAndShowNoNotification)
{
    objects->GetRootFolder()->CreateFolderPath("global/metagame/planes")->AddObject(
        types->CreateObject("feSelectablePlane", "typhoon"), false);
    const struct
    {
        std::vector<std::string> arguments;
        bool unlocks;
    } cases[] = {{{"tarnwing"}, false}, {{"tarnwing", "-serve"}, true}};
    for (const auto& c : cases)
    {
        // Made before Start so that the screen already sees these arguments, and undone at the end
        // of each pass.
        const twScopedEnvironment environment(c.arguments);
        mePlayerProfile& profile = *Profiles().GetProfile();
        // A default profile for each case, so that an unlock from one cannot pass for an unlock in
        // another.
        profile = mePlayerProfile();
        muloStartScreen& screen = Start();
        screen.OnInputDigital(kAlt2, Press());
        EXPECT_EQ(profile.IsPlaneUnlocked("typhoon"), c.unlocks) << c.arguments.size();
        // Even where the plane was unlocked this stays as activation set it, unlike after a cheat
        // code.
        EXPECT_EQ(Meta("feUnlockPlanesActivated"), "false");
        screen.OnInputDigital(kAlt1, Press());
        EXPECT_EQ(Meta("feUnlockMissionsActivated"), "false");
    }
}

TEST_F(FeStartScreen, ASecondControllerNeverStealsTheClaim)
{
    muloStartScreen& screen = Start();
    screen.OnInputDigital(kStart, Press(0));
    EXPECT_EQ(Active(), 0);
    // Both inputs that can claim are tried from controller 1, and the claim of controller 0 holds.
    screen.OnInputDigital(kStart, Press(1));
    screen.OnInputDigital(kActivate, Press(1));
    EXPECT_EQ(Active(), 0);
}

// While the profile loads, the latest signal waits (the screen lets its input go) and goes out
// once, when the manager is ready; a stop before then is warned about.
TEST_F(FeStartScreen, SignalsWaitForTheProfileManager)
{
    muloStartScreen& screen = Start();
    Profiles().InitializeProfile();
    ASSERT_FALSE(Profiles().IsReady());
    screen.PostSignal(crString("goto"), crString("First"));
    // Replaces the waiting "First"; the list received at the end contains "MainMenu" alone.
    screen.PostSignal(crString("goto"), crString("MainMenu"));
    screen.Advance(0.1f);
    EXPECT_TRUE(Received().empty());
    EXPECT_TRUE(screen.HasDeferredSignal());
    EXPECT_EQ(screen.GetConnectionCount(), 0u);
    {
        twLogCapture log;
        // The stop warns but does not drop the waiting signal, which still goes out once the
        // manager is ready.
        screen.OnScreenStop();
        EXPECT_NE(log.Text().find("mePlayerProfileManager was not ready at end of startup screen (state="),
                  std::string::npos);
    }
    PumpProfiles();
    screen.Advance(0.1f);
    // The second frame shows that the signal is sent once and not again on each frame.
    screen.Advance(0.1f);
    EXPECT_EQ(Received(), std::vector<std::string>{"goto(MainMenu)"});
    EXPECT_FALSE(screen.HasDeferredSignal());
}

TEST_F(FeStartScreen, AnAutomatedRunClaimsControllerZeroAndPostsNoTimeOut)
{
    const twScopedEnvironment environment({"tarnwing", "-autotest"});
    // The claim is made during the start, without any press, so the arguments have to be in place
    // before it.
    muloStartScreen& screen = Start();
    EXPECT_EQ(Active(), 0);
    EXPECT_EQ(Meta("feUserSignedOut"), "false");
    SetMeta("feSkipIntro", "true");
    // The same frames that send a normal run back to the splash; here no signal may follow.
    screen.Advance(91.0f);
    screen.Advance(0.1f);
    EXPECT_TRUE(Received().empty());
}
