/*
 * Draws distant buildings as instanced quads, with the instance vertices written by jobs rather
 * than by the drawing code. PrepareDraw splits a bin's entries into batches, locks pooled vertex
 * buffers and queues a job for each batch. BeginDraw then waits on the job handle that the bins
 * share and sets the pass state. Render unlocks the buffers, draws from them and gives them back
 * to the pool, and EndDraw undoes the sampler and stream settings. The calls must come in that
 * order, because the jobs write straight into locked buffers.
 */
#include "Cityscape/Renderer/SL_CityScapeImpostor.h"

#include <cmath>
#include <cstring>

#include "Debugging/CR_Debug.h"
#include "PM_Draw.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "Profiling/CR_Profiler.h"
#include "Tracing/CR_Log.h"

const utlRTTI slCityScapeModelEntry_Impostor::RenderBin::s_type("slCityScapeModelEntry_Impostor::RenderBin",
                                                                &slCityScapeRenderBin::s_type);

const utlRTTI* slCityScapeImpostorBin_GetTypeRecord() { return &slCityScapeModelEntry_Impostor::RenderBin::s_type; }

const JobType slCityScapeImpostorVertexJobType = {SL_CityscapeImpostorVertexBufferJob,
                                                   "SL_CityscapeImpostorVertexBufferJob"};

namespace
{
// Shared by all impostor bins: PrepareDraw passes it to every AddJob, so the wait in BeginDraw is
// not tied to a single bin.
JobHandle s_impostorJobHandle;

// PrepareDraw writes these slots and the job reads them back, so both sides must keep to the same
// numbers. Pointer slots and word slots are indexed separately.
enum : uint32_t
{
    ImpJob_Source = 0,     // input pointer slot
    ImpJob_Lights = 1,     // input pointer slot
    ImpJob_Output = 12,    // output pointer slot
    ImpJob_Count = 24,     // scalars
    ImpJob_Expected = 25,
    ImpJob_AreaLight = 26,
    ImpJob_LightCount = 27,
};
} // namespace

JobHandle& slCityScapeImpostor_GetJobHandle() { return s_impostorJobHandle; }

pmVertexDecl* slCityScapeImpostor_CreateDecl()
{
    // Room for the quad position plus at most three instance components, which are written from
    // index 1 on. The count passed on is therefore one more than the helper returns.
    pmVertexComponent components[4] = {};
    components[0].usage = 0;
    components[0].dimension = 4;
    components[0].stream = 0;
    const int32_t count = 1 + slCityScape_GetInstanceComponents(components + 1);
    return pmVertexDecl_Create(components, count, false);
}

// Runs either on a job or directly from PrepareDraw, so it takes everything it needs from the
// parameter area, including whether area lighting is on.
void SL_CityscapeImpostorVertexBufferJob(const JobKernelArgs* args)
{
    const auto* source = static_cast<const slCityScapeRenderBinEntry*>(args->GetPointer(ImpJob_Source));
    void* output = args->GetPointer(ImpJob_Output);
    const uint32_t count = args->GetWord(ImpJob_Count);
    const uint32_t expected = args->GetWord(ImpJob_Expected);
    uint32_t written;
    if (args->GetWord(ImpJob_AreaLight) != 0)
        written = slCityScapeImpostor_FillLitVertices(count, source, output, 0, args->GetInt(ImpJob_LightCount),
                                                      static_cast<const float*>(args->GetPointer(ImpJob_Lights)));
    else
        written = slCityScapeImpostor_FillVertices(count, source, output, 0);
    // The expected size is the batch's entry count times the stride PrepareDraw chose. A mismatch
    // means the fill function and that stride disagree about the vertex size, which would shift
    // the batches that share the buffer.
    if (written != expected)
        crDebug_FatalError("Wrote weird number of bytes ( written = %i, expected = %i )", int32_t(written),
                           int32_t(expected));
}

