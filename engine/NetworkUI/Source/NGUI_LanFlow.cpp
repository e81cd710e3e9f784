/*
 * Drives the pages of a LAN session, from going online through login, menu, hosting, searching,
 * browsing and joining to play and debriefing, as a flat state machine. ExecuteAction dispatches
 * an action to the current state's handler, and what that refuses goes to the top state, which
 * turns errors into error pages. Handlers move on through FlowTransition, which records the state
 * left and marks the page changed; the next Update refreshes the page's data. Lobby reports come
 * in through delegates that are added on leaving the external page and removed on returning to it
 * or on destruction.
 */
#include "NetworkUI/NGUI_LanFlow.h"

#include <cstdlib>
#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "Tracing/CR_Log.h"

using HsmNamespace::Signal_Entry;
using HsmNamespace::Signal_Exit;
using HsmNamespace::Signal_Init;
using HsmNamespace::State;

namespace
{
// A quick match takes no search result until this many updates have passed.
constexpr int32_t k_quickMatchUpdates = 5;
// The multiplayer menu's items.
constexpr uint32_t k_itemQuickMatch = 5003;
constexpr uint32_t k_itemBrowse = 5004;
constexpr uint32_t k_itemCreate = 5005;
constexpr uint32_t k_itemLogout = 5008;
// The create page's fields: the game's name, public and private slots.
constexpr int32_t k_fieldGameName = 1012;
constexpr int32_t k_fieldPublicSlots = 1013;
constexpr int32_t k_fieldPrivateSlots = 1014;

ngUiLanFlow& Flow(void* owner)
{
    return *static_cast<ngUiLanFlow*>(owner);
}
} // namespace

// Every state sits directly under the top state, so a move between two of them exits one and
// enters the other while the top stays entered. GetTop can serve as the parent because the Hsm
// base is built before the members. No state is entered until Start is called.
ngUiLanFlow::ngUiLanFlow(const char* folder)
    : Hsm("LanFlow", this, &HandleTop), m_external("External", &GetTop(), &HandleExternal),
      m_lanSystemLink("LanSystemLink", &GetTop(), &HandleLanSystemLink), m_login("Login", &GetTop(), &HandleLogin),
      m_multiplayer("Multiplayer", &GetTop(), &HandleMultiplayer),
      m_createHostSession("CreateHostSession", &GetTop(), &HandleCreateHostSession),
      m_waiting("Waiting", &GetTop(), &HandleWaiting), m_playingSession("PlayingSession", &GetTop(), &HandlePlayingSession),
      m_searchingGames("SearchingGames", &GetTop(), &HandleSearchingGames),
      m_foundGame("FoundGame", &GetTop(), &HandleFoundGame), m_browseSession("BrowseSession", &GetTop(), &HandleBrowseSession),
      m_joiningSession("JoiningSession", &GetTop(), &HandleJoiningSession),
      m_gameDebriefing("GameDebriefing", &GetTop(), &HandleGameDebriefing),
      m_errorJoining("ErrorJoining", &GetTop(), &HandleErrorJoining),
      m_connectionError("ConnectionError", &GetTop(), &HandleConnectionError), m_folder(folder != nullptr ? folder : "")
{
}

ngUiLanFlow::~ngUiLanFlow()
{
    // The lobby's delegates point at this flow, so they are taken off before anything else is torn
    // down.
    RemoveLobbyListeners();
    for (ngUiLanPageData*& data : m_pageData)
    {
        delete data;
        data = nullptr;
    }
}

// Pages are made on first request and kept until the flow is destroyed, so a reference into the
// table stays good. The shared empty page is the exception: the next request for an unknown id
// wipes it.
ngUiLanPageData& ngUiLanFlow::GetPageData(int32_t pageId)
{
    // Ids outside the table (none of the flow's pages) share one empty page, emptied each time.
    if (pageId < ngUiPageID_First || pageId >= ngUiPageID_First + ngUiPageID_Count)
    {
        m_none = ngUiLanPageData();
        return m_none;
    }
    ngUiLanPageData*& data = m_pageData[pageId - ngUiPageID_First];
    if (data == nullptr)
        data = ngUiLanPageData_Create(pageId, FindPageRecord(pageId));
    return *data;
}

