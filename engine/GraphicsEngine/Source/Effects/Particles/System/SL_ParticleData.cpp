/*
 * Fills, loads and tears down the particle detail records, above all the model record, which owns
 * an asynchronous model and the memory it is read into. LoadModel looks up the chunk's sizes,
 * allocates the areas and starts the read without waiting for it; the waiting happens in Release.
 * Init, TakeFrom and LoadModel all go through Release first, so none of them overwrites a model
 * the record still holds.
 */
#include "Particles/System/SL_ParticleData.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_Root.h"
#include "PM_ModelHandle.h"
#include "PM_RenderState.h"
#include "PM_TexturePackBuild.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"

void slParticleDataMaterial::Init()
{
    m_renderHints = 0;
    const slMaterial defaults;
    m_material = defaults;
}

void slParticleDataModel::Init()
{
    // On construction the field initialisers have already made m_model null, so this returns at
    // once.
    Release();
    m_renderHints = 0;
    m_model = nullptr;
    m_vramMemory = nullptr;
    std::memset(m_name, 0, sizeof(m_name));
    m_renderMethod = 0;
    m_blendMode = kDefaultBlendMode;
    m_blendState = slMaterial_GetPredefinedBlendState(kDefaultBlendMode);
}

void slParticleDataModel::TakeFrom(slParticleDataModel& other)
{
    // Without this check Release would destroy the very model that is about to be taken.
    if (&other == this)
        return;
    Release();
    m_renderHints = other.m_renderHints;
    m_model = std::exchange(other.m_model, nullptr);
    std::memcpy(m_name, other.m_name, sizeof(m_name));
    m_renderMethod = other.m_renderMethod;
    m_blendMode = other.m_blendMode;
    m_blendState = other.m_blendState;
    m_vramMemory = std::exchange(other.m_vramMemory, nullptr);
}

void slParticleDataModel::Release()
{
    // A VRAM area never comes without its model.
    if (m_model == nullptr)
        return;
    while (!pmAsyncModel_IsFinished(m_model))
    {
        fiSystem_Update();
        pmAsyncModel_UpdateAll();
        syThread_Yield();
    }
    // Both pointers are fetched before the destroy, since the model that knows the main-memory
    // area is gone afterwards. The areas are freed last because the model was read into them.
    void* memory = pmAsyncModel_GetMemory(m_model);
    void* vram = m_vramMemory;
    pmAsyncModel_Destroy(m_model);
    mem_Free(memory);
    if (vram != nullptr)
        memVram_Free(vram);
    m_model = nullptr;
    m_vramMemory = nullptr;
}

bool slParticleDataModel::LoadModel(const char* name, const char* folder)
{
    Release();
    std::memset(m_name, 0, sizeof(m_name));
    if (name == nullptr || name[0] == '\0')
        return false;
    // The buffer was cleared above and at most 31 bytes are copied, so a terminating zero always
    // remains.
    std::memcpy(m_name, name, strnlen(name, kNameSize - 1));
    char chunk[512];
    const int length = std::snprintf(chunk, sizeof(chunk), "%s%s.model%s.chunk", folder != nullptr ? folder : "",
                                     m_name, ".w32");
    // A path cut to fit the buffer would name a different chunk, so it is refused before the
    // lookup.
    if (length < 0 || size_t(length) >= sizeof(chunk))
        return false;
    const std::pair<uint32_t, uint32_t> sizes = fiAsync_GetChunkSizes(chunk);
    if (sizes.first == 0)
    {
        crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/System/SL_ParticleData", __LINE__, false);
        crLog_Error("Could not find model <%s>\n", m_name);
        return false;
    }
    void* memory = mem_AllocateAligned(sizes.first, pmAsyncModelImage_Alignment);
    void* vram = memory != nullptr && sizes.second != 0 ? memVram_AllocateAligned(sizes.second, 1) : nullptr;
    m_model = memory != nullptr ? pmAsyncModel_Load(chunk, memory, sizes.first) : nullptr;
    if (m_model == nullptr)
    {
        // No record to own the areas: they go back at once.
        if (memory != nullptr)
            mem_Free(memory);
        if (vram != nullptr)
            memVram_Free(vram);
        return false;
    }
    m_vramMemory = vram;
    return true;
}

void slParticleDataModel::SetBlendMode(const uint32_t& mode)
{
    m_blendMode = mode;
    m_blendState = slMaterial_SelectBlendState(mode, m_blendState);
}

void slParticleDataModel::ApplyBlendState() const { pmBlendState_Set(m_blendState, 0xFFFFFFFFu); }
