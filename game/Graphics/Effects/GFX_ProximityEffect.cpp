#include "Graphics/Effects/GFX_ProximityEffect.h"

#include "Database/DB_Registration.h"

DB_REGISTER_CLASS(gfxProximityEffectParams, dbNamedObject)
{
    DB_ATTRIBUTE(TestInterval);
    DB_ATTRIBUTE(TriggerDistance);
    DB_ATTRIBUTE(TriggerProbability);
    DB_ATTRIBUTE(TriggerCooldown);
}

dbObjectType* gfxProximityEffectParams::GetStaticObjectType()
{
    return dbClassTypeCache<gfxProximityEffectParams>::Get();
}

gfxProximityEffect::gfxProximityEffect(const gfxProximityEffectParams& params, const char* effectName)
    : m_effectName(effectName)
{
    m_params.TestInterval = params.TestInterval;
    m_params.TriggerDistance = params.TriggerDistance;
    m_params.TriggerProbability = params.TriggerProbability;
    m_params.TriggerCooldown = params.TriggerCooldown;
}

void gfxProximityEffect::Update(float, const maVector3D&, const maVector3D*, utlRandom*) {}

void gfxProximityEffect::Serialise(utlSerializer&) {}

const gfxProximityEffectParams* gfxProximityEffectParams_Find(const char*)
{
    return nullptr;
}
