// The quick-match search, found-game, browse form and browse results pages without a back end:
// the found games and host URLs a search answers are put in place, the hosts' round trips come
// from a stand-in engine. The fastest answering game is offered and Search Again walks the rest;
// a silent host is never offered and sorts last in the results; a game without host URLs gets no
// row; answers of any shape (empty holders, id 0, a game listed twice) stay sound; the probe of
// a state left writes nothing and moves nothing; the error pages and their ways out.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/States/BrowseMatchesResultState.h"
#include "kit/ClientUI/States/BrowseMatchesState.h"
#include "kit/ClientUI/States/FoundGameState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/StreamSettings.h"

namespace kitUISearchStatesTest
{
using namespace Ostrel;

constexpr uint32_t NoAnswer = ProbeResult::NoPingTime;

std::string Str(const String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

// Host round trips by address; nothing is answered until `open`.
class FakeEngine : public NATTraversalEngine
{
public:
    bool AddProbe(const StationURL& url) override { return url.GetCVConnectionID() != 0; }
    uint32_t GetPingTime(const StationURL& url) const override
    {
        auto found = times.find(Str(url.GetAddress()));
        return open && found != times.end() ? found->second : NoPingTime;
    }
    bool GetTranslatedURL(const StationURL&, StationURL*) const override { return false; }
    std::map<std::string, uint32_t> times;
    bool open = true;
};

// Game `id`'s host is at 127.0.0.<id>.
std::string HostURL(uint32_t id)
{
    return "prudp:/address=127.0.0." + std::to_string(id) + ";port=6000;CVCID=" + std::to_string(id + 100);
}

GatheringHolder Game(uint32_t id, const char* description, uint32_t weather = 0)
{
    EmbrinGame* game = new EmbrinGame();
    game->SetID(id);
    game->SetDescription(description);
    game->m_publicSlots = 3;
    game->m_privateSlots = 0;
    game->m_publicParticipants = 1;
    game->SetAttribCount(2);
    game->SetAttribByID(1100, weather);
    return GatheringHolder(game);
}

GatheringURLs Hosts(uint32_t id, bool withURL = true)
{
    GatheringURLs record;
    record.m_gatheringId = id;
    if (withURL)
        record.m_urls.push_back(StationURL(HostURL(id).c_str()));
    return record;
}

ProbeResult Probe(uint32_t id, uint32_t time)
{
    ProbeResult probe;
    probe.gatheringId = id;
    probe.pingTime = time;
    return probe;
}

class KitUISearchStates : public ::testing::Test
{
protected:
    void TearDown() override { AccessKey::Set(savedKey.c_str()); }
    UIFlow& Flow() { return *embrin.GetFlow(); }
    UIPage& Page() { return *Flow().GetCurrentPage(); }
    bool Act(uint32_t action) { return Flow().ExecuteAction(action); }
    std::vector<uint32_t> TextIds()
    {
        std::vector<uint32_t> ids;
        for (const UIText* text : Page().GetTexts())
            ids.push_back(text->GetId());
        return ids;
    }
    std::string TextOf(uint32_t id)
    {
        for (const UIText* text : Page().GetTexts())
            if (text->GetId() == id)
                return Str(text->GetParameter());
        return "<none>";
    }
    // Each action on the page: id, kind, enabled, and the target of a change-state action.
    struct Shown
    {
        uint32_t id;
        uint32_t kind;
        bool enabled;
        uint32_t target;
        bool operator==(const Shown& o) const
        {
            return id == o.id && kind == o.kind && enabled == o.enabled && target == o.target;
        }
    };
    std::vector<Shown> Actions()
    {
        Page().Update();
        std::vector<Shown> shown;
        for (const UIAction* action : Page().GetActions())
        {
            const auto* change = dynamic_cast<const UIChangeStateAction*>(action);
            shown.push_back({action->GetId(), action->GetKind(), action->IsEnabled(),
                             change != nullptr ? change->GetTarget() : UINoTransition});
        }
        return shown;
    }
    std::vector<std::vector<std::string>> Rows()
    {
        std::vector<std::vector<std::string>> rows;
        for (const UITableRow* row : Page().GetTable().GetRows())
        {
            std::vector<std::string> cells;
            for (const String& cell : row->GetCells())
                cells.push_back(Str(cell));
            rows.push_back(cells);
        }
        return rows;
    }
    std::vector<uint32_t> Headers()
    {
        std::vector<uint32_t> ids;
        for (const UITableHeaderCell* cell : Page().GetTable().GetHeaderCells())
            ids.push_back(cell->GetId());
        return ids;
    }
    // One custom attribute, 1100 "Weather", values 1 "Yes" and 2 "No".
    void AddWeather()
    {
        UIEnumField* weather = new UIEnumField(1100);
        weather->AddValue(1, UITextID::Yes);
        weather->AddValue(2, UITextID::No);
        ASSERT_TRUE(Flow().GetCustomization().AddEnumField("Weather", weather));
    }
    // Frames (bounded, about 10 s) until the flow leaves the state and no call runs.
    uint32_t WaitLeaving(uint32_t state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            {
                ScopedCS hold(Core::GetCoreLock());
                if (Flow().GetCurrentStateId() != state && !Flow().IsCallInProgress())
                    return Flow().GetCurrentStateId();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return UINoTransition;
    }
    FoundGameState& Found() { return *static_cast<FoundGameState*>(Flow().FindState(29)); }
    SearchingGamesState& Searching() { return *static_cast<SearchingGamesState*>(Flow().FindState(28)); }
    BrowseMatchesResultState& Results() { return *static_cast<BrowseMatchesResultState*>(Flow().FindState(11)); }

    std::string savedKey = AccessKey::Get().CStr();
    Embrin embrin{"127.0.0.1", 1, "hangar-key", "ground-crew-secret"};
};

TEST_F(KitUISearchStates, FoundGameOffersByProbeAndSearchAgainWalksTheRest)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> games;
        std::vector<std::pair<uint32_t, uint32_t>> probes;
        // The game offered on each entry (0: "No game found"), then the state Search Again leads to.
        std::vector<uint32_t> offers;
        uint32_t last;
    };
    const Case cases[] = {
        {"P 120, Q never, R 45", {1, 2, 3}, {{1, 120}, {2, NoAnswer}, {3, 45}}, {3, 1, 0, 0, 0}, 29},
        {"one game", {7}, {{7, 30}}, {7}, 28},
        {"only a silent game", {7}, {{7, NoAnswer}}, {0, 0}, 29},
        {"no game", {}, {}, {0}, 28},
        {"a probe without its game", {5}, {{9, 10}, {5, 20}}, {5}, 28},
        {"equal times keep the search's order", {4, 6}, {{6, 50}, {4, 50}}, {6, 4}, 28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GatheringList games;
        for (uint32_t id : c.games)
            games.push_back(Game(id, ("Sortie " + std::to_string(id)).c_str()));
        ProbeResultList probes;
        for (const auto& p : c.probes)
            probes.push_back(Probe(p.first, p.second));
        Flow().ChangeState(6);
        Found().SetResults(games, true, probes);
        EXPECT_TRUE(games.empty());
        Flow().ChangeState(29);
        for (size_t step = 0; step < c.offers.size(); ++step)
        {
            SCOPED_TRACE(step);
            ASSERT_EQ(Flow().GetCurrentStateId(), 29u);
            const uint32_t offer = c.offers[step];
            EXPECT_EQ(Found().GetChosenGame(), offer);
            if (offer == 0)
            {
                EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::NoGameFound}));
                EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::Create, 4, true, 9},
                                                         {UIActionID::SearchAgain, 3, true, UINoTransition},
                                                         {UIActionID::Back, 2, true, 6}}));
            }
            else
            {
                EXPECT_EQ(TextOf(UITextID::Description), "Sortie " + std::to_string(offer));
                uint32_t time = 0;
                for (const auto& p : c.probes)
                    if (p.first == offer)
                        time = p.second;
                EXPECT_EQ(TextOf(6063), std::to_string(time));
                EXPECT_EQ(TextOf(UITextID::Players), "2/4");
                EXPECT_EQ(TextOf(UITextID::Ranking), "<none>");
                EXPECT_EQ(TextOf(UITextID::AvgRating), "<none>");
                EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::Join, 1, true, UINoTransition},
                                                         {UIActionID::SearchAgain, 3, true, UINoTransition},
                                                         {UIActionID::Back, 2, true, 6}}));
            }
            ASSERT_TRUE(Act(UIActionID::SearchAgain));
        }
        EXPECT_EQ(Flow().GetCurrentStateId(), c.last);
        // A new search looks for the same kind of game.
        if (c.last == 28)
        {
            EXPECT_TRUE(Searching().IsRanked());
        }
    }
}

