#pragma once
// The player-profile manager, as far as start-up needs it: it puts its focus object on the focus
// stack while it exists and holds the two profile-upgrade callbacks the game gives it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameFlow/FW_FocusStack.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "StandardGame/SG_SaveManager.h"
#include "Utility/CR_Singleton.h"

class fwFlowNode;
class qlnAnimation;
class qlnStage;
class utlLinearAllocator;
namespace sgQuillane
{
struct CommandWalk;
}
struct meStatisticsRecord;
class utlSerializer;

class mePlayerProfile;
class mePlayerProfileManager;

typedef bool (*meCanUpgradeProfileFunction)(int32_t version);
// Reads a saved profile of an older version through the loader into the profile.
typedef bool (*meUpgradeProfileFunction)(utlSerializer& loader, mePlayerProfile* profile, int32_t version);

// The manager's per-frame tick on the focus stack.
class mePlayerProfileFocusObject : public fwFocusObject
{
public:
    explicit mePlayerProfileFocusObject(mePlayerProfileManager* manager) : m_manager(manager) {}
    void Update() override;
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    mePlayerProfileManager* m_manager;
    uint32_t m_updates = 0;
};

// The player's profile: options, difficulty, career statistics, completed missions, planes,
// ace kills, the key configuration and the stored account. One routine (Serialise) measures,
// writes and reads it, so the byte format is the same both ways.
class mePlayerProfile
{
public:
    // Career totals of the stored statistics (ids 0-61).
    static constexpr size_t kStatisticCount = 62;
    // The stored statistic a lower-difficulty completion keeps ("SecondaryObjectives").
    static constexpr size_t kSecondaryObjectives = 55;
    static constexpr int32_t kDifficultyCount = 3;
    // The difficulty of a fresh profile: Intermediate.
    static constexpr int32_t kDefaultDifficulty = 1;
    using StatisticValues = std::array<float, kStatisticCount>;

    // The reset: the option defaults, empty lists (room for 30 missions, 45 unlocked and 40
    // rewarded planes), an empty key configuration.
    mePlayerProfile();

    // Before a load: the lists emptied (the saved settings stay), then the option defaults.
    void Clear();
    // The options back to their defaults; the lists stay.
    void ResetOptions();
    // Measures (sizer), writes (saver) or reads (loader) the whole profile. False when a read
    // ran past its data (the key configuration or a count that does not fit) or the mission
    // list is shorter than at the last serialisation.
    bool Serialise(utlSerializer& serializer);

