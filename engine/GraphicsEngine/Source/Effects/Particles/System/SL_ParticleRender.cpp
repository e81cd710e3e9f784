/*
 * Turns particle data into vertices on jobs and draws the results. Each frame runs in order:
 * FrameStart switches buffers, CreateRenderEntry reserves part of the current buffer and starts
 * the jobs that fill it, and DrawRenderEntry waits once for those jobs before it copies the
 * vertices into immediate draws. Model particles bypass the buffers: the model's command stream
 * runs again for each particle with six handlers temporarily replaced. One renderer object holds
 * the buffers, entries, shaders and settings, and a start count decides which Startup and Shutdown
 * calls do the work.
 */
#include "Particles/System/SL_ParticleRender.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "Job/JOB_Manager.h"
#include "Particles/Jobs/SL_ParticleRenderJob.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "PM_Draw.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelHandle.h"
#include "PM_ModelNodeStreams.h"
#include "PM_RenderState.h"
#include "Particles/System/SL_ParticleData.h"
#include "Particles/System/SL_ParticleDebugDisplays.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleEmitterLitRef.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "System/SL_EffectComponentSimplePhysicsTransformModule.h"
#include "Tracing/CR_Log.h"
#include "Utilities/SL_Material.h"

namespace
{
constexpr int32_t kslRender_EmitterInstances = 1024;
// Startup passes this for both limits of the module job controller: the bounding-box jobs and the
// jobs per module class.
constexpr uint32_t kslRender_ModuleJobs = 756;

// The position in this table is the shader index used throughout: the enum below, the loaded
// shader array and GetShader all rely on the same order.
const char* const kslRender_ShaderNames[slParticleRender::kShaderCount] = {
    "SL_ParticleGeneric",         "SL_ParticleSpriteGeneric",       "SL_ParticleRotatedSpriteGeneric",
    "SL_ParticleBeamGeneric",     "SL_ParticleTrailGeneric",        "SL_ParticleSpriteCustom_WorldA",
    "SL_ParticleSpriteCustom_WorldAR", "sl_cloudspritesmoke",       "SL_ParticleSpriteLit"};
// Indices into the name table, so a reordered table needs new values here. Entries 0, 5 and 6 have
// no enumerator.
enum
{
    kslShader_Sprite = 1,
    kslShader_RotatedSprite = 2,
    kslShader_Beam = 3,
    kslShader_Trail = 4,
    kslShader_CloudSmoke = 7,
    kslShader_SpriteLit = 8,
};

// The state shared by all functions of the renderer. It outlives Shutdown, so whatever Shutdown
// leaves alone, such as the coverage values, the material override and the smoke callback, is
// still set after a restart.
struct slRenderer
{
    slParticleRenderState state = {0, 0, false, 0.02f, 0.04f, crString()};
    pmShader* shaders[slParticleRender::kShaderCount] = {};
    pmShaderSymbolId blendType = -1;
    pmShaderSymbolId alphaFade = -1;
    // Two buffers used in turn, one per frame; current is the index of the one being filled.
    std::unique_ptr<uint8_t[]> vertexData[2];
    uint32_t current = 0;
    // Bytes handed out of the current buffer, kept a multiple of 16 so that each entry starts at a
    // 16-byte offset.
    uint32_t used = 0;
    slParticleRender::RenderEntry entries[slParticleRender::kMaxRenderEntries] = {};
    int32_t entryCount = 0;
    // True once this frame's jobs were waited for. FrameStart clears it and creating an entry does
    // not, so a frame's entries are to be created before the first draw.
    bool waited = true;
    JobHandle jobs;
    // Scratch memory for jobs run on the calling thread, allocated at the first such job and
    // reused until Shutdown.
    std::unique_ptr<uint8_t[]> inlineScratch;
    uint32_t renderJobs = 0;
    uint32_t frame = 1;  // 0 is no frame: an entry index of frame 0 is never drawn
    slParticleRender::CloudSmokeCallback cloudSmoke = nullptr;
    // When set, replaces the material of each entry drawn. Not owned, so it must stay alive until
    // it is replaced.
    const slMaterial* materialOverride = nullptr;
    // Messages of each kind so far (the log's repeat filter picks which are shown).
    int32_t tooLarge = 0;
    int32_t discarded = 0;
};

// Constructed at the first call, so setters and getters also work before Startup.
slRenderer& slRender_Get()
{
    static slRenderer renderer;
    return renderer;
}

// The component and module type factories live while the renderer runs; effect files are read
// through them.
slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype>* s_litEmitterFactory = nullptr;
slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype>* s_emitterFactory = nullptr;
slParticleEmitterLitRefPrototypeTypeFactory* s_litRefFactory = nullptr;

// Runs in the first Startup only. The instance capacity goes to the plain emitter factory, not to
// the lit one.
void slRender_CreateFactories()
{
    s_litEmitterFactory = new slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype>();
    s_litRefFactory = new slParticleEmitterLitRefPrototypeTypeFactory();
    slEffectComponentSimplePhysicsTransformModuleTypeFactory::Startup();
    s_emitterFactory = new slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype>();
    s_emitterFactory->SetInstanceCapacity(kslRender_EmitterInstances);
    // The game gives it its scheme and list when a level starts.
    if (slParticleBufferManager::GetInstance() == nullptr)
        slParticleBufferManager::CreateInstance();
    slParticleEmitterLitInstance::StaticsStartup();
    slParticleModules_Startup();
}

// Also destroys the three debug displays, which Startup creates itself after the shaders are
// loaded. The modules shut down first, while the factories still exist.
void slRender_DestroyFactories()
{
    slParticleModules_Shutdown();
    delete s_litEmitterFactory;
    s_litEmitterFactory = nullptr;
    slParticleEmitterLitInstance::StaticsShutdown();
    delete s_litRefFactory;
    s_litRefFactory = nullptr;
    delete s_emitterFactory;
    s_emitterFactory = nullptr;
    slEffectComponentSimplePhysicsTransformModuleTypeFactory::Shutdown();
    slParticleBufferManager::DestroyInstance();
    slParticleModuleTimerDisplay::DestroyInstance();
    slParticleSystemHeapDisplay::DestroyInstance();
    slParticleEffectNameRender::DestroyInstance();
}

// A shader constant by name; -1 (logged) when the symbol table gives none.
pmShaderSymbolId slRender_Symbol(const char* name)
{
    // Without a started symbol table the result is -1 and nothing is logged, because running
    // without graphics is a supported case; the users of an id skip negative values.
    const pmShaderSymbolId id = pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId(name) : -1;
    if (id < 0 && pmShaderSymbols_IsStarted())
        crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                    "invalid shader id.",
                    name);
    return id;
}

