/*
 * Describes the AI jobs of a frame as a fixed table and writes them as instructions into a pipe.
 * Each entry names a group, an entity type and the component streams its callback works on.
 * Building an aiExecuteTable pairs every entry with its registered callback, or with a generated
 * StandIn function, and checks the callback's signature against the streams. Callbacks must
 * therefore be registered before the table is built; later registrations don't reach it. EmitAll
 * then writes the groups in order, each followed by an increment of its phase counter, and
 * GetProgramBytes gives the pipe size to allow for.
 */
#include "AI/World/AI_CallbackBinding.h"

#include <array>
#include <cstring>
#include <utility>

#include "AI/Scripting/AI_RemoteCalls.h"
#include "Tracing/CR_Log.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

namespace
{
// These two names differ only in case, so a slip in a row still compiles and changes the access
// the stream is bound with.
constexpr uint32_t R = 1; // written
constexpr uint32_t r = 0; // read

struct Stream
{
    aiEntityComponentType component;
    const char* layout;
    uint32_t access;
};

// The count must equal the number of streams filled in, from 1 to 4; the unused ones stay zero and
// are not read.
struct Row
{
    uint32_t group;
    aiEntityType type;
    uint32_t count;
    Stream streams[4];
};

// S pastes the component's name onto aiEntityComponentType_. The macros after it expand to several
// streams, and a row's count has to agree: NETWORK, TURRETS and SPOTLIGHT give 2, INTAKE 3 and
// FLIGHT 4.
#define S(component, layout, access) {aiEntityComponentType_##component, layout, access}
#define NETWORK S(NetworkPhysics, "aiNetworkPhysics", R), S(Physics, "aiFlightPhysics", R)
#define FLIGHT(physics, controls)                                                                                      \
    S(Physics, physics, R), S(NetworkPhysics, "aiNetworkPhysics", R), S(AvoidanceData, "aiAvoidanceData", r),         \
        S(Controls, controls, r)
#define INTAKE(physics) S(Physics, physics, r), S(Messages, "aiEntityMessages", R), S(Knowledge, "aiKnowledgeComplex", R)
#define TURRETS S(Turret, "aiTurret", R), S(Physics, "aiPhysics", r)
#define SPOTLIGHT S(Spotlight, "aiSpotlight", R), S(Physics, "aiPhysics", r)

// A row's index is its entry number, used by SetCallback and fixed as 3 and 4 in EmitGroup and
// GetProgramBytes, so a row inserted early shifts them all. Order within a group is the order of
// emission. Order within a row matters too: callbacks must take the streams in that order, and the
// first stream supplies the condition array.
constexpr Row k_rows[aiExecuteTable_EntryCount] = {
    {1, aiEntityType_PlayerAircraft, 2, {NETWORK}},
    {1, aiEntityType_ComplexAIAircraft, 2, {NETWORK}},
    {1, aiEntityType_SimpleAIAircraft, 2, {NETWORK}},
    {2, aiEntityType_PlayerAircraft, 4, {FLIGHT("aiFlightPhysics", "aiFlightControls")}},
    {2, aiEntityType_PlayerAircraft, 4, {FLIGHT("aiFlightPhysicsPlayer", "aiPlayerFlightControls")}},
    {3, aiEntityType_PlayerAircraft, 3, {INTAKE("aiFlightPhysicsPlayer")}},
    {3, aiEntityType_ComplexVehicle, 3, {INTAKE("aiVehiclePhysics")}},
    {3, aiEntityType_SimpleVehicle, 3, {INTAKE("aiVehiclePhysics")}},
    {3, aiEntityType_LittlePeopleGroup, 3, {INTAKE("aiPhysics")}},
    {3, aiEntityType_SimpleAIAircraft, 2, {S(Physics, "aiFlightPhysicsSimple", r), S(Knowledge, "aiKnowledgeSimple", R)}},
    {3, aiEntityType_Ship, 3, {INTAKE("aiShipPhysics")}},
    {3, aiEntityType_SimpleAIAircraft, 4, {FLIGHT("aiFlightPhysics", "aiFlightControls")}},
    {3, aiEntityType_DyingAircraft, 2, {S(Physics, "aiFlightPhysicsDying", R), S(AvoidanceData, "aiAvoidanceData", r)}},
    {3, aiEntityType_TrainLocomotive, 1, {S(Physics, "aiTrainCarriagePhysics", R)}},
    {3, aiEntityType_TrainCarriage, 1, {S(Physics, "aiTrainCarriagePhysics", R)}},
    {3, aiEntityType_ComplexVehicle, 2, {S(Physics, "aiVehiclePhysics", R), S(Controls, "aiVehicleControls", r)}},
    {3, aiEntityType_SimpleVehicle, 2,
     {S(Physics, "aiSimpleVehiclePhysics", R), S(Controls, "aiSimpleVehicleControls", r)}},
    {3, aiEntityType_DyingVehicle, 1, {S(Physics, "aiVehiclePhysics", R)}},
    {3, aiEntityType_LittlePeopleGroup, 2,
     {S(Physics, "aiLittlePeopleGroupPhysics", R), S(Logic, "aiLogicLittlePeopleGroup", r)}},
    {3, aiEntityType_Ship, 2, {S(Physics, "aiShipPhysics", R), S(Controls, "aiVehicleControls", r)}},
    {3, aiEntityType_DyingShip, 1, {S(Physics, "aiShipPhysics", R)}},
    {4, aiEntityType_PlayerAircraft, 3,
     {S(Logic, "aiLogicPlayer", R), S(Physics, "aiPhysics", r), S(Controls, "aiPlayerFlightControls", R)}},
    {4, aiEntityType_SimpleAIAircraft, 4,
     {S(Logic, "aiLogicSimple", R), S(Knowledge, "aiKnowledgeSimple", r), S(Physics, "aiPhysics", r),
      S(Controls, "aiFlightControls", R)}},
    {4, aiEntityType_ComplexVehicle, 4,
     {S(Logic, "aiLogicVehicle", R), S(Knowledge, "aiKnowledgeComplex", r), S(Physics, "aiVehiclePhysics", r),
      S(Controls, "aiVehicleControls", R)}},
    {4, aiEntityType_SimpleVehicle, 4,
     {S(Logic, "aiLogicSimpleVehicle", R), S(Knowledge, "aiKnowledgeComplex", r),
      S(Physics, "aiSimpleVehiclePhysics", r), S(Controls, "aiSimpleVehicleControls", R)}},
    {4, aiEntityType_LittlePeopleGroup, 3,
     {S(Logic, "aiLogicLittlePeopleGroup", R), S(Knowledge, "aiKnowledgeComplex", r),
      S(Physics, "aiLittlePeopleGroupPhysics", r)}},
    {4, aiEntityType_Ship, 4,
     {S(Logic, "aiLogicVehicle", R), S(Knowledge, "aiKnowledgeComplex", r), S(Physics, "aiShipPhysics", r),
      S(Controls, "aiVehicleControls", R)}},
    {5, aiEntityType_PlayerAircraft, 3,
     {S(SpeedMatching, "aiSpeedMatching", R), S(Physics, "aiFlightPhysicsPlayer", r),
      S(Controls, "aiFlightControls", R)}},
    {5, aiEntityType_PlayerAircraft, 2, {TURRETS}},
    {5, aiEntityType_ComplexVehicle, 2, {TURRETS}},
    {5, aiEntityType_Ship, 2, {TURRETS}},
    {5, aiEntityType_TrainCarriage, 2, {TURRETS}},
    {5, aiEntityType_LittlePeopleGroup, 2,
     {S(LittlePerson, "aiLittlePerson", R), S(Physics, "aiLittlePeopleGroupPhysics", r)}},
    {5, aiEntityType_Spotlight, 2, {SPOTLIGHT}},
    {5, aiEntityType_Ship, 2, {SPOTLIGHT}},
};
#undef S
#undef NETWORK
#undef FLIGHT
#undef INTAKE
#undef TURRETS
#undef SPOTLIGHT

// ---------------------------------------------------------------------------
// Recorded stand-ins: one function per entry, of the entry's arity.
bool s_recording = false;
// Entry numbers in the order the StandIn functions were called while recording was on.
std::vector<uint32_t> s_calls;

// Entry is a template argument, so each table entry has its own function that knows its number
// without being passed it. The records are neither read nor written.
template <uint32_t Entry, class... Records>
void StandIn(Records...)
{
    if (s_recording)
        s_calls.push_back(Entry);
}

// Picks the instantiation with as many pointer parameters as the row has streams. The cast to
// dfFunction hides that number from the compiler, so it has to come from the row itself.
template <uint32_t Entry>
dfFunction MakeStandIn()
{
    constexpr uint32_t n = k_rows[Entry].count;
    if constexpr (n == 1)
        return reinterpret_cast<dfFunction>(&StandIn<Entry, void*>);
    else if constexpr (n == 2)
        return reinterpret_cast<dfFunction>(&StandIn<Entry, void*, void*>);
    else if constexpr (n == 3)
        return reinterpret_cast<dfFunction>(&StandIn<Entry, void*, void*, void*>);
    else
        return reinterpret_cast<dfFunction>(&StandIn<Entry, void*, void*, void*, void*>);
}

// Expands to MakeStandIn<0>(), MakeStandIn<1>() and so on, which puts each function at the index
// of its entry.
template <size_t... I>
std::array<dfFunction, sizeof...(I)> MakeStandIns(std::index_sequence<I...>)
{
    return {MakeStandIn<uint32_t(I)>()...};
}

// This is const and not constexpr because reinterpret_cast isn't allowed in a constant expression.
const std::array<dfFunction, aiExecuteTable_EntryCount> k_standIns =
    MakeStandIns(std::make_index_sequence<aiExecuteTable_EntryCount>());

// Starts zeroed; a null callback means that nothing is registered for the entry.
aiCallbackSignature s_registered[aiExecuteTable_EntryCount] = {};

// Layout names turn into ids only once the component data classes are registered; before that,
// each lookup is a fatal error.
int32_t LayoutId(const char* name)
{
    const int32_t id = aiComponentDataClass_Find(name);
    if (id < 0)
        crLog_Fatal("aiExecuteTable - component layout \"%s\" is not registered\n", name);
    return id;
}

// The entry's signature: the registered one, else the stand-in's own.
aiCallbackSignature SignatureOf(uint32_t entry)
{
    if (s_registered[entry].callback != nullptr)
        return s_registered[entry];
    // Built from the same row that GetStreams reads, so the checks in aiExecute can fail only for
    // a registered signature.
    aiCallbackSignature signature = {};
    signature.callback = k_standIns[entry];
    signature.streamCount = k_rows[entry].count;
    for (uint32_t s = 0; s < signature.streamCount; ++s)
    {
        signature.components[s] = k_rows[entry].streams[s].component;
        signature.layouts[s] = LayoutId(k_rows[entry].streams[s].layout);
    }
    return signature;
}

// Writes a 4-byte opcode and then the counter's address, 12 bytes with 64-bit pointers, after one
// overflow check for both. The address itself goes into the pipe, so the counter must outlive the
// program that uses it.
void CountUpAddress(vnPipe* pipe, int32_t* counter)
{
    const uint32_t opcode = dfOpcode_IncrementCounter;
    vnPipeIterator_CheckForOverflow(pipe, aiProgram_PhaseIncrementBytes);
    vnPipeIterator_WriteBytes(pipe, &opcode, 4);
    vnPipeIterator_WriteBytes(pipe, &counter, sizeof(counter));
}
} // namespace

