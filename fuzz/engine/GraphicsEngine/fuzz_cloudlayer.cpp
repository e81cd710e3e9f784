// Feeds each input to the cloud layer file reader; a layer it accepts must answer density and
// visibility queries and save again, and one it refuses must be left empty.

#include "FZ_NullDevice.h"
#include "SF_Stream.h"
#include "SL_Cloud.h"
#include "SL_CloudLayer.h"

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
    slCloudLayer layer(maVector3D(0, 0, 0), maVector3D(1, 1, 1), 1, 1);
    if (!layer.Read(stream, "fuzz"))
    {
        if (!layer.GetClouds().empty())
            __builtin_trap();
        for (const slCloudSector& sector : layer.GetGrid().GetCells())
            if (!sector.GetItems().empty())
                __builtin_trap();
        return 0;
    }
    size_t held = 0;
    for (const slCloudSector& sector : layer.GetGrid().GetCells())
        held += sector.GetItems().size();
    if (held != layer.GetClouds().size())
        __builtin_trap();
    layer.GetDensityThroughLine(false, maVector3D(-1e4f, 10.0f, -3.0f), maVector3D(1e4f, -10.0f, 3.0f));
    maPlane planes[6];
    for (maPlane& p : planes)
        p = maPlane{maVector3D(0, 0, 0), 1.0f};
    std::vector<slCloudVisibleSector> visible;
    layer.GetVisibleSectors(planes, &visible);
    layer.GetSectorAt(12.0f, -7.0f);
    sfMemoryBuffer out(nullptr, 0, true, true);
    sfMemoryStream writer(&out);
    slCloudLayer_Write(writer, layer, slCloudscapeVersion_Current());
    return 0;
}
