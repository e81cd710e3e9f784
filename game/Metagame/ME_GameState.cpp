#include "Metagame/ME_GameState.h"

#include "UTL_XmlElement.h"

const meDifficultySettings& meGameState::GetDifficultySettings()
{
    static const meDifficultySettings s_defaults;
    const meGameState* state = GetInstance();
    return state != nullptr ? state->m_difficulty : s_defaults;
}

void meGameState::ReadLevelData(const utlXmlElement* placements)
{
    m_levelDataElements = placements != nullptr ? placements->GetChildCount() : 0;
}
