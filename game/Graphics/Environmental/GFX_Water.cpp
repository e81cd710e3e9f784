/*
 * Draws a level's rivers and lakes, with a mirrored scene for their reflections and a copy of the
 * scene for refraction. One shared state, s_water, holds settings, pooled targets, meshes and the
 * water clock, and Startup has to fill it before anything draws. SetLevelWater turns surfaces into
 * device buffers shaped to the ground, and those built before the ground loaded are rebuilt by the
 * first visibility query or draw after it appears. A frame runs RenderOffscreen (visibility,
 * targets, mirrored pass), CopySceneColour, Render (rivers, then lakes) and EndFrame, which hands
 * the pooled targets back.
 */
#include "Graphics/Environmental/GFX_Water.h"

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Debugging/CR_Debug.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Collision/TW_PhysicsSceneManager.h"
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
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// The device meshes of one river (segments of 18 indices, each culled by the sphere of what it
// draws) or one lake (fans of 16-bit indices, culled by the lake's box).
struct WaterMesh
{
    // Borrowed from the level's water, not copied: drawing still reads colours, depths, flows and
    // river indices through it, so the level water has to outlive the mesh. SetLevelWater(nullptr)
    // drops the meshes first.
    const gfxWaterSurface* surface = nullptr;
    bool river = false;
    pmVertexBuffer* vertices = nullptr;
    std::vector<pmIndexBuffer*> indices; // a river's one, a lake's one a fan
    // Runs parallel to indices for a lake: entry f is the index count drawn with buffer f. A river
    // leaves it empty and takes its counts from its own index list.
    std::vector<uint32_t> fanSizes;
    // Drawing passes vertexCount - 1 as the highest vertex index, so it must follow any rebuild of
    // the vertex buffer.
    uint32_t vertexCount = 0;
    bool depthsPending = false; // a lake or river built before the level's ground was there
    maVector3D boundsMin;       // a lake's drawn outline
    maVector3D boundsMax;
    std::vector<maBoundingSphere> segmentSpheres; // a river's, around its drawn banks
};

// Shader-symbol names, looked up at start-up.
enum WaterSymbol
{
    // The order is shared with k_symbolNames below: a new symbol needs its name at the same
    // position there, otherwise values go to the wrong shader constant. kSymCount stays last
    // because it sizes both the name table and the id array.
    kSymTime, kSymReflectionMap, kSymRefractionMap, kSymNormalMap, kSymDudvMap, kSymSunShininess,
    kSymSunStrength, kSymSunVec, kSymSunColor, kSymViewPosition, kSymWaterColour, kSymEnvironmentMap,
    kSymDepthTexture, kSymMaxVisibleDepth, kSymReflectionHeight, kSymReflectionAmbientBoost,
    kSymReflectionLightBoost, kSymShipReflectionColour, kSymDistantNormalFlattening, kSymFlowDirection,
    kSymSunSpecularExponent, kSymSunSpecularIntensity, kSymOneOverVisibleDepth, kSymDeepWaterColour,
    kSymMinimumReflectance, kSymMaximumReflectance, kSymFakeFresnelExponent, kSymReflectionScatter,
    kSymRefractionScatter, kSymOneOverScatterAttenuation, kSymCount
};
const char* const k_symbolNames[kSymCount] = {
    "g_pmTime", "ReflectionMap", "RefractionMap", "NormalMap", "DUDVMap", "sun_shininess", "sun_strength",
    "sun_vec", "sun_color", "view_position", "watercolour", "EnvironmentMap", "depthTexture",
    "g_maxVisibleDepth", "m_reflectionHeight", "m_reflectionAmbientBoost", "m_reflectionLightBoost",
    "m_shipReflectionColorMultiplier", "g_distantNormalFlattening", "g_pmWaterFlowDirection",
    "g_fSunSpecularExponent", "g_fSunSpecularIntensity", "g_fOneOverVisibleDepth", "g_vDeepWaterColour",
    "g_fMinimumReflectance", "g_fMaximumReflectance", "g_fFakeFresnelExponent", "g_fReflectionScatterStrength",
    "g_fRefractionScatterStrength", "g_fOneOverScatterAttenuation"};

// Side of the square mirror target in pixels, the same for the offscreen viewport and for the
// textures requested from the pool.
constexpr uint32_t k_reflectionSize = 512;
constexpr uint32_t k_reflectionColourFormat = 11;
constexpr uint32_t k_reflectionDepthFormat = 21;

// The module's single state. Textures taken from the render target pool, the settings and the main
// viewport are borrowed; the shaders, the declaration, the two maps, the reflection viewport and
// the mesh buffers are created here and destroyed by Shutdown or DropMeshes.
struct WaterState
{
    bool started = false;
    bool visible = true;
    bool renderingReflection = false;
    // This frame's mirrored pass was left out: nothing could be mirrored.
    bool reflectionEmpty = false;
    // 0 turns reflections off: no targets are acquired and the surfaces read transparent black.
    // Other values are treated alike in this code.
    int32_t reflectionsQuality = 1;
    const gfxShinyWaterSettings* shinySettings = nullptr;
    const gfxOceanSettings* oceanSettings = nullptr;
    pmTexture* reflectionColour = nullptr;
    pmTexture* reflectionDepth = nullptr;
    // The scene's colour for refraction, held from CopySceneColour until EndFrame or the next
    // copy.
    pmTexture* sceneCopy = nullptr;
    // Counts failures over the whole run and is not reset by Startup; the repeated-error log takes
    // it as its argument. acquireFailures works the same way for the reflection targets.
    int32_t copyFailures = 0;
    float waterColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The clock the water shaders animate by. It advances in SetupPass by a fraction of frameStep,
    // so it stands still when nothing is rendered.
    float waterTime = 0.0f;
    float frameStep = 0.0f;
    // The GL side.
    pmShader* shaders[3] = {nullptr, nullptr, nullptr};
    pmVertexDecl* decl = nullptr;
    pmTexture* normalMap = nullptr;
    pmTexture* dudvMap = nullptr;
    // Offscreen view of the mirrored pass. It lives from Startup to Shutdown, while its textures
    // are attached in BeginFrame and detached again in EndFrame.
    pmViewport* reflectionViewport = nullptr;
    pmRenderTargetRequest reflectionRequest = {};
    // Set from outside and not owned. Shutdown leaves it in place, so a viewport set before
    // Startup also gives the reflection viewport its first projection.
    pmViewport* mainViewport = nullptr;
    int32_t acquireFailures = 0;
    pmShaderSymbolId symbols[kSymCount] = {};
    std::vector<WaterMesh> meshes;
    uint32_t lastDraws = 0;
    bool culling = true;
    // Count and height sum of the level's surfaces, kept even without a device so that the debug
    // page can give their average height.
    int32_t surfaceCount = 0;
    float surfaceHeightSum = 0.0f;
};

WaterState s_water;

// Keeps OneOverDepth finite when a depth is 0.
constexpr float k_depthEpsilon = 1.1920929e-7f;
// A depth past any surface's visible depth (a lake with no ground under it).
constexpr float k_deepWater = 1.0e4f;

