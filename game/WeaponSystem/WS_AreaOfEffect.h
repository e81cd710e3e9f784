#pragma once
// Area damage of bursts and lingering blasts: the burst's effect (one per place and kind within
// 4 seconds), the little people, the city, and every entity whose box the sphere reaches, with
// a damage that falls off linearly from the centre to the edge.

#include <cstdint>

#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Vector.h"

class aiEntity;
struct wsProjectileWorld;

// Up to 10 recent bursts of one kind, oldest first.
class wsRecentExplosionList
{
public:
    static constexpr int32_t kCapacity = 10;
    static constexpr float kNearSquared = 49.0f;
    static constexpr float kRecentSeconds = 4.0f;

    // False when a recent entry is too close; otherwise records the burst (dropping the oldest
    // when full) and returns true.
    bool TryAdd(float time, const maVector3D& position);
    int32_t GetCount() const { return m_count; }
    const maVector3D& GetPosition(int32_t index) const { return m_entries[index].position; }
    void Clear() { m_count = 0; }

private:
    struct Entry
    {
        float time;
        maVector3D position;
    };
    Entry m_entries[kCapacity];
    int32_t m_count = 0;
};

// The recent list of Rocket, Bomb or Torpedo (null for other kinds).
wsRecentExplosionList* wsAreaOfEffect_GetRecentList(int32_t weaponType);

class SphereDamageTestVisitor : public utlVisitor<unsigned char, aiEntityOccupancyData*>
{
public:
    // box null: the cube around the sphere. With a box and the largest float as radius the
    // sphere becomes the box's bounding sphere.
    SphereDamageTestVisitor(const maVector3D& centre, float radius, float damage, float hitZoneDamage,
                            int32_t sourceEntity, int32_t weaponType, uint32_t flags, int32_t ignoredEntity,
                            const maAlignedBox* box);
    ~SphereDamageTestVisitor() override {}

    // Tests one entity and damages it; always goes on to the next (an excluded target is only
    // skipped, so the rest of its tree node is still visited).
    unsigned char Visit(aiEntityOccupancyData* occupancy) override;

    maBoundingSphere sphere;
    maAlignedBox box;
    evEvent_DamageEffect damage;
    int32_t ignoredEntity;
    uint8_t hitOtherTeam = 0;
    uint8_t bombSkip = 0;
    float hitZoneDamage;
    uint8_t instantKillAIAircraft = 0;
    uint8_t instantKillPlayerAircraft = 0;
    int32_t sourceEntity;
    int32_t sourceTeam = 0;
    uint32_t flags;
    // Set when the visitor can damage nothing (zero radius, missing source).
    uint8_t inert = 0;
    // Targets damaged by this visitor.
    int32_t damagedCount = 0;
};

// Shows the burst's effect and damages the little people, the city and (lingering) the entities
// in the box. True when the call ends early (RemoteFired, cutscene); otherwise whether an entity
// of another team was damaged.
bool wsAreaOfEffect_Apply(const maVector3D& centre, float radius, float damage, float hitZoneDamage,
                          int32_t sourceEntity, int32_t weaponType, uint32_t flags, bool groundBurst, bool lingering,
                          const char* weaponName, int32_t ignoredEntity, const maAlignedBox* box);

// Effects shown (or asked for and not created) by kind, since program start; tests read them.
struct wsAreaOfEffectCounts
{
    uint32_t shown[10];
    uint32_t notCreated;
};
wsAreaOfEffectCounts wsAreaOfEffect_GetCounts();
void wsAreaOfEffect_ResetCounts();
// What the burst reads of the game (cutscene, game clock); the pool installs its own.
void wsAreaOfEffect_SetWorld(const wsProjectileWorld* world);

// Level effects, loaded and released with the level.
void wsAreaOfEffect_LoadSmokeEffects();
void wsAreaOfEffect_LoadBombEffects();
void wsAreaOfEffect_LoadRocketEffects();
void wsAreaOfEffect_LoadTorpedoEffects();
void wsAreaOfEffect_ReleaseSmokeEffects();
void wsAreaOfEffect_ReleaseBombEffects();
void wsAreaOfEffect_ReleaseRocketEffects();
void wsAreaOfEffect_ReleaseTorpedoEffects();
