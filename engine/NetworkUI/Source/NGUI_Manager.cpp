/*
 * Puts one locked front before the current network menu flow, local or online, and mirrors its
 * pages into database tables and meta values. Update drives it: it advances the flow, compares the
 * flow's page id with the remembered one, then refreshes tables or hands over from the old page to
 * the new. Outside calls go to the flow under a Scope and mostly return a default when there is no
 * flow. Lobby and error callbacks come in from the side, and either rebuild tables at once or
 * leave a flag for the next Update. Pages and a flow must be supplied before there is anything to
 * show.
 */
#include "NetworkUI/NGUI_Manager.h"

#include <algorithm>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Memory/MEM_PoolTable.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_EmbrinFlow.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "NetworkUI/NGUI_Page.h"
#include "NetworkUI/NGUI_PageLogic.h"
#include "NetworkUI/NGUI_ScriptMethods.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

// One public call: the network pool pushed and the flow's lock object held for its length.
class ngUiManager::Scope
{
public:
    // The pool is pushed before the lock object is made, so whatever the flow allocates for it
    // falls under the network pool. A negative pool means none is pushed. With no flow there is
    // nothing to lock, even when lock is true.
    Scope(const ngUiManager& manager, bool lock) : m_pool(manager.m_networkPool)
    {
        if (m_pool >= 0)
            mem_PushPool(m_pool);
        if (lock && manager.m_flow != nullptr)
            manager.m_flow->CreateLockObject(m_lock);
    }
    ~Scope()
    {
        // Released by hand because members are destroyed only after this body: left to its
        // destructor, the lock would outlive the pool pushed before it.
        m_lock.Release();
        if (m_pool >= 0)
            mem_PopPool();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    // The manager's pool number as it was on entry, so that the destructor pops exactly when the
    // constructor pushed.
    int32_t m_pool;
    ngUiLockHolder m_lock;
};

namespace
{
// The script functions are made by their file's static initialisation: this reference keeps the
// file in every program that has the manager.
[[gnu::used]] const ngUiScriptMethod* (*const k_keepScriptMethods)(uint32_t&) = &ngUiScriptMethods_Get;
// Starting capacities, not limits: the vectors still grow past them.
constexpr uint32_t k_reservedPages = 44;
constexpr uint32_t k_reservedHooks = 5;
constexpr uint32_t k_reservedEnumerationTables = 20;

} // namespace

void ngUiManager::RegisterScriptFunctions()
{
    ngUiScriptMethods_Publish();
}

void ngUiManager::UnregisterScriptFunctions()
{
    ngUiScriptMethods_Withdraw();
}

ngUiManager::ngUiManager(int32_t networkPool) : m_networkPool(networkPool)
{
    // m_networkPool is already set by the initialiser list, so the reservations below are made
    // with the network pool pushed.
    Scope scope(*this, false);
    m_pages.reserve(k_reservedPages);
    m_executeActionHooks.reserve(k_reservedHooks);
    m_detailsListeners.reserve(k_reservedHooks);
    m_enumerationTables.reserve(k_reservedEnumerationTables);
    // The page logics are made with the pages, which come after the manager.
    if (ngUiPageLogicFactoryManager::GetInstance() == nullptr)
    {
        ngUiPageLogic_RegisterFactories(*ngUiPageLogicFactoryManager::CreateInstance());
        // Remembered so that the destructor destroys only a factory manager this object made, not
        // one that was there before it.
        m_ownsFactories = true;
    }
    AddLobbyListeners();
    // The online lobby's actions (its failed creation's Error) run as the pages' own do.
    ngOstrelLobby::SetUiActionHook(&ngUiManager::ExecuteOnlineLobbyAction);
    // It reads the kit UI's page as the manager shows it.
    ngOstrelLobby::SetUiPageHook(&ngUiManager::GetOnlineLobbyPageId);
    if (ngErrorManager* errors = ngErrorManager::GetSystemManager())
        errors->AddListener(this);
    m_traceEnabled = enEnvironment_HasOption("nguitrace");
}

// The hooks and the error listener go first: each leads back to code that tests or uses m_flow,
// and m_flow still holds the old pointer while its delete runs.
ngUiManager::~ngUiManager()
{
    Scope scope(*this, false);
    ngOstrelLobby::SetUiActionHook(nullptr);
    ngOstrelLobby::SetUiPageHook(nullptr);
    if (ngErrorManager* errors = ngErrorManager::GetSystemManager())
        errors->RemoveListener(this);
    delete m_flow;
    m_flow = nullptr;
    if (m_ownsFactories)
        ngUiPageLogicFactoryManager::DestroyInstance();
    RemoveLobbyListeners();
}

// Attaches to the lobby active at this moment and remembers which one it was, since another may be
// active by the time of removal. Without an active lobby nothing is attached.
void ngUiManager::AddLobbyListeners()
{
    ngLobby* lobby = ngUi_ActiveLobby();
    if (lobby == nullptr)
        return;
    m_listenedLobby = lobby;
    ngLobbyPlayerManagement& players = lobby->GetPlayerManagement();
    players.AddPlayerUpdatedListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerUpdated>(this));
    players.AddPlayerJoinedListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerJoined>(this));
    players.AddPlayerLeftListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerLeft>(this));
    // A single delegate rather than a list: this assignment replaces whatever receiver was set
    // before.
    lobby->m_gameDetailsChanged = crDelegate<void>::FromMember<ngUiManager, &ngUiManager::OnGameDetailsChanged>(this);
}