// The record is looked up by the page's name inside the flow's folder. Null means that no record
// fits, and GetPageData then creates the page without one.
const ngUiLanPageData* ngUiLanFlow::FindPageRecord(int32_t pageId) const
{
    const char* name = ngUiPageID_GetName(pageId);
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    if (name == nullptr || objects == nullptr)
        return nullptr;
    const dbFolder* folder = objects->FindObject(m_folder.c_str());
    const dbNamedObject* object = folder != nullptr ? folder->FindObjectByPath(name) : nullptr;
    const dbObjectType* type = ngUiLanPageData::GetStaticObjectType();
    // Only a page-data record (or one of its kinds) is copied; anything else of the name is not.
    if (object == nullptr || type == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(type))
        return nullptr;
    return static_cast<const ngUiLanPageData*>(object);
}

ngLobby* ngUiLanFlow::Lobby()
{
    return ngUi_ActiveLobby();
}

void ngUiLanFlow::AddLobbyListeners()
{
    ngLobby* lobby = Lobby();
    if (lobby == nullptr || m_listenersAdded)
        return;
    m_listenedLobby = lobby;
    const auto players = ngLobbyPlayerManagement::Listener::FromMember<ngUiLanFlow, &ngUiLanFlow::OnLobbyPlayer>(this);
    lobby->GetPlayerManagement().AddPlayerUpdatedListener(players);
    lobby->GetPlayerManagement().AddPlayerJoinedListener(players);
    lobby->GetPlayerManagement().AddPlayerLeftListener(players);
    // This is a single delegate and not a list, so setting it replaces whatever receiver was
    // there.
    lobby->m_foundGames = crDelegate<uint8_t>::FromMember<ngUiLanFlow, &ngUiLanFlow::OnLobbyGamesFound>(this);
    m_listenersAdded = true;
}

void ngUiLanFlow::RemoveLobbyListeners()
{
    // The lobby listened to, never another made since: a flow outlives no lobby it listens to.
    ngLobby* lobby = Lobby();
    if (!m_listenersAdded || lobby == nullptr || lobby != m_listenedLobby)
    {
        // Without the listened lobby there is nothing to take back. Only the notes are dropped, so
        // that a later AddLobbyListeners can start afresh.
        m_listenersAdded = false;
        m_listenedLobby = nullptr;
        return;
    }
    const auto players = ngLobbyPlayerManagement::Listener::FromMember<ngUiLanFlow, &ngUiLanFlow::OnLobbyPlayer>(this);
    lobby->GetPlayerManagement().RemovePlayerUpdatedListener(players);
    lobby->GetPlayerManagement().RemovePlayerJoinedListener(players);
    lobby->GetPlayerManagement().RemovePlayerLeftListener(players);
    // Cleared only while it still points here, so a receiver set since by someone else is kept.
    if (lobby->m_foundGames == crDelegate<uint8_t>::FromMember<ngUiLanFlow, &ngUiLanFlow::OnLobbyGamesFound>(this))
        lobby->m_foundGames.Clear();
    m_listenersAdded = false;
    m_listenedLobby = nullptr;
}

void ngUiLanFlow::OnLobbyGamesFound(uint8_t* count)
{
    OnGamesFound(count != nullptr ? *count : 0);
}

void ngUiLanFlow::OnLobbyPlayer(uint8_t*)
{
    OnPlayersChanged();
}

void ngUiLanFlow::StartBrowsing()
{
    if (ngLobby* lobby = Lobby())
        lobby->BrowseGames();
}

void ngUiLanFlow::StopBrowsing()
{
    if (ngLobby* lobby = Lobby())
        lobby->StopBrowsing();
}

