#pragma once
// Projectile sounds: rockets, bombs and torpedoes carry their launch and flight sounds until
// they are gone, and gunfire hitting the ground or water plays a short hit sound (at most one
// per the settings' time between ground hits). The game-event queue reports creations (6) and
// impacts (7). Exists while a level is loaded. Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Sample;
class SoundProperties;
} // namespace SNV
class soWeaponType;
struct evEvent_ProjectileFired;
struct evEvent_ProjectileRemoved;
struct wsWeaponSpec;
struct wsProjectile;
class wsProjectilePool;

class soProjectileManager : public crSingleton<soProjectileManager>, public soLevelManagerStamp
{
public:
    static constexpr int32_t kMaxProjectiles = 128;
    static constexpr int32_t kMaxImpacts = 16;
    static constexpr int32_t kSoundSlots = 6;

    // The ground-hit records, in the order of their paths.
    enum GroundHit : int32_t
    {
        GroundHit_Hard = 0,   // "groundhit"
        GroundHit_Soft = 1,   // "groundhitsoft"
        GroundHit_Snow = 2,   // "strafehitsnow"
        GroundHit_Water = 3,  // "strafehitwater"
        GroundHit_Count = 4,
    };

    struct Projectile
    {
        int32_t id = -1;  // the projectile pool's slot
        const soWeaponType* type = nullptr;
        SNV::Sample* sounds[kSoundSlots] = {};
        float elapsed = 0.0f;
        uint8_t descentStarted = 0;
    };

    struct Impact
    {
        SNV::Sample* sample = nullptr;
        maVector3D position{0.0f, 0.0f, 0.0f};
    };

    // Fly-by sounds of projectiles passing close in front of the camera: one at most per cool-down
    // (the trigger delay and up to half as much again), four at once in a ring.
    class soFlybyManager
    {
    public:
        static constexpr int32_t kSlots = 4;

        struct Slot
        {
            SNV::Sample* sample = nullptr;
            int32_t projectileId = -1;  // -1 once the projectile is gone
        };

        soFlybyManager();
        ~soFlybyManager();
        soFlybyManager(const soFlybyManager&) = delete;
        soFlybyManager& operator=(const soFlybyManager&) = delete;

        // A candidate within the trigger radius and ahead of the camera loses its candidate flag,
        // and plays a fly-by when the cool-down has run out.
        void CheckFlyby(wsProjectile* projectile);
        // The camera from the main camera (kept without one), the cool-down, the slots.
        void Update(float timeStep);

        void SetCamera(const maVector3D& position, const maVector3D& forward);
        float GetCooldown() const { return m_cooldown; }
        int32_t GetRingIndex() const { return m_ring; }
        const Slot& GetSlot(int32_t index) const { return m_slots[index]; }

    private:
        maVector3D m_forward{0.0f, 0.0f, 1.0f};
        maVector3D m_position{0.0f, 0.0f, 0.0f};
        float m_radiusSquared = 0.0f;
        float m_cooldown = 0.0f;
        float m_delay = 0.0f;
        SNV::SoundProperties* m_properties = nullptr;
        int32_t m_ring = 0;
        Slot m_slots[kSlots];
    };

    soProjectileManager();
    ~soProjectileManager() override;
    soProjectileManager(const soProjectileManager&) = delete;
    soProjectileManager& operator=(const soProjectileManager&) = delete;

    // The sound records of a weapon spec, by its weapon kind, in the in-game pool.
    static void RegisterWeaponSpecSounds(const wsWeaponSpec* spec);
    static void UnregisterWeaponSpecSounds(const wsWeaponSpec* spec);

    void OnProjectileCreated(const evEvent_ProjectileFired& fired);
    void OnProjectileImpact(const evEvent_ProjectileRemoved& impact);
    void Update(float timeStep);
    // From the weapon system's projectile update, for fly-by candidates.
    void CheckFlyby(wsProjectile* projectile) { m_flyby->CheckFlyby(projectile); }
    soFlybyManager& GetFlybyManager() const { return *m_flyby; }

    // The creation and impact listeners of the game-event queue (removed again by the destructor).
    void RegisterCallbacks();
    bool AreCallbacksRegistered() const { return m_callbacks; }

    int32_t GetProjectileCount() const { return m_projectileCount; }
    const Projectile& GetProjectile(int32_t index) const { return m_projectiles[index]; }
    int32_t GetImpactCount() const { return m_impactCount; }
    const Impact& GetImpact(int32_t index) const { return m_impacts[index]; }
    SNV::SoundProperties* GetGroundHitProperties(int32_t which) const { return m_groundHits[which]; }

    // The clock of the ground-hit spacing, in seconds; null restores the manager's own: the
    // sum of its updates' game-time steps.
    static void SetClock(float (*clock)());
    // The projectile pool asked about projectiles; null restores the weapon system's.
    static void SetProjectilePool(const wsProjectilePool* pool);

private:
    void ReleaseProjectile(int32_t index);

    float m_soundTime = 0.0f;
    float m_lastGroundHitTime = -1.0e30f;
    Projectile m_projectiles[kMaxProjectiles];
    int32_t m_projectileCount = 0;
    SNV::SoundProperties* m_groundHits[GroundHit_Count] = {};
    Impact m_impacts[kMaxImpacts];
    int32_t m_impactCount = 0;
    bool m_callbacks = false;
    soFlybyManager* m_flyby = nullptr;
};
