/*
 * Manages the materials of a model: each names a shader and carries a packed run of named settings
 * such as floats, vectors and textures. The load check proves that the packed sizes and names stay
 * inside their items. Resolve then loads shaders and textures by name and stores them as 32-bit
 * handle words, ApplySettings sends the values to the shader symbols while drawing, and Release
 * gives the references back. The setters in between swap shaders or textures in place and keep the
 * reference counts even. The append functions build new materials in a byte vector in the same
 * packed form.
 */
#include "PM_ModelRenderStates.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "PM_ModelGeometry.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "SF_Hunk.h"
#include "Tracing/CR_Log.h"

namespace
{
// Shared by all streams: while it is set, ApplySettings uses it for each texture setting it sends.
// Only the pointer is kept, so the sampler must outlive its use here.
const pmSamplerState* s_renderStateSampler = nullptr;

// Bytes of data each value type needs at least.
uint32_t pmRenderStateValueBytes(uint32_t type)
{
    switch (type)
    {
    case pmModelRenderStateValue_Float: return 4;
    case pmModelRenderStateValue_Vector2: return 8;
    case pmModelRenderStateValue_Vector3: return 12;
    case pmModelRenderStateValue_Vector4: return 16;
    case pmModelRenderStateValue_Matrix: return 64;
    case pmModelRenderStateValue_Word: return 4;
    case pmModelRenderStateValue_Byte: return 1;
    case pmModelRenderStateValue_Texture: return 5;  // handle word and at least a terminator
    // An unknown type needs no bytes, so the load check accepts it at any size that fits, and
    // ApplySettings passes over it.
    default: return 0;
    }
}

// The value follows its setting header directly. For a texture it is a 4-byte handle word and then
// the zero-terminated texture name.
uint8_t* pmRenderStateBytes(pmModelRenderStateSetting* setting) { return reinterpret_cast<uint8_t*>(setting + 1); }

uint32_t pmRenderStateTextureWord(const pmModelRenderStateSetting* setting)
{
    uint32_t word;
    std::memcpy(&word, setting + 1, 4);
    return word;
}

void pmRenderStateSetTextureWord(pmModelRenderStateSetting* setting, uint32_t word)
{
    std::memcpy(pmRenderStateBytes(setting), &word, 4);
}

// Ignores letter case and compares no more than the length of the name field. A null symbol name
// matches nothing.
bool pmRenderStateNamed(const char* name, const char* symbolName)
{
    return symbolName != nullptr && strncasecmp(name, symbolName, pmModelRenderState_NameSize) == 0;
}

// A material of room bytes whose names end inside their fields and whose settings fit, each
// on a word boundary (the settings are read in place).
bool pmRenderStateCheckMaterial(const uint8_t* bytes, uint64_t room)
{
    if (room < sizeof(pmModelRenderState) || reinterpret_cast<uintptr_t>(bytes) % alignof(pmModelRenderState) != 0)
        return false;
    // Works on copies of the headers, and only after the size test has shown that the bytes are
    // there.
    pmModelRenderState material;
    std::memcpy(&material, bytes, sizeof(material));
    // The shader word must be zero in a stored image: it means something only once Resolve or an
    // assignment has put a handle there.
    if (std::memchr(material.m_shaderName, 0, pmModelRenderState_NameSize) == nullptr || material.m_shader != 0)
        return false;
    uint64_t at = sizeof(pmModelRenderState);
    // Throughout the loop at never exceeds room, so room - at can't wrap: each header and each
    // value is compared with what is left before at moves past it.
    for (uint32_t i = 0; i < material.m_settingCount; ++i)
    {
        // A value whose size isn't a multiple of the alignment can only come last, because the
        // next header would then start off its boundary and be refused here.
        if (room - at < sizeof(pmModelRenderStateSetting) || at % alignof(pmModelRenderStateSetting) != 0)
            return false;
        pmModelRenderStateSetting setting;
        std::memcpy(&setting, bytes + at, sizeof(setting));
        at += sizeof(pmModelRenderStateSetting);
        // The size must fit the room left and also cover the type: a Vector3 that claims 8 bytes
        // fails, since 12 are read from it later.
        if (std::memchr(setting.m_name, 0, pmModelRenderState_NameSize) == nullptr || setting.m_size > room - at ||
            setting.m_size < pmRenderStateValueBytes(setting.m_type))
            return false;
        // The type test above guarantees at least 5 bytes, so m_size - 4 is at least 1 and the
        // name search covers the bytes after the handle word.
        if (setting.m_type == pmModelRenderStateValue_Texture)
        {
            uint32_t handle;
            std::memcpy(&handle, bytes + at, 4);
            if (handle != 0 || std::memchr(bytes + at + 4, 0, setting.m_size - 4) == nullptr)
                return false;
        }
        at += setting.m_size;
    }
    return true;
}

// Load-time check: every material, by item order and by node, is a whole material inside
// its item; a node's items start where items start.
bool pmRenderStateCheck(const pmModelStream* stream, uint32_t)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(stream);
    if (stream->m_layout == 0)
        return true;
    // Resolve writes into the items: the tables and lists lie before them.
    const uint64_t first = stream->m_firstItemOffset;
    // The products are taken in 64 bits so that a huge item count can't wrap and slip past the
    // test.
    if (stream->m_itemCount > 0 && stream->m_sizeTableOffset + 4ull * stream->m_itemCount > first)
        return false;
    if (stream->m_layout != pmModelStreamLayout_FixedStride &&
        stream->m_nodeTableOffset + 4ull * stream->m_nodexCount > first)
        return false;
    // Keyed by each item's offset from the stream. A material is never smaller than its header, so
    // the offsets strictly grow and no two items share a key.
    std::map<uint64_t, uint32_t> items;
    uint64_t at = stream->m_firstItemOffset;
    for (uint32_t i = 0; i < stream->m_itemCount; ++i)
    {
        uint32_t size;
        std::memcpy(&size, base + stream->m_sizeTableOffset + 4ull * i, 4);
        // The walk goes from item to item by the size table, just as pmRenderStateForAll does
        // later without checking.
        if (!pmRenderStateCheckMaterial(base + at, size))
            return false;
        items[at] = size;
        at += size;
    }
    for (uint32_t n = 0; n < stream->m_nodexCount && n < pmModel_NoNodex; ++n)
    {
        const uint32_t count = pmModelStream_GetNodexDataCount(stream, uint16_t(n));
        if (stream->m_layout == pmModelStreamLayout_OffsetLists && count > 0)
        {
            uint32_t list;
            std::memcpy(&list, base + stream->m_nodeTableOffset + 4ull * n, 4);
            // A node's list is a count word and one offset per item, so a list of 3 at offset 100
            // ends at 116, and that must not reach into the items.
            if (list + 4ull + 4ull * count > first)
                return false;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint8_t* item = static_cast<const uint8_t*>(pmModelStream_GetNodexItem(stream, uint16_t(n), i));
            // A pointer into the middle of an item would make value bytes pass for a material
            // header. Several nodes may list the same item, as only its start is looked up.
            if (item == nullptr || items.count(uint64_t(item - base)) == 0)
                return false;
        }
    }
    return true;
}

