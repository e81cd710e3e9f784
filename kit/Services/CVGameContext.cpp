/*
 * Keeps the record of the one game the local player has created or joined and drives its service
 * calls from start to end. CreateData makes the record behind m_game, and DropRecord cancels the
 * calls that could still write into it before deleting it. Creation takes two steps, CreateGame
 * and then CompleteCreation, while a join sends its request at once and fills the record when the
 * reply arrives. Afterwards notifications update the owner, the participants and the results.
 * m_lock is held around work on the stats table, and the core lock around sending a join or
 * registration and hooking up its completion.
 */
#include "kit/Services/CVGameContext.h"

#include <cstring>

#include "kit/Calls/Core/CallContextRegister.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Platform.h"
#include "kit/Core/ProductInfo.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/Leaderboard.h"
#include "kit/Services/MatchMakingClient.h"
#include "kit/Transport/Security/Credentials.h"

namespace Ostrel
{
namespace
{
// The lobby binding's player context.
class BindingServices : public GameContextServices
{
public:
    EmbrinProtocolClient* GetGameProtocolClient() override
    {
        CVPlayerContext* player = Player();
        return player != nullptr ? player->GetGameProtocolClient() : nullptr;
    }
    MatchMakingClient* GetMatchMakingClient() override
    {
        CVPlayerContext* player = Player();
        return player != nullptr ? player->GetMatchMakingClient() : nullptr;
    }
    // 0 stands for having no player context.
    uint32_t GetPrincipalId() override
    {
        CVPlayerContext* player = Player();
        return player != nullptr ? player->GetPrincipalId() : 0;
    }
    String GetPlayerName() override
    {
        CVPlayerContext* player = Player();
        return player != nullptr ? *player->GetPlayerName() : String("");
    }
    uint32_t GetConnectionId() override
    {
        CVPlayerContext* player = Player();
        // The credentials are tested apart from the player, since a player context may exist
        // without them; both cases give 0.
        return player != nullptr && player->GetCredentials() != nullptr ? player->GetCredentials()->GetConnectionId()
                                                                          : 0;
    }
    Leaderboard* GetLeaderboard() override { return LobbyBinding::GetLeaderboard(); }
    // With no query set each state counts as not current, so a participant who leaves is then
    // marked as leaving rather than removed.
    bool IsFlowInState(uint32_t state) override { return flowState != nullptr && flowState(state); }

