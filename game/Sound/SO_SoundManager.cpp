/*
 * Runs the game's sound from frame to frame and from level to level on top of the SNV module.
 * Sound properties and event paths are registered into fixed pools that count references, and
 * their data stays loaded until the pool is cleared. Update sets the listener, pitch scale and
 * faded category volumes first and then steps the level's managers, so soEffectContext::Read gives
 * them the values of the same frame. StartupLevel must come before RegisterLevelEventPaths because
 * it empties the in-game pool, and ShutdownLevel undoes both. The effects hold, ship alarms and
 * warning counts are file-level state that outlives a manager, so the reset paths clear them by
 * hand.
 */
#include "Sound/SO_SoundManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>

#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorIndex.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "SL_Camera.h"
#include "Sound/SNV_Diagnostics.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_Sound.h"
#include "Sound/SNV_SoundProperties.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Sound/SO_EntityEffects.h"
#include "Sound/SO_FrontendSoundManager.h"
#include "Sound/Records/SO_GameSettings.h"
#include "Sound/SO_MusicManager.h"
#include "Sound/SO_ParticleManager.h"
#include "Sound/SO_PlacementManager.h"
#include "Sound/Records/SO_PlaneType.h"
#include "Sound/SO_ProjectileManager.h"
#include "Sound/SO_SimpleVehicleEffectsManager.h"
#include "Sound/SO_SpeechManager.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// Each kind of repeated warning has its own counter, so a flood of one kind does not use up the
// reports of another.
SNV::ReportCounter s_soMissingPropertiesCount;
SNV::ReportCounter s_soMissingFilterCount;
SNV::ReportCounter s_soUnregisterPathLockedCount;
SNV::ReportCounter s_soUnregisterPathMissingCount;
// While this is set, SetAllCategoriesPaused and BeginFadeIn leave the effects' pause flag as it
// is. It belongs to the file and not to the manager, so it needs no instance; ResetLevel clears
// it.
bool s_soEffectsHeldPaused = false;

// The pool kind of the game's sound memory.
constexpr int32_t k_soMemoryPool = coMemoryPoolType_GlobalSound;
constexpr float k_soMinimumFrequencyScale = 0.7f;
// Used in place of 1 / length when a fade length is zero or negative: at 10 per second the level
// crosses from 0 to 1 in 0.1 seconds, and nothing is divided by zero.
constexpr float k_soZeroLengthFadeRate = 10.0f;
constexpr int32_t k_soReverbDSPType = 18;
constexpr int32_t k_soReverbParameter = 6;
constexpr float k_soReverbValue = 200.0f;

bool SoValidPool(int32_t pool)
{
    return pool >= 0 && pool < soSoundPool_Count;
}

// Categories come in as plain integers, so this test guards the volume and pause arrays against a
// negative or too large index.
bool SoValidCategory(int32_t category)
{
    return category >= 0 && category < soSoundCategory_Count;
}

const char* SoPropertiesName(const SNV::SoundProperties* properties)
{
    return properties != nullptr ? properties->GetName() : "";
}

void SoLogResources(const char* when)
{
    const crString memory = SNV::GetMemoryStatistics();
    crLog_Info("Subsystem %s FMOD Memory Info: %s", when, memory.c_str());
    crLog_Info("Subsystem %s FMOD Resource Info: DSPs %i, Samples %i, Streams %i, SoundGroups %i, ChannelGroups %i", when,
               int32_t(SNV::GetResourceCount(SNV::ResourceType_DSP)),
               int32_t(SNV::GetResourceCount(SNV::ResourceType_SampleSound)),
               int32_t(SNV::GetResourceCount(SNV::ResourceType_StreamSound)),
               int32_t(SNV::GetResourceCount(SNV::ResourceType_SoundGroup)),
               int32_t(SNV::GetResourceCount(SNV::ResourceType_ChannelGroup)));
}

template <class T>
void SoUpdate(float timeStep)
{
    if (T* manager = T::GetInstance())
        manager->Stamp(timeStep);
}

// FNV-1a of the mission's name.
uint32_t SoMissionSeed(const char* mission)
{
    // A null or empty name skips the loop and gives the start value 2166136261, so the seed is
    // fixed for a given name, with or without a mission. The multiplication wraps at 32 bits, as
    // the hash needs.
    uint32_t hash = 2166136261u;
    for (const char* c = mission; c != nullptr && *c != '\0'; ++c)
        hash = (hash ^ uint8_t(*c)) * 16777619u;
    return hash;
}

// Tests each axis by itself, not the length: with a limit of 10, (9, 9, 9) passes although it is
// about 15.6 long, while (11, 0, 0) fails. A NaN component fails too, since the comparison is then
// false.
bool SoWithin(const maVector3D& velocity, float limit)
{
    return std::fabs(velocity.x) <= limit && std::fabs(velocity.y) <= limit && std::fabs(velocity.z) <= limit;
}
} // namespace

// Makes the sound memory pool the current one for as long as the object lives. It is declared as a
// local at the top of a method, so early returns pop it too; scopes nest, as when StartupLevel
// calls RegisterSoundProperties.
soSoundMemoryScope::soSoundMemoryScope()
{
    coMemoryPools::PushPool(k_soMemoryPool);
}

soSoundMemoryScope::~soSoundMemoryScope()
{
    coMemoryPools::PopPool(k_soMemoryPool);
}

// ---- Lookups ----