void ngUiManager::RemoveLobbyListeners()
{
    // Only from the lobby they were added to, while the system still has it (active or not).
    const ngSystem* system = ngSystem::GetInstance();
    // The remembered pointer may be stale, so it is only compared with the system's lobbies until
    // one matches. It is forgotten on every path, which makes a second call do nothing.
    ngLobby* lobby = m_listenedLobby;
    m_listenedLobby = nullptr;
    if (lobby == nullptr || system == nullptr ||
        (lobby != system->GetActiveLobby() && lobby != system->GetLanLobby() && lobby != system->GetOnlineLobby()))
        return;
    ngLobbyPlayerManagement& players = lobby->GetPlayerManagement();
    players.RemovePlayerUpdatedListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerUpdated>(this));
    players.RemovePlayerJoinedListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerJoined>(this));
    players.RemovePlayerLeftListener(ngLobbyPlayerManagement::Listener::FromMember<ngUiManager, &ngUiManager::OnPlayerLeft>(this));
    // Another receiver may have taken the delegate over since; it is cleared only while it is
    // still this manager's.
    if (lobby->m_gameDetailsChanged == crDelegate<void>::FromMember<ngUiManager, &ngUiManager::OnGameDetailsChanged>(this))
        lobby->m_gameDetailsChanged.Clear();
}

void ngUiManager::OnPlayerUpdated(uint8_t*)
{
    OnPropertiesChanged();
}

void ngUiManager::OnPlayerJoined(uint8_t*)
{
    OnPropertiesChanged();
}

// Only marks the tables; the next Update that has a flow rebuilds them. Several players leaving
// between two updates therefore cost one rebuild.
void ngUiManager::OnPlayerLeft(uint8_t*)
{
    Scope scope(*this, false);
    m_playerTablesDirty = true;
}

// Rebuilds at once, unlike a player leaving, so the tables are already current when the update is
// signalled.
void ngUiManager::OnPropertiesChanged()
{
    Scope scope(*this, false);
    RefreshPlayerTables();
    SignalPageUpdated();
}

// The inner block ends the scope before the listeners are called, so they run without the pool
// this method pushed.
void ngUiManager::OnGameDetailsChanged(void*)
{
    {
        Scope scope(*this, false);
        FillGameDetailsTable();
        SignalPageUpdated();
    }
    // A listener may remove itself (or another) while it is told: each one told is still listed.
    const std::vector<DetailsListener> listeners = m_detailsListeners;
    // The second search skips a listener that an earlier one removed. One added during the round
    // is not in the copy and first hears the next change.
    for (const DetailsListener& listener : listeners)
        if (std::find(m_detailsListeners.begin(), m_detailsListeners.end(), listener) != m_detailsListeners.end())
            listener(nullptr);
}

// A listener already in the list is not added again, so each is told once per change and one
// removal is enough.
void ngUiManager::AddGameDetailsListener(const DetailsListener& listener)
{
    Scope scope(*this, false);
    if (std::find(m_detailsListeners.begin(), m_detailsListeners.end(), listener) == m_detailsListeners.end())
        m_detailsListeners.push_back(listener);
}

