// The mission's cutscene manager: what a sequence changes and gives back, priorities, sleeping
// entities, skips, camera changes, keyframe methods, sequence libraries and pre-streaming.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Sequences/AI_CutsceneRTUHelper.h"
#include "AI/Sequences/DeathCutscenes/AI_DeathCutscenes.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_BinaryFile.h"
#include "Database/DB_Folder.h"
#include "FileIO/FI_TestSupport.h"
#include "Database/DB_MethodType.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CinematicCameras.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "StandardGame/CS_CutsceneExecutor.h"
#include "StandardGame/CS_SequenceData.h"
#include "TW_TestSupport.h"

namespace
{
// Plays cutscenes through the manager in a small built world and checks what it changes, what it
// restores at the end and what it asks of the engine. Plain functions set as hooks record camera
// cuts, samples and streamed planes in the globals below, which the fixture clears before each
// test. A test builds the world first, because the manager is made with it, then adds sequences,
// starts one and moves time on with Update. The last tests load demo data and run its Lua scripts,
// which have to be compiled and run before a sequence plays.
int32_t s_cameraCuts = 0;
bool s_paused = false;
std::vector<std::string> s_samples;
std::vector<std::string> s_played;
// Pairs of swarm type and skin variant, in the order in which they were streamed.
std::vector<std::pair<int32_t, int32_t>> s_streamed;
// What RequestSkin answers whatever it is asked; false plays the case of no free skin slot.
bool s_skinFree = true;

void CountCut() { ++s_cameraCuts; }
bool Paused() { return s_paused; }
// The handle is no real pointer but the name's place in s_samples counted from 1, so the first
// sample is not mistaken for null. The name "missing" fails like an absent sound and is not
// recorded.
void* MakeSample(const char* name)
{
    if (std::string(name) == "missing")
        return nullptr;
    s_samples.push_back(name);
    return reinterpret_cast<void*>(uintptr_t(s_samples.size()));
}
// Undoes the count from 1: handle 1 is s_samples[0]. A null handle would index out of the list, so
// only handles from MakeSample may come here.
void PlaySample(void* sample) { s_played.push_back(s_samples[uintptr_t(sample) - 1]); }
void Stream(int32_t type, int32_t variant) { s_streamed.emplace_back(type, variant); }
bool RequestSkin(int32_t, int32_t) { return s_skinFree; }

// A value of 1 that also changed by 1 in this frame: the moment the button goes down.
ctlInputData Press()
{
    ctlInputData data;
    data.value = 1.0f;
    data.change = 1.0f;
    return data;
}

// A sequence built in code; the records it points at live as long as it does.
struct Sequence
{
    sequenceData data;
    // Owns the section objects; the keyframes hold plain pointers to them.
    std::vector<std::unique_ptr<dbNamedObject>> sections;

    // Takes ownership of the section. The number follows the order of adding and not the start
    // time: after Make has added the closing keyframe at 10 s as number 0, a call at 0.1 s becomes
    // number 1. Use the returned reference before the next Add, which may move the keyframes.
    csSeqKeyframe& Add(float start, dbNamedObject* section = nullptr)
    {
        if (section != nullptr)
            sections.emplace_back(section);
        csSeqKeyframe keyframe;
        keyframe.startTime = start;
        keyframe.sectionObject = section;
        keyframe.keyframeNum = uint32_t(data.Keyframes.size());
        data.Keyframes.push_back(keyframe);
        return data.Keyframes.back();
    }
    // Adds a keyframe that calls a method by its text, in the form that the object manager's
    // CallMethod also takes. Add takes the new object over.
    void Call(float start, const char* text)
    {
        csMethodCall* call = new csMethodCall();
        call->MethodCall = crString(text);
        Add(start, call);
    }
};

class CutsceneTest : public LifeCycleTest
{
protected:
    // The hooks are put back to their defaults before the ones needed here are set, so nothing
    // stays from an earlier test. The cutscene manager is not made here: it needs a built world,
    // so FinishWorld makes it.
    void SetUp() override
    {
        LifeCycleTest::SetUp();
        dbObjectManager::Instance()->Clear();
        gfxHUDManager::CreateInstance();
        gfxHUDManager::GetInstance()->AddElementOf<gfxLetterbox>("Letterbox");
        // The time manager is made only if there is none yet, and m_ownsTime remembers that, so
        // that TearDown destroys no instance that someone else made.
        if (coTimeManager::GetInstance() == nullptr)
        {
            coTimeManager::CreateInstance();
            m_ownsTime = true;
        }
        gfxCutsceneCamera_Reset();
        gfxCamera_ResetBlends();
        // The pause flag is static and would otherwise pass from one test to the next.
        aiCutsceneRTUHelper::SetGamePaused(false);
        s_cameraCuts = 0;
        s_paused = false;
        s_samples.clear();
        s_played.clear();
        s_streamed.clear();
        s_skinFree = true;
        aiCutsceneHooks& hooks = aiCutsceneManager_GetHooks();
        hooks = aiCutsceneHooks();
        hooks.notifyCameraCut = &CountCut;
        hooks.isGamePaused = &Paused;
        hooks.createSample = &MakeSample;
        hooks.playSample = &PlaySample;
        hooks.preStreamPlane = &Stream;
        hooks.requestSkin = &RequestSkin;
        meGameState::GetInstance()->SetSoundEnabled(true);
    }
    // The "Letterbox" element was told to show its bars (sliding in or shown).
    static bool LetterboxBarsShown()
    {
        const gfxLetterbox* bars = gfxHUDManager::GetInstance()->FindElementOf<gfxLetterbox>("Letterbox");
        // Sliding in already counts as shown, so a check right after the start of a cutscene needs
        // no updates to let the bars arrive.
        return bars != nullptr &&
               (bars->GetState() == gfxLetterbox::kSlidingIn || bars->GetState() == gfxLetterbox::kShown);
    }
    // The cutscene manager goes first, while its hooks and the HUD still exist. Tests that have
    // destroyed it themselves come through here too, so DestroyInstance runs a second time for
    // them.
    void TearDown() override
    {
        aiCutsceneManager::DestroyInstance();
        aiCutsceneManager_GetHooks() = aiCutsceneHooks();
        gfxHUDManager::DestroyInstance();
        if (m_ownsTime)
            coTimeManager::DestroyInstance();
        gfxCamera_ResetBlends();
        LifeCycleTest::TearDown();
        dbObjectManager::Instance()->Clear();
    }

    // The player (id 0) and one entity of every other type, then the manager.
    void BuildWorld()
    {
        m_player = AddPlayer();
        // The player comes first and gets id 0. The other types follow in enum order with the
        // player's own left out, so an entity's index in m_entities is also its id.
        for (int32_t type = 0; type < aiEntityType_Count; ++type)
            if (type != aiEntityType_PlayerAircraft)
                AddEntity(aiEntityType(type));
        FinishWorld();
    }

    // Builds the entities added so far (all active) and makes the manager.
    void FinishWorld()
    {
        // Each entity is activated, so that one found inactive later must have been put to sleep
        // by a cutscene.
        aiEntityManager& entities = Build();
        for (int32_t id = 0; id < entities.GetEntityCount(); ++id)
            entities.ActivateEntity(id);
        // Id 0 is fixed here, so tests that add their own entities must add the player first.
        meGameState::GetInstance()->SetPlayerEntityId(0);
        m_cutscenes = aiCutsceneManager::CreateInstance();
    }

    // A new world for the next case of a table.
    void RebuildWorld()
    {
        // The manager goes before the sequences because it was given pointers to their data, and
        // the entity manager goes before the entities. The first round of a table comes here with
        // nothing built, so each step must also work on an empty world.
        aiCutsceneManager::DestroyInstance();
        m_sequences.clear();
        EntityManagerTest::m_manager.reset();
        m_entities.clear();
        BuildWorld();
    }

