/*
 * Answers difficulty lookups, counts a mission's level data and turns command line options into
 * game state flags. The static getters go through the singleton and each handles its absence. The
 * frame number comes from a callback registered by other code.
 */
#include "Metagame/ME_GameState.h"

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "UTL_XmlElement.h"

namespace
{
const meDifficultySettings s_defaultDifficulty;
meFrameNumberSource s_meFrameNumberSource = nullptr;
} // namespace

void meInGame_SetFrameNumberSource(meFrameNumberSource source)
{
    s_meFrameNumberSource = source;
}

uint32_t meInGame_GetFrameNumber()
{
    // Reads 0 until a source is set, and again after the source is set to null.
    return s_meFrameNumberSource != nullptr ? s_meFrameNumberSource() : 0;
}

const meDifficultySettings& meGameState::GetDifficultySettings()
{
    const meGameState* state = GetInstance();
    return state != nullptr ? state->m_difficulty : s_defaultDifficulty;
}

const meDifficultySettings& meGameState::GetMissionDifficultySettings()
{
    const meGameState* state = GetInstance();
    if (state == nullptr)
    {
        // Unlike GetDifficultySettings, a missing game state is reported as fatal here; the
        // defaults only give the function something to return.
        crLog_Fatal("Attempted to access game difficulty settings before mission started");
        return s_defaultDifficulty;
    }
    return state->m_difficulty;
}

meMissionSettings* meGameState::GetRunningMissionSettings()
{
    meGameState* state = GetInstance();
    return state != nullptr ? &state->m_missionSettings : nullptr;
}

void meGameState::ReadLevelData(const utlXmlElement* placements)
{
    // Replaces the previous count instead of adding to it; null gives 0.
    m_levelDataElements = placements != nullptr ? placements->GetChildCount() : 0;
}

namespace
{
const char* const k_difficultyNames[] = {"Normal", "Intermediate", "Hard", "Multiplayer"};
} // namespace

void meGameState::ApplyCommandLine()
{
    if (enEnvironment_HasOption("disablesound"))
        SetSoundEnabled(false);
    if (enEnvironment_HasOption("greenscreen") || enEnvironment_HasOption("autotest") ||
        enEnvironment_HasOption("viewasset"))
    {
        m_developerStart = true;
        m_runUI = false;
    }
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* level = environment != nullptr ? environment->GetOptionValue("bootlevel") : nullptr;
    // A null or empty value leaves the mission name and m_runUI untouched.
    if (level != nullptr && level[0] != '\0')
    {
        SetMissionName(level);
        m_runUI = false;
    }
}

const char* meGameState::GetDifficultyName(int32_t index)
{
    // The bound must match the table's length: 3 gives "Multiplayer", -1 and 4 give null, which
    // SelectDifficulty uses to detect a bad index.
    return index >= 0 && index < 4 ? k_difficultyNames[index] : nullptr;
}
