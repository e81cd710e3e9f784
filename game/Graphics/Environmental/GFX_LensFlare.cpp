/*
 * Draws the sun or moon and the lens flares, and keeps the visibility values that fade them. In a
 * frame Update asks the clouds how much sun gets through; RenderSunAndMoon scales the sun colours
 * by that, steps the smoothed visibility and the timed elements, and tests whether the sun is in
 * view; RenderFlares then draws from those stored results. The next Update in turn reads the
 * in-view flag the sky frame left. The size and placement sums take their inputs as arguments and
 * need no textures or shaders.
 */
#include "GFX_LensFlare.h"

#include <algorithm>
#include <cmath>

#include <cstring>
#include <string>

#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Maths/MA_Geometry.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

namespace
{
maVector3D LfAdd(const maVector3D& a, const maVector3D& b, float scale)
{
    return maVector3D(a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale);
}
}  // namespace

const char* const gfxLensFlare::kTextureNames[Texture_Count] = {
    "moon", "moonGlow", "sunLarge", "sun", "sunHalo", "lensFlareColorstreak", "lensFlareTexturesCombined"};

// Without a folder the textures, shaders and declarations stay null, yet the object still counts
// as initialised, so Update and the planning methods work.
gfxLensFlare::gfxLensFlare(bool daytime, const char* folder) : m_daytime(daytime ? 1 : 0)
{
    if (folder != nullptr)
        LoadResources(folder);
    m_initialised = 1;
}

gfxLensFlare::~gfxLensFlare()
{
    ReleaseResources();
    m_initialised = 0;
}

// The pack name is appended straight to the folder, so the folder must end with its separator. A
// pack that fails to load is only logged; the named textures, declarations and shaders are still
// created.
void gfxLensFlare::LoadResources(const char* folder)
{
    // The folder's pack fills the named textures when it arrives.
    const std::string pack = std::string(folder) + "lensflare.texpack.w32.chunk";
    if (!m_texturePack.Load(pack.c_str()))
        crLog_Error("Missing lens flare texture pack %s", pack.c_str());
    const Texture day[] = {Texture_Sun, Texture_SunLarge, Texture_SunHalo};
    const Texture night[] = {Texture_Moon, Texture_MoonGlow};
    // Only the set for the current time of day is created; the other set's slots stay null. The
    // streak and the element texture are created either way.
    if (m_daytime)
        for (const Texture t : day)
            m_textures[t] = pmTexture_CreateNamed(kTextureNames[t]);
    else
        for (const Texture t : night)
            m_textures[t] = pmTexture_CreateNamed(kTextureNames[t]);
    for (const Texture t : {Texture_ColourStreak, Texture_FlareElements})
        m_textures[t] = pmTexture_CreateNamed(kTextureNames[t]);

    const uint32_t full = pmVertexQuality_Full, unbounded = pmVertexRange_Unbounded;
    // The order and widths must match BillboardVertex field by field (3 + 4 + 2 + 2 floats, 44
    // bytes), because the vertices are copied into the draw buffer as raw memory.
    pmVertexComponent billboard[4] = {
        pmVertexComponent_Make(pmVertexUsage_Position, unbounded, full, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, unbounded, full, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, unbounded, full, 2),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, unbounded, full, 2),
    };
    m_billboardDecl = pmVertexDecl_Create(billboard, 4, false);
    if (m_billboardDecl == nullptr)
        crLog_Error("Failed to create particle vertex declaration P3C4T2T2!\n");
    // This mirrors FlareVertex in the same way: 3 + 2 + 2 + 2 + 2 + 4 floats, 60 bytes, with the
    // colour last. A change to one needs the same change to the other.
    pmVertexComponent flare[6] = {
        pmVertexComponent_Make(pmVertexUsage_Position, unbounded, full, 3),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, unbounded, full, 2),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, unbounded, full, 2),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 2, unbounded, full, 2),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 3, unbounded, full, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, unbounded, full, 4),
    };
    m_flareDecl = pmVertexDecl_Create(flare, 6, false);
    if (m_flareDecl == nullptr)
        crLog_Error("Failed to create particle vertex declaration P3T2T2T1!\n");

    m_sunShader = pmShader_Load("sun");
    m_moonShader = pmShader_Load("moon");
    m_flareShader = pmShader_Load("lensflares");
    // The id is looked up once, so the shader symbols must be started before this object is built.
    // With -1 DrawFlares leaves the streak texture unbound.
    m_haloColourId = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId("zHaloColor") : -1;
    // This seeds the colour with the stage's unscaled value until the first PrepareSkyFrame
    // replaces it with one dimmed by the clouds.
    if (const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (const gfxStageSettings* stage = environment->GetStage())
            m_sunColour = stage->SunSettings.SunColor;
}

