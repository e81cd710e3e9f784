/*
 * Adds scripters and spawners to the script manager's tables. Each Add method appends a
 * default-built element, initialises it in place from its placement and returns a reference to it;
 * IsSpawner sends a scripter to its own table.
 */
#include "AI/AI_Scripter.h"

#include "AI/AI_PlacementRecords.h"
#include "AI/AI_ScriptManager.h"

void aiScripter::InitFromPlacement(const aiScripterPlacement&, aiScriptManager&)
{
}

void aiScripter::AddEventScript(const char*, int32_t)
{
}

void aiSpawner::InitFromPlacement(const aiSpawnerPlacement&, aiScriptManager&)
{
}

bool aiSpawner::OnEvent(aiScriptManager&, const char*, int32_t)
{
    return false;
}

bool aiSpawner::IsValidForTeam(int32_t) const
{
    return false;
}

aiScripter& aiScriptManager::AddScripter(const aiScripterPlacement& placement)
{
    std::vector<aiScripter>& table = placement.IsSpawner ? m_scriptedSpawners : m_scripters;
    table.emplace_back();
    table.back().InitFromPlacement(placement, *this);
    // The reference points into a vector, so a later append to the same table can leave it
    // dangling.
    return table.back();
}

aiSpawner& aiScriptManager::AddSpawner(const aiSpawnerPlacement& placement)
{
    m_spawners.emplace_back();
    m_spawners.back().InitFromPlacement(placement, *this);
    return m_spawners.back();
}
