#include "AI/AI_AircraftEntity.h"

#include "AI/AI_ComponentAccess.h"
#include "AI/AI_PhysicsRecord.h"

aiAircraftEntity::aiAircraftEntity()
{
}

aiAircraftEntity::~aiAircraftEntity()
{
}

aiUnitType aiAircraftEntity::GetUnitType() const
{
    return m_unitType;
}

bool aiAircraftEntity::IsOnGround() const
{
    switch (type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
        break;
    default:
        return false;
    }
    const auto* physics = static_cast<const aiFlightPhysics*>(aiEntity_GetPhysicsData(*this));
    return physics != nullptr && (physics->m_flightFlags & aiFlightFlag_OnGround) != 0;
}

void aiAircraftEntity::StartSmokeTrail(int32_t)
{
}

void aiAircraftEntity::StopSmokeTrail()
{
}