// Each pointer is set to null after its destroy call, so a second call finds nothing left to
// destroy.
void gfxLensFlare::ReleaseResources()
{
    for (pmTexture*& texture : m_textures)
    {
        if (texture != nullptr)
            pmTexture_Destroy(texture);
        texture = nullptr;
    }
    for (pmShader** shader : {&m_sunShader, &m_moonShader, &m_flareShader})
    {
        if (*shader != nullptr)
            pmShader_Destroy(*shader);
        *shader = nullptr;
    }
    for (pmVertexDecl** decl : {&m_billboardDecl, &m_flareDecl})
    {
        if (*decl != nullptr)
            pmVertexDecl_Destroy(*decl);
        *decl = nullptr;
    }
    m_texturePack.Release();
}

void gfxLensFlare::Update(const maVector3D& cameraPosition)
{
    if (!m_initialised)
        return;
    // The flag comes from the last PrepareSkyFrame, or from SetSunInView, and starts at 1 so that
    // the first frame does ask. Skipping the line test while the sun is out of view saves its
    // cost, and the visibility then goes back to 1.
    m_cloudVisibility = m_sunInView && gfxCloudscape::GetInstance() != nullptr
                            ? GetSunVisibilityThroughClouds(cameraPosition)
                            : 1.0f;
}

float gfxLensFlare::GetSunVisibilityThroughClouds(const maVector3D& cameraPosition)
{
    const maVector3D end = LfAdd(cameraPosition, gfxEnvironmentHandOver::GetSunDirection(), kCloudDistance);
    const float opacity = gfxCloudscape_GetOpacityThroughLine(cameraPosition, end);
    return std::clamp(1.0f - opacity, 0.0f, 1.0f);
}

// Maps the range from the threshold to 1 onto 0 to 1. An occlusion visibility of 0.7 gives (0.7 -
// 0.4) / 0.6 = 0.5, and anything up to 0.4 gives 0.
float gfxLensFlare::GetVisibilityTarget(float occlusionVisibility)
{
    return std::clamp((occlusionVisibility - kFlareThreshold) / (1.0f - kFlareThreshold), 0.0f, 1.0f);
}

// Moves at a fixed rate and stops at the target, so a full swing from 0 to 1 takes 0.3 seconds.
// With dt 0.03 the step is 0.1: from 1 towards 0.5 the value becomes 0.9.
void gfxLensFlare::StepVisibility(float occlusionVisibility, float dt)
{
    const float target = GetVisibilityTarget(occlusionVisibility);
    // A negative dt counts as 0; otherwise the value would move away from its target.
    const float step = std::max(dt, 0.0f) / kVisibilityRate;
    if (m_smoothedVisibility < target)
        m_smoothedVisibility = std::min(target, m_smoothedVisibility + step);
    else
        m_smoothedVisibility = std::max(target, m_smoothedVisibility - step);
}

// The halo shrinks with the smoothed visibility and vanishes at 0, so StepVisibility has to run
// first in the frame. At full visibility, sky distance 9500 and radius 50 it is 0.2 * 9500 * 50 *
// 0.01 = 950.
float gfxLensFlare::GetHaloSize(float skyDistance, const gfxSunSettings& sun) const
{
    const float factor = kHaloFactorMin + (kHaloFactorMax - kHaloFactorMin) * m_smoothedVisibility;
    return factor * skyDistance * sun.SunHaloRadius * 0.01f;
}

