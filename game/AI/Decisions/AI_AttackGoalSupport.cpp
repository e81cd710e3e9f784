/*
 * Supplies the shared parts of the attack goals: pose and speed sums, remote queries held in
 * result handles, the attack token, and pushes onto the action queue. A goal calls the query
 * helpers again on each update; one call posts a request and a later call picks up the answer, so
 * the handle and state words the caller keeps carry the progress between steps. Nothing here waits
 * for an answer. The goal-name table at the end is separate and shared by the whole process,
 * indexed by entity id.
 */
#include "AI/Decisions/AI_AttackGoalSupport.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_GoalContext.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "AI/Decisions/AI_TrajectoryActions.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace aiGoalSupport
{
namespace
{
// Lengths at or below this count as zero in Unit, which keeps the division there finite.
constexpr float kTiny = 1.1920929e-7f;

maVector3D Axis(const float orientation[4], int32_t which)
{
    const maQuaternion q(orientation[0], orientation[1], orientation[2], orientation[3]);
    maVector3D axis;
    if (which == 0)
        maQuaternion_GetXAxis(&axis, q);
    else if (which == 1)
        maQuaternion_GetYAxis(&axis, q);
    else
        maQuaternion_GetZAxis(&axis, q);
    return axis;
}
} // namespace

// Compares the length itself, not its square, with the threshold. For (3, 0, 4) the length is 5
// and the result (0.6, 0, 0.8); a zero vector comes back as zero, so callers must not count on
// length 1.
maVector3D Unit(const maVector3D& v)
{
    const float length = std::sqrt(LengthSquared(v));
    return length > kTiny ? Mul(1.0f / length, v) : maVector3D(0.0f, 0.0f, 0.0f);
}

maVector3D Position(const aiTargetRecord& state)
{
    return maVector3D(state.position[0], state.position[1], state.position[2]);
}

maQuaternion Orientation(const aiTargetRecord& state)
{
    return maQuaternion(state.orientation[0], state.orientation[1], state.orientation[2], state.orientation[3]);
}

maVector3D ForwardAxis(const aiTargetRecord& state) { return Axis(state.orientation, 2); }
maVector3D UpAxis(const aiTargetRecord& state) { return Axis(state.orientation, 1); }
maVector3D RightAxis(const aiTargetRecord& state) { return Axis(state.orientation, 0); }
// Takes the target to move exactly where its nose points: speed 100 with forward (0, 0, 1) gives
// (0, 0, 100). Sideways drift does not appear in the result.
maVector3D Velocity(const aiTargetRecord& state) { return Mul(state.speed, ForwardAxis(state)); }

maVector3D OwnForward(const aiFlightPhysics& physics)
{
    maVector3D axis;
    maQuaternion_GetZAxis(&axis, physics.m_common.m_trajectory.m_orientation);
    return axis;
}

maVector3D OwnRight(const aiFlightPhysics& physics)
{
    maVector3D axis;
    maQuaternion_GetXAxis(&axis, physics.m_common.m_trajectory.m_orientation);
    return axis;
}

const aiFlightPhysicsRow& Properties(const aiFlightPhysics& physics)
{
    return aiFlightEnvironment_Published().Row(physics.m_common.m_propertiesIndex);
}

aiControlSettings Settings()
{
    return aiControlSettings_FromConstants(aiFlightEnvironment_Published().constants);
}

namespace
{
// Either assisted flag is enough to apply the scale. A table value that is not positive falls back
// to 1, since callers multiply air speeds by the result and a 0 would order the aircraft to stand
// still.
float AssistedScale(const aiFlightPhysics& physics, uint32_t constant)
{
    if ((physics.m_flightFlags & (aiFlightFlag_AssistedPhysics | aiFlightFlag_AssistedSpeedOnly)) == 0)
        return 1.0f;
    const float scale = aiFlightEnvironment_Published().Float(constant);
    return scale > 0.0f ? scale : 1.0f;
}
} // namespace

float SlowScale(const aiFlightPhysics& physics)
{
    return AssistedScale(physics, aiFlightConstant_AssistedMinSpeedScalar);
}

float FastScale(const aiFlightPhysics& physics)
{
    return AssistedScale(physics, aiFlightConstant_AssistedMaxSpeedMultiplier);
}

float ResolveSpeed(const aiFlightPhysicsRow& properties, float speed, float defaultFraction)
{
    return aiGoal_ResolveSpeed(properties, speed, defaultFraction);
}

// The result aliases the caller's record, so fire bits set through it land directly in the
// controls. This holds only while the leading fields of both types keep the same layout.
aiControls& FireControls(aiFlightControls& controls)
{
    return reinterpret_cast<aiControls&>(controls);
}

// Call it once per update with the same handle. The first call only posts and returns false; a
// later call with an answer fills the state and returns true. On false the state is left
// untouched, so the caller must not read it.
bool ReadTargetState(ivResult& query, int32_t target, aiTargetRecord* state)
{
    if (query == ivResult_None)
    {
        query = aiQueryInvoke::GetTargetRecord(target);
        return false;
    }
    const uint8_t* data = ivResult_GetData(query);
    if (data == nullptr)
        return false;
    // Copied before the release, because the data belongs to the handle. The next query goes out
    // at once, so a fresh answer can be on its way while the caller works with this one.
    std::memcpy(state, data, sizeof(*state));
    ivResult_Release(&query);
    query = aiQueryInvoke::GetTargetRecord(target);
    return true;
}

// Returns ivResult_None when no handle could be allocated. A caller that tests for None before
// posting therefore simply tries again on its next update.
ivResult PostWeaponQuery(int32_t ownId, int32_t effect)
{
    ivResult handle = ivResult_Allocate(aiEntityManagerProc_GetWeaponSpec);
    if (handle != ivResult_None)
        aiEntityManagerInvoke::GetWeaponSpec(ownId, effect, handle);
    return handle;
}

// Null means either no query or no answer yet. The pointer refers to the handle's own data, so
// read what is needed before releasing the handle.
const wsWeaponSpecResult* WeaponAnswer(ivResult query)
{
    if (query == ivResult_None)
        return nullptr;
    return reinterpret_cast<const wsWeaponSpecResult*>(ivResult_GetData(query));
}

// Once the state is 0 or 1 it is returned without any further request, so a refusal stands until
// the caller sets the state back to 2. From state 2, the first call posts the request and returns
// 2, calls without an answer return 2 again, and the answer's first byte decides: non-zero gives
// 0, zero gives 1.
int32_t AttackToken(ivResult& request, int32_t& state, int32_t ownId, int32_t target)
{
    if (state != 2)
        return state;
    if (request == ivResult_None)
    {
        request = ivResult_Allocate(aiTokenProc_ReserveAttack);
        if (request != ivResult_None)
            aiTokenInvoke::ReserveAttackToken(ownId, target, request);
        return 2;
    }
    const uint8_t* data = ivResult_GetData(request);
    if (data == nullptr)
        return 2;
    state = data[0] != 0 ? 0 : 1;
    ivResult_Release(&request);
    return state;
}

// Setting the state to 2 makes a second call harmless: the token is given back once. A refused
// state stays 1.
void ReleaseAttackToken(ivResult& request, int32_t& state, int32_t ownId, int32_t target)
{
    ivResult_Release(&request);
    if (state == 0)
    {
        aiTokenInvoke::ReleaseAttackToken(ownId, target);
        state = 2;
    }
}

aiAction* PushFlyTo(aiActionQueue& queue, const maVector3D& point, float speed, bool groundAvoidance, bool reach)
{
    aiAction* action = aiActionQueue_Push(queue);
    if (action != nullptr)
        aiAction_FlyToPosition_Init(*action, point, speed, groundAvoidance, reach);
    return action;
}

aiAction* PushLevelOut(aiActionQueue& queue, float scale, float speed, bool keepUpright)
{
    aiAction* action = aiActionQueue_Push(queue);
    if (action != nullptr)
    {
        aiAction_LevelOut_Init(*action, scale, speed);
        // Set after the Init call, which takes no such argument, so Init cannot overwrite it.
        action->As<aiAction_LevelOut>().keepUpright = keepUpright ? 1 : 0;
    }
    return action;
}

aiAction* PushPursuit(aiActionQueue& queue, const aiKnowledgeTarget& target, const maVector3D& offset,
                      float distance, int32_t flag, float speed, float factor0, float factor1)
{
    aiAction* action = aiActionQueue_Push(queue);
    if (action != nullptr)
        aiAction_AttainTrajectory_Init(*action, target, offset, distance, flag, speed, factor0, factor1);
    return action;
}

// Changes the running action in place, keeping its speed and other settings as well as the actions
// queued behind it. The m_update test must come first, because it tells which action type the
// slot's bytes hold.
bool SteerFrontFlyTo(aiActionQueue& queue, const maVector3D& point)
{
    aiAction* front = queue.GetFront();
    if (front == nullptr || front->m_update != aiActionType_FlyToPosition)
        return false;
    front->As<aiAction_FlyToPosition>().target = point;
    return true;
}

void NoteTarget(int32_t ownId, int32_t target)
{
    aiQueryInvoke::SetKnowledgeTarget(ownId, target);
}
} // namespace aiGoalSupport

namespace
{
constexpr int32_t kGoalNameSlots = 4096;
// Slots start as null, which the getter turns into "". Atomic pointers let one thread read while
// another writes; relaxed order suffices because no other data is published with the name.
std::atomic<const char*> s_goalNames[kGoalNameSlots];
} // namespace

// Stores the pointer, not the text, so pass a string that outlives its use, such as a literal. Ids
// outside 0 to 4095 are ignored.
void aiDebug_SetGoalName(int32_t entityId, const char* name)
{
    if (entityId >= 0 && entityId < kGoalNameSlots)
        s_goalNames[entityId].store(name, std::memory_order_relaxed);
}

// Overwrites the same slot as the setter; no earlier name is kept.
void aiDebug_PushGoalName(int32_t entityId, const char* name)
{
    aiDebug_SetGoalName(entityId, name);
}

const char* aiDebug_GetGoalName(int32_t entityId)
{
    if (entityId < 0 || entityId >= kGoalNameSlots)
        return "";
    const char* name = s_goalNames[entityId].load(std::memory_order_relaxed);
    return name != nullptr ? name : "";
}
