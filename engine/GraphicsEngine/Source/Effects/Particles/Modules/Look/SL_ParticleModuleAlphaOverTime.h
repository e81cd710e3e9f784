#pragma once
// Class 23: the alpha of each live particle (the colour's fourth float) follows curves over its
// normalised age, at the particle's random point between Min and Max when Max is set, limited
// to [0, 1]. Red, green and blue are left alone.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_ALPHA_OVER_TIME_PROPERTIES(P)                                         \
    P(slEvaluator<crFloat32>, AlphaOverTimeMax, slEvaluator<float>::Unset()) \
    P(slEvaluator<crFloat32>, AlphaOverTimeMin, slParticleModuleAlphaOverTime_DefaultMin())

// The polynomial 1 - t^2: points (1, 0), (0, 0.5), (-1, 1) under method 1.
slEvaluator<float> slParticleModuleAlphaOverTime_DefaultMin();

SL_PARTICLE_MODULE(slParticleModuleAlphaOverTime, 23, SL_ALPHA_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // The last step limits alpha to [0, 1]: a value that is not a number becomes 1, or stays
    // as it is with nanStays (the job kernel's form).
    static void UpdateRange(const slParticleModuleAlphaOverTimeProperties& properties, float* colours,
                            const float* ages, const float* randoms, uint32_t count, bool nanStays = false);
};
