// Game events reaching mission scripts: each bridge runs the owner's compiled script, which
// defines a global bridge function, then calls that function with the event's values.
// Entities are handed to scripts by placement id, never by entity index.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Tracing/CR_Log.h"

namespace
{
// The answer of a choose-waypoint script; -1 outside such a call.
int32_t g_chosenWaypoint = -1;

// Only bits 0 and 1 of the damage flags have a letter; other bits leave no trace in the text a
// script receives.
constexpr uint32_t kFlagLettersBit0 = 0x1;
constexpr uint32_t kFlagLettersBit1 = 0x2;

// The script of the entity's hook when the hook may fire (enabled, with a script), else -1.
int32_t HookScript(const aiScriptManager& scripts, aiScriptHook hook, int32_t entityId)
{
    // GetHookEntry gives null for an id or hook outside the tables, so an unknown entity reads as
    // one without a script. An enabled entry whose script is -1 also yields -1, which leaves
    // callers a single value to test.
    const aiScriptHookEntry* entry = scripts.GetHookEntry(hook, entityId);
    return entry != nullptr && entry->enabled ? entry->script : -1;
}

// The first entry of a list (waypoint visits, squad dyings) owned by that placement id.
aiScriptHookEntry* FindOwnedEntry(std::vector<aiScriptHookEntry>& list, int32_t placementId)
{
    // The result points into the vector, so a later push_back on that list can invalidate it. With
    // two entries for one owner, the earlier one wins and the later one is not reached.
    for (aiScriptHookEntry& entry : list)
        if (entry.owner == placementId)
            return &entry;
    return nullptr;
}

// An entry with an empty name matches nothing, not even an empty event name.
bool NamesMatch(const crString& entryName, const char* eventName)
{
    return eventName != nullptr && !entryName.empty() && strcasecmp(entryName.c_str(), eventName) == 0;
}

} // namespace

// The letters in types must agree with the values passed, since variadic arguments carry no types
// of their own. Letters after '>' stand for results and take pointers to write to, as in the "i>s"
// call further down.
bool aiScriptManager_CallFunction(const char* name, const char* types, ...)
{
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (environment == nullptr)
        return false;
    va_list values;
    va_start(values, types);
    // The result is held in a variable because va_end has to run before the function returns.
    const bool called = environment->CallFunctionV(name, types, values);
    va_end(values);
    return called;
}

// Flags 0x3 give "AC", 0x2 gives "C" and 0x4 gives an empty string. The returned pointer is
// overwritten by the next call, so use or copy the text before calling again.
const char* aiScriptManager_DamageFlagLetters(uint32_t flags)
{
    // One buffer, rebuilt for every call.
    static char letters[3];
    int32_t length = 0;
    if ((flags & kFlagLettersBit0) != 0)
        letters[length++] = 'A';
    if ((flags & kFlagLettersBit1) != 0)
        letters[length++] = 'C';
    // At most two letters precede this, so the terminator fits in the three bytes; it also cuts
    // off what a longer earlier result left behind.
    letters[length] = '\0';
    return letters;
}

// ---------------------------------------------------------------------------
// Entity hooks

void aiScriptManager::On_Dying(int32_t entityId, int32_t, int32_t killer, uint32_t flags)
{
    // The hook looked up is the dying entity's, not the killer's. The unnamed second parameter is
    // ignored.
    const int32_t script = HookScript(*this, aiScriptHook_Dying, entityId);
    if (script == -1)
        return;
    RunScriptAndCall(script, "On_Dying_Bridge", "iis", GetPlacementId(entityId), GetPlacementId(killer),
                     aiScriptManager_DamageFlagLetters(flags));
}

void aiScriptManager::On_Damaged(const evEvent_DamageEffect& damage)
{
    const int32_t script = HookScript(*this, aiScriptHook_Damaged, damage.m_target);
    if (script == -1)
        return;
    // Both entity indices are translated to placement ids, while the weapon type goes through
    // unchanged.
    RunScriptAndCall(script, "On_Damaged_Bridge", "iiis", GetPlacementId(damage.m_target),
                     GetPlacementId(damage.m_source), damage.m_weaponType,
                     aiScriptManager_DamageFlagLetters(damage.m_flags));
}

namespace
{
// The hooks whose bridge takes the entity alone.
void RunEntityOnlyHook(aiScriptManager& scripts, aiScriptHook hook, int32_t entityId, const char* bridge)
{
    const int32_t script = HookScript(scripts, hook, entityId);
    if (script != -1)
        scripts.RunScriptAndCall(script, bridge, "i", aiScriptManager::GetPlacementId(entityId));
}
} // namespace

