/*
 * Keeps two process-wide lists of factory pointers, one for component prototypes and one for
 * modules, served by shared templates that find, add and remove. The lists do not own the
 * factories, so a factory has to unregister before it is destroyed. No lock is taken, so
 * registration must not overlap with other calls from another thread.
 */
#include "System/SL_EffectComponentRegistry.h"

#include <algorithm>
#include <strings.h>
#include <vector>

#include "Tracing/CR_Log.h"

namespace
{
// Function-local, so that factories made by static initialisers find the vectors built.
std::vector<slEffectComponentPrototypeTypeFactory*>& slRegistry_Components()
{
    // A static factory that registers in its constructor finishes construction after this vector,
    // so the vector still exists when that factory's destructor unregisters.
    static std::vector<slEffectComponentPrototypeTypeFactory*> factories;
    return factories;
}

std::vector<slEffectComponentModuleTypeFactory*>& slRegistry_Modules()
{
    static std::vector<slEffectComponentModuleTypeFactory*> factories;
    return factories;
}

template <class Factory>
Factory* slRegistry_Find(const std::vector<Factory*>& factories, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The first match is the only one, because slRegistry_Add refuses a second factory of the same
    // name.
    for (Factory* factory : factories)
        if (strcasecmp(factory->GetName(), name) == 0)
            return factory;
    return nullptr;
}

template <class Factory>
void slRegistry_Add(std::vector<Factory*>& factories, Factory* factory)
{
    if (factory == nullptr)
        return;
    // This also stops the same pointer from being entered twice.
    if (slRegistry_Find(factories, factory->GetName()) != nullptr)
    {
        crLog_Error("slEffectComponentRegistry already has type registered for %s", factory->GetName());
        return;
    }
    factories.push_back(factory);
}

template <class Factory>
void slRegistry_Remove(std::vector<Factory*>& factories, Factory* factory)
{
    // Matched by address, not name: a factory refused as a duplicate can unregister without
    // evicting the one that holds the name.
    auto found = std::find(factories.begin(), factories.end(), factory);
    if (found != factories.end())
        factories.erase(found);
    // The last one out gives the storage back: the pool it came from may be closed next.
    if (factories.empty())
        std::vector<Factory*>().swap(factories);
}
}  // namespace

void slEffectComponentRegistry::RegisterComponentFactory(slEffectComponentPrototypeTypeFactory* factory)
{
    slRegistry_Add(slRegistry_Components(), factory);
}

void slEffectComponentRegistry::RegisterModuleFactory(slEffectComponentModuleTypeFactory* factory)
{
    slRegistry_Add(slRegistry_Modules(), factory);
}

void slEffectComponentRegistry::UnregisterComponentFactory(slEffectComponentPrototypeTypeFactory* factory)
{
    slRegistry_Remove(slRegistry_Components(), factory);
}

void slEffectComponentRegistry::UnregisterModuleFactory(slEffectComponentModuleTypeFactory* factory)
{
    slRegistry_Remove(slRegistry_Modules(), factory);
}

slEffectComponentPrototypeTypeFactory* slEffectComponentRegistry::FindComponentFactory(const char* name)
{
    return slRegistry_Find(slRegistry_Components(), name);
}

slEffectComponentModuleTypeFactory* slEffectComponentRegistry::FindModuleFactory(const char* name)
{
    return slRegistry_Find(slRegistry_Modules(), name);
}

int32_t slEffectComponentRegistry::GetComponentFactoryCount()
{
    return int32_t(slRegistry_Components().size());
}

slEffectComponentPrototypeTypeFactory* slEffectComponentRegistry::GetComponentFactory(int32_t index)
{
    // The index is not checked and must lie below the count; removing a factory shifts the later
    // ones down by one.
    return slRegistry_Components()[size_t(index)];
}

int32_t slEffectComponentRegistry::GetModuleFactoryCount()
{
    return int32_t(slRegistry_Modules().size());
}

slEffectComponentModuleTypeFactory* slEffectComponentRegistry::GetModuleFactory(int32_t index)
{
    return slRegistry_Modules()[size_t(index)];
}