void ngUiManager::RemoveGameDetailsListener(const DetailsListener& listener)
{
    std::erase(m_detailsListeners, listener);
}

// A slot with no active player is ignored and the earlier selection stays.
void ngUiManager::SetSelectedPlayer(uint8_t slot)
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* player = players != nullptr ? players->GetPlayer(slot) : nullptr;
    if (player == nullptr || !player->m_active)
        return;
    Scope scope(*this, false);
    m_selectedPlayer = slot;
    RefreshPlayerTables();
}

// Copies what was entered in the page's field into the property mapped to it. The value is left
// alone when it has no matchmaking mapping, when there is no flow, or when the current page lacks
// the field.
void ngUiManager::SetPropertyFromField(ngPropertyValue* value)
{
    const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
    const ngPropertyMatchMaking* mapping = definition != nullptr ? definition->GetMatchMaking() : nullptr;
    if (mapping == nullptr || m_flow == nullptr)
        return;
    Scope scope(*this, true);
    const int32_t index = m_flow->GetFieldIndex(mapping->m_uiFieldId);
    if (index < 0)
        return;
    switch (value->GetType())
    {
    case ngPropertyKind_Integer:
    {
        const int32_t entered = m_flow->GetFieldValueEnum(index);
        const ngPropertyConstraint* constraint = definition->GetConstraint();
        if (constraint == nullptr || !constraint->IsEnumeration())
        {
            value->SetFromInt(entered);
            break;
        }
        // An enumerated property stores the position of the option, not the option's own value.
        // With options valued 10, 20 and 30, an entered 20 is stored as 1; an entered 25 matches
        // none, logs the warning and is stored as 0.
        int32_t position = -1;
        for (size_t i = 0; i < mapping->m_options.size() && position < 0; ++i)
            if (mapping->m_options[i].m_attributeValue == entered)
                position = int32_t(i);
        if (position < 0)
        {
            crLog_Warning("Failed to match field value to a matchmaking ui value.\n");
            position = 0;
        }
        value->SetFromInt(position);
        break;
    }
    case ngPropertyKind_String:
        value->SetFromString(std::string(m_flow->GetFieldValue(index).c_str()));
        break;
    default:
        break;
    }
}

// While an interceptor is set its answer is final: even when it reports the value as not handled,
// the text is not passed on to the lobby's property.
bool ngUiManager::SetGameProperty(int32_t index, const crString& text)
{
    if (m_hasGamePropertyInterceptor)
    {
        ngUiInterceptedValue intercepted{index, text};
        return CallGamePropertyInterceptor(intercepted);
    }
    ngLobby* lobby = ngUi_ActiveLobby();
    // The sign is tested before the conversion to unsigned, where -1 would turn into 4294967295.
    ngPropertyValue* value = lobby != nullptr && index >= 0 ? lobby->GetGameDetails().m_values.GetValue(uint32_t(index)) : nullptr;
    if (value == nullptr)
    {
        crLog_Error("Game details property %i doesn't exist!\n", index);
        return false;
    }
    value->SetFromString(std::string(text.c_str()));
    // Called directly, so the tables and the update signal follow the new value without waiting
    // for a lobby callback.
    OnPropertiesChanged();
    return true;
}

// Takes ownership of the flow and deletes the one before it, so the argument must not be the flow
// already held. Unlike CreateFlow it neither starts the flow nor makes the tables.
void ngUiManager::AdoptFlow(ngUiAbstractFlow* flow, bool online)
{
    Scope scope(*this, false);
    delete m_flow;
    m_flow = flow;
    m_online = online;
}

void ngUiManager::CreateFlow(bool online, const char* pageDataPath)
{
    Scope scope(*this, false);
    delete m_flow;
    // Cleared before the new flow is built, so that a call back into the manager meanwhile finds
    // no flow instead of the deleted one.
    m_flow = nullptr;
    m_online = online;
    if (online)
    {
        // The kit's flow (made with Embrin) is the machine; its pages are read under the core lock.
        m_flow = new ngUiEmbrinFlow;
    }
    else
    {
        ngUiLanFlow* flow = new ngUiLanFlow(pageDataPath);
        // Stored before Start, so that manager calls made while the machine enters its first state
        // already reach the new flow.
        m_flow = flow;
        flow->Start();
    }
    CreateFixedTables();
    CreatePlayerTables();
}

