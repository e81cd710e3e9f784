/*
 * Checks the graphics settings record from its text form up to its effect on the frame's lights.
 * Most inputs start as the default record's own text with one line altered, so a test departs from
 * a complete file in one known way. ReadText works on memory, while Read, Write, LoadOrCreate and
 * Create go to the settings file, so tests that call those build a ConfigHome first to redirect
 * them into a temporary folder. The fitting tests rest on the estimate and budget figures pinned
 * in their own test, and the last test hands a record to the mission loader and reads the result
 * from the light manager.
 */
#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/ME_MissionLoader.h"
#include "Graphics/GFX_MissionLights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

namespace
{
// Being 64-bit, it keeps products such as 512 * kMiB in 64-bit arithmetic, matching the type the
// video memory figures are passed in.
constexpr int64_t kMiB = 1024 * 1024;

// A temporary XDG_CONFIG_HOME for the test's life.
class ConfigHome
{
public:
    // m_dir is a member, so the folder already exists when this body runs and its path can go into
    // the environment.
    ConfigHome()
    {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        // Kept apart from the text because a variable set to an empty string and one that is not
        // set must be restored differently.
        m_hadPrevious = previous != nullptr;
        // The text is copied before the setenv below, since changing the variable may invalidate
        // the pointer getenv returned.
        if (m_hadPrevious)
            m_previous = previous;
        setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1);
    }
    // The body runs before m_dir is destroyed, so the variable stops naming the folder before that
    // member goes.
    ~ConfigHome()
    {
        if (m_hadPrevious)
            setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string File() const { return m_dir.Path() + "/Tarnwing2/GraphicsSettings.ini"; }
    void Put(const std::string& text) const
    {
        // The result is ignored on purpose of reuse: a second Put in the same home finds the
        // folder already there and just replaces the file.
        mkdir((m_dir.Path() + "/Tarnwing2").c_str(), 0700);
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // code under test opens the file.
        std::ofstream(File(), std::ios::binary) << text;
    }
    // A file that does not exist gives an empty string, the same as an empty file.
    std::string Get() const
    {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    twScopedTempDir m_dir;
    bool m_hadPrevious = false;
    std::string m_previous;
};

// The file a default record writes, with one line changed or left out.
std::string FileWith(const std::string& key, const char* value)
{
    // Starting from WriteText keeps the other keys valid and in their order, whatever the defaults
    // are.
    std::istringstream lines(meGraphicsSettings().WriteText());
    std::string text;
    for (std::string line; std::getline(lines, line);)
    {
        // rfind from position 0 tests only the start of the line, and the quotes around the key
        // keep it from matching a longer key that begins the same way.
        if (line.rfind("\"" + key + "\"", 0) == 0)
        {
            // A null value leaves the line out, giving a file with 32 of the 33 keys; an empty
            // string keeps the key with an empty value.
            if (value == nullptr)
                continue;
            line = "\"" + key + "\",\"" + value + "\"";
        }
        text += line + "\n";
    }
    return text;
}
} // namespace

TEST(meGraphicsSettings, TheFileHoldsTheHeaderAndTheThirtyThreeKeysInOrder)
{
    const std::string text = meGraphicsSettings().WriteText();
    EXPECT_EQ(text.rfind("\"key\",\"value\"\n\"ScreenWidth\",\"1280\"\n\"ScreenHeight\",\"720\"\n"
                         "\"FullScreen\",\"0\"\n\"SuperSampleQuality\",\"0\"\n\"LightingQuality\",\"1\"\n",
                         0),
              0u);
    EXPECT_THAT(text, HasSubstr("\"BloomQuality\",\"1\"\n\"TerrainTexturesQuality\",\"1\"\n"
                                "\"PlaneTexturesDroppedMipMaps\",\"0\"\n"));
    // One header line and 33 key lines, each ended by a line feed.
    EXPECT_EQ(twCountOf(text, "\n"), 34);
    // The last line is 36 characters long: 31 for the quoted key, 1 for the comma, 3 for the
    // quoted 0 and 1 for the line feed.
    EXPECT_EQ(text.substr(text.size() - 36), "\"VehicleTexturesDroppedMipMaps\",\"0\"\n");
}

TEST(meGraphicsSettings, EveryValueWrittenIsReadBack)
{
    ConfigHome home;
    meGraphicsSettings written;
    written.screenWidth = 1920;
    written.screenHeight = 1080;
    written.fullScreen = 1;
    written.superSampleQuality = 2;
    written.reflectionsQuality = 0;
    written.bloomQuality = 0;
    written.terrainTexturesQuality = 0;
    written.planesShadowsQuality = 0;
    written.landmarkTexturesDroppedMipMaps = 2;
    written.vehicleTexturesDroppedMipMaps = 3;
    ASSERT_TRUE(written.Write());
    meGraphicsSettings read;
    // A value that differs from both the default and the written 1920, so it can only come right
    // if Read stores what the file holds.
    read.screenWidth = 1;
    ASSERT_TRUE(read.Read());
    // Comparing the two texts covers all 33 keys at once, including those left at their defaults.
    EXPECT_EQ(read.WriteText(), written.WriteText());
    struct stat info;
    ASSERT_EQ(stat(home.File().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(meGraphicsSettings, WhatTheReaderTakesAndWhatCountsAsMissing)
{
    struct Case
    {
        const char* name;
        std::string text;
        bool complete;
        const char* logged; // a piece of the one line the case logs, or empty
    };
    // Complete means that every key ended up with a usable value, not that nothing was logged: the
    // repeated key is reported and the file still counts. The overlong line is the only one giving
    // ScreenWidth, so skipping it leaves that key missing. The binary text passes its length
    // explicitly because it contains zero bytes, which would otherwise end it early.
    const Case cases[] = {
        {"the complete file", meGraphicsSettings().WriteText(), true, ""},
        {"full screen 2 stays 2", FileWith("FullScreen", "2"), true, ""},
        {"blanks, signs and unquoted fields", FileWith("ScreenWidth", " +800 "), true, ""},
        {"32 keys", FileWith("GlareQuality", nullptr), false, "1 of the 33 keys missing or unusable (the first \"GlareQuality\")"},
        {"empty", "", false, "33 of the 33 keys missing"},
        {"only the header", "\"key\",\"value\"\n", false, "33 of the 33 keys missing"},
        {"12abc", FileWith("ScreenHeight", "12abc"), false, "\"ScreenHeight\" has the value \"12abc\", not a whole number"},
        {"no digits", FileWith("ScreenHeight", ""), false, "\"ScreenHeight\" has the value \"\""},
        {"a width of 0", FileWith("ScreenWidth", "0"), false, "\"ScreenWidth\" has the value \"0\""},
        {"a width past the device", FileWith("ScreenWidth", "16385"), false, "from 1 to 16384"},
        {"a quality of 2", FileWith("BloomQuality", "2"), false, "\"BloomQuality\" has the value \"2\""},
        {"a negative count", FileWith("PlaneTexturesDroppedMipMaps", "-1"), false, "not a whole number from 0 to 16"},
        {"a number past 32 bits", FileWith("ScreenWidth", "99999999999"), false, "\"99999999999\""},
        {"a key twice", FileWith("FullScreen", "1") + "\"FullScreen\",\"0\"\n", true, "\"FullScreen\" is given again"},
        {"a line past the limit", FileWith("ScreenWidth", nullptr) + "\"ScreenWidth\",\"" +
                                      std::string(meGraphicsSettings::kMaxLineLength, '1') + "\"\n",
         false, "1 line(s) longer than 256 characters skipped"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0,\xff\xfe\n\x01\x02,\x03\n", 20), false,
         "2 line(s) without a known key skipped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        twLogCapture capture;
        // A new record for each case, so no value carries over from the one before.
        meGraphicsSettings settings;
        EXPECT_EQ(settings.ReadText(c.text.data(), c.text.size()), c.complete);
        const std::vector<std::string> lines = capture.Take();
        // An empty piece demands silence. The message that calls lines.front() is evaluated only
        // when the check fails, and then there is a line to show.
        if (c.logged[0] == '\0')
            EXPECT_TRUE(lines.empty()) << lines.front();
        else
            EXPECT_THAT(lines.empty() ? std::string() : lines.front(), HasSubstr(c.logged));
    }
}

TEST(meGraphicsSettings, ReadValuesLandInTheirMembers)
{
    meGraphicsSettings settings;
    std::string text = FileWith("FullScreen", "2");
    // The 20 characters replaced are exactly "ScreenWidth","1280" with its quotes and comma. The
    // new line has an unquoted key, blanks around the comma, a plus sign and a carriage return at
    // its end, and must still give 800.
    text = text.replace(text.find("\"ScreenWidth\",\"1280\""), 20, "ScreenWidth , \"+800\" \r");
    ASSERT_TRUE(settings.ReadText(text.data(), text.size()));
    EXPECT_EQ(settings.fullScreen, 2);
    EXPECT_EQ(settings.screenWidth, 800);
    // A key given twice keeps the later value.
    const std::string twice = FileWith("SuperSampleQuality", "1") + "\"SuperSampleQuality\",\"2\"\n";
    ASSERT_TRUE(settings.ReadText(twice.data(), twice.size()));
    EXPECT_EQ(settings.superSampleQuality, 2);
}

TEST(meGraphicsSettings, TenMegabytesOfOneLineAreSkippedWithoutOverrun)
{
    twLogCapture capture;
    // The long line has no line feed, so the reader has to stop at the given size.
    const std::string text = "\"key\",\"value\"\n\"ScreenWidth\",\"" + std::string(10 * 1024 * 1024, '7');
    meGraphicsSettings settings;
    EXPECT_FALSE(settings.ReadText(text.data(), text.size()));
    // The skipped line must not leave part of its digits in the member, so the default width
    // stays.
    EXPECT_EQ(settings.screenWidth, 1280);
    EXPECT_THAT(capture.Text(), HasSubstr("1 line(s) longer than 256 characters skipped"));
}

TEST(meGraphicsSettings, AnIncompleteOrMalformedFileIsRewrittenWithFittedDefaults)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"32 keys", FileWith("VignettingQuality", nullptr)},
        {"12abc", FileWith("ScreenWidth", "12abc")},
        {"empty", ""},
        {"larger than a settings file", std::string(meGraphicsSettings::kMaxFileBytes + 1, '\n')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConfigHome home;
        home.Put(c.text);
        meGraphicsSettings settings;
        // Set off its default to show that LoadOrCreate goes back to the defaults instead of
        // keeping what the record held.
        settings.bloomQuality = 0;
        // With 0 the budget is that of 512 MiB, 472698061 bytes, and the default estimate of
        // 301793285 fits. The fitting therefore changes nothing, and record and file can be
        // compared with plain defaults.
        settings.LoadOrCreate(0);
        EXPECT_EQ(settings.WriteText(), meGraphicsSettings().WriteText());
        EXPECT_EQ(home.Get(), meGraphicsSettings().WriteText());
    }
}

TEST(meGraphicsSettings, ACompleteFileIsUsedUnchangedEvenBeyondTheBudget)
{
    ConfigHome home;
    const std::string text = FileWith("FullScreen", "2");
    home.Put(text);
    meGraphicsSettings settings;
    // 64 MiB leaves a budget of 49912218 bytes, far below the default estimate. The terrain
    // textures staying at 1 shows that fitting is applied only to defaults, never to a complete
    // file.
    settings.LoadOrCreate(64 * kMiB);
    EXPECT_EQ(settings.fullScreen, 2);
    EXPECT_EQ(settings.terrainTexturesQuality, 1);
    EXPECT_EQ(home.Get(), text);
}

TEST(meGraphicsSettings, WithoutAFileTheDefaultsAreFittedToTheVideoMemoryAndWritten)
{
    struct Case
    {
        int64_t videoMemory;
        bool shadows;
        uint8_t terrainTextures;
        uint32_t droppedMips;
        uint8_t detail;
    };
    // Each row goes one step further down the same ladder: shadows, terrain textures, dropped
    // levels, detail. For 256 MiB the budget is 231106151. The defaults need 301793285, and
    // 259850245 once the 41943040 for shadows is gone, which is still too much, so the terrain
    // textures go as well.
    const Case cases[] = {
        // No device figure: the budget of 512 MiB, and the defaults fit.
        {0, true, 1, 0, 1},
        {-1, true, 1, 0, 1},
        {512 * kMiB, true, 1, 0, 1},
        // 256 MiB: without shadows still too large, without terrain textures as well it fits.
        {256 * kMiB, false, 0, 0, 1},
        // Then one dropped level, then three, then the detail goes.
        {175 * kMiB, false, 0, 1, 1},
        {135 * kMiB, false, 0, 3, 1},
        {128 * kMiB, false, 0, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.videoMemory);
        ConfigHome home;
        meGraphicsSettings settings;
        settings.LoadOrCreate(c.videoMemory);
        EXPECT_EQ(settings.ShadowsDisabled(), !c.shadows);
        EXPECT_EQ(settings.planesShadowsQuality, c.shadows ? 1 : 0);
        EXPECT_EQ(settings.terrainTexturesQuality, c.terrainTextures);
        EXPECT_EQ(settings.vehicleTexturesDroppedMipMaps, c.droppedMips);
        EXPECT_EQ(settings.planesDetail, c.detail);
        EXPECT_EQ(settings.cityscapeLODDistance, c.detail);
        // The resolution is not one of the things given up, even at the smallest budget here.
        EXPECT_EQ(settings.screenWidth, 1280);
        EXPECT_EQ(home.Get(), settings.WriteText());
        meGraphicsSettings reread;
        // The fitted file must count as complete, or the next start would build it anew.
        EXPECT_TRUE(reread.Read());
        EXPECT_EQ(reread.WriteText(), settings.WriteText());
    }
}

TEST(meGraphicsSettings, TheEstimateAndTheBudget)
{
    // The non-zero results fit 5 plus 56 for each pixel beyond 640 x 480: for 1280 x 720 that is
    // (921600 - 307200) * 56 + 5 = 34406405. One column less than 640 costs nothing.
    EXPECT_EQ(meGraphicsSettings::ResolutionCost(640, 480), 5);
    EXPECT_EQ(meGraphicsSettings::ResolutionCost(639, 480), 0);
    EXPECT_EQ(meGraphicsSettings::ResolutionCost(1280, 720), 34406405);
    // The budget is the memory less a tenth, rounded down, and less a further 10 MiB; 0 stands for
    // 512 MiB.
    EXPECT_EQ(meGraphicsSettings::GetBudget(0), 536870912 - 53687091 - 10485760);
    EXPECT_EQ(meGraphicsSettings::GetBudget(256 * kMiB), 268435456 - 26843545 - 10485760);

    meGraphicsSettings settings;
    const int64_t defaults = 73400320 + 34406405 + 83886080 + 41943040 + 5242880 + 62914560;
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults);
    // Plane shadows, reflections and the post-processing switches cost nothing.
    settings.cityScapeShadowsQuality = settings.landmarksShadowsQuality = 0;
    settings.reflectionsQuality = settings.bloomQuality = 0;
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults);
    // With the cityscape and landmark shadows already off, terrain shadows alone still carried the
    // full 41943040. Plane shadows remain on and add nothing.
    settings.terrainShadowsQuality = 0;
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults - 41943040);
    // Super-sampling doubles the height, then both sides (cut to 16 bits).
    settings = meGraphicsSettings();
    settings.superSampleQuality = 1;
    // Doubling the height adds 921600 pixels at 56 each, 51609600; doubling both sides adds three
    // times that.
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults + 51609600);
    settings.superSampleQuality = 2;
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults + 3 * 51609600);
    // Twice 40000 is 80000, which wraps at 65536 to 14464; the height becomes 960.
    settings.screenWidth = 40000;
    settings.screenHeight = 480;
    EXPECT_EQ(settings.EstimateVideoMemory(), defaults - 34406405 + meGraphicsSettings::ResolutionCost(14464, 960));
    // Dropped levels: none, one to four, five or more.
    settings = meGraphicsSettings();
    // Only the first element names the pair type; the braced ones after it are converted to that
    // type.
    for (const auto& [levels, cost] : {std::pair{0u, 62914560}, {1u, 5242880}, {4u, 5242880}, {5u, 0}})
    {
        settings.planeTexturesDroppedMipMaps = levels;
        EXPECT_EQ(settings.EstimateVideoMemory(), defaults - 62914560 + cost) << levels;
    }
}

