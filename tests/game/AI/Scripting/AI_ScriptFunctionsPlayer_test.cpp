// The player, ace-kill and camera script functions as scripts call them: the local player's
// controls, targets, tokens and speeds; the attack cone; what each does without a local player.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "AI/Player/AI_PlayerInput.h"
#include "AI/Player/AI_PlayerTargets.h"
#include "AI/Scripting/AI_ScriptFunctionsPlayer.h"
#include "AI/Player/AI_SpeedMatching.h"
#include "AI/Player/AI_PlayerSupport.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Combat/AI_Tokens.h"
#include "AI_ScriptFunctionsTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "AI_CameraTestSupport.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"

namespace
{
// Entities: 0 the local player's aircraft (Allies, at the origin, nose +z), 1 an AI aircraft of
// the Axis 100 m behind it, 2 an Axis AI aircraft 100 m ahead of it.
class PlayerScriptFunctions : public ScriptFunctionsTest
{
protected:
    // Entity ids follow the order of adding, and in this fixture the scripts use them unchanged: 0
    // is the player, 1 the aircraft behind, 2 the one ahead.
    void SetUp() override
    {
        ScriptFunctionsTest::SetUp();
        player = AddPlayer();
        aiEntity* behind = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 0.0f, -100.0f)});
        // Both AI aircraft are put on the other side from the player, which lets them serve as
        // targets and makes them unfit as friendly targets.
        behind->team = aiTeam_Axis;
        aiEntity* ahead = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(0.0f, 0.0f, 100.0f)});
        ahead->team = aiTeam_Axis;
        // The game state learns who the local player is before the world is built and the entities
        // are activated.
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
        m_manager->ActivateInitialEntities();
    }

    // Goes straight through the pointer, so it may be used only once the player's input exists;
    // the control tests check that first.
    aiPlayerInput& Input() { return *player->m_input; }
    aiPlayerFlightControls& Controls()
    {
        // The cast is unchecked. It holds because the entity is the player's aircraft, whose
        // controls data is of this derived type; an AI aircraft must not be passed here.
        return *static_cast<aiPlayerFlightControls*>(aiEntity_GetControlsData(*player));
    }

    aiPlayerAircraftEntity* player = nullptr;
};

// The family: every row with its argument kinds, under the binding rules.
TEST_F(PlayerScriptFunctions, EveryRowKeepsTheBindingRules)
{
    // The letters give the kind of each argument in order: i for an integer, f for a float, b for
    // a boolean and s for a string. Thus "iff" is an id followed by two floats, and an empty text
    // means no arguments.
    const ScriptFunctionRow rows[] = {
        {"Player_IsWarspeeding", ""},
        {"Player_TriggerHitEffect", "f"},
        {"Player_SetActiveTarget", "i"},
        {"Player_SetFriendlyTarget", "i"},
        {"Player_GetAttackTokenForTarget", "i"},
        {"Player_ReleaseAllAttackTokens", ""},
        {"Player_EnableControls", "b"},
        {"Player_EnableSingleControl", "sb"},
        {"Player_GetControlHoldTime", "s"},
        {"Player_ClearControls", ""},
        {"Player_FlyStraightAndLevelOut", "b"},
        {"Player_ForceToFollowEntity", "iff"},
        {"Player_SetFixedSpeed", "if"},
        {"Player_ClearFixedSpeed", "i"},
        {"Player_SetMaxSpeed", "f"},
        {"Player_SetTakeoffTargetSpeed", "if"},
        {"Player_SetMinTakeoffSpeed", "if"},
        {"Player_DisableTaxiingSnapToGround", "ib"},
        {"Player_AllowSetSpeedInAir", "ib"},
        {"Player_WithinAttackCone", "iff"},
        {"Player_EnableAceKill", "b"},
        {"SetSpeedMatchingStrength", "f"},
        {"AceKill_EnableTutorialMode", "b"},
        {"AceKill_StartDOFInterpolation", "i"},
        {"AceKill_ResetDOFInterpolation", ""},
        {"AceKill_SetFOVOverTimeForCharging", ""},
        {"AceKill_SetCameraPosAKActive", "i"},
        {"AceKill_DisableWidescreenBars", ""},
        {"AceKill_SetVignettingCharging", ""},
        {"AceKill_SetVignettingAKActive", ""},
        {"AceKill_ResetVignetting", ""},
        {"AceKill_SetRedMistOpacityAKActive", ""},
        {"AceKill_ResetRedMistOpacity", ""},
        {"AceKill_SlowDownTime", ""},
        {"AceKill_ResetTime", ""},
        {"AceKill_ForceEnableAKCrosshair", "ib"},
        {"AceKill_StartChargingTutorialAKGauge", ""},
        {"AceKill_StartDrainingTutorialAKGauge", ""},
        {"AceKill_PlayEnteringSound", ""},
        {"AceKill_PlaySuccessSound", ""},
        {"AceKill_StateChangedEventsEnabled", "b"},
        {"AceKill_EnableSwayingForEntity", "ib"},
        {"AceKill_ForceEnd", ""},
        {"SetFOVOverTime", "fffi"},
        {"SetNearClip", "f"},
        {"SetFarClip", "f"},
        {"ShowSpeedLines", "b"},
        {"Camera_SetHandyCamMode", "s"},
        {"Camera_PopHandyCamMode", ""},
        {"SetDepthOfFieldActive", "b"},
        {"SetDepthOfFieldParametersWithDepth", "fff"},
        {"SetDepthOfFieldParametersWithPosition", "sff"},
        {"SetDepthOfFieldParametersWithTarget", "iff"},
        {"StartDepthOfFieldInterpolationToDepth", "ffff"},
        {"StartDepthOfFieldInterpolationToPosition", "sfff"},
        {"StartDepthOfFieldInterpolationToTarget", "ifff"},
        {"RestoreDepthOfFieldOverTime", "f"},
        {"SetRadialBlurActive", "b"},
        {"SetRadialBlur", "fffff"},
        {"StartRadialBlurInterpolation", "fff"},
    };
    // The sizes must match, so a function added to the family without a row here fails the test,
    // as does a row left behind after a function is removed.
    EXPECT_EQ(std::size(rows), aiScriptFunctions_GetPlayerFamily().size());
    ExpectBindingRules(aiScriptFamily_Player, rows, std::size(rows));
    // The camera reads stay with the cutscene family, registered once.
    for (const char* name : {"GetCameraPosition", "GetCameraForward", "GetCameraUp", "DetatchCameraFromRoll"})
    {
        // The pointer is checked fatally before the next line reads its family.
        ASSERT_NE(aiScriptFunctions_Find(name), nullptr) << name;
        EXPECT_EQ(aiScriptFunctions_Find(name)->family, aiScriptFamily_Cutscene) << name;
    }
    // An Integer argument is truncated toward zero and may be a numeric string.
    ASSERT_TRUE(Run("Player_SetFixedSpeed('0', 50) Player_ForceToFollowEntity(2.9, 1, 5)"));
    // The text '0' was accepted as entity 0, the player, so the speed arrived in its input.
    EXPECT_EQ(Input().m_fixedSpeed, 50.0f);
    // The id 2.9 was cut to 2; rounding would have given 3, which is no entity in this fixture.
    EXPECT_EQ(player->m_forcedFollowId, 2);
}

