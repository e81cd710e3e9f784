/*
 * Runs the gun turrets of vehicles, ships, trains and aircraft, from setting up their records to
 * deciding when they fire. Initialisation fills an entity's records from the loadout of its model.
 * From then on the job routine builds one step's input from the carrier's physics record and the
 * shared constants, and hands record and input to the ground or the aircraft update. An update
 * checks or searches for a target, computes lead angles, turns the barrel within its bounds and
 * leaves its decision in the wants-to-fire flag. Target requests go out through a poster instead
 * of being answered in place, so a search yields nothing in the step that posts it. Records also
 * persist timers and angles between steps, and a turret clock published as a constant staggers
 * fire at the local player.
 */
#include "WeaponSystem/WS_GroundTurrets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "AI/Combat/AI_AimGeometry.h"
#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityComponents.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_Enumerations.h"
#include "AI/World/AI_JobKernels.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Squads/AI_QueryManager.h"
#include "Core/CO_TimeManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "WeaponSystem/WS_WeaponTypes.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

// wsTurrets_Get steps through the records with aiComponentSize_aiTurret as the stride, so a size
// mismatch would make the second and later turrets of an entity point into the wrong bytes.
static_assert(sizeof(aiTurret) == aiComponentSize_aiTurret);
// The job receives an aiTurretHead pointer and casts it to aiTurret, so the fields both types
// describe must lie at the same offsets.
static_assert(offsetof(aiTurret, entityId) == offsetof(aiTurretHead, entityId));
static_assert(offsetof(aiTurret, flags) == offsetof(aiTurretHead, stateWord));

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kOneDegree = 0.017453292f;
constexpr float kFiveDegrees = 0.08726646f;
constexpr float kPlayerRateFactor = 0.0625f;
// A multiple of the four firing slots in aiTurret_MayFireAtPlayer (120 = 30 * 4), so the slot
// sequence runs on without a jump when the clock wraps.
constexpr float kClockWrap = 120.0f;
// Holds six floats: a point in the first three and a direction in the last three.
constexpr uint32_t kGunnerAimConstant = 66;

// Small constants read by the update.
enum : uint32_t
{
    // Indices into a table of 32-bit words. The clock is stored as the bits of a float and must be
    // read with FloatWord; the others are read as integers.
    kConstTurretClock = 6,
    kConstLocalPlayer = 10,
    kConstNetworkGame = 21,
    kConstModifier41 = 27,
    kConstModifier40 = 28,
    kConstLimitedFlight = 29,
};

// The master copy of the clock. The job reads the published constant instead, so a change here has
// to be written to that constant as well.
float s_turretClock = 0.0f;

// Errors of the job: reported a few times, then only counted.
std::atomic<int32_t> s_floorReports{0};
std::atomic<int32_t> s_aimReports{0};
constexpr int32_t kReportLimit = 8;

// fetch_add returns the count before the increment, so the calls that see 0 to 7 may report, even
// when several jobs fail at once. Relaxed order is enough because the counter guards no other
// data.
bool MayReport(std::atomic<int32_t>& counter)
{
    return counter.fetch_add(1, std::memory_order_relaxed) < kReportLimit;
}

utlRandom* Random()
{
    return utlRandom_GetCurrent();
}

const aiEntityComponents* TableOf(const aiEntity& entity)
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetComponents(entity.currentType) : nullptr;
}

maVector3D TargetPosition(const aiTurretTargetBlock& target)
{
    return maVector3D(target.position[0], target.position[1], target.position[2]);
}

// The block holds a speed and an orientation but no velocity vector, so the target is taken to
// move along its own z axis. Sideways or sinking motion does not enter the lead.
maVector3D TargetVelocity(const aiTurretTargetBlock& target)
{
    const maQuaternion q(target.orientation[0], target.orientation[1], target.orientation[2], target.orientation[3]);
    maVector3D forward;
    maQuaternion_GetZAxis(&forward, q);
    return maVector3D(forward.x * target.speed, forward.y * target.speed, forward.z * target.speed);
}

// Pitch is negative upwards, so the top bound can be the smaller number. Taking the minimum and
// maximum lets the data give the two bounds in either order; the yaw helpers do the same.
float PitchMin(const aiTurretProperties& p)
{
    return std::min(p.topBound, p.bottomBound);
}
float PitchMax(const aiTurretProperties& p)
{
    return std::max(p.topBound, p.bottomBound);
}
float YawMin(const aiTurretProperties& p)
{
    return std::min(p.leftBound, p.rightBound);
}
float YawMax(const aiTurretProperties& p)
{
    return std::max(p.leftBound, p.rightBound);
}

// desired - current, the short way round.
float YawDifference(float desired, float current)
{
    float difference = desired - current;
    // With both angles within half a turn of zero, a gap above pi needs opposite signs, which is
    // why the signs pick the correction. Desired 3.0 and current -3.0 differ by 6.0, which becomes
    // -0.283: a short turn backwards across the half-turn line.
    if (std::fabs(difference) > kPi)
    {
        if (desired > 0.0f && current < 0.0f)
            difference -= kTwoPi;
        else if (desired < 0.0f && current > 0.0f)
            difference += kTwoPi;
    }
    return difference;
}

// Just the id is reset. Position, health and the other target fields keep their old values, so
// test the id before reading them.
void ClearTarget(aiTurret& turret)
{
    turret.target.entityId = -1;
}

// Called right after a query is posted. The timer keeps the turret from posting again until the
// interval has passed without a target, and the engagement timer and aim offsets start fresh for
// whatever the query finds.
void StartSearch(aiTurret& turret)
{
    turret.searchTimer = aiTurret_SearchInterval;
    turret.engagementTimer = aiTurret_StartEngagementTime;
    turret.aimOffsetPitch = 0.0f;
    turret.aimOffsetYaw = 0.0f;
}

// Matrices keep their translation in the fourth row.
maVector3D Translation(const maMatrix4x4& m)
{
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

} // namespace

// ---------------------------------------------------------------------------
// Records of an entity

int32_t wsTurrets_Count(const aiEntity& entity)
{
    const aiEntityComponents* table = TableOf(entity);
    if (table == nullptr || entity.m_componentSlot < 0)
        return 0;
    return int32_t(table->GetInstanceCount(aiEntityComponentType_Turret, entity.m_componentSlot));
}

