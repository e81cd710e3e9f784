#pragma once
// The game state, as far as a mission's loading needs it: the mission and plane names the
// player chose, the difficulty in force and the level data read from a mission's placements.
// The campaign flow that fills it in comes later; until then callers set the names.

#include <cstdint>

#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class utlXmlElement;

struct meDifficultySettings
{
    // Added to the attack tokens on the player's aircraft.
    int32_t playerExtraAttackTokens = 0;
    float playerHeatUpFactor = 1.0f;
    float playerCoolDownFactor = 1.0f;
    float playerDamageFactor = 1.0f;
    float rechargeTimeMultiplier = 1.0f;
};

class meGameState : public crSingleton<meGameState>
{
public:
    meGameState() = default;

    const char* GetMissionName() const { return m_missionName.c_str(); }
    void SetMissionName(const char* name) { m_missionName = crString(name != nullptr ? name : ""); }
    const char* GetPlayerPlaneName() const { return m_playerPlaneName.c_str(); }
    void SetPlayerPlaneName(const char* name) { m_playerPlaneName = crString(name != nullptr ? name : ""); }
    const char* GetTestPlaneName() const { return m_testPlaneName.c_str(); }
    void SetTestPlaneName(const char* name) { m_testPlaneName = crString(name != nullptr ? name : ""); }

    // The settings of the running difficulty; the instance's own when there is no game state.
    static const meDifficultySettings& GetDifficultySettings();
    void SetDifficultySettings(const meDifficultySettings& settings) { m_difficulty = settings; }

    // The level data of a mission's Placements element (none is kept yet: the element's
    // children are counted) and its clearing.
    void ReadLevelData(const utlXmlElement* placements);
    void ClearLevelData() { m_levelDataElements = 0; }
    uint32_t GetLevelDataElementCount() const { return m_levelDataElements; }

    bool IsSoundEnabled() const { return m_soundEnabled; }
    void SetSoundEnabled(bool on) { m_soundEnabled = on; }

private:
    crString m_missionName;
    crString m_playerPlaneName{"InsertNewPlaneNameHere"};
    crString m_testPlaneName;
    meDifficultySettings m_difficulty;
    uint32_t m_levelDataElements = 0;
    bool m_soundEnabled = true;
};
