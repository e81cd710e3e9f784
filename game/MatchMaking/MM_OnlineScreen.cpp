/*
 * Drives the multiplayer menu screen as a small state machine shared with its movie. Script
 * functions published at registration reach the one current screen, mostly to ask for another
 * state; the change itself happens in ChangeState, run at the end of each Update or at once by the
 * script's setState. Entering a menu state fills a two-column table for the movie, moves the UI
 * focus and signals the page update. The plane customisation state edits the player profile
 * instead, which is saved when that state is left. Colours travel as hue, saturation and value on
 * the script side and as RGB in the profile.
 */
#include "MatchMaking/MM_OnlineScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AI/Network/AI_NetworkMatch.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "Input/TW_InputManager.h"
#include "Input/RMB_Rumbler.h"
#include "MatchMaking/MM_FilterScreen.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"

namespace
{
// The screen the script functions act on: set at registration, cleared at unregistration and by
// the destructor. The functions that use it test it for null, so a call without a screen does
// nothing or returns a neutral value.
mmOnlineScreen* s_currentOnline = nullptr;
mmOnlineScreen::DecalCountFunction s_decalCount = nullptr;
mmOnlineScreen::DecalFunction s_decalAt = nullptr;
mmOnlineScreen::InterfaceCheck s_interfaceCheck = nullptr;

bool OnlineInterfaceConnected()
{
    // An installed check replaces the real query entirely. Otherwise a missing network system or
    // transport counts as disconnected.
    if (s_interfaceCheck != nullptr)
        return s_interfaceCheck();
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    return transport != nullptr && transport->IsNetworkAvailable();
}

int32_t OnlineDecalCount()
{
    // A negative count from the list is held at 0, as is a missing list, so index checks against
    // this result refuse every index in both cases.
    return s_decalCount != nullptr ? std::max(0, s_decalCount()) : 0;
}

// The initialiser runs for its side effect, registering the factory under the screen's type name
// during static initialisation. The value is not read afterwards, hence the attribute.
[[maybe_unused]] const bool s_onlineCreateSet =
    mmUiScreen_SetCreateFunction("mmOnlineScreen", &mmUiScreen_Create<mmOnlineScreen>);

// These two numbers repeat the first id of the row arrays below, because the focus call takes a
// number while the table takes text. A change to a first row's id must be made in both places.
constexpr int32_t k_rankedFirstId = 99000;
constexpr int32_t k_gameOptionsFirstId = 99003;
struct OnlineMenuRow
{
    const char* id;
    const char* label;
};
constexpr OnlineMenuRow k_rankedRows[] = {{"99000", "IDS_Ranked"}, {"99001", "IDS_Unranked_PS3"}};
constexpr OnlineMenuRow k_gameOptionsRows[] = {{"99003", "IDS_MultiplayerOptions"}, {"99004", "IDS_CustomisePlane"}};

fwTable* OnlineCreateStateTable(const char* name)
{
    // The column order is a contract: the row writers address field 0 as the ID and field 1 as the
    // label, by number.
    return mmUiScreen_CreateTable(name, {{"ID", 16, false, false}, {"Label", 256, false, false}});
}

void OnlineFillTwoRows(fwTable* table, const OnlineMenuRow (&rows)[2])
{
    // Tops the table up to two records rather than adding two, so a table that already has rows is
    // rewritten in place and does not grow.
    while (table->GetRecordCount() < 2)
        table->AddRecord();
    for (uint32_t i = 0; i < 2; ++i)
    {
        fwRecordItem record = table->GetRecordAt(i);
        record.SetFieldFromString(uint32_t(0), rows[i].id);
        record.SetFieldFromString(uint32_t(1), rows[i].label);
    }
}

void OnlineFocus(int32_t element)
{
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->FocusOnElement(element);
}

ngErrorManager* OnlineErrors()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}

bool OnlineHasNetworkErrors()
{
    const ngErrorManager* errors = OnlineErrors();
    return errors != nullptr && errors->HasErrors();
}

mePlayerProfile* OnlineProfile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

bool OnlineExpect(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t count)
{
    return mmUiScreen_CheckArguments(arguments, context, count);
}

