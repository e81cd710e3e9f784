// Start-up, shutdown, the per-frame update, listeners and file callbacks of the sound module.
#include "Sound/SNV_System.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <thread>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Stream.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Diagnostics.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"

namespace SNV
{
namespace
{
// The defaults are a disabled listener at the origin. FMOD expects forward and up to be unit
// vectors at right angles, as these are.
struct ListenerState
{
    bool enabled = false;
    maVector3D position{0.0f, 0.0f, 0.0f};
    maVector3D velocity{0.0f, 0.0f, 0.0f};
    maVector3D forward{0.0f, 0.0f, 1.0f};
    maVector3D up{0.0f, 1.0f, 0.0f};
};

// The low-level system and the master group come from the event system, so they are cleared along
// with it and not released on their own.
struct ModuleState
{
    Mixer::System* system = nullptr;
    Mixer::EventSystem* eventSystem = nullptr;
    Mixer::ChannelGroup* master = nullptr;
    Configuration* configuration = nullptr;
    void* block = nullptr;
    // Fixed at start-up together with the block, so later changes to the output options cannot
    // pair the block with another free function.
    void (*freeBlock)(void*) = nullptr;
    // Zero means no pool. A repeated Startup keeps the pool, and only Shutdown destroys it.
    int32_t streamPoolId = 0;
    ListenerState listeners[MaxListeners];
    SystemHooks hooks;
    // The allocator and the output settings are read at start-up, so changing them later waits for
    // the next one. waitForLoads is read at each query and acts at once.
    OutputOptions output;
};

ModuleState s_module;
// The listener getters return a reference to this for an invalid id, so it has to outlive the
// call.
const maVector3D s_zeroVector{0.0f, 0.0f, 0.0f};

// One occurrence counter per warning site.
int32_t s_speakerFallbackCount = 0;
// Indexed by the ListenerCall values, so a new call needs a larger array here and a new name
// below.
int32_t s_invalidListenerCounts[8] = {};

// These values index both the counters and the names, so their order must match
// k_listenerCallNames: 0 is EnableListener, 7 is SetListenerOrientation.
enum
{
    ListenerCall_Enable,
    ListenerCall_IsEnabled,
    ListenerCall_GetPosition,
    ListenerCall_GetForward,
    ListenerCall_GetUp,
    ListenerCall_GetVelocity,
    ListenerCall_Set3DAttributes,
    ListenerCall_SetOrientation,
};

const char* const k_listenerCallNames[8] = {"EnableListener",      "IsListenerEnabled",   "GetListenerPosition",
                                            "GetListenerForward",  "GetListenerUp",       "GetListenerVelocity",
                                            "SetListener3DAttributes", "SetListenerOrientation"};

// Every public listener function passes through here before it touches the array. The call value
// only picks the name and the counter for the warning.
bool systemListenerValid(int32_t id, int32_t call)
{
    if (id >= 0 && id < MaxListeners)
        return true;
    crLog_WarningRepeated(++s_invalidListenerCounts[call], "Call to %s passed invalid listener id <%i>.",
                          k_listenerCallNames[call], id);
    return false;
}

void systemResetListeners()
{
    for (ListenerState& listener : s_module.listeners)
        listener = ListenerState();
}

Mixer::Vector systemToMixer(const maVector3D& v)
{
    return {v.x, v.y, v.z};
}

using MixerReleaseListener = void (*)(Mixer::System* mixer);
// A null entry is a free slot, and gaps may lie between used ones. The table is outside
// ModuleState and stays filled across a shutdown.
MixerReleaseListener s_mixerReleaseListeners[8] = {};

// Releases the mixer and its block (the stream pool stays).
void systemReleaseMixer()
{
    // Each part is tested before it is let go, so this does nothing on a first Startup or a second
    // Shutdown.
    if (s_module.eventSystem != nullptr)
    {
        // The listeners run while the system is still valid, their last chance to release what
        // they made through it.
        for (MixerReleaseListener listener : s_mixerReleaseListeners)
            if (listener != nullptr)
                listener(s_module.system);
        SNV_CHECK(s_module.eventSystem->release());
        s_module.eventSystem = nullptr;
        s_module.system = nullptr;
        s_module.master = nullptr;
    }
    // Startup calls this before it stores the new configuration, so the setting tested belongs to
    // the run that is ending.
    if (s_module.configuration != nullptr && s_module.configuration->NetworkEnabled)
        SNV_CHECK(Mixer::NetEventSystem_Shutdown());
    if (s_module.block != nullptr)
    {
        // Everything made through the mixer went with its system; what is left is reported.
        SNV_CHECK(Mixer::Memory_Initialize(nullptr, 0, 0));
        // Comes after the event system's release, because the mixer's own objects live inside this
        // block.
        s_module.freeBlock(s_module.block);
        s_module.block = nullptr;
    }
}

// The default allocator. It returns null when memory runs out instead of throwing, and Startup
// tests for null.
void* systemAllocate(size_t bytes)
{
    return ::operator new(bytes, std::nothrow);
}

void systemFree(void* block)
{
    ::operator delete(block);
}
}  // namespace

// Brings the mixer up in the order FMOD needs, then starts the parts that use it through the
// hooks, so hooks and output options must be set beforehand. The configuration is kept by pointer
// and must live until Shutdown. A false result can also come from the last line: the module is
// then running, but one of the noted calls failed.
bool System::Startup(Configuration* configuration)
{
    if (configuration == nullptr)
    {
        crLog_Error("SNV::System::Startup - no configuration");
        return false;
    }
    // A start-up over a running module first lets go of its mixer (its stream pool is kept).
    systemReleaseMixer();

    // 1.
    s_module.configuration = configuration;
    systemResetListeners();
    if (s_module.hooks.projectsClear != nullptr)
        s_module.hooks.projectsClear();

    // 2.
    if (!(configuration->m_audibilityThreshold > 0.0f))
        crLog_Fatal("Invalid audibility threshold!");
    if (configuration->m_virtualisationThreshold < 0.0f)
        crLog_Fatal("Invalid virtualisation volume threshold!");
    // The sound system starts a read only while fewer than this many run, so 0 would leave every
    // sample queued.
    if (configuration->m_loadLimit == 0)
        crLog_Fatal("Invalid maximum number of load streams!");

    // 3.
    const size_t bytes = size_t(configuration->MemoryPoolSize) * 1048576u;
    // Each function falls back to its default separately, so a caller who sets one must set the
    // other, or the block is freed by the wrong partner.
    void* (*allocate)(size_t) = s_module.output.allocate != nullptr ? s_module.output.allocate : systemAllocate;
    s_module.freeBlock = s_module.output.free != nullptr ? s_module.output.free : systemFree;
    // The pool size is in mebibytes: 32 asks for 33554432 bytes in one piece. The mixer gets no
    // memory beyond this block.
    s_module.block = allocate(bytes);
    if (s_module.block == nullptr)
    {
        crLog_Error("Failed to allocate %d bytes of memory\n", int32_t(bytes));
        return false;
    }

    // 4.
    bool ok = SNV_CHECK(Mixer::Memory_Initialize(s_module.block, uint32_t(bytes), 0x100000)) == Mixer::Result::Ok;
    // The memory must be handed over before this, as FMOD takes its pool only ahead of every other
    // call. On failure the block stays held until the next Startup or Shutdown releases it.
    if (SNV_CHECK(Mixer::EventSystem_Create(&s_module.eventSystem)) != Mixer::Result::Ok)
    {
        s_module.eventSystem = nullptr;
        return false;
    }
    // The old value of ok stands last, so the call is made even after an earlier failure.
    ok = SNV_CHECK(s_module.eventSystem->getSystemObject(&s_module.system)) == Mixer::Result::Ok && ok;
    if (s_module.system == nullptr)
        return false;
    // Output, speaker mode, buffer size and software channels can only be chosen before init,
    // which is why they all come first.
    s_module.system->setOutput(s_module.output.output);
    s_module.system->setOfflineDriver(s_module.output.offlineCaps, s_module.output.offlineMode,
                                      s_module.output.offlineRefusedModes);
    uint32_t eventVersion = 0;
    // Stays 0 in the trace when networking is off.
    uint32_t netVersion = 0;
    uint32_t systemVersion = 0;
    SNV_CHECK(s_module.eventSystem->getVersion(&eventVersion));
    if (configuration->NetworkEnabled)
        SNV_CHECK(Mixer::NetEventSystem_GetVersion(&netVersion));
    SNV_CHECK(s_module.system->getVersion(&systemVersion));
    crLog_Trace("audio", "FMOD Versions: EventSystem %x, Network %x, System %x.", eventVersion, netVersion,
                systemVersion);

    // 5.
    if (eventVersion != Mixer::Version)
    {
        crLog_Fatal("\n%s(%d): Error: FMOD event system version mismatch, linked: %x, compiled: %x\n", __FILE__,
                    __LINE__, eventVersion, Mixer::Version);
        return false;
    }

    // 6.
    uint32_t caps = 0;
    // Used if the driver cannot be asked for its own mode.
    Mixer::SpeakerMode speakerMode = Mixer::SpeakerMode::Stereo;
    ok = SNV_CHECK(s_module.system->getDriverCaps(0, &caps, &speakerMode)) == Mixer::Result::Ok && ok;
    ok = SNV_CHECK(s_module.system->setSpeakerMode(speakerMode)) == Mixer::Result::Ok && ok;
    // Emulated output needs a longer buffer to play without gaps. At 48000 Hz, 1024 samples last
    // about 21.3 ms, so ten of them hold about 213 ms.
    if (caps & Mixer::DriverCaps_Emulated)
        SNV_CHECK(s_module.system->setDSPBufferSize(1024, 10));

    // 7.
    Mixer::AdvancedSettings advanced = {};
    advanced.cbSize = int32_t(sizeof(advanced));
    advanced.virtualVolumeThreshold = configuration->m_virtualisationThreshold;
    SNV_CHECK(s_module.system->setAdvancedSettings(&advanced));
    // The number of voices mixed at once. The larger number given to init counts virtual ones too,
    // which FMOD tracks but does not mix.
    SNV_CHECK(s_module.system->setSoftwareChannels(int32_t(configuration->MaxSoftwareChannels)));

    // 8.
    const uint32_t flags = configuration->NetworkEnabled ? 0x2Bu : 0x0Bu;
    Mixer::Result result =
        s_module.eventSystem->init(int32_t(configuration->MaxVirtualChannels), flags, nullptr, 0);
    // The output could not make its buffer with the driver's speaker mode. It is tried once more
    // in stereo and with other flags.
    if (result == Mixer::Result::OutputCreateBuffer)
    {
        crLog_WarningRepeated(++s_speakerFallbackCount,
                              "Could not initialise FMOD with selected speaker setting! Setting to Mono.\n");
        SNV_CHECK(s_module.system->setSpeakerMode(Mixer::SpeakerMode::Stereo));
        SNV_CHECK(s_module.eventSystem->init(int32_t(configuration->MaxVirtualChannels), 0x83, nullptr, 0));
    }
    else if (result != Mixer::Result::Ok)
    {
        // The result is reported only here, so that the case handled by the second attempt does
        // not show up as an error.
        SNV_CHECK(result);
        crLog_Error("Failed to initialise FMOD! Sonvari has been shutdown!");
        // The shutdown hooks run although their start-up hooks have not, so they must cope with
        // that. SoundSystem::Shutdown does: its lists are empty and its pools null.
        Shutdown();
        return false;
    }

    // 9.
    crLog_Trace("audio", "FMOD speaker mode set to <%s>.", GetSpeakerModeStatistics().c_str());
    uint32_t length = 0;
    int32_t count = 0;
    int32_t rate = 0;
    SNV_CHECK(s_module.system->getDSPBufferSize(&length, &count));
    SNV_CHECK(s_module.system->getSoftwareFormat(&rate, nullptr));
    // Milliseconds in one block: 1024 samples at 48000 Hz give 21.33. A rate of 0 gives 0 instead
    // of a division by zero.
    const float block = rate > 0 ? float(length) * 1000.0f / float(rate) : 0.0f;
    crLog_Trace("audio", "FMOD Mixer blocksize        = %.02f ms\n", double(block));
    crLog_Trace("audio", "FMOD Mixer Total buffersize = %.02f ms\n", double(float(count) * block));
    // Four blocks of 21.33 ms make a total of 85.33 ms and an average latency of (4 - 1.5) * 21.33
    // = 53.33 ms.
    crLog_Trace("audio", "FMOD Mixer Average Latency  = %.02f ms\n", double((float(count) - 1.5f) * block));

    // 10.
    s_module.master = nullptr;
    SNV_CHECK(s_module.system->getMasterChannelGroup(&s_module.master));
    // From here on the mixer opens and reads its files through the four callbacks at the end.
    SNV_CHECK(s_module.system->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, 2048));
    if (configuration->NetworkEnabled)
        SNV_CHECK(Mixer::NetEventSystem_Init(s_module.eventSystem, 0));

