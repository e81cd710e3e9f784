#include "Metagame/ME_NetworkFlowNode.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/FE_QuillaneSystem.h"
#include "FrontEnd/NG_UiManager.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Metagame/ME_GameState.h"
#include "Metagame/ME_InGameFlowNode.h"
#include "Network/NG_Lobby.h"
#include "Network/NG_RudpInterface.h"
#include "Network/NG_System.h"
#include "Network/NG_UserAccounts.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
meNetworkFlowNode* s_published = nullptr;

bool meNetworkFlowNode_NoArguments(pdrArgumentList& arguments, pdrCallContext& context)
{
    return pdrNativeCall_CheckArgumentCount(context, arguments, 0);
}

void meNetworkFlowNode_LeaveLobby()
{
    ngSystem* system = ngSystem::GetInstance();
    if (ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr)
        lobby->CancelLobby();
}

struct meNetworkScriptFunction
{
    const char* name;
    pdrNativeMethod method;
};

meNetworkScriptFunction s_functions[] = {
    {"IsDisconnectionComplete", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_IsDisconnectionComplete)},
    {"NetworkCancelLobby", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkCancelLobby)},
    {"NetworkDisconnect", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkDisconnect)},
    {"NetworkCancelOperation", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkCancelOperation)},
    {"IsOperationInProgress", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_IsOperationInProgress)},
};

void meNetworkFlowNode_ApplyPoolConfiguration(const char* name, const char* specific)
{
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration(name, specific, true);
}
} // namespace

bool meNetworkFlowNode_IsDisconnectionComplete(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    const ngSystem* system = ngSystem::GetInstance();
    const ngRudpInterface* transport = system != nullptr ? system->GetTransport() : nullptr;
    context.SetReturnValue(pdrOperand(int32_t(transport == nullptr || transport->GetConnectedCount() == 0 ? 1 : 0)));
    return true;
}

bool meNetworkFlowNode_NetworkCancelLobby(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        values->SetMetaValue("mpQuittingGame", "true");
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    meNetworkFlowNode_LeaveLobby();
    return true;
}

bool meNetworkFlowNode_NetworkDisconnect(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    meNetworkFlowNode_LeaveLobby();
    return true;
}

bool meNetworkFlowNode_NetworkCancelOperation(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    if (s_published != nullptr && !fwFlowNode_IsQuitting())
        fwFlowNode::PostSignal(s_published, crString("RebootNetworkFrontEnd"), crString());
    return true;
}

