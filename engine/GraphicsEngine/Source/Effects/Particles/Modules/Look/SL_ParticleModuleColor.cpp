/*
 * Gives each newly spawned particle a random colour on the straight line from ColorMin to
 * ColorMax, written to channel 2.
 */
#include "Particles/Modules/Look/SL_ParticleModuleColor.h"

#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

void slParticleModuleColor::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*, slParticleGroup* group,
                                           float, uint32_t first, uint32_t count, const maMatrix4x4&, const float*)
{
    maVector4D* colours = static_cast<maVector4D*>(group->GetElement(2, first));
    // Leaves before any draw, so the random sequence doesn't advance.
    if (count == 0 || colours == nullptr)
        return;
    const slParticleModuleColorProperties& props = static_cast<const slParticleModuleColor*>(base)->m_properties;
    const maVector4D& a = props.ColorMin;
    const maVector4D& b = props.ColorMax;
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
    {
        // One draw serves all four components, which keeps the colour on that line: u = 0.25
        // between 0 and 1 gives 0.25 in each.
        const float u = utlRandom_Float(g);
        colours[i] = maVector4D(a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.z + u * (b.z - a.z), a.w + u * (b.w - a.w));
    }
}
