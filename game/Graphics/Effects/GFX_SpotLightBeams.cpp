/*
 * Draws spotlight beams as blended segments, sorted together from far to near so that crossing
 * beams mix in the right order. Render stores a draw context, Queue copies the frame's lights and
 * pushes one callback per visible segment, and the sorted phase then calls back to draw them.
 * Callbacks carry only a packed number, so the copies and the context must stay unchanged until
 * the phase has rendered. Render frees the copies last.
 */
#include "Graphics/Effects/GFX_SpotLightBeams.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "SL_SortedRenderPhase.h"

int32_t gfxSpotLightBeam_SegmentCount(const maVector3D& direction, float length)
{
    return gfxSpotLight::SegmentCount(direction, length);
}

// Averages the squares of the segment's two ends, which gives a point nearer the light than the
// plain midpoint. Segment 0 of 4 gives (0 + 0.0625) / 2 = 0.03125, and segment 3 gives (0.5625 +
// 1) / 2 = 0.78125. The segment count must not be zero.
float gfxSpotLightBeam_SortParameter(int32_t segment, int32_t segments)
{
    const float from = float(segment) / float(segments);
    const float to = float(segment + 1) / float(segments);
    return (from * from + to * to) * 0.5f;
}

// The count grows with the square root of length, so a beam four times as long gets about twice
// the quads. A negative length is raised to 0 before the root and ends at the minimum of 2.
int32_t gfxSpotLightBeam_QuadCount(float length)
{
    const float relative = length / gfxSpotLightBeam_ReferenceLength;
    return std::max(2, int32_t(std::sqrt(std::max(0.0f, relative)) * gfxSpotLightBeam_QuadFactor));
}

float gfxSpotLightBeam_Visibility(float distance, float fadeStart, float fadePeak, float fadeMax)
{
    // Testing the peak first means that equal start and peak distances never reach the division
    // below.
    if (distance >= fadePeak)
        return 0.0f;
    if (distance <= fadeStart)
        return 1.0f;
    // With start 100, peak 200 and maximum 0.8, distance 150 gives 1 - 0.5 * 0.8 = 0.6. A maximum
    // below 1 leaves some visibility right up to the peak, where it drops to 0.
    return 1.0f - (distance - fadeStart) / (fadePeak - fadeStart) * fadeMax;
}

// Returns the result of the beam draw, or 0 when the light is off, faded out or has no shader. The
// checks come before any render state is touched.
int32_t gfxSpotLightBeam_DrawSegment(const gfxSpotLight& light, int32_t segment, int32_t segments,
                                     const gfxSpotlightSettings& settings, float cameraDistance, pmTexture* glow,
                                     pmShader* shader, int32_t diffuseSymbol)
{
    if (light.state == 0 || segments <= 0)
        return 0;
    const float visibility =
        gfxSpotLightBeam_Visibility(cameraDistance, settings.FadeStartDist, settings.FadePeakDist, settings.FadeMax0to1);
    // Written as a negated test so that a NaN is rejected along with zero and negative values.
    if (!(visibility > 0.0f))
        return 0;
    if (shader == nullptr)
        if (gfxRenderDevice* device = gfxRenderDevice_Get())
            if (gfxSimpleShaderManager* shaders = device->GetShaderManager())
                shader = shaders->GetShader(gfxSimpleShader_Im3D_PCT_NoFog);
    if (shader == nullptr)
        return 0;
    // Both faces are drawn and depth is tested but not written, so one beam does not hide another
    // behind it; the far to near order does that work.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_Premultiplied, 0);
    const pmSamplerStateKeeper samplers(0, 1);
    pmSamplerState_Set(&pmSamplerState_LinearWrap, 0);
    pmShader_SetCurrent(shader);
    // A negative symbol means that the shader has none of its own for the glow, and the common
    // diffuse texture is set instead.
    if (diffuseSymbol >= 0)
        pmShaderSymbolId_SetTextureWithSampler(diffuseSymbol, glow, &pmSamplerState_LinearWrap);
    else
        pmCommonShaderSymbols_SetDiffuseTexture(glow);
    const float length = light.length;
    // A beam shorter than its reference is drawn dimmer: length 30 against 60 halves the
    // brightness. The fallback keeps a zero reference out of the division.
    const float reference = light.referenceLength > 0.0f ? light.referenceLength : gfxSpotLightBeam_ReferenceLength;
    const float brightness = length / reference;
    // Segment 1 of 4 covers 0.25 to 0.5. Widths, colours and quad count describe the whole beam,
    // so neighbouring segments agree where they meet.
    const float from = float(segment) / float(segments);
    const float to = float(segment + 1) / float(segments);
    return gfxDrawLightBeam(light.position, light.PointAt(1.0f), light.widthScale * settings.StartSize,
                            light.widthScale * settings.EndSize, settings.StartColor * visibility * brightness,
                            settings.EndColor * visibility * brightness, gfxSpotLightBeam_QuadCount(length), from, to);
}

