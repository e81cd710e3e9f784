#include "AI/AI_NetworkGame.h"

#include <cstring>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/ME_GameState.h"

bool aiNetwork_IsNetworkGame()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsNetworkGame();
}

bool aiNetworkGlobals_IsAutomatedTesting()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* globals = objects != nullptr ? objects->FindObjectByPath("global/network/globals") : nullptr;
    char text[16] = "";
    if (globals == nullptr || !globals->GetAttributeText("AutomatedTesting", text, sizeof(text)))
        return false;
    return std::strcmp(text, "True") == 0 || std::strcmp(text, "1") == 0;
}
