// The functions test scripts call.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include <unistd.h>

#include "CO_TestFramework.h"
#include "CO_TimeManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "LUAScripting/LUA_ScriptEnvironment.h"
#include "Memory/MEM_Pool.h"
#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "NetworkUI/Leaderboard/NGUI_LeaderboardManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Database/FW_Database.h"
#include "Database/FW_Table.h"
#include "StandardGame/CS_CutsceneManager.h"
#include "RUDP_Startup.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

extern "C" {
#include <lua.h>
}

namespace
{
// The run's flags: the test started the root node; the flow is in the front end.
bool s_rootStarted = false;
// LoadLevel clears this and GotoScreen sets it; it decides whether GotoScreen posts the screen's
// own name or "FrontEnd" first.
bool s_inFrontEnd = false;

// The result is used without a null test, so the framework must exist for as long as a script can
// call these functions.
coTestFramework* Framework() { return coTestFramework::GetInstance(); }
const coTestHost& Host() { return Framework()->GetHost(); }

// GotoScreen and LoadLevel both call this before they post a signal, so the root node is started
// by whichever comes first and left alone by the later ones. The flag goes back to false in
// coTestFramework_RegisterScriptFunctions.
void StartRoot()
{
    if (s_rootStarted)
        return;
    // Set even when the host has no startRoot, so the start is tried once per registration.
    s_rootStarted = true;
    if (Host().startRoot)
        Host().startRoot();
}

// Passes a signal to the root flow node; without the host's function the signal is dropped and the
// caller goes on as if it had been sent.
void PostRoot(const char* signal, const char* argument)
{
    if (Host().postRootSignal)
        Host().postRootSignal(signal, argument);
}

// Runs a single frame of the host's loop. Callers that post a signal or ask for a restart do so
// first, so that this frame can act on it.
void RunOnePass()
{
    if (Host().runFrame)
        Host().runFrame();
}

// Ends the running script when the game is quitting.
void StopScriptWhenQuitting(lua_State* state)
{
    // Callers come here after their updates, since a quit can be asked for during a frame; a
    // script that loops on updates would otherwise keep the game running. A host without
    // isQuitting counts as not quitting.
    if (Host().isQuitting && Host().isQuitting())
        luaScript_Error(state, "The game is quitting");
}

// Answers no results. It is still bound through Checked, so a call with the wrong number of
// arguments is treated as for the other functions.
int NoEffect(lua_State*) { return 0; }

// The hooks belong to the game's systems and not to a test run: registering the script functions
// again resets the two flags above but leaves these as they are.
coTestCheckpointHook s_checkpointHook = nullptr;
coTestTerrainReportHook s_terrainReportHook = nullptr;
coTestFrontEndHooks s_frontEndHooks;
coTestLobbyHooks s_lobbyHooks;

int NetworkUIStartGame(lua_State* state)
{
    // The null test comes first, so a missing hook pushes false without a call.
    luaScript_PushBoolean(state, s_lobbyHooks.startGame != nullptr && s_lobbyHooks.startGame());
    // The returned int tells Lua how many of the pushed values are results: 1 here, 0 in the
    // functions that only act.
    return 1;
}

int NetworkUILobbySwapTeams(lua_State*)
{
    if (s_lobbyHooks.requestTeamSwap != nullptr)
        s_lobbyHooks.requestTeamSwap();
    return 0;
}

// The template argument names a member of the hook struct, which gives a separate plain function
// for each hook in the binding table. The member is read from s_frontEndHooks at the time of the
// call, so hooks set after the registration still take effect.
template <void (*coTestFrontEndHooks::*Hook)()>
int FrontEndCall(lua_State*)
{
    if (s_frontEndHooks.*Hook != nullptr)
        (s_frontEndHooks.*Hook)();
    return 0;
}

template <void (*coTestFrontEndHooks::*Hook)(const char*)>
int FrontEndCallWithName(lua_State* state)
{
    // Read before the hook is tested, so the argument is checked whether or not a front end has
    // set its hooks.
    const char* name = luaScript_CheckString(state, 1);
    if (s_frontEndHooks.*Hook != nullptr)
        (s_frontEndHooks.*Hook)(name);
    return 0;
}

// A press of the named front-end input ("Left", "Right", "Up", "Down", "Activate", "Cancel" ..)
// now, between two frames: true when a screen took it.
int PressUIKey(lua_State* state)
{
    const char* input = luaScript_CheckString(state, 1);
    // Without a hook or a text the answer is false, the same as when no screen took the press.
    luaScript_PushBoolean(state, s_frontEndHooks.pressKey != nullptr && input != nullptr && s_frontEndHooks.pressKey(input));
    return 1;
}

// The request is a template argument because a bound function receives nothing but the Lua state.
// This one only asks and runs no frame itself, unlike RestartRequest, so the script has to update
// afterwards.
template <int32_t Request>
int CheckpointRequest(lua_State*)
{
    if (s_checkpointHook != nullptr)
        s_checkpointHook(Request);
    return 0;
}

// A restart asked for (to the hook), then the blown-pool check, one pass (whose in-game update
// restarts) and the section's summary.
template <int32_t Request>
int RestartRequest(lua_State*)
{
    if (s_checkpointHook != nullptr)
        s_checkpointHook(Request);
    // Checked before the pass, so the pools are looked at as the played stretch left them and not
    // after the restart has run.
    Framework()->CheckBlownPools();
    RunOnePass();
    // The section name follows from the template argument: the mission request gives "Mission
    // Restart", the other one bound, the checkpoint restart, gives "Checkpoint Restart".
    Framework()->WriteSectionSummary(Request == coTestCheckpointRequest_RestartMission ? "Mission Restart"
                                                                                       : "Checkpoint Restart");
    return 0;
}

// Skips the running cutscene as the skip input does; nothing without one.
int SkipCutscene(lua_State*)
{
    if (csCutsceneManager* manager = csCutsceneManager::GetCurrent())
        manager->Skip();
    return 0;
}

// True while a mission runs: the in-game focus object marks the time manager from its first
// update until it goes.
int IsInGame(lua_State* state)
{
    const coTimeManager* time = coTimeManager::GetInstance();
    // Without a time manager the answer is false.
    luaScript_PushBoolean(state, time != nullptr && time->IsInGame());
    return 1;
}

int TraceMessage(lua_State* state)
{
    // The script's text goes in as an argument and not as the format, so a "%" in it is printed as
    // it stands.
    crLog_Info("%s\n", luaScript_CheckString(state, 1));
    return 0;
}

// Resolves every raised network error: the first with the first number, the rest with the second.
int ResolveNetworkErrors(lua_State* state)
{
    // Both numbers are read before the manager is looked for, so they are checked even when there
    // is no error manager.
    const int32_t first = luaScript_CheckInteger(state, 1);
    const int32_t others = luaScript_CheckInteger(state, 2);
    if (ngErrorManager* manager = ngErrorManager::GetSystemManager())
        manager->ResolveAllErrors(first, others);
    return 0;
}

// True when the transport is started and sees a connected network interface.
int IsEthernetConnected(lua_State* state)
{
    // rudp_network_available answers 0 for yes, hence the comparison. It is asked only once the
    // start count is above 0.
    luaScript_PushBoolean(state, rudp_initialize_count() > 0 && rudp_network_available() == 0);
    return 1;
}

int GetActiveConnectionCount(lua_State* state)
{
    const ngRudpInterface* transport = ngRudpInterface::GetInstance();
    luaScript_PushNumber(state, transport ? transport->GetActiveConnectionCount() : 0);
    return 1;
}

// The players of the network session (the active players of the network player table).
int GetConnectedPlayerCount(lua_State* state)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    luaScript_PushNumber(state, players ? players->GetActivePlayerCount() : 0);
    return 1;
}

