#pragma once
// The plane renderer's attached-weapon models: the bombs and rockets drawn under an aircraft. Each
// request (weapon spec index, transform, entity) takes an attached instance of the spec's swarm
// weapon (none when the weapon has no model or its instances are used up) and is kept for the
// frame it was made in; the aircraft's render draws them with the weapon's attached model.

#include <cstdint>
#include <vector>

#include "Maths/MA_Matrix.h"

class gfxSwarmPlaneInstance;
struct gfxSwarmWeaponInstance;

struct gfxAttachedWeaponModel
{
    const gfxSwarmPlaneInstance* instance;
    int32_t specIndex;
    int32_t entityId; // -1 for a model not tied to an entity
    maMatrix4x4 transform;
    gfxSwarmWeaponInstance* weaponInstance;  // null: nothing to draw
};

// Starts a frame: the requests of the previous one are dropped.
void gfxAttachedWeapons_BeginFrame();
// An attached-weapon model of the spec at the world transform, added to the plane instance (the
// spec index is the swarm weapon's id).
void gfxAttachedWeapons_Add(const gfxSwarmPlaneInstance* instance, int32_t specIndex, const maMatrix4x4& transform,
                            int32_t entityId);
const std::vector<gfxAttachedWeaponModel>& gfxAttachedWeapons_Get();
// The attached models of one plane instance this frame, in request order.
std::vector<const gfxAttachedWeaponModel*> gfxAttachedWeapons_GetFor(const gfxSwarmPlaneInstance* instance);
