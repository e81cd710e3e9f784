/*
 * A landmark adds no components of its own: creation and destruction go straight to aiEntity, and
 * serialising writes nothing.
 */
#include "AI/AI_LandMarkEntity.h"

aiLandMarkEntity::aiLandMarkEntity()
{
}

aiLandMarkEntity::~aiLandMarkEntity()
{
}

void aiLandMarkEntity::CreateComponents(aiEntityComponents& table) { aiEntity::CreateComponents(table); }
void aiLandMarkEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
void aiLandMarkEntity::SerialiseState(utlSerializer&) {}
