// The in-game plane select of a network game: the planes the local team may fly under the role
// modifiers, the respawn countdown and its request (or its fallback to the current plane), the
// first spawn's countdown, the scoreboard's rows and the refusals of its row writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AI_NetworkTestSupport.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "AI/Network/AI_NetworkMatch.h"
#include "Network/NG_PlayerManager.h"
#include "AI/Flight/AI_AircraftEntity.h"
#include "AI/Mission/AI_NetworkGame.h"
#include "AI/World/AI_EntityManager.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_TimeManager.h"
#include "FileIO/FI_TestSupport.h"
#include "GameFlow/FW_FlowNode.h"
#include "Database/FW_Database.h"
#include "Database/FW_MetaValues.h"
#include "Database/FW_Table.h"
#include "Graphics/Scene/Swarms/GFX_SwarmPlaneRegistry.h"
#include "ME_InGameScreenTestSupport.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameFocusObject.h"
#include "Metagame/InGame/ME_InGamePlaneSelect.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/NG_Trace.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Network/NG_Properties.h"
#include "Network/NG_System.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_ScriptObject.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "TW_TestSupport.h"
#include "UI/Resources/QLN_Animation.h"

namespace
{
constexpr const char* kFallbackLine = "Respawn candidate list is empty; player will respawn with current plane.";

struct PlaneSpec
{
    const char* name;
    int32_t role;
};

// Plane type slots of the fixture's planes.
const PlaneSpec kPlanes[] = {
    {"spitfire1", mePlaneRole_Fighter}, {"typhoon1", mePlaneRole_FighterBomber}, {"stuka1", mePlaneRole_DiveBomber},
    {"lancaster1", mePlaneRole_Bomber}, {"bf1091", mePlaneRole_Fighter},        {"ju881", mePlaneRole_Bomber},
};

struct AircraftSpec
{
    int32_t team;
    int32_t planeSlot;
};

class PlaneSelectTest : public meInGameScreenTest
{
protected:
    void SetUp() override
    {
        meInGameScreenTest::SetUp();
        // The entity manager makes the mission it runs.
        aiMission::DestroyInstance();
        meGameState::GetInstance()->SetNetworkGame(true);
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        aiNetwork_ResetRespawn();
        aiNetwork_ClearPlayers();
        m_network = std::make_unique<twNetworkSlots>();
        ngTrace_Clear();
        gfxSwarmPlaneRegistry::CreateInstance();
        m_types.resize(std::size(kPlanes));
        for (size_t slot = 0; slot < std::size(kPlanes); ++slot)
        {
            m_types[slot].name = kPlanes[slot].name;
            m_types[slot].flight.unitType = kPlanes[slot].role;
            gfxSwarmPlaneRegistry::GetInstance()->SetPlaneType(int32_t(slot), &m_types[slot]);
        }
    }
    void TearDown() override
    {
        m_screen.reset();
        m_manager.reset();
        m_entities.clear();
        gfxSwarmPlaneRegistry::DestroyInstance();
        m_network.reset();
        aiNetwork_ClearPlayers();
        aiNetwork_ResetRespawn();
        aiNetwork_GetSettings() = aiNetworkGameSettings();
        meGameState::GetInstance()->SetPlayerEntityId(-1);
        meInGameScreenTest::TearDown();
    }

    // The respawn times of the network controller.
    void SetRespawnDelay(float seconds) { m_network->Controller().SetRespawnTimes(seconds, seconds); }

    std::unique_ptr<twNetworkSlots> m_network;

    // The mission's player aircraft (ids in order); the first is the local player's.
    void MakeMission(const std::vector<AircraftSpec>& aircraft)
    {
        for (const AircraftSpec& spec : aircraft)
        {
            auto entity = std::make_unique<aiAircraftEntity>();
            entity->type = aiEntityType_PlayerAircraft;
            entity->team = aiTeam(spec.team);
            entity->swarmActorID = uint32_t(spec.planeSlot);
            entity->entityID = uint32_t(m_entities.size());
            entity->m_placementID = int32_t(m_entities.size());
            entity->SetName(("aircraft" + std::to_string(m_entities.size())).c_str());
            m_entities.push_back(std::move(entity));
        }
        aiEntityManagerMission mission;
        for (const auto& entity : m_entities)
        {
            mission.entities.push_back(entity.get());
            ++mission.typeCounts[entity->type];
        }
        m_manager = std::make_unique<aiEntityManager>(mission);
        meGameState::GetInstance()->SetPlayerEntityId(m_entities.empty() ? -1 : 0);
        // Every aircraft but the local player's is spare.
        std::vector<int32_t>& spare = m_network->Controller().GetInactiveEntities();
        spare.clear();
        for (size_t id = 1; id < m_entities.size(); ++id)
            spare.push_back(int32_t(id));
    }
    meInGamePlaneSelect& MakeScreen()
    {
        // The old screen goes first: it takes its tables with it.
        m_screen.reset();
        m_screen = std::make_unique<meInGamePlaneSelect>("");
        return *m_screen;
    }

    static fwTable* Table(const char* name) { return fwDatabaseSet::GetInstance()->GetGameDatabase().FindTable(name); }
    // "<PlaneName> <Type> <Enabled>" per record.
    static std::vector<std::string> PlaneRows()
    {
        std::vector<std::string> rows;
        fwTable* table = Table("PlaneSelect");
        for (uint32_t index = 0; table != nullptr && index < table->GetRecordCount(); ++index)
        {
            fwRecordItem record = table->GetRecordAt(index);
            rows.push_back(std::string(record.GetText("PlaneName")) + " " + record.GetText("Type") + " " +
                           record.GetText("Enabled"));
        }
        return rows;
    }
    static std::string SelectedPlane() { return meGameState::GetInstance()->GetPlayerPlaneName(); }

