#include "AI/AI_NetworkGame.h"

#include <cstring>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"

namespace
{
bool s_networkGame = false;
}

bool aiNetwork_IsNetworkGame()
{
    return s_networkGame;
}

void aiNetwork_SetNetworkGame(bool inProgress)
{
    s_networkGame = inProgress;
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
