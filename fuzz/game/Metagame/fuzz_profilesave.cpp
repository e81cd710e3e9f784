// Reads each input as a saved profile (the data block of a save, its sum left unchecked) into a
// fresh profile. Counts and lengths past the input must be refused without reading past it; a
// profile that reads writes back bytes that read to the same bytes again.

#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<uint8_t> Save(mePlayerProfile& profile)
{
    utlSerialSizer sizer;
    profile.Serialise(sizer);
    std::vector<uint8_t> bytes(sizer.GetSize());
    utlSerialSaver saver(bytes.data(), uint32_t(bytes.size()));
    profile.Serialise(saver);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > mePlayerProfileManager::kProfileBytes)
        return 0;
    // An exact copy: a read past the input shows under the address sanitizer.
    const std::vector<uint8_t> input(data, data + size);
    mePlayerProfile profile;
    profile.Clear();
    utlSerialLoader loader(input.data(), uint32_t(input.size()));
    if (!profile.Serialise(loader) || loader.HasFailed())
        return 0;
    const std::vector<uint8_t> written = Save(profile);
    mePlayerProfile again;
    again.Clear();
    utlSerialLoader reloader(written.data(), uint32_t(written.size()));
    if (!again.Serialise(reloader) || Save(again) != written)
        std::abort();
    return 0;
}
