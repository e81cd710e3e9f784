// The script state in checkpoints: a requested checkpoint waits until no script is suspended,
// no delayed call is pending and no cutscene runs; the Lua side saves itself as text through
// the "CheckpointSave" master script; the native side is the binary script-state record.
// Checkpoint files come from outside the game's data, so a record read back is checked whole,
// and the restore text compiled, before anything of the running mission is replaced.

#include <concepts>
#include <cstring>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/Mission/AI_Mission.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Metagame/Simulation/ME_CheckpointManager.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

namespace
{
// UpdateCheckpoint returns the report interval to this value once no request is open, so one long
// wait does not slow the reports of the next.
constexpr float kFirstReportInterval = 2.0f;
constexpr float kFinallySavedAfter = 2.0f;
// The interval doubles while the wait is between these.
constexpr float kDoublingFrom = 4.0f;
// Both limits are exclusive and are compared with the whole wait, not with the interval.
constexpr float kDoublingUntil = 32.0f;

// Rows 2 to 13 of the record: a count, then per object the fields its kind saves, beginning with
// its state. A kind that moves its own fields (AI_ScriptedObject.h) sizes its items; the others
// write their state and zeros up to the row's width.
enum ObjectRow : int32_t
{
    // The values index kObjectRowItemBytes, kObjectRowNames and the record's arrays, and their
    // order is the order of the rows in the record. A new kind needs an entry in both tables and
    // in AI_SCRIPT_OBJECT_TABLES.
    ObjectRow_Recyclers = 0,
    ObjectRow_BattleConductors,
    ObjectRow_Scripters,
    ObjectRow_ScriptedSpawners,
    ObjectRow_Spawners,
    ObjectRow_Timers,
    ObjectRow_TurnaroundZones,
    ObjectRow_Counters,
    ObjectRow_PlayerObjectives,
    ObjectRow_ProximityDetectors,
    ObjectRow_FireZones,
    ObjectRow_FlakZones,
    ObjectRow_Count,
};

// The widths of the kinds that write their state alone: recycler: state, two availability
// numbers; conductor: state, time, two survivor counts; objective: five ints; fire zone: state
// and progress; flak zone: state and three ints.
constexpr uint32_t kObjectRowItemBytes[ObjectRow_Count] = {12, 16, 4, 4, 4, 13, 8, 8, 20, 4, 8, 16};
constexpr const char* kObjectRowNames[ObjectRow_Count] = {
    "recycler", "battle conductor", "scripter", "scripted spawner", "spawner", "timer",
    "turnaround zone", "counter", "player objective", "proximity detector", "fire zone", "flak zone"};

// Decided at compile time: a class has to offer all four methods, with saving, sizing and checking
// callable on a const object. A class that misses one takes the state-only path, which needs
// StateOf and SetState overloads; they exist here for aiScripter and aiSpawner.
template <class Record>
concept OwnCheckpointFields = requires(const Record& saved, Record& loaded, aiCheckpointWriter& out,
                                       aiCheckpointReader in) {
    { saved.GetCheckpointSize() } -> std::convertible_to<uint32_t>;
    saved.SaveCheckpoint(out);
    { saved.CheckCheckpoint(in) } -> std::convertible_to<const char*>;
    loaded.LoadCheckpoint(in);
};

int32_t StateOf(const aiScripter& record)
{
    return record.state;
}
int32_t StateOf(const aiSpawner& record)
{
    return record.state;
}
void SetState(aiScripter& record, int32_t state)
{
    record.state = state;
}
void SetState(aiSpawner& record, int32_t state)
{
    record.state = state;
}

// Has to agree with the number of bytes SaveItem appends for the same object, because nothing in a
// row marks where one item ends and the next begins.
template <class Record>
uint32_t ItemBytes(int32_t row, const Record& record)
{
    if constexpr (OwnCheckpointFields<Record>)
        return record.GetCheckpointSize();
    else
        return kObjectRowItemBytes[row];
}

// Appends to bytes and leaves what is there, so calling it for one object after the other builds
// up the row.
template <class Record>
void SaveItem(int32_t row, const Record& record, std::vector<uint8_t>& bytes)
{
    if constexpr (OwnCheckpointFields<Record>)
    {
        aiCheckpointWriter out(bytes);
        record.SaveCheckpoint(out);
    }
    else
    {
        aiCheckpointWriter out(bytes);
        out.WriteInt(StateOf(record));
        // Starts at 4 because the state takes the first four bytes: a width of 4 adds no zeros, a
        // width of 16 would add twelve.
        for (uint32_t i = 4; i < kObjectRowItemBytes[row]; ++i)
            out.WriteByte(0);
    }
}

// Null when the item's fields fit the record.
template <class Record>
const char* CheckItem(const Record& record, const uint8_t* data, uint32_t size)
{
    // The reader gets this item's bytes alone, and the running object is const here, so a check
    // cannot change it.
    if constexpr (OwnCheckpointFields<Record>)
        return record.CheckCheckpoint(aiCheckpointReader(data, size));
    else
        return nullptr;
}

template <class Record>
void LoadItem(Record& record, const uint8_t* data, uint32_t size)
{
    if constexpr (OwnCheckpointFields<Record>)
        record.LoadCheckpoint(aiCheckpointReader(data, size));
    else
    {
        int32_t state = 0;
        // The bytes come through a byte pointer with no promised alignment, so the state is copied
        // out instead of being read through an int pointer. Any padding after it is ignored.
        std::memcpy(&state, data, sizeof(state));
        SetState(record, state);
    }
}

// Moves count bytes; a reader first makes sure they are there.
bool Move(utlSerializer& serializer, void* data, uint64_t count)
{
    // Loading a 4-byte count with 3 bytes left returns false and leaves data as it was. When not
    // loading, the bytes left are not asked for.
    if (serializer.IsLoading() && count > serializer.GetRemaining())
        return false;
    serializer.Serialise(data, uint32_t(count));
    return true;
}
} // namespace

