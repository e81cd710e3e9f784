/*
 * Checks the component tables that hold per-entity records: how slots are handed out, how slots
 * with several turrets share one packed store, how an entity moves to another type's table, and
 * how the tables' bookkeeping goes into a checkpoint and back. The helpers come first: count hooks
 * turn a placement field into an instance count, a fixture builds a table over made-up placements,
 * and marker values written into turret records show whether records moved together with their
 * slots. Many tests then walk a list of cases. The hooks must be installed before a table is
 * built, since the build needs the counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_EntityComponents.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "TW_TestSupport.h"
#include "UTL_Serializer.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// The tests give an entity its turrets, searchlights or people through weaponLoadOutVariant.
uint32_t TestCount(const aiEntityPlacement* placement)
{
    // A null placement counts as zero instances, so the hook can also be called without an entity.
    return placement != nullptr ? placement->weaponLoadOutVariant : 0;
}

// Scope guard that puts one function in all three hook positions, so a ship whose field is 2 gets
// two turrets and also two searchlights. The hooks are not tied to a table: when one guard ends,
// they are gone for any other fixture still alive, so fixtures used together should end together.
struct CountHooks
{
    CountHooks() { aiComponent_SetCountHooks({TestCount, TestCount, TestCount}); }
    ~CountHooks() { aiComponent_SetCountHooks({}); }
};

// The fixture below passes each placement's list index as its id, so the two agree. A placement
// made without an id gets 0, the same as the first one in a fixture.
std::unique_ptr<aiEntityPlacement> MakePlacement(aiEntityType type, uint32_t instances, int32_t id = 0)
{
    auto placement = std::make_unique<aiEntityPlacement>();
    placement->type = type;
    placement->weaponLoadOutVariant = instances;
    placement->m_placementID = id;
    return placement;
}

// A placed table over placements of one type with the given multi-instance counts.
struct PlacedTable
{
    // A negative capacity means one slot per placement. Zero is a real request, used to build a
    // table with no slots, so it can't serve as the default.
    PlacedTable(aiEntityType type, const std::vector<uint32_t>& instances, int32_t capacity = -1)
    {
        for (size_t i = 0; i < instances.size(); ++i)
            placements.push_back(MakePlacement(type, instances[i], int32_t(i)));
        // The table is given plain pointers. The placements are owned one by one on the heap, so
        // these addresses stay valid even though the owning vector grew while it was filled.
        std::vector<const aiEntityPlacement*> list;
        for (const auto& placement : placements)
            list.push_back(placement.get());
        // The raw pointer from Create becomes owned here. It is null when the build refuses the
        // counts, so a test that expects a refusal must look at the table before using it.
        table.reset(aiPlacedEntityComponents::Create(type, aiEntityComponents_GetDescription(type),
                                                     capacity >= 0 ? capacity : int32_t(instances.size()), list));
    }
    // The member order matters. The hooks are declared first, so they are installed before the
    // constructor body builds the table. Destruction runs the other way: the table goes first,
    // then the placements it points to, then the hooks.
    CountHooks hooks;
    std::vector<std::unique_ptr<aiEntityPlacement>> placements;
    std::unique_ptr<aiEntityComponents> table;
};

// Treats the first four bytes of a record as an integer tag, overwriting whatever field lies
// there. The element must not be null.
int32_t& Marker(void* element)
{
    return *static_cast<int32_t*>(element);
}

// Marks each instance of a slot's turrets with slot * 100 + instance.
void MarkTurrets(aiEntityComponents& table, int32_t slot)
{
    // Instances lie one after another, so instance i starts i record sizes after the first. The
    // second turret of slot 2 gets 201. For a slot without turrets the pointer is null, but the
    // count is 0 and the loop never touches it.
    auto* first = static_cast<uint8_t*>(table.GetElement(slot, aiEntityComponentType_Turret));
    for (uint32_t i = 0; i < table.GetInstanceCount(aiEntityComponentType_Turret, slot); ++i)
        Marker(first + i * aiComponentSize_aiTurret) = slot * 100 + int32_t(i);
}

// Looks up the slot's first turret afresh, so it passes only if the record contents followed the
// slot to its present position. The tag also tells whose record turned up: 200 found under slot 3
// belongs to slot 2.
void ExpectTurrets(const aiEntityComponents& table, int32_t slot, const char* when)
{
    auto* first = static_cast<uint8_t*>(table.GetElement(slot, aiEntityComponentType_Turret));
    for (uint32_t i = 0; i < table.GetInstanceCount(aiEntityComponentType_Turret, slot); ++i)
        EXPECT_EQ(Marker(first + i * aiComponentSize_aiTurret), slot * 100 + int32_t(i)) << when << " slot " << slot;
}

// Null entries in the table list are allowed. The 65,536-byte buffer is cut to the bytes used, so
// two images can be compared directly and the vector's size is the saved size.
std::vector<uint8_t> SaveImage(aiEntityComponents* const* tables, int32_t count)
{
    std::vector<uint8_t> image(1 << 16);
    utlSerialSaver saver(image.data(), uint32_t(image.size()));
    EXPECT_TRUE(aiEntityComponents_SerialiseTables(tables, count, saver));
    EXPECT_FALSE(saver.HasFailed());
    image.resize(saver.GetUsed());
    return image;
}
} // namespace

TEST(aiComponentDataClass, FixedOrderAndRepeatedNames)
{
    // A name's position is its expected id, from 0 to 33. Inserting a name in the middle would
    // shift the ids of those after it.
    static const char* const names[] = {
        "aiKnowledge", "aiKnowledgeSimple", "aiKnowledgeComplex", "aiLogic", "aiLogicSimple", "aiLogicComplex",
        "aiLogicVehicle", "aiLogicSimpleVehicle", "aiLogicLittlePeopleGroup", "aiLogicPlayer", "aiControls",
        "aiFlightControls", "aiPlayerFlightControls", "aiVehicleControls", "aiSimpleVehicleControls", "aiPhysics",
        "aiFlightPhysics", "aiFlightPhysicsSimple", "aiFlightPhysicsComplex", "aiFlightPhysicsPlayer",
        "aiFlightPhysicsDying", "aiNetworkPhysics", "aiTrainCarriagePhysics", "aiVehiclePhysics",
        "aiSimpleVehiclePhysics", "aiLittlePerson", "aiLittlePeopleGroupPhysics", "aiTokens", "aiSpeedMatching",
        "aiAvoidanceData", "aiEntityMessages", "aiTurret", "aiSpotlight", "aiShipPhysics",
    };
    aiComponentDataClass_RegisterAll();
    for (int32_t id = 0; id < 34; ++id)
    {
        EXPECT_EQ(aiComponentDataClass_Find(names[id]), id) << names[id];
        // Registering a known name again must return the id it already has instead of taking a new
        // one.
        EXPECT_EQ(aiComponentDataClass_Register(names[id]), id) << names[id];
        EXPECT_STREQ(aiComponentDataClass_GetName(id), names[id]);
    }
    // A second full registration must add nothing, so the last name keeps 33.
    aiComponentDataClass_RegisterAll();
    EXPECT_EQ(aiComponentDataClass_Find("aiShipPhysics"), 33);
    EXPECT_EQ(aiComponentDataClass_Find("aiNoSuchClass"), -1);
}

TEST(aiEntityComponents, DescriptionsOfEveryType)
{
    struct Entry
    {
        aiEntityComponentType component;
        uint32_t size;
        bool multi;
    };
    using C = aiEntityComponentType;
    const C Ph = aiEntityComponentType_Physics, Kn = aiEntityComponentType_Knowledge, Lo = aiEntityComponentType_Logic,
            Co = aiEntityComponentType_Controls, Me = aiEntityComponentType_Messages,
            Tu = aiEntityComponentType_Turret, Av = aiEntityComponentType_AvoidanceData,
            Ne = aiEntityComponentType_NetworkPhysics, Li = aiEntityComponentType_LittlePerson,
            Sp = aiEntityComponentType_Spotlight, To = aiEntityComponentType_Tokens,
            Sm = aiEntityComponentType_SpeedMatching;
    struct Case
    {
        aiEntityType type;
        std::vector<Entry> entries;
    };
    // The order inside a row counts, because entry i is compared with descriptor i. Whether a
    // component repeats depends on the entity type: the Spotlight type has a single spotlight
    // record, while a Ship may have several.
    const Case cases[] = {
        {aiEntityType_SimpleAIAircraft,
         {{Ph, 188, false}, {Kn, 224, false}, {Lo, 100, false}, {Co, 80, false}, {Ne, 3784, false}, {Av, 208, false},
          {To, 200, false}}},
        {aiEntityType_ComplexAIAircraft,
         {{Ph, 188, false}, {Kn, 612, false}, {Lo, 2128, false}, {Tu, 240, true}, {Co, 80, false}, {Me, 192, false},
          {Ne, 3784, false}, {Av, 208, false}, {To, 200, false}}},
        {aiEntityType_PlayerAircraft,
         {{Ph, 784, false}, {Kn, 612, false}, {Lo, 60, false}, {Tu, 240, true}, {Co, 92, false}, {Me, 192, false},
          {Ne, 3784, false}, {Av, 208, false}, {To, 200, false}, {Sm, 264, false}}},
        {aiEntityType_DyingAircraft, {{Ph, 208, false}, {Av, 208, false}, {To, 200, false}}},
        {aiEntityType_Building, {{Ph, 52, false}, {To, 200, false}}},
        {aiEntityType_LandMark, {{Ph, 52, false}, {To, 200, false}}},
        {aiEntityType_ComplexVehicle,
         {{Ph, 104, false}, {Lo, 2188, false}, {Kn, 612, false}, {Me, 192, false}, {Co, 16, false}, {To, 200, false},
          {Tu, 240, true}}},
        {aiEntityType_SimpleVehicle,
         {{Ph, 164, false}, {Lo, 2268, false}, {Kn, 612, false}, {Me, 192, false}, {Co, 76, false}, {To, 200, false}}},
        {aiEntityType_LittlePeopleGroup,
         {{Ph, 176, false}, {Lo, 2240, false}, {Kn, 612, false}, {Me, 192, false}, {Li, 352, true}, {To, 200, false}}},
        {aiEntityType_TrainLocomotive, {{Ph, 224, false}, {Tu, 240, true}, {To, 200, false}}},
        {aiEntityType_TrainCarriage, {{Ph, 224, false}, {Tu, 240, true}, {To, 200, false}}},
        {aiEntityType_FlakGun, {{Ph, 52, false}, {To, 200, false}}},
        {aiEntityType_Spotlight, {{Sp, 224, false}, {Ph, 52, false}, {To, 200, false}}},
        {aiEntityType_Ship,
         {{Ph, 144, false}, {Lo, 2188, false}, {Kn, 612, false}, {Me, 192, false}, {Co, 16, false}, {To, 200, false},
          {Tu, 240, true}, {Sp, 224, true}}},
        {aiEntityType_DyingVehicle, {{Ph, 104, false}, {To, 200, false}}},
        {aiEntityType_DyingShip, {{Ph, 144, false}, {To, 200, false}}},
        {aiEntityType_Anchor, {{Ph, 52, false}, {To, 200, false}}},
    };
    // A new entity type makes this fail until it gets a row above.
    ASSERT_EQ(std::size(cases), size_t(aiEntityType_Count));
    for (const Case& c : cases)
    {
        aiEntityComponentDescription description = aiEntityComponents_GetDescription(c.type);
        // Stops the test on a length mismatch, because the loop below indexes the descriptors by
        // the expected entries' positions.
        ASSERT_EQ(description.descriptors.size(), c.entries.size()) << k_aiEntityTypeNames[c.type];
        bool anyMulti = false;
        for (size_t i = 0; i < c.entries.size(); ++i)
        {
            const aiEntityComponentDescriptor& d = description.descriptors[i];
            EXPECT_EQ(d.component, c.entries[i].component) << k_aiEntityTypeNames[c.type] << " #" << i;
            EXPECT_EQ(d.elementSize, c.entries[i].size) << k_aiEntityTypeNames[c.type] << " #" << i;
            EXPECT_EQ(d.IsMulti(), c.entries[i].multi) << k_aiEntityTypeNames[c.type] << " #" << i;
            EXPECT_GE(d.dataClassId, 0);
            EXPECT_EQ(d.extraId, -1);
            anyMulti |= c.entries[i].multi;
        }
        // The description as a whole is flagged as soon as one descriptor is multi-instance: clear
        // for Building, set for Ship because of its turrets and spotlights.
        EXPECT_EQ(description.multi != 0, anyMulti) << k_aiEntityTypeNames[c.type];
    }
    // Layout ids name the record's class and the classes it extends.
    aiEntityComponentDescriptor physics = aiEntityComponents_GetDescription(aiEntityType_SimpleAIAircraft).descriptors[0];
    EXPECT_EQ(physics.dataClassId, aiComponentDataClass_Find("aiFlightPhysicsSimple"));
    // The chain is followed two steps up, from aiFlightPhysicsSimple to aiFlightPhysics to
    // aiPhysics.
    EXPECT_EQ(physics.parentClassId, aiComponentDataClass_Find("aiFlightPhysics"));
    EXPECT_EQ(physics.grandparentClassId, aiComponentDataClass_Find("aiPhysics"));
    aiEntityComponentDescriptor tokens = aiEntityComponents_GetDescription(aiEntityType_Anchor).descriptors[1];
    EXPECT_EQ(tokens.dataClassId, aiComponentDataClass_Find("aiTokens"));
    // A class that extends nothing has -1 as its parent, the same value the lookup gives for an
    // unknown name.
    EXPECT_EQ(tokens.parentClassId, -1);
}

TEST(aiEntityComponents, SlotsAreHandedOutLowestFirstAndFreedSlotsNext)
{
    PlacedTable t(aiEntityType_Building, {1, 1, 1});
    aiEntityComponents& table = *t.table;
    EXPECT_EQ(table.CreateSlotForEntity(t.placements[0].get()), 0);
    EXPECT_EQ(table.CreateSlotForEntity(t.placements[1].get()), 1);
    EXPECT_EQ(table.GetStatus(1), aiComponentStatus_Inactive);
    table.ReleaseSlot(0);
    EXPECT_EQ(table.GetStatus(0), aiComponentStatus_Free);
    // Slot 0, just released, is handed out again before slot 2, which has not been used yet.
    EXPECT_EQ(table.CreateSlotForEntity(t.placements[2].get()), 0);
    EXPECT_EQ(table.CreateSlotForEntity(t.placements[2].get()), 2);
    {
        twLogCapture log;
        // Slots 0, 1 and 2 are taken by now, so the table is full. The caller gets -1 and a log
        // message, and the program keeps running.
        EXPECT_EQ(table.CreateSlotForEntity(t.placements[2].get()), -1);
        EXPECT_NE(log.Text().find("Couldn't create entity components (newId was -1)"), std::string::npos);
    }
    // Single-instance records sit at the slot's index.
    const aiEntityComponentBlock& physics = table.GetBlock(aiEntityComponentType_Physics);
    ASSERT_NE(physics.store, nullptr);
    EXPECT_EQ(table.GetElement(2, aiEntityComponentType_Physics), physics.store->GetObject(2));
    // Buildings have no logic component, so even a valid, occupied slot gives null for it.
    EXPECT_EQ(table.GetElement(2, aiEntityComponentType_Logic), nullptr);
}

TEST(aiEntityComponents, PresenceBytesAndActivation)
{
    // The first placement has no turrets and the second has two, so both an empty and a filled
    // count byte are watched below.
    PlacedTable t(aiEntityType_ComplexAIAircraft, {0, 2});
    aiEntityComponents& table = *t.table;
    // Every presence byte starts with count 1, inactive.
    EXPECT_EQ(table.GetActiveBytes()->length, 2u);
    // The low seven bits hold a count and bit 7 holds the active state, so an inactive presence
    // byte reads 0x01 and an active one 0x81.
    EXPECT_EQ(table.GetActiveByte(0), 1);
    EXPECT_EQ(table.GetActiveByte(1), 1);
    int32_t none = table.CreateSlotForEntity(t.placements[0].get());
    int32_t two = table.CreateSlotForEntity(t.placements[1].get());
    // A slot whose count is 0 owns no turret, yet activation still marks its count byte.
    EXPECT_EQ(table.GetElement(none, aiEntityComponentType_Turret), nullptr);
    table.SetSlotActive(none);
    EXPECT_EQ(table.GetActiveByte(none), 0x81);
    // Count 0 plus the active bit gives 0x80. Code that wants the number of turrets must mask bit
    // 7 off, or this slot would seem to have 128.
    EXPECT_EQ(table.GetCountByte(aiEntityComponentType_Turret, none), 0x80);
    EXPECT_EQ(table.GetElement(none, aiEntityComponentType_Turret), nullptr);
    table.SetSlotActive(two);
    // Two turrets plus the active bit: 0x02 + 0x80 = 0x82. Deactivating takes away the bit and
    // leaves the count.
    EXPECT_EQ(table.GetCountByte(aiEntityComponentType_Turret, two), 0x82);
    table.SetSlotInactive(two);
    EXPECT_EQ(table.GetCountByte(aiEntityComponentType_Turret, two), 0x02);
    EXPECT_EQ(table.GetActiveByte(two), 0x01);
    // Releasing clears bit 7 everywhere.
    table.ReleaseSlot(none);
    EXPECT_EQ(table.GetActiveByte(none), 0x01);
    EXPECT_EQ(table.GetCountByte(aiEntityComponentType_Turret, none), 0x00);
}

TEST(aiEntityComponents, MultiInstanceSlotsStayContiguous)
{
    struct Step
    {
        const char* what;
        int32_t slot;      // slot to take (placement = slot) or, with release, to free
        bool release;
        // Expected index of each slot's first turret record, which is the sum of the counts of the
        // taken slots below it. Once slots 0, 2 and 3 are taken, slot 3 starts at 2 + 3 = 5. When
        // slot 0 then frees its two records, slot 2 drops from 2 to 0 and slot 3 from 5 to 3.
        std::vector<uint16_t> remap;
        bool firstSlotMoves; // whether slot 0's first turret changes address
    };
    // Placements with 2, 0, 3 and 1 turrets: seven records in all.
    const Step steps[] = {
        {"last slot takes", 3, false, {0, 0, 0, 0}, false},
        {"first slot takes", 0, false, {0, 2, 2, 2}, false},
        {"middle slot takes", 2, false, {0, 2, 2, 5}, false},
        {"empty slot takes nothing", 1, false, {0, 2, 2, 5}, false},
        {"last slot frees", 3, true, {0, 2, 2, 5}, false},
        {"last slot takes again", 3, false, {0, 2, 2, 5}, false},
        {"first slot frees", 0, true, {0, 0, 0, 3}, false},
    };
    PlacedTable t(aiEntityType_ComplexAIAircraft, {2, 0, 3, 1});
    aiEntityComponents& table = *t.table;
    // The store is sized by the sum of the placements' counts: 2 + 0 + 3 + 1 = 6.
    ASSERT_EQ(table.GetBlock(aiEntityComponentType_Turret).store->GetCount(), 6u);
    // Slots are handed out lowest first: take them all, then free all to get chosen slots.
    for (int32_t slot = 0; slot < 4; ++slot)
        ASSERT_EQ(table.GetAllocator().Allocate(), slot);
    for (int32_t slot = 3; slot >= 0; --slot)
        table.GetAllocator().Release(slot);
    // Tracks which slots hold marked turrets, since a free slot has no markers to check.
    std::vector<bool> taken(4, false);
    for (const Step& step : steps)
    {
        // Read before the step, so that the address can be compared afterwards.
        void* firstBefore = table.GetElement(0, aiEntityComponentType_Turret);
        if (step.release)
        {
            table.ReleaseSlot(step.slot);
            taken[size_t(step.slot)] = false;
        }
        else
        {
            // Hand the wanted slot out next.
            table.GetAllocator().GetFreeList().push_back(step.slot);
            // Allocation takes from the back of the free list, so the slot just pushed comes out
            // first, whatever entries lie below it. The steps depend on getting exactly this slot,
            // hence the hard assert.
            ASSERT_EQ(table.CreateSlotForEntity(t.placements[size_t(step.slot)].get()), step.slot) << step.what;
            taken[size_t(step.slot)] = true;
            // Marked only after the slot is taken, because only then do its records have their
            // place. The other slots keep their earlier marks, which is how a wrong shift would
            // show up.
            MarkTurrets(table, step.slot);
        }
        for (int32_t slot = 0; slot < 4; ++slot)
        {
            // Free slots are checked too: their start index is kept up to date even though they
            // own no records.
            EXPECT_EQ(table.GetFirstInstance(aiEntityComponentType_Turret, slot), step.remap[size_t(slot)])
                << step.what << " slot " << slot;
            if (taken[size_t(slot)])
                ExpectTurrets(table, slot, step.what);
        }
        if (firstBefore != nullptr && taken[0])
        {
            // Compared only when slot 0 had turrets before the step and is still taken after it.
            // Nothing lies below slot 0, so changes in higher slots must not move its records.
            EXPECT_EQ(table.GetElement(0, aiEntityComponentType_Turret) != firstBefore, step.firstSlotMoves)
                << step.what;
        }
    }
}

TEST(aiEntityComponentsDeathTest, RunningOutOfInstancesIsFatal)
{
    // Two placements with one turret each make a store of two records.
    PlacedTable t(aiEntityType_TrainCarriage, {1, 1});
    auto greedy = MakePlacement(aiEntityType_TrainCarriage, 3);
    // Three turrets fit a count byte but not the store of two, which ends the program instead of
    // returning -1. The call runs in a child process, so the test program itself goes on.
    EXPECT_DEATH(t.table->CreateSlot(greedy.get()),
                 "Ran out of multi-components of type 6 when allocating 3 for component ID 0");
}

TEST(aiEntityComponents, TablesWithoutPlacements)
{
    struct Case
    {
        aiEntityType type;
        int32_t capacity;
    };
    // The middle case has slots but no placements, which shows that the stores are sized from the
    // placements and not from the capacity.
    const Case cases[] = {{aiEntityType_Ship, 0}, {aiEntityType_Ship, 2}, {aiEntityType_LandMark, 0}};
    for (const Case& c : cases)
    {
        PlacedTable t(c.type, {}, c.capacity);
        ASSERT_NE(t.table, nullptr);
        EXPECT_EQ(t.table->GetCapacity(), c.capacity);
        for (int32_t component = 0; component < aiEntityComponentType_Count; ++component)
        {
            EXPECT_EQ(t.table->GetBlock(component).store, nullptr) << component;
            // Runs from one below the first slot to one past the last, so out-of-range slots must
            // give null as well.
            for (int32_t slot = -1; slot <= c.capacity; ++slot)
                EXPECT_EQ(t.table->GetElement(slot, component), nullptr) << component;
        }
    }
}

TEST(aiEntityComponents, UnplaceableTablesHoldCapacityRecords)
{
    // This kind of table takes no placement list. Its stores get one record per slot, here three,
    // for the components that the type has.
    aiUnplaceableEntityComponents table(aiEntityType_DyingAircraft,
                                        aiEntityComponents_GetDescription(aiEntityType_DyingAircraft), 3);
    for (aiEntityComponentType component :
         {aiEntityComponentType_Physics, aiEntityComponentType_AvoidanceData, aiEntityComponentType_Tokens})
    {
        ASSERT_NE(table.GetBlock(component).store, nullptr);
        EXPECT_EQ(table.GetBlock(component).store->GetCount(), 3u);
    }
    // The dying type has no logic component, so the capacity creates no store for it.
    EXPECT_EQ(table.GetBlock(aiEntityComponentType_Logic).store, nullptr);
}

TEST(aiEntityComponents, BuildRefusesCountsTheBytesCannotHold)
{
    struct Case
    {
        const char* what;
        std::vector<uint32_t> instances;
        bool built;
        // Text the log must contain when the build refuses; null where it should succeed and no
        // message is looked for.
        const char* message;
    };
    // 516 entities of 127 turrets hold 65,532; the 517th brings the sum to its last.
    auto many = [](uint32_t last) {
        // Builds 517 entries. The last has index 516, which is the placement number that the
        // refusal must name.
        std::vector<uint32_t> instances(516, 127);
        instances.push_back(last);
        return instances;
    };
    // Two limits meet here. Seven bits of a count byte hold at most 127, and the 16-bit start
    // indexes go with a total of at most 65,535. So 65,532 + 3 is accepted and 65,532 + 4 is
    // refused.
    const Case cases[] = {
        {"127 turrets fit", {127}, true, nullptr},
        {"128 turrets", {1, 128}, false, "placement 1"},
        {"65,535 in all fit", many(3), true, nullptr},
        {"65,536 in all", many(4), false, "placement 516"},
    };
    for (const Case& c : cases)
    {
        twLogCapture log;
        PlacedTable t(aiEntityType_TrainLocomotive, c.instances);
        // On a refusal there is no table at all, not one with fewer turrets.
        EXPECT_EQ(t.table != nullptr, c.built) << c.what;
        if (c.message != nullptr)
        {
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.what << ": " << log.Text();
        }
    }
    // A count function that asks too much after the build: refused, nothing taken.
    PlacedTable t(aiEntityType_TrainLocomotive, {1});
    // 200 is more than a count byte can hold, so the slot request is turned down with -1. That
    // differs from a count that fits the byte but exceeds the store, which is fatal.
    auto greedy = MakePlacement(aiEntityType_TrainLocomotive, 200);
    twLogCapture log;
    EXPECT_EQ(t.table->CreateSlotForEntity(greedy.get()), -1);
    EXPECT_EQ(t.table->GetStatus(0), aiComponentStatus_Free);
    // Slot 0 comes out next, so the refused request did not use it up.
    EXPECT_EQ(t.table->CreateSlotForEntity(t.placements[0].get()), 0);
}

TEST(aiEntityComponents, TypeChangeCopiesCommonComponents)
{
    struct Case
    {
        const char* what;
        bool active;
        // Whether the placement is passed along. Without it the turret counts must come from the
        // old slot, and no reset for the new type is made from an entity.
        bool withEntity;
    };
    const Case cases[] = {{"active", true, true}, {"inactive", false, true}, {"counts from the old slot", true, false}};
    for (const Case& c : cases)
    {
        PlacedTable from(aiEntityType_ComplexAIAircraft, {2, 1});
        aiUnplaceableEntityComponents to(aiEntityType_DyingAircraft,
                                         aiEntityComponents_GetDescription(aiEntityType_DyingAircraft), 2);
        aiEntityComponents& old = *from.table;
        // Both slots are filled so that the entity that moves is in slot 1, with a neighbour below
        // it that must stay untouched.
        ASSERT_EQ(old.CreateSlotForEntity(from.placements[0].get()), 0);
        ASSERT_EQ(old.CreateSlotForEntity(from.placements[1].get()), 1);
        MarkTurrets(old, 1);
        auto* physics = static_cast<uint8_t*>(old.GetElement(1, aiEntityComponentType_Physics));
        // The pattern runs from 1 to 188 without a zero, so a record that was left blank or copied
        // only in part can't match.
        for (uint32_t i = 0; i < aiComponentSize_aiFlightPhysicsComplex; ++i)
            physics[i] = uint8_t(i + 1);
        Marker(old.GetElement(1, aiEntityComponentType_Tokens)) = 77;
        Marker(old.GetElement(1, aiEntityComponentType_AvoidanceData)) = 66;
        if (c.active)
        {
            // The status value and the active bits are set by separate calls, and both are checked
            // in the new table, so both are needed here.
            old.SetStatus(1, aiComponentStatus_Active);
            old.SetSlotActive(1);
        }
        int32_t slot =
            aiEntityComponents_ChangeType(old, 1, to, c.withEntity ? from.placements[1].get() : nullptr);
        // Slot numbers don't carry over: old slot 1 becomes slot 0, the first free one in the new
        // table.
        ASSERT_EQ(slot, 0) << c.what;
        auto* copied = static_cast<uint8_t*>(to.GetElement(slot, aiEntityComponentType_Physics));
        // The old record is read here after its slot was released, so this relies on the release
        // leaving single-instance bytes in place. The copy covers the old size, 188 of the new
        // record's 208 bytes.
        EXPECT_EQ(std::memcmp(copied, physics, aiComponentSize_aiFlightPhysicsComplex), 0) << c.what;
        // The larger record's tail is fresh: the dying reset's record (no death, done) for an
        // entity, zeros without one.
        const aiDyingRecord& dying = reinterpret_cast<const aiFlightPhysicsDying*>(copied)->m_dying;
        EXPECT_EQ(dying.m_deathType, 0) << c.what;
        EXPECT_EQ(dying.m_dyingState, c.withEntity ? aiDyingState_Finished : 0) << c.what;
        EXPECT_EQ(dying.m_deathTime, 0.0f) << c.what;
        EXPECT_EQ(dying.m_dyingTimer, 0.0f) << c.what;
        // Physics, tokens and avoidance data are the components both types have. The turrets have
        // no counterpart in the dying type and are given up with the old slot.
        EXPECT_EQ(Marker(to.GetElement(slot, aiEntityComponentType_Tokens)), 77) << c.what;
        EXPECT_EQ(Marker(to.GetElement(slot, aiEntityComponentType_AvoidanceData)), 66) << c.what;
        EXPECT_EQ(to.GetStatus(slot), c.active ? aiComponentStatus_Active : aiComponentStatus_Inactive) << c.what;
        EXPECT_EQ((to.GetActiveByte(slot) & 0x80) != 0, c.active) << c.what;
        // The old slot is free with bit 7 cleared everywhere, and slot 0's turrets did not move.
        EXPECT_EQ(old.GetStatus(1), aiComponentStatus_Free) << c.what;
        EXPECT_EQ(old.GetActiveByte(1) & 0x80, 0) << c.what;
        // The whole byte is compared, so the count must be gone as well as bit 7.
        EXPECT_EQ(old.GetCountByte(aiEntityComponentType_Turret, 1), 0) << c.what;
        EXPECT_EQ(old.GetInstanceCount(aiEntityComponentType_Turret, 0), 2u) << c.what;
    }
    // No room in the new table: reported, nothing changes.
    PlacedTable from(aiEntityType_SimpleAIAircraft, {1});
    // Capacity 0 leaves no slot to move into, although the type itself has matching components.
    aiUnplaceableEntityComponents full(aiEntityType_DyingAircraft,
                                       aiEntityComponents_GetDescription(aiEntityType_DyingAircraft), 0);
    ASSERT_EQ(from.table->CreateSlotForEntity(from.placements[0].get()), 0);
    twLogCapture log;
    EXPECT_EQ(aiEntityComponents_ChangeType(*from.table, 0, full, from.placements[0].get()), -1);
    EXPECT_NE(log.Text().find("Couldn't change entity components - new type has no such component"),
              std::string::npos);
    // Inactive here means still occupied: the old slot is released only once a new one has been
    // found.
    EXPECT_EQ(from.table->GetStatus(0), aiComponentStatus_Inactive);
}

TEST(aiEntityComponents, JobUnsafeRule)
{
    struct Case
    {
        const char* what;
        aiEntityType type;
        aiEntityComponentType component;
        // Phases of the frame, 0 for still running and 1 for finished.
        int32_t playerFlightDone, physicsDone, aiJobsDone;
        bool safe;
    };
    // Physics may be touched once the physics phase is done, and a player's physics already after
    // player flight. The exception covers physics alone: player controls stay unsafe even with
    // both phases done. Logic waits for the AI jobs, and their flag is enough by itself.
    const Case cases[] = {
        {"player physics after player flight", aiEntityType_PlayerAircraft, aiEntityComponentType_Physics, 1, 0, 0, true},
        {"AI physics after player flight", aiEntityType_SimpleAIAircraft, aiEntityComponentType_Physics, 1, 0, 0, false},
        {"AI physics after physics", aiEntityType_SimpleAIAircraft, aiEntityComponentType_Physics, 1, 1, 0, true},
        {"player physics mid-frame", aiEntityType_PlayerAircraft, aiEntityComponentType_Physics, 0, 0, 0, false},
        {"logic after physics", aiEntityType_SimpleAIAircraft, aiEntityComponentType_Logic, 1, 1, 0, false},
        {"logic after the jobs", aiEntityType_SimpleAIAircraft, aiEntityComponentType_Logic, 0, 0, 1, true},
        {"player controls after player flight", aiEntityType_PlayerAircraft, aiEntityComponentType_Controls, 1, 1, 0,
         false},
    };
    for (const Case& c : cases)
    {
        aiEntityPhaseFlags flags;
        // Clears every phase first, so a case depends on nothing but the three flags it sets.
        flags.SetAll(0);
        flags.playerFlightDone = c.playerFlightDone;
        flags.physicsDone = c.physicsDone;
        flags.aiJobsDone = c.aiJobsDone;
        EXPECT_EQ(flags.IsAccessSafe(c.type, c.component), c.safe) << c.what;
    }
    // Newly made flags, with no phase cleared, allow access. The restriction starts when a frame
    // clears them.
    aiEntityPhaseFlags idle;
    EXPECT_TRUE(idle.IsAccessSafe(aiEntityType_Ship, aiEntityComponentType_Turret));
    twLogCapture log;
    aiEntityComponents_ReportJobUnsafe(aiComponentAccess_Reading, aiEntityType_SimpleAIAircraft,
                                       aiEntityComponentType_Physics);
    EXPECT_NE(log.Text().find("Job-unsafe reading of entity type SimpleAIAircraft component data Physics"),
              std::string::npos);
}

TEST(aiEntityComponents, CheckpointReadsBackByteEqual)
{
    // Counts 2, 1 and 0 put a released, an active and an inactive slot into one image.
    PlacedTable ships(aiEntityType_Ship, {2, 1, 0});
    PlacedTable buildings(aiEntityType_Building, {1, 1});
    ASSERT_EQ(ships.table->CreateSlotForEntity(ships.placements[0].get()), 0);
    ASSERT_EQ(ships.table->CreateSlotForEntity(ships.placements[1].get()), 1);
    ASSERT_EQ(ships.table->CreateSlotForEntity(ships.placements[2].get()), 2);
    ships.table->SetStatus(1, aiComponentStatus_Active);
    ships.table->SetSlotActive(1);
    // Leaves slot 0 on the free list, so the image contains a non-empty list and start indexes
    // that have moved down.
    ships.table->ReleaseSlot(0);
    ASSERT_EQ(buildings.table->CreateSlotForEntity(buildings.placements[0].get()), 0);
    // The gap in the middle stands for a type without a table. It adds no bytes, and the loading
    // side below has its gap in the same place.
    aiEntityComponents* saved[3] = {ships.table.get(), nullptr, buildings.table.get()};

    std::vector<uint8_t> image;
    {
        twLogCapture log;
        image = SaveImage(saved, 3);
        utlSerialSizer sizer;
        EXPECT_TRUE(aiEntityComponents_SerialiseTables(saved, 3, sizer));
        // Measuring must walk the same fields as saving, or a buffer sized by the sizer would not
        // match what the saver writes.
        EXPECT_EQ(sizer.GetSize(), image.size());
        std::string expected = "EntityComponentsDataSize size: " + std::to_string(image.size());
        EXPECT_NE(log.Text().find(expected), std::string::npos) << log.Text();
    }
    // Ships: active bytes 4+4, capacity 4, free list 4+4*1, status 4+4*3, Turret and Spotlight counts
    // 4+4 and remap 3*2 each; buildings: 8, 4, 4+4*1, 4+4*2.
    EXPECT_EQ(image.size(), size_t(8 + 4 + 8 + 16 + 2 * (8 + 6) + 8 + 4 + 8 + 12));

    // The tables that load are built from the same types and counts, since the image has to match
    // their capacity.
    PlacedTable ships2(aiEntityType_Ship, {2, 1, 0});
    PlacedTable buildings2(aiEntityType_Building, {1, 1});
    aiEntityComponents* restored[3] = {ships2.table.get(), nullptr, buildings2.table.get()};
    utlSerialLoader loader(image.data(), uint32_t(image.size()));
    ASSERT_TRUE(aiEntityComponents_SerialiseTables(restored, 3, loader));
    // Saving again covers all the bookkeeping at once, including fields that have no check of
    // their own here.
    EXPECT_EQ(SaveImage(restored, 3), image);
    EXPECT_EQ(ships2.table->GetStatus(1), aiComponentStatus_Active);
    // Slot 0 was free when the image was made. Getting it now shows that the restored free list is
    // in use.
    EXPECT_EQ(ships2.table->CreateSlot(ships2.placements[0].get()), 0);
}

TEST(aiEntityComponents, CheckpointThatDoesNotFitChangesNothing)
{
    PlacedTable ships(aiEntityType_Ship, {2, 1});
    ASSERT_EQ(ships.table->CreateSlotForEntity(ships.placements[0].get()), 0);
    aiEntityComponents* tables[1] = {ships.table.get()};
    const std::vector<uint8_t> good = SaveImage(tables, 1);
    struct Case
    {
        // Names the field that is damaged.
        const char* what;
        size_t offset; // 32-bit word to change
        uint32_t value;
        size_t truncate; // bytes to keep, 0 for all
    };
    // Layout: [0] active length, [4] bytes, [8] capacity, [12] free count, [16] free id,
    // [20] status count, [24..31] status, then the turret counts.
    const Case cases[] = {
        {"active length", 0, 3, 0},     {"capacity", 8, 5, 0},       {"free count above capacity", 12, 9, 0},
        {"free id out of range", 16, 7, 0}, {"status count", 20, 1, 0}, {"status value", 24, 9, 0},
        {"counts length", 32, 4, 0},    {"truncated", 0, 2, 30},
    };
    // Both slots are taken here but only one in the saved image, so even a partly applied load
    // would change this table's own image.
    PlacedTable target(aiEntityType_Ship, {2, 1});
    ASSERT_EQ(target.table->CreateSlotForEntity(target.placements[0].get()), 0);
    ASSERT_EQ(target.table->CreateSlotForEntity(target.placements[1].get()), 1);
    aiEntityComponents* targets[1] = {target.table.get()};
    const std::vector<uint8_t> before = SaveImage(targets, 1);
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        // Each case damages a single word. For the truncated one the value 2 is what the word
        // already holds, so the cut to 30 bytes, in the middle of the status values, is the sole
        // difference.
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        if (c.truncate != 0)
            bad.resize(c.truncate);
        twLogCapture log;
        utlSerialLoader loader(bad.data(), uint32_t(bad.size()));
        EXPECT_FALSE(aiEntityComponents_SerialiseTables(targets, 1, loader)) << c.what;
        EXPECT_NE(log.Text().find("checkpoint"), std::string::npos) << c.what;
        // Compared after every case, which lets the cases share one target: a change left by one
        // would be caught before the next begins.
        EXPECT_EQ(SaveImage(targets, 1), before) << c.what;
    }
    // A second table that does not fit keeps the first one unchanged too.
    PlacedTable small(aiEntityType_Ship, {1});
    // The same table is saved twice to get an image with two entries. The first fits the target,
    // but the second has capacity 2 and meets a table with one slot.
    aiEntityComponents* pair[2] = {ships.table.get(), ships.table.get()};
    std::vector<uint8_t> twice = SaveImage(pair, 2);
    aiEntityComponents* mixed[2] = {target.table.get(), small.table.get()};
    utlSerialLoader loader(twice.data(), uint32_t(twice.size()));
    EXPECT_FALSE(aiEntityComponents_SerialiseTables(mixed, 2, loader));
    // The first entry is valid in itself, so the target stays unchanged only if all the tables are
    // checked before any is written.
    EXPECT_EQ(SaveImage(targets, 1), before);
}

// Aircraft flight records start from their reset with the row of their properties index in
// constant 56; other types' records start as zeros.
TEST(aiEntityComponents, AircraftFlightRecordsStartFromTheirRow)
{
    // The constants must exist before the rows are registered, and the rows before a slot is
    // created, because the reset looks them up at that moment.
    dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    aiFlightPhysicsRow row = aiFlightPhysicsRow_Default();
    row.MinAirSpeed = 40.0f;
    row.MaxAirSpeed = 100.0f;
    // Holds a single row, so index 0 is the only one that finds anything.
    dfStore rows(1, sizeof(aiFlightPhysicsRow), &row);
    dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, &rows);
    struct Case
    {
        aiEntityType type;
        int32_t propertiesIndex;
        float speed;
        uint32_t flags;
    };
    // The starting speed is the middle of the row's range: (40 + 100) / 2 = 70. Indexes 3 and -1
    // find no row and give speed 0, yet the aircraft flag is still set. The vehicle stays at zeros
    // although its index is a valid one.
    const Case cases[] = {
        {aiEntityType_ComplexAIAircraft, 0, 70.0f, aiPhysicsFlag_AIAircraft},
        {aiEntityType_SimpleAIAircraft, 0, 70.0f, aiPhysicsFlag_AIAircraft},
        {aiEntityType_PlayerAircraft, 0, 70.0f, aiPhysicsFlag_Player},
        {aiEntityType_ComplexAIAircraft, 3, 0.0f, aiPhysicsFlag_AIAircraft},
        {aiEntityType_ComplexAIAircraft, -1, 0.0f, aiPhysicsFlag_AIAircraft},
        {aiEntityType_ComplexVehicle, 0, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        PlacedTable placed(c.type, {0});
        // Set after the table is built but before the slot is created, which is when the record is
        // filled.
        placed.placements[0]->physicsPropertiesIndex = c.propertiesIndex;
        placed.placements[0]->position = maVector3D(1.0f, 2.0f, 3.0f);
        ASSERT_EQ(placed.table->CreateSlotForEntity(placed.placements[0].get()), 0);
        const auto* physics = static_cast<const aiPhysics*>(placed.table->GetElement(0, aiEntityComponentType_Physics));
        EXPECT_EQ(physics->m_trajectory.m_speed, c.speed) << c.type << " " << c.propertiesIndex;
        EXPECT_EQ(physics->m_physicsFlags, c.flags) << c.type << " " << c.propertiesIndex;
        if (c.type != aiEntityType_ComplexVehicle)
        {
            // The index is stored as given, even when it finds no row.
            EXPECT_EQ(physics->m_propertiesIndex, c.propertiesIndex);
            EXPECT_EQ(physics->m_trajectory.m_position.z, 3.0f);
            EXPECT_EQ(reinterpret_cast<const aiFlightPhysics*>(physics)->m_minSpeed, -1.0f);
        }
    }
    // The registered rows are local to this test, so the constants are shut down while the rows
    // still exist.
    dfConstants_Shutdown();
}
