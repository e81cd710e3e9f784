/*
 * Advances the scripts by one step per Update: due delayed calls and waiting scripts first, then
 * update scripts, timers and the other scripted objects, then events, player objectives and Lua
 * memory. Events pass through two buffers: LogEvent writes the next one, DeliverEvents offers the
 * current one to spawners and scripters, and SwapEventBuffers copies next over current with the
 * indices unchanged. Due times are compared with GetMissionTime, so callers must compute them on
 * that same clock. Script calls can queue more work while a queue is being walked, so a slot is
 * released before its function runs.
 */
#include "AI/Scripting/AI_ScriptManager.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "AI/Mission/AI_Mission.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "Core/CO_GameMemoryPools.h"
#include "Debugging/CR_Debug.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

namespace
{
// Compared with a counter that starts at 0 and is incremented after the test, so the clear runs on
// the 101st idle update in a row.
constexpr int32_t kIdleFramesBeforeClear = 100;
constexpr int32_t kFramesBetweenCollections = 30;
// Above this share of the pool a collection runs at once instead of waiting for the countdown;
// kFullPoolRatio is tested only after that collection.
constexpr float kUrgentPoolRatio = 0.65f;
constexpr float kFullPoolRatio = 0.75f;

// Events the ace-kill tutorial fires that nothing has to listen to.
bool IsUnwatchedEvent(const char* name)
{
    // Letter case is ignored, as it is when spawners match event names.
    return strcasecmp(name, "AKTraining_Charging") == 0 || strcasecmp(name, "AKTraining_Active") == 0;
}
} // namespace

double aiScriptManager::GetMissionTime() const
{
    // The mission's clock counts only for the manager that the current mission owns. Any other
    // manager falls back on its own m_timerClock, which Update advances.
    aiMission* mission = aiMission::GetInstance();
    return mission != nullptr && &mission->GetScriptManager() == this ? mission->GetMissionTime() : m_timerClock;
}

void aiScriptManager::Update(float timeStep)
{
    // Advanced before now is read, so the fallback clock already includes this step. The one value
    // of now serves both queues below.
    m_timerClock += double(timeStep);
    const double now = GetMissionTime();

    // A slot due exactly at now waits for a later update. A call queued from inside the loop takes
    // the first free slot: if that lies further on and is already due, it runs in this same pass,
    // otherwise it waits for the next Update.
    for (aiScriptDelayedEvaluation& slot : m_delayed)
        if (slot.active && now > slot.dueTime)
        {
            // Copied: the call may queue a new evaluation into this slot.
            const crString function = slot.functionName;
            slot.active = false;
            --m_delayedCount;
            // A slot is free again, so the next overflow in AddDelayedEvaluation may be reported
            // once more.
            m_delayedDropReported = false;
            aiScriptManager_CallFunction(function.c_str(), "");
        }

    for (aiScriptWaitingScript& slot : m_waiting)
        if (slot.active && now > slot.dueTime)
        {
            // Copied for the same reason as above: the resumed script may wait again and overwrite
            // this slot's name.
            const crString name = slot.name;
            slot.active = false;
            --m_waitingCount;
            aiScriptManager_CallFunction("ResumeFunction", "s", name.c_str());
        }

    if (m_waitingCount == 0)
    {
        // The counter keeps rising past the limit, so the table is cleared once per idle stretch
        // and not on each later frame. A waiting script resets it to 0.
        if (m_idleFrameCount++ == kIdleFramesBeforeClear)
            aiScriptManager_CallFunction("ClearTableOfFunctions", "");
    }
    else
        m_idleFrameCount = 0;

    for (const aiScripter& scripter : m_scripters)
        if (scripter.state == 1 && scripter.updateScript != -1)
            RunScriptAndCall(scripter.updateScript, "On_Update_Bridge", "");

    // These objects run before delivery, but an event they log goes to the next buffer and is not
    // heard in this pass.
    for (aiTimer& timer : m_timers)
        if (timer.state == 1)
            timer.Update(*this);
    // Recyclers recount only when entities died or came back since the last update.
    if (const aiMission* mission = aiMission::GetInstance(); mission != nullptr && mission->GetRecyclerFlag())
        for (aiRecycler& recycler : m_recyclers)
            if (recycler.state == 1)
                recycler.Update(*this);
    for (aiLinearBattleConductor& conductor : m_battleConductors)
        if (conductor.IsActive())
            conductor.Update(timeStep);
    for (aiProximityDetector& detector : m_proximityDetectors)
        if (detector.state == 1)
            detector.Update(*this);
    for (aiFlakZone& zone : m_flakZones)
        if (zone.IsActive())
            zone.Update();

    DeliverEvents();
    UpdatePlayerObjectives();
    // Swapped only after delivery and the objectives, so event indices handed to scripts stay
    // valid in the current buffer until here. An event logged before this point is delivered in
    // the next Update; one logged after it, for instance during the calls below, waits one Update
    // longer.
    SwapEventBuffers();
    aiScriptManager_CallFunction("UpdateScriptEnvironment", "");
    if (aiNetwork_IsNetworkGame())
    {
        // The scripts' replicated values leave as event 17 when there are any.
        const char* replicated = nullptr;
        if (aiScriptManager_CallFunction("Network_UpdateReplication", ">s", &replicated) && replicated != nullptr &&
            replicated[0] != '\0')
            if (evEventManager* events = evEventManager::GetInstance())
            {
                evEvent_VariableReplicationUpdate record;
                // The script's text is passed as an argument, not as the format, so percent signs
                // in it stay literal. Text longer than the record is cut.
                std::snprintf(record.text, sizeof(record.text), "%s", replicated);
                events->RaiseVariableReplicationUpdate(record);
            }
    }
    if (UpdateCheckpoint(timeStep))
        return;
    CheckLuaMemory(false);
}

