#pragma once
// The arcade flight model of computer-controlled aircraft: the controls ask for roll, pitch and
// yaw rates as fractions of the type's maxima, the rates approach them under acceleration and
// deceleration limits, small-angle quaternions turn the orientation, the scalar speed follows
// the throttle with gravity acting through the climb angle, and the position moves along the
// nose. On top come guidance toward a guide point or path, an avoidance push from up to four
// neighbours, the push out of the ground at the gear, contrail requests, sway and jolts.
//
// Everything a step reads besides its own records comes through an aiFlightEnvironment: the
// frame constants, the flight-properties rows and the path lookup. The job callbacks build one
// from the published dataflow constants; tests and benchmarks build their own.

#include <cstdint>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_Vector.h"

struct aiPlayerControlValues;
struct aiSpeedMatchingParams;

// A path segment as the path query answers it: four Bezier points, the length, the identity.
struct aiFlightPathSegment
{
    maVector3D points[4];
    float length;
    uint32_t identity[2];
};
static_assert(sizeof(aiFlightPathSegment) == 60);

// Looks up the path segment of an ivResult handle; null while there is no answer.
typedef const aiFlightPathSegment* (*aiPathSegmentLookup)(uint32_t handle);

struct aiFlightEnvironment
{
    const uint32_t* constants = nullptr;             // small constants by id (null reads 0)
    const aiFlightPhysicsRow* rows = nullptr;        // the flight-properties rows
    uint32_t rowCount = 0;
    const aiPlayerControlValues* playerControl = nullptr; // null: the record's defaults
    const aiSpeedMatchingParams* speedMatching = nullptr; // null: speed matching off
    aiPathSegmentLookup findPathSegment = nullptr;   // null: no path answers

    uint32_t Word(uint32_t id) const { return constants != nullptr ? constants[id] : 0u; }
    float Float(uint32_t id) const;
    int32_t Int(uint32_t id) const { return int32_t(Word(id)); }
    // The row of a properties index; an index outside the rows gets the default row (logged
    // once).
    const aiFlightPhysicsRow& Row(int32_t index) const;
};

// The environment of the published dataflow constants (the given small table, else the
// published one), rows from constant 56, control data 63, speed matching 64, and paths from
// the results buffers.
aiFlightEnvironment aiFlightEnvironment_Published(const uint32_t* constants = nullptr);
// The row an out-of-range properties index gets.
const aiFlightPhysicsRow& aiFlightPhysicsRow_Default();

// ---------------------------------------------------------------------------
// The step and its parts.

// One step of dt seconds; the avoidance record may be null. Contrail requests go to the
// entity manager's bound invoke pipe.
void aiFlightPhysics_Integrate(aiFlightPhysics& physics, const aiAvoidanceData* avoidance,
                               const aiFlightControls& controls, float dt, const aiFlightEnvironment& environment);

// Moves a rate toward its target: a shrinking magnitude by at most deceleration x dt; a growing
// or reversing one by acceleration (plus deceleration while crossing zero) x dt, not past it.
float aiFlightPhysics_ApproachRate(float current, float target, float acceleration, float deceleration, float dt);
// Roll from yaw, pitch from pitch, yaw from roll, each scaled by the agility.
void aiFlightPhysics_UpdateRates(aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                 const aiFlightControls& controls, float dt, float agility);
// 0 below MinAirSpeed, 1 above MaxAirSpeed, 0.5 when the two nearly coincide, linear between.
float aiFlightPhysics_SpeedFraction(const aiFlightPhysicsRow& row, float speed);
// slow + (fast - slow) x the speed fraction, a modifier of (nearly) 0 replaced by its fallback.
float aiFlightPhysics_SpeedAgility(const aiFlightPhysicsRow& row, float speed, float slowFallback,
                                   float fastFallback);