// A copy of the script state that stands between the serializer and the manager's tables. Writing
// goes through CaptureRecord and then Move; reading goes through SizeRecord, Move, CheckRecord and
// ApplyRecord, in that order, so a read that fails at any step has not yet touched the manager.
struct aiScriptStateRecord
{
    struct Hook
    {
        // An index among the manager's compiled scripts; -1 is also accepted by CheckRecord.
        int32_t script = -1;
        uint8_t enabled = 0;
    };

    std::vector<Hook> hooks[aiScriptHook_Count];
    // Per row the saved bytes of its objects, one after the other, and each object's size (taken
    // from the running mission's tables, for writing and for reading alike).
    std::vector<uint8_t> objects[ObjectRow_Count];
    // SizeRecord has to fill this before Move in both directions: its length is the count written
    // for the row, and on loading the count the record must match.
    std::vector<uint32_t> itemSizes[ObjectRow_Count];
    // Index 0 is the current event buffer and index 1 the next one, here and in events.
    int32_t eventCounts[2] = {};
    // Both buffers are moved whole, whatever their counts say, so this part of the record has a
    // fixed size.
    char events[2][aiScriptManager::kMaxEvents][aiScriptManager::kEventNameSize] = {};
    int32_t idleFrameCount = 0;
    int32_t memoryCheckCountdown = 0;
    uint32_t poolCommitBaseline = 0;
    uint32_t luaMemoryBaseline = 0;
    // A byte and not a bool, so that whatever value a record holds can be read and then refused by
    // CheckRecord if it is above 1.
    uint8_t poolWarning = 0;

    // Writes the record, or reads it with every count checked against the bytes left (so a
    // bad count never sizes anything). False, with the reason, when a read runs short.
    bool Move(utlSerializer& serializer, std::string& error);

private:
    // A count before a row; loading checks it against the bytes its items need.
    bool MoveCount(utlSerializer& serializer, uint32_t saved, uint32_t itemBytes, uint32_t* count,
                   const char* what, std::string& error);
};

// saved is the number to write; on loading it is overwritten by the record's own number. The
// output count is set only on success.
bool aiScriptStateRecord::MoveCount(utlSerializer& serializer, uint32_t saved, uint32_t itemBytes, uint32_t* count,
                                    const char* what, std::string& error)
{
    int32_t value = int32_t(saved);
    if (!::Move(serializer, &value, sizeof(value)))
    {
        error = std::string("the record ends before the ") + what + " count";
        return false;
    }
    // The product is taken in 64 bits so that a large count cannot wrap round to a small one:
    // 858993460 hooks of 5 bytes would come to 4 in 32 bits. With 12 bytes left, 2 hooks (10
    // bytes) pass and 3 (15 bytes) are refused.
    if (value < 0 || uint64_t(value) * itemBytes > serializer.GetRemaining())
    {
        error = std::string("the ") + what + " count " + std::to_string(value) + " is not possible";
        return false;
    }
    *count = uint32_t(value);
    return true;
}

