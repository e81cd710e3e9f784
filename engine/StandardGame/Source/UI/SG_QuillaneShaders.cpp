/*
 * Binds named shaders while parts of the UI are drawn, and gives script calls bitmaps backed by
 * textures. Registration fills one static map, which the begin and end functions search by name
 * until it is cleared. A loaded bitmap has two halves: a pooled object that owns the texture, and
 * a script-heap block that stores a pointer to it, so that collecting the block releases both.
 * Loading needs the pool and the core's script heap, and gives an empty result without them.
 */
#include "StandardGame/UI/SG_QuillaneShaders.h"

#include "Memory/MEM_GCPool.h"
#include "PM_Draw.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "Scripting/PDR_ScriptObject.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "Tracing/CR_Log.h"
#include "UI/Stage/QLN_RenderCommands.h"

#include <cstring>
#include <map>
#include <string>

namespace sgQuillane
{
namespace
{
struct UIShaderEntry
{
    pmShader* shader = nullptr;
    UIShaderCallback begin = nullptr;
    UIShaderCallback end = nullptr;
};

// The map is built on the first call, so registration does not depend on the order of static
// initialisation. Its nodes do not move on insertion, so a pointer from FindUIShader stays valid
// until the registry is cleared.
std::map<std::string, UIShaderEntry>& Registry()
{
    static std::map<std::string, UIShaderEntry> registry;
    return registry;
}

const UIShaderEntry* FindUIShader(const char* name)
{
    // The map's key is a std::string, which must not be built from a null pointer.
    if (name == nullptr)
        return nullptr;
    const auto found = Registry().find(name);
    return found != Registry().end() ? &found->second : nullptr;
}

// The block destructor of a loaded bitmap's script-heap block: the texture's reference goes and
// the bitmap returns to the pool.
void ReleaseBitmapBlock(void* data)
{
    LoadedBitmap* bitmap = nullptr;
    std::memcpy(&bitmap, data, sizeof(bitmap));
    if (bitmap == nullptr)
        return;
    if (bitmap->m_texture != nullptr)
        pmTexture_Destroy(bitmap->m_texture);
    // The pool may hand this object out again, so it must not keep the pointer to the released
    // texture.
    bitmap->m_texture = nullptr;
    if (BitmapPool* pool = BitmapPool::GetInstance())
        pool->Free(bitmap);
}
}  // namespace

void RegisterUIShader(const char* name, const char* shaderFile, UIShaderCallback begin, UIShaderCallback end)
{
    // The duplicate test comes before the load, so a repeated name does not take a second shader
    // reference that nobody would destroy.
    if (name == nullptr || Registry().count(name) != 0)
        return;
    UIShaderEntry entry;
    // An entry may have callbacks alone. Without a shader, BeginUIShader still runs the begin
    // callback but sets no parameters.
    entry.shader = shaderFile != nullptr ? pmShader_Load(shaderFile) : nullptr;
    entry.begin = begin;
    entry.end = end;
    Registry().emplace(name, entry);
}

void ClearUIShaders()
{
    for (auto& [name, entry] : Registry())
    {
        entry.begin = nullptr;
        entry.end = nullptr;
        if (entry.shader != nullptr)
            pmShader_Destroy(entry.shader);
        entry.shader = nullptr;
    }
    Registry().clear();
}

bool IsUIShaderRegistered(const char* name)
{
    return FindUIShader(name) != nullptr;
}

void BeginUIShader(const char* name, pdrScriptObject* parameters)
{
    const UIShaderEntry* entry = FindUIShader(name);
    if (entry == nullptr)
        return;
    if (entry->shader != nullptr)
        pmImmediate2D_SetShader(entry->shader);
    // The callback runs before the parameters are applied, so a script property overrides a value
    // the callback gave to the same symbol.
    if (entry->begin != nullptr)
        entry->begin(name, parameters);
    if (entry->shader == nullptr || parameters == nullptr)
        return;
    for (uint32_t i = 0; i < parameters->GetPropertyCount(); ++i)
    {
        const pdrString* property = parameters->GetPropertyNameAt(i);
        if (property == nullptr)
            continue;
        const char* symbol = property->GetString();
        const pmShaderSymbolId id = pmShaderSymbols_GetId(symbol);
        if (id == -1)
            crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                        "invalid shader id.",
                        symbol);
        const pdrOperand value = parameters->GetProperty(*property);
        // The operand's type picks the setter: a Float64 of 0.5 is set as a float, and Bool true
        // as 1. Strings, objects and other types leave the symbol as it was.
        switch (value.GetType())
        {
        case pdrType_Bool:
            pmShaderSymbolId_SetBoolean(id, value.GetBool() ? 1 : 0);
            break;
        case pdrType_UInt32:
        case pdrType_Int32:
            pmShaderSymbolId_SetInteger(id, value.GetInt());
            break;
        case pdrType_Float32:
        case pdrType_Float64:
            pmShaderSymbolId_SetFloat(id, value.GetFloat());
            break;
        default:
            break;
        }
    }
}

