/*
 * Keeps a material's shader, blend state and textures bound to shader symbols, and hands them to
 * the device layer when the material is applied. The material holds one reference on its shader
 * and on each bound texture, so setters, copying and release all have to balance those counts.
 * Blend states are held as plain pointers, mostly to shared predefined records. Symbols are
 * matched by name, ignoring case, and a new name adds a binding at the end of the list. The
 * texture source and the cached alpha test symbol are shared by all materials.
 */
#include "SL_Material.h"

#include <strings.h>

#include "PM_Shader.h"
#include "PM_Texture.h"
#include "SL_StreamingManager.h"

namespace
{
// Not owned: the pointer is only stored, so whoever sets it has to set another or null before the
// group goes away.
slTexturePackGroup* s_matTextureSource = nullptr;

// Negative until the first successful lookup; the id is valid only together with the generation
// stored beside it.
pmShaderSymbolId s_matAlphaTestSymbol = -1;
uint32_t s_matAlphaTestGeneration = 0;

// Never returns null: a mode without a case of its own, slMaterialBlend_Custom included, gives the
// opaque record.
const pmBlendState* MatPredefined(uint32_t mode)
{
    switch (mode)
    {
    case slMaterialBlend_AlphaBlend: return &pmBlendState_AlphaBlend;
    case slMaterialBlend_Additive: return &pmBlendState_Additive;
    case slMaterialBlend_AlphaAdditive: return &pmBlendState_AlphaAdditive;
    case slMaterialBlend_Premultiplied: return &pmBlendState_Premultiplied;
    case slMaterialBlend_AlphaTest: return &pmBlendState_AlphaTest128;
    case slMaterialBlend_PremultipliedKeepAlpha: return &pmBlendState_PremultipliedKeepAlpha;
    default: return &pmBlendState_Opaque;
    }
}

// The texture of that name with one more reference, or null when no such texture exists: the
// device layer hands out an empty record for a missing file, which is dropped again here unless
// someone else holds it (a record that a texture pack fills later).
pmTexture* MatLoadByName(const char* name)
{
    pmTexture* texture = name != nullptr ? pmTexture_Load(name) : nullptr;
    // A count of 1 means that the reference just taken is the only one, so nobody else is waiting
    // for this empty record to be filled.
    if (texture != nullptr && pmTexture_IsGood(texture) == 0 && pmTexture_GetReferenceCount(texture) == 1)
    {
        pmTexture_Destroy(texture);
        return nullptr;
    }
    return texture;
}
}  // namespace

const pmBlendState* slMaterial_GetPredefinedBlendState(uint32_t mode) { return MatPredefined(mode); }

const pmBlendState* slMaterial_SelectBlendState(uint32_t mode, const pmBlendState* current)
{
    return mode == slMaterialBlend_Custom ? current : MatPredefined(mode);
}

void slMaterial_SetTextureSource(slTexturePackGroup* source) { s_matTextureSource = source; }

slTexturePackGroup* slMaterial_GetTextureSource() { return s_matTextureSource; }

pmShaderSymbolId slMaterial_GetAlphaTestSymbol()
{
    if (!pmShaderSymbols_IsStarted())
        return -1;
    const uint32_t generation = pmShaderSymbols_GetGeneration();
    // An id cached under generation 1, say, is looked up again once the symbol layer reports 2,
    // since ids may not carry over.
    if (s_matAlphaTestSymbol < 0 || s_matAlphaTestGeneration != generation)
    {
        s_matAlphaTestSymbol = pmShaderSymbols_GetId("g_slAlphaTest");
        s_matAlphaTestGeneration = generation;
    }
    return s_matAlphaTestSymbol;
}

// The blend state starts out non-null because Apply dereferences it without a check.
slMaterial::slMaterial() : m_shader(nullptr), m_blendMode(0), m_blendState(MatPredefined(0))
{
    m_bindings.reserve(kReservedBindings);
}

slMaterial::slMaterial(const slMaterial& other) : slMaterial() { CopyFrom(other); }

slMaterial& slMaterial::operator=(const slMaterial& other)
{
    CopyFrom(other);
    return *this;
}

slMaterial::~slMaterial() { Release(); }

void slMaterial::SetShader(const char* name)
{
    pmShader* shader = name != nullptr && name[0] != '\0' ? pmShader_Load(name) : nullptr;
    // The new reference is taken before the old one goes, so naming the shader held keeps it.
    if (m_shader != nullptr)
        pmShader_Destroy(m_shader);
    m_shader = shader;
}

void slMaterial::SetShader(pmShader* shader)
{
    if (shader != nullptr)
        pmShader_AddReference(shader);
    if (m_shader != nullptr)
        pmShader_Destroy(m_shader);
    m_shader = shader;
}

const char* slMaterial::GetShaderName() const
{
    const char* name = m_shader != nullptr ? pmShader_GetName(m_shader) : nullptr;
    return name != nullptr ? name : "";
}

void slMaterial::SetBlendMode(uint32_t mode)
{
    m_blendMode = mode;
    // Custom mode leaves the record already held in place; another mode replaces it with its
    // predefined one.
    m_blendState = slMaterial_SelectBlendState(mode, m_blendState);
}

void slMaterial::SetCustomBlendState(const pmBlendState* state)
{
    m_blendMode = slMaterialBlend_Custom;
    // Only the pointer is kept, so the caller's record has to outlive its use here. Null falls
    // back to mode 0's record, while the mode itself stays custom.
    m_blendState = state != nullptr ? state : MatPredefined(0);
}

// Null means either an index past the end or a binding whose texture was cleared. The caller gets
// no reference of its own.
pmTexture* slMaterial::GetTexture(uint32_t index) const
{
    return index < m_bindings.size() ? m_bindings[index].texture : nullptr;
}

