/*
 * Plays cutscenes on top of csCutsceneManager. PlaySequence checks that a sequence may run,
 * triggers it, stores its options and calls BeginCutscene, which takes over controls, HUD, rumble
 * and camera; EndCutscene reads the same options to give them back. OnSequenceStateChanged puts
 * world entities to sleep at the start and activates those gathered by CollectSequenceEntities, so
 * the gathering has to come first; the stop reverses both. Other game systems are reached through
 * a shared table of hooks, whose entries may be null and are tested before each call.
 */
#include "AI/Sequences/AI_CutsceneManager.h"

#include <cstring>

#include "AI/Sequences/AI_CutsceneRTUHelper.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_HitLocation.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Graphics/Scene/Cameras/GFX_FullScreenEffects.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Input/SignalManager/CTL_InputConnectionSet.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/TW_InputManager.h"
#include "Input/RMB_Rumbler.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/State/ME_GameState.h"
#include "StandardGame/CS_SequenceData.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
aiCutsceneHooks s_hooks;
// Lets the list getters return a reference when a sequence has no entry.
const std::vector<int32_t> kNoEntities;

bool CutsceneIsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

aiEntity* PlayerEntity()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->GetPlayerEntity() : nullptr;
}

// Null when the player entity is not an aircraft; BeginCutscene and EndCutscene then leave out the
// control, invulnerability and camera-restore steps.
aiPlayerAircraftEntity* CutscenePlayerAircraft()
{
    aiEntity* player = PlayerEntity();
    if (player == nullptr || player->type != aiEntityType_PlayerAircraft)
        return nullptr;
    return dynamic_cast<aiPlayerAircraftEntity*>(player);
}

rmbRumbler* ActiveRumbler()
{
    const twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetActiveRumbler() : nullptr;
}

void NotifyCameraCut()
{
    if (s_hooks.notifyCameraCut != nullptr)
        s_hooks.notifyCameraCut();
}

// The types a sequence puts to sleep while it plays.
bool SleepsInSequence(aiEntityType type)
{
    switch (type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
    case aiEntityType_DyingAircraft:
    case aiEntityType_LittlePeopleGroup:
    case aiEntityType_DyingVehicle:
    case aiEntityType_Anchor:
        return true;
    default:
        return false;
    }
}

// Ids outside the entity table are ignored, so -1 from a failed name lookup does nothing.
void SetActive(int32_t id, bool active)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr || id < 0 || id >= entities->GetEntityCount())
        return;
    if (aiEntity* entity = entities->GetEntity(id))
    {
        if (active)
            entity->Activate();
        else
            entity->Deactivate();
    }
}

int32_t FindEntityIdByName(const char* name)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? entities->FindEntityIdByName(name, 0) : -1;
}

// Appends the entity a candidate names when it begins with the prefix.
void AddCandidate(const char* candidate, size_t length, const char* prefix, std::vector<int32_t>& list)
{
    // With the prefix EntityName: of 11 characters, the 16 characters of EntityName:Wing1 leave
    // Wing1. A name that is not found is stored as well, and OnSequenceStateChanged skips entries
    // of -1.
    const size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength || std::strncmp(candidate, prefix, prefixLength) != 0)
        return;
    const std::string name(candidate + prefixLength, length - prefixLength);
    list.push_back(FindEntityIdByName(name.c_str()));
}
}  // namespace

aiCutsceneHooks& aiCutsceneManager_GetHooks()
{
    return s_hooks;
}

maVector3D aiLocatorPositionable::GetPosition() const
{
    return maVector3D(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]);
}

maQuaternion aiLocatorPositionable::GetOrientation() const
{
    maQuaternion q;
    maQuaternion_FromMatrix(&q, matrix);
    return q;
}

