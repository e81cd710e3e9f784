#pragma once
// The voice manager's interface: capture, voice-activity detection, coding and sending of the
// local talker's speech, and the table of remote talkers whose fragments are mixed and played.
// Local talkers are known by their local user index (only 0 is served), remote talkers by their
// player index. The reserved operations have no caller and answer as shown.

#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include <cstdint>

struct ngVoiceLocalTalkerState
{
    // 0 registered and capture open, 1 registered and capture not open, -1 not registered.
    int32_t status = -1;
    uint8_t talking = 0;
};

class ngIVoiceManager
{
public:
    virtual ~ngIVoiceManager() = default;
    virtual bool IsInitialised() const = 0;
    virtual bool Initialise(uintptr_t outputDevice) = 0;
    virtual bool Shutdown() = 0;
    virtual bool Suspend() = 0;
    virtual bool Restart() = 0;
    virtual bool Update(float seconds) = 0;
    virtual bool OnReceiveVoiceFragment(const ngVoiceFragment& fragment) = 0;
    virtual bool RegisterLocalTalker(const uint32_t* userIndex) = 0;
    virtual bool UnregisterLocalTalker(const uint32_t* userIndex) = 0;
    virtual bool GetLocalTalkerState(const uint32_t* userIndex, ngVoiceLocalTalkerState* state) = 0;
    virtual bool IsLocalTalkerCapturing(const uint32_t* userIndex) = 0;
    virtual bool IsLocalTalkerRegistered(const uint32_t* userIndex) = 0;
    virtual bool Reserved13(const void*, const void*) { return false; }
    virtual int32_t Reserved14(const void*) { return 0; }
    virtual bool Reserved15(const void*, const void*) = 0;
    virtual bool Reserved16(const void*) = 0;
    virtual void Reserved17(float* value) = 0;
    virtual bool Reserved18(const void*) { return false; }
    virtual bool Reserved19(const void*) { return false; }
    virtual bool SetLocalTalkerMicrophone(const uint32_t* userIndex, bool on) = 0;
    virtual bool IsLocalTalkerMicrophoneOn(const uint32_t* userIndex) = 0;
    virtual bool RegisterRemoteTalker(const ngPlayerIndex* playerIndex) = 0;
    virtual bool UnregisterRemoteTalker(const ngPlayerIndex* playerIndex) = 0;
    virtual bool UnregisterAllRemoteTalkers() = 0;
    virtual bool Reserved25(const void*, const void*, const void*) = 0;
    virtual bool IsRemoteTalkerTalking(const ngPlayerIndex* playerIndex, const uint32_t* userIndex) = 0;
    virtual bool SetRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t* userIndex, bool muted) = 0;
    virtual bool Reserved28(const void*, const void*, const void*) = 0;
    virtual bool IsRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t* userIndex) = 0;
};

// Hands the transport's received voice records (already checked on arrival) to a manager as
// fragments.
class ngVoiceManagerReceiver : public ngRudpVoiceReceiver
{
public:
    explicit ngVoiceManagerReceiver(ngIVoiceManager* manager) : m_manager(manager) {}
    void BeginReceiveVoice() override {}
    void ReceiveVoice(ngPeerConnectionId, const rudpVoiceRecord& record) override
    {
        ngVoiceFragment fragment;
        ngVoiceFragment_FromRecord(record, fragment);
        if (m_manager)
            m_manager->OnReceiveVoiceFragment(fragment);
    }
    void EndReceiveVoice() override {}

private:
    ngIVoiceManager* m_manager;
};
