#include "AI/AI_LandMarkEntity.h"

aiLandMarkEntity::aiLandMarkEntity()
{
}

aiLandMarkEntity::~aiLandMarkEntity()
{
}