// Forgets the reflection textures without returning them to the pool. Whoever still holds them
// must go through ReleaseTarget first, as EndFrame and Shutdown do.
void ClearTargets()
{
    s_water.reflectionEmpty = false;
    s_water.reflectionColour = nullptr;
    s_water.reflectionDepth = nullptr;
}

// Whether the GL side can run: a device with shader symbols.
bool HasDevice() { return pmShaderSymbols_IsStarted() && pmRenderControl_GetCurrent() != nullptr; }

// The id is -1 before a device has looked the names up. The three setters below skip negative ids,
// so passes can set constants without asking which ones the shaders have.
pmShaderSymbolId Sym(WaterSymbol symbol) { return s_water.symbols[symbol]; }

void SetFloat(WaterSymbol symbol, float value)
{
    if (Sym(symbol) >= 0)
        pmShaderSymbolId_SetFloat(Sym(symbol), value);
}

void SetVector(WaterSymbol symbol, float x, float y, float z, float w)
{
    if (Sym(symbol) >= 0)
        pmShaderSymbolId_SetVector4D(Sym(symbol), x, y, z, w);
}

void SetTexture(WaterSymbol symbol, pmTexture* texture, const pmSamplerState* sampler)
{
    if (Sym(symbol) >= 0)
        pmShaderSymbolId_SetTextureWithSampler(Sym(symbol), texture, sampler);
}

// Returns a pooled texture and clears the caller's pointer, which makes a second call harmless.
// The pointer is cleared even when the pool is already gone, since there is nothing left to return
// it to.
void ReleaseTarget(pmTexture** texture)
{
    if (*texture != nullptr && pmRenderTargetPool_Exists())
        pmRenderTargetPool_Release(*texture);
    *texture = nullptr;
}

// Destroys the buffers by hand because WaterMesh has no destructor. Callers open the WaterBodies
// pool scope first, the same one the meshes were built under.
void DropMeshes()
{
    for (WaterMesh& mesh : s_water.meshes)
    {
        for (pmIndexBuffer* buffer : mesh.indices)
            if (buffer != nullptr)
                pmIndexBuffer_Destroy(buffer);
        if (mesh.vertices != nullptr)
            pmVertexBuffer_Destroy(mesh.vertices);
    }
    // The storage too: it came from the level's pool, which must end empty.
    std::vector<WaterMesh>().swap(s_water.meshes);
}

// The level's ground collision, null before it has loaded (or in a level without one).
const twPhysicsSceneManager* Ground()
{
    // Asked anew at each use and not cached, since the terrain may load after the water. Null is
    // what marks a mesh as pending.
    const twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    return scenes != nullptr && scenes->GetTerrainCollision() != nullptr ? scenes : nullptr;
}

// A lake as drawn. Over the level's ground its outline is found on the ground: from the centre of
// its control points, rays every 7.5 degrees run out to where the ground stands 4 above the surface
// (at most 1.15 times the farthest control point's distance), one fan from the centre, so that the
// shore is the water's height line and the ground hides the outline's edge. Each vertex carries the
// water's depth over the ground in its third texture coordinate (below 0 past the shore). Without a
// ground the control points' outline is drawn, every point deeper than can be seen. The collision
// keeps the control points' outline either way.
struct DrawnLake
{
    std::vector<gfxWaterVertex> vertices;
    std::vector<std::vector<uint16_t>> fans;
    maVector3D boundsMin;
    maVector3D boundsMax;
};

// 48 rays make the 7.5 degree spacing. Ray k writes vertex k + 1 because vertex 0 is the centre,
// so the indices stay far inside 16 bits.
constexpr int32_t k_shoreRays = 48;
// Distance between ground samples along a ray, and also the least distance of an outline point
// from the centre.
constexpr float k_shoreStep = 10.0f;
constexpr float k_shoreMargin = 4.0f;
constexpr float k_shoreReach = 1.15f;
// A river's banks over the ground: from half its half width out to where the ground stands the
// shore margin above its surface, at most this many half widths.
constexpr float k_bankLeast = 0.5f;
// With a half width of 10 the search runs from 5 out to at most 120 from the river's middle.
constexpr float k_bankReach = 12.0f;

// Returns the geometry by value and leaves the lake itself untouched, so it can run again once the
// ground exists. The early branch also takes a lake without vertices, which would otherwise divide
// by zero when the centre is averaged.
DrawnLake MakeDrawnLake(const gfxWaterBody& lake)
{
    DrawnLake drawn;
    drawn.boundsMin = lake.boundsMin;
    drawn.boundsMax = lake.boundsMax;
    const twPhysicsSceneManager* ground = Ground();
    if (ground == nullptr || lake.vertices.empty())
    {
        drawn.vertices = lake.vertices;
        for (gfxWaterVertex& v : drawn.vertices)
            v.uvw[2] = k_deepWater;
        drawn.fans = lake.fans;
        return drawn;
    }
    // The centre is the plain average of the vertices in x and z, so densely placed control points
    // pull it towards them.
    float cx = 0.0f, cz = 0.0f;
    for (const gfxWaterVertex& v : lake.vertices)
    {
        cx += v.position.x;
        cz += v.position.z;
    }
    cx /= float(lake.vertices.size());
    cz /= float(lake.vertices.size());
    float farthest = 0.0f;
    for (const gfxWaterVertex& v : lake.vertices)
        farthest = std::max(farthest, std::hypot(v.position.x - cx, v.position.z - cz));
    const float reach = farthest * k_shoreReach;
    const float surface = lake.height;
    // Positive where water stands over the ground, negative where the ground rises above the
    // surface: a surface at 20 over ground at 17 gives 3, over ground at 24 gives -4, which is
    // where a ray stops.
    const auto depthAt = [ground, surface](float x, float z) {
        return surface - ground->GetTerrainHeight(maVector3D(x, surface, z), nullptr);
    };
    // Vertex 0, the hub of the fan, has to go in before the rays because their indices count from
    // 1.
    drawn.vertices.push_back(gfxWaterVertex_Make(cx, surface, cz, depthAt(cx, cz)));
    std::vector<uint16_t> fan = {0};
    for (int32_t k = 0; k < k_shoreRays; ++k)
    {
        const float angle = 6.2831853f * float(k) / float(k_shoreRays);
        const float dx = std::sin(angle), dz = std::cos(angle);
        // Walks outwards in whole steps until the ground is high enough or the reach is met. The
        // last step can pass the reach: a farthest point at 100 gives a reach of 115, and a ray
        // that finds no shore ends at 120. A rise of the ground between two samples goes
        // unnoticed.
        float r = k_shoreStep;
        while (r < reach && depthAt(cx + r * dx, cz + r * dz) > -k_shoreMargin)
            r += k_shoreStep;
        const float x = cx + r * dx, z = cz + r * dz;
        drawn.vertices.push_back(gfxWaterVertex_Make(x, surface, z, depthAt(x, z)));
        // The box starts as the lake's own and can only widen, so culling covers both outlines.
        // Its height range stays, as the drawn points lie on the lake's surface.
        drawn.boundsMin = maVector3D(std::min(drawn.boundsMin.x, x), drawn.boundsMin.y, std::min(drawn.boundsMin.z, z));
        drawn.boundsMax = maVector3D(std::max(drawn.boundsMax.x, x), drawn.boundsMax.y, std::max(drawn.boundsMax.z, z));
        fan.push_back(uint16_t(k + 1));
    }
    // Repeats the first rim vertex to close the circle: 1 centre, 48 rim points and this one make
    // 50 indices, or 48 triangles.
    fan.push_back(1);
    drawn.fans.push_back(std::move(fan));
    return drawn;
}