SNV::SoundProperties* soSoundManager::FindSoundProperties(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr && path != nullptr ? objects->FindObjectByPath(path) : nullptr;
    // No database, a null path, an unknown path and an object of another type all end here as
    // null, because dynamic_cast passes a null pointer through. The caller gets one warning and a
    // null that it has to test.
    auto* properties = dynamic_cast<SNV::SoundProperties*>(object);
    if (properties == nullptr)
        crLog_WarningRepeated(s_soMissingPropertiesCount.Next(), "Failed to find sound properties <%s>.",
                              path != nullptr ? path : "");
    return properties;
}

SNV::Filter* soSoundManager::FindFilter(const char* path)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr && path != nullptr ? objects->FindObjectByPath(path) : nullptr;
    auto* filter = dynamic_cast<SNV::Filter*>(object);
    if (filter == nullptr)
        crLog_WarningRepeated(s_soMissingFilterCount.Next(), "Failed to find filter <%s>.", path != nullptr ? path : "");
    return filter;
}

bool soSoundManager::IsLoadingSounds()
{
    // Files queued count too: their reads start only in the module's next update.
    return SNV::SoundSystem::GetPendingLoadCount() > 0 || SNV::SoundSystem::GetQueuedLoadCount() > 0;
}

// ---- Construction ----

soSoundManager::soSoundManager()
{
    // Opened before the first allocation, so that the front end manager and the pool arrays both
    // come from the sound memory.
    soSoundMemoryScope pool;
    m_frontend = new soFrontendSoundManager();
    // The arrays get their full capacity here and never grow, so a pointer to an entry keeps its
    // address until the destructor.
    for (int32_t index = 0; index < soSoundPool_Count; ++index)
        m_pools[index] = new PoolEntry[m_poolCapacity[index]];
    m_audioTrace = enEnvironment_HasOption("audio");
    dbObjectManager* objects = dbObjectManager::GetInstance();
    // The level, fade, mix and frame methods read m_settings without testing it, so the class
    // depends on this object being found.
    m_settings = dynamic_cast<soGameSettings*>(objects != nullptr ? objects->FindObjectByPath(SettingsPath) : nullptr);
    if (m_settings == nullptr)
        crLog_Fatal("Failed to find the game sound configuration <%s>!", SettingsPath);
    // These two may stay null: the reverb's users test for it, and the register and unregister
    // calls ignore null properties.
    m_groundReverb = FindFilter(GroundReverbPath);
    m_teletype = FindSoundProperties(TeletypePath);
}

soSoundManager::~soSoundManager()
{
    soSoundMemoryScope pool;
    delete m_frontend;
    m_frontend = nullptr;
    for (int32_t index = 0; index < soSoundPool_Count; ++index)
    {
        // ClearPool has to run before the array is deleted, as it walks the entries to unload
        // their sounds and free their event groups.
        ClearPool(index);
        delete[] m_pools[index];
        m_pools[index] = nullptr;
    }
}

// ---- Pools ----

const char* soSoundManager::GetPoolName(int32_t pool)
{
    switch (pool)
    {
    case soSoundPool_FrontEnd:
        return "FrontEnd";
    case soSoundPool_InGame:
        return "InGame";
    default:
        return "Unknown";
    }
}

uint32_t soSoundManager::GetPoolCount(int32_t pool) const
{
    return SoValidPool(pool) ? m_poolCount[pool] : 0;
}

uint32_t soSoundManager::GetPoolCapacity(int32_t pool) const
{
    return SoValidPool(pool) ? m_poolCapacity[pool] : 0;
}

// Gives null beyond the used part of the pool, not just beyond its capacity. The entry is still
// owned by the pool, and ClearPool blanks it in place, so a kept pointer then shows an empty
// entry.
const soSoundManager::PoolEntry* soSoundManager::GetPoolEntry(int32_t pool, uint32_t index) const
{
    return SoValidPool(pool) && index < m_poolCount[pool] ? &m_pools[pool][index] : nullptr;
}

std::vector<SNV::Sound*> soSoundManager::GetPooledSounds() const
{
    std::vector<SNV::Sound*> sounds;
    for (int32_t index = 0; index < SNV::SoundSystem::GetSoundCount(); ++index)
    {
        SNV::Sound* sound = SNV::SoundSystem::GetSound(index);
        if (sound == nullptr)
            continue;
        // The break after the first match puts a sound in the list once even if its properties are
        // registered in several pools.
        for (int32_t pool = 0; pool < soSoundPool_Count; ++pool)
            if (IsSoundPropertiesRegistered(sound->GetProperties(), pool))
            {
                sounds.push_back(sound);
                break;
            }
    }
    return sounds;
}

bool soSoundManager::IsPoolLocked(int32_t pool) const
{
    return SoValidPool(pool) && m_poolLocked[pool];
}

// Searches the used entries one by one and does not check the pool index, so callers test it with
// SoValidPool first. The kind is compared as well, so an event path entry is never taken for a
// properties entry.
soSoundManager::PoolEntry* soSoundManager::FindEntry(int32_t pool, const SNV::SoundProperties* properties)
{
    for (uint32_t i = 0; i < m_poolCount[pool]; ++i)
        if (m_pools[pool][i].kind == Entry_Properties && m_pools[pool][i].properties == properties)
            return &m_pools[pool][i];
    return nullptr;
}

