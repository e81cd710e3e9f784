/*
 * Collects a frame's lights and fog volumes in arrays of fixed capacity, then uploads shader
 * constants and draws them as full-screen quads. A frame runs from AddLight and AddFogVolume
 * through the Draw methods to Clear. The first directional light is kept in slot 0, where
 * DrawSunLight finds it, and global fog has its own place outside the array. The free fog
 * functions build volumes and turn them into constants and a matrix into the volume's own axes.
 * Shaders come from slDeferredEffectRenderResources, which has to be started first.
 */
#include "SL_DeferredLightManager.h"

#include <cmath>
#include <cstring>

#include "PM_RenderState.h"
#include "PM_Target.h"
#include "PM_Viewport.h"
#include "SL_DeferredEffectRenderResources.h"
#include "SL_DeferredFireLights.h"
#include "SL_SSAOConfig.h"
#include "Tracing/CR_Log.h"

// When set, SetLightingConstants also uploads the global fog's constants, so that shaders other
// than the fog pass can read them. DrawGlobalFog uploads them itself whatever this says.
bool g_slDeferred_SetGlobalFogConstants = false;

namespace
{
pmTexture* s_ssaoRotationTexture = nullptr;
// Start values that hold until an SSAO config is installed. SetLightingConstants copies the
// config's values over them, and the last copy stays in use if the config goes away. Shared by all
// managers.
float s_ssaoParams[2][4] = {{0.5f, 0.95f, 1.5f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
int32_t s_notEnoughLights = 0;

struct FogSymbols
{
    // Needed beside the generation: if the table's generation were still 0 at the first call, it
    // would equal the start value below and the ids would never be looked up.
    bool looked = false;
    uint32_t generation = 0;
    pmShaderSymbolId dimensions, density, noiseScale, noiseMap, colour, colour0, colour1, position, coneAngle,
        direction, viewToVolume, alpha, edgeSoftness, globalRange, noise;
};
FogSymbols s_fogSymbols;

const FogSymbols& FogLookUpSymbols()
{
    FogSymbols& s = s_fogSymbols;
    // The table's generation changes when the symbols are started again.
    if (!s.looked || s.generation != pmShaderSymbols_GetGeneration())
    {
        s.generation = pmShaderSymbols_GetGeneration();
        s.dimensions = pmShaderSymbols_GetId("g_pmFogVolumeDimensions");
        s.density = pmShaderSymbols_GetId("g_pmFogDensity");
        s.noiseScale = pmShaderSymbols_GetId("g_pmFogNoiseScale");
        s.noiseMap = pmShaderSymbols_GetId("g_pmNoiseMap");
        s.colour = pmShaderSymbols_GetId("g_pmFogColor");
        s.colour0 = pmShaderSymbols_GetId("g_pmFogColor0");
        s.colour1 = pmShaderSymbols_GetId("g_pmFogColor1");
        s.position = pmShaderSymbols_GetId("g_pmFogVolumePosition");
        s.coneAngle = pmShaderSymbols_GetId("g_pmFogConeAngle");
        s.direction = pmShaderSymbols_GetId("g_pmFogVolumeDirection");
        s.viewToVolume = pmShaderSymbols_GetId("g_pmViewToFogVolume");
        s.alpha = pmShaderSymbols_GetId("g_pmFogAlpha");
        s.edgeSoftness = pmShaderSymbols_GetId("g_pmFogEdgeSoftness");
        s.globalRange = pmShaderSymbols_GetId("g_pmFogGlobalRange");
        s.noise = pmShaderSymbols_GetId("g_pmFogNoise");
        s.looked = true;
    }
    return s;
}

maVector3D FogCross(const maVector3D& a, const maVector3D& b)
{
    maVector3D r;
    return *maVector3D::Cross(&r, a, b);
}
} // namespace

// Fields not set here stay zero from the memset. With a zero direction slFogVolume_ViewToVolume
// returns false, so no volume matrix is uploaded for global fog, and with a null noise texture its
// noise is off.
void slFogVolume_MakeGlobal(slFogVolume* fog, const float colour[4], float density, float range, float globalRamp,
                            float globalHeightTerm)
{
    std::memset(fog, 0, sizeof(*fog));
    fog->kind = slFogKind_Global;
    std::memcpy(fog->globalColour, colour, sizeof(fog->globalColour));
    fog->density = density;
    fog->range = range;
    fog->globalRamp = globalRamp;
    fog->globalHeightTerm = globalHeightTerm;
    fog->dimensions = maVector3D(100000.0f, 100000.0f, 100000.0f);
}

void slFogVolume_MakeEllipsoid(slFogVolume* fog, const maVector3D& position, const maVector3D& colour0,
                               const maVector3D& colour1, const maVector3D& dimensions, float density,
                               float edgeSoftness, float noiseScale, float alpha, pmTexture*)
{
    std::memset(fog, 0, sizeof(*fog));
    fog->kind = slFogKind_Ellipsoid;
    fog->position = position;
    fog->colour0 = colour0;
    fog->colour1 = colour1;
    fog->dimensions = dimensions;
    fog->density = density;
    fog->edgeSoftness = edgeSoftness;
    fog->noiseScale = noiseScale;
    fog->alpha = alpha;
    // An ellipsoid takes no direction argument, but a zero one would make slFogVolume_ViewToVolume
    // fail and DrawFogVolumes skip the volume, so world up is used. The second axis stays zero,
    // which makes that function choose one.
    fog->direction = maVector3D(0.0f, 1.0f, 0.0f);
}

void slFogVolume_MakeCone(slFogVolume* fog, const maVector3D& position, const maVector3D& direction,
                          const maVector3D& colour, float size, float angle, float density, float edgeSoftness,
                          float globalRamp)
{
    std::memset(fog, 0, sizeof(*fog));
    fog->kind = slFogKind_Cone;
    fog->position = position;
    fog->direction = direction;
    fog->colour0 = colour;
    fog->colour1 = colour;
    fog->dimensions = maVector3D(size, size, size);
    // The angle is the full opening in radians, and the shader constants take the tangent and
    // cosine of its half. An angle of 1.5708 (90 degrees) gives a tangent of 1 and a cosine of
    // about 0.707.
    fog->coneTangent = std::tan(angle * 0.5f);
    fog->coneCosine = std::cos(angle * 0.5f);
    fog->density = density;
    fog->edgeSoftness = edgeSoftness;
    fog->globalRamp = globalRamp;
}

// Derives a scale k in out[2] and an exponent in out[0] such that (range * k) raised to the
// exponent is ln(100.0001), about 4.605, whatever the density; exp(-4.605) is about 0.01. With
// density 1 and range 1000, k is 0.0101, range * k is 10.1 and the exponent is about 0.66. out[3]
// falls from 0.01 at ramp 0 to 0 at ramp 1.
void slFogVolume_GlobalRange(const slFogVolume& fog, float out[4])
{
    const float d = fog.density, r = fog.range;
    out[0] = 1.0f;
    out[1] = fog.globalHeightTerm;
    out[2] = 0.0f;
    out[3] = 0.01f - 0.01f * fog.globalRamp;
    // Outside these limits the scale stays 0 and the exponent 1. Inside them range * k is 1.01 *
    // (1 + 9 * density), so it is above 1 and the logarithm that is divided by stays positive.
    if (d > 0.001f && d <= 1.0f && r > 100.0f)
    {
        const float t = 1.01f / r;
        const float k = t + (10.0f * t - t) * d;
        out[0] = std::log(std::log(100.0001f)) / std::log(r * k);
        out[2] = k;
    }
}

// Builds the matrix that takes a point into the volume's axes: across, along its direction, and
// the cross product of the two. The axes are not unit length. For direction (0, 2, 0) and second
// axis (1, 1, 0), along is 0.5, the remainder (1, 0, 0) is scaled to (2, 0, 0), and the third axis
// has length 4. On false, out is left untouched.
bool slFogVolume_ViewToVolume(maMatrix4x4* out, const maVector3D& d, const maVector3D& p, const maVector3D& second)
{
    if (std::abs(d.x) <= 0.001f && std::abs(d.y) <= 0.001f && std::abs(d.z) <= 0.001f)
        return false;
    const float dd = maVector3D::Dot(d, d);
    // The second axis less its share along the direction, as long as the direction.
    const float along = maVector3D::Dot(second, d) / dd;
    maVector3D a(second.x - d.x * along, second.y - d.y * along, second.z - d.z * along);
    const float aa = maVector3D::Dot(a, a);
    // Fails when the second axis is zero or nearly parallel to the direction. What is left of it
    // would then be mostly rounding error, so an axis is made from the direction alone.
    if (aa > 1e-6f * dd && maVector3D::Dot(second, second) > 1e-6f)
    {
        const float scale = std::sqrt(dd / aa);
        a = maVector3D(a.x * scale, a.y * scale, a.z * scale);
    }
    else
    {
        // The world axis least along the volume's axis; never the axis itself.
        maVector3D axis(1.0f, 0.0f, 0.0f);
        float smallest = std::abs(d.x);
        if (std::abs(d.y) < smallest)
        {
            axis = maVector3D(0.0f, 1.0f, 0.0f);
            smallest = std::abs(d.y);
        }
        if (std::abs(d.z) < smallest)
            axis = maVector3D(0.0f, 0.0f, 1.0f);
        a = FogCross(d, axis);
    }
    const maVector3D b = FogCross(a, d);
    // Rows of the frame are a, d, b; the inverse takes the transpose and -p through it.
    const maVector3D rows[3] = {a, d, b};
    *out = maMatrix4x4_Identity;
    // A point x comes out as the dot products of x - p with a, d and b, so p itself lands on the
    // origin. Each result is also multiplied by the length of its axis, which
    // slFogVolume_ViewToUnitVolume takes out again.
    for (int r = 0; r < 3; ++r)
    {
        out->m[0][r] = rows[r].x;
        out->m[1][r] = rows[r].y;
        out->m[2][r] = rows[r].z;
        out->m[3][r] = -maVector3D::Dot(p, rows[r]);
    }
    return true;
}

void slFogVolume_NoiseParams(const slFogVolume& fog, float out[4])
{
    // The scale test also guards the division below. A scale of 4 gives 0.25 in out[0]; without a
    // texture or a positive scale all four values are zero.
    const bool noisy = fog.noiseTexture != nullptr && fog.noiseScale > 0.0f;
    out[0] = noisy ? 1.0f / fog.noiseScale : 0.0f;
    out[1] = noisy ? fog.noiseTime : 0.0f;
    out[2] = noisy ? 1.0f : 0.0f;
    out[3] = 0.0f;
}

// Uploads everything a fog shader reads about one volume. Position and direction go up as stored
// in the volume; the mode affects only the volume matrix, which is built from view-space axes for
// mode 2 and from the stored ones for any other mode.
void slFogVolume_SetShaderConstants(const slFogVolume& fog, int32_t mode)
{
    const FogSymbols& s = FogLookUpSymbols();
    maMatrix4x4 m = maMatrix4x4_Identity;
    if (mode == 2)
        pmTransform_GetWorldToView(&m, 0);
    pmShaderSymbolId_SetVector4D(s.position, fog.position.x, fog.position.y, fog.position.z, 1.0f);
    pmShaderSymbolId_SetVector4D(s.direction, fog.direction.x, fog.direction.y, fog.direction.z, 0.0f);
    if (fog.kind != slFogKind_Global)
    {
        pmShaderSymbolId_SetVector3D(s.colour, fog.colour0.x, fog.colour0.y, fog.colour0.z);
        pmShaderSymbolId_SetVector3D(s.colour0, fog.colour0.x, fog.colour0.y, fog.colour0.z);
        pmShaderSymbolId_SetVector3D(s.colour1, fog.colour1.x, fog.colour1.y, fog.colour1.z);
    }
    else
    {
        // Global fog keeps its colour in a separate field with a fourth component; the other kinds
        // have two three-component colours, and the first of them also serves as the plain fog
        // colour.
        pmShaderSymbolId_SetVector4D(s.colour, fog.globalColour[0], fog.globalColour[1], fog.globalColour[2],
                                     fog.globalColour[3]);
    }
    pmShaderSymbolId_SetFloat(s.density, fog.density);
    pmShaderSymbolId_SetFloat(s.noiseScale, fog.noiseScale);
    pmShaderSymbolId_SetVector3D(s.dimensions, fog.dimensions.x, fog.dimensions.y, fog.dimensions.z);
    pmShaderSymbolId_SetVector2D(s.coneAngle, fog.coneTangent, fog.coneCosine);
    pmShaderSymbolId_SetFloat(s.alpha, fog.alpha);
    pmShaderSymbolId_SetFloat(s.edgeSoftness, fog.edgeSoftness);
    if (fog.kind == slFogKind_Global)
    {
        float range[4];
        slFogVolume_GlobalRange(fog, range);
        pmShaderSymbolId_SetVector4D(s.globalRange, range[0], range[1], range[2], range[3]);
    }
    float noise[4];
    slFogVolume_NoiseParams(fog, noise);
    pmShaderSymbolId_SetVector4D(s.noise, noise[0], noise[1], noise[2], noise[3]);
    // out[2] of the noise parameters doubles as the on switch here. Setting null when it is 0
    // keeps the texture of a volume drawn earlier from staying on the symbol.
    pmShaderSymbolId_SetTextureWithSampler(s.noiseMap, noise[2] != 0.0f ? fog.noiseTexture : nullptr,
                                           &pmSamplerState_LinearWrap);
    maVector3D d, p, second;
    maMatrix4x4_TransformVector(&d, m, fog.direction);
    maMatrix4x4_TransformPoint(&p, m, fog.position);
    maMatrix4x4_TransformVector(&second, m, fog.secondAxis);
    maMatrix4x4 frame;
    // With a direction close to zero there is no frame, and the symbol keeps the matrix it had
    // before.
    if (slFogVolume_ViewToVolume(&frame, d, p, second))
        pmShaderSymbolId_SetMatrix(s.viewToVolume, frame);
}

// The one capacity applies to the lights and to the fog volumes separately. A negative value
// counts as 0, which gives valid empty arrays and makes each AddLight take the full-list path.
slDeferredLightManager::slDeferredLightManager(int32_t capacity)
    : m_Lights(new slLightDescription[capacity > 0 ? capacity : 0]),
      m_LightCapacity(capacity > 0 ? capacity : 0),
      m_FogVolumes(new slFogVolume[capacity > 0 ? capacity : 0]),
      m_FogCapacity(capacity > 0 ? capacity : 0)
{
    std::memset(&m_GlobalFog, 0, sizeof(m_GlobalFog));
    // Has to follow the memset: slFogKind_Global is 0, so a zeroed volume would pass for a global
    // fog that had been added.
    m_GlobalFog.kind = slFogKind_None;
    if (!slDeferredEffectRenderResources::IsStarted())
        crLog_Warning("slDeferredLightRenderResources is not started when slDeferredLightManager is created");
    m_SymReciprocalViewportSize = pmShaderSymbols_GetId("g_pmReciprocalViewportSize");
    m_SymViewSpaceVertical = pmShaderSymbols_GetId("g_pmViewSpaceVertical");
    m_SymViewNearFar = pmShaderSymbols_GetId("m_ViewNearFar");
    m_SymScreenSize = pmShaderSymbols_GetId("m_ScreenSize");
    m_SymSSAOEnabled = pmShaderSymbols_GetId("m_bSSAOEnabled");
    m_SymSSAOParams = pmShaderSymbols_GetId("m_SSAOParams");
    m_SymSSAOParams2 = pmShaderSymbols_GetId("m_SSAOParams2");
    m_SymRotTex = pmShaderSymbols_GetId("m_RotTex");
    m_SymDiffuseTexture = pmShaderSymbols_GetId("m_pmDiffuseTexture");
}

slDeferredLightManager::~slDeferredLightManager()
{
    delete[] m_Lights;
    delete[] m_FogVolumes;
}

void slDeferredLightManager::AddLight(const slLightDescription& light)
{
    // Tested before the directional case, so a directional light that arrives when the list is
    // full is dropped like any other.
    if (m_LightCount >= m_LightCapacity)
    {
        crLog_WarningRepeated(++s_notEnoughLights, "Not enough lights!");
        return;
    }
    const int32_t slot = m_LightCount++;
    // The light in slot 0 moves to the new slot, so the order of adding is not kept: with points A
    // and B in the list, adding a sun gives sun, B, A. Further directional lights are appended as
    // ordinary entries, which DrawLights skips and DrawSunLight does not read.
    if (m_DirectionalFirst == 0 && light.type == slLightType_Directional)
    {
        // The first directional light of the frame goes to slot 0.
        if (slot != 0)
            m_Lights[slot] = m_Lights[0];
        m_Lights[0] = light;
        m_DirectionalFirst = 1;
        return;
    }
    m_Lights[slot] = light;
}

void slDeferredLightManager::AddFogVolume(const slFogVolume* fog)
{
    if (fog == nullptr)
    {
        crLog_Error("slDeferredLightManager::AddFogVolume() called with a NULL fog volume. Aborting function.");
        return;
    }
    // Global fog takes no slot in the array, so it is accepted even when the array is full.
    // Volumes are copied, but the noise texture is copied only as a pointer and has to live until
    // the fog is drawn.
    if (fog->kind == slFogKind_Global)
    {
        if (m_GlobalFog.kind != slFogKind_None)
            crLog_Warning("slDeferredLightManager::AddFogVolume(): Adding a global fog volume when there already is a "
                          "global fog volume in this scene. Overwriting the existing fog volume with the new one.");
        m_GlobalFog = *fog;
        return;
    }
    if (m_FogCount >= m_FogCapacity)
    {
        crLog_Fatal("Not enough fog volumes!");
        return;
    }
    m_FogVolumes[m_FogCount++] = *fog;
}

// Only the counts and marks are reset; the old entries are overwritten later. The directional mark
// has to go with the light count, or the next frame's first directional light would not be put in
// slot 0.
void slDeferredLightManager::Clear()
{
    m_LightCount = 0;
    m_FogCount = 0;
    m_DirectionalFirst = 0;
    m_GlobalFog.kind = slFogKind_None;
}

void slDeferredLightManager::SetLightingConstants()
{
    if (m_Viewport == nullptr)
        return;
    const float width = static_cast<float>(pmViewport_GetTargetWidth(m_Viewport));
    const float height = static_cast<float>(pmViewport_GetTargetHeight(m_Viewport));
    pmShaderSymbolId_SetVector2D(m_SymReciprocalViewportSize, width > 0.0f ? 1.0f / width : 0.0f,
                                 height > 0.0f ? 1.0f / height : 0.0f);
    const maMatrix4x4& inverse = pmViewport_GetInverseProjectionMatrix(m_Viewport);
    maVector4D nearPoint, farPoint;
    // A corner of the clip volume at depth 0 and at depth 1 goes back through the inverse
    // projection. After the division by w, the two z values are the near and far distances in view
    // space, found without knowing how the projection was made.
    maMatrix4x4_TransformVector4(&nearPoint, inverse, maVector4D(1.0f, 1.0f, 0.0f, 1.0f));
    maMatrix4x4_TransformVector4(&farPoint, inverse, maVector4D(1.0f, 1.0f, 1.0f, 1.0f));
    const float nearZ = nearPoint.z / nearPoint.w, farZ = farPoint.z / farPoint.w;
    pmShaderSymbolId_SetVector4D(m_SymViewNearFar, nearZ, farZ, 1.0f / nearZ, 1.0f / farZ);
    pmShaderSymbolId_SetVector4D(m_SymScreenSize, width, height, 0.0f, 0.0f);
    pmShaderSymbolId_SetTextureWithSampler(m_SymRotTex, s_ssaoRotationTexture, &pmSamplerState_PointWrap);

    bool enabled = false;
    // Without an installed config SSAO is reported as off, but the parameters are still uploaded
    // with the values held last.
    if (const slSSAOConfig* config = slSSAOConfig::GetInstalled())
    {
        enabled = config->IsEnabled();
        for (int32_t i = 0; i < 2; ++i)
        {
            const maVector4D& params = config->GetParams(i);
            s_ssaoParams[i][0] = params.x;
            s_ssaoParams[i][1] = params.y;
            s_ssaoParams[i][2] = params.z;
            s_ssaoParams[i][3] = params.w;
        }
    }
    pmShaderSymbolId_SetBoolean(m_SymSSAOEnabled, enabled ? 1 : 0);
    pmShaderSymbolId_SetVector4D(m_SymSSAOParams, s_ssaoParams[0][0], s_ssaoParams[0][1], s_ssaoParams[0][2],
                                 s_ssaoParams[0][3]);
    pmShaderSymbolId_SetVector4D(m_SymSSAOParams2, s_ssaoParams[1][0], s_ssaoParams[1][1], s_ssaoParams[1][2],
                                 s_ssaoParams[1][3]);

    if (m_DirectionalFirst != 0)
    {
        // Points are row vectors here, so row 1 of the view matrix is the world's Y axis seen in
        // view space. It is uploaded only when a directional light has been added.
        const maMatrix4x4& view = pmViewport_GetViewMatrix(m_Viewport);
        pmShaderSymbolId_SetVector3D(m_SymViewSpaceVertical, view.m[1][0], view.m[1][1], view.m[1][2]);
    }
    if (g_slDeferred_SetGlobalFogConstants && m_GlobalFog.kind != slFogKind_None)
        slFogVolume_SetShaderConstants(m_GlobalFog, 2);
}

// The states are set before the test for fog, so a call without global fog still leaves depth
// testing off, culling off and opaque blending on. With fog, alpha blending is left on instead.
void slDeferredLightManager::DrawGlobalFog()
{
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    if (m_GlobalFog.kind == slFogKind_None)
        return;
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmShader* shader = GetFogShader(&m_GlobalFog);
    slFogVolume_SetShaderConstants(m_GlobalFog, 2);
    // The whole target: no scissor rectangle.
    if (pmTarget* target = pmTarget_GetCurrent())
        pmTarget_SetScissorRect(target, nullptr);
    slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
}

namespace
{
// The viewport being rendered, its view-depth texture and its pixel-to-view mapping set for a
// full-screen deferred pass; false (nothing set) without a viewport of some size.
bool DeferredBeginScreenPass(pmTexture* viewDepth, const pmBlendState* blend, pmViewport** viewport)
{
    pmViewport* top = pmViewportStack_GetTop();
    // All tests come before the first state change, so a caller that gets false has changed
    // nothing and can simply return 0.
    if (top == nullptr || viewDepth == nullptr)
        return false;
    const pmViewportRect rect = pmViewport_GetViewportRect(top);
    const float width = float(rect.width);
    const float height = float(rect.height);
    if (width <= 0.0f || height <= 0.0f)
        return false;
    const maMatrix4x4& projection = pmViewport_GetProjectionMatrix(top);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmBlendState_Set(blend, 0xFFFFFFFFu);
    pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmViewDepthTexture"), viewDepth,
                                           &pmSamplerState_PointClamp);
    // The first two values are pixels per unit of x / z and y / z. With a projection term of 1 and
    // a width of 1920 the first is 960: a point at x = 1, z = 1 in view space lies 960 pixels from
    // the centre.
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmDeferredProjectionScale"),
                                 projection.m[0][0] * width * 0.5f, projection.m[1][1] * height * 0.5f, width, height);
    *viewport = top;
    return true;
}
} // namespace

