/*
 * Keeps one process-wide record of the look that scripts ask for. The functions here only add to
 * its settings or append to its two request lists, so repeated contrast and brightness calls
 * accumulate until a reset.
 */
#include "Graphics/Environmental/GFX_WorldAppearance.h"

namespace
{
constexpr size_t kKeptRequests = 64;
gfxWorldAppearance s_appearance;
} // namespace

gfxWorldAppearance& gfxWorldAppearance_Get() { return s_appearance; }

void gfxWorldAppearance_Reset() { s_appearance = gfxWorldAppearance(); }

void gfxWorldAppearance_AddContrast(float amount) { s_appearance.contrast += amount; }
void gfxWorldAppearance_AddBrightness(float amount) { s_appearance.brightness += amount; }

// The records keep the latest requests only.
void gfxShakeCamera_AddBasicShake(const maVector3D& amplitude)
{
    // Room is made before the append: with 64 entries held, the 65th request drops the first.
    if (s_appearance.shakes.size() >= kKeptRequests)
        s_appearance.shakes.erase(s_appearance.shakes.begin());
    s_appearance.shakes.push_back({amplitude});
}

void gfxLandMarkAnimation_Play(int32_t entityId)
{
    if (s_appearance.landmarkAnimations.size() >= kKeptRequests)
        s_appearance.landmarkAnimations.erase(s_appearance.landmarkAnimations.begin());
    s_appearance.landmarkAnimations.push_back(entityId);
}
