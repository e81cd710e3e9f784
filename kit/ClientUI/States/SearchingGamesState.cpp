#include "kit/ClientUI/States/SearchingGamesState.h"

#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/States/FoundGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/QuickMatchState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/ResultRange.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void SearchingGamesState::BuildPage()
{
    UIPage* page = CurrentPage();
    page->AddText(new UIText(UITextID::SearchGames));
    page->AddAction(new UIChangeStateAction(UIActionID::Cancel, UIAction::Backward, QuickMatchState::Id));
    Search();
}

uint32_t SearchingGamesState::Search()
{
    m_probe.Cancel();
    ProtocolCallContext* context = CreateProtocolCallContext(
        new UICallback<SearchingGamesState>(this, &SearchingGamesState::OnSearchDone), new UIStateErrorCallback(this));
    m_games.clear();
    m_urls.clear();
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    EmbrinProtocolClient* client = binding != nullptr ? binding->GetPlayerContext()->GetGameProtocolClient() : nullptr;
    ResultRange range;
    range.m_offset = 0;
    range.m_size = RangeSize;
    if (client != nullptr &&
        client->CallQuickMatchSearch(context, m_ranked, SearchFirstValue, SearchSecondValue, range, &m_games, &m_urls))
        return UINoTransition;
    // The search cannot start: its failure on this page, not a wait for nothing.
    UIPage* page = CurrentPage();
    page->ClearTexts();
    page->AddText(new UIText(UITextID::ErrMsgQuickMatch));
    page->AddAction(new UIChangeStateAction(UIActionID::Retry, UIAction::Forward, QuickMatchState::Id));
    return UINoTransition;
}

uint32_t SearchingGamesState::OnSearchDone()
{
    CallContext* context =
        CreateCallContext(new ChangeStateCallback(FoundGameState::Id), new ChangeStateCallback(FoundGameState::Id));
    m_probes.clear();
    HostProbe::MakeEntries(m_urls, m_probes);
    return m_probe.Start(context, &m_probes) ? UINoTransition : FoundGameState::Id;
}

void SearchingGamesState::OnLeave()
{
    m_probe.Cancel();
    UIState* next = Flow()->GetNextState();
    if (next == nullptr || next->GetId() != FoundGameState::Id)
        return;
    if (auto* found = dynamic_cast<FoundGameState*>(next))
        found->SetResults(m_games, m_ranked, m_probes);
}

void SearchingGamesState::BuildErrorPage(UIPage& page)
{
    AddTextAndTwoActions(page, GetQuickMatchErrorTextId(), UIActionID::Retry, QuickMatchState::Id, UIActionID::Cancel,
                         MultiplayerState::Id);
}
}  // namespace Ostrel
