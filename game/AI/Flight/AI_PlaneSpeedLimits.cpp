/*
 * Looks up speed limits and plane names in a physics properties archive. Each query picks the
 * archive, resolves the entity's properties index and reads the matching entry. The archive is the
 * override held in this file's one shared pointer, or the current one when no override is set.
 * Missing data is reported through the return value: null, false, an empty name or -1.
 */
#include "AI/Flight/AI_PlaneSpeedLimits.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PhysicsRecord.h"

namespace
{
const aiPhysicsPropertiesArchive* g_archive = nullptr;

// Resolved anew on each query, so a change of the current archive takes effect at once and no
// stale pointer is kept here.
const aiPhysicsPropertiesArchive* Archive()
{
    return g_archive != nullptr ? g_archive : aiPhysicsPropertiesArchive::GetCurrent();
}

int32_t PropertiesIndexOf(const aiEntity& entity)
{
    // The index in the live physics record takes precedence; the entity's own is used only while
    // it has no such record.
    const aiPhysics* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(entity));
    return physics != nullptr ? physics->m_propertiesIndex : entity.physicsPropertiesIndex;
}
} // namespace

void aiSpeedLimits_SetArchive(const aiPhysicsPropertiesArchive* archive)
{
    // Only the pointer is kept, so the archive must stay alive until another one or null is set
    // here.
    g_archive = archive;
}

const aiFlightPhysicsRow* aiPlaneSpeedLimits_GetRow(const aiEntity& aircraft)
{
    const aiPhysicsPropertiesArchive* archive = Archive();
    const int32_t index = PropertiesIndexOf(aircraft);
    // The upper bound is checked before the row is fetched, so an index past the last flight row
    // gives null.
    return archive != nullptr && index < archive->GetFlightCount() ? archive->GetFlightPhysicsProperties(index)
                                                                   : nullptr;
}

bool aiPlaneSpeedLimits_Get(const aiEntity& aircraft, float* minimum, float* maximum)
{
    const aiFlightPhysicsRow* row = aiPlaneSpeedLimits_GetRow(aircraft);
    if (row == nullptr)
        return false;
    *minimum = row->MinAirSpeed;
    *maximum = row->MaxAirSpeed;
    return true;
}

const char* aiPlaneSpeedLimits_GetPlaneName(const aiEntity& aircraft)
{
    const aiPhysicsPropertiesArchive* archive = Archive();
    return archive != nullptr ? archive->GetFlightName(PropertiesIndexOf(aircraft)) : "";
}

float aiVehicleSpeedLimits_GetMaximum(const aiEntity& entity)
{
    const aiPhysicsPropertiesArchive* archive = Archive();
    if (archive == nullptr)
        return -1.0f;
    const int32_t index = PropertiesIndexOf(entity);
    // The type decides which table the index refers to: the same number means a different entry
    // for vehicles, trains and ships.
    switch (entity.type)
    {
    case aiEntityType_ComplexVehicle:
    case aiEntityType_SimpleVehicle:
    case aiEntityType_DyingVehicle:
        if (const aiVehiclePhysicsProperties* vehicle = archive->GetVehiclePhysicsProperties(index))
            return vehicle->MaxSpeed;
        // A null entry ends up at the shared -1 below, like a type without a table.
        break;
    case aiEntityType_TrainLocomotive:
    case aiEntityType_TrainCarriage:
        // Trains keep one speed, which is their most.
        if (const aiTrainPhysicsProperties* train = archive->GetTrainPhysicsProperties(index))
            return train->DefaultSpeed;
        break;
    case aiEntityType_Ship:
    case aiEntityType_DyingShip:
        if (const aiShipPhysicsProperties* ship = archive->GetShipPhysicsProperties(index))
            return ship->MaxSpeed;
        break;
    // Aircraft land here too; their limits come from aiPlaneSpeedLimits_Get.
    default:
        break;
    }
    return -1.0f;
}