TEST_F(PlayerScriptFunctions, ControlNamesDropTheirPrefixAndSwitchOneOrAll)
{
    // Everything below reads the input through a helper that does not test for null, so the test
    // stops here if there is none.
    ASSERT_NE(player->m_input, nullptr);
    // Text up to and including the first underscore is dropped, whatever it says: "X_Pitch" finds
    // the same control as "Pitch" would. A control of -1 marks a name that must not be found.
    const struct
    {
        const char* name;
        int32_t control;
    } rows[] = {
        {"PlayerControl_FirePrimary", PlayerInputType_FirePrimary},
        {"FirePrimary", PlayerInputType_FirePrimary},
        {"X_Pitch", PlayerInputType_Pitch},
        {"PlayerControl_FreeLookZoom", PlayerInputType_FreeLookZoom},
        {"A_B_Roll", -1}, // only up to the first underscore is cut: "B_Roll" names nothing
    };
    for (const auto& row : rows)
    {
        if (row.control < 0)
        {
            // Unknown names are put to the look-up itself, since there is no control whose state
            // could be compared afterwards.
            EXPECT_EQ(PlayerInputType_Find(row.name), -1) << row.name;
            continue;
        }
        ASSERT_TRUE(Run(std::string("Player_EnableSingleControl('") + row.name + "', false)"));
        // Every control is checked, not just the named one, so a call that switches too many is
        // caught as well.
        for (int32_t i = 0; i < PlayerInputType_Count; ++i)
            EXPECT_EQ(Input().m_controls[i].state,
                      i == row.control ? aiPlayerControl_Disabled : aiPlayerControl_Enabled)
                << row.name << " " << i;
        ASSERT_TRUE(Run(std::string("Player_EnableSingleControl('") + row.name + "', true)"));
        // A control that is switched on first enters a state of its own for that frame and is not
        // plainly enabled yet. Code that tests only for the enabled state would miss it.
        EXPECT_EQ(Input().m_controls[row.control].state, aiPlayerControl_EnabledThisFrame) << row.name;
        // No update runs in this test to move the control on to plain enabled, so it is done by
        // hand. Otherwise the X_Pitch row would find the fire control still in its first-frame
        // state and fail.
        Input().m_controls[row.control].state = aiPlayerControl_Enabled;
    }

    // All 31 at once; a switch drops the controls' current inputs.
    Input().m_pitchDemand = 0.5f;
    ASSERT_TRUE(Run("Player_EnableControls(false)"));
    for (int32_t i = 0; i < PlayerInputType_Count; ++i)
        EXPECT_EQ(Input().m_controls[i].state, aiPlayerControl_Disabled) << i;
    // The pitch demand of 0.5 set before the call is gone, so a player cannot keep steering with
    // input held from before the switch.
    EXPECT_EQ(Input().m_pitchDemand, 0.0f);
    ASSERT_TRUE(Run("Player_EnableControls(true)"));
    for (int32_t i = 0; i < PlayerInputType_Count; ++i)
        EXPECT_EQ(Input().m_controls[i].state, aiPlayerControl_EnabledThisFrame) << i;

    // The hold time is written straight into the control, and the query finds it through the
    // prefixed name, so both functions share the same name rule.
    Input().m_controls[PlayerInputType_AceKill].holdTime = 1.5f;
    EXPECT_EQ(Eval("Player_GetControlHoldTime('PlayerControl_AceKill')"), "1.5");
    // The single argument is a valid control name, but the count is checked first and raises a
    // script error.
    EXPECT_EQ(ErrorOf("Player_EnableSingleControl('Pitch')"), "Expected 2 parameter(s), received 1\n");
}

