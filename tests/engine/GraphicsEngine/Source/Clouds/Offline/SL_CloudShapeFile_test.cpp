// Cloud shape files: export and import, the version table, the byte-swap flag, the path rule,
// the preview check and malformed files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../../../Files/Source/SF_TestSupport.h"
#include "../SL_CloudscapeFileTestSupport.h"
#include "Common/SL_CloudscapeStream.h"
#include "Maths/MA_VectorValue.h"
#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "PM_DDS.h"
#include "PM_RenderControl.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_TestSupport.h"
#include "PM_Texture.h"
#include "SF_FilenameArchive.h"
#include "SL_Cloud.h"
#include "TW_TestSupport.h"

namespace
{
// A volume whose every stored field differs from the defaults.
slCloudVolume ShapeVolume(float x, float seed)
{
    slCloudVolume v = slCloudVolume::MakeDefault();
    // With seed 1 the box sits at height 11 and is 101 wide, so volumes with different seeds
    // cannot be mistaken for one another.
    maMatrix4x4_MakeTranslation(&v.transform, maVector3D(x, 10.0f + seed, -5.0f));
    // A value off the diagonal makes the matrix more than a translation, so a reader that kept
    // only the offset would be noticed.
    v.transform.m[0][1] = 0.25f;
    v.size = maVector3D(100.0f + seed, 40.0f, 60.0f);
    v.fillFactor = 0.7f + seed * 0.01f;
    // Seed 1 gives params[0] = 1.11 up to params[5] = 1.66. As all six differ, two swapped
    // parameters show up.
    for (int i = 0; i < 6; ++i)
        v.params[i] = 0.11f * float(i + 1) + seed;
    return v;
}

// What a hand-built shape file holds.
struct ShapeSpec
{
    std::vector<slCloudVolume> volumes{ShapeVolume(0, 1), ShapeVolume(50, 2)};
    // These bounds do not fit the volumes: the second one alone reaches x = 50 + 51 = 101. A
    // reader that recomputed the box would not return the 4 stored here.
    maAlignedBox bounds{maVector3D(-1, -2, -3), maVector3D(4, 5, 6)};
    uint32_t blend = 3;
    std::string shader;
    std::vector<std::pair<std::string, std::string>> textures{{"m_pmSplatsTexture", "puff"}};
    // In file order: atlas columns, rows, first frame, last frame.
    uint32_t atlas[4] = {2, 8, 3, 9};
    float lighting[3] = {0.5f, 0.25f, 0.125f};
    // Eight colours of three floats each, so the float at index 23 is the z of colour 7.
    float gradient[24];
    // Any size other than 128 x 128 also makes BuildShape leave the pixel block out.
    uint32_t previewWidth = 128;
    uint32_t previewHeight = 128;

