#include "Metagame/State/ME_PlayerProfileManager.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_TimeManager.h"
#include "Database/DB_AttributeType.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "Utility/UTL_LinearAllocator.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_CheatRecords.h"
#include "Metagame/State/ME_RewardManager.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Localisation/CR_Localisation.h"
#include "Metagame/State/ME_StatisticsCollector.h"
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

namespace
{
constexpr const char* kMeSaveFileName = "TRWSAVE.DAT";
constexpr const char* kMeSetAsideSuffix = ".bad";

bool meProfile_IsPressBuildNow()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->PressBuild;
}
} // namespace

void mePlayerProfileFocusObject::Update()
{
    ++m_updates;
    const coTimeManager* time = coTimeManager::GetInstance();
    if (m_manager != nullptr)
        m_manager->Update(time != nullptr ? time->GetTimeStep() : 0.0f);
}

mePlayerProfileManager::mePlayerProfileManager(int32_t) : m_focusObject(this)
{
    m_descriptor.fileName = kMeSaveFileName;
    m_summary.Init(nullptr, 4, true);
    m_summary.Clear();
    const int32_t version = kSaveVersion;
    std::memcpy(m_summary.GetData(), &version, 4);
    m_descriptor.summary = m_summary.GetData();
    m_descriptor.summaryLength = m_summary.GetLength();
    m_data.Init(nullptr, kDataBytes, false);
    m_data.Clear();
    m_descriptor.data = &m_data;
    m_indicatorCommands = std::make_unique<utlLinearAllocator>();
    m_indicatorCommands->Init(kIndicatorCommandBytes);
    m_indicatorCommands->Reset();
    m_indicatorWalk = std::make_unique<sgQuillane::CommandWalk>();
    if (sgSaveManager::GetInstance() == nullptr)
        sgSaveManager::CreateInstance(nullptr);
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(&m_focusObject, false);
}

mePlayerProfileManager::~mePlayerProfileManager()
{
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(&m_focusObject, true);
    ReleaseSaveIndicator();
    m_indicatorCommands->ResetAndFree();
    sgSaveManager::DestroyInstance();
}

bool mePlayerProfileManager::CreateSaveIndicator()
{
    if (m_indicatorStage != nullptr)
        return true;
    char movie[64];
    crCStr_Format(movie, sizeof(movie), "frontend/%s.qla", kIndicatorMovie);
    return CreateSaveIndicator(muloQuillaneSystem_NullWhenEmpty(muloQuillaneSystem_LoadMovie(movie, false, false)));
}

bool mePlayerProfileManager::CreateSaveIndicator(qlnAnimation* movie)
{
    if (m_indicatorStage != nullptr)
    {
        if (movie != m_indicatorMovie)
            muloQuillaneSystem_DeleteMovie(movie);
        return true;
    }
    qlnInstanceManager* instances = qlnInstanceManager::GetInstance();
    if (movie == nullptr || instances == nullptr)
    {
        crLog_Error("mePlayerProfileManager: no save indicator (frontend/%s.qla%s)\n", kIndicatorMovie,
                    movie == nullptr ? " does not load" : ": no UI player");
        muloQuillaneSystem_DeleteMovie(movie);
        return false;
    }
    m_indicatorStage = instances->CreateStage(
        movie, muloQuillaneSystem_MovieParameters(movie, float(pmRenderControl_GetWidescreenWidth()),
                                                  float(pmRenderControl_GetWidescreenHeight())));
    if (m_indicatorStage == nullptr)
    {
        muloQuillaneSystem_DeleteMovie(movie);
        return false;
    }
    m_indicatorMovie = movie;
    m_indicatorPool = mem_GetCurrentPool();
    m_indicatorStage->GotoFrame(0);
    m_indicatorStage->Update();
    return true;
}

void mePlayerProfileManager::ReleaseSaveIndicator()
{
    if (m_indicatorStage != nullptr)
        m_indicatorStage->Release();
    m_indicatorStage = nullptr;
    muloQuillaneSystem_DeleteMovie(m_indicatorMovie);
    m_indicatorMovie = nullptr;
}

