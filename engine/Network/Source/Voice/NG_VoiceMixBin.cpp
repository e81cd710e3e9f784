/*
 * Turns numbered voice fragments into mixed 30 ms frames for up to four listeners. Receive stamps
 * an accepted fragment with a play time and queues it in its channel; AdvanceClock moves the mix
 * clock; Mix takes at most one due frame per channel, decodes it and averages what each listener
 * hears. Start sets the clock to zero and empties the channels, and until then the clock stands
 * still. The byte ring is independent of the bins and works on storage its owner supplies.
 */
#include "Network/Voice/NG_VoiceMixBin.h"

#include "Tracing/CR_Log.h"

#include <cstring>

namespace
{
constexpr float kSpurtDelay = 0.5f;
constexpr float kFrameSeconds = 0.03f;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Channel

void ngVoiceMixBinChannel::Reset()
{
    // The overrun and out-of-sequence counters stay, so they go on counting across spurts.
    spurtClock = 0.0f;
    expectedSequence = 0;
    first = 0;
    count = 0;
}

void ngVoiceMixBinChannel::Append(const ngVoiceFragment& fragment, float playTime)
{
    if (count >= ngVoiceJitterCapacity)
    {
        // A full ring drops the new frame and keeps the older ones; 100 entries hold 3 s of
        // speech.
        ++overruns;
        crLog_Info("[Voice Mix Bin Channel %d] jitter buffer size overrun (%d)\n", number, count);
        return;
    }
    ngVoiceJitterEntry& entry = entries[(first + count) % ngVoiceJitterCapacity];
    entry.fragment = fragment;
    entry.playTime = playTime;
    ++count;
}

void ngVoiceMixBinChannel::PopFront()
{
    if (count == 0)
        return;
    first = (first + 1) % ngVoiceJitterCapacity;
    --count;
}

void ngVoiceMixBinChannel::Receive(const ngVoiceFragment& fragment, float clock)
{
    const uint32_t sequence = fragment.sequence;
    if (sequence == ngVoiceSpurtStart)
    {
        expectedSequence = 1;
        // A start received at clock 10.0 plays at 10.5, and the frames after it at 10.53, 10.56
        // and so on, however unevenly they arrive.
        spurtClock = clock + kSpurtDelay;
        Append(fragment, spurtClock);
        return;
    }
    if (sequence != 0 && sequence != expectedSequence)
    {
        crLog_Info("[Voice Mix Bin Channel %d] Received OOS fragment (received %d, expected %d)\n", number,
                   int(sequence & 15u), int(expectedSequence));
        ++outOfSequence;
        // This drops the queued frames as well and expects 0 next, so later fragments are refused
        // until a 0 or a new spurt start comes.
        Reset();
        return;
    }
    // The time moves on even when Append then drops the frame, so later frames keep their places.
    spurtClock += kFrameSeconds;
    const uint32_t next = (sequence + 1) & 0xFFu;
    // Numbers run up to 15 and wrap: after 14 comes 15, after 15 comes 0.
    expectedSequence = uint8_t(next > 15 ? 0 : next);
    Append(fragment, spurtClock);
}

// ---------------------------------------------------------------------------------------------
// Mix bin

ngVoiceMixBin::ngVoiceMixBin() : m_decoder(ngSpeechDecoder::Create())
{
    for (int32_t i = 0; i < ngVoiceChannelCount; ++i)
        m_channels[i].number = i;
}

ngVoiceMixBin::~ngVoiceMixBin()
{
    ngSpeechDecoder::Free(m_decoder);
}

bool ngVoiceMixBin::Start()
{
    for (int32_t i = 0; i < ngVoiceChannelCount; ++i)
    {
        m_channels[i].number = i;
        m_channels[i].active = false;
        m_channels[i].Reset();
    }
    m_running = true;
    m_clock = 0.0f;
    if (m_decoder)
        m_decoder->Setup(ngVoiceFrameSamples);
    return true;
}

void ngVoiceMixBin::AdvanceClock(float seconds)
{
    if (m_running)
        m_clock += seconds;
}

int32_t ngVoiceMixBin::FindFreeChannel() const
{
    for (int32_t i = 0; i < ngVoiceChannelCount; ++i)
        if (!m_channels[i].active)
            return i;
    return -1;
}

bool ngVoiceMixBin::OpenChannel(int32_t channel)
{
    if (!IsChannel(channel) || m_channels[channel].active)
        return false;
    m_channels[channel].active = true;
    // CloseChannel leaves undelivered frames in the ring; they are discarded here, before the
    // channel's next use.
    m_channels[channel].Reset();
    return true;
}

bool ngVoiceMixBin::CloseChannel(int32_t channel)
{
    if (!IsChannel(channel) || !m_channels[channel].active)
        return false;
    m_channels[channel].active = false;
    return true;
}

bool ngVoiceMixBin::Receive(int32_t channel, const ngVoiceFragment& fragment)
{
    if (!IsChannel(channel) || !m_channels[channel].active)
        return false;
    m_channels[channel].Receive(fragment, m_clock);
    return true;
}

bool ngVoiceMixBin::Mix(int32_t listenerCount, ngVoiceOutput* outputs)
{
    if (listenerCount > ngVoiceMaxListeners)
        listenerCount = ngVoiceMaxListeners;
    int16_t decoded[ngVoiceChannelCount][ngVoiceFrameSamples];
    bool heard[ngVoiceChannelCount][ngVoiceMaxListeners] = {};
    int32_t heardCount[ngVoiceMaxListeners] = {};
    int32_t frames = 0;
    for (int32_t c = 0; c < ngVoiceChannelCount; ++c)
    {
        ngVoiceMixBinChannel& channel = m_channels[c];
        // One frame per call: after a long clock step, a backlog takes several calls to play out.
        if (!channel.active || channel.count == 0 || !(channel.Front().playTime <= m_clock))
            continue;
        const ngVoiceJitterEntry& entry = channel.Front();
        if (m_decodeListener)
            m_decodeListener(m_decodeUser, c, entry.fragment);
        if (m_decoder)
            m_decoder->Decode(entry.fragment.payload, decoded[frames]);
        else
            std::memset(decoded[frames], 0, sizeof(decoded[frames]));
        ++m_decodedFrames;
        // The entry is a reference into the ring, so its slot is released only after the listener
        // and the decoder have used it.
        channel.PopFront();
        for (int32_t i = 0; i < listenerCount; ++i)
        {
            // Rows are packed by due frame, not by channel, so the hears flag is copied to the
            // same row as the samples.
            heard[frames][i] = outputs[i].hears[c];
            if (heard[frames][i])
                ++heardCount[i];
        }
        ++frames;
    }
    if (frames == 0)
        return false;
    for (int32_t i = 0; i < listenerCount; ++i)
    {
        const int32_t n = heardCount[i];
        // A listener who hears none of the due frames keeps its old samples and sampleCount,
        // although Mix returns true.
        if (n == 0)
            continue;
        for (int32_t p = 0; p < ngVoiceFrameSamples; ++p)
        {
            // Each voice is divided before adding, which keeps the sum within 16 bits: three
            // voices at 30000 add 10000 each and give 30000.
            int32_t sum = 0;
            for (int32_t k = 0; k < frames; ++k)
                if (heard[k][i])
                    sum += n == 1 ? int32_t(decoded[k][p]) : int32_t(decoded[k][p]) / n;
            outputs[i].samples[p] = int16_t(sum);
        }
        outputs[i].sampleCount = ngVoiceFrameSamples;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Byte ring

bool ngVoiceByteRing::Write(const void* data, uint32_t length)
{
    if (m_capacity - GetUsed() < length)
        return false;
    // Going on with zero bytes would set m_full on an empty ring, where both offsets are equal.
    if (length == 0)
        return true;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // With capacity 8, m_write 6 and length 5, two bytes go to the end, three to the start, and
    // m_write becomes 3.
    const uint32_t head = length < m_capacity - m_write ? length : m_capacity - m_write;
    std::memcpy(m_storage + m_write, bytes, head);
    std::memcpy(m_storage, bytes + head, length - head);
    m_write = (m_write + length) % m_capacity;
    if (m_write == m_read)
        m_full = true;
    return true;
}

bool ngVoiceByteRing::Read(void* destination, uint32_t length)
{
    if (GetUsed() < length)
        return false;
    // A zero-length read that went on would clear m_full and make a full ring look empty.
    if (length == 0)
        return true;
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    const uint32_t head = length < m_capacity - m_read ? length : m_capacity - m_read;
    std::memcpy(bytes, m_storage + m_read, head);
    std::memcpy(bytes + head, m_storage, length - head);
    m_read = (m_read + length) % m_capacity;
    m_full = false;
    return true;
}

uint32_t ngVoiceByteRing::GetUsed() const
{
    // Equal offsets mean either empty or full; only m_full tells them apart.
    if (m_full)
        return m_capacity;
    return m_write >= m_read ? m_write - m_read : m_capacity - m_read + m_write;
}

void ngVoiceByteRing::Clear()
{
    m_read = 0;
    m_write = 0;
    m_full = false;
}
