/*
 * Runs the network front end as a flow node with an online and a LAN mode below it, each holding
 * the network game as its child. The start brings up the network system, its lobby, the signed-in
 * player and the error dialog, then activates one mode; the stop takes these down again. Page
 * changes of the network UI are queued and carried out when a signal comes back to the node, which
 * swaps the screen and its focus object. Leaving online play walks the UI from page to page until
 * it is outside, running update frames itself under one shared time limit. Script functions, the
 * clock and the interface probe are static, and the scripts reach the node through the published
 * pointer.
 */
#include "Metagame/ME_NetworkFlowNode.h"

#include <climits>
#include "Metagame/ME_NetworkSettings.h"
#include "AI/Network/AI_NetworkGameVariables.h"

#include <algorithm>
#include <string>

#include <unistd.h>

#include "AI/Events/AI_SoundHooks.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/Network/AI_NetworkController.h"
#include "FrontEnd/System/FE_ActionBehaviours.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "GameFlow/FW_FocusStack.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_LanMatch.h"
#include "MatchMaking/MM_NetworkErrorDialog.h"
#include "MatchMaking/MM_NetworkTextKeys.h"
#include "MatchMaking/MM_OnlineScreen.h"
#include "MatchMaking/MM_Properties.h"
#include "Graphics/Swarms/GFX_PlaneColorAndDecals.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/ME_NetworkUpdateFocusObject.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Network/NG_ErrorManager.h"
#include "Network/NG_Trace.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Memory/MEM_PoolTable.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"

#include "AI/Decisions/AI_LogicPropertiesArchive.h"
#include "Core/CO_GameMemoryPools.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_Registration.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Metagame/ME_GameFlowNode.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFlowNode.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/Peers/NG_RudpInterface.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Network/Accounts/NG_UserAccounts.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "Tracing/CR_Log.h"
#include "UI/Objects/QLN_GlobalObjects.h"

namespace
{
// The node whose start has completed, for the script functions, which get no node of their own.
// Null before that and after the stop.
meNetworkFlowNode* s_published = nullptr;

// On a wrong argument count the script function returns false at once, without touching its return
// value or the network.
bool meNetworkFlowNode_NoArguments(pdrArgumentList& arguments, pdrCallContext& context)
{
    return pdrNativeCall_CheckArgumentCount(context, arguments, 0);
}

// Does nothing without a network system or an active lobby, so it may be called repeatedly, as the
// shutdown loop does.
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

// The start registers the address of each method in this table, so the table has to stay in place
// for as long as the names are registered.
meNetworkScriptFunction s_functions[] = {
    {"IsDisconnectionComplete", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_IsDisconnectionComplete)},
    {"NetworkCancelLobby", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkCancelLobby)},
    {"NetworkDisconnect", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkDisconnect)},
    {"NetworkCancelOperation", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_NetworkCancelOperation)},
    {"IsOperationInProgress", pdrNativeMethod(nullptr, nullptr, &meNetworkFlowNode_IsOperationInProgress)},
};

// The decal textures the customisation offers: the plane decal module's list while a mission
// runs it, else the game data's record ("decalTextures" of "global/swarms/planes").
gfxPlaneDecalTextures* meNetworkFlowNode_DecalRecord()
{
    // A missing manager, folder or record gives null, and the type is checked before the static
    // cast because the folder returns a general object.
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbFolder* planes = objects != nullptr ? objects->FindObject("global/swarms/planes") : nullptr;
    dbNamedObject* found = planes != nullptr ? planes->FindObject("decalTextures") : nullptr;
    if (found == nullptr || found->GetObjectType() == nullptr ||
        !found->GetObjectType()->IsA(gfxPlaneDecalTextures::GetStaticObjectType()))
        return nullptr;
    return static_cast<gfxPlaneDecalTextures*>(found);
}

int32_t meNetworkFlowNode_DecalCount()
{
    // The count and the lookup below pick their source by the same test. An index belongs to the
    // source in force when the count was taken, so it should not be kept across the start or end
    // of a mission.
    if (const int32_t count = gfxPlaneColorAndDecals_GetDecalTextureCount(); count > 0)
        return count;
    const gfxPlaneDecalTextures* record = meNetworkFlowNode_DecalRecord();
    return record != nullptr ? int32_t(record->DecalTextures.size()) : 0;
}

gfxPlaneDecalTexture* meNetworkFlowNode_Decal(int32_t index)
{
    if (gfxPlaneColorAndDecals_GetDecalTextureCount() > 0)
        return gfxPlaneColorAndDecals_GetDecalTexture(index);
    gfxPlaneDecalTextures* record = meNetworkFlowNode_DecalRecord();
    // The range check covers the record alone; with the decal module running, the index is passed
    // on as it is.
    if (record == nullptr || index < 0 || index >= int32_t(record->DecalTextures.size()))
        return nullptr;
    // Points into the record's own array, so it is valid while that array is unchanged.
    return &record->DecalTextures[size_t(index)];
}

// Without the pool table nothing happens. The second name may be null, as when the stop returns to
// the plain front end configuration.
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
    // Answers 1 when no peer is connected, and also when there is no network system or transport
    // at all, so a script waiting for it does not hang after the network has gone.
    context.SetReturnValue(pdrOperand(int32_t(transport == nullptr || transport->GetConnectedCount() == 0 ? 1 : 0)));
    return true;
}

bool meNetworkFlowNode_NetworkCancelLobby(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        // The value goes into an object that outlives the network front end, so the metagame pool
        // is in force while it is set. Push and pop must stay paired.
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        // Set before the lobby is cancelled, so it already reads "true" while the cancel takes
        // effect.
        values->SetMetaValue("mpQuittingGame", "true");
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
    meNetworkFlowNode_LeaveLobby();
    return true;
}

// Leaves the lobby as the cancel above does, but without marking the game as being quit. The
// connections may take longer to close; IsDisconnectionComplete reports on them.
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
    // The reboot is posted rather than called, because its stop removes the script functions, this
    // one among them. Without a published node the call still succeeds and does nothing.
    if (s_published != nullptr && !fwFlowNode_IsQuitting())
        fwFlowNode::PostSignal(s_published, crString("RebootNetworkFrontEnd"), crString());
    return true;
}

bool meNetworkFlowNode_IsOperationInProgress(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!meNetworkFlowNode_NoArguments(arguments, context))
        return false;
    ngUiManager* ui = ngUiManager::GetInstance();
    // Answers 0 when there is no network UI, so a script does not wait for an operation that
    // cannot run.
    context.SetReturnValue(pdrOperand(int32_t(ui != nullptr && ui->IsBusy() ? 1 : 0)));
    return true;
}