    // A sequence of the given length (one empty keyframe at that time) under the name.
    Sequence& Make(const char* name, float length = 10.0f)
    {
        // Held by pointer so that a sequence keeps its address when the list grows; the manager is
        // given the address of its data.
        m_sequences.push_back(std::make_unique<Sequence>());
        Sequence& s = *m_sequences.back();
        // The empty keyframe at the end gives the sequence its length. Without it a sequence would
        // have no keyframe to wait for.
        s.Add(length);
        m_cutscenes->AddSequence(&s.data, name);
        return s;
    }

    // True when the sequence was started, false when it was refused, for instance for an unknown
    // name or a lower priority.
    bool Play(const char* name, int32_t priority, bool inPlace = false, bool aceKill = false)
    {
        return m_cutscenes->PlaySequence(name, priority, true, false, nullptr, aceKill, inPlace, true, true);
    }

    aiEntity* EntityOfType(aiEntityType type)
    {
        for (auto& entity : m_entities)
            if (entity->type == type)
                return entity.get();
        return nullptr;
    }

    aiPlayerAircraftEntity* m_player = nullptr;
    aiCutsceneManager* m_cutscenes = nullptr;
    std::vector<std::unique_ptr<Sequence>> m_sequences;
    // True only if SetUp made the time manager, which then also has to be destroyed here.
    bool m_ownsTime = false;
};
} // namespace

// ---------------------------------------------------------------------------
// Priorities and the mend for unknown names

TEST_F(CutsceneTest, PriorityDecidesAndReplacementRunsTheEnd)
{
    // Priority 2 runs first: 1 is refused, another 2 replaces it with a warning, and after a stop
    // 2 replaces 1 without one.
    BuildWorld();
    Make("low");
    Make("high");
    Make("other");
    ASSERT_TRUE(Play("high", 2));
    EXPECT_FALSE(Play("low", 1));
    EXPECT_STREQ(m_cutscenes->GetRunningSequence()->sequenceName, "high");

    // Equal priority replaces it after the engine's warning; the first end ran in between.
    twLogCapture log;
    // Counted as a difference, because starting "high" has already made cuts of its own.
    const int32_t cutsBefore = s_cameraCuts;
    ASSERT_TRUE(Play("other", 2));
    EXPECT_NE(log.Text().find("same priority is already running"), std::string::npos);
    EXPECT_STREQ(m_cutscenes->GetRunningSequence()->sequenceName, "other");
    EXPECT_EQ(s_cameraCuts - cutsBefore, 2);  // the end of "high", the begin of "other"
    EXPECT_TRUE(m_cutscenes->IsRunning());
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsLetterboxMode());

    m_cutscenes->StopSequence();
    ASSERT_TRUE(Play("low", 1));
    // Empties the log. The warning from the replacement above would otherwise still be found by
    // the check below.
    log.Take();
    ASSERT_TRUE(Play("high", 2));
    EXPECT_EQ(log.Text().find("same priority"), std::string::npos);
    EXPECT_STREQ(m_cutscenes->GetRunningSequence()->sequenceName, "high");
}

TEST_F(CutsceneTest, UnknownNameIsRefusedAndChangesNothing)
{
    BuildWorld();
    twLogCapture log;
    EXPECT_FALSE(Play("nowhere", 2));
    EXPECT_NE(log.Text().find("TriggerSequence(nowhere, ...) was called, but sequence not found!"), std::string::npos);
    EXPECT_FALSE(m_cutscenes->IsRunning());
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    // Both the entity's own answer and the raw flag are read, since a refused start must leave
    // neither set.
    EXPECT_FALSE(m_player->IsInvulnerable() || (m_player->m_stateFlags & aiEntityFlag_Invulnerable) != 0);
    EXPECT_TRUE(m_player->IsActive());
}

TEST_F(CutsceneTest, OptionalCutsceneIsOfferedPlayedAndEnded)
{
    BuildWorld();
    Make("flyby");
    // Unknown names and running cutscenes refuse the offer.
    EXPECT_FALSE(m_cutscenes->TriggerOptional("nowhere"));
    EXPECT_FALSE(m_cutscenes->IsOptionalRunning());
    // An offer alone plays nothing: it only stores the name, and the sequence starts with
    // PlayOptional.
    ASSERT_TRUE(m_cutscenes->TriggerOptional("flyby"));
    EXPECT_TRUE(m_cutscenes->IsOptionalRunning());
    EXPECT_FALSE(m_cutscenes->IsSequenceRunning());
    EXPECT_STREQ(m_cutscenes->GetOptionalName().c_str(), "flyby");
    // Held: it plays (once); released: it stops and the offer ends.
    ASSERT_TRUE(m_cutscenes->PlayOptional());
    EXPECT_FALSE(m_cutscenes->PlayOptional());
    EXPECT_TRUE(m_cutscenes->IsSequenceRunning());
    EXPECT_TRUE(m_cutscenes->IsOptionalRunning());
    // While the optional sequence plays, a new offer is refused, even one for the same name.
    EXPECT_FALSE(m_cutscenes->TriggerOptional("flyby"));
    m_cutscenes->StopOptional();
    EXPECT_FALSE(m_cutscenes->IsSequenceRunning());
    EXPECT_FALSE(m_cutscenes->IsOptionalRunning());
    // A played sequence that ends by itself ends the offer too.
    ASSERT_TRUE(m_cutscenes->TriggerOptional("flyby"));
    ASSERT_TRUE(m_cutscenes->PlayOptional());
    // Stopping the sequence directly, and not through StopOptional, must still end the offer;
    // otherwise it would stay open with nothing playing.
    m_cutscenes->StopSequence();
    EXPECT_FALSE(m_cutscenes->IsOptionalRunning());
}

TEST_F(CutsceneTest, DyingPlayerWithDeathEffectRefuses)
{
    BuildWorld();
    Make("intro");
    // It takes both the dying flag and the mission's death effect to refuse. The flag stays set
    // below while the setting is switched off, and the same call then succeeds.
    m_player->m_stateFlags |= aiEntityFlag_Dying;
    EXPECT_FALSE(Play("intro", 2));
    meGameState::GetRunningMissionSettings()->playerDeathEffect = false;
    EXPECT_TRUE(Play("intro", 2));
    // The mission settings are shared with other tests, so the value is put back. The checks above
    // are EXPECTs, so this line is reached even if one of them fails.
    meGameState::GetRunningMissionSettings()->playerDeathEffect = true;
}

// ---------------------------------------------------------------------------
// Begin and end as one table

