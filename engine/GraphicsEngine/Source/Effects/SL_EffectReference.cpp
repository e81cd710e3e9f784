#include "SL_EffectReference.h"

#include <new>

#include "Particles/System/SL_ParticleSystem.h"
#include "SL_EffectInstance.h"
#include "Tracing/CR_Log.h"

void slEffectPointer::Release()
{
    if (instance != nullptr)
        --instance->useCount;
    instance = nullptr;
}

slEffectReference* slEffectReference_Create(slEffectInstance* instance)
{
    if (instance == nullptr || instance->system == nullptr)
        return nullptr;
    const uint32_t n = instance->slotCount;
    const char* name = instance->prototype != nullptr ? instance->prototype->GetName() : "";
    void* memory = instance->system->AllocParticleMemory(slEffectReference::SizeFor(n), 16);
    if (memory == nullptr)
    {
        crLog_Warning("Didnt have enough room in memory pool to allocate a '%s' EffectReference for EffectInstance at "
                      "%p. Returning NULL.",
                      name, static_cast<void*>(instance));
        return nullptr;
    }
    ++instance->useCount;
    ++instance->referenceCount;
    slEffectReference* reference = new (memory) slEffectReference;
    reference->matrix = maMatrix4x4_Identity;
    reference->prototype = instance->prototype;
    reference->instance = instance;
    reference->componentCount = n;
    reference->enabled = 1;
    for (uint32_t i = 0; i < n; ++i)
        *reference->GetComponentIndex(i) = i;
    if (instance->prototype != nullptr && instance->prototype->GetUniqueInstances() == 0)
        crLog_Warning("EffectReferences created pointing to Instance of \"%s\", but DeclareUniqueInstances(int) never "
                      "called.",
                      name);
    return reference;
}

void slEffectReference_Release(slEffectReference* reference)
{
    if (reference == nullptr)
        return;
    slEffectInstance* instance = reference->instance;
    slEffectSystem* system = instance != nullptr ? instance->system : nullptr;
    if (instance != nullptr)
    {
        --instance->referenceCount;
        --instance->useCount;
    }
    if (system != nullptr)
        system->FreeParticleMemory(reference);
}
