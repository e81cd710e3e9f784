// The game description helpers and the match and game-session states without a back end: the
// description texts (no game, the host counted, attribute 0 empty), the play-again marker, the
// search form's criteria both ways, the create page's ranked rule and the game it hands on, the
// pages under the game program's control, the play-again search's answers of any shape (an empty
// holder, a gathering that is not the game's record), its job cancelled on leaving, the found
// game offered by its host's round trip, the quick-match search handing its games on, and the
// browse form with its results.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/States/BrowseMatchesResultState.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/FoundGameState.h"
#include "kit/ClientUI/States/PlayAgainJoinState.h"
#include "kit/ClientUI/States/SearchingGamesState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Records/EmbrinGameSearch.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Transport/StreamSettings.h"

namespace
{
using namespace Ostrel;

std::string Str(const String& text)
{
    return text.IsNull() ? std::string() : std::string(text.CStr());
}

class KitUIGameStates : public ::testing::Test
{
protected:
    void TearDown() override { AccessKey::Set(savedKey.c_str()); }
    UIFlow& Flow() { return *embrin.GetFlow(); }
    UIPage& Page() { return *Flow().GetCurrentPage(); }
    CVGameContext& Game() { return *embrin.GetLobbyBinding()->GetGameContext(); }
    bool Act(uint32_t action) { return Flow().ExecuteAction(action); }
    std::vector<uint32_t> TextIds()
    {
        std::vector<uint32_t> ids;
        for (const UIText* text : Page().GetTexts())
            ids.push_back(text->GetId());
        return ids;
    }
    template <class T>
    T& State(uint32_t id)
    {
        return *static_cast<T*>(Flow().FindState(id));
    }
    // Two custom game attributes: 1100 with values 1..3, 1101 with 1..2.
    void AddAttributes()
    {
        UIEnumField* weather = new UIEnumField(1100);
        for (int32_t v = 1; v <= 3; ++v)
            weather->AddValue(v, UITextID::Yes);
        ASSERT_TRUE(Flow().GetCustomization().AddEnumField("Weather", weather));
        UIEnumField* season = new UIEnumField(1101);
        season->AddValue(1, UITextID::Yes);
        season->AddValue(2, UITextID::No);
        ASSERT_TRUE(Flow().GetCustomization().AddEnumField("Season", season));
    }
    uint32_t TargetOf(uint32_t action)
    {
        const auto* change = dynamic_cast<const UIChangeStateAction*>(Page().FindAction(action));
        return change != nullptr ? change->GetTarget() : 0;
    }
    uint32_t KindOf(uint32_t action)
    {
        const UIAction* found = Page().FindAction(action);
        return found != nullptr ? found->GetKind() : 0;
    }
    // Each text's id and parameter.
    std::vector<std::pair<uint32_t, std::string>> Shown()
    {
        std::vector<std::pair<uint32_t, std::string>> shown;
        for (const UIText* text : Page().GetTexts())
            shown.emplace_back(text->GetId(), Str(text->GetParameter()));
        return shown;
    }
    static EmbrinGame* Found(uint32_t id, const char* description)
    {
        EmbrinGame* game = new EmbrinGame();
        game->SetID(id);
        game->SetDescription(description);
        game->m_publicSlots = 3;
        return game;
    }
    static ProbeResult Probe(uint32_t gathering, uint32_t ping)
    {
        ProbeResult probe;
        probe.gatheringId = gathering;
        probe.pingTime = ping;
        return probe;
    }
    int32_t Value(uint32_t field)
    {
        const UIField* f = Page().FindField(field);
        return f != nullptr ? f->GetIntValue() : -99;
    }

