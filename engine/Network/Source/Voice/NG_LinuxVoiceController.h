#pragma once
// This platform's voice controller: owns the voice manager (NG_LinuxVoiceManager.h), registers the
// online lobby's joining players as talkers once attached, and drives the manager's update with
// the seconds since the previous one, which also count the talking indicators down. A remote
// talker whose talk permission is refused here has its fragments dropped before the mix (and
// does not show as talking). The three voice lists change nothing.

#include "Network/Voice/NG_LinuxVoiceManager.h"
#include "Network/Voice/NG_VoiceController.h"

#include <memory>

class ngLobbyPlayerManagement;

class ngLinuxVoiceController : public ngVoiceController
{
public:
    // With a capture device the manager captures from it (not owned).
    explicit ngLinuxVoiceController(const ngVoiceConfig& config, ngVoiceCaptureDevice* device = nullptr);
    ~ngLinuxVoiceController() override;

    void AttachToLobby() override;
    void Update() override;
    void DetachFromLobby() override;
    bool OnReceiveVoicePacket(uint32_t playerIndexField, const ngVoiceFragment& fragment) override;
    // This machine's player of local user 0 talks while its speech is sent; the others as the
    // base's indicators say.
    bool IsPlayerTalking(uint32_t playerIndex) const override;
    void OnReceiveMuteListChange(const ngMessage_MuteListChange&) override { ++m_listsReceived; }
    void OnReceiveTalkerList(const ngMessage_TalkerList&) override { ++m_listsReceived; }
    void OnReceiveMicrophoneChangeList(const ngMessage_MicrophoneChangeList&) override { ++m_listsReceived; }

    void OnPlayerJoined(uint8_t* playerIndex);
    void OnPlayerLeft(uint8_t* playerIndex);

    ngLinuxVoiceManager& GetManager() { return *m_manager; }
    const ngVoiceConfig& GetConfig() const { return m_config; }
    int32_t GetListsReceived() const { return m_listsReceived; }
    bool IsAttached() const { return m_attached != nullptr; }
    // Seconds from the start stamp to the last update.
    float GetLastElapsed() const { return m_lastElapsed; }

private:
    void OnPlayer(uint8_t playerIndex, bool joined);

    ngVoiceConfig m_config;
    std::unique_ptr<ngLinuxVoiceManager> m_manager;
    float m_lastElapsed = 0.0f;
    uint64_t m_startStamp = 0;
    ngLobbyPlayerManagement* m_attached = nullptr;
    int32_t m_listsReceived = 0;
};
