#pragma once
// The entities' sound handlers: one handler per aircraft, ship and ground vehicle placement of a
// mission, made by the listener when the mission loads, bound to its entity when the entities
// exist, given the entity's game events and updated once a frame. A plane handler owns up to ten
// sound components (engine, common, guns, turret, cockpit, damage, dive, reload). Ships and
// vehicles play their engine loops (ships their alarm too). Main thread only.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Sound/SO_LevelManagers.h"
#include "Utility/CR_Singleton.h"

class aiEntity;
class aiTurretLoadout;
class soEntityEffectsHandler;
class soGunWeaponType;
class wsMachineGunWeapon;
class wsWeaponGroup;
class soDamageType;
class soPlaneEngineType;
class soPlaneType;
namespace SNV
{
class Filter;
class Sound;
class SoundProperties;
namespace Mixer
{
class DSP;
}
} // namespace SNV
struct evEvent_DamageEffect;
struct evEvent_EntityDying;
struct evEvent_EntityDead;
struct evEvent_FiringStarted;
struct evEvent_FiringStopped;

// What every component is made with.
struct soComponentSetup
{
    aiEntity* entity = nullptr;
    void* physics = nullptr;
    // The Logic data, only for the local player's aircraft.
    void* playerControls = nullptr;
    soEntityEffectsHandler* handler = nullptr;
};

// What every component is given each frame.
struct soComponentUpdateInfo
{
    bool aceKill = false;
    bool featured = false;
    bool active = false;
    bool paused = false;
    float volume = 1.0f;
    float timeStep = 0.0f;
    float distanceSquared = 0.0f;
    float frequency = 1.0f;
    maVector3D position{0.0f, 0.0f, 0.0f};
    maVector3D velocity{0.0f, 0.0f, 0.0f};
};

class soEntityEffectsComponent
{
public:
    explicit soEntityEffectsComponent(const soComponentSetup& setup);
    virtual ~soEntityEffectsComponent() = default;
    soEntityEffectsComponent(const soEntityEffectsComponent&) = delete;
    soEntityEffectsComponent& operator=(const soEntityEffectsComponent&) = delete;

    // Copies the frame state of the record.
    virtual void Update(const soComponentUpdateInfo& info);
    virtual void Activate() {}
    virtual void Deactivate() {}
    // Deactivates, forgets the entity and the copied state: paused, silent.
    virtual void ReleaseSounds();
    virtual void OnEntityDying(const evEvent_EntityDying&) {}
    virtual void OnEntityDead(const evEvent_EntityDead&) {}
    virtual void OnDamage(const evEvent_DamageEffect&) {}
    virtual void OnFiringStarted(const evEvent_FiringStarted&) {}
    virtual void OnFiringStopped(const evEvent_FiringStopped&) {}

    bool m_active = false;
    bool m_aceKill = false;
    // Switched on the engine component from outside (engines off in cutscenes and by scripts).
    bool m_enabled = true;
    bool m_paused = false;
    float m_volume = 1.0f;
    float m_frequency = 1.0f;
    float m_cullDistanceSquared = 0.0f;
    maVector3D m_position{0.0f, 0.0f, 0.0f};
    maVector3D m_velocity{0.0f, 0.0f, 0.0f};
    aiEntity* m_entity = nullptr;
    void* m_physics = nullptr;
    void* m_playerControls = nullptr;
    soEntityEffectsHandler* m_handler = nullptr;
};

// What the engine component reads of its aircraft each update.
struct soEngineInput
{
    bool localPlayer = false;
    bool onGround = false;
    bool dying = false;
    // War speed engaged (the local player's, neither dying nor dead, active).
    bool warSpeed = false;
    // The player's throttle input, -1..1.
    float throttle = 0.0f;
    float speed = 0.0f;
    float maxAirSpeed = 0.0f;
    float diveMaxSpeedMultiplier = 0.0f;
    // Height above the terrain.
    float altitude = 0.0f;
    // Vertical part of the forward axis, nose up positive.
    float pitch = 0.0f;
};

// Component 0: the engine event with its "rpm", "load", "crossfade" and "speed normalised"
// parameters within 500 m; for the local player also backfires, the war-speed layer and the
// ground reverb.
class soEngineComponent : public soEntityEffectsComponent
{
public:
    static constexpr float kRangeSquared = 250000.0f;
    static constexpr float kReverbHeight = 75.0f;
    enum Parameter : int32_t
    {
        Parameter_Rpm = 0,
        Parameter_Load = 1,
        Parameter_Crossfade = 2,
        Parameter_Speed = 3,
        Parameter_Count = 4,
    };

    soEngineComponent(const soComponentSetup& setup, const soPlaneType* soundType, bool localPlayer);
    ~soEngineComponent() override;

