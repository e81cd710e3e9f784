#pragma once
// The game's sound manager: reference-counted sound pools, the five category volumes and pause
// flags with their fade, the listener from the main camera, and the level's sound managers
// (made at level start-up, updated in a fixed order, deleted at shutdown). One instance for the
// run, made by the sound focus object once the sound module is up. Main thread only.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Sound/SO_LevelManagers.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

namespace SNV
{
class Filter;
class Sample;
class Sound;
class SoundProperties;
namespace Mixer
{
class DSP;
}
} // namespace SNV
class soFrontendSoundManager;
class soGameSettings;

enum soSoundPool : int32_t
{
    soSoundPool_Common = 0,
    soSoundPool_FrontEnd = 1,
    soSoundPool_InGame = 2,
    soSoundPool_Count = 3,
};

enum soSoundCategory : int32_t
{
    soSoundCategory_Effects = 0,
    soSoundCategory_Interface = 1,
    soSoundCategory_Music = 2,
    soSoundCategory_Speech = 3,
    soSoundCategory_Banter = 4,
    soSoundCategory_Count = 5,
};

// What the level's effect sounds take each update: the effects category's volume and pause and
// the frequency scale of the game sound manager (1, 1, playing without one).
struct soEffectContext
{
    float volume = 1.0f;
    float frequency = 1.0f;
    bool paused = false;

    static soEffectContext Read();
    void Apply(SNV::Sound* sound) const;
};

// Holds the game's sound memory pool for a scope.
class soSoundMemoryScope
{
public:
    soSoundMemoryScope();
    ~soSoundMemoryScope();
    soSoundMemoryScope(const soSoundMemoryScope&) = delete;
    soSoundMemoryScope& operator=(const soSoundMemoryScope&) = delete;
};

class soSoundManager : public crSingleton<soSoundManager>
{
public:
    static constexpr const char* SettingsPath = "Global/Sound/GameSettings";
    static constexpr const char* GroundReverbPath = "Global/Sound/Filters/GroundReverb";
    static constexpr const char* TeletypePath = "global/sound/interface/teletype";

    // What StartSample sets on a sample, in this order.
    struct SampleAttributes
    {
        maVector3D position;
        maVector3D velocity;
        float volume;
        float frequency;
        int32_t paused;
    };

    // An entry of a pool: sound properties (kind 1) or an event path (kind 2).
    struct PoolEntry
    {
        SNV::SoundProperties* properties = nullptr;
        crString path;
        uint32_t references = 0;
        int32_t kind = 0;
    };
    enum : int32_t
    {
        Entry_Empty = 0,
        Entry_Properties = 1,
        Entry_EventPath = 2,
    };

    // Fatal without the game sound settings.
    soSoundManager();
    ~soSoundManager() override;

    // ---- Lookups ----
    static SNV::SoundProperties* FindSoundProperties(const char* path);
    static SNV::Filter* FindFilter(const char* path);
    // Sample files still loading or waiting for their read.
    static bool IsLoadingSounds();

    // ---- Pools ----
    void RegisterSoundProperties(SNV::SoundProperties* properties, int32_t pool);
    void UnregisterSoundProperties(SNV::SoundProperties* properties, int32_t pool);
    bool IsSoundPropertiesRegistered(const SNV::SoundProperties* properties, int32_t pool) const;
    // The path's text is copied into the entry.
    void RegisterEventPath(const char* path, int32_t pool);
    void UnregisterEventPath(const char* path, int32_t pool);
    void SetPoolLocked(int32_t pool, bool locked);
    bool IsPoolLocked(int32_t pool) const;
    void ClearPool(int32_t pool);
    static const char* GetPoolName(int32_t pool);
    uint32_t GetPoolCount(int32_t pool) const;
    uint32_t GetPoolCapacity(int32_t pool) const;
    // The index-th entry of a pool; null past its count.
    const PoolEntry* GetPoolEntry(int32_t pool, uint32_t index) const;
    // The sound module's live sounds whose definition a pool holds, in the module's order.
    std::vector<SNV::Sound*> GetPooledSounds() const;
    // The group an event path names: between its first and last '/', after a single '/', or the
    // whole path without one; "" when that is empty.
    static crString GetEventGroup(const char* path);

    // ---- Volumes and pauses ----
    void SetCategoryVolume(int32_t category, float volume);
    float GetCategoryVolume(int32_t category) const;
    void SetCategoryPaused(int32_t category, bool paused);
    bool IsCategoryPaused(int32_t category) const;
    // Categories 0 (unless effects are held paused), 2, 3 and 4; never 1.
    void SetAllCategoriesPaused(bool paused);
    // True: the mix factors alone; false: times the profile's sliders (an error without one).
    void ApplyProfileVolumes(bool settingsOnly);
    void BeginFadeIn();
    void BeginFadeOut();
    float GetFadeLevel() const { return m_fadeLevel; }
    float GetFadeTarget() const { return m_fadeTarget; }
    float GetFadeRate() const { return m_fadeRate; }
    // The HUD's training messages hold category 0 paused while set.
    static void SetEffectsHeldPaused(bool held);
    static bool AreEffectsHeldPaused();

