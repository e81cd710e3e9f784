// The offline cloudscape generator: its cell counts and folders, and a whole run on llvmpipe from
// shape files to the layer file, splat textures and shadow maps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../../../Files/Source/SF_TestSupport.h"
#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SL_Cloud.h"
#include "SL_CloudLayer.h"
#include "SL_CloudManager.h"
#include "SL_CloudParticleGroup.h"
#include "SL_Clouds.h"
#include "TW_TestSupport.h"

namespace
{
TEST(OfflineCloudscapeGen, CellCountsAndFolders)
{
    struct Cells
    {
        float extent;
        uint16_t cells;
    };
    // The count is the number of whole 1024 unit steps in the extent plus one, so 2500 gives 3 and
    // exactly 1024 already gives 2. Negative and NaN extents fall back to one cell, and huge ones
    // stop at 65535, the largest uint16_t, instead of wrapping.
    const Cells cells[] = {{2500.0f, 3}, {0.0f, 1},     {1023.5f, 1}, {1024.0f, 2},
                           {-10.0f, 1},  {NAN, 1},      {1e12f, 65535}};
    for (const Cells& c : cells)
        EXPECT_EQ(slOfflineCloudscapeGen::CellCount(c.extent), c.cells) << c.extent;
    struct Folder
    {
        const char* folder;
        const char* expected;
    };
    // A slash is added only when the folder does not already end in a slash or backslash. The
    // empty folder gets none, because a leading slash would turn the relative path into one at the
    // file system's root.
    const Folder folders[] = {
        {"out/", "out/splats/"}, {"out", "out/splats/"}, {"out\\", "out\\splats/"}, {"", "splats/"},
    };
    for (const Folder& f : folders)
        EXPECT_EQ(slOfflineCloudscapeGen::SubFolder(f.folder, "splats/"), f.expected) << f.folder;
}

char* GenShaderHook(const char* name, const char* extension, size_t* size)
{
    // The startup shaders take precedence: the cloudscape folder is asked only when the first
    // lookup returns null, and its result is passed on even when it is null too.
    if (char* data = pmTestDataShaderFile("wads/startup/gdata/shaders/", name, extension, size))
        return data;
    return pmTestDataShaderFile("cloudscape/shaders/", name, extension, size);
}

// A round puff: white, alpha falling from the centre.
std::vector<uint8_t> PuffDds()
{
    const uint32_t side = 32;
    std::vector<uint8_t> pixels(side * side * 4);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
        {
            // Samples at pixel centres and maps them to -1 to 1, which keeps the puff symmetric:
            // column 0 gives -0.96875 and column 31 gives 0.96875.
            const float dx = (float(x) + 0.5f) / float(side) * 2.0f - 1.0f;
            const float dy = (float(y) + 0.5f) / float(side) * 2.0f - 1.0f;
            // In the corners the distance is about 1.37, which would make the alpha negative, and
            // converting a negative float to uint8_t is undefined. The clamp gives them 0.
            const float a = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = &pixels[(y * side + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255.0f);
        }
    // The image description only points at the pixels, so the vector has to stay alive until
    // pmDds_Write has run.
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, side, side, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    return file;
}

// A designed cloud of two boxes.
slOfflineCloud* Design(float width)
{
    // The caller owns the returned cloud and must pass it to Destroy.
    slOfflineCloud* cloud = slOfflineCloud::Create();
    slCloudVolume a = slCloudVolume::MakeDefault();
    a.size = maVector3D(width, 120, 200);
    a.fillFactor = 1.0f;
    slCloudVolume b = a;
    // The second box scales with the width and reaches past the first on the right: its edge lies
    // at 0.3 + 0.25 = 0.55 of the width, against 0.5. A width of 700 therefore spans -350 to 385.
    maMatrix4x4_MakeTranslation(&b.transform, maVector3D(width * 0.3f, 60, 20));
    b.size = maVector3D(width * 0.5f, 100, 150);
    cloud->AppendVolume(a);
    cloud->AppendVolume(b);
    cloud->SetAtlas(1, 1, 0, 0);
    cloud->Material().SetBlendMode(1);
    return cloud;
}

// Sets up a headless GL device, the shader tables, the filename archive and a cloud manager for a
// test, and takes them down again. The module state borrows the puff texture that the fixture
// owns, so the slot must be cleared before the texture is destroyed.
class OfflineCloudscapeGenGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Headless, 64, 64);
        // Rendering tests never skip: llvmpipe is part of the build's requirements.
        ASSERT_TRUE(m_control->Get() != nullptr && pmGL_IsAvailable()) << "no surfaceless EGL context with GL 4.5";
        // The symbol tables and matrix stack come up before the cloud manager, and the load hook
        // is installed by then too, so shaders requested from here on are found in the test data.
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmMatrixStack_Startup(32);
        pmShader_SetLoadHook(GenShaderHook);
        sfFileManager_InitFilenameArchive(32, 8);
        // Module state outlives a single test, so it is reset before the manager is created and
        // before the puff is put into its slot.
        slClouds_ResetModuleState();
        m_manager = std::make_unique<slCloudManager>(slCloudManagerSettings::MakeDefault());
        ASSERT_TRUE(m_manager->IsStarted());
        const std::vector<uint8_t> puff = PuffDds();
        m_puff = pmTexture_CreateFromMemory("genpuff", puff.data(), puff.size());
        ASSERT_NE(m_puff, nullptr);
        slClouds_GetModuleState().splatsTexture[0] = m_puff;
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped at a failed assertion, hence the null checks. The manager
        // goes before the shader tables and the device, since it was created on top of them.
        slClouds_GetModuleState().splatsTexture[0] = nullptr;
        if (m_puff != nullptr)
            pmTexture_Destroy(m_puff);
        m_manager.reset();
        pmShader_SetCurrent(nullptr);
        sfFileManager_FreeFilenameArchive();
        pmShader_SetLoadHook(nullptr);
        if (m_control != nullptr && m_control->Get() != nullptr)
        {
            pmMatrixStack_Shutdown();
            pmCommonShaderSymbols_Shutdown();
            pmShaderSymbols_Shutdown();
        }
        m_control.reset();
    }

    std::unique_ptr<pmTestControl> m_control;
    std::unique_ptr<slCloudManager> m_manager;
    pmTexture* m_puff = nullptr;
    sfTestFiles m_files;
};

