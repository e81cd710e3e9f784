// SDL2 voice capture on a machine without a capture device (SDL's dummy driver, as in CI): the
// device does not open, and a voice manager that uses it says so once and reports status 1.

#include "Network/Linux/NG_SdlVoiceCapture.h"
#include "Network/Voice/NG_LinuxVoiceManager.h"

#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
TEST(ngSdlVoiceCapture, NoDeviceUnderTheDummyDriver)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::unique_ptr<ngVoiceCaptureDevice> device = ngSdlVoiceCapture_Make();
    EXPECT_FALSE(device->Open());
    uint32_t position = 0;
    EXPECT_FALSE(device->GetReadPosition(position));
    device->Close();

    const ngVoiceCaptureMaker previous = ngVoiceInput_GetDeviceMaker();
    ngSdlVoiceCapture_Register();
    EXPECT_EQ(ngVoiceInput_GetDeviceMaker(), &ngSdlVoiceCapture_Make);
    {
        twLogCapture log;
        ngLinuxVoiceManager manager;
        ASSERT_TRUE(manager.Initialise(0));
        const std::string text = log.Text();
        EXPECT_NE(text.find("Voice capture device caps:\n\tflags=0\n\tFormats=1\n\tdwChannels:1\n"), std::string::npos)
            << text;
        const size_t line = text.find("No voice capture capability detected\n");
        EXPECT_NE(line, std::string::npos) << text;
        EXPECT_EQ(text.find("No voice capture capability detected", line + 1), std::string::npos);
        const uint32_t user = 0;
        ASSERT_TRUE(manager.RegisterLocalTalker(&user));
        ngVoiceLocalTalkerState state;
        ASSERT_TRUE(manager.GetLocalTalkerState(&user, &state));
        EXPECT_EQ(state.status, 1);
        EXPECT_FALSE(manager.Update(0.03f));
    }
    ngVoiceInput_SetDeviceMaker(previous);
}
}  // namespace