// The size grows in step with the sky distance, so the disc covers the same angle whatever the far
// plane is. It does not depend on the visibility, unlike the halo.
float gfxLensFlare::GetSunDiscSize(float skyDistance, const gfxSunSettings& sun)
{
    return kSunDiscFactor * skyDistance * sun.SunBackRadius * 0.01f;
}

float gfxLensFlare::GetMoonGlowSize(float skyDistance, const gfxSunSettings& sun)
{
    return kMoonGlowFactor * skyDistance * sun.SunBackRadius * 0.01f;
}

// MoonRadius is a fraction of the glow size here, not a size of its own, so a change to
// SunBackRadius also changes the moon.
float gfxLensFlare::GetMoonSize(float skyDistance, const gfxSunSettings& sun)
{
    return sun.MoonRadius * GetMoonGlowSize(skyDistance, sun);
}

void gfxLensFlare::PrepareSkyFrame(const gfxSunSettings& sun, const SkyView& view, float occlusionVisibility,
                                   float dt, SkyFrame* frame)
{
    // The cloud visibility is the one Update stored, so Update should run earlier in the frame. It
    // scales the alpha along with the three colour channels.
    const float v = m_cloudVisibility;
    const auto scaled = [v](const maVector4D& colour) {
        return maVector4D(colour.x * v, colour.y * v, colour.z * v, colour.w * v);
    };
    frame->sunColour = m_sunColour = scaled(sun.SunColor);
    frame->glareColour = m_glareColour = scaled(sun.SunGlareColor);
    m_flickerCounter += 1.0f;
    // Only the frame's copy is dimmed; m_glareColour keeps the steady value. The counter goes up
    // by one a call, so the flicker follows the frame count and not the time.
    if (m_flickerCounter >= 5.0f)
    {
        frame->glareColour.w *= 0.9f;
        m_flickerCounter = 0.0f;
    }
    // Staying 500 units short of the far plane keeps the quads from being clipped by it: a far
    // plane at 10000 puts them at 9500.
    frame->skyDistance = view.farPlane - 500.0f;
    frame->sunPosition = m_sunPosition = LfAdd(view.cameraPosition, view.sunDirection, frame->skyDistance);
    StepVisibility(occlusionVisibility, dt);
    frame->haloSize = GetHaloSize(frame->skyDistance, sun);
    frame->sunSize = GetSunDiscSize(frame->skyDistance, sun);
    frame->moonGlowSize = GetMoonGlowSize(frame->skyDistance, sun);
    frame->moonSize = GetMoonSize(frame->skyDistance, sun);
    // The square meets the view unless all four corners lie behind one plane.
    const float half = m_daytime ? std::max(frame->haloSize, frame->sunSize) : frame->moonGlowSize;
    // The extents above are full billboard sizes used as half-extents, so by day the tested square
    // is twice as wide as the quads drawn by MakeBillboard. The test therefore errs towards
    // drawing.
    bool inView = true;
    for (const maPlane& plane : view.frustum.planes)
    {
        bool anyInside = false;
        for (const float sx : {-half, half})
            for (const float sy : {-half, half})
            {
                const maVector3D corner = LfAdd(LfAdd(frame->sunPosition, view.screenRight, sx), view.screenUp, sy);
                anyInside = anyInside || maPlane_DistanceToPoint(corner, plane) >= 0.0f;
            }
        // One plane with all four corners behind it is enough to reject the square. A square
        // beyond a corner of the frustum can still pass, which costs a draw but hides nothing.
        inView = inView && anyInside;
    }
    frame->inView = inView;
    // Kept for the next Update, which decides by it whether to ask the clouds.
    m_sunInView = inView ? 1 : 0;
}

