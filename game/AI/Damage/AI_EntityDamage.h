#pragma once
// Operations on entities' damage: simple damage, explosion damage spread over the hit
// locations of a model, the attacker table of the Knowledge record, and the player aircraft's
// damage level with its smoke and broken parts.

#include <cstdint>
#include <vector>

#include "AI/Events/EV_DamageEvents.h"
#include "Maths/MA_Geometry.h"

class aiEntity;
class aiPlaneDamageSettings;

// Builds the short record (source -1, target the entity) and hands it to the entity's TakeDamage.
void ApplyDamage(aiEntity& entity, float amount);

// A damage message of a peer: the record, marked as damage from the network, goes to the
// target's TakeDamage; a target id of -1 or of no entity is ignored (false).
bool aiEntityDamage_ReceiveNetworkDamage(const evEvent_DamageEffect& received);
// A dying message of a peer: experience -1 and death types below 1 as 0; then, unless this
// machine has authority over the entity or it is dead or dying already, it is traced and the
// entity begins dying. True when acted upon.
bool aiEntityDamage_ReceiveNetworkDying(const evEvent_EntityDying& received, bool haveAuthority);

// ---------------------------------------------------------------------------
// Explosion damage

// Most hit locations an area query collects.
constexpr int32_t aiDamage_MaxSphereCandidates = 128;

// Spreads damage over candidate hit locations (ids with squared distances from the sphere's
// centre): inner damage at the centre, outer damage at the radius, linear between; the nearest
// (at most 8) are written as pairs from slot 0. Returns the pairs written; none leaves the
// record untouched.
int32_t FillDamageFromCandidates(evEvent_DamageEffect& record, const int32_t* hitLocations,
                                 const float* squaredDistances, int32_t count, float radius, float innerDamage,
                                 float outerDamage);
// The same over the hit locations of the entity's collision model that the sphere meets.
int32_t FillDamageFromSphere(aiEntity& entity, evEvent_DamageEffect& record, const maBoundingSphere& sphere,
                             float innerDamage, float outerDamage);

// ---------------------------------------------------------------------------
// Attacker table of the Knowledge record: four {entity id, value} pairs, id -1 when empty.

constexpr int32_t aiKnowledge_AttackerCount = 4;

struct aiAttackerRecord
{
    int32_t id;
    float value;
};
static_assert(sizeof(aiAttackerRecord) == 8);

// Every pair (-1, 0).
void aiAttackerTable_Clear(aiAttackerRecord* attackers);
// A pair holding the attacker keeps the larger value; else the first empty pair takes it; else
// the pair with the largest value (pair 0 counting as 0 when not above 0; later pairs only
// when strictly larger) is replaced. Returns the pair written.
int32_t aiAttackerTable_Record(aiAttackerRecord* attackers, int32_t attacker, float value);
// The first pair holding the attacker gets id -1; false when none holds it.
bool aiAttackerTable_Remove(aiAttackerRecord* attackers, int32_t attacker);
// True when a pair holds the attacker with 0 <= value < threshold.
bool aiAttackerTable_IsRecentAttacker(const aiAttackerRecord* attackers, int32_t attacker, float threshold);

// ---------------------------------------------------------------------------
// Aircraft damage level (the player's aircraft, from its effects update)

// What the damage level keeps between updates (saved with the player's checkpoint state).
struct aiAircraftDamageLevelState
{
    static constexpr int32_t kNoLevel = 7;
    int32_t damageLevel = kNoLevel;
    int32_t smokeLevel = 0;
    uint8_t engineCoverOff = 0;
};

// Chunk mask of the engine cover.
constexpr uint32_t aiAircraftDamage_EngineCoverChunkMask = 32;
// Most intact hit locations collected for breaking.
constexpr int32_t aiAircraftDamage_MaxCollected = 40;

// What the damage level reads of and changes on the aircraft.
class aiAircraftDamageSubject
{
public:
    virtual ~aiAircraftDamageSubject() {}
    virtual float GetHealthFraction() const = 0;
    // Whether the effects handler holds a smoke effect at the moment.
    virtual bool HasSmokeEffect() const = 0;
    // Driven by another machine in a network game.
    virtual bool IsDrivenRemotely() const = 0;
    virtual void ApplySmoke(int32_t level) = 0;
    virtual int32_t GetHitLocationCount() const = 0;
    virtual bool IsHitLocationIntact(int32_t index) const = 0;
    // Sets state flag 0 of the hit location and marks it broken on the aircraft.
    virtual void BreakHitLocation(int32_t index) = 0;
    // Damage (1 - health fraction) beyond which the engine cover comes off.
    virtual float GetEngineCoverThreshold() const = 0;
    virtual void BreakOffChunks(uint32_t chunkMask) = 0;
    // A random value in [0, bound) from the calling thread's generator; bound >= 1.
    virtual uint32_t RandomBelow(uint32_t bound) = 0;
};

// Steps the damage level, smoke and broken parts; does nothing without settings.
void UpdateAircraftDamageLevel(aiAircraftDamageSubject& aircraft, aiAircraftDamageLevelState& state,
                               const aiPlaneDamageSettings* settings);

// The damage level's view of an aircraft entity: the hit locations of its collision model
// (intact: neither damaged nor broken; breaking sets state flag 0 and the aircraft's mark), its
// plane effects handler (smoke, chunks) and the calling thread's random generator.
class aiEntityAircraftDamage : public aiAircraftDamageSubject
{
public:
    // marks: one per hit location, 1 once broken (grown to the hit location count); may be null.
    aiEntityAircraftDamage(aiEntity& aircraft, float engineCoverThreshold, std::vector<int32_t>* marks);

    float GetHealthFraction() const override;
    bool HasSmokeEffect() const override;
    bool IsDrivenRemotely() const override;
    void ApplySmoke(int32_t level) override;
    int32_t GetHitLocationCount() const override;
    bool IsHitLocationIntact(int32_t index) const override;
    void BreakHitLocation(int32_t index) override;
    float GetEngineCoverThreshold() const override { return m_engineCoverThreshold; }
    void BreakOffChunks(uint32_t chunkMask) override;
    uint32_t RandomBelow(uint32_t bound) override;

private:
    aiEntity& m_aircraft;
    float m_engineCoverThreshold;
    std::vector<int32_t>* m_marks;
};