// Leaves the network game: the active lobby is cancelled and the network updated until it is back in
// Initialised (at most 10 s of updates), a loaded mission is quit, then a second of updates.
int NetworkExit(lua_State* state)
{
    for (int32_t step = 0; step < 1000; ++step)
    {
        // System and lobby are fetched anew in each step, because the updates below may end the
        // lobby; a pointer kept from the step before could then be stale. A lobby that has gone
        // ends the loop just as one back in Initialised does.
        ngSystem* system = ngSystem::GetInstance();
        ngLobby* lobby = system ? system->GetActiveLobby() : nullptr;
        if (!lobby || lobby->GetCurrentState() == ngLobbyState_Initialised)
            break;
        // Repeated in each step until the state is reached. The network is updated directly and
        // then the game for 0.01 s, so 1000 steps make up the 10 s limit.
        lobby->CancelLobby();
        system->Update();
        coTestFramework_UpdateFor(0.01f, false, "UI", false);
        // Inside the loop, so that a quitting game does not have to sit out the remaining steps.
        StopScriptWhenQuitting(state);
    }
    if (Host().isMissionLoaded && Host().isMissionLoaded())
    {
        // Posted after the lobby loop and before the last second of updates, whose frames give the
        // flow time to act on both signals.
        PostRoot("quit", "");
        PostRoot("ExitGame", "");
    }
    coTestFramework_UpdateFor(1.0f, false, "UI", false);
    StopScriptWhenQuitting(state);
    return 0;
}

