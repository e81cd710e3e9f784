/*
 * Fits a cascaded shadow map of up to four splits to the camera's view, for a directional light
 * with an orthographic projection per split. The free functions share one slShadowFrustumData, and
 * slSceneShadow wraps such a record for the game. View matrices and light direction go in first,
 * because the caster bounds are widened using both; the bounds then give the depth range that
 * slShadowFrustum_RunFrame divides. That function refits a split or keeps its old fit, and renews
 * its view-to-atlas matrix either way. Points are row vectors throughout, so a matrix product
 * applies its left factor first.
 */
#include "SL_SceneShadows.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PM_Viewport.h"

// The normalised light last published by slSceneShadow::SetLightDirection; straight down until
// then.
maVector3D g_slSceneShadow_LightDirection(0.0f, -1.0f, 0.0f);
float g_slSceneShadow_SlopeExtension = 0.0f;
// While false, slSceneShadow::SetLightDirection publishes a slope extension of 0.
bool g_slSceneShadow_PublishSlope = true;

namespace
{
// Accessed with relaxed ordering: a reader gets a whole mask, but the store makes no other data
// visible along with it.
std::atomic<uint32_t> s_slSceneShadowCasterBits{slSceneShadowCaster_CityScape | slSceneShadowCaster_Terrain |
                                                slSceneShadowCaster_Landmarks};
} // namespace

void slSceneShadow_SetCasterBits(uint32_t bits)
{
    s_slSceneShadowCasterBits.store(bits, std::memory_order_relaxed);
}

uint32_t slSceneShadow_GetCasterBits()
{
    return s_slSceneShadowCasterBits.load(std::memory_order_relaxed);
}

namespace
{
// p x result = (p x first) x second.
maMatrix4x4 ShadowMul(const maMatrix4x4& first, const maMatrix4x4& second)
{
    maMatrix4x4 r;
    // The library call takes the factor applied last as its first argument, hence the swap.
    maMatrix4x4_Multiply(&r, second, first);
    return r;
}

maVector4D ShadowTransform4(const maMatrix4x4& m, float x, float y, float z, float w)
{
    maVector4D r;
    maMatrix4x4_TransformVector4(&r, m, maVector4D(x, y, z, w));
    return r;
}

maVector3D ShadowNormaliseOrZero(const maVector3D& v)
{
    maVector3D r;
    return *maVector3D::SafeNormalised(&r, v, maVector3D(0.0f, 0.0f, 0.0f));
}

maVector3D ShadowCross(const maVector3D& a, const maVector3D& b)
{
    maVector3D r;
    return *maVector3D::Cross(&r, a, b);
}
} // namespace

// Widens a range outwards to multiples of step, which must not be 0. With step 10, 23 becomes 20
// as lo and 30 as hi, while -23 becomes -30 as lo and -20 as hi. A hi of exactly 20 still moves on
// to 30 and a lo of -20 to -30, so a range of no width gains one and the projection can divide by
// it.
void slShadow_SnapPair(float* lo, float* hi, float step)
{
    *lo = *lo >= 0.0f ? step * std::trunc(*lo / step) : step * std::trunc((*lo - step) / step);
    *hi = *hi >= 0.0f ? step * std::trunc((*hi + step) / step) : step * std::trunc(*hi / step);
}

// Gives the small clip-space shift that puts the projected world origin on a whole texel, so
// shadow edges do not crawl as the camera moves. For width 1024 and origin.x 0.3005, the origin
// lies 153.856 texels from the centre, rounds to 154, and the shift is 154 x 2 / 1024 - 0.3005 =
// 0.00028125. There is no divide by w, so the matrix must be orthographic, and neither size may be
// 0.
maMatrix4x4* slShadow_TexelSnapMatrix(maMatrix4x4* out, const maMatrix4x4& viewProjection, uint32_t width,
                                      uint32_t height)
{
    const maVector4D origin = ShadowTransform4(viewProjection, 0.0f, 0.0f, 0.0f, 1.0f);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float u = std::floor(w * 0.5f * origin.x + 0.5f);
    const float v = std::floor(h * 0.5f * origin.y + 0.5f);
    return maMatrix4x4_MakeTranslation(out, maVector3D(2.0f / w * u - origin.x, 2.0f / h * v - origin.y, 0.0f));
}

