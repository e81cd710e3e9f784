/*
 * Starts and stops what particle rendering shares and holds its settings in one static state. A
 * start count lets several users overlap: the first start builds the job controller, the type
 * factories and, if there is none yet, the buffer manager, and the shutdown that finds a count of
 * 1 tears them down. The coverage setters and the state getter ignore the count.
 */
#include "SL_Effects.h"

#include "Particles/Modules/SL_ParticleModules.h"
#include "Particles/System/SL_ParticleBuffer.h"
#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleModuleJobController.h"
#include "System/SL_EffectComponentSimplePhysicsTransformModule.h"

// ---------------------------------------------------------------------------
// Particle renderer

namespace
{
constexpr int32_t kslRender_EmitterInstances = 1024;
constexpr uint32_t kslRender_ModuleJobs = 756;
constexpr uint32_t kslRender_DefaultVertexDataSize = 0x200000;

slParticleRenderState s_render = {0, 0, false, 0.0f, 0.0f, crString()};

// The component and module type factories live while the renderer runs; effect files are read
// through them.
slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype>* s_litEmitterFactory = nullptr;
slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype>* s_emitterFactory = nullptr;

void slParticleRender_CreateFactories()
{
    s_litEmitterFactory = new slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterLitPrototype>();
    slEffectComponentSimplePhysicsTransformModuleTypeFactory::Startup();
    s_emitterFactory = new slParticleEmitterPrototypeTypeFactoryT<slParticleEmitterPrototype>();
    s_emitterFactory->SetInstanceCapacity(kslRender_EmitterInstances);
    slParticleModules_Startup();
}

void slParticleRender_DestroyFactories()
{
    // The modules were started last, so they go first.
    slParticleModules_Shutdown();
    delete s_litEmitterFactory;
    s_litEmitterFactory = nullptr;
    delete s_emitterFactory;
    s_emitterFactory = nullptr;
    slEffectComponentSimplePhysicsTransformModuleTypeFactory::Shutdown();
}
}  // namespace

// Each call replaces the three settings, so with nested starts the latest caller's values hold for
// everyone, even after that caller shuts down. The second parameter is ignored.
void slParticleRender_Startup(const char* shaderFolder, void*, uint32_t vertexDataSize, bool disableStallProtection)
{
    if (++s_render.startCount == 1)
    {
        slParticleModuleJobController::Startup(kslRender_ModuleJobs, kslRender_ModuleJobs);
        slParticleRender_CreateFactories();
        // The game gives it its scheme and list when a level starts.
        if (slParticleBufferManager::GetInstance() == nullptr)
            slParticleBufferManager::CreateInstance();
    }
    s_render.vertexDataSize = vertexDataSize;
    s_render.disableStallProtection = disableStallProtection;
    s_render.shaderFolder = crString(shaderFolder);
}

void slParticleRender_StartupWithDefaults(const char* shaderFolder, void* viewport)
{
    slParticleRender_Startup(shaderFolder, viewport, kslRender_DefaultVertexDataSize, false);
}

void slParticleRender_Shutdown()
{
    // After two starts, the first shutdown only lowers the count from 2 to 1; the second finds 1,
    // tears down and leaves 0. A surplus call at 0 does nothing.
    if (s_render.startCount == 1)
    {
        slParticleBufferManager::DestroyInstance();
        slParticleRender_DestroyFactories();
        slParticleModuleJobController::Shutdown();
    }
    if (s_render.startCount > 0)
        --s_render.startCount;
}

void slParticleRender_SetMinPixelCoverage(float value)
{
    s_render.minPixelCoverage = value;
}

void slParticleRender_SetFullPixelCoverage(float value)
{
    s_render.fullPixelCoverage = value;
}

// Shutdown leaves the stored size in place, so the count decides: before the first start and after
// the last shutdown the default is reported.
uint32_t slParticleRender_GetVertexDataSize()
{
    return s_render.startCount > 0 ? s_render.vertexDataSize : kslRender_DefaultVertexDataSize;
}

const slParticleRenderState& slParticleRender_GetState()
{
    return s_render;
}
