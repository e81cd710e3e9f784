// The mixer's outputs. SDL2: the main thread mixes whole blocks into a single-producer,
// single-consumer ring that the audio thread drains (silence when it runs dry), so neither side
// ever waits for the other. No sound: blocks are mixed and dropped at the pace of the clock.
// Offline: nothing here; System::renderOffline mixes on demand.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
// State shared by the main thread and the audio callback for one open output. Each counter has a
// single writer: Output_Pump moves writeFrames and the callback moves readFrames. Both only grow,
// so their difference is the fill of the ring, and the modulo by capacity is taken only when a
// frame is accessed.
class OutputDevice
{
public:
    SDL_AudioDeviceID id = 0;
    // True when Output_Open started SDL's audio subsystem itself. Output_Close stops it only then,
    // and leaves alone a subsystem that was already running.
    bool ownsSubsystem = false;
    int32_t outputChannels = 2;
    float* ring = nullptr;           // stereo frames
    uint32_t capacity = 0;           // frames
    std::atomic<uint64_t> readFrames{0};
    std::atomic<uint64_t> writeFrames{0};
    std::atomic<uint64_t> starvedFrames{0};
    std::chrono::steady_clock::time_point lastPump;
};

namespace
{
int32_t outputChannelsOf(SpeakerMode mode)
{
    switch (mode)
    {
    case SpeakerMode::Mono: return 1;
    case SpeakerMode::Quad: return 4;
    case SpeakerMode::Surround: return 5;
    case SpeakerMode::FivePointOne: return 6;
    case SpeakerMode::SevenPointOne: return 8;
    default: return 2;
    }
}

// Inverse of outputChannelsOf for the counts that one returns; any other count, such as 7, reads
// as Stereo.
SpeakerMode outputModeOf(int32_t channels)
{
    switch (channels)
    {
    case 1: return SpeakerMode::Mono;
    case 4: return SpeakerMode::Quad;
    case 5: return SpeakerMode::Surround;
    case 6: return SpeakerMode::FivePointOne;
    case 8: return SpeakerMode::SevenPointOne;
    default: return SpeakerMode::Stereo;
    }
}

// The audio thread: copies finished frames out of the ring, never waits.
void SDLCALL outputAudioCallback(void* user, Uint8* stream, int length)
{
    OutputDevice* device = static_cast<OutputDevice*>(user);
    float* out = reinterpret_cast<float*>(stream);
    const int32_t channels = device->outputChannels;
    // length is in bytes: 8192 bytes at 2 channels of 4-byte floats are 1024 frames.
    const uint32_t frames = uint32_t(length) / uint32_t(sizeof(float) * channels);
    const uint64_t read = device->readFrames.load(std::memory_order_relaxed);
    // Acquire pairs with the release store in Output_Pump: once the new count is seen here, the
    // samples it covers are visible too.
    const uint64_t written = device->writeFrames.load(std::memory_order_acquire);
    const uint32_t available = uint32_t(std::min<uint64_t>(written - read, frames));
    for (uint32_t i = 0; i < available; ++i)
    {
        const float* frame = device->ring + 2 * ((read + i) % device->capacity);
        float* target = out + size_t(i) * channels;
        if (channels == 1)
        {
            target[0] = 0.5f * (frame[0] + frame[1]);
            continue;
        }
        // The mix is stereo whatever the speaker mode, so wider layouts carry it in their first
        // two channels and get silence in the rest.
        target[0] = frame[0];
        target[1] = frame[1];
        for (int32_t c = 2; c < channels; ++c)
            target[c] = 0.0f;
    }
    // SDL2 expects the callback to fill the whole buffer: with 700 of 1024 frames available, the
    // last 324 are cleared here.
    std::memset(out + size_t(available) * channels, 0, sizeof(float) * channels * (frames - available));
    if (available < frames)
        device->starvedFrames.fetch_add(frames - available, std::memory_order_relaxed);
    // Stored after the copy, because this hands the slots back to Output_Pump, which could
    // otherwise overwrite frames still being read.
    device->readFrames.store(read + available, std::memory_order_release);
}

void outputMixTimed(System::State* system, float* out)
{
    const auto begin = std::chrono::steady_clock::now();
    Mix_Block(system, out, system->bufferLength);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // Share of real time in percent: 1024 frames at 48000 Hz last 21.3 ms, so 2.13 ms of mixing
    // gives 10. The next line smooths it, each block moving dspLoad a tenth of the way.
    const float load = float(100.0 * spent * system->rate / system->bufferLength);
    system->dspLoad = 0.9f * system->dspLoad + 0.1f * load;
}
}  // namespace

