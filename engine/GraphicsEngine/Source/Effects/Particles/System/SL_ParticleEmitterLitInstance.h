#pragma once
// The lit emitter instance: a plain emitter instance that also shows the particle buffer manager
// a buffer face. An instance of any effect other than its prototype's shared one draws through
// the buffer (the normal-buffer flag): its Render is the lighting pass, a quad that spans the
// buffer's fitted view with the buffer's picture lit by the prototype's ambient and diffuse
// colours. The shared instance's own lit emitter fills the buffer and draws as a plain emitter.
//
// The statics of the lighting pass (its shaders, the "PointLightMap" texture, the quad's vertex
// declaration and the shader constants) are made at the particle renderer's start-up.

#include <cstdint>

#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"

class slParticleEmitterLitPrototype;
struct pmShader;
struct pmVertexDecl;

class slParticleEmitterLitInstance : public slParticleEmitterInstance, public slParticleBufferInstance
{
public:
    slParticleEmitterLitInstance(slParticleEmitterLitPrototype* prototype, slEffectInstance* owner,
                                 slEffectScheduleItem* item, bool normalBuffer);

    // Through the buffer with the normal-buffer flag, otherwise as a plain emitter.
    void Render(const maMatrix4x4& world) override;
    // The particles themselves, whatever the flag (what the buffer is filled with).
    void RenderParticles(const maMatrix4x4& world) { slParticleEmitterInstance::Render(world); }
    // The lighting pass, only with the normal-buffer flag.
    void DrawBufferLighting();
    bool IsBufferRegistered() const { return m_normalBuffer != 0; }
    slParticleEmitterLitPrototype* GetLitPrototype() const { return m_lit; }

    slParticleBufferPrototype* GetBufferPrototype() const override;
    const maMatrix4x4& GetBufferWorldTransform() const override { return jobView.worldTransform; }
    // From the space the particles are drawn in (the effect transform's; world positions for
    // world-space particles) to the emitter's own, where the buffer's fit expects its box.
    maVector3D GetParticleSpaceOffset() const;
    const maMatrix4x4& GetBufferLocalTransform() const override { return localTransform; }
    maVector4D GetAmbientColour() const override;
    maVector4D GetDiffuseColour() const override;
    pmTexture* GetDiffuseToneTexture() const override;

    // The lighting pass of any buffer instance whose prototype face holds a buffer this frame:
    // the buffer's colour target as the diffuse texture, the instance's lighting constants, and
    // one white quad at the instance's world position plus the face's corners 0, 1, 3, 2 drawn
    // with "NormalBufferDirectionalLight". Nothing without a face, a buffer or the shader.
    static void DrawBufferQuad(const slParticleBufferInstance& instance);

    // The lighting pass's statics, made once by the particle renderer's start-up (a second call
    // does nothing) and released by its shut-down.
    static void StaticsStartup();
    static void StaticsShutdown();
    static bool StaticsStarted();
    static pmShader* GetDirectionalLightShader();
    static pmShader* GetPointLightShader();
    static pmTexture* GetPointLightMap();
    static pmVertexDecl* GetQuadDecl();
    // One quad corner: position, packed colour, texture coordinates.
    struct QuadVertex
    {
        float position[3];
        uint32_t colour;
        float texCoord[2];
    };
    // The four corners in drawing order for an instance at position with the face's corners.
    static void MakeQuad(const maVector3D& position, const maVector3D* corners, QuadVertex* out);

private:
    slParticleEmitterLitPrototype* m_lit;
    uint32_t m_normalBuffer;
};
