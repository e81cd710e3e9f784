#pragma once
// The game's time step, its time scales (slow motion) and its temporal events: places where
// time runs slower or faster for a while. Once a frame the manager applies the requested
// scales, moves every event's scale towards its target and picks the 32 slowest events; the
// step, the scales and those events are published as dataflow constants, so that job kernels
// compute local time steps without touching the manager.

#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

#include <cstdint>
#include <vector>

class dfStore;

// Dataflow constants the manager writes or reads.
enum : uint32_t
{
    coTimeConstant_TimeStep = 0,
    coTimeConstant_WorldScale = 1,
    coTimeConstant_ScaledTimeStep = 2, // simulation scale x time step
    coTimeConstant_PlayerScale = 4,
    coTimeConstant_NetworkTime = 5,
    coTimeConstant_PlayerEntity = 10,
    coTimeConstant_ActiveEventCount = 43, // active events below 1.0 at the front of the list
    coTimeConstant_ActiveEvents = 62,     // large: the active list
};

enum coTimeScale : uint32_t
{
    coTimeScale_Player = 0,
    coTimeScale_World = 1,
    coTimeScale_Simulation = 2,
    coTimeScale_Count = 3,
};

struct coTemporalEvent
{
    float scale;  // current
    float rate;   // change per scaled second
    float target;
    int32_t type; // 0 or 1
    int32_t ids[2];
    uint32_t values[3];
};
static_assert(sizeof(coTemporalEvent) == 36);

constexpr coTemporalEvent coTemporalEvent_Default = {1.0f, 0.0f, 1.0f, 0, {-1, -1}, {0, 0, 0}};

class coTimeManager : public crSingleton<coTimeManager>
{
public:
    static constexpr uint32_t MaxActiveEvents = 32;
    static constexpr float DefaultTimeStep = 1.0f / 30.0f;

    // Defaults, an empty event storage, then the constants published with the default step.
    coTimeManager();
    ~coTimeManager() override;

    // Writes constants 0, 1, 2, 4, 5 and 43.
    void PublishConstants(float timeStep);
    // The per-frame step (the constants are published separately, with the frame's step).
    void Update();

    // Sizes the table to the count and the active list to 32 default events; frees both.
    void CreateEventStorage(uint32_t eventCount);
    void DestroyEventStorage();
    uint32_t GetMaxActiveEvents() const { return MaxActiveEvents; }
    // The start of the active list (null without event storage); its store for constant 62.
    const coTemporalEvent* GetActiveEvents() const;
    dfStore* GetActiveEventStore() const;

    uint32_t GetEventCount() const;
    coTemporalEvent GetEvent(uint32_t index) const;
    void SetEvent(uint32_t index, const coTemporalEvent& event);
    void SetEventScale(uint32_t index, float scale, float rate, float target);
    void ResetEvent(uint32_t index);
    void ResetAllEvents();

    float GetScaleRatio(coTimeScale a, coTimeScale b) const { return m_current[a] / m_current[b]; }
    float GetTimeStep() const { return m_timeStep; }
    void SetTimeStep(float step) { m_timeStep = step; }
    float GetRequestedScale(coTimeScale which) const { return m_requested[which]; }
    void SetRequestedScale(coTimeScale which, float scale) { m_requested[which] = scale; }
    float GetCurrentScale(coTimeScale which) const { return m_current[which]; }
    // Set and cleared by the in-game focus object; the manager never reads it.
    bool IsInGame() const { return m_inGame != 0; }
    void SetInGame(bool inGame) { m_inGame = inGame ? 1 : 0; }
    // The game's pause: set by the in-game focus object while its simulation stands (the pause
    // screen, a halt); time-dependent code treats such a frame as paused.
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }

private:
    struct EventStorage;

    float m_timeStep;
    uint32_t m_inGame;
    bool m_paused = false;
    float m_requested[coTimeScale_Count];
    float m_current[coTimeScale_Count];
    EventStorage* m_events;
};

// The network time for constant 5 (0 while no network time source is set).
void coTimeManager_SetNetworkTimeSource(float (*source)());
// The combined effect of the published active events on an entity at a position; flight
// physics installs it. Without one the local factor is 1.0.
typedef float (*coTimeManagerLocalFactor)(int32_t entity, const maVector3D& position, uint32_t flags);
void coTimeManager_SetLocalFactorFunction(coTimeManagerLocalFactor function);

// Constant 4 for the player (constant 10, when it is not -1), else constant 1.
float coTimeManager_GetEntityTimeScale(int32_t entity);
// The entity's scale times the local factor of the active events at the position.
float coTimeManager_GetLocalTimeScaleAt(int32_t entity, const maVector3D& position, uint32_t flags);
// The same times constant 2 (the scaled time step).
float coTimeManager_GetLocalTimeStepAt(int32_t entity, const maVector3D& position, uint32_t flags);