    // 11.
    if (s_module.streamPoolId == 0)
    {
        // A pool kept from an earlier start-up keeps the buffer size it was made with, whatever
        // this configuration says.
        s_module.streamPoolId = fiAsyncStreamManager_CreateStreams(StreamPoolCount, configuration->StreamBufferSize);
        if (s_module.streamPoolId == 0)
            crLog_Fatal("Failed to receive SoundSystem stream pool id.");
    }

    // 12.
    ResetResourceCounts();
    // Effects, then filters, then sounds. Shutdown takes them down the other way round. The
    // resource counts are reset before this, so whatever the hooks make is counted from zero.
    if (s_module.hooks.effectsStartup != nullptr)
        s_module.hooks.effectsStartup(configuration->MaxEffects);
    if (s_module.hooks.filtersStartup != nullptr)
        s_module.hooks.filtersStartup(32, 32, configuration->MaxFilters);
    if (s_module.hooks.soundsStartup != nullptr)
        s_module.hooks.soundsStartup(configuration->MaxSamples, configuration->MaxStreams);

    // 13.
    return ok;
}

// All hooks run before the mixer is released, since what they take down was made through it.
// Pointers and ids are cleared on the way, so the module's own steps do nothing when called again.
void System::Shutdown()
{
    if (s_module.hooks.soundsShutdown != nullptr)
        s_module.hooks.soundsShutdown();
    if (s_module.hooks.filtersShutdown != nullptr)
        s_module.hooks.filtersShutdown();
    if (s_module.hooks.effectsShutdown != nullptr)
        s_module.hooks.effectsShutdown();
    systemResetListeners();
    if (s_module.hooks.projectUnload != nullptr)
    {
        // All four slots are unloaded without asking whether they are in use, so the hook must
        // accept an empty one.
        for (int32_t slot = 0; slot < 4; ++slot)
            s_module.hooks.projectUnload(slot);
    }
    systemReleaseMixer();
    if (s_module.streamPoolId != 0)
    {
        // Destroyed after the mixer, so that no stream of the mixer outlives the pool.
        fiAsyncStreamManager_DestroyGroup(s_module.streamPoolId);
        s_module.streamPoolId = 0;
    }
    // The record belongs to the caller and may go away once the module is down.
    s_module.configuration = nullptr;
}