soSoundManager::PoolEntry* soSoundManager::FindEntry(int32_t pool, const char* path)
{
    // The path has to match exactly, upper and lower case included; two spellings of one path get
    // two entries.
    for (uint32_t i = 0; i < m_poolCount[pool]; ++i)
        if (m_pools[pool][i].kind == Entry_EventPath && std::strcmp(m_pools[pool][i].path.c_str(), path) == 0)
            return &m_pools[pool][i];
    return nullptr;
}

// A lock only produces this warning: the callers ignore the result and carry on with the
// registration. The format needs two %s, first for the name and then for the pool. Repeated
// warnings share one counter, so that flag suits just the event path unregistering that uses it.
bool soSoundManager::WarnIfLocked(int32_t pool, const char* format, const char* name, bool repeated)
{
    if (!m_poolLocked[pool])
        return false;
    if (repeated)
        crLog_WarningRepeated(s_soUnregisterPathLockedCount.Next(), format, name, GetPoolName(pool));
    else
        crLog_Warning(format, name, GetPoolName(pool));
    return true;
}

bool soSoundManager::IsSoundPropertiesRegistered(const SNV::SoundProperties* properties, int32_t pool) const
{
    // An entry whose references have dropped to 0 still counts as registered, since it stays in
    // the pool, loaded, until ClearPool. The const_cast is there because FindEntry returns a
    // writable entry; nothing is changed through it.
    return SoValidPool(pool) && properties != nullptr &&
           const_cast<soSoundManager*>(this)->FindEntry(pool, properties) != nullptr;
}

// Returns an entry only when the caller has to fill it and load its data. Null means either that
// the item was already there and gained a reference, or that the pool is full. Registering the
// same properties three times therefore loads once and leaves one entry with 3 references.
soSoundManager::PoolEntry* soSoundManager::NewEntry(int32_t pool, PoolEntry* found)
{
    if (found != nullptr)
    {
        ++found->references;
        return nullptr;
    }
    if (m_poolCount[pool] >= m_poolCapacity[pool])
    {
        crLog_Error("soSoundManager: Sound pool <%s> has reached its limit of <%i>.", GetPoolName(pool),
                    int32_t(m_poolCapacity[pool]));
        return nullptr;
    }
    // The slot counts as used from here on, so the caller must set its kind and its properties or
    // path before anything searches or clears the pool.
    PoolEntry& entry = m_pools[pool][m_poolCount[pool]++];
    entry.references = 1;
    return &entry;
}

void soSoundManager::RegisterSoundProperties(SNV::SoundProperties* properties, int32_t pool)
{
    if (properties == nullptr || !SoValidPool(pool))
        return;
    soSoundMemoryScope memory;
    WarnIfLocked(pool, "soSoundManager: Registering sound properties <%s> when pool <%s> is locked.",
                 properties->GetName(), false);
    PoolEntry* entry = NewEntry(pool, FindEntry(pool, properties));
    if (entry == nullptr)
        return;
    entry->properties = properties;
    entry->kind = Entry_Properties;
    // Initialise comes before the load; ClearPool undoes the two in the opposite order.
    properties->Initialise();
    SNV::SoundSystem::LoadSoundProperties(properties);
}

void soSoundManager::UnregisterSoundProperties(SNV::SoundProperties* properties, int32_t pool)
{
    if (properties == nullptr || !SoValidPool(pool))
        return;
    soSoundMemoryScope memory;
    WarnIfLocked(pool, "soSoundManager: Unregistering sound properties <%s> when pool <%s> is locked.",
                 properties->GetName(), false);
    PoolEntry* entry = FindEntry(pool, properties);
    if (entry == nullptr)
    {
        crLog_Warning("soSoundManager: Failed to unregister a sound property that was never registered.");
        return;
    }
    // Only the count goes down. The sounds stay loaded even at 0, so registering them again just
    // raises it to 1 without a new load; ClearPool does the unloading. The test keeps the count
    // from passing below zero.
    if (entry->references > 0)
        --entry->references;
}

// Takes the part between the first and the last slash. "a/b/c" gives "b" and "a/b/c/d" gives
// "b/c"; with one slash "a/b" gives "b", and with none the whole path is returned. A null path, or
// one such as "a/", gives an empty string, which the callers treat as no group.
crString soSoundManager::GetEventGroup(const char* path)
{
    if (path == nullptr)
        return crString();
    const char* first = std::strchr(path, '/');
    if (first == nullptr)
        return crString(path);
    const char* last = std::strrchr(path, '/');
    if (first == last)
        return crString(first + 1);
    return crString(std::string(first + 1, size_t(last - first - 1)).c_str());
}

void soSoundManager::RegisterEventPath(const char* path, int32_t pool)
{
    if (path == nullptr || path[0] == '\0' || !SoValidPool(pool))
        return;
    soSoundMemoryScope memory;
    WarnIfLocked(pool, "soSoundManager: Registering event path <%s> when pool <%s> is locked.", path, false);
    PoolEntry* entry = NewEntry(pool, FindEntry(pool, path));
    if (entry == nullptr)
        return;
    // The entry keeps its own copy of the path, so the caller's string need not outlive the call,
    // and ClearPool can work out the same group from it later.
    entry->path = crString(path);
    entry->kind = Entry_EventPath;
    const crString group = GetEventGroup(path);
    if (group.empty())
    {
        crLog_Error("Cannot identify event name from event path <%s>.", path);
        return;
    }
    // The project index is derived from the path, so the project has to be loaded by then;
    // StartupLevel does that for project 0.
    SNV::System::LoadGroupData(SNV::System::GetProjectIndex(path), group.c_str());
}

