// The searchlight update: the state machine of one Spotlight component. It runs in the AI job,
// so it writes only its component and its light's record and asks for everything else through
// remote calls.

#include "AI/SkyDefences/AI_Searchlight.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_EntityList.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "AI/Squads/AI_QueryRecords.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Core/CO_GameMemoryPools.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Utility/UTL_Random.h"

namespace
{
constexpr float kSearchlightDegreesToRadians = 0.017453292f;
constexpr float kSearchlightPi = 3.14159265358979f;
constexpr float kSearchlightTwoPi = 6.28318530717959f;
// Locked lights follow at this rate.
constexpr float kLockedRate = kSearchlightTwoPi;
// Angles that agree this closely are on target.
constexpr float kOnTarget = 0.01f;
// A sweep draws at most this many pitches looking for one far enough from the current.
constexpr int32_t kMaxSweepDraws = 16;
constexpr uint32_t kSearchlightAircraftTypes = 7;
constexpr uint32_t kSearchlightAircraftUnits = 16414;

// Brings an angle into the range from -pi up to but not including pi; NaN and infinity become 0.
// For 3.5 the remainder of 6.642 by 6.283 is 0.358, and taking pi off again gives -2.783.
float Wrap(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    angle = std::fmod(angle + kSearchlightPi, kSearchlightTwoPi);
    // fmod keeps the sign of its first argument, so an angle below -pi leaves a negative remainder
    // that needs one more turn before pi is taken off.
    if (angle < 0.0f)
        angle += kSearchlightTwoPi;
    return angle - kSearchlightPi;
}

// Accepts the two limits in either order: the default yaw bounds run downwards, from 720 to -720
// degrees.
float DrawBetween(utlRandom* random, float a, float b)
{
    return a <= b ? utlRandom_FloatRange(random, a, b) : utlRandom_FloatRange(random, b, a);
}

float ClampBetween(float value, const float limits[2])
{
    // std::clamp is undefined when the low bound exceeds the high one, so the limits are put in
    // order first.
    return std::clamp(value, std::min(limits[0], limits[1]), std::max(limits[0], limits[1]));
}

bool WithinLimits(float value, const float limits[2])
{
    return value >= std::min(limits[0], limits[1]) && value <= std::max(limits[0], limits[1]);
}

// Moves the angle towards the wanted one by at most step (along the shorter way for yaw).
float TurnTowards(float current, float wanted, float step, bool wrap)
{
    float difference = wanted - current;
    // Yaw takes the shorter way round: from 3.0 to -3.0 the plain difference is -6.0, which wraps
    // to 0.283, so the light turns forwards across pi. Pitch is stepped without wrapping.
    if (wrap)
        difference = Wrap(difference);
    if (std::fabs(difference) <= step)
        return wrap ? Wrap(current + difference) : wanted;
    const float moved = current + (difference > 0.0f ? step : -step);
    return wrap ? Wrap(moved) : moved;
}

void UpdateLight(aiSpotlight& light, const aiSpotlightOwner& owner)
{
    gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance();
    if (lights == nullptr || light.light < 0)
        return;
    lights->SetDirection(light.light, aiSpotlight_Direction(light.currentPitch, light.currentYaw));
    aiSpotlight_PlaceBeam(light, owner.world);
}

// Fills a box of one range around the owner in x and z. Its bottom is the absolute floorHeight,
// not an offset from the owner: with range 3600, floor 1200 and an owner at height 50, y runs from
// 1200 to 3650. The corners lie farther away than the range, so SearchStep checks the distance
// again.
void SearchQuery(const aiSpotlight& light, const aiSpotlightOwner& owner, aiQuery* query)
{
    const float range = aiSpotlight_GetRange(light);
    query->m_entityTypeMask = kSearchlightAircraftTypes;
    query->m_unitTypeMask = kSearchlightAircraftUnits;
    query->m_queryType = aiQueryType_RandomEnemy;
    query->m_querierId = light.owner;
    query->m_tokenCondition = aiQueryTokens_Any;
    query->m_readiness = aiQueryReadiness_Airborne;
    query->m_boxMin[0] = owner.position.x - range;
    query->m_boxMin[1] = light.floorHeight;
    query->m_boxMin[2] = owner.position.z - range;
    query->m_boxMax[0] = owner.position.x + range;
    query->m_boxMax[1] = owner.position.y + range;
    query->m_boxMax[2] = owner.position.z + range;
}

maVector3D PositionOf(const aiTargetRecord& record)
{
    return maVector3D(record.position[0], record.position[1], record.position[2]);
}

void BackToSearching(aiSpotlight& light, aiSpotlightRemote& remote)
{
    // This has to come before the state and conedTarget are overwritten: the call pairs with the
    // GainConedTarget sent on locking and needs the old target's id.
    if (light.state == aiSpotlightState_Locked)
        remote.LoseConedTarget(light.owner, light.conedTarget);
    light.startPitch = light.targetPitch = light.currentPitch;
    light.startYaw = light.targetYaw = light.currentYaw;
    light.state = aiSpotlightState_Searching;
    // A finished move with no pause makes the next SearchStep draw a new sweep at once.
    light.moveFinished = 1;
    light.pauseTimer = 0.0f;
    light.conedTarget = -1;
    // A leftover tracking answer would otherwise be read by SearchStep as the answer to a search.
    remote.Release(&light.pending);
}

// Runs two things side by side: the sweep, which alternates between choosing a move and easing
// along it, and the search for a target, which is one remote call at a time. Waiting for an answer
// therefore doesn't stop the sweep.
void SearchStep(aiSpotlight& light, const aiSpotlightOwner& owner, float dt, aiSpotlightRemote& remote)
{
    if (light.moveFinished != 0)
    {
        // The countdown stops at exactly 0, so the comparison with 0 is reliable; the new move is
        // chosen on the update after that.
        if (light.pauseTimer != 0.0f)
            light.pauseTimer = std::max(light.pauseTimer - dt, 0.0f);
        else
        {
            // The start angles must be set before aiSpotlight_MoveDuration, which measures from
            // start to target.
            light.startPitch = light.currentPitch;
            light.startYaw = light.currentYaw;
            aiSpotlight_ChooseSweepTarget(light, utlRandom_GetCurrent());
            light.moveDuration = aiSpotlight_MoveDuration(light);
            light.moveElapsed = 0.0f;
            // Without turn rates the light stays where it is.
            if (light.moveDuration > 0.0f)
                light.moveFinished = 0;
            else
            {
                light.targetPitch = light.currentPitch;
                light.targetYaw = light.currentYaw;
            }
        }
    }
    else
    {
        // The fraction is taken before the time advances, so the first update of a move still
        // shows the start angles. A duration of 0 counts as complete.
        const float f = light.moveDuration > 0.0f ? std::clamp(light.moveElapsed / light.moveDuration, 0.0f, 1.0f) : 1.0f;
        light.moveElapsed += dt;
        // Speeds up over the first half and slows down over the second: 0.25 gives 0.125, 0.5
        // gives 0.5 and 0.75 gives 0.875.
        const float eased = f < 0.5f ? 2.0f * f * f : -2.0f * f * f + 4.0f * f - 1.0f;
        light.currentPitch = light.startPitch + (light.targetPitch - light.startPitch) * eased;
        light.currentYaw = light.startYaw + (light.targetYaw - light.startYaw) * eased;
        // A move ends from 99% of its time, where the easing has covered 0.9998 of the way. The
        // next move starts from the current angles, so the small remainder causes no jump.
        if (std::fabs(f - 1.0f) <= 0.01f)
            light.moveFinished = 1;
        UpdateLight(light, owner);
    }
    // A sweeping light moves but never looks for targets.
    if (light.state == aiSpotlightState_Sweeping)
        return;

    if (light.pending != ivResult_None)
    {
        aiTargetRecord record;
        // The handle is kept while the answer is outstanding, and the next update tries again.
        if (!remote.ReadTargetRecord(light.pending, &record))
            return;
        float pitch = 0.0f;
        float yaw = 0.0f;
        const maVector3D at = PositionOf(record);
        aiSpotlight_AimAngles(owner.position, at, &pitch, &yaw);
        // The query box is coarser than the light's reach, so the answer is checked against range,
        // health and both limits. Without a light manager the range is 0 and the strict comparison
        // refuses every target.
        const bool accepted = record.entityId != -1 &&
                              maVector3D::Distance(owner.position, at) < aiSpotlight_GetRange(light) &&
                              record.health > 0.0f && WithinLimits(pitch, light.pitchLimits) &&
                              WithinLimits(yaw, light.yawLimits);
        if (accepted)
        {
            light.state = aiSpotlightState_Tracking;
            light.conedTarget = record.entityId;
            light.startPitch = light.currentPitch;
            light.startYaw = light.currentYaw;
            light.targetPitch = pitch;
            light.targetYaw = yaw;
            light.pauseTimer = 0.0f;
            light.moveElapsed = 0.0f;
            light.moveDuration = aiSpotlight_MoveDuration(light);
            // The answer stays for the tracking step.
            return;
        }
        light.conedTarget = -1;
        // The refused answer is dropped, which lets the next update post a new query.
        remote.Release(&light.pending);
        return;
    }
    aiQuery query;
    SearchQuery(light, owner, &query);
    light.pending = remote.FindTargetRecord(query, light.targetList);
}

// Each call either asks for the target's record or acts on one that has arrived, so the light
// turns only on updates that read an answer. The record accepted by SearchStep serves the first of
// them.
void TrackingStep(aiSpotlight& light, const aiSpotlightOwner& owner, float dt, aiSpotlightRemote& remote)
{
    if (light.pending == ivResult_None)
    {
        light.pending = remote.GetTargetRecord(light.conedTarget);
        return;
    }
    aiTargetRecord record;
    if (!remote.ReadTargetRecord(light.pending, &record))
        return;

    bool followed = true;
    // A dead or inactive target is followed for a random 1 to 6 seconds before the light gives up.
    // With 1.5 drawn and a dt of 0.5, the three readings after the draw leave 1.0, 0.5 and 0, and
    // the last one ends the tracking. Written as a negation, the health test also counts NaN as
    // dead.
    if (!(record.health > 0.0f) || record.active == 0)
    {
        if (light.pauseTimer == 0.0f)
            light.pauseTimer = utlRandom_FloatRange(utlRandom_GetCurrent(), 1.0f, 6.0f);
        else
            light.pauseTimer = std::max(light.pauseTimer - dt, 0.0f);
        followed = light.pauseTimer > 0.0f;
    }
    const maVector3D at = PositionOf(record);
    // An unknown target or one out of range is dropped at once, without the delay given to a dead
    // one.
    if (!followed || record.entityId == -1 || !(maVector3D::Distance(owner.position, at) < aiSpotlight_GetRange(light)))
    {
        BackToSearching(light, remote);
        return;
    }

    // Compares with the angles aimed at in the previous step, since the target angles are
    // refreshed only further down. The lock thus depends on having reached the last aim, within
    // 0.01 radians or about 0.57 degrees.
    const bool onTarget = std::fabs(light.targetPitch - light.currentPitch) <= kOnTarget &&
                          std::fabs(Wrap(light.targetYaw - light.currentYaw)) <= kOnTarget;
    if (onTarget)
    {
        // The gain call and the turret order go out only on the change into Locked, and the loss
        // call below only on the change out of it. Sending them on every step would upset that
        // pairing.
        if (light.state != aiSpotlightState_Locked)
        {
            remote.GainConedTarget(light.owner, record.entityId);
            if (light.linkedList != -1)
                remote.ForceListTurrets(light.linkedList, record.entityId);
        }
        light.state = aiSpotlightState_Locked;
    }
    else
    {
        if (light.state == aiSpotlightState_Locked)
            remote.LoseConedTarget(light.owner, light.conedTarget);
        light.state = aiSpotlightState_Tracking;
    }

    aiSpotlight_AimAngles(owner.position, at, &light.targetPitch, &light.targetYaw);
    // The rate follows the state just decided. At a dt of 1/30 a locked light may turn 12 degrees,
    // while one tracking at 45 degrees per second turns 1.5.
    const bool locked = light.state == aiSpotlightState_Locked;
    const float pitchStep = (locked ? kLockedRate : light.maxPitchRate) * dt;
    const float yawStep = (locked ? kLockedRate : light.maxYawRate) * dt;
    // A target outside the limits leaves the light waiting at the limit. Once the gap exceeds
    // kOnTarget, the next step drops the lock.
    light.currentPitch = ClampBetween(TurnTowards(light.currentPitch, light.targetPitch, pitchStep, false), light.pitchLimits);
    light.currentYaw = ClampBetween(TurnTowards(light.currentYaw, light.targetYaw, yawStep, true), light.yawLimits);
    light.moveFinished = std::fabs(light.targetPitch - light.currentPitch) <= 0.5f * pitchStep &&
                                 std::fabs(Wrap(light.targetYaw - light.currentYaw)) <= 0.5f * yawStep
                             ? 1
                             : 0;
    UpdateLight(light, owner);

    if (std::fabs(light.moveDuration) <= 0.01f)
    {
        light.moveDuration = aiSpotlight_MoveDuration(light);
        light.moveElapsed = 0.0f;
    }
    light.moveElapsed += dt;
    // Updated late because the loss call above needs the id the lock was gained with.
    light.conedTarget = record.entityId;
    // Giving the record back makes the next update ask for a fresh one; a kept handle would aim at
    // the same old position again.
    remote.Release(&light.pending);
}

// Through the calling thread's pipes and results buffer.
class PipeRemote : public aiSpotlightRemote
{
public:
    ivResult FindTargetRecord(const aiQuery& query, int32_t listId) override
    {
        return listId == -1 ? aiQueryInvoke::FindTargetRecord(query)
                            : aiQueryInvoke::FindTargetRecordInList(query, listId, true);
    }
    ivResult GetTargetRecord(int32_t entity) override { return aiQueryInvoke::GetTargetRecord(entity); }
    bool ReadTargetRecord(ivResult result, aiTargetRecord* record) override
    {
        const uint8_t* data = ivResult_GetData(result);
        if (data == nullptr)
            return false;
        // Copied out, so the caller's record doesn't depend on how long the result's storage
        // lives.
        std::memcpy(record, data, sizeof(*record));
        return true;
    }
    // Accepts an empty handle and always leaves None behind, so callers can release without
    // checking first.
    void Release(ivResult* result) override
    {
        if (*result != ivResult_None)
            ivResult_Release(result);
        *result = ivResult_None;
    }
    void GainConedTarget(int32_t owner, int32_t target) override
    {
        aiEntityModifyInvoke::GainConedTarget(owner, target);
    }
    void LoseConedTarget(int32_t owner, int32_t target) override
    {
        aiEntityModifyInvoke::LoseConedTarget(owner, target);
    }
    void ForceListTurrets(int32_t listId, int32_t target) override
    {
        // The list's members are fixed when the mission loads.
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiRuntimeEntityList* list = entities != nullptr ? entities->GetEntityList(listId) : nullptr;
        if (list == nullptr)
            return;
        for (uint32_t i = 0; i < list->GetList().GetCount(); ++i)
            if (const int32_t member = list->GetList().GetMember(i); member != -1)
                aiQueryInvoke::ForceTurretTarget(member, 0, target);
    }
};
} // namespace