// Listeners come first and the mixer's own update last, so that it acts on everything the
// listeners and hooks changed in this frame. Without an event system nothing runs, not even the
// hooks.
void System::Update()
{
    if (s_module.eventSystem == nullptr)
        return;
    for (int32_t i = 0; i < MaxListeners; ++i)
    {
        const ListenerState& listener = s_module.listeners[i];
        // The mixer keeps the last attributes it was given for a listener that has since been
        // disabled.
        if (!listener.enabled)
            continue;
        const Mixer::Vector position = systemToMixer(listener.position);
        const Mixer::Vector velocity = systemToMixer(listener.velocity);
        const Mixer::Vector forward = systemToMixer(listener.forward);
        const Mixer::Vector up = systemToMixer(listener.up);
        SNV_CHECK(s_module.eventSystem->set3DListenerAttributes(i, &position, &velocity, &forward, &up));
    }
    if (s_module.hooks.filtersUpdate != nullptr)
        s_module.hooks.filtersUpdate();
    if (s_module.hooks.soundsUpdate != nullptr)
        s_module.hooks.soundsUpdate();
    if (s_module.hooks.effectsUpdate != nullptr)
        s_module.hooks.effectsUpdate();
    SNV_CHECK(s_module.eventSystem->update());
    if (s_module.configuration != nullptr && s_module.configuration->NetworkEnabled)
        SNV_CHECK(Mixer::NetEventSystem_Update());
}

