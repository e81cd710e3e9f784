#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Viewport.h"
#include "SL_CloudImpostors.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudTestSupport.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"

namespace
{
constexpr uint64_t k_impSheetBytes = 1024u * 1024u * 4u + 100u;

pmViewport* ImpNoViewport(const pmTargetParameters*, pmViewport* const*, int32_t)
{
    return nullptr;
}

// A null device, the matrix stack and a budget of the given number of sheets (plus one byte,
// since a sheet must fit strictly below what is left).
class CloudImpostorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        pmMatrixStack_Startup(16);
        pmShaderSymbols_Startup(256);
        pmShader_SetLoadHook(pmTestShaderTextHook);
        slClouds_ControlFlags = 7;
        slClouds_ForceRegeneration = false;
        slCloudImpostors_GetSettings() = slCloudImpostorSettings();
    }
    void TearDown() override
    {
        slClouds_DeactivatePopulation();
        if (m_population != nullptr)
            slCloudsPopulation::Destroy(m_population);
        slCloudImpostors::DestroyInstance();
        slCloudImpostors_SetViewportFactory(nullptr);
        slCloudImpostors_GetSettings() = slCloudImpostorSettings();
        slClouds_ControlFlags = 7;
        slClouds_ForceRegeneration = false;
        pmShader_SetLoadHook(nullptr);
        pmShaderSymbols_Shutdown();
        pmMatrixStack_Shutdown();
        m_device.reset();
    }

    slCloudImpostors* MakeImpostors(uint32_t sheets)
    {
        slCloudImpostors_GetSettings().memoryBudget = k_impSheetBytes * sheets + 1;
        return slCloudImpostors::CreateInstance(nullptr, 0);
    }

    // A population of clouds of 20 x 10 x 20 at the positions, current, with impostors.
    slCloudsPopulation* MakePopulation(const std::vector<maVector3D>& positions)
    {
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = uint32_t(positions.size());
        m_population = slCloudsPopulation::Create(parameters);
        m_population->Initialise();
        for (const maVector3D& p : positions)
        {
            twCloudSpec spec;
            spec.position = p;
            spec.boxSize = maVector3D(20, 10, 20);
            EXPECT_TRUE(m_population->AddCloud(twMakeCloud(spec)));
        }
        slClouds_ActivatePopulation(m_population);
        return m_population;
    }

    void Frame(const CloudCamera& camera)
    {
        slClouds_UpdateView(camera.matrix, 20000.0f, camera.planes, camera.projection);
        slClouds_Update();
        slClouds_UpdateImpostors();
    }

    uint32_t RenderedThisFrame() const { return slClouds_FrameStats.impostorsRendered[slClouds_FrameStats.ring % 5]; }
    const slCloudsTileRecord& Record(uint32_t slot) const { return m_population->GetSlot(slot).tiles[0]; }

    std::unique_ptr<pmTestControl> m_device;
    slCloudsPopulation* m_population = nullptr;
};
}  // namespace

