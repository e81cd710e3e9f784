/*
 * Draws a flat sea as a projected grid and builds the noise normal map that goes over it. Each
 * frame RenderOffscreen borrows a texture, copies the viewport's camera into a frame where the sea
 * lies at y = 0, works out which part of the sea is in view and renders the normal map for it.
 * Render then draws the sea with that camera and map and gives the texture back, so the two calls
 * belong together in that order. Init and Shutdown bracket everything, and Update advances the
 * animation. All of it shares the single s_ocean state, while the geometry helpers at the top work
 * without a graphics device.
 */
#include "Graphics/Environmental/GFX_Ocean.h"

#include "Debugging/CR_Debug.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Clouds/SL_CloudGenerationProperties.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_DDS.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace gfxOcean
{
// Takes counts of cells, not of vertices, and both must be at least 1 because they are divisors.
// The output vectors are replaced, not appended to. Columns = 64 and rows = 32 give 65 x 33 = 2145
// vertices and 64 x 32 x 6 = 12288 indices. Positions stay zero; a vertex is told apart by its
// coordinates alone.
void BuildGrid(int32_t columns, int32_t rows, std::vector<gfxOceanVertex>* vertices, std::vector<uint32_t>* indices)
{
    const int32_t gridColumns = columns + 1;
    const int32_t gridRows = rows + 1;
    const float du = 1.0f / static_cast<float>(columns);
    const float dv = 1.0f / static_cast<float>(rows);
    vertices->clear();
    vertices->reserve(static_cast<size_t>(gridColumns) * static_cast<size_t>(gridRows));
    // uv1 is a running sum of the steps while uv0 is divided out afresh for each vertex, so the
    // two can differ by accumulated rounding. uv0 reaches exactly 1 on the last row and column;
    // uv1 may land just beside it.
    float v1 = 0.0f;
    for (int32_t r = 0; r < gridRows; ++r)
    {
        float u1 = 0.0f;
        for (int32_t c = 0; c < gridColumns; ++c)
        {
            gfxOceanVertex vertex = {};
            vertex.uv0[0] = static_cast<float>(c) / static_cast<float>(columns);
            vertex.uv0[1] = static_cast<float>(r) / static_cast<float>(rows);
            vertex.uv1[0] = u1;
            vertex.uv1[1] = v1;
            vertices->push_back(vertex);
            u1 += du;
        }
        v1 += dv;
    }
    indices->clear();
    indices->reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 6);
    // Indices step by vertices per row, which is one more than the cells per row.
    const uint32_t w = static_cast<uint32_t>(gridColumns);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c)
        {
            const uint32_t i = static_cast<uint32_t>(r) * w + static_cast<uint32_t>(c);
            // Two triangles sharing the diagonal from i + 1 to i + w. With two columns w is 3, so
            // cell 0 becomes 0, 1, 3 and 3, 1, 4.
            const uint32_t cell[6] = {i, i + 1, i + w, i + w, i + 1, i + w + 1};
            indices->insert(indices->end(), cell, cell + 6);
        }
}

// Picks the four extreme vertices of the grid that BuildGrid makes for the same arguments, in the
// same triangle pattern as one of its cells. For 2 columns and 1 row, w is 3, right is 2 and
// bottom is 3, giving 0, 2, 3, 3, 2, 5. Entries 0, 1, 2 and 5 are the four distinct corners, which
// Init relies on.
std::array<uint32_t, 6> BuildMapQuad(int32_t columns, int32_t rows)
{
    const uint32_t w = uint32_t(columns + 1);
    const uint32_t right = uint32_t(columns), bottom = uint32_t(rows) * w;
    return {0, right, bottom, bottom, right, bottom + right};
}

namespace
{
// Where the line from p along d meets the plane y = 0.
maVector3D OnSea(const maVector3D& p, const maVector3D& d)
{
    // Needs d.y to be non-zero. t may be negative, in which case the point lies behind p.
    const float t = -p.y / d.y;
    return maVector3D(p.x + d.x * t, 0.0f, p.z + d.z * t);
}
} // namespace

// Moves a low viewpoint up and turns it towards the sea, so that projecting from it reaches the
// plane y = 0 at a usable angle. Both arguments are changed in place, and stay untouched when it
// returns false. Expects forward at unit length, as a is read as the cosine between it and the
// vertical.
bool AimProjector(float strength, maVector3D* position, maVector3D* forward)
{
    const float h = position->y;
    const float e = strength + 600.0f;
    const float a = std::fabs(forward->y); // N . f with N = (0, 1, 0)
    // A viewpoint already at or above e needs no lift, and a nearly level direction would send the
    // division in OnSea towards infinity. Written as a negation so that a NaN height or direction
    // is turned away too.
    if (!(h < e && a > 0.01f))
        return false;
    // Above the sea the height becomes e itself; below it, e plus the depth. With strength 10, e
    // is 610: a height of 50 becomes 610, and -50 becomes 660.
    position->y += h < 0.0f ? e - 2.0f * h : e - h;
    const maVector3D& p = *position;
    const maVector3D f = *forward;
    // A view that looks upwards is mirrored in the plane first, since from above the sea its own
    // line would meet the plane behind the viewpoint.
    const maVector3D aimA = (f.y <= 0.0f || p.y < 0.0f) ? OnSea(p, f) : OnSea(p, maVector3D(f.x, -f.y, f.z));
    // A second aim point that stays close to the viewpoint however flat the view is, which is what
    // the first one can't promise.
    const maVector3D aimB(p.x + 10.0f * f.x, 0.0f, p.z + 10.0f * f.z);
    // The steeper the view, the more the true crossing counts. With a = 0.5 the weight is 1 -
    // 0.5^5 = 0.96875; with a = 0.1 it drops to about 0.41, so the nearby point dominates.
    const float weight = 1.0f - std::pow(1.0f - a, 5.0f);
    const maVector3D aim(aimA.x * weight + aimB.x * (1.0f - weight), aimA.y * weight + aimB.y * (1.0f - weight),
                         aimA.z * weight + aimB.z * (1.0f - weight));
    *forward = maVector3D(aim.x - p.x, aim.y - p.y, aim.z - p.z);
    // The direction written back is the whole vector from the lifted position to the aim point,
    // not a unit vector.
    return true;
}
} // namespace gfxOcean