// ---------------------------------------------------------------------------
uint32_t aiExecuteTable_GetGroup(uint32_t entry)
{
    // No row has group 0, so 0 is free to mean an entry out of range.
    return entry < aiExecuteTable_EntryCount ? k_rows[entry].group : 0;
}

int32_t aiExecuteTable_GetType(uint32_t entry)
{
    return entry < aiExecuteTable_EntryCount ? k_rows[entry].type : -1;
}

// The caller's array needs room for four streams. Only as many as the returned count are written,
// and an entry out of range writes nothing and returns 0.
uint32_t aiExecuteTable_GetStreams(uint32_t entry, aiStreamSpec* streams)
{
    if (entry >= aiExecuteTable_EntryCount)
        return 0;
    for (uint32_t s = 0; s < k_rows[entry].count; ++s)
        streams[s] = {k_rows[entry].streams[s].component, LayoutId(k_rows[entry].streams[s].layout),
                      k_rows[entry].streams[s].access};
    return k_rows[entry].count;
}

// Registering a signature with a null callback brings the entry's StandIn function back.
void aiExecuteTable_SetCallback(uint32_t entry, const aiCallbackSignature& signature)
{
    if (entry < aiExecuteTable_EntryCount)
        s_registered[entry] = signature;
}

// Null only for an entry out of range; HasCallback tells a registered callback from a StandIn
// function.
dfFunction aiExecuteTable_GetCallback(uint32_t entry)
{
    if (entry >= aiExecuteTable_EntryCount)
        return nullptr;
    return s_registered[entry].callback != nullptr ? s_registered[entry].callback : k_standIns[entry];
}

