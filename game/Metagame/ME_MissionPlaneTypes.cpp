/*
 * Makes one plane type for each plane actor slot whose name has a flight row, joining the slot's
 * instance pool, its properties record and its flight numbers. The static level holder owns the
 * types, while the plane registry gets plain pointers to them, so the teardown withdraws those
 * pointers before it frees anything. Creating starts with that teardown, which makes a second
 * create without a destroy in between valid. Both lookups go through the holder and answer null
 * while no level is loaded.
 */
#include "Metagame/ME_MissionPlaneTypes.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "AI/World/AI_Entity.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Database/DB_ObjectType.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Swarms/GFX_PlaneModelEffectPoints.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmManager.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace
{
// A fighter's hit box for a plane whose low chunk has no collision mesh: wing span 11.2 m, length 9.5 m.
constexpr float kHalfSpan = 5.6f;
// Measured from the plane's origin along z: 5.0 ahead and 4.5 behind make up the 9.5 m length, so
// the box is not centred on the origin.
constexpr float kNose = 5.0f;
constexpr float kTail = 4.5f;
constexpr float kMass = 2800.0f;

// The plane types of the level by plane actor slot; the pools (and the collision prototypes
// they own) are the plane registry's actors.
struct LevelTypes
{
    // Owns the types. A slot whose actor has no flight row has no key here, so a lookup must
    // expect a miss.
    std::map<int32_t, std::unique_ptr<gfxPlaneType>> types;
    // Set when the level load had to create the plane registry; the teardown then destroys it,
    // otherwise it just empties its own slots.
    bool ownsRegistry = false;
};

// Null between levels, which both lookups test first.
LevelTypes* s_level = nullptr;

bool IsAircraftType(int32_t type)
{
    return type == aiEntityType_SimpleAIAircraft || type == aiEntityType_ComplexAIAircraft ||
           type == aiEntityType_PlayerAircraft || type == aiEntityType_DyingAircraft;
}

// The actor index hands out a general database object, so its type is checked before the static
// cast. A negative actor, a missing record or a record of another type gives null.
const gfxSwarmActorPlaneProperties* PlaneProperties(gfxSwarmActorIndex& index, int32_t actor)
{
    dbNamedObject* record = actor >= 0 ? index.GetActorProperties(gfxSwarmActorType_Plane, actor) : nullptr;
    if (record == nullptr || record->GetObjectType() == nullptr ||
        !record->GetObjectType()->IsA(gfxSwarmActorPlaneProperties::GetStaticObjectType()))
        return nullptr;
    return static_cast<const gfxSwarmActorPlaneProperties*>(record);
}

// The first flight row of the archive named after the actor (case ignored), or -1.
int32_t FlightRowOf(const aiPhysicsPropertiesArchive& archive, const char* name)
{
    for (int32_t row = 0; row < archive.GetFlightCount(); ++row)
        if (crCStr_EqualNoCase(archive.GetFlightName(row), name))
            return row;
    return -1;
}

// The weapon points of a plane without a low chunk (its instances have no levels to take level
// 0's firepoints from): a fighter's, by category (gun, cannon, bomb, rocket, turret, flare,
// torpedo, jazz), spread in pairs along the wings, each firing along the nose.
void AddWeaponPoints(gfxSwarmPlanePool& pool)
{
    static const int32_t counts[] = {8, 2, 2, 4, 0, 1, 1, 0};
    for (uint32_t i = 0; i < pool.GetInstanceCount(); ++i)
    {
        gfxSwarmPlaneInstance* instance = pool.GetInstance(int32_t(i));
        // Instances that have a render state keep the points they already have.
        if (instance == nullptr || instance->HasRenderState())
            continue;
        // Replaces the whole list, so filling the same instance again does not add the points
        // twice.
        instance->weaponPoints.assign(std::size(counts), {});
        for (size_t category = 0; category < std::size(counts); ++category)
            for (int32_t point = 0; point < counts[category]; ++point)
            {
                gfxSwarmPlaneInstance::WeaponPoint weaponPoint;
                const float side = (point % 2) == 0 ? -1.0f : 1.0f;
                // With 8 guns, points 0 and 1 sit at -1.2 and +1.2, points 2 and 3 at -1.7 and
                // +1.7, and the last pair at -2.7 and +2.7. A category with a single point puts it
                // on the centre line.
                const float out = counts[category] == 1 ? 0.0f : side * (1.2f + 0.5f * float(point / 2));
                // Axis 3 with w = 1 is the position: 1 m ahead of the origin, and 0.8 m lower for
                // bombs. The other axes stay as the weapon point was constructed.
                maMatrix4x4_SetAxis(&weaponPoint.transform, 3, maVector3D(out, category == 2 ? -0.8f : 0.0f, 1.0f),
                                    1.0f);
                weaponPoint.hitLocationNode = 0;
                instance->weaponPoints[category].push_back(weaponPoint);
            }
    }
}

// The effect points of the plane's model, on every instance of its pool.
void AddEffectPoints(gfxSwarmPlanePool& pool, const char* modelName)
{
    const gfxPlaneModelEffectPoints* record = gfxPlaneModelEffectPoints_Find(modelName);
    for (uint32_t i = 0; i < pool.GetInstanceCount(); ++i)
        if (gfxSwarmPlaneInstance* instance = pool.GetInstance(int32_t(i)))
            gfxPlaneModelEffectPoints_Apply(record, *instance);
}

// The box runs from -5.6 to 5.6 across, -0.8 to 1.6 in height and -4.5 to 5.0 along the plane. The
// caller passes the result to the pool, which owns it from then on.
cnCollisionModelPrototype* MakePrototype()
{
    maAlignedBox bounds;
    bounds.min = maVector3D(-kHalfSpan, -0.8f, -kTail);
    bounds.max = maVector3D(kHalfSpan, 1.6f, kNose);
    return cnCollisionModelPrototype::CreateFromBounds(bounds, kMass, maVector3D(2.5f, 2.5f, 4.0f));
}
} // namespace

