// Script functions of the mission's scripted objects: scripters, timers, counters, player
// objectives, proximity detectors, recyclers, flak zones and batteries, fire zones, turnaround
// zones, battle conductors, anchors and containment fields. Each object is found by its
// placement id (the first of its kind with the id); a missing one is reported on the "script"
// channel and the row's default is returned.
#include "AI/Scripting/AI_ScriptFunctions.h"

#include <cmath>

#include "AI/Mission/AI_Anchor.h"
#include "AI/Mission/AI_ContainmentField.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "AI/SkyDefences/AI_FlakBattery.h"
#include "AI/SkyDefences/AI_FlakZone.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"

extern "C" {
#include <lua.h>
}

namespace
{
// Binds script-visible names to small functions that look up one mission object by placement id,
// act on it and hand back a plain value. Most objects come through Find and the script manager;
// anchors, flak batteries and containment fields are reached by other routes. The functions keep
// no state of their own, so what a setter changes lives in the found object and a later getter
// reads it back from there. The table near the end ties name, function and family together, and
// the accessor after it hands that table to the rest of the program.
constexpr const char* kScriptFunctionsObjectsChannel = "script";

// Fetched anew on each call instead of being cached, so a manager that comes or goes between calls
// is noticed. The result can be null, which Find checks.
aiScriptManager* Scripts() { return aiScriptManager::GetInstance(); }

// The object of the kind with the placement id, through the script manager's look-up; null
// without a mission.
template <class Object> Object* Find(Object* (aiScriptManager::*lookUp)(int32_t), int32_t placementId)
{
    // Object is deduced from the member pointer, so Find(&aiScriptManager::FindTimer, id) yields
    // an aiTimer* without a cast. A null manager and an unknown id both end as null, so callers
    // need one test. A non-null result also proves that the manager exists, which is why later
    // code may dereference Scripts() without testing it again.
    aiScriptManager* scripts = Scripts();
    return scripts != nullptr ? (scripts->*lookUp)(placementId) : nullptr;
}

// ---------------------------------------------------------------------------
// Scripters

bool ScripterSetActive(int32_t id, bool active)
{
    // The result tells whether the scripter was found, not its new state: switching an existing
    // scripter off answers true.
    aiScripter* scripter = Find(&aiScriptManager::FindScripter, id);
    if (scripter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Scripter_SetActive(%d, %s) - scripter not found\n", id, aiScript_BoolText(active));
        return false;
    }
    scripter->SetActive(active);
    return true;
}

bool ScripterGetActive(int32_t id)
{
    // False has two meanings here, an inactive scripter or no scripter with this id; only the
    // report on the channel tells them apart.
    const aiScripter* scripter = Find(&aiScriptManager::FindScripter, id);
    if (scripter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Scripter_SetActive(%d) - scripter not found\n", id);
        return false;
    }
    return scripter->GetActive();
}

// ---------------------------------------------------------------------------
// Timers and counters

bool TimerSetActive(int32_t id, bool active)
{
    // Touches the active flag through SetActive and leaves pausing to TimerSetPaused, so a script
    // that wants both changed has to make both calls.
    aiTimer* timer = Find(&aiScriptManager::FindTimer, id);
    if (timer == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Timer_SetActive(%d, %s) - timer not found\n", id, aiScript_BoolText(active));
        return false;
    }
    timer->SetActive(active);
    return true;
}

bool TimerGetActive(int32_t id)
{
    // A missing timer reads as inactive, so a script that polls for a timer to stop also sees
    // false when the id is mistyped.
    const aiTimer* timer = Find(&aiScriptManager::FindTimer, id);
    if (timer == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Timer_GetActive(%d) - timer not found\n", id);
        return false;
    }
    return timer->GetActive();
}

bool TimerSetPaused(int32_t id, bool paused)
{
    // True means the timer exists and was handed the new setting, for pausing and resuming alike.
    aiTimer* timer = Find(&aiScriptManager::FindTimer, id);
    if (timer == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Timer_SetPaused(%d, %s) - timer not found\n", id, aiScript_BoolText(paused));
        return false;
    }
    timer->SetPaused(paused);
    return true;
}

bool TimerGetPaused(int32_t id)
{
    // A missing timer reads as not paused. This is the same value a running timer gives, so it is
    // no proof that the timer exists.
    const aiTimer* timer = Find(&aiScriptManager::FindTimer, id);
    if (timer == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Timer_GetPaused(%d) - timer not found\n", id);
        return false;
    }
    return timer->GetPaused();
}

bool CounterSetActive(int32_t id, bool active)
{
    // Answers whether the counter was found. The count itself is not read or changed by this
    // function.
    aiCounter* counter = Find(&aiScriptManager::FindCounter, id);
    if (counter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Counter_SetActive(%d, %s) - counter not found\n", id, aiScript_BoolText(active));
        return false;
    }
    counter->SetActive(active);
    return true;
}

bool CounterGetActive(int32_t id)
{
    // A missing counter answers false, just as an inactive one does.
    const aiCounter* counter = Find(&aiScriptManager::FindCounter, id);
    if (counter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Counter_GetActive(%d) - counter not found\n", id);
        return false;
    }
    return counter->GetActive();
}

int32_t CounterIncrement(int32_t id, int32_t amount)
{
    // The amount is passed on as it comes, with no range test here, so zero and negative amounts
    // reach the counter too. The answer is whatever Increment returns, or 0 for a missing counter.
    aiCounter* counter = Find(&aiScriptManager::FindCounter, id);
    if (counter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Counter_Increment(%d, %d) - counter not found\n", id, amount);
        return 0;
    }
    // Increment also takes the script manager by reference. The dereference holds because the
    // counter was found through that same manager a few lines up.
    return counter->Increment(*Scripts(), amount);
}

int32_t CounterGetValue(int32_t id)
{
    // Reads without changing the count. A counter that stands at 0 and a missing one give the same
    // number.
    const aiCounter* counter = Find(&aiScriptManager::FindCounter, id);
    if (counter == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Counter_GetCount(%d) - counter not found\n", id);
        return 0;
    }
    return counter->GetValue();
}

// ---------------------------------------------------------------------------
// Player objectives

bool ObjectiveSetState(int32_t id, int32_t state)
{
    // Completed and failed are final: once an objective is in either state, each further request
    // is refused, even one for the state it already has. This test runs first, so a finished
    // objective answers "already completed" or "already failed" even if the requested state is out
    // of range. The null test in front lets a missing objective fall through to the next check.
    aiPlayerObjective* objective = Find(&aiScriptManager::FindPlayerObjective, id);
    if (objective != nullptr && (objective->GetState() == PlayerObjectiveState_HasCompleted ||
                                 objective->GetState() == PlayerObjectiveState_HasFailed))
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Objective_SetState(%d, %d) - cannot set state, already %s\n", id, state,
                      objective->GetState() == PlayerObjectiveState_HasCompleted ? "completed" : "failed");
        return false;
    }
    // The accepted range runs from Pending to HasFailed, both included. A state added to the
    // enumeration after HasFailed would be refused until this upper bound is moved. An
    // out-of-range state and a missing objective share one report and both answer false.
    if (objective == nullptr || state < PlayerObjectiveState_Pending || state > PlayerObjectiveState_HasFailed)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Objective_SetState(%d, %d) - objective not found\n", id, state);
        return false;
    }
    objective->SetState(state);
    return true;
}

