// The player's input: the "PlayerControl_" signals of the demo input mapping replayed into the
// handlers, the gates, the control table, the views, the flight demands and the camera blender.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "AI_NetworkTestSupport.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerControlData.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_TestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "AI_SlewCameraTestSupport.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/Input/ME_ControllerPort.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_RenderControl.h"
#include "StandardGame/SG_Cursor.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Input codes of the demo mapping's sources.
constexpr int32_t kKeyC = 6;     // LookBack
// Second field of a recording line. "2 25 1" in the change-view test presses this key at step 2,
// and "3 25 0" releases it one step later.
constexpr int32_t kKeyV = 25;    // ChangeView
// An axis rather than a key, so its recorded value may be fractional: "1 114 0.5" moves the stick
// to half deflection at step 1.
constexpr int32_t kJoyY = 114;   // PlayerControl_Pitch
// Frame length of 30 Hz. The expected frame counts below depend on it, for example the 5 frames of
// the look-back tap.
constexpr float kStep = 1.0f / 30.0f;

// Shared by Start(), which parses into it, and MakeReplay(), which takes no arguments and so must
// find the recording at namespace scope. A second Start() in another test overwrites it.
ctlInputRecording g_recording;
// Factory handed to ctl_SetImplementorFactory in SetUp. It refers to g_recording as it is at the
// time of the call, so the text has to be parsed before a controller is made.
ctlControllerImplementor* MakeReplay()
{
    return new ctlControllerImplementor_Replay(g_recording);
}

// Turns a fatal error into something a death test can match: the formatted message on stderr and
// exit code 3, the code that ExitedWithCode(3) expects.
void PrintFatalAndExit(const char* format, va_list args, void*)
{
    std::vfprintf(stderr, format, args);
    // _Exit runs no exit handlers and need not flush stdio buffers, so the message is pushed out
    // before it.
    std::fflush(stderr);
    std::_Exit(3);
}

// Builds the argument of a handler so that a test can call it directly, without a recording or a
// frame. The value is where the control stands and the change is how far it moved; a change of 0
// stands for a control held still.
ctlInputData Input(float value, float change)
{
    ctlInputData data;
    data.value = value;
    data.change = change;
    return data;
}

// The demo mapping and records of data/databases/global, a replayed controller, and the local
// player's aircraft with its input.
class PlayerInputTest : public LifeCycleTest
{
protected:
    // Resets process-wide state, loads two database files and installs the replay factory. It
    // makes no input manager and no player: those wait for Start(), so that a test can choose its
    // recording first.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        ctlSignalName_Clear();
        dbTypeManager::Instance()->ResolveAll();
        pmRenderControl_SetApplicationActive(true);
        meGameState_SetActiveControllerPort(-1);
        gfxHUDManager::CreateInstance();
        gfxCamera_ResetBlends();
        sgCursor_ClearPendingPosition();
        // The constants may already have been initialised elsewhere in the process. Only the
        // fixture that initialised them shuts them down again, which m_ownsConstants records.
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        dbObjectManager* objects = dbObjectManager::Instance();
        dbTypeManager::Instance()->SetObjectManager(objects);
        // Starts from an empty object database, so records left by an earlier test cannot mix with
        // the ones read below.
        objects->Clear();
        // Root of the source tree, under which data/databases/global is read. Without the variable
        // the fixture stops here with a failure, before a null pointer could reach std::string.
        const char* source = std::getenv("TW_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // The input mapping and the player's control data (the rest of the folder holds
        // singletons the fixture makes itself).
        for (const char* file : {"input/Win32InputMapping", "ai/PlayerControlData"})
        {
            const std::string path(file);
            // The folder is the part before the slash: "input/Win32InputMapping" gives
            // "global/input" and "ai/PlayerControlData" gives "global/ai". The whole name is used
            // again below for the file path.
            dbFolder* folder = objects->GetRootFolder()->CreateFolderPath(("global/" + path.substr(0, path.find('/'))).c_str());
            ASSERT_TRUE(dbXmlObjectReader_ReadFileInto(dbTypeManager::Instance(), folder,
                                                       (std::string(source) + "/data/databases/global/" + path + ".db.xml").c_str()))
                << file;
        }
        // Has to be in place before Start() creates the input manager, so that its controller is a
        // replay and not a real device.
        ctl_SetImplementorFactory(&MakeReplay);
    }
    // Undoes SetUp and also destroys the managers that single tests create, so those tests need no
    // clean-up of their own for them.
    void TearDown() override
    {
        // The base class goes first, while the input manager still exists; the player's input
        // holds connections to that manager's signals.
        LifeCycleTest::TearDown();
        twInputManager::DestroyInstance();
        m_inputs = nullptr;
        aiCutsceneManager::DestroyInstance();
        aiAceKillZoneManager::DestroyInstance();
        mePlayerProfileManager::DestroyInstance();
        gfxHUDManager::DestroyInstance();
        gfxCamera_ResetBlends();
        // Takes MakeReplay out again, so a controller made after this test no longer replays
        // g_recording.
        ctl_SetImplementorFactory(nullptr);
        ctlSignalName_Clear();
        dbObjectManager::Instance()->Clear();
        if (m_ownsConstants)
            dfConstants_Shutdown();
    }

    // Replays the recording (steps from 1: the controller takes step 0 when it is made) into a
    // player made after the input manager, as in the game.
    void Start(const char* recording = "TarnwingInputRecording 1\nend 1000\n")
    {
        // Each recording line is step, input code, value. The default text has no such line, so
        // nothing moves and the test drives the handlers itself. A parse failure ends Start() with
        // the parser's message.
        crString error;
        ASSERT_TRUE(g_recording.Parse(recording, std::strlen(recording), &error)) << error.c_str();
        m_inputs = twInputManager::CreateInstance();
        m_inputs->LoadInputConfig(0);
        ASSERT_NE(m_inputs->GetSignalManager(0), nullptr);
        // The signals must exist by now, because the input connects to them while it is being
        // constructed.
        player = AddPlayer();
        Build();
        // Registers the new aircraft as the local player in the game state.
        meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
        input = player->m_input;
        ASSERT_NE(input, nullptr);
        // The record that receives the flight and fire demands. Tests write markers into it and
        // read back what the handlers left.
        logic = aiPlayerLogic_OfRecord(aiEntity_GetLogicData(*player));
        ASSERT_NE(logic, nullptr);
    }

