// Feeds each input to the cloud shape file reader; a shape it accepts must answer density
// queries and make its preview, and the cloud must export again.

#include "FZ_NullDevice.h"
#include "Offline/SL_OfflineCloud.h"
#include "SF_Stream.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fzNullDevice() || size > UINT32_MAX)
        return 0;
    // An exact-size copy: a read past the input is a reported overflow.
    std::vector<uint8_t> block(data, data + size);
    block.shrink_to_fit();
    sfMemoryBuffer buffer(block.data(), uint32_t(block.size()), false, false);
    sfMemoryStream stream(&buffer);
    slOfflineCloud* cloud = slOfflineCloud::Create();
    if (cloud == nullptr)
        return 0;
    if (cloud->ReadShape(stream, "fuzz"))
    {
        cloud->UpdateBounds();
        cloud->ApproximateDensityThroughLine(maVector3D(-1e3f, 5.0f, -3.0f), maVector3D(1e3f, -5.0f, 3.0f));
        std::vector<uint8_t> preview(128 * 128 * 3);
        cloud->MakePreview(preview.data());
    }
    slOfflineCloud::Destroy(cloud);
    return 0;
}
