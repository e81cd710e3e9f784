#pragma once
// The cityscape's fire lights of the frame: the burning districts' lights the city's buildings
// are lit by, at most gfxCityScapeFireLights_MaxLights; emptied at the start of each frame's fire
// lights. The city's drawing takes the ones nearest the viewer into its shaders. Main thread only.

#include <cstdint>

#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Maths/MA_Vector.h"

constexpr int32_t gfxCityScapeFireLights_MaxLights = 64;

void gfxCityScapeFireLights_Clear();
// False (nothing kept) when the list is full.
bool gfxCityScapeFireLights_Add(const gfxBuildingFireLight& light);
int32_t gfxCityScapeFireLights_GetCount();
// Null past the count.
const gfxBuildingFireLight* gfxCityScapeFireLights_Get(int32_t index);

// The city shaders take this many lights.
constexpr int32_t gfxCityScapeFireLights_ShaderLights = 8;
// The indices of the lights the city draws with, nearest the viewer first (equal distances in list
// order), at most gfxCityScapeFireLights_ShaderLights; the number written.
int32_t gfxCityScapeFireLights_Nearest(const maVector3D& viewer, int32_t out[gfxCityScapeFireLights_ShaderLights]);
// "g_csFireLights" (position, global size), "g_csFireLightColours" (colour times reflectivity,
// second size) and "g_csFireLightCount" of the lights nearest the viewer; the number set.
int32_t gfxCityScapeFireLights_SetShaderConstants(const maVector3D& viewer);
