#pragma once
// The mixer's inner records, shared by its source files only.

#include <atomic>
#include <cstdint>
#include <new>

#include "Sound/SNV_Mixer.h"

namespace SNV
{
class BankStreamReader;
struct BankEntry;
}

namespace SNV::Mixer
{
struct StreamFile;

// --- block allocator (SNV_MixerMemory.cpp) ---
void* Block_Alloc(size_t bytes);
void Block_Free(void* memory);

// Makes a T in the block (null when it is full).
template <class T>
T* Block_New()
{
    void* memory = Block_Alloc(sizeof(T));
    return memory != nullptr ? ::new (memory) T() : nullptr;
}
template <class T>
void Block_Delete(T* object)
{
    if (object != nullptr)
    {
        object->~T();
        Block_Free(object);
    }
}

// The plain accessors of the mixer's objects: InvalidHandle without a state, InvalidParam for a
// missing output or a refused value.
template <class S, class T>
Result Field_Get(const S* state, T S::*field, T* out)
{
    if (state == nullptr)
        return Result::InvalidHandle;
    if (out == nullptr)
        return Result::InvalidParam;
    *out = state->*field;
    return Result::Ok;
}
template <class S, class T>
Result Field_Set(S* state, T S::*field, T value, bool valid = true)
{
    if (state == nullptr)
        return Result::InvalidHandle;
    if (!valid)
        return Result::InvalidParam;
    state->*field = value;
    return Result::Ok;
}

constexpr int32_t MaxChannelDSPs = 4;
constexpr int32_t MaxGroupDSPs = 16;
constexpr int32_t MaxSyncNameLength = 32;

struct SyncPointRecord
{
    uint32_t frame;
    char name[MaxSyncNameLength];
};

struct Sound::State
{
    Sound handle;
    System* system = nullptr;
    char name[64] = {};
    uint32_t mode = 0;
    const int16_t* pcm = nullptr;   // interleaved frames
    int32_t channels = 0;
    int32_t rate = 0;
    uint32_t frames = 0;
    void* ownedData = nullptr;      // block memory freed with the sound
    Sound::State* parent = nullptr;
    Sound::State** subSounds = nullptr;
    int32_t numSubSounds = 0;
    SoundGroup* group = nullptr;
    float defaultFrequency = 0.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int32_t defaultPriority = 128;
    float frequencyVariation = 0.0f;
    float volumeVariation = 0.0f;
    float panVariation = 0.0f;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int32_t loopCount = -1;
    SyncPointRecord* syncPoints = nullptr;
    int32_t numSyncPoints = 0;
    void* userData = nullptr;
    Sound::State* nextLive = nullptr;   // the system's list of sounds
    // Streams: the parent holds the file its sub-sounds read; a sub-sound decodes through its
    // reader (opened at its first play) into a window of streamWindow frames.
    StreamFile* streamFile = nullptr;
    BankStreamReader* reader = nullptr;
    int32_t streamEntry = -1;
    uint32_t streamWindow = 0;
    bool streamFailed = false;
};

struct DSP::State
{
    DSP handle;
    System* system = nullptr;
    DSPType type = DSPType::Unknown;
    float parameters[SfxReverb_ParameterCount] = {};
    bool bypass = false;
    bool dirty = true;
    Channel::State* ownerChannel = nullptr;
    ChannelGroup::State* ownerGroup = nullptr;
    // Biquad coefficients and the two channels' history.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1[2] = {}, z2[2] = {};
    struct ReverbState* reverb = nullptr;   // the reverb's lines and filters (block memory)
    DSP::State* nextLive = nullptr;
};

struct SoundGroup::State
{
    SoundGroup handle;
    System* system = nullptr;
    char name[64] = {};
    int32_t maxAudible = -1;
    int32_t behaviour = 0;
    float muteFadeSpeed = 0.0f;
    float volume = 1.0f;
    SoundGroup::State* nextLive = nullptr;
};

struct ChannelGroup::State
{
    ChannelGroup handle;
    System* system = nullptr;
    char name[64] = {};
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
    ChannelGroup::State* parent = nullptr;
    ChannelGroup::State* firstChild = nullptr;
    ChannelGroup::State* nextSibling = nullptr;
    DSP::State* dsps[MaxGroupDSPs] = {};
    int32_t numDSPs = 0;
    float* buffer = nullptr;   // one block, stereo
    bool active = false;       // something was mixed into the buffer this block
    ChannelGroup::State* nextLive = nullptr;
};

struct Channel::State
{
    System* system = nullptr;
    int32_t index = 0;
    uint32_t generation = 0;     // counts the slot's plays; its handle carries the same value
    bool inUse = false;
    bool ended = false;          // stopped or finished; the slot waits for its end delivery
    bool started = false;        // has produced (or skipped) its first frame
    bool isVirtual = false;
    bool paused = false;
    bool mute = false;
    Sound::State* sound = nullptr;
    ChannelGroup::State* group = nullptr;
    uint32_t mode = 0;
    float volume = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int32_t priority = 128;
    uint64_t position = 0;       // source frames, 32.32 fixed point
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
    int32_t loopCount = 0;       // -1 forever
    Vector position3D = {};
    Vector velocity3D = {};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float dopplerLevel = 1.0f;
    float directOcclusion = 0.0f;
    float reverbOcclusion = 0.0f;
    uint64_t delayStart = 0;     // output clock; 0: none
    uint64_t delayEnd = 0;
    ChannelCallback callback = nullptr;
    void* userData = nullptr;
    DSP::State* dsps[MaxChannelDSPs] = {};
    int32_t numDSPs = 0;
    // Mixing state.
    float audibility = 1.0f;
    float groupGain = 1.0f;      // the sound group's mute fade
    bool groupMuted = false;
    float gainLeft = 0.0f, gainRight = 0.0f;   // last block's gains
    bool haveGains = false;
    float pitchRatio = 1.0f;     // Doppler
    uint32_t playOrder = 0;
};

struct PendingCallback
{
    Channel::State* channel;
    uint32_t generation;         // of the play that queued it: a steal in between drops it
    ChannelCallbackType type;
    intptr_t data1;
};

struct ListenerRecord
{
    Vector position{0, 0, 0};
    Vector velocity{0, 0, 0};
    Vector forward{0, 0, 1};
    Vector up{0, 1, 0};
};

class OutputDevice;

// Volume, pitch, mute and pause of a channel's group and every group above it.
struct MixGroupChain
{
    float volume = 1.0f;
    float pitch = 1.0f;
    bool mute = false;
    bool paused = false;
};

struct System::State
{
    System handle;
    bool initialised = false;
    OutputType output = OutputType::Sdl;
    uint32_t offlineCaps = 0;
    SpeakerMode offlineMode = SpeakerMode::Stereo;
    uint32_t offlineRefused = 0;
    SpeakerMode speakerMode = SpeakerMode::Stereo;
    uint32_t bufferLength = 1024;
    int32_t bufferCount = 4;
    int32_t rate = 48000;
    int32_t softwareChannels = 64;
    int32_t maxChannels = 0;
    uint32_t initFlags = 0;
    float virtualThreshold = 0.0f;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    int32_t numListeners = 1;
    ListenerRecord listeners[MaxListeners];
    FileOpenCallback fileOpen = nullptr;
    FileCloseCallback fileClose = nullptr;
    FileReadCallback fileRead = nullptr;
    FileSeekCallback fileSeek = nullptr;
    int32_t fileBlockAlign = 0;
    Channel::State* channels = nullptr;
    Channel* channelHandles = nullptr;   // HandlesPerChannel per slot
    bool stealing = false;               // a stolen channel's end callback is running
    ChannelGroup::State* master = nullptr;
    ChannelGroup::State* groups = nullptr;   // every group but the master
    SoundGroup::State* soundGroups = nullptr;
    Sound::State* sounds = nullptr;
    DSP::State* dsps = nullptr;
    PendingCallback* pending = nullptr;
    int32_t pendingCapacity = 0;
    int32_t pendingCount = 0;
    uint32_t droppedCallbacks = 0;
    float* mixBuffer = nullptr;      // one block, stereo
    float* channelBuffer = nullptr;  // one block, stereo
    // Per-channel scratch of one block's voice allocation (maxChannels entries each).
    int32_t* scratchOrder = nullptr;
    int32_t* scratchRanked = nullptr;
    int32_t* scratchMembers = nullptr;
    float* scratchTargets = nullptr;   // two per channel
    MixGroupChain* scratchChains = nullptr;
    uint64_t clock = 0;
    uint32_t playCounter = 0;
    uint32_t randomState = 0x2545F491u;
    float dspLoad = 0.0f;
    // The master bus's limiter.
    bool limiterEnabled = true;
    float limiterCeiling = 0.891251f;   // -1 dBFS
    float limiterRelease = 0.1f;        // seconds
    float limiterGain = 1.0f;
    OutputDevice* device = nullptr;
    double noSoundClock = 0.0;
};

// --- mixing (SNV_MixerCore.cpp) ---
void Mix_Block(System::State* system, float* out, uint32_t frames);
void Mix_QueueCallback(System::State* system, Channel::State* channel, ChannelCallbackType type, intptr_t data1);
void Mix_DeliverCallbacks(System::State* system);
// Ends a channel: queues its end (or frees the slot at once without a callback).
void Mix_EndChannel(System::State* system, Channel::State* channel);
// --- DSP units and the limiter (SNV_MixerDSP.cpp) ---
// Gives a new unit of a type its defaults and its working memory (Memory when the block is short).
Result DSP_Setup(DSP::State* dsp, DSPType type, int32_t rate);
void DSP_Teardown(DSP::State* dsp);
int32_t DSP_ParameterCount(DSPType type);
// Stores a parameter clamped to its range; InvalidParam for an index the type does not have.
Result DSP_SetParameter(DSP::State* dsp, int32_t index, float value);
void DSP_SetBypass(DSP::State* dsp, bool bypass);
void DSP_Process(DSP::State* dsp, float* stereo, uint32_t frames, int32_t rate);
// True while a unit still sounds after its input stopped (a reverb's tail).
bool DSP_IsRinging(const DSP::State* dsp);
// The master bus's peak limiter over one block of interleaved stereo, in place.
void Mix_Limit(System::State* system, float* stereo, uint32_t frames);
// The handle of a slot's current play.
Channel* Channel_Handle(System::State* system, Channel::State* channel);
// Frees a slot whose end was delivered (or needs none).
void Channel_Free(Channel::State* channel);

// Makes the sound of a bank image (a parent with one sub-sound per entry); the image stays in
// use by the sound and is freed with it when owned (block memory).
Result Sound_CreateFromBank(System::State* system, const uint8_t* image, size_t size, bool ownsImage,
                            uint32_t mode, Sound::State** sound);
// A bank entry's sub-sound without its data: its format, loop and sync points.
Result Sound_NewEntry(System::State* system, const BankEntry& entry, uint32_t mode, Sound::State* parent,
                      Sound::State** out);
// Reads a file through the system's file callbacks into block memory (wanted bytes, 0: all).
Result System_ReadWholeFile(System::State* system, const char* name, uint32_t wanted, uint8_t** data, uint32_t* size);
// Links a new sound into the system and gives it its defaults.
void Sound_Setup(System::State* system, Sound::State* sound, uint32_t mode);

// --- streams (SNV_MixerStream.cpp) ---
// Opens a bank file as a stream: its tables are read now, its data while it plays.
Result Stream_Create(System::State* system, const char* name, uint32_t mode, const CreateSoundExInfo* info,
                     Sound::State** sound);
// Closes the readers of a stream's sub-sounds and its file.
void Stream_Release(Sound::State* parent);
// Opens a sub-sound's reader when it has none; Format when its data does not decode.
Result Stream_Open(Sound::State* sub);
// Makes the sub-sound's window start at the frame with at least wanted frames (fewer at its end);
// false once its data failed.
bool Stream_Prepare(Sound::State* sub, uint32_t frame, uint32_t wanted);
// The sub-sound's window: frames [base, base + count) from pcm.
void Stream_Window(const Sound::State* sub, const int16_t** pcm, uint32_t* base, uint32_t* count);

// --- output (SNV_MixerOutput.cpp) ---
// Opens the system's output for its speaker mode; OutputCreateBuffer when the device refuses.
Result Output_Open(System::State* system);
void Output_Close(System::State* system);
// Mixes blocks into the device's ring until it is full (or, without a device, at the clock's pace).
void Output_Pump(System::State* system);
Result Output_DriverCaps(System::State* system, uint32_t* caps, SpeakerMode* mode);

inline System::State* StateOf(System* system)
{
    return system != nullptr ? system->m_state : nullptr;
}
}  // namespace SNV::Mixer
