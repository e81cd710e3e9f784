/*
 * Registers the shader record with the database: its two attributes and the names of both
 * enumerations.
 */
#include "GFX_ShaderDefinition.h"

DB_REGISTER_CLASS(gfxShaderDefinition, dbNamedObject)
{
    DB_ATTRIBUTE(ShaderType);
    DB_ATTRIBUTE(ShaderUsage);
}
// Names follow the enum's order: "Default" is 0, "Im2D_PCT" 12, "Undefined" 25. A new type goes at
// the same place in both lists.
DB_REGISTER_ENUM(gfxSimpleShaderType, "Default", "Im3D_PC", "Im3D_PT", "Im3D_PCT", "Im3D_PCT_NoFog",
                 "Im3D_PCT_Splatter", "Im2D_PCT_Monochrome", "Im2D_PCT_Inverse", "Im2D_PCT_VerticalBlur",
                 "Im2D_PCT_HorizontalBlur", "Im2D_PCT_BrightPass", "Im2D_PCT_Combine", "Im2D_PCT",
                 "Im2D_PCT_RadialBlur", "Im2D_PCT_DepthOfField", "Im2D_PCT_BloomH", "Im2D_PCT_BloomV",
                 "NormalBufferDirectionalLight", "NormalBufferPointLight", "Im2D_PCT_GaussBlur",
                 "Im2D_PCT_Contrast_HSV", "Im2D_PCT_FinalCombiner", "Im2D_PCT_Quincunx",
                 "Im2D_PCT_CopyColorAndDepth", "Im2D_PCT_CopyColor", "Undefined")
DB_REGISTER_ENUM(gfxSimpleShaderUsage, "AllPlatforms", "Win32", "Unknown")