// An unknown control name is the script's mistake: reported, the default returned, nothing changed.
TEST_F(PlayerScriptFunctions, AnUnknownControlNameIsReported)
{
    // The script runs on to its end: an unknown name gives a report and no script error. The
    // report quotes the name as the script wrote it, with its prefix still on.
    EXPECT_TRUE(RunChunk("Player_EnableSingleControl('PlayerControl_Barrel', true)"));
    EXPECT_NE(LastReport().find("Player_EnableSingleControl(\"PlayerControl_Barrel\") - Unknown PlayerInputType"),
              std::string::npos)
        << LastReport();
    EXPECT_EQ(Eval("Player_GetControlHoldTime('x')"), "0");
    EXPECT_NE(LastReport().find("Player_GetControlHoldTime(\"x\") - Unknown PlayerInputType"), std::string::npos);
}

TEST_F(PlayerScriptFunctions, TargetsAndAttackTokens)
{
    aiPlayerTargetSelector* selector = aiPlayerTargets_GetLocal();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(Eval("Player_SetActiveTarget(2)"), "true");
    EXPECT_EQ(selector->GetCurrentTargetId(), 2);
    // An id of -1 is a valid request that clears the target, so it answers true. Only an id that
    // is neither -1 nor an entity, such as 77, is refused.
    EXPECT_EQ(Eval("Player_SetActiveTarget(-1)"), "true");
    EXPECT_EQ(selector->GetCurrentTargetId(), -1);
    EXPECT_EQ(Eval("Player_SetActiveTarget(77)"), "false");
    EXPECT_EQ(LastReport(),
              "<script> Player_SetActiveAirTarget(77) - invalid target for player, or target manager not present.\n\n");
    // Friendly targets are Allies only.
    EXPECT_EQ(Eval("Player_SetFriendlyTarget(1)"), "false");
    EXPECT_EQ(Eval("Player_SetFriendlyTarget(-1)"), "true");
    EXPECT_EQ(Eval("Player_SetFriendlyTarget(88)"), "false");
    EXPECT_EQ(LastReport(),
              "<script> Player_SetFriendlyTarget(88) - invalid target for player, or target manager not present.\n\n");

    EXPECT_EQ(Eval("Player_GetAttackTokenForTarget(99)"), "false");
    EXPECT_EQ(LastReport(), "<script> Player_GetAttackTokenForTarget(99) - invalid target for player\n\n");
    // A token for the aircraft behind is granted first, so that the release below has something to
    // give back.
    EXPECT_EQ(Eval("Player_GetAttackTokenForTarget(1)"), "true");
    EXPECT_EQ(Eval("Player_ReleaseAllAttackTokens()"), "true");
    // The token system is asked directly, because the release also answers true when there is
    // nothing to release and its result alone proves little.
    EXPECT_FALSE(aiTokenSystem::GetInstance()->HoldsAnyToken(player->GetId(), aiTokenType_Attack));
}

