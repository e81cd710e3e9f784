#include "Particles/System/SL_ParticleEmitterPrototype.h"

#include <algorithm>

#include "Particles/Modules/SL_ParticleModule.h"

void slParticleBasePrototype::SetParticleDataType(int32_t type)
{
    if (type == m_dataType)
        return;
    m_dataType = type;
    if (type == slParticleDataType_Model)
        m_moduleSupportFlags |= slModuleSupport_Model;
    else
        m_moduleSupportFlags &= ~uint32_t(slModuleSupport_Model);
}

void slParticleEmitterPrototype::OnModuleAdded(slEffectComponentModule* module)
{
    slParticleBasePrototype::OnModuleAdded(module);
    FileModule(module);
}

void slParticleEmitterPrototype::FileModule(slEffectComponentModule* module)
{
    auto* particle = dynamic_cast<slParticleModule*>(module);
    if (particle == nullptr)
        return;
    if (particle->HasUpdate())
        m_update.push_back(particle);
    if (particle->HasSpawn())
        m_spawn.push_back(particle);
    if (particle->HasKill())
        m_kill.push_back(particle);
}

void slParticleEmitterPrototype::OnModuleRemoved(slEffectComponentModule* module)
{
    slParticleBasePrototype::OnModuleRemoved(module);
    for (std::vector<slParticleModule*>* list : {&m_spawn, &m_update, &m_kill})
        list->erase(std::remove(list->begin(), list->end(), module), list->end());
}

void slParticleEmitterPrototype::RebuildModuleLists(int32_t first, int32_t second)
{
    slParticleBasePrototype::RebuildModuleLists(first, second);
    m_spawn.clear();
    m_update.clear();
    m_kill.clear();
    for (int32_t i = 0; i < GetModuleCount(); ++i)
        FileModule(GetModule(i));
}
