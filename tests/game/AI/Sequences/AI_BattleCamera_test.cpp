// The battle camera: offers, the focus-camera button, the shot with its frozen time and depth
// of field, the return, the player's reaction and the free shots it buys the enemy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Sequences/AI_BattleCamera.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "AI/World/AI_Entity.h"
#include "Core/CO_TimeManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "AI_SlewCameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_FocusCameraIcons.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/State/ME_GameState.h"
#include "WeaponSystem/WS_WeaponGroup.h"
#include "WeaponSystem/WS_WeaponLoadOut.h"

namespace
{
// Drives the battle camera from an offer through the shot, the return and the exclusion, and
// checks after each step what it asked of the camera blends, time scales, screen effects and focus
// icons. One fixture feeds hand-made frames to Step, so weight, distance and controls are exact
// inputs. A second adds a player aircraft and a target, so that Update and the free shots have
// entities to work on. The managers and the blend and effect records are shared by all tests, so
// the fixtures set them up and take them down around each one. A camera must be gone before the
// next is made, because a second live one is fatal.
constexpr float kStep = 1.0f / 30.0f;

// State machine tests without a world: target and other are bare entities with nothing but an id
// set. Results are read from the requested time scales, the icons' counters and the global blend
// and effect records.
class BattleCameraTest : public ::testing::Test
{
protected:
    // The blends and effects are global records that outlive a test, so they are reset first. The
    // icons need the HUD manager made on the line before them, and the camera comes last so that
    // it finds the singletons in place.
    void SetUp() override
    {
        gfxCamera_ResetBlends();
        gfxFullScreenEffects_ResetAll();
        meGameState::CreateInstance();
        coTimeManager::CreateInstance();
        gfxHUDManager::CreateInstance();
        icons = gfxHUDManager::GetInstance()->AddElementOf<gfxFocusCameraIcons>(gfxFocusCameraIcons::ElementName);
        camera = std::make_unique<aiBattleCam>();
        // The ids differ from each other and from -1, which GetTargetId gives when there is no
        // target.
        target.entityID = 7;
        other.entityID = 9;
    }
    void TearDown() override
    {
        // The camera goes first, while the managers it works with still exist.
        camera.reset();
        gfxHUDManager::DestroyInstance();
        coTimeManager::DestroyInstance();
        meGameState::DestroyInstance();
        gfxCamera_ResetBlends();
        gfxFullScreenEffects_ResetAll();
    }

    // Controls go in as pitch, yaw and roll at index 0, 1 and 2, the order that RunShot and the
    // reaction table also use. The target stands 100 away in each frame, so a focus distance shows
    // the share of the way covered: weight 0.5 gives 50.
    aiBattleCamFrame Frame(float weight, float pitch = 0.0f, float yaw = 0.0f, float roll = 0.0f) const
    {
        aiBattleCamFrame frame;
        frame.step = kStep;
        frame.cameraWeight = weight;
        frame.targetDistance = 100.0f;
        frame.controls[0] = pitch;
        frame.controls[1] = yaw;
        frame.controls[2] = roll;
        return frame;
    }
    // Reads the scale that was asked for, so a check can follow a Step directly without an update
    // of the time manager in between.
    static float Scale(coTimeScale which) { return coTimeManager::GetInstance()->GetRequestedScale(which); }