int32_t ObjectiveGetState(int32_t id)
{
    // The state is returned as a plain integer, with -1 for a missing objective.
    const aiPlayerObjective* objective = Find(&aiScriptManager::FindPlayerObjective, id);
    if (objective == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Objective_SetState(%d) - objective not found\n", id);
        return -1;
    }
    return objective->GetState();
}

bool NetworkIsObjectiveForPlayer(int32_t id, int32_t player)
{
    // The player argument is a placement id, not a player number or an entity id. It is resolved
    // first, so if both arguments are wrong only the player is reported.
    const aiEntity* entity = aiScript_FindEntity(player);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Network_IsObjectiveForPlayer(%d, %d) - player not found\n", id, player);
        return false;
    }
    const aiPlayerObjective* objective = Find(&aiScriptManager::FindPlayerObjective, id);
    if (objective == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Network_IsObjectiveForPlayer(%d, %d) - objective not found\n", id, player);
        return false;
    }
    // Objectives are asked by runtime entity id, so the placement id has to go through the entity.
    // Passing the script's number straight on would compare two different kinds of id.
    return objective->AppliesToPlayer(entity->GetId());
}

// ---------------------------------------------------------------------------
// Proximity detectors

bool ProxDetectorSetActive(int32_t id, bool active)
{
    // The detector takes its switch as an integer, so the flag is turned into 1 or 0 on the way
    // in.
    aiProximityDetector* detector = Find(&aiScriptManager::FindProximityDetector, id);
    if (detector == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "ProxDetector_SetActive(%d, %s) - proximity detector not found\n", id,
                      aiScript_BoolText(active));
        return false;
    }
    detector->SetActive(active ? 1 : 0);
    return true;
}

