#include "kit/ClientUI/States/GameDebriefingState.h"

#include <cstdio>

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/Convene/StatsTableHelper.h"
#include "kit/ClientUI/States/CreatingGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/PlayAgainJoinState.h"
#include "kit/ClientUI/States/WaitingForPlayersState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
constexpr uint32_t ParticipationPolicyPlayAgain = 99;
constexpr uint32_t PlayAgainFlag = 0x10;

String Score(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%-5.0f", double(value));
    return String(text);
}

CVLobbyBinding* Binding()
{
    return CVLobbyBinding::GetInstance();
}

class TableEmptyStatus : public UIStatusCallbackBase
{
public:
    explicit TableEmptyStatus(const UIPage* page) : m_page(page) {}
    UIStatusCallbackBase* Clone() const override { return new TableEmptyStatus(m_page); }
    int32_t GetStatus() override { return m_page->GetTable().GetRows().empty() ? 1 : 0; }

private:
    const UIPage* m_page;
};
}  // namespace

void GameDebriefingState::BuildPage()
{
    CVLobbyBinding* binding = Binding();
    if (binding == nullptr)
        return;
    CVGameContext* game = binding->GetGameContext();
    game->AddResultsListener(this);
    if (game->HasResults())
    {
        OnStatsProcessed();
        return;
    }
    UIPage* page = CurrentPage();
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Name, 0));
    page->AddTableHeaderCell(new UITableHeaderCell(UITableHeaderID::Score, 0));
    EmbrinStatsList participants;
    game->GetParticipantsStats(participants);
    for (const EmbrinStats& participant : participants)
    {
        if (!participant.HasValues())
            continue;
        UITableRow* row = new UITableRow(2, new PlayerRowStatusCallback(participant.principalId));
        row->GetCell(0) = ColumnText(*page, 0, participant.name);
        row->GetCell(1) = Score(participant.values.front());
        row->userData = participant.principalId;
        page->AddTableRow(row);
    }
    RestoreTableSelection();
    AddDebriefActions(*page);
}

void GameDebriefingState::OnStatsProcessed()
{
    CVLobbyBinding* binding = Binding();
    UIFlow* flow = Flow();
    if (binding == nullptr || flow == nullptr)
        return;
    CVGameContext* game = binding->GetGameContext();
    UIPage* page = flow->NewPage(GetPageId());
    AddDebriefActions(*page);
    StatsTableHelper table;
    table.AddHeaders(*page);
    if (const EmbrinStatsList* results = game->GetResults())
        for (const EmbrinStats& entry : *results)
        {
            EmbrinStats stats;
            if (game->GetParticipantStats(entry.principalId, &stats))
                table.AddDebriefRow(*page, stats, entry);
        }
    RestoreTableSelection();
}

void GameDebriefingState::AddDebriefActions(UIPage& page)
{
    page.AddAction(new UIAction(new UICallback<GameDebriefingState>(this, &GameDebriefingState::LeaveDebriefing),
                                UIActionID::Quit, UIAction::Backward, nullptr));
    page.AddAction(new UIAction(new UICallback<GameDebriefingState>(this, &GameDebriefingState::SelectParticipant),
                                UIActionID::Select, UIAction::Forward, new TableEmptyStatus(&page)));
    page.AddAction(new UIAction(new UICallback<GameDebriefingState>(this, &GameDebriefingState::PlayAgain),
                                UIActionID::PlayAgain, UIAction::Third, nullptr));
}

uint32_t GameDebriefingState::LeaveDebriefing()
{
    if (CVLobbyBinding* binding = Binding())
        binding->GetGameContext()->DeleteData();
    return MultiplayerState::Id;
}

uint32_t GameDebriefingState::SelectParticipant()
{
    UIPage* page = CurrentPage();
    return page != nullptr ? WaitingForPlayersState::SelectOtherPlayer(*page) : UINoTransition;
}

uint32_t GameDebriefingState::PlayAgain()
{
    CVLobbyBinding* binding = Binding();
    if (binding == nullptr)
        return UINoTransition;
    EmbrinProtocolClient* protocol = binding->GetPlayerContext()->GetGameProtocolClient();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<GameDebriefingState>(this, &GameDebriefingState::OnNextHostKnown), new UIStateErrorCallback(this));
    m_nextHost = 0;
    if (protocol == nullptr ||
        !protocol->CallGetNextGameCreator(context, binding->GetGameContext()->GetGatheringId(), &m_nextHost))
        return OnError();
    return UINoTransition;
}

uint32_t GameDebriefingState::OnNextHostKnown()
{
    CVLobbyBinding* binding = Binding();
    if (binding == nullptr)
        return UINoTransition;
    CVGameContext* game = binding->GetGameContext();
    EmbrinGame* current = game->GetEmbrinGame();
    m_marked = MarkDescription(current != nullptr ? current->GetDescription() : String(""), game->GetGatheringId());
    if (current == nullptr || m_nextHost != binding->GetPlayerContext()->GetPrincipalId())
    {
        game->DeleteData();
        return PlayAgainJoinState::Id;
    }
    EmbrinGame next(*current);
    next.Gathering::Reset();
    next.SetParticipationPolicy(ParticipationPolicyPlayAgain, 0);
    next.m_flags |= PlayAgainFlag;
    next.SetDescription(m_marked);
    next.m_publicParticipants = 0;
    next.m_privateParticipants = 0;
    next.m_secondFlag = true;
    game->DeleteData();
    game->CreateGame(next);
    return CreatingGameState::Id;
}

void GameDebriefingState::OnLeave()
{
    CVLobbyBinding* binding = Binding();
    if (binding == nullptr)
        return;
    binding->GetGameContext()->RemoveResultsListener(this);
    UIState* next = Flow()->GetNextState();
    WaitingForPlayersState::HandOverSelectedPlayer(CurrentPage(), next);
    if (next != nullptr && next->GetId() == PlayAgainJoinState::Id)
        static_cast<PlayAgainJoinState*>(next)->SetDescription(m_marked);
}

void GameDebriefingState::BuildErrorPage(UIPage& page)
{
    if (CVLobbyBinding* binding = Binding())
        binding->GetGameContext()->DeleteData();
    page.AddText(new UIText(UITextID::ErrPlayAgain));
    page.AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}
}  // namespace Ostrel