    ShapeSpec()
    {
        for (int i = 0; i < 24; ++i)
            gradient[i] = 0.04f * float(i);
    }
};

// Whether major.minor.build is at least wantMajor.wantMinor.0 (each field signed).
bool AtLeast(int16_t major, int16_t minor, int32_t build, int16_t wantMajor, int16_t wantMinor)
{
    // The first differing field decides, so 1.3.500 is below 1.4.0 whatever its build. Build is
    // signed, so 1.4.-1 is not at least 1.4.0.
    if (major != wantMajor)
        return major > wantMajor;
    if (minor != wantMinor)
        return minor > wantMinor;
    return build >= 0;
}

// A small texture file, so that material bindings by name find something to load.
void WriteTexture(const std::string& path)
{
    // 4 x 4 pixels at 4 bytes each, 64 bytes in all.
    std::vector<uint8_t> pixels(4 * 4 * 4, 0xC0);
    const pmDdsImage image = {pmD3DFormat_A8R8G8B8, 4, 4, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    ASSERT_TRUE(pmDds_WriteFile(path.c_str(), image));
}

// Writes the file by hand and not through ExportShape, so the reader is checked against a layout
// of its own and older versions can be produced. The order of the writes is the file format; the
// offsets computed in OversizedCountsAndUnsafeNamesAreRefused depend on it.
std::vector<uint8_t> BuildShape(bool big, int16_t major, int16_t minor, int32_t build, const ShapeSpec& s)
{
    twCloudscapeBytes b(big);
    b.Version(major, minor, build);
    b.U32(s.previewWidth);
    b.U32(s.previewHeight);
    if (s.previewWidth == 128 && s.previewHeight == 128)
        b.bytes.resize(b.bytes.size() + 128 * 128 * 3, 0x80);
    b.Vec(s.bounds.min.x, s.bounds.min.y, s.bounds.min.z);
    b.Vec(s.bounds.max.x, s.bounds.max.y, s.bounds.max.z);
    b.U32(uint32_t(s.volumes.size()));
    for (const slCloudVolume& v : s.volumes)
    {
        b.Floats(&v.transform.m[0][0], 16);
        b.Vec(v.size.x, v.size.y, v.size.z);
        b.F32(v.fillFactor);
        // The file holds params[1] before params[0], the reverse of their order in the struct.
        b.F32(v.params[1]);
        b.F32(v.params[0]);
        // Volumes have no size field of their own, so reader and writer must agree on the version.
        // A volume takes 88 bytes before 1.3, 100 from 1.3 and 104 from 1.4; a wrong choice shifts
        // everything that follows.
        if (AtLeast(major, minor, build, 1, 3))
            b.Floats(&v.params[2], 3);
        if (AtLeast(major, minor, build, 1, 4))
            b.F32(v.params[5]);
    }
    b.U16(1);
    b.U32(s.blend);
    b.U32(0);
    b.Str(s.shader);
    b.U16(uint32_t(s.textures.size()));
    for (const auto& t : s.textures)
    {
        b.Str(t.first);
        b.Str(t.second);
    }
    if (AtLeast(major, minor, build, 1, 1))
        for (uint32_t a : s.atlas)
            b.U32(a);
    // The lighting and the gradient come last in the file, 12 + 96 bytes, and older versions
    // simply end before them.
    if (AtLeast(major, minor, build, 1, 4))
    {
        b.Floats(s.lighting, 3);
        b.Floats(s.gradient, 24);
    }
    return b.bytes;
}

void ExpectMatrixEq(const maMatrix4x4& a, const maMatrix4x4& b)
{
    // Compares bits and not values, so 0 and -0 count as different. This suits data that should
    // pass through the file untouched.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

// The null device (shaders and textures keep their names), the file system over a temporary
// folder and the filename archive the import adds its folder to.
class CloudShapeFile : public ::testing::Test
{
protected:
    // The device comes first and the symbol tables follow, before a cloud's material can name
    // shaders or textures. The two texture files are written last, into the folder that the
    // imports later search.
    void SetUp() override
    {
        m_control = std::make_unique<pmTestControl>(pmBackEnd_Null, 64, 64);
        ASSERT_NE(m_control->Get(), nullptr);
        pmShaderSymbols_Startup(256);
        pmCommonShaderSymbols_Startup();
        pmShader_SetLoadHook(pmTestDataShaderHook);
        sfFileManager_InitFilenameArchive(32, 8);
        // ImportShape and ExportShape look for a dot in the whole path. A dot in the temporary
        // folder's name would stop the extension from being added and upset
        // ThePathRuleAppendsTheExtensionOnlyWithoutAnyDot.
        ASSERT_EQ(m_files.Path("").find('.'), std::string::npos) << "the path rule needs a folder without dots";
        for (const char* name : {"puff", "fine"})
            WriteTexture(m_files.Path(std::string(name) + ".dds"));
    }
    void TearDown() override
    {
        // Clouds go first because their materials refer to shaders, textures and symbols. The rest
        // is then undone in the reverse of the order in SetUp, with the device last.
        for (slOfflineCloud* cloud : m_clouds)
            slOfflineCloud::Destroy(cloud);
        sfFileManager_FreeFilenameArchive();
        pmShader_SetLoadHook(nullptr);
        pmCommonShaderSymbols_Shutdown();
        pmShaderSymbols_Shutdown();
        m_control.reset();
    }

    slOfflineCloud* NewCloud()
    {
        // The fixture owns each cloud made here and destroys it in TearDown. A test that destroys
        // one itself must also take it out of m_clouds.
        m_clouds.push_back(slOfflineCloud::Create());
        return m_clouds.back();
    }

    // Imports the bytes written to name; the cloud stays for inspection.
    bool Import(const std::vector<uint8_t>& bytes, slOfflineCloud** cloud, const std::string& name = "hand.scs")
    {
        // The file is written anew on each call, so tests may reuse the default name. The cloud is
        // handed out even when the import fails, which lets callers check what a failed import
        // leaves behind.
        m_files.Write(name, bytes);
        *cloud = NewCloud();
        return (*cloud)->ImportShape(m_files.Path(name).c_str());
    }

    std::unique_ptr<pmTestControl> m_control;
    sfTestFiles m_files;
    std::vector<slOfflineCloud*> m_clouds;
};
}  // namespace

TEST_F(CloudShapeFile, ExportThenImportKeepsTheDesignButNotPointsOrParticles)
{
    slOfflineCloud* cloud = NewCloud();
    cloud->AppendVolume(ShapeVolume(0, 1));
    cloud->AppendVolume(ShapeVolume(80, 2));
    // The file stores neither the point range nor the metaball weight. Setting them here gives the
    // zeros expected after the import something to differ from.
    cloud->GetVolume(0).firstPoint = 0;
    cloud->GetVolume(0).pointCount = 2;
    cloud->GetVolume(0).metaballWeight = 3.0f;
    const maVector3D points[2] = {maVector3D(1, 2, 3), maVector3D(4, 5, 6)};
    cloud->SetPoints(points, 2);
    cloud->Particles().push_back(slOfflineCloudParticle{});
    cloud->SetAtlas(2, 8, 3, 9);
    maVector3D gradient[8];
    for (int i = 0; i < 8; ++i)
        gradient[i] = maVector3D(0.1f * float(i), 0.2f, 0.3f);
    cloud->SetLighting(maVector3D(0.9f, 0.8f, 0.7f), gradient);
    cloud->Material().SetBlendMode(5);
    cloud->Material().SetShader("SL_CloudSprite");
    // SetTexture by name looks below the load root, so the folder is registered for this one call.
    // The root is reset before its slot is released, so that it never refers to a freed slot.
    const int32_t slot = sfFileManager_AddPath(sfFileManager_FindFreePathSlot(), m_files.Path("").c_str());
    pmTexture_SetLoadRoot(slot);
    ASSERT_NE(cloud->Material().SetTexture("m_pmSplatsTexture", "puff"), nullptr);
    pmTexture_SetLoadRoot(pmTexture_NoRoot);
    sfFileManager_ReleasePath(slot);
    ASSERT_TRUE(cloud->ExportShape(m_files.Path("design.scs").c_str()));

    // The preview block is the shape's own picture.
    const std::string file = twReadFile(m_files.Path("design.scs"));
    // The preview starts at byte 17: 1 byte of swap flag, 8 of version and 4 each for width and
    // height.
    ASSERT_GT(file.size(), 17u + 128 * 128 * 3);
    std::vector<uint8_t> preview(128 * 128 * 3);
    cloud->MakePreview(preview.data());
    EXPECT_EQ(std::memcmp(file.data() + 17, preview.data(), preview.size()), 0);
    EXPECT_EQ(file[0], 0) << "the byte-swap flag";

    slOfflineCloud* back = NewCloud();
    // No load root is set at this point, so the import has to find "puff" through the shape's own
    // folder.
    ASSERT_TRUE(back->ImportShape(m_files.Path("design.scs").c_str()));
    ASSERT_EQ(back->GetVolumeCount(), 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        const slCloudVolume& a = cloud->GetVolume(i);
        const slCloudVolume& b = back->GetVolume(i);
        ExpectMatrixEq(a.transform, b.transform);
        EXPECT_TRUE(twSameVector(a.size, b.size));
        EXPECT_EQ(a.fillFactor, b.fillFactor);
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(a.params[p], b.params[p]) << "volume " << i << " param " << p;
        EXPECT_EQ(b.pointCount, 0u);
        EXPECT_EQ(b.metaballWeight, 0.0f);
    }
    EXPECT_TRUE(twSameVector(back->GetBounds().min, cloud->GetBounds().min));
    EXPECT_TRUE(twSameVector(back->GetBounds().max, cloud->GetBounds().max));
    EXPECT_EQ(back->GetPointCount(), 0u);
    EXPECT_TRUE(back->GetParticles().empty());
    EXPECT_EQ(back->GetAtlasColumns(), 2u);
    EXPECT_EQ(back->GetAtlasRows(), 8u);
    EXPECT_EQ(back->GetFirstFrame(), 3u);
    EXPECT_EQ(back->GetLastFrame(), 9u);
    EXPECT_TRUE(twSameVector(back->GetLighting(), cloud->GetLighting()));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(twSameVector(back->GetGradient()[i], gradient[i]));
    EXPECT_EQ(back->GetMaterial().GetBlendMode(), 5u);
    EXPECT_STREQ(back->GetMaterial().GetShaderName(), cloud->GetMaterial().GetShaderName());
    // Without this check two empty names would pass the comparison above.
    EXPECT_STRNE(back->GetMaterial().GetShaderName(), "");
    ASSERT_EQ(back->GetMaterial().GetTextureCount(), 1u);
    EXPECT_STRCASEEQ(back->GetMaterial().GetTextureSymbolName(0), "m_pmSplatsTexture");
    EXPECT_STREQ(back->GetMaterial().GetTextureName(0), "puff");
    EXPECT_EQ(back->GetDirectory(), m_files.Path(""));
    // The import leaves the texture root and the path table as it found them.
    EXPECT_EQ(pmTexture_GetLoadRoot(), int32_t(pmTexture_NoRoot));
    EXPECT_EQ(sfFileManager_AddPath(-1, m_files.Path("").c_str()), -1);
}

// Older files read the blocks their version holds; fields they lack keep the defaults (atlas
// 4 x 4, frames 12 to 15 before 1.1; params 2 to 4 before 1.3, params 5 before 1.4; the lighting
// before 1.4). A newer file than 1.4.192 is refused.
TEST_F(CloudShapeFile, TheVersionTableDecidesWhatIsReadAndWhatIsRefused)
{
    struct Case
    {
        int16_t major, minor;
        int32_t build;
        bool accepted;
    };
    // 1.3.500 is accepted although 500 exceeds 192, because the lower minor version already
    // decides. 1.4.-1 is accepted too but counts as older than 1.4.0, so it carries params 2 to 4
    // and the atlas, yet neither params[5] nor the lighting.
    const Case cases[] = {
        {0, 9, 0, true},    {1, 0, 0, true},    {1, 1, 7, true},    {1, 3, 500, true}, {1, 4, 192, true},
        {1, 4, 193, false}, {1, 5, 0, false},   {2, 0, 0, false},   {1, 4, -1, true},
    };
    const ShapeSpec spec;
    const slCloudVolume defaults = slCloudVolume::MakeDefault();
    maVector3D defaultGradient[8];
    slCloud_DefaultGradient(defaultGradient);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + "." + std::to_string(c.build));
        // A new capture for each case keeps the message of an earlier refusal from satisfying a
        // later one.
        twLogCapture log;
        slOfflineCloud* cloud = nullptr;
        const bool read = Import(BuildShape(false, c.major, c.minor, c.build, spec), &cloud);
        EXPECT_EQ(read, c.accepted);
        if (!c.accepted)
        {
            EXPECT_NE(log.Text().find("File version is newer than Solvane version. Please re-sync Corvanth"),
                      std::string::npos);
            EXPECT_EQ(cloud->GetVolumeCount(), 0u);
            continue;
        }
        ASSERT_EQ(cloud->GetVolumeCount(), 2u);
        const bool v11 = AtLeast(c.major, c.minor, c.build, 1, 1), v13 = AtLeast(c.major, c.minor, c.build, 1, 3),
                   v14 = AtLeast(c.major, c.minor, c.build, 1, 4);
        for (uint32_t i = 0; i < 2; ++i)
        {
            const slCloudVolume& got = cloud->GetVolume(i);
            ExpectMatrixEq(got.transform, spec.volumes[i].transform);
            EXPECT_EQ(got.params[0], spec.volumes[i].params[0]);
            EXPECT_EQ(got.params[1], spec.volumes[i].params[1]);
            for (int p = 2; p < 5; ++p)
                EXPECT_EQ(got.params[p], v13 ? spec.volumes[i].params[p] : defaults.params[p]) << p;
            EXPECT_EQ(got.params[5], v14 ? spec.volumes[i].params[5] : defaults.params[5]);
        }
        EXPECT_EQ(cloud->GetAtlasColumns(), v11 ? 2u : 4u);
        EXPECT_EQ(cloud->GetAtlasRows(), v11 ? 8u : 4u);
        EXPECT_EQ(cloud->GetFirstFrame(), v11 ? 3u : 12u);
        EXPECT_EQ(cloud->GetLastFrame(), v11 ? 9u : 15u);
        EXPECT_EQ(cloud->GetLighting().x, v14 ? 0.5f : slCloud_DefaultLighting.x);
        // Colour 7's z is the last float of the gradient, 0.04 x 23 = 0.92, so a block read short
        // or shifted would show here.
        EXPECT_EQ(cloud->GetGradient()[7].z, v14 ? spec.gradient[23] : defaultGradient[7].z);
        EXPECT_EQ(cloud->GetMaterial().GetBlendMode(), 3u);
        EXPECT_TRUE(twSameVector(cloud->GetBounds().max, spec.bounds.max)) << "the bounds as stored";
    }
}

