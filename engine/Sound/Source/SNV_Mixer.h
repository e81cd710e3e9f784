#pragma once
// The sound module's mixer: systems, sounds, channels, channel groups, sound groups and DSP
// units. Every object lives in the one memory block handed to Memory_Initialize; every call
// answers a Result. Mixing is float, in blocks of the DSP buffer length, on the thread that
// calls System::update (or System::renderOffline); the SDL2 audio thread only drains a ring
// of finished blocks. Channel callbacks are delivered inside System::update.

#include <cstddef>
#include <cstdint>

namespace SNV::Mixer
{
enum class Result : int32_t
{
    Ok = 0,
    ChannelAlloc = 9,
    FileBad = 19,
    FileCouldNotSeek = 20,
    FileEof = 22,
    FileNotFound = 23,
    NotLoaded = 24,
    Format = 25,
    Initialized = 33,
    InvalidHandle = 36,
    InvalidParam = 37,
    Memory = 43,
    OutputCreateBuffer = 57,
    Uninitialized = 67,
    Unsupported = 70,
    EventFailed = 71,     // every instance of the event is in use
    EventNotFound = 72,
};

// The text of a result, for logs.
const char* ErrorString(Result result);

constexpr uint32_t Version = 0x42209;

struct Vector
{
    float x, y, z;
};

// Mode flags of sounds and channels.
enum : uint32_t
{
    Mode_LoopOff = 0x1,
    Mode_LoopNormal = 0x2,
    Mode_2D = 0x8,
    Mode_3D = 0x10,
    Mode_Software = 0x40,
    Mode_CreateStream = 0x80,   // a bank file read and decoded while it plays (not in memory)
    Mode_CreateSample = 0x100,
    Mode_CreateCompressedSample = 0x200,
    Mode_OpenMemory = 0x800,     // the data is copied into the mixer's block
    Mode_OpenRaw = 0x1000,       // raw PCM16, format from the extra information
    Mode_NonBlocking = 0x10000,
    Mode_3DLogRolloff = 0x100000,
    Mode_3DLinearRolloff = 0x200000,
    Mode_IgnoreTags = 0x2000000,
    Mode_OpenMemoryPoint = 0x10000000,   // the data is read in place and must outlive the sound
};

enum class TimeUnit : uint32_t
{
    Ms = 1,
    Pcm = 2,
};

enum class SoundFormat : int32_t
{
    None = 0,
    Pcm16 = 2,
};

// Suggested sound types.
enum : int32_t
{
    SoundType_Unknown = 0,
    SoundType_Raw = 1,
    SoundType_Bank = 8,
};

enum class OpenState : int32_t
{
    Ready = 0,
    Loading = 1,
    Error = 2,
};

enum class OutputType : int32_t
{
    Sdl = 0,       // SDL2 audio (the platform's device, or SDL_AUDIODRIVER's choice)
    Offline = 1,   // rendered on demand with System::renderOffline
    NoSound = 2,   // mixed and thrown away at the pace of the clock
};

enum class SpeakerMode : int32_t
{
    Raw = 0,
    Mono = 1,
    Stereo = 2,
    Quad = 3,
    Surround = 4,
    FivePointOne = 5,
    SevenPointOne = 6,
    Prologic = 7,
};

// Driver capability flags.
enum : uint32_t
{
    DriverCaps_Hardware = 1,
    DriverCaps_Emulated = 2,   // no low-latency device behind the driver: deep buffers wanted
};

// System::init flags.
enum : uint32_t
{
    Init_Normal = 0x1,
    Init_3DRightHanded = 0x4,
    Init_SoftwareOcclusion = 0x8,
    Init_EnableProfile = 0x20,
    Init_SoftwareDisableHrtf = 0x80,
};

enum class ChannelCallbackType : int32_t
{
    End = 0,
    VirtualVoice = 1,   // data1: 1 = now virtual, 0 = real again
    SyncPoint = 2,      // data1: the sync point's index
};

enum class DSPType : int32_t
{
    Unknown = 0,
    // The environmental reverb: early reflections from a tapped delay and a late tail from a
    // feedback delay network of eight lines (Householder feedback, a damping low-pass in each line,
    // all-pass diffusers before it). Mono in (the mean of both sides), stereo out.
    SfxReverb = 18,
    LowPass = 19,
};

// Parameters of the reverb unit (levels in millibels, 100 mB = 1 dB; values are clamped to their
// ranges): range, default.
enum : int32_t
{
    SfxReverb_DryLevel = 0,           // -10000 .. 0, 0: the input passed through
    SfxReverb_Room = 1,               // -10000 .. 0, -10000: the level of all reverberation
    SfxReverb_RoomHF = 2,             // -10000 .. 0, 0: reverberation above HFReference
    SfxReverb_RoomRolloff = 3,        // 0 .. 10, 0: kept (a unit in a chain has no distance)
    SfxReverb_DecayTime = 4,          // 0.1 .. 20 s, 1: time for the tail to fall by 60 dB
    SfxReverb_DecayHFRatio = 5,       // 0.1 .. 2, 0.5: decay time above HFReference, relative
    SfxReverb_ReflectionsLevel = 6,   // -10000 .. 1000, -10000: early reflections
    SfxReverb_ReflectionsDelay = 7,   // 0 .. 0.3 s, 0.02: from the input to the first reflection
    SfxReverb_ReverbLevel = 8,        // -10000 .. 2000, 0: the late tail
    SfxReverb_ReverbDelay = 9,        // 0 .. 0.1 s, 0.04: from the first reflection to the tail
    SfxReverb_Diffusion = 10,         // 0 .. 100 %, 100: echo density of the tail's onset
    SfxReverb_Density = 11,           // 0 .. 100 %, 100: modal density (the lines' lengths)
    SfxReverb_HFReference = 12,       // 20 .. 20000 Hz, 5000
    SfxReverb_RoomLF = 13,            // -10000 .. 0, 0: reverberation below 250 Hz
    SfxReverb_ParameterCount = 14,
};

// Parameters of the low-pass unit.
enum : int32_t
{
    LowPass_Cutoff = 0,      // Hz, 10 .. 22000 (5000)
    LowPass_Resonance = 1,   // 1 .. 10 (1)
};

// System::playSound channel index.
constexpr int32_t ChannelFree = -1;

constexpr int32_t MaxListeners = 8;

// The advanced settings record: its size field must be 68; the virtual-voice volume threshold
// is the float at byte 48.
struct AdvancedSettings
{
    int32_t cbSize;
    int32_t reserved[11];
    float virtualVolumeThreshold;
    int32_t reserved2[4];
};
static_assert(sizeof(AdvancedSettings) == 68 && offsetof(AdvancedSettings, virtualVolumeThreshold) == 48);

class Channel;
class ChannelGroup;
class DSP;
class Sound;
class SoundGroup;
class System;

typedef Result (*ChannelCallback)(Channel* channel, ChannelCallbackType type, void* data1, void* data2);
typedef Result (*FileOpenCallback)(const char* name, uint32_t* fileSize, void** handle, void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                   void* userData);
typedef Result (*FileSeekCallback)(void* handle, uint32_t position, void* userData);

// Extra information of System::createSound.
struct CreateSoundExInfo
{
    int32_t cbSize;             // sizeof(CreateSoundExInfo)
    uint32_t length;            // bytes of data (memory) or of the file to read (0: whole file)
    int32_t numChannels;        // raw data
    int32_t defaultFrequency;   // raw data
    SoundFormat format;         // raw data
    uint32_t decodeBufferSize;  // a stream's window, frames (at least 4096)
    int32_t suggestedSoundType;
    // A stream's own file access in place of the system's (all four, or none).
    FileOpenCallback fileUserOpen;
    FileCloseCallback fileUserClose;
    FileReadCallback fileUserRead;
    FileSeekCallback fileUserSeek;
};

// --- memory -------------------------------------------------------------------------------
// Gives the mixer its block (size bytes at block). Refused while objects live in the current one.
Result Memory_Initialize(void* block, uint32_t size, uint32_t typeFlags);
Result Memory_GetStats(int32_t* currentBytes, int32_t* peakBytes);

// --- system -------------------------------------------------------------------------------
Result System_Create(System** system);

class System
{
public:
    Result release();
    Result init(int32_t maxChannels, uint32_t flags, void* extraDriverData);
    Result close();
    Result update();