// The network game has gone past its lobby: the active lobby's state is above LobbyEnded
// (starting, playing, ended or leaving); false without a network system.
int HasEnteredGameFlow(lua_State* state)
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngLobby* lobby = system ? system->GetActiveLobby() : nullptr;
    // Relies on the order of the lobby states: whatever is declared after LobbyEnded counts as
    // game flow. A state added to that enumeration must go on the right side of it.
    luaScript_PushBoolean(state, lobby && lobby->GetCurrentState() > ngLobbyState_LobbyEnded);
    return 1;
}

int AreNetworkErrorsActive(lua_State* state)
{
    const ngErrorManager* manager = ngErrorManager::GetSystemManager();
    luaScript_PushBoolean(state, manager && manager->HasErrors());
    return 1;
}

int SetMetaValue(lua_State* state)
{
    // The script's first argument is the name and the second the value. Both are fetched by index,
    // so the order in which C++ evaluates the two calls does not matter.
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(luaScript_CheckString(state, 1), luaScript_CheckString(state, 2));
    return 0;
}

int SetDBValue(lua_State* state)
{
    dbObjectManager* objects = dbObjectManager::GetInstance();
    // The path is resolved from the object manager's root folder. Without a manager or a root
    // folder the value is dropped.
    if (dbFolder* root = objects ? objects->GetRootFolder() : nullptr)
        root->SetTextByPath(luaScript_CheckString(state, 1), luaScript_CheckString(state, 2));
    return 0;
}

// The three update functions differ in the flags they pass. This one reports its section under
// "Running" without a frame rate check, UpdateAndCheckFrameRateFor adds the check, and UpdateUIFor
// does not report at all, which keeps its frames out of the frame time figures.
int UpdateFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaScript_CheckNumber(state, 1)), true, "Running", false);
    // Comes after the update, since the request to quit may arrive in its frames.
    StopScriptWhenQuitting(state);
    return 0;
}

int UpdateAndCheckFrameRateFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaScript_CheckNumber(state, 1)), true, "Running", true);
    StopScriptWhenQuitting(state);
    return 0;
}

int UpdateUIFor(lua_State* state)
{
    coTestFramework_UpdateFor(float(luaScript_CheckNumber(state, 1)), false, "UI", false);
    StopScriptWhenQuitting(state);
    return 0;
}

// The root node has to reach the front end before it can be sent to a screen. The first call of a
// run, or the first after LoadLevel, therefore posts "FrontEnd", and the calls after it post the
// screen: GotoScreen("A") and then GotoScreen("B") send "goto FrontEnd" and "goto B".
int GotoScreen(lua_State* state)
{
    const char* screen = luaScript_CheckString(state, 1);
    char title[512];
    // A longer name is cut to fit the buffer and the title stays terminated; the signal below uses
    // the uncut name.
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
    // The signal is posted before this frame and the summary written after it, so the section
    // covers the frame that handles the change.
    RunOnePass();
    Framework()->WriteSectionSummary("UI screen load");
    Framework()->CheckBlownPools();
    return 0;
}

