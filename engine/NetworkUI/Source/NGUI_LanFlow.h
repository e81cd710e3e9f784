#pragma once
// The multiplayer menus over the local network: the pages are the states of a flat state
// machine under its top, the page actions its signals; the states browse, quick-match, create
// and join games through the network system's active lobby. Each page's content is one page data
// object, made when the page is first shown and kept until the flow goes.

#include <cstdint>
#include <string>

#include "Network/Lobby/NG_LobbyPlayerManagement.h"
#include "Network/NG_Properties.h"
#include "NetworkUI/LanUiPageData/NGUI_LanPageData.h"
#include "NetworkUI/NGUI_AbstractFlow.h"
#include "NetworkUI/NGUI_Hsm.h"
#include "NetworkUI/NGUI_PageID.h"

class ngLobby;

class ngUiLanFlow : public ngUiAbstractFlow, public HsmNamespace::Hsm
{
public:
    // folder: the database folder of the pages' records.
    explicit ngUiLanFlow(const char* folder);
    ~ngUiLanFlow() override;
    ngUiLanFlow(const ngUiLanFlow&) = delete;
    ngUiLanFlow& operator=(const ngUiLanFlow&) = delete;

    // The page's data, made empty when it has none yet.
    ngUiLanPageData& GetPageData(int32_t pageId);
    const ngLobby_GameDetails& GetSelectedGame() const { return m_selectedGame; }
    int32_t GetSearchCountdown() const { return m_searchCountdown; }
    // The lobby's count of games found while browsing.
    void OnGamesFound(uint8_t count);
    // A player joined, left or changed: the waiting page's table is rebuilt.
    void OnPlayersChanged();
    bool AreLobbyListenersAdded() const { return m_listenersAdded; }
    bool MoveFocusFrom(int32_t direction, int32_t id);

    void OnErrorRaised(ngError& error) override;
    void Update() override;
    bool IsPageUpdated() override { return m_pageUpdated; }
    bool IsBusy() override { return false; }
    void CreateLockObject(ngUiLockHolder&) override {}
    bool ExecuteAction(int32_t action) override;
    bool MoveFocus(int32_t direction) override { return MoveFocusFrom(direction, 0); }
    bool FocusOnElement(int32_t id) override;
    int32_t GetCurrentFocus() override { return int32_t(Page().FocusID); }
    int32_t GetCurrentPageId() override { return m_pageId; }
    crString GetPageTitle() override { return crString("Title not defined"); }

