#include "Graphics/Effects/GFX_SpotLightBeams.h"

#include <algorithm>
#include <cmath>

#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Graphics/Effects/GFX_SpotLightManager.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"

int32_t gfxSpotLightBeam_SegmentCount(const maVector3D& direction, float length)
{
    const float x = length * direction.x;
    const float z = length * direction.z;
    const float horizontal = std::sqrt(x * x + z * z);
    return std::min(gfxSpotLightBeam_MaxSegments, 1 + int32_t(std::floor(horizontal / 1000.0f)));
}

float gfxSpotLightBeam_SortParameter(int32_t segment, int32_t segments)
{
    const float from = float(segment) / float(segments);
    const float to = float(segment + 1) / float(segments);
    return (from * from + to * to) * 0.5f;
}

int32_t gfxSpotLightBeam_QuadCount(float length)
{
    const float relative = length / gfxSpotLightBeam_ReferenceLength;
    return std::max(2, int32_t(std::sqrt(std::max(0.0f, relative)) * gfxSpotLightBeam_QuadFactor));
}

float gfxSpotLightBeam_Visibility(float distance, float fadeStart, float fadePeak, float fadeMax)
{
    if (distance >= fadePeak)
        return 0.0f;
    if (distance <= fadeStart)
        return 1.0f;
    return 1.0f - (distance - fadeStart) / (fadePeak - fadeStart) * fadeMax;
}

int32_t gfxSpotLightBeam_DrawSegment(const gfxSpotLight& light, int32_t segment, int32_t segments,
                                     const gfxSpotlightSettings& settings, float cameraDistance, pmTexture* glow,
                                     pmShader* shader)
{
    if (light.mode == 0 || segments <= 0)
        return 0;
    const float visibility =
        gfxSpotLightBeam_Visibility(cameraDistance, settings.FadeStartDist, settings.FadePeakDist, settings.FadeMax0to1);
    if (!(visibility > 0.0f))
        return 0;
    if (shader == nullptr)
        if (gfxRenderDevice* device = gfxRenderDevice_Get())
            if (gfxSimpleShaderManager* shaders = device->GetShaderManager())
                shader = shaders->GetShader(gfxSimpleShader_Im3D_PCT_NoFog);
    if (shader == nullptr)
        return 0;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_Premultiplied, 0);
    pmSamplerState_Set(&pmSamplerState_LinearWrap, 0);
    pmShader_SetCurrent(shader);
    pmCommonShaderSymbols_SetDiffuseTexture(glow);
    const float length = light.range;
    const float brightness = length / gfxSpotLightBeam_ReferenceLength;
    const maVector3D end(light.position.x + light.direction.x * length, light.position.y + light.direction.y * length,
                         light.position.z + light.direction.z * length);
    const float from = float(segment) / float(segments);
    const float to = float(segment + 1) / float(segments);
    return gfxDrawLightBeam(light.position, end, light.size * settings.StartSize, light.size * settings.EndSize,
                            settings.StartColor * visibility * brightness, settings.EndColor * visibility * brightness,
                            gfxSpotLightBeam_QuadCount(length), from, to);
}
