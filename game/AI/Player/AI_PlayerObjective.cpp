/*
 * Turns placement records into mission objectives and carries them through their state changes.
 * Update counts dead targets and asks SetState for a completion or failure; SetState does nothing
 * on a network client and otherwise goes to ChangeState, which runs the new state's handler before
 * storing it. The host then raises an event, and a received state enters ChangeState through
 * ApplyRemoteState, so both sides run the same handlers. A handler shows the HUD text, runs the
 * script bridge, changes the markers and takes the next order number, in that sequence.
 * Checkpoints restore the fields without running handlers.
 */
#include "AI/Player/AI_PlayerObjective.h"

#include <cstdlib>
#include <cstring>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/EV_EventQueue.h"
#include "Core/CO_LocalisedStrings.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Scene/HUD/GFX_ObjectiveElements.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Tracing/CR_Log.h"

namespace
{
const char* const k_stateNames[] = {"Pending", "Active", "HasCompleted", "HasFailed"};
const char* const k_priorityNames[] = {"Primary", "Secondary"};

// The index of the exact name, else the text read as a number with the warning.
int32_t ReadNamedNumber(const crString& text, const char* const* names, int32_t count, const char* kind)
{
    // The match is case-sensitive and the index is used as the enum value, so the name tables must
    // keep the enum's order. Text that is neither a name nor a number reads as 0, which is Pending
    // or Primary; "2" gives 2 with the warning.
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(text.c_str(), names[i]) == 0)
            return i;
    crLog_Warning("Unknown %s '%s'.  Using direct number, may not be desired result.  Will error eventually, you "
                  "have been warned.\n",
                  kind, text.c_str());
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

int32_t LocalPlayer()
{
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    return manager != nullptr ? manager->GetPlayerEntityId() : -1;
}

bool IsDeadOrDying(int32_t entityId)
{
    // An id without an entity counts as not dead, so a target the manager cannot find stays in the
    // remaining count.
    const aiEntityManager* manager = aiEntityManager::GetInstance();
    const aiEntity* entity = manager != nullptr ? manager->GetEntity(entityId) : nullptr;
    return entity != nullptr && entity->IsDeadOrDying();
}

// The HUD texts and bridge of one state change.
struct aiObjectiveChange
{
    const char* primaryKey;
    const char* bonusKey;
    int32_t colour;
    const char* bridge;
};
const aiObjectiveChange k_activate = {"COM_new_primary_objective", "COM_new_bonus_objective", 1, "On_Activate_Bridge"};
const aiObjectiveChange k_success = {"COM_primary_objective_complete", "COM_bonus_objective_complete", 2,
                                     "On_Success_Bridge"};
const aiObjectiveChange k_failed = {"COM_primary_objective_failed", "COM_bonus_objective_failed", 3,
                                    "On_Failed_Bridge"};
} // namespace

crString aiPlayerObjective_FormatMessage(const char* primaryKey, const char* bonusKey, int32_t colour,
                                         int32_t priority, const char* description)
{
    crString header;
    if (priority == PlayerObjectivePriority_Primary)
        header = coLocalisedStrings_GetString(primaryKey);
    else if (priority == PlayerObjectivePriority_Secondary)
        header = coLocalisedStrings_GetString(bonusKey);
    return crString::Printf("\\c%d %s\n\\c4 %s", colour, header.c_str(), description != nullptr ? description : "");
}

void aiPlayerObjective::InitFromPlacement(const aiPlayerObjectivePlacement& placement, aiScriptManager& scripts)
{
    owner = &scripts;
    placementId = placement.GetPlacementID();
    // A named state wins over the active flag, which is consulted just when the text is empty.
    if (placement.State.empty())
        state = placement.IsActive() ? PlayerObjectiveState_Active : PlayerObjectiveState_Pending;
    else
        state = ReadNamedNumber(placement.State, k_stateNames, 4, "PlayerObjectiveState");
    type = placement.ObjectiveType;
    priority = ReadNamedNumber(placement.Priority, k_priorityNames, 2, "PlayerObjectivePriority");
    entities.clear();
    aiScriptedObject_ReadIdList(placement.Entities.c_str(), entities);
    // The entity list has to be filled first, because a negative threshold means all of it: three
    // ids with -1 need three deaths, while a threshold of 2 stays 2.
    threshold = placement.Threshold < 0 ? int32_t(entities.size()) : placement.Threshold;
    remaining = int32_t(entities.size());
    players.clear();
    aiScriptedObject_ReadIdList(placement.AppliesToPlayers.c_str(), players);
    description = placement.Description;
    activateScript = aiScriptedObject_AddScript(scripts, placement.On_Activate, "PlayerObjective(%d)OnActivate",
                                                placementId);
    successScript = aiScriptedObject_AddScript(scripts, placement.On_Success, "PlayerObjective(%d)OnSuccess",
                                               placementId);
    failedScript = aiScriptedObject_AddScript(scripts, placement.On_Failed, "PlayerObjective(%d)OnFailed",
                                              placementId);
}

