// The functions test scripts call.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>

#include <unistd.h>

#include "CO_TestFramework.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_Pool.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

extern "C" {
#include <lua.h>
}

namespace
{
// The run's flags: the test started the root node; the flow is in the front end.
bool s_rootStarted = false;
bool s_inFrontEnd = false;

coTestFramework* Framework() { return coTestFramework::GetInstance(); }
const coTestHost& Host() { return Framework()->GetHost(); }

void StartRoot()
{
    if (s_rootStarted)
        return;
    s_rootStarted = true;
    if (Host().startRoot)
        Host().startRoot();
}

void PostRoot(const char* signal, const char* argument)
{
    if (Host().postRootSignal)
        Host().postRootSignal(signal, argument);
}

void RunOnePass()
{
    if (Host().runFrame)
        Host().runFrame();
}

// Ends the running script when the game is quitting.
void StopScriptWhenQuitting(lua_State* state)
{
    if (Host().isQuitting && Host().isQuitting())
        luaArgs::Error(state, "The game is quitting");
}

int NoEffect(lua_State*) { return 0; }
int ReturnFalse(lua_State* state)
{
    luaArgs::PushBoolean(state, false);
    return 1;
}
int ReturnZero(lua_State* state)
{
    luaArgs::PushNumber(state, 0);
    return 1;
}

int TraceMessage(lua_State* state)
{
    crLog_Info("%s\n", luaArgs::GetString(state, 1));
    return 0;
}

int SetMetaValue(lua_State* state)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(luaArgs::GetString(state, 1), luaArgs::GetString(state, 2));
    return 0;
}

int SetDBValue(lua_State* state)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    if (dbFolder* root = objects ? objects->GetRootFolder() : nullptr)
        root->SetTextByPath(luaArgs::GetString(state, 1), luaArgs::GetString(state, 2));
    return 0;
}

int UpdateFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaArgs::GetNumber(state, 1)), true, "Running", false);
    StopScriptWhenQuitting(state);
    return 0;
}

int UpdateAndCheckFrameRateFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaArgs::GetNumber(state, 1)), true, "Running", true);
    StopScriptWhenQuitting(state);
    return 0;
}

int UpdateUIFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaArgs::GetNumber(state, 1)), false, "UI", false);
    StopScriptWhenQuitting(state);
    return 0;
}

int GotoScreen(lua_State* state)
{
    const char* screen = luaArgs::GetString(state, 1);
    char title[512];
    snprintf(title, sizeof(title), "Going to screen %s", screen);
    Framework()->WriteSection(title);
    StartRoot();
    if (s_inFrontEnd)
        PostRoot("goto", screen);
    else
    {
        PostRoot("goto", "FrontEnd");
        s_inFrontEnd = true;
    }
    RunOnePass();
    Framework()->WriteSectionSummary("UI screen load");
    Framework()->CheckBlownPools();
    return 0;
}

int LoadLevel(lua_State* state)
{
    const char* mission = luaArgs::GetString(state, 1);
    s_inFrontEnd = false;
    StartRoot();
    char title[512];
    snprintf(title, sizeof(title), "Testing level %s", mission);
    Framework()->WriteSection(title);
    PostRoot("goto", "InGame");
    RunOnePass();
    Framework()->WriteSectionSummary("Level load");
    Framework()->CheckBlownPools();
    return 0;
}

int ExitLevel(lua_State*)
{
    Framework()->CheckBlownPools();
    RunOnePass();
    return 0;
}

int NewSection(lua_State* state)
{
    Framework()->WriteSectionSummary("Previous section");
    Framework()->CheckBlownPools();
    Framework()->WriteSection(luaArgs::GetString(state, 1));
    return 0;
}

int RunScriptFile(lua_State* state)
{
    luaArgs::PushBoolean(state, coTestFramework_RunScriptFile(luaArgs::GetString(state, 1)));
    return 1;
}

int DoesArgExist(lua_State* state)
{
    luaArgs::PushBoolean(state, enEnvironment_HasOption(luaArgs::GetString(state, 1)));
    return 1;
}