// Registers the byte swaps of one material for saving in the other byte order.
void pmRenderStateSwapItem(sfHunk* hunk, const void* key, void* data, uint32_t)
{
    // The counts, sizes and types are read to find the next setting after they have been
    // registered, so the data must be in native order and registering must not change it. The
    // shader word and the symbol ids aren't registered: the first is cleared for saving and
    // Resolve sets both afresh.
    pmModelRenderState* material = static_cast<pmModelRenderState*>(data);
    hunk->RegisterEndianSwap(4, &material->m_settingCount, 1, key);
    pmModelRenderStateSetting* setting = pmModelRenderState_GetSetting(material, 0);
    for (uint32_t i = 0; i < material->m_settingCount; ++i, setting = pmModelRenderStateSetting_GetNext(setting))
    {
        hunk->RegisterEndianSwap(4, &setting->m_size, 1, key);
        hunk->RegisterEndianSwap(4, &setting->m_type, 1, key);
        uint32_t words = 0;
        switch (setting->m_type)
        {
        case pmModelRenderStateValue_Float:
        case pmModelRenderStateValue_Word: words = 1; break;
        case pmModelRenderStateValue_Vector2: words = 2; break;
        case pmModelRenderStateValue_Vector3: words = 3; break;
        case pmModelRenderStateValue_Vector4: words = 4; break;
        case pmModelRenderStateValue_Matrix: words = 16; break;
        // Byte values and textures register nothing: a texture is a handle word that is cleared
        // for saving, followed by text.
        default: break;
        }
        if (words > 0)
            hunk->RegisterEndianSwap(4, pmRenderStateBytes(setting), words, key);
    }
}

