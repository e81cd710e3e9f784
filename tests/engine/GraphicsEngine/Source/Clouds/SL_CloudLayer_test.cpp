// Cloud layers: the loose grid of sectors, the layer file and malformed layer files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../../../Files/Source/SF_TestSupport.h"
#include "Common/SL_CloudscapeStream.h"
#include "Maths/MA_VectorValue.h"
#include "PM_RenderControl.h"
#include "PM_TestSupport.h"
#include "SF_FileFunctionTable.h"
#include "SL_CloudLayer.h"
#include "SL_CloudTestSupport.h"
#include "SL_CloudscapeFileTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
// Clouds with groups of local vertex data, distinct light matrices and lighting.
slCloud* LayerCloud(const maVector3D& position, uint32_t particles, float tag)
{
    twCloudSpec spec;
    spec.position = position;
    spec.boxSize = maVector3D(200, 80, 150);
    spec.metaballs = {maVector3D(0, 0, 0), maVector3D(20, 5, 0)};
    spec.weight = 2.0f;
    spec.radiusSq = 900.0f;
    for (uint32_t i = 0; i < particles; ++i)
        spec.particles.push_back(maVector3D(position.x + float(i), position.y, position.z - float(i)));
    slCloud* cloud = twMakeCloud(spec);
    cloud->GetShape().GetVolume(0).params[5] = tag;
    cloud->GetShape().GetVolume(0).params[3] = tag + 1.0f;
    for (int m = 0; m < 4; ++m)
        for (int e = 0; e < 16; ++e)
            cloud->GetLightMatrices()[m].m[e / 4][e % 4] = tag + float(m) + 0.01f * float(e);
    maVector3D gradient[8];
    for (int i = 0; i < 8; ++i)
        gradient[i] = maVector3D(tag, float(i), 0.5f);
    cloud->SetLighting(maVector3D(tag, 0.5f, 0.25f), gradient);
    if (particles > 1)
        cloud->AddGroup(twMakeCloudGroup({maVector3D(1, 2, 3)}, uint8_t(tag)));
    return cloud;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    const std::string text = twReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

void ExpectSameMatrix(const maMatrix4x4& a, const maMatrix4x4& b, float tolerance = 0.0f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

// The null device (loaded groups make vertex and index buffers) and files in a temporary folder.
class CloudLayerFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
    }
    void TearDown() override { m_control.reset(); }

    // A layer of 3 x 2 cells over the clouds at the positions.
    std::unique_ptr<slCloudLayer> MakeLayer(const std::vector<maVector3D>& positions)
    {
        auto layer = std::make_unique<slCloudLayer>(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 3, 2);
        float tag = 1.0f;
        for (const maVector3D& p : positions)
        {
            layer->AddCloud(LayerCloud(p, 3, tag));
            tag += 1.0f;
        }
        layer->Rebuild();
        return layer;
    }

    std::unique_ptr<pmTestControl> m_control;
    sfTestFiles m_files;
};

const std::vector<maVector3D> k_layerPositions = {maVector3D(5000, 900, 7000), maVector3D(5100, 950, 7050),
                                                  maVector3D(8000, 1000, 9000), maVector3D(6500, 800, 9100)};
}  // namespace

