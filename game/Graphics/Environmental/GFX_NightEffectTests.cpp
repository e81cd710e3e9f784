/*
 * Puts test lights, a fog volume and particle effects into a level through the shared light and
 * particle managers, and simulates and draws a smoke column itself. Effects start through one
 * replaceable function and random numbers come from one generator, both shared by all the objects,
 * so the order of their calls decides which numbers each one gets. Lights and fog are built anew
 * on each AddLights call and no handle to them is kept. The smoke needs two calls in order:
 * RenderOffscreen borrows a full-screen target and draws the particles into it, then Render lights
 * that image in two full-screen passes and gives the target back.
 */
#include "Graphics/Environmental/GFX_NightEffectTests.h"

#include <cmath>

#include "DeferredShading/SL_DeferredEffectRenderResources.h"
#include "DeferredShading/SL_DeferredLightManager.h"
#include "DeferredShading/SL_FogVolumeInit.h"
#include "Effects/SL_LightDescription.h"
#include "GFX_DebugShapes.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Cameras/GFX_FullScreenTargets.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "Graphics/GFX_MissionLights.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Maths/MA_VectorValue.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_EffectInstance.h"
#include "Utility/UTL_Random.h"

namespace
{
// ---- The effect starter and the generator of their own

void NetStartEffect(const char* name, const maVector3D& position)
{
    gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    if (effects == nullptr)
        return;
    const slEffectID effect = gfxParticleEffectManager_GetEffect(name, true);
    slEffectInstance* instance = nullptr;
    if (effect != nullptr && effects->CreateEffect(&instance, effect, effects) != nullptr)
    {
        // The position is set before the handle is given back. No handle outlives this function,
        // so a test object cannot move or stop its effect later.
        instance->SetPosition(position.x, position.y, position.z);
        effects->ReleaseEffect(&instance);
    }
}

gfxNightEffectStarter s_netStarter = &NetStartEffect;

// Used when a number is drawn before anyone has called gfxNightEffectTest_SeedRandom; being fixed,
// it makes runs with the same order of draws repeat.
constexpr uint32_t kNetSeed = 0x6e696768u;
utlRandom s_netRandom;
bool s_netSeeded = false;

// Seeds the generator on the first draw instead of at start-up, so a seed set earlier by the host
// is kept.
float NetUniform(float low, float high)
{
    if (!s_netSeeded)
    {
        utlRandom_Seed(&s_netRandom, kNetSeed);
        s_netSeeded = true;
    }
    return utlRandom_FloatRange(&s_netRandom, low, high);
}

// Adds a one-colour light for the current gathering of lights. Axis 3 of the matrix carries the
// position; the other axes stay identity. Does nothing without a light manager.
void NetAddPointLight(const maVector3D& position, const maVector3D& colour, float radius)
{
    gfxLightManager* lights = gfxLightManager::GetInstance();
    if (lights == nullptr)
        return;
    maMatrix4x4 transform = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&transform, 3, position, 1.0f);
    slLightDescription light;
    slLightDescription_MakePoint(&light, transform, colour, colour, radius, radius);
    lights->AddLight(light);
}

// t is not clamped, so callers must bound it themselves if they need to stay between a and b.
float NetLerp(float a, float b, float t) { return a + (b - a) * t; }

// ---- Explosion keys

