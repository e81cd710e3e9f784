#pragma once
// The game collision model of one entity: the link between the entity, its physics actor, the
// engine collision model instance of its prototype and its hit locations. It follows the entity
// each frame; after a contact the physics body drives it for a while, then it blends back.

#include "Collision/CN_HitTests.h"
#include "Maths/MA_Geometry.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

#include <cstdint>
#include <vector>

class cnCollisionModelPrototype;
class cnCollisionSettings;
class cnHitLocation;
class phyActor;
class phyCollisionModel;
class phyScene;
class phyShape;

class cnCollisionModel
{
public:
    // What the entity life cycle passes at creation.
    struct Params
    {
        float bodyScale = 1.0f;   // 0.5 for the player's aircraft: scales MaxAngularVelocity only
        int32_t entityId = -1;
        float blendTime = 1.0f;
        int32_t entityType = -1;  // aiEntityType; 0 to 3 are aircraft
        maVector3D scale{1.0f, 1.0f, 1.0f};
        bool dynamic = true;
    };

    // Contact drive and blend-back run over 3 x blend time; ghosting starts after this long.
    static constexpr float GhostTouchTime = 2.0f;
    static constexpr float DamageCooldownTime = 2.0f;

    cnCollisionModel() = default;
    ~cnCollisionModel();
    cnCollisionModel(const cnCollisionModel&) = delete;
    cnCollisionModel& operator=(const cnCollisionModel&) = delete;

    // Life
    void Init(const Params& params, cnCollisionModelPrototype* prototype, const maVector3D& position,
              const maQuaternion& orientation);
    void Release();
    void Reset(const maVector3D& position, const maQuaternion& orientation, const maVector3D& velocity);
    // True when the physics body drives the model (the entity then copies its pose back).
    bool Update(float dt, const maVector3D& position, const maQuaternion& orientation, const maVector3D& velocity,
                bool alive);
    // Places the model and its actor's body; a kinematic body keeps the pose through the scene's
    // next step.
    void SetTransform(const maVector3D& position, const maQuaternion& orientation, const maVector3D& velocity);
    void SetCollisionEnabled(bool enabled);

    // Queries
    float GetScaledRadius() const;
    const maVector3D& GetVelocity() const { return m_velocity; }
    int32_t GetHitLocationCount() const { return int32_t(m_hitLocations.size()); }
    cnHitLocation* GetHitLocation(int32_t index) const;
    int32_t FindHitLocationIndex(const phyShape* shape) const;
    cnHitLocation* FindHitLocation(const char* locationName) const;
    cnHitLocation* FindHitLocationByTargetType(int32_t targetType, bool skipDamaged) const;
    void GetExtremes(const maVector3D& direction, maVector3D* nearest, maVector3D* farthest, bool scaled) const;
    float GetLowestY() const;
    maVector3D GetPosition() const;
    maQuaternion GetOrientation() const;
    maVector3D GetPointVelocity(const maVector3D& localPoint, float dt) const;
    maVector3D ClampToBounds(const maVector3D& worldPoint, float margin) const;

    // Hit tests: each shortens test.t on a nearer hit.
    bool RayTestBounds(cnHitTest& test) const;
    bool RayTestHitBoxes(cnHitTest& test, uint32_t queryKey, cnHitLocation** hitLocation, int32_t* boxId,
                         bool includeBroken) const;
    bool RayTestMesh(cnHitTest& test) const;
    bool RayTestMeshHitBox(cnHitTest& test, uint32_t queryKey, int32_t* hitLocationIndex) const;
    // The swept sphere is the segment start..end with the radius; the smallest distance below
    // maxDistance wins and its contact point is returned.
    bool SweptSphereTestHitBoxes(const maVector3D& start, const maVector3D& end, float radius, uint32_t queryKey,
                                 maVector3D* contactPoint, float maxDistance, float lead) const;
    // Writes up to capacity box ids and squared distances from the centre of the unbroken boxes
    // within the sphere.
    int32_t SphereQueryHitBoxes(const maVector3D& centre, float radius, uint32_t queryKey, int32_t* boxIds,
                                float* distances, int32_t capacity) const;
    void InflateForHitTest(const cnHitTestInflation& inflation);
    void RestoreScale() { m_scale = m_savedScale; }
    // The scale by-distance inflation gives (weapon class 0 projectiles, 1 crosshair); a weapon
    // range of 0 or less gives the weapon-range scale.
    static float InflationScale(const cnCollisionSettings& settings, int32_t weaponClass, float distance,
                                float weaponRange, float factor);