// Rectangles come first fit from the 16 x 16 grid; their texture rectangle follows the cells.
TEST_F(CloudImpostorsTest, SlotsComeFirstFitFromTheCellGrid)
{
    slCloudImpostors* impostors = MakeImpostors(1);
    ASSERT_NE(impostors->GetViewport(), nullptr);
    ASSERT_EQ(impostors->GetSheetCount(), 1);
    EXPECT_EQ(impostors->GetSlotCount(), 256);
    const struct
    {
        int32_t wide, high;
        int32_t cell, cellsWide, cellsHigh;
    } cases[] = {
        {1, 1, 0, 1, 1},     // first cell
        {2, 2, 1, 2, 2},     // cells 1, 2, 17, 18
        {1, 1, 3, 1, 1},     // next free cell in row order
        {3, 1, 4, 3, 1},     // rest of row 0
        {0, -4, 7, 1, 1},    // sizes below 1 become 1
        {16, 2, 32, 16, 2},  // rows 2 and 3
    };
    for (const auto& c : cases)
    {
        const int32_t index = impostors->AllocateSlot(c.wide, c.high);
        ASSERT_GE(index, 0) << c.wide << "x" << c.high;
        const slCloudImpostorSlot& slot = impostors->GetSlot(index);
        EXPECT_EQ(slot.sheet, 0);
        EXPECT_EQ(slot.cell, c.cell) << c.wide << "x" << c.high;
        EXPECT_EQ(slot.cellsWide, c.cellsWide);
        EXPECT_EQ(slot.cellsHigh, c.cellsHigh);
        EXPECT_FLOAT_EQ(slot.uMin, float(c.cell % 16) / 16.0f);
        EXPECT_FLOAT_EQ(slot.vMin, float(c.cell / 16) / 16.0f);
        EXPECT_FLOAT_EQ(slot.uMax, float(c.cell % 16 + c.cellsWide) / 16.0f);
        EXPECT_FLOAT_EQ(slot.vMax, float(c.cell / 16 + c.cellsHigh) / 16.0f);
    }
    EXPECT_EQ(impostors->GetSlotsInUse(), 6);
    // Releasing the 2 x 2 block frees its cells for the next request of that size.
    ASSERT_TRUE(impostors->ReleaseSlot(1));
    EXPECT_EQ(impostors->GetSlot(1).sheet, -1);
    EXPECT_EQ(impostors->GetSlotsInUse(), 5);
    const int32_t again = impostors->AllocateSlot(2, 2);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(impostors->GetSlot(again).cell, 1);
}

// A request over 16 cells is clamped; a full sheet needs room in the budget for the next one.
TEST_F(CloudImpostorsTest, ClampsRequestsAndKeepsToTheMemoryBudget)
{
    slCloudImpostors* impostors = MakeImpostors(2);
    const uint64_t used = slCloudImpostors_GetSettings().memoryUsed;
    EXPECT_EQ(used, k_impSheetBytes);
    const int32_t whole = impostors->AllocateSlot(40, 17);
    ASSERT_GE(whole, 0);
    EXPECT_EQ(impostors->GetSlot(whole).cellsWide, 16);
    EXPECT_EQ(impostors->GetSlot(whole).cellsHigh, 16);
    const int32_t second = impostors->AllocateSlot(1, 1);
    ASSERT_GE(second, 0);
    EXPECT_EQ(impostors->GetSlot(second).sheet, 1);
    EXPECT_EQ(impostors->GetSheetCount(), 2);
    EXPECT_EQ(slCloudImpostors_GetSettings().memoryUsed, 2 * k_impSheetBytes);
    // Budget spent: a request that fits no sheet fails.
    EXPECT_EQ(impostors->AllocateSlot(16, 16), -1);
    EXPECT_EQ(impostors->GetSheetCount(), 2);
    // Destruction gives the sheets' bytes back.
    slCloudImpostors::DestroyInstance();
    EXPECT_EQ(slCloudImpostors_GetSettings().memoryUsed, 0u);
    slCloudImpostors_SetMemoryBudgetMB(24);
    EXPECT_EQ(slCloudImpostors_GetSettings().memoryBudget, 24u * 1048576u);
}

TEST_F(CloudImpostorsTest, WithoutViewportEveryAllocationFails)
{
    slCloudImpostors_SetViewportFactory(ImpNoViewport);
    {
        twLogCapture log;
        slCloudImpostors* impostors = MakeImpostors(4);
        EXPECT_EQ(impostors->GetSheetCount(), 0);
        EXPECT_EQ(impostors->AllocateSlot(1, 1), -1);
        EXPECT_EQ(impostors->GetSpriteDecl(), nullptr);
        EXPECT_EQ(impostors->GetSpriteShader(), nullptr);
        EXPECT_EQ(log.Text().find("pmViewport_CreateOffscreen failed"), std::string::npos);
        slCloudImpostors::DestroyInstance();
    }
    twLogCapture log;
    pmViewport* sources[1] = {nullptr};
    slCloudImpostors::CreateInstance(sources, 1);
    EXPECT_NE(log.Text().find("pmViewport_CreateOffscreen failed for cloud imposter gen. If this is a 360 build, its "
                              "likely we don't have enough EDRAM."),
              std::string::npos);
}