    // Runs the screen until its respawn is asked for (at most the frames given).
    static void RunUntilRequested(meInGamePlaneSelect& screen, int32_t frames)
    {
        for (int32_t frame = 0; frame < frames && !screen.IsRespawnRequested(); ++frame)
            screen.Update();
    }

    std::vector<gfxPlaneType> m_types;
    std::vector<std::unique_ptr<aiEntity>> m_entities;
    std::unique_ptr<aiEntityManager> m_manager;
    std::unique_ptr<meInGamePlaneSelect> m_screen;
};

// Team 1 flies slots 0-3 (a second fighter of the same type among them), team 2 slots 4-5.
const std::vector<AircraftSpec> kBothTeams = {{1, 0}, {1, 1}, {1, 0}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
} // namespace

// The local team's planes, once per plane type in entity order, with their roles' texts; the
// modifiers of the team bar fighters, fighter-bombers and bombers (never dive bombers), the other
// team's modifiers change nothing, and all three of a team read as none.
TEST_F(PlaneSelectTest, TheTableOffersTheLocalTeamsPlanesThatItsModifiersAllow)
{
    struct Case
    {
        const char* what;
        int32_t localTeam;
        std::vector<int32_t> modifiers;
        std::vector<std::string> rows;
    };
    const std::vector<std::string> allOfTeam1 = {"spitfire1 IDS_fighter true", "typhoon1 IDS_fighter_bomber true",
                                                 "stuka1 IDS_fighter_bomber true", "lancaster1 IDS_bomber true"};
    const Case cases[] = {
        {"no modifier", 1, {}, allOfTeam1},
        {"team 1 fighters barred", 1, {79}, {"typhoon1 IDS_fighter_bomber true", "stuka1 IDS_fighter_bomber true", "lancaster1 IDS_bomber true"}},
        {"team 1 fighter-bombers barred", 1, {81}, {"spitfire1 IDS_fighter true", "stuka1 IDS_fighter_bomber true", "lancaster1 IDS_bomber true"}},
        {"team 1 bombers barred", 1, {83}, {"spitfire1 IDS_fighter true", "typhoon1 IDS_fighter_bomber true", "stuka1 IDS_fighter_bomber true"}},
        {"team 1 fighters and fighter-bombers barred", 1, {79, 81}, {"stuka1 IDS_fighter_bomber true", "lancaster1 IDS_bomber true"}},
        {"every team 1 role barred reads as none", 1, {79, 81, 83}, allOfTeam1},
        {"team 2's modifiers leave team 1 alone", 1, {78, 80, 82}, allOfTeam1},
        {"team 2 fighters barred", 2, {78}, {"ju881 IDS_bomber true"}},
        {"team 2 bombers barred", 2, {82, 79}, {"bf1091 IDS_fighter true"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        aiNetwork_ResetRespawn();
        aiNetwork_SetModifiersEnabled(true);
        for (int32_t modifier : c.modifiers)
            aiNetwork_SetModifier(modifier, true);
        // The local player's aircraft decides the team: the first of the mission.
        std::vector<AircraftSpec> aircraft = kBothTeams;
        if (c.localTeam == 2)
            std::rotate(aircraft.begin(), aircraft.begin() + 5, aircraft.end());
        m_screen.reset();
        m_manager.reset();
        m_entities.clear();
        aiMission::DestroyInstance();
        MakeMission(aircraft);
        meInGamePlaneSelect& screen = MakeScreen();
        EXPECT_EQ(PlaneRows(), c.rows);
        ASSERT_FALSE(c.rows.empty());
        // The first plane is selected, and the respawn asks for planes of the local team.
        const std::string first = c.rows.front().substr(0, c.rows.front().find(' '));
        EXPECT_EQ(SelectedPlane(), first);
        EXPECT_STREQ(Meta("mpSelectedPlane"), first.c_str());
        EXPECT_EQ(screen.GetCandidateQuery().kind, aiNetworkCandidateKind_ByTeam);
        EXPECT_EQ(screen.GetCandidateQuery().teamMask, 1 << c.localTeam);
        EXPECT_EQ(screen.GetRatings().size(), c.rows.size());
    }
}

// The countdown's end asks for the respawn with the aircraft of the selected plane and the local
// team; a plane that no aircraft of the team flies gives an empty list, which is logged and keeps
// the current plane. Either way the screen leaves plane-select mode and the first spawn is over.
TEST_F(PlaneSelectTest, TheCountdownsEndRequestsTheRespawnOrFallsBackToTheCurrentPlane)
{
    struct Case
    {
        const char* selected;
        const char* line;
        bool fallback;
    };
    const Case cases[] = {
        // The spare aircraft of the plane go to the host's arbitration as a swap request.
        {"spitfire1", "Host received an evEvent_NetworkAuthorityTransfer\n", false},
        {"lancaster1", "Host received an evEvent_NetworkAuthorityTransfer\n", false},
        // The other team's plane, and a plane the mission does not have.
        {"bf1091", kFallbackLine, true},
        {"hurricane1", kFallbackLine, true},
    };
    MakeMission(kBothTeams);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.selected);
        aiNetwork_ResetRespawn();
        aiNetwork_SetHost(true);
        aiNetwork_SetGameHasStarted(true);
        SetRespawnDelay(0.1f);
        ngTrace_Clear();
        meInGamePlaneSelect& screen = MakeScreen();
        screen.Enter(true, true);
        EXPECT_FLOAT_EQ(screen.GetRespawnCountdown(), 0.1f);
        meGameState::GetInstance()->SetPlayerPlaneName(c.selected);
        screen.Update();
        EXPECT_FALSE(screen.IsRespawnRequested()) << "the countdown has not run out after one frame";
        RunUntilRequested(screen, 10);
        ASSERT_TRUE(screen.IsRespawnRequested());
        EXPECT_STREQ(ngTrace_GetLastLine(), c.line);
        // The controller carries the request out.
        EXPECT_TRUE(aiNetwork_IsRespawnRequested());
        EXPECT_EQ(aiNetwork_GetSettings().respawnFallback, c.fallback);
        EXPECT_FALSE(screen.IsActive());
        EXPECT_FALSE(screen.IsFirstSpawn());
        EXPECT_FALSE(screen.IsRespawnPending());
        // Later frames ask for nothing more.
        aiNetwork_ClearRespawnRequest();
        screen.Update();
        EXPECT_FALSE(aiNetwork_IsRespawnRequested());
    }
}

// A mission without a plane for the local team: the list is empty, nothing is selected (no read
// of the empty table's first record), and the countdown's end respawns with the current plane.
TEST_F(PlaneSelectTest, AMissionWithoutAPlaneForTheLocalTeamRespawnsWithTheCurrentPlane)
{
    // The local player is of team 2; every player aircraft of the mission is of team 1 but the
    // local player's own, which has no plane type.
    MakeMission({{2, 99}, {1, 0}, {1, 3}});
    meGameState::GetInstance()->SetPlayerPlaneName("current1");
    meInGamePlaneSelect& screen = MakeScreen();
    ASSERT_NE(Table("PlaneSelect"), nullptr);
    EXPECT_EQ(Table("PlaneSelect")->GetRecordCount(), 0u);
    EXPECT_TRUE(screen.GetRatings().empty());
    EXPECT_EQ(SelectedPlane(), "current1");
    aiNetwork_SetHost(true);
    aiNetwork_SetGameHasStarted(true);
    SetRespawnDelay(0.0f);
    screen.Enter(true, true);
    screen.ChoosePlane();
    EXPECT_STREQ(ngTrace_GetLastLine(), kFallbackLine);
    RunUntilRequested(screen, 5);
    ASSERT_TRUE(screen.IsRespawnRequested());
    EXPECT_STREQ(ngTrace_GetLastLine(), kFallbackLine);
    EXPECT_TRUE(aiNetwork_GetSettings().respawnFallback);
    EXPECT_TRUE(aiNetwork_IsRespawnRequested());
}

// The first spawn: a client's countdown is the start delay held to at least 3 s; the host waits
// while a player of another machine is still joining (its "InGameState" 1), then starts the game
// with the start delay itself. Until the game has started the countdown stands.
TEST_F(PlaneSelectTest, TheFirstSpawnsCountdownOfAClientAndOfTheHost)
{
    struct Case
    {
        const char* what;
        bool host;
        int32_t joinerState;
        float startDelay;
        bool started;
        float countdown;
    };
    const Case cases[] = {
        {"client, short delay", false, 2, 1.0f, false, 3.0f},
        {"client, zero delay", false, 2, 0.0f, false, 3.0f},
        {"client, delay of 3", false, 2, 3.0f, false, 3.0f},
        {"client, long delay", false, 2, 7.5f, false, 7.5f},
        {"client, a player still joining", false, 1, 7.5f, false, 7.5f},
        {"host, a player still joining", true, 1, 6.0f, false, 0.0f},
        {"host, every player in", true, 2, 6.0f, true, 6.0f},
        {"host, short delay", true, 2, 1.0f, true, 1.0f},
    };
    MakeMission(kBothTeams);
    ngMarshallingRegistrar::Initialise();
    {
        ngSystem system;
        system.GetPropertyManager()->AddPlayerProperty(ngPropertyDefinition("InGameState", ngPropertyKind_Integer));
        // The session's players (the system, not started, holds the property definitions only).
        ngPlayerManager players;
        const ngPlayerIndex local = players.AddPlayer(0, 1, 0, "host");
        players.SetLocalPlayer(local, 0);
        ngPlayer& joiner = *players.GetPlayer(players.AddPlayer(ngPlayer::NoLocalIndex, 2, 1, "joiner"));
        players.GetPlayer(local)->m_properties.FindValue("InGameState")->SetFromInt(2);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            aiNetwork_ResetRespawn();
            // With a network system the host is the system's.
            system.SetHost(c.host);
            aiNetwork_ResetGameVariables();
            aiNetwork_GetSettings().startDelay = c.startDelay;
            joiner.m_properties.FindValue("InGameState")->SetFromInt(c.joinerState);
            meInGamePlaneSelect& screen = MakeScreen();
            screen.Enter(true, false);
            for (int32_t frame = 0; frame < 3; ++frame)
                screen.Update();
            EXPECT_EQ(aiNetwork_HasGameStarted(), c.started);
            EXPECT_EQ(screen.IsCountdownStarted(), c.host ? c.started : true);
            EXPECT_FALSE(screen.IsRespawnRequested());
            if (c.started)
                // Started in the first frame, the next two frames count down.
                EXPECT_NEAR(screen.GetRespawnCountdown(), c.countdown - 2.0f / 30.0f, 1e-4f);
            else
                EXPECT_FLOAT_EQ(screen.GetRespawnCountdown(), c.countdown);
            if (c.host && !c.started)
            {
                // The joiner's machine reports in: the next frame starts the game.
                EXPECT_EQ(screen.GetStartGate().GetWaiting(), 1u << joiner.m_playerIndex);
                joiner.m_properties.FindValue("InGameState")->SetFromInt(2);
                screen.Update();
                EXPECT_TRUE(aiNetwork_HasGameStarted());
                EXPECT_FLOAT_EQ(screen.GetRespawnCountdown(), c.startDelay);
                EXPECT_EQ(screen.GetStartGate().GetDropped(), 0u);
            }
            m_screen.reset();
        }
    }
    ngMarshallingRegistrar::Shutdown();
}