// Each factor is held to the range 0 to 1, so 2.5 acts as 1. Nothing is stored: a call before
// Startup has no effect, and a new Startup needs the call again.
void System::Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (s_module.system == nullptr)
        return;
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    SNV_CHECK(s_module.system->set3DSettings(clamp01(dopplerScale), clamp01(distanceFactor), clamp01(rolloffScale)));
}

// Only the stored flag changes. The mixer hears of it at the next Update.
void System::EnableListener(int32_t id, bool enabled)
{
    if (systemListenerValid(id, ListenerCall_Enable))
        s_module.listeners[id].enabled = enabled;
}

bool System::IsListenerEnabled(int32_t id)
{
    return systemListenerValid(id, ListenerCall_IsEnabled) && s_module.listeners[id].enabled;
}

// The reference is to the live state, so the value changes with the next SetListener3DAttributes.
// Copy it to keep it.
const maVector3D& System::GetListenerPosition(int32_t id)
{
    return systemListenerValid(id, ListenerCall_GetPosition) ? s_module.listeners[id].position : s_zeroVector;
}

const maVector3D& System::GetListenerForward(int32_t id)
{
    return systemListenerValid(id, ListenerCall_GetForward) ? s_module.listeners[id].forward : s_zeroVector;
}

const maVector3D& System::GetListenerUp(int32_t id)
{
    return systemListenerValid(id, ListenerCall_GetUp) ? s_module.listeners[id].up : s_zeroVector;
}

