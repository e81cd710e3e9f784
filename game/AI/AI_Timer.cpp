/*
 * Keeps a mission timer inert: setting up, activating, advancing and resetting change no member,
 * and the warn and trigger handlers do nothing.
 */
#include "AI/AI_Timer.h"

#include "AI/AI_PlacementRecords.h"
#include "AI/AI_ScriptManager.h"

void aiTimer::InitFromPlacement(const aiTimerPlacement&, aiScriptManager&)
{
}

void aiTimer::SetActive(bool)
{
}

float aiTimer::GetFrameStep()
{
    return 0.0f;
}

void aiTimer::Update(aiScriptManager&)
{
}

void aiTimer::Advance(aiScriptManager&, float)
{
}

void aiTimer::OnWarn(aiScriptManager&)
{
}

void aiTimer::OnTrigger(aiScriptManager&)
{
}

// Writes nothing, which agrees with CheckCheckpoint and LoadCheckpoint reading nothing.
void aiTimer::SaveCheckpoint(aiCheckpointWriter&) const
{
}

const char* aiTimer::CheckCheckpoint(aiCheckpointReader) const
{
    return nullptr;
}

void aiTimer::LoadCheckpoint(aiCheckpointReader)
{
}

void aiTimer::Reset()
{
}