// The climb and dive factors of the speed limits for the nose's world-up component.
void aiFlightPhysics_ClimbDiveFactors(const aiFlightPhysicsRow& row, float forwardY, float* minFactor,
                                      float* maxFactor);
float aiFlightPhysics_UpdateSpeed(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                  const aiFlightControls& controls, float forwardY, float dt, float minScale,
                                  float maxScale, float throttleScale, const aiFlightEnvironment& environment);
float aiFlightPhysics_SpeedLaw(const aiFlightPhysicsRow& row, float minSpeedOverride, float speed, float throttle,
                               float forwardY, float dt, bool capOff, float minScale, float maxScale,
                               float throttleScale, float warspeedFactor, bool onGround, bool versusPlayer);
// Metres by which the gear contact point lies below the avoidance record's ground height.
float aiFlightPhysics_GearPenetration(const aiFlightPhysics& physics, const aiAvoidanceData& avoidance,
                                      const aiFlightPhysicsRow& row);
// Steering velocity toward the guide point or along the guide path; turns the orientation
// toward the guide orientation.
maVector3D aiFlightPhysics_Guide(uint32_t pathState[4], const aiFlightControls& guidance, const maVector3D& position,
                                 float dt, maQuaternion* orientation, const maVector3D& direction, bool onGround,
                                 const aiFlightEnvironment& environment);
// Push away from neighbours whose closest approach comes within the two radii plus 4 m;
// at most 15 m/s.
maVector3D aiFlightPhysics_AvoidancePush(const aiPhysicsState& trajectory, const aiAvoidanceData& avoidance, float dt);
// Two sway channels along the body X and Y axes; each draws a new period and amplitude from
// a generator seeded with the seed when its timer reaches its period.
void aiFlightPhysics_Sway(aiFlightPhysics& physics, float dt, uint32_t seed, maVector3D* offset, bool roll,
                          const aiFlightEnvironment& environment);
void aiFlightPhysics_ApplySway(aiFlightPhysics& physics, float dt, const aiFlightEnvironment& environment);
// Undoes the previous step's jolt, applies the current one and lets it decay.
void aiFlightPhysics_DecayJolt(aiFlightPhysics& physics, float dt);

// ---------------------------------------------------------------------------
// Pieces the player's model shares.

// World-up components of the nose, right wing and roof of q.
struct aiAttitude
{
    float forwardY;
    float rightY;
    float upY;
};
inline aiAttitude aiFlightPhysics_Attitude(const maQuaternion& q)
{
    return {2.0f * (q.y * q.z - q.w * q.x), 2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z};
}
// q / |q|; the identity for a quaternion without length.
maQuaternion aiFlightPhysics_Normalised(const maQuaternion& q);
// The per-step rotation of the computer-controlled model: roll, pitch with the inverted drift
// (scaled by driftAgility), yaw and the bank turn about world Y (scaled by bankAgility).
maQuaternion aiFlightPhysics_Rotate(const maQuaternion& q, const aiFlightPhysics& physics,
                                    const aiFlightPhysicsRow& row, float driftAgility, float bankAgility, float dt);
// Whether the roll or pitch rate passes the contrail threshold (constant 8).
bool aiFlightPhysics_RatesWantContrails(const aiFlightPhysics& physics, const aiFlightPhysicsRow& row,
                                        const aiFlightEnvironment& environment);
// Posts the contrail request (0x2323006 on, 0x2323007 off, mask 3) for the entity.
void aiFlightPhysics_PostContrails(const aiFlightPhysics& physics, bool on);
// p.y plus the positive gear penetration unless the no-ground-push flag is set.
void aiFlightPhysics_GroundPush(const aiFlightPhysics& physics, float gearPenetration, maVector3D* position);

// Contrail mask and warspeed-cooling bit of the control-flag requests.
constexpr uint32_t aiFlightRequest_ContrailMask = 3;
constexpr uint32_t aiFlightRequest_WarspeedCooling = 0x80;