meNetworkInGameFlowNode::meNetworkInGameFlowNode(meNetworkFlowNode* owner)
    : m_owner(owner), m_inGameNode(new meInGameFlowNode(crString("InGame")))
{
    // The name must match the one the start activates below.
    AddChild(m_inGameNode, crString("InGame"), true);
    m_inGameNode->SetStartsNetworkMatch(true);
}

// Prepares the match before the in-game child runs: the network UI is stopped, the map is chosen,
// the game state is filled and the network variables are reset. The child is activated last
// because it starts from that state.
void meNetworkInGameFlowNode::OnStart()
{
    // The front end's "Multiplayer" sound phase ends with the network game's start.
    if (const meGameState* state = meGameState::GetInstance(); state != nullptr && state->IsSoundEnabled())
        aiSound_LeaveFrontendPhase(feSoundPhase_Multiplayer);
    // Also clears the owner's UI flag, which later page changes read: with the UI down, the error
    // pages keep the network controller and a pending exit may quit the game.
    m_owner->StopNetworkUI();
    // The lobby's map ("IDS_map" in the mission list), the list's first when the lobby names none.
    std::string map;
    aiNetworkGameValues::MapName(&map);
    // An empty name would leave the game state without a mission to load.
    if (map.empty())
        map = mmLanMatch::GetFirstMission();
    if (meGameState* state = meGameState::GetInstance())
    {
        state->SetNetworkGame(true);
        state->SetCurrentMission(map.c_str());
    }
    aiNetwork_ResetGameVariables();
    crLog_Info("meNetworkInGameFlowNode - network game of <%s> as %s\n", map.c_str(),
               aiNetwork_IsHost() ? "host" : "client");
    ActivateChild(crString("InGame"));
}

void meNetworkInGameFlowNode::OnStop()
{
    // The configuration the network front end's own start applies, so the pools are back in that
    // shape when the match is over.
    meNetworkFlowNode_ApplyPoolConfiguration("NetworkFrontEnd", "mp_default");
}

meNetworkModeFlowNode::meNetworkModeFlowNode(meNetworkFlowNode* owner, bool lan)
    : m_owner(owner), m_gameNode(new meNetworkInGameFlowNode(owner)), m_lan(lan)
{
    // "NetworkGame" is the name the owner's StartNetworkGame signal sends the active mode to.
    AddChild(m_gameNode, crString("NetworkGame"), true);
}

// Starts the UI first, since the actions after it are executed on the UI's pages. The select and
// login steps are needed just for a player who is not online yet.
void meNetworkModeFlowNode::OnStart()
{
    m_owner->StartNetworkUI();
    if (ngUiManager* ui = ngUiManager::GetInstance())
    {
        ui->ExecuteAction(ngUiActionID_PlayOnline);
        // With the local-network flow the signed-in players go straight on to the multiplayer menu.
        if (!ui->IsOnline())
        {
            ui->ExecuteAction(ngUiActionID_Select);
            ui->ExecuteAction(ngUiActionID_Login);
        }
    }
    // A LAN mode asked to leave at once does so here. The signal is handled directly, not posted,
    // and the request is cleared so that it acts one time. The return keeps the sound phase from
    // being entered on the way out.
    if (m_lan && m_owner->IsLeavingOnLANStart())
    {
        m_owner->OnReceiveSignal(crString("ExitNetworkFrontEnd"), crString());
        m_owner->SetLeaveOnLANStart(false);
        return;
    }
    // The front end's "Multiplayer" sound phase.
    if (const meGameState* state = meGameState::GetInstance(); state != nullptr && state->IsSoundEnabled())
        aiSound_EnterFrontendPhase(feSoundPhase_Multiplayer);
}

void meNetworkModeFlowNode::OnStop()
{
    // Does nothing when the network game has already stopped the UI.
    m_owner->StopNetworkUI();
}

namespace
{
double meNetworkFlowNode_RealClock()
{
    return double(crTime_TicksToSeconds(crTime_GetTicks()));
}

// The time source behind Now(), which the shutdown limit is measured with. SetClock replaces it,
// and null brings the real clock back.
meNetworkFlowNode::Clock s_networkFlowClock = &meNetworkFlowNode_RealClock;

ngRudpInterface* meNetworkFlowNode_Transport()
{
    ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetTransport() : nullptr;
}

bool meNetworkFlowNode_TransportHasInterface()
{
    // Without a system or transport the answer is no interface, which makes the start give up and
    // keeps the online shutdown from running.
    const ngRudpInterface* transport = meNetworkFlowNode_Transport();
    return transport != nullptr && transport->IsNetworkAvailable();
}

// Decides what counts as a connected network in this file, apart from the final shutdown loop,
// which asks the transport itself.
meNetworkFlowNode::InterfaceProbe s_interfaceProbe = &meNetworkFlowNode_TransportHasInterface;

bool meNetworkFlowNode_InterfaceConnected()
{
    return s_interfaceProbe();
}

// The active lobby is the online lobby with a connected interface.
bool meNetworkFlowNode_Online()
{
    const ngSystem* system = ngSystem::GetInstance();
    // False on the LAN lobby even in the online mode, so stopping then skips the page-by-page
    // online shutdown.
    return system != nullptr && system->IsOnlineLobbyActive() && meNetworkFlowNode_InterfaceConnected();
}

// Null without a network system; the callers test for it before posting or resolving errors.
ngErrorManager* meNetworkFlowNode_Errors()
{
    ngSystem* system = ngSystem::GetInstance();
    return system != nullptr ? system->GetErrorManager() : nullptr;
}

const char* meNetworkFlowNode_CurrentPageName()
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    return mmFlowPage_PageName(ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None));
}

int32_t meNetworkFlowNode_CurrentPage()
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    // Without a network UI the page reads as None, which matches none of the pages the callers
    // test for.
    return ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None);
}

// The pages that need the network controller.
bool meNetworkFlowNode_NeedsController(int32_t page, bool uiActive)
{
    // Waiting and playing need it in any case. An error page needs it while the network UI is
    // down, that is when the error came up during a match; the same error page in the menus lets
    // the controller go.
    if (page == ngUiPageID_WaitingForPlayers || page == ngUiPageID_Playing)
        return true;
    return !uiActive && (page == ngUiPageID_ConnectionError || page == ngUiPageID_Error);
}

void meNetworkFlowNode_SetMeta(const char* name, const char* value)
{
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        // Same pool rule as in NetworkCancelLobby: the value's storage must not come from the
        // network pool.
        coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
        values->SetMetaValue(name, value);
        coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    }
}
} // namespace

// Null restores the transport's own answer, so the probe pointer can be called without a test.
void meNetworkFlowNode::SetInterfaceProbe(InterfaceProbe probe)
{
    s_interfaceProbe = probe != nullptr ? probe : &meNetworkFlowNode_TransportHasInterface;
}

double meNetworkFlowNode::Now()
{
    return s_networkFlowClock();
}

