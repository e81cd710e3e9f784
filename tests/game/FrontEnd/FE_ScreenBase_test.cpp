// The front-end screen base, its flow behaviours and the front-end manager: the stick latch,
// the "goto" hook's one-second guard, the LAN switch, a screen without movie, the reload that
// keeps the cache, the briefing movie name, the unlock rows and the manager's four listeners.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Core/CO_GameQuit.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/FE_FrontEndManager.h"
#include "FrontEnd/Screens/FE_CommonPlaneScreen.h"
#include "FrontEnd/Screens/FE_PlaneViewModel.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_SystemManager.h"
#include "Input/CTL_Devices.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Localisation/CR_StringTable.h"
#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "FE_ScriptMachine.h"

namespace
{
// What the fake services below work on: a test sees here what the front end asked for and decides
// what time it is. The fixture owns one per test, so nothing carries over from one test to the
// next.
struct ScreenFiles
{
    // A request enters its path here with 1 and uncaching erases it. A path that is not here
    // answers status -1.
    std::map<std::string, int32_t> status;
    // Only ever appended to, also when a path is uncached. A test can note the size and later look
    // at just the requests made since.
    std::vector<std::string> requests;
    // In seconds. It moves only when a test adds to it, so the time between two hooks is exact and
    // needs no sleeping.
    double clock = 50.0;
};
// The service functions have no captures, so they reach the running test's files through this
// pointer. They use it unchecked: it has to be set for as long as the table is installed.
ScreenFiles* g_screenFiles = nullptr;

// Filled by position, so the order has to follow the fields of muloQuillaneSystemServices. No file
// is read: a request succeeds at once and the path is known from then on.
const muloQuillaneSystemServices kScreenServices = {
    [](const char* path, uint8_t) -> uint32_t {
        g_screenFiles->requests.push_back(path);
        g_screenFiles->status[path] = 1;
        return 1;
    },
    [](const char* path) -> int32_t {
        const auto found = g_screenFiles->status.find(path);
        return found != g_screenFiles->status.end() ? found->second : -1;
    },
    [](const char* path) { return g_screenFiles->status.count(path) != 0; },
    [](const char* path) { g_screenFiles->status.erase(path); },
    [] {},
    [](const char*) -> uint32_t { return 0; },
    [] { return g_screenFiles->clock; },
    [] { return true; }};

// Notes every signal it receives as "signal(parameter)", so a test can compare the whole sequence
// with one list. Hooks are only queued when handled; the list grows when
// fwFlowNode_DispatchSignals runs.
class RecordingNode : public fwFlowNode
{
public:
    void OnReceiveSignal(const crString& signal, const crString& parameter) override
    {
        received.push_back(std::string(signal.c_str()) + "(" + parameter.c_str() + ")");
    }
    std::vector<std::string> received;
};

// Brings up the singletons a screen uses around the fake file services and takes them down in
// reverse. Each test gets an empty object manager, a new game state and new meta values.
class FeScreenBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the table is installed, as its functions dereference the pointer.
        g_screenFiles = &m_files;
        muloQuillaneSystem_SetServices(&kScreenServices);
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
    }
    void TearDown() override
    {
        // The cached screens go first, while the fake services and their files are still there to
        // be called.
        muloQuillaneSystem_UncacheAllScreens();
        meGameState::DestroyInstance();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
        objects->Clear();
        // Delivers what a test left waiting while the node and the system manager still exist;
        // otherwise the signals would stay queued.
        fwFlowNode_DispatchSignals();
        fwSystemManager::DestroyInstance();
        fwFocusStack::DestroyInstance();
        muloQuillaneSystem_SetServices(nullptr);
        g_screenFiles = nullptr;
    }
    // A behaviour of node with its attributes.
    muloQuillaneFocusObjectBehaviour* Screen(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        // Stands in for the flow's own creation of a behaviour. The fixture keeps the ownership
        // and the caller gets a borrowed pointer, good until the test ends. The caller still has
        // to activate or start it.
        auto* behaviour = new muloQuillaneFocusObjectBehaviour();
        behaviour->SetOwner(&m_node);
        for (const auto& attribute : attributes)
            behaviour->SetAttribute(crString(attribute.first), crString(attribute.second));
        m_behaviours.emplace_back(behaviour);
        return behaviour;
    }

    ScreenFiles m_files;
    RecordingNode m_node;
    // Declared after m_node on purpose: members are destroyed in reverse order, so the behaviours
    // go before the node they name as owner.
    std::vector<std::unique_ptr<muloQuillaneFocusObjectBehaviour>> m_behaviours;
    dbTypeManager* types = nullptr;
    dbObjectManager* objects = nullptr;
};

// Input data with only its value set; the change keeps its default. Tests that need a press or a
// release set the change themselves.
ctlInputData Stick(float value)
{
    ctlInputData data;
    data.value = value;
    return data;
}
} // namespace

