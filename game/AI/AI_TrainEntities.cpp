#include "AI/AI_TrainEntities.h"

aiTrainCarriageEntity::aiTrainCarriageEntity()
{
}

aiTrainCarriageEntity::~aiTrainCarriageEntity()
{
}

aiTrainLocomotiveEntity::aiTrainLocomotiveEntity()
{
}

aiTrainLocomotiveEntity::~aiTrainLocomotiveEntity()
{
}