TEST_F(KitUISearchStates, FoundGameAnswersOfAnyShape)
{
    // Empty holders, a game of id 0 with a probe of id 0, a plain gathering: nothing read from
    // an empty holder, id 0 never offered, Search Again always moves on.
    GatheringList games;
    games.emplace_back();
    games.push_back(Game(0, "Nothing"));
    Gathering* plain = new Gathering();
    plain->SetID(8);
    plain->SetDescription("Plain");
    games.emplace_back(plain);
    ProbeResultList probes{Probe(0, 1), Probe(8, 70), Probe(8, 20)};
    Flow().ChangeState(6);
    Found().SetResults(games, false, probes);
    Flow().ChangeState(29);
    EXPECT_EQ(Found().GetChosenGame(), 8u);
    EXPECT_EQ(TextOf(UITextID::Description), "Plain");
    EXPECT_EQ(TextOf(6063), "20");
    EXPECT_EQ(TextOf(UITextID::Players), "/");
    for (int i = 0; i < 10 && Flow().GetCurrentStateId() == 29; ++i)
        ASSERT_TRUE(Act(UIActionID::SearchAgain));
    EXPECT_EQ(Flow().GetCurrentStateId(), 28u);
    EXPECT_FALSE(Searching().IsRanked());
}

TEST_F(KitUISearchStates, FailurePagesAndTheirWaysOut)
{
    const struct
    {
        uint32_t code;
        uint32_t join;
        uint32_t quickMatch;
    } cases[] = {
        {0x80080003, UITextID::ErrMsgJoiningGameFull, UITextID::ErrMsgQuickMatchFull},
        {0x80030073, UITextID::ErrMsgJoiningGameVoid, UITextID::ErrMsgQuickMatchVoid},
        {0x80080006, UITextID::ErrMsgJoiningHostUnreachable, UITextID::ErrMsgQuickMatch},
        {0x80010001, UITextID::ErrMsgJoiningGame, UITextID::ErrMsgQuickMatch},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        UIState::SetLastCallResult(Result(c.code));
        UIPage* page = Flow().NewPage(4040);
        Found().BuildErrorPage(*page);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>({c.join}));
        EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::SearchAgain, 1, true, 28}, {UIActionID::Cancel, 2, true, 27}}));
        page = Flow().NewPage(4040);
        Searching().BuildErrorPage(*page);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>({c.quickMatch}));
        EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::Retry, 1, true, 27}, {UIActionID::Cancel, 2, true, 6}}));
        page = Flow().NewPage(4040);
        Results().BuildErrorPage(*page);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>({c.join}));
        EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::Next, 1, true, 11}}));
    }
    EXPECT_EQ(Str(UIElement::TextOf(UIActionID::SearchAgain)), "Search  Again");

    // Not logged in, the search cannot start: its failure on the page, with Retry and Cancel.
    Flow().ChangeState(28);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgQuickMatch}));
    EXPECT_EQ(Actions(), (std::vector<Shown>{{UIActionID::Cancel, 2, true, 27}, {UIActionID::Retry, 1, true, 27}}));
    // Nor the join of an offered game: the join failure's page.
    GatheringList games;
    games.push_back(Game(3, "Sweep"));
    ProbeResultList probes{Probe(3, 10)};
    // Leaving the search for the found game hands the search's (empty) results over.
    Found().SetResults(games, false, probes);
    Flow().ChangeState(29);
    EXPECT_EQ(Found().GetChosenGame(), 0u);
    Flow().ChangeState(6);
    games.push_back(Game(3, "Sweep"));
    Found().SetResults(games, false, probes);
    Flow().ChangeState(29);
    EXPECT_EQ(Found().GetChosenGame(), 3u);
    EXPECT_EQ(Flow().GetCurrentStateId(), 29u);
    EXPECT_FALSE(Flow().IsCallInProgress());
    ASSERT_TRUE(Act(UIActionID::Join));
    EXPECT_TRUE(Flow().GetCurrentStateId() == 37u || Flow().GetCurrentStateId() == 5u);
    // The join that did not start left no game data behind to refuse the next create or join.
    EXPECT_FALSE(embrin.GetLobbyBinding()->GetGameContext()->IsActive());
}

