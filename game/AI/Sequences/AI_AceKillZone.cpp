/*
 * Picks the aircraft closest in angle to the crosshair and derives the figures the mode reads from
 * it: centre, mean velocity, distances, radius, current target and extents across the view.
 * SelectTargets empties both slots, scans the world's entities and ends in UpdateZone, which can
 * also run alone to refresh the figures for ids already held. UpdateZone finishes the centroid
 * before it calls ChooseTarget and ComputeExtents, since the extents are measured from it. World
 * queries, tuning parameters and the mode's state all come through the manager that is passed in.
 */
#include "AI/Sequences/AI_AceKillZone.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "AI/Sequences/AI_AceKillMaths.h"
#include "AI/Sequences/AI_AceKillParams.h"
#include "AI/Sequences/AI_AceKillWorld.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"

using namespace aiAceKillMaths;

namespace
{
constexpr uint32_t kSlotReserve = 12;

bool IsAircraftUnit(int32_t unitType)
{
    // Fighter, FighterBomber, DiveBomber, Bomber, NightFighter.
    return (unitType >= 1 && unitType <= 4) || unitType == 14;
}

// Holds one entity: pushed when empty, else the single entry replaced.
void Hold(std::vector<int32_t>& slot, int32_t id)
{
    // SelectTargets fills its slots through here, so after a scan each holds zero or one id,
    // although the other methods loop as if there could be more.
    if (slot.empty())
        slot.push_back(id);
    else
        slot[0] = id;
}
} // namespace

maVector3D aiAceKillZone_AimDirection(const maVector3D& start, const maVector3D& end)
{
    return Normalised(Sub(end, start), maVector3D(0.0f, 0.0f, 0.0f));
}

aiAceKillZone::aiAceKillZone()
{
    inRange.reserve(kSlotReserve);
    inCone.reserve(kSlotReserve);
}

// Leaves centroid, averageVelocity, radius and the average distances at their last values until
// the next UpdateZone rewrites them.
void aiAceKillZone::Clear()
{
    inRange.clear();
    inCone.clear();
    currentTarget = -1;
    horizontalExtent = verticalExtent = 0.0f;
}

bool aiAceKillZone::Contains(int32_t entityId) const
{
    return std::find(inRange.begin(), inRange.end(), entityId) != inRange.end();
}

