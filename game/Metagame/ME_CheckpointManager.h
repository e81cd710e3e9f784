#pragma once
// Least form of the checkpoint manager: its state (5 while a checkpoint is being restored).

#include <cstdint>

#include "Utility/CR_Singleton.h"

constexpr int32_t meCheckpointState_Restoring = 5;

class meCheckpointManager : public crSingleton<meCheckpointManager>
{
public:
    int32_t GetState() const { return m_state; }
    void SetState(int32_t state) { m_state = state; }
    bool IsRestoring() const { return m_state == meCheckpointState_Restoring; }

private:
    int32_t m_state = 0;
};
