/*
 * Checks how an entity gets a model instance, how it is read back and how it is released. The
 * fixture registers one swarm actor for the vehicle family and a debug box actor through global
 * setters. Creation picks the actor by family and swarmActorID, falls back to a debug box when
 * there is no such actor, and stores -1 when there is no box actor either. The stored index is
 * reached through the entity manager, so reading it needs a living manager.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_ModelInstances.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI_EntityManagerTestSupport.h"
#include "Debugging/CR_Debug.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"

namespace
{
constexpr int32_t kVehicleSlot = 7;

// Vehicles 0 and 1 use actor slot 7, which has an actor of two instances; vehicle 2 uses slot 9,
// which has none. Entity 3 is a building. Their physics property indices say otherwise and must
// not count.
class ModelInstanceTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        m_registry.SetActor(kVehicleSlot, &m_vehicles);
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, &m_registry);
        gfxSwarmDebugBoxActor_Set(&m_debugBoxes);
        Add({aiEntityType_ComplexVehicle});
        Add({aiEntityType_ComplexVehicle});
        Add({aiEntityType_ComplexVehicle});
        Add({aiEntityType_Building});
        Build();
        SetSlot(0, kVehicleSlot);
        SetSlot(1, kVehicleSlot);
        SetSlot(2, 9);
    }
    void TearDown() override
    {
        // Both setters were given addresses of fixture members, so they are reset before those
        // members are destroyed; otherwise the globals would keep dangling pointers.
        gfxSwarmRegistry_Set(gfxSwarmFamily_Vehicle, nullptr);
        gfxSwarmDebugBoxActor_Set(nullptr);
        EntityManagerTest::TearDown();
    }

    void SetSlot(int32_t id, int32_t slot)
    {
        aiPhysics* physics = static_cast<aiPhysics*>(Entity(id).GetPhysicsData());
        ASSERT_NE(physics, nullptr);
        // The properties index gets the opposite slot: 7 is paired with 9 and 9 with 7. Code that
        // chose the actor by this index would give vehicles 0 and 1 debug boxes and vehicle 2 a
        // vehicle instance, and the tests would notice.
        physics->m_propertiesIndex = slot == 9 ? kVehicleSlot : 9;
        Entity(id).swarmActorID = uint32_t(slot);
    }
    aiEntity& Entity(int32_t id) { return *m_manager->GetEntity(id); }

    gfxSwarmVehicleActor m_vehicles{2};
    gfxSwarmDebugBoxActor m_debugBoxes{4};
    gfxSwarmRegistry m_registry;
};

struct FatalRecord
{
    int calls = 0;
};
// Returns to its caller, so the code behind a fatal error runs on and can be observed; the user
// pointer carries the counter.
void ReturningFatalHandler(const char*, va_list, void* user)
{
    ++static_cast<FatalRecord*>(user)->calls;
}
} // namespace

TEST_F(ModelInstanceTest, InstancesComeFromTheFamilyActorAndGoBack)
{
    EXPECT_FALSE(aiModelInstance_Has(Entity(0)));
    aiModelInstance_Create(Entity(0), gfxSwarmFamily_Vehicle);
    aiModelInstance_Create(Entity(1), gfxSwarmFamily_Vehicle);
    EXPECT_EQ(aiModelInstance_Get(Entity(0)), 0);
    EXPECT_EQ(aiModelInstance_Get(Entity(1)), 1);
    EXPECT_EQ(m_vehicles.GetUsedCount(), 2u);
    EXPECT_EQ(m_debugBoxes.GetUsedCount(), 0u);

    aiModelInstance_Destroy(Entity(0), gfxSwarmFamily_Vehicle);
    EXPECT_FALSE(aiModelInstance_Has(Entity(0)));
    EXPECT_FALSE(m_vehicles.IsInUse(0));
    EXPECT_TRUE(m_vehicles.IsInUse(1));
    // The freed instance is the first free one again.
    aiModelInstance_Create(Entity(0), gfxSwarmFamily_Vehicle);
    EXPECT_EQ(aiModelInstance_Get(Entity(0)), 0);
}

TEST_F(ModelInstanceTest, DebugBoxesTakeTheEntitysLookOrTheDefault)
{
    struct Case
    {
        const char* what;
        int32_t id;
        int32_t family;
        bool hasDebugBox;
        uint32_t colour;
        // Half of each side: an entity box of 2 x 4 x 6 is expected as 1, 2, 3, the default box as
        // 0.5 on each axis.
        float half[3];
    };
    const Case cases[] = {
        {"no actor for the properties, own box", 2, gfxSwarmFamily_Vehicle, true, 0xff102030u, {1.0f, 2.0f, 3.0f}},
        {"no actor for the properties, no box", 2, gfxSwarmFamily_Vehicle, false, 0xff00ffffu, {0.5f, 0.5f, 0.5f}},
        {"family without a registry", 3, gfxSwarmFamily_Ship, false, 0xff00ffffu, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        aiEntity& entity = Entity(c.id);
        entity.hasDebugBox = c.hasDebugBox;
        entity.debugBoxColor = 0xff102030u;
        entity.debugBoxDimensions = maVector3D(2.0f, 4.0f, 6.0f);
        entity.position = maVector3D(10.0f, 20.0f, float(c.id));
        aiModelInstance_Create(entity, c.family);
        const int32_t instance = aiModelInstance_Get(entity);
        ASSERT_GE(instance, 0) << c.what;
        const gfxSwarmDebugBoxInstance* box = m_debugBoxes.GetInstance(instance);
        EXPECT_EQ(box->colour, c.colour) << c.what;
        EXPECT_EQ(box->entity, c.id) << c.what;
        // The box stands where its entity is.
        const maMatrix4x4 world = entity.GetWorldMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(box->transform.m[row][column], world.m[row][column]) << c.what;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(box->halfExtents[axis], c.half[axis]) << c.what;
        EXPECT_EQ(m_vehicles.GetUsedCount(), 0u) << c.what;
        // The first two cases share entity 2, and creating a second instance for an entity is
        // fatal, so each case gives its box back.
        aiModelInstance_Destroy(entity, c.family);
        EXPECT_EQ(m_debugBoxes.GetUsedCount(), 0u) << c.what;
    }
}

TEST_F(ModelInstanceTest, WithoutAnyActorCreationStoresNoneAndDestructionOnlyResetsTheEntry)
{
    gfxSwarmDebugBoxActor_Set(nullptr);
    aiModelInstance_Create(Entity(2), gfxSwarmFamily_Vehicle);
    EXPECT_EQ(aiModelInstance_Get(Entity(2)), -1);

    // Index 3 is planted by hand because destroying is fatal for an entity without an instance. No
    // actor can take it back, so only the entry changes.
    m_manager->SetSwarmInstance(2, 3);
    aiModelInstance_Destroy(Entity(2), gfxSwarmFamily_Vehicle);
    EXPECT_EQ(aiModelInstance_Get(Entity(2)), -1);
    EXPECT_EQ(m_vehicles.GetUsedCount(), 0u);
}

TEST_F(ModelInstanceTest, NoManagerNoInstance)
{
    // Id 0 belonged to a real entity while the manager lived; once the manager is gone, the lookup
    // has to yield -1.
    aiEntity loose;
    loose.entityID = 0;
    m_manager.reset();
    EXPECT_EQ(aiModelInstance_Get(loose), -1);
}

TEST_F(ModelInstanceTest, MisuseIsFatal)
{
    aiModelInstance_Create(Entity(0), gfxSwarmFamily_Vehicle);
    EXPECT_DEATH(aiModelInstance_Create(Entity(0), gfxSwarmFamily_Vehicle),
                 "CreateModelInstance called, entity 0 has a model instance already!");
    EXPECT_DEATH(aiModelInstance_Destroy(Entity(1), gfxSwarmFamily_Vehicle),
                 "DestroyModelInstance called, entity 1 doesn't have a model instance!");
    // Entity 1 takes the last of the two instances. Entity 2 is then moved to slot 7, where an
    // actor exists, so creation meets a full pool instead of falling back to a debug box.
    aiModelInstance_Create(Entity(1), gfxSwarmFamily_Vehicle);
    SetSlot(2, kVehicleSlot);
    EXPECT_DEATH(aiModelInstance_Create(Entity(2), gfxSwarmFamily_Vehicle),
                 "Not enough instances \\(gfxSwarmVehicleInstance\\)!");
}

// Expectations that fail in the child would not reach the parent, so the outcome is folded into
// one flag and returned as exit code 0 or 1. It needs one handler call, a stored -1 and two
// instances still in use.
TEST_F(ModelInstanceTest, AnExhaustedPoolStoresNoneWhenTheFatalHandlerReturns)
{
    aiModelInstance_Create(Entity(0), gfxSwarmFamily_Vehicle);
    aiModelInstance_Create(Entity(1), gfxSwarmFamily_Vehicle);
    SetSlot(2, kVehicleSlot);
    // The fatal path runs once per process: in a child of its own.
    EXPECT_EXIT(
        {
            FatalRecord record;
            crDebug_SetFatalErrorHandler(ReturningFatalHandler, &record);
            m_manager->SetSwarmInstance(2, 5);
            // Destroying clears the entry; then creating finds every instance in use.
            aiModelInstance_Destroy(Entity(2), gfxSwarmFamily_Vehicle);
            aiModelInstance_Create(Entity(2), gfxSwarmFamily_Vehicle);
            const bool ok = record.calls == 1 && aiModelInstance_Get(Entity(2)) == -1 && m_vehicles.GetUsedCount() == 2;
            crDebug_SetFatalErrorHandler(nullptr, nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