// The range check also covers a missing component table and a negative slot, because both give a
// count of 0. That is what allows TableOf to be dereferenced below without another test.
aiTurret* wsTurrets_Get(const aiEntity& entity, int32_t turret)
{
    if (turret < 0 || turret >= wsTurrets_Count(entity))
        return nullptr;
    uint8_t* first =
        static_cast<uint8_t*>(TableOf(entity)->GetElement(entity.m_componentSlot, aiEntityComponentType_Turret));
    return first != nullptr ? reinterpret_cast<aiTurret*>(first + size_t(turret) * aiComponentSize_aiTurret) : nullptr;
}

// Touches the enabled bit and leaves the other flag bits, the target and the angles as they are,
// so a turret that is switched on again continues from its old pose.
void wsTurrets_SetEnabled(const aiEntity& entity, bool on)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        if (aiTurret* turret = wsTurrets_Get(entity, i))
            turret->flags = on ? (turret->flags | aiTurretFlag_Enabled) : (turret->flags & ~aiTurretFlag_Enabled);
    // Switched turrets: the turret groups' active bytes are recomputed at the next update.
    if (wsTurrets_Count(entity) > 0)
        if (wsWeaponSystem* system = wsWeaponSystem::GetInstance())
            system->turretGroupsChanged = 1;
}

// Withdraws the wish to fire and keeps the target and angles. The next update can set the flag
// again if its conditions still hold.
void wsTurrets_Reset(const aiEntity& entity, int32_t turret)
{
    if (aiTurret* record = wsTurrets_Get(entity, turret))
        record->flags &= ~aiTurretFlag_WantsToFire;
}

void wsTurrets_StopEffects(const aiEntity& entity)
{
    for (int32_t i = 0; i < wsTurrets_Count(entity); ++i)
        wsTurrets_Reset(entity, i);
}

bool wsTurrets_GetFrame(const aiEntity& entity, int32_t turret, wsTurretFrame* frame)
{
    const aiTurret* record = wsTurrets_Get(entity, turret);
    if (record == nullptr)
        return false;
    const aiTurretProperties* properties = aiTurretProperties_Get(record->propertiesIndex);
    // An index that finds no properties does not fail the call: the frame is then filled from the
    // default-constructed bounds and range.
    const aiTurretProperties fallback;
    const aiTurretProperties& p = properties != nullptr ? *properties : fallback;
    // A record not initialised for the entity holds no transform: the turret sits at its origin.
    frame->local = record->entityId != entity.GetId() ? maMatrix4x4_Identity : record->local;
    frame->left = p.leftBound;
    frame->right = p.rightBound;
    frame->top = p.topBound;
    frame->bottom = p.bottomBound;
    frame->range = p.Range;
    return true;
}

namespace
{
// Extends the box that is passed in, so the caller must have put valid limits in it beforehand.
void Grow(float* boxMin, float* boxMax, const maVector3D& point)
{
    const float xyz[3] = {point.x, point.y, point.z};
    for (int32_t i = 0; i < 3; ++i)
    {
        boxMin[i] = std::min(boxMin[i], xyz[i]);
        boxMax[i] = std::max(boxMax[i], xyz[i]);
    }
}

// The angles of an interval at which the sine or cosine of the angle is extreme: its ends and
// the quarter turns inside it.
int32_t ExtremeAngles(float from, float to, float* out)
{
    // Bounds may come in either order, but the loop below walks upwards and needs the smaller one
    // first.
    if (from > to)
        std::swap(from, to);
    int32_t n = 0;
    out[n++] = from;
    out[n++] = to;
    constexpr float kQuarter = 1.5707964f;
    // Example: from -1.0 to 2.0 the first quarter turn at or above the start is 0, then 1.5708,
    // and 3.1416 is past the end, so the result is -1.0, 2.0, 0 and 1.5708. A quarter turn equal
    // to the start is listed twice, which costs time but does not change the box. The limit of 8
    // matches the arrays of the caller.
    for (float a = std::ceil(from / kQuarter) * kQuarter; a < to && n < 8; a += kQuarter)
        out[n++] = a;
    return n;
}
} // namespace

// The box is grown, not reset, so one box can collect several turrets. It stays untouched when the
// turret does not exist.
bool wsTurrets_GetFieldOfFireBox(const aiEntity& entity, int32_t turret, float boxMin[3], float boxMax[3])
{
    wsTurretFrame frame;
    if (!wsTurrets_GetFrame(entity, turret, &frame))
        return false;
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, entity.GetWorldMatrix(), frame.local);
    maVector3D point;
    Grow(boxMin, boxMax, *maMatrix4x4_TransformPoint(&point, world, maVector3D(0.0f, 0.0f, 0.0f)));
    // Forward (+z) turned within the yaw bounds and the pitch bounds (negative up), at the range.
    float yaws[8];
    float pitches[8];
    const int32_t yawCount = ExtremeAngles(frame.left, frame.right, yaws);
    const int32_t pitchCount = ExtremeAngles(frame.bottom, frame.top, pitches);
    for (int32_t y = 0; y < yawCount; ++y)
        for (int32_t p = 0; p < pitchCount; ++p)
        {
            // The pitch splits the range into a horizontal and a vertical part. At pitch -0.5 and
            // range 1000 the horizontal part is about 878 and the height about +479; the minus
            // sign below turns negative pitch into height.
            const float flat = std::cos(pitches[p]) * frame.range;
            const maVector3D reach(std::sin(yaws[y]) * flat, -std::sin(pitches[p]) * frame.range,
                                   std::cos(yaws[y]) * flat);
            Grow(boxMin, boxMax, *maMatrix4x4_TransformPoint(&point, world, reach));
        }
    return true;
}

// ---------------------------------------------------------------------------
// Initialisation

