#pragma once
// Helpers for the emitter tests: the plain emitter factory with its instance pool and the built
// module factories, emitter prototypes made in code, and one frame of a lone emitter instance.

#include <initializer_list>
#include <memory>

#include "../../SL_EffectTestSupport.h"
#include "Particles/Modules/SL_ModuleXMacro.h"
#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleEmitterInstance.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"

// The plain emitter factory (its pool of the given size) and the module factories, while it lives.
class slTestEmitterFactories
{
public:
    explicit slTestEmitterFactories(int32_t instances = 64)
    {
        plain.SetInstanceCapacity(instances);
        slParticleModules_Startup();
    }
    ~slTestEmitterFactories() { slParticleModules_Shutdown(); }
    slTestEmitterFactories(const slTestEmitterFactories&) = delete;
    slTestEmitterFactories& operator=(const slTestEmitterFactories&) = delete;

    slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype> plain;
};

// An emitter of the data type and capacity with one module of each class id listed (their
// defaults), finalised; rate < 0 leaves the spawn rate unset (a burst).
inline std::unique_ptr<slParticleEmitterPrototype> slTest_MakeEmitter(int32_t type, int32_t capacity,
                                                                      std::initializer_list<int32_t> modules,
                                                                      float rate = -1.0f, float duration = 0.0f)
{
    auto emitter = std::make_unique<slParticleEmitterPrototype>();
    emitter->SetName("emitter");
    emitter->SetParticleDataType(type);
    emitter->maxParticles = capacity;
    emitter->required.duration = duration;
    if (rate >= 0.0f)
    {
        emitter->required.spawnRateMin = slEvaluator<float>::Constant(rate);
        emitter->required.spawnRateMax = slEvaluator<float>::Constant(rate);
    }
    emitter->ReserveModules(int32_t(modules.size()));
    for (int32_t id : modules)
        slCreateParticleModuleByClassID(emitter.get(), uint32_t(id));
    emitter->Finalise();
    return emitter;
}

template <class M>
M* slTest_Module(slParticleEmitterPrototype& emitter)
{
    for (int32_t i = 0; i < emitter.GetModuleCount(); ++i)
        if (auto* module = dynamic_cast<M*>(emitter.GetModule(i)))
            return module;
    return nullptr;
}

// One frame of a lone emitter instance, as the effect system runs it.
inline void slTest_EmitterFrame(slParticleEmitterInstance* instance, float dt)
{
    instance->Advance(dt);
    instance->SpawnAndKill(true, dt);
    instance->PostUpdate(dt);
}

// Moves the instance's effect to x along the x axis.
inline void slTest_MoveTo(slParticleEmitterInstance* instance, float x)
{
    maMatrix4x4 parent = maMatrix4x4_Identity;
    parent.m[3][0] = x;
    instance->SetParentTransform(parent);
}

inline const float* slTest_Channel(const slParticleEmitterInstance* instance, int32_t bit, uint32_t index = 0)
{
    return static_cast<const float*>(instance->GetGroup().GetElement(bit, index));
}

// Returns an emitter instance to its prototype when it goes.
struct slTestInstanceDeleter
{
    void operator()(slParticleEmitterInstance* instance) const
    {
        instance->GetEmitterPrototype()->DestroyComponentInstance(instance);
    }
};
using slTestInstance = std::unique_ptr<slParticleEmitterInstance, slTestInstanceDeleter>;

inline slTestInstance slTest_Instance(slParticleEmitterPrototype& emitter, slEffectScheduleItem* item = nullptr)
{
    return slTestInstance(static_cast<slParticleEmitterInstance*>(emitter.CreateComponentInstance(nullptr, item)));
}