namespace
{
// The frame's copies of the records the queued segments draw from.
std::vector<gfxSpotLight> s_frameBeams;
// The context for the callbacks. The settings pointer is borrowed and must stay valid until the
// phase has rendered; while it is null, queued segments draw nothing.
const gfxSpotlightSettings* s_drawSettings = nullptr;
maVector3D s_drawCamera(0.0f, 0.0f, 0.0f);
pmTexture* s_drawGlow = nullptr;
pmShader* s_drawShader = nullptr;
int32_t s_drawSymbol = -1;
int32_t s_drawnQuads = 0;
bool s_beamsEnabled = true;

// argument: beam index x 8 + segment; the segment count is the copy's own.
void DrawQueuedSegment(void*, int32_t argument)
{
    // Argument 19 is beam 2, segment 3. The packing has room for segments 0 to 7; a higher one
    // would read as part of the next beam.
    const int32_t beam = argument / 8;
    if (beam < 0 || size_t(beam) >= s_frameBeams.size() || s_drawSettings == nullptr)
        return;
    const gfxSpotLight& light = s_frameBeams[size_t(beam)];
    // Measured to the light's position, not to the segment, so all segments of a beam fade alike.
    const float distance = maVector3D::Distance(s_drawCamera, light.position);
    s_drawnQuads += gfxSpotLightBeam_DrawSegment(light, argument % 8, light.segmentCount, *s_drawSettings, distance,
                                                 s_drawGlow, s_drawShader, s_drawSymbol);
}
} // namespace

void gfxSpotLightBeams_SetDrawContext(const gfxSpotlightSettings* settings, const maVector3D& camera, pmTexture* glow,
                                      pmShader* shader, int32_t diffuseSymbol)
{
    s_drawSettings = settings;
    s_drawCamera = camera;
    s_drawGlow = glow;
    s_drawShader = shader;
    s_drawSymbol = diffuseSymbol;
}

// The total since the last Queue, which resets it. It grows only as the phase renders, so read it
// after Render.
int32_t gfxSpotLightBeams_GetDrawnQuads()
{
    return s_drawnQuads;
}

void gfxSpotLightBeams_SetEnabled(bool enabled)
{
    s_beamsEnabled = enabled;
}

bool gfxSpotLightBeams_IsEnabled()
{
    return s_beamsEnabled;
}

int32_t gfxSpotLightBeams_Queue(const gfxSpotLightManager& lights, slSortedRenderPhase& phase,
                                const pmVisibilityVolume* volume)
{
    s_drawnQuads = 0;
    // A copy is needed because the segment count is updated below and the callbacks read the
    // lights later by index. The vector must not change size or order before then.
    s_frameBeams = lights.GetFrameStates();
    int32_t queued = 0;
    for (size_t i = 0; i < s_frameBeams.size(); ++i)
    {
        gfxSpotLight& light = s_frameBeams[i];
        if (light.state == 0 || !light.IsVisible(volume))
            continue;
        const int32_t segments = light.UpdateSegmentCount();
        for (int32_t segment = 0; segment < segments; ++segment)
        {
            const maVector3D at = light.PointAt(gfxSpotLightBeam_SortParameter(segment, segments));
            // Only segments that the phase accepts are counted, so a result of 0 tells Render that
            // there is nothing to draw.
            if (phase.PushPoint(&DrawQueuedSegment, nullptr, int32_t(i) * 8 + segment, at))
                ++queued;
        }
    }
    return queued;
}

void gfxSpotLightBeams_Render(const gfxSpotLightManager& lights, pmViewport* viewport)
{
    if (!s_beamsEnabled || viewport == nullptr || lights.GetFrameStates().empty())
        return;
    // The frame's own phase, made in the frame's pool and gone with it.
    slSortedRenderPhase phase;
    // Sized for the worst case, with every light visible and at its maximum segment count.
    phase.Init(uint32_t(lights.GetFrameStates().size() * gfxSpotLightBeam_MaxSegments), slSortMode_FarToNear);
    const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport);
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    // The camera's position is the fourth row of its matrix.
    const maVector3D position(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    // Static because the draw context keeps a pointer to it when no level settings exist.
    static const gfxSpotlightSettings s_defaults;
    const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    const gfxLevelEnvironmentSettings* level = planet != nullptr ? planet->GetSettings() : nullptr;
    gfxSpotLightBeams_SetDrawContext(level != nullptr ? &level->Spotlights : &s_defaults, position, lights.GetTexture(),
                                     nullptr, lights.GetDiffuseSymbol());
    // The view is set before Queue pushes any point, since the order depends on the camera's
    // position.
    if (volume != nullptr)
        phase.SetView(pmVisibilityVolume_GetPlanes(volume), position);
    if (gfxSpotLightBeams_Queue(lights, phase, volume) > 0)
        phase.Render();
    // The copies live in the frame's pool too: the level's pool must end empty.
    std::vector<gfxSpotLight>().swap(s_frameBeams);
}
