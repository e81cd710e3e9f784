/*
 * Holds the parts of the module system that are the same for every module class, so the templates
 * in the header can call them. The factory methods decide whether a module fits a component,
 * create and attach modules, and pass XML loading and saving on to the module. Register and
 * Unregister keep two tables in step: the effect component registry and the particle registry
 * indexed by class id. The last few functions are small helpers for the generated defaults, load
 * and save members.
 */
#include "Particles/Modules/SL_ModuleDefinition.h"

#include <cstring>

#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "SF_FileFunctionTable.h"
#include "System/SL_EffectComponentPrototype.h"
#include "System/SL_EffectComponentRegistry.h"
#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"

bool slParticleModuleTypeFactory::SupportsComponentType(const slEffectComponentPrototypeTypeFactory* component) const
{
    if (component == nullptr)
        return false;
    // Names are compared in full, so a type derived from one of these emitters under another name
    // is not accepted.
    const char* name = component->GetName();
    return name != nullptr && (std::strcmp(name, slParticleEmitterPrototype::kClassName) == 0 ||
                               std::strcmp(name, slParticleEmitterLitPrototype::kClassName) == 0);
}

const char* slParticleModuleTypeFactory::GetCompatibilityText(const slEffectComponentPrototype* component) const
{
    if (component == nullptr || !SupportsComponentType(component->GetTypeFactory()))
        return "Doesn't support component type";
    // The name test looks only at the type factory, so the object itself is checked again before
    // it is used as an emitter.
    const auto* emitter = dynamic_cast<const slParticleBasePrototype*>(component);
    if (emitter == nullptr)
        return "Doesn't support component type";
    // The text lives in the factory and is rewritten by the next call that gets this far, so a
    // caller that needs it longer must copy it.
    slParticleModuleCheckEmitterCompatibility(m_compatibilityText, emitter, uint32_t(m_classId));
    return m_compatibilityText.c_str();
}

const char* slParticleModuleTypeFactory::GetRequiredByText(const slEffectComponentPrototype* component) const
{
    // There is no support test here: a null or unrelated component reaches the helper as a null
    // emitter.
    slParticleModuleRequiredByText(m_requiredByText, dynamic_cast<const slParticleBasePrototype*>(component), m_classId);
    return m_requiredByText.c_str();
}

slEffectComponentModule* slParticleModuleTypeFactory::Create(slEffectComponentPrototype* component)
{
    slEffectComponentModule* module = CreateModule();
    if (module == nullptr)
        return nullptr;
    // Until AddModule accepts the module it belongs to this function, so a null component or a
    // result of -1 means deleting it here. After success it must not be deleted here, as the
    // component holds it.
    if (component == nullptr || component->AddModule(module) == -1)
    {
        delete module;
        return nullptr;
    }
    return module;
}

void slParticleModuleTypeFactory::LoadModuleXML(slEffectComponentModule* module, const utlXmlElement* element)
{
    // A module of another kind is ignored without any message.
    if (auto* particle = dynamic_cast<slParticleModule*>(module))
        particle->LoadXML(element);
}

void slParticleModuleTypeFactory::SaveModuleXML(const slEffectComponentModule* module, sfFile* file)
{
    if (const auto* particle = dynamic_cast<const slParticleModule*>(module))
        particle->SaveXML(file, 0);
}

const char* slParticleModuleTypeFactory::GetEditorClassName()
{
    // Built on the first call and kept, so the returned pointer stays usable for as long as the
    // factory exists.
    if (m_editorTypeName.empty())
        slMakeModuleEditorTypeName(m_editorTypeName, GetName());
    return m_editorTypeName.c_str();
}

void slParticleModuleTypeFactory_Register(slParticleModuleTypeFactory* factory, slParticleModuleSpawnRoutine spawn,
                                          slParticleModuleKillRoutine kill)
{
    slEffectComponentRegistry::RegisterModuleFactory(factory);
    // The spawn and kill routines are null for a class that does not define them.
    slParticleModuleRegistry_SetClass(factory->GetClassID(), factory, spawn, kill);
}

void slParticleModuleTypeFactory_Unregister(slParticleModuleTypeFactory* factory)
{
    slEffectComponentRegistry::UnregisterModuleFactory(factory);
    // The row is cleared only if it still points to this factory; one registered later under the
    // same id keeps its place. Shutdown deletes the factory straight after this, so no pointer to
    // it may stay behind.
    if (slParticleModuleRegistry_GetFactory(uint32_t(factory->GetClassID())) == factory)
        slParticleModuleRegistry_SetClass(factory->GetClassID(), nullptr, nullptr, nullptr);
}

void slParticleModule_LogLocalDefaults()
{
    crLog_SetSourceLocation("GraphicsEngine/Source/Effects/Particles/Modules/SL_ModuleDefinition", __LINE__, false);
    crLog_Info("SetLocalDefaults() called");
}

const utlXmlElement* slParticleModule_FindChild(const utlXmlElement* element, const char* name)
{
    // A null result makes LoadXML skip the property, which then keeps its present value. A null
    // element therefore changes nothing.
    return element != nullptr ? element->FindChild(name) : nullptr;
}

void slParticleModule_EndLine(sfFile* file)
{
    // SaveXML calls this after each property, which puts every property on a line of its own.
    sfFile_Write("\n", 1, 1, file);
}
