/*
 * Runs a level's outdoor surroundings: sky dome, sun, fog, lighting, terrain, city, sea, lakes and
 * weather. LoadSettings picks a database record and SelectStage points m_stage at that record's
 * first stage; nearly everything else reads these two, so they come first. Initialise then adds
 * the texture pack, the sky and the weather, while the city and the lakes load through calls
 * repeated until they stop returning true. During a frame, SetupFrameLighting hands sun and fog to
 * the light manager, and the lighting setters rewrite one shared set of shader symbols, so the
 * last setter called decides how the next models are lit. The sky dome lives in a single static
 * record, whose shader and map the sun's occlusion query borrows.
 */
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Graphics/Environmental/GFX_DefaultGround.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Environmental/GFX_LensFlare.h"
#include "Graphics/Environmental/GFX_Weather.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Sequences/AI_CutsceneManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "FileIO/FI_Wad.h"
#include "UTL_XmlElement.h"
#include "Memory/MEM_PoolTable.h"
#include "StandardGame/CS_SequenceData.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TestFramework.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Debugging/CR_Debug.h"
#include "DeferredShading/SL_SceneShadows.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Cameras/GFX_CutsceneCamera.h"
#include "Cityscape/Renderer/SL_CityScapeCull.h"
#include "Graphics/Environmental/GFX_CityScape.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/Environmental/GFX_LevelTerrain.h"
#include "Terrain/SL_Terrain.h"
#include "Terrain/Collision/SL_TerrainCullRecords.h"
#include "Graphics/GFX_MissionLights.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/Simulation/ME_MetagameRecords.h"
#include "Metagame/State/ME_MissionFile.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "Profiling/CR_Profiler.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

namespace
{
// Searched first by LoadSettings; kFolder is tried when this folder yields neither the named
// record nor "default".
constexpr const char* kPlatformFolder = "global/environment_win32/";
constexpr const char* kWaterBodiesWad = "wads/waterbodies.wad.w32";
constexpr const char* kFolder = "global/environment/";

// The record at folder + name when it is a level environment record.
const gfxLevelEnvironmentSettings* PeFind(const char* folder, const char* name)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (objects == nullptr || name == nullptr)
        return nullptr;
    // The name may carry a subfolder of its own: "planes/x" gives
    // "global/environment_win32/planes/x".
    const std::string path = std::string(folder) + name;
    dbNamedObject* object = objects->FindObjectByPath(path.c_str());
    // The type test is what makes the cast below valid: a path can lead to a database object of
    // another type, and that counts as not found.
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(gfxLevelEnvironmentSettings::GetStaticObjectType()))
        return nullptr;
    return static_cast<const gfxLevelEnvironmentSettings*>(object);
}

// Looks the symbol up by name on each call, so no id has to be kept across a restart of the symbol
// table. Before the table is started, or for a name without a valid id, the value is dropped
// silently.
void PeSetVector(const char* name, const maVector4D& v)
{
    if (!pmShaderSymbols_IsStarted())
        return;
    const pmShaderSymbolId id = pmShaderSymbols_GetId(name);
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, v.x, v.y, v.z, v.w);
}

// A scalar symbol is written as a vector with the value in x and zeros after it.
void PeSetFloat(const char* name, float value) { PeSetVector(name, maVector4D(value, 0.0f, 0.0f, 0.0f)); }

maVector4D PeScaled(const maVector4D& v, float s) { return maVector4D(v.x * s, v.y * s, v.z * s, v.w * s); }

maVector3D PeXYZ(const maVector4D& v) { return maVector3D(v.x, v.y, v.z); }

// The sky map is read round the dome's longitude (u wraps) and from the zenith down (v clamps); set
// with the map, never the sampling the unit held from the draw before (a clamped or white-bordered
// sampler there drew the seam at the dome's back as a bright upright band).
const pmSamplerState& SkyDomeSampler()
{
    // Built once, on the first call, and shared afterwards. It has to be static because callers
    // pass its address on to the symbol code.
    static const pmSamplerState sampler = [] {
        pmSamplerState state = pmSamplerState_LinearWrap;
        state.addressV = 2;
        return state;
    }();
    return sampler;
}

void SkyDomeSetMap(pmShaderSymbolId id, pmTexture* sky)
{
    pmShaderSymbolId_SetTextureWithSampler(id, sky, &SkyDomeSampler());
}
} // namespace

