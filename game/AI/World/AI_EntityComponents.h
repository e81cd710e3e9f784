#pragma once
// Per-type component tables: every entity type keeps its entities' simulation state in one
// flat store per component kind, one slot per entity, so that jobs stream over it.

#include <atomic>
#include <cstring>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AI/Mission/AI_Enumerations.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "systemsproxy/Utilities/UTL_FixedSizeAllocator.h"

class aiEntity;
class aiEntityPlacement;
class utlSerializer;

enum aiEntityComponentType : int32_t
{
    aiEntityComponentType_Physics = 0,
    aiEntityComponentType_Knowledge,
    aiEntityComponentType_Logic,
    aiEntityComponentType_Controls,
    aiEntityComponentType_Queries,
    aiEntityComponentType_Messages,
    aiEntityComponentType_Turret,
    aiEntityComponentType_Crewman,
    aiEntityComponentType_Effects,
    aiEntityComponentType_AvoidanceData,
    aiEntityComponentType_NetworkPhysics,
    aiEntityComponentType_LittlePerson,
    aiEntityComponentType_Spotlight,
    aiEntityComponentType_Tokens,
    aiEntityComponentType_SpeedMatching,
    aiEntityComponentType_Count,
};

extern const char* const k_aiEntityComponentTypeNames[aiEntityComponentType_Count];

// Access modes named in job-unsafe reports.
enum aiComponentAccess : int32_t
{
    aiComponentAccess_Reading = 0,
    aiComponentAccess_Modification = 1,
};

enum aiComponentStatus : int32_t
{
    aiComponentStatus_Free = 0,
    aiComponentStatus_Inactive = 1,
    aiComponentStatus_Active = 2,
};

// Record sizes of the component data classes; the record types check theirs against these.
constexpr uint32_t aiComponentSize_aiPhysics = 52;
constexpr uint32_t aiComponentSize_aiFlightPhysicsSimple = 188;
constexpr uint32_t aiComponentSize_aiFlightPhysicsComplex = 188;
constexpr uint32_t aiComponentSize_aiFlightPhysicsPlayer = 784;
constexpr uint32_t aiComponentSize_aiFlightPhysicsDying = 208;
constexpr uint32_t aiComponentSize_aiVehiclePhysics = 104;
constexpr uint32_t aiComponentSize_aiSimpleVehiclePhysics = 164;
constexpr uint32_t aiComponentSize_aiShipPhysics = 144;
constexpr uint32_t aiComponentSize_aiTrainCarriagePhysics = 224;
constexpr uint32_t aiComponentSize_aiLittlePeopleGroupPhysics = 176;
constexpr uint32_t aiComponentSize_aiKnowledgeSimple = 224;
constexpr uint32_t aiComponentSize_aiKnowledgeComplex = 612;
constexpr uint32_t aiComponentSize_aiLogicSimple = 100;
constexpr uint32_t aiComponentSize_aiLogicComplex = 2128;
constexpr uint32_t aiComponentSize_aiLogicPlayer = 60;
constexpr uint32_t aiComponentSize_aiLogicVehicle = 2188;
constexpr uint32_t aiComponentSize_aiLogicSimpleVehicle = 2268;
constexpr uint32_t aiComponentSize_aiLogicLittlePeopleGroup = 2240;
constexpr uint32_t aiComponentSize_aiFlightControls = 80;
constexpr uint32_t aiComponentSize_aiPlayerFlightControls = 92;
constexpr uint32_t aiComponentSize_aiVehicleControls = 16;
constexpr uint32_t aiComponentSize_aiSimpleVehicleControls = 76;
constexpr uint32_t aiComponentSize_aiNetworkPhysics = 3784;
constexpr uint32_t aiComponentSize_aiAvoidanceData = 208;
constexpr uint32_t aiComponentSize_aiTokens = 200;
constexpr uint32_t aiComponentSize_aiTurret = 240;
constexpr uint32_t aiComponentSize_aiEntityMessages = 192;
constexpr uint32_t aiComponentSize_aiSpeedMatching = 264;
constexpr uint32_t aiComponentSize_aiLittlePerson = 352;
constexpr uint32_t aiComponentSize_aiSpotlight = 224;

// Most instances of one multi-instance component per entity (7 bits of the presence byte),
// and most instances per table (16-bit first-instance indices).
constexpr uint32_t aiComponent_MaxInstancesPerSlot = 127;
constexpr uint32_t aiComponent_MaxInstancesPerTable = 65535;

