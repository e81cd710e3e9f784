// The collision records' database registrations, construction and destruction, and the
// occlusion zones' planes. Linked into the game and into the database tool.

#include <cmath>

#include "Collision/CN_CollisionModelPrototype.h"
#include "Maths/MA_Scalar.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Database/DB_Registration.h"
#include "PHY_CollisionModelPrototype.h"

namespace
{
// Change handler of a zone's Faces and Angles: the zone's planes follow at once.
void cnAceKillOcclusionZone_Changed(const dbAttributeChangeInfo* info)
{
    if (info != nullptr && info->object != nullptr)
        static_cast<cnAceKillOcclusionZone*>(static_cast<dbNamedObject*>(info->object))->RebuildPlanes();
}

// Change handler of a template's zone list. The database hands it the changed element (a zone)
// or, through a vector element context, the template that owns the list.
void cnHitLocationTemplate_ZonesChanged(const dbAttributeChangeInfo* info)
{
    if (info == nullptr)
        return;
    // The context is tested first: with one, the whole list of the owning template is rebuilt;
    // without one, only the changed zone is.
    if (info->context != nullptr)
    {
        void* owner = static_cast<const dbVectorElementContext*>(info->context)->object;
        // The owner arrives as an untyped pointer and is taken as the registered base class first,
        // so that the step down to the template applies any offset between the two.
        if (owner != nullptr)
            static_cast<cnHitLocationTemplate*>(static_cast<dbNamedObject*>(owner))->RebuildOcclusionZones();
    }
    else if (info->object != nullptr)
        static_cast<cnAceKillOcclusionZone*>(static_cast<dbNamedObject*>(info->object))->RebuildPlanes();
}

// v turned by angle (radians) about the unit axis, right-handed.
maVector3D cnRotateAbout(const maVector3D& v, const maVector3D& axis, float angle)
{
    // This is Rodrigues' formula: v cos + (axis x v) sin + axis (axis . v)(1 - cos). The axis must
    // have length 1, or the result is scaled as well as turned. Turning (1, 0, 0) by a quarter
    // about (0, 0, 1) gives (0, 1, 0).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    maVector3D cross;
    maVector3D::Cross(&cross, axis, v);
    const float along = maVector3D::Dot(axis, v) * (1.0f - c);
    return maVector3D(v.x * c + cross.x * s + axis.x * along, v.y * c + cross.y * s + axis.y * along,
                      v.z * c + cross.z * s + axis.z * along);
}

// The table is indexed by the target type, so it needs one entry for each value below
// cnAKZTargetType_Count, in the same order as the cnAKZTargetType registration below.
const char* const k_akzTargetTypeNames[] = {"None",     "LeftWing", "RightWing", "Cockpit",
                                            "FuelTank", "Turret",   "BombBay",   "Engine"};
}  // namespace

// ---------------------------------------------------------------------------
// Enumerations.

DB_REGISTER_ENUM(cnHitTestType, "BoundingVolume", "HitLocations", "Mesh", "MeshInHitLocations")
DB_REGISTER_ENUM(cnHitLocationActiveCondition, "None", "BombsInside", "BombDoorsOpen")
DB_REGISTER_ENUM(cnAKZTargetType, "None", "LeftWing", "RightWing", "Cockpit", "FuelTank", "Turret", "BombBay",
                 "Engine")
DB_REGISTER_ENUM(cnPlaneChunkType, "LeftWing", "RightWing", "Rudder", "FuselageFront", "FuselageBack", "EngineCover",
                 "LeftAileron", "RightAileron", "LeftElevator", "RightElevator", "FuselageTail", "LeftHoriStab",
                 "RightHoriStab", "Cowling_0_0", "Cowling_0_1", "Cowling_1_0", "Cowling_1_1", "Cowling_2_0",
                 "Cowling_2_1", "Cowling_3_0", "Cowling_3_1", "LeftWingBase", "RightWingBase", "LeftWingTip",
                 "RightWingTip", "None")

// ---------------------------------------------------------------------------
// Record classes, attributes in their registration order.

DB_REGISTER_CLASS(cnOctopusDeathSettings::NodeNameList, dbNamedObject)
{
    DB_ATTRIBUTE(NodeNames);
}

DB_REGISTER_CLASS(cnOctopusDeathSettings, dbNamedObject)
{
    DB_ATTRIBUTE(LargeChunkVolume);
    DB_ATTRIBUTE(LargeChunkMaxPieces);
    DB_ATTRIBUTE(SmallChunkPercentage);
    DB_ATTRIBUTE(CarcassAlwaysContains);
    DB_ATTRIBUTE(CarcassContainsOneOf);
}