aiCutsceneManager::aiCutsceneManager()
{
    dbObjectManager* objects = dbObjectManager::Instance();
    m_aceKillFolder = objects->CreateFolder("Ace_Kill");
    m_landmarkFolder = objects->CreateFolder("Animated_Landmarks");
    m_deathFolder = objects->CreateFolder("DeathSequences");
    m_cutscenesFolder->AddSubFolder(m_aceKillFolder);
    m_cutscenesFolder->AddSubFolder(m_landmarkFolder);
    m_cutscenesFolder->AddSubFolder(m_deathFolder);

    m_helper = new aiCutsceneRTUHelper();
    m_helper->SetName("aiCutsceneRTUHelper");
    m_rtuFolder = objects->GetRootFolder()->FindSubFolder("RTUHelper");
    if (m_rtuFolder == nullptr)
    {
        m_rtuFolder = objects->CreateFolder("RTUHelper");
        objects->GetRootFolder()->AddSubFolder(m_rtuFolder);
    }
    m_rtuFolder->AddObject(m_helper, false);

    // Has to follow the creation of m_deathFolder, which the loader reads into.
    if (enEnvironment_HasOption("editDeaths"))
        LoadDeathSequencesFromSource();
}

aiCutsceneManager::~aiCutsceneManager()
{
    // Disconnecting first keeps a late SkipSequence signal from calling into an object that is
    // being destroyed.
    if (m_skipHandler != nullptr)
        m_skipHandler->DisconnectAll();
    m_skipHandler.reset();
    if (m_rtuFolder != nullptr)
    {
        // The helper leaves the folder before it is deleted, and the folder itself goes only when
        // it holds no other objects or subfolders.
        m_rtuFolder->RemoveObject(m_helper);
        if (m_rtuFolder->GetObjectCount() == 0 && m_rtuFolder->GetSubFolderCount() == 0)
        {
            if (dbObjectManager* objects = dbObjectManager::GetInstance())
                objects->GetRootFolder()->RemoveSubFolder(m_rtuFolder);
            dbDeleteNamedObject(&m_rtuFolder);
        }
    }
    delete m_helper;
    m_helper = nullptr;
    // The three library folders go with the engine's "cutscenes" folder.
}

// ---- Playing ----

bool aiCutsceneManager::PlaySequence(const char* name, int32_t priority, bool bars, bool randomPlacement,
                                     aiCutsceneOwner* owner, bool aceKill, bool inPlaceOption, bool disableControlsOption,
                                     bool restoreCameraOption)
{
    const aiEntity* player = PlayerEntity();
    const meMissionSettings* settings = meGameState::GetRunningMissionSettings();
    // Without running mission settings the death effect counts as on, so a dead or dying player
    // blocks the cutscene. With the effect switched off the cutscene may still play.
    const bool deathEffect = settings == nullptr || settings->playerDeathEffect;
    if (player != nullptr && player->IsDeadOrDying() && deathEffect)
        return false;
    // A name no loaded sequence has would begin a cutscene that only _Cutscene_End ends.
    if (!HasSequence(name))
    {
        crLog_Error("TriggerSequence(%s, ...) was called, but sequence not found!\n", name != nullptr ? name : "");
        return false;
    }
    // A refused trigger returns before any option is written here, so the options of a cutscene
    // already playing stay as they are.
    if (!TriggerSequence(name, priority, inPlaceOption, randomPlacement ? 1 : 0, owner, aceKill ? 1 : 0))
        return false;

    const sequenceData* sequence = FindSequence(name);
    if (sequence != nullptr && player != nullptr && !sequence->FakePlayerName.empty())
        ApplyFakePlayer(sequence);

    // BeginCutscene reads these options and EndCutscene reads several again, so they are set
    // before the call. In-place playback also suppresses the slot switches in ChangeCamera.
    disableControls = disableControlsOption;
    inPlace = inPlaceOption;
    cameraChangesSuppressed = inPlaceOption;
    restoreCamera = restoreCameraOption;
    aceKillCutscene = aceKill;
    letterboxBars = bars && !barsSuppressed;
    entityOverride = -1;
    BeginCutscene();
    return true;
}

