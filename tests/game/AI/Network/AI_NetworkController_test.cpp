// The network controller: its slots and their queries, the lobby delegates, players joining and
// leaving (queued while a mission loads), the randomised respawn points, sudden death and the
// respawn forced by the network, the authority dump and the tuning record.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Network/AI_NetworkGlobals.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/Scripting/AI_Scripter.h"
#include "AI_NetworkFixture.h"
#include "Database/DB_Folder.h"
#include "Database/DB_NamedObject.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "Database/DB_TypeManager.h"
#include "Database/DB_XmlObjectFile.h"
#include "Debugging/CR_Debug.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Memory/MEM_PoolTable.h"
#include "Memory/MEM_TestSupport.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_System.h"

namespace
{
std::vector<evEventNetworkPlayer>& PlayerEvents()
{
    static std::vector<evEventNetworkPlayer> events;
    return events;
}
void RecordJoined(const void* payload)
{
    PlayerEvents().push_back(*static_cast<const evEvent_NetworkPlayerJoined*>(payload));
}
void RecordLeft(const void* payload)
{
    PlayerEvents().push_back(*static_cast<const evEvent_NetworkPlayerLeft*>(payload));
}

// Four aircraft: entity n is the aircraft of the player of node n (0 the host, 2 this client),
// entity 3 a spare.
class aiNetworkControllerTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 4; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
        PlayerEvents().clear();
        evEventManager::GetInstance()->AddListener(evEventType_NetworkPlayerJoined, &RecordJoined);
        evEventManager::GetInstance()->AddListener(evEventType_NetworkPlayerLeft, &RecordLeft);
    }
    void TearDown() override
    {
        evEventManager::GetInstance()->RemoveListener(evEventType_NetworkPlayerJoined, &RecordJoined);
        evEventManager::GetInstance()->RemoveListener(evEventType_NetworkPlayerLeft, &RecordLeft);
        aiNetworkFixture::TearDown();
    }
    void ThreePlayers(bool host)
    {
        Mesh(host);
        for (uint32_t slot = 0; slot < 3; ++slot)
            Slot(slot, int32_t(slot));
        Controller().GetInactiveEntities() = {3};
    }
    ngLobbyPlayerManagement& Players(bool lan)
    {
        ngLobby* lobby = lan ? m_mesh->system->GetLanLobby() : m_mesh->system->GetOnlineLobby();
        return lobby->GetPlayerManagement();
    }
};

TEST_F(aiNetworkControllerTest, SixteenFreshSlotsAndTheirQueries)
{
    ThreePlayers(false);
    aiNetworkController& controller = Controller();
    const aiNetworkPlayerSlot fresh;
    for (uint32_t slot = 3; slot < uint32_t(aiNetwork_SlotCount); ++slot)
    {
        const aiNetworkPlayerSlot& record = *controller.GetSlot(slot);
        EXPECT_FALSE(record.active);
        EXPECT_EQ(record.playerEntity, -1);
        EXPECT_TRUE(record.ownedEntities.empty() && record.spareList.empty());
        EXPECT_EQ(record.slotTag, 0.0f);
        EXPECT_EQ(record.lastRespawner, -1);
        EXPECT_EQ(record.peerNode, ngInvalidId);
    }
    EXPECT_EQ(controller.GetSlot(16), nullptr);
    EXPECT_EQ(controller.CountActiveSlots(), 3);
    struct Case
    {
        int32_t entity;
        uint8_t slot;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 16}, Case{99, 16}})
        EXPECT_EQ(controller.FindNetPlayerByEntity(c.entity), c.slot) << c.entity;
    // -1: the first active slot without an aircraft; 16 when every active slot has one.
    EXPECT_EQ(controller.FindNetPlayerByEntity(-1), 16);
    controller.SetNetPlayerEntity(1, -1);
    EXPECT_EQ(controller.FindNetPlayerByEntity(-1), 1);
    // Indices of 16 or more answer "none".
    for (const uint32_t slot : {16u, 17u, 255u})
    {
        EXPECT_EQ(controller.GetNetPlayerEntity(slot), -1);
        EXPECT_FALSE(controller.IsSlotActive(slot));
        EXPECT_EQ(controller.GetSlotPeerNode(slot), ngInvalidId);
        controller.SetNetPlayerEntity(slot, 5);
        controller.SetPlayerActiveFlagWithoutActivation(slot, true);
    }
    EXPECT_EQ(controller.CountActiveSlots(), 3);
    // Peer nodes are looked up from the network players once, then kept.
    EXPECT_EQ(controller.GetSlotPeerNode(2), 2);
    EXPECT_EQ(controller.GetEntityOwnerPeerNode(0), 0);
    EXPECT_EQ(controller.GetEntityOwnerPeerNode(3), ngInvalidId) << "a spare aircraft is nobody's";
    EXPECT_TRUE(controller.IsInactiveEntity(3));
    EXPECT_EQ(controller.GetPlayerEntityOfNetPlayer(102), 2);
    EXPECT_EQ(controller.GetPlayerEntityOfNetPlayer(999), -1);
    EXPECT_EQ(aiNetwork_GetNetPlayerIndex(100), 0);
    EXPECT_EQ(aiNetwork_GetNetPlayerIndex(7), 16);
    // Ownership: this machine (node 2) controls entity 2 only; an entity nobody owns is nobody's.
    EXPECT_TRUE(aiNetwork_IsEntityIdControlledHere(2));
    EXPECT_FALSE(aiNetwork_IsEntityIdControlledHere(0));
    EXPECT_FALSE(aiNetwork_IsEntityIdControlledHere(3));
    meGameState::GetInstance()->SetNetworkGame(false);
    EXPECT_TRUE(aiNetwork_IsEntityIdControlledHere(0)) << "outside network games everything is";
}