bool mePlayerProfileManager::DrawSaveIndicator()
{
    const sgSaveManager* saves = sgSaveManager::GetInstance();
    if (m_indicatorMode == Indicator_Off || m_indicatorStage == nullptr || saves == nullptr || !saves->IsEnabled())
        return false;
    const float width = float(pmRenderControl_GetWidescreenWidth());
    const float height = float(pmRenderControl_GetWidescreenHeight());
    m_indicatorCommands->Reset();
    m_indicatorStage->SetRenderParameters(muloQuillaneSystem_MovieParameters(m_indicatorMovie, width, height));
    m_indicatorStage->BuildRootScene(m_indicatorCommands.get(), width, height);
    *m_indicatorWalk = sgQuillane::CommandWalk();
    sgQuillane::Core::WalkCommandBuffer(*m_indicatorCommands, m_indicatorWalk.get());
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    pmViewport* top = pmViewportStack_GetTop();
    if (core != nullptr && top != nullptr && !pmRenderControl_IsHidden())
    {
        sgQuillane::BeginUIViewport(top);
        core->RenderCommandBuffer(*m_indicatorCommands, -1);
        sgQuillane::EndUIViewport(top);
        pmImmediate2D_SetShader(nullptr);
    }
    return true;
}

void mePlayerProfileManager::SetUpgradeCallbacks(meCanUpgradeProfileFunction canUpgrade,
                                                 meUpgradeProfileFunction upgrade)
{
    m_canUpgrade = canUpgrade;
    m_upgrade = upgrade;
}

bool mePlayerProfileManager::CanUpgrade(int32_t version) const
{
    return m_canUpgrade != nullptr && m_canUpgrade(version);
}

bool mePlayerProfileManager::Upgrade(utlSerializer& loader, int32_t version)
{
    return m_upgrade != nullptr && m_upgrade(loader, &m_profile, version);
}

void mePlayerProfileManager::SetSaveFolders(const char* vendor, const char* title)
{
    m_descriptor.vendorFolder = vendor != nullptr ? vendor : "";
    m_descriptor.title = title != nullptr ? title : "";
}

void mePlayerProfileManager::SetState(int32_t state)
{
    if (state == m_state)
        return;
    crLog_Info("mePlayerProfileManager state transition %d => %d\n", m_state, state);
    m_state = state;
}

void mePlayerProfileManager::SwitchSavingOff()
{
    if (sgSaveManager* saves = sgSaveManager::GetInstance())
        saves->SetEnabled(false);
}

void mePlayerProfileManager::InitializeProfile()
{
    m_saveExists = 0;
    m_initialized = true;
    if (sgSaveManager* saves = sgSaveManager::GetInstance())
        saves->SetEnabled(true);
    SetState(State_Ready);
    if (meProfile_IsPressBuildNow())
        return;
    m_profile = mePlayerProfile();
    if (enEnvironment_HasOption("cleanProfile") || enEnvironment_HasOption("cleanprofile"))
    {
        SaveProfile(0);
        return;
    }
    crLog_Info("InitializeProfile: loading player profile\n");
    LoadProfile();
}

void mePlayerProfileManager::LoadProfile()
{
    crLog_Info("LoadProfile()\n");
    if (m_state != State_Ready)
    {
        crLog_Info("LoadProfile earlying out, in state %d instead of Ready.\n", m_state);
        return;
    }
    ResetCheats();
    m_profile.Clear();
    m_summaryRead = 0;
    m_descriptor.summary = m_summary.GetData();
    SetState(State_LoadStarted);
    m_data.Clear();
}

void mePlayerProfileManager::SaveProfile(int32_t flag)
{
    crLog_Info("SaveProfile(%d)\n", flag);
    if (m_state != State_Ready)
    {
        crLog_Info("SaveProfile earlying out, in state %d instead of Ready.\n", m_state);
        return;
    }
    utlSerialSizer sizer;
    m_profile.Serialise(sizer);
    if (sizer.GetSize() > kProfileBytes)
    {
        crLog_Error("Save Buffer is too small (size of buffer: %f, size of save data: %f); the save is kept as it "
                    "was\n",
                    double(kProfileBytes), double(sizer.GetSize()));
        return;
    }
    const int32_t version = kSaveVersion;
    std::memcpy(m_summary.GetData(), &version, 4);
    m_descriptor.description = coLocalisedStrings_GetString("IDS_save_data");
    m_data.Clear();
    utlSerialSaver saver(m_data.GetData(), kProfileBytes);
    m_profile.Serialise(saver);
    SetState(State_SaveRequested);
}