    ctlInputSignals& GetInputSignals() { return m_inputSignals; }
    // Saving, the port-0 signal manager's bindings are exported into the set first. Loading, a
    // saved set that does not read whole keeps the bindings the profile had (false); one that
    // reads marks the key configuration changed.
    bool SerialiseInputSignals(utlSerializer& serializer);
    // A new empty key configuration in place of the one read (an upgrade from an older save).
    void ResetInputSignals();
    bool IsInputConfigChanged() const { return m_inputConfigChanged; }
    void SetInputConfigChanged(bool changed) { m_inputConfigChanged = changed; }
    // The flight-controls setting: 0, 1 or 2.
    int32_t GetFlightControls() const { return m_flightControls; }
    void SetFlightControls(int32_t setting) { m_flightControls = uint8_t(setting); }
    // The difficulty the player plays at (an index of the difficulty table).
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }

    // Options, in the order they are saved. Control: inverted pitch; the rudder axis applies
    // when the flight controls are not 0 or rudderOption is set.
    uint8_t InvertY = 0;
    // Audio: the effects, music and speech volumes (0..1) and whether subtitles show.
    float SoundVolume = 0.8f;
    float MusicVolume = 0.8f;
    float SpeechVolume = 0.8f;
    uint8_t Vibration = 1;
    // Whether the in-game hints show (saved; nothing reads it yet).
    uint8_t ShowHints = 1;
    uint8_t Subtitles = 0;
    // HUD: the target information, the distance unit (1 feet, 0 metres; feet by default for the
    // United States and English Canada), the lead indicator (0 off, 1 on, 2 on and scaled by the
    // difficulty).
    uint8_t ShowTargetInfo = 1;
    int32_t DistanceUnit = 0;
    uint8_t rudderOption = 1;
    int32_t LeadIndicator = 2;

    // The distance unit a fresh profile takes for a user locale identifier.
    static int32_t DefaultDistanceUnit(uint32_t localeId);

    // Settings stored by key (the matchmaking filters "GameMode", "Rounds", "PublicSlots",
    // "PrivateSlots"): empty until one is stored, then every key in that order (the others with
    // empty values), so that a reader finds the list without a count. Another key is refused
    // (false). Clear leaves the list alone.
    struct SavedSetting
    {
        std::string key;
        std::string value;
    };
    bool StoreSetting(const char* key, const char* value);
    const char* FindSetting(const char* key) const;
    const std::vector<SavedSetting>& GetSavedSettings() const { return m_savedSettings; }

    // Completed (or unlocked) missions: completed[d] is set once the mission was completed at
    // difficulty d; the statistics are the 62 stored values of the last run.
    struct MissionRecord
    {
        std::string name;
        std::array<uint8_t, kDifficultyCount> completed{};
        std::vector<float> statistics;
    };
    // Nothing in a press build. A lower difficulty than the best so far keeps the stored
    // "SecondaryObjectives" value; grantRewards tells the reward manager.
    void SetMissionCompleted(const char* mission, const meStatisticsRecord* statistics, int32_t difficulty,
                             int32_t grantRewards);
    bool IsMissionCompleted(const char* mission) const;
    bool IsMissionCompletedAtOrAbove(const char* mission, int32_t difficulty) const;
    int32_t GetBestDifficulty(const char* mission) const;
    const std::vector<MissionRecord>& GetMissionRecords() const { return m_missionRecords; }
    // A mission listed with no completed difficulty and no statistics (press unlocks).
    void AddMissionRecord(const char* mission);
    // A plane appended as it stands, no check (press unlocks).
    void AddUnlockedPlane(const char* plane);

    void AddCareerStatistics(const meStatisticsRecord& record);
    const StatisticValues& GetCareerStatistics() const { return m_careerStatistics; }
    // Network totals by map name and game mode: the local player's values of every network game
    // go to the entry of its map and mode (a new one when there is none).
    struct KeyedStatistics
    {
        std::string name;
        int32_t key = 0;
        StatisticValues values{};
    };
    void AddKeyedStatistics(int32_t key, const char* name, const meStatisticsRecord& record);
    const std::vector<KeyedStatistics>& GetKeyedStatistics() const { return m_keyedStatistics; }

    // The multiplayer plane customisation (not saved).
    struct PlaneCustomisation
    {
        uint8_t set = 0;
        std::array<std::array<float, 3>, 3> colours{};
        std::array<int32_t, 4> choices{};
    };
    PlaneCustomisation& GetPlaneCustomisation() { return m_planeCustomisation; }

    bool IsYAxisInverted() const { return InvertY != 0; }
    void SetYAxisInverted(bool inverted) { InvertY = inverted ? 1 : 0; }

    // Planes the player may select. Unlocking adds a name once (not in a press build); a name
    // the selectable-plane check refuses is still added, with a warning.
    bool IsPlaneUnlocked(const char* plane) const;
    void UnlockPlane(const char* plane);
    const std::vector<std::string>& GetUnlockedPlanes() const { return m_unlockedPlanes; }
    // Planes awarded but not yet shown: a selectable plane not unlocked nor rewarded already
    // (not in a press build).
    void RewardPlane(const char* plane);
    bool HasPlaneBeenRewarded(const char* plane) const;
    void SetPlaneRewarded(const char* plane) { RewardPlane(plane); }
    const char* GetRewardedPlane(size_t index) const;
    void ClearRewardedPlanes() { m_rewardedPlanes.clear(); }
    const std::vector<std::string>& GetRewardedPlanes() const { return m_rewardedPlanes; }
    // The check whether a name is a selectable plane; none accepts every name.
    typedef bool (*PlaneCheck)(const char* plane);
    static PlaneCheck SetPlaneCheck(PlaneCheck check);

    // Aircraft names the player has ace-killed, in lower case; an empty name or one listed
    // already is not added again.
    void AddAceKilledAircraft(const char* name);
    bool HasAceKilledAircraft(const char* name) const;
    const std::vector<std::string>& GetAceKilledAircraft() const { return m_aceKilledAircraft; }

    // The online account remembered for sign-in.
    std::string StoredAccountName;
    std::string StoredAccountPassword;
    uint8_t RemainSignedIn = 0;