bool aiExecuteTable_HasCallback(uint32_t entry)
{
    return entry < aiExecuteTable_EntryCount && s_registered[entry].callback != nullptr;
}

// Switching recording off keeps the calls gathered so far; only aiExecuteStandIns_Clear empties
// the list.
void aiExecuteStandIns_SetRecording(bool on)
{
    s_recording = on;
}

// Refers to the live list, so further recorded calls or a clear change what the caller sees.
const std::vector<uint32_t>& aiExecuteStandIns_GetCalls()
{
    return s_calls;
}

void aiExecuteStandIns_Clear()
{
    s_calls.clear();
}

// ---------------------------------------------------------------------------
namespace
{
// Chooses the array by the entry's first stream: the block's own counts if it has them, otherwise
// the table's active bytes. A multi component without counts gets null, as does an entry without a
// table.
const dfRunList* ConditionArray(const aiEntityComponents* table, const aiStreamSpec& first)
{
    if (table == nullptr)
        return nullptr;
    const aiEntityComponentBlock& block = table->GetBlock(first.component);
    if (block.counts != nullptr)
        return block.counts;
    return block.descriptor.IsMulti() ? nullptr : table->GetActiveBytes();
}
} // namespace

// The base is built from streams[0] before the body runs, so at least one stream must be passed.
// The stream count is compared with the signature only afterwards.
aiExecute::aiExecute(const aiCallbackSignature& signature, const aiEntityComponents* table,
                     const aiStreamSpec* streams, uint32_t streamCount)
    : dfExecuteBase(streamCount, ConditionArray(table, streams[0]))
{
    if (signature.streamCount != streamCount)
        crLog_Fatal("aiExecute - the callback takes %u records but %u streams are bound\n", signature.streamCount,
                    streamCount);
    dfInput inputs[4] = {};
    for (uint32_t s = 0; s < streamCount && s < 4; ++s)
    {
        // Component and layout must both agree at the same position. A callback for entry 0 has to
        // expect NetworkPhysics first and Physics second; with the two swapped, stream 0 is
        // already a fatal error.
        if (s < signature.streamCount &&
            (signature.components[s] != streams[s].component || signature.layouts[s] != streams[s].layout))
            crLog_Fatal("aiExecute - stream %u is %s \"%s\" but the callback expects %s \"%s\"\n", s,
                        k_aiEntityComponentTypeNames[streams[s].component],
                        aiComponentDataClass_GetName(streams[s].layout),
                        signature.components[s] >= 0 && signature.components[s] < aiEntityComponentType_Count
                            ? k_aiEntityComponentTypeNames[signature.components[s]]
                            : "?",
                        aiComponentDataClass_GetName(signature.layouts[s]));
        // Without a table, or with one that lacks the component, the input is bound with a null
        // store and the execute is still built.
        const dfStore* store = table != nullptr && table->HasComponent(streams[s].component)
                                   ? table->GetBlock(streams[s].component).store
                                   : nullptr;
        inputs[s] = dfInput{nullptr, streams[s].access, store};
    }
    Build(signature.callback, inputs);
}

