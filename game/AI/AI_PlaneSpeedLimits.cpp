/*
 * Reads an aircraft's speed range and name from its plane type, which is looked up in the swarm
 * plane registry by physics properties index.
 */
#include "AI/AI_PlaneSpeedLimits.h"

#include "AI/AI_ComponentAccess.h"
#include "AI/AI_Entity.h"
#include "AI/AI_PhysicsRecord.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRegistry.h"

namespace
{
const gfxPlaneType* PlaneTypeOf(const aiEntity& aircraft)
{
    // The physics record's index wins when the entity has one; otherwise the index kept on the
    // entity itself is used.
    const aiPhysics* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(aircraft));
    return gfxSwarmPlaneRegistry_FindType(physics != nullptr ? physics->m_propertiesIndex
                                                             : aircraft.physicsPropertiesIndex);
}
} // namespace

bool aiPlaneSpeedLimits_Get(const aiEntity& aircraft, float* minimum, float* maximum)
{
    const gfxPlaneType* plane = PlaneTypeOf(aircraft);
    if (plane == nullptr)
        return false;
    *minimum = plane->flight.minimumSpeed;
    *maximum = plane->flight.maximumSpeed;
    return true;
}

const char* aiPlaneSpeedLimits_GetPlaneName(const aiEntity& aircraft)
{
    const gfxPlaneType* plane = PlaneTypeOf(aircraft);
    // The pointer refers to the plane type's own string, so it must not outlive that string or a
    // change to it.
    return plane != nullptr ? plane->name.c_str() : "";
}

float aiVehicleSpeedLimits_GetMaximum(const aiEntity&)
{
    // Vehicle, train and ship physics properties come with their physics; until then no limit
    // is known.
    return -1.0f;
}
