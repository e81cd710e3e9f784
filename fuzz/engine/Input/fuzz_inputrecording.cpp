// Feeds each input to the input-recording reader and replays what it accepts: an accepted
// recording holds only codes 0..159 and finite values in step order, ends after its last value,
// and its replay ends with every input at 0; a rejected one is left empty.

#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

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
    for (const ctlRecordedValue& value : recording.GetValues())
    {
        if (value.code < 0 || value.code >= 160 || !std::isfinite(value.value) || value.step < last)
            std::abort();
        last = value.step;
    }
    if (recording.GetEndStep() <= last)
        std::abort();
    // Replay short recordings to their end.
    if (recording.GetEndStep() <= 4096)
    {
        ctlController controller(new ctlControllerImplementor_Replay(recording));
        for (int32_t step = 1; step <= recording.GetEndStep(); ++step)
            controller.Update();
        for (const ctlSingleInput* input : controller.GetInputs())
        {
            if (input->GetValue() != 0.0f)
                std::abort();
        }
    }
    return 0;
}
