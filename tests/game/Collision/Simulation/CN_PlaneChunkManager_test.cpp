#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AI/World/AI_Entity.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "System/SL_TimedComponent.h"
#include "TW_TestSupport.h"

namespace
{
std::map<int32_t, cnChunkOwner> g_owners;
// Boxes whose lowest point is at or below this height touch (ground or water alike).
float g_surface = 0.0f;

bool LookUp(int32_t entityId, cnChunkOwner* owner)
{
    auto found = g_owners.find(entityId);
    if (found == g_owners.end())
        return false;
    *owner = found->second;
    return true;
}

bool TouchesSurface(const maMatrix4x4& box, const maVector3D& sides, bool)
{
    return box.m[3][1] - 0.5f * sides.y <= g_surface;
}

// An effect of one timed component that runs for the seconds given.
std::unique_ptr<slEffectPrototype> TimedEffect(const char* name, float seconds)
{
    auto prototype = std::make_unique<slEffectPrototype>(nullptr);
    prototype->SetName(name);
    auto* component = new slTimedComponentPrototype(seconds);
    prototype->AddComponent(component);
    slEffectScheduleItem& item = prototype->GetSchedule().AddItem();
    item.component = component;
    item.lifetime = seconds;
    return prototype;
}

maMatrix4x4 At(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// An aircraft: its render actor with a part list, its instance and its chunk specs.
struct TestPlane
{
    explicit TestPlane(int32_t id) : actor("testplane")
    {
        instance.SetActor(&actor, 0);
        owner.entityId = id;
        owner.planeInstance = &instance;
        owner.modelRadius = 1000.0f;
    }
    // A part whose box is a cube of side `size` about the centre.
    int32_t AddPart(const char* name, const maVector3D& centre, float size = 1.0f, uint16_t parent = 0xFFFF)
    {
        gfxPlaneModelPart part;
        part.nodeName = name;
        part.boxMin = maVector3D(centre.x - 0.5f * size, centre.y - 0.5f * size, centre.z - 0.5f * size);
        part.boxMax = maVector3D(centre.x + 0.5f * size, centre.y + 0.5f * size, centre.z + 0.5f * size);
        part.hasBox = true;
        part.parent = parent;
        actor.AccessModelParts(0)->push_back(part);
        return int32_t(actor.GetModelParts(0)->size() - 1);
    }
    cnPlaneChunkSpec* AddSpec(const char* node)
    {
        specs.push_back(std::make_unique<cnPlaneChunkSpec>());
        cnPlaneChunkSpec* spec = specs.back().get();
        if (node != nullptr)
            spec->ChunkNodeNames.push_back(crString(node));
        spec->DangleDuration = 1.0f;
        specPointers.push_back(spec);
        return spec;
    }
    void Register()
    {
        owner.chunkSpecs = specPointers.empty() ? nullptr : specPointers.data();
        owner.chunkSpecCount = int32_t(specPointers.size());
        g_owners[owner.entityId] = owner;
    }
    int32_t CountDetached() const
    {
        int32_t count = 0;
        for (int32_t i = 0; i < int32_t(actor.GetModelParts(0)->size()); ++i)
            count += instance.GetPartState(0, i) == gfxPlanePart_Detached ? 1 : 0;
        return count;
    }
    bool IsDetached(int32_t part) const { return instance.GetPartState(0, part) == gfxPlanePart_Detached; }

    gfxSwarmActorPlane actor;
    gfxSwarmPlaneInstance instance;
    cnChunkOwner owner;
    std::vector<std::unique_ptr<cnPlaneChunkSpec>> specs;
    std::vector<cnPlaneChunkSpec*> specPointers;
};

class PlaneChunkManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_owners.clear();
        g_surface = 0.0f;
        manager = cnPlaneChunkManager::CreateInstance();
        manager->SetOwnerLookup(LookUp);
        manager->SetBoxTest(TouchesSurface);
    }
    void TearDown() override
    {
        cnPlaneChunkManager::DestroyInstance();
        twPhysicsSceneManager::DestroyInstance();
        g_owners.clear();
    }
    // Three specs, chunk 2 the one with a node.
    std::unique_ptr<TestPlane> PlaneWithChunks(int32_t id)
    {
        auto plane = std::make_unique<TestPlane>(id);
        plane->AddSpec(nullptr);
        plane->AddSpec("flap");
        plane->AddSpec("rudder");
        plane->Register();
        return plane;
    }
    // Parts of side 0.5 at the ground, `columns` to a row, centred on the aircraft.
    static std::unique_ptr<TestPlane> GridPlane(int32_t id, int32_t parts, int32_t columns)
    {
        auto plane = std::make_unique<TestPlane>(id);
        const float rows = float(parts / columns);
        for (int32_t i = 0; i < parts; ++i)
            plane->AddPart("bit", maVector3D(float(i % columns) - 0.5f * float(columns), 0.0f, float(i / columns) - 0.5f * rows),
                           0.5f);
        plane->Register();
        return plane;
    }
    // The explosion death (mode 0) of the parts within the sphere about the model's origin.
    void Explode(int32_t id, float radiusSquared)
    {
        cnOctopusDeathSettings settings;
        manager->SetOctopusSettings(&settings);
        manager->BreakApart(id, cnBreakApartDeath{0, maVector3D(0.0f, 0.0f, 0.0f), radiusSquared});
        manager->SetOctopusSettings(nullptr);
    }
    void Step(float seconds, float dt = 0.1f)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            manager->Update(dt);
    }

    cnPlaneChunkManager* manager = nullptr;
};

