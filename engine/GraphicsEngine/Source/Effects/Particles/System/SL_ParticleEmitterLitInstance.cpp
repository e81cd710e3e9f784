/*
 * Draws an emitter either as ordinary particles or, in normal-buffer mode, as one lit quad
 * textured with the buffer assigned to its prototype. The quad path reads colours, tone texture
 * and transform through the buffer instance interface, so it takes any such instance and not only
 * this class. Shaders, vertex declaration and shader symbol ids are shared by all instances.
 * StaticsStartup has to load them first, and until then the quad path returns without drawing.
 */
#include "Particles/System/SL_ParticleEmitterLitInstance.h"

#include <cmath>
#include <cstring>

#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"

namespace
{
// Null pointers and ids of -1 mean not loaded. DrawBufferQuad needs the directional shader and the
// declaration, and skips each shader value whose id is negative.
struct slLitStatics
{
    bool started = false;
    pmShader* directional = nullptr;
    pmShader* point = nullptr;
    pmTexture* pointLightMap = nullptr;
    pmVertexDecl* decl = nullptr;
    pmShaderSymbolId ambient = -1;
    pmShaderSymbolId diffuse = -1;
    pmShaderSymbolId tone = -1;
    pmShaderSymbolId lightDirection = -1;
    pmShaderSymbolId halfFov = -1;
};

slLitStatics& slLit_Statics()
{
    // Built on first use, so callers do not depend on the order in which static objects are
    // initialised.
    static slLitStatics statics;
    return statics;
}

pmShaderSymbolId slLit_Symbol(const char* name)
{
    return pmShaderSymbols_IsStarted() ? pmShaderSymbols_GetId(name) : -1;
}
}  // namespace

slParticleEmitterLitInstance::slParticleEmitterLitInstance(slParticleEmitterLitPrototype* prototype,
                                                           slEffectInstance* owner, slEffectScheduleItem* item,
                                                           bool normalBuffer)
    : slParticleEmitterInstance(prototype, owner, item), m_lit(prototype), m_normalBuffer(normalBuffer ? 1u : 0u)
{
    // Outside the plain pool's cells, one key per lit instance in the order they are made (on
    // the main thread).
    static uint32_t s_made = 0;
    // Replaces the cell chosen by the base constructor, which is 0 for an instance outside the
    // plain pool. Keys run from 0x10000 to 0x1FFFF and start over after 65536 instances, staying
    // above the plain cells while that pool has fewer than 65536 slots.
    SetSeedCell(0x10000u + (s_made++ & 0xFFFFu));
}

void slParticleEmitterLitInstance::Render(const maMatrix4x4& world)
{
    // In normal-buffer mode the quad takes the place of the base class's particle drawing.
    if (m_normalBuffer != 0)
        DrawBufferLighting();
    else
        slParticleEmitterInstance::Render(world);
}

void slParticleEmitterLitInstance::DrawBufferLighting()
{
    if (m_normalBuffer != 0)
        DrawBufferQuad(*this);
}

// Subtracts the translation rows of the two matrices: drawn at x = 5 with its own transform at x =
// 3 gives an offset of 2. Rotation and scale play no part.
maVector3D slParticleEmitterLitInstance::GetParticleSpaceOffset() const
{
    const maMatrix4x4& drawn = effectTransform;
    const maMatrix4x4& own = jobView.worldTransform;
    return maVector3D(drawn.m[3][0] - own.m[3][0], drawn.m[3][1] - own.m[3][1], drawn.m[3][2] - own.m[3][2]);
}

// This and the getters below supply what DrawBufferQuad asks of a buffer instance. With no
// prototype the colours are zero and the texture is null.
slParticleBufferPrototype* slParticleEmitterLitInstance::GetBufferPrototype() const
{
    return m_lit;
}