    // One frame: the controller's step reaches the handlers, then the input's and camera's update.
    void Frame(float timeStep = kStep)
    {
        // Dispatch comes before the input's update, so a press is already counted with a full time
        // step in the frame it arrives. The hold time of kStep in the change-view test relies on
        // this order.
        m_inputs->Update();
        input->Update(timeStep);
        gfxCamera_Update(timeStep);
    }

    // Sets or clears just the flag that the input reads; the aircraft is not moved. A test can
    // therefore put it on the ground or in the air between two handler calls.
    void SetOnGround(bool onGround)
    {
        auto* flight = static_cast<aiFlightPhysics*>(aiEntity_GetPhysicsData(*player));
        ASSERT_NE(flight, nullptr);
        if (onGround)
            flight->m_flightFlags |= aiFlightFlag_OnGround;
        else
            flight->m_flightFlags &= uint16_t(~aiFlightFlag_OnGround);
    }

    // The file system the data files are read through.
    fiTestSystem m_files;
    // Looked up again by each Start() and reset to null in TearDown, where the instance it points
    // to is destroyed.
    twInputManager* m_inputs = nullptr;
    aiPlayerAircraftEntity* player = nullptr;
    // Borrowed from the player's m_input. It dangles once the player's components are destroyed.
    aiPlayerInput* input = nullptr;
    aiPlayerLogic* logic = nullptr;
    // True when this fixture initialised the constants and must therefore shut them down.
    bool m_ownsConstants = false;
};

// ---------------------------------------------------------------------------
// Names

TEST(PlayerInputType, NamesAreCutAtTheFirstUnderscoreAndMatchedWhole)
{
    // A prefix up to the first underscore is dropped and the rest must match in full, case
    // included. "X_ManoeuvreSplitS" leaves "ManoeuvreSplitS" and gives 26, while
    // "Manoeuvre_SplitS" leaves "SplitS", which is no type. An unknown or empty name gives -1 from
    // PlayerInputType_Find.
    struct Case
    {
        const char* name;
        int32_t type;
    } cases[] = {{"Pitch", 0},           {"PIT_Pitch", 0},           {"Input_FreeLookZoom", 30},
                 {"X_ManoeuvreSplitS", 26}, {"Player_RespawnPlayer", 16}, {"A_SpectatorNext", 29},
                 {"pitch", -1},          {"PIT_Pitc", -1},           {"PIT_PitchX", -1},
                 {"Manoeuvre_SplitS", -1}, {"", -1}};
    for (const Case& test : cases)
        EXPECT_EQ(PlayerInputType_Find(test.name), test.type) << test.name;
    // Round trip through both directions of the table. FromName is fatal on an unknown name, so a
    // type without a matching name would end the process here rather than fail one expectation.
    for (int32_t type = 0; type < PlayerInputType_Count; ++type)
        EXPECT_EQ(PlayerInputType_FromName(PlayerInputType_GetName(type)), type);
    // 31 is the value that stands for all controls at once; it has no name of its own.
    EXPECT_EQ(PlayerInputType_GetName(31), nullptr);
}

// The fatal error is raised once per process: the check runs in a fresh one.
TEST(PlayerInputTypeDeathTest, AnUnknownNameIsFatal)
{
    // The threadsafe style runs the test binary again for the child, where the default style would
    // just fork and inherit the state of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(&PrintFatalAndExit, nullptr);
            PlayerInputType_FromName("PIT_pitch");
        },
        ::testing::ExitedWithCode(3), "Unknown PlayerInputType 'PIT_pitch'.  Cannot proceed.");
}

// ---------------------------------------------------------------------------
// Connection

TEST_F(PlayerInputTest, EverySignalComesFromTheDemoMappingAndConnectsOnce)
{
    Start();
    ctlSignalManager* signals = m_inputs->GetSignalManager(0);
    for (int32_t i = 0; i < aiPlayerInput_SignalCount; ++i)
    {
        const char* name = aiPlayerInput_GetSignalName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_NE(signals->FindSignal(crString(name)), nullptr) << name;
        // Linked shows that the constructor connected this signal: Start() makes no connect call
        // of its own.
        EXPECT_TRUE(input->m_connections[i].IsLinked()) << name;
        EXPECT_EQ(input->m_connections[i].GetPriority(), 0) << name;
    }
    // The array has room past the last signal, and the slot right after it must stay unlinked. A
    // handler connected without a name in the signal table would show up here.
    EXPECT_FALSE(input->m_connections[aiPlayerInput_SignalCount].IsLinked());
    EXPECT_TRUE(input->m_connected);
    EXPECT_EQ(input->m_connectionCount, aiPlayerInput_SignalCount);
    // The pointer was asked to the middle of the window.
    float x = -1.0f;
    // Starts outside the window, so a call that reported success without writing the position
    // would not pass.
    float y = -1.0f;
    EXPECT_TRUE(sgCursor_GetPendingPosition(&x, &y));
    // The halving is done in integers before the conversion, so an odd size rounds down: 641 would
    // give 320.
    EXPECT_EQ(x, float(pmRenderControl_GetViewportWidth() / 2));
    EXPECT_EQ(y, float(pmRenderControl_GetViewportHeight() / 2));

    // A second connect changes nothing.
    input->ConnectInput();
    EXPECT_EQ(input->m_connectionCount, aiPlayerInput_SignalCount);
}