bool ProxDetectorGetActive(int32_t id)
{
    // False stands for an inactive detector as well as a missing one.
    const aiProximityDetector* detector = Find(&aiScriptManager::FindProximityDetector, id);
    if (detector == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "ProxDetector_SetActive(%d) - proximity detector not found\n", id);
        return false;
    }
    return detector->GetActive();
}

bool ProxDetectorRemoveEntity(int32_t id, int32_t placementId)
{
    // Works in three steps that can each fail with a report of their own: find the detector, find
    // the entity, then remove it. True is returned only when the entity really was in the
    // detector, so a second removal without a re-entry is reported and answers false.
    aiProximityDetector* detector = Find(&aiScriptManager::FindProximityDetector, id);
    if (detector == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "ProxDetector_RemoveEntity(%d, %d) - proximity detector not found\n", id, placementId);
        return false;
    }
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "ProxDetector_RemoveEntity(%d, %d) - entity not found\n", id, placementId);
        return false;
    }
    // The detector is given the runtime entity id, not the placement id that the script passed.
    // Its false answer is read as "was not inside".
    if (!detector->RemoveEntity(entity->GetId()))
    {
        dsReportError(kScriptFunctionsObjectsChannel, "ProxDetector_RemoveEntity(%d, %d) - entity not in proximity detector\n", id,
                      placementId);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Recyclers

void RecyclerSetActive(int32_t id, bool active)
{
    // Unlike the switches of scripters, timers and counters, this one returns nothing, so a script
    // learns of a missing recycler only through the channel.
    aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id);
    if (recycler == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Recycler_SetActive(%d, %s) - recycler not found\n", id, aiScript_BoolText(active));
        return;
    }
    // Switching on again also recounts what the pool can supply.
    recycler->state = active ? 1 : 0;
    // There is no comparison with the earlier state, so a second call with true runs OnActivated
    // again. The state is written before the call, so OnActivated already sees the recycler as
    // switched on. Switching off writes 0 and does nothing more.
    if (active)
        recycler->OnActivated(*Scripts());
}

bool RecyclerGetActive(int32_t id)
{
    // Goes through the recycler's own GetActive, while the setter above writes the state field
    // directly; a change to how the state is stored must cover both.
    const aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id);
    if (recycler == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Recycler_GetActive(%d) - recycler not found\n", id);
        return false;
    }
    return recycler->GetActive();
}

