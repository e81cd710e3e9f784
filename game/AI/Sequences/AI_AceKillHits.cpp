// Hits on a locked hit location: what each target type does to the target, the damage record,
// the success phase, the statistics and the ace-kill record.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/Events/EV_EventTypes.h"
#include "Tracing/CR_Log.h"

using namespace aiAceKillMaths;

namespace
{
// ResolveHit compares lockedTargetLevel with this; a cockpit kill at this level adds an extra
// boss-pilot count.
constexpr int32_t kExperience_Boss = 0;
// Compared with a squared distance, so the warning in ResolveTurretHit starts at about 1.41 units,
// not 2.
constexpr float kFarTurretSquared = 2.0f;
// Engine-out bits 1 to 4 of the physics flags.
constexpr uint32_t kEngineOutShift = 1;
constexpr int32_t kEngineOutCount = 4;
} // namespace

// Empties what ResolveHit gathers over a chain of hits. ResolveHit only appends to recordHits, so
// without this call the next record would still list earlier hits. killFinished and chainCount are
// left as they are.
void aiAceKillZoneManager::ResetRecord()
{
    recordHits.clear();
    recordPlaneType.clear();
    recordTime = 0.0;
}

// Marks one more engine as out and returns whether the hit kills: true when no other ace-kill
// engine location is still undestroyed. A target with a single engine location therefore dies at
// the first hit.
bool aiAceKillZoneManager::ResolveEngineHit()
{
    uint32_t flags = m_world->GetPhysicsFlags(lockedTarget);
    int32_t out = 0;
    for (int32_t bit = 0; bit < kEngineOutCount; ++bit)
        if ((flags & (1u << (kEngineOutShift + uint32_t(bit)))) != 0)
            ++out;
    // The count of set bits picks the next one: with bits 1 and 2 set, out is 2 and bit 3 (value
    // 8) is added. With all four set, nothing is added, so the shift stays within the engine-out
    // bits.
    if (out < kEngineOutCount)
        flags |= 1u << (kEngineOutShift + uint32_t(out));

    int32_t engines = 0;
    bool othersDestroyed = true;
    const int32_t count = m_world->GetHitLocationCount(lockedTarget);
    for (int32_t index = 0; index < count; ++index)
    {
        aiAceKillHitLocation location;
        if (!m_world->GetHitLocation(lockedTarget, index, location) || !IsAceKillTarget(location) ||
            location.targetType != cnAKZTargetType_Engine)
            continue;
        ++engines;
        // The locked location is left out because ResolveHit applies its damage only after this
        // test; counting it could turn the last engine's hit into a non-kill.
        if (index != lockedHitLocation &&
            (location.state & (aiAceKillHitFlag_Destroyed | aiAceKillHitFlag_DestroyedToo)) == 0)
            othersDestroyed = false;
    }
    aiAceKillHitLocation locked;
    const bool hasLocked = m_world->GetHitLocation(lockedTarget, lockedHitLocation, locked);
    if (engines > 1 && hasLocked)
        flags |= locked.damageMask;
    m_world->SetPhysicsFlags(lockedTarget, flags);
    if (engines > 1 && hasLocked)
        m_world->StartHitLocationEffects(lockedTarget, lockedHitLocation);
    return othersDestroyed;
}

// The result is always false: a turret hit never kills, it only lets the chain go on.
bool aiAceKillZoneManager::ResolveTurretHit()
{
    aiAceKillHitLocation location;
    m_world->GetHitLocation(lockedTarget, lockedHitLocation, location);
    float squared = 0.0f;
    if (!m_world->ShutDownClosestTurret(lockedTarget, location.localPoint, &squared))
        crLog_Info("A turret location was hit, but no turret was found to shutdown!\n");
    else if (squared > kFarTurretSquared)
        crLog_Warning("The closest turret to an Ace Kill location was a long way away. Problem with data?\n");
    return false;
}