    std::string savedKey = AccessKey::Get().CStr();
    Embrin embrin{"127.0.0.1", 1, "hangar-key", "ground-crew-secret"};
};

TEST_F(KitUIGameStates, DescriptionTexts)
{
    String text("x");
    CVGameDescription none(nullptr);
    for (auto get : {&GameDescription::GetPlayerCountText, &GameDescription::GetMaxPlayersText,
                     &GameDescription::GetRankedText, &GameDescription::GetRankingText,
                     &GameDescription::GetAverageRatingText})
    {
        text = "x";
        (none.*get)(text);
        EXPECT_EQ(Str(text), "");
    }

    EmbrinGame game;
    game.m_publicSlots = 3;
    game.m_privateSlots = 2;
    game.m_publicParticipants = 1;
    game.m_ranked = true;
    game.m_averageRating = 1450;
    game.SetAttribCount(2);
    game.SetAttribByID(1101, 7);
    CVGameDescription description(&game);
    description.GetMaxPlayersText(text);
    EXPECT_EQ(Str(text), "6");
    description.GetPlayerCountText(text);
    EXPECT_EQ(Str(text), "2");
    description.GetRankedText(text);
    EXPECT_EQ(Str(text), "Yes");
    description.GetAttribStrByID(text, 1100);
    EXPECT_EQ(Str(text), "");
    description.GetAttribStrByID(text, 1101);
    EXPECT_EQ(Str(text), "7");
    description.ApplyRankedRule();
    EXPECT_EQ(game.m_privateSlots, 0u);

    // The text list: players with the host, then ranked, game mode, average rating (ranking not
    // in the default selection).
    UIPage page(4038);
    CompetitionSharedTextList list(page, 0);
    list.AddGameTexts(description, list.GetSelection());
    std::vector<std::pair<uint32_t, std::string>> shown;
    for (const UIText* t : page.GetTexts())
        shown.emplace_back(t->GetId(), Str(t->GetParameter()));
    EXPECT_EQ(shown, (std::vector<std::pair<uint32_t, std::string>>{
                         {UITextID::Players, "2/4"}, {UITextID::Ranked, "Yes"}, {UITextID::GameMode, ""},
                         {UITextID::AvgRating, "1450"}}));
}

TEST(KitUIMarkDescription, OneMarkerPerGeneration)
{
    const struct
    {
        const char* description;
        const char* marked;
    } cases[] = {
        {"Channel sweep", "(77)Channel sweep"},
        {"(12)Channel sweep", "(77)Channel sweep"},
        {"(12)", "(77)(12)"},
        {"", "(77)"},
        {"(no close", "(77)(no close"},
        {"()x", "(77)x"},
        {"Sweep (12)", "(77)Sweep (12)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(MarkDescription(c.description, 77)), c.marked) << c.description;
}

TEST_F(KitUIGameStates, SearchFormCriteriaBothWays)
{
    AddAttributes();
    const struct
    {
        const char* ranked;
        const char* weather;
        int32_t rankedShown;
        int32_t weatherShown;
    } cases[] = {
        {"", "", -1, -1},
        {"1", "3", 1, 3},
        {"0", "2", 2, 2},
        // Not a ranked criterion: the field keeps the prototype's value.
        {"7", "", 0, -1},
    };
    const UIField* rankedPrototype = Flow().GetFieldPrototypes().Find(UIFieldID::Ranked);
    ASSERT_NE(rankedPrototype, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ranked);
        EmbrinGameSearch search;
        search.m_rankedCriterion = c.ranked;
        search.m_gameModeCriterion = "2";
        search.SetParamCount(2);
        search.SetParam(1, c.weather);
        CVGameSearchDescription criteria(&search);
        UIPage* page = Flow().NewPage(4009);
        BrowseMatchForm form(*page);
        form.WriteSearchFields(&criteria);
        const int32_t expectRanked = c.rankedShown == 0 ? rankedPrototype->GetIntValue() : c.rankedShown;
        EXPECT_EQ(Value(UIFieldID::Ranked), expectRanked);
        // The game mode shows Any whatever the criterion.
        EXPECT_EQ(Value(UIFieldID::GameMode), -1);
        EXPECT_EQ(Value(1100), c.weatherShown);
        EXPECT_EQ(Value(1101), -1);

        EmbrinGameSearch back;
        CVGameSearchDescription read(&back);
        form.ReadSearchFields(read);
        EXPECT_EQ(Str(back.m_gameModeCriterion), "");
        EXPECT_EQ(Str(back.GetParam(1)), c.weatherShown == -1 ? "" : std::to_string(c.weatherShown));
        EXPECT_EQ(Str(back.GetParam(2)), "");
        if (c.rankedShown != 0)
        {
            EXPECT_EQ(Str(back.m_rankedCriterion), c.rankedShown == 1 ? "1" : c.rankedShown == 2 ? "0" : "");
        }
    }
    // No previous search: every choice Any.
    UIPage* page = Flow().NewPage(4009);
    BrowseMatchForm(*page).AddSearchFields();
    EXPECT_EQ(Value(UIFieldID::Ranked), -1);
    EXPECT_EQ(Value(UIFieldID::GameMode), -1);
    EXPECT_EQ(Value(1100), -1);
    const UIField* ranked = page->FindField(UIFieldID::Ranked);
    ASSERT_EQ(ranked->GetKind(), int32_t(UIField::EnumKind));
    EXPECT_EQ(Str(static_cast<const UIEnumField*>(ranked)->GetValueText(-1)), "Any");
}

TEST_F(KitUIGameStates, CreatePageRankedRuleAndTheGameHandedOn)
{
    AddAttributes();
    *embrin.GetLobbyBinding()->GetPlayerContext()->GetPlayerName() = "Bader";
    Flow().ChangeState(9);
    ASSERT_EQ(Flow().GetCurrentStateId(), 9u);
    std::vector<uint32_t> ids;
    for (const UIField* field : Page().GetFields())
        ids.push_back(field->GetId());
    EXPECT_EQ(ids, std::vector<uint32_t>({1012, 1015, 1013, 1014, 1020, 1100, 1101}));
    EXPECT_EQ(Str(Page().GetFieldValue(UIFieldID::Description)), "Bader");

    // Ranked is the default choice: the private slots start at 0, locked; Unranked gives back
    // the prototype's value, and a value typed then comes back after Ranked and Unranked again.
    UIField* privateSlots = Page().FindField(UIFieldID::NbPrivate);
    UIField* ranked = Page().FindField(UIFieldID::Ranked);
    EXPECT_EQ(Str(privateSlots->GetFieldText()), "0");
    EXPECT_FALSE(privateSlots->IsEnabled());
    const struct
    {
        int32_t ranked;
        const char* typed;
        const char* shown;
        bool enabled;
    } moves[] = {
        {2, nullptr, "2", true},
        {2, "4", "4", true},
        {1, nullptr, "0", false},
        {1, nullptr, "0", false},
        {2, nullptr, "4", true},
    };
    for (const auto& m : moves)
    {
        SCOPED_TRACE(m.ranked);
        ASSERT_TRUE(ranked->SetIntValue(m.ranked));
        if (m.typed != nullptr)
        {
            ASSERT_TRUE(Page().SetFieldValue(UIFieldID::NbPrivate, m.typed));
        }
        Page().Update();
        EXPECT_EQ(Str(privateSlots->GetFieldText()), m.shown);
        EXPECT_EQ(privateSlots->IsEnabled(), m.enabled);
    }

    // Ranked chosen and the page not refreshed since: the game still gets no private slots.
    ASSERT_TRUE(Page().SetFieldValue(UIFieldID::NbPublic, "5"));
    ASSERT_TRUE(Page().FindField(UIFieldID::Ranked)->SetIntValue(1));
    ASSERT_TRUE(Page().FindField(1101)->SetIntValue(2));
    ASSERT_TRUE(Act(UIActionID::Create));
    EXPECT_EQ(Flow().GetCurrentStateId(), 20u);
    EmbrinGame* game = Game().GetEmbrinGame();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Str(game->GetDescription()), "Bader");
    EXPECT_TRUE(game->IsRanked());
    EXPECT_EQ(game->m_publicSlots, 5u);
    EXPECT_EQ(game->m_privateSlots, 0u);
    EXPECT_EQ(game->GetAttribCount(), 2u);
    EXPECT_EQ(game->GetAttribByID(1101), 2u);

    // The game failed: its error page, the data dropped, Cancel to the hub.
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(Page().GetId(), 4040u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgGameCreation}));
    EXPECT_FALSE(Game().IsActive());
    ASSERT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
}

