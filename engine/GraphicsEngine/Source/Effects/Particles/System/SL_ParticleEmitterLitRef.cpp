/*
 * Lets an effect show another effect's lit emitter without simulating particles of its own. The
 * prototype turns an effect name into an effect of the factory's private library; its instances
 * take a reference on that effect's lit emitter and draw the emitter's buffer as one quad, with a
 * box taken from the emitter's primary instance. The factory has to exist while names are
 * resolved, and a name has to be resolved before instances are created, since an instance looks up
 * its emitter once, in its constructor.
 */
#include "Particles/System/SL_ParticleEmitterLitRef.h"

#include <new>

#include "Particles/Modules/SL_ModuleProperty.h"
#include "Particles/System/SL_ParticleEmitterLitInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_PrototypeFileIO_XML.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "PM_Viewport.h"
#include "SL_Effects.h"
#include "System/SL_EffectComponentRegistry.h"
#include "UTL_XmlElement.h"
#include "Utility/CR_Singleton.h"

namespace
{
slPrototypeLibrary* slLitRef_Library()
{
    // Null before the factory is made and after it is destroyed, so ResolveEffect then finds no
    // effect.
    const slParticleEmitterLitRefPrototypeTypeFactory* factory = slParticleEmitterLitRefPrototypeTypeFactory::GetInstance();
    return factory != nullptr ? factory->GetLibrary() : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Prototype

slParticleEmitterLitRefPrototype::slParticleEmitterLitRefPrototype()
{
    renderPhase = 1;
}

void slParticleEmitterLitRefPrototype::Finalise()
{
    // LoadClassBlock stores the name without looking it up, so a prototype read from a file gets
    // its effect here.
    ResolveEffect();
    m_finalised = true;
}

void slParticleEmitterLitRefPrototype::SetEffectName(const char* name)
{
    m_effectName = crString(name != nullptr ? name : "");
    if (m_finalised)
        ResolveEffect();
}

slEffectPrototype* slParticleEmitterLitRefPrototype::ResolveEffect()
{
    slPrototypeLibrary* library = slLitRef_Library();
    // Cleared first so that a failed lookup can't leave the effect of the previous name behind.
    m_referenced = nullptr;
    if (library == nullptr)
        return nullptr;
    const char* name = m_effectName.c_str();
    // The file is read only when the library doesn't hold the name yet, so references that share a
    // name don't load it again. For the name "smoke" the path is common\effects\smoke.sla.
    if (library->GetEffect(name, false) == nullptr)
        library->LoadFile(crString::Printf("common\\effects\\%s.sla", name).c_str(), false);
    m_referenced = library->GetEffect(name, true);
    return m_referenced;
}

slParticleEmitterLitPrototype* slParticleEmitterLitRefPrototype::GetLitEmitter() const
{
    if (m_referenced == nullptr || m_referenced->GetComponentCount() == 0)
        return nullptr;
    // Only component 0 is looked at; if it is of another type the cast gives null, and the
    // instances then have no emitter to show.
    return dynamic_cast<slParticleEmitterLitPrototype*>(m_referenced->GetComponent(0));
}

slEffectComponentInstance* slParticleEmitterLitRefPrototype::CreateComponentInstance(slEffectInstance* owner,
                                                                                     slEffectScheduleItem* item)
{
    slEffectSystem* system = owner != nullptr ? owner->system : nullptr;
    if (system == nullptr)
        return nullptr;
    // The instance lives in the system's particle heap, so it must end through
    // DestroyComponentInstance and not through delete.
    void* memory = system->AllocParticleMemory(uint32_t(sizeof(slParticleEmitterLitRefInstance)), 16);
    if (memory == nullptr)
        return nullptr;
    auto* instance = new (memory) slParticleEmitterLitRefInstance(this, owner, item);
    if (m_referenced != nullptr)
        if (slParticleBufferManager* manager = slParticleBufferManager::GetInstance())
            manager->Register(instance);
    return instance;
}

void slParticleEmitterLitRefPrototype::DestroyComponentInstance(slEffectComponentInstance* instance)
{
    if (instance == nullptr)
        return;
    auto* lit = static_cast<slParticleEmitterLitRefInstance*>(instance);
    if (m_referenced != nullptr)
        if (slParticleBufferManager* manager = slParticleBufferManager::GetInstance())
            manager->Unregister(lit);
    // Read before the destructor runs: m_system is a member of the object whose memory goes back
    // to that same system.
    slEffectSystem* owner = lit->GetOwnerSystem();
    lit->~slParticleEmitterLitRefInstance();
    if (owner != nullptr)
        owner->FreeParticleMemory(lit);
}

void slParticleEmitterLitRefPrototype::LoadClassBlock(const utlXmlElement* element)
{
    const utlXmlElement* detail = element != nullptr ? element->FindChild("detail") : nullptr;
    if (detail == nullptr)
        return;
    if (const char* name = slPrototypeFileIO_XML::ChildText(detail, "effectName"))
        m_effectName = crString(name);
    if (const char* phase = slPrototypeFileIO_XML::ChildText(detail, "render_phase"))
        renderPhase = slModuleXml_ParseInt(phase);
}

void slParticleEmitterLitRefPrototype::SaveClassBlock(slPrototypeFileIO_XML* io) const
{
    io->BeginElement("detail");
    io->WriteTextLine("effectName", m_effectName.c_str());
    io->WriteIntLine("render_phase", renderPhase);
    io->EndElement("detail");
}

// ---------------------------------------------------------------------------
// Instance

slParticleEmitterLitRefInstance::slParticleEmitterLitRefInstance(slParticleEmitterLitRefPrototype* prototype,
                                                                 slEffectInstance* owner, slEffectScheduleItem* item)
    : slEffectComponentInstance(prototype, item), m_system(owner != nullptr ? owner->system : nullptr)
{
    // Looked up once and kept, so that a later rename of the prototype doesn't change this
    // instance and the destructor takes its reference from the same emitter that got it.
    m_lit = prototype->GetLitEmitter();
    if (m_lit != nullptr)
        m_lit->AddReference(m_system);
}

slParticleEmitterLitRefInstance::~slParticleEmitterLitRefInstance()
{
    if (m_lit != nullptr)
        m_lit->RemoveReference();
}

void slParticleEmitterLitRefInstance::SpawnAndKillParticles(bool, float)
{
    if (GetState() != slEffectComponentState_Active)
        SetState(slEffectComponentState_Active);
}

void slParticleEmitterLitRefInstance::PostUpdate(float)
{
    float box[6];
    GetBox(box);
    SetBoundingBox(box);
}

void slParticleEmitterLitRefInstance::GetBox(float* box) const
{
    const slEffectComponentInstance* primary = m_lit != nullptr ? m_lit->GetPrimaryInstance() : nullptr;
    if (primary == nullptr)
    {
        const float unit[6] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
        for (int a = 0; a < 6; ++a)
            box[a] = unit[a];
        return;
    }
    const float* own = primary->GetBoundingBox();
    // The box is three minima followed by three maxima, and row 3 of the matrix is the
    // translation. Only that is applied, not rotation or scale: an emitter box from -1 to 1 in x,
    // shown by an instance at x = 10, becomes 9 to 11.
    const float* at = &jobView.worldTransform.m[3][0];
    for (int a = 0; a < 3; ++a)
    {
        box[a] = own[a] + at[a];
        box[a + 3] = own[a + 3] + at[a];
    }
}

void slParticleEmitterLitRefInstance::Render(const maMatrix4x4& matrix)
{
    // The push and the pop must stay paired whether or not DrawBufferQuad draws anything, as later
    // draws use the same stack.
    pmMatrixStack_PushPostMultiplyMatrix(matrix);
    slParticleEmitterLitInstance::DrawBufferQuad(*this);
    pmMatrixStack_PopMatrix();
}

slParticleBufferPrototype* slParticleEmitterLitRefInstance::GetBufferPrototype() const
{
    return m_lit;
}

pmTexture* slParticleEmitterLitRefInstance::GetDiffuseToneTexture() const
{
    return m_lit != nullptr ? m_lit->GetToneTexture() : nullptr;
}

maVector4D slParticleEmitterLitRefInstance::GetAmbientColour() const
{
    return m_lit != nullptr ? m_lit->GetAmbientLight() : maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

maVector4D slParticleEmitterLitRefInstance::GetDiffuseColour() const
{
    return m_lit != nullptr ? m_lit->GetDiffuseLight() : maVector4D(0.0f, 0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Factory

slParticleEmitterLitRefPrototypeTypeFactory::slParticleEmitterLitRefPrototypeTypeFactory()
    : m_library(new slPrototypeLibrary())
{
    // A second factory is reported and, if the report returns, replaces the first as the one
    // GetInstance gives.
    if (s_instance != nullptr)
        crSingleton_ReportCreatedTwice();
    s_instance = this;
    m_library->SetTextureDirectory("pd:effects\\textures\\");
    m_library->SetShaderDirectory("shaders\\effects\\");
    m_library->SetModelDirectory("pd:effects\\models\\");
    slEffectComponentRegistry::RegisterComponentFactory(this);
}

slParticleEmitterLitRefPrototypeTypeFactory::~slParticleEmitterLitRefPrototypeTypeFactory()
{
    // Leaves the registry before the library is deleted, so that a registered factory has its
    // library for as long as it can be found there.
    slEffectComponentRegistry::UnregisterComponentFactory(this);
    delete m_library;
    // An older factory destroyed after a newer one took its place must not clear the newer one's
    // pointer.
    if (s_instance == this)
        s_instance = nullptr;
}

void slParticleEmitterLitRefPrototypeTypeFactory::LoadClassBlock(slEffectComponentPrototype* component,
                                                                 const utlXmlElement* element, slPrototypeFileIO_XML*)
{
    if (auto* reference = dynamic_cast<slParticleEmitterLitRefPrototype*>(component))
        reference->LoadClassBlock(element);
}

void slParticleEmitterLitRefPrototypeTypeFactory::SaveClassBlock(const slEffectComponentPrototype* component,
                                                                 slPrototypeFileIO_XML* io)
{
    if (const auto* reference = dynamic_cast<const slParticleEmitterLitRefPrototype*>(component))
        reference->SaveClassBlock(io);
}