void aiScriptManager::UpdatePlayerObjectives()
{
    aiMission* mission = aiMission::GetInstance();
    if (mission == nullptr || &mission->GetScriptManager() != this)
        return;
    // The objectives' bridges may kill or spawn more: go on while the counter moves.
    for (int32_t seen = mission->objectiveCounter; seen != 0;)
    {
        for (aiPlayerObjective& objective : m_playerObjectives)
            if (objective.state == PlayerObjectiveState_Active)
                objective.Update();
        // The counter is read again after each pass. If it goes from 3 to 5 during the first pass,
        // a second pass runs, and the loop ends once a pass leaves it at 5.
        const int32_t now = mission->objectiveCounter;
        if (now == seen)
            break;
        seen = now;
    }
}

void aiScriptManager::DeliverEvents()
{
    // Events fired while delivering go to the next buffer: the count read here is final.
    for (int32_t i = 0; i < m_currentEventCount; ++i)
    {
        const char* name = m_currentEvents[i];
        // Each active listener is offered the event, even after another has taken it; the flag
        // only decides whether the warning below is due.
        bool received = false;
        for (aiSpawner& spawner : m_spawners)
            if (spawner.state == 1)
                received |= spawner.OnEvent(*this, name, i);
        for (aiScripter& spawner : m_scriptedSpawners)
            if (spawner.state == 1)
                received |= OnScripterEvent(spawner, name, i);
        for (aiScripter& scripter : m_scripters)
            if (scripter.state == 1)
                received |= OnScripterEvent(scripter, name, i);
        if (!received && !IsUnwatchedEvent(name))
            dsReportError("script", "WARNING: Event <%s> was not received by anything!\n", name);
    }
}

void aiScriptManager::SwapEventBuffers()
{
    // The whole buffer is copied, so the index LogEvent returned for an event names the same event
    // in the current buffer.
    std::memcpy(m_currentEvents, m_nextEvents, sizeof(m_currentEvents));
    ClearEventBuffer(m_nextEvents);
    m_currentEventCount = m_nextEventCount;
    m_nextEventCount = 0;
    // Remembers whether this frame overflowed before the counter is reset; LogEvent uses it to
    // keep quiet during a run of overflowing frames.
    m_eventsDroppedLastFrame = m_eventsDropped > 0;
    m_eventsDropped = 0;
}

void aiScriptManager::AddDelayedEvaluation(const char* functionName, double dueTime)
{
    // m_delayedCount must equal the number of active slots: it goes up here and down in Update,
    // and while it is below the limit the search below finds a free slot.
    if (m_delayedCount >= kMaxDelayedEvaluations)
    {
        // A script's loop must not end the game: the call is dropped, reported once until a slot frees.
        if (!m_delayedDropReported)
        {
            m_delayedDropReported = true;
            dsReportError("script", "Too many delay evaluations.  There are already %d in the buffer! '%.63s' dropped\n",
                          m_delayedCount, functionName != nullptr ? functionName : "");
            crLog_Error("Too many delay evaluations.  There are already %d in the buffer! '%.63s' dropped\n",
                        m_delayedCount, functionName != nullptr ? functionName : "");
        }
        return;
    }
    for (aiScriptDelayedEvaluation& slot : m_delayed)
        if (!slot.active)
        {
            slot.active = true;
            slot.functionName = crString(functionName != nullptr ? functionName : "");
            slot.dueTime = dueTime;
            ++m_delayedCount;
            return;
        }
}

