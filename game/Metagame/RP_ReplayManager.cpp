/*
 * Builds one behaviour per replay phase up front and keeps them in an array indexed by the phase's
 * number. Update and Render go to the behaviour at m_phase, and a phase switch calls the old
 * behaviour's Leave and then the new one's Enter. They all receive the same m_userData pointer.
 */
#include "Metagame/RP_ReplayManager.h"

#include <cstdlib>

#include "Tracing/CR_Log.h"

namespace
{
class ReplayBehaviourInactive final : public rpPhaseBehaviour
{
public:
    void Enter(void*, rpPhase) override {}
    void Update(void*) override {}
    void Render(void*) override {}
    void Leave(void*, rpPhase) override {}
};

class ReplayBehaviourRecord final : public rpPhaseBehaviour
{
public:
    void Enter(void*, rpPhase) override {}
    void Update(void*) override {}
    void Render(void*) override {}
    void Leave(void*, rpPhase) override {}
};

class ReplayBehaviourPlayback final : public rpPhaseBehaviour
{
public:
    void Enter(void*, rpPhase) override {}
    void Update(void*) override {}
    void Render(void*) override {}
    void Leave(void*, rpPhase) override {}
};
} // namespace

rpPhaseBehaviour* rpPhaseBehaviour::CreateByEnumeration(int32_t phase)
{
    switch (phase)
    {
    case rpPhase_Inactive:
        return new ReplayBehaviourInactive();
    case rpPhase_Record:
        return new ReplayBehaviourRecord();
    case rpPhase_Playback:
        return new ReplayBehaviourPlayback();
    default:
        crLog_Fatal("rpPhaseBehaviour::CreateByEnumeration(): Illegal value for rpPhase = %d\n", int(phase));
        return nullptr;
    }
}

rpReplayManager::rpReplayManager()
{
    for (int32_t phase = rpPhase_Inactive; phase < rpPhase_Count; ++phase)
        m_behaviours[phase] = rpPhaseBehaviour::CreateByEnumeration(phase);
}

rpReplayManager::~rpReplayManager()
{
    // Taken by reference, so the null is written into the array itself and not into a copy.
    for (rpPhaseBehaviour*& behaviour : m_behaviours)
    {
        delete behaviour;
        behaviour = nullptr;
    }
    // Released with free, so whatever is stored here must come from malloc or its kin; null is
    // fine.
    std::free(m_userData);
}

void rpReplayManager::SetPhase(rpPhase phase)
{
    // m_phase changes last, so GetPhase still answers the old phase inside both calls. Setting the
    // current phase again runs its Leave and Enter once more.
    m_behaviours[m_phase]->Leave(m_userData, phase);
    m_behaviours[phase]->Enter(m_userData, phase);
    m_phase = phase;
}

void rpReplayManager::Update()
{
    m_behaviours[m_phase]->Update(m_userData);
}

void rpReplayManager::Render()
{
    m_behaviours[m_phase]->Render(m_userData);
}