// ---------------------------------------------------------------------------
// The ocean camera

void gfxOceanCamera::SetFromCamera(const maMatrix4x4& camera, const maMatrix4x4& projectionMatrix, float seaHeight)
{
    // Matrices here hold their axes in rows: translation in row 3, forward in row 2, up in row 1.
    // Taking the sea's height off y puts the sea at y = 0, which all the geometry in gfxOcean
    // assumes; Render adds the height back with a matrix.
    position = maVector3D(camera.m[3][0], camera.m[3][1] - seaHeight, camera.m[3][2]);
    maVector3D::Normalised(&forward, maVector3D(camera.m[2][0], camera.m[2][1], camera.m[2][2]));
    up = maVector3D(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
    projection = projectionMatrix;
    UpdateMatrices();
}

// Rebuilds the derived matrices from position, forward, up and projection. Must run after any of
// those change, as ComputeRangeMatrix does once it has re-aimed the projector; otherwise the
// inverse still belongs to the old pose.
void gfxOceanCamera::UpdateMatrices()
{
    maMatrix4x4 orientation;
    maMatrix4x4_MakeOrientation(&orientation, position, forward, up);
    maMatrix4x4_InvertOrthonormal(&view, orientation);
    // With row vectors the second factor acts first, so a point goes through the view and then the
    // projection.
    maMatrix4x4_Multiply(&viewProjection, projection, view);
    maMatrix4x4_Invert(&inverseViewProjection, viewProjection);
}

namespace
{
// row x m with the division by w.
maVector3D TransformPoint(const maVector3D& p, const maMatrix4x4& m)
{
    const float row[4] = {p.x, p.y, p.z, 1.0f};
    float r[4];
    maMatrix4x4_RowProduct(r, row, m);
    // A zero w is replaced by 1, which leaves the point undivided instead of turning it into
    // infinities.
    const float w = r[3] != 0.0f ? r[3] : 1.0f;
    return maVector3D(r[0] / w, r[1] / w, r[2] / w);
}

// Where the segment a..b crosses the plane y = height, when its ends lie on either side.
bool CrossPlane(const maVector3D& a, const maVector3D& b, float height, maVector3D* out)
{
    const float da = a.y - height;
    const float db = b.y - height;
    // Opposite signs make the ratio negative. If both ends lie on the plane the ratio is NaN, and
    // the negated test rejects that as well.
    if (!(da / db < 0.0f))
        return false;
    // The fraction of the way from a to b. For a.y = 30, b.y = -10 and a height of 10, da is 20
    // and db is -20, so t is 0.5.
    const float t = da / (da - db);
    *out = maVector3D(a.x + (b.x - a.x) * t, height, a.z + (b.z - a.z) * t);
    return true;
}
} // namespace

namespace gfxOcean
{
// Finds the part of the projector's screen that covers the visible sea, and returns a matrix
// taking (u, v) from 0..1 over that part back into space. The sea counts as a slab from -strength
// to +strength, so that waves rising into view keep it alive. Returns false when the slab is out
// of view; projector is filled in even then, but out is left unwritten.
bool ComputeRangeMatrix(const gfxOceanCamera& render, float strength, gfxOceanCamera* projector, maMatrix4x4* out)
{
    // The view volume's corners in space, from the clip cube. Bits 0, 1 and 2 of the index choose
    // the sign of x, y and z, so corner 5 is (1, -1, 1).
    maVector3D corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = TransformPoint(maVector3D((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f),
                                    render.inverseViewProjection);
    // The cube's twelve edges: each pair of indices differs in exactly one bit. Changing how the
    // corners are numbered would break this table.
    static const int k_edges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6},
                                       {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}};
    std::vector<maVector3D> points;
    for (const auto& edge : k_edges)
    {
        maVector3D p;
        if (CrossPlane(corners[edge[0]], corners[edge[1]], strength, &p))
            points.push_back(p);
        if (CrossPlane(corners[edge[0]], corners[edge[1]], -strength, &p))
            points.push_back(p);
    }
    // Corners inside the slab lie on no crossing, yet they bound the visible sea when the camera
    // is close to the water. With strength 5, a corner at y = 2 gives -3 / 7 and is kept; one at y
    // = 8 gives 3 / 13 and is not.
    for (const maVector3D& c : corners)
        if ((c.y - strength) / (c.y + strength) < 0.0f)
            points.push_back(c);
    *projector = render;
    // The result is ignored on purpose of the flow here: when no re-aiming is done, the projector
    // simply keeps the camera's position and direction.
    AimProjector(strength, &projector->position, &projector->forward);
    projector->up = maVector3D(0.0f, 1.0f, 0.0f);
    projector->UpdateMatrices();
    if (points.empty())
        return false;
    // Inverted limits, so the first point sets all four. The empty case has already returned, so
    // they never reach the matrix in this form.
    float xMin = maFloatMax, yMin = maFloatMax, xMax = -maFloatMax, yMax = -maFloatMax;
    for (maVector3D p : points)
    {
        // The grid lies on the plane itself, so the points of the slab's upper and lower faces are
        // dropped onto it before they are measured.
        p.y = 0.0f;
        const maVector3D v = TransformPoint(TransformPoint(p, projector->view), projector->projection);
        xMin = std::min(xMin, v.x);
        xMax = std::max(xMax, v.x);
        yMin = std::min(yMin, v.y);
        yMax = std::max(yMax, v.y);
    }
    // Scales and shifts 0..1 onto the measured range. With xMin = -0.5 and xMax = 1.5 the scale is
    // 2 and the offset -0.5, so u = 0.5 lands on 0.5. z passes through unchanged, which lets
    // ProjectCorner choose the near and far ends itself.
    maMatrix4x4 pack = maMatrix4x4_Identity;
    pack.m[0][0] = xMax - xMin;
    pack.m[1][1] = yMax - yMin;
    pack.m[3][0] = xMin;
    pack.m[3][1] = yMin;
    // Row vectors: a point goes through pack first, then the projector's inverse.
    maMatrix4x4_Multiply(out, projector->inverseViewProjection, pack);
    return true;
}

// Keeps the exponent from falling below 1: 0.2 becomes 1, while 40 stays 40.
float SunShininess(float specularShininess) { return specularShininess < 1.0f ? 1.0f : specularShininess; }
} // namespace gfxOcean

