#include "NetworkUI/NGUI_PageLogic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Network/NG_ErrorManager.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Services/CVLobbyBinding.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_Properties.h"
#include "Network/Peers/NG_PeerList.h"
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

// A page logic that watches the actions run while its page is shown: Logic::OnAction hears each.
// The logic's destructor unhooks (the hook names the logic, so the base's cannot).
template <class Logic>
class ngUiActionWatcher : public ngUiPageLogic
{
protected:
    void HookActions()
    {
        if (ngUiManager* manager = ngUiManager::GetInstance(); manager != nullptr && !m_hooked)
        {
            manager->HookExecuteAction(Hook());
            m_hooked = true;
        }
    }
    void Unhook()
    {
        if (!m_hooked)
            return;
        if (ngUiManager* manager = ngUiManager::GetInstance())
            manager->UnhookExecuteAction(Hook());
        m_hooked = false;
    }

private:
    ngUiManager::ActionHook Hook()
    {
        return ngUiManager::ActionHook::FromMember<Logic, &Logic::OnAction>(static_cast<Logic*>(this));
    }
    bool m_hooked = false;
};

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
    // The player's answer to the lost connection leaves the page (Dismiss is Ok here). Before, the
    // answer was looked for as a page event nothing sends, so a LAN lobby's lost host left the
    // player on this page with the dialog gone.
    void OnPageErrorResolved(ngError& error) override
    {
        if (ngUiManager* manager = ngUiManager::GetInstance())
            manager->ExecuteActionForResolution(error.GetResolution());
    }
};

// The login page: the stored accounts counted (loaded when none are), and the first one's name
// and password put into fields 1000 and 1001. With none stored at all, the development accounts
// of the options "-ngdevaccounts NAME,NAME,..." (at most eight) and "-ngdevpassword PASSWORD" are
// stored and saved in a development run; without both options, or in a retail run, nothing is. Neither the names nor the password is logged.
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
        // Development runs only: a retail run stores none, whatever its options.
        if (enEnvironment_IsRetail())
            return false;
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

// The stored-account and sign-in work after a login (online: the services' player first, unless
// the login page itself is what was left).
void StoreOnlineAccount()
{
    const ngSystem* system = ngSystem::GetInstance();
    if (ngLobby* online = system != nullptr ? system->GetOnlineLobby() : nullptr)
        online->UseOnlineAccount();
}

class ngUiPageLogic_LoggingIn : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage* previous) override
    {
        if (ngUiPageLogic_IsOnline() && (previous == nullptr || previous->GetPageId() != ngUiPageID_Login))
            StoreOnlineAccount();
        ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        if (accounts == nullptr)
            return;
        accounts->CompleteSignIn();
        if (!accounts->GetStoredAccountDatabasePath().empty())
            accounts->SaveAccounts();
    }
};

// The multiplayer menu: online, the users signing in or signed in take the online player's
// principal id as their online id (high half 0); offline the ids stay.
class ngUiPageLogic_MultiplayerMenu : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override
    {
        ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
        if (!ngUiPageLogic_IsOnline() || accounts == nullptr)
            return;
        Ostrel::ScopedCS hold(Ostrel::Core::GetCoreLock());
        Ostrel::CVLobbyBinding* binding = Ostrel::CVLobbyBinding::GetInstance();
        if (binding == nullptr)
            return;
        const uint32_t principal = binding->GetPlayerContext()->GetPrincipalId();
        for (int32_t i = 0; i < ngUserAccountManager::MaxUsers; ++i)
        {
            ngUserAccount* user = accounts->GetUser(i);
            if (user != nullptr && (user->m_state == ngUserAccount::State_Chosen || user->m_state == ngUserAccount::State_SignedIn))
                user->m_id = uint64_t(principal);
        }
    }
};

class ngUiPageLogic_AcceptingInvite : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override { StoreOnlineAccount(); }
};

