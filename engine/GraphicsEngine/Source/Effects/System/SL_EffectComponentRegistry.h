#pragma once
// The component registry: the type factories of component prototypes and of modules, each in
// registration order, names unique without regard to case. Factories register when they are
// made and unregister when they go.

#include <cstdint>

#include "System/SL_EffectComponentModule.h"

namespace slEffectComponentRegistry
{
// A name already registered (letter case ignored) is refused with an error.
void RegisterComponentFactory(slEffectComponentPrototypeTypeFactory* factory);
void RegisterModuleFactory(slEffectComponentModuleTypeFactory* factory);
// Removes the first entry equal to the pointer (order kept); an absent one does nothing.
void UnregisterComponentFactory(slEffectComponentPrototypeTypeFactory* factory);
void UnregisterModuleFactory(slEffectComponentModuleTypeFactory* factory);

slEffectComponentPrototypeTypeFactory* FindComponentFactory(const char* name);
slEffectComponentModuleTypeFactory* FindModuleFactory(const char* name);

int32_t GetComponentFactoryCount();
slEffectComponentPrototypeTypeFactory* GetComponentFactory(int32_t index);
int32_t GetModuleFactoryCount();
slEffectComponentModuleTypeFactory* GetModuleFactory(int32_t index);
}  // namespace slEffectComponentRegistry
