/*
 * Has slFogVolume_MakeEllipsoid fill a white record with alpha 1, then writes the direction,
 * second axis, noise texture and time over it, so the builder must run first.
 */
#include "SL_FogVolumeInit.h"

void slFogVolume_Init(slFogVolume* fog, const maVector3D& position, const maVector3D& direction, const maVector3D& axis,
                      const maVector3D& extents, float density, float falloff, pmTexture* texture, float scale, float time)
{
    const maVector3D white(1.0f, 1.0f, 1.0f);
    slFogVolume_MakeEllipsoid(fog, position, white, white, extents, density, falloff, scale, 1.0f, texture);
    fog->direction = direction;
    fog->secondAxis = axis;
    fog->noiseTexture = texture;
    fog->noiseTime = time;
}