constexpr gfxExplosionLightKey kNetExplosionKeys[gfxExplosionTest::kKeyCount] = {
    {0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {1.0f, 50.0f, 0.0f, 1.0f, 0.9f, 0.8f, 0.1f},
    {2.0f, 50.0f, 0.0f, 1.0f, 0.9f, 0.8f, 0.1f},
    {10.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
};

// ---- Haze

float s_netHazeTime = 0.0f;

// ---- Lit smoke

constexpr float kNetSmokeAlpha[9] = {0.0f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 0.6f, 0.4f, 0.0f};
// Like the alpha table, nine values for ages 0 to 8, giving eight intervals. Alpha is 0 at both
// ends, so a particle appears and vanishes without a pop while its size keeps growing or holding.
constexpr float kNetSmokeSize[9] = {2.0f, 6.0f, 8.0f, 10.0f, 10.0f, 12.0f, 14.0f, 16.0f, 20.0f};
// Mean launch velocity. It also defines the axis that ProjectedLightRadius measures from, so
// changing it moves the lighting as well as the particles.
const maVector3D kNetSmokeVelocity(0.0f, 8.0f, 5.0f);
// Half the launch range on each axis: x runs from -1.5 to 1.5, y from 7.5 to 8.5 and z from 3.5 to
// 6.5.
const maVector3D kNetSmokeSpread(1.5f, 0.5f, 1.5f);
const maVector3D kNetSmokeLightOffset(0.0f, 2.0f, 20.0f);
constexpr float kNetSmokeLightRange = 30.0f;
constexpr float kNetSmokeLightMinimum = 2.0f;
// The full-screen target pair the smoke borrows.
constexpr int32_t kNetSmokeTargets = 1;

// The order must match NetSmokeSymbol entry for entry, since the enum values index the ids looked
// up from these names. A new name also needs the array sizes and the constructor's loop count
// raised.
const char* const kNetSmokeSymbols[14] = {
    "g_pmAmbientParticleColor", "g_pmDiffuseParticleColor", "g_pmReciprocalViewportSize", "g_pmAmbientColor",
    "g_pmAmbientColor2", "g_pmLightSpecular0", "g_pmLightColor0", "g_pmLightDirection0",
    "g_pmViewportHalfFOV_Radians", "m_pmMoodDiffuseAmountParticle", "g_pmLightPosition_ProjSpace",
    "g_pmLightRadius_ProjVSpace", "g_pmAspectRatio", "g_ScatterTexture",
};
enum NetSmokeSymbol
{
    kAmbientParticle, kDiffuseParticle, kReciprocalSize, kAmbient, kAmbient2, kSpecular0, kColour0, kDirection0,
    kHalfFov, kMood, kLightPosition, kLightRadius, kAspect, kScatter,
};

// Null when the device, its manager or the shader is absent. The billboard draws then go on with
// whatever shader is current, while the full-screen passes are skipped.
pmShader* NetSimpleShader(gfxSimpleShaderType type)
{
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    return shaders != nullptr ? shaders->GetShader(type) : nullptr;
}

// x and y of a world point after the projection and the division by w.
bool NetProject(const maMatrix4x4& m, const maVector3D& p, float* x, float* y)
{
    maVector4D r;
    maMatrix4x4_TransformVector4(&r, m, maVector4D(p.x, p.y, p.z, 1.0f));
    // At or behind the camera plane the division would fail or mirror the point. The outputs are
    // left untouched, so callers must check the result or set defaults first.
    if (r.w <= 0.0f)
        return false;
    *x = r.x / r.w;
    *y = r.y / r.w;
    return true;
}
}  // namespace

// Takes effect for test objects that already exist too, as they call through this one pointer.
void gfxNightEffectTest_SetEffectStarter(gfxNightEffectStarter starter)
{
    s_netStarter = starter != nullptr ? starter : &NetStartEffect;
}

void gfxNightEffectTest_SeedRandom(uint32_t seed)
{
    // The flag set after this stops the next draw from replacing the seed with the default one.
    utlRandom_Seed(&s_netRandom, seed);
    s_netSeeded = true;
}

// ---- gfxExplosionTest

gfxExplosionTest::gfxExplosionTest(float x, float y, float z, float period) : m_position(x, y, z), m_period(period)
{
    for (int32_t i = 0; i < kKeyCount; ++i)
        m_keys[i] = kNetExplosionKeys[i];
}

void gfxExplosionTest::Update(float dt)
{
    m_timer += dt;
    // One timer spaces the explosions and drives the flash. It restarts from 0 instead of keeping
    // the overshoot, so a long step starts one explosion, and a period below 3 seconds cuts the
    // flash short.
    if (m_timer > m_period)
    {
        s_netStarter("explosion_aircraft", m_position);
        m_timer = 0.0f;
    }
}

// Finds the key whose span holds x by summing durations, then blends it with the next key. At x =
// 2.21 the first three keys take 1.21 seconds, so key 3 is half done: radius 50, red 0.5, green
// 0.45, blue 0.4, flicker 0.05. The duration field is blended as well but AddLights does not read
// it. count must be at least 1.
gfxExplosionLightKey gfxExplosionTest::EvaluateKeys(const gfxExplosionLightKey* keys, int32_t count, float x)
{
    float start = 0.0f;
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        const gfxExplosionLightKey& k = keys[i];
        if (x < start + k.duration)
        {
            const gfxExplosionLightKey& n = keys[i + 1];
            const float a = k.duration > 0.0f ? (x - start) / k.duration : 0.0f;
            return gfxExplosionLightKey{NetLerp(k.duration, n.duration, a), NetLerp(k.radius, n.radius, a),
                                        NetLerp(k.radiusJitter, n.radiusJitter, a), NetLerp(k.red, n.red, a),
                                        NetLerp(k.green, n.green, a), NetLerp(k.blue, n.blue, a),
                                        NetLerp(k.flicker, n.flicker, a)};
        }
        start += k.duration;
    }
    // Past the last interval the final key holds; its own duration does not affect the timing.
    return keys[count - 1];
}