TEST_F(FeScreenBase, TheStickLatchesPastNineTenthsUntilItComesBack)
{
    // One screen serves all rows and axes, so the rows depend on their order: each starts from the
    // latch the row before it left.
    muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
    using Axis = muloQuillaneFocusObject::Axis;
    struct Case
    {
        float value;
        // What OnInputStick returns. It stays true while the stick is held, so the repeated 0.95
        // rows answer true although the latch was already set.
        bool reported;
        bool latched;
    };
    // Held at 0.95 sends once; exactly 0.9 clears; the other direction latches anew.
    const Case cases[] = {{0.95f, true, true},  {0.95f, true, true},   {1.0f, true, true},  {0.9f, false, false},
                          {0.95f, true, true},  {-0.9f, false, false}, {-0.95f, true, true}, {0.0f, false, false}};
    // Each axis runs the full table. The last row, 0.0, clears its latch.
    for (Axis axis : {Axis::Axis_LeftX, Axis::Axis_LeftY, Axis::Axis_RightX, Axis::Axis_RightY})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(axis) + ": " + std::to_string(c.value));
            EXPECT_EQ(screen.OnInputStick(axis, Stick(c.value)), c.reported);
            EXPECT_EQ(screen.GetStickLatch(axis), c.latched);
        }
    }
    // One axis's report leaves the others' latches alone.
    screen.OnInputStick(Axis::Axis_LeftX, Stick(0.95f));
    EXPECT_TRUE(screen.GetStickLatch(Axis::Axis_LeftX));
    EXPECT_FALSE(screen.GetStickLatch(Axis::Axis_LeftY));
}

// The fake clock makes the guard exact: the gotos come at 50.0, 50.5 and 51.1 seconds.
TEST_F(FeScreenBase, ASecondGotoWithinOneSecondIsDroppedOtherHooksNever)
{
    muloQuillaneFocusObjectBehaviour* screen = Screen({});
    screen->OnStart();
    twLogCapture log;
    EXPECT_TRUE(screen->HandleHook("goto:Second"));
    m_files.clock += 0.5;
    EXPECT_FALSE(screen->HandleHook("GOTO:Third")) << "any case";
    // The message names the hook as it was written and the time since the accepted one: 50.5 -
    // 50.0 = 0.500000.
    EXPECT_NE(log.Text().find("Ignoring 'GOTO:Third' HookFunctionCallback - one has already been called '0.500000' "
                              "seconds ago"),
              std::string::npos)
        << log.Text();
    // Twice at the same clock value and within the goto's second: both pass, so the guard looks at
    // gotos alone.
    EXPECT_TRUE(screen->HandleHook("showHelp"));
    EXPECT_TRUE(screen->HandleHook("showHelp"));
    // Now 51.1, which is 1.1 s after the accepted goto but only 0.6 s after the dropped one. That
    // the next goto passes shows a dropped one does not start the second anew.
    m_files.clock += 0.6;
    EXPECT_TRUE(screen->HandleHook("goto:Fourth")) << "past the second";
    fwFlowNode_DispatchSignals();
    // The dropped goto is missing from the list, and the others arrive in the order they were
    // handled.
    EXPECT_EQ(m_node.received,
              (std::vector<std::string>{"goto:Second()", "showHelp()", "showHelp()", "goto:Fourth()"}));

    // A new run of the screen starts without a guard.
    screen->OnStop();
    screen->OnStart();
    // The clock has not moved since "goto:Fourth", so this passes only because the new run forgot
    // the last goto.
    EXPECT_TRUE(screen->HandleHook("goto:Again"));
    screen->OnStop();
    fwFlowNode_DispatchSignals();
}

TEST_F(FeScreenBase, TheQuitHookPostsNoSignal)
{
    // The quit flag is the environment's: a scoped one keeps it from the other tests.
    twScopedEnvironment environment({"tarnwing"});
    muloQuillaneFocusObjectBehaviour* screen = Screen({});
    EXPECT_TRUE(screen->HandleHook("quitGame_PC"));
    // The hook counts as handled, yet nothing is queued for the node: the screen base acts on it
    // itself.
    EXPECT_EQ(fwFlowNode_GetWaitingSignalCount(), 0);
    EXPECT_TRUE(environment.Get()->IsShuttingDown());
    EXPECT_EQ(coGame_GetRequestedExitCode(), 0);
    // Put back by hand so that the requested code does not reach the tests that run after this
    // one.
    coGame_ResetRequestedExitCode();
}

TEST_F(FeScreenBase, SetupOstrelTurnsLanModeOnOnlyForFalse)
{
    meGameState* state = meGameState::GetInstance();
    // The rows alternate so that each switching off has something to switch off: "" follows a
    // "false" that turned the mode on. The comparison minds the case, so "FALSE" leaves it off.
    for (const auto& c : std::vector<std::pair<const char*, bool>>{
             {"false", true}, {"true", false}, {"false", true}, {"", false}, {"FALSE", false}})
    {
        muloFrontEnd_SetupOstrel(c.first);
        EXPECT_EQ(state->NetworkLANMode, c.second) << c.first;
    }
}

TEST_F(FeScreenBase, AScreenWithoutFileHasNoStageYetRuns)
{
    muloQuillaneFocusObjectBehaviour* screen = Screen({{"pool", "NoSuchPool"}});
    // An unknown pool name is no error: it gets index 34 and the name is kept as given. The
    // configuration falls back to "FrontEnd" when no attribute names one.
    EXPECT_EQ(screen->GetPoolIndex(), 34);
    EXPECT_STREQ(screen->GetPool().c_str(), "NoSuchPool");
    EXPECT_STREQ(screen->GetConfiguration().c_str(), "FrontEnd");
    screen->OnActivate();
    // The focus object exists from activation to deactivation. This borrowed pointer must not be
    // used after OnDeactivate below.
    muloQuillaneFocusObject* focus = screen->GetFocusObject();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->GetStage(), nullptr);
    EXPECT_FALSE(focus->HasCommandBuffer());
    focus->RunFrame();
    EXPECT_TRUE(focus->OnInputDigital(0, Stick(1.0f))) << "handled, without a stage";
    screen->OnDeactivate();
    EXPECT_EQ(screen->GetFocusObject(), nullptr);
}

