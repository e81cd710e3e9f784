#pragma once
// The crew figures of every aircraft of a mission: one small animation record per pilot and
// gunner, so that scripts can play animations on single crew members, the per-frame update can
// advance their clocks, and the death code can find the crew member nearest to a hit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "AI/Mission/AI_MissionManagers.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class gfxSwarmPlaneInstance;

// Animation kinds of a crew record.
constexpr int32_t aiCrewKind_PilotDefault = 13;
constexpr int32_t aiCrewKind_PilotOnce = 11;
constexpr int32_t aiCrewKind_PilotLooped = 12;
constexpr int32_t aiCrewKind_GunnerDefault = 5;
constexpr int32_t aiCrewKind_GunnerOnce = 3;
constexpr int32_t aiCrewKind_GunnerLooped = 4;
// A request of kind 0 gives the record back to its default behaviour.
constexpr int32_t aiCrewKind_Restore = 0;
// A gunner hit at his turret, and the pose he then holds.
constexpr int32_t aiCrewKind_GunnerHit = 1;
constexpr int32_t aiCrewKind_GunnerDead = 2;

// Crew record flags: the gunner mans his gun (read by the turret sounds).
constexpr uint32_t aiCrewFlag_AtGun = 2;

// 11 words of 32 bits.
struct aiCrewRecord
{
    int32_t animation = 0;
    float startTime = 0.0f;
    float elapsedTime = 0.0f;
    maVector3D seatPosition = maVector3D(0.0f, 0.0f, 0.0f);
    int32_t activeKind = 0;
    int32_t requestedKind = 0;
    // aiCrewFlag_* bits: a gunner starts at his gun and leaves it while hit or dead.
    uint32_t flags = 0;
    int32_t reserved[2] = {};
};
static_assert(sizeof(aiCrewRecord) == 44);

// The crew animation library: a loaded animation's id is its place in the mission's crew
// animation list; -1 when the name is not loaded.
int32_t aiCrewAnimation_Find(const char* name);

class aiCrewManager : public crSingleton<aiCrewManager>, public aiRecordedManager
{
public:
    // No aircraft.
    aiCrewManager();
    // Builds the tables from the mission's entities (in order; null entries are skipped); the
    // entity map has one entry per element.
    explicit aiCrewManager(const std::vector<aiEntity*>& entities);
    ~aiCrewManager() override;

    int32_t GetAircraftCount() const { return m_aircraftCount; }
    int32_t GetTotalPilots() const { return m_totalPilots; }
    int32_t GetTotalGunners() const { return m_totalGunners; }

    // 0 for an entity that is no aircraft.
    uint32_t GetPilotCount(int32_t entity) const;
    uint32_t GetGunnerCount(int32_t entity) const;
    // Null when the entity is no aircraft or the index is outside 0..count-1.
    aiCrewRecord* GetPilot(int32_t entity, int32_t index);
    aiCrewRecord* GetGunner(int32_t entity, int32_t index);
    // The first record and the count; null and 0 for no aircraft (or no crew of that kind).
    aiCrewRecord* GetPilots(int32_t entity, uint32_t& count);
    aiCrewRecord* GetGunners(int32_t entity, uint32_t& count);
    // Nearest seat to a model-space point; the first of equals wins; null without crew.
    aiCrewRecord* FindNearestPilot(int32_t entity, const maVector3D& point);
    aiCrewRecord* FindNearestGunner(int32_t entity, const maVector3D& point);

    // One frame of an aircraft's crew: every record is updated with dt, then its state machine
    // (aiCrew_StepPilot / aiCrew_StepGunner) runs against the plane instance, which takes the
    // animation, clip and time each member plays. yawRate and pitchRate (the turn rates over
    // the type's maxima, -1..1) go to the pilots as their two blends; airflow is the flight
    // speed. lookBack: the local player's look-back view. Nothing without crew records.
    void StepAircraft(int32_t entity, gfxSwarmPlaneInstance& instance, float dt, float yawRate, float pitchRate,
                      float airflow, bool lookBack, bool playerAircraft);

    static void UpdatePilot(aiCrewRecord& record, float dt);
    // Also keeps the at-gun flag: set unless the active kind is the hit or the dead pose.
    static void UpdateGunner(aiCrewRecord& record, float dt);

    // Script and method access: nothing happens unless the entity is a live, active aircraft
    // with a plane type and a render instance.
    void PlayPilotAnimation(int32_t entity, int32_t index, int32_t animation, float startTime, bool looped);
    void PlayGunnerAnimation(int32_t entity, int32_t index, int32_t animation, float startTime, bool looped);
    void RestorePilotAnimation(int32_t entity, int32_t index);
    void RestoreGunnerAnimation(int32_t entity, int32_t index);

private:
    int32_t AircraftIndex(int32_t entity) const;
    static bool CanPlay(int32_t entity);

    int32_t m_aircraftCount = 0;
    int32_t m_totalPilots = 0;
    int32_t m_totalGunners = 0;
    std::vector<int32_t> m_aircraftByEntity;
    std::vector<uint32_t> m_pilotCount;
    std::vector<uint32_t> m_gunnerCount;
    std::vector<aiCrewRecord> m_pilots;
    std::vector<aiCrewRecord> m_gunners;
    std::vector<int32_t> m_firstPilot;
    std::vector<int32_t> m_firstGunner;
    // The look-back side's draw: its own sequence, so the simulation's random numbers stay as they were.
    uint32_t m_lookBackSeed = 0x9E3779B9u;
};

// The swarm bridge's crew step: the aircraft's crew through the crew manager and its plane
// instance (nothing without either). The rates are the physics' turn rates, negated.
void aiCrew_StepAircraft(aiEntity& aircraft, float dt, float yawRate, float pitchRate);

// An entity's Crewman component data: its gunner records (none for an entity that is no aircraft,
// an aircraft without gunners, or without a crew manager).
struct aiCrewmanComponentAccess
{
    static aiCrewmanComponentAccess Acquire(int32_t entity);
    // True while at least one record carries the flag.
    bool AnyWithFlag(uint32_t flag) const;

    const aiCrewRecord* records = nullptr;
    uint32_t count = 0;
};