pmShaderSymbolId slMaterial::GetTextureSymbol(uint32_t index) const
{
    return index < m_bindings.size() ? m_bindings[index].symbol : -1;
}

const char* slMaterial::GetTextureName(uint32_t index) const
{
    pmTexture* texture = GetTexture(index);
    const char* name = texture != nullptr ? pmTexture_GetName(texture) : nullptr;
    return name != nullptr ? name : "";
}

const char* slMaterial::GetTextureSymbolName(uint32_t index) const
{
    return index < m_bindings.size() ? pmShaderSymbolId_GetName(m_bindings[index].symbol) : "";
}

uint16_t slMaterial::FindTextureIndex(const char* symbolName) const
{
    if (symbolName == nullptr)
        return kNotFound;
    // The second bound stops the scan before an index could equal kNotFound and be mistaken for a
    // miss.
    for (size_t i = 0; i < m_bindings.size() && i < kNotFound; ++i)
        if (strcasecmp(pmShaderSymbolId_GetName(m_bindings[i].symbol), symbolName) == 0)
            return uint16_t(i);
    return kNotFound;
}

// Null on a bound symbol empties its slot but keeps it, so the indices of later bindings don't
// move; null on an unbound symbol adds nothing.
void slMaterial::SetTexture(pmShaderSymbolId symbol, pmTexture* texture)
{
    if (symbol < 0)
        return;  // the symbol layer has reported it; a binding without a name could never be found
    const uint16_t index = FindTextureIndex(pmShaderSymbolId_GetName(symbol));
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (index != kNotFound)
    {
        // The reference to the new texture is taken first: rebinding the texture held keeps it.
        if (m_bindings[index].texture != nullptr)
            pmTexture_Destroy(m_bindings[index].texture);
        m_bindings[index].texture = texture;
    }
    else if (texture != nullptr)
        m_bindings.push_back({texture, symbol});
}

// The returned pointer is borrowed, as the reference belongs to the binding. For a symbol already
// bound, a null name or a failed load empties the slot; for a new one it adds no binding.
pmTexture* slMaterial::SetTexture(const char* symbolName, const char* textureName)
{
    if (symbolName == nullptr)
        return nullptr;
    const uint16_t index = FindTextureIndex(symbolName);
    if (index != kNotFound)
    {
        pmTexture* texture = MatLoadByName(textureName);
        if (m_bindings[index].texture != nullptr)
            pmTexture_Destroy(m_bindings[index].texture);
        m_bindings[index].texture = texture;
        return texture;
    }
    if (textureName == nullptr)
        return nullptr;
    pmTexture* texture =
        s_matTextureSource != nullptr ? s_matTextureSource->GetTexture(textureName) : MatLoadByName(textureName);
    if (texture == nullptr)
        return nullptr;
    const pmShaderSymbolId symbol = pmShaderSymbols_GetId(symbolName);
    if (symbol < 0)
    {
        // No binding will hold the reference just obtained, so it is given back here.
        pmTexture_Destroy(texture);
        return nullptr;
    }
    m_bindings.push_back({texture, symbol});
    return texture;
}

void slMaterial::ClearTextures()
{
    for (slMaterialTextureBinding& binding : m_bindings)
        if (binding.texture != nullptr)
            pmTexture_Destroy(binding.texture);
    m_bindings.clear();
}

// The blend mode and state are left alone, so the object can be filled again, as CopyFrom does.
void slMaterial::Release()
{
    ClearTextures();
    if (m_shader != nullptr)
        pmShader_Destroy(m_shader);
    m_shader = nullptr;
}

void slMaterial::CopyFrom(const slMaterial& other)
{
    // Releasing first would otherwise destroy the very bindings about to be copied.
    if (&other == this)
        return;
    Release();
    SetShader(other.m_shader);
    m_blendMode = other.m_blendMode;
    m_blendState = other.m_blendState;
    // SetTexture takes a reference for each copy and skips null textures, so a source with an
    // emptied slot yields fewer bindings: if slot 0 of 3 is empty, its texture at index 1 lands at
    // index 0.
    for (const slMaterialTextureBinding& binding : other.m_bindings)
        SetTexture(binding.symbol, binding.texture);
}

void slMaterial::Apply() const
{
    pmShader_SetCurrent(m_shader);

    if (m_blendMode == slMaterialBlend_Opaque || m_blendMode == slMaterialBlend_AlphaBlend ||
        m_blendMode == slMaterialBlend_AlphaAdditive)
    {
        // Fully transparent pixels are skipped; the predefined record stays as it is.
        pmBlendState state = *m_blendState;
        state.alphaTestEnable = 1;
        state.alphaReference = 0;
        state.alphaFunction = 4;
        pmBlendState_Set(&state, 0xFFFFFFFFu);
    }
    else
        pmBlendState_Set(m_blendState, 0xFFFFFFFFu);

    const pmShaderSymbolId alphaTest = slMaterial_GetAlphaTestSymbol();
    if (alphaTest >= 0)
    {
        uint32_t reference = 0;
        int32_t function = 7;
        // Read back after the blend state is set, so that the shader receives the test now in
        // force, packed as enabled (1 or 0), reference, function and 0.
        const bool enabled = pmRenderState_GetAlphaTest(&reference, &function);
        pmShaderSymbolId_SetVector4D(alphaTest, enabled ? 1.0f : 0.0f, float(reference), float(function), 0.0f);
    }

    // An emptied slot is passed on as null rather than skipped.
    for (const slMaterialTextureBinding& binding : m_bindings)
        pmShaderSymbolId_SetTextureWithSampler(binding.symbol, binding.texture, nullptr);
}
