/*
 * Collects the frame's lights and fog volumes in one engine list and draws that list in separate
 * passes over the render buffer's view depth. The three draw calls share a helper that fetches the
 * depth texture, runs one pass and destroys the handle. A file-wide quality value gates the two
 * light passes but not the fog, and also selects the deferred terrain path. Once the list is
 * destroyed, adding does nothing and drawing returns 0.
 */
#include "Graphics/GFX_MissionLights.h"

#include "Graphics/GFX_RenderBuffer.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_DeferredLightManager.h"

gfxLightManager::gfxLightManager() : m_lights(std::make_unique<slDeferredLightManager>(kLightCapacity)) {}

gfxLightManager::~gfxLightManager() = default;

void gfxLightManager::AddLight(const slLightDescription& light)
{
    if (m_lights != nullptr)
        m_lights->AddLight(light);
}

void gfxLightManager::AddFogVolume(const slFogVolume& fog)
{
    if (m_lights != nullptr)
        m_lights->AddFogVolume(&fog);
}

void gfxLightManager::SetDiffuseTextureDimensions()
{
    pmViewport* viewport = gfxRenderBuffer_GetViewport();
    const pmTargetParameters* params = viewport != nullptr ? pmTarget_GetTargetParameters(pmViewport_GetTarget(viewport)) : nullptr;
    // A zero width or height is refused because the reciprocals below divide by them. The
    // constants then keep whatever they held before.
    if (params == nullptr || params->width == 0 || params->height == 0 || !pmShaderSymbols_IsStarted())
        return;
    const float w = float(params->width);
    const float h = float(params->height);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_pmDiffuseTextureDimensions"), w, h);
    pmShaderSymbolId_SetVector2D(pmShaderSymbols_GetId("g_pmDiffuseTextureDimensionsRcp"), 1.0f / w, 1.0f / h);
}

namespace
{
uint32_t s_lightingQuality = 1;
} // namespace

void gfxLightManager_SetLightingQuality(uint32_t quality)
{
    s_lightingQuality = quality;
}

uint32_t gfxLightManager_GetLightingQuality()
{
    return s_lightingQuality;
}

bool gfxLightManager_IsDeferredPath()
{
    return s_lightingQuality == gfxLightingQuality_Deferred;
}

namespace
{
// A deferred pass of the engine list over the render buffer's view depth (made for the pass).
template <typename Pass> int32_t LightManagerDepthPass(slDeferredLightManager* lights, Pass pass)
{
    if (lights == nullptr)
        return 0;
    // The getter's result belongs to this function, so it is destroyed after the pass and not
    // before, as the pass reads it.
    pmTexture* depth = gfxRenderBuffer_GetViewDepthTexture();
    const int32_t drawn = (lights->*pass)(depth);
    if (depth != nullptr)
        pmTexture_Destroy(depth);
    return drawn;
}
} // namespace

int32_t gfxLightManager::DrawLights()
{
    if (s_lightingQuality == 0)
        return 0;
    return LightManagerDepthPass(m_lights.get(), &slDeferredLightManager::DrawLights);
}

int32_t gfxLightManager::DrawFireLights()
{
    if (s_lightingQuality == 0)
        return 0;
    return LightManagerDepthPass(m_lights.get(), &slDeferredLightManager::DrawFireLights);
}

int32_t gfxLightManager::DrawFogVolumes()
{
    // Lighting quality 0 does not stop the fog. The count is tested first so that an empty frame
    // does not fetch the depth texture.
    if (m_lights == nullptr || m_lights->GetFogVolumeCount() == 0)
        return 0;
    return LightManagerDepthPass(m_lights.get(), &slDeferredLightManager::DrawFogVolumes);
}

void gfxLightManager::DestroyLightManager()
{
    m_lights.reset();
}
