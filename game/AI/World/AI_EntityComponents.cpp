/*
 * Stores the component data of entities in tables, one table per entity type, with a block of
 * records for each component the type has. aiEntityComponents_GetDescription turns the constant
 * specs into descriptors, the aiEntityComponents constructor allocates blocks from them, and slots
 * are then created, initialised, copied and released. A single-instance component is indexed by
 * the slot itself; a multi-instance one packs each slot's records into a run found through remap
 * and counts. Creating a slot reserves records but does not fill them, so InitialiseSlot or
 * CopySlot must follow. The phase flags at the end decide when component data may be touched while
 * jobs run.
 */
#include "AI/World/AI_EntityComponents.h"

#include <cstring>
#include <iterator>
#include <string>

#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_LittlePerson.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Network/AI_NetworkPhysics.h"
#include "Core/CO_GameMemoryPools.h"
#include "Debugging/CR_Debug.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

// Indexed by component type in log messages, so the order must follow the aiEntityComponentType
// enum.
const char* const k_aiEntityComponentTypeNames[aiEntityComponentType_Count] = {
    "Physics",       "Knowledge",      "Logic",        "Controls",  "Queries",
    "Messages",      "Turret",         "Crewman",      "Effects",   "AvoidanceData",
    "NetworkPhysics", "LittlePerson",  "Spotlight",    "Tokens",    "SpeedMatching",
};

// Index 0 stands for a read and 1 for a write; aiEntityComponents_ReportJobUnsafe folds any
// nonzero access to 1.
static const char* const k_aiComponentAccessNames[2] = {"reading", "modification"};

// Has the signature of a count function, for components whose number does not depend on the
// placement.
uint32_t aiComponent_CountOne(const aiEntityPlacement*)
{
    return 1;
}

// ---------------------------------------------------------------------------
// Component data classes

// The names live for the process, so they are kept in the Global pool whichever pool the
// first mission has current.
static std::vector<std::string>& ComponentDataClasses()
{
    // Built on the first call, so it is ready however early another part of the program asks. A
    // name's position is its id, which is why names are only ever appended.
    static std::vector<std::string> names;
    return names;
}

// Linear search with exact, case-sensitive comparison. The name must not be null; ClassId filters
// that case out. An unknown name gives -1.
int32_t aiComponentDataClass_Find(const char* name)
{
    const std::vector<std::string>& names = ComponentDataClasses();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int32_t(i);
    return -1;
}

// Registering a name twice returns the first id, so callers need not check beforehand.
int32_t aiComponentDataClass_Register(const char* name)
{
    int32_t id = aiComponentDataClass_Find(name);
    if (id >= 0)
        return id;
    // Selected before the string is built, so that both its characters and any growth of the list
    // come from this pool.
    const coMemoryPoolScope pool(coMemoryPoolType_Global);
    ComponentDataClasses().emplace_back(name);
    return int32_t(ComponentDataClasses().size() - 1);
}

const char* aiComponentDataClass_GetName(int32_t id)
{
    const std::vector<std::string>& names = ComponentDataClasses();
    // The pointer leads into the list itself. A later registration that makes the list grow can
    // move the strings, so don't hold on to it across registrations.
    return id >= 0 && size_t(id) < names.size() ? names[size_t(id)].c_str() : nullptr;
}

// The position in k_names becomes the id when the list is still empty: aiKnowledge is 0, aiPhysics
// 15 and aiShipPhysics 33. Inserting a name in the middle shifts all the ids after it.
void aiComponentDataClass_RegisterAll()
{
    static const char* const k_names[] = {
        "aiKnowledge", "aiKnowledgeSimple", "aiKnowledgeComplex", "aiLogic", "aiLogicSimple", "aiLogicComplex",
        "aiLogicVehicle", "aiLogicSimpleVehicle", "aiLogicLittlePeopleGroup", "aiLogicPlayer", "aiControls",
        "aiFlightControls", "aiPlayerFlightControls", "aiVehicleControls", "aiSimpleVehicleControls", "aiPhysics",
        "aiFlightPhysics", "aiFlightPhysicsSimple", "aiFlightPhysicsComplex", "aiFlightPhysicsPlayer",
        "aiFlightPhysicsDying", "aiNetworkPhysics", "aiTrainCarriagePhysics", "aiVehiclePhysics",
        "aiSimpleVehiclePhysics", "aiLittlePerson", "aiLittlePeopleGroupPhysics", "aiTokens", "aiSpeedMatching",
        "aiAvoidanceData", "aiEntityMessages", "aiTurret", "aiSpotlight", "aiShipPhysics",
    };
    {
        // Reserves room for all names at once, so registering them does not reallocate. The inner
        // braces end the pool scope here, since aiComponentDataClass_Register opens its own.
        const coMemoryPoolScope pool(coMemoryPoolType_Global);
        ComponentDataClasses().reserve(std::size(k_names));
    }
    for (const char* name : k_names)
        aiComponentDataClass_Register(name);
}