// Speeds belong to a player aircraft: an AI aircraft is reported as not of player type.
TEST_F(PlayerScriptFunctions, FixedSpeedIsForPlayerAircraftOnly)
{
    ASSERT_TRUE(Run("Player_SetFixedSpeed(0, 80)"));
    EXPECT_EQ(Input().m_fixedSpeed, 80.0f);
    // A value different from the 35 expected below, so the check shows that clearing the fixed
    // speed also rewrites the speed value.
    Input().m_speedValue = 60.0f;
    ASSERT_TRUE(Run("Player_ClearFixedSpeed(0)"));
    // A fixed speed of -1 stands for none.
    EXPECT_EQ(Input().m_fixedSpeed, -1.0f);
    EXPECT_EQ(Input().m_speedValue, 35.0f);

    // Each of these calls has to leave the player as it was. The reports are compared in full,
    // including the rounding: 12.25 lies exactly halfway at one decimal and is printed as 12.2.
    const struct
    {
        const char* call;
        const char* report;
    } rows[] = {
        {"Player_ClearFixedSpeed(1)", "<script> Player_ClearFixedSpeed(1) - Entity 1 doesn't exist or is not of player type\n\n"},
        {"Player_ClearFixedSpeed(-1)", "<script> Player_ClearFixedSpeed(-1) - Entity -1 doesn't exist or is not of player type\n\n"},
        {"Player_SetFixedSpeed(2, 12.25)",
         "<script> Player_SetFixedSpeed(2, 12.2) - Entity 2 doesn't exist or is not of player type\n\n"},
        {"Player_SetMaxSpeed(10)", "<script> aiPlayerAircraftEntity::SetMaxSpeed() has no effect with AI-style player physics\n\n"},
        {"Player_ForceToFollowEntity(55, 2, 10)", "<script> Player_ForceToFollowEntity(55, 2) - entity not found\n\n"},
    };
    for (const auto& row : rows)
    {
        // The mark is set again for every row, so a call that wrongly reached the player's input
        // would be seen in its own row.
        Input().m_fixedSpeed = 5.0f;
        ASSERT_TRUE(Run(row.call));
        EXPECT_EQ(LastReport(), row.report) << row.call;
        EXPECT_EQ(Input().m_fixedSpeed, 5.0f) << row.call;
    }

    // These functions take -1 as the local player, while clearing the fixed speed refuses it in
    // the rows above. The string pieces are joined without a space, which is fine because Lua
    // needs no separator between two calls.
    ASSERT_TRUE(Run("Player_SetTakeoffTargetSpeed(-1, 45) Player_SetMinTakeoffSpeed(-1, 20)"
                    "Player_AllowSetSpeedInAir(-1, true) Player_DisableTaxiingSnapToGround(-1, true)"
                    "Player_FlyStraightAndLevelOut(true) Player_ForceToFollowEntity(2, 1.5, 20)"));
    EXPECT_EQ(Input().m_takeoffTargetSpeed, 45.0f);
    EXPECT_EQ(Input().m_minTakeoffSpeed, 20.0f);
    EXPECT_TRUE(Input().m_allowTakeoffSpeedInAir);
    EXPECT_EQ(player->m_taxiingSnapDisabled, 1);
    EXPECT_TRUE(Input().m_flyStraightAndLevel);
    EXPECT_EQ(player->m_forcedFollowId, 2);
    EXPECT_EQ(player->m_forcedFollowStrength, 1.5f);
    EXPECT_EQ(player->m_forcedFollowThreshold, 20.0f);
    // A strength of 0 ends the following: the id goes back to -1 even though entity 2 exists and
    // was named.
    ASSERT_TRUE(Run("Player_ForceToFollowEntity(2, 0, 20)"));
    EXPECT_EQ(player->m_forcedFollowId, -1);
}

TEST_F(PlayerScriptFunctions, FlightControlsHitEffectAndSpeedMatching)
{
    // Warspeed is held as a number in the controls; 1 answers true and 0 answers false. It is set
    // here by hand because no flight update runs.
    Controls().m_controls.m_warspeed = 1.0f;
    EXPECT_EQ(Eval("Player_IsWarspeeding()"), "true");
    Controls().m_controls.m_warspeed = 0.0f;
    EXPECT_EQ(Eval("Player_IsWarspeeding()"), "false");

    // All four values differ from zero, so the test can tell what is cleared. The stick and rudder
    // go to 0 and the throttle stays at 0.75, so the aircraft does not lose power when a script
    // clears its controls.
    Controls().m_controls.pitch = 0.5f;
    Controls().m_controls.roll = -0.25f;
    Controls().m_controls.yaw = 1.0f;
    Controls().m_controls.throttle = 0.75f;
    ASSERT_TRUE(Run("Player_ClearControls()"));
    EXPECT_EQ(Controls().m_controls.pitch, 0.0f);
    EXPECT_EQ(Controls().m_controls.roll, 0.0f);
    EXPECT_EQ(Controls().m_controls.yaw, 0.0f);
    EXPECT_EQ(Controls().m_controls.throttle, 0.75f);

    // The strength is mapped onto 0.1 to 0.5: strength 0 gives 0.1, 0.5 gives 0.3 and 1 gives 0.5.
    // Even the weakest hit therefore shows some effect.
    for (const float strength : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(Eval("Player_TriggerHitEffect(" + std::to_string(strength) + ")"), "true");
        EXPECT_FLOAT_EQ(gfxFullScreenEffects_GetState().damageTarget, 0.1f + 0.4f * strength);
    }

    ASSERT_TRUE(Run("SetSpeedMatchingStrength(0.25)"));
    EXPECT_EQ(aiPlayerSupport_GetSpeedMatchingParams().InterpolationStrength, 0.25f);
}

