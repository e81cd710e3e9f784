/*
 * Runs rain and snow as particle emitters placed in cells around the camera, and the drops that
 * splash on the screen. Initialise loads the shared resources, an update drives both fields and
 * the splatter from the frame's amounts and camera, and the render call draws the drops as the
 * last update left them. A field builds its effect once its amount reaches the threshold and tears
 * it down when the amount falls below. Cells are tried nearest first against the view, so the
 * limited emitters go where the camera looks. Everything lives in one static state, and updates
 * have no effect before Initialise or after Release.
 */
#include "GFX_Weather.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Maths/MA_Geometry.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"

namespace
{
// The cell positions around the field's centre, built once and sorted by their distance counted in
// cell steps along the axes. Steps run from -2 to 2 on each axis without the centre itself, which
// makes 5 * 5 * 5 - 1 = 124 entries; the array must hold them all.
struct WeatherOffsets
{
    maVector3D offsets[gfxWeather_CellCount];
    int32_t count = 0;

    WeatherOffsets()
    {
        // s is the sum of the three steps, so nearer shells are written first. PlaceCells relies
        // on this order when there are more visible cells than emitters.
        for (int32_t s = 1; s <= 6; ++s)
            for (int32_t j = 0; j <= s; ++j)
                for (int32_t i = 0; i <= s - j; ++i)
                {
                    const int32_t k = s - i - j;
                    if (i > 2 || j > 2 || k > 2)
                        continue;
                    // The offset itself (mask 0), then every sign pattern of its non-zero parts.
                    const int32_t parts[3] = {i, j, k};
                    for (int32_t mask = 0; mask < 8; ++mask)
                    {
                        bool usable = true;
                        // A sign bit on a zero part would repeat an offset already written. For
                        // (1, 0, 2) the masks 0, 1, 4 and 5 pass, giving four distinct offsets.
                        for (int32_t axis = 0; axis < 3; ++axis)
                            usable = usable && !((mask >> axis & 1) != 0 && parts[axis] == 0);
                        if (!usable)
                            continue;
                        const auto part = [&](int32_t axis) {
                            return float((mask >> axis & 1) != 0 ? -parts[axis] : parts[axis]) * gfxWeather_CellSize;
                        };
                        offsets[count++] = maVector3D(part(0), part(1), part(2));
                    }
                }
    }
};
}  // namespace

const maVector3D* gfxWeather_GetCellOffsets()
{
    // Built on the first call and then shared, so the pointer stays valid for the rest of the run.
    static const WeatherOffsets table;
    return table.offsets;
}

maVector3D gfxWeather_GetFieldCentre(const maVector3D& cameraPosition, const maVector3D& cameraForward)
{
    // Snaps to the cell grid, so that moving within a cell does not drag the field along with the
    // camera. Floor rather than a cast keeps the cells equal in size across zero: half a cell
    // below zero snaps to minus one cell. The forward part is added unsnapped and pushes the field
    // ahead of the view.
    const auto cell = [](float value) { return std::floor(value / gfxWeather_CellSize) * gfxWeather_CellSize; };
    return maVector3D(cell(cameraPosition.x) + cameraForward.x * gfxWeather_CellRadius,
                      cell(cameraPosition.y) + cameraForward.y * gfxWeather_CellRadius,
                      cell(cameraPosition.z) + cameraForward.z * gfxWeather_CellRadius);
}

// Writes the indices of the first cells whose spheres touch the view, and returns how many.
// Entries from that count on are left unwritten, so the caller must not read them.
int32_t gfxWeather_PlaceCells(const maVector3D& centre, const maFrustum& view, int32_t cells[gfxWeather_EmitterCount])
{
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    int32_t placed = 0;
    for (int32_t n = 0; n < gfxWeather_CellCount && placed < gfxWeather_EmitterCount; ++n)
    {
        const maBoundingSphere sphere = {
            maVector3D(centre.x + offsets[n].x, centre.y + offsets[n].y, centre.z + offsets[n].z),
            gfxWeather_CellRadius};
        if (maFrustum_IntersectsSphere(view, sphere))
            cells[placed++] = n;
    }
    return placed;
}

