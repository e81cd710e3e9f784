/*
 * Turns game events into calls of named script hooks: each forwarding method passes an id and a
 * fixed hook name to RunHook. The names must match those the scripts use, so renaming one here
 * cuts the script off. The other event methods do nothing or return false, null or -1. One
 * waypoint choice is kept at file level, apart from any manager object.
 */
#include "AI/AI_ScriptManager.h"

#include "AI/Events/EV_DamageEvents.h"

namespace
{
// Shared by all callers: a later choice replaces an earlier one, and -1 stands until the first is
// set.
int32_t g_chosenWaypoint = -1;
}

void aiScriptManager::On_Dying(int32_t entityId, int32_t, int32_t, uint32_t)
{
    RunHook(entityId, "onDying");
}

void aiScriptManager::On_Spawned(int32_t entityId)
{
    RunHook(entityId, "onSpawned");
}

void aiScriptManager::On_Damaged(const evEvent_DamageEffect& damage)
{
    RunHook(damage.m_target, "onDamaged");
}

void aiScriptManager::On_OutOfAmmo(int32_t entityId)
{
    RunHook(entityId, "onOutOfAmmo");
}

bool aiScriptManager::On_WantsToRespawn(int32_t entityId)
{
    RunHook(entityId, "onWantsToRespawn");
    // Read after the hook has run, so that the hook can still change it. It is not reset here: a
    // hook that leaves it alone gets the earlier decision returned.
    return respawnDecision;
}

void aiScriptManager::On_Respawn(int32_t entityId, int32_t)
{
    RunHook(entityId, "onRespawn");
}

void aiScriptManager::On_Takeoff(int32_t) {}

void aiScriptManager::On_VisitWaypoint(int32_t, int32_t) {}

int32_t aiScriptManager::On_ChooseWaypoint(int32_t, int32_t)
{
    return -1;
}

void aiScriptManager::On_GunsOverheat(int32_t entityId)
{
    RunHook(entityId, "onGunsOverheat");
}

void aiScriptManager::OnSquadDying(int32_t squadPlacementId)
{
    // The id passed on is a squad's placement id, while the entity hooks above pass entity ids.
    RunHook(squadPlacementId, "onSquadDying");
}

void aiScriptManager::OnFlareLanded(int32_t, const maVector3D&) {}

void aiScriptManager::FireScriptEvent(const char*) {}

bool aiScriptManager::OnScripterEvent(aiScripter&, const char*, int32_t)
{
    return false;
}

bool aiScriptManager::OnScripterNetworkEvent(aiScripter&, const char*, const char*)
{
    return false;
}

bool aiScriptManager::SetHookEnabled(aiScriptHook, int32_t, bool)
{
    return false;
}

bool aiScriptManager::SetWaypointVisitEnabled(int32_t, bool)
{
    return false;
}

const aiScriptHookEntry* aiScriptManager::GetHookEntry(aiScriptHook, int32_t) const
{
    return nullptr;
}

void aiScriptManager::SetChosenWaypoint(int32_t waypointPlacementId)
{
    g_chosenWaypoint = waypointPlacementId;
}

int32_t aiScriptManager::GetChosenWaypoint()
{
    return g_chosenWaypoint;
}

void aiScriptManager::CopyEntityHooks(int32_t, int32_t) {}

void aiScriptManager::UseRecyclerDyingScript(int32_t, int32_t) {}
