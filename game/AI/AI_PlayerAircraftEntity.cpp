#include "AI/AI_PlayerAircraftEntity.h"

aiPlayerAircraftEntity::aiPlayerAircraftEntity()
{
}

aiPlayerAircraftEntity::~aiPlayerAircraftEntity()
{
}