maMatrix4x4 gfxWeather_MakeTilt(const maVector3D& velocity)
{
    // The up axis leans with the camera's velocity, against a fixed 75 upwards. A velocity of (0,
    // 0, 10) gives (0, 75, 40), of length 85, so about (0, 0.88, 0.47) once made unit.
    maVector3D y(4.0f * velocity.x, 4.0f * velocity.y + 75.0f, 4.0f * velocity.z);
    const float length = std::sqrt(y.x * y.x + y.y * y.y + y.z * y.z);
    // The length is 0 when the velocity is (0, -18.75, 0), which cancels the 75; straight up
    // stands in for it.
    y = length > 0.0f ? maVector3D(y.x / length, y.y / length, y.z / length) : maVector3D(0.0f, 1.0f, 0.0f);
    // A = (1, 0, 0) x Y (made unit, so that the three rows are a rotation), B = Y x A.
    const float across = std::sqrt(y.y * y.y + y.z * y.z);
    // The cross product vanishes when Y lies along the x axis, hence the fixed fallback. With no
    // velocity, Y is (0, 1, 0), A is (0, 0, 1) and B is (1, 0, 0).
    const maVector3D a = across > 0.0f ? maVector3D(0.0f, -y.z / across, y.y / across) : maVector3D(0.0f, 0.0f, 1.0f);
    const maVector3D b(y.y * a.z - y.z * a.y, y.z * a.x - y.x * a.z, y.x * a.y - y.y * a.x);
    maMatrix4x4 tilt = maMatrix4x4_Identity;
    const maVector3D rows[3] = {a, y, b};
    for (int32_t r = 0; r < 3; ++r)
    {
        tilt.m[r][0] = rows[r].x;
        tilt.m[r][1] = rows[r].y;
        tilt.m[r][2] = rows[r].z;
    }
    return tilt;
}

// ---------------------------------------------------------------------------
// Fields

int32_t gfxWeatherField::CountActive() const
{
    int32_t count = 0;
    for (const gfxWeatherEmitter& emitter : m_emitters)
        count += emitter.active ? 1 : 0;
    return count;
}

// Builds the effect and its emitters from the level's prototype. On false the field stays
// uncreated, so the next update at or above the threshold tries again.
bool gfxWeatherField::Create(slEffectID prototype, pmShader* shader)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    if (prototype == nullptr || manager == nullptr || !manager->HasEffectSystem())
        return false;
    // The level's prototypes belong to the effect library; the weather marks its own.
    auto* effect = const_cast<slEffectPrototype*>(prototype);
    // The prototype's first component must be a particle emitter, as it serves as the template for
    // the field's emitters.
    auto* emitter = dynamic_cast<slParticleEmitterPrototype*>(effect->GetComponent(0));
    if (emitter == nullptr)
        return false;
    m_prototype = prototype;
    effect->SetModeFlag(1);
    // The level's muzzle flashes take the same setting.
    for (int32_t slot : {gfxLevelEffect_MuzzleFlash, gfxLevelEffect_AiMuzzleFlash, gfxLevelEffect_LittleManMuzzleFlash})
        if (slEffectID flash = gfxLevelEffect_Get(slot); flash != nullptr)
            const_cast<slEffectPrototype*>(flash)->SetModeFlag(1);
    m_emitterPrototype = emitter;
    // Done on the prototype before the effect and emitters are made from it. Snow passes null and
    // keeps its own material.
    if (shader != nullptr)
        emitter->ReplaceMaterialShader(shader);
    // On failure both prototype pointers are cleared again, as Destroy returns early for a field
    // that was not created.
    if (manager->CreateEffect(&m_effect.instance, prototype, nullptr) == nullptr)
    {
        m_prototype = nullptr;
        m_emitterPrototype = nullptr;
        return false;
    }
    // The emitters run on an endless item of the field's own (the prototype's item may end), and
    // the effect runs and draws them with its own components while they are active.
    m_item = slEffectScheduleItem{emitter, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    for (gfxWeatherEmitter& slot : m_emitters)
    {
        slot.instance = static_cast<slParticleEmitterInstance*>(emitter->CreateComponentInstance(m_effect.instance, &m_item));
        slot.localPosition = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
        // Slots start inactive; Update turns them on as it hands out cells. A slot whose instance
        // could not be made is kept, which is why the instance is tested at its uses there.
        slot.active = false;
        if (slot.instance != nullptr && m_effect.instance != nullptr)
            m_effect.instance->AttachComponent(slot.instance, false);
    }
    m_created = true;
    return true;
}

