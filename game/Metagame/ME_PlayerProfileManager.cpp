/*
 * Keeps the player's profile data (completions, statistics, rewards, input signals) and runs the
 * sound system's life from start to shutdown. Profile records grow under a root pool scope, while
 * sound work runs under the global sound pool. Input signals take two steps: loading a profile
 * only marks them changed, and ApplyInputConfig later hands them to the input manager. The sound
 * focus object starts the mixer in its constructor, updates it each frame and shuts it down in its
 * destructor; the game state's sound flag decides whether the start and the updates run.
 */
#include "Metagame/ME_PlayerProfileManager.h"

#include <algorithm>
#include <cctype>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Metagame/ME_GameState.h"
#include "Metagame/ME_StatisticsCollector.h"
#include "Sound/SNV_Configuration.h"
#include "Sound/SNV_Effect.h"
#include "Sound/SNV_Filter.h"
#include "Sound/SNV_SoundSystem.h"
#include "Sound/SNV_System.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"
#include "Input/TW_InputManager.h"
#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"
#include "UTL_Serializer.h"

mePlayerProfileManager::mePlayerProfileManager(int32_t)
{
    // The stack is given the address of a member, so the destructor has to take it off again
    // before that member is gone.
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(&m_focusObject, false);
}

mePlayerProfileManager::~mePlayerProfileManager()
{
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(&m_focusObject, true);
}

void mePlayerProfileManager::SetUpgradeCallbacks(meCanUpgradeProfileFunction canUpgrade,
                                                 meUpgradeProfileFunction upgrade)
{
    m_canUpgrade = canUpgrade;
    m_upgrade = upgrade;
}

bool mePlayerProfileManager::CanUpgrade(int32_t version) const
{
    // Without a callback no version can be upgraded, and Upgrade fails in the same way.
    return m_canUpgrade != nullptr && m_canUpgrade(version);
}

bool mePlayerProfileManager::Upgrade(meProfileRecord* profile, int32_t version)
{
    return m_upgrade != nullptr && m_upgrade(profile, this, version);
}

bool mePlayerProfile::HasPlaneBeenRewarded(const char* plane) const
{
    if (plane == nullptr)
        return false;
    for (const std::string& rewarded : m_rewardedPlanes)
        if (rewarded == plane)
            return true;
    return false;
}

void mePlayerProfile::SetMissionCompleted(const char* mission, const meStatisticsRecord*, int32_t difficulty,
                                          int32_t grantRewards)
{
    // The scope must be open before the push_back, so that the record's memory comes from the root
    // pool and not from whichever pool the caller has pushed. The other lists below do the same.
    const memRootPoolScope root;
    m_completions.push_back({mission != nullptr ? mission : "", difficulty, grantRewards});
}

// The totals are indexed by statistic id, so they need exactly one slot for each stored statistic.
static_assert(mePlayerProfile::kStatisticCount == size_t(meStatistic_StoredCount));

namespace
{
void meProfile_AddStatistics(mePlayerProfile::StatisticValues& totals, const meStatisticsRecord& record)
{
    // Only the ids both sides have are added; with 40 totals and a record of 30 values, the last
    // 10 totals stay as they are.
    const size_t count = std::min(totals.size(), record.values.size());
    for (size_t id = 0; id < count; ++id)
        totals[id] += record.values[id];
}
} // namespace

void mePlayerProfile::AddCareerStatistics(const meStatisticsRecord& record)
{
    meProfile_AddStatistics(m_careerStatistics, record);
    crLog_Info("Profile - career statistics: kills %g, wingman kills %g, deaths %g, points %g\n",
               double(m_careerStatistics[meStatistic_Kills]), double(m_careerStatistics[meStatistic_KillsWingmen]),
               double(m_careerStatistics[meStatistic_Deaths]), double(m_careerStatistics[meStatistic_PointsAwarded]));
}

void mePlayerProfile::AddKeyedStatistics(int32_t key, const char* name, const meStatisticsRecord& record)
{
    const std::string map = name != nullptr ? name : "";
    // Key and name must both match: key 2 with "a" and key 2 with "b" are two entries with
    // separate totals.
    auto entry = std::find_if(m_keyedStatistics.begin(), m_keyedStatistics.end(),
                              [&](const KeyedStatistics& keyed) { return keyed.key == key && keyed.name == map; });
    if (entry == m_keyedStatistics.end())
    {
        const memRootPoolScope root;
        m_keyedStatistics.push_back({map, key, {}});
        // The push_back may have moved the vector's storage, so the iterator is taken afresh. The
        // new entry starts from zero and the record is added to it below.
        entry = m_keyedStatistics.end() - 1;
    }
    meProfile_AddStatistics(entry->values, record);
}

void mePlayerProfile::SetPlaneRewarded(const char* plane)
{
    // Names are compared exactly here, unlike the aircraft names below, which are lowered first.
    if (plane == nullptr || plane[0] == '\0' || HasPlaneBeenRewarded(plane))
        return;
    const memRootPoolScope root;
    m_rewardedPlanes.emplace_back(plane);
}

void mePlayerProfile::AddAceKilledAircraft(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    std::string lower(name);
    // Lowering makes "Ace" and "ACE" one entry. The cast is needed because tolower is undefined
    // for negative char values.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(m_aceKilledAircraft.begin(), m_aceKilledAircraft.end(), lower) == m_aceKilledAircraft.end())
    {
        const memRootPoolScope root;
        m_aceKilledAircraft.push_back(lower);
    }
}

