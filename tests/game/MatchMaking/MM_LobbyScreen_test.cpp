// The lobby screen's rules: the slot grid by slot count, mode and handicapped team, the players'
// team kinds, who may start, the rows of joining, changing and leaving players, who talks, and
// the pacing of team-swap requests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

#include "AI/Mission/AI_NetworkGame.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_TypeManager.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_RecordSet.h"
#include "Database/FW_Table.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorPlaneProperties.h"
#include "MatchMaking/MM_LobbyScreen.h"
#include "MatchMaking/MM_Properties.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Metagame/Simulation/ME_PlanePack.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Properties.h"
#include "Network/NG_PlayerManager.h"
#include "Network/NG_System.h"
#include "Network/Peers/NG_PeerList.h"
#include "Network/Voice/NG_VoiceController.h"
#include "Utility/CR_Time.h"
#include "RUDP_Host.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Localisation/CR_StringTable.h"
#include "MM_MovieTexts.h"
#include "NGUI_TestFlow.h"
#include "Network/NG_ErrorManager.h"
#include "NetworkUI/NGUI_Manager.h"
#include "Scripting/PDR_ScriptObject.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Sprite.h"
#include "UI/Stage/QLN_InstanceManager.h"

namespace
{
std::vector<int32_t> Rows(const mmLobbyScreen& screen)
{
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < mmLobbyScreen::kSlotRows; ++row)
        rows.push_back(screen.GetSlot(row));
    return rows;
}

// Open rows of the first and the second team.
std::pair<int, int> OpenRows(const mmLobbyScreen& screen)
{
    int first = 0;
    int second = 0;
    for (int32_t row = 0; row < mmLobbyScreen::kSlotRows; ++row)
        if (screen.GetSlot(row) == mmLobbyScreen::kFreeSlot)
            ++(row < mmLobbyScreen::kTeamRows ? first : second);
    return {first, second};
}
} // namespace

// Slot counts 5, 6 and 7: a team game splits them (an odd count one slot fewer for the
// handicapped team), a game without teams opens the first rows and closes the rest.
TEST(mmLobbyScreenRules, TheSlotGridFollowsTheCountTheModeAndTheHandicap)
{
    struct Case
    {
        bool team;
        int32_t count;
        int32_t handicapped;
        int first;
        int second;
    };
    const Case cases[] = {{true, 5, 2, 3, 2},  {true, 5, 1, 2, 3}, {true, 6, 1, 3, 3}, {true, 6, 2, 3, 3},
                          {true, 7, 2, 4, 3},  {true, 7, 1, 3, 4}, {true, 16, 1, 8, 8}, {false, 7, 1, 7, 0},
                          {false, 16, 1, 8, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + (c.team ? " team " : " free-for-all ") + std::to_string(c.handicapped));
        mmLobbyScreen screen;
        screen.BuildSlotGrid(c.team, c.count, c.team && (c.count & 1) != 0, c.handicapped);
        EXPECT_EQ(OpenRows(screen), std::make_pair(c.first, c.second));
        if (!c.team)
            for (int32_t row = 0; row < mmLobbyScreen::kSlotRows; ++row)
                EXPECT_EQ(screen.GetSlot(row), row < c.count ? -1 : -99) << row;
        else
            for (int32_t row = 0; row < mmLobbyScreen::kTeamRows; ++row)
            {
                EXPECT_EQ(screen.GetSlot(row), row < c.first ? -1 : -99) << row;
                EXPECT_EQ(screen.GetSlot(8 + row), row < c.second ? -1 : -99) << row;
            }
    }
}