void slRender_SetVector(const char* name, float x, float y, float z, float w)
{
    const pmShaderSymbolId id = slRender_Symbol(name);
    if (id >= 0)
        pmShaderSymbolId_SetVector4D(id, x, y, z, w);
}

// The shaders and their shared constants: only with the graphics library's symbols started.
void slRender_LoadShaders(slRenderer& r)
{
    // Leaves the shader pointers null and the ids at -1, which the setters and GetShader accept.
    if (!pmShaderSymbols_IsStarted())
        return;
    for (int32_t i = 0; i < slParticleRender::kShaderCount; ++i)
    {
        // A shader that fails to load is logged and leaves a null slot; start-up carries on with
        // the others.
        r.shaders[i] = pmShader_Load(kslRender_ShaderNames[i]);
        if (r.shaders[i] == nullptr)
            crLog_Error("slParticleRender startup failed. Couldn't load %s", kslRender_ShaderNames[i]);
    }
    // These light values are global constants, set once here as defaults for the lit sprite shader
    // and skipped if it did not load.
    if (r.shaders[kslShader_SpriteLit] != nullptr)
    {
        slRender_SetVector("g_pmLightDirection0", 1.0f, -0.0f, 0.0f, 0.0f);
        slRender_SetVector("g_pmLightColor0", 1.0f, 1.0f, 1.0f, 1.0f);
        slRender_SetVector("g_pmAmbientColor", 0.5f, 0.5f, 0.5f, 0.0f);
        slRender_SetVector("g_pmAmbientColor2", 0.5f, 0.5f, 0.5f, 0.0f);
    }
    r.alphaFade = slRender_Symbol("g_slParticleAlphaFade");
    // Drawn unfaded until an effect sets its fade.
    if (r.alphaFade >= 0)
        pmShaderSymbolId_SetFloat(r.alphaFade, 1.0f);
}

