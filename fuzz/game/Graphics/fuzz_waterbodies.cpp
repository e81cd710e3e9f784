// Feeds each input to the level water file's reader; what it keeps is checked against its own
// rules (16-bit indices inside their lake, 4 vertices and 18 indices a river point and segment,
// one collision quad a segment) and freed.
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Collision/CN_WaterCollisionShape.h"
#include "Tracing/CR_Log.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void fzDropLine(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        crLog_Startup();
        crLog_SetOutputSink(fzDropLine);
    }
    gfxLevelWater water;
    water.LoadBuffer(reinterpret_cast<const char*>(data), size, "fuzz.xml");
    for (const gfxWaterSurface* surface : water.GetWaterBodies())
    {
        const gfxWaterBody* lake = static_cast<const gfxWaterBody*>(surface);
        for (const std::vector<uint16_t>& fan : lake->fans)
            for (uint16_t index : fan)
                if (index >= lake->vertices.size())
                    std::abort();
    }
    for (const gfxWaterSurface* surface : water.GetRivers())
    {
        const gfxRiver* river = static_cast<const gfxRiver*>(surface);
        const size_t n = river->points.size();
        if (n < 2 || river->flows.size() != n - 1)
            std::abort();
        if (!river->vertices.empty() &&
            (river->vertices.size() != 4 * n || river->indices.size() != 18 * (n - 1) || river->shapes.size() != n - 1))
            std::abort();
        for (uint32_t index : river->indices)
            if (index >= river->vertices.size())
                std::abort();
    }
    return 0;
}