// The mission name is used for the section title; the root node is sent to "InGame" without it.
int LoadLevel(lua_State* state)
{
    const char* mission = luaScript_CheckString(state, 1);
    // The flow leaves the front end here, so the next GotoScreen has to go through "FrontEnd"
    // again.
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

// Looks at the pools as the level left them and then runs one frame. It posts no signal of its
// own.
int ExitLevel(lua_State*)
{
    Framework()->CheckBlownPools();
    RunOnePass();
    return 0;
}

int NewSection(lua_State* state)
{
    // The old section must be summed up and its pools checked before the new heading is written,
    // otherwise those lines would stand under the new title.
    Framework()->WriteSectionSummary("Previous section");
    Framework()->CheckBlownPools();
    Framework()->WriteSection(luaScript_CheckString(state, 1));
    return 0;
}

int RunScriptFile(lua_State* state)
{
    // The inner script's result goes back to the calling script as a boolean, so a script can run
    // others and react to their failure.
    luaScript_PushBoolean(state, coTestFramework_RunScriptFile(luaScript_CheckString(state, 1)));
    return 1;
}

int DoesArgExist(lua_State* state)
{
    luaScript_PushBoolean(state, enEnvironment_HasOption(luaScript_CheckString(state, 1)));
    return 1;
}

int GetArg(lua_State* state)
{
    enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment ? environment->GetOptionValue(luaScript_CheckString(state, 1)) : nullptr;
    // A missing value becomes nil and not an empty string, because Lua treats an empty string as
    // true: "if Environment_GetArg(name) then" works as a test for a value.
    if (value)
        luaScript_PushString(state, value);
    else
        lua_pushnil(state);
    return 1;
}

int LaunchAnotherInstance(lua_State* state)
{
    // The process id goes to the script as a number, -1 when the launch failed. The script keeps
    // it and hands it to WaitForInstanceTestResult.
    luaScript_PushNumber(state, coTestFramework_LaunchInstance(luaScript_CheckString(state, 1)));
    return 1;
}

int WaitForInstanceTestResult(lua_State* state)
{
    luaScript_PushBoolean(state, coTestFramework_WaitForInstanceResult(luaScript_CheckInteger(state, 1)));
    return 1;
}

int GetPlatformName(lua_State* state)
{
    // A fixed answer, whatever system the game runs on; scripts that branch on the platform take
    // their "win32" path. It goes with the "w32" in the report's file name.
    luaScript_PushString(state, "win32");
    return 1;
}

int TestPassed(lua_State* state)
{
    Framework()->WritePass(luaScript_CheckString(state, 1));
    return 0;
}

int TestFailed(lua_State* state)
{
    // The second argument is the priority, handed on as the script gave it; the framework keeps
    // its failure counts per priority.
    Framework()->WriteFailure(luaScript_CheckString(state, 1), luaScript_CheckInteger(state, 2));
    return 0;
}

int SetTestingPlanes(lua_State* state)
{
    Framework()->SetTestingPlanes(luaScript_CheckBoolean(state, 1));
    return 0;
}

// The network UI's page, 4039 (outside its pages) without a network UI.
int GetCurrentPage(lua_State* state)
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    luaScript_PushNumber(state, ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_External));
    return 1;
}

int NetworkUIExecuteAction(lua_State* state)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    const int32_t action = int32_t(luaScript_CheckInteger(state, 1));
    luaScript_PushBoolean(state, ui != nullptr && ui->ExecuteAction(action));
    return 1;
}

int NetworkUISetFocus(lua_State* state)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    const int32_t element = int32_t(luaScript_CheckInteger(state, 1));
    // False covers both a missing network UI and an element that did not take the focus.
    luaScript_PushBoolean(state, ui != nullptr && ui->FocusOnElement(element));
    return 1;
}

// The id of the leaderboard the statistics pages show, 0 without a leaderboard manager.
int NetworkUIGetCurrentLeaderboard(lua_State* state)
{
    const ngUiLeaderboardManager* leaderboards = ngUiLeaderboardManager::GetInstance();
    luaScript_PushNumber(state, leaderboards != nullptr ? leaderboards->GetCurrentLeaderboardID() : 0);
    return 1;
}

int NetworkUISetFieldValueString(lua_State* state)
{
    const int32_t field = int32_t(luaScript_CheckInteger(state, 1));
    const char* text = luaScript_CheckString(state, 2);
    // A null text is set as an empty one, because the string is built from the pointer.
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->SetFieldValueString(field, crString(text != nullptr ? text : ""));
    return 0;
}

int NetworkUISetFieldValueInt(lua_State* state)
{
    const int32_t field = int32_t(luaScript_CheckInteger(state, 1));
    const int32_t value = int32_t(luaScript_CheckInteger(state, 2));
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->SetFieldValueInt(field, value);
    return 0;
}