// ---------------------------------------------------------------------------
// Descriptions

static aiComponentCountHooks s_countHooks;

void aiComponent_SetCountHooks(const aiComponentCountHooks& hooks)
{
    s_countHooks = hooks;
}

const aiComponentCountHooks& aiComponent_GetCountHooks()
{
    return s_countHooks;
}

// The spec table stores the address of this wrapper, and the hook is looked up at each call, so
// hooks may be set after the table exists. They must be set before tables are sized or slots
// created, as a missing hook counts as zero turrets.
static uint32_t CountTurrets(const aiEntityPlacement* placement)
{
    return s_countHooks.turrets != nullptr ? s_countHooks.turrets(placement) : 0;
}
static uint32_t CountShipSpotlights(const aiEntityPlacement* placement)
{
    return s_countHooks.shipSpotlights != nullptr ? s_countHooks.shipSpotlights(placement) : 0;
}
static uint32_t CountLittlePeople(const aiEntityPlacement* placement)
{
    return s_countHooks.littlePeople != nullptr ? s_countHooks.littlePeople(placement) : 0;
}

namespace
{
// One component of one entity type. Unused trailing entries of a TypeSpec are zero-filled, and a
// size of 0 therefore marks the end of the list.
struct ComponentSpec
{
    aiEntityComponentType component;
    uint32_t size;
    // Names that are left out are null and become id -1. The chain stops at three levels, counted
    // from the data class upwards.
    const char* classes[3]; // data class, parent, grandparent
    aiComponentCountFunction count; // null: single instance
};

// PlayerAircraft fills all ten entries, so another component for it means raising this number.
constexpr size_t k_maxComponents = 10;
struct TypeSpec
{
    ComponentSpec components[k_maxComponents];
};

// AI_C makes a single-instance entry and AI_M one with a counter. The shorthands below reuse one
// token for both the size constant and the class name: AI_FLIGHT(aiFlightPhysicsDying) gives the
// size aiComponentSize_aiFlightPhysicsDying and the classes "aiFlightPhysicsDying",
// "aiFlightPhysics" and "aiPhysics".
#define AI_C(component, size, ...) {aiEntityComponentType_##component, aiComponentSize_##size, {__VA_ARGS__}, nullptr}
#define AI_M(component, size, counter, ...) {aiEntityComponentType_##component, aiComponentSize_##size, {__VA_ARGS__}, counter}
#define AI_FLIGHT(cls) AI_C(Physics, cls, #cls, "aiFlightPhysics", "aiPhysics")
#define AI_PHYS(cls) AI_C(Physics, cls, #cls, "aiPhysics")
#define AI_SUBPHYS(cls) AI_C(Physics, cls, #cls, "aiVehiclePhysics", "aiPhysics")
#define AI_KNOW(cls) AI_C(Knowledge, cls, #cls, "aiKnowledge")
#define AI_LOGIC(cls) AI_C(Logic, cls, #cls, "aiLogic")
#define AI_LOGIC2(cls) AI_C(Logic, cls, #cls, "aiLogicComplex", "aiLogic")
#define AI_TOKENS AI_C(Tokens, aiTokens, "aiTokens")
#define AI_AVOID AI_C(AvoidanceData, aiAvoidanceData, "aiAvoidanceData")
#define AI_NETPHYS AI_C(NetworkPhysics, aiNetworkPhysics, "aiNetworkPhysics")
#define AI_MESSAGES AI_C(Messages, aiEntityMessages, "aiEntityMessages")
#define AI_TURRETS AI_M(Turret, aiTurret, CountTurrets, "aiTurret")
#define AI_FCONTROLS AI_C(Controls, aiFlightControls, "aiFlightControls", "aiControls")
#define AI_VCONTROLS AI_C(Controls, aiVehicleControls, "aiVehicleControls", "aiControls")

// Indexed by entity type. The dying kinds list fewer components than the living ones, and that is
// how an entity loses them: when a ComplexAIAircraft becomes a DyingAircraft, CopySlot finds just
// Physics, AvoidanceData and Tokens to fill, and knowledge, logic, controls and turrets go with
// the old slot.
const TypeSpec k_typeSpecs[aiEntityType_Count] = {
    // SimpleAIAircraft
    {{AI_FLIGHT(aiFlightPhysicsSimple), AI_KNOW(aiKnowledgeSimple), AI_LOGIC(aiLogicSimple), AI_FCONTROLS, AI_NETPHYS,
      AI_AVOID, AI_TOKENS}},
    // ComplexAIAircraft
    {{AI_FLIGHT(aiFlightPhysicsComplex), AI_KNOW(aiKnowledgeComplex), AI_LOGIC(aiLogicComplex), AI_TURRETS,
      AI_FCONTROLS, AI_MESSAGES, AI_NETPHYS, AI_AVOID, AI_TOKENS}},
    // PlayerAircraft
    {{AI_FLIGHT(aiFlightPhysicsPlayer), AI_KNOW(aiKnowledgeComplex), AI_LOGIC(aiLogicPlayer), AI_TURRETS,
      AI_C(Controls, aiPlayerFlightControls, "aiPlayerFlightControls", "aiFlightControls", "aiControls"), AI_MESSAGES,
      AI_NETPHYS, AI_AVOID, AI_TOKENS, AI_C(SpeedMatching, aiSpeedMatching, "aiSpeedMatching")}},
    // DyingAircraft
    {{AI_FLIGHT(aiFlightPhysicsDying), AI_AVOID, AI_TOKENS}},
    // Building
    {{AI_C(Physics, aiPhysics, "aiPhysics"), AI_TOKENS}},
    // LandMark
    {{AI_C(Physics, aiPhysics, "aiPhysics"), AI_TOKENS}},
    // ComplexVehicle
    {{AI_PHYS(aiVehiclePhysics), AI_LOGIC2(aiLogicVehicle), AI_KNOW(aiKnowledgeComplex), AI_MESSAGES, AI_VCONTROLS,
      AI_TOKENS, AI_TURRETS}},
    // SimpleVehicle
    {{AI_SUBPHYS(aiSimpleVehiclePhysics),
      AI_C(Logic, aiLogicSimpleVehicle, "aiLogicSimpleVehicle", "aiLogicVehicle", "aiLogicComplex"),
      AI_KNOW(aiKnowledgeComplex), AI_MESSAGES,
      AI_C(Controls, aiSimpleVehicleControls, "aiSimpleVehicleControls", "aiVehicleControls", "aiControls"),
      AI_TOKENS}},
    // LittlePeopleGroup
    {{AI_PHYS(aiLittlePeopleGroupPhysics), AI_LOGIC2(aiLogicLittlePeopleGroup), AI_KNOW(aiKnowledgeComplex),
      AI_MESSAGES, AI_M(LittlePerson, aiLittlePerson, CountLittlePeople, "aiLittlePerson"), AI_TOKENS}},
    // TrainLocomotive
    {{AI_PHYS(aiTrainCarriagePhysics), AI_TURRETS, AI_TOKENS}},
    // TrainCarriage
    {{AI_PHYS(aiTrainCarriagePhysics), AI_TURRETS, AI_TOKENS}},
    // FlakGun
    {{AI_C(Physics, aiPhysics, "aiPhysics"), AI_TOKENS}},
    // Spotlight
    {{AI_C(Spotlight, aiSpotlight, "aiSpotlight"), AI_C(Physics, aiPhysics, "aiPhysics"), AI_TOKENS}},
    // Ship
    {{AI_PHYS(aiShipPhysics), AI_LOGIC2(aiLogicVehicle), AI_KNOW(aiKnowledgeComplex), AI_MESSAGES, AI_VCONTROLS,
      AI_TOKENS, AI_TURRETS, AI_M(Spotlight, aiSpotlight, CountShipSpotlights, "aiSpotlight")}},
    // DyingVehicle
    {{AI_PHYS(aiVehiclePhysics), AI_TOKENS}},
    // DyingShip
    {{AI_PHYS(aiShipPhysics), AI_TOKENS}},
    // Anchor
    {{AI_C(Physics, aiPhysics, "aiPhysics"), AI_TOKENS}},
};
} // namespace