// The vectors grow in the network pool of the game's pool configuration, whatever pool is
// current when the controller is made.
TEST_F(aiNetworkControllerTest, TheControllersVectorsLiveInTheNetworkPool)
{
    ThreePlayers(true);
    aiNetworkController::DestroyInstance();
    // The types resolve before the real pools: their attribute lists must not grow into pool
    // memory that outlives the test (the leak checker does not look there).
    dbTypeManager* types = dbTypeManager::Instance();
    dbObjectManager* objects = dbObjectManager::Instance();
    types->SetObjectManager(objects);
    types->ResolveAll();
    memTestRealPools realPools;
    objects->Clear();
    dbFolder* root = objects->GetRootFolder();
    auto* settings = new coMemoryPoolSettings("Network");
    settings->Type = coMemoryPoolType_Network;
    settings->MainWin32 = settings->MainPS3 = settings->MainXbox = 0.25f;
    root->CreateFolderPath("system/memorypools/game/default")->AddObject(settings, false);
    // The network front end's configuration and those every database holds.
    for (const char* name : {"NetworkFrontEnd", "InLevel", "NetworkInLevel", "StartScreen", "MissionSelect"})
    {
        auto* configuration = new coInGamePoolConfiguration();
        configuration->SetName(name);
        configuration->FrontEndPoolStack.assign({coMemoryPoolType_Network});
        root->CreateFolderPath("system/memorypools/configurations")->AddObject(configuration, false);
    }
    coMemoryPools* pools = coMemoryPools::CreateInstance();
    pools->LoadConfigurations();
    pools->ApplyInGameConfiguration("NetworkFrontEnd", static_cast<const char*>(nullptr), true);
    ASSERT_NE(pools->GetPool(coMemoryPoolType_Network), nullptr);
    const int32_t network = pools->GetPool(coMemoryPoolType_Network)->GetIndex();
    const int32_t outside = mem_GetCurrentPool();
    ASSERT_NE(outside, network);
    aiNetworkController* controller = aiNetworkController::CreateInstance();
    EXPECT_EQ(mem_GetCurrentPool(), outside) << "the network pool is popped again";
    EXPECT_EQ(mem_FindPoolOfAddress(controller->GetSlot(0)), network);
    EXPECT_EQ(mem_FindPoolOfAddress(controller->GetPendingControlRequests().data()), network);
    EXPECT_EQ(mem_FindPoolOfAddress(controller->GetQueuedLeaves().data()), network);
    aiNetworkController::DestroyInstance();
    coMemoryPools::DestroyInstance();
    objects->Clear();
}

// The three delegates of both lobbies follow the controller's life.
TEST_F(aiNetworkControllerTest, TheDelegatesJoinBothLobbiesAndLeaveThemAgain)
{
    ThreePlayers(true);
    TraceLines();
    for (const bool lan : {true, false})
        Players(lan).OnPlayerLeft(1);
    std::vector<std::string> lines = TraceLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "aiNetworkController::OnPlayerLeft(1) RETURN\n"), 2);
    aiNetworkController::DestroyInstance();
    Players(true).OnPlayerLeft(2);
    lines = TraceLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("aiNetworkController") != std::string::npos; }),
              0);
}