// ---------------------------------------------------------------------------
// The normal-map generator

namespace
{
// Positions in k_generatorSymbols and m_symbols, so the three must keep the same order. The four
// corner entries must also stay adjacent, because GenerateNormalmap reaches them by adding 0 to 3
// to the first.
enum GeneratorSymbol
{
    kGsInvMapSize, kGsNoiseVolume, kGsScale, kGsCorner00, kGsCorner01, kGsCorner10, kGsCorner11, kGsAmplitude,
    kGsTime, kGsFlowOffset
};
const char* const k_generatorSymbols[10] = {"invMapSize", "NoiseVolume", "scale",  "corner00", "corner01",
                                            "corner10",   "corner11",    "amplitude", "time_x", "g_flowOffset"};
constexpr uint32_t k_normalMapWidth = 512;
constexpr uint32_t k_normalMapHeight = 256;

// Shared by the offscreen viewport and the pool request, so the texture borrowed each frame has
// the same size and format as the target it is attached to.
pmTargetParameters GeneratorTarget()
{
    pmTargetParameters t = {};
    t.width = k_normalMapWidth;
    t.height = k_normalMapHeight;
    t.colourCount = 1;
    t.colourFormats[0] = pmTextureFormat(11);
    t.colourFormats[1] = pmTextureFormat_None;
    t.colourFormats[2] = pmTextureFormat_None;
    t.colourFormats[3] = pmTextureFormat_None;
    t.depthFormat = pmTextureFormat_None;
    return t;
}

// Without a device the geometry and the timers still run, and the steps that create or use
// graphics objects are skipped.
bool GeneratorHasDevice() { return pmShaderSymbols_IsStarted() && pmRenderControl_GetCurrent() != nullptr; }

// The flow of the frame: FlowDirection normalised, (0, 0) when both are 0.
maVector2D FlowDirection(const gfxOceanSettings& settings)
{
    const maVector2D d = settings.FlowDirection;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    return length > 0.0f ? maVector2D(d.x / length, d.y / length) : maVector2D(0.0f, 0.0f);
}
} // namespace

// Here columns and rows count vertices, unlike in BuildGrid, hence the subtraction below. Init
// passes its own counts plus one. The grid is built before the device check, so it is available
// either way.
gfxNormalMapNoiseGenerator::gfxNormalMapNoiseGenerator(int32_t columns, int32_t rows)
    : m_gridColumns(columns), m_gridRows(rows)
{
    for (int32_t& id : m_symbols)
        id = -1;
    std::vector<uint32_t> unused;
    gfxOcean::BuildGrid(columns - 1, rows - 1, &m_gridVertices, &unused);
    for (maVector4D& corner : m_corners)
        corner = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
    if (!GeneratorHasDevice())
        return;
    for (int32_t i = 0; i < 10; ++i)
        m_symbols[i] = pmShaderSymbols_GetId(k_generatorSymbols[i]);
    m_shader = pmShader_Load("normalmapgen");
    if (m_symbols[kGsAmplitude] >= 0)
        pmShaderSymbolId_SetFloat(m_symbols[kGsAmplitude], 0.0f);
    const pmTargetParameters target = GeneratorTarget();
    m_viewport = pmViewport_CreateOffscreen(&target);
    // The water's texture pack fills the volume.
    m_noiseVolume = pmTexture_CreateNamed("water_noisevolume");
}

gfxNormalMapNoiseGenerator::~gfxNormalMapNoiseGenerator()
{
    // Comes first because it detaches the borrowed texture from the viewport's target, which must
    // still exist at that point.
    ReleaseTextures();
    if (m_noiseVolume != nullptr)
        pmTexture_Destroy(m_noiseVolume);
    if (m_shader != nullptr)
        pmShader_Destroy(m_shader);
    if (m_viewport != nullptr)
        pmViewport_Destroy(m_viewport);
}

// Borrows the frame's normal map from the pool and attaches it to the viewport. Call
// ReleaseTextures before calling this again: m_normalMap is overwritten without returning what it
// held.
void gfxNormalMapNoiseGenerator::InitTextures()
{
    if (m_viewport == nullptr || !pmRenderTargetPool_Exists())
        return;
    pmRenderTargetRequest request = {};
    request.params = GeneratorTarget();
    for (uint32_t& levels : request.levels)
        levels = 1;
    pmRenderTargetSet set = {};
    // Zero means success. On failure the map is null, a null texture is attached, and
    // GenerateNormalmap gives up for this frame.
    if (pmRenderTargetPool_Acquire(&set, &request) != 0)
    {
        crLog_Error("gfxNormalMapNoiseGenerator::InitTextures failed acquiring render target. Normal map will be NULL.");
        m_normalMap = nullptr;
    }
    else
        m_normalMap = set.textures[0];
    pmTarget_SetColorTexture(pmViewport_GetTarget(m_viewport), m_normalMap, 0);
}

void gfxNormalMapNoiseGenerator::ReleaseTextures()
{
    // The pool may already be gone at shutdown, so it is checked before anything is handed back.
    if (m_normalMap != nullptr && pmRenderTargetPool_Exists())
        pmRenderTargetPool_Release(m_normalMap);
    m_normalMap = nullptr;
    // The pool can lend the texture to someone else from here on, so the target must not go on
    // pointing at it.
    if (m_viewport != nullptr)
        pmTarget_SetColorTexture(pmViewport_GetTarget(m_viewport), nullptr, 0);
}

// Follows the projector's ray through (u, v) from z = -1 to z = 1 and returns the point where it
// crosses the sea. The result is homogeneous: x and z become a place on the sea after division by
// w, which is left to the user of the corner.
maVector4D gfxNormalMapNoiseGenerator::ProjectCorner(float u, float v, const maMatrix4x4& range)
{
    const float r0[4] = {u, v, -1.0f, 1.0f};
    const float r1[4] = {u, v, 1.0f, 1.0f};
    float p0[4], p1[4];
    maMatrix4x4_RowProduct(p0, r0, range);
    maMatrix4x4_RowProduct(p1, r1, range);
    // y / w is zero exactly where y is, so the crossing can be found before dividing. With y
    // running from 6 to -2, t is -6 / -8 = 0.75. A ray parallel to the sea would make the divisor
    // zero.
    const float t = -p0[1] / (p1[1] - p0[1]);
    maVector4D corner(p0[0] + t * (p1[0] - p0[0]), 0.0f, p0[2] + t * (p1[2] - p0[2]), p0[3] + t * (p1[3] - p0[3]));
    return corner;
}