Result Output_DriverCaps(System::State* system, uint32_t* caps, SpeakerMode* mode)
{
    *caps = 0;
    *mode = SpeakerMode::Stereo;
    if (system->output == OutputType::Offline)
    {
        *caps = system->offlineCaps;
        *mode = system->offlineMode;
        return Result::Ok;
    }
    if (system->output != OutputType::Sdl)
        return Result::Ok;
    // Remembered so that the query leaves the subsystem as it found it. If audio cannot start, the
    // caller still gets Ok with no caps and Stereo.
    const bool started = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!started && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Result::Ok;
    SDL_AudioSpec spec;
    std::memset(&spec, 0, sizeof(spec));
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) == 0)
        *mode = outputModeOf(spec.channels);
    // Drivers without a real-time device behind them want the deep buffer chain.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0))
        *caps |= DriverCaps_Emulated;
    if (!started)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Result::Ok;
}

Result Output_Open(System::State* system)
{
    if (system->output == OutputType::Offline)
    {
        // offlineRefused holds one bit per SpeakerMode value: a mode with value 3 is tested
        // against mask 8.
        const uint32_t bit = 1u << uint32_t(system->speakerMode);
        return (system->offlineRefused & bit) != 0 ? Result::OutputCreateBuffer : Result::Ok;
    }
    OutputDevice* device = Block_New<OutputDevice>();
    if (device == nullptr)
        return Result::Memory;
    device->lastPump = std::chrono::steady_clock::now();
    system->device = device;
    if (system->output != OutputType::Sdl)
        return Result::Ok;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
    {
        // Without any audio driver the mix runs on the clock alone.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return Result::Ok;
        device->ownsSubsystem = true;
    }
    // 4 buffers of 1024 frames make a ring of 4096 frames, or 32768 bytes of stereo floats.
    device->capacity = system->bufferLength * uint32_t(system->bufferCount);
    device->ring = static_cast<float*>(Block_Alloc(sizeof(float) * 2 * device->capacity));
    if (device->ring == nullptr)
    {
        Output_Close(system);
        return Result::Memory;
    }
    device->outputChannels = outputChannelsOf(system->speakerMode);
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    std::memset(&want, 0, sizeof(want));
    std::memset(&have, 0, sizeof(have));
    want.freq = system->rate;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(device->outputChannels);
    want.samples = Uint16(std::min<uint32_t>(system->bufferLength, 4096));
    want.callback = outputAudioCallback;
    want.userdata = device;
    // The final 0 allows no deviation from want, so SDL converts for the hardware and the callback
    // can count on the requested format, rate and channels.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device->id == 0)
    {
        Output_Close(system);
        return Result::OutputCreateBuffer;
    }
    // SDL opens devices paused; callbacks begin only after this.
    SDL_PauseAudioDevice(device->id, 0);
    return Result::Ok;
}

void Output_Close(System::State* system)
{
    OutputDevice* device = system->device;
    if (device == nullptr)
        return;
    // The device closes before the ring is freed, because SDL runs no more callbacks once this
    // call has returned.
    if (device->id != 0)
        SDL_CloseAudioDevice(device->id);
    if (device->ownsSubsystem)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Block_Free(device->ring);
    Block_Delete(device);
    system->device = nullptr;
}

void Output_Pump(System::State* system)
{
    OutputDevice* device = system->device;
    if (device == nullptr)
        return;
    const uint32_t block = system->bufferLength;
    if (device->id != 0)
    {
        for (;;)
        {
            const uint64_t written = device->writeFrames.load(std::memory_order_relaxed);
            const uint64_t read = device->readFrames.load(std::memory_order_acquire);
            // Mixes only when a whole block fits: capacity 4096, written 5000 and read 1500 leave
            // 596 free frames, too few for a block of 1024.
            if (device->capacity - (written - read) < block)
                break;
            outputMixTimed(system, system->mixBuffer);
            for (uint32_t i = 0; i < block; ++i)
            {
                float* frame = device->ring + 2 * ((written + i) % device->capacity);
                frame[0] = system->mixBuffer[2 * i];
                frame[1] = system->mixBuffer[2 * i + 1];
            }
            // Publishes the block only after its samples are in the ring.
            device->writeFrames.store(written + block, std::memory_order_release);
        }
        return;
    }
    // No device: keep time with the clock, at most one buffer chain per call.
    const auto now = std::chrono::steady_clock::now();
    // noSoundClock counts frames owed. 30 ms at 48000 Hz adds 1440: one block of 1024 is mixed and
    // 416 stay for the next call.
    system->noSoundClock += std::chrono::duration<double>(now - device->lastPump).count() * system->rate;
    device->lastPump = now;
    const double limit = double(block) * system->bufferCount;
    system->noSoundClock = std::min(system->noSoundClock, limit);
    while (system->noSoundClock >= block)
    {
        outputMixTimed(system, system->mixBuffer);
        system->noSoundClock -= block;
    }
}
}  // namespace SNV::Mixer