// A scripted press goes to the first controller's signal of a front-end input that hands the
// movie a key, and counts only when a screen's movie took the key: an axis, an input without key,
// a name the table lacks, no input manager, no screen listening, or a listening screen without a
// stage all answer false; the screen was still handed the press.
TEST_F(FeScreenBase, AScriptedPressCountsOnlyWhenAMovieTookTheKey)
{
    // Notes the press before handing it to the base class, so a press counts as delivered even
    // where the base finds no stage to give it to. The base's answer is passed on unchanged.
    class Listening : public muloQuillaneFocusObject
    {
    public:
        using muloQuillaneFocusObject::muloQuillaneFocusObject;
        bool OnInputDigital(uint32_t input, const ctlInputData& data) override
        {
            // The change tells the two halves of a press apart: 1 when it goes down, -1 when it
            // comes up.
            presses.emplace_back(muloFrontEnd_GetInput(input).signal, data.change);
            return muloQuillaneFocusObject::OnInputDigital(input, data);
        }
        std::vector<std::pair<std::string, float>> presses;
    };
    EXPECT_FALSE(muloFrontEnd_PressInput("Right")) << "no input manager";
    // The signal names are a global table. It is emptied here and again at the end, so the names
    // of other tests cannot make a press succeed and these do not stay behind.
    ctlSignalName_Clear();
    ctlInputSignals signals;
    // "Activate" and "Nowhere" get no signal, so below they are the names that cannot be found.
    // "LeftAnalogX" and "PlaneStats" have one and still may not reach the screen.
    for (const char* name : {"Right", "Down", "LeftAnalogX", "PlaneStats"})
    {
        ctlInputConfigSignal signal(name, InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
        signal.AddSource(crString("key_a"));
        signals.Append(signal);
    }
    twInputManager::CreateInstance()->ApplyInputSignals(signals);
    EXPECT_FALSE(muloFrontEnd_PressInput("Right")) << "no screen listening";
    {
        Listening screen(&m_node, "", 1280.0f, 720.0f);
        // From here the screen listens; until this call a press has nobody to go to.
        screen.OnScreenStart();
        for (const char* name : {"Right", "Down", "LeftAnalogX", "PlaneStats", "Activate", "Nowhere", ""})
            EXPECT_FALSE(muloFrontEnd_PressInput(name)) << name;
        EXPECT_FALSE(muloFrontEnd_PressInput(nullptr));
        // Only the two inputs with a key and a signal reached it, each pressed then released.
        EXPECT_EQ(screen.presses, (std::vector<std::pair<std::string, float>>{
                                      {"Right", 1.0f}, {"Right", -1.0f}, {"Down", 1.0f}, {"Down", -1.0f}}));
        // The screen stops listening while the input manager it is connected to still exists.
        screen.OnScreenStop();
    }
    twInputManager::DestroyInstance();
    ctlSignalName_Clear();
}

// The pointer moves by its axes over the back buffer (1280 x 1024 here, its UI area 1280 x 720
// in the middle), and the next screen's pointer starts where the last screen's input went.
TEST_F(FeScreenBase, ThePointerStartsWhereTheLastScreenLeftIt)
{
    pmTestControl control(pmBackEnd_Null, 1280, 1024);
    ASSERT_NE(control.Get(), nullptr);
    // 1280 wide at 16:9 gives 720, less than the buffer's 1024 rows. The two heights differ on
    // purpose, so the checks below show which one the pointer uses.
    ASSERT_EQ(pmRenderControl_GetWidescreenHeight(), 720u);
    ctlSignalInterface signals;
    // The order of the names fixes the index that send takes: 0 is the X axis, 1 the Y axis.
    std::vector<ctlSignalHead*> heads;
    for (const char* name : {"CursorXAxis", "CursorYAxis"})
        heads.push_back(signals.AddSignal(ctlSignalName_GetIndex(crString(name))));
    // data.name points at a string local to this call, so the data is good only until Send
    // returns.
    const auto send = [&heads](size_t axis, float value) {
        const crString name("axis");
        ctlInputData data;
        data.name = &name;
        data.value = value;
        heads[axis]->Send(data);
    };
    // Both flags are global to the process; they are put back at the end of the test.
    const bool mouseEnabled = ctl_IsMouseEnabled();
    const bool mouseAcquired = ctl_IsMouseAcquired();
    {
        muloQuillaneFocusObject first(&m_node, "", 1280.0f, 720.0f);
        // Before any screen stored a position: the back buffer's centre.
        EXPECT_EQ(first.GetCursor().GetX(), 640.0f);
        // 1024 / 2: half the full buffer, not half of the 720 rows of the UI area.
        EXPECT_EQ(first.GetCursor().GetY(), 512.0f);
        first.ConnectCursor(signals);
        send(0, -0.5f); // a fifth of the width per unit, to the right for a negative value
        send(1, 0.25f); // a fifth of the height per unit, up for a positive value
        // 640 + 0.5 * 1280 / 5 = 640 + 128.
        EXPECT_EQ(first.GetCursor().GetX(), 768.0f);
        // 512 - 0.25 * 1024 / 5 = 512 - 51.2. With the UI area's 720 rows it would be 476.
        EXPECT_EQ(first.GetCursor().GetY(), 460.8f);
        first.DisconnectInput();
    }
    // The game state outlives the screens and carries the position over to the next one.
    EXPECT_EQ(meGameState::GetInstance()->cursorX, 768.0f);
    EXPECT_EQ(meGameState::GetInstance()->cursorY, 460.8f);
    {
        // The first screen's pointer went with it: nothing moves it any more.
        send(0, 1.0f);
        // Had the first pointer still been connected, the value 1.0 would have moved it a fifth of
        // 1280, 256 to the left, and this one would start at 512. The second screen never connects
        // its own.
        muloQuillaneFocusObject second(&m_node, "", 1280.0f, 720.0f);
        EXPECT_EQ(second.GetCursor().GetX(), 768.0f);
        EXPECT_EQ(second.GetCursor().GetY(), 460.8f);
        // Drawn only while the input module holds the mouse.
        ctl_SetMouseEnabled(true);
        ctl_SetMouseAcquired(true);
        EXPECT_TRUE(muloQuillaneFocusObject::IsCursorShown());
        // The mouse stays enabled here: being enabled is not enough, the module has to have
        // acquired it too.
        ctl_SetMouseAcquired(false);
        EXPECT_FALSE(muloQuillaneFocusObject::IsCursorShown());
    }
    ctl_SetMouseEnabled(mouseEnabled);
    ctl_SetMouseAcquired(mouseAcquired);
}

TEST_F(FeScreenBase, IgnoreSoundIsConsumedOnce)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    values->SetMetaValue("feIgnoreSound", "true");
    // The answer reads the other way round from the name: false means the flag was set and this
    // sound is to be skipped. Asking also sets the flag back to "false", so the next call answers
    // true.
    EXPECT_FALSE(muloQuillaneFocusObject::ConsumeIgnoreSound());
    EXPECT_STREQ(values->GetMetaValue("feIgnoreSound"), "false");
    EXPECT_TRUE(muloQuillaneFocusObject::ConsumeIgnoreSound());
}