TEST_F(PlaneChunkManagerTest, ChunkMasksOfDetachTypes)
{
    struct Case
    {
        uint32_t detachType;
        uint32_t mask;
        bool warned;
    };
    const Case cases[] = {
        {0, 0, false},
        {1u << 2, 512, false},
        {(1u << 6) | (1u << 7), 192, false},
        {(1u << 8) | (1u << 9), 256, false},
        {1u | (1u << 25), 0, false},
        // Bits 26..31 name no chunk: ignored, with a warning.
        {(1u << 26) | (1u << 2), 512, true},
        {0xFC000000u, 0, true},
    };
    for (const Case& c : cases)
    {
        twLogCapture log;
        EXPECT_EQ(c.mask, manager->GetChunkMaskOf(c.detachType)) << std::hex << c.detachType;
        EXPECT_EQ(c.warned, log.Text().find("ignored") != std::string::npos) << std::hex << c.detachType;
    }
    EXPECT_EQ(512u, manager->GetChunkMask(2));
    EXPECT_EQ(0u, manager->GetChunkMask(26));
    EXPECT_EQ(0u, manager->GetChunkMask(-1));
}

TEST_F(PlaneChunkManagerTest, AChunkBreaksOffOncePerLife)
{
    auto plane = PlaneWithChunks(1);
    cnPlaneChunk* chunk = manager->DetachPlaneChunk({2, 1, false});
    ASSERT_NE(nullptr, chunk);
    EXPECT_EQ(cnPlaneChunk::State_Dangling, chunk->m_state);
    EXPECT_EQ(1.0f, chunk->m_dangleTimeLeft);
    EXPECT_EQ(nullptr, manager->DetachPlaneChunk({2, 1, false}));
    cnPlaneChunkSlot* slots = manager->GetEntityChunkSlots(1);
    ASSERT_NE(nullptr, slots);
    EXPECT_EQ(chunk, slots[2].chunk);

    // Dangles for its DangleDuration, then falls; a falling chunk marks its slot used.
    Step(0.5f);
    EXPECT_EQ(cnPlaneChunk::State_Dangling, chunk->m_state);
    EXPECT_FALSE(slots[2].used);
    Step(0.6f);
    EXPECT_EQ(cnPlaneChunk::State_Falling, chunk->m_state);
    EXPECT_TRUE(slots[2].used);

    // Back to the pool after 15 s; the slot stays used, so it never comes off again.
    Step(15.0f);
    EXPECT_EQ(nullptr, slots[2].chunk);
    EXPECT_TRUE(slots[2].used);
    EXPECT_EQ(0, manager->GetActivePlaneChunkCount());
    EXPECT_EQ(nullptr, manager->DetachPlaneChunk({2, 1, false}));
    // Another chunk number of the same entity still can.
    EXPECT_NE(nullptr, manager->DetachPlaneChunk({1, 1, true}));

    // A new life (respawn, restart) clears everything.
    manager->ReleaseAll();
    EXPECT_EQ(nullptr, manager->GetEntityChunkSlots(1));
    EXPECT_EQ(0, manager->GetActivePlaneChunkCount());
    EXPECT_NE(nullptr, manager->DetachPlaneChunk({2, 1, false}));
}

TEST_F(PlaneChunkManagerTest, RequestsThatNameNoChunkStartNothing)
{
    auto plane = PlaneWithChunks(1);
    const cnPlaneChunkRequest requests[] = {
        {0, 1, false},   // spec without chunk nodes
        {3, 1, false},   // past the prototype's specs
        {-1, 1, false},
        {26, 1, false},
        {2, 99, false},  // no such entity
    };
    for (const cnPlaneChunkRequest& request : requests)
        EXPECT_EQ(nullptr, manager->DetachPlaneChunk(request)) << request.chunkNumber << " " << request.entityId;
    EXPECT_EQ(0, manager->GetActivePlaneChunkCount());
    EXPECT_EQ(0u, manager->GetPlaneChunkPoolMisses());
}

TEST_F(PlaneChunkManagerTest, FullPlaneChunkPoolIsCountedAndReported)
{
    std::vector<std::unique_ptr<TestPlane>> planes;
    for (int32_t id = 1; id <= cnPlaneChunk_PoolSize + 1; ++id)
        planes.push_back(PlaneWithChunks(id));
    for (int32_t id = 1; id <= cnPlaneChunk_PoolSize; ++id)
        ASSERT_NE(nullptr, manager->DetachPlaneChunk({2, id, false})) << id;
    twLogCapture log;
    EXPECT_EQ(nullptr, manager->DetachPlaneChunk({2, cnPlaneChunk_PoolSize + 1, false}));
    EXPECT_EQ(1u, manager->GetPlaneChunkPoolMisses());
    EXPECT_NE(std::string::npos, log.Text().find("busy"));
    // The refused chunk did not use up its slot: it can come off once a chunk is free.
    manager->ReleaseEntityChunk(&manager->GetEntityChunkSlots(1)[2]);
    EXPECT_NE(nullptr, manager->DetachPlaneChunk({2, cnPlaneChunk_PoolSize + 1, false}));
}

TEST_F(PlaneChunkManagerTest, SwingRestsWhereZeroLiesInTheRange)
{
    struct Case
    {
        float low, high, fraction;
        float secondary;  // for the secondary range [high, high + 10]
    };
    const Case cases[] = {{0.0f, 10.0f, 0.0f, 0.0f}, {5.0f, 10.0f, 0.0f, 0.0f}, {-10.0f, 0.0f, 1.0f, 0.0f},
                          {-10.0f, -5.0f, 1.0f, 0.5f}, {-10.0f, -10.0f, 1.0f, 1.0f}, {-10.0f, 30.0f, 0.25f, 0.0f}};
    std::vector<std::unique_ptr<TestPlane>> planes;
    int32_t id = 1;
    for (const Case& c : cases)
    {
        planes.push_back(PlaneWithChunks(id));
        cnPlaneChunkSpec* spec = planes.back()->specPointers[2];
        spec->DangleMinRotation = c.low;
        spec->DangleMaxRotation = c.high;
        spec->DangleMinRotationSecondary = c.high;
        spec->DangleMaxRotationSecondary = c.high + 10.0f;
        cnPlaneChunk* chunk = manager->DetachPlaneChunk({2, id++, true});
        ASSERT_NE(nullptr, chunk);
        EXPECT_FLOAT_EQ(c.fraction, chunk->m_dangleFraction) << c.low << " " << c.high;
        EXPECT_FLOAT_EQ(c.secondary, chunk->m_dangleFractionSecondary);
    }
}

