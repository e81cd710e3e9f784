/*
 * Keeps the animation state of the pilots and gunners of the mission's aircraft and plays it on
 * their swarm plane instances. The constructor lays all crew out in two flat arrays, and the other
 * methods find an aircraft's part of them through AircraftIndex. Play and restore calls only leave
 * a request in a record. The next StepAircraft makes the request active, advances the time and
 * lets the crew step functions choose the pose through a CrewQuery. Those functions may return a
 * follow-up request, which waits in the same field for the step after.
 */
#include "AI/World/AI_CrewManager.h"

#include <algorithm>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/World/AI_SwarmActorBridge.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerInput.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneCrew.h"
#include "Metagame/State/ME_GameState.h"
#include "Tracing/CR_Log.h"

namespace
{
bool IsCrewedPlacement(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft;
}

// Wider than the test for building records: an aircraft that is dying may still be given
// animations, provided it had crew records from the start.
bool IsAircraftKind(int32_t type)
{
    return IsCrewedPlacement(type) || type == aiEntityType_DyingAircraft;
}

// The fields not set here keep the defaults of aiCrewRecord.
aiCrewRecord MakeRecord(int32_t defaultKind, const maVector3D& seat)
{
    aiCrewRecord record;
    record.requestedKind = defaultKind;
    record.seatPosition = seat;
    return record;
}

// holdsPose: kinds whose pose stands still.
void Step(aiCrewRecord& record, float dt, int32_t defaultKind, bool (*holdsPose)(int32_t kind))
{
    // The default kind in requestedKind means that nothing is requested, so writing the default
    // kind there changes nothing.
    if (record.requestedKind != defaultKind)
    {
        record.elapsedTime = record.startTime;
        record.activeKind = record.requestedKind;
        record.requestedKind = defaultKind;
        // Cleared so that a later request that sets only the kind starts at 0. The request is used
        // up here and is not started again on the next step.
        record.startTime = 0.0f;
    }
    // A kind started in this call advances at once: startTime 2.0 with dt 0.1 leaves elapsedTime
    // at 2.1, or at 2.0 if the kind holds its pose.
    if (!holdsPose(record.activeKind))
        record.elapsedTime += dt;
}

// Compares squared distances, which order the same as true ones and need no root. With count 0 the
// result is null and first is not read, so it may be null too.
aiCrewRecord* Nearest(aiCrewRecord* first, uint32_t count, const maVector3D& point)
{
    aiCrewRecord* best = nullptr;
    float bestDistance = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const maVector3D& seat = first[i].seatPosition;
        const float dx = seat.x - point.x, dy = seat.y - point.y, dz = seat.z - point.z;
        const float distance = dx * dx + dy * dy + dz * dz;
        // Strictly nearer only: the first of equals stays.
        if (best == nullptr || distance < bestDistance)
        {
            best = &first[i];
            bestDistance = distance;
        }
    }
    return best;
}

// A second request before the next step replaces the first. A null record, from a wrong index or
// an entity without crew, is ignored.
void Request(aiCrewRecord* record, int32_t kind, int32_t animation, float startTime)
{
    if (record == nullptr)
        return;
    record->requestedKind = kind;
    record->animation = animation;
    record->startTime = startTime;
}
} // namespace

// Without entities the map is empty, so each lookup by entity finds no crew.
aiCrewManager::aiCrewManager() : aiRecordedManager("aiCrewManager")
{
}