void aiCutsceneManager::ApplyFakePlayer(const sequenceData* sequence)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* player = PlayerEntity();
    if (entities == nullptr || player == nullptr)
        return;
    const int32_t id = entities->FindEntityIdByName(sequence->FakePlayerName.c_str(), 0);
    if (id < 0)
        return;
    aiEntity* substitute = entities->GetEntity(id);
    if (substitute == nullptr)
    {
        crLog_Warning("Could not find Entity with id %i", id);
        return;
    }
    cnCollisionModel* mine = player->GetCollisionModel();
    cnCollisionModel* theirs = substitute->GetCollisionModel();
    if (mine == nullptr)
        return;
    // Locations are paired by index, so location 3 of the player goes with location 3 of the
    // substitute. A missing partner is logged and skipped, and the loop goes on.
    for (int32_t i = 0; i < mine->GetHitLocationCount(); ++i)
    {
        cnHitLocation* location = mine->GetHitLocation(i);
        cnHitLocation* other = theirs != nullptr ? theirs->GetHitLocation(i) : nullptr;
        if (location == nullptr)
            continue;
        if (other == nullptr)
        {
            crLog_Warning("Corresponding hitLocation not found for player and %s", sequence->FakePlayerName.c_str());
            continue;
        }
        location->SetHealthFraction(0.0f, player, true);
        const float max = location->GetMaxHealth();
        other->SetHealthFraction(max > 0.0f ? location->GetHealth() / max : 0.0f, substitute, false);
    }
}

bool aiCutsceneManager::PlaySequenceOnEntity(const char* name, int32_t entity, bool randomPlacement,
                                             aiCutsceneOwner* owner, bool aceKill)
{
    if (!PlaySequence(name, 1, false, randomPlacement, owner, aceKill, false, true, true))
        return false;
    // Set after PlaySequence, which resets the override to -1. From then on camera changes use
    // this entity for both position and target.
    entityOverride = entity;
    return true;
}

bool aiCutsceneManager::PlaySequenceWithDefaultCamera(const char* name, int32_t entity, bool randomPlacement,
                                                      aiCutsceneOwner* owner)
{
    if (!PlaySequence(name, 1, false, randomPlacement, owner, true, false, true, true))
        return false;
    entityOverride = entity;
    // A built-in first shot from offset (0, 1, -8), looking at the same entity. The record needs
    // no placement ids because the override supplies them, so the override must be set first.
    changeCamera change;
    change.position.cameraType = csCameraType_EntityOffset;
    change.position.vector = maVector3D(0.0f, 1.0f, -8.0f);
    change.target.cameraType = csCameraType_Entity;
    change.transtionTime = 0.0f;
    change.transitionType = cameraTransitionType_None;
    ChangeCamera(change, 0.0f, false, nullptr, 0, false);
    return true;
}

// Restores the defaults of a plain cutscene: controls off, camera restored at the end, bars shown,
// no override. It leaves barsSuppressed alone; EndCutscene clears that.
void aiCutsceneManager::ResetOptions()
{
    inPlace = false;
    cameraChangesSuppressed = false;
    aceKillCutscene = false;
    disableControls = true;
    restoreCamera = true;
    entityOverride = -1;
    letterboxBars = true;
}

bool aiCutsceneManager::BeginCutscene()
{
    // Saved before anything below can change the clip planes; EndCutscene puts these values back.
    savedNearClip = gfxCutsceneCamera_GetState().nearPlane;
    savedFarClip = gfxCutsceneCamera_GetState().farPlane;
    csCutsceneManager::BeginCutscene();
    swayOn = false;
    swayAmplitudeA = 0.0f;
    swayAmplitudeB = 0.0f;
    running = true;
    // SwitchCamera flips this before use, so the first change lands in slot 0.
    cameraSlot = 1;
    gfxCamera_StopShake();
    gfxCutsceneCamera_ResetShake();
    gfxCamera_SetDetachFromRoll(true);
    if (rmbRumbler* rumbler = ActiveRumbler())
    {
        rumbler->StopAll();
        rumbler->paused = true;
    }
    if (!inPlace)
    {
        if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
            hud->SetLetterboxMode(true, letterboxBars && !barsSuppressed);
    }
    if (aiPlayerAircraftEntity* player = CutscenePlayerAircraft())
    {
        if (disableControls && player->m_input != nullptr)
            player->m_input->EnableControl(PlayerInputType_All, false, true);
        // Does not depend on disableControls; EndCutscene removes the flag.
        player->m_stateFlags |= aiEntityFlag_Invulnerable;
    }
    gfxFullScreenEffects_ClearFade();
    if (aceKillCutscene)
    {
        const gfxCutsceneCameraState& camera = gfxCutsceneCamera_GetState();
        gfxCamera_SetClipPlanes(kAceKillNearClip, camera.farPlane);
    }
    else if (s_hooks.abortAceKillForCutscene != nullptr)
        s_hooks.abortAceKillForCutscene();
    NotifyCameraCut();
    return true;
}

