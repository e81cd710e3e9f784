#pragma once
// Shaders and the global shader-symbol table.
//
// A shader is a "<name>.shader.w32" text file: header lines (technique, pass) and then
// a GLSL 330 vertex body after a line "@vertex" and a fragment body after "@fragment".
// Shaders are shared by name and reference-counted; on a GL back end each is one
// linked program whose uniforms are named after the shader symbols.

#include <cstddef>
#include <cstdint>

struct pmShader;

// The shader of that name with one more reference: from the dictionary, else from the
// load hook when one is installed, else from the file "<name>.shader.w32" in the
// load root's path slot. Null on failure.
pmShader* pmShader_Load(const char* name);
// Drops one reference; the last frees the shader and takes it out of the dictionary.
void pmShader_Destroy(pmShader* shader);
void pmShader_SetCurrent(pmShader* shader);
pmShader* pmShader_GetCurrent();
const char* pmShader_GetName(const pmShader* shader);
int32_t pmShader_GetRefCount(const pmShader* shader);
// The shader of that name in the dictionary, no reference added; null when absent.
pmShader* pmShader_Find(const char* name);
int32_t pmShader_GetLoadedCount();

// Called with (name, ".shader.w32", size out) in place of reading a file; the result is
// the file text allocated with new[] (the library deletes it), or null.
typedef char* (*pmShaderLoadHook)(const char* name, const char* extension, size_t* size);
void pmShader_SetLoadHook(pmShaderLoadHook hook);
pmShaderLoadHook pmShader_GetLoadHook();
// The path-table slot shaders are read from (slot 2 by default).
void pmShader_SetLoadRoot(int32_t slot);
int32_t pmShader_GetLoadRoot();

// Splits shader text into its two bodies; false when either is missing.
bool pmShader_SplitSource(const char* text, size_t size, const char** vertex, size_t* vertexSize,
                          const char** fragment, size_t* fragmentSize);

// Makes the current shader's program current with the symbols and the given
// world-view-projection matrix (row vectors, 16 floats) set; false without a program.
bool pmShader_Apply(const float* worldViewProjection);

// ---------------------------------------------------------------------------
// Shader symbols: named 4-float constants shared by every shader.
typedef int32_t pmShaderSymbolId;
void pmShaderSymbols_Startup(int32_t maximumCount);
void pmShaderSymbols_Shutdown();
// The id of the name, registered when new; negative when the table is full or not started.
pmShaderSymbolId pmShaderSymbols_GetId(const char* name);
int32_t pmShaderSymbols_GetCount();
const char* pmShaderSymbols_GetName(pmShaderSymbolId id);
void pmShaderSymbolId_SetFloat(pmShaderSymbolId id, float value);
void pmShaderSymbolId_SetVector4D(pmShaderSymbolId id, float x, float y, float z, float w);
// The symbol's four values; null for an unknown id.
const float* pmShaderSymbolId_Get(pmShaderSymbolId id);
void pmCommonShaderSymbols_Startup();
