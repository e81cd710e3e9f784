// The network UI manager's player tables on the lobby page (16 players of 13 properties): one
// player report republishes the players, the selected player and the game details, against a
// plain loop writing the same texts into the same records of the players' table.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_LanFlow.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_Page.h"
#include "Tracing/CR_Log.h"

namespace
{
// Sets up a complete lobby page once, then times two ways of filling its player records. The first
// benchmark reports a player change to the UI manager and lets it republish; the second walks the
// players and writes the fields directly. Both call TheWorld() before anything else, because its
// constructor creates the singletons, the players and the table they go on to use. Nothing is
// reset between iterations, so the same records are written again and again.
constexpr int k_players = 16;
constexpr int k_properties = 13;

struct World
{
    World()
    {
        crLog_Startup();
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngMarshallingRegistrar::Initialise();
        system = std::make_unique<ngSystem>();
        // The definitions come before the players are built, whose property values are then
        // addressed by index 0 to 12.
        for (int p = 0; p < k_properties; ++p)
            ngPropertyManager::GetInstance()->AddPlayerProperty({"Property" + std::to_string(p), ngPropertyKind_Integer});
        lobby = std::make_unique<ngLobbyStandIn>("bench lobby");
        system->SetActiveLobby(lobby.get());
        players = std::make_unique<ngPlayerManager>();
        for (int i = 0; i < k_players; ++i)
        {
            ngPlayer player;
            player.m_playerIndex = ngPlayerIndex(i);
            player.m_active = true;
            player.m_name = "Pilot" + std::to_string(i);
            // Every value is different: player 2 has 2 * 13 + 5 = 31 for property 5, and the last
            // one of player 15 is 207.
            for (int p = 0; p < k_properties; ++p)
                player.m_properties.GetValue(uint32_t(p))->SetFromInt(i * k_properties + p);
            players->SetPlayer(player);
        }
        ngUiManager& manager = *ngUiManager::CreateInstance(-1);
        manager.CreateFlow(false, "/global/ui/network/lan");
        // The manager gets pointers to members of World, which is static, so the pages live as
        // long as the world does.
        for (ngUiPage* page : {&multiplayer, &create, &waiting})
            manager.AddPage(page, crString(""));
        // The cast relies on the flow created above being the LAN one.
        auto& flow = *static_cast<ngUiLanFlow*>(manager.GetFlow());
        flow.GetPageData(ngUiPageID_WaitingForPlayers).Table.Header.push_back({crString("Name"), 20});
        // Plays the menu path to the lobby page. The order matters, since each action works on the
        // state left by the one before, and the focus has to be set before the second Select.
        manager.ExecuteAction(ngUiActionID_PlayOnline);
        manager.ExecuteAction(ngUiActionID_Select);
        manager.ExecuteAction(ngUiActionID_Login);
        flow.GetPageData(ngUiPageID_Multiplayer).FocusID = 5005;
        manager.ExecuteAction(ngUiActionID_Select);
        manager.ExecuteAction(ngUiActionID_Create);
        manager.Update();
        // Only logs: the benchmarks still run, so timings that follow this message don't describe
        // the lobby page.
        if (manager.GetCurrentPageId() != ngUiPageID_WaitingForPlayers)
            crLog_Error("bench_networkui_players: the lobby page was not reached\n");
    }
    // Members are destroyed in reverse order, so the lobby and the players go before the system.
    std::unique_ptr<ngSystem> system;
    std::unique_ptr<ngLobbyStandIn> lobby;
    std::unique_ptr<ngPlayerManager> players;
    ngUiPage multiplayer{ngUiPageID_Multiplayer};
    ngUiPage create{ngUiPageID_CreateMatch};
    ngUiPage waiting{ngUiPageID_WaitingForPlayers};
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_ManagerPlayerReportRepublishing(benchmark::State& state)
{
    // Called for its side effect; the manager instance is created in there.
    TheWorld();
    ngUiManager& manager = *ngUiManager::GetInstance();
    uint8_t player = 0;
    for (auto _ : state)
        manager.OnPlayerUpdated(&player);
}
BENCHMARK(BM_ManagerPlayerReportRepublishing);

void BM_PlainLoopWritingThePlayersRecords(benchmark::State& state)
{
    World& world = TheWorld();
    // Looked up once outside the loop, so the timing covers the record writes and not the search
    // by name.
    fwTable* table = fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable("NetworkUI_Players");
    for (auto _ : state)
    {
        for (int i = 0; i < k_players; ++i)
        {
            const ngPlayer& player = *world.players->GetPlayer(uint32_t(i));
            fwRecordItem record = table->GetRecordAt(uint32_t(i));
            // Fields 0 to 2 hold an id text, the name and a position counted from 1; the 13
            // properties follow in fields 3 to 15. Player 4 gets "700004", "Pilot4" and "5".
            record.SetFieldFromString(0u, std::to_string(700000 + i).c_str());
            record.SetFieldFromString(1u, player.m_name.c_str());
            record.SetFieldFromString(2u, std::to_string(i + 1).c_str());
            for (int p = 0; p < k_properties; ++p)
                record.SetFieldFromString(uint32_t(p + 3), player.m_properties.GetValue(uint32_t(p))->GetAsString().c_str());
        }
    }
}
BENCHMARK(BM_PlainLoopWritingThePlayersRecords);
} // namespace

BENCHMARK_MAIN();
