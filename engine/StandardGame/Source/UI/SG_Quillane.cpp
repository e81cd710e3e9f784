#include "StandardGame/UI/SG_Quillane.h"

#include "Memory/MEM_GCPool.h"
#include "Scripting/PDR_ScriptObject.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Core/QLN_ScriptFunction.h"
#include "PM_Texture.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "UI/Stage/QLN_ShaderCollection.h"
#include "Utility/UTL_LinearAllocator.h"

#include <cstring>
#include <vector>

namespace sgQuillane
{
Core::Core(const Capacities& capacities)
    : m_heapMemory(new uint64_t[capacities.heapBytes / 8])
{
    pdrScriptObjectPropertyPool::CreateInstance(capacities.propertyNodes);
    m_heap = std::make_unique<memGarbageCollectedPool>(m_heapMemory.get(), capacities.heapBytes & ~7u,
                                                       capacities.heapHandles);
    qlnShaderCollectionLinkerPool::CreateInstance(qlnShaderCollectionLinkerPool::DefaultCapacity);
    qlnGlobalObjects::CreateInstance();
    qlnExecutor::CreateInstance(m_heap.get());
    qlnSetScriptAssertMode(capacities.assertMode);
    crSingleton<qlnInstanceManager>::CreateInstance(capacities.instances, capacities.stages,
                                                    capacities.extraScriptObjects, m_heap.get());
    qlnRegisterResourceTypes();
    qlnInstallMethodInvokers();
    // The heap enters the script language's heap table on its first reference and stays there:
    // enter it now, from the host's own pool.
    pdrOperand first;
    pdrScriptObject::CreateInHeap(m_heap.get(), first);
    qlnSetTextureFunctions(&CreateMovieTexture, &ReleaseMovieTexture);
    m_textFieldPrototype = std::make_unique<pdrOperand>();
    pdrScriptObject::CreateInHeap(m_heap.get(), *m_textFieldPrototype);
    qlnSetTextFieldPrototype(m_textFieldPrototype->GetScriptObject());
}

Core::~Core()
{
    qlnSetTextFieldPrototype(nullptr);
    m_textFieldPrototype.reset();
    qlnSetTextureFunctions(nullptr, nullptr);
    qlnInstanceManager::DestroyInstance();
    qlnExecutor::DestroyInstance();
    qlnGlobalObjects::DestroyInstance();
    qlnShaderCollectionLinkerPool::DestroyInstance();
    m_heap.reset();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

bool Core::RenderCommandBuffer(const utlLinearAllocator& buffer, CommandWalk* walk)
{
    CommandWalk found;
    const uint8_t* cursor = buffer.GetReadPosition();
    const uint8_t* end = buffer.GetBuffer() + buffer.GetUsed();
    if (cursor == nullptr || end - cursor < 16)
    {
        found.malformed = cursor != end;
        if (walk != nullptr)
            *walk = found;
        return false;
    }
    float sizes[4];
    std::memcpy(sizes, cursor, sizeof(sizes));
    found.frameWidth = sizes[0];
    found.frameHeight = sizes[1];
    found.viewportWidth = sizes[2];
    found.viewportHeight = sizes[3];
    cursor += sizeof(sizes);
    int32_t transforms = 0;
    int32_t shaders = 0;
    int32_t instances = 0;
    while (cursor < end)
    {
        qlnRenderCommandHeader header;
        if (size_t(end - cursor) < sizeof(header))
        {
            found.malformed = true;
            break;
        }
        std::memcpy(&header, cursor, sizeof(header));
        cursor += sizeof(header);
        if (size_t(end - cursor) < header.m_size)
        {
            found.malformed = true;
            break;
        }
        cursor += header.m_size;
        ++found.commands;
        switch (header.m_type)
        {
        case qlnRenderCommand_StageHeader:
            ++found.stageHeaders;
            break;
        case qlnRenderCommand_PushTransform:
            ++found.transforms;
            ++transforms;
            break;
        case qlnRenderCommand_PopTransform:
            --transforms;
            break;
        case qlnRenderCommand_PushShader:
            ++found.shaders;
            ++shaders;
            break;
        case qlnRenderCommand_PopShader:
            --shaders;
            break;
        case qlnRenderCommand_BeginInstance:
        case qlnRenderCommand_BeginClipLayer:
            ++found.instances;
            ++instances;
            break;
        case qlnRenderCommand_EndInstance:
            --instances;
            break;
        default:
            break;
        }
        found.malformed = found.malformed || transforms < 0 || shaders < 0 || instances < 0;
    }
    // A buffer the allocator cut short may end inside open pushes: that is a truncation, not damage.
    if (walk != nullptr)
        *walk = found;
    return !found.malformed;
}

void* CreateMovieTexture(const char* name, uint32_t format, uint32_t width, uint32_t height, const void* pixels,
                         uint32_t size)
{
    // Rows of the format table: A8R8G8B8, L8 and DXT5.
    constexpr pmTextureFormat argb = 1, luminance = 2, dxt5 = 26;
    const bool compressed = format == qlnBitmapFormat_Dxt5;
    if ((format != qlnBitmapFormat_Argb && format != qlnBitmapFormat_Luminance && !compressed) || width == 0 ||
        height == 0 || uint64_t(size) < uint64_t(width) * height * (compressed ? 1 : 4))
        return nullptr;
    pmTexture* texture = pmTexture_Create2D(name, width, height,
                                            compressed ? dxt5 : format == qlnBitmapFormat_Argb ? argb : luminance, 1);
    if (texture == nullptr)
        return nullptr;
    if (compressed)
        pmTexture_FillRaw(texture, pixels);
    else
    {
        // Pixels may sit at any byte: copied into words before the upload turns them into ARGB.
        std::vector<uint32_t> words(size_t(width) * height);
        std::memcpy(words.data(), pixels, words.size() * 4);
        pmTexture_FillFromRGBA(texture, words.data());
    }
    return texture;
}

void ReleaseMovieTexture(void* texture) { pmTexture_Destroy(static_cast<pmTexture*>(texture)); }

bool Startup()
{
    if (Core::GetInstance() != nullptr)
        return false;
    Core::CreateInstance();
    return true;
}

void Shutdown()
{
    if (Core::GetInstance() != nullptr)
        Core::DestroyInstance();
}
}  // namespace sgQuillane
