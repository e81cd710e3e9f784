/*
 * Links a locomotive and its carriages into a train and feeds their rail followers with track
 * segments. Activation builds the chain from placement ids, looks up the nearest segment and
 * starts the followers on it, the locomotive driving and the carriages coupled. From then on
 * UpdateTrain answers the locomotive's request for another segment and passes segments and speed
 * down the chain from car to car. A follower holds a current and a queued segment, and a rail id
 * of -1 marks an empty one. Rails are found through a lookup function that has to be set first;
 * until then no train starts.
 */
#include "AI/Flight/AI_TrainEntities.h"

#include <algorithm>
#include <vector>

#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Mission/AI_PrototypeRecords.h"
#include "AI/Flight/AI_RailFollower.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Tracing/CR_Log.h"

namespace
{
aiRailLookup s_railLookup = nullptr;

gfxSwarmActorTrain* TrainActor(const aiEntity& entity)
{
    // Null both when no actor is found and when the one found is not a train actor.
    return dynamic_cast<gfxSwarmActorTrain*>(aiModelInstance_FindActor(entity, gfxSwarmFamily_Train));
}

gfxSwarmVehicleInstance* TrainInstance(const aiEntity& entity)
{
    gfxSwarmActorTrain* actor = TrainActor(entity);
    return actor != nullptr ? actor->GetInstance(aiModelInstance_Get(entity)) : nullptr;
}

aiRailSegmentRecord NoSegment()
{
    aiRailSegmentRecord none = {};
    none.railId = -1;
    none.startNode = -1;
    none.endNode = -1;
    return none;
}
} // namespace

// ---------------------------------------------------------------------------
// Rail followers

void aiRailLookup_Set(aiRailLookup lookup)
{
    s_railLookup = lookup;
}

bool aiRailLookup_Find(const maVector3D& point, int32_t rail, int32_t node, float radius, aiRailSegmentRecord* segment)
{
    // Without a lookup function this returns false and leaves the segment untouched, so callers
    // must not read it after a failure.
    return s_railLookup != nullptr && s_railLookup(point, rail, node, radius, segment);
}

void aiRailFollower_PushSegment(aiRailFollower& follower, const aiRailSegmentRecord& segment)
{
    // The queue moves up by one, even when the queued segment is an empty one.
    follower.current = follower.queued;
    follower.queued = segment;
    // The counters tell how many segments ahead of the current one a cursor is. When the queue
    // moves up, 1 becomes 0, and a cursor already at 0 stays there.
    for (int32_t& cursorSegment : follower.requestCounters)
        cursorSegment = std::max(cursorSegment - 1, 0);
    follower.request = 0;
    // The next lookup goes on from the end node of the segment that has just become current.
    follower.railId = follower.current.railId;
    follower.nodeId = follower.current.endNode;
}

void aiRailFollower_Start(aiRailFollower& follower, const aiRailSegmentRecord& segment, int32_t mode, float speed)
{
    follower.state = mode;
    // The first segment goes into the queue with nothing current, hence both counters at 1. The
    // open request makes the next update move it up and fetch the one after it.
    follower.current = NoSegment();
    follower.queued = segment;
    follower.request = 1;
    follower.requestCounters[0] = 1;
    follower.requestCounters[1] = 1;
    follower.railId = segment.railId;
    follower.nodeId = segment.endNode;
    follower.speed = speed;
    follower.frontT = 0.0f;
    follower.rearT = 0.0f;
}

void aiRailFollower_CoupledStep(aiRailFollower& follower, const aiRailFollower& front)
{
    if (follower.request == 1)
    {
        // The segment after this car's current one: the front car's current, or its queued.
        const aiRailSegmentRecord& next =
            front.current.railId == follower.current.railId && front.current.startNode == follower.current.startNode
                ? front.queued
                : front.current;
        // With an empty queue the car keeps its current segment and its counters, and only the
        // queue is filled.
        if (follower.queued.railId != -1)
        {
            follower.current = follower.queued;
            for (int32_t& cursorSegment : follower.requestCounters)
                cursorSegment = std::max(cursorSegment - 1, 0);
        }
        follower.queued = next;
        follower.request = 0;
        follower.railId = follower.current.railId;
        follower.nodeId = follower.current.endNode;
    }
    // Copied on every call, with or without a request. UpdateTrain works from back to front, so a
    // change of speed travels one car per update: the first carriage has it after one call, the
    // second after two.
    follower.speed = front.speed;
}