TEST_F(KitUIGameStates, PagesUnderTheGamesControl)
{
    // A completion that cannot start is a failed one: the deletion page, OK to the hub.
    Flow().ChangeState(20);
    ASSERT_TRUE(Act(UIActionID::Success));
    EXPECT_EQ(Flow().GetCurrentStateId(), 22u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::DeleteGame}));
    ASSERT_TRUE(Act(UIActionID::Ok));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);

    Flow().ChangeState(21);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::JoinGameHidden}));
    ASSERT_TRUE(Act(UIActionID::Error));
    EXPECT_EQ(Flow().GetCurrentStateId(), 37u);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::ErrMsgJoiningGame}));
    ASSERT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
    Flow().ChangeState(21);
    ASSERT_TRUE(Act(UIActionID::Success));
    EXPECT_EQ(Flow().GetCurrentStateId(), 23u);
    // Leaving without a game: no end call to make, straight to the hub.
    ASSERT_TRUE(Act(UIActionID::Cancel));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
}

TEST_F(KitUIGameStates, PlayAgainAnswersOfAnyShape)
{
    PlayAgainJoinState* state = static_cast<PlayAgainJoinState*>(Flow().FindState(25));
    ScopedCS hold(Core::GetCoreLock());
    Flow().ChangeState(6);
    UIPage* page = Flow().NewPage(4038);
    // An empty holder first: nothing found yet.
    state->GetFoundGames().emplace_back();
    EXPECT_EQ(state->OnGamesFound(), UINoTransition);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>({UITextID::WaitingForHost}));
    EXPECT_EQ(state->GetFoundGatheringId(), 0u);
    // A plain gathering, not the game's own record: its id and description, the game texts empty.
    state->GetFoundGames().clear();
    Gathering* plain = new Gathering();
    plain->SetID(41);
    plain->SetDescription("(40)Sweep");
    state->GetFoundGames().emplace_back(plain);
    EXPECT_EQ(state->OnGamesFound(), UINoTransition);
    EXPECT_EQ(state->GetFoundGatheringId(), 41u);
    ASSERT_FALSE(page->GetTexts().empty());
    EXPECT_EQ(page->GetTexts().front()->GetId(), uint32_t(UITextID::Description));
    EXPECT_EQ(Str(page->GetTexts().front()->GetParameter()), "(40)Sweep");
    for (const UIText* text : page->GetTexts())
    {
        if (text->GetId() != UITextID::Description && text->GetId() != UITextID::Players)
        {
            EXPECT_EQ(Str(text->GetParameter()), "") << text->GetId();
        }
    }
}