// Calls f on every material of a node.
template <typename F>
void pmRenderStateForNode(pmModelStream* stream, uint16_t nodex, F f)
{
    // Where nodes list the same material, a change made through one node also shows on the others.
    const uint32_t count = pmModelStream_GetNodexDataCount(stream, nodex);
    for (uint32_t i = 0; i < count; ++i)
        if (void* item = pmModelStream_GetNodexItem(stream, nodex, i))
            f(static_cast<pmModelRenderState*>(item));
}

// Calls f on every material in item order (one pass over the size table).
template <typename F>
void pmRenderStateForAll(pmModelStream* stream, F f)
{
    // Each item is visited once, however many nodes list it. Resolve and Release depend on this,
    // because each must take or drop one reference per item. The function passed in must not
    // change an item's size.
    if (stream == nullptr || stream->m_layout == 0)
        return;
    uint8_t* base = reinterpret_cast<uint8_t*>(stream);
    uint32_t at = stream->m_firstItemOffset;
    for (uint32_t i = 0; i < stream->m_itemCount; ++i)
    {
        f(reinterpret_cast<pmModelRenderState*>(base + at));
        uint32_t size;
        std::memcpy(&size, base + stream->m_sizeTableOffset + 4ull * i, 4);
        at += size;
    }
}

// The next setting is found from the current one's size after f has run, so f may change the value
// but not m_size.
template <typename F>
void pmRenderStateForSettings(pmModelRenderState* material, F f)
{
    pmModelRenderStateSetting* setting = pmModelRenderState_GetSetting(material, 0);
    for (uint32_t s = 0; s < material->m_settingCount; ++s, setting = pmModelRenderStateSetting_GetNext(setting))
        f(setting);
}

// Clears what resolve filled in (shader and texture handles), for saving.
void pmRenderStateClearResolved(pmModelStream* stream)
{
    // Zeroes the words without dropping references or removing handles, unlike Release. The load
    // check refuses an image whose handle words aren't zero, so this is what lets a saved stream
    // load again.
    pmRenderStateForAll(stream, [](pmModelRenderState* material) {
        material->m_shader = 0;
        pmRenderStateForSettings(material, [](pmModelRenderStateSetting* setting) {
            if (setting->m_type == pmModelRenderStateValue_Texture)
                pmRenderStateSetTextureWord(setting, 0);
        });
    });
}

// The material takes the shader: the new one gains a reference, the old one loses one.
void pmRenderStateAssignShader(pmModelRenderState* material, pmShader* shader)
{
    pmShader* old = pmModelRenderState_GetShader(material);
    // The same shader again would only add and drop a reference and renew the handle.
    if (old == shader)
        return;
    // The new reference is taken before the old one is dropped. A null shader takes none and
    // leaves the material without a shader.
    if (shader != nullptr)
        pmShader_AddReference(shader);
    if (old != nullptr)
        pmShader_Destroy(old);
    pmModelHandle_Remove(material->m_shader);
    material->m_shader = pmModelHandle_Add(shader);
}

