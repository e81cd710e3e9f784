#pragma once
// What happens to the local player is felt: controller rumble, camera shake and, during an ace
// kill, a heartbeat. The listener forwards the game events that concern the local player to the
// player aircraft's effects handler, which owns the effect definitions and the running rumble
// slots. Nothing new starts while a cutscene plays.

#include <cstdint>

#include "AI/Mission/AI_MissionManagers.h"
#include "Database/DB_NamedObject.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class dbObjectType;
class gfxCameraShakeSettings;
class rmbRumbleEffect;
class rmbRumbler;

// "global/PlayerEffectsSettings". Every value is 0 until the record sets it; a zero band turns its
// effect off rather than dividing by zero.
class aiPlayerEffectsSettings : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiPlayerEffectsSettings() = default;
    ~aiPlayerEffectsSettings() override {}

    float MaxFlakNearMissDistance = 0.0f;
    float ClimbDiveAngleStartRumble = 0.0f;
    float ClimbDiveAngleMaxRumble = 0.0f;
    float EngineLoadStartRumble = 0.0f;
    float EngineLoadMaxRumble = 0.0f;
    float SpeedStartRumble = 0.0f;
    float SpeedMaxRumble = 0.0f;
    float EnemyDeathRumble = 0.0f;
    float ExplosionDistanceFactor = 0.0f;
    float HeartBeatRepeatTime = 0.0f;
    float BomberRumbleDistance = 0.0f;
    float AdditionalBomberPercentage = 0.0f;
};

enum aiPlayerRumble : int32_t
{
    aiPlayerRumble_Acceleration,
    aiPlayerRumble_PrimaryFire,
    aiPlayerRumble_SecondaryFire,
    aiPlayerRumble_OnDamage,
    aiPlayerRumble_OnFlakDamage,
    aiPlayerRumble_OnFlakNearMiss,
    aiPlayerRumble_OnCollision,
    aiPlayerRumble_WarSpeed,
    aiPlayerRumble_Dive,
    aiPlayerRumble_MinSpeed,
    aiPlayerRumble_OnEnemyDeath,
    aiPlayerRumble_HeartBeat,
    aiPlayerRumble_RocketRelease,
    aiPlayerRumble_TorpedoRelease,
    aiPlayerRumble_BombRelease,
    aiPlayerRumble_RocketReleaseMulti,
    aiPlayerRumble_OnExplosion,
    aiPlayerRumble_EnemyOnTail,
    aiPlayerRumble_AltitudeWarning,
    aiPlayerRumble_AltitudeWarningExtreme,
    aiPlayerRumble_BomberFormationNear,
    aiPlayerRumble_Count,
};

enum aiPlayerShake : int32_t
{
    aiPlayerShake_OnCollision,
    aiPlayerShake_OnFlakDamage,
    aiPlayerShake_OnFlakNearMiss,
    aiPlayerShake_OnWarSpeed,
    aiPlayerShake_OnDamage,
    aiPlayerShake_OnEnemyDeath,
    aiPlayerShake_OnCannonFire,
    aiPlayerShake_OnMachinegunFire,
    aiPlayerShake_OnRocketFire,
    aiPlayerShake_OnTorpedoFire,
    aiPlayerShake_OnBombFire,
    aiPlayerShake_OnDiveAttack,
    aiPlayerShake_Count,
};

// The rumble slots the handler keeps.
enum aiPlayerRumbleSlot : int32_t
{
    aiPlayerRumbleSlot_Acceleration,
    aiPlayerRumbleSlot_PrimaryFire,
    aiPlayerRumbleSlot_Dive,
    aiPlayerRumbleSlot_MinSpeed,
    aiPlayerRumbleSlot_WarSpeed,
    aiPlayerRumbleSlot_AltitudeWarning,
    aiPlayerRumbleSlot_AltitudeWarningExtreme,
    aiPlayerRumbleSlot_BomberFormationNear,
    aiPlayerRumbleSlot_Count,
};

// Group flags of the firing events: bit 2 a secondary group, bit 3 no guns-overheat event.
constexpr uint32_t aiPlayerEffects_SecondaryGroup = 1u << 2;
constexpr uint32_t aiPlayerEffects_NoOverheatEvent = 1u << 3;

// What one frame's update reads of the aircraft.
struct aiPlayerEffectsFrame
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    bool warSpeed = false;
    // 0.5 in level flight, up to 1 in a vertical dive.
    float climbDive = 0.5f;
    // The speed between the type's minimum (0) and maximum (1), clamped.
    float speedFraction = 0.0f;
    // Weapon kind of the first weapon of the primary group.
    int32_t primaryWeaponKind = 0;
};

// The heartbeat sample: started, stopped and its volume (the sound manager's effects level).
struct aiPlayerHeartbeatSample
{
    bool playing = false;
    uint32_t starts = 0;
    float volume = 1.0f;
};