int RecyclerGetAvailableNative(lua_State* state)
{
    // Written as a raw Lua function because it gives back two values, which a plain C++ return
    // value cannot carry. The count given to the check must agree with the 1 in this function's
    // table entry.
    aiScriptArgs_CheckCount(state, 1);
    const int32_t id = aiScriptArgs_Integer(state, 1);
    // Both numbers start at -1 and keep that value if the recycler is missing, so the return line
    // below serves both outcomes. A script can tell "no recycler" (-1, -1) from an empty pool.
    int32_t entities = -1;
    int32_t squads = -1;
    if (const aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id))
        recycler->GetAvailable(&entities, &squads);
    else
        dsReportError(kScriptFunctionsObjectsChannel, "Recycler_GetAvailable(%d) - recycler not found. Returning -1, -1\n", id);
    // A Lua C function returns the number of values it leaves for the caller, so the helpers'
    // answers are added up. Dropping one term would make Lua hand the script too few values.
    return aiScriptResults_Integer(state, entities) + aiScriptResults_Integer(state, squads);
}

int32_t RecyclerGetPrototypeEntity(int32_t id, int32_t index)
{
    // The index is not checked here; it goes to the recycler unchanged, which decides what to
    // answer for one outside its list. A missing recycler answers -1.
    const aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id);
    if (recycler == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Recycler_GetPrototypeEntity(%d) - recycler not found. -1\n", id);
        return -1;
    }
    return recycler->GetPrototypePlacementId(index);
}

int RecyclerRecycleEntityNative(lua_State* state)
{
    // Arguments are read by their Lua stack position, starting at 1: recycler, count, prototype,
    // spawn. Moving one means changing each script that calls it, and adding one means changing
    // the check here and the 4 in the table entry.
    aiScriptArgs_CheckCount(state, 4);
    const int32_t id = aiScriptArgs_Integer(state, 1);
    const int32_t count = aiScriptArgs_Integer(state, 2);
    const int32_t prototype = aiScriptArgs_Integer(state, 3);
    const int32_t spawn = aiScriptArgs_Integer(state, 4);
    // The lookup comes after the arguments have been read, so a call with the wrong number of
    // arguments is dealt with before a bad id is.
    aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id);
    if (recycler == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Recycle_Entity(%d) - recycler not found.  Returning -1\n", id);
        // The failure path gives back as many values as the success path, both -1, so a script
        // that assigns two variables gets numbers in either case.
        return aiScriptResults_Integer(state, -1) + aiScriptResults_Integer(state, -1);
    }
    // Of the result, the placement id and the remaining entities are handed to the script. The
    // squad figure is left out, as it matters to the squad variant below.
    const aiRecycleResult result = recycler->RecycleEntities(count, prototype, spawn);
    return aiScriptResults_Integer(state, result.placementId) +
           aiScriptResults_Integer(state, result.availableEntities);
}

int RecyclerRecycleSquadNative(lua_State* state)
{
    // The same scheme as RecyclerRecycleEntityNative with two more arguments, a formation and an
    // owner, and three results in place of two. The 6 here must match the table entry.
    aiScriptArgs_CheckCount(state, 6);
    const int32_t id = aiScriptArgs_Integer(state, 1);
    const int32_t count = aiScriptArgs_Integer(state, 2);
    const int32_t formation = aiScriptArgs_Integer(state, 3);
    const int32_t prototype = aiScriptArgs_Integer(state, 4);
    const int32_t spawn = aiScriptArgs_Integer(state, 5);
    // The owner is a player number counted from 1. It is lowered by one at the call below, so a
    // script's player 1 becomes 0 and player 2 becomes 1; a script's 0 arrives as -1.
    const int32_t owner = aiScriptArgs_Integer(state, 6);
    aiRecycler* recycler = Find(&aiScriptManager::FindRecycler, id);
    if (recycler == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "Recycle_Squad(%d, %d, %d) - recycler not found. Returning -1, -1\n", id, count,
                      formation);
        // Three values of -1, to match the three results of a successful call.
        return aiScriptResults_Integer(state, -1) + aiScriptResults_Integer(state, -1) +
               aiScriptResults_Integer(state, -1);
    }
    // Players are counted from 1 by scripts and from 0 by squads.
    const aiRecycleResult result =
        recycler->RecycleSquad(*Scripts(), count, formation, prototype, spawn, owner - 1);
    return aiScriptResults_Integer(state, result.placementId) +
           aiScriptResults_Integer(state, result.availableEntities) +
           aiScriptResults_Integer(state, result.availableSquads);
}