void gfxWeatherField::Destroy()
{
    if (!m_created)
        return;
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    // Emitters and the effect go back to a runtime that still exists; one already shut down
    // took them with it.
    const bool runtime = manager != nullptr && manager->HasEffectSystem();
    // The emitters leave the effect before it is released, because the field destroys them itself
    // in the loop below.
    if (runtime && m_effect.instance != nullptr)
        for (gfxWeatherEmitter& slot : m_emitters)
            m_effect.instance->DetachComponent(slot.instance);
    if (runtime)
        manager->ReleaseEffect(&m_effect.instance);
    m_effect.instance = nullptr;
    for (gfxWeatherEmitter& slot : m_emitters)
    {
        // Needs the emitter prototype, so that pointer is cleared only after the loop.
        if (runtime && slot.instance != nullptr && slParticleEmitterInstancePool::GetPlain() != nullptr)
            m_emitterPrototype->DestroyComponentInstance(slot.instance);
        slot = gfxWeatherEmitter();
    }
    m_emitterPrototype = nullptr;
    m_created = false;
    m_prototype = nullptr;
}

// One frame of a field: tear down or create by the amount, then set the spawn rate, move the
// centre and hand the visible cells to the emitters. Prototype and shader count only in the update
// that creates the field; later ones keep what is there.
void gfxWeatherField::Update(slEffectID prototype, float threshold, float scale, float amount, pmShader* shader,
                             const gfxWeatherCamera& camera)
{
    if (amount < threshold)
    {
        Destroy();
        return;
    }
    if (!m_created && !Create(prototype, shader))
        return;
    // The rate is set on the prototype and follows the weather's strength: an amount of 0.5 gives
    // half the scale.
    m_emitterPrototype->required.SetSpawnRate(amount * scale);
    const maVector3D centre = gfxWeather_GetFieldCentre(camera.position, camera.forward);
    if (m_effect.instance != nullptr)
        m_effect.instance->SetPosition(centre);
    int32_t cells[gfxWeather_EmitterCount];
    const int32_t placed = gfxWeather_PlaceCells(centre, camera.view, cells);
    const maVector3D* offsets = gfxWeather_GetCellOffsets();
    for (int32_t n = 0; n < gfxWeather_EmitterCount; ++n)
    {
        gfxWeatherEmitter& slot = m_emitters[n];
        // Slots are filled from the front. With 3 cells placed, slots 0 to 2 run and the rest are
        // switched off, keeping their last position. A slot is not tied to a cell and may change
        // cells when the view turns.
        slot.active = n < placed;
        if (slot.instance != nullptr)
            slot.instance->attachedEnabled = slot.active ? 1 : 0;
        if (!slot.active)
            continue;
        const maVector3D& offset = offsets[cells[n]];
        slot.localPosition = maVector4D(offset.x, offset.y, offset.z, 1.0f);
        if (slot.instance != nullptr)
        {
            // Row 3 holds the translation. It is the offset alone, since the effect's own position
            // already carries the centre.
            maMatrix4x4 local = maMatrix4x4_Identity;
            local.m[3][0] = offset.x;
            local.m[3][1] = offset.y;
            local.m[3][2] = offset.z;
            slot.instance->SetLocalTransform(local);
        }
    }
}

// ---------------------------------------------------------------------------
// Splatter

void gfxWeatherSplatter::Clear()
{
    for (gfxWeatherSplatterDrop& drop : m_drops)
        drop = gfxWeatherSplatterDrop();
    m_activeCount = 0;
}