void slRender_ReleaseShaders(slRenderer& r)
{
    for (pmShader*& shader : r.shaders)
    {
        if (shader != nullptr)
            pmShader_Destroy(shader);
        shader = nullptr;
    }
    // Ids are dropped with the shaders, so after a restart they are looked up again: alphaFade by
    // the shader loading, blendType by the next SetBlendType.
    r.alphaFade = -1;
    r.blendType = -1;
}

// Runs one render job on the calling thread (no job system running).
void slRender_RunInline(slRenderer& r, Job& job)
{
    if (r.inlineScratch == nullptr)
        r.inlineScratch.reset(new uint8_t[slParticleRender::kRenderJobScratchBytes]);
    // The kernel gets the same parameter words as on a worker, so both paths produce their
    // vertices with the same code.
    JobKernelArgs args = {job.parameterArea, nullptr, r.inlineScratch.get(), 0};
    ParticleRenderJob(&args);
}

// The draw of an entry's bytes: in pieces that fit the immediate buffer (quads by whole quads,
// strips overlapping by one vertex pair so that they stay joined).
void slRender_DrawBytes(const slParticleRenderDecl& decl, const uint8_t* bytes, uint32_t vertices)
{
    // Any extended kind other than 1 is treated as quads, here and in DrawRenderEntry; kind 1
    // means that the plain primitive kind applies.
    const bool quads = decl.extendedPrimitiveKind != 1;
    uint32_t most = pmDrawImmediateVertices_GetMaxVertexCount();
    // Rounds down to whole quads, or to an even count for strips, so that a strip piece starts on
    // an even vertex and keeps its triangle facing. A limit of 10 gives 8 for quads and stays 10
    // for strips.
    if (quads)
        most &= ~3u;
    else if (decl.primitiveKind == pmPrimitive_TriangleStrip)
        most &= ~1u;
    // Other primitive kinds cannot be cut this way and go out in one piece. So does a limit below
    // 4: a strip piece of 2 would advance by 2 - 2 = 0 and the loop would never end.
    if (most < 4 || (!quads && decl.primitiveKind != pmPrimitive_TriangleStrip))
        most = vertices;
    uint32_t first = 0;
    while (first < vertices)
    {
        const uint32_t n = vertices - first < most ? vertices - first : most;
        void* out = quads ? pmDrawImmediateVertices_BeginExtended(decl.extendedPrimitiveKind, n)
                          : pmDrawImmediateVertices_Begin(decl.primitiveKind, n);
        // Without immediate memory the rest of the entry is dropped for this draw.
        if (out == nullptr)
            return;
        std::memcpy(out, bytes + size_t(first) * decl.stride, size_t(n) * decl.stride);
        pmDrawImmediateVertices_End();
        if (first + n >= vertices)
            return;
        // A strip steps back one pair. With 20 vertices and a limit of 10 the pieces are 0 to 9, 8
        // to 17 and 16 to 19; quads with a limit of 8 give 0 to 7, 8 to 15 and 16 to 19.
        first += quads ? n : n - 2;
    }
}

// Model particles: the variant whose node the draw handler lets through, and the handlers the
// call replaces.
uint32_t s_modelVariant = 0;
// The draw handler that was installed before DrawModelParticlesOf took over; null outside that
// call.
pmModelCommandHandler s_modelDraw = nullptr;

// Forwards a draw command to the saved handler only while the current node is the chosen variant,
// so one pass over the whole command stream draws a single variant.
void slModel_Draw(uint32_t n, uint32_t word, const uint32_t* operands)
{
    if (pmModelStream_GetCurrentNodex() == s_modelVariant && s_modelDraw != nullptr)
        s_modelDraw(n, word, operands);
}

// Each replaced push handler pushes exactly one matrix, so one pop here keeps the stack balanced.
void slModel_Pop(uint32_t, uint32_t, const uint32_t*)
{
    pmMatrixStack_PopMatrix();
}

// Stands in for both the identity and the node matrix push. Pushing a copy of the top keeps the
// particle's own matrix in force, where an identity or node matrix would replace it.
void slModel_PushTop(uint32_t, uint32_t, const uint32_t*)
{
    const maMatrix4x4 top = pmMatrixStack_GetTop();
    pmMatrixStack_PushSetMatrix(&top);
}

