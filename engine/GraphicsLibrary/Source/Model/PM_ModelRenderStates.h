// The render-state stream of models (type 3): per node, the materials its batches are drawn
// with. A material names a shader and lists shader-constant settings (floats, vectors,
// textures); resolving loads the shaders and textures by name and the symbol ids.
#pragma once

#include <cstdint>
#include <vector>

#include "PM_Model.h"
#include "PM_ShaderSymbols.h"

struct pmShader;
struct pmTexture;
struct pmSamplerState;

constexpr uint32_t pmModelRenderState_NameSize = 64;

// A material; its settings follow it. The shader word is a handle (pmModelHandle_Get) set
// by resolve, 0 in files.
struct pmModelRenderState
{
    char m_shaderName[pmModelRenderState_NameSize];
    uint32_t m_shader;
    uint32_t m_settingCount;
};
static_assert(sizeof(pmModelRenderState) == 72, "material head is 72 bytes");

// One setting; m_size bytes of data follow it. A texture setting's data is a texture
// handle word (set by resolve, 0 in files) and the texture name, zero-terminated.
struct pmModelRenderStateSetting
{
    char m_name[pmModelRenderState_NameSize];
    pmShaderSymbolId m_id;
    uint32_t m_type;
    uint32_t m_size;
};
static_assert(sizeof(pmModelRenderStateSetting) == 76, "setting head is 76 bytes");

enum pmModelRenderStateValueType : uint32_t
{
    pmModelRenderStateValue_Float = 1,
    pmModelRenderStateValue_Vector2 = 2,
    pmModelRenderStateValue_Vector3 = 3,
    pmModelRenderStateValue_Vector4 = 4,
    pmModelRenderStateValue_Matrix = 5,
    pmModelRenderStateValue_Word = 6,
    pmModelRenderStateValue_Byte = 7,
    pmModelRenderStateValue_Texture = 8,
};

void pmModelRenderStateStream_RegisterType();
void pmModelRenderStateStream_Resolve(pmModelStream* stream);
void pmModelRenderStateStream_Release(pmModelStream* stream);
void pmModelRenderStateStream_BindMaterial(pmModelRenderState* material);
void pmModelRenderStateStream_ApplySettings(pmModelRenderState* material);
void pmModelRenderStateStream_SetSamplerOverride(const pmSamplerState* sampler);
const pmSamplerState* pmModelRenderStateStream_GetSamplerOverride();
pmModelStream* pmModelRenderStateStream_GetBound();

void pmModelRenderStateStream_SetShader(pmModelStream* stream, uint16_t nodex, pmShader* shader);
void pmModelRenderStateStream_SetShaderOfItem(pmModelStream* stream, pmShader* shader, uint32_t itemIndex);
void pmModelRenderStateStream_SetShaderOfAll(pmModelStream* stream, pmShader* shader);
uint32_t pmModelRenderStateStream_SetTexture(pmModelStream* stream, uint16_t nodex, const char* symbolName,
                                             pmTexture* texture);
void pmModelRenderStateStream_SetTexturesOfItem(pmModelStream* stream, pmTexture* texture, uint32_t itemIndex);
void pmModelRenderStateStream_SetTexturesOfAll(pmModelStream* stream, pmTexture* texture);
void pmModelRenderStateStream_ReplaceTextures(pmModelStream* stream, pmTexture* const* oldTextures,
                                              pmTexture* const* newTextures, uint32_t count);
// Every texture setting without a texture, or whose texture has no image (a pack that never came),
// takes the given one.
void pmModelRenderStateStream_ReplaceMissingTextures(pmModelStream* stream, pmTexture* texture);
void pmModelRenderStateStream_SetFloat(pmModelStream* stream, uint16_t nodex, const char* symbolName, float value);
void pmModelRenderStateStream_DisableSetting(pmModelStream* stream, uint16_t nodex, const char* symbolName);

uint32_t pmModelRenderStateStream_GetNodexCount(const pmModelStream* stream);
uint32_t pmModelRenderStateStream_GetStreamNodexDataCount(const pmModelStream* stream);
pmModelRenderState* pmModelRenderStateStream_GetNodexDataByIndex(const pmModelStream* stream, uint32_t index);

pmModelRenderStateSetting* pmModelRenderState_GetSetting(pmModelRenderState* material, uint32_t index);
pmModelRenderStateSetting* pmModelRenderState_FindSetting(pmModelRenderState* material, const char* symbolName);
uint32_t pmModelRenderState_GetSize(const pmModelRenderState* material);
pmShader* pmModelRenderState_GetShader(const pmModelRenderState* material);
uint32_t pmModelRenderStateSetting_GetSize(const pmModelRenderStateSetting* setting);
pmModelRenderStateSetting* pmModelRenderStateSetting_GetNext(pmModelRenderStateSetting* setting);
void* pmModelRenderStateSetting_GetValue(pmModelRenderStateSetting* setting);
void pmModelRenderStateSetting_SetFloat(pmModelRenderStateSetting* setting, float value);
// One material takes the shader, one texture setting the texture: the new one gains a reference,
// the old one loses one (nothing for a null material or a setting of another type).
void pmModelRenderState_AssignShader(pmModelRenderState* material, pmShader* shader);
void pmModelRenderStateSetting_AssignTexture(pmModelRenderStateSetting* setting, pmTexture* texture);
// A texture setting's texture and name (null for other types).
pmTexture* pmModelRenderStateSetting_GetTexture(const pmModelRenderStateSetting* setting);
const char* pmModelRenderStateSetting_GetTextureName(const pmModelRenderStateSetting* setting);

// Building materials: appends a material head, then its settings, to bytes.
void pmModelRenderState_Append(std::vector<uint8_t>* bytes, const char* shaderName);
// Adds a setting to the material that starts at bytes[material].
void pmModelRenderState_AppendSetting(std::vector<uint8_t>* bytes, size_t material, const char* symbolName,
                                      uint32_t type, const void* data, uint32_t size);
void pmModelRenderState_AppendTexture(std::vector<uint8_t>* bytes, size_t material, const char* symbolName,
                                      const char* textureName);
