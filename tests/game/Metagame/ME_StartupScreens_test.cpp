#include "Metagame/ME_GraphicsSettings.h"
#include "Metagame/ME_LoadScreenFocusObject.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TW_CrashDirectory.h"
#include "TW_TestSupport.h"

using ::testing::HasSubstr;

TEST(meGraphicsSettings, ReadsKeysAndKeepsDefaultsForWhatItCannotRead)
{
    struct Case
    {
        const char* text;
        int taken;
        uint16_t width;
        uint16_t height;
        bool fullScreen;
        int32_t superSample;
    };
    const Case cases[] = {
        {"", 0, 1280, 720, false, 0},
        {"Width=1920\nHeight=1080\nFullScreen=1\nSuperSampleQuality=2\n", 4, 1920, 1080, true, 2},
        // Keys ignore case; Windows line ends and trailing blanks are fine.
        {"width=800\r\nHEIGHT=600 \r\n", 2, 800, 600, false, 0},
        // Comments, sections, unknown keys and lines without "=" are skipped.
        {"; comment\n[Display]\nColour=blue\nWidth\nWidth=640\n", 1, 640, 720, false, 0},
        // Out of range, not a number, trailing junk, empty: the default stays.
        {"Width=0\nHeight=99999\nFullScreen=2\nSuperSampleQuality=x\nWidth=12px\nHeight=\n", 0, 1280, 720, false, 0},
        // No newline at the end.
        {"Height=480", 1, 1280, 480, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        meGraphicsSettings settings;
        EXPECT_EQ(settings.Parse(c.text, std::strlen(c.text)), c.taken);
        EXPECT_EQ(settings.width, c.width);
        EXPECT_EQ(settings.height, c.height);
        EXPECT_EQ(settings.fullScreen, c.fullScreen);
        EXPECT_EQ(settings.SuperSampleQuality, c.superSample);
    }
}

TEST(meGraphicsSettings, OverlongLinesAndUnterminatedTextAreReadSafely)
{
    // A line longer than any setting is skipped whole; the parse stops at the length given.
    std::string text = "Width=" + std::string(5000, '9') + "\nHeight=600\nWidth=1024";
    meGraphicsSettings settings;
    EXPECT_EQ(settings.Parse(text.data(), text.size() - 2), 2);
    EXPECT_EQ(settings.width, 10);
    EXPECT_EQ(settings.height, 600);
    std::vector<char> bytes(300, '=');
    EXPECT_EQ(settings.Parse(bytes.data(), bytes.size()), 0);
}

TEST(meGraphicsSettings, TheSuperSampleQualityGivesTheAntiAliasingMode)
{
    meGraphicsSettings settings;
    for (const auto& [quality, mode] : {std::pair{0, 0}, {1, 3}, {2, 4}, {3, 0}, {-1, 0}})
    {
        settings.SuperSampleQuality = quality;
        EXPECT_EQ(settings.GetAntiAliasingMode(), mode) << quality;
    }
}

TEST(meGraphicsSettings, ASecondCreationIsFatalAndWithoutTheFileTheDefaultsHold)
{
    twCrashDirectory crashDirectory;
    meGraphicsSettings* settings = nullptr;
    {
        twLogCapture capture;
        settings = meGraphicsSettings::Create();
        EXPECT_THAT(capture.Text(), HasSubstr("no GraphicsSettings.ini"));
    }
    ASSERT_EQ(meGraphicsSettings::Get(), settings);
    EXPECT_EQ(settings->width, 1280);
    EXPECT_DEATH(meGraphicsSettings::Create(), "Singleton initialised twice");
    meGraphicsSettings::Destroy();
    EXPECT_EQ(meGraphicsSettings::Get(), nullptr);
    meGraphicsSettings::Destroy();
}

namespace
{
struct LoadRecord
{
    int draws = 0;
    int loads = 0;
    int drawsBeforeLoad = -1;
};

void Draw(void* user)
{
    ++static_cast<LoadRecord*>(user)->draws;
}

void Load(void* user)
{
    LoadRecord* record = static_cast<LoadRecord*>(user);
    record->drawsBeforeLoad = record->draws;
    ++record->loads;
}
}  // namespace

TEST(meLoadScreenFocusObject, DrawsAtMostTenTimesThenLoadsOnceAndLogsTheBlockingTime)
{
    twLogCapture capture;
    LoadRecord record;
    const meLoadScreenFocusObject screen(&Load, &Draw, &record, 1000.0f);
    EXPECT_EQ(record.draws, meLoadScreenFocusObject::kMaxDraws);
    EXPECT_EQ(record.drawsBeforeLoad, meLoadScreenFocusObject::kMaxDraws);
    EXPECT_EQ(record.loads, 1);
    EXPECT_EQ(screen.GetDrawCount(), meLoadScreenFocusObject::kMaxDraws);
    EXPECT_THAT(capture.Text(), HasSubstr("#### Blocking time in load screen is "));

    // A time limit already spent draws nothing; the load still runs.
    LoadRecord late;
    const meLoadScreenFocusObject none(&Load, &Draw, &late, 0.0f);
    EXPECT_EQ(late.draws, 0);
    EXPECT_EQ(late.loads, 1);
}