    // Offer, enter, run out the shot at full weight and return: the exclusion phase with the
    // controls before the shot and during it.
    void RunShot(const float before[3], const float during[3])
    {
        // The four steps after the offer match the four places of the control ring, so nothing but
        // the values of before is left in it when the button is pressed.
        camera->OfferBattleCam(&target);
        for (int32_t i = 0; i < 4; ++i)
            camera->Step(Frame(0.0f, before[0], before[1], before[2]));
        camera->OnFocusCameraButton(true);
        // An ASSERT leaves only RunShot, not the test that called it, and it compiles here because
        // RunShot returns void.
        ASSERT_EQ(camera->GetState(), aiBattleCamState_Active);
        // One step at half weight plays the blend-in. The loop at full weight then lasts until the
        // timer ends the shot, so its length follows MaxTimeInBattleCam and not a count written
        // here.
        camera->Step(Frame(0.5f, during[0], during[1], during[2]));
        while (camera->GetState() == aiBattleCamState_Active)
            camera->Step(Frame(1.0f, during[0], during[1], during[2]));
        // Half weight keeps the camera in its return, so these steps still carry the controls of
        // during. The step at weight 0 after them is what ends the return and starts the
        // exclusion.
        for (int32_t i = 0; i < 4; ++i)
            camera->Step(Frame(0.5f, during[0], during[1], during[2]));
        camera->Step(Frame(0.0f));
        ASSERT_EQ(camera->GetState(), aiBattleCamState_Exclusion);
    }

    // Handed out by the HUD manager, so use it only while that manager exists.
    gfxFocusCameraIcons* icons = nullptr;
    std::unique_ptr<aiBattleCam> camera;
    aiEntity target;
    aiEntity other;
};

TEST_F(BattleCameraTest, OffersAreTakenWhenEnabledOrInANetworkGame)
{
    struct Case
    {
        bool enabled;
        bool network;
        int32_t state;
    };
    // Only a disabled camera in a local game refuses. A network game takes the offer even with
    // Enabled off, as the third case shows.
    for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{false, true, 1}, Case{true, true, 1}})
    {
        // The explicit reset matters: make_unique would otherwise build the new camera while the
        // old one still lives, and a second camera is a fatal error.
        camera.reset();
        camera = std::make_unique<aiBattleCam>();
        camera->Enabled = c.enabled;
        meGameState::GetInstance()->SetNetworkGame(c.network);
        camera->OfferBattleCam(&target);
        EXPECT_EQ(camera->GetState(), c.state) << c.enabled << c.network;
        // IsEnabled gives the combined answer and not the field: it is true for Enabled off in a
        // network game.
        EXPECT_EQ(camera->IsEnabled(), c.state == 1);
        EXPECT_EQ(camera->GetTargetId(), c.state == 1 ? 7 : -1);
    }
    // Three of the four cases take the offer, and the same icons element serves them all, so its
    // counter adds up to three.
    EXPECT_EQ(icons->GetFadeIns(), 3u);
    EXPECT_NEAR(icons->GetFadeTime(), 0.1f, 1e-6f);
}

TEST_F(BattleCameraTest, ASecondOfferRestartsTheAvailabilityAndSwitchesTheTarget)
{
    camera->OfferBattleCam(&target);
    camera->Step(Frame(0.0f));
    camera->Step(Frame(0.0f));
    // Two steps of 1/30 s take about 0.067 s off the availability.
    EXPECT_NEAR(camera->GetTimer(), camera->AvailabilityDuration - 2.0f * kStep, 1e-5f);
    camera->OfferBattleCam(&other);
    EXPECT_EQ(camera->GetTimer(), camera->AvailabilityDuration);
    EXPECT_EQ(camera->GetTargetId(), 9);
    // The icons were already shown when the second offer came, so it restarts the timer without a
    // second fade-in.
    EXPECT_EQ(icons->GetFadeIns(), 1u);
    // Unanswered, the offer runs out: icons fade out, no target.
    while (camera->GetState() == aiBattleCamState_Available)
        camera->Step(Frame(0.0f));
    EXPECT_EQ(camera->GetState(), aiBattleCamState_None);
    EXPECT_EQ(camera->GetTargetId(), -1);
    EXPECT_EQ(icons->GetFadeOuts(), 1u);
}