const maVector3D& System::GetListenerVelocity(int32_t id)
{
    return systemListenerValid(id, ListenerCall_GetVelocity) ? s_module.listeners[id].velocity : s_zeroVector;
}

// Stored at once, so OcclusionAt sees the new position straight away, while the mixer gets it at
// the next Update and only if the listener is enabled.
void System::SetListener3DAttributes(int32_t id, const maVector3D& position, const maVector3D& velocity)
{
    if (!systemListenerValid(id, ListenerCall_Set3DAttributes))
        return;
    s_module.listeners[id].position = position;
    s_module.listeners[id].velocity = velocity;
}

// The vectors are stored as given, without normalising, so the caller must pass unit vectors at
// right angles.
void System::SetListenerOrientation(int32_t id, const maVector3D& forward, const maVector3D& up)
{
    if (!systemListenerValid(id, ListenerCall_SetOrientation))
        return;
    s_module.listeners[id].forward = forward;
    s_module.listeners[id].up = up;
}

// Adding a listener twice keeps one entry. The whole table is searched before a free slot is used,
// because the listener may sit behind a gap left by a removal.
void System::AddMixerReleaseListener(void (*listener)(Mixer::System* mixer))
{
    MixerReleaseListener* free = nullptr;
    for (MixerReleaseListener& slot : s_mixerReleaseListeners)
    {
        if (slot == listener)
            return;
        if (slot == nullptr && free == nullptr)
            free = &slot;
    }
    if (free != nullptr)
        *free = listener;
    else
        crLog_Error("SNV::System::AddMixerReleaseListener - no room for another listener");
}