constexpr uint32_t aiComponentFlag_Multi = 2;
constexpr uint8_t aiComponentActiveBit = 0x80;
constexpr uint8_t aiComponentCountMask = 0x7F;

typedef void (*aiComponentInitFunction)(void* element, const aiEntityPlacement* argument);
typedef uint32_t (*aiComponentCountFunction)(const aiEntityPlacement* placement);
// Sets up all of a slot's instances at once (the records of one entity together).
typedef void (*aiComponentInitAllFunction)(void* first, uint32_t count, const aiEntityPlacement* argument);

uint32_t aiComponent_CountOne(const aiEntityPlacement* placement);

// An initialiser of records of one type: the record's own initialiser from the placement, or
// zeros without one.
template <typename Record, void (*Initialise)(Record&, const aiEntityPlacement&)>
void aiComponent_InitialiseRecord(void* element, const aiEntityPlacement* entity)
{
    if (entity != nullptr)
        Initialise(*static_cast<Record*>(element), *entity);
    else
        std::memset(element, 0, sizeof(Record));
}

struct aiEntityComponentDescriptor
{
    int32_t component = 0;
    uint32_t flags = 0;
    uint32_t elementSize = 0;
    aiComponentInitFunction init = nullptr;
    aiComponentCountFunction count = aiComponent_CountOne;
    int32_t dataClassId = -1;
    int32_t parentClassId = -1;
    int32_t grandparentClassId = -1;
    int32_t extraId = -1;
    // Used in place of init when set.
    aiComponentInitAllFunction initAll = nullptr;

    bool IsMulti() const { return (flags & aiComponentFlag_Multi) != 0; }
};

// The descriptors of one type, in table order, with a flag set when any is multi-instance.
struct aiEntityComponentDescription
{
    uint8_t multi = 0;
    std::vector<aiEntityComponentDescriptor> descriptors;

    void Add(const aiEntityComponentDescriptor& descriptor)
    {
        descriptors.push_back(descriptor);
        multi |= uint8_t(descriptor.flags & aiComponentFlag_Multi);
    }
};

// Component data class names: registering returns the name's index; a repeated name returns
// the index it already has.
int32_t aiComponentDataClass_Register(const char* name);
// -1 when the name is not registered.
int32_t aiComponentDataClass_Find(const char* name);
const char* aiComponentDataClass_GetName(int32_t id);
// Registers the component data classes in their fixed order.
void aiComponentDataClass_RegisterAll();

// Hooks for the instance counts of the multi-instance components: the entity's turrets, a
// ship's searchlights, a group's people. Each defaults to 0 until its owner registers one.
struct aiComponentCountHooks
{
    aiComponentCountFunction turrets = nullptr;
    aiComponentCountFunction shipSpotlights = nullptr;
    aiComponentCountFunction littlePeople = nullptr;
};
void aiComponent_SetCountHooks(const aiComponentCountHooks& hooks);
const aiComponentCountHooks& aiComponent_GetCountHooks();

// The description of each type's table, with the registered data class ids.
aiEntityComponentDescription aiEntityComponents_GetDescription(aiEntityType type);

struct aiEntityComponentBlock
{
    dfStore* store = nullptr;
    aiEntityComponentDescriptor descriptor;
    bool present = false;
    uint16_t* remap = nullptr;   // multi-instance: first instance per slot
    dfRunList* counts = nullptr; // multi-instance: count (bits 0-6) and active flag (bit 7)
};

class aiEntityComponents
{
public:
    // Builds capacity free slots; a block's store holds counts[component] records (capacity
    // records when no counts are given) and is absent when either is 0.
    aiEntityComponents(aiEntityType type, const aiEntityComponentDescription& description, int32_t capacity,
                       const uint32_t* counts);
    virtual ~aiEntityComponents();

    aiEntityType GetType() const { return m_type; }
    int32_t GetCapacity() const { return m_capacity; }
    bool HasMulti() const { return m_multi != 0; }
    const std::vector<aiEntityComponentDescriptor>& GetDescriptors() const { return m_descriptors; }
    const aiEntityComponentBlock& GetBlock(int32_t component) const { return m_blocks[component]; }
    bool HasComponent(int32_t component) const { return m_blocks[component].present; }

