// Feeds each input to the cloud population image loader; an image it accepts must answer line
// queries, have its clouds' puff reach read from their vertex data and run a frame update without
// reading outside itself.

#include "FZ_InPlaceImage.h"
#include "SL_Cloud.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t* image = fzCopyToImageBlock(data, size);
    if (image == nullptr)
        return 0;
    if (slCloudsPopulation* population = slClouds_ResolvePopulationImage(image, size))
    {
        population->OpacityThroughLine(maVector3D(-1e4f, 10.0f, -3.0f), maVector3D(1e4f, -10.0f, 3.0f));
        population->CountVolumesCrossed(maVector3D(-1e4f, 10.0f, -3.0f), maVector3D(1e4f, -10.0f, 3.0f));
        for (uint32_t i = 0; i < population->GetCount(); ++i)
            if (slCloud* cloud = population->GetSlot(i).cloud.Get())
                cloud->UpdatePuffReach();
        const maMatrix4x4 camera = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
        maPlane planes[6];
        for (maPlane& p : planes)
            p = maPlane{maVector3D(0, 0, 0), 1.0f};
        const maProjection projection = {0, -1, 1, -1, 1, 1, 1000};
        population->SetView(camera, 1000.0f, planes, projection);
        population->Update();
        std::vector<int32_t> keys;
        population->GetQueueKeys(&keys);
    }
    mem_Free(image);
    return 0;
}
