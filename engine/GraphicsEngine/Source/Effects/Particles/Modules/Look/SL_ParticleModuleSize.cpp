/*
 * Gives newborn particles their size by drawing from the current random generator into the size
 * channel, in one of three ways chosen by Swizzle. Nothing is drawn or written for an empty spawn
 * or a group without that channel.
 */
#include "Particles/Modules/Look/SL_ParticleModuleSize.h"

#include "Particles/System/SL_ParticleGroup.h"
#include "Particles/System/SL_ParticleRandom.h"
#include "Utility/UTL_Random.h"

void slParticleModuleSize::SpawnParticles(slParticleModule* base, slParticleEmitterInstance*, slParticleGroup* group,
                                          float, uint32_t first, uint32_t count, const maMatrix4x4&, const float*)
{
    maVector3D* sizes = static_cast<maVector3D*>(group->GetElement(3, first));
    if (count == 0 || sizes == nullptr)
        return;
    const slParticleModuleSizeProperties& props = static_cast<const slParticleModuleSize*>(base)->m_properties;
    const maVector3D& lo = props.SizeMin;
    const maVector3D& hi = props.SizeMax;
    utlRandom* g = slParticleRandom_GetCurrent();
    for (uint32_t i = 0; i < count; ++i)
    {
        switch (props.Swizzle)
        {
        case slParticleSizeSwizzle_XY:
        {
            // Separate statements fix the draw order, x before y; as arguments of one call the two
            // draws could run in either order.
            const float x = utlRandomRange(g, lo.x, hi.x);
            const float y = utlRandomRange(g, lo.y, hi.y);
            sizes[i] = maVector3D(x, y, 1.0f);
            break;
        }
        case slParticleSizeSwizzle_XYZ:
            utlRandom_Vector3Range(g, &sizes[i], lo, hi);
            break;
        // Any unknown Swizzle value is treated as Uniform too. The y and z limits are ignored, and
        // the single draw keeps the three sizes equal.
        default:
        {
            const float s = utlRandomRange(g, lo.x, hi.x);
            sizes[i] = maVector3D(s, s, s);
            break;
        }
        }
    }
}