int GetArg(lua_State* state)
{
    enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment ? environment->GetOptionValue(luaArgs::GetString(state, 1)) : nullptr;
    if (value)
        luaArgs::PushString(state, value);
    else
        luaArgs::PushNil(state);
    return 1;
}

int LaunchAnotherInstance(lua_State* state)
{
    luaArgs::PushNumber(state, coTestFramework_LaunchInstance(luaArgs::GetString(state, 1)));
    return 1;
}

int WaitForInstanceTestResult(lua_State* state)
{
    luaArgs::PushBoolean(state, coTestFramework_WaitForInstanceResult(luaArgs::GetInteger(state, 1)));
    return 1;
}

int GetPlatformName(lua_State* state)
{
    luaArgs::PushString(state, "win32");
    return 1;
}

int TestPassed(lua_State* state)
{
    Framework()->WritePass(luaArgs::GetString(state, 1));
    return 0;
}

int TestFailed(lua_State* state)
{
    Framework()->WriteFailure(luaArgs::GetString(state, 1), luaArgs::GetInteger(state, 2));
    return 0;
}

int SetTestingPlanes(lua_State* state)
{
    Framework()->SetTestingPlanes(luaArgs::GetBoolean(state, 1));
    return 0;
}

int GetCurrentPage(lua_State* state)
{
    luaArgs::PushNumber(state, 4039);
    return 1;
}

int GetLastError(lua_State* state)
{
    luaArgs::PushNumber(state, Framework()->GetLastNetworkError());
    return 1;
}

int IsBusy(lua_State* state)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    luaArgs::PushBoolean(state, values && atoi(values->GetMetaValue("ngBusy")) == 1);
    return 1;
}

int GetProcessId(lua_State* state)
{
    luaArgs::PushNumber(state, double(getpid()));
    return 1;
}

// The file system's path hash: separators folded, lower case, "\" as "/".
uint32_t HashPath(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const char* c = text; *c; ++c)
    {
        char ch = *c == '\\' ? '/' : *c;
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
        hash = (hash ^ uint8_t(ch)) * 16777619u;
    }
    return hash;
}

int GetRandomNumberForToday(lua_State* state)
{
    const int32_t minimum = luaArgs::GetInteger(state, 1);
    const int32_t maximum = luaArgs::GetInteger(state, 2);
    const char* server = enEnvironment_GetInstance() ? enEnvironment_GetInstance()->GetOptionValue("serve") : nullptr;
    if (!server)
    {
        crLog_Error("Running autotests in non-serve mode can't be good");
        server = "127.0.0.1";
    }
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    const uint32_t date = ((((uint32_t(local.tm_wday) << 6) | uint32_t(local.tm_mon)) << 7 | uint32_t(local.tm_mday))
                           << 9) |
                          uint32_t(local.tm_yday);
    std::mt19937 generator(HashPath(server) ^ date);
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    luaArgs::PushNumber(state, double(int32_t(minimum + unit * double(maximum - minimum))));
    return 1;
}

std::mt19937 ClockSeeded()
{
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return std::mt19937(uint32_t(now % (local.tm_min + local.tm_sec + 1)));
}

int GetRandomNumber(lua_State* state)
{
    const int32_t minimum = luaArgs::GetInteger(state, 1);
    const int32_t maximum = luaArgs::GetInteger(state, 2);
    std::mt19937 generator = ClockSeeded();
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    luaArgs::PushNumber(state, minimum + unit * double(maximum - minimum));
    return 1;
}

int GetRandomFloat(lua_State* state)
{
    const double minimum = luaArgs::GetNumber(state, 1);
    const double maximum = luaArgs::GetNumber(state, 2);
    std::mt19937 generator = ClockSeeded();
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    luaArgs::PushNumber(state, minimum + unit * (maximum - minimum));
    return 1;
}

struct ScriptFunction
{
    const char* name;
    luaNativeFunction function;
    int32_t arguments;
};