// One body serves both directions, so the order of the calls is the layout of the record: hook
// tables, object rows, event buffers, memory accounting. After a failed read the record is only
// partly filled and must not be checked or applied.
bool aiScriptStateRecord::Move(utlSerializer& serializer, std::string& error)
{
    const bool loading = serializer.IsLoading();
    for (int32_t table = 0; table < aiScriptHook_Count; ++table)
    {
        uint32_t count = 0;
        // A hook takes 5 bytes in the record, 4 for script and 1 for enabled, whatever padding the
        // struct has in memory. The two members are therefore moved one by one, and this number
        // must follow if a member is added.
        if (!MoveCount(serializer, uint32_t(hooks[table].size()), 5, &count, "hook table", error))
            return false;
        if (loading)
            hooks[table].assign(count, Hook());
        // The results of these moves can be ignored, since MoveCount has made sure that the bytes
        // of all the hooks are there.
        for (Hook& hook : hooks[table])
        {
            ::Move(serializer, &hook.script, sizeof(hook.script));
            ::Move(serializer, &hook.enabled, sizeof(hook.enabled));
        }
    }
    for (int32_t row = 0; row < ObjectRow_Count; ++row)
    {
        const size_t count = itemSizes[row].size();
        int32_t value = int32_t(count);
        if (!::Move(serializer, &value, sizeof(value)))
        {
            error = std::string("the record ends before the ") + kObjectRowNames[row] + " count";
            return false;
        }
        // The objects' sizes are the mission's: a record of another count cannot be read on.
        if (value < 0 || size_t(value) != count)
        {
            error = std::string("the ") + kObjectRowNames[row] + " count " + std::to_string(value) +
                    " differs from the mission's " + std::to_string(count);
            return false;
        }
        if (loading)
        {
            // The length of the row comes from the mission's own sizes and is compared with the
            // bytes left before the buffer is allocated.
            uint64_t total = 0;
            for (uint32_t size : itemSizes[row])
                total += size;
            if (total > serializer.GetRemaining())
            {
                error = std::string("the record ends inside the ") + kObjectRowNames[row] + " row";
                return false;
            }
            objects[row].assign(size_t(total), 0);
        }
        // A row without objects consists of its count alone.
        if (!objects[row].empty())
            ::Move(serializer, objects[row].data(), objects[row].size());
    }
    for (int32_t buffer = 0; buffer < 2; ++buffer)
        if (!::Move(serializer, &eventCounts[buffer], sizeof(eventCounts[buffer])) ||
            !::Move(serializer, events[buffer], sizeof(events[buffer])))
        {
            error = "the record ends inside the event buffers";
            return false;
        }
    // Four fields of 4 bytes and a flag of 1 byte make 17 bytes. The chain stops at the first one
    // that does not fit, and those after it keep their initial zeros.
    const bool tail = ::Move(serializer, &idleFrameCount, 4) && ::Move(serializer, &memoryCheckCountdown, 4) &&
                      ::Move(serializer, &poolCommitBaseline, 4) && ::Move(serializer, &luaMemoryBaseline, 4) &&
                      ::Move(serializer, &poolWarning, 1);
    if (!tail)
        error = "the record ends before the memory accounting";
    return tail;
}

// ---------------------------------------------------------------------------
// The record and the manager's tables

// The twelve object tables in record order.
#define AI_SCRIPT_OBJECT_TABLES(VISIT)                                                                                 \
    VISIT(ObjectRow_Recyclers, m_recyclers);                                                                           \
    VISIT(ObjectRow_BattleConductors, m_battleConductors);                                                             \
    VISIT(ObjectRow_Scripters, m_scripters);                                                                           \
    VISIT(ObjectRow_ScriptedSpawners, m_scriptedSpawners);                                                             \
    VISIT(ObjectRow_Spawners, m_spawners);                                                                             \
    VISIT(ObjectRow_Timers, m_timers);                                                                                 \
    VISIT(ObjectRow_TurnaroundZones, m_turnaroundZones);                                                               \
    VISIT(ObjectRow_Counters, m_counters);                                                                             \
    VISIT(ObjectRow_PlayerObjectives, m_playerObjectives);                                                             \
    VISIT(ObjectRow_ProximityDetectors, m_proximityDetectors);                                                         \
    VISIT(ObjectRow_FireZones, m_fireZones);                                                                           \
    VISIT(ObjectRow_FlakZones, m_flakZones)

