#pragma once
// Least form of the plane renderer's attached-weapon models: the bombs and rockets drawn under an
// aircraft. Each request (weapon spec index, transform, entity) is kept for the frame it was made
// in; the renderer that draws them comes later.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"

class gfxSwarmPlaneInstance;

struct gfxAttachedWeaponModel
{
    const gfxSwarmPlaneInstance* instance;
    int32_t specIndex;
    int32_t entityId; // -1 for a model not tied to an entity
    maMatrix4x4 transform;
};

// Starts a frame: the requests of the previous one are dropped.
void gfxAttachedWeapons_BeginFrame();
// An attached-weapon model of the spec at the world transform, added to the plane instance.
void gfxAttachedWeapons_Add(const gfxSwarmPlaneInstance* instance, int32_t specIndex, const maMatrix4x4& transform,
                            int32_t entityId);
const std::vector<gfxAttachedWeaponModel>& gfxAttachedWeapons_Get();