void gfxExplosionTest::AddLights()
{
    // The table reaches black at 3.21 seconds, so at this cut-off about a tenth of the colour is
    // left.
    if (!(m_timer < kLightTime))
        return;
    const gfxExplosionLightKey key = EvaluateKeys(m_keys, m_keyCount, m_timer);
    // The bounds are reciprocals, so the light brightens and dims by the same factor: flicker 0.1
    // gives about 0.909 to 1.1, and flicker 0 gives exactly 1.
    const float intensity = NetUniform(1.0f / (key.flicker + 1.0f), key.flicker + 1.0f);
    const float radius = key.radius + NetUniform(-key.radiusJitter, key.radiusJitter);
    // The light sits 8 units above the point where the effect starts.
    NetAddPointLight(maVector3D_Add(m_position, maVector3D(0.0f, 8.0f, 0.0f)),
                     maVector3D(key.red * intensity, key.green * intensity, key.blue * intensity), radius);
}

// ---- gfxFireTest

gfxFireTest::gfxFireTest(float x, float y, float z) : m_position(x, y, z) {}

void gfxFireTest::Update(float)
{
    if (m_started)
        return;
    // Set before the starter is called, so there is one attempt per object even if the effect
    // cannot be started.
    m_started = true;
    s_netStarter("deadstatesmokesmall", m_position);
}

void gfxFireTest::AddLights()
{
    // A new factor on each call makes the flicker. It scales all three channels alike, so
    // brightness varies between 1/1.2 and 1.2 while the hue stays the same.
    const float a = NetUniform(0.8333333f, 1.2f);
    NetAddPointLight(m_position, maVector3D(a, 0.8f * a, 0.6f * a), 60.0f);
}

// ---- gfxStreetLightTest

gfxStreetLightTest::gfxStreetLightTest(float x, float y, float z) : m_position(x, y, z) {}

void gfxStreetLightTest::AddLights()
{
    NetAddPointLight(m_position, maVector3D(1.0f, 0.8f, 0.6f), 60.0f);
}

void gfxStreetLightTest::Render()
{
    // The quad's own shader is used when the data has one; the textured immediate one otherwise.
    if (pmShader* shader = NetSimpleShader(gfxSimpleShader_Im3D_PCT))
        pmShader_SetCurrent(shader);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Depth is tested but not written, so nearer geometry hides the glow and the glow does not
    // block later draws.
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_Additive, 0xFFFFFFFFu);
    // The spot lights' glow ("lightglow"); plain without their manager.
    const gfxSpotLightManager* spots = gfxSpotLightManager::GetInstance();
    pmTexture* glow = spots != nullptr ? spots->GetTexture() : nullptr;
    // The glow texture belongs to the spot light manager and is not destroyed here.
    pmCommonShaderSymbols_SetDiffuseTexture(glow != nullptr ? glow : pmTextureDefaults_GetWhite());
    const float colour[4] = {1.0f, 0.8f, 0.6f, 1.0f};
    gfxDraw_Billboard(m_position, 4.0f, colour);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
}

// ---- gfxVolumetricHazeTest

gfxVolumetricHazeTest::gfxVolumetricHazeTest() : m_noise(pmTexture_Load("effects/textures/noisevolume")) {}

gfxVolumetricHazeTest::~gfxVolumetricHazeTest()
{
    if (m_noise != nullptr)
        pmTexture_Destroy(m_noise);
}

float gfxVolumetricHazeTest::GetTime() { return s_netHazeTime; }
void gfxVolumetricHazeTest::ResetTime() { s_netHazeTime = 0.0f; }