// Also registers a name missing from the fixed list, which then gets the next free id.
static int32_t ClassId(const char* name)
{
    return name != nullptr ? aiComponentDataClass_Register(name) : -1;
}

// Builds the descriptors in spec order and picks each one's initialiser. The choices run in
// sequence on the same descriptor, so a later one can see or replace an earlier one. An
// out-of-range type gives an empty description, though the class names are registered by then.
aiEntityComponentDescription aiEntityComponents_GetDescription(aiEntityType type)
{
    aiEntityComponentDescription description;
    // The fixed order first, so that ids do not depend on which type is described first.
    if (ComponentDataClasses().empty())
        aiComponentDataClass_RegisterAll();
    if (type < 0 || type >= aiEntityType_Count)
        return description;
    description.descriptors.reserve(aiEntityComponentType_Count);
    for (const ComponentSpec& spec : k_typeSpecs[type].components)
    {
        // The first zero-filled entry ends the list; a type with all ten entries in use ends at
        // the array bound instead.
        if (spec.size == 0)
            break;
        aiEntityComponentDescriptor descriptor;
        descriptor.component = spec.component;
        descriptor.flags = spec.count != nullptr ? aiComponentFlag_Multi : 0;
        descriptor.elementSize = spec.size;
        // Without a counter of its own the descriptor keeps its default count.
        if (spec.count != nullptr)
            descriptor.count = spec.count;
        descriptor.dataClassId = ClassId(spec.classes[0]);
        descriptor.parentClassId = ClassId(spec.classes[1]);
        descriptor.grandparentClassId = ClassId(spec.classes[2]);
        // Aircraft flight records start from their reset, not from zeros.
        if (spec.component == aiEntityComponentType_Physics)
            descriptor.init = aiFlightJobs_GetPhysicsInit(type);
        // Logic and complex knowledge records start from their initialisers (ids, no target).
        if (spec.component == aiEntityComponentType_Logic)
            descriptor.init = aiLogic_GetComponentInit(type);
        if (spec.component == aiEntityComponentType_Knowledge && spec.size == aiComponentSize_aiKnowledgeComplex)
            descriptor.init = aiKnowledge_ComponentInit;
        // A fallback that must stay after aiLogic_GetComponentInit: it applies just where that
        // call gave no initialiser.
        if (spec.component == aiEntityComponentType_Logic && descriptor.init == nullptr)
            descriptor.init = aiVehicleLogic_GetComponentInit(type);
        if (spec.component == aiEntityComponentType_NetworkPhysics)
            descriptor.init = aiNetworkPhysics_ComponentInit;
        // Runs for every component of the group and comes last, after the general choices have
        // been made.
        if (type == aiEntityType_LittlePeopleGroup)
            aiLittlePeopleGroup_BindComponentInit(descriptor);
        description.Add(descriptor);
    }
    return description;
}