// Fills a lake's buffers as drawn now (pending until the ground is there).
void FillLakeMesh(WaterMesh& mesh)
{
    // Appends to the mesh's index lists and overwrites its buffer pointers, so a refill must
    // destroy the old buffers and clear the lists first, as RefreshLakeDepths does.
    const DrawnLake drawn = MakeDrawnLake(*static_cast<const gfxWaterBody*>(mesh.surface));
    mesh.vertexCount = uint32_t(drawn.vertices.size());
    mesh.vertices = pmVertexBuffer_CreateFromData(int32_t(drawn.vertices.size() * sizeof(gfxWaterVertex)),
                                                  drawn.vertices.data());
    for (const std::vector<uint16_t>& fan : drawn.fans)
    {
        // Fewer than three indices form no triangle. Skipping the fan before both push_backs keeps
        // indices and fanSizes in step.
        if (fan.size() < 3)
            continue;
        mesh.indices.push_back(pmIndexBuffer_CreateFromData(int32_t(fan.size()), pmIndexType_16Bit, fan.data()));
        mesh.fanSizes.push_back(uint32_t(fan.size()));
    }
    mesh.boundsMin = drawn.boundsMin;
    mesh.boundsMax = drawn.boundsMax;
    mesh.depthsPending = Ground() == nullptr;
}

}  // namespace

// Moves a river's banks sideways until they meet the ground, keeping vertex count and order so
// that the river's own indices still fit. The vertices come back unchanged without a height
// function, with fewer than four pairs, or with an odd count, where the pairing of the banks would
// not hold.
std::vector<gfxWaterVertex> gfxWater_RiverBanksOnGround(const gfxRiver& river, float (*groundHeight)(float x, float z))
{
    std::vector<gfxWaterVertex> drawn = river.vertices;
    const size_t count = drawn.size() / 2;
    if (groundHeight == nullptr || count < 4 || drawn.size() % 2 != 0)
        return drawn;
    for (size_t i = 0; i < count; ++i)
    {
        // Vertex 2i is the bank's outline point, 2i + 1 its inner row; the opposite bank's outline
        // point is the outline's mirror (count - 1 - i).
        const maVector3D outer = drawn[2 * i].position;
        // Read from the untouched river and not from drawn, whose opposite bank may already have
        // been moved by an earlier turn of the loop. With 6 pairs, pair 1 faces pair 4, that is
        // vertices 2 and 8.
        const maVector3D across = river.vertices[2 * (count - 1 - i)].position;
        const float cx = 0.5f * (outer.x + across.x), cz = 0.5f * (outer.z + across.z);
        const float dx = outer.x - cx, dz = outer.z - cz;
        const float half = std::sqrt(dx * dx + dz * dz);
        // Banks that coincide have no direction to widen in, and dividing by half would fail.
        // Written as a negation, the test catches NaN as well; the pair keeps its original place.
        if (!(half > 0.0f))
            continue;
        const float ux = dx / half, uz = dz / half, surface = outer.y;
        // A tenth of the half width, but at least 1 unit, so narrow rivers don't need tiny steps:
        // a half width of 4 steps by 1 from 2 up to 48, one of 30 steps by 3 from 15 up to 360.
        const float step = std::max(half * 0.1f, 1.0f);
        float r = half * k_bankLeast;
        while (r < half * k_bankReach && groundHeight(cx + r * ux, cz + r * uz) < surface + k_shoreMargin)
            r += step;
        // The last step may overshoot the limit, so it is cut back here.
        r = std::min(r, half * k_bankReach);
        const gfxWaterVertex& inner = drawn[2 * i + 1];
        drawn[2 * i] = gfxWaterVertex_Make(cx + r * ux, surface, cz + r * uz, drawn[2 * i].uvw[2]);
        // The inner row keeps its share of the way out (a fifth of the half width).
        drawn[2 * i + 1] = gfxWaterVertex_Make(cx + 0.2f * r * ux, surface, cz + 0.2f * r * uz, inner.uvw[2]);
    }
    return drawn;
}