gfxLensFlare::TextureQuarter gfxLensFlare::GetTextureQuarter(int32_t textureName)
{
    switch (textureName)
    {
    case gfxLensFlareTexture_Lens2:
        return {0.5f, 1.0f, 0.0f, 0.5f};
    case gfxLensFlareTexture_Lens3:
    case gfxLensFlareTexture_Lens4:
        return {0.0f, 0.5f, 0.5f, 1.0f};
    default:
        // lens1, lens5 and anything else.
        return {0.0f, 0.5f, 0.0f, 0.5f};
    }
}

// Multiplies the point as a row vector, with the translation in row 3, and leaves out depth since
// no caller needs it. The outputs are written only on success.
bool gfxLensFlare::Project(const maMatrix4x4& m, const maVector3D& p, float* x, float* y)
{
    const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // A point at or behind the camera plane would divide by zero or come out mirrored; the negated
    // test also refuses NaN.
    if (!(cw > 0.0f))
        return false;
    *x = (cx / cw + 1.0f) * 0.5f;
    *y = (1.0f - cy / cw) * 0.5f;
    // The y axis is turned over, so 0 is the top of the screen. A point at 0.5, 0.5 after the
    // divide lands at x 0.75, y 0.25.
    return true;
}

bool gfxLensFlare::PlaceFlareElement(const gfxLensFlareSettings& element, const FlareView& view, float sunX,
                                     float sunY, FlareQuad* quad)
{
    return PlaceFlareElement(element.DistAlongLine, element.Size, element.TextureName, element.Color, view, sunX, sunY,
                             quad);
}

bool gfxLensFlare::PlaceFlareElement(float distAlongLine, float size, int32_t textureName, const maVector4D& colour,
                                     const FlareView& view, float sunX, float sunY, FlareQuad* quad)
{
    // The line from the sun's point on the flare plane through the eye point K.
    const maVector3D eye = LfAdd(view.cameraPosition, view.cameraForward, kFlareDistance);
    // Both points lie 6 units from the camera, and the line runs from the sun to the view centre.
    // Since positions are measured from the centre, -1 is the sun, 0 the centre and 1 the point
    // mirrored across it.
    const maVector3D sun = LfAdd(view.cameraPosition, view.sunDirection, kFlareDistance);
    const maVector3D line(eye.x - sun.x, eye.y - sun.y, eye.z - sun.z);
    const float length = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
    // With the sun exactly at the view centre the line has no length, and the element stays at the
    // centre.
    const float scale = length > 0.0f ? distAlongLine : 0.0f;
    const maVector3D position = LfAdd(eye, line, scale);
    float px = 0.0f, py = 0.0f;
    if (!Project(view.viewProjection, position, &px, &py))
        return false;
    // 0.707 is half the diagonal of the 0 to 1 screen, so the distance is 1 for an element at a
    // corner with the sun at the centre. A screen distance of 0.3 gives about 0.42.
    const float distance = std::sqrt((sunX - px) * (sunX - px) + (sunY - py) * (sunY - py)) / 0.707f;
    if (!(distance > 0.05f))
        return false;
    quad->position = position;
    // Scaling by the plane's distance makes Size relative to the view: 0.1 becomes 0.6 units at 6
    // units away.
    quad->size = size * kFlareDistance;
    quad->quarter = GetTextureQuarter(textureName);
    quad->offsetX = px - sunX;
    // Subtracted the other way round from x, because screen y grows downwards and the offset is to
    // grow upwards.
    quad->offsetY = sunY - py;
    quad->distance = distance;
    quad->colour = colour;
    return true;
}

float gfxLensFlare::GetTimedFlarePosition(float base, float rate, float time)
{
    const float at = base + rate * time;
    // An infinite or NaN sum cannot be wrapped, so the element falls back to its base.
    if (!std::isfinite(at))
        return base;
    // Whole turns of 2 bring it into -1..1.
    return at - 2.0f * std::floor((at + 1.0f) * 0.5f);
}