// The decal of the list at a script's index; null (an error logged) outside the list.
gfxPlaneDecalTexture* OnlineDecalAt(int32_t index)
{
    // The range test also guards the function pointer: a count above 0 means a list is set, and
    // SetDecalList sets both pointers or neither. The list may still answer null for an index in
    // range, which is logged the same way.
    gfxPlaneDecalTexture* decal = index >= 0 && index < OnlineDecalCount() ? s_decalAt(index) : nullptr;
    if (decal == nullptr)
        crLog_Warning("mmOnlineScreen - decal index %d is outside the %d decals\n", int(index), int(OnlineDecalCount()));
    return decal;
}

bool OnlineGetCurrentTableForState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
    {
        // Without a current screen the state is taken as State_None, whose table name is the empty
        // text.
        const mmOnlineScreen* screen = mmOnlineScreen::GetCurrent();
        mmUiScreen_ReturnString(context, mmOnlineScreen::GetTableForState(
                                             screen != nullptr ? screen->GetState() : int32_t(mmOnlineScreen::State_None)));
    }
    return true;
}

bool OnlineGotoNextState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
        if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
            screen->GotoNextState();
    return true;
}

bool OnlineGotoPrevState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
        if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
            screen->GotoPrevState();
    return true;
}

bool OnlineGetState(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
    {
        const mmOnlineScreen* screen = mmOnlineScreen::GetCurrent();
        context.SetReturnValue(
            pdrOperand(uint32_t(screen != nullptr ? screen->GetState() : int32_t(mmOnlineScreen::State_None))));
    }
    return true;
}

bool OnlineSetState(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t state = 0;
    if (OnlineExpect(context, arguments, 1) && mmUiScreen_IntegerArgument(context, arguments, 0, &state))
        if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
        {
            // Applies the request within the call, unlike gotoNextState and gotoPrevState, which
            // leave it to the next Update. The script can therefore read the new state and table
            // as soon as setState returns. The number is not checked against the known states.
            screen->RequestState(state);
            screen->ChangeState();
        }
    return true;
}

bool OnlineGotoGameOptions(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!OnlineExpect(context, arguments, 0))
        return true;
    // The filter screen gets its requested state before the Select below, so the request already
    // stands when the action runs.
    if (mmFilterScreen* filter = mmUiScreen_FindAs<mmFilterScreen>("FilterScreen"))
        filter->SetRequestedState(mmFilterScreen::State_CustomSearch);
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        // Focus comes first because Select is meant for the create-match element, not for whatever
        // had the focus before.
        ui->FocusOnElement(mmOnlineScreen::kCreateMatchElement);
        ui->ExecuteAction(ngUiActionID_Select);
    }
    return true;
}

bool OnlineSetFilterScreenState(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t state = 0;
    if (OnlineExpect(context, arguments, 1) && mmUiScreen_IntegerArgument(context, arguments, 0, &state))
        if (mmFilterScreen* filter = mmUiScreen_FindAs<mmFilterScreen>("FilterScreen"))
            filter->SetRequestedState(state);
    return true;
}

bool OnlineGotoPlaneCustomiseScreen(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
        if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
            screen->RequestState(mmOnlineScreen::State_Customise);
    return true;
}

bool OnlineSetPlaneColor(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!OnlineExpect(context, arguments, 4))
        return true;
    // All four arguments are read before anything is applied, so one that is not an integer leaves
    // the colour as it was. Their order is colour index, hue, saturation, value.
    int32_t values[4] = {};
    for (uint32_t i = 0; i < 4; ++i)
        if (!mmUiScreen_IntegerArgument(context, arguments, i, &values[i]))
            return true;
    if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
        screen->SetPlaneColour(values[0], uint32_t(values[1]), uint32_t(values[2]), uint32_t(values[3]));
    return true;
}

bool OnlineGetDecalCount(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (OnlineExpect(context, arguments, 0))
        context.SetReturnValue(pdrOperand(uint32_t(OnlineDecalCount())));
    return true;
}

bool OnlineGetDecalTextureName(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t index = 0;
    if (!OnlineExpect(context, arguments, 1) || !mmUiScreen_IntegerArgument(context, arguments, 0, &index))
        return true;
    const gfxPlaneDecalTexture* decal = OnlineDecalAt(index);
    mmOnlineScreen* screen = mmOnlineScreen::GetCurrent();
    if (decal == nullptr || screen == nullptr)
    {
        context.SetReturnValue(pdrOperand(false));
        return true;
    }
    // The joined name is a temporary that ends with this statement, so the screen keeps the text
    // and its copy is returned. This is why a current screen is needed here, while getDecalName
    // can use the decal's own string.
    mmUiScreen_ReturnString(context, screen->KeepReturnedText(std::string(decal->TextureName.c_str()) + ".dds"));
    return true;
}