// A file of a big-endian writer (flag 1) reads as the same file written little-endian.
TEST_F(CloudShapeFile, AFileWithTheSwapFlagSetReadsTheSame)
{
    const ShapeSpec spec;
    slOfflineCloud *little = nullptr, *big = nullptr;
    ASSERT_TRUE(Import(BuildShape(false, 1, 4, 192, spec), &little, "little.scs"));
    ASSERT_TRUE(Import(BuildShape(true, 1, 4, 192, spec), &big, "big.scs"));
    ASSERT_EQ(big->GetVolumeCount(), little->GetVolumeCount());
    // Compares whole structs, so the fields that the file does not hold must also come out alike
    // in both clouds.
    for (uint32_t i = 0; i < big->GetVolumeCount(); ++i)
        EXPECT_EQ(std::memcmp(&big->GetVolume(i), &little->GetVolume(i), sizeof(slCloudVolume)), 0) << i;
    EXPECT_EQ(big->GetAtlasRows(), 8u);
    EXPECT_TRUE(twSameVector(big->GetLighting(), little->GetLighting()));
    EXPECT_TRUE(twSameVector(big->GetGradient()[5], little->GetGradient()[5]));
    EXPECT_EQ(big->GetMaterial().GetBlendMode(), 3u);
    EXPECT_STREQ(big->GetMaterial().GetTextureName(0), "puff");
}

