#pragma once
// The player-profile manager, as far as start-up needs it: it puts its focus object on the focus
// stack while it exists and holds the two profile-upgrade callbacks the game gives it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "GameFlow/FW_FocusStack.h"
#include "Input/SignalManager/CTL_InputConfig.h"
#include "Utility/CR_Singleton.h"

class fwFlowNode;
struct meStatisticsRecord;
class utlSerializer;

struct meProfileRecord;
class mePlayerProfileManager;

typedef bool (*meCanUpgradeProfileFunction)(int32_t version);
typedef bool (*meUpgradeProfileFunction)(meProfileRecord* profile, mePlayerProfileManager* manager, int32_t version);

class mePlayerProfileFocusObject : public fwFocusObject
{
public:
    void Update() override { ++m_updates; }
    uint32_t GetUpdateCount() const { return m_updates; }

private:
    uint32_t m_updates = 0;
};

// The player's profile, as far as the key configuration goes: the signal set with the player's
// bindings, written with the profile and read back from it.
class mePlayerProfile
{
public:
    ctlInputSignals& GetInputSignals() { return m_inputSignals; }
    // Saving, the port-0 signal manager's bindings are exported into the set first. Loading, a
    // saved set that does not read whole keeps the bindings the profile had (false); one that
    // reads marks the key configuration changed.
    bool SerialiseInputSignals(utlSerializer& serializer);
    bool IsInputConfigChanged() const { return m_inputConfigChanged; }
    void SetInputConfigChanged(bool changed) { m_inputConfigChanged = changed; }
    // The flight-controls setting: 0, 1 or 2.
    int32_t GetFlightControls() const { return m_flightControls; }
    void SetFlightControls(int32_t setting) { m_flightControls = setting; }
    // The difficulty the player plays at (an index of the difficulty table).
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    // Control options: inverted pitch and the rudder on the stick.
    uint8_t InvertY = 0;
    uint8_t rudderOption = 0;
    // Audio options: the effects, music and speech volumes (0..1; the sound categories' sliders)
    // and whether subtitles show.
    float SoundVolume = 0.8f;
    float MusicVolume = 0.8f;
    float SpeechVolume = 0.8f;
    uint8_t Subtitles = 0;
    // HUD options: the distance unit (1 feet), the target information, the lead indicator (0 off,
    // 1 on, 2 on and scaled by the difficulty).
    uint8_t DistanceUnit = 0;
    uint8_t ShowTargetInfo = 1;
    int32_t LeadIndicator = 1;

    // A completed mission; with grantRewards set the mission's rewards are granted too. Least
    // form: the completions are kept in order. What the profile records lives in the root pool:
    // it outlives the mission and Lua pools its callers run in.
    struct MissionCompletion
    {
        std::string mission;
        int32_t difficulty;
        int32_t grantRewards;
    };
    void SetMissionCompleted(const char* mission, const meStatisticsRecord* statistics, int32_t difficulty,
                             int32_t grantRewards);
    const std::vector<MissionCompletion>& GetCompletions() const { return m_completions; }

    // Career totals of the stored statistics (ids 0-61): the local player's values of every
    // single-player mission are added at its end.
    static constexpr size_t kStatisticCount = 62;
    using StatisticValues = std::array<float, kStatisticCount>;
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

    // The invert-Y option of the flight controls.
    bool IsYAxisInverted() const { return m_invertY; }
    void SetYAxisInverted(bool inverted) { m_invertY = inverted; }
    // Planes given to the player as rewards, by plane name (compared exactly); an empty name
    // or one listed already is not added again.
    bool HasPlaneBeenRewarded(const char* plane) const;
    void SetPlaneRewarded(const char* plane);
    const std::vector<std::string>& GetRewardedPlanes() const { return m_rewardedPlanes; }
    // Aircraft names the player has ace-killed, in lower case; an empty name or one listed
    // already is not added again.
    void AddAceKilledAircraft(const char* name);
    const std::vector<std::string>& GetAceKilledAircraft() const { return m_aceKilledAircraft; }

private:
    StatisticValues m_careerStatistics{};
    std::vector<KeyedStatistics> m_keyedStatistics;
    std::vector<std::string> m_aceKilledAircraft;
    std::vector<MissionCompletion> m_completions;
    std::vector<std::string> m_rewardedPlanes;
    bool m_invertY = false;
    int32_t m_difficulty = 0;
    ctlInputSignals m_inputSignals;
    bool m_inputConfigChanged = false;
    int32_t m_flightControls = 0;
};

// The profile's flight-controls setting; 0 without a profile manager.
int32_t mePlayerProfile_GetFlightControls();

class mePlayerProfileManager : public crSingleton<mePlayerProfileManager>
{
public:
    explicit mePlayerProfileManager(int32_t flags);
    // Takes its focus object off the stack at once.
    ~mePlayerProfileManager() override;

    void SetUpgradeCallbacks(meCanUpgradeProfileFunction canUpgrade, meUpgradeProfileFunction upgrade);
    // Whether a stored profile of that version can be brought up to date, and the upgrade itself.
    bool CanUpgrade(int32_t version) const;
    bool Upgrade(meProfileRecord* profile, int32_t version);
    mePlayerProfileFocusObject* GetFocusObject() { return &m_focusObject; }
    mePlayerProfile* GetProfile() { return &m_profile; }
    // When the profile's key configuration changed, rebuilds the game's input from a copy of it.
    void ApplyInputConfig();

private:
    mePlayerProfileFocusObject m_focusObject;
    mePlayerProfile m_profile;
    meCanUpgradeProfileFunction m_canUpgrade = nullptr;
    meUpgradeProfileFunction m_upgrade = nullptr;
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
