/*
 * Turns the player's position and orientation into extra pitch and bank that lead the aircraft
 * back into a zone. Steer is the entry for a frame: it brings the centre up to date, clears the
 * demands and then adds the ceiling, floor and ring corrections, which can sum to more than one of
 * them gives alone. Each correction is twice a band fraction at most. The ring and ceiling
 * fractions are kept for the next call, which compares them with its own to find the moment a
 * warning is due.
 */
#include "AI/Mission/AI_TurnaroundZonePlacement.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityUpdate.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Maths/MA_Geometry.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "AI/Events/AI_SoundHooks.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
// The dataflow switch that sends the zones' steering through the player AI steering.
constexpr uint32_t kAISteeringSwitch = 51;

// Zero counts as positive, so a correction multiplied by the sign does not vanish when the
// component is exactly 0.
float Sign(float value)
{
    return value < 0.0f ? -1.0f : 1.0f;
}

// The player AI steering: bank towards the point's side and pitch towards its height in the
// player's frame, each at most the strength.
void SteerTowards(const aiTurnaroundPlayerFrame& player, const maVector3D& point, float strength,
                  aiTurnaroundDemands& demands)
{
    maVector3D direction;
    maVector3D::Subtract(&direction, point, player.position);
    maVector3D::SafeNormalised(&direction, direction, player.forward);
    // The dot product is the sine of the angle off the nose: a point 30 degrees to the right gives
    // 0.5, so a strength of 2 adds 1 to the bank.
    demands.bank += strength * maVector3D::Dot(direction, player.right);
    // A positive pitch correction lowers the nose.
    demands.pitch -= strength * maVector3D::Dot(direction, player.up);
}

// A point ahead of the player on its horizontal heading.
maVector3D PointAhead(const aiTurnaroundPlayerFrame& player)
{
    // The point is level with the player, so steering towards it brings a diving or climbing nose
    // back to the horizon. Its distance hardly matters, because SteerTowards uses only the
    // direction.
    maVector3D heading(player.forward.x, 0.0f, player.forward.z);
    maVector3D::SafeNormalised(&heading, heading, maVector3D(0.0f, 0.0f, 1.0f));
    constexpr float kAheadDistance = 500.0f;
    return maVector3D(player.position.x + heading.x * kAheadDistance, player.position.y,
                      player.position.z + heading.z * kAheadDistance);
}
} // namespace

float aiTurnaroundZone_BandFraction(float value, float inner, float outer)
{
    // A band of no width is crossed at once: full strength.
    if (outer == inner)
        return 1.0f;
    // A value of 130 in a band from 100 to 200 gives 0.3; values outside the band are held at 0 or
    // 1.
    return std::clamp((value - inner) / (outer - inner), 0.0f, 1.0f);
}

void aiTurnaroundZone::InitFromPlacement(const aiTurnaroundZonePlacement& placement)
{
    aiScriptedObject::InitFromPlacement(placement);
    shape = placement.Shape;
    capsuleStart = placement.CapsuleStart;
    capsuleEnd = placement.CapsuleEnd;
    rectangleSize = placement.RectangleSize;
    rectangleSize.y = 0.0f;
    centre = placement.GetPosition();
    innerRadius = placement.InnerRadius;
    outerRadius = placement.OuterRadius;
    innerHeight = placement.InnerHeight;
    outerHeight = placement.OuterHeight;
    innerFloor = placement.InnerFloor;
    outerFloor = placement.OuterFloor;
    // The id is not looked up here. Until UpdateCentre resolves it the zone uses the placement's
    // own position, and -1 leaves it there for good.
    pendingCentre = placement.CentreOn;
}

void aiTurnaroundZone::SetCentreOn(int32_t placementId)
{
    // The centre itself is not touched, so with an id of -1 the zone stays where the followed
    // entity last put it.
    centreMode = 0;
    centreEntity = -1;
    pendingCentre = placementId;
}

void aiTurnaroundZone::UpdateCentre()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    if (pendingCentre != -1)
    {
        const aiEntity* entity = manager != nullptr ? manager->FindEntityByPlacementId(pendingCentre) : nullptr;
        if (entity != nullptr)
        {
            centreMode = 1;
            centreEntity = entity->GetId();
        }
        else if (manager == nullptr || manager->GetEntityList(pendingCentre) == nullptr)
            crDebug_FatalError("aiTurnaroundZone had a 'CentreOn' value of %d, but this is neither an Entity nor an "
                               "EntityList\n",
                               pendingCentre);
        // An entity list is accepted, but what point of it to follow is not settled: the centre stays.
        pendingCentre = -1;
    }
    // A newly resolved entity moves the centre within the same call. The entity is fetched by id
    // every time rather than kept as a pointer; once it is gone the centre keeps its last
    // position.
    if (centreMode == 1)
    {
        const aiEntity* entity = manager != nullptr ? manager->GetEntity(centreEntity) : nullptr;
        if (entity != nullptr)
            centre = entity->GetPosition();
    }
}

