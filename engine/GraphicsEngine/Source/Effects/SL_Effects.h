#pragma once
// The effect runtime as the rest of the engine and the game reach it: the effect system and its
// instances and references, effect prototypes and the prototype library, and the particle
// renderer's settings.

#include <cstdint>

#include "Particles/System/SL_ParticleSystem.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SL_EffectInstance.h"
#include "SL_EffectPrototype.h"
#include "SL_EffectReference.h"
#include "String/CR_String.h"

// The particle renderer's start-up (counted) and its two level-of-detail thresholds.
void slParticleRender_Startup(const char* shaderFolder, void* viewport, uint32_t vertexDataSize,
                              bool disableStallProtection);
void slParticleRender_StartupWithDefaults(const char* shaderFolder, void* viewport);
void slParticleRender_Shutdown();
void slParticleRender_SetMinPixelCoverage(float value);
void slParticleRender_SetFullPixelCoverage(float value);
struct slParticleRenderState
{
    int32_t startCount;
    uint32_t vertexDataSize;
    bool disableStallProtection;
    float minPixelCoverage;
    float fullPixelCoverage;
    crString shaderFolder;
};
const slParticleRenderState& slParticleRender_GetState();
// The bytes of one of the renderer's vertex-data buffers (the default before start-up).
uint32_t slParticleRender_GetVertexDataSize();