// ---------------------------------------------------------------------------
// Carriage

aiTrainCarriageEntity::aiTrainCarriageEntity()
{
}

aiTrainCarriageEntity::~aiTrainCarriageEntity()
{
}

aiRailFollower* aiTrainCarriageEntity::GetRailFollower() const
{
    // A train car keeps its rail follower as its physics record, so this is null when it has no
    // such record.
    return static_cast<aiRailFollower*>(GetPhysicsData());
}

void aiTrainCarriageEntity::DestroyComponents()
{
    if (aiModelInstance_Has(*this))
        DeallocateModelInstance();
    aiEntity::DestroyComponents();
}

// The carriage's points are its model's point lists (level 0), by category; model space.
int32_t aiTrainCarriageEntity::GetWeaponPointCount(int32_t category) const
{
    const gfxSwarmActorTrain* actor = TrainActor(*this);
    const gfxSwarmVehicleLOD* level = actor != nullptr ? actor->GetLevel(0) : nullptr;
    // The category is an index into a fixed set of lists and is checked against both ends before
    // use.
    if (level == nullptr || category < 0 || category >= gfxSwarmVehicle_PointLists)
        return 0;
    return int32_t(level->points[category].size());
}

maMatrix4x4 aiTrainCarriageEntity::GetWeaponPointTransform(int32_t category, int32_t point) const
{
    const gfxSwarmActorTrain* actor = TrainActor(*this);
    const gfxSwarmVehicleInstance* instance = TrainInstance(*this);
    // Covers bad categories as well: their count is 0, so no point number passes.
    if (actor == nullptr || instance == nullptr || point < 0 || point >= GetWeaponPointCount(category))
        return maMatrix4x4_Identity;
    return actor->GetPointTransform(*instance, category, point);
}

void aiTrainCarriageEntity::AllocateModelInstance()
{
    aiModelInstance_Create(*this, gfxSwarmFamily_Train);
}

void aiTrainCarriageEntity::DeallocateModelInstance()
{
    if (aiModelInstance_Has(*this))
        aiModelInstance_Destroy(*this, gfxSwarmFamily_Train);
}

void aiTrainCarriageEntity::CloneFromPrototype(aiEntity& prototype)
{
    aiEntity::CloneFromPrototype(prototype);
    aiEntity_CopyRecordsFromPrototype(*this, prototype, false);
}

// ---------------------------------------------------------------------------
// Locomotive

aiTrainLocomotiveEntity::aiTrainLocomotiveEntity()
{
}

aiTrainLocomotiveEntity::~aiTrainLocomotiveEntity()
{
}

// Follows the placement ids from car to car and sets the links in both directions. The result
// includes the locomotive, so a lone one gives 1. A chain from the locomotive to 7, to 9 and back
// to 7 stops at the repeat and gives 3.
int32_t aiTrainLocomotiveEntity::LinkTrain()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    std::vector<const aiTrainCarriageEntity*> train = {this};
    aiTrainCarriageEntity* car = this;
    car->m_previousCarriage = nullptr;
    while (manager != nullptr && car->linkPlacementID != -1)
    {
        auto* next = dynamic_cast<aiTrainCarriageEntity*>(manager->FindEntityByPlacementId(car->linkPlacementID));
        // A link to nothing, to another kind of entity or to a second locomotive ends the train
        // here without a warning.
        if (next == nullptr || next->type != aiEntityType_TrainCarriage)
            break;
        // A chain that comes back to the train would never end.
        if (std::find(train.begin(), train.end(), next) != train.end())
        {
            crLog_Warning("aiTrainLocomotiveEntity %d: linkPlacementID %d of carriage %d loops back into the train; "
                          "the train ends there\n",
                          GetId(), car->linkPlacementID, car->GetId());
            break;
        }
        car->m_nextCarriage = next;
        next->m_previousCarriage = car;
        train.push_back(next);
        car = next;
    }
    // Closes the chain, which also drops a link left from an earlier call. The loops over the
    // train rely on this null.
    car->m_nextCarriage = nullptr;
    return int32_t(train.size());
}