// ---------------------------------------------------------------------------
namespace
{
// The sun's sphere: a unit sphere of 8 bands of 12 segments as a triangle list.
std::vector<maVector3D> SunSphereTriangles()
{
    // 8 bands x 12 segments x 6 corners make 576 vertices. At the two poles one triangle of each
    // cell collapses to a line and covers nothing, which does no harm as both queries draw the
    // same list.
    constexpr int32_t kBands = 8, kSegments = 12;
    const auto point = [](int32_t band, int32_t segment) {
        // Theta runs from the top pole (0) to the bottom one (pi), phi once round the y axis. Band
        // 4 is therefore the equator: theta is pi / 2, and y is 0 but for rounding.
        const float theta = float(band) / float(kBands) * 3.14159265f;
        const float phi = float(segment) / float(kSegments) * 6.2831853f;
        return maVector3D(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    std::vector<maVector3D> triangles;
    for (int32_t band = 0; band < kBands; ++band)
        for (int32_t segment = 0; segment < kSegments; ++segment)
        {
            const maVector3D a = point(band, segment), b = point(band + 1, segment);
            const maVector3D c = point(band + 1, segment + 1), d = point(band, segment + 1);
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
    return triangles;
}
} // namespace

// Measures how much of the sun can be seen by drawing one sphere twice, once without and once with
// the depth test, and comparing the two pixel counts. Render issues the pair and Update reads it
// on a later call. The constructor makes the queries and the sphere's buffer up front, so neither
// step creates anything during a frame.
gfxSunOcclusionQuery::gfxSunOcclusionQuery()
{
    m_queryUnoccluded = pmQuery_Create(pmQueryType_Occlusion);
    m_queryVisible = pmQuery_Create(pmQueryType_Occlusion);
    const std::vector<maVector3D> triangles = SunSphereTriangles();
    // A single position of three floats, matching the maVector3D array that fills the buffer.
    pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
    m_sphereDecl = pmVertexDecl_Create(components, 1, false);
    m_sphere = pmVertexBuffer_CreateFromData(int32_t(triangles.size() * sizeof(maVector3D)), triangles.data());
    m_sphereVertexCount = uint32_t(triangles.size());
}

gfxSunOcclusionQuery::~gfxSunOcclusionQuery()
{
    pmQuery_Destroy(m_queryVisible);
    pmQuery_Destroy(m_queryUnoccluded);
    if (m_sphere != nullptr)
        pmVertexBuffer_Destroy(m_sphere);
    if (m_sphereDecl != nullptr)
        pmVertexDecl_Destroy(m_sphereDecl);
}

// Tests a sphere against the viewport's six planes, whose normals point inwards. It is rejected
// once it lies wholly behind one plane, more than its radius away. The test errs towards true: a
// sphere just outside a corner of the frustum can still pass. A viewport without planes counts as
// not seeing it.
bool gfxSunOcclusionQuery::SphereInView(pmViewport* viewport, const maVector3D& centre, float radius, float farClip)
{
    const maPlane* planes = pmVisibilityVolume_GetPlanes(pmViewport_GetVisibilityVolume(viewport));
    if (planes == nullptr)
        return false;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    const maVector3D forward(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
    const maVector3D eye(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    const auto dot = [](const maVector3D& a, const maVector3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    for (int32_t i = 0; i < 6; ++i)
    {
        // A copy, because the far plane's distance is changed below and the viewport's own planes
        // must stay as they are. Example: eye at the origin, farClip 1000, centre 995 ahead. The
        // moved plane gives -995 + 1000 = 5, so the sphere passes even where the viewport's own
        // far plane would have cut it off.
        maPlane plane = planes[i];
        // The far plane faces back along the view: it moves to the given distance.
        if (dot(plane.normal, forward) < -0.99f)
            plane.d = dot(forward, eye) + farClip;
        if (dot(plane.normal, centre) + plane.d < -radius)
            return false;
    }
    return true;
}

// Places the sphere along the sun's direction from the camera and issues both queries. It draws
// with the sky dome's shader, so nothing is issued until the dome exists. On the way the
// projection, matrix stack, write mask and depth state are changed, and all four are set again
// before the end.
void gfxSunOcclusionQuery::Render(const maVector4D& sun, const gfxSunSettings& settings, pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    const maMatrix4x4& camera = pmViewport_GetCameraMatrix(viewport);
    // Five units short of the far clip distance, so the sphere's centre stays in front of the far
    // plane used for this draw.
    const float distance = settings.SunFarClip - 5.0f;
    const maVector3D centre(camera.m[3][0] + sun.x * distance, camera.m[3][1] + sun.y * distance,
                            camera.m[3][2] + sun.z * distance);
    // Stored before the early returns, so that Update reports 0 as soon as the sun leaves the view
    // even though no new query was issued.
    m_sunInView = SphereInView(viewport, centre, settings.SunRadius, settings.SunFarClip);
    if (!m_sunInView || m_sphere == nullptr || m_queryUnoccluded == nullptr || m_queryVisible == nullptr)
        return;
    pmShader* shader = gfxSkyDome_GetShader();
    if (shader == nullptr)
        return;
    // The camera's field of view over the sun's depth range.
    const maProjection own = pmViewport_GetProjectionParams(viewport);
    // Kept apart from "own", which is needed unchanged at the end to put the viewport back.
    maProjection projection = own;
    // The edges are measured at the near distance, so moving that distance means scaling them by
    // the same ratio to keep the field of view. Example: near 1 with right 0.5, moved to near 10,
    // gives right 5, and 5 / 10 is still 0.5. A near distance of 0 would divide by zero, so the
    // edges then stay as they are.
    const float scale = own.near > 0.0f ? settings.SunNearClip / own.near : 1.0f;
    projection.left *= scale;
    projection.right *= scale;
    projection.bottom *= scale;
    projection.top *= scale;
    projection.near = settings.SunNearClip;
    projection.far = settings.SunFarClip;
    pmViewport_SetProjection(viewport, projection);
    maMatrix4x4 world = maMatrix4x4_Identity;
    // The mesh has radius 1, so the diagonal turns it into a sphere of SunRadius, the same radius
    // the view test used.
    world.m[0][0] = world.m[1][1] = world.m[2][2] = settings.SunRadius;
    world.m[3][0] = centre.x;
    world.m[3][1] = centre.y;
    world.m[3][2] = centre.z;
    pmMatrixStack_PushSetMatrix(&world);
    // Colour writes are off: the two draws exist to be counted and must leave no mark on the
    // picture.
    pmWriteMask_Set(0, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    pmShader_SetCurrent(shader);
    if (pmTexture* sky = gfxSkyDome_GetSkyTexture(); sky != nullptr && pmShaderSymbols_IsStarted())
        SkyDomeSetMap(pmShaderSymbols_GetId("EnvironmentMap"), sky);
    pmVertexDecl_Set(m_sphereDecl);
    pmVertexBuffer_SetToStream(m_sphere, 0, 0, -1);
    // The first draw ignores depth, so it counts the sphere's pixels on screen whatever stands in
    // front. This is the denominator in Update.
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmQuery_Begin(m_queryUnoccluded);
    pmDraw_Vertices(pmPrimitive_TriangleList, 0, m_sphereVertexCount);
    pmQuery_End(m_queryUnoccluded);
    // The second draw is tested against the depth already in the buffer, so it counts what the
    // scene leaves uncovered. It must come after the geometry that can hide the sun. Neither draw
    // writes depth, or the first sphere would hide the second.
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmQuery_Begin(m_queryVisible);
    pmDraw_Vertices(pmPrimitive_TriangleList, 0, m_sphereVertexCount);
    pmQuery_End(m_queryVisible);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmWriteMask_Set(0xF, 0);
    pmMatrixStack_PopMatrix();
    // The viewport's own projection goes back before anything else is drawn with it; otherwise
    // later draws would keep the sun's near and far distances.
    pmViewport_SetProjection(viewport, own);
    // Set once both queries have ended, so Update never asks for results of a pair that was not
    // issued.
    m_issued = true;
}

// Turns the last pair of counts into a visibility from 0 to 1. Example: 300 visible of 1200
// unoccluded pixels gives 0.25. The counts are kept when no new pair was issued, but a sun out of
// view, or either count at 0, gives 0; that test also keeps the division from meeting a zero.
void gfxSunOcclusionQuery::Update()
{
    if (m_issued)
    {
        m_unoccluded = pmQuery_GetResult(m_queryUnoccluded);
        m_visible = pmQuery_GetResult(m_queryVisible);
        m_issued = false;
    }
    m_visibility = (m_sunInView && m_unoccluded != 0 && m_visible != 0)
                       ? std::min(1.0f, float(double(m_visible) / double(m_unoccluded)))
                       : 0.0f;
}

// Does nothing until CreateSunOcclusionQuery has run and a stage is chosen. The sun is placed for
// whichever viewport is on top of the stack at this moment.
void gfxPlanetEnvironment::RenderSunOcclusion()
{
    if (m_sunOcclusion == nullptr || m_stage == nullptr)
        return;
    m_sunOcclusion->Render(GetSunDirection(), m_stage->SunSettings, pmViewportStack_GetTop());
}

// Fills a unit dome of 16 rings by 16 columns: 256 vertices and 15 x 15 x 6 = 1350 indices. Both
// vectors are emptied first, so they may be reused. Rendering draws by gfxSkyDome_IndexCount and
// gfxSkyDome_VertexCount, so a change to the loops here has to be carried into those two
// constants.
void gfxSkyDome_BuildMesh(std::vector<maVector3D>* vertices, std::vector<uint16_t>* indices)
{
    vertices->clear();
    indices->clear();
    vertices->reserve(gfxSkyDome_VertexCount);
    indices->reserve(gfxSkyDome_IndexCount);
    for (int32_t i = 0; i < 16; ++i)
        for (int32_t j = 0; j < 16; ++j)
        {
            // Ring 15 reaches 1.8849558 radians, which is 108 degrees from the zenith. The dome
            // thus ends 18 degrees below the horizon, leaving no gap at eye level.
            // gfxSkyDome_SkyTexel spreads its rows over the same 108 degrees.
            const float theta = (float(i) / 15.0f) * 1.8849558f;
            // Column 15 comes round to the same place as column 0, which closes the dome without
            // indices that wrap.
            const float phi = (float(j) / 15.0f) * -6.2831855f;
            vertices->push_back(
                maVector3D(std::sin(phi) * std::sin(theta), std::cos(theta), std::cos(phi) * std::sin(theta)));
        }
    // Starts at ring 1 because each ring is joined to the one above it. Example: r = 1, j = 0
    // gives the triangles 0, 1, 16 and 16, 1, 17.
    for (int32_t r = 1; r < 16; ++r)
    {
        const int32_t base = 16 * r;
        for (int32_t j = 0; j < 15; ++j)
        {
            const int32_t triangles[6] = {base + j - 16, base + j - 15, base + j, base + j, base + j - 15, base + j + 1};
            for (int32_t index : triangles)
                indices->push_back(uint16_t(index));
        }
    }
}

namespace
{
// What the dome draws with. The declaration, buffers and, when ownsShader is set, the shader
// belong to it; sky and reflection are borrowed and must outlive their use here. Symbol ids stay
// at -1 until looked up, and the draw skips a negative one.
struct gfxSkyDomeResources
{
    pmVertexDecl* decl = nullptr;
    pmVertexBuffer* vertices = nullptr;
    pmIndexBuffer* indices = nullptr;
    pmShader* shader = nullptr;
    bool ownsShader = false;
    pmTexture* sky = nullptr;
    pmTexture* reflection = nullptr;
    pmShaderSymbolId zfar = -1;
    pmShaderSymbolId view = -1;
    pmShaderSymbolId environmentMap = -1;
};
gfxSkyDomeResources s_skyDome;

// Packs a colour with red in the highest byte and a full alpha in the lowest. Parts outside 0 to 1
// are clamped, so bright light colours saturate instead of spilling into the next byte. Example:
// (1, 0.5, 0) becomes 0xFF8000FF.
uint32_t SkyPack(float r, float g, float b)
{
    const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | 0xFFu;
}
} // namespace

uint32_t gfxSkyDome_SkyTexel(const gfxStageSettings& stage, uint32_t, uint32_t y)
{
    // Angle from the zenith of the row's centre, as a share of the horizon's 90 degrees.
    const float angle = (float(std::min(y, gfxSkyDome_SkyHeight - 1)) + 0.5f) / float(gfxSkyDome_SkyHeight) * 108.0f;
    // Rows from 90 to 108 degrees clamp to 1 and take the pure fog colour.
    const float t = std::clamp(angle / 90.0f, 0.0f, 1.0f);
    // A smoothstep, flat at both ends, so no edge shows at the zenith or the horizon. Example: 45
    // degrees gives t = 0.5 and k = 0.5; 22.5 degrees gives t = 0.25 and k = 0.0625 x 2.5 = 0.156.
    const float k = t * t * (3.0f - 2.0f * t);
    const maVector4D& top = stage.LightSettings.LightAmbient;
    const maVector4D& fog = stage.FogSettings.FogColor;
    return SkyPack(top.x + (fog.x - top.x) * k, top.y + (fog.y - top.y) * k, top.z + (fog.z - top.z) * k);
}

pmTexture* gfxSkyDome_MakeSkyTexture(const char* name, const gfxStageSettings& stage)
{
    std::vector<uint32_t> texels(size_t(gfxSkyDome_SkyWidth) * gfxSkyDome_SkyHeight);
    for (uint32_t y = 0; y < gfxSkyDome_SkyHeight; ++y)
        for (uint32_t x = 0; x < gfxSkyDome_SkyWidth; ++x)
            texels[size_t(y) * gfxSkyDome_SkyWidth + x] = gfxSkyDome_SkyTexel(stage, x, y);
    pmTexture* texture = pmTexture_Create2D(name, gfxSkyDome_SkyWidth, gfxSkyDome_SkyHeight, 1, 1);
    if (texture != nullptr)
        pmTexture_FillFromRGBA(texture, texels.data());
    return texture;
}

// Builds the dome's mesh and looks up its shader and symbols. False means that some part is
// missing; the parts that were made stay in the static record, so gfxSkyDome_Destroy is due in
// that case too. Both textures stay the caller's.
bool gfxSkyDome_Create(pmTexture* sky, pmTexture* reflection)
{
    // Must come before the textures are stored, since it resets the whole record. It also lets the
    // function be called twice without leaking the first mesh.
    gfxSkyDome_Destroy();
    s_skyDome.sky = sky;
    s_skyDome.reflection = reflection;
    std::vector<maVector3D> vertices;
    std::vector<uint16_t> indices;
    gfxSkyDome_BuildMesh(&vertices, &indices);
    pmVertexComponent components[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
    s_skyDome.decl = pmVertexDecl_Create(components, 1, false);
    s_skyDome.vertices =
        pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(maVector3D)), vertices.data());
    s_skyDome.indices = pmIndexBuffer_CreateFromData(int32_t(indices.size()), pmIndexType_16Bit, indices.data());
    // The game loads its shaders at start-up; without them (tools, tests) the dome loads its own.
    s_skyDome.shader = pmShader_Find("skydome");
    if (s_skyDome.shader == nullptr)
    {
        s_skyDome.shader = pmShader_Load("skydome");
        // Remembered so that a shader found already loaded, which others share, is never destroyed
        // with the dome.
        s_skyDome.ownsShader = s_skyDome.shader != nullptr;
    }
    if (pmShaderSymbols_IsStarted())
    {
        s_skyDome.zfar = pmShaderSymbols_GetId("zfar");
        s_skyDome.view = pmShaderSymbols_GetId("mViewMatrix");
        s_skyDome.environmentMap = pmShaderSymbols_GetId("EnvironmentMap");
    }
    return s_skyDome.decl != nullptr && s_skyDome.vertices != nullptr && s_skyDome.indices != nullptr &&
           s_skyDome.shader != nullptr;
}

// Places the unit dome round the camera. Example: at 90 degrees c is 0 and s is 1, so the dome's
// +x side ends up facing -z. Only the camera's position is used, not its orientation, so the sky
// stays put when the view turns.
maMatrix4x4 gfxSkyDome_WorldMatrix(const maMatrix4x4& camera, float farClip, float height, float rotation)
{
    // Keeps the dome inside the far plane: a far distance of 10000 gives a radius of 8000.
    // gfxSkyDome_Render sends the same product as "zfar", so the two factors have to change
    // together.
    const float scale = farClip * 0.8f;
    const float radians = rotation * 3.14159265f / 180.0f;
    const float c = rotation != 0.0f ? std::cos(radians) : 1.0f;
    const float s = rotation != 0.0f ? std::sin(radians) : 0.0f;
    // Row vectors: scale, turn about y, then move to the camera lifted by the skybox height.
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = c * scale;
    m.m[0][2] = -s * scale;
    m.m[1][1] = scale;
    m.m[2][0] = s * scale;
    m.m[2][2] = c * scale;
    m.m[3][0] = camera.m[3][0];
    m.m[3][1] = camera.m[3][1] + height;
    m.m[3][2] = camera.m[3][2];
    return m;
}

// Draws the dome at the camera, or nothing while the mesh or the shader is missing. The camera
// matrix passed in supplies the position, while height and rotation (in degrees) come from the
// level's record.
void gfxSkyDome_Render(const maMatrix4x4& camera, float farClip, float height, float rotation)
{
    if (s_skyDome.shader == nullptr || s_skyDome.vertices == nullptr || s_skyDome.indices == nullptr)
        return;
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    // Tested against depth but not written: whatever is already drawn in front covers the sky, and
    // the sky leaves the depth buffer as it found it.
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmShader_SetCurrent(s_skyDome.shader);
    if (s_skyDome.zfar >= 0)
        pmShaderSymbolId_SetFloat(s_skyDome.zfar, farClip * 0.8f);
    if (s_skyDome.environmentMap >= 0)
        SkyDomeSetMap(s_skyDome.environmentMap, s_skyDome.sky);
    const maMatrix4x4 world = gfxSkyDome_WorldMatrix(camera, 1.0f, height, rotation);
    if (s_skyDome.view >= 0)
    {
        // The view of the dome's frame: the inverse of its turned, lifted camera.
        maMatrix4x4 view;
        maMatrix4x4_InvertOrthonormal(&view, world);
        pmShaderSymbolId_SetMatrix(s_skyDome.view, view);
    }
    const maMatrix4x4 placed = gfxSkyDome_WorldMatrix(camera, farClip, height, rotation);
    pmMatrixStack_PushSetMatrix(&placed);
    pmVertexDecl_Set(s_skyDome.decl);
    pmVertexBuffer_SetToStream(s_skyDome.vertices, 0, 0, -1);
    pmIndexBuffer_Set(s_skyDome.indices);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, gfxSkyDome_IndexCount, 0, 0, gfxSkyDome_VertexCount - 1);
    pmMatrixStack_PopMatrix();
    // Depth writing goes back on here; later draws that rely on it would otherwise leave no depth.
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
}

// Frees what the dome made and resets the record, so a second call finds nothing to do. The sky
// and reflection textures are merely forgotten, as their owner destroys them.
void gfxSkyDome_Destroy()
{
    if (s_skyDome.shader != nullptr && s_skyDome.ownsShader)
        pmShader_Destroy(s_skyDome.shader);
    if (s_skyDome.indices != nullptr)
        pmIndexBuffer_Destroy(s_skyDome.indices);
    if (s_skyDome.vertices != nullptr)
        pmVertexBuffer_Destroy(s_skyDome.vertices);
    if (s_skyDome.decl != nullptr)
        pmVertexDecl_Destroy(s_skyDome.decl);
    s_skyDome = gfxSkyDomeResources();
}

// Swaps the maps without rebuilding the mesh. The old textures are not destroyed, and the new ones
// must live until they are swapped again or the dome is destroyed.
void gfxSkyDome_SetTextures(pmTexture* sky, pmTexture* reflection)
{
    s_skyDome.sky = sky;
    s_skyDome.reflection = reflection;
}

pmTexture* gfxSkyDome_GetSkyTexture() { return s_skyDome.sky; }
pmShader* gfxSkyDome_GetShader() { return s_skyDome.shader; }
pmTexture* gfxSkyDome_GetReflectionTexture() { return s_skyDome.reflection; }

// ---------------------------------------------------------------------------
const char* const gfxEnvironmentTexture_Names[gfxEnvironmentTexture_Count] = {
    "skydome", "diffusetone", "speculartone", "clouddensity", "oceanwhitecaps", "oceancolormap", "worldreflection",
    "huesatmood"};

gfxPlanetEnvironment* gfxPlanetEnvironment_Create() { return gfxPlanetEnvironment::CreateInstance(); }

// A plain function so that it can be handed over as a callback. The instance is looked up at each
// call, so a call without an environment or a stage has no effect. It changes the stage and not
// the camera; ApplyClipPlanes passes the value on.
void gfxPlanetEnvironment_SetNearClip(float distance)
{
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (gfxStageSettings* stage = environment->GetStage())
            stage->ZNear = distance;
}

void gfxPlanetEnvironment_SetFarClip(float distance)
{
    if (gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        if (gfxStageSettings* stage = environment->GetStage())
            stage->ZFar = distance;
}

// Registers the clip setters as soon as the object exists. They tolerate a missing stage, so a
// call that comes before the settings are loaded does nothing.
gfxPlanetEnvironment::gfxPlanetEnvironment()
{
    gfxEnvironmentHandOver::SetClipSetters(&gfxPlanetEnvironment_SetNearClip, &gfxPlanetEnvironment_SetFarClip);
}

// Takes everything down in order of dependence: users of a resource go before the resource. Each
// part is released according to what was really made or requested, so an environment that was
// never fully initialised can be destroyed as well.
gfxPlanetEnvironment::~gfxPlanetEnvironment()
{
    gfxDefaultGround_Release();
    gfxSwarmVehicles_ReleaseGroundShadows();
    // The terrain goes first.
    if (m_terrain != nullptr)
    {
        // The singleton is destroyed only while it is still the terrain held here; if it has been
        // replaced elsewhere, the pointer is simply dropped.
        if (gfxLevelTerrain::GetInstance() == m_terrain)
            gfxLevelTerrain::DestroyInstance();
        m_terrain = nullptr;
    }
    // The weather, in every mode: its emitters go back to the effect manager that made them while
    // that manager still exists (a later start would destroy them against another one).
    gfxWeather_Release();
    ReleaseSkyAndTextures();
    m_waterPack.Release();
    // Balances the request made in LoadWaterTexturePack. StartWaterBodies clears the flag once it
    // has released the file itself, so it is not released twice.
    if (m_waterBodiesWadRequested)
        meMissionFile_Release(kWaterBodiesWad);
    m_waterBodiesWadRequested = false;
    // Shut down only when StartWaterBodies started it. This comes before m_levelWater is cleared
    // below, because the water renderer was given a pointer to that object.
    if (m_ownsWater && gfxWater::IsStarted())
        gfxWater::Shutdown();
    m_ownsWater = false;
    // The collision manager lets go of the lakes' and rivers' shapes before they go.
    if (m_waterBodiesStarted)
        if (cnCollisionManager* collision = cnCollisionManager::GetInstance())
            collision->SetupWater(nullptr);
    m_levelWater.Clear();
    DestroyCityScape();
    m_texturePackBase = crString();
    gfxEnvironmentHandOver::Reset();
}

// Frees the sun query, the dome, the sky and the texture pack, and leaves the settings and the
// stage alone. Every pointer and flag is cleared, so it can run on a fresh object and again before
// a restart, as Initialise does.
void gfxPlanetEnvironment::ReleaseSkyAndTextures()
{
    // By what was made, in any mode: a plane view's environment may have been started in full.
    delete m_sunOcclusion;
    m_sunOcclusion = nullptr;
    // The texture is tested as well because gfxSkyDome_Create can fail halfway: m_skyDome is then
    // false, yet the parts already made still need freeing. The dome goes before the sky texture
    // it points to.
    if (m_skyDome || m_skyTexture != nullptr)
        gfxSkyDome_Destroy();
    m_skyDome = false;
    m_packSky = false;
    if (m_skyTexture != nullptr)
        pmTexture_Destroy(m_skyTexture);
    m_skyTexture = nullptr;
    m_reflectionTexture = nullptr;
    for (pmTexture*& texture : m_namedTextures)
        if (texture != nullptr)
        {
            pmTexture_Destroy(texture);
            texture = nullptr;
        }
    m_environmentPack.Release();
}

uint32_t gfxPlanetEnvironment::GetOwnedTextureCount() const
{
    // The named textures of the environment pack, held only by a mission's environment.
    uint32_t count = 0;
    for (const pmTexture* texture : m_namedTextures)
        count += texture != nullptr ? 1u : 0u;
    return count;
}

// Chooses the level's record in a fixed order: the name in the platform folder, "default" there,
// then the name and "default" in the plain folder. The plain folder is read only when the platform
// folder has neither. No record at all is a fatal error. A null name counts as an empty one.
// Callers follow up with SelectStage, which sets the stage to match.
void gfxPlanetEnvironment::LoadSettings(const char* name)
{
    const char* chosen = name != nullptr ? name : "";
    m_defaultSettings = PeFind(kPlatformFolder, "default");
    m_settings = PeFind(kPlatformFolder, chosen);
    if (m_settings == nullptr && m_defaultSettings != nullptr)
    {
        m_settings = m_defaultSettings;
        // Changed along with the record, so that the texture path built below belongs to the
        // record really in use.
        chosen = "default";
    }
    if (m_settings == nullptr && m_defaultSettings == nullptr)
    {
        m_defaultSettings = PeFind(kFolder, "default");
        m_settings = PeFind(kFolder, chosen);
        if (m_settings == nullptr)
        {
            m_settings = m_defaultSettings;
            chosen = "default";
        }
    }
    if (m_settings == nullptr)
        crDebug_FatalError("No level environment settings for %s: neither %s%s nor %s%s, nor \"default\" in either",
                           name != nullptr ? name : "", kPlatformFolder, name != nullptr ? name : "", kFolder,
                           name != nullptr ? name : "");
    // Example: when "default" was chosen the base is "environments/default/environment", to which
    // Initialise adds ".texpack.w32.chunk".
    char base[256];
    std::snprintf(base, sizeof(base), "environments/%s/environment", chosen);
    m_texturePackBase = crString(base);
}

// Settings for a screen that shows a plane outside a mission. It loads the record and the stage
// but no texture pack or sky. Setting m_initialised lets Update run the weather, and
// m_planeScreenMode keeps RenderTerrain from drawing a default ground.
void gfxPlanetEnvironment::LoadPlaneSettings(const char* plane)
{
    m_planeScreenMode = true;
    const std::string name = plane != nullptr ? plane : "";
    // Tries the full name first, then the name without its last character, so "abc1" can fall back
    // to the record "planes/abc". The length check matters for an empty name, where size() - 1
    // would wrap round to a huge number. If the shorter name is missing too, LoadSettings goes on
    // to "default".
    if (PeFind(kPlatformFolder, ("planes/" + name).c_str()) != nullptr)
        LoadSettings(("planes/" + name).c_str());
    else
        LoadSettings(("planes/" + name.substr(0, name.empty() ? 0 : name.size() - 1)).c_str());
    SelectStage();
    m_initialised = true;
}

// Points m_stage at the first entry of the record's stage list; later entries are not used here.
// It is a pointer into that list, so it holds only as long as the list is not resized. A non-null
// m_stage also means that m_settings is set, and the lighting setters rely on this when they check
// the stage alone.
void gfxPlanetEnvironment::SelectStage()
{
    m_stage = nullptr;
    if (m_settings == nullptr)
        return;
    if (m_settings->StageList.empty())
    {
        crLog_Error("No Stage created for level environment settings");
        crDebug_FatalError("Level environment settings %s have no stage", m_settings->GetName());
        return;
    }
    // The record is the database's; the stage is the running copy the scripts and edits change.
    m_stage = const_cast<gfxStageSettings*>(&m_settings->StageList[0]);
    if (m_stage->DepthOfFieldEnabled)
        m_stage->depthOfFieldApplied = true;
    // The angles may now come from another record, so the next GetSunDirection computes afresh.
    m_sunCacheValid = false;
    PublishHandOver();
}

// Copies the sun's direction, the level flags and the shininess values to the hand-over. It runs
// when a stage is chosen, so the sun published is the one of that moment.
void gfxPlanetEnvironment::PublishHandOver()
{
    if (m_settings == nullptr)
        return;
    const maVector4D sun = GetSunDirection();
    gfxEnvironmentHandOver::SetSunDirection(maVector3D(sun.x, sun.y, sun.z));
    gfxEnvironmentHandOver::SetHighAltitudeLevel(m_settings->IsHighAltitudeLevel);
    gfxEnvironmentHandOver::SetSnowTerrainLevel(m_settings->IsSnowTerrainLevel);
    gfxEnvironmentHandOver::SetShipShininess(m_settings->ShininessShips);
    gfxEnvironmentHandOver::SetVehicleShininess(m_settings->ShininessVehicles);
}

void gfxPlanetEnvironment::Initialise()
{
    crLog_Info("Initializing GFX_PlanetEnvironment");
    // One made ahead by the front end is the mission's from here on.
    m_heldForMission = false;
    // Allocations up to the matching PopPool use this pool. A return added in between would have
    // to pop it first.
    coMemoryPools::PushPool(coMemoryPoolType_VisualEffects);
    // A start after a plane view's full start makes its sky and textures again, not beside them.
    ReleaseSkyAndTextures();
    const meGameState* state = meGameState::GetInstance();
    // The mission's record may name the environment it shares (the network maps share their levels').
    const meMissionInfo* mission = state != nullptr ? meMissionInfo::Find(state->GetMissionName()) : nullptr;
    // The mission record's own environment name wins, then the mission's name, and "default" when
    // there is no game state.
    LoadSettings(mission != nullptr && !mission->EnvironmentSettings.empty() ? mission->EnvironmentSettings.c_str()
                 : state != nullptr                                          ? state->GetMissionName()
                                                                             : "default");
    // The sea's sound takes the level's ocean record.
    if (state != nullptr && state->IsSoundEnabled() && m_settings != nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalSound);
        aiSound_SetOcean(&m_settings->Oceaninfo);
        coMemoryPools::PopPool(coMemoryPoolType_GlobalSound);
    }
    SelectStage();
    // The level's texture pack; its named textures are filled when it arrives.
    const std::string pack = std::string(m_texturePackBase.c_str()) + ".texpack.w32.chunk";
    // A missing pack is logged and not fatal: the level then goes on with the sky made from the
    // stage.
    if (!m_environmentPack.Load(pack.c_str()))
        crLog_Error("Missing environment texture pack %s", pack.c_str());
    for (uint32_t i = 0; i < gfxEnvironmentTexture_Count; ++i)
        m_namedTextures[i] = pmTexture_CreateNamed(gfxEnvironmentTexture_Names[i]);
    // Until the pack has arrived the sky is made from the stage; the reflection is the sky.
    if (m_stage != nullptr && pmShaderSymbols_IsStarted())
    {
        m_skyTexture = gfxSkyDome_MakeSkyTexture("skydome", *m_stage);
        // The same texture under a second pointer; m_skyTexture remains the one that is destroyed.
        m_reflectionTexture = m_skyTexture;
        m_skyDome = gfxSkyDome_Create(m_skyTexture, m_reflectionTexture);
    }
    // The size is copied once, with its halves. Example: a width of 8192 gives a half width of
    // 4096.
    if (m_terrain != nullptr)
    {
        m_terrainWidth = m_terrain->GetWidth();
        m_terrainDepth = m_terrain->GetDepth();
        m_terrainHalfWidth = m_terrainWidth * 0.5f;
        m_terrainHalfDepth = m_terrainDepth * 0.5f;
    }
    gfxWeather_Initialise();
    m_initialised = true;
    coMemoryPools::PopPool(coMemoryPoolType_VisualEffects);
}

void gfxPlanetEnvironment::UsePackSky()
{
    if (m_packSky || !m_skyDome || m_settings == nullptr || !m_environmentPack.IsLoaded())
        return;
    // The level's record decides which of the two named maps serves as the sky.
    pmTexture* sky = m_namedTextures[m_settings->Use2DTextureAndModel ? gfxEnvironmentTexture_WorldReflection
                                                                      : gfxEnvironmentTexture_SkyDome];
    if (sky == nullptr || !pmTexture_IsGood(sky))
        return;
    m_packSky = true;
    m_reflectionTexture = sky;
    gfxSkyDome_SetTextures(sky, sky);
}

// ---------------------------------------------------------------------------
namespace
{
// One test shared by the off-screen step and the draw, so both answer to the same conditions. The
// level's record and the game state must both allow the sea, and the water renderer must be
// running and visible.
bool PeOceanOn(const gfxLevelEnvironmentSettings* settings)
{
    const meGameState* state = meGameState::GetInstance();
    return settings != nullptr && settings->Oceaninfo.Enabled && state != nullptr && state->EnableOcean &&
           gfxWater::IsStarted() && gfxWater::IsVisible();
}
} // namespace

void gfxPlanetEnvironment::RenderOceanOffscreen(pmViewport* mainViewport)
{
    if (PeOceanOn(m_settings))
        gfxOcean::RenderOffscreen(mainViewport);
}

void gfxPlanetEnvironment::RenderWater(pmViewport* mainViewport)
{
    if (!PeOceanOn(m_settings))
        return;
    if (pmShaderSymbols_IsStarted())
    {
        const maVector4D sun = GetSunDirection();
        // The shader gets the direction in which the light travels, the opposite of the direction
        // to the sun. A sun overhead, (0, 1, 0), is sent as (0, -1, 0).
        pmShaderSymbolId_SetVector4D(pmShaderSymbols_GetId("g_pmLightDirection0"), -sun.x, -sun.y, -sun.z, 0.0f);
    }
    gfxOcean::Render(mainViewport);
}

// Loads the shared water textures when the level has lakes and rivers or a sea, and does nothing
// otherwise. It also asks for the WAD with the lakes' shapes, which StartWaterBodies waits for, so
// this has to be called first.
void gfxPlanetEnvironment::LoadWaterTexturePack(int32_t poolType)
{
    // Reset even when nothing is loaded, so that StartWaterBodies goes through its steps once more
    // for the new level.
    m_waterBodiesStarted = false;
    const meGameState* state = meGameState::GetInstance();
    if (state == nullptr || m_settings == nullptr)
        return;
    const bool waterBodies = !state->GetLevelLayout().roadRailWaterName.empty();
    if (!waterBodies && !(state->EnableOcean && m_settings->Oceaninfo.Enabled))
        return;
    constexpr const char* kWaterPack = "images/water.texpack.w32.chunk";
    coMemoryPools::PushPool(poolType);
    const bool found = m_waterPack.Load(kWaterPack);
    // The level's water file comes with the water bodies' WAD.
    if (waterBodies && !m_waterBodiesWadRequested)
    {
        meMissionFile_Request(kWaterBodiesWad);
        m_waterBodiesWadRequested = true;
    }
    coMemoryPools::PopPool(poolType);
    if (!found)
        crDebug_FatalError("Missing texture pack for water effects");
}

// Called again and again during loading: true means still waiting, false means done now or done
// before. Once the water pack and the WAD have settled it parses the level's water file, starts
// the water renderer and gives the shapes to the collision manager. A failed file is logged and
// loading goes on without lakes.
bool gfxPlanetEnvironment::StartWaterBodies()
{
    if (m_waterBodiesStarted)
        return false;
    const meGameState* state = meGameState::GetInstance();
    const crString name = state != nullptr ? state->GetLevelLayout().roadRailWaterName : crString();
    utlXmlElement* document = nullptr;
    // The WAD was asked for with the water pack (none without settings).
    if (!name.empty() && m_waterBodiesWadRequested)
    {
        // Finished loading, good or failed (the load's steps run no frames: the packs move here).
        if (m_waterPack.pack != nullptr && !pmTexturePack_IsDone(m_waterPack.pack))
        {
            pmTexturePack_UpdateAll();
            if (!pmTexturePack_IsDone(m_waterPack.pack))
                return true;
        }
        // 0 means still loading, a negative value failed, and a positive one is ready to open.
        const int32_t status = meMissionFile_GetStatus(kWaterBodiesWad);
        if (status == 0)
            return true;
        if (status < 0)
            crLog_Error("IO Error streaming waterbodies.wad");
        else
        {
            const coMemoryPoolScope pool(coMemoryPoolType_SwarmsOthers);
            // The parser's temporary pool is a global, so the old value is saved here and put back
            // after parsing, whether or not the file could be read.
            const int32_t previousXmlPool = utlXml_TemporaryPool;
            utlXml_TemporaryPool = mem_GetCurrentPool();
            const std::string file = std::string(name.c_str()) + "_exportedwaterbodies.xml";
            if (fiOpenWad("wads/waterbodies", false) > 0)
            {
                document = utlXmlElement::CreateFromFile(crString(file.c_str()));
                fiCloseWad();
            }
            if (document == nullptr)
                crLog_Error("XML %s failed to load!\n", file.c_str());
            utlXml_TemporaryPool = previousXmlPool;
        }
        // Released after success and failure alike, because by now the file has been parsed or
        // given up.
        if (m_waterBodiesWadRequested)
            meMissionFile_Release(kWaterBodiesWad);
        m_waterBodiesWadRequested = false;
    }
    const bool ocean = m_settings != nullptr && m_settings->Oceaninfo.Enabled;
    // The renderer is needed for a sea that both the record and the game state allow, or for a
    // parsed water file.
    m_waterStarted = (ocean && state != nullptr && state->EnableOcean) || document != nullptr;
    m_levelWater.Clear();
    m_levelWater.SetSea(ocean, ocean ? m_settings->Oceaninfo.Height : 0.0f);
    if (document != nullptr)
    {
        {
            const coMemoryPoolScope pool(coMemoryPoolType_WaterBodies);
            m_levelWater.LoadDocument(document);
        }
        document->Destroy();
        delete document;
    }
    // The water renderer starts with the level's records and draws the lakes and rivers.
    if (m_waterStarted && m_settings != nullptr && !gfxWater::IsStarted())
    {
        // Started just once, and m_ownsWater records that this object has to shut it down. The
        // renderer keeps working with m_levelWater, which is therefore a member and not a local.
        gfxWater::Startup(state != nullptr && state->EnableOcean, &m_settings->Oceaninfo, &m_settings->ShinyWater);
        gfxWater::SetLevelWater(&m_levelWater);
        m_ownsWater = true;
    }
    crLog_Info("gfxPlanetEnvironment - water: %u lake(s), %u river(s), %s\n",
               unsigned(m_levelWater.GetWaterBodies().size()), unsigned(m_levelWater.GetRivers().size()),
               ocean ? "a sea" : "no sea");
    if (cnCollisionManager* collision = cnCollisionManager::GetInstance())
        collision->SetupWater(&m_levelWater);
    m_waterBodiesStarted = true;
    return false;
}

// Safe to call without a city. The singleton is destroyed inside the pool it was created in, and
// only while it is the one held here.
void gfxPlanetEnvironment::DestroyCityScape()
{
    if (m_cityScape == nullptr)
        return;
    if (gfxCityScape::GetInstance() == m_cityScape)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Cityscape);
        gfxCityScape::DestroyInstance();
        coMemoryPools::PopPool(coMemoryPoolType_Cityscape);
    }
    m_cityScape = nullptr;
}

// ---------------------------------------------------------------------------
void gfxPlanetEnvironment::CreateCityScape(const char* city, int32_t streamPool)
{
    // One city at a time: a second call changes nothing while one is held, and a null or empty
    // name means that the level has none.
    if (m_cityScape != nullptr || city == nullptr || city[0] == 0)
        return;
    if (gfxCityScape::GetInstance() == nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Cityscape);
        gfxCityScape::CreateInstance()->StartLoad(city, streamPool);
        coMemoryPools::PopPool(coMemoryPoolType_Cityscape);
    }
    // Also takes over a city that somebody else created earlier, in which case the name passed in
    // is not loaded.
    m_cityScape = gfxCityScape::GetInstance();
}

// One step of loading the city's WAD, run inside the city's memory pool. True means there is more
// to do; without a city there is nothing to wait for.
bool gfxPlanetEnvironment::StreamCityScape()
{
    if (m_cityScape == nullptr)
        return false;
    coMemoryPools::PushPool(coMemoryPoolType_Cityscape);
    const bool busy = m_cityScape->ProcessCityWad();
    coMemoryPools::PopPool(coMemoryPoolType_Cityscape);
    return busy;
}

// The common gate of the city's culling and drawing methods: until loading has reached the ready
// state they do nothing, so the frame code may call them at any time.
bool gfxPlanetEnvironment::HasDrawableCityScape() const
{
    return m_cityScape != nullptr && m_cityScape->GetState() == gfxCityScape::State_Ready;
}

// Starts the frame's culling and remembers the viewport. The queue methods below read it and
// refuse to run until it has been set, so this call has to come first and the viewport must still
// exist when they run.
void gfxPlanetEnvironment::StartCityScapePrecull(pmViewport* viewport)
{
    if (!HasDrawableCityScape() || viewport == nullptr)
        return;
    crExecutionProfiling_Begin("CityScape_StartPrecull");
    m_cityScape->StartPrecull(viewport);
    m_cityScapeViewport = viewport;
    crExecutionProfiling_End();
}

// Fills in what the view's and the shadows' requests have in common. Callers check that
// m_cityScapeViewport is set, as it is used here without a test. The records are passed as a
// pointer to a member, so they outlive this call.
slCityScapeCullRequest gfxPlanetEnvironment::CityScapeCullRequest(JobBatch* jobBatch)
{
    slCityScapeCullRequest request;
    request.viewport = m_cityScapeViewport;
    request.jobBatch = jobBatch;
    request.frustumData = &m_cityScapeCullView;
    // The vertical field of view of a perspective projection feeds the level-of-detail scale.
    const maProjection& projection = pmViewport_GetProjectionParams(m_cityScapeViewport);
    // Example: top 0.5 at near 1 gives 2 x atan(0.5) = 0.927 radians, about 53 degrees. Doubling
    // the upper half assumes a view that is symmetrical about its centre. In the other cases the
    // request keeps its default.
    if (projection.kind != 1 && projection.near > 0.0f && projection.top > 0.0f)
        request.fieldOfView = 2.0f * std::atan(projection.top / projection.near);
    return request;
}

void gfxPlanetEnvironment::QueueCityScapeCull(JobBatch* jobBatch)
{
    if (QueueCityScapeViewCull(jobBatch))
        QueueCityScapeShadowCull(jobBatch, true);
}

bool gfxPlanetEnvironment::QueueCityScapeViewCull(JobBatch* jobBatch)
{
    if (!HasDrawableCityScape() || m_cityScapeViewport == nullptr || jobBatch == nullptr)
        return false;
    // Record 0 belongs to the main view; records 1 to 4 belong to the shadow splits.
    slCityScape_MakeCullViewRecord(m_cityScapeViewport, &m_cityScapeCullView.records[0]);
    m_cityScape->QueueCull(CityScapeCullRequest(jobBatch));
    return true;
}

// Queues the culling of shadow casters for the splits that are set. It follows
// QueueCityScapeViewCull, whose cells it works on. With recordsFromSplits false, records 1 to 4
// are used as they stand, so they must have been filled beforehand.
void gfxPlanetEnvironment::QueueCityScapeShadowCull(JobBatch* jobBatch, bool recordsFromSplits)
{
    if (!HasDrawableCityScape() || m_cityScapeViewport == nullptr || jobBatch == nullptr)
        return;
    // The splits' casters, culled over the cells the view's pre-cull listed.
    uint32_t splits = 0;
    for (uint32_t c = 0; c < 4; ++c)
        if (m_cityScapeShadowSplits[c] != nullptr)
        {
            if (recordsFromSplits)
                slCityScape_MakeCullViewRecord(m_cityScapeShadowSplits[c], &m_cityScapeCullView.records[c + 1]);
            // Bit 0 is left for the main view, so split c uses bit c + 1. Example: splits 0 and 2
            // give 2 | 8 = 10.
            splits |= 1u << (c + 1);
        }
    // No split is set, so there is nothing to cull and no empty request is queued.
    if (splits == 0)
        return;
    slCityScapeCullRequest request = CityScapeCullRequest(jobBatch);
    request.batch = 1;
    request.flags = 2;
    request.frustumMask = splits;
    m_cityScape->QueueCull(request);
}

// Stores the four viewports without owning them. A null array clears all four, and a null entry
// leaves that split out of the next cull.
void gfxPlanetEnvironment::SetCityScapeShadowSplits(pmViewport* const splits[4])
{
    for (uint32_t c = 0; c < 4; ++c)
        m_cityScapeShadowSplits[c] = splits != nullptr ? splits[c] : nullptr;
}

void gfxPlanetEnvironment::UpdateCityScapeImpostors()
{
    if (!HasDrawableCityScape())
        return;
    crExecutionProfiling_Begin("Cityscape impostors");
    m_cityScape->PrepareFrame();
    crExecutionProfiling_End();
}

void gfxPlanetEnvironment::BeginCityScape()
{
    if (HasDrawableCityScape())
        m_cityScape->BeginRender();
}

void gfxPlanetEnvironment::RenderCityScapeImpostors()
{
    if (!HasDrawableCityScape())
        return;
    crExecutionProfiling_Begin("Cityscape impostors");
    m_cityScape->RenderImpostors();
    crExecutionProfiling_End();
}

void gfxPlanetEnvironment::RenderCityScapeModels()
{
    if (!HasDrawableCityScape())
        return;
    crExecutionProfiling_Begin("Cityscape models");
    m_cityScape->RenderModels();
    crExecutionProfiling_End();
}

void gfxPlanetEnvironment::EndCityScape()
{
    if (HasDrawableCityScape())
        m_cityScape->EndRender();
}

void gfxPlanetEnvironment::RenderCityScapeShadowZPass(uint32_t split)
{
    if (HasDrawableCityScape())
        m_cityScape->RenderShadowZPass(split);
}

bool gfxPlanetEnvironment::IsCityScapeStreaming()
{
    if (m_cityScape == nullptr)
        return false;
    coMemoryPools::PushPool(coMemoryPoolType_Cityscape);
    const bool busy = m_cityScape->UpdateLoading();
    coMemoryPools::PopPool(coMemoryPoolType_Cityscape);
    return busy;
}

// Without a stage the caster bits stay as they were set before.
void gfxPlanetEnvironment::ConfigureSceneShadows() const
{
    if (m_stage != nullptr)
        slSceneShadow_SetCasterBits(uint32_t(m_stage->SceneShadowsBits));
}

// Makes sure that the terrain held is the one for the current level. The name comes from the level
// layout, or from the mission's record when the layout has none. It may be called repeatedly: a
// matching terrain is kept.
void gfxPlanetEnvironment::CreateTerrain()
{
    meGameState* state = meGameState::GetInstance();
    std::string name = state != nullptr ? state->GetLevelLayout().terrainName.c_str() : "";
    if (name.empty() && state != nullptr)
        if (const meMissionInfo* mission = meMissionInfo::Find(state->GetMissionName()))
            name = mission->TerrainName.c_str();
    // A held terrain is replaced only when both names are known and differ. If either is empty
    // there is nothing to compare, and the terrain stays.
    if (m_terrain != nullptr)
    {
        // Made ahead for another mission than the one now loading: that level's goes.
        if (name.empty() || m_terrain->GetName().empty() || m_terrain->GetName() == name)
            return;
        crLog_Info("gfxPlanetEnvironment - terrain %s replaced by %s", m_terrain->GetName().c_str(), name.c_str());
        if (gfxLevelTerrain::GetInstance() == m_terrain)
            gfxLevelTerrain::DestroyInstance();
        m_terrain = nullptr;
    }
    // A terrain made elsewhere is taken over as it is, without comparing its name.
    if (gfxLevelTerrain* existing = gfxLevelTerrain::GetInstance())
    {
        m_terrain = existing;
        return;
    }
    // EnableTerrain decides about making a new terrain only; one already held or taken over above
    // is not affected by it.
    if (name.empty() || state == nullptr || !state->EnableTerrain)
        return;
    m_terrain = gfxLevelTerrain_CreateForLevel(name.c_str());
}

// Makes the terrain ahead of the mission and marks the environment as held for it. Initialise
// clears the mark when the mission takes over.
void gfxPlanetEnvironment::CacheTerrain()
{
    CreateTerrain();
    if (m_terrain != nullptr)
        m_heldForMission = true;
}

void gfxPlanetEnvironment::EndPlaneScreenMode()
{
    // Held for the mission: nothing updates the weather until the mission's start, and the effect
    // manager of this time may be gone by then.
    gfxWeather_Release();
    m_planeScreenMode = false;
    // Stops the weather in Update, which checks this flag, until Initialise sets it again.
    m_initialised = false;
}

void gfxPlanetEnvironment::LoadTerrainCollision()
{
    if (m_terrain != nullptr)
        m_terrain->LoadCollision();
}

// Streams the terrain round the place where the opening cutscene's camera starts. The camera is
// looked up on the first call with a terrain and then reused, so a missing one is warned about
// once and not at every call.
bool gfxPlanetEnvironment::PrestreamTerrain()
{
    if (m_terrain == nullptr)
        return false;
    if (!m_prestreamViewportReady)
    {
        m_prestreamViewportReady = true;
        m_prestreamCamera = false;
        maVector3D position(0.0f, 0.0f, 0.0f);
        maVector3D target(0.0f, 0.0f, 0.0f);
        const meGameState* state = meGameState::GetInstance();
        // A network game does not look for an opening cutscene, so its points stay at zero and the
        // terrain streams without a camera.
        if (!aiNetwork_IsNetworkGame() && state != nullptr)
            if (const meMissionInfo* mission = meMissionInfo::Find(state->GetMissionName()))
                if (const aiCutsceneManager* cutscenes = aiCutsceneManager::GetInstance())
                    if (const sequenceData* sequence = cutscenes->FindSequence(mission->OpeningCutscene.c_str()))
                    {
                        position = sequence->CameraStartPosition;
                        target = sequence->CameraTargetPosition;
                    }
        // All six numbers at zero means that no camera was found or set. A target at the origin is
        // still accepted when the position is elsewhere.
        const bool zero = position.x == 0.0f && position.y == 0.0f && position.z == 0.0f && target.x == 0.0f &&
                          target.y == 0.0f && target.z == 0.0f;
        if (zero)
            crLog_Warning("Invalid camera start position and camera target position. Unable to prestream terrain chunks");
        else
        {
            m_prestreamCamera = true;
            m_prestreamPosition = position;
            m_prestreamTarget = target;
        }
    }
    // Null pointers tell the terrain that there is no camera to stream around.
    return m_terrain->Stream(m_prestreamCamera ? &m_prestreamPosition : nullptr,
                             m_prestreamCamera ? &m_prestreamTarget : nullptr);
}

// Call this after Initialise, not before: ReleaseSkyAndTextures, which Initialise runs, deletes
// the query. A second call keeps the existing one.
void gfxPlanetEnvironment::CreateSunOcclusionQuery()
{
    if (m_sunOcclusion != nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_VisualEffects);
    m_sunOcclusion = new gfxSunOcclusionQuery;
    coMemoryPools::PopPool(coMemoryPoolType_VisualEffects);
}

// The parts are guarded one by one, so the sea, the sun query and the lens flare advance without a
// finished Initialise, while the weather waits for m_initialised and a stage.
void gfxPlanetEnvironment::Update(float dt)
{
    // The sea's animation while the water runs.
    if (gfxWater::IsStarted())
        gfxOcean::Update(dt);
    // Sun visibility: counts of the query issued a frame ago. Without a device that counts, the
    // sun is seen whole while it lies in the view.
    // The terrain's texture streaming runs with its off-screen pass (UpdateTerrainTextures), in
    // the terrain's pool.
    if (m_sunOcclusion != nullptr)
        m_sunOcclusion->Update();
    // The lens flare's view of the sun through the clouds, from the main camera.
    if (gfxLensFlare* flare = gfxLensFlare::GetInstance())
    {
        const maMatrix4x4 camera = gfxCamera_GetCameraTransform();
        flare->Update(maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]));
    }
    // Rain and snow follow the main camera by the stage's amounts.
    if (m_initialised && m_stage != nullptr)
        gfxWeather_Update(dt, m_stage->Rain, m_stage->Snow);
}