int32_t aiTurrets_Initialise(aiTurret* records, int32_t capacity, const aiTurretInitSource& source)
{
    // The return value is the number of records filled. With no entity, no records or no loadout
    // for the model it is 0 and the records are left untouched.
    if (source.entityId == -1 || records == nullptr)
        return 0;
    const aiTurretPropertiesArchive* archive = aiTurretPropertiesArchive::GetCurrent();
    const aiTurretLoadout* loadout = archive != nullptr ? archive->FindLoadout(source.modelName) : nullptr;
    if (loadout == nullptr)
        return 0;
    // The loadout may list more turrets than the entity has records for; the surplus is dropped.
    // Records beyond the loadout's count are not written.
    const int32_t count = std::min(int32_t(loadout->Turrets.size()), capacity);

    const int32_t type = source.entityType;
    const bool aircraft = type == aiEntityType_ComplexAIAircraft || type == aiEntityType_PlayerAircraft;
    const bool vehicle = type == aiEntityType_ComplexVehicle;
    const bool train = type == aiEntityType_TrainCarriage;
    const bool ship = type == aiEntityType_Ship;
    if (!aircraft && !vehicle && !train && !ship)
    {
        crLog_Error("aiTurrets_Initialise(), Placement Type (%d) has no turret support!\n  No initialisation has "
                    "taken place, this turret is going to have it's previous owners data!",
                    type);
        // The records would keep another entity's data: they are cleared and stay disabled.
        for (int32_t i = 0; i < capacity; ++i)
        {
            // Zeroing alone would leave ids and indices of 0, which the rest of the code takes for
            // real ones, so the fields that mean "none" are set to -1 afterwards.
            std::memset(static_cast<void*>(&records[i]), 0, sizeof(aiTurret));
            records[i].entityId = -1;
            records[i].target.entityId = -1;
            records[i].aimedAtId = -1;
            records[i].targetListId = -1;
            records[i].propertiesIndex = -1;
            records[i].turretIndex = i;
        }
        return 0;
    }
    // Locators are paired with the loadout's turrets by index, so differing counts would put guns
    // on the wrong mounts. A negative count means that the number is not known and skips the
    // check, as the entity overload below does.
    if ((vehicle || train) && source.locatorCount >= 0 && source.locatorCount != int32_t(loadout->Turrets.size()))
    {
        crLog_Fatal("The vehicle %s does not have the same number of turret locator's as it's data indicates. Asset "
                    "says %d, data says %d.\n",
                    source.modelName != nullptr ? source.modelName : "", source.locatorCount,
                    int32_t(loadout->Turrets.size()));
        return 0;
    }
    // The negated comparison also catches equal heights and NaN. This just reports: initialisation
    // goes on, and the ground update raises the ceiling at its first search.
    if (vehicle && !(source.ceilingHeight > source.floorHeight))
        crLog_Error("ComplexVehicle [%d] ceiling height [%.2f] isn't above it's floor height [%.2f]", source.entityId,
                    double(source.ceilingHeight), double(source.floorHeight));

    for (int32_t i = 0; i < count; ++i)
    {
        const aiTurretProperties& properties = loadout->Turrets[size_t(i)];
        aiTurret& turret = records[i];
        std::memset(static_cast<void*>(&turret), 0, sizeof(aiTurret));
        turret.local = maMatrix4x4_Identity;
        if (source.locators != nullptr && i < source.locatorCount)
            turret.local = source.locators[i];
        // The model scale is applied to the mount's offset and not to its axes, so the rotation
        // part keeps its length and the aim angles stay undistorted.
        if (aircraft)
            for (int32_t k = 0; k < 3; ++k)
                turret.local.m[3][k] *= source.modelScale;
        turret.propertiesIndex = properties.archiveIndex;
        turret.entityId = source.entityId;
        turret.turretIndex = i;
        turret.target.entityId = -1;
        turret.targetGroundHeight = aiTurret_NoGroundHeight;
        turret.engagementTimer = aiTurret_StartEngagementTime;
        turret.flags = aiTurretFlag_Enabled;
        turret.kind = aircraft ? aiTurretKind_Aircraft : aiTurretKind_Ground;
        // The aircraft update does not read the height band, so zeros are enough here. A ship's
        // battle cannons get a fixed band of 0 to 100 in place of the one set for the entity,
        // which its other turrets use.
        if (aircraft)
        {
            turret.floorHeight = 0.0f;
            turret.ceilingHeight = 0.0f;
        }
        else if (ship && aiTurret_IsBattleCannon(properties))
        {
            turret.floorHeight = 0.0f;
            turret.ceilingHeight = 100.0f;
        }
        else
        {
            turret.floorHeight = source.floorHeight;
            turret.ceilingHeight = source.ceilingHeight;
        }
        // Spreads the first searches over time so that units placed together do not all query in
        // the same step. Entity 27, turret 2 waits 0.7 + 0.2 = 0.9 before its first search.
        turret.searchTimer = float(source.entityId % 10) * 0.1f + float(i) * 0.1f;
        turret.muzzleEffect = nullptr; // effects are looked up by the turret groups
        turret.accuracy = properties.Accuracy;
        turret.accuracyPlayer = properties.AccuracyPlayer;
        turret.targetListId = source.targetListId;
        turret.aimedAtId = -1;
    }
    return count;
}

// Fills the records that the entity's component storage already holds, so the component slot must
// be assigned before this call; without one the count is 0 and nothing happens.
int32_t aiTurrets_Initialise(const aiEntity& entity)
{
    const int32_t count = wsTurrets_Count(entity);
    aiTurret* records = wsTurrets_Get(entity, 0);
    if (count == 0 || records == nullptr)
        return 0;
    aiTurretInitSource source = {};
    source.entityId = entity.GetId();
    source.entityType = entity.currentType;
    source.modelName = entity.modelName.c_str();
    // The models' turret locators are not read yet: turrets sit at the entity's origin.
    source.locators = nullptr;
    source.locatorCount = -1;
    source.modelScale = entity.GetModelScale();
    source.floorHeight = entity.floorHeight;
    source.ceilingHeight = entity.ceilingHeight;
    source.targetListId = entity.targetListID;
    return aiTurrets_Initialise(records, count, source);
}

// ---------------------------------------------------------------------------
// Helpers

float aiTurret_WrapAngle(float angle)
{
    // Corrects by one full turn at most, which is enough for an angle within half a turn plus one
    // step. 3.2 becomes about -3.083; exactly pi stays as it is.
    if (angle > kPi)
        return angle - kTwoPi;
    if (angle < -kPi)
        return angle + kTwoPi;
    return angle;
}

// The limits themselves count as inside. The arc is the run of values between the smaller and the
// larger bound, so it does not continue across the half-turn line.
bool aiTurret_IsInArcs(const aiTurretProperties& properties, float pitch, float yaw)
{
    return pitch >= PitchMin(properties) && pitch <= PitchMax(properties) && yaw >= YawMin(properties) &&
           yaw <= YawMax(properties);
}

bool aiTurret_IsBattleCannon(const aiTurretProperties& properties)
{
    return properties.weaponType == uint32_t(wsWeaponType_BattleCannon);
}