TEST_F(CutsceneTest, EveryEndGivesBackWhatTheBeginChanged)
{
    enum Ending
    {
        Skip,
        Replacement,
        ScriptEnd,
        TracksEnd,
    };
    struct Case
    {
        const char* name;
        Ending ending;
        bool aceKill;
        bool network;
    };
    // Each way to end runs through the same checks afterwards. The tracks-end case is also the
    // ace-kill one, and the last case repeats the skip in a network game.
    const Case cases[] = {{"skip", Skip, false, false},
                          {"replacement", Replacement, false, false},
                          {"script end", ScriptEnd, false, false},
                          {"tracks end", TracksEnd, true, false},
                          {"network skip", Skip, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RebuildWorld();
        meGameState::GetInstance()->SetNetworkGame(c.network);
        // A skip time of 0 makes a skip end the sequence instead of jumping within it. The length
        // of 1 s matters only to the case that lets the tracks run out.
        Make("story", 1.0f).data.SkipToTime = 0.0f;
        Make("next", 1.0f);
        // The planes 2 and 5000 are the game's own here. They must come back at the end, although
        // the helper sets 1 and 100 in between.
        gfxCamera_SetClipPlanes(2.0f, 5000.0f);
        coTimeManager::GetInstance()->SetRequestedScale(coTimeScale_World, 1.0f);
        gfxFullScreenEffects_Fade(false, 1.0f);

        // Started with priority 1, so that "next" can replace it with priority 2.
        ASSERT_TRUE(m_cutscenes->PlaySequence("story", 1, true, false, nullptr, c.aceKill, false, true, true));
        // What the begin changed; a fade to black does not hide the cutscene.
        EXPECT_EQ(gfxFullScreenEffects_GetState().fadeKind, gfxFade_None);
        EXPECT_TRUE(m_cutscenes->IsRunning());
        EXPECT_TRUE(gfxHUDManager::GetInstance()->IsLetterboxMode());
        EXPECT_TRUE(LetterboxBarsShown());
        EXPECT_NE(m_player->m_stateFlags & aiEntityFlag_Invulnerable, 0u);
        EXPECT_TRUE(gfxCutsceneCamera_GetState().detachFromRoll);
        // An ace-kill cutscene starts with a near plane of 7.5; other cutscenes keep the 2 that
        // was set before.
        EXPECT_EQ(gfxCutsceneCamera_GetState().nearPlane, c.aceKill ? 7.5f : 2.0f);
        // Ace-kill shots put nothing to sleep.
        EXPECT_EQ(m_player->IsActive(), c.aceKill);
        m_cutscenes->SetTimeScale(0.25f);
        m_cutscenes->GetHelper()->SetClipPlanes(1.0f, 100.0f);
        // In a network game the request for 0.25 is ignored and the world stays at 1.
        EXPECT_EQ(coTimeManager::GetInstance()->GetRequestedScale(coTimeScale_World), c.network ? 1.0f : 0.25f);

        switch (c.ending)
        {
        case Skip:
            // The press is only noted; the sequence ends in the update that follows.
            EXPECT_TRUE(m_cutscenes->OnSkipInput(Press()));
            m_cutscenes->Update(0.01f);
            break;
        case Replacement:
            // The replacement has to end "story" by itself. "next" is then stopped, so that the
            // checks below see the state after both cutscenes.
            ASSERT_TRUE(Play("next", 2));
            m_cutscenes->StopSequence();
            break;
        case ScriptEnd:
            m_cutscenes->StopSequence();
            break;
        case TracksEnd:
            // Thirty updates of 0.1 s make 3 s, well past the sequence's single second.
            for (int32_t i = 0; i < 30; ++i)
                m_cutscenes->Update(0.1f);
            break;
        }
        EXPECT_FALSE(m_cutscenes->IsRunning());
        EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
        EXPECT_EQ(m_player->m_stateFlags & aiEntityFlag_Invulnerable, 0u);
        EXPECT_EQ(gfxCutsceneCamera_GetState().nearPlane, 2.0f);
        EXPECT_EQ(gfxCutsceneCamera_GetState().farPlane, 5000.0f);
        EXPECT_EQ(coTimeManager::GetInstance()->GetRequestedScale(coTimeScale_World), 1.0f);
        EXPECT_FALSE(gfxCutsceneCamera_GetState().fovActive);
        EXPECT_FALSE(m_cutscenes->aceKillCutscene);
        EXPECT_EQ(m_cutscenes->entityOverride, -1);
        for (auto& entity : m_entities)
            EXPECT_TRUE(entity->IsActive()) << entity->GetName();
        // The network setting is switched off again before the next round, and so that the last
        // case does not leave it on for other tests.
        meGameState::GetInstance()->SetNetworkGame(false);
    }
}

TEST_F(CutsceneTest, ScriptedCutsceneWithoutSequenceRunsUntilItsEnd)
{
    BuildWorld();
    m_cutscenes->ResetOptions();
    // A cutscene begun without a sequence has no tracks that could run out, so ten seconds of
    // updates leave it running until EndCutscene.
    m_cutscenes->BeginCutscene();
    for (int32_t i = 0; i < 10; ++i)
        m_cutscenes->Update(1.0f);
    EXPECT_TRUE(m_cutscenes->IsRunning());
    EXPECT_TRUE(aiCutsceneManager::IsAnyRunning());
    m_cutscenes->EndCutscene();
    EXPECT_FALSE(aiCutsceneManager::IsAnyRunning());
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    // The end does not clear the elapsed time: it still holds the ten updates of 1 s.
    EXPECT_FLOAT_EQ(m_cutscenes->elapsedTime, 10.0f);
}

TEST_F(CutsceneTest, SuppressedBarsHideNothingButTheBarsAndLastOneCutscene)
{
    BuildWorld();
    Make("shot");
    // The letterbox mode is still entered; only the bars stay away. The end of the cutscene clears
    // the flag, so the second run shows them.
    m_cutscenes->barsSuppressed = true;
    ASSERT_TRUE(Play("shot", 2));
    EXPECT_TRUE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    EXPECT_FALSE(LetterboxBarsShown());
    m_cutscenes->StopSequence();
    EXPECT_FALSE(m_cutscenes->barsSuppressed);
    ASSERT_TRUE(Play("shot", 2));
    EXPECT_TRUE(LetterboxBarsShown());
}

// ---------------------------------------------------------------------------
// Sleeping entities

TEST_F(CutsceneTest, SequenceStartPutsTheListedTypesToSleep)
{
    BuildWorld();
    Make("story");
    ASSERT_TRUE(Play("story", 2));
    // The types that sleep while a normal sequence runs. The world has an entity of each type, so
    // one that is missing here or listed wrongly fails by name in the loop below.
    const aiEntityType sleeping[] = {aiEntityType_SimpleAIAircraft,  aiEntityType_ComplexAIAircraft,
                                     aiEntityType_PlayerAircraft,     aiEntityType_DyingAircraft,
                                     aiEntityType_LittlePeopleGroup,  aiEntityType_DyingVehicle,
                                     aiEntityType_Anchor};
    for (auto& entity : m_entities)
    {
        bool sleeps = false;
        for (aiEntityType type : sleeping)
            sleeps = sleeps || entity->type == type;
        EXPECT_EQ(entity->IsActive(), !sleeps) << entity->GetName() << " type " << int32_t(entity->type);
    }
    m_cutscenes->StopSequence();
    for (auto& entity : m_entities)
        EXPECT_TRUE(entity->IsActive()) << entity->GetName();
}

TEST_F(CutsceneTest, InPlaceSequenceSleepsNothingAndShowsNoLetterbox)
{
    BuildWorld();
    Make("optional");
    ASSERT_TRUE(m_cutscenes->PlaySequence("optional", 0, true, false, nullptr, false, true, false, true));
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    for (auto& entity : m_entities)
        EXPECT_TRUE(entity->IsActive()) << entity->GetName();
    // Its end restores the player camera only while that camera is not fully blended in.
    gfxCamera_SetCurrentManipulator(gfxCamera_PlayerManipulator);
    const int32_t blends = gfxCamera_GetLastBlend().count;
    m_cutscenes->StopSequence();
    EXPECT_EQ(gfxCamera_GetLastBlend().count, blends);
}

// ---------------------------------------------------------------------------
// Skips

TEST_F(CutsceneTest, SkipInputRules)
{
    struct Case
    {
        const char* name;
        float skipTo;
        bool paused;
        bool ignoreNext;
        bool endsAtNextUpdate;
        float timeAfter;
    };
    // Each case starts at 3 s and is updated by 0.1 s, so 3.1 means that nothing was skipped and
    // 6.1 that the jump to 6 came before the update. Keep the ignoreNextSkip case last: the lines
    // after the loop go on with its sequence.
    const Case cases[] = {{"skip to 0 ends", 0.0f, false, false, true, 0.0f},
                          {"skip to later time jumps", 6.0f, false, false, false, 6.1f},
                          {"earlier skip time does nothing", 1.0f, false, false, false, 3.1f},
                          {"paused", 0.0f, true, false, false, 3.1f},
                          {"first press after pause menu", 0.0f, false, true, false, 3.1f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RebuildWorld();
        Make("story").data.SkipToTime = c.skipTo;
        ASSERT_TRUE(Play("story", 2));
        m_cutscenes->SetTime(3.0f);
        s_paused = c.paused;
        // Makes the next press count for nothing, as for a press that closed the pause menu.
        m_cutscenes->ignoreNextSkip = c.ignoreNext;
        m_cutscenes->OnSkipInput(Press());
        m_cutscenes->Update(0.1f);
        EXPECT_EQ(!m_cutscenes->IsRunning(), c.endsAtNextUpdate);
        // The time is read only from a sequence that still runs; the case that ends has none to
        // compare.
        if (!c.endsAtNextUpdate)
        {
            EXPECT_NEAR(m_cutscenes->GetCurrentTime(), c.timeAfter, 1e-4f);
        }
        s_paused = false;
    }
    // The swallowed press clears the flag: the next one skips.
    EXPECT_FALSE(m_cutscenes->ignoreNextSkip);
    // The sequence of the last case is still running with its skip time at 0, so this press ends
    // it at the next update.
    EXPECT_TRUE(m_cutscenes->OnSkipInput(Press()));
    m_cutscenes->Update(0.1f);
    EXPECT_FALSE(m_cutscenes->IsRunning());
}

// ---------------------------------------------------------------------------
// Camera changes

TEST_F(CutsceneTest, FirstCameraChangeWritesSlotZeroAndSuppressedChangesStay)
{
    BuildWorld();
    changeCamera change;
    change.position.cameraType = csCameraType_Vector;
    change.position.vector = maVector3D(1.0f, 2.0f, 3.0f);
    change.transtionTime = 0.5f;
    change.transitionType = cameraTransitionType_Linear;
    m_cutscenes->ResetOptions();
    m_cutscenes->BeginCutscene();
    m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 0, false);
    // A reference to the live record, so blend.count below also counts later blends.
    const gfxCameraBlend& blend = gfxCamera_GetLastBlend();
    EXPECT_EQ(blend.manipulator, gfxCamera_CutsceneManipulator);
    EXPECT_EQ(blend.time, 0.5f);
    EXPECT_EQ(blend.blendType, int32_t(cameraTransitionType_Linear));
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(0)->GetPositionOffset().z, 3.0f);
    const int32_t cuts = s_cameraCuts;
    change.position.vector = maVector3D(4.0f, 5.0f, 6.0f);
    // A second change goes to the other camera and counts as one cut, so the first camera keeps
    // its values while the view leaves it.
    m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 1, false);
    EXPECT_EQ(blend.manipulator, gfxCamera_SecondCutsceneManipulator);
    EXPECT_EQ(s_cameraCuts, cuts + 1);

    // Suppressed (or re-evaluated): the same camera is written, no blend.
    const int32_t blends = blend.count;
    change.position.vector = maVector3D(7.0f, 8.0f, 9.0f);
    m_cutscenes->cameraChangesSuppressed = true;
    m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 2, false);
    m_cutscenes->cameraChangesSuppressed = false;
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(1)->GetPositionOffset().z, 9.0f);
    change.position.vector = maVector3D(1.0f, 1.0f, 1.0f);
    // The last argument marks a camera that is evaluated again. Like a suppressed change it
    // rewrites slot 1, the one in use, with no blend and no change to slot 0.
    m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 3, true);
    EXPECT_EQ(blend.count, blends);
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(1)->GetPositionOffset().z, 1.0f);
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(0)->GetPositionOffset().z, 3.0f);
}