void soSoundManager::UnregisterEventPath(const char* path, int32_t pool)
{
    if (path == nullptr || path[0] == '\0' || !SoValidPool(pool))
        return;
    soSoundMemoryScope memory;
    WarnIfLocked(pool, "soSoundManager: Unregistering event path <%s> when pool <%s> is locked.", path, true);
    PoolEntry* entry = FindEntry(pool, path);
    if (entry == nullptr)
    {
        crLog_WarningRepeated(s_soUnregisterPathMissingCount.Next(),
                              "soSoundManager: Failed to unregister an event path that was never registered.");
        return;
    }
    if (entry->references > 0)
        --entry->references;
}

void soSoundManager::SetPoolLocked(int32_t pool, bool locked)
{
    if (!SoValidPool(pool))
        return;
    // Asking for the state the pool already has is reported and otherwise ignored. Locks do not
    // count, so two lock requests are undone by one unlock.
    if (m_poolLocked[pool] == locked)
    {
        crLog_Warning("soSoundManager: Duplicate lock request encountered for pool <%s>.", GetPoolName(pool));
        return;
    }
    m_poolLocked[pool] = locked;
}

// The one place where registered data is unloaded. It ignores both the lock and the remaining
// references: those are only traced, so whoever still uses the data must be finished with it
// before the call.
void soSoundManager::ClearPool(int32_t pool)
{
    if (!SoValidPool(pool))
        return;
    soSoundMemoryScope memory;
    for (uint32_t i = 0; i < m_poolCount[pool]; ++i)
    {
        PoolEntry& entry = m_pools[pool][i];
        if (entry.kind == Entry_Properties)
        {
            if (entry.references > 0)
                crLog_Trace("audio", "soSoundManager: <%i> references to <%s> remains in pool <%s>.\n",
                            int32_t(entry.references), SoPropertiesName(entry.properties), GetPoolName(pool));
            // Unload while the properties are still initialised, then uninitialise them, which is
            // the reverse of the registration.
            SNV::SoundSystem::UnloadSoundProperties(entry.properties);
            entry.properties->Uninitialise();
        }
        else if (entry.kind == Entry_EventPath)
        {
            if (entry.references > 0)
                crLog_Trace("audio", "soSoundManager: <%i> references to <%s> remains in pool <%s>.\n",
                            int32_t(entry.references), entry.path.c_str(), GetPoolName(pool));
            const crString group = GetEventGroup(entry.path.c_str());
            // The test skips entries whose path had no group: RegisterEventPath leaves them in the
            // pool but loads nothing for them.
            if (!group.empty())
                SNV::System::FreeGroupData(SNV::System::GetProjectIndex(entry.path.c_str()), group.c_str());
        }
        // Drops the copied path and the properties pointer at once, while the sound memory is
        // current, so that no stale data lies in the slot when it is used again.
        entry = PoolEntry();
    }
    m_poolCount[pool] = 0;
}

// ---- Volumes and pauses ----

void soSoundManager::SetCategoryVolume(int32_t category, float volume)
{
    if (SoValidCategory(category))
        m_categoryVolume[category] = volume;
}

float soSoundManager::GetCategoryVolume(int32_t category) const
{
    // An unknown category reads as silent here, and as not paused in IsCategoryPaused.
    return SoValidCategory(category) ? m_categoryVolume[category] : 0.0f;
}

void soSoundManager::SetCategoryPaused(int32_t category, bool paused)
{
    if (SoValidCategory(category))
        m_categoryPaused[category] = paused;
}

bool soSoundManager::IsCategoryPaused(int32_t category) const
{
    return SoValidCategory(category) && m_categoryPaused[category];
}

void soSoundManager::SetEffectsHeldPaused(bool held)
{
    // This only sets the hold and pauses nothing by itself; the effects keep the pause state they
    // have at this moment.
    s_soEffectsHeldPaused = held;
}

bool soSoundManager::AreEffectsHeldPaused()
{
    return s_soEffectsHeldPaused;
}

// The interface category is left out, so interface sounds can go on while the rest is paused.
void soSoundManager::SetAllCategoriesPaused(bool paused)
{
    m_categoryPaused[soSoundCategory_Music] = paused;
    m_categoryPaused[soSoundCategory_Speech] = paused;
    m_categoryPaused[soSoundCategory_Banter] = paused;
    if (!s_soEffectsHeldPaused)
        m_categoryPaused[soSoundCategory_Effects] = paused;
}

// The settings hold three mixes for five categories: interface shares the effects' mix, and speech
// and banter take the default branch. SliderOf groups the player's sliders in the same way, and
// the two must stay in step.
float soSoundManager::MixOf(int32_t category) const
{
    switch (category)
    {
    case soSoundCategory_Effects:
    case soSoundCategory_Interface:
        return m_settings->soSoundManager_EffectFinalVolumeMix;
    case soSoundCategory_Music:
        return m_settings->soSoundManager_MusicFinalVolumeMix;
    default:
        return m_settings->soSoundManager_SpeechFinalVolumeMix;
    }
}