DB_REGISTER_CLASS(cnBreakApartSettings, dbNamedObject)
{
    DB_ATTRIBUTE(OctopusSettings);
    DB_ATTRIBUTE(ForceDeathType);
}

DB_REGISTER_CLASS(cnCollisionSettings, dbNamedObject)
{
    // The four scales are read through GetScaleAtZeroRange and GetScaleAtWeaponRange, which pick
    // the pair by weapon class.
    DB_ATTRIBUTE(ScaleModelsVsPlayerProjectilesAtZeroRange);
    DB_ATTRIBUTE(ScaleModelsVsPlayerProjectilesAtWeaponRange);
    DB_ATTRIBUTE(ScaleModelsVsPlayerCrosshairAtZeroRange);
    DB_ATTRIBUTE(ScaleModelsVsPlayerCrosshairAtWeaponRange);
    DB_ATTRIBUTE(CrosshairTestType);
    DB_ATTRIBUTE(BreakApart);
}

DB_REGISTER_CLASS(cnHitLocationDeath, dbNamedObject)
{
    // The cutscene pointer is deliberately absent from the attributes: it is found at run time
    // from Name by ResolveDeathCutscenes.
    DB_ATTRIBUTE(Name);
    DB_ATTRIBUTE(FrequencyWeight);
}

DB_REGISTER_CLASS(cnAceKillOcclusionZone, dbNamedObject)
{
    // Contains reads only the derived normals, never these two fields, so a change to either has
    // to rebuild the planes or the test would go on using the old shape.
    DB_ATTRIBUTE_NOTIFY(Faces, &cnAceKillOcclusionZone_Changed);
    DB_ATTRIBUTE_NOTIFY(Angles, &cnAceKillOcclusionZone_Changed);
}

DB_REGISTER_CLASS(cnHitLocationTemplate, dbNamedObject)
{
    // Only the authored data is registered. The node tables, the local matrix and the node and box
    // pointers are binding state, which ReleaseBinding clears.
    DB_ATTRIBUTE(MaxHealth);
    DB_ATTRIBUTE(DetachChunkType);
    DB_ATTRIBUTE(PanelDamageThreshold);
    DB_ATTRIBUTE(DetachChunkThreshold);
    DB_ATTRIBUTE(ActiveCondition);
    DB_ATTRIBUTE(CustomDeathFreq);
    DB_ATTRIBUTE(AKZTargetType);
    DB_ATTRIBUTE(UserType);
    DB_ATTRIBUTE(DeathbehaviourName);
    DB_ATTRIBUTE(HitLocationNames);
    DB_ATTRIBUTE(AceKillTargetNames);
    DB_ATTRIBUTE(AceKillTargetPilots);
    DB_ATTRIBUTE(AceKillTargetGunners);
    // The list itself needs a handler besides those of the zone's own fields, so that changes made
    // through the list also refresh the planes.
    DB_ATTRIBUTE_NOTIFY(AceKillOcclusionZones, &cnHitLocationTemplate_ZonesChanged);
    DB_ATTRIBUTE(LocationName);
}

DB_REGISTER_CLASS(cnPlaneChunkSpec, dbNamedObject)
{
    DB_ATTRIBUTE(ChunkType);
    DB_ATTRIBUTE(CentreOfMass);
    DB_ATTRIBUTE(DangleAxisOfRotation);
    DB_ATTRIBUTE(DangleAxisOfRotationSecondary);
    DB_ATTRIBUTE(DanglePivotPoint);
    DB_ATTRIBUTE(DangleMinRotation);
    DB_ATTRIBUTE(DangleMaxRotation);
    DB_ATTRIBUTE(DangleMinRotationSecondary);
    DB_ATTRIBUTE(DangleMaxRotationSecondary);
    DB_ATTRIBUTE(DangleDuration);
    DB_ATTRIBUTE(DangleJitterStrength);
    DB_ATTRIBUTE(DangleJitterStrengthSecondary);
    DB_ATTRIBUTE(DangleOffset);
    DB_ATTRIBUTE(InitialRotationalVelocity);
    DB_ATTRIBUTE(InitialRotationalVelocityVariance);
    DB_ATTRIBUTE(RotationTransitionTime);
    DB_ATTRIBUTE(FinalRotationalVelocity);
    DB_ATTRIBUTE(FinalRotationalVelocityVariance);
    DB_ATTRIBUTE(CurrentVelocityFactor);
    DB_ATTRIBUTE(AdditiveInitialLocalVelocity);
    DB_ATTRIBUTE(AdditiveInitialLocalVelocityVariance);
    DB_ATTRIBUTE(Acceleration);
    DB_ATTRIBUTE(AccelerationVariancePercent);
    DB_ATTRIBUTE(ChunkNodeNames);
}

