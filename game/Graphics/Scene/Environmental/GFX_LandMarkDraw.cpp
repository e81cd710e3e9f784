// The landmark drawing passes: opaque into the G-buffer, fading after its resolve, the water
// reflection and the shadow cascades, with the shadow casters' bounds.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Graphics/Scene/Environmental/GFX_LandMarkSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Maths/MA_Projection.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelRenderStates.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"

namespace
{
// Installed by SetDrawViewSource. While it is null or returns false, the two-argument Draw returns
// before touching any per-building state.
bool (*g_lmDrawView)(gfxLandMarkView* view) = nullptr;

// Alpha blending by the constant blend factor and its inverse, colour and alpha alike.
const pmBlendState kLmFadeBlend = {0, {1, 0, 0, 0}, 11, 12, 0, 11, 12, 0, 0, 0, 7};

// The distance at which an object of that size covers the fraction of the field of view.
float LmScreenDistance(float size, float verticalFov, float fraction)
{
    // Half the size over the tangent of half the covered angle. A size of 200, a field of view of
    // 1 radian and a fraction of 0.05 give 100 / tan(0.025), about 4000 units; a fraction of 0.01
    // gives about 20000. The fraction and the field of view must be above zero.
    return (size * 0.5f) / std::tan(verticalFov * fraction * 0.5f);
}

// The planes face inwards, so a sphere is rejected only when it lies wholly behind one of them.
// The test is conservative: a sphere near a frustum corner can pass without touching the frustum.
// Null planes accept everything.
bool LmSphereInside(const maPlane* planes, const maVector3D& centre, float radius)
{
    if (planes == nullptr)
        return true;
    for (int32_t p = 0; p < maFrustumPlane_Count; ++p)
        if (maPlane_DistanceToPoint(centre, planes[p]) + radius < 0.0f)
            return false;
    return true;
}

// Swaps the draw-geometry command for the node-flag filter while landmarks draw.
class LmFilteredDraw
{
public:
    // The handler table is shared by all model drawing, so the handler found here is kept and put
    // back by the destructor on every way out of the draw function.
    LmFilteredDraw()
        : m_previous(pmModelCommandStream_GetHandler(pmModelCommand_DrawId))
    {
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, pmModelGeometryStream_DrawNodexIfVisible);
    }
    ~LmFilteredDraw()
    {
        // Besides the handler, this undoes the sampler override and blend state that SetBlend or
        // DrawShadowCascade may have left behind, so later draws don't inherit them.
        pmModelCommandStream_SetHandler(pmModelCommand_DrawId, m_previous);
        pmModelRenderStateStream_SetSamplerOverride(nullptr);
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    }
    LmFilteredDraw(const LmFilteredDraw&) = delete;
    LmFilteredDraw& operator=(const LmFilteredDraw&) = delete;

private:
    pmModelCommandHandler m_previous;
};
} // namespace

void gfxLandMarkBuilding::Draw(int32_t pass) const
{
    if (!IsLowLoaded())
        return;
    // Only the opaque and shadow passes follow the building's current LOD state, which keeps a
    // shadow in step with its caster. The reflection and fogged passes ask for index 2 whatever
    // the state is.
    const uint32_t lodIndex = pass == gfxLandMarkPass_Opaque || pass == gfxLandMarkPass_Shadow ? lodState : 2u;
    // The skinned stream goes only with the first damaged LOD; any other LOD draws with its
    // model's own streams.
    if (const gfxLandMarkLOD* lod = ChooseLod(lodIndex))
        lod->Draw(lod == &damagedLodDraws[0] ? GetSkinnedStream() : nullptr, pass, areaLightCount, worldMatrix);
    if (pass == gfxLandMarkPass_Opaque && debugBoxes)
        DrawDamageBoxes();
}

