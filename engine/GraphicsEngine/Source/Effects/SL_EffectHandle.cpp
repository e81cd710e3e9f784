#include "SL_EffectHandle.h"

bool slEffectHandle::Start(slEffectSystem* system, slEffectID prototype, const maMatrix4x4& matrix)
{
    Stop();
    if (system == nullptr || prototype == nullptr)
        return false;
    slEffectInstance* instance = system->CreateInstance(prototype, nullptr);
    if (instance == nullptr)
        return false;
    ++instance->useCount;
    m_system = system;
    m_instance = instance;
    m_generation = slEffectSystem::GetGeneration();
    m_reference = system->CreateReference(instance);
    SetMatrix(matrix);
    return true;
}

void slEffectHandle::SetMatrix(const maMatrix4x4& matrix)
{
    if (m_instance == nullptr)
        return;
    if (m_reference != nullptr)
        m_reference->matrix = matrix;
    m_instance->SetTransform(matrix);
}

void slEffectHandle::Stop()
{
    if (m_instance == nullptr)
        return;
    // Since Start a system freed all its instances and references (or was destroyed): ours
    // may be among them, so the system is not touched.
    if (slEffectSystem::GetGeneration() == m_generation)
    {
        if (m_reference != nullptr)
            m_system->DestroyReference(m_reference);
        --m_instance->useCount;
        m_system->ReleaseInstance(m_instance);
    }
    m_system = nullptr;
    m_instance = nullptr;
    m_reference = nullptr;
}
