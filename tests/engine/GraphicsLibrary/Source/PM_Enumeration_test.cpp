// The adapter search over scripted adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PM_Enumeration.h"
#include "PM_Profile.h"
#include "PM_TestSupport.h"

namespace
{
// Builds one scripted adapter whose desktop is fixed at 1920 x 1080, 60 Hz. Only the desktop's
// format varies, so a test can make it agree or disagree with the formats in the mode list.
pmAdapterDescription Adapter(const char* description, std::vector<pmDisplayMode> modes,
                             uint32_t desktopFormat = pmFormat_X8R8G8B8)
{
    pmAdapterDescription adapter;
    adapter.description = description;
    adapter.desktop = pmDisplayMode{1920, 1080, 60, desktopFormat};
    adapter.modes = std::move(modes);
    // The gaps matter to the closest match: a request for 5 lies 1 from 4 but 3 from both 2 and 8,
    // so there is no tie.
    adapter.multiSampleTypes = {2, 4, 8};
    adapter.depthFormats = {pmFormat_D16, pmFormat_D24S8, pmFormat_D32};
    adapter.presentIntervalCaps = 0x80000001u;
    adapter.hardwareTransformAndLighting = true;
    adapter.workX = adapter.workY = 0;
    adapter.workWidth = 1920;
    adapter.workHeight = 1040;
    return adapter;
}

// Each test installs its adapters through Use, then reads the enumeration or searches it with
// settings from Input. The runtime is started before the script is set and shut down last, after
// the enumeration is gone.
class PmEnumerationTest : public ::testing::Test
{
protected:
    void SetUp() override { pmDirect3D_Startup(); }
    void TearDown() override
    {
        // The enumeration goes first, then the script pointer is cleared while m_adapters, which
        // it points to, is still alive.
        pmEnumeration_Destroy();
        pmEnumeration_SetScript(nullptr);
        pmDirect3D_Shutdown();
    }
    void Use(const std::vector<pmAdapterDescription>& adapters)
    {
        // Callers pass a temporary that dies when the call returns, so the list is copied into the
        // fixture before its address is handed out.
        m_adapters = adapters;
        pmEnumeration_SetScript(&m_adapters);
        // Enumerates at once, so later reads passing false see these adapters, even after a second
        // Use in the same test.
        pmEnumeration_Get(nullptr, true);
    }
    static pmDeviceSettings Input(uint32_t windowed, uint32_t width, uint32_t height)
    {
        pmDeviceSettings settings;
        // Every field not set below is zero, so a test has to fill in whatever else it wants
        // preserved or matched.
        std::memset(&settings, 0, sizeof(settings));
        settings.windowed = windowed;
        settings.backBufferWidth = width;
        settings.backBufferHeight = height;
        // With 1 a multisample request can be met; the closest-match test switches to 3 to see it
        // refused.
        settings.swapEffect = 1;
        return settings;
    }

    std::vector<pmAdapterDescription> m_adapters;
};

// Deliberately unsorted, so the descending order has to come from the enumeration. 160 x 120 is
// too small both ways, while 320 x 199 misses the limit by a single row.
const std::vector<pmDisplayMode> k_modes = {{1024, 768, 60, pmFormat_X8R8G8B8},
                                            {800, 600, 60, pmFormat_X8R8G8B8},
                                            {1920, 1080, 60, pmFormat_X8R8G8B8},
                                            {160, 120, 60, pmFormat_X8R8G8B8},
                                            {320, 199, 60, pmFormat_X8R8G8B8}};
}  // namespace

TEST_F(PmEnumerationTest, AdaptersOfTheSameNameGetNumberedAndSmallModesAreDropped)
{
    // The names differ only in case, yet count as the same; each keeps its own spelling in front
    // of its number.
    Use({Adapter("Mesa GPU", k_modes), Adapter("mesa gpu", k_modes)});
    const pmEnumeration* enumeration = pmEnumeration_Get(nullptr, false);
    ASSERT_EQ(enumeration->adapters.size(), 2u);
    EXPECT_STREQ(enumeration->adapters[0].uniqueDescription, "Mesa GPU (#0)");
    EXPECT_STREQ(enumeration->adapters[1].uniqueDescription, "mesa gpu (#1)");
    // Below 200 in either direction a mode is left out; the rest are sorted largest first.
    const std::vector<pmDisplayMode>& modes = enumeration->adapters[0].modes;
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0].width, 1920u);
    EXPECT_EQ(modes[1].width, 1024u);
    EXPECT_EQ(modes[2].width, 800u);

    Use({Adapter("First", k_modes), Adapter("Second", k_modes)});
    // A name that occurs once gets no number.
    EXPECT_STREQ(pmEnumeration_Get(nullptr, false)->adapters[1].uniqueDescription, "Second");
}

TEST_F(PmEnumerationTest, WithEveryOptionIgnoredTheResultIsTheDefaultWindowedDevice)
{
    Use({Adapter("Mesa GPU", k_modes)});
    pmDeviceSettings in = Input(1, 0, 0);
    pmDeviceSettings out;
    ASSERT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, nullptr), pmResult_Ok);
    EXPECT_EQ(out.adapterOrdinal, 0u);
    EXPECT_EQ(out.deviceType, 1u);
    EXPECT_EQ(out.windowed, 1u);
    // Neither the input's 0 x 0 nor the desktop's 1920 x 1080 is taken over.
    EXPECT_EQ(out.backBufferWidth, 800u);
    EXPECT_EQ(out.backBufferHeight, 600u);
    EXPECT_EQ(out.adapterFormat, pmFormat_X8R8G8B8);
    EXPECT_EQ(out.backBufferFormat, pmFormat_X8R8G8B8);
    EXPECT_EQ(out.backBufferCount, 2u);
    EXPECT_EQ(out.swapEffect, 1u);
    EXPECT_EQ(out.multiSampleType, 0u);
    EXPECT_EQ(out.presentationInterval, 0u);
    EXPECT_EQ(out.behaviourFlags, uint32_t(pmBehaviour_HardwareVertexProcessing));
    // Depth from the back buffer's 8-bit channels: 32 bits, no stencil.
    EXPECT_EQ(out.depthStencilFormat, pmFormat_D32);
    EXPECT_EQ(out.autoDepthStencil, 1u);
}