TEST_F(CutsceneTest, WorldPositionRulesForPositionAndTarget)
{
    m_player = AddPlayer();
    aiEntity* position = AddEntity(aiEntityType_Building);
    aiEntity* other = AddEntity(aiEntityType_Building);
    position->position = maVector3D(100.0f, 0.0f, 0.0f);
    position->orientation = maQuaternion(0.0f, 0.7071068f, 0.0f, 0.7071068f);  // a quarter turn about Y
    // Far off on the other side, so that a target taken from this entity would show up as x = -500
    // and not 100.
    other->position = maVector3D(-500.0f, 0.0f, 0.0f);
    FinishWorld();
    changeCamera change;
    change.position.cameraType = csCameraType_WorldPosition;
    change.position.eID = position->m_placementID;
    change.position.vector = maVector3D(0.0f, 0.0f, 10.0f);
    change.target.cameraType = csCameraType_WorldPosition;
    change.target.eID = other->m_placementID;
    change.target.vector = maVector3D(0.0f, 0.0f, 10.0f);
    m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 0, false);
    const gfxCutsceneCameraManipulator& slot = *gfxCamera_GetCutsceneCamera(m_cutscenes->cameraSlot);
    maVector3D rotated;
    maQuaternion_RotateVector(&rotated, position->orientation, maVector3D(0.0f, 0.0f, 10.0f));
    // No source means that the offset is a fixed point in the world and the camera does not follow
    // the entity.
    EXPECT_EQ(slot.GetPositionSource(), nullptr);
    EXPECT_NEAR(slot.GetPositionOffset().x, 100.0f + rotated.x, 1e-3f);
    EXPECT_NEAR(slot.GetPositionOffset().z, rotated.z, 1e-3f);
    // The turned vector is 10 long along x. Only its size is checked, so the test does not depend
    // on the direction of the turn.
    EXPECT_NEAR(std::fabs(rotated.x), 10.0f, 1e-3f);
    // The target uses the position's placement and does not rotate its vector.
    EXPECT_NEAR(slot.GetTargetOffset().x, 100.0f, 1e-3f);
    EXPECT_NEAR(slot.GetTargetOffset().z, 10.0f, 1e-3f);
}

