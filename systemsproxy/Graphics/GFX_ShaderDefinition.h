#pragma once
// The database record naming one global shader (under "global/shaders") and its type.
// Its registration is a library of its own, so that the data tools know the record.

#include <cstdint>

#include "Database/DB_Registration.h"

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
