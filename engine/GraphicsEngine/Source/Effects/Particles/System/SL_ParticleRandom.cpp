#include "Particles/System/SL_ParticleRandom.h"

#include "Utility/UTL_Random.h"

namespace
{
thread_local utlRandom* t_slParticleRandom = nullptr;

utlRandom* slParticleRandom_Renderer()
{
    // One per thread: a shared default would be drawn from by several workers at once.
    thread_local utlRandom random;
    thread_local bool seeded = false;
    if (!seeded)
    {
        utlRandom_Seed(&random, 348258);
        seeded = true;
    }
    return &random;
}
}  // namespace

utlRandom* slParticleRandom_GetCurrent()
{
    return t_slParticleRandom != nullptr ? t_slParticleRandom : slParticleRandom_Renderer();
}

utlRandom* slParticleRandom_SetCurrent(utlRandom* random)
{
    utlRandom* previous = slParticleRandom_GetCurrent();
    t_slParticleRandom = random;
    return previous;
}

void slParticleRandom_SeedRenderer()
{
    utlRandom_Seed(slParticleRandom_Renderer(), 348258);
}
