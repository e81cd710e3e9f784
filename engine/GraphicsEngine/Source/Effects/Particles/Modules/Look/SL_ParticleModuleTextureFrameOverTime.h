#pragma once
// Class 25: each particle shows the atlas cell that CellIndexOverTime gives over its normalised
// age, as a fraction of the cell count (0 the first cell, 1 one past the last, wrapping): at
// birth the cell of age 0, then a new cell every update, like a flip-book.

#include "Particles/Modules/Look/SL_ParticleModuleTextureFrameRandom.h"

// The age itself: keys (0 at 0, 1 at 1).
slEvaluator<float> slParticleModuleTextureFrameOverTime_DefaultCurve();

#define SL_TEXTURE_FRAME_OVER_TIME_PROPERTIES(P) \
    P(crUInt8, TextureRows, uint8_t(4))          \
    P(crUInt8, TextureColumns, uint8_t(4))       \
    P(slEvaluator<crFloat32>, CellIndexOverTime, slParticleModuleTextureFrameOverTime_DefaultCurve())

SL_PARTICLE_MODULE(slParticleModuleTextureFrameOverTime, 25, SL_TEXTURE_FRAME_OVER_TIME_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // rounded: the kernel's edges (slParticleTextureFrame_CellRounded) instead of the update's.
    static void UpdateRange(const slParticleModuleTextureFrameOverTimeProperties& properties, const float* ages,
                            slParticleTextureFrame* frames, uint32_t count, bool rounded);
};
