#include "kit/ClientUI/States/PlayAgainJoinState.h"

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/JoiningGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/Job.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Threads/Scheduler.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/MatchMakingClient.h"

namespace Ostrel
{
constexpr uint32_t FoundGamesRangeSize = 20;

class JobCheckOnGameSession : public PeriodicJob
{
public:
    explicit JobCheckOnGameSession(PlayAgainJoinState* state) : PeriodicJob("JobCheckOnGameSession"), m_state(state)
    {
        SetPeriod(PlayAgainJoinState::SearchPeriod);
    }
    void Execute() override
    {
        ScopedCS hold(Core::GetCoreLock());
        if (m_state != nullptr)
            m_state->CheckOnGameSession();
    }
    // Under the core lock: a run already dispatched finds no state.
    void Forget() { m_state = nullptr; }

private:
    PlayAgainJoinState* m_state;
};

namespace
{
class FoundStatus : public UIStatusCallbackBase
{
public:
    explicit FoundStatus(const PlayAgainJoinState* state) : m_state(state) {}
    UIStatusCallbackBase* Clone() const override { return new FoundStatus(m_state); }
    int32_t GetStatus() override { return m_state->GetFoundGatheringId() == 0 ? 1 : 0; }

private:
    const PlayAgainJoinState* m_state;
};
}  // namespace

PlayAgainJoinState::~PlayAgainJoinState()
{
    CancelJob();
}

void PlayAgainJoinState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddAction(new UIChangeStateAction(UIActionID::Cancel, UIAction::Backward, MultiplayerState::Id));
    page->AddAction(new UIAction(new UICallback<PlayAgainJoinState>(this, &PlayAgainJoinState::JoinFound),
                                 UIActionID::Join, UIAction::Forward, new FoundStatus(this)));
    CancelJob();
    Core* core = Core::GetInstance();
    Scheduler* scheduler = core != nullptr ? core->GetScheduler() : nullptr;
    if (scheduler == nullptr)
        return;
    m_job = new JobCheckOnGameSession(this);
    // The scheduler's reference is the first one; the state keeps another.
    m_job->AddRef();
    if (!scheduler->Queue(m_job))
    {
        m_job->Release();
        m_job->Release();
        m_job = nullptr;
    }
}

void PlayAgainJoinState::CancelJob()
{
    if (m_job == nullptr)
        return;
    m_job->Forget();
    m_job->Stop();
    m_job->Release();
    m_job = nullptr;
}

void PlayAgainJoinState::CheckOnGameSession()
{
    // The previous search is still out: this run is skipped, the next one comes.
    if (IsCallInProgress() || Flow() == nullptr || Flow()->GetCurrentState() != this)
        return;
    m_found.clear();
    m_foundId = 0;
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    MatchMakingClient* matchMaking = binding != nullptr ? binding->GetPlayerContext()->GetMatchMakingClient() : nullptr;
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<PlayAgainJoinState>(this, &PlayAgainJoinState::OnGamesFound), new UIStateErrorCallback(this));
    ResultRange range;
    range.m_offset = 0;
    range.m_size = FoundGamesRangeSize;
    if (matchMaking == nullptr || !matchMaking->FindByDescription(context, m_description, range, &m_found))
        Flow()->ChangeState(OnError());
}

uint32_t PlayAgainJoinState::OnGamesFound()
{
    UIPage* page = CurrentPage();
    if (page == nullptr)
        return UINoTransition;
    page->ClearTexts();
    if (m_found.empty() || m_found.front().Get() == nullptr)
    {
        page->AddText(new UIText(UITextID::WaitingForHost));
        return UINoTransition;
    }
    CancelJob();
    Gathering* first = m_found.front().Get();
    m_foundId = first->GetID();
    const uint32_t attributes = CompetitionSharedPage::AttributeCount();
    CompetitionSharedTextList texts(*page, attributes);
    texts.AddDescriptionText(first->GetDescription());
    GamePropertySelection selection(attributes);
    selection.SetAll(true);
    selection.Set(GamePropertySelection::Ranking, false);
    selection.Set(GamePropertySelection::AverageRating, false);
    CVGameDescription description(dynamic_cast<EmbrinGame*>(first));
    texts.AddGameTexts(description, selection);
    return UINoTransition;
}

uint32_t PlayAgainJoinState::JoinFound()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr || m_foundId == 0)
        return UINoTransition;
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(JoiningGameState::Id), new UIStateErrorCallback(this));
    CVGameContext* game = binding->GetGameContext();
    const bool hadGame = game->IsActive();
    if (game->JoinGame(m_foundId, context))
        return UINoTransition;
    // A join that did not start keeps its pending game data: dropped, or the next join is refused.
    if (!hadGame)
        game->DeleteData();
    return OnError();
}

void PlayAgainJoinState::OnLeave()
{
    CancelJob();
}

void PlayAgainJoinState::BuildErrorPage(UIPage& page)
{
    m_found.clear();
    m_foundId = 0;
    page.AddText(new UIText(GetPlayAgainErrorTextId()));
    page.AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}
}  // namespace Ostrel
