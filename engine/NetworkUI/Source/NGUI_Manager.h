#pragma once
// The one object through which the multiplayer menus talk to the network UI's flow: it owns the
// flow, keeps the registered pages, moves between them once a frame as the flow reports its page,
// forwards actions, focus moves and field reads and writes, and passes network errors on. Every
// public call (unless said otherwise) runs in the network pool and holds the flow's lock object.

#include <cstdint>
#include <vector>

#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_AbstractFlow.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_PageID.h"
#include "String/CR_String.h"
#include "Utility/CR_Delegate.h"
#include "Utility/CR_Singleton.h"

class fwTable;
class ngLobby;
class ngPlayer;
class ngPropertyValue;
class ngUiPage;

// What the execute-action hooks are told.
struct ngUiExecutedAction
{
    int32_t action;
    int32_t pageId;
};
// A field write from a script, and a game-property write.
struct ngUiInterceptedValue
{
    int32_t id;
    crString text;
    bool handled = false;
};

class ngUiManager : public crSingleton<ngUiManager>, public ngErrorListener
{
public:
    using ActionHook = crDelegate<ngUiExecutedAction>;
    using Interceptor = crDelegate<ngUiInterceptedValue>;

    // networkPool: the pool every call runs in (-1: the caller's).
    explicit ngUiManager(int32_t networkPool = -1);
    ~ngUiManager() override;
    ngUiManager(const ngUiManager&) = delete;
    ngUiManager& operator=(const ngUiManager&) = delete;

    // The online flow over the kit's UI flow (made with Embrin beforehand; the folder is not
    // read), or the local-network flow over the page records of the folder, started.
    void CreateFlow(bool online, const char* pageDataPath);
    // Takes the flow on (the old one is deleted).
    void AdoptFlow(ngUiAbstractFlow* flow, bool online);
    ngUiAbstractFlow* GetFlow() const { return m_flow; }
    bool IsOnline() const { return m_online; }
    // Appends the page (not owned; no duplicate check) with its table's name.
    void AddPage(ngUiPage* page, const crString& tableName);
    uint32_t GetPageCount() const { return uint32_t(m_pages.size()); }

    void Update();
    // The fourteen network script functions as UI globals (the screens publish them while
    // current), and taken back.
    static void RegisterScriptFunctions();
    static void UnregisterScriptFunctions();
    // The flow goes; the pages stay with their owner.
    void Shutdown();

    // No pool, no lock.
    int32_t GetCurrentPageId() const { return m_currentPageId; }
    // The added page of the current id; null when none has it.
    ngUiPage* GetCurrentPage() const;
    bool IsOutsideFlow() const;
    bool IsBusy();
    bool ExecuteAction(int32_t action);
    // The online lobby's hook: ExecuteAction of the instance (false without one).
    static bool ExecuteOnlineLobbyAction(int32_t action);
    // The online lobby's page hook: the instance's current page while it shows the online flow
    // (false otherwise: no manager, no flow or the local-network flow).
    static bool GetOnlineLobbyPageId(int32_t& page);
    // 3: Ok on the connection-error page, else Back; 4: Retry; others false (the flow untouched).
    bool ExecuteActionForResolution(int32_t resolution);
    void HookExecuteAction(const ActionHook& hook);
    void UnhookExecuteAction(const ActionHook& hook);

    bool FocusOnElement(int32_t id);
    bool MoveFocus(int32_t direction);
    int32_t GetCurrentFocus() const;
    // 6 (invalid) when the page has no such field.
    int32_t GetFieldType(int32_t id);
    bool IsFieldValueInt(int32_t id) { return ngUiFieldType_IsInteger(GetFieldType(id)); }
    // 0 (empty text) when the page has no such field.
    int32_t GetFieldValueInt(int32_t id);
    int32_t GetFieldValueEnum(int32_t id);
    int32_t GetFieldStatus(int32_t id);
    crString GetFieldValue(int32_t id);
    void SetFieldValueString(int32_t id, const crString& value);
    void SetFieldValueInt(int32_t id, int32_t value);
    // What the user entered in the field the value's property names (its UI mapping) into the
    // value: an enumeration's position by the mapping's choice, else the number or the text.
    void SetPropertyFromField(ngPropertyValue* value);
    // The game details' value at the index from the text (the game-property interceptor first when
    // set); false when the lobby has no such value.
    bool SetGameProperty(int32_t index, const crString& text);
    int32_t GetTextListCount();
    int32_t GetTextListID(int32_t index);
    int32_t GetTableRowCount();
    crString GetLocalisedString(int32_t id);
    void AddLocalisationString(int32_t id, const crString& text);
    void ChangeLocalisedString(int32_t id, const crString& text);
    void SetLocalisation(const crString& key);

    // Hands the game's event code to the current page; no pool, no lock.
    void SendPageEvent(int32_t code);
    void RequestRefresh() { m_refreshRequested = true; }
    void SignalPageUpdated();