aiExecute::~aiExecute() = default;

void aiExecute::Emit(vnPipe* pipe)
{
    AppendTo(pipe);
}

aiExecuteTable::aiExecuteTable(aiEntityComponents* const* tables)
{
    // One layout name is tested on behalf of the whole set. This has to come before the loop,
    // where both GetStreams and SignatureOf look layouts up by name.
    if (aiComponentDataClass_Find("aiShipPhysics") < 0)
        aiComponentDataClass_RegisterAll();
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
    {
        aiStreamSpec streams[4];
        const uint32_t count = aiExecuteTable_GetStreams(entry, streams);
        // The tables are indexed by entity type. A null array or a null table is accepted, and the
        // entry then has null stores and no condition array.
        const aiEntityComponents* table = tables != nullptr ? tables[k_rows[entry].type] : nullptr;
        m_entries[entry] = std::make_unique<aiExecute>(SignatureOf(entry), table, streams, count);
    }
}

aiExecuteTable::~aiExecuteTable() = default;

void aiExecuteTable::EmitGroup(uint32_t group, vnPipe* pipe, bool playerScripted)
{
    // Entries 3 and 4 are both the player's flight with different layouts, so exactly one is
    // emitted: 3 when the player is scripted, 4 otherwise. Emitting the whole group would run the
    // flight twice.
    if (group == 2)
    {
        Emit(playerScripted ? 3 : 4, pipe);
        return;
    }
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
        if (k_rows[entry].group == group)
            Emit(entry, pipe);
}

