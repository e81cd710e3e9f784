/*
 * Collects the weapon models requested for one frame in a single function-local list, which is
 * appended to, read by reference and emptied when the next frame starts.
 */
#include "Graphics/Swarms/GFX_AttachedWeapons.h"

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
    Models().push_back({instance, specIndex, entityId, transform});
}

const std::vector<gfxAttachedWeaponModel>& gfxAttachedWeapons_Get()
{
    return Models();
}