// A client whose mission was still loading when the host's start message came (so it never
// took it) learns the start from the lobby's "GameHasStarted": its first countdown runs out and
// it asks for its respawn; without the lobby's word it keeps waiting.
TEST_F(PlaneSelectTest, AClientThatMissedTheHostsStartMessageSpawnsByTheLobbysStart)
{
    MakeMission(kBothTeams);
    ngMarshallingRegistrar::Initialise();
    {
        ngSystem system;
        const ngPropertyIntValue prototype(0);
        system.GetPropertyManager()->AddGameDetailsProperty(
            ngPropertyDefinition("GameHasStarted", ngPropertyKind_Integer, &prototype));
        ngLobbyStandIn lobby("plane select");
        system.SetActiveLobby(&lobby);
        ngPropertyValue* started = lobby.GetGameDetails().m_values.FindValue("GameHasStarted");
        ASSERT_NE(started, nullptr);
        for (const bool lobbyStarted : {false, true})
        {
            SCOPED_TRACE(lobbyStarted ? "the lobby says started" : "the lobby says not started");
            aiNetwork_ResetRespawn();
            aiNetwork_SetHost(false);
            aiNetwork_GetSettings().startDelay = 0.0f;
            started->SetFromInt(lobbyStarted ? 1 : 0);
            ASSERT_FALSE(aiNetwork_GetSettings().gameHasStarted) << "no start message was taken";
            meInGamePlaneSelect& screen = MakeScreen();
            screen.Enter(true, false);
            // The client's first countdown is at least 3 s: 120 frames of 1/30 s are more.
            RunUntilRequested(screen, 120);
            EXPECT_EQ(screen.IsRespawnRequested(), lobbyStarted);
            EXPECT_TRUE(screen.IsCountdownStarted());
        }
        m_screen.reset();
        system.SetActiveLobby(nullptr);
    }
    ngMarshallingRegistrar::Shutdown();
}