// ---------------------------------------------------------------------------
// Tables

aiEntityComponents::aiEntityComponents(aiEntityType type, const aiEntityComponentDescription& description,
                                       int32_t capacity, const uint32_t* counts)
    : m_capacity(capacity > 0 ? capacity : 0), m_allocator(capacity > 0 ? capacity : 0),
      m_status(size_t(capacity > 0 ? capacity : 0), aiComponentStatus_Free), m_multi(description.multi), m_type(type),
      m_descriptors(description.descriptors)
{
    // The capacity was already clamped in the initialiser list, so a negative argument yields an
    // empty table whose slot checks all fail.
    m_active = dfRunList_Create(uint32_t(m_capacity), 1, false);
    aiEntityPlacement defaultPlacement;
    for (const aiEntityComponentDescriptor& descriptor : m_descriptors)
    {
        if (descriptor.component < 0 || descriptor.component >= aiEntityComponentType_Count)
            continue;
        aiEntityComponentBlock& block = m_blocks[descriptor.component];
        block.descriptor = descriptor;
        block.present = true;
        // Without counts each component gets as many records as there are slots. For a
        // multi-instance component that is the total shared by all slots, not the number each may
        // have.
        uint32_t count = counts != nullptr ? counts[descriptor.component] : uint32_t(m_capacity);
        if (descriptor.IsMulti())
        {
            // The parentheses zero the array, which is the right start: while no slot holds an
            // instance, every run begins at 0. The rule kept from here on is that remap[i + 1]
            // equals remap[i] plus the instance count of slot i.
            block.remap = new uint16_t[size_t(m_capacity) + 1]();
            block.counts = dfRunList_Create(uint32_t(m_capacity), 0, false);
        }
        // The block stays marked present but has no store, so GetElement returns null for it.
        if (count == 0 || m_capacity == 0)
            continue;
        block.store = new dfStore(count, descriptor.elementSize);
        // Multi-instance records are set up when a slot takes them.
        uint32_t initialised = descriptor.IsMulti() ? 1 : count;
        for (uint32_t i = 0; i < initialised; ++i)
        {
            // Every byte defined, also what a record leaves over of its component size: tables
            // are compared and saved whole.
            void* element = block.store->GetObject(i);
            std::memset(element, 0, descriptor.elementSize);
            if (descriptor.init != nullptr)
                descriptor.init(element, &defaultPlacement);
        }
    }
}