void meNetworkFlowNode::SetClock(Clock clock)
{
    s_networkFlowClock = clock != nullptr ? clock : &meNetworkFlowNode_RealClock;
}

// The children are named as the start activates them. The log option has to be read before the log
// is opened, since OpenNetworkLog does nothing without it.
meNetworkFlowNode::meNetworkFlowNode()
    : m_onlineNode(new meNetworkOnlineFlowNode(this)), m_lanNode(new meNetworkLANFlowNode(this)),
      m_shutdownStart(Now()), m_networkLog(enEnvironment_HasOption("netlog")),
      m_serverSettings(meNetworkSettings::GetDefaults())
{
    OpenNetworkLog();
    AddChild(m_onlineNode, crString("NetworkOnline"), true);
    AddChild(m_lanNode, crString("NetworkLAN"), true);
}

meNetworkFlowNode::~meNetworkFlowNode()
{
    // While the program quits, the UI and screens are left as they are, because the systems they
    // call may already be gone.
    if (!fwFlowNode_IsQuitting())
    {
        StopNetworkUI();
        ReleaseScreens();
    }
    // Normally the stop has cleared this already; the test keeps a different published node from
    // being withdrawn.
    if (s_published == this)
        s_published = nullptr;
    // Undoes the redirection: the memory trace gets its usual name back and the "net" channel
    // writes to the output again.
    if (m_networkLog)
    {
        mem_SetTraceFileName("memorytrace.txt");
        crLog_SetChannelFlags(crLog_GetChannel("net"), crLogChannel_ToOutput);
    }
}

meNetworkFlowNode* meNetworkFlowNode::GetPublished()
{
    return s_published;
}

void meNetworkFlowNode::OpenNetworkLog()
{
    // The network trace goes to a file of this process in the working folder, and so do the
    // memory trace's lines. The node is made before the file system starts (which opens the log's
    // files): until then the start of the network front end tries again.
    crLogChannel* channel = m_networkLog ? crLog_GetChannel("net") : nullptr;
    // Returns without the option or when the file is open already, so the constructor and each
    // start can both call it.
    if (channel == nullptr || channel->file != nullptr)
        return;
    // The process number keeps several running copies in one folder apart: process 4321 writes
    // networkLog_4321.txt and memorytrace_4321.txt.
    const int process = int(getpid());
    char folder[PATH_MAX];
    // If the working folder cannot be read, the bare file name is used.
    const std::string at = getcwd(folder, sizeof(folder)) != nullptr ? std::string(folder) + "/" : std::string();
    crLog_OpenChannelFileAt(channel, crString::Printf("%snetworkLog_%d.txt", at.c_str(), process).c_str());
    // With no file, the channel keeps its flags and goes on writing to the output. Switching it to
    // the file before this test would lose its lines.
    if (channel->file == nullptr)
        return;
    mem_SetTraceFileName(crString::Printf("memorytrace_%d.txt", process).c_str());
    crLog_SetChannelFlags(channel, crLogChannel_ToFile);
}

void meNetworkFlowNode::OnStart()
{
    OpenNetworkLog();
    // Entered without the start screen (a developer's start): the stored profile is read now, so
    // the pages' saves keep it and its settings show (else a save would replace it).
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
        profiles != nullptr && !profiles->IsInitialized() && profiles->IsReady())
        profiles->InitializeProfile();
    const meGameState* state = meGameState::GetInstance();
    // Without a game state the LAN mode is chosen.
    const bool online = state != nullptr && !state->NetworkLANMode;
    m_exiting = false;
    meNetworkFlowNode_ApplyPoolConfiguration("NetworkFrontEnd", "mp_default");
    // Stays in force for most of the start, so the objects made below come from the network pool.
    // Both ways out of this function must pop it.
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    // Online play goes through the online lobby when "network.ini" names an online server;
    // without one the online node meets on the LAN lobby.
    m_serverSettings = meNetworkSettings::Read();
    const bool onlineLobby = online && m_serverSettings.host[0] != '\0';
    // An existing system is used but not owned. The flag records that this node made it, and just
    // then do the failure path and the stop delete it.
    if (ngSystem::GetInstance() == nullptr)
    {
        new ngSystem(coMemoryPools::GetPoolIndex(coMemoryPoolType_Network),
                     coMemoryPools::GetPoolIndex(coMemoryPoolType_Voice));
        m_createdSystem = true;
    }
    // The new system is fetched through GetInstance, so its pointer is not kept above.
    ngSystem* system = ngSystem::GetInstance();
    // The game's and players' properties before the start makes the lobbies.
    mmRegisterGameProperties();
    ngSystemStartParams params;
    params.maxPeers = 16;
    params.maxDirectPeers = 15;
    params.voiceEnabled = true;
    params.useOnlineLobby = onlineLobby;
    system->Start(params);
    UseStoredAccounts();
    // Both tests are needed: the system may start well on a machine whose interface is not
    // connected.
    if (system->PollStartup() != 0 || !meNetworkFlowNode_InterfaceConnected())
    {
        // No step of the start runs without a network: back to the front end.
        crLog_Info("Network System startup Failed, no network for you\n");
        // Undoes what has been set up so far, down to the pool push. The started flag is set
        // further down, so a stop after this failure has nothing of its own to undo.
        system->Shutdown();
        if (m_createdSystem)
            delete system;
        m_createdSystem = false;
        coMemoryPools::PopPool(coMemoryPoolType_Network);
        // Stays set on return, so an ExitNetworkFrontEnd signal that arrives meanwhile does not
        // post a second change to the front end.
        m_exiting = true;
        fwFlowNode::PostSignal(this, crString("goto"), crString("FrontEnd"));
        SetFrontEndDefaultChild("MPMainMenu");
        return;
    }
    // Has to be settled before the LAN sign-in, which builds the player's id from it. It stays 0
    // when no host port could be opened; that is logged as a warning and the start goes on.
    m_hostPort = 0;
    if (ngRudpInterface* transport = system->GetTransport())
    {
        if (transport->StartHostOnGamePort(ngRudp_GetGameVersion()) == ngRudpStatus_Done &&
            transport->GetHost() != nullptr)
            m_hostPort = transport->GetLocalPort();
        else
            crLog_Warning("Permanent failure calling StartHost() - ran out of sockets to try\n");
    }
    // Set before the voice controller attaches below and before the mode child runs, as both work
    // with the lobby chosen here.
    system->SetActiveLobby(onlineLobby ? system->GetOnlineLobby() : system->GetLanLobby());
    // Online, the players the lobby admits are the voice controller's talkers (the network
    // system's shutdown detaches it).
    if (ngVoiceController* voice = onlineLobby ? system->GetVoice() : nullptr)
    {
        voice->AttachToLobby();
        crLog_Info("meNetworkFlowNode - voice attached to the online lobby\n");
    }
    SignInLanUser();
    meNetworkFlowNode_SetMeta("mpQuickmatchFailed", "0");
    muloQuillaneSystem_CacheScreen("frontend/neterrordialog.qla");
    // The dialog lives in its own pool inside the network one; the stop pushes the same pool
    // around the delete.
    coMemoryPools::PushPool(coMemoryPoolType_NetworkPopup);
    m_errorDialog = new mmNetworkErrorDialog(this);
    coMemoryPools::PopPool(coMemoryPoolType_NetworkPopup);
    muloQuillaneFocusObject::SetOverlayHook(&mmNetworkErrorDialog_Render);
    // From here on the error manager knows the dialog, so the stop must remove the listener before
    // deleting it.
    if (ngErrorManager* errors = system->GetErrorManager())
        errors->AddListener(m_errorDialog);
    // From here on the stop has something to undo.
    m_started = true;
    m_updateFocus = new meNetworkUpdateFocusObject(this);
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(m_updateFocus, false);
    mmRegisterNetworkTextKeys();
    mmOnlineScreen::SetDecalList(&meNetworkFlowNode_DecalCount, &meNetworkFlowNode_Decal);
    // Registers pointers into the static table; the stop removes the functions again by name.
    for (meNetworkScriptFunction& function : s_functions)
        qlnAddGlobalMethod(function.name, pdrOperand(&function.method));
    s_published = this;
    coMemoryPools::PopPool(coMemoryPoolType_Network);
    crLog_Info("meNetworkFlowNode - network front end up (%s, host port %u, %s)\n", online ? "online" : "LAN",
               unsigned(m_hostPort), onlineLobby ? "online lobby" : "LAN lobby");
    // Comes last: the mode's start opens the network UI, which needs the system, the lobby and the
    // registered functions in place.
    ActivateChild(crString(online ? "NetworkOnline" : "NetworkLAN"));
}