    Result setOutput(OutputType output);
    Result getOutput(OutputType* output);
    // The driver the offline output reports, and the speaker modes whose output it refuses
    // (bit 1 << mode; init answers OutputCreateBuffer for them).
    Result setOfflineDriver(uint32_t caps, SpeakerMode mode, uint32_t refusedModes);
    Result getDriverCaps(int32_t id, uint32_t* caps, SpeakerMode* mode);
    Result setSpeakerMode(SpeakerMode mode);
    Result getSpeakerMode(SpeakerMode* mode);
    Result setDSPBufferSize(uint32_t length, int32_t count);
    Result getDSPBufferSize(uint32_t* length, int32_t* count);
    Result setAdvancedSettings(const AdvancedSettings* settings);
    Result setSoftwareChannels(int32_t count);
    Result getSoftwareChannels(int32_t* count);
    Result getSoftwareFormat(int32_t* rate, int32_t* outputChannels);
    Result getVersion(uint32_t* version);
    Result getInitFlags(uint32_t* flags);
    Result setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                         FileSeekCallback seek, int32_t blockAlign);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DNumListeners(int32_t count);
    Result set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    Result get3DListenerAttributes(int32_t listener, Vector* position, Vector* velocity, Vector* forward,
                                   Vector* up);

    Result createSound(const char* nameOrData, uint32_t mode, const CreateSoundExInfo* info, Sound** sound);
    Result createSoundGroup(const char* name, SoundGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createDSPByType(DSPType type, DSP** dsp);
    Result playSound(int32_t channelIndex, Sound* sound, bool paused, Channel** channel);
    Result getMasterChannelGroup(ChannelGroup** group);
    Result getChannelsPlaying(int32_t* count);
    // The channel count init was given, and the handle of the play on a channel slot (null for a
    // slot not in use).
    Result getMaxChannels(int32_t* count);
    Result getChannel(int32_t index, Channel** channel);
    Result getHardwareChannels(int32_t* num2D, int32_t* num3D, int32_t* total);
    Result getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total);
    // The master bus's peak limiter (on from init: ceiling -1 dBFS, release 0.1 s): a sample
    // that would pass the ceiling lowers the gain at once to bring it there; the gain comes back
    // to 1 with the release time. Below the ceiling the mix passes unchanged.
    Result setMasterLimiter(bool enabled, float ceiling, float releaseSeconds);
    Result getMasterLimiter(bool* enabled, float* ceiling, float* releaseSeconds);
    // Output frames mixed so far (the clock of Channel::setDelay).
    Result getDSPClock(uint32_t* high, uint32_t* low);
    // Offline output: mixes frames stereo frames (48 kHz) into out (interleaved left, right).
    Result renderOffline(float* out, uint32_t frames);