TEST_F(KitUIGameStates, PlayAgainSearchJobEndsWithTheState)
{
    PlayAgainJoinState* state = static_cast<PlayAgainJoinState*>(Flow().FindState(25));
    state->SetDescription("(5)Sweep");
    {
        ScopedCS hold(Core::GetCoreLock());
        Flow().ChangeState(25);
        EXPECT_TRUE(state->HasCheckJob());
        const UIAction* join = Page().FindAction(UIActionID::Join);
        ASSERT_NE(join, nullptr);
        Page().Update();
        EXPECT_FALSE(join->IsEnabled());
    }
    // Not logged in, the job's first search cannot start: the play-again failure, the job gone.
    uint32_t current = 25;
    for (int i = 0; i < 3000 && current == 25; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ScopedCS hold(Core::GetCoreLock());
        current = Flow().GetCurrentStateId();
    }
    ScopedCS hold(Core::GetCoreLock());
    ASSERT_EQ(current, 37u);
    EXPECT_FALSE(state->HasCheckJob());
    ASSERT_EQ(Page().GetTexts().size(), 1u);
    const uint32_t text = Page().GetTexts().front()->GetId();
    EXPECT_TRUE(text == UITextID::ErrPlayAgain || text == UITextID::ErrPlayAgainFull || text == UITextID::ErrPlayAgainVoid);
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);
    EXPECT_EQ(state->GetFoundGatheringId(), 0u);
}
// Games P, Q and R whose hosts answered in 120 ms, never and 45 ms: R, then P, then "No game
// found" while Q stays (it is never offered), Search Again re-entering unchanged.
TEST_F(KitUIGameStates, FoundGameOffersTheNearestAnsweringHost)
{
    FoundGameState& found = State<FoundGameState>(29);
    GatheringList games;
    games.emplace_back(Found(21, "P"));
    games.emplace_back(Found(22, "Q"));
    games.emplace_back(Found(23, "R"));
    const ProbeResultList probes{Probe(21, 120), Probe(22, ProbeResult::NoPingTime), Probe(23, 45)};
    Flow().ChangeState(6);
    found.SetResults(games, true, probes);
    EXPECT_TRUE(games.empty());
    ASSERT_EQ(found.GetProbes().size(), 3u);
    Flow().ChangeState(29);
    EXPECT_EQ(found.GetChosenGame(), 23u);
    const std::vector<std::pair<uint32_t, std::string>> offered = Shown();
    ASSERT_EQ(offered.size(), 5u);
    EXPECT_EQ(offered[0], std::make_pair(uint32_t(UITextID::Description), std::string("R")));
    EXPECT_EQ(offered[1], std::make_pair(6063u, std::string("45")));
    EXPECT_EQ(offered[2].first, uint32_t(UITextID::Players));
    EXPECT_EQ(offered[3].first, uint32_t(UITextID::Ranked));
    EXPECT_EQ(offered[4].first, uint32_t(UITextID::GameMode));
    EXPECT_EQ(KindOf(UIActionID::Join), 1u);
    EXPECT_EQ(KindOf(UIActionID::SearchAgain), 3u);
    EXPECT_EQ(TargetOf(UIActionID::Back), 6u);

    ASSERT_TRUE(Act(UIActionID::SearchAgain));
    ASSERT_EQ(Flow().GetCurrentStateId(), 29u);
    EXPECT_EQ(found.GetChosenGame(), 21u);
    ASSERT_GE(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1], std::make_pair(6063u, std::string("120")));

    for (int press = 0; press < 3; ++press)
    {
        SCOPED_TRACE(press);
        ASSERT_TRUE(Act(UIActionID::SearchAgain));
        ASSERT_EQ(Flow().GetCurrentStateId(), 29u);
        EXPECT_EQ(found.GetChosenGame(), 0u);
        EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::NoGameFound});
        EXPECT_EQ(Page().FindAction(UIActionID::Join), nullptr);
        EXPECT_EQ(TargetOf(UIActionID::Create), 9u);
        EXPECT_EQ(KindOf(UIActionID::Create), 4u);
        EXPECT_EQ(found.GetGames().size(), 1u);
        EXPECT_EQ(found.GetProbes().size(), 1u);
    }
    ASSERT_TRUE(Act(UIActionID::Back));
    EXPECT_EQ(Flow().GetCurrentStateId(), 6u);

    // The only game, never answered: never offered.
    games.emplace_back(Found(31, "Silent"));
    found.SetResults(games, false, {Probe(31, ProbeResult::NoPingTime)});
    Flow().ChangeState(29);
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::NoGameFound});
    EXPECT_EQ(found.GetChosenGame(), 0u);

    // The only game skipped: a new search of the same kind (ranked).
    Flow().ChangeState(6);
    games.emplace_back(Found(41, "Alone"));
    found.SetResults(games, true, {Probe(41, 30)});
    Flow().ChangeState(29);
    EXPECT_EQ(found.GetChosenGame(), 41u);
    State<SearchingGamesState>(28).SetQuickMatchRanked(0);
    ASSERT_TRUE(Act(UIActionID::SearchAgain));
    ASSERT_EQ(Flow().GetCurrentStateId(), 28u);
    EXPECT_TRUE(State<SearchingGamesState>(28).IsRanked());
    EXPECT_TRUE(found.GetGames().empty());

    // A join that fails: its failure text, Search Again to a new search, Cancel to the form.
    Flow().ChangeState(6);
    games.emplace_back(Found(51, "Joinable"));
    found.SetResults(games, false, {Probe(51, 10)});
    Flow().ChangeState(29);
    ASSERT_TRUE(Act(UIActionID::Join));
    ASSERT_EQ(Flow().GetCurrentStateId(), 37u);
    ASSERT_EQ(TextIds().size(), 1u);
    EXPECT_GE(TextIds()[0], uint32_t(UITextID::ErrMsgJoiningGame));
    EXPECT_LE(TextIds()[0], uint32_t(UITextID::ErrMsgJoiningHostUnreachable));
    EXPECT_EQ(TargetOf(UIActionID::SearchAgain), 28u);
    EXPECT_EQ(TargetOf(UIActionID::Cancel), 27u);
    EXPECT_EQ(Str(UIElement::TextOf(UIActionID::SearchAgain)), "Search  Again");
}