TEST_F(BattleCameraTest, EnteringFreezesTimeBlendsToSlotTwentyAndFocusesOnTheTarget)
{
    camera->OfferBattleCam(&target);
    camera->OnFocusCameraButton(false); // a release while available does nothing
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Available);
    camera->OnFocusCameraButton(true);
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Active);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_BattleManipulator);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, camera->InitialTransitionDuration);
    EXPECT_EQ(gfxCamera_GetLastBlend().blendType, 6);
    EXPECT_EQ(gfxCamera_GetBattleCamera()->GetSubject(), 7);
    EXPECT_EQ(Scale(coTimeScale_World), 0.000001f);
    EXPECT_EQ(Scale(coTimeScale_Player), 0.000001f);
    EXPECT_EQ(icons->GetResets(), 1u);
    EXPECT_EQ(camera->GetTimer(), camera->MaxTimeInBattleCam);
    EXPECT_EQ(camera->GetBlurStrength(), camera->MaxBlurStrength);
    // Offers are ignored while the shot runs.
    camera->OfferBattleCam(&other);
    EXPECT_EQ(camera->GetTargetId(), 7);

    // Blending in: the focus moves from the player towards the target.
    camera->Step(Frame(0.5f));
    // Bound by reference to the global record, so the checks further down read what later steps
    // wrote and not a snapshot from here.
    const gfxFullScreenEffectsState& effects = gfxFullScreenEffects_GetState();
    EXPECT_EQ(effects.focus.kind, gfxDepthOfFieldFocus_FixedDistance);
    EXPECT_EQ(effects.focus.distance, 50.0f);
    EXPECT_EQ(effects.focusRange, 250.0f);
    EXPECT_EQ(effects.focusBlur, 2.0f);
    EXPECT_FALSE(camera->IsTargetFocused());
    EXPECT_EQ(camera->GetBlurStrength(), camera->MaxBlurStrength);
    // Fully in: the blur falls and the focus moves onto the target once.
    camera->Step(Frame(1.0f));
    camera->Step(Frame(1.0f));
    EXPECT_TRUE(camera->IsTargetFocused());
    EXPECT_EQ(effects.moveStarts, 1);
    EXPECT_EQ(effects.moveFocus.entityId, 7);
    // The blur falls by 0.4 a second and only at full weight: two steps take 2 / 30 * 0.4 = 0.027
    // off, while the half-weight step before them took nothing.
    EXPECT_NEAR(camera->GetBlurStrength(), camera->MaxBlurStrength - 2.0f * kStep * 0.4f, 1e-6f);
    EXPECT_EQ(effects.applies, 3);
    // The last quarter second: the player runs at half speed.
    while (camera->GetTimer() >= 0.25f)
        camera->Step(Frame(1.0f));
    // The loop stops after the first step that brings the timer under 0.25, so that very step must
    // already have raised the player's scale.
    EXPECT_EQ(Scale(coTimeScale_Player), 0.5f);
    EXPECT_EQ(Scale(coTimeScale_World), 0.000001f);
    // The timer runs out: the camera returns to the player's, the focus follows it.
    while (camera->GetState() == aiBattleCamState_Active)
        camera->Step(Frame(1.0f));
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Returning);
    EXPECT_EQ(camera->GetTimer(), camera->ExcludeNextBattleCamDuration);
    EXPECT_EQ(gfxCamera_GetLastBlend().manipulator, gfxCamera_PlayerManipulator);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, camera->ReturnTransitionDuration);
    EXPECT_EQ(gfxCamera_GetLastBlend().blendType, 3);
    EXPECT_EQ(effects.moveStarts, 2);
    // The focus moves in half the time of the camera's own return.
    EXPECT_EQ(effects.moveTime, 0.5f * camera->ReturnTransitionDuration);
    EXPECT_EQ(effects.moveBlur, 1.0f);
}