float soSoundManager::SliderOf(int32_t category) const
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const mePlayerProfile* profile = profiles != nullptr ? profiles->GetProfile() : nullptr;
    // With no profile loaded the slider is neutral, so products with the mix give the mix alone.
    if (profile == nullptr)
        return 1.0f;
    switch (category)
    {
    case soSoundCategory_Effects:
    case soSoundCategory_Interface:
        return profile->SoundVolume;
    case soSoundCategory_Music:
        return profile->MusicVolume;
    default:
        return profile->SpeechVolume;
    }
}

void soSoundManager::ApplyProfileVolumes(bool settingsOnly)
{
    if (!settingsOnly)
    {
        mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
        if (profiles == nullptr || profiles->GetProfile() == nullptr)
        {
            crLog_Error("profile is NULL trying to call ApplyPlayerProfileSettings! Doing nothing...\n");
            return;
        }
    }
    // With a mix of 0.8 and a slider at 0.5 the category gets 0.4, or 0.8 with settingsOnly. This
    // loop covers the interface category too, which the fades in Update leave alone.
    for (int32_t category = 0; category < soSoundCategory_Count; ++category)
        m_categoryVolume[category] = settingsOnly ? MixOf(category) : MixOf(category) * SliderOf(category);
}

void soSoundManager::BeginFadeIn()
{
    if (!s_soEffectsHeldPaused)
        m_categoryPaused[soSoundCategory_Effects] = false;
    m_categoryPaused[soSoundCategory_Music] = false;
    m_categoryPaused[soSoundCategory_Speech] = false;
    m_categoryPaused[soSoundCategory_Banter] = false;
    // Volumes are not touched here; the next Update sees that the level differs from the target
    // and starts to write them. A length of 2 seconds gives a rate of 0.5 per second.
    m_fadeLevel = 0.0f;
    m_fadeTarget = 1.0f;
    const float length = m_settings->soSoundManager_FadeInLength;
    m_fadeRate = length > 0.0f ? 1.0f / length : k_soZeroLengthFadeRate;
}

// The pause flags stay as they are, so the sounds go on playing while they fade. The rate is
// negative: a length of 4 seconds gives -0.25 per second. The level jumps to 1 first, even if a
// fade in was still under way.
void soSoundManager::BeginFadeOut()
{
    m_fadeLevel = 1.0f;
    m_fadeTarget = 0.0f;
    const float length = m_settings->soSoundManager_FadeOutLength;
    m_fadeRate = length > 0.0f ? -1.0f / length : -k_soZeroLengthFadeRate;
}

// ---- Frame ----

void soSoundManager::Update()
{
    m_frontend->Update();

    if (slCamera* camera = gfxCamera_GetMainCamera())
    {
        camera->GetUpAxis(&m_listenerUp);
        camera->GetForwardAxis(&m_listenerForward);
        camera->GetPosition(&m_listenerPosition);
        const maVector3D velocity = gfxCamera_GetVelocity();
        // A velocity over the limit on any axis is dropped and the last accepted one is kept, so a
        // sudden jump of the camera does not bend the pitch of every sound through the Doppler
        // effect.
        if (SoWithin(velocity, m_settings->soSoundManager_MaxCameraDopplerVelocity))
            m_listenerVelocity = velocity;
    }
    else
    {
        // Without a camera the listener rests at the origin, looking along +y with +z up, so the
        // module still gets valid axes.
        m_listenerUp = maVector3D{0.0f, 0.0f, 1.0f};
        m_listenerForward = maVector3D{0.0f, 1.0f, 0.0f};
        m_listenerPosition = maVector3D{0.0f, 0.0f, 0.0f};
        m_listenerVelocity = maVector3D{0.0f, 0.0f, 0.0f};
    }

    const coTimeManager* time = coTimeManager::GetInstance();
    const float frameTime = time != nullptr ? time->GetTimeStep() : coTimeManager::DefaultTimeStep;
    const float timeScale = time != nullptr ? time->GetCurrentScale(coTimeScale_Simulation) : 1.0f;
    const float stepScale = time != nullptr ? time->GetCurrentScale(coTimeScale_Player) : 1.0f;
    // The pitch follows slow motion only while an ace kill exists and has not succeeded. A time
    // scale of 0.85 is used as it is, 0.4 is raised to 0.7, and 1.5 is cut to 1, so sounds are
    // never sped up.
    m_frequencyScale = 1.0f;
    if (const soAceKill* aceKill = soAceKill::GetInstance())
        if (!aceKill->IsSuccess())
            m_frequencyScale = std::max(std::min(timeScale, 1.0f), k_soMinimumFrequencyScale);

    SNV::System::SetListenerOrientation(0, m_listenerForward, m_listenerUp);
    SNV::System::SetListener3DAttributes(0, m_listenerPosition, m_listenerVelocity);

    // The exact comparison works because the clamp ends the fade on precisely 0 or 1. The step
    // that reaches the target still writes the volumes, so the final value is not missed. During a
    // fade these four categories are rewritten each frame, over anything SetCategoryVolume put
    // there.
    if (m_fadeLevel != m_fadeTarget)
    {
        // The fade runs on the player's time scale, not the simulation's. With a rate of 0.5, a
        // frame of 0.04 seconds and a scale of 1, the level moves by 0.02.
        m_fadeLevel = std::clamp(m_fadeLevel + m_fadeRate * frameTime * stepScale, 0.0f, 1.0f);
        for (int32_t category : {soSoundCategory_Effects, soSoundCategory_Music, soSoundCategory_Speech,
                                 soSoundCategory_Banter})
            m_categoryVolume[category] = m_fadeLevel * SliderOf(category) * MixOf(category);
    }

    // The managers get simulation time: a frame of 0.04 seconds at half speed passes 0.02. It
    // comes after the fade and the pitch so that they read this frame's values.
    UpdateLevelManagers(frameTime * timeScale);

    // The HUD's altitude warning: let go once the player is dead or it has stopped; otherwise at
    // the effects' volume, and paused (never unpaused here) with them.
    if (m_altitudeWarning != nullptr)
    {
        const aiEntityManager* entities = aiEntityManager::GetInstance();
        const aiEntity* player = entities != nullptr ? entities->GetPlayerEntity() : nullptr;
        if ((player != nullptr && player->IsDead()) || !m_altitudeWarning->HasState(SNV::SoundState_Playing))
        {
            ReleaseAltitudeWarning();
        }
        else
        {
            m_altitudeWarning->SetVolume(m_categoryVolume[soSoundCategory_Effects]);
            if (m_categoryPaused[soSoundCategory_Effects])
                m_altitudeWarning->SetPaused(true);
        }
    }

    if (m_groundReverb != nullptr)
        m_groundReverb->Update();
}

