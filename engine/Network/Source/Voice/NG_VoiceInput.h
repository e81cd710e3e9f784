#pragma once
// Voice capture: a capture device delivers 8000 Hz mono 16-bit samples into a looping buffer
// (the platform layer: SDL2 capture, a WAV file for tests), and the capture object reads the
// 30 ms frames out of it from the voice manager's update. A program registers the device maker
// of its platform at start (the SDL2 layer, tw_network_sdl); without one, there is no capture.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t ngVoiceCaptureBytes = 8000;

// The looping buffer a device writes into: its writer publishes the position up to which the
// bytes are complete, the reader copies from behind it.
class ngVoiceCaptureRing
{
public:
    void Reset();
    // Appends samples, wrapping; the writer side (a device's audio thread).
    void Write(const int16_t* samples, uint32_t count);
    uint32_t GetPosition() const { return m_position.load(std::memory_order_acquire); }
    void Copy(uint32_t offset, uint8_t* destination, uint32_t length) const;

private:
    uint8_t m_bytes[ngVoiceCaptureBytes] = {};
    std::atomic<uint32_t> m_position{0};
};

class ngVoiceCaptureDevice
{
public:
    virtual ~ngVoiceCaptureDevice() = default;
    // Starts looping capture into the ring; false when there is no device.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The device's capabilities: flags, formats, channels.
    virtual void GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const = 0;
    // The byte offset up to which data is safe to read; false when it cannot be read.
    virtual bool GetReadPosition(uint32_t& position) = 0;
    // Copies length bytes from the offset (wrapping); false with a result code when the buffer
    // cannot be read.
    virtual bool Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result) = 0;
};

using ngVoiceCaptureMaker = std::unique_ptr<ngVoiceCaptureDevice> (*)();
void ngVoiceInput_SetDeviceMaker(ngVoiceCaptureMaker maker);
ngVoiceCaptureMaker ngVoiceInput_GetDeviceMaker();

// The capture object of the voice manager.
class ngLinuxVoiceInput
{
public:
    // With a device the object uses it (not owned); without, it makes one with the registered
    // maker when it opens.
    explicit ngLinuxVoiceInput(ngVoiceCaptureDevice* device = nullptr) : m_given(device) {}
    ~ngLinuxVoiceInput() { Close(); }

    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }
    uint32_t GetBytesAvailable();
    // Zeroes the destination and copies up to length available bytes; the bytes copied.
    uint32_t Read(void* destination, uint32_t length);

private:
    ngVoiceCaptureDevice* m_given;
    std::unique_ptr<ngVoiceCaptureDevice> m_made;
    ngVoiceCaptureDevice* m_device = nullptr;
    bool m_open = false;
    uint32_t m_bufferSize = 0;
    uint32_t m_readOffset = 0;
};

// WAV files of 8000 Hz mono 16-bit PCM. Any other file, or one whose chunks do not fit it, is
// refused with the reason.
bool ngVoiceWav_Parse(const uint8_t* data, size_t size, std::vector<int16_t>& samples, std::string& error);
bool ngVoiceWav_Load(const std::string& path, std::vector<int16_t>& samples, std::string& error);

// A capture device that plays samples (of a WAV file) into its ring when told to: the tests'
// and the test drivers' microphone. Past the end it captures silence.
class ngVoiceWavCapture : public ngVoiceCaptureDevice
{
public:
    explicit ngVoiceWavCapture(std::vector<int16_t> samples) : m_samples(std::move(samples)) {}

    bool Open() override;
    void Close() override { m_open = false; }
    void GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const override;
    bool GetReadPosition(uint32_t& position) override;
    bool Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result) override;

    // Captures the next count samples of the file.
    void Capture(uint32_t count);
    // Captures these samples (the file's place stays).
    void Capture(const int16_t* samples, uint32_t count) { m_ring.Write(samples, count); }
    bool IsOpen() const { return m_open; }
    // Refusals for the tests: no device; a failing read of the buffer.
    void SetMissing(bool missing) { m_missing = missing; }
    void SetReadFails(bool fails) { m_readFails = fails; }

private:
    std::vector<int16_t> m_samples;
    size_t m_next = 0;
    ngVoiceCaptureRing m_ring;
    bool m_open = false;
    bool m_missing = false;
    bool m_readFails = false;
};

// A microphone for machines without one: a loop of samples (a WAV file's, or the generated tone)
// captured at 8000 samples a second as its clock runs, the way a device fills its buffer. A reader
// that falls behind loses the oldest samples, as with a device. The clock (seconds) is replaceable
// for the tests; by default the steady clock.
class ngVoiceLoopCapture : public ngVoiceCaptureDevice
{
public:
    using Clock = double (*)();
    explicit ngVoiceLoopCapture(std::vector<int16_t> samples, Clock clock = nullptr);

    bool Open() override;
    void Close() override { m_open = false; }
    void GetCaps(int32_t& flags, int32_t& formats, int32_t& channels) const override;
    bool GetReadPosition(uint32_t& position) override;
    bool Copy(uint32_t offset, uint8_t* destination, uint32_t length, uint32_t& result) override;

    // The samples captured since the device opened.
    uint64_t GetCaptured() const { return m_captured; }
    // At most this many samples are written at once: the rest of a longer gap is lost.
    static constexpr uint32_t maxCatchUp = 3000;

private:
    void Advance();

    std::vector<int16_t> m_samples;
    Clock m_clock;
    ngVoiceCaptureRing m_ring;
    double m_start = 0.0;
    uint64_t m_captured = 0;
    size_t m_next = 0;
    bool m_open = false;
};

// The generated "microphone" tone: spurts of speech-loud sound (a 440 Hz tone rising and falling
// in loudness, 0.5 s) with 0.7 s of silence between them, 1.2 s a loop.
std::vector<int16_t> ngVoiceTone_Make();

// Makes the capture source of this process's voice managers "tone" (the generated tone) or the
// WAV file at the path, looped. False with the reason when the file cannot be used (the device
// maker then stays as it was).
bool ngVoiceInput_UseLoopSource(const std::string& source, std::string& error);
