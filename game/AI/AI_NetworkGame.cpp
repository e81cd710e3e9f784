#include "AI/AI_NetworkGame.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "Metagame/ME_GameState.h"
#include "Tracing/CR_Log.h"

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

float aiNetworkGlobals_GetPlayerHealthMultiplierSurvivor()
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* globals = objects != nullptr ? objects->FindObjectByPath("global/network/globals") : nullptr;
    char text[32] = "";
    if (globals == nullptr || !globals->GetAttributeText("PlayerHealthMultiplierSurvivor", text, sizeof(text)))
        return 1.0f;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    return end != text ? value : 1.0f;
}

namespace
{
float g_engineLossHandicap = 1.0f;
float g_controlHandicap = 1.0f;
float g_networkTime = 0.0f;
std::string g_lastTraceLine;

float ClampHandicap(float handicap)
{
    return std::clamp(handicap, 0.1f, 1.0f);
}
} // namespace

float aiNetworkGame_GetEngineLossHandicap()
{
    return g_engineLossHandicap;
}

void aiNetworkGame_SetEngineLossHandicap(float handicap)
{
    g_engineLossHandicap = ClampHandicap(handicap);
}

float aiPlayerControl_GetControlHandicap()
{
    return g_controlHandicap;
}

void aiPlayerControl_SetControlHandicap(float handicap)
{
    g_controlHandicap = ClampHandicap(handicap);
}

void ngPrintf(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    g_lastTraceLine = text;
    crLog_ToChannelFile("net", "%.3f: %s", double(ngTimeManager::GetNetworkTime()), text);
}

const char* ngTrace_GetLastLine()
{
    return g_lastTraceLine.c_str();
}

void ngTrace_Clear()
{
    g_lastTraceLine.clear();
}

float ngTimeManager::GetNetworkTime()
{
    return g_networkTime;
}

void ngTimeManager::SetNetworkTime(float seconds)
{
    g_networkTime = seconds;
}
