#pragma once
// A noise-animated fog volume for the light manager: an ellipsoid at position along direction
// with the extents, density and edge falloff, its noise at the scale. The record keeps no
// second axis, noise texture or time: the fog passes draw it without animated noise.

#include "SL_DeferredLightManager.h"

void slFogVolume_Init(slFogVolume* fog, const maVector3D& position, const maVector3D& direction,
                      const maVector3D& axis, const maVector3D& extents, float density, float falloff,
                      pmTexture* texture, float scale, float time);