// Measures the running mission's objects, each on its own, because a kind that saves its own
// fields reports its size per object. It clears the sizes first, so it can be repeated on the same
// record.
void aiScriptManager::SizeRecord(aiScriptStateRecord& record) const
{
    // Generic because every table may hold another class: the macro calls it once per table, and
    // ItemBytes then picks the path for that class at compile time. The capture, check and apply
    // lambdas below work the same way.
    const auto size = [&record](int32_t row, const auto& table) {
        record.itemSizes[row].clear();
        for (const auto& object : table)
            record.itemSizes[row].push_back(ItemBytes(row, object));
    };
#define AI_SIZE(row, table) size(row, table)
    AI_SCRIPT_OBJECT_TABLES(AI_SIZE);
#undef AI_SIZE
}

// Expects a newly made record: hooks are appended without clearing, while sizes and object bytes
// are cleared first. Sizes and bytes are taken from the same tables in the same order, which keeps
// them in step.
void aiScriptManager::CaptureRecord(aiScriptStateRecord& record) const
{
    for (int32_t table = 0; table < aiScriptHook_Count; ++table)
        for (const aiScriptHookEntry& entry : m_hooks[table])
            record.hooks[table].push_back({entry.script, uint8_t(entry.enabled ? 1 : 0)});
    SizeRecord(record);
    const auto capture = [&record](int32_t row, const auto& table) {
        record.objects[row].clear();
        for (const auto& object : table)
            SaveItem(row, object, record.objects[row]);
    };
#define AI_CAPTURE(row, table) capture(row, table)
    AI_SCRIPT_OBJECT_TABLES(AI_CAPTURE);
#undef AI_CAPTURE
    record.eventCounts[0] = m_currentEventCount;
    record.eventCounts[1] = m_nextEventCount;
    // The copy takes in every slot, used or not, and relies on the member and the record's buffer
    // having the same dimensions.
    std::memcpy(record.events[0], m_currentEvents, sizeof(m_currentEvents));
    std::memcpy(record.events[1], m_nextEvents, sizeof(m_nextEvents));
    record.idleFrameCount = m_idleFrameCount;
    record.memoryCheckCountdown = m_memoryCheckCountdown;
    record.poolCommitBaseline = m_poolCommitBaseline;
    record.luaMemoryBaseline = m_luaMemoryBaseline;
    record.poolWarning = m_poolWarning ? 1 : 0;
}