// Passes the stage's near and far distances to the camera. The setters above change only the
// stage, so their values reach the camera through a call such as this one.
void gfxPlanetEnvironment::ApplyClipPlanes() const
{
    if (m_stage != nullptr)
        gfxCamera_SetClipPlanes(m_stage->ZNear, m_stage->ZFar);
}

// ---------------------------------------------------------------------------
maVector4D gfxPlanetEnvironment::GetSunDirection()
{
    // Without settings the sun stands straight overhead, so callers always get a usable unit
    // direction.
    if (m_settings == nullptr)
        return maVector4D(0.0f, 1.0f, 0.0f, 0.0f);
    // The result is cached with the two angles it was made from, so an edit of either angle in the
    // record shows up at the next call.
    if (!m_sunCacheValid || m_settings->SunTheta != m_sunTheta || m_settings->SunAlpha != m_sunAlpha)
    {
        m_sunTheta = m_settings->SunTheta;
        m_sunAlpha = m_settings->SunAlpha;
        const double pi = 3.14159265358979323846;
        // SunTheta is measured from the zenith; adding 90 degrees makes the sine below the height.
        // Example: theta 60 and alpha 90 give t = 150 degrees and a = 90 degrees, so the direction
        // is (-0.866, 0.5, 0).
        const double t = (double(m_sunTheta) + 90.0) * pi / 180.0;
        const double a = double(m_sunAlpha) * pi / 180.0;
        // Whole degrees of the turn give exact zeros, so that the zenith is (0, 1, 0).
        const auto trig = [](double v) {
            // Rounding to twelve decimals removes the tiny remainder that the cosine of 90 degrees
            // has in floating point, about 6e-17, while leaving real values intact for a float.
            const double r = std::round(v * 1.0e12) / 1.0e12;
            return float(r);
        };
        const float ct = trig(std::cos(t));
        m_sunDirection = maVector4D(ct * trig(std::sin(a)), trig(std::sin(t)), ct * trig(std::cos(a)), 0.0f);
        m_sunCacheValid = true;
    }
    return m_sunDirection;
}

