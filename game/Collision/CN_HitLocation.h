#pragma once
// Hit locations: the named, separately damageable parts of an entity's collision model. The
// template (a database record of the collision model prototype) is bound at load time to a hit
// box of the engine prototype and to render nodes of the plane model; the instance lives in the
// entity's collision model and is at the same time a box shape of the entity's physics actor.

#include <cstdint>

#include "Database/DB_NamedObject.h"
#include "Database/DB_Vector.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Vector.h"
#include "PHY_Shape.h"
#include "String/CR_String.h"

class aiEntity;
class cnCollisionModelPrototype;
class cnHitLocationDeath;
class fwRecordItem;
class gfxSwarmActorPlane;
class phyCollisionModelNode;
struct evEvent_DamageEffect;
struct phyHitBox;

// Which part of an aircraft a hit location is as an ace-kill target.
enum cnAKZTargetType : int32_t
{
    cnAKZTargetType_None = 0,
    cnAKZTargetType_LeftWing,
    cnAKZTargetType_RightWing,
    cnAKZTargetType_Cockpit,
    cnAKZTargetType_FuelTank,
    cnAKZTargetType_Turret,
    cnAKZTargetType_BombBay,
    cnAKZTargetType_Engine,
    cnAKZTargetType_Count
};

// The value's name; "Invalid" outside 0..7.
const char* cnAKZTargetType_GetName(int32_t type);

// What hit locations ask of the entity they belong to and of the mission's ace-kill zones. The
// AI, above, registers them at start-up; an unset entry answers false.
struct cnHitLocationEntityHooks
{
    // Whether a crossed detach threshold may break chunks off the entity.
    bool (*mayDetachChunks)(const aiEntity& entity);
    // Whether the entity is the player's aircraft (which shows no panel damage).
    bool (*isPlayerAircraft)(const aiEntity& entity);
    // Breaks the chunks of the DetachChunkType bits off the entity; true when one came off.
    bool (*detachChunks)(const aiEntity& entity, uint32_t detachChunkType, bool collision, bool allowEffects);
};
void cnHitLocation_SetEntityHooks(const cnHitLocationEntityHooks& hooks);
// Whether the mission enables ace-kill targets of the cnAKZTargetType; set while the mission's
// ace-kill zone manager exists.
typedef bool (*cnAceKillTargetTypeHook)(int32_t type);
void cnHitLocation_SetAceKillTargetTypeHook(cnAceKillTargetTypeHook hook);

// A region, seen from a hit location's box, in which an ace-kill target counts as hidden.
class cnAceKillOcclusionZone : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    cnAceKillOcclusionZone();
    // From a table row: "Face" and "Angles", then the planes.
    explicit cnAceKillOcclusionZone(const fwRecordItem& row);
    cnAceKillOcclusionZone(const cnAceKillOcclusionZone& other) = default;
    cnAceKillOcclusionZone& operator=(const cnAceKillOcclusionZone& other) = default;
    ~cnAceKillOcclusionZone() override {}

    // The face's axis direction: axis Faces / 2 (x, y, z), negative when Faces is odd.
    static maVector3D GetFaceDirection(uint32_t faces);
    // Builds the four side-plane normals from Faces and Angles.
    void RebuildPlanes();
    // True when the point (in the location's frame) lies on the inner side of all four planes.
    bool Contains(const maVector3D& point) const;
    const maVector3D& GetNormal(int32_t index) const { return m_normals[index & 3]; }

    uint32_t Faces = 0;
    maVector4D Angles{0.0f, 0.0f, 0.0f, 0.0f};

private:
    maVector3D m_normals[4];
};

// One entry of a template's node table: the render node of a name in each level of detail.
struct cnHitLocationNode
{
    static constexpr int32_t LodCount = 4;
    uint32_t lodNodes[LodCount];  // 0xFFFF when the level lacks the node
    crString name;
};

// Part classes derived from a template's LocationName.
enum cnHitLocationPartClass : int32_t
{
    cnHitLocationPartClass_WingTip = 0,
    cnHitLocationPartClass_TailSurface = 1,
    cnHitLocationPartClass_WingInner = 2,
    cnHitLocationPartClass_Fuselage = 4,
    cnHitLocationPartClass_Other = 7
};

