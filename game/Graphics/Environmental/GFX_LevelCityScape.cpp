#include "Graphics/Environmental/GFX_LevelCityScape.h"

namespace
{
slCityScape* s_cityscape = nullptr;
}

slCityScape* gfxEnvironment_GetCityScape() { return s_cityscape; }

void gfxEnvironment_SetCityScape(slCityScape* cityscape) { s_cityscape = cityscape; }