// An empty table name means the page has no table: Shutdown and UpdateMetaValues pass over it. If
// two pages share an id, the one added first is found.
void ngUiManager::AddPage(ngUiPage* page, const crString& tableName)
{
    Scope scope(*this, false);
    m_pages.push_back({page, tableName});
}

int32_t ngUiManager::FindEntry(int32_t pageId) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].page != nullptr && m_pages[i].page->GetPageId() == pageId)
            return int32_t(i);
    return -1;
}

// The last listed page the flow was on. It stays the same while the flow is on a page that was
// never added, because Update then moves only m_currentPageId.
ngUiPage* ngUiManager::GetCurrentEntryPage() const
{
    if (m_currentPageIndex < 0 || size_t(m_currentPageIndex) >= m_pages.size())
        return nullptr;
    return m_pages[size_t(m_currentPageIndex)].page;
}

// Stricter than GetCurrentEntryPage: the entry must also match the flow's page. If the flow goes
// from listed page 7 to unlisted page 9, the index still points at 7 while m_currentPageId is 9,
// so this returns null.
ngUiPage* ngUiManager::GetCurrentPage() const
{
    ngUiPage* page = GetCurrentEntryPage();
    return page != nullptr && page->GetPageId() == m_currentPageId ? page : nullptr;
}

// Meant to be called repeatedly: page changes are noticed only here, by comparing ids. Everything
// that reads m_currentPageId therefore sees the page as of the last call, not the flow's live one.
void ngUiManager::Update()
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, false);
    if (m_playerTablesDirty)
    {
        // Cleared before the rebuild, so that a mark set during it is kept for the next call.
        m_playerTablesDirty = false;
        RefreshPlayerTables();
        SignalPageUpdated();
    }
    // Declared after the scope, so it is released before the pool is popped. It is held to the end
    // of the method, which puts the pages' Leave, Enter and Update under the flow's lock too.
    ngUiLockHolder lock;
    m_flow->CreateLockObject(lock);
    m_flow->Update();
    // Read after the flow has advanced, so that the flags and the page id describe the same step.
    const bool updated = m_flow->IsPageUpdated();
    const bool busy = m_flow->IsBusy();
    const int32_t id = m_flow->GetCurrentPageId();
    if (id == m_currentPageId)
    {
        if (updated)
        {
            SignalPageUpdated();
            RefreshTables();
            if (GetCurrentEntryPage() != nullptr)
                UpdatePageTable(m_pages[size_t(m_currentPageIndex)].tableName, ngUiPageID_IsStatisticsPage(id));
            UpdateMetaValues();
            DumpTrace();
        }
        else if (m_refreshRequested)
        {
            SignalPageUpdated();
            RefreshTables();
            UpdateMetaValues();
            DumpTrace();
            m_refreshRequested = false;
        }
    }
    else
    {
        const int32_t found = FindEntry(id);
        if (found >= 0)
        {
            ngUiPage* old = GetCurrentEntryPage();
            ngUiPage* next = m_pages[size_t(found)].page;
            // The index moves before Leave but the id only after it. During Leave,
            // GetCurrentEntryPage already gives the next page and GetCurrentPage gives null.
            m_currentPageIndex = found;
            // A copy, because a reference into m_pages would dangle if Leave led to AddPage and
            // the vector grew.
            const crString tableName = m_pages[size_t(found)].tableName;
            if (old != nullptr)
                old->Leave(next);
            m_currentPageId = id;
            // The tables are filled before Enter, so the new page finds its own content there and
            // not the old page's.
            RefreshTables();
            UpdatePageTable(tableName, true);
            // Old is null for the first page shown. It equals next when the flow comes back from
            // an unlisted page to the page listed before it.
            next->Enter(old);
            // The flag was already tested above, so this rebuild happens in the next Update, after
            // the page has been entered.
            if (id == ngUiPageID_CreateMatch)
                m_playerTablesDirty = true;
        }
        else
            m_currentPageId = id;
        SignalPageUpdated();
        UpdateMetaValues();
        DumpTrace();
    }
    // Written on every call, changed or not.
    SetMetaValue("ngBusy", busy ? "1" : "0");
    if (ngUiPage* page = GetCurrentEntryPage())
        page->Update();
}