// The scoreboard's 16 positions: in team modes team 1 fills positions 0-7 and the others 8-15,
// in the other modes the players fill from 0; positions left over read empty, also a position
// that held a player before.
TEST_F(PlaneSelectTest, TheScoreboardsRowsFollowTheTeamsInTeamModes)
{
    // Entities 0-4 are the players of slots 2, 5 (team 1) and 0, 3, 4 (team 2).
    MakeMission({{1, 0}, {1, 1}, {2, 4}, {2, 5}, {2, 4}});
    const int32_t slots[] = {2, 5, 0, 3, 4};
    for (int32_t entity = 0; entity < 5; ++entity)
    {
        m_network->Set(entity, uint32_t(slots[entity]));
        m_network->Name(uint32_t(slots[entity]), ("player" + std::to_string(slots[entity])).c_str());
    }
    meInGamePlaneSelect& screen = MakeScreen();
    fwTable* table = Table("Scoreboard");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetRecordCount(), 16u);
    struct Case
    {
        int32_t mode;
        std::vector<int32_t> positions;
    };
    const std::vector<int32_t> teams = {2, 5, -1, -1, -1, -1, -1, -1, 0, 3, 4, -1, -1, -1, -1, -1};
    const std::vector<int32_t> free = {0, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const Case cases[] = {{1, teams}, {0, free}, {3, teams}, {2, free}, {5, teams}, {4, free}, {6, teams}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A stale row where the layout leaves a gap.
        table->GetRecordAt(7).SetFieldFromString("PlayerName", "stale");
        table->GetRecordAt(7).SetInt("EnemyKills", 9);
        aiNetwork_GetSettings().gameMode = c.mode;
        screen.RefreshScoreboard();
        EXPECT_EQ(screen.GetScoreboardSlots(), c.positions);
        for (uint32_t row = 0; row < 16; ++row)
        {
            fwRecordItem record = table->GetRecordAt(row);
            const int32_t slot = c.positions[row];
            EXPECT_EQ(std::string(record.GetText("PlayerName")), slot < 0 ? "" : "player" + std::to_string(slot))
                << "row " << row;
            EXPECT_EQ(record.GetInt("ID"), slot < 0 ? 0 : slot) << "row " << row;
            EXPECT_EQ(record.GetInt("EnemyKills"), 0) << "row " << row;
            // None of the aircraft is flying (none was activated).
            EXPECT_EQ(record.GetInt("Alive"), 0) << "row " << row;
        }
    }
}