TEST_F(CutsceneTest, OrbitAndSpiralPoints)
{
    BuildWorld();
    struct Case
    {
        csCameraType type;
        uint32_t clockwise;
        float rate;
        maVector3D expected;
    };
    // One second at 0.25 turns a second is a quarter of a circle, which puts the camera on the x
    // axis at the distance of 10, on the minus side when clockwise. The spiral adds its rate times
    // the time to the radius: 10 + 2 * 1 = 12. The vector's y of 1 is added as height.
    const Case cases[] = {{csCameraType_Orbit, 0, 0.0f, maVector3D(10.0f, 1.0f, 0.0f)},
                          {csCameraType_Orbit, 1, 0.0f, maVector3D(-10.0f, 1.0f, 0.0f)},
                          {csCameraType_Spiral, 0, 2.0f, maVector3D(12.0f, 1.0f, 0.0f)}};
    for (const Case& c : cases)
    {
        changeCamera change;
        change.position.cameraType = c.type;
        change.position.eID = 1;
        change.position.distance = 10.0f;
        change.position.rotationsPerSecond = 0.25f;
        change.position.clockwise = c.clockwise;
        change.position.rateOfSpiralPerSecond = c.rate;
        change.position.vector = maVector3D(0.0f, 1.0f, 0.0f);
        m_cutscenes->ChangeCamera(change, 1.0f, false, nullptr, 0, false);
        const maVector3D& point = gfxCamera_GetCutsceneCamera(m_cutscenes->cameraSlot)->GetPositionOffset();
        EXPECT_NEAR(point.x, c.expected.x, 1e-4f) << int32_t(c.type) << c.clockwise;
        EXPECT_NEAR(point.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(point.z, c.expected.z, 1e-4f);
    }
}

TEST_F(CutsceneTest, RandomPlacementSides)
{
    BuildWorld();
    for (int32_t second = 0; second < 20; ++second)
    {
        // The elapsed time decides the draw, so twenty values give twenty placements, and the
        // limits are checked on each of them.
        m_cutscenes->elapsedTime = float(second);
        struct Case
        {
            float ox;
            float low;
            float high;
        };
        // The sign of the owner's x offset picks the side: 0.5 puts the camera between 24.5 and
        // 34.5, and -1 puts it between -34 and -24.
        for (const Case& c : {Case{0.5f, 24.5f, 34.5f}, Case{-1.0f, -34.0f, -24.0f}})
        {
            aiCutsceneOwner owner;
            owner.offset = maVector3D(c.ox, 2.0f, 3.0f);
            maVector3D p;
            maVector3D s;
            m_cutscenes->SetCameraRandomPlacement(owner, 0, &p, &s);
            EXPECT_GE(p.x, c.low);
            EXPECT_LE(p.x, c.high);
            // The height differs from the owner's 2 by 10 to 20, up or down, so the camera is not
            // level with it.
            EXPECT_GE(std::fabs(p.y - 2.0f), 10.0f);
            EXPECT_LE(std::fabs(p.y - 2.0f), 20.0f);
            // The owner's z of 3 is included, so the camera stands 80 to 90 away from it along z.
            EXPECT_GE(p.z, 83.0f);
            EXPECT_LE(p.z, 93.0f);
            EXPECT_EQ(s.x, -c.ox);
            // The same second draws the same placement.
            maVector3D again;
            m_cutscenes->SetCameraRandomPlacement(owner, 0, &again, &s);
            EXPECT_EQ(again.x, p.x);
        }
    }
}

TEST_F(CutsceneTest, ChunkAndLocatorCamerasFallBackToTheEntity)
{
    BuildWorld();
    const aiEntity* entity = m_entities[1].get();
    struct Case
    {
        csCameraType type;
        maVector3D offset;
    };
    // Without the chunk or the locator the camera attaches to the entity itself. A chunk camera
    // then drops the vector and sits at offset 0, while a locator camera keeps 1, 2, 3.
    for (const Case& c : {Case{csCameraType_Chunk, maVector3D(0.0f, 0.0f, 0.0f)},
                          Case{csCameraType_LocatorOffset, maVector3D(1.0f, 2.0f, 3.0f)}})
    {
        changeCamera change;
        change.position.cameraType = c.type;
        change.position.eID = 1;
        change.position.chunk = 4;
        change.position.locator = 77;
        change.position.vector = maVector3D(1.0f, 2.0f, 3.0f);
        // A leftover group from an earlier locator. It must be back at -1 afterwards, or a later
        // camera would go on using it.
        m_cutscenes->positionLocator.group = 5;
        m_cutscenes->ChangeCamera(change, 0.0f, false, nullptr, 0, false);
        const gfxCutsceneCameraManipulator& slot = *gfxCamera_GetCutsceneCamera(m_cutscenes->cameraSlot);
        EXPECT_EQ(slot.GetPositionSource(), static_cast<const utlPositionable*>(entity));
        EXPECT_EQ(slot.GetPositionOffset().z, c.offset.z);
    }
    EXPECT_EQ(m_cutscenes->positionLocator.group, -1);
}

TEST_F(CutsceneTest, EntityOverrideReplacesBothPlacements)
{
    BuildWorld();
    Make("AceKill");
    // The 3 names the entity that stands in for both placements, so position and target have the
    // same source and the camera sits at z = -8 relative to it.
    ASSERT_TRUE(m_cutscenes->PlaySequenceWithDefaultCamera("AceKill", 3, false, nullptr));
    const gfxCutsceneCameraManipulator& slot = *gfxCamera_GetCutsceneCamera(0);
    EXPECT_EQ(slot.GetPositionSource(), static_cast<const utlPositionable*>(m_entities[3].get()));
    EXPECT_EQ(slot.GetPositionOffset().z, -8.0f);
    EXPECT_EQ(slot.GetTargetSource(), static_cast<const utlPositionable*>(m_entities[3].get()));
    EXPECT_TRUE(m_cutscenes->aceKillCutscene);
}

// ---------------------------------------------------------------------------
// Keyframe methods and sounds

TEST_F(CutsceneTest, SoundsArePreloadedOnceAndOnlyFromQuotedCalls)
{
    BuildWorld();
    Sequence& s = Make("sounds");
    // Five calls, one sample: "boom" is loaded once for its two calls, the call without quotes and
    // the one with an unclosed quote are passed over, and "missing" gives no sample, so it is not
    // counted.
    s.Call(0.1f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(\"boom\")");
    s.Call(0.2f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(\"boom\")");
    s.Call(0.3f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(boom)");
    s.Call(0.4f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(\"unclosed)");
    s.Call(0.5f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(\"missing\")");
    m_cutscenes->PreloadSequenceSounds(&s.data);
    EXPECT_EQ(s_samples, std::vector<std::string>{"boom"});
    EXPECT_EQ(m_cutscenes->GetHelper()->GetSoundCount(), 1u);

    ASSERT_TRUE(Play("sounds", 2));
    // At 0.25 s the keyframes at 0.1 and 0.2 s have passed and the one at 0.3 s has not, so "boom"
    // plays exactly twice.
    m_cutscenes->Update(0.25f);
    EXPECT_EQ(s_played, (std::vector<std::string>{"boom", "boom"}));
}

TEST_F(CutsceneTest, NoSamplesWithSoundOff)
{
    BuildWorld();
    // With sound off nothing is loaded, and the keyframe at 0.1 s must also get by without a
    // sample.
    meGameState::GetInstance()->SetSoundEnabled(false);
    Sequence& s = Make("sounds");
    s.Call(0.1f, "/RTUHelper/aiCutsceneRTUHelper.PlaySound(\"boom\")");
    m_cutscenes->PreloadSequenceSounds(&s.data);
    EXPECT_TRUE(s_samples.empty());
    ASSERT_TRUE(Play("sounds", 2));
    m_cutscenes->Update(0.25f);
    EXPECT_TRUE(s_played.empty());
}

TEST_F(CutsceneTest, KeyframeMethodsCheckTheirArguments)
{
    BuildWorld();
    dbObjectManager* objects = dbObjectManager::Instance();
    struct Case
    {
        const char* call;
        float expectedFovTo;
    };
    // The cases build on each other: the unknown method must leave the 60 that the second case
    // set. SetFOVOverTime takes its final angle from the second argument.
    const Case cases[] = {{"/RTUHelper/aiCutsceneRTUHelper.SetFOV(35)", 35.0f},
                          {"/RTUHelper/aiCutsceneRTUHelper.SetFOVOverTime(10, 60, 2, 4)", 60.0f},
                          {"/RTUHelper/aiCutsceneRTUHelper.NoSuchMethod(80)", 60.0f}};
    for (const Case& c : cases)
    {
        objects->CallMethod(c.call);
        EXPECT_EQ(gfxCutsceneCamera_GetState().fovTo, c.expectedFovTo) << c.call;
    }
    // A wrong or missing argument kind is refused without effect.
    const dbMethodType* setFov = aiCutsceneRTUHelper::GetStaticObjectType()->FindMethod("SetFOV");
    ASSERT_NE(setFov, nullptr);
    // An int where a float is wanted. It is refused and not converted, so the angle stays at 60
    // and does not become 20.
    int32_t wrongKind = 20;
    dbMethodArguments arguments;
    arguments.Add(dbAttributeKind_Int, &wrongKind);
    EXPECT_FALSE(setFov->Invoke(m_cutscenes->GetHelper(), arguments));
    EXPECT_FALSE(setFov->Invoke(m_cutscenes->GetHelper(), dbMethodArguments()));
    EXPECT_EQ(gfxCutsceneCamera_GetState().fovTo, 60.0f);
    // The same number as a float is taken, which shows that the kind was the reason for the
    // refusal above.
    float rightKind = 20.0f;
    dbMethodArguments good;
    good.Add(dbAttributeKind_Float, &rightKind);
    EXPECT_TRUE(setFov->Invoke(m_cutscenes->GetHelper(), good));
    EXPECT_EQ(gfxCutsceneCamera_GetState().fovTo, 20.0f);
    // Every method of the helper is listed.
    for (const char* name : {"PlaySequenceRTU", "PauseSequenceRTU", "ShakeRangePos", "ShakeRangeTarget", "ShakeFreqRange",
                             "ShakeDuration", "SetClipPlanes", "SetFOV", "SetFOVOverTime",
                             "StartDepthOfFieldInterpolationToDepth", "SetDepthOfFieldParametersWithDepth",
                             "RestoreDepthOfFieldOverTime", "End", "PlaySound", "PlayAnimatedLandmark",
                             "DisableEngineSounds", "EnableEngineSounds"})
        EXPECT_NE(aiCutsceneRTUHelper::GetStaticObjectType()->FindMethod(name), nullptr) << name;

    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.SetClipPlanes(3, 900)");
    EXPECT_EQ(gfxCutsceneCamera_GetState().nearPlane, 3.0f);
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.ShakeRangePos(1, 2, 3, 4)");
    EXPECT_EQ(gfxCutsceneCamera_GetState().shakeRangePos[3], 4.0f);
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.SetDepthOfFieldParametersWithDepth(40, 1, 2)");
    EXPECT_EQ(gfxCutsceneCamera_GetState().depthOfFieldDistance, 40.0f);
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.RestoreDepthOfFieldOverTime(5)");
    // Restoring ends the depth of field: the distance of 40 set before goes back to 0.
    EXPECT_EQ(gfxCutsceneCamera_GetState().depthOfFieldDistance, 0.0f);
    // Pausing twice gives the game time back.
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.PauseSequenceRTU(\"x\")");
    EXPECT_TRUE(aiCutsceneRTUHelper::IsGamePaused());
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.PauseSequenceRTU(\"x\")");
    EXPECT_FALSE(aiCutsceneRTUHelper::IsGamePaused());
    // The editor's play starts at the given time, unpaused.
    Make("edited");
    // Paused on purpose, so that the check below sees the play call lift the pause.
    aiCutsceneRTUHelper::SetGamePaused(true);
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.PlaySequenceRTU(\"edited\", 4.5)");
    EXPECT_FALSE(aiCutsceneRTUHelper::IsGamePaused());
    ASSERT_TRUE(m_cutscenes->IsSequenceRunning());
    EXPECT_EQ(m_cutscenes->GetCurrentTime(), 4.5f);
    objects->CallMethod("/RTUHelper/aiCutsceneRTUHelper.End()");
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
}

// ---------------------------------------------------------------------------
// Entity references

TEST_F(CutsceneTest, EntityReferencesFollowTheSequenceVersion)
{
    BuildWorld();
    struct Case
    {
        const char* version;
        std::vector<int32_t> expected;
    };
    // The same data is read for both versions. Version 1.0 takes the "Entity:" references and
    // gives 3 and 4. Version 2.0 takes "EntityName:" and gives 2, -1 for the unknown name and 5.
    // The track's arguments come before the keyframe's.
    const Case cases[] = {{"1.0", {3, 4}}, {"2.0", {2, -1, 5}}};
    for (const Case& c : cases)
    {
        Sequence& s = Make(c.version);
        s.data.Version = crString(c.version);
        csSequenceTrackManager track;
        track.parentTrackType = crString("Entity:entity3");
        track.arguments.push_back(crString("EntityName:entity2"));
        s.data.TrackList.push_back(track);
        // The references stand in brackets, inside other text or bare, and each form must be
        // found.
        csSeqKeyframe& keyframe = s.Add(1.0f);
        keyframe.arguments.push_back(crString("[Entity:entity4]"));
        keyframe.arguments.push_back(crString("x [EntityName:nobody] y"));
        keyframe.arguments.push_back(crString("EntityName:entity5"));
        m_cutscenes->CollectSequenceEntities(&s.data);
        EXPECT_EQ(m_cutscenes->GetEntityList(&s.data), c.expected) << c.version;
    }
}

TEST_F(CutsceneTest, SequenceEntitiesWakeAtTheStartAndSleepAtTheStop)
{
    m_player = AddPlayer();
    aiEntity* actor = Add({aiEntityType_Building, 100.0f, false});
    // Only the player is activated. FinishWorld would activate the actor as well, and its waking
    // at the start could not be seen.
    Build().ActivateEntity(0);
    m_cutscenes = aiCutsceneManager::CreateInstance();
    Sequence& s = Make("actors");
    s.data.Version = crString("2.0");
    // The actor was added second, so its id is 1 and it is called "entity1" here.
    s.Add(1.0f).arguments.push_back(crString("[EntityName:entity1]"));
    // The sequence's entities have to be collected before it starts, since its names are turned
    // into ids in this step.
    m_cutscenes->PrepareSequences();
    ASSERT_TRUE(Play("actors", 2));
    EXPECT_TRUE(actor->IsActive());
    m_cutscenes->StopSequence();
    EXPECT_FALSE(actor->IsActive());
}

// ---------------------------------------------------------------------------
// Libraries and pre-streaming

TEST_F(CutsceneTest, DeathSequencesRegisterFromTheFolderTree)
{
    BuildWorld();
    // The folder is there without this test creating it, and the text below is read into it.
    dbFolder* deaths = dbObjectManager::Instance()->FindObject("cutscenes/DeathSequences");
    ASSERT_NE(deaths, nullptr);
    const char* text = R"(<?xml version="1.0" encoding="us-ascii" ?>
<dbFolder name="planes">
  <dbFolder name="Spitfire_Explode">
    <dbNamedObject name="Spitfire_Explode" type="sequenceData" />
  </dbFolder>
  <dbFolder name="Stray">
    <dbNamedObject name="Other" type="sequenceData" />
  </dbFolder>
</dbFolder>)";
    ASSERT_TRUE(dbXmlObjectReader_ReadStringInto(dbTypeManager::Instance(), deaths, text));
    // A folder registers a sequence only if the sequence has the folder's own name, so "Other" in
    // "Stray" is passed over. Names are found without regard to upper and lower case.
    m_cutscenes->RegisterDeathSequences();
    EXPECT_TRUE(m_cutscenes->HasSequence("spitfire_explode"));
    EXPECT_FALSE(m_cutscenes->HasSequence("Other"));
    EXPECT_NE(aiDeathCutscene_Find("Spitfire_Explode"), nullptr);
    // The list of death cutscenes is global and is not cleared by the fixture, so the test clears
    // it.
    aiDeathCutscene_Clear();
}

TEST_F(CutsceneTest, EditDeathsNeverReadsTheBinaryFile)
{
    BuildWorld();
    // Both options are needed: with "-editDeaths" alone the file is still read, as a death test
    // below checks.
    twScopedEnvironment options({"tests", "-serve", "-editDeaths"});
    twLogCapture log;
    m_cutscenes->LoadPlaneDeathSequences();  // would be fatal: there is no binary file here
    EXPECT_EQ(log.Text().find("Failed to load plane death sequences"), std::string::npos);
}

using CutsceneDeathTest = CutsceneTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why these tests
// use the alias of the fixture. The load dies in a child process, so the test program goes on.
TEST_F(CutsceneDeathTest, MissingDeathSequenceFileIsFatal)
{
    BuildWorld();
    EXPECT_DEATH(m_cutscenes->LoadPlaneDeathSequences(), "Failed to load plane death sequences");
}

TEST_F(CutsceneDeathTest, EditDeathsIsIgnoredOutsideDevelopmentRuns)
{
    BuildWorld();
    twScopedEnvironment options({"tests", "-editDeaths"});
    EXPECT_DEATH(m_cutscenes->LoadPlaneDeathSequences(), "Failed to load plane death sequences");
}

TEST_F(CutsceneTest, PreStreamingPicksTheSkinVariant)
{
    struct Case
    {
        const char* skin;
        bool slotFree;
        int32_t variant;
        bool warns;
    };
    // No skin gives variant 0, camo_a gives 1 and camo_B gives 2. If the slot is taken, camo_B
    // falls back to 0 without a warning; an unknown skin also gives 0, but with one.
    const Case cases[] = {{"", true, 0, false},      {"camo_a", true, 1, false}, {"camo_B", true, 2, false},
                          {"camo_B", false, 0, false}, {"camo_c", true, 0, true}};
    BuildWorld();
    aiEntity* plane = m_entities[1].get();
    // The streamed type is the plane's swarm id and not its entity id, so the two are kept apart:
    // 7 against 1.
    plane->swarmActorID = 7;
    for (const Case& c : cases)
    {
        s_streamed.clear();
        s_skinFree = c.slotFree;
        plane->modelSkin = crString(c.skin);
        twLogCapture log;
        m_cutscenes->PreStreamPlaneByName(plane->GetName());
        ASSERT_EQ(s_streamed.size(), 1u) << c.skin;
        EXPECT_EQ(s_streamed[0], std::make_pair(int32_t(7), c.variant)) << c.skin;
        EXPECT_EQ(log.Text().find("is not a valid value") != std::string::npos, c.warns) << c.skin;
    }
    s_streamed.clear();
    // An unknown entity id streams nothing. A swarm id needs no entity and is streamed with
    // variant 0, so the list holds one pair after both calls.
    m_cutscenes->PreStreamPlaneByEntityId(999);
    m_cutscenes->PreStreamPlaneBySwarmId(4);
    EXPECT_EQ(s_streamed, (std::vector<std::pair<int32_t, int32_t>>{{4, 0}}));
    twLogCapture log;
    m_cutscenes->PreStreamPlaneByName("nobody");
    EXPECT_NE(log.Text().find("PreStreamPlaneByName was called with with an entity name that doesn't exist (name: nobody)"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// The demo sequences, played headless

TEST_F(CutsceneTest, DemoAceKillSequencePlaysToItsEnd)
{
    BuildWorld();
    const char* source = std::getenv("TW_SOURCE_DIR");
    // The test needs the source tree and stops here if the variable is not set, before the path is
    // built from a null pointer.
    ASSERT_NE(source, nullptr);
    fiTestSystem files;
    dbFolder* folder = dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("cutscenes/Ace_Kill/AceKill");
    ASSERT_TRUE(dbXmlObjectReader_ReadDirectory(dbTypeManager::Instance(), folder,
                                                (std::string(source) + "/data/cutscenes/ace_kill/AceKill").c_str(), false));
    ASSERT_NE(m_cutscenes->RegisterSequence("AceKill", "Ace_Kill"), nullptr);
    m_cutscenes->PreloadSequences();
    m_cutscenes->PrepareSequences();

    // The generated script compiles before other scripts and runs after them.
    luaScriptEnvironment::CreateInstance();
    luaCompiledScript hooks;
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CompileScript(
        "hooks", "aceKillShots = 0\nfunction _Begin_Cutscene() end\nfunction _End_Cutscene() end\n"
                 "function Shots() return aceKillShots end\n",
        &hooks, false));
    ASSERT_TRUE(m_cutscenes->CompileScripts());
    // These definitions go in before the generated script runs. In the other order they would
    // overwrite whatever it had set under the same names, and set the shot counter back to 0.
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->RunScript(&hooks));
    ASSERT_TRUE(m_cutscenes->RunScripts());
    luaScriptEnvironment::GetInstance()->FreeScript(&hooks);

    aiCutsceneOwner owner;
    owner.offset = maVector3D(1.0f, 0.0f, 0.0f);
    const int32_t blendsBefore = gfxCamera_GetLastBlend().count;
    // Played on entity 2, which is why the camera's target source is compared with m_entities[2]
    // at the end.
    ASSERT_TRUE(m_cutscenes->PlaySequenceOnEntity("AceKill", 2, true, &owner, true));
    int32_t frames = 0;
    // The limit of 200 frames, about 6.7 s, keeps a sequence that does not end from hanging the
    // test; the check after the loop then fails.
    while (m_cutscenes->IsRunning() && frames < 200)
    {
        m_cutscenes->Update(1.0f / 30.0f);
        ++frames;
    }
    EXPECT_FALSE(m_cutscenes->IsRunning());
    // At 30 frames a second 2.5 s take about 75 frames, so more than 70 shows that it was not cut
    // short.
    EXPECT_GT(frames, 70);  // 2.5 s of keyframes
    int32_t shots = 0;
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CallFunction("Shots", ">i", &shots));
    // The counter started at 0, so 1 means that the sequence's script ran its shot once and not on
    // each frame.
    EXPECT_EQ(shots, 1);
    // The chase, then the orbit from 1 s on every later frame.
    EXPECT_NEAR(gfxCamera_GetLastBlend().count - blendsBefore, 2 + (frames - 31), 2);
    EXPECT_EQ(gfxCamera_GetCutsceneCamera(m_cutscenes->cameraSlot)->GetTargetSource(),
              static_cast<const utlPositionable*>(m_entities[2].get()));
    EXPECT_FALSE(gfxHUDManager::GetInstance()->IsLetterboxMode());
    // The manager frees its compiled script in the environment that compiled it.
    aiCutsceneManager::DestroyInstance();
    // The instance is gone, so the fixture's pointer must not be used again.
    m_cutscenes = nullptr;
    luaScriptEnvironment::DestroyInstance();
}

TEST_F(CutsceneTest, DemoDeathSequencesLoadFromTheBuiltFile)
{
    BuildWorld();
    const char* binary = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::string file = std::string(binary) + "/data/deathsequences/planes.db.w32";
    fiTestSystem files;
    ASSERT_TRUE(std::ifstream(file).good()) << "the demo data is not built: " << file;
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), "cutscenes/DeathSequences/",
                                      file.c_str(), 3, -1));
    m_cutscenes->RegisterDeathSequences();
    sequenceData* sequence = m_cutscenes->FindSequence("Spitfire_Explode");
    ASSERT_NE(sequence, nullptr);
    // The count is asserted because the next line reads the first keyframe.
    ASSERT_EQ(sequence->Keyframes.size(), 2u);  // the camera, then the script that starts the fall
    ASSERT_NE(sequence->Keyframes[0].sectionObject, nullptr);
    const int32_t blends = gfxCamera_GetLastBlend().count;
    ASSERT_TRUE(m_cutscenes->TriggerSequence("Spitfire_Explode", 1, true, 0, nullptr, 0));
    m_cutscenes->Update(0.5f);
    // The first update reaches the camera keyframe and gives one blend. The difference leaves out
    // the blends made before the trigger.
    EXPECT_EQ(gfxCamera_GetLastBlend().count - blends, 1);
    m_cutscenes->Update(0.5f);
    EXPECT_EQ(gfxCamera_GetLastBlend().count - blends, 2);  // a spiral is applied again every update
    aiDeathCutscene_Clear();
}

// The player's two deaths outside network games: each sequence's script starts the fall of the
// aircraft it plays on (a corkscrew for "Squid1", the wobbling dive for "Octopus1") at its first
// update, once.
TEST_F(CutsceneTest, ThePlayersDeathSequencesStartTheirOwnersFall)
{
    BuildWorld();
    const char* binary = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    const std::string file = std::string(binary) + "/data/deathsequences/planes.db.w32";
    fiTestSystem files;
    ASSERT_TRUE(std::ifstream(file).good()) << "the demo data is not built: " << file;
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), "cutscenes/DeathSequences/",
                                      file.c_str(), 3, -1));
    m_cutscenes->RegisterDeathSequences();
    luaScriptEnvironment::CreateInstance();
    luaCompiledScript hooks;
    // The Lua side of the engine calls is defined here. The owner is 42 throughout, and each start
    // of a fall is added to one string as id, motion and value, so the test can read which fall
    // was started and how often.
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CompileScript(
        "hooks",
        "motions = ''\nfunction Cutscene_GetOwnerEntityID() return 42 end\n"
        "function _Entity_StartPlaneDeathMotion(id, motion, value) motions = motions .. "
        "string.format('%d:%d:%.1f ', id, motion, value) return true end\nfunction Motions() return motions end\n",
        &hooks, false));
    ASSERT_TRUE(m_cutscenes->CompileScripts());
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->RunScript(&hooks));
    ASSERT_TRUE(m_cutscenes->RunScripts());
    luaScriptEnvironment::GetInstance()->FreeScript(&hooks);

    // "42:4:1.0 " stands for owner 42, motion 4 and value 1.0, with the closing space as part of
    // the record. This Motions() does not clear the string, so the second row holds both falls and
    // the rows must stay in this order.
    const struct
    {
        const char* name;
        const char* motions;
    } deaths[] = {{"Squid1", "42:4:1.0 "}, {"Octopus1", "42:4:1.0 42:5:1.0 "}};
    for (const auto& death : deaths)
    {
        sequenceData* sequence = m_cutscenes->FindSequence(death.name);
        ASSERT_NE(sequence, nullptr) << death.name;
        // The executor is driven directly and not through the manager's Update, so each round
        // starts a new player with its own owner.
        csCutsceneExecutor player;
        player.SetSequence(sequence);
        player.ownerEntityId = 42;
        // Update returns true once the sequence is over. ClearSequence then empties
        // currentSequence, which ends the loop before the tenth frame is used up.
        for (int frame = 0; frame < 10 && player.currentSequence != nullptr; ++frame)
            if (player.Update(1.0f / 30.0f, m_cutscenes, false))
                player.ClearSequence();
        EXPECT_EQ(player.currentSequence, nullptr) << death.name;
        const char* motions = nullptr;
        ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CallFunction("Motions", ">s", &motions));
        EXPECT_STREQ(motions, death.motions) << death.name;
    }
    aiDeathCutscene_Clear();
    aiCutsceneManager::DestroyInstance();
    m_cutscenes = nullptr;
    luaScriptEnvironment::DestroyInstance();
}