void aiScriptManager::On_Spawned(int32_t entityId)
{
    RunEntityOnlyHook(*this, aiScriptHook_Spawned, entityId, "On_Spawned_Bridge");
}

void aiScriptManager::On_OutOfAmmo(int32_t entityId)
{
    RunEntityOnlyHook(*this, aiScriptHook_OutOfAmmo, entityId, "On_OutOfAmmo_Bridge");
}

// True means a hook script was run, not that the script agreed to anything: the outcome of the
// call is not examined. False tells the caller that no enabled script exists for this entity.
bool aiScriptManager::On_WantsToRespawn(int32_t entityId)
{
    const int32_t script = HookScript(*this, aiScriptHook_WantsToRespawn, entityId);
    if (script == -1)
        return false;
    RunScriptAndCall(script, "On_WantsToRespawn_Bridge", "i", GetPlacementId(entityId));
    return true;
}

void aiScriptManager::On_Respawn(int32_t entityId, int32_t spawnerId)
{
    const int32_t script = HookScript(*this, aiScriptHook_Respawn, entityId);
    // Unlike the entity, the spawner id is handed over as received, without translation through
    // GetPlacementId.
    if (script != -1)
        RunScriptAndCall(script, "On_Respawn_Bridge", "ii", GetPlacementId(entityId), spawnerId);
}

void aiScriptManager::On_Takeoff(int32_t entityId)
{
    RunEntityOnlyHook(*this, aiScriptHook_Takeoff, entityId, "On_Takeoff_Bridge");
}

void aiScriptManager::On_VisitWaypoint(int32_t entityId, int32_t waypointPlacementId)
{
    // Computed before the hook test because the waypoint's own script needs it too, and that
    // script runs even when the entity has no hook.
    const int32_t placementId = GetPlacementId(entityId);
    const int32_t script = HookScript(*this, aiScriptHook_VisitWaypoint, entityId);
    if (script != -1)
        RunScriptAndCall(script, "On_VisitWaypoint_Bridge", "ii", placementId, waypointPlacementId);
    // Then the waypoint's own visit script.
    const aiScriptHookEntry* waypoint = FindOwnedEntry(m_waypointVisitScripts, waypointPlacementId);
    if (waypoint != nullptr && waypoint->enabled && waypoint->script != -1)
        RunScriptAndCall(waypoint->script, "On_Visited_Bridge", "i", placementId);
}

int32_t aiScriptManager::On_ChooseWaypoint(int32_t entityId, int32_t waypointPlacementId)
{
    // Clearing first keeps an earlier choice from being taken as this script's answer. The script
    // answers by having SetChosenWaypoint called while it runs; if it does not, or no hook is
    // enabled, the result is -1.
    g_chosenWaypoint = -1;
    const int32_t script = HookScript(*this, aiScriptHook_ChooseWaypoint, entityId);
    if (script != -1)
        RunScriptAndCall(script, "On_ChooseWaypoint_Bridge", "ii", GetPlacementId(entityId), waypointPlacementId);
    const int32_t chosen = g_chosenWaypoint;
    // Cleared again after the copy, so that GetChosenWaypoint reports -1 once the call is over.
    g_chosenWaypoint = -1;
    return chosen;
}

void aiScriptManager::On_GunsOverheat(int32_t entityId)
{
    RunEntityOnlyHook(*this, aiScriptHook_GunsOverheat, entityId, "On_GunsOverheat_Bridge");
}

// ---------------------------------------------------------------------------
// Squads, flares and ace-kill events

void aiScriptManager::OnSquadDying(int32_t squadPlacementId)
{
    // Squads are identified by placement id from the start, so no translation is needed before the
    // id goes to the script.
    const aiScriptHookEntry* entry = FindOwnedEntry(m_squadDyingScripts, squadPlacementId);
    if (entry != nullptr && entry->enabled && entry->script != -1)
        RunScriptAndCall(entry->script, "On_SquadDying_Bridge", "i", squadPlacementId);
}

void aiScriptManager::OnFlareLanded(int32_t entityId, const maVector3D& position)
{
    // No hook is consulted and no script is run first, so this reaches whatever global function of
    // that name is defined at the moment. The three "d" letters each read a double, hence the
    // casts.
    aiScriptManager_CallFunction("On_FlareLanded_Bridge", "iddd", GetPlacementId(entityId), double(position.x),
                       double(position.y), double(position.z));
}