// Only for use inside a handler: Transition measures its exits from the state that is handling the
// signal, and the target is entered once that handler returns.
void ngUiLanFlow::FlowTransition(State& target)
{
    // Read first, because Transition exits the old state and already makes the common ancestor
    // current. Going from Login to Multiplayer, the current state afterwards is the top, while
    // Login is what must be remembered.
    State* remembered = const_cast<State*>(GetCurrentState());
    Transition(target);
    m_previous = remembered;
    m_pageChanged = true;
}

void ngUiLanFlow::TransitionSavingPrevious(State& target)
{
    // Saved before FlowTransition overwrites it. Browsing reached from the menu has the menu as
    // its previous state; on an error the menu is saved here and browsing becomes the previous
    // one.
    m_savedPrevious = m_previous;
    FlowTransition(target);
}

void ngUiLanFlow::Update()
{
    // Changes marked since the last update move into m_pageUpdated, which holds until the next
    // one. Clearing the mark before the refresh lets a change made during the refresh count for
    // the following update.
    m_pageUpdated = m_pageChanged;
    m_pageChanged = false;
    if (m_pageUpdated)
        Page().RefreshPageData();
    // Set to 5 on entering the search, this reaches 0 in the fifth update.
    if (m_searchCountdown > 0)
        --m_searchCountdown;
}

bool ngUiLanFlow::ExecuteAction(int32_t action)
{
    const int32_t before = m_pageId;
    Dispatch(action);
    if (m_pageId != before)
        Page();
    return true;
}

void ngUiLanFlow::OnErrorRaised(ngError& error)
{
    const int32_t id = int32_t(error.GetId());
    // Id 39 is passed over on the debriefing page and while the lobby is in state 1 or cancelling.
    // At other times it counts as a lost connection below.
    if (id == 39)
    {
        const ngLobby* lobby = Lobby();
        const int32_t state = lobby != nullptr ? lobby->GetCurrentState() : -1;
        if (m_pageId == ngUiPageID_GameDebriefing || state == 1 || state == ngLobbyState_CancelLobby)
            return;
    }
    // The choice decides where the player ends up: a lost connection leads back to the external
    // page, while another error, such as 35, leads back to the multiplayer menu.
    const bool connectionLost = id == 32 || id == 33 || id == 34 || id == 36 || id == 39;
    ExecuteAction(connectionLost ? ngUiActionID_ConnectionError : ngUiActionID_Error);
}

void ngUiLanFlow::OnGamesFound(uint8_t count)
{
    // A report during the countdown is not kept, so the move to the found game waits for a later
    // report with at least one game.
    if (m_searchCountdown == 0 && m_pageId == ngUiPageID_SearchingGames && count != 0)
    {
        if (ngUiManager* manager = ngUiManager::GetInstance(); manager != nullptr && manager->GetFlow() == this)
            manager->ExecuteAction(ngUiActionID_Success);
        else
            ExecuteAction(ngUiActionID_Success);
    }
    if (m_pageId == ngUiPageID_BrowseMatchesResult)
        m_pageChanged = true;
}

void ngUiLanFlow::OnPlayersChanged()
{
    if (m_pageId == ngUiPageID_WaitingForPlayers)
        m_pageChanged = true;
}

