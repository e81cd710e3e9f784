#pragma once
// The pool of playable sounds (samples and streams) and the sample files their properties name:
// each file is loaded once, asynchronously and with a bound on concurrent loads, shared between
// every definition naming it, and freed when none does. Main thread only.

#include <cstdint>

#include "Maths/MA_Vector.h"
#include "Sound/SNV_Mixer.h"

namespace SNV
{
class Sample;
class Sound;
class SoundCategory;
class SoundProperties;
class Stream;

class SoundSystem
{
public:
    static constexpr int32_t MaxSampleData = 256;
    static constexpr int32_t MaxReferences = 16;

    // A sample file's record.
    struct SampleData
    {
        struct Reference
        {
            SoundProperties* properties;
            void* definition;
        };
        uint32_t referenceCount;
        Reference references[MaxReferences];
        uint32_t size;
        uint32_t request;
        uint32_t nameHash;
        char fileName[96];
        uint8_t* data;
        uint32_t loading;
    };

    // The filter system's answer for a sound: the chain group at a position for the filter ids,
    // or null.
    typedef Mixer::ChannelGroup* (*FilterChainLookup)(const maVector3D& position, const uint32_t* ids, int32_t count);

    static void Startup(uint32_t sampleLimit, uint32_t streamLimit);
    static void Shutdown();
    static void Update();
    static Sample* CreateSample(SoundProperties* properties);
    static Stream* CreateStream(SoundProperties* properties);
    static void LoadSoundProperties(SoundProperties* properties);
    static void UnloadSoundProperties(SoundProperties* properties);

    static int32_t GetSampleCount();
    static int32_t GetStreamCount();
    static int32_t GetSoundCount();
    static Sound* GetSound(int32_t index);
    static int32_t GetPendingLoadCount();
    // Sample files waiting for their read to start (it starts in an update, within the limit).
    static int32_t GetQueuedLoadCount();
    static int32_t GetSampleDataCount();
    static SampleData* FindSampleData(const char* fileName);
    static int32_t GetEffectCount() { return 0; }

    static void RealTimeUpdateProperties(SoundProperties* properties);
    static void RealTimeUpdateCategory(SoundCategory* category);

    // Direct occlusion of a 3-D sound of these properties at a position, from listener 0.
    static float OcclusionAt(const SoundProperties* properties, const maVector3D& position);

    static void SetFilterChainLookup(FilterChainLookup lookup);
    static FilterChainLookup GetFilterChainLookup();
    // Installs the sound system's steps into the module's start-up, update and shutdown.
    static void InstallHooks();
};
}  // namespace SNV
