// The simulation reaches the sound only through the sound hooks: every call is a no-op until the
// sound registers them, and each one then reaches its stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Scripting/AI_ScriptFunctions.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_PilotBanter.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/SO_PlaneFilter.h"
#include "Sound/SO_SoundHooks.h"
#include "Sound/SO_SoundManager.h"
#include "Sound/SO_SpeechManager.h"
#include "AI_RouteTestSupport.h"
#include "SO_TestSupport.h"

namespace
{
// These objects have static storage because the table's lambdas are plain function pointers and
// can capture nothing. The prototype is also changed during a run: registering it writes a binding
// index into its event, so SoShotEvent has to put that back before a case starts.
slEffectPrototype s_prototype{nullptr};
slEffectInstance s_effect;
gfxOceanSettings s_ocean;
// Type 0 marks a sound event and -1 in the third place means no record is bound to it yet. The
// text names the record below "/global/sound/", so it has to match the one SoShotEvent adds.
const slEffectScheduleEvent s_shot{crString("shot"), 0, -1, 0.0f};

// The prototype's one sound event, "shot", and its record under "/global/sound/" (both kept for
// the run); the event starts unbound.
const slEffectScheduleEvent& SoShotEvent()
{
    // The prototype outlives the test, so the event is added on the first call only. A second one
    // would leave the cases looking at event 0 of a longer schedule.
    slEffectSchedule& schedule = s_prototype.GetSchedule();
    if (schedule.GetEventCount() == 0)
        schedule.AddEvent() = s_shot;
    dbObjectManager* objects = dbObjectManager::Instance();
    // SetUp runs twice for each row of the table, so the record is looked up before it is added to
    // the folder.
    if (objects->FindObjectByPath("/global/sound/shot") == nullptr)
    {
        static SNV::SoundProperties* shot = new SNV::SoundProperties();
        shot->SetName("shot");
        objects->GetRootFolder()->CreateFolderPath("Global/Sound")->AddObject(shot, false);
    }
    // The binding goes back to -1 on each call. A 0 left by an earlier registration would satisfy
    // the RegisterEffectPrototype case even when no hook was called.
    schedule.GetEvent(0).userValue = -1;
    return schedule.GetEvent(0);
}

// The mission's placements with one sound placement among them (kept for the run).
const utlXmlElement* SoMissionPlacements()
{
    // The document is static because the returned root element belongs to it. The Waypoint element
    // has a foreign tag that the reader must pass over, so the case expects one placement, with id
    // 4.
    static const twXmlDocument* document =
        new twXmlDocument("<Placements><Waypoint/><SoundPlacement_Point><PlacementID>4</PlacementID>"
                          "</SoundPlacement_Point></Placements>");
    return document->Root();
}

// One row of the hook table. The same row runs without and with the hooks, so shows must answer
// false after prepare alone and true after the call; a state that already looks right beforehand
// makes the first half fail.
struct HookCase
{
    const char* name;
    // Puts the stand-in in the state the call changes (on the stand-in itself); may be null.
    void (*prepare)();
    // The call is the one step that goes through the aiSound_ functions. The other two work on the
    // sound objects directly, so a failure points at the hook and not at the preparation.
    void (*call)();
    // Whether the stand-in shows the call.
    bool (*shows)();
};

// The pause flags keep one bit per category: pausing category 3 gives 1 << 3 = 8, and pausing the
// game gives 0x1d, which is bits 0, 2, 3 and 4 without bit 1.
const HookCase kHookCases[] = {
    {"PauseCategory", nullptr, [] { aiSound_PauseCategory(3); }, [] { return soTest_PauseFlags() == 8u; }},
    // Pausing the game leaves the interface sounds (category 1) alone.
    {"PauseGame", nullptr, [] { aiSound_PauseGame(); }, [] { return soTest_PauseFlags() == 0x1du; }},
    {"ReleasePausedCategories", [] { soSoundManager::GetInstance()->SetCategoryPaused(2, true); },
     [] { aiSound_ReleasePausedCategories(); }, [] { return soTest_PauseFlags() == 0u; }},
    {"SetCategoryVolume", nullptr, [] { aiSound_SetCategoryVolume(3, 0.25f); },
     [] { return soSoundManager::GetInstance()->GetCategoryVolume(3) == 0.25f; }},
    {"BeginFadeOut", nullptr, [] { aiSound_BeginFadeOut(); },
     [] { return soSoundManager::GetInstance()->GetFadeTarget() == 0.0f && soSoundManager::GetInstance()->GetFadeRate() < 0.0f; }},
    {"EnterFrontendPhase", nullptr, [] { aiSound_EnterFrontendPhase(8); }, [] { return soTest_IsInPhase(8); }},
    {"LeaveFrontendPhase", [] { soSoundManager::GetInstance()->GetFrontendSoundManager()->EnterPhase(4); },
     [] { aiSound_LeaveFrontendPhase(4); }, [] { return !soTest_IsInPhase(4); }},
    {"StopAllSpeech", nullptr, [] { aiSound_StopAllSpeech(); },
     [] { return soSpeechManager::GetInstance()->GetStopAllCount() == 1u; }},
    {"RequestPilotBanter", nullptr, [] { aiSound_RequestPilotBanter(5, 77); },
     [] {
         // The two numbers differ, so a hook that swapped the line and the entity would be
         // noticed, and the size check catches a request that was delivered twice.
         const auto& requests = soSpeechManager::GetInstance()->GetBanterRequests();
         return requests.size() == 1 && requests[0].line == 5 && requests[0].entityId == 77;
     }},
    {"PlayPilotBanterLine", nullptr, [] { aiSound_PlayPilotBanterLine(2, 9); },
     [] {
         const auto& lines = soSpeechManager::GetInstance()->GetBanterLines();
         return lines.size() == 1 && lines[0].line == 2 && lines[0].value == 9;
     }},
    {"CreateMissionBanter", nullptr, [] { aiSound_CreateMissionBanter(); }, [] { return soPilotBanter::GetInstance() != nullptr; }},
    {"DestroyMissionBanter", [] { soPilotBanter::CreateInstance(); }, [] { aiSound_DestroyMissionBanter(); },
     [] { return soPilotBanter::GetInstance() == nullptr; }},
    {"EnablePlaneFilter", nullptr, [] { aiSound_EnablePlaneFilter(true); }, [] { return soPlaneFilter_Get().on; }},
    {"SetPlaneFilterParameter0", nullptr, [] { aiSound_SetPlaneFilterParameter0(12500.0f); },
     [] { return soPlaneFilter_Get().parameter0 == 12500.0f; }},
    {"RegisterEffectPrototype", [] { soParticleManager::CreateInstance(); },
     [] { aiSound_RegisterEffectPrototype(&s_prototype); },
     [] { return s_prototype.GetSchedule().GetEvent(0).userValue == 0; }},
    {"UnregisterEffectPrototype",
     [] { soParticleManager::CreateInstance()->RegisterEffectPrototype(&s_prototype); },
     [] { aiSound_UnregisterEffectPrototype(&s_prototype); },
     [] { return s_prototype.GetSchedule().GetEvent(0).userValue == -1; }},
    {"EffectEvent", nullptr, [] { aiSound_EffectEvent(&s_effect, &s_shot); },
     [] { return soSound_GetEffectHandler().soundEventCount == 1u; }},
    {"EffectFinished", nullptr, [] { aiSound_EffectFinished(&s_effect); },
     [] { return soSound_GetEffectHandler().finishedCount == 1u; }},
    {"ReadSoundPlacements", [] { soPlacementManager::CreateInstance(); },
     [] { aiSound_ReadSoundPlacements(SoMissionPlacements()); },
     [] {
         // The manager was made by prepare, so it can be read in the unregistered half as well,
         // where it must still hold no placement.
         const soPlacementManager* placements = soPlacementManager::GetInstance();
         return placements->GetPlacementCount() == 1 && placements->GetPlacement(0)->placementId == 4;
     }},
    {"SetOcean", [] { soOcean::CreateInstance(); }, [] { aiSound_SetOcean(&s_ocean); },
     [] { return soOcean::GetInstance()->GetOcean() == &s_ocean; }},
    {"SetEngineSound",
     [] {
         // The handler for entity 3 and its engine component must exist before the call, because
         // shows reads them in both halves. In the unregistered half the component must still be
         // enabled.
         soEntityEffectsHandler* plane =
             soEntityEffectsListener::CreateInstance()->AddHandler(soEntityEffectsListener::Store_Planes, 3);
         plane->SetComponent(soEntityEffectsHandler::Component_Engine, new soEngineComponent(soComponentSetup(), nullptr, false));
     },
     [] { aiSound_SetEngineSound(3, false); },
     [] {
         const soEntityEffectsHandler* plane = soEntityEffectsListener::GetInstance()->GetHandler(3);
         return !plane->GetComponent(soEntityEffectsHandler::Component_Engine)->m_enabled;
     }},
};

// Rebuilds the sound objects from nothing, so SetUp can be called again in the middle of a test as
// well as by the framework.
class SoundHooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook table is shared by the whole process and the half that ran before may have
        // filled it, so it is emptied before anything else is rebuilt.
        soSound_UnregisterHooks();
        soParticleManager::DestroyInstance();
        // The old object is destroyed before the new one is built. Assigning the make_unique
        // result alone would construct the second while the first still existed.
        m_sound.reset();
        m_sound = std::make_unique<soTestSoundManager>();
        soPlacementManager::DestroyInstance();
        soOcean::DestroyInstance();
        soEntityEffectsListener::DestroyInstance();
        soSpeechManager::DestroyInstance();
        soSpeechManager::CreateInstance();
        soPilotBanter::DestroyInstance();
        // The plane filter is a single global value with no instance to destroy. Assigning a
        // default one removes the switch and the parameter that an earlier case set.
        soPlaneFilter_Get() = soPlaneFilter();
        SoShotEvent();
        // The effect handler keeps its counters from case to case, while the cases expect exactly
        // one event or one finish, so both start at 0 here.
        soSound_GetEffectHandler().soundEventCount = 0;
        soSound_GetEffectHandler().finishedCount = 0;
    }
    void TearDown() override
    {
        soOcean::DestroyInstance();
        soEntityEffectsListener::DestroyInstance();
        soPlacementManager::DestroyInstance();
        soParticleManager::DestroyInstance();
        m_sound.reset();
        soSound_UnregisterHooks();
        soPilotBanter::DestroyInstance();
        soSpeechManager::DestroyInstance();
    }

    std::unique_ptr<soTestSoundManager> m_sound;
};