// The clouds land in the sectors of their centres for a box far from the world origin (the grid
// starts at the box minimum); a save and load gives the same grid, the same clouds in the same
// sectors and order, the same particle bytes, and inverse transforms computed again.
TEST_F(CloudLayerFile, SaveThenLoadGivesTheSameLayer)
{
    std::unique_ptr<slCloudLayer> layer = MakeLayer(k_layerPositions);
    const auto& cells = layer->GetGrid().GetCells();
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_EQ(cells[0].GetItems().size(), 2u);
    EXPECT_EQ(cells[5].GetItems().size(), 1u);
    EXPECT_EQ(cells[4].GetItems().size(), 1u);
    const std::string path = m_files.Path("cloudlayer.bin");
    ASSERT_TRUE(layer->Save(path.c_str()));
    EXPECT_EQ(FileBytes(path).at(0), 0) << "the byte-swap flag";

    slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(10, 10, 10), 1, 1);
    twLogCapture log;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    const auto& grid = loaded.GetGrid();
    EXPECT_EQ(grid.GetAcross(), 3u);
    EXPECT_EQ(grid.GetDown(), 2u);
    EXPECT_TRUE(twSameVector(grid.GetCentre(), layer->GetGrid().GetCentre()));
    EXPECT_TRUE(twSameVector(grid.GetBox().min, layer->GetGrid().GetBox().min));
    EXPECT_TRUE(twSameVector(grid.GetBox().max, layer->GetGrid().GetBox().max));
    ASSERT_EQ(loaded.GetClouds().size(), 4u);
    for (size_t s = 0; s < cells.size(); ++s)
    {
        const auto& a = cells[s].GetItems();
        const auto& b = grid.GetCells()[s].GetItems();
        ASSERT_EQ(a.size(), b.size()) << "sector " << s;
        if (!a.empty())
        {
            EXPECT_TRUE(twSameVector(grid.GetCells()[s].GetBox().min, cells[s].GetBox().min));
            EXPECT_TRUE(twSameVector(grid.GetCells()[s].GetBox().max, cells[s].GetBox().max));
        }
        for (size_t c = 0; c < a.size(); ++c)
        {
            const slCloud& x = *a[c];
            const slCloud& y = *b[c];
            ExpectSameMatrix(x.GetWorldTransform(), y.GetWorldTransform());
            ExpectSameMatrix(x.GetInverseWorldTransform(), y.GetInverseWorldTransform(), 1e-3f);
            for (int m = 0; m < 4; ++m)
                ExpectSameMatrix(const_cast<slCloud&>(x).GetLightMatrices()[m],
                                 const_cast<slCloud&>(y).GetLightMatrices()[m]);
            EXPECT_TRUE(twSameVector(x.GetWorldBounds().min, y.GetWorldBounds().min));
            EXPECT_EQ(x.GetShape().GetVolumeCount(), y.GetShape().GetVolumeCount());
            EXPECT_EQ(x.GetShape().GetVolume(0).params[5], y.GetShape().GetVolume(0).params[5]);
            EXPECT_EQ(y.GetShape().GetPointCount(), 0u) << "metaball points are not stored";
            EXPECT_TRUE(twSameVector(x.GetLighting(), y.GetLighting()));
            EXPECT_TRUE(twSameVector(x.GetGradient()[7], y.GetGradient()[7]));
            ASSERT_EQ(x.GetGroupCount(), y.GetGroupCount());
            for (uint32_t g = 0; g < x.GetGroupCount(); ++g)
            {
                slCloudParticleGroup& p = *x.GetGroup(g);
                slCloudParticleGroup& q = *y.GetGroup(g);
                ASSERT_EQ(p.GetParticleCount(), q.GetParticleCount());
                ASSERT_EQ(p.GetVertexDataSize(), q.GetVertexDataSize());
                EXPECT_TRUE(twSameVector(p.GetBounds().max, q.GetBounds().max));
                for (uint32_t i = 0; i < p.GetParticleCount(); ++i)
                    EXPECT_TRUE(twSameVector(p.GetPositions()[i], q.GetPositions()[i]));
                EXPECT_NE(q.GetVertexBuffer(), nullptr) << "loaded groups hold vertex buffers";
                EXPECT_NE(q.GetIndexBuffer(0), nullptr);
                const uint8_t* bytes = q.LockVertexData();
                ASSERT_NE(bytes, nullptr);
                EXPECT_EQ(std::memcmp(bytes, p.GetLocalVertexData(), p.GetVertexDataSize()), 0);
                q.UnlockVertexData();
            }
        }
    }
    // The sectors with clouds look for their splat textures beside the file.
    EXPECT_NE(log.Text().find("Loading " + m_files.Path("splats/sector0.dds")), std::string::npos);
    EXPECT_EQ(log.Text().find("splats/sector1.dds"), std::string::npos);

    // The loaded layer saves to the same bytes (its groups from their vertex buffers, with a warning).
    twLogCapture again;
    ASSERT_TRUE(loaded.Save(m_files.Path("again.bin").c_str()));
    EXPECT_EQ(FileBytes(m_files.Path("again.bin")), FileBytes(path));
    EXPECT_NE(again.Text().find("slCloudParticleGroup isn't storing vertex buffer locally! Export may end up as garbage!"),
              std::string::npos);
}

// An empty sector is its count alone: a layer with one more empty cell is 4 bytes longer, and the
// empty sector reads with the empty box.
TEST_F(CloudLayerFile, ASectorWithoutCloudsTakesFourBytes)
{
    std::vector<uint8_t> sizes[2];
    for (uint32_t across = 1; across <= 2; ++across)
    {
        slCloudLayer layer(maVector3D(0, 0, 0), maVector3D(1, 1, 1), across, 1);
        layer.AddCloud(LayerCloud(maVector3D(10, 20, 30), 2, 1.0f));
        layer.Rebuild();
        const std::string path = m_files.Path("layer" + std::to_string(across) + ".bin");
        ASSERT_TRUE(layer.Save(path.c_str()));
        sizes[across - 1] = FileBytes(path);
    }
    EXPECT_EQ(sizes[1].size(), sizes[0].size() + 4);
    slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    ASSERT_TRUE(loaded.Load(m_files.Path("layer2.bin").c_str()));
    int empty = 0;
    for (const slCloudSector& sector : loaded.GetGrid().GetCells())
        if (sector.GetItems().empty())
        {
            ++empty;
            EXPECT_EQ(sector.GetBox().min.x, maAlignedBox_Empty.min.x);
            EXPECT_EQ(sector.GetBox().max.y, maAlignedBox_Empty.max.y);
        }
    EXPECT_EQ(empty, 1);
}