bool OnlineGetDecalName(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t index = 0;
    if (!OnlineExpect(context, arguments, 1) || !mmUiScreen_IntegerArgument(context, arguments, 0, &index))
        return true;
    const gfxPlaneDecalTexture* decal = OnlineDecalAt(index);
    if (decal == nullptr)
        context.SetReturnValue(pdrOperand(false));
    else
        mmUiScreen_ReturnString(context, decal->Name.c_str());
    return true;
}

bool OnlineSetDecalTexture(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t location = 0;
    int32_t decal = 0;
    if (OnlineExpect(context, arguments, 2) && mmUiScreen_IntegerArgument(context, arguments, 0, &location) &&
        mmUiScreen_IntegerArgument(context, arguments, 1, &decal))
        if (mmOnlineScreen* screen = mmOnlineScreen::GetCurrent())
            screen->SetDecalTexture(location, decal);
    return true;
}

bool OnlineGetPlaneColor(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t index = 0;
    int32_t component = 0;
    if (OnlineExpect(context, arguments, 2) && mmUiScreen_IntegerArgument(context, arguments, 0, &index) &&
        mmUiScreen_IntegerArgument(context, arguments, 1, &component))
        context.SetReturnValue(pdrOperand(mmOnlineScreen::GetPlaneColour(index, component)));
    return true;
}

bool OnlineGetDecalTexture(pdrArgumentList& arguments, pdrCallContext& context)
{
    int32_t location = 0;
    if (OnlineExpect(context, arguments, 1) && mmUiScreen_IntegerArgument(context, arguments, 0, &location))
        context.SetReturnValue(pdrOperand(mmOnlineScreen::GetDecalTexture(location)));
    return true;
}

// The native methods have static storage because the function list below holds pointers to them,
// and those must stay valid as long as the functions are published.
pdrNativeMethod s_onlineTable(nullptr, nullptr, &OnlineGetCurrentTableForState);
pdrNativeMethod s_onlineNext(nullptr, nullptr, &OnlineGotoNextState);
pdrNativeMethod s_onlinePrev(nullptr, nullptr, &OnlineGotoPrevState);
pdrNativeMethod s_onlineGetState(nullptr, nullptr, &OnlineGetState);
pdrNativeMethod s_onlineSetState(nullptr, nullptr, &OnlineSetState);
pdrNativeMethod s_onlineGameOptions(nullptr, nullptr, &OnlineGotoGameOptions);
pdrNativeMethod s_onlineFilterState(nullptr, nullptr, &OnlineSetFilterScreenState);
pdrNativeMethod s_onlineCustomise(nullptr, nullptr, &OnlineGotoPlaneCustomiseScreen);
pdrNativeMethod s_onlineColour(nullptr, nullptr, &OnlineSetPlaneColor);
pdrNativeMethod s_onlineDecalCount(nullptr, nullptr, &OnlineGetDecalCount);
pdrNativeMethod s_onlineDecalTexture(nullptr, nullptr, &OnlineGetDecalTextureName);
pdrNativeMethod s_onlineDecalName(nullptr, nullptr, &OnlineGetDecalName);
pdrNativeMethod s_onlineSetDecal(nullptr, nullptr, &OnlineSetDecalTexture);
pdrNativeMethod s_onlineGetColour(nullptr, nullptr, &OnlineGetPlaneColor);
pdrNativeMethod s_onlineGetDecal(nullptr, nullptr, &OnlineGetDecalTexture);
// One list serves both publishing and withdrawing, so a function added here is covered by both. An
// initializer_list initialised directly from braces at namespace scope has a backing array that
// lives as long as the list, which keeps the entries valid after start-up.
const std::initializer_list<mmUiScreenFunction> k_onlineFunctions = {
    {"getCurrentTableForState", &s_onlineTable},
    {"gotoNextState", &s_onlineNext},
    {"gotoPrevState", &s_onlinePrev},
    {"getState", &s_onlineGetState},
    {"setState", &s_onlineSetState},
    {"gotoGameOptions", &s_onlineGameOptions},
    {"setFilterScreenState", &s_onlineFilterState},
    {"gotoPlaneCustomiseScreen", &s_onlineCustomise},
    {"setPlaneColor", &s_onlineColour},
    {"getDecalCount", &s_onlineDecalCount},
    {"getDecalTextureName", &s_onlineDecalTexture},
    {"getDecalName", &s_onlineDecalName},
    {"setDecalTexture", &s_onlineSetDecal},
    // The movie reads the customisation back (the profile keeps it while the game runs).
    {"getPlaneColor", &s_onlineGetColour},
    {"getDecalTexture", &s_onlineGetDecal}};
} // namespace

