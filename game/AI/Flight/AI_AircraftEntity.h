#pragma once
// An aeroplane of a mission: the simple and complex computer aircraft, and through the player's
// class the player's aircraft; while it goes down its kind is DyingAircraft. It adds to the
// entity a plane instance from its plane type's pool, weapon groups from its loadout, an
// optional flare weapon, ground handling for aircraft that start on a runway, smoke trails,
// network players' colours and decals, and its own share of damage, dying and respawn.

#include <cstdint>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Flight/AI_PhysicsRecord.h"

class gfxSwarmPlaneInstance;
class wsWeaponGroup;
class wsWeaponGroupProperties;
struct gfxPlaneType;

// The bits of aiFlightPhysics::m_flightFlags: AI_PhysicsRecord.h.

enum aiAircraftEntitySmokeTrailType : int32_t
{
    SmokeTrailType_Red = 0,
    SmokeTrailType_White = 1,
    SmokeTrailType_Black = 2,
};

// Weapon group list kind of the flare group (the general list).
constexpr int32_t aiAircraft_FlareGroupKind = 4;

// Bomb-bay requests in the plane instance's flags (aiBombBay_* of the swarm update, which moves the
// doors by them).
constexpr uint32_t aiPlaneInstanceFlag_OpenBombBay = 0x1;
constexpr uint32_t aiPlaneInstanceFlag_CloseBombBay = 0x2;

class aiAircraftEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiAircraftEntity();
    ~aiAircraftEntity() override;

    // ---- Specialised entity operations, in slot order ----
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    // The plane instance's scale; 1 without instance.
    float GetModelScale() const override;
    // The unit type of its plane type, stored when its components were created.
    aiUnitType GetUnitType() const override;
    // Searchlight beams holding the aircraft (Knowledge record).
    int32_t GetConedTargetCount() const override;
    void BindWeaponGroups() override;
    wsWeaponGroup* GetPrimaryWeaponGroup() const override;
    // Null unless the group is enabled.
    wsWeaponGroup* GetSelectedWeaponGroup() const override;
    wsWeaponGroup* GetWeaponGroup(int32_t index) const override;
    // First group whose first weapon point has the weapon type.
    wsWeaponGroup* FindWeaponGroupOfKind(int32_t weaponType) const override;
    int32_t GetWeaponGroupCount() const override;
    int32_t GetWeaponPointCount(int32_t category) const override;
    maMatrix4x4 GetWeaponPointTransform(int32_t category, int32_t index) const override;
    // False when the point's hit-location node lies in a destroyed hit location of the model.
    bool IsWeaponPointUsable(int32_t category, int32_t index) const override;
    void TakeDamage(const evEvent_DamageEffect& damage) override;
    // The physics record's on-ground flight flag for the living aircraft kinds; false once dying.
    bool IsOnGround() const override;
    void AllocateModelInstance() override;
    void DeallocateModelInstance() override;
    maMatrix4x4 GetModelMatrix() const override;
    void OnActivate() override;
    void OnDeactivate() override;
    void CloneFromPrototype(aiEntity& prototype) override;
    void OnBeginDying(const evEvent_EntityDying& dying) override;
    void OnRespawn(const evEvent_EntityRespawn& respawn) override;
    int32_t PickDeathType(const evEvent_DamageEffect& damage) override;
    void SerialiseState(utlSerializer& serializer) override;
    void OnCheckpointRestored() override;
    void OnPositionChanged(bool settle) override;
    void FinaliseRespawn(const evEvent_EntityRespawn& respawn) override;

    // Operations only aircraft have. Smoke trails need the aircraft's plane effects handler;
    // without one they do nothing.
    virtual void StartSmokeTrail(int32_t kind);
    virtual void StopSmokeTrail();

    // ---- Non-virtual operations ----
    void SetEnginesEnabled(bool on);
    void SetCrewEnabled(bool on);
    // The bomb-bay door control value of the Controls record (0 closed, 1 open).
    void SetBombBayDoorValue(float value);
    float GetBombBayDoorValue() const;
    // The landing-gear control value of the Controls record (1 down, 0 up).
    void SetLandingGearValue(float value);
    float GetLandingGearValue() const;
    // Open (true) or close request on the plane instance; nothing without one.
    void RequestBombBayDoors(bool open);
    // Switches the flare weapon group and restarts the flare timer; false without the group.
    bool EnableFlares(bool on);
    // Puts the wheels on the terrain (only while on the ground).
    void SnapToGround();
    // The nose-up pitch on the ground: the type's taxi angle x clamp(1 - (speed - 0.4 x reference
    // speed) / (0.4 x reference speed), 0, 1); 0 without a plane type or Physics record.
    float GetTaxiPitch() const;
    // Every frame from the swarm-actor update unless paused: ground snap, rolling, take-off.
    void UpdateTaxiing();
    // Impacts on the ground and on water.
    void ApplyLethalHit(const evEvent_DamageEffect& damage);
    void ApplyWaterImpact(const evEvent_DamageEffect& damage);
    // A network player's colours and decals onto the instance.
    void ApplyPlayerCustomisation(gfxSwarmPlaneInstance& instance, int32_t entityId);
    // Per-instance weapon points, null without instance.
    gfxSwarmPlaneInstance* GetWeaponPointCache() const { return GetPlaneInstance(); }
    // Pull-up for the player under scripted control: true when it wrote a pitch demand.
    bool AvoidGround();
    void CameraFollowCrash();

    // The plane type (the placement's swarm actor type), null without registry or type.
    gfxPlaneType* GetPlaneType() const;
    // The held plane instance, null without one.
    gfxSwarmPlaneInstance* GetPlaneInstance() const;
    bool HasModelInstance() const;
    bool HasModelSkin() const { return !modelSkin.empty(); }
    // The entity is the local player's aircraft.
    bool IsLocalPlayer() const;
    // The dying record of the Physics component (DyingAircraft only); death type 4 becomes 2
    // or 3 with equal chance. Nothing without the record.
    void SetDyingParameters(int32_t deathType, int32_t state, float timer, float factor);
    // Current death type of the dying record; -1 without it.
    int32_t GetDyingDeathType() const;
    // Physics height minus the terrain height under the aircraft.
    float GetHeightAboveTerrain() const;
    // Creates the primary group and one group per loadout weapon point (and the flare group).
    void BuildWeaponGroups(const gfxPlaneType& planeType);
    // The Knowledge record's primary, secondary and tertiary slots from the placement's priorities.
    void FillPrioritySlots();

    // ---- Fields, in order ----
    // The primary weapon group: resolved object and its handle in the weapon system (-1 none).
    wsWeaponGroup* m_primaryWeaponGroup = nullptr;
    int32_t m_primaryWeaponGroupHandle = -1;
    // One element each per weapon group: resolved object, handle, and the list kind that selects
    // the weapon system list the handle is resolved in (1, 2, 9 machine guns, 3 launchers, 4 flares).
    std::vector<wsWeaponGroup*> m_weaponGroups;
    std::vector<int32_t> m_weaponGroupHandles;
    std::vector<int32_t> m_weaponGroupKinds;
    // Index into the group vectors.
    int32_t m_selectedWeaponGroup = 0;
    // -1 none.
    int32_t m_cameraWeaponGroup = -1;
    // aiUnitType, copied from the plane type's flight properties when components are created.
    aiUnitType m_unitType = aiUnitType_Unknown;
    // Owned; null without a flare weapon.
    wsWeaponGroupProperties* m_flareWeaponProperties = nullptr;
    uint8_t m_groundSnapPending = 0;
    // Player aircraft only: watching for the take-off speed.
    uint8_t m_takeOffWatch = 0;
    // Database attributes.
    bool SpawnAsCorpse = false;
    bool HasFlareWeapon = false;
    bool IsTaxiing = false;
    // Seconds since the flares were last switched; scripts restart it.
    float m_flareTimer = 0.0f;
    // The kind the aircraft had when its components were created; respawn returns to it.
    aiEntityType m_placedType = aiEntityType_None;

    // The weapon group at camera index, null when unset or out of range.
    wsWeaponGroup* GetCameraWeaponGroup() const;
};

// "Takeoff" orders: set by the AI when a computer aircraft on the ground should roll. Least
// form until the AI logic exists: the pending order and the current action kind by entity id.
void aiAircraft_SetTakeOffOrder(int32_t entityId, bool pending);
void aiAircraft_SetCurrentActionKind(int32_t entityId, int32_t kind);
// The current action kind of the entity (4 waiting); 0 when none was set.
int32_t aiAircraft_GetCurrentActionKind(int32_t entityId);
void aiAircraft_ClearOrders();