// A 1.3 file has no lighting block and volumes without params[5]; both keep their defaults.
TEST_F(CloudLayerFile, AVersionOneThreeFileReadsWithoutTheNewerBlocks)
{
    std::unique_ptr<slCloudLayer> layer = MakeLayer({maVector3D(100, 200, 300)});
    const std::string path = m_files.Path("old.bin");
    {
        sfFileStream stream(sfFile_Open(path.c_str(), "wb"));
        const slCloudscapeVersion old{1, 3, 0};
        ASSERT_TRUE(slCloudscapeStream_BeginWrite(stream) && slCloudscapeVersion_Write(stream, old) &&
                    slCloudLayer_Write(stream, *layer, old));
        stream.Close();
    }
    slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    ASSERT_TRUE(loaded.Load(path.c_str()));
    ASSERT_EQ(loaded.GetClouds().size(), 1u);
    const slCloud& cloud = *loaded.GetClouds()[0];
    EXPECT_TRUE(twSameVector(cloud.GetLighting(), slCloud_DefaultLighting));
    maVector3D gradient[8];
    slCloud_DefaultGradient(gradient);
    EXPECT_TRUE(twSameVector(cloud.GetGradient()[3], gradient[3]));
    EXPECT_EQ(cloud.GetShape().GetVolume(0).params[5], slCloudVolume::MakeDefault().params[5]);
    EXPECT_EQ(cloud.GetShape().GetVolume(0).params[3], 2.0f) << "params 2 to 4 are in 1.3";
    EXPECT_EQ(cloud.GetGroupCount(), 2u);
}

// Points map to cells from the box minimum, clamped at both ends; y plays no part.
TEST(CloudLayerGrid, PointsMapToCellsClampedToTheGrid)
{
    slCloudLayer layer(maVector3D(1000, 0, 2000), maVector3D(4000, 100, 4000), 3, 2);
    EXPECT_TRUE(twSameVector(layer.GetGrid().GetCellSize(), maVector3D(1000, 100, 1000)));
    struct Case
    {
        float x, z;
        uint32_t cx, cz;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {-5000, -5000, 0, 0}, {999, 1999, 0, 0},  {1000, 2000, 0, 0}, {2000, 3000, 1, 1}, {2500, 3500, 1, 1},
        {3999, 3999, 2, 1},   {4000, 4000, 2, 1}, {1e9f, 1e9f, 2, 1}, {nan, nan, 0, 0},   {3100, 2100, 2, 0},
    };
    for (const Case& c : cases)
    {
        const auto cell = layer.GetSectorAt(c.x, c.z);
        EXPECT_EQ(cell.first, c.cx) << c.x;
        EXPECT_EQ(cell.second, c.cz) << c.z;
    }
    // A grid as wide as a file may declare (no cells: none down) clamps to its last column,
    // though that column has no exact float.
    slCloudLayer wide(maVector3D(0, 0, 0), maVector3D(4000, 100, 4000), UINT32_MAX, 0);
    EXPECT_EQ(wide.GetSectorAt(1e30f, 5.0f), std::make_pair(UINT32_MAX - 1, 0u));
    EXPECT_NEAR(double(wide.GetSectorAt(1999.0f, 5.0f).first), double(UINT32_MAX) * (1999.0 / 4000.0),
                1e-4 * double(UINT32_MAX));
}