// Every plane death sequence starts its owner's death motion once, with a kind that ends in the
// aircraft's death: a corkscrew (2, 3, or 4 for either), the wobbling dive (5) or the crash-landing
// glide (6) all dive into the ground. A sequence that only moved the camera left a computer
// aircraft dying under neutral controls, which held it level for ever.
TEST_F(CutsceneTest, EveryDeathSequenceStartsAFallThatEnds)
{
    BuildWorld();
    const char* binary = std::getenv("TW_BINARY_DIR");
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(binary, nullptr);
    ASSERT_NE(source, nullptr);
    const std::string file = std::string(binary) + "/data/deathsequences/planes.db.w32";
    fiTestSystem files;
    ASSERT_TRUE(std::ifstream(file).good()) << "the demo data is not built: " << file;
    ASSERT_TRUE(dbSerialiser_LoadFile(dbTypeManager::Instance(), dbObjectManager::Instance(), "cutscenes/DeathSequences/",
                                      file.c_str(), 3, -1));
    m_cutscenes->RegisterDeathSequences();
    luaScriptEnvironment::CreateInstance();
    luaCompiledScript hooks;
    // Here Motions() returns the string and empties it, so each sequence is compared with its own
    // starts alone and the order of the table does not matter.
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CompileScript(
        "hooks",
        "motions = ''\nfunction Cutscene_GetOwnerEntityID() return 7 end\n"
        "function _Entity_StartPlaneDeathMotion(id, motion, value) motions = motions .. "
        "string.format('%d:%d:%.1f ', id, motion, value) return true end\n"
        "function Motions() local m = motions motions = '' return m end\n",
        &hooks, false));
    ASSERT_TRUE(m_cutscenes->CompileScripts());
    ASSERT_TRUE(luaScriptEnvironment::GetInstance()->RunScript(&hooks));
    ASSERT_TRUE(m_cutscenes->RunScripts());
    luaScriptEnvironment::GetInstance()->FreeScript(&hooks);

    // Each value is the whole record of one sequence: "7:3:3.0 " is owner 7, motion 3, value 3.0.
    // A sequence that started its fall twice would give the record twice and fail, as would one
    // that started none.
    const std::map<std::string, std::string> deaths = {
        {"Unknown", "7:5:1.0 "},    {"Explode", "7:3:3.0 "},          {"SpinOut", "7:2:1.0 "},
        {"EngineFire", "7:6:1.0 "}, {"Spitfire_Explode", "7:2:3.0 "}, {"Squid1", "7:4:1.0 "},
        {"Octopus1", "7:5:1.0 "}};
    // Each sequence folder of the data is in the table.
    size_t folders = 0;
    // The names come from the source tree while the sequences come from the built file, so the two
    // must belong to the same state of the data.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(source) + "/data/cutscenes/deathsequences/planes"))
        if (entry.is_directory())
        {
            ++folders;
            EXPECT_EQ(deaths.count(entry.path().filename().string()), 1u) << entry.path();
        }
    // Together with the check in the loop this ties table and folders both ways: a new folder
    // needs a row, and a row whose folder is gone fails the count.
    EXPECT_EQ(folders, deaths.size());
    for (const auto& [name, motions] : deaths)
    {
        sequenceData* sequence = m_cutscenes->FindSequence(name.c_str());
        ASSERT_NE(sequence, nullptr) << name;
        csCutsceneExecutor player;
        player.SetSequence(sequence);
        player.ownerEntityId = 7;
        // Up to 200 frames, about 6.7 s, because these sequences may run longer than the two
        // above; the check after the loop catches one that does not end.
        for (int frame = 0; frame < 200 && player.currentSequence != nullptr; ++frame)
            if (player.Update(1.0f / 30.0f, m_cutscenes, false))
                player.ClearSequence();
        EXPECT_EQ(player.currentSequence, nullptr) << name;
        const char* played = nullptr;
        ASSERT_TRUE(luaScriptEnvironment::GetInstance()->CallFunction("Motions", ">s", &played));
        EXPECT_STREQ(played, motions.c_str()) << name;
    }
    aiDeathCutscene_Clear();
    // The manager goes before the script environment, because it frees its compiled script there.
    aiCutsceneManager::DestroyInstance();
    m_cutscenes = nullptr;
    luaScriptEnvironment::DestroyInstance();
}
