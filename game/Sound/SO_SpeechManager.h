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
    // A numbered pilot line played with a value (the turnaround zones' warnings).
    struct BanterLine
    {
        int32_t line;
        int32_t value;
    };
    void PlayBanterLine(int32_t line, int32_t value) { m_banterLines.push_back({line, value}); }
    const std::vector<BanterLine>& GetBanterLines() const { return m_banterLines; }

private:
    uint32_t m_stopAllCount = 0;
    std::vector<BanterRequest> m_banterRequests;
    std::vector<BanterLine> m_banterLines;
};

// Stops all speech and banter when there is a speech manager.
void soSpeechManager_StopAll();
// Asks for a pilot banter line when there is a speech manager.
void soSpeechManager_RequestPilotBanter(int32_t line, int32_t entityId);
// Plays a numbered pilot line when there is a speech manager.
void soPilotBanter_PlayLine(int32_t line, int32_t value);
