#include "AI/AI_LittlePeopleGroupEntity.h"

aiLittlePeopleGroupEntity::aiLittlePeopleGroupEntity()
{
}

aiLittlePeopleGroupEntity::~aiLittlePeopleGroupEntity()
{
}