    int32_t GetMenuItemCount() override { return int32_t(Page().MenuItems.size()); }
    int32_t GetMenuItemID(int32_t index) override { return int32_t(Page().MenuItems[size_t(index)].ID); }
    crString GetMenuItemLabel(int32_t index) override { return crString(Page().MenuItems[size_t(index)].Label.c_str()); }
    int32_t GetMenuItemStatus(int32_t) override { return 0; }
    int32_t GetActionCount() override { return int32_t(Page().ActionItems.size()); }
    int32_t GetActionID(int32_t index) override { return int32_t(Page().ActionItems[size_t(index)].ID); }
    crString GetActionLabel(int32_t index) override { return crString(Page().ActionItems[size_t(index)].Label.c_str()); }
    int32_t GetActionInputID(int32_t index) override { return Page().ActionItems[size_t(index)].InputID; }
    int32_t GetActionStatus(int32_t) override { return 0; }
    int32_t GetFieldCount() override { return int32_t(Page().FieldItems.size()); }
    int32_t GetFieldID(int32_t index) override { return int32_t(Page().FieldItems[size_t(index)].ID); }
    crString GetFieldLabel(int32_t index) override { return crString(Page().FieldItems[size_t(index)].Label.c_str()); }
    crString GetFieldValue(int32_t index) override { return crString(Page().FieldItems[size_t(index)].Value.c_str()); }
    int32_t GetFieldValueInt(int32_t index) override { return Page().FieldItems[size_t(index)].GetValueInt(); }
    int32_t GetFieldValueEnum(int32_t index) override { return GetFieldValueInt(index); }
    int32_t GetFieldType(int32_t index) override { return Page().FieldItems[size_t(index)].Type; }
    int32_t GetFieldStatus(int32_t) override { return 0; }
    int32_t GetFieldEnumerationCount(int32_t index) override { return int32_t(Page().FieldItems[size_t(index)].Enumerations.size()); }
    int32_t GetFieldEnumerationID(int32_t index, int32_t entry) override
    {
        return Page().FieldItems[size_t(index)].Enumerations[size_t(entry)].EnumID;
    }
    crString GetFieldEnumerationValue(int32_t index, int32_t entry) override
    {
        return crString(Page().FieldItems[size_t(index)].Enumerations[size_t(entry)].EnumValue.c_str());
    }
    int32_t GetFieldIndex(int32_t id) override;
    void SetFieldValueInt(int32_t id, int32_t value) override;
    void SetFieldValueString(int32_t id, const crString& value) override;
    void SetFieldValueEnum(int32_t id, int32_t value) override { SetFieldValueInt(id, value); }
    int32_t GetTableColumnCount() override { return int32_t(Page().Table.Header.size()); }
    crString GetTableColumnLabel(int32_t index) override { return crString(Page().Table.Header[size_t(index)].Label.c_str()); }
    int32_t GetTableColumnWidth(int32_t index) override { return Page().Table.Header[size_t(index)].Width; }
    int32_t GetTableRowCount() override { return int32_t(Page().Table.Rows.size()); }
    int32_t GetTableRowID(int32_t index) override { return int32_t(Page().Table.Rows[size_t(index)].ID); }
    int32_t GetTableRowStatus(int32_t) override { return 0; }
    // A row with fewer values than the header has empty cells past its last.
    crString GetTableRowValue(int32_t row, int32_t column) override;
    int32_t GetTextListCount() override { return 0; }
    int32_t GetTextListID(int32_t index) override;
    crString GetTextListText(int32_t index) override;
    crString GetTextListDynText(int32_t index) override;
    int32_t GetTextListStatus(int32_t) override { return 0; }
    ngError* CreatePageError() override { return nullptr; }
    void SetLocalisation(const crString& key) override;
    void AddLocalisationString(int32_t id, const crString& text) override;
    crString GetLocalisedString(int32_t id) override;
    void ChangeLocalisedString(int32_t id, const crString& text) override;

private:
    // One handler per state; each is a plain function on the flow.
    static bool HandleTop(void* owner, int32_t signal);
    static bool HandleExternal(void* owner, int32_t signal);
    static bool HandleLanSystemLink(void* owner, int32_t signal);
    static bool HandleLogin(void* owner, int32_t signal);
    static bool HandleMultiplayer(void* owner, int32_t signal);
    static bool HandleCreateHostSession(void* owner, int32_t signal);
    static bool HandleWaiting(void* owner, int32_t signal);
    static bool HandlePlayingSession(void* owner, int32_t signal);
    static bool HandleSearchingGames(void* owner, int32_t signal);
    static bool HandleFoundGame(void* owner, int32_t signal);
    static bool HandleBrowseSession(void* owner, int32_t signal);
    static bool HandleJoiningSession(void* owner, int32_t signal);
    static bool HandleGameDebriefing(void* owner, int32_t signal);
    static bool HandleErrorJoining(void* owner, int32_t signal);
    static bool HandleConnectionError(void* owner, int32_t signal);

    void FlowTransition(HsmNamespace::State& target);
    void TransitionSavingPrevious(HsmNamespace::State& target);
    void EnterPage(int32_t pageId) { m_pageId = pageId; }
    ngUiLanPageData& Page() { return GetPageData(m_pageId); }
    // The game data's record of the page in the flow's folder, null when it has none.
    const ngUiLanPageData* FindPageRecord(int32_t pageId) const;
    static ngLobby* Lobby();
    // The lobby's games-found callback and its player lists, between leaving External and
    // entering it again.
    void AddLobbyListeners();
    void RemoveLobbyListeners();
    void OnLobbyGamesFound(uint8_t* count);
    void OnLobbyPlayer(uint8_t* player);
    void StartBrowsing();
    void StopBrowsing();
    void ResetSelectedGame() { m_selectedGame.Reset(); }
    void CreateGame();
    void JoinFocusedRow();

    HsmNamespace::State m_external, m_lanSystemLink, m_login, m_multiplayer, m_createHostSession, m_waiting,
        m_playingSession, m_searchingGames, m_foundGame, m_browseSession, m_joiningSession, m_gameDebriefing,
        m_errorJoining, m_connectionError;
    HsmNamespace::State* m_previous = nullptr;
    HsmNamespace::State* m_savedPrevious = nullptr;
    int32_t m_pageId = ngUiPageID_External;
    bool m_pageUpdated = false;
    bool m_pageChanged = false;
    bool m_listenersAdded = false;
    ngLobby* m_listenedLobby = nullptr;
    ngUiLanPageData* m_pageData[ngUiPageID_Count] = {};
    ngUiLanPageData m_none;
    ngLobby_GameDetails m_selectedGame;
    int32_t m_searchCountdown = 0;
    std::string m_folder;
};
