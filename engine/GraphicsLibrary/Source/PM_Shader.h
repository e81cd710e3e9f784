#pragma once
// Shaders. A shader is a "<name>.shader.w32" text file: "technique <name>" lines, each
// followed by "pass <name>" lines, each pass a GLSL 330 vertex body after a line
// "@vertex" and a fragment body after "@fragment" (a file without technique or pass lines
// is one technique of one pass). Lines "#include \"file\"" are replaced by that file, read
// relative to the load root. Shaders are shared by name and reference-counted; on a GL
// back end each pass is one linked program whose uniforms are bound, by name, to shader
// symbols (PM_ShaderSymbols.h). Technique "Default" serves shader model 3 and
// "DefaultShaderModel2" shader model 2; with neither, the first technique is the shader
// model 3 one.
//
// Main (render) thread only.

#include <cstddef>
#include <cstdint>

#include "PM_ShaderSymbols.h"

struct pmShader;
struct pmTexture;

// The shader of that name with one more reference: from the dictionary, else from the
// load hook when one is installed, else from the file "<name>.shader.w32" in the
// load root's path slot. Null on failure.
pmShader* pmShader_Load(const char* name);
pmShader* pmShader_AddReference(pmShader* shader);
// Drops one reference; the last frees the shader and takes it out of the dictionary.
void pmShader_Destroy(pmShader* shader);
// Reads the shader's file again (never through the load hook) and rebuilds it in place;
// a missing file leaves the shader as it was.
void pmShader_Reload(pmShader* shader);
pmShader* pmShader_ReloadByName(const char* name);
void pmShader_SetCurrent(pmShader* shader);
pmShader* pmShader_GetCurrent();
const char* pmShader_GetName(const pmShader* shader);
int32_t pmShader_GetReferenceCount(const pmShader* shader);
// The shader of that name in the dictionary, no reference added; null when absent.
pmShader* pmShader_Find(const char* name);
int32_t pmShader_GetLoadedCount();

// Called with (name, ".shader.w32", size out) in place of reading a file (included files
// come with the extension ""); the result is the file text allocated with new[] (the
// library deletes it), or null.
typedef char* (*pmShaderLoadHook)(const char* name, const char* extension, size_t* size);
void pmShader_SetLoadHook(pmShaderLoadHook hook);
pmShaderLoadHook pmShader_GetLoadHook();
typedef const char* (*pmShaderNameRemapHook)(const char* name);
void pmShader_SetNameRemapHook(pmShaderNameRemapHook hook);
pmShaderNameRemapHook pmShader_GetNameRemapHook();
// The path-table slot shaders are read from (slot 2 by default).
void pmShader_SetLoadRoot(int32_t slot);
int32_t pmShader_GetLoadRoot();

// Splits one pass's text into its two bodies; false when either is missing.
bool pmShader_SplitSource(const char* text, size_t size, const char** vertex, size_t* vertexSize,
                          const char** fragment, size_t* fragmentSize);

// Device loss and reset (GL programs survive both; kept for the device-change order).
void pmShader_OnDeviceLost();
void pmShader_OnDeviceReset();

// Drawing with the current shader: flush, technique, begin, then per pass setup-pass,
// draw, end-pass, then end.
void pmShaderW32DX9_Flush();
void pmShaderW32DX9_SetTechnique();
void pmShaderW32DX9_Begin();
int32_t pmShaderW32DX9_GetPassCount();
int32_t pmShaderW32DX9_SetupPass(int32_t pass);
void pmShaderW32DX9_EndPass();
void pmShaderW32DX9_End();
// Forgets the flush's transform caches (every begin of render).
void pmShaderW32DX9_ResetFlushState();

// Makes the current shader's first pass current, flushes the symbols and sets the given
// world-view-projection matrix (row vectors, 16 floats) over the symbol's; false without
// a program.
bool pmShader_Apply(const float* worldViewProjection);

// Bound parameters of the technique in use: booleans, integers, textures, then vectors.
int32_t pmShader_GetShaderSymbolCount(const pmShader* shader);
pmShaderSymbolId pmShader_GetShaderSymbolId(const pmShader* shader, int32_t index);
// The technique entry in use: 0 shader model 2, 1 shader model 3 (the render control's).
int32_t pmShader_GetTechniqueIndex();
// Whether the shader has a technique for the entry, and its name ("" without).
bool pmShader_HasTechnique(const pmShader* shader, int32_t entry);
const char* pmShader_GetTechniqueName(const pmShader* shader, int32_t entry);
// The texture a flush binds for a symbol's texture: white for none, the missing texture
// for one without a device texture.
pmTexture* pmShader_ResolveTexture(pmTexture* texture);
// The GL program of a pass of the technique in use (0 without one).
uint32_t pmShader_GetProgram(const pmShader* shader, int32_t pass);
// Uniform uploads made by flushes so far (vectors, matrices, arrays, integers, booleans).
uint64_t pmShader_GetUploadCount();

// Direct vector parameters: a handle found by the parameter's name, set at once.
struct pmShaderVectorHandle
{
    pmShader* shader;
    int32_t parameter;  // -1 when the shader has no such parameter
};
pmShaderVectorHandle pmVertexShaderVector4D_Find(pmShader* shader, const char* name);
pmShaderVectorHandle pmPixelShaderVector4D_Find(pmShader* shader, const char* name);
void pmVertexShaderVector4D_Set(const pmShaderVectorHandle& handle, const float* vector4);
void pmPixelShaderVector4D_Set(const pmShaderVectorHandle& handle, const float* vector4);