TEST_F(SoundHooks, EachCallReachesItsStandInOnlyOnceRegistered)
{
    // Each row runs unregistered first and then registered, with the same preparation, so the only
    // difference between the two results is the registration.
    for (const HookCase& c : kHookCases)
    {
        SCOPED_TRACE(c.name);
        for (const bool registered : {false, true})
        {
            // The framework calls SetUp once per test, but each half of each row needs its own
            // fresh objects, so the loop calls it again.
            SetUp();
            if (registered)
                soSound_RegisterHooks();
            if (c.prepare != nullptr)
                c.prepare();
            c.call();
            // The expected value is the registration flag itself: false must leave the state
            // untouched and true must show it changed.
            EXPECT_EQ(c.shows(), registered) << (registered ? "the registered hook did not reach the sound"
                                                            : "a call without the sound's hooks reached the sound");
        }
    }
}

// Schedule events of other types than 0 are plain events, no sounds; no event is nothing.
TEST_F(SoundHooks, OnlyEffectEventsOfTypeZeroAreSounds)
{
    soSound_RegisterHooks();
    for (const int32_t type : {1, 2, 3})
    {
        // These events carry a text like a sound event does. Their type alone has to keep them
        // away from the handler.
        const slEffectScheduleEvent plain{crString("LoopPoint"), type, -1, 0.0f};
        aiSound_EffectEvent(&s_effect, &plain);
    }
    aiSound_EffectEvent(&s_effect, nullptr);
    // Three plain events and one null event have been sent by now, and the handler has counted
    // none of them.
    EXPECT_EQ(soSound_GetEffectHandler().soundEventCount, 0u);
    const slEffectScheduleEvent empty{crString(""), 0, -1, 0.0f};
    // An empty text still counts as a sound event, because the choice here rests on the type and
    // not on the name.
    aiSound_EffectEvent(&s_effect, &empty);
    EXPECT_EQ(soSound_GetEffectHandler().soundEventCount, 1u);
}