aiSpotlightRemote& aiSpotlightRemote_GetDefault()
{
    // One object serves all worker threads; it has no data members, so they share nothing through
    // it.
    static PipeRemote remote;
    return remote;
}

// Gives a unit vector: zero pitch and yaw point along +z, and a pitch of -90 degrees points
// straight up. Pitches beyond that tip over backwards, so -155 degrees at yaw 0 has a negative z.
maVector3D aiSpotlight_Direction(float pitch, float yaw)
{
    const float c = std::cos(pitch);
    return maVector3D(std::sin(yaw) * c, -std::sin(pitch), std::cos(yaw) * c);
}

// The inverse of aiSpotlight_Direction for pitches between -90 and 90 degrees. An offset of (0,
// 100, 100) gives yaw 0 and pitch -0.785, or 45 degrees up.
void aiSpotlight_AimAngles(const maVector3D& from, const maVector3D& to, float* pitch, float* yaw)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    *yaw = std::atan2(dx, dz);
    // Pitch is stored negated: up is negative.
    *pitch = -std::atan2(dy, std::sqrt(dx * dx + dz * dz));
}

float aiSpotlight_GetRange(const aiSpotlight& light)
{
    const gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance();
    return lights != nullptr ? lights->GetLength(light.light) : 0.0f;
}