// ".scs" is appended to a path with no dot anywhere; a dot in a folder name counts.
TEST_F(CloudShapeFile, ThePathRuleAppendsTheExtensionOnlyWithoutAnyDot)
{
    // ExportShape does not create folders, as MissingAndUncreatableFilesAreReported shows, so this
    // one has to exist beforehand.
    std::filesystem::create_directories(m_files.Path("v1.2"));
    struct Case
    {
        const char* given;
        const char* written;
    };
    // The last case has no extension on the file itself, yet the dot in "v1.2" is enough to leave
    // the name as given.
    const Case cases[] = {
        {"plain", "plain.scs"},
        {"named.scs", "named.scs"},
        {"other.ext", "other.ext"},
        {"v1.2/inside", "v1.2/inside"},
    };
    for (const Case& c : cases)
    {
        slOfflineCloud* cloud = NewCloud();
        cloud->AppendVolume(ShapeVolume(0, 0));
        ASSERT_TRUE(cloud->ExportShape(m_files.Path(c.given).c_str())) << c.given;
        EXPECT_TRUE(std::filesystem::exists(m_files.Path(c.written))) << c.given;
        slOfflineCloud* back = NewCloud();
        // The import gets the same path as the export, so it finds the file only if both apply the
        // same rule.
        EXPECT_TRUE(back->ImportShape(m_files.Path(c.given).c_str())) << c.given;
        EXPECT_EQ(back->GetVolumeCount(), 1u) << c.given;
    }
    EXPECT_EQ(slOfflineCloud_ShapePath("a/b"), "a/b.scs");
    EXPECT_EQ(slOfflineCloud_ShapePath("a.b/c"), "a.b/c");
}

