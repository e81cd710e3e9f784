#include "AI/AI_SpotlightEntity.h"

aiSpotlightEntity::aiSpotlightEntity()
{
}

aiSpotlightEntity::~aiSpotlightEntity()
{
}

void aiSpotlightEntity::OnDead(const aiEntityId&)
{
}