// Clearing the pointer makes a second call harmless and stops Update from using a sound it has let
// go.
void soSoundManager::ReleaseAltitudeWarning()
{
    if (m_altitudeWarning != nullptr)
        m_altitudeWarning->Release();
    m_altitudeWarning = nullptr;
}

// A manager that does not exist is skipped, so this may run outside a level. Each one is stamped
// before its own update, with the same step.
void soSoundManager::UpdateLevelManagers(float timeStep)
{
    if (soParticleManager* effects = soParticleManager::GetInstance())
    {
        effects->Stamp(timeStep);
        effects->Update();
    }
    if (soProjectileManager* projectiles = soProjectileManager::GetInstance())
    {
        projectiles->Stamp(timeStep);
        projectiles->Update(timeStep);
    }
    if (soPlacementManager* placements = soPlacementManager::GetInstance())
    {
        placements->Stamp(timeStep);
        placements->Update();
    }
    if (soAceKill* aceKill = soAceKill::GetInstance())
    {
        aceKill->Stamp(timeStep);
        aceKill->Update(timeStep);
    }
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
    {
        speech->Stamp(timeStep);
        speech->Update(timeStep);
    }
    if (soMusicManager* music = soMusicManager::GetInstance())
    {
        music->Stamp(timeStep);
        music->Update(timeStep);
    }
    if (soEntityEffectsListener* entities = soEntityEffectsListener::GetInstance())
    {
        entities->Stamp(timeStep);
        entities->Update(timeStep);
    }
    if (soSimpleVehicleEffectsManager* vehicles = soSimpleVehicleEffectsManager::GetInstance())
    {
        vehicles->Stamp(timeStep);
        vehicles->Update();
    }
    if (soOcean* ocean = soOcean::GetInstance())
    {
        ocean->Stamp(timeStep);
        ocean->Update(timeStep);
    }
    if (soEnvironmentEffectsManager* environment = soEnvironmentEffectsManager::GetInstance())
    {
        environment->Stamp(timeStep);
        environment->Update(timeStep);
    }
}

void soSoundManager::StartSample(SNV::Sample* sample, SampleAttributes attributes)
{
    if (sample == nullptr)
        return;
    sample->Set3DAttributes(attributes.position, attributes.velocity);
    sample->SetVolume(attributes.volume);
    sample->SetFrequency(attributes.frequency);
    // The pause state comes last, so a sample that was held paused is heard only once its
    // position, volume and frequency are in place.
    sample->SetPaused(attributes.paused != 0);
}

// Without a sound manager the context keeps the defaults of its type, so callers need no test of
// their own.
soEffectContext soEffectContext::Read()
{
    soEffectContext context;
    if (const soSoundManager* manager = soSoundManager::GetInstance())
    {
        context.volume = manager->GetCategoryVolume(soSoundCategory_Effects);
        context.frequency = manager->GetFrequencyScale();
        context.paused = manager->IsCategoryPaused(soSoundCategory_Effects);
    }
    return context;
}

void soEffectContext::Apply(SNV::Sound* sound) const
{
    sound->SetVolume(volume);
    sound->SetFrequency(frequency);
    sound->SetPaused(paused);
}

// ---- Level ----

void soSoundManager::StartupLevel()
{
    soSoundMemoryScope memory;
    // The sounds' random choices come from the module's own generator, seeded per mission.
    const meGameState* state = meGameState::GetInstance();
    // One mission name gives one seed, so the module's generator starts at the same point each
    // time that mission is started.
    SNV::SoundProperties::SeedRandom(SoMissionSeed(state != nullptr ? state->GetMissionName() : ""));
    // The project is loaded before anything is registered, because event paths are resolved to a
    // project and group when they are registered.
    SNV::System::LoadProject(0, m_settings->soSoundManager_FmodEffectProject.c_str());
    SNV::FilterSystem::Reset();
    ClearPool(soSoundPool_InGame);
    soOcean::CreateInstance();
    soPlacementManager::CreateInstance();
    soAceKill::CreateInstance();
    soSpeechManager::CreateInstance();
    soMusicManager::CreateInstance();
    soParticleManager::CreateInstance();
    soProjectileManager::CreateInstance();
    soEntityEffectsListener::CreateInstance();
    soSimpleVehicleEffectsManager::CreateInstance();
    soEnvironmentEffectsManager::CreateInstance();
    if (m_groundReverb != nullptr)
    {
        m_groundReverbDSP = SNV::Filter::CreateDSPByType(k_soReverbDSPType);
        if (m_groundReverbDSP != nullptr)
        {
            SNV_CHECK(m_groundReverbDSP->setParameter(k_soReverbParameter, k_soReverbValue));
            // The DSP is added to the filter before the filter is made active. This class keeps
            // the pointer and releases the DSP itself in ShutdownLevel.
            m_groundReverb->AddDSP(m_groundReverbDSP, &SNV::Filter::CreateDSPByType, k_soReverbDSPType);
            m_groundReverb->SetActive(true);
        }
    }
    // Must follow ClearPool above, which would otherwise drop it again.
    RegisterSoundProperties(m_teletype, soSoundPool_InGame);
    SoLogResources("Startup");
}