void mePlayerProfileManager::ResetCheats()
{
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
        if (dbFolder* cheats = objects->GetRootFolder()->FindFolder("global/cheats"))
            for (uint32_t i = 0; i < cheats->GetObjectCount(); ++i)
            {
                dbNamedObject* object = cheats->GetObjectAt(i);
                if (object != nullptr && object->GetObjectType() == cheatSequence::GetStaticObjectType())
                    static_cast<cheatSequence*>(object)->Entered = 0;
            }
    if (meGameState* state = meGameState::GetInstance())
    {
        state->EnableCheatsMenu = false;
        state->SetCheats(state->GetCheats() & ~0xfffu);
    }
    if (meRewardManager* rewards = meRewardManager::GetInstance())
        rewards->SetBlocked(false);
}

void mePlayerProfileManager::ApplyPressUnlocks()
{
    const mePressUnlocks* unlocks = meProfile_IsPressBuildNow() ? mePressUnlocks::Find() : nullptr;
    if (unlocks == nullptr)
        return;
    for (const crString& mission : unlocks->Missions)
        m_profile.AddMissionRecord(mission.c_str());
    for (const crString& plane : unlocks->Planes)
        m_profile.AddUnlockedPlane(plane.c_str());
}

bool mePlayerProfileManager::UnlockDLCPlanes()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* planes = objects != nullptr ? objects->GetRootFolder()->FindFolder("global/metagame/planes") : nullptr;
    if (planes == nullptr)
        return false;
    bool added = false;
    for (uint32_t i = 0; i < planes->GetObjectCount(); ++i)
    {
        dbNamedObject* plane = planes->GetObjectAt(i);
        char text[16];
        bool dlc = false;
        if (plane == nullptr || !plane->GetAttributeText("isDLCPlane", text, sizeof(text)) ||
            !dbText_ParseBool(text, &dlc) || !dlc || m_profile.IsPlaneUnlocked(plane->GetName()))
            continue;
        m_profile.UnlockPlane(plane->GetName());
        added = added || m_profile.IsPlaneUnlocked(plane->GetName());
    }
    if (added)
        SaveProfile(1);
    return added;
}

std::string mePlayerProfileManager::GetAccountsPath() const
{
    return "profile/" + m_accountsFolder;
}

void mePlayerProfileManager::DeleteSave()
{
    if (sgSaveManager* saves = sgSaveManager::GetInstance())
        saves->Execute(sgSaveOperation_Delete, m_descriptor);
    SetState(State_Deleting);
}

void mePlayerProfileManager::SetSaveAside(const char* why)
{
    const std::string path = sgSave_GetFilePath(m_descriptor);
    sgSave_KeepAside(m_descriptor, kMeSetAsideSuffix);
    crLog_Warning("mePlayerProfileManager: %s; %s is kept as %s%s and the default profile is used\n", why,
                  path.c_str(), path.c_str(), kMeSetAsideSuffix);
    m_profile = mePlayerProfile();
    m_inputConfigPending = false;
    m_corrupt = 0;
    m_saveExists = 0;
}

// A read save: its sum, its version, then the profile itself.
void mePlayerProfileManager::ReadSave()
{
    int32_t version = 0;
    std::memcpy(&version, m_summary.GetData(), 4);
    if (!m_data.VerifyChecksum())
    {
        SetSaveAside("the save's sum is wrong");
        return;
    }
    utlSerialLoader loader(m_data.GetData(), kProfileBytes);
    bool read = false;
    if (version == kSaveVersion)
    {
        read = m_profile.Serialise(loader);
        m_inputConfigPending = read;
    }
    else if (Upgrade(loader, version))
    {
        read = true;
        std::memcpy(m_summary.GetData(), &kSaveVersion, 4);
    }
    if (!read || loader.HasFailed())
    {
        SetSaveAside("the save does not read (Epic profile serialisation failure)");
    }
}