TEST_F(FeScreenBase, AnUnhandledKeyPlaysNoSound)
{
    muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
    // A running total shared by all screens, so it is compared with its value from before the
    // presses, not with zero.
    const uint32_t sounds = muloQuillaneFocusObject::GetActionSoundCount();
    ctlInputData pressed;
    pressed.value = 1.0f;
    pressed.change = 1.0f;
    // Every input the front end knows is pressed once. The screen has no movie that could take a
    // key, so none of them is handled.
    for (uint32_t input = 0; input < muloFrontEndInputCount; ++input)
        screen.OnInputDigital(input, pressed);
    EXPECT_EQ(muloQuillaneFocusObject::GetActionSoundCount(), sounds);
}

TEST_F(FeScreenBase, ReloadingAScreenKeepsTheCacheAndReadsTheMovieAgain)
{
    // Run once with the screen's own movie among the cached ones and once without. The reload
    // caches it for its new read in both, and has to leave it cached only in the first.
    for (const char* cachedOwn : {"yes", "no"})
    {
        SCOPED_TRACE(cachedOwn);
        muloQuillaneSystem_CacheScreen("frontend/b.qla");
        muloQuillaneSystem_CacheScreen("frontend/c.qla");
        if (std::string(cachedOwn) == "yes")
            muloQuillaneSystem_CacheScreen("frontend/a.qla");
        // Taken before the screen is activated: this is the set the reload has to restore.
        std::vector<crString> before;
        muloQuillaneSystem_GetCachedScreens(before);

        muloQuillaneFocusObjectBehaviour* screen = Screen({{"file", "frontend/a.qla"}, {"pool", "none"}});
        screen->OnActivate();
        screen->OnStart();
        // Activating and starting may have asked for the movie already. Only requests from this
        // index on belong to the reload.
        const size_t requests = m_files.requests.size();
        screen->ReloadScreen();
        EXPECT_GT(m_files.requests.size(), requests);
        EXPECT_NE(std::find(m_files.requests.begin() + long(requests), m_files.requests.end(),
                            std::string("frontend/a.qla.w32")),
                  m_files.requests.end())
            << "its own movie cached for the new read";
        std::vector<crString> after;
        muloQuillaneSystem_GetCachedScreens(after);
        // The reload may cache the screens again in another order; sorting compares the names
        // alone.
        auto sorted = [](std::vector<crString> names) {
            std::vector<std::string> texts;
            for (const crString& name : names)
                texts.emplace_back(name.c_str());
            std::sort(texts.begin(), texts.end());
            return texts;
        };
        EXPECT_EQ(sorted(after), sorted(before));
        EXPECT_NE(screen->GetFocusObject(), nullptr);
        screen->OnStop();
        screen->OnDeactivate();
        // Empties the cache between the runs; otherwise "a.qla" would still be cached in the run
        // that expects it not to be.
        muloQuillaneSystem_UncacheAllScreens();
    }
}