void gfxLandMarkBuilding::DrawDamageBoxes() const
{
    if (gfxLandMarks_DebugBoxHook == nullptr)
        return;
    // The hook takes a centre and half-extents in the building's own space, with the world matrix
    // apart: min.x 2 and max.x 6 become centre 4 and half-extent 2.
    for (const maAlignedBox& box : partBoxes[gfxLandMarkParts_Intact])
        gfxLandMarks_DebugBoxHook(worldMatrix,
                                  maVector3D((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                                             (box.min.z + box.max.z) * 0.5f),
                                  maVector3D((box.max.x - box.min.x) * 0.5f, (box.max.y - box.min.y) * 0.5f,
                                             (box.max.z - box.min.z) * 0.5f));
}

// Culls by frustum, then by distance, and gives the opacity in *fade, which is 0 whenever the
// result is false. The far limit is where the bounding sphere shrinks to the given fraction of the
// view, capped by MaxDrawDistance.
bool gfxLandMarkBuildings::FadeTest(int32_t i, const gfxLandMarkView& view, float fraction, float* fade) const
{
    const gfxLandMarkBuilding& building = *m_buildings[size_t(i)];
    *fade = 0.0f;
    if (!LmSphereInside(view.planes, building.boundsCentre, building.boundsRadius))
        return false;
    // With planes this is depth from the near plane, not straight-line distance. It can be
    // negative for a sphere straddling that plane, and the clamp below then gives a fade of 1.
    const float d = view.planes != nullptr ? maPlane_DistanceToPoint(building.boundsCentre, view.planes[maFrustumPlane_Near])
                                           : maVector3D::Distance(building.boundsCentre, view.position);
    const float far = std::min(LmScreenDistance(2.0f * building.boundsRadius, view.verticalFov, fraction),
                               m_lodSettings->MaxDrawDistance);
    // Written as a negated "less than" so that a NaN distance is rejected too. Past this line far
    // - d is positive: with far 5000, d 4750 and StartFadeDistance 1000 the fade is 0.25, and it
    // reaches 1 at 4000 and nearer.
    if (!(d < far))
        return false;
    *fade = std::clamp((far - d) / m_lodSettings->StartFadeDistance, 0.0f, 1.0f);
    return true;
}

// Uploads both light slots whatever the building's light count, four symbols per slot (ids 0 to 3,
// then 4 to 7). It has to run before the building's Draw, which uses the constants. A negative id
// is a symbol that wasn't found and is skipped.
void gfxLandMarkBuildings::SetAreaLightConstants(const gfxLandMarkBuilding& building,
                                                 const gfxLandMarkView& view) const
{
    if (!m_areaLights)
        return;
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const gfxLandMarkAreaLight& light = building.areaLights[slot];
        const int32_t* ids = &m_areaLightSymbols[slot * 4];
        maVector3D inView;
        maMatrix4x4_TransformPoint(&inView, view.viewMatrix, light.position);
        // The floor keeps the reciprocal below finite when both radii are equal: radii 10 and 30
        // give 1 / 20 = 0.05, equal radii give 100.
        const float spread = std::max(light.outerRadius - light.innerRadius, 0.01f);
        if (ids[0] >= 0)
            pmShaderSymbolId_SetVector4D(ids[0], light.colour[0], light.colour[1], light.colour[2], light.colour[3]);
        if (ids[1] >= 0)
            pmShaderSymbolId_SetVector4D(ids[1], light.innerRadius, light.outerRadius, light.intensity * 3.0f + 1.0f,
                                         1.0f / spread);
        if (ids[2] >= 0)
            pmShaderSymbolId_SetVector3D(ids[2], inView.x, inView.y, inView.z);
        if (ids[3] >= 0)
            pmShaderSymbolId_SetVector4D(ids[3], 0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void gfxLandMarkBuildings::SetBlend(int32_t pass, float fade) const
{
    if (!m_sceneShadowFlag)
        pmModelRenderStateStream_SetSamplerOverride(&pmSamplerState_LinearMipPointClamp);
    // Pass 1 draws only buildings at full fade, so it never needs blending; with the scene shadow
    // flag set, every pass draws opaque.
    if (m_sceneShadowFlag || pass == 1 || fade >= 1.0f)
    {
        pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
        return;
    }
    // The same byte goes into all four channels of the blend factor: a fade of 0.5 rounds to 128
    // and gives 0x80808080.
    const uint32_t byte = uint32_t(std::lround(std::clamp(fade, 0.0f, 1.0f) * 255.0f));
    pmBlendState_Set(&kLmFadeBlend, byte * 0x01010101u);
}

void gfxLandMarkBuildings::SetDrawViewSource(bool (*source)(gfxLandMarkView* view)) { g_lmDrawView = source; }

void gfxLandMarkBuildings::Draw(int32_t pass, float referenceHeight)
{
    if (m_buildings.empty())
        return;
    gfxLandMarkView view;
    if (g_lmDrawView == nullptr || !g_lmDrawView(&view))
        return;
    Draw(pass, referenceHeight, view);
}

// The pass numbers here are not gfxLandMarkPass values: 1 is opaque, 2 fading, 0 the reflection.
// Pass 1 must come first in a frame, because it writes the visibility, fade and flags that pass 2,
// DrawShadowCascade and the caster bounds read.
void gfxLandMarkBuildings::Draw(int32_t pass, float referenceHeight, const gfxLandMarkView& view)
{
    m_drawnCount = 0;
    if (m_buildings.empty())
        return;
    LmFilteredDraw filter;
    // Passes 1 and 2 split on this threshold, so no building is drawn by both.
    const float opaque = 0.9999999f;
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        const gfxLandMarkBuilding& building = *m_buildings[i];
        if (!building.IsLowLoaded())
            continue;
        if (pass == 1)
        {
            // Frustum only, without the distance limit that FadeTest adds.
            m_visible[i] = LmSphereInside(view.planes, building.boundsCentre, building.boundsRadius) ? 1 : 0;
            uint8_t flags = m_visible[i];
            const float between = maVector3D::Distance(building.boundsCentre, m_shadowCentre);
            // A cheap sphere test ahead of the four cascade tests. To cast into cascade k a
            // building must also touch that frustum, rise more than 20 units above the reference
            // height and cover at least about a twentieth of the view from the cascade's near
            // plane.
            if (between - building.boundsRadius < m_shadowRadius)
                for (int32_t k = 1; k <= 4; ++k)
                    if (LmSphereInside(m_shadowFrustums[k], building.boundsCentre, building.boundsRadius) &&
                        building.worldBox.max.y > referenceHeight + 20.0f &&
                        maPlane_DistanceToPoint(building.boundsCentre, m_shadowFrustums[k][maFrustumPlane_Near]) <
                            LmScreenDistance(2.0f * building.boundsRadius, view.verticalFov, 0.05f))
                        flags = uint8_t(flags | (1u << k));
            float fade = 0.0f;
            const bool drawn = FadeTest(int32_t(i), view, 0.01f, &fade);
            // Bit 0 now means "drawn" rather than "in the frustum"; bits 1 to 4 are the cascades.
            // A building drawn and casting into cascades 1 and 2 has 1 + 2 + 4 = 7. One that is
            // too far to draw keeps its cascade bits.
            flags = uint8_t((flags & ~1u) | (drawn ? 1u : 0u));
            m_drawFlags[i] = flags;
            m_fade[i] = drawn ? fade : 0.0f;
            if (drawn && fade >= opaque)
            {
                SetAreaLightConstants(building, view);
                SetBlend(pass, fade);
                building.Draw(gfxLandMarkPass_Opaque);
                ++m_drawnCount;
            }
        }
        else if (pass == 2)
        {
            const float fade = m_fade[i];
            // Uses the fade stored by pass 1 instead of testing again, so both passes agree even
            // if the view passed in differs.
            if (m_visible[i] && fade > 1.1920929e-7f && fade < opaque)
            {
                SetAreaLightConstants(building, view);
                SetBlend(pass, fade);
                building.Draw(gfxLandMarkPass_Fogged);
                ++m_drawnCount;
            }
        }
        else if (pass == 0)
        {
            float fade = 0.0f;
            // The fraction is five times that of pass 1, so reflections end at roughly a fifth of
            // the distance, unless MaxDrawDistance caps it.
            if (FadeTest(int32_t(i), view, 0.05f, &fade))
            {
                m_reflected[i] = 1;
                SetBlend(pass, fade);
                building.Draw(gfxLandMarkPass_Reflection);
                ++m_drawnCount;
            }
        }
    }
}

// Draws the buildings whose bit for this cascade was set by the last pass 1. Cascades run from 1
// to 4, matching the bits; other values draw nothing.
void gfxLandMarkBuildings::DrawShadowCascade(int32_t cascade)
{
    m_drawnCount = 0;
    if (m_buildings.empty() || cascade < 1 || cascade > 4)
        return;
    LmFilteredDraw filter;
    if (!m_sceneShadowFlag)
        pmModelRenderStateStream_SetSamplerOverride(&pmSamplerState_LinearMipPointClamp);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    for (size_t i = 0; i < m_buildings.size(); ++i)
        if ((m_drawFlags[i] & (1u << cascade)) != 0)
        {
            m_buildings[i]->Draw(gfxLandMarkPass_Shadow);
            ++m_drawnCount;
        }
}

// Copies the planes, so the caller's arrays may go afterwards. Call it before pass 1, which tests
// frustums 1 to 4 against these values.
void gfxLandMarkBuildings::SetShadowViews(const maPlane frustums[5][6], float radius, const maVector3D& centre)
{
    for (int32_t f = 0; f < 5; ++f)
        std::copy(frustums[f], frustums[f] + 6, m_shadowFrustums[f]);
    m_shadowRadius = radius;
    m_shadowCentre = centre;
}

// With no drawn building the result is 0 and the box stays inverted (min above max), so check the
// count before using it.
int32_t gfxLandMarkBuildings::GetShadowCasterBounds(maAlignedBox* out, const maMatrix4x4& lightView) const
{
    out->min = maVector3D(FLT_MAX, FLT_MAX, FLT_MAX);
    out->max = maVector3D(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    int32_t count = 0;
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        if ((m_drawFlags[i] & gfxLandMarkDraw_Drawn) == 0)
            continue;
        ++count;
        const maAlignedBox& box = m_buildings[i]->worldBox;
        // Rotation can make any corner the extreme one, so all eight are moved. The bits of the
        // index pick max or min per axis: corner 5 is max.x, min.y, max.z.
        for (int32_t corner = 0; corner < 8; ++corner)
        {
            const maVector3D point((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                                   (corner & 4) ? box.max.z : box.min.z);
            maVector3D moved;
            maMatrix4x4_TransformPoint(&moved, lightView, point);
            out->min = maVector3D(std::min(out->min.x, moved.x), std::min(out->min.y, moved.y),
                                  std::min(out->min.z, moved.z));
            out->max = maVector3D(std::max(out->max.x, moved.x), std::max(out->max.y, moved.y),
                                  std::max(out->max.z, moved.z));
        }
    }
    return count;
}

// Not a real box: only z holds a range, and max.y carries the largest radius. The x values keep
// their starting extremes.
int32_t gfxLandMarkBuildings::GetShadowDepthRange(maAlignedBox* out, const maMatrix4x4& lightView)
{
    out->min = maVector3D(FLT_MAX, 0.0f, FLT_MAX);
    out->max = maVector3D(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    int32_t count = 0;
    float largest = -FLT_MAX;
    for (size_t i = 0; i < m_buildings.size(); ++i)
    {
        if ((m_drawFlags[i] & gfxLandMarkDraw_Drawn) == 0)
            continue;
        ++count;
        const gfxLandMarkBuilding& building = *m_buildings[i];
        const maVector3D& c = building.boundsCentre;
        // The z part of the point transform alone. A centre at depth 500 with radius 40 widens the
        // range to 460 to 540, which assumes a light view without scaling.
        const float depth = c.x * lightView.m[0][2] + c.y * lightView.m[1][2] + c.z * lightView.m[2][2] + lightView.m[3][2];
        out->min.z = std::min(out->min.z, depth - building.boundsRadius);
        out->max.z = std::max(out->max.z, depth + building.boundsRadius);
        largest = std::max(largest, building.boundsRadius);
    }
    out->max.y = largest;
    // Floored at 0 for the case of no casters, where max.y stays at -FLT_MAX.
    m_shadowCasterRadius = std::max(largest, 0.0f);
    return count;
}