void mePlayerProfileManager::Update(float frameSeconds)
{
    if (meProfile_IsPressBuildNow())
    {
        SetState(State_Ready);
        return;
    }
    sgSaveManager* saves = sgSaveManager::GetInstance();
    if (saves == nullptr)
        return;
    saves->Update();
    const int32_t status = saves->GetStatus();
    const int32_t errorKind = saves->GetErrorKind();
    const bool idleOrDone = status == sgSaveStatus_Idle || status == sgSaveStatus_Done;
    switch (m_state)
    {
    case State_LoadRequested:
        m_indicatorMode = Indicator_Loading;
        if (idleOrDone)
        {
            if (saves->Execute(sgSaveOperation_Load, m_descriptor))
                SetState(State_Reading);
            else
            {
                // A short or unreadable file: kept aside, and a fresh profile is written.
                SetSaveAside("the save cannot be read whole");
                SetState(State_Ready);
                SaveProfile(1);
            }
        }
        break;
    case State_SaveRequested:
        m_indicatorMode = Indicator_Saving;
        m_restartTimer = 1;
        if (status == sgSaveStatus_Failed && errorKind == 1)
        {
            SwitchSavingOff();
            SetState(State_Finished);
        }
        else if (idleOrDone || status == sgSaveStatus_Failed)
        {
            if (m_summaryRead != 0 && m_saveExists != 0 && m_corrupt != 0)
            {
                crLog_Info("mePlayerProfileManager: save corrupt error!\n");
                SetState(State_SaveOverCorrupt);
            }
            else
                SetState(saves->Execute(sgSaveOperation_Save, m_descriptor) ? State_Writing : State_Finished);
        }
        break;
    case State_Writing:
        if (status == sgSaveStatus_Done)
        {
            m_saveExists = 1;
            SetState(State_Finished);
        }
        else if (status == sgSaveStatus_Failed)
        {
            if (errorKind == 1)
            {
                SwitchSavingOff();
                SetState(State_Ready);
            }
            else if (errorKind == 3)
            {
                m_indicatorMode = Indicator_Retrying;
                saves->Execute(sgSaveOperation_Retry, m_descriptor);
                SetState(State_RetryWrite);
            }
            else
                SetState(State_Finished);
        }
        break;
    case State_Reading:
        if (status == sgSaveStatus_Done)
        {
            ReadSave();
            SetState(State_Finished);
            aiSound_ApplyProfileVolumes();
        }
        else if (status == sgSaveStatus_Failed)
        {
            if (errorKind == 1)
                SwitchSavingOff();
            SetState(State_Finished);
        }
        break;
    case State_Deleting:
        if (status == sgSaveStatus_Done)
        {
            m_summaryRead = 0;
            m_saveExists = 0;
        }
        if (status == sgSaveStatus_Done || status == sgSaveStatus_Failed)
        {
            if (errorKind == 1)
            {
                SwitchSavingOff();
                SetState(State_Ready);
            }
            else
                SetState(State_Finished);
        }
        break;
    case State_RetryWrite:
        if (status != sgSaveStatus_Busy)
        {
            m_indicatorMode = Indicator_Saving;
            SetState(State_SaveRequested);
        }
        break;
    case State_StorageSelection:
        crLog_Error("Cannot select a storage device on this platform\n");
        m_indicatorMode = Indicator_Off;
        SetState(State_Ready);
        break;
    case State_LoadStarted:
        m_restartTimer = 1;
        saves->Execute(sgSaveOperation_Probe, m_descriptor);
        SetState(State_Probing);
        m_indicatorMode = Indicator_Loading;
        break;
    case State_Probing:
        if (status == sgSaveStatus_Done)
        {
            m_summaryRead = 1;
            m_saveExists = m_descriptor.exists;
            int32_t version = 0;
            std::memcpy(&version, m_summary.GetData(), 4);
            if (m_saveExists != 0 && version != kSaveVersion && !CanUpgrade(version))
            {
                crLog_Info("Summary shows old version of save game, overwriting\n");
                SetSaveAside("the save's version cannot be read");
                SetState(State_Ready);
                SaveProfile(1);
                return;
            }
            SetState(m_saveExists != 0 ? State_LoadRequested : State_Finished);
        }
        else if (status == sgSaveStatus_Failed)
        {
            if (errorKind == 1)
            {
                SwitchSavingOff();
                SetState(State_Ready);
            }
            else
            {
                // A file shorter than its summary: as damaged as any other.
                SetSaveAside("the save's summary cannot be read");
                SetState(State_Finished);
            }
        }
        break;
    case State_LoadCorrupt:
    case State_SaveOverCorrupt:
        // Not entered on this platform: a damaged save is set aside instead of asking.
        SetState(State_Finished);
        break;
    default:
        if (m_state != State_Ready)
            SetState(State_Ready);
        if (m_indicatorMode == Indicator_Off)
            return;
        if (m_indicatorTimer >= kIndicatorSeconds)
            m_indicatorMode = Indicator_Off;
        break;
    }
    if (m_indicatorMode != Indicator_Off)
    {
        if (m_restartTimer != 0)
        {
            m_indicatorTimer = 0.0f;
            m_restartTimer = 0;
        }
        m_indicatorTimer += frameSeconds;
        // The indicator lives as long as the front end: what its frames place must not go to the
        // pool of the screen that happens to be up.
        if (m_indicatorStage != nullptr)
        {
            mem_PushPool(m_indicatorPool);
            m_indicatorStage->Update();
            mem_PopPool();
        }
        if (m_drawIndicator)
            DrawSaveIndicator();
    }
}

