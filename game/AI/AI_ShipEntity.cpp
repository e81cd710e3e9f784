#include "AI/AI_ShipEntity.h"

aiShipEntity::aiShipEntity()
{
}

aiShipEntity::~aiShipEntity()
{
}