void gfxLensFlare::UpdateTimedFlares(const dbVector<gfxLensFlareTimedSettings>& list, float dt)
{
    // The stored address is only compared, never followed. A fresh copy also drops what
    // SetTimedFlareActive had changed and takes the list's own active flags again.
    if (&list != m_timedSource || uint32_t(list.size()) != m_timedSourceSize)
    {
        m_timedSource = &list;
        m_timedSourceSize = uint32_t(list.size());
        m_timed.clear();
        m_timed.reserve(list.size());
        for (uint32_t i = 0; i < list.size(); ++i)
        {
            const gfxLensFlareTimedSettings& e = list[i];
            m_timed.push_back({e.Id, e.Active, e.BaseDistAlongLine, e.DistAlongLine, e.Size, int32_t(e.TextureName),
                               e.Color, 0.0f});
        }
    }
    // Nothing advances on a zero, negative or NaN dt, but a changed list has already been taken by
    // then.
    if (!(dt > 0.0f))
        return;
    for (TimedFlare& flare : m_timed)
        if (flare.active)
            flare.time += dt;
}

// Several elements may share an id, and each of them is switched.
bool gfxLensFlare::SetTimedFlareActive(int32_t id, bool active)
{
    bool found = false;
    for (TimedFlare& flare : m_timed)
        if (flare.id == id)
        {
            // The time restarts only when an element goes from off to on; turning on one that
            // already runs does not make it jump back to its base.
            if (active && !flare.active)
                flare.time = 0.0f;
            flare.active = active;
            found = true;
        }
    return found;
}

bool gfxLensFlare::GetSunOnScreen(const FlareView& view, float occlusionVisibility, float* sunX, float* sunY) const
{
    if (!m_initialised || !m_daytime || !(occlusionVisibility > kFlareThreshold))
        return false;
    // In a perspective view every point on the ray from the camera falls on the same screen point,
    // so the exact distance does not matter.
    const maVector3D far = LfAdd(view.cameraPosition, view.sunDirection, 1000.0f);
    // Project comes first in the chain because the bounds tests read what it writes. The outputs
    // may hold an off-screen point when this returns false.
    return Project(view.viewProjection, far, sunX, sunY) && *sunX >= 0.0f && *sunX <= 1.0f && *sunY >= 0.0f &&
           *sunY <= 1.0f;
}

int32_t gfxLensFlare::PlanFlares(const gfxSunSettings& sun, const FlareView& view, float occlusionVisibility,
                                 FlareQuad* quads, int32_t capacity) const
{
    float sunX = 0.0f, sunY = 0.0f;
    if (!GetSunOnScreen(view, occlusionVisibility, &sunX, &sunY))
        return 0;
    int32_t count = 0;
    // The count goes up only when an element is placed, so a refused one leaves its slot to the
    // next and the quads stay packed from index 0.
    for (uint32_t i = 0; i < sun.LensFlareList.size() && count < capacity; ++i)
        if (PlaceFlareElement(sun.LensFlareList[i], view, sunX, sunY, &quads[count]))
            ++count;
    // The timed elements come last, so they are the first to be left out when the capacity runs
    // short.
    for (const TimedFlare& flare : m_timed)
        if (count < capacity && flare.active &&
            PlaceFlareElement(GetTimedFlarePosition(flare.base, flare.rate, flare.time), flare.size,
                              flare.textureName, flare.colour, view, sunX, sunY, &quads[count]))
            ++count;
    return count;
}

void gfxLensFlare::MakeBillboard(const maVector3D& centre, float size, const maVector4D& colour,
                                 const TextureQuarter& uv, BillboardVertex out[4])
{
    const float h = size * 0.5f;
    const float corners[4][4] = {
        {h, -h, uv.u0, uv.v0}, {-h, -h, uv.u1, uv.v0}, {-h, h, uv.u1, uv.v1}, {h, h, uv.u0, uv.v1}};
    // The four positions are all the centre; the spread of the quad lies only in the corner
    // offsets, half the size each way, which go out as the second texture coordinates.
    for (int i = 0; i < 4; ++i)
        out[i] = {{centre.x, centre.y, centre.z},
                  {colour.x, colour.y, colour.z, colour.w},
                  {corners[i][2], corners[i][3]},
                  {corners[i][0], corners[i][1]}};
}