// ---------------------------------------------------------------------------
// Flak zones, flak batteries and fire zones

bool FlakZoneGetActive(int32_t id)
{
    // A missing zone answers false, the same as a zone that is switched off.
    const aiFlakZone* zone = Find(&aiScriptManager::FindFlakZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FlakZone_GetActive(%d) - FlakZone not found\n", id);
        return false;
    }
    return zone->IsActive();
}

void FlakZoneSetActive(int32_t id, bool active)
{
    // Returns nothing to the script; a bad id shows on the channel and no zone is touched.
    aiFlakZone* zone = Find(&aiScriptManager::FindFlakZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FlakZone_SetActive(%d) - FlakZone not found\n", id);
        return;
    }
    zone->SetActive(active);
}

void FlakZoneSetRateOfFire(int32_t id, float rate)
{
    // The rate is handed to the zone as it comes, without a range test here.
    aiFlakZone* zone = Find(&aiScriptManager::FindFlakZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FlakZone_SetRateOfFire(%d) - FlakZone not found\n", id);
        return;
    }
    zone->SetRateOfFire(rate);
}

void FlakZoneCentreOn(int32_t id, int32_t placementId)
{
    // Both lookups run before either is tested, and a failure of one or the other gives the same
    // report, so the message alone does not say which id was wrong.
    aiFlakZone* zone = Find(&aiScriptManager::FindFlakZone, id);
    const aiEntity* entity = aiScript_FindEntity(placementId);
    if (zone == nullptr || entity == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FlakZone_CentreOn(%d, %d) - FlakZone or entity not found\n", id, placementId);
        return;
    }
    // The zone receives the runtime entity id. Compare TurnaroundZoneSetCentreOn, which passes the
    // placement id on unresolved; the two kinds of id must not be swapped.
    zone->CentreOn(entity->GetId());
}

void FlakBatterySetActive(int32_t id, bool active)
{
    // Batteries live with the entity manager.
    if (aiEntityManager::GetInstance() == nullptr)
        return;
    // The helper takes the placement id itself and answers false if it finds no battery, which is
    // the case reported. Without an entity manager the function has already left without a report,
    // so silence on the channel does not prove that a battery was switched.
    if (!aiFlakBattery_SetActive(id, active))
        dsReportError(kScriptFunctionsObjectsChannel, "FlakBattery_SetActive(%d) - FlakBattery not found\n", id);
}

bool FireZoneSetProgress(int32_t id, float progress)
{
    // Progress is kept within 0 to 1 before it is stored. For example 2.5 is stored as 1, -0.3 as
    // 0, and 0.4 stays 0.4. True means that the zone exists, whether or not the value had to be
    // clamped.
    aiFireZone* zone = Find(&aiScriptManager::FindFireZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FireZone_SetProgress(%d, %.02f) - object not found\n", id, double(progress));
        return false;
    }
    // NaN becomes 0, like anything below the range.
    zone->SetProgress(progress > 1.0f ? 1.0f : progress >= 0.0f ? progress : 0.0f);
    return true;
}

float FireZoneGetProgress(int32_t id)
{
    // A missing zone answers 0, which a zone that has made no progress can answer as well.
    const aiFireZone* zone = Find(&aiScriptManager::FindFireZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "FireZone_GetProgress(%d) - object not found\n", id);
        return 0.0f;
    }
    return zone->GetProgress();
}

// ---------------------------------------------------------------------------
// Turnaround zones and battle conductors

void TurnaroundZoneSetActive(int32_t id, bool active)
{
    // The zone takes the flag as a bool; the 1 or 0 in the report is just for the text.
    aiTurnaroundZone* zone = Find(&aiScriptManager::FindTurnaroundZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "TurnaroundZone_SetActive(%d, %d) - TurnaroundZone not found!\n", id, active ? 1 : 0);
        return;
    }
    zone->SetActive(active);
}