// With no stored account one is made from the name and password; the first stored account takes
// them, shows them in the login page's fields (1000, 1001) and is signed in as the first local
// user. The password is never logged.
int NetworkUISetLoginDetails(lua_State* state)
{
    const char* name = luaScript_CheckString(state, 1);
    const char* password = luaScript_CheckString(state, 2);
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    bool signedIn = false;
    if (accounts != nullptr && name != nullptr && password != nullptr)
    {
        // The count is refreshed before it is read, so that accounts stored earlier are found and
        // no second one is made.
        accounts->CountStoredAccounts();
        if (accounts->GetAccountCount() == 0)
        {
            accounts->AddAccount(name, password, 1);
            // Counted again, so that the test below sees the account just added. If adding failed
            // the count stays 0, no account is fetched and the answer is false.
            accounts->CountStoredAccounts();
        }
        if (ngUserAccount* account = accounts->GetAccountCount() != 0 ? accounts->GetAccount(0) : nullptr)
        {
            account->m_userName = crString(name);
            account->SetPassword(password);
            if (ngUiManager* ui = ngUiManager::GetInstance())
            {
                // The fields are filled from the account and not from the arguments, so the page
                // shows what the account really holds.
                ui->SetFieldValueString(1000, account->GetUserName());
                ui->SetFieldValueString(1001, account->GetPassword());
            }
            // Each step runs only when the one before it succeeded, and the user is tested for
            // null before it is asked. The answer is the user's signed-in state after the sign-in,
            // not merely that the calls went through.
            signedIn = accounts->SetUserAccount(0, 0) && accounts->CompleteSignIn() && accounts->GetUser(0) != nullptr &&
                       accounts->GetUser(0)->IsSignedIn();
        }
    }
    luaScript_PushBoolean(state, signedIn);
    return 1;
}

// Sets the match property of the name (the first game-details value so named) from the text
// through the network UI; false without a network UI, a lobby or such a property.
bool SetMatchProperty(const char* property, const char* text)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    const ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
    // The flow is tested although it is not used here: a network UI without one is treated like no
    // network UI.
    if (ui == nullptr || ui->GetFlow() == nullptr || lobby == nullptr || text == nullptr)
        return false;
    // A reference into the lobby's own data, so it must not be kept beyond this call; no update
    // runs while the loop uses it.
    const ngPropertySet& values = lobby->GetGameDetails().m_values;
    for (uint32_t i = 0; i < values.GetValueCount(); ++i)
    {
        const ngPropertyValue* value = values.GetValue(i);
        const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
        // The position in the value set doubles as the property's number for the network UI. If
        // the third value is the one named "IDS_kill_limit", i is 2 and SetGameProperty(2, text)
        // is called. The loop ends at the first match even when setting it fails.
        if (definition != nullptr && definition->GetName() == property)
            return ui->SetGameProperty(int32_t(i), crString(text));
    }
    return false;
}

int NetworkUISetTimeLimit(lua_State* state)
{
    // The limit is handed on as text, and the answer is false when the active lobby's details have
    // no property of this name.
    luaScript_PushBoolean(state, SetMatchProperty("IDS_time_limit", luaScript_CheckString(state, 1)));
    return 1;
}

int NetworkUISetKillLimit(lua_State* state)
{
    luaScript_PushBoolean(state, SetMatchProperty("IDS_kill_limit", luaScript_CheckString(state, 1)));
    return 1;
}

// Focuses the row of the games found whose description is the text: false without the table or
// such a row.
int NetworkUISelectGame(lua_State* state)
{
    const char* description = luaScript_CheckString(state, 1);
    fwDatabase* database = fwDatabaseSet_GameDatabase();
    fwTable* table = database != nullptr ? database->FindTable("BrowseMatchesResult") : nullptr;
    ngUiManager* ui = ngUiManager::GetInstance();
    bool selected = false;
    // The null tests stand in the loop condition, so a missing table, network UI or text skips the
    // loop and leaves the answer false.
    for (uint32_t i = 0; table != nullptr && ui != nullptr && description != nullptr && i < table->GetRecordCount(); ++i)
    {
        const fwRecordItem record = table->GetConstRecordAt(i);
        if (std::strcmp(record.GetText("Description"), description) == 0)
        {
            // The row's "ID" column holds the number of the UI element as text. With two rows of
            // the same description the first is taken, and the answer is whether it got the focus,
            // not merely that it was found.
            selected = ui->FocusOnElement(std::atoi(record.GetText("ID")));
            break;
        }
    }
    luaScript_PushBoolean(state, selected);
    return 1;
}

