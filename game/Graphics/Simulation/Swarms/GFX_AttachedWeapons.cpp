/*
 * Collects the attached-weapon requests of the current frame in one shared list, which is emptied
 * at the start of a frame, filled request by request and read back whole or by plane instance.
 */
#include "Graphics/Simulation/Swarms/GFX_AttachedWeapons.h"

#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"

namespace
{
std::vector<gfxAttachedWeaponModel>& Models()
{
    static std::vector<gfxAttachedWeaponModel> s_models;
    return s_models;
}
} // namespace

void gfxAttachedWeapons_BeginFrame()
{
    Models().clear();
}

void gfxAttachedWeapons_Add(const gfxSwarmPlaneInstance* instance, int32_t specIndex, const maMatrix4x4& transform,
                            int32_t entityId)
{
    gfxSwarmWeaponInstance* weapon = gfxSwarmWeapons_AddInstance(specIndex, transform, -1, 1);
    Models().push_back({instance, specIndex, entityId, transform, weapon});
}

const std::vector<gfxAttachedWeaponModel>& gfxAttachedWeapons_Get()
{
    return Models();
}

// The pointers lead into the shared list, so they are good only until the next request or frame
// start.
std::vector<const gfxAttachedWeaponModel*> gfxAttachedWeapons_GetFor(const gfxSwarmPlaneInstance* instance)
{
    std::vector<const gfxAttachedWeaponModel*> models;
    for (const gfxAttachedWeaponModel& model : Models())
        if (model.instance == instance)
            models.push_back(&model);
    return models;
}