TEST_F(BattleCameraTest, ReturningEasesTheTimeScalesBackAsTheCameraWeightFalls)
{
    camera->OfferBattleCam(&target);
    camera->OnFocusCameraButton(true);
    while (camera->GetState() == aiBattleCamState_Active)
        camera->Step(Frame(1.0f));
    struct Case
    {
        float weight;
        float world;
        float player;
    };
    // The world's scale goes from 0.000001 to 1 as the weight falls, and the player's is 1 - 0.4 *
    // weight: weight 0.5 gives 0.8 and weight 0.25 gives 0.9.
    for (const Case& c : {Case{1.0f, 0.000001f, 0.6f}, Case{0.5f, 0.5000005f, 0.8f}, Case{0.25f, 0.75000024f, 0.9f}})
    {
        camera->Step(Frame(c.weight));
        EXPECT_EQ(camera->GetState(), aiBattleCamState_Returning);
        EXPECT_NEAR(Scale(coTimeScale_World), c.world, 1e-6f) << c.weight;
        EXPECT_NEAR(Scale(coTimeScale_Player), c.player, 1e-6f) << c.weight;
    }
    // Taken just before the last step, so the check counts only the reset that the end of the
    // return makes.
    const int32_t resets = gfxFullScreenEffects_GetState().resets;
    camera->Step(Frame(0.0f));
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Exclusion);
    EXPECT_EQ(Scale(coTimeScale_World), 1.0f);
    EXPECT_EQ(Scale(coTimeScale_Player), 1.0f);
    EXPECT_EQ(gfxFullScreenEffects_GetState().resets, resets + 1);
    EXPECT_EQ(gfxFullScreenEffects_GetState().lastResetTime, 0.0f);
}

TEST_F(BattleCameraTest, TheReactionToTheShotDecidesTheFreeShots)
{
    struct Case
    {
        float before[3];
        float during[3];
        float reaction;
        int32_t shots;
    };
    // The reactions fit 0.35 times the summed absolute change of the three controls, held to at
    // most 1. The third row changes by 0.5 + 0.5 = 1 and gives 0.35; the fourth changes by 3,
    // which would be 1.05; the last changes by 8/7 and gives 0.4.
    const Case cases[] = {
        {{0.2f, -0.4f, 0.1f}, {0.2f, -0.4f, 0.1f}, 0.0f, 10}, // same controls: 12, clamped to 10
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 0.35f, 3},
        {{0.0f, 0.0f, 0.0f}, {0.5f, -0.5f, 0.0f}, 0.35f, 3},
        {{1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.0f, 0},     // clamped to 1
        {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f / 7.0f, 0.0f}, 0.4f, 2},
    };
    for (const Case& c : cases)
    {
        camera.reset();
        camera = std::make_unique<aiBattleCam>();
        RunShot(c.before, c.during);
        EXPECT_NEAR(camera->GetReaction(), c.reaction, 1e-5f) << c.during[0] << " " << c.during[1];
        EXPECT_EQ(camera->GetPlannedShots(), c.shots) << c.during[0] << " " << c.during[1];
    }
    struct ShotCase
    {
        float reaction;
        int32_t shots;
    };
    // The shots fit 12 - 24 * reaction, cut to a whole number and held between 0 and 10. A
    // reaction of 0.1 gives 9.6 and so 9 shots, 0.49 gives 0.24 and so none, and -1 would give 36
    // but stops at 10.
    for (const ShotCase& c : {ShotCase{0.0f, 10}, ShotCase{0.1f, 9}, ShotCase{0.25f, 6}, ShotCase{0.49f, 0},
                              ShotCase{0.5f, 0}, ShotCase{0.8f, 0}, ShotCase{-1.0f, 10}})
        EXPECT_EQ(aiBattleCam::PlannedShotsForReaction(c.reaction), c.shots) << c.reaction;
}