void aiScriptManager::FireScriptEvent(const char* eventName)
{
    // Null becomes an empty string, because both the log's %s and the "s" argument need a real
    // string.
    const char* name = eventName != nullptr ? eventName : "";
    crLog_Info("Ace Kill Event: [%s]", name);
    aiScriptManager_CallFunction("FireEvent", "s", name);
}

// ---------------------------------------------------------------------------
// Scripter events

namespace
{
// Sends a matched event to the scripter's replica on the other machines (game event 9). A
// name or argument text longer than the record holds is reported and not sent: a cut text
// would reach the other scripts as something else.
void ReplicateScripterEvent(const aiScripter& scripter, const char* eventName, int32_t eventIndex)
{
    std::string arguments;
    const char* marshalled = nullptr;
    // Takes the event index and returns one string, which is copied at once so that the later
    // steps do not depend on the script's memory. If the call fails or yields null, the message
    // still goes out with empty arguments.
    if (aiScriptManager_CallFunction("MarshalEventArguments", "i>s", eventIndex, &marshalled) && marshalled != nullptr)
        arguments = marshalled;
    evEvent_ScriptMessage message;
    const size_t nameLength = std::strlen(eventName);
    // Testing with >= reserves one byte for the terminator: a field of N bytes accepts at most N -
    // 1 characters.
    if (nameLength >= sizeof(message.eventName) || arguments.size() >= sizeof(message.arguments))
    {
        dsReportError("script",
                      "Scripter(%d) event %s not sent: the name holds at most %zu and the arguments at most %zu "
                      "characters (%zu, %zu)\n",
                      scripter.placementId, eventName, sizeof(message.eventName) - 1, sizeof(message.arguments) - 1,
                      nameLength, arguments.size());
        return;
    }
    message.targetId = scripter.replicateTo;
    // The extra byte copies the terminator; the length test above guarantees that it fits, here
    // and in the next copy.
    std::memcpy(message.eventName, eventName, nameLength + 1);
    std::memcpy(message.arguments, arguments.c_str(), arguments.size() + 1);
    evEventManager_RaiseEvent(evEventType_ScriptMessage, &message);
}
} // namespace

namespace
{
// Calls take(entry) for each event entry of the scripter whose name equals the event's,
// ignoring letter case, in entry order; true when any did.
template <class Take>
bool TakeMatchingEntries(const aiScripter& scripter, const char* eventName, Take&& take)
{
    bool received = false;
    // The count is capped at the array size, so a larger eventCount cannot lead the loop past the
    // last entry.
    const int32_t count = scripter.eventCount < aiScripter::kMaxEvents ? scripter.eventCount : aiScripter::kMaxEvents;
    for (int32_t i = 0; i < count; ++i)
        if (NamesMatch(scripter.events[i].eventName, eventName))
        {
            received = true;
            take(scripter.events[i]);
        }
    return received;
}
} // namespace

bool aiScriptManager::OnScripterEvent(aiScripter& scripter, const char* eventName, int32_t eventIndex)
{
    // Scripters marked as network listeners are left to OnScripterNetworkEvent, which has the
    // opposite test, so one scripter reacts to only one of the two kinds of event.
    if (scripter.networkListener || eventName == nullptr)
        return false;
    // A target of -1, or the scripter's own placement id, means there is no replica to send to.
    const bool replicates = scripter.replicateTo != -1 && scripter.replicateTo != scripter.placementId;
    // Runs once per matching entry, so two entries of the same name send two messages and run two
    // scripts. The message goes out before the local script runs, and an entry without a script
    // still replicates and counts as received.
    return TakeMatchingEntries(scripter, eventName, [&](const aiScripterEventEntry& entry) {
        if (replicates && aiNetwork_IsNetworkGame())
            ReplicateScripterEvent(scripter, eventName, eventIndex);
        if (entry.script != -1)
            RunScriptAndCall(entry.script, "On_Event_Bridge", "i", eventIndex);
    });
}

bool aiScriptManager::OnScripterNetworkEvent(aiScripter& scripter, const char* eventName, const char* arguments)
{
    if (!scripter.networkListener || eventName == nullptr)
        return false;
    const char* text = arguments != nullptr ? arguments : "";
    // The receiving script gets the marshalled argument text, where the local bridge gets an event
    // index.
    return TakeMatchingEntries(scripter, eventName, [&](const aiScripterEventEntry& entry) {
        if (entry.script != -1)
            RunScriptAndCall(entry.script, "On_Event_Network_Bridge", "s", text);
    });
}

// ---------------------------------------------------------------------------
// Hook switches, clones and recycled squads

