#include "Graphics/Environmental/GFX_CityScapeFireLights.h"

namespace
{
gfxBuildingFireLight s_cityFireLights[gfxCityScapeFireLights_MaxLights];
int32_t s_cityFireLightCount = 0;
} // namespace

void gfxCityScapeFireLights_Clear()
{
    s_cityFireLightCount = 0;
}

bool gfxCityScapeFireLights_Add(const gfxBuildingFireLight& light)
{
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
