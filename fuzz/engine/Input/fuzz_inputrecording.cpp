// Feeds each input to the input-recording reader and replays what it accepts: an accepted
// recording holds only codes 0..166 and finite values in step order (pointer positions whole
// 16-bit numbers, pointer buttons 0 or 1, typed characters code points from 1, text-editing keys
// 37, 39 or 46), ends after its last value, and its replay ends with every input at 0 and every
// pointer button up, each button going down and up in turn, and sends each typing line once; a
// rejected one is left empty.

#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
bool s_down[3];
bool s_badEvent;
size_t s_typed;

bool IsTypingValue(int32_t code, float value)
{
    if (code == ctlRecordingCode_Character)
        return value >= 1.0f && value <= float(0x10FFFF) && value == std::floor(value);
    return value == float(ctlRecordingEditKey_Left) || value == float(ctlRecordingEditKey_Right) ||
           value == float(ctlRecordingEditKey_Delete);
}

void CheckTyping(int32_t code, int32_t value)
{
    ++s_typed;
    if ((code != ctlRecordingCode_Character && code != ctlRecordingCode_EditKey) || !IsTypingValue(code, float(value)))
        s_badEvent = true;
}

void CheckPointer(int32_t event, int32_t x, int32_t y, int32_t button)
{
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767 || button < 0 || button > 2)
        s_badEvent = true;
    else if (event == ctlReplayPointer_ButtonDown || event == ctlReplayPointer_ButtonUp)
    {
        const bool down = event == ctlReplayPointer_ButtonDown;
        if (s_down[button] == down)
            s_badEvent = true;
        s_down[button] = down;
    }
    else if (event != ctlReplayPointer_Move)
        s_badEvent = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ctlInputRecording recording;
    crString error;
    if (!recording.Parse(reinterpret_cast<const char*>(data), size, &error))
    {
        if (!recording.GetValues().empty() || recording.GetEndStep() != 0 || error.empty())
            std::abort();
        return 0;
    }
    int32_t last = -1;
    size_t typing = 0;
    for (const ctlRecordedValue& value : recording.GetValues())
    {
        if (value.code < 0 || value.code >= ctlRecordingCode_Count || !std::isfinite(value.value) || value.step < last)
            std::abort();
        if (value.code >= ctlRecordingCode_Character)
        {
            if (!IsTypingValue(value.code, value.value))
                std::abort();
            ++typing;
        }
        else if (value.code >= ctlRecordingCode_PointerButton0 && value.value != 0.0f && value.value != 1.0f)
            std::abort();
        last = value.step;
    }
    if (recording.GetEndStep() <= last)
        std::abort();
    // Replay short recordings to their end.
    if (recording.GetEndStep() <= 4096)
    {
        s_down[0] = s_down[1] = s_down[2] = false;
        s_badEvent = false;
        s_typed = 0;
        ctlReplay_SetPointerHook(&CheckPointer);
        ctlReplay_SetTypingHook(&CheckTyping);
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        for (int32_t step = 1; step <= recording.GetEndStep(); ++step)
            controller.Update();
        for (const ctlSingleInput* input : controller.GetInputs())
        {
            if (input->GetValue() != 0.0f)
                std::abort();
        }
        ctlReplay_SetPointerHook(nullptr);
        ctlReplay_SetTypingHook(nullptr);
        if (s_badEvent || s_down[0] || s_down[1] || s_down[2] || s_typed != typing)
            std::abort();
    }
    return 0;
}
