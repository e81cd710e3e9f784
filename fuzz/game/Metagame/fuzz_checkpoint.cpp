// Reads each input as a checkpoint file ("checkpoint.bcpdata") into one image. A damaged file is
// refused and leaves no checkpoint; a file that reads writes back exactly its own bytes.

#include "Metagame/Simulation/ME_Checkpoint.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Quiet(int32_t, const char*, const char*, int32_t) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static meCheckpoint* checkpoint = [] {
        crLog_SetForwardHook(Quiet);
        return new meCheckpoint();
    }();
    if (size > meCheckpoint_ImageSize)
        return 0;
    // An exact copy: a read past the input shows under the address sanitizer.
    const std::vector<uint8_t> input(data, data + size);
    if (!checkpoint->ReadFileBytes(input.data(), input.size()))
    {
        if (checkpoint->GetEntityCount() != 0 || checkpoint->GetUsed() != 0 || checkpoint->GetVersion() != 0)
            std::abort();
        return 0;
    }
    std::vector<uint8_t> back(checkpoint->GetFileSize());
    checkpoint->WriteFileBytes(back.data());
    if (back != input)
        std::abort();
    return 0;
}