// Adds one full-screen quad per light onto the target and returns how many lights were drawn.
// Directional lights are left to DrawSunLight, and lights without a positive radius are skipped.
int32_t slDeferredLightManager::DrawLights(pmTexture* viewDepth)
{
    pmShader* shader = slDeferredEffectRenderResources::GetPointLightShader();
    pmViewport* top = nullptr;
    // DeferredBeginScreenPass stands last so that, with no shader or no lights, the short circuit
    // leaves the render states alone.
    if (shader == nullptr || m_LightCount == 0 || !DeferredBeginScreenPass(viewDepth, &pmBlendState_Additive, &top))
        return 0;
    const maMatrix4x4& view = pmViewport_GetViewMatrix(top);
    const pmShaderSymbolId screenId = pmShaderSymbols_GetId("g_pmDeferredLightScreen");
    const pmShaderSymbolId colourId = pmShaderSymbols_GetId("g_pmDeferredLightColour");
    int32_t drawn = 0;
    // The light positions are in world space, while pmTransform_LocalPointsToScreenPixels takes
    // local points. The identity on the matrix stack makes the two the same.
    pmMatrixStack_PushIdentity();
    for (int32_t i = 0; i < m_LightCount; ++i)
    {
        const slLightDescription& light = m_Lights[i];
        if (light.type == slLightType_Directional || light.radius <= 0.0f)
            continue;
        const float* p = light.transform.m[3];
        // Only the z of the view-space position is worked out, from the third column of the view
        // matrix. A light at or behind the eye has no usable pixel and is skipped.
        const float viewZ = p[0] * view.m[0][2] + p[1] * view.m[1][2] + p[2] * view.m[2][2] + view.m[3][2];
        if (viewZ <= 1e-3f)
            continue;
        // The light's pixel: the pixel-to-view mapping of the shader then places it exactly.
        float in[4] = {p[0], p[1], p[2], 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        pmShaderSymbolId_SetVector4D(screenId, out[0], out[1], viewZ, light.radius);
        pmShaderSymbolId_SetVector4D(colourId, light.color.x, light.color.y, light.color.z, 0.0f);
        slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
        ++drawn;
    }
    pmMatrixStack_PopMatrix();
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    return drawn;
}

// Lights the whole screen from albedo and normals in one quad and returns 1, or 0 if nothing was
// drawn. A null viewDepth does not stop the pass.
int32_t slDeferredLightManager::DrawSunLight(pmTexture* albedo, pmTexture* normal, pmTexture* viewDepth)
{
    pmShader* shader = slDeferredEffectRenderResources::GetSunLightShader();
    if (shader == nullptr || albedo == nullptr || normal == nullptr || !HasDirectionalLight() ||
        pmViewportStack_GetTop() == nullptr)
        return 0;
    // The directional light is in slot 0; row 2 of its transform is the way its light travels.
    const slLightDescription& sun = m_Lights[0];
    const float* d = sun.transform.m[2];
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Opaque blending replaces what the target holds, so the additive point and fire lights have
    // to be drawn after this pass to survive.
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    const pmShaderSymbolId normalId = pmShaderSymbols_GetId("m_pmNormalTexture");
    const pmShaderSymbolId depthId = pmShaderSymbols_GetId("g_pmDeferredSunViewDepth");
    pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbols_GetId("m_pmDiffuseTexture"), albedo, &pmSamplerState_PointClamp);
    pmShaderSymbolId_SetTextureWithSampler(normalId, normal, &pmSamplerState_PointClamp);
    pmShaderSymbolId_SetTextureWithSampler(depthId, viewDepth, &pmSamplerState_PointClamp);
    pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmDeferredSunDirection"), d[0], d[1], d[2], 0.0f);
    pmMatrixStack_PushIdentity();
    slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
    pmMatrixStack_PopMatrix();
    // Takes the normal and depth textures off their symbols, so later draws do not go on sampling
    // them from there.
    pmShaderSymbolId_SetTexture(normalId, nullptr);
    pmShaderSymbolId_SetTexture(depthId, nullptr);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    return 1;
}