// Maps clip x and y from -1..1 into one quarter of a 2 x 2 atlas, with y flipped and depth
// untouched. Split 0 takes u and v 0 to 0.5, split 1 the quarter to its right, and splits 2 and 3
// the row below.
maMatrix4x4* slShadow_AtlasMatrix(maMatrix4x4* out, int32_t split)
{
    *out = maMatrix4x4_Identity;
    out->m[0][0] = 0.25f;
    out->m[1][1] = -0.25f;
    out->m[3][0] = (split & 1) != 0 ? 0.75f : 0.25f;
    out->m[3][1] = split >= 2 ? 0.75f : 0.25f;
    return out;
}

maMatrix4x4* slShadow_LookAtLH(maMatrix4x4* out, const maVector3D& eye, const maVector3D& at, const maVector3D& up)
{
    maVector3D d;
    maVector3D::Subtract(&d, at, eye);
    return slShadow_LookToLH(out, eye, d, up);
}

// Builds a left-handed world-to-view matrix, with the axes in its columns and the eye's offset in
// the last row. A light straight down with up (0, 1, 0) makes the first cross product zero; the z
// axis then gives x = (1, 0, 0) and y = (0, 0, 1).
maMatrix4x4* slShadow_LookToLH(maMatrix4x4* out, const maVector3D& eye, const maVector3D& direction, const maVector3D& up)
{
    const maVector3D z = ShadowNormaliseOrZero(direction);
    maVector3D x = ShadowCross(up, z);
    // An up along the view leaves no right axis: take another up.
    if (maVector3D::LengthSquared(x) < 1e-12f)
        x = ShadowCross(maVector3D(0.0f, 0.0f, 1.0f), z);
    // Needed when up and the view both lie along z, where the z axis fails as well. A zero
    // direction passes both fallbacks and leaves all axes zero.
    if (maVector3D::LengthSquared(x) < 1e-12f)
        x = ShadowCross(maVector3D(1.0f, 0.0f, 0.0f), z);
    x = ShadowNormaliseOrZero(x);
    const maVector3D y = ShadowCross(z, x);
    *out = {{{x.x, y.x, z.x, 0.0f},
             {x.y, y.y, z.y, 0.0f},
             {x.z, y.z, z.z, 0.0f},
             {-maVector3D::Dot(x, eye), -maVector3D::Dot(y, eye), -maVector3D::Dot(z, eye), 1.0f}}};
    return out;
}

void slShadowFrustum_SetDefaults(slShadowFrustumData* data, const slSceneShadowSettings& settings)
{
    // Everything not set below starts at 0. That includes each split's lastBounds, and since no
    // value lies strictly between 0 and 0, the first comparison against them reports a change.
    std::memset(data, 0, sizeof(*data));
    data->fov = 1.0f;
    data->aspect = 1.0f;
    data->nearDistance = 1.0f;
    data->farDistance = 2.0f;
    data->cameraToWorld = maMatrix4x4_Identity;
    data->worldToView = maMatrix4x4_Identity;
    data->spare = settings.spare;
    data->lightDistance = settings.lightDistance;
    data->minPullBack = 100.0f;
    data->autoFade = 1;
    data->splitWidth = 1024;
    data->splitHeight = 1024;
    data->zBias[0] = 0.0f;
    data->zBias[1] = 0.005f;
    for (int i = 0; i < 4; ++i)
        data->normalOffsets[i] = settings.normalOffsets[i];
    data->splitCount = slSceneShadow_MaxSplits;
    data->cullSelector = 2;
    data->updateMode = 1;
    data->depthRangeMin = settings.depthRangeMin;
    data->depthRangeMax = settings.depthRangeMax;
    data->referenceViewDistance = 6000.0f;
    data->depthMaxFactor = 1.0f;
    data->depthMaxFloor = 5000.0f;
    data->lightYScale = 1.0f;
    data->snapStep = 10.0f;
    data->flags = slSceneShadowFlag_Default;
    // Slots 2 and 5 are the near and far view depth that slShadowFrustum_ComputeSplits divides.
    // Filled here so that the splits have a range before any caster bounds arrive.
    data->casterBounds[2] = settings.depthRangeMin;
    data->casterBounds[5] = settings.depthRangeMax;
    for (slShadowSplit& split : data->splits)
    {
        split.WtoV = maMatrix4x4_Identity;
        split.m_Proj = maMatrix4x4_Identity;
        split.camera = maMatrix4x4_Identity;
        split.m_WtoVP = maMatrix4x4_Identity;
        split.viewToUV = maMatrix4x4_Identity;
        split.nearDepth = FLT_MAX;
        split.farDepth = FLT_MAX;
        split.changeBits = 255;
    }
    // Straight down until the game passes the sun.
    slShadowFrustum_SetLightDirection(data, maVector3D(0.0f, -1.0f, 0.0f));
}

