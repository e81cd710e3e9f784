#pragma once
// The foot of a city's placement nearest to a point of the ground plane: the level's buildings
// stand on its ground, so tests aim at a building from its own height.
#include "Cityscape/SL_CityScape.h"

inline float twCityFootAt(const slCityScape& city, float x, float z)
{
    float best = maFloatMax, foot = 0.0f;
    for (int32_t cell = 0; cell < 64; ++cell)
        for (int32_t i = 0; const slCityScapePlacement* p = city.GetPlacementInCell(cell, i); ++i)
        {
            const float d = (p->position.x - x) * (p->position.x - x) + (p->position.z - z) * (p->position.z - z);
            if (d < best)
            {
                best = d;
                foot = p->position.y;
            }
        }
    return foot;
}