// Reads only, and stops at the first thing that does not fit, giving its reason in error.
// ApplyRecord has no checks of its own and depends on every one made here.
bool aiScriptManager::CheckRecord(const aiScriptStateRecord& record, std::string& error) const
{
    for (int32_t table = 0; table < aiScriptHook_Count; ++table)
    {
        // ApplyRecord walks the running table and uses the same index into the record, so the two
        // lengths have to be equal.
        if (record.hooks[table].size() != m_hooks[table].size())
        {
            error = "hook table " + std::to_string(table) + " holds " + std::to_string(record.hooks[table].size()) +
                    " entities, the mission " + std::to_string(m_hooks[table].size());
            return false;
        }
        for (size_t i = 0; i < record.hooks[table].size(); ++i)
        {
            const aiScriptStateRecord::Hook& hook = record.hooks[table][i];
            // With 10 compiled scripts the values -1 to 9 pass and 10 is refused. The enabled byte
            // has to be 0 or 1, the two values CaptureRecord writes.
            if (hook.script < -1 || hook.script >= int32_t(m_compiledCount) || hook.enabled > 1)
            {
                error = "hook table " + std::to_string(table) + " entity " + std::to_string(i) + " has script " +
                        std::to_string(hook.script) + " (of " + std::to_string(m_compiledCount) + "), enabled " +
                        std::to_string(hook.enabled);
                return false;
            }
        }
    }
    // The lambda cannot return from CheckRecord, so it reports a misfit through this flag. The
    // flag also ends the loop for the tables that follow, which keeps the first reason from being
    // overwritten.
    bool objectsFit = true;
    const auto check = [&record, &error, &objectsFit](int32_t row, const auto& table) {
        size_t offset = 0;
        for (size_t i = 0; objectsFit && i < table.size(); ++i)
        {
            const uint32_t size = record.itemSizes[row][i];
            if (const char* why = CheckItem(table[i], &record.objects[row][offset], size))
            {
                error = std::string(kObjectRowNames[row]) + " " + std::to_string(i) + ": " + why;
                objectsFit = false;
            }
            // The start of an item is the sum of the sizes before it: items of 12, 12 and 12 bytes
            // start at 0, 12 and 24.
            offset += size;
        }
    };
#define AI_CHECK(row, table) check(row, table)
    AI_SCRIPT_OBJECT_TABLES(AI_CHECK);
#undef AI_CHECK
    if (!objectsFit)
        return false;
    for (int32_t buffer = 0; buffer < 2; ++buffer)
    {
        // A count equal to kMaxEvents is a full buffer and passes.
        if (record.eventCounts[buffer] < 0 || record.eventCounts[buffer] > kMaxEvents)
        {
            error = "event count " + std::to_string(record.eventCounts[buffer]) + " is outside 0-50";
            return false;
        }
        // Looks at every slot and not only the counted ones, because ApplyRecord copies the whole
        // buffer into the manager.
        for (int32_t i = 0; i < kMaxEvents; ++i)
            if (std::memchr(record.events[buffer][i], '\0', kEventNameSize) == nullptr)
            {
                error = "event name " + std::to_string(i) + " is not terminated";
                return false;
            }
    }
    if (record.poolWarning > 1)
    {
        error = "the pool warning is " + std::to_string(record.poolWarning);
        return false;
    }
    return true;
}

// Cannot fail and checks nothing, so it may only be given a record that CheckRecord has accepted,
// with the tables unchanged since then.
void aiScriptManager::ApplyRecord(const aiScriptStateRecord& record)
{
    for (int32_t table = 0; table < aiScriptHook_Count; ++table)
        for (size_t i = 0; i < m_hooks[table].size(); ++i)
        {
            // Entries are matched by position alone, so the running table must list its entities
            // in the order it had at the save. Only these two fields are replaced; the rest of the
            // entry stays.
            m_hooks[table][i].script = record.hooks[table][i].script;
            m_hooks[table][i].enabled = record.hooks[table][i].enabled != 0;
        }
    const auto apply = [&record](int32_t row, auto& table) {
        size_t offset = 0;
        for (size_t i = 0; i < table.size(); ++i)
        {
            const uint32_t size = record.itemSizes[row][i];
            LoadItem(table[i], &record.objects[row][offset], size);
            offset += size;
        }
    };
#define AI_APPLY(row, table) apply(row, table)
    AI_SCRIPT_OBJECT_TABLES(AI_APPLY);
#undef AI_APPLY
    m_currentEventCount = record.eventCounts[0];
    m_nextEventCount = record.eventCounts[1];
    std::memcpy(m_currentEvents, record.events[0], sizeof(m_currentEvents));
    std::memcpy(m_nextEvents, record.events[1], sizeof(m_nextEvents));
    m_idleFrameCount = record.idleFrameCount;
    m_memoryCheckCountdown = record.memoryCheckCountdown;
    m_poolCommitBaseline = record.poolCommitBaseline;
    m_luaMemoryBaseline = record.luaMemoryBaseline;
    m_poolWarning = record.poolWarning != 0;
}

#undef AI_SCRIPT_OBJECT_TABLES

// Saves or restores depending on the serializer. The restore works on a local record until
// everything has been read and checked, so a refusal returns false with the manager as it was.
bool aiScriptManager::Serialise(utlSerializer& serializer)
{
    aiScriptStateRecord record;
    std::string error;
    if (!serializer.IsLoading())
    {
        CaptureRecord(record);
        return record.Move(serializer, error);
    }
    // Without this every row would expect a count of 0, and a mission with 3 timers would refuse
    // its own record.
    SizeRecord(record);
    // The order matters: CheckRecord indexes the rows by the sizes and may only see a record that
    // Move has read to its end.
    if (!record.Move(serializer, error) || !CheckRecord(record, error))
    {
        crLog_Error("Checkpoint script state refused, nothing restored: %s\n", error.c_str());
        return false;
    }
    ApplyRecord(record);
    return true;
}