void meNetworkFlowNode::ExitNetworkFrontEnd()
{
    // Posted to the node itself, where the handler makes sure that the change to the front end is
    // made one time.
    fwFlowNode::PostSignal(this, crString("ExitNetworkFrontEnd"), crString());
}

void meNetworkFlowNode::UseStoredAccounts()
{
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    if (accounts == nullptr)
        return;
    // The folder outlives the network front end: it and the accounts read into it belong to the
    // object tree, so they come from the global pool, not the network one.
    coMemoryPools::PushPool(coMemoryPoolType_Global);
    // The folder is made from the root, so the constant's first character is skipped here, while
    // the account manager gets the whole path.
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath(kStoredAccountsFolder + 1);
    accounts->SetStoredAccountDatabasePath(kStoredAccountsFolder);
    coMemoryPools::PopPool(coMemoryPoolType_Global);
    accounts->Refresh();
}

// Undoes the start, beginning with the online shutdown because that still needs the update object,
// the error handling and the transport. Afterwards, unless the program is quitting, the ordinary
// front end's pools and screens are put back.
void meNetworkFlowNode::OnStop()
{
    // A start that failed, or a second stop, has nothing to undo.
    if (!m_started)
        return;
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    // Skipped on the LAN lobby, without a connected interface and while quitting; in these cases
    // the system is shut down directly.
    if (m_updateFocus != nullptr && meNetworkFlowNode_Online() && !fwFlowNode_IsQuitting())
        ShutdownOnline();
    // The controller goes while the network system is still up.
    aiNetworkController::DestroyInstance();
    // Only the node that registered the functions removes them.
    if (s_published == this)
    {
        for (const meNetworkScriptFunction& function : s_functions)
            qlnRemoveGlobalMethod(function.name);
        s_published = nullptr;
    }
    ngSystem* system = ngSystem::GetInstance();
    ngErrorManager* errors = meNetworkFlowNode_Errors();
    // Done while the dialog is still listening, so it hears of the errors being resolved before it
    // is removed.
    if (errors != nullptr)
        errors->ResolveAllErrors(2, 2);
    if (m_updateFocus != nullptr)
    {
        // The stack must let go of the object before it is deleted, or its next update would reach
        // freed memory.
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_updateFocus, true);
        delete m_updateFocus;
        m_updateFocus = nullptr;
    }
    if (m_errorDialog != nullptr)
    {
        if (errors != nullptr)
            errors->RemoveListener(m_errorDialog);
        coMemoryPools::PushPool(coMemoryPoolType_NetworkPopup);
        // The overlay hook draws the dialog, so it is cleared before the dialog is deleted.
        muloQuillaneFocusObject::SetOverlayHook(nullptr);
        delete m_errorDialog;
        coMemoryPools::PopPool(coMemoryPoolType_NetworkPopup);
        m_errorDialog = nullptr;
    }
    if (system != nullptr)
    {
        // The transport closes before the system that holds it; the system itself is deleted only
        // if this node made it.
        if (ngRudpInterface* transport = system->GetTransport())
            transport->Shutdown();
        system->Shutdown();
        if (m_createdSystem)
            delete system;
    }
    if (m_currentScreen != nullptr)
        m_currentScreen->Deactivate(ngUiPageID_None);
    // Just the pointers to the current screen and page are dropped. The page objects stay in the
    // page list until ReleaseScreens deletes them.
    m_currentScreen = nullptr;
    m_currentPage = nullptr;
    // The queue's storage came from the network pool, which does not outlive the front end.
    m_pageQueue.clear();
    // Clearing alone keeps the capacity, which would still point into the network pool.
    m_pageQueue.shrink_to_fit();
    m_createdSystem = false;
    m_hostPort = 0;
    coMemoryPools::PopPool(coMemoryPoolType_Network);
    if (!fwFlowNode_IsQuitting())
    {
        meNetworkFlowNode_ApplyPoolConfiguration("FrontEnd", static_cast<const char*>(nullptr));
        if (meGameState* state = meGameState::GetInstance())
            state->SetNetworkGame(false);
        // The network screens are dropped first, then the ones of the ordinary multiplayer menu
        // are cached for the player's return.
        muloQuillaneSystem_UncacheAllScreens();
        muloQuillaneSystem_RequestGlobalWad();
        muloQuillaneSystem_CacheScreen("frontend/helptext.qla");
        muloQuillaneSystem_CacheScreen("frontend/mp_mainmenu.qla");
        muloQuillaneSystem_Start(0);
        aiNetwork_ResetGameVariables();
        // Cleared so that the next session can post its own exit.
        m_exiting = false;
    }
    m_started = false;
    crLog_Info("meNetworkFlowNode - network front end down\n");
}

void meNetworkFlowNode::StartNetworkGame()
{
    // The handler passes this on to the active mode, which then changes to its "NetworkGame"
    // child.
    fwFlowNode::PostSignal(this, crString("StartNetworkGame"), crString());
}

