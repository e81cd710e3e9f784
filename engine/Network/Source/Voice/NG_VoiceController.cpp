#include "Network/Voice/NG_VoiceController.h"

#include "Utility/CR_Time.h"

#include <cstring>

NG_DEFINE_CHUNK(ngMessage_VoiceTalker)
NG_DEFINE_CHUNK(ngMessage_VoiceTalkerRequest)

namespace
{
ngVoiceClock s_clock = nullptr;
}  // namespace

void ngVoiceController_SetClock(ngVoiceClock clock)
{
    s_clock = clock;
}

uint64_t ngVoiceController_Now()
{
    return s_clock ? s_clock() : crTime_GetTicks();
}

ngVoiceController::ngVoiceController() : m_lastTalk(ngVoiceController_Now())
{
    std::memset(m_permissions, 1, sizeof(m_permissions));
}

void ngVoiceController::SetMicrophoneEnabled(bool enabled)
{
    m_microphoneEnabled = enabled ? 1 : 0;
    ResetTalkTimer();
}

void ngVoiceController::ResetTalkTimer()
{
    m_lastTalk = ngVoiceController_Now();
}

float ngVoiceController::GetSecondsSinceTalk() const
{
    return crTime_TicksToSeconds(crTime_TicksBetween(m_lastTalk, ngVoiceController_Now()));
}

void ngVoiceController::NoteVoiceArrived(uint32_t playerIndex)
{
    if (playerIndex < PermissionCount)
        m_talkIndicators[playerIndex] = TalkIndicatorSeconds;
}

void ngVoiceController::ClearTalkIndicator(uint32_t playerIndex)
{
    if (playerIndex < PermissionCount)
        m_talkIndicators[playerIndex] = 0.0f;
}

void ngVoiceController::AdvanceTalkIndicators(float seconds)
{
    for (float& left : m_talkIndicators)
        left = left > seconds ? left - seconds : 0.0f;
}

bool ngVoiceController::IsPlayerTalking(uint32_t playerIndex) const
{
    return playerIndex < PermissionCount && m_talkIndicators[playerIndex] > 0.0f;
}

void ngVoiceController::ResetTalkPermissions()
{
    std::memset(m_permissions, 1, sizeof(m_permissions));
}

bool ngVoiceController::GetTalkPermission(uint32_t playerIndex) const
{
    return playerIndex < PermissionCount && m_permissions[playerIndex] != 0;
}

void ngVoiceController::SetTalkPermission(uint32_t playerIndex, bool allowed)
{
    if (playerIndex >= PermissionCount)
        return;
    const uint8_t value = allowed ? 1 : 0;
    if (m_permissions[playerIndex] != value)
    {
        m_permissions[playerIndex] = value;
        m_permissionsChanged = 1;
    }
}

void ngVoiceController::ReceiveVoice(ngPeerConnectionId, const rudpVoiceRecord& record)
{
    ngVoiceFragment fragment;
    ngVoiceFragment_FromRecord(record, fragment);
    OnReceiveVoicePacket(fragment.playerIndex, fragment);
}