// A preview that is not 128 x 128 logs its error, the rest of the stream delivers nothing and the
// import fails: no volumes, a cleared material (blend mode kept) and the previous atlas and light.
TEST_F(CloudShapeFile, APreviewOfAnotherSizeFailsTheImport)
{
    struct Case
    {
        uint32_t width, height;
        const char* error;
    };
    // With 0 x 0 both sizes are wrong and the message about the width is the one expected, so the
    // width has to be checked first.
    const Case cases[] = {
        {64, 128, "Serialize slCloudShapePreview failed. Width must be 128!"},
        {128, 100, "Serialize slCloudShapePreview failed. Height must be 128!"},
        {0, 0, "Serialize slCloudShapePreview failed. Width must be 128!"},
    };
    for (const Case& c : cases)
    {
        ShapeSpec spec;
        spec.previewWidth = c.width;
        spec.previewHeight = c.height;
        m_files.Write("odd.scs", BuildShape(false, 1, 4, 192, spec));
        slOfflineCloud* cloud = NewCloud();
        // The cloud starts with a volume, an atlas, a blend mode and a texture that differ from
        // the file's, so the checks below can tell cleared, kept and newly read values apart.
        cloud->AppendVolume(ShapeVolume(0, 0));
        cloud->SetAtlas(7, 7, 1, 2);
        cloud->Material().SetBlendMode(6);
        pmTexture* before = pmTexture_CreateNamed("before");
        cloud->Material().SetTexture(pmShaderSymbols_GetId("m_pmSplatsTexture"), before);
        pmTexture_Destroy(before);
        // Makes sure there is a texture to lose; otherwise the count of 0 after the import would
        // prove nothing.
        ASSERT_EQ(cloud->GetMaterial().GetTextureCount(), 1u);
        twLogCapture log;
        EXPECT_FALSE(cloud->ImportShape(m_files.Path("odd.scs").c_str()));
        EXPECT_NE(log.Text().find(c.error), std::string::npos) << log.Text();
        EXPECT_EQ(cloud->GetVolumeCount(), 0u);
        EXPECT_EQ(cloud->GetMaterial().GetTextureCount(), 0u);
        EXPECT_EQ(cloud->GetMaterial().GetBlendMode(), 6u);
        // 7 is the value set above. The file holds 2 and the default is 4, so neither of those was
        // applied.
        EXPECT_EQ(cloud->GetAtlasColumns(), 7u);
        EXPECT_TRUE(twSameVector(cloud->GetLighting(), slCloud_DefaultLighting));
    }
}