    CVGameContext::FlowStateQuery flowState = nullptr;

private:
    // Looked up again on every use instead of being stored, so a binding that appears or goes away
    // later is taken into account.
    static CVPlayerContext* Player()
    {
        CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
        return binding != nullptr ? binding->GetPlayerContext() : nullptr;
    }
};

// One object shared by all contexts that were given no services of their own, its flow state query
// included.
BindingServices s_bindingServices;

// A message is logged when the log's level is at or below this: level 4 lets it through, level 5
// does not.
constexpr int32_t ErrorLevel = 4;
// The product whose registration the game's calls tell the service of.
constexpr int32_t GameProductKey = 1;

// The text is passed as an argument to a fixed format, so a percent sign in it is not read as a
// conversion.
void LogError(const char* text)
{
    if (EventLog::GetLevel() <= ErrorLevel)
        EventLog::Log(ErrorLevel, "%s", text);
}

// A self-releasing context for the calls nothing waits for.
ProtocolCallContext* FireAndForget()
{
    ProtocolCallContext* context = new ProtocolCallContext();
    // The callers keep no pointer to the context, so without this flag nobody would free it after
    // the reply.
    context->SetFlag(CallContext::FlagReleaseOnCompletion);
    return context;
}

// A fire-and-forget call's context goes when the request was not sent.
bool Sent(ProtocolCallContext* context, bool sent)
{
    // A request that was not sent never completes, so the release flag would not act. The context
    // must not be used after a false return.
    if (!sent)
        context->Release();
    return sent;
}

// Leaves a call that is idle or finished as it is. When Cancel declines, the state is set
// directly, so the call does not stay in progress.
void CancelCall(ProtocolCallContext& call)
{
    if (call.GetState() == CallContext::CallInProgress && !call.Cancel(CallContext::CallCancelled))
        call.SetState(CallContext::CallCancelled);
}
}  // namespace

CVGameContext::CVGameContext() : m_services(&s_bindingServices) {}

CVGameContext::~CVGameContext()
{
    // The completion handlers hold this object's plain address, so a call still out has to be
    // cancelled before the object goes.
    DropRecord();
}

// Goes to the shared binding services, not to m_services: it affects every context on the default
// and none that was given other services.
void CVGameContext::SetFlowStateQuery(FlowStateQuery query)
{
    s_bindingServices.flowState = query;
}

void CVGameContext::SetServices(GameContextServices* services)
{
    // Null brings back the default, so m_services always points at something.
    m_services = services != nullptr ? services : &s_bindingServices;
}

// A game whose join is still pending counts as active here; methods that need the joined data test
// joinPending themselves. The operation name serves only the log line.
bool CVGameContext::Active(const char* operation) const
{
    if (m_game != nullptr)
        return true;
    if (EventLog::GetLevel() <= ErrorLevel)
        EventLog::Log(ErrorLevel, "CVGameContext::%s: Game is not active", operation);
    return false;
}

// Logs nothing when there is no game. During a pending join the record's game holds little more
// than the gathering id, so its ranking is not asked.
bool CVGameContext::IsRanked() const
{
    return m_game != nullptr && !m_game->joinPending && m_game->game.IsRanked();
}

uint32_t CVGameContext::GetGameMode() const
{
    // The 0 for no game cannot be told from a mode of 0 by the value alone.
    return Active("GetGameMode") ? m_game->game.GetGameMode() : 0;
}

uint32_t CVGameContext::GetAttribByID(uint32_t id) const
{
    return Active("GetAttribByID") ? m_game->game.GetAttribByID(id) : 0;
}

// Takes a position where GetAttribByID takes an id. The obsolete call is reported before the game
// is checked, so it shows up even with no game.
uint32_t CVGameContext::GetAttrib(uint32_t index) const
{
    ReportObsoleteCall("qUnsignedInt32 CVGameContext::GetAttrib(qUnsignedInt32 attribIndex) const",
                       "qUnsignedInt32 CVGameContext::GetAttribByID(UIElementID attribIndex) const");
    return Active("GetAttrib") ? m_game->game.GetAttrib(index) : 0;
}

const StationURLList& CVGameContext::GetHostURLs() const
{
    // The result is a reference, so the empty list has to outlive the call. A reference to the
    // record's own list is good only until the record is dropped.
    static const StationURLList none;
    return Active("GetHostURLs") ? m_game->hostURLs : none;
}

// A principal with no row is ignored and still gives true; false means only that there is no game.
// A null value is stored as 0.
bool CVGameContext::ReportStats(uint32_t principalId, const float* value, const FloatList& reported,
                                const FloatList& properties)
{
    if (!Active("ReportStats"))
        return false;
    ScopedCS hold(m_lock);
    const EmbrinStatsTable::iterator row = m_game->stats.find(principalId);
    if (row != m_game->stats.end())
        row->second.SetReport(value != nullptr ? *value : 0.0f, reported, properties);
    return true;
}

bool CVGameContext::ReportPlayTime(uint32_t playTime)
{
    if (!Active("ReportPlayTime"))
        return false;
    // Only stored here; Terminate sends it with the leave or end call.
    m_game->playTime = playTime;
    return true;
}

void CVGameContext::GetParticipantsIdList(EmbrinIdList& out) const
{
    // Cleared before the check, so without a game the caller gets an empty list and not its old
    // contents.
    out.clear();
    if (!Active("GetParticipantsIdList"))
        return;
    ScopedCS hold(m_lock);
    for (const EmbrinStatsTable::value_type& row : m_game->stats)
        out.push_back(row.first);
}

bool CVGameContext::ParticipationCall(bool open)
{
    if (!Active(open ? "OpenParticipation" : "CloseParticipation"))
        return false;
    if (!m_game->owner)
    {
        LogError(open ? "CVGameContext::OpenParticipation: Local station is not the game owner"
                      : "CVGameContext::CloseParticipation: This console is not the game owner");
        return false;
    }
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    if (client == nullptr)
        return false;
    // Created after all the checks, so the early returns have no context to release.
    ProtocolCallContext* context = FireAndForget();
    return Sent(context, open ? client->CallOpenParticipation(context, GetGatheringId())
                              : client->CallCloseParticipation(context, GetGatheringId()));
}

bool CVGameContext::CloseParticipation()
{
    return ParticipationCall(false);
}

bool CVGameContext::OpenParticipation()
{
    return ParticipationCall(true);
}

// Allows one game at a time: the old record must be dropped before another is made. The mode
// decides the starting state: Created gives owner true and joinPending false, Joined the reverse.
bool CVGameContext::CreateData(const EmbrinGame& game, uint32_t mode)
{
    if (m_game != nullptr)
    {
        LogError("CVGameContext::CreateData: Game data has already been created, we cannot create or join a new "
                 "game while still being active in another game");
        return false;
    }
    m_game = new GameRecord();
    m_game->game = game;
    m_game->mode = mode;
    m_game->owner = mode == Created;
    m_game->joinPending = mode == Joined;
    // Looked up once and kept, then sent with either the join or the registration.
    m_productFlag = ProductInfo::Find(GameProductKey) != nullptr;
    return true;
}

// Sends nothing. CompleteCreation registers the game, which leaves time to add local URLs in
// between.
bool CVGameContext::CreateGame(const EmbrinGame& game)
{
    return CreateData(game, Created);
}

bool CVGameContext::JoinGame(uint32_t gatheringId, ProtocolCallContext* context)
{
    return Join(gatheringId, context, false);
}

bool CVGameContext::JoinGameByInvitation(uint32_t gatheringId, ProtocolCallContext* context)
{
    return Join(gatheringId, context, true);
}

bool CVGameContext::Join(uint32_t gatheringId, ProtocolCallContext* context, bool byInvitation)
{
    EmbrinGame game;
    game.SetID(gatheringId);
    if (!CreateData(game, Joined))
        return false;
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    if (context == nullptr || client == nullptr)
        return false;
    // The reply is written straight into this record's participantURLTexts, joinedStats and
    // joinedGame, so the record must not be deleted while the call is out.
    GameRecord& record = *m_game;
    // The completion is added right after the send, under the core lock (no reply is read before
    // it): a request that was not sent leaves no callback behind.
    ScopedCS core(Core::GetCoreLock());
    if (!client->CallJoinGame(context, gatheringId, byInvitation, m_productFlag, &record.participantURLTexts,
                              &record.joinedStats, &record.joinedGame))
        return false;
    // The pointer lets the completion recognise its own call; the id lets DropRecord look the
    // context up without touching a pointer the caller may have freed.
    record.pendingCall = context;
    record.pendingCallId = context->GetCallId();
    context->AddCompletionHandler(&CVGameContext::OnJoinCompleted, uintptr_t(this), false, false);
    return true;
}

// Ignores a completion that no longer belongs to the current record, as when the game was dropped
// or another was started meanwhile.
void CVGameContext::OnJoinCompleted(CallContext* context, uintptr_t self)
{
    CVGameContext& game = *reinterpret_cast<CVGameContext*>(self);
    if (game.m_game == nullptr || game.m_game->pendingCall != context)
        return;
    // Cleared before the outcome is handled, so a DropRecord below does not try to cancel the call
    // that is just completing.
    game.m_game->pendingCall = nullptr;
    game.m_game->pendingCallId = 0;
    if (context->GetState() == CallContext::CallSuccess)
        game.GameJoinCompletionCallbackImpl();
    else
        game.DropRecord();
}

// Accepts UDP and PRUDP URLs that have both an address and a port; a URL with port 0 is refused
// even if the rest fits.
bool CVGameContext::IsPeerURL(const StationURL& url)
{
    const int32_t type = url.GetURLType();
    return url.IsValid() && (type == StationURL::UDP || type == StationURL::PRUDP) && !url.GetAddress().IsEmpty() &&
           url.GetPort() != 0;
}

// Turns the raw join reply into the record's working data: usable peer URLs, the participants and
// the game itself. The temporary lists are emptied as soon as they are used.
void CVGameContext::GameJoinCompletionCallbackImpl()
{
    if (!Active("GameJoinCompletionCallbackImpl"))
        return;
    GameRecord& record = *m_game;
    for (const String& text : record.participantURLTexts)
    {
        const StationURL url(text);
        if (IsPeerURL(url))
            record.hostURLs.push_back(url);
    }
    record.participantURLTexts.clear();
    ScopedCS hold(m_lock);
    for (const EmbrinStats& row : record.joinedStats)
        if (row.status == EmbrinStats::TakingPart)
            record.stats[row.principalId] = row;
    record.joinedStats.clear();
    if (!record.joinedGame.IsEmpty())
    {
        // The type test makes the cast valid. For any other gathering only the Gathering part is
        // assigned, and the game's own fields stay as Join created them.
        if (record.joinedGame->IsAKindOf(EmbrinGame::TypeName))
            record.game = static_cast<const EmbrinGame&>(*record.joinedGame.Get());
        else
            static_cast<Gathering&>(record.game) = *record.joinedGame.Get();
    }
    // Cleared last: until now IsRanked answers false and GetEmbrinGame null.
    record.joinPending = false;
}

// Second step of a creation, refused for a joined game. The local URLs are sent along, so
// RegisterLocalURL has to be called before this.
bool CVGameContext::CompleteCreation(ProtocolCallContext* context)
{
    if (!Active("CompleteCreation"))
        return false;
    if (m_game->mode != Created)
        return false;
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    if (context == nullptr || client == nullptr)
        return false;
    GameRecord& record = *m_game;
    // The policy and the flag are set on a copy, so the record's own game does not receive them.
    EmbrinGame* game = new EmbrinGame(record.game);
    game->SetParticipationPolicy(Gathering::GamePolicy, 0);
    game->m_flags |= Gathering::GameFlag;
    const uint32_t self = Services().GetPrincipalId();
    {
        ScopedCS hold(m_lock);
        // The local player is entered by hand, so the table has its row before the registration is
        // answered.
        record.stats[self] = EmbrinStats(self, Services().GetPlayerName(), EmbrinStats::TakingPart);
    }
    // The holder deletes the game once the request is written.
    GatheringHolder holder(game);
    // The new id is written directly into the record's game, so OnCreationCompleted has nothing to
    // copy on success.
    uint32_t* gatheringId = &record.game.m_id;
    // Held for the same reason as in Join: the handler must be in place before a reply can be
    // read.
    ScopedCS core(Core::GetCoreLock());
    if (!client->CallRegisterGame(context, holder, m_productFlag, record.localURLs, gatheringId))
        return false;
    record.pendingCall = context;
    record.pendingCallId = context->GetCallId();
    context->AddCompletionHandler(&CVGameContext::OnCreationCompleted, uintptr_t(this), false, false);
    return true;
}

// A failed registration drops the record, which frees the context for another create or join.
void CVGameContext::OnCreationCompleted(CallContext* context, uintptr_t self)
{
    CVGameContext& game = *reinterpret_cast<CVGameContext*>(self);
    if (game.m_game == nullptr || game.m_game->pendingCall != context)
        return;
    game.m_game->pendingCall = nullptr;
    game.m_game->pendingCallId = 0;
    if (context->GetState() != CallContext::CallSuccess)
        game.DropRecord();
}

void CVGameContext::RegisterLocalURL(const StationURL& url)
{
    if (!Active("RegisterLocalURL"))
        return;
    StationURL local(url);
    // The connection id is set on a copy; the caller's URL is not changed.
    local.SetCVConnectionID(int32_t(Services().GetConnectionId()));
    m_game->localURLs.push_back(local);
}

// Sends the URLs gathered by RegisterLocalURL. With none registered, or no client, it does nothing
// and reports nothing, as nobody waits for the outcome.
void CVGameContext::CompleteJoin()
{
    if (!Active("CompleteJoin") || m_game->localURLs.empty())
        return;
    MatchMakingClient* client = Services().GetMatchMakingClient();
    if (client == nullptr)
        return;
    ProtocolCallContext* context = FireAndForget();
    Sent(context, client->RegisterURLs(context, GetGatheringId(), m_game->localURLs));
}

bool CVGameContext::CancelJoin(ProtocolCallContext* context)
{
    if (!Active("CancelJoin"))
        return false;
    // The service is told only when there are both a client and a context; the record is dropped
    // either way. The gathering id has to be read before that drop.
    if (MatchMakingClient* client = Services().GetMatchMakingClient(); client != nullptr && context != nullptr)
        client->CancelParticipation(context, nullptr, GetGatheringId(), String(""));
    DropRecord();
    return true;
}

// Leaves or ends the game. An owner going before the end first asks for the ownership to move on.
// Then, if the game is not over and is unranked or has no stats, the player just leaves and the
// record goes. Otherwise the game is ended and the record stays, so that results can still arrive;
// DeleteData removes it. For example, a ranked game with stats reported takes the ending path even
// when gameOver is false.
bool CVGameContext::Terminate(ProtocolCallContext* context, bool gameOver)
{
    if (!Active("Terminate"))
        return false;
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    if (client == nullptr || context == nullptr)
        return false;
    // Both values are copied out so that nothing further on depends on the record for them.
    const uint32_t gathering = GetGatheringId();
    const uint32_t playTime = m_game->playTime;
    if (m_game->owner && !gameOver)
    {
        MatchMakingClient* matchMaking = Services().GetMatchMakingClient();
        if (matchMaking == nullptr)
            return false;
        ProtocolCallContext* migration = FireAndForget();
        // If the migration cannot be sent, the whole operation stops here with the record intact
        // and the caller's context unused.
        if (!Sent(migration, matchMaking->MigrateOwnership(migration, nullptr, gathering, PrincipalList())))
            return false;
    }
    const bool ranked = m_game->game.IsRanked();
    if (!gameOver && (!ranked || !SomeStatsReported()))
    {
        const bool sent = client->CallLeaveGame(context, gathering, playTime);
        // The leave call is not among those the record tracks, so dropping the record does not
        // cancel it.
        DropRecord();
        return sent;
    }
    if (!ranked)
        return client->CallEndGame(context, gathering, playTime);
    EmbrinStatsList reported;
    {
        ScopedCS hold(m_lock);
        for (const EmbrinStatsTable::value_type& row : m_game->stats)
            if (row.second.HasValues())
                reported.push_back(row.second);
    }
    Leaderboard* leaderboard = Services().GetLeaderboard();
    // With no leaderboard, or with everything selected, no list of values is needed; otherwise the
    // selection is sent along with the stats.
    if (leaderboard == nullptr || leaderboard->IsAllSelected())
        return client->CallEndRankedGame(context, gathering, playTime, reported);
    EmbrinIdList values(leaderboard->GetSelection().begin(), leaderboard->GetSelection().end());
    return client->CallEndRankedGameWithValues(context, gathering, playTime, reported, values);
}

// True even when there was no record to delete.
bool CVGameContext::DeleteData()
{
    DropRecord();
    return true;
}

void CVGameContext::DropRecord()
{
    GameRecord* record = m_game;
    if (record == nullptr)
        return;
    // Cleared before anything is cancelled: a completion handler run by the cancelling then finds
    // no game and returns, instead of working on a record about to be deleted.
    m_game = nullptr;
    // A join or registration still out would write into the record: its context is cancelled.
    if (record->pendingCallId != 0)
    {
        ScopedCS core(Core::GetCoreLock());
        CallContextRegister* calls = CallContextRegister::GetCurrent();
        // A call that the register no longer knows gives null and is passed over, as is one that
        // has already finished.
        if (CallContext* pending = calls != nullptr ? calls->Find(record->pendingCallId) : nullptr;
            pending != nullptr && pending->GetState() == CallContext::CallInProgress &&
            !pending->Cancel(CallContext::CallCancelled))
            pending->SetState(CallContext::CallCancelled);
    }
    // These two contexts are members of the record and are destroyed with it, so neither may still
    // be in progress at the delete.
    CancelCall(record->resultsCall);
    CancelCall(record->sessionHostCall);
    delete record;
}

// Needs a gathering id other than 0, so a created game must have been registered first. The record
// has a single context for this call, so a second request is refused while one is running.
bool CVGameContext::SetSelfAsSessionHost()
{
    if (m_game == nullptr || GetGatheringId() == 0)
    {
        LogError("CVGameContext::SetSelfAsSessionHost: Current gathering is an invalid gathering");
        return false;
    }
    if (m_game->sessionHostCall.GetState() == CallContext::CallInProgress)
    {
        if (EventLog::GetLevel() <= EventLog::Info)
            EventLog::Log(EventLog::Info, "CVGameContext::SetSelfAsSessionHost: Call in progress");
        return false;
    }
    MatchMakingClient* client = Services().GetMatchMakingClient();
    if (client == nullptr)
        return false;
    // A finished context has to be reset before it can carry another call; one that was never used
    // goes out as it is.
    if (m_game->sessionHostCall.IsFinished())
        m_game->sessionHostCall.Reset();
    return client->UpdateSessionHost(&m_game->sessionHostCall, GetGatheringId());
}

bool CVGameContext::ModifyCurrentGameAttribute(ProtocolCallContext* context, uint32_t id, uint32_t value)
{
    if (!Active("ModifyCurrentGameAttribute"))
        return false;
    if (!m_game->owner)
    {
        LogError("CVGameContext::ModifyCurrentGameAttribute: allowed by game owner only");
        return false;
    }
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    if (client == nullptr || context == nullptr)
        return false;
    // Turns the attribute's id into a number counted from 1: FirstAttributeId becomes 1 and the
    // next id 2. The id must not lie below FirstAttributeId, as the subtraction is unsigned.
    return client->CallModifyGameAttribute(context, GetGatheringId(), id - (EmbrinGame::FirstAttributeId - 1), value);
}

// Stricter than Active: a pending join also gives null, since the game's data has not arrived. The
// pointer leads into the record and ends with it.
EmbrinGame* CVGameContext::GetEmbrinGame()
{
    if (m_game == nullptr || m_game->joinPending)
    {
        LogError("CVGameContext::GetEmbrinGame: Game is not active");
        return nullptr;
    }
    return &m_game->game;
}

// Terminate uses this to choose between leaving a ranked game and ending it. An empty table counts
// as nothing reported.
bool CVGameContext::SomeStatsReported()
{
    if (!Active("SomeStatsReported"))
        return false;
    ScopedCS hold(m_lock);
    return !m_game->stats.empty() && m_game->stats.begin()->second.HasValues();
}

// Having no game is an ordinary false here and is not logged. A null out asks only whether the
// participant has a row.
bool CVGameContext::GetParticipantStats(uint32_t principalId, EmbrinStats* out)
{
    if (m_game == nullptr)
        return false;
    ScopedCS hold(m_lock);
    const EmbrinStatsTable::const_iterator row = m_game->stats.find(principalId);
    if (row == m_game->stats.end())
        return false;
    if (out != nullptr)
        *out = row->second;
    return true;
}

// Hands out copies made under the lock, so the caller can work on them while notifications change
// the table.
void CVGameContext::GetParticipantsStats(EmbrinStatsList& out)
{
    out.clear();
    if (m_game == nullptr)
        return;
    ScopedCS hold(m_lock);
    for (const EmbrinStatsTable::value_type& row : m_game->stats)
        out.push_back(row.second);
}

bool CVGameContext::HasResults()
{
    // While the call is running its reply may be filling the list, so results are not offered
    // until it ends.
    if (m_game == nullptr || m_game->resultsCall.GetState() == CallContext::CallInProgress)
        return false;
    ScopedCS hold(m_lock);
    return !m_game->results.empty();
}

EmbrinStatsList* CVGameContext::GetResults()
{
    // Points at the record's own list, not a copy: the next processed-results notification empties
    // it, and dropping the record destroys it.
    return HasResults() ? &m_game->results : nullptr;
}

void CVGameContext::ProcessNotificationEvent(const NotificationEvent& event)
{
    if (m_game == nullptr)
        return;
    switch (event.GetCategory())
    {
    case OwnershipChanged: OnOwnershipChange(event); break;
    case ParticipantChanged: OnParticipantProcessed(event); break;
    case ResultsProcessed: OnStatsProcessed(event); break;
    default: break;
    }
}

void CVGameContext::OnOwnershipChange(const NotificationEvent& event)
{
    if (!Active("OnOwnershipChange"))
        return;
    // Both ids must match: the gathering has to be this one and the new owner the local player.
    if (event.m_firstParameter == GetGatheringId() && event.m_secondParameter == Services().GetPrincipalId())
        m_game->owner = true;
}

void CVGameContext::OnParticipantProcessed(const NotificationEvent& event)
{
    // The parameters stand the other way round from the ownership event: the first is the player
    // and the second the gathering.
    if (!Active("OnParticipantProcessed") || event.m_secondParameter != GetGatheringId())
        return;
    {
        ScopedCS hold(m_lock);
        EmbrinStatsTable& stats = m_game->stats;
        const uint32_t player = event.m_firstParameter;
        const EmbrinStatsTable::iterator row = stats.find(player);
        switch (event.GetSubtype())
        {
        case 0:
            if (row != stats.end())
                stats.erase(row);
            break;
        case 1:
            if (row != stats.end())
            {
                // While the game still waits for players the row is simply removed. Later it is
                // kept and marked, so stats already reported for that player can still be sent at
                // the end.
                if (Services().IsFlowInState(WaitingForPlayersState))
                    stats.erase(row);
                else
                    row->second.status = EmbrinStats::Leaving;
            }
            break;
        case 2:
            if (row == stats.end())
                stats.emplace(player, EmbrinStats(player, event.m_text, EmbrinStats::TakingPart));
            else
                row->second.status = EmbrinStats::TakingPart;
            break;
        default: break;
        }
    }
    // Runs after the lock is released and over a copy of the list, so a listener may read the
    // stats or unregister itself from inside the call. An unknown subtype also gets here, with the
    // table unchanged.
    for (GameContextListener* listener : std::list<GameContextListener*>(m_participantListeners))
        listener->OnParticipantsChanged();
}

// Stays silent for a failed or cancelled request and for a context that is not the current
// record's resultsCall.
void CVGameContext::OnResultsCompleted(CallContext* context, uintptr_t self)
{
    CVGameContext& game = *reinterpret_cast<CVGameContext*>(self);
    if (context->GetState() != CallContext::CallSuccess || game.m_game == nullptr ||
        context != &game.m_game->resultsCall)
        return;
    for (GameContextListener* listener : std::list<GameContextListener*>(game.m_resultsListeners))
        listener->OnResultsChanged();
}

// Fetches the participants' results once the service has processed them. A newer notification
// replaces a request still running, since both would use the same context and the same list.
void CVGameContext::OnStatsProcessed(const NotificationEvent& event)
{
    if (!Active("OnStatsProcessed") || event.m_firstParameter != GetGatheringId())
        return;
    ProtocolCallContext& call = m_game->resultsCall;
    if (call.GetState() == CallContext::CallInProgress)
    {
        // Cancelled before the reset, so the context is not cleared under a running call.
        CancelCall(call);
        call.Reset();
    }
    else if (call.IsFinished())
        call.Reset();
    // Added before the send, so the completion cannot come too early for it.
    call.AddCompletionHandler(&CVGameContext::OnResultsCompleted, uintptr_t(this), false, true);
    // The ids are gathered into a local list under the lock, so the request itself goes out
    // without m_lock held.
    EmbrinIdList players;
    {
        ScopedCS hold(m_lock);
        m_game->results.clear();
        for (const EmbrinStatsTable::value_type& row : m_game->stats)
            players.push_back(row.first);
    }
    EmbrinProtocolClient* client = Services().GetGameProtocolClient();
    Leaderboard* leaderboard = Services().GetLeaderboard();
    if (client == nullptr)
        return;
    // Without a leaderboard the key is 0. The reply is written into the record's results, which is
    // why DropRecord cancels this call.
    client->CallGetPlayersStats(&call, leaderboard != nullptr ? leaderboard->GetCurrentKey() : 0, players,
                                ResultRange(0, ResultsRangeSize), &m_game->results);
}
}  // namespace Ostrel