// Gives one bounding sphere for each run of 18 indices, in drawing order, so sphere j belongs to
// draw j. It needs the moved vertices: spheres around the river's original banks could cull
// segments whose widened banks are still in view. Leftover indices short of 18 get no sphere and
// are not drawn either.
std::vector<maBoundingSphere> gfxWater_RiverSegmentSpheres(const std::vector<gfxWaterVertex>& drawn,
                                                           const std::vector<uint32_t>& indices)
{
    std::vector<maBoundingSphere> spheres(indices.size() / 18);
    for (size_t j = 0; j < spheres.size(); ++j)
    {
        maAlignedBox box = maAlignedBox_Empty;
        bool inside = true;
        for (size_t k = 18 * j; k < 18 * j + 18 && inside; ++k)
        {
            // An index past the vertices would read out of bounds, so the scan of this segment
            // stops there.
            inside = indices[k] < drawn.size();
            if (!inside)
                break;
            const maVector3D& p = drawn[indices[k]].position;
            box.min = maVector3D(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
            box.max = maVector3D(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
        }
        if (!inside)
        {
            // The negative radius is a mark for SegmentInView, which rejects such a segment
            // whenever there is a volume to test against.
            spheres[j] = {maVector3D(0.0f, 0.0f, 0.0f), -1.0f};
            continue;
        }
        const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
        // Centre and half diagonal of the segment's box, which encloses its points without being
        // the tightest sphere: a flat box of 6 by 8 gives a radius of 5.
        spheres[j] = {maVector3D(0.5f * (box.min.x + box.max.x), 0.5f * (box.min.y + box.max.y),
                                 0.5f * (box.min.z + box.max.z)),
                      0.5f * std::sqrt(dx * dx + dy * dy + dz * dz)};
    }
    return spheres;
}

namespace
{
// A plain function because the bank search takes a function pointer, which a capturing lambda
// can't become. Without a ground it answers with the lowest float, which would read as bottomless
// water.
float GroundHeightAt(float x, float z)
{
    const twPhysicsSceneManager* ground = Ground();
    return ground != nullptr ? ground->GetTerrainHeight(maVector3D(x, 0.0f, z), nullptr) : -maFloatMax;
}

// Fills a river's buffers as drawn now: its banks on the ground once that is there.
void FillRiverMesh(WaterMesh& mesh)
{
    const auto* river = static_cast<const gfxRiver*>(mesh.surface);
    // The null function pointer makes the bank search hand back the river's own vertices, so the
    // river can be drawn as authored until the ground has loaded.
    const std::vector<gfxWaterVertex> drawn =
        gfxWater_RiverBanksOnGround(*river, Ground() != nullptr ? &GroundHeightAt : nullptr);
    mesh.vertexCount = uint32_t(drawn.size());
    // The spheres must come from the same vertices that go into the buffer, so they are replaced
    // with it at each refill.
    mesh.segmentSpheres = gfxWater_RiverSegmentSpheres(drawn, river->indices);
    mesh.vertices = pmVertexBuffer_CreateFromData(int32_t(drawn.size() * sizeof(gfxWaterVertex)), drawn.data());
    if (!river->indices.empty())
        mesh.indices.push_back(
            pmIndexBuffer_CreateFromData(int32_t(river->indices.size()), pmIndexType_32Bit, river->indices.data()));
    mesh.depthsPending = Ground() == nullptr;
}

// Builds and stores one mesh; a surface without vertices gets none. The vertices argument serves
// just that test, as the Fill functions read the surface again. The river flag must match the
// surface's real type, because it picks the static_cast used from here on.
void AddMesh(const gfxWaterSurface* surface, bool river, const std::vector<gfxWaterVertex>& vertices)
{
    if (vertices.empty())
        return;
    WaterMesh mesh;
    mesh.surface = surface;
    mesh.river = river;
    if (river)
        FillRiverMesh(mesh);
    else
        FillLakeMesh(mesh);
    s_water.meshes.push_back(std::move(mesh));
}

// Null means "draw everything" to the culling tests: either culling is switched off or no viewport
// is known. The viewport now on top of the stack goes before the stored main one, so the test
// follows the view being drawn.
const pmVisibilityVolume* MainVolume()
{
    if (!s_water.culling)
        return nullptr;
    pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport == nullptr)
        viewport = s_water.mainViewport;
    return viewport != nullptr ? pmViewport_GetVisibilityVolume(viewport) : nullptr;
}

// The colour and depth constants of one river or lake (a lake keeps alpha 1).
void SetSurfaceConstants(const float colour[4], float maxVisibleDepth, bool lake)
{
    // The global colour and the global visible depth are separate switches: the colour is chosen
    // here, the depth in OneOverVisibleDepth. With the global colour, a lake takes its alpha from
    // the settings too.
    const gfxShinyWaterSettings* shiny = s_water.shinySettings;
    const bool global = shiny != nullptr && shiny->UseGlobalColor;
    const maVector4D c = global ? shiny->DeepWaterColour : maVector4D(colour[0], colour[1], colour[2], colour[3]);
    SetVector(kSymWaterColour, c.x, c.y, c.z, lake && !global ? 1.0f : c.w);
    SetFloat(kSymMaxVisibleDepth, gfxWater::OneOverVisibleDepth(shiny, maxVisibleDepth));
}

// Segment j of a river passes the view (every segment without a volume).
bool SegmentInView(const WaterMesh& mesh, size_t j, const pmVisibilityVolume* volume)
{
    // A segment without a sphere is drawn, since it can't be judged; one with a negative radius is
    // not.
    return volume == nullptr || j >= mesh.segmentSpheres.size() ||
           (mesh.segmentSpheres[j].radius >= 0.0f && pmVisibilityVolume_TestSphere(volume, mesh.segmentSpheres[j]));
}

bool LakeInView(const WaterMesh& mesh, const pmVisibilityVolume* volume)
{
    return volume == nullptr || pmVisibilityVolume_TestBox(volume, maAlignedBox{mesh.boundsMin, mesh.boundsMax});
}

void DrawRiver(const WaterMesh& mesh, const pmVisibilityVolume* volume)
{
    const auto* river = static_cast<const gfxRiver*>(mesh.surface);
    if (mesh.indices.empty())
        return;
    SetSurfaceConstants(river->colour, river->maxVisibleDepth, false);
    pmVertexDecl* previous = pmVertexDecl_GetCurrent();
    pmVertexDecl_Set(s_water.decl);
    pmVertexBuffer_SetToStream(mesh.vertices, 0, 0, int32_t(sizeof(gfxWaterVertex)));
    pmIndexBuffer_Set(mesh.indices[0]);
    // Scales the flow sent to the shader and not the river's data, so a changed setting shows in
    // the next draw.
    const float multiplier = s_water.shinySettings != nullptr ? s_water.shinySettings->FlowSpeedMultiplier : 1.0f;
    // Each segment is 18 indices, six triangles, with a draw of its own because the flow direction
    // is a constant for the whole draw. 40 indices would give two segments.
    const size_t segments = river->indices.size() / 18;
    for (size_t j = 0; j < segments; ++j)
    {
        if (!SegmentInView(mesh, j, volume))
            continue;
        // A river with fewer flows than segments gets still water in the rest.
        const maVector3D flow = j < river->flows.size() ? river->flows[j] : maVector3D(0.0f, 0.0f, 0.0f);
        SetVector(kSymFlowDirection, flow.x * multiplier, flow.y * multiplier, flow.z * multiplier, 0.0f);
        pmDraw_IndexedVertices(pmPrimitive_TriangleList, uint32_t(18 * j), 18, 0, 0, mesh.vertexCount - 1);
        ++s_water.lastDraws;
    }
    pmVertexDecl_Set(previous);
}

// The lakes and rivers built before the ground loaded are drawn on it once it is there.
void RefreshLakeDepths()
{
    if (Ground() == nullptr)
        return;
    // The rebuilt vectors and buffers have to come from the same pool as the first ones. The scope
    // opens after the ground test, so a call made before the terrain loads costs almost nothing.
    const coMemoryPoolScope pool(coMemoryPoolType_WaterBodies);
    for (WaterMesh& mesh : s_water.meshes)
    {
        if (!mesh.depthsPending)
            continue;
        // The old buffers go first, because the Fill functions just overwrite or append. They also
        // clear depthsPending, so a mesh is rebuilt once and then skipped.
        for (pmIndexBuffer* buffer : mesh.indices)
            if (buffer != nullptr)
                pmIndexBuffer_Destroy(buffer);
        mesh.indices.clear();
        mesh.fanSizes.clear();
        pmVertexBuffer_Destroy(mesh.vertices);
        if (mesh.river)
            FillRiverMesh(mesh);
        else
            FillLakeMesh(mesh);
    }
}

void DrawLake(const WaterMesh& mesh, const pmVisibilityVolume* volume)
{
    const auto* lake = static_cast<const gfxWaterBody*>(mesh.surface);
    if (!LakeInView(mesh, volume))
        return;
    SetSurfaceConstants(lake->colour, lake->maxVisibleDepth, true);
    // The flow constant keeps its value between draws, so it is zeroed here or a lake would drift
    // with the last river segment drawn.
    SetVector(kSymFlowDirection, 0.0f, 0.0f, 0.0f, 0.0f);
    pmVertexDecl_Set(s_water.decl);
    pmVertexBuffer_SetToStream(mesh.vertices, 0, 0, int32_t(sizeof(gfxWaterVertex)));
    for (size_t f = 0; f < mesh.indices.size(); ++f)
    {
        pmIndexBuffer_Set(mesh.indices[f]);
        pmDraw_IndexedVertices(pmPrimitive_TriangleFan, 0, mesh.fanSizes[f], 0, 0, mesh.vertexCount - 1);
        ++s_water.lastDraws;
    }
}

// The water's claim on each pixel: equal to 0 passes; pass and depth failure both count up, so
// the first water triangle over a pixel keeps it whether it is drawn or hidden.
const pmDepthStencilState k_waterDepthStencil = {1, 1, 1, 1, 0xFF, 0xFF, 0, 3, 3, 2, 0, 3, 3, 2, 0};
// The mirrored pass uses this state for its opaque contents and ships, and the next one, which
// differs in its first two fields, for the effects drawn after them.
const pmDepthStencilState k_reflectionDepth = {1, 1, 3, 0, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0};
const pmDepthStencilState k_reflectionEffects = {0, 0, 3, 0, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0};
} // namespace

namespace gfxWater
{
// Sets up everything that outlives a level's water. A second call without a Shutdown between is
// fatal. Without a device the settings, the clock and the ocean are still set up, but there is no
// declaration, so Render returns early. The settings are kept as pointers and must stay valid
// until Shutdown.
void Startup(bool createOcean, const gfxOceanSettings* oceanSettings, const gfxShinyWaterSettings* shinySettings)
{
    if (s_water.started)
        crDebug_FatalError("gfxWater has already been started");
    s_water.shinySettings = shinySettings;
    s_water.oceanSettings = oceanSettings;
    s_water.visible = true;
    s_water.renderingReflection = false;
    s_water.waterTime = 0.0f;
    s_water.surfaceCount = 0;
    s_water.surfaceHeightSum = 0.0f;
    ClearTargets();
    if (oceanSettings != nullptr)
        SetWaterColour(oceanSettings->WaterColor);
    // -1 makes the setters do nothing. Clearing the ids before the device test keeps those of an
    // earlier start from surviving into one without a device.
    for (pmShaderSymbolId& id : s_water.symbols)
        id = -1;
    // The ocean starts with the water, whether or not the level shows it.
    gfxOcean::Init(32, 64, createOcean, oceanSettings);
    if (HasDevice())
    {
        const coMemoryPoolScope pool(coMemoryPoolType_WaterBodies);
        for (int32_t i = 0; i < kSymCount; ++i)
            s_water.symbols[i] = pmShaderSymbols_GetId(k_symbolNames[i]);
        s_water.normalMap = pmTexture_CreateNamed("water_normalmap");
        s_water.dudvMap = pmTexture_CreateNamed("water_dudvmap");
        // The position in this list is the index SetupPass picks by: 0 for rivers, 1 for lakes, 2
        // for both under the ShinyWater implementation. PassShaderName repeats the same choice by
        // name.
        const char* const names[3] = {"water", "water_lake", "water_Stream"};
        for (int32_t i = 0; i < 3; ++i)
            s_water.shaders[i] = pmShader_Load(names[i]);
        // Position, normal and texture coordinates of three floats each. This has to match the
        // layout of gfxWaterVertex, whose size is used as the stream's stride.
        pmVertexComponent components[3] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3),
                                           pmVertexComponent_Make(pmVertexUsage_Normal, 0, 0, 3),
                                           pmVertexComponent_Make(pmVertexUsage_TexCoords0, 0, 0, 3)};
        s_water.decl = pmVertexDecl_Create(components, 3, false);
        pmTargetParameters params = {};
        params.width = k_reflectionSize;
        params.height = k_reflectionSize;
        params.colourCount = 1;
        params.colourFormats[0] = pmTextureFormat(k_reflectionColourFormat);
        params.colourFormats[1] = pmTextureFormat_None;
        params.colourFormats[2] = pmTextureFormat_None;
        params.colourFormats[3] = pmTextureFormat_None;
        params.depthFormat = pmTextureFormat(k_reflectionDepthFormat);
        s_water.reflectionViewport = pmViewport_CreateOffscreen(&params);
        // The pool request reuses the viewport's parameters, so the textures fit the target they
        // are attached to in BeginFrame.
        s_water.reflectionRequest = {};
        s_water.reflectionRequest.params = params;
        for (uint32_t& levels : s_water.reflectionRequest.levels)
            levels = 1;
        if (s_water.reflectionViewport != nullptr)
        {
            pmViewport_SetClearColor(s_water.reflectionViewport, 0.0f, 0.0f, 0.0f, 0.0f);
            if (s_water.mainViewport != nullptr)
                pmViewport_SetProjection(s_water.reflectionViewport,
                                         pmViewport_GetProjectionParams(s_water.mainViewport));
        }
    }
    s_water.started = true;
}