TEST_F(CloudShapeFile, MissingAndUncreatableFilesAreReported)
{
    slOfflineCloud* cloud = NewCloud();
    cloud->AppendVolume(ShapeVolume(0, 0));
    twLogCapture log;
    EXPECT_FALSE(cloud->ImportShape(m_files.Path("absent.scs").c_str()));
    EXPECT_NE(log.Text().find("Failed to locate file \"" + m_files.Path("absent.scs") + "\""), std::string::npos);
    EXPECT_EQ(cloud->GetVolumeCount(), 0u) << "the shape is released first";
    // The texture root must also be restored when the import fails early, or later textures would
    // be looked up in the wrong folder.
    EXPECT_EQ(pmTexture_GetLoadRoot(), int32_t(pmTexture_NoRoot));
    EXPECT_FALSE(cloud->ImportShape(nullptr));
    EXPECT_FALSE(cloud->ExportShape(nullptr));
    // The missing folder is not created, and the export reports failure by its return value.
    EXPECT_FALSE(cloud->ExportShape(m_files.Path("no/such/folder/x.scs").c_str()));
}

// Every truncation of a file fails the import with an error and reads nothing past the end.
TEST_F(CloudShapeFile, TruncatedFilesFailWithAnError)
{
    const std::vector<uint8_t> whole = BuildShape(false, 1, 4, 192, ShapeSpec());
    std::vector<size_t> lengths;
    // The header is cut at every byte. Inside the preview, which is one block of equal bytes, a
    // step of 4099 leaves 12 cuts in place of some 49,000. Behind it each byte is tried again,
    // since every field there can be split.
    for (size_t n = 0; n < 40; ++n)
        lengths.push_back(n);
    for (size_t n = 40; n < 17 + 128 * 128 * 3; n += 4099)
        lengths.push_back(n);
    for (size_t n = 17 + 128 * 128 * 3; n < whole.size(); ++n)
        lengths.push_back(n);
    for (size_t n : lengths)
    {
        twLogCapture log;
        slOfflineCloud* cloud = nullptr;
        EXPECT_FALSE(Import(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)), &cloud)) << n;
        EXPECT_NE(log.Text().find("Error importing"), std::string::npos) << n;
        // Destroyed at once so that the clouds of several hundred cuts do not pile up. Removing
        // the entry keeps TearDown from destroying the same cloud twice.
        slOfflineCloud::Destroy(cloud);
        m_clouds.pop_back();
    }
    slOfflineCloud* cloud = nullptr;
    // The uncut file must load, which shows that the failures above come from the cuts and not
    // from the data.
    EXPECT_TRUE(Import(whole, &cloud));
}

