#include "Sound/SO_SoundManager.h"

#include "Sound/SO_MusicManager.h"
#include "Sound/SO_SpeechManager.h"

namespace
{
uint32_t s_pauseFlags = 0;
uint32_t s_phases = 0;

uint32_t soPhaseBit(int32_t value)
{
    return value >= 0 && value < 32 ? (1u << value) : 0u;
}
} // namespace

void soSoundManager::PauseCategory(int32_t category)
{
    if (category >= 0 && category < 5)
        s_pauseFlags |= soPhaseBit(category);
}

void soSoundManager::ReleasePausedCategories()
{
    s_pauseFlags = 0;
}

uint32_t soSoundManager::GetPauseFlags()
{
    return s_pauseFlags;
}

void soSoundManager::PauseGame()
{
    for (int32_t category = 0; category < 5; ++category)
        PauseCategory(category);
}

void soFrontendSoundManager::EnterPhase(int32_t phase)
{
    s_phases |= soPhaseBit(phase);
}

void soFrontendSoundManager::LeavePhase(int32_t phase)
{
    s_phases &= ~soPhaseBit(phase);
}

bool soFrontendSoundManager::IsInPhase(int32_t phase)
{
    return (s_phases & soPhaseBit(phase)) != 0;
}

void soFrontendSoundManager::PlayActionSound(int32_t action)
{
    (void)action;
}

bool soPlacementManager::Play(int32_t placementId)
{
    if (IsPlaying(placementId))
        return true;
    if (m_count >= kCapacity)
        return false;
    m_playing[m_count++] = placementId;
    return true;
}

bool soPlacementManager::Stop(int32_t placementId)
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_playing[i] == placementId)
        {
            m_playing[i] = m_playing[--m_count];
            break;
        }
    return true;
}

bool soPlacementManager::IsPlaying(int32_t placementId) const
{
    for (int32_t i = 0; i < m_count; ++i)
        if (m_playing[i] == placementId)
            return true;
    return false;
}

namespace
{
struct soShipAlarm
{
    int32_t entityId;
    bool enabled;
};
soShipAlarm s_alarms[soShipEffects::kCapacity];
int32_t s_alarmCount = 0;
int32_t s_warningCounts[soShipEffects::Warning_Count] = {};
} // namespace

bool soShipEffects::SetAlarmEnabled(int32_t entityId, bool enabled)
{
    for (int32_t i = 0; i < s_alarmCount; ++i)
        if (s_alarms[i].entityId == entityId)
        {
            s_alarms[i].enabled = enabled;
            return true;
        }
    if (s_alarmCount >= kCapacity)
        return false;
    s_alarms[s_alarmCount++] = {entityId, enabled};
    return true;
}

bool soShipEffects::IsAlarmEnabled(int32_t entityId)
{
    for (int32_t i = 0; i < s_alarmCount; ++i)
        if (s_alarms[i].entityId == entityId)
            return s_alarms[i].enabled;
    return false;
}

int32_t soShipEffects::CountWarning(int32_t warning)
{
    return warning >= 0 && warning < Warning_Count ? ++s_warningCounts[warning] : 0;
}

int32_t soShipEffects::GetWarningCount(int32_t warning)
{
    return warning >= 0 && warning < Warning_Count ? s_warningCounts[warning] : 0;
}

void soShipEffects::Reset()
{
    s_alarmCount = 0;
    for (int32_t& count : s_warningCounts)
        count = 0;
}

void soSound_CreateManagers()
{
    if (soSpeechManager::GetInstance() == nullptr)
        soSpeechManager::CreateInstance();
    if (soMusicManager::GetInstance() == nullptr)
        soMusicManager::CreateInstance();
    if (soPlacementManager::GetInstance() == nullptr)
        soPlacementManager::CreateInstance();
}

void soSound_DestroyManagers()
{
    soPlacementManager::DestroyInstance();
    soMusicManager::DestroyInstance();
    soSpeechManager::DestroyInstance();
    soShipEffects::Reset();
}
