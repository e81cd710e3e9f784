/*
 * Draws propeller discs as textured quads and manages the textures they use. Loading looks up the
 * prototype folder, remembers it in s_prototypes and gives its prototypes their textures; the
 * release walks that same remembered folder. Once the draw is installed as the hook, a disc passes
 * from the pool to the draw, which picks a shader, sets the render state, asks for the quad's
 * corners and writes them as immediate vertices. Textures should be loaded before discs are drawn,
 * since a prototype without one is drawn with a null texture.
 */
#include "Graphics/Swarms/GFX_SwarmPropellerDraw.h"

#include "FileIO/FI_FileSystem.h"

#include <string>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "GFX_DebugDraw.h"
#include "GFX_RenderDevice.h"
#include "GFX_SimpleShaderManager.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexPacking.h"

namespace
{
pmShader* s_drawShader = nullptr;
uint32_t s_drawn = 0;

dbFolder* s_prototypes = nullptr;

// Every prototype of the folder.
template <class Visit>
void ForEachPrototype(dbFolder* folder, Visit visit)
{
    // A null folder ends the loop before its first pass, so callers need no check of their own.
    for (uint32_t i = 0; folder != nullptr && i < folder->GetObjectCount(); ++i)
    {
        dbNamedObject* object = folder->GetObjectAt(i);
        // The folder also holds the commonProperties record, which is another class, so the type
        // is tested before the cast.
        if (object != nullptr && object->GetObjectType() != nullptr &&
            object->GetObjectType()->IsA(gfxSwarmActorPropellerPrototype::GetStaticObjectType()))
            visit(*static_cast<gfxSwarmActorPropellerPrototype*>(object));
    }
}

pmShader* DiscShader()
{
    // A shader set from outside wins; otherwise the device is asked again on each call, so nothing
    // stale is kept if the device changes.
    if (s_drawShader != nullptr)
        return s_drawShader;
    gfxRenderDevice* device = gfxRenderDevice_Get();
    gfxSimpleShaderManager* shaders = device != nullptr ? device->GetShaderManager() : nullptr;
    return shaders != nullptr ? shaders->GetShader(gfxSimpleShader_Im3D_PCT) : nullptr;
}
}  // namespace

void gfxSwarmActorPropeller_DrawDisc(const gfxSwarmActorPropellerDisc& disc, float a, float b)
{
    pmShader* shader = DiscShader();
    if (shader == nullptr)
        return;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0);
    const pmSamplerStateKeeper samplers(0, 1);
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    pmShader_SetCurrent(shader);
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(disc.prototype != nullptr ? disc.prototype->texture : nullptr,
                                                      &pmSamplerState_LinearClamp);
    gfxSwarmActorPropellerCorner corners[4];
    // The corners are written in the order they come, so they must be in strip order: 0, 1, 2 form
    // one triangle and 1, 2, 3 the other.
    gfxSwarmActorPropeller_MakeQuad(disc, a, b, corners);
    pmVertexDecl_Set(gfxDebugDraw_GetVertexFormatPCT());
    pmVertexWriteIterator* it = pmDrawImmediateVertices_BeginIterator(pmPrimitive_TriangleStrip, 4);
    // Without an iterator there is nothing to end, and the disc is not counted.
    if (it == nullptr)
        return;
    const uint32_t colour = pmUByteNormalised_FromFloats(1.0f, 1.0f, 1.0f, disc.alpha);
    for (const gfxSwarmActorPropellerCorner& corner : corners)
    {
        // Position, colour, then texture coordinates: the order has to match the PCT vertex format
        // set above.
        pmWrite_Float3(it, corner.position.x, corner.position.y, corner.position.z);
        pmWrite_Colour(it, colour);
        pmWrite_Float2(it, corner.u, corner.v);
    }
    pmDrawImmediateVertices_EndIterator();
    ++s_drawn;
}

void gfxSwarmActorPropeller_LoadTextures(const char* textureFolder)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    s_prototypes = objects != nullptr ? objects->FindObject("global/swarms/propellers") : nullptr;
    const std::string folder = textureFolder != nullptr ? textureFolder : "";
    // The textures load inside their folder's file block (the level load has locked the rest).
    const char* previousBlock = fiGetCurrentBlock();
    if (!folder.empty())
        fiBeginBlock(folder.c_str());
    ForEachPrototype(s_prototypes, [&folder](gfxSwarmActorPropellerPrototype& prototype) {
        // Prototypes that already have a texture are skipped, so a repeated load does not replace
        // it. The folder and the name are joined without a separator, so the folder must end in
        // one: "a/" and "b.dds" give "a/b.dds".
        if (prototype.texture == nullptr && !prototype.TextureName.empty())
            prototype.texture = pmTexture_LoadDdsOrPng((folder + prototype.TextureName.c_str()).c_str());
    });
    if (!folder.empty())
    {
        // Goes back to the block that was current on entry, or to none if there was none.
        if (previousBlock != nullptr)
            fiBeginBlock(previousBlock);
        else
            fiEndBlock();
    }
}

void gfxSwarmActorPropeller_ReleaseTextures()
{
    ForEachPrototype(s_prototypes, [](gfxSwarmActorPropellerPrototype& prototype) {
        if (prototype.texture != nullptr)
            pmTexture_Destroy(prototype.texture);
        // Cleared so that a later load fills it again and a disc drawn meanwhile does not use a
        // destroyed texture.
        prototype.texture = nullptr;
    });
    // With the folder forgotten, a second release visits nothing.
    s_prototypes = nullptr;
}

void gfxSwarmActorPropeller_InstallDraw()
{
    gfxSwarmActorPropeller_SetDrawHook(&gfxSwarmActorPropeller_DrawDisc);
}

void gfxSwarmActorPropeller_SetDrawShader(pmShader* shader)
{
    // Just the pointer is kept, so the shader must outlive its use here or be replaced with null
    // first.
    s_drawShader = shader;
}

uint32_t gfxSwarmActorPropeller_GetDrawnCount()
{
    return s_drawn;
}