int32_t slDeferredLightManager::DrawFireLights(pmTexture* viewDepth)
{
    const float* colour = slDeferredFireLights::GetColour();
    const float strength = colour[3];
    // The fourth component scales the other three: (1, 0.5, 0.2, 2) becomes (2, 1, 0.4). If none
    // of the results is above zero, the lights could add nothing and the pass is skipped.
    const float r = colour[0] * strength, g = colour[1] * strength, b = colour[2] * strength;
    const int32_t count = slDeferredFireLights::GetCount();
    pmShader* shader = slDeferredEffectRenderResources::GetPointLightShader();
    pmViewport* top = nullptr;
    if (shader == nullptr || count == 0 || (r <= 0.0f && g <= 0.0f && b <= 0.0f) ||
        !DeferredBeginScreenPass(viewDepth, &pmBlendState_Additive, &top))
        return 0;
    const maMatrix4x4& view = pmViewport_GetViewMatrix(top);
    const pmShaderSymbolId screenId = pmShaderSymbols_GetId("g_pmDeferredLightScreen");
    const pmShaderSymbolId colourId = pmShaderSymbols_GetId("g_pmDeferredLightColour");
    int32_t drawn = 0;
    pmMatrixStack_PushIdentity();
    for (int32_t i = 0; i < count && i < slDeferredFireLights::kMaxLights; ++i)
    {
        const slDeferredFireLight& light = slDeferredFireLights::Get(i);
        const maVector3D& p = light.position;
        const float viewZ = p.x * view.m[0][2] + p.y * view.m[1][2] + p.z * view.m[2][2] + view.m[3][2];
        // One positive size is enough to keep the light; the loop over the passes leaves out the
        // one whose radius is not positive.
        if (viewZ <= 1e-3f || (light.size <= 0.0f && light.secondSize <= 0.0f))
            continue;
        float in[4] = {p.x, p.y, p.z, 1.0f};
        float out[4] = {};
        pmTransform_LocalPointsToScreenPixels(out, in, 1);
        // The full-strength core, then the wide glow at a quarter of it.
        const struct
        {
            float radius, share;
        } passes[2] = {{light.secondSize, 1.0f}, {light.size, 0.25f}};
        for (const auto& pass : passes)
        {
            if (pass.radius <= 0.0f)
                continue;
            pmShaderSymbolId_SetVector4D(screenId, out[0], out[1], viewZ, pass.radius);
            // Both passes add onto the target, so their shares sum where they overlap. With a red
            // of 2 the core pass uploads 2 and the glow pass 0.5.
            pmShaderSymbolId_SetVector4D(colourId, r * pass.share, g * pass.share, b * pass.share, 0.0f);
            slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
        }
        // Counts lights, not quads: a fire light with both sizes takes two draws but adds one to
        // the result.
        ++drawn;
    }
    pmMatrixStack_PopMatrix();
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    return drawn;
}