// Each corner is affine in (u, v) (the plane's crossing t is linear in them) and each pair is widened
// by the same step, so the four stay affine: the sea is drawn as one quad over them.
void gfxNormalMapNoiseGenerator::SetCorners(const maMatrix4x4& range)
{
    // Pushes a and b apart by half a percent of their distance at each end, leaving a small margin
    // at the sides of the view. For x = 100 and -100 the step is 1, giving 101 and -101. w is not
    // touched.
    auto widen = [](maVector4D* a, maVector4D* b) {
        const float dx = 0.005f * (a->x - b->x);
        const float dz = 0.005f * (a->z - b->z);
        a->x += dx;
        a->z += dz;
        b->x -= dx;
        b->z -= dz;
    };
    // The order is (0, 0), (1, 0), (0, 1), (1, 1) in (u, v), so the shader's corner01 receives u =
    // 1, v = 0 and corner10 receives u = 0, v = 1.
    m_corners[0] = ProjectCorner(0.0f, 0.0f, range);
    m_corners[1] = ProjectCorner(1.0f, 0.0f, range);
    widen(&m_corners[0], &m_corners[1]);
    m_corners[2] = ProjectCorner(0.0f, 1.0f, range);
    m_corners[3] = ProjectCorner(1.0f, 1.0f, range);
    widen(&m_corners[2], &m_corners[3]);
}

// Renders the noise into the borrowed map. InitTextures must have supplied the map and SetCorners
// the current corners, and the caller must have bound the quad's buffers, the vertex declaration
// and the blend, depth and rasteriser states, as UpdateNormalMap does. This method sets just the
// constants, sampler, shader and viewport.
void gfxNormalMapNoiseGenerator::GenerateNormalmap(const gfxOceanSettings& settings)
{
    if (m_normalMap == nullptr)
    {
        crLog_Error("gfxNormalMapNoiseGenerator::GenerateNormalmap called when the normal map texture is NULL. Call "
                    "AcquireNormalMapTexture beforehand. Aborting function.");
        return;
    }
    auto set4 = [this](int32_t symbol, float x, float y, float z, float w) {
        if (m_symbols[symbol] >= 0)
            pmShaderSymbolId_SetVector4D(m_symbols[symbol], x, y, z, w);
    };
    auto setFloat = [this](int32_t symbol, float value) {
        if (m_symbols[symbol] >= 0)
            pmShaderSymbolId_SetFloat(m_symbols[symbol], value);
    };
    setFloat(kGsScale, settings.NoiseScale);
    setFloat(kGsTime, m_time);
    set4(kGsFlowOffset, m_flowU, m_flowV, 0.0f, 0.0f);
    for (int32_t i = 0; i < 4; ++i)
        set4(kGsCorner00 + i, m_corners[i].x, m_corners[i].y, m_corners[i].z, m_corners[i].w);
    // The size of one texel, from the same constants that size the target.
    set4(kGsInvMapSize, 1.0f / float(k_normalMapWidth), 1.0f / float(k_normalMapHeight), 0.0f, 0.0f);
    pmSamplerState_Set(&pmSamplerState_TrilinearWrap, 0);
    if (m_symbols[kGsNoiseVolume] >= 0)
        pmShaderSymbolId_SetTextureWithSampler(m_symbols[kGsNoiseVolume], m_noiseVolume, &pmSamplerState_TrilinearWrap);
    pmShader_SetCurrent(m_shader);
    setFloat(kGsAmplitude, 2.0f * settings.NoiseStrength);
    pmViewport_BeginRender(m_viewport, 126, 1.0f, 0);
    // The bound vertices are the grid's four corners: one quad over the target (see
    // gfxOcean::BuildMapQuad).
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, 6, 0, 0, 3);
    pmViewport_EndRender(m_viewport);
}

// Steps are per call and take no account of elapsed time. With FlowDirection (3, 4) and FlowSpeed
// 0.01, each call adds 0.006 to U and 0.008 to V. An offset that passes 1 starts again at 0.
void gfxNormalMapNoiseGenerator::Update(const gfxOceanSettings& settings)
{
    const maVector2D d = FlowDirection(settings);
    m_time += settings.AnimationSpeed * 0.001f;
    m_flowU += d.x * settings.FlowSpeed;
    m_flowV += d.y * settings.FlowSpeed;
    if (m_flowU > 1.0f)
        m_flowU = 0.0f;
    if (m_flowV > 1.0f)
        m_flowV = 0.0f;
}

void gfxNormalMapNoiseGenerator::ResetTime()
{
    m_time = 0.0f;
    m_flowU = 0.0f;
    m_flowV = 0.0f;
}

// ---------------------------------------------------------------------------
// The ocean module

