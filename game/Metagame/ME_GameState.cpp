#include "Metagame/ME_GameState.h"

#include "Tracing/CR_Log.h"
#include "UTL_XmlElement.h"

namespace
{
const meDifficultySettings s_defaultDifficulty;
} // namespace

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
    m_levelDataElements = placements != nullptr ? placements->GetChildCount() : 0;
}