TEST_F(CloudImpostorsTest, NullSheetTextureIsRefused)
{
    slCloudImpostors* impostors = MakeImpostors(1);
    twLogCapture log;
    EXPECT_FALSE(impostors->AddNewImposterSheet(nullptr, 100));
    EXPECT_NE(log.Text().find("NULL texture passed to AddNewImposterSheet()! Out of texture memory!"),
              std::string::npos);
    EXPECT_EQ(impostors->GetSheetCount(), 1);
}

// No impostor inside a cloud's enlarged sphere or within 100 units of its centre.
TEST_F(CloudImpostorsTest, NearCamerasGetNoImpostor)
{
    MakeImpostors(4);
    MakePopulation({maVector3D(0, 0, 0)});
    const struct
    {
        const char* name;
        float z;
        bool impostor;
    } cases[] = {
        {"inside the sphere", -5.0f, false},
        {"at 90 units", -90.0f, false},
        {"at exactly 100 units", -100.0f, false},
        {"far", -2000.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Frame(CloudCameraAt(maVector3D(0, 0, c.z), 0, 1, false));
        EXPECT_EQ(Record(0).hasImpostor != 0, c.impostor);
        EXPECT_EQ(Record(0).impostorSlot >= 0, c.impostor);
        EXPECT_EQ(Record(0).rendered != 0, c.impostor);
    }
    // Back inside: the slot goes back to the sheet.
    Frame(CloudCameraAt(maVector3D(0, 0, -50), 0, 1, false));
    EXPECT_EQ(slCloudImpostors::GetInstance()->GetSlotsInUse(), 0);
}

// An impostor is rendered again only when its view has moved on enough (the cloud's enlarged
// sphere has radius 17.25; it takes 6 texels at 2000 units, one cell up to 64).
TEST_F(CloudImpostorsTest, RerendersWhenTheViewMovesOn)
{
    MakeImpostors(4);
    MakePopulation({maVector3D(0, 0, 0)});
    Frame(CloudCameraAt(maVector3D(0, 0, -2000), 0, 1, false));
    ASSERT_TRUE(Record(0).rendered);
    const struct
    {
        const char* name;
        maVector3D eye;
        bool rerender;
    } steps[] = {
        {"same place", maVector3D(0, 0, -2000), false},
        // The near and far centres seen from the eye: 200 units aside they are 0.10 degrees
        // apart, 400 units aside 0.19 degrees.
        {"200 units aside", maVector3D(200, 0, -2000), false},
        {"400 units aside", maVector3D(400, 0, -2000), true},
        {"a little closer", maVector3D(400, 0, -1990), false},
        {"texels grow by more than 16", maVector3D(0, 0, -350), true},
        {"cell size changes", maVector3D(0, 0, -150), true},
        {"eye passes the near centre (other side)", maVector3D(0, 0, 150), true},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.name);
        Frame(CloudCameraAt(s.eye, 0, 1, false));
        EXPECT_EQ(RenderedThisFrame(), s.rerender ? 1u : 0u);
        EXPECT_TRUE(Record(0).rendered);
    }
}

// At most 150 renders a frame; after a device reset every waiting impostor renders at once.
TEST_F(CloudImpostorsTest, PerFrameBudgetAndDeviceReset)
{
    MakeImpostors(4);
    std::vector<maVector3D> positions;
    for (int i = 0; i < 200; ++i)
        positions.push_back(maVector3D(float(i % 20) * 100.0f, 0.0f, float(i / 20) * 100.0f + 3000.0f));
    MakePopulation(positions);
    const CloudCamera camera = CloudCameraAt(maVector3D(1000, 0, -3000), 0, 1, false);
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 150u);
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 50u);
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 0u);
    // Bit 128 re-renders within the budget once.
    slClouds_ControlFlags |= slCloudsControl_RerenderOnce;
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 150u);
    EXPECT_FALSE(slClouds_ControlFlags & slCloudsControl_RerenderOnce);
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 50u);
    // A device reset: all 200 in the next update, then the flag is gone.
    EXPECT_TRUE(slClouds_OnDeviceReset());
    Frame(camera);
    EXPECT_EQ(RenderedThisFrame(), 200u);
    EXPECT_FALSE(slClouds_ForceRegeneration);
}