namespace
{
// Positions in k_oceanSymbols and in OceanState's symbols. A new entry goes before kOsCount, which
// sizes both arrays, and its name at the same place in the table.
enum OceanSymbol
{
    kOsViewPosition, kOsWaterColour, kOsSunShininess, kOsSunStrength, kOsSunVec, kOsSunColor, kOsEnvironmentMap,
    kOsNormalmap, kOsRefractionmap, kOsReflectionmap, kOsReflectance, kOsViewProjection, kOsView,
    kOsEnvironmentTexture, kOsNoiseVolume, kOsTilingShadowMap, kOsTilingShadowMapPosition, kOsCloudShadow,
    kOsWhiteCapMap, kOsWhiteCapMapPosition, kOsWhiteCapFrame, kOsWhiteCapParam, kOsDepthAdjTexture,
    kOsDepthAdjTextureMin, kOsDepthAdjTextureMax, kOsDepthAdjTexturePosition, kOsFlowOffset,
    kOsGeoReflectionDistortion, kOsSkyRotation, kOsTargetRect, kOsCount
};
const char* const k_oceanSymbols[kOsCount] = {
    "view_position", "watercolour", "sun_shininess", "sun_strength", "sun_vec", "sun_color", "EnvironmentMap",
    "Normalmap", "Refractionmap", "Reflectionmap", "g_OceanReflectance", "g_OceanViewProjection", "g_OceanView",
    "m_pmEnvironmentTexture", "NoiseVolume", "g_tilingShadowMap", "g_tilingShadowMapPosition", "g_cloudShadow",
    "g_whiteCapMap", "g_whiteCapMapPosition", "g_whiteCapFrame", "g_whiteCapParam", "g_depthAdjTexture",
    "g_depthAdjTextureMin", "g_depthAdjTextureMax", "g_depthAdjTexturePosition", "g_flowOffset",
    "g_oceanGeoReflectionDistortionFactor", "g_SkyRotation", "g_oceanTargetRect"};

// Everything the module keeps between calls. The buffers, shader, declaration and generator belong
// to it and go in Shutdown; settings and cloudGeneration are borrowed pointers that are merely
// cleared.
struct OceanState
{
    bool initialised = false;
    const gfxOceanSettings* settings = nullptr;
    // Both counts are of vertices, one more than the cells passed to Init.
    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    uint32_t indexCount = 0;
    pmVertexBuffer* vertexBuffer = nullptr;
    pmIndexBuffer* indexBuffer = nullptr;
    // The quad over the grid's corners (the normal map's and the sea's): its own four vertices,
    // as the driver shades every vertex in an indexed draw's range.
    pmVertexBuffer* quadVertexBuffer = nullptr;
    pmIndexBuffer* quadIndexBuffer = nullptr;
    // Written by Render, along with draws, for the getters at the end.
    uint32_t drawnIndices = 0;
    bool wholeGrid = false;
    // Stays null without a device, which is how UpdateNormalMap knows to stop after the geometry.
    pmVertexDecl* decl = nullptr;
    pmShader* shader = nullptr;
    std::unique_ptr<gfxNormalMapNoiseGenerator> generator;
    // Captured by UpdateNormalMap with y measured from the sea, and reused by Render so that the
    // surface matches the normal map made for it.
    gfxOceanCamera renderCamera;
    gfxOceanCamera projector;
    float time = 0.0f;
    int32_t whiteCapFrame = 0;
    maVector2D flowOffset{0.0f, 0.0f};
    // The answer of the last ComputeRangeMatrix; Render draws nothing while it is false.
    bool seaInView = false;
    const slCloudGenerationProperties* cloudGeneration = nullptr;
    uint32_t draws = 0;
    int32_t symbols[kOsCount] = {};
};
OceanState s_ocean;

void OceanSet4(OceanSymbol symbol, float x, float y, float z, float w)
{
    // Ids are -1 until Init looks them up, so a constant without one is silently skipped. The
    // other two setters do the same.
    if (s_ocean.symbols[symbol] >= 0)
        pmShaderSymbolId_SetVector4D(s_ocean.symbols[symbol], x, y, z, w);
}

void OceanSetFloat(OceanSymbol symbol, float value)
{
    if (s_ocean.symbols[symbol] >= 0)
        pmShaderSymbolId_SetFloat(s_ocean.symbols[symbol], value);
}

void OceanSetTexture(OceanSymbol symbol, pmTexture* texture, const pmSamplerState* sampler)
{
    if (s_ocean.symbols[symbol] < 0)
        return;
    if (sampler != nullptr)
        pmShaderSymbolId_SetTextureWithSampler(s_ocean.symbols[symbol], texture, sampler);
    else
        pmShaderSymbolId_SetTexture(s_ocean.symbols[symbol], texture);
}
} // namespace

namespace gfxOcean
{
// Takes counts of cells. The settings pointer is kept, not copied, so the record must outlive the
// module's use of it. A second Init needs a Shutdown in between.
void Init(int32_t columns, int32_t rows, bool /*createOcean*/, const gfxOceanSettings* settings)
{
    if (s_ocean.initialised)
        crDebug_FatalError("gfxOcean::Init called when vertex buffer already exists. This would cause a leak!");
    s_ocean.settings = settings;
    for (int32_t& id : s_ocean.symbols)
        id = -1;
    s_ocean.flowOffset = maVector2D(0.0f, 0.0f);
    s_ocean.whiteCapFrame = 0;
    s_ocean.time = 0.0f;
    s_ocean.seaInView = false;
    s_ocean.gridColumns = columns + 1;
    s_ocean.gridRows = rows + 1;
    s_ocean.indexCount = uint32_t(columns * rows * 6);
    s_ocean.generator = std::make_unique<gfxNormalMapNoiseGenerator>(s_ocean.gridColumns, s_ocean.gridRows);
    // Set before the device check, so that without a device the module still counts as initialised
    // and Update and the visibility test work.
    s_ocean.initialised = true;
    if (!GeneratorHasDevice())
        return;
    for (int32_t i = 0; i < kOsCount; ++i)
        s_ocean.symbols[i] = pmShaderSymbols_GetId(k_oceanSymbols[i]);
    s_ocean.shader = pmShader_Load("ocean");
    const meGameState* state = meGameState::GetInstance();
    // Looked up once by mission name, so a change of mission reaches the cloud shadow at the next
    // Init.
    s_ocean.cloudGeneration = gfxCloudscape::FindProperties(state != nullptr ? state->GetMissionName() : "");
    // Describes gfxOceanVertex to the driver: position first, then uv0 and uv1. It must follow any
    // change to that struct, whose size is used as the stride.
    pmVertexComponent components[3] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                       pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 2),
                                       pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, 0, 0, 2)};
    s_ocean.decl = pmVertexDecl_Create(components, 3, false);
    const std::vector<gfxOceanVertex>& vertices = s_ocean.generator->GetGridVertices();
    s_ocean.vertexBuffer =
        pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(gfxOceanVertex)), vertices.data());
    std::vector<gfxOceanVertex> unused;
    std::vector<uint32_t> indices;
    // The generator keeps its vertices but drops the indices, so the grid is built again for them
    // with the same cell counts.
    BuildGrid(columns, rows, &unused, &indices);
    s_ocean.indexBuffer = pmIndexBuffer_CreateFromData(int32_t(indices.size()), pmIndexType_32Bit, indices.data());
    const std::array<uint32_t, 6> quad = BuildMapQuad(columns, rows);
    // The corners are copied into a buffer of their own and renumbered 0 to 3. For 64 x 32 cells
    // they are vertices 0, 64, 2080 and 2144 of the grid.
    const gfxOceanVertex corners[4] = {vertices[quad[0]], vertices[quad[1]], vertices[quad[2]], vertices[quad[5]]};
    s_ocean.quadVertexBuffer = pmVertexBuffer_CreateFromData(int32_t(sizeof(corners)), corners);
    const uint32_t quadIndices[6] = {0, 1, 2, 2, 1, 3};
    s_ocean.quadIndexBuffer = pmIndexBuffer_CreateFromData(6, pmIndexType_32Bit, quadIndices);
}

