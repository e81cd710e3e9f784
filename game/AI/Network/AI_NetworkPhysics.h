#pragma once
// How a machine flies an aircraft that another machine owns. The owner's newest state and control
// history (the physics chunk) are copied into the aircraft's NetworkPhysics component; once per new
// chunk the dead-reckoning step replays the controls through the flight model from that state to a
// little ahead of now and lays a trajectory from what is shown to the prediction; every frame the
// per-frame apply writes the blend of the trajectories into the Physics component in place of the
// local integration.
//
// Everything here runs on fixed records inside the physics jobs: no allocation, no clock (the step
// and the network time come from the published constants), no shared generator. Single precision,
// built without contraction, so that every machine replays the same controls to the same bits.
// Values that came from a peer and are not numbers drop the frame's network state: the aircraft
// keeps what it showed.

#include <cstddef>
#include <cstdint>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Network/AI_NetworkObjects.h"
#include "AI/Network/AI_NetworkTrajectory.h"

class aiEntity;
struct aiFlightPhysicsPlayer;

// Bit of aiPhysics::m_stateFlags the collision runtime sets after it moved an aircraft itself.
constexpr uint16_t aiPhysicsStateFlag_Reposition = 0x0800;

// The history of control samples, as the chunk carries it.
struct aiNetworkControlHistory
{
    aiNetworkControlSample m_samples[aiNetworkPhysics_SampleCount];
    uint32_t m_lastSample;
};
static_assert(sizeof(aiNetworkControlHistory) == 3004);

// One state of a remote aircraft: its flight state, its player block, and two times.
struct aiNetworkPhysicsState
{
    aiNetworkFlightState m_flightPhysics;
    aiNetworkPlayerBlock m_playerData;
    uint8_t m_isPlayer;
    float m_baseTime;
    float m_time;
};
static_assert(sizeof(aiNetworkPhysicsState) == 88);

// The previous target, kept for the next extrapolation of a state-only owner.
struct aiNetworkLastTarget
{
    maVector3D m_position;
    maVector3D m_velocity;
    maQuaternion m_orientation;
    float m_time;
};
static_assert(sizeof(aiNetworkLastTarget) == 44);

// The NetworkPhysics component ("aiNetworkPhysics").
struct aiNetworkPhysics
{
    // The newest state from the owner: base time = the time of sample 0, time = the chunk time.
    aiNetworkPhysicsState m_authoritative;
    // The prediction: its time is the target time.
    aiNetworkPhysicsState m_target;
    // What is shown: its time is the current time.
    aiNetworkPhysicsState m_current;
    aiNetworkLastTarget m_lastTarget;
    aiNetworkControlHistory m_controls;
    aiNetworkTrajectory m_trajectories[aiNetworkTrajectory_RingSize];
    uint8_t m_mode;             // 1: the owner sends state only
    uint8_t m_trajectoryIndex;  // the next trajectory written
    uint8_t m_latencyIndex;     // the next receive interval written
    float m_lastProcessedTime;  // the chunk time the dead-reckoning step last consumed
    float m_latencySamples[5];  // receive intervals, seconds
    int32_t m_targetEntity;     // the entity under the owner's crosshair; -1 none
};
static_assert(sizeof(aiNetworkPhysics) == aiComponentSize_aiNetworkPhysics);
static_assert(offsetof(aiNetworkPhysics, m_mode) == 3752);

// Component initialiser: every byte 0, no target entity.
void aiNetworkPhysics_Init(aiNetworkPhysics& record);
class aiEntityPlacement;
void aiNetworkPhysics_ComponentInit(void* element, const aiEntityPlacement* placement);

// The replay of n flight-model steps of the state S through the physics record P (an aircraft's,
// or a player aircraft's for the player replay) with the history's controls.
using aiNetworkPhysicsReplay = void (*)(uint32_t n, aiNetworkPhysicsState& state, const aiFlightPhysics& physics,
                                        aiNetworkControlHistory& history, const aiFlightEnvironment& environment);
// AI aircraft: the newest sample for every step.
void aiNetworkPhysics_ReplayAI(uint32_t n, aiNetworkPhysicsState& state, const aiFlightPhysics& physics,
                               aiNetworkControlHistory& history, const aiFlightEnvironment& environment);
// Player aircraft (physics is the player's record): sample by sample from the history's start.
void aiNetworkPhysics_ReplayPlayer(uint32_t n, aiNetworkPhysicsState& state, const aiFlightPhysics& physics,
                                   aiNetworkControlHistory& history, const aiFlightEnvironment& environment);

// The dead-reckoning step: work only when a newer chunk was applied. False when a value that came
// from the peer was not a number (the shown state is kept).
bool aiNetworkPhysics_DeadReckon(aiNetworkPhysics& record, aiFlightPhysics& physics, aiNetworkPhysicsReplay replay,
                                 const aiFlightEnvironment& environment);
// The state-only prediction: on along the last difference of positions.
void aiNetworkPhysics_ExtrapolateTarget(aiNetworkPhysics& record, float stepNow);
void aiNetworkPhysics_StoreLastTarget(aiNetworkPhysics& record, float time, const maVector3D& velocity);
float aiNetworkPhysics_GetMeanLatency(const aiNetworkPhysics& record);
// One blend step of the shown state.
void aiNetworkPhysics_AdvanceBlend(aiNetworkPhysics& record, const aiFlightEnvironment& environment);
// The per-frame apply: the shown state into the Physics component.
void aiNetworkPhysics_ApplyAI(aiNetworkPhysics& record, aiFlightPhysics& physics, const aiFlightEnvironment& environment);
void aiNetworkPhysics_ApplyPlayer(aiNetworkPhysics& record, aiFlightPhysicsPlayer& physics,
                                  const aiFlightEnvironment& environment);

// The job callbacks of the dead-reckoning step (records: NetworkPhysics, Physics), run before the
// flight steps; the published constants.
void aiNetworkPhysics_DeadReckonAIJob(void* networkPhysics, void* physics);
void aiNetworkPhysics_DeadReckonPlayerJob(void* networkPhysics, void* physics);
// Binds them to the AI program's network entries.
void aiNetworkPhysics_RegisterJobs();

// The entity manager's second update for an aircraft flown elsewhere: a newer chunk from the
// physics object into the record (the game step dates a full chunk's sample 0), then the owner's
// fire requests into a player aircraft's Controls component (none without the entity).
void aiNetworkPhysics_ApplyToNetworkPhysics(aiPhysicsNetworkObject& object, aiEntity* entity,
                                            aiNetworkPhysics& record, float gameStep, bool isPlayerAircraft);
// Receipt timing of a player aircraft's chunk (main thread): the interval since the last receipt,
// the first one half a round trip per hop.
void aiNetworkPhysics_TakeReceiptTiming(aiPhysicsNetworkObject& object, int32_t entityId);
// The interval bookkeeping alone: hops and round trip as measured.
void aiNetworkPhysics_RecordReceipt(aiPhysicsNetworkObject& object, float now, uint32_t hops,
                                    float roundTripMilliseconds);