// The way the light travels, from the sun to the ground: the sun's direction with its signs
// turned.
maVector4D gfxPlanetEnvironment::GetLightDirection()
{
    const maVector4D sun = GetSunDirection();
    return maVector4D(-sun.x, -sun.y, -sun.z, 0.0f);
}

// ---------------------------------------------------------------------------
void gfxPlanetEnvironment::SetupFrameLighting()
{
    // Runs once the stage is chosen and rebuilds the sun's light and the global fog from it, so
    // edits to the stage take effect at the next call. RenderTerrain later sends the same
    // m_fogVolume to its shaders, so this has to come before it.
    if (m_stage == nullptr || m_settings == nullptr)
        return;
    const gfxLightSettings& light = m_stage->LightSettings;
    const maVector4D direction = GetLightDirection();
    slLightDescription_MakeDirectional(&m_sunLight, PeXYZ(direction), PeXYZ(light.LightAmbient),
                                       PeXYZ(light.LightAmbient2), PeXYZ(light.LightDiffuse),
                                       PeXYZ(light.LightSpecular));
    const gfxFogSettings& fog = m_stage->FogSettings;
    const float colour[4] = {fog.FogColor.x, fog.FogColor.y, fog.FogColor.z, fog.FogColor.w};
    slFogVolume_MakeGlobal(&m_fogVolume, colour, fog.FogDensity, fog.FogOpaqueDistance, fog.FogAltitudeDensity,
                           fog.FogOpaqueHeight);
    m_fogVolume.dimensions = maVector3D(100000.0f, 100000.0f, 100000.0f);
    if (gfxLightManager* lights = gfxLightManager::GetInstance())
    {
        lights->AddLight(m_sunLight);
        lights->AddFogVolume(m_fogVolume);
    }
    // The second value is the reciprocal, held to at most 1. Example: BloomSize 0.5 gives (6,
    // 0.167), and BloomSize 0 gives (0, 1) instead of a division by zero.
    const float s = m_stage->BloomSize * 12.0f;
    m_bloomSize = maVector2D(s, 1.0f / std::max(s, 1.0f));
    // A threshold of 1 or more has no finite reciprocal: it is held just below 1.
    const float t = std::min(m_stage->BloomThreshold, 0.999f);
    // The second value stretches what lies above the threshold back to the full range. Example:
    // 0.8 gives 1 / 0.2 = 5, and a threshold of 1 or more becomes 0.999 with a factor of about
    // 1000.
    m_bloomThreshold = maVector2D(t, 1.0f / (1.0f - t));
    PeSetVector("g_bloomSize", maVector4D(m_bloomSize.x, m_bloomSize.y, 0.0f, 0.0f));
    PeSetVector("g_bloomThreshold", maVector4D(m_bloomThreshold.x, m_bloomThreshold.y, 0.0f, 0.0f));
    if (const slCamera* camera = gfxCamera_GetMainCamera())
        PeSetFloat("g_pmAspectRatio", camera->GetAspectRatio());
}