float aiTurnaroundZone::ApplyCeiling(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands) const
{
    const maVector3D& p = player.position;
    // The negated test also holds for a height that is not a number, which then adds nothing.
    if (!(p.y > innerHeight))
        return 0.0f;
    const float k = aiTurnaroundZone_BandFraction(std::min(p.y, outerHeight), innerHeight, outerHeight);
    const maVector3D& r = player.right;
    // The right axis has unit length, so its horizontal and vertical squares add up to 1 and share
    // the correction between pitch and bank. With level wings and k 0.5 the pitch gets 1 and the
    // bank 0; with the right axis at y 0.5 the pitch gets 0.75 and the bank 0.25. The sign of up.y
    // reverses the pitch when the aircraft is inverted.
    demands.pitch += (r.x * r.x + r.z * r.z) * Sign(player.up.y) * 2.0f * k;
    demands.bank += r.y * r.y * Sign(r.y) * 2.0f * k;
    return k;
}

void aiTurnaroundZone::ApplyFloor(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands) const
{
    // Either floor at exactly -1 switches the whole band off, so -1 cannot serve as a real floor
    // height.
    if (innerFloor == -1.0f || outerFloor == -1.0f)
        return;
    const maVector3D& p = player.position;
    if (!(p.y < innerFloor))
        return;
    // The band runs downwards: the fraction of the way from the inner floor to the outer one.
    const float k = aiTurnaroundZone_BandFraction(innerFloor - std::max(p.y, outerFloor), 0.0f, innerFloor - outerFloor);
    // At height 150 with floors 300 and 100, k is 150 / 200 = 0.75, a strength of 1.5. The point
    // steering replaces the direct corrections below and is not added to them.
    if (player.aiSteering)
    {
        SteerTowards(player, PointAhead(player), 2.0f * k, demands);
        return;
    }
    const maVector3D& r = player.right;
    demands.pitch -= (r.x * r.x + r.z * r.z) * Sign(player.up.y) * 2.0f * k;
    demands.bank -= r.y * r.y * Sign(r.y) * 2.0f * k;
}

maVector3D aiTurnaroundZone::NearestPoint(const maVector3D& position) const
{
    switch (shape)
    {
    case aiTurnaroundZoneShape_Capsule:
    {
        maVector3D axis;
        maVector3D::Subtract(&axis, capsuleEnd, capsuleStart);
        const float length = maVector3D::Length(axis);
        // A capsule whose ends coincide is a single point; returning here also avoids dividing by
        // a zero length.
        if (!(length > 0.0f))
            return capsuleStart;
        maVector3D direction(axis.x / length, axis.y / length, axis.z / length);
        maVector3D nearest;
        return *maRay_ClosestPoint(&nearest, capsuleStart, direction, length, position);
    }
    case aiTurnaroundZoneShape_Rectangle:
    {
        // Inside the rectangle the nearest point has the player's own x and z, so the ring
        // distance is 0. With centre x 0 and size 200, a player at x 130 gets the nearest x 100, a
        // distance of 30.
        const float halfX = rectangleSize.x * 0.5f;
        const float halfZ = rectangleSize.z * 0.5f;
        return maVector3D(std::clamp(position.x, centre.x - halfX, centre.x + halfX), centre.y,
                          std::clamp(position.z, centre.z - halfZ, centre.z + halfZ));
    }
    // For the cylinder, and for an unknown shape, the radii are measured from the centre.
    default: return centre;
    }
}