bool aiCutsceneManager::EndCutscene()
{
    aiPlayerAircraftEntity* player = CutscenePlayerAircraft();
    // Tests the same option as BeginCutscene, so that controls are given back only where they were
    // taken. The option must not change in between.
    if (disableControls && player != nullptr && player->m_input != nullptr)
        player->m_input->EnableControl(PlayerInputType_All, true, true);
    if (aceKillCutscene)
    {
        if (player != nullptr && player->m_input != nullptr)
            player->m_input->SetFireAllowed(true);
        if (s_hooks.aceKillCutsceneEnded != nullptr)
            s_hooks.aceKillCutsceneEnded();
    }
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetLetterboxMode(false, true);
    // Camera changes arriving after the end no longer switch slots. PlaySequence, ResetOptions and
    // ViewSequence write the flag again.
    cameraChangesSuppressed = true;
    // With restoreCamera set, a normal cutscene restores the camera in any case. An in-place one
    // does so only while the player manipulator's weight is below 1: 0.4 restores, 1.0 leaves the
    // camera as it is.
    if (restoreCamera && player != nullptr &&
        (!inPlace || gfxCamera_GetManipulatorWeight(gfxCamera_PlayerManipulator) < 1.0f))
        player->RestoreDefaultCamera(0.0f, cameraTransitionType_None);
    // SetTimeScale does nothing in network games, so there is no scale of its own to undo there.
    if (!CutsceneIsNetworkGame())
    {
        if (coTimeManager* time = coTimeManager::GetInstance())
            time->SetRequestedScale(coTimeScale_World, 1.0f);
    }
    csCutsceneManager::EndCutscene();
    if (rmbRumbler* rumbler = ActiveRumbler())
        rumbler->paused = false;
    gfxCamera_StopShake();
    gfxCutsceneCamera_ResetFieldOfView();
    gfxFullScreenEffects_ResetDepthOfField();
    if (player != nullptr)
        player->m_stateFlags &= ~aiEntityFlag_Invulnerable;
    gfxCamera_SetClipPlanes(savedNearClip, savedFarClip);
    if (m_helper != nullptr)
        m_helper->EnableEngineSounds();
    // Cleared only now, because the ace-kill branch above reads aceKillCutscene.
    aceKillCutscene = false;
    barsSuppressed = false;
    running = false;
    entityOverride = -1;
    NotifyCameraCut();
    return true;
}

void aiCutsceneManager::Update(float frameSeconds)
{
    csCutsceneManager::Update(frameSeconds);
    if (running)
    {
        if (luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance())
            environment->CallFunction("On_CutsceneUpdate", "d", double(m_executor.sequenceTime));
    }
    // Grows with or without a cutscene; its whole seconds seed the random camera placement.
    elapsedTime += frameSeconds;
}

bool aiCutsceneManager::HandleSkipInput(const void* input)
{
    return input != nullptr && OnSkipInput(*static_cast<const ctlInputData*>(input));
}

bool aiCutsceneManager::OnSkipInput(const ctlInputData& data)
{
    const bool paused = s_hooks.isGamePaused != nullptr && s_hooks.isGamePaused();
    if (data.IsPressed() && IsSequenceRunning() && !paused && !ignoreNextSkip)
    {
        // Skip is called even when m_skippable is false; only the speech stop depends on it here.
        if (m_skippable && s_hooks.stopAllSpeech != nullptr)
            s_hooks.stopAllSpeech();
        Skip();
        return true;
    }
    // Any input that does not skip uses up ignoreNextSkip: with it set, the first press returns
    // false and clears it, and the next press can skip.
    ignoreNextSkip = false;
    return false;
}

