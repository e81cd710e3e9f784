#pragma once
// The particle renderer: its start-up (the particle type factories, the module job controller,
// the particle shaders and their shared constants), the per-frame render entries whose vertex
// data the "ParticleRenderJob" jobs write into one of two vertex-data buffers, and the draws of
// those entries as immediate primitives. Entries are made and drawn on the main thread.

#include <cstdint>

#include "Maths/MA_Matrix.h"
#include "String/CR_String.h"

class slMaterial;
struct pmShader;
struct slParticleRenderDecl;
class slParticleDataModel;
class slParticleGroup;
struct pmModel;

struct slParticleRenderState
{
    int32_t startCount;
    uint32_t vertexDataSize;
    bool disableStallProtection;  // the start-up option: kept, not read
    float minPixelCoverage;   // the cull fraction
    float fullPixelCoverage;  // the fade fraction
    crString shaderFolder;
};

namespace slParticleRender
{
constexpr uint32_t kDefaultVertexDataSize = 0x200000;
constexpr int32_t kMaxRenderEntries = 512;
constexpr uint32_t kParticlesPerRenderJob = 100;
constexpr uint32_t kRenderJobScratchBytes = 0x8000;
constexpr int32_t kShaderCount = 9;

// Counted: only the first call acts (false for the others, which set only g_blendType); the
// folder and viewport are not read.
bool Startup(const char* shaderFolder, void* viewport, uint32_t vertexDataSize, bool disableStallProtection);
bool StartupWithDefaults(const char* shaderFolder, void* viewport);
// The last call frees everything Startup made.
void Shutdown();
// The pixel-coverage fractions of effect culling, stored without a range test (0.02 and 0.04 until
// first set).
void SetPixelCoverageCull(float value);
void SetPixelCoverageFade(float value);
float GetPixelCoverageCull();
float GetPixelCoverageFade();
const slParticleRenderState& GetState();
// The bytes of one of the two vertex-data buffers (the default before start-up).
uint32_t GetVertexDataSize();

// The nine shader names in loading order, and the loaded shader (null when it failed).
const char* GetShaderName(int32_t index);
pmShader* GetShader(int32_t index);

// Before any particle rendering of a frame: the other buffer, no entries, render jobs not yet
// waited for.
void FrameStart();
// An entry for particles [first, end) of the group bound to decl (slParticleRenderDecl_SetSource)
// with its render jobs kicked; -1 (logged) when it does not fit.
int32_t CreateRenderEntry(slParticleRenderDecl* decl, uint32_t first, uint32_t end, slMaterial* material,
                          pmShader* defaultShader, const maMatrix4x4& world);
// Draws an entry with world (its own matrix when null); the frame's first draw waits for the
// render jobs.
void DrawRenderEntry(int32_t index, const maMatrix4x4* world);
// While set (not null), entries are drawn with this material in place of their own; returns the
// one set before.
const slMaterial* SetMaterialOverride(const slMaterial* material);
// Waits for the frame's render jobs (once a frame).
void WaitForRenderJobs();

struct RenderEntry
{
    maMatrix4x4 world;
    slParticleRenderDecl* decl;
    uint8_t* vertexData;
    uint32_t bytes;
    uint32_t vertexCount;
    slMaterial* material;
    pmShader* defaultShader;
};
int32_t GetEntryCount();
const RenderEntry* GetEntry(int32_t index);
// Bytes used of the current buffer (each entry rounded up to 16).
uint32_t GetUsedBytes();
// Counts FrameStart calls (never 0): entry indexes are valid only in the frame that made them.
uint32_t GetFrameNumber();
// Render jobs kicked since start-up (tests and statistics).
uint32_t GetRenderJobCount();

// Particles [first, end) of the group drawn as the model of the data (its blend state set, the
// stack's top as the emitter's matrix): nothing without particles, a rate-limited error without a
// model record, nothing while the model is not read or the render method is not 0 or 1.
void DrawModelParticles(const slParticleDataModel* data, const slParticleGroup& group, uint32_t first, uint32_t end);
// The drawing itself on a read model: each particle's matrix (its size on the diagonal, turned by
// its 3-D rotation, moved to its position) pushed post-multiplied, the model's command stream run
// with the draw (9) kept to the node of the particle's variant; method 0 skips particles whose
// sphere (the half diagonal of the model's first box) is outside the current view and picks
// variants by the random channel, method 1 draws every particle, variant = index mod count.
void DrawModelParticlesOf(pmModel* model, uint32_t method, const slParticleGroup& group, uint32_t first,
                          uint32_t end);

// g_blendType = (a, a, a, b) with a the additive flag and b the alpha flag as 1 or 0.
void SetBlendType(bool additive, bool alpha);
void SetAlphaFade(float fade);

typedef void (*CloudSmokeCallback)();
// Called before an entry drawn with "sl_cloudspritesmoke"; returns the function given.
CloudSmokeCallback SetCloudSmokeCallback(CloudSmokeCallback callback);
CloudSmokeCallback GetCloudSmokeCallback();

// The shader a prototype draws with when its material has none (null for other types).
const char* GetDefaultShaderName(int32_t dataType, uint32_t usageFlags);
pmShader* GetDefaultShader(int32_t dataType, uint32_t usageFlags);
// The two sprite shaders aligned to the world.
bool IsWorldAlignedShader(const char* name);
}  // namespace slParticleRender