// Each pointer is tested before it is destroyed and cleared afterwards, so calling this twice, or
// after an Init without a device, does no harm, and Init may follow.
void Shutdown()
{
    s_ocean.generator.reset();
    if (s_ocean.vertexBuffer != nullptr)
        pmVertexBuffer_Destroy(s_ocean.vertexBuffer);
    if (s_ocean.indexBuffer != nullptr)
        pmIndexBuffer_Destroy(s_ocean.indexBuffer);
    if (s_ocean.quadVertexBuffer != nullptr)
        pmVertexBuffer_Destroy(s_ocean.quadVertexBuffer);
    if (s_ocean.quadIndexBuffer != nullptr)
        pmIndexBuffer_Destroy(s_ocean.quadIndexBuffer);
    if (s_ocean.shader != nullptr)
        pmShader_Destroy(s_ocean.shader);
    if (s_ocean.decl != nullptr)
        pmVertexDecl_Destroy(s_ocean.decl);
    s_ocean.vertexBuffer = nullptr;
    s_ocean.indexBuffer = nullptr;
    s_ocean.quadVertexBuffer = nullptr;
    s_ocean.quadIndexBuffer = nullptr;
    s_ocean.shader = nullptr;
    s_ocean.cloudGeneration = nullptr;
    s_ocean.decl = nullptr;
    s_ocean.settings = nullptr;
    s_ocean.initialised = false;
}

bool IsInitialised() { return s_ocean.initialised; }

void ResetTime()
{
    s_ocean.time = 0.0f;
    s_ocean.whiteCapFrame = 0;
    s_ocean.flowOffset = maVector2D(0.0f, 0.0f);
    if (s_ocean.generator != nullptr)
        s_ocean.generator->ResetTime();
}

void Update(float dt)
{
    if (!s_ocean.initialised || s_ocean.settings == nullptr)
        return;
    const gfxOceanSettings& settings = *s_ocean.settings;
    s_ocean.time += dt;
    // Truncated to a whole frame number that keeps growing: 2.5 seconds at a speed of 10 gives
    // frame 25.
    s_ocean.whiteCapFrame = int32_t(s_ocean.time * settings.WhiteCapsSpeed);
    const maVector2D d = FlowDirection(settings);
    // Like the generator's own offset this moves by a fixed step per call, but it is left to grow
    // without wrapping.
    s_ocean.flowOffset.x += d.x * settings.FlowSpeed;
    s_ocean.flowOffset.y += d.y * settings.FlowSpeed;
    s_ocean.generator->Update(settings);
}

// Fixes the frame's camera, visibility and corners, then draws the normal map if there is a
// device. GenerateNormalmap needs a borrowed texture, so RenderOffscreen calls InitTextures first.
void UpdateNormalMap(pmViewport* mainViewport)
{
    if (!s_ocean.initialised || s_ocean.settings == nullptr || mainViewport == nullptr)
        return;
    s_ocean.renderCamera.SetFromCamera(pmViewport_GetCameraMatrix(mainViewport),
                                       pmViewport_GetProjectionMatrix(mainViewport), s_ocean.settings->Height);
    maMatrix4x4 range;
    s_ocean.seaInView =
        ComputeRangeMatrix(s_ocean.renderCamera, s_ocean.settings->NoiseStrength, &s_ocean.projector, &range);
    // The range matrix was not written in this case, so the corners must not be computed from it.
    if (!s_ocean.seaInView)
        return;
    s_ocean.generator->SetCorners(range);
    if (s_ocean.decl == nullptr)
        return;
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmVertexDecl_Set(s_ocean.decl);
    pmVertexBuffer_SetToStream(s_ocean.quadVertexBuffer, 0, 0, int32_t(sizeof(gfxOceanVertex)));
    pmIndexBuffer_Set(s_ocean.quadIndexBuffer);
    // The quad has to be drawn whichever way it winds. Culling is then set to clockwise, not to
    // whatever was current before.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    s_ocean.generator->GenerateNormalmap(*s_ocean.settings);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
}

void RenderOffscreen(pmViewport* mainViewport)
{
    if (!s_ocean.initialised || s_ocean.settings == nullptr || !s_ocean.settings->Enabled)
        return;
    s_ocean.generator->InitTextures();
    UpdateNormalMap(mainViewport);
}