void gfxLensFlare::MakeMoonQuad(const maVector3D& cameraPosition, const maVector3D& centre, float halfExtent,
                                const maVector4D& colour, BillboardVertex out[4])
{
    maVector3D d(centre.x - cameraPosition.x, centre.y - cameraPosition.y, centre.z - cameraPosition.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A centre on the camera itself has no direction; the axes then stay zero and the quad shrinks
    // to a point instead of dividing by zero.
    if (length > 0.0f)
        d = maVector3D(d.x / length, d.y / length, d.z / length);
    // a1 = d x (0, 1, 0), a2 = d x a1.
    const maVector3D a1(-d.z, 0.0f, d.x);
    // Unlike MakeBillboard, this spreads the corners in world space. For d = (0, 0, 1) a1 is (-1,
    // 0, 0) and a2 is (0, -1, 0), so texture v runs downwards.
    const maVector3D a2(d.y * a1.z - d.z * a1.y, d.z * a1.x - d.x * a1.z, d.x * a1.y - d.y * a1.x);
    const float corners[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const maVector3D p = LfAdd(LfAdd(centre, a1, corners[i][0] * halfExtent), a2, corners[i][1] * halfExtent);
        out[i] = {{p.x, p.y, p.z},
                  {colour.x, colour.y, colour.z, colour.w},
                  {corners[i][2], corners[i][3]},
                  {corners[i][2], corners[i][3]}};
    }
}

// Reuses MakeBillboard for the corners and texture quarter, then repacks them with the sun offset
// and distance, which are the same at all four vertices.
void gfxLensFlare::MakeFlareQuad(const FlareQuad& quad, FlareVertex out[4])
{
    BillboardVertex corners[4];
    MakeBillboard(quad.position, quad.size, quad.colour, quad.quarter, corners);
    for (int i = 0; i < 4; ++i)
        out[i] = {{quad.position.x, quad.position.y, quad.position.z},
                  {corners[i].uv[0], corners[i].uv[1]},
                  {corners[i].corner[0], corners[i].corner[1]},
                  {quad.offsetX, quad.offsetY},
                  {quad.distance, 0.0f},
                  {quad.colour.x, quad.colour.y, quad.colour.z, quad.colour.w}};
}

void gfxLensFlare::DrawBillboards(pmTexture* texture, const BillboardVertex* vertices, uint32_t count)
{
    pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(texture);
    // No buffer means no draw, but the previous texture is still put back below.
    if (void* out = pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList, count))
    {
        std::memcpy(out, vertices, sizeof(BillboardVertex) * count);
        pmDrawImmediateVertices_End();
    }
    pmCommonShaderSymbols_SetDiffuseTexture(previous);
}