// Follows a single connection through its life: the demands cleared on disconnecting, a stick
// movement missed meanwhile, and that movement picked up once after reconnecting.
TEST_F(PlayerInputTest, DisconnectClearsDemandsButTheThrottleAndStopsTheSignals)
{
    // The stick moves at step 2, which falls into the second Frame() after the disconnection, when
    // no handler is linked.
    Start("TarnwingInputRecording 1\n2 114 0.5\nend 100\n");
    // The first connection (the constructor's) has nothing held before it to take.
    EXPECT_EQ(input->m_controls[PlayerInputType_Pitch].state, aiPlayerControl_Enabled);
    // Non-zero markers, so that a demand that was cleared can be told from one that was never set.
    logic->pitch = 0.3f;
    logic->yaw = 0.2f;
    logic->roll = 0.1f;
    logic->throttle = 0.7f;
    logic->firePrimary = 1;
    logic->fireSecondary = 1;
    input->DisconnectInput();
    EXPECT_EQ(logic->pitch, 0.0f);
    EXPECT_EQ(logic->yaw, 0.0f);
    EXPECT_EQ(logic->roll, 0.0f);
    // The throttle survives a disconnection, so the engine setting is kept. A forced disabling of
    // all controls does clear it, as the cutscene test shows.
    EXPECT_EQ(logic->throttle, 0.7f);
    EXPECT_EQ(logic->firePrimary, 0);
    EXPECT_EQ(logic->fireSecondary, 0);
    EXPECT_FALSE(input->m_connected);
    for (int32_t i = 0; i < aiPlayerInput_SignalCount; ++i)
        EXPECT_FALSE(input->m_connections[i].IsLinked());
    // Disconnected, the stick reaches nobody; disconnecting again only warns.
    Frame();
    Frame();
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
    input->DisconnectInput();
    EXPECT_FALSE(input->m_connected);

    // Connected again, the stick held still through the disconnection (its change came while
    // nobody listened) is taken at the next frame, once; a control disabled meanwhile stays so.
    input->EnableControl(PlayerInputType_Roll, false, false);
    // Reconnecting moves enabled controls to EnabledThisFrame, which lets their current value
    // through once without a change. A disabled control such as the roll is skipped.
    input->ConnectInput();
    EXPECT_EQ(input->m_controls[PlayerInputType_Pitch].state, aiPlayerControl_EnabledThisFrame);
    EXPECT_EQ(input->m_controls[PlayerInputType_Roll].state, aiPlayerControl_Disabled);
    Frame();
    EXPECT_FLOAT_EQ(input->m_pitchDemand, 0.5f);
    // A marker different from the stick's 0.5. If the held stick were taken a second time, the
    // next frame would overwrite it.
    input->m_pitchDemand = 0.25f;
    Frame();
    EXPECT_FLOAT_EQ(input->m_pitchDemand, 0.25f);
}

// ---------------------------------------------------------------------------
// Gates

// State 1 takes an axis only when it changed; EnableControl's state 2 takes it once.
TEST_F(PlayerInputTest, AxisGateTakesChangesAndOnceAfterEnabling)
{
    // The only change comes in the first frame; from then on the stick is held at 0.5 with a
    // change of 0.
    Start("TarnwingInputRecording 1\n1 114 0.5\nend 100\n");
    struct Step
    {
        // Calls EnableControl before the frame even though the control is enabled already; that
        // alone is enough to let the held value in again.
        bool enableFirst;
        float markerBefore;  // written into the demand before the frame
        float expected;
    } steps[] = {
        {false, 0.0f, 0.5f},    // the change arrives
        {false, 0.25f, 0.25f},  // held still: ignored
        {true, 0.25f, 0.5f},    // enabled this frame: taken without a change
        {false, 0.25f, 0.25f},  // back to state 1
    };
    int32_t index = 0;
    for (const Step& step : steps)
    {
        if (step.enableFirst)
            input->EnableControl(PlayerInputType_Pitch, true, false);
        // The demand keeps its value when the handler ignores the axis, so finding the marker
        // afterwards means nothing was taken, and 0.5 means the stick was.
        input->m_pitchDemand = step.markerBefore;
        Frame();
        EXPECT_FLOAT_EQ(input->m_pitchDemand, step.expected) << "step " << index;
        // Holds after every step, also after the enabling one: the one-frame state is used up by
        // the frame that follows it.
        EXPECT_EQ(input->m_controls[PlayerInputType_Pitch].state, aiPlayerControl_Enabled);
        ++index;
    }
    // Disabled, nothing is taken.
    input->EnableControl(PlayerInputType_Pitch, false, false);
    input->m_pitchDemand = 0.0f;
    // Called with a real change of 0.4, so the disabled state is the one thing that can refuse it.
    EXPECT_FALSE(input->OnPitch(Input(0.9f, 0.4f)));
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
}

// Free look and the slew camera each block the stick and the throttle on their own; the first
// case, with neither, shows that the same input is otherwise taken.
TEST_F(PlayerInputTest, FlightHandlersIgnoreInputInFreeLookAndSlew)
{
    Start();
    struct Case
    {
        int32_t viewMode;
        bool slew;
        bool taken;
    } cases[] = {{aiPlayerView_Normal, false, true}, {aiPlayerView_FreeLook, false, false}, {aiPlayerView_Normal, true, false}};
    for (const Case& test : cases)
    {
        // Written directly, which avoids waiting for a camera blend as a real view change would.
        input->m_viewMode = test.viewMode;
        SetSlewCameraActive(test.slew);
        input->m_pitchDemand = 0.0f;
        input->m_rollDemand = 0.0f;
        logic->throttle = 0.0f;
        // Pitch and roll arrive in the input's own demands, while the throttle goes straight into
        // the Logic record. That is why the checks below read two different objects.
        input->OnPitch(Input(0.5f, 0.5f));
        input->OnRoll(Input(0.5f, 0.5f));
        input->OnThrottle(Input(0.5f, 0.5f));
        EXPECT_EQ(input->m_pitchDemand != 0.0f, test.taken);
        EXPECT_EQ(input->m_rollDemand != 0.0f, test.taken);
        EXPECT_EQ(logic->throttle != 0.0f, test.taken);
    }
    // The slew camera's state lives outside the fixture and would carry over into later tests.
    SetSlewCameraActive(false);
}

