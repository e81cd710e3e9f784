#include "Network/Voice/NG_VoiceInput.h"

#include "Tracing/CR_Log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
ngVoiceCaptureMaker s_maker = nullptr;
// The loop source's samples, for the maker that loops them.
std::vector<int16_t> s_loopSamples;

uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t Read16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
}  // namespace

void ngVoiceInput_SetDeviceMaker(ngVoiceCaptureMaker maker)
{
    s_maker = maker;
}

ngVoiceCaptureMaker ngVoiceInput_GetDeviceMaker()
{
    return s_maker;
}

// ---------------------------------------------------------------------------------------------
// Ring

void ngVoiceCaptureRing::Reset()
{
    std::memset(m_bytes, 0, sizeof(m_bytes));
    m_position.store(0, std::memory_order_release);
}

void ngVoiceCaptureRing::Write(const int16_t* samples, uint32_t count)
{
    uint32_t position = m_position.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint16_t value = uint16_t(samples[i]);
        m_bytes[position] = uint8_t(value);
        m_bytes[position + 1] = uint8_t(value >> 8);
        position = (position + 2) % ngVoiceCaptureBytes;
    }
    m_position.store(position, std::memory_order_release);
}

void ngVoiceCaptureRing::Copy(uint32_t offset, uint8_t* destination, uint32_t length) const
{
    for (uint32_t i = 0; i < length; ++i)
        destination[i] = m_bytes[(offset + i) % ngVoiceCaptureBytes];
}

// ---------------------------------------------------------------------------------------------
// Capture object

bool ngLinuxVoiceInput::Open()
{
    if (m_open)
        return true;
    m_device = m_given;
    if (!m_device && s_maker)
    {
        m_made = s_maker();
        m_device = m_made.get();
    }
    if (!m_device)
        return false;
    int32_t flags = 0;
    int32_t formats = 0;
    int32_t channels = 0;
    m_device->GetCaps(flags, formats, channels);
    crLog_Info("Voice capture device caps:\n\tflags=%d\n\tFormats=%d\n\tdwChannels:%d\n", flags, formats, channels);
    if (!m_device->Open())
    {
        m_device = nullptr;
        m_made.reset();
        return false;
    }
    m_open = true;
    m_bufferSize = ngVoiceCaptureBytes;
    m_readOffset = 0;
    return true;
}

void ngLinuxVoiceInput::Close()
{
    if (m_device)
        m_device->Close();
    m_device = nullptr;
    m_made.reset();
    m_open = false;
}

uint32_t ngLinuxVoiceInput::GetBytesAvailable()
{
    uint32_t position = 0;
    if (!m_open || !m_device || !m_device->GetReadPosition(position))
        return 0;
    position %= m_bufferSize;
    return position >= m_readOffset ? position - m_readOffset : m_bufferSize - m_readOffset + position;
}

uint32_t ngLinuxVoiceInput::Read(void* destination, uint32_t length)
{
    std::memset(destination, 0, length);
    const uint32_t available = GetBytesAvailable();
    const uint32_t count = length < available ? length : available;
    if (count == 0)
        return 0;
    uint32_t result = 0;
    if (!m_device->Copy(m_readOffset, static_cast<uint8_t*>(destination), count, result))
    {
        crLog_Error("Read lock failed HR=0x%08X\n", result);
        return 0;
    }
    m_readOffset = (m_readOffset + count) % m_bufferSize;
    return count;
}

// ---------------------------------------------------------------------------------------------
// WAV files

bool ngVoiceWav_Parse(const uint8_t* data, size_t size, std::vector<int16_t>& samples, std::string& error)
{
    samples.clear();
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool format = false;
    size_t at = 12;
    while (size - at >= 8)
    {
        const uint8_t* chunk = data + at;
        const uint32_t length = Read32(chunk + 4);
        if (length > size - at - 8)
        {
            error = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (length < 16)
            {
                error = "the format chunk is too short";
                return false;
            }
            if (Read16(body) != 1 || Read16(body + 2) != 1 || Read32(body + 4) != 8000 || Read16(body + 14) != 16)
            {
                error = "not 8000 Hz mono 16-bit PCM";
                return false;
            }
            format = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!format)
            {
                error = "the data chunk comes before the format chunk";
                return false;
            }
            if (length % 2 != 0)
            {
                error = "the data chunk holds half a sample";
                return false;
            }
            samples.resize(length / 2);
            for (uint32_t i = 0; i < length / 2; ++i)
                samples[i] = int16_t(Read16(body + 2 * i));
            return true;
        }
        // Chunks are padded to an even length.
        const size_t step = 8 + size_t(length) + (length & 1u);
        if (step > size - at)
            break;
        at += step;
    }
    error = format ? "no data chunk" : "no format chunk";
    return false;
}