maVector4D slParticleEmitterLitInstance::GetAmbientColour() const
{
    return m_lit != nullptr ? m_lit->GetAmbientLight() : maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

maVector4D slParticleEmitterLitInstance::GetDiffuseColour() const
{
    return m_lit != nullptr ? m_lit->GetDiffuseLight() : maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

pmTexture* slParticleEmitterLitInstance::GetDiffuseToneTexture() const
{
    return m_lit != nullptr ? m_lit->GetToneTexture() : nullptr;
}

void slParticleEmitterLitInstance::MakeQuad(const maVector3D& position, const maVector3D* corners, QuadVertex* out)
{
    // The corners come in row order, while a triangle fan needs them around the edge, so the last
    // two are swapped. Corner 3 is written third with texture coordinate (1, 1) and corner 2 last
    // with (0, 1).
    static const int kCorner[4] = {0, 1, 3, 2};
    static const float kTex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        const maVector3D& c = corners[kCorner[i]];
        // Corners are offsets from the centre and are added without rotation, so they must already
        // be oriented as the quad should appear.
        out[i].position[0] = position.x + c.x;
        out[i].position[1] = position.y + c.y;
        out[i].position[2] = position.z + c.z;
        out[i].colour = 0xFFFFFFFFu;
        out[i].texCoord[0] = kTex[i][0];
        out[i].texCoord[1] = kTex[i][1];
    }
}

void slParticleEmitterLitInstance::DrawBufferQuad(const slParticleBufferInstance& instance)
{
    const slLitStatics& s = slLit_Statics();
    const slParticleBufferPrototype* face = instance.GetBufferPrototype();
    // Checked before any render state or texture is touched, so a quad that cannot be drawn leaves
    // the graphics state as it was.
    if (face == nullptr || face->assignedBuffer == nullptr || s.directional == nullptr || s.decl == nullptr)
        return;
    pmCommonShaderSymbols_SetDiffuseTextureAndSampler(face->assignedBuffer->GetTexture(0), &pmSamplerState_LinearClamp);
    const maVector4D ambient = instance.GetAmbientColour();
    const maVector4D diffuse = instance.GetDiffuseColour();
    if (s.ambient >= 0)
        pmShaderSymbolId_SetVector3D(s.ambient, ambient.x, ambient.y, ambient.z);
    if (s.diffuse >= 0)
        pmShaderSymbolId_SetVector4D(s.diffuse, diffuse.x, diffuse.y, diffuse.z, diffuse.w);
    if (s.tone >= 0)
        pmShaderSymbolId_SetTexture(s.tone, instance.GetDiffuseToneTexture());
    if (s.lightDirection >= 0)
    {
        const slParticleBufferManager* manager = slParticleBufferManager::GetInstance();
        // Without a buffer manager the light direction is the zero vector.
        const maVector3D direction = manager != nullptr ? manager->GetBufferLightDirection() : maVector3D(0, 0, 0);
        pmShaderSymbolId_SetVector4D(s.lightDirection, direction.x, direction.y, direction.z, 0.0f);
    }
    if (s.halfFov >= 0)
        if (const pmViewport* viewport = pmViewportStack_GetTop())
        {
            // The angle from the view axis to the right and top edges of the near plane, in
            // radians. With near 1 and right 1 the horizontal half angle is about 0.785, or 45
            // degrees.
            const maProjection& projection = pmViewport_GetProjectionParams(viewport);
            pmShaderSymbolId_SetVector2D(s.halfFov, std::atan2(projection.right, projection.near),
                                         std::atan2(projection.top, projection.near));
        }
    // The quad is tested against scene depth but does not write it, so it leaves no depth behind
    // for later draws.
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmShader_SetCurrent(s.directional);
    pmVertexDecl_Set(s.decl);
    // Only the translation row is used; the quad's size and orientation come from the prototype's
    // corners.
    const maMatrix4x4& world = instance.GetBufferWorldTransform();
    QuadVertex quad[4];
    MakeQuad(maVector3D(world.m[3][0], world.m[3][1], world.m[3][2]), face->corners, quad);
    // End is called only after Begin has returned memory; on null the draw is skipped but the
    // textures are still unbound below.
    if (void* out = pmDrawImmediateVertices_Begin(pmPrimitive_TriangleFan, 4))
    {
        std::memcpy(out, quad, sizeof(quad));
        pmDrawImmediateVertices_End();
    }
    // The buffer and tone textures are unbound again, so neither stays attached to the shader
    // inputs after this draw.
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    if (s.tone >= 0)
        pmShaderSymbolId_SetTexture(s.tone, nullptr);
}

void slParticleEmitterLitInstance::StaticsStartup()
{
    slLitStatics& s = slLit_Statics();
    if (s.started)
        return;
    // Set before the library check, so a call made while the symbols are not up still counts as
    // started. The pointers then stay null and the ids -1 until StaticsShutdown resets the flag
    // and startup runs again.
    s.started = true;
    // The shaders, the texture and the declaration need the graphics library's symbols.
    if (!pmShaderSymbols_IsStarted())
        return;
    s.directional = pmShader_Load("NormalBufferDirectionalLight");
    s.point = pmShader_Load("NormalBufferPointLight");
    s.pointLightMap = pmTexture_Load("PointLightMap");
    // The vertices are copied in as raw memory, so these components must match QuadVertex in order
    // and size: three floats of position, a packed four-channel colour, two floats of texture
    // coordinate.
    pmVertexComponent components[3] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_Low, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
    };
    s.decl = pmVertexDecl_Create(components, 3, false);
    s.ambient = slLit_Symbol("g_pmAmbientParticleColor");
    s.diffuse = slLit_Symbol("g_pmDiffuseParticleColor");
    s.tone = slLit_Symbol("g_pmDiffuseToneTexture");
    s.lightDirection = slLit_Symbol("g_pmLightDirection0");
    s.halfFov = slLit_Symbol("g_pmViewportHalfFOV_Radians");
}

void slParticleEmitterLitInstance::StaticsShutdown()
{
    slLitStatics& s = slLit_Statics();
    if (s.directional != nullptr)
        pmShader_Destroy(s.directional);
    if (s.point != nullptr)
        pmShader_Destroy(s.point);
    if (s.pointLightMap != nullptr)
        pmTexture_Destroy(s.pointLightMap);
    if (s.decl != nullptr)
        pmVertexDecl_Destroy(s.decl);
    // Back to null pointers, ids of -1 and not started, so a second shutdown destroys nothing and
    // a later startup loads everything afresh.
    s = slLitStatics();
}

bool slParticleEmitterLitInstance::StaticsStarted()
{
    return slLit_Statics().started;
}

// Null before startup and after shutdown, as are the resources returned by the three getters that
// follow. They remain owned by the shared statics, so callers must not destroy them or keep them
// past StaticsShutdown.
pmShader* slParticleEmitterLitInstance::GetDirectionalLightShader()
{
    return slLit_Statics().directional;
}

pmShader* slParticleEmitterLitInstance::GetPointLightShader()
{
    return slLit_Statics().point;
}

pmTexture* slParticleEmitterLitInstance::GetPointLightMap()
{
    return slLit_Statics().pointLightMap;
}

pmVertexDecl* slParticleEmitterLitInstance::GetQuadDecl()
{
    return slLit_Statics().decl;
}