TEST(meGraphicsSettings, TheSuperSampleQualityGivesTheAntiAliasType)
{
    meGraphicsSettings settings;
    // Qualities above 2 fall back to type 0, the same as no super-sampling.
    for (const auto& [quality, type] : {std::pair{0, 0}, {1, 3}, {2, 4}, {3, 0}, {255, 0}})
    {
        settings.superSampleQuality = uint8_t(quality);
        EXPECT_EQ(settings.GetAntiAliasType(), type) << quality;
    }
}

TEST(meGraphicsSettings, AnUnwritableFolderIsReportedAndNothingIsLeftBehind)
{
    ConfigHome home;
    // Creates the folder as well as the empty file that must survive a failed write.
    home.Put("");
    // Taking write permission from the folder blocks new files in it but not writing to the
    // existing one, so a failure here shows that Write creates a new file first.
    ASSERT_EQ(chmod((home.File().substr(0, home.File().rfind('/'))).c_str(), 0500), 0);
    twLogCapture capture;
    const bool written = meGraphicsSettings().Write();
    // Restored before any check, so that the file can be reached and the temporary folder can be
    // emptied.
    chmod((home.File().substr(0, home.File().rfind('/'))).c_str(), 0700);
    // Root may write anyway; otherwise the failure is reported and the old file stays.
    if (!written)
    {
        EXPECT_THAT(capture.Text(), HasSubstr("meGraphicsSettings - cannot create a file in"));
        EXPECT_EQ(home.Get(), "");
    }
    else
        EXPECT_EQ(home.Get(), meGraphicsSettings().WriteText());
}

