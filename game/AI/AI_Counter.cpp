/*
 * Answers the counter's calls without changing it: Increment hands back the current value whatever
 * the amount, and the checkpoint check returns null.
 */
#include "AI/AI_Counter.h"

#include "AI/AI_PlacementRecords.h"
#include "AI/AI_ScriptManager.h"

void aiCounter::InitFromPlacement(const aiCounterPlacement&, aiScriptManager&)
{
}

void aiCounter::SetActive(bool)
{
}

int32_t aiCounter::Increment(aiScriptManager&, int32_t)
{
    return value;
}

void aiCounter::SaveCheckpoint(aiCheckpointWriter&) const
{
}

const char* aiCounter::CheckCheckpoint(aiCheckpointReader) const
{
    return nullptr;
}

void aiCounter::LoadCheckpoint(aiCheckpointReader)
{
}