// Distinct colours in a DDS file's first level.
size_t DistinctColours(const std::string& path, uint32_t* width, uint32_t* height)
{
    // Returns 0 for a file that cannot be parsed or decoded, so a caller's lower limit fails for a
    // missing file as well. Width and height are written only after a successful parse, so callers
    // must initialise them. An image of one flat colour gives 1.
    const std::string bytes = twReadFile(path);
    pmDdsImage image;
    const char* reason = nullptr;
    if (!pmDds_Parse(bytes.data(), bytes.size(), &image, &reason))
        return 0;
    *width = image.width;
    *height = image.height;
    std::vector<uint32_t> argb;
    if (!pmDds_DecodeLevel0(image, &argb))
        return 0;
    return std::set<uint32_t>(argb.begin(), argb.end()).size();
}
}  // namespace

TEST_F(OfflineCloudscapeGenGL, ShapesBecomeALayerWithSplatsAndShadowMaps)
{
    std::filesystem::create_directories(m_files.Path("out"));
    slOfflineCloud* small = Design(300);
    slOfflineCloud* large = Design(700);
    // The shapes are exported without an extension, yet one is added below as small.scs and the
    // other as large, so both ExportShape and AddShape must supply a missing .scs.
    ASSERT_TRUE(small->ExportShape(m_files.Path("small").c_str()));
    ASSERT_TRUE(large->ExportShape(m_files.Path("large").c_str()));
    slOfflineCloud::Destroy(small);
    slOfflineCloud::Destroy(large);

    slOfflineCloudscapeGen gen(0, m_files.Path("out").c_str());
    maMatrix4x4 at;
    // Two clouds 2,200 units apart in x; the middle column of three stays empty.
    maMatrix4x4_MakeTranslation(&at, maVector3D(100, 1500, 100));
    ASSERT_TRUE(gen.AddShape(m_files.Path("small.scs").c_str(), at));
    maMatrix4x4_MakeTranslation(&at, maVector3D(2300, 1600, 200));
    ASSERT_TRUE(gen.AddShape(m_files.Path("large").c_str(), at));
    // A shape that cannot be loaded is reported by the return value and adds no cloud, so the
    // count below stays at two.
    EXPECT_FALSE(gen.AddShape(m_files.Path("absent.scs").c_str(), at));
    ASSERT_EQ(gen.GetClouds().size(), 2u);
    gen.GenerateAll();
    for (const slOfflineCloud* cloud : gen.GetClouds())
        EXPECT_GT(cloud->GetParticles().size(), 10u);
    const maAlignedBox box = gen.GetBox();
    // The small cloud's first box starts at 100 - 150 = -50.
    EXPECT_LE(box.min.x, -50.0f);
    // The large cloud's first box ends at 2300 + 350 = 2650, and its second reaches 2685. The span
    // of about 2735 units divided by 1024 gives the three columns expected below.
    EXPECT_GE(box.max.x, 2650.0f);
    slCloudLightingSettings light;
    light.lightDirection = maVector3D(0.3f, -0.9f, 0.3f);
    // Covers all clouds in one call and uses the same light direction as the shadow maps rendered
    // later.
    slOfflineCloud_ComputeAllLightMatrices(gen.GetClouds().data(), uint32_t(gen.GetClouds().size()), light);
    gen.BuildLayers();
    slCloudLayer* exportLayer = gen.GetExportLayer();
    ASSERT_NE(exportLayer, nullptr);
    ASSERT_NE(gen.GetRenderLayer(), nullptr);
    const uint32_t across = slOfflineCloudscapeGen::CellCount(box.max.x - box.min.x);
    EXPECT_EQ(across, 3u);
    EXPECT_EQ(exportLayer->GetGrid().GetAcross(), across);
    EXPECT_EQ(exportLayer->GetGrid().GetDown(), 1u);
    ASSERT_EQ(exportLayer->GetClouds().size(), 2u);
    // The two layers differ in where their vertices live: the export layer keeps a local copy,
    // while the render layer has none to read back.
    EXPECT_NE(exportLayer->GetClouds()[0]->GetGroup(0)->GetLocalVertexData(), nullptr);
    EXPECT_EQ(gen.GetRenderLayer()->GetClouds()[0]->GetGroup(0)->GetLocalVertexData(), nullptr);

    ASSERT_TRUE(gen.RenderSplats());
    // Directory order is unspecified, so the names are collected in a set. Files are numbered by
    // grid cell and the empty middle cell writes none, which is why sector1.dds must be absent.
    std::set<std::string> splats;
    for (const auto& entry : std::filesystem::directory_iterator(m_files.Path("out/splats")))
        splats.insert(entry.path().filename().string());
    const std::set<std::string> expectedSplats = {"sector0.dds", "sector2.dds"};
    EXPECT_EQ(splats, expectedSplats);
    for (const std::string& name : expectedSplats)
    {
        uint32_t width = 0, height = 0;
        // More than two colours means the cloud was really drawn with graded alpha, as a cleared
        // image would hold just one.
        EXPECT_GT(DistinctColours(m_files.Path("out/splats/" + name), &width, &height), 2u) << name;
        EXPECT_EQ(width, 512u);
        EXPECT_EQ(height, 512u);
    }
    // Shadow maps are numbered by cloud and not by cell, so the names run 0 and 1 without the gap
    // seen in the splats.
    ASSERT_TRUE(gen.RenderShadowMaps(light.lightDirection));
    for (const char* name : {"0.dds", "1.dds"})
    {
        uint32_t width = 0, height = 0;
        EXPECT_GT(DistinctColours(m_files.Path(std::string("out/shadowmaps/") + name), &width, &height), 2u) << name;
        EXPECT_EQ(width, 512u);
    }

    // The export writes the layer and copies the listed textures over older copies.
    m_files.Write("tex.dds", PuffDds());
    // A stale three byte file stands at the target, so the comparison below passes only if the
    // export overwrites it.
    m_files.Write("out/tex.dds", {1, 2, 3});
    gen.TextureNames().push_back(m_files.Path("tex"));
    // A listed texture that does not exist must not make the export fail. Names are listed without
    // their .dds extension.
    gen.TextureNames().push_back(m_files.Path("missing"));
    ASSERT_TRUE(gen.Export());
    EXPECT_EQ(twReadFile(m_files.Path("out/tex.dds")), twReadFile(m_files.Path("tex.dds")));
    // The one by one grid is only a starting point: Load replaces it with the saved one, which is
    // why cell 1 can be read below.
    slCloudLayer loaded(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    ASSERT_TRUE(loaded.Load(m_files.Path("out/cloudlayer.bin").c_str()));
    EXPECT_EQ(loaded.GetClouds().size(), 2u);
    EXPECT_NE(loaded.GetGrid().GetCells()[0].GetSplatTexture(), nullptr) << "the splat beside the layer";
    EXPECT_EQ(loaded.GetGrid().GetCells()[1].GetSplatTexture(), nullptr);

    // Building again replaces the pair.
    gen.BuildLayers();
    // Two clouds and not four: the rebuild does not add to the old layers. The layer is fetched
    // again because the earlier exportLayer pointer belongs to the replaced pair.
    EXPECT_EQ(gen.GetExportLayer()->GetClouds().size(), 2u);
}

// A placement moves the cloud by its translation and turns and scales the shape by the rest; the
// world bounds and the generator's box follow the placed shape.
TEST(OfflineCloudscapeGen, APlacementMovesTheCloudAndTransformsItsShape)
{
    // Placing and filling shapes needs no GL device, so this test does without the fixture and
    // starts and frees the filename archive itself.
    sfTestFiles files;
    sfFileManager_InitFilenameArchive(32, 8);
    slOfflineCloud* design = slOfflineCloud::Create();
    slCloudVolume v = slCloudVolume::MakeDefault();
    v.size = maVector3D(400, 100, 100);
    v.fillFactor = 1.0f;
    design->AppendVolume(v);
    ASSERT_TRUE(design->ExportShape(files.Path("long.scs").c_str()));
    slOfflineCloud::Destroy(design);

    slOfflineCloudscapeGen gen(0, files.Path("out/").c_str());
    // A quarter turn about y at scale 2, placed at (1000, 500, -300): 200 wide in x, 800 deep in z.
    const maMatrix4x4 placement = {{{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {1000, 500, -300, 1}}};
    // Row 0 sends the shape's x axis to -2 in z, and row 2 sends its z axis to 2 in x. The 400
    // length becomes 800 in z, from -300 - 400 = -700 to 100, and the 100 depth becomes 200 in x,
    // from 900 to 1100.
    ASSERT_TRUE(gen.AddShape(files.Path("long.scs").c_str(), placement));
    const slOfflineCloud& cloud = *gen.GetClouds()[0];
    EXPECT_EQ(cloud.GetWorldTransform().m[3][0], 1000.0f);
    EXPECT_EQ(cloud.GetWorldTransform().m[0][0], 1.0f) << "the world transform is the translation alone";
    EXPECT_NEAR(cloud.GetWorldBounds().min.x, 900.0f, 1e-2f);
    EXPECT_NEAR(cloud.GetWorldBounds().max.x, 1100.0f, 1e-2f);
    EXPECT_NEAR(cloud.GetWorldBounds().min.z, -700.0f, 1e-2f);
    EXPECT_NEAR(cloud.GetWorldBounds().max.z, 100.0f, 1e-2f);
    gen.GenerateAll();
    // The box still spans the full 800 of the placed shape after the particles are made. That is
    // below 1024, so one cell is enough.
    EXPECT_NEAR(gen.GetBox().max.z - gen.GetBox().min.z, 800.0f, 1e-2f);
    EXPECT_EQ(slOfflineCloudscapeGen::CellCount(gen.GetBox().max.z - gen.GetBox().min.z), 1u);
    sfFileManager_FreeFilenameArchive();
}
