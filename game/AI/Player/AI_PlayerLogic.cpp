/*
 * Converts the player's stick and button demands into flight controls. The callback
 * AI_PlayerLogicUpdate reads the option for simple controls, copies the Logic record into an
 * aiPlayerStickInput and hands it to aiPlayerLogic_Update. That function resets the controls and
 * fills them in one of three ways: levelling the aircraft, passing the sticks through, or shaping
 * them with the dead zone, circle-to-square and sharing functions. The fire bits are added last in
 * all three cases. aiPlayerLogic_Register has to install the callback in the table first.
 */
#include "AI/Player/AI_PlayerLogic.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Decisions/AI_Priorities.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_PlayerAircraftEntity.h"
#include "AI/Player/AI_PlayerFlightModel.h"
#include "Maths/MA_Quaternion.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"

namespace
{
// The callback table's entry of the player logic update.
constexpr uint32_t k_entryPlayerLogic = 21;
// m_physicsFlags bits: stronger attitude correction, softer wing correction.
constexpr uint32_t k_strongCorrection = 0x08;
// Quarters the wing correction of the attitude hold.
constexpr uint32_t k_softWings = 0x10;
// Fire bits of controlFlags.
constexpr uint32_t k_firePrimary = 0x10;
constexpr uint32_t k_fireSecondary = 0x20;

float PlayerLogicSign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// The correction that brings an axis back to the horizontal: 0 within 1e-4 of level.
float Correction(const maVector3D& axis, uint32_t physicsFlags)
{
    // c is the cosine of the axis's angle to the horizontal. At 60 degrees c is 0.5, giving 0.3
    // normally and 0.7 with the strong flag; at 30 degrees it is 0.866, giving 0.134 or 0.268. The
    // result has no sign, so the caller picks the direction from the axis's y.
    maVector3D flat;
    maVector3D::HorizontalDirection(&flat, axis, axis);
    const float c = maVector3D::Dot(axis, flat);
    if (c >= 0.9999f)
        return 0.0f;
    return (physicsFlags & k_strongCorrection) != 0 ? std::min(1.0f - c, 0.35f) * 2.0f : std::min(1.0f - c, 0.3f);
}

void BreakIfNaN(float value, const char* name)
{
    if (std::isnan(value))
        crDebug_FatalError("MA_BREAK_IF_NAN(%s) failed\n", name);
}
} // namespace

aiPlayerStickInput aiPlayerLogic_ReadInput(const aiPlayerLogic& logic)
{
    aiPlayerStickInput input;
    input.pitch = logic.pitch;
    input.yaw = logic.yaw;
    input.roll = logic.roll;
    input.throttle = logic.throttle;
    // The offsets are stored in the order pitch, roll, yaw, unlike the pitch, yaw, roll of the
    // sticks.
    input.pitchOffset = logic.steeringOffsets[0];
    input.rollOffset = logic.steeringOffsets[1];
    input.yawOffset = logic.steeringOffsets[2];
    input.firePrimary = logic.firePrimary;
    input.fireSecondary = logic.fireSecondary;
    input.attitudeHold = logic.attitudeHold;
    return input;
}

float aiPlayerLogic_YawDeadZone(float yaw)
{
    // Yaw up to 0.2 gives 0, and beyond that the factor grows linearly, so there is no jump at the
    // edge: 0.6 gives 0.6 * 0.5 = 0.3, and 1 stays 1.
    return yaw * std::clamp((std::fabs(yaw) - 0.2f) / 0.8f, 0.0f, 1.0f);
}

void aiPlayerLogic_CircleToSquare(float pitch, float roll, float* outPitch, float* outRoll)
{
    // Scales both axes by radius over larger axis, so the larger one becomes the radius and a full
    // diagonal reaches the corner. For pitch 0.6 and roll 0.8 the radius is 1, giving pitch 0.75
    // and roll 1. The tiny lower bound on the divisor keeps a centred stick at 0 instead of
    // dividing 0 by 0.
    const float t = std::sqrt(pitch * pitch + roll * roll);
    if (std::fabs(pitch) < std::fabs(roll))
    {
        *outPitch = std::clamp(pitch * t / std::max(std::fabs(roll), 1.1920929e-7f), -1.0f, 1.0f);
        *outRoll = PlayerLogicSign(roll) * std::min(t, 1.0f);
    }
    else
    {
        *outPitch = PlayerLogicSign(pitch) * std::min(t, 1.0f);
        *outRoll = std::clamp(roll * t / std::max(std::fabs(pitch), 1.1920929e-7f), -1.0f, 1.0f);
    }
}

void aiPlayerLogic_ShareYawThrottle(float* yaw, float* throttle)
{
    // A demand counts as held above 0.5. A held one fades the other: with yaw held, throttle 0.4
    // is multiplied by 1 - 0.1 * 4 = 0.6 and becomes 0.24, and at 0.25 or less it becomes 0. The
    // factor is 1 at exactly 0.5, so crossing the threshold causes no jump. Two held demands both
    // pass unchanged.
    const bool yawHeld = std::fabs(*yaw) > 0.5f;
    const bool throttleHeld = std::fabs(*throttle) > 0.5f;
    if (yawHeld && !throttleHeld)
        *throttle *= 1.0f - std::min((0.5f - std::fabs(*throttle)) * 4.0f, 1.0f);
    else if (throttleHeld && !yawHeld)
        *yaw *= 1.0f - std::min((0.5f - std::fabs(*yaw)) * 4.0f, 1.0f);
    else if (!yawHeld && !throttleHeld)
    {
        // With neither held only the larger survives; on a tie yaw is kept.
        if (std::fabs(*yaw) < std::fabs(*throttle))
            *yaw = 0.0f;
        else
            *throttle = 0.0f;
    }
}