TEST(meGraphicsSettings, ASecondCreationIsFatal)
{
    ConfigHome home;
    twCrashDirectory crashDirectory;
    meGraphicsSettings* settings = meGraphicsSettings::Create(0);
    ASSERT_EQ(meGraphicsSettings::Get(), settings);
    EXPECT_EQ(settings->screenWidth, 1280);
    EXPECT_EQ(home.Get(), settings->WriteText());
    // The death check runs the call in a child process, so the instance here lives on and still
    // has to be destroyed.
    EXPECT_DEATH(meGraphicsSettings::Create(0), "Singleton initialised twice");
    meGraphicsSettings::Destroy();
    EXPECT_EQ(meGraphicsSettings::Get(), nullptr);
    // Destroy with no instance left must do nothing.
    meGraphicsSettings::Destroy();
}

// "LightingQuality" as the mission load reads it from the file: 2 picks the deferred path, 0 leaves
// the frame's lights out; a value past 2 or not a number counts as missing, and the defaults the
// game then writes light as 1 does. Without settings the defaults apply.
TEST(meGraphicsSettings, TheLightingQualityOfTheFilePicksTheFramesLightsAndTheDeferredPath)
{
    ConfigHome home;
    // 258 cut to 8 bits would be 2 and pick the deferred path, so the range has to be checked
    // before the value is narrowed.
    const struct
    {
        const char* text;
        bool readable;
        uint32_t quality;
        bool deferred;
    } cases[] = {
        {"0", true, 0, false}, {"1", true, 1, false},  {"2", true, 2, true},
        {"3", false, 1, false}, {"258", false, 1, false}, {"two", false, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        home.Put(FileWith("LightingQuality", c.text));
        meGraphicsSettings settings;
        const bool readable = settings.Read();
        EXPECT_EQ(readable, c.readable);
        // Stands in for the defaults the game falls back to, since a failed Read may have stored
        // other values already.
        if (!readable)
            settings = meGraphicsSettings();
        meMissionLoader_ApplyGraphicsSettings(&settings);
        EXPECT_EQ(gfxLightManager_GetLightingQuality(), c.quality);
        EXPECT_EQ(gfxLightManager_IsDeferredPath(), c.deferred);
    }
    meMissionLoader_ApplyGraphicsSettings(nullptr);
    EXPECT_EQ(gfxLightManager_GetLightingQuality(), 1u);
    EXPECT_FALSE(gfxLightManager_IsDeferredPath());
}