DB_REGISTER_CLASS(cnCollisionModelPrototype, dbNamedObject)
{
    // The engine prototype, the ownership flag and the swarm tag are run-time state and stay out
    // of the record.
    DB_ATTRIBUTE(Mass);
    DB_ATTRIBUTE(MaxAngularVelocity);
    DB_ATTRIBUTE(HitLocationTemplates);
    DB_ATTRIBUTE(HitLocationDeaths);
    DB_ATTRIBUTE(ChunkSpecs);
}

dbObjectType* cnOctopusDeathSettings::NodeNameList::GetStaticObjectType()
{
    return dbClassTypeCache<cnOctopusDeathSettings::NodeNameList>::Get();
}
dbObjectType* cnOctopusDeathSettings::GetStaticObjectType()
{
    return dbClassTypeCache<cnOctopusDeathSettings>::Get();
}
dbObjectType* cnBreakApartSettings::GetStaticObjectType()
{
    return dbClassTypeCache<cnBreakApartSettings>::Get();
}
dbObjectType* cnCollisionSettings::GetStaticObjectType()
{
    return dbClassTypeCache<cnCollisionSettings>::Get();
}
dbObjectType* cnHitLocationDeath::GetStaticObjectType()
{
    return dbClassTypeCache<cnHitLocationDeath>::Get();
}
dbObjectType* cnAceKillOcclusionZone::GetStaticObjectType()
{
    return dbClassTypeCache<cnAceKillOcclusionZone>::Get();
}
dbObjectType* cnHitLocationTemplate::GetStaticObjectType()
{
    return dbClassTypeCache<cnHitLocationTemplate>::Get();
}
dbObjectType* cnPlaneChunkSpec::GetStaticObjectType()
{
    return dbClassTypeCache<cnPlaneChunkSpec>::Get();
}
dbObjectType* cnCollisionModelPrototype::GetStaticObjectType()
{
    // Find tests an object against this type before casting it to a prototype.
    return dbClassTypeCache<cnCollisionModelPrototype>::Get();
}

// ---------------------------------------------------------------------------
// Collision settings.

float cnCollisionSettings::GetScaleAtZeroRange(int32_t weaponClass) const
{
    if (weaponClass == WeaponClass_Projectiles)
        return ScaleModelsVsPlayerProjectilesAtZeroRange;
    if (weaponClass == WeaponClass_Crosshair)
        return ScaleModelsVsPlayerCrosshairAtZeroRange;
    // A weapon class other than these two gets the neutral factor 1, which leaves the model at its
    // own size.
    return 1.0f;
}

float cnCollisionSettings::GetScaleAtWeaponRange(int32_t weaponClass) const
{
    // The classes must be matched here exactly as in GetScaleAtZeroRange, since the two results
    // are the near and far ends of one range.
    if (weaponClass == WeaponClass_Projectiles)
        return ScaleModelsVsPlayerProjectilesAtWeaponRange;
    if (weaponClass == WeaponClass_Crosshair)
        return ScaleModelsVsPlayerCrosshairAtWeaponRange;
    return 1.0f;
}

// ---------------------------------------------------------------------------
// Deaths.

cnHitLocationDeath::cnHitLocationDeath() : Name("Unknown") {}

// Prototypes keep their deaths by value, so adding one to the list copies it. A new field has to
// be added both here and in operator=, or it is lost in the copy. The cutscene pointer is shared,
// not owned.
cnHitLocationDeath::cnHitLocationDeath(const cnHitLocationDeath& other)
    : dbNamedObject(other), Name(other.Name), m_cutscene(other.m_cutscene), FrequencyWeight(other.FrequencyWeight)
{
}