void aiTurnaroundZone::Steer(const aiTurnaroundPlayerFrame& player, aiTurnaroundDemands& demands)
{
    UpdateCentre();
    // Whatever the caller passed in is lost, so the demands hold this zone's result alone.
    demands = aiTurnaroundDemands();
    const float ceiling = ApplyCeiling(player, demands);
    ApplyFloor(player, demands);

    const maVector3D nearest = NearestPoint(player.position);
    maVector3D d;
    maVector3D::Subtract(&d, player.position, nearest);
    // Only the horizontal distance counts for the ring; height is left to the ceiling and floor
    // bands.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    float ring = 0.0f;
    if (distance > innerRadius)
    {
        maVector3D outward;
        maVector3D::SafeNormalised(&outward, d, maVector3D(0.0f, 0.0f, 0.0f));
        // Already heading back: no ring steering.
        if (!(maVector3D::Dot(outward, player.forward) < -0.5f))
        {
            // A player flying within 60 degrees of straight back skips this block and leaves ring
            // at 0. Turning outwards again beyond the warning fraction is then a new crossing and
            // repeats the voice line.
            ring = aiTurnaroundZone_BandFraction(std::min(distance, outerRadius), innerRadius, outerRadius);
            const float strength = 2.0f * ring;
            if (player.aiSteering)
                SteerTowards(player, player.tooLow ? PointAhead(player) : centre, strength, demands);
            else
            {
                // Turn towards the nearest point: bank to its side, and with the wings steep, pull
                // (or push) the nose round.
                maVector3D towards;
                maVector3D::Subtract(&towards, nearest, player.position);
                const maVector3D& r = player.right;
                // Example: the player is past the limit on +x, flying level along +z with right at
                // +x. The nearest point lies towards -x, so side is -1, and with ring 0.5 the bank
                // gets -1 and the pitch 0.
                const float side = Sign(towards.x * r.x + towards.z * r.z);
                demands.bank += side * Sign(player.up.y) * strength * (r.x * r.x + r.z * r.z);
                demands.pitch += side * Sign(r.y) * strength * r.y * r.y;
            }
        }
    }

    // Fractions of 0.14 and then 0.17 play the line; 0.17 and then 0.20 do not.
    if (ring > kWarningFraction && lastRingFraction < kWarningFraction)
        aiSound_PlayPilotBanterLine(kLeavingAreaLine, kLineValue);
    if (ceiling > kWarningFraction && lastCeilingFraction < kWarningFraction)
        aiSound_PlayPilotBanterLine(kTooHighLine, kLineValue);
    lastRingFraction = ring;
    lastCeilingFraction = ceiling;
}

void aiTurnaroundZone::SaveCheckpoint(aiCheckpointWriter& out) const
{
    int32_t centreOn = pendingCentre;
    if (centreMode == 1)
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const aiEntity* entity = manager != nullptr ? manager->GetEntity(centreEntity) : nullptr;
        // A followed entity that no longer exists is saved as -1, so the loaded zone follows
        // nothing.
        centreOn = entity != nullptr ? entity->GetPlacementID() : -1;
    }
    out.WriteInt(state);
    out.WriteInt(centreOn);
}

const char* aiTurnaroundZone::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t saved = in.ReadInt();
    return saved == 0 || saved == 1 ? nullptr : "the active state is neither 0 nor 1";
}

void aiTurnaroundZone::LoadCheckpoint(aiCheckpointReader in)
{
    state = in.ReadInt();
    pendingCentre = in.ReadInt();
    centreMode = 0;
    centreEntity = -1;
}

aiTurnaroundPlayerFrame aiTurnaroundZone_PlayerFrame(const aiEntity& player)
{
    aiTurnaroundPlayerFrame frame;
    frame.position = player.GetPosition();
    // Control scheme 2 takes only the axes from the camera; the position is the entity's in every
    // scheme.
    const maMatrix4x4 matrix =
        mePlayerProfile_GetFlightControls() == 2 ? gfxCamera_GetCameraTransform() : player.GetWorldMatrix();
    frame.right = maMatrix4x4_GetAxis(matrix, 0);
    frame.up = maMatrix4x4_GetAxis(matrix, 1);
    frame.forward = maMatrix4x4_GetAxis(matrix, 2);
    // Before the frame's constants are published there is no switch and no clearance.
    frame.aiSteering = dfConstants_IsValid(kAISteeringSwitch) &&
                       (uint32_t(dfConstants_GetInt(kAISteeringSwitch)) & 0xFFu) == 1u;
    const aiKnowledgeComplex* knowledge = aiKnowledge_GetComplex(player);
    // If either is lacking, tooLow stays false and the ring steers for the centre instead of a
    // level point ahead.
    if (knowledge != nullptr && dfConstants_IsValid(aiUpdateConstant_GroundClearance))
        frame.tooLow = knowledge->altitudeAboveGround < dfConstants_GetFloat(aiUpdateConstant_GroundClearance);
    return frame;
}