namespace
{
mePlayerProfile::PlaneCheck s_mePlaneCheck = nullptr;

// What the profile's lists and names take comes from the metagame's pool, which lives as long as
// the profile (the root pool when there is none).
class meProfilePool
{
public:
    meProfilePool() { mem_PushPool(std::max(coMemoryPools::GetPoolIndex(coMemoryPoolType_GlobalMetagame), 0)); }
    ~meProfilePool() { mem_PopPool(); }
    meProfilePool(const meProfilePool&) = delete;
    meProfilePool& operator=(const meProfilePool&) = delete;
};

// The saved settings, in their saved order.
constexpr std::array<const char*, 4> kMeSettingKeys = {"GameMode", "Rounds", "PublicSlots", "PrivateSlots"};

bool meProfile_IsPressBuild()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->PressBuild;
}

bool meProfile_Contains(const std::vector<std::string>& names, const char* name)
{
    return name != nullptr && std::find(names.begin(), names.end(), name) != names.end();
}

void meProfile_AddStatistics(mePlayerProfile::StatisticValues& totals, const meStatisticsRecord& record)
{
    const size_t count = std::min(totals.size(), record.values.size());
    for (size_t id = 0; id < count; ++id)
        totals[id] += record.values[id];
}

// The fewest bytes a saved entry of each list takes: a string is at least its length.
constexpr uint32_t kMeStringBytes = 4;
constexpr uint32_t kMeKeyedBytes = kMeStringBytes + 4 + 4 * uint32_t(mePlayerProfile::kStatisticCount);
constexpr uint32_t kMeMissionBytes = kMeStringBytes + mePlayerProfile::kDifficultyCount + 4;

void meProfile_MoveNames(utlFieldMover& mover, std::vector<std::string>& names)
{
    for (std::string& name : names)
        mover.String(name);
}
} // namespace

static_assert(mePlayerProfile::kStatisticCount == size_t(meStatistic_StoredCount));
static_assert(mePlayerProfile::kSecondaryObjectives == size_t(meStatistic_SecondaryObjectives));

mePlayerProfile::mePlayerProfile()
{
    const meProfilePool pool;
    m_missionRecords.reserve(30);
    m_unlockedPlanes.reserve(45);
    m_rewardedPlanes.reserve(40);
    ResetOptions();
}

int32_t mePlayerProfile::DefaultDistanceUnit(uint32_t localeId)
{
    // English of the United States and of Canada.
    return localeId == 1033 || localeId == 4105 ? 1 : 0;
}

void mePlayerProfile::ResetOptions()
{
    SoundVolume = 0.8f;
    MusicVolume = 0.8f;
    SpeechVolume = 0.8f;
    ShowHints = 1;
    Subtitles = 0;
    m_flightControls = 0;
    Vibration = 1;
    ShowTargetInfo = 1;
    DistanceUnit = DefaultDistanceUnit(crLocalisation_GetUserLocaleId());
    rudderOption = 1;
    LeadIndicator = 2;
    InvertY = 0;
    m_difficulty = kDefaultDifficulty;
}

void mePlayerProfile::Clear()
{
    m_missionCountCheck = 0;
    m_unlockedPlanes.clear();
    m_aceKilledAircraft.clear();
    m_rewardedPlanes.clear();
    m_missionRecords.clear();
    m_keyedStatistics.clear();
    ResetOptions();
}

