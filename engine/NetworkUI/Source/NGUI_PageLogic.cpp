#include "NetworkUI/NGUI_PageLogic.h"

#include <cstring>
#include <string>

#include "Network/NG_ErrorManager.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "NetworkUI/NGUI_ActionID.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_NetworkValues.h"
#include "NetworkUI/NGUI_PageID.h"
#include "Utility/EN_Environment.h"

ngLobby* ngUiPageLogic_CurrentLobby()
{
    return ngUi_ActiveLobby();
}

bool ngUiPageLogic_IsOnline()
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngUiManager* manager = ngUiManager::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive() && manager != nullptr && manager->IsOnline();
}

namespace
{
int32_t LobbyState()
{
    const ngLobby* lobby = ngUiPageLogic_CurrentLobby();
    return lobby != nullptr ? lobby->GetCurrentState() : int32_t(ngLobbyState_Uninitialised);
}

int32_t LobbyQueuedState()
{
    const ngLobby* lobby = ngUiPageLogic_CurrentLobby();
    return lobby != nullptr ? lobby->GetQueuedState() : int32_t(ngLobbyState_Uninitialised);
}

void Execute(int32_t action)
{
    if (ngUiManager* manager = ngUiManager::GetInstance())
        manager->ExecuteAction(action);
}

ngErrorManager* Errors()
{
    return ngErrorManager::GetSystemManager();
}

// The error pages hand the game's event 8 (a resolution chosen) back as an action.
void ResolveTopError()
{
    const ngErrorManager* errors = Errors();
    const ngError* top = errors != nullptr ? errors->GetTopError() : nullptr;
    if (ngUiManager* manager = ngUiManager::GetInstance(); manager != nullptr && top != nullptr)
        manager->ExecuteActionForResolution(top->GetResolution());
}

constexpr int32_t k_eventResolution = 8;

class ngUiPageLogic_ConnectionError : public ngUiPageLogic
{
public:
    void OnPageEntered(ngUiPage*) override
    {
        ngErrorManager* errors = Errors();
        if (!ngUiPageLogic_IsOnline() || errors == nullptr)
            return;
        if (errors->HasErrors() && errors->GetTopError() != nullptr && errors->GetTopError()->GetId() == 32)
            return;
        errors->PostError(ngErrorID(32), ngErrorFlag_Dismiss);
    }
    void OnPageEvent(int32_t code) override
    {
        if (code == k_eventResolution)
            ResolveTopError();
    }
};

// The login page: the stored accounts counted (loaded when none are), and the first one's name
// and password put into fields 1000 and 1001. With none stored at all, the development accounts
// of the options "-ngdevaccounts NAME,NAME,..." (at most eight) and "-ngdevpassword PASSWORD" are
// stored and saved; without both options nothing is. Neither the names nor the password is logged.
class ngUiPageLogic_Login : public ngUiPageLogic
{
public:
    static constexpr int32_t kMaxDevelopmentAccounts = 8;

    void OnPageEntering(ngUiPage*) override
    {
        ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        if (accounts == nullptr)
            return;
        // The store is read and written only where it has its folder.
        const bool stored = !accounts->GetStoredAccountDatabasePath().empty();
        accounts->CountStoredAccounts();
        if (accounts->GetAccountCount() == 0 && stored)
        {
            accounts->LoadAccounts();
            accounts->CountStoredAccounts();
        }
        if (accounts->GetAccountCount() == 0 && AddDevelopmentAccounts(*accounts))
        {
            if (stored)
                accounts->SaveAccounts();
            accounts->CountStoredAccounts();
        }
        const ngUserAccount* first = accounts->GetAccountCount() != 0 ? accounts->GetAccount(0) : nullptr;
        ngUiManager* manager = ngUiManager::GetInstance();
        if (first == nullptr || manager == nullptr)
            return;
        manager->SetFieldValueString(k_fieldUserName, first->GetUserName());
        manager->SetFieldValueString(k_fieldPassword, first->GetPassword());
    }

private:
    static constexpr int32_t k_fieldUserName = 1000;
    static constexpr int32_t k_fieldPassword = 1001;

    static bool AddDevelopmentAccounts(ngUserAccountManager& accounts)
    {
        const enEnvironment* environment = enEnvironment_GetInstance();
        const char* names = environment != nullptr ? environment->GetOptionValue("ngdevaccounts") : nullptr;
        const char* password = environment != nullptr ? environment->GetOptionValue("ngdevpassword") : nullptr;
        if (names == nullptr || password == nullptr || *names == '\0' || *password == '\0')
            return false;
        bool added = false;
        int32_t count = 0;
        for (const char* at = names; *at != '\0' && count < kMaxDevelopmentAccounts;)
        {
            const char* end = std::strchr(at, ',');
            const std::string name = end != nullptr ? std::string(at, size_t(end - at)) : std::string(at);
            if (!name.empty() && accounts.AddAccount(name.c_str(), password, uint64_t(count + 1)))
            {
                added = true;
                ++count;
            }
            if (end == nullptr)
                break;
            at = end + 1;
        }
        return added;
    }
};

class ngUiPageLogic_JoiningGame : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override
    {
        if (ngUiPageLogic_IsOnline())
            if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
                lobby->JoinGame(ngLobby_GameDetails());
    }
    void OnPageUpdate() override
    {
        const int32_t state = LobbyState();
        if (state == ngLobbyState_InLobby)
            Execute(ngUiActionID_Success);
        // A join that failed or timed out: the lobby falls back to no game.
        else if (state != ngLobbyState_Initialised && LobbyQueuedState() == ngLobbyState_Initialised)
            Execute(ngUiActionID_Error);
    }
};