// Loads the event groups of the mission's planes and of the weather. Planes that share a sound
// type just add references, and empty paths are ignored by RegisterEventPath. Nothing here is
// unregistered one by one: ShutdownLevel clears the whole in-game pool.
void soSoundManager::RegisterLevelEventPaths()
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    // Without a game state, mission spec or actor index the planes are skipped, but the weather
    // paths below are still registered.
    if (gfxSwarmActorIndex* index = spec != nullptr ? spec->GetSwarmActorIndex() : nullptr)
    {
        const int32_t count = index->GetActorCount(gfxSwarmActorType_Plane);
        for (int32_t i = 0; i < count; ++i)
        {
            const auto* plane =
                dynamic_cast<const gfxSwarmActorPlaneProperties*>(index->GetActorProperties(gfxSwarmActorType_Plane, i));
            const soPlaneType* type = plane != nullptr ? plane->PlaneSoundType : nullptr;
            if (type == nullptr)
                continue;
            if (type->PlaneEngineType != nullptr)
                RegisterEventPath(type->PlaneEngineType->EngineEventPath.c_str(), soSoundPool_InGame);
            RegisterEventPath(type->AI_EngineEventPath.c_str(), soSoundPool_InGame);
            RegisterEventPath(type->ClimbEventPath.c_str(), soSoundPool_InGame);
            RegisterEventPath(type->DiveEventPath.c_str(), soSoundPool_InGame);
        }
    }
    RegisterEventPath(m_settings->soEnvironmentEffectsManager_RainEffectPath.c_str(), soSoundPool_InGame);
    RegisterEventPath(m_settings->soEnvironmentEffectsManager_SnowEffectPath.c_str(), soSoundPool_InGame);
    RegisterEventPath(m_settings->soEnvironmentEffectsManager_WindEffectPath.c_str(), soSoundPool_InGame);
}

void soSoundManager::RegisterProjectileCallbacks()
{
    if (soProjectileManager* projectiles = soProjectileManager::GetInstance())
        projectiles->RegisterCallbacks();
}

void soSoundManager::ResetLevel()
{
    soSoundMemoryScope memory;
    // Has to be cleared before BeginFadeIn at the end, which would otherwise leave the effects
    // paused by the flag set just below.
    s_soEffectsHeldPaused = false;
    // These four stay paused while the managers reset; BeginFadeIn lifts the pause once the
    // leftover sounds are gone.
    for (int32_t category : {soSoundCategory_Effects, soSoundCategory_Music, soSoundCategory_Speech,
                             soSoundCategory_Banter})
        m_categoryPaused[category] = true;
    if (soAceKill* aceKill = soAceKill::GetInstance())
    {
        aceKill->StampReset();
        aceKill->Reset();
    }
    if (soPlacementManager* placements = soPlacementManager::GetInstance())
    {
        placements->StampReset();
        placements->Reset();
    }
    if (soOcean* ocean = soOcean::GetInstance())
    {
        ocean->StampReset();
        ocean->Reset();
    }
    if (soSpeechManager* speech = soSpeechManager::GetInstance())
    {
        speech->StampReset();
        speech->Reset();
    }
    if (soMusicManager* music = soMusicManager::GetInstance())
    {
        music->StampReset();
        music->Reset();
    }
    if (soParticleManager* effects = soParticleManager::GetInstance())
    {
        effects->StampReset();
        effects->Reset();
    }
    if (soEntityEffectsListener* entities = soEntityEffectsListener::GetInstance())
    {
        entities->StampReset();
        entities->Reset();
    }
    if (soSimpleVehicleEffectsManager* vehicles = soSimpleVehicleEffectsManager::GetInstance())
    {
        vehicles->StampReset();
        vehicles->Reset();
    }
    if (soEnvironmentEffectsManager* environment = soEnvironmentEffectsManager::GetInstance())
    {
        environment->StampReset();
        environment->Reset();
    }
    ReleaseAltitudeWarning();
    // Lets the module handle what the resets and the release above asked for, before the loop
    // looks for sounds that are left.
    SNV::System::Update();
    for (int32_t i = 0; i < SNV::SoundSystem::GetSoundCount(); ++i)
    {
        SNV::Sound* sound = SNV::SoundSystem::GetSound(i);
        // Sounds already asked to be destroyed are passed over, so they are not released a second
        // time.
        if (sound == nullptr || (sound->GetRequests() & SNV::SoundRequest_Destroy) != 0)
            continue;
        // Sounds of the common pool survive a reset. Any other is released, also one without
        // properties, since null never counts as registered.
        if (IsSoundPropertiesRegistered(sound->GetProperties(), soSoundPool_Common))
            continue;
        crLog_Info("Non-common sound created with <%s> was destroyed manually.", SoPropertiesName(sound->GetProperties()));
        sound->Release();
    }
    BeginFadeIn();
}