void aiExecuteTable::EmitAll(vnPipe* pipe, aiEntityPhaseFlags& phases, bool networkGame, bool playerScripted)
{
    // Listed in group order, so group g uses counters[g - 1]: group 3 counts up physicsDone.
    std::atomic<int32_t>* counters[aiExecuteTable_GroupCount] = {&phases.networkPhysicsDone, &phases.playerFlightDone,
                                                                  &phases.physicsDone, &phases.logicDone,
                                                                  &phases.aiJobsDone};
    for (uint32_t group = 1; group <= aiExecuteTable_GroupCount; ++group)
    {
        // Outside a network game the increment is skipped along with the entries, so this program
        // leaves networkPhysicsDone unchanged.
        if (group == 1 && !networkGame)
            continue;
        EmitGroup(group, pipe, playerScripted);
        // Comes after the group's entries, so that the counter goes up behind their instructions
        // in the pipe.
        aiProgram_AppendPhaseIncrement(pipe, counters[group - 1]);
    }
}

// Gives an upper bound for either value of both EmitAll flags. Group 1 is counted even though
// EmitAll may leave it out, and with entries 3 and 4 at 200 and 240 bytes, 240 is added.
uint32_t aiExecuteTable::GetProgramBytes() const
{
    // Stream header, the dispatcher's blocks, five sections opened and closed, five increments,
    // the end; the entries (of entries 3 and 4 only the larger is emitted).
    uint64_t bytes = dfStream_HeaderSize + aiRemoteCallDispatcher_GetBlockBytes() + 10 * aiProgram_SectionBytes +
                     aiExecuteTable_GroupCount * aiProgram_PhaseIncrementBytes + 4;
    for (uint32_t entry = 0; entry < aiExecuteTable_EntryCount; ++entry)
        if (entry != 3 && entry != 4)
            bytes += m_entries[entry]->GetEmitBytes();
    const uint32_t three = m_entries[3]->GetEmitBytes();
    const uint32_t four = m_entries[4]->GetEmitBytes();
    bytes += three > four ? three : four;
    // Headroom for instructions the program's builder adds, and the pipe's refusal of a write
    // that ends exactly at its capacity.
    bytes += 1024;
    // The sum is kept in 64 bits so that it can't wrap before being limited to 0xFFFFFFF, which is
    // 268,435,455 bytes.
    return bytes > 0xFFFFFFF ? 0xFFFFFFF : uint32_t(bytes);
}

void aiProgram_AppendPhaseIncrement(vnPipe* pipe, std::atomic<int32_t>* counter)
{
    // The counter is handed on as a plain int32_t address, which needs the atomic to have the same
    // size and alignment.
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t) && alignof(std::atomic<int32_t>) == alignof(int32_t));
    CountUpAddress(pipe, reinterpret_cast<int32_t*>(counter));
}