aiCrewManager::aiCrewManager(const std::vector<aiEntity*>& entities) : aiRecordedManager("aiCrewManager")
{
    // Indexed by entity id; -1 marks an entity without crew records.
    m_aircraftByEntity.assign(entities.size(), -1);
    for (const aiEntity* entity : entities)
    {
        if (entity == nullptr || !IsCrewedPlacement(entity->type))
            continue;
        // An id outside the entity map would be written past its end.
        if (entity->entityID >= entities.size())
        {
            crLog_Error("aiCrewManager - aircraft %s has entity id %u outside the mission's %zu entities\n",
                        entity->GetName(), entity->entityID, entities.size());
            continue;
        }
        // An aircraft without crew nodes still gets an index, with both counts 0.
        const gfxSwarmPlaneCrewNodes* crew = gfxSwarmPlaneCrew_Get(entity->swarmActorID);
        const uint32_t pilots = crew != nullptr ? uint32_t(crew->pilots.size()) : 0;
        const uint32_t gunners = crew != nullptr ? uint32_t(crew->gunners.size()) : 0;
        // The four vectors below run parallel to this index, so each aircraft counted must push
        // exactly one value to each of them.
        m_aircraftByEntity[entity->entityID] = m_aircraftCount++;
        // Taken before the totals grow, so it is the position of this aircraft's first pilot:
        // aircraft with 2 and 1 pilots get 0 and 2, and the total ends at 3.
        m_firstPilot.push_back(m_totalPilots);
        m_firstGunner.push_back(m_totalGunners);
        m_pilotCount.push_back(pilots);
        m_gunnerCount.push_back(gunners);
        m_totalPilots += int32_t(pilots);
        m_totalGunners += int32_t(gunners);
        for (uint32_t j = 0; j < pilots; ++j)
            m_pilots.push_back(MakeRecord(aiCrewKind_PilotDefault, crew->pilots[j]));
        for (uint32_t j = 0; j < gunners; ++j)
        {
            m_gunners.push_back(MakeRecord(aiCrewKind_GunnerDefault, crew->gunners[j]));
            m_gunners.back().flags = aiCrewFlag_AtGun;
        }
    }
    crLog_Info("aiCrewManager - %d aircraft with %d pilots and %d gunners\n", m_aircraftCount, m_totalPilots,
               m_totalGunners);
}

aiCrewManager::~aiCrewManager()
{
}

// Gives -1 both for an id outside the map and for an entity without crew records; the callers turn
// that into a count of 0 or a null pointer.
int32_t aiCrewManager::AircraftIndex(int32_t entity) const
{
    return entity >= 0 && size_t(entity) < m_aircraftByEntity.size() ? m_aircraftByEntity[size_t(entity)] : -1;
}

uint32_t aiCrewManager::GetPilotCount(int32_t entity) const
{
    const int32_t aircraft = AircraftIndex(entity);
    return aircraft >= 0 ? m_pilotCount[size_t(aircraft)] : 0;
}

uint32_t aiCrewManager::GetGunnerCount(int32_t entity) const
{
    const int32_t aircraft = AircraftIndex(entity);
    return aircraft >= 0 ? m_gunnerCount[size_t(aircraft)] : 0;
}

// The pointer leads into m_pilots, so it holds only as long as that vector does not grow.
aiCrewRecord* aiCrewManager::GetPilots(int32_t entity, uint32_t& count)
{
    const int32_t aircraft = AircraftIndex(entity);
    count = aircraft >= 0 ? m_pilotCount[size_t(aircraft)] : 0;
    // The test on count also protects the indexing: for a last aircraft without pilots, the first
    // index equals the size of m_pilots.
    return count != 0 ? &m_pilots[size_t(m_firstPilot[size_t(aircraft)])] : nullptr;
}

aiCrewRecord* aiCrewManager::GetGunners(int32_t entity, uint32_t& count)
{
    const int32_t aircraft = AircraftIndex(entity);
    count = aircraft >= 0 ? m_gunnerCount[size_t(aircraft)] : 0;
    return count != 0 ? &m_gunners[size_t(m_firstGunner[size_t(aircraft)])] : nullptr;
}

aiCrewRecord* aiCrewManager::GetPilot(int32_t entity, int32_t index)
{
    uint32_t count = 0;
    aiCrewRecord* first = GetPilots(entity, count);
    // A negative index is no crew member.
    return first != nullptr && index >= 0 && uint32_t(index) < count ? first + index : nullptr;
}

aiCrewRecord* aiCrewManager::GetGunner(int32_t entity, int32_t index)
{
    uint32_t count = 0;
    aiCrewRecord* first = GetGunners(entity, count);
    return first != nullptr && index >= 0 && uint32_t(index) < count ? first + index : nullptr;
}

// The point must be in the same space as the seat positions, which come straight from the crew
// nodes of the model.
aiCrewRecord* aiCrewManager::FindNearestPilot(int32_t entity, const maVector3D& point)
{
    uint32_t count = 0;
    aiCrewRecord* first = GetPilots(entity, count);
    return Nearest(first, count, point);
}

aiCrewRecord* aiCrewManager::FindNearestGunner(int32_t entity, const maVector3D& point)
{
    uint32_t count = 0;
    aiCrewRecord* first = GetGunners(entity, count);
    return Nearest(first, count, point);
}