// The part class of a location name: 0 "WingTip", 1 "Rudder" or "HoriStab", 2 "WingBase" or
// "WingMid", 4 "Fuselage", else 7 (tested in that order).
int32_t cnHitLocation_GetPartClass(const char* locationName);

class cnHitLocationTemplate : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    enum ActiveCondition : int32_t
    {
        ActiveCondition_None = 0,
        ActiveCondition_BombsInside,
        ActiveCondition_BombDoorsOpen,
        ActiveCondition_Count
    };

    cnHitLocationTemplate();
    ~cnHitLocationTemplate() override;
    cnHitLocationTemplate(const cnHitLocationTemplate&) = delete;
    cnHitLocationTemplate& operator=(const cnHitLocationTemplate&) = delete;

    // Binds the template to a hit box of the engine prototype, its node and the plane's render
    // nodes; the box's query key follows UserType. boxIndex is the template's index in the
    // prototype. Rebinding overwrites what an earlier bind built.
    void Bind(phyCollisionModelNode* node, phyHitBox* box, gfxSwarmActorPlane* actor,
              cnCollisionModelPrototype* prototype, int32_t boxIndex);
    // Frees what a bind built (local matrix, node tables) and forgets the node and box.
    void ReleaseBinding();

    // The ace-kill zone manager exists, the bound box has query key 1 and the target type
    // (not None) is enabled there.
    bool IsAceKillTarget() const;
    // True when the point (in the location's frame) lies inside any occlusion zone.
    bool IsPointOccluded(const maVector3D& point) const;
    void RebuildOcclusionZones();

    phyCollisionModelNode* GetNode() const { return m_node; }
    phyHitBox* GetHitBox() const { return m_hitBox; }
    // The node's world matrix times the box's transform; identity until bound.
    const maMatrix4x4& GetLocalMatrix() const;
    int32_t GetPartClass() const { return m_partClass; }
    int32_t GetTurretIndex() const { return m_turretIndex; }
    // Ship turret hit locations carry their turret's index (the ship actor sets it).
    void SetTurretIndex(int32_t index) { m_turretIndex = index; }
    int32_t GetDeathIndex() const { return m_deathIndex; }
    cnHitLocationDeath* GetDeath() const { return m_death; }
    const maVector3D& GetCentre() const { return m_centre; }
    float GetRadius() const { return m_radius; }

    // The node table of HitLocationNames and the one of AceKillTargetNames.
    int32_t GetNodeCount() const { return m_nodeCount; }
    const cnHitLocationNode* GetNodeEntry(int32_t index) const;
    int32_t GetAceKillTargetNodeCount() const { return m_aceKillTargetNodes != nullptr ? int32_t(AceKillTargetNames.size()) : 0; }
    const cnHitLocationNode* GetAceKillTargetNodeEntry(int32_t index) const;

    int32_t GetAceKillTargetNameCount() const { return int32_t(AceKillTargetNames.size()); }
    const char* GetAceKillTargetName(int32_t index) const;
    int32_t GetAceKillTargetPilotCount() const { return int32_t(AceKillTargetPilots.size()); }
    uint32_t GetAceKillTargetPilot(int32_t index) const;
    int32_t GetAceKillTargetGunnerCount() const { return int32_t(AceKillTargetGunners.size()); }
    uint32_t GetAceKillTargetGunner(int32_t index) const;
    int32_t GetOcclusionZoneCount() const { return int32_t(AceKillOcclusionZones.size()); }
    const cnAceKillOcclusionZone* GetOcclusionZone(int32_t index) const;

private:
    phyCollisionModelNode* m_node = nullptr;
    phyHitBox* m_hitBox = nullptr;
    int32_t m_nodeCount = 0;

public:
    cnAKZTargetType AKZTargetType = cnAKZTargetType_None;
    uint32_t DetachChunkType = 0;

private:
    cnHitLocationDeath* m_death = nullptr;
    int32_t m_deathIndex = 0;

public:
    float MaxHealth = 0.0f;
    float PanelDamageThreshold = 0.0f;
    float DetachChunkThreshold = 0.0f;

private:
    cnHitLocationNode* m_nodes = nullptr;

public:
    dbVector<crString> AceKillTargetNames;

private:
    cnHitLocationNode* m_aceKillTargetNodes = nullptr;

