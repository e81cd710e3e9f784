/*
 * Offers one found game per entry and keeps the remaining games and probes as members between
 * entries. BuildPage sorts the probes, OfferBestGame takes the first usable one and records its
 * game in m_chosenGame, and JoinGame and SkipGame act on that id. SkipGame shortens both lists and
 * then either re-enters this state or returns to the search. SetResults has to deliver the lists
 * before the first entry for there to be a game to offer.
 */
#include "kit/ClientUI/States/FoundGameState.h"

#include "kit/ClientUI/Foundation/UIText.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/Convene/HostProbe.h"
#include "kit/ClientUI/States/CreateMatchState.h"
#include "kit/ClientUI/States/JoiningGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/States/QuickMatchState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
namespace
{
// Skips empty holders and returns null when no game has the id. The pointer still belongs to its
// holder, so it is good only while that entry stays in the list.
const Gathering* FindFoundGame(const GatheringList& games, uint32_t id)
{
    for (const GatheringHolder& holder : games)
        if (holder.Get() != nullptr && holder.Get()->GetID() == id)
            return holder.Get();
    return nullptr;
}
}  // namespace

void FoundGameState::SetResults(GatheringList& games, bool ranked, const ProbeResultList& probes)
{
    // Passing the member list itself would otherwise clear the games before they could be moved.
    // The splice moves the list nodes without copying records and leaves the caller's list empty.
    if (&games != &m_games)
    {
        m_games.clear();
        m_games.splice(m_games.end(), games);
    }
    m_quickMatchRanked = ranked;
    if (&probes != &m_probes)
        m_probes = probes;
}

void FoundGameState::AddNoGame(UIPage& page)
{
    page.AddText(new UIText(UITextID::NoGameFound));
    page.AddAction(new UIChangeStateAction(UIActionID::Create, UIAction::Fourth, CreateMatchState::Id));
}

void FoundGameState::BuildPage()
{
    UIPage* page = CurrentPage();
    // Forgets the game of the previous entry, so that JoinGame does nothing unless this entry
    // offers one.
    m_chosenGame = 0;
    // Must come before OfferBestGame, which stops at the first usable probe. With answers of 80
    // for game 5 and 40 for game 7, game 7 is offered.
    HostProbe::Sort(m_probes);
    if (m_games.empty())
        AddNoGame(*page);
    else
        OfferBestGame(*page);
    page->AddAction(new UIAction(new UICallback<FoundGameState>(this, &FoundGameState::SkipGame),
                                 UIActionID::SearchAgain, UIAction::Third, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}

void FoundGameState::OfferBestGame(UIPage& page)
{
    for (const ProbeResult& probe : m_probes)
    {
        // Never answered, or no game (an id of 0 names none).
        if (probe.pingTime == ProbeResult::NoPingTime || probe.gatheringId == 0)
            continue;
        // A probe can name a game that is not in the list; it is passed over and the next one is
        // tried.
        const Gathering* game = FindFoundGame(m_games, probe.gatheringId);
        if (game == nullptr)
            continue;
        m_chosenGame = probe.gatheringId;
        const uint32_t attributes = CompetitionSharedPage::AttributeCount();
        CompetitionSharedTextList texts(page, attributes);
        texts.AddDescriptionText(game->GetDescription());
        GamePropertySelection selection(attributes);
        selection.SetAll(true);
        selection.Set(GamePropertySelection::Ranking, false);
        selection.Set(GamePropertySelection::AverageRating, false);
        // The description takes a pointer it may write through, hence the const_cast. The
        // dynamic_cast gives null for a gathering that is not an EmbrinGame.
        CVGameDescription description(dynamic_cast<EmbrinGame*>(const_cast<Gathering*>(game)));
        // Below all ones: at most 0x7FFFFFFF is shown as measured.
        texts.AddPingAndGameTexts(description, int32_t(probe.pingTime & 0x7FFFFFFFu), selection);
        page.AddAction(new UIAction(new UICallback<FoundGameState>(this, &FoundGameState::JoinGame), UIActionID::Join,
                                    UIAction::Forward, nullptr));
        return;
    }
    // Reached when there are games but none has a usable probe. The page then looks the same as
    // for an empty search, and m_chosenGame is still 0.
    AddNoGame(page);
}

uint32_t FoundGameState::JoinGame()
{
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (binding == nullptr || m_chosenGame == 0)
        return UINoTransition;
    ProtocolCallContext* context =
        CreateProtocolCallContext(new ChangeStateCallback(JoiningGameState::Id), new UIStateErrorCallback(this));
    // A join that does not start goes to OnError at once instead of waiting for a callback.
    return binding->GetGameContext()->JoinGame(m_chosenGame, context) ? UINoTransition : OnError();
}

uint32_t FoundGameState::SkipGame()
{
    // Erasing invalidates the iterator, so the loop must stop right after it. One probe is removed
    // per skip.
    for (auto it = m_probes.begin(); it != m_probes.end(); ++it)
        if (it->gatheringId == m_chosenGame)
        {
            m_probes.erase(it);
            break;
        }
    for (auto it = m_games.begin(); it != m_games.end(); ++it)
        if (it->Get() != nullptr ? it->Get()->GetID() == m_chosenGame : m_chosenGame == 0)
        {
            m_games.erase(it);
            break;
        }
    // Re-entering by Id runs BuildPage again, which offers the next game. With two games and two
    // probes, the first skip stays here and the second goes back to the search.
    return !m_probes.empty() && !m_games.empty() ? Id : SearchingGamesState::Id;
}

void FoundGameState::OnLeave()
{
    UIState* next = Flow()->GetNextState();
    if (next == nullptr || next->GetId() != SearchingGamesState::Id)
        return;
    // Hands the ranked choice back, so that the repeated search looks for the same kind of match.
    if (auto* search = dynamic_cast<SearchingGamesState*>(next))
        search->SetQuickMatchRanked(m_quickMatchRanked ? 1 : 0);
}

void FoundGameState::BuildErrorPage(UIPage& page)
{
    AddTextAndTwoActions(page, GetJoinErrorTextId(), UIActionID::SearchAgain, SearchingGamesState::Id,
                         UIActionID::Cancel, QuickMatchState::Id);
}
}  // namespace Ostrel
