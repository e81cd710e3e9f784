#pragma once
// The spine of the sound module: starts the mixer from a configuration record, routes the
// mixer's file access into the engine's file system, keeps eight 3-D listeners and runs the
// module's per-frame update. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Sound/SNV_Mixer.h"

namespace SNV
{
class Configuration;

constexpr int32_t MaxListeners = 8;
constexpr int32_t StreamPoolCount = 28;

// The steps of the module that later parts fill in; every one may be null.
struct SystemHooks
{
    void (*effectsStartup)(uint32_t maxEffects) = nullptr;
    void (*effectsShutdown)() = nullptr;
    void (*effectsUpdate)() = nullptr;
    void (*filtersStartup)(int32_t chains, int32_t geometry, uint32_t maxFilters) = nullptr;
    void (*filtersShutdown)() = nullptr;
    void (*filtersUpdate)() = nullptr;
    void (*soundsStartup)(uint32_t maxSamples, uint32_t maxStreams) = nullptr;
    void (*soundsShutdown)() = nullptr;
    void (*soundsUpdate)() = nullptr;
    void (*projectsClear)() = nullptr;
    void (*projectUnload)(int32_t slot) = nullptr;
};

// Where the mixer sends its output, and what the platform is taken to be (tests use the offline
// output with a driver of their choice, and a failing allocator).
struct OutputOptions
{
    Mixer::OutputType output = Mixer::OutputType::Sdl;
    uint32_t offlineCaps = 0;
    Mixer::SpeakerMode offlineMode = Mixer::SpeakerMode::Stereo;
    uint32_t offlineRefusedModes = 0;
    void* (*allocate)(size_t bytes) = nullptr;   // null: the engine's current pool
    void (*free)(void* block) = nullptr;
    // Sample and stream loads finish in the update that asks for them (offline mixing: the mix
    // must not follow the reader thread's timing).
    bool waitForLoads = false;
};

class System
{
public:
    static bool Startup(Configuration* configuration);
    static void Shutdown();
    static void Update();
    static void Set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);

    static void EnableListener(int32_t id, bool enabled);
    static bool IsListenerEnabled(int32_t id);
    static const maVector3D& GetListenerPosition(int32_t id);
    static const maVector3D& GetListenerForward(int32_t id);
    static const maVector3D& GetListenerUp(int32_t id);
    static const maVector3D& GetListenerVelocity(int32_t id);
    static void SetListener3DAttributes(int32_t id, const maVector3D& position, const maVector3D& velocity);
    static void SetListenerOrientation(int32_t id, const maVector3D& forward, const maVector3D& up);

    static Mixer::System* GetSystem();
    static Mixer::EventSystem* GetEventSystem();
    // Told of the mixer just before it is released (shut down or restarted): what holds its sounds
    // or channels outside the module lets go of them. Adding one twice keeps one; at most eight.
    static void AddMixerReleaseListener(void (*listener)(Mixer::System* mixer));
    static void RemoveMixerReleaseListener(void (*listener)(Mixer::System* mixer));
    static Mixer::ChannelGroup* GetMasterChannelGroup();
    static int32_t GetStreamPoolId();
    static Configuration* GetConfiguration();

    // Event projects in four slots (SNV_Projects.cpp).
    static void LoadProject(int32_t slot, const char* fileName);
    static void UnloadProject(int32_t slot);
    static void ClearProjects();
    static uint32_t GetProjectEventCount(int32_t slot);
    static Mixer::EventProject* GetProject(int32_t slot);
    static void LoadProjectData(int32_t slot);
    static void FreeProjectData(int32_t slot);
    static void LoadGroupData(int32_t slot, const char* groupPath);
    static void FreeGroupData(int32_t slot, const char* groupPath);
    static int32_t GetEventID(const char* eventPath);
    static int32_t GetProjectIndex(const char* eventPath);
    static Mixer::Event* GetEvent(int32_t slot, int32_t eventId);
    static Mixer::Event* GetEventInfo(int32_t slot, int32_t eventId);

    static void SetHooks(const SystemHooks& hooks);
    static const SystemHooks& GetHooks();
    static void SetOutputOptions(const OutputOptions& options);
    static bool WaitsForLoads();
    // Polls done(context) until it answers true; false when 10 s passed first.
    static bool WaitUntil(bool (*done)(void* context), void* context);

    // The file callbacks handed to the mixer.
    static Mixer::Result FileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData);
    static Mixer::Result FileClose(void* handle, void* userData);
    static Mixer::Result FileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead,
                                  void* userData);
    static Mixer::Result FileSeek(void* handle, uint32_t position, void* userData);
};
}  // namespace SNV