void aiTurret_ComputeAimAngles(float timeOffset, const maVector3D& muzzle, const maVector3D& shooterVelocity,
                               const maMatrix4x4& turretWorld, const maVector3D& targetPosition,
                               const maVector3D& targetVelocity, float projectileSpeed, float* pitch, float* yaw)
{
    // A negative time is replaced by zero, which drops the lead and aims at the target's present
    // place, moved on by timeOffset alone.
    float t = aiAim_InterceptTime(muzzle, shooterVelocity, targetPosition, targetVelocity, projectileSpeed);
    if (t < 0.0f)
        t = 0.0f;
    // The updates pass their time step as the offset, which aims one step further ahead; a
    // player's aim point passes 0.
    const float ahead = t + timeOffset;
    const maVector3D predicted(targetPosition.x + targetVelocity.x * ahead, targetPosition.y + targetVelocity.y * ahead,
                               targetPosition.z + targetVelocity.z * ahead);
    maVector3D local;
    // In the turret's own space the angles are relative to the mount and can be compared directly
    // with its bounds.
    maMatrix4x4_InverseTransformPoint(&local, turretWorld, predicted);
    // Both angles are built from absolute values and get their sign afterwards: up is negative
    // pitch, left (negative x) is negative yaw. A local point (-3, 4, 0) gives flat = 3, pitch
    // -0.927 and yaw -1.571. Straight above or below the mount flat is 0 and the yaw is set to 0.
    const float flat = std::sqrt(local.x * local.x + local.z * local.z);
    float p = std::atan2(std::fabs(local.y), flat);
    if (local.y > 0.0f)
        p = -p;
    float y = flat > 0.0f ? std::atan2(std::fabs(local.x), local.z) : 0.0f;
    if (local.x < 0.0f)
        y = -y;
    *pitch = p;
    *yaw = y;
}

bool aiTurret_Rotate(float pitchStep, float yawStep, float desiredPitch, float desiredYaw,
                     const aiTurretProperties& properties, float* pitch, float* yaw)
{
    // Each axis moves by at most its step and lands exactly on the desired angle when the rest is
    // smaller, so it cannot oscillate around it. aiTurret_Sweep relies on this exact landing when
    // it tests the remainder against zero.
    const float pitchDifference = desiredPitch - *pitch;
    if (std::fabs(pitchDifference) > pitchStep)
        *pitch += pitchDifference > 0.0f ? pitchStep : -pitchStep;
    else
        *pitch = desiredPitch;
    *pitch = std::clamp(*pitch, PitchMin(properties), PitchMax(properties));

    // Example with step 0.01, current 3.13 and desired -3.13: the difference is +0.023, so the yaw
    // goes to 3.14, then to 3.15, which wraps to -3.133, and then lands on -3.13 instead of
    // turning all the way back through zero.
    const float yawDifference = YawDifference(desiredYaw, *yaw);
    if (std::fabs(yawDifference) > yawStep)
        *yaw = aiTurret_WrapAngle(*yaw + (yawDifference > 0.0f ? yawStep : -yawStep));
    else
        *yaw = desiredYaw;
    *yaw = std::clamp(*yaw, YawMin(properties), YawMax(properties));

    // Measured against the desired angles as passed in, not the clamped ones, so a direction well
    // outside the bounds does not count as reached although the barrel rests at its limit.
    return std::fabs(desiredPitch - *pitch) <= pitchStep * 0.5f &&
           std::fabs(YawDifference(desiredYaw, *yaw)) <= yawStep * 0.5f;
}

bool aiTurret_MayFireAtPlayer(const aiTurret& turret, int32_t fireTarget, int32_t localPlayer, float turretClock)
{
    // The staggering concerns the local player alone. Other targets, and a game with no local
    // player, may be fired at straight away.
    if (fireTarget != localPlayer || localPlayer == -1)
        return true;
    // The clock plus a random 1 to 3 selects one of four slots, and a turret may start when its
    // own number falls into that slot. Clock 5.0 with r = 1.5 gives 6.5, modulo 4 is 2.5, slot 2:
    // entity 9 turret 1 (10 % 4 = 2) may start, turret 2 (11 % 4 = 3) must wait. Callers ask this
    // only to begin firing, so running fire is not interrupted.
    const float r = utlRandom_FloatRange(Random(), 1.0f, 3.0f);
    const int32_t slot = int32_t(std::fmod(turretClock + r, 4.0f));
    return (turret.entityId + turret.turretIndex) % 4 == slot;
}

void aiTurret_Sweep(float dt, aiTurret& turret, bool targetIsPlayer, const aiTurretProperties& properties,
                    float remainingPitch, float remainingYaw, float pitchBefore, float yawBefore)
{
    const float maxPitch = properties.pitchRate * dt;
    const float maxYaw = properties.yawRate * dt;
    // The sweep goes against the turn just made: a negative difference before turning means that
    // the barrel moved down in value, so it is nudged up again. When the barrel has landed exactly
    // on its aim there is no such side, and a random one is drawn, for pitch with a 60 to 40
    // preference for the positive (downward) side.
    float pitchDirection = pitchBefore < 0.0f ? 1.0f : -1.0f;
    if (remainingPitch == 0.0f)
        pitchDirection = utlRandom_Float(Random()) < 0.6f ? 1.0f : -1.0f;
    float yawDirection = yawBefore < 0.0f ? 1.0f : -1.0f;
    if (remainingYaw == 0.0f)
        yawDirection = utlRandom_Float(Random()) < 0.5f ? 1.0f : -1.0f;
    const float accuracy = targetIsPlayer ? properties.AccuracyPlayer : properties.Accuracy;

    // The error is random but capped by the inaccuracy, and turn plus error must fit into one step
    // at full rate. With limit 0.02, accuracy 0.75 and a difference of 0.018 before turning, the
    // cap is 0.005 but just 0.002 of the step is left, so the error is at most 0.002. An accuracy
    // of 1 gives none, and neither does a difference larger than the step.
    auto amount = [&](float limit, float before) {
        float a = std::min(utlRandom_FloatRange(Random(), 0.0f, limit), limit * (1.0f - accuracy));
        if (std::fabs(before) > limit)
            return 0.0f;
        return std::min(a, limit - std::fabs(before));
    };
    const float pitchAmount = amount(maxPitch, pitchBefore);
    const float yawAmount = amount(maxYaw, yawBefore);
    turret.pitch += pitchAmount * pitchDirection;
    turret.yaw += yawAmount * yawDirection;
}