TEST_F(BattleCameraTest, EachHitOnTheTargetDuringTheExclusionRemovesAFreeShot)
{
    struct Case
    {
        int32_t hits;
        int32_t shotsTaken;
    };
    const float same[3] = {0.0f, 0.0f, 0.0f};
    // Each hit takes one of the ten shots away. The case with 12 hits checks that the count stops
    // at 0 and does not go negative.
    for (const Case& c : {Case{0, 10}, Case{3, 7}, Case{10, 0}, Case{12, 0}})
    {
        camera.reset();
        camera = std::make_unique<aiBattleCam>();
        RunShot(same, same);
        ASSERT_EQ(camera->GetPlannedShots(), 10);
        for (int32_t i = 0; i < c.hits; ++i)
        {
            camera->CountHitOnTarget(&target);
            camera->CountHitOnTarget(&other); // not the target
        }
        // The hits themselves are not held to the ten planned shots: 12 hits are counted as 12.
        EXPECT_EQ(camera->GetHitsOnTarget(), c.hits);
        EXPECT_EQ(camera->GetIgnoreHitChance(&target), 0.0f); // reaction 0
        // The chance rises as the exclusion runs out: every remaining shot is taken by its end.
        while (camera->GetState() == aiBattleCamState_Exclusion)
            camera->Step(Frame(0.0f));
        EXPECT_EQ(camera->GetShotsTaken(), c.shotsTaken) << c.hits;
        EXPECT_EQ(camera->GetTargetId(), -1);
    }
}

TEST_F(BattleCameraTest, HitsCountAndAreIgnoredOnlyForTheTargetInTheirStates)
{
    const float before[3] = {0.0f, 0.0f, 0.0f};
    const float during[3] = {1.0f, 0.0f, 0.0f};
    EXPECT_EQ(camera->GetIgnoreHitChance(&target), 0.0f);
    // No offer has been made yet, so there is no target and the hit must not be counted.
    camera->CountHitOnTarget(&target);
    EXPECT_EQ(camera->GetHitsOnTarget(), 0);
    RunShot(before, during);
    // During the exclusion the chance equals the reaction: a pitch change of 1 gives 0.35. Another
    // entity, or none at all, gets 0.
    EXPECT_NEAR(camera->GetIgnoreHitChance(&target), 0.35f, 1e-6f);
    EXPECT_EQ(camera->GetIgnoreHitChance(&other), 0.0f);
    EXPECT_EQ(camera->GetIgnoreHitChance(nullptr), 0.0f);
    EXPECT_EQ(camera->GetReturnFade(), 1.0f);
    // Outside the shot the time step passed in comes back unchanged.
    EXPECT_EQ(camera->GetPlayerTimeStep(0.25f, 7), 0.25f);
}

TEST_F(BattleCameraTest, TheButtonLeavesOnlyAfterARelease)
{
    camera->OfferBattleCam(&target);
    camera->OnFocusCameraButton(true);
    // A second press with no release between them belongs to the same hold and must not end the
    // shot it has just started.
    camera->OnFocusCameraButton(true);
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Active);
    camera->OnFocusCameraButton(false);
    EXPECT_TRUE(camera->IsLeaveRequested());
    camera->OnFocusCameraButton(true);
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Returning);
    // Leaving is only for an active shot.
    camera->LeaveBattleCam();
    // Leaving during the return is ignored: the state stays, and with no step in between the timer
    // still holds the whole exclusion duration.
    EXPECT_EQ(camera->GetTimer(), camera->ExcludeNextBattleCamDuration);
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Returning);
}

TEST_F(BattleCameraTest, EnteringTheAceKillZoneEndsEveryStateAtOnceWithoutRestoringTheCamera)
{
    const float same[3] = {0.0f, 0.0f, 0.0f};
    // Counting through the states relies on their enumerators being consecutive, in the order in
    // which the camera passes through them.
    for (int32_t state = aiBattleCamState_Available; state <= aiBattleCamState_Exclusion; ++state)
    {
        camera.reset();
        camera = std::make_unique<aiBattleCam>();
        if (state == aiBattleCamState_Exclusion)
            RunShot(same, same);
        else
        {
            camera->OfferBattleCam(&target);
            if (state >= aiBattleCamState_Active)
                camera->OnFocusCameraButton(true);
            if (state == aiBattleCamState_Returning)
                while (camera->GetState() == aiBattleCamState_Active)
                    camera->Step(Frame(1.0f));
        }
        ASSERT_EQ(camera->GetState(), state);
        // The counter is compared rather than the blend itself, since a repeated blend to the same
        // manipulator would otherwise go unnoticed.
        const int32_t blends = gfxCamera_GetLastBlend().count;
        aiBattleCamFrame frame = Frame(1.0f);
        frame.aceKillInZone = true;
        camera->Step(frame);
        EXPECT_EQ(camera->GetState(), aiBattleCamState_None) << state;
        EXPECT_EQ(camera->GetTargetId(), -1) << state;
        EXPECT_EQ(gfxCamera_GetLastBlend().count, blends) << state;
    }
}

