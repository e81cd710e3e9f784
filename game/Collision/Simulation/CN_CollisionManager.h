#pragma once
// The game's collision referee. Once a frame it decides what happens when an entity touches
// the ground, the water, the city blocks or another entity (death, damage, a bounce or a
// push); it answers entity hit tests along a ray, owns the level's water collision and finds
// the collision settings record. Contacts between entities arrive through the physics
// scene's contact signal while the scene simulates.

#include "Collision/CN_HitTests.h"
#include "Collision/CN_WaterCollisionShape.h"
#include "Collision/CN_WaterGrid.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "Memory/MEM_PoolSTLAllocator.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

class aiEntity;
class cnCollisionSettings;
class gfxLevelWater;
class phyActor;
class phyShape;
class phyShapeBox;
class slCityScape;
struct aiEntityOccupancyData;
struct phyContact;


class cnCollisionManager : public crSingleton<cnCollisionManager>
{
public:
    // The record of one ray hit test against entities.
    using HitTest = cnHitTest;

    static constexpr float WaterCellSize = 800.0f;
    // Relative speed at which a contact deals an entity's whole maximum health.
    static constexpr float FullDamageContactSpeed = 50.0f;
    // Seconds after a contact damage during which the model takes no other.
    static constexpr float ContactDamageCooldown = 2.0f;
    // Ground damage below this is raised to it.
    static constexpr float MinimumGroundDamage = 10.0f;

    // Attaches to the physics scene's contact signal (when a scene exists), creates the plane
    // chunk manager, takes the city's heights and finds "global/ai/CollisionSettings" (fatal
    // when missing). The destructor deletes the chunk manager and detaches.
    cnCollisionManager();
    ~cnCollisionManager() override;

    // The frame's pass: world collision of every entity's actor below the world top, then the
    // physics step, whose contacts reach OnActorContact.
    void Update(float dt);
    // Ground, then water, then city blocks for one entity; nothing for a null entity.
    void CollideWithWorld(aiEntity* entity, phyActor* actor, slCityScape* cityscape, float terrainTop);
    void CollideWithCityscape(slCityScape* cityscape, aiEntity* entity, const maMatrix4x4& world);
    void OnActorContact(const phyContact& contact);
    void ApplyContactDamage(aiEntity* target, aiEntity* other, phyShape* shape, float speed);
    // kind: the damage record's ground or water bit.
    void ApplyGroundDamage(aiEntity* entity, uint32_t kind, float angle, float dieAngle, float bySpeed,
                           float byAngle);
    void KillByCollision(aiEntity* entity, int32_t source, uint32_t kind);

    // True when an entity was hit; the test's result names it.
    bool DebugHitTest(HitTest test);
    bool CrosshairHitTest(HitTest& test);

    // The entity's speed range (aircraft: minimum and maximum air speed; vehicles, trains and
    // ships: 0 and their maximum speed); false when it has none. Ground damage scales by where
    // the current speed lies in it, and counts the speed in full without one.
    typedef bool (*SpeedRangeFunction)(const aiEntity& entity, float* minimum, float* maximum);
    static void SetSpeedRangeFunction(SpeedRangeFunction function);

    // Admission rules of world collision.
    static bool MayCollideWithGround(const aiEntity& entity);
    static bool MayCollideWithCity(const aiEntity& entity);
    // The axis a bounce turns about: forward x up, normalised; when the forward axis is
    // (nearly) vertical, the negated right axis of the orientation (the same sense).
    static maVector3D BounceAxis(const maVector3D& forward, const maVector3D& right);
    // Remaining health of a struck structure, floored at 0.
    static float RemainingStructureHealth(uint32_t totalHealth, uint32_t damageTaken);

    float GetCityTallest() const { return m_cityTallest; }
    // The static world's reference height the landmark passes take (the lowest float until a
    // level sets one): a landmark whose top is within 20 of it casts no shadow.
    float GetStaticReferenceHeight() const { return m_staticReferenceHeight; }
    void SetStaticReferenceHeight(float height) { m_staticReferenceHeight = height; }
    float GetCityTop() const { return m_cityTop; }
    const cnCollisionSettings* GetSettings() const { return m_settings; }
    bool IsAttachedToContacts() const { return m_contactConnection.IsConnected(); }

    // Collects the water shapes of the level's rivers and other water bodies and builds the
    // grid; a second call builds both again. Null: a level without water.
    void SetupWater(const gfxLevelWater* water);

    bool GetWaterHeight(const maVector3D& point, float* height) const;
    float GetWaterHeightAbove(const maVector3D& point, float floor) const;
    bool IsUnderWater(const maVector3D& point) const;
    // True when the segment's t was lowered.
    bool ClipRayToWater(cnWaterSegment& segment) const;
    bool TestShapeAgainstWater(phyShape* shape) const;

    // A temporary box of the side lengths times scale, at the world matrix (its rotation
    // orthonormalised), against the water or the terrain. On a terrain contact depth gets the
    // deepest signed corner distance (0 or below) and normal the triangle's upward normal.
    bool TestBox(const maMatrix4x4& world, const maVector3D& sides, bool water, float scale, bool allHits,
                 float* depth, maVector3D* normal) const;
    // TestBox with the world matrix of the shape's owner and the box's side lengths.
    bool TestActorBox(phyShapeBox* shape, bool water, float scale, bool allHits, float* depth,
                      maVector3D* normal) const;

    float GetWaterTop() const { return m_waterTop; }
    bool HasSea() const { return m_hasSea; }
    float GetSeaLevel() const { return m_seaLevel; }
    const cnWaterGrid* GetWaterGrid() const { return m_waterGrid.get(); }
    size_t GetWaterShapeCount() const { return m_waterShapes.size(); }
    // How far from the origin water shapes may reach; further ones are refused.
    void SetWaterExtentLimit(float extent) { m_waterExtentLimit = extent; }

private:
    static void ContactCallback(void* manager, void* notification);
    // The per-entity test of both searches, and their visitors (always 1: keep visiting).
    void TestEntity(aiEntity& entity, HitTest& test) const;
    uint8_t VisitDebugHitTest(aiEntityOccupancyData* occupancy, HitTest& test);
    uint8_t VisitCrosshairHitTest(aiEntityOccupancyData* occupancy, HitTest& test);
    void BounceBack(aiEntity& entity, phyActor& actor, float depth, float bounceAngle, float scale, bool remote);

    utlConnection m_contactConnection;
    float m_cityTallest = 0.0f;
    float m_cityTop = 0.0f;
    float m_staticReferenceHeight = -3.4028235e38f;
    cnCollisionSettings* m_settings = nullptr;
    std::vector<cnWaterCollisionShape*, memPoolSTLAllocator<cnWaterCollisionShape*>> m_waterShapes;
    std::unique_ptr<cnWaterGrid> m_waterGrid;
    float m_waterTop;
    bool m_hasSea = false;
    float m_seaLevel = 0.0f;
    float m_waterExtentLimit = cnWaterGrid::DefaultMaxExtent;
};