namespace
{
// Lets the crew step functions try animations on one seat without knowing the plane instance or
// the record. It holds references to both and to the manager's seed, so it must not outlive the
// loop pass that makes it.
class CrewQuery : public aiCrewQuery
{
public:
    CrewQuery(gfxSwarmPlaneInstance& instance, const aiCrewRecord& record, int32_t position, bool pilot, float blendA,
              float blendB, uint32_t& seed)
        : m_instance(instance), m_record(record), m_position(position), m_pilot(pilot), m_blendA(blendA),
          m_blendB(blendB), m_seed(seed)
    {
    }
    bool Play(int32_t kind, bool own, bool atTimeZero) override
    {
        // atTimeZero shows the pose at its start and leaves the record's elapsed time as it is.
        const float time = atTimeZero ? 0.0f : m_record.elapsedTime;
        // own selects the record's own animation in place of the given kind. For gunners that is
        // passed as the kind gfxPlaneCrew_Clip; pilots have a separate call for it. The blend
        // values apply to pilots only.
        if (!m_pilot)
            return m_instance.SetGunnerPositionAnimation(m_position, own ? gfxPlaneCrew_Clip : kind, m_record.animation,
                                                         time);
        return own ? m_instance.SetPilotClip(m_position, m_record.animation, time, m_blendA, m_blendB)
                   : m_instance.SetPilotAnimation(m_position, kind, time, m_blendA, m_blendB);
    }
    bool ChooseFirst() override
    {
        // A 32-bit xorshift step; one bit of the new state decides. From seed 1 the state becomes
        // 0x42021, whose bit 0x100 is clear, so the result is false. The seed must not be 0,
        // because the state would then stay 0. Being a reference, it carries the sequence on from
        // one crew member to the next.
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        return (m_seed & 0x100u) != 0;
    }

private:
    gfxSwarmPlaneInstance& m_instance;
    const aiCrewRecord& m_record;
    int32_t m_position;
    bool m_pilot;
    float m_blendA;
    float m_blendB;
    uint32_t& m_seed;
};
} // namespace

// yawRate and pitchRate arrive here as fractions of the aircraft's maximum, from -1 to 1, when
// called through aiCrew_StepAircraft. The crew index doubles as the seat position on the instance.
void aiCrewManager::StepAircraft(int32_t entity, gfxSwarmPlaneInstance& instance, float dt, float yawRate,
                                 float pitchRate, float airflow, bool lookBack, bool playerAircraft)
{
    uint32_t count = 0;
    aiCrewRecord* pilots = GetPilots(entity, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        aiCrewRecord& record = pilots[i];
        // Must run before the query is used: it makes a waiting request active, and the query
        // reads the elapsed time from the record.
        UpdatePilot(record, dt);
        CrewQuery query(instance, record, int32_t(i), true, yawRate, pitchRate, m_lookBackSeed);
        const int32_t request = aiCrew_StepPilot(record.activeKind, lookBack, playerAircraft, airflow, query);
        // UpdatePilot has just set requestedKind back to the default, so no waiting request is
        // lost here. The new kind becomes active on the next step.
        if (request >= 0)
            record.requestedKind = request;
    }
    aiCrewRecord* gunners = GetGunners(entity, count);
    for (uint32_t i = 0; i < count; ++i)
    {
        aiCrewRecord& record = gunners[i];
        UpdateGunner(record, dt);
        CrewQuery query(instance, record, int32_t(i), false, 0.0f, 0.0f, m_lookBackSeed);
        const int32_t request = aiCrew_StepGunner(record.activeKind, query);
        if (request >= 0)
            record.requestedKind = request;
    }
}

// Gathers what StepAircraft needs from the entity. Without a crew manager or a plane instance it
// does nothing, and the crew's animation times stand still as well.
void aiCrew_StepAircraft(aiEntity& aircraft, float dt, float yawRate, float pitchRate)
{
    aiCrewManager* crew = aiCrewManager::GetInstance();
    gfxSwarmInstance* found = crew != nullptr ? gfxSwarmInstance_FindForEntity(aircraft.GetId()) : nullptr;
    gfxSwarmPlaneInstance* instance = found != nullptr ? found->AsPlane() : nullptr;
    if (instance == nullptr)
        return;
    const aiFlightPhysics* physics = static_cast<const aiFlightPhysics*>(aircraft.GetPhysicsData());
    float yaw = 0.0f, pitch = 0.0f;
    if (const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(aircraft))
    {
        // A maximum of 0 gives 0 instead of a division by zero. With a maximum of 2, a rate of 1.5
        // gives 0.75 and a rate of 3 is cut to 1. Without a limits row both values stay 0.
        const auto normalise = [](float rate, float maximum) {
            return maximum > 0.0f ? std::clamp(rate / maximum, -1.0f, 1.0f) : 0.0f;
        };
        yaw = normalise(yawRate, row->MaxYawRate);
        pitch = normalise(pitchRate, row->MaxPitchRate);
    }
    const bool player = aircraft.type == aiEntityType_PlayerAircraft;
    const aiPlayerAircraftEntity* local = player ? aiPlayerInput::GetPlayer() : nullptr;
    // An aircraft of the player type need not be the local player's, so the addresses are compared
    // before the local input is read.
    const bool lookBack = local != nullptr && static_cast<const aiEntity*>(local) == &aircraft &&
                          local->m_input != nullptr && local->m_input->IsLookBackActive();
    const float airflow = physics != nullptr ? physics->m_common.m_trajectory.m_speed : 0.0f;
    crew->StepAircraft(int32_t(aircraft.GetId()), *instance, dt, yaw, pitch, airflow, lookBack, player);
}