void gfxVolumetricHazeTest::AddLights()
{
    // The clock moves per call, not per second, and even without a light manager. It is shared, so
    // two haze objects advance it by 0.02 a frame, and its speed follows the frame rate.
    s_netHazeTime += 0.01f;
    gfxLightManager* lights = gfxLightManager::GetInstance();
    if (lights == nullptr)
        return;
    slFogVolume fog;
    slFogVolume_Init(&fog, maVector3D(5000.0f, 0.0f, 5000.0f), maVector3D(1.0f, 0.0f, 0.0f), maVector3D(1.0f, 1.0f, 0.0f),
                     maVector3D(2000.0f, 500.0f, 2000.0f), 0.0003f, 1.5f, m_noise, 400.0f, s_netHazeTime);
    lights->AddFogVolume(fog);
}

// ---- gfxLitSmokeTest

gfxLitSmokeTest::gfxLitSmokeTest(float x, float y, float z) : m_emitter(x, y, z)
{
    for (int32_t i = 0; i < 14; ++i)
        m_symbols[i] = pmShaderSymbols_GetId(kNetSmokeSymbols[i]);
    m_normals = pmTexture_Load("effects/textures/CloudNormalTest");
    m_scatter = pmTexture_Load("effects/textures/PointLightMap");
}

gfxLitSmokeTest::~gfxLitSmokeTest()
{
    if (m_normals != nullptr)
        pmTexture_Destroy(m_normals);
    if (m_scatter != nullptr)
        pmTexture_Destroy(m_scatter);
}

float& gfxLitSmokeTest::MoodDiffuseAmount()
{
    // Returned by reference so that callers can set it; one value serves every smoke column.
    static float amount = 0.0f;
    return amount;
}

void gfxLitSmokeTest::Update(float dt)
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        // The live particles form a ring that starts at m_start: with a start of 95, particle 10
        // is in slot 5.
        gfxLitSmokeParticle& p = m_particles[(m_start + i) % kCapacity];
        p.position = maVector3D_Add(p.position, maVector3D_Scaled(p.velocity, dt));
        // Over a 10-second life the rise slows by 1 and the z drift gains 1. With launch speeds of
        // at least 7.5 the clamp below is not reached; it matters if the constants change.
        p.velocity = maVector3D_Add(p.velocity, maVector3D_Scaled(maVector3D(0.0f, -0.1f, 0.1f), dt));
        if (p.velocity.y < 0.0f)
            p.velocity.y = 0.0f;
        p.life -= dt;
    }
    // Particles die in the order they were born: the oldest are at the front.
    while (m_count > 0 && m_particles[m_start].life < 0.0f)
    {
        // Dropping from the front is enough because each particle starts with the same life and
        // loses the same dt.
        m_start = (m_start + 1) % kCapacity;
        --m_count;
    }
    // Keeps the clock small enough for float precision. It must come before the count below, whose
    // two terms need the same base.
    if (m_accumulator > 100.0f)
        m_accumulator = 0.0f;
    // Counts the emission ticks crossed in this step, which keeps the rate independent of the
    // frame rate. From 0.09 with dt 0.016: floor(1.06) - floor(0.9) = 1 particle.
    const int32_t n = int32_t(std::floor((m_accumulator + dt) * kRate) - std::floor(m_accumulator * kRate));
    m_accumulator += dt;
    // Rate times life is 100, the same as the capacity, so the ring can fill up; surplus particles
    // are then dropped.
    for (int32_t i = 0; i < n && m_count < kCapacity; ++i)
        Emit();
}

void gfxLitSmokeTest::Emit()
{
    // The caller must ensure there is room: with a full ring this slot would be the oldest live
    // particle.
    gfxLitSmokeParticle& p = m_particles[(m_start + m_count) % kCapacity];
    p.position = m_emitter;
    const maVector3D lo = maVector3D_Sub(kNetSmokeVelocity, kNetSmokeSpread);
    const maVector3D hi = maVector3D_Add(kNetSmokeVelocity, kNetSmokeSpread);
    p.velocity = maVector3D(NetUniform(lo.x, hi.x), NetUniform(lo.y, hi.y), NetUniform(lo.z, hi.z));
    p.life = kLife;
    p.size = NetUniform(0.5f, 1.2f);
    ++m_count;
}

void gfxLitSmokeTest::EvaluateLook(float life, float* alpha, float* size)
{
    // Maps remaining life to table position. Life 6.875 gives age 2.5, halfway between entries 2
    // and 3: alpha 0.45 and size 9.
    float age = (1.0f - life / kLife) * 8.0f;
    age = age < 0.0f ? 0.0f : (age > 8.0f ? 8.0f : age);
    // Age 8 uses interval 7 with a fraction of 1, which reads the last entry without running past
    // the tables.
    const int32_t i = age >= 8.0f ? 7 : int32_t(age);
    const float f = age - float(i);
    *alpha = NetLerp(kNetSmokeAlpha[i], kNetSmokeAlpha[i + 1], f);
    *size = NetLerp(kNetSmokeSize[i], kNetSmokeSize[i + 1], f);
}

