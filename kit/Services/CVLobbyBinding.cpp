/*
 * Ties the kit's service objects together for one player: it hooks the lists and the game context
 * into the notification manager, turns the stored settings into the kit's access key, and forwards
 * the statistics calls. Those calls are static, so each looks the registered binding up again and
 * passes through one helper that yields both the leaderboard key and the client. Settings must be
 * stored before the key is applied, since the key is read back from them. Teardown undoes the
 * registrations first and logs the player out last.
 */
#include "kit/Services/CVLobbyBinding.h"

#include "kit/Calls/Core/ErrorCodes.h"
#include "kit/Core/Data/AnyDataAdapter.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Records/AccountRecords.h"
#include "kit/Transport/Security/Credentials.h"
#include "kit/Transport/Reliable/EndPoint.h"
#include "kit/Transport/StreamSettings.h"

namespace Ostrel
{
// The handlers added here are members of this same object, already built when the body runs; the
// manager gets their addresses, so the destructor has to take them out again.
CVLobbyBinding::CVLobbyBinding(const SandboxConnectionInfo& settings) : m_settings(settings)
{
    ApplyAccessKey();
    m_notifications.AddHandler(&m_friendsList);
    m_notifications.AddHandler(&m_invitationList);
    m_notifications.AddHandler(&m_game);
    AnyDataAdapter* adapter = AnyDataAdapter::GetInstance();
    // A prototype the adapter accepts is left to it; a refused one still belongs to this loop and
    // is deleted here, which keeps a second binding from leaking its pair.
    for (Data* prototype : {static_cast<Data*>(new AccountInfoPrivateData()),
                            static_cast<Data*>(new AccountInfoPublicData())})
        if (!adapter->RegisterPrototype(prototype))
            delete prototype;
}

CVLobbyBinding::~CVLobbyBinding()
{
    // Handlers go in the reverse order of their adding, before the logout below, so the lists and
    // the game context get no events from this manager while the session is being taken down.
    m_notifications.RemoveHandler(&m_game);
    m_notifications.RemoveHandler(&m_invitationList);
    m_notifications.RemoveHandler(&m_friendsList);
    AnyDataAdapter* adapter = AnyDataAdapter::GetInstance();
    adapter->UnregisterPrototype(AccountInfoPrivateData::TypeName);
    adapter->UnregisterPrototype(AccountInfoPublicData::TypeName);
    // The player logs out while the game context it tells still lives (the members go after this
    // body, the game context first).
    m_player.LogoutAndWait();
}

CVLobbyBinding* CVLobbyBinding::GetInstance()
{
    // The cast gives null both when no binding is registered and when the registered one is of
    // another class, so callers need a single null test.
    return dynamic_cast<CVLobbyBinding*>(LobbyBinding::GetInstance());
}

void CVLobbyBinding::ApplyAccessKey()
{
    // Refused (with a message) when longer than the kit's buffer; never cut, never logged.
    AccessKey::Set(m_settings.GetProduction().GetFirstCredential().CStr());
}

void CVLobbyBinding::SetConnectionSettings(const SandboxConnectionInfo& settings)
{
    // The copy comes first because ApplyAccessKey reads m_settings; the other way round the kit
    // would keep the previous key.
    m_settings = settings;
    ApplyAccessKey();
}

String CVLobbyBinding::GetErrorString(const Result& result)
{
    String text;
    FormatErrorCode(text, "Convene Error ", result.GetReturnCode());
    return text;
}

bool CVLobbyBinding::IsConnectionError(const Result& result)
{
    const uint32_t code = result.GetReturnCode();
    // Exactly two codes count, compared whole: 0x80030001 and 0x80050002 give true, while another
    // failure such as 0x80030002 gives false.
    return code == ConnectionFailure || code == TransportConnectionFailure;
}

void CVLobbyBinding::AbortConnections()
{
    // One hold of the core lock covers the login test, the reading of the end points and both
    // faults. Nothing here clears the credentials or the clients; that remains the work of a
    // logout.
    ScopedCS hold(Core::GetCoreLock());
    if (!m_player.IsLoggedIn())
        return;
    const Credentials* credentials = m_player.GetBackEndServices().GetCredentials();
    if (credentials == nullptr)
        return;
    EndPoint* secure = credentials->GetSecureEndPoint();
    EndPoint* special = credentials->GetSpecialEndPoint();
    if (secure != nullptr)
        secure->SignalFault(AbortReason, true);
    // Both names may refer to one end point; the comparison keeps it from being signalled twice.
    if (special != nullptr && special != secure)
        special->SignalFault(AbortReason, true);
}

namespace
{
// The binding's game protocol client and the current key, or null while logged out.
EmbrinProtocolClient* FindStatistics(CVLobbyBinding*& binding, uint32_t& key)
{
    // The binding is written even when it is null, but the key only when there is a binding, which
    // is why callers start it at 0. A null binding always comes with a null client, so callers
    // test the client alone.
    binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr)
        return nullptr;
    key = binding->GetOwnLeaderboard().GetCurrentKey();
    // The player context makes this client when a login completes and sets it to null again at
    // logout; that null is what turns the statistics calls into a plain false.
    return binding->GetPlayerContext()->GetGameProtocolClient();
}
}  // namespace

bool CVLobbyBinding::StatsCall6(ProtocolCallContext* context, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    uint32_t key = 0;
    EmbrinProtocolClient* client = FindStatistics(binding, key);
    // False can also come from the client's own call, so it does not by itself mean that the
    // player is logged out.
    return client != nullptr && client->CallGetFriendsStats(context, key, output);
}

bool CVLobbyBinding::StatsCall7(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    uint32_t key = 0;
    EmbrinProtocolClient* client = FindStatistics(binding, key);
    return client != nullptr && client->CallGetOwnStats(context, key, range, output);
}

bool CVLobbyBinding::StatsCall8(ProtocolCallContext* context, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    uint32_t key = 0;
    EmbrinProtocolClient* client = FindStatistics(binding, key);
    // The client test must stay on the left: it also proves the binding non-null before the right
    // side uses it. Without a current game the gathering id sent is 0; the call is still made.
    return client != nullptr &&
           client->CallGetParticipantsStats(context, key, binding->GetGameContext()->GetGatheringId(), output);
}

bool CVLobbyBinding::StatsCall9(ProtocolCallContext* context, const StatisticsIdList& ids, const ResultRange& range,
                                StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    uint32_t key = 0;
    EmbrinProtocolClient* client = FindStatistics(binding, key);
    return client != nullptr && client->CallGetPlayersStats(context, key, ids, range, output);
}

bool CVLobbyBinding::StatsCall17(ProtocolCallContext* context, const ResultRange& range, StatisticsOutput* output)
{
    CVLobbyBinding* binding;
    uint32_t key = 0;
    EmbrinProtocolClient* client = FindStatistics(binding, key);
    return client != nullptr && client->CallGetLeaderboardStats(context, key, range, output);
}
}  // namespace Ostrel
