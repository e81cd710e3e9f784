/*
 * Exercises a population of clouds: its capacity and bounds, the frame update with its sorting,
 * tiling and culling, the queries along a segment, the frame statistics and the in-place images.
 * The fixture brings up a null device and the matrix stack, and its Build makes the population
 * that the tests read through slots, tile lists and queue keys. A frame goes through CloudUpdate,
 * which sets the view before it updates; this may move clouds and reorder the slots, so a slot
 * index need not mean the same cloud afterwards. The image tests write a population out, resolve
 * the bytes again and compare the answers of both. Control flags and frame statistics are globals,
 * so tests set them before relying on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "InPlaceData/CR_InPlaceData.h"
#include "Memory/MEM_PoolTable.h"
#include "PM_TestSupport.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "SL_CloudTestSupport.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "SL_SortedRenderPhase.h"
#include "String/CR_Endian.h"
#include "TW_TestSupport.h"

namespace
{
// The box is 20 by 10 by 20 around the position. A segment along x through the centre passes the
// one metaball at a squared distance of 1, inside its squared radius of 4, and the tests expect an
// opacity of 1.5 for it. With no particles the cloud gets no group.
twCloudSpec CloudAt(float x, float y, float z, std::vector<maVector3D> particles = {})
{
    twCloudSpec spec;
    spec.position = maVector3D(x, y, z);
    spec.boxSize = maVector3D(20, 10, 20);
    spec.metaballs = {maVector3D(0, 1, 0)};
    spec.weight = 2.0f;
    spec.radiusSq = 4.0f;
    spec.particles = std::move(particles);
    return spec;
}

class CloudsPopulationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        pmMatrixStack_Startup(16);
        // The flags are global and some tests change them, so they are set to 7 both before and
        // after each test.
        slClouds_ControlFlags = 7;
    }
    void TearDown() override
    {
        // The module must let go of the population before it is destroyed, or its current
        // population would be a freed one. The device goes last, after the population and the
        // matrix stack.
        slClouds_DeactivatePopulation();
        slCloudsPopulation::Destroy(m_population);
        pmMatrixStack_Shutdown();
        m_device.reset();
        slClouds_ControlFlags = 7;
    }

    // Replaces m_population without destroying the previous one, so a test that builds twice has
    // to destroy the first itself. Clouds are added after Initialise, and each must fit in the
    // capacity or the expectation fails. The returned pointer stays the fixture's to destroy.
    slCloudsPopulation* Build(const std::vector<twCloudSpec>& clouds, bool tiling, uint32_t capacity = 8)
    {
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = capacity;
        m_population = slCloudsPopulation::Create(parameters);
        m_population->Initialise();
        m_population->SetTileIndefinitely(tiling);
        for (const twCloudSpec& spec : clouds)
            EXPECT_TRUE(m_population->AddCloud(twMakeCloud(spec)));
        return m_population;
    }

    // A key holds the slot index in its upper 16 bits and the tile in its lower 16: slot 2 in tile
    // 0 is 2 << 16 = 131072. Masking a key with 0xffff therefore gives its tile.
    std::vector<int32_t> Keys() const
    {
        std::vector<int32_t> keys;
        m_population->GetQueueKeys(&keys);
        return keys;
    }

    std::unique_ptr<pmTestControl> m_device;
    slCloudsPopulation* m_population = nullptr;
};
}  // namespace

TEST_F(CloudsPopulationTest, ParametersAndNewSlots)
{
    const slCloudsPopulationParameters d = slCloudsPopulationParameters::MakeDefault();
    EXPECT_EQ(d.capacity, 100u);
    EXPECT_EQ(d.baseHeight, 1500.0f);
    EXPECT_FLOAT_EQ(d.carried[15], 3230.0f);
    EXPECT_EQ(d.offlineCloud[3], 15);
    Build({CloudAt(0, 0, 0)}, false, 3);
    EXPECT_EQ(m_population->GetCapacity(), 3u);
    // One cloud was added to three slots, so slots 1 and 2 are still empty and show the values
    // that a new slot starts with.
    const slCloudsSlot& a = m_population->GetSlot(1);
    const slCloudsSlot& b = m_population->GetSlot(2);
    EXPECT_EQ(a.depth, -1.0f);
    EXPECT_EQ(a.tiles[0].impostorSlot, -1);
    // Nine consecutive impostor ids per slot.
    EXPECT_EQ(a.tiles[8].impostorId, a.tiles[0].impostorId + 8);
    // Ids run on from slot to slot without a gap: tile 4 of slot 2 is 9 + 4 = 13 past tile 0 of
    // slot 1.
    EXPECT_EQ(b.tiles[0].impostorId, a.tiles[0].impostorId + 9);
    EXPECT_EQ(slCloudsPopulation::GetTileOffset(2, maVector3D(10, 0, 20)).z, 20.0f);
    EXPECT_EQ(slCloudsPopulation::GetTileOffset(6, maVector3D(10, 0, 20)).x, -10.0f);
    // Tiles run from 0 to 8, so 9 is outside the range and gets no offset in x.
    EXPECT_EQ(slCloudsPopulation::GetTileOffset(9, maVector3D(10, 0, 20)).x, 0.0f);
}

TEST_F(CloudsPopulationTest, AFullPopulationRefusesAndStaysAsItWas)
{
    Build({CloudAt(0, 0, 0), CloudAt(100, 0, 50)}, false, 2);
    slCloud* extra = twMakeCloud(CloudAt(900, 0, 900));
    EXPECT_FALSE(m_population->AddCloud(extra));
    EXPECT_EQ(m_population->GetCount(), 2u);
    // Bounds: the first cloud's box grown by the second's position only.
    EXPECT_EQ(m_population->GetBoundsMin().x, -10.0f);
    // The second cloud's box would reach 110, but only its position, 100, counts. In z the range
    // is -10 .. 50, which gives the extent of 60 below.
    EXPECT_EQ(m_population->GetBoundsMax().x, 100.0f);
    EXPECT_EQ(m_population->GetExtent().z, 60.0f);
    // A refused cloud stays with the caller, which has to destroy it.
    slCloud::Destroy(extra);
}

TEST_F(CloudsPopulationTest, WithoutTilingOnlyTileZeroIsProcessedQueuedAndDrawn)
{
    // The clouds are added out of depth order, so the order found after the update comes from the
    // sort and not from the calls.
    Build({CloudAt(0, 0, 100), CloudAt(0, 0, 300), CloudAt(0, 0, 200)}, false);
    CloudUpdate(m_population, CloudCameraAt(maVector3D(0, 0, 0), 0, 1, true));
    ASSERT_EQ(m_population->GetTileOrderCount(), 1u);
    EXPECT_EQ(m_population->GetTileOrder()[0], 0u);
    EXPECT_EQ(m_population->GetTileListCount(0), 3u);
    for (int32_t t = 1; t < 9; ++t)
        EXPECT_EQ(m_population->GetTileListCount(t), 0u) << t;
    // The slot records themselves are sorted, farthest first.
    EXPECT_EQ(m_population->GetSlot(0).cloud->GetPosition().z, 300.0f);
    EXPECT_EQ(m_population->GetSlot(1).cloud->GetPosition().z, 200.0f);
    EXPECT_EQ(m_population->GetSlot(2).cloud->GetPosition().z, 100.0f);
    for (uint32_t s = 0; s < 3; ++s)
        for (int32_t t = 1; t < 9; ++t)
            EXPECT_EQ(m_population->GetSlot(s).visible[t], 0u);
    // The keys follow the sorted slots, so the farthest cloud is queued first.
    EXPECT_EQ(Keys(), (std::vector<int32_t>{0 << 16, 1 << 16, 2 << 16}));

    slSortedRenderPhase phase;
    phase.Init(16, slSortMode_FarToNear);
    const CloudCamera camera = CloudCameraAt(maVector3D(0, 0, 0), 0, 1, true);
    phase.SetView(camera.planes, maVector3D(0, 0, 0));
    m_population->QueueVisibleClouds(&phase);
    EXPECT_EQ(phase.GetCount(), 3u);
    // The draw counter runs on from earlier draws, so the test compares it with its value before
    // rendering. The draws happen in Render; queueing only fills the phase.
    const uint32_t drawn = slClouds_GetFullCloudDraws();
    phase.Render();
    EXPECT_EQ(slClouds_GetFullCloudDraws(), drawn + 3);
}

TEST_F(CloudsPopulationTest, WithTilingACloudPastTheWindowMovesToTheFarEdgeAtOnce)
{
    Build({CloudAt(0, 0, 0), CloudAt(1000, 0, 1000)}, true);
    // The extent is 1010 (the first cloud's box, then the second's position): window x 95 .. 1105,
    // z -5 .. 1005; the first cloud is 95 short of it in x.
    CloudUpdate(m_population, CloudCameraAt(maVector3D(600, 0, 500), 0, 1, false));
    const slCloud* moved = m_population->GetSlot(0).cloud.Get();
    // The cloud moves by one whole extent, 0 + 1010, which lies inside the window. Its bounds and
    // inverse transform must move with it: the box now starts at 1010 - 10 = 1000 and the inverse
    // moves by -1010.
    EXPECT_EQ(moved->GetPosition().x, 1010.0f);
    EXPECT_EQ(moved->GetPosition().z, 0.0f);
    EXPECT_EQ(moved->GetWorldBounds().min.x, 1000.0f);
    EXPECT_EQ(moved->GetInverseWorldTransform().m[3][0], -1010.0f);
    const slCloud* kept = m_population->GetSlot(1).cloud.Get();
    EXPECT_EQ(kept->GetPosition().x, 1000.0f);
    EXPECT_EQ(kept->GetPosition().z, 1000.0f);
}

// Far from the window a cloud comes back in one step; a zero extent never wraps.
TEST_F(CloudsPopulationTest, WrappingReachesFarWindowsAndLeavesAFlatPopulationAlone)
{
    Build({CloudAt(0, 0, 0), CloudAt(1000, 0, 0)}, true);
    CloudUpdate(m_population, CloudCameraAt(maVector3D(1e6f + 300.0f, 0, 0), 0, 1, false));
    // The extent in x is 1010 and the camera stands at 1000300. The cloud from x 0 moves 990
    // extents to 999900, and the one from x 1000 moves 989 extents to 999890. Both land within 500
    // of the camera, so the check holds whichever of them the sort puts in slot 0.
    const float x = m_population->GetSlot(0).cloud->GetPosition().x;
    EXPECT_GE(x, 1e6f + 300.0f - 500.0f);
    EXPECT_LE(x, 1e6f + 300.0f + 500.0f);
    // Extent z is the box's 20 units: z stays in its window too.
    EXPECT_EQ(m_population->GetSlot(0).cloud->GetPosition().z, 0.0f);
}

TEST_F(CloudsPopulationTest, OuterTilesDropCloudsBeyondTheViewRangeAndTileZeroComesLast)
{
    Build({CloudAt(0, 0, 500), CloudAt(1000, 0, 1500)}, true);
    CloudUpdate(m_population, CloudCameraAt(maVector3D(0, 0, 0), 0, 1, false), 50.0f);
    EXPECT_EQ(m_population->GetView()->viewRange, 50.0f);
    // Indexed by tile. The extent in z is 1500 - 490 = 1010, so tile 2 puts this cloud at z 1510,
    // past the range of 50, and it is dropped. Tile 0 shows it although it is 500 ahead of the
    // camera, since the view range does not drop clouds there.
    const uint32_t expected[9] = {1, 0, 0, 0, 1, 1, 1, 0, 0};
    const slCloudsSlot& slot = m_population->GetSlot(0);
    ASSERT_EQ(slot.cloud->GetPosition().z, 500.0f);
    for (int32_t t = 0; t < 9; ++t)
        EXPECT_EQ(slot.visible[t], expected[t]) << "tile " << t;

    ASSERT_EQ(m_population->GetTileOrderCount(), 9u);
    const uint32_t* order = m_population->GetTileOrder();
    EXPECT_EQ(order[8], 0u);
    // The test leaves the order among the outer tiles open, so they are sorted before the
    // comparison, which checks that each occurs exactly once.
    std::vector<uint32_t> outer(order, order + 8);
    std::sort(outer.begin(), outer.end());
    EXPECT_EQ(outer, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // The queue follows the tile order: tile 0's clouds come last.
    const std::vector<int32_t> keys = Keys();
    ASSERT_GE(keys.size(), 2u);
    // Both clouds are visible in tile 0, so the last two keys belong to it and the ones before
    // them belong to outer tiles.
    EXPECT_EQ(keys.back() & 0xffff, 0);
    EXPECT_EQ(keys[keys.size() - 2] & 0xffff, 0);
    for (size_t i = 0; i + 2 < keys.size(); ++i)
        EXPECT_NE(keys[i] & 0xffff, 0);
}

TEST_F(CloudsPopulationTest, ACloudOutsideTheFrustumIsNeitherSortedNorQueued)
{
    const std::vector<maVector3D> particles = {maVector3D(0, 0, -1), maVector3D(0, 0, 1)};
    Build({CloudAt(0, 0, -500, particles), CloudAt(0, 0, 500, particles)}, false);
    // The particle sort below fills index buffers, so the device resources are made before the
    // update.
    m_population->CreateDeviceResources();
    CloudUpdate(m_population, CloudCameraAt(maVector3D(0, 0, 0), 0, 1, true));
    // Sorted by depth: the visible cloud first.
    const slCloudsSlot& seen = m_population->GetSlot(0);
    const slCloudsSlot& behind = m_population->GetSlot(1);
    ASSERT_EQ(behind.cloud->GetPosition().z, -500.0f);
    EXPECT_EQ(behind.visible[0], 0u);
    EXPECT_EQ(behind.cloud->GetGroup(0)->GetIndexCount(), 0u);
    // The sort direction is still zero because the particles of a culled cloud were not sorted;
    // its group has no indices either.
    EXPECT_EQ(behind.sortDirection.z, 0.0f);
    EXPECT_EQ(seen.visible[0], 1u);
    // Each particle is a quad of two triangles, six indices, so two particles give 12.
    EXPECT_EQ(seen.cloud->GetGroup(0)->GetIndexCount(), 12u);
    EXPECT_EQ(Keys(), (std::vector<int32_t>{0}));
    m_population->ReleaseDeviceResources();
}

TEST_F(CloudsPopulationTest, ParticlesResortOnlyBelowDotPointNineNine)
{
    Build({CloudAt(0, 0, 500, {maVector3D(0, 0, -1), maVector3D(0, 0, 1)})}, false);
    m_population->CreateDeviceResources();
    const slCloudParticleGroup* group = m_population->GetSlot(0).cloud->GetGroup(0);
    // The new direction is compared with that of the last sort, not of the last frame. At 0.1 the
    // cosine is 0.995 and the order is kept. At 0.2 it is 0.980 against the sort at 0 and the
    // particles are sorted again, though the turn since the last frame was only 0.1. At 0.25 it is
    // 0.999 against the sort at 0.2, and going back to 0 gives 0.980 once more.
    const struct
    {
        float angle;
        bool sorts;
    } turns[] = {{0.0f, true}, {0.1f, false}, {0.2f, true}, {0.25f, false}, {0.0f, true}};
    for (const auto& turn : turns)
    {
        const pmIndexBuffer* before = group->GetIndexBuffer(0);
        CloudUpdate(m_population, CloudCameraAt(maVector3D(0, 0, 0), std::sin(turn.angle), std::cos(turn.angle), false));
        // A sort shows as a different index buffer in the group; an unchanged pointer means that
        // the earlier order is still in use.
        EXPECT_EQ(group->GetIndexBuffer(0) != before, turn.sorts) << turn.angle;
    }
    m_population->ReleaseDeviceResources();
}

TEST_F(CloudsPopulationTest, OpacityAndVolumesCrossedAlongASegment)
{
    Build({}, false);
    EXPECT_EQ(m_population->OpacityThroughLine(maVector3D(-1e5f, 0, 0), maVector3D(1e5f, 0, 0)), 0.0f);
    EXPECT_EQ(m_population->CountVolumesCrossed(maVector3D(-1e5f, 0, 0), maVector3D(1e5f, 0, 0)), 0);
    // Build below overwrites the pointer, so the empty population has to go first.
    slCloudsPopulation::Destroy(m_population);

    Build({CloudAt(100, 0, 0), CloudAt(300, 0, 0)}, false);
    // The second cloud twice as big: its density is not asked for.
    slCloud* scaled = m_population->GetSlot(1).cloud.Get();
    maMatrix4x4 world = {{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {300, 0, 0, 1}}};
    scaled->SetWorldTransform(world);
    twLogCapture log;
    // The segment crosses both clouds, but the scaled one is logged and adds nothing, which leaves
    // the 1.5 of the first.
    EXPECT_FLOAT_EQ(m_population->OpacityThroughLine(maVector3D(0, 0, 0), maVector3D(400, 0, 0)), 1.5f);
    EXPECT_NE(log.Text().find("slCloudsPopulation::OpacityThroughLine(): Arbitrarily-aligned clouds not supported"),
              std::string::npos);
    // Counting has no such limit and includes the scaled cloud. Its box begins at 300 - 20 = 280,
    // so the segment that ends at 200 crosses only the first, and the one at height 50 passes
    // above both.
    EXPECT_EQ(m_population->CountVolumesCrossed(maVector3D(0, 0, 0), maVector3D(400, 0, 0)), 2);
    EXPECT_EQ(m_population->CountVolumesCrossed(maVector3D(0, 0, 0), maVector3D(200, 0, 0)), 1);
    EXPECT_EQ(m_population->CountVolumesCrossed(maVector3D(0, 50, 0), maVector3D(400, 50, 0)), 0);

    // The game's query goes to the current population.
    EXPECT_EQ(slClouds_GetOcclusion(maVector3D(0, 0, 0), maVector3D(200, 0, 0)), 0.0f);
    slClouds_ActivatePopulation(m_population);
    EXPECT_FLOAT_EQ(slClouds_GetOcclusion(maVector3D(0, 0, 0), maVector3D(200, 0, 0)), 1.5f);
    EXPECT_EQ(slClouds_CountVolumesCrossed(maVector3D(0, 0, 0), maVector3D(400, 0, 0)), 2);
    // Deactivating only takes the population away from the module, whose query answers 0 again.
    // The population itself lives on until TearDown destroys it.
    slClouds_DeactivatePopulation();
    EXPECT_EQ(slClouds_GetOcclusion(maVector3D(0, 0, 0), maVector3D(200, 0, 0)), 0.0f);
}

TEST_F(CloudsPopulationTest, FrameStatisticsRingWrapsFourToZero)
{
    Build({CloudAt(0, 0, 100), CloudAt(0, 0, 200)}, false);
    const CloudCamera camera = CloudCameraAt(maVector3D(0, 0, 0), 0, 1, true);
    slClouds_FrameStats = {};
    // The ring has entries 0 to 4. A frame writes its counts to the entry that the index names and
    // then moves the index on, so starting at 3 the two frames below fill entries 3 and 4 and the
    // index wraps to 0.
    slClouds_FrameStats.ring = 3;
    m_population->PrepareFrame(camera.matrix, 20000.0f, camera.planes, camera.projection, nullptr, true);
    EXPECT_EQ(slClouds_FrameStats.cloudsQueued[3], 2u);
    EXPECT_EQ(slClouds_FrameStats.ring, 4u);
    // Not running: no view or update, but the queue and the ring still go on.
    m_population->PrepareFrame(camera.matrix, 20000.0f, camera.planes, camera.projection, nullptr, false);
    EXPECT_EQ(slClouds_FrameStats.cloudsQueued[4], 2u);
    EXPECT_EQ(slClouds_FrameStats.ring, 0u);
    // The text is made from the entry that the index names, so the index goes back to 4, where two
    // clouds were counted.
    slClouds_FrameStats.ring = 4;
    char text[96];
    slClouds_FormatFrameStats(text, sizeof(text));
    EXPECT_STREQ(text, "Clouds-stats: upd_imp:0, rend_imp:0, rend_clouds:2");
    slClouds_AdvanceFrameStats();
    EXPECT_EQ(slClouds_FrameStats.ring, 0u);
    // Full-cloud queueing off: nothing queued, nothing counted.
    slClouds_ControlFlags = slCloudsControl_QueueImpostors;
    m_population->PrepareFrame(camera.matrix, 20000.0f, camera.planes, camera.projection, nullptr, true);
    EXPECT_EQ(slClouds_FrameStats.cloudsQueued[0], 0u);
}

TEST(CloudsModule, DebugModes)
{
    const struct
    {
        int32_t mode;
        uint32_t before;
        uint32_t after;
        int32_t result;
    } cases[] = {
        {1, 7, 21, 0},                 // clouds only: clear 2, set 16 and 4
        {2, 7 | 16, 3, 1},             // impostors only: clear 16 and 4, set 1 and 2
        {3, 7, 7 | 256, 256},          // toggle the volume boxes
        {3, 7 | 256, 7, 256},
        {4, 7, 7 | 512, 512},          // toggle the impostor frames
        {5, 16 | 256, 135, 4},         // reset event
    };
    // Each case sets the flags itself, so no case depends on what the one before it left. For
    // modes 3 and 4 the result is the toggled bit whether it was switched on or off.
    for (const auto& c : cases)
    {
        slClouds_ControlFlags = c.before;
        EXPECT_EQ(slClouds_SetDebugMode(c.mode), c.result) << c.mode;
        EXPECT_EQ(slClouds_ControlFlags, c.after) << c.mode;
    }
    // No fixture resets the global flags for this test, so it puts them back itself.
    slClouds_ControlFlags = 7;
    EXPECT_EQ(slClouds_GetTileDebugColour(7), 0x004010ffu);
}

// ---------------------------------------------------------------------------
// Images

namespace
{
// The copy reads a word in this machine's byte order and works at offsets that are not aligned for
// a uint32_t.
uint32_t CloudWord(const uint8_t* p)
{
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

struct CloudAnswers
{
    std::vector<float> opacity;
    std::vector<int32_t> crossed;
    std::vector<int32_t> keys;

    // The opacities are compared exactly, without a tolerance: a resolved image has to give the
    // very same floats as the population it came from.
    bool operator==(const CloudAnswers& o) const
    {
        return opacity == o.opacity && crossed == o.crossed && keys == o.keys;
    }
};

// Entry 0 of the answers belongs to the long line and entry i + 1 to slot i. The short segments
// reach 50 to each side of a cloud's centre, well past its half width of 10. Positions are read
// from the population asked, so two populations agree only if their clouds also stand in the same
// slots.
CloudAnswers CloudAsk(const slCloudsPopulation& p)
{
    // Through each cloud (where the frame's wrap has put it), and one long line across them all.
    std::vector<std::pair<maVector3D, maVector3D>> segments = {{maVector3D(-5000, 0, -5000), maVector3D(5000, 0, 5000)}};
    for (uint32_t i = 0; i < p.GetCount(); ++i)
    {
        const maVector3D c = p.GetSlot(i).cloud->GetPosition();
        segments.push_back({maVector3D(c.x - 50, c.y, c.z), maVector3D(c.x + 50, c.y, c.z)});
    }
    CloudAnswers a;
    for (const auto& s : segments)
    {
        a.opacity.push_back(p.OpacityThroughLine(s.first, s.second));
        a.crossed.push_back(p.CountVolumesCrossed(s.first, s.second));
    }
    p.GetQueueKeys(&a.keys);
    return a;
}
}  // namespace

TEST_F(CloudsPopulationTest, AnImageAnswersAsThePopulationItWasWrittenFrom)
{
    const std::vector<maVector3D> particles = {maVector3D(0, 0, 0), maVector3D(1, 2, 3)};
    Build({CloudAt(100, 0, 0, particles), CloudAt(-300, 0, 300), CloudAt(400, 0, 300, particles)}, true, 5);
    CloudUpdate(m_population, CloudCameraAt(maVector3D(50, 0, -200), 0.3f, 1, false));
    const CloudAnswers built = CloudAsk(*m_population);
    ASSERT_FALSE(built.keys.empty());
    // Known values for slots 0 and 1 make sure that the comparisons further down do not merely
    // match empty answers.
    EXPECT_FLOAT_EQ(built.opacity[1], 1.5f);
    EXPECT_EQ(built.crossed[2], 1);

    crInPlaceDataBuilder builder;
    twLogCapture log;
    m_population->WriteInPlace(builder);
    EXPECT_EQ(log.Text(), "");
    uint32_t size = 0, bigSize = 0;
    // One write serves both byte orders; the builder gives out a separate block for each, and the
    // test frees both.
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    uint8_t* big = builder.GetImage(crInPlaceData_BigEndian, &bigSize);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(size, bigSize);

    // The header words at 12 and 16 hold offsets from the start of the image: the root record, and
    // the table that ends the range of record words compared below.
    const uint32_t root = CloudWord(image + 12);
    const uint32_t table = CloudWord(image + 16);
    EXPECT_EQ(CloudWord(big + root + 16), crEndian_Swap32(3u));  // count
    EXPECT_EQ(CloudWord(big + root + 12), crEndian_Swap32(5u));  // capacity
    // Resolving works in place and makes the image itself the population, so the bytes as written
    // are copied first for the comparison with the big-endian image.
    const std::vector<uint8_t> written(image, image + size);
    slCloudsPopulation* loaded = slClouds_ResolvePopulationImage(image, size);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetCount(), 3u);

    // Big-endian: every word of the records is byte-swapped but the vertex bytes, the tile
    // records' flag bytes and the population's tiling flag byte (each word with its padding),
    // which are stored as they are.
    std::vector<bool> kept(size, false);
    for (uint32_t i = 0; i < loaded->GetCapacity(); ++i)
        for (const slCloudsTileRecord& r : loaded->GetSlot(i).tiles)
            kept[size_t(&r.hasImpostor - image)] = true;
    // The resolved groups point into the image, so subtracting its start turns their addresses
    // into image offsets.
    for (uint32_t i = 0; i < loaded->GetCount(); ++i)
        for (uint32_t g = 0; g < loaded->GetSlot(i).cloud->GetGroupCount(); ++g)
        {
            const slCloudParticleGroup* group = loaded->GetSlot(i).cloud->GetGroup(g);
            const size_t first = size_t(group->GetLocalVertexData() - image);
            std::fill(kept.begin() + first, kept.begin() + first + group->GetVertexDataSize(), true);
        }
    constexpr uint32_t k_tilingFlagOffset = 168;
    std::fill(kept.begin() + root + k_tilingFlagOffset, kept.begin() + root + k_tilingFlagOffset + 4, true);
    uint32_t keptWords = 0;
    // The loop steps by words and looks only at the mark of a word's first byte, so a flag byte
    // has to be the first byte of its word to count.
    for (uint32_t at = crInPlaceData_HeaderSize; at + 4 <= table; at += 4)
    {
        const uint32_t l = CloudWord(written.data() + at), b = CloudWord(big + at);
        keptWords += kept[at] ? 1 : 0;
        EXPECT_EQ(b, kept[at] ? l : crEndian_Swap32(l)) << "image offset " << at;
    }
    // One tiling flag, 5 slots of 9 tile flags, and the vertex bytes of two groups with two
    // particles each: 1 + 45 + 2 * 2 * 112 / 4 = 158 words. The total would show a region that was
    // marked twice or missed.
    EXPECT_EQ(keptWords, 1 + 5 * slCloudsPopulation_TileCount + 2 * 2 * k_twCloudVertexBytes / 4);
    EXPECT_TRUE(CloudAsk(*loaded) == built);
    // The next frame goes the same way in both.
    const CloudCamera next = CloudCameraAt(maVector3D(700, 0, 100), -1, 0.2f, false);
    // Both populations take the same camera, so a difference after this frame would come from
    // state that the image failed to carry.
    CloudUpdate(m_population, next);
    CloudUpdate(loaded, next);
    EXPECT_TRUE(CloudAsk(*loaded) == CloudAsk(*m_population));

    // The big-endian image is refused here as it stands; brought back to this machine's order
    // it answers as the population did when written, and its next frame goes the same way.
    {
        twLogCapture refusal;
        EXPECT_EQ(slClouds_ResolvePopulationImage(big, bigSize), nullptr);
        EXPECT_NE(refusal.Text().find("header was incompatible"), std::string::npos);
    }
    // The swap works on the block in place, after which the marker at its start reads in this
    // machine's order and the same bytes can be resolved.
    builder.SwapImage(big, crInPlaceData_BigEndian);
    EXPECT_EQ(std::memcmp(big, "IPD1", 4), 0);
    slCloudsPopulation* bigLoaded = slClouds_ResolvePopulationImage(big, bigSize);
    ASSERT_NE(bigLoaded, nullptr);
    EXPECT_EQ(bigLoaded->GetCount(), 3u);
    EXPECT_EQ(bigLoaded->GetCapacity(), 5u);
    EXPECT_TRUE(CloudAsk(*bigLoaded) == built);
    CloudUpdate(bigLoaded, next);
    EXPECT_TRUE(CloudAsk(*bigLoaded) == CloudAsk(*m_population));
    // The image's groups carry their vertex bytes and make their device objects from them.
    slCloudParticleGroup* group = loaded->GetSlot(0).cloud->GetGroup(0);
    ASSERT_NE(group, nullptr);
    group->CreateVideoObjects();
    ASSERT_NE(group->GetVertexBuffer(), nullptr);
    EXPECT_EQ(std::memcmp(pmVertexBuffer_GetData(group->GetVertexBuffer()), group->GetLocalVertexData(),
                          group->GetVertexDataSize()),
              0);
    // The group lies inside the image, so its device objects must go before the block is freed.
    group->ReleaseVideoObjects();
    // The resolved populations live inside these blocks, so freeing the blocks ends them and they
    // are not passed to slCloudsPopulation::Destroy.
    mem_Free(image);
    mem_Free(big);
}

TEST_F(CloudsPopulationTest, BadImagesAreRefused)
{
    Build({CloudAt(0, 0, 0), CloudAt(100, 0, 0)}, false, 2);
    crInPlaceDataBuilder builder;
    m_population->WriteInPlace(builder);
    uint32_t size = 0;
    uint8_t* image = builder.GetImage(crInPlaceData_LittleEndian, &size);
    ASSERT_NE(image, nullptr);
    // An unharmed copy, from which each attempt below starts, so that exactly one thing is wrong
    // with the image at a time.
    const std::vector<uint8_t> original(image, image + size);
    const uint32_t root = CloudWord(image + 12);

    struct Case
    {
        const char* name;
        uint32_t offset;  // from the root
        uint32_t value;
        const char* message;
    };
    // The population has two slots and nine tiles. A count of 3 and a tile list of 9 exceed the
    // slots, and 9 in the tile order is one past the last tile, 8.
    const Case cases[] = {
        {"count above capacity", 16, 3, "the image holds 3 clouds in 2 slots"},
        {"tile count above capacity", 56, 9, "tile 0 of the image is out of range"},
        {"tile order out of range", 132, 9, "tile 0 of the image is out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::memcpy(image, original.data(), size);
        std::memcpy(image + root + c.offset, &c.value, 4);
        twLogCapture log;
        EXPECT_EQ(slClouds_ResolvePopulationImage(image, size), nullptr);
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
    }
    // A cloud's metaball points laid over its own volumes: each array fits the image, but they
    // overlap.
    std::memcpy(image, original.data(), size);
    {
        // Follows the offsets from the root to the slots, and from the first word of the first
        // slot to its cloud. Giving the metaball points the offset of the volumes makes both
        // arrays start at the same place.
        const uint32_t cloud = CloudWord(image + CloudWord(image + root + 8));
        const uint32_t volumes = CloudWord(image + cloud + 436);
        std::memcpy(image + cloud + 444, &volumes, 4);
        twLogCapture log;
        EXPECT_EQ(slClouds_ResolvePopulationImage(image, size), nullptr);
        EXPECT_NE(log.Text().find("records of the image overlap"), std::string::npos) << log.Text();
    }
    // A cut image never resolves.
    std::memcpy(image, original.data(), size);
    twLogCapture log;
    // Only the size passed in is halved and the bytes stay as written, so the refusal has to come
    // from checking the image against its length.
    EXPECT_EQ(slClouds_ResolvePopulationImage(image, size / 2), nullptr);
    mem_Free(image);
}