// Applies one hit to the locked location. The engine or turret step runs first because its result,
// kill, decides the damage, the state change, the cutscene, chain and whether a record is written.
// Needs a locked target and non-null params.
void aiAceKillZoneManager::ResolveHit()
{
    const int32_t type = LockedType();
    aiAceKillEntity target;
    aiAceKillEntity player;
    m_world->GetEntity(lockedTarget, target);
    m_world->GetEntity(m_world->GetPlayerId(), player);
    aiAceKillHitLocation location;
    m_world->GetHitLocation(lockedTarget, lockedHitLocation, location);

    char name[96];
    std::snprintf(name, sizeof(name), "AKHit_%s_%d", cnAKZTargetType_GetName(type), target.placementId);
    m_world->RaiseScriptEvent(name);

    // Types other than engine and turret kill at the first hit.
    bool kill = true;
    if (type == cnAKZTargetType_Engine)
        kill = ResolveEngineHit();
    else if (type == cnAKZTargetType_Turret)
        kill = ResolveTurretHit();

    // The direction from the target to the player (reversed for the cockpit), in the target's frame.
    maVector3D direction = Sub(player.position, target.position);
    if (type == cnAKZTargetType_Cockpit)
        direction = Mul(direction, -1.0f);
    const maMatrix4x4 frame = m_world->GetWorldMatrix(lockedTarget);
    // Each dot product with an axis of the target gives one component in its frame. The length is
    // still the world distance here; Normalised removes it below, or gives a zero vector when both
    // positions coincide.
    const maVector3D local(Dot(direction, maMatrix4x4_GetAxis(frame, 0)), Dot(direction, maMatrix4x4_GetAxis(frame, 1)),
                           Dot(direction, maMatrix4x4_GetAxis(frame, 2)));
    // A kill deals the target's whole health, any other hit deals it 0; the location's own health
    // is passed in both cases.
    const evEvent_DamageEffect damage(player.id, lockedTarget, kill ? target.health : 0.0f, location.health,
                                      location.localPoint, Normalised(local, maVector3D(0.0f, 0.0f, 0.0f)),
                                      lockedHitLocation, 1u, 1);
    m_world->ApplyDamage(damage);
    m_world->SetHitLocationFlag(lockedTarget, lockedHitLocation, aiAceKillHitFlag_AceKilled, true);

    const aiAceKillTargetTypeParams* typeRecord = GetTypeParams(type);
    if (UsesTemporalEvents())
    {
        aiAceKillTemporalEvent event;
        const float duration = typeRecord != nullptr ? typeRecord->SlowMotionSuccessDuration : 0.0f;
        event.scale = params->SuperSlowMotionTimeScale;
        event.target = 1.0f;
        // The rate closes the gap to normal speed within the duration: a scale of 0.2 over 4
        // seconds gives 0.8 / 4 = 0.2 per second. A zero duration, also used when the type has no
        // record, skips the division and starts at 1, so time isn't slowed.
        if (duration > 0.0f)
            event.rate = (1.0f - params->SuperSlowMotionTimeScale) / duration;
        else
            event.scale = 1.0f;
        event.words[0] = float(player.id);
        event.words[1] = float(lockedTarget);
        SetPlayerEvent(event);
    }
    RaiseStateChange(kill ? aiAceKillChange_Kill : aiAceKillChange_Hit, lockedTarget, params->SuperSlowMotionTimeScale,
                     type);
    m_world->AddStatistic(aiAceKillStatistic_Successes, 1.0f);
    m_world->SetFireAllowed(false);
    BeginSuccess(kill);
    chain = !kill;

    // Non-killing hits are listed too, so a turret hit followed by a cockpit kill writes a record
    // with two entries.
    recordHits.push_back(type);
    const char* planeType = m_world->GetPlaneTypeName(lockedTarget);
    recordPlaneType = planeType != nullptr ? planeType : "";
    killFinished = false;
    if (kill)
    {
        killFinished = true;
        recordTime = double(m_world->GetStatistic(aiAceKillStatistic_TimeFlying));
        m_world->AddStatistic(aiAceKillStatistic_Kills, 1.0f);
        // The type is an offset from the boss-pilot statistic, so the order of these statistics
        // must follow the order of the target types.
        m_world->AddStatistic(aiAceKillStatistic_EnemyBossPilot + type, 1.0f);
        const char* aircraft = m_world->GetAircraftName(lockedTarget);
        std::string lower = aircraft != nullptr ? aircraft : "";
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        if (!lower.empty())
            m_world->AddAceKilledAircraft(lower.c_str());
        if (lockedTargetLevel == kExperience_Boss && type == cnAKZTargetType_Cockpit)
            m_world->AddStatistic(aiAceKillStatistic_EnemyBossPilot, 1.0f);
        m_world->AppendAceKillDetails(recordHits.data(), int32_t(recordHits.size()), recordPlaneType.c_str(),
                                      recordTime);
        // Only kills made while gaugeArmed is set lengthen the chain count; the new count is then
        // offered as the maximum.
        if (gaugeArmed)
        {
            ++chainCount;
            m_world->RaiseStatisticTo(aiAceKillStatistic_MaxChained, float(chainCount));
        }
    }
    if (type == cnAKZTargetType_Cockpit)
        m_world->SetHitLocationFlag(lockedTarget, lockedHitLocation, aiAceKillHitFlag_CockpitHit, true);
}

// Enters the success state after a hit and restarts its clock. The cutscene plays only for a kill
// and only if the sequence exists; the rest happens for both kinds of hit.
void aiAceKillZoneManager::BeginSuccess(bool withCutscene)
{
    SetState(aiAceKillState_Success);
    m_world->RestoreDepthOfField(0.0f);
    depthOfFieldPending = false;
    m_world->SelectHandHeldMode("Default");
    SetHighlighting(false);
    successClock = 0.0f;
    const aiAceKillTargetTypeParams* type = GetTypeParams(LockedType());
    // Without a type record the delay is 0, not the 1.75 default of the record class.
    cutsceneDelay = type != nullptr ? type->CutsceneDelayDuration : 0.0f;
    if (withCutscene && m_world->HasCutsceneSequence("AceKill"))
        m_world->PlayAceKillCutscene("AceKill", lockedTarget, lockedHitLocation);
}