void aiCrewManager::UpdatePilot(aiCrewRecord& record, float dt)
{
    // For these three kinds elapsedTime stays at the start time of the request.
    Step(record, dt, aiCrewKind_PilotDefault, [](int32_t kind) { return kind == 3 || kind == 6 || kind == 9; });
}

void aiCrewManager::UpdateGunner(aiCrewRecord& record, float dt)
{
    Step(record, dt, aiCrewKind_GunnerDefault, [](int32_t kind) { return kind == aiCrewKind_GunnerDead; });
    // The flag follows the active kind on every step, so a gunner who leaves the hit or dead kind
    // is back at the gun without further calls.
    if (record.activeKind == aiCrewKind_GunnerHit || record.activeKind == aiCrewKind_GunnerDead)
        record.flags &= ~aiCrewFlag_AtGun;
    else
        record.flags |= aiCrewFlag_AtGun;
}

// Requests are taken only for a living, active aircraft that has crew nodes and a model instance.
// Without an entity manager the answer is false.
bool aiCrewManager::CanPlay(int32_t entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* target = manager != nullptr ? manager->GetEntity(entity) : nullptr;
    return target != nullptr && IsAircraftKind(target->type) && target->IsActive() && !target->IsDead() &&
           gfxSwarmPlaneCrew_Get(target->swarmActorID) != nullptr && aiModelInstance_Has(*target);
}

// Takes effect on the aircraft's next step, not at once. A refused entity or a wrong index drops
// the request silently.
void aiCrewManager::PlayPilotAnimation(int32_t entity, int32_t index, int32_t animation, float startTime, bool looped)
{
    if (CanPlay(entity))
        Request(GetPilot(entity, index), looped ? aiCrewKind_PilotLooped : aiCrewKind_PilotOnce, animation, startTime);
}

void aiCrewManager::PlayGunnerAnimation(int32_t entity, int32_t index, int32_t animation, float startTime, bool looped)
{
    if (CanPlay(entity))
        Request(GetGunner(entity, index), looped ? aiCrewKind_GunnerLooped : aiCrewKind_GunnerOnce, animation,
                startTime);
}

void aiCrewManager::RestorePilotAnimation(int32_t entity, int32_t index)
{
    if (!CanPlay(entity))
        return;
    // Sets the kind alone; the animation number in the record is left as it was.
    if (aiCrewRecord* record = GetPilot(entity, index))
        record->requestedKind = aiCrewKind_Restore;
}

void aiCrewManager::RestoreGunnerAnimation(int32_t entity, int32_t index)
{
    if (!CanPlay(entity))
        return;
    if (aiCrewRecord* record = GetGunner(entity, index))
        record->requestedKind = aiCrewKind_Restore;
}

// The records still belong to the crew manager, so the result must not be kept beyond the
// manager's life.
aiCrewmanComponentAccess aiCrewmanComponentAccess::Acquire(int32_t entity)
{
    aiCrewmanComponentAccess access;
    if (aiCrewManager* crew = aiCrewManager::GetInstance())
        access.records = crew->GetGunners(entity, access.count);
    return access;
}

// flag may combine several bits, and one shared bit is enough. With aiCrewFlag_AtGun it tells
// whether at least one gunner is at the gun; without records the answer is false.
bool aiCrewmanComponentAccess::AnyWithFlag(uint32_t flag) const
{
    for (uint32_t i = 0; i < count; ++i)
        if ((records[i].flags & flag) != 0)
            return true;
    return false;
}

// The result is a position in the current mission's list of names, so it has no meaning for
// another mission. For a name listed twice the first position is given; -1 means no mission, no
// name or no match.
int32_t aiCrewAnimation_Find(const char* name)
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    if (spec == nullptr || name == nullptr)
        return -1;
    const std::vector<crString>& names = spec->GetCrewAnimationNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int32_t(i);
    return -1;
}