// Writes the state and nothing else in the component: no loss call is sent and a pending answer
// stays, so a caller that takes a light out of Locked must deal with both.
void aiSpotlight_SetState(aiSpotlight& light, int32_t state)
{
    light.state = state;
    if (gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        lights->SetState(light.light, state);
}

float aiSpotlight_MoveDuration(const aiSpotlight& light)
{
    // Without turn rates there is no move.
    if (!(light.maxPitchRate > 0.0f) || !(light.maxYawRate > 0.0f))
        return 0.0f;
    // The slower axis sets the time: 30 degrees of pitch at 30 per second takes 1 second, 270
    // degrees of yaw at 45 per second takes 6, so the move lasts 6.
    const float d = std::max(std::fabs(light.targetPitch - light.startPitch) / light.maxPitchRate,
                             std::fabs(light.targetYaw - light.startYaw) / light.maxYawRate);
    const float turn = kSearchlightTwoPi / light.maxYawRate;
    return d > turn ? d - turn : d;
}

bool aiSpotlight_ChooseSweepTarget(aiSpotlight& light, utlRandom* random)
{
    // A new pitch must differ by more than a quarter of the pitch range. With limits of -155 and
    // -25 degrees that is 32.5, so from -90 only pitches below -122.5 or above -57.5 pass.
    const float quarter = 0.25f * std::fabs(light.pitchLimits[1] - light.pitchLimits[0]);
    for (int32_t draw = 0; draw < kMaxSweepDraws; ++draw)
    {
        const float pitch = DrawBetween(random, light.pitchLimits[0], light.pitchLimits[1]);
        const float yaw = Wrap(DrawBetween(random, light.yawLimits[0], light.yawLimits[1]));
        if (std::fabs(pitch - light.currentPitch) > quarter)
        {
            light.targetPitch = pitch;
            light.targetYaw = yaw;
            return true;
        }
    }
    // No pitch range to speak of: a sweep in yaw only.
    light.targetPitch = light.currentPitch;
    light.targetYaw = Wrap(DrawBetween(random, light.yawLimits[0], light.yawLimits[1]));
    return false;
}

void aiSpotlight_Init(aiSpotlight& light, const maMatrix4x4& locator, int32_t owner, const aiSpotlightSettings& settings)
{
    light = aiSpotlight{};
    light.localTransform = locator;
    light.owner = owner;
    light.conedTarget = -1;
    light.pending = ivResult_None;
    light.maxPitchRate = settings.maxPitchRate * kSearchlightDegreesToRadians;
    light.maxYawRate = settings.maxYawRate * kSearchlightDegreesToRadians;
    // Negating turns the top bound into the lower limit: 155 and 25 degrees become -2.705 and
    // -0.436 radians.
    light.pitchLimits[0] = -settings.topBound * kSearchlightDegreesToRadians;
    light.pitchLimits[1] = -settings.bottomBound * kSearchlightDegreesToRadians;
    light.yawLimits[0] = settings.leftBound * kSearchlightDegreesToRadians;
    light.yawLimits[1] = settings.rightBound * kSearchlightDegreesToRadians;
    light.floorHeight = settings.floorHeight;
    light.targetList = settings.targetList;
    light.linkedList = -1;
    // Must be -1 and not the 0 left by the reset, because handles from 0 upwards count as real
    // lights.
    light.light = -1;
    utlRandom random;
    // Seeding with the owner's id repeats the same starting angles every time; components with the
    // same owner and bounds start alike.
    utlRandom_Seed(&random, uint32_t(owner));
    light.currentPitch = DrawBetween(&random, light.pitchLimits[0], light.pitchLimits[1]);
    light.currentYaw = DrawBetween(&random, light.yawLimits[0], light.yawLimits[1]);
    light.targetPitch = light.currentPitch;
    light.targetYaw = light.currentYaw;
    light.moveFinished = 1;
    light.state = aiSpotlightState_Off;
}

void aiSpotlight_PlaceBeam(const aiSpotlight& light, const maMatrix4x4& ownerWorld)
{
    gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance();
    if (lights == nullptr || light.light < 0)
        return;
    // The locator's translation is in row 3; its rotation plays no part in placing the beam.
    const maVector3D local(light.localTransform.m[3][0], light.localTransform.m[3][1], light.localTransform.m[3][2]);
    maVector3D world;
    maMatrix4x4_TransformPoint(&world, ownerWorld, local);
    lights->SetPosition(light.light, world);
}

void aiSpotlight_AddLight(aiSpotlight& light, const maVector3D& position, float range, float sizeScale)
{
    gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance();
    // Beams live in the pool of the swarms other than planes.
    coMemoryPools::PushPool(coMemoryPoolType_SwarmsOthers);
    // A result of -1 is a valid outcome: UpdateLight and aiSpotlight_PlaceBeam then do nothing.
    light.light = lights != nullptr ? lights->AddSpotLight(position, range, sizeScale) : -1;
    coMemoryPools::PopPool(coMemoryPoolType_SwarmsOthers);
}

void aiSpotlight_Update(aiSpotlight& light, const aiSpotlightOwner& owner, float dt)
{
    aiSpotlight_Update(light, owner, dt, aiSpotlightRemote_GetDefault());
}

void aiSpotlight_Update(aiSpotlight& light, const aiSpotlightOwner& owner, float dt, aiSpotlightRemote& remote)
{
    switch (light.state)
    {
    case aiSpotlightState_Off:
        // Returns before the mode is sent below, so whoever turns a light off has to pass that on,
        // as aiSpotlight_SetState does.
        return;
    case aiSpotlightState_Searching:
    case aiSpotlightState_Sweeping:
        SearchStep(light, owner, dt, remote);
        break;
    case aiSpotlightState_ForcedTarget:
        // Drops any answer about an earlier target, so TrackingStep finds no handle and asks for
        // the record of conedTarget.
        remote.Release(&light.pending);
        light.state = aiSpotlightState_Tracking;
        TrackingStep(light, owner, dt, remote);
        break;
    case aiSpotlightState_Tracking:
    case aiSpotlightState_Locked:
        TrackingStep(light, owner, dt, remote);
        break;
    // A fixed direction ends up here: the angles stay as they are and only the mode is sent.
    default:
        break;
    }
    if (gfxSpotLightManager* lights = gfxSpotLightManager::GetInstance())
        lights->SetState(light.light, light.state);
}