// The table owns its stores, remap arrays and run lists. Blocks that were never set up hold null
// pointers, which delete accepts; the run lists are checked explicitly.
aiEntityComponents::~aiEntityComponents()
{
    for (aiEntityComponentBlock& block : m_blocks)
    {
        delete block.store;
        delete[] block.remap;
        if (block.counts != nullptr)
            dfRunList_Free(block.counts);
    }
    if (m_active != nullptr)
        dfRunList_Free(m_active);
}

// Returns the raw byte, with the active bit still mixed into the count. The component index is not
// checked here, so it must be valid.
uint8_t aiEntityComponents::GetCountByte(int32_t component, int32_t slot) const
{
    const aiEntityComponentBlock& block = m_blocks[component];
    return block.counts != nullptr && InRange(slot) ? block.counts->Bytes()[slot] : 0;
}

uint32_t aiEntityComponents::GetInstanceCount(int32_t component, int32_t slot) const
{
    const aiEntityComponentBlock& block = m_blocks[component];
    if (!block.present || !InRange(slot))
        return 0;
    // A single-instance component reports 1 for any slot in range, whether or not that slot has
    // been allocated.
    if (block.counts == nullptr)
        return block.store != nullptr ? 1 : 0;
    return block.counts->Bytes()[slot] & aiComponentCountMask;
}

uint16_t aiEntityComponents::GetFirstInstance(int32_t component, int32_t slot) const
{
    const aiEntityComponentBlock& block = m_blocks[component];
    // For a single-instance component the slot is its own index. An out-of-range slot is also
    // handed back, cut to 16 bits, so -1 becomes 65535.
    return block.remap != nullptr && InRange(slot) ? block.remap[slot] : uint16_t(slot);
}

// For a multi-instance component this is the first record of the slot's run; the others follow at
// intervals of elementSize. Creating or releasing another slot can shift the run, so such a
// pointer must be fetched again afterwards.
void* aiEntityComponents::GetElement(int32_t slot, int32_t component) const
{
    if (component < 0 || component >= aiEntityComponentType_Count || !InRange(slot))
        return nullptr;
    const aiEntityComponentBlock& block = m_blocks[component];
    if (block.store == nullptr)
        return nullptr;
    if (block.counts == nullptr)
        return block.store->GetObject(uint32_t(slot));
    if ((block.counts->Bytes()[slot] & aiComponentCountMask) == 0)
        return nullptr;
    return block.store->GetObject(block.remap[slot]);
}

// Opens a gap of n records at the slot's place in the packed store. With remap 0, 2, 2 and counts
// 2, 0, 3, giving slot 1 two records moves records 2 to 4 up to 4 to 6, and remap becomes 0, 2, 4.
// The slot must hold no instances beforehand. The new records contain stale bytes until they are
// initialised.
void aiEntityComponents::ReserveInstances(int32_t component, int32_t slot, uint32_t n)
{
    aiEntityComponentBlock& block = m_blocks[component];
    uint8_t* counts = block.counts->Bytes();
    const int32_t last = m_capacity - 1;
    // Read before counts[slot] changes: if slot is the last one, n would otherwise be counted
    // twice.
    const uint32_t usedEnd = uint32_t(block.remap[last]) + (counts[last] & aiComponentCountMask);
    counts[slot] = uint8_t((counts[slot] & aiComponentActiveBit) | (n & aiComponentCountMask));
    if (n == 0)
        return;
    const uint32_t storeCount = block.store != nullptr ? block.store->GetCount() : 0;
    if (usedEnd + n > storeCount)
    {
        crDebug_FatalError("Ran out of multi-components of type %d when allocating %d for component ID %d\n",
                           component, int32_t(n), slot);
        // If the error call returns, the slot is left with zero instances and its active bit. No
        // run has moved yet, so the other slots are unaffected.
        counts[slot] &= aiComponentActiveBit;
        return;
    }
    // The last slot's run ends the used part of the store, so nothing lies behind it to move.
    if (slot == last)
        return;
    for (int32_t i = slot + 1; i < m_capacity; ++i)
        block.remap[i] = uint16_t(block.remap[i] + n);
    const uint32_t first = block.remap[slot];
    if (first < usedEnd)
    {
        const uint32_t size = block.descriptor.elementSize;
        uint8_t* data = block.store->GetData();
        // Source and destination overlap whenever more than n records move, hence memmove and not
        // memcpy.
        std::memmove(data + size_t(first + n) * size, data + size_t(first) * size, size_t(usedEnd - first) * size);
    }
}