TEST_F(FeScreenBase, CacheScreenForABriefingTakesTheCurrentMission)
{
    // The name the briefing case builds its movie from: "malta" gives "frontend/malta.qla", in
    // place of the file attribute.
    fwMetaValues::GetInstance()->SetMetaValue("feCurrentMission", "malta");
    struct Case
    {
        const char* briefing;
        const char* movie;
    };
    // Only "true", in any case, makes it a briefing. "yes" counts the same as no attribute, and
    // the file attribute is used.
    for (const Case& c : {Case{"TRUE", "frontend/malta.qla"}, Case{"true", "frontend/malta.qla"},
                          Case{"yes", "frontend/options.qla"}, Case{nullptr, "frontend/options.qla"}})
    {
        feScreenCacheBehaviour cache(true);
        cache.SetAttribute(crString("file"), crString("frontend/options.qla"));
        if (c.briefing != nullptr)
            cache.SetAttribute(crString("briefing"), crString(c.briefing));
        EXPECT_STREQ(cache.GetMovieName().c_str(), c.movie);
        cache.OnActivate();
        EXPECT_TRUE(muloQuillaneSystem_IsScreenCached(c.movie));
        // A second behaviour, which works the name out again from its own attributes. It has to
        // arrive at the same movie, or the cached one would never be let go.
        feScreenCacheBehaviour uncache(false);
        uncache.SetAttribute(crString("file"), crString("frontend/options.qla"));
        if (c.briefing != nullptr)
            uncache.SetAttribute(crString("briefing"), crString(c.briefing));
        uncache.OnActivate();
        EXPECT_FALSE(muloQuillaneSystem_IsScreenCached(c.movie));
    }
}