bool mePlayerProfile::SerialiseInputSignals(utlSerializer& serializer)
{
    // Saving first refreshes the stored signals from user 0's signal manager; without one, the
    // signals already held are written.
    if (!serializer.IsLoading())
    {
        const twInputManager* input = twInputManager::GetInstance();
        if (ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr)
            signals->Export(m_inputSignals);
        return m_inputSignals.Serialise(serializer);
    }
    if (!m_inputSignals.Serialise(serializer))
        return false;
    // Set only after a complete read, so a failed load does not cause ApplyInputConfig to hand
    // over its signals.
    m_inputConfigChanged = true;
    return true;
}

void mePlayerProfileManager::ApplyInputConfig()
{
    if (!m_profile.IsInputConfigChanged())
        return;
    twInputManager* input = twInputManager::GetInstance();
    // The changed mark stays set when there is no input manager yet, so a later call still applies
    // the signals.
    if (input == nullptr)
        return;
    input->ApplyInputSignals(m_profile.GetInputSignals());
    m_profile.SetInputConfigChanged(false);
}

int32_t mePlayerProfile_GetFlightControls()
{
    mePlayerProfileManager* manager = mePlayerProfileManager::GetInstance();
    return manager != nullptr ? manager->GetProfile()->GetFlightControls() : 0;
}

namespace
{
constexpr const char* k_meSoundConfigurationFolder = "/global/sound/Configuration";
constexpr const char* k_meSoundConfiguration = "Win32";

bool MeSoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    // No game state counts as sound off here, while the pause screen takes it as sound on.
    return state != nullptr && state->IsSoundEnabled();
}

// Whether the module's output came up: without an audio device the mixer starts but answers
// "not initialised" to every call (a null sound is otherwise only an invalid parameter).
bool MeSoundOutputUp()
{
    SNV::Mixer::System* system = SNV::System::GetSystem();
    return system != nullptr &&
           system->playSound(SNV::Mixer::ChannelFree, nullptr, true, nullptr) != SNV::Mixer::Result::Uninitialized;
}

// The game's sound memory for a scope.
class MeSoundPool
{
public:
    // Push and pop must pair up, hence no copies: a copied scope would pop the pool twice.
    MeSoundPool() { coMemoryPools::PushPool(coMemoryPoolType_GlobalSound); }
    ~MeSoundPool() { coMemoryPools::PopPool(coMemoryPoolType_GlobalSound); }
    MeSoundPool(const MeSoundPool&) = delete;
    MeSoundPool& operator=(const MeSoundPool&) = delete;
};
} // namespace

meSoundFocusObject::meSoundFocusObject(fwFlowNode* root, const char* name) : m_root(root), m_name(name)
{
    MeSoundPool pool;
    if (!MeSoundEnabled())
        return;
    SNV::Configuration* configuration = nullptr;
    // The configuration stays null when the manager, the folder or the object is missing or the
    // object has another type; the start is then skipped and sound is turned off below.
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
        if (dbFolder* folder = objects->FindObject(k_meSoundConfigurationFolder))
            configuration = dynamic_cast<SNV::Configuration*>(folder->FindObject(k_meSoundConfiguration));
    if (configuration != nullptr)
    {
        // These values have to be in place before Startup, which is given this configuration.
        crCStr_Copy(configuration->m_mediaPath, "sound/", sizeof(configuration->m_mediaPath));
        configuration->m_loadLimit = 8;
        configuration->m_virtualisationThreshold = 0.0f;
        configuration->m_audibilityThreshold = 0.1f;
    }
    SNV::SoundSystem::InstallHooks();
    SNV::FilterSystem::InstallHooks();
    SNV::EffectSystem::InstallHooks();
    // The module keeps its stream pool past its shutdown for a later start: what it allocates at
    // start-up comes from the root pool, which outlives the game's sound pool.
    mem_PushPool(0);
    const bool started = configuration != nullptr && SNV::System::Startup(configuration);
    mem_PopPool();
    if (started && MeSoundOutputUp())
    {
        SNV::System::Set3DSettings(1.0f, 1.0f, 1.0f);
        SNV::System::EnableListener(0, true);
        aiSound_CreateSoundManager();
        return;
    }
    // Reached when the start failed or the output did not come up. Clearing the flag makes every
    // later Update return before it touches the mixer.
    SNV::System::Shutdown();
    if (meGameState* state = meGameState::GetInstance())
        state->SetSoundEnabled(false);
}

meSoundFocusObject::~meSoundFocusObject()
{
    MeSoundPool pool;
    // What the start made goes, even when the game state went first (a quit signal).
    if (SNV::System::GetSystem() == nullptr)
        return;
    // The sound manager goes while the mixer still runs, followed by one last mixer update and
    // then the shutdown.
    aiSound_DestroySoundManager();
    SNV::System::Update();
    SNV::System::Shutdown();
}

void meSoundFocusObject::Update()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment != nullptr && environment->IsShuttingDown())
        return;
    MeSoundPool pool;
    if (!MeSoundEnabled())
        return;
    aiSound_UpdateSoundManager();
    SNV::System::Update();
}