// ---------------------------------------------------------------------------
// Restore

namespace
{
// Compiles the text in an engine of its own, so that the running state is not touched.
bool RestoreTextCompiles(const char* text, size_t length)
{
    // The copy adds the terminating zero that the caller's text need not have. A null text becomes
    // an empty one, whatever length came with it.
    const std::string terminated(text != nullptr ? text : "", text != nullptr ? length : 0);
    // The compiler call below takes no length and would see the text only up to its first zero
    // byte. For five bytes with a zero in third place the size is 5 and strlen gives 2, so the
    // text is refused instead of being checked in part.
    if (terminated.size() != std::strlen(terminated.c_str()))
    {
        crLog_Error("Checkpoint restore refused: \"Restore.lua\" holds a zero byte\n");
        return false;
    }
    LuaScriptEngine checker;
    uint32_t size = 0;
    // Used as a compile test; the size it yields is not needed.
    if (!checker.GetCompiledSize("Restore.lua", terminated.c_str(), true, &size))
    {
        crLog_Error("Checkpoint restore refused: \"Restore.lua\" does not compile, line %d: %s\n",
                    checker.GetErrorLine(), checker.GetErrorMessage());
        return false;
    }
    return true;
}
} // namespace

// Builds the Lua side anew from m_restoreText, which SetRestoreText must have stored before. The
// text is added as a script like the others and takes part in RunAllScripts.
bool aiScriptManager::RestoreScripts()
{
    luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
    if (environment == nullptr)
    {
        crLog_Error("Checkpoint restore refused: no script environment\n");
        return false;
    }
    // Has to stay ahead of Reset, so that a text that does not compile is refused while the
    // running scripts still exist.
    if (!RestoreTextCompiles(m_restoreText.c_str(), m_restoreText.size()))
        return false;
    environment->Reset();
    environment->CollectGarbage();
    environment->ClearFunctionsBound();
    // Added after the reset, and before RunAllScripts so that it runs along with the rest. The
    // functions are bound in between, so that scripts can call them from their first line.
    m_restoreScript = AddScript(m_restoreText.c_str(), "Restore.lua");
    environment->BindAllFunctions();
    RunAllScripts();
    // Once more, so that the saved variables win over what the master scripts set again.
    if (const luaCompiledScript* restore = GetScript(m_restoreScript))
        environment->RunScript(restore);
    return true;
}

// The steps that can refuse without changing anything come first: the text is compiled, then the
// size compared. Only then does the mission read its record, and the scripts are rebuilt last.
bool aiScriptManager_RestoreCheckpoint(aiMission& mission, const void* missionRecord, uint32_t recordSize,
                                       const char* luaText, size_t luaTextLength)
{
    if (!RestoreTextCompiles(luaText, luaTextLength))
        return false;
    // Every count must match the running mission's tables, so the record has exactly the size
    // of the mission's own.
    utlSerialSizer sizer;
    // A pass that only adds up sizes, through the same Serialise that reads the record below, so
    // both follow one layout.
    mission.Serialise(sizer);
    if (missionRecord == nullptr || recordSize != sizer.GetSize())
    {
        crLog_Error("Checkpoint restore refused: the mission record holds %u bytes, this mission's %u\n",
                    missionRecord != nullptr ? recordSize : 0u, sizer.GetSize());
        return false;
    }
    utlSerialLoader loader(missionRecord, recordSize);
    if (!mission.Serialise(loader))
        return false;
    aiScriptManager& scripts = mission.GetScriptManager();
    // Set only after the mission has accepted its record, so a refused record leaves the earlier
    // restore text in place.
    scripts.SetRestoreText(luaText, luaTextLength);
    return scripts.RestoreScripts();
}

// ---------------------------------------------------------------------------
// Requested checkpoints

void aiScriptManager::SetRestoreText(const char* text, size_t length)
{
    m_restoreText.assign(text != nullptr ? text : "", text != nullptr ? length : 0);
}

// The event is fired once, by the UpdateCheckpoint call that saves. A later call replaces the
// name, and null or an empty name means no event.
void aiScriptManager::SetPendingCheckpointEvent(const char* eventName)
{
    m_pendingCheckpointEvent = crString(eventName != nullptr ? eventName : "");
}

namespace
{
// Without an entity manager or a player the answer is false, so the checkpoint goes ahead.
bool PlayerDyingOrDead()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
    return player != nullptr && player->IsDeadOrDying();
}

