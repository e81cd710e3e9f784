#pragma once
// The lit reference: a light-weight component that names another effect; each of its instances
// shows what the one shared instance of that effect's lit emitter produces, placed at the
// reference's own position, so that many effects show one lit particle system simulated once.
// The named effect is read from "common\effects\<name>.sla" into a private prototype library
// that the lit-reference factory owns.

#include <cstdint>

#include "Particles/System/SL_ParticleBuffer.h"
#include "String/CR_String.h"
#include "System/SL_EffectComponentInstance.h"
#include "System/SL_EffectComponentModule.h"
#include "System/SL_EffectComponentPrototype.h"

class slEffectPrototype;
class slEffectSystem;
class slParticleEmitterLitPrototype;
class slPrototypeFileIO_XML;
class slPrototypeLibrary;
class utlXmlElement;

class slParticleEmitterLitRefPrototype : public slEffectComponentPrototype
{
public:
    static constexpr const char* kClassName = "slParticleEmitterLitRefPrototype";

    // Drawn in render phase 1; effects are looked up in the factory's library.
    slParticleEmitterLitRefPrototype();
    const char* GetClassName() const override { return kClassName; }
    // Resolves the name, then the prototype counts as finalised.
    void Finalise() override;
    // From the owner's effect system's particle heap (16-byte aligned); null without one.
    slEffectComponentInstance* CreateComponentInstance(slEffectInstance* owner, slEffectScheduleItem* item) override;
    void DestroyComponentInstance(slEffectComponentInstance* instance) override;
    uint32_t GetSize() const override { return uint32_t(sizeof(*this)); }

    // Once finalised, a new name is resolved at once.
    void SetEffectName(const char* name);
    const char* GetEffectName() const { return m_effectName.c_str(); }
    // The named effect of the library, its file loaded first when the library lacks it ("Could
    // not get effect %s" when it is still missing).
    slEffectPrototype* ResolveEffect();
    slEffectPrototype* GetReferencedEffect() const { return m_referenced; }
    // The first component of the referenced effect when it is a lit emitter.
    slParticleEmitterLitPrototype* GetLitEmitter() const;
    bool IsFinalised() const { return m_finalised; }

    // The class block: detail with effectName and render_phase.
    void LoadClassBlock(const utlXmlElement* element);
    void SaveClassBlock(slPrototypeFileIO_XML* io) const;

private:
    crString m_effectName;
    slEffectPrototype* m_referenced = nullptr;
    bool m_finalised = false;
};

class slParticleEmitterLitRefInstance : public slEffectComponentInstance, public slParticleBufferInstance
{
public:
    static constexpr uint32_t kClassTag = 0xEFFEC7C2u;

    // Adds a reference to the lit emitter it shows (with the owner's effect system).
    slParticleEmitterLitRefInstance(slParticleEmitterLitRefPrototype* prototype, slEffectInstance* owner,
                                    slEffectScheduleItem* item);
    // Takes the reference away again.
    ~slParticleEmitterLitRefInstance() override;

    void StopEmitting() override {}
    // Its box (GetBox) for the effect's bounds.
    void PostUpdate(float dt) override;
    // The lit emitter's buffer drawn with the matrix pushed on the matrix stack (nothing while
    // the lit emitter holds no buffer this frame).
    void Render(const maMatrix4x4& matrix) override;

    slParticleEmitterLitPrototype* GetLitEmitter() const { return m_lit; }
    slEffectSystem* GetOwnerSystem() const { return m_system; }
    // Without a lit emitter or its primary instance: (0, 0, 0)-(1, 1, 1); otherwise that
    // emitter's box moved by this instance's world position.
    void GetBox(float* box) const;

    slParticleBufferPrototype* GetBufferPrototype() const override;
    const maMatrix4x4& GetBufferWorldTransform() const override { return jobView.worldTransform; }
    const maMatrix4x4& GetBufferLocalTransform() const override { return localTransform; }
    maVector4D GetAmbientColour() const override;
    maVector4D GetDiffuseColour() const override;
    pmTexture* GetDiffuseToneTexture() const override;

protected:
    // Active from its first spawn step.
    void SpawnAndKillParticles(bool, float) override;

private:
    slEffectSystem* m_system;
    slParticleEmitterLitPrototype* m_lit = nullptr;
};

// Registered with the component registry while it lives; owns the private library the lit
// references read their effects into.
class slParticleEmitterLitRefPrototypeTypeFactory : public slEffectComponentPrototypeTypeFactory
{
public:
    slParticleEmitterLitRefPrototypeTypeFactory();
    ~slParticleEmitterLitRefPrototypeTypeFactory() override;
    slParticleEmitterLitRefPrototypeTypeFactory(const slParticleEmitterLitRefPrototypeTypeFactory&) = delete;
    slParticleEmitterLitRefPrototypeTypeFactory& operator=(const slParticleEmitterLitRefPrototypeTypeFactory&) = delete;

    static slParticleEmitterLitRefPrototypeTypeFactory* GetInstance() { return s_instance; }

    const char* GetName() const override { return slParticleEmitterLitRefPrototype::kClassName; }
    slEffectComponentPrototype* CreatePrototype() override { return new slParticleEmitterLitRefPrototype(); }
    void LoadClassBlock(slEffectComponentPrototype* component, const utlXmlElement* element,
                        slPrototypeFileIO_XML* io) override;
    void SaveClassBlock(const slEffectComponentPrototype* component, slPrototypeFileIO_XML* io) override;
    slPrototypeLibrary* GetLibrary() const { return m_library; }

private:
    slPrototypeLibrary* m_library;
    static inline slParticleEmitterLitRefPrototypeTypeFactory* s_instance = nullptr;
};