mmOnlineScreen::~mmOnlineScreen()
{
    // Clears the pointer only when it is this screen's, so destroying an older screen does not cut
    // off a newer one that has registered since.
    if (s_currentOnline == this)
        s_currentOnline = nullptr;
}

void mmOnlineScreen::SetDecalList(DecalCountFunction count, DecalFunction at)
{
    // The two functions are taken as a pair: if either is null both are cleared, and the decal
    // count is then 0.
    s_decalCount = at != nullptr ? count : nullptr;
    s_decalAt = count != nullptr ? at : nullptr;
}

mmOnlineScreen::InterfaceCheck mmOnlineScreen::SetInterfaceCheck(InterfaceCheck check)
{
    // The previous check is returned so that a caller can put it back later; null restores the
    // real query.
    const InterfaceCheck previous = s_interfaceCheck;
    s_interfaceCheck = check;
    return previous;
}

mmOnlineScreen* mmOnlineScreen::GetCurrent()
{
    return s_currentOnline;
}

const char* mmOnlineScreen::GetTableForState(int32_t state)
{
    switch (state)
    {
    // Only the three menu states have a table. The customisation state, like any unknown number,
    // gives the empty text.
    case State_Ranked: return kRankedTable;
    case State_MainMenu: return kMultiplayerTable;
    case State_GameOptions: return kGameOptionsTable;
    default: return "";
    }
}

void mmOnlineScreen::RegisterScriptFunctions(int32_t)
{
    if (twInputManager* input = twInputManager::GetInstance())
        if (rmbRumbler* rumbler = input->GetActiveRumbler())
            rumbler->paused = true;
    const meGameState* state = meGameState::GetInstance();
    // The mode is read once per registration and kept, so the later choice between the LAN and
    // online menus follows the mode at this moment.
    m_lan = state != nullptr && state->NetworkLANMode;
    if (m_lan)
    {
        // The pool is pushed just for the write of the meta value, and the pop stands outside the
        // null test so that the pair stays balanced when there are no meta values.
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        if (fwMetaValues* values = fwMetaValues::GetInstance())
            values->SetMetaValue("feMPGameType", "lan");
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
        // A LAN game skips the ranked choice and opens on the main menu. Otherwise the requested
        // state is left as it was.
        m_requestedState = State_MainMenu;
    }
    // Set before the functions are published, so a script call finds its screen from the first
    // moment.
    s_currentOnline = this;
    mmUiScreen_Publish(k_onlineFunctions);
}

void mmOnlineScreen::UnregisterScriptFunctions(int32_t)
{
    for (const char* table : {kRankedTable, kMultiplayerTable, kGameOptionsTable})
        mmUiScreen_RemoveTable(table);
    // If another screen has registered in the meantime, the published functions act on that one,
    // so they are withdrawn only by the current screen.
    if (s_currentOnline == this)
    {
        mmUiScreen_Withdraw(k_onlineFunctions);
        s_currentOnline = nullptr;
    }
    if (focusObject != nullptr)
        focusObject->SetRenderMode(muloQuillaneFocusObject::Render_Movie);
    // Only the reached state is reset; the requested one stays. If the screen is registered and
    // updated again, the two differ and the requested page is built anew.
    m_state = State_None;
    // Its storage came from the screen's pools, which do not outlive the screen.
    std::string().swap(m_returnedText);
}