// Rebuilds the view for the current sequence time by applying, in list order, the camera changes
// that started before it. The last one applied ends up in view, so the order of Keyframes decides
// the result.
void aiCutsceneManager::ViewSequence(const char* name)
{
    cameraChangesSuppressed = false;
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetLetterboxMode(true, letterboxBars && !barsSuppressed);
    const sequenceData* sequence = FindSequence(name);
    if (sequence == nullptr)
        return;
    const float t = m_executor.sequenceTime;
    float lastCameraTime = 0.0f;
    for (const csSeqKeyframe& keyframe : sequence->Keyframes)
    {
        if (!(keyframe.startTime < t))
            continue;
        dbNamedObject* section = keyframe.sectionObject;
        const dbObjectType* type = section != nullptr ? section->GetObjectType() : nullptr;
        if (type != nullptr && type->IsA(changeCamera::GetStaticObjectType()))
        {
            // The elapsed time puts moving shots in the right phase: a change that started at 2
            // with t = 5 is applied as if it had run for 3 seconds.
            ChangeCamera(*static_cast<const changeCamera*>(section), t - keyframe.startTime, false, nullptr, 0, false);
            lastCameraTime = keyframe.startTime;
        }
        else
            lastCameraTime = 0.0f;
    }
    gfxCutsceneCamera_SetBlendProgress(t - lastCameraTime);
}

// ---- Sequence entities ----

aiCutsceneManager::SequenceEntities& aiCutsceneManager::EntitiesOf(const sequenceData* sequence)
{
    // Adds an empty entry on first use. Adding an entry may move the others, so a returned
    // reference should not be kept across a call for another sequence.
    for (SequenceEntities& entry : m_sequenceEntities)
        if (entry.sequence == sequence)
            return entry;
    m_sequenceEntities.push_back(SequenceEntities{sequence, {}, {}});
    return m_sequenceEntities.back();
}

// Unlike EntitiesOf this adds nothing; an unknown sequence gives the shared empty list.
const std::vector<int32_t>& aiCutsceneManager::GetEntityList(const sequenceData* sequence) const
{
    for (const SequenceEntities& entry : m_sequenceEntities)
        if (entry.sequence == sequence)
            return entry.entities;
    return kNoEntities;
}

const std::vector<int32_t>& aiCutsceneManager::GetSleepingList(const sequenceData* sequence) const
{
    for (const SequenceEntities& entry : m_sequenceEntities)
        if (entry.sequence == sequence)
            return entry.sleeping;
    return kNoEntities;
}

bool aiCutsceneManager::TriggerOptional(const char* name)
{
    // An offer only records the name, and PlayOptional starts it. A refusal leaves an earlier
    // offer unchanged.
    if (name == nullptr || !HasSequence(name) || IsRunning())
        return false;
    m_optionalName = crString(name);
    m_optionalOffered = true;
    m_optionalPlaying = false;
    return true;
}

bool aiCutsceneManager::PlayOptional()
{
    if (!m_optionalOffered || m_optionalPlaying)
        return false;
    // If PlaySequence refuses, the offer stays open and a later call can try again.
    m_optionalPlaying = PlaySequence(m_optionalName.c_str(), 0, true, false, nullptr, false, false, true, true);
    return m_optionalPlaying;
}

void aiCutsceneManager::StopOptional()
{
    // An offer that was not played has nothing to stop and is simply withdrawn.
    if (m_optionalPlaying && IsSequenceRunning())
        StopSequence();
    m_optionalOffered = false;
    m_optionalPlaying = false;
}