// Control bit 64 releases every impostor once and clears itself.
TEST_F(CloudImpostorsTest, ReleaseBitFreesEveryImpostorOnce)
{
    slCloudImpostors* impostors = MakeImpostors(4);
    MakePopulation({maVector3D(0, 0, 0), maVector3D(100, 0, 0), maVector3D(-100, 0, 0)});
    const CloudCamera camera = CloudCameraAt(maVector3D(0, 0, -2000), 0, 1, false);
    Frame(camera);
    EXPECT_EQ(impostors->GetSlotsInUse(), 3);
    slClouds_ControlFlags |= slCloudsControl_ReleaseImpostors;
    // Updates off: only the release runs.
    slClouds_ControlFlags &= ~uint32_t(slCloudsControl_UpdateImpostors);
    twLogCapture log;
    slClouds_UpdateImpostors();
    EXPECT_EQ(impostors->GetSlotsInUse(), 0);
    EXPECT_FALSE(slClouds_ControlFlags & slCloudsControl_ReleaseImpostors);
    EXPECT_NE(log.Text().find("!- slCloudsPopulation::Release_AllImpostors_"), std::string::npos);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Record(i).impostorSlot, -1);
    slClouds_ControlFlags |= slCloudsControl_UpdateImpostors;
    Frame(camera);
    EXPECT_EQ(impostors->GetSlotsInUse(), 3);
    EXPECT_EQ(RenderedThisFrame(), 3u);
}

// A full budget leaves the cloud without impostor, drawn in full.
TEST_F(CloudImpostorsTest, FullBudgetDrawsInFull)
{
    slCloudImpostors_GetSettings().memoryBudget = 0;
    slCloudImpostors* impostors = slCloudImpostors::CreateInstance(nullptr, 0);
    EXPECT_EQ(impostors->GetSheetCount(), 0);
    MakePopulation({maVector3D(0, 0, 0)});
    Frame(CloudCameraAt(maVector3D(0, 0, -2000), 0, 1, false));
    EXPECT_EQ(Record(0).impostorSlot, -1);
    EXPECT_FALSE(Record(0).hasImpostor);
    EXPECT_EQ(RenderedThisFrame(), 0u);
}

// Without a population none of the per-frame entries does anything.
TEST_F(CloudImpostorsTest, PerFrameEntriesNeedAPopulation)
{
    slCloudImpostors* impostors = MakeImpostors(1);
    const CloudCamera camera = CloudCameraAt(maVector3D(0, 0, -2000), 0, 1, false);
    slClouds_PrepareFrame(camera.matrix, 1000.0f, camera.planes, camera.projection, nullptr, true);
    Frame(camera);
    EXPECT_EQ(impostors->GetCameraPosition().z, 0.0f);
    EXPECT_EQ(impostors->GetSlotsInUse(), 0);
}