void aiTurret_BuildQuery(const aiTurretProperties& properties, int32_t entityId, const float boxMin[3],
                         const float boxMax[3], aiQuery* query)
{
    // The three abilities add their bits independently, so air plus ground asks for types 0x1ef7
    // and classes 0x6ebe. A turret with none of them ends up with empty masks.
    uint32_t typeMask = 0;
    uint32_t classMask = 0;
    if (properties.CanTargetAir != 0)
    {
        typeMask |= 0x7;
        classMask |= 0x401e;
    }
    if (properties.CanTargetGround != 0)
    {
        typeMask |= 0x1ef0;
        classMask |= 0x2ea0;
    }
    if (properties.CanTargetSea != 0)
    {
        typeMask |= 0x2000;
        classMask |= 0x1000;
    }
    query->m_entityTypeMask = typeMask;
    query->m_unitTypeMask = classMask;
    query->m_queryType = 2;
    query->m_querierId = entityId;
    query->m_tokenCondition = 3;
    query->m_readiness = properties.CanTargetAir == 0 ? 1 : 0;
    for (int32_t k = 0; k < 3; ++k)
    {
        query->m_boxMin[k] = boxMin[k];
        query->m_boxMax[k] = boxMax[k];
    }
}

// ---------------------------------------------------------------------------
// The update

void AI_TurretUpdate(aiTurret& turret, const aiTurretProperties& properties, const aiTurretFrameInput& input,
                     aiTurretPoster& poster)
{
    // Zero angles are the rest pose and -1 means nothing to shoot at. The target branch overwrites
    // them when the target passes its tests; otherwise the code below turns the barrel home and
    // withdraws the fire flag.
    float desiredPitch = 0.0f;
    float desiredYaw = 0.0f;
    int32_t fireTarget = -1;
    bool inArcs = true;
    if ((turret.flags & aiTurretFlag_Enabled) == 0)
        return;
    const float dt = input.dt;
    const bool battleCannon = aiTurret_IsBattleCannon(properties);

    if (turret.target.entityId == -1)
    {
        turret.searchTimer -= dt;
        if (turret.searchTimer < 0.0f)
        {
            // The search box needs some height. The raised ceiling is written back to the record,
            // so the correction lasts: floor 50 and ceiling 50 become 50 and 51. Negating the
            // comparison also catches NaN.
            if (!(turret.floorHeight < turret.ceilingHeight))
            {
                if (MayReport(s_floorReports))
                    crLog_Error("EntityID(%d) TurretIdx(%d) had a floor height of %.2f and a ceiling height of %.2f.  "
                                "Raising ceiling to %.2f\n",
                                turret.entityId, turret.turretIndex, double(turret.floorHeight),
                                double(turret.ceilingHeight), double(turret.floorHeight + 1.0f));
                turret.ceilingHeight = turret.floorHeight + 1.0f;
            }
            const maVector3D at = Translation(input.entityWorld);
            // Sideways the box is centred on the carrier, but its lower and upper faces are the
            // record's absolute heights, so the carrier's own height plays no part.
            const float boxMin[3] = {at.x - properties.Range, turret.floorHeight, at.z - properties.Range};
            const float boxMax[3] = {at.x + properties.Range, turret.ceilingHeight, at.z + properties.Range};
            aiQuery query;
            aiTurret_BuildQuery(properties, turret.entityId, boxMin, boxMax, &query);
            if (turret.targetListId != -1)
                poster.SearchList(query, turret.entityId, turret.turretIndex, turret.targetListId);
            else
                poster.Search(query, turret.entityId, turret.turretIndex);
            StartSearch(turret);
        }
    }
    else
    {
        maMatrix4x4 world;
        maMatrix4x4_Multiply(&world, input.entityWorld, turret.local);
        const maVector3D muzzle = Translation(world);
        maVector3D targetPosition = TargetPosition(turret.target);
        maVector3D targetVelocity = TargetVelocity(turret.target);
        // A battle cannon aims at the ground height stored for the target and ignores climbing or
        // sinking. The band test further down still uses the target's real height.
        if (battleCannon)
        {
            targetPosition.y = turret.targetGroundHeight;
            targetVelocity.y = 0.0f;
        }
        const float distance = maVector3D::Distance(targetPosition, muzzle);
        float pitch = 0.0f;
        float yaw = 0.0f;
        aiTurret_ComputeAimAngles(dt, muzzle, input.entityVelocity, world, targetPosition, targetVelocity,
                                  properties.projectileSpeed, &pitch, &yaw);
        // The arcs are tested with the lead angles, so a target that is itself inside them is
        // dropped when the point to aim at lies outside.
        inArcs = aiTurret_IsInArcs(properties, pitch, yaw);
        const float height = turret.target.position[1];
        // One failed test drops the target, and the barrel starts for its rest pose in this same
        // step. Searching resumes with the next one. The negated health test treats NaN as dead,
        // and a battle cannon also refuses targets nearer than 10.
        if (!(turret.target.health > 0.0f) || height < turret.floorHeight || height > turret.ceilingHeight ||
            distance > properties.Range || !inArcs || (battleCannon && distance < 10.0f))
        {
            ClearTarget(turret);
        }
        else
        {
            // Posted again in each step in which the target passes the tests, not just when it is
            // first acquired.
            poster.KeepTarget(turret.entityId, turret.turretIndex, turret.target.entityId);
            fireTarget = turret.target.entityId;
            desiredPitch = pitch;
            desiredYaw = yaw;
        }
    }

    // Back to rest at half the rates.
    const float factor = desiredPitch == 0.0f && desiredYaw == 0.0f ? 0.5f : 1.0f;
    aiTurret_Rotate(properties.pitchRate * dt * factor, properties.yawRate * dt * factor, desiredPitch, desiredYaw,
                    properties, &turret.pitch, &turret.yaw);

    if (fireTarget == -1 || !inArcs)
    {
        turret.flags &= ~aiTurretFlag_WantsToFire;
        return;
    }
    // A battle cannon has to point within five degrees of its aim before it begins to fire, while
    // other weapons may fire during the turn. Returning here leaves the flag as it was, so a
    // cannon that already wants to fire is not stopped by a short lag.
    if (battleCannon)
    {
        const float clampedPitch = std::clamp(desiredPitch, PitchMin(properties), PitchMax(properties));
        const float clampedYaw = std::clamp(desiredYaw, YawMin(properties), YawMax(properties));
        if (std::fabs(clampedPitch - turret.pitch) > kFiveDegrees ||
            std::fabs(YawDifference(clampedYaw, turret.yaw)) > kFiveDegrees)
            return;
    }
    // Asked just on the change from silent to firing. Without the flag test a new random slot
    // would be drawn in each step and would break up the fire.
    if ((turret.flags & aiTurretFlag_WantsToFire) == 0 &&
        !aiTurret_MayFireAtPlayer(turret, fireTarget, input.localPlayer, input.turretClock))
        return;
    turret.flags |= aiTurretFlag_WantsToFire;
    // Runs down while the turret wants to fire and stops at zero. The next posted search sets it
    // back to its start value.
    turret.engagementTimer = std::max(0.0f, turret.engagementTimer - dt);
}