// Moves the focus within the list that holds it: menu items, table rows or fields, tried in that
// order. An id of 0 starts from the page's own focus. The ends wrap, so with items 5003, 5004,
// 5005 and 5008, direction 0 from 5003 gives 5008 and direction 1 from 5008 gives 5003. False
// means that the starting element is in none of the lists or has no other to go to.
bool ngUiLanFlow::MoveFocusFrom(int32_t direction, int32_t id)
{
    ngUiLanPageData& page = Page();
    const uint32_t focus = id == 0 ? page.FocusID : uint32_t(id);
    std::vector<uint32_t> group;
    auto find = [&](const auto& list) {
        bool found = false;
        group.clear();
        for (const auto& element : list)
        {
            group.push_back(element.ID);
            found = found || element.ID == focus;
        }
        return found;
    };
    if (!find(page.MenuItems) && !find(page.Table.Rows) && !find(page.FieldItems))
        return false;
    size_t at = 0;
    // This ends without a bounds check, because find has shown that the focus is in the group.
    while (group[at] != focus)
        ++at;
    uint32_t next = 0;
    if (direction == 0)
        next = group[at == 0 ? group.size() - 1 : at - 1];
    else if (direction == 1)
        next = group[at + 1 == group.size() ? 0 : at + 1];
    else if (direction == 2 || direction == 3)
        next = focus;
    // Directions 2 and 3 keep the element and still report success, which puts the page's focus on
    // it when the caller gave the id.
    if (next == focus && direction != 2 && direction != 3)
        return false;
    page.FocusID = next;
    return true;
}

bool ngUiLanFlow::FocusOnElement(int32_t id)
{
    ngUiLanPageData& page = Page();
    // An id of 0 asks whether the current focus is still on the page, and leaves it where it is.
    const uint32_t target = id == 0 ? page.FocusID : uint32_t(id);
    for (const ngUiMenuItem& item : page.MenuItems)
        if (item.ID == target)
            return page.FocusID = target, true;
    for (const ngUiTableRow& row : page.Table.Rows)
        if (row.ID == target)
            return page.FocusID = target, true;
    for (const ngUiFieldItem& field : page.FieldItems)
        if (field.ID == target)
            return page.FocusID = target, true;
    return false;
}

int32_t ngUiLanFlow::GetFieldIndex(int32_t id)
{
    const ngUiLanPageData& page = Page();
    for (size_t i = 0; i < page.FieldItems.size(); ++i)
        if (int32_t(page.FieldItems[i].ID) == id)
            return int32_t(i);
    return -1;
}

void ngUiLanFlow::SetFieldValueInt(int32_t id, int32_t value)
{
    if (ngUiFieldItem* field = Page().FindField(uint32_t(id)))
        field->SetValueInt(value);
    m_pageChanged = true;
}

void ngUiLanFlow::SetFieldValueString(int32_t id, const crString& value)
{
    if (ngUiFieldItem* field = Page().FindField(uint32_t(id)))
        field->SetValueText(value.c_str());
    m_pageChanged = true;
}

// The row must exist; a column outside the row's values gives an empty string.
crString ngUiLanFlow::GetTableRowValue(int32_t row, int32_t column)
{
    const dbVector<crString>& values = Page().Table.Rows[size_t(row)].Values;
    if (column < 0 || size_t(column) >= values.size())
        return crString();
    return crString(values[size_t(column)].c_str());
}

// The three text-list queries log an error and return 0 or an empty string, so a caller still has
// a value to go on with.
int32_t ngUiLanFlow::GetTextListID(int32_t)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("ngUiLanFlow::GetTextListID() not supported.\n");
    return 0;
}

crString ngUiLanFlow::GetTextListText(int32_t)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("ngUiLanFlow::GetTextListText() not supported.\n");
    return crString();
}

crString ngUiLanFlow::GetTextListDynText(int32_t)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Error("ngUiLanFlow::GetTextListDynText() not supported.\n");
    return crString();
}

// The localisation calls warn and change nothing: a string added here is not found by
// GetLocalisedString, which gives the same text for every id.
void ngUiLanFlow::SetLocalisation(const crString&)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Warning("ngUiLanFlow::SetLocalisation() is not implemented yet!\n");
}

void ngUiLanFlow::AddLocalisationString(int32_t, const crString&)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Warning("ngUiLanFlow::AddLocalisationString() is not implemented yet!\n");
}

crString ngUiLanFlow::GetLocalisedString(int32_t)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Warning("ngUiLanFlow::GetLocalisedString() is not implemented yet!\n");
    return crString("Unlocalised String");
}