// Has no early return for the same texture, so the order matters: a texture with one reference
// goes from 1 to 2 and back to 1, whereas dropping first would destroy it while it is still
// wanted.
void pmRenderStateAssignTexture(pmModelRenderStateSetting* setting, pmTexture* texture)
{
    pmTexture* old = pmModelRenderStateSetting_GetTexture(setting);
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (old != nullptr)
        pmTexture_Destroy(old);
    pmModelHandle_Remove(pmRenderStateTextureWord(setting));
    pmRenderStateSetTextureWord(setting, pmModelHandle_Add(texture));
}
}  // namespace

void pmModelRenderState_AssignShader(pmModelRenderState* material, pmShader* shader)
{
    if (material != nullptr)
        pmRenderStateAssignShader(material, shader);
}

// Settings of other types are silently ignored, because their first bytes are a value and not a
// handle word.
void pmModelRenderStateSetting_AssignTexture(pmModelRenderStateSetting* setting, pmTexture* texture)
{
    if (setting != nullptr && setting->m_type == pmModelRenderStateValue_Texture)
        pmRenderStateAssignTexture(setting, texture);
}

void pmModelRenderStateStream_RegisterType()
{
    pmModelStream_RegisterType(pmModelStreamType_RenderStates, pmModelRenderStateStream_Resolve,
                               pmModelRenderStateStream_Release, pmRenderStateSwapItem, nullptr,
                               [] { return int32_t(2); }, nullptr);
    pmModelStream_SetTypeCheck(pmModelStreamType_RenderStates, pmRenderStateCheck);
    pmModelStream_SetTypeClearResolved(pmModelStreamType_RenderStates, pmRenderStateClearResolved);
}

// Overwrites the handle words without dropping what they held, so it may run only on a freshly
// loaded stream or after Release; a second run would lose the references of the first. The
// references gained from the load calls belong to the stream from here on.
void pmModelRenderStateStream_Resolve(pmModelStream* stream)
{
    pmRenderStateForAll(stream, [](pmModelRenderState* material) {
        pmShader* shader = pmShader_Load(material->m_shaderName);
        if (shader == nullptr)
            crLog_Warning("pmModelRenderStateStream_Resolve() - failed to resolve shader %s\n", material->m_shaderName);
        // A shader that failed to load is still stored, as null, and BindMaterial then leaves the
        // current shader in place.
        material->m_shader = pmModelHandle_Add(shader);
        pmRenderStateForSettings(material, [](pmModelRenderStateSetting* setting) {
            // Ids are looked up by name on each load, so whatever id the image held is ignored.
            setting->m_id = pmShaderSymbols_GetId(setting->m_name);
            if (setting->m_type != pmModelRenderStateValue_Texture)
                return;
            const char* name = pmModelRenderStateSetting_GetTextureName(setting);
            // An empty texture name means that no texture was chosen: the word stays 0 and nothing
            // is loaded.
            pmRenderStateSetTextureWord(setting, name[0] != 0 ? pmModelHandle_Add(pmTexture_Load(name)) : 0);
        });
    });
}

// Undoes Resolve and any later assignments, since both leave one reference per handle word. The
// object is fetched through its handle first, because after pmModelHandle_Remove the word can no
// longer lead to it. Zeroing the words makes the stream ready to be resolved again.
void pmModelRenderStateStream_Release(pmModelStream* stream)
{
    pmRenderStateForAll(stream, [](pmModelRenderState* material) {
        if (pmShader* shader = pmModelRenderState_GetShader(material))
            pmShader_Destroy(shader);
        pmModelHandle_Remove(material->m_shader);
        material->m_shader = 0;
        pmRenderStateForSettings(material, [](pmModelRenderStateSetting* setting) {
            if (setting->m_type != pmModelRenderStateValue_Texture)
                return;
            if (pmTexture* texture = pmModelRenderStateSetting_GetTexture(setting))
                pmTexture_Destroy(texture);
            pmModelHandle_Remove(pmRenderStateTextureWord(setting));
            pmRenderStateSetTextureWord(setting, 0);
        });
    });
}

