#pragma once
// A squad of infantry: one entity for the group, its soldiers are records of its person component
// (AI/AI_LittlePerson.h), drawn as instances of the infantry render type.

#include <cstdint>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/Squads/AI_LittlePerson.h"
#include "String/CR_String.h"

class gfxSwarmInfantryStore;
struct gfxSwarmInfantryInstance;
class slEffectInstance;
class utlPositionable;

// A projectile ray (start, end), a sphere (centre, radius) and a world box (min, max).
struct aiLittlePeopleRay
{
    maVector3D start;
    maVector3D end;
};
struct aiLittlePeopleSphere
{
    maVector3D centre;
    float radius;
};
struct aiLittlePeopleBox
{
    maVector3D min;
    maVector3D max;
};

class aiLittlePeopleGroupEntity : public aiEntity
{
public:
    // Its database type, registered under the class's name.
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    aiLittlePeopleGroupEntity();
    ~aiLittlePeopleGroupEntity() override;

    aiUnitType GetUnitType() const override { return aiUnitType_LittlePeople; }

    // ---- Life cycle ----
    // Takes the person store of its render type, sizes the slots and dead flags, then creates
    // the component blocks (the people are laid out there); clears its dead flag, health 1.
    void CreateComponents(aiEntityComponents& table) override;
    void DestroyComponents() override;
    // Acquires render instances, all flags on, living soldiers idle (parachutes again mid-jump).
    void OnActivate() override;
    // Releases the render instances and the muzzle flash.
    void OnDeactivate() override;
    void AcquireRenderInstances();
    void ReleaseRenderInstances();
    // The render side rebuilt its instances: jumpers under a canopy show it again.
    void RefreshParachuteAnimations();

    // ---- Render instances ----
    // Null when the soldier has no slot (or the index is out of range).
    gfxSwarmInfantryInstance* GetPersonInstance(uint32_t index) const;
    void SetPersonAnimation(uint32_t index, int32_t state);
    // Every living soldier, each with its own random clip.
    void SetAnimationAll(int32_t state);
    // World matrices into the render instances; the drawn flag follows group flag bit 2.
    void PublishPersonMatrices();

    // ---- Records (null before components) ----
    aiLittlePeopleGroupPhysics* GetGroupPhysics() const;
    aiLogicLittlePeopleGroup* GetGroupLogic() const;
    // The first person record; PersonCount records follow it.
    aiLittlePerson* GetPeople() const;
    uint32_t GetPersonCount() const { return PersonCount; }
    bool IsPersonDead(uint32_t index) const { return index < m_deadFlags.size() && m_deadFlags[index]; }
    // Sets the dead flag and the record's flag 0x01 (never cleared again while the slot lives).
    void MarkPersonDead(uint32_t index);
    int32_t GetPersonSlot(uint32_t index) const
    {
        return index < m_personSlots.size() ? m_personSlots[index] : -1;
    }
    gfxSwarmInfantryStore* GetPersonStore() const { return m_personStore; }
    bool HasRenderInstances() const { return m_instancesAcquired; }

    // ---- Manager's frame (AI_LittlePeopleManager.cpp) ----
    void Update(float dt, float margin);
    // Radius := largest local distance of a soldier + margin.
    void UpdateRadius(float margin);
    // Box of the group (stored in m_bounds): x, z at position +- radius; y from the lowest local
    // y to the highest + 2.
    aiLittlePeopleBox ComputeBounds();
    // The box ComputeBounds last stored (min x, y, z, max x, y, z).
    const float* GetBounds() const { return m_bounds; }

    // ---- Jumps (AI_Parachute.cpp) ----
    void StartJump(int32_t aircraftId, float interval, bool pilotBailout);
    void UpdateJump(float dt);

    // ---- Orders, movement and combat (defined by the orders, movement and combat modules) ----
    int32_t CountMovingPeople() const;
    void CollectObstacles();
    void FollowGround();
    void FindVacantPositionNear(maVector3D& point);
    void FireAt(utlPositionable* target, float interval);
    void AimAt();
    void SetCasualtyRate(float mean, float spread);
    void UpdateBattle(float dt);
    void KillRandomPerson();
    void KillPeopleOnRay(const aiLittlePeopleRay& ray);
    int32_t FindPersonOnRay(const aiLittlePeopleRay& ray) const;
    void KillPeopleInSphere(const aiLittlePeopleSphere& sphere);
    void Scatter(const aiLittlePeopleRay& segment);
    void MoveIntoFormation(int32_t waypoint, int32_t run, int32_t formationType, const float parameters[4]);

    // ---- Fields after aiEntity's, in order ----
    gfxSwarmInfantryStore* m_personStore = nullptr;
    bool m_instancesAcquired = false;
    // Database fields.
    uint32_t PersonCount = 1;
    aiLittlePeopleFormationType FormationType = aiLittlePeopleFormationType_RandomWithinRadius;
    maVector4D FormationParameters = maVector4D(1.0f, 0.0f, 0.0f, 0.0f);
    bool RandomOrientation = false;
    aiLittlePeoplePersistence AIPersistence = aiLittlePeoplePersistence_Persistent;
    crString TextureVariants;
    bool EquippedWithGun = false;
    bool EquippedWithHelmet = false;
    int32_t HelmetType = -1;
    bool ReservedForBailouts = false;
    // World box: min x, y, z, max x, y, z; refreshed every frame by the manager.
    float m_bounds[6] = {};
    // Battle casualties: not above 0 means off.
    float m_casualtyInterval = -1.0f;
    float m_casualtySpread = -1.0f;
    float m_casualtyTimer = 0.0f;
    float m_fireInterval = -1.0f;
    float m_fireTimer = 0.0f;
    utlPositionable* m_fireTarget = nullptr;
    slEffectInstance* m_muzzleFlash = nullptr;
    // Render slot of each soldier in the person store, -1 none.
    std::vector<int32_t> m_personSlots;
    std::vector<bool> m_deadFlags;
    // The jump aircraft's last world transform: the rest jump from it when the aircraft goes.
    maMatrix4x4 m_jumpTransform = maMatrix4x4_Identity;
};

// The infantry group of an entity id, or null when the id is no infantry group.
aiLittlePeopleGroupEntity* aiLittlePeopleGroup_FromEntityId(int32_t entityId);

// The person count of a placed group for the component table (0 for anything else).
uint32_t aiLittlePeopleGroup_CountPeople(const aiEntityPlacement* placement);