// A cloud the generator writes, 20 x 10 x 20 at (30, 0, 0), with a small puff at its centre and a
// large one near its corner: the quad of the large one (its corners 8 times the square root of 2
// from its centre in the data, 2.4 times that as drawn) reaches past 1.15 times the box's half
// diagonal, and the impostor's sphere still holds every corner of it. The generator keeps the
// reach it measured as it wrote the vertex data, in local data or in a vertex buffer without a
// shadow copy (which nothing reads back), and activation keeps it.
TEST_F(CloudImpostorsTest, TheImpostorCoversTheLargestPuffOfAGeneratedCloud)
{
    slOfflineCloud* source = slOfflineCloud::Create();
    slCloudVolume volume = slCloudVolume::MakeDefault();
    volume.size = maVector3D(20, 10, 20);
    source->AppendVolume(volume);
    source->UpdateBounds();
    maMatrix4x4_MakeTranslation(&source->WorldTransform(), maVector3D(30, 0, 0));
    source->UpdateWorldBounds();
    const struct
    {
        maVector3D position;
        float size, rotation;
    } puffs[] = {{maVector3D(0, 0, 0), 1.0f, 0.0f}, {maVector3D(9, 4, 9), 8.0f, 0.7f}};
    for (const auto& puff : puffs)
    {
        slOfflineCloudParticle p{};
        p.position = puff.position;
        p.size = puff.size;
        p.rotation = puff.rotation;
        p.opacity = 1.0f;
        source->Particles().push_back(p);
    }
    const float reach = 8.0f * std::sqrt(2.0f);
    for (const bool local : {true, false})
    {
        SCOPED_TRACE(local ? "local data" : "vertex buffer");
        slOfflineCloudParticleGroupGen gen(0, source);
        slCloud* cloud = gen.CreateCloud(local, false);
        ASSERT_NE(cloud, nullptr);
        ASSERT_EQ(cloud->GetGroupCount(), 1u);
        EXPECT_EQ(cloud->GetGroup(0)->GetLocalVertexData() != nullptr, local);
        EXPECT_EQ(cloud->GetGroup(0)->MeasurePuffReach() >= 0.0f, local) << "only local data is read back";
        EXPECT_NEAR(cloud->GetPuffReach(), reach, 0.02f);

        MakeImpostors(4);
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = 1;
        m_population = slCloudsPopulation::Create(parameters);
        m_population->Initialise();
        ASSERT_TRUE(m_population->AddCloud(cloud));
        slClouds_ActivatePopulation(m_population);
        EXPECT_NEAR(cloud->GetPuffReach(), reach, 0.02f);

        Frame(CloudCameraAt(maVector3D(30, 0, -2000), 0, 1, false));
        ASSERT_GE(Record(0).impostorSlot, 0);
        const slCloudImpostorSlot& slot = slCloudImpostors::GetInstance()->GetSlot(Record(0).impostorSlot);
        EXPECT_FLOAT_EQ(slot.centre.x, 30.0f);
        EXPECT_FLOAT_EQ(slot.halfWidth, slot.halfHeight);
        // The sprite shader places a puff at 0.85 times its position in the cloud.
        const maVector3D edge(30.0f + 9.0f * 0.85f, 4.0f * 0.85f, 9.0f * 0.85f);
        const float edgeDistance = maVector3D::Length(
            maVector3D(edge.x - slot.centre.x, edge.y - slot.centre.y, edge.z - slot.centre.z));
        const float farthestCorner = edgeDistance + reach * slClouds_SpriteCornerScale;
        EXPECT_GT(farthestCorner, 15.0f * 1.15f);
        EXPECT_GE(slot.halfWidth, farthestCorner);
        slClouds_DeactivatePopulation();
        slCloudsPopulation::Destroy(m_population);
        m_population = nullptr;
        slCloudImpostors::DestroyInstance();
    }
    slOfflineCloud::Destroy(source);
}

// The reach of the particles the tests write without rotation (the corner offset in the second
// pair, 6 a side), and of data the reader cannot take: a group holding no vertex data, or data
// whose size is not the particle layout's.
TEST(CloudPuffReach, ReadsTheCornerOffsetsOrRefuses)
{
    const float grey[3] = {0.5f, 0.5f, 0.5f};
    slCloud* drawn = CloudGLMake(maVector3D(0, 0, 0), grey, 1.0f);
    ASSERT_EQ(drawn->GetGroupCount(), 1u);
    EXPECT_NEAR(drawn->GetGroup(0)->MeasurePuffReach(), 6.0f * std::sqrt(2.0f), 0.01f);
    drawn->UpdatePuffReach();
    EXPECT_NEAR(drawn->GetPuffReach(), 6.0f * std::sqrt(2.0f), 0.01f);
    slCloud::Destroy(drawn);

    slCloudParticleGroup* empty = slCloudParticleGroup::Create();
    EXPECT_EQ(empty->MeasurePuffReach(), -1.0f);
    slCloudParticleGroup::Destroy(empty);
    const std::vector<maVector3D> positions = {maVector3D(0, 0, 0), maVector3D(1, 0, 0)};
    slCloudParticleGroup* odd = slCloudParticleGroup::CreateLocalPattern(
        positions.data(), 2, pmVertexComponent_GetStreamStride(slClouds_GetParticleVertexComponents(), 5, 0) * 4 + 4, 3);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->MeasurePuffReach(), -1.0f);
    slCloudParticleGroup::Destroy(odd);
}