void aiScriptManager::AddWaitingScript(const char* name, double dueTime, const char* description)
{
    if (m_waitingCount < kMaxWaitingScripts)
    {
        for (aiScriptWaitingScript& slot : m_waiting)
            if (!slot.active)
            {
                slot.active = true;
                slot.name = crString(name != nullptr ? name : "");
                slot.dueTime = dueTime;
                slot.description = crString(description != nullptr ? description : "");
                ++m_waitingCount;
                return;
            }
        return;
    }
    std::string list;
    char line[320];
    for (const aiScriptWaitingScript& slot : m_waiting)
        if (slot.active)
        {
            // Each entry is cut to 319 characters, but the list itself grows as needed.
            std::snprintf(line, sizeof(line), "%s(%.2f)\n", slot.description.c_str(), slot.dueTime);
            list += line;
        }
    // Reported whole: the on-screen line and the log get the full list.
    dsReportError("script", "Too many waiting scripts.  Time %.2f\n%s", GetMissionTime(), list.c_str());
    crLog_Error("Too many waiting scripts.  Time %.2f\n%s", GetMissionTime(), list.c_str());
}

int32_t aiScriptManager::LogEvent(const char* eventName)
{
    if (m_nextEventCount >= kMaxEvents)
    {
        // Dropped; reported once for a run of frames that each overflow.
        if (m_eventsDropped++ == 0 && !m_eventsDroppedLastFrame)
        {
            dsReportError("script", "Event log is full.  There are already %d events in the buffer! '%.63s' dropped\n",
                          m_nextEventCount, eventName != nullptr ? eventName : "");
            crLog_Error("Event log is full.  There are already %d events in the buffer! '%.63s' dropped\n",
                        m_nextEventCount, eventName != nullptr ? eventName : "");
        }
        return -1;
    }
    // A cut name would reach other listeners than the one meant: such an event is not logged.
    const char* name = eventName != nullptr ? eventName : "";
    const size_t length = std::strlen(name);
    // A name of exactly kEventNameSize characters is refused too, because its terminating zero
    // would not fit in the slot.
    if (length >= size_t(kEventNameSize))
    {
        dsReportError("script", "_FireEvent(%.40s...) - event names are at most %d characters, this one has %zu\n",
                      name, kEventNameSize - 1, length);
        return -1;
    }
    std::memcpy(m_nextEvents[m_nextEventCount], name, length + 1);
    // Returns the event's index in the next buffer, which stays its index after the swap; -1 means
    // it was not logged.
    return m_nextEventCount++;
}

float aiScriptManager::EstimateLuaPoolRatio() const
{
    const luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    const int32_t pool = coMemoryPools::GetPoolIndex(coMemoryPoolType_Lua);
    const size_t size = pool >= 0 ? mem_GetPoolSize(pool) : 0;
    if (environment == nullptr || size == 0)
        return 0.0f;
    // The pool's use when the scripts started plus the state's growth since.
    const double used = double(m_poolCommitBaseline) + double(environment->GetMemoryUsed()) - double(m_luaMemoryBaseline);
    return float(used) / float(size);
}

void aiScriptManager::CheckLuaMemory(bool urgentOnly)
{
    const bool urgent = EstimateLuaPoolRatio() > kUrgentPoolRatio;
    // Forces the countdown below zero so that the early return cannot skip the collection, even
    // for an urgent-only call.
    if (urgent)
        m_memoryCheckCountdown = -1;
    // Urgent-only calls leave the countdown alone, so they do not bring the periodic collection
    // nearer. After a reset to 30, the 30th regular call collects.
    if (!urgentOnly)
        --m_memoryCheckCountdown;
    if (m_memoryCheckCountdown > 0)
        return;
    if (luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance())
        environment->CollectGarbage();
    if (urgent)
    {
        // Measured again because the first figure included garbage. Exactly 0.75 still counts as a
        // warning, since the test is strict.
        const float ratio = EstimateLuaPoolRatio();
        if (ratio > kFullPoolRatio)
        {
            crLog_Error("Lua pool at %.2f after a GC.  Increased size recommended for this level.\n", double(ratio));
            m_poolWarning = true;
        }
        else if (ratio > kUrgentPoolRatio)
            crLog_Warning("Lua pool at %.2f after a GC.\n", double(ratio));
    }
    m_memoryCheckCountdown = kFramesBetweenCollections;
}

const char* aiScriptManager::GetCurrentEvent(int32_t index) const
{
    // The limit is the buffer's size, not the number of events logged; an index outside it gives
    // an empty string, never null.
    return index >= 0 && index < kMaxEvents ? m_currentEvents[index] : "";
}

const char* aiScriptManager::GetNextEvent(int32_t index) const
{
    return index >= 0 && index < kMaxEvents ? m_nextEvents[index] : "";
}
