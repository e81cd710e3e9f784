#include "AI/AI_FlakGunEntity.h"

aiFlakGunEntity::aiFlakGunEntity()
{
}

aiFlakGunEntity::~aiFlakGunEntity()
{
}

void aiFlakGunEntity::OnDead(const aiEntityId&)
{
    DeallocateModelInstance();
}
