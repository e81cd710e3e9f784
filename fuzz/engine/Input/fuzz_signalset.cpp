// Reads each input as a player profile's saved signal set. A read either succeeds and writes back
// to exactly the bytes it consumed, or fails and leaves the set as it was.

#include "Input/SignalManager/CTL_InputConfig.h"
#include "UTL_Serializer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ctlInputSignals defaults;
    ctlInputConfigSignal signal("Fire", InputConfigSignal_Logical, "ctlOrInputs", 0.0f, false);
    signal.AddSource(crString("key_space"));
    defaults.Append(signal);

    ctlInputSignals set = defaults;
    utlSerialLoader loader(data, uint32_t(size));
    if (!set.Serialise(loader))
    {
        if (!(set == defaults))
            std::abort();
        return 0;
    }
    // Whatever was read must save again to as many bytes as it took, and read back equal (the
    // Opaque byte is saved as 0 or 1, so the bytes themselves may differ there).
    ctlInputSignals fresh;
    utlSerialLoader again(data, uint32_t(size));
    if (!fresh.Serialise(again))
        std::abort();
    utlSerialSizer sizer;
    fresh.Serialise(sizer);
    const uint32_t consumed = uint32_t(size) - again.GetRemaining();
    if (sizer.GetSize() != consumed)
        std::abort();
    std::vector<uint8_t> bytes(sizer.GetSize() + 1);
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    if (!fresh.Serialise(saver) || saver.GetUsed() != consumed)
        std::abort();
    ctlInputSignals back;
    utlSerialLoader reread(bytes.data(), saver.GetUsed());
    if (!back.Serialise(reread) || !(back == fresh))
        std::abort();
    return 0;
}