// Only the damage bias comes from the stage; the spot symbols get the same fixed values at each
// call, overwriting whatever an earlier draw left in them.
void gfxPlanetEnvironment::SetupShadowConstants()
{
    if (m_stage == nullptr)
        return;
    const gfxCityscapeSettings& city = m_stage->CityScapeSettings;
    PeSetFloat("g_damageBias", city.DamageTextureBias);
    PeSetVector("g_damageSpotPos0_ViewSpace", maVector4D(0.0f, 0.0f, 0.0f, 0.0f));
    PeSetVector("g_damageSpotPos1_ViewSpace", maVector4D(0.0f, 0.0f, 0.0f, 0.0f));
    PeSetVector("g_damageSpotParams", maVector4D(10000.0f, 0.0f, 10000.0f, 0.0f));
    PeSetVector("g_damageSpotHole", maVector4D(0.0f, 0.0f, 0.0f, 0.0f));
}

// Sends the whole of m_applied, not just what changed, so nothing remains from the group of models
// drawn before. Whoever calls it has to have filled every field first.
void gfxPlanetEnvironment::WriteLightingSymbols() const
{
    PeSetVector("g_pmAmbientColor", m_applied.LightAmbient);
    PeSetVector("g_pmAmbientColor2", m_applied.LightAmbient2);
    PeSetVector("g_pmLightSpecular0", m_applied.LightSpecular);
    PeSetVector("g_pmLightColor0", m_applied.LightDiffuse);
    PeSetFloat("m_NdotLpow", m_applied.NdotLpow);
    PeSetFloat("m_AmbiFillFactor", m_applied.AmbiFillFactor);
    PeSetVector("m_ShadowColor", m_applied.ShadowColor);
    PeSetVector("g_CityscapeParams", m_applied.CityscapeParams);
}