// Counts and lengths that the rest of the file cannot hold fail before anything is made for them;
// texture names that leave the shape's folder are refused.
TEST_F(CloudShapeFile, OversizedCountsAndUnsafeNamesAreRefused)
{
    ShapeSpec spec;
    std::vector<uint8_t> bytes = BuildShape(false, 1, 4, 192, spec);
    // Flag, version, preview size, pixels and bounds: 17 + 49152 + 24 = 49193.
    const size_t countAt = 1 + 8 + 8 + 128 * 128 * 3 + 24;
    struct Case
    {
        const char* what;
        size_t at;
        uint32_t value;
    };
    // Skips the count, two volumes of 104 bytes each as stored from 1.4 on, and the 2 + 4 + 4
    // bytes ahead of the shader name: 49193 + 4 + 208 + 10 = 49415. Adding a field to the format
    // means changing this sum as well.
    const size_t shaderLengthAt = countAt + 4 + 2 * (64 + 12 + 4 + 4 + 4 + 12 + 4) + 2 + 4 + 4;
    // The largest count would overflow a 32-bit size calculation. 1000 looks harmless but needs
    // 104,000 bytes, far more than the file has left, so a plain upper limit on the count would
    // not be enough.
    const Case cases[] = {
        {"volume count", countAt, 0xFFFFFFFFu},
        {"volume count", countAt, 1000},
        {"shader name length", shaderLengthAt, 0x7FFFFFFFu},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = bytes;
        // Copies the value in the host's byte order, which matches this little-endian file on a
        // little-endian machine.
        std::memcpy(bad.data() + c.at, &c.value, 4);
        twLogCapture log;
        slOfflineCloud* cloud = nullptr;
        EXPECT_FALSE(Import(bad, &cloud)) << c.what;
        EXPECT_NE(log.Text().find("Error importing"), std::string::npos) << c.what;
    }
    for (const char* name : {"../outside", "/etc/passwd", "a/../../b", "c:/x", "..\\up"})
    {
        // The refused name comes first and a valid one second. The import still succeeds with
        // "fine" as its only texture, so a refusal drops just that binding and reading goes on at
        // the right place.
        spec.textures = {{"m_pmSplatsTexture", name}, {"m_pmGradientTexture", "fine"}};
        twLogCapture log;
        slOfflineCloud* cloud = nullptr;
        EXPECT_TRUE(Import(BuildShape(false, 1, 4, 192, spec), &cloud)) << name;
        ASSERT_EQ(cloud->GetMaterial().GetTextureCount(), 1u) << name;
        EXPECT_STREQ(cloud->GetMaterial().GetTextureName(0), "fine");
        EXPECT_NE(log.Text().find("is not a name below the material's folder"), std::string::npos) << name;
    }
}