// Builds the volume's frame in world space, makes its axes unit length, and puts the view-to-world
// step in front. The result gives positions along the axes in world units, as long as worldToView
// has no scale, which the orthonormal inverse relies on.
bool slFogVolume_ViewToUnitVolume(maMatrix4x4* out, const maMatrix4x4& worldToView, const maVector3D& direction,
                                  const maVector3D& position, const maVector3D& secondAxis)
{
    maMatrix4x4 worldToVolume;
    if (!slFogVolume_ViewToVolume(&worldToVolume, direction, position, secondAxis))
        return false;
    // Unit axes: the frame's columns (and their translations) scaled by their lengths.
    for (int c = 0; c < 3; ++c)
    {
        const float length = std::sqrt(worldToVolume.m[0][c] * worldToVolume.m[0][c] +
                                       worldToVolume.m[1][c] * worldToVolume.m[1][c] +
                                       worldToVolume.m[2][c] * worldToVolume.m[2][c]);
        // Row 3, the translation, has to be divided too, or the volume's position would no longer
        // land on the origin. The length is not zero, since a direction near zero has already
        // returned false.
        for (int r = 0; r < 4; ++r)
            worldToVolume.m[r][c] /= length;
    }
    maMatrix4x4 viewToWorld;
    maMatrix4x4_InvertOrthonormal(&viewToWorld, worldToView);
    maMatrix4x4_Multiply(out, worldToVolume, viewToWorld);
    return true;
}