bool mePlayerProfile::Serialise(utlSerializer& serializer)
{
    const meProfilePool pool;
    utlFieldMover mover(serializer);
    mover.Bytes(&InvertY, 1);
    mover.Bytes(&SoundVolume, 4);
    mover.Bytes(&MusicVolume, 4);
    mover.Bytes(&SpeechVolume, 4);
    mover.Bytes(&Vibration, 1);
    mover.Bytes(&ShowHints, 1);
    mover.Bytes(&Subtitles, 1);
    mover.Bytes(&m_flightControls, 1);
    mover.Bytes(&m_difficulty, 4);
    mover.Bytes(&ShowTargetInfo, 1);
    mover.Bytes(&DistanceUnit, 4);
    mover.Bytes(&rudderOption, 1);
    mover.Bytes(&LeadIndicator, 4);
    // No count is stored for the saved settings: the list is empty or holds every key in order,
    // so a reader tells the two apart by the first key's length and text, which the career
    // statistics that follow an empty list do not begin with.
    size_t statistic = 0;
    if (mover.IsLoading())
    {
        const std::string first = kMeSettingKeys[0];
        uint8_t head[4 + 8];
        static_assert(sizeof(head) == 4 + sizeof("GameMode") - 1);
        mover.Bytes(head, sizeof(head));
        const uint32_t length = uint32_t(first.size());
        if (mover.IsOk() && std::memcmp(head, &length, 4) == 0 && std::memcmp(head + 4, first.data(), length) == 0)
        {
            SetAllSettingKeys();
            mover.String(m_savedSettings[0].value);
            for (size_t i = 1; i < m_savedSettings.size(); ++i)
            {
                mover.String(m_savedSettings[i].key);
                mover.String(m_savedSettings[i].value);
            }
        }
        else
        {
            m_savedSettings.clear();
            std::memcpy(m_careerStatistics.data(), head, sizeof(head));
            statistic = sizeof(head) / 4;
        }
    }
    else
    {
        for (SavedSetting& setting : m_savedSettings)
        {
            mover.String(setting.key);
            mover.String(setting.value);
        }
    }
    for (; statistic < m_careerStatistics.size(); ++statistic)
        mover.Bytes(&m_careerStatistics[statistic], 4);

    uint32_t keyed = uint32_t(m_keyedStatistics.size());
    uint32_t missions = uint32_t(m_missionRecords.size());
    uint32_t unlocked = uint32_t(m_unlockedPlanes.size());
    uint32_t aceKills = uint32_t(m_aceKilledAircraft.size());
    uint32_t rewarded = uint32_t(m_rewardedPlanes.size());
    if (int64_t(missions) < int64_t(m_missionCountCheck))
    {
        crLog_Error("Epic profile serialisation failure\n");
        return false;
    }
    mover.Count(keyed, kMeKeyedBytes);
    mover.Count(missions, kMeMissionBytes);
    mover.Count(unlocked, kMeStringBytes);
    mover.Count(aceKills, kMeStringBytes);
    mover.Count(rewarded, kMeStringBytes);
    if (!mover.IsOk())
        return false;
    // Every count together must fit too, or a reader would grow lists for bytes it cannot have.
    if (mover.IsLoading() && uint64_t(keyed) * kMeKeyedBytes + uint64_t(missions) * kMeMissionBytes +
                                     uint64_t(unlocked + uint64_t(aceKills) + rewarded) * kMeStringBytes >
                                 serializer.GetRemaining())
        return false;
    m_missionCountCheck = int32_t(missions);
    if (mover.IsLoading())
    {
        // Lists grow to their counts; they are never shrunk.
        if (keyed > m_keyedStatistics.size())
            m_keyedStatistics.resize(keyed);
        if (missions > m_missionRecords.size())
            m_missionRecords.resize(missions);
        if (unlocked > m_unlockedPlanes.size())
            m_unlockedPlanes.resize(unlocked);
        if (aceKills > m_aceKilledAircraft.size())
            m_aceKilledAircraft.resize(aceKills);
        if (rewarded > m_rewardedPlanes.size())
            m_rewardedPlanes.resize(rewarded);
    }
    for (uint32_t i = 0; i < keyed && mover.IsOk(); ++i)
    {
        KeyedStatistics& entry = m_keyedStatistics[i];
        mover.String(entry.name);
        mover.Bytes(&entry.key, 4);
        for (float& value : entry.values)
            mover.Bytes(&value, 4);
    }
    for (uint32_t i = 0; i < missions && mover.IsOk(); ++i)
    {
        MissionRecord& record = m_missionRecords[i];
        mover.String(record.name);
        mover.Bytes(record.completed.data(), kDifficultyCount);
        uint32_t count = uint32_t(record.statistics.size());
        mover.Count(count, 4);
        if (!mover.IsOk())
            break;
        if (mover.IsLoading() && count > record.statistics.size())
            record.statistics.resize(count);
        for (uint32_t v = 0; v < count; ++v)
            mover.Bytes(&record.statistics[v], 4);
    }
    meProfile_MoveNames(mover, m_unlockedPlanes);
    meProfile_MoveNames(mover, m_aceKilledAircraft);
    meProfile_MoveNames(mover, m_rewardedPlanes);
    if (!mover.IsOk() || !SerialiseInputSignals(serializer))
        return false;
    mover.String(StoredAccountName);
    mover.String(StoredAccountPassword);
    mover.Bytes(&RemainSignedIn, 1);
    return mover.IsOk();
}