// Joins before the set-up only log; after it the slot becomes active (entities untouched) and
// event 20 names the player, cut to 15 characters.
TEST_F(aiNetworkControllerTest, JoiningBeforeAndAfterTheSetUp)
{
    Mesh(true);
    ngPlayer* player = m_mesh->system->GetPlayerManager()->GetPlayer(1);
    player->m_name = "AVeryLongPilotNameIndeed";
    Controller().OnPlayerJoined(1);
    EXPECT_TRUE(Traced("aiNetworkController::OnPlayerJoined(1)->!m_initialSetupComplete->return\n"));
    EXPECT_FALSE(Controller().IsSlotActive(1));
    Controller().SetNetPlayerEntity(1, 1);
    Controller().CompleteInitialSetup();
    m_manager->DeactivateEntity(1);
    Controller().OnPlayerJoined(1);
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_TRUE(Controller().IsSlotActive(1));
    EXPECT_FALSE(m_entities[1]->IsActive()) << "its messages activate it";
    ASSERT_EQ(PlayerEvents().size(), 1u);
    EXPECT_EQ(PlayerEvents()[0].playerId, 1);
    EXPECT_STREQ(PlayerEvents()[0].name, "AVeryLongPilotN");
}

// While loading: a leave is queued once; a rejoin takes it off; the rest is processed when the
// load ends. Otherwise a leave is processed at once: the aircraft goes, event 21 and the HUD.
TEST_F(aiNetworkControllerTest, LeavesWhileLoadingWaitForTheLoadsEnd)
{
    ThreePlayers(true);
    Controller().CompleteInitialSetup();
    meGameState::GetInstance()->SetLoading(true);
    TraceLines();
    Controller().OnPlayerLeft(1);
    Controller().OnPlayerLeft(1);
    Controller().OnPlayerLeft(2);
    const std::vector<std::string> lines = TraceLines();
    const auto logged = [&lines](const char* line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(logged("aiNetworkController::OnPlayerLeft(1)->Loading, queued...\n"));
    EXPECT_TRUE(logged("aiNetworkController::OnPlayerLeft(1)->Loading, WAS ALREADY queued...\n"));
    EXPECT_EQ(Controller().GetQueuedLeaves(), (std::vector<uint8_t>{1, 2}));
    // Player 2 comes back before the load ends: no departure for it.
    Controller().OnPlayerJoined(2);
    EXPECT_TRUE(Traced("aiNetworkController::OnPlayerJoined(2)->WAS IN QUEUED LEAVE LIST, removed.\n"));
    EXPECT_EQ(Controller().GetQueuedLeaves(), (std::vector<uint8_t>{1}));
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_TRUE(PlayerEvents().empty()) << "no player events while the mission loads";
    ASSERT_TRUE(m_entities[1]->IsActive() && m_entities[2]->IsActive());
    meGameState::GetInstance()->SetLoading(false);
    Controller().ProcessQueuedPlayerLeaveEvents();
    evEventManager::GetInstance()->DispatchEvents();
    EXPECT_TRUE(Controller().GetQueuedLeaves().empty());
    EXPECT_FALSE(Controller().IsSlotActive(1));
    EXPECT_FALSE(m_entities[1]->IsActive());
    EXPECT_TRUE(m_entities[2]->IsActive());
    ASSERT_EQ(PlayerEvents().size(), 1u);
    EXPECT_EQ(PlayerEvents()[0].playerId, 1);
    EXPECT_STREQ(PlayerEvents()[0].name, "pilot1");
    // An unknown player only deactivates its slot.
    TraceLines();
    Controller().ProcessPlayerLeftEvent(9);
    EXPECT_TRUE(Traced("aiNetworkController::ProcessPlayerLeftEvent( 9 )->no allocated dude->return\n"));
}

// Respawners of the mission's script table, made in one go (the table's records move while it
// grows): {placement id, kind, x, teams, enabled}.
struct RespawnerSpec
{
    int32_t id;
    int32_t kind;
    float x;
    const char* teams = "Allies,Axis";
    bool enabled = true;
};

void AddRespawners(aiScriptManager& scripts, const std::vector<RespawnerSpec>& specs)
{
    for (const RespawnerSpec& spec : specs)
    {
        aiSpawnerPlacement placement;
        placement.m_placementID = spec.id;
        placement.SetStatus(spec.enabled ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        placement.IsPlayerSpawner = true;
        placement.SpawnType = spec.kind;
        placement.ValidForTeams = crString(spec.teams);
        placement.position = maVector3D(spec.x, 500.0f, 0.0f);
        scripts.AddSpawner(placement);
    }
}

class aiNetworkSpawnTest : public aiNetworkControllerTest
{
protected:
    void SetUp() override
    {
        aiNetworkControllerTest::SetUp();
        m_entities[2]->team = aiTeam_Axis;
    }
    aiScriptManager& Scripts() { return aiMission::GetInstance()->GetScriptManager(); }
    void Respawners(const std::vector<RespawnerSpec>& specs) { AddRespawners(Scripts(), specs); }
    aiSpawner& Respawner(int32_t id) { return *Scripts().FindSpawner(id); }
    // Every respawner unused again.
    void Unused()
    {
        aiScriptManager& scripts = Scripts();
        for (aiSpawner* record = scripts.GetFirstSpawner(); record != nullptr; record = scripts.GetNextSpawner(record))
        {
            record->respawnUseCount = 0;
            record->respawnLastUse = -1.0e9;
        }
    }
    // The ids chosen for entity 2 over many fresh choices.
    std::set<int32_t> Choices(const std::function<void()>& before = [] {})
    {
        std::set<int32_t> chosen;
        for (int32_t i = 0; i < 40; ++i)
        {
            Unused();
            before();
            chosen.insert(Controller().SelectRandomizedSpawn(2));
        }
        return chosen;
    }
};

// The players of slots 0 and 1 fly at x 0 and 100; entity 2 (Axis) respawns. Each game mode uses
// its kind of respawner, enabled and open to the team, and none within 1000 m of the others.
TEST_F(aiNetworkSpawnTest, EachModeUsesItsKindOfRespawnerAwayFromTheOthers)
{
    ThreePlayers(true);
    Respawners({{400, aiSpawnType_NonTeam, 0.0f},
                {401, aiSpawnType_NonTeam, 5000.0f},
                {402, aiSpawnType_NonTeam, 10000.0f},
                {403, aiSpawnType_Team, 20000.0f},
                {404, aiSpawnType_NonTeam, 30000.0f, "Allies,Axis", false},
                {405, aiSpawnType_NonTeam, 40000.0f, "Allies"},
                {406, aiSpawnType_Conquest, 50000.0f},
                {407, aiSpawnType_Unknown, 60000.0f}});
    struct Case
    {
        int32_t mode;
        std::set<int32_t> chosen;
    };
    const Case cases[] = {{0, {401, 402}}, {2, {401, 402}}, {4, {401, 402}}, {1, {403}},
                          {3, {403}},      {5, {406}},      {6, {406}}};
    for (const Case& c : cases)
    {
        aiNetwork_GetSettings().gameMode = c.mode;
        EXPECT_EQ(Choices(), c.chosen) << "mode " << c.mode;
    }
    // A choice counts a use and marks the time: the other one next, then (both just used) the
    // furthest from the others.
    aiNetwork_GetSettings().gameMode = 0;
    Unused();
    const int32_t first = Controller().SelectRandomizedSpawn(2);
    const int32_t second = Controller().SelectRandomizedSpawn(2);
    EXPECT_EQ(std::set<int32_t>({first, second}), std::set<int32_t>({401, 402}));
    EXPECT_EQ(Controller().SelectRandomizedSpawn(2), 402);
    EXPECT_EQ(Respawner(401).respawnUseCount, 1);
    EXPECT_EQ(Respawner(402).respawnUseCount, 2);
    EXPECT_EQ(Respawner(402).respawnLastUse, aiMission::GetInstance()->GetMissionTime());
    EXPECT_EQ(Respawner(400).respawnUseCount, 0);
}

// Three equally far respawners: the least used are kept, and of them the ones not used in the
// last 5 seconds.
TEST_F(aiNetworkSpawnTest, TheLeastUsedNotUsedInTheLastFiveSeconds)
{
    ThreePlayers(true);
    Respawners({{400, aiSpawnType_NonTeam, 5000.0f}, {401, aiSpawnType_NonTeam, 10000.0f},
                {402, aiSpawnType_NonTeam, 15000.0f}});
    const double now = aiMission::GetInstance()->GetMissionTime();
    EXPECT_EQ(Choices(), std::set<int32_t>({400, 401, 402}));
    EXPECT_EQ(Choices([&] { Respawner(401).respawnLastUse = now - 3.0; }), std::set<int32_t>({400, 402}));
    EXPECT_EQ(Choices([&] { Respawner(401).respawnLastUse = now - 5.0; }), std::set<int32_t>({400, 401, 402}))
        << "5 seconds ago is long enough";
    EXPECT_EQ(Choices([&] { Respawner(400).respawnUseCount = 1; }), std::set<int32_t>({401, 402}));
}

// Every respawner within the minimum distance of another player: the furthest one (the later
// of equally far ones); nobody else alive: any of them.
TEST_F(aiNetworkSpawnTest, AllTooCloseGivesTheFurthest)
{
    ThreePlayers(true);
    // From the players at x 0 and 100: 100, 600 and 600 m.
    Respawners({{400, aiSpawnType_NonTeam, 0.0f}, {401, aiSpawnType_NonTeam, 600.0f},
                {402, aiSpawnType_NonTeam, -500.0f}});
    EXPECT_EQ(Choices(), std::set<int32_t>({402}));
    EXPECT_EQ(Respawner(402).respawnUseCount, 1);
    EXPECT_EQ(Respawner(402).respawnLastUse, aiMission::GetInstance()->GetMissionTime());
    // The others dead or gone: distances do not count.
    m_entities[0]->m_stateFlags |= aiEntityFlag_DeadOrDying;
    m_manager->DeactivateEntity(1);
    EXPECT_EQ(Choices(), std::set<int32_t>({400, 401, 402}));
}

// None to choose: -1 reported at the error level (the program goes on); a client takes the
// host's choice.
TEST_F(aiNetworkSpawnTest, NoRespawnerAndTheClientsChoice)
{
    ThreePlayers(true);
    Respawners({{403, aiSpawnType_Team, 5000.0f}});
    EXPECT_EQ(Controller().SelectRandomizedSpawn(2), -1);
    EXPECT_NE(m_capture.Text().find("SelectRandomizedSpawn: entity:2 team:2 - invalid furthest spawner"),
              std::string::npos)
        << m_capture.Text();
    aiNetworkController::DestroyInstance();
    m_mesh.reset();
    ThreePlayers(false);
    Controller().SetChosenRespawner(403);
    EXPECT_EQ(Controller().SelectRandomizedSpawn(2), 403);
    EXPECT_EQ(Respawner(403).respawnUseCount, 0) << "the host counts the uses";
}

// The network dogfight's team starts: eight a side, the Allies' first (x 0) the fight's, the
// others far from it. Sixteen aircraft (entity n flies for slot n), all out of the world as the
// match begins; each player in turn takes its start and appears there.
class aiNetworkMatchStartsTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < aiNetwork_SlotCount; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, true, maVector3D(0.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
        Mesh(true);
        aiNetwork_GetSettings().gameMode = 1;
        std::vector<RespawnerSpec> starts;
        for (int32_t i = 0; i < 8; ++i)
        {
            starts.push_back({410 + i, aiSpawnType_Team, i == 0 ? 0.0f : 20000.0f + float(i) * 1200.0f, "Allies"});
            starts.push_back({430 + i, aiSpawnType_Team, -20000.0f - float(i) * 1200.0f, "Axis"});
        }
        starts.push_back({450, aiSpawnType_NonTeam, 0.0f});
        AddRespawners(aiMission::GetInstance()->GetScriptManager(), starts);
    }
};

// Whatever the sides and the order the requests come in, the host takes the fight's start and
// nobody starts where another did.
TEST_F(aiNetworkMatchStartsTest, EachPlayerStartsAloneAndTheHostInTheFight)
{
    struct Case
    {
        const char* name;
        std::vector<aiTeam> teams; // by slot; slot 0 is the host
        bool hostLast;             // the joiners' requests reach the host before its own
    };
    const aiTeam A = aiTeam_Allies, X = aiTeam_Axis;
    const Case cases[] = {
        {"host alone", {A}, false},
        {"two", {A, X}, false},
        {"three, one Allied joiner", {A, X, A}, false},
        {"three, the joiners first", {A, X, A}, true},
        {"sixteen, balanced", {A, X, A, X, A, X, A, X, A, X, A, X, A, X, A, X}, false},
        {"sixteen, the joiners first", {A, A, A, A, A, A, A, A, X, X, X, X, X, X, X, X}, true},
        {"eight Axis joiners", {A, X, X, X, X, X, X, X, X}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
        for (aiSpawner* record = scripts.GetFirstSpawner(); record != nullptr; record = scripts.GetNextSpawner(record))
        {
            record->respawnUseCount = 0;
            record->respawnLastUse = -1.0e9;
        }
        for (uint32_t slot = 0; slot < uint32_t(aiNetwork_SlotCount); ++slot)
        {
            *Controller().GetSlot(slot) = aiNetworkPlayerSlot();
            m_manager->DeactivateEntity(int32_t(slot));
        }
        for (size_t slot = 0; slot < c.teams.size(); ++slot)
        {
            Slot(uint32_t(slot), int32_t(slot));
            m_entities[slot]->team = c.teams[slot];
        }
        std::vector<int32_t> order;
        for (size_t slot = 1; slot < c.teams.size(); ++slot)
            order.push_back(int32_t(slot));
        order.insert(c.hostLast ? order.end() : order.begin(), 0);

        std::set<int32_t> taken;
        for (const int32_t entity : order)
        {
            const int32_t start = Controller().SelectRandomizedSpawn(entity);
            const aiSpawner* spawner = scripts.FindSpawner(start);
            ASSERT_NE(spawner, nullptr) << "entity " << entity;
            EXPECT_TRUE(spawner->IsValidForTeam(int32_t(c.teams[size_t(entity)]))) << "entity " << entity;
            EXPECT_TRUE(taken.insert(start).second) << "entity " << entity << " took start " << start << " again";
            if (entity == 0)
                EXPECT_EQ(start, 410) << "the host starts in the fight";
            else
                EXPECT_NE(start, 410) << "joiner " << entity << " starts in the fight";
            m_entities[size_t(entity)]->SetPosition(spawner->position, false);
            m_manager->ActivateEntity(entity);
        }
    }
}

// A client's swap request: the host chooses the start for the side its player has in the lobby,
// not the side its aircraft was placed for.
TEST_F(aiNetworkMatchStartsTest, AClientsStartIsOfItsPlayersSide)
{
    aiNetworkController::DestroyInstance();
    m_mesh = std::make_unique<fzPeerMesh>();
    m_mesh->registerProperties = [](ngPropertyManager& manager) {
        manager.AddPlayerProperty(ngPropertyDefinition("Team", ngPropertyKind_Integer));
    };
    m_mesh->Build(true);
    m_mesh->AddPlayers(true);
    aiNetworkController::CreateInstance();
    for (uint32_t slot = 0; slot < 3; ++slot)
        Slot(slot, int32_t(slot));
    Controller().CompleteInitialSetup();
    ngPlayerManager& players = *m_mesh->system->GetPlayerManager();
    players.GetPlayer(0)->m_properties.FindValue("Team")->SetFromInt(aiTeam_Allies);
    players.GetPlayer(1)->m_properties.FindValue("Team")->SetFromInt(aiTeam_Allies);
    m_entities[0]->team = aiTeam_Allies;
    m_entities[1]->team = aiTeam_Axis;
    TraceLines();
    evEvent_NetworkAuthorityTransfer request;
    request.requestingPeer = 1;
    request.sourcePeer = 16;
    request.destPeer = 1;
    request.transferType = 2;
    request.entities[0] = 1;
    request.entities[1] = -1;
    Controller().OnNetworkAuthorityTransfer(request);
    EXPECT_EQ(m_entities[1]->team, aiTeam_Allies);
    EXPECT_TRUE(Traced("aiNetworkController: entity 1 (team 1) spawns at respawner 41"));
    aiScriptManager& scripts = aiMission::GetInstance()->GetScriptManager();
    int32_t used = 0;
    for (int32_t id = 411; id < 418; ++id)
        used += scripts.FindSpawner(id)->respawnUseCount;
    EXPECT_EQ(used, 1) << "one of the Allies' starts other than the host's";
}

// Sudden-death deathmatch: a player can still win when its kills equal the leading score
// (suicides counted) and the leader has at least its suicides. One who cannot is not respawned,
// by its own request or by the network.
class aiNetworkSuddenDeathTest : public aiNetworkControllerTest
{
protected:
    void SetUp() override
    {
        aiNetworkControllerTest::SetUp();
        ThreePlayers(true);
        statistics = meGameState::GetStatistics();
        statistics->BeginMissionRecords(nullptr);
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            m_entities[size_t(slot)]->team = aiTeam_Allies;
            statistics->RegisterPlayer(slot, slot, aiTeam_Allies);
        }
        aiNetwork_GetSettings().gameMode = 0;
        aiNetwork_GetSettings().suddenDeath = true;
        meGameState::GetInstance()->SetPlayerEntityId(0);
    }
    void TearDown() override
    {
        statistics->ResetAll();
        aiNetworkControllerTest::TearDown();
    }
    void Score(const float kills[3], const float suicides[3])
    {
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            statistics->ResetPlayerStatistic(slot, meStatistic_Kills);
            statistics->ResetPlayerStatistic(slot, meStatistic_Suicides);
            statistics->AddToPlayerStatistic(slot, meStatistic_Kills, kills[slot]);
            statistics->AddToPlayerStatistic(slot, meStatistic_Suicides, suicides[slot]);
        }
    }
    void Dead(int32_t entity)
    {
        m_entities[size_t(entity)]->m_stateFlags |= aiEntityFlag_DeadOrDying;
        m_entities[size_t(entity)]->currentHealth = 0.0f;
        m_manager->DeactivateEntity(entity);
    }
    meStatisticsCollector* statistics = nullptr;
};