void meNetworkFlowNode::SignInLanUser()
{
    ngUserAccountManager* accounts = ngUserAccountManager::GetInstance();
    // An account that is already signed in is kept, so a reboot of the front end does not sign in
    // again.
    if (accounts == nullptr || (accounts->GetUser(0) != nullptr && accounts->GetUser(0)->IsSignedIn()))
        return;
    // The profile's remembered account name, else the default pilot's; the id tells this
    // machine's player from the others on the network.
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const std::string name = profiles != nullptr && !profiles->GetProfile()->StoredAccountName.empty()
                                 ? profiles->GetProfile()->StoredAccountName
                                 : std::string(kLanPlayerName);
    // The process number sits above the low 16 bits and the host port fills them: process 1000 on
    // port 5000 gives 1000 * 65536 + 5000 = 65541000. Two copies on one machine therefore get
    // different ids even if neither could open a port.
    const uint64_t id = (uint64_t(uint32_t(getpid())) << 16) | m_hostPort;
    // A LAN player is no stored account: the user's record alone signs in.
    ngUserAccount* user = accounts->GetUser(0);
    if (user == nullptr)
        return;
    // The record is filled completely before CompleteSignIn acts on it, including the chosen
    // state.
    user->m_userName = crString(name.c_str());
    user->m_kind = ngUserAccount::LAN;
    user->m_id = id;
    user->m_accountIndex = ngUserAccount::NoAccount;
    user->m_state = ngUserAccount::State_Chosen;
    accounts->CompleteSignIn();
    crLog_Info("meNetworkFlowNode - signed in as \"%s\" on the LAN\n", name.c_str());
}

void meNetworkFlowNode::SetFrontEndDefaultChild(const char* child)
{
    // Does nothing when the parent is not the game's root node.
    if (auto* root = dynamic_cast<meGameFlowNode*>(GetParent()))
        root->SetFrontEndDefaultChild(child);
}

// Carries out the requests that other methods and the script functions post, so the work happens
// outside the code that asked for it. A name not handled here, such as "goto", goes to the base
// class.
void meNetworkFlowNode::OnReceiveSignal(const crString& signal, const crString& argument)
{
    if (signal == "PerformQueuedPageTransitions")
    {
        PerformQueuedPageTransitions();
        return;
    }
    if (signal == "ChangeScreen")
    {
        mmUiScreen* screen = mmUiScreen_FindByName("WaitScreen");
        if (screen == nullptr)
        {
            crLog_Fatal("meNetworkFlowNode::OnReceiveSignal() - ChangeScreen signal got a NULL screen");
            return;
        }
        // Both values are set before the screen is shown, so its movie finds them when it starts.
        meNetworkFlowNode_SetMeta("feMPLoadScreen", "playing");
        meNetworkFlowNode_SetMeta("mpHideCancelButton", "1");
        ShowScreen(screen);
        return;
    }
    if (signal == "StartNetworkGame")
    {
        // The game node is a child of the mode, not of this node, so the request is passed down.
        // Without an active mode it is dropped.
        if (fwFlowNode* mode = GetActiveChild())
            fwFlowNode::PostSignal(mode, crString("goto"), crString("NetworkGame"));
        return;
    }
    if (signal == "ExitNetworkFrontEnd")
    {
        // Several sources may ask to leave; the flag lets the first one through.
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
        // While this is set, page changes queue no screens and the external page does not send the
        // player to the front end.
        m_rebooting = true;
        // The mode stops first, while the network system it uses still exists; then the node
        // itself stops and starts again.
        if (fwFlowNode* mode = GetActiveChild())
            mode->Stop();
        StopNetworkUI();
        OnStop();
        // The stop returns early when the node was not started, so the queue is emptied here as
        // well: no page from before the reboot may be shown after it.
        m_pageQueue.clear();
        m_pageQueue.shrink_to_fit();
        if (!fwFlowNode_IsQuitting())
            OnStart();
        m_rebooting = false;
        return;
    }
    fwFlowNode::OnReceiveSignal(signal, argument);
}

// Loads the network screens and marks the UI active. A second call while it is active does
// nothing, so screens are not loaded twice.
void meNetworkFlowNode::StartNetworkUI()
{
    if (m_uiActive)
        return;
    muloQuillaneSystem_RequestGlobalWad();
    muloQuillaneSystem_CacheScreen("frontend/mp_shared_library.qla");
    muloQuillaneSystem_Start(1);
    muloQuillaneSystem_UncacheAllScreens();
    muloQuillaneSystem_CacheScreen("frontend/mp_lobby.qla");
    // True on the way back from a match: either the UI still stands on the playing page, or the
    // page change that ended the game asked for the save. The request is cleared even without a
    // profile manager.
    if (meNetworkFlowNode_CurrentPage() == ngUiPageID_Playing || m_saveProfile)
    {
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->SaveProfile(1);
        m_saveProfile = false;
    }
    m_uiActive = true;
}

// Removes the movie and its focus object but keeps the current screen pointer, so a later restart
// can tell that the screen needs a new focus object.
void meNetworkFlowNode::StopNetworkUI()
{
    if (!m_uiActive)
        return;
    // The focus object goes before the screens it may be playing are uncached.
    RemoveScreenFocusObject();
    muloQuillaneSystem_UncacheAllScreens();
    m_uiActive = false;
    m_exitPending = false;
    m_exitHandling = false;
}

// Makes the page list, indexed by page id minus the first id, and registers the pages with the
// network UI. The listening for LAN matches starts after the pages exist.
void meNetworkFlowNode::CreateFlowPages()
{
    coMemoryPools::PushPool(coMemoryPoolType_Network);
    mmLanMatch::Reset();
    // Overwrites the old pointers without deleting them, so ReleaseScreens has to come before a
    // second call.
    m_pages.assign(ngUiPageID_Count, nullptr);
    for (int32_t i = 0; i < ngUiPageID_Count; ++i)
    {
        const int32_t id = ngUiPageID_First + i;
        mmFlowPage* page = nullptr;
        switch (id)
        {
        case 4000: page = new mmFlowPage_PlayOnline(id); break;
        case 4002: page = new mmFlowPage_Login(id); break;
        case 4003: case 4012: case 4019: case 4020: case 4023: case 4027: page = new mmFlowPage_Wait(id); break;
        case 4004: page = new mmFlowPage_ConnectionError(id, this); break;
        case 4005: page = new mmFlowPage_MultiplayerMenu(id); break;
        case 4008: page = new mmFlowPage_CreateGame(id); break;
        case 4009: page = new mmFlowPage_BrowseGames(id); break;
        case 4021: page = new mmFlowPage_DeletingGame(id); break;
        case 4022: page = new mmFlowPage_Lobby(id); break;
        case 4024: page = new mmFlowPage_Playing(id, this); break;
        case 4025: page = new mmFlowPage_GameDebriefing(id); break;
        case 4026: page = new mmFlowPage_QuickMatch(id, this); break;
        case 4028: page = new mmFlowPage_FoundGame(id); break;
        case 4034: case 4035: case 4036: case 4037: page = new mmFlowPage_Leaderboard(id); break;
        case 4040: page = new mmFlowPage_Error(id, this); break;
        // These ids keep a null entry, so a lookup in the list may give null even for an id within
        // its range.
        case 4041: case 4042: case 4043: break;
        // An id without special behaviour gets the plain page class, so the UI can still enter and
        // leave it.
        default: page = new mmFlowPage(id); break;
        }
        m_pages[size_t(i)] = page;
        if (page != nullptr)
            if (ngUiManager* ui = ngUiManager::GetInstance())
                // The page's own table (the games found, the players waiting) is named after it.
                ui->AddPage(page, crString(page->GetPageName()));
    }
    mmLanMatch::Listen();
    coMemoryPools::PopPool(coMemoryPoolType_Network);
}

