#pragma once
// The voice mix bins: seven receive channels, each a jitter buffer that delays a talk spurt's
// first frame by half a second and then releases one 30 ms frame per 30 ms of mix-clock time;
// one speech decoder that decodes the due frame of every channel in turn, and the mix of what a
// listener hears. The playback ring that mixed frames go to.

#include "Network/Voice/NG_SpeechCodec.h"
#include "Network/Voice/NG_VoiceFragment.h"

#include <cstdint>

constexpr int32_t ngVoiceChannelCount = 7;
constexpr int32_t ngVoiceJitterCapacity = 100;
constexpr int32_t ngVoiceFrameSamples = 240;
constexpr int32_t ngVoiceMaxListeners = 4;

struct ngVoiceJitterEntry
{
    ngVoiceFragment fragment;
    float playTime = 0.0f;
};

struct ngVoiceMixBinChannel
{
    int32_t number = 0;
    bool active = false;
    // First-in first-out over a fixed ring.
    ngVoiceJitterEntry entries[ngVoiceJitterCapacity];
    int32_t first = 0;
    int32_t count = 0;
    uint8_t expectedSequence = 0;
    float spurtClock = 0.0f;
    // Out-of-sequence resets and overrun drops since construction.
    uint32_t outOfSequence = 0;
    uint32_t overruns = 0;

    void Reset();
    void Receive(const ngVoiceFragment& fragment, float clock);
    const ngVoiceJitterEntry& Front() const { return entries[first]; }
    void Append(const ngVoiceFragment& fragment, float playTime);
    void PopFront();
};

struct ngVoiceOutput
{
    int16_t samples[ngVoiceFrameSamples] = {};
    uint32_t sampleCount = 0;
    bool hears[ngVoiceChannelCount] = {};
};

class ngVoiceMixBin
{
public:
    ngVoiceMixBin();
    ~ngVoiceMixBin();
    ngVoiceMixBin(const ngVoiceMixBin&) = delete;
    ngVoiceMixBin& operator=(const ngVoiceMixBin&) = delete;

    bool Start();
    void AdvanceClock(float seconds);
    int32_t FindFreeChannel() const;
    bool OpenChannel(int32_t channel);
    bool CloseChannel(int32_t channel);
    bool Receive(int32_t channel, const ngVoiceFragment& fragment);
    // Decodes each channel's due frame and mixes what each of the first listenerCount outputs
    // hears; false (outputs untouched) when no frame was due.
    bool Mix(int32_t listenerCount, ngVoiceOutput* outputs);

    bool IsRunning() const { return m_running; }
    float GetClock() const { return m_clock; }
    const ngVoiceMixBinChannel& GetChannel(int32_t channel) const { return m_channels[channel]; }
    // Frames decoded since construction.
    uint32_t GetDecodedFrames() const { return m_decodedFrames; }
    ngSpeechDecoder* GetDecoder() const { return m_decoder; }
    // Every frame taken for decoding goes to the listener first.
    using DecodeListener = void (*)(void* user, int32_t channel, const ngVoiceFragment& fragment);
    void SetDecodeListener(DecodeListener listener, void* user)
    {
        m_decodeListener = listener;
        m_decodeUser = user;
    }

private:
    bool IsChannel(int32_t channel) const { return channel >= 0 && channel < ngVoiceChannelCount; }

    ngVoiceMixBinChannel m_channels[ngVoiceChannelCount];
    bool m_running = false;
    float m_clock = 0.0f;
    ngSpeechDecoder* m_decoder = nullptr;
    uint32_t m_decodedFrames = 0;
    DecodeListener m_decodeListener = nullptr;
    void* m_decodeUser = nullptr;
};

// A byte ring over storage it does not own: all of a write or none, all of a read or none.
class ngVoiceByteRing
{
public:
    ngVoiceByteRing(uint8_t* storage, uint32_t capacity) : m_storage(storage), m_capacity(capacity) {}
    bool Write(const void* data, uint32_t length);
    bool Read(void* destination, uint32_t length);
    uint32_t GetUsed() const;
    uint32_t GetCapacity() const { return m_capacity; }
    void Clear();

private:
    uint8_t* m_storage;
    uint32_t m_capacity;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    bool m_full = false;
};