// The cone takes the vector from the entity to the player: an entity behind the player's nose
// direction is in it, one ahead is not.
TEST(aiScriptAttackCone, UsesTheVectorFromTheEntityToThePlayer)
{
    // The scalar part comes first, so this is the identity rotation and the nose points along +z.
    const maQuaternion noseZ(1.0f, 0.0f, 0.0f, 0.0f);
    const maVector3D origin(0.0f, 0.0f, 0.0f);
    // An entity is inside when its distance is below the range and the cosine of its angle is
    // above the cosine of the limit, with angles in radians. From (-50, 0, -50) the vector to the
    // player is (50, 0, 50), 45 degrees or about 0.785 off the nose: outside a limit of 0.7,
    // inside one of 0.8. At exactly 100 m, a range of 100 is not enough. Limits beyond a right
    // angle work too, since the cosine of 1.6 is slightly negative.
    const struct
    {
        maVector3D entity;
        float angle;
        float range;
        bool inside;
    } rows[] = {
        {{0.0f, 0.0f, -100.0f}, 0.3f, 200.0f, true},
        {{0.0f, 0.0f, 100.0f}, 0.3f, 200.0f, false},
        {{0.0f, 0.0f, -100.0f}, 0.3f, 100.0f, false},  // not below the range
        {{0.0f, 0.0f, -100.0f}, 0.3f, 100.5f, true},
        {{-50.0f, 0.0f, -50.0f}, 0.7f, 200.0f, false}, // 45 degrees off
        {{-50.0f, 0.0f, -50.0f}, 0.8f, 200.0f, true},
        {{100.0f, 0.0f, 0.0f}, 1.6f, 200.0f, true},    // abeam: cos 90 > cos 1.6
        {{100.0f, 0.0f, 0.0f}, 1.5f, 200.0f, false},
    };
    // The function needs only positions and an orientation, so it is tested without entities or a
    // script state.
    for (const auto& row : rows)
        EXPECT_EQ(aiScript_WithinAttackCone(origin, noseZ, row.entity, row.angle, row.range), row.inside)
            << row.entity.x << "," << row.entity.z << " angle " << row.angle << " range " << row.range;
}

TEST_F(PlayerScriptFunctions, AttackConeThroughTheScripts)
{
    // Entity 1 is 100 m behind the player, well within 200, and entity 2 at the same distance
    // ahead fails on the angle alone.
    EXPECT_EQ(Eval("Player_WithinAttackCone(1, 0.3, 200)"), "true");
    EXPECT_EQ(Eval("Player_WithinAttackCone(2, 0.3, 200)"), "false");
    EXPECT_EQ(Eval("Player_WithinAttackCone(7, 0.3, 200)"), "false");
    // An unknown entity answers false and is reported. This text ends in a single line break where
    // most others here end in two, so it has to be compared as it stands.
    EXPECT_EQ(LastReport(), "<script> Player_WithinAttackCone(7) - Invalid id.\n");
}

// Without a local player aircraft every function that acts on it reports and answers its default.
TEST_F(PlayerScriptFunctions, WithoutALocalPlayerEachReportsAndAnswersItsDefault)
{
    // Only the role of local player is taken away; the aircraft and its input stay, which is why
    // they can still be examined at the end.
    meGameState::GetInstance()->SetPlayerEntityId(-1);
    // The defaults are not all alike: releasing the attack tokens answers true even with no
    // player, since nothing is left held. Ids that are valid elsewhere are used, so a missing
    // entity cannot be the cause of a report.
    const struct
    {
        const char* call;
        const char* result;
    } rows[] = {
        {"Player_IsWarspeeding()", "false"},
        {"Player_GetAttackTokenForTarget(1)", "false"},
        {"Player_ReleaseAllAttackTokens()", "true"},
        {"Player_EnableControls(false)", ""},
        {"Player_EnableSingleControl('Pitch', false)", ""},
        {"Player_GetControlHoldTime('Pitch')", "0"},
        {"Player_ClearControls()", ""},
        {"Player_FlyStraightAndLevelOut(true)", ""},
        {"Player_ForceToFollowEntity(2, 1, 1)", ""},
        {"Player_SetTakeoffTargetSpeed(0, 1)", ""},
        {"Player_SetMinTakeoffSpeed(0, 1)", ""},
        {"Player_DisableTaxiingSnapToGround(0, true)", ""},
        {"Player_AllowSetSpeedInAir(0, true)", ""},
        {"Player_WithinAttackCone(1, 1, 1000)", "false"},
    };
    for (const auto& row : rows)
    {
        // Emptied for every row, so the count of one below belongs to this call alone.
        dsDebugMessage::GetInstance()->Clear();
        EXPECT_EQ(Eval(row.call), row.result) << row.call;
        // Exactly one report is asked for, and the check is fatal because the next line reads the
        // last one.
        ASSERT_EQ(Reports().size(), 1u) << row.call;
        EXPECT_NE(LastReport().find("no local player aircraft"), std::string::npos) << LastReport();
    }
    // Nothing changed on the aircraft that is no longer the local player.
    for (int32_t i = 0; i < PlayerInputType_Count; ++i)
        EXPECT_NE(Input().m_controls[i].state, aiPlayerControl_Disabled) << i;
    // The id is still -1, so the request to follow entity 2 was dropped as well.
    EXPECT_EQ(player->m_forcedFollowId, -1);
    EXPECT_FALSE(Input().m_flyStraightAndLevel);
}
// The camera and full-screen effect functions store what they are given in the camera and
// effect services.
class CameraScriptFunctions : public PlayerScriptFunctions
{
protected:
    // Effects, camera blends and hand-held modes are reached through free functions and live
    // outside the fixture, so they are brought to a known state before each test.
    void SetUp() override
    {
        PlayerScriptFunctions::SetUp();
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
        twAddHandyCamModes({"Default", "AceKill"});
        // The modes have to be added first, because this selects one of them by name.
        gfxCamera_GetHandyCamManipulator()->SetModeByName("Default");
    }
    // Undoes the shared camera state before the base fixture takes down the world.
    void TearDown() override
    {
        gfxFullScreenEffects_ResetAll();
        gfxCamera_ResetBlends();
        twRemoveHandyCamModes();
        // The clip planes go back to 1 and 10000. The field of view test changes them and itself
        // expects a far plane of 10000 at its start.
        gfxCamera_SetClipPlanes(1.0f, 10000.0f);
        PlayerScriptFunctions::TearDown();
    }
    // Returns a reference to the shared state, so each use sees what the latest script call left
    // there.
    static const gfxFullScreenEffectsState& Effects() { return gfxFullScreenEffects_GetState(); }
};

