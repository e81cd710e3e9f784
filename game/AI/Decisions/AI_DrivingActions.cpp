/*
 * Drives surface vehicles in two ways that share no state: one action writes throttle and steering
 * until its point is reached, the other writes the pose straight onto a cubic Bezier. An Init call
 * fills the record inside the action, and the update then reads that record each step and returns
 * 1 when it is over. A path ride first asks for its segment, waits while the answer is missing,
 * then advances the curve parameter. Its query handle stays in the record until the release.
 */
#include "AI/Decisions/AI_DrivingActions.h"

#include <cmath>
#include <cstring>

#include "AI/Flight/AI_Control.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/Mission/AI_MovementPath.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Flight/AI_VectorHelpers.h"
#include "Maths/MA_Curve.h"
#include "Maths/MA_Scalar.h"

namespace
{
constexpr float kArrivalRadiusSq = 1.0f;
constexpr float kHeadingGains[3] = {5.0f, 1.0f, 0.5f};
constexpr float kDegreesToRadians = 0.017453292f;
// Below this squared length the curve's derivative counts as zero (2^-23).
constexpr float kTinyDerivativeSq = 1.1920929e-7f;

// The points are packed as three floats each, so index 3 reads floats 9 to 11 and the array must
// hold twelve.
maVector3D Point(const float* points, int32_t i)
{
    return maVector3D(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
}

// Builds a turn about the vertical from half the heading angle, w first. The direction's y is
// ignored, so a sloping curve does not pitch the vehicle. Direction (1, 0, 0) gives 90 degrees,
// hence w and y both about 0.707.
maQuaternion HeadingRotation(const maVector3D& direction)
{
    const float half = 0.5f * std::atan2(direction.x, direction.z);
    return maQuaternion(std::cos(half), 0.0f, std::sin(half), 0.0f);
}

void InitDrive(aiAction& action, const maVector3D& point, float speed, bool ship)
{
    action.m_update = aiActionType_DriveToPosition;
    aiAction_DriveToPosition& drive = action.As<aiAction_DriveToPosition>();
    // The clearing has to come first: further down it would wipe the point, speed and gains.
    std::memset(&drive, 0, sizeof(drive));
    drive.arrivalRadiusSq = kArrivalRadiusSq;
    drive.point[0] = point.x;
    drive.point[1] = point.y;
    drive.point[2] = point.z;
    drive.speed = speed;
    drive.slowDown = 0;
    aiPIDController_Init(drive.headingController, kHeadingGains[0], kHeadingGains[1], kHeadingGains[2]);
    aiPIDController_Init(drive.spareController, kHeadingGains[0], kHeadingGains[1], kHeadingGains[2]);
    drive.isShip = ship ? 1 : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// DriveToPosition

void aiAction_DriveToPosition_Init(aiAction& action, const maVector3D& point, float speed)
{
    InitDrive(action, point, speed, false);
}

void aiAction_DriveToPosition_InitShip(aiAction& action, const maVector3D& point, float speed)
{
    InitDrive(action, point, speed, true);
}

// Call it after an Init, which sets the flag back to 0.
void aiAction_DriveToPosition_SetSlowDown(aiAction& action, bool slowDown)
{
    action.As<aiAction_DriveToPosition>().slowDown = slowDown ? 1 : 0;
}

float aiAction_DriveToPosition_TurningDiameter(const aiAction& action, const aiPhysics& physics)
{
    if (action.As<aiAction_DriveToPosition>().isShip != 0)
    {
        const aiShipPhysicsProperties* ship = aiShipPhysics_GetProperties(physics);
        // A ship that cannot turn has no turning circle to test against.
        if (ship == nullptr || !(ship->MaxTurnRate > 0.0f))
            return 0.0f;
        // Speed over turn rate in radians is the radius of the circle. A ship with MaxSpeed 10 and
        // MaxTurnRate 5 degrees per second gets 10 / 0.0873, about 115, so a diameter of about
        // 229.
        return 2.0f * ship->MaxSpeed / (ship->MaxTurnRate * kDegreesToRadians);
    }
    const aiVehiclePhysicsProperties* vehicle = aiVehiclePhysics_GetProperties(physics);
    return vehicle != nullptr ? 2.0f * vehicle->MinTurningCircleRadius : 0.0f;
}

bool aiAction_DriveToPosition_Arrived(const aiAction_DriveToPosition& drive, const aiPhysicsState& state,
                                      float turningDiameter)
{
    const float dx = drive.point[0] - state.m_position.x;
    const float dy = drive.point[1] - state.m_position.y;
    const float dz = drive.point[2] - state.m_position.z;
    const float h = dx * dx + dz * dz;
    // The arrival radius is tested first, so that a turning circle smaller than it cannot keep
    // a vehicle circling its point.
    if (h < drive.arrivalRadiusSq)
        return true;
    // The factor in the last test is capped at 1, so beyond a full diameter that test could not
    // pass. A diameter of 0 always leaves here, and only the arrival radius counts.
    if (h > turningDiameter * turningDiameter)
        return false;
    const float m = std::sqrt(h);
    const maVector3D nose = aiVector_Nose(state.m_orientation);
    const float facing = (nose.x * dx + nose.y * dy + nose.z * dz) / m;
    // The more the point lies off the nose, the sooner it counts as reached. With a diameter of 20
    // and the point 10 away on the level, dead ahead gives 20 x 0 and the drive goes on; abeam
    // gives 20 x 1, and 10 < 20 ends it. The cap keeps a point behind from counting beyond one
    // diameter.
    return m < turningDiameter * maMin(1.0f - facing, 1.0f);
}

int32_t aiAction_DriveToPosition_Step(aiAction& action, const aiPhysics& physics, aiVehicleControls& controls,
                                      float turningDiameter, float dt)
{
    aiAction_DriveToPosition& drive = action.As<aiAction_DriveToPosition>();
    const aiPhysicsState& state = physics.m_trajectory;
    if (aiAction_DriveToPosition_Arrived(drive, state, turningDiameter))
    {
        controls.throttle = aiControl_Throttle(physics, 0.0f);
        controls.steering = 0.0f;
        return 1;
    }
    const maVector3D point(drive.point[0], drive.point[1], drive.point[2]);
    maVector3D toPoint;
    maVector3D::Subtract(&toPoint, point, state.m_position);
    const maVector3D local = aiVector_ToLocal(state.m_orientation, toPoint);
    // The angle lies between -pi and pi, 0 being dead ahead. A local offset of (10, 0, 10) gives
    // about 0.785.
    const float steering = std::atan2(local.x, local.z);
    controls.steering = steering;
    aiPIDController_AddSample(drive.headingController, steering, dt);

    float wanted = drive.speed;
    const float distance = maVector3D::Length(toPoint);
    // With 12 m left and a speed of 20 m/s, the wanted speed becomes 12 m/s and shrinks further as
    // the point comes closer.
    if (drive.slowDown != 0 && state.m_speed > distance)
        wanted = distance;
    controls.throttle = aiControl_Throttle(physics, wanted);
    return 0;
}

int32_t aiAction_DriveToPosition_Update(aiAction& action, const aiActionContext& context)
{
    // Without physics or controls the drive could never progress, so it ends instead of running
    // forever.
    if (context.surfacePhysics == nullptr || context.vehicleControls == nullptr)
        return 1;
    const aiPhysics& physics = *context.surfacePhysics;
    return aiAction_DriveToPosition_Step(action, physics, *context.vehicleControls,
                                         aiAction_DriveToPosition_TurningDiameter(action, physics), context.timeStep);
}

// ---------------------------------------------------------------------------
// DriveAlongPath

aiCurveStep aiCurve_Step(const float* points, float t, float speed, float dt)
{
    const maVector3D p0 = Point(points, 0);
    const maVector3D p1 = Point(points, 1);
    const maVector3D p2 = Point(points, 2);
    const maVector3D p3 = Point(points, 3);
    aiCurveStep step;
    maCubicBezier_Evaluate(&step.position, p0, p1, p2, p3, t);
    maVector3D derivative;
    maCubicBezier_EvaluateTangent(&derivative, p0, p1, p2, p3, t);
    // The derivative's length is the distance covered per unit of t, which turns a distance into a
    // parameter step: speed 10 over 0.1 s with a length of 50 advances t by 0.02. The returned
    // position belongs to the old t.
    float lengthSq = maVector3D::LengthSquared(derivative);
    if (lengthSq < kTinyDerivativeSq)
    {
        // A control point on an end: the derivative vanishes there, so go by the chord.
        maVector3D::Subtract(&derivative, p3, p0);
        lengthSq = maVector3D::LengthSquared(derivative);
    }
    // Still tiny after the chord was tried means that both ends coincide, so there is no direction
    // to face.
    step.hasHeading = lengthSq >= kTinyDerivativeSq;
    step.orientation = step.hasHeading ? HeadingRotation(derivative) : maQuaternion_Identity;
    // A segment of no length is over at once.
    step.nextT = step.hasHeading ? t + speed * dt / std::sqrt(lengthSq) : 1.0f;
    return step;
}

ivResult aiPathSegment_Ask(int32_t segmentId)
{
    // The sign test must precede the division, because -1 / 2 is 0 in C++ and would ask for path
    // 0. Ids 6 and 7 both ask for path 3.
    return segmentId < 0 ? ivResult_None : aiQueryInvoke::GetMovementPath(segmentId / 2);
}

bool aiPathSegment_Read(ivResult handle, int32_t segmentId, float controlPoints[12], bool* known)
{
    *known = false;
    const uint8_t* data = handle != ivResult_None ? ivResult_GetData(handle) : nullptr;
    if (data == nullptr)
        return segmentId < 0; // nothing was asked for no segment
    aiMovementPath stored;
    std::memcpy(&stored, data, sizeof(stored));
    // The answer is in but names no path: true is returned with known still false, and the control
    // points stay unwritten.
    if (stored.IsNone() || std::isnan(stored.Spline.start.x))
        return true;
    // The low bit holds the direction, so id 7 rides path 3 from its end to its start.
    const aiMovementPath path = (segmentId & 1) != 0 ? stored.GetReversed() : stored;
    const maVector3D* points[4] = {&path.Spline.start, &path.Spline.control1, &path.Spline.control2, &path.Spline.end};
    for (int32_t i = 0; i < 4; ++i)
    {
        controlPoints[3 * i] = points[i]->x;
        controlPoints[3 * i + 1] = points[i]->y;
        controlPoints[3 * i + 2] = points[i]->z;
    }
    *known = true;
    return true;
}

void aiAction_DriveAlongPath_Init(aiAction& action, int32_t segmentId, float speed)
{
    action.m_update = aiActionType_DriveAlongPath;
    // Ties the segment handle to the action's clean-up.
    action.m_destruct = aiActionCleanUp_SegmentQuery;
    aiAction_DriveAlongPath& ride = action.As<aiAction_DriveAlongPath>();
    ride.speed = speed;
    ride.segmentId = segmentId;
    ride.segmentResult = ivResult_None;
    ride.t = 0.0f;
}

int32_t aiAction_DriveAlongPath_Update(aiAction& action, const aiActionContext& context)
{
    aiAction_DriveAlongPath& ride = action.As<aiAction_DriveAlongPath>();
    // The first call only asks, and reading starts with the next one. A negative id skips the
    // asking; the read then reports it as answered but unknown, which ends the ride.
    if (ride.segmentResult == ivResult_None && ride.segmentId >= 0)
    {
        ride.segmentResult = aiPathSegment_Ask(ride.segmentId);
        return 0;
    }
    // Tested before the curve is evaluated, so t never goes into it at 1 or above. The ride ends
    // in the call after the one that carried t to 1.
    if (ride.t >= 1.0f)
        return 1;
    float controlPoints[12];
    bool known = false;
    if (!aiPathSegment_Read(ride.segmentResult, ride.segmentId, controlPoints, &known))
        return 0; // not answered yet: the vehicle stays where it is
    // An unknown segment has no curve to ride (its points would put the vehicle at the origin).
    if (!known || context.surfacePhysics == nullptr)
        return 1;
    const aiCurveStep step = aiCurve_Step(controlPoints, ride.t, ride.speed, context.timeStep);
    aiPhysicsState& state = context.surfacePhysics->m_trajectory;
    state.m_position = step.position;
    // Without a heading the vehicle keeps the orientation it had.
    if (step.hasHeading)
        state.m_orientation = step.orientation;
    ride.t = step.nextT;
    return 0;
}

void aiAction_DriveAlongPath_Release(aiAction& action)
{
    // A reference, so that the release works on the record's own handle and not on a copy.
    ivResult& handle = action.As<aiAction_DriveAlongPath>().segmentResult;
    if (handle != ivResult_None)
        ivResult_Release(&handle);
}