// Cutscenes lock the player with a forced EnableControl(31, false).
TEST_F(PlayerInputTest, DisablingAllInACutsceneNeedsForceAndClearsTheDemands)
{
    Start();
    aiCutsceneManager::CreateInstance();
    aiCutsceneManager::GetInstance()->running = true;
    // Gives a non-zero or true value to everything that a forced disabling clears. It is used
    // twice, since the first forced call wipes it all.
    auto fill = [&] {
        input->m_pitchDemand = 0.4f;
        input->m_rollDemand = 0.3f;
        input->m_cameraPitch = 0.2f;
        input->m_cameraRoll = 0.1f;
        logic->pitch = 0.4f;
        logic->roll = 0.3f;
        logic->yaw = 0.2f;
        logic->throttle = 0.6f;
        logic->firePrimary = 1;
        logic->fireSecondary = 1;
        input->m_bombingMode = true;
        input->m_bombingViewRequested = true;
        input->m_bombingViewActive = true;
    };
    fill();
    // Without force the request is refused as a whole while the cutscene runs: no control changes
    // state and no demand is cleared.
    input->EnableControl(PlayerInputType_All, false, false);
    for (const aiPlayerInput::Control& control : input->m_controls)
        EXPECT_EQ(control.state, aiPlayerControl_Enabled);
    EXPECT_EQ(logic->pitch, 0.4f);
    EXPECT_TRUE(input->m_bombingMode);

    // The third argument is the force flag. With it the same request passes and also drops the
    // demands and the bombing modes, so the aircraft does not go on flying the last stick
    // position.
    input->EnableControl(PlayerInputType_All, false, true);
    for (const aiPlayerInput::Control& control : input->m_controls)
        EXPECT_EQ(control.state, aiPlayerControl_Disabled);
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
    EXPECT_EQ(input->m_rollDemand, 0.0f);
    EXPECT_EQ(input->m_cameraPitch, 0.0f);
    EXPECT_EQ(input->m_cameraRoll, 0.0f);
    EXPECT_EQ(logic->pitch, 0.0f);
    EXPECT_EQ(logic->roll, 0.0f);
    EXPECT_EQ(logic->yaw, 0.0f);
    EXPECT_EQ(logic->throttle, 0.0f);
    EXPECT_EQ(logic->firePrimary, 0);
    EXPECT_EQ(logic->fireSecondary, 0);
    EXPECT_FALSE(input->m_bombingMode || input->m_bombingViewRequested || input->m_bombingViewActive);

    // Disabling again changes no state: the demands are left as they are.
    fill();
    // The clearing is tied to a control actually changing state. All of them are disabled already,
    // so the refilled 0.4 stays.
    input->EnableControl(PlayerInputType_All, false, true);
    EXPECT_EQ(logic->pitch, 0.4f);

    // Outside a cutscene a single control takes its state alone.
    aiCutsceneManager::GetInstance()->running = false;
    // No force is needed once the cutscene has ended. Just the roll changes; the pitch stays
    // disabled, and enabling clears no demand.
    input->EnableControl(PlayerInputType_Roll, true, false);
    EXPECT_EQ(input->m_controls[PlayerInputType_Roll].state, aiPlayerControl_EnabledThisFrame);
    EXPECT_EQ(input->m_controls[PlayerInputType_Pitch].state, aiPlayerControl_Disabled);
    EXPECT_EQ(logic->pitch, 0.4f);
}

// ---------------------------------------------------------------------------
// Views

TEST_F(PlayerInputTest, LookBackIgnoresTwoDispatchesAndShowsATapForItsMinimumTime)
{
    // Press at step 1, release at 2, press at 3 (the first that counts), release at 4.
    Start("TarnwingInputRecording 1\n1 6 1\n2 6 0\n3 6 1\n4 6 0\nend 100\n");
    aiAceKillZoneManager::CreateInstance();
    aiAceKillZoneManager::GetInstance()->SetGauge(0.7f);
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    // Two frames replay a press and a release. Both dispatches are swallowed, so neither the view
    // nor the gauge reacts.
    Frame();
    Frame();
    EXPECT_FALSE(input->IsLookBackActive());
    EXPECT_EQ(aiAceKillZoneManager::GetInstance()->GetGauge(), 0.7f);
    // The third dispatch is the first to count. It starts the view and hides HUD group 6 in the
    // same frame.
    Frame();
    EXPECT_TRUE(input->IsLookBackActive());
    EXPECT_FALSE(hud->IsGroupVisible(6));
    // An unarmed gauge is emptied by the look back.
    EXPECT_EQ(aiAceKillZoneManager::GetInstance()->GetGauge(), 0.0f);
    // Released at once, the view stays until 0.15 s have passed (about 5 frames at 30 Hz).
    int32_t frames = 1;
    // The limit of 20 frames keeps a view that never ends from hanging the test; the count below
    // would then fail instead.
    while (input->IsLookBackActive() && frames < 20)
    {
        Frame();
        ++frames;
    }
    // The count includes the frame of the press. Four frames are 0.133 s, still short of 0.15 s;
    // the fifth brings 0.167 s and ends the view, which also shows the HUD group again.
    EXPECT_EQ(frames, 5);
    EXPECT_TRUE(hud->IsGroupVisible(6));
    // -1 means the control is not held, as opposed to 0 or more seconds of holding.
    EXPECT_EQ(input->GetControlHoldTime(PlayerInputType_LookBack), -1.0f);
}

TEST_F(PlayerInputTest, LookBackKeepsAnArmedGaugeAndIsGated)
{
    Start();
    aiAceKillZoneManager::CreateInstance();
    aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    // Skips the two ignored dispatches, so the first direct call to OnLookBack already counts.
    input->m_lookBackGuard = 0;
    aceKill->SetGauge(0.7f);
    // An armed gauge keeps its 0.7 through a look back; in the test above the unarmed one is
    // emptied.
    aceKill->gaugeArmed = true;
    input->OnLookBack(Input(1.0f, 1.0f));
    EXPECT_TRUE(input->IsLookBackActive());
    EXPECT_EQ(aceKill->GetGauge(), 0.7f);

    // Each gate on its own keeps the view from starting and clears the held flag.
    struct Case
    {
        // The name is printed on a failure, since the loop would not otherwise show which gate let
        // the view start. The function sets that one gate.
        const char* gate;
        std::function<void()> set;
    } cases[] = {
        {"disabled", [&] { input->EnableControl(PlayerInputType_LookBack, false, false); }},
        {"ace kill running", [&] { aceKill->state = 2; }},
        {"slew", [&] { SetSlewCameraActive(true); }},
        {"bombing view", [&] { input->m_bombingViewRequested = true; }},
        {"free look", [&] { input->m_viewMode = aiPlayerView_FreeLook; }},
        {"lock", [&] { input->m_lockEngaged = true; }},
    };
    for (const Case& test : cases)
    {
        input->m_lookBackActive = false;
        // Set beforehand so that the handler has something to clear. With false here, a gate that
        // returned early without resetting the flag would go unnoticed.
        input->m_lookBackHeld = true;
        test.set();
        input->OnLookBack(Input(1.0f, 1.0f));
        EXPECT_FALSE(input->IsLookBackActive()) << test.gate;
        EXPECT_FALSE(input->m_lookBackHeld) << test.gate;
        // Every gate is reopened after each case, whichever one was set. A gate left closed would
        // let the following cases pass for the wrong reason.
        input->EnableControl(PlayerInputType_LookBack, true, false);
        aceKill->state = 0;
        SetSlewCameraActive(false);
        input->m_bombingViewRequested = false;
        input->m_viewMode = aiPlayerView_Normal;
        input->m_lockEngaged = false;
    }
}