int GetLastError(lua_State* state)
{
    luaScript_PushNumber(state, Framework()->GetLastNetworkError());
    return 1;
}

int IsBusy(lua_State* state)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    // The meta value is text, so it is parsed first: "1" means busy, while "0", "2" or a text
    // without a number do not. Without meta values the answer is false.
    luaScript_PushBoolean(state, values && atoi(values->GetMetaValue("ngBusy")) == 1);
    return 1;
}

int GetProcessId(lua_State* state)
{
    // Lua numbers are floating point; a double holds a 32-bit process id exactly.
    luaScript_PushNumber(state, double(getpid()));
    return 1;
}

// The file system's path hash: separators folded, lower case, "\" as "/".
uint32_t HashPath(const char* text)
{
    // This is the 32-bit FNV-1a hash: start at the offset basis, then for each byte xor first and
    // multiply by the prime second. Swapping the two steps would give other values. An empty text
    // returns the basis itself.
    uint32_t hash = 2166136261u;
    for (const char* c = text; *c; ++c)
    {
        // Both foldings happen before the byte is hashed, so "Data\A" and "data/a" give the same
        // number. Only A to Z are lowered, independent of the locale.
        char ch = *c == '\\' ? '/' : *c;
        if (ch >= 'A' && ch <= 'Z')
            ch = char(ch - 'A' + 'a');
        // The cast to an unsigned byte keeps characters above 127 from being sign-extended into
        // the upper bits of the hash.
        hash = (hash ^ uint8_t(ch)) * 16777619u;
    }
    return hash;
}

// The seed depends on nothing but the server's name and the local date, and the generator is made
// anew in each call. Instances that share both therefore get the same number for the same range
// all day, and so do repeated calls within one script.
int GetRandomNumberForToday(lua_State* state)
{
    const int32_t minimum = luaScript_CheckInteger(state, 1);
    const int32_t maximum = luaScript_CheckInteger(state, 2);
    const char* server = enEnvironment_GetInstance() ? enEnvironment_GetInstance()->GetOptionValue("serve") : nullptr;
    if (!server)
    {
        crLog_Error("Running autotests in non-serve mode can't be good");
        // Stands in for the missing option, so runs without a server share one seed per day.
        server = "127.0.0.1";
    }
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    // Packs the date into separate bit fields: day of the year in bits 0 to 8, day of the month
    // from bit 9, month from bit 16 and weekday from bit 22. Weekday 3, month 0, day 1 and day of
    // the year 0 give 3 * 4194304 + 512 = 12583424. The year itself is not part of it.
    const uint32_t date = ((((uint32_t(local.tm_wday) << 6) | uint32_t(local.tm_mon)) << 7 | uint32_t(local.tm_mday))
                           << 9) |
                          uint32_t(local.tm_yday);
    // The C++ standard fixes this generator's output for a given seed but not the results of its
    // distributions. Scaling the number by hand below keeps it equal between standard libraries.
    std::mt19937 generator(HashPath(server) ^ date);
    // Maps the 32-bit output to 0 up to but not including 1. The 1 is added after the conversion
    // to double; in 32 bits the sum would wrap to 0.
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    // The cast drops the fraction, so the maximum is not reached: for 1 and 10 a unit of 0.5 gives
    // 5.5 and thus 5, and the largest result is 9. Equal bounds give that number. The difference
    // of the bounds is taken in int32 and has to fit there.
    luaScript_PushNumber(state, double(int32_t(minimum + unit * double(maximum - minimum))));
    return 1;
}

// Makes a generator seeded from the clock's second. Calls within the same second get the same
// seed, and so the same first number.
std::mt19937 ClockSeeded()
{
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    // The 1 keeps the divisor above 0 on the full hour, when minute and second are both 0. At time
    // 1000, which is 16 minutes 40 seconds past the hour, the seed is 1000 % 57 = 31. The divisor
    // is at most 120, so the seeds stay below that.
    return std::mt19937(uint32_t(now % (local.tm_min + local.tm_sec + 1)));
}

