#pragma once
// The voice manager of this platform: capture through a capture device (NG_VoiceInput.h), the
// activity detector, the speech encoder, talk spurts sent to every other peer node; the remote
// talkers' fragments into the mix bins, mixed frames into the playback ring. No playback buffer
// is made (as on the original platform): mixed voice stays in the ring, where a listener may
// take it.

#include "Network/Voice/NG_IVoiceManager.h"
#include "Network/Voice/NG_SpeechCodec.h"
#include "Network/Voice/NG_VoiceInput.h"
#include "Network/Voice/NG_VoiceMixBin.h"

#include <cstdint>

class ngVoiceActivityDetector
{
public:
    bool IsSpeaking(const int16_t* samples, int32_t count);
    // The mean absolute level at or above which a frame is speech.
    int16_t GetThreshold() const;

    int32_t m_hangoverLength = 4000;
    int32_t m_sensitivity = 300;
    int32_t m_hangoverLeft = 0;
};

struct ngVoiceLocalTalker
{
    ngVoiceActivityDetector detector;
    bool registered = false;
    bool talking = false;
    uint8_t reserved8 = 0;
    uint32_t reserved32 = 0;
    uint8_t sequence = 0;
    bool microphoneOff = false;
};

struct ngVoiceRemoteTalker
{
    float talkTimeLeft = 0.0f;
    bool inUse = false;
    ngPlayerIndex playerIndex = ngInvalidId;
    uint32_t reserved = 0;
    bool muted[2] = {};
    int32_t channel = -1;
};

class ngLinuxVoiceManager : public ngIVoiceManager
{
public:
    static constexpr int32_t RemoteTalkerCount = 16;
    static constexpr uint32_t PlaybackBytes = 2048;
    static constexpr uint32_t FrameBytes = 480;

    // With a capture device the manager captures from it (not owned); without, from a device of
    // the registered maker.
    explicit ngLinuxVoiceManager(ngVoiceCaptureDevice* device = nullptr);
    ~ngLinuxVoiceManager() override;

    bool IsInitialised() const override { return m_initialised; }
    bool Initialise(uintptr_t outputDevice) override;
    bool Shutdown() override;
    bool Suspend() override;
    bool Restart() override;
    bool Update(float seconds) override;
    bool OnReceiveVoiceFragment(const ngVoiceFragment& fragment) override;
    bool RegisterLocalTalker(const uint32_t* userIndex) override;
    bool UnregisterLocalTalker(const uint32_t* userIndex) override;
    bool GetLocalTalkerState(const uint32_t* userIndex, ngVoiceLocalTalkerState* state) override;
    bool IsLocalTalkerCapturing(const uint32_t* userIndex) override;
    bool IsLocalTalkerRegistered(const uint32_t* userIndex) override;
    bool Reserved15(const void*, const void*) override { return false; }
    bool Reserved16(const void*) override { return false; }
    void Reserved17(float* value) override { *value = 0.0f; }
    bool SetLocalTalkerMicrophone(const uint32_t* userIndex, bool on) override;
    bool IsLocalTalkerMicrophoneOn(const uint32_t* userIndex) override;
    bool RegisterRemoteTalker(const ngPlayerIndex* playerIndex) override;
    bool UnregisterRemoteTalker(const ngPlayerIndex* playerIndex) override;
    bool UnregisterAllRemoteTalkers() override;
    bool Reserved25(const void*, const void*, const void*) override { return false; }
    bool IsRemoteTalkerTalking(const ngPlayerIndex* playerIndex, const uint32_t* userIndex) override;
    bool SetRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t* userIndex, bool muted) override;
    bool Reserved28(const void*, const void*, const void*) override { return false; }
    bool IsRemoteTalkerMuted(const ngPlayerIndex* playerIndex, const uint32_t* userIndex) override;

    // The steps of an update, in its order after the clock: mix the due frames into the ring,
    // then play seconds of it.
    void MixReceivedVoice();
    void PlayPending(float seconds);
    // Captures, detects, codes and sends every complete frame waiting in the capture buffer.
    bool CaptureAndSend(uint32_t userIndex);

    // Every frame written to the playback ring goes to the listener too.
    using RingListener = void (*)(void* user, const int16_t* samples, int32_t count);
    void SetRingListener(RingListener listener, void* user)
    {
        m_ringListener = listener;
        m_ringUser = user;
    }
    // Every fragment sent goes to the listener too.
    using FragmentListener = void (*)(void* user, const ngVoiceFragment& fragment);
    void SetSendListener(FragmentListener listener, void* user)
    {
        m_sendListener = listener;
        m_sendUser = user;
    }
    // The samples the last PlayPending played (the rest of its frame silence).
    int32_t GetLastPlayedSamples() const { return m_lastPlayed; }

    int32_t GetRemoteTalkerCount() const { return m_remoteTalkerCount; }
    const ngVoiceRemoteTalker& GetRemoteTalker(int32_t i) const { return m_remoteTalkers[i]; }
    const ngVoiceLocalTalker& GetLocalTalker() const { return m_localTalker; }
    ngVoiceMixBin& GetMixBin() { return m_mixBin; }
    ngVoiceByteRing& GetPlaybackRing() { return m_playbackRing; }
    ngLinuxVoiceInput& GetInput() { return m_input; }
    bool IsSuspended() const { return m_suspended; }
    ngSpeechEncoder* GetEncoder() const { return m_encoder; }
    // Fragments sent since construction; remote talkers' fragments taken into the mix; mixed
    // frames that carried sound.
    uint32_t GetFragmentsSent() const { return m_fragmentsSent; }
    uint32_t GetFragmentsReceived() const { return m_fragmentsReceived; }
    uint32_t GetFramesHeard() const { return m_framesHeard; }

    // The microphone default every manager starts its local talker with.
    static bool GetMicrophoneDefault();
    static void SetMicrophoneDefault(bool on);

private:
    ngVoiceRemoteTalker* FindRemoteTalker(ngPlayerIndex playerIndex);
    bool CreateOutputBuffer(uintptr_t outputDevice);
    void ReleaseOutputBuffer();
    bool WriteOutput(const int16_t* samples, int32_t count);

    bool m_initialised = false;
    bool m_suspended = false;
    int32_t m_remoteTalkerCount = 0;
    ngVoiceMixBin m_mixBin;
    ngLinuxVoiceInput m_input;
    ngSpeechEncoder* m_encoder = nullptr;
    ngVoiceRemoteTalker m_remoteTalkers[RemoteTalkerCount];
    ngVoiceLocalTalker m_localTalker;
    uint8_t m_playbackStorage[PlaybackBytes] = {};
    ngVoiceByteRing m_playbackRing;
    // No output buffer is ever made on this platform.
    void* m_outputBuffer = nullptr;
    uint32_t m_outputWriteOffset = 0;
    RingListener m_ringListener = nullptr;
    void* m_ringUser = nullptr;
    FragmentListener m_sendListener = nullptr;
    void* m_sendUser = nullptr;
    int32_t m_lastPlayed = 0;
    uint32_t m_fragmentsSent = 0;
    uint32_t m_fragmentsReceived = 0;
    uint32_t m_framesHeard = 0;
};