float gfxLitSmokeTest::ProjectedLightRadius(const maMatrix4x4& worldToProjection, const maVector3D& emitter,
                                            const maVector3D& light)
{
    // The smoke axis: where particles fly in 10 seconds without spread.
    const maVector3D axis = maVector3D_Scaled(kNetSmokeVelocity, kLife);
    const float lengthSquared = maVector3D::LengthSquared(axis);
    // Projects the light onto the axis as a fraction of its length. For Render's light the offset
    // (0, 2, 20) against the axis (0, 80, 50) gives 1160 / 8900, about 0.13; the distance is then
    // about 15.9 and the reach about 14.1, wherever the emitter stands.
    float s = maVector3D::Dot(maVector3D_Sub(light, emitter), axis) / lengthSquared;
    // Keeps the point on the segment between the emitter and the axis end.
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    const maVector3D closest = maVector3D_Add(emitter, maVector3D_Scaled(axis, s));
    float reach = kNetSmokeLightRange - maVector3D::Distance(closest, light);
    reach = reach > kNetSmokeLightMinimum ? reach : kNetSmokeLightMinimum;
    // The reach seen across and up the screen at the closest point.
    float cx, cy, rx, ry, ux, uy;
    if (!NetProject(worldToProjection, closest, &cx, &cy))
        return 0.0f;
    // The offsets follow the world's x and y axes, not the camera's. Looking along x shrinks the
    // first one, so the larger of the two is returned; an end point that cannot be projected
    // counts as 0.
    float across = 0.0f, up = 0.0f;
    if (NetProject(worldToProjection, maVector3D_Add(closest, maVector3D(reach, 0.0f, 0.0f)), &rx, &ry))
        across = std::sqrt((rx - cx) * (rx - cx) + (ry - cy) * (ry - cy));
    if (NetProject(worldToProjection, maVector3D_Add(closest, maVector3D(0.0f, reach, 0.0f)), &ux, &uy))
        up = std::sqrt((ux - cx) * (ux - cx) + (uy - cy) * (uy - cy));
    return across > up ? across : up;
}

void gfxLitSmokeTest::RenderOffscreen()
{
    pmViewport* previous = pmViewportStack_GetTop();
    // The targets stay acquired until Render has read them.
    gfxFullScreen_AcquireTargets(kNetSmokeTargets);
    m_target = gfxFullScreen_GetTargetViewport(kNetSmokeTargets);
    if (m_target == nullptr || previous == nullptr)
        return;
    // The scene's camera and projection make the smoke land at the same place on screen when
    // Render lays the image over the scene.
    pmViewport_SetCameraMatrix(m_target, pmViewport_GetCameraMatrix(previous));
    pmViewport_SetProjectionMatrix(m_target, pmViewport_GetProjectionMatrix(previous));
    pmViewport_SetClearColor(m_target, 0.5f, 0.5f, 0.5f, 0.0f);
    // The current viewport is closed while the target is drawn and opened again afterwards; the
    // write mask is saved here and restored once it is open.
    pmViewport_EndRender(previous);
    const uint32_t mask = pmWriteMask_Get(0);
    pmViewport_BeginRender(m_target, 0x80, 1.0f, 0);
    pmWriteMask_Set(15, 0);
    pmCommonShaderSymbols_SetDiffuseTexture(m_normals != nullptr ? m_normals : pmTextureDefaults_GetWhite());
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Scene depth plays no part here, so the particles blend in ring order, oldest first, without
    // sorting by distance.
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    if (pmShader* shader = NetSimpleShader(gfxSimpleShader_Im3D_PCT))
        pmShader_SetCurrent(shader);
    for (int32_t i = 0; i < m_count; ++i)
    {
        const gfxLitSmokeParticle& p = GetParticle(i);
        float alpha, size;
        EvaluateLook(p.life, &alpha, &size);
        const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
        // The table's size is scaled by the particle's own random factor, so a particle ends its
        // life between 10 and 24 units.
        gfxDraw_Billboard(p.position, size * p.size, colour);
    }
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmViewport_EndRender(m_target);
    pmViewport_BeginRender(previous, 0, 1.0f, 0);
    pmWriteMask_Set(mask, 0);
}

