#pragma once
// The mission's light managers: the deferred light list of the frame (gfxLightManager, 512
// lights, with the render buffer's size published to the lighting shaders), the spotlights
// (GFX_SpotLightManager.h) and the lens flare (Environmental/GFX_LensFlare.h).

#include <cstdint>
#include <memory>

#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "Utility/CR_Singleton.h"

class slDeferredLightManager;
struct slLightDescription;
struct slFogVolume;

class gfxLightManager : public crSingleton<gfxLightManager>
{
public:
    static constexpr int kLightCapacity = 512;

    gfxLightManager();
    ~gfxLightManager() override;

    // Null once destroyed.
    slDeferredLightManager* GetLightManager() const { return m_lights.get(); }
    // Both forward to the engine's list while it exists.
    void AddLight(const slLightDescription& light);
    void AddFogVolume(const slFogVolume& fog);
    // "g_pmDiffuseTextureDimensions" and its reciprocal from the render buffer's target size
    // (the render resolution, also when super-sampling doubles the pooled textures).
    void SetDiffuseTextureDimensions();
    // Adds the frame's lights onto the viewport being rendered (the scene image), lit by the render
    // buffer's view depth; the number drawn (none at the low lighting quality).
    int32_t DrawLights();
    // Adds the frame's deferred fire lights (the burning districts') the same way; the number
    // drawn (none at the low lighting quality).
    int32_t DrawFireLights();
    // Blends the frame's ellipsoid and cone fog volumes over the viewport being rendered, each
    // ray through a volume stopped at the render buffer's view depth; the number drawn.
    int32_t DrawFogVolumes();
    // Lets the engine list go before the manager does.
    void DestroyLightManager();

private:
    std::unique_ptr<slDeferredLightManager> m_lights;
};

// The player's lighting quality, read when the frame's lights are drawn (1 at start): 0 leaves
// the scene lit by the sun and the ambient alone (no point or spot light is added onto it); 2
// (gfxLightingQuality_Deferred) lights as 1 does and picks the deferred path besides: the level's
// terrain resolves its deferred variants, draws into the G-buffer and takes the sun in a pass over
// it. Any other value lights as 1.
constexpr uint32_t gfxLightingQuality_Deferred = 2;
void gfxLightManager_SetLightingQuality(uint32_t quality);
uint32_t gfxLightManager_GetLightingQuality();
// True while the lighting quality picks the deferred path.
bool gfxLightManager_IsDeferredPath();