    void Update(const soComponentUpdateInfo& info) override;
    void Activate() override;
    void Deactivate() override;
    void OnEntityDying(const evEvent_EntityDying& event) override;
    void OnEntityDead(const evEvent_EntityDead& event) override;

    // One update with the aircraft's state given (Update reads it off the entity).
    void UpdateWith(const soComponentUpdateInfo& info, const soEngineInput& input);
    // Moves m_rpm towards its target; the new m_rpm.
    float StepRpm(const soEngineInput& input);
    // Moves m_load (after the RPM); the new m_load.
    float StepLoad();
    float Crossfade(const soEngineInput& input);
    // Arms the reverb above 75 m in the air; once armed and below 75 m: true with the DSP level.
    bool StepReverb(const soEngineInput& input, float* level);
    void StepWarSpeed(bool engaged, float timeStep);
    // The reverb DSP's parameter 1 at an altitude: -2000 at 75 m down to -100 near the ground.
    static float ReverbLevel(float altitude);
    // The frame record's volume and pitch with the war-speed blend.
    float WarSpeedVolume(float volume) const { return m_warSpeed > 0.0f ? (1.0f - 0.25f * m_warSpeed) * volume : volume; }
    float WarSpeedPitch(float frequency) const { return m_warSpeed > 0.0f ? frequency + 0.2f * m_warSpeed : frequency; }
    const soPlaneEngineType* GetEngineType() const;
    bool IsLocalPlayer() const { return m_localPlayer; }

    float m_rpm = 0.5f;
    float m_load = 0.5f;
    float m_targetRpm = 0.5f;
    float m_crossfade = 0.0f;
    float m_backfireTimer = 0.0f;
    float m_warSpeed = 0.0f;
    float m_speedVariation = 1.0f;
    uint32_t m_effect = 0;
    SNV::Sound* m_backfireSample = nullptr;
    SNV::Sound* m_warSpeedSample = nullptr;
    SNV::Mixer::DSP* m_reverbDsp = nullptr;
    SNV::Filter* m_reverbFilter = nullptr;
    bool m_reverbArmed = false;
    bool m_engineStopped = false;
    const soPlaneType* m_soundType = nullptr;
    // The event's parameter indices (-1: the event has none), as the event in use has them.
    int32_t m_parameters[Parameter_Count] = {-1, -1, -1, -1};

private:
    soEngineInput ReadInput() const;
    void ReleaseSamples();
    void DriveEffect(const soComponentUpdateInfo& info, const soEngineInput& input);
    void UpdateBackfire(const soComponentUpdateInfo& info, const soEngineInput& input);
    void UpdateWarSpeed(const soComponentUpdateInfo& info, const soEngineInput& input);

    bool m_localPlayer = false;
};

// The flight components (common, dive, cockpit) are in SO_FlightComponents.h, the gun, reload
// and turret components in SO_WeaponComponents.h.
// Component 7 (and the damage of ships and vehicles): hit sounds by weapon, shooter and
// material at the impact point within a shared table, collision and flak loops within 300 m.
class soDamageComponent : public soEntityEffectsComponent
{
public:
    static constexpr int32_t kHitSlots = 128;
    static constexpr float kRangeSquared = 90000.0f;

    soDamageComponent(const soComponentSetup& setup, const soDamageType* damageType);
    ~soDamageComponent() override;

    void Update(const soComponentUpdateInfo& info) override;
    void Activate() override { m_active = true; }
    void Deactivate() override;
    void OnDamage(const evEvent_DamageEffect& event) override;

    // The hit's record: the player's variants for the player's guns, glass for material 3, the
    // ricochet over all of them.
    static SNV::SoundProperties* ChooseHit(const soDamageType& type, int32_t weaponType, bool byPlayer, bool glass,
                                           bool ricochet);
    // The shared hit table, emptied (its samples released) at level start and reset only, so a
    // new damage component loses no playing hit.
    static void ClearHitSounds();
    static int32_t GetHitSoundCount();

    const soDamageType* m_damageType = nullptr;
    SNV::Sound* m_loopSample = nullptr;
    float m_cooldown = 0.0f;
    // Hits that chose a sound (made or not), and the last record chosen.
    int32_t m_hitsChosen = 0;
    SNV::SoundProperties* m_lastHit = nullptr;

private:
    void PlayHit(const evEvent_DamageEffect& event, bool byPlayer);
    void StartLoop(SNV::SoundProperties* properties);
};

// The components' samples: released and forgotten; a playing one follows the record (position,
// velocity, frequency, the volume given, pause), a stopped one is released; made and played.
void soSample_Release(SNV::Sound*& sample);
void soSample_Follow(SNV::Sound*& sample, const soComponentUpdateInfo& info, float volume);
SNV::Sound* soSample_Play(SNV::SoundProperties* properties);