void aiPlayerObjective::SetState(int32_t newState)
{
    const bool network = aiNetwork_IsNetworkGame();
    const bool host = network && aiNetwork_IsHost();
    // A client leaves before any handler runs; its own Update may ask for a change, but the
    // objective waits for the host's state through ApplyRemoteState.
    if (network && !host)
        return;
    const int32_t old = state;
    ChangeState(newState);
    // Comparing with the old state keeps repeats off the network: Update asks again for as long as
    // the threshold is met, and neither a repeat nor a refused value alters the state.
    if (host && state != old)
    {
        evEvent_PlayerObjectiveStateChange change;
        change.objectiveId = placementId;
        change.state = newState;
        evEventManager_RaiseEvent(evEventType_PlayerObjectiveStateChange, &change);
    }
}

void aiPlayerObjective::ApplyRemoteState(int32_t newState)
{
    ChangeState(newState);
}

void aiPlayerObjective::ChangeState(int32_t newState)
{
    // The handler runs before the state is stored, so it and its bridge script still find the old
    // state. Setting the current state again runs no handler, which keeps messages and statistics
    // from repeating on later updates.
    if (newState != state)
        switch (newState)
        {
        case PlayerObjectiveState_Pending: break;
        case PlayerObjectiveState_Active: OnActivate(); break;
        case PlayerObjectiveState_HasCompleted: OnSuccess(); break;
        case PlayerObjectiveState_HasFailed: OnFailed(); break;
        default:
            crDebug_FatalError("What the hell, playerobjective %d set to bad state?", placementId);
            // Past a fatal handler that returns, the objective keeps its state.
            return;
        }
    state = newState;
}

void aiPlayerObjective::Update()
{
    int32_t dead = 0;
    for (int32_t entity : entities)
        dead += IsDeadOrDying(entity) ? 1 : 0;
    // Three targets with two dead leave 1 remaining; with threshold 2 an attack objective
    // completes and a protect objective fails. An id listed twice counts twice, in the size and in
    // the dead count. A network client refreshes this number too, although its SetState does
    // nothing.
    remaining = int32_t(entities.size()) - dead;
    switch (type)
    {
    case aiObjectiveType_Attack:
        if (dead >= threshold)
            SetState(PlayerObjectiveState_HasCompleted);
        break;
    case aiObjectiveType_Protect:
        if (dead >= threshold)
            SetState(PlayerObjectiveState_HasFailed);
        break;
    case aiObjectiveType_Other: break;
    default: crDebug_FatalError("What the hell, playerObjective %d bad type?", placementId); break;
    }
}

bool aiPlayerObjective::AppliesToPlayer(int32_t entityId) const
{
    if (players.empty())
        return true;
    for (int32_t player : players)
        if (player == entityId)
            return true;
    return false;
}

crString aiPlayerObjective::GetDescriptionText() const
{
    return coLocalisedStrings_GetString(description.c_str());
}

namespace
{
// 1 + the largest order among the owner's other objectives that count (described, for the local
// player, in a state the filter accepts); 0 when there is none.
template <class Order, class Accept>
int32_t NextOrder(const aiPlayerObjective& self, int32_t localPlayer, Order order, Accept accept)
{
    // Starting from -1 makes the first number 0; if the others hold 0 and 1, the result is 2. An
    // accepted objective whose order is still -1, such as one placed as Active, does not raise it.
    int32_t largest = -1;
    aiScriptManager* scripts = self.owner;
    for (int32_t i = 0; scripts != nullptr && scripts->GetPlayerObjective(i) != nullptr; ++i)
    {
        const aiPlayerObjective& other = *scripts->GetPlayerObjective(i);
        // The objective itself is skipped so that a number it took earlier does not push up its
        // new one.
        if (&other == &self || other.description.empty() || !other.AppliesToPlayer(localPlayer) ||
            !accept(other.state))
            continue;
        if (order(other) > largest)
            largest = order(other);
    }
    return largest + 1;
}

void ShowChange(const aiPlayerObjective& objective, const aiObjectiveChange& change)
{
    gfxObjectiveNotify* notify = gfxObjectiveNotify_Find();
    if (notify == nullptr)
        return;
    // The temporary description string lives until the end of this full expression, so its pointer
    // stays valid during the formatting.
    const crString text = aiPlayerObjective_FormatMessage(change.primaryKey, change.bonusKey, change.colour,
                                                          objective.priority, objective.GetDescriptionText().c_str());
    notify->AddMessage(text.c_str(), 0.5f, 0.2f, 0.8f, true);
}

void RunBridge(const aiPlayerObjective& objective, int32_t script, const char* bridge)
{
    if (script != -1 && objective.owner != nullptr)
        objective.owner->RunScriptAndCall(script, bridge, "");
}

// Steps 1 to 4 of a completion or failure; true when the objective applies to the local player.
void Finish(aiPlayerObjective& objective, const aiObjectiveChange& change, int32_t script)
{
    const int32_t local = LocalPlayer();
    const bool applies = objective.AppliesToPlayer(local);
    if (applies)
        ShowChange(objective, change);
    // The bridge runs whether or not the objective applies to the local player; that test governs
    // just the message and the markers. The order number is taken afterwards, so objectives that
    // the script finishes during the call already hold theirs and this one comes after them.
    RunBridge(objective, script, change.bridge);
    if (applies)
        if (gfxObjectiveMarkers* markers = gfxObjectiveMarkers_Find())
            for (int32_t entity : objective.entities)
                markers->RemoveMarker(entity);
    // Completions and failures share one sequence: after a completion with order 0, a failure gets
    // 1.
    objective.completionOrder = NextOrder(
        objective, local, [](const aiPlayerObjective& o) { return o.completionOrder; },
        [](int32_t s) { return s == PlayerObjectiveState_HasCompleted || s == PlayerObjectiveState_HasFailed; });
}
} // namespace

