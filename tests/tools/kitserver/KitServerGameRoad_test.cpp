// One online game's pages against twkitserver on 127.0.0.1 (the client code is the real kit,
// Embrin's flow), driven as a host drives them: a match created from the hub (the description
// starts with the player's name), its creation completed by the game, the lobby, play, the end
// of the game and the debriefing, Play Again with this player as the next creator (a new game with
// the marked description), the play-again search as a joiner runs it (waiting, then found), and
// the lobby left for the hub with the game data gone. A ranked game's debriefing: the provisional
// scores of the participants that reported values, then the final table (the name, the new
// rating and the current leaderboard's properties from the processed results).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KV_FlowDriver.h"
#include "KV_PlayerTest.h"
#include "TW_KitServer.h"
#include "kit/ClientUI/Embrin.h"
#include "kit/ClientUI/States/PlayAgainJoinState.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"
#include "kit/Services/Leaderboard.h"
#include "kit/Services/LobbyBinding.h"

namespace kitGameRoadTest
{
using namespace Ostrel;
using kvPlayerTest::AccountsFixture;
using kvPlayerTest::kAccessKey;

class KitServerGameRoad : public kvPlayerTest::PlayerTest, protected kvFlowDriver::FlowDriver
{
protected:
    using FlowDriver::LogIn;
    static std::string Description(CVGameContext& game)
    {
        EmbrinGame* current = game.GetEmbrinGame();
        return current != nullptr && !current->GetDescription().IsNull() ? current->GetDescription().CStr() : "";
    }
};

TEST_F(KitServerGameRoad, CreatePlayDebriefAndPlayAgain)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
    UIFlow& flow = *embrin.GetFlow();
    CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), 6u);

    ASSERT_TRUE(Choose(flow, UIMenuItemID::CreateMatch));
    ASSERT_EQ(State(flow), 9u);
    EXPECT_EQ(Field(flow, UIFieldID::Description), "wingleader");
    ASSERT_TRUE(Type(flow, UIFieldID::Description, "Channel sweep"));
    ASSERT_TRUE(Act(flow, UIActionID::Create));
    ASSERT_EQ(State(flow), 20u);
    // The game program's session is up: it completes the creation.
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(Settle(flow, {20u}), 23u);
    const uint32_t first = Frame(flow, [&] { return game.GetGatheringId(); });
    EXPECT_NE(first, 0u);
    // The local player's own row cannot be chosen.
    EXPECT_EQ(Frame(flow, [&] { return flow.GetCurrentPage()->GetTable().GetRows().size(); }), 1u);
    EXPECT_TRUE(Frame(flow, [&] {
        for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
            if (row->IsSelectable())
                return false;
        return true;
    }));

    ASSERT_TRUE(Act(flow, UIActionID::StartGame));
    ASSERT_EQ(State(flow), 24u);
    // The player's score reported: the debriefing has its row (provisional or final), disabled.
    EXPECT_TRUE(Frame(flow, [&] {
        const float score = 7.0f;
        const uint32_t self = embrin.GetLobbyBinding()->GetPlayerContext()->GetPrincipalId();
        return game.ReportStats(self, &score, FloatList(), FloatList());
    }));
    ASSERT_TRUE(Act(flow, UIActionID::GameOver));
    ASSERT_EQ(Settle(flow, {24u}), 26u);
    EXPECT_EQ(Frame(flow, [&] {
        int rows = 0;
        for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
            rows += row->IsSelectable() ? 100 : 1;
        return rows;
    }), 1);

    // Play Again: this player creates the next game, marked with the finished game's id.
    ASSERT_TRUE(Act(flow, UIActionID::PlayAgain));
    ASSERT_EQ(Settle(flow, {26u}), 20u);
    EXPECT_EQ(Frame(flow, [&] { return Description(game); }), "(" + std::to_string(first) + ")Channel sweep");
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(Settle(flow, {20u}), 23u);
    const uint32_t second = Frame(flow, [&] { return game.GetGatheringId(); });
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);

    // The play-again search as another player runs it: nothing with the marked description yet
    // shows "Waiting for the Host" with Join disabled and keeps searching; the game's own
    // description is found, its texts shown, Join enabled and the search job gone.
    PlayAgainJoinState& waiting = *static_cast<PlayAgainJoinState*>(flow.FindState(25));
    const auto texts = [&] {
        return Frame(flow, [&] {
            std::vector<uint32_t> ids;
            for (const UIText* text : flow.GetCurrentPage()->GetTexts())
                ids.push_back(text->GetId());
            return ids;
        });
    };
    const auto joinEnabled = [&] {
        return Frame(flow, [&] {
            flow.GetCurrentPage()->Update();
            return flow.GetCurrentPage()->FindAction(UIActionID::Join)->IsEnabled();
        });
    };
    Frame(flow, [&] {
        waiting.SetDescription("(1)No such sortie");
        return flow.ChangeState(25);
    });
    for (int i = 0; i < 3000 && texts().empty(); ++i)
        usleep(10000);
    EXPECT_EQ(texts(), std::vector<uint32_t>({UITextID::WaitingForHost}));
    EXPECT_FALSE(joinEnabled());
    // Past a period the job still searches, the state unchanged.
    usleep(2500 * 1000);
    EXPECT_EQ(State(flow), 25u);
    EXPECT_TRUE(Frame(flow, [&] { return waiting.HasCheckJob(); }));
    EXPECT_EQ(texts(), std::vector<uint32_t>({UITextID::WaitingForHost}));
    const std::string marked = Frame(flow, [&] { return Description(game); });
    Frame(flow, [&] {
        flow.ChangeState(6);
        EXPECT_FALSE(waiting.HasCheckJob());
        waiting.SetDescription(marked.c_str());
        return flow.ChangeState(25);
    });
    for (int i = 0; i < 3000 && Frame(flow, [&] { return waiting.GetFoundGatheringId(); }) == 0; ++i)
        usleep(10000);
    EXPECT_EQ(Frame(flow, [&] { return waiting.GetFoundGatheringId(); }), second);
    EXPECT_FALSE(Frame(flow, [&] { return waiting.HasCheckJob(); }));
    EXPECT_TRUE(joinEnabled());
    const std::vector<uint32_t> shown = texts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), uint32_t(UITextID::Description));
    Frame(flow, [&] { return flow.ChangeState(23); });

    // Cancel leaves the game (whatever the service answers) for the hub; the data is dropped.
    ASSERT_TRUE(Act(flow, UIActionID::Cancel));
    ASSERT_EQ(Settle(flow, {23u}), 6u);
    EXPECT_FALSE(Frame(flow, [&] { return game.IsActive(); }));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
    ASSERT_TRUE(FramesUntil(flow, 1u));
}