TEST_F(PlayerInputTest, ChangeViewWaitsForTheChaseCameraToBeFullyBlendedIn)
{
    // Presses at steps 2 and 40.
    Start("TarnwingInputRecording 1\n2 25 1\n3 25 0\n40 25 1\n41 25 0\nend 100\n");
    // A blend of 1 s towards the chase camera, started before the first frame so that it is still
    // running when the first press arrives.
    gfxCamera_BlendToManipulator(gfxCamera_ChaseManipulator, 1.0f, 6, gfxCameraBlend());
    Frame();
    Frame();
    // Two frames are about 0.067 s of the 1 s blend. The press at step 2 is dropped and not kept
    // for later, so the view is still normal and nothing is requested.
    EXPECT_LT(gfxCamera_GetManipulatorWeight(gfxCamera_ChaseManipulator), 1.0f);
    EXPECT_EQ(input->GetViewMode(), aiPlayerView_Normal);
    EXPECT_FALSE(input->IsViewChangeRequested());
    // Runs frames 3 to 39. Together with the first two that is 1.3 s, longer than the blend, and
    // it stops just before the press at step 40.
    for (int32_t frame = 3; frame < 40; ++frame)
        Frame();
    EXPECT_EQ(gfxCamera_GetManipulatorWeight(gfxCamera_ChaseManipulator), 1.0f);
    Frame();
    EXPECT_EQ(input->GetViewMode(), aiPlayerView_FreeLook);
    EXPECT_TRUE(input->IsViewChangeRequested());
    // The handler runs before the input's update, so the frame of the press already adds one step
    // to the hold time.
    EXPECT_EQ(input->GetControlHoldTime(PlayerInputType_ChangeView), kStep);
    // The in-game step takes the request: a blend to the free-look camera in 1 s.
    EXPECT_TRUE(input->ConsumeViewChangeRequest());
    // The first call took the request away. A caller that polls every frame therefore starts the
    // blend once per press.
    EXPECT_FALSE(input->ConsumeViewChangeRequest());
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_FreeLookManipulator);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, 1.0f);
    // In free look the stick no longer flies.
    input->m_pitchDemand = 0.0f;
    input->OnPitch(Input(0.5f, 0.5f));
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
}

// ---------------------------------------------------------------------------
// Sensitivity

TEST_F(PlayerInputTest, SensitivityIsClampedAndSuspensionsRestoreIt)
{
    Start();
    struct Case
    {
        // Requests are held within 0.1 and 1: 0.05 and -1 both end at 0.1, and 2 ends at 1.
        float asked;
        float kept;
    } cases[] = {{0.05f, 0.1f}, {0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.1f}};
    for (const Case& test : cases)
    {
        input->SetControlSensitivity(test.asked);
        EXPECT_FLOAT_EQ(input->m_sensitivity, test.kept) << test.asked;
        // The input stores the scale minus one beside the scale, and both have to follow the
        // clamped value: asking for 2 gives 1 and 0.
        EXPECT_FLOAT_EQ(input->m_sensitivityMinusOne, test.kept - 1.0f);
    }
    input->SetControlSensitivity(0.8f);
    input->m_pitchDemand = 0.5f;
    // A suspension sets the scale to 0, below the 0.1 that SetControlSensitivity allows, and drops
    // the pitch demand at once.
    input->SuspendControls(0.1f);
    EXPECT_EQ(input->m_sensitivity, 0.0f);
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
    // Set during the suspension, the scale waits for its end.
    input->SetControlSensitivity(0.6f);
    EXPECT_EQ(input->m_sensitivity, 0.0f);
    // Half of the 0.1 s has passed and the controls stay suspended; the second update completes
    // it.
    input->Update(0.05f);
    EXPECT_EQ(input->m_sensitivity, 0.0f);
    input->Update(0.05f);
    // The value restored is 0.6, set during the suspension, and not the 0.8 from before it.
    EXPECT_FLOAT_EQ(input->m_sensitivity, 0.6f);
    // -1 marks that no suspension is running.
    EXPECT_EQ(input->m_suspensionTime, -1.0f);
}

// ---------------------------------------------------------------------------
// Flight demands

TEST_F(PlayerInputTest, ThrottleBelowTheThresholdIsZeroAndOnlyForwardThrottleIsScaled)
{
    Start();
    input->SetControlSensitivity(0.5f);
    // With a sensitivity of 0.5, a value of 0.3 gives 0.15, while -0.3 stays -0.3 because reverse
    // throttle is not scaled. Values of 0.2 and of -0.1 give 0, so the threshold works on the
    // unscaled value and in both directions.
    struct Case
    {
        float value;
        float demand;
    } cases[] = {{0.3f, 0.15f}, {0.2f, 0.0f}, {0.1f, 0.0f}, {-0.1f, 0.0f}, {-0.3f, -0.3f}, {1.0f, 0.5f}, {0.0f, 0.0f}};
    for (const Case& test : cases)
    {
        // A marker no case can produce. A handler that returned without writing would leave 9
        // behind, so the expected zeros prove a written zero.
        logic->throttle = 9.0f;
        input->OnThrottle(Input(test.value, 0.1f));
        EXPECT_FLOAT_EQ(logic->throttle, test.demand) << test.value;
    }
}

