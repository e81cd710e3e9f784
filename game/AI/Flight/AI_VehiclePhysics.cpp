/*
 * Moves ground vehicles one step at a time: the throttle changes the speed, the speed bounds the
 * turn, the turned nose carries the position, and the ground plane then corrects height and
 * attitude. Simple vehicles aim their turrets after that, and dying ones only run a timer. The
 * callbacks fetch properties and local time step and pass them to step functions that work on
 * plain arguments. A record has to be reset before its first step, because the reset fills in the
 * speed limit, clamp flag and ground values the steps read. The registration at the end binds
 * these callbacks, and the train and ship ones, to the execute table.
 */
#include "AI/Flight/AI_VehiclePhysics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_Entity.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/World/AI_TimeManager.h"
#include "Maths/MA_Scalar.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_TurretProperties.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// Data-flow constant whose bytes are read as an array of aiTurretProperties; the row of a turret
// slot is an index into that array.
constexpr uint32_t kTurretRowsConstant = 58;
constexpr uint32_t kPhysicsFlag_KeepMoving = 0x80; // counts as moving while set

// Lays the vehicle onto the ground: height from the ground query, attitude eased towards the
// ground plane with the nose kept.
void FollowGround(aiVehiclePhysics& record, float dt)
{
    aiPhysicsState& state = record.m_common.m_trajectory;
    // The height is taken over at once, without easing, and before the early return below, so it
    // is right even when the attitude has to stay.
    state.m_position.y = record.m_groundHeight;
    maVector3D normal;
    // A ground normal too short to normalise falls back to straight up, which treats the ground as
    // level.
    maVector3D::SafeNormalised(&normal, record.m_groundNormal, maVector3D(0.0f, 1.0f, 0.0f));
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    const float along = maVector3D::Dot(nose, normal);
    // Removes the part of the nose that points along the normal, leaving its projection on the
    // ground plane. Heading is kept while pitch follows the slope.
    const maVector3D onGround(nose.x - normal.x * along, nose.y - normal.y * along, nose.z - normal.z * along);
    // A nose along the normal has no direction on the ground: the attitude stays.
    if (maVector3D::LengthSquared(onGround) < maEpsilon23)
        return;
    maVector3D forward;
    maVector3D::Normalised(&forward, onGround);
    maQuaternion target;
    maQuaternion_FromForwardAndUp(&target, forward, normal, state.m_orientation);
    // Closes a share of 3 * dt of the remaining angle: at dt 0.1 that is 30 percent per step. The
    // cap at 1 keeps a step longer than a third of a second from swinging past the target. The
    // current orientation is copied because it is also the output.
    maQuaternion_Slerp(&state.m_orientation, std::min(3.0f * dt, 1.0f), maQuaternion(state.m_orientation), target);
}

// Gives the turret table and its row count. The count is zeroed first, so each failure returns
// null together with 0 rows.
const aiTurretProperties* TurretRows(uint32_t* count)
{
    *count = 0;
    if (!dfConstants_IsInitialised() || !dfConstants_IsValid(kTurretRowsConstant))
        return nullptr;
    const uint32_t size = dfConstants_GetSize(kTurretRowsConstant);
    // A size that is not a whole number of rows means the data does not match this struct, so the
    // table is refused as a whole.
    if (size % uint32_t(sizeof(aiTurretProperties)) != 0)
        return nullptr;
    *count = size / uint32_t(sizeof(aiTurretProperties));
    return static_cast<const aiTurretProperties*>(dfConstants_Get(kTurretRowsConstant));
}

} // namespace

// ---------------------------------------------------------------------------
// Shared helpers

float aiSurfacePhysics_LocalTimeStep(const aiPhysics& head)
{
    return coTimeManager_GetLocalTimeStepAt(int32_t(head.m_entityId), head.m_trajectory.m_position, 0);
}

// The turn is the right-hand factor, which makes it act in the vehicle's own frame: on a slope the
// vehicle turns about its tilted up axis, not the world's.
void aiSurfacePhysics_TurnAboutUp(maQuaternion& orientation, float angle)
{
    maQuaternion turn;
    maQuaternion_FromAxisAngle(&turn, maRotationAboutAxis{angle, maVector3D(0.0f, 1.0f, 0.0f)});
    maQuaternion_Multiply(&orientation, maQuaternion(orientation), turn);
}