// Takes the four colours from the record when it is active and from the stage otherwise, then
// writes all symbols. The falloff, fill, shadow colour and city parameters must already be in
// m_applied. It expects a stage and does not check for one.
void gfxPlanetEnvironment::ApplyLightingSet(const gfxCommonLightingSettings& record)
{
    const gfxLightSettings& stage = m_stage->LightSettings;
    const bool own = record.Active;
    m_applied.LightAmbient = own ? record.LightAmbient : stage.LightAmbient;
    m_applied.LightAmbient2 = own ? record.LightAmbient2 : stage.LightAmbient2;
    m_applied.LightSpecular = own ? record.LightSpecular : stage.LightSpecular;
    m_applied.LightDiffuse = own ? record.LightDiffuse : stage.LightDiffuse;
    WriteLightingSymbols();
}

// Fills the four values that ApplyLightingSet leaves alone from the stage, then lets it choose the
// colours. The order matters because that call does the writing.
void gfxPlanetEnvironment::ApplyStageLighting(const gfxCommonLightingSettings& record)
{
    const gfxLightSettings& stage = m_stage->LightSettings;
    m_applied.NdotLpow = stage.LitDiffuseFalloff;
    m_applied.AmbiFillFactor = stage.LitAmbientFill;
    m_applied.ShadowColor = stage.ShadowColor;
    m_applied.CityscapeParams = stage.LitShadParm;
    ApplyLightingSet(record);
}