    // Developer drawing
    void DrawHitBoxes(const maMatrix4x4& matrix, uint32_t queryKey, bool includeBroken) const;
    void DrawBounds() const;
    void DrawOcclusionZones(int32_t hitLocationIndex, uint32_t queryKey) const;

    // State the collision manager and the entity read and set
    const maMatrix4x4& GetWorldMatrix() const { return m_worldMatrix; }
    const maMatrix4x4& GetPreviousWorldMatrix() const { return m_previousWorldMatrix; }
    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    cnCollisionModelPrototype* GetPrototype() const { return m_prototype; }
    phyCollisionModel* GetEngineInstance() const { return m_engineInstance; }
    phyActor* GetActor() const { return m_actor; }
    bool HasAceKillTargets() const { return m_hasAceKillTargets != 0; }
    bool IsAircraft() const { return m_isAircraft != 0; }
    float GetContactTimer() const { return m_contactTimer; }
    void SetContactTimer(float t) { m_contactTimer = t; }
    float GetDamageCooldown() const { return m_damageCooldown; }
    void SetDamageCooldown(float t) { m_damageCooldown = t; }
    void SetTouchedAI() { m_touchedAI = true; }
    bool IsGhost() const { return m_ghost; }
    float GetGhostTimer() const { return m_ghostTimer; }
    float GetBlendTime() const { return m_blendTime; }
    // The prototype's bounds box (10 x 4 x 10 about the origin without an engine instance).
    maAlignedBox GetModelBounds() const;
    // Scripts mark a model as moved by updates only.
    void MarkUpdateOnly() { m_updateOnly = true; }
    bool IsUpdateOnly() const { return m_updateOnly; }
    // The flag word; bit 1 lets the player's assisted steering offset its aim.
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool AreAimOffsetsEnabled() const { return (m_flags & 0x2u) != 0; }

private:
    uint32_t m_flags = 0x2u;
    void CreateActor(const Params& params, const maVector3D& position, const maQuaternion& orientation);
    float UnscaledRadius() const;
    void SettleRadius();
    // The segment (in a box's frame) against the box scaled about its centre; lowers test.t.
    static bool RayTestBox(cnHitTest& test, const maVector3D& start, const maVector3D& end, const maAlignedBox& box,
                           float scale);

    maMatrix4x4 m_previousWorldMatrix = maMatrix4x4_Identity;
    maMatrix4x4 m_worldMatrix = maMatrix4x4_Identity;
    maVector3D m_velocity{0.0f, 0.0f, 0.0f};
    float m_scale = 1.0f;
    // The radius before scale, kept beside the scale so readers skip the actor and the engine
    // instance; settled once the actor (if any) has its radius from the scene.
    float m_unscaledRadius = 0.0f;
    bool m_radiusSettled = false;
    float m_savedScale = 1.0f;
    cnCollisionModelPrototype* m_prototype = nullptr;
    std::vector<cnHitLocation*> m_hitLocations;
    int32_t m_hasAceKillTargets = 0;
    phyCollisionModel* m_engineInstance = nullptr;
    phyActor* m_actor = nullptr;
    const phyScene* m_actorScene = nullptr;
    float m_contactTimer = 0.0f;
    float m_damageCooldown = -1.0f;
    bool m_touchedAI = false;
    bool m_ghost = false;
    float m_ghostTimer = 0.0f;
    float m_blendTime = 1.0f;
    int32_t m_isAircraft = 0;
    // Model space to each hit box's frame, in node order then box order (the ray tests' hot path).
    std::vector<maMatrix4x4> m_modelToBox;
    bool m_updateOnly = false;
};