void ngUiLanFlow::ChangeLocalisedString(int32_t, const crString&)
{
    crLog_SetSourceLocation(__FILE__, __LINE__, false);
    crLog_Warning("ngUiLanFlow::ChangeLocalisedString() is not implemented yet!\n");
}

void ngUiLanFlow::CreateGame()
{
    ngLobby* lobby = Lobby();
    ngUiManager* manager = ngUiManager::GetInstance();
    if (lobby == nullptr)
        return;
    ngLobby_GameDetails details;
    // Starting from the lobby's present details keeps those that the create page does not set.
    details.CopyFrom(lobby->GetGameDetails());
    const ngUiLanPageData& page = Page();
    // The page's own field comes first, then the manager's value, and an empty string when there
    // is no manager.
    auto fieldText = [&](int32_t id) -> crString {
        for (const ngUiFieldItem& field : page.FieldItems)
            if (int32_t(field.ID) == id)
                return field.Value;
        return manager != nullptr ? manager->GetFieldValue(id) : crString();
    };
    details.SetName(fieldText(k_fieldGameName).c_str());
    // Text that is not a number gives 0, and the count is held in eight bits, so 256 would become
    // 0.
    details.m_publicSlots = uint8_t(std::atoi(fieldText(k_fieldPublicSlots).c_str()));
    details.m_publicSlotsFilled = 0;
    details.m_privateSlots = uint8_t(std::atoi(fieldText(k_fieldPrivateSlots).c_str()));
    details.m_privateSlotsFilled = 0;
    details.m_inUse = 1;
    // The game's own properties from the fields their UI mappings name.
    if (manager != nullptr)
        for (uint32_t i = 0; i < details.m_values.GetValueCount(); ++i)
        {
            ngPropertyValue* value = details.m_values.GetValue(i);
            const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
            if (definition != nullptr && definition->GetMatchMaking() != nullptr)
                manager->SetPropertyFromField(value);
        }
    // When the lobby refuses the game, the flow stays on the create page.
    if (lobby->CreateGame(details))
        FlowTransition(m_waiting);
}

// Row ids count from 1 and found games from 0, so focus 3 joins game 2. With three games found, a
// focus of 0 or 4 does nothing and browsing goes on.
void ngUiLanFlow::JoinFocusedRow()
{
    ngLobby* lobby = Lobby();
    if (lobby == nullptr)
        return;
    const int32_t count = lobby->GetFoundGameCount();
    const int32_t focus = int32_t(Page().FocusID);
    if (count <= 0 || focus < 1 || focus > count)
        return;
    StopBrowsing();
    const ngLobby_GameDetails* found = lobby->GetFoundGame(focus - 1);
    if (found == nullptr)
        return;
    ngLobby_GameDetails details;
    details.CopyFrom(*found);
    lobby->JoinGame(details);
    FlowTransition(m_joiningSession);
}