TEST_F(PmEnumerationTest, ClosestPicksTheNearestModeAndMultisampleType)
{
    Use({Adapter("Mesa GPU", k_modes)});
    pmMatchOptions options;
    std::memset(&options, 0, sizeof(options));
    options.windowed = pmMatch_Preserve;
    options.resolution = pmMatch_Closest;
    options.multiSample = pmMatch_Closest;
    pmDeviceSettings in = Input(0, 1000, 700);
    in.multiSampleType = 5;
    pmDeviceSettings out;
    ASSERT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Ok);
    EXPECT_EQ(out.windowed, 0u);
    // |1024 - 1000| + |768 - 700| = 92 against 300 for 800 x 600.
    EXPECT_EQ(out.backBufferWidth, 1024u);
    EXPECT_EQ(out.backBufferHeight, 768u);
    EXPECT_EQ(out.multiSampleType, 4u);
    // The input's rate is 0 and its option was left at zero, so 60 comes from the chosen mode.
    EXPECT_EQ(out.refreshRate, 60u);

    // A swap effect other than discard never multisamples.
    in.swapEffect = 3;
    // The request for 5 still stands, but the result is 0 instead of the nearest type, 4.
    ASSERT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Ok);
    EXPECT_EQ(out.multiSampleType, 0u);
}

TEST_F(PmEnumerationTest, AWindowedDeviceNeedsTheDesktopFormat)
{
    // The desktop is 16-bit but the adapter only lists 32-bit modes: a windowed 32-bit
    // device is never chosen, and there is no 16-bit back buffer either.
    Use({Adapter("Mesa GPU", k_modes, pmFormat_R5G6B5)});
    pmMatchOptions options;
    std::memset(&options, 0, sizeof(options));
    options.windowed = pmMatch_Preserve;
    options.backBufferFormat = pmMatch_Preserve;
    // No listed mode is 640 x 480, but the resolution option stays zero, so the size is not what
    // makes the search fail: the full screen call below succeeds with it.
    pmDeviceSettings in = Input(1, 640, 480);
    in.backBufferFormat = pmFormat_X8R8G8B8;
    pmDeviceSettings out;
    twLogCapture log;
    EXPECT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Fail);
    EXPECT_NE(log.Text().find("no compatible devices"), std::string::npos);
    // Full screen the 32-bit modes serve.
    in.windowed = 0;
    // Only the windowed flag differs from the failing call, which pins that failure on the
    // desktop's format.
    EXPECT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Ok);
    EXPECT_EQ(out.adapterFormat, pmFormat_X8R8G8B8);
}

TEST_F(PmEnumerationTest, PreservedFieldsMustBeMet)
{
    // Only B has a 640 x 480 mode, and its 75 Hz tells it apart from A's modes, which all run at
    // 60.
    Use({Adapter("A", k_modes), Adapter("B", {{640, 480, 75, pmFormat_X8R8G8B8}})});
    pmMatchOptions options;
    std::memset(&options, 0, sizeof(options));
    options.adapterOrdinal = pmMatch_Preserve;
    options.windowed = pmMatch_Preserve;
    options.resolution = pmMatch_Preserve;
    pmDeviceSettings in = Input(0, 640, 480);
    in.adapterOrdinal = 1;
    pmDeviceSettings out;
    ASSERT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Ok);
    EXPECT_EQ(out.adapterOrdinal, 1u);
    EXPECT_EQ(out.refreshRate, 75u);
    // A lacks the size, and since the ordinal is preserved the search may not fall back to B.
    in.adapterOrdinal = 0;
    // Holds the log of the expected failure; its text is not checked here.
    twLogCapture quiet;
    EXPECT_EQ(pmEnumeration_FindValidDeviceSettings(nullptr, &out, &in, &options), pmResult_Fail);
}

TEST(PmFormat, BitCountsOfTheListedFormats)
{
    EXPECT_EQ(pmFormat_ColourChannelBits(pmFormat_A8R8G8B8), 8u);
    // Green has 6 bits, but the narrower 5 of red and blue is reported.
    EXPECT_EQ(pmFormat_ColourChannelBits(pmFormat_R5G6B5), 5u);
    // The 2 alpha bits do not count as a colour channel.
    EXPECT_EQ(pmFormat_ColourChannelBits(pmFormat_A2R10G10B10), 10u);
    // A depth format has no colour channels and gives 0.
    EXPECT_EQ(pmFormat_ColourChannelBits(pmFormat_D16), 0u);
    EXPECT_EQ(pmFormat_DepthBits(pmFormat_D24S8), 24u);
    EXPECT_EQ(pmFormat_DepthBits(pmFormat_D15S1), 15u);
    EXPECT_EQ(pmFormat_StencilBits(pmFormat_D24S8), 8u);
    EXPECT_EQ(pmFormat_StencilBits(pmFormat_D24X4S4), 4u);
    EXPECT_EQ(pmFormat_StencilBits(pmFormat_D32), 0u);
}