// Removing swaps the last cloud into the place; a cloud that the layer does not hold is deleted
// all the same (its record is the next one handed out).
TEST(CloudLayerGrid, RemovingCloudsSwapsAndDeletes)
{
    slCloudLayer layer(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    slCloud* clouds[3];
    for (int i = 0; i < 3; ++i)
    {
        clouds[i] = LayerCloud(maVector3D(float(i) * 10, 0, 0), 0, float(i));
        layer.AddCloud(clouds[i]);
    }
    layer.Rebuild();
    layer.RemoveCloud(clouds[0]);
    ASSERT_EQ(layer.GetClouds().size(), 2u);
    EXPECT_EQ(layer.GetClouds()[0], clouds[2]);
    EXPECT_EQ(layer.GetGrid().GetCells()[0].GetItems()[0], clouds[2]);

    slCloud* stranger = LayerCloud(maVector3D(5, 5, 5), 0, 9.0f);
    layer.RemoveCloud(stranger);
    EXPECT_EQ(layer.GetClouds().size(), 2u);
    slCloud* next = slCloud::Create();
    EXPECT_EQ(next, stranger) << "the stranger's record was freed";
    slCloud::Destroy(next);
    layer.RemoveAllClouds();
    EXPECT_TRUE(layer.GetClouds().empty());
    EXPECT_TRUE(layer.GetGrid().GetCells()[0].GetItems().empty());
    EXPECT_EQ(layer.GetCloudBounds().min.x, maAlignedBox_Empty.min.x);
}

// Density along a line sums the clouds it touches in their own space; the skip flag gives 0.
TEST(CloudLayerGrid, DensityThroughALineAndVisibleSectors)
{
    slCloudLayer layer(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 2, 1);
    slCloud* cloud = LayerCloud(maVector3D(500, 0, 0), 0, 1.0f);
    layer.AddCloud(cloud);
    layer.AddCloud(LayerCloud(maVector3D(3000, 0, 0), 0, 2.0f));
    layer.Rebuild();
    const maVector3D a(500, 0, -500), b(500, 0, 500);
    const float expected = cloud->GetShape().ApproximateDensityThroughLine(maVector3D(0, 0, -500), maVector3D(0, 0, 500));
    EXPECT_GT(expected, 0.0f);
    EXPECT_FLOAT_EQ(layer.GetDensityThroughLine(false, a, b), expected);
    EXPECT_EQ(layer.GetDensityThroughLine(true, a, b), 0.0f);
    EXPECT_EQ(layer.GetDensityThroughLine(false, maVector3D(0, 5000, 0), maVector3D(10, 5000, 0)), 0.0f);

    // Everything but x >= 2000 is culled: only the second sector, wholly inside.
    maPlane planes[6];
    for (maPlane& p : planes)
        p = maPlane{maVector3D(0, 0, 0), 1e6f};
    planes[0] = maPlane{maVector3D(1, 0, 0), -2000.0f};
    std::vector<slCloudVisibleSector> visible;
    layer.GetVisibleSectors(planes, &visible);
    ASSERT_EQ(visible.size(), 1u);
    EXPECT_EQ(visible[0].sector, &layer.Grid().Cells()[1]);
    EXPECT_EQ(visible[0].result, 2);
}

// A sector count other than across x down is refused and leaves the layer empty; so are counts
// the file cannot hold, and every truncation.
TEST_F(CloudLayerFile, MalformedFilesAreRefusedAndLeaveTheLayerEmpty)
{
    std::unique_ptr<slCloudLayer> layer = MakeLayer(k_layerPositions);
    const std::string path = m_files.Path("good.bin");
    ASSERT_TRUE(layer->Save(path.c_str()));
    const std::vector<uint8_t> good = FileBytes(path);
    const size_t acrossAt = 1 + 8 + 12 + 24;
    struct Patch
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Patch patches[] = {
        {"sector count", acrossAt + 8, 7},
        {"sector count", acrossAt + 8, 5},
        {"huge grid", acrossAt, 0xFFFFu},
        {"first sector's cloud count", acrossAt + 12, 0x10000000u},
        {"first cloud's volume count", acrossAt + 12 + 4 + 24 + 5 * 64 + 24 + 24, 0x7FFFFFFFu},
    };
    for (const Patch& p : patches)
    {
        std::vector<uint8_t> bad = good;
        std::memcpy(bad.data() + p.at, &p.value, 4);
        if (std::string(p.what) == "huge grid")
        {
            std::memcpy(bad.data() + p.at + 4, &p.value, 4);
            const uint32_t count = 0xFFFFu * 0xFFFFu;
            std::memcpy(bad.data() + p.at + 8, &count, 4);
        }
        m_files.Write("bad.bin", bad);
        slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
        loaded.AddCloud(LayerCloud(maVector3D(0, 0, 0), 1, 1.0f));
        twLogCapture log;
        EXPECT_FALSE(loaded.Load(m_files.Path("bad.bin").c_str())) << p.what;
        EXPECT_NE(log.Text().find("Error loading the cloud layer"), std::string::npos) << p.what;
        EXPECT_TRUE(loaded.GetClouds().empty()) << p.what;
        for (const slCloudSector& sector : loaded.GetGrid().GetCells())
            EXPECT_TRUE(sector.GetItems().empty()) << p.what;
    }
    for (size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 7))
    {
        m_files.Write("cut.bin", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
        twLogCapture log;
        EXPECT_FALSE(loaded.Load(m_files.Path("cut.bin").c_str())) << n;
        EXPECT_TRUE(loaded.GetClouds().empty()) << n;
    }
    slCloudLayer missing(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    twLogCapture log;
    EXPECT_FALSE(missing.Load(m_files.Path("absent.bin").c_str()));
    EXPECT_NE(log.Text().find("Failed to locate file \"" + m_files.Path("absent.bin") + "\""), std::string::npos);
    EXPECT_FALSE(missing.Load(""));
    EXPECT_FALSE(missing.Save(nullptr));
}