// The other states pass unhandled actions up to here, so an error is taken from whichever page is
// current. That page gets its exit signal before the error page is entered.
bool ngUiLanFlow::HandleTop(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Init:
        // A plain Transition: this first move records no previous state and marks no page change.
        flow.Transition(flow.m_external);
        return true;
    case ngUiActionID_Error:
        flow.TransitionSavingPrevious(flow.m_errorJoining);
        return true;
    case ngUiActionID_ConnectionError:
        flow.FlowTransition(flow.m_connectionError);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleExternal(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_External);
        flow.RemoveLobbyListeners();
        return true;
    case ngUiActionID_PlayOnline:
        flow.AddLobbyListeners();
        flow.FlowTransition(flow.m_lanSystemLink);
        return true;
    default:
        // Reserved signals are below zero and count as handled; any other action is offered to the
        // top state.
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleLanSystemLink(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_PlayOnline);
        return true;
    case ngUiActionID_Select:
        flow.FlowTransition(flow.m_login);
        return true;
    case ngUiActionID_ExitOnline:
        flow.FlowTransition(flow.m_external);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleLogin(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_Login);
        if (ngUserAccountManager* accounts = ngUserAccountManager::GetInstance())
            accounts->CountStoredAccounts();
        return true;
    case ngUiActionID_Back:
        flow.FlowTransition(flow.m_lanSystemLink);
        return true;
    case ngUiActionID_Login:
        // Signing in comes before the move, since the create page later looks for a signed-in user
        // to name the game after.
        if (ngUserAccountManager* accounts = ngUserAccountManager::GetInstance())
            accounts->CompleteSignIn();
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleMultiplayer(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_Multiplayer);
        flow.ResetSelectedGame();
        return true;
    case ngUiActionID_Select:
        // The focused item decides. Another focus does nothing, yet the action counts as handled
        // and is not passed up.
        switch (flow.Page().FocusID)
        {
        case k_itemQuickMatch:
            flow.FlowTransition(flow.m_searchingGames);
            break;
        case k_itemBrowse:
            flow.FlowTransition(flow.m_browseSession);
            break;
        case k_itemCreate:
            flow.FlowTransition(flow.m_createHostSession);
            break;
        case k_itemLogout:
            flow.FlowTransition(flow.m_login);
            break;
        default:
            break;
        }
        return true;
    case ngUiActionID_Back:
        flow.FlowTransition(flow.m_login);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleCreateHostSession(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    // The braces keep accounts local to this case; without them the later labels would jump past
    // its initialisation, which C++ does not allow.
    case Signal_Entry:
    {
        flow.EnterPage(ngUiPageID_CreateMatch);
        flow.Page();
        // The game's name starts as the first signed-in user's.
        const ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        // Stops at the first signed-in user. With no account manager or no one signed in, the name
        // field is left as the page has it.
        for (int32_t user = 0; accounts != nullptr && user < ngUserAccountManager::MaxUsers; ++user)
        {
            const ngUserAccount* account = accounts->GetUser(user);
            if (account != nullptr && account->IsSignedIn())
            {
                if (ngUiManager* manager = ngUiManager::GetInstance(); manager != nullptr && manager->GetFlow() == &flow)
                    manager->SetFieldValueString(k_fieldGameName, account->GetUserName());
                else
                    flow.SetFieldValueString(k_fieldGameName, account->GetUserName());
                break;
            }
        }
        return true;
    }
    case ngUiActionID_Back:
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    case ngUiActionID_Create:
        flow.CreateGame();
        return true;
    default:
        return signal < 0;
    }
}

// Hosting, joining and playing again all meet in this state, and it is the only one that leads on
// to play.
bool ngUiLanFlow::HandleWaiting(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_WaitingForPlayers);
        return true;
    case ngUiActionID_Back:
    case ngUiActionID_Cancel:
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    case ngUiActionID_StartGame:
        flow.FlowTransition(flow.m_playingSession);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandlePlayingSession(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_Playing);
        return true;
    case ngUiActionID_QuitGame:
        // The lobby is cancelled before the return to the menu. GameOver leaves it alone, so that
        // the debriefing can offer another round in it.
        if (ngLobby* lobby = Lobby())
            lobby->CancelLobby();
        flow.ResetSelectedGame();
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    case ngUiActionID_GameOver:
        flow.FlowTransition(flow.m_gameDebriefing);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleSearchingGames(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_SearchingGames);
        flow.ResetSelectedGame();
        // Set before browsing starts, so a report that came during that call would still find the
        // countdown running.
        flow.m_searchCountdown = k_quickMatchUpdates;
        flow.StartBrowsing();
        return true;
    case Signal_Exit:
        // Runs on each way out, errors included, so the actions that leave this state need not
        // stop browsing themselves.
        flow.StopBrowsing();
        return true;
    case ngUiActionID_Cancel:
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    case ngUiActionID_SearchAgain:
        flow.StopBrowsing();
        flow.ResetSelectedGame();
        flow.StartBrowsing();
        return true;
    case ngUiActionID_Success:
        // The game is copied before the transition, which stops browsing through the exit signal.
        // The found-game page joins this copy.
        if (const ngLobby* lobby = Lobby(); lobby != nullptr && lobby->GetFoundGameCount() != 0)
            if (const ngLobby_GameDetails* found = lobby->GetFoundGame(0))
                flow.m_selectedGame.CopyFrom(*found);
        flow.FlowTransition(flow.m_foundGame);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleFoundGame(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_FoundGame);
        return true;
    case ngUiActionID_Back:
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    case ngUiActionID_SearchAgain:
        flow.FlowTransition(flow.m_searchingGames);
        return true;
    case ngUiActionID_Join:
        if (ngLobby* lobby = Lobby())
            lobby->JoinGame(flow.m_selectedGame);
        flow.FlowTransition(flow.m_joiningSession);
        return true;
    default:
        return signal < 0;
    }
}

