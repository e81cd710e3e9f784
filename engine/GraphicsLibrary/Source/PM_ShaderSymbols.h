#pragma once
// Shader symbols: one process-wide table of named shader constants. Code registers a
// name once, keeps the id and sets values by id; every shader with a parameter of that
// name picks the value up at its next flush. The table tracks what changed (a dirty bit,
// a force bit, the transforms that moved and the last value handed out), so unchanged
// constants cost nothing. A vector or matrix can be bound to one of the six standard
// transforms; it is then multiplied by that transform when fetched.
//
// Main (render) thread only.

#include <cstdint>

#include "Maths/MA_Matrix.h"

struct pmTexture;
struct pmSamplerState;

typedef int32_t pmShaderSymbolId;

enum pmShaderSymbolType : int32_t
{
    pmShaderSymbolType_Invalid = 0,
    pmShaderSymbolType_Float = 1,
    pmShaderSymbolType_Vector2D = 2,
    pmShaderSymbolType_Vector3D = 3,
    pmShaderSymbolType_Vector4D = 4,
    pmShaderSymbolType_Matrix = 5,
    pmShaderSymbolType_Integer = 6,
    pmShaderSymbolType_Boolean = 7,
    pmShaderSymbolType_Texture = 8,
    pmShaderSymbolType_Vector4DArray = 9,
    pmShaderSymbolType_MatrixArray = 10,
};

// Transform mask bits (exactly one, or 0) and options (bit 0 inverse, bit 1 transpose,
// bit 2: a matrix symbol S becomes S * T in place of T * S).
enum : uint32_t
{
    pmShaderSymbolTransform_LocalToWorld = 1,
    pmShaderSymbolTransform_WorldToView = 2,
    pmShaderSymbolTransform_ViewToProjection = 4,
    pmShaderSymbolTransform_LocalToView = 8,
    pmShaderSymbolTransform_WorldToProjection = 16,
    pmShaderSymbolTransform_LocalToProjection = 32,
    pmShaderSymbolOption_Inverse = 1,
    pmShaderSymbolOption_Transpose = 2,
    pmShaderSymbolOption_PostMultiply = 4,
};

enum : int32_t
{
    pmShaderSymbol_NameLength = 64,  // 63 significant characters and a terminator
};

// Counted start-up (a count of 0 becomes 32) and shutdown.
void pmShaderSymbols_Startup(int32_t maximumCount);
void pmShaderSymbols_Shutdown();
bool pmShaderSymbols_IsStarted();
// Changes with every start-up and shutdown: ids resolved under another number are stale.
uint32_t pmShaderSymbols_GetGeneration();
// The id of a name (case-blind, first 63 characters), registered when new; -1 on failure.
pmShaderSymbolId pmShaderSymbols_GetId(const char* name);
pmShaderSymbolId pmShaderSymbolName_Find(const char* name);
// Stores a lower-cased copy of at most 63 characters and a terminator in slot.
void pmShaderSymbolName_Set(const char* name, char* slot);
int32_t pmShaderSymbols_GetCount();
const char* pmShaderSymbolId_GetName(pmShaderSymbolId id);
pmShaderSymbolType pmShaderSymbolId_GetType(pmShaderSymbolId id);

// Setters: each marks the symbol dirty.
void pmShaderSymbolId_SetFloat(pmShaderSymbolId id, float value);
void pmShaderSymbolId_SetVector2D(pmShaderSymbolId id, float x, float y);
void pmShaderSymbolId_SetVector3D(pmShaderSymbolId id, float x, float y, float z);
void pmShaderSymbolId_SetVector4D(pmShaderSymbolId id, float x, float y, float z, float w, uint32_t transformMask = 0,
                                  uint32_t options = 0);
void pmShaderSymbolId_SetMatrix(pmShaderSymbolId id, const maMatrix4x4& matrix, uint32_t transformMask = 0,
                                uint32_t options = 0);
void pmShaderSymbolId_SetInteger(pmShaderSymbolId id, int32_t value);
void pmShaderSymbolId_SetBoolean(pmShaderSymbolId id, int32_t value);
// Both return the texture the symbol held before (null when it held none).
pmTexture* pmShaderSymbolId_SetTexture(pmShaderSymbolId id, pmTexture* texture);
pmTexture* pmShaderSymbolId_SetTextureWithSampler(pmShaderSymbolId id, pmTexture* texture,
                                                  const pmSamplerState* sampler);
