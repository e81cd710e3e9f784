#pragma once
// The cityscape's fire lights of the frame: the burning districts' lights the city's buildings
// are lit by, at most kMaxLights; emptied at the start of each frame's fire lights. Least form:
// the city's drawing does not read them yet. Main thread only.

#include <cstdint>

#include "Graphics/Scene/Environmental/GFX_LandMarks.h"

constexpr int32_t gfxCityScapeFireLights_MaxLights = 64;

void gfxCityScapeFireLights_Clear();
// False (nothing kept) when the list is full.
bool gfxCityScapeFireLights_Add(const gfxBuildingFireLight& light);
int32_t gfxCityScapeFireLights_GetCount();
// Null past the count.
const gfxBuildingFireLight* gfxCityScapeFireLights_Get(int32_t index);