TEST_F(KitServerGameRoad, RankedDebriefingProvisionalThenFinal)
{
    twKitServer::KitServer server({"--accounts", AccountsFixture(), "--access-key", kAccessKey});
    ASSERT_TRUE(server.IsReady());
    Embrin embrin("127.0.0.1", uint16_t(server.GetPort()), kAccessKey, "");
    UIFlow& flow = *embrin.GetFlow();
    CVGameContext& game = *embrin.GetLobbyBinding()->GetGameContext();
    // The game mode's leaderboard (survivor, 3: leaderboard 31), current: two properties.
    constexpr uint32_t mode = 3;
    constexpr uint32_t leaderboard = 31;
    Frame(flow, [&] {
        Leaderboard& board = *LobbyBinding::GetLeaderboard();
        board.AddEntry(leaderboard, UITextID::General);
        board.AddColumn(leaderboard, UITableHeaderID::Score);
        board.AddColumn(leaderboard, UITableHeaderID::AvgRating);
        return board.GetCurrentKey() == leaderboard;
    });
    ASSERT_TRUE(Act(flow, UIActionID::PlayOnline));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Login));
    ASSERT_EQ(LogIn(flow, "wingleader", "Spitfire-Mk1a"), 6u);
    const uint32_t self = Frame(flow, [&] { return embrin.GetLobbyBinding()->GetPlayerContext()->GetPrincipalId(); });

    ASSERT_TRUE(Choose(flow, UIMenuItemID::CreateMatch));
    ASSERT_TRUE(Frame(flow, [&] { return flow.GetCurrentPage()->FindField(UIFieldID::Ranked)->SetIntValue(1); }));
    ASSERT_TRUE(Type(flow, UIFieldID::Description, "Ranked sweep"));
    ASSERT_TRUE(Act(flow, UIActionID::Create));
    ASSERT_EQ(State(flow), 20u);
    ASSERT_TRUE(Frame(flow, [&] {
        EmbrinGame* created = game.GetEmbrinGame();
        if (created == nullptr || !created->IsRanked())
            return false;
        created->SetGameMode(mode);
        return true;
    }));
    ASSERT_TRUE(Act(flow, UIActionID::Success));
    ASSERT_EQ(Settle(flow, {20u}), 23u);
    ASSERT_TRUE(Act(flow, UIActionID::StartGame));
    ASSERT_EQ(State(flow), 24u);
    // The provisional table as the debriefing shows it before the statistics are processed
    // (entered from the playing page and left back to it): its headers and rows.
    const auto provisional = [&] {
        return Frame(flow, [&] {
            flow.ChangeState(26);
            std::vector<std::string> rows;
            for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
                rows.push_back(std::string(row->GetCells()[0].CStr()) + "|" + row->GetCells()[1].CStr() +
                               (row->IsSelectable() ? "|selectable" : ""));
            const size_t headers = flow.GetCurrentPage()->GetTable().GetHeaderCells().size();
            flow.ChangeState(24);
            return std::make_pair(headers, rows);
        });
    };
    // Nothing reported yet: the player's row has no values and no row.
    EXPECT_EQ(provisional(), std::make_pair(size_t(2), std::vector<std::string>()));
    // Score 7, the leaderboard's properties 12 and 3.
    ASSERT_TRUE(Frame(flow, [&] {
        const float score = 7.0f;
        return game.ReportStats(self, &score, FloatList(), FloatList{12.0f, 3.0f});
    }));
    EXPECT_EQ(provisional(), std::make_pair(size_t(2), std::vector<std::string>{"wingl|7    "}));
    ASSERT_EQ(State(flow), 24u);
    ASSERT_TRUE(Act(flow, UIActionID::GameOver));
    ASSERT_EQ(Settle(flow, {24u}), 26u);

    // The statistics processed: the final table replaces the provisional one.
    const auto headers = [&] {
        return Frame(flow, [&] {
            std::vector<uint32_t> ids;
            for (const UITableHeaderCell* cell : flow.GetCurrentPage()->GetTable().GetHeaderCells())
                ids.push_back(cell->GetId());
            return ids;
        });
    };
    const std::vector<uint32_t> final{UITableHeaderID::Name, UITableHeaderID::NewRating, UITableHeaderID::Score,
                                      UITableHeaderID::AvgRating};
    for (int i = 0; i < 3000 && headers() != final; ++i)
        usleep(10000);
    ASSERT_EQ(headers(), final);
    EXPECT_TRUE(Frame(flow, [&] { return game.HasResults(); }));
    EXPECT_EQ(State(flow), 26u);
    const auto rows = Frame(flow, [&] {
        std::vector<std::pair<std::vector<std::string>, bool>> out;
        for (const UITableRow* row : flow.GetCurrentPage()->GetTable().GetRows())
        {
            std::vector<std::string> cells;
            for (const String& cell : row->GetCells())
                cells.push_back(cell.IsNull() ? "" : cell.CStr());
            out.emplace_back(cells, row->IsSelectable());
        }
        return out;
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].first, (std::vector<std::string>{"wingl", "0", "12   ", "3    "}));
    EXPECT_FALSE(rows[0].second);
    EXPECT_NE(Frame(flow, [&] { return flow.GetCurrentPage()->FindAction(UIActionID::PlayAgain); }), nullptr);

    // Quit drops the game for the hub.
    ASSERT_TRUE(Act(flow, UIActionID::Quit));
    ASSERT_EQ(State(flow), 6u);
    EXPECT_FALSE(Frame(flow, [&] { return game.IsActive(); }));
    ASSERT_TRUE(Choose(flow, UIMenuItemID::Logout));
    ASSERT_TRUE(FramesUntil(flow, 1u));
}
}  // namespace kitGameRoadTest