void aiTrainLocomotiveEntity::OnActivate()
{
    aiEntity::OnActivate();
    // The links must be in place before the loop below can reach the carriages.
    LinkTrain();
    aiRailFollower* follower = GetRailFollower();
    if (follower == nullptr)
        return;
    aiRailSegmentRecord segment;
    // No rail or node is known yet, so both are passed as -1 and the position alone has to do. If
    // nothing is within the radius, the train stays linked but its followers are not started.
    if (!aiRailLookup_Find(GetPosition(), -1, -1, kRailSearchRadius, &segment))
        return;
    aiRailFollower_Start(*follower, segment, aiRailFollowerState_Driving, follower->speed);
    // The carriages get the locomotive's segment and speed, not a lookup of their own, so that all
    // cars begin on the same piece of track.
    for (aiTrainCarriageEntity* car = m_nextCarriage; car != nullptr; car = car->m_nextCarriage)
        if (aiRailFollower* carFollower = car->GetRailFollower())
            aiRailFollower_Start(*carFollower, segment, aiRailFollowerState_Coupled, follower->speed);
}

void aiTrainLocomotiveEntity::OnBeginDying(const evEvent_EntityDying& dying)
{
    if (aiRailFollower* follower = GetRailFollower())
        if (follower->state == aiRailFollowerState_Driving)
            follower->state = aiRailFollowerState_Stopping;
    aiEntity::OnBeginDying(dying);
}

void aiTrainLocomotiveEntity::UpdateTrain()
{
    aiRailFollower* follower = GetRailFollower();
    if (follower == nullptr)
        return;
    if (follower->request == 1 && follower->state != aiRailFollowerState_Stopped)
    {
        // The script hears of the node before the push below replaces nodeId with the end of the
        // following segment.
        if (!onVisitWaypoint.empty())
            if (aiScriptManager* scripts = aiScriptManager::GetInstance())
                scripts->On_VisitWaypoint(GetId(), follower->nodeId);
        aiRailSegmentRecord segment = NoSegment();
        // A failed lookup may have written part of the segment, so it is emptied again. The empty
        // one is still pushed, which closes the request and marks the end of the track.
        if (!aiRailLookup_Find(GetPosition(), follower->railId, follower->nodeId, kRailSearchRadius, &segment))
            segment = NoSegment();
        aiRailFollower_PushSegment(*follower, segment);
    }

    // Back to front, so that every car follows where the car in front was.
    aiTrainCarriageEntity* last = this;
    while (last->m_nextCarriage != nullptr)
        last = last->m_nextCarriage;
    // Walks the back links up to the locomotive, which is not stepped itself, so the links set by
    // LinkTrain must be intact. A train of one skips the loop.
    for (aiTrainCarriageEntity* car = last; car != this; car = car->m_previousCarriage)
    {
        aiRailFollower* carFollower = car->GetRailFollower();
        const aiRailFollower* front = car->m_previousCarriage != nullptr ? car->m_previousCarriage->GetRailFollower() : nullptr;
        if (carFollower == nullptr)
            continue;
        // A stopped locomotive stops its carriages whatever state they are in; otherwise only
        // coupled ones follow the car in front.
        if (follower->state == aiRailFollowerState_Stopped)
            carFollower->state = aiRailFollowerState_Stopped;
        else if (carFollower->state == aiRailFollowerState_Coupled && front != nullptr)
            aiRailFollower_CoupledStep(*carFollower, *front);
    }
}