// A row whose voice value changes marks the scoreboard for the movie, and so does the statistics
// store's change mark (which the refresh then clears); an unchanged refresh does not.
TEST_F(PlaneSelectTest, AChangedVoiceValueSetsTheScoreboardUpdate)
{
    MakeMission({{1, 0}, {2, 4}});
    m_network->Set(0, 0);
    m_network->Set(1, 1);
    meInGamePlaneSelect& screen = MakeScreen();
    EXPECT_STREQ(Meta("mpUpdateScoreboard"), "0");
    fwTable* table = Table("Scoreboard");
    ASSERT_NE(table, nullptr);
    meStatisticsCollector* statistics = meGameState::GetStatistics();
    ASSERT_NE(statistics, nullptr);
    struct Case
    {
        int32_t row;
        int32_t voice;
        bool statisticsChanged;
        const char* update;
    };
    // Rows 0 and 1 hold the players; row 5 is empty and cleared again.
    const Case cases[] = {{0, 0, false, "0"}, {0, 1, false, "1"}, {1, 1, false, "1"},
                          {1, 0, false, "0"}, {5, 1, false, "0"}, {0, 0, true, "1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.row * 10 + c.voice + (c.statisticsChanged ? 100 : 0));
        screen.RefreshScoreboard();
        fwMetaValues::GetInstance()->SetMetaValue("mpUpdateScoreboard", "0");
        table->GetRecordAt(uint32_t(c.row)).SetInt("Voice", c.voice);
        statistics->SetChanged(c.statisticsChanged);
        screen.RefreshScoreboard();
        EXPECT_STREQ(Meta("mpUpdateScoreboard"), c.update);
        EXPECT_FALSE(statistics->IsChanged());
        EXPECT_EQ(table->GetRecordAt(uint32_t(c.row)).GetInt("Voice"), 0);
    }
}

// Both row writers refuse another table and a row outside the 16, with their own texts, and
// leave the rows as they are.
TEST_F(PlaneSelectTest, TheRowWritersRefuseAnotherTableAndARowOutsideTheScoreboard)
{
    MakeMission({{1, 0}});
    m_network->Set(0, 0);
    meInGamePlaneSelect& screen = MakeScreen();
    fwTable* scoreboard = Table("Scoreboard");
    fwTable* planes = Table("PlaneSelect");
    ASSERT_NE(scoreboard, nullptr);
    ASSERT_NE(planes, nullptr);
    struct Case
    {
        bool user;
        fwTable* table;
        int32_t row;
        const char* error;
    };
    const Case cases[] = {
        {true, planes, 0,
         "table other than \"Scoreboard\" passed into meInGamePlaneSelect::UpdateScoreboardUser() function. That "
         "won't work. (table is PlaneSelect)"},
        {false, planes, 0,
         "table other than \"Scoreboard\" passed into meInGamePlaneSelect::SetScoreboardEmptyRecordValue() function. "
         "That won't work. (table is PlaneSelect)"},
        {true, scoreboard, 16, "invalid player index passed into meInGamePlaneSelect::UpdateScoreboardUser() (index was 16)"},
        {true, scoreboard, -1, "invalid player index passed into meInGamePlaneSelect::UpdateScoreboardUser() (index was -1)"},
        {false, scoreboard, 16,
         "invalid player index passed into meInGamePlaneSelect::SetScoreboardEmptyRecordValue() (index was 16)"},
        {true, scoreboard, 15, nullptr},
        {false, scoreboard, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error != nullptr ? c.error : "accepted");
        const twReportEveryRepeat repeats;
        twLogCapture log;
        const uint32_t planeRows = planes->GetRecordCount();
        if (c.user)
            screen.UpdateScoreboardUser(c.table, c.row, 0);
        else
            screen.SetScoreboardEmptyRecordValue(c.table, c.row);
        const std::string text = log.Text();
        if (c.error != nullptr)
            EXPECT_NE(text.find(c.error), std::string::npos) << text;
        else
            EXPECT_EQ(text.find("meInGamePlaneSelect"), std::string::npos) << text;
        EXPECT_EQ(planes->GetRecordCount(), planeRows);
        EXPECT_EQ(scoreboard->GetRecordCount(), 16u);
    }
    EXPECT_STREQ(planes->GetRecordAt(0).GetText("PlaneName"), "spitfire1");
    EXPECT_EQ(std::string(scoreboard->GetRecordAt(15).GetText("PlayerName")), "NoNamePlayer_00");
}

// The screen's modes and the meta values the movie reads.
TEST_F(PlaneSelectTest, TheModesSetTheMovieValues)
{
    MakeMission(kBothTeams);
    meInGamePlaneSelect& screen = MakeScreen();
    EXPECT_STREQ(Meta("mpScoreboardReady"), "0");
    EXPECT_STREQ(Meta("mpFromPauseToScoreboard"), "false");
    screen.SetActive(true);
    EXPECT_TRUE(screen.IsScoreboardMode());
    EXPECT_STREQ(Meta("mpShowOnlyScoreboard"), "1");
    EXPECT_STREQ(Meta("mpPlaneSelectEntered"), "1");
    fwMetaValues::GetInstance()->SetMetaValue("mpFromPauseToScoreboard", "true");
    screen.SetActive(false);
    EXPECT_STREQ(Meta("mpFromPauseToScoreboard"), "false");
    SetRespawnDelay(4.0f);
    screen.Enter(true, true);
    EXPECT_FALSE(screen.IsScoreboardMode());
    EXPECT_STREQ(Meta("mpShowOnlyScoreboard"), "0");
    EXPECT_FLOAT_EQ(screen.GetRespawnCountdown(), 4.0f);
    // Spawning closed hides the screen at the next update.
    aiNetwork_GetSettings().spawningClosed = true;
    screen.Update();
    EXPECT_FALSE(screen.IsActive());
    // A respawn prepared behind the pause screen.
    SetRespawnDelay(2.0f);
    screen.PrepareRespawn();
    EXPECT_TRUE(screen.IsRespawnPending());
    EXPECT_FLOAT_EQ(screen.GetRespawnCountdown(), 2.0f);
}

// The picture and rating boxes keep their share of the 16:9 area whatever the viewport's shape.
TEST(PlaneSelectLayout, TheBoxesFollowTheSixteenByNineArea)
{
    struct Case
    {
        uint32_t width, height;
        float fw, fh, scale;
    };
    const Case cases[] = {
        {1280, 720, 1.0f, 1.0f, 1.0f},
        {1920, 1080, 1.0f, 1.0f, 1.5f},
        // 4:3: the full width, the height letterboxed.
        {1024, 768, 1.0f, 0.75f, 0.8f},
        // 21:9: the full height, the width pillarboxed.
        {2520, 1080, 1920.0f / 2520.0f, 1.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const mePlaneSelectLayout layout = meInGamePlaneSelect_Layout(c.width, c.height);
        const float xm = (1.0f - c.fw) * 0.5f;
        const float ym = (1.0f - c.fh) * 0.5f;
        EXPECT_NEAR(layout.pictureLeft, c.fw * 0.555f + xm, 1e-5f);
        EXPECT_NEAR(layout.pictureTop, c.fh * 0.125f + ym, 1e-5f);
        EXPECT_NEAR(layout.pictureWidth, c.fw * 0.35625f, 1e-5f);
        EXPECT_NEAR(layout.pictureHeight, c.fh * 0.444444f, 1e-5f);
        EXPECT_NEAR(layout.markLeft, c.fw * 0.703125f + xm, 1e-5f);
        EXPECT_NEAR(layout.markTop, c.fh * 0.569444f + ym, 1e-5f);
        EXPECT_NEAR(layout.markWidth, c.fw * 0.028125f, 1e-5f);
        EXPECT_NEAR(layout.markHeight, c.fh * 0.05f, 1e-5f);
        EXPECT_NEAR(layout.uiScale, c.scale, 1e-5f);
        EXPECT_LT(layout.labelRight, layout.markLeft);
    }
    const mePlaneSelectLayout none = meInGamePlaneSelect_Layout(0, 0);
    EXPECT_EQ(none.markWidth, 0.0f);
}

// The focus object's screen states drive the screen: "networkstart" enters plane-select mode with
// the countdown armed, the countdown's end in a mission that offers the local team no plane asks
// for the respawn with the current plane and plays on, and the scoreboard shows the same screen
// in scoreboard mode until it is toggled away.
TEST(PlaneSelectFocusObject, TheNetworkStartsPlaneSelectRespawnsAndTheScoreboardTogglesTheScreen)
{
    twScopedTempDir directory;
    fiTestSystem files;
    std::filesystem::create_directories("frontend");
    fiTest_WriteFile("frontend/ig_pausescreen.qla.w32", fiTestBytes(16, 1));
    fiTest_WriteFile("frontend/ig_planeselect.qla.w32", fiTestBytes(16, 2));
    meGameState::CreateInstance()->SetNetworkGame(true);
    coTimeManager::CreateInstance();
    fwFlowNode_CreateSignalQueue();
    aiNetwork_ResetRespawn();
    aiNetwork_SetHost(true);
    aiNetwork_SetGameHasStarted(true);
    twNetworkSlots network;
    network.Controller().SetRespawnTimes(0.05f, 0.05f);
    ngTrace_Clear();
    {
        meInGameFocusObject game(nullptr, "InGame");
        game.CacheScreens(coMemoryPoolType_Terrain);
        EXPECT_FALSE(game.CreateScreens());
        meInGamePlaneSelect* screen = game.GetPlaneSelect();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(meInGamePlaneSelect::GetCurrent(), screen);
        EXPECT_FALSE(screen->IsActive());

        game.OnReceiveSignal("networkstart", "");
        EXPECT_EQ(game.GetState(), InGameFocusObjectState_PlaneSelect);
        EXPECT_TRUE(screen->IsActive());
        EXPECT_FALSE(screen->IsScoreboardMode());
        EXPECT_FLOAT_EQ(screen->GetRespawnCountdown(), 0.05f);
        for (int32_t frame = 0; frame < 5 && game.GetState() == InGameFocusObjectState_PlaneSelect; ++frame)
            game.UpdateScreens();
        EXPECT_EQ(game.GetState(), InGameFocusObjectState_Playing);
        EXPECT_TRUE(aiNetwork_IsRespawnRequested());
        EXPECT_TRUE(aiNetwork_GetSettings().respawnFallback);
        EXPECT_STREQ(ngTrace_GetLastLine(), kFallbackLine);
        EXPECT_FALSE(screen->IsActive());

        game.ToggleScoreboard();
        EXPECT_EQ(game.GetState(), InGameFocusObjectState_Scoreboard);
        EXPECT_TRUE(screen->IsActive());
        EXPECT_TRUE(screen->IsScoreboardMode());
        game.ToggleScoreboard();
        EXPECT_EQ(game.GetState(), InGameFocusObjectState_Playing);
        EXPECT_FALSE(screen->IsActive());

        // A death behind the pause screen prepares the respawn; "continue" enters the plane select.
        game.OnReceiveSignal("pause", "");
        game.OnReceiveSignal("death", "");
        EXPECT_TRUE(screen->IsRespawnPending());
        game.OnReceiveSignal("continue", "");
        EXPECT_EQ(game.GetState(), InGameFocusObjectState_PlaneSelect);
        EXPECT_TRUE(screen->IsActive());
        EXPECT_FALSE(screen->IsRespawnRequested());
    }
    EXPECT_EQ(meInGamePlaneSelect::GetCurrent(), nullptr);
    aiNetwork_ResetRespawn();
    aiNetwork_SetHost(false);
    fwFlowNode_DispatchSignals();
    fwFlowNode_DestroySignalQueue();
    coTimeManager::DestroyInstance();
    meGameState::DestroyInstance();
}

// The data's movie: once its rows are placed it says it is ready; Down and Up move between the
// plane list and the scoreboard and tell the game which one is viewed; Activate on the plane list
// applies the choice (here a plane no aircraft of the team flies, which is logged).
TEST_F(PlaneSelectTest, TheDataMovieTellsTheGameWhichRowIsViewed)
{
    MakeMission(kBothTeams);
    ASSERT_TRUE(sgQuillane::Startup());
    const std::string bytes = twReadFile(twBinaryDir() + "/data/movies/frontend/ig_planeSelect.qla.w32");
    ASSERT_FALSE(bytes.empty());
    auto* movie = new qlnAnimation();
    ASSERT_TRUE(qlnAnimation_ReadFile(bytes.data(), uint32_t(bytes.size()), "ig_planeSelect.qla.w32", *movie));
    m_screen = std::make_unique<meInGamePlaneSelect>(movie);
    ASSERT_NE(m_screen->GetStage(), nullptr);
    m_screen->Enter(true, true);
    m_screen->Update();
    m_screen->Update();
    EXPECT_STREQ(Meta("mpScoreboardReady"), "1");
    EXPECT_STREQ(Meta("mpViewingScoreboard"), "0");
    ctlInputData press;
    press.value = 1.0f;
    press.change = 1.0f;
    EXPECT_TRUE(m_screen->HandleDown(press));
    EXPECT_STREQ(Meta("mpViewingScoreboard"), "1");
    // On the scoreboard Activate chooses nothing.
    meGameState::GetInstance()->SetPlayerPlaneName("bf1091");
    EXPECT_TRUE(m_screen->HandleActivate(press));
    EXPECT_STREQ(ngTrace_GetLastLine(), "");
    EXPECT_TRUE(m_screen->HandleUp(press));
    EXPECT_STREQ(Meta("mpViewingScoreboard"), "0");
    EXPECT_TRUE(m_screen->HandleActivate(press));
    EXPECT_STREQ(ngTrace_GetLastLine(), kFallbackLine);
    EXPECT_EQ(m_screen->GetCandidateQuery().planeName, "bf1091");
    m_screen.reset();
    sgQuillane::Shutdown();
}

// Every text key the plane select shows (the roles' "Type", the rating labels, the rounds) has an
// English text in the multiplayer string table.
TEST(PlaneSelectStrings, EveryKeyTheScreenShowsHasAText)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string table =
        twReadFile(std::string(source) + "/data/wads/mdata/stringtables/english/multiplayer_levels_strings.csv");
    ASSERT_FALSE(table.empty());
    std::vector<std::string> keys = {"IDS_Weapons_UC", "IDS_Speed_UC", "IDS_Agility_UC", "IDS_Armour_UC", "IDS_rounds"};
    for (int32_t role = mePlaneRole_Fighter; role <= mePlaneRole_Bomber; ++role)
        keys.emplace_back(meInGamePlaneSelect_RoleText(role));
    for (const std::string& key : keys)
        EXPECT_NE(table.find("\"" + key + "\",\""), std::string::npos) << key;
}

namespace
{
std::vector<std::string> g_methodErrors;

void CollectMethodError(pdrVirtualMachine&, const char* message)
{
    g_methodErrors.push_back(message);
}

// The plane select's UI methods, called as the movie calls them.
class PlaneSelectMethodsTest : public PlaneSelectTest
{
protected:
    void SetUp() override
    {
        PlaneSelectTest::SetUp();
        g_methodErrors.clear();
        pdrScriptObjectPropertyPool::CreateInstance(256u);
        qlnGlobalObjects::CreateInstance();
        m_machine.SetErrorCallback(&CollectMethodError);
    }
    void TearDown() override
    {
        m_screen.reset();
        qlnGlobalObjects::DestroyInstance();
        pdrScriptObjectPropertyPool::DestroyInstance();
        PlaneSelectTest::TearDown();
    }
    pdrOperand Call(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand method = qlnFindGlobalMethod(pdrOperand(name));
        EXPECT_NE(method.GetMethod(), nullptr) << name;
        if (method.GetMethod() == nullptr)
            return pdrOperand();
        pdrArgumentList list;
        for (const pdrOperand& argument : arguments)
            list.Append(argument);
        pdrOperand result;
        pdrCallContext& context = *m_machine.GetCurrentContext();
        context.Begin(&result, nullptr, nullptr, pdrOperand());
        method.GetMethod()->GetFreeCallback()(list, context);
        return result;
    }
    int32_t CallInt(const char* name, const std::vector<pdrOperand>& arguments = {})
    {
        const pdrOperand result = Call(name, arguments);
        EXPECT_EQ(result.GetType(), uint32_t(pdrType_Int32)) << name;
        return result.GetInt();
    }

    pdrVirtualMachine m_machine{nullptr, 32, 4, 4};
};
} // namespace

// The network UI's fourteen script functions exist while the menu is up.
TEST_F(PlaneSelectMethodsTest, TheNetworkFunctionsExistWhileTheMenuIsUp)
{
    MakeMission(kBothTeams);
    meInGamePlaneSelect& screen = MakeScreen();
    const char* const names[] = {"NetworkExecuteAction", "NetworkGetSelectedPlayer", "toNumber"};
    screen.SetActive(true);
    for (const char* name : names)
        EXPECT_NE(qlnFindGlobalMethod(pdrOperand(name)).GetMethod(), nullptr) << name;
    screen.SetActive(false);
    for (const char* name : names)
        EXPECT_EQ(qlnFindGlobalMethod(pdrOperand(name)).GetMethod(), nullptr) << name;
}

// The methods exist while the screen does; each answers from the screen, the game state and the
// network game; a wrong argument count changes nothing and gives no result.
TEST_F(PlaneSelectMethodsTest, TheMethodsAnswerFromTheScreenAndTheNetworkGame)
{
    MakeMission(kBothTeams);
    meInGamePlaneSelect& screen = MakeScreen();
    EXPECT_EQ(CallInt("isInitialSpawn"), 1);
    EXPECT_EQ(CallInt("hasHostSignaledGameStart"), 0);
    EXPECT_EQ(CallInt("getCurrentPlane"), 0);
    EXPECT_EQ(CallInt("setRespawnPlane", {pdrOperand("lancaster1")}), 0);
    EXPECT_EQ(SelectedPlane(), "lancaster1");
    EXPECT_EQ(CallInt("getCurrentPlane"), 3);
    EXPECT_EQ(CallInt("setRespawnPlane", {pdrOperand("hurricane1")}), 0);
    EXPECT_EQ(CallInt("getCurrentPlane"), 0) << "a plane the table lacks reads as the first";
    screen.SetRespawnCountdown(2.2f);
    EXPECT_EQ(CallInt("getRespawnTime"), 3);
    screen.SetRespawnCountdown(2.0f);
    EXPECT_EQ(CallInt("getRespawnTime"), 2);
    EXPECT_EQ(CallInt("getLocalPlayerTeam"), 0) << "no network player";
    EXPECT_EQ(CallInt("getLocalClientID"), 16) << "no local network player";

    // Wrong counts.
    struct Count
    {
        const char* name;
        int32_t expected;
    };
    const Count counts[] = {{"setRespawnPlane", 1},  {"getRespawnTime", 0},     {"hasHostSignaledGameStart", 0},
                            {"getCurrentPlane", 0},  {"getLocalPlayerTeam", 0}, {"getLocalClientID", 0},
                            {"isInitialSpawn", 0},   {"IsSpectatorAvailable", 0}};
    const meInGameUIMethodTable table = meInGameUI_GetPlaneSelectMethods();
    ASSERT_EQ(table.count, std::size(counts));
    for (uint32_t index = 0; index < table.count; ++index)
    {
        const Count& c = counts[index];
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(table.methods[index].name, c.name);
        g_methodErrors.clear();
        const pdrOperand result =
            Call(c.name, std::vector<pdrOperand>(size_t(c.expected + 1), pdrOperand(int32_t(0))));
        EXPECT_TRUE(result.IsNull());
        EXPECT_EQ(g_methodErrors, std::vector<std::string>{"Expected " + std::to_string(c.expected) +
                                                           " parameter(s), received " +
                                                           std::to_string(c.expected + 1) + "\n"});
    }
    EXPECT_EQ(SelectedPlane(), "hurricane1");

    // A respawn asked for ends the initial spawn; the game started by the host reads started.
    aiNetwork_SetHost(true);
    aiNetwork_SetGameHasStarted(true);
    EXPECT_EQ(CallInt("hasHostSignaledGameStart"), 1);
    screen.Enter(true, true);
    screen.SetRespawnCountdown(-1.0f);
    screen.Update();
    ASSERT_TRUE(screen.IsRespawnRequested());
    EXPECT_EQ(CallInt("isInitialSpawn"), 0);

    m_screen.reset();
    EXPECT_EQ(qlnFindGlobalMethod(pdrOperand("getRespawnTime")).GetMethod(), nullptr);
}

// "IsSpectatorAvailable": in the survivor modes the scoreboard of a player out of the game; in a
// deathmatch's sudden death a player who can no longer win; never without a player aircraft.
TEST_F(PlaneSelectMethodsTest, SpectatingIsOfferedToPlayersOutOfTheMatch)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool scoreboard;
        bool pending;
        bool suddenDeath;
        bool contention;
        int32_t expected;
    };
    const Case cases[] = {
        {"survivor, scoreboard", 2, true, false, false, true, 1},
        {"team survivor, scoreboard", 3, true, false, false, true, 1},
        {"survivor, plane select", 2, false, false, false, true, 0},
        {"survivor, respawn pending", 2, true, true, false, true, 0},
        {"deathmatch", 0, true, false, false, true, 0},
        {"deathmatch, sudden death, still in it", 0, false, false, true, true, 0},
        {"deathmatch, sudden death, out of it", 0, false, false, true, false, 1},
        {"team deathmatch, sudden death, out of it", 1, false, false, true, false, 0},
    };
    MakeMission(kBothTeams);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        meInGamePlaneSelect& screen = MakeScreen();
        aiNetwork_GetSettings().gameMode = c.mode;
        aiNetwork_GetSettings().suddenDeath = c.suddenDeath;
        // In contention: the local player of slot 0 leads (no kills anywhere); out of it: no
        // local player.
        std::unique_ptr<ngPlayerManager> players;
        m_network->Release(0);
        if (c.contention)
        {
            players = std::make_unique<ngPlayerManager>();
            players->SetLocalPlayer(players->AddPlayer(0, 1, 0, "me"), 0);
            m_network->Set(0, 0);
        }
        if (c.pending)
            screen.PrepareRespawn();
        if (c.scoreboard)
            screen.SetActive(true);
        else
            screen.Enter(true, false);
        EXPECT_EQ(CallInt("IsSpectatorAvailable"), c.expected);
    }
    meGameState::GetInstance()->SetPlayerEntityId(-1);
    EXPECT_EQ(CallInt("IsSpectatorAvailable"), 0);
}