    // ---- Life cycle and frame ----
    void StartupLevel();
    void RegisterLevelEventPaths();
    void RegisterProjectileCallbacks();
    void ResetLevel();
    void ShutdownLevel();
    void LeaveFrontEndPhases();
    void Update();
    void UpdateLevelManagers(float timeStep);
    static void StartSample(SNV::Sample* sample, SampleAttributes attributes);

    // ---- Accessors ----
    soFrontendSoundManager* GetFrontendSoundManager() const { return m_frontend; }
    const soGameSettings* GetGameSettings() const { return m_settings; }
    float GetFrequencyScale() const { return m_frequencyScale; }
    const maVector3D& GetListenerPosition() const { return m_listenerPosition; }
    const maVector3D& GetListenerVelocity() const { return m_listenerVelocity; }
    const maVector3D& GetListenerUp() const { return m_listenerUp; }
    const maVector3D& GetListenerForward() const { return m_listenerForward; }
    SNV::Filter* GetGroundReverbFilter() const { return m_groundReverb; }
    SNV::Mixer::DSP* GetGroundReverbDSP() const { return m_groundReverbDSP; }
    SNV::SoundProperties* GetTeletypeProperties() const { return m_teletype; }
    // The HUD's altitude-warning sample while it lives (the HUD makes and plays it; the frame
    // update follows it and lets it go).
    SNV::Sample* GetAltitudeWarning() const { return m_altitudeWarning; }
    void SetAltitudeWarning(SNV::Sample* sample) { m_altitudeWarning = sample; }
    void ReleaseAltitudeWarning();
    bool IsAudioTraceOn() const { return m_audioTrace; }
    // A category's mix factor, and the profile's slider of it (1 without a profile).
    float MixOf(int32_t category) const;
    float SliderOf(int32_t category) const;

private:
    PoolEntry* FindEntry(int32_t pool, const SNV::SoundProperties* properties);
    PoolEntry* FindEntry(int32_t pool, const char* path);
    // A new entry of the pool holding one reference, or null: an entry already there (found) gets
    // a reference more; a full pool reports its limit.
    PoolEntry* NewEntry(int32_t pool, PoolEntry* found);
    bool WarnIfLocked(int32_t pool, const char* format, const char* name, bool repeated);

    soFrontendSoundManager* m_frontend = nullptr;
    float m_frequencyScale = 1.0f;
    bool m_categoryPaused[soSoundCategory_Count] = {};
    float m_categoryVolume[soSoundCategory_Count] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    bool m_poolLocked[soSoundPool_Count] = {true, true, true};
    uint32_t m_poolCount[soSoundPool_Count] = {};
    uint32_t m_poolCapacity[soSoundPool_Count] = {4, 16, 256};
    PoolEntry* m_pools[soSoundPool_Count] = {};
    maVector3D m_listenerUp{0.0f, 0.0f, 1.0f};
    maVector3D m_listenerForward{0.0f, 1.0f, 0.0f};
    maVector3D m_listenerPosition{0.0f, 0.0f, 0.0f};
    maVector3D m_listenerVelocity{0.0f, 0.0f, 0.0f};
    const soGameSettings* m_settings = nullptr;
    float m_fadeTarget = 1.0f;
    float m_fadeLevel = 1.0f;
    float m_fadeRate = 0.0f;
    bool m_audioTrace = false;
    SNV::Filter* m_groundReverb = nullptr;
    SNV::Mixer::DSP* m_groundReverbDSP = nullptr;
    SNV::SoundProperties* m_teletype = nullptr;
    SNV::Sample* m_altitudeWarning = nullptr;
};

// Least form of the ships' sound handlers: the alarm switch of each ship by entity id, and the
// occurrence counts of the script warnings about ship alarms (each warning keeps its own, for
// the log's repeat rule).
class soShipEffects
{
public:
    static constexpr int32_t kCapacity = 64;
    enum Warning : int32_t
    {
        Warning_UnknownEntity = 0,
        Warning_NotAShip = 1,
        Warning_Count,
    };

    // False when kCapacity ships already have a switch.
    static bool SetAlarmEnabled(int32_t entityId, bool enabled);
    static bool IsAlarmEnabled(int32_t entityId);
    // One more occurrence of the warning: its new count (0 for an unknown kind).
    static int32_t CountWarning(int32_t warning);
    static int32_t GetWarningCount(int32_t warning);
    // Every switch off and both counts 0.
    static void Reset();
};

// The level's sound stand-ins that scripts reach (speech, music, placed sounds), made together
// outside a level's start-up (tools and tests). Creating them twice makes nothing new.
void soSound_CreateManagers();
void soSound_DestroyManagers();