    struct State;
    State* m_state = nullptr;
};

// --- sounds -------------------------------------------------------------------------------
class Sound
{
public:
    Result release();
    Result getSystemObject(System** system);
    Result getName(char* name, int32_t length);
    Result getLength(uint32_t* length, TimeUnit unit);
    Result getFormat(int32_t* channels, int32_t* rate);
    Result getOpenState(OpenState* state);
    Result getNumSubSounds(int32_t* count);
    Result getSubSound(int32_t index, Sound** sound);
    Result setSoundGroup(SoundGroup* group);
    Result getSoundGroup(SoundGroup** group);
    Result setDefaults(float frequency, float volume, float pan, int32_t priority);
    Result getDefaults(float* frequency, float* volume, float* pan, int32_t* priority);
    Result setVariations(float frequency, float volume, float pan);
    Result getVariations(float* frequency, float* volume, float* pan);
    Result set3DMinMaxDistance(float minimum, float maximum);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopPoints(uint32_t start, TimeUnit startUnit, uint32_t end, TimeUnit endUnit);
    Result getLoopPoints(uint32_t* start, TimeUnit startUnit, uint32_t* end, TimeUnit endUnit);
    Result setLoopCount(int32_t count);
    Result getNumSyncPoints(int32_t* count);
    Result getSyncPoint(int32_t index, char* name, int32_t nameLength, uint32_t* offset, TimeUnit unit);
    Result addSyncPoint(uint32_t offset, TimeUnit unit, const char* name);
    Result setUserData(void* data);
    Result getUserData(void** data);

    struct State;
    State* m_state = nullptr;
};

// --- channels -----------------------------------------------------------------------------
// Channels are slots of the system; a handle is valid from playSound until its end is
// delivered (after stop, the sound's end or a steal); afterwards calls answer InvalidHandle.
// Each play of a slot hands out another handle carrying the slot's generation, so a handle kept
// past its end never reaches the sound that plays on the slot later (handles are reused only
// after HandlesPerChannel further plays of the same slot).
//
// When every channel is taken, playSound steals the least important one: the highest priority
// number, then the least audible, then the oldest; one already ended goes first. A channel more
// important than the new sound (a lower priority number than its default) is never stolen: the
// play then fails with ChannelAlloc. The stolen channel's end callback runs inside playSound.
constexpr int32_t HandlesPerChannel = 16;