bool aiAceKillZone::SelectTargets(aiAceKillZoneManager& manager)
{
    aiAceKillWorld& world = manager.GetWorld();
    const aiAceKillParams* params = manager.GetParams();
    inRange.clear();
    inCone.clear();
    horizontalExtent = verticalExtent = 0.0f;
    if (params == nullptr || world.IsPlayerTaxiing())
    {
        currentTarget = -1;
        return false;
    }
    aiAceKillEntity player;
    if (!world.GetEntity(world.GetPlayerId(), player))
    {
        currentTarget = -1;
        return false;
    }
    float best = FLT_MAX;
    maVector3D start;
    maVector3D end;
    world.GetCrosshairRay(&start, &end);
    const maVector3D aim = aiAceKillZone_AimDirection(start, end);
    // SelectTargetAngleMax is in degrees, while acos below returns radians.
    const float cone = params->SelectTargetAngleMax * aiAceKill_DegreesToRadians * world.GetDifficulty().coneMultiplier;
    const float lateral = params->SelectTargetAngleLateralMultiplier;
    const float far = params->SelectTargetDistanceMax;
    const float near = params->SelectTargetDistanceMin;
    const float headOn = params->SelectTargetDistanceHeadOnMultiplier;
    const float lookAhead = params->SelectTargetLookAheadTimeMax;

    std::vector<int32_t> ids;
    world.GetEntityIds(ids);
    for (int32_t id : ids)
    {
        aiAceKillEntity candidate;
        if (!world.GetEntity(id, candidate) || !IsAircraftUnit(candidate.unitType) || !candidate.hasHitLocations ||
            candidate.dying || candidate.dead || candidate.id == player.id || candidate.friendOfPlayer ||
            candidate.invulnerableToAceKill || !candidate.hasPhysics || candidate.networkDriven)
            continue;
        const maVector3D& heading = candidate.forward;
        // Cosine between the candidate's heading and the aim: 1 flying away along it, 0 crossing,
        // -1 head on. It steers the prediction, k and m below. At speed 100 with a look-ahead of
        // 2, c = 0 predicts 100 units ahead.
        const float c = Dot(heading, aim);
        // A target flying away is predicted a full look-ahead ahead, one flying head on where it is.
        const float ahead = (1.0f + c) / 2.0f * lookAhead * candidate.speed;
        const maVector3D predicted = Add(candidate.position, Mul(heading, ahead));
        // Scales the distance limits for oncoming targets: 1 while c >= 0, headOn at c = -1. With
        // headOn 1.5 and c = -0.5, k is 1.25, so a far limit of 1000 becomes 1250, and the near
        // limit grows by the same factor.
        const float k = 1.0f + std::max(-c, 0.0f) * (headOn - 1.0f);
        const maVector3D toCandidate = Sub(predicted, player.position);
        const float d = Length(toCandidate);
        // Rejects a zero length, which the division below could not take, and also NaN, because
        // the comparison is negated.
        if (!(d > 0.0f))
            continue;
        // Rounding can push the dot product just outside -1..1, where acos would return NaN.
        const float angle = std::acos(std::clamp(Dot(aim, Mul(toCandidate, 1.0f / d)), -1.0f, 1.0f));
        // Scales the cone for crossing targets: lateral at c = 0, falling back to 1 when the
        // target flies along the aim in either direction.
        const float m = 1.0f + (1.0f - std::fabs(c)) * (lateral - 1.0f);
        if (!(angle < m * cone) || !(d > k * near) || manager.IsTooClose(id) || !(angle < best))
            continue;
        best = angle;
        // inCone takes each accepted candidate, inRange just those also inside the far limit, so
        // the two slots can end up with different ids.
        if (d < k * far)
            Hold(inRange, id);
        Hold(inCone, id);
    }
    UpdateZone(manager);
    return !inRange.empty();
}

void aiAceKillZone::UpdateZone(aiAceKillZoneManager& manager)
{
    aiAceKillWorld& world = manager.GetWorld();
    // Returns before the resets below, so the previous figures and target stay in place while the
    // local player takes no part in a network game.
    if (world.IsNetworkGame() && !world.IsLocalPlayerTakingPart())
        return;
    centroid = maVector3D(0.0f, 0.0f, 0.0f);
    averageVelocity = maVector3D(0.0f, 0.0f, 0.0f);
    radius = 0.0f;
    // FLT_MAX stands for no target, so an empty slot compares as farther away than a real
    // distance.
    averageDistance = FLT_MAX;
    averageConeDistance = FLT_MAX;
    aiAceKillEntity player;
    world.GetEntity(world.GetPlayerId(), player);

    if (!inCone.empty())
    {
        float sum = 0.0f;
        for (int32_t id : inCone)
        {
            aiAceKillEntity member;
            if (world.GetEntity(id, member))
                sum += Length(Sub(member.position, player.position));
        }
        averageConeDistance = sum / float(inCone.size());
    }
    if (!inRange.empty())
    {
        const float share = 1.0f / float(inRange.size());
        float distance = 0.0f;
        for (int32_t id : inRange)
        {
            aiAceKillEntity member;
            if (!world.GetEntity(id, member))
                continue;
            averageVelocity = Add(averageVelocity, Mul(member.velocity, share));
            centroid = Add(centroid, Mul(member.position, share));
            distance += Length(Sub(member.position, player.position)) * share;
        }
        averageDistance = distance;
        const aiAceKillCameraFrame camera = world.GetCameraFrame();
        // Radius needs the finished centroid, hence a second pass. It reaches the outer edge of
        // the farthest member: 30 from the centre with a scaledRadius of 8 gives 38.
        for (int32_t id : inRange)
        {
            aiAceKillEntity member;
            if (!world.GetEntity(id, member))
                continue;
            radius = std::max(radius, Length(Sub(member.position, centroid)) + member.scaledRadius);
            if (manager.state != aiAceKillState_InZone)
                continue;
            const int32_t count = world.GetHitLocationCount(id);
            for (int32_t index = 0; index < count; ++index)
            {
                aiAceKillHitLocation location;
                if (!world.GetHitLocation(id, index, location) || !manager.IsAceKillTarget(location) ||
                    (location.state & aiAceKillHitFlag_AceKilled) != 0)
                    continue;
                // Rewritten on each update in the zone, so a location hidden from the camera loses
                // its glow and regains it once visible.
                world.SetHitLocationFlag(id, index, aiAceKillHitFlag_Glow,
                                         !world.IsHitLocationOccluded(id, index, camera.position));
            }
        }
    }
    ChooseTarget(manager);
    ComputeExtents(manager);
}