void mmOnlineScreen::Update(float)
{
    // The flag is a standing request to show the user a network error. It is raised by the failed
    // menu build, which runs from ChangeState, and is therefore handled at the start of a later
    // Update.
    if (m_notifyInterfaceDisconnect)
    {
        crLog_Info("m_notifyInterfaceDisconnect was set. Raise an error!\n");
        const ngSystem* system = ngSystem::GetInstance();
        ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
        // With the interface still connected there is no lost connection to report, so the request
        // is dropped with a log line.
        if (OnlineInterfaceConnected())
        {
            if (system != nullptr && system->IsOnlineLobbyActive())
                crLog_Warning("Not showing an error because I think it's an online service sign-out.\n");
            else
                crLog_Warning("Hey - we didn't do anything! The NIC is still connected, and it's a LAN game... what "
                              "error happens here?\n");
            m_notifyInterfaceDisconnect = false;
        }
        else
        {
            if (lobby != nullptr)
                lobby->HandleNetworkInterfaceLost();
            // The flag falls only once the error manager really holds an error. Until then, also
            // when there is no lobby to tell, the attempt repeats on each Update.
            if (OnlineHasNetworkErrors())
                m_notifyInterfaceDisconnect = false;
            else
                crLog_Warning("Didn't raise an error. Will try again next frame...\n");
        }
    }
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        const char* failed = values->GetMetaValue("mpQuickmatchFailed");
        // The value may be missing, and strcmp must not be given null. Only the exact text "1"
        // counts as a failed quick match.
        if (failed != nullptr && std::strcmp(failed, "1") == 0)
            if (ngUiManager* ui = ngUiManager::GetInstance())
            {
                ui->FocusOnElement(kCreateMatchElement);
                ui->ExecuteAction(ngUiActionID_Select);
            }
    }
    // Runs last, so requests made by scripts since the previous Update, and by the steps above,
    // take effect in this one.
    ChangeState();
}

void mmOnlineScreen::GotoNextState()
{
    // Steps from the state reached, not the one requested, so two calls before the next Update
    // still move one page: from Ranked both ask for MainMenu. GameOptions and Customise have no
    // next state.
    if (m_state == State_Ranked)
        m_requestedState = State_MainMenu;
    else if (m_state == State_MainMenu)
        m_requestedState = State_GameOptions;
}

void mmOnlineScreen::GotoPrevState()
{
    // The reverse path also covers Customise, which is entered by a direct request rather than by
    // gotoNextState. From Ranked nothing changes.
    if (m_state == State_MainMenu)
        m_requestedState = State_Ranked;
    else if (m_state == State_GameOptions)
        m_requestedState = State_MainMenu;
    else if (m_state == State_Customise)
        m_requestedState = State_GameOptions;
}

void mmOnlineScreen::ChangeState()
{
    if (m_state == m_requestedState)
        return;
    // Leaving the customisation is the point where the edits are saved; the setters change only
    // the profile in memory. The save happens whatever state comes next.
    if (m_state == State_Customise)
    {
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->SaveProfile(0);
        if (focusObject != nullptr)
            focusObject->SetPlaneCustomisation(false);
    }
    switch (m_requestedState)
    {
    case State_Ranked: BuildRankedTable(); break;
    case State_MainMenu: BuildMultiplayerTable(m_lan); break;
    case State_GameOptions: BuildGameOptionsTable(); break;
    case State_Customise:
        if (focusObject != nullptr)
        {
            focusObject->SetPlaneCustomisation(true);
            focusObject->ReloadPreviewPlane();
        }
        break;
    default: break;
    }
    // The state is taken even when its table could not be built, since the builders' results are
    // not used here. A failed build is thus not repeated on each Update; it takes another change
    // of state.
    m_state = m_requestedState;
    // Signalled after the state is stored, so a movie that answers by asking for the state or its
    // table gets the new one.
    mmUiScreen_SignalPageUpdated();
}

void mmOnlineScreen::BuildRankedTable()
{
    if (fwTable* table = OnlineCreateStateTable(kRankedTable))
        OnlineFillTwoRows(table, k_rankedRows);
    // The focus moves even when no table could be made.
    OnlineFocus(k_rankedFirstId);
}

void mmOnlineScreen::BuildGameOptionsTable()
{
    if (fwTable* table = OnlineCreateStateTable(kGameOptionsTable))
        OnlineFillTwoRows(table, k_gameOptionsRows);
    OnlineFocus(k_gameOptionsFirstId);
}

