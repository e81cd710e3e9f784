// twclouds cloudscape: the shape and scene texts, and the demo scene built twice on the headless
// GL device to the same layer file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../../engine/Files/Source/SF_TestSupport.h"
#include "CL_Cloudscape.h"
#include "CL_Tool.h"
#include "SL_CloudLayer.h"
#include "TW_TestSupport.h"

namespace
{
// Without TW_SOURCE_DIR the path is relative to the working directory, so the tests then have to
// run from the top of the source tree.
std::string SourceData(const std::string& relative)
{
    const char* root = std::getenv("TW_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/" + relative;
}
}  // namespace

TEST(CloudscapeTool, ShapeTextsAreReadOrRefusedWithTheirLine)
{
    clCloudscapeShape shape;
    std::string error;
    // A volume line gives a position, a size and a fill factor, then either none or all six
    // parameters. The first volume stops after the fill factor and the second goes on, so both
    // forms are covered.
    ASSERT_TRUE(clCloudscape_ReadShape("# a cloud\n"
                                       "atlas 4 4 2 13\n"
                                       "lighting 0.9 0.2 0.3\n"
                                       "blend 5\n"
                                       "shader SL_CloudSprite\n"
                                       "texture m_pmSplatsTexture puff\n"
                                       "volume 1 2 3 100 50 80 0.75\n"
                                       "volume 0 0 0 10 10 10 1 0.1 0.2 0.3 0.4 0.5 0.6\n",
                                       &shape, &error))
        << error;
    ASSERT_EQ(shape.volumes.size(), 2u);
    // The position sits in the fourth row of the matrix, so the z of 3 is read from m[3][2].
    EXPECT_EQ(shape.volumes[0].transform.m[3][2], 3.0f);
    EXPECT_EQ(shape.volumes[0].size.y, 50.0f);
    EXPECT_EQ(shape.volumes[0].fillFactor, 0.75f);
    // A volume whose line leaves the parameters out keeps those of MakeDefault.
    EXPECT_EQ(shape.volumes[0].params[5], slCloudVolume::MakeDefault().params[5]);
    EXPECT_EQ(shape.volumes[1].params[5], 0.6f);
    EXPECT_EQ(shape.atlas[2], 2u);
    EXPECT_EQ(shape.blend, 5u);
    EXPECT_EQ(shape.textures.at(0).second, "puff");

    struct Case
    {
        const char* text;
        const char* error;
    };
    // Each error is a part of the message, found anywhere in it. Faults of a single line carry its
    // number; those of the whole text, such as a gradient short of its eight lines, are listed
    // without one. The value 1e30 fits in a float and is still refused, so the reader's limit is
    // tighter than finiteness alone. Seven numbers and six parameters fill a volume line, which
    // makes the 7 in the longest case one too many.
    const Case cases[] = {
        {"", "a shape needs a volume"},
        {"volume 0 0 0 1 1\n", "line 1: volume needs a position, a size and a fill factor"},
        {"volume 0 0 0 1 0 1 1\n", "line 1: a volume needs finite values and a size above 0"},
        {"volume 0 0 0 1 1 1 1 0.5 0.5\n", "line 1: a volume takes no parameters or all six"},
        {"volume 0 0 0 1 1 1 1\natlas 4 4 9 3\n", "line 2: atlas needs"},
        {"volume 0 0 0 1 1 1 1\natlas 4 4 0 16\n", "line 2: atlas needs"},
        {"volume 0 0 0 1 1 1 1\nblend 8\n", "line 2: blend needs a mode 0 .. 7"},
        {"volume 0 0 0 1 1 1 1\ngradient 1 1 1\n", "a gradient has eight lines"},
        {"volume 0 0 0 1 1 1 1\nsize 3\n", "line 2: unknown word \"size\""},
        {"volume 0 0 0 1 1 1 1 x\n", "line 1: unexpected \"x\""},
        {"volume 0 0 0 1 1 1 1 1 2 3 4 5 6 7\n", "line 1: unexpected \"7\""},
        {"volume 0 0 0 1e30 1 1 1\n", "line 1: a volume needs finite values"},
    };
    for (const Case& c : cases)
    {
        // A fresh shape and message for each case keep a refusal from passing on the text of the
        // one before.
        clCloudscapeShape bad;
        std::string why;
        EXPECT_FALSE(clCloudscape_ReadShape(c.text, &bad, &why)) << c.text;
        EXPECT_NE(why.find(c.error), std::string::npos) << c.text << " gave " << why;
    }
}

TEST(CloudscapeTool, SceneTextsAreReadOrRefusedWithTheirLine)
{
    twScopedTempDir dir;
    {
        // The scene reader opens the shape files as it meets them, so this one has to be written
        // and closed before the first call.
        std::FILE* f = std::fopen((dir.Path() + "/a.shape.txt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("volume 0 0 0 100 50 80 1\n", f);
        std::fclose(f);
    }
    clCloudscapeScene scene;
    std::string error;
    // Relative paths are joined to the folder passed in. A place line takes a shape name and a
    // position; the yaw in degrees and the scale may be left out, as some cases below do.
    ASSERT_TRUE(clCloudscape_ReadScene("shaders sh\nsplats page.dds.txt\ntexture t.dds.txt\nshape a a.shape.txt\n"
                                       "place a 10 20 30 90 2\nlight 0 -2 0\n",
                                       dir.Path(), &scene, &error))
        << error;
    EXPECT_EQ(scene.shaderFolders.at(0), dir.Path() + "/sh");
    EXPECT_EQ(scene.splats, dir.Path() + "/page.dds.txt");
    ASSERT_EQ(scene.placements.size(), 1u);
    const maMatrix4x4& m = scene.placements[0].second;
    EXPECT_EQ(m.m[3][1], 20.0f);
    // The yaw mixes x and z: m[0][2] is -sin(90) * 2 = -2 and m[2][0] is sin(90) * 2 = 2. Float
    // sines are not exact, hence the tolerance.
    EXPECT_NEAR(m.m[0][2], -2.0f, 1e-5f) << "a yaw of 90 degrees at scale 2";
    EXPECT_NEAR(m.m[2][0], 2.0f, 1e-5f);
    // The direction is brought to length 1, so 0 -2 0 becomes 0 -1 0. A zero direction has no such
    // form and is refused below.
    EXPECT_EQ(scene.light.y, -1.0f);

    struct Case
    {
        const char* text;
        const char* error;
    };
    // No file p exists in the folder, yet the first case complains of the placement, so reading a
    // scene does not need the splats page itself. A shape name has to be a plain word because the
    // output uses it as the stem of a .scs file.
    const Case cases[] = {
        {"splats p\n", "a scene needs a placement"},
        {"shape a a.shape.txt\nplace a 0 0 0\n", "a scene needs its splats page"},
        {"splats p\nplace b 0 0 0\n", "line 2: no shape \"b\" before this line"},
        {"shape a missing.txt\n", "line 1: cannot read"},
        {"shape a a.shape.txt\nshape a a.shape.txt\n", "line 2: the shape \"a\" is named twice"},
        {"shape ../a a.shape.txt\n", "line 1: a shape name is a plain word"},
        {"shape a a.shape.txt\nplace a 0 0 0 0 -1\n", "line 2: a placement needs finite values and a scale above 0"},
        {"light 0 0 0\n", "line 1: light needs a direction of some length"},
        {"sky 1\n", "line 1: unknown word \"sky\""},
    };
    for (const Case& c : cases)
    {
        clCloudscapeScene bad;
        std::string why;
        EXPECT_FALSE(clCloudscape_ReadScene(c.text, dir.Path(), &bad, &why)) << c.text;
        EXPECT_NE(why.find(c.error), std::string::npos) << c.text << " gave " << why;
    }
}

// The demo scene through the command twice: the same layer file, a splat per sector with clouds,
// a shadow map per cloud, the shape files and the copied texture.
TEST(CloudscapeTool, TheDemoSceneBuildsTheSameLayerTwice)
{
    sfTestFiles files;
    twScopedTempDir dir;
    const std::string scene = SourceData("cloudscape/shapes/demo.cloudscape.txt");
    std::string layers[2];
    for (int run = 0; run < 2; ++run)
    {
        // Each run gets its own output folder, so the second cannot read back what the first one
        // wrote.
        const std::string out = dir.Path() + "/run" + std::to_string(run);
        std::string command[4] = {"twclouds", "cloudscape", scene, out};
        char* argv[4] = {command[0].data(), command[1].data(), command[2].data(), command[3].data()};
        ASSERT_EQ(clTool_Main(4, argv), 0);
        layers[run] = twReadFile(out + "/cloudlayer.bin");
    }
    // Two empty files would also compare equal, so the size is checked first.
    ASSERT_GT(layers[0].size(), 1000u);
    EXPECT_TRUE(layers[0] == layers[1]) << "two runs give different layer files";

    const std::string out = dir.Path() + "/run0";
    for (const char* shape : {"cumulus", "stratus", "tower"})
        EXPECT_TRUE(std::filesystem::exists(out + "/shapes/" + shape + ".scs")) << shape;
    EXPECT_TRUE(std::filesystem::exists(out + "/cloudpuff.dds"));
    slCloudLayer layer(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    ASSERT_TRUE(layer.Load((out + "/cloudlayer.bin").c_str()));
    EXPECT_EQ(layer.GetClouds().size(), 5u);
    size_t splats = 0;
    // The cell index is also the sector number in the file name. The check goes both ways: a cell
    // with items must have its splat, and an empty cell must have none.
    for (size_t i = 0; i < layer.GetGrid().GetCells().size(); ++i)
    {
        const bool has = !layer.GetGrid().GetCells()[i].GetItems().empty();
        EXPECT_EQ(std::filesystem::exists(out + "/splats/sector" + std::to_string(i) + ".dds"), has) << i;
        splats += has ? 1 : 0;
    }
    EXPECT_GE(splats, 2u);
    // Shadow maps are numbered by cloud, 0 to 4 for the five clouds counted above.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(std::filesystem::exists(out + "/shadowmaps/" + std::to_string(i) + ".dds")) << i;
}
