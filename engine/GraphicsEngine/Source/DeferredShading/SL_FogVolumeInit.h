#pragma once
// A noise-animated fog volume for the light manager: an ellipsoid at position along direction
// (the frame's local y), its local x along the second axis made square to the direction, with
// the extents as the radii along those axes, the density and edge falloff; its density is shaped
// by the noise volume (null: plain fog) repeating every scale metres and moved by the time.

#include "SL_DeferredLightManager.h"

void slFogVolume_Init(slFogVolume* fog, const maVector3D& position, const maVector3D& direction,
                      const maVector3D& axis, const maVector3D& extents, float density, float falloff,
                      pmTexture* texture, float scale, float time);