TEST_F(aiNetworkSuddenDeathTest, OnlyAPlayerWhoCanStillWin)
{
    struct Case
    {
        float kills[3];
        float suicides[3];
        bool canWin;
    };
    const Case cases[] = {
        {{3, 3, 0}, {0, 0, 0}, true},  // level with the leader
        {{3, 1, 0}, {0, 0, 0}, true},  // ahead
        {{1, 3, 0}, {0, 0, 0}, false}, // behind
        {{3, 3, 0}, {1, 0, 0}, false}, // level on kills, more suicides than the leader
        {{2, 3, 0}, {0, 1, 0}, true},  // the leader's suicide brings it level
    };
    for (const Case& c : cases)
    {
        Score(c.kills, c.suicides);
        EXPECT_EQ(aiNetwork_CanStillWin(0), c.canWin) << c.kills[0] << " " << c.suicides[0];
    }
    EXPECT_FALSE(aiNetwork_CanStillWin(16));
}

TEST_F(aiNetworkSuddenDeathTest, APlayerWhoCannotWinStaysDown)
{
    AddRespawners(aiMission::GetInstance()->GetScriptManager(), {{400, aiSpawnType_NonTeam, 5000.0f}});
    const float behind[3] = {1, 3, 0}, none[3] = {0, 0, 0};
    Score(behind, none);
    Dead(0);
    Dead(3);
    aiNetwork_RequestRespawn();
    EXPECT_TRUE(aiNetwork_ProcessRespawnRequest()) << "eliminated";
    EXPECT_TRUE(m_entities[0]->IsDeadOrDying());
    TraceLines();
    aiNetwork_ForceRespawnOfInactiveEntity(*m_entities[0], 0, aiNetworkRespawnCause_Physics, 4);
    aiNetwork_ForceRespawnOfInactiveEntity(*m_entities[0], 0, aiNetworkRespawnCause_Health);
    EXPECT_EQ(TraceLines(),
              (std::vector<std::string>{
                  "WARN: Received physics for inactive entity 0 from peer connection 4, forcing respawn\n",
                  "Actually, no. We won't respawn you, entity 0, as you can't win. You fail. Go away now.\n",
                  "WARN: Health tried to respawn me, but actually, no. We won't respawn you, entity 0, as you can't "
                  "win. You fail. Go away now.\n"}));
    EXPECT_TRUE(m_entities[0]->IsDeadOrDying());
    EXPECT_FALSE(m_entities[0]->IsActive());

    // Level again: the request respawns the player at the respawner and is cleared.
    const float level[3] = {3, 3, 0};
    Score(level, none);
    EXPECT_FALSE(aiNetwork_ProcessRespawnRequest());
    EXPECT_FALSE(aiNetwork_IsRespawnRequested());
    EXPECT_FALSE(m_entities[0]->IsDeadOrDying());
    EXPECT_TRUE(m_entities[0]->IsActive());
    EXPECT_EQ(aiMission::GetInstance()->GetScriptManager().FindSpawner(400)->respawnUseCount, 1);
    // Without sudden death the network brings back any inactive entity.
    aiNetwork_GetSettings().suddenDeath = false;
    Score(behind, none);
    TraceLines();
    aiNetwork_ForceRespawnOfInactiveEntity(*m_entities[3], 16, aiNetworkRespawnCause_Health);
    EXPECT_TRUE(Traced("WARN: Received health for inactive entity 3, forcing respawn\n"));
    EXPECT_FALSE(m_entities[3]->IsDeadOrDying());
    EXPECT_TRUE(m_entities[3]->IsActive());
}

