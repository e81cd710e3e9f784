#pragma once
// Rain and snow as far as they go yet: where the weather's emitters go. The cells are 50-metre
// cubes around the camera, taken from a table of 124 offsets nearest first; each frame the field
// is centred on the camera's cell pushed 35 metres forward and the first 64 cells whose 35-metre
// sphere meets the view get the emitters.

#include <cstdint>

#include "Maths/MA_Projection.h"
#include "Maths/MA_Vector.h"

constexpr int32_t gfxWeather_CellCount = 124;
constexpr int32_t gfxWeather_EmitterCount = 64;
constexpr float gfxWeather_CellSize = 50.0f;
constexpr float gfxWeather_CellRadius = 35.0f;
// An amount below this makes no field.
constexpr float gfxWeather_Threshold = 0.01f;

// The 124 offsets (i, j, k) x 50 with i, j, k in -2..2 but not all 0: by the sum of their sizes
// (1 to 6), each offset followed by its mirror images.
const maVector3D* gfxWeather_GetCellOffsets();
// The camera position rounded down to a multiple of 50 on each axis, plus 35 x the forward axis.
maVector3D gfxWeather_GetFieldCentre(const maVector3D& cameraPosition, const maVector3D& cameraForward);
// The cells whose sphere around centre + offset meets the view, in table order, at most 64:
// their table indices. Returns the count.
int32_t gfxWeather_PlaceCells(const maVector3D& centre, const maFrustum& view,
                              int32_t cells[gfxWeather_EmitterCount]);