// No teams in modes 0 and 2; otherwise the "Team" property when it names a team, else an odd
// player id is the first team and an even one the second.
TEST(mmLobbyScreenRules, ThePlayersTeamKind)
{
    struct Case
    {
        int32_t mode;
        int32_t id;
        int32_t team;
        int32_t kind;
    };
    const Case cases[] = {{0, 700001, 1, 3}, {2, 700000, 2, 3}, {1, 700001, 0, 1}, {1, 700000, 0, 2},
                          {3, 700000, 1, 1}, {5, 700001, 2, 2}, {6, 700003, 7, 1}, {4, 700002, -1, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(mmLobbyScreen::GetTeamKind(c.mode, c.id, c.team), c.kind)
            << c.mode << " " << c.id << " " << c.team;
}

// Only the host starts; with one player only an unranked game without rounds, with more any
// game but a team survivor game with an empty team.
TEST(mmLobbyScreenRules, WhoMayStartTheGame)
{
    struct Case
    {
        bool host;
        int32_t players;
        int32_t matchKind;
        int32_t mode;
        int32_t first;
        int32_t second;
        int32_t can;
    };
    const Case cases[] = {{true, 1, 2, 0, 0, 0, 1}, {true, 1, 2, 1, 1, 0, 1}, {true, 1, 2, 2, 0, 0, 0},
                          {true, 1, 2, 3, 1, 0, 0}, {true, 1, 1, 0, 0, 0, 0}, {true, 0, 1, 1, 0, 0, 0},
                          {true, 2, 1, 0, 0, 0, 1}, {true, 2, 2, 3, 2, 0, 0}, {true, 2, 2, 3, 1, 1, 1},
                          {true, 3, 1, 2, 0, 0, 1}, {false, 2, 2, 0, 0, 0, 0}, {false, 1, 2, 0, 0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(mmLobbyScreen::CanStartGame(c.host, c.players, c.matchKind, c.mode, c.first, c.second), c.can)
            << c.host << " " << c.players << " " << c.matchKind << " " << c.mode << " " << c.first << "/" << c.second;
}

TEST(mmLobbyScreenRules, PingClasses)
{
    const std::pair<float, int32_t> cases[] = {{-1.0f, 0}, {0.0f, 0}, {200.0f, 0}, {200.5f, 1}, {400.0f, 1}, {401.0f, 2}};
    for (const auto& [milliseconds, ping] : cases)
        EXPECT_EQ(mmLobbyScreen::GetPingClass(milliseconds), ping) << milliseconds;
}

// Players take the first free row of their team in joining order; a player leaving from the
// middle of a team moves the players below it up; a change to a full team keeps the old row
// (logged); a duplicate join is refused (logged); a player past the free rows waits (logged).
TEST(mmLobbyScreenRules, RowsOfJoiningChangingAndLeavingPlayers)
{
    mmLobbyScreen screen;
    screen.BuildSlotGrid(true, 5, true, 2);
    twLogCapture log;
    screen.AssignInitialSlots({{700000, 1, -1}, {700001, 1, -1}, {700002, 1, -1}, {700003, 2, -1}, {700004, 1, -1}});
    EXPECT_EQ(Rows(screen), (std::vector<int32_t>{700000, 700001, 700002, -99, -99, -99, -99, -99, 700003, -1, -99, -99,
                                                  -99, -99, -99, -99}));
    EXPECT_NE(log.Text().find("0 of 0 slots available in our lobby for player with ID: 700004"), std::string::npos);

    screen.RemoveActivePlayer(700000);
    EXPECT_EQ(Rows(screen), (std::vector<int32_t>{700001, 700002, -1, -99, -99, -99, -99, -99, 700003, -1, -99, -99, -99,
                                                  -99, -99, -99}))
        << "the players below the leaver move up";
    screen.OnTeamChanged(700001, 2);
    EXPECT_EQ(Rows(screen), (std::vector<int32_t>{700002, -1, -1, -99, -99, -99, -99, -99, 700003, 700001, -99, -99, -99,
                                                  -99, -99, -99}));
    screen.AddActivePlayer(700005);
    screen.OnTeamChanged(700005, 2);
    EXPECT_NE(log.Text().find("Trying to change player 700005 to team 2 but it has no empty slots!"), std::string::npos);
    screen.OnTeamChanged(700005, 1);
    EXPECT_EQ(screen.GetSlot(1), 700005);
    screen.AddActivePlayer(700005);
    EXPECT_NE(log.Text().find("Player with index 700005 trying to be added twice"), std::string::npos);
    screen.OnTeamChanged(700009, 1);
    EXPECT_NE(log.Text().find("Player with index 700009 not found in activePlayer list"), std::string::npos);
    screen.RemoveActivePlayer(700009);
    EXPECT_EQ(screen.GetActivePlayers().size(), 5u);
}

// Swap presses are paced: an even count sends nothing and stays; an odd one goes once more than
// half a second passed since the last request.
TEST(mmLobbyScreenRules, TeamSwapRequestsArePacedAndPairsCancel)
{
    const int32_t saved = aiNetwork_GetSettings().gameMode;
    aiNetwork_GetSettings().gameMode = 1;
    mmLobbyScreen_ClearTeamSwaps();
    struct Step
    {
        int presses;
        float now;
        bool sent;
        int32_t left;
    };
    const Step steps[] = {{2, 1.0f, false, 2}, {1, 1.0f, true, 0}, {1, 1.3f, false, 1}, {0, 1.5f, false, 1},
                          {0, 1.51f, true, 0}, {3, 3.0f, true, 0}, {0, 4.0f, false, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::to_string(s.presses) + " at " + std::to_string(s.now));
        for (int i = 0; i < s.presses; ++i)
            mmLobbyScreen_RequestTeamSwap();
        EXPECT_EQ(mmLobbyScreen_TakeTeamSwapRequest(s.now), s.sent);
        EXPECT_EQ(mmLobbyScreen_GetPendingTeamSwaps(), s.left);
    }
    mmLobbyScreen_ClearTeamSwaps();
    aiNetwork_GetSettings().gameMode = saved;
}

// The details shown: the mode and map (mapped) and the session's flags never; the limits not in
// the survivor modes, the rounds only there; the modifiers only while they are on.
TEST(mmLobbyScreenRules, TheDetailsShown)
{
    struct Case
    {
        const char* name;
        bool mapped;
        int32_t mode;
        int32_t modifiers;
        bool shown;
    };
    const Case cases[] = {{"IDS_game_mode", true, 1, 0, false},   {"SessionName", false, 1, 0, false},
                          {"GameHasEnded", false, 0, 1, false},    {"HandicappedTeam", false, 1, 1, false},
                          {"IDS_kill_limit", false, 2, 0, false},  {"IDS_time_limit", false, 3, 0, false},
                          {"IDS_kill_limit", false, 1, 0, true},   {"IDS_rounds", false, 0, 0, false},
                          {"IDS_rounds", false, 3, 0, true},       {"IDS_health", false, 1, 0, false},
                          {"IDS_health", false, 1, 1, true},       {"IDS_no_overheat", false, 2, 2, false},
                          {"IDS_plane_pack", false, 2, 0, true},   {"IDS_modifiers", false, 0, 0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(mmLobbyScreen::ShowsDetail(c.name, c.mapped, c.mode, c.modifiers), c.shown)
            << c.name << " mode " << c.mode << " modifiers " << c.modifiers;
}

// Off any network: a client's start changes nothing (its lobby state stays 0), the player table
// without the players' table is an error, and the details changing only tells the page.
TEST(mmLobbyScreenRules, AClientsLobbyStaysInTheLobby)
{
    fwDatabaseSet::CreateInstance();
    fwMetaValues::CreateInstance();
    mmLobbyScreen screen;
    // Every player (none here) is this machine's: the start waits for the others.
    screen.StartGame();
    EXPECT_EQ(screen.GetLobbyState(), 0);
    EXPECT_TRUE(screen.IsStartPending());
    twLogCapture log;
    screen.BuildPlayerTable();
    EXPECT_NE(log.Text().find("NetworkUI_Players table not found"), std::string::npos);
    screen.OnGameDetailsChanged();
    EXPECT_FALSE(screen.HasHostEnded());
    EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), "1");
    fwMetaValues::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
}

namespace
{
// The game database's tables and meta values, a network system with the game properties
// registered and a stand-in lobby active.
struct LobbyWithProperties
{
    explicit LobbyWithProperties(const char* name)
    {
        fwDatabaseSet::CreateInstance();
        fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
        fwMetaValues::CreateInstance();
        ngMarshallingRegistrar::Initialise();
        system = std::make_unique<ngSystem>();
        mmRegisterGameProperties();
        lobby = std::make_unique<ngLobbyStandIn>(name);
        system->SetActiveLobby(lobby.get());
    }
    ~LobbyWithProperties()
    {
        system->SetHost(false);
        system->SetActiveLobby(nullptr);
        lobby.reset();
        system.reset();
        ngMarshallingRegistrar::Shutdown();
        fwMetaValues::DestroyInstance();
        fwRecordSetLinkerPool::DestroyInstance();
        fwDatabaseSet::DestroyInstance();
    }
    ngPropertySet& Values() { return lobby->GetGameDetails().m_values; }

    std::unique_ptr<ngSystem> system;
    std::unique_ptr<ngLobbyStandIn> lobby;
};
} // namespace

namespace
{
uint64_t s_voiceTicks = 1000;
uint64_t HeldVoiceClock()
{
    return s_voiceTicks;
}
} // namespace

// "Voice" of "PlayerTable": 1 for a player whose voice arrived within the last half second of the
// voice controller's updates, else 0; the rows follow each frame's status update.
TEST(mmLobbyScreenRules, TheVoiceColumnShowsWhoTalks)
{
    ngVoiceController_SetClock(&HeldVoiceClock);
    {
        LobbyWithProperties network("voice");
        ngSystemStartParams params;
        params.voiceEnabled = true;
        network.system->Start(params);
        network.system->PollStartup();
        ngVoiceController* voice = network.system->GetVoice();
        ASSERT_NE(voice, nullptr);
        fwTable* players =
            mmUiScreen_CreateTable("NetworkUI_Players", {{"ID", 16, false, true}, {"Name", 256, false, false}});
        ASSERT_NE(players, nullptr);
        const std::pair<const char*, const char*> rows[] = {{"700000", "Host"}, {"700001", "Wingman"}, {"700003", "Third"}};
        for (const auto& [id, name] : rows)
        {
            fwRecordItem row = players->AddRecord();
            row.SetFieldFromString("ID", id);
            row.SetFieldFromString("Name", name);
        }
        mmLobbyScreen screen;
        const auto voiceColumn = [] {
            std::vector<std::string> shown;
            fwTable* table = mmUiScreen_FindTable("PlayerTable");
            for (uint32_t i = 0; table != nullptr && i < table->GetRecordCount(); ++i)
                shown.push_back(table->GetRecordAt(i).GetText("Voice"));
            return shown;
        };
        const auto arrive = [voice](uint32_t player) {
            ngVoiceFragment fragment;
            fragment.playerIndex = player;
            fragment.sequence = 16;
            voice->OnReceiveVoicePacket(player, fragment);
        };
        const auto wait = [voice](double seconds) {
            s_voiceTicks += uint64_t(seconds * double(crTime_GetFrequency()));
            voice->Update();
        };
        arrive(1);
        screen.BuildPlayerTable();
        EXPECT_EQ(voiceColumn(), (std::vector<std::string>{"0", "1", "0"}));
        wait(0.3);
        arrive(3);
        screen.UpdatePlayerStatus();
        EXPECT_EQ(voiceColumn(), (std::vector<std::string>{"0", "1", "1"}));
        wait(0.3);
        screen.UpdatePlayerStatus();
        EXPECT_EQ(voiceColumn(), (std::vector<std::string>{"0", "0", "1"})) << "1 fell silent";
        wait(0.3);
        screen.UpdatePlayerStatus();
        EXPECT_EQ(voiceColumn(), (std::vector<std::string>{"0", "0", "0"}));
        mmUiScreen_RemoveTable("PlayerTable");
        mmUiScreen_RemoveTable("NetworkUI_Players");
        network.system->Shutdown();
    }
    ngVoiceController_SetClock(nullptr);
}

// The host ending the started game reaches a client's lobby screen through the network UI
// manager, which holds the lobby's details delegate: the screen listens while it is entered. Only
// a client, only a started and ended game, and once a visit: logged, the lobby cancelled and the
// host's loss posted; the page is told in every case. Left, the screen hears nothing.
TEST(mmLobbyScreenRules, AClientLeavesTheLobbyWhenTheHostEndsTheGame)
{
    pdrScriptObjectPropertyPool::CreateInstance(256u);
    qlnGlobalObjects::CreateInstance();
    {
        LobbyWithProperties network("ended");
        ngSystem& system = *network.system;
        ngLobbyStandIn& lobby = *network.lobby;
        ngPropertySet& values = network.Values();
        struct Case
        {
            bool host;
            int32_t started;
            int32_t ended;
            bool reacts;
        };
        const Case cases[] = {{false, 1, 1, true}, {false, 0, 1, false}, {false, 1, 0, false}, {true, 1, 1, false}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.host << " " << c.started << " " << c.ended);
            ngErrorManager errors;
            ngErrorManager::SetSystemManager(&errors);
            ngUiManager* ui = ngUiManager::CreateInstance();
            ui->AdoptFlow(new ngTestFlow, false);
            system.SetHost(c.host);
            values.FindValue("GameHasStarted")->SetFromInt(c.started);
            values.FindValue("GameHasEnded")->SetFromInt(c.ended);
            mmLobbyScreen screen;
            screen.RegisterScriptFunctions(4020);
            struct Raised : ngErrorListener
            {
                std::vector<ngErrorID> ids;
                void OnErrorRaised(ngError& error) override { ids.push_back(error.GetId()); }
            } raised;
            errors.AddListener(&raised);
            const auto errorsPosted = [&] {
                int posted = 0;
                for (const ngErrorID id : raised.ids)
                {
                    EXPECT_EQ(id, ngErrorID_Session_ConnectionToHostLost);
                    ++posted;
                }
                raised.ids.clear();
                return posted;
            };
            for (int told = 0; told < 2; ++told)
            {
                twLogCapture log;
                fwMetaValues::GetInstance()->SetMetaValue("ngPageUpdated", "0");
                ASSERT_FALSE(lobby.m_gameDetailsChanged.IsEmpty());
                lobby.m_gameDetailsChanged(nullptr);
                const bool first = c.reacts && told == 0;
                EXPECT_EQ(log.Text().find("Host ended game while you were in the lobby. CancelLobby() now.") !=
                              std::string::npos,
                          first);
                EXPECT_EQ(errorsPosted(), first ? 1 : 0);
                EXPECT_EQ(screen.HasHostEnded(), c.reacts);
                EXPECT_STREQ(fwMetaValues::GetInstance()->GetMetaValue("ngPageUpdated"), "1");
            }
            screen.UnregisterScriptFunctions(4005);
            // A screen entered and left: had it stayed listening, it would react.
            mmLobbyScreen again;
            again.RegisterScriptFunctions(4020);
            again.UnregisterScriptFunctions(4005);
            {
                twLogCapture log;
                lobby.m_gameDetailsChanged(nullptr);
                EXPECT_EQ(log.Text().find("Host ended game"), std::string::npos) << "a screen left hears nothing";
                EXPECT_EQ(errorsPosted(), 0);
            }
            ui->Shutdown();
            ngUiManager::DestroyInstance();
            errors.RemoveListener(&raised);
            ngErrorManager::SetSystemManager(nullptr);
        }
    }
    qlnGlobalObjects::DestroyInstance();
    pdrScriptObjectPropertyPool::DestroyInstance();
}

// "PlanePackTable": the planes of the first pack of the lobby's "IDS_plane_pack" in the folder of
// its mode and map (the planes' swarm records' names); another map's folder gives none.
TEST(mmLobbyScreenRules, ThePlaneTableListsTheLobbysPack)
{
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    dbFolder* root = dbObjectManager::Instance()->GetRootFolder();
    auto* record = new gfxSwarmActorPlaneProperties();
    record->SetName("Spitfire");
    record->Name = "Spitfire Mk I";
    root->CreateFolderPath("global/swarms/planes")->AddObject(record, false);
    // Two packs of one "Id": only the first one's planes (the second names a plane with no record).
    for (const char* plane : {"Spitfire", "NoRecord"})
    {
        auto* pack = new mePlanePack();
        pack->SetName(plane);
        pack->Id = 3;
        mePlanePackPlane entry;
        entry.Plane = plane;
        pack->Planes.push_back(entry);
        root->CreateFolderPath("global/metagame/planepacks/TeamDeathMatch/mp_alps")->AddObject(pack, false);
    }
    {
        LobbyWithProperties network("plane table");
        ngPropertySet& values = network.Values();
        values.FindValue("IDS_game_mode")->SetFromInt(1);
        values.FindValue("IDS_map")->SetFromInt(2);
        values.FindValue("IDS_plane_pack")->SetFromInt(3);
        mmLobbyScreen screen;
        auto labels = [] {
            std::vector<std::string> rows;
            fwTable* table = mmUiScreen_FindTable("PlanePackTable");
            for (uint32_t i = 0; table != nullptr && i < table->GetRecordCount(); ++i)
                rows.emplace_back(table->GetRecordAt(i).GetText("Label"));
            return rows;
        };
        screen.BuildPlanePackTable();
        EXPECT_EQ(labels(), std::vector<std::string>({"Spitfire Mk I"}));
        values.FindValue("IDS_plane_pack")->SetFromInt(4);
        screen.BuildPlanePackTable();
        EXPECT_TRUE(labels().empty());
        values.FindValue("IDS_plane_pack")->SetFromInt(3);
        values.FindValue("IDS_map")->SetFromInt(1);
        screen.BuildPlanePackTable();
        EXPECT_TRUE(labels().empty());
        mmUiScreen_RemoveTable("PlanePackTable");
    }
    dbObjectManager::Instance()->Clear();
}

// "Ping" of a player: the class of the transport's round trip on the direct connection to its
// machine; 0 for the local player, an unknown player and one reached through another machine.
TEST(mmLobbyScreenRules, APlayersPingIsTheClassOfItsConnectionsRoundTrip)
{
    ngPeerList peers(4, 4);
    RudpPeer links[4];
    for (uint32_t n = 1; n < 4; ++n)
    {
        ngPeerNode* node = peers.GetNode(n);
        node->m_id = ngPeerNodeId(n);
        node->m_inUse = true;
        ngPeerConnection* connection = peers.GetConnection(n);
        connection->m_peerNodeId = ngPeerNodeId(n);
        connection->GetLink().SetTransportPeer(&links[n]);
        node->m_route = connection;
    }
    // Node 3 is reached through node 1's connection.
    peers.GetNode(3)->m_route = peers.GetConnection(1);
    links[3].roundTripTime = 900;
    struct Case
    {
        ngPeerNodeId node;
        uint32_t roundTrip;
        bool local;
        int32_t ping;
    };
    const Case cases[] = {{1, 120, false, 0}, {1, 200, false, 0}, {1, 250, false, 1}, {2, 400, false, 1},
                          {2, 401, false, 2}, {2, 2000, true, 0}, {3, 900, false, 0}};
    for (const Case& c : cases)
    {
        if (c.node != 3)
            links[c.node].roundTripTime = c.roundTrip;
        ngPlayer player;
        player.m_peerNodeId = c.node;
        player.m_localIndex = c.local ? 0 : ngPlayer::NoLocalIndex;
        EXPECT_EQ(mmLobbyScreen::GetPlayerPing(&player), c.ping) << int(c.node) << " " << c.roundTrip;
    }
    EXPECT_EQ(mmLobbyScreen::GetPlayerPing(nullptr), 0);
    EXPECT_LT(mmLobbyScreen::GetRoundTripMilliseconds(nullptr), 0.0f);
    ngPlayer unknown;
    unknown.m_peerNodeId = 9;
    EXPECT_EQ(mmLobbyScreen::GetPlayerPing(&unknown), 0);
}

// "DetailsTable" from the network UI's game details: the details `ShowsDetail` lets through, in
// order, read-only without a lobby value; none once the lobby has left state 0.
TEST(mmLobbyScreenRules, TheDetailsTableListsTheShownDetails)
{
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    {
        fwTable* details = mmUiScreen_CreateTable("NetworkUI_GameDetails", {{"ID", 16, false, false},
                                                                            {"Name", 64, false, false},
                                                                            {"DisplayName", 256, false, false},
                                                                            {"Type", 16, false, false},
                                                                            {"Value", 256, false, false},
                                                                            {"DisplayValue", 256, false, false}});
        ASSERT_NE(details, nullptr);
        const std::pair<const char*, const char*> rows[] = {
            {"IDS_kill_limit", "50"}, {"IDS_rounds", "3"}, {"IDS_health", "100%"}, {"IDS_plane_pack", "Escort"},
            {"GameHasLaunched", "0"}, {"IDS_time_limit", "10 minutes"}, {"SessionName", "Host"}};
        int32_t id = 777004;
        for (const auto& [name, value] : rows)
        {
            fwRecordItem record = details->AddRecord();
            record.SetFieldFromString("ID", std::to_string(id++).c_str());
            record.SetFieldFromString("Name", name);
            record.SetFieldFromString("DisplayValue", value);
        }
        // A blank record (the network UI's tables keep them at the end) shows nothing.
        details->AddRecord();
        mmLobbyScreen screen;
        screen.BuildDetailsTable();
        auto column = [](const char* name) {
            std::vector<std::string> values;
            fwTable* table = mmUiScreen_FindTable("DetailsTable");
            for (uint32_t i = 0; table != nullptr && i < table->GetRecordCount(); ++i)
                if (table->IsRecordValid(i))
                    values.emplace_back(table->GetRecordAt(i).GetText(name));
            return values;
        };
        EXPECT_EQ(column("Name"), (std::vector<std::string>{"IDS_kill_limit", "IDS_plane_pack", "IDS_time_limit"}));
        EXPECT_EQ(column("ID"), (std::vector<std::string>{"777004", "777007", "777009"}));
        EXPECT_EQ(column("DisplayValue"), (std::vector<std::string>{"50", "Escort", "10 minutes"}));
        EXPECT_EQ(column("ReadOnly"), (std::vector<std::string>{"1", "1", "1"}));
        // Built again each frame: the same rows, not more, and the focus on the first row again.
        ngUiManager* ui = ngUiManager::CreateInstance();
        auto* flow = new ngTestFlow;
        ui->AdoptFlow(flow, false);
        const auto focusCalls = [&] {
            const std::vector<std::string> names = flow->CallNames();
            return std::count(names.begin(), names.end(), std::string("FocusOnElement"));
        };
        for (int frame = 1; frame <= 2; ++frame)
        {
            screen.BuildDetailsTable();
            EXPECT_EQ(column("Name").size(), 3u);
            EXPECT_EQ(focusCalls(), frame);
        }
        ui->Shutdown();
        ngUiManager::DestroyInstance();
        mmUiScreen_RemoveTable("NetworkUI_GameDetails");
        screen.BuildDetailsTable();
        EXPECT_TRUE(column("Name").empty());
    }
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
}

namespace
{
int32_t g_movieHost = 0;
std::vector<int32_t> g_movieActions;

bool MovieIsHost(pdrArgumentList&, pdrCallContext& context)
{
    context.SetReturnValue(pdrOperand(g_movieHost));
    return true;
}
int g_movieStarts = 0;
bool MovieStartGame(pdrArgumentList& arguments, pdrCallContext&)
{
    if (arguments.GetCount() == 0)
        ++g_movieStarts;
    return true;
}
bool MovieExecuteAction(pdrArgumentList& arguments, pdrCallContext&)
{
    if (arguments.GetCount() == 1)
        g_movieActions.push_back(arguments.Get(0).GetInt());
    return true;
}

fwTable* MovieTable(const char* name, std::initializer_list<mmUiScreenColumn> columns,
                    const std::vector<std::vector<const char*>>& rows)
{
    fwTable* table = mmUiScreen_CreateTable(name, columns);
    for (const auto& cells : rows)
    {
        fwRecordItem record = table->AddRecord();
        for (size_t c = 0; c < cells.size(); ++c)
            record.SetFieldFromString(uint32_t(c), cells[c]);
    }
    return table;
}
} // namespace

// The lobby's and the wait screen's movies as the data build makes them draw the page: the
// lobby its players with their ping in words, the page's first text and its actions with their
// keys (the start only at the host; Escape cancels); the wait screen the page's texts below the
// loading line and its Quit on Escape unless the page hides it.
TEST(LobbyAndWaitMovies, ThePagesTextsAndActionsShowInWords)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    mmMovieTexts().clear();
    {
        const std::string path = std::string(source) + "/data/wads/feglobal/feglobal/stringtables/english/frontend.csv";
        const std::string text = twReadFile(path);
        crStringTable table;
        ASSERT_TRUE(crStringTable_ReadText(&table, path.c_str(), text.c_str(), text.size())) << path;
        for (size_t e = 0; e < table.GetEntryCount(); ++e)
            mmMovieTexts().emplace_back(table.GetEntry(e).key.c_str(), table.GetEntry(e).value.c_str());
    }
    ASSERT_TRUE(sgQuillane::Startup());
    fwDatabaseSet::CreateInstance();
    fwRecordSetLinkerPool::CreateInstance(uint32_t(fwRecordSetLinkerPool::kDefaultCapacity));
    fwMetaValues::CreateInstance();
    pdrNativeMethod localised(nullptr, nullptr, &mmMovieLocalisedString);
    pdrNativeMethod isHost(nullptr, nullptr, &MovieIsHost);
    pdrNativeMethod execute(nullptr, nullptr, &MovieExecuteAction);
    pdrNativeMethod startGame(nullptr, nullptr, &MovieStartGame);
    qlnAddGlobalMethod("startGame", pdrOperand(&startGame));
    qlnAddGlobalMethod("getLocalisedString", pdrOperand(&localised));
    qlnAddGlobalMethod("isHost", pdrOperand(&isHost));
    qlnAddGlobalMethod("ExecuteUIAction", pdrOperand(&execute));
    auto play = [](const char* file, auto&& check) {
        const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/" + file);
        ASSERT_FALSE(bytes.empty()) << file;
        auto* movie = new qlnAnimation();
        ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), file, *movie));
        qlnStage* stage = qlnInstanceManager::GetInstance()->CreateStage(
            movie, muloQuillaneSystem_MovieParameters(movie, 1280.0f, 720.0f));
        ASSERT_NE(stage, nullptr);
        auto frames = [&](int count) {
            for (int frame = 0; frame < count; ++frame)
                stage->Update();
        };
        frames(4);
        check(*stage, frames);
        stage->Release();
        delete movie;
    };
    fwMetaValues* meta = fwMetaValues::GetInstance();
    {
        MovieTable("NetworkUI_Actions", {{"ID", 16, false, false}, {"Label", 256, false, false}},
                   {{"42", "IDS_start_game"}, {"4", "IDS_cancel_uc"}, {"27", "IDS_quit"}});
        MovieTable("PlayerTable",
                   {{"ID", 16, false, true}, {"Name", 256, false, false}, {"Ping", 16, false, false},
                    {"Voice", 16, false, false}},
                   {{"700000", "wingleader", "0", "0"}, {"700001", "tailgunner", "2", "1"}, {"700002", "rearguard", "1", "0"}});
        MovieTable("NetworkUI_TextList",
                   {{"ID", 16, false, false}, {"Text", 256, false, false}, {"DynText", 256, false, false}},
                   {{"1", "", ""}, {"2", "IDS_players", ""}});
        meta->SetMetaValue("ngCurrentPage", "WaitingForPlayers");
        for (const int32_t host : {1, 0})
        {
            SCOPED_TRACE(host);
            g_movieHost = host;
            g_movieActions.clear();
            play("mp_lobby.qla.w32", [&](qlnStage& stage, auto&& frames) {
                const std::string help =
                    host == 1 ? "Enter - Start game     Escape - CANCEL" : "Escape - CANCEL";
                EXPECT_EQ(mmMovieShownTexts(stage),
                          (std::vector<std::string>{"Players", "wingleader", "tailgunner  (talking)", "rearguard", help,
                                                    "Good", "Poor", "Fair", "Players"}));
                stage.KeyPress(qlnKeyCode_Escape);
                frames(2);
                EXPECT_EQ(g_movieActions, std::vector<int32_t>{4});
                // Enter is the lobby screen's start (its own checks: a client's follows the
                // host's launch), not the page's action.
                g_movieStarts = 0;
                stage.KeyPress(qlnKeyCode_Enter);
                frames(2);
                EXPECT_EQ(g_movieStarts, 1);
                EXPECT_EQ(g_movieActions, std::vector<int32_t>{4});
            });
        }
    }
    {
        MovieTable("NetworkUI_Actions", {{"ID", 16, false, false}, {"Label", 256, false, false}}, {{"21", "IDS_quit"}});
        MovieTable("NetworkUI_TextList",
                   {{"ID", 16, false, false}, {"Text", 256, false, false}, {"DynText", 256, false, false}},
                   {{"1", "IDS_players", ""}, {"2", "", "3 of 4 ready"}});
        meta->SetMetaValue("feMPLoadScreen", "playing");
        for (const char* hide : {"0", "1"})
        {
            SCOPED_TRACE(hide);
            meta->SetMetaValue("mpHideCancelButton", hide);
            g_movieActions.clear();
            play("mp_wait.qla.w32", [&](qlnStage& stage, auto&& frames) {
                std::vector<std::string> expected = {"Starting game...", "Loading...", "Players", "3 of 4 ready"};
                if (std::string(hide) == "0")
                    expected.push_back("Escape - Quit");
                EXPECT_EQ(mmMovieShownTexts(stage), expected);
                stage.KeyPress(qlnKeyCode_Escape);
                frames(2);
                EXPECT_EQ(g_movieActions, std::string(hide) == "0" ? std::vector<int32_t>{21} : std::vector<int32_t>{});
            });
        }
    }
    for (const char* name : {"NetworkUI_Actions", "PlayerTable", "NetworkUI_TextList"})
        mmUiScreen_RemoveTable(name);
    qlnRemoveGlobalMethod("getLocalisedString");
    qlnRemoveGlobalMethod("isHost");
    qlnRemoveGlobalMethod("ExecuteUIAction");
    qlnRemoveGlobalMethod("startGame");
    fwMetaValues::DestroyInstance();
    fwRecordSetLinkerPool::DestroyInstance();
    fwDatabaseSet::DestroyInstance();
    sgQuillane::Shutdown();
}