// A null entry is accepted and leaves the resources null; Render then draws nothing because there
// is no quad.
slCityScapeModelEntry_Impostor::RenderBin::RenderBin(const slCityScapeModelEntry* entry)
    : slCityScapeRenderBin(0),
      m_decl(entry != nullptr ? entry->m_impostor.decl : nullptr),
      m_quad(entry != nullptr ? entry->m_impostor.quad : nullptr),
      m_diffuse(entry != nullptr ? entry->m_impostor.diffuse : nullptr),
      m_normal(entry != nullptr ? entry->m_impostor.normal : nullptr),
      m_offset{},
      m_halfSize{},
      m_shader(nullptr),
      m_damageFlag(entry != nullptr ? entry->m_impostor.damageFlag : 0),
      m_damageLevel(entry != nullptr ? entry->m_impostor.damageLevel : 0)
{
    if (entry != nullptr)
    {
        std::memcpy(m_offset, entry->m_impostor.offset, sizeof(m_offset));
        // The sign is dropped, so the shader receives a half size of zero or more: -12 becomes 12.
        m_halfSize[0] = std::fabs(entry->m_impostor.halfSize[0]);
        m_halfSize[1] = std::fabs(entry->m_impostor.halfSize[1]);
    }
    // Looked up once, here. A bin built before the shader manager exists keeps a null shader, and
    // Render skips its draws.
    if (slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::GetInstance())
        m_shader = shaders->GetImpostorShader();
    const char* name = m_diffuse != nullptr ? pmTexture_GetName(m_diffuse) : nullptr;
    ApplyTextureFades(name);
}

// Compares only the end of the name. The suffix has 21 characters, as sizeof also counts the
// terminator. A null name counts as length zero and leaves the fades alone.
void slCityScapeModelEntry_Impostor::RenderBin::ApplyTextureFades(const char* name)
{
    static const char s_noModel[] = "_CityScape_No_Model_d";
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    const size_t suffix = sizeof(s_noModel) - 1;
    // The length test has to come first: with a shorter name the pointer would land before the
    // start of the string.
    if (length >= suffix && std::strcmp(name + length - suffix, s_noModel) == 0)
    {
        m_fadeInNear = 0.0f;
        m_fadeInRange = 0.0f;
        m_fadeOutNear = 9999999.0f;
        m_fadeOutRange = 0.0f;
        m_fovScalar = 1.0f;
        // Makes SetFadeBands return early, so later band changes don't overwrite these values.
        // SetFovScalar has no such check and still takes effect.
        m_neverFaded = true;
    }
}

// The entry must not be null here, although the constructor would accept it, since the new bin is
// also added to it.
slCityScapeModelEntry_Impostor::RenderBin* slCityScapeModelEntry_Impostor::CreateRenderBin(slCityScapeModelEntry* entry)
{
    auto* bin = new RenderBin(entry);
    slCityScapeRenderBins_Register(bin);
    entry->AddRenderBin(bin);
    return bin;
}

// Walks the chain of entry blocks and cuts it wherever a block or a buffer ends, so a batch never
// spans two of either. With a capacity of 100, 250 entries need buffers of 100, 100 and 50.
bool slCityScapeModelEntry_Impostor::RenderBin::PlanBatches(uint32_t capacity,
                                                            std::vector<slCityScapeImpostorBatch>* batches,
                                                            std::vector<uint32_t>* bufferCounts) const
{
    batches->clear();
    bufferCounts->clear();
    uint32_t remaining = GetEntryCount();
    // Zero means no limit, so everything goes into one buffer. Left at zero, each pass would plan
    // an empty buffer and remaining would never shrink.
    if (capacity == 0)
        capacity = remaining;
    const uint8_t* block = nullptr;
    uint32_t position = 0;
    uint32_t left = 0; // the first block counts as used up
    while (remaining > 0)
    {
        const uint32_t d = remaining < capacity ? remaining : capacity;
        // Tested before a buffer is added, so 16 full ones still pass: at a capacity of 100, 1600
        // entries fit and 1601 fail.
        if (bufferCounts->size() == slCityScapeImpostor_MaxBuffers)
        {
            crDebug_FatalError("Too many vertex buffers required for this impostor bin");
            return false;
        }
        const uint32_t buffer = uint32_t(bufferCounts->size());
        uint32_t need = d;
        uint32_t vertex = 0;
        while (need > 0)
        {
            if (left == 0)
            {
                block = block == nullptr ? m_firstBlock : GetNextBlock(block);
                if (block == nullptr)
                    return true;
                left = GetBlockEntryCount(block);
                position = 0;
                // Goes back to the test because the new block may itself be empty.
                continue;
            }
            uint32_t take = left < need ? left : need;
            // Larger batches are rounded down to a multiple of four and the rest follows as its
            // own batch: 10 entries become 8 and then 2. Counts of three or less are left as they
            // are, since rounding would give zero and the loop would not advance.
            if (take > 3)
                take &= ~3u;
            batches->push_back({reinterpret_cast<const slCityScapeRenderBinEntry*>(block) + position, take, buffer, vertex});
            position += take;
            left -= take;
            need -= take;
            vertex += take;
        }
        bufferCounts->push_back(d);
        remaining -= d;
    }
    return true;
}

