/*
 * Advances slow-motion scales and timed events once per frame, then publishes the results as
 * dataflow constants that the free functions at the end read back. Update() has to run before
 * PublishConstants(), because it commits the requested scales and fills the sorted active list
 * that publishing counts. Events live in a table addressed by index, while the active list holds
 * copies of the slowest ones. The two callbacks are file-level state, so they can be set without a
 * manager.
 */
#include "Core/CO_TimeManager.h"

#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstddef>

struct coTimeManager::EventStorage
{
    std::vector<coTemporalEvent> table;
    std::vector<coTemporalEvent> active;
    dfStore* activeStore = nullptr; // wraps the active list
};

namespace
{
float (*s_networkTime)() = nullptr;
coTimeManagerLocalFactor s_localFactor = nullptr;

// Strict less-than, as the standard sort algorithms require; events with equal scales come out in
// no fixed order.
bool ByScale(const coTemporalEvent& a, const coTemporalEvent& b)
{
    return a.scale < b.scale;
}
}  // namespace

coTimeManager::coTimeManager()
    : m_timeStep(DefaultTimeStep), m_inGame(0), m_requested{1.0f, 1.0f, 1.0f}, m_current{1.0f, 1.0f, 1.0f},
      m_events(new EventStorage)
{
    // Reads m_events, so the storage object must exist by now; its empty active list gives a count
    // of 0.
    PublishConstants(m_timeStep);
}

coTimeManager::~coTimeManager()
{
    DestroyEventStorage();
    delete m_events;
}

void coTimeManager::PublishConstants(float timeStep)
{
    if (!dfConstants_IsInitialised())
    {
        crLog_Error("coTimeManager::PublishConstants - the dataflow constants do not exist yet\n");
        return;
    }
    dfConstants_SetFloat(coTimeConstant_TimeStep, timeStep);
    dfConstants_SetFloat(coTimeConstant_WorldScale, m_current[coTimeScale_World]);
    dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, m_current[coTimeScale_Simulation] * timeStep);
    dfConstants_SetFloat(coTimeConstant_PlayerScale, m_current[coTimeScale_Player]);
    dfConstants_SetFloat(coTimeConstant_NetworkTime, s_networkTime != nullptr ? s_networkTime() : 0.0f);
    // Counts the leading entries below 1.0, relying on the ascending order left by Update().
    // Scales 0.2, 0.6, 1.0 give 2.
    int32_t slower = 0;
    const std::vector<coTemporalEvent>& active = m_events->active;
    while (size_t(slower) < active.size() && slower < int32_t(MaxActiveEvents) && active[size_t(slower)].scale < 1.0f)
        ++slower;
    dfConstants_SetInt(coTimeConstant_ActiveEventCount, slower);
}

void coTimeManager::Update()
{
    // Requests take effect only here, so a scale set mid-frame leaves the current one unchanged
    // until the next update.
    std::copy(m_requested, m_requested + coTimeScale_Count, m_current);
    const float scaledStep = m_current[coTimeScale_Simulation] * m_timeStep;
    for (coTemporalEvent& event : m_events->table)
    {
        float value = event.scale + event.rate * scaledStep;
        // The sign of the rate tells which side of the target is an overshoot. With scale 0.32,
        // rate -3, target 0.3 and a scaled step of 1/30, the value 0.22 is pulled back to 0.3.
        if (event.rate < 0.0f ? value < event.target : value > event.target)
            value = event.target;
        event.scale = value;
    }
    if (!m_events->table.empty() && !m_events->active.empty())
    {
        const size_t count = std::min<size_t>(m_events->table.size(), m_events->active.size());
        // Copies instead of sorting in place, so table indices keep naming the same events. With 5
        // events only the first 5 slots are written and the rest keep their default scale of 1.0.
        std::partial_sort_copy(m_events->table.begin(), m_events->table.end(), m_events->active.begin(),
                               m_events->active.begin() + std::ptrdiff_t(count), ByScale);
    }
}

void coTimeManager::CreateEventStorage(uint32_t eventCount)
{
    DestroyEventStorage();
    m_events->table.assign(eventCount, coTemporalEvent_Default);
    m_events->active.assign(MaxActiveEvents, coTemporalEvent_Default);
    // The store is handed the list's raw memory, so the active vector must not be resized while
    // the store exists.
    m_events->activeStore = new dfStore(MaxActiveEvents, sizeof(coTemporalEvent), m_events->active.data());
}