TEST_F(PlayerInputTest, OnTheGroundThePitchDemandCannotBePositive)
{
    Start();
    // The inversion comes before the ground limit. On the ground with inversion, -0.4 becomes 0.4
    // and is limited to 0, while 0.4 becomes -0.4 and passes.
    struct Case
    {
        bool onGround;
        bool invert;
        float value;
        float demand;
    } cases[] = {{false, false, 0.6f, 0.6f}, {true, false, 0.6f, 0.0f}, {true, false, -0.4f, -0.4f},
                 {true, true, -0.4f, 0.0f},   {true, true, 0.4f, -0.4f},  {false, true, 0.4f, -0.4f}};
    mePlayerProfileManager::CreateInstance(0);
    for (const Case& test : cases)
    {
        SetOnGround(test.onGround);
        // The handler reads the option from the profile at each dispatch, so it can be switched
        // between two calls.
        mePlayerProfileManager::GetInstance()->GetProfile()->InvertY = test.invert ? 1 : 0;
        input->OnPitch(Input(test.value, 0.1f));
        EXPECT_FLOAT_EQ(input->m_pitchDemand, test.demand) << test.onGround << test.invert << test.value;
    }
    // A dispatch that fails its gates still keeps the ground limit.
    mePlayerProfileManager::GetInstance()->GetProfile()->InvertY = 0;
    // Takes 0.7 in the air first, then lands with the pitch control disabled. The new value is
    // refused, yet the demand left over from the air is still brought down to 0.
    SetOnGround(false);
    input->OnPitch(Input(0.7f, 0.1f));
    SetOnGround(true);
    input->EnableControl(PlayerInputType_Pitch, false, false);
    input->OnPitch(Input(0.7f, 0.1f));
    EXPECT_EQ(input->m_pitchDemand, 0.0f);
}

// The rudder (the yaw axis) reaches the Logic record only in the air, and only when the profile
// flies the full or assisted scheme or has the rudder option on; the sensitivity scales it.
TEST_F(PlayerInputTest, TheRudderReachesTheLogicInTheAirWhenTheProfileFliesWithIt)
{
    Start();
    mePlayerProfileManager::CreateInstance(0);
    mePlayerProfile* profile = mePlayerProfileManager::GetInstance()->GetProfile();
    input->SetControlSensitivity(0.5f);
    // A stick value of -0.8 at a sensitivity of 0.5 gives -0.4. Scheme 0 needs the rudder option
    // for it, schemes 1 and 2 do not, and on the ground even scheme 1 with the option gives
    // nothing.
    struct Case
    {
        int32_t flightControls;
        uint8_t rudderOption;
        bool onGround;
        float demand;
    } cases[] = {{0, 0, false, 0.0f}, {0, 1, false, -0.4f}, {1, 0, false, -0.4f},
                 {2, 0, false, -0.4f}, {1, 1, true, 0.0f}};
    for (const Case& test : cases)
    {
        profile->SetFlightControls(test.flightControls);
        profile->rudderOption = test.rudderOption;
        SetOnGround(test.onGround);
        logic->yaw = 0.0f;
        // The return value is false in the cases where the yaw is written too, so it does not tell
        // whether the input was taken.
        EXPECT_FALSE(input->OnYaw(Input(-0.8f, 0.1f)));
        EXPECT_FLOAT_EQ(logic->yaw, test.demand) << test.flightControls << int(test.rudderOption) << test.onGround;
    }
}

// Warspeed is written only in the air with forward throttle; the take-off throttle follows the
// target speed on the ground.
TEST_F(PlayerInputTest, GroundStateDrivesWarspeedAndTheTakeoffThrottle)
{
    Start();
    // The same physics record that SetOnGround changes. UpdateGroundState gets it as an argument,
    // so the test can call that step without a whole frame.
    auto* physics = static_cast<aiPhysics*>(aiEntity_GetPhysicsData(*player));
    auto* controls = static_cast<aiPlayerFlightControls*>(aiEntity_GetControlsData(*player));
    ASSERT_NE(controls, nullptr);
    struct Case
    {
        // A throttle of exactly 0 still counts as forward: the second case gives warspeed 1, and
        // -0.2 gives 0.
        bool onGround;
        bool requested;
        float throttle;
        float warspeed;
    } cases[] = {{false, true, 0.5f, 1.0f},  {false, true, 0.0f, 1.0f},  {false, true, -0.2f, 0.0f},
                 {true, true, 0.5f, 0.0f},   {false, false, 0.5f, 0.0f}};
    for (const Case& test : cases)
    {
        SetOnGround(test.onGround);
        input->m_warspeedRequested = test.requested;
        controls->m_controls.throttle = test.throttle;
        input->UpdateGroundState(kStep, physics);
        EXPECT_EQ(controls->m_controls.m_warspeed, test.warspeed)
            << test.onGround << test.requested << test.throttle;
        EXPECT_EQ(input->m_onGround, test.onGround);
    }
    // Stays set although the last case is in the air again; m_onGround follows the current state,
    // this flag remembers a past one.
    EXPECT_TRUE(input->m_hasBeenOnGround);

    // The expected throttles fit 0.2 per unit of missing speed, limited to -1 and 1. With a target
    // of 50, a speed of 48 gives 2 * 0.2 = 0.4, 40 would give 2 and is cut to 1, and 60 gives -1.
    struct Takeoff
    {
        bool onGround;
        bool allowInAir;
        float speed;
        float throttle;
    } takeoffs[] = {{true, false, 40.0f, 1.0f},    {true, false, 48.0f, 0.4f},  {true, false, 60.0f, -1.0f},
                    {false, false, 40.0f, 0.25f},  {false, true, 49.0f, 0.2f}};
    input->SetTakeoffTargetSpeed(50.0f);
    for (const Takeoff& test : takeoffs)
    {
        SetOnGround(test.onGround);
        // In the air the target speed acts only with this permission. The fourth case lacks it and
        // keeps the 0.25 written below; the fifth has it and gets 0.2 at a speed of 49.
        input->AllowSetSpeedInAir(test.allowInAir);
        physics->m_trajectory.m_speed = test.speed;
        controls->m_controls.throttle = 0.25f;
        input->UpdateGroundState(kStep, physics);
        EXPECT_FLOAT_EQ(controls->m_controls.throttle, test.throttle) << test.onGround << test.speed;
    }
    // -1 switches it off.
    input->SetTakeoffTargetSpeed(-1.0f);
    SetOnGround(true);
    controls->m_controls.throttle = 0.25f;
    input->UpdateGroundState(kStep, physics);
    EXPECT_EQ(controls->m_controls.throttle, 0.25f);
}