bool CutsceneRunning()
{
    const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance();
    return cutscenes != nullptr && cutscenes->IsRunning();
}
} // namespace

// Meant to be called again and again with the time passed. It returns true only in the call that
// runs the saving step; waiting, a dropped request and no request all return false.
bool aiScriptManager::UpdateCheckpoint(float timeStep)
{
    meCheckpointManager* checkpoints = meCheckpointManager::GetInstance();
    if (checkpoints == nullptr || checkpoints->GetState() != meCheckpointState_Requested)
    {
        // The wait is cleared here and not at the save, so the saving call can still report how
        // long it took. A request dropped because of the player also leaves its timers to this
        // branch.
        if (m_checkpointWait != 0.0f)
        {
            m_checkpointWait = 0.0f;
            m_reportTimer = 0.0f;
            m_reportInterval = kFirstReportInterval;
        }
        return false;
    }
    // Tested in every call with an open request and before the wait conditions, so a player who
    // dies during the wait ends the request too.
    if (PlayerDyingOrDead())
    {
        crLog_Info("Player was dying when lua tried to checkpoint the game.  Stopped checkpoint process, did not "
                   "clear previous checkpoint.\n");
        checkpoints->SetState(meCheckpointState_Idle);
        return false;
    }
    // Read once, so that the decision to wait and the reason reported below cannot disagree.
    const bool cutscene = CutsceneRunning();
    if (m_waitingCount == 0 && m_delayedCount == 0 && !cutscene)
    {
        // The state and the image are dealt with before any Lua runs, so the event's handlers and
        // the save script already find the state ScriptsSaving.
        checkpoints->SetState(meCheckpointState_ScriptsSaving);
        checkpoints->ResetImage();
        luaScriptEnvironment* environment = luaScriptEnvironment::GetInstance();
        // Fired ahead of the save script, so that variables its handlers change are saved with
        // their new values. The name is cleared even without an environment and cannot fire again
        // at a later checkpoint.
        if (!m_pendingCheckpointEvent.empty())
        {
            if (environment != nullptr)
                environment->CallFunction("FireEvent", "s", m_pendingCheckpointEvent.c_str());
            m_pendingCheckpointEvent = crString("");
        }
        // The script, its compiled image and the environment are all needed for this call; the
        // return value does not depend on it.
        if (const luaCompiledScript* save = GetMasterScript(MasterScript_CheckpointSave);
            save != nullptr && save->image != nullptr && environment != nullptr)
            environment->RunScriptAndCall(save, "SaveLuaVariablesOptimized", "");
        // A wait of 1.9 seconds stays silent, one of 2.0 is reported.
        if (m_checkpointWait >= kFinallySavedAfter)
            dsReportError("script", "Checkpoint finally saved after being delayed for %.1f seconds\n",
                          double(m_checkpointWait));
        return true;
    }
    // The first timer holds the whole wait, the second the time since the last report.
    m_checkpointWait += timeStep;
    m_reportTimer += timeStep;
    if (m_reportTimer >= m_reportInterval)
    {
        m_reportTimer = 0.0f;
        // From an interval of 2 and with steps of 0.5 seconds, reports come at 2, 4, 6, 10, 18, 34
        // and 50 seconds. The interval doubles at 6, 10 and 18, and stays at 16 from then on
        // because 34 is past the upper limit.
        if (m_checkpointWait > kDoublingFrom && m_checkpointWait < kDoublingUntil)
            m_reportInterval *= 2.0f;
        // One reason is named per report, even if several hold: the cutscene first, then suspended
        // scripts. What is left for the last branch is a pending delayed call, since otherwise the
        // save above would have run.
        if (cutscene)
            dsReportError("script", "Checkpoint waiting for aiCutsceneManager to deactivate. Has been waiting %.0f "
                                    "seconds\n",
                          double(m_checkpointWait));
        else if (m_waitingCount > 0)
            dsReportError("script", "Checkpoint waiting for %d lua script(s). Has been waiting %.0f seconds\n",
                          m_waitingCount, double(m_checkpointWait));
        else
            dsReportError("script", "Checkpoint waiting for %d delayed evaluation(s). Has been waiting %.0f seconds\n",
                          m_delayedCount, double(m_checkpointWait));
    }
    return false;
}