void aiAceKillZone::ChooseTarget(aiAceKillZoneManager& manager)
{
    if (inRange.empty())
    {
        currentTarget = -1;
        return;
    }
    if (inRange.size() == 1)
    {
        currentTarget = inRange[0];
        return;
    }
    aiAceKillWorld& world = manager.GetWorld();
    const aiAceKillCameraFrame camera = world.GetCameraFrame();
    maVector3D start;
    maVector3D end;
    world.GetCrosshairRay(&start, &end);
    maVector3D aim = aiAceKillZone_AimDirection(start, end);
    // A degenerate crosshair ray gives a zero aim, which would collapse the segment below to the
    // camera position.
    if (Dot(aim, aim) == 0.0f)
    {
        aiAceKillEntity player;
        world.GetEntity(world.GetPlayerId(), player);
        aim = player.forward;
    }
    const float length = manager.GetParams() != nullptr ? manager.GetParams()->SelectTargetDistanceMax : 0.0f;
    const maVector3D segmentEnd = Add(camera.position, Mul(aim, length));
    float best = FLT_MAX;
    // Keeps a valid id even if no distance beats FLT_MAX.
    currentTarget = inRange[0];
    for (int32_t id : inRange)
    {
        // The winner is the member nearest the line of sight, not nearest the player. On a tie the
        // earlier id stays.
        const float distance = world.GetSegmentDistance(id, camera.position, segmentEnd);
        if (distance < best)
        {
            best = distance;
            currentTarget = id;
        }
    }
}

void aiAceKillZone::ComputeExtents(aiAceKillZoneManager& manager)
{
    // Leaves the extents untouched; SelectTargets and Clear zero them when they empty the slot.
    if (inRange.empty())
        return;
    aiAceKillWorld& world = manager.GetWorld();
    const aiAceKillCameraFrame camera = world.GetCameraFrame();
    float horizontal = 0.0f;
    float vertical = 0.0f;
    for (int32_t id : inRange)
    {
        horizontal = std::max(horizontal, world.GetBoundingReach(id, camera.right, centroid));
        vertical = std::max(vertical, world.GetBoundingReach(id, camera.up, centroid));
    }
    const float scale = manager.GetParams() != nullptr ? manager.GetParams()->BoundingEllipseScale : 0.0f;
    horizontalExtent = horizontal * scale;
    verticalExtent = vertical * scale;
}

// An id whose entity can no longer be read counts as gone, and an empty slot gives true as well.
// The manager treats a true result as the end of the zone.
bool aiAceKillZone::AreAllTargetsGone(const aiAceKillWorld& world) const
{
    for (int32_t id : inRange)
    {
        aiAceKillEntity member;
        if (world.GetEntity(id, member) && !member.dying && !member.dead && member.active &&
            !member.invulnerableToAceKill)
            return false;
    }
    return true;
}