void slCityScapeModelEntry_Impostor::RenderBin::PrepareDraw()
{
    // Resets the count without releasing anything, so Render must already have returned the
    // handles of an earlier call. The early returns below then leave Render no buffers to draw.
    m_handleCount = 0;
    if (GetEntryCount() == 0)
        return;
    std::vector<slCityScapeImpostorBatch> batches;
    std::vector<uint32_t> counts;
    if (!PlanBatches(slCityScapeInstanceBuffers_GetCapacity(), &batches, &counts))
        return;
    const bool lit = slCityScape_IsAreaLightMode();
    // Must match the fill function the job picks from ImpJob_AreaLight, and the stride Render
    // works out again later.
    const uint32_t stride = lit ? slCityScapeLitInstanceVertexSize : slCityScapeInstanceVertexSize;
    const slCityScapeAreaLightGrid* grid = slCityScapeAreaLights_GetCurrent();
    const int32_t lightCount = grid != nullptr ? grid->GetLightCount() : 0;
    pmVertexBufferPool* pool = slCityScapeInstanceBuffers_GetPool();
    uint8_t* outputs[slCityScapeImpostor_MaxBuffers] = {};
    // Handles fill the array from index 0 without gaps, so m_handleCount alone tells which buffers
    // were obtained. A null pool gives none.
    for (uint32_t b = 0; b < counts.size() && pool != nullptr; ++b)
    {
        pmVertexBufferHandle* handle = pmVertexBufferPool_AquireHandle(pool, pmVertexBufferPool_Blocking);
        if (handle == nullptr)
            break;
        m_handles[b] = handle;
        m_handleCounts[b] = counts[b];
        outputs[b] = static_cast<uint8_t*>(pmVertexBuffer_Lock(pmVertexBufferHandle_GetBuffer(handle), 0, counts[b] * stride));
        ++m_handleCount;
    }
    jobManager* jobs = jobManager::GetInstance();
    for (const slCityScapeImpostorBatch& batch : batches)
    {
        // Batches whose buffer was not obtained or could not be locked have nowhere to write.
        if (batch.buffer >= m_handleCount || outputs[batch.buffer] == nullptr)
            continue;
        const uint32_t input = batch.count * slCityScapeRenderBin_EntrySize;
        const uint32_t output = batch.count * stride;
        // Entries read and vertices written count together, and a batch of exactly the limit is
        // refused too.
        if (input + output >= slCityScapeImpostor_JobDataLimit)
        {
            crLog_Info("Job using %u bytes of data ( input = %u, output = %u, entries = %i )", input + output, input,
                       output, int32_t(batch.count));
            crLog_Error("Impostor vertex batch ( %u bytes ) too big for single job", input + output);
            continue;
        }
        uint8_t* out = outputs[batch.buffer] + size_t(batch.firstVertex) * stride;
        // Stands in for a job's own parameter area, so the same setters serve both paths.
        alignas(16) uint8_t area[Job_ParameterAreaSize] = {};
        Job* job = jobs != nullptr ? jobs->AddJob(&slCityScapeImpostorVertexJobType, &s_impostorJobHandle) : nullptr;
        uint8_t* parameters = job != nullptr ? job->parameterArea : area;
        Job_SetPointer(parameters, ImpJob_Source, batch.entries);
        Job_SetPointer(parameters, ImpJob_Output, out);
        // A light count above zero implies that the grid exists, so it is not dereferenced when
        // null.
        Job_SetPointer(parameters, ImpJob_Lights, lit && lightCount > 0 ? &grid->GetLights()->x : nullptr);
        Job_SetWord(parameters, ImpJob_Count, batch.count);
        Job_SetWord(parameters, ImpJob_Expected, output);
        Job_SetWord(parameters, ImpJob_AreaLight, lit ? 1u : 0u);
        Job_SetWord(parameters, ImpJob_LightCount, uint32_t(lightCount));
        if (job != nullptr)
            jobs->KickJob(job);
        else
        {
            // Without a job system (tools, tests) the batch is filled here.
            JobKernelArgs args{parameters, nullptr, nullptr, 0};
            SL_CityscapeImpostorVertexBufferJob(&args);
        }
    }
}