// Can follow a Startup without a device or a second Shutdown as far as its own objects go, since
// each pointer is tested and then cleared. The main viewport, the reflection quality and the
// culling switch keep their values for the next Startup.
void Shutdown()
{
    const coMemoryPoolScope pool(coMemoryPoolType_WaterBodies);
    s_water.started = false;
    DropMeshes();
    for (pmShader*& shader : s_water.shaders)
    {
        if (shader != nullptr)
            pmShader_Destroy(shader);
        shader = nullptr;
    }
    if (s_water.decl != nullptr)
        pmVertexDecl_Destroy(s_water.decl);
    s_water.decl = nullptr;
    gfxOcean::Shutdown();
    for (pmTexture** texture : {&s_water.normalMap, &s_water.dudvMap})
    {
        if (*texture != nullptr)
            pmTexture_Destroy(*texture);
        *texture = nullptr;
    }
    ReleaseTarget(&s_water.reflectionColour);
    ReleaseTarget(&s_water.reflectionDepth);
    ReleaseTarget(&s_water.sceneCopy);
    if (s_water.reflectionViewport != nullptr)
        pmViewport_Destroy(s_water.reflectionViewport);
    s_water.reflectionViewport = nullptr;
    s_water.shinySettings = nullptr;
    s_water.oceanSettings = nullptr;
    ClearTargets();
}

bool IsStarted() { return s_water.started; }
bool IsVisible() { return s_water.visible; }
bool IsRenderingReflection() { return s_water.renderingReflection; }

void SetReflectionsQuality(int32_t quality) { s_water.reflectionsQuality = quality; }
int32_t GetReflectionsQuality() { return s_water.reflectionsQuality; }

// Tells whether part of the view points below the horizontal, which is when water can come into
// sight. Each pair names two neighbouring side planes; the cross product of their normals runs
// along the corner edge they share. One falling edge is enough.
bool TestFrustumLooksDown(const maPlane planes[6])
{
    static const int k_pairs[4][2] = {{2, 0}, {0, 3}, {3, 1}, {1, 2}};
    for (const auto& pair : k_pairs)
    {
        maVector3D edge;
        // Not normalised, as only signs are used. The product may point either way along the edge:
        // with an edge.y of 0.3 and a negative dot product against the near plane, the rise is
        // -0.3 and the view looks down.
        maVector3D::Cross(&edge, planes[pair[0]].normal, planes[pair[1]].normal);
        // The edge's rise taken along the view (the near plane faces into it), whatever the handedness.
        const float rise = maVector3D::Dot(edge, planes[4].normal) < 0.0f ? -edge.y : edge.y;
        if (rise < 0.0f)
            return true;
    }
    return false;
}

// Without planes the previous answer stands, which after Startup is "visible".
void TestVisibility(const maPlane* planes)
{
    if (planes != nullptr)
        s_water.visible = TestFrustumLooksDown(planes);
}