// The shader bound by BeginUIShader is not replaced here; what follows the collection depends on
// the end callback and on the next shader set.
void EndUIShader(const char* name, pdrScriptObject* parameters)
{
    const UIShaderEntry* entry = FindUIShader(name);
    if (entry != nullptr && entry->end != nullptr)
        entry->end(name, parameters);
}

void LoadedBitmap::BuildRenderCommand(utlLinearAllocator* allocator) const
{
    qlnWriteResourceCommand(allocator, qlnRenderCommand_LoadedBitmap, this);
}

qlnLoadResult LoadMovieCallback(const char* name)
{
    qlnLoadResult result;
    const char* text = name != nullptr ? name : "";
    // The last dot counts: "ui/icon.v2.texture" loads "ui/icon.v2".
    const char* dot = std::strrchr(text, '.');
    if (dot == nullptr)
    {
        crLog_Fatal("You must specify an extension when attempting to loadMovie '%s'.", text);
        return result;
    }
    if (std::strcmp(dot + 1, "texture") != 0)
    {
        crLog_Fatal("Extension '%s' not supported in call to loadMovie.", text);
        return result;
    }
    char textureName[512];
    std::snprintf(textureName, sizeof(textureName), "%s", text);
    const size_t cut = size_t(dot - text);
    // The copy holds at most 511 characters, so a dot further along lies outside the buffer and
    // must not be written.
    if (cut < sizeof(textureName))
        textureName[cut] = '\0';

    Core* core = Core::GetInstance();
    BitmapPool* pool = BitmapPool::GetInstance();
    memGarbageCollectedPool* heap = core != nullptr ? core->GetScriptHeap() : nullptr;
    if (heap == nullptr || pool == nullptr)
        return result;
    const int32_t id = heap->Allocate(sizeof(LoadedBitmap*), true, &ReleaseBitmapBlock);
    if (id < 0)
    {
        crLog_Error("Ran out of space allocating from a Quillane script heap.");
        return result;
    }
    memGCHandle handle(heap, id);
    LoadedBitmap* bitmap = pool->Allocate();
    // The pointer is stored even when the pool is exhausted: the block's destructor reads it, and
    // must find null there rather than unset bytes.
    std::memcpy(heap->Lookup(id), &bitmap, sizeof(bitmap));
    if (bitmap == nullptr)
    {
        handle.Release();
        return result;
    }
    pmTexture_SetLoadRoot(2);
    bitmap->m_texture = pmTexture_Load(textureName);
    result.m_resource = bitmap;
    // This reference keeps the block, and through it the bitmap, alive after the local handle goes
    // out of scope.
    result.m_reference.SetReference(handle, pdrType_Object);
    return result;
}

void StartLoadedBitmaps()
{
    BitmapPool::CreateInstance();
    if (qlnInstanceManager* manager = qlnInstanceManager::GetInstance())
        manager->SetLoadCallback(nullptr, nullptr, &LoadMovieCallback);
}

void StopLoadedBitmaps()
{
    // Loading stops before its pool is destroyed, the reverse of the order in StartLoadedBitmaps.
    if (qlnInstanceManager* manager = qlnInstanceManager::GetInstance())
        manager->ClearLoadCallback();
    BitmapPool::DestroyInstance();
}

pmShader* LoadDefaultShader()
{
    return pmShader_Load("SG_Quillane2D");
}
}  // namespace sgQuillane