bool mmOnlineScreen::BuildMultiplayerTable(bool lan)
{
    fwTable* menus = mmUiScreen_FindTable(kMenusTable);
    // The menu records as they stand (the manager blanks the rows it no longer fills).
    struct Entry
    {
        std::string id;
        std::string label;
    };
    // Copied before the new table is made, so the rows are filtered on plain strings. Blank
    // records are dropped, so positions in this list count valid records only.
    std::vector<Entry> entries;
    for (uint32_t i = 0; menus != nullptr && i < menus->GetRecordCount(); ++i)
        if (menus->IsRecordValid(i))
        {
            const fwRecordItem record = menus->GetRecordAt(i);
            entries.push_back({record.GetText(uint32_t(0)), record.GetText(uint32_t(1))});
        }
    if (entries.empty())
    {
        crLog_Warning("NetworkUI_Menus table does not exist or has zero records. Earlying out before bad things "
                      "happen.\n");
        // An error already held is left to speak for itself. Otherwise the flag asks a later
        // Update to raise one.
        if (!OnlineHasNetworkErrors())
        {
            crLog_Warning("Argh - before we early out we'd better show the user an error!\n");
            m_notifyInterfaceDisconnect = true;
        }
        return false;
    }
    std::vector<Entry> rows;
    if (lan)
    {
        // The join and host entries are records 1 and 2; a shorter menu leaves their IDs empty.
        rows.push_back({entries.size() > 1 ? entries[1].id : std::string(), "IDS_JoinGame"});
        rows.push_back({entries.size() > 2 ? entries[2].id : std::string(), "IDS_HostGame"});
    }
    else
    {
        // Match kind 1 is treated as ranked. Ranked play hides the friends and invites entries,
        // while unranked play hides the stats entry.
        const bool ranked = aiNetwork_GetMatchKind() == 1;
        // The bound leaves out the last menu entry. Unranked, a menu of A, IDS_stats, B and C
        // gives the rows A and B: stats is filtered and C is the last. A menu with one entry gives
        // no rows.
        for (size_t i = 0; i + 1 < entries.size(); ++i)
        {
            const std::string& label = entries[i].label;
            if (ranked && (label == "IDS_friends" || label == "IDS_show_invites"))
                continue;
            if (!ranked && label == "IDS_stats")
                continue;
            rows.push_back(entries[i]);
        }
    }
    fwTable* table = OnlineCreateStateTable(kMultiplayerTable);
    if (table == nullptr)
        return false;
    for (const Entry& row : rows)
    {
        fwRecordItem record = table->AddRecord();
        record.SetFieldFromString(uint32_t(0), row.id.c_str());
        record.SetFieldFromString(uint32_t(1), row.label.c_str());
    }
    // The focus follows the first row kept, whose id is text here. atoi yields 0 for an empty id,
    // and without rows the focus stays where it was.
    if (!rows.empty())
        OnlineFocus(std::atoi(rows.front().id.c_str()));
    return true;
}