TEST_F(SoundHooks, NoSpeechManagerMakesSpeechCallsNoOps)
{
    soSound_RegisterHooks();
    // The hooks stay registered while their receiver is gone, so the calls below do reach the
    // sound's functions and those must cope with a missing manager.
    soSpeechManager::DestroyInstance();
    aiSound_StopAllSpeech();
    aiSound_RequestPilotBanter(1, 2);
    aiSound_PlayPilotBanterLine(3, 4);
    // The calls must not bring a manager into being either.
    EXPECT_EQ(soSpeechManager::GetInstance(), nullptr);
}

TEST_F(SoundHooks, RegisteringTwiceIsRegisteringOnce)
{
    soSound_RegisterHooks();
    soSound_RegisterHooks();
    aiSound_RequestPilotBanter(5, 77);
    EXPECT_EQ(soSpeechManager::GetInstance()->GetBanterRequests().size(), 1u);
    // Registering also adds the sound's script functions. The count is taken after two
    // registrations, so a third that appended the family again would change it.
    const size_t count = aiScriptFunctions_GetCount();
    soSound_RegisterHooks();
    EXPECT_EQ(aiScriptFunctions_GetCount(), count);
}

// Another listener set in the sound's place stays when the sound leaves.
void ForeignStopAll()
{
}

