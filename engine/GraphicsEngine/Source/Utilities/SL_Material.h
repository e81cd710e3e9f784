#pragma once
// The graphics engine's material: a shader, a blend mode choosing one of seven predefined blend
// records (or the caller's own, mode 7) and a list of textures bound to shader symbols. A
// material owns one reference to its shader and to each bound texture. Applying it makes the
// shader current, sets the blend record and binds every texture with the default sampler.
//
// GL core has no fixed-function alpha test: Apply hands the test of the record it sets to the
// shaders as the symbol "g_slAlphaTest" (enabled 0/1, reference 0..255, compare function 0..7,
// 0); shaders include "sl_alphatest.glsl" and call slAlphaTest(alpha).
//
// Main (render) thread only.

#include <cstdint>
#include <vector>

#include "Memory/MEM_PoolSTLAllocator.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"

struct pmShader;
struct pmTexture;
class slTexturePackGroup;

enum : uint32_t
{
    slMaterialBlend_Opaque = 0,
    slMaterialBlend_AlphaBlend = 1,
    slMaterialBlend_Additive = 2,
    slMaterialBlend_AlphaAdditive = 3,
    slMaterialBlend_Premultiplied = 4,
    slMaterialBlend_AlphaTest = 5,
    slMaterialBlend_PremultipliedKeepAlpha = 6,
    slMaterialBlend_Custom = 7,
};

struct slMaterialTextureBinding
{
    pmTexture* texture;  // one reference owned by the material, or null
    pmShaderSymbolId symbol;
};

class slMaterial
{
public:
    static constexpr uint16_t kNotFound = 0xFFFF;
    static constexpr uint32_t kReservedBindings = 4;

    // No shader, mode 0, no bindings; the bindings live in the pool current now.
    slMaterial();
    slMaterial(const slMaterial& other);
    slMaterial& operator=(const slMaterial& other);
    ~slMaterial();

    // Loads the named shader (an empty or null name leaves none).
    void SetShader(const char* name);
    // Keeps the shader with one more reference (none for null).
    void SetShader(pmShader* shader);
    pmShader* GetShader() const { return m_shader; }
    // "" without a shader.
    const char* GetShaderName() const;

    // Mode 7 keeps the current record; a value above 7 is stored but selects mode 0's record.
    void SetBlendMode(uint32_t mode);
    // Mode 7 with the caller's record, which the caller keeps alive.
    void SetCustomBlendState(const pmBlendState* state);
    uint32_t GetBlendMode() const { return m_blendMode; }
    const pmBlendState* GetBlendState() const { return m_blendState; }

    uint32_t GetTextureCount() const { return uint32_t(m_bindings.size()); }
    // Out-of-range indices give null, an invalid symbol and "".
    pmTexture* GetTexture(uint32_t index) const;
    pmShaderSymbolId GetTextureSymbol(uint32_t index) const;
    const char* GetTextureName(uint32_t index) const;
    const char* GetTextureSymbolName(uint32_t index) const;
    // The binding whose symbol name equals the text ignoring case; kNotFound when none.
    uint16_t FindTextureIndex(const char* symbolName) const;

    // Replaces the texture of the symbol's binding (null leaves a null texture there), or
    // appends a binding for a texture that is not null.
    void SetTexture(pmShaderSymbolId symbol, pmTexture* texture);
    // An existing binding gets the texture loaded by name (null when missing); a new binding
    // takes the texture from the texture source when one is registered, else loads it by name,
    // and is made only when there is a texture. Returns the bound texture or null.
    pmTexture* SetTexture(const char* symbolName, const char* textureName);
    void ClearTextures();
    // ClearTextures, then the shader goes; the material stays usable.
    void Release();
    void CopyFrom(const slMaterial& other);

    void Apply() const;

private:
    typedef memPoolSTLAllocator<slMaterialTextureBinding> BindingAllocator;

    pmShader* m_shader;
    uint32_t m_blendMode;
    const pmBlendState* m_blendState;
    std::vector<slMaterialTextureBinding, BindingAllocator> m_bindings;
};

// The predefined record of a mode (mode 0's for 7 and above).
const pmBlendState* slMaterial_GetPredefinedBlendState(uint32_t mode);
// The record a blend mode selects: mode 7 keeps the current one, every other mode its
// predefined record. Materials and model particles share it.
const pmBlendState* slMaterial_SelectBlendState(uint32_t mode, const pmBlendState* current);

// Where new bindings by name get their textures: the mission data's effect-texture streaming
// manager while it is registered (null clears it).
void slMaterial_SetTextureSource(slTexturePackGroup* source);
slTexturePackGroup* slMaterial_GetTextureSource();

// The alpha-test symbol's id (registered on first use; -1 without a symbol table).
pmShaderSymbolId slMaterial_GetAlphaTestSymbol();