void aiCutsceneManager::OnSequenceStateChanged(sequenceData* sequence, bool started, bool stopped, uint8_t notifyFlag)
{
    if (notifyFlag != 0 || sequence == nullptr)
        return;
    SequenceEntities& lists = EntitiesOf(sequence);
    // The stop is handled before the start, so that if both flags are set the old sleepers are
    // awake again when the new list is built from active entities.
    if (stopped)
    {
        for (int32_t id : lists.sleeping)
            if (id != -1)
                SetActive(id, true);
    }
    if (started)
    {
        lists.sleeping.clear();
        if (const aiEntityManager* entities = aiEntityManager::GetInstance())
        {
            for (int32_t id = 0; id < entities->GetEntityCount(); ++id)
            {
                aiEntity* entity = entities->GetEntity(id);
                // Entities already inactive are not recorded, so the stop does not wake something
                // that was asleep before.
                if (entity == nullptr || !entity->IsActive() || !SleepsInSequence(entity->type))
                    continue;
                lists.sleeping.push_back(id);
                entity->Deactivate();
            }
        }
    }
    // Runs after the sleep pass, so a listed entity that was just put to sleep is woken again. On
    // a plain stop started is false and these entities are deactivated.
    for (int32_t id : lists.entities)
        if (id != -1)
            SetActive(id, started);
}

// Appends without clearing, so a second call for the same sequence adds the ids again.
void aiCutsceneManager::CollectSequenceEntities(sequenceData* sequence)
{
    if (sequence == nullptr)
        return;
    SequenceEntities& lists = EntitiesOf(sequence);
    // Version 1.0 names the entity in the track type after Entity:, other versions in the track
    // arguments after EntityName:.
    const bool oldReferences = sequence->Version == "1.0";
    const char* prefix = oldReferences ? "Entity:" : "EntityName:";
    for (const csSequenceTrackManager& track : sequence->TrackList)
    {
        if (oldReferences)
            AddCandidate(track.parentTrackType.c_str(), track.parentTrackType.size(), prefix, lists.entities);
        else
            for (const crString& argument : track.arguments)
                AddCandidate(argument.c_str(), argument.size(), prefix, lists.entities);
    }
    for (const csSeqKeyframe& keyframe : sequence->Keyframes)
    {
        for (const crString& argument : keyframe.arguments)
        {
            // A keyframe argument can hold the reference anywhere: in [EntityName:Wing1] the match
            // starts at the E and ends at the bracket, giving Wing1. Without a closing bracket the
            // name runs to the end of the text. Only the first reference is read.
            const char* start = std::strstr(argument.c_str(), prefix);
            if (start == nullptr)
                continue;
            const char* end = std::strchr(start, ']');
            AddCandidate(start, end != nullptr ? size_t(end - start) : std::strlen(start), prefix, lists.entities);
        }
    }
}

// Finds sounds by reading the text of method-call sections: PlaySound("Bell") preloads Bell.
void aiCutsceneManager::PreloadSequenceSounds(sequenceData* sequence)
{
    if (sequence == nullptr || m_helper == nullptr)
        return;
    static const char kCall[] = "PlaySound(\"";
    for (const csSeqKeyframe& keyframe : sequence->Keyframes)
    {
        dbNamedObject* section = keyframe.sectionObject;
        const dbObjectType* type = section != nullptr ? section->GetObjectType() : nullptr;
        if (type == nullptr || !type->IsA(csMethodCall::GetStaticObjectType()))
            continue;
        const char* text = static_cast<const csMethodCall*>(section)->MethodCall.c_str();
        const char* call = std::strstr(text, "PlaySound(");
        // The size without the terminator is 11, the length of PlaySound with its parenthesis and
        // quote. Only the first call in the text is tested, and one whose argument does not start
        // with a quote is skipped.
        if (call == nullptr || std::strncmp(call, kCall, sizeof(kCall) - 1) != 0)
            continue;
        const char* name = call + sizeof(kCall) - 1;
        const char* close = std::strchr(name, '"');
        if (close == nullptr)
            continue;
        m_helper->PreloadSound(std::string(name, size_t(close - name)).c_str());
    }
}

void aiCutsceneManager::SetTimeScale(float scale)
{
    if (CutsceneIsNetworkGame())
        return;
    // The hook is told first, and also when there is no time manager.
    if (s_hooks.aceKillTimeScaleTakenByScript != nullptr)
        s_hooks.aceKillTimeScaleTakenByScript();
    if (coTimeManager* time = coTimeManager::GetInstance())
        time->SetRequestedScale(coTimeScale_World, scale);
}