// Draws the sea into the current viewport, using the visibility, camera and normal map left by
// RenderOffscreen. The counters are cleared first, so a frame in which nothing is drawn reports
// zero.
void Render(pmViewport* mainViewport)
{
    s_ocean.draws = 0;
    s_ocean.drawnIndices = 0;
    if (!s_ocean.initialised)
        return;
    if (s_ocean.seaInView && s_ocean.shader != nullptr && s_ocean.settings != nullptr && mainViewport != nullptr)
    {
        const gfxOceanSettings& o = *s_ocean.settings;
        pmShader_SetCurrent(s_ocean.shader);
        const maMatrix4x4& camera = pmViewport_GetCameraMatrix(mainViewport);
        const maVector3D c(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
        // r was captured by UpdateNormalMap and c is read now. Sea height affects y alone, so for
        // an unmoved camera the x and z differences used below are 0 and the maps sit at their
        // configured positions.
        const maVector3D r = s_ocean.renderCamera.position;
        OceanSet4(kOsViewPosition, r.x, r.y, r.z, 1.0f);
        if (s_ocean.symbols[kOsViewProjection] >= 0)
            pmShaderSymbolId_SetMatrix(s_ocean.symbols[kOsViewProjection], s_ocean.renderCamera.viewProjection);
        if (s_ocean.symbols[kOsView] >= 0)
            pmShaderSymbolId_SetMatrix(s_ocean.symbols[kOsView], s_ocean.renderCamera.view);
        OceanSet4(kOsWaterColour, o.WaterColor.x, o.WaterColor.y, o.WaterColor.z, o.WaterColor.w);
        OceanSetFloat(kOsReflectance, o.Reflectance);
        OceanSetFloat(kOsGeoReflectionDistortion, o.OceanGeoReflectionDistortionFactor);
        OceanSetFloat(kOsSunShininess, SunShininess(o.SpecularShininess));
        OceanSetFloat(kOsSunStrength, o.SpecularStrength);
        gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
        // Without a planet the sun shines straight down; without a stage, below, its colour is
        // white.
        const maVector4D sun = planet != nullptr ? planet->GetSunDirection() : maVector4D(0.0f, -1.0f, 0.0f, 0.0f);
        OceanSet4(kOsSunVec, sun.x, sun.y, sun.z, sun.w);
        gfxEnvironment* environment = gfxEnvironment::GetInstance();
        const gfxStageSettings* stage = environment != nullptr ? environment->GetCurrentStage() : nullptr;
        const maVector4D diffuse =
            stage != nullptr ? stage->LightSettings.LightDiffuse : maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
        OceanSet4(kOsSunColor, diffuse.x, diffuse.y, diffuse.z, diffuse.w);
        OceanSet4(kOsCloudShadow, o.CloudShadow, o.ExtraDiffuseCloudShadow, 0.0f, 0.0f);
        OceanSet4(kOsWhiteCapMapPosition, r.x - c.x, r.z - c.z, o.WhiteCapsMapSize, o.WhiteCapsMapSize);
        OceanSetFloat(kOsWhiteCapFrame, float(s_ocean.whiteCapFrame));
        OceanSet4(kOsWhiteCapParam, o.WhiteCapsAlpha, o.WhiteCapsAmount, o.WhiteCapsSpecularStrength,
                  o.WhiteCapsSpecularShininess);
        OceanSetTexture(kOsNoiseVolume, s_ocean.generator->GetNoiseVolume(), nullptr);
        pmTexture* environmentMap = planet != nullptr ? planet->GetReflectionTexture() : nullptr;
        OceanSetTexture(kOsEnvironmentTexture, environmentMap, nullptr);
        OceanSetTexture(kOsEnvironmentMap, environmentMap, &pmSamplerState_TrilinearClamp);
        OceanSetTexture(kOsNormalmap, s_ocean.generator->GetNormalMap(), &pmSamplerState_TrilinearClamp);
        // Without a mirrored view this frame nothing is mirrored, nor past its edges (its border
        // is transparent black).
        pmTexture* mirrored = gfxWater::GetReflectionTexture();
        OceanSetTexture(kOsReflectionmap, mirrored != nullptr ? mirrored : pmTextureDefaults_GetBlackTransparent(),
                        &pmSamplerState_LinearBorder);
        OceanSetTexture(kOsRefractionmap, nullptr, &pmSamplerState_TrilinearClamp);
        OceanSet4(kOsFlowOffset, s_ocean.flowOffset.x, s_ocean.flowOffset.y, 0.0f, 0.0f);
        OceanSet4(kOsDepthAdjTextureMin, o.DepthAdjColorMin.x, o.DepthAdjColorMin.y, o.DepthAdjColorMin.z,
                  o.DepthAdjColorMin.w);
        OceanSet4(kOsDepthAdjTextureMax, o.DepthAdjColorMax.x, o.DepthAdjColorMax.y, o.DepthAdjColorMax.z,
                  o.DepthAdjColorMax.w);
        OceanSet4(kOsDepthAdjTexturePosition, r.x - c.x + o.DepthAdjCenter.x, r.z - c.z + o.DepthAdjCenter.y,
                  o.DepthAdjWidth, o.DepthAdjHeight);
        auto named = [planet](gfxEnvironmentTexture which) {
            return planet != nullptr ? planet->GetNamedTexture(which) : nullptr;
        };
        // Missing maps leave the sea as it is: no white caps, the depth colours' minimum.
        pmTexture* whiteCaps = named(gfxEnvironmentTexture_OceanWhiteCaps);
        pmTexture* depthColours = named(gfxEnvironmentTexture_OceanColorMap);
        OceanSetTexture(kOsWhiteCapMap, whiteCaps != nullptr ? whiteCaps : pmTextureDefaults_GetBlackTransparent(),
                        &pmSamplerState_TrilinearWrap);
        OceanSetTexture(kOsDepthAdjTexture,
                        depthColours != nullptr ? depthColours : pmTextureDefaults_GetBlackTransparent(),
                        &pmSamplerState_TrilinearClamp);
        pmTexture* cloudDensity = named(gfxEnvironmentTexture_CloudDensity);
        // The cloud shadow needs both the level's cloud properties, for position and scale, and
        // the density texture. If either is absent a white texture is bound, so no symbol keeps a
        // map from an earlier draw.
        if (s_ocean.cloudGeneration != nullptr && cloudDensity != nullptr)
        {
            const slCloudGenerationProperties& clouds = *s_ocean.cloudGeneration;
            OceanSetTexture(kOsTilingShadowMap, cloudDensity, &pmSamplerState_LinearWrap);
            OceanSet4(kOsTilingShadowMapPosition, r.x - c.x + clouds.Position.x, r.z - c.z + clouds.Position.z,
                      clouds.Scale.x, clouds.Scale.z);
        }
        else
        {
            OceanSetTexture(kOsTilingShadowMap, pmTextureDefaults_GetWhite(), &pmSamplerState_LinearWrap);
            OceanSet4(kOsTilingShadowMapPosition, 0.0f, 0.0f, 10000.0f, 10000.0f);
        }
        const gfxLevelEnvironmentSettings* level = planet != nullptr ? planet->GetSettings() : nullptr;
        // No level settings means an angle of 0, for which SkyRotation returns the identity.
        if (s_ocean.symbols[kOsSkyRotation] >= 0)
            pmShaderSymbolId_SetMatrix(s_ocean.symbols[kOsSkyRotation],
                                       SkyRotation(level != nullptr ? level->SkyboxRotation : 0.0f));
        // The fragment program finds its place in the mirrored view from its window position: the
        // viewport's corner and reciprocal size (one interpolated input fewer for each triangle).
        const pmViewportRect target = pmViewport_GetViewportRect(pmViewportStack_GetTop());
        // A width or height of 0 is raised to 1 to keep the reciprocal finite. A 1280 x 720
        // viewport sends 1/1280 and 1/720.
        OceanSet4(kOsTargetRect, float(target.x), float(target.y), 1.0f / float(std::max(target.width, 1)),
                  1.0f / float(std::max(target.height, 1)));
        pmBlendState_Set(&pmBlendState_Opaque, 0);
        pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
        pmVertexDecl_Set(s_ocean.decl);
        // The grid's points are in the sea's frame: lifted to the sea's height.
        maMatrix4x4 lift = maMatrix4x4_Identity;
        // The counterpart of the subtraction in SetFromCamera: with the sea at 12, a camera at 30
        // was treated as being at 18.
        lift.m[3][1] = o.Height;
        pmMatrixStack_PushPreMultiplyMatrix(lift);
        // The sea's point and its normal map coordinates come out of any triangles over the
        // grid's corners the same (see ocean.shader): one quad, set up once on this thread in
        // place of the grid's 4,096 triangles.
        const bool whole = s_ocean.wholeGrid;
        const uint32_t count = whole ? s_ocean.indexCount : 6u;
        pmVertexBuffer_SetToStream(whole ? s_ocean.vertexBuffer : s_ocean.quadVertexBuffer, 0, 0,
                                   int32_t(sizeof(gfxOceanVertex)));
        pmIndexBuffer_Set(whole ? s_ocean.indexBuffer : s_ocean.quadIndexBuffer);
        // The projected grid's winding follows the projector: drawn either way round.
        const pmRasteriserState* rasteriser = pmRasteriserState_GetCurrent();
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        // The last argument is the highest vertex index the draw can touch, so it must change
        // together with the buffers: 3 for the quad, or vertex count minus one for the grid.
        pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, count, 0, 0,
                               whole ? uint32_t(s_ocean.gridColumns * s_ocean.gridRows - 1) : 3u);
        pmRasteriserState_Set(rasteriser != nullptr ? rasteriser : &pmRasteriserState_CullCW);
        s_ocean.drawnIndices = count;
        ++s_ocean.draws;
        pmMatrixStack_PopMatrix();
    }
    // Outside the condition above, since RenderOffscreen may have borrowed a texture even when the
    // sea turned out not to be in view.
    s_ocean.generator->ReleaseTextures();
}