    void SetFieldValueInterceptor(const Interceptor& interceptor);
    void ClearFieldValueInterceptor();
    bool HasFieldValueInterceptor() const { return m_hasFieldValueInterceptor; }
    bool CallFieldValueInterceptor(ngUiInterceptedValue& value) const;
    void SetGamePropertyInterceptor(const Interceptor& interceptor);
    void ClearGamePropertyInterceptor();
    bool HasGamePropertyInterceptor() const { return m_hasGamePropertyInterceptor; }
    bool CallGamePropertyInterceptor(ngUiInterceptedValue& value) const;

    // Player slots and their UI ids. The ids come from movies and scripts: one out of range is
    // refused (logged, false) and the answer left alone.
    static bool GetPlayerIndexFromID(int32_t id, int32_t& index);
    static bool GetPlayerIDFromIndex(int32_t index, int32_t& id);
    // The slot "NetworkUI_SelectedPlayer" shows (16: none); a slot without a present player is
    // not taken.
    uint8_t GetSelectedPlayer() const { return m_selectedPlayer; }
    void SetSelectedPlayer(uint8_t slot);

    // The lobby's player and game-details reports (and the scripts' property writes): the player
    // tables follow at once, or at the next Update when a player left.
    void OnPlayerUpdated(uint8_t* player);
    void OnPlayerJoined(uint8_t* player);
    void OnPlayerLeft(uint8_t* player);
    void OnPropertiesChanged();
    void OnGameDetailsChanged(void* unused);
    // The lobby's game-details delegate is the manager's: others hear the change through it,
    // after the details table is filled (each listener once; removed by the same delegate).
    using DetailsListener = crDelegate<void>;
    void AddGameDetailsListener(const DetailsListener& listener);
    void RemoveGameDetailsListener(const DetailsListener& listener);

    void OnErrorRaised(ngError& error) override;
    void OnErrorResolved(ngError& error) override;

private:
    struct PageEntry
    {
        ngUiPage* page;
        crString tableName;
    };
    class Scope;
    // The tables the movies read (NGUI_ManagerTables.cpp).
    void CreateFixedTables();
    void RemoveFixedTables();
    void RemoveEnumerationTables();
    void RefreshTables();
    void FillMenusTable(fwTable* table);
    void FillFieldsTable(fwTable* table);
    void FillActionsTable(fwTable* table);
    void FillTextListTable(fwTable* table);
    // The flow's text list into the table (and appended to the copy when given); the count written.
    uint32_t WriteTextListRecords(fwTable* table, fwTable* copy);
    // The statistics pages: the current leaderboard's cached list while its data is not updated,
    // else the flow's list, cached anew ("NetworkUI_TextList" and the leaderboard's id).
    void FillLeaderboardTextList(fwTable* table);
    void FillEnumerationTable(int32_t fieldIndex);
    fwTable* CreateEnumerationTable(const char* name);
    fwTable* CreatePageTable(const crString& name);
    void FillPageTable(fwTable* table);
    void UpdatePageTable(const crString& name, bool recreate);
    // The players, the selected player's properties and the game details (only on the pages that
    // show players: 4008, 4022, 4024, 4025).
    void CreatePlayerTables();
    void RefreshPlayerTables();
    void FillSelectedPlayerTable(uint8_t slot);
    void FillPlayersTable();
    void FillGameDetailsTable();
    int32_t FindPlayerRow(const ngPlayer& player);
    void AddLobbyListeners();
    void RemoveLobbyListeners();
    void DumpTrace();
    static void ArrangeActionsByInputID(fwTable* table);
    static void BlankRecordsFrom(fwTable* table, uint32_t index);
    static void DumpTable(fwTable* table);
    int32_t FindEntry(int32_t pageId) const;
    ngUiPage* GetCurrentEntryPage() const;
    void UpdateMetaValues();
    static void SetMetaValue(const char* name, const char* value);

    std::vector<PageEntry> m_pages;
    ngUiAbstractFlow* m_flow = nullptr;
    bool m_online = false;
    int32_t m_currentPageId = ngUiPageID_External;
    int32_t m_currentPageIndex = 0;
    std::vector<ActionHook> m_executeActionHooks;
    std::vector<DetailsListener> m_detailsListeners;
    Interceptor m_fieldValueInterceptor;
    Interceptor m_gamePropertyInterceptor;
    bool m_hasFieldValueInterceptor = false;
    bool m_hasGamePropertyInterceptor = false;
    bool m_refreshRequested = false;
    // By name: a table someone else removed is never reached through a stale pointer.
    std::vector<crString> m_enumerationTables;
    int32_t m_networkPool = -1;
    bool m_ownsFactories = false;
    bool m_traceEnabled = false;
    uint8_t m_selectedPlayer = 16;
    bool m_playerTablesDirty = false;
    // The lobby the listeners were added to (removed only from it).
    ngLobby* m_listenedLobby = nullptr;
};
