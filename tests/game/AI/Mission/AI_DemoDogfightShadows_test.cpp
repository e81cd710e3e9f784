// The demo's scene shadows on the headless GL device, switched by the player's graphics settings
// ("GraphicsSettings.ini" in a configuration folder of the test's own): frame 600 drawn with the
// shadows of every kind, with the terrain's and the planes' off (the city's and the landmarks'
// on), and with all four off, and a frame of the recorded low flight where landmarks cast, with
// and without shadows. Every run ends on the same state hash: the shadows never change the
// simulation. The other settings' frames follow below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_ReferenceImage.h"
#include "TW_TestSupport.h"

namespace demo_shadows_test
{
constexpr int kFrame = 600;
constexpr int kTolerance = 8;

struct ShadowSettings
{
    const char* name;
    int cityscape, landmarks, terrain, planes;
    // Other keys away from their defaults.
    std::vector<std::pair<std::string, int>> others = {};
};

// The settings file the game reads, every key at its default but the four shadow switches.
std::string SettingsText(const ShadowSettings& s)
{
    const std::pair<const char*, int> keys[] = {
        {"ScreenWidth", 640}, {"ScreenHeight", 360}, {"FullScreen", 0}, {"SuperSampleQuality", 0},
        {"LightingQuality", 1}, {"PostProcessingQuality", 1}, {"CityScapeShadowsQuality", s.cityscape},
        {"LandmarksShadowsQuality", s.landmarks}, {"TerrainShadowsQuality", s.terrain},
        {"PlanesShadowsQuality", s.planes}, {"ReflectionsQuality", 1}, {"LandmarksDetail", 1}, {"PlanesDetail", 1},
        {"LittlePeopleDetail", 1}, {"CityscapeLODDistance", 1}, {"MonoChromeQuality", 1}, {"InverseQuality", 1},
        {"VBlurQuality", 1}, {"HBlurQuality", 1}, {"BrightPassQuality", 1}, {"CombineQuality", 1},
        {"DownScaleQuality", 1}, {"UpScaleQuality", 1}, {"RBlurQuality", 1}, {"DepthOfFieldQuality", 1},
        {"VignettingQuality", 1}, {"GlareQuality", 1}, {"BloomQuality", 1}, {"TerrainTexturesQuality", 1},
        {"PlaneTexturesDroppedMipMaps", 0}, {"LandmarkTexturesDroppedMipMaps", 0},
        {"CityscapeTexturesDroppedMipMaps", 0}, {"VehicleTexturesDroppedMipMaps", 0},
    };
    std::string text = "\"key\",\"value\"\n";
    for (const auto& [key, value] : keys)
    {
        int set = value;
        for (const auto& [other, otherValue] : s.others)
            if (other == key)
                set = otherValue;
        text += "\"" + std::string(key) + "\",\"" + std::to_string(set) + "\"\n";
    }
    return text;
}

struct ShadowRun
{
    twGameRun run;
    std::string png;
};

ShadowRun RunWith(const ShadowSettings& settings, const std::string& root, int frame = kFrame,
                  const std::string& extra = "", const std::string& level = "demo_dogfight")
{
    const std::string config = root + "/" + settings.name + "/config";
    const std::string shots = root + "/" + settings.name + "/shots";
    std::filesystem::create_directories(config + "/Tarnwing2");
    std::filesystem::create_directories(shots);
    std::FILE* file = std::fopen((config + "/Tarnwing2/GraphicsSettings.ini").c_str(), "wb");
    const std::string text = SettingsText(settings);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    const std::string build = twBinaryDir();
    ShadowRun result;
    result.run = twRunCommand("XDG_CONFIG_HOME=" + config + " TW_GFX_DEVICE=headless " + twTimeoutPrefix(240) +
                                  build + "/tarnwing -trace -bootlevel " + level + " -disablesound -renderAllFrames " +
                                  "-dataroot " + build + "/data -width 640 -height 360 -screenshotframe " +
                                  std::to_string(frame) + " -screenshotexit -screenshotdir " + shots + extra,
                              root + "/" + settings.name + ".txt");
    result.png = shots + "/screenshot000.png";
    return result;
}

// The mean of the three channels over the picture.
double MeanBrightness(const std::string& png)
{
    int width = 0, height = 0, stored = 0;
    stbi_uc* pixels = stbi_load(png.c_str(), &width, &height, &stored, 3);
    if (pixels == nullptr)
        return -1.0;
    double sum = 0.0;
    for (int i = 0; i < width * height * 3; ++i)
        sum += pixels[i];
    stbi_image_free(pixels);
    return sum / double(width * height * 3);
}

// The pixels of two pictures of one size that differ by more than the tolerance in a channel,
// inside the rectangle [x0, x1) x [y0, y1) and outside it; -1 each for unreadable or different pictures.
struct DifferingPixels
{
    long inside = -1, outside = -1;
};

DifferingPixels DifferingAround(const std::string& png, const std::string& base, int x0, int y0, int x1, int y1)
{
    int width = 0, height = 0, baseWidth = 0, baseHeight = 0, stored = 0;
    stbi_uc* a = stbi_load(png.c_str(), &width, &height, &stored, 3);
    stbi_uc* b = stbi_load(base.c_str(), &baseWidth, &baseHeight, &stored, 3);
    DifferingPixels counts;
    if (a != nullptr && b != nullptr && width == baseWidth && height == baseHeight)
    {
        counts = {0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
                const bool differs = std::abs(a[i] - b[i]) > kTolerance || std::abs(a[i + 1] - b[i + 1]) > kTolerance ||
                                     std::abs(a[i + 2] - b[i + 2]) > kTolerance;
                if (differs)
                    ++(x >= x0 && x < x1 && y >= y0 && y < y1 ? counts.inside : counts.outside);
            }
    }
    stbi_image_free(a);
    stbi_image_free(b);
    return counts;
}

// The share of the pixels from the given row down that differ between two pictures of one size by
// more than the tolerance in a channel; -1 for unreadable or different pictures.
double DifferingShareFromRow(const std::string& png, const std::string& base, int fromRow)
{
    int width = 0, height = 0, stored = 0;
    if (stbi_info(png.c_str(), &width, &height, &stored) == 0 || fromRow >= height)
        return -1.0;
    const DifferingPixels counts = DifferingAround(png, base, 0, fromRow, width, height);
    if (counts.inside < 0)
        return -1.0;
    return double(counts.inside) / (double(height - fromRow) * double(width));
}

// Frame 600: the terrain under the high sun over the gentle hills casts nothing the frame shows, and
// with the receivers' bias it shades nothing of itself either (without it a fifth of the ground lay
// in blotches of its own shadow): shadows on differ from all four off by a few darker pixels of the
// plane only, and without the terrain's and the planes' shadows the frame is the one without any.
// Frame 420 of the recorded flight, low over the fields, has the posts along their edges, landmarks,
// casting their short shadows on the ground: darker pixels only, the frame darker on the whole.
TEST(DemoDogfightShadows, TheGraphicsSettingsSwitchTheShadowsOnTheFrameAndTheGroundShadesNothingOfItself)
{
    twScopedTempDir directory;
    const ShadowSettings on = {"on", 1, 1, 1, 1};
    const ShadowSettings noTerrain = {"noterrain", 1, 1, 0, 0};
    const ShadowSettings off = {"off", 0, 0, 0, 0};
    const ShadowRun withShadows = RunWith(on, directory.Path());
    TW_SKIP_WITHOUT_HEADLESS_GL(withShadows.run.log, "");
    const ShadowRun withoutTerrain = RunWith(noTerrain, directory.Path());
    const ShadowRun without = RunWith(off, directory.Path());
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string flight = std::string(" -inputReplay ") + source + "/data/recordings/demo_dogfight.txt";
    constexpr int kPostsFrame = 420;
    const ShadowRun posts = RunWith({"posts_on", 1, 1, 1, 1}, directory.Path(), kPostsFrame, flight);
    const ShadowRun noPosts = RunWith({"posts_off", 0, 0, 0, 0}, directory.Path(), kPostsFrame, flight);
    for (const ShadowRun* run : {&withShadows, &withoutTerrain, &without, &posts, &noPosts})
    {
        ASSERT_TRUE(twRunEndedAsAsked(run->run, 0));
        ASSERT_TRUE(std::filesystem::exists(run->png)) << run->png;
    }
    EXPECT_FALSE(twStateHash(withShadows.run.log).empty());
    EXPECT_EQ(twStateHash(withShadows.run.log), twStateHash(without.run.log));
    EXPECT_EQ(twStateHash(withShadows.run.log), twStateHash(withoutTerrain.run.log));
    EXPECT_EQ(twStateHash(posts.run.log), twStateHash(noPosts.run.log));

    const struct
    {
        const ShadowRun& shadowed;
        const ShadowRun& bare;
        const char* name;
        double least, most;  // the share of the pixels that differ by more than the tolerance
        double darker;       // how much darker the shadowed frame is on the whole at least
    } cases[] = {{withShadows, without, "frame 600", 0.0, 0.005, 0.0},
                 {posts, noPosts, "the posts' frame", 0.002, 0.02, 0.05}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const twImageComparison shadowed = twCompareFileWithReference(c.shadowed.png, c.bare.png, kTolerance);
        ASSERT_TRUE(shadowed.sameSize);
        const double differing = double(shadowed.total - shadowed.matching) / double(shadowed.total);
        const twPictureDifference difference = twDifferenceBetween(c.shadowed.png, c.bare.png, 0);
        std::printf("%s, shadows on against off: %.4f of the pixels differ, PSNR %.2f dB; %s\n", c.name, differing,
                    shadowed.psnr, twDescribe(difference).c_str());
        EXPECT_GE(differing, c.least);
        EXPECT_LE(differing, c.most);
        EXPECT_GT(difference.pixels, 0);
        EXPECT_EQ(difference.darker, difference.pixels);
        EXPECT_LE(MeanBrightness(c.shadowed.png), MeanBrightness(c.bare.png) - c.darker);
    }

    // Without the terrain's and the planes' shadows nothing casts at frame 600: the frame without any.
    const twImageComparison unshadowed = twCompareFileWithReference(withoutTerrain.png, without.png, kTolerance);
    EXPECT_TRUE(unshadowed.sameSize);
    EXPECT_GE(double(unshadowed.matching), 0.999 * double(unshadowed.total));
}

// The share of the pixels of one picture that differ from another's by more than the tolerance.
double DifferingShare(const ShadowRun& run, const ShadowRun& base, const char* name)
{
    const twImageComparison changed = twCompareFileWithReference(run.png, base.png, kTolerance);
    EXPECT_TRUE(changed.sameSize);
    const double differing = double(changed.total - changed.matching) / double(changed.total);
    std::printf("%s against the defaults: %.4f of the pixels differ, PSNR %.2f dB\n", name, differing, changed.psnr);
    return differing;
}

// The texture settings change what the frame draws, each on its own: without the terrain's
// textures quality the near ground loses its splatted clipmaps for the tiles' pre-made textures
// (frame 420 of the recorded flight, low over the basin, where the clipmaps lie in view; at frame
// 60 the player flies too high for them); dropped plane-texture levels read the planes' skins
// smaller (frame 60). The simulation is the same.
TEST(DemoDogfightSettings, EachTextureSettingChangesTheFrameAndNotTheSimulation)
{
    constexpr int kSettingsFrame = 60;
    twScopedTempDir directory;
    const ShadowSettings defaults = {"defaults", 1, 1, 1, 1};
    const ShadowRun reference = RunWith(defaults, directory.Path(), kSettingsFrame);
    TW_SKIP_WITHOUT_HEADLESS_GL(reference.run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(reference.run, 0));
    // The default settings twice: the same picture, so a difference below is the setting's.
    const ShadowRun again = RunWith({"again", 1, 1, 1, 1}, directory.Path(), kSettingsFrame);
    ASSERT_TRUE(twRunEndedAsAsked(again.run, 0));
    const twImageComparison same = twCompareFileWithReference(again.png, reference.png, kTolerance);
    ASSERT_TRUE(same.sameSize);
    EXPECT_EQ(same.matching, same.total);

    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string flight = std::string(" -inputReplay ") + source + "/data/recordings/demo_dogfight.txt";
    constexpr int kLowFrame = 420;
    const ShadowRun low = RunWith({"defaults_low", 1, 1, 1, 1}, directory.Path(), kLowFrame, flight);
    ASSERT_TRUE(twRunEndedAsAsked(low.run, 0));
    struct Case
    {
        ShadowSettings settings;
        double least;  // the share of the pixels at least that must differ
        bool lowFlight;
    };
    const Case cases[] = {
        {{"terraintextures", 1, 1, 1, 1, {{"TerrainTexturesQuality", 0}}}, 0.05, true},
        // The planes are lit by their own lighting set (without a plane record in the level's
        // settings, 0.4 of the stage's ambient), which shows less of their skins' detail.
        {{"planemips", 1, 1, 1, 1, {{"PlaneTexturesDroppedMipMaps", 3}}}, 0.0001, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings.name);
        const ShadowRun& base = c.lowFlight ? low : reference;
        const ShadowRun run = c.lowFlight ? RunWith(c.settings, directory.Path(), kLowFrame, flight)
                                          : RunWith(c.settings, directory.Path(), kSettingsFrame);
        ASSERT_TRUE(twRunEndedAsAsked(run.run, 0));
        EXPECT_EQ(twStateHash(run.run.log), twStateHash(base.run.log));
        EXPECT_GT(DifferingShare(run, base, c.settings.name), c.least);
    }
}

// The detail, sampling and full-screen pass settings against the defaults at frame 60, where the
// player's own plane fills the lower middle of the picture: "PlanesDetail" 0 starts the planes'
// level choice at level 2 (a coarser fuselage and wings), "SuperSampleQuality" 1 draws the frame
// at twice its height and resolves it (other edges on the plane and the ground below the horizon,
// from row 200; the clouds are drawn to 0.7 of their distance with anti-aliasing, and this
// frame's go, so the sky above changes more), and the full-screen passes off
// leave the bloom out: the frame is darker. Of the passes only the bloom changes this frame (the
// vignetting's and the glare's switches alone leave it as it is), so the bloom's key alone makes
// the same change. The simulation is the same in every run.
TEST(DemoDogfightSettings, EachDetailAndPassSettingChangesTheFrameAndNotTheSimulation)
{
    constexpr int kSettingsFrame = 60;
    twScopedTempDir directory;
    const ShadowRun reference = RunWith({"defaults", 1, 1, 1, 1}, directory.Path(), kSettingsFrame);
    TW_SKIP_WITHOUT_HEADLESS_GL(reference.run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(reference.run, 0));
    std::vector<std::pair<std::string, int>> passesOff;
    for (const char* key : {"MonoChromeQuality", "InverseQuality", "VBlurQuality", "HBlurQuality", "BrightPassQuality",
                            "CombineQuality", "DownScaleQuality", "UpScaleQuality", "RBlurQuality",
                            "DepthOfFieldQuality", "VignettingQuality", "GlareQuality", "BloomQuality"})
        passesOff.emplace_back(key, 0);
    struct Case
    {
        ShadowSettings settings;
        double least;  // the share of the pixels at least that must differ
        bool darker;   // the frame's mean brightness drops
        int fromRow = 0;  // the rows compared start here
    };
    const Case cases[] = {
        {{"planesdetail", 1, 1, 1, 1, {{"PlanesDetail", 0}}}, 0.003, false},
        {{"supersample", 1, 1, 1, 1, {{"SuperSampleQuality", 1}}}, 0.01, false, 200},
        {{"supersample2", 1, 1, 1, 1, {{"SuperSampleQuality", 2}}}, 0.01, false, 200},
        {{"passesoff", 1, 1, 1, 1, passesOff}, 0.005, true},
        {{"bloom", 1, 1, 1, 1, {{"BloomQuality", 0}}}, 0.005, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings.name);
        const ShadowRun run = RunWith(c.settings, directory.Path(), kSettingsFrame);
        ASSERT_TRUE(twRunEndedAsAsked(run.run, 0));
        EXPECT_EQ(twStateHash(run.run.log), twStateHash(reference.run.log));
        const double whole = DifferingShare(run, reference, c.settings.name);
        const double below = DifferingShareFromRow(run.png, reference.png, c.fromRow);
        std::printf("%s: %.4f of the pixels from row %d down differ\n", c.settings.name, below, c.fromRow);
        EXPECT_GT(std::min(whole, below), c.least);
        if (c.darker)
        {
            EXPECT_LT(MeanBrightness(run.png), MeanBrightness(reference.png) - 0.05);
        }
    }
}

// The scene settings on "graphics_views", whose cutscene holds the camera still: at frame 30 on
// the city from its south edge, near and far; at 90 on the windmill on the west coast, close up;
// at 150 on a lorry and a tank on the ground north of the basin, in front of the city's houses;
// at 210 on the six soldiers there, a few metres away; at 270 from 10 m over the sea west of the
// windmill, looking east at it across the water; at 330 on the lorry from about ten metres.
// "LandmarksDetail" 0 starts the landmarks' level choice one level coarser: the windmill's near
// model gives way to its simpler one. "CityscapeLODDistance" 0 scales the city's LOD distances by
// 0.7: the houses from about 630 m to 900 m away turn to their impostors (the rows of the middle
// distance). "LandmarkTexturesDroppedMipMaps" 3 reads the windmill's brick and wood three levels
// smaller: their mottling flattens; "VehicleTexturesDroppedMipMaps" 3 does so to the close lorry's
// paint and canvas (its pack's, named by its materials). "LittlePeopleDetail" 0 draws the near soldiers at their second level (no boots).
// "LightingQuality" 0 leaves the deferred lights out: at 160 the light of the two burning houses
// warms the ground round their shadows (the light flickers; on the frames about it the sunlit
// ground it reaches is already at full brightness, so frame 160 is the one compared).
// The simulation is the same in every run.
TEST(GraphicsViewsSettings, EachSceneSettingChangesItsViewAndNotTheSimulation)
{
    twScopedTempDir directory;
    constexpr int kCity = 30;
    constexpr int kLandmark = 90;
    constexpr int kFire = 160;
    constexpr int kSoldiers = 210;
    constexpr int kLorry = 330;
    struct Case
    {
        ShadowSettings settings;
        int frame;     // the view's frame
        double least;  // the share of the pixels at least that must differ
    };
    const Case cases[] = {
        {{"landmarksdetail", 1, 1, 1, 1, {{"LandmarksDetail", 0}}}, kLandmark, 0.02},
        {{"landmarkmips", 1, 1, 1, 1, {{"LandmarkTexturesDroppedMipMaps", 3}}}, kLandmark, 0.001},
        {{"vehiclemips", 1, 1, 1, 1, {{"VehicleTexturesDroppedMipMaps", 3}}}, kLorry, 0.005},
        {{"cityscapelod", 1, 1, 1, 1, {{"CityscapeLODDistance", 0}}}, kCity, 0.003},
        {{"littlepeople", 1, 1, 1, 1, {{"LittlePeopleDetail", 0}}}, kSoldiers, 0.002},
        {{"lighting", 1, 1, 1, 1, {{"LightingQuality", 0}}}, kFire, 0.001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings.name);
        const std::string defaults = std::string(c.settings.name) + "_defaults";
        const ShadowRun reference = RunWith({defaults.c_str(), 1, 1, 1, 1}, directory.Path(), c.frame, "", "graphics_views");
        TW_SKIP_WITHOUT_HEADLESS_GL(reference.run.log, "");
        ASSERT_TRUE(twRunEndedAsAsked(reference.run, 0));
        const ShadowRun run = RunWith(c.settings, directory.Path(), c.frame, "", "graphics_views");
        ASSERT_TRUE(twRunEndedAsAsked(run.run, 0));
        EXPECT_EQ(twStateHash(run.run.log), twStateHash(reference.run.log));
        EXPECT_GT(DifferingShare(run, reference, c.settings.name), c.least);
        if (c.frame == kFire)
        {
            // The fire's flicker is seeded: the defaults draw the same frame again, so the
            // difference above is the setting's.
            const std::string again = defaults + "_again";
            const ShadowRun repeat = RunWith({again.c_str(), 1, 1, 1, 1}, directory.Path(), c.frame, "", "graphics_views");
            ASSERT_TRUE(twRunEndedAsAsked(repeat.run, 0));
            const twImageComparison same = twCompareFileWithReference(repeat.png, reference.png, kTolerance);
            EXPECT_TRUE(same.sameSize);
            EXPECT_EQ(same.matching, same.total);
        }
    }
}

// "ReflectionsQuality" on the sea: with 1 the water's mirrored view holds the windmill and the sea
// shows it upside down straight below the windmill, from the water's edge down; with 0 there is no
// mirrored view and the sea is its own colour. Nothing else in the frame changes, nor the
// simulation. The frame with reflections is kept as a reference picture.
TEST(GraphicsViewsSettings, TheSeaMirrorsTheWindmillBelowItOnlyWithReflections)
{
    constexpr int kSea = 270;
    twScopedTempDir directory;
    const ShadowRun mirrored = RunWith({"reflections", 1, 1, 1, 1}, directory.Path(), kSea, "", "graphics_views");
    TW_SKIP_WITHOUT_HEADLESS_GL(mirrored.run.log, "");
    ASSERT_TRUE(twRunEndedAsAsked(mirrored.run, 0));
    const ShadowRun plain =
        RunWith({"noreflections", 1, 1, 1, 1, {{"ReflectionsQuality", 0}}}, directory.Path(), kSea, "", "graphics_views");
    ASSERT_TRUE(twRunEndedAsAsked(plain.run, 0));
    EXPECT_FALSE(twStateHash(mirrored.run.log).empty());
    EXPECT_EQ(twStateHash(mirrored.run.log), twStateHash(plain.run.log));

    // The windmill stands in columns 300 to 336 down to row 194, the sea's edge is at row 214: its
    // mirror image is the block below the edge under it (about 34 x 63 pixels).
    const DifferingPixels changed = DifferingAround(mirrored.png, plain.png, 290, 205, 346, 300);
    std::printf("reflections on against off: %ld pixels differ below the windmill, %ld elsewhere\n", changed.inside,
                changed.outside);
    EXPECT_GT(changed.inside, 1500);
    EXPECT_LE(changed.outside, 20);
    // Nothing of the mirror above the water's edge, where the windmill itself stands.
    EXPECT_EQ(DifferingAround(mirrored.png, plain.png, 290, 100, 346, 205).inside, 0);

    const std::string reference = std::string(TW_MISSION_REFERENCE_DIR) + "/graphics_views_sea_frame270.png";
    if (twUpdatingReferenceImages())
        std::filesystem::copy_file(mirrored.png, reference, std::filesystem::copy_options::overwrite_existing);
    const twImageComparison compared = twCompareFileWithReference(mirrored.png, reference, kTolerance);
    EXPECT_TRUE(compared.sameSize) << reference;
    EXPECT_GE(double(compared.matching), 0.999 * double(compared.total)) << reference;
}
// "LightingQuality" 2 picks the deferred path: the level's terrain resolves its deferred variants,
// is drawn into the G-buffer and lit by the sun pass over it. Frame 420 of the recorded flight, low
// over the fields with the ground filling most of the picture, matches the forward frame of the
// defaults within the tolerance on all but a few pixels (PSNR 45 dB at least); the G-buffer drawn
// but left unlit ("skipDeferredSun") loses the ground. The defaults' frame is the reference frame 420 of the
// demo's frames (the switch off changes nothing), and the simulation is the same in every run.
TEST(DemoDogfightSettings, TheDeferredPathLightsTheTerrainThroughTheGBufferAsTheForwardFrameDoes)
{
    constexpr int kLowFrame = 420;
    twScopedTempDir directory;
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string flight = std::string(" -inputReplay ") + source + "/data/recordings/demo_dogfight.txt";
    const ShadowRun forward = RunWith({"forward", 1, 1, 1, 1}, directory.Path(), kLowFrame, flight);
    TW_SKIP_WITHOUT_HEADLESS_GL(forward.run.log, "");
    const ShadowSettings deferredSettings = {"deferred", 1, 1, 1, 1, {{"LightingQuality", 2}}};
    const ShadowRun deferred = RunWith(deferredSettings, directory.Path(), kLowFrame, flight);
    const ShadowSettings unlitSettings = {"unlit", 1, 1, 1, 1, {{"LightingQuality", 2}}};
    const ShadowRun unlit = RunWith(unlitSettings, directory.Path(), kLowFrame, flight + " -skipDeferredSun");
    for (const ShadowRun* run : {&forward, &deferred, &unlit})
    {
        ASSERT_TRUE(twRunEndedAsAsked(run->run, 0));
        ASSERT_TRUE(std::filesystem::exists(run->png)) << run->png;
        const size_t error = run->run.log.find("\t: ERROR\t");
        EXPECT_EQ(error, std::string::npos) << run->run.log.substr(error == std::string::npos ? 0 : error, 300);
    }
    EXPECT_FALSE(twStateHash(forward.run.log).empty());
    EXPECT_EQ(twStateHash(deferred.run.log), twStateHash(forward.run.log));
    EXPECT_EQ(twStateHash(unlit.run.log), twStateHash(forward.run.log));
    const char* const throughGBuffer = "Terrain: lit by the sun pass over the G-buffer";
    EXPECT_EQ(forward.run.log.find(throughGBuffer), std::string::npos);
    EXPECT_NE(deferred.run.log.find(throughGBuffer), std::string::npos);

    const double deferredShare = DifferingShare(deferred, forward, "deferred path");
    const twPictureDifference difference = twDifferenceBetween(deferred.png, forward.png, 0);
    std::printf("deferred path against forward: %s\n", twDescribe(difference).c_str());
    EXPECT_LE(deferredShare, 0.002);
    EXPECT_GE(twCompareFileWithReference(deferred.png, forward.png, kTolerance).psnr, 45.0);
    EXPECT_GT(DifferingShare(unlit, forward, "unlit G-buffer"), 0.3);

    const std::string reference = std::string(TW_MISSION_REFERENCE_DIR) + "/demo_dogfight_frame420.png";
    const twImageComparison unchanged = twCompareFileWithReference(forward.png, reference, kTolerance);
    EXPECT_TRUE(unchanged.sameSize) << reference;
    EXPECT_GE(double(unchanged.matching), 0.995 * double(unchanged.total)) << reference;
}
}  // namespace demo_shadows_test
