#pragma once
// The voice controller: the network system's one door to voice chat. It turns the online lobby's
// player-joined and player-left notifications into talker registrations, hands received voice
// fragments on, and keeps the state the game's push-to-talk policy reads and writes: the
// microphone flag, the last-talk stamp and sixteen talk permissions, and who talks now. The platform controller
// (NG_LinuxVoiceController.h) owns the voice manager.
//
// Main thread only.

#include "Network/NG_DataChunk.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_Types.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include <cstdint>

class ngMessage_TalkerList;
class ngMessage_MuteListChange;
class ngMessage_MicrophoneChangeList;

struct ngVoiceConfig
{
    // The sound output's device handle, handed to the manager.
    uintptr_t outputDevice = 0;
    // The game uses the online lobby (stored, not used).
    uint8_t online = 0;
};

// The controller's tick source (crTime_GetTicks unless a test sets its own; null restores it).
using ngVoiceClock = uint64_t (*)();
void ngVoiceController_SetClock(ngVoiceClock clock);
uint64_t ngVoiceController_Now();

class ngVoiceController : public ngRudpVoiceReceiver
{
public:
    static constexpr uint32_t PermissionCount = 16;

    ngVoiceController();
    ~ngVoiceController() override = default;

    virtual void AttachToLobby() = 0;
    virtual void Update() = 0;
    virtual void DetachFromLobby() = 0;
    void BeginReceiveVoice() override {}
    virtual bool OnReceiveVoicePacket(uint32_t playerIndexField, const ngVoiceFragment& fragment) = 0;
    void EndReceiveVoice() override {}
    virtual void OnReceiveMuteListChange(const ngMessage_MuteListChange& message) = 0;
    virtual void OnReceiveTalkerList(const ngMessage_TalkerList& message) = 0;
    virtual void OnReceiveMicrophoneChangeList(const ngMessage_MicrophoneChangeList& message) = 0;
    virtual void OnPeerConnected(uint32_t) {}
    virtual void OnPeerDisconnected(uint32_t) {}
    virtual bool IsMicrophoneEnabled() const { return m_microphoneEnabled != 0; }
    // Stores the flag and restarts the talk timer.
    virtual void SetMicrophoneEnabled(bool enabled);
    virtual void ResetTalkTimer();
    virtual float GetSecondsSinceTalk() const;

    void ResetTalkPermissions();
    // False for an index of 16 or more.
    bool GetTalkPermission(uint32_t playerIndex) const;
    // Ignored for an index of 16 or more; a change of value sets the changed flag.
    void SetTalkPermission(uint32_t playerIndex, bool allowed);
    bool HaveTalkPermissionsChanged() const { return m_permissionsChanged != 0; }

    // The talking indicators: a player shows as talking for TalkIndicatorSeconds of updates after
    // a voice fragment of its arrived. Indexes of 16 or more are ignored and never talk.
    static constexpr float TalkIndicatorSeconds = 0.5f;
    void NoteVoiceArrived(uint32_t playerIndex);
    void ClearTalkIndicator(uint32_t playerIndex);
    // Counts every indicator down by an update's seconds.
    void AdvanceTalkIndicators(float seconds);
    virtual bool IsPlayerTalking(uint32_t playerIndex) const;
    // The memory pool current when it was made.
    int32_t GetCreationPool() const { return m_lifecycle.GetCreationPool(); }

    // The transport's checked records, as fragments, to OnReceiveVoicePacket.
    void ReceiveVoice(ngPeerConnectionId connection, const rudpVoiceRecord& record) override;

protected:
    ngNamedService m_lifecycle{"voice controller"};
    uint8_t m_microphoneEnabled = 1;
    uint64_t m_lastTalk = 0;
    uint8_t m_permissions[PermissionCount];
    uint8_t m_permissionsChanged = 0;
    float m_talkIndicators[PermissionCount] = {};
};

// Two messages that take their places in the message numbering; nothing sends them, and a
// received one is logged once and dropped.
class ngMessage_VoiceTalker : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_VoiceTalker)
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_playerIndex, 16); }
    void Deserialise(ngChunkReader& reader) override { m_playerIndex = ngPlayerIndex(reader.ReadValue(16)); }

    ngPlayerIndex m_playerIndex = ngInvalidId;
};

class ngMessage_VoiceTalkerRequest : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngMessage_VoiceTalkerRequest)
    void Serialise(ngChunkWriter& writer) const override { writer.WriteValue(m_playerIndex, 16); }
    void Deserialise(ngChunkReader& reader) override { m_playerIndex = ngPlayerIndex(reader.ReadValue(16)); }

    ngPlayerIndex m_playerIndex = ngInvalidId;
};