// Uses the orientation as it is now, so a turn has to be applied before this call to affect the
// same step. A negative speed moves backwards along the nose.
void aiSurfacePhysics_MoveAlongNose(aiPhysicsState& state, float speed, float dt)
{
    maVector3D nose;
    maQuaternion_GetZAxis(&nose, state.m_orientation);
    state.m_position.x += nose.x * speed * dt;
    state.m_position.y += nose.y * speed * dt;
    state.m_position.z += nose.z * speed * dt;
    state.m_speed = speed;
}

// ---------------------------------------------------------------------------
// Properties

const aiVehiclePhysicsProperties* aiVehiclePhysics_GetProperties(const aiPhysics& head)
{
    const aiPhysicsPropertiesArchive* archive = aiPhysicsPropertiesArchive::GetCurrent();
    return archive != nullptr ? archive->GetVehiclePhysicsProperties(head) : nullptr;
}

const aiShipPhysicsProperties* aiShipPhysics_GetProperties(const aiPhysics& head)
{
    const aiPhysicsPropertiesArchive* archive = aiPhysicsPropertiesArchive::GetCurrent();
    return archive != nullptr ? archive->GetShipPhysicsProperties(head.m_propertiesIndex) : nullptr;
}

const aiTrainPhysicsProperties* aiTrainPhysics_GetProperties(const aiPhysics& head)
{
    const aiPhysicsPropertiesArchive* archive = aiPhysicsPropertiesArchive::GetCurrent();
    return archive != nullptr ? archive->GetTrainPhysicsProperties(head) : nullptr;
}

// ---------------------------------------------------------------------------
// Resets

void aiVehiclePhysics_Reset(aiVehiclePhysics& record, const aiEntity& entity)
{
    std::memset(&record, 0, sizeof(record));
    // The common head has to be set up before the properties are looked up below, since the lookup
    // reads it.
    aiPhysics_Reset(record.m_common, entity, nullptr);
    record.m_dyingState = aiVehicleDyingState_Alive;
    record.m_ids[0] = record.m_ids[1] = record.m_ids[2] = -1;
    // This request and m_moving together make the first steps follow the ground even if the
    // vehicle never drives off.
    record.m_groundRequest = 1;
    // Until a ground query refreshes it, the entity's own height stands in, so a clamped first
    // step does not pull the vehicle to height 0.
    record.m_groundHeight = entity.position.y;
    record.m_groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
    record.m_clampToTerrain = 1;
    record.m_maxSpeed = 0.0f;
    record.m_dyingTimer = 0.0f;
    record.m_moving = 1;
    if (const aiVehiclePhysicsProperties* properties = aiVehiclePhysics_GetProperties(record.m_common))
    {
        record.m_clampToTerrain = properties->ClampToTerrain ? 1 : 0;
        record.m_maxSpeed = properties->MaxSpeed;
    }
}

// Writes all five slots whatever the count, so no slot keeps an old angle or row. With 2 rows,
// slots 0 and 1 take them and slots 2 to 4 get -1; with 7 rows the first five are used after a
// warning.
uint32_t aiSimpleVehiclePhysics_SetTurrets(aiSimpleVehiclePhysics& record, const char* name, const int32_t* rows,
                                           uint32_t count)
{
    if (count > aiSimpleVehicle_MaxTurrets)
        crLog_Warning("[%s] has too many turrets for a simple vehicle. It has %d when only %d are allowed",
                      name != nullptr ? name : "", int(count), int(aiSimpleVehicle_MaxTurrets));
    const uint32_t used = std::min(count, aiSimpleVehicle_MaxTurrets);
    for (uint32_t i = 0; i < aiSimpleVehicle_MaxTurrets; ++i)
        record.m_turrets[i] = {0.0f, 0.0f, i < used && rows != nullptr ? rows[i] : -1};
    return used;
}

void aiSimpleVehiclePhysics_Reset(aiSimpleVehiclePhysics& record, const aiEntity& entity, const int32_t* turretRows,
                                  uint32_t turretCount)
{
    aiVehiclePhysics_Reset(record.m_vehicle, entity);
    aiSimpleVehiclePhysics_SetTurrets(record, entity.GetName(), turretRows, turretCount);
}