void gfxLensFlare::DrawSkyBodies(const gfxSunSettings& sun, const SkyView& view, float occlusionVisibility, float dt)
{
    // The timed flares and the frame's sums run before the early return, so flare times, smoothing
    // and the in-view flag keep moving while nothing is drawn. Without this the flag could not
    // turn on again once the sun had left the view.
    UpdateTimedFlares(sun.LensFlareTimedList, dt);
    SkyFrame frame{};
    PrepareSkyFrame(sun, view, occlusionVisibility, dt, &frame);
    if (!m_initialised || !frame.inView)
        return;
    // The write mask and rasteriser state are saved and put back at the end. Blend and depth state
    // are not saved; they are left at opaque and test-with-write.
    const uint32_t writeMask = pmWriteMask_Get(0);
    pmWriteMask_Set(0x7, 0);
    pmMatrixStack_PushIdentity();
    // Camera-facing quads have no back: their corner order must not cull them.
    const pmRasteriserState* rasteriser = pmRasteriserState_GetCurrent();
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmVertexDecl_Set(m_billboardDecl);
    pmShader_SetCurrent(m_sunShader);
    const TextureQuarter whole = {0.0f, 1.0f, 0.0f, 1.0f};
    BillboardVertex quad[4];
    if (m_daytime)
    {
        pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
        pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
        MakeBillboard(frame.sunPosition, frame.haloSize, frame.sunColour, whole, quad);
        DrawBillboards(m_textures[Texture_SunLarge], quad, 4);
        MakeBillboard(frame.sunPosition, frame.sunSize, frame.glareColour, whole, quad);
        DrawBillboards(m_textures[Texture_SunHalo], quad, 4);
    }
    else
    {
        // Only the night branch tests depth; by day the sun quads are drawn with depth off.
        pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
        pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
        MakeBillboard(frame.sunPosition, frame.moonGlowSize, sun.MoonColor, whole, quad);
        DrawBillboards(m_textures[Texture_MoonGlow], quad, 4);
        pmShader_SetCurrent(m_moonShader);
        pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
        // The moon stands where the sun direction points. This call takes a half-extent where
        // MakeBillboard takes a full size, so the quad is up to 3 moon sizes wide. MoonColor is
        // used as it is, without the cloud scaling.
        MakeMoonQuad(view.cameraPosition, frame.sunPosition, 1.5f * frame.moonSize, sun.MoonColor, quad);
        DrawBillboards(m_textures[Texture_Moon], quad, 4);
    }
    pmMatrixStack_PopMatrix();
    pmRasteriserState_Set(rasteriser);
    pmWriteMask_Set(writeMask, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
}

void gfxLensFlare::DrawFlares(const gfxSunSettings& sun, const FlareView& view, float occlusionVisibility)
{
    // Cleared before the early return, so WereFlaresDrawn does not report an earlier frame.
    m_flaresDrawn = 0;
    if (!m_initialised || !m_daytime)
        return;
    pmBlendState_Set(&pmBlendState_AlphaAdditive, 0xFFFFFFFFu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmMatrixStack_PushIdentity();
    const pmRasteriserState* rasteriser = pmRasteriserState_GetCurrent();
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmVertexDecl_Set(m_billboardDecl);
    pmShader_SetCurrent(m_sunShader);
    // The sun sprite on the flare plane.
    const maVector4D spriteColour(m_sunColour.x, m_sunColour.y, m_sunColour.z,
                                  sun.ObscuredSunFlareAlpha * m_smoothedVisibility);
    BillboardVertex sprite[4];
    // The sprite is drawn by day even when the sun is off screen or hidden; only its alpha, scaled
    // by the smoothed visibility, fades it. Its colour was dimmed by the clouds in
    // PrepareSkyFrame, so the sky bodies have to come first in the frame.
    MakeBillboard(LfAdd(view.cameraPosition, view.sunDirection, kFlareDistance), kSunSpriteSize, spriteColour,
                  {0.0f, 1.0f, 0.0f, 1.0f}, sprite);
    DrawBillboards(m_textures[Texture_Sun], sprite, 4);

    float sunX = 0.0f, sunY = 0.0f;
    // PlanFlares makes the same check itself; asking here avoids switching shader and textures
    // when no flare can show.
    if (GetSunOnScreen(view, occlusionVisibility, &sunX, &sunY))
    {
        // Elements past this number are dropped.
        constexpr int32_t kCapacity = 64;
        FlareQuad quads[kCapacity];
        const int32_t count = PlanFlares(sun, view, occlusionVisibility, quads, kCapacity);
        pmVertexDecl_Set(m_flareDecl);
        pmShader_SetCurrent(m_flareShader);
        pmTexture* previousStreak =
            m_haloColourId >= 0 ? pmShaderSymbolId_SetTexture(m_haloColourId, m_textures[Texture_ColourStreak]) : nullptr;
        pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(m_textures[Texture_FlareElements]);
        for (int32_t i = 0; i < count; ++i)
        {
            FlareVertex vertices[4];
            MakeFlareQuad(quads[i], vertices);
            if (void* out = pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList, 4))
            {
                std::memcpy(out, vertices, sizeof(vertices));
                pmDrawImmediateVertices_End();
            }
        }
        // Both texture bindings are put back, so later draws do not pick up the flare textures.
        pmCommonShaderSymbols_SetDiffuseTexture(previous);
        if (m_haloColourId >= 0)
            pmShaderSymbolId_SetTexture(m_haloColourId, previousStreak);
        m_flaresDrawn = 1;
    }
    pmMatrixStack_PopMatrix();
    pmRasteriserState_Set(rasteriser);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
}

namespace
{
// The frame's inputs from the level environment and the main camera; false without them.
struct LfFrameInputs
{
    const gfxSunSettings* sun = nullptr;
    slCamera* camera = nullptr;
    pmViewport* viewport = nullptr;
    maVector3D position, right, up, forward;
    // Without an occlusion query the sun counts as fully visible.
    float occlusion = 1.0f;
};

bool LfGetFrameInputs(LfFrameInputs* in)
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr;
    in->camera = gfxCamera_GetMainCamera();
    // A stage implies an environment, which is why the environment is used below without another
    // check.
    if (stage == nullptr || in->camera == nullptr || in->camera->GetViewport() == nullptr)
        return false;
    in->sun = &stage->SunSettings;
    in->viewport = in->camera->GetViewport();
    in->camera->GetPosition(&in->position);
    in->camera->GetRightAxis(&in->right);
    in->camera->GetUpAxis(&in->up);
    in->camera->GetForwardAxis(&in->forward);
    if (const gfxSunOcclusionQuery* query = environment->GetSunOcclusionQuery())
        in->occlusion = query->GetVisibility();
    return true;
}

// Project reads the result with the translation in row 3, so the two have to keep the same matrix
// convention.
maMatrix4x4 LfViewProjection(const pmViewport* viewport)
{
    maMatrix4x4 m;
    maMatrix4x4_Multiply(&m, pmViewport_GetProjectionMatrix(viewport), pmViewport_GetViewMatrix(viewport));
    return m;
}
}  // namespace