TEST_F(PlaneChunkManagerTest, FallingChunkLeavesWithTheAircraftsMotion)
{
    TestPlane plane(1);
    plane.actor.AddNode(0, 0, "flap");
    cnPlaneChunkSpec* spec = plane.AddSpec("flap");
    spec->Bind(&plane.actor);
    spec->CentreOfMass = maVector3D(1.0f, 0.0f, 0.0f);
    spec->AdditiveInitialLocalVelocity = maVector3D(0.0f, 0.0f, 10.0f);
    spec->CurrentVelocityFactor = 1.0f;
    spec->Acceleration = maVector3D(0.0f, -10.0f, 0.0f);
    spec->InitialRotationalVelocity = maVector3D(90.0f, 0.0f, 0.0f);
    spec->FinalRotationalVelocity = maVector3D(0.0f, 180.0f, 0.0f);
    spec->RotationTransitionTime = 2.0f;
    plane.instance.SetModelScale(2.0f);
    plane.instance.SetInstanceFlags(0x40);
    // Flying along x at 10 per second, turned a quarter about y (local z is world x).
    plane.owner.world = At(100.0f, 50.0f, 0.0f);
    cnSimpleRigidBody::RotateBy(&plane.owner.world, maVector3D(0.0f, 1.5707963f, 0.0f));
    plane.owner.previousWorld = plane.owner.world;
    plane.owner.previousWorld.m[3][0] -= 0.33f;
    plane.Register();

    cnPlaneChunk* chunk = manager->DetachPlaneChunk({0, 1, true});
    ASSERT_NE(nullptr, chunk);
    EXPECT_EQ(cnPlaneChunk::State_Falling, chunk->m_state);
    EXPECT_EQ(2.0f, chunk->m_modelScale);
    EXPECT_EQ(0x40u, chunk->m_instanceFlags);
    // The chunk's nodes stop drawing with the aircraft.
    EXPECT_TRUE(plane.instance.IsNodeHidden(0, 0));
    // At the scaled centre of mass: local (2, 0, 0) turned a quarter about y is (0, 0, -2).
    const maVector3D p = chunk->GetPosition();
    EXPECT_NEAR(100.0f, p.x, 1e-4f);
    EXPECT_NEAR(50.0f, p.y, 1e-4f);
    EXPECT_NEAR(-2.0f, p.z, 1e-4f);
    // Local (0, 0, 10) turned is (10, 0, 0), times the scale 2, plus the carried 10 along x.
    const maVector3D v = chunk->GetVelocity();
    EXPECT_NEAR(30.0f, v.x, 1e-3f);
    EXPECT_NEAR(0.0f, v.y, 1e-4f);
    EXPECT_NEAR(0.0f, v.z, 1e-4f);
    EXPECT_NEAR(-10.0f, chunk->m_acceleration.y, 1e-6f);
    EXPECT_NEAR(1.5707963f, chunk->m_initialAngularVelocity.x, 1e-6f);
    // Halfway through the transition the spin is halfway between.
    manager->Update(1.0f);
    EXPECT_NEAR(0.7853982f, chunk->m_angularVelocity.x, 1e-5f);
    EXPECT_NEAR(1.5707963f, chunk->m_angularVelocity.y, 1e-5f);
}

