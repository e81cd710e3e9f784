/*
 * Keeps a fixed-capacity list of building fire lights and sends those nearest the viewer to the
 * shaders. Lights are appended one by one and dropped together; the list and its count are shared
 * by all the functions here. The shader step picks the nearest afresh on each call, then packs
 * them into two vector arrays and a count.
 */
#include "Graphics/Environmental/GFX_CityScapeFireLights.h"

#include <algorithm>

#include "Core/CO_GameMemoryPools.h"
#include "PM_ShaderSymbols.h"

namespace
{
// Only the first s_cityFireLightCount entries are valid; clearing resets the count and leaves old
// entries to be overwritten.
gfxBuildingFireLight s_cityFireLights[gfxCityScapeFireLights_MaxLights];
int32_t s_cityFireLightCount = 0;
} // namespace

void gfxCityScapeFireLights_Clear()
{
    s_cityFireLightCount = 0;
}

bool gfxCityScapeFireLights_Add(const gfxBuildingFireLight& light)
{
    // A full list refuses the new light and keeps those it has.
    if (s_cityFireLightCount >= gfxCityScapeFireLights_MaxLights)
        return false;
    s_cityFireLights[s_cityFireLightCount++] = light;
    return true;
}

int32_t gfxCityScapeFireLights_GetCount()
{
    return s_cityFireLightCount;
}

const gfxBuildingFireLight* gfxCityScapeFireLights_Get(int32_t index)
{
    return index >= 0 && index < s_cityFireLightCount ? &s_cityFireLights[index] : nullptr;
}

// Writes list indices to out, nearest first; slots past the returned count stay unwritten.
int32_t gfxCityScapeFireLights_Nearest(const maVector3D& viewer, int32_t out[gfxCityScapeFireLights_ShaderLights])
{
    int32_t order[gfxCityScapeFireLights_MaxLights];
    float distance[gfxCityScapeFireLights_MaxLights];
    for (int32_t i = 0; i < s_cityFireLightCount; ++i)
    {
        const maVector3D& p = s_cityFireLights[i].position;
        const float dx = p.x - viewer.x, dy = p.y - viewer.y, dz = p.z - viewer.z;
        // Squared distance gives the same order without a root: offsets 3, 4, 0 give 25.
        distance[i] = dx * dx + dy * dy + dz * dz;
        order[i] = i;
    }
    // Stable, so equally distant lights keep the order they were added in.
    std::stable_sort(order, order + s_cityFireLightCount,
                     [&](int32_t a, int32_t b) { return distance[a] < distance[b]; });
    const int32_t count = std::min(s_cityFireLightCount, gfxCityScapeFireLights_ShaderLights);
    std::copy(order, order + count, out);
    return count;
}

int32_t gfxCityScapeFireLights_SetShaderConstants(const maVector3D& viewer)
{
    if (!pmShaderSymbols_IsStarted())
        return 0;
    int32_t nearest[gfxCityScapeFireLights_ShaderLights];
    const int32_t count = gfxCityScapeFireLights_Nearest(viewer, nearest);
    // Zeroed because the whole arrays are sent, including slots no light fills.
    float lights[gfxCityScapeFireLights_ShaderLights * 4] = {};
    float colours[gfxCityScapeFireLights_ShaderLights * 4] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        const gfxBuildingFireLight& light = s_cityFireLights[nearest[i]];
        float* l = &lights[i * 4];
        float* c = &colours[i * 4];
        l[0] = light.position.x;
        l[1] = light.position.y;
        l[2] = light.position.z;
        l[3] = light.size;
        // The fourth colour component multiplies the others (0.5 at 4 gives 2), which frees c[3]
        // for the second size.
        c[0] = light.colour[0] * light.colour[3];
        c[1] = light.colour[1] * light.colour[3];
        c[2] = light.colour[2] * light.colour[3];
        c[3] = light.secondSize;
    }
    // The arrays' storage, made by the first set, outlives the mission: it comes from the global pool.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_csFireLights"), lights, gfxCityScapeFireLights_ShaderLights);
    pmShaderSymbolId_SetVector4DArray(pmShaderSymbols_GetId("g_csFireLightColours"), colours,
                                      gfxCityScapeFireLights_ShaderLights);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    // Sent even at 0, replacing the previous call's count.
    pmShaderSymbolId_SetFloat(pmShaderSymbols_GetId("g_csFireLightCount"), float(count));
    return count;
}