namespace
{
// A player-driven turret (another peer's gunner or the local player's): aims straight at the
// point and fires while manned and in the arcs.
void FollowAimPoint(aiTurret& turret, const aiTurretProperties& properties, const aiTurretFrameInput& input,
                    const maVector3D& point)
{
    maMatrix4x4 world;
    maMatrix4x4_Multiply(&world, input.entityWorld, turret.local);
    float pitch = 0.0f;
    float yaw = 0.0f;
    // With both velocities and the offset at zero the flight time has no effect, so the angles
    // point exactly at the given point.
    aiTurret_ComputeAimAngles(0.0f, Translation(world), maVector3D(0.0f, 0.0f, 0.0f), world, point,
                              maVector3D(0.0f, 0.0f, 0.0f), properties.projectileSpeed, &pitch, &yaw);
    const bool inArcs = aiTurret_IsInArcs(properties, pitch, yaw);
    // Recorded whether or not the gun is manned, so the flag tells if the point can be reached
    // even when nothing is fired.
    turret.flags = inArcs ? (turret.flags | aiTurretFlag_PlayerInArcs) : (turret.flags & ~aiTurretFlag_PlayerInArcs);
    // This branch can set the fire flag but not clear it; both callers clear it first. The angles
    // are taken over at once, with no turn rate, and keep their last value when the point leaves
    // the arcs.
    if (inArcs && turret.playerManned != 0)
    {
        turret.flags |= aiTurretFlag_WantsToFire;
        turret.pitch = pitch;
        turret.yaw = yaw;
    }
}
} // namespace

