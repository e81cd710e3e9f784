// Feeds each input to the in-place data resolver and checks that a refused
// image is left as it was.

#include "FZ_InPlaceImage.h"
#include "InPlaceData/CR_InPlaceData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* image = fzCopyToImageBlock(data, size);
    if (image == nullptr)
        return 0;
    if (crInPlaceDataBuilder::Resolve(image, size) == nullptr && size > 0 && std::memcmp(image, data, size) != 0)
        std::abort();
    mem_Free(image);
    return 0;
}