public:
    dbVector<uint32_t> AceKillTargetPilots;
    dbVector<uint32_t> AceKillTargetGunners;
    dbVector<cnAceKillOcclusionZone> AceKillOcclusionZones;
    enum ActiveCondition ActiveCondition = ActiveCondition_None;
    float CustomDeathFreq = 0.0f;
    uint32_t UserType = 0;
    crString DeathbehaviourName;
    dbVector<crString> HitLocationNames;

private:
    maMatrix4x4* m_localMatrix = nullptr;

public:
    crString LocationName;

private:
    int32_t m_partClass = cnHitLocationPartClass_Other;
    int32_t m_turretIndex = -1;
    maVector3D m_centre{0.0f, 0.0f, 0.0f};
    float m_radius = 0.0f;
};

// The template's activity condition type (the member of the same name hides it in the class).
using cnHitLocationActiveCondition = enum cnHitLocationTemplate::ActiveCondition;

// State bits of a hit location.
constexpr uint8_t cnHitLocationState_Damaged = 0x01;
constexpr uint8_t cnHitLocationState_HeavilyDamaged = 0x02;
constexpr uint8_t cnHitLocationState_Variant = 0x04;
constexpr uint8_t cnHitLocationState_Broken = 0x08;
constexpr uint8_t cnHitLocationState_PanelDamage = 0x10;

class cnHitLocation : public phyShapeBox
{
public:
    explicit cnHitLocation(cnHitLocationTemplate* hitLocationTemplate);
    ~cnHitLocation() override;
    cnHitLocation(const cnHitLocation&) = delete;
    cnHitLocation& operator=(const cnHitLocation&) = delete;

    const utlRTTI* GetRTTI() const override;
    static const utlRTTI s_rtti;

    // The template's local matrix.
    maMatrix4x4 GetLocalTransform() const override;
    // A box with the template's local matrix and the bound box's local side lengths.
    Descriptor GetBoxDescriptor() const override;

    // Both healths fall by the record's damage of the pair times scale, floored at 0; then
    // OnHealthChanged with effects allowed and the record's collision flag. The answer of
    // OnHealthChanged.
    bool TakeDamage(aiEntity* entity, const evEvent_DamageEffect& damage, int32_t pairIndex, float scale);
    // The same with the damage given directly.
    bool ApplyDamage(aiEntity* entity, float amount, bool collision);
    void SetHealthFraction(float fraction, aiEntity* entity, bool allowEffects);
    void SetHealth(float value, aiEntity* entity);
    // Detaches the location's chunks when the health crossed the detach threshold (true when a
    // chunk came off), then keeps the panel-damage state in line with the health.
    bool OnHealthChanged(float previous, aiEntity* entity, bool allowEffects, bool collision);
    // Breaks off the chunks of the template's DetachChunkType; true when one came off.
    bool DetachChunk(aiEntity* entity, bool collision, bool allowEffects);

    // Change one state bit (the cnHitLocationState_ value); nothing when it already has that
    // value, else the visuals are refreshed.
    void SetStateFlag(uint8_t flag);
    void ClearStateFlag(uint8_t flag);
    // Shows the damage state on the entity's swarm instance.
    void UpdateVisuals(int32_t entityId);
    // Template health back to MaxHealth, state 0.
    void Reset();
    // 1 with bit 0x01 or 0x10, else 2 with bit 0x02, else 0.
    int32_t GetDamageState() const;
    bool IsAceKillTarget() const;
    bool IsBroken() const { return (m_state & cnHitLocationState_Broken) != 0; }
    // True when the segment start (world space) lies in one of the template's occlusion zones;
    // modelWorld and scale place the collision model.
    bool IsRayStartOccluded(const maVector3D& start, const maMatrix4x4& modelWorld, float scale) const;

    cnHitLocationTemplate* GetTemplate() const { return m_template; }
    float GetTemplateHealth() const { return m_templateHealth; }
    float GetHealth() const { return m_health; }
    float GetMaxHealth() const { return m_maxHealth; }
    // The location's share of the entity's health.
    void SetEntityHealth(float health, float maxHealth)
    {
        m_health = health;
        m_maxHealth = maxHealth;
    }
    uint8_t GetState() const { return m_state; }

private:
    // The entity id of the owning actor, -1 without one.
    int32_t GetOwnerEntityId() const;

    cnHitLocationTemplate* m_template;
    float m_templateHealth;
    float m_health = 0.0f;
    float m_maxHealth = 0.0f;
    uint8_t m_state = 0;
};