void TurnaroundZoneSetCentreOn(int32_t id, int32_t placementId)
{
    // Only the zone is checked here. The placement id is stored as given, with no test that an
    // entity with this id exists, so a wrong id raises no report in this function.
    aiTurnaroundZone* zone = Find(&aiScriptManager::FindTurnaroundZone, id);
    if (zone == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "TurnaroundZone_SetCentreOn(%d, %d) - TurnaroundZone not found!\n", id, placementId);
        return;
    }
    zone->SetCentreOn(placementId);
}

void BattleConductorSetActive(int32_t id, bool active)
{
    // This and the functions down to BattleConductorSetPaused share one shape: find the conductor,
    // report and leave if there is none, otherwise forward the value unchanged.
    aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_SetActive(%d, %s) - conductor not found\n", id,
                      aiScript_BoolText(active));
        return;
    }
    conductor->SetActive(active);
}

bool BattleConductorGetActive(int32_t id)
{
    // The one conductor function with an answer; false covers both an inactive conductor and a
    // missing one.
    const aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_GetActive(%d) - conductor not found\n", id);
        return false;
    }
    return conductor->IsActive();
}

void BattleConductorSetBattleTime(int32_t id, float time)
{
    // Battle time and current time are two separate values of the conductor. Setting one here does
    // not adjust the other, and neither is range-checked before it is passed on.
    aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_SetBattleTime(%d, %.2f) - conductor not found\n", id, double(time));
        return;
    }
    conductor->SetBattleTime(time);
}

void BattleConductorSetCurrentTime(int32_t id, float time)
{
    // The current time is forwarded without a comparison with the battle time.
    aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_SetCurrentTime(%d, %.2f) - conductor not found\n", id, double(time));
        return;
    }
    conductor->SetCurrentTime(time);
}

void BattleConductorResetFitness(int32_t id)
{
    // Takes just the id, since there is no value to pass; on a missing conductor nothing is reset.
    aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_ResetFitness(%d) - conductor not found\n", id);
        return;
    }
    conductor->ResetFitness();
}

void BattleConductorSetPaused(int32_t id, bool paused)
{
    // Pausing goes through its own call and does not go through SetActive, so a script sets the
    // two independently.
    aiLinearBattleConductor* conductor = Find(&aiScriptManager::FindBattleConductor, id);
    if (conductor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "BattleConductor_SetPaused(%d, %s) - conductor not found\n", id,
                      aiScript_BoolText(paused));
        return;
    }
    conductor->SetPaused(paused);
}

// ---------------------------------------------------------------------------
// Anchors and containment fields

aiEntity* FindAnchor(int32_t placementId)
{
    // Anchors are looked up through the entity manager, not the script manager, so Find cannot be
    // used. The result is a plain aiEntity, enough for moving and turning; code that needs
    // anchor-only fields uses FindAnchorEntity instead.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->FindAnchorByPlacementId(placementId) : nullptr;
}

void AnchorSetPosition(int32_t id, const char* position)
{
    aiEntity* anchor = FindAnchor(id);
    if (anchor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "_Anchor_SetPosition(%d, %s) - Anchor not found\n", id, position);
        return;
    }
    // The position arrives as text and is parsed at the moment of the call, so the anchor is moved
    // to fixed coordinates and does not follow anything afterwards.
    anchor->SetPosition(aiScript_ParsePosition(position, maVector3D(0.0f, 0.0f, 0.0f)), true);
}