// Ages the drops and starts new ones. Below the threshold it returns at once: the drops and their
// count stay frozen, and the renderer tests the rain for itself.
void gfxWeatherSplatter::Update(float dt, float rain, utlRandom* random)
{
    if (rain < gfxWeather_Threshold)
        return;
    const float wanted = m_spawnRate * rain * dt;
    int32_t spawn = int32_t(wanted);
    // The fraction left over becomes a chance, so small rates still give drops over time. Of 2.3
    // wanted, 2 are certain and a random number below 0.3 adds a third.
    if (wanted - float(spawn) > utlRandom_Float(random))
        ++spawn;
    m_activeCount = 0;
    for (gfxWeatherSplatterDrop& drop : m_drops)
    {
        if (drop.active != 0)
        {
            drop.age += dt;
            drop.size += kGrowth * dt;
            drop.position[0] += drop.normal[0] * kGrowth * dt;
            drop.position[1] += drop.normal[1] * kGrowth * dt;
            // A drop that grows past the limit frees its slot, but the slot is filled in a later
            // update at the earliest, as this pass has already moved beyond the spawning branch
            // for it.
            if (drop.size > kSizeLimit)
                drop.active = 0;
        }
        else if (spawn > 0)
        {
            // Drops go into free slots in order; those still wanted when the slots run out are
            // lost, not carried over to the next frame.
            --spawn;
            drop.offset[0] = utlRandom_Float(random);
            drop.offset[1] = utlRandom_Float(random);
            drop.position[0] = drop.position[1] = 0.0f;
            drop.rotation = utlRandom_FloatTimes(random, 6.2831853f);
            // The unit direction of the rotation, along which the drop slides as fast as it grows.
            drop.normal[0] = std::cos(drop.rotation);
            drop.normal[1] = std::sin(drop.rotation);
            drop.size = kStartSize;
            drop.age = 0.0f;
            drop.active = 1;
        }
        m_activeCount += drop.active != 0 ? 1 : 0;
    }
}

// ---------------------------------------------------------------------------
// The module

namespace
{
// Must match the declaration built in Initialise, member for member, because the vertices are
// copied as raw bytes. The sizes are 12 + 4 + 8 + 24 = 48.
struct SplatterVertex
{
    float position[3];
    uint8_t colour[4];
    float uv[2];
    float edge[2][3];
};
static_assert(sizeof(SplatterVertex) == 48);

struct WeatherState
{
    bool initialised = false;
    gfxWeatherField rain;
    gfxWeatherField snow;
    gfxWeatherSplatter splatter;
    gfxWeatherResources resources;
    utlRandom random;
    maMatrix4x4 tilt = maMatrix4x4_Identity;
    int32_t quadsDrawn = 0;
};

// The state is made on first use, so no order of static initialisation matters.
WeatherState& Weather()
{
    static WeatherState state;
    return state;
}

// Counts as no rain, 0, while there is no environment or stage.
float StageRain()
{
    const gfxPlanetEnvironment* environment = gfxPlanetEnvironment::GetInstance();
    const gfxStageSettings* stage = environment != nullptr ? environment->GetStage() : nullptr;
    return stage != nullptr ? stage->Rain : 0.0f;
}
}  // namespace

// Can be called again without Release: the emitters and drops are dropped, while resources already
// loaded are kept, since each is loaded only when its pointer is null.
void gfxWeather_Initialise()
{
    WeatherState& w = Weather();
    w.rain.Destroy();
    w.snow.Destroy();
    w.splatter.Clear();
    // Called for its side effect: the table is built here and not in the first frame with weather.
    gfxWeather_GetCellOffsets();
    gfxWeatherResources& r = w.resources;
    if (r.verticalSprite == nullptr)
        r.verticalSprite = pmShader_Load("SL_ParticleSpriteVertical");
    if (r.splatterShader == nullptr)
        r.splatterShader = pmShader_Load("SL_RainSplatter");
    if (r.splatterTexture == nullptr)
        r.splatterTexture = pmTexture_CreateNamed("rainsplatter");
    if (r.splatterDecl == nullptr)
    {
        const uint32_t full = pmVertexQuality_Full, unbounded = pmVertexRange_Unbounded;
        pmVertexComponent components[5] = {
            pmVertexComponent_Make(pmVertexUsage_Position, unbounded, full, 3),
            pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised,
                                   pmVertexQuality_Low, 4),
            pmVertexComponent_Make(pmVertexUsage_TexCoords0, unbounded, full, 2),
            pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, unbounded, full, 3),
            pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 2, unbounded, full, 3),
        };
        r.splatterDecl = pmVertexDecl_Create(components, 5, false);
    }
    // The ids can be looked up only once the symbol table runs. The code that uses them tests for
    // a value of 0 or more.
    if (pmShaderSymbols_IsStarted())
    {
        r.splatterTextureId = pmShaderSymbols_GetId("g_splatterTexture");
        r.splatterTextureSizeInvId = pmShaderSymbols_GetId("g_splatterTextureSizeInv");
        r.splatterMaxHeightId = pmShaderSymbols_GetId("g_splatterMaxHeight");
        r.splatterRefractionDistId = pmShaderSymbols_GetId("g_splatterRefractionDist");
        r.tiltId = pmShaderSymbols_GetId("g_pmParticleTilt");
    }
    // The same seed each time, so the splatter repeats its sequence after every Initialise.
    utlRandom_Seed(&w.random, 15);
    w.tilt = maMatrix4x4_Identity;
    w.initialised = true;
}