int GetRandomNumber(lua_State* state)
{
    const int32_t minimum = luaScript_CheckInteger(state, 1);
    const int32_t maximum = luaScript_CheckInteger(state, 2);
    std::mt19937 generator = ClockSeeded();
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    // The bounds are whole numbers but the result keeps its fraction, unlike in
    // GetRandomNumberForToday: for 1 and 10 a unit of 0.25 gives 3.25. The maximum itself is left
    // out.
    luaScript_PushNumber(state, minimum + unit * double(maximum - minimum));
    return 1;
}

int GetRandomFloat(lua_State* state)
{
    const double minimum = luaScript_CheckNumber(state, 1);
    const double maximum = luaScript_CheckNumber(state, 2);
    std::mt19937 generator = ClockSeeded();
    const double unit = double(generator() - generator.min()) / (double(generator.max() - generator.min()) + 1.0);
    // Bounds in reverse order work too: for 10 and 0 the result runs from 10 down to just above 0.
    luaScript_PushNumber(state, minimum + unit * (maximum - minimum));
    return 1;
}

// The terrain's report lines go into the test report as passes and plain lines.
int ValidateTerrainFiles(lua_State*)
{
    if (s_terrainReportHook != nullptr)
        s_terrainReportHook([](const char* text) { Framework()->WritePass(text); },
                            [](const char* text) { Framework()->WriteLine(text, true); });
    return 0;
}

// Every function first checks its argument count.
template <int32_t Count, luaNativeFunction Function>
int Checked(lua_State* state)
{
    // Count and function are template arguments, so each row of the table yields its own plain
    // function that Lua can call. The check runs before the function reads its first argument:
    // Checked<2, SetDBValue> looks for two arguments and then calls SetDBValue.
    luaScript_CheckArgumentCount(state, Count);
    return Function(state);
}

// One row of the binding table: the name scripts call and the wrapped function behind it. The
// names are string literals, so they outlive any script engine.
struct ScriptFunction
{
    const char* name;
    luaNativeFunction function;
};