// Takes the tables out of the game database, then deletes the flow. The manager itself stays
// usable: with m_flow null, its calls return their defaults.
void ngUiManager::Shutdown()
{
    Scope scope(*this, false);
    RemoveEnumerationTables();
    if (fwDatabase* database = fwDatabaseSet_GameDatabase())
        for (const PageEntry& entry : m_pages)
            if (!entry.tableName.empty())
                database->RemoveTable(entry.tableName.c_str());
    RemoveFixedTables();
    delete m_flow;
    m_flow = nullptr;
}

// Having no flow counts as being outside, the same as a flow resting on its External page.
bool ngUiManager::IsOutsideFlow() const
{
    return m_flow == nullptr || m_flow->GetCurrentPageId() == ngUiPageID_External;
}

bool ngUiManager::IsBusy()
{
    if (m_flow == nullptr)
        return false;
    Scope scope(*this, true);
    return m_flow->IsBusy();
}

// Hooks run before the flow acts, under its lock, and are given the page the action was made on.
// The flow gets the original argument, so a hook that alters the record does not change the
// action.
bool ngUiManager::ExecuteAction(int32_t action)
{
    if (m_flow == nullptr)
        return false;
    Scope scope(*this, true);
    ngUiExecutedAction executed{action, m_flow->GetCurrentPageId()};
    // A hook may unhook itself: the list is walked on a copy.
    const std::vector<ActionHook> hooks = m_executeActionHooks;
    // Because of the copy, a hook that an earlier one removes is still called this once.
    for (const ActionHook& hook : hooks)
        hook(&executed);
    const bool result = m_flow->ExecuteAction(action);
    crLog_Info("Executed action %i, with result %i\n", action, int32_t(result));
    return result;
}

// Static so that it fits a plain function hook; it finds the manager itself. Going through
// ExecuteAction means the hooks hear of these actions as well.
bool ngUiManager::ExecuteOnlineLobbyAction(int32_t action)
{
    ngUiManager* manager = GetInstance();
    return manager != nullptr && manager->ExecuteAction(action);
}

// Answers only for an online flow, and leaves page untouched when it returns false.
bool ngUiManager::GetOnlineLobbyPageId(int32_t& page)
{
    const ngUiManager* manager = GetInstance();
    if (manager == nullptr || !manager->m_online || manager->m_flow == nullptr)
        return false;
    page = manager->m_currentPageId;
    return true;
}

bool ngUiManager::ExecuteActionForResolution(int32_t resolution)
{
    switch (resolution)
    {
    case 3:
        // The connection error page is left with Ok, any other page with Back.
        return ExecuteAction(m_currentPageId == ngUiPageID_ConnectionError ? ngUiActionID_Ok : ngUiActionID_Back);
    case 4:
        return ExecuteAction(ngUiActionID_Retry);
    default:
        return false;
    }
}

// The same hook may be added more than once and is then called once for each. UnhookExecuteAction
// takes out only the first match, so adds and removals must pair up.
void ngUiManager::HookExecuteAction(const ActionHook& hook)
{
    if (m_executeActionHooks.size() == m_executeActionHooks.capacity())
        crLog_Warning("ngUiManager::HookExecuteAction() m_executeActionHook has reached capacity. Resizing.\n");
    m_executeActionHooks.push_back(hook);
}

void ngUiManager::UnhookExecuteAction(const ActionHook& hook)
{
    for (auto it = m_executeActionHooks.begin(); it != m_executeActionHooks.end(); ++it)
        if (*it == hook)
        {
            m_executeActionHooks.erase(it);
            return;
        }
}

bool ngUiManager::FocusOnElement(int32_t id)
{
    if (m_flow == nullptr)
        return false;
    Scope scope(*this, true);
    return m_flow->FocusOnElement(id);
}

bool ngUiManager::MoveFocus(int32_t direction)
{
    if (m_flow == nullptr)
        return false;
    Scope scope(*this, true);
    return m_flow->MoveFocus(direction);
}

int32_t ngUiManager::GetCurrentFocus() const
{
    return m_flow != nullptr ? m_flow->GetCurrentFocus() : 0;
}