void pmShaderSymbolId_Clear(pmShaderSymbolId id);
void pmShaderSymbolId_SetVector4DArraySize(pmShaderSymbolId id, int32_t count);
void pmShaderSymbolId_SetVector4DArray(pmShaderSymbolId id, const float* vectors, int32_t count);
// The three "InArray" setters write into an existing vector array without any check.
void pmShaderSymbolId_SetVector4DInArray(pmShaderSymbolId id, const float* vector, int32_t index);
void pmShaderSymbolId_SetVector4DsInArray(pmShaderSymbolId id, const float* vectors, int32_t first, int32_t count);
void pmShaderSymbolId_SetMatrix3x4InArray(pmShaderSymbolId id, const float* values12, int32_t firstVector);
void pmShaderSymbolId_SetMatrixArray(pmShaderSymbolId id, const maMatrix4x4* matrices, int32_t count);

// Every texture symbol holding the texture gets a null texture (called as it dies).
void pmShaderSymbols_SetMatchingTexturesToNull(pmTexture* texture);
// Sets every force bit: the next fetch of every symbol uploads it.
void pmShaderSymbols_ForceAll();

// Fetch for upload (the shader flush): 1 = upload the output now, 0 = nothing to do.
// changedTransforms holds the transform bits that moved since the previous flush.
int32_t pmShaderSymbolId_GetAsVector4D(pmShaderSymbolId id, float* out4, uint32_t changedTransforms);
int32_t pmShaderSymbolId_GetAsMatrix(pmShaderSymbolId id, maMatrix4x4* out, uint32_t changedTransforms);
// The matrix a matrix symbol sends now (its value through the transforms it is bound to), as its
// next upload would, leaving its upload state alone: what a caller sending several placements in
// one draw computes per placement. 0 for an unknown id or a symbol of another type.
int32_t pmShaderSymbolId_GetCurrentMatrix(pmShaderSymbolId id, maMatrix4x4* out);
int32_t pmShaderSymbolId_GetAsInteger(pmShaderSymbolId id, int32_t* out);
pmTexture* pmShaderSymbolId_GetAsTexture(pmShaderSymbolId id);
const pmSamplerState* pmShaderSymbolId_GetAsSamplerState(pmShaderSymbolId id);
int32_t pmShaderSymbolId_GetAsVector4DArray(pmShaderSymbolId id, const float** data, int32_t* count,
                                            uint32_t changedTransforms);
int32_t pmShaderSymbolId_GetAsMatrixArray(pmShaderSymbolId id, const float** data, int32_t* count,
                                          uint32_t changedTransforms);

// The symbol's raw value slot (64 bytes) for reading; null for an unknown id.
const float* pmShaderSymbolId_Get(pmShaderSymbolId id);

// The sixteen common symbols (matrices bound to the transforms and three textures).
void pmCommonShaderSymbols_Startup();
void pmCommonShaderSymbols_Shutdown();
pmTexture* pmCommonShaderSymbols_SetDiffuseTexture(pmTexture* texture);
pmTexture* pmCommonShaderSymbols_SetNormalTexture(pmTexture* texture);
pmTexture* pmCommonShaderSymbols_SetSpecularTexture(pmTexture* texture);
pmTexture* pmCommonShaderSymbols_SetDiffuseTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler);
pmTexture* pmCommonShaderSymbols_SetNormalTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler);
pmTexture* pmCommonShaderSymbols_SetSpecularTextureAndSampler(pmTexture* texture, const pmSamplerState* sampler);

// Over a model's draw: white on the common diffuse texture, and again before each material's
// settings apply, so a material that names no diffuse texture paints its colour alone; the
// texture there before is put back at the scope's end.
class pmCommonDiffuseWhiteScope
{
public:
    pmCommonDiffuseWhiteScope();
    ~pmCommonDiffuseWhiteScope();
    pmCommonDiffuseWhiteScope(const pmCommonDiffuseWhiteScope&) = delete;
    pmCommonDiffuseWhiteScope& operator=(const pmCommonDiffuseWhiteScope&) = delete;
    // White on the diffuse while a scope is open (the material settings call it); else nothing.
    static void ResetForMaterial();

private:
    pmTexture* m_previous = nullptr;
};
