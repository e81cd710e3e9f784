/*
 * Runs world, camera, fade, smoke trail, landmark and crew animation calls as Lua text and checks
 * the state they leave in the engine's shared objects. The fixture creates those objects, resets
 * the ones that outlive a test, adds five entities and starts the script runner last. A test then
 * runs a call and reads the result through World, Screen, Scale, a plane's effect handler or the
 * last script report. Much of that state is global, so TearDown resets or destroys it and puts the
 * cutscene hooks back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "AI_EntityManagerTestSupport.h"
#include "AI_ScriptFamilyTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Scene/Environmental/GFX_WorldAppearance.h"
#include "Metagame/State/ME_GameState.h"
#include "TW_TestSupport.h"

namespace
{
// The list lives in a function static because the hook that fills it is a plain function pointer
// and cannot carry the fixture. It therefore outlasts a test, and SetUp has to clear it.
std::vector<std::pair<int32_t, int32_t>>& Streamed()
{
    static std::vector<std::pair<int32_t, int32_t>> streamed;
    return streamed;
}
// Stands in for the cutscene manager's plane streaming hook and keeps the arguments of each call
// in order.
void RecordStream(int32_t planeType, int32_t variant) { Streamed().emplace_back(planeType, variant); }
} // namespace

// Entities: 0 an active AI aircraft (placement 100, plane type 7), 1 a dead aircraft (101),
// 2 a building (102), 3 a landmark named "tower" (103), 4 an inactive aircraft (104); the time
// manager, the plane effects and the cutscene manager; the function table bound.
class aiScriptWorldFunctions : public EntityManagerTest
{
protected:
    // World appearance and full-screen state are reset before use, since the tests count from
    // zero: two contrast steps of 0.1 must give exactly 0.2, and the fade counter must start at 0.
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        dsDebugMessage::CreateInstance();
        coTimeManager::CreateInstance();
        gfxPlaneEffectsListener::CreateInstance();
        gfxWorldAppearance_Reset();
        gfxFullScreenEffects_ResetAll();
        AddAircraft(true);
        // Active by status but flagged dead, so this plane differs from the inactive one added
        // last; the smoke trail test needs both cases.
        AddAircraft(true)->m_stateFlags |= aiEntityFlag_Dead;
        Add({aiEntityType_Building});
        Add({aiEntityType_LandMark})->SetName("tower");
        AddAircraft(false);
        // Scripts use 100 to 104, the entity table 0 to 4. The ranges are apart, so it shows which
        // of the two a function takes.
        for (size_t i = 0; i < m_entities.size(); ++i)
            m_entities[i]->m_placementID = int32_t(100 + i);
        // The value the streaming hook is expected to receive as its plane type for entity 0.
        m_entities[0]->swarmActorID = 7;
        aiEntityManager& entities = Build();
        // Entity 4 is left out on purpose, so it stays inactive.
        for (int32_t id : {0, 1, 2, 3})
            entities.ActivateEntity(id);
        aiCutsceneManager::CreateInstance();
        // A copy taken before the hook is replaced; TearDown writes it back.
        m_savedHooks = aiCutsceneManager_GetHooks();
        aiCutsceneManager_GetHooks().preStreamPlane = &RecordStream;
        Streamed().clear();
        m_script = std::make_unique<twScriptRunner>();
    }
    // The script runner goes first, while the objects its functions reach still exist. The hooks
    // are restored so that RecordStream is not left installed for other tests.
    void TearDown() override
    {
        m_script.reset();
        aiCutsceneManager_GetHooks() = m_savedHooks;
        aiCutsceneManager::DestroyInstance();
        EntityManagerTest::TearDown();
        gfxWorldAppearance_Reset();
        gfxFullScreenEffects_ResetAll();
        gfxPlaneEffectsListener::DestroyInstance();
        coTimeManager::DestroyInstance();
        dsDebugMessage::DestroyInstance();
    }

    // Adds a plane at full health and returns a pointer that m_entities owns. It stays valid while
    // the list grows, because the list holds unique pointers. Only usable before Build, as SetUp
    // does it.
    aiEntity* AddAircraft(bool active)
    {
        auto aircraft = std::make_unique<aiAircraftEntity>();
        aircraft->type = aiEntityType_ComplexAIAircraft;
        // The id is the index the plane is about to get, so it has to be taken before the
        // push_back.
        aircraft->entityID = uint32_t(m_entities.size());
        aircraft->SetName(("plane" + std::to_string(m_entities.size())).c_str());
        aircraft->currentHealth = aircraft->maxHealth = 100.0f;
        aircraft->SetStatus(active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        m_entities.push_back(std::move(aircraft));
        return m_entities.back().get();
    }
    static void ClearReports() { dsDebugMessage::GetInstance()->Clear(); }
    static gfxWorldAppearance& World() { return gfxWorldAppearance_Get(); }
    static const gfxFullScreenEffectsState& Screen() { return gfxFullScreenEffects_GetState(); }
    // Reads the requested scale, so a test sees the effect of a call at once, without advancing
    // the time manager.
    static float Scale(coTimeScale which) { return coTimeManager::GetInstance()->GetRequestedScale(which); }

    twScopedEnvironment m_environment{{"tests", "-serve"}};
    std::unique_ptr<twScriptRunner> m_script;
    aiCutsceneHooks m_savedHooks;
};

// The 44 effect and world rows added to the cutscene family, with their kinds and results.
TEST_F(aiScriptWorldFunctions, EveryRowTakesItsKindsAndReturnsItsResults)
{
    // Each row holds the name, one letter per argument and the number of results. For example
    // "innn" stands for four arguments and an empty text for none.
    const twScriptRow rows[] = {
        {"_Cutscene_AddBasicShake", "s", 1},
        {"Effect_SetPosition", "innn", 0},
        {"_Effect_SetPositionUsingVector", "is", 0},
        {"Effect_GetActive", "i", 1},
        {"Effect_SetActive", "ib", 0},
        {"Effect_SetLooping", "ib", 0},
        {"Effect_SetCurrentTime", "in", 0},
        {"Effect_SetStartTimeInEffect", "in", 0},
        {"_Effect_CreateNamedEffect", "ss", 0},
        {"FullScreenFadeInDefault", "", 0},
        {"FullScreenFadeIn", "n", 0},
        {"FullScreenFadeOutDefault", "", 0},
        {"FullScreenFadeOut", "n", 0},
        {"World_SetTimeDilation", "n", 0},
        {"World_ResetTimeDilation", "n", 0},
        {"World_SetContrast", "n", 0},
        {"World_SetBrightness", "n", 0},
        {"World_SetVignettingProperites", "nn", 0},
        {"World_SetVignettingProperitesOverTime", "nnn", 0},
        {"World_SetVignettingOpacityOverTime", "nn", 0},
        {"World_SetVignettingSizeOverTime", "nn", 0},
        {"World_SetRedMistOpacityOverTime", "nn", 0},
        {"PilotPlayAnimationOnce", "iis", 0},
        {"PilotPlayAnimationLooped", "iis", 0},
        {"PilotPlayAnimationOnceFromTime", "iisn", 0},
        {"PilotPlayAnimationLoopedFromTime", "iisn", 0},
        {"GunnerPlayAnimationOnce", "iis", 0},
        {"GunnerPlayAnimationLooped", "iis", 0},
        {"GunnerPlayAnimationOnceFromTime", "iisn", 0},
        {"GunnerPlayAnimationLoopedFromTime", "iisn", 0},
        {"PilotRestoreDefaultAnimationBehaviour", "ii", 0},
        {"GunnerRestoreDefaultAnimationBehaviour", "ii", 0},
        {"Plane_StartSmokeTrail", "ii", 0},
        {"Plane_StopSmokeTrail", "i", 0},
        {"PlaneStartBloodSplat", "i", 0},
        {"PlaneDisableBloodSplat", "i", 0},
        {"PlaneSetBloodSplatProjection", "inn", 0},
        {"PlaneSetBloodSplatOffset", "innn", 0},
        {"PlaneSetBloodSplatEulerOrientation", "innn", 0},
        {"PlaneSetBloodSplatOffsetFromPilot", "iinnn", 0},
        {"PlaneSetBloodSplatOffsetFromGunner", "iinnn", 0},
        {"PlaneSetBloodSplatEulerOrientationFromDirection", "innnn", 0},
        {"LandMark_PlayAnimation", "i", 0},
        {"LandMark_PlayAnimationByName", "s", 0},
    };
    twCheckFamilyRows(*m_script, aiScriptFunctions_GetWorldFamily(), rows, aiScriptFamily_Cutscene);
    // The cutscene rows registered before keep their counts; _Cutscene_End takes its blend time.
    const twScriptRow cutsceneRows[] = {
        {"_Cutscene_End", "n", 1},          {"Cutscene_SetTimeScale", "n", 1}, {"Cutscene_ResetTimeScale", "", 1},
        {"PreStreamPlaneByEntityId", "i", 0}, {"_Cutscene_SetFOV", "n", 0},     {"Cutscene_CameraSway", "bnn", 0},
    };
    // These rows belong to the same family but are checked only for count and family; neither the
    // letters nor the result number is compared in this loop.
    for (const twScriptRow& row : cutsceneRows)
    {
        const aiScriptFunctionEntry* entry = aiScriptFunctions_Find(row.name);
        ASSERT_NE(entry, nullptr) << row.name;
        // The length of the letter text is the argument count: "bnn" gives 3 and the empty text
        // gives 0.
        EXPECT_EQ(entry->argumentCount, int32_t(std::strlen(row.arguments))) << row.name;
        EXPECT_EQ(entry->family, aiScriptFamily_Cutscene) << row.name;
    }
}

TEST_F(aiScriptWorldFunctions, TimeDilationSetsBothScalesWithAFloor)
{
    // Values at or below 0.0001 end at that floor, so 0, -3 and 0.00005 give the same scale, while
    // 2 shows that speeding up is allowed. The reset ignores its argument: 42 and 0 both give 1.
    // Each reset follows a different scale, so it has something to change.
    const struct
    {
        const char* call;
        float scale;
    } cases[] = {
        {"World_SetTimeDilation(0.5)", 0.5f},
        {"World_SetTimeDilation(0)", 0.0001f},
        {"World_SetTimeDilation(-3)", 0.0001f},
        {"World_SetTimeDilation(0.00005)", 0.0001f},
        {"World_ResetTimeDilation(42)", 1.0f},
        {"World_SetTimeDilation(2)", 2.0f},
        {"World_ResetTimeDilation(0)", 1.0f},
    };
    for (const auto& c : cases)
    {
        m_script->Run(c.call);
        EXPECT_FLOAT_EQ(Scale(coTimeScale_Player), c.scale) << c.call;
        EXPECT_FLOAT_EQ(Scale(coTimeScale_World), c.scale) << c.call;
    }
}

// The cutscene time scale is the world factor only, and nothing at all in a network game.
TEST_F(aiScriptWorldFunctions, CutsceneTimeScaleLeavesANetworkGameAlone)
{
    EXPECT_EQ(m_script->Eval("Cutscene_SetTimeScale(0.25)"), "true");
    EXPECT_FLOAT_EQ(Scale(coTimeScale_World), 0.25f);
    EXPECT_FLOAT_EQ(Scale(coTimeScale_Player), 1.0f);
    meGameState::GetInstance()->SetNetworkGame(true);
    // The call still answers true in a network game, so the result does not tell a script that
    // nothing was changed. The 0.25 set before has to survive this call and the reset after it.
    EXPECT_EQ(m_script->Eval("Cutscene_SetTimeScale(0.5)"), "true");
    EXPECT_EQ(m_script->Eval("Cutscene_ResetTimeScale()"), "true");
    EXPECT_FLOAT_EQ(Scale(coTimeScale_World), 0.25f);
    // Cleared before the last reset, which is thereby shown to work again once the game is no
    // longer a network game.
    meGameState::GetInstance()->SetNetworkGame(false);
    EXPECT_EQ(m_script->Eval("Cutscene_ResetTimeScale()"), "true");
    EXPECT_FLOAT_EQ(Scale(coTimeScale_World), 1.0f);
}

TEST_F(aiScriptWorldFunctions, ContrastAndBrightnessAddUp)
{
    // Each call adds to the value and does not replace it: 0.1 + 0.1 gives 0.2, and 0.5 - 0.2
    // gives 0.3 for the brightness.
    m_script->Run("World_SetContrast(0.1) World_SetContrast(0.1)");
    EXPECT_NEAR(World().contrast, 0.2f, 1e-6f);
    m_script->Run("World_SetBrightness(0.5) World_SetBrightness(-0.2)");
    EXPECT_NEAR(World().brightness, 0.3f, 1e-6f);

    // The level's stage in force takes the changes on its own values; without a stage nothing
    // but the record changes.
    gfxEnvironment::CreateInstance();
    // An environment exists now but has no stage, so the 0.5 goes into the record alone. The stage
    // set below does not receive it afterwards.
    m_script->Run("World_SetContrast(0.5)");
    EXPECT_EQ(gfxEnvironment::GetInstance()->GetCurrentStage(), nullptr);
    gfxStageSettings stage;
    stage.LightSettings.Contrast = 1.2f;
    stage.LightSettings.Brightness = -0.1f;
    gfxEnvironment::GetInstance()->SetCurrentStage(&stage);
    m_script->Run("World_SetContrast(0.25) World_SetBrightness(0.3) World_SetBrightness(0.1)");
    const gfxLightSettings& light = gfxEnvironment::GetInstance()->GetCurrentStage()->LightSettings;
    // The stage counts from its own start: 1.2 + 0.25 = 1.45, and for the brightness -0.1 + 0.3 +
    // 0.1 = 0.3.
    EXPECT_NEAR(light.Contrast, 1.45f, 1e-6f);
    EXPECT_NEAR(light.Brightness, 0.3f, 1e-6f);
    // The record holds every step since the start of the test, with or without a stage: 0.1 + 0.1
    // + 0.5 + 0.25 = 0.95.
    EXPECT_NEAR(World().contrast, 0.95f, 1e-6f);
    // Destroyed while the local stage it was given still exists.
    gfxEnvironment::DestroyInstance();
}

TEST_F(aiScriptWorldFunctions, FadesRunAtOneOverTheirTime)
{
    const gfxFadeSettings settings{4.0f, 0.5f};
    // The rate is one over the time, so 2 gives 0.5 and 0.25 gives 4; a time of 0 or less gives a
    // rate of 1 and no division by zero. A fade in starts at level 1, a fade out at 0. The default
    // forms run at 0.5 without settings; with the settings above they use 4 for the way in, rate
    // 0.25, and 0.5 for the way out, rate 2.
    const struct
    {
        const char* call;
        const gfxFadeSettings* settings;
        int32_t state;
        float level;
        float rate;
    } cases[] = {
        {"FullScreenFadeIn(0)", nullptr, gfxFade_In, 1.0f, 1.0f},
        {"FullScreenFadeIn(-2)", nullptr, gfxFade_In, 1.0f, 1.0f},
        {"FullScreenFadeIn(2)", nullptr, gfxFade_In, 1.0f, 0.5f},
        {"FullScreenFadeOut(0.25)", nullptr, gfxFade_Out, 0.0f, 4.0f},
        {"FullScreenFadeOut(0)", nullptr, gfxFade_Out, 0.0f, 1.0f},
        {"FullScreenFadeInDefault()", nullptr, gfxFade_In, 1.0f, 0.5f},
        {"FullScreenFadeOutDefault()", nullptr, gfxFade_Out, 0.0f, 0.5f},
        {"FullScreenFadeInDefault()", &settings, gfxFade_In, 1.0f, 0.25f},
        {"FullScreenFadeOutDefault()", &settings, gfxFade_Out, 0.0f, 2.0f},
    };
    int32_t requests = 0;
    for (const auto& c : cases)
    {
        // Set for each case, null included, so that one case's settings do not reach the next.
        gfxFullScreenEffects_SetFadeSettings(c.settings);
        m_script->Run(c.call);
        EXPECT_EQ(Screen().fadeKind, c.state) << c.call;
        EXPECT_FLOAT_EQ(Screen().fadeAlpha, c.level) << c.call;
        EXPECT_FLOAT_EQ(Screen().fadeRate, c.rate) << c.call;
        // The counter goes up by one with each call, even when a fade of the same kind is already
        // set.
        EXPECT_EQ(Screen().fades, ++requests) << c.call;
    }
}

TEST_F(aiScriptWorldFunctions, VignettingClampsAndBlendsOfKindSix)
{
    // Size comes first, then opacity. Both are clamped to the range 0 to 1, so 1.5 becomes 1 and
    // -0.5 becomes 0.
    m_script->Run("World_SetVignettingProperites(1.5, -0.5)");
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), 1.0f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), 0.0f);
    m_script->Run("World_SetVignettingProperites(0.3, 0.6)");
    // The size given with the timed form has no effect.
    m_script->Run("World_SetVignettingProperitesOverTime(0.9, 0.2, 3)");
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), 0.3f);
    EXPECT_EQ(Screen().vignetteSize.blends, 0);
    // A reference to the live value, so the checks after the second blend see that blend and not
    // the first.
    const gfxTimedValue& opacity = Screen().vignetteOpacity;
    EXPECT_FLOAT_EQ(opacity.from, 0.6f);
    EXPECT_FLOAT_EQ(opacity.to, 0.2f);
    EXPECT_FLOAT_EQ(opacity.time, 3.0f);
    EXPECT_EQ(opacity.blendMode, 6);
    // Each blend starts from the value the last one reached.
    gfxFullScreenEffects_Update(3.0f);
    // The update above ran the full 3 seconds, so the opacity stands at 0.2 and the new blend
    // starts there.
    m_script->Run("World_SetVignettingOpacityOverTime(0.8, 1)");
    EXPECT_FLOAT_EQ(opacity.from, 0.2f);
    EXPECT_FLOAT_EQ(opacity.to, 0.8f);
    // Only the timed calls count: the two immediate ones at the start of the test left the number
    // alone.
    EXPECT_EQ(opacity.blends, 2);
    m_script->Run("World_SetVignettingSizeOverTime(0.7, 2) World_SetRedMistOpacityOverTime(0.4, 0.5)");
    EXPECT_FLOAT_EQ(Screen().vignetteSize.from, 0.3f);
    EXPECT_FLOAT_EQ(Screen().vignetteSize.to, 0.7f);
    EXPECT_EQ(Screen().vignetteSize.blendMode, 6);
    EXPECT_FLOAT_EQ(Screen().redMistOpacity.to, 0.4f);
    EXPECT_FLOAT_EQ(Screen().redMistOpacity.time, 0.5f);
    EXPECT_EQ(Screen().redMistOpacity.blendMode, 6);
    // The opacity blend leaves the size alone, and the size blend the opacity.
    gfxFullScreenEffects_Update(2.0f);
    // The step of 2 seconds covers the longest of the three blends. The shorter ones, 1 and 0.5
    // seconds, stop at their targets and do not run past them.
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetSize(), 0.7f);
    EXPECT_FLOAT_EQ(gfxFullScreenVignetting_GetOpacity(), 0.8f);
    EXPECT_FLOAT_EQ(gfxFullScreenAKZ_GetOpacity(), 0.4f);
}

TEST_F(aiScriptWorldFunctions, SmokeTrailsOnLiveActivePlanesOnly)
{
    // Handlers are made for the dead and the inactive plane as well. Without them the checks below
    // could not look up a trail, and an empty one would prove nothing about the functions.
    gfxPlaneEffectsListener& effects = *gfxPlaneEffectsListener::GetInstance();
    for (int32_t id : {0, 1, 4})
        effects.CreateHandler(id);
    // An unknown trail type, an unknown id and an entity that is no plane are each reported with
    // their own text. A dead or inactive plane is a valid target that is skipped without a report.
    const struct
    {
        const char* call;
        const char* report; // null: none
    } cases[] = {
        {"Plane_StartSmokeTrail(100, 3)", "Plane_StartSmokeTrail(100, 3) - Invalid smoke trail type."},
        {"Plane_StartSmokeTrail(100, -1)", "Plane_StartSmokeTrail(100, -1) - Invalid smoke trail type."},
        {"Plane_StartSmokeTrail(999, 0)", "Plane_StartSmokeTrail(999, 0) - Invalid id."},
        {"Plane_StartSmokeTrail(-1, 0)", "Plane_StartSmokeTrail(-1, 0) - Invalid id."},
        {"Plane_StartSmokeTrail(102, 0)", "Plane_StartSmokeTrail(102, 0) - Entity with specified id is not a plane."},
        {"Plane_StopSmokeTrail(999)", "Plane_StopSmokeTrail(999) - Invalid id."},
        {"Plane_StopSmokeTrail(103)", "Plane_StopSmokeTrail(103) - Entity with specified id is not a plane."},
        {"Plane_StartSmokeTrail(101, 0)", nullptr},
        {"Plane_StartSmokeTrail(104, 0)", nullptr},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        m_script->Run(c.call);
        // A report carries the "<script> " prefix and a final newline. The empty text is what a
        // silent call leaves after ClearReports.
        EXPECT_EQ(twScriptLastReport(), c.report != nullptr ? std::string("<script> ") + c.report + "\n" : "")
            << c.call;
    }
    // The dead and the inactive plane got nothing.
    EXPECT_EQ(effects.GetHandler(1)->GetSmokeTrail(), "");
    EXPECT_EQ(effects.GetHandler(4)->GetSmokeTrail(), "");
    // The same trail type that the dead and the inactive plane were given, so the plane's state
    // alone makes the difference.
    m_script->Run("Plane_StartSmokeTrail(100, 0)");
    EXPECT_EQ(effects.GetHandler(0)->GetSmokeTrail(), "smoketrail_red");
    m_script->Run("Plane_StopSmokeTrail(100)");
    EXPECT_EQ(effects.GetHandler(0)->GetSmokeTrail(), "");
}

TEST_F(aiScriptWorldFunctions, LandmarkAnimationsPlayOnLandmarksOnly)
{
    // By id, a building is skipped silently and only an unknown id is reported. By name, both
    // failing lookups give the same report.
    const struct
    {
        const char* call;
        const char* report;
    } cases[] = {
        {"LandMark_PlayAnimation(103)", nullptr},
        {"LandMark_PlayAnimation(102)", nullptr},
        {"LandMark_PlayAnimation(999)", "999 - entity not found\n"},
        {"LandMark_PlayAnimationByName('tower')", nullptr},
        {"LandMark_PlayAnimationByName('entity2')",
         "LandMark_PlayAnimationByName() - Failed to find a landmark entity named [entity2]\n"},
        {"LandMark_PlayAnimationByName('nowhere')",
         "LandMark_PlayAnimationByName() - Failed to find a landmark entity named [nowhere]\n"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        m_script->Run(c.call);
        // The expected texts above already end in a newline and one more is added here, so these
        // reports end in two.
        EXPECT_EQ(twScriptLastReport(), c.report != nullptr ? std::string("<script> ") + c.report + "\n" : "")
            << c.call;
    }
    // Entity 3 appears twice, once for the id 103 and once for the name 'tower'. The list holds
    // table indices, not placement ids, and the call on building 102 added nothing.
    EXPECT_EQ(World().landmarkAnimations, (std::vector<int32_t>{3, 3}));
}

// Without the mission's crew animation list nothing is loaded: each play reports with the name
// its row gives, the placement id first.
TEST_F(aiScriptWorldFunctions, CrewAnimationsThatAreNotLoadedReport)
{
    // The name in a report can differ from the function called: the looped forms report under the
    // Once name and their FromTime forms under the Looped name. The start time is not part of the
    // text. Id 7 belongs to no entity and still gets the animation report, not one about the id.
    const struct
    {
        const char* call;
        const char* report;
    } cases[] = {
        {"PilotPlayAnimationOnce(100, 0, 'wave')", "PilotPlayAnimationOnce(100, 0, wave) - Animation not loaded!"},
        {"PilotPlayAnimationLooped(100, 1, 'wave')", "PilotPlayAnimationOnce(100, 1, wave) - Animation not loaded!"},
        {"PilotPlayAnimationOnceFromTime(100, 0, 'x', 2)", "PilotPlayAnimationOnce(100, 0, x) - Animation not loaded!"},
        {"PilotPlayAnimationLoopedFromTime(100, 0, 'x', 2)",
         "PilotPlayAnimationLooped(100, 0, x) - Animation not loaded!"},
        {"GunnerPlayAnimationOnce(100, 2, 'y')", "GunnerPlayAnimationOnce(100, 2, y) - Animation not loaded!"},
        {"GunnerPlayAnimationLooped(100, 2, 'y')", "GunnerPlayAnimationOnce(100, 2, y) - Animation not loaded!"},
        {"GunnerPlayAnimationOnceFromTime(7, 2, 'y', 1)", "GunnerPlayAnimationOnce(7, 2, y) - Animation not loaded!"},
        {"GunnerPlayAnimationLoopedFromTime(100, 2, 'y', 1)",
         "GunnerPlayAnimationLooped(100, 2, y) - Animation not loaded!"},
    };
    for (const auto& c : cases)
    {
        ClearReports();
        m_script->Run(c.call);
        EXPECT_EQ(twScriptLastReport(), std::string("<script> ") + c.report + "\n") << c.call;
    }
    // Restoring and the blood splats touch nothing and report nothing.
    ClearReports();
    m_script->Run("PilotRestoreDefaultAnimationBehaviour(100, 0) GunnerRestoreDefaultAnimationBehaviour(999, 0) "
                  "PlaneStartBloodSplat(100) PlaneSetBloodSplatOffsetFromPilot(100, 0, 1, 2, 3)");
    // Checks the whole list, since the four calls run in one script and the last report alone
    // would not cover them.
    EXPECT_TRUE(twScriptReports().empty());
}

// Pre-streaming by entity id takes the entity table's index, not a placement id.
TEST_F(aiScriptWorldFunctions, PreStreamByEntityIdTakesTheTableIndex)
{
    // The recorded pair is the swarmActorID 7 that SetUp gave entity 0, with variant 0.
    m_script->Run("PreStreamPlaneByEntityId(0)");
    // Stops the test when nothing was recorded, because the next line reads element 0.
    ASSERT_EQ(Streamed().size(), 1u);
    EXPECT_EQ(Streamed()[0], std::make_pair(7, 0));
    // 100 is entity 0's placement id but no table index.
    m_script->Run("PreStreamPlaneByEntityId(100) PreStreamPlaneByEntityId(-1)");
    EXPECT_EQ(Streamed().size(), 1u);
}

TEST_F(aiScriptWorldFunctions, BasicShakeAndEffectsWithoutAManager)
{
    // The amplitude shakes the camera's position and look-at alike, with the basic preset.
    gfxCamera_StopShake();
    // The amplitude is a single text argument. Its two numbers fill the first two axes and the
    // third stays 0, which gives 1, 2.5, 0 for the position and the same again for the look-at.
    EXPECT_EQ(m_script->Eval("_Cutscene_AddBasicShake('1, 2.5')"), "true");
    const gfxShakeCameraManipulator* shake = gfxCamera_GetShakeManipulator();
    // Exactly one layer, which holds because the shake was stopped beforehand; layer 0 is
    // therefore the one just added.
    ASSERT_EQ(shake->GetLayerCount(), 1);
    EXPECT_TRUE(shake->GetLayer(0).settings == gfxShakeLayerSettings_Basic);
    const float expected[6] = {1.0f, 2.5f, 0.0f, 1.0f, 2.5f, 0.0f};
    for (int32_t axis = 0; axis < 6; ++axis)
        EXPECT_FLOAT_EQ(shake->GetLayer(0).amplitudes[axis], expected[axis]) << axis;
    // TearDown does not touch the camera, so the test removes its own shake.
    gfxCamera_StopShake();
    // No particle-effect manager: every effect function does nothing.
    ClearReports();
    // The function still returns a value a script can test, false, and raises no error.
    EXPECT_EQ(m_script->Eval("Effect_GetActive(5)"), "false");
    m_script->Run("Effect_SetPosition(5, 1, 2, 3) _Effect_SetPositionUsingVector(5, '1,2,3') Effect_SetActive(5, true) "
                  "Effect_SetLooping(5, true) Effect_SetCurrentTime(5, 1) Effect_SetStartTimeInEffect(5, 1) "
                  "_Effect_CreateNamedEffect('smoke', '0,0,0')");
    EXPECT_TRUE(twScriptReports().empty());
}