// ---------------------------------------------------------------------------
// Steps

void aiVehiclePhysics_Step(aiVehiclePhysics& record, const aiVehicleControls& controls,
                           const aiVehiclePhysicsProperties* properties, float dt)
{
    // A frozen vehicle leaves before m_groundRequest is cleared, so a pending request is still
    // there when it thaws.
    if (properties == nullptr || (record.m_common.m_physicsFlags & aiPhysicsFlag_Frozen) != 0)
        return;
    aiPhysicsState& state = record.m_common.m_trajectory;
    const float throttle = controls.throttle;
    // The throttle's sign picks the rate and its size scales it. At speed 10 with throttle -0.5,
    // MaxDeceleration 4 and dt 0.1, the new speed is 10 - 0.2 = 9.8. Throttle 0 leaves the speed
    // unchanged, apart from the clamp.
    const float rate = throttle <= 0.0f ? properties->MaxDeceleration : properties->MaxAcceleration;
    // The forward limit comes from the record, not the properties, so it can differ per vehicle;
    // the reverse limit comes from the properties.
    const float speed = maClamp(state.m_speed + rate * dt * throttle, -properties->MaxReverseSpeed, record.m_maxSpeed);

    // Without a turn-on-spot rate a stopped or reversing vehicle cannot turn.
    if (properties->TurnOnSpotRate > 0.0f || speed > 0.0f)
    {
        const float radius = properties->MinTurningCircleRadius;
        // Without a turning circle the speed sets no limit.
        const float byCircle = radius > 0.0f ? speed / radius : std::fabs(controls.steering);
        // The larger of the two turn rates counts. Speed 10 on a radius of 5 allows 2 radians per
        // second, so at dt 0.1 a steering of 3 is cut from 0.3 to 0.2 radians. In reverse the
        // circle's rate is negative and the on-spot rate wins, which keeps the limit positive.
        const float limit = std::max(properties->TurnOnSpotRate, byCircle) * dt;
        aiSurfacePhysics_TurnAboutUp(state.m_orientation, maClamp(controls.steering * dt, -limit, limit));
    }
    aiSurfacePhysics_MoveAlongNose(state, speed, dt);

    const bool moving = std::fabs(speed) > 0.001f || (record.m_common.m_physicsFlags & kPhysicsFlag_KeepMoving) != 0;
    // m_moving still holds the previous step's value here, which gives a vehicle that has just
    // stopped one more ground step. After that a standing vehicle is left alone until it moves or
    // a request is set.
    if (record.m_clampToTerrain != 0 && (moving || record.m_moving != 0 || record.m_groundRequest != 0))
        FollowGround(record, dt);
    record.m_groundRequest = 0;
    record.m_moving = moving ? 1 : 0;
}

void aiSimpleVehiclePhysics_Step(aiSimpleVehiclePhysics& record, const aiSimpleVehicleControls& controls,
                                 const aiVehiclePhysicsProperties* properties, const aiTurretProperties* rows,
                                 uint32_t rowCount, float dt)
{
    // An early return in the vehicle step ends only that step; the turrets below are still turned.
    aiVehiclePhysics_Step(record.m_vehicle, controls.m_vehicle, properties, dt);
    for (uint32_t i = 0; i < aiSimpleVehicle_MaxTurrets; ++i)
    {
        aiVehicleTurretSlot& slot = record.m_turrets[i];
        // Rows outside the published table count as no turret.
        if (rows == nullptr || slot.row < 0 || uint32_t(slot.row) >= rowCount)
            continue;
        const aiTurretProperties& row = rows[slot.row];
        const aiVehicleTurretInput& input = controls.m_turrets[i];
        // The input scales the row's rate: input 0.5 at rate 2 and dt 0.1 adds 0.1. The bounds are
        // sorted because a row may hold them in either order, and the clamp needs the lower one
        // first.
        slot.pitch = maClamp(slot.pitch + dt * input.pitch * row.pitchRate, std::min(row.topBound, row.bottomBound),
                             std::max(row.topBound, row.bottomBound));
        slot.yaw = maClamp(slot.yaw + dt * input.yaw * row.yawRate, std::min(row.leftBound, row.rightBound),
                           std::max(row.leftBound, row.rightBound));
    }
}

