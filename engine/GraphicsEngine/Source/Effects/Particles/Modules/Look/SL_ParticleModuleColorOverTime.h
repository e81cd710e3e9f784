#pragma once
// Class 6: red, green and blue follow curves over the particle's normalised age (alpha is left
// alone), clamped to [0, 1]; with a maximum curve set each particle lies at its own random
// point between the two.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_COLOR_OVER_TIME_PROPERTIES(P)                                         \
    P(slEvaluator<maVector3D>, ColorOverTimeMax, slEvaluator<maVector3D>::Unset()) \
    P(slEvaluator<maVector3D>, ColorOverTimeMin, slEvaluator<maVector3D>::MakeDefaultColorCurve())

SL_PARTICLE_MODULE(slParticleModuleColorOverTime, 6, SL_COLOR_OVER_TIME_PROPERTIES)
public:
    void Update(slParticleEmitterInstance* instance, slParticleGroup* group, float dt, int32_t first, uint32_t count,
                const float* bounds, const maMatrix4x4& world) override;
    // The last step limits each colour to [0, 1]: a value that is not a number becomes 1, or
    // stays as it is with nanStays (the job kernel's form). Alpha is never touched.
    static void UpdateRange(const slParticleModuleColorOverTimeProperties& properties, float* colours, const float* ages,
                            const float* randoms, uint32_t count, bool nanStays = false);
};