void mePlayerProfile::SetAllSettingKeys()
{
    if (m_savedSettings.size() == kMeSettingKeys.size())
        return;
    const meProfilePool pool;
    m_savedSettings.clear();
    for (const char* key : kMeSettingKeys)
        m_savedSettings.push_back({key, std::string()});
}

bool mePlayerProfile::StoreSetting(const char* key, const char* value)
{
    const char* const* known = std::find_if(kMeSettingKeys.begin(), kMeSettingKeys.end(), [&](const char* name) {
        return key != nullptr && std::strcmp(name, key) == 0;
    });
    if (known == kMeSettingKeys.end())
    {
        crLog_Error("mePlayerProfile - no saved setting \"%s\"\n", key != nullptr ? key : "");
        return false;
    }
    SetAllSettingKeys();
    const meProfilePool pool;
    m_savedSettings[size_t(known - kMeSettingKeys.begin())].value = value != nullptr ? value : "";
    return true;
}

const char* mePlayerProfile::FindSetting(const char* key) const
{
    for (const SavedSetting& setting : m_savedSettings)
        if (key != nullptr && setting.key == key)
            return setting.value.c_str();
    return nullptr;
}

void mePlayerProfile::SetMissionCompleted(const char* mission, const meStatisticsRecord* statistics, int32_t difficulty,
                                          int32_t grantRewards)
{
    if (meProfile_IsPressBuild())
        return;
    if (mission == nullptr || mission[0] == '\0')
    {
        crLog_Error("SetMissionCompleted() called with an empty missionName\n");
        return;
    }
    if (difficulty < 0 || difficulty >= kDifficultyCount)
    {
        crLog_Error("SetMissionCompleted(%s) called with difficulty %d\n", mission, difficulty);
        return;
    }
    const meProfilePool pool;
    auto record = std::find_if(m_missionRecords.begin(), m_missionRecords.end(),
                               [&](const MissionRecord& entry) { return entry.name == mission; });
    if (record == m_missionRecords.end())
    {
        MissionRecord added;
        added.name = mission;
        added.completed[size_t(difficulty)] = 1;
        if (statistics != nullptr)
            added.statistics = statistics->values;
        m_missionRecords.push_back(std::move(added));
    }
    else
    {
        if (statistics != nullptr)
        {
            const bool keepSecondary = difficulty < GetBestDifficulty(mission) &&
                                       record->statistics.size() > kSecondaryObjectives &&
                                       record->statistics[kSecondaryObjectives] >= 0.0f;
            const float secondary = keepSecondary ? record->statistics[kSecondaryObjectives] : 0.0f;
            record->statistics = statistics->values;
            if (keepSecondary && record->statistics.size() > kSecondaryObjectives)
                record->statistics[kSecondaryObjectives] = secondary;
        }
        record->completed[size_t(difficulty)] = 1;
    }
    if (grantRewards != 0)
        if (meRewardManager* rewards = meRewardManager::GetInstance())
            rewards->OnMissionCompleted(mission, difficulty);
}

bool mePlayerProfile::IsMissionCompleted(const char* mission) const
{
    return mission != nullptr && std::any_of(m_missionRecords.begin(), m_missionRecords.end(),
                                             [&](const MissionRecord& entry) { return entry.name == mission; });
}

bool mePlayerProfile::IsMissionCompletedAtOrAbove(const char* mission, int32_t difficulty) const
{
    for (const MissionRecord& entry : m_missionRecords)
        if (mission != nullptr && entry.name == mission)
            for (int32_t k = std::max(difficulty, 0); k < kDifficultyCount; ++k)
                if (entry.completed[size_t(k)] == 1)
                    return true;
    return false;
}

int32_t mePlayerProfile::GetBestDifficulty(const char* mission) const
{
    for (const MissionRecord& entry : m_missionRecords)
        if (mission != nullptr && entry.name == mission)
            for (int32_t k = kDifficultyCount - 1; k >= 0; --k)
                if (entry.completed[size_t(k)] == 1)
                    return k;
    return 0;
}