void AnchorPointAt(int32_t id, const char* position)
{
    aiEntity* anchor = FindAnchor(id);
    if (anchor == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "_Anchor_PointAt(%d, %s) - Anchor not found\n", id, position);
        return;
    }
    // The anchor's present position is the start of the line of sight, so a script that both moves
    // and aims an anchor should move it first. Moving it later leaves the orientation aimed from
    // the old place.
    const maVector3D from = anchor->GetPosition();
    maVector3D direction;
    maVector3D::Subtract(&direction, aiScript_ParsePosition(position, maVector3D(0.0f, 0.0f, 0.0f)), from);
    const float length = maVector3D::Length(direction);
    // The negated test catches a zero length and NaN, and isfinite catches infinity. Without it
    // the division below could put non-finite numbers into the orientation. In these cases the
    // anchor keeps the orientation it had, and nothing is reported.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    // Scales the direction to length 1: a direction of (3, 0, 4) has length 5 and becomes (0.6, 0,
    // 0.8).
    const maVector3D forward(direction.x / length, direction.y / length, direction.z / length);
    maMatrix4x4 frame;
    // Builds a frame from the position, the unit direction and +Y as the up reference, then
    // converts it to a quaternion, since that is the form SetOrientation takes. Only the
    // orientation is applied; the anchor's position stays as it is.
    maMatrix4x4_MakeOrientation(&frame, from, forward, maVector3D(0.0f, 1.0f, 0.0f));
    maQuaternion orientation;
    maQuaternion_FromMatrix(&orientation, frame);
    anchor->SetOrientation(orientation);
}

// The anchor entity of the placement id; reported as the function's invalid id or non-anchor.
aiAnchor* FindAnchorEntity(int32_t placementId, const char* function)
{
    aiEntity* entity = aiScript_FindEntity(placementId);
    if (entity == nullptr)
    {
        dsReportError(kScriptFunctionsObjectsChannel, "%s(%d) - Invalid id.", function, placementId);
        return nullptr;
    }
    // The type tag is compared before the cast, so other entities skip the dynamic_cast. Should
    // tag and class disagree, the cast gives null and the entity is reported as a non-anchor too.
    aiAnchor* anchor = entity->type == aiEntityType_Anchor ? dynamic_cast<aiAnchor*>(entity) : nullptr;
    if (anchor == nullptr)
        dsReportError(kScriptFunctionsObjectsChannel, "%s(%d) - called on non-anchor type.", function, placementId);
    return anchor;
}

void AnchorMakeTargetable(int32_t id, bool targetable)
{
    // The helper has already reported a bad id or a non-anchor under the name given here, so a
    // null result needs no further handling. The name must be the one that scripts use, or the
    // report misleads its reader.
    if (aiAnchor* anchor = FindAnchorEntity(id, "Anchor_MakeTargetable"))
        anchor->m_targetable = targetable;
}

void AnchorDisableOffscreenMarker(int32_t id)
{
    // Works in one direction: it clears the marker flag, and no function in this table sets it
    // again.
    if (aiAnchor* anchor = FindAnchorEntity(id, "Anchor_DisableOffscreenMarker"))
        anchor->m_offscreenMarker = false;
}

// Passes straight to the containment field code with the flag as 1 or 0. No lookup or report
// happens at this level.
void ContainmentFieldSetActive(int32_t field, bool active) { aiContainmentField_SetActive(field, active ? 1 : 0); }

// A short alias that keeps the table rows below on one line; it tags each row with the
// scripted-object family.
constexpr aiScriptFamily O = aiScriptFamily_ScriptedObject;