TEST_F(BattleCameraTest, TheFocusCameraSignalReachesItOnlyWhileTheAceKillModeIsIdleAndNoSlew)
{
    struct Case
    {
        int32_t aceKillState;
        bool slew;
        bool enters;
    };
    aiAceKillZoneManager::CreateInstance();
    aiPlayerInput input;
    ctlInputData press;
    press.value = 1.0f;
    press.change = 1.0f;
    ctlInputData held;
    held.value = 1.0f;
    // Ace-kill states 0 and 1 let the press through, 2 and 4 block it, and an active slew camera
    // blocks it even in state 0.
    for (const Case& c : {Case{0, false, true}, Case{1, false, true}, Case{2, false, false}, Case{4, false, false},
                          Case{0, true, false}})
    {
        camera.reset();
        camera = std::make_unique<aiBattleCam>();
        aiAceKillZoneManager::GetInstance()->state = c.aceKillState;
        SetSlewCameraActive(c.slew);
        camera->OfferBattleCam(&target);
        // A signal that is down but has not changed is no press, so the offer stays open. The
        // handler returns false here and for the press that enters the shot, so its result does
        // not tell whether the camera took it.
        EXPECT_FALSE(input.OnFocusCamera(held));
        EXPECT_EQ(camera->GetState(), aiBattleCamState_Available);
        EXPECT_FALSE(input.OnFocusCamera(press));
        EXPECT_EQ(camera->GetState(), c.enters ? aiBattleCamState_Active : aiBattleCamState_Available)
            << c.aceKillState << " " << c.slew;
    }
    // The last case leaves the slew camera active, and that setting would carry over into later
    // tests.
    SetSlewCameraActive(false);
    aiAceKillZoneManager::DestroyInstance();
}

TEST(aiBattleCamControlRing, PushesWrapAfterFourAndFillSetsAll)
{
    aiBattleCamControlRing ring;
    EXPECT_EQ(ring.Average(), 0.0f);
    ring.Fill(2.0f);
    EXPECT_EQ(ring.Average(), 2.0f);
    // The fifth value lands on the first 4, so the average is (8 + 4 + 4 + 4) / 4 = 5 and the
    // index ends at 5 mod 4 = 1.
    for (float value : {4.0f, 4.0f, 4.0f, 4.0f, 8.0f})
        ring.Push(value);
    // The fifth push replaced the first.
    EXPECT_EQ(ring.Average(), 5.0f);
    EXPECT_EQ(ring.index, 1);
}

// The death test matches its pattern against stderr, so the message is flushed before _Exit, which
// runs no destructors or exit handlers. The code 3 must agree with the one that the test expects.
void PrintFatalAndExit(const char* format, va_list args, void*)
{
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
    std::_Exit(3);
}

TEST(aiBattleCamDeathTest, ASecondRecordIsFatal)
{
    // The statement runs in a child process, so the handler set inside it does not stay behind in
    // the other tests.
    EXPECT_EXIT(
        {
            crDebug_SetFatalErrorHandler(PrintFatalAndExit, nullptr);
            aiBattleCam first;
            aiBattleCam second;
        },
        ::testing::ExitedWithCode(3), "aiBattleCam created more than once");
}
} // namespace

