#pragma once
// Recyclers: scripts bring dead entities of a recycle pool back as copies of prototype
// entities, one by one or as a new squad. A recycler reports how many entities and squads its
// pool can still supply and calls its script when those numbers change. The host recycles; the
// other machines of a network game repeat each recycle from its record (game event 16).

#include <cstdint>
#include <vector>

#include "AI/Scripting/AI_ScriptedObject.h"
#include "AI/Events/EV_EventTypes.h"

class aiEntity;
class aiRecyclePool;
class aiScriptManager;
struct aiRecyclerPlacement;

// The recycle record of game event 16, sent unchanged to the other machines: recyclerId is the
// recycler's placement id, recyclerSlot the prototype index, id the new squad's placement id
// (-1 for an entity recycle), countLimit the squad's owner player (16 for none), secondId the
// formation type (-1 for an entity recycle), callerValue the spawn value.
typedef evEvent_RecycleEntities aiRecycleRecord;

// What a recycle brought back.
struct aiRecycleResult
{
    // Placement id of the last entity (entity recycles) or of the new squad; -1 for none.
    int32_t placementId = -1;
    int32_t availableEntities = 0;
    int32_t availableSquads = 0;
};

// "IndividualRecycler" placements.
struct aiRecycler
{
    // The record carries 64 entities; a squad holds 60 members.
    static constexpr int32_t kMaxEntities = aiRecycleRecord::kMaxEntities;
    static constexpr int32_t kMaxSquadMembers = 60;
    static constexpr uint32_t kNoOwner = 16;
    // Recycled entities coming back together are spread up to this far on each axis.
    static constexpr float kSpread = 5.0f;

    int32_t state = 0;
    int32_t placementId = -1;
    int32_t availableEntities = 0;
    int32_t availableSquads = 0;
    int32_t poolId = -1;
    // Entity ids of the prototypes, and one leader prototype per prototype.
    std::vector<int32_t> prototypes;
    std::vector<int32_t> leaderPrototypes;
    int32_t availableScript = -1;
    int32_t squadDyingScript = -1;
    // The pool the pool id names in the running mission's specification (which outlives the
    // recycler); null when it names none.
    const aiRecyclePool* pool = nullptr;

    // State, placement id, pool, prototypes and leader prototypes (an empty leader list takes
    // the first prototype; a short one repeats its first leader), the scripts
    // "aiRecycler(%d)OnAvailable" and "aiRecycler(%d)OnDying".
    void InitFromPlacement(const aiRecyclerPlacement& placement, aiScriptManager& scripts);

    // Recyclable pool entities and squads now; (0, 0) without a pool.
    void GetAvailable(int32_t* entities, int32_t* squads) const;
    // Stores 1 or 0; becoming active runs OnActivated.
    void SetActive(aiScriptManager& scripts, bool active);
    bool GetActive() const { return state == 1; }
    // Recomputes the available numbers; when either changed, stores them and calls
    // "On_RecycleAvailable_Bridge" (placement id, entities, squads). The per-frame update
    // (while the mission's recycler flag is set) and activation both do this.
    void OnActivated(aiScriptManager& scripts);
    void Update(aiScriptManager& scripts) { OnActivated(scripts); }

    // Saved: state, available entities, available squads.
    uint32_t GetCheckpointSize() const { return 12; }
    void SaveCheckpoint(aiCheckpointWriter& out) const;
    const char* CheckCheckpoint(aiCheckpointReader in) const;
    void LoadCheckpoint(aiCheckpointReader in);

    // Brings back up to count pool entities as copies of prototype k, storing the spawn value
    // (-1: none) in each one's Logic record; raises event 16 and the respawn notices.
    aiRecycleResult RecycleEntities(int32_t count, int32_t prototypeIndex, int32_t spawnValue);
    // The same as a new squad of the pool: the first entity copies the leader prototype; the
    // squad takes the formation and owner and this recycler's dying script.
    aiRecycleResult RecycleSquad(aiScriptManager& scripts, int32_t count, int32_t formationType,
                                 int32_t prototypeIndex, int32_t spawnValue, int32_t owner);
    // Repeats a recycle that another machine made. A record that names a prototype, an entity or
    // a squad outside this recycler and its pool is logged and changes nothing; false then.
    bool ApplyRecycleMessage(aiScriptManager& scripts, const aiRecycleRecord& record);

    // The placement id of prototype k; -1 when k is not below the count or the prototype is 0
    // or names no entity.
    int32_t GetPrototypePlacementId(int32_t prototypeIndex) const;

    // One entity back into play as a copy of the prototype, moved up to kSpread on each axis
    // when spread is set.
    static void RecycleOne(aiEntity& prototype, aiEntity& entity, bool spread, int32_t spawnValue);
    // A dead, inactive pool entity that no squad holds.
    static bool IsRecyclableEntity(const aiEntity& entity);
    // A squad of the squad manager that is not live and whose every member is dead, dying or
    // missing.
    static bool IsRecyclableSquad(int32_t squadPlacementId);
};

// The receiving side of event 16 on another machine: the recycler the record names applies it;
// false (logged) when there is no such recycler or the record is refused.
bool aiRecycler_ApplyNetworkRecord(aiScriptManager& scripts, const aiRecycleRecord& record);