TEST_F(CameraScriptFunctions, FieldOfViewAndClipPlanes)
{
    // The arguments are the first angle, the last angle, the duration and an integer for the kind
    // of change.
    ASSERT_TRUE(Run("SetFOVOverTime(60, 30, 2, 3)"));
    // Degrees in, radians out: the change starts at its first value.
    const gfxFOVCameraManipulator* fov = gfxCamera_GetFOVManipulator();
    EXPECT_TRUE(fov->IsActive());
    EXPECT_EQ(fov->GetDuration(), 2.0f);
    // No time has passed, so the field of view is still the first value: 60 degrees, or about
    // 1.047 radians.
    EXPECT_FLOAT_EQ(gfxCamera_GetFieldOfView(), 60.0f * 0.017453292f);

    // Each call sets one plane and has to carry the other over: the far plane stays at 10000 here,
    // and the near plane keeps 2.5 when the far one is set next.
    ASSERT_TRUE(Run("SetNearClip(2.5)"));
    EXPECT_EQ(gfxCutsceneCamera_GetState().nearPlane, 2.5f);
    EXPECT_EQ(gfxCutsceneCamera_GetState().farPlane, 10000.0f);
    ASSERT_TRUE(Run("SetFarClip(5000)"));
    EXPECT_EQ(gfxCutsceneCamera_GetState().nearPlane, 2.5f);
    EXPECT_EQ(gfxCutsceneCamera_GetState().farPlane, 5000.0f);
    ASSERT_TRUE(Run("ShowSpeedLines(true)"));
    EXPECT_TRUE(Effects().speedLines);
}

// One remembered mode: popping twice selects it both times; an unknown name changes nothing.
TEST_F(CameraScriptFunctions, HandHeldModesRememberOneLevel)
{
    // Selecting this mode remembers the one it replaces, Default, and the pop returns to it.
    ASSERT_TRUE(Run("Camera_SetHandyCamMode('AceKill')"));
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "AceKill");
    ASSERT_TRUE(Run("Camera_PopHandyCamMode()"));
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "Default");
    // A second pop does not swap back to AceKill, because popping leaves the remembered mode as it
    // is.
    ASSERT_TRUE(Run("Camera_PopHandyCamMode()"));
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "Default");
    // Noted before the failing call, so the last check can show that an unknown name does not
    // overwrite the remembered mode. A later pop would otherwise lead to the wrong one.
    const gfxHandyCamMode* previous = gfxCamera_GetHandyCamManipulator()->GetPreviousMode();
    ASSERT_TRUE(Run("Camera_SetHandyCamMode('Wobbly')"));
    EXPECT_EQ(LastReport(), "<script> Camera_SetHandyCamMode(Wobbly) - mode not found\n\n");
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "Default");
    EXPECT_EQ(gfxCamera_GetHandyCamManipulator()->GetPreviousMode(), previous);
}