void aiPlayerLogic_Update(const aiPlayerStickInput& input, const aiPhysics& physics, aiPlayerFlightControls& player,
                          bool simpleControls)
{
    aiFlightControls& controls = player.m_controls;
    // Attitude hold ignores the pitch and yaw sticks and all three offsets.
    if (input.attitudeHold != 0)
    {
        const maQuaternion& orientation = physics.m_trajectory.m_orientation;
        maVector3D forward;
        maVector3D right;
        maQuaternion_GetZAxis(&forward, orientation);
        maQuaternion_GetXAxis(&right, orientation);
        const float nose = Correction(forward, physics.m_physicsFlags);
        float wings = Correction(right, physics.m_physicsFlags);
        if ((physics.m_physicsFlags & k_softWings) != 0)
            wings *= 0.25f;
        aiFlightControls_Reset(controls);
        // The yaw field drives the bank and the roll field the rudder, as aiManoeuvre_SetAileron
        // and aiManoeuvre_SetRudder also show; hence the wing correction goes into yaw.
        controls.yaw = right.y < 0.0f ? wings : -wings;
        controls.pitch = forward.y < 0.0f ? -nose : nose;
        controls.roll = input.roll;
        controls.throttle = input.throttle;
    }
    else
    {
        aiFlightControls_Reset(controls);
        if (simpleControls)
        {
            // Simple controls take the sums as they are, with no dead zone, square mapping or
            // sharing.
            controls.yaw = std::clamp(input.yawOffset + input.yaw, -1.0f, 1.0f);
            controls.pitch = std::clamp(input.pitchOffset + input.pitch, -1.0f, 1.0f);
            controls.roll = std::clamp(input.rollOffset + input.roll, -1.0f, 1.0f);
            controls.throttle = input.throttle;
        }
        else
        {
            float yaw = aiPlayerLogic_YawDeadZone(input.yaw);
            float pitch = 0.0f;
            float roll = 0.0f;
            // The sums are clamped first, so each axis enters the mapping within -1..1. yawOffset
            // plays no part in this mode.
            aiPlayerLogic_CircleToSquare(std::clamp(input.pitchOffset + input.pitch, -1.0f, 1.0f),
                                         std::clamp(input.rollOffset + input.roll, -1.0f, 1.0f), &pitch, &roll);
            float throttle = input.throttle;
            aiPlayerLogic_ShareYawThrottle(&yaw, &throttle);
            // Clamping does not remove a NaN, since its comparisons are all false, so the shaped
            // values are tested before they reach the controls.
            BreakIfNaN(yaw, "normYaw");
            BreakIfNaN(pitch, "normPitch");
            BreakIfNaN(roll, "normRoll");
            controls.yaw = yaw;
            controls.pitch = pitch;
            controls.roll = roll;
            controls.throttle = throttle;
        }
    }
    controls.m_guideGain = 0.0f;
    // The bits are set after the Reset calls of the branches above, so neither can undo them.
    if (input.firePrimary != 0)
        controls.controlFlags |= k_firePrimary;
    if (input.fireSecondary != 0)
        controls.controlFlags |= k_fireSecondary;
}

void AI_PlayerLogicUpdate(void* logic, void* physics, void* controls)
{
    const aiFlightEnvironment environment = aiFlightEnvironment_Published();
    // Only the low byte counts, and only the value 1 selects simple controls.
    const bool simple = (environment.Word(aiUpdateConstant_FlightControls) & 0xFFu) == 1u;
    aiPlayerLogic_Update(aiPlayerLogic_ReadInput(*aiPlayerLogic_OfRecord(static_cast<const void*>(logic))),
                         *static_cast<const aiPhysics*>(physics), *static_cast<aiPlayerFlightControls*>(controls),
                         simple);
}

void aiPlayerLogic_Register()
{
    // Must start zeroed, because streamCount doubles as the index of the next free slot.
    aiCallbackSignature signature = {};
    signature.callback = reinterpret_cast<dfFunction>(&AI_PlayerLogicUpdate);
    // Same order as the parameters of AI_PlayerLogicUpdate. Those are void pointers, so the
    // compiler would not notice a swapped pair.
    const std::pair<aiEntityComponentType, const char*> streams[] = {
        {aiEntityComponentType_Logic, "aiLogicPlayer"},
        {aiEntityComponentType_Physics, "aiPhysics"},
        {aiEntityComponentType_Controls, "aiPlayerFlightControls"}};
    for (const auto& [component, layout] : streams)
    {
        signature.components[signature.streamCount] = component;
        signature.layouts[signature.streamCount] = aiComponentDataClass_Register(layout);
        ++signature.streamCount;
    }
    aiExecuteTable_SetCallback(k_entryPlayerLogic, signature);
}

void aiPlayerLogic_Unregister()
{
    // An empty signature takes the callback out of the entry.
    aiExecuteTable_SetCallback(k_entryPlayerLogic, {});
}
