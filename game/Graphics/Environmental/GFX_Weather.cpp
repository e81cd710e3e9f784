#include "GFX_Weather.h"

#include <cmath>
#include <cstdlib>

#include "Maths/MA_Geometry.h"

namespace
{
struct WeatherOffsets
{
    maVector3D offsets[gfxWeather_CellCount];
    int32_t count = 0;

    WeatherOffsets()
    {
        for (int32_t s = 1; s <= 6; ++s)
            for (int32_t j = 0; j <= s; ++j)
                for (int32_t i = 0; i <= s - j; ++i)
                {
                    const int32_t k = s - i - j;
                    if (i > 2 || j > 2 || k > 2)
                        continue;
                    // The offset itself (mask 0), then every sign pattern of its non-zero parts.
                    const int32_t parts[3] = {i, j, k};
                    for (int32_t mask = 0; mask < 8; ++mask)
                    {
                        bool usable = true;
                        for (int32_t axis = 0; axis < 3; ++axis)
                            usable = usable && !((mask >> axis & 1) != 0 && parts[axis] == 0);
                        if (!usable)
                            continue;
                        const auto part = [&](int32_t axis) {
                            return float((mask >> axis & 1) != 0 ? -parts[axis] : parts[axis]) * gfxWeather_CellSize;
                        };
                        offsets[count++] = maVector3D(part(0), part(1), part(2));
                    }
                }
    }
};
}  // namespace

const maVector3D* gfxWeather_GetCellOffsets()
{
    static const WeatherOffsets table;
    return table.offsets;
}

maVector3D gfxWeather_GetFieldCentre(const maVector3D& cameraPosition, const maVector3D& cameraForward)
{
    const auto cell = [](float value) { return std::floor(value / gfxWeather_CellSize) * gfxWeather_CellSize; };
    return maVector3D(cell(cameraPosition.x) + cameraForward.x * gfxWeather_CellRadius,
                      cell(cameraPosition.y) + cameraForward.y * gfxWeather_CellRadius,
                      cell(cameraPosition.z) + cameraForward.z * gfxWeather_CellRadius);
}

int32_t gfxWeather_PlaceCells(const maVector3D& centre, const maFrustum& view, int32_t cells[gfxWeather_EmitterCount])
{
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    int32_t placed = 0;
    for (int32_t n = 0; n < gfxWeather_CellCount && placed < gfxWeather_EmitterCount; ++n)
    {
        const maBoundingSphere sphere = {
            maVector3D(centre.x + offsets[n].x, centre.y + offsets[n].y, centre.z + offsets[n].z),
            gfxWeather_CellRadius};
        if (maFrustum_IntersectsSphere(view, sphere))
            cells[placed++] = n;
    }
    return placed;
}