namespace
{
// With the local player's aircraft: the controls read from its Logic record and the target
// turning towards it.
class BattleCameraPlayerTest : public LifeCycleTest
{
protected:
    // The base fixture goes first because the game state used below comes from it. Both entities
    // are added before Build, and the game state must know the player's id before the camera looks
    // for its controls.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        gfxCamera_ResetBlends();
        coTimeManager::CreateInstance();
        player = AddPlayer();
        target = AddEntity(aiEntityType_SimpleAIAircraft);
        Build();
        meGameState::GetInstance()->SetPlayerEntityId(player->GetId());
        camera = std::make_unique<aiBattleCam>();
    }
    void TearDown() override
    {
        camera.reset();
        coTimeManager::DestroyInstance();
        gfxCamera_ResetBlends();
        LifeCycleTest::TearDown();
    }

    aiPlayerAircraftEntity* player = nullptr;
    aiEntity* target = nullptr;
    std::unique_ptr<aiBattleCam> camera;
};

TEST_F(BattleCameraPlayerTest, TheRingsSampleThePlayersDemandsAndTheTargetTurnsTowardsThePlayer)
{
    aiPlayerLogic* logic = aiPlayerInput::GetPlayerLogic();
    ASSERT_NE(logic, nullptr);
    logic->pitch = 0.5f;
    logic->yaw = -0.25f;
    logic->roll = 1.0f;
    // The offer fills the whole ring with the current demands: the averages are exact although no
    // step has run yet.
    camera->OfferBattleCam(target);
    EXPECT_EQ(camera->GetControlsBefore(0).Average(), 0.5f);
    EXPECT_EQ(camera->GetControlsBefore(1).Average(), -0.25f);
    EXPECT_EQ(camera->GetControlsBefore(2).Average(), 1.0f);

    // The target at the origin with its nose along +z and its up along +y; the player on +x.
    aiPhysics* targetPhysics = Physics(*target);
    targetPhysics->m_trajectory.m_position = maVector3D(0.0f, 500.0f, 0.0f);
    targetPhysics->m_trajectory.m_orientation = maQuaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // Seen from the target the player lies along +x at the same height, so the nose on +z has 90
    // degrees to turn and the up axis can stay as it is.
    Physics(*player)->m_trajectory.m_position = maVector3D(100.0f, 500.0f, 0.0f);
    camera->OnFocusCameraButton(true);
    ASSERT_EQ(camera->GetState(), aiBattleCamState_Active);
    EXPECT_EQ(camera->GetControlsDuring(2).Average(), 1.0f);
    float previous = 90.0f;
    for (int32_t i = 0; i < 3; ++i)
    {
        camera->Update();
        maVector3D forward, up;
        maQuaternion_GetZAxis(&forward, targetPhysics->m_trajectory.m_orientation);
        maQuaternion_GetYAxis(&up, targetPhysics->m_trajectory.m_orientation);
        // The angle between the nose and +x, in degrees. The clamp keeps a rounding error just
        // above 1 from turning acos into NaN. The expected angles run 90, 72, 57.6 and 46.1.
        const float angle = std::acos(std::clamp(forward.x, -1.0f, 1.0f)) * 57.29578f;
        // A fifth of the remaining turn each update, about the kept up axis.
        EXPECT_NEAR(angle, previous * 0.8f, 0.05f) << i;
        EXPECT_NEAR(up.y, 1.0f, 1e-4f) << i;
        // The next update is measured against the angle really reached, so small errors do not add
        // up over the three rounds.
        previous = angle;
    }
    // In the shot the player's step is the local one; outside it the step given.
    EXPECT_NEAR(camera->GetPlayerTimeStep(0.5f, player->GetId()),
                coTimeManager_GetLocalTimeStepAt(player->GetId(), Physics(*player)->m_trajectory.m_position, 0), 1e-6f);
    EXPECT_EQ(camera->GetPlayerTimeStep(0.5f, target->GetId()), 0.5f);
    // Leaving restores the player's default camera.
    camera->OnFocusCameraButton(false);
    camera->OnFocusCameraButton(true);
    EXPECT_EQ(camera->GetState(), aiBattleCamState_Returning);
    EXPECT_EQ(gfxCamera_GetLastBlend().time, camera->ReturnTransitionDuration);
    EXPECT_EQ(gfxCamera_GetLastBlend().blendType, 3);
}
} // namespace