// The other entries stay where they are. A listener that was never added is ignored.
void System::RemoveMixerReleaseListener(void (*listener)(Mixer::System* mixer))
{
    for (MixerReleaseListener& slot : s_mixerReleaseListeners)
        if (slot == listener)
            slot = nullptr;
}

// Null before Startup and after Shutdown, so callers have to test it.
Mixer::System* System::GetSystem()
{
    return s_module.system;
}

Mixer::EventSystem* System::GetEventSystem()
{
    return s_module.eventSystem;
}

Mixer::ChannelGroup* System::GetMasterChannelGroup()
{
    return s_module.master;
}

int32_t System::GetStreamPoolId()
{
    return s_module.streamPoolId;
}

// Null once the module is down. The sound system then treats its load limit as 0.
Configuration* System::GetConfiguration()
{
    return s_module.configuration;
}

// Replaces the whole set. A part that owns only some hooks should start from GetHooks, or it drops
// the others.
void System::SetHooks(const SystemHooks& hooks)
{
    s_module.hooks = hooks;
}

const SystemHooks& System::GetHooks()
{
    return s_module.hooks;
}

void System::SetOutputOptions(const OutputOptions& options)
{
    s_module.output = options;
}

bool System::WaitsForLoads()
{
    return s_module.output.waitForLoads;
}

// Blocks the calling thread, so the condition must be able to come true without that thread's
// help. The first test comes before any sleep, so a condition already met returns at once.
bool System::WaitUntil(bool (*done)(void* context), void* context)
{
    // An offline mix waits for its data however loaded the machine is: a load given up on
    // would start its sound at another frame of the mix.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done(context))
    {
        // Looked at only after the condition has failed, so work that finishes just past the limit
        // still counts as done.
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Joins media path, name and extension: "Audio/" and "theme" open "Audio/theme.w32". No separator
// is added, so the media path must end in one. Without a configuration the name is used alone.
Mixer::Result System::FileOpen(const char* name, uint32_t* fileSize, void** handle, void**)
{
    char path[1024] = {};
    const char* mediaPath = s_module.configuration != nullptr ? s_module.configuration->m_mediaPath : "";
    crCStr_Append(path, sizeof(path), mediaPath);
    crCStr_Append(path, sizeof(path), name);
    crCStr_Append(path, sizeof(path), ".w32");
    fiHandle* file = fiOpen(path, fiOpen_Existing, fiKind_Read);
    if (file == nullptr)
        return Mixer::Result::FileNotFound;
    *handle = file;
    *fileSize = uint32_t(fiGetSize(file));
    return Mixer::Result::Ok;
}

Mixer::Result System::FileClose(void* handle, void*)
{
    fiClose(static_cast<fiHandle*>(handle));
    return Mixer::Result::Ok;
}

Mixer::Result System::FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void*)
{
    const size_t got = fiRead(static_cast<fiHandle*>(handle), buffer, sizeBytes);
    *bytesRead = uint32_t(got);
    // A short read is reported as the end of the file, along with the true number of bytes: asking
    // for 4096 with 1000 left gives 1000 and FileEof.
    return got == sizeBytes ? Mixer::Result::Ok : Mixer::Result::FileEof;
}

Mixer::Result System::FileSeek(void* handle, uint32_t position, void*)
{
    // Positions count from the start of the file. Any result of fiSeek other than 0 is taken as a
    // failure.
    return fiSeek(static_cast<fiHandle*>(handle), int64_t(position), SEEK_SET) != 0 ? Mixer::Result::FileCouldNotSeek
                                                                                   : Mixer::Result::Ok;
}
}  // namespace SNV