// Takes this frame's reflection textures from the pool and attaches them to the offscreen target.
// It starts by forgetting the old pointers without releasing them, so EndFrame must have run for
// the previous frame. On an early return the pointers stay null, and RenderReflection then does
// nothing.
void BeginFrame()
{
    ClearTargets();
    if (!s_water.started || s_water.reflectionsQuality == 0 || s_water.reflectionViewport == nullptr ||
        !pmRenderTargetPool_Exists())
        return;
    s_water.reflectionRequest.params.depthFormat = pmTextureFormat(k_reflectionDepthFormat);
    pmRenderTargetSet set = {};
    if (pmRenderTargetPool_Acquire(&set, &s_water.reflectionRequest) != 0)
    {
        ++s_water.acquireFailures;
        crLog_ErrorRepeated(s_water.acquireFailures, "gfxWater::BeginFrame failed acquiring render targets. Water "
                                                     "reflection and refraction will not work this frame.");
        // A failed request may have filled some slots. The set was zeroed beforehand, so whatever
        // is not null has to go back.
        for (pmTexture* texture : set.textures)
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        return;
    }
    // Slots 0 to 3 are colour textures, of which one was asked for; slot 4 is the depth.
    s_water.reflectionColour = set.textures[0];
    s_water.reflectionDepth = set.textures[4];
    pmTarget* target = pmViewport_GetTarget(s_water.reflectionViewport);
    pmTarget_SetColorTexture(target, s_water.reflectionColour, 0);
    pmTarget_SetDepthStencilTexture(target, s_water.reflectionDepth);
}

void RenderOffscreen(const maPlane* planes)
{
    TestVisibility(planes);
    if (s_water.started && s_water.visible)
        BeginFrame();
}

// The whole offscreen part of a frame: visibility from the main viewport, then targets, then the
// mirrored pass. Without a main viewport the planes are null and the last visibility stands.
void RenderOffscreen(const gfxWaterReflectionContents& contents)
{
    pmViewport* main = s_water.mainViewport;
    const pmVisibilityVolume* volume = main != nullptr ? pmViewport_GetVisibilityVolume(main) : nullptr;
    RenderOffscreen(volume != nullptr ? pmVisibilityVolume_GetPlanes(volume) : nullptr);
    if (s_water.started && s_water.visible)
        RenderReflection(contents);
}

// Draws the given contents mirrored at the ocean's reflection height, or at 0 without ocean
// settings. It needs the targets from BeginFrame. The matrix, the shadow receivers and the
// rendering flag are set for this pass and must be undone before it ends, or the main scene would
// be drawn mirrored.
void RenderReflection(const gfxWaterReflectionContents& contents)
{
    if (!s_water.started || s_water.reflectionsQuality == 0 || s_water.reflectionColour == nullptr ||
        s_water.reflectionDepth == nullptr || s_water.reflectionViewport == nullptr)
        return;
    // Nothing to mirror: the pass is left out (its clear alone would be a scene of the driver's
    // own) and the surfaces read transparent black, what the clear would have left.
    if (contents.anything && !contents.anything())
    {
        // Makes GetReflectionTexture answer transparent black in place of the target, which was
        // not cleared. Both textures stay held until EndFrame.
        s_water.reflectionEmpty = true;
        // The effects still hear of the frame, with no view to draw into.
        if (contents.effects)
            contents.effects(nullptr);
        return;
    }
    pmViewport* viewport = s_water.reflectionViewport;
    if (s_water.mainViewport != nullptr)
    {
        // Copied each frame, so the reflection follows the main camera's movement and projection.
        // The camera itself is not mirrored: the matrix pushed below mirrors the world instead.
        pmViewport_SetProjection(viewport, pmViewport_GetProjectionParams(s_water.mainViewport));
        pmViewport_SetCameraMatrix(viewport, pmViewport_GetCameraMatrix(s_water.mainViewport));
    }
    pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Raised around the callbacks, so code drawing inside them can ask IsRenderingReflection which
    // pass it is in.
    s_water.renderingReflection = true;
    const float height = s_water.oceanSettings != nullptr ? s_water.oceanSettings->ReflectionHeight : 0.0f;
    pmMatrixStack_PushPreMultiplyMatrix(MakeReflectionMirror(height));
    slSceneShadow_SetReceiversMirrored(true, height);
    // The mirror turns every triangle's winding round.
    pmRasteriserState_Set(&pmRasteriserState_CullCCW);
    pmDepthStencilState_Set(&k_reflectionDepth);
    SetFloat(kSymShipReflectionColour, 1.0f);
    if (contents.opaque)
        contents.opaque(height);
    // The ships alone take the ocean's colour multiplier.
    if (s_water.oceanSettings != nullptr && s_water.oceanSettings->ShipReflectionsEnabled && contents.ships)
    {
        // Set just for the ships and put back to 1 afterwards, because the constant stays in force
        // for whatever is drawn next.
        ApplyShipReflectionColour();
        contents.ships();
        SetFloat(kSymShipReflectionColour, 1.0f);
    }
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&k_reflectionEffects);
    if (contents.effects)
        contents.effects(viewport);
    slSceneShadow_SetReceiversMirrored(false, 0.0f);
    pmMatrixStack_PopMatrix();
    pmViewport_EndRender(viewport);
    s_water.renderingReflection = false;
    // The depth goes back now; the colour stays bound for the frame.
    ReleaseTarget(&s_water.reflectionDepth);
    pmTarget_SetDepthStencilTexture(pmViewport_GetTarget(viewport), nullptr);
    // Hands the usual states back to the main scene, which would otherwise inherit the effects'
    // depth state and no culling.
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
}

pmViewport* GetReflectionViewport() { return s_water.reflectionViewport; }

// Answers whether Render would draw anything, using the same volume and tests as the draw
// functions; the two must stay alike, or the scene copy would be missing when it is needed.
// Pending meshes are rebuilt first, as their bounds change with the ground.
bool AnySurfaceInView()
{
    if (!s_water.started || !s_water.visible || s_water.decl == nullptr)
        return false;
    RefreshLakeDepths();
    const pmVisibilityVolume* volume = MainVolume();
    for (const WaterMesh& mesh : s_water.meshes)
    {
        if (!mesh.river)
        {
            if (!mesh.indices.empty() && LakeInView(mesh, volume))
                return true;
            continue;
        }
        if (mesh.indices.empty())
            continue;
        const size_t segments = static_cast<const gfxRiver*>(mesh.surface)->indices.size() / 18;
        for (size_t j = 0; j < segments; ++j)
            if (SegmentInView(mesh, j, volume))
                return true;
    }
    return false;
}