bool ngVoiceWav_Load(const std::string& path, std::vector<int16_t>& samples, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    std::fclose(file);
    return ngVoiceWav_Parse(bytes.data(), bytes.size(), samples, error);
}

// ---------------------------------------------------------------------------------------------
// WAV capture

bool ngVoiceWavCapture::Open()
{
    if (m_missing)
        return false;
    m_ring.Reset();
    m_open = true;
    return true;
}

void ngVoiceWavCapture::GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const
{
    flags = 0;
    formats = 1;
    channels = 1;
}

bool ngVoiceWavCapture::GetReadPosition(uint32_t& position)
{
    if (!m_open)
        return false;
    position = m_ring.GetPosition();
    return true;
}

bool ngVoiceWavCapture::Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result)
{
    if (m_readFails || !m_open)
    {
        result = 0x88780096u;
        return false;
    }
    m_ring.Copy(offset, destination, length);
    result = 0;
    return true;
}

void ngVoiceWavCapture::Capture(uint32_t count)
{
    int16_t block[256];
    while (count > 0)
    {
        const uint32_t n = count < 256 ? count : 256;
        for (uint32_t i = 0; i < n; ++i)
            block[i] = m_next < m_samples.size() ? m_samples[m_next++] : int16_t(0);
        m_ring.Write(block, n);
        count -= n;
    }
}

// ---------------------------------------------------------------------------------------------
// Loop capture

namespace
{
constexpr uint32_t k_loopRate = 8000;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<ngVoiceCaptureDevice> MakeLoopCapture()
{
    return std::make_unique<ngVoiceLoopCapture>(s_loopSamples);
}
}  // namespace

ngVoiceLoopCapture::ngVoiceLoopCapture(std::vector<int16_t> samples, Clock clock)
    : m_samples(std::move(samples)), m_clock(clock != nullptr ? clock : &SteadySeconds)
{
}

bool ngVoiceLoopCapture::Open()
{
    if (m_samples.empty())
        return false;
    if (m_open)
        return true;
    m_ring.Reset();
    m_start = m_clock();
    m_captured = 0;
    m_next = 0;
    m_open = true;
    return true;
}

void ngVoiceLoopCapture::GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const
{
    flags = 0;
    formats = 1;
    channels = 1;
}

void ngVoiceLoopCapture::Advance()
{
    const double elapsed = m_clock() - m_start;
    // A thousandth of a sample's grace keeps whole counts whole against the clock's rounding.
    const uint64_t due = elapsed > 0.0 ? uint64_t(elapsed * k_loopRate + 1e-3) : 0;
    if (due <= m_captured)
        return;
    uint64_t pending = due - m_captured;
    if (pending > maxCatchUp)
    {
        // The samples of a longer gap are gone, the loop's place moving on past them.
        m_next = size_t((m_next + (pending - maxCatchUp)) % m_samples.size());
        m_captured += pending - maxCatchUp;
        pending = maxCatchUp;
    }
    int16_t block[256];
    while (pending > 0)
    {
        const uint32_t n = pending < 256 ? uint32_t(pending) : 256u;
        for (uint32_t i = 0; i < n; ++i)
        {
            block[i] = m_samples[m_next];
            m_next = (m_next + 1) % m_samples.size();
        }
        m_ring.Write(block, n);
        m_captured += n;
        pending -= n;
    }
}

bool ngVoiceLoopCapture::GetReadPosition(uint32_t& position)
{
    if (!m_open)
        return false;
    Advance();
    position = m_ring.GetPosition();
    return true;
}

bool ngVoiceLoopCapture::Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result)
{
    if (!m_open)
    {
        result = 1;
        return false;
    }
    m_ring.Copy(offset, destination, length);
    result = 0;
    return true;
}

std::vector<int16_t> ngVoiceTone_Make()
{
    // The silence outlasts the activity detector's half second of hangover.
    constexpr uint32_t sound = k_loopRate / 2;
    std::vector<int16_t> samples(k_loopRate * 12 / 10, 0);
    const double pi = std::acos(-1.0);
    for (uint32_t i = 0; i < sound; ++i)
    {
        const double envelope = std::sin(pi * double(i) / double(sound));
        samples[i] = int16_t(std::lround(9000.0 * envelope * std::sin(2.0 * pi * 440.0 * double(i) / k_loopRate)));
    }
    return samples;
}

bool ngVoiceInput_UseLoopSource(const std::string& source, std::string& error)
{
    std::vector<int16_t> samples;
    if (source == "tone")
        samples = ngVoiceTone_Make();
    else if (!ngVoiceWav_Load(source, samples, error))
        return false;
    else if (samples.empty())
    {
        error = "the file holds no samples";
        return false;
    }
    s_loopSamples = std::move(samples);
    ngVoiceInput_SetDeviceMaker(&MakeLoopCapture);
    return true;
}