class aiPlayerEffectsHandler
{
public:
    // Looks up the settings, the rumble effects and the shake records and becomes the listener's
    // current handler.
    aiPlayerEffectsHandler();
    ~aiPlayerEffectsHandler();
    aiPlayerEffectsHandler(const aiPlayerEffectsHandler&) = delete;
    aiPlayerEffectsHandler& operator=(const aiPlayerEffectsHandler&) = delete;

    // Event operations.
    void OnDamage(uint32_t damageFlags, int32_t weaponKind);
    void OnFlakBurst(const maVector3D& position);
    void OnExplosion(const maVector3D& position, float radius);
    void OnBomberFormation(const maVector3D& position, int32_t bomberCount);
    void OnEnemyKilled();
    void OnFire(int32_t weaponKind, uint32_t groupFlags, int32_t shotCount);
    void OnFireStop(int32_t weaponKind, uint32_t groupFlags, int32_t entityId);
    void AltitudeWarning(bool on);
    void AltitudeWarningExtreme(bool on);
    void StartHeartbeat();
    void StopHeartbeat();
    void StopAll();

    // The player aircraft's update, while it is active.
    void Update(const aiEntity& aircraft, bool warSpeed, float timeStep);
    void Update(const aiPlayerEffectsFrame& frame, float timeStep);

    // Tests and tools: the rumbler played on (the active controller's when null), the effect
    // definitions and the settings.
    void SetRumbler(rmbRumbler* rumbler) { m_rumbler = rumbler; }
    void SetRumbleEffect(int32_t effect, const rmbRumbleEffect* definition);
    void SetShake(int32_t shake, const gfxCameraShakeSettings* settings);
    void SetSettings(const aiPlayerEffectsSettings* settings) { m_settings = settings; }
    void SetPlayerPosition(const maVector3D& position) { m_position = position; }

    const rmbRumbleEffect* GetRumbleEffect(int32_t effect) const;
    int32_t GetSlot(int32_t slot) const { return m_slots[slot]; }
    bool IsHeartbeatActive() const { return m_heartbeatActive; }
    bool IsPrimaryFireActive() const { return m_primaryFireActive; }
    bool IsWarSpeedActive() const { return m_warSpeedActive; }
    float GetBomberProximity() const { return m_bomberProximity; }
    const aiPlayerHeartbeatSample& GetHeartbeatSample() const { return m_heartbeatSample; }
    uint32_t GetGunsOverheatCount() const { return m_gunsOverheat; }

private:
    rmbRumbler* Rumbler() const;
    int32_t Play(int32_t effect, float intensity = 1.0f) const;
    void Shake(int32_t shake) const;
    void StopSlot(int32_t slot);
    // Starts the effect in the slot when free, else sets the intensity while it plays; a
    // finished slot is released.
    void Drive(int32_t slot, int32_t effect, float intensity);
    void StartUnlessPlaying(int32_t slot, int32_t effect);

    const rmbRumbleEffect* m_rumble[aiPlayerRumble_Count] = {};
    const gfxCameraShakeSettings* m_shakes[aiPlayerShake_Count] = {};
    int32_t m_slots[aiPlayerRumbleSlot_Count];
    bool m_heartbeatSound = false;
    aiPlayerHeartbeatSample m_heartbeatSample;
    const aiPlayerEffectsSettings* m_settings = nullptr;
    rmbRumbler* m_rumbler = nullptr;
    maVector3D m_position = maVector3D(0.0f, 0.0f, 0.0f);
    float m_heartbeatTimer = 0.0f;
    float m_bomberProximity = 0.0f;
    bool m_primaryFireActive = false;
    bool m_warSpeedActive = false;
    bool m_heartbeatActive = false;
    int32_t m_primaryKind = 0;
    uint32_t m_gunsOverheat = 0;
};

// Subscribes to the game events while it exists and forwards those of the local player to the
// current handler.
class aiPlayerEffectsListener : public crSingleton<aiPlayerEffectsListener>, public aiRecordedManager
{
public:
    aiPlayerEffectsListener();
    ~aiPlayerEffectsListener() override;

    void SetHandler(aiPlayerEffectsHandler* handler) { m_handler = handler; }
    aiPlayerEffectsHandler* GetHandler() const { return m_handler; }
    void Update(float) {}

private:
    aiPlayerEffectsHandler* m_handler = nullptr;
};

// The current handler, or null (no listener or no handler).
aiPlayerEffectsHandler* aiPlayerEffects_GetHandler();
// Direct calls of the weapon system, the squads and the HUD; nothing without a handler.
void aiPlayerEffects_OnExplosion(const maVector3D& position, float radius);
void aiPlayerEffects_OnBomberFormation(const maVector3D& position, int32_t bomberCount);
void aiPlayerEffects_AltitudeWarning(bool on, bool extreme);
// "global/input/rumbleeffects/win32/" + name, else "global/input/rumbleeffects/" + name; null when
// neither exists.
const rmbRumbleEffect* aiPlayerEffects_FindRumble(const char* name);
// The cutscene question the effects ask (the cutscene manager's by default).
void aiPlayerEffects_SetCutsceneQuery(bool (*query)());