// The current node's matrix without its translation.
maMatrix4x4 slModel_NodeRotation()
{
    const void* node = pmModelTransformStream_GetMatrix(pmModelTransformStream_GetBound(), pmModelStream_GetCurrentNodex());
    // A node without a matrix counts as identity.
    maMatrix4x4 m = node != nullptr ? *static_cast<const maMatrix4x4*>(node) : maMatrix4x4_Identity;
    for (int i = 0; i < 3; ++i)
    {
        // Translation sits in row 3. Clearing it keeps a variant at the particle's position
        // wherever its node was placed in the model; any scale in the upper 3x3 part stays.
        m.m[3][i] = 0.0f;
        m.m[i][3] = 0.0f;
    }
    m.m[3][3] = 1.0f;
    return m;
}

void slModel_PushPost(uint32_t, uint32_t, const uint32_t*)
{
    pmMatrixStack_PushPostMultiplyMatrix(slModel_NodeRotation());
}

void slModel_PushPre(uint32_t, uint32_t, const uint32_t*)
{
    pmMatrixStack_PushPreMultiplyMatrix(slModel_NodeRotation());
}

}  // namespace

namespace slParticleRender
{
// Returns true only for the call that really starts the renderer. Later calls just raise the
// count, their sizes and flags are ignored, and each needs its own Shutdown.
bool Startup(const char*, void*, uint32_t vertexDataSize, bool disableStallProtection)
{
    slRenderer& r = slRender_Get();
    // Done on every call, even when the renderer already runs, and resets the blend constant to
    // (0, 0, 0, 1).
    SetBlendType(false, true);
    if (r.state.startCount++ != 0)
        return false;
    slParticleRandom_SeedRenderer();
    slParticleModuleJobController::Startup(kslRender_ModuleJobs, kslRender_ModuleJobs);
    for (auto& buffer : r.vertexData)
        buffer.reset(new uint8_t[vertexDataSize > 0 ? vertexDataSize : 1]);
    r.state.vertexDataSize = vertexDataSize;
    r.state.disableStallProtection = disableStallProtection;
    r.current = 0;
    r.used = 0;
    r.entryCount = 0;
    r.waited = true;
    r.renderJobs = 0;
    slRender_CreateFactories();
    slRender_LoadShaders(r);
    // The debug displays: module timers, the heap, the effect names.
    slParticleModuleTimerDisplay::CreateInstance();
    slParticleSystemHeapDisplay::CreateInstance();
    slParticleEffectNameRender::CreateInstance();
    return true;
}

bool StartupWithDefaults(const char* shaderFolder, void* viewport)
{
    return Startup(shaderFolder, viewport, kDefaultVertexDataSize, false);
}

// Calls without a matching Startup do nothing, and all but the last matching one only lower the
// count.
void Shutdown()
{
    slRenderer& r = slRender_Get();
    if (r.state.startCount <= 0)
        return;
    if (--r.state.startCount > 0)
        return;
    // Must come before the buffers are freed, since jobs still running write into them.
    WaitForRenderJobs();
    slRender_DestroyFactories();
    slRender_ReleaseShaders(r);
    for (auto& buffer : r.vertexData)
        buffer.reset();
    r.inlineScratch.reset();
    r.entryCount = 0;
    r.used = 0;
    // The controller stops after the modules and factories are gone, the reverse of Startup, where
    // it starts before them.
    slParticleModuleJobController::Shutdown();
}

void SetPixelCoverageCull(float value)
{
    slRender_Get().state.minPixelCoverage = value;
}

void SetPixelCoverageFade(float value)
{
    slRender_Get().state.fullPixelCoverage = value;
}

float GetPixelCoverageCull()
{
    return slRender_Get().state.minPixelCoverage;
}

float GetPixelCoverageFade()
{
    return slRender_Get().state.fullPixelCoverage;
}

const slParticleRenderState& GetState()
{
    return slRender_Get().state;
}

// Before Startup this reports the default size, not the stored 0.
uint32_t GetVertexDataSize()
{
    const slRenderer& r = slRender_Get();
    return r.state.startCount > 0 ? r.state.vertexDataSize : kDefaultVertexDataSize;
}

const char* GetShaderName(int32_t index)
{
    return index >= 0 && index < kShaderCount ? kslRender_ShaderNames[index] : nullptr;
}

pmShader* GetShader(int32_t index)
{
    return index >= 0 && index < kShaderCount ? slRender_Get().shaders[index] : nullptr;
}

// Begins a new frame: all entry indices handed out earlier become invalid, and numbering starts
// again at 0.
void FrameStart()
{
    slRenderer& r = slRender_Get();
    // Jobs of an earlier frame whose entries were never drawn finish before their buffer is reused.
    WaitForRenderJobs();
    ++r.frame;
    // Skips 0 when the 32-bit counter wraps, so 0xFFFFFFFF is followed by 1.
    if (r.frame == 0)
        r.frame = 1;
    // Flips between 0 and 1, so the vertices of the previous frame stay untouched for one more
    // frame.
    r.current ^= 1u;
    r.used = 0;
    r.entryCount = 0;
    r.waited = false;
}

// Finishes all render jobs kicked so far, not those of one entry. The tracker is null when no job
// was added, for instance when all of them ran inline.
void WaitForRenderJobs()
{
    slRenderer& r = slRender_Get();
    if (r.jobs.tracker != nullptr)
        r.jobs.Wait();
    r.waited = true;
}

// Reserves space for particles first up to but not including end, and starts the jobs that write
// their vertices. Returns -1 when nothing can be drawn, which DrawRenderEntry ignores, so callers
// may pass the result straight on. The declaration is kept by pointer and must live until the
// entry is drawn, and the component sources until the jobs are done.
int32_t CreateRenderEntry(slParticleRenderDecl* decl, uint32_t first, uint32_t end, slMaterial* material,
                          pmShader* defaultShader, const maMatrix4x4& world)
{
    slRenderer& r = slRender_Get();
    if (r.state.startCount <= 0 || decl == nullptr || end <= first)
        return -1;
    // Computed in 64 bits so that a huge particle count cannot wrap round and pass the size checks
    // below.
    const uint64_t vertices = uint64_t(end - first) * decl->verticesPerParticle;
    const uint64_t bytes = vertices * decl->stride;
    const uint32_t size = r.state.vertexDataSize;
    // Larger than a whole buffer, so it would not fit in any frame; the next check is for entries
    // that merely find too little room left in this one.
    if (bytes > size)
    {
        crLog_ErrorRepeated(++r.tooLarge,
                            "Performance error - single particle effect requires %u bytes which can't be handled by jobs",
                            uint32_t(bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes));
        return -1;
    }
    // Compares the rounded size. With 1000 bytes in total and 960 used, an entry of 40 bytes needs
    // 48 and is discarded, although 40 would just fit.
    if (r.entryCount >= kMaxRenderEntries || uint64_t(r.used) + ((bytes + 15u) & ~uint64_t(15)) > size)
    {
        crLog_WarningRepeated(++r.discarded,
                              "Performance warning - discarding particle vertex data.  Try increasing "
                              "s_defaultVertexDataSize or passing in a larger value for vertexDataSize to "
                              "slParticleRender::Startup. Used %u out of %u bytes, need %u ( %i out of %i entries )",
                              r.used, size, uint32_t(bytes), r.entryCount, kMaxRenderEntries);
        return -1;
    }
    const int32_t index = r.entryCount++;
    RenderEntry& entry = r.entries[index];
    entry = {world, decl, r.vertexData[r.current].get() + r.used, uint32_t(bytes), uint32_t(vertices), material,
             defaultShader};
    // Rounds up to the next multiple of 16: 100 bytes take 112. The entry itself records the exact
    // 100.
    r.used += uint32_t((bytes + 15u) & ~uint64_t(15));

    jobManager* manager = jobManager::GetInstance();
    // Without a started job manager the same loop runs each job at once on this thread, and the
    // entry is complete on return.
    const bool threaded = manager != nullptr && manager->IsStarted();
    const uint32_t runBytesPerParticle = decl->verticesPerParticle * decl->stride;
    uint8_t* out = entry.vertexData;
    for (uint32_t runFirst = first; runFirst < end; runFirst += kParticlesPerRenderJob)
    {
        // Tests the remaining count rather than runFirst plus the run size, so the sum is formed
        // only when it stays within end. A range five particles longer than one full run gives a
        // full run and a run of 5.
        const uint32_t runEnd = end - runFirst < kParticlesPerRenderJob ? end : runFirst + kParticlesPerRenderJob;
        const uint32_t outBytes = (runEnd - runFirst) * runBytesPerParticle;
        // The parameter area of an inline job lives on the stack, which suffices because the job
        // finishes within this iteration.
        alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
        Job local = {};
        Job* job = threaded ? manager->AddJob(&slParticleRenderJob_Type, &r.jobs) : &local;
        if (!threaded)
            local.parameterArea = area;
        job->SetPointer(slParticleRenderJobWord_Decl, decl);
        for (int32_t c = 0; c < decl->componentCount; ++c)
        {
            const slParticleRenderDeclComponent& component = decl->components[c];
            const uint8_t* source = nullptr;
            // The usage is a single channel bit, and its position is the channel index: 16 gives
            // channel 4. The source is moved on to the run's first particle by that channel's
            // element size. Custom writers and components without a usage or source get a null
            // pointer.
            if (component.type != slParticleVCT_CustomStreamWriter && component.usage != slParticleUsage_None &&
                component.source != nullptr)
                source = static_cast<const uint8_t*>(component.source) +
                         size_t(runFirst) * slParticleChannel_ElementSize(std::countr_zero(component.usage));
            job->SetPointer(slParticleRenderJobWord_Sources + uint32_t(c), source);
        }
        job->SetPointer(slParticleRenderJobWord_Output, out);
        Job_SetWord(job->parameterArea, slParticleRenderJobWord_Count, runEnd - runFirst);
        Job_SetWord(job->parameterArea, slParticleRenderJobWord_OutputBytes, outBytes);
        Job_SetWord(job->parameterArea, slParticleRenderJobWord_ScratchBytes, kRenderJobScratchBytes);
        // The absolute range goes along with the count, because the sources are already offset and
        // no longer tell which particles these are.
        Job_SetWord(job->parameterArea, slParticleRenderJobWord_First, runFirst);
        Job_SetWord(job->parameterArea, slParticleRenderJobWord_End, runEnd);
        if (threaded)
        {
            job->SetScratchSize(kRenderJobScratchBytes);
            manager->KickJob(job);
        }
        else
            slRender_RunInline(r, *job);
        ++r.renderJobs;
        // Each job writes its own stretch of the entry, directly after the previous one, so the
        // jobs can finish in any order.
        out += outBytes;
    }
    return index;
}

// Draws an entry of the current frame; a null world means the matrix given at creation. Only the
// index range is checked, so an index kept from an earlier frame would select whatever entry now
// has that number.
void DrawRenderEntry(int32_t index, const maMatrix4x4* world)
{
    slRenderer& r = slRender_Get();
    if (index < 0 || index >= kMaxRenderEntries || index >= r.entryCount)
        return;
    const RenderEntry& entry = r.entries[index];
    if (entry.decl == nullptr)
        return;
    pmVertexDecl_Set(entry.decl->vertexDecl);
    pmShader* shader = nullptr;
    // The override wins over the entry's own material. Without a material, or with one that has no
    // shader, the entry's default shader is made current instead.
    if (const slMaterial* material = r.materialOverride != nullptr ? r.materialOverride : entry.material)
    {
        material->Apply();
        shader = material->GetShader();
    }
    if (shader == nullptr)
    {
        shader = entry.defaultShader;
        pmShader_SetCurrent(shader);
    }
    // Called for each draw with this shader, after it was made current; the name comparison
    // ignores case.
    if (shader != nullptr && r.cloudSmoke != nullptr && strcasecmp(pmShader_GetName(shader), "sl_cloudspritesmoke") == 0)
        r.cloudSmoke();
    pmMatrixStack_PushPostMultiplyMatrix(world != nullptr ? *world : entry.world);
    const bool quads = entry.decl->extendedPrimitiveKind != 1;
    // Fewer vertices than one quad or one triangle draw nothing, but the matrix is still popped
    // below.
    if (entry.vertexCount >= (quads ? 4u : 3u))
    {
        // The first real draw of the frame waits for the jobs of all entries; later draws skip
        // this.
        if (!r.waited)
            WaitForRenderJobs();
        slRender_DrawBytes(*entry.decl, entry.vertexData, entry.vertexCount);
    }
    pmMatrixStack_PopMatrix();
}

int32_t GetEntryCount()
{
    return slRender_Get().entryCount;
}

// The pointer refers to a slot that is overwritten once new entries are created after the next
// FrameStart.
const RenderEntry* GetEntry(int32_t index)
{
    const slRenderer& r = slRender_Get();
    return index >= 0 && index < r.entryCount ? &r.entries[index] : nullptr;
}

uint32_t GetUsedBytes()
{
    return slRender_Get().used;
}

uint32_t GetFrameNumber()
{
    return slRender_Get().frame;
}

uint32_t GetRenderJobCount()
{
    return slRender_Get().renderJobs;
}

// A missing model is reported, while one that is still loading is skipped silently and appears
// once it has finished. The blend state is set in both of the latter cases.
void DrawModelParticles(const slParticleDataModel* data, const slParticleGroup& group, uint32_t first, uint32_t end)
{
    if (end <= first)
        return;
    if (data == nullptr || data->GetModel() == nullptr)
    {
        static int32_t s_noModel = 0;
        crLog_ErrorRepeated(++s_noModel, "Attempting to render a Model particle effect with NULL model pointer.");
        return;
    }
    pmBlendState_Set(data->GetBlendState(), 0xFFFFFFFFu);
    const pmAsyncModel* handle = data->GetModel();
    if (!pmAsyncModel_IsFinished(handle) || pmAsyncModel_GetModel(handle) == nullptr)
        return;
    DrawModelParticlesOf(pmAsyncModel_GetModel(handle), data->GetModelRenderMethod(), group, first, end);
}

// Draws the model once per particle under the current matrix. Method 0 culls against the
// viewport's volume and picks a variant from the particle's random value; method 1 culls nothing
// and goes through the variants by particle index. Higher methods, and groups without positions,
// draw nothing.
void DrawModelParticlesOf(pmModel* model, uint32_t method, const slParticleGroup& group, uint32_t first,
                          uint32_t end)
{
    const pmModelStream* commands = model != nullptr ? pmModel_GetStreamOfType(model, pmModelStreamType_Command) : nullptr;
    if (commands == nullptr || method > 1 || end <= first || group.GetElement(0, 0) == nullptr)
        return;
    const pmModelStream* names = pmModel_GetStreamOfType(model, pmModelStreamType_NodeNames);
    const uint32_t variants = names != nullptr ? pmModelNodeNameStream_GetNodexCount(names) : 0u;
    float radius = 0.0f;
    if (const pmModelStream* boxes = pmModel_GetStreamOfType(model, pmModelStreamType_Boxes))
        if (const float* box = pmModelBoundsStream_GetBox(boxes, 0))
        {
            const float dx = box[3] - box[0], dy = box[4] - box[1], dz = box[5] - box[2];
            // Half the diagonal of the model's first box: sides 2, 2 and 1 give 0.5 * 3 = 1.5.
            // Without a box the radius is 0 and the test is on the particle's position alone.
            radius = 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    const pmVisibilityVolume* volume = nullptr;
    if (method == 0)
        if (pmViewport* viewport = pmViewportStack_GetTop())
            volume = pmViewport_GetVisibilityVolume(viewport);

    pmModel_BindStreams(model);
    // Both tables pair up by position. Draw must stay last, because saved[5] is what slModel_Draw
    // forwards to.
    static const uint32_t kReplaced[6] = {pmModelCommand_PopMatrixId,         pmModelCommand_PushIdentityId,
                                          pmModelCommand_PushNodeMatrixId,    pmModelCommand_PushPostMultipliedId,
                                          pmModelCommand_PushPreMultipliedId, pmModelCommand_DrawId};
    static const pmModelCommandHandler kOurs[6] = {slModel_Pop,      slModel_PushTop, slModel_PushTop,
                                                   slModel_PushPost, slModel_PushPre, slModel_Draw};
    pmModelCommandHandler saved[6];
    for (int k = 0; k < 6; ++k)
    {
        // The handlers are shared by all model drawing, so they are saved here and put back after
        // the loop; leaving the loop early with a return would break later model draws.
        saved[k] = pmModelCommandStream_GetHandler(kReplaced[k]);
        pmModelCommandStream_SetHandler(kReplaced[k], kOurs[k]);
    }
    s_modelDraw = saved[5];
    // Channels a group does not have report a negative offset. Rotation (9) and the random value
    // (8) are checked once here, size (3) per particle, with a scale of 1 when absent.
    const bool rotated = group.GetOffset(9) >= 0;
    const bool randomised = group.GetOffset(8) >= 0;
    for (uint32_t i = first; i < end; ++i)
    {
        const float* p = static_cast<const float*>(group.GetElement(0, i));
        if (volume != nullptr && !pmVisibilityVolume_TestSphere(volume, maBoundingSphere{maVector3D(p[0], p[1], p[2]), radius}))
            continue;
        const float* size = static_cast<const float*>(group.GetElement(3, i));
        maMatrix4x4 m = maMatrix4x4_Identity;
        m.m[0][0] = size != nullptr ? size[0] : 1.0f;
        m.m[1][1] = size != nullptr ? size[1] : 1.0f;
        m.m[2][2] = size != nullptr ? size[2] : 1.0f;
        m.m[3][0] = p[0];
        m.m[3][1] = p[1];
        m.m[3][2] = p[2];
        if (rotated)
        {
            const float* a = static_cast<const float*>(group.GetElement(9, i));
            maMatrix4x4 r;
            maMatrix4x4_FromEulerAngles(&r, maVector3D(a[0], a[1], a[2]));
            maMatrix4x4 turned;
            maMatrix4x4_Multiply(&turned, m, r);  // turned first, then scaled and moved
            m = turned;
        }
        // Without named nodes only node 0 is drawn. Otherwise the remainder keeps the choice in
        // range: with 3 variants, particle 7 of method 1 uses variant 1.
        if (variants == 0)
            s_modelVariant = 0;
        else if (method == 0)
            s_modelVariant = randomised ? *static_cast<const uint32_t*>(group.GetElement(8, i)) % variants : 0u;
        else
            s_modelVariant = i % variants;
        pmMatrixStack_PushPostMultiplyMatrix(m);
        pmModelCommandStream_Execute(commands);
        pmMatrixStack_PopMatrix();
    }
    for (int k = 0; k < 6; ++k)
        pmModelCommandStream_SetHandler(kReplaced[k], saved[k]);
    s_modelDraw = nullptr;
}

// Sets the blend constant to additive in its first three parts and alpha in the fourth; both may
// be on.
void SetBlendType(bool additive, bool alpha)
{
    slRenderer& r = slRender_Get();
    // Looked up on first use, since Startup calls this before the shaders are loaded; until the
    // symbols are started the call has no effect.
    if (r.blendType < 0 && pmShaderSymbols_IsStarted())
        r.blendType = slRender_Symbol("g_blendType");
    const float a = additive ? 1.0f : 0.0f, b = alpha ? 1.0f : 0.0f;
    if (r.blendType >= 0)
        pmShaderSymbolId_SetVector4D(r.blendType, a, a, a, b);
}

// Sets a constant shared by the shaders, so a fade stays in force for later draws until the next
// call.
void SetAlphaFade(float fade)
{
    const slRenderer& r = slRender_Get();
    if (r.alphaFade >= 0)
        pmShaderSymbolId_SetFloat(r.alphaFade, fade);
}

// Returns the previous override so that a caller can restore it afterwards; null ends the
// override.
const slMaterial* SetMaterialOverride(const slMaterial* material)
{
    slRenderer& r = slRender_Get();
    const slMaterial* previous = r.materialOverride;
    r.materialOverride = material;
    return previous;
}

CloudSmokeCallback SetCloudSmokeCallback(CloudSmokeCallback callback)
{
    slRender_Get().cloudSmoke = callback;
    return callback;
}

CloudSmokeCallback GetCloudSmokeCallback()
{
    return slRender_Get().cloudSmoke;
}

const char* GetDefaultShaderName(int32_t dataType, uint32_t usageFlags)
{
    switch (dataType)
    {
    case slParticleDataType_Sprite:
        // Tested before the lit flag, so a sprite with both 16 and 2048 gets the rotated shader,
        // not the lit one.
        if ((usageFlags & 16u) != 0)
            return kslRender_ShaderNames[kslShader_RotatedSprite];
        return (usageFlags & 2048u) != 0 ? kslRender_ShaderNames[kslShader_SpriteLit]
                                         : kslRender_ShaderNames[kslShader_Sprite];
    case slParticleDataType_Beam: return kslRender_ShaderNames[kslShader_Beam];
    case slParticleDataType_Trail: return kslRender_ShaderNames[kslShader_Trail];
    default: return nullptr;
    }
}

// Finds the loaded shader by the name's place in the table. Null means either that the data type
// has no default or that its shader is not loaded.
pmShader* GetDefaultShader(int32_t dataType, uint32_t usageFlags)
{
    const char* name = GetDefaultShaderName(dataType, usageFlags);
    for (int32_t i = 0; name != nullptr && i < kShaderCount; ++i)
        if (std::strcmp(kslRender_ShaderNames[i], name) == 0)
            return slRender_Get().shaders[i];
    return nullptr;
}

bool IsWorldAlignedShader(const char* name)
{
    return name != nullptr && (std::strcmp(name, "SL_ParticleSpriteCustom_WorldA") == 0 ||
                               std::strcmp(name, "SL_ParticleSpriteCustom_WorldAR") == 0);
}
}  // namespace slParticleRender