class soEntityEffectsHandler
{
public:
    static constexpr int32_t kComponentCount = 10;
    enum Component : int32_t
    {
        Component_Engine = 0,
        Component_Common = 1,
        Component_MachineGun = 2,
        Component_Cannon = 3,
        Component_Jazz = 4,
        Component_Turret = 5,
        Component_Cockpit = 6,
        Component_Damage = 7,
        Component_Dive = 8,
        Component_Reload = 9,
    };

    soEntityEffectsHandler() = default;
    virtual ~soEntityEffectsHandler();
    soEntityEffectsHandler(const soEntityEffectsHandler&) = delete;
    soEntityEffectsHandler& operator=(const soEntityEffectsHandler&) = delete;

    virtual void Init(aiEntity* entity) = 0;
    virtual void Update(const maVector3D& listener) = 0;
    virtual void OnDamage(const evEvent_DamageEffect& event) = 0;
    virtual void OnEntityDying(const evEvent_EntityDying& event) = 0;
    virtual void OnEntityDead(const evEvent_EntityDead& event) = 0;
    virtual void OnFiringStarted(const evEvent_FiringStarted& event) = 0;
    virtual void OnFiringStopped(const evEvent_FiringStopped& event) = 0;
    virtual void StartSounds() = 0;
    virtual void StopSounds() = 0;

    // The component at index 0..9; none above.
    soEntityEffectsComponent* GetComponent(int32_t index) const;
    // Takes the component (deleting the one there); nothing outside 0..9.
    void SetComponent(int32_t index, soEntityEffectsComponent* component);
    // Deletes every component.
    void DeleteComponents();

    aiEntity* m_entity = nullptr;
    bool m_initialised = false;
    float m_cullDistanceSquared = 0.0f;

protected:
    std::unique_ptr<soEntityEffectsComponent> m_components[kComponentCount];
};

// What a plane handler builds its components from (read off the entity by Init).
struct soPlaneBuild
{
    const soPlaneType* soundType = nullptr;
    // The plane graphics properties' name, for the report without a sound type.
    const char* propertiesName = "";
    bool localPlayer = false;
    bool cockpitsEnabled = false;
    bool hasMachineGun = false;
    bool hasCannon = false;
    bool hasJazz = false;
    bool hasGunners = false;
    // The gun slots' (2 to 4) sound types, weapon groups and first weapons.
    const soGunWeaponType* gunTypes[3] = {};
    wsWeaponGroup* gunGroups[3] = {};
    const wsMachineGunWeapon* gunWeapons[3] = {};
    // The turrets of the turret component.
    const aiTurretLoadout* turrets = nullptr;
};

class soPlaneEffectsHandler : public soEntityEffectsHandler
{
public:
    void Init(aiEntity* entity) override;
    // Components from scratch: Init's steps after the entity is read.
    void Build(const soComponentSetup& setup, const soPlaneBuild& build);
    void Update(const maVector3D& listener) override;
    // One update with a given record: components 0..9 in order.
    void UpdateComponents(const soComponentUpdateInfo& info);
    void OnDamage(const evEvent_DamageEffect& event) override;
    void OnEntityDying(const evEvent_EntityDying& event) override;
    void OnEntityDead(const evEvent_EntityDead& event) override;
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;
    void StartSounds() override {}
    void StopSounds() override {}

    // Bit n: component n hears a firing event of these flags and weapon type.
    static uint32_t FiringTargets(uint32_t flags, int32_t weaponType);

    const soPlaneType* m_soundType = nullptr;
};

class soShipType;
class soVehicleType;

// Ground vehicles: their engine loop within its maximum distance, hits through a damage
// component (slot 7) and turret fire through a turret component (slot 5). Ships build on it.
class soVehicleEffectsHandler : public soEntityEffectsHandler
{
public:
    // The vehicle's sound type from its swarm actor's record (AudioProperties), then Build.
    void Init(aiEntity* entity) override;
    // Init's steps after the entity is read: the type's records in the in-game pool, the range,
    // a turret component for a loadout with turrets and a damage component for a damage type.
    void Build(const soComponentSetup& setup, const soVehicleType* type, const aiTurretLoadout* turrets);
    void Update(const maVector3D& listener) override;
    void OnDamage(const evEvent_DamageEffect& event) override;
    void OnEntityDying(const evEvent_EntityDying&) override { StopSounds(); }
    void OnEntityDead(const evEvent_EntityDead&) override { StopSounds(); }
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;
    // Once: the engine loop made paused (the next update sets the record's pause state).
    void StartSounds() override;
    void StopSounds() override;
    // The turret and damage components' update.
    void UpdateComponents(const soComponentUpdateInfo& info);
    // The sounds from a given type and record (Update without an entity).
    void UpdateSounds(const soComponentUpdateInfo& info, bool dyingOrDead, float speedFraction);