void mePlayerProfile::AddMissionRecord(const char* mission)
{
    const meProfilePool pool;
    MissionRecord record;
    record.name = mission != nullptr ? mission : "";
    m_missionRecords.push_back(std::move(record));
}

void mePlayerProfile::AddUnlockedPlane(const char* plane)
{
    const meProfilePool pool;
    m_unlockedPlanes.emplace_back(plane != nullptr ? plane : "");
}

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
    auto entry = std::find_if(m_keyedStatistics.begin(), m_keyedStatistics.end(),
                              [&](const KeyedStatistics& keyed) { return keyed.key == key && keyed.name == map; });
    if (entry == m_keyedStatistics.end())
    {
        const meProfilePool pool;
        m_keyedStatistics.push_back({map, key, {}});
        entry = m_keyedStatistics.end() - 1;
    }
    meProfile_AddStatistics(entry->values, record);
}

mePlayerProfile::PlaneCheck mePlayerProfile::SetPlaneCheck(PlaneCheck check)
{
    const PlaneCheck previous = s_mePlaneCheck;
    s_mePlaneCheck = check;
    return previous;
}

bool mePlayerProfile::IsPlaneUnlocked(const char* plane) const { return meProfile_Contains(m_unlockedPlanes, plane); }

void mePlayerProfile::UnlockPlane(const char* plane)
{
    if (meProfile_IsPressBuild() || plane == nullptr || plane[0] == '\0' || IsPlaneUnlocked(plane))
        return;
    if (s_mePlaneCheck != nullptr && !s_mePlaneCheck(plane))
        dsReportError("script", "Warning - '%s' is not a valid/selectable plane name\n", plane);
    const meProfilePool pool;
    m_unlockedPlanes.emplace_back(plane);
}

void mePlayerProfile::RewardPlane(const char* plane)
{
    if (meProfile_IsPressBuild())
        return;
    if (s_mePlaneCheck != nullptr && !s_mePlaneCheck(plane != nullptr ? plane : ""))
    {
        dsReportError("script", "Error - '%s' is not a valid/selectable plane name\n", plane != nullptr ? plane : "");
        crLog_Error("Error - '%s' is not a valid/selectable plane name\n", plane != nullptr ? plane : "");
        return;
    }
    if (plane == nullptr || plane[0] == '\0' || IsPlaneUnlocked(plane) || HasPlaneBeenRewarded(plane))
        return;
    const meProfilePool pool;
    m_rewardedPlanes.emplace_back(plane);
}

bool mePlayerProfile::HasPlaneBeenRewarded(const char* plane) const { return meProfile_Contains(m_rewardedPlanes, plane); }

const char* mePlayerProfile::GetRewardedPlane(size_t index) const
{
    return index < m_rewardedPlanes.size() ? m_rewardedPlanes[index].c_str() : "";
}

void mePlayerProfile::AddAceKilledAircraft(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return;
    std::string lower(name);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!HasAceKilledAircraft(lower.c_str()))
    {
        const meProfilePool pool;
        m_aceKilledAircraft.push_back(lower);
    }
}

bool mePlayerProfile::HasAceKilledAircraft(const char* name) const { return meProfile_Contains(m_aceKilledAircraft, name); }

bool mePlayerProfile::SerialiseInputSignals(utlSerializer& serializer)
{
    if (!serializer.IsLoading())
    {
        const twInputManager* input = twInputManager::GetInstance();
        if (ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr)
            signals->Export(m_inputSignals);
        return m_inputSignals.Serialise(serializer);
    }
    if (!m_inputSignals.Serialise(serializer))
        return false;
    m_inputConfigChanged = true;
    return true;
}

void mePlayerProfile::ResetInputSignals()
{
    m_inputSignals = ctlInputSignals();
    m_inputConfigChanged = false;
}

void mePlayerProfileManager::ApplyInputConfig()
{
    if (!m_profile.IsInputConfigChanged())
        return;
    twInputManager* input = twInputManager::GetInstance();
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
    if (dbObjectManager* objects = dbObjectManager::GetInstance())
        if (dbFolder* folder = objects->FindObject(k_meSoundConfigurationFolder))
            configuration = dynamic_cast<SNV::Configuration*>(folder->FindObject(k_meSoundConfiguration));
    if (configuration != nullptr)
    {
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
