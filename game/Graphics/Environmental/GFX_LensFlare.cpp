#include "GFX_LensFlare.h"

#include <algorithm>
#include <cmath>

#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Maths/MA_Geometry.h"

namespace
{
maVector3D LfAdd(const maVector3D& a, const maVector3D& b, float scale)
{
    return maVector3D(a.x + b.x * scale, a.y + b.y * scale, a.z + b.z * scale);
}
}  // namespace

gfxLensFlare::gfxLensFlare(bool daytime) : m_initialised(1), m_daytime(daytime ? 1 : 0) {}

gfxLensFlare::~gfxLensFlare()
{
    m_initialised = 0;
}

void gfxLensFlare::Update(const maVector3D& cameraPosition)
{
    if (!m_initialised)
        return;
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

float gfxLensFlare::GetVisibilityTarget(float occlusionVisibility)
{
    return std::clamp((occlusionVisibility - kFlareThreshold) / (1.0f - kFlareThreshold), 0.0f, 1.0f);
}

void gfxLensFlare::StepVisibility(float occlusionVisibility, float dt)
{
    const float target = GetVisibilityTarget(occlusionVisibility);
    const float step = std::max(dt, 0.0f) / kVisibilityRate;
    if (m_smoothedVisibility < target)
        m_smoothedVisibility = std::min(target, m_smoothedVisibility + step);
    else
        m_smoothedVisibility = std::max(target, m_smoothedVisibility - step);
}

float gfxLensFlare::GetHaloSize(float skyDistance, const gfxSunSettings& sun) const
{
    const float factor = kHaloFactorMin + (kHaloFactorMax - kHaloFactorMin) * m_smoothedVisibility;
    return factor * skyDistance * sun.SunHaloRadius * 0.01f;
}

float gfxLensFlare::GetSunDiscSize(float skyDistance, const gfxSunSettings& sun)
{
    return kSunDiscFactor * skyDistance * sun.SunBackRadius * 0.01f;
}

float gfxLensFlare::GetMoonGlowSize(float skyDistance, const gfxSunSettings& sun)
{
    return kMoonGlowFactor * skyDistance * sun.SunBackRadius * 0.01f;
}

float gfxLensFlare::GetMoonSize(float skyDistance, const gfxSunSettings& sun)
{
    return sun.MoonRadius * GetMoonGlowSize(skyDistance, sun);
}

void gfxLensFlare::PrepareSkyFrame(const gfxSunSettings& sun, const SkyView& view, float occlusionVisibility,
                                   float dt, SkyFrame* frame)
{
    const float v = m_cloudVisibility;
    const auto scaled = [v](const maVector4D& colour) {
        return maVector4D(colour.x * v, colour.y * v, colour.z * v, colour.w * v);
    };
    frame->sunColour = scaled(sun.SunColor);
    frame->glareColour = scaled(sun.SunGlareColor);
    m_flickerCounter += 1.0f;
    if (m_flickerCounter >= 5.0f)
    {
        frame->glareColour.w *= 0.9f;
        m_flickerCounter = 0.0f;
    }
    frame->skyDistance = view.farPlane - 500.0f;
    frame->sunPosition = LfAdd(view.cameraPosition, view.sunDirection, frame->skyDistance);
    StepVisibility(occlusionVisibility, dt);
    frame->haloSize = GetHaloSize(frame->skyDistance, sun);
    frame->sunSize = GetSunDiscSize(frame->skyDistance, sun);
    frame->moonGlowSize = GetMoonGlowSize(frame->skyDistance, sun);
    frame->moonSize = GetMoonSize(frame->skyDistance, sun);
    // The square meets the view unless all four corners lie behind one plane.
    const float half = m_daytime ? std::max(frame->haloSize, frame->sunSize) : frame->moonGlowSize;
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
        inView = inView && anyInside;
    }
    frame->inView = inView;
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

bool gfxLensFlare::Project(const maMatrix4x4& m, const maVector3D& p, float* x, float* y)
{
    const float cx = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float cy = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float cw = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    if (!(cw > 0.0f))
        return false;
    *x = (cx / cw + 1.0f) * 0.5f;
    *y = (1.0f - cy / cw) * 0.5f;
    return true;
}

bool gfxLensFlare::PlaceFlareElement(const gfxLensFlareSettings& element, const FlareView& view, float sunX,
                                     float sunY, FlareQuad* quad)
{
    // The line from the sun's point on the flare plane through the eye point K.
    const maVector3D eye = LfAdd(view.cameraPosition, view.cameraForward, kFlareDistance);
    const maVector3D sun = LfAdd(view.cameraPosition, view.sunDirection, kFlareDistance);
    const maVector3D line(eye.x - sun.x, eye.y - sun.y, eye.z - sun.z);
    const float length = std::sqrt(line.x * line.x + line.y * line.y + line.z * line.z);
    const float scale = length > 0.0f ? element.DistAlongLine : 0.0f;
    const maVector3D position = LfAdd(eye, line, scale);
    float px = 0.0f, py = 0.0f;
    if (!Project(view.viewProjection, position, &px, &py))
        return false;
    const float distance = std::sqrt((sunX - px) * (sunX - px) + (sunY - py) * (sunY - py)) / 0.707f;
    if (!(distance > 0.05f))
        return false;
    quad->position = position;
    quad->size = element.Size * kFlareDistance;
    quad->quarter = GetTextureQuarter(element.TextureName);
    quad->offsetX = px - sunX;
    quad->offsetY = sunY - py;
    quad->distance = distance;
    quad->colour = element.Color;
    return true;
}

int32_t gfxLensFlare::PlanFlares(const gfxSunSettings& sun, const FlareView& view, float occlusionVisibility,
                                 FlareQuad* quads, int32_t capacity) const
{
    if (!m_initialised || !m_daytime || !(occlusionVisibility > kFlareThreshold))
        return 0;
    float sunX = 0.0f, sunY = 0.0f;
    const maVector3D far = LfAdd(view.cameraPosition, view.sunDirection, 1000.0f);
    if (!Project(view.viewProjection, far, &sunX, &sunY) || sunX < 0.0f || sunX > 1.0f || sunY < 0.0f || sunY > 1.0f)
        return 0;
    int32_t count = 0;
    for (uint32_t i = 0; i < sun.LensFlareList.size() && count < capacity; ++i)
        if (PlaceFlareElement(sun.LensFlareList[i], view, sunX, sunY, &quads[count]))
            ++count;
    return count;
}