TEST_F(KitUISearchStates, QuickMatchProbesThenOffersTheFastest)
{
    FakeEngine engine;
    engine.times = {{"127.0.0.1", 120}, {"127.0.0.3", 45}};
    Searching().SetProbeEngine(&engine);
    const auto start = std::chrono::steady_clock::now();
    {
        ScopedCS hold(Core::GetCoreLock());
        Flow().ChangeState(28);
        // The search's answer: P, Q and R with their hosts, S without host URLs.
        for (uint32_t id : {1u, 2u, 3u, 4u})
            Searching().GetFoundGames().push_back(Game(id, ("Sortie " + std::to_string(id)).c_str()));
        for (uint32_t id : {1u, 2u, 3u})
            Searching().GetHostURLs().push_back(Hosts(id));
        EXPECT_EQ(Searching().OnSearchDone(), UINoTransition);
        EXPECT_TRUE(Searching().IsProbing());
    }
    // Q never answers: the probe ends at its time-out.
    ASSERT_EQ(WaitLeaving(28), 29u);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(HostProbe::Timeout - 100));
    ScopedCS hold(Core::GetCoreLock());
    std::vector<std::pair<uint32_t, uint32_t>> probes;
    for (const ProbeResult& p : Found().GetProbes())
        probes.emplace_back(p.gatheringId, p.pingTime);
    EXPECT_EQ(probes, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 45}, {1, 120}, {2, NoAnswer}}));
    EXPECT_EQ(Found().GetGames().size(), 4u);
    EXPECT_EQ(Found().GetChosenGame(), 3u);
    ASSERT_TRUE(Act(UIActionID::SearchAgain));
    EXPECT_EQ(Found().GetChosenGame(), 1u);
    ASSERT_TRUE(Act(UIActionID::SearchAgain));
    EXPECT_EQ(Found().GetChosenGame(), 0u);
    // The searching state's own copy was handed on: a changed copy leaves it alone.
    EXPECT_EQ(Searching().GetProbes().size(), 3u);
    Searching().SetProbeEngine(nullptr);
}