// The create page: on Create, the game to make is the lobby's details with the page's name and
// slot counts (online, one public slot is the host's own: the field shows one fewer).
class ngUiPageLogic_CreateGame : public ngUiActionWatcher<ngUiPageLogic_CreateGame>
{
    friend class ngUiActionWatcher<ngUiPageLogic_CreateGame>;

public:
    ~ngUiPageLogic_CreateGame() override { Unhook(); }
    void OnPageEntering(ngUiPage*) override
    {
        HookActions();
    }
    void OnPageLeaving(ngUiPage*) override { Unhook(); }
    const ngLobby_GameDetails& GetDetails() const { return m_details; }

private:
    static constexpr int32_t k_fieldName = 1012;
    static constexpr int32_t k_fieldPublic = 1013;
    static constexpr int32_t k_fieldPrivate = 1014;

    void OnAction(ngUiExecutedAction* action)
    {
        ngUiManager* manager = ngUiManager::GetInstance();
        if (action == nullptr || manager == nullptr || action->action != ngUiActionID_Create ||
            action->pageId != ngUiPageID_CreateMatch)
            return;
        if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
            m_details.CopyFrom(lobby->GetGameDetails());
        const int32_t privateSlots = std::clamp(std::atoi(manager->GetFieldValue(k_fieldPrivate).c_str()), 0, 255);
        const int32_t publicSlots = std::clamp(std::atoi(manager->GetFieldValue(k_fieldPublic).c_str()), 0, 255);
        m_details.m_privateSlots = uint8_t(privateSlots);
        m_details.m_publicSlots = uint8_t(publicSlots);
        char text[16];
        if (ngUiPageLogic_IsOnline())
        {
            std::snprintf(text, sizeof(text), "%d", int(publicSlots - 1));
            manager->SetFieldValueString(k_fieldPublic, text);
        }
        std::snprintf(text, sizeof(text), "%d", int(privateSlots));
        manager->SetFieldValueString(k_fieldPrivate, text);
        m_details.SetName(manager->GetFieldValue(k_fieldName).c_str());
        for (uint32_t i = 0; i < m_details.m_values.GetValueCount(); ++i)
        {
            ngPropertyValue* value = m_details.m_values.GetValue(i);
            const ngPropertyDefinition* definition = value != nullptr ? value->GetDefinition() : nullptr;
            if (definition != nullptr && definition->GetMatchMaking() != nullptr)
                manager->SetPropertyFromField(value);
        }
    }
    ngLobby_GameDetails m_details;
};

// The creating page (online only): the game made from the create page's record (or, coming back
// from the debriefing, the last game's details with no slot filled), Success once the lobby
// holds it; left for anything but the lobby without a Cancel, the creation failed (error 10).
class ngUiPageLogic_CreatingGame : public ngUiActionWatcher<ngUiPageLogic_CreatingGame>
{
    friend class ngUiActionWatcher<ngUiPageLogic_CreatingGame>;

public:
    ~ngUiPageLogic_CreatingGame() override { Unhook(); }
    void OnPageEntering(ngUiPage* previous) override
    {
        m_cancelled = false;
        if (!ngUiPageLogic_IsOnline())
            return;
        m_step = k_stepCreating;
        const int32_t from = previous != nullptr ? previous->GetPageId() : int32_t(ngUiPageID_None);
        ngLobby* lobby = ngUiPageLogic_CurrentLobby();
        if (from == ngUiPageID_CreateMatch)
        {
            if (const auto* create = dynamic_cast<const ngUiPageLogic_CreateGame*>(previous->GetPageLogic()))
                m_details.CopyFrom(create->GetDetails());
        }
        else if (from == ngUiPageID_GameDebriefing && lobby != nullptr)
        {
            m_details.CopyFrom(lobby->GetGameDetails());
            m_details.m_publicSlotsFilled = 0;
            m_details.m_privateSlotsFilled = 0;
            lobby->Update();
            lobby->CancelLobby();
        }
        HookActions();
    }
    void OnPageUpdate() override
    {
        if (!ngUiPageLogic_IsOnline())
            return;
        ngLobby* lobby = ngUiPageLogic_CurrentLobby();
        const int32_t state = LobbyState();
        if (lobby != nullptr && state == ngLobbyState_Initialised)
            lobby->CreateGame(m_details);
        else if (state == ngLobbyState_InLobby && m_step != k_stepDone)
        {
            m_step = k_stepDone;
            Execute(ngUiActionID_Success);
        }
    }
    void OnPageLeaving(ngUiPage* next) override
    {
        Unhook();
        m_step = 0;
        if (!ngUiPageLogic_IsOnline())
            return;
        const int32_t to = next != nullptr ? next->GetPageId() : int32_t(ngUiPageID_None);
        if (!m_cancelled && to != ngUiPageID_WaitingForPlayers)
            if (ngErrorManager* errors = Errors())
                errors->PostError(ngErrorID(10), ngErrorFlag_Dismiss);
    }

private:
    static constexpr int32_t k_stepCreating = 2;
    static constexpr int32_t k_stepDone = 5;

