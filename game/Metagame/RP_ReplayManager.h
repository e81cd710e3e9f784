#pragma once
// The replay framework: one behaviour per replay phase (inactive, record, playback) and a manager
// that switches between them. Every behaviour operation is empty; switching only stores the phase.

#include <cstdint>

#include "Utility/CR_Singleton.h"

enum rpPhase : int32_t
{
    rpPhase_Inactive = 0,
    rpPhase_Record = 1,
    rpPhase_Playback = 2,
    rpPhase_Count = 3,
};

class rpPhaseBehaviour
{
public:
    virtual ~rpPhaseBehaviour() {}
    virtual void Enter(void* userData, rpPhase entered) = 0;
    virtual void Update(void* userData) = 0;
    virtual void Render(void* userData) = 0;
    virtual void Leave(void* userData, rpPhase following) = 0;

    // A new behaviour of the phase; any other value is reported and gives null.
    static rpPhaseBehaviour* CreateByEnumeration(int32_t phase);
};

class rpReplayManager : public crSingleton<rpReplayManager>
{
public:
    rpReplayManager();
    ~rpReplayManager() override;
    rpReplayManager(const rpReplayManager&) = delete;
    rpReplayManager& operator=(const rpReplayManager&) = delete;

    // Leaves the current phase, enters the new one (0, 1 or 2; not checked).
    void SetPhase(rpPhase phase);
    void Update();
    void Render();

    rpPhase GetPhase() const { return m_phase; }
    void* GetUserData() const { return m_userData; }
    rpPhaseBehaviour* GetBehaviour(rpPhase phase) const { return m_behaviours[phase]; }

private:
    rpPhaseBehaviour* m_behaviours[rpPhase_Count] = {};
    rpPhase m_phase = rpPhase_Inactive;
    // Owned; freed on destruction.
    void* m_userData = nullptr;
};
