#pragma once
// The simple shaders: the two start-up shaders and the global shaders listed under
// "global/shaders", fetched by type. Once the global shaders are in, loading any other
// shader is a fatal error, so that no shader file is read during play.

#include <cstdint>
#include <map>
#include <vector>

#include "Database/DB_Registration.h"
#include "PM_Shader.h"
#include "Utility/CR_Singleton.h"

enum gfxSimpleShaderType : int32_t
{
    gfxSimpleShader_Default = 0,
    gfxSimpleShader_Im3D_PC = 1,
    gfxSimpleShader_Im3D_PT = 2,
    gfxSimpleShader_Im3D_PCT = 3,
    gfxSimpleShader_Im3D_PCT_NoFog = 4,
    gfxSimpleShader_Im3D_PCT_Splatter = 5,
    gfxSimpleShader_Im2D_PCT_Monochrome = 6,
    gfxSimpleShader_Im2D_PCT_Inverse = 7,
    gfxSimpleShader_Im2D_PCT_VerticalBlur = 8,
    gfxSimpleShader_Im2D_PCT_HorizontalBlur = 9,
    gfxSimpleShader_Im2D_PCT_BrightPass = 10,
    gfxSimpleShader_Im2D_PCT_Combine = 11,
    gfxSimpleShader_Im2D_PCT = 12,
    gfxSimpleShader_Im2D_PCT_RadialBlur = 13,
    gfxSimpleShader_Im2D_PCT_DepthOfField = 14,
    gfxSimpleShader_Im2D_PCT_BloomH = 15,
    gfxSimpleShader_Im2D_PCT_BloomV = 16,
    gfxSimpleShader_NormalBufferDirectionalLight = 17,
    gfxSimpleShader_NormalBufferPointLight = 18,
    gfxSimpleShader_Im2D_PCT_GaussBlur = 19,
    gfxSimpleShader_Im2D_PCT_Contrast_HSV = 20,
    gfxSimpleShader_Im2D_PCT_FinalCombiner = 21,
    gfxSimpleShader_Im2D_PCT_Quincunx = 22,
    gfxSimpleShader_Im2D_PCT_CopyColorAndDepth = 23,
    gfxSimpleShader_Im2D_PCT_CopyColor = 24,
    gfxSimpleShader_Undefined = 25,
};

enum gfxSimpleShaderUsage : int32_t
{
    gfxSimpleShaderUsage_AllPlatforms = 0,
    gfxSimpleShaderUsage_Win32 = 1,
    gfxSimpleShaderUsage_Unknown = 2,
};

// The database record naming one global shader (the object's name) and its type.
class gfxShaderDefinition : public dbNamedObject
{
    DB_DECLARE_CLASS(gfxShaderDefinition);
    gfxSimpleShaderType ShaderType = gfxSimpleShader_Undefined;
    gfxSimpleShaderUsage ShaderUsage = gfxSimpleShaderUsage_AllPlatforms;
};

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