// The quick-match search hands its games, ranked flag and probes to the found-game page.
TEST_F(KitUIGameStates, SearchHandsItsGamesToTheFoundGamePage)
{
    SearchingGamesState& search = State<SearchingGamesState>(28);
    search.SetQuickMatchRanked(1);
    Flow().ChangeState(28);
    // Not logged in: the search's failure on its page, Retry to the form.
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::ErrMsgQuickMatch});
    EXPECT_EQ(TargetOf(UIActionID::Retry), 27u);
    // One game without host URLs: nothing to probe, the probe's end moves to the found game (on
    // the kit scheduler).
    {
        ScopedCS hold(Core::GetCoreLock());
        search.GetFoundGames().emplace_back(Found(61, "Sweep"));
        EXPECT_EQ(search.OnSearchDone(), UINoTransition);
    }
    uint32_t current = 28;
    for (int i = 0; i < 3000 && current == 28; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ScopedCS hold(Core::GetCoreLock());
        current = Flow().GetCurrentStateId();
    }
    ScopedCS hold(Core::GetCoreLock());
    ASSERT_EQ(current, 29u);
    const FoundGameState& found = State<FoundGameState>(29);
    EXPECT_TRUE(found.IsQuickMatchRanked());
    ASSERT_EQ(found.GetGames().size(), 1u);
    EXPECT_TRUE(search.GetFoundGames().empty());
    // Without a probe the game is not offered.
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::NoGameFound});
}