TEST_F(SoundHooks, UnregisteringClearsOnlyTheSoundsOwnHooks)
{
    soSound_RegisterHooks();
    // One slot is overwritten after the registration, which leaves a table owned partly by the
    // sound and partly by someone else.
    aiSound_GetHooks().stopAllSpeech = &ForeignStopAll;
    soSound_UnregisterHooks();
    EXPECT_EQ(aiSound_GetHooks().stopAllSpeech, &ForeignStopAll);
    EXPECT_EQ(aiSound_GetHooks().pauseCategory, nullptr);
    EXPECT_EQ(aiSound_GetHooks().effectEvent, nullptr);
    // The foreign function is removed by hand, since the unregistering in SetUp and TearDown
    // leaves it in place, as just shown.
    aiSound_GetHooks().stopAllSpeech = nullptr;
}

TEST_F(SoundHooks, TheSoundScriptFamilyComesWithTheSound)
{
    // The size without the sound is also the index of the first entry the sound adds. It is used
    // below to look at both ends of the added family.
    const size_t without = aiScriptFunctions_GetCount();
    EXPECT_EQ(aiScriptFunctions_Find("VO_Play"), nullptr);
    soSound_RegisterHooks();
    EXPECT_EQ(aiScriptFunctions_GetCount(), without + aiScriptFunctions_GetSoundFamily().size());
    const aiScriptFunctionEntry* entry = aiScriptFunctions_Find("VO_Play");
    ASSERT_NE(entry, nullptr);
    // Last in the table: the families below it keep their places.
    EXPECT_EQ(aiScriptFunctions_GetEntry(without), aiScriptFunctions_Find(aiScriptFunctions_GetSoundFamily()[0].name));
    // One past the last added entry the lookup gives null, so nothing was appended behind the
    // family.
    EXPECT_EQ(aiScriptFunctions_GetEntry(without + aiScriptFunctions_GetSoundFamily().size()), nullptr);
    soSound_UnregisterHooks();
    EXPECT_EQ(aiScriptFunctions_Find("VO_Play"), nullptr);
    EXPECT_EQ(aiScriptFunctions_GetCount(), without);
}
} // namespace