TEST_F(PlaneChunkManagerTest, DanglingSwingsAboutThePivot)
{
    auto plane = PlaneWithChunks(1);
    cnPlaneChunkSpec* spec = plane->specPointers[2];
    spec->DangleDuration = 10.0f;
    spec->DangleMinRotation = 90.0f;
    spec->DangleMaxRotation = 90.0f;
    spec->DangleAxisOfRotation = maVector3D(0.0f, 0.0f, 1.0f);
    spec->DanglePivotPoint = maVector3D(1.0f, 0.0f, 0.0f);
    spec->DangleOffset = maVector3D(0.0f, 0.0f, 3.0f);
    spec->DangleJitterStrength = 5.0f;
    cnPlaneChunk* chunk = manager->DetachPlaneChunk({2, 1, false});
    ASSERT_NE(nullptr, chunk);
    manager->Update(0.1f);
    EXPECT_EQ(cnPlaneChunk::State_Dangling, chunk->m_state);
    EXPECT_GE(chunk->m_dangleFraction, 0.0f);
    EXPECT_LE(chunk->m_dangleFraction, 1.0f);
    // The pivot stays where it is; the offset moves everything.
    maVector3D pivot;
    maMatrix4x4_TransformPoint(&pivot, chunk->m_localMatrix, spec->DanglePivotPoint);
    EXPECT_NEAR(1.0f, pivot.x, 1e-5f);
    EXPECT_NEAR(0.0f, pivot.y, 1e-5f);
    EXPECT_NEAR(3.0f, pivot.z, 1e-5f);
    // A point one unit past the pivot along x swings a quarter about z.
    maVector3D tip;
    maMatrix4x4_TransformPoint(&tip, chunk->m_localMatrix, maVector3D(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(1.0f, tip.x, 1e-5f);
    EXPECT_NEAR(1.0f, std::abs(tip.y), 1e-5f);
}

TEST_F(PlaneChunkManagerTest, GroundCrashBreaksOffEveryTouchingPart)
{
    TestPlane plane(1);
    const float heights[] = {-1.0f, 0.0f, 0.4f, 1.0f, 2.0f, 5.0f};
    for (float y : heights)
        plane.AddPart("part", maVector3D(0.0f, y, 0.0f));
    plane.Register();
    manager->BreakIntoPieces(1, false, false, false);
    EXPECT_TRUE(plane.instance.IsBroken());
    // Boxes of side 1: the three lowest reach the ground.
    EXPECT_EQ(3, manager->GetActiveBasicChunkCount());
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(i < 3, plane.IsDetached(i)) << i;
    for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
    {
        EXPECT_EQ(uint32_t(cnBasicModelChunk::Flag_Ground), chunk->m_flags);
        EXPECT_NEAR(-10.0f, chunk->m_acceleration.y, 0.0f);
        EXPECT_TRUE(chunk->m_minFlightTime == 0.0f || chunk->m_minFlightTime == 1.0f);
        EXPECT_NEAR(0.5f * std::sqrt(3.0f), chunk->m_radius, 1e-5f);
    }
    // A part comes off once.
    manager->BreakIntoPieces(1, false, false, false);
    EXPECT_EQ(3, manager->GetActiveBasicChunkCount());
    // The explosive death takes the rest, touching or not.
    manager->BreakIntoPieces(1, true, false, false);
    EXPECT_EQ(6, manager->GetActiveBasicChunkCount());
}

TEST_F(PlaneChunkManagerTest, WaterCrashBreaksOffAboutOneCandidateInFive)
{
    auto crash = [&]() {
        TestPlane plane(1);
        for (int32_t i = 0; i < 500; ++i)
            plane.AddPart("part", maVector3D(float(i), 0.0f, 0.0f));
        plane.Register();
        manager->BreakIntoPieces(1, false, true, false);
        for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
            EXPECT_EQ(uint32_t(cnBasicModelChunk::Flag_Water), chunk->m_flags);
        const int32_t count = manager->GetActiveBasicChunkCount();
        EXPECT_EQ(count, plane.CountDetached());
        manager->ReleaseAll();
        return count;
    };
    const int32_t first = crash();
    EXPECT_GT(first, 70);
    EXPECT_LT(first, 130);
    // The manager's own generator, seeded alike: a new manager repeats the crash exactly.
    cnPlaneChunkManager::DestroyInstance();
    manager = cnPlaneChunkManager::CreateInstance();
    manager->SetOwnerLookup(LookUp);
    manager->SetBoxTest(TouchesSurface);
    EXPECT_EQ(first, crash());
}

TEST_F(PlaneChunkManagerTest, WithAllModelChunksBusyNothingDetaches)
{
    TestPlane busy(1);
    for (int32_t i = 0; i < cnBasicModelChunk_PoolSize; ++i)
        busy.AddPart("bit", maVector3D(float(i), 0.0f, 0.0f));
    busy.Register();
    manager->BreakIntoPieces(1, true, false, false);
    ASSERT_EQ(cnBasicModelChunk_PoolSize, manager->GetActiveBasicChunkCount());

    TestPlane other(2);
    for (int32_t i = 0; i < 5; ++i)
        other.AddPart("bit", maVector3D(float(i), 0.0f, 0.0f), 0.1f);
    other.Register();
    cnOctopusDeathSettings settings;
    manager->SetOctopusSettings(&settings);
    twLogCapture log;
    manager->BreakApart(2, cnBreakApartDeath{0, maVector3D(0.0f, 0.0f, 0.0f), 100.0f});
    manager->BreakIntoPieces(2, true, false, false);
    EXPECT_EQ(cnBasicModelChunk_PoolSize, manager->GetActiveBasicChunkCount());
    EXPECT_EQ(0, other.CountDetached());
    EXPECT_EQ(2u, manager->GetBasicChunkPoolMisses());
    EXPECT_NE(std::string::npos, log.Text().find("busy"));
}

TEST_F(PlaneChunkManagerTest, OctopusWithoutLargePiecesKeepsTheCarcass)
{
    TestPlane plane(1);
    const int32_t fuselage = plane.AddPart("Fuselage", maVector3D(0.0f, 0.0f, 0.0f), 0.5f);
    const int32_t left = plane.AddPart("WingL", maVector3D(-2.0f, 0.0f, 0.0f), 0.5f);
    const int32_t right = plane.AddPart("WingR", maVector3D(2.0f, 0.0f, 0.0f), 0.5f);
    const int32_t tail = plane.AddPart("Tail", maVector3D(0.0f, 0.0f, -4.0f), 2.0f);
    for (int32_t i = 0; i < 400; ++i)
        plane.AddPart("bit", maVector3D(float(i % 20) - 10.0f, 1.0f, float(i / 20) - 10.0f), 0.5f);
    plane.Register();

    cnOctopusDeathSettings settings;
    settings.LargeChunkVolume = 1.0f;
    settings.LargeChunkMaxPieces = 0;
    settings.SmallChunkPercentage = 0.5f;
    settings.CarcassAlwaysContains.push_back(crString("fuselage"));
    for (const char* wing : {"WingL", "WingR"})
    {
        cnOctopusDeathSettings::NodeNameList list;
        list.NodeNames.push_back(crString(wing));
        settings.CarcassContainsOneOf.push_back(list);
    }
    manager->SetOctopusSettings(&settings);
    manager->BreakApart(1, cnBreakApartDeath{1, maVector3D(0.0f, 0.0f, 0.0f), 900.0f});

    EXPECT_TRUE(plane.instance.IsBroken());
    EXPECT_FALSE(plane.instance.IsCrewEnabled());
    EXPECT_FALSE(plane.IsDetached(fuselage));
    EXPECT_TRUE(plane.instance.IsNodeKept("Fuselage"));
    // One of the two wings stays with the carcass.
    const bool leftKept = plane.instance.IsNodeKept("WingL");
    EXPECT_NE(leftKept, plane.instance.IsNodeKept("WingR"));
    EXPECT_FALSE(plane.IsDetached(leftKept ? left : right));
    // The tail is a large piece (2 x 2 x 2 = 8 > 1) and no large piece is picked.
    EXPECT_FALSE(plane.IsDetached(tail));
    // Small bits come off with the percentage: about half.
    int32_t bits = 0;
    for (int32_t i = tail + 1; i < tail + 401; ++i)
        bits += plane.IsDetached(i) ? 1 : 0;
    EXPECT_GT(bits, 160);
    EXPECT_LT(bits, 240);
    // Thrown outwards on one of six horizontal headings, at 24 to 28 plus the upward kick.
    for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
    {
        const float horizontal = std::sqrt(chunk->m_velocity.x * chunk->m_velocity.x +
                                           chunk->m_velocity.z * chunk->m_velocity.z);
        EXPECT_GE(horizontal, 24.0f - 1e-3f);
        EXPECT_LE(horizontal, 28.0f + 1e-3f);
        EXPECT_NEAR(-15.0f, chunk->m_acceleration.y, 0.0f);
    }
}

TEST_F(PlaneChunkManagerTest, OctopusPicksLargePiecesAmongTheLargest)
{
    TestPlane plane(1);
    const int32_t largest = plane.AddPart("Big", maVector3D(0.0f, 0.0f, 0.0f), 4.0f);
    const int32_t protectedPart = plane.AddPart("Body", maVector3D(5.0f, 0.0f, 0.0f), 3.0f);
    const int32_t third = plane.AddPart("Mid", maVector3D(-5.0f, 0.0f, 0.0f), 2.0f);
    const int32_t small = plane.AddPart("Small", maVector3D(0.0f, 5.0f, 0.0f), 1.5f);
    plane.Register();
    cnOctopusDeathSettings settings;
    settings.LargeChunkMaxPieces = 1;  // picks among the 3 largest
    settings.SmallChunkPercentage = 1.0f;
    settings.CarcassAlwaysContains.push_back(crString("Body"));
    manager->SetOctopusSettings(&settings);
    manager->BreakApart(1, cnBreakApartDeath{1, maVector3D(0.0f, 0.0f, 0.0f), 400.0f});
    EXPECT_FALSE(plane.IsDetached(protectedPart));
    EXPECT_FALSE(plane.IsDetached(small));  // 3.375 > LargeChunkVolume, not among the picks
    // At most one pick, and only from the largest three.
    EXPECT_LE(int32_t(plane.IsDetached(largest)) + int32_t(plane.IsDetached(third)), 1);
}

TEST_F(PlaneChunkManagerTest, BreakApartSelectsThroughThePartHierarchy)
{
    TestPlane plane(1);
    const int32_t body = plane.AddPart("body", maVector3D(0.0f, 0.0f, 0.0f), 0.5f);
    const int32_t wing = plane.AddPart("wing", maVector3D(10.0f, 0.0f, 0.0f), 0.5f, uint16_t(body));
    const int32_t tip = plane.AddPart("tip", maVector3D(20.0f, 0.0f, 0.0f), 0.5f, uint16_t(wing));
    // Two parts that name each other as parent do not hang the walk.
    plane.AddPart("loopA", maVector3D(-30.0f, 0.0f, 0.0f), 0.5f, 4);
    plane.AddPart("loopB", maVector3D(-40.0f, 0.0f, 0.0f), 0.5f, 3);
    plane.Register();
    cnOctopusDeathSettings settings;
    manager->SetOctopusSettings(&settings);
    manager->BreakApart(1, cnBreakApartDeath{0, maVector3D(10.0f, 0.0f, 0.0f), 4.0f});
    EXPECT_FALSE(plane.IsDetached(body));
    EXPECT_TRUE(plane.IsDetached(wing));
    EXPECT_TRUE(plane.IsDetached(tip));
    EXPECT_EQ(2, manager->GetActiveBasicChunkCount());
    EXPECT_TRUE(plane.instance.IsBroken());

    // A death sphere larger than the model takes every part of every set off the instance.
    TestPlane whole(2);
    whole.AddPart("a", maVector3D(0.0f, 0.0f, 0.0f));
    whole.owner.modelRadius = 1.0f;
    whole.Register();
    manager->BreakApart(2, cnBreakApartDeath{2, maVector3D(0.0f, 0.0f, 0.0f), 4.0f});
    EXPECT_TRUE(whole.IsDetached(0));
}

TEST_F(PlaneChunkManagerTest, ModelChunksGoBackAfterFifteenSecondsUnlessSettled)
{
    twPhysicsSceneManager::CreateInstance();  // no terrain: the ground is at 0
    TestPlane plane(1);
    for (int32_t i = 0; i < 4; ++i)
        plane.AddPart("part", maVector3D(float(i) * 3.0f, 0.0f, 0.0f));
    plane.Register();
    // Settling steps each chunk (0.1 s at a time) until it rests or is 10 s old.
    manager->BreakIntoPieces(1, true, false, true);
    ASSERT_EQ(4, manager->GetActiveBasicChunkCount());
    for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
    {
        EXPECT_TRUE(chunk->m_state == cnBasicModelChunk::State_AtRest || chunk->m_age >= 10.0f);
        EXPECT_NE(cnBasicModelChunk::State_Flying, chunk->m_state);
        EXPECT_NE(0u, chunk->m_flags & cnBasicModelChunk::Flag_Settled);
    }

    TestPlane flying(2);
    flying.AddPart("part", maVector3D(0.0f, 0.0f, 0.0f));
    flying.Register();
    manager->BreakIntoPieces(2, true, false, false);
    ASSERT_EQ(5, manager->GetActiveBasicChunkCount());
    Step(14.9f);
    EXPECT_EQ(5, manager->GetActiveBasicChunkCount());
    Step(0.3f);
    EXPECT_EQ(4, manager->GetActiveBasicChunkCount());
    // Settled chunks stay until everything is released.
    Step(30.0f, 1.0f);
    EXPECT_EQ(4, manager->GetActiveBasicChunkCount());
    manager->ReleaseAll();
    EXPECT_EQ(0, manager->GetActiveBasicChunkCount());
}

TEST_F(PlaneChunkManagerTest, ModelChunkLandsSlidesAndRests)
{
    twPhysicsSceneManager::CreateInstance();
    cnBasicModelChunk chunk;
    maMatrix4x4 world = At(0.0f, 5.0f, 0.0f);
    // Tipped on its side: it turns towards lying flat as it slides.
    cnSimpleRigidBody::RotateBy(&world, maVector3D(0.0f, 0.0f, 1.2f));
    chunk.Init(manager, nullptr, 0, 0, world, maVector3D(-0.5f, -0.5f, -0.5f), maVector3D(0.5f, 0.5f, 0.5f), 1.0f,
               maVector3D(0.0f, 0.0f, 0.0f), maVector3D(6.0f, 0.0f, 0.0f), maVector3D(0.0f, -10.0f, 0.0f));
    chunk.m_flags = cnBasicModelChunk::Flag_Ground;
    int32_t steps = 0;
    while (chunk.m_state == cnBasicModelChunk::State_Flying && steps++ < 100)
        chunk.Update(0.05f);
    ASSERT_EQ(cnBasicModelChunk::State_Sliding, chunk.m_state);
    EXPECT_LE(chunk.GetMatrix().m[3][1] - chunk.m_radius, 0.0f);
    const float tiltBefore = maMatrix4x4_GetAxis(chunk.GetMatrix(), 1).y;
    const float xBefore = chunk.GetMatrix().m[3][0];
    chunk.Update(0.05f);
    EXPECT_EQ(0.0f, chunk.m_velocity.y);
    EXPECT_GT(chunk.GetMatrix().m[3][0], xBefore);
    EXPECT_GT(maMatrix4x4_GetAxis(chunk.GetMatrix(), 1).y, tiltBefore);
    while (chunk.m_state == cnBasicModelChunk::State_Sliding && steps++ < 2000)
        chunk.Update(0.05f);
    EXPECT_EQ(cnBasicModelChunk::State_AtRest, chunk.m_state);
    const maMatrix4x4 rest = chunk.GetMatrix();
    chunk.Update(0.05f);
    EXPECT_EQ(rest.m[3][0], chunk.GetMatrix().m[3][0]);
}

TEST_F(PlaneChunkManagerTest, EffectsFollowTheChunks)
{
    // Effects of one 5 s component each; they outlive the system that runs them.
    const auto fireEffect = TimedEffect("fire", 5.0f), groundEffect = TimedEffect("burning", 5.0f),
               smokeEffect = TimedEffect("smoke", 5.0f);
    const slEffectPrototype &fire = *fireEffect, &ground = *groundEffect, &smoke = *smokeEffect;
    slEffectSystem system{slEffectSystemSettings{1u << 20, 4, 600, 600}};
    manager->SetEffectSystem(&system);
    manager->SetEffects(cnChunkEffects{&fire, &ground, &smoke, nullptr});
    const auto plane = GridPlane(1, 40, 8);
    Explode(1, 400.0f);
    // A fire trail per heading sector used and two smoke trails.
    int32_t fires = 0, smokes = 0;
    for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
    {
        if (chunk->m_trail.IsRunning())
        {
            const bool isFire = chunk->m_trail.GetInstance()->GetPrototype() == &fire;
            fires += isFire ? 1 : 0;
            smokes += isFire ? 0 : 1;
            EXPECT_EQ(isFire ? &ground : nullptr, chunk->m_landedEffect);
        }
    }
    EXPECT_GE(fires, 1);
    EXPECT_LE(fires, 5);
    EXPECT_EQ(2, smokes);
    EXPECT_EQ(uint32_t(fires + smokes), system.GetInstanceCount());
    manager->Update(0.1f);
    for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
    {
        if (chunk->m_trail.IsRunning())
        {
            EXPECT_EQ(chunk->GetMatrix().m[3][0], chunk->m_trail.GetInstance()->GetPosition()[0]);
        }
    }
    // Releasing the chunks lets go of their effects.
    manager->ReleaseAll();
    EXPECT_EQ(0u, system.GetReferenceCount());
}

// The level's effects as the game loads them: a named prototype of one 30 s component per name.
class ChunkLevelEffects
{
public:
    ChunkLevelEffects()
    {
        s_self = this;
        gfxLevelEffectIdsSource source;
        source.lookup = &Lookup;
        gfxEffects_LoadLevelEffectIds(source);
    }
    ~ChunkLevelEffects()
    {
        gfxEffects_UnloadLevelEffectIds();
        s_self = nullptr;
    }
    ChunkLevelEffects(const ChunkLevelEffects&) = delete;
    ChunkLevelEffects& operator=(const ChunkLevelEffects&) = delete;

    static std::string NameOf(const slEffectHandle& handle)
    {
        return handle.IsRunning() ? handle.GetInstance()->GetPrototype()->GetName() : "";
    }

private:
    static slEffectPrototype* Lookup(const char* name, bool)
    {
        std::unique_ptr<slEffectPrototype>& made = s_self->m_prototypes[name];
        if (made == nullptr)
            made = TimedEffect(name, 30.0f);
        return made.get();
    }

    static ChunkLevelEffects* s_self;
    std::map<std::string, std::unique_ptr<slEffectPrototype>> m_prototypes;
};
ChunkLevelEffects* ChunkLevelEffects::s_self = nullptr;

// The mission's chunk effects come from the level's effect ids: a part that comes off burns or
// smokes as it falls, a burning one leaves a fire where it lands, one that falls into the sea
// splashes. Without the level's effects (or before they are given) parts come off all the same
// and start nothing.
TEST_F(PlaneChunkManagerTest, BrokenOffPartsBurnSmokeAndSplashWithTheLevelsEffects)
{
    enum Death
    {
        GroundCrash,
        WaterCrash,
        Explosion,
    };
    const struct
    {
        const char* name;
        Death death;
        bool levelEffects;
    } cases[] = {
        {"ground crash", GroundCrash, true},
        {"water crash", WaterCrash, true},
        {"explosion", Explosion, true},
        {"ground crash, no effects", GroundCrash, false},
        {"water crash, no effects", WaterCrash, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The collision manager makes the chunk manager and knows the sea (level 0).
        cnPlaneChunkManager::DestroyInstance();
        phyRegisterShapeTests();
        cnTestDatabase database;
        database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
        cnCollisionManager::CreateInstance();
        gfxLevelWater water;
        water.SetSea(c.death == WaterCrash, 0.0f);
        cnCollisionManager::GetInstance()->SetupWater(&water);
        twPhysicsSceneManager::CreateInstance();
        manager = cnPlaneChunkManager::GetInstance();
        ASSERT_NE(nullptr, manager);
        manager->SetOwnerLookup(LookUp);
        manager->SetBoxTest(TouchesSurface);
        slEffectSystem system{slEffectSystemSettings{1u << 22, 4, 1200, 1200}};
        manager->SetEffectSystem(&system);
        {
            auto level = c.levelEffects ? std::make_unique<ChunkLevelEffects>() : nullptr;
            gfxPlaneEffects_SetChunkEffects();

            const auto plane = GridPlane(1, 300, 20);
            if (c.death == Explosion)
                Explode(1, 1e6f);
            else
                manager->BreakIntoPieces(1, false, c.death == WaterCrash, false);
            const std::vector<cnBasicModelChunk*>& chunks = manager->GetActiveBasicChunks();
            ASSERT_GT(chunks.size(), 20u);

            // Coming off: a fire or a smoke trail (never in water); the fire will burn on the ground.
            int32_t fires = 0, smokes = 0;
            for (const cnBasicModelChunk* chunk : chunks)
            {
                const std::string trail = ChunkLevelEffects::NameOf(chunk->m_trail);
                fires += trail == "plane_death_medium" ? 1 : 0;
                smokes += trail == "plane_debrissmoke_medium" ? 1 : 0;
                EXPECT_TRUE(trail.empty() || trail == "plane_death_medium" || trail == "plane_debrissmoke_medium") << trail;
                EXPECT_EQ(trail == "plane_death_medium", chunk->m_landedEffect != nullptr);
                if (chunk->m_landedEffect != nullptr)
                {
                    EXPECT_STREQ("firestorm_2", chunk->m_landedEffect->GetName());
                }
            }
            const bool trails = c.levelEffects && c.death != WaterCrash;
            EXPECT_EQ(trails, fires > 0);
            EXPECT_EQ(trails, smokes > 0);
            if (c.death == Explosion && c.levelEffects)
            {
                // One fire per heading sector the pieces went, two smokes on pieces without one.
                EXPECT_LE(fires, 5);
                EXPECT_EQ(2, smokes);
            }

            // Down: the burning ones burn where they came to the ground, the others went into the water.
            Step(6.0f);
            int32_t burning = 0, splashes = 0;
            for (const cnBasicModelChunk* chunk : chunks)
            {
                EXPECT_FALSE(chunk->m_trail.IsRunning());
                const std::string landed = ChunkLevelEffects::NameOf(chunk->m_landed);
                const std::string splash = ChunkLevelEffects::NameOf(chunk->m_splash);
                burning += landed == "firestorm_2" ? 1 : 0;
                splashes += splash == "plane_waterdeathimpact" ? 1 : 0;
                if (chunk->m_landed.IsRunning())
                {
                    EXPECT_EQ(chunk->GetMatrix().m[3][0], chunk->m_landed.GetInstance()->GetPosition()[0]);
                }
                // The splash stays on the sea while the part sinks below it.
                if (chunk->m_splash.IsRunning())
                {
                    EXPECT_EQ(0.0f, chunk->m_splash.GetInstance()->GetPosition()[1]);
                    EXPECT_LT(chunk->GetMatrix().m[3][1], -1.0f);
                }
            }
            EXPECT_EQ(fires, burning);
            EXPECT_EQ(c.levelEffects && c.death == WaterCrash ? int32_t(chunks.size()) : 0, splashes);
            EXPECT_EQ(uint32_t(burning + splashes), system.GetReferenceCount());
            manager->ReleaseAll();
            EXPECT_EQ(0u, system.GetReferenceCount());
        }
        // The level's ids went: what the manager holds is what the loader leaves it at unload.
        manager->SetEffects(cnChunkEffects{});
        cnCollisionManager::DestroyInstance();
        twPhysicsSceneManager::DestroyInstance();
        manager = nullptr;
    }
}

// The effects are looks only: a break-up whose effects the system cannot run (no room for one)
// throws its parts exactly as one whose effects all run, with the same parts given the trails.
TEST_F(PlaneChunkManagerTest, AFullEffectSystemLeavesThePartsFlightAlone)
{
    const auto fire = TimedEffect("fire", 5.0f), ground = TimedEffect("burning", 5.0f), smoke = TimedEffect("smoke", 5.0f);
    struct Throw
    {
        std::vector<maMatrix4x4> matrices;
        std::vector<slEffectID> trails;
        uint32_t running = 0;
    };
    auto breakUp = [&](uint32_t capacity) {
        manager->ReleaseAll();
        cnPlaneChunkManager::DestroyInstance();
        manager = cnPlaneChunkManager::CreateInstance();
        manager->SetOwnerLookup(LookUp);
        manager->SetBoxTest(TouchesSurface);
        slEffectSystem system{slEffectSystemSettings{1u << 20, 4, capacity, capacity}};
        manager->SetEffectSystem(&system);
        manager->SetEffects(cnChunkEffects{fire.get(), ground.get(), smoke.get(), nullptr});
        const auto plane = GridPlane(1, 60, 10);
        Explode(1, 1e6f);
        Step(1.0f);
        Throw result;
        result.running = system.GetReferenceCount();
        for (const cnBasicModelChunk* chunk : manager->GetActiveBasicChunks())
        {
            result.matrices.push_back(chunk->GetMatrix());
            result.trails.push_back(chunk->m_trailEffect);
        }
        manager->ReleaseAll();
        return result;
    };
    const Throw roomy = breakUp(600);
    const Throw full = breakUp(0);
    EXPECT_GT(roomy.running, 2u);
    EXPECT_EQ(0u, full.running);
    ASSERT_EQ(roomy.matrices.size(), full.matrices.size());
    EXPECT_EQ(roomy.trails, full.trails);
    for (size_t i = 0; i < roomy.matrices.size(); ++i)
        EXPECT_EQ(0, std::memcmp(&roomy.matrices[i], &full.matrices[i], sizeof(maMatrix4x4))) << i;
}

TEST_F(PlaneChunkManagerTest, HitLocationBreakOffGoesThroughTheEffectsHandler)
{
    auto plane = PlaneWithChunks(1);
    gfxPlaneEffectsListener::CreateInstance();
    gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(1);
    twLogCapture log;
    // Chunk 2 (mask 512) and a bit past the chunk numbers.
    EXPECT_TRUE(cnPlaneChunks_DetachHitLocationChunks(1, (1u << 2) | (1u << 30), false, true));
    EXPECT_EQ(1u << 2, handler->GetDetachedChunks());
    EXPECT_NE(nullptr, manager->GetEntityChunkSlots(1)[2].chunk);
    EXPECT_NE(std::string::npos, log.Text().find("ignored"));
    // Once per life.
    EXPECT_FALSE(cnPlaneChunks_DetachHitLocationChunks(1, 1u << 2, false, true));
    // No handler: nothing comes off.
    EXPECT_FALSE(cnPlaneChunks_DetachHitLocationChunks(7, 1u << 2, false, true));
    gfxPlaneEffectsListener::DestroyInstance();
}

// The handler's detachment by mask: structural-only passes only the structural chunk types
// (2, 5, 6, 7, 8, 9, 23, 24); the answer says whether anything came off.
TEST_F(PlaneChunkManagerTest, DetachChunksKeepsToTheStructuralSetWhenAsked)
{
    auto plane = PlaneWithChunks(1);
    const struct
    {
        uint32_t mask;
        bool structuralOnly;
        bool cameOff;
        uint32_t detached;
    } cases[] = {
        {0x0u, false, false, 0x0u},
        {0x2u, true, false, 0x0u},  // chunk 1 is not structural
        {0x2u, false, true, 0x2u},
        {0x4u, true, true, 0x4u},   // chunk 2 is
        {0x6u, true, true, 0x4u},
        {0x6u, false, true, 0x6u},
        {0x1u, false, false, 0x0u}, // chunk 0 has no nodes to come off
        {0x8u, false, false, 0x0u}, // no chunk 3 on this plane
    };
    for (const auto& c : cases)
    {
        manager->ReleaseAll();
        gfxPlaneEffectsListener::CreateInstance();
        gfxPlaneEffectsHandler* handler = gfxPlaneEffectsListener::GetInstance()->CreateHandler(1);
        EXPECT_EQ(handler->DetachChunks(c.mask, 1, c.structuralOnly, 0u), c.cameOff) << c.mask << c.structuralOnly;
        EXPECT_EQ(handler->GetDetachedChunks(), c.detached) << c.mask << c.structuralOnly;
        // Nothing started: no fire asked for.
        EXPECT_EQ(handler->GetChunkFireCount(), 0);
        gfxPlaneEffectsListener::DestroyInstance();
    }
}

TEST_F(PlaneChunkManagerTest, DamagedHitLocationDetachesItsChunkOnce)
{
    auto plane = PlaneWithChunks(1);
    gfxPlaneEffectsListener::CreateInstance();
    gfxPlaneEffectsListener::GetInstance()->CreateHandler(1);
    gfxPlaneEffectsListener::GetInstance()->CreateHandler(2);
    cnHitLocationTemplate wingTemplate;
    wingTemplate.MaxHealth = 100.0f;
    wingTemplate.DetachChunkThreshold = 0.5f;
    wingTemplate.DetachChunkType = 1u << 2;

    struct Case
    {
        aiEntityType type;
        bool detaches;
    };
    const Case cases[] = {{aiEntityType_ComplexAIAircraft, true}, {aiEntityType_PlayerAircraft, false}};
    for (const Case& c : cases)
    {
        manager->ReleaseAll();
        aiEntity entity;
        entity.entityID = 1;
        entity.type = c.type;
        entity.currentType = c.type;
        cnHitLocation wing(&wingTemplate);
        wing.SetEntityHealth(100.0f, 100.0f);
        // Above the threshold: nothing comes off.
        wing.ApplyDamage(&entity, 40.0f, false);
        EXPECT_EQ(0, manager->GetActivePlaneChunkCount());
        // Crossing it (the answer either way): the chunk comes off, not from the player's aircraft.
        EXPECT_TRUE(wing.ApplyDamage(&entity, 20.0f, false)) << int(c.type);
        EXPECT_EQ(c.detaches ? 1 : 0, manager->GetActivePlaneChunkCount());
        // Healed and crossing again in the same life: it does not come off twice.
        wing.SetEntityHealth(100.0f, 100.0f);
        wing.ApplyDamage(&entity, 60.0f, true);
        EXPECT_EQ(c.detaches ? 1 : 0, manager->GetActivePlaneChunkCount());
    }
    gfxPlaneEffectsListener::DestroyInstance();
}

TEST_F(PlaneChunkManagerTest, DrawChoosesChunksWithinTheDrawDistance)
{
    TestPlane plane(1);
    plane.AddPart("near", maVector3D(10.0f, 0.0f, 0.0f));
    plane.AddPart("far", maVector3D(9000.0f, 0.0f, 0.0f));
    plane.Register();
    manager->BreakIntoPieces(1, true, false, false);
    const float saved = gfxSwarmActorPlane_GetDrawDistance();
    gfxSwarmActorPlane_SetDrawDistance(1000.0f);
    // No node draws given: the choice is made, nothing drawn.
    EXPECT_EQ(manager->Draw(cnChunkNodeDrawers{}), 0);
    EXPECT_EQ(1u, manager->GetDrawList().size());
    gfxSwarmActorPlane_SetDrawDistance(saved);
}
}  // namespace