class ngUiPageLogic_DeletingGame : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override
    {
        if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
            lobby->CancelLobby();
    }
};

class ngUiPageLogic_Lobby : public ngUiPageLogic
{
public:
    ~ngUiPageLogic_Lobby() override { Unhook(); }
    void OnPageEntering(ngUiPage*) override
    {
        if (ngUiManager* manager = ngUiManager::GetInstance(); manager != nullptr && !m_hooked)
        {
            manager->HookExecuteAction(Hook());
            m_hooked = true;
        }
    }
    void OnPageUpdate() override
    {
        const ngSystem* system = ngSystem::GetInstance();
        if (system == nullptr || system->IsHost())
            return;
        const int32_t queued = LobbyQueuedState();
        if (queued == ngLobbyState_GameStarting)
            Execute(ngUiActionID_StartGame);
        else if (queued == ngLobbyState_Initialised)
            Execute(ngUiActionID_Cancel);
    }
    void OnPageErrorResolved(ngError& error) override
    {
        const ngUiManager* manager = ngUiManager::GetInstance();
        if (error.GetId() == 39 && manager != nullptr && manager->GetCurrentPageId() == ngUiPageID_WaitingForPlayers)
            Execute(ngUiActionID_Cancel);
    }
    void OnPageLeaving(ngUiPage* next) override
    {
        const int32_t to = next != nullptr ? next->GetPageId() : int32_t(ngUiPageID_None);
        if (to == ngUiPageID_BrowseMatchesResult || to == ngUiPageID_BrowseMatches || to == ngUiPageID_Multiplayer)
            if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
                lobby->CancelLobby();
        Unhook();
    }

private:
    void OnAction(ngUiExecutedAction* action)
    {
        if (action == nullptr || action->action != ngUiActionID_Cancel || action->pageId != ngUiPageID_WaitingForPlayers)
            return;
        // The lobby's cancel tells the peers this machine left.
        if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
            lobby->CancelLobby();
    }
    ngUiManager::ActionHook Hook() { return ngUiManager::ActionHook::FromMember<ngUiPageLogic_Lobby, &ngUiPageLogic_Lobby::OnAction>(this); }
    void Unhook()
    {
        if (!m_hooked)
            return;
        if (ngUiManager* manager = ngUiManager::GetInstance())
            manager->UnhookExecuteAction(Hook());
        m_hooked = false;
    }
    bool m_hooked = false;
};

class ngUiPageLogic_GameDebrief : public ngUiPageLogic
{
public:
    void OnPageLeaving(ngUiPage* next) override
    {
        ngLobby* lobby = ngUiPageLogic_CurrentLobby();
        if (lobby == nullptr)
            return;
        if (next != nullptr && next->GetPageId() == ngUiPageID_WaitingForPlayers)
            lobby->QueueState(ngLobbyState_InLobby);
        else
            lobby->CancelLobby();
    }
};

class ngUiPageLogic_Error : public ngUiPageLogic
{
public:
    void OnPageEntered(ngUiPage*) override
    {
        ngUiManager* manager = ngUiManager::GetInstance();
        ngUiAbstractFlow* flow = manager != nullptr ? manager->GetFlow() : nullptr;
        ngError* error = flow != nullptr ? flow->CreatePageError() : nullptr;
        if (error == nullptr)
            return;
        if (ngErrorManager* errors = Errors())
            errors->QueueError(error);
        else
            delete error;
    }
    void OnPageEvent(int32_t code) override
    {
        if (code == k_eventResolution)
            ResolveTopError();
    }
};

// Pages whose logic has no behaviour of its own in this game.
class ngUiPageLogic_Plain : public ngUiPageLogic
{
};

template <class T>
ngUiPageLogic* Make(int32_t)
{
    return new T;
}
} // namespace

void ngUiPageLogic_RegisterFactories(ngUiPageLogicFactoryManager& factories)
{
    factories.RegisterFactory(ngUiPageID_Login, &Make<ngUiPageLogic_Login>);
    factories.RegisterFactory(ngUiPageID_ConnectionError, &Make<ngUiPageLogic_ConnectionError>);
    factories.RegisterFactory(ngUiPageID_BrowseMatches, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_JoiningGame, &Make<ngUiPageLogic_JoiningGame>);
    factories.RegisterFactory(ngUiPageID_DeletingGame, &Make<ngUiPageLogic_DeletingGame>);
    factories.RegisterFactory(ngUiPageID_WaitingForPlayers, &Make<ngUiPageLogic_Lobby>);
    factories.RegisterFactory(ngUiPageID_GameDebriefing, &Make<ngUiPageLogic_GameDebrief>);
    factories.RegisterFactory(ngUiPageID_Friends, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_LeaderboardStats, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_Error, &Make<ngUiPageLogic_Error>);
}