TEST_F(PlayerInputTest, WarspeedIsRequestedWhileDownAndTheAceKillIsIdle)
{
    Start();
    aiAceKillZoneManager::CreateInstance();
    struct Case
    {
        // States 0 and 1 both let the request through; state 2 refuses it.
        int32_t aceKillState;
        float value;
        bool requested;
    } cases[] = {{0, 1.0f, true}, {1, 1.0f, true}, {2, 1.0f, false}, {0, 0.5f, false}, {0, 0.0f, false}};
    for (const Case& test : cases)
    {
        aiAceKillZoneManager::GetInstance()->state = test.aceKillState;
        // The change is 0 throughout, so the handler goes by the value and not by a press. Half
        // way, at 0.5, does not count as down.
        input->OnWarspeed(Input(test.value, 0.0f));
        EXPECT_EQ(input->m_warspeedRequested, test.requested) << test.aceKillState << " " << test.value;
    }
}

TEST_F(PlayerInputTest, WithoutAssistanceTheLogicTakesTheStickDemands)
{
    Start();
    // Proportional, integral and derivative gains of the two steering controllers, as they stand
    // after construction. Changing the tuning means changing these expectations too.
    EXPECT_EQ(input->m_headingController.Kp, 10.0f);
    EXPECT_EQ(input->m_headingController.Ki, 8.0f);
    EXPECT_EQ(input->m_headingController.Kd, 3.0f);
    EXPECT_EQ(input->m_elevationController.Kp, 9.0f);
    EXPECT_EQ(input->m_elevationController.Ki, 2.0f);
    EXPECT_EQ(input->m_elevationController.Kd, 3.0f);
    input->m_pitchDemand = 0.3f;
    input->m_rollDemand = -0.2f;
    // Called directly with demands set by hand. The values arrive in the Logic record unchanged,
    // which the exact comparisons below require.
    input->UpdateAssistedSteering(kStep);
    EXPECT_EQ(logic->pitch, 0.3f);
    EXPECT_EQ(logic->roll, -0.2f);
}

TEST(PlayerFlight, AimOffsetsMoveAtMostTheSurfaceStep)
{
    // A target nearer than the step is reached and not overshot: from 0 towards 0.05 with a step
    // of 0.1 gives 0.05. The step also limits downward moves, so 0.5 towards -1 with 0.25 gives
    // 0.25.
    struct Case
    {
        float value;
        float target;
        float step;
        float expected;
    } cases[] = {{0.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.05f, 0.1f, 0.05f}, {0.5f, -1.0f, 0.25f, 0.25f},
                 {0.2f, 0.2f, 0.0f, 0.2f}};
    for (const Case& test : cases)
        EXPECT_FLOAT_EQ(aiPlayerFlight_MoveTowards(test.value, test.target, test.step), test.expected);
    // The step is 1.45 times the time step divided by the surface speed: 1.45 * 0.1 / 2 = 0.0725.
    EXPECT_FLOAT_EQ(aiPlayerFlight_AimStep(0.1f, 2.0f), 1.45f * 0.1f / 2.0f);
    // A surface speed of 0 has no limit (and a zero time step gives no 0 / 0).
    EXPECT_EQ(aiPlayerFlight_MoveTowards(0.0f, 0.8f, aiPlayerFlight_AimStep(0.0f, 0.0f)), 0.8f);
}

// ---------------------------------------------------------------------------
// Camera blender

TEST(CameraBlender, WeightsBlendOverTimeAndTheHeaviestLowerSlotIsCurrent)
{
    // The blender's state is global and this test has no fixture to reset it, so it does so at its
    // start and at its end.
    gfxCamera_ResetBlends();
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_NoManipulator);
    // A blend time of 0 gives the slot its full weight at once, without an update.
    gfxCamera_BlendToManipulator(5, 0.0f, 6, gfxCameraBlend());
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), 5);
    gfxCamera_BlendToManipulator(3, 1.0f, 6, gfxCameraBlend());
    // The weight follows 3t² - 2t³ rather than a straight line: at t = 0.25 it is 0.1875 - 0.03125
    // = 0.15625. The other slot has the remainder, so the two add up to 1. At t = 0.5 they are
    // equal and the lower slot, 3, becomes current.
    struct Step
    {
        float time;
        float weight3;
        float weight5;
        int32_t current;
    } steps[] = {{0.25f, 0.15625f, 0.84375f, 5}, {0.25f, 0.5f, 0.5f, 3}, {0.25f, 0.84375f, 0.15625f, 3}, {0.5f, 1.0f, 0.0f, 3}};
    for (const Step& step : steps)
    {
        // The last step takes the total to 1.25 s, past the 1 s blend; the weight must stop at 1.
        gfxCamera_Update(step.time);
        EXPECT_FLOAT_EQ(gfxCamera_GetManipulatorWeight(3), step.weight3);
        EXPECT_FLOAT_EQ(gfxCamera_GetManipulatorWeight(5), step.weight5);
        EXPECT_EQ(gfxCamera_GetDominantManipulator(), step.current);
    }
    // Indices just outside either end of the table are answered with 0.
    EXPECT_EQ(gfxCamera_GetManipulatorWeight(-1), 0.0f);
    EXPECT_EQ(gfxCamera_GetManipulatorWeight(gfxCamera_ManipulatorCount), 0.0f);
    // A slot outside the blender starts no blend.
    gfxCamera_BlendToManipulator(gfxCamera_ManipulatorCount, 0.0f, 6, gfxCameraBlend());
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), 3);
    gfxCamera_ResetBlends();
}

// ---------------------------------------------------------------------------
// Other handlers

TEST_F(PlayerInputTest, ZoomIsPassedOnOnlyOutsideItsGates)
{
    Start();
    aiCutsceneManager::CreateInstance();
    // The plain case comes first: with the manager present but no cutscene running, zooming is
    // passed on. Each gate is then closed alone and the earlier ones are reopened.
    EXPECT_TRUE(input->OnZoom(Input(1.0f, 1.0f)));
    aiCutsceneManager::GetInstance()->running = true;
    EXPECT_FALSE(input->OnZoom(Input(1.0f, 1.0f)));
    aiCutsceneManager::GetInstance()->running = false;
    input->m_bombReleaseHeld = true;
    EXPECT_FALSE(input->OnZoom(Input(1.0f, 1.0f)));
    input->m_bombReleaseHeld = false;
    input->EnableControl(PlayerInputType_Zoom, false, false);
    EXPECT_FALSE(input->OnZoom(Input(1.0f, 1.0f)));
}

