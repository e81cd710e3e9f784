// Action updates per second for 8 to 256 aircraft: FlyToPosition (three PID controllers and the
// turn-reach test), Loop and TurnToTarget toward a point, each the front action of the
// aircraft's queue. FlyToPosition's peer is BM_FlyToPositionPlainLoop: the same steering maths
// written as one loop over flat arrays (no queue, no dispatch, no calls into other files), checked
// against the action before it is timed. BM_RecordsOnly only reads each aircraft's records and
// writes its controls: a row over it is the cost over bare record traffic, not over a peer.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "Maths/MA_Scalar.h"
#include "bench_flightrow.h"

namespace
{
// Both sides use this one step. It scales every integral sample and divides every derivative, so
// the action and the plain loop could not agree with different values.
constexpr float kDt = 1.0f / 30.0f;

enum Kind
{
    Kind_FlyToPosition,
    Kind_Loop,
    Kind_TurnToTarget,
};

// An aircraft's point to fly to, 5 km away on a bearing of its own.
maVector3D StartPoint(int32_t i, const maVector3D& position)
{
    // Bearings run from 0.6 to 2.7 radians in eight steps, measured from +Z toward +X. Aircraft 0
    // gets a point about 2823 along x and 4127 along z, 200 below it. The height offset cycles
    // through -200, 0 and 200.
    const float bearing = 0.6f + 0.3f * float(i % 8);
    return maVector3D(position.x + 5000.0f * std::sin(bearing), position.y + float(i % 3) * 200.0f - 200.0f,
                      position.z + 5000.0f * std::cos(bearing));
}

// Owns one record of each sort per aircraft, all indexed by the same i. The vectors get their full
// size at construction and keep it, which the pointers handed out by Context depend on.
struct Fleet
{
    // Fills each aircraft's records before calling Start, because Start places the target relative
    // to the position already stored. All values derive from the index, so two fleets of the same
    // count and kind begin identical.
    Fleet(int32_t count, Kind kind)
        : physics(size_t(count)), controls(size_t(count)), ground(size_t(count)), queues(size_t(count)), m_kind(kind)
    {
        // The benches' shared test aircraft.
        row = benchFlightRow();
        for (int32_t i = 0; i < count; ++i)
        {
            aiFlightPhysics& p = physics[size_t(i)];
            // Clears the fields not set below. Among them is the entity word, so no damage bits
            // are set and PlainFleet::Load gets a damage factor of 1.
            std::memset(&p, 0, sizeof(p));
            p.m_common.m_entityId = uint32_t(i);
            p.m_common.m_trajectory.m_position = maVector3D(float(i) * 40.0f, 2000.0f + float(i % 7) * 50.0f, 0.0f);
            p.m_common.m_trajectory.m_speed = 90.0f + float(i % 5) * 5.0f;
            // Varied attitudes: pitched up a little (a loop never comes round) and banked.
            const float pitch = 0.2f + 0.05f * float(i % 4);
            const float bank = -0.8f + 0.2f * float(i % 9);
            // A negative turn about x raises the nose: with pitch 0.2, the nose's y component 2(yz
            // - wx) comes to sin(0.2), about 0.199.
            const maQuaternion pitchTurn(std::cos(-0.5f * pitch), std::sin(-0.5f * pitch), 0.0f, 0.0f);
            // Taken alone, this turn reads back as the same angle in PlainFleet::Step: a bank of
            // 0.4 gives rightY = -sin(0.4) and upY = cos(0.4), so the roll angle is 0.4.
            const maQuaternion bankTurn(std::cos(-0.5f * bank), 0.0f, 0.0f, std::sin(-0.5f * bank));
            maQuaternion_Multiply(&p.m_common.m_trajectory.m_orientation, pitchTurn, bankTurn);
            p.m_pitchRate = 0.1f * float(i % 3);
            p.m_rollRate = 0.2f * float(i % 5) - 0.4f;
            std::memset(&controls[size_t(i)], 0, sizeof(aiFlightControls));
            std::memset(&ground[size_t(i)], 0, sizeof(aiAvoidanceData));
            // The height equals the y coordinate, which puts the ground at y = 0 under every
            // aircraft.
            ground[size_t(i)].heightAboveGround = p.m_common.m_trajectory.m_position.y;
            aiActionQueue_Init(queues[size_t(i)]);
            Start(i);
        }
    }