// The block readers on their own: each truncation of the shape and material blocks fails the
// stream and leaves the targets of the values it did not get unchanged.
TEST(CloudShapeBlocks, EveryTruncationOfTheBlocksFailsTheStream)
{
    twCloudscapeBytes b(false);
    // slCloudShape_Read starts at the bounds, behind the file header, so the buffer is emptied of
    // anything written on construction.
    b.bytes.clear();
    const slCloudVolume v = ShapeVolume(3, 4);
    b.Vec(0, 0, 0);
    b.Vec(1, 1, 1);
    b.U32(1);
    b.Floats(&v.transform.m[0][0], 16);
    b.Vec(v.size.x, v.size.y, v.size.z);
    b.Floats(&v.fillFactor, 1);
    b.F32(v.params[1]);
    b.F32(v.params[0]);
    b.Floats(&v.params[2], 3);
    b.F32(v.params[5]);
    // The current version makes the reader expect params 2 to 5, which the block above contains.
    const slCloudscapeVersion version = slCloudscapeVersion_Current();
    // The upper end is included, so the last pass has the complete block of 24 + 4 + 104 = 132
    // bytes and is the only one that may succeed.
    for (size_t n = 0; n <= b.bytes.size(); ++n)
    {
        twCloudscapeReader reader(std::vector<uint8_t>(b.bytes.begin(), b.bytes.begin() + long(n)));
        slCloudShape* shape = slCloudShape::Create();
        const bool ok = slCloudShape_Read(reader.stream, *shape, version);
        EXPECT_EQ(ok, n == b.bytes.size()) << n;
        // The stream's own state must agree with the return value, because callers that read
        // several blocks in a row can rely on either.
        EXPECT_EQ(reader.stream.HasFailed(), n != b.bytes.size()) << n;
        if (ok)
        {
            EXPECT_EQ(shape->GetVolume(0).params[5], v.params[5]);
        }
        slCloudShape::Destroy(shape);
    }
}

// Versions compare major, minor, build in order, each signed; the current one is 1.4.192.
TEST(CloudShapeBlocks, VersionsCompareFieldByField)
{
    const slCloudscapeVersion current = slCloudscapeVersion_Current();
    EXPECT_EQ(current.major, 1);
    EXPECT_EQ(current.minor, 4);
    EXPECT_EQ(current.build, 192);
    struct Case
    {
        slCloudscapeVersion a, b;
        int32_t sign;
    };
    // Reading a major of -1 as unsigned would make it 65535 and rank {-1, 9, 9} above {0, 0, 0};
    // the expected -1 rules that out. {1, 4, -5} does the same for the build.
    const Case cases[] = {
        {{1, 4, 192}, {1, 4, 192}, 0},  {{1, 4, 193}, {1, 4, 192}, 1}, {{1, 3, 900}, {1, 4, 0}, -1},
        {{2, 0, 0}, {1, 9, 999}, 1},    {{-1, 9, 9}, {0, 0, 0}, -1},   {{1, 4, -5}, {1, 4, 0}, -1},
    };
    for (const Case& c : cases)
    {
        const int32_t got = slCloudscapeVersion_Compare(c.a, c.b);
        // Only the sign of the result is relied on, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ(got > 0 ? 1 : (got < 0 ? -1 : 0), c.sign) << c.a.major << "." << c.a.minor << "." << c.a.build;
    }
    // Written field by field, little-endian.
    twCloudscapeWriter writer;
    ASSERT_TRUE(slCloudscapeVersion_Write(writer.stream, slCloudscapeVersion{1, 4, 192}));
    // Two bytes each for major and minor and four for the build, lowest byte first. These are the
    // 8 version bytes counted in the file offsets above; the swap flag is not part of them.
    const std::vector<uint8_t> expected = {1, 0, 4, 0, 192, 0, 0, 0};
    EXPECT_EQ(writer.Bytes(), expected);
}