    const soVehicleType* m_vehicleType = nullptr;
    SNV::Sound* m_engineSample = nullptr;

protected:
    // Stops the sounds, deletes the components, takes the entity and forgets the type.
    void Rebind(aiEntity* entity);
    // The records in the in-game pool unless there already; the range from their distances.
    void RegisterRecords(std::initializer_list<SNV::SoundProperties*> records);
    void AddComponents(const soComponentSetup& setup, const soDamageType* damage, const aiTurretLoadout* turrets);
    static soComponentSetup SetupOf(aiEntity* entity, soEntityEffectsHandler* handler);
    // The engine's sample follows the record at (1 + the clamped speed fraction) x its frequency.
    void FollowEngine(const soComponentUpdateInfo& info, float speedFraction);
    void StartEngine(SNV::SoundProperties* properties);
};

// A ship's engine loop and damage alarm (turret and damage components still to come).
class soShipEffectsHandler : public soVehicleEffectsHandler
{
public:
    enum AlarmAction : int32_t
    {
        Alarm_None = 0,
        Alarm_Start = 1,
        Alarm_LoopFour = 2,
    };
    // What the alarm does this frame: below 0.2 health and alive, at exactly 0 its sample's loop
    // count becomes 4 (once); otherwise an enabled alarm with a record and no sample starts.
    static AlarmAction ChooseAlarm(float health, bool dead, bool enabled, bool hasRecord, bool hasSample,
                                   int32_t loopCount);

    // The ship's sound type from its ship record (ShipSoundType), then Build.
    void Init(aiEntity* entity) override;
    void Build(const soComponentSetup& setup, const soShipType* type, const aiTurretLoadout* turrets);
    void Update(const maVector3D& listener) override;
    void OnEntityDying(const evEvent_EntityDying& event) override;
    void OnEntityDead(const evEvent_EntityDead& event) override;
    // Turret fire only (flags with the turret value).
    void OnFiringStarted(const evEvent_FiringStarted& event) override;
    void OnFiringStopped(const evEvent_FiringStopped& event) override;
    // The sounds from a given type and record (Update without an entity).
    void UpdateSounds(const soComponentUpdateInfo& info, float health, bool dead, float speedFraction);
    void StartSounds() override;
    void StopSounds() override;

    const soShipType* m_soundType = nullptr;
    bool m_alarmEnabled = true;
    // Alarm starts asked for (a sample or not: the count holds without a sound module).
    int32_t m_alarmStarts = 0;
    SNV::Sound* m_alarmSample = nullptr;
};

class soEntityEffectsListener : public crSingleton<soEntityEffectsListener>, public soLevelManagerStamp
{
public:
    enum Store : int32_t
    {
        Store_Planes = 0,
        Store_Vehicles = 1,
        Store_Ships = 2,
        Store_Count = 3,
    };

    soEntityEffectsListener() = default;
    ~soEntityEffectsListener() override;
    soEntityEffectsListener(const soEntityEffectsListener&) = delete;
    soEntityEffectsListener& operator=(const soEntityEffectsListener&) = delete;

    // The event callbacks (types 0, 2, 1, 11, 12), then one handler per aircraft, vehicle and ship
    // placement of the mission.
    void CreateHandlers();
    // A handler of the store's kind for the entity id (the map keeps the later of two).
    soEntityEffectsHandler* AddHandler(int32_t store, int32_t entityId);
    // Init of every handler with its entity (planes, vehicles, ships; by id).
    void BindEntities();
    void Update(float timeStep);
    // Planes lose their components and entity; vehicles and ships their sounds and entity.
    void Reset();

    soEntityEffectsHandler* GetHandler(int32_t entityId) const;
    soEntityEffectsHandler* GetShipHandler(int32_t entityId) const;
    // The handler of the store for the id, or none.
    soEntityEffectsHandler* Find(int32_t store, int32_t entityId) const;
    uint32_t GetHandlerCount(int32_t store) const { return uint32_t(m_owned[store].size()); }
    bool HasCallbacks() const { return m_callbacks; }

    // The event callbacks (records as the event manager hands them).
    static void OnDamageEvent(const void* record);
    static void OnDeadEvent(const void* record);
    static void OnDyingEvent(const void* record);
    static void OnFiringStartedEvent(const void* record);
    static void OnFiringStoppedEvent(const void* record);

private:
    // Each handler of the id's in the plane, ship and vehicle maps.
    template <class F>
    static void ForEachOf(int32_t entityId, F&& call);

    std::vector<std::unique_ptr<soEntityEffectsHandler>> m_owned[Store_Count];
    std::map<int32_t, soEntityEffectsHandler*> m_byId[Store_Count];
    bool m_callbacks = false;
};

// The engine component's switch of an aircraft (cutscenes, scripts): false without a handler or
// an engine component.
bool soEntityEffects_SetEngineEnabled(int32_t entityId, bool enabled);