// Functions over systems the game does not have yet do nothing and answer the
// "no such system" result.
const ScriptFunction kFunctions[] = {
    {"TraceMessage", Checked<1, TraceMessage>},
    {"LoadQuillaneSharedLibs", Checked<0, FrontEndCall<&coTestFrontEndHooks::loadSharedLibs>>},
    {"ShutdownQuillaneSystem", Checked<0, FrontEndCall<&coTestFrontEndHooks::shutdown>>},
    {"UncacheAllScreens", Checked<0, FrontEndCall<&coTestFrontEndHooks::uncacheAllScreens>>},
    {"CacheScreen", Checked<1, FrontEndCallWithName<&coTestFrontEndHooks::cacheScreen>>},
    {"GotoScreen", Checked<1, GotoScreen>},
    {"CallHookFunction", Checked<1, FrontEndCallWithName<&coTestFrontEndHooks::callHook>>},
    {"SetMetaValue", Checked<2, SetMetaValue>},
    {"SetDBValue", Checked<2, SetDBValue>},
    {"LoadLevel", Checked<1, LoadLevel>},
    {"UpdateFor", Checked<1, UpdateFor>},
    {"UpdateAndCheckFrameRateFor", Checked<1, UpdateAndCheckFrameRateFor>},
    {"UpdateUIFor", Checked<1, UpdateUIFor>},
    {"PressUIKey", Checked<1, PressUIKey>},
    {"ExitLevel", Checked<0, ExitLevel>},
    {"RestartMission", Checked<0, RestartRequest<coTestCheckpointRequest_RestartMission>>},
    {"SkipCutscene", Checked<0, SkipCutscene>},
    {"TestTriggerCheckpoint", Checked<0, CheckpointRequest<coTestCheckpointRequest_Take>>},
    {"RestartMissionFromCheckpoint", Checked<0, RestartRequest<coTestCheckpointRequest_Restart>>},
    {"NewSection", Checked<1, NewSection>},
    {"RunScriptFile", Checked<1, RunScriptFile>},
    {"Environment_DoesArgExist", Checked<1, DoesArgExist>},
    {"Environment_GetArg", Checked<1, GetArg>},
    {"LaunchAnotherInstance", Checked<1, LaunchAnotherInstance>},
    {"WaitForInstanceTestResult", Checked<1, WaitForInstanceTestResult>},
    {"GetPlatformName", Checked<0, GetPlatformName>},
    {"TestPassed", Checked<1, TestPassed>},
    {"TestFailed", Checked<2, TestFailed>},
    {"IsInGame", Checked<0, IsInGame>},
    {"SetTestingPlanes", Checked<1, SetTestingPlanes>},
    {"StartMemoryLogging", Checked<0, NoEffect>},
    {"LogMemoryPools", Checked<1, NoEffect>},
    {"NetworkUI_ExecuteAction", Checked<1, NetworkUIExecuteAction>},
    {"NetworkUI_StartGame", Checked<0, NetworkUIStartGame>},
    {"NetworkUI_SetFocus", Checked<1, NetworkUISetFocus>},
    {"NetworkUI_GetCurrentPage", Checked<0, GetCurrentPage>},
    {"NetworkUI_GetCurrentLeaderboard", Checked<0, NetworkUIGetCurrentLeaderboard>},
    {"NetworkUI_SetLoginDetails", Checked<2, NetworkUISetLoginDetails>},
    {"NetworkUI_SetFieldValueString", Checked<2, NetworkUISetFieldValueString>},
    {"NetworkUI_SetFieldValueInt", Checked<2, NetworkUISetFieldValueInt>},
    {"Network_GetLastError", Checked<0, GetLastError>},
    {"Network_ResolveErrors", Checked<2, ResolveNetworkErrors>},
    {"Network_AreErrorsActive", Checked<0, AreNetworkErrorsActive>},
    {"Network_IsEthernetConnected", Checked<0, IsEthernetConnected>},
    {"Network_GetConnectedPlayerCount", Checked<0, GetConnectedPlayerCount>},
    {"Network_GetActiveConnectionCount", Checked<0, GetActiveConnectionCount>},
    {"NetworkUI_HasEnteredGameFlow", Checked<0, HasEnteredGameFlow>},
    {"NetworkUI_IsBusy", Checked<0, IsBusy>},
    {"NetworkUI_SelectGame", Checked<1, NetworkUISelectGame>},
    {"NetworkUI_SetTimeLimit", Checked<1, NetworkUISetTimeLimit>},
    {"NetworkUI_SetKillLimit", Checked<1, NetworkUISetKillLimit>},
    {"NetworkUI_LobbySwapTeams", Checked<0, NetworkUILobbySwapTeams>},
    {"GetProcessId", Checked<0, GetProcessId>},
    {"GetRandomNumberForToday", Checked<2, GetRandomNumberForToday>},
    {"GetRandomNumber", Checked<2, GetRandomNumber>},
    {"GetRandomFloat", Checked<2, GetRandomFloat>},
    {"Terrain_ValidateFiles", Checked<0, ValidateTerrainFiles>},
    {"Network_Exit", Checked<0, NetworkExit>},
};
// A row added to or removed from the table stops the build until this number is changed with it,
// so a binding cannot drop out unnoticed.
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 58, "every script function is bound");
} // namespace

void coTestFramework_SetCheckpointHook(coTestCheckpointHook hook)
{
    // Null unsets the hook; the checkpoint and restart functions test for it at each call.
    s_checkpointHook = hook;
}

void coTestFramework_SetFrontEndHooks(const coTestFrontEndHooks& hooks)
{
    // Copies the whole struct, so the caller need not keep its own. Entries left null replace
    // those set before, which means that all hooks wanted must come in one call.
    s_frontEndHooks = hooks;
}

void coTestFramework_SetLobbyHooks(const coTestLobbyHooks& hooks)
{
    // Replaced as a whole as well: setting one of the two lobby hooks alone clears the other.
    s_lobbyHooks = hooks;
}

void coTestFramework_SetTerrainReportHook(coTestTerrainReportHook hook)
{
    s_terrainReportHook = hook;
}

// Has to run before a script is compiled and run in the engine, as it puts the functions where
// scripts look them up.
void coTestFramework_RegisterScriptFunctions(LuaScriptEngine* engine)
{
    // A new registration begins a new run: the first GotoScreen or LoadLevel starts the root node
    // again, and the first GotoScreen goes to "FrontEnd".
    s_rootStarted = false;
    s_inFrontEnd = false;
    // Registered among the globals, so scripts call them without a table; the "Network_" and
    // "NetworkUI_" beginnings are simply part of the names.
    for (const ScriptFunction& entry : kFunctions)
        luaScriptEnvironment_RegisterFunction(engine, "", entry.name, entry.function, luaScript_GlobalsIndex);
}