TEST(FeUnlockRows, RowsReadUntilALineWithoutCommaFlagZeroKept)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<std::string, int32_t>> rows;
    };
    // A flag may be quoted, and its number ends at the first other character: "12abc" gives 12.
    // Blank lines and leading commas are skipped. A line with text but no comma ends the reading,
    // so "m2" after it is lost.
    const Case cases[] = {
        {"\"m1\",1\n\"m2\",0\n\"m3\",\"1\"\n", {{"m1", 1}, {"m2", 0}, {"m3", 1}}},
        {"\"m1\",1\nno comma here\n\"m2\",1\n", {{"m1", 1}}},
        {"\n\n\"p1\",12abc\n\n", {{"p1", 12}}},
        {",,\"lead\",1\n", {{"lead", 1}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<std::string, int32_t>> rows;
        // The parser hands over one row at a time with the user pointer given last. The callback
        // copies name and flag, so the rows need not outlive the call.
        feUnlock_ParseRows(
            c.text,
            [](void* user, const feUnlockRow& row) {
                static_cast<std::vector<std::pair<std::string, int32_t>>*>(user)->emplace_back(row.name.c_str(),
                                                                                             row.flag);
            },
            &rows);
        EXPECT_EQ(rows, c.rows);
    }
    EXPECT_STREQ(feUnlockFile(0), "Common/frontend/unlockmissions.csv");
    EXPECT_STREQ(feUnlockFile(1), "Common/frontend/unlockplanes.csv");
    EXPECT_STREQ(feUnlockFile(2), "Common/frontend/unlockmanoeuvers.csv");
}

namespace
{
// Shared by the manager's tests, and nothing empties it in between: each test clears it before it
// listens.
std::vector<std::string> g_notified;
void NotePlain(const char* screen)
{
    g_notified.push_back(std::string("plain:") + screen);
}
// The object is no instance but a C string that labels the listener in the list. It must not be
// null, since a std::string is built from it.
void NoteMember(void* object, const char* screen)
{
    g_notified.push_back(std::string(static_cast<const char*>(object)) + ":" + screen);
}
} // namespace

TEST(FeFrontEndManager, FourListenersAFifthGetsMinusOneAndFreedSlotsAreReused)
{
    muloFrontEndManager manager;
    g_notified.clear();
    static const char* names[] = {"a", "b", "c", "d"};
    // Both callbacks are given, yet the list below shows "a:options" and not "plain:options":
    // where there is an object, the member callback is the one called.
    for (int32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(manager.Register(const_cast<char*>(names[slot]), &NoteMember, &NotePlain), slot);
    EXPECT_EQ(manager.Register(nullptr, &NoteMember, &NotePlain), 3) << "no object: the plain callback";
    EXPECT_EQ(manager.Register(const_cast<char*>("e"), &NoteMember, nullptr), -1);
    // The slots are 0 to 3, so both of these lie just outside and change nothing: all four
    // listeners still answer below.
    manager.Unregister(-1);
    manager.Unregister(4);

    twLogCapture log;
    EXPECT_TRUE(manager.ReloadUIScreen(crString("options")));
    EXPECT_NE(log.Text().find("Reloading UI screen options"), std::string::npos);
    EXPECT_EQ(g_notified, (std::vector<std::string>{"a:options", "b:options", "c:options", "plain:options"}));

    // The new listener takes the freed slot 1, not a place at the end. As listeners are called in
    // slot order, "f" comes between "a" and "c".
    manager.Unregister(1);
    EXPECT_EQ(manager.Register(const_cast<char*>("f"), &NoteMember, nullptr), 1);
    g_notified.clear();
    manager.NotifyListeners("x");
    EXPECT_EQ(g_notified, (std::vector<std::string>{"a:x", "f:x", "c:x", "plain:x"}));
}

TEST(FeFrontEndManager, TheDatabaseMethodTakesOneTextAndRefusesOtherArguments)
{
    dbTypeManager* types = dbTypeManager::Instance();
    types->ResolveAll();
    dbObjectType* type = types->FindObjectType("muloFrontEndManager");
    ASSERT_NE(type, nullptr);
    const dbMethodType* method = type->FindMethod("ReloadUIScreen");
    ASSERT_NE(method, nullptr);
    EXPECT_EQ(method->GetParameterCount(), 1);

    // Creating the object through the type system also makes it the instance GetInstance returns,
    // until DestroyInstance below.
    dbNamedObject* object = types->CreateObject("muloFrontEndManager", "FrontEndManager");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(muloFrontEndManager::GetInstance(), object);
    g_notified.clear();
    muloFrontEndManager::GetInstance()->Register(nullptr, nullptr, &NotePlain);
    // The text is parsed as a database value: it is given in quotes and reaches the listener
    // without them.
    EXPECT_TRUE(method->InvokeWithText(object, "\"startscreen\""));
    EXPECT_EQ(g_notified, (std::vector<std::string>{"plain:startscreen"}));

    int32_t number = 3;
    dbMethodArguments wrong;
    // The address of the number is passed, so the variable has to live until Invoke has returned.
    wrong.Add(dbAttributeKind_Int, &number);
    EXPECT_FALSE(method->Invoke(object, wrong));
    // Still the one entry from before: the refused call got as far as the argument check and no
    // listener heard of it.
    EXPECT_EQ(g_notified.size(), 1u);
    // The second creation ends a child process of the test, so the first object here is left as it
    // was.
    EXPECT_DEATH(types->CreateObject("muloFrontEndManager", "Second"), "Singleton initialised twice");
    type->DestroyInstance(object, false);
    EXPECT_EQ(muloFrontEndManager::GetInstance(), nullptr);
}


// The two script methods every screen publishes while it lives: the localised text of a key and
// the upper case of a text (127 characters at most), both copied onto the machine's heap; a call
// with another number of arguments reports and answers nothing. The screen's end removes them.
TEST_F(FeScreenBase, LocalisedAndUppercaseTextsLiveOnTheScriptHeap)
{
    ScriptMachine script;
    crStringTableManager::CreateInstance()->SetFolder(
        objects->GetRootFolder()->CreateFolderPath("global/stringtables"));
    auto* table = new crStringTable;
    table->SetName("frontend");
    table->AddEntry("FE_TITLE", "Tarnwing");
    ASSERT_TRUE(crStringTableManager::GetInstance()->AddTable(table));
    // Some messages are logged only the first time. Forgetting the earlier ones lets the missing
    // key be counted here whatever ran before.
    crLog_ResetFirstReports();
    twLogCapture log;
    {
        muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
        // Longer than the 127 characters a result may have, so the last case shows the text being
        // cut and not refused.
        const std::string longText(200, 'q');
        struct Case
        {
            const char* method;
            std::string argument;
            std::string expected;
        };
        // A key that is in no table answers an empty text, not null. Only ASCII letters are
        // raised: the "ü" stays as it is.
        for (const Case& c : std::vector<Case>{{"getLocalisedString", "FE_TITLE", "Tarnwing"},
                                               {"getLocalisedString", "FE_NOT_THERE", ""},
                                               {"toUppercase", "Spitfire Mk.1a ü", "SPITFIRE MK.1A ü"},
                                               {"toUppercase", "", ""},
                                               {"toUppercase", longText, std::string(127, 'Q')}})
        {
            SCOPED_TRACE(c.method + (" " + c.argument));
            const uint32_t used = script.heap->GetUsedBytes();
            auto [done, result] = script.Call(c.method, {c.argument.c_str()});
            EXPECT_TRUE(done);
            ASSERT_EQ(result.GetType(), uint32_t(pdrType_String));
            EXPECT_TRUE(result.IsReference()) << "a copy on the heap, not the caller's text";
            EXPECT_EQ(result.GetString(), c.expected);
            // The copy takes at least its characters and the closing zero: for "Tarnwing" 8 + 1 =
            // 9 bytes more than before the call.
            EXPECT_GE(script.heap->GetUsedBytes(), used + uint32_t(c.expected.size() + 1));
        }
        EXPECT_TRUE(script.reports.empty());
        // A key in no table is named once, however often the screen asks for it.
        script.Call("getLocalisedString", {"FE_NOT_THERE"});
        EXPECT_EQ(twCountOf(log.Text(), "String <FE_NOT_THERE> is in no string table"), 1) << log.Text();
        EXPECT_EQ(twCountOf(log.Text(), "String <FE_TITLE>"), 0);

        auto [none, nothing] = script.Call("toUppercase", {});
        EXPECT_FALSE(none);
        EXPECT_TRUE(nothing.IsNull());
        auto [two, neither] = script.Call("getLocalisedString", {"FE_TITLE", "FE_TITLE"});
        EXPECT_FALSE(two);
        EXPECT_TRUE(neither.IsNull());
        // Each of the two methods words its complaint in its own way; the two cases above, which
        // found their arguments, added nothing.
        EXPECT_EQ(script.reports, (std::vector<std::string>{"ToUppercaseFunction requires a single parameter",
                                                            "Expected 1 parameter(s), received 2\n"}));
    }
    // The screen went out of scope just above, and its end took both methods out of the global
    // object.
    EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand("getLocalisedString")).IsNull());
    EXPECT_TRUE(qlnFindGlobalMethod(pdrOperand("toUppercase")).IsNull());
    crStringTableManager::DestroyInstance();
}