// Copies the scene's colour into a pooled texture of the same size and format, for Render to
// refract. The texture stays owned here and is valid until EndFrame or the next call. Null means
// no copy, with which Render draws the surfaces opaque.
pmTexture* CopySceneColour(pmViewport* scene)
{
    ReleaseTarget(&s_water.sceneCopy);
    // Only what the rivers and lakes draw reads the copy.
    if (!AnySurfaceInView())
        return nullptr;
    pmTarget* target = pmViewport_GetTarget(scene);
    const pmTargetParameters* params = target != nullptr ? pmTarget_GetTargetParameters(target) : nullptr;
    if (!s_water.started || !s_water.visible || params == nullptr || params->colourCount == 0 ||
        !pmRenderTargetPool_Exists())
        return nullptr;
    pmRenderTargetRequest request = {};
    request.params.width = pmTarget_GetRenderWidth(target);
    request.params.height = pmTarget_GetRenderHeight(target);
    request.params.colourCount = 1;
    request.params.colourFormats[0] = params->colourFormats[0];
    for (int i = 1; i < 4; ++i)
        request.params.colourFormats[i] = pmTextureFormat_None;
    request.params.depthFormat = pmTextureFormat_None;
    request.levels[0] = 1;
    pmRenderTargetSet set = {};
    if (pmRenderTargetPool_Acquire(&set, &request) != 0 || set.textures[0] == nullptr)
    {
        ++s_water.copyFailures;
        crLog_ErrorRepeated(s_water.copyFailures, "gfxWater::CopySceneColour failed acquiring a render target. Water "
                                                  "refraction will not work this frame.");
        for (pmTexture* texture : set.textures)
            if (texture != nullptr)
                pmRenderTargetPool_Release(texture);
        return nullptr;
    }
    s_water.sceneCopy = set.textures[0];
    // After a failed copy the texture would hold old contents; releasing it also clears the
    // pointer, so the caller gets null.
    if (!pmTarget_CopyColorToTexture(target, 0, s_water.sceneCopy))
        ReleaseTarget(&s_water.sceneCopy);
    return s_water.sceneCopy;
}

void EndFrame()
{
    // Released before the quality test because the copy serves refraction, which exists with
    // reflections off too.
    ReleaseTarget(&s_water.sceneCopy);
    s_water.reflectionEmpty = false;
    if (!s_water.started || s_water.reflectionsQuality == 0)
        return;
    ReleaseTarget(&s_water.reflectionDepth);
    ReleaseTarget(&s_water.reflectionColour);
    if (s_water.reflectionViewport != nullptr)
    {
        // Detaches the textures from the lasting viewport, since the pool may give them to someone
        // else once they are returned.
        pmTarget* target = pmViewport_GetTarget(s_water.reflectionViewport);
        pmTarget_SetColorTexture(target, nullptr, 0);
        pmTarget_SetDepthStencilTexture(target, nullptr);
    }
}

const char* PassShaderName(const gfxShinyWaterSettings* settings, int32_t pass)
{
    if (settings != nullptr && settings->Implementation == gfxShinyWaterSettings::ShinyWater)
        return "water_Stream";
    return pass == 0 ? "water" : "water_lake";
}

// Binds shader, declaration, states and the constants shared by a whole pass, 0 for rivers and any
// other number for lakes. The draw functions change just what differs between surfaces, so this
// has to run before them in each pass. Missing environment, stage or ocean settings fall back to
// neutral values.
void SetupPass(int32_t pass)
{
    const gfxShinyWaterSettings* shiny = s_water.shinySettings;
    const bool isShiny = shiny != nullptr && shiny->Implementation == gfxShinyWaterSettings::ShinyWater;
    pmWriteMask_Set(0xF, 0);
    pmShader_SetCurrent(s_water.shaders[isShiny ? 2 : (pass == 0 ? 0 : 1)]);
    pmVertexDecl_Set(s_water.decl);
    const gfxOceanSettings* ocean = s_water.oceanSettings;
    gfxEnvironment* environment = gfxEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetCurrentStage() : nullptr;
    SetFloat(kSymSunShininess, stage != nullptr ? 0.01f * stage->SunSettings.specularPower : 0.0f);
    SetFloat(kSymSunStrength, stage != nullptr ? 0.001f * stage->SunSettings.specularStrength : 0.0f);
    // Despite the symbol's name, the shader is given the reciprocal of the depth. This default for
    // a depth of 30, like the water colour below, is replaced by SetSurfaceConstants before a
    // surface draws.
    SetFloat(kSymMaxVisibleDepth, 1.0f / 30.0f);
    SetFloat(kSymReflectionHeight, ocean != nullptr ? ocean->ReflectionHeight : 0.0f);
    SetFloat(kSymReflectionAmbientBoost, ocean != nullptr ? ocean->ReflectionAmbientBoost : 0.0f);
    SetFloat(kSymReflectionLightBoost, ocean != nullptr ? ocean->ReflectionLightBoost : 0.0f);
    gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    const maVector4D sun = planet != nullptr ? planet->GetSunDirection() : maVector4D(0.0f, 1.0f, 0.0f, 0.0f);
    SetVector(kSymSunVec, sun.x, sun.y, sun.z, sun.w);
    const maVector4D sunColour = stage != nullptr ? stage->SunSettings.SunColor : maVector4D(1.0f, 1.0f, 1.0f, 1.0f);
    SetVector(kSymSunColor, sunColour.x, sunColour.y, sunColour.z, sunColour.w);
    SetVector(kSymWaterColour, s_water.waterColour[0], s_water.waterColour[1], s_water.waterColour[2],
              s_water.waterColour[3]);
    pmDepthStencilState_Set(&k_waterDepthStencil);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmSamplerState_Set(&pmSamplerState_LinearBorder, 1);
    // Runs once a pass, so a full Render moves the clock by 0.03 times the frame step: a step of
    // 0.02 adds 0.0003 for the rivers and again for the lakes, 0.0006 in all.
    s_water.waterTime += 0.015f * s_water.frameStep;
    pmViewport* main = s_water.mainViewport != nullptr ? s_water.mainViewport : pmViewportStack_GetTop();
    if (main != nullptr)
    {
        // The fourth row holds the camera's translation, which is its position in the world.
        const maMatrix4x4& camera = pmViewport_GetCameraMatrix(main);
        SetVector(kSymViewPosition, camera.m[3][0], camera.m[3][1], camera.m[3][2], 1.0f);
    }
    SetTexture(kSymReflectionMap, GetReflectionTexture(), &pmSamplerState_LinearBorder);
    SetTexture(kSymDudvMap, s_water.dudvMap, &pmSamplerState_LinearWrap);
    SetTexture(kSymNormalMap, s_water.normalMap, &pmSamplerState_LinearWrap);
    SetTexture(kSymEnvironmentMap, planet != nullptr ? planet->GetReflectionTexture() : nullptr,
               &pmSamplerState_LinearWrap);
    SetFloat(kSymTime, s_water.waterTime);
    if (shiny == nullptr)
        return;
    SetFloat(kSymDistantNormalFlattening, shiny->DistanceNormalFlattening);
    SetFloat(kSymMinimumReflectance, shiny->MinimumReflectance);
    SetFloat(kSymMaximumReflectance, shiny->MaximumReflectance);
    SetFloat(kSymSunSpecularExponent, shiny->SunSpecularExponent);
    SetFloat(kSymSunSpecularIntensity, shiny->SunSpecularIntensity);
    if (!isShiny)
        return;
    // The constants from here on are sent just for the ShinyWater implementation; the ones above
    // go to whichever shader is set as long as there are shiny settings.
    SetFloat(kSymOneOverVisibleDepth, OneOverDepth(shiny->VisibleDepth));
    const maVector4D& deep = shiny->DeepWaterColour;
    SetVector(kSymDeepWaterColour, deep.x, deep.y, deep.z, deep.w);
    SetFloat(kSymFakeFresnelExponent, shiny->FakeFresnelExponent);
    SetFloat(kSymReflectionScatter, shiny->ReflectionScatterStrength);
    SetFloat(kSymRefractionScatter, shiny->RefractionScatterStrength);
    SetFloat(kSymOneOverScatterAttenuation, OneOverDepth(shiny->ScatterAttenuationDistance));
}