// The reverse of ReserveInstances. With remap 0, 2, 4 and counts 2, 2, 3, freeing slot 1 moves
// records 4 to 6 down to 2 to 4, and remap becomes 0, 2, 2. The slot's own remap entry stays,
// since an empty run there begins where the next one does.
void aiEntityComponents::FreeInstances(int32_t component, int32_t slot)
{
    aiEntityComponentBlock& block = m_blocks[component];
    uint8_t* counts = block.counts->Bytes();
    const uint32_t k = counts[slot] & aiComponentCountMask;
    if (k == 0)
        return;
    const int32_t last = m_capacity - 1;
    // Taken before the count is cleared, because the end of the used part depends on it when the
    // last slot is freed.
    const uint32_t usedEnd = uint32_t(block.remap[last]) + (counts[last] & aiComponentCountMask);
    counts[slot] &= aiComponentActiveBit;
    for (int32_t i = slot + 1; i < m_capacity; ++i)
        block.remap[i] = uint16_t(block.remap[i] - k);
    const uint32_t from = uint32_t(block.remap[slot]) + k;
    if (from < usedEnd)
    {
        const uint32_t size = block.descriptor.elementSize;
        uint8_t* data = block.store->GetData();
        std::memmove(data + size_t(from - k) * size, data + size_t(from) * size, size_t(usedEnd - from) * size);
    }
}

int32_t aiEntityComponents::CreateSlotWithCounts(const uint32_t* counts)
{
    // Checked for all components before a slot is taken, so a refusal leaves nothing to undo. The
    // count shares a byte with the active bit, and ReserveInstances would silently mask off a
    // larger number.
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
    {
        if (m_blocks[component].counts != nullptr && counts[component] > aiComponent_MaxInstancesPerSlot)
        {
            crLog_Error("aiEntityComponents - %u instances of component %s asked of a %s slot (at most %u)\n",
                        counts[component], k_aiEntityComponentTypeNames[component], k_aiEntityTypeNames[m_type],
                        aiComponent_MaxInstancesPerSlot);
            return -1;
        }
    }
    int32_t slot = m_allocator.Allocate();
    if (slot < 0 || slot >= m_capacity)
        return -1;
    m_status[size_t(slot)] = aiComponentStatus_Inactive;
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        if (m_blocks[component].counts != nullptr)
            ReserveInstances(component, slot, counts[component]);
    return slot;
}

// Asks each multi-instance component how many records this placement needs. Entries for
// single-instance components stay 0 and are ignored later.
int32_t aiEntityComponents::CreateSlot(const aiEntityPlacement* entity)
{
    uint32_t counts[aiEntityComponentType_Count] = {};
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
    {
        const aiEntityComponentBlock& block = m_blocks[component];
        if (block.counts != nullptr)
            counts[component] = block.descriptor.count != nullptr ? block.descriptor.count(entity) : 1;
    }
    return CreateSlotWithCounts(counts);
}

// Takes the numbers from an existing slot when there is no placement to ask. A multi-instance
// component that the source lacks gets no records.
int32_t aiEntityComponents::CreateSlotLike(const aiEntityComponents& source, int32_t sourceSlot)
{
    uint32_t counts[aiEntityComponentType_Count] = {};
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        counts[component] = source.GetInstanceCount(component, sourceSlot);
    return CreateSlotWithCounts(counts);
}

// Zeroes the whole run, then lets initAll set it up in one call or, failing that, init record by
// record. With a null entity the records stay zero.
static void InitialiseElements(const aiEntityComponentBlock& block, void* first, uint32_t count,
                               const aiEntityPlacement* entity)
{
    const uint32_t size = block.descriptor.elementSize;
    std::memset(first, 0, size_t(count) * size);
    if (block.descriptor.initAll != nullptr && entity != nullptr)
    {
        block.descriptor.initAll(first, count, entity);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        void* element = static_cast<uint8_t*>(first) + size_t(i) * size;
        if (block.descriptor.init != nullptr && entity != nullptr)
            block.descriptor.init(element, entity);
    }
}