// Lights models with the stage's own colours, by way of a temporary record marked active. It
// undoes the effect of any special setter called before it.
void gfxPlanetEnvironment::SetDefaultLighting()
{
    if (m_stage == nullptr)
        return;
    gfxCommonLightingSettings current;
    const gfxLightSettings& stage = m_stage->LightSettings;
    current.Active = true;
    current.LightAmbient = stage.LightAmbient;
    current.LightAmbient2 = stage.LightAmbient2;
    current.LightSpecular = stage.LightSpecular;
    current.LightDiffuse = stage.LightDiffuse;
    m_applied.Active = true;
    ApplyStageLighting(current);
}

void gfxPlanetEnvironment::SetCrewLighting()
{
    if (m_stage != nullptr)
        ApplyStageLighting(m_settings->LightingCrew);
}

void gfxPlanetEnvironment::SetTerrainLighting()
{
    if (m_stage == nullptr)
        return;
    ApplyStageLighting(m_settings->LightingTerrain);
    // Set after ApplyStageLighting, which has just put the stage's value there; the other way
    // round it would be overwritten. The terrain's parameters apply even when its record is not
    // active.
    m_applied.CityscapeParams = m_settings->LightingTerrain.LitShadParm;
    PeSetVector("g_CityscapeParams", m_applied.CityscapeParams);
}

void gfxPlanetEnvironment::SetCityScapeLighting()
{
    if (m_stage == nullptr)
        return;
    ApplyStageLighting(m_settings->LightingCityScape);
    m_applied.CityscapeParams = m_settings->LightingCityScape.LitShadParm;
    PeSetVector("g_CityscapeParams", m_applied.CityscapeParams);
}

// The trees' shadow colour and parameters come from their own record whether it is active or not;
// that flag decides only about the four colours. As everything is set before ApplyLightingSet, one
// write is enough.
void gfxPlanetEnvironment::SetCityScapeTreesLighting()
{
    if (m_stage == nullptr)
        return;
    const gfxCommonLightingSettingsTrees& trees = m_settings->LightingCityScapeTrees;
    m_applied.NdotLpow = m_stage->LightSettings.LitDiffuseFalloff;
    m_applied.AmbiFillFactor = m_stage->LightSettings.LitAmbientFill;
    m_applied.ShadowColor = trees.ShadowColor;
    m_applied.CityscapeParams = trees.LitShadParm;
    ApplyLightingSet(trees);
}

// Common to the player's and the other planes: picks the colours, scales them and applies them.
// The multipliers work on the stage's colours too when the record is inactive. The three pointers
// are read only for an active record; otherwise those values come from the stage.
void gfxPlanetEnvironment::PlaneLighting(const gfxCommonLightingSettings& record, float ambient, float diffuse,
                                         float specular, const float* falloff, const float* fill,
                                         const maVector4D* shadowColor)
{
    gfxCommonLightingSettings current;
    const gfxLightSettings& stage = m_stage->LightSettings;
    // Marked active so that ApplyLightingSet takes the scaled colours below; otherwise it would go
    // back to the stage's unscaled ones.
    current.Active = true;
    current.LightAmbient = record.Active ? record.LightAmbient : stage.LightAmbient;
    current.LightAmbient2 = record.Active ? record.LightAmbient2 : stage.LightAmbient2;
    current.LightSpecular = record.Active ? record.LightSpecular : stage.LightSpecular;
    current.LightDiffuse = record.Active ? record.LightDiffuse : stage.LightDiffuse;
    // A multiplier below 0.01 counts as unset.
    const float a = ambient < 0.01f ? 0.4f : ambient;
    // Unset diffuse and specular multipliers mean no change, while an unset ambient one means 0.4.
    // Example: ambient 0.5 with no multiplier becomes 0.2.
    const float d = diffuse < 0.01f ? 1.0f : diffuse;
    const float s = specular < 0.01f ? 1.0f : specular;
    current.LightAmbient = PeScaled(current.LightAmbient, a);
    current.LightAmbient2 = PeScaled(current.LightAmbient2, a);
    current.LightDiffuse = PeScaled(current.LightDiffuse, d);
    current.LightSpecular = PeScaled(current.LightSpecular, s);
    m_applied.Active = true;
    if (record.Active)
    {
        m_applied.NdotLpow = *falloff;
        m_applied.AmbiFillFactor = *fill;
        m_applied.ShadowColor = *shadowColor;
        ApplyLightingSet(current);
    }
    else
        ApplyStageLighting(current);
}