class Channel
{
public:
    Result stop();
    Result isPlaying(bool* playing);
    Result isVirtual(bool* isVirtual);
    Result getAudibility(float* audibility);
    Result getCurrentSound(Sound** sound);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result setPriority(int32_t priority);
    Result getPriority(int32_t* priority);
    Result setPosition(uint32_t position, TimeUnit unit);
    Result getPosition(uint32_t* position, TimeUnit unit);
    // type 1: start at the output clock (high, low); type 2: stop there.
    Result setDelay(int32_t type, uint32_t high, uint32_t low);
    Result getDelay(int32_t type, uint32_t* high, uint32_t* low);
    Result setMode(uint32_t mode);
    Result getMode(uint32_t* mode);
    Result setLoopPoints(uint32_t start, TimeUnit startUnit, uint32_t end, TimeUnit endUnit);
    Result setLoopCount(int32_t count);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minimum, float maximum);
    Result set3DDopplerLevel(float level);
    Result set3DOcclusion(float direct, float reverb);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result addDSP(DSP* dsp);
    Result setCallback(ChannelCallback callback);
    Result setUserData(void* data);
    Result getUserData(void** data);
    Result getIndex(int32_t* index);

    struct State;
    State* m_state = nullptr;
    uint32_t m_generation = 0;
};

class ChannelGroup
{
public:
    Result release();
    Result getName(char* name, int32_t length);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPitch(float pitch);
    Result getPitch(float* pitch);
    Result setMute(bool mute);
    Result setPaused(bool paused);
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result addDSP(DSP* dsp);
    Result getNumDSPs(int32_t* count);
    Result getDSP(int32_t index, DSP** dsp);

    struct State;
    State* m_state = nullptr;
};

class SoundGroup
{
public:
    Result release();
    Result getName(char* name, int32_t length);
    Result setMaxAudible(int32_t count);
    Result getMaxAudible(int32_t* count);
    // 0 fail, 1 mute the surplus.
    Result setMaxAudibleBehavior(int32_t behaviour);
    Result setMuteFadeSpeed(float seconds);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result getNumPlaying(int32_t* count);

    struct State;
    State* m_state = nullptr;
};

class DSP
{
public:
    Result release();
    Result getType(DSPType* type);
    Result getNumParameters(int32_t* count);
    Result setParameter(int32_t index, float value);
    Result getParameter(int32_t index, float* value);
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result remove();

    struct State;
    State* m_state = nullptr;
};

// --- event system -------------------------------------------------------------------------
// Event projects are XML files of nested groups and events (see SNV_MixerEvents.cpp for the
// format), read through the system's file callbacks. An event plays layers of bank sub-sounds
// in a channel group of its own, with up to MaxEventParameters parameters whose curves drive
// volume, pitch or a parameter of the event's DSP.
class EventSystem;
class EventProject;
class EventGroup;
class Event;
class EventParameter;
class EventCategory;
Result EventSystem_Create(EventSystem** eventSystem);

constexpr int32_t MaxEventParameters = 8;

// Event modes of the getEvent calls.
enum : uint32_t
{
    EventMode_Default = 0,
    EventMode_InfoOnly = 4,
    EventMode_CacheEventsOnly = 2,   // with Default: loaded data only (mode 10 = 8 | 2)
    EventMode_ErrorOnDisk = 8,
};

// Event properties by index.
enum : int32_t
{
    EventProperty_Priority = 11,
    EventProperty_MaxPlaybacks = 12,
    EventProperty_MaxPlaybacksBehavior = 13,   // 1 steal oldest .. 5 fail quiet
    EventProperty_Mode = 14,                   // Mode_2D or Mode_3D
    EventProperty_Rolloff = 15,                // Mode_3DLogRolloff, Mode_3DLinearRolloff or custom
    EventProperty_MinDistance = 16,            // float
    EventProperty_MaxDistance = 17,            // float
    EventProperty_OneShot = 34,
};

// Event state bits.
enum : uint32_t
{
    EventState_Ready = 1,
    EventState_Loading = 2,
    EventState_Error = 4,
    EventState_Playing = 8,
    EventState_ChannelsActive = 16,
    EventState_InfoOnly = 32,
    EventState_Starving = 64,
};

enum class EventCallbackType : int32_t
{
    SyncPoint = 0,        // data1: the sync point's name, data2: the layer
    LayerStart = 1,       // a layer's sound starts
    LayerEnd = 2,         // a layer's sound ends
    Stolen = 3,
    Finished = 4,         // every layer has ended
    LayerCreate = 6,      // data1: the layer's sub-sound index
    LayerRelease = 7,
};