    // Replaces whatever is queued with one fresh action. PlainFleet and the comparison read slot 0
    // directly, so they rely on the pushed action landing there after the clear. The point is
    // taken from the current position, so a restarted aircraft again has about 5 km to fly.
    void Start(int32_t i)
    {
        aiActionQueue& queue = queues[size_t(i)];
        aiActionQueue_Clear(queue);
        aiAction& action = *aiActionQueue_Push(queue);
        const maVector3D point = StartPoint(i, physics[size_t(i)].m_common.m_trajectory.m_position);
        switch (m_kind)
        {
        case Kind_FlyToPosition:
            aiAction_FlyToPosition_Init(action, point, 110.0f, true);
            break;
        case Kind_Loop:
            aiAction_Loop_Init(action, 110.0f, 0.8f, 0.0f);
            break;
        case Kind_TurnToTarget:
            aiAction_TurnToTarget_InitPoint(action, point, 0.5f, 1.2f, 110.0f);
            break;
        }
    }

    // Builds a new context for each update. It holds pointers into the fleet's vectors and must
    // not outlive the fleet. The control settings are the defaults, the same source PlainFleet
    // takes its ground clearance from.
    aiActionContext Context(int32_t i)
    {
        return {i, &physics[size_t(i)], &row, &ground[size_t(i)], &controls[size_t(i)], aiControlSettings(), kDt};
    }