bool meNetworkFlowNode_IsOperationInProgress(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

meNetworkInGameFlowNode::meNetworkInGameFlowNode(meNetworkFlowNode* owner)
    : m_owner(owner), m_inGameNode(new meInGameFlowNode(crString("InGame")))
{
    AddChild(m_inGameNode, crString("InGame"), true);
}

void meNetworkInGameFlowNode::OnStart()
{
    m_owner->StopNetworkUI();
    // The mission is the game state's (the network game's properties do not name one yet).
    ActivateChild(crString("InGame"));
}

void meNetworkInGameFlowNode::OnStop()
{
    meNetworkFlowNode_ApplyPoolConfiguration("NetworkFrontEnd", "mp_default");
}

meNetworkModeFlowNode::meNetworkModeFlowNode(meNetworkFlowNode* owner, bool lan)
    : m_owner(owner), m_gameNode(new meNetworkInGameFlowNode(owner)), m_lan(lan)
{
    AddChild(m_gameNode, crString("NetworkGame"), true);
}

void meNetworkModeFlowNode::OnStart()
{
    m_owner->StartNetworkUI();
    if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->ExecuteAction(ngUiAction_PlayOnline);
    if (m_lan && m_owner->IsLeavingOnLANStart())
    {
        m_owner->OnReceiveSignal(crString("ExitNetworkFrontEnd"), crString());
        m_owner->SetLeaveOnLANStart(false);
    }
    // TODO(sound): the front end's "Multiplayer" sound phase when sound is on.
}

void meNetworkModeFlowNode::OnStop()
{
    m_owner->StopNetworkUI();
}

meNetworkFlowNode::meNetworkFlowNode()
    : m_onlineNode(new meNetworkOnlineFlowNode(this)), m_lanNode(new meNetworkLANFlowNode(this))
{
    AddChild(m_onlineNode, crString("NetworkOnline"), true);
    AddChild(m_lanNode, crString("NetworkLAN"), true);
}

meNetworkFlowNode::~meNetworkFlowNode()
{
    if (!fwFlowNode_IsQuitting())
        StopNetworkUI();
    if (s_published == this)
        s_published = nullptr;
}

meNetworkFlowNode* meNetworkFlowNode::GetPublished()
{
    return s_published;
}

void meNetworkFlowNode::OnStart()
{
    const meGameState* state = meGameState::GetInstance();
    const bool online = state != nullptr && !state->NetworkLANMode;
    m_exiting = false;
    meNetworkFlowNode_ApplyPoolConfiguration("NetworkFrontEnd", "mp_default");
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    // The online services are not built: a network front end asked to play online runs the LAN
    // lobby under the online node.
    if (ngSystem::GetInstance() == nullptr)
    {
        new ngSystem(coMemoryPools::GetPoolIndex(coMemoryPoolType_Network),
                     coMemoryPools::GetPoolIndex(coMemoryPoolType_Voice));
        m_createdSystem = true;
    }
    ngSystem* system = ngSystem::GetInstance();
    ngSystemStartParams params;
    params.maxPeers = 16;
    params.maxDirectPeers = 15;
    params.voiceEnabled = true;
    params.useOnlineLobby = false;
    system->Start(params);
    UseStoredAccounts();
    if (system->PollStartup() != 0)
        crLog_Info("Network System startup Failed, no network for you\n");
    m_hostPort = 0;
    if (ngRudpInterface* transport = system->GetTransport())
    {
        if (transport->StartHostOnGamePort(ngRudp_GetGameVersion()) == ngRudpStatus_Done &&
            transport->GetHost() != nullptr)
            m_hostPort = transport->GetLocalPort();
        else
            crLog_Warning("Permanent failure calling StartHost() - ran out of sockets to try\n");
    }
    system->SetActiveLobby(system->GetLanLobby());
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        values->SetMetaValue("mpQuickmatchFailed", "0");
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    m_started = true;
    for (meNetworkScriptFunction& function : s_functions)
        qlnAddGlobalMethod(function.name, pdrOperand(&function.method));
    s_published = this;
    coMemoryPools::PopPool(coMemoryPoolType_Network);
    crLog_Info("meNetworkFlowNode - network front end up (%s, host port %u)\n", online ? "online" : "LAN",
               unsigned(m_hostPort));
    ActivateChild(crString(online ? "NetworkOnline" : "NetworkLAN"));
}

void meNetworkFlowNode::UseStoredAccounts()
{
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    if (accounts == nullptr)
        return;
    // The folder outlives the network front end: it and the accounts read into it belong to the
    // object tree, so they come from the global pool, not the network one.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(kStoredAccountsFolder + 1);
    accounts->SetStoredAccountDatabasePath(kStoredAccountsFolder);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    accounts->Refresh();
}

void meNetworkFlowNode::OnStop()
{
    if (!m_started)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    if (s_published == this)
    {
        for (const meNetworkScriptFunction& function : s_functions)
            qlnRemoveGlobalMethod(function.name);
        s_published = nullptr;
    }
    ngSystem* system = ngSystem::GetInstance();
    if (system != nullptr)
    {
        if (ngErrorManager* errors = system->GetErrorManager())
            errors->ResolveAllErrors(2, 2);
        if (ngRudpInterface* transport = system->GetTransport())
            transport->Shutdown();
        system->Shutdown();
        if (m_createdSystem)
            delete system;
    }
    m_createdSystem = false;
    m_hostPort = 0;
    coMemoryPools::PopPool(coMemoryPoolType_Network);
    if (!fwFlowNode_IsQuitting())
    {
        meNetworkFlowNode_ApplyPoolConfiguration("FrontEnd", static_cast<const char*>(nullptr));
        if (meGameState* state = meGameState::GetInstance())
            state->SetNetworkGame(false);
        muloQuillaneSystem_UncacheAllScreens();
        muloQuillaneSystem_RequestGlobalWad();
        muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
        muloQuillaneSystem_CacheScreen("frontend/mp_mainmenu.qla");
        muloQuillaneSystem_Start(0);
        aiNetwork_ResetGameVariables();
        m_exiting = false;
    }
    m_started = false;
    crLog_Info("meNetworkFlowNode - network front end down\n");
}

void meNetworkFlowNode::SetFrontEndDefaultChild(const char* child)
{
    if (auto* root = dynamic_cast<meGameFlowNode*>(GetParent()))
        root->SetFrontEndDefaultChild(child);
}

void meNetworkFlowNode::OnReceiveSignal(const crString& signal, const crString& argument)
{
    if (signal == "PerformQueuedPageTransitions" || signal == "ChangeScreen")
    {
        // No network UI pages or screens yet.
        return;
    }
    if (signal == "StartNetworkGame")
    {
        if (fwFlowNode* mode = GetActiveChild())
            fwFlowNode::PostSignal(mode, crString("goto"), crString("NetworkGame"));
        return;
    }
    if (signal == "ExitNetworkFrontEnd")
    {
        if (m_exiting)
            return;
        m_exiting = true;
        fwFlowNode::PostSignal(this, crString("goto"), crString("FrontEnd"));
        SetFrontEndDefaultChild("MPMainMenu");
        return;
    }
    if (signal == "ExitNetworkGame")
    {
        fwFlowNode::PostSignal(this, crString("quit"), crString());
        fwFlowNode::PostSignal(this, crString("ExitGame"), crString());
        return;
    }
    if (signal == "RebootNetworkFrontEnd")
    {
        m_rebooting = true;
        if (fwFlowNode* mode = GetActiveChild())
            mode->Stop();
        StopNetworkUI();
        OnStop();
        if (!fwFlowNode_IsQuitting())
            OnStart();
        m_rebooting = false;
        return;
    }
    fwFlowNode::OnReceiveSignal(signal, argument);
}

void meNetworkFlowNode::StartNetworkUI()
{
    if (m_uiActive)
        return;
    muloQuillaneSystem_RequestGlobalWad();
    muloQuillaneSystem_CacheScreen("frontend/mp_shared_library.qla");
    muloQuillaneSystem_Start(1);
    muloQuillaneSystem_UncacheAllScreens();
    muloQuillaneSystem_CacheScreen("frontend/mp_lobby.qla");
    // TODO(profile): save the player profile after a game (page Playing) or when asked.
    m_saveProfile = false;
    m_uiActive = true;
}

void meNetworkFlowNode::StopNetworkUI()
{
    if (!m_uiActive)
        return;
    muloQuillaneSystem_UncacheAllScreens();
    m_uiActive = false;
    m_exitPending = false;
    m_exitHandling = false;
}