namespace
{
// An enemy with one machine gun whose record deals 7 damage.
class ArmedEntity : public aiEntity
{
public:
    // Only group 0 exists, and other indices give null. The entity keeps ownership of the group it
    // returns.
    wsWeaponGroup* GetWeaponGroup(int32_t index) const override { return index == 0 ? group.get() : nullptr; }
    std::unique_ptr<wsWeaponGroup> group;
};

TEST_F(BattleCameraPlayerTest, FreeShotsHitThePlayerWithTheTargetsFirstWeapon)
{
    wsWeaponSpecProxy gun;
    gun.Damage = 7.0f;
    gun.Type = 2;
    wsWeaponPoint point;
    point.WeaponSpec = &gun;
    wsWeaponGroupProperties properties;
    properties.AddWeaponPoint(point);
    // Rebuilt with the armed enemy as entity 2, on the player's side so that no difficulty scales
    // its damage.
    m_manager.reset();
    auto armed = std::make_unique<ArmedEntity>();
    armed->type = aiEntityType_SimpleAIAircraft;
    // Id, placement and weapon group owner are all taken from the size before the push_back below,
    // so they equal the index that this entity gets.
    armed->entityID = uint32_t(m_entities.size());
    armed->m_placementID = int32_t(m_entities.size());
    armed->currentHealth = armed->maxHealth = 100.0f;
    armed->team = player->team;
    armed->SetStatus(aiPlacementStatus_Active);
    armed->group = std::make_unique<wsWeaponGroup>(&properties, int32_t(m_entities.size()), 0);
    // Kept as a raw pointer because the list takes ownership on the next line.
    ArmedEntity* enemy = armed.get();
    m_entities.push_back(std::move(armed));
    Build();

    camera->OfferBattleCam(enemy);
    camera->OnFocusCameraButton(true);
    aiBattleCamFrame frame;
    frame.step = kStep;
    frame.cameraWeight = 1.0f;
    while (camera->GetState() == aiBattleCamState_Active)
        camera->Step(frame);
    frame.cameraWeight = 0.0f;
    camera->Step(frame);
    ASSERT_EQ(camera->GetState(), aiBattleCamState_Exclusion);
    // Ten planned shots show that the controls before and during the shot agreed closely enough to
    // count as no reaction.
    ASSERT_EQ(camera->GetPlannedShots(), 10);
    camera->CountHitOnTarget(enemy);
    // Drops the events raised so far, so that what is counted below comes from the exclusion
    // alone.
    ClearEvents();
    while (camera->GetState() == aiBattleCamState_Exclusion)
        camera->Step(frame);
    EXPECT_EQ(camera->GetShotsTaken(), 9);
    int32_t shots = 0;
    for (int32_t type : DispatchedTypes())
        shots += type == 0 ? 1 : 0;
    ASSERT_EQ(shots, 9);
    // The count asserted above guarantees a match, so the iterator can be read without a check
    // against the end.
    const auto first = std::find_if(Events().begin(), Events().end(), [](const RecordedEvent& e) { return e.type == 0; });
    const evEvent_DamageEffect damage = first->As<evEvent_DamageEffect>();
    EXPECT_EQ(damage.m_source, enemy->GetId());
    EXPECT_EQ(damage.m_target, player->GetId());
    EXPECT_EQ(damage.m_amount, 7.0f);
    // With no location named, the whole damage of 7 is carried in the first entry.
    EXPECT_EQ(damage.m_hitLocations[0], -1);
    EXPECT_EQ(damage.m_hitLocationDamages[0], 7.0f);
    EXPECT_EQ(damage.m_direction.z, 1.0f);
    EXPECT_EQ(damage.m_weaponType, 2);
    EXPECT_EQ(damage.m_flags, 0u);
}
} // namespace
