/*
 * Passes the train entities' lifecycle calls on to aiEntity and adds no rail movement: carriages
 * have no weapon points and no rail follower, and the rail functions leave the followers they are
 * given as they were.
 */
#include "AI/AI_TrainEntities.h"

#include "AI/AI_RailFollower.h"

aiTrainCarriageEntity::aiTrainCarriageEntity()
{
}

aiTrainCarriageEntity::~aiTrainCarriageEntity()
{
}

void aiTrainCarriageEntity::DestroyComponents() { aiEntity::DestroyComponents(); }
int32_t aiTrainCarriageEntity::GetWeaponPointCount(int32_t) const { return 0; }
// The indices are ignored: GetWeaponPointCount gives 0, so no index is valid here.
maMatrix4x4 aiTrainCarriageEntity::GetWeaponPointTransform(int32_t, int32_t) const { return maMatrix4x4_Identity; }
void aiTrainCarriageEntity::AllocateModelInstance() {}
void aiTrainCarriageEntity::DeallocateModelInstance() {}
// The neighbour links are not copied by this class; a clone does not join its prototype's train
// here.
void aiTrainCarriageEntity::CloneFromPrototype(aiEntity& prototype) { aiEntity::CloneFromPrototype(prototype); }
aiRailFollower* aiTrainCarriageEntity::GetRailFollower() const { return nullptr; }

aiTrainLocomotiveEntity::aiTrainLocomotiveEntity()
{
}

aiTrainLocomotiveEntity::~aiTrainLocomotiveEntity()
{
}

void aiTrainLocomotiveEntity::OnActivate() { aiEntity::OnActivate(); }
void aiTrainLocomotiveEntity::OnBeginDying(const evEvent_EntityDying& dying) { aiEntity::OnBeginDying(dying); }
int32_t aiTrainLocomotiveEntity::LinkTrain() { return 1; }
void aiTrainLocomotiveEntity::UpdateTrain() {}

void aiRailFollower_PushSegment(aiRailFollower&, const aiRailSegmentRecord&) {}
void aiRailFollower_CoupledStep(aiRailFollower&, const aiRailFollower&) {}
void aiRailFollower_Start(aiRailFollower&, const aiRailSegmentRecord&, int32_t, float) {}