void coTimeManager::DestroyEventStorage()
{
    // A store published as the active events must not outlive its registration.
    if (m_events->activeStore != nullptr && dfConstants_IsInitialised())
        dfConstants_UnregisterLarge(coTimeConstant_ActiveEvents, m_events->activeStore);
    delete m_events->activeStore;
    m_events->activeStore = nullptr;
    // Swapping with a temporary releases the memory, whereas clear() would keep the capacity.
    std::vector<coTemporalEvent>().swap(m_events->table);
    std::vector<coTemporalEvent>().swap(m_events->active);
}

const coTemporalEvent* coTimeManager::GetActiveEvents() const
{
    return m_events->active.empty() ? nullptr : m_events->active.data();
}

dfStore* coTimeManager::GetActiveEventStore() const
{
    return m_events->activeStore;
}

uint32_t coTimeManager::GetEventCount() const
{
    return uint32_t(m_events->table.size());
}

// Returns a copy; the index is not checked and must be below GetEventCount().
coTemporalEvent coTimeManager::GetEvent(uint32_t index) const
{
    return m_events->table[index];
}

void coTimeManager::SetEvent(uint32_t index, const coTemporalEvent& event)
{
    if (event.type != 0 && event.type != 1)
        crLog_Error("Invalid temporal event type %d!", int(event.type));
    m_events->table[index] = event;
}

// Changes the table only; the active list picks it up at the next Update(), after that has moved
// the scale one step.
void coTimeManager::SetEventScale(uint32_t index, float scale, float rate, float target)
{
    coTemporalEvent& event = m_events->table[index];
    event.scale = scale;
    event.rate = rate;
    event.target = target;
}

void coTimeManager::ResetEvent(uint32_t index)
{
    coTemporalEvent& event = m_events->table[index];
    event.scale = coTemporalEvent_Default.scale;
    event.rate = coTemporalEvent_Default.rate;
    event.target = coTemporalEvent_Default.target;
    event.type = coTemporalEvent_Default.type;
    event.ids[0] = coTemporalEvent_Default.ids[0];
    event.ids[1] = coTemporalEvent_Default.ids[1];
}

// Default events have rate 0 and scale equal to target, so later updates leave them at 1.0.
void coTimeManager::ResetAllEvents()
{
    for (uint32_t i = 0; i < GetEventCount(); ++i)
        ResetEvent(i);
}

// ---------------------------------------------------------------------------
void coTimeManager_SetNetworkTimeSource(float (*source)())
{
    s_networkTime = source;
}

void coTimeManager_SetLocalFactorFunction(coTimeManagerLocalFactor function)
{
    s_localFactor = function;
}

float coTimeManager_GetEntityTimeScale(int32_t entity)
{
    if (!dfConstants_IsInitialised())
        return 1.0f;
    const int32_t player = dfConstants_GetInt(coTimeConstant_PlayerEntity);
    // -1 means no player; without that test an entity of -1 would match it.
    if (player != -1 && entity == player)
        return dfConstants_GetFloat(coTimeConstant_PlayerScale);
    return dfConstants_GetFloat(coTimeConstant_WorldScale);
}

float coTimeManager_GetLocalTimeScaleAt(int32_t entity, const maVector3D& position, uint32_t flags)
{
    float local = 1.0f;
    // The count covers only events slower than 1.0, so the callback is skipped when none is.
    if (dfConstants_IsInitialised() && dfConstants_GetInt(coTimeConstant_ActiveEventCount) != 0 &&
        s_localFactor != nullptr)
        local = s_localFactor(entity, position, flags);
    return coTimeManager_GetEntityTimeScale(entity) * local;
}

float coTimeManager_GetLocalTimeStepAt(int32_t entity, const maVector3D& position, uint32_t flags)
{
    // This step already includes the simulation scale. With a step of 1/60, an entity scale of 0.5
    // and a local factor of 0.4, the result is 1/300. Before the constants exist it is 0.
    const float step = dfConstants_IsInitialised() ? dfConstants_GetFloat(coTimeConstant_ScaledTimeStep) : 0.0f;
    return coTimeManager_GetLocalTimeScaleAt(entity, position, flags) * step;
}