void gfxWeather_Update(float dt, float rain, float snow, const gfxWeatherCamera& camera)
{
    WeatherState& w = Weather();
    if (!w.initialised)
        return;
    w.tilt = gfxWeather_MakeTilt(camera.velocity);
    // The tilt goes to the shaders as a shared symbol and is set whether or not any weather falls.
    if (w.resources.tiltId >= 0)
        pmShaderSymbolId_SetMatrix(w.resources.tiltId, w.tilt);
    w.rain.Update(gfxLevelEffect_Get(gfxLevelEffect_Rain), gfxWeather_Threshold, gfxWeather_RainScale, rain,
                  w.resources.verticalSprite, camera);
    w.snow.Update(gfxLevelEffect_Get(gfxLevelEffect_Snow), gfxWeather_Threshold, gfxWeather_SnowScale, snow, nullptr,
                  camera);
    w.splatter.Update(dt, rain, &w.random);
}

void gfxWeather_Update(float dt, float rain, float snow)
{
    gfxWeatherCamera camera;
    const maMatrix4x4 transform = gfxCamera_GetCameraTransform();
    // Row 3 of the camera transform is its position and row 2 its forward axis.
    camera.position = maVector3D(transform.m[3][0], transform.m[3][1], transform.m[3][2]);
    camera.forward = maVector3D(transform.m[2][0], transform.m[2][1], transform.m[2][2]);
    camera.velocity = gfxCamera_GetVelocity();
    // Without a viewport every plane is zero: every cell counts as in view.
    std::memset(&camera.view, 0, sizeof(camera.view));
    if (const slCamera* main = gfxCamera_GetMainCamera())
        if (pmViewport* viewport = main->GetViewport())
            if (const pmVisibilityVolume* volume = pmViewport_GetVisibilityVolume(viewport))
                camera.view = volume->frustum;
    gfxWeather_Update(dt, rain, snow, camera);
}

// Drops the emitters but keeps the resources and the initialised flag, so the next update with
// enough rain or snow creates them anew.
void gfxWeather_DestroyEmitters()
{
    Weather().rain.Destroy();
    Weather().snow.Destroy();
}

void gfxWeather_Release()
{
    WeatherState& w = Weather();
    // The emitters go first, ahead of the shader that the rain's material was given.
    gfxWeather_DestroyEmitters();
    w.splatter.Clear();
    gfxWeatherResources& r = w.resources;
    if (r.verticalSprite != nullptr)
        pmShader_Destroy(r.verticalSprite);
    if (r.splatterShader != nullptr)
        pmShader_Destroy(r.splatterShader);
    if (r.splatterTexture != nullptr)
        pmTexture_Destroy(r.splatterTexture);
    if (r.splatterDecl != nullptr)
        pmVertexDecl_Destroy(r.splatterDecl);
    // Null pointers make the next Initialise load everything again.
    r = gfxWeatherResources();
    w.initialised = false;
}

void gfxWeather_RenderSplatter()
{
    gfxWeather_RenderSplatterAt(StageRain());
}