void AI_TurretUpdateAircraft(aiTurret& turret, const aiTurretProperties& properties, const aiTurretFrameInput& input,
                             aiTurretPoster& poster)
{
    const float dt = input.dt;
    if ((turret.flags & aiTurretFlag_Enabled) == 0)
    {
        turret.flags &= ~aiTurretFlag_WantsToFire;
        return;
    }
    // Applies to network games: physics flag 0x20 together with modifier41, or 0x40 together with
    // modifier40, silences the guns. Target and angles stay as they are.
    if (input.networkGame && (((input.physicsFlags & 0x20) != 0 && input.modifier41) ||
                              ((input.physicsFlags & 0x40) != 0 && input.modifier40)))
    {
        turret.flags &= ~aiTurretFlag_WantsToFire;
        return;
    }
    const bool local = turret.entityId == input.localPlayer && input.localPlayer != -1;
    // A peer's aircraft returns inside the branch below, so further down remote can still be true
    // just for the local player's own aircraft. The later tests of it concern that case.
    const bool remote = input.networkGame && input.drivenByPeer;
    if (!local)
    {
        if (remote)
        {
            turret.flags &= ~aiTurretFlag_WantsToFire;
            // Moves halfway to the received value in each step to hide jumps between updates: from
            // 0 towards 8 it goes 4, 6, 7. The factor does not depend on the time step.
            for (int32_t k = 0; k < 3; ++k)
                turret.smoothedAim[k] = (turret.smoothedAim[k] + turret.receivedAim[k]) * 0.5f;
            const maVector3D offset(turret.smoothedAim[0], turret.smoothedAim[1], turret.smoothedAim[2]);
            // The aim is an offset, measured from the aircraft itself or, when an aimed-at entity
            // is set, from the target. The target block is the one position at hand for that, so a
            // differing id is reported and the block's position is used all the same.
            maVector3D base = Translation(input.entityWorld);
            if (turret.aimedAtId != -1)
            {
                if (turret.aimedAtId != turret.target.entityId && MayReport(s_aimReports))
                    crLog_Error("Turret assumed that the entity we're aiming at(%d) is the entity we're targeting "
                                "(%d).\n",
                                turret.aimedAtId, turret.target.entityId);
                base = TargetPosition(turret.target);
            }
            FollowAimPoint(turret, properties, input,
                           maVector3D(base.x + offset.x, base.y + offset.y, base.z + offset.z));
            return;
        }
        // A computer gunner takes over here, so what a player's control left behind is removed.
        turret.flags &= ~aiTurretFlag_PlayerInArcs;
        turret.playerManned = 0;
    }
    else if (input.playerMansGuns)
    {
        turret.flags &= ~aiTurretFlag_WantsToFire;
        // The direction is added at full length, so that length decides how far out the guns
        // converge.
        const maVector3D point(input.gunnerPoint.x + input.gunnerDirection.x, input.gunnerPoint.y + input.gunnerDirection.y,
                               input.gunnerPoint.z + input.gunnerDirection.z);
        FollowAimPoint(turret, properties, input, point);
        return;
    }

    // Computer gunner.
    float desiredPitch = 0.0f;
    float desiredYaw = 0.0f;
    int32_t fireTarget = -1;
    const bool held = (turret.flags & aiTurretFlag_ScriptHeld) != 0;
    if (turret.target.entityId != -1)
    {
        maMatrix4x4 world;
        maMatrix4x4_Multiply(&world, input.entityWorld, turret.local);
        const maVector3D muzzle = Translation(world);
        const maVector3D targetPosition = TargetPosition(turret.target);
        // The angles are written before the target is tested. If it is dropped below, the barrel
        // still turns towards it in this step but does not fire, because fireTarget stays -1.
        aiTurret_ComputeAimAngles(dt, muzzle, input.entityVelocity, world, targetPosition, TargetVelocity(turret.target),
                                  properties.projectileSpeed, &desiredPitch, &desiredYaw);
        const float distance = maVector3D::Distance(targetPosition, muzzle);
        if (!(turret.target.health > 0.0f))
            ClearTarget(turret);
        else if (distance > properties.Range)
        {
            // A script-held target is kept and fired at even beyond the range; its death is what
            // ends it. Other targets are let go as soon as they are too far away.
            if (held)
            {
                poster.KeepTarget(turret.entityId, turret.turretIndex, turret.target.entityId);
                fireTarget = turret.target.entityId;
            }
            else if (!remote)
                ClearTarget(turret);
        }
        else
        {
            // Without a script hold the turrets share one target, and turret 0 speaks for them: it
            // posts the keep request here and the search below, while the others post neither.
            if (held)
                poster.KeepTarget(turret.entityId, turret.turretIndex, turret.target.entityId);
            else if (turret.turretIndex == 0)
                poster.KeepSharedTarget(turret.entityId, turret.turretIndex, turret.target.entityId);
            fireTarget = turret.target.entityId;
        }
    }
    else if (turret.turretIndex == 0 && !remote)
    {
        turret.searchTimer -= dt;
        if (turret.searchTimer < 0.0f)
        {
            const maVector3D at = Translation(input.entityWorld);
            const float r = properties.Range;
            // An aircraft searches the same distance up and down as sideways, in place of the
            // fixed height band of ground turrets.
            const float boxMin[3] = {at.x - r, at.y - r, at.z - r};
            const float boxMax[3] = {at.x + r, at.y + r, at.z + r};
            aiQuery query;
            aiTurret_BuildQuery(properties, turret.entityId, boxMin, boxMax, &query);
            if (turret.targetListId != -1)
                poster.SearchSharedList(query, turret.entityId, turret.turretIndex, turret.targetListId);
            else
                poster.SearchShared(query, turret.entityId, turret.turretIndex);
            StartSearch(turret);
        }
    }

    // Has to be decided before the clamping, since clamped angles would pass the test in any case.
    const bool inArcs = aiTurret_IsInArcs(properties, desiredPitch, desiredYaw);
    const bool atPlayer = fireTarget != -1 && fireTarget == input.localPlayer;
    desiredPitch = std::clamp(desiredPitch, PitchMin(properties), PitchMax(properties));
    desiredYaw = std::clamp(desiredYaw, YawMin(properties), YawMax(properties));
    float factor = 1.0f;
    // Against the local player the aim is shifted by the stored offsets, clamped again, and
    // followed at a sixteenth of the turn rate: 0.8 per second becomes 0.05.
    if (atPlayer)
    {
        desiredPitch = std::clamp(desiredPitch + turret.aimOffsetPitch, PitchMin(properties), PitchMax(properties));
        desiredYaw = std::clamp(desiredYaw + turret.aimOffsetYaw, YawMin(properties), YawMax(properties));
        factor = kPlayerRateFactor;
    }
    // Taken before turning, because aiTurret_Sweep needs to know how much of the step the turn has
    // used and in which direction it went.
    const float pitchBefore = desiredPitch - turret.pitch;
    const float yawBefore = YawDifference(desiredYaw, turret.yaw);
    // With the aim outside the arcs the barrel holds its pose instead of following along the edge.
    if (inArcs)
        aiTurret_Rotate(properties.pitchRate * dt * factor, properties.yawRate * dt * factor, desiredPitch, desiredYaw,
                        properties, &turret.pitch, &turret.yaw);

    if (fireTarget != -1 && inArcs)
    {
        // Against the player the tolerance is the angle that the slowed barrel covers in
        // ArcSweepTime: 0.8 / 16 * 2 = 0.1. Fire therefore opens well before the barrel is on
        // target, whereas other targets need both axes within one degree.
        const float pitchTolerance = atPlayer ? properties.pitchRate * kPlayerRateFactor * properties.ArcSweepTime
                                              : kOneDegree;
        const float yawTolerance = atPlayer ? properties.yawRate * kPlayerRateFactor * properties.ArcSweepTime
                                            : kOneDegree;
        const float pitchLeft = desiredPitch - turret.pitch;
        const float yawLeft = YawDifference(desiredYaw, turret.yaw);
        if (std::fabs(pitchLeft) < pitchTolerance && std::fabs(yawLeft) < yawTolerance)
        {
            const bool firing = (turret.flags & aiTurretFlag_WantsToFire) != 0;
            if (!firing && !aiTurret_MayFireAtPlayer(turret, fireTarget, input.localPlayer, input.turretClock))
                return;
            // The offsets count for the approach. Once fire opens they are dropped, so in the
            // following steps the barrel is drawn towards the true aim.
            if (!firing && atPlayer)
            {
                turret.aimOffsetPitch = 0.0f;
                turret.aimOffsetYaw = 0.0f;
            }
            if (!remote)
                turret.flags |= aiTurretFlag_WantsToFire;
            // With two or more threats on the target the engagement time is skipped altogether;
            // otherwise it runs down by the time step.
            turret.engagementTimer =
                turret.target.threatCount < 2 ? std::max(0.0f, turret.engagementTimer - dt) : 0.0f;
            if (!held)
                aiTurret_Sweep(dt, turret, atPlayer, properties, pitchLeft, yawLeft, pitchBefore, yawBefore);
            return;
        }
    }
    // Reached with no target, with the aim outside the arcs or with the barrel too far off. The
    // firing path returns before this line.
    turret.flags &= ~aiTurretFlag_WantsToFire;
}

// ---------------------------------------------------------------------------
// The job side

namespace
{
// Passes the requests on to the query pipe. It has no state, so one instance can serve all
// callers, and the updates know just the interface and can run with a different poster.
class PipePoster : public aiTurretPoster
{
public:
    void KeepTarget(int32_t entity, int32_t turret, int32_t target) override
    {
        aiQueryInvoke::SetTurretTargetEntity(entity, turret, target);
    }
    void Search(const aiQuery& query, int32_t entity, int32_t turret) override
    {
        aiQueryInvoke::SetTurretTargetFromQuery(query, entity, turret);
    }
    void SearchList(const aiQuery& query, int32_t entity, int32_t turret, int32_t list) override
    {
        aiQueryInvoke::SetTurretTargetFromList(query, entity, turret, list, true);
    }
    void KeepSharedTarget(int32_t entity, int32_t turret, int32_t target) override
    {
        aiQueryInvoke::SetSharedTurretTarget(entity, turret, target);
    }
    void SearchShared(const aiQuery& query, int32_t entity, int32_t turret) override
    {
        aiQueryInvoke::SetSharedTurretTargetFromQuery(query, entity, turret);
    }
    void SearchSharedList(const aiQuery& query, int32_t entity, int32_t turret, int32_t list) override
    {
        aiQueryInvoke::SetSharedTurretTargetFromList(query, entity, turret, list, true);
    }
};

// Without a table the words read as 0, which turns the switches off.
uint32_t Word(const uint32_t* constants, uint32_t id)
{
    return constants != nullptr ? constants[id] : 0u;
}

// Copies the bits instead of converting the number: the word 0x40a00000 yields 5.0, not its
// integer value. memcpy avoids the undefined behaviour of reading an integer through a float
// pointer.
float FloatWord(const uint32_t* constants, uint32_t id)
{
    float value = 0.0f;
    if (constants != nullptr)
        std::memcpy(&value, &constants[id], sizeof(value));
    return value;
}
} // namespace