int32_t meMissionPlaneTypes_CreateLevelTypes(const aiMissionSpec& spec)
{
    // Runs before the null checks below, so a create that fails returns 0 and leaves no types of
    // the earlier level behind.
    meMissionPlaneTypes_DestroyLevelTypes();
    gfxSwarmActorIndex* index = spec.GetSwarmActorIndex();
    const aiPhysicsPropertiesArchive* archive = spec.GetPhysicsPropertiesArchive();
    const gfxSwarmSlotRegistry* planes = gfxSwarmManager_GetRegistry(gfxSwarmRegistryKind_Plane);
    if (index == nullptr || archive == nullptr || planes == nullptr)
        return 0;
    s_level = new LevelTypes();
    if (gfxSwarmPlaneRegistry::GetInstance() == nullptr)
    {
        gfxSwarmPlaneRegistry::CreateInstance();
        s_level->ownsRegistry = true;
    }
    gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance();
    // The slot number is at once the actor's number in the index, its place in the level registry
    // and the key of the type; entities reach the same type through their swarmActorID.
    for (int32_t slot = 0; slot < int32_t(planes->GetCount()); ++slot)
    {
        const char* name = index->GetActorName(gfxSwarmActorType_Plane, slot, nullptr);
        // The actor's name is the link to the flight archive. Without a match the slot gets no
        // type, and the load goes on after a warning.
        const int32_t row = FlightRowOf(*archive, name);
        const aiFlightPhysicsRow* flight = row >= 0 ? archive->GetFlightPhysicsProperties(row) : nullptr;
        if (flight == nullptr)
        {
            crLog_Warning("gfxSwarmPlaneTypes - plane actor %d [%s] has no flight row\n", slot, name);
            continue;
        }
        const gfxSwarmActorPlaneProperties* properties = PlaneProperties(*index, slot);
        // An empty slot or an actor that is no plane pool gives null. The type is still made with
        // its flight values, and its collision prototype lookup answers null.
        auto* pool = dynamic_cast<gfxSwarmPlanePool*>(planes->GetActor(slot));
        if (pool != nullptr)
        {
            AddWeaponPoints(*pool);
            pool->SetPropellerSpeeds({flight->MinAirSpeed, flight->MaxAirSpeed, gfxSwarmActorPropeller_GetCapPercentage()});
            AddEffectPoints(*pool, properties != nullptr ? properties->GetModelName() : name);
            // A prototype the pool already has is kept. This must come before the hit location
            // check, which dereferences the pool's prototype.
            if (pool->GetCollisionPrototype() == nullptr)
                pool->SetCollisionPrototype(MakePrototype());
            gfxSwarmActorPlane_CheckHitLocations(properties != nullptr ? properties->GetModelName() : name,
                                                 *pool->GetCollisionPrototype());
        }
        auto type = std::make_unique<gfxPlaneType>();
        type->name = name;
        type->pool = pool;
        type->properties = properties;
        type->flight.unitType = flight->UnitType;
        // Placed aircraft fly at the mean of their air speeds, as the physics reset starts them.
        type->flight.referenceSpeed = 0.5f * (flight->MinAirSpeed + flight->MaxAirSpeed);
        type->flight.groundClearance = flight->GearHeight;
        type->flight.wheelOffset = flight->GearOffset;
        type->flight.taxiAngle = flight->TaxiingRotation;
        type->pilotCount = 1;
        // Comes after the fields above are filled, since the type is all it is given to work from.
        gfxPlaneType_ReadFittings(*type);
        // The registry takes the address before the map takes ownership. Moving the unique_ptr
        // does not move the type, so the registered pointer stays valid.
        registry->SetPlaneType(slot, type.get());
        s_level->types[slot] = std::move(type);
    }
    crLog_Info("gfxSwarmPlaneTypes - %u plane type(s) of %u plane actor(s)\n", uint32_t(s_level->types.size()),
               planes->GetCount());
    return int32_t(s_level->types.size());
}

