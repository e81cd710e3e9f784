#pragma once
// Least form of the speech manager: stopping all speech and pilot banter is counted.

#include <cstdint>

#include "Utility/CR_Singleton.h"

class soSpeechManager : public crSingleton<soSpeechManager>
{
public:
    void StopAll() { ++m_stopAllCount; }
    uint32_t GetStopAllCount() const { return m_stopAllCount; }

private:
    uint32_t m_stopAllCount = 0;
};

// Stops all speech and banter when there is a speech manager.
void soSpeechManager_StopAll();
