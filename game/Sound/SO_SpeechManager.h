#pragma once
// Least form of the speech manager: stopping all speech and pilot banter is counted.

#include <cstdint>
#include <vector>

#include "Utility/CR_Singleton.h"

class soSpeechManager : public crSingleton<soSpeechManager>
{
public:
    void StopAll() { ++m_stopAllCount; }
    uint32_t GetStopAllCount() const { return m_stopAllCount; }
    // A pilot banter line is asked for; the banter plays it with its own probability.
    void RequestPilotBanter(int32_t line, int32_t entityId) { m_banterRequests.push_back({line, entityId}); }
    struct BanterRequest
    {
        int32_t line;
        int32_t entityId;
    };
    const std::vector<BanterRequest>& GetBanterRequests() const { return m_banterRequests; }

private:
    uint32_t m_stopAllCount = 0;
    std::vector<BanterRequest> m_banterRequests;
};

// Stops all speech and banter when there is a speech manager.
void soSpeechManager_StopAll();
// Asks for a pilot banter line when there is a speech manager.
void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId);