void slCityScapeModelEntry_Impostor::RenderBin::BeginDraw()
{
    crExecutionProfiling_Begin("Wait Impostor");
    // The jobs must be done before Render unlocks the buffers they write to. A handle without a
    // tracker has nothing to wait for.
    if (s_impostorJobHandle.tracker != nullptr)
        s_impostorJobHandle.Wait();
    crExecutionProfiling_End();
    static const pmDepthStencilState s_depthLessEqual = {1, 1, 3, 0, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0};
    pmDepthStencilState_Set(&s_depthLessEqual);
    pmRasteriserState_Set(&slCityScapeRasteriserState_NoCulling);
    for (int32_t i = 0; i < 2; ++i)
    {
        // Works on a copy, so the shared trilinear state keeps its own filter and bias.
        pmSamplerState sampler = pmSamplerState_TrilinearWrap;
        sampler.filter = 8;
        sampler.mipLodBias = slCityScapeRenderBins_GetImpostorSamplerBias(i);
        pmSamplerState_Set(&sampler, i);
    }
    pmShader_SetCurrent(m_shader);
    if (slCityScapeModelShaderManager* shaders = slCityScapeModelShaderManager::GetInstance())
        pmShaderSymbolId_SetFloat(shaders->m_shininess, slCityScapeRenderBins_GetShininess());
}

void slCityScapeModelEntry_Impostor::RenderBin::Render()
{
    const uint32_t instances = GetEntryCount();
    if (instances == 0)
        return;
    if (m_renderSettings != nullptr)
    {
        m_renderSettings->Apply();
        m_renderSettings->SetDamageState(m_damageFlag, m_damageLevel);
    }
    pmVertexDecl_Set(m_decl);
    pmCommonShaderSymbols_SetDiffuseTexture(m_diffuse);
    pmCommonShaderSymbols_SetNormalTexture(m_normal);
    if (slCityScapeModelShaderManager* s = slCityScapeModelShaderManager::GetInstance())
    {
        pmShaderSymbolId_SetVector3D(s->m_offsetToSpriteCenter, m_offset[0], m_offset[1], m_offset[2]);
        pmShaderSymbolId_SetVector2D(s->m_halfSpriteSize, m_halfSize[0], m_halfSize[1]);
        pmShaderSymbolId_SetFloat(s->m_fadeInNear, m_fadeInNear);
        pmShaderSymbolId_SetFloat(s->m_fadeInRange, m_fadeInRange);
        pmShaderSymbolId_SetFloat(s->m_fadeOutNear, m_fadeOutNear);
        pmShaderSymbolId_SetFloat(s->m_fadeOutRange, m_fadeOutRange);
        pmShaderSymbolId_SetFloat(s->m_fovScalar, m_fovScalar);
    }
    // Worked out again instead of stored, so the area-light mode must not change between
    // PrepareDraw and this call.
    const uint32_t stride = slCityScape_IsAreaLightMode() ? slCityScapeLitInstanceVertexSize : slCityScapeInstanceVertexSize;
    pmVertexBuffer_SetToStream(m_quad, 0, 0, 16);
    pmDraw_SetQuadIndexBuffer();
    // Each buffer draws the quad once per instance (the draw runs the shader's passes); the
    // buffers go back to the pool whether or not anything was drawn.
    for (uint32_t h = 0; h < m_handleCount; ++h)
    {
        pmVertexBuffer* buffer = pmVertexBufferHandle_GetBuffer(m_handles[h]);
        // Unlocked before it is bound, and also when the draw below is skipped, because the buffer
        // goes back to the pool either way.
        pmVertexBuffer_Unlock(buffer);
        if (m_shader != nullptr && m_quad != nullptr)
        {
            // Uses this buffer's own instance count, so a last, partly filled buffer draws only
            // its share, such as 50 of a possible 100.
            pmDraw_SetStreamFrequency(0, 1, m_handleCounts[h]);
            pmVertexBuffer_SetToStream(buffer, 1, 0, int32_t(stride));
            pmDraw_SetStreamFrequency(1, 2, 1);
            pmDraw_IndexedVertices(3, 0, 6, 0, 0, 3);
        }
        pmVertexBufferPool_ReleaseHandle(m_handles[h]);
        m_handles[h] = nullptr;
    }
    // Keeps a second Render without a new PrepareDraw from drawing or releasing the same handles
    // again.
    m_handleCount = 0;
    slRenderStats_AddInstances(instances);
    slRenderStats_AddVertices(4 * instances);
}

void slCityScapeModelEntry_Impostor::RenderBin::EndDraw()
{
    // The biased samplers are the bin's alone.
    for (int32_t i = 0; i < 2; ++i)
        pmSamplerState_Clear(i);
    pmRasteriserState_Set(&slCityScapeRasteriserState_NoCulling);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    // Both streams return to plain stepping; otherwise later draws that are not instanced would
    // inherit the instancing set in Render.
    pmDraw_SetStreamFrequency(0, 0, 1);
    pmDraw_SetStreamFrequency(1, 0, 1);
}