// The shader is made current before the settings are applied. A material without one keeps
// whichever shader was current and still applies its settings.
void pmModelRenderStateStream_BindMaterial(pmModelRenderState* material)
{
    if (material == nullptr)
        return;
    if (pmShader* shader = pmModelRenderState_GetShader(material))
        pmShader_SetCurrent(shader);
    pmModelRenderStateStream_ApplySettings(material);
}

void pmModelRenderStateStream_ApplySettings(pmModelRenderState* material)
{
    if (material == nullptr)
        return;
    // Under a white-diffuse scope each material starts from white: one that names no diffuse
    // texture does not paint with the one before it.
    pmCommonDiffuseWhiteScope::ResetForMaterial();
    pmRenderStateForSettings(material, [](pmModelRenderStateSetting* setting) {
        // An id of -1 marks a setting that was turned off by DisableSetting or appended and not
        // yet resolved.
        if (setting->m_id == -1)
            return;
        float v[4];
        // Capped at 16 bytes because a matrix holds 64 and would overrun v. Smaller values fill
        // only the front: a Vector2 sets v[0] and v[1], and its case reads no further.
        std::memcpy(v, pmRenderStateBytes(setting), std::min<uint32_t>(16, setting->m_size));
        switch (setting->m_type)
        {
        case pmModelRenderStateValue_Float: pmShaderSymbolId_SetFloat(setting->m_id, v[0]); break;
        case pmModelRenderStateValue_Vector2: pmShaderSymbolId_SetVector2D(setting->m_id, v[0], v[1]); break;
        case pmModelRenderStateValue_Vector3: pmShaderSymbolId_SetVector3D(setting->m_id, v[0], v[1], v[2]); break;
        case pmModelRenderStateValue_Vector4: pmShaderSymbolId_SetVector4D(setting->m_id, v[0], v[1], v[2], v[3]); break;
        case pmModelRenderStateValue_Texture:
            if (s_renderStateSampler != nullptr)
                pmShaderSymbolId_SetTextureWithSampler(setting->m_id, pmModelRenderStateSetting_GetTexture(setting),
                                                       s_renderStateSampler);
            else
                pmShaderSymbolId_SetTexture(setting->m_id, pmModelRenderStateSetting_GetTexture(setting));
            break;
        // Matrix, Word and Byte settings are stored, checked and saved but not sent to the shader
        // here.
        default: break;
        }
    });
}

// Stays in force for all later ApplySettings calls until changed; null returns to setting textures
// without a sampler.
void pmModelRenderStateStream_SetSamplerOverride(const pmSamplerState* sampler) { s_renderStateSampler = sampler; }
const pmSamplerState* pmModelRenderStateStream_GetSamplerOverride() { return s_renderStateSampler; }
pmModelStream* pmModelRenderStateStream_GetBound() { return pmModelStream_GetBound(pmModelStreamType_RenderStates); }

void pmModelRenderStateStream_SetShader(pmModelStream* stream, uint16_t nodex, pmShader* shader)
{
    pmRenderStateForNode(stream, nodex, [shader](pmModelRenderState* m) { pmRenderStateAssignShader(m, shader); });
}

void pmModelRenderStateStream_SetShaderOfItem(pmModelStream* stream, pmShader* shader, uint32_t itemIndex)
{
    if (pmModelRenderState* material = pmModelRenderStateStream_GetNodexDataByIndex(stream, itemIndex))
        pmRenderStateAssignShader(material, shader);
}