// Callers name fields by id, while the flow reads them by index. In the local flow the index
// counts within the current page's fields, so it is looked up on each call and must not be kept
// across page changes.
int32_t ngUiManager::GetFieldType(int32_t id)
{
    if (m_flow == nullptr)
        return ngUiFieldType_Invalid;
    Scope scope(*this, false);
    const int32_t index = m_flow->GetFieldIndex(id);
    return index < 0 ? int32_t(ngUiFieldType_Invalid) : m_flow->GetFieldType(index);
}

// An absent field gives 0, which a caller cannot tell from a field that holds 0.
int32_t ngUiManager::GetFieldValueInt(int32_t id)
{
    if (m_flow == nullptr)
        return 0;
    Scope scope(*this, true);
    const int32_t index = m_flow->GetFieldIndex(id);
    return index < 0 ? 0 : m_flow->GetFieldValueInt(index);
}

int32_t ngUiManager::GetFieldValueEnum(int32_t id)
{
    if (m_flow == nullptr)
        return 0;
    Scope scope(*this, true);
    const int32_t index = m_flow->GetFieldIndex(id);
    return index < 0 ? 0 : m_flow->GetFieldValueEnum(index);
}

int32_t ngUiManager::GetFieldStatus(int32_t id)
{
    if (m_flow == nullptr)
        return 0;
    Scope scope(*this, true);
    const int32_t index = m_flow->GetFieldIndex(id);
    return index < 0 ? 0 : m_flow->GetFieldStatus(index);
}

// The string is built before the scope ends, so the field is read under the flow's lock.
crString ngUiManager::GetFieldValue(int32_t id)
{
    if (m_flow == nullptr)
        return crString();
    Scope scope(*this, true);
    const int32_t index = m_flow->GetFieldIndex(id);
    return index < 0 ? crString() : m_flow->GetFieldValue(index);
}

void ngUiManager::SetFieldValueString(int32_t id, const crString& value)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    m_flow->SetFieldValueString(id, value);
}

void ngUiManager::SetFieldValueInt(int32_t id, int32_t value)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    m_flow->SetFieldValueInt(id, value);
}

int32_t ngUiManager::GetTextListCount()
{
    if (m_flow == nullptr)
        return 0;
    // Only the lock is taken here; the network pool is not pushed.
    ngUiLockHolder lock;
    m_flow->CreateLockObject(lock);
    return m_flow->GetTextListCount();
}

int32_t ngUiManager::GetTextListID(int32_t index)
{
    if (m_flow == nullptr)
        return 0;
    ngUiLockHolder lock;
    m_flow->CreateLockObject(lock);
    return m_flow->GetTextListID(index);
}

int32_t ngUiManager::GetTableRowCount()
{
    if (m_flow == nullptr)
        return 0;
    ngUiLockHolder lock;
    m_flow->CreateLockObject(lock);
    return m_flow->GetTableRowCount();
}

crString ngUiManager::GetLocalisedString(int32_t id)
{
    if (m_flow == nullptr)
        return crString();
    Scope scope(*this, true);
    return m_flow->GetLocalisedString(id);
}

void ngUiManager::AddLocalisationString(int32_t id, const crString& text)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    m_flow->AddLocalisationString(id, text);
}

void ngUiManager::ChangeLocalisedString(int32_t id, const crString& text)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    m_flow->ChangeLocalisedString(id, text);
}

void ngUiManager::SetLocalisation(const crString& key)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    m_flow->SetLocalisation(key);
}

// Goes to the last listed page, even while the flow is on a page that was never added.
void ngUiManager::SendPageEvent(int32_t code)
{
    if (ngUiPage* page = GetCurrentEntryPage())
        page->SendEvent(code);
}

// Only ever raises the value, so several signals before it is read count as one.
void ngUiManager::SignalPageUpdated()
{
    SetMetaValue("ngPageUpdated", "1");
}

void ngUiManager::SetFieldValueInterceptor(const Interceptor& interceptor)
{
    m_fieldValueInterceptor = interceptor;
    m_hasFieldValueInterceptor = true;
}

void ngUiManager::ClearFieldValueInterceptor()
{
    m_fieldValueInterceptor.Clear();
    m_hasFieldValueInterceptor = false;
}