// The dump: the opening line, a line per slot (owned ids 20 to a line), the inactive list and
// the closing text.
TEST_F(aiNetworkControllerTest, TheAuthorityDumpListsSlotsOwnedAndInactiveEntities)
{
    ThreePlayers(true);
    std::vector<int32_t> many;
    for (int32_t id = 10; id < 31; ++id)
        many.push_back(id);
    Slot(0, 0, many);
    TraceLines();
    Controller().DumpAuthorityData();
    std::string text;
    for (const std::string& line : TraceLines())
        text += line;
    std::string expected = "aiNetworkController: dumping authority data...\n"
                           "Player[ 0] valid 1 player entity   0\n\tOwns:   0";
    for (int32_t id = 10; id < 29; ++id)
        expected += "  " + std::to_string(id);
    expected += "\n  29  30\n"
                "Player[ 1] valid 1 player entity   1\n\tOwns:   1\n"
                "Player[ 2] valid 1 player entity   2\n\tOwns:   2\n";
    for (int32_t slot = 3; slot < 16; ++slot)
    {
        char line[64];
        std::snprintf(line, sizeof(line), "Player[%2d] valid 0 player entity  -1\n", slot);
        expected += line;
    }
    expected += "Inactive entities:   3\nFinished dumping authority data.\n\n";
    EXPECT_EQ(text, expected);
}
} // namespace