void gfxWeather_RenderSplatterAt(float rain)
{
    WeatherState& w = Weather();
    // Reset before the early return, so a frame without splatter reports 0.
    w.quadsDrawn = 0;
    if (w.splatter.GetActiveCount() == 0 || rain < gfxWeather_Threshold)
        return;
    const gfxWeatherResources& r = w.resources;
    if (r.splatterTextureSizeInvId >= 0 && r.splatterTexture != nullptr)
    {
        const uint32_t width = pmTexture_GetWidth(r.splatterTexture);
        const uint32_t height = pmTexture_GetHeight(r.splatterTexture);
        // One texel's size in texture coordinates: 1/256 for a width of 256, and 0 for an empty
        // size instead of a division by zero.
        pmShaderSymbolId_SetVector2D(r.splatterTextureSizeInvId, width > 0 ? 1.0f / float(width) : 0.0f,
                                     height > 0 ? 1.0f / float(height) : 0.0f);
    }
    // The texture and shader in use are remembered here and put back after the loop.
    pmTexture* previous =
        r.splatterTextureId >= 0 ? pmShaderSymbolId_SetTexture(r.splatterTextureId, r.splatterTexture) : nullptr;
    pmShader* previousShader = pmShader_GetCurrent();
    if (r.splatterShader != nullptr)
        pmShader_SetCurrent(r.splatterShader);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    // The corners are already in screen space, so no transform may apply. The push is paired with
    // the pop after the loop.
    pmMatrixStack_PushIdentity();
    if (r.splatterDecl != nullptr)
        pmVertexDecl_Set(r.splatterDecl);
    for (int32_t i = 0; i < gfxWeatherSplatter::kDropCount; ++i)
    {
        const gfxWeatherSplatterDrop& drop = w.splatter.GetDrop(i);
        if (drop.active == 0)
            continue;
        // A square of the drop's size about its screen point (-1..1), turned by its rotation.
        const float cx = (drop.offset[0] + drop.position[0]) * 2.0f - 1.0f;
        const float cy = (drop.offset[1] + drop.position[1]) * 2.0f - 1.0f;
        // Cosine and sine already carry the size, so the corners at -1 and 1 reach that far from
        // the centre and a side is twice the size long. A drop at offset 0.75 that has not moved
        // has its centre at 0.75 * 2 - 1 = 0.5.
        const float c = std::cos(drop.rotation) * drop.size, s = std::sin(drop.rotation) * drop.size;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        SplatterVertex quad[4];
        for (int32_t k = 0; k < 4; ++k)
        {
            const float u = corners[k][0], v = corners[k][1];
            // Turns the corner about the centre and maps -1..1 to texture coordinates 0..1. The
            // two edge vectors are the quad's own axes on screen, scaled by the size and the same
            // at its four corners.
            quad[k] = {{cx + u * c - v * s, cy + u * s + v * c, 0.0f},
                       {255, 255, 255, 255},
                       {(u + 1.0f) * 0.5f, (v + 1.0f) * 0.5f},
                       {{c, s, 0.0f}, {-s, c, 0.0f}}};
        }
        if (void* out = pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList, 4))
        {
            std::memcpy(out, quad, sizeof(quad));
            pmDrawImmediateVertices_End();
        }
        ++w.quadsDrawn;
    }
    pmMatrixStack_PopMatrix();
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmShader_SetCurrent(previousShader);
    if (r.splatterTextureId >= 0)
        pmShaderSymbolId_SetTexture(r.splatterTextureId, previous);
}

bool gfxWeather_IsInitialised()
{
    return Weather().initialised;
}

gfxWeatherField& gfxWeather_GetRain()
{
    return Weather().rain;
}

gfxWeatherField& gfxWeather_GetSnow()
{
    return Weather().snow;
}

gfxWeatherSplatter& gfxWeather_GetSplatter()
{
    return Weather().splatter;
}

const gfxWeatherResources& gfxWeather_GetResources()
{
    return Weather().resources;
}

// Identity from Initialise until the first update, then the tilt for the velocity last passed in.
const maMatrix4x4& gfxWeather_GetTilt()
{
    return Weather().tilt;
}

// Refers to the latest render call, not to a running total.
int32_t gfxWeather_GetSplatterQuadsDrawn()
{
    return Weather().quadsDrawn;
}