// This state has no exit case, so its own actions stop browsing before they leave, JoinFocusedRow
// included; an action added here has to do the same.
bool ngUiLanFlow::HandleBrowseSession(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_BrowseMatchesResult);
        flow.ResetSelectedGame();
        flow.StartBrowsing();
        return true;
    case ngUiActionID_Back:
        flow.StopBrowsing();
        // The target is the state itself, bound by reference before FlowTransition overwrites
        // m_previous. The menu serves when nothing is recorded.
        flow.FlowTransition(flow.m_previous != nullptr ? *flow.m_previous : flow.m_multiplayer);
        return true;
    case ngUiActionID_Create:
        flow.StopBrowsing();
        flow.FlowTransition(flow.m_createHostSession);
        return true;
    case ngUiActionID_Join:
        flow.JoinFocusedRow();
        return true;
    case ngUiActionID_Refresh:
        flow.StopBrowsing();
        flow.StartBrowsing();
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleJoiningSession(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_JoiningGame);
        return true;
    case ngUiActionID_Cancel:
        // Goes back to where the join began: the browse page or the found-game page.
        flow.FlowTransition(flow.m_previous != nullptr ? *flow.m_previous : flow.m_multiplayer);
        return true;
    case ngUiActionID_Success:
        flow.FlowTransition(flow.m_waiting);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleGameDebriefing(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_GameDebriefing);
        return true;
    case ngUiActionID_PlayAgain:
        // The lobby is kept for the next round, whereas Quit cancels it first.
        flow.FlowTransition(flow.m_waiting);
        return true;
    case ngUiActionID_Quit:
        if (ngLobby* lobby = Lobby())
            lobby->CancelLobby();
        flow.ResetSelectedGame();
        flow.FlowTransition(flow.m_multiplayer);
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleErrorJoining(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_Error);
        return true;
    // Each of these closes the error page, and all lead to the menu, whatever page the error came
    // from.
    case ngUiActionID_Select:
    case ngUiActionID_Next:
    case ngUiActionID_Back:
    case ngUiActionID_Cancel:
    case ngUiActionID_Ok:
        flow.FlowTransition(flow.m_multiplayer);
        // Has to follow FlowTransition, which has just recorded the error page as the previous
        // state; this puts back the one saved when the error came.
        flow.m_previous = flow.m_savedPrevious;
        return true;
    default:
        return signal < 0;
    }
}

bool ngUiLanFlow::HandleConnectionError(void* owner, int32_t signal)
{
    ngUiLanFlow& flow = Flow(owner);
    switch (signal)
    {
    case Signal_Entry:
        flow.EnterPage(ngUiPageID_ConnectionError);
        return true;
    // Ok is the only way on, apart from a new error. Entering the external page takes the lobby
    // listeners off, and PlayOnline adds them again.
    case ngUiActionID_Ok:
        flow.FlowTransition(flow.m_external);
        return true;
    default:
        return signal < 0;
    }
}