    void OnAction(ngUiExecutedAction* action)
    {
        if (action != nullptr && action->action == ngUiActionID_Cancel)
            m_cancelled = true;
    }
    ngLobby_GameDetails m_details;
    int32_t m_step = 0;
    bool m_cancelled = false;
};

// The games found: browsing from the page's entry (every mode: the local-network flow's own
// browse asks the same); online, leaving it stops the browse.
class ngUiPageLogic_BrowsingGame : public ngUiPageLogic
{
public:
    void OnPageEntering(ngUiPage*) override
    {
        if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
            lobby->BrowseGames();
    }
    void OnPageLeaving(ngUiPage*) override
    {
        if (ngUiPageLogic_IsOnline())
            if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
                lobby->StopBrowsing();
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

class ngUiPageLogic_Lobby : public ngUiActionWatcher<ngUiPageLogic_Lobby>
{
    friend class ngUiActionWatcher<ngUiPageLogic_Lobby>;

public:
    ~ngUiPageLogic_Lobby() override { Unhook(); }
    void OnPageEntering(ngUiPage*) override
    {
        HookActions();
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
        // The lobby's cancel tells the lobby's peers this machine left; every other node of the
        // mesh hears it too (reason 100).
        if (ngLobby* lobby = ngUiPageLogic_CurrentLobby())
            lobby->CancelLobby();
        ngSystem* system = ngSystem::GetInstance();
        if (const ngPeerList* peers = system != nullptr ? system->GetPeerList() : nullptr)
            system->AnnounceDisconnection(peers->GetLocalNodeId(), k_reasonLeftLobby);
    }
    static constexpr uint32_t k_reasonLeftLobby = 100;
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
    // The page was the player's answer to what failed: an error still up behind it (a failed
    // join's time-out, which the error dialog claimed) is acknowledged as the page goes.
    void OnPageLeaving(ngUiPage*) override
    {
        if (ngErrorManager* errors = Errors(); errors != nullptr && errors->HasErrors())
            errors->ResolveAllErrors(ngErrorOption_Dismiss, ngErrorResolution_Automatic);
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
    factories.RegisterFactory(ngUiPageID_LoggingIn, &Make<ngUiPageLogic_LoggingIn>);
    factories.RegisterFactory(ngUiPageID_ConnectionError, &Make<ngUiPageLogic_ConnectionError>);
    factories.RegisterFactory(ngUiPageID_Multiplayer, &Make<ngUiPageLogic_MultiplayerMenu>);
    factories.RegisterFactory(ngUiPageID_CreateMatch, &Make<ngUiPageLogic_CreateGame>);
    factories.RegisterFactory(ngUiPageID_BrowseMatches, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_BrowseMatchesResult, &Make<ngUiPageLogic_BrowsingGame>);
    factories.RegisterFactory(ngUiPageID_CreatingGame, &Make<ngUiPageLogic_CreatingGame>);
    factories.RegisterFactory(ngUiPageID_JoiningGame, &Make<ngUiPageLogic_JoiningGame>);
    factories.RegisterFactory(ngUiPageID_DeletingGame, &Make<ngUiPageLogic_DeletingGame>);
    factories.RegisterFactory(ngUiPageID_WaitingForPlayers, &Make<ngUiPageLogic_Lobby>);
    factories.RegisterFactory(ngUiPageID_AcceptingGameInvitation, &Make<ngUiPageLogic_AcceptingInvite>);
    factories.RegisterFactory(ngUiPageID_GameDebriefing, &Make<ngUiPageLogic_GameDebrief>);
    factories.RegisterFactory(ngUiPageID_Friends, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_LeaderboardStats, &Make<ngUiPageLogic_Plain>);
    factories.RegisterFactory(ngUiPageID_Error, &Make<ngUiPageLogic_Error>);
}
