#pragma once
// Two services the UI host adds to the player: the registry of named UI shaders that a stage's
// shader collection selects while it is drawn (its parameter object's properties become shader
// constants), and the bitmaps that the script call loadMovie loads by a "<texture>.texture" name
// (a pool of 16, each alive while its script-heap block is referenced).

#include "UI/Resources/QLN_Shape.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "Utility/CR_Singleton.h"
#include "Utility/UTL_ObjectPool.h"

#include <cstdint>

class pdrScriptObject;
struct pmShader;
struct pmTexture;

namespace sgQuillane
{
typedef void (*UIShaderCallback)(const char* name, pdrScriptObject* parameters);

// Loads the shader file and enters it under the name; an entry of that name stays as it was.
void RegisterUIShader(const char* name, const char* shaderFile, UIShaderCallback begin, UIShaderCallback end);
// Clears every entry's callbacks, destroys its shader and empties the registry.
void ClearUIShaders();
bool IsUIShaderRegistered(const char* name);
// Command 11: the entry's shader becomes the immediate 2-D shader, its begin callback runs and the
// parameters' numeric and Bool properties set the symbols of their names. Unknown names do nothing.
void BeginUIShader(const char* name, pdrScriptObject* parameters);
// Command 12: the entry's end callback.
void EndUIShader(const char* name, pdrScriptObject* parameters);

// A bitmap loaded by loadMovie: a shape drawn by render command 13 with its texture.
class LoadedBitmap : public qlnShape
{
public:
    void BuildRenderCommand(utlLinearAllocator* allocator) const override;
    pmTexture* GetTexture() const { return m_texture; }

    pmTexture* m_texture = nullptr;
};

class BitmapPool : public crSingleton<BitmapPool>, public utlObjectPool<LoadedBitmap>
{
public:
    static constexpr uint32_t Capacity = 16;
    BitmapPool() : utlObjectPool<LoadedBitmap>("bitmap heap objects") { Initialise(Capacity); }
};

// The instance manager's load callback: a "<name>.texture" name gives a pooled bitmap holding the
// texture "<name>" and an Object operand referencing its script-heap block.
qlnLoadResult LoadMovieCallback(const char* name);

// The host's part: the pool and the callback (at construction), and their removal.
void StartLoadedBitmaps();
void StopLoadedBitmaps();
// The UI's default 2-D shader "SG_Quillane2D" (null when it cannot be loaded).
pmShader* LoadDefaultShader();
}  // namespace sgQuillane