// Acts only in the burning-out state, which has to be set from outside, as the reset leaves the
// vehicle alive. With dt 0.1 the timer passes 0.55 on the sixth step; done is final here.
void aiVehiclePhysics_StepDying(aiVehiclePhysics& record, float dt)
{
    if (record.m_dyingState != aiVehicleDyingState_BurningOut)
        return;
    record.m_dyingTimer += dt;
    if (record.m_dyingTimer >= aiVehicle_BurnOutTime)
        record.m_dyingState = aiVehicleDyingState_Done;
}

// ---------------------------------------------------------------------------
// Callbacks

void aiVehiclePhysics_Update(aiVehiclePhysics* record, const aiVehicleControls* controls)
{
    aiVehiclePhysics_Step(*record, *controls, aiVehiclePhysics_GetProperties(record->m_common),
                          aiSurfacePhysics_LocalTimeStep(record->m_common));
}

void aiSimpleVehiclePhysics_Update(aiSimpleVehiclePhysics* record, const aiSimpleVehicleControls* controls)
{
    uint32_t rowCount = 0;
    const aiTurretProperties* rows = TurretRows(&rowCount);
    aiSimpleVehiclePhysics_Step(*record, *controls, aiVehiclePhysics_GetProperties(record->m_vehicle.m_common), rows,
                                rowCount, aiSurfacePhysics_LocalTimeStep(record->m_vehicle.m_common));
}

void aiVehiclePhysics_UpdateDying(aiVehiclePhysics* record)
{
    aiVehiclePhysics_StepDying(*record, aiSurfacePhysics_LocalTimeStep(record->m_common));
}

namespace
{
// Describes a typed callback to the table, which stores it as a plain function pointer. The cast
// drops the parameter types, so the layout names must be listed in parameter order: physics first,
// then controls.
template <class... Records>
aiCallbackSignature Signature(void (*callback)(Records*...), std::initializer_list<const char*> layouts)
{
    aiCallbackSignature signature = {};
    signature.callback = reinterpret_cast<dfFunction>(callback);
    signature.streamCount = uint32_t(layouts.size());
    uint32_t s = 0;
    for (const char* layout : layouts)
    {
        signature.components[s] = s == 0 ? aiEntityComponentType_Physics : aiEntityComponentType_Controls;
        signature.layouts[s] = aiComponentDataClass_Register(layout);
        ++s;
    }
    return signature;
}
} // namespace

void aiVehiclePhysics_RegisterCallbacks()
{
    aiComponentDataClass_RegisterAll();
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
    {
        aiStreamSpec streams[4];
        const uint32_t count = aiExecuteTable_GetStreams(entry, streams);
        // Entries with a routine of their own keep it.
        if (aiExecuteTable_GetGroup(entry) != 3 || count == 0 ||
            streams[0].component != aiEntityComponentType_Physics || aiExecuteTable_HasCallback(entry))
            continue;
        const int32_t type = aiExecuteTable_GetType(entry);
        // The physics layout name is taken from the entry itself, while the controls names are
        // spelled out below. The stream counts tested there match the callbacks' parameter counts.
        const char* physics = aiComponentDataClass_GetName(streams[0].layout);
        aiCallbackSignature signature = {};
        if (type == aiEntityType_ComplexVehicle && count == 2)
            signature = Signature(&aiVehiclePhysics_Update, {physics, "aiVehicleControls"});
        else if (type == aiEntityType_SimpleVehicle && count == 2)
            signature = Signature(&aiSimpleVehiclePhysics_Update, {physics, "aiSimpleVehicleControls"});
        else if (type == aiEntityType_DyingVehicle && count == 1)
            signature = Signature(&aiVehiclePhysics_UpdateDying, {physics});
        else if ((type == aiEntityType_TrainLocomotive || type == aiEntityType_TrainCarriage) && count == 1)
            signature = Signature(&aiTrainCarriagePhysics_Update, {physics});
        else if (type == aiEntityType_Ship && count == 2)
            signature = Signature(&aiShipPhysics_Update, {physics, "aiVehicleControls"});
        else if (type == aiEntityType_DyingShip && count == 1)
            signature = Signature(&aiShipPhysics_UpdateDying, {physics});
        else
            continue;
        aiExecuteTable_SetCallback(entry, signature);
    }
}
