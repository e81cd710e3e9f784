#pragma once
// Player objectives: the mission goals shown to the player. Attack and protect objectives
// complete or fail by themselves once enough of their entities are dying or dead; the others
// change state only through scripts. A state change shows a HUD message, updates the
// objective markers, counts towards the local player's statistics and, in a network game, is
// decided by the host and sent to the other machines (game event 15).

#include <cstdint>
#include <vector>

#include "AI/Scripting/AI_ScriptedObject.h"
#include "String/CR_String.h"

class aiPlayerObjectivePlacement;
class aiScriptManager;

enum PlayerObjectiveState : int32_t
{
    PlayerObjectiveState_Pending = 0,
    PlayerObjectiveState_Active = 1,
    PlayerObjectiveState_HasCompleted = 2,
    PlayerObjectiveState_HasFailed = 3,
    // Held before initialisation: none of the states.
    PlayerObjectiveState_None = 4,
};

enum PlayerObjectivePriority : int32_t
{
    PlayerObjectivePriority_Primary = 0,
    PlayerObjectivePriority_Secondary = 1,
    // Held before initialisation.
    PlayerObjectivePriority_None = 2,
};

// The objective's type uses aiObjectiveType (AI_PlacementRecords.h): Attack 0, Protect 1,
// Other 2, 3 unknown.

struct aiPlayerObjective
{
    int32_t state = PlayerObjectiveState_None;
    int32_t type = 3;
    int32_t priority = PlayerObjectivePriority_None;
    // Entity ids of the targets.
    std::vector<int32_t> entities;
    // Entities neither dying nor dead at the last update.
    int32_t remaining = 0;
    // Dead entities needed; the entity count when the placement's threshold is below 0.
    int32_t threshold = -1;
    int32_t placementId = -1;
    int32_t activateScript = -1;
    int32_t successScript = -1;
    int32_t failedScript = -1;
    // The key of the localised description.
    crString description;
    // Position in the order in which the local player's objectives became active / were
    // completed or failed; -1 before.
    int32_t activationOrder = -1;
    int32_t completionOrder = -1;
    // Entity ids of the player aircraft it is for; empty: every player.
    std::vector<int32_t> players;

    // State, placement id, type, priority, entities, threshold, players and description from
    // the placement; the three scripts are added to the owner's compiled scripts. The initial
    // state is stored without running any bridge.
    void InitFromPlacement(const aiPlayerObjectivePlacement& placement, aiScriptManager& owner);

    int32_t GetState() const { return state; }
    // The authoritative change: only the host changes objectives in a network game, and the
    // host sends a change on (game event 15).
    void SetState(int32_t newState);
    // A state received from the host: ChangeState without the network check.
    void ApplyRemoteState(int32_t newState);
    // Runs the bridge of a new state (fatal for a value outside 0..3), then stores it.
    void ChangeState(int32_t newState);
    // Counts the dying or dead entities; attack objectives complete and protect objectives fail
    // once the count reaches the threshold.
    void Update();
    // True when the player list is empty or holds the id.
    bool AppliesToPlayer(int32_t entityId) const;
    // The localised text of the description key.
    crString GetDescriptionText() const;

    void OnActivate();
    void OnSuccess();
    void OnFailed();

    // Saved: state, remaining, threshold, activation order, completion order (five ints).
    uint32_t GetCheckpointSize() const { return 20; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    // A state outside 0..3 is refused.
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

    aiScriptManager* owner = nullptr;
};

// The HUD message of a state change: "\c<colour> <header>\n\c4 <description>" with the
// localised header of the priority (empty for any other priority).
crString aiPlayerObjective_FormatMessage(const char* primaryKey, const char* bonusKey, int32_t colour,
                                         int32_t priority, const char* description);

// The receiving side of game event 15: the objective with the placement id takes the host's
// state. A state outside 0..3 or an unknown id is logged and ignored; false then.
bool aiPlayerObjective_ApplyNetworkState(aiScriptManager& scripts, int32_t placementId, int32_t state);