void soSoundManager::ShutdownLevel()
{
    soSoundMemoryScope memory;
    UnregisterSoundProperties(m_teletype, soSoundPool_InGame);
    if (m_groundReverb != nullptr && m_groundReverbDSP != nullptr)
    {
        // Switched off, detached and only then released, so the filter does not hold on to a DSP
        // that no longer exists.
        m_groundReverb->SetActive(false);
        m_groundReverb->RemoveDSP(m_groundReverbDSP);
        SNV_CHECK(m_groundReverbDSP->release());
        // The DSP is released directly on its own object, so the module's count of DSPs is lowered
        // by hand; SoLogResources prints that count.
        SNV::AdjustResourceCount(SNV::ResourceType_DSP, -1);
        m_groundReverb->Reset();
    }
    m_groundReverbDSP = nullptr;
    soEnvironmentEffectsManager::DestroyInstance();
    soEntityEffectsListener::DestroyInstance();
    soSimpleVehicleEffectsManager::DestroyInstance();
    soProjectileManager::DestroyInstance();
    soParticleManager::DestroyInstance();
    soMusicManager::DestroyInstance();
    soSpeechManager::DestroyInstance();
    soAceKill::DestroyInstance();
    soPlacementManager::DestroyInstance();
    soOcean::DestroyInstance();
    soShipEffects::Reset();
    // Runs after the managers are gone and before the pool is cleared, so the module can deal with
    // their sounds while the data is still loaded.
    SNV::System::Update();
    // Comes before the project is unloaded, since freeing an event group looks up the project by
    // the entry's path.
    ClearPool(soSoundPool_InGame);
    SNV::FilterSystem::Reset();
    SNV::System::UnloadProject(0);
    SNV::System::ClearProjects();
    SoLogResources("Shutdown");
}

void soSoundManager::LeaveFrontEndPhases()
{
    // Asks the front end to leave each phase, except the metagame one, without checking whether it
    // was entered.
    for (int32_t phase = soFrontendSoundManager::Phase_None; phase < soFrontendSoundManager::Phase_Count; ++phase)
        if (phase != soFrontendSoundManager::Phase_MetaGame)
            m_frontend->LeavePhase(phase);
}

namespace
{
struct soShipAlarm
{
    int32_t entityId;
    bool enabled;
};
soShipAlarm s_alarms[soShipEffects::kCapacity];
// Only the first s_alarmCount slots of the table are valid. An alarm that is switched off keeps
// its slot, so the table fills with each new entity id until Reset.
int32_t s_alarmCount = 0;
int32_t s_warningCounts[soShipEffects::Warning_Count] = {};
} // namespace

// Updates the ship's slot or adds one. False means that the id is new and the table is full; ids
// already in it can still be switched.
bool soShipEffects::SetAlarmEnabled(int32_t entityId, bool enabled)
{
    for (int32_t i = 0; i < s_alarmCount; ++i)
        if (s_alarms[i].entityId == entityId)
        {
            s_alarms[i].enabled = enabled;
            return true;
        }
    if (s_alarmCount >= kCapacity)
        return false;
    s_alarms[s_alarmCount++] = {entityId, enabled};
    return true;
}

bool soShipEffects::IsAlarmEnabled(int32_t entityId)
{
    for (int32_t i = 0; i < s_alarmCount; ++i)
        if (s_alarms[i].entityId == entityId)
            return s_alarms[i].enabled;
    // A ship that was never set counts as having its alarm off.
    return false;
}

// Returns the count with this warning included, so the first call gives 1 and a caller can tell a
// first warning from a repeat. An unknown warning gives 0 and counts nothing.
int32_t soShipEffects::CountWarning(int32_t warning)
{
    return warning >= 0 && warning < Warning_Count ? ++s_warningCounts[warning] : 0;
}

int32_t soShipEffects::GetWarningCount(int32_t warning)
{
    return warning >= 0 && warning < Warning_Count ? s_warningCounts[warning] : 0;
}

void soShipEffects::Reset()
{
    // Setting the count to 0 is enough: the old slots are not wiped, but the searches stop at the
    // count and new alarms overwrite them.
    s_alarmCount = 0;
    for (int32_t& count : s_warningCounts)
        count = 0;
}

// Makes just these three managers, without the projects, pools and reverb of StartupLevel. Those
// that already exist are kept with their state, so a repeated call does nothing.
void soSound_CreateManagers()
{
    if (soSpeechManager::GetInstance() == nullptr)
        soSpeechManager::CreateInstance();
    if (soMusicManager::GetInstance() == nullptr)
        soMusicManager::CreateInstance();
    if (soPlacementManager::GetInstance() == nullptr)
        soPlacementManager::CreateInstance();
}

// Takes the three down in the reverse of the order above, whether they were made there or by
// StartupLevel, and forgets the ships' alarms and warning counts too.
void soSound_DestroyManagers()
{
    soPlacementManager::DestroyInstance();
    soMusicManager::DestroyInstance();
    soSpeechManager::DestroyInstance();
    soShipEffects::Reset();
}