mmUiScreen* meNetworkFlowNode::FindScreenForPage(int32_t pageId)
{
    return mmUiScreen_FindForPage(pageId);
}

// Makes the controller exist exactly while the given page needs it. Calling it again for the same
// page changes nothing. It is created and destroyed with the network pool in force.
void meNetworkFlowNode::UpdateNetworkController(int32_t page)
{
    if (meNetworkFlowNode_NeedsController(page, m_uiActive))
    {
        if (aiNetworkController::GetInstance() == nullptr)
        {
            coMemoryPools::PushPool(coMemoryPoolType_Network);
            aiNetworkController::CreateInstance();
            coMemoryPools::PopPool(coMemoryPoolType_Network);
        }
    }
    else if (aiNetworkController::GetInstance() != nullptr)
    {
        coMemoryPools::PushPool(coMemoryPoolType_Network);
        aiNetworkController::DestroyInstance();
        coMemoryPools::PopPool(coMemoryPoolType_Network);
    }
}

// Reacts to the UI entering a page. It answers false when a pending exit ends the game here, and
// true otherwise. The screen itself changes later, when the posted signal arrives.
bool meNetworkFlowNode::HandlePageChange(int32_t previous, int32_t page)
{
    (void)previous;
    // Done ahead of the early returns, so the controller follows the page even during a shutdown
    // or a reboot.
    UpdateNetworkController(page);
    const bool home = page == ngUiPageID_PlayOnline || page == ngUiPageID_Multiplayer || page == ngUiPageID_External;
    // HandleNetworkExit left this exit pending; reaching a home page with the network UI down
    // completes it. The test stands before the shutdown check because the shutdown's own walk may
    // be what arrives here.
    if (home && m_exitPending && !m_uiActive)
    {
        fwFlowNode::PostSignal(this, crString("quit"), crString());
        fwFlowNode::PostSignal(this, crString("ExitGame"), crString());
        m_exitPending = false;
        // Makes the next start of the network UI save the profile.
        m_saveProfile = true;
        return false;
    }
    if (page == ngUiPageID_External)
    {
        // The external page means that online play was left. During a reboot or an exit already
        // under way the move to the front end must not be posted.
        if (!m_rebooting && !m_exiting)
        {
            m_exiting = true;
            fwFlowNode::PostSignal(this, crString("goto"), crString("FrontEnd"));
            SetFrontEndDefaultChild("MPMainMenu");
        }
        return true;
    }
    // In these phases pages pass by quickly or the node is going away, so no screens are built for
    // them.
    if (m_rebooting || m_shutdownRunning || m_exiting)
        return true;
    const int32_t index = page - ngUiPageID_First;
    mmFlowPage* entry = index >= 0 && index < int32_t(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
    // Pages that share a screen just swap the current page; the movie keeps playing instead of
    // being restarted.
    if (m_currentScreen != nullptr && FindScreenForPage(page) == m_currentScreen)
    {
        m_currentPage = entry;
    }
    else
    {
        ngPrintf("Queue page %s\n", mmFlowPage_PageName(page));
        // The order of arrival is kept, since the queue is worked off from its front.
        m_pageQueue.push_back(page);
        fwFlowNode::PostSignal(this, crString("PerformQueuedPageTransitions"), crString());
    }
    if (!meNetworkFlowNode_InterfaceConnected())
    {
        const meGameState* state = meGameState::GetInstance();
        // Posted on each such page change while LAN mode has no connected interface, but not in
        // online mode.
        if (state != nullptr && state->NetworkLANMode)
            if (ngErrorManager* errors = meNetworkFlowNode_Errors())
                errors->PostErrorId(kNoInterfaceError);
    }
    return true;
}

// Works off the queued pages in order. A page that needs another screen gets that screen with a
// new focus object, and the UI then runs one update before the next page is looked at.
void meNetworkFlowNode::PerformQueuedPageTransitions()
{
    while (!m_pageQueue.empty())
    {
        const int32_t id = m_pageQueue.front();
        // Taken before the current page is replaced below, because the new screen is told where
        // the player came from.
        const int32_t previous = m_currentPage != nullptr ? m_currentPage->GetPageId() : int32_t(ngUiPageID_None);
        mmUiScreen* wanted = FindScreenForPage(id);
        const int32_t index = id - ngUiPageID_First;
        mmFlowPage* entry = index >= 0 && index < int32_t(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
        // An error page brings no screen of its own: it stays over the current one, or over the
        // multiplayer menu when the UI is active with no screen yet.
        const bool errorPage = id == ngUiPageID_Error || id == ngUiPageID_ConnectionError;
        if (errorPage)
        {
            if (m_uiActive && m_currentScreen == nullptr)
            {
                crLog_Info("Front End active, no current screen, give them the multiplayer main menu screen "
                           "(ngUiPageID_Multiplayer)...\n");
                m_currentScreen = FindScreenForPage(ngUiPageID_Multiplayer);
            }
            wanted = m_currentScreen;
        }
        // The second case covers a UI that was stopped and started again: the screen pointer is
        // the same, but its focus object was deleted and has to be made anew.
        const bool changes = wanted != m_currentScreen || (m_uiActive && m_screenFocus == nullptr);
        // An error with no movie and no active UI has nothing to be shown on, so the front end is
        // rebooted unless a match is running. The id stays queued. The flag marks a posted reboot,
        // so the next pass clears it instead of posting another.
        if (wanted == m_currentScreen && !m_uiActive && m_screenFocus == nullptr && errorPage)
        {
            if (m_rebootPosted)
                m_rebootPosted = false;
            else if (meGameState::GetInstance() == nullptr || meGameState::GetInstance()->GetInGameFocusObject() == nullptr)
            {
                if (!fwFlowNode_IsQuitting())
                {
                    fwFlowNode::PostSignal(this, crString("RebootNetworkFrontEnd"), crString());
                    m_rebootPosted = true;
                }
            }
            return;
        }
        // Removed before the screens change, so that this page is handled one time even if the
        // update below queues more pages. The loop then goes on with those.
        m_pageQueue.erase(m_pageQueue.begin());
        // The old screen leaves while its focus object still exists; the replacement below deletes
        // that object.
        if (changes && m_currentScreen != nullptr)
            m_currentScreen->Deactivate(id);
        m_currentPage = entry;
        if (changes)
            ReplaceScreenFocusObject(wanted, previous);
        if (ngUiManager* ui = ngUiManager::GetInstance())
            ui->Update();
    }
}

void meNetworkFlowNode::RemoveScreenFocusObject()
{
    // Allows repeated calls, as in stopping the UI and then releasing the screens.
    if (m_screenFocus == nullptr)
        return;
    // The network UI's script functions go with the movie that called them.
    ngUiManager::UnregisterScriptFunctions();
    mmFlowPage_WithdrawScriptFunctions();
    // Taken off the stack before it is stopped and deleted, so no frame can reach it in between.
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->Remove(m_screenFocus, true);
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (profiles != nullptr)
        profiles->SetDrawIndicator(true);
    m_screenFocus->OnScreenStop();
    // A screen left current (the network UI stopped before the screens are released) would
    // otherwise reach the deleted object when it is deactivated.
    mmUiScreen_ForgetFocusObject(m_screenFocus);
    delete m_screenFocus;
    m_screenFocus = nullptr;
}

// Makes the given screen current with a new focus object, after removing the old one. A null
// screen just leaves none.
void meNetworkFlowNode::ReplaceScreenFocusObject(mmUiScreen* screen, int32_t enteredFrom)
{
    m_currentScreen = screen;
    RemoveScreenFocusObject();
    if (screen == nullptr)
        return;
    m_screenFocus = screen->CreateFocusObject(this);
    m_screenFocus->OnScreenStart();
    // The profile's indicator stays hidden while a network screen plays; removing the focus object
    // shows it again.
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->SetDrawIndicator(false);
    if (fwFocusStack* stack = fwFocusStack::GetInstance())
        stack->PushBack(m_screenFocus, true);
    // Registered before the screen is activated, so its movie can call them from then on. The
    // removal above has already withdrawn the old set.
    ngUiManager::RegisterScriptFunctions();
    mmFlowPage_PublishScriptFunctions();
    screen->Activate(enteredFrom);
}

// Shows a screen outside the page queue; the current page stays as it was.
void meNetworkFlowNode::ShowScreen(mmUiScreen* screen)
{
    if (m_currentScreen != nullptr)
        m_currentScreen->Deactivate(ngUiPageID_PlayOnline);
    ReplaceScreenFocusObject(screen, ngUiPageID_None);
}

// Frees the screens and pages for good. The listener stops before the pages are deleted, and the
// match data is released after them.
void meNetworkFlowNode::ReleaseScreens()
{
    // The screen leaves while its movie still plays; a screen shown while the network UI was
    // down has its focus object still.
    if (m_currentScreen != nullptr)
        m_currentScreen->Deactivate(ngUiPageID_None);
    RemoveScreenFocusObject();
    m_currentScreen = nullptr;
    m_currentPage = nullptr;
    mmLanMatch::StopListening();
    for (mmFlowPage* page : m_pages)
        delete page;
    // The list's storage came from the network pool, which does not outlive the front end.
    std::vector<mmFlowPage*>().swap(m_pages);
    mmLanMatch::Release();
}

// Decides how to leave by the exit code, the current page and whether the player is online. A
// pending exit is completed later by HandlePageChange on a home page. On pages other than playing
// and the two error pages nothing happens.
void meNetworkFlowNode::HandleNetworkExit()
{
    m_exitHandling = true;
    ngPrintf("HandleExitEmbrin on page [%s]\n", meNetworkFlowNode_CurrentPageName());
    const int32_t page = meNetworkFlowNode_CurrentPage();
    const meGameState* state = meGameState::GetInstance();
    // Without a game state the code is 6, which leaves a running game directly and on an error
    // page takes the online shutdown.
    const int32_t code = state != nullptr ? state->networkExitCode : 6;
    const bool online = meNetworkFlowNode_Online();
    const crString none;
    if (page == ngUiPageID_ConnectionError || page == ngUiPageID_Error)
    {
        // A LAN game has no online pages to walk out of, so it can leave at once.
        if (code == 2 && !online)
            OnReceiveSignal(crString("ExitNetworkGame"), none);
        else if (code == 4)
            m_exitPending = true;
        else
        {
            m_exitPending = true;
            ShutdownOnline();
        }
    }
    else if (page == ngUiPageID_Playing)
    {
        // The same code without the online lobby falls through to the direct exit below.
        if (code == 3 && online)
        {
            m_exitPending = true;
            ShutdownOnline();
        }
        else if (code == 5)
            OnReceiveSignal(crString("goto"), crString(online ? "NetworkOnline" : "NetworkLAN"));
        else
            OnReceiveSignal(crString("ExitNetworkGame"), none);
    }
    m_exitHandling = false;
}

// The shutdown loops block the normal frame, so they call this to keep the network and the UI
// moving.
void meNetworkFlowNode::RunUpdateFrame()
{
    // The network UI moves its pages in its update: without the update object, a frame of it.
    if (m_updateFocus != nullptr)
        m_updateFocus->Update();
    else if (ngUiManager* ui = ngUiManager::GetInstance())
        ui->Update();
}

void meNetworkFlowNode::CheckShutdownTime()
{
    // The front end's loading animation is not drawn here yet (it shows after the first second).
    if (Now() - m_shutdownStart > kShutdownLimitSeconds)
        crLog_Fatal("ShutdownEmbrin has been stuck for 5 minutes. This is bad. Check the callstack for details.");
}

// Repeats the action, with an update frame after each try, until the UI has left the page, and
// returns the page it is on then. If the page is not current nothing is done, which lets the
// shutdown offer a fixed list of pages.
int32_t meNetworkFlowNode::ExitPage(int32_t page, int32_t action)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr || ui->GetCurrentPageId() != page)
        return meNetworkFlowNode_CurrentPage();
    while (ui->GetCurrentPageId() == page && !fwFlowNode_IsQuitting())
    {
        ui->ExecuteAction(action);
        RunUpdateFrame();
        CheckShutdownTime();
        // A page the action does not leave ends the shutdown through its limit.
        if (ui->GetCurrentPageId() == page && Now() - m_shutdownStart > kShutdownLimitSeconds)
            break;
    }
    ngPrintf("Exited page [%s] to page [%s] ( action was [%s] )\n", mmFlowPage_PageName(page),
             mmFlowPage_PageName(ui->GetCurrentPageId()), mmFlowPage_ActionName(action));
    return ui->GetCurrentPageId();
}