private:
    void SetAllSettingKeys();

    int32_t m_missionCountCheck = 0;
    uint8_t m_flightControls = 0;
    std::vector<SavedSetting> m_savedSettings;
    StatisticValues m_careerStatistics{};
    std::vector<KeyedStatistics> m_keyedStatistics;
    PlaneCustomisation m_planeCustomisation;
    std::vector<MissionRecord> m_missionRecords;
    std::vector<std::string> m_unlockedPlanes;
    std::vector<std::string> m_aceKilledAircraft;
    std::vector<std::string> m_rewardedPlanes;
    int32_t m_difficulty = kDefaultDifficulty;
    ctlInputSignals m_inputSignals;
    bool m_inputConfigChanged = false;
};

// The profile's flight-controls setting; 0 without a profile manager.
int32_t mePlayerProfile_GetFlightControls();

// Owns the profile and moves it between memory and the save file ("TRWSAVE.DAT" through the
// save service): a state machine run once a frame probes, reads, checks the version of and
// deserialises a save, or serialises and writes one. Every state change is logged. A damaged
// save (short, a wrong sum, a profile that does not read, an old version that cannot be
// upgraded) is kept aside as "TRWSAVE.DAT.bad" and the default profile is used.
class mePlayerProfileManager : public crSingleton<mePlayerProfileManager>
{
public:
    enum State : int32_t
    {
        State_Ready = 0,
        State_LoadRequested = 1,
        State_SaveRequested = 2,
        State_Writing = 3,
        State_Reading = 4,
        State_Deleting = 5,
        State_RetryWrite = 6,
        State_Finished = 7,
        State_StorageSelection = 8,
        State_LoadStarted = 9,
        State_Probing = 10,
        State_LoadCorrupt = 11,
        State_SaveOverCorrupt = 12,
        State_BecomesReady = 13,
    };
    enum IndicatorMode : int32_t
    {
        Indicator_Off = 0,
        Indicator_Saving = 1,
        Indicator_Loading = 2,
        Indicator_Retrying = 3,
    };
    static constexpr int32_t kSaveVersion = 12;
    static constexpr uint32_t kDataBytes = 32768;
    // The data block less its trailing sum: the most a profile may take.
    static constexpr uint32_t kProfileBytes = kDataBytes - 4;
    static constexpr float kIndicatorSeconds = 1.2f;
    // The save indicator's movie ("frontend/<name>.qla") and its render commands.
    static constexpr const char* kIndicatorMovie = "autosave_animation";
    static constexpr uint32_t kIndicatorCommandBytes = 0x80000;
    // Set while a screen's focus object is being replaced (the network playing page sets it on
    // leaving), cleared once no screen is shown.
    void SetScreenChanging(bool changing) { m_screenChanging = changing; }
    bool IsScreenChanging() const { return m_screenChanging; }

    // Puts its focus object on the focus stack and makes the save service.
    explicit mePlayerProfileManager(int32_t flags);
    // Takes its focus object off the stack at once and ends the save service.
    ~mePlayerProfileManager() override;

    void SetUpgradeCallbacks(meCanUpgradeProfileFunction canUpgrade, meUpgradeProfileFunction upgrade);
    // Whether a stored profile of that version can be brought up to date, and the upgrade itself.
    bool CanUpgrade(int32_t version) const;
    bool Upgrade(utlSerializer& loader, int32_t version);
    mePlayerProfileFocusObject* GetFocusObject() { return &m_focusObject; }
    mePlayerProfile* GetProfile() { return &m_profile; }
    // When the profile's key configuration changed, rebuilds the game's input from a copy of it.
    void ApplyInputConfig();

    // The start screen's start: storage on, a fresh profile, then a load (or, with the option
    // "cleanProfile", a save of the default without reading). Nothing more in a press build.
    void InitializeProfile();
    // Whether InitializeProfile ran (a developer's start skips the start screen that runs it).
    bool IsInitialized() const { return m_initialized; }
    // Refused ("earlying out") unless Ready; nothing is queued.
    void LoadProfile();
    void SaveProfile(int32_t flag);
    void DeleteSave();
    // One frame of the state machine; frameSeconds runs the save indicator's timer.
    void Update(float frameSeconds);

