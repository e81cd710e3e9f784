#include "Metagame/ME_NetworkUpdateFocusObject.h"

#include <algorithm>
#include <cmath>

#include "AI/World/AI_EntityManager.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_TimeManager.h"
#include "FrontEnd/FE_Leaderboards.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "MatchMaking/MM_FlowPage.h"
#include "GameFlow/FW_FlowNode.h"
#include "MatchMaking/MM_NetworkErrorDialog.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/ME_NetworkFlowNode.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/Lobby/NG_OstrelLobby.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Tracing/CR_Log.h"

namespace
{
bool meNetworkUpdate_OnlineConnected()
{
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    return system != nullptr && system->IsOnlineLobbyActive() && transport != nullptr &&
           transport->IsNetworkAvailable();
}
} // namespace

meNetworkUpdateFocusObject* meNetworkUpdateFocusObject::s_instance = nullptr;

meNetworkUpdateFocusObject::meNetworkUpdateFocusObject(meNetworkFlowNode* node)
    : meFocusObject(node, crString("NetworkUpdateFocusObject")), m_node(node), m_lastSeenPage(ngUiPageID_None),
      m_frameTimer(meNetworkFlowNode::Now())
{
    if (s_instance != nullptr)
        crLog_Fatal("meNetworkUpdateFocusObject created more than once!");
    s_instance = this;
    // The online lobby's server, from "network.ini" (no host unless it names one).
    ngOstrelLobby::SetServerSettings(m_node->GetServerSettings());
    // The active lobby is made ready for user 0's games. Online with a server named, that makes
    // the kit's online UI host (Embrin) from the server settings, and the network UI runs the
    // kit's flow; otherwise the multiplayer menus run the local-network flow. The pool
    // configurations remake the pools, so the manager takes the caller's pool (the network pool
    // this object pushes around its updates) rather than an index kept across them.
    ngSystem* system = ngSystem::GetInstance();
    if (ngLobby* active = system != nullptr ? system->GetActiveLobby() : nullptr)
        active->Prepare(0);
    ngOstrelLobby* lobby = meNetworkUpdate_OnlineConnected() && system->GetActiveLobby() == system->GetOnlineLobby()
                               ? dynamic_cast<ngOstrelLobby*>(system->GetOnlineLobby())
                               : nullptr;
    // Once the online lobby is ready (its kit binding made), so that the kit knows the four
    // leaderboards, their columns and the current one; before the network UI manager.
    muloLeaderboard_DefineLeaderboards();
    const bool kitFlow = lobby != nullptr && lobby->GetKit().GetHost() != nullptr;
    ngUiManager* ui = ngUiManager::CreateInstance();
    if (kitFlow)
    {
        ui->CreateFlow(true, "");
        crLog_Info("meNetworkUpdateFocusObject - network UI up on the online flow\n");
    }
    else
    {
        if (lobby != nullptr)
            crLog_Warning("meNetworkUpdateFocusObject - the online UI host could not be made; the local-network "
                          "flow runs instead\n");
        ui->CreateFlow(false, kLanPath);
        crLog_Info("meNetworkUpdateFocusObject - network UI up on the local-network flow (%s)\n", kLanPath);
    }
    // The leaderboards' texts go to the online flow alone (none on the local-network flow).
    muloLeaderboard_RegisterTexts();
    // The game properties' pending matchmaking fields go to the kit's pages (the create page's
    // mode and map): the properties were registered before the kit's flow existed. Without the
    // kit's flow (the local-network flow) there is nothing to match them to.
    if (const ngPropertyManager* properties = ngPropertyManager::GetInstance())
        properties->RegisterMatchMakingFields();
    m_node->CreateFlowPages();
    m_frameTimer = meNetworkFlowNode::Now();
}

meNetworkUpdateFocusObject::~meNetworkUpdateFocusObject()
{
    m_node->ReleaseScreens();
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->Shutdown();
    ngUiManager::DestroyInstance();
    muloLeaderboard_ReleaseLeaderboards();
    // The active lobby lets its game go (a host's players are told the lobby ended), forgets
    // the peers' delegates and its found games, and is back at rest; online it also lets the
    // kit's online UI host go.
    if (ngSystem* system = ngSystem::GetInstance())
        if (ngLobby* active = system->GetActiveLobby())
            active->Shutdown();
    if (s_instance == this)
        s_instance = nullptr;
}

void meNetworkUpdateFocusObject::Update()
{
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    const bool inMission = aiEntityManager::GetInstance() != nullptr;
    if (ngSystem* system = ngSystem::GetInstance())
        if ((m_node->IsShutdownRunning() || !inMission) && !fwFlowNode_IsQuitting())
            system->Update();
    if (meGameState* state = meGameState::GetInstance(); state != nullptr && state->networkExitCode < 6)
    {
        if (!m_node->IsHandlingNetworkExit() && !m_node->IsNetworkUIActive())
            m_node->HandleNetworkExit();
        state->networkExitCode = 6;
    }
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui != nullptr)
        ui->Update();
    if (mmNetworkErrorDialog* dialog = m_node->GetErrorDialog())
        dialog->Update();
    const int32_t current = ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None);
    if (mmUiScreen* screen = m_node->GetCurrentScreen())
        screen->Advance(meFocusObject::GetFrameBudget());
    if (current != m_lastSeenPage && m_node->HandlePageChange(m_lastSeenPage, current))
        m_lastSeenPage = current;
    m_limiterSleep = 0;
    if (!inMission && m_node->GetScreenFocusObject() == nullptr)
    {
        const double now = meNetworkFlowNode::Now();
        const double elapsed = now - m_frameTimer;
        m_frameTimer = now;
        const double remaining = std::max(0.0, double(meFocusObject::GetFrameBudget()) - elapsed);
        m_limiterSleep = uint32_t(std::min(1000.0, std::trunc(remaining * 1000.0)));
        if (m_limiterSleep != 0)
            meFocusObject::Sleep(m_limiterSleep);
    }
    coMemoryPools::PopPool(coMemoryPoolType_Network);
}