cnHitLocationDeath& cnHitLocationDeath::operator=(const cnHitLocationDeath& other)
{
    if (this != &other)
    {
        // The base part is assigned explicitly, since a hand-written operator= does not do it by
        // itself.
        dbNamedObject::operator=(other);
        Name = other.Name;
        m_cutscene = other.m_cutscene;
        FrequencyWeight = other.FrequencyWeight;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Ace-kill occlusion zones.

const char* cnAKZTargetType_GetName(int32_t type)
{
    // Out-of-range values, negative ones included, give "Invalid", which stays distinct from
    // "None" for type 0.
    return type >= 0 && type < cnAKZTargetType_Count ? k_akzTargetTypeNames[type] : "Invalid";
}

cnAceKillOcclusionZone::cnAceKillOcclusionZone()
{
    // The normals are derived data, so they are built at once and a new zone can be tested before
    // any attribute changes.
    RebuildPlanes();
}

maVector3D cnAceKillOcclusionZone::GetFaceDirection(uint32_t faces)
{
    maVector3D direction(0.0f, 0.0f, 0.0f);
    // Faces come in pairs for each axis: 0 is +x, 1 is -x, 2 is +y, 3 is -y, 4 is +z and 5 is -z.
    // For 3, 3 / 2 = 1 picks y and the odd value makes it negative. Values from 6 on wrap round,
    // so 6 is +x again.
    const uint32_t axis = (faces / 2) % 3;
    const float sign = (faces & 1) != 0 ? -1.0f : 1.0f;
    if (axis == 0)
        direction.x = sign;
    else if (axis == 1)
        direction.y = sign;
    else
        direction.z = sign;
    return direction;
}

void cnAceKillOcclusionZone::RebuildPlanes()
{
    // The zone is a four-sided pyramid with its tip at the origin, opening along the face
    // direction. Each angle is measured in degrees from that direction to one side, so the four
    // sides can open by different amounts.
    const maVector3D face = GetFaceDirection(Faces);
    // Side directions: the axis two faces on, then each turned a quarter about the face.
    maVector3D sides[5];
    // Two faces further on is always a different axis, so this side is perpendicular to the face
    // and the cross products keep length 1. For face 0 (+x) the sides come out as +y, +z, -y, -z.
    sides[0] = GetFaceDirection((Faces % 6 + 2) % 6);
    for (int32_t i = 1; i < 4; ++i)
        maVector3D::Cross(&sides[i], face, sides[i - 1]);
    // Side i is turned about side i + 1, so the ring is closed for the last one.
    sides[4] = sides[0];
    const float angles[4] = {Angles.x, Angles.y, Angles.z, Angles.w};
    // Each turn tilts the outward normal back from the face direction. For face 0 and a first
    // angle of 45, +y turned about +z becomes about (-0.71, 0.71, 0): the point (10, 5, 0) gives a
    // negative product and is inside, (10, 20, 0) a positive one and is outside.
    for (int32_t i = 0; i < 4; ++i)
        m_normals[i] = cnRotateAbout(sides[i], sides[i + 1], maDegreesToRadians(angles[i]));
}

bool cnAceKillOcclusionZone::Contains(const maVector3D& point) const
{
    for (const maVector3D& normal : m_normals)
    {
        // The planes pass through the origin, so the sign of the product alone decides. A point
        // exactly on a plane counts as inside, and so does the origin itself.
        if (maVector3D::Dot(normal, point) > 0.0f)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Hit-location templates: what a bind builds belongs to the template.

cnHitLocationTemplate::cnHitLocationTemplate() = default;

cnHitLocationTemplate::~cnHitLocationTemplate()
{
    // A template can be destroyed while still bound, so the tables are freed here as well.
    ReleaseBinding();
}

void cnHitLocationTemplate::ReleaseBinding()
{
    // The tables must come from new[] and the matrix from plain new to match these deletes. Every
    // pointer is nulled afterwards, so a second call, such as the destructor's after an explicit
    // release, does nothing.
    delete[] m_nodes;
    m_nodes = nullptr;
    m_nodeCount = 0;
    delete[] m_aceKillTargetNodes;
    m_aceKillTargetNodes = nullptr;
    delete m_localMatrix;
    m_localMatrix = nullptr;
    // The node and the box belong to the engine prototype, so they are only forgotten, not
    // deleted.
    m_node = nullptr;
    m_hitBox = nullptr;
}

void cnHitLocationTemplate::RebuildOcclusionZones()
{
    for (cnAceKillOcclusionZone& zone : AceKillOcclusionZones)
        zone.RebuildPlanes();
}

bool cnHitLocationTemplate::IsPointOccluded(const maVector3D& point) const
{
    for (const cnAceKillOcclusionZone& zone : AceKillOcclusionZones)
    {
        // The zones act as a union: one that contains the point is enough. A template without
        // zones occludes nothing.
        if (zone.Contains(point))
            return true;
    }
    return false;
}

const maMatrix4x4& cnHitLocationTemplate::GetLocalMatrix() const
{
    // Without a matrix the identity stands in, so callers need no test. The reference must not be
    // kept across ReleaseBinding, which deletes the matrix.
    return m_localMatrix != nullptr ? *m_localMatrix : maMatrix4x4_Identity;
}

const cnHitLocationNode* cnHitLocationTemplate::GetNodeEntry(int32_t index) const
{
    // Null covers both an unbound template and a bad index. The entry lives in the bound table and
    // is gone after ReleaseBinding.
    return m_nodes != nullptr && index >= 0 && index < m_nodeCount ? &m_nodes[index] : nullptr;
}

const cnHitLocationNode* cnHitLocationTemplate::GetAceKillTargetNodeEntry(int32_t index) const
{
    return index >= 0 && index < GetAceKillTargetNodeCount() ? &m_aceKillTargetNodes[index] : nullptr;
}

const char* cnHitLocationTemplate::GetAceKillTargetName(int32_t index) const
{
    // The result is never null, so it can be used as a string without a test.
    return index >= 0 && index < GetAceKillTargetNameCount() ? AceKillTargetNames[size_t(index)].c_str() : "";
}

uint32_t cnHitLocationTemplate::GetAceKillTargetPilot(int32_t index) const
{
    // A 0 can be a stored value or a bad index; callers that need to tell them apart must check
    // the count.
    return index >= 0 && index < GetAceKillTargetPilotCount() ? AceKillTargetPilots[size_t(index)] : 0;
}

uint32_t cnHitLocationTemplate::GetAceKillTargetGunner(int32_t index) const
{
    return index >= 0 && index < GetAceKillTargetGunnerCount() ? AceKillTargetGunners[size_t(index)] : 0;
}

const cnAceKillOcclusionZone* cnHitLocationTemplate::GetOcclusionZone(int32_t index) const
{
    // Zones are held by value, so the pointer lasts only until the list changes.
    return index >= 0 && index < GetOcclusionZoneCount() ? &AceKillOcclusionZones[size_t(index)] : nullptr;
}

// ---------------------------------------------------------------------------
// Plane chunk specifications.

cnPlaneChunkSpec::cnPlaneChunkSpec() = default;

cnPlaneChunkSpec::~cnPlaneChunkSpec()
{
    FreeChunkNodes();
}

void cnPlaneChunkSpec::ReleaseBinding()
{
    FreeChunkNodes();
    // The actor is only referred to, so the pointer is dropped without a delete.
    m_actor = nullptr;
}

void cnPlaneChunkSpec::FreeChunkNodes()
{
    // The pointer and the count are reset together, which keeps GetChunkNode's range check valid
    // and makes repeated calls harmless.
    delete[] m_chunkNodes;
    m_chunkNodes = nullptr;
    m_chunkNodeCount = 0;
}

const cnPlaneChunkNode* cnPlaneChunkSpec::GetChunkNode(int32_t index) const
{
    return m_chunkNodes != nullptr && index >= 0 && index < m_chunkNodeCount ? &m_chunkNodes[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Collision model prototypes.

cnCollisionModelPrototype::cnCollisionModelPrototype() = default;

cnCollisionModelPrototype::~cnCollisionModelPrototype()
{
    // The database's templates are its own to destroy (they may already be gone); a run-time
    // prototype made its templates and deletes them.
    if (!m_ownedByDatabase)
    {
        // The templates go before the engine prototype, whose nodes and boxes they point at.
        for (cnHitLocationTemplate* hitLocationTemplate : HitLocationTemplates)
            delete hitLocationTemplate;
    }
    HitLocationTemplates.clear();
    HitLocationDeaths.clear();
    // Only the pointers are removed; chunk specs are not deleted here for either kind of
    // prototype.
    ChunkSpecs.clear();
    // This runs for database prototypes too. After cnCollisionModelPrototype_Release the pointer
    // is null and the delete does nothing.
    delete m_enginePrototype;
    m_enginePrototype = nullptr;
}

cnHitLocationTemplate* cnCollisionModelPrototype::GetHitLocationTemplate(int32_t index) const
{
    return index >= 0 && index < GetHitLocationTemplateCount() ? HitLocationTemplates[size_t(index)] : nullptr;
}

cnHitLocationTemplate* cnCollisionModelPrototype::FindHitLocationTemplate(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (cnHitLocationTemplate* hitLocationTemplate : HitLocationTemplates)
    {
        // Null entries are skipped and the first match wins. Unlike FindDeathIndex, the comparison
        // respects case.
        if (hitLocationTemplate != nullptr && hitLocationTemplate->LocationName == name)
            return hitLocationTemplate;
    }
    return nullptr;
}

cnPlaneChunkSpec* cnCollisionModelPrototype::GetChunkSpec(int32_t index) const
{
    return index >= 0 && index < GetChunkSpecCount() ? ChunkSpecs[size_t(index)] : nullptr;
}
