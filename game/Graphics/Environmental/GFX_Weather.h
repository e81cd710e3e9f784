#pragma once
// Rain and snow: particle effects that follow the camera. The cells are 50-metre cubes around
// the camera, taken from a table of 124 offsets nearest first; each frame the field is centred
// on the camera's cell pushed 35 metres forward and the first 64 cells whose 35-metre sphere
// meets the view get the emitters. An amount of 0.01 or more keeps a field of 64 emitters of
// the effect ("rain" or "snow") with its spawn rate set from the amount; below it the field is
// destroyed. The rain splatter (drops drawn as textured quads by the full-screen passes) has
// its resources, update and draw, and a spawn rate of 0 that nothing raises.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "Maths/MA_Projection.h"
#include "Maths/MA_Vector.h"
#include "SL_Effects.h"
#include "Utility/UTL_Random.h"

struct pmShader;
struct pmTexture;
struct pmVertexDecl;

constexpr int32_t gfxWeather_CellCount = 124;
constexpr int32_t gfxWeather_EmitterCount = 64;
constexpr float gfxWeather_CellSize = 50.0f;
constexpr float gfxWeather_CellRadius = 35.0f;
// An amount below this makes no field.
constexpr float gfxWeather_Threshold = 0.01f;
// Spawn rate per emitter per unit of amount.
constexpr float gfxWeather_RainScale = 80.0f;
constexpr float gfxWeather_SnowScale = 40.0f;

// The 124 offsets (i, j, k) x 50 with i, j, k in -2..2 but not all 0: by the sum of their sizes
// (1 to 6), each offset followed by its mirror images.
const maVector3D* gfxWeather_GetCellOffsets();
// The camera position rounded down to a multiple of 50 on each axis, plus 35 x the forward axis.
maVector3D gfxWeather_GetFieldCentre(const maVector3D& cameraPosition, const maVector3D& cameraForward);
// The cells whose sphere around centre + offset meets the view, in table order, at most 64:
// their table indices. Returns the count.
int32_t gfxWeather_PlaceCells(const maVector3D& centre, const maFrustum& view,
                              int32_t cells[gfxWeather_EmitterCount]);
// The tilt of the rain particles for a camera velocity v (metres per second): Y = 4v + (0, 75, 0)
// normalised ((0, 1, 0) when it is zero), A = (1, 0, 0) x Y normalised, B = Y x A; rows A, Y, B,
// no translation (the row order the particle vertex shaders read, as they read the camera's axes).
maMatrix4x4 gfxWeather_MakeTilt(const maVector3D& velocity);

// What the weather reads of the main camera each frame.
struct gfxWeatherCamera
{
    maVector3D position;
    maVector3D forward;
    maVector3D velocity;  // metres per second
    maFrustum view;
};

struct gfxWeatherEmitter
{
    slParticleEmitterInstance* instance = nullptr;
    maVector4D localPosition = maVector4D(0.0f, 0.0f, 0.0f, 1.0f);
    bool active = false;
};

// One kind of weather: the effect and the 64 emitters made from its first component.
class gfxWeatherField
{
public:
    gfxWeatherField() = default;
    ~gfxWeatherField() { Destroy(); }
    gfxWeatherField(const gfxWeatherField&) = delete;
    gfxWeatherField& operator=(const gfxWeatherField&) = delete;

    // Below the threshold destroys the field; otherwise makes it when missing (mode flag 1 on
    // the prototype, its first component as the emitter prototype, its material given the
    // shader when one is given, the effect through the particle-effect manager and 64 inactive
    // emitters attached to it, so that its runtime simulates and draws the active ones), sets both spawn-rate bounds to amount x scale, places the effect at the
    // field centre and the emitters in the cells in view. Nothing is made without a prototype
    // whose first component is an emitter, or without the manager's effect system.
    void Update(slEffectID prototype, float threshold, float scale, float amount, pmShader* shader,
                const gfxWeatherCamera& camera);
    // Releases the effect and the emitters; the field is made again on demand.
    void Destroy();