// Components without a record for this slot are skipped, for example turrets when the count was 0.
void aiEntityComponents::InitialiseSlot(int32_t slot, const aiEntityPlacement* entity)
{
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
    {
        void* element = GetElement(slot, component);
        if (element != nullptr)
            InitialiseElements(m_blocks[component], element, GetInstanceCount(component, slot), entity);
    }
}

int32_t aiEntityComponents::CreateSlotForEntity(const aiEntityPlacement* entity)
{
    int32_t slot = CreateSlot(entity);
    if (slot < 0)
    {
        crLog_Error("Couldn't create entity components (newId was %d)", slot);
        return -1;
    }
    InitialiseSlot(slot, entity);
    return slot;
}

// A slot that is already free is ignored, so releasing twice does not hand the same slot to the
// allocator twice.
void aiEntityComponents::ReleaseSlot(int32_t slot)
{
    if (!InRange(slot) || m_status[size_t(slot)] == aiComponentStatus_Free)
        return;
    m_allocator.Release(slot);
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
    {
        if (m_blocks[component].counts == nullptr)
            continue;
        FreeInstances(component, slot);
        // FreeInstances keeps the active bit, so it is cleared separately; the next user of the
        // slot must not inherit it.
        m_blocks[component].counts->Bytes()[slot] &= uint8_t(~aiComponentActiveBit);
    }
    m_active->Bytes()[slot] &= uint8_t(~aiComponentActiveBit);
    m_status[size_t(slot)] = aiComponentStatus_Free;
}

// Mirrors the active bit into the count byte of each multi-instance component, leaving the count
// bits alone. The slot's status is separate and must be set by the caller, as
// aiEntityComponents_ChangeType does.
void aiEntityComponents::SetSlotActive(int32_t slot)
{
    if (!InRange(slot))
        return;
    m_active->Bytes()[slot] |= aiComponentActiveBit;
    for (aiEntityComponentBlock& block : m_blocks)
        if (block.counts != nullptr)
            block.counts->Bytes()[slot] |= aiComponentActiveBit;
}

void aiEntityComponents::SetSlotInactive(int32_t slot)
{
    if (!InRange(slot))
        return;
    m_active->Bytes()[slot] &= uint8_t(~aiComponentActiveBit);
    for (aiEntityComponentBlock& block : m_blocks)
        if (block.counts != nullptr)
            block.counts->Bytes()[slot] &= uint8_t(~aiComponentActiveBit);
}

// Copies raw bytes component by component, matched by component type even if the two tables use
// different data classes. Going from two turrets to three of equal size, the first two are copied
// and the third keeps its fresh values.
void aiEntityComponents::CopySlot(int32_t slot, const aiEntityComponents& source, int32_t sourceSlot,
                                  const aiEntityPlacement* entity)
{
    for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
    {
        void* target = GetElement(slot, component);
        if (target == nullptr)
            continue;
        const aiEntityComponentBlock& block = m_blocks[component];
        const uint32_t targetCount = GetInstanceCount(component, slot);
        // Fresh records first, so that bytes a smaller source record lacks are defined.
        InitialiseElements(block, target, targetCount, entity);
        const void* from = source.GetElement(sourceSlot, component);
        if (from == nullptr)
            continue;
        const size_t sourceBytes = size_t(source.GetBlock(component).descriptor.elementSize) *
                                   source.GetInstanceCount(component, sourceSlot);
        const size_t targetBytes = size_t(block.descriptor.elementSize) * targetCount;
        // Takes the smaller size, so neither the source run is over-read nor the target run
        // overrun.
        std::memcpy(target, from, sourceBytes < targetBytes ? sourceBytes : targetBytes);
    }
}

// ---------------------------------------------------------------------------