void gfxLensFlare::RenderSunAndMoon()
{
    LfFrameInputs in;
    if (!LfGetFrameInputs(&in))
        return;
    // The time of day is read again each frame and decides which branch DrawSkyBodies takes and
    // whether RenderFlares runs.
    if (const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (const gfxLevelEnvironmentSettings* level = environment->GetSettings())
            m_daytime = level->IsDayTime ? 1 : 0;
    SkyView view;
    view.cameraPosition = in.position;
    view.screenRight = in.right;
    view.screenUp = in.up;
    view.sunDirection = gfxEnvironmentHandOver::GetSunDirection();
    view.farPlane = in.camera->GetFarPlane();
    view.frustum = pmViewport_GetVisibilityVolume(in.viewport)->frustum;
    DrawSkyBodies(*in.sun, view, in.occlusion, gfxCamera_LocalTimeStepAt(in.position, 0.0f));
}

void gfxLensFlare::RenderFlares()
{
    LfFrameInputs in;
    if (!m_initialised || !m_daytime || !LfGetFrameInputs(&in))
        return;
    // The flare plane lies 6 units out: the near plane comes to 1 for the flares.
    const float nearPlane = in.camera->GetNearPlane();
    // The projection has to be applied before LfViewProjection reads the viewport, so that flares
    // are placed with the same matrix they are drawn with.
    in.camera->SetNearPlane(1.0f);
    in.camera->ApplyProjection(0);
    FlareView view;
    view.cameraPosition = in.position;
    view.cameraForward = in.forward;
    view.sunDirection = gfxEnvironmentHandOver::GetSunDirection();
    view.viewProjection = LfViewProjection(in.viewport);
    DrawFlares(*in.sun, view, in.occlusion);
    // The early return above comes before the near plane is changed, so this is the only place
    // that has to restore it. A new return in between would leave the camera altered.
    in.camera->SetNearPlane(nearPlane);
    in.camera->ApplyProjection(0);
}