aiTurretPoster& aiTurretPoster_GetPipe()
{
    static PipePoster poster;
    return poster;
}

void aiTurret_JobRoutine(void* turretHead, void* ownerPhysics, const uint32_t* constants)
{
    aiTurret& turret = *static_cast<aiTurret*>(turretHead);
    const aiTurretProperties* properties = aiTurretProperties_Get(turret.propertiesIndex);
    const aiPhysics* physics = static_cast<const aiPhysics*>(ownerPhysics);
    // Without properties or physics the record is skipped and keeps its last state.
    if (properties == nullptr || physics == nullptr)
        return;
    aiTurretFrameInput input = {};
    const aiPhysicsState& state = physics->m_trajectory;
    maMatrix4x4_FromQuaternionAndPosition(&input.entityWorld, state.m_orientation, state.m_position);
    input.entityVelocity = state.GetVelocity();
    // The step is taken for the entity at its position, so turrets in different places may advance
    // by different amounts in the same frame.
    input.dt = coTimeManager_GetLocalTimeStepAt(turret.entityId, state.m_position, 0);
    input.physicsFlags = physics->m_physicsFlags;
    input.drivenByPeer = (physics->m_networkFlags & aiPhysicsNetworkFlag_Remote) != 0;
    // The cast brings the word 0xffffffff back as -1, the value that stands for no local player.
    input.localPlayer = int32_t(Word(constants, kConstLocalPlayer));
    input.turretClock = FloatWord(constants, kConstTurretClock);
    input.networkGame = Word(constants, kConstNetworkGame) != 0;
    input.modifier41 = Word(constants, kConstModifier41) != 0;
    input.modifier40 = Word(constants, kConstModifier40) != 0;
    input.playerMansGuns = Word(constants, kConstLimitedFlight) != 0;
    // The constant's size is checked before six floats are read from it. If a check fails, the
    // gunner's point and direction keep the zeros of the initialisation above.
    if (turret.kind == aiTurretKind_Aircraft && input.playerMansGuns && dfConstants_IsInitialised() &&
        dfConstants_IsValid(kGunnerAimConstant) && dfConstants_GetSize(kGunnerAimConstant) >= 6 * sizeof(float))
    {
        const float* aim = static_cast<const float*>(dfConstants_Get(kGunnerAimConstant));
        input.gunnerPoint = maVector3D(aim[0], aim[1], aim[2]);
        input.gunnerDirection = maVector3D(aim[3], aim[4], aim[5]);
    }
    if (turret.kind == aiTurretKind_Aircraft)
        AI_TurretUpdateAircraft(turret, *properties, input, aiTurretPoster_GetPipe());
    else
        AI_TurretUpdate(turret, *properties, input, aiTurretPoster_GetPipe());
}

namespace
{
void JobRoutine(aiTurretHead* turret, void* physics, const uint32_t* constants)
{
    aiTurret_JobRoutine(turret, physics, constants);
}
} // namespace

void aiTurret_InstallJobRoutine()
{
    // Static because its address is handed over and must stay valid after the return. Starting
    // from the current routines keeps the other kernels as they are and replaces the turret entry
    // alone.
    static aiKernelRoutines installed;
    installed = aiJobKernels_GetRoutines();
    installed.turret = JobRoutine;
    aiJobKernels_SetRoutines(&installed);
}

namespace
{
// The turrets of a dead or dying carrier neither search nor turn.
void GroundTurretCallback(aiTurret* turret, const aiPhysics* physics)
{
    if (turret == nullptr)
        return;
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    // The owner is looked up anew on each call, since the record holds just an id. Unused records
    // carry -1 and are filtered out before the lookup.
    const aiEntity* owner = manager != nullptr && turret->entityId >= 0 ? manager->GetEntity(turret->entityId) : nullptr;
    if (owner == nullptr || owner->IsDeadOrDying())
        return;
    // The routine takes untyped pointers and reads the physics record as const, so casting the
    // const away leads to no write.
    aiTurret_JobRoutine(turret, const_cast<aiPhysics*>(physics),
                        dfConstants_IsInitialised() ? dfConstants_GetSmallTable() : nullptr);
}
} // namespace

void aiTurret_RegisterCallbacks()
{
    aiComponentDataClass_RegisterAll();
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
    {
        aiStreamSpec streams[4];
        const uint32_t count = aiExecuteTable_GetStreams(entry, streams);
        const int32_t type = aiExecuteTable_GetType(entry);
        const bool ground = type == aiEntityType_ComplexVehicle || type == aiEntityType_Ship ||
                            type == aiEntityType_TrainCarriage;
        // Accepts entries for ground carriers with exactly two streams, the turret first. Entries
        // that already have a callback are passed over, so a second call does not replace them.
        if (!ground || count != 2 || streams[0].component != aiEntityComponentType_Turret ||
            aiExecuteTable_HasCallback(entry))
            continue;
        aiCallbackSignature signature = {};
        // The typed pointer makes the compiler check the function's parameters before the cast
        // erases them. The two components below must be listed in that same order, turret and then
        // physics.
        void (*callback)(aiTurret*, const aiPhysics*) = &GroundTurretCallback;
        signature.callback = reinterpret_cast<dfFunction>(callback);
        signature.streamCount = 2;
        signature.components[0] = aiEntityComponentType_Turret;
        signature.layouts[0] = streams[0].layout;
        signature.components[1] = streams[1].component;
        signature.layouts[1] = streams[1].layout;
        aiExecuteTable_SetCallback(entry, signature);
    }
}

float aiTurrets_AdvanceClock(float frameStep, float timeScale)
{
    // Example: 119.99 plus a step of 0.02 at normal time scale wraps to 0.01. A time scale of 0
    // stops the clock and with it the change of firing slots. The clock advances even while the
    // constants are not ready to receive it.
    s_turretClock = std::fmod(s_turretClock + frameStep * timeScale, kClockWrap);
    if (dfConstants_IsInitialised())
        dfConstants_SetFloat(kConstTurretClock, s_turretClock);
    return s_turretClock;
}

void aiTurrets_ResetClock()
{
    // The constant is reset along with the variable, so that jobs do not go on with the old time
    // until the next advance.
    s_turretClock = 0.0f;
    if (dfConstants_IsInitialised())
        dfConstants_SetFloat(kConstTurretClock, 0.0f);
}