    int32_t GetStatus(int32_t slot) const { return InRange(slot) ? m_status[size_t(slot)] : aiComponentStatus_Free; }
    void SetStatus(int32_t slot, int32_t status)
    {
        if (InRange(slot))
            m_status[size_t(slot)] = status;
    }
    // The presence byte jobs read for the slot.
    uint8_t GetActiveByte(int32_t slot) const { return m_active->Bytes()[slot]; }
    const dfRunList* GetActiveBytes() const { return m_active; }
    // The slot's instance count byte of a multi-instance component (0 for single ones).
    uint8_t GetCountByte(int32_t component, int32_t slot) const;
    uint32_t GetInstanceCount(int32_t component, int32_t slot) const;
    uint16_t GetFirstInstance(int32_t component, int32_t slot) const;

    // -1 when no slot is free (or an instance count cannot be held).
    int32_t CreateSlot(const aiEntityPlacement* entity);
    int32_t CreateSlotLike(const aiEntityComponents& source, int32_t sourceSlot);
    void InitialiseSlot(int32_t slot, const aiEntityPlacement* entity);
    int32_t CreateSlotForEntity(const aiEntityPlacement* entity);
    void ReleaseSlot(int32_t slot);
    void SetSlotActive(int32_t slot);
    void SetSlotInactive(int32_t slot);
    void CopySlot(int32_t slot, const aiEntityComponents& source, int32_t sourceSlot, const aiEntityPlacement* entity);

    // The slot's first element of the component; null when the table has no store for it or
    // the slot owns none.
    void* GetElement(int32_t slot, int32_t component) const;

    // Bookkeeping only (the element data goes with each entity). Loading rejects a form that
    // does not fit this table: false, logged, nothing changed.
    bool Serialise(utlSerializer& serializer);

    utlFixedSizeAllocator<int32_t, -1>& GetAllocator() { return m_allocator; }

protected:
    friend class aiEntityComponentsCheckpoint;

    bool InRange(int32_t slot) const { return slot >= 0 && slot < m_capacity; }
    int32_t CreateSlotWithCounts(const uint32_t* counts);
    void ReserveInstances(int32_t component, int32_t slot, uint32_t n);
    void FreeInstances(int32_t component, int32_t slot);

    int32_t m_capacity;
    utlFixedSizeAllocator<int32_t, -1> m_allocator;
    std::vector<int32_t> m_status;
    uint8_t m_multi;
    aiEntityType m_type;
    std::vector<aiEntityComponentDescriptor> m_descriptors;
    dfRunList* m_active = nullptr;
    aiEntityComponentBlock m_blocks[aiEntityComponentType_Count];
};

// A placed type's table: instance counts summed over the mission's placements of the type.
class aiPlacedEntityComponents : public aiEntityComponents
{
public:
    using aiEntityComponents::aiEntityComponents;

    // Null (logged, naming the placement) when an entity needs more than 127 instances of a
    // component or the type more than 65,535.
    static aiPlacedEntityComponents* Create(aiEntityType type, const aiEntityComponentDescription& description,
                                            int32_t capacity, const std::vector<const aiEntityPlacement*>& placements);
};

// A type made only at run time: every component gets capacity records.
class aiUnplaceableEntityComponents : public aiEntityComponents
{
public:
    aiUnplaceableEntityComponents(aiEntityType type, const aiEntityComponentDescription& description, int32_t capacity)
        : aiEntityComponents(type, description, capacity, nullptr)
    {
    }
};

// Moves an entity from one table to another: a slot in the new table (counts from the entity,
// or from the old slot without one), the common components copied, an active slot kept active,
// the old slot released. The new slot or -1.
int32_t aiEntityComponents_ChangeType(aiEntityComponents& from, int32_t oldSlot, aiEntityComponents& to,
                                      const aiEntityPlacement* entity);

// Checkpoint form of every table in type order (null entries skipped). Loading checks every
// table before any changes: false and nothing changed on a mismatch.
bool aiEntityComponents_SerialiseTables(aiEntityComponents* const* tables, int32_t count, utlSerializer& serializer);

// ---------------------------------------------------------------------------
// The phases of the frame's job work: each flag is 0 while its part runs on the job thread.
struct aiEntityPhaseFlags
{
    std::atomic<int32_t> networkPhysicsDone{1};
    std::atomic<int32_t> playerFlightDone{1};
    std::atomic<int32_t> physicsDone{1};
    std::atomic<int32_t> logicDone{1};
    std::atomic<int32_t> aiJobsDone{1};

    void SetAll(int32_t value);
    // Whether the main thread may touch the component of an entity of the type now.
    bool IsAccessSafe(aiEntityType type, int32_t component) const;
};

// Reports an access the jobs may race with; the access goes ahead.
void aiEntityComponents_ReportJobUnsafe(int32_t access, aiEntityType type, int32_t component);