TEST_F(KitUISearchStates, AProbeOfAStateLeftWritesAndMovesNothing)
{
    FakeEngine engine;
    engine.times = {{"127.0.0.1", 20}};
    engine.open = false;
    Searching().SetProbeEngine(&engine);
    Results().SetProbeEngine(&engine);
    {
        ScopedCS hold(Core::GetCoreLock());
        Flow().ChangeState(28);
        Searching().GetFoundGames().push_back(Game(1, "Sweep"));
        Searching().GetHostURLs().push_back(Hosts(1));
        Searching().OnSearchDone();
        Flow().ChangeState(11);
        Results().GetFoundGames().push_back(Game(1, "Sweep"));
        Results().GetHostURLs().push_back(Hosts(1));
        Results().OnSearchDone();
        EXPECT_TRUE(Results().IsProbing());
        EXPECT_FALSE(Searching().IsProbing());
        Flow().ChangeState(6);
        EXPECT_FALSE(Results().IsProbing());
        engine.open = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ScopedCS hold(Core::GetCoreLock());
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
    EXPECT_EQ(Searching().GetProbes().front().pingTime, NoAnswer);
    EXPECT_EQ(Results().GetProbes().front().pingTime, NoAnswer);
    Searching().SetProbeEngine(nullptr);
    Results().SetProbeEngine(nullptr);
}

TEST_F(KitUISearchStates, BrowseResultsRowsAndRebuilds)
{
    AddWeather();
    // From the hub: every field on Any; Browse hands the form over.
    Flow().ChangeState(6);
    Flow().ChangeState(10);
    EXPECT_EQ(Page().GetFocus(), uint32_t(UIFieldID::Ranked));
    for (uint32_t field : {uint32_t(UIFieldID::Ranked), uint32_t(UIFieldID::GameMode), 1100u})
        EXPECT_EQ(Page().FindField(field)->GetIntValue(), -1) << field;
    ASSERT_TRUE(Page().SetFieldValue(UIFieldID::Ranked, "No"));
    ASSERT_TRUE(Page().SetFieldValue(1100, "Yes"));
    ASSERT_TRUE(Act(UIActionID::Browse));
    ASSERT_EQ(Flow().GetCurrentStateId(), 11u);
    EXPECT_EQ(Str(Results().GetSearch().m_rankedCriterion), "0");
    EXPECT_EQ(Str(Results().GetSearch().GetParam(1)), "1");
    // Not logged in: the search cannot start and ends as a failed one.
    EXPECT_FALSE(Results().HasTable());
    EXPECT_TRUE(Headers().empty());
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::NoGameFound}));
    const std::vector<Shown> noTable{{UIActionID::Join, 1, false, UINoTransition},
                                     {UIActionID::Refresh, 3, true, UINoTransition},
                                     {UIActionID::Create, 4, true, 9},
                                     {UIActionID::Back, 2, true, 10}};
    EXPECT_EQ(Actions(), noTable);
    ASSERT_TRUE(Act(UIActionID::Refresh));
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::NoGameFound}));

    // Results: fastest first, the silent host last with N/A, a game without host URLs and a
    // holder without a game get no row, a game listed twice one row.
    {
        ScopedCS hold(Core::GetCoreLock());
        GatheringList& games = Results().GetFoundGames();
        games.push_back(Game(1, "Slow", 2));
        games.push_back(Game(2, "Silent", 1));
        games.push_back(Game(3, "Fast", 9));
        games.push_back(Game(4, "No hosts"));
        games.emplace_back();
        Results().GetProbes().clear();
        for (const auto& p : {Probe(1, 120), Probe(2, NoAnswer), Probe(3, 45), Probe(1, 300), Probe(0, 1)})
            Results().GetProbes().push_back(p);
        EXPECT_EQ(Results().OnProbesDone(), UINoTransition);
    }
    EXPECT_TRUE(Results().HasTable());
    EXPECT_TRUE(TextIds().empty());
    EXPECT_EQ(Headers(), (std::vector<uint32_t>{UITableHeaderID::Description, UITableHeaderID::Ranked, 7014, 1100,
                                                UITableHeaderID::NbPlayers, UITableHeaderID::AvgRating,
                                                UITableHeaderID::GameMode}));
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"Fast", "No", "45", "", "2/4", "0", ""},
                                                             {"Slow", "No", "120", "No", "2/4", "0", ""},
                                                             {"Silent", "No", "N/A", "Yes", "2/4", "0", ""}}));
    std::vector<uint32_t> ids;
    for (const UITableRow* row : Page().GetTable().GetRows())
        ids.push_back(row->userData);
    EXPECT_EQ(ids, (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(Actions()[0], (Shown{UIActionID::Join, 1, true, UINoTransition}));
    // Join with no row selected stays.
    Page().GetTable().selectedRow = -1;
    ASSERT_TRUE(Act(UIActionID::Join));
    EXPECT_EQ(Flow().GetCurrentStateId(), 11u);
    EXPECT_EQ(Rows().size(), 3u);
    // The same results again: the table cleared and refilled, the header kept.
    {
        ScopedCS hold(Core::GetCoreLock());
        Results().OnProbesDone();
    }
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(Headers().size(), 7u);
    // An empty answer: the page without the table; then results again rebuild the header.
    {
        ScopedCS hold(Core::GetCoreLock());
        GatheringList kept;
        kept.splice(kept.end(), Results().GetFoundGames());
        Results().OnProbesDone();
        EXPECT_FALSE(Results().HasTable());
        EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::NoGameFound}));
        EXPECT_TRUE(Headers().empty());
        Results().GetFoundGames().splice(Results().GetFoundGames().end(), kept);
        Results().OnProbesDone();
        EXPECT_TRUE(Results().HasTable());
        EXPECT_EQ(Headers().size(), 7u);
        EXPECT_EQ(Rows().size(), 3u);
        EXPECT_TRUE(TextIds().empty());
    }
    // Joining a chosen row, not logged in: the join cannot start, the failure page.
    Page().GetTable().selectedRow = int32_t(Page().GetTable().GetRows().front()->GetId());
    ASSERT_TRUE(Act(UIActionID::Join));
    EXPECT_TRUE(Flow().GetCurrentStateId() == 37u || Flow().GetCurrentStateId() == 5u);

    // Back to the form from the results: ranked and weather as chosen, Game Mode on Any.
    Flow().ChangeState(11);
    ASSERT_TRUE(Act(UIActionID::Back));
    ASSERT_EQ(Flow().GetCurrentStateId(), 10u);
    EXPECT_EQ(Page().FindField(UIFieldID::Ranked)->GetIntValue(), 2);
    EXPECT_EQ(Page().FindField(1100)->GetIntValue(), 1);
    EXPECT_EQ(Page().FindField(UIFieldID::GameMode)->GetIntValue(), -1);
    // From the hub again: all Any.
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
    Flow().ChangeState(10);
    EXPECT_EQ(Page().FindField(UIFieldID::Ranked)->GetIntValue(), -1);
    EXPECT_EQ(Page().FindField(1100)->GetIntValue(), -1);
}
}  // namespace kitUISearchStatesTest