void pmModelRenderStateStream_SetShaderOfAll(pmModelStream* stream, pmShader* shader)
{
    pmRenderStateForAll(stream, [shader](pmModelRenderState* m) { pmRenderStateAssignShader(m, shader); });
}

// Changes each texture setting with this symbol name in all materials of the node. The result is
// the node's material count and not the number of settings changed: with 3 materials of which one
// has the symbol it is 3, and with no match it is 0.
uint32_t pmModelRenderStateStream_SetTexture(pmModelStream* stream, uint16_t nodex, const char* symbolName,
                                             pmTexture* texture)
{
    const uint32_t count = pmModelStream_GetNodexDataCount(stream, nodex);
    bool changed = false;
    pmRenderStateForNode(stream, nodex, [&](pmModelRenderState* material) {
        pmRenderStateForSettings(material, [&](pmModelRenderStateSetting* setting) {
            if (setting->m_type == pmModelRenderStateValue_Texture && pmRenderStateNamed(setting->m_name, symbolName))
            {
                pmRenderStateAssignTexture(setting, texture);
                changed = true;
            }
        });
    });
    // A node without materials is no cause for a warning; only one whose materials lack the symbol
    // is.
    if (count > 0 && !changed)
        crLog_Warning("pmModelRenderStateStream_SetTexture() - failed to set texture to symbol %s.\n",
                      symbolName != nullptr ? symbolName : "");
    return changed ? count : 0;
}

// Takes an item index and not a node number, and replaces the textures of all symbols in that
// material.
void pmModelRenderStateStream_SetTexturesOfItem(pmModelStream* stream, pmTexture* texture, uint32_t itemIndex)
{
    if (pmModelRenderState* material = pmModelRenderStateStream_GetNodexDataByIndex(stream, itemIndex))
        pmRenderStateForSettings(material, [texture](pmModelRenderStateSetting* setting) {
            if (setting->m_type == pmModelRenderStateValue_Texture)
                pmRenderStateAssignTexture(setting, texture);
        });
}

void pmModelRenderStateStream_SetTexturesOfAll(pmModelStream* stream, pmTexture* texture)
{
    for (uint32_t i = 0; stream != nullptr && stream->m_layout != 0 && i < stream->m_itemCount; ++i)
        pmModelRenderStateStream_SetTexturesOfItem(stream, texture, i);
}

// The two arrays run in parallel: a setting that holds oldTextures[k] gets newTextures[k]. A null
// in oldTextures matches settings that have no texture.
void pmModelRenderStateStream_ReplaceTextures(pmModelStream* stream, pmTexture* const* oldTextures,
                                              pmTexture* const* newTextures, uint32_t count)
{
    pmRenderStateForAll(stream, [&](pmModelRenderState* material) {
        pmRenderStateForSettings(material, [&](pmModelRenderStateSetting* setting) {
            if (setting->m_type != pmModelRenderStateValue_Texture)
                return;
            for (uint32_t k = 0; k < count; ++k)
                if (pmModelRenderStateSetting_GetTexture(setting) == oldTextures[k])
                    pmRenderStateAssignTexture(setting, newTextures[k]);
        });
    });
}

void pmModelRenderStateStream_ReplaceMissingTextures(pmModelStream* stream, pmTexture* texture)
{
    pmRenderStateForAll(stream, [&](pmModelRenderState* material) {
        pmRenderStateForSettings(material, [&](pmModelRenderStateSetting* setting) {
            if (setting->m_type != pmModelRenderStateValue_Texture)
                return;
            const pmTexture* current = pmModelRenderStateSetting_GetTexture(setting);
            // Covers settings with no texture at all, including those whose name is empty, as well
            // as textures that are present but not good.
            if (current == nullptr || pmTexture_IsGood(current) == 0)
                pmRenderStateAssignTexture(setting, texture);
        });
    });
}