// The first-frame shots' names: the input step, then the movie's file stem.
TEST(muloScreenShotName, TheStepAndTheMoviesFileStem)
{
    // The stem starts after the last slash and loses both ".qla" and ".w32". Characters that do
    // not suit a file name, such as spaces, become underscores. An empty or null movie is called
    // "screen" and a negative step counts as 0.
    const struct
    {
        const char* movie;
        int32_t step;
        const char* name;
    } cases[] = {{"frontend/startscreen.qla", 20, "20_startscreen"},
                 {"frontend/winlose_sq072_english.qla.w32", 2511, "2511_winlose_sq072_english"},
                 {"DEMO01.qla", 0, "0_DEMO01"},
                 {"a screen without movie", 7, "7_a_screen_without_movie"},
                 {"frontend/../x y.qla", 3, "3_x_y"},
                 {"", 5, "5_screen"},
                 {nullptr, 5, "5_screen"},
                 {"frontend/menu.qla", -1, "0_menu"}};
    for (const auto& c : cases)
        EXPECT_EQ(muloScreen_ShotName(c.movie, c.step), c.name) << (c.movie != nullptr ? c.movie : "(null)");
}

// With "renderAllFrames" the front end's clock is the frame time its screens add, whatever the
// wall clock does; without it the frames add nothing.
TEST(muloQuillaneSystemClock, UnderRenderAllFramesItIsTheFramesTime)
{
    // Without installed services the system uses its own clock, which is the one under test.
    muloQuillaneSystem_SetServices(nullptr);
    {
        twScopedEnvironment environment({"tests", "-renderAllFrames"});
        const double start = muloQuillaneSystem_Now();
        for (int frame = 0; frame < 30; ++frame)
            muloQuillaneSystem_AdvanceFrameClock(1.0 / 30.0);
        // Real time passes but must not show: 30 frames of 1/30 s make 1.0, and these 30 ms would
        // be far outside the 1e-9 allowed.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_NEAR(muloQuillaneSystem_Now() - start, 1.0, 1e-9);
    }
    {
        twScopedEnvironment environment({"tests"});
        const double start = muloQuillaneSystem_Now();
        // If this were added, the difference would be over 100 and fail the limit of 50 below. The
        // lower limit of 0.02 leaves some room under the 30 ms slept.
        muloQuillaneSystem_AdvanceFrameClock(100.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const double waited = muloQuillaneSystem_Now() - start;
        EXPECT_GE(waited, 0.02);
        EXPECT_LT(waited, 50.0);
    }
}

namespace
{
int s_overlays = 0;
int s_reloads = 0;
} // namespace

// The render mode (an unknown value draws the movie), the overlay drawn over every mode, and the
// plane customisation's switch, edited colour and preview reloads.
TEST_F(FeScreenBase, RenderModesOverlayAndPlaneCustomisation)
{
    muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
    EXPECT_EQ(screen.GetRenderMode(), muloQuillaneFocusObject::Render_Movie);
    const struct
    {
        int32_t asked, kept;
    } modes[] = {{1, 1}, {2, 2}, {0, 0}, {3, 0}, {-1, 0}};
    for (const auto& mode : modes)
    {
        screen.SetRenderMode(mode.asked);
        EXPECT_EQ(screen.GetRenderMode(), mode.kept) << mode.asked;
    }
    s_overlays = 0;
    // The hook is shared by all screens. The one it replaces is kept and put back after the three
    // renders.
    const muloQuillaneFocusObject::OverlayHook previous = muloQuillaneFocusObject::SetOverlayHook([] { ++s_overlays; });
    for (int32_t mode : {0, 1, 2})
    {
        screen.SetRenderMode(mode);
        screen.RenderScreen();
    }
    EXPECT_EQ(s_overlays, 3);
    muloQuillaneFocusObject::SetOverlayHook(previous);

    EXPECT_FALSE(screen.IsPlaneCustomisation());
    screen.SetPlaneCustomisation(true);
    screen.SetEditedColour(2);
    EXPECT_TRUE(screen.IsPlaneCustomisation());
    EXPECT_EQ(screen.GetEditedColour(), 2);
    s_reloads = 0;
    // Reloaded once before the counting hook is in and once after. The screen's own count goes to
    // 2 while the hook sees 1, so the screen counts with or without it.
    screen.ReloadPreviewPlane();
    EXPECT_EQ(screen.GetPreviewReloadCount(), 1u);
    const auto before = muloQuillaneFocusObject::SetPreviewReloadHook([](muloQuillaneFocusObject&) { ++s_reloads; });
    screen.ReloadPreviewPlane();
    EXPECT_EQ(screen.GetPreviewReloadCount(), 2u);
    EXPECT_EQ(s_reloads, 1);
    muloQuillaneFocusObject::SetPreviewReloadHook(before);
}

namespace
{
struct PreviewCalls
{
    int updates = 0;
    int renders = 0;
    int releases = 0;
    // The answer of the "shown" hook. It stays false in the test below, yet IsPreviewPlaneShown
    // turns true after an update: the screen does not take its answer from this hook.
    bool shown = false;
};
PreviewCalls s_preview;
// By position: update, render, shown, release. The functions have no captures, so they count in
// s_preview.
const muloQuillaneFocusObject::PreviewPlaneHooks kCountingPreview = {
    [] { ++s_preview.updates; }, [] { ++s_preview.renders; }, [] { return s_preview.shown; },
    [] { ++s_preview.releases; }};
} // namespace

// The preview plane's hooks: updated and drawn (before the movie, in every mode but "nothing")
// only while the customisation is on, released once when it goes off and when the screen goes;
// a screen without the customisation never touches them.
TEST_F(FeScreenBase, ThePreviewPlaneFollowsTheCustomisationSwitch)
{
    const muloQuillaneFocusObject::PreviewPlaneHooks* previous =
        muloQuillaneFocusObject::SetPreviewPlaneHooks(&kCountingPreview);
    s_preview = {};
    {
        muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
        screen.UpdateScreen();
        screen.RenderScreen();
        EXPECT_EQ(s_preview.updates + s_preview.renders + s_preview.releases, 0) << "not customising";
        screen.SetPlaneCustomisation(true);
        // The switch alone calls no hook. The first update after it is what makes the plane, so an
        // update has to come before the renders.
        EXPECT_FALSE(screen.IsPreviewPlaneShown()) << "made at the next update";
        screen.UpdateScreen();
        EXPECT_TRUE(screen.IsPreviewPlaneShown());
        for (int32_t mode : {0, 1, 2})
        {
            screen.SetRenderMode(mode);
            screen.RenderScreen();
        }
        EXPECT_EQ(s_preview.updates, 1);
        // Three renders, two calls: one of the modes draws nothing, and the plane is left out with
        // the movie.
        EXPECT_EQ(s_preview.renders, 2) << "the movie's modes, not \"nothing\"";
        screen.SetPlaneCustomisation(false);
        EXPECT_EQ(s_preview.releases, 1);
        EXPECT_FALSE(screen.IsPreviewPlaneShown());
        screen.UpdateScreen();
        screen.SetRenderMode(0);
        screen.RenderScreen();
        EXPECT_EQ(s_preview.updates, 1);
        EXPECT_EQ(s_preview.renders, 2);
        EXPECT_EQ(s_preview.releases, 1) << "released once";
        // Switched on and updated again so that the screen still holds a preview when it is
        // destroyed; that gives the second release checked below.
        screen.SetPlaneCustomisation(true);
        screen.UpdateScreen();
        EXPECT_EQ(s_preview.updates, 2);
    }
    EXPECT_EQ(s_preview.releases, 2) << "the screen's end lets it go";
    muloQuillaneFocusObject::SetPreviewPlaneHooks(previous);
}

// The game's preview reload (the plane view's model): the profile's multiplayer customisation is
// read at each reload while the screen customises and the player has customised, and dropped when
// either is off.
TEST_F(FeScreenBase, ThePreviewReloadReadsTheProfilesPlaneCustomisation)
{
    // Puts in the real hooks for the reload and the plane model. They are global, so the end of
    // the test takes them out again.
    muloPlaneViewModel_Install();
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile::PlaneCustomisation& customisation =
        mePlayerProfileManager::GetInstance()->GetProfile()->GetPlaneCustomisation();
    // Each colour and choice has its own value, so one read from the wrong slot shows.
    customisation.colours[0] = {0.0f, 1.0f, 0.0f};
    customisation.colours[2] = {1.0f, 0.5f, 0.25f};
    customisation.choices = {3, 1, 4, 2};
    {
        muloQuillaneFocusObject screen(&m_node, "", 1280.0f, 720.0f);
        maVector3D colour(0.0f, 0.0f, 0.0f);
        const struct
        {
            const char* name;
            bool customising;
            uint8_t customised;
            bool held;
        } cases[] = {
            {"customised, customising", true, 1, true},
            {"not customised", true, 0, false},
            {"customised, switched off", false, 1, false},
            {"customised again", true, 1, true},
        };
        // The order matters: the two rows that hold nothing follow one that does, so they show the
        // values being dropped, and the last row shows them being read again.
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            const uint32_t reloads = muloPlaneViewModel_GetPreviewReloadCount();
            customisation.set = c.customised;
            screen.SetPlaneCustomisation(c.customising);
            screen.ReloadPreviewPlane();
            // One more after both calls above: the reload is counted and the switch by itself is
            // not.
            EXPECT_EQ(muloPlaneViewModel_GetPreviewReloadCount(), reloads + 1);
            EXPECT_EQ(muloPlaneViewModel_GetPreviewColour(0, &colour), c.held);
            // Slot 2 of the choices {3, 1, 4, 2} is 4; -1 stands for no decal.
            EXPECT_EQ(muloPlaneViewModel_GetPreviewDecal(2), c.held ? 4 : -1);
            if (c.held)
            {
                EXPECT_EQ(colour.y, 1.0f);
                ASSERT_TRUE(muloPlaneViewModel_GetPreviewColour(2, &colour));
                EXPECT_EQ(colour.x, 1.0f);
                EXPECT_EQ(colour.y, 0.5f);
                EXPECT_EQ(colour.z, 0.25f);
            }
        }
        // The last row left the customisation held, so these two fail for their index alone: there
        // are colours 0 to 2 and decals 0 to 3.
        EXPECT_FALSE(muloPlaneViewModel_GetPreviewColour(3, &colour));
        EXPECT_EQ(muloPlaneViewModel_GetPreviewDecal(4), -1);
        // No profile: nothing is held, nothing fails.
        mePlayerProfileManager::DestroyInstance();
        // The profile is gone, and the customisation reference with it, so it must not be used
        // from here on. The reload drops what it held from the row before.
        screen.ReloadPreviewPlane();
        EXPECT_FALSE(muloPlaneViewModel_GetPreviewColour(0, &colour));
    }
    muloQuillaneFocusObject::SetPreviewReloadHook(nullptr);
    muloCommonPlaneScreen_SetModelHooks(nullptr);
}
