/*
 * Maintains the list of modules a component prototype owns and a second list of just its transform
 * modules, and runs both. The second list borrows the same pointers, so changes to the first are
 * passed on through OnModuleAdded, RebuildModuleLists and OnModuleRemoved. AddModule takes
 * ownership only after the module's factory has accepted the module; DeleteModule or the
 * destructor frees it. Prepare covers the whole list, while the start and per-frame passes walk
 * only the transform list.
 */
#include "System/SL_EffectComponentPrototype.h"

#include <algorithm>
#include <strings.h>

#include "System/SL_EffectComponentRegistry.h"
#include "Tracing/CR_Log.h"

slEffectComponentPrototype::slEffectComponentPrototype() : transform(maMatrix4x4_Identity), m_name("ComponentPrototype") {}

slEffectComponentPrototype::~slEffectComponentPrototype()
{
    // OnModuleRemoved is not called here: the derived part is already gone, so an override would
    // not be reached.
    for (slEffectComponentModule* module : m_modules)
        delete module;
}

slEffectComponentPrototypeTypeFactory* slEffectComponentPrototype::GetTypeFactory() const
{
    // Looked up by name on each call; null while no factory is registered under GetClassName(),
    // and AddModule hands that null on to SupportsComponentType.
    return slEffectComponentRegistry::FindComponentFactory(GetClassName());
}

void slEffectComponentPrototype::OnModuleAdded(slEffectComponentModule* module)
{
    // The cast is unchecked, so only classes derived from slEffectComponentTransformModule may
    // return true from IsTransformModule.
    if (module->IsTransformModule())
        m_transformModules.push_back(static_cast<slEffectComponentTransformModule*>(module));
}

void slEffectComponentPrototype::RebuildModuleLists(int32_t, int32_t)
{
    // Both indices are ignored; a full rebuild restores the order of m_modules, which is the order
    // Start and Update run in.
    m_transformModules.clear();
    for (slEffectComponentModule* module : m_modules)
        if (module->IsTransformModule())
            m_transformModules.push_back(static_cast<slEffectComponentTransformModule*>(module));
}

void slEffectComponentPrototype::OnModuleRemoved(slEffectComponentModule* module)
{
    auto found = std::find(m_transformModules.begin(), m_transformModules.end(), module);
    if (found != m_transformModules.end())
        m_transformModules.erase(found);
}

void slEffectComponentPrototype::ReserveModules(int32_t count)
{
    // Clamped before the cast, since -1 as a size_t would ask for an enormous block.
    m_modules.reserve(size_t(count > 0 ? count : 0));
    ReserveModuleLists(count);
}

int32_t slEffectComponentPrototype::AddModule(slEffectComponentModule* module)
{
    // A module listed twice would also be deleted twice.
    if (module == nullptr || IndexOfModule(module) >= 0)
        return -1;
    slEffectComponentModuleTypeFactory* factory = module->GetTypeFactory();
    const char* factoryName = factory != nullptr ? factory->GetName() : "";
    if (factory == nullptr || !factory->SupportsComponentType(GetTypeFactory()))
    {
        crLog_Error("slEffectComponentPrototype::AddModule failed. cannot support \"%s\": %s", factoryName,
                    "Module not designed for this type of EffectComponent");
        return -1;
    }
    // The module is not listed yet, so a factory that counts its own kind through
    // CountModulesOfType sees only the earlier ones.
    const char* error = factory->GetAddModuleError(this);
    if (error != nullptr && error[0] != '\0')
    {
        crLog_Error("slEffectComponentPrototype::AddModule failed. cannot support \"%s\": %s", factoryName, error);
        return -1;
    }
    m_modules.push_back(module);
    module->SetOwner(this);
    OnModuleAdded(module);
    return int32_t(m_modules.size()) - 1;
}

bool slEffectComponentPrototype::DeleteModule(int32_t index)
{
    if (index < 0 || index >= GetModuleCount())
        return false;
    slEffectComponentModule* module = m_modules[size_t(index)];
    // A warning is only logged; the deletion goes ahead.
    if (slEffectComponentModuleTypeFactory* factory = module->GetTypeFactory())
    {
        const char* warning = factory->GetDeleteModuleWarning(this);
        if (warning != nullptr && warning[0] != '\0')
            crLog_Warning("slEffectComponentPrototype::DeleteModule() exec with warning for \"%s\": %s",
                          factory->GetName(), warning);
    }
    // The module is unlisted and disowned first but deleted last, so that OnModuleRemoved still
    // receives a live object.
    m_modules.erase(m_modules.begin() + index);
    module->SetOwner(nullptr);
    OnModuleRemoved(module);
    delete module;
    return true;
}

bool slEffectComponentPrototype::SwapModules(int32_t first, int32_t second)
{
    if (first < 0 || second < 0 || first >= GetModuleCount() || second >= GetModuleCount())
        return false;
    std::swap(m_modules[size_t(first)], m_modules[size_t(second)]);
    RebuildModuleLists(first, second);
    return true;
}

int32_t slEffectComponentPrototype::IndexOfModule(const slEffectComponentModule* module) const
{
    auto found = std::find(m_modules.begin(), m_modules.end(), module);
    return found == m_modules.end() ? -1 : int32_t(found - m_modules.begin());
}

int32_t slEffectComponentPrototype::CountModulesOfType(const slEffectComponentModuleTypeFactory* factory) const
{
    if (factory == nullptr)
        return 0;
    int32_t count = 0;
    for (const slEffectComponentModule* module : m_modules)
    {
        const slEffectComponentModuleTypeFactory* own = module->GetTypeFactory();
        // Types are matched by name without regard to case, the same rule the registry uses.
        if (own != nullptr && strcasecmp(own->GetName(), factory->GetName()) == 0)
            ++count;
    }
    return count;
}

void slEffectComponentPrototype::Prepare(utlRandom* random)
{
    if (m_prepared != 0)
        return;
    for (slEffectComponentModule* module : m_modules)
        module->Prepare(random);
    // Runs after the modules, so an override sees them prepared.
    UpdateRenderDeclaration(random);
    m_prepared = 1;
}

void slEffectComponentPrototype::StartTransformModules(slEffectComponentInstance* instance)
{
    for (slEffectComponentTransformModule* module : m_transformModules)
        module->Start(instance);
}

void slEffectComponentPrototype::UpdateTransformModules(slEffectComponentInstance* instance, float dt)
{
    // A module must not add or delete modules from its Update, as that would invalidate this
    // loop's iterators.
    for (slEffectComponentTransformModule* module : m_transformModules)
        module->Update(instance, dt);
}