// Recovers the view volume from the inverse projection alone by taking six clip-space points back
// to view space: the centres of the near and far planes, then the middle of each near-plane edge.
void slShadowFrustum_SetViewMatrices(slShadowFrustumData* data, const maMatrix4x4& cameraToWorld,
                                     const maMatrix4x4& worldToView, const maMatrix4x4& inverseProjection)
{
    data->cameraPosition = maMatrix4x4_GetAxis(cameraToWorld, 3);
    maMatrix4x4_TransformVector(&data->cameraForward, cameraToWorld, maVector3D(0.0f, 0.0f, 1.0f));
    const float clip[6][3] = {{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    maVector3D points[6];
    for (int i = 0; i < 6; ++i)
    {
        const maVector4D p = ShadowTransform4(inverseProjection, clip[i][0], clip[i][1], clip[i][2], 1.0f);
        // The projection mirrors view x; undo it.
        points[i] = maVector3D(-p.x / p.w, p.y / p.w, p.z / p.w);
    }
    data->nearDistance = points[0].z;
    data->farDistance = points[1].z;
    data->left = points[3].x;
    data->right = points[2].x;
    data->bottom = points[4].y;
    data->top = points[5].y;
    data->aspect = (data->right - data->left) / (data->top - data->bottom);
    // The vertical angle in radians, from the near plane's height: a height of 2 at distance 1
    // gives 2 x atan(1), or 90 degrees. The near distance must not be 0.
    data->fov = 2.0f * std::atan((data->top - data->bottom) / 2.0f / data->nearDistance);
    data->cameraToWorld = cameraToWorld;
    data->worldToView = worldToView;
}

void slShadowFrustum_SetLightDirection(slShadowFrustumData* data, const maVector3D& direction)
{
    const maVector3D scaled(direction.x, direction.y * data->lightYScale, direction.z);
    // The test below is written as a negated comparison so that a NaN length fails it too; an
    // infinite one is caught by isfinite.
    const float lengthSquared = maVector3D::LengthSquared(scaled);
    // A zero direction keeps the previous light.
    if (!(lengthSquared > 1e-20f) || !std::isfinite(lengthSquared))
        return;
    maVector3D::Scale(&data->lightDirection, 1.0f / std::sqrt(lengthSquared), scaled);
    maVector3D::Scale(&data->lightPosition, data->lightDistance, data->lightDirection);
    // Looking along the direction itself: (position + direction) - position would lose most of
    // the direction's digits 100 km out.
    slShadow_LookToLH(&data->WtoL, data->lightPosition, data->lightDirection, maVector3D(0.0f, 1.0f, 0.0f));
    maMatrix4x4_InverseOf(&data->LtoW, data->WtoL);
}

// Stores the casters' bounds, with the depth range in slots 2 and 5 widened by how far shadows
// reach along the view. For the light (0.6, -0.8, 0) the slope g is 0.75, so a heightScale of 100
// gives an extension of 75; a camera looking along x then widens the range by 0.6 x 75 = 45 at
// both ends. A level or rising light gives no extension.
void slShadowFrustum_SetCasterBounds(slShadowFrustumData* data, const float bounds[6])
{
    for (int i = 0; i < 6; ++i)
        data->casterBounds[i] = bounds[i];
    const maVector3D& l = data->lightDirection;
    const float e = -l.y;
    const float g = std::abs(e) > 1e-6f ? std::sqrt(l.x * l.x + l.z * l.z) / e : 0.0f;
    data->slopeExtension[0] = std::max(0.0f, g * std::max(data->heightScale[0], 1.0f));
    data->slopeExtension[1] = std::max(0.0f, g * std::max(data->heightScale[1], 1.0f));
    const float f = std::abs(l.x * data->cameraForward.x + l.z * data->cameraForward.z) *
                    std::max(data->slopeExtension[0], data->slopeExtension[1]);
    float lo = std::max(data->depthRangeMin, bounds[2] - f);
    float hi = std::min(data->depthRangeMax, bounds[5] + f);
    if ((data->flags & slSceneShadowFlag_RoundDepthRange) != 0)
    {
        // Rounding outwards keeps the range, and so the splits, steady under small changes: 123 to
        // 456 becomes 120 to 500. An inverted range is opened to 10 units.
        const float n = 10.0f * std::trunc(lo / 10.0f);
        float k = 100.0f * std::trunc((hi + 100.0f) / 100.0f);
        if (k - n < 10.0f)
            k = n + 10.0f;
        // Rounding down can reach 0, for example from 5, so the lower limit is applied again.
        // slShadowFrustum_ComputeSplits divides by this value, which is why depthRangeMin has to
        // be above 0.
        lo = std::max(data->depthRangeMin, n);
        hi = std::min(data->depthRangeMax, k);
    }
    data->casterBounds[2] = lo;
    data->casterBounds[5] = hi;
}

// Places each boundary halfway between a logarithmic and an even division of the depth range. For
// 100 to 1600 and four splits, the first boundary averages 200 and 475 to 337.5; the next two are
// 625 and 1012.5. Splits beyond the clamped count keep their old depths.
void slShadowFrustum_ComputeSplits(slShadowFrustumData* data)
{
    const int32_t n = std::min(std::max(data->splitCount, 1), slSceneShadow_MaxSplits);
    const float zn = data->casterBounds[2], zf = data->casterBounds[5];
    data->splits[0].nearDepth = zn;
    data->splits[n - 1].farDepth = zf;
    for (int32_t i = 1; i < n; ++i)
    {
        const float p = static_cast<float>(i) / static_cast<float>(n);
        const float d = 0.5f * zn * std::pow(zf / zn, p) + 0.5f * (zn + (zf - zn) * p);
        data->splits[i - 1].farDepth = d;
        data->splits[i].nearDepth = d;
    }
    if ((data->flags & slSceneShadowFlag_RoundSplits) == 0)
        return;
    // Near depths round down and far depths round up to tens, so neighbours overlap instead of
    // leaving a gap: a boundary at 337.5 ends split 0 at 340 and starts split 1 at 330.
    for (int32_t i = 0; i < n; ++i)
    {
        slShadowSplit& s = data->splits[i];
        const float nearRounded = 10.0f * std::trunc(s.nearDepth / 10.0f);
        float farRounded = 10.0f * std::trunc((s.farDepth + 10.0f) / 10.0f);
        if (farRounded - nearRounded < 1.0f)
            farRounded = nearRounded + 1.0f;
        s.nearDepth = std::max(nearRounded, data->depthRangeMin);
        s.farDepth = std::min(farRounded, data->depthRangeMax);
    }
}

// Spreads the cost of refitting over frames. Mode 1 takes one split per frame in turn. Mode 4
// refits split 0 each frame, split 1 on odd frames and splits 2 and 3 once in four, so frame 2
// refits 0 and 2 and frame 3 refits 0, 1 and 3. Mode 5 refits none and other values refit all.
bool slShadowFrustum_ShouldUpdateSplit(slShadowFrustumData* data, int32_t split)
{
    const uint32_t c = data->frame;
    bool update;
    switch (data->updateMode)
    {
    case 1: update = static_cast<uint32_t>(split) == c % 4; break;
    case 4:
        update = split == 0 || (split == 1 && (c & 1) != 0) || (split == 2 && c % 4 == 2) || (split == 3 && c % 4 == 3);
        break;
    case 5: update = false; break;
    default: update = true; break;
    }
    if ((data->flags & slSceneShadowFlag_RefitOnChange) != 0)
    {
        // A trial fit that leaves the split's matrices alone and sets changeBits. It measures with
        // the light matrix of the last full fit, so it notices camera movement but not a new light
        // direction.
        slShadowFrustum_UpdateSplit(data, split, false, true);
        if ((data->splits[split].changeBits & 3) != 0)
            update = true;
    }
    return update;
}

namespace
{
// Writes the corners of a view slice, 0 to 3 on the near plane and 4 to 7 on the far one. Half the
// height is depth x tan(fov / 2): at 90 degrees and depth 100 that is 100, and the half width is
// 100 x aspect.
void ShadowSliceCorners(maVector3D corners[8], const maVector3D& p, const maVector3D& f, const maVector3D& up, float fov,
                        float n, float farDepth, float aspect, float extra, float nearScale)
{
    const maVector3D r = ShadowNormaliseOrZero(ShadowCross(up, f));
    const maVector3D u = ShadowNormaliseOrZero(ShadowCross(f, r));
    const float t = std::tan(fov / 2.0f);
    const float hn = n * t * nearScale, wn = n * t * aspect * nearScale;
    const float hf = farDepth * t, wf = farDepth * t * aspect;
    const float sign[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}; // (up, right)
    maVector3D centroid(0.0f, 0.0f, 0.0f);
    for (int plane = 0; plane < 2; ++plane)
    {
        const float depth = plane == 0 ? n : farDepth;
        const float h = plane == 0 ? hn : hf, w = plane == 0 ? wn : wf;
        for (int k = 0; k < 4; ++k)
        {
            maVector3D& c = corners[plane * 4 + k];
            c.x = p.x + f.x * depth + u.x * h * sign[k][0] + r.x * w * sign[k][1];
            c.y = p.y + f.y * depth + u.y * h * sign[k][0] + r.y * w * sign[k][1];
            c.z = p.z + f.z * depth + u.z * h * sign[k][0] + r.z * w * sign[k][1];
            centroid.x += c.x / 8.0f;
            centroid.y += c.y / 8.0f;
            centroid.z += c.z / 8.0f;
        }
    }
    // A separate pass, because the centroid is complete only after all eight corners have been
    // added. An extra of 1 leaves the corners in place.
    for (int k = 0; k < 8; ++k)
    {
        maVector3D& c = corners[k];
        c.x += (c.x - centroid.x) * (extra - 1.0f);
        c.y += (c.y - centroid.y) * (extra - 1.0f);
        c.z += (c.z - centroid.z) * (extra - 1.0f);
    }
}

// Fits an orthographic box around the split's corners in light space. With boundsOnly it stops
// after setting changeBits, and the bounds stay unsnapped.
void ShadowFitProjection(slShadowSplit* s, float q, uint32_t flags, float pullBack, bool boundsOnly)
{
    float zmin = FLT_MAX, zmax = -FLT_MAX;
    for (const maVector3D& c : s->corners)
    {
        maVector3D v;
        maMatrix4x4_TransformPoint(&v, s->WtoV, c);
        zmin = std::min(zmin, v.z);
        zmax = std::max(zmax, v.z);
    }
    // Moves the near plane back towards the light, so that casters standing between the light and
    // the slice still land in the map.
    zmin -= pullBack;
    if (!boundsOnly)
        slShadow_SnapPair(&zmin, &zmax, 1.0f);
    maMatrix4x4 p0 = maMatrix4x4_Identity;
    p0.m[2][2] = 1.0f / (zmax - zmin);
    p0.m[3][2] = -zmin / (zmax - zmin);
    const maMatrix4x4 m = ShadowMul(s->WtoV, p0);
    float xmin = FLT_MAX, xmax = -FLT_MAX, ymin = FLT_MAX, ymax = -FLT_MAX;
    for (const maVector3D& c : s->corners)
    {
        const maVector4D v = ShadowTransform4(m, c.x, c.y, c.z, 1.0f);
        xmin = std::min(xmin, v.x / v.w);
        xmax = std::max(xmax, v.x / v.w);
        ymin = std::min(ymin, v.y / v.w);
        ymax = std::max(ymax, v.y / v.w);
    }
    if (!boundsOnly && (flags & slSceneShadowFlag_SnapLightBounds) != 0)
    {
        slShadow_SnapPair(&xmin, &xmax, q);
        slShadow_SnapPair(&ymin, &ymax, q);
    }
    // Bit 1 reports x and bit 2 reports y when the new bounds are not strictly inside the last
    // fitted ones. Fitted bounds were snapped outwards, which leaves some slack: with a step of
    // 10, corners at 23 to 87 are stored as 20 to 90, so a move to 21 to 88 passes while 19 sets
    // bit 1.
    const float* last = s->lastBounds;
    const bool xInside = xmin > last[0] && xmin < last[1] && xmax > last[0] && xmax < last[1];
    const bool yInside = ymin > last[2] && ymin < last[3] && ymax > last[2] && ymax < last[3];
    s->changeBits = (xInside ? 0u : 1u) | (yInside ? 0u : 2u);
    // lastBounds must go on describing the matrix in use. Storing trial bounds here would let the
    // view drift away without a refit.
    if (boundsOnly)
        return;
    maMatrix4x4& proj = s->m_Proj;
    // Maps x and y to -1..1 and depth to 0..1. For x from 20 to 90 the scale is 2 / 70 and the
    // offset -110 / 70, so 20 lands on -1 and 90 on 1.
    proj = maMatrix4x4_Identity;
    proj.m[0][0] = 2.0f / (xmax - xmin);
    proj.m[1][1] = 2.0f / (ymax - ymin);
    proj.m[2][2] = 1.0f / (zmax - zmin);
    proj.m[3][0] = (xmin + xmax) / (xmin - xmax);
    proj.m[3][1] = (ymax + ymin) / (ymin - ymax);
    proj.m[3][2] = -zmin / (zmax - zmin);
    proj.m[3][3] = 1.0f;
    const float bounds[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    std::memcpy(s->lastBounds, bounds, sizeof(bounds));
}

// Chains camera view to world, to light clip space, to the split's atlas quarter. The bias is in
// world units, and m_Proj.m[2][2] turns it into map depth: a bias of 1 over a depth span of 200
// subtracts 0.005.
void ShadowSetUVMatrix(slShadowFrustumData* data, slShadowSplit* s, int32_t split, float biasScale)
{
    maMatrix4x4 atlas;
    slShadow_AtlasMatrix(&atlas, split);
    s->viewToUV = ShadowMul(ShadowMul(data->cameraToWorld, s->m_WtoVP), atlas);
    s->viewToUV.m[3][2] -= biasScale * s->m_Proj.m[2][2];
}
} // namespace

// Works in one of three ways: reuse keeps the fit, boundsOnly only tests it, and otherwise the
// split is refitted completely. A split index out of range is ignored.
void slShadowFrustum_UpdateSplit(slShadowFrustumData* data, int32_t split, bool reuse, bool boundsOnly)
{
    if (split < 0 || split >= slSceneShadow_MaxSplits)
        return;
    slShadowSplit* s = &data->splits[split];
    const float pullBack = std::max({data->minPullBack, data->slopeExtension[0], data->slopeExtension[1]});
    const float biasScale = 2.0f * data->normalOffsets[0];
    if (reuse)
    {
        // Needed even when the fit is kept: the matrix starts from camera view space, so last
        // frame's would make the shadows follow the camera.
        ShadowSetUVMatrix(data, s, split, biasScale);
        return;
    }
    ShadowSliceCorners(s->corners, data->cameraPosition, data->cameraForward, maMatrix4x4_GetAxis(data->cameraToWorld, 1),
                       data->fov, s->nearDepth, s->farDepth, data->aspect, 1.0f, 1.0f);
    if (!boundsOnly)
    {
        s->WtoV = data->WtoL;
        s->camera = data->LtoW;
    }
    const float ratio = data->depthRangeMax / data->referenceViewDistance;
    // The light-space snapping step, in tens and at least 10, growing with the square of the
    // ratio. A depthRangeMax of 3000 against a reference of 6000 gives 0.25 x 500 = 125, cut to
    // 120.
    data->snapStep = std::max(10.0f, 10.0f * std::trunc(ratio * ratio * 500.0f / 10.0f));
    ShadowFitProjection(s, data->snapStep, data->flags, pullBack, boundsOnly);
    if (boundsOnly)
        return;
    maMatrix4x4 vp = ShadowMul(s->WtoV, s->m_Proj);
    if ((data->flags & slSceneShadowFlag_TexelSnap) != 0)
    {
        // The shift joins the projection itself, and vp is then rebuilt so that the atlas matrix
        // and the cull planes agree with what is rendered. lastBounds keeps the values from before
        // the shift.
        maMatrix4x4 snap;
        slShadow_TexelSnapMatrix(&snap, vp, data->splitWidth, data->splitHeight);
        s->m_Proj = ShadowMul(s->m_Proj, snap);
        vp = ShadowMul(s->WtoV, s->m_Proj);
    }
    s->m_WtoVP = vp;
    ShadowSetUVMatrix(data, s, split, biasScale);
    maFrustum frustum;
    maFrustum_FromMatrix(&frustum, vp);
    for (int i = 0; i < 6; ++i)
        s->cullFrustum[i] = frustum.planes[i];
    // Planes 0 and 1 are stored exchanged, and slSceneShadow::GetSplitCullData hands them out in
    // that order.
    s->cullFrustum[0] = frustum.planes[1];
    s->cullFrustum[1] = frustum.planes[0];
}

void slShadowFrustum_RunFrame(slShadowFrustumData* data)
{
    // Depths are divided anew each frame, so a split that keeps its fit can show newer depths than
    // the ones it was fitted to.
    slShadowFrustum_ComputeSplits(data);
    for (int32_t i = 0; i < std::min(data->splitCount, slSceneShadow_MaxSplits); ++i)
        slShadowFrustum_UpdateSplit(data, i, !slShadowFrustum_ShouldUpdateSplit(data, i), false);
}

// Merges the boxes and counts of the records, but only for selector 0 at level 0; other requests
// return an empty box and a total of 0. Records with a count of 0 are skipped so that their min
// and max cannot stretch the box.
void slSceneShadow_AccumulateBounds(slShadowBounds* out, int32_t selector, int32_t level,
                                    const slShadowBoundsRecord* records, int32_t count)
{
    level = std::min(level, 4);
    out->box = maAlignedBox_Empty;
    out->total = 0;
    if (selector != 0 || level != 0 || records == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const slShadowBoundsRecord& r = records[i];
        if (r.count == 0)
            continue;
        out->total += r.count;
        maBoundingBox_AddPoint(&out->box, maVector3D(r.min[0], r.min[1], r.min[2]));
        maBoundingBox_AddPoint(&out->box, maVector3D(r.max[0], r.max[1], r.max[2]));
    }
}


// A null viewport keeps the previous camera.
void slSceneShadow::SetView(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    slShadowFrustum_SetViewMatrices(&m_Frustum, pmViewport_GetCameraMatrix(viewport), pmViewport_GetViewMatrix(viewport),
                                    pmViewport_GetInverseProjectionMatrix(viewport));
}

void slSceneShadow::SetLightDirection(const maVector3D& direction)
{
    slShadowFrustum_SetLightDirection(&m_Frustum, direction);
    // Published on the main thread only: a job's copy never writes it.
    g_slSceneShadow_LightDirection = m_Frustum.lightDirection;
    // This extension comes from the last slShadowFrustum_SetCasterBounds call; setting the light
    // does not recompute it.
    g_slSceneShadow_SlopeExtension = g_slSceneShadow_PublishSlope ? m_Frustum.slopeExtension[0] : 0.0f;
}

// With the default floor of 5000 and factor of 1, a distance of 2000 gives a depthRangeMax of 5000
// and 8000 gives 8000. The caster depth range follows at the next slShadowFrustum_SetCasterBounds.
void slSceneShadow::SetViewDistance(float distance)
{
    m_Frustum.referenceViewDistance = distance;
    m_Frustum.depthRangeMax = std::max(m_Frustum.depthMaxFloor, m_Frustum.depthMaxFactor * distance);
}

// slShadowFrustum_UpdateSplit reads only the first value, doubled, as the depth bias.
void slSceneShadow::SetNormalOffsets(const float values[4])
{
    for (int i = 0; i < 4; ++i)
        m_Frustum.normalOffsets[i] = values[i];
}

// split is used directly as an index, so it must lie from 0 to slSceneShadow_MaxSplits - 1.
void slSceneShadow::GetSplitCullData(int32_t split, maPlane frustum[6], maMatrix4x4* WtoV, maMatrix4x4* proj,
                                     maMatrix4x4* WtoVP) const
{
    const slShadowSplit& s = m_Frustum.splits[split];
    for (int i = 0; i < 6; ++i)
        frustum[i] = s.cullFrustum[i];
    *WtoV = s.WtoV;
    *proj = s.m_Proj;
    *WtoVP = s.m_WtoVP;
}

// The size of one split's map, the same for each split, which texel snapping also counts in.
void slSceneShadow::GetSplitMapSize(uint32_t* width, uint32_t* height) const
{
    *width = m_Frustum.splitWidth;
    *height = m_Frustum.splitHeight;
}

// Returns snprintf's result, the full length without the terminator, so a value of size or more
// means the text was cut. Four splits are printed whatever splitCount is.
int32_t slSceneShadow::FormatSplitRanges(char* out, uint32_t size) const
{
    const slShadowSplit* s = m_Frustum.splits;
    return std::snprintf(out, size,
                         "# viewsplits z-range=[%8.2f:%8.2f]; s0=[%8.2f:%8.2f], s1=[%8.2f:%8.2f], s2=[%8.2f:%8.2f], "
                         "s3=[%8.2f:%8.2f]",
                         m_Frustum.casterBounds[2], m_Frustum.casterBounds[5], s[0].nearDepth, s[0].farDepth,
                         s[1].nearDepth, s[1].farDepth, s[2].nearDepth, s[2].farDepth, s[3].nearDepth, s[3].farDepth);
}

int32_t slSceneShadow::FormatSplitFrame(char* out, uint32_t size, int32_t split) const
{
    // Bounds of the last full fit, in light space and before the texel shift; c0 in the text is
    // the centre of x and y.
    const float* b = m_Frustum.splits[split].lastBounds;
    return std::snprintf(out, size,
                         "Split:%d, projframe = < X,Y:min-max=(%8.2f,%8.2f ; %8.2f,%8.2f) ; c0=(%8.2f,%8.2f); "
                         "Z:min-max=[%8.2f,%8.2f] >",
                         split, b[0], b[1], b[2], b[3], (b[0] + b[1]) * 0.5f, (b[2] + b[3]) * 0.5f, b[4], b[5]);
}