void aiPlayerObjective::OnActivate()
{
    const int32_t local = LocalPlayer();
    const bool applies = AppliesToPlayer(local);
    if (applies)
        ShowChange(*this, k_activate);
    RunBridge(*this, activateScript, k_activate.bridge);
    if (applies)
        if (gfxObjectiveMarkers* markers = gfxObjectiveMarkers_Find())
            for (int32_t entity : entities)
                markers->AddMarker(entity, priority);
    // Objectives that have since completed or failed keep their place: if one took 0 and is
    // finished, the next activation gets 1.
    activationOrder = NextOrder(
        *this, local, [](const aiPlayerObjective& o) { return o.activationOrder; },
        [](int32_t s) { return s != PlayerObjectiveState_Pending; });
}

void aiPlayerObjective::OnSuccess()
{
    Finish(*this, k_success, successScript);
    // The host's own change and a received one both arrive here, so each machine credits its own
    // local player. A priority other than Primary counts as secondary.
    if (meStatisticsCollector* statistics = meGameState::GetStatistics())
        statistics->AddToLocalPlayerStatistic(priority == PlayerObjectivePriority_Primary
                                                  ? meStatistic_PrimaryObjectives
                                                  : meStatistic_SecondaryObjectives,
                                              1.0f);
}

void aiPlayerObjective::OnFailed()
{
    Finish(*this, k_failed, failedScript);
}

void aiPlayerObjective::SaveCheckpoint(aiCheckpointWriter& out) const
{
    // LoadCheckpoint reads the values in this same order, and GetCheckpointSize gives 20 bytes for
    // the five ints; a new field has to be added in all three places.
    for (int32_t value : {state, remaining, threshold, activationOrder, completionOrder})
        out.WriteInt(value);
}

const char* aiPlayerObjective::CheckCheckpoint(aiCheckpointReader in) const
{
    const int32_t saved = in.ReadInt();
    // The state is the first int saved, so one read is enough; None (4) is refused as well.
    if (saved < PlayerObjectiveState_Pending || saved > PlayerObjectiveState_HasFailed)
        return "the objective state is none of the four states";
    return nullptr;
}

void aiPlayerObjective::LoadCheckpoint(aiCheckpointReader in)
{
    // Plain assignment means that restoring a completed objective shows no message, runs no script
    // and adds no statistic. Entities, players and scripts are not in the checkpoint and have to
    // come from InitFromPlacement.
    state = in.ReadInt();
    remaining = in.ReadInt();
    threshold = in.ReadInt();
    activationOrder = in.ReadInt();
    completionOrder = in.ReadInt();
}

bool aiPlayerObjective_ApplyNetworkState(aiScriptManager& scripts, int32_t placementId, int32_t state)
{
    // The host's message is outside input: a state no objective can take is not applied.
    if (state < PlayerObjectiveState_Pending || state > PlayerObjectiveState_HasFailed)
    {
        // Caught here, a value such as 4 costs a log entry; passed on to ChangeState it would
        // reach the fatal error.
        crLog_Error("Player objective %d: received state %d is not a state; ignored\n", placementId, state);
        return false;
    }
    aiPlayerObjective* objective = scripts.FindPlayerObjective(placementId);
    if (objective == nullptr)
    {
        crLog_Error("Player objective %d: received state %d for no objective; ignored\n", placementId, state);
        return false;
    }
    objective->ApplyRemoteState(state);
    return true;
}