void gfxLitSmokeTest::Render()
{
    pmViewport* viewport = pmViewportStack_GetTop();
    // m_target is cleared at the end, so a second call without a new RenderOffscreen draws
    // nothing.
    if (m_target == nullptr || viewport == nullptr)
        return;
    const float width = float(pmViewport_GetTargetWidth(viewport));
    const float height = float(pmViewport_GetTargetHeight(viewport));
    pmShaderSymbolId_SetVector2D(m_symbols[kReciprocalSize], width > 0.0f ? 1.0f / width : 0.0f,
                                 height > 0.0f ? 1.0f / height : 0.0f);
    pmTexture* particles = pmViewport_GetColorTargetTexture(m_target, 0);
    pmCommonShaderSymbols_SetDiffuseTexture(particles);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);

    // The sun's pass.
    pmShaderSymbolId_SetVector3D(m_symbols[kAmbientParticle], 0.15f, 0.15f, 0.15f);
    pmShaderSymbolId_SetVector3D(m_symbols[kDiffuseParticle], 0.5f, 0.5f, 0.5f);
    for (const int32_t s : {kAmbient, kAmbient2, kSpecular0})
        pmShaderSymbolId_SetVector3D(m_symbols[s], 0.25f, 0.25f, 0.25f);
    pmShaderSymbolId_SetVector3D(m_symbols[kColour0], 0.95f, 0.95f, 0.95f);
    const maVector3D sun = gfxEnvironmentHandOver::GetSunDirection();
    // The shader gets the sun's direction negated.
    pmShaderSymbolId_SetVector3D(m_symbols[kDirection0], -sun.x, -sun.y, -sun.z);
    const slCamera* camera = gfxCamera_GetMainCamera();
    const float fov = camera != nullptr ? camera->GetFieldOfView() : 0.0f;
    const float aspect = camera != nullptr ? camera->GetAspectRatio() : 1.0f;
    // Half angles across and up: a field of view of 1 with an aspect of 1.5 gives 0.75 and 0.5.
    // Without a camera both are 0.
    pmShaderSymbolId_SetVector2D(m_symbols[kHalfFov], fov * aspect * 0.5f, fov * 0.5f);
    pmShaderSymbolId_SetFloat(m_symbols[kMood], MoodDiffuseAmount());
    if (pmShader* shader = NetSimpleShader(gfxSimpleShader_NormalBufferDirectionalLight))
        slDeferredEffectRenderResources::DrawFullScreenQuad(shader);

    // The red point light's pass, added over the sun's.
    pmBlendState_Set(&pmBlendState_Additive, 0xFFFFFFFFu);
    const maVector3D light = maVector3D_Add(m_emitter, kNetSmokeLightOffset);
    maMatrix4x4 worldToProjection;
    pmTransform_GetWorldToProjection(&worldToProjection, 0);
    // These zeros remain as the light's position when it is at or behind the camera plane.
    float lx = 0.0f, ly = 0.0f;
    NetProject(worldToProjection, light, &lx, &ly);
    pmShaderSymbolId_SetVector2D(m_symbols[kLightPosition], lx, ly);
    // Replaces the sun's colour; shader values not set again here carry over from the first pass.
    pmShaderSymbolId_SetVector3D(m_symbols[kColour0], 0.95f, 0.0f, 0.0f);
    pmShaderSymbolId_SetFloat(m_symbols[kLightRadius], ProjectedLightRadius(worldToProjection, m_emitter, light));
    pmShaderSymbolId_SetFloat(m_symbols[kAspect], aspect);
    pmShaderSymbolId_SetTexture(m_symbols[kScatter], m_scatter != nullptr ? m_scatter : pmTextureDefaults_GetWhite());
    if (pmShader* shader = NetSimpleShader(gfxSimpleShader_NormalBufferPointLight))
        slDeferredEffectRenderResources::DrawFullScreenQuad(shader);
    // Both textures are unbound before the particle texture is given back and the targets are
    // released.
    pmShaderSymbolId_SetTexture(m_symbols[kScatter], nullptr);
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    if (particles != nullptr)
        pmTexture_Destroy(particles);

    gfxFullScreen_ReleaseTargets(kNetSmokeTargets);
    // The viewport was borrowed with the targets, so the pointer is dropped and not destroyed.
    m_target = nullptr;
}