bool ngUiManager::CallFieldValueInterceptor(ngUiInterceptedValue& value) const
{
    if (m_fieldValueInterceptor.IsEmpty())
        return false;
    // Reset first, so that a true left from an earlier use of the record does not pass for this
    // call's answer.
    value.handled = false;
    m_fieldValueInterceptor(&value);
    return value.handled;
}

void ngUiManager::SetGamePropertyInterceptor(const Interceptor& interceptor)
{
    m_gamePropertyInterceptor = interceptor;
    m_hasGamePropertyInterceptor = true;
}

void ngUiManager::ClearGamePropertyInterceptor()
{
    m_gamePropertyInterceptor.Clear();
    m_hasGamePropertyInterceptor = false;
}

bool ngUiManager::CallGamePropertyInterceptor(ngUiInterceptedValue& value) const
{
    if (m_gamePropertyInterceptor.IsEmpty())
        return false;
    value.handled = false;
    m_gamePropertyInterceptor(&value);
    return value.handled;
}

bool ngUiManager::GetPlayerIndexFromID(int32_t id, int32_t& index)
{
    if (id < ngUiPlayerIdOffset || id > ngUiPlayerIdOffset + ngUiPlayerSlotCount)
    {
        crLog_Error("Tried to get player index for player %i, with offset %i.\n", id, ngUiPlayerIdOffset);
        return false;
    }
    index = id - ngUiPlayerIdOffset;
    return true;
}

// Gives false and leaves id untouched for an index outside the slots. Slot 2, for example, becomes
// ngUiPlayerIdOffset + 2.
bool ngUiManager::GetPlayerIDFromIndex(int32_t index, int32_t& id)
{
    if (index < 0 || index >= ngUiPlayerSlotCount)
    {
        crLog_Error("Tried to get player ID for player %i, out of range %i - %i.\n", index, 0, ngUiPlayerSlotCount);
        return false;
    }
    id = index + ngUiPlayerIdOffset;
    return true;
}

void ngUiManager::OnErrorRaised(ngError& error)
{
    if (m_flow == nullptr)
        return;
    Scope scope(*this, true);
    // The flow hears of the error before its actions are searched, so the list below is the one it
    // offers after reacting.
    m_flow->OnErrorRaised(error);
    if (ngUiPage* page = GetCurrentEntryPage())
        page->NotifyErrorRaised(error);
    const int32_t count = m_flow->GetActionCount();
    for (int32_t i = 0; i < count; ++i)
        if (m_flow->GetActionID(i) == ngUiActionID_Error)
        {
            // This nests a second scope and lock object inside the one above, so the flow's lock
            // must be re-entrant, as the kit's core lock is. The loop stops here because the
            // action may change the page and its action list.
            ExecuteAction(ngUiActionID_Error);
            break;
        }
}

// The flow is not told, only the page, so this also works when there is no flow.
void ngUiManager::OnErrorResolved(ngError& error)
{
    Scope scope(*this, false);
    if (ngUiPage* page = GetCurrentEntryPage())
        page->NotifyErrorResolved(error);
}

void ngUiManager::UpdateMetaValues()
{
    // Looked up by id, not taken from m_currentPageIndex, so that a page that was never added
    // publishes an empty name instead of the previous page's.
    const int32_t found = FindEntry(m_currentPageId);
    if (found < 0)
        SetMetaValue("ngCurrentPage", "");
    else
        SetMetaValue("ngCurrentPage", m_pages[size_t(found)].page->GetName().c_str());
    const char* tableName = "";
    if (found >= 0)
    {
        const fwDatabase* database = fwDatabaseSet_GameDatabase();
        // A reference, not a copy: tableName may point into this string and is used after the
        // block ends.
        const crString& name = m_pages[size_t(found)].tableName;
        if (database != nullptr && !name.empty() && database->FindTable(name.c_str()) != nullptr)
            tableName = name.c_str();
    }
    SetMetaValue("ngTableName", tableName);
    // Without a flow the last published title stays.
    if (m_flow != nullptr)
        SetMetaValue("ngCurrentPageTitle", m_flow->GetPageTitle().c_str());
}

// Does nothing when there is no meta value store, so callers need not check for one.
void ngUiManager::SetMetaValue(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue(name, value);
}