// What the property-driven curves of a parameter act on.
enum class EventCurveTarget : int32_t
{
    Volume = 0,
    Pitch = 1,
    DSPParameter = 2,
};

typedef Result (*EventCallback)(Event* event, EventCallbackType type, void* data1, void* data2, void* userData);

struct EventInfo
{
    int32_t projectId;          // of the event's project
    int32_t eventId;            // project-wide
    uint32_t systemId;          // system-wide
    int32_t instancesActive;
};

class EventSystem
{
public:
    Result getSystemObject(System** system);
    Result getVersion(uint32_t* version);
    Result init(int32_t maxChannels, uint32_t flags, void* extraDriverData, uint32_t eventFlags);
    Result update();
    Result release();
    Result set3DNumListeners(int32_t count);
    Result set3DListenerAttributes(int32_t listener, const Vector* position, const Vector* velocity,
                                   const Vector* forward, const Vector* up);
    // Reads "<name>" through the file callbacks (which add the extension); FileNotFound, or
    // FileBad with getLastError naming the fault.
    Result load(const char* name, void* loadInfo, EventProject** project);
    Result getProject(const char* name, EventProject** project);
    // "project/group/.../event".
    Result getEvent(const char* path, uint32_t mode, Event** event);
    // The text of the last load's fault ("" when none).
    const char* getLastError() const;

    System* m_system = nullptr;
    struct Events;
    Events* m_events = nullptr;
};

class EventProject
{
public:
    Result release();
    Result getName(const char** name);
    Result getId(int32_t* id);
    Result getNumEvents(int32_t* count);
    Result getNumGroups(int32_t* count);
    Result getGroupByIndex(int32_t index, bool cacheEvents, EventGroup** group);
    Result getGroup(const char* name, bool cacheEvents, EventGroup** group);
    // Default (and ErrorOnDisk/CacheEventsOnly) modes need loaded data: NotLoaded otherwise.
    Result getEventByProjectID(int32_t id, uint32_t mode, Event** event);

    struct State;
    State* m_state = nullptr;
};

class EventGroup
{
public:
    Result getName(const char** name);
    Result getParentGroup(EventGroup** group);
    Result getNumGroups(int32_t* count);
    Result getGroupByIndex(int32_t index, bool cacheEvents, EventGroup** group);
    Result getGroup(const char* name, bool cacheEvents, EventGroup** group);
    Result getNumEvents(int32_t* count);
    Result getEventByIndex(int32_t index, uint32_t mode, Event** event);
    // Loads the banks of every event of the group and its subgroups (Memory when the block is
    // short: nothing of the group stays loaded then).
    Result loadEventData(int32_t resource, uint32_t mode);
    Result freeEventData(Event* event, bool waitUntilReady);

    struct State;
    State* m_state = nullptr;
};

class Event
{
public:
    Result start();
    Result stop(bool immediate);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setMute(bool mute);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result set3DAttributes(const Vector* position, const Vector* velocity, const Vector* orientation);
    Result setPropertyByIndex(int32_t index, const void* value, bool thisInstance);
    Result getPropertyByIndex(int32_t index, void* value, bool thisInstance);
    Result getParameter(const char* name, EventParameter** parameter);
    Result getParameterByIndex(int32_t index, EventParameter** parameter);
    Result getNumParameters(int32_t* count);
    // index and name may be null.
    Result getInfo(int32_t* index, const char** name, EventInfo* info);
    Result getState(uint32_t* state);
    Result getChannelGroup(ChannelGroup** group);
    Result getParentGroup(EventGroup** group);
    Result getCategory(EventCategory** category);
    Result setCallback(EventCallback callback, void* userData);

    struct State;
    State* m_state = nullptr;
};

class EventParameter
{
public:
    Result setValue(float value);
    Result getValue(float* value);
    Result setVelocity(float velocity);
    Result getVelocity(float* velocity);
    Result getRange(float* minimum, float* maximum);
    Result getInfo(int32_t* index, const char** name);
    Result keyOff();

    struct State;
    State* m_state = nullptr;
};

class EventCategory
{
public:
    Result getInfo(int32_t* index, const char** name);

    struct State;
    State* m_state = nullptr;
};

// The network side of the event system opens no socket: it only reports that it runs.
Result NetEventSystem_GetVersion(uint32_t* version);
Result NetEventSystem_Init(EventSystem* eventSystem, uint16_t port);
Result NetEventSystem_Update();
Result NetEventSystem_Shutdown();
bool NetEventSystem_IsRunning();
// Calls made to the four functions above since the program started.
uint32_t NetEventSystem_GetCallCount();
}  // namespace SNV::Mixer