bool IsSeaInView() { return s_ocean.seaInView; }
bool HasCloudGeneration() { return s_ocean.cloudGeneration != nullptr; }

float GetHeight() { return s_ocean.settings != nullptr ? s_ocean.settings->Height : 0.0f; }

// The level's record is the one the debug page edits.
void SetHeight(float height)
{
    if (s_ocean.settings != nullptr)
        const_cast<gfxOceanSettings*>(s_ocean.settings)->Height = height;
}

maVector4D GetWaterColour()
{
    return s_ocean.settings != nullptr ? s_ocean.settings->WaterColor : maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

// Changes the record and passes the same colour on to gfxWater, keeping the two in step. Without
// settings neither is changed.
void SetWaterColour(float r, float g, float b, float a)
{
    if (s_ocean.settings == nullptr)
        return;
    const maVector4D colour(r, g, b, a);
    const_cast<gfxOceanSettings*>(s_ocean.settings)->WaterColor = colour;
    gfxWater::SetWaterColour(colour);
}

// Shows the normal map in a 150 pixel square, for debugging. The map exists between
// RenderOffscreen and the end of Render, so this has to be called in that span; at other times it
// returns false and draws nothing.
bool DrawNormalMapDebug()
{
    pmTexture* map = s_ocean.generator != nullptr ? s_ocean.generator->GetNormalMap() : nullptr;
    if (map == nullptr || pmViewportStack_GetTop() == nullptr)
        return false;
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(map);
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4))
    {
        const float corners[4][4] = {{550.0f, 100.0f, 0.0f, 0.0f}, {700.0f, 100.0f, 1.0f, 0.0f},
                                     {700.0f, 250.0f, 1.0f, 1.0f}, {550.0f, 250.0f, 0.0f, 1.0f}};
        for (const auto& c : corners)
        {
            // The order of writes is the vertex layout: position, colour, texture coordinates.
            pmWrite_Float2(it, c[0], c[1]);
            pmWrite_Colour2D(it, 0xFFFFFFFFu);
            pmWrite_Float2(it, c[2], c[3]);
        }
        pmImmediate2D_End();
    }
    // Put back even if the quad could not be started, so that later 2D drawing keeps its own
    // texture.
    pmCommonShaderSymbols_SetDiffuseTexture(previous);
    return true;
}

// A turn about the y axis for row vectors. At 90 degrees c is 0 and s is 1, so (1, 0, 0) becomes
// (0, 0, -1) and (0, 0, 1) becomes (1, 0, 0). Angles within 0.001 degrees of zero give the exact
// identity.
maMatrix4x4 SkyRotation(float degrees)
{
    maMatrix4x4 rotation = maMatrix4x4_Identity;
    if (std::fabs(degrees) <= 0.001f)
        return rotation;
    const float a = degrees * 0.017453292f;
    const float c = std::cos(a), s = std::sin(a);
    rotation.m[0][0] = c;
    rotation.m[0][2] = -s;
    rotation.m[2][0] = s;
    rotation.m[2][2] = c;
    return rotation;
}
float GetTime() { return s_ocean.time; }
int32_t GetWhiteCapFrame() { return s_ocean.whiteCapFrame; }
maVector2D GetFlowOffset() { return s_ocean.flowOffset; }
// Null before Init and after Shutdown. The module keeps ownership, so the pointer must not be held
// across a Shutdown.
const gfxNormalMapNoiseGenerator* GetGenerator() { return s_ocean.generator.get(); }
uint32_t GetDrawCount() { return s_ocean.draws; }
uint32_t GetDrawnIndexCount() { return s_ocean.drawnIndices; }
// Chooses between the full grid and the quad from the next Render on. The normal map pass uses the
// quad in both cases.
void SetWholeGrid(bool enabled) { s_ocean.wholeGrid = enabled; }
} // namespace gfxOcean
