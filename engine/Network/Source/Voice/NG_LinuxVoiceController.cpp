/*
 * Joins lobby membership, received voice and the clock to one voice manager. Join and leave events
 * from the online lobby reach OnPlayer, which registers or unregisters the player as a local or
 * remote talker, while received fragments pass the talk permission check before they go to the
 * manager. Update measures time from a start stamp and passes on the difference since the last
 * call. The listeners hold a pointer to this object, so they have to go before it does.
 */
#include "Network/Voice/NG_LinuxVoiceController.h"

#include "Network/Lobby/NG_Lobby.h"
#include "Network/Lobby/NG_LobbyPlayerManagement.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

namespace
{
using Listener = ngLobbyPlayerManagement::Listener;

float SecondsSince(uint64_t stamp)
{
    return crTime_TicksToSeconds(crTime_TicksBetween(stamp, ngVoiceController_Now()));
}

// Looked up afresh on each call, so the result also tells whether a stored pointer still belongs
// to the current online lobby. Null without a system or a lobby.
ngLobbyPlayerManagement* OnlinePlayerManagement()
{
    const ngSystem* system = ngSystem::GetInstance();
    ngLobby* lobby = system ? system->GetOnlineLobby() : nullptr;
    return lobby ? &lobby->GetPlayerManagement() : nullptr;
}
}  // namespace

ngLinuxVoiceController::ngLinuxVoiceController(const ngVoiceConfig& config, ngVoiceCaptureDevice* device)
    : m_config(config)
{
    m_startStamp = ngVoiceController_Now();
    m_manager = std::make_unique<ngLinuxVoiceManager>(device);
    m_manager->Initialise(config.outputDevice);
    // Stamped again so that the time spent opening devices does not count in the first update.
    m_startStamp = ngVoiceController_Now();
}

ngLinuxVoiceController::~ngLinuxVoiceController()
{
    DetachFromLobby();
    m_manager.reset();
}

void ngLinuxVoiceController::AttachToLobby()
{
    m_lastElapsed = 0.0f;
    m_startStamp = ngVoiceController_Now();
    ngLobbyPlayerManagement* management = OnlinePlayerManagement();
    // The same lobby again only restarts the clock; adding the listeners twice would report each
    // player twice.
    if (!management || management == m_attached)
        return;
    DetachFromLobby();
    management->AddPlayerJoinedListener(
        Listener::FromMember<ngLinuxVoiceController, &ngLinuxVoiceController::OnPlayerJoined>(this));
    management->AddPlayerLeftListener(
        Listener::FromMember<ngLinuxVoiceController, &ngLinuxVoiceController::OnPlayerLeft>(this));
    m_attached = management;
}

void ngLinuxVoiceController::DetachFromLobby()
{
    // Only from the lobby attached to, and only while it still exists.
    if (!m_attached || m_attached != OnlinePlayerManagement())
    {
        m_attached = nullptr;
        return;
    }
    // Until here m_attached has only been compared, not dereferenced, because it dangles once its
    // lobby is destroyed.
    m_attached->RemovePlayerJoinedListener(
        Listener::FromMember<ngLinuxVoiceController, &ngLinuxVoiceController::OnPlayerJoined>(this));
    m_attached->RemovePlayerLeftListener(
        Listener::FromMember<ngLinuxVoiceController, &ngLinuxVoiceController::OnPlayerLeft>(this));
    m_attached = nullptr;
}

void ngLinuxVoiceController::Update()
{
    const float elapsed = SecondsSince(m_startStamp);
    m_manager->Update(elapsed - m_lastElapsed);
    AdvanceTalkIndicators(elapsed - m_lastElapsed);
    m_lastElapsed = elapsed;
}

bool ngLinuxVoiceController::OnReceiveVoicePacket(uint32_t playerIndexField, const ngVoiceFragment& fragment)
{
    crLog_Info("OnReceiveVoicePacket() playerIndex=[%u] voiceFragmentSequence=[%u]\n", playerIndexField & 0xFFu,
               uint32_t(fragment.sequence));
    // A talker this machine may not hear is not mixed.
    if (!GetTalkPermission(fragment.playerIndex & 0xFFu))
        return false;
    // The arrival is noted even if the manager then drops the fragment for want of a talker.
    NoteVoiceArrived(fragment.playerIndex & 0xFFu);
    return m_manager->OnReceiveVoiceFragment(fragment);
}

bool ngLinuxVoiceController::IsPlayerTalking(uint32_t playerIndex) const
{
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    const ngPlayer* local = players ? players->GetLocalPlayer(0) : nullptr;
    if (local && local->m_playerIndex == playerIndex)
    {
        const uint32_t user = 0;
        ngVoiceLocalTalkerState state;
        return m_manager->GetLocalTalkerState(&user, &state) && state.talking != 0;
    }
    return ngVoiceController::IsPlayerTalking(playerIndex);
}

void ngLinuxVoiceController::OnPlayerJoined(uint8_t* playerIndex)
{
    if (playerIndex)
        OnPlayer(*playerIndex, true);
}

void ngLinuxVoiceController::OnPlayerLeft(uint8_t* playerIndex)
{
    if (playerIndex)
        OnPlayer(*playerIndex, false);
}

void ngLinuxVoiceController::OnPlayer(uint8_t playerIndex, bool joined)
{
    // Cleared before the checks, so that a player index taken over by someone else does not start
    // with the previous talker's indicator.
    ClearTalkIndicator(playerIndex);
    const ngPlayerManager* players = ngPlayerManager::GetInstance();
    if (!players || playerIndex >= players->GetPlayerCount())
        return;
    const ngPlayer* player = players->GetPlayer(playerIndex);
    // A leaving player must still be active in the player manager at this point, or its talker
    // stays registered.
    if (!player || !player->m_active)
        return;
    if (players->IsLocalPlayer(playerIndex))
    {
        const uint32_t user = uint32_t(player->m_localIndex);
        if (joined)
        {
            m_manager->RegisterLocalTalker(&user);
            // Needs the registration above: the manager refuses the microphone of an unregistered
            // talker. A local index other than 0 is refused by both calls.
            m_manager->SetLocalTalkerMicrophone(&user, true);
        }
        else
            m_manager->UnregisterLocalTalker(&user);
        return;
    }
    const ngPlayerIndex index = player->m_playerIndex;
    if (joined)
        m_manager->RegisterRemoteTalker(&index);
    else
        m_manager->UnregisterRemoteTalker(&index);
}
