/*
 * Advances the script timer clock by each step and gives range-checked reads of the two event
 * buffers. Scheduling, swapping and delivery change nothing, and LogEvent returns -1.
 */
#include "AI/AI_ScriptManager.h"

void aiScriptManager::Update(float timeStep)
{
    // Summing in double keeps small steps from being rounded away as the clock grows.
    m_timerClock += double(timeStep);
}

void aiScriptManager::AddDelayedEvaluation(const char*, double) {}

void aiScriptManager::AddWaitingScript(const char*, double, const char*) {}

int32_t aiScriptManager::LogEvent(const char*)
{
    return -1;
}

void aiScriptManager::CheckLuaMemory(bool) {}

const char* aiScriptManager::GetCurrentEvent(int32_t index) const
{
    // An index outside 0 to kMaxEvents - 1 gives an empty string, not null, so the result can be
    // read as text.
    return index >= 0 && index < kMaxEvents ? m_currentEvents[index] : "";
}

const char* aiScriptManager::GetNextEvent(int32_t index) const
{
    return index >= 0 && index < kMaxEvents ? m_nextEvents[index] : "";
}

void aiScriptManager::SwapEventBuffers() {}

void aiScriptManager::DeliverEvents() {}