// Each pass selection with what it leaves of the ace-kill red mist.
TEST_F(CameraScriptFunctions, DepthOfFieldAndRadialBlurSwitchTheAceKillEffectOff)
{
    // One blur pass is selected at a time. Choosing depth of field or radial blur switches the red
    // mist off, and choosing none lets it back on.
    const struct
    {
        const char* call;
        int32_t pass;
        bool mistEnabled;
    } rows[] = {
        {"SetDepthOfFieldActive(true)", gfxBlurMode_DepthOfField, false},
        {"SetDepthOfFieldActive(false)", gfxBlurMode_None, true},
        {"SetRadialBlurActive(true)", gfxBlurMode_RadialBlur, false},
        {"SetRadialBlurActive(false)", gfxBlurMode_None, true},
        {"StartRadialBlurInterpolation(1, 0.5, 2)", gfxBlurMode_RadialBlur, false},
    };
    for (const auto& row : rows)
    {
        gfxFullScreenEffects_SetBlurMode(gfxBlurMode_None);
        // The mist starts in the opposite state to the one expected, so each call has to change
        // it. This matters most for the rows that switch a blur off, where the pass is already
        // none beforehand.
        gfxFullScreenAKZ_SetEnabled(!row.mistEnabled);
        ASSERT_TRUE(Run(row.call));
        EXPECT_EQ(gfxFullScreenEffects_GetBlurMode(), row.pass) << row.call;
        EXPECT_EQ(gfxFullScreenAKZ_IsEnabled(), row.mistEnabled) << row.call;
    }
    // These values come from the last row of the table, the interpolation call: its first argument
    // becomes the first blur parameter, then follow the value to reach and the time. That row has
    // to stay last.
    EXPECT_EQ(Effects().radialBlur[0], 1.0f);
    EXPECT_EQ(Effects().radialBlurValue.to, 0.5f);
    EXPECT_EQ(Effects().radialBlurValue.time, 2.0f);
    ASSERT_TRUE(Run("SetRadialBlur(1, 2, 3, 4, 5)"));
    EXPECT_EQ(std::vector<float>(Effects().radialBlur, Effects().radialBlur + 5),
              (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
    // The second of the five parameters is also the one that is animated, so setting them directly
    // updates the animated value to 2.
    EXPECT_EQ(Effects().radialBlurValue.value, 2.0f);
}

// The focus kinds: 0 a position (default origin), 1 a depth, 2 an entity (its entity id, -1 for
// an unknown placement); set at once or moved over a time.
TEST_F(CameraScriptFunctions, DepthOfFieldFocusKinds)
{
    // The move flag tells whether the values go to the running focus or to the one being moved to.
    // Distance, position and entity count only for their own kind and are filler elsewhere. An
    // empty part in a position reads as 0, so '5,,7' becomes (5, 0, 7). Target 42 does not exist,
    // yet the call still selects the entity kind, with entity -1.
    const struct
    {
        const char* call;
        bool move;
        int32_t kind;
        float distance;
        maVector3D position;
        int32_t entity;
        float range;
        float blur;
        float time;
    } rows[] = {
        {"SetDepthOfFieldParametersWithDepth(40, 5, 0.5)", false, gfxDepthOfFieldFocus_FixedDistance, 40.0f, {}, -1, 5.0f, 0.5f, 0.0f},
        {"SetDepthOfFieldParametersWithPosition('1,2,3', 6, 0.25)", false, gfxDepthOfFieldFocus_Position, 0.0f, {1.0f, 2.0f, 3.0f}, -1, 6.0f, 0.25f, 0.0f},
        {"SetDepthOfFieldParametersWithPosition('', 6, 0.25)", false, gfxDepthOfFieldFocus_Position, 0.0f, {0.0f, 0.0f, 0.0f}, -1, 6.0f, 0.25f, 0.0f},
        {"SetDepthOfFieldParametersWithTarget(2, 7, 1)", false, gfxDepthOfFieldFocus_Entity, 0.0f, {}, 2, 7.0f, 1.0f, 0.0f},
        {"SetDepthOfFieldParametersWithTarget(42, 7, 1)", false, gfxDepthOfFieldFocus_Entity, 0.0f, {}, -1, 7.0f, 1.0f, 0.0f},
        {"StartDepthOfFieldInterpolationToDepth(80, 3, 0.75, 4)", true, gfxDepthOfFieldFocus_FixedDistance, 80.0f, {}, -1, 3.0f, 0.75f, 4.0f},
        {"StartDepthOfFieldInterpolationToPosition('5,,7', 3, 0.75, 4)", true, gfxDepthOfFieldFocus_Position, 0.0f, {5.0f, 0.0f, 7.0f}, -1, 3.0f, 0.75f, 4.0f},
        {"StartDepthOfFieldInterpolationToTarget(1, 3, 0.75, 4)", true, gfxDepthOfFieldFocus_Entity, 0.0f, {}, 1, 3.0f, 0.75f, 4.0f},
    };
    for (const auto& row : rows)
    {
        // Without this a value left by an earlier row could satisfy the checks of a later one.
        gfxFullScreenEffects_ResetAll();
        ASSERT_TRUE(Run(row.call));
        const gfxDepthOfFieldFocus& focus = row.move ? Effects().moveFocus : Effects().focus;
        EXPECT_EQ(focus.kind, row.kind) << row.call;
        // Only the field that belongs to the kind is compared; what the others hold is not laid
        // down by this test.
        if (row.kind == gfxDepthOfFieldFocus_FixedDistance)
        {
            EXPECT_EQ(focus.distance, row.distance) << row.call;
        }
        if (row.kind == gfxDepthOfFieldFocus_Position)
        {
            EXPECT_EQ(focus.position.x, row.position.x) << row.call;
            EXPECT_EQ(focus.position.y, row.position.y) << row.call;
            EXPECT_EQ(focus.position.z, row.position.z) << row.call;
        }
        if (row.kind == gfxDepthOfFieldFocus_Entity)
        {
            EXPECT_EQ(focus.entityId, row.entity) << row.call;
        }
        EXPECT_EQ(row.move ? Effects().moveRange : Effects().focusRange, row.range) << row.call;
        EXPECT_EQ(row.move ? Effects().moveBlur : Effects().focusBlur, row.blur) << row.call;
        // The time exists only for a move. For values set at once the table holds 0, which is not
        // compared.
        if (row.move)
        {
            EXPECT_TRUE(Effects().moveRunning) << row.call;
            EXPECT_EQ(Effects().moveTime, row.time) << row.call;
        }
    }
    // The last row left a move running. Restoring ends it and passes on its own time of 1.5.
    ASSERT_TRUE(Run("RestoreDepthOfFieldOverTime(1.5)"));
    EXPECT_EQ(Effects().lastResetTime, 1.5f);
    EXPECT_FALSE(Effects().moveRunning);
}

// The ace-kill rows reach the mission's manager; without one nothing happens.
TEST_F(CameraScriptFunctions, AceKillRowsReachTheManager)
{
    // All the ace-kill functions of the family in one script, to be run first while no manager
    // exists. The pieces are joined into a single line, which Lua reads as separate calls.
    const char* const calls =
        "Player_EnableAceKill(false) AceKill_EnableTutorialMode(true) AceKill_StartChargingTutorialAKGauge()"
        "AceKill_PlayEnteringSound() AceKill_StateChangedEventsEnabled(true) AceKill_SetCameraPosAKActive(-1)"
        "AceKill_ResetDOFInterpolation() AceKill_SetVignettingCharging() AceKill_ResetVignetting()"
        "AceKill_SetRedMistOpacityAKActive() AceKill_ResetRedMistOpacity() AceKill_SlowDownTime() AceKill_ResetTime()"
        "AceKill_ForceEnableAKCrosshair(1, true) AceKill_StartDrainingTutorialAKGauge() AceKill_PlaySuccessSound()"
        "AceKill_EnableSwayingForEntity(1, true) AceKill_DisableWidescreenBars() AceKill_SetFOVOverTimeForCharging()"
        "AceKill_SetVignettingAKActive() AceKill_StartDOFInterpolation(2) AceKill_ForceEnd()";
    // Success means that none of the calls raised a script error for want of a manager.
    ASSERT_TRUE(Run(calls));

    aiAceKillParams params;
    aiAceKillParamSet records;
    records.params = &params;
    // The parameters are local to this test and reached through pointers, so the manager has to be
    // destroyed before they go out of scope.
    aiAceKillZoneManager& manager = *aiAceKillZoneManager::CreateInstance(aiAceKillWorld_GetGame(), records);
    // Each flag is set to a given value through the script and then read from the manager, which
    // shows that the calls now arrive.
    ASSERT_TRUE(Run("Player_EnableAceKill(false) AceKill_EnableTutorialMode(true) AceKill_StateChangedEventsEnabled(true)"));
    EXPECT_FALSE(manager.enabled);
    EXPECT_TRUE(manager.tutorialMode);
    EXPECT_TRUE(manager.scriptEventsEnabled);
    ASSERT_TRUE(Run("AceKill_PlayEnteringSound()"));
    // Playing the entering sound does more than its name says: it moves the manager to state 2
    // with its timer at 0. The success sound likewise moves it to state 4.
    EXPECT_EQ(manager.state, 2);
    EXPECT_EQ(manager.stateTimer, 0.0f);
    ASSERT_TRUE(Run("AceKill_PlaySuccessSound()"));
    EXPECT_EQ(manager.state, 4);
    ASSERT_TRUE(Run("AceKill_StartChargingTutorialAKGauge()"));
    EXPECT_TRUE(manager.tutorialGauge.active);
    // The forced end starts from state 4 with the tutorial gauge active, and has to bring both the
    // state and the gauge reading back to 0.
    ASSERT_TRUE(Run("Player_EnableAceKill(true) AceKill_ForceEnd()"));
    EXPECT_TRUE(manager.enabled);
    EXPECT_EQ(manager.state, 0);
    EXPECT_EQ(manager.GetGauge(), 0.0f);
    EXPECT_EQ(ErrorOf("AceKill_EnableSwayingForEntity(1)"), "Expected 2 parameter(s), received 1\n");
    // There is one manager for the whole program, so it is removed here; otherwise later tests
    // would find it and their ace-kill calls would act on it.
    aiAceKillZoneManager::DestroyInstance();
}
} // namespace
