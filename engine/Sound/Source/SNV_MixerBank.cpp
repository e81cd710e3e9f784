// Sounds made from bank images.
#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
Result Sound_CreateFromBank(System::State*, const uint8_t*, size_t, bool, uint32_t, Sound::State**)
{
    return Result::Format;
}
}  // namespace SNV::Mixer