// Functions over systems the game does not have yet do nothing and answer the
// "no such system" result.
const ScriptFunction kFunctions[] = {
    {"TraceMessage", TraceMessage, 1},
    {"LoadQuillaneSharedLibs", NoEffect, 0},
    {"ShutdownQuillaneSystem", NoEffect, 0},
    {"UncacheAllScreens", NoEffect, 0},
    {"CacheScreen", NoEffect, 1},
    {"GotoScreen", GotoScreen, 1},
    {"CallHookFunction", NoEffect, 1},
    {"SetMetaValue", SetMetaValue, 2},
    {"SetDBValue", SetDBValue, 2},
    {"LoadLevel", LoadLevel, 1},
    {"UpdateFor", UpdateFor, 1},
    {"UpdateAndCheckFrameRateFor", UpdateAndCheckFrameRateFor, 1},
    {"UpdateUIFor", UpdateUIFor, 1},
    {"ExitLevel", ExitLevel, 0},
    {"RestartMission", NoEffect, 0},
    {"SkipCutscene", NoEffect, 0},
    {"TestTriggerCheckpoint", NoEffect, 0},
    {"RestartMissionFromCheckpoint", NoEffect, 0},
    {"NewSection", NewSection, 1},
    {"RunScriptFile", RunScriptFile, 1},
    {"Environment_DoesArgExist", DoesArgExist, 1},
    {"Environment_GetArg", GetArg, 1},
    {"LaunchAnotherInstance", LaunchAnotherInstance, 1},
    {"WaitForInstanceTestResult", WaitForInstanceTestResult, 1},
    {"GetPlatformName", GetPlatformName, 0},
    {"TestPassed", TestPassed, 1},
    {"TestFailed", TestFailed, 2},
    {"IsInGame", ReturnFalse, 0},
    {"SetTestingPlanes", SetTestingPlanes, 1},
    {"StartMemoryLogging", NoEffect, 0},
    {"LogMemoryPools", NoEffect, 1},
    {"NetworkUI_ExecuteAction", ReturnFalse, 1},
    {"NetworkUI_StartGame", ReturnFalse, 0},
    {"NetworkUI_SetFocus", ReturnFalse, 1},
    {"NetworkUI_GetCurrentPage", GetCurrentPage, 0},
    {"NetworkUI_SetLoginDetails", ReturnFalse, 2},
    {"NetworkUI_SetFieldValueString", NoEffect, 2},
    {"NetworkUI_SetFieldValueInt", NoEffect, 2},
    {"Network_GetLastError", GetLastError, 0},
    {"Network_ResolveErrors", NoEffect, 2},
    {"Network_AreErrorsActive", ReturnFalse, 0},
    {"Network_IsEthernetConnected", ReturnFalse, 0},
    {"Network_GetConnectedPlayerCount", ReturnZero, 0},
    {"Network_GetActiveConnectionCount", ReturnZero, 0},
    {"NetworkUI_HasEnteredGameFlow", ReturnFalse, 0},
    {"NetworkUI_IsBusy", IsBusy, 0},
    {"NetworkUI_SelectGame", ReturnFalse, 1},
    {"NetworkUI_SetTimeLimit", ReturnFalse, 1},
    {"NetworkUI_SetKillLimit", ReturnFalse, 1},
    {"NetworkUI_LobbySwapTeams", NoEffect, 0},
    {"GetProcessId", GetProcessId, 0},
    {"GetRandomNumberForToday", GetRandomNumberForToday, 2},
    {"GetRandomNumber", GetRandomNumber, 2},
    {"GetRandomFloat", GetRandomFloat, 2},
    {"Terrain_ValidateFiles", NoEffect, 0},
    {"Network_Exit", NoEffect, 0},
};
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 56, "every script function is bound");
} // namespace

void coTestFramework_RegisterScriptFunctions(luaScriptEnvironment* environment)
{
    s_rootStarted = false;
    s_inFrontEnd = false;
    for (const ScriptFunction& entry : kFunctions)
        luaScriptEnvironment_RegisterFunction(environment, "", entry.name, entry.function, entry.arguments,
                                              LUA_GLOBALSINDEX);
}
