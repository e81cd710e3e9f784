#include "AI/AI_BuildingEntity.h"

#include "AI/Events/EV_DamageEvents.h"

aiBuildingEntity::aiBuildingEntity()
{
}

aiBuildingEntity::~aiBuildingEntity()
{
}

void aiBuildingEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}