aiPlacedEntityComponents* aiPlacedEntityComponents::Create(aiEntityType type,
                                                           const aiEntityComponentDescription& description,
                                                           int32_t capacity,
                                                           const std::vector<const aiEntityPlacement*>& placements)
{
    // Summed in 64 bits so that the totals cannot wrap before they are clamped to 32 bits below.
    uint64_t counts64[aiEntityComponentType_Count] = {};
    if (!description.descriptors.empty())
    {
        for (const aiEntityPlacement* placement : placements)
        {
            // Null entries and placements of other types are passed over, so one full list can
            // serve every type.
            if (placement == nullptr || placement->type != type)
                continue;
            for (const aiEntityComponentDescriptor& descriptor : description.descriptors)
            {
                if (descriptor.component < 0 || descriptor.component >= aiEntityComponentType_Count)
                    continue;
                uint32_t n = descriptor.count != nullptr ? descriptor.count(placement) : 1;
                if (descriptor.IsMulti() && n > aiComponent_MaxInstancesPerSlot)
                {
                    crLog_Error("aiPlacedEntityComponents - placement %d (%s) needs %u instances of %s; an entity "
                                "holds at most %u\n",
                                placement->m_placementID, placement->GetName(), n,
                                k_aiEntityComponentTypeNames[descriptor.component], aiComponent_MaxInstancesPerSlot);
                    return nullptr;
                }
                counts64[descriptor.component] += n;
                // Applies to multi-instance components, whose run starts are kept as 16-bit values
                // in remap.
                if (descriptor.IsMulti() && counts64[descriptor.component] > aiComponent_MaxInstancesPerTable)
                {
                    crLog_Error("aiPlacedEntityComponents - placement %d (%s) takes the %s instances of type %s past "
                                "%u\n",
                                placement->m_placementID, placement->GetName(),
                                k_aiEntityComponentTypeNames[descriptor.component], k_aiEntityTypeNames[type],
                                aiComponent_MaxInstancesPerTable);
                    return nullptr;
                }
            }
        }
    }
    uint32_t counts[aiEntityComponentType_Count];
    for (int32_t i = 0; i < aiEntityComponentType_Count; ++i)
        counts[i] = counts64[i] > UINT32_MAX ? UINT32_MAX : uint32_t(counts64[i]);
    // The caller owns the new table. Null is returned instead when a placement breaks one of the
    // two limits above.
    return new aiPlacedEntityComponents(type, description, capacity, counts);
}

// Moves an entity's data to the table of its new type. The new slot is created and filled before
// the old one is released, so a failure leaves the old slot as it was. On success the old slot
// number is no longer valid and the caller must keep the returned one.
int32_t aiEntityComponents_ChangeType(aiEntityComponents& from, int32_t oldSlot, aiEntityComponents& to,
                                      const aiEntityPlacement* entity)
{
    int32_t slot = entity != nullptr ? to.CreateSlot(entity) : to.CreateSlotLike(from, oldSlot);
    if (slot < 0)
    {
        crLog_Error("Couldn't change entity components - new type has no such component");
        return -1;
    }
    to.CopySlot(slot, from, oldSlot, entity);
    // An active entity stays active across the change; otherwise the new slot remains inactive, as
    // it was created.
    if (from.GetStatus(oldSlot) == aiComponentStatus_Active)
    {
        to.SetStatus(slot, aiComponentStatus_Active);
        to.SetSlotActive(slot);
    }
    from.ReleaseSlot(oldSlot);
    return slot;
}

// ---------------------------------------------------------------------------
// Phases and the job-unsafe rule

void aiEntityPhaseFlags::SetAll(int32_t value)
{
    networkPhysicsDone.store(value);
    playerFlightDone.store(value);
    physicsDone.store(value);
    logicDone.store(value);
    aiJobsDone.store(value);
}

// Once aiJobsDone is 1 every component is open. Before that just Physics can be, after
// physicsDone, or for the player aircraft already after playerFlightDone. Logic data therefore
// waits for aiJobsDone even when logicDone is set. The acquire loads make data written before a
// flag was stored visible to the thread that sees it.
bool aiEntityPhaseFlags::IsAccessSafe(aiEntityType type, int32_t component) const
{
    if (aiJobsDone.load(std::memory_order_acquire) == 1)
        return true;
    if (component != aiEntityComponentType_Physics)
        return false;
    if (physicsDone.load(std::memory_order_acquire) == 1)
        return true;
    return type == aiEntityType_PlayerAircraft && playerFlightDone.load(std::memory_order_acquire) == 1;
}

// Logs the access and does not prevent it. Type and component may be out of range and are then
// printed as "?".
void aiEntityComponents_ReportJobUnsafe(int32_t access, aiEntityType type, int32_t component)
{
    crLog_Info("Job-unsafe %s of entity type %s component data %s\n", k_aiComponentAccessNames[access != 0 ? 1 : 0],
                type >= 0 && type < aiEntityType_Count ? k_aiEntityTypeNames[type] : "?",
                component >= 0 && component < aiEntityComponentType_Count ? k_aiEntityComponentTypeNames[component]
                                                                          : "?");
}
