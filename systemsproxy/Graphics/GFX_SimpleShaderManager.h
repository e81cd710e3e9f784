#pragma once
// The simple shaders: the two start-up shaders and the global shaders listed under
// "global/shaders", fetched by type. Once the global shaders are in, loading any other
// shader is a fatal error, so that no shader file is read during play.

#include <cstdint>
#include <map>
#include <vector>

#include "GFX_ShaderDefinition.h"
#include "PM_Shader.h"
#include "Utility/CR_Singleton.h"

class gfxSimpleShaderManager
{
public:
    gfxSimpleShaderManager();
    // Frees the containers; the shaders are given back by ReleaseShaders.
    virtual ~gfxSimpleShaderManager();
    virtual void LoadGlobalShaders();
    virtual void ReleaseShaders();

    void LoadStartupShaders();
    // The shader held for the type, or null.
    pmShader* GetShader(gfxSimpleShaderType type);
    // Makes every later load of a shader not yet loaded a fatal error.
    void InstallLoadGuard();

    size_t GetUntypedCount() const { return m_untypedShaders.size(); }
    pmShader* GetUntyped(size_t index) const { return m_untypedShaders[index]; }

private:
    void LoadFolderObjects(dbFolder* folder);

    std::map<gfxSimpleShaderType, pmShader*> m_shadersByType;
    std::vector<pmShader*> m_untypedShaders;
};

// The shader constants shared by the game's shaders, registered once; renderers read
// the ids by index.
class gfxShaderGlobals : public crSingleton<gfxShaderGlobals>
{
public:
    static constexpr int32_t Count = 45;
    gfxShaderGlobals();
    pmShaderSymbolId GetId(int32_t index) const { return m_ids[index]; }
    static const char* GetSymbolName(int32_t index);

private:
    pmShaderSymbolId m_ids[Count];
};
