/*
 * Answers the proximity detector's calls without keeping or changing anything: setup, activation,
 * update, the enter and exit handlers and the checkpoint calls have empty bodies or return null,
 * while RemoveEntity and the inside tests return false. A caller therefore sees no entity inside
 * either distance, whatever the placement holds, and no script is run from here.
 */
#include "AI/AI_ProximityDetector.h"

#include "AI/AI_PlacementRecords.h"
#include "AI/AI_ScriptManager.h"

void aiProximityDetector::InitFromPlacement(const aiProximityDetectorPlacement&, aiScriptManager&)
{
}

void aiProximityDetector::SetActive(int32_t)
{
}

bool aiProximityDetector::RemoveEntity(int32_t)
{
    return false;
}

bool aiProximityDetector::IsInside(int32_t, float) const
{
    return false;
}

void aiProximityDetector::Update(aiScriptManager&)
{
}

void aiProximityDetector::OnEnterOuter(aiScriptManager&, int32_t)
{
}

void aiProximityDetector::OnExitOuter(aiScriptManager&, int32_t)
{
}

void aiProximityDetector::OnEnterInner(aiScriptManager&, int32_t)
{
}

void aiProximityDetector::OnExitInner(aiScriptManager&, int32_t)
{
}

bool aiProximityDetector::IsInInner(int32_t) const
{
    return false;
}

bool aiProximityDetector::IsInOuter(int32_t) const
{
    return false;
}

void aiProximityDetector::SaveCheckpoint(aiCheckpointWriter&) const
{
}

const char* aiProximityDetector::CheckCheckpoint(aiCheckpointReader) const
{
    return nullptr;
}

void aiProximityDetector::LoadCheckpoint(aiCheckpointReader)
{
}

void aiProximityDetector::RunBridge(aiScriptManager&, Script, int32_t)
{
}

int32_t aiProximityDetector::FindSlot(const std::vector<int32_t>&, int32_t)
{
    return -1;
}
