#pragma once
// Night-effect test objects: single lights and effects a developer places in a level to see how
// the night lighting treats them (a repeating explosion with its flash, a fire with a flickering
// light, a street light, a haze volume, a lit-smoke column with its own particle pass and two
// deferred lighting passes). Nothing creates them; a host owns a list and calls the hooks each
// frame: Update, AddLights while the frame's lights are gathered, RenderOffscreen before the
// scene and Render in the forward pass. Their random draws come from a generator of their own.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "PM_ShaderSymbols.h"

struct pmTexture;
struct pmViewport;

class gfxNightEffectTest
{
public:
    virtual ~gfxNightEffectTest() {}
    virtual void Update(float) {}
    virtual void AddLights() {}
    virtual void Render() {}
    virtual void RenderOffscreen() {}
};

// Starts the named effect at a position; the default starts it through the particle effect
// manager (nothing when there is none or the effect is unknown).
typedef void (*gfxNightEffectStarter)(const char* name, const maVector3D& position);
// Null restores the default.
void gfxNightEffectTest_SetEffectStarter(gfxNightEffectStarter starter);
// Reseeds the test objects' generator.
void gfxNightEffectTest_SeedRandom(uint32_t seed);

struct gfxExplosionLightKey
{
    float duration;
    float radius;
    float radiusJitter;
    float red, green, blue;
    float flicker;
};

class gfxExplosionTest : public gfxNightEffectTest
{
public:
    static constexpr int32_t kKeyCount = 5;
    // The light lives this long after each explosion.
    static constexpr float kLightTime = 3.0f;

    gfxExplosionTest(float x, float y, float z, float period);
    void Update(float dt) override;
    void AddLights() override;

    // The key table at time x, interpolated, before the random flicker and jitter.
    static gfxExplosionLightKey EvaluateKeys(const gfxExplosionLightKey* keys, int32_t count, float x);
    const gfxExplosionLightKey* GetKeys() const { return m_keys; }
    float GetTimer() const { return m_timer; }

private:
    maVector3D m_position;
    float m_period;
    float m_timer = 0.0f;
    int32_t m_keyCount = kKeyCount;
    gfxExplosionLightKey m_keys[kKeyCount];
};

class gfxFireTest : public gfxNightEffectTest
{
public:
    gfxFireTest(float x, float y, float z);
    void Update(float dt) override;
    void AddLights() override;

private:
    maVector3D m_position;
    bool m_started = false;
};

class gfxStreetLightTest : public gfxNightEffectTest
{
public:
    gfxStreetLightTest(float x, float y, float z);
    void AddLights() override;
    void Render() override;

private:
    maVector3D m_position;
};

class gfxVolumetricHazeTest : public gfxNightEffectTest
{
public:
    gfxVolumetricHazeTest();
    ~gfxVolumetricHazeTest() override;
    void AddLights() override;

    // The process-wide time the haze's noise runs on (0.01 more per AddLights).
    static float GetTime();
    static void ResetTime();

private:
    pmTexture* m_noise = nullptr;
};

struct gfxLitSmokeParticle
{
    maVector3D position;
    maVector3D velocity;
    float life;
    float size;
};

class gfxLitSmokeTest : public gfxNightEffectTest
{
public:
    static constexpr int32_t kCapacity = 100;
    static constexpr float kLife = 10.0f;
    static constexpr float kRate = 10.0f;  // particles a second

    gfxLitSmokeTest(float x, float y, float z);
    ~gfxLitSmokeTest() override;
    void Update(float dt) override;
    void Render() override;
    void RenderOffscreen() override;

    int32_t GetCount() const { return m_count; }
    // The live particle i, oldest first.
    const gfxLitSmokeParticle& GetParticle(int32_t i) const { return m_particles[(m_start + i) % kCapacity]; }
    // A particle's alpha and size factor at its age (0 .. 8 over its life), from the 9-entry tables.
    static void EvaluateLook(float life, float* alpha, float* size);
    // The projected radius of the point-light pass: the light's reach of 30 (at least 2) at the
    // nearer of the light and the smoke axis point closest to it, in projection-space units.
    static float ProjectedLightRadius(const maMatrix4x4& worldToProjection, const maVector3D& emitter,
                                      const maVector3D& light);
    // The mood amount the first lighting pass hands its shader (process-wide, from 0).
    static float& MoodDiffuseAmount();

private:
    void Emit();

    pmViewport* m_target = nullptr;
    maVector3D m_emitter;
    int32_t m_start = 0;
    int32_t m_count = 0;
    float m_accumulator = 0.0f;
    gfxLitSmokeParticle m_particles[kCapacity];
    pmShaderSymbolId m_symbols[14];
    pmTexture* m_normals = nullptr;
    pmTexture* m_scatter = nullptr;
};