// The browse form: every field on Any from the hub; back from the results, the ranked and
// attribute choices come back while Game Mode shows Any. The results: one row per probed game,
// nearest first, silent hosts "N/A" last, descriptions cut to their column.
TEST_F(KitUIGameStates, BrowseFormAndItsResults)
{
    AddAttributes();
    Flow().ChangeState(6);
    Flow().ChangeState(10);
    for (uint32_t field : {uint32_t(UIFieldID::Ranked), uint32_t(UIFieldID::GameMode), 1100u, 1101u})
        EXPECT_EQ(Value(field), -1) << field;
    EXPECT_EQ(TargetOf(UIActionID::Back), 6u);
    ASSERT_TRUE(Page().FindField(UIFieldID::Ranked)->SetIntValue(1));
    ASSERT_TRUE(Page().FindField(1100)->SetIntValue(3));
    ASSERT_TRUE(Page().FindField(1101)->SetIntValue(2));
    ASSERT_TRUE(Act(UIActionID::Browse));
    ASSERT_EQ(Flow().GetCurrentStateId(), 11u);
    BrowseMatchesResultState& results = State<BrowseMatchesResultState>(11);
    EXPECT_EQ(Str(results.GetSearch().m_rankedCriterion), "1");
    EXPECT_EQ(Str(results.GetSearch().GetParam(1)), "3");
    EXPECT_EQ(Str(results.GetSearch().GetParam(2)), "2");
    // The search cannot start: "No game found" with Refresh, Create and Back.
    EXPECT_EQ(TextIds(), std::vector<uint32_t>{UITextID::NoGameFound});
    EXPECT_NE(Page().FindAction(UIActionID::Refresh), nullptr);
    EXPECT_EQ(TargetOf(UIActionID::Create), 9u);
    EXPECT_EQ(TargetOf(UIActionID::Back), 10u);

    // Found: 71 silent, 72 answered twice (one row), 73 without host URLs (no row).
    results.GetFoundGames().emplace_back(Found(71, "Channel sweep at dawn"));
    results.GetFoundGames().emplace_back(Found(72, "Escort"));
    results.GetFoundGames().emplace_back(Found(73, "No host"));
    results.GetProbes() = {Probe(71, ProbeResult::NoPingTime), Probe(72, 50), Probe(72, 45)};
    EXPECT_EQ(results.OnProbesDone(), UINoTransition);
    EXPECT_TRUE(TextIds().empty());
    std::vector<std::pair<std::string, std::string>> rows;
    for (const UITableRow* row : Page().GetTable().GetRows())
        rows.emplace_back(Str(row->GetCells().at(0)), Str(row->GetCells().at(2)));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{{"Escort", "45"}, {"Channel swee", "N/A"}}));
    EXPECT_EQ(Page().GetTable().GetRows().front()->userData, 72u);

    ASSERT_TRUE(Act(UIActionID::Back));
    ASSERT_EQ(Flow().GetCurrentStateId(), 10u);
    EXPECT_EQ(Value(UIFieldID::Ranked), 1);
    EXPECT_EQ(Value(UIFieldID::GameMode), -1);
    EXPECT_EQ(Value(1100), 3);
    EXPECT_EQ(Value(1101), 2);
    // From the hub again: every field on Any.
    Flow().ChangeState(6);
    Flow().ChangeState(10);
    for (uint32_t field : {uint32_t(UIFieldID::Ranked), uint32_t(UIFieldID::GameMode), 1100u, 1101u})
        EXPECT_EQ(Value(field), -1) << field;
}
}  // namespace