void pmModelRenderStateStream_SetFloat(pmModelStream* stream, uint16_t nodex, const char* symbolName, float value)
{
    pmRenderStateForNode(stream, nodex, [&](pmModelRenderState* material) {
        pmRenderStateForSettings(material, [&](pmModelRenderStateSetting* setting) {
            // Matches by name alone; the type is tested in the setter, which logs an error and
            // leaves a non-float setting unchanged.
            if (pmRenderStateNamed(setting->m_name, symbolName))
                pmModelRenderStateSetting_SetFloat(setting, value);
        });
    });
}

// Turns the setting off by its id and keeps its value. Resolve looks the id up by name again, so
// the effect lasts only until the stream is next resolved.
void pmModelRenderStateStream_DisableSetting(pmModelStream* stream, uint16_t nodex, const char* symbolName)
{
    pmRenderStateForNode(stream, nodex, [&](pmModelRenderState* material) {
        pmRenderStateForSettings(material, [&](pmModelRenderStateSetting* setting) {
            if (pmRenderStateNamed(setting->m_name, symbolName))
                setting->m_id = -1;
        });
    });
}

uint32_t pmModelRenderStateStream_GetNodexCount(const pmModelStream* stream)
{
    return pmModelStream_GetNodexCount(stream);
}

uint32_t pmModelRenderStateStream_GetStreamNodexDataCount(const pmModelStream* stream)
{
    return pmModelStream_GetStreamNodexDataCount(stream);
}

pmModelRenderState* pmModelRenderStateStream_GetNodexDataByIndex(const pmModelStream* stream, uint32_t index)
{
    return static_cast<pmModelRenderState*>(pmModelStream_GetNodexDataByIndex(stream, index));
}

// Settings vary in length, so this walks from the first one and costs more the higher the index.
// The index isn't compared with m_settingCount; with no settings, index 0 gives a pointer that
// must not be read.
pmModelRenderStateSetting* pmModelRenderState_GetSetting(pmModelRenderState* material, uint32_t index)
{
    auto* setting = reinterpret_cast<pmModelRenderStateSetting*>(material + 1);
    for (uint32_t i = 0; i < index; ++i)
        setting = pmModelRenderStateSetting_GetNext(setting);
    return setting;
}

// Returns the first match of any type, so the caller has to look at m_type before using the value.
pmModelRenderStateSetting* pmModelRenderState_FindSetting(pmModelRenderState* material, const char* symbolName)
{
    pmModelRenderStateSetting* setting = pmModelRenderState_GetSetting(material, 0);
    for (uint32_t s = 0; s < material->m_settingCount; ++s, setting = pmModelRenderStateSetting_GetNext(setting))
        if (pmRenderStateNamed(setting->m_name, symbolName))
            return setting;
    return nullptr;
}

// Adds the material header to each setting's header and value. Two settings with 4 and 16 bytes of
// data give one material header, two setting headers and 20 bytes.
uint32_t pmModelRenderState_GetSize(const pmModelRenderState* material)
{
    uint32_t size = sizeof(pmModelRenderState);
    const auto* setting = reinterpret_cast<const pmModelRenderStateSetting*>(material + 1);
    for (uint32_t s = 0; s < material->m_settingCount; ++s)
    {
        size += pmModelRenderStateSetting_GetSize(setting);
        setting = reinterpret_cast<const pmModelRenderStateSetting*>(reinterpret_cast<const uint8_t*>(setting) +
                                                                      pmModelRenderStateSetting_GetSize(setting));
    }
    return size;
}

pmShader* pmModelRenderState_GetShader(const pmModelRenderState* material)
{
    return static_cast<pmShader*>(pmModelHandle_Get(material->m_shader));
}

uint32_t pmModelRenderStateSetting_GetSize(const pmModelRenderStateSetting* setting)
{
    // m_size counts the value bytes alone, without the header.
    return uint32_t(sizeof(pmModelRenderStateSetting)) + setting->m_size;
}