    bool IsReady() const { return m_state == State_Ready; }
    int32_t GetState() const { return m_state; }
    int32_t GetIndicatorMode() const { return m_indicatorMode; }
    float GetIndicatorTimer() const { return m_indicatorTimer; }
    bool GetDrawIndicator() const { return m_drawIndicator; }
    void SetDrawIndicator(bool draw) { m_drawIndicator = draw; }
    const sgSaveDescriptor& GetSaveDescriptor() const { return m_descriptor; }
    // The folders the save goes in (settings of the run, empty by default).
    void SetSaveFolders(const char* vendor, const char* title);

    // Part of every load: the codes of "global/cheats" enterable again, the cheat menu off, cheat
    // bits 0-11 cleared, rewards no longer held back.
    void ResetCheats();
    // A press build only: the missions and planes of "global/PressUnlocks" appended to the
    // profile as they stand (nothing without the object).
    void ApplyPressUnlocks();
    // Unlocks every plane of "global/metagame/planes" whose "isDLCPlane" is true and the profile
    // lacks; saves when one was added. True when one was.
    bool UnlockDLCPlanes();
    // The save indicator (the front end makes it when it starts): its movie loaded through the UI
    // system, on a stage the back buffer's size at frame 0, updated once. Nothing when it exists;
    // false without the movie or the UI player.
    bool CreateSaveIndicator();
    // The same over a movie loaded already, which the manager then owns.
    bool CreateSaveIndicator(qlnAnimation* movie);
    void ReleaseSaveIndicator();
    // While the indicator shows and saving is on: the stage's commands at the back buffer's size,
    // drawn in the UI area of the current viewport when there is one. False when nothing was built.
    bool DrawSaveIndicator();
    qlnStage* GetSaveIndicatorStage() const { return m_indicatorStage; }
    // What the last commands built held.
    const sgQuillane::CommandWalk& GetSaveIndicatorCommands() const { return *m_indicatorWalk; }

    // The stored online accounts' folder: "profile/<accounts folder>".
    std::string GetAccountsPath() const;
    void SetAccountsFolder(const char* folder) { m_accountsFolder = folder != nullptr ? folder : ""; }

private:
    void SetState(int32_t state);
    void SwitchSavingOff();
    void ReadSave();
    // A save that cannot be used: kept aside, the default profile in its place.
    void SetSaveAside(const char* why);

    mePlayerProfileFocusObject m_focusObject;
    bool m_inputConfigPending = false;
    mePlayerProfile m_profile;
    sgSaveDescriptor m_descriptor;
    sgSaveBuffer m_summary;
    sgSaveBuffer m_data;
    int32_t m_state = State_Ready;
    int32_t m_resumeState = 14;
    uint8_t m_messagePending = 0;
    uint8_t m_corrupt = 0;
    uint8_t m_summaryRead = 0;
    uint8_t m_saveExists = 0;
    bool m_initialized = false;
    int32_t m_indicatorMode = Indicator_Off;
    uint8_t m_restartTimer = 0;
    float m_indicatorTimer = 0.0f;
    bool m_drawIndicator = true;
    bool m_screenChanging = false;
    meCanUpgradeProfileFunction m_canUpgrade = nullptr;
    meUpgradeProfileFunction m_upgrade = nullptr;
    std::string m_accountsFolder = "accounts";
    qlnAnimation* m_indicatorMovie = nullptr;
    qlnStage* m_indicatorStage = nullptr;
    int32_t m_indicatorPool = 0; // the pool current at the indicator's making: its frames' objects go there
    std::unique_ptr<utlLinearAllocator> m_indicatorCommands;
    std::unique_ptr<sgQuillane::CommandWalk> m_indicatorWalk;
};

// The sound focus object over the root flow node ("SoundFocusObject"): while the game state's
// sound is enabled it starts the sound module from "/global/sound/Configuration/Win32", has the
// game sound manager made (through the sound hooks) and updates both once a frame; a module that
// does not start turns sound off for the run. Deleting it ends both.
class meSoundFocusObject : public fwFocusObject
{
public:
    meSoundFocusObject(fwFlowNode* root, const char* name);
    ~meSoundFocusObject() override;
    void Update() override;
    fwFlowNode* GetRoot() const { return m_root; }
    const char* GetName() const { return m_name; }

private:
    fwFlowNode* m_root;
    const char* m_name;
};