// Draws the surfaces into the current target. The stencil must be 0 wherever water may appear,
// because k_waterDepthStencil passes nowhere else. It does not release the frame's textures;
// EndFrame does.
void Render(pmTexture* refractionTexture, pmTexture* depthTexture)
{
    s_water.lastDraws = 0;
    if (!s_water.started || !s_water.visible || s_water.decl == nullptr)
        return;
    // Without the scene's copy and depth the surfaces are opaque: a depth of 0 is nothing below.
    pmTexture* none = pmTextureDefaults_GetBlackTransparent();
    // Refraction needs both the colour and the depth. With one of them missing, neither is used.
    const bool refraction = refractionTexture != nullptr && depthTexture != nullptr;
    SetTexture(kSymRefractionMap, refraction ? refractionTexture : none, &pmSamplerState_LinearMipPointWrap);
    SetTexture(kSymDepthTexture, refraction ? depthTexture : none, &pmSamplerState_LinearMipPointWrap);
    const pmVisibilityVolume* volume = MainVolume();
    // Both passes draw the surfaces on the ground: rivers and lakes alike.
    RefreshLakeDepths();
    // The surfaces are seen from either side.
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // The passes' own sampling ends with them.
    const pmSamplerStateKeeper samplers(0, 2);
    // Rivers go first, and the stencil gives a pixel to the first water drawn over it, so at a
    // river mouth the river's pixels win over the lake's.
    SetupPass(0);
    for (const WaterMesh& mesh : s_water.meshes)
        if (mesh.river)
            DrawRiver(mesh, volume);
    SetupPass(1);
    for (const WaterMesh& mesh : s_water.meshes)
        if (!mesh.river)
            DrawLake(mesh, volume);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
}

// EndFrame has to follow Render, since the draws still read the reflection texture and the scene
// copy that it returns to the pool.
void RenderFrame(pmTexture* refractionTexture, pmTexture* depthTexture)
{
    s_water.lastDraws = 0;
    if (!s_water.started || !s_water.visible)
        return;
    Render(refractionTexture, depthTexture);
    EndFrame();
}

void ApplyShipReflectionColour()
{
    SetFloat(kSymShipReflectionColour,
             s_water.oceanSettings != nullptr ? s_water.oceanSettings->ShipReflectionColorMultiplier : 1.0f);
}

// Draw calls of the last Render, not surfaces: one for each river segment in view and one for each
// fan of a lake in view.
uint32_t GetLastDrawCount() { return s_water.lastDraws; }
void SetCullingEnabled(bool enabled) { s_water.culling = enabled; }

// Replaces the level's water; null just removes it. The meshes keep pointers into the given water,
// so call this with null before that water is destroyed. The counts are taken before the device
// test, so they are right without one as well.
void SetLevelWater(const gfxLevelWater* water)
{
    const coMemoryPoolScope pool(coMemoryPoolType_WaterBodies);
    DropMeshes();
    s_water.surfaceCount = water != nullptr ? water->GetSurfaceCount() : 0;
    s_water.surfaceHeightSum = water != nullptr ? water->GetSurfaceHeightSum() : 0.0f;
    if (water == nullptr || !HasDevice())
        return;
    for (const gfxWaterSurface* surface : water->GetRivers())
        AddMesh(surface, true, static_cast<const gfxRiver*>(surface)->vertices);
    for (const gfxWaterSurface* surface : water->GetWaterBodies())
        AddMesh(surface, false, static_cast<const gfxWaterBody*>(surface)->vertices);
}

void SetMainViewport(pmViewport* viewport) { s_water.mainViewport = viewport; }
// The step is used at the next SetupPass and kept until changed, so a paused game has to set 0 to
// stop the waves.
void SetFrameTimeStep(float seconds) { s_water.frameStep = seconds; }
float GetWaterTime() { return s_water.waterTime; }

void ResetTime()
{
    s_water.waterTime = 0.0f;
    s_water.frameStep = 0.0f;
    gfxOcean::ResetTime();
}

bool HasReflectionTargets() { return s_water.reflectionColour != nullptr || s_water.reflectionDepth != nullptr; }

// Null when reflections are on but no target was acquired this frame. Transparent black stands for
// "nothing reflected", both with quality 0 and with an empty mirrored pass.
pmTexture* GetReflectionTexture()
{
    if (s_water.reflectionsQuality == 0 || s_water.reflectionEmpty)
        return pmTextureDefaults_GetBlackTransparent();
    return s_water.reflectionColour;
}

// Maps a height y to 2 * height - y and leaves x and z alone: with a mirror height of 3, a point
// at 5 goes to 1 and a point at 3 stays. The offset sits in the fourth row, where this matrix type
// keeps its translation.
maMatrix4x4 MakeReflectionMirror(float height)
{
    maMatrix4x4 mirror = maMatrix4x4_Identity;
    mirror.m[1][1] = -1.0f;
    mirror.m[3][1] = 2.0f * height;
    return mirror;
}

// The shader multiplies by this in place of dividing. A depth of 20 gives about 0.05, and a depth
// of 0 gives about 8388608 and not infinity.
float OneOverDepth(float depth) { return 1.0f / (depth + k_depthEpsilon); }

float OneOverVisibleDepth(const gfxShinyWaterSettings* settings, float ownMaxVisibleDepth)
{
    const bool global = settings != nullptr && settings->UseGlobalVisibleDepth;
    return OneOverDepth(global ? settings->VisibleDepth : ownMaxVisibleDepth);
}

int32_t GetSurfaceCount() { return s_water.surfaceCount; }
float GetSurfaceHeightSum() { return s_water.surfaceHeightSum; }

std::vector<std::string> DebugPageLines()
{
    std::vector<std::string> lines;
    char text[96];
    const float height = s_water.oceanSettings != nullptr ? s_water.oceanSettings->ReflectionHeight : 0.0f;
    std::snprintf(text, sizeof(text), "Water reflection height: %f", double(height));
    lines.emplace_back(text);
    if (s_water.surfaceCount > 0)
    {
        // The suggestion is the mean height of the level's surfaces, for example 7.5 for four
        // surfaces with a sum of 30. The count test above keeps the division from meeting 0.
        std::snprintf(text, sizeof(text), "Suggested water reflection height: %f",
                      double(s_water.surfaceHeightSum / float(s_water.surfaceCount)));
        lines.emplace_back(text);
    }
    return lines;
}

// Points into the shared state, four floats in x, y, z, w order, so a later SetWaterColour shows
// through a pointer already handed out.
const float* GetWaterColour() { return s_water.waterColour; }

void SetWaterColour(const maVector4D& colour)
{
    s_water.waterColour[0] = colour.x;
    s_water.waterColour[1] = colour.y;
    s_water.waterColour[2] = colour.z;
    s_water.waterColour[3] = colour.w;
}

const gfxShinyWaterSettings* GetShinySettings() { return s_water.shinySettings; }
const gfxOceanSettings* GetOceanSettings() { return s_water.oceanSettings; }
} // namespace gfxWater