const aiScriptHookEntry* aiScriptManager::GetHookEntry(aiScriptHook hook, int32_t entityId) const
{
    // Order matters: the hook is checked before it indexes m_hooks, and negative ids are rejected
    // before the cast to size_t would turn them into huge values.
    if (hook < 0 || hook >= aiScriptHook_Count || entityId < 0 || size_t(entityId) >= m_hooks[hook].size())
        return nullptr;
    return &m_hooks[hook][size_t(entityId)];
}

bool aiScriptManager::SetHookEnabled(aiScriptHook hook, int32_t entityId, bool enabled)
{
    // The lookup serves as the bounds check for the direct indexing below, which is needed because
    // GetHookEntry returns a const entry.
    if (GetHookEntry(hook, entityId) == nullptr)
        return false;
    // Enabling an entry without a script is allowed; it still runs nothing.
    m_hooks[hook][size_t(entityId)].enabled = enabled;
    return true;
}

bool aiScriptManager::SetWaypointVisitEnabled(int32_t waypointPlacementId, bool enabled)
{
    aiScriptHookEntry* entry = FindOwnedEntry(m_waypointVisitScripts, waypointPlacementId);
    if (entry == nullptr)
        return false;
    entry->enabled = enabled;
    return true;
}

void aiScriptManager::SetChosenWaypoint(int32_t waypointPlacementId)
{
    // The value counts only while On_ChooseWaypoint is running its script; one set beforehand is
    // cleared when that call begins.
    g_chosenWaypoint = waypointPlacementId;
}

int32_t aiScriptManager::GetChosenWaypoint()
{
    return g_chosenWaypoint;
}

void aiScriptManager::CopyEntityHooks(int32_t entityId, int32_t prototypeId)
{
    for (int32_t hook = 0; hook < aiScriptHook_Count; ++hook)
    {
        const aiScriptHookEntry* prototype = GetHookEntry(aiScriptHook(hook), prototypeId);
        // Both entities must already have entries; the tables are not grown here, so a clone
        // outside them gets no hooks.
        if (prototype == nullptr || GetHookEntry(aiScriptHook(hook), entityId) == nullptr)
            continue;
        aiScriptHookEntry& clone = m_hooks[hook][size_t(entityId)];
        // Script and switch are copied but not the owner, so the clone's entry keeps its own id. A
        // prototype's disabled hook stays disabled in the clone.
        clone.script = prototype->script;
        clone.enabled = prototype->enabled;
    }
}

void aiScriptManager::UseRecyclerDyingScript(int32_t squadPlacementId, int32_t recyclerPlacementId)
{
    aiScriptHookEntry* squad = FindOwnedEntry(m_squadDyingScripts, squadPlacementId);
    const aiRecycler* recycler = FindRecycler(recyclerPlacementId);
    // The squad needs an existing entry from AddSquadDyingScript; none is created here.
    if (squad == nullptr || recycler == nullptr)
        return;
    // The recycler's own index: a script shared by id carries another object's name.
    squad->script = recycler->squadDyingScript;
    // A recycler without a script therefore clears and disables whatever the squad had before.
    squad->enabled = squad->script != -1;
}

void aiScriptManager::SetEntityHookScript(aiScriptHook hook, int32_t entityId, int32_t script)
{
    if (hook < 0 || hook >= aiScriptHook_Count || entityId < 0)
        return;
    if (uint32_t(entityId) >= m_entityCount)
    {
        // All hook tables grow together, so one entity count describes every one of them. With a
        // count of 4 and entity 6, the count becomes 7 and entries 4, 5 and 6 are added, each
        // owning its index, with no script and disabled. Growth can move the tables, so do not
        // keep pointers from GetHookEntry across this call.
        m_entityCount = uint32_t(entityId) + 1;
        for (std::vector<aiScriptHookEntry>& table : m_hooks)
            while (table.size() < m_entityCount)
                table.push_back({int32_t(table.size()), -1, false});
    }
    aiScriptHookEntry& entry = m_hooks[hook][size_t(entityId)];
    entry.owner = entityId;
    entry.script = script;
    // Setting a script also switches the hook on, overriding an earlier SetHookEnabled; passing -1
    // removes the script and switches it off.
    entry.enabled = script != -1;
}

void aiScriptManager::AddWaypointVisitScript(int32_t waypointPlacementId, int32_t script)
{
    // Appends without looking for an existing entry, so a second script for the same waypoint is
    // stored but lookups keep finding the first.
    m_waypointVisitScripts.push_back({waypointPlacementId, script, script != -1});
}

void aiScriptManager::AddSquadDyingScript(int32_t squadPlacementId, int32_t script)
{
    m_squadDyingScripts.push_back({squadPlacementId, script, script != -1});
}