    bool IsCreated() const { return m_created; }
    slEffectID GetPrototype() const { return m_prototype; }
    slEffectInstance* GetEffect() const { return m_effect.instance; }
    slParticleEmitterPrototype* GetEmitterPrototype() const { return m_emitterPrototype; }
    const gfxWeatherEmitter& GetEmitter(int32_t index) const { return m_emitters[index]; }
    int32_t CountActive() const;

private:
    bool Create(slEffectID prototype, pmShader* shader);

    slEffectID m_prototype = nullptr;
    slEffectPointer m_effect;
    slParticleEmitterPrototype* m_emitterPrototype = nullptr;
    gfxWeatherEmitter m_emitters[gfxWeather_EmitterCount];
    slEffectScheduleItem m_item = {nullptr, 0.0f, 0.0f, slEffectScheduleItem_Infinite};
    bool m_created = false;
};

// One rain drop on the screen: ten 32-bit values.
struct gfxWeatherSplatterDrop
{
    float offset[2];    // screen position, 0..1
    float position[2];  // the drop's drift so far
    float normal[2];    // the direction it spreads in
    float rotation;
    float size;
    float age;
    uint32_t active;
};
static_assert(sizeof(gfxWeatherSplatterDrop) == 40);

class gfxWeatherSplatter
{
public:
    static constexpr int32_t kDropCount = 100;
    static constexpr float kStartSize = 0.01f;
    static constexpr float kSizeLimit = 0.05f;
    static constexpr float kGrowth = 0.02f;  // size per second

    // Drops to spawn: the integer part of rate x rain x dt, one more when its fraction exceeds
    // a draw in [0, 1). Nothing below a rain of 0.01. Live drops age and grow; those past the
    // size limit retire; free slots take the new drops.
    void Update(float dt, float rain, utlRandom* random);
    void Clear();

    void SetSpawnRate(float rate) { m_spawnRate = rate; }
    float GetSpawnRate() const { return m_spawnRate; }
    int32_t GetActiveCount() const { return m_activeCount; }
    const gfxWeatherSplatterDrop& GetDrop(int32_t index) const { return m_drops[index]; }

private:
    gfxWeatherSplatterDrop m_drops[kDropCount] = {};
    int32_t m_activeCount = 0;
    float m_spawnRate = 0.0f;
};

// The splatter's draw resources.
struct gfxWeatherResources
{
    pmShader* verticalSprite = nullptr;  // "SL_ParticleSpriteVertical"
    pmShader* splatterShader = nullptr;  // "SL_RainSplatter"
    pmTexture* splatterTexture = nullptr;  // "rainsplatter"
    pmVertexDecl* splatterDecl = nullptr;
    int32_t splatterTextureId = -1;
    int32_t splatterTextureSizeInvId = -1;
    int32_t splatterMaxHeightId = -1;
    int32_t splatterRefractionDistId = -1;
    int32_t tiltId = -1;
};

// The planet environment's start-up: both fields not made, the resources, the offset table.
void gfxWeather_Initialise();
// The frame with the stage's amounts, from the main camera (nothing before Initialise).
void gfxWeather_Update(float dt, float rain, float snow);
void gfxWeather_Update(float dt, float rain, float snow, const gfxWeatherCamera& camera);
// A mission restart: both fields go (made again when their amounts ask).
void gfxWeather_DestroyEmitters();
// The environment's deletion: both fields and the resources.
void gfxWeather_Release();
// The full-screen passes, over the finished image: the active drops as textured quads ("rainsplatter"
// with its inverse size, shader "SL_RainSplatter", alpha blended without depth), nothing while the
// stage's rain is below 0.01 or no drop is active.
void gfxWeather_RenderSplatter();
// The same with the rain amount given (the stage's without a planet environment is 0).
void gfxWeather_RenderSplatterAt(float rain);

bool gfxWeather_IsInitialised();
gfxWeatherField& gfxWeather_GetRain();
gfxWeatherField& gfxWeather_GetSnow();
gfxWeatherSplatter& gfxWeather_GetSplatter();
const gfxWeatherResources& gfxWeather_GetResources();
// The tilt the last update set in "g_pmParticleTilt".
const maMatrix4x4& gfxWeather_GetTilt();
// Splatter quads drawn by the last RenderSplatter.
int32_t gfxWeather_GetSplatterQuadsDrawn();