// Goes on until the UI is on neither error page, reading the page anew each time because one error
// may lead to the other. With okOnly set, Back is not tried when Ok did not work.
void meNetworkFlowNode::ClearPageErrors(bool okOnly)
{
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui == nullptr)
        return;
    for (int32_t page = ui->GetCurrentPageId();
         (page == ngUiPageID_Error || page == ngUiPageID_ConnectionError) && !fwFlowNode_IsQuitting();
         page = ui->GetCurrentPageId())
    {
        // The first action the page takes; the least UI takes each, so Ok leads.
        ui->ExecuteAction(ngUiActionID_Ok);
        if (!okOnly && ui->GetCurrentPageId() == page)
            ui->ExecuteAction(ngUiActionID_Back);
        RunUpdateFrame();
        CheckShutdownTime();
        if (ui->GetCurrentPageId() == page && Now() - m_shutdownStart > kShutdownLimitSeconds)
            break;
    }
}

// Leaves online play from whatever page the UI is on: out to the multiplayer menu, from there to
// the external page, and then waits until the connections are closed. It returns when all that is
// done, the limit has passed or the program quits.
void meNetworkFlowNode::ShutdownOnline()
{
    // The limit runs from here for the whole shutdown, not for each page.
    m_shutdownStart = Now();
    // Keeps HandlePageChange from building screens for the pages passed through.
    m_shutdownRunning = true;
    ngPrintf("Shutting down embrin on page [%s]\n", meNetworkFlowNode_CurrentPageName());
    meNetworkFlowNode_LeaveLobby();
    ClearPageErrors(false);
    // Pairs of a page and the action that leaves it. A pair whose page is not current is skipped,
    // so the order matters: from 4009 the walk goes on with the pairs after it. Pages listed twice
    // get a second chance when a step in between leads to them.
    static constexpr int32_t kFirstWalk[][2] = {
        {4026, ngUiActionID_Back},   {4023, ngUiActionID_Cancel}, {4030, ngUiActionID_Back}, {4029, ngUiActionID_Back},
        {4031, ngUiActionID_Back},   {4008, ngUiActionID_Back},   {4027, ngUiActionID_Cancel}, {4010, ngUiActionID_Back},
        {4009, ngUiActionID_Back},   {4041, ngUiActionID_Back},   {4028, ngUiActionID_Back}, {4026, ngUiActionID_Back},
        {4008, ngUiActionID_Back},   {4020, ngUiActionID_Error},  {4025, ngUiActionID_Quit}, {4019, ngUiActionID_Ok},
        {4022, ngUiActionID_Cancel}, {4021, ngUiActionID_Ok},     {4024, ngUiActionID_QuitGame}, {4043, ngUiActionID_Ok},
        {4034, ngUiActionID_Back},   {4035, ngUiActionID_Back},   {4036, ngUiActionID_Back}, {4037, ngUiActionID_Back},
    };
    for (const auto& step : kFirstWalk)
    {
        // Noted before the step, because the page has changed afterwards. This page is left
        // through its error action, so the error that follows has to be cleared before the walk
        // goes on.
        const bool clears = step[0] == 4020 && meNetworkFlowNode_CurrentPage() == 4020;
        ExitPage(step[0], step[1]);
        if (clears)
            ClearPageErrors(false);
    }
    ngUiManager* ui = ngUiManager::GetInstance();
    if (ui != nullptr && ui->GetCurrentPageId() == ngUiPageID_Multiplayer)
    {
        // The menu is left by selecting an element rather than by a back action, so the focus has
        // to be on it first.
        ui->FocusOnElement(5008);
        while (ui->GetCurrentPageId() == ngUiPageID_Multiplayer && !fwFlowNode_IsQuitting())
        {
            ui->ExecuteAction(ngUiActionID_Select);
            RunUpdateFrame();
            CheckShutdownTime();
            if (ui->GetCurrentPageId() == ngUiPageID_Multiplayer && Now() - m_shutdownStart > kShutdownLimitSeconds)
                break;
        }
    }
    // The pages outside the multiplayer menu, taken after it, end with the action that leaves
    // online play.
    static constexpr int32_t kSecondWalk[][2] = {
        {4013, ngUiActionID_Cancel}, {4012, ngUiActionID_Cancel}, {4011, ngUiActionID_Back},
        {4018, ngUiActionID_Back},   {4014, ngUiActionID_Back},   {4017, ngUiActionID_Back},
        {4016, ngUiActionID_Back},   {4002, ngUiActionID_Back},   {4000, ngUiActionID_ExitOnline},
    };
    for (const auto& step : kSecondWalk)
        ExitPage(step[0], step[1]);
    if (meNetworkFlowNode_CurrentPage() == ngUiPageID_ConnectionError)
        ClearPageErrors(true);
    // Tried again, since clearing the connection error may have led back to this page. If it is
    // not current, nothing happens.
    ExitPage(ngUiPageID_PlayOnline, ngUiActionID_ExitOnline);
    // Not checked while quitting, because the loops above then stop early on whatever page they
    // have reached.
    if (meNetworkFlowNode_CurrentPage() != ngUiPageID_External && !fwFlowNode_IsQuitting())
        crLog_Fatal("Embrin finished on the wrong page [%s] instead of external/login", meNetworkFlowNode_CurrentPageName());
    if (!fwFlowNode_IsQuitting())
    {
        ngSystem* system = ngSystem::GetInstance();
        for (;;)
        {
            // Fetched anew on each pass, as an update frame may change or take down the transport
            // and the lobby.
            ngRudpInterface* transport = meNetworkFlowNode_Transport();
            ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
            if (transport == nullptr || system == nullptr || !system->IsStarted() || !transport->IsNetworkAvailable())
                break;
            // A missing lobby counts as idle. Both the idle lobby and a connection count of 0 are
            // needed to finish, because peers may still be closing after the lobby has been left.
            const bool idle = lobby == nullptr || lobby->GetCurrentState() == 1;
            if (idle && transport->GetConnectedCount() == 0)
                break;
            // Asked again on each pass until the lobby is idle; the frame after it lets the
            // disconnection make progress.
            meNetworkFlowNode_LeaveLobby();
            RunUpdateFrame();
            CheckShutdownTime();
            if (Now() - m_shutdownStart > kShutdownLimitSeconds)
                break;
        }
        // Reached with connections left when the limit ran out or the network went away in the
        // loop.
        if (const ngRudpInterface* transport = meNetworkFlowNode_Transport())
            if (transport->GetConnectedCount() > 0)
                crLog_Fatal("We still have %i connections after shutting down Embrin", int(transport->GetConnectedCount()));
    }
    ngPrintf("ShutdownEmbrin completed after %.2f seconds\n", Now() - m_shutdownStart);
    // Page changes build screens again from here on.
    m_shutdownRunning = false;
}