// Blends the volumes over the target in the order they were added, without sorting, and returns
// how many were drawn. Volumes of a kind without a shader, without density or with a direction
// near zero are skipped.
int32_t slDeferredLightManager::DrawFogVolumes(pmTexture* viewDepth)
{
    pmViewport* top = nullptr;
    if (m_FogCount == 0 || !DeferredBeginScreenPass(viewDepth, &pmBlendState_AlphaBlend, &top))
        return 0;
    const maMatrix4x4& view = pmViewport_GetViewMatrix(top);
    const pmShaderSymbolId viewToVolumeId = pmShaderSymbols_GetId("g_pmViewToFogVolume");
    int32_t drawn = 0;
    pmMatrixStack_PushIdentity();
    for (int32_t i = 0; i < m_FogCount; ++i)
    {
        const slFogVolume& fog = m_FogVolumes[i];
        pmShader* shader = GetFogShader(&fog);
        maMatrix4x4 frame;
        if (shader == nullptr || fog.density <= 0.0f || !slFogVolume_ViewToUnitVolume(&frame, view, fog.direction, fog.position, fog.secondAxis))
            continue;
        slFogVolume_SetShaderConstants(fog, 2);
        // Has to come after slFogVolume_SetShaderConstants, which writes its own matrix with axes
        // of other lengths to the same symbol. In the other order the shader would get that one.
        pmShaderSymbolId_SetMatrix(viewToVolumeId, frame);
        slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
        ++drawn;
    }
    pmMatrixStack_PopMatrix();
    return drawn;
}

pmShader* slDeferredLightManager::GetFogShader(const slFogVolume* fog)
{
    return fog != nullptr ? slDeferredEffectRenderResources::GetFogShader(fog->kind) : nullptr;
}

// The pointer is shared by all managers and is not owned here. SetLightingConstants binds it on
// each call, so the texture has to outlive its use or be replaced with null.
void slDeferredLightManager::SetSSAORotationTexture(pmTexture* texture) { s_ssaoRotationTexture = texture; }