// The tuning record: the data's file makes the one instance, which the controller reads; without
// it (or with another type at its path) the controller keeps its own values.
class aiNetworkGlobalsTest : public tdbFixture
{
};

TEST_F(aiNetworkGlobalsTest, TheDataRecordIsTheSingletonTheControllerReads)
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    dbFolder* folder = root->CreateFolderPath("global/network");
    const std::string file = std::string(source) + "/data/databases/global/network/globals.db.xml";
    ASSERT_TRUE(dbXmlObjectReader_ReadFile(types, folder, file.c_str(), nullptr, false));
    aiNetworkGlobals* globals = aiNetworkGlobals::GetInstance();
    ASSERT_NE(globals, nullptr);
    EXPECT_EQ(aiNetworkGlobals::FindAtPath(), globals);
    EXPECT_EQ(globals->KillsRequiredForAceMode, 5u);
    EXPECT_EQ(globals->MinimumSpawnDistanceFromOthers, 1000.0f);
    EXPECT_EQ(globals->RespawnTime, 8.0f);
    EXPECT_EQ(globals->RespawnTimeSurvivor, 15.0f);
    EXPECT_EQ(globals->PlayerHealthMultiplierSurvivor, 1.5f);
    EXPECT_FALSE(globals->AutomatedTesting);

    globals->KillsRequiredForAceMode = 7;
    globals->MinimumSpawnDistanceFromOthers = 250.0f;
    globals->RespawnTime = 3.0f;
    globals->RespawnTimeSurvivor = 4.0f;
    {
        aiNetworkController& controller = *aiNetworkController::CreateInstance();
        EXPECT_EQ(controller.GetKillsForAceMode(), 7);
        EXPECT_EQ(controller.GetMinimumSpawnDistance(), 250.0f);
        EXPECT_EQ(controller.GetRespawnTime(), 3.0f);
        EXPECT_EQ(controller.GetSurvivorRespawnTime(), 4.0f);
        aiNetworkController::DestroyInstance();
    }

    // A second record while the first lives is the singleton error.
    static int s_fatals;
    s_fatals = 0;
    crDebug_SetFatalErrorHandler([](const char*, va_list, void*) { ++s_fatals; }, nullptr);
    dbNamedObject* second = types->CreateObject("aiNetworkGlobals", "second");
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_EQ(s_fatals, 1);
    EXPECT_EQ(aiNetworkGlobals::GetInstance(), globals);
    ASSERT_NE(second, nullptr);
    second->GetObjectType()->DestroyInstance(second, false);
    EXPECT_EQ(aiNetworkGlobals::GetInstance(), globals);

    // The record goes with its data: no instance, and a controller with its own values.
    objects->Clear();
    EXPECT_EQ(aiNetworkGlobals::GetInstance(), nullptr);
    EXPECT_EQ(aiNetworkGlobals::FindAtPath(), nullptr);
    folder = root->CreateFolderPath("global/network");
    dbFolder* impostor = folder->CreateFolderPath("globals");
    (void)impostor;
    EXPECT_EQ(aiNetworkGlobals::FindAtPath(), nullptr) << "a folder at the path is no record";
    aiNetworkController& controller = *aiNetworkController::CreateInstance();
    EXPECT_EQ(controller.GetKillsForAceMode(), 5);
    EXPECT_EQ(controller.GetMinimumSpawnDistance(), 1000.0f);
    EXPECT_EQ(controller.GetRespawnTime(), 8.0f);
    EXPECT_EQ(controller.GetSurvivorRespawnTime(), 15.0f);
    aiNetworkController::DestroyInstance();
}
