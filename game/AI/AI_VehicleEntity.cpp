#include "AI/AI_VehicleEntity.h"

aiVehicleEntity::aiVehicleEntity()
{
}

aiVehicleEntity::~aiVehicleEntity()
{
}

void aiVehicleEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    m_vehicleWord = 0;
}