    aiFlightPhysicsRow row;
    std::vector<aiFlightPhysics> physics;
    std::vector<aiFlightControls> controls;
    std::vector<aiAvoidanceData> ground;
    std::vector<aiActionQueue> queues;
    Kind m_kind;
};

// Declared ahead of its definition because RunActions calls it. A null list means the caller does
// not need to know which actions ended.
void StepActions(Fleet& fleet, std::vector<uint8_t>* ended);

// Shared body of the action benchmarks. The fleet is built outside the timed loop, and one item is
// one aircraft's update: 1,000 iterations over 256 aircraft count as 256,000 items.
void RunActions(benchmark::State& state, Kind kind)
{
    const int32_t count = int32_t(state.range(0));
    Fleet fleet(count, kind);
    for (auto _ : state)
    {
        StepActions(fleet, nullptr);
        // Makes the compiler treat the stored controls as observed, so the writes of each frame
        // cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// The steering of FlyToPosition as one plain loop: the aircraft's inputs and the controllers'
// state in flat arrays, the row's figures in locals. The agility settings are the defaults (no
// speed-dependent agility), as in the fleet above.
struct PlainFleet
{
    static constexpr int32_t kRing = 10;
    // One controller: error x time step of the last ten samples, the last two errors.
    struct Controller
    {
        // Keeps error times step rather than the bare error, so the amount taken out of the
        // integral later is the amount that was put in.
        float products[kRing];
        float error;
        float previousError;
        float integral;
        int32_t index;
        // Samples held, stopping at kRing. Output also uses it to tell whether a previous error
        // exists yet.
        int32_t count;
    };
    struct Steering
    {
        Controller heading, pitch, bank;
        // The clamped controller outputs of the last frame, before smoothing. The pull-up does not
        // change them.
        float previousRoll, previousPitch, previousYaw;
    };

    // Expects a fleet of Kind_FlyToPosition, since it reads each slot 0 as that action's record.
    // The vectors are sized from count, which works because count is declared ahead of them and so
    // is initialised first.
    explicit PlainFleet(const Fleet& fleet)
        : count(int32_t(fleet.physics.size())), px(size_t(count)), py(size_t(count)), pz(size_t(count)),
          qw(size_t(count)), qx(size_t(count)), qy(size_t(count)), qz(size_t(count)), speed(size_t(count)),
          pitchRate(size_t(count)), height(size_t(count)), damage(size_t(count)), tx(size_t(count)),
          ty(size_t(count)), tz(size_t(count)), cruise(size_t(count)), arrival(size_t(count)),
          steering(size_t(count)), yaw(size_t(count)), pitch(size_t(count)), roll(size_t(count)),
          throttle(size_t(count)), flags(size_t(count)), reached(size_t(count))
    {
        const aiFlightPhysicsRow& row = fleet.row;
        maxPitchRate = row.MaxPitchRate;
        minAirSpeed = row.MinAirSpeed;
        diveAcceleration = row.DiveAcceleration;
        pitchDeceleration = row.PitchDeceleration;
        groundClearance = aiControlSettings().groundClearance;
        Load(fleet);
        for (int32_t i = 0; i < count; ++i)
        {
            const aiAction_FlyToPosition& fly = fleet.queues[size_t(i)].m_slots[0].As<aiAction_FlyToPosition>();
            tx[size_t(i)] = fly.target.x;
            ty[size_t(i)] = fly.target.y;
            tz[size_t(i)] = fly.target.z;
            cruise[size_t(i)] = fly.speed;
            arrival[size_t(i)] = fly.arrivalRadius;
            Restart(i);
        }
    }

    // The aircraft's state from the fleet's records.
    void Load(const Fleet& fleet)
    {
        // Refreshes only what the aircraft's records supply. Targets, controller state and flags
        // remain the plain loop's own, so it has to reach the same restarts by itself.
        for (int32_t i = 0; i < count; ++i)
        {
            const aiFlightPhysics& p = fleet.physics[size_t(i)];
            const aiPhysicsState& t = p.m_common.m_trajectory;
            px[size_t(i)] = t.m_position.x;
            py[size_t(i)] = t.m_position.y;
            pz[size_t(i)] = t.m_position.z;
            qw[size_t(i)] = t.m_orientation.w;
            qx[size_t(i)] = t.m_orientation.x;
            qy[size_t(i)] = t.m_orientation.y;
            qz[size_t(i)] = t.m_orientation.z;
            speed[size_t(i)] = t.m_speed;
            pitchRate[size_t(i)] = p.m_pitchRate;
            height[size_t(i)] = fleet.ground[size_t(i)].heightAboveGround;
            // Takes bits 1 to 4 of the word; the loop clears the lowest set bit on each pass and
            // counts the passes. A word of 0x6 becomes 0x3, giving two.
            uint32_t bits = (p.m_common.m_entityWord >> 1) & 0xf;
            int32_t set = 0;
            for (; bits != 0; bits &= bits - 1)
                ++set;
            // Each set bit costs 5 percent: two bits give 0.9 and all four give 0.8.
            damage[size_t(i)] = 1.0f - 0.05f * float(set);
        }
    }

    // Empties the three controllers and the smoothing memory. An index of -1 makes the next sample
    // land in slot 0. The target is left alone, so the caller must set it.
    void Restart(int32_t i)
    {
        std::memset(&steering[size_t(i)], 0, sizeof(Steering));
        for (Controller* c : {&steering[size_t(i)].heading, &steering[size_t(i)].pitch, &steering[size_t(i)].bank})
            c->index = -1;
    }

    // Keeps a running integral over the last ten samples without summing the ring. With a steady
    // error of 0.3 and a step of 1/30, each sample adds 0.01; the integral reaches 0.1 at the
    // tenth and stays there.
    static void Sample(Controller& c, float error, float dt)
    {
        c.index = c.index + 1 >= kRing || c.index < 0 ? 0 : c.index + 1;
        // In a full ring the slot just advanced to holds the oldest product, so it must be
        // subtracted before the next line overwrites it.
        if (c.count >= kRing)
            c.integral -= c.products[c.index];
        c.products[c.index] = error * dt;
        c.integral += error * dt;
        // The old error has to be saved before it is replaced, or the derivative would always be
        // zero.
        c.previousError = c.error;
        c.error = error;
        if (c.count < kRing)
            ++c.count;
    }

    // The derivative is zero until there are two samples, so the zero left by Restart does not
    // count as a previous error. A step of 0.001 or less gives a fixed large value instead of a
    // division. A first error of 0.1 with gains 5, 5, 0.25 and a step of 1/30 gives about 0.517.
    static float Output(const Controller& c, float kp, float ki, float kd, float dt)
    {
        const float derivative = c.count < 2 ? 0.0f : (dt > 0.001f ? (c.error - c.previousError) / dt : 999999.0f);
        return ki * c.integral + kp * c.error + kd * derivative;
    }

    // Works on the state last loaded. An aircraft that has reached its point gets a new target and
    // cleared controllers; any other is steered, after which the ground test may override its
    // commands.
    void Step(float dt)
    {
        const float turnRate = maxPitchRate;
        for (int32_t i = 0; i < count; ++i)
        {
            reached[size_t(i)] = 0;
            const float w = qw[size_t(i)], x = qx[size_t(i)], y = qy[size_t(i)], z = qz[size_t(i)];
            const float ox = tx[size_t(i)] - px[size_t(i)];
            const float oy = ty[size_t(i)] - py[size_t(i)];
            const float oz = tz[size_t(i)] - pz[size_t(i)];
            const float distanceSq = ox * ox + oy * oy + oz * oz;
            const float distance = std::sqrt(distanceSq);
            // The nose (+Z axis) of the orientation.
            const float nx = 2.0f * (x * z + w * y);
            const float ny = 2.0f * (y * z - w * x);
            const float nz = w * w - x * x - y * y + z * z;
            const float v = speed[size_t(i)];
            // Twice the turning radius v / turnRate. With no turn rate it is zero, and only the
            // arrival radius can end the flight.
            const float diameter = turnRate > 0.0f ? 2.0f * v / turnRate : 0.0f;
            // The reach test: inside the turning circle, or at the point.
            const float inverse = distanceSq > 0.0f ? 1.0f / std::sqrt(distanceSq) : 0.0f;
            // At zero distance there is no direction to the point, so the nose is dotted with
            // itself. That gives 1 for a unit attitude, and the arrival radius alone decides.
            const float facing = distanceSq > 0.0f ? (nx * ox + ny * oy + nz * oz) * inverse : nx * nx + ny * ny + nz * nz;
            // The factor is 0 for a point dead ahead and 1 for one abeam or behind. With a
            // diameter of 360, a point 100 away counts as reached when abeam but not when straight
            // ahead.
            if (distance < diameter * std::min(1.0f - facing, 1.0f) || distance < arrival[size_t(i)])
            {
                reached[size_t(i)] = 1;
                // Uses the same rule and position as Fleet::Start, so both sides go on toward the
                // same new point.
                const maVector3D point = StartPoint(i, maVector3D(px[size_t(i)], py[size_t(i)], pz[size_t(i)]));
                tx[size_t(i)] = point.x;
                ty[size_t(i)] = point.y;
                tz[size_t(i)] = point.z;
                Restart(i);
                // No commands are written in this case, so the previous ones remain. The
                // comparison skips the controls of an aircraft that ended for this reason.
                continue;
            }
            // The offset in the aircraft's frame: rotated by the conjugate.
            const float cw = x * ox + y * oy + z * oz;
            // First half of the product conjugate times offset times orientation. The second half
            // gives lx to the side, ly up and lz along the nose.
            const float cx = w * ox - y * oz + z * oy;
            const float cy = w * oy - z * ox + x * oz;
            const float cz = w * oz - x * oy + y * ox;
            const float lx = cw * x + cx * w + cy * z - cz * y;
            const float ly = cw * y - cx * z + cy * w + cz * x;
            const float lz = cw * z + cx * y - cy * x + cz * w;
            // Zero when the point is straight ahead and positive when it lies on the aircraft's +x
            // side.
            const float heading = maFastAtan2(lx, lz);
            const float pitchError = maFastAtan2(ly, std::sqrt(lx * lx + lz * lz));
            // Bank toward the point's bearing in the level frame of the nose.
            float rx = nz, rz = -nx, ry = 0.0f;
            // The vector (nz, 0, -nx) is level and at right angles to the nose. Its length shrinks
            // to zero as the nose becomes vertical, hence the test before normalising.
            const float levelSq = rx * rx + rz * rz;
            if (levelSq > 0.0f)
            {
                const float s = 1.0f / std::sqrt(levelSq);
                rx *= s;
                rz *= s;
            }
            else
            {
                // With a vertical nose there is no level side direction, so the nose itself is
                // used. Both arguments of the arctangent are then equal, giving about a quarter pi
                // for a point ahead and, after the clamp, minus half pi for one behind.
                rx = nx;
                ry = ny;
                rz = nz;
            }
            // A point behind the nose would ask for more than a quarter turn of bank; the clamp
            // stops at wings vertical.
            const float bankTarget = std::clamp(maFastAtan2(ox * rx + oy * ry + oz * rz, ox * nx + oy * ny + oz * nz),
                                                -0.5f * maPi, 0.5f * maPi);
            const float forwardY = 2.0f * (y * z - w * x);
            const float rightY = 2.0f * (x * y + w * z);
            // The y component of the aircraft's up axis. It is negative when the aircraft is
            // inverted, which the pull-up relies on below.
            const float upY = 1.0f - 2.0f * x * x - 2.0f * z * z;
            const float rollAngle = maFastAtan2(-rightY, upY);

            Steering& s = steering[size_t(i)];
            Sample(s.heading, heading, dt);
            Sample(s.pitch, pitchError, dt);
            Sample(s.bank, bankTarget - rollAngle, dt);
            // Each output is clamped before it is smoothed and stored. With a proportional gain of
            // 5, an error of 0.2 radians is already enough to saturate it.
            const float r = std::clamp(Output(s.bank, 5.0f, 5.0f, 0.25f, dt), -1.0f, 1.0f);
            const float q = std::clamp(Output(s.pitch, 5.0f, 5.0f, 0.25f, dt), -1.0f, 1.0f);
            const float h = std::clamp(Output(s.heading, 5.0f, 4.0f, 0.025f, dt), -1.0f, 1.0f);
            // The command is the mean of this frame's output and the last one. Going from 0 to a
            // steady 1 gives 0.5 and then 1.
            const float rollCommand = s.previousRoll + (r - s.previousRoll) * 0.5f;
            const float pitchCommand = s.previousPitch + (-q - s.previousPitch) * 0.5f;
            const float rudder = s.previousYaw + (-h - s.previousYaw) * 0.5f;
            s.previousRoll = r;
            // Pitch and heading are stored with the sign flipped, matching the commands above. A
            // negative pitch command raises the nose, as in the pull-up below.
            s.previousPitch = -q;
            s.previousYaw = -h;

            const float share = std::max(1.0f - std::fabs(heading), 0.0f);
            // Full cruise speed when pointing at the target, falling to the minimum at one radian
            // off. With a cruise of 110 and a minimum of 50, a heading error of 0.5 asks for 80.
            const float wanted = share * (cruise[size_t(i)] - minAirSpeed) + minAirSpeed;
            // The bank controller drives yaw and the heading controller drives roll. The
            // comparison matches these fields with the action's by name, so the crossing must
            // stay.
            yaw[size_t(i)] = std::clamp(rollCommand, -1.0f, 1.0f);
            pitch[size_t(i)] = std::clamp(pitchCommand, -1.0f, 1.0f);
            roll[size_t(i)] = std::clamp(rudder, -1.0f, 1.0f);
            // Saturates at a speed gap of 5. With damage 0.9, a wanted 110 becomes 99, and at a
            // speed of 97 the throttle is 0.4.
            throttle[size_t(i)] = std::clamp(0.2f * (damage[size_t(i)] * wanted - v), -1.0f, 1.0f);

            // The pull-up when the ground is nearer than the turn needs.
            const float radius = turnRate > 0.0f ? (v + diveAcceleration) / turnRate : 0.0f;
            // Height left after the turn out of the dive. Only a nose below the horizon uses any
            // up; a level or climbing one leaves the full height.
            const float margin = std::max(height[size_t(i)], 0.0f) - radius * std::max(-forwardY, 0.0f);
            float clearance = groundClearance;
            if (pitchRate[size_t(i)] > 0.0f)
                clearance += radius * pitchRate[size_t(i)] * pitchRate[size_t(i)] / (2.0f * pitchDeceleration);
            if (clearance > margin)
            {
                // The pull hardens as the margin shrinks: 10 of a needed 40 gives -0.75. It is at
                // least -0.1 once triggered and reaches -1 when no margin is left.
                const float pull = std::clamp(margin / clearance - 1.0f, -1.0f, -0.1f);
                // Keeps the steering's own pitch command if that already pulls harder.
                const float p = std::min(pitch[size_t(i)], pull);
                // When inverted, pulling would take the aircraft toward the ground, so the sign is
                // reversed.
                pitch[size_t(i)] = upY < 0.0f ? -p : p;
                yaw[size_t(i)] = rightY;
                roll[size_t(i)] = -rightY;
                throttle[size_t(i)] = -1.0f;
                // The bit is added and Step does not clear it. A caller that wants the flags of a
                // single frame has to zero them first, as the comparison does.
                flags[size_t(i)] |= aiControlFlag_GroundAvoidance;
            }
        }
    }

    int32_t count;
    float maxPitchRate, minAirSpeed, diveAcceleration, pitchDeceleration, groundClearance;
    std::vector<float> px, py, pz, qw, qx, qy, qz, speed, pitchRate, height, damage;
    std::vector<float> tx, ty, tz, cruise, arrival;
    std::vector<Steering> steering;
    std::vector<float> yaw, pitch, roll, throttle;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> reached;
};

// One frame of the fleet's front actions; an action that ends starts again.
void StepActions(Fleet& fleet, std::vector<uint8_t>* ended)
{
    for (int32_t i = 0; i < int32_t(fleet.physics.size()); ++i)
    {
        aiAction* front = fleet.queues[size_t(i)].GetFront();
        // A result of 1 means the action has ended. Start then clears the queue, so front must not
        // be used after it.
        const bool end = aiAction_Update(*front, fleet.Context(i)) == 1;
        if (end)
            fleet.Start(i);
        if (ended != nullptr)
            (*ended)[size_t(i)] = end ? 1 : 0;
    }
}

// The action and the plain loop over twenty frames of a fleet whose aircraft turn, climb and sink
// between frames; some start low enough for the pull-up and some with the point inside the turn.
// Empty when they agree, else what differed first.
std::string CompareWithPlainLoop(int32_t count)
{
    // Builds its own fleet, so the altered heights, targets and damage do not reach the one that
    // is timed.
    Fleet fleet(count, Kind_FlyToPosition);
    for (int32_t i = 0; i < count; i += 3)
        fleet.ground[size_t(i)].heightAboveGround = 20.0f + 10.0f * float(i % 5);
    for (int32_t i = 1; i < count; i += 7)
    {
        const maVector3D& position = fleet.physics[size_t(i)].m_common.m_trajectory.m_position;
        // The point lies about 67 away and behind the nose, so the turn factor is 1 and it counts
        // as reached as soon as the turning diameter exceeds that.
        fleet.queues[size_t(i)].m_slots[0].As<aiAction_FlyToPosition>().target =
            maVector3D(position.x + 30.0f, position.y, position.z - 60.0f);
    }
    for (int32_t i = 2; i < count; i += 5)
        fleet.physics[size_t(i)].m_common.m_entityWord = 0x6; // two damage bits
    PlainFleet plain(fleet);
    for (int32_t i = 1; i < count; i += 7)
    {
        const maVector3D& t = fleet.queues[size_t(i)].m_slots[0].As<aiAction_FlyToPosition>().target;
        plain.tx[size_t(i)] = t.x;
        plain.ty[size_t(i)] = t.y;
        plain.tz[size_t(i)] = t.z;
    }
    std::vector<uint8_t> ended(static_cast<size_t>(count));
    int32_t ends = 0, pullUps = 0;
    // Turns each aircraft by roughly 0.04 radians about its y axis per frame, with a little of the
    // other two. It is not exactly of unit length, so the product is normalised below; otherwise
    // the attitude would grow over the twenty frames.
    const maQuaternion nudge(std::cos(0.02f), 0.006f, std::sin(0.02f), -0.01f);
    for (int32_t frame = 0; frame < 20; ++frame)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            aiFlightPhysics& p = fleet.physics[size_t(i)];
            maQuaternion turned;
            maQuaternion_Multiply(&turned, p.m_common.m_trajectory.m_orientation, nudge);
            const float length = std::sqrt(maQuaternion_Dot(turned, turned));
            p.m_common.m_trajectory.m_orientation =
                maQuaternion(turned.w / length, turned.x / length, turned.y / length, turned.z / length);
            // One aircraft in three sinks by 1 per frame, one holds its height and one climbs. The
            // height above ground is a separate figure and stays as set.
            p.m_common.m_trajectory.m_position.y += float(i % 3) - 1.0f;
            p.m_common.m_trajectory.m_speed += 0.3f * float(i % 4) - 0.5f;
            // Both flag words start each frame at zero, so a pull-up counts only for the frame it
            // happens in.
            fleet.controls[size_t(i)].controlFlags = 0;
            plain.flags[size_t(i)] = 0;
        }
        // Must follow the nudge and precede both steps, so that the two sides work from the same
        // state.
        plain.Load(fleet);
        StepActions(fleet, &ended);
        plain.Step(kDt);
        for (int32_t i = 0; i < count; ++i)
        {
            const aiFlightControls& c = fleet.controls[size_t(i)];
            ends += ended[size_t(i)];
            pullUps += (c.controlFlags & aiControlFlag_GroundAvoidance) != 0 ? 1 : 0;
            const float ours[4] = {c.yaw, c.pitch, c.roll, c.throttle};
            const float peer[4] = {plain.yaw[size_t(i)], plain.pitch[size_t(i)], plain.roll[size_t(i)],
                                   plain.throttle[size_t(i)]};
            // Endings and flags must match exactly. The four controls are compared only if the
            // action did not end, within 1e-4; a NaN fails that test and is reported as a
            // difference.
            bool same = ended[size_t(i)] == plain.reached[size_t(i)] && c.controlFlags == plain.flags[size_t(i)];
            for (int32_t k = 0; k < 4 && same && ended[size_t(i)] == 0; ++k)
                same = std::fabs(ours[k] - peer[k]) <= 1e-4f;
            if (!same)
                return "frame " + std::to_string(frame) + ", aircraft " + std::to_string(i) + ": ended " +
                       std::to_string(ended[size_t(i)]) + "/" + std::to_string(plain.reached[size_t(i)]) +
                       ", controls " + std::to_string(ours[0]) + " " + std::to_string(ours[1]) + " " +
                       std::to_string(ours[2]) + " " + std::to_string(ours[3]) + " against " +
                       std::to_string(peer[0]) + " " + std::to_string(peer[1]) + " " + std::to_string(peer[2]) +
                       " " + std::to_string(peer[3]);
        }
    }
    // Both paths off the plain steering must have been taken.
    if (ends == 0 || pullUps == 0)
        return "no action ended or no pull-up in the frames compared";
    return {};
}

void BM_FlyToPositionPlainLoop(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    const std::string differs = CompareWithPlainLoop(count);
    if (!differs.empty())
    {
        // Reports the first difference in place of a time, so a loop that steers differently never
        // yields a figure to compare with.
        state.SkipWithError(("the plain loop and the action differ: " + differs).c_str());
        return;
    }
    Fleet fleet(count, Kind_FlyToPosition);
    PlainFleet plain(fleet);
    // Load is not called here, so position, attitude and speed stay at their starting values. Only
    // the targets, controllers and commands change between iterations.
    for (auto _ : state)
    {
        plain.Step(kDt);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

// Not a peer: reads what an action reads (attitude, speed, the action record) and writes the
// commands, with none of the steering geometry.
void BM_RecordsOnly(benchmark::State& state)
{
    const int32_t count = int32_t(state.range(0));
    Fleet fleet(count, Kind_FlyToPosition);
    for (auto _ : state)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            const aiFlightPhysics& p = fleet.physics[size_t(i)];
            const maQuaternion& q = p.m_common.m_trajectory.m_orientation;
            const aiAction& action = fleet.queues[size_t(i)].m_slots[0];
            aiFlightControls& c = fleet.controls[size_t(i)];
            // The small factor lets the target take part in the result, which keeps its read in
            // the loop.
            c.yaw = q.x + action.As<aiAction_FlyToPosition>().target.x * 1e-6f;
            c.pitch = q.y + p.m_pitchRate;
            c.roll = q.z + p.m_rollRate;
            c.throttle = p.m_common.m_trajectory.m_speed * 0.01f;
            c.m_guideGain = 0.0f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_FlyToPosition(benchmark::State& state)
{
    RunActions(state, Kind_FlyToPosition);
}
void BM_Loop(benchmark::State& state)
{
    RunActions(state, Kind_Loop);
}
void BM_TurnToTarget(benchmark::State& state)
{
    RunActions(state, Kind_TurnToTarget);
}
} // namespace

// Runs the six sizes 8, 16, 32, 64, 128 and 256. All five benchmarks use the same range, so their
// rows can be compared size by size.
BENCHMARK(BM_RecordsOnly)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_FlyToPosition)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_FlyToPositionPlainLoop)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_Loop)->RangeMultiplier(2)->Range(8, 256);
BENCHMARK(BM_TurnToTarget)->RangeMultiplier(2)->Range(8, 256);

BENCHMARK_MAIN();