// The text in each row is the name scripts call, so it must stay as it is even if the C++ function
// is renamed; some names begin with an underscore. Most rows are built from the function pointer
// by aiScriptEntry. The three recycler rows in braces are raw Lua functions, and their number (1,
// 4, 6) repeats the argument count that the function checks.
constexpr aiScriptFunctionEntry kScriptedObjectFamily[] = {
    aiScriptEntry<&ScripterSetActive>("Scripter_SetActive", O),
    aiScriptEntry<&ScripterGetActive>("Scripter_GetActive", O),
    aiScriptEntry<&TimerSetActive>("Timer_SetActive", O),
    aiScriptEntry<&TimerGetActive>("Timer_GetActive", O),
    aiScriptEntry<&TimerSetPaused>("Timer_SetPaused", O),
    aiScriptEntry<&TimerGetPaused>("Timer_GetPaused", O),
    aiScriptEntry<&CounterSetActive>("Counter_SetActive", O),
    aiScriptEntry<&CounterGetActive>("Counter_GetActive", O),
    aiScriptEntry<&CounterIncrement>("Counter_Increment", O),
    aiScriptEntry<&CounterGetValue>("Counter_GetValue", O),
    aiScriptEntry<&ObjectiveSetState>("Objective_SetState", O),
    aiScriptEntry<&ObjectiveGetState>("Objective_GetState", O),
    aiScriptEntry<&NetworkIsObjectiveForPlayer>("Network_IsObjectiveForPlayer", O),
    aiScriptEntry<&ProxDetectorSetActive>("ProxDetector_SetActive", O),
    aiScriptEntry<&ProxDetectorGetActive>("ProxDetector_GetActive", O),
    aiScriptEntry<&ProxDetectorRemoveEntity>("ProxDetector_RemoveEntity", O),
    aiScriptEntry<&RecyclerSetActive>("Recycler_SetActive", O),
    aiScriptEntry<&RecyclerGetActive>("Recycler_GetActive", O),
    {"Recycler_GetAvailable", &RecyclerGetAvailableNative, 1, O},
    aiScriptEntry<&RecyclerGetPrototypeEntity>("Recycler_GetPrototypeEntity", O),
    {"_Recycler_RecycleEntity", &RecyclerRecycleEntityNative, 4, O},
    {"_Recycler_RecycleSquad", &RecyclerRecycleSquadNative, 6, O},
    aiScriptEntry<&FlakZoneGetActive>("FlakZone_GetActive", O),
    aiScriptEntry<&FlakZoneSetActive>("FlakZone_SetActive", O),
    aiScriptEntry<&FlakZoneSetRateOfFire>("FlakZone_SetRateOfFire", O),
    aiScriptEntry<&FlakZoneCentreOn>("FlakZone_CentreOn", O),
    aiScriptEntry<&FlakBatterySetActive>("FlakBattery_SetActive", O),
    aiScriptEntry<&FireZoneSetProgress>("FireZone_SetProgress", O),
    aiScriptEntry<&FireZoneGetProgress>("FireZone_GetProgress", O),
    aiScriptEntry<&TurnaroundZoneSetActive>("TurnaroundZone_SetActive", O),
    aiScriptEntry<&TurnaroundZoneSetCentreOn>("TurnaroundZone_SetCentreOn", O),
    aiScriptEntry<&BattleConductorSetActive>("BattleConductor_SetActive", O),
    aiScriptEntry<&BattleConductorGetActive>("BattleConductor_GetActive", O),
    aiScriptEntry<&BattleConductorSetBattleTime>("BattleConductor_SetBattleTime", O),
    aiScriptEntry<&BattleConductorSetCurrentTime>("BattleConductor_SetCurrentTime", O),
    aiScriptEntry<&BattleConductorResetFitness>("BattleConductor_ResetFitness", O),
    aiScriptEntry<&BattleConductorSetPaused>("BattleConductor_SetPaused", O),
    aiScriptEntry<&AnchorSetPosition>("_Anchor_SetPosition", O),
    aiScriptEntry<&AnchorPointAt>("_Anchor_PointAt", O),
    aiScriptEntry<&AnchorMakeTargetable>("Anchor_MakeTargetable", O),
    aiScriptEntry<&AnchorDisableOffscreenMarker>("Anchor_DisableOffscreenMarker", O),
    aiScriptEntry<&ContainmentFieldSetActive>("ContainmentField_SetActive", O),
};
// Stops the build if a row is added or lost without the number being changed as well, so a row
// dropped in a merge does not go unnoticed.
static_assert(sizeof(kScriptedObjectFamily) / sizeof(kScriptedObjectFamily[0]) == 42);
} // namespace

// The span views a constexpr array that lives as long as the program, so callers may keep it. It
// is the way out of the unnamed namespace for the functions above.
std::span<const aiScriptFunctionEntry> aiScriptFunctions_GetScriptedObjectFamily() { return kScriptedObjectFamily; }