pmModelRenderStateSetting* pmModelRenderStateSetting_GetNext(pmModelRenderStateSetting* setting)
{
    return reinterpret_cast<pmModelRenderStateSetting*>(reinterpret_cast<uint8_t*>(setting) +
                                                         pmModelRenderStateSetting_GetSize(setting));
}

void* pmModelRenderStateSetting_GetValue(pmModelRenderStateSetting* setting) { return pmRenderStateBytes(setting); }

void pmModelRenderStateSetting_SetFloat(pmModelRenderStateSetting* setting, float value)
{
    if (setting->m_type != pmModelRenderStateValue_Float)
    {
        crLog_Error("Attempted to set float value on non-float shader constant.");
        return;
    }
    std::memcpy(pmRenderStateBytes(setting), &value, 4);
}

pmTexture* pmModelRenderStateSetting_GetTexture(const pmModelRenderStateSetting* setting)
{
    // For other types the first bytes are plain data, and looking them up as a handle could return
    // an unrelated object.
    if (setting->m_type != pmModelRenderStateValue_Texture)
        return nullptr;
    return static_cast<pmTexture*>(pmModelHandle_Get(pmRenderStateTextureWord(setting)));
}

const char* pmModelRenderStateSetting_GetTextureName(const pmModelRenderStateSetting* setting)
{
    if (setting->m_type != pmModelRenderStateValue_Texture)
        return nullptr;
    // Skips the 4-byte handle word that stands before the name.
    return reinterpret_cast<const char*>(setting + 1) + 4;
}

// Starts a material with no settings and a zero shader word, as the load check demands. Note the
// vector's size before the call: that offset is what the functions below take as material.
void pmModelRenderState_Append(std::vector<uint8_t>* bytes, const char* shaderName)
{
    pmModelRenderState head{};
    // Copies at most one character less than the field holds; the zeroed header supplies the
    // terminator, and a longer name is cut.
    std::strncpy(head.m_shaderName, shaderName, pmModelRenderState_NameSize - 1);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&head);
    bytes->insert(bytes->end(), raw, raw + sizeof(head));
}

// Adds the setting at the end of the bytes, so it must belong to the last material appended.
// Nothing is padded here: size should be a multiple of 4 when another setting follows, or the load
// check will refuse the next header.
void pmModelRenderState_AppendSetting(std::vector<uint8_t>* bytes, size_t material, const char* symbolName,
                                      uint32_t type, const void* data, uint32_t size)
{
    pmModelRenderStateSetting head{};
    std::strncpy(head.m_name, symbolName, pmModelRenderState_NameSize - 1);
    head.m_id = -1;
    head.m_type = type;
    head.m_size = size;
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&head);
    bytes->insert(bytes->end(), raw, raw + sizeof(head));
    const uint8_t* value = static_cast<const uint8_t*>(data);
    bytes->insert(bytes->end(), value, value + size);
    // The material is passed as an offset and turned into a pointer only now, because the inserts
    // above may have moved the vector's storage.
    pmModelRenderState* m = reinterpret_cast<pmModelRenderState*>(bytes->data() + material);
    ++m->m_settingCount;
}

void pmModelRenderState_AppendTexture(std::vector<uint8_t>* bytes, size_t material, const char* symbolName,
                                      const char* textureName)
{
    // Begins with an empty handle word for Resolve to fill. A name of 5 characters makes 4 + 5 + 1
    // = 10 bytes, padded to 12, and the padding counts in the setting's size.
    std::vector<uint8_t> data(4, 0);
    data.insert(data.end(), textureName, textureName + std::strlen(textureName) + 1);
    // Keep the following setting 4-aligned.
    while (data.size() % 4 != 0)
        data.push_back(0);
    pmModelRenderState_AppendSetting(bytes, material, symbolName, pmModelRenderStateValue_Texture, data.data(),
                                     uint32_t(data.size()));
}
