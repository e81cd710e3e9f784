#pragma once
// Per-entity callback binding: every entity type the job set does not update runs its per-entity
// routines through a fixed table of 35 compiled dataflow operations. Each binds one callback to
// one to four component streams of one type's table and runs it over the type's active slots.
// The entity manager appends the table, group by group, to its AI program every frame; each
// group ends with a sync that bumps that group's phase counter (read by the component access).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AI/World/AI_EntityComponents.h"
#include "systemsproxy/DataFlow/DF_CompiledOperation.h"

struct vnPipe;

// {component type, layout id, access} of one stream; access 1 = written.
struct aiStreamSpec
{
    int32_t component;
    int32_t layout;
    uint32_t access;
};

// A callback's shape: its address and {component, layout} per argument.
struct aiCallbackSignature
{
    dfFunction callback;
    uint32_t streamCount;
    int32_t components[4];
    int32_t layouts[4];
};

class aiExecute : public dfExecuteBase
{
public:
    // Compiles the callback over the streams of the type's table; an empty operation when the
    // type has no entities or lacks the first stream's component. A stream whose component or
    // layout differs from the signature's is fatal (checked once, here).
    aiExecute(const aiCallbackSignature& signature, const aiEntityComponents* table, const aiStreamSpec* streams,
              uint32_t streamCount);
    ~aiExecute() override;

    // Refreshes the copy of the presence bytes, then appends the operation.
    void Emit(vnPipe* pipe);
    bool IsEmpty() const { return IsVoid(); }
    // Bytes Emit appends.
    uint32_t GetEmitBytes() const { return GetSize(); }
};

// What each entry calls: the stand-ins (recorded) until the owning routines register theirs.
constexpr uint32_t aiExecuteTable_EntryCount = 35;
constexpr uint32_t aiExecuteTable_GroupCount = 5;

// Entry's emission group (1 to 5).
uint32_t aiExecuteTable_GetGroup(uint32_t entry);
// Registers the callback of an entry with its signature (before the table is built); a null
// callback restores the stand-in. The table checks the signature against the entry's streams.
void aiExecuteTable_SetCallback(uint32_t entry, const aiCallbackSignature& signature);
dfFunction aiExecuteTable_GetCallback(uint32_t entry);
// True when a routine is registered for the entry (false while it calls its stand-in).
bool aiExecuteTable_HasCallback(uint32_t entry);
// The entry's streams as the table binds them (layout ids registered).
uint32_t aiExecuteTable_GetStreams(uint32_t entry, aiStreamSpec* streams);
int32_t aiExecuteTable_GetType(uint32_t entry);

class aiExecuteTable
{
public:
    // tables: the manager's per-type component tables (aiEntityType order, null for none).
    explicit aiExecuteTable(aiEntityComponents* const* tables);
    ~aiExecuteTable();
    aiExecuteTable(const aiExecuteTable&) = delete;
    aiExecuteTable& operator=(const aiExecuteTable&) = delete;

    aiExecute& GetEntry(uint32_t index) { return *m_entries[index]; }
    void Emit(uint32_t index, vnPipe* pipe) { m_entries[index]->Emit(pipe); }
    // The group's entries (group 2: entry 3 when scripted, else 4), without the sync.
    void EmitGroup(uint32_t group, vnPipe* pipe, bool playerScripted);
    // Groups 1 (network games only) to 5, each closed by a phase increment of its counter
    // (networkPhysicsDone ... aiJobsDone).
    void EmitAll(vnPipe* pipe, aiEntityPhaseFlags& phases, bool networkGame, bool playerScripted);

    // Bytes of the AI program: the dispatcher's blocks, sections, every entry (the larger of
    // entries 3 and 4), the five increments and the end, plus headroom.
    uint32_t GetProgramBytes() const;

private:
    std::unique_ptr<aiExecute> m_entries[aiExecuteTable_EntryCount];
};

// A phase increment instruction of the counter.
void aiProgram_AppendPhaseIncrement(vnPipe* pipe, std::atomic<int32_t>* counter);
constexpr uint32_t aiProgram_PhaseIncrementBytes = 12;
constexpr uint32_t aiProgram_SectionBytes = 8;

// The stand-ins record the entry of every call they receive while recording is on.
void aiExecuteStandIns_SetRecording(bool on);
// The entries called since the last clear, in call order.
const std::vector<uint32_t>& aiExecuteStandIns_GetCalls();
void aiExecuteStandIns_Clear();