TEST_F(PlayerInputTest, AceKillButtonReachesTheManagerOutsideItsGates)
{
    Start();
    aiAceKillZoneManager::CreateInstance();
    aiAceKillZoneManager* aceKill = aiAceKillZoneManager::GetInstance();
    input->OnAceKill(Input(1.0f, 1.0f));
    EXPECT_EQ(aceKill->buttonDowns, 1);
    EXPECT_TRUE(input->m_aceKillHeld);
    // The hold time grows with the input's own update, so the test needs no frame and no recorded
    // step here.
    input->Update(0.5f);
    EXPECT_FLOAT_EQ(input->m_aceKillHoldTime, 0.5f);
    EXPECT_FLOAT_EQ(input->GetControlHoldTime(PlayerInputType_AceKill), 0.5f);
    // Not down while held counts as a release.
    input->OnAceKill(Input(0.0f, 0.0f));
    EXPECT_EQ(aceKill->buttonUps, 1);
    EXPECT_FALSE(input->m_aceKillHeld);
    EXPECT_EQ(input->GetControlHoldTime(PlayerInputType_AceKill), -1.0f);
    // In the look-back view the button is ignored.
    input->m_lookBackActive = true;
    input->OnAceKill(Input(1.0f, 1.0f));
    EXPECT_EQ(aceKill->buttonDowns, 1);
}

TEST_F(PlayerInputTest, ToggleHudFlipsTheDisplayOnPressesInSinglePlayer)
{
    Start();
    gfxHUDManager* hud = gfxHUDManager::GetInstance();
    EXPECT_TRUE(input->OnToggleHud(Input(1.0f, 1.0f)));
    EXPECT_FALSE(hud->IsActive());
    EXPECT_FALSE(meGameState::GetInstance()->hudDisplayed);
    // A held button has no change and must not flip the display again, otherwise it would flicker
    // on every dispatch.
    input->OnToggleHud(Input(1.0f, 0.0f));
    EXPECT_FALSE(hud->IsActive());
    input->OnToggleHud(Input(1.0f, 1.0f));
    EXPECT_TRUE(hud->IsActive());
    EXPECT_TRUE(meGameState::GetInstance()->hudDisplayed);
}

TEST_F(PlayerInputTest, SpectatorNextWithNobodySpectatedFindsTheNextLivingPlayer)
{
    twNetworkSlots slots;
    // These two exist before Start() makes the local player, so the slots are assigned by hand
    // further down and not by the order of creation.
    aiPlayerAircraftEntity* dead = AddPlayer();
    aiPlayerAircraftEntity* alive = AddPlayer();
    Start();
    meGameState::GetInstance()->SetNetworkGame(true);
    aiNetwork_ClearPlayers();
    // Slot 0 is the local player and slot 1 a dead one, which leaves slot 2 as the one living
    // candidate. The search must pass over slot 1 to find it.
    slots.Set(player->GetId(), uint32_t(0));
    slots.Set(dead->GetId(), uint32_t(1));
    slots.Set(alive->GetId(), uint32_t(2));
    dead->m_stateFlags |= aiEntityFlag_Dead;
    player->m_stateFlags |= aiEntityFlag_Dead;
    if (!alive->IsActive())
        m_manager->ActivateEntity(alive->GetId());
    ASSERT_TRUE(alive->IsActive());
    // Not a press: still taken, since nobody is spectated.
    EXPECT_TRUE(input->OnSpectatorNext(Input(0.0f, 0.0f)));
    EXPECT_TRUE(input->IsSpectating());
    // This is the network slot, not an entity id; GetSpectatedAircraft turns it into the
    // aircraft's id.
    EXPECT_EQ(input->m_spectatedPlayer, 2);
    EXPECT_EQ(input->GetViewMode(), aiPlayerView_FreeLook);
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_SpectatorManipulator);
    EXPECT_EQ(input->GetSpectatedAircraft(), alive->GetId());
    // Spectating someone alive, only a press moves on.
    input->OnSpectatorNext(Input(0.0f, 0.0f));
    EXPECT_EQ(input->m_spectatedPlayer, 2);
    // The player slots and the network flag are reset here, because TearDown has no step of its
    // own for them.
    aiNetwork_ClearPlayers();
    meGameState::GetInstance()->SetNetworkGame(false);
}

// ---------------------------------------------------------------------------
// Constant 63

TEST_F(PlayerInputTest, ControlDataIsPublishedAsConstant63ForTheInputsLifetime)
{
    Start();
    ASSERT_NE(input->m_controlDataStore, nullptr);
    ASSERT_TRUE(dfConstants_IsValid(aiPhysicsLargeConstant_PlayerControlData));
    // The size of the published block must match the struct, since readers cast the raw pointer to
    // it as the next statement does.
    EXPECT_EQ(dfConstants_GetSize(aiPhysicsLargeConstant_PlayerControlData), sizeof(aiPlayerControlValues));
    const auto* published =
        static_cast<const aiPlayerControlValues*>(dfConstants_Get(aiPhysicsLargeConstant_PlayerControlData));
    EXPECT_EQ(published->AttackerTimeout, aiPlayerControlData_GetValues().AttackerTimeout);
    EXPECT_EQ(input->m_attackerTimeout, published->AttackerTimeout);
    // Gone with the input: the flight step never reads freed memory.
    player->DestroyComponents();
    EXPECT_FALSE(dfConstants_IsValid(aiPhysicsLargeConstant_PlayerControlData));
}

TEST_F(PlayerInputTest, PendingTargetLivesForTheAttackerTimeout)
{
    Start();
    // A fixed clock replaces the running one. The target is stamped at 10, and the later times are
    // given relative to that.
    ngTimeManager::SetNetworkTime(10.0f);
    input->SetPendingTarget(7);
    EXPECT_EQ(input->GetPendingTarget(), 7);
    ngTimeManager::SetNetworkTime(10.0f + input->m_attackerTimeout * 0.5f);
    EXPECT_EQ(input->GetPendingTarget(), 7);
    // Goes 0.1 s past the timeout, which avoids depending on how the exact limit is rounded. From
    // then on -1 is returned, meaning no target.
    ngTimeManager::SetNetworkTime(10.0f + input->m_attackerTimeout + 0.1f);
    EXPECT_EQ(input->GetPendingTarget(), -1);
}
} // namespace