void gfxPlanetEnvironment::SetPlayerPlaneLighting()
{
    if (m_stage == nullptr)
        return;
    const gfxCommonLightingSettingsPlayerPlane& r = m_settings->LightingPlayerPlane;
    PlaneLighting(r, r.PlayerPlaneAmbientMult, r.PlayerPlaneDiffMult, r.PlayerPlaneSpecMult, &r.LitDiffuseFalloff,
                  &r.LitAmbientFill, &r.ShadowColor);
}

void gfxPlanetEnvironment::SetPlayerChromePlaneLighting()
{
    if (m_stage == nullptr)
        return;
    const gfxCommonLightingSettingsPlayerPlane& r = m_settings->LightingPlayerChromePlane;
    PlaneLighting(r, r.PlayerPlaneAmbientMult, r.PlayerPlaneDiffMult, r.PlayerPlaneSpecMult, &r.LitDiffuseFalloff,
                  &r.LitAmbientFill, &r.ShadowColor);
}

// Blends the multipliers between a close and a far set by the plane's distance. Up to the close
// distance the close set applies, from the far distance on the far set.
void gfxPlanetEnvironment::SetNPCPlaneLighting(float distance)
{
    if (m_stage == nullptr)
        return;
    const gfxCommonLightingSettingsNPCPlane& r = m_settings->LightingNPCPlane;
    const float c = r.NPCPlaneCloseDistance;
    const float f = r.NPCPlaneFarDistance;
    float a = r.NPCPlaneAmbientMultFar, d = r.NPCPlaneDiffMultFar, s = r.NPCPlaneSpecMultFar;
    if (distance <= c)
    {
        a = r.NPCPlaneAmbientMultClose;
        d = r.NPCPlaneDiffMultClose;
        s = r.NPCPlaneSpecMultClose;
    }
    else if (distance < f && f - c > 0.01f)
    {
        // Example: close 100, far 500 and distance 200 give k = 0.25, so an ambient multiplier of
        // 1.0 close and 0.6 far becomes 0.9. The test above demands a gap of more than 0.01, which
        // keeps this division from blowing up; with a smaller gap the far set is used.
        const float k = (distance - c) / (f - c);
        a = r.NPCPlaneAmbientMultClose + k * (r.NPCPlaneAmbientMultFar - r.NPCPlaneAmbientMultClose);
        d = r.NPCPlaneDiffMultClose + k * (r.NPCPlaneDiffMultFar - r.NPCPlaneDiffMultClose);
        s = r.NPCPlaneSpecMultClose + k * (r.NPCPlaneSpecMultFar - r.NPCPlaneSpecMultClose);
    }
    PlaneLighting(r, a, d, s, &r.LitDiffuseFalloff, &r.LitAmbientFill, &r.ShadowColor);
}

// ---------------------------------------------------------------------------
void gfxPlanetEnvironment::RenderSky()
{
    if (!m_skyDome || m_settings == nullptr)
        return;
    // Done before the draw, so the pack's sky shows in the very frame in which it is found ready.
    UsePackSky();
    const slCamera* camera = gfxCamera_GetMainCamera();
    if (camera == nullptr)
        return;
    gfxSkyDome_Render(camera->GetCameraMatrix(), camera->GetFarPlane(), m_settings->SkyboxHeight,
                      m_settings->SkyboxRotation);
}

void gfxPlanetEnvironment::ReportTerrainMemory(void (*passed)(const char*), void (*line)(const char*)) const
{
    if (m_terrain != nullptr)
        m_terrain->ReportMemory(passed, line);
}

namespace
{
// The test scripts' "Terrain_ValidateFiles": the running level's terrain memory into the report.
void ReportTerrainToTest(void (*passed)(const char*), void (*line)(const char*))
{
    if (const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance())
        environment->ReportTerrainMemory(passed, line);
}

// The initialiser registers the report function before the program's main code runs; the comma
// expression merely gives the constant a value. Nothing reads it, hence the attribute.
[[maybe_unused]] const bool s_terrainReportHookSet = (coTestFramework_SetTerrainReportHook(&ReportTerrainToTest), true);
} // namespace

// The terrain's off-screen work runs inside its own memory pool and under its own profiling mark,
// both of which have to be closed again in reverse order.
void gfxPlanetEnvironment::UpdateTerrainTextures()
{
    if (m_terrain == nullptr)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_Terrain);
    crExecutionProfiling_Begin("Terrain");
    m_terrain->UpdateOffscreen();
    crExecutionProfiling_End();
    coMemoryPools::PopPool(coMemoryPoolType_Terrain);
}

void gfxPlanetEnvironment::RenderTerrain()
{
    // A mission's level without terrain has its ground at height 0 (the physics' ground): it is
    // drawn there. The asset viewer and the plane screens play no mission and stand on nothing.
    if (m_terrain == nullptr)
    {
        const meGameState* state = meGameState::GetInstance();
        if (!m_planeScreenMode && state != nullptr && state->GetMissionSpec() != nullptr)
            gfxDefaultGround_Render(pmViewportStack_GetTop(), gfxDefaultGround_Colour);
        return;
    }
    // A terrain object can exist before its tiles do. Nothing is drawn then, not even the default
    // ground, which is meant for levels without terrain.
    if (m_terrain->GetTerrain() == nullptr)
        return;
    const maVector4D light = GetLightDirection();
    if (pmShaderSymbols_IsStarted())
    {
        const pmShaderSymbolId id = pmShaderSymbols_GetId("g_pmLightDirection0");
        if (id < 0)
            crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated "
                        "an invalid shader id.",
                        "g_pmLightDirection0");
        else
            pmShaderSymbolId_SetVector4D(id, light.x, light.y, light.z, 0.0f);
        // The ground's shaders light in view space.
        if (pmViewport* top = pmViewportStack_GetTop())
        {
            maVector3D view;
            // Transformed as a direction, so the camera's position has no part in it; the value is
            // valid for this viewport only and is sent again at each draw.
            maMatrix4x4_TransformVector(&view, pmViewport_GetViewMatrix(top), PeXYZ(light));
            PeSetVector("g_pmLightDirection_ViewSpace", maVector4D(view.x, view.y, view.z, 0.0f));
        }
        slFogVolume_SetShaderConstants(m_fogVolume, 2);
    }
    // The level's world matrix: the terrain lies where its tiles say.
    pmMatrixStack_PushIdentity();
    m_terrain->Render();
    pmMatrixStack_PopMatrix();
}

void gfxPlanetEnvironment::CullTerrain(pmViewport* viewport)
{
    if (m_terrain != nullptr)
        m_terrain->Cull(viewport);
}

void gfxPlanetEnvironment::KickTerrainCull(pmViewport* viewport)
{
    if (m_terrain != nullptr)
        m_terrain->KickCull(viewport);
}

void gfxPlanetEnvironment::FinishTerrainCull()
{
    if (m_terrain != nullptr)
        m_terrain->FinishCull();
}

void gfxPlanetEnvironment::QueueTerrainShadowCull(JobList* list, const maPlane planes[6], const maMatrix4x4* view,
                                                  const uint8_t* enabled, uint32_t slot)
{
    if (m_terrain != nullptr)
        m_terrain->QueueShadowCull(list, planes, view, enabled, slot);
}

// Hands out the tile list of one cull slot, or null when there is no terrain or no output for the
// slot. The list belongs to the terrain and must not be kept beyond it.
const uint16_t* gfxPlanetEnvironment::GetTerrainCullList(uint32_t slot) const
{
    const slTerrainCullOutput* output = m_terrain != nullptr ? m_terrain->GetCullOutput(slot) : nullptr;
    return output != nullptr ? output->tileIds : nullptr;
}

// Returns the address of the count and not its value, so a caller can fetch it early and read the
// number once the culling has written it.
const uint32_t* gfxPlanetEnvironment::GetTerrainCullCount(uint32_t slot) const
{
    const slTerrainCullOutput* output = m_terrain != nullptr ? m_terrain->GetCullOutput(slot) : nullptr;
    return output != nullptr ? &output->count : nullptr;
}

const float* gfxPlanetEnvironment::GetTerrainCullBounds(uint32_t slot) const
{
    const slTerrainCullOutput* output = m_terrain != nullptr ? m_terrain->GetCullOutput(slot) : nullptr;
    return output != nullptr ? output->depthRange : nullptr;
}

void gfxPlanetEnvironment::RenderTerrainGroundShadows(pmTexture* texture, const maMatrix4x4& projection)
{
    if (m_terrain != nullptr && m_terrain->GetTerrain() != nullptr)
        m_terrain->GetTerrain()->SetProjectedTexture(texture, projection);
}

// Draws the listed tiles for a shadow pass. The list has the form that GetTerrainCullList gives,
// with its count passed by value, so the culling must have finished by the time the caller reads
// it.
void gfxPlanetEnvironment::RenderTerrainShadowZPass(const uint16_t* list, uint32_t count)
{
    if (m_terrain == nullptr)
        return;
    // The level's world matrix, as the terrain's own draw.
    pmMatrixStack_PushIdentity();
    m_terrain->RenderShadowZPass(list, count);
    pmMatrixStack_PopMatrix();
}