void meMissionPlaneTypes_DestroyLevelTypes()
{
    if (s_level == nullptr)
        return;
    // Clears just the slots that still hold this level's type, so a type registered there since by
    // other code stays.
    if (gfxSwarmPlaneRegistry* registry = gfxSwarmPlaneRegistry::GetInstance())
        for (const auto& [slot, type] : s_level->types)
            if (registry->GetPlaneType(slot) == type.get())
                registry->SetPlaneType(slot, nullptr);
    if (s_level->ownsRegistry)
        gfxSwarmPlaneRegistry::DestroyInstance();
    // Runs while the types still exist; the delete after it frees them.
    gfxSwarmInstance_ClearAll();
    delete s_level;
    s_level = nullptr;
}

cnCollisionModelPrototype* meMissionPlaneTypes_FindCollisionPrototype(const aiEntity& entity)
{
    // Types are keyed by plane slot, so the entity must be an aircraft before its swarmActorID may
    // be used as a key: a ship with the same number would otherwise get a plane's prototype.
    if (s_level == nullptr || !IsAircraftType(entity.type))
        return nullptr;
    const auto found = s_level->types.find(int32_t(entity.swarmActorID));
    return found != s_level->types.end() && found->second->pool != nullptr
               ? found->second->pool->GetCollisionPrototype()
               : nullptr;
}

// The pointer is valid until the types are destroyed, which the next create does too, so it must
// not be kept across levels.
const gfxPlaneType* meMissionPlaneTypes_Find(int32_t slot)
{
    if (s_level == nullptr)
        return nullptr;
    const auto found = s_level->types.find(slot);
    return found != s_level->types.end() ? found->second.get() : nullptr;
}