std::array<float, 3> mmOnlineScreen::ColourFromHsv(uint32_t hue, uint32_t saturation, uint32_t value)
{
    // Hue is in degrees, saturation and value in percent. For 210, 50, 80 the hue falls in sector
    // 3 with f = 0.5; p is 0.4 and q is 0.6, so before the byte step the colour is 0.4, 0.6, 0.8.
    const double h = double(hue);
    const double s = double(saturation) * 0.01;
    const double v = double(value) * 0.01;
    double r = v;
    double g = v;
    double b = v;
    // With no saturation the hue has no effect and all three channels keep the value, a grey.
    if (s != 0.0)
    {
        const double sector = std::floor(h / 60.0);
        const double f = h / 60.0 - sector;
        const double p = v * (1.0 - s);
        const double q = v * (1.0 - s * f);
        const double t = v * (1.0 - s * (1.0 - f));
        // Each sector spans 60 degrees. The hue is not wrapped, so sector 5 and everything above
        // it share the default case.
        switch (int64_t(sector))
        {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    // Through the packed colour's bytes (a channel past 0..1 is held at the byte's range).
    const auto channel = [](double c) {
        // The fraction is cut, not rounded: a value of 50 percent gives 127.5, stored as 127/255,
        // about 0.498. Clamping comes first so that the conversion to an integer stays in range.
        const double scaled = std::clamp(c * 255.0, 0.0, 255.0);
        return float(uint32_t(scaled) & 0xFFu) / 255.0f;
    };
    return {channel(r), channel(g), channel(b)};
}

void mmOnlineScreen::SetPlaneColour(int32_t index, uint32_t hue, uint32_t saturation, uint32_t value)
{
    const std::array<float, 3> colour = ColourFromHsv(hue, saturation, value);
    if (mePlayerProfile* profile = OnlineProfile())
    {
        mePlayerProfile::PlaneCustomisation& customisation = profile->GetPlaneCustomisation();
        // The customisation is marked as set even when the index is outside 0 to 2, in which case
        // no colour changes.
        customisation.set = 1;
        if (index >= 0 && index < 3)
            customisation.colours[size_t(index)] = colour;
    }
    if (focusObject != nullptr)
    {
        // The profile already holds the new colour here, so the reload below comes after the
        // change and not before it.
        focusObject->SetEditedColour(index);
        // The preview plane wears the new colour at once.
        if (focusObject->IsPlaneCustomisation())
            focusObject->ReloadPreviewPlane();
    }
}

void mmOnlineScreen::SetDecalTexture(int32_t location, int32_t decal)
{
    // Locations 1 to 3 keep their own slot and every other number shares slot 0. GetDecalTexture
    // maps the same way, so the two must change together.
    const int32_t slot = location >= 1 && location <= 3 ? location : 0;
    if (mePlayerProfile* profile = OnlineProfile())
        profile->GetPlaneCustomisation().choices[size_t(slot)] = decal;
    if (focusObject != nullptr && focusObject->IsPlaneCustomisation())
        focusObject->ReloadPreviewPlane();
}

std::array<uint32_t, 3> mmOnlineScreen::HsvFromColour(const std::array<float, 3>& colour)
{
    // Clamped first, so the saturation and value below cannot exceed 100.
    const double r = std::clamp(double(colour[0]), 0.0, 1.0);
    const double g = std::clamp(double(colour[1]), 0.0, 1.0);
    const double b = std::clamp(double(colour[2]), 0.0, 1.0);
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double range = high - low;
    double hue = 0.0;
    if (range > 0.0)
    {
        // The hue is measured from the strongest channel. For 0.4, 0.6, 0.8 blue leads with a
        // range of 0.4, so the hue is 60 * (4 - 0.5) = 210, with saturation 50 and value 80.
        if (high == r)
            hue = 60.0 * (g - b) / range;
        else if (high == g)
            hue = 60.0 * (2.0 + (b - r) / range);
        else
            hue = 60.0 * (4.0 + (r - g) / range);
        // A red that leans towards blue comes out negative: 1, 0, 0.5 gives -30, which becomes
        // 330.
        if (hue < 0.0)
            hue += 360.0;
    }
    // Black has no strongest channel to divide by, so its saturation is 0.
    const double saturation = high > 0.0 ? range / high : 0.0;
    // Rounding can reach a full turn, for instance 359.6 to 360, and the remainder brings it back
    // to 0.
    const uint32_t degrees = uint32_t(std::lround(hue)) % 360u;
    return {degrees, uint32_t(std::lround(saturation * 100.0)), uint32_t(std::lround(high * 100.0))};
}

uint32_t mmOnlineScreen::GetPlaneColour(int32_t index, int32_t component)
{
    mePlayerProfile* profile = OnlineProfile();
    // Without a profile, or with an index or component outside 0 to 2, the answer is 0, which is
    // also a valid component.
    if (profile == nullptr || index < 0 || index >= 3 || component < 0 || component >= 3)
        return 0;
    // The profile keeps only RGB, so the hue of a grey is lost: hue 120 with saturation 0 reads
    // back as hue 0. The cut to bytes is usually absorbed by rounding, as value 50 is stored near
    // 0.498 and reads back as 50.
    return HsvFromColour(profile->GetPlaneCustomisation().colours[size_t(index)])[size_t(component)];
}

int32_t mmOnlineScreen::GetDecalTexture(int32_t location)
{
    mePlayerProfile* profile = OnlineProfile();
    const int32_t slot = location >= 1 && location <= 3 ? location : 0;
    // A missing profile gives 0, which a caller cannot tell from a stored choice of 0.
    return profile != nullptr ? profile->GetPlaneCustomisation().choices[size_t(slot)] : 0;
}
