// Ownership changes: moves and swaps between the slots' lists and the inactive list, the player
// entities they change, what the entity's ownership flag and activation become, and records the
// lists cannot take, which change nothing.

#include <gtest/gtest.h>

#include <vector>

#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Network/AI_NetworkArbitration.h"
#include "AI/Network/AI_NetworkGameVariables.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "Metagame/State/ME_StatisticsDatabase.h"
#include "AI_NetworkFixture.h"

namespace
{
// The hand-over hook is a plain function pointer with no context argument, so the ids it receives
// are gathered in a function-local static that the tests read and Assign empties.
std::vector<int32_t>& HandedOver()
{
    static std::vector<int32_t> ids;
    return ids;
}
void RecordHandOver(int32_t id)
{
    HandedOver().push_back(id);
}

// Builds a transfer as it would arrive. Node 16 as source or destination stands for the inactive
// list. Type 0 is a plain move, 1 a swap, 2 a request for one of several listed spares, and 3 the
// host's answer that none was free. The requester is set to the destination, since the peer that
// gains the aircraft is the one asking.
evEvent_NetworkAuthorityTransfer Record(ngPeerNodeId source, ngPeerNodeId dest, int32_t type,
                                        std::vector<int32_t> ids)
{
    evEvent_NetworkAuthorityTransfer record;
    record.requestingPeer = dest;
    record.sourcePeer = source;
    record.destPeer = dest;
    record.transferType = type;
    // Ids beyond the record's 64 places are left out, which lets a test pass a longer list to fill
    // the record completely.
    for (size_t i = 0; i < ids.size() && i < size_t(aiNetworkEntity_ListLength); ++i)
        record.entities[i] = ids[i];
    // A list shorter than 64 ends with -1. A full one has no room for a terminator, so readers
    // must also stop at the array's length.
    if (ids.size() < size_t(aiNetworkEntity_ListLength))
        record.entities[ids.size()] = -1;
    return record;
}

// This machine hosts (slot 0); entities 0, 1 and 2 are the aircraft of slots 0 to 2, 3 and 4 spare
// aircraft, 5 a complex AI aircraft of the host.
class aiNetworkAuthorityTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        // Entities get their ids in the order they are added, and all expected lists rely on that.
        // The flag is set for the first three only, which keeps 3 and 4 as spares.
        for (int32_t i = 0; i < 5; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, i < 3, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(600.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
        // True makes this machine the host.
        Mesh(true);
        // The hook is static and outlives the controller of one test, so TearDown has to take it
        // away again.
        aiNetworkController::SetPlayerControlHandOver(&RecordHandOver);
        Assign();
    }
    // The lists of the comment above, each entity's flag to match.
    void Assign()
    {
        // The arguments are the slot, its player's aircraft and any further entities it owns. Slot
        // 0 therefore owns 0 and 5, in that order.
        Slot(0, 0, {5});
        Slot(1, 1);
        Slot(2, 2);
        Controller().GetInactiveEntities() = {3, 4};
        // Writing the lists does not touch the entities, so control is applied to each one to
        // bring its ownership flag into line.
        for (uint8_t s = 0; s < 3; ++s)
            for (int32_t id : Controller().GetSlot(s)->ownedEntities)
                Controller().ApplyEntityControl(id, true, s);
        for (int32_t id : Controller().GetInactiveEntities())
            Controller().ApplyEntityControl(id, false, aiNetwork_NoSlot);
        // Comes last so that the list holds only hand-overs made by the transfer under test.
        HandedOver().clear();
    }
    void TearDown() override
    {
        aiNetworkController::SetPlayerControlHandOver(nullptr);
        aiNetworkFixture::TearDown();
    }

    bool Remote(int32_t id)
    {
        return aiNetwork_IsRemotelySimulated(aiEntityManager::GetInstance()->GetEntity(id));
    }

    // A snapshot of the three slots in use and the inactive list. The defaulted comparison is
    // sensitive to order, so a test also fixes where an id ends up in a list: a transferred id
    // goes to the end.
    struct Lists
    {
        std::vector<int32_t> owned[3];
        int32_t player[3];
        std::vector<int32_t> inactive;
        bool operator==(const Lists&) const = default;
    };
    Lists Now()
    {
        Lists lists;
        for (uint32_t s = 0; s < 3; ++s)
        {
            lists.owned[s] = Controller().GetSlot(s)->ownedEntities;
            lists.player[s] = Controller().GetSlot(s)->playerEntity;
        }
        lists.inactive = Controller().GetInactiveEntities();
        return lists;
    }
};
}  // namespace

TEST_F(aiNetworkAuthorityTest, TransfersMoveAndSwap)
{
    // In the host's respawn swap, slot 0 owns 0 and 5 and the inactive list is 3 and 4. Entity 4
    // moves to the slot and 0 goes back, which gives 5, 4 and 3, 0. Each id changes to the
    // opposite list, so one record serves both directions. Only the swap that changes this
    // machine's own aircraft calls the hand-over hook; the moved AI aircraft changes no player
    // entity.
    const struct
    {
        const char* what;
        evEvent_NetworkAuthorityTransfer record;
        Lists after;
        std::vector<int32_t> handedOver;
    } cases[] = {
        {"respawn swap of a client: the spare becomes its aircraft, the old one spare",
         Record(16, 1, 1, {3, 1}),
         {{{0, 5}, {3}, {2}}, {0, 3, 2}, {4, 1}},
         {}},
        {"respawn swap of the host: its controls go to the new aircraft",
         Record(16, 0, 1, {4, 0}),
         {{{5, 4}, {1}, {2}}, {4, 1, 2}, {3, 0}},
         {4}},
        {"two players swap aircraft",
         Record(1, 2, 1, {1, 2}),
         {{{0, 5}, {2}, {1}}, {0, 2, 1}, {3, 4}},
         {}},
        {"a move of an AI aircraft",
         Record(0, 2, 0, {5}),
         {{{0}, {1}, {2, 5}}, {0, 1, 2}, {3, 4}},
         {}},
    };
    // The statistics record each player's aircraft as the transfers give it.
    ASSERT_EQ(meStatisticsDatabase::GetInstance(), nullptr);
    // The database has to exist before the transfers run, because they write each player's new
    // aircraft into it.
    meStatisticsDatabase& statistics = *meStatisticsDatabase::CreateInstance("network");
    meStatisticsCollector* collector = meGameState::GetStatistics();
    ASSERT_NE(collector, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the same ownership, so the order of the table does not matter.
        Assign();
        EXPECT_TRUE(Controller().DoAuthorityTransfer(c.record));
        EXPECT_EQ(Now(), c.after);
        EXPECT_EQ(HandedOver(), c.handedOver);
        // Players are looked up by slot. A transfer that changes no player, such as the AI move,
        // must leave all three as Assign set them.
        for (int32_t s = 0; s < 3; ++s)
            EXPECT_EQ(statistics.GetPlayerEntity(s), c.after.player[s]) << s;
        // Each slot's running statistics are those of the aircraft it flies now.
        for (int32_t s = 0; s < 3; ++s)
        {
            // A separate store from the database above, also keyed by slot. Its owner must follow
            // the swap, or the running figures would go on counting for the aircraft the player
            // has left.
            const mePlayerStatisticsRecord* player = collector->GetPlayerRecord(s);
            ASSERT_NE(player, nullptr) << s;
            EXPECT_EQ(player->owner, c.after.player[s]) << s;
        }
        // Whatever went to a slot other than the host's is simulated elsewhere, the rest here.
        for (uint32_t s = 0; s < 3; ++s)
            for (int32_t id : c.after.owned[s])
                EXPECT_EQ(Remote(id), s != 0) << id;
    }
    // The instance is shared by the whole process and this test requires that none exists at its
    // start, so it is removed here.
    meStatisticsDatabase::DestroyInstance();
}

TEST_F(aiNetworkAuthorityTest, AircraftMovedToTheInactiveListIsDeactivated)
{
    aiEntityManager& entities = *aiEntityManager::GetInstance();
    // Confirms that the aircraft was active beforehand; otherwise the check after the swap would
    // prove nothing.
    ASSERT_TRUE(entities.GetEntity(1)->IsActive());
    ASSERT_TRUE(Controller().DoAuthorityTransfer(Record(16, 1, 1, {3, 1})));
    EXPECT_FALSE(entities.GetEntity(1)->IsActive());
    // A spare counts as remotely simulated even on the host, since it belongs to no slot.
    EXPECT_TRUE(Remote(1));
    // An AI entity moved to a slot is activated.
    entities.DeactivateEntity(5);
    // Entity 5 was switched off just before, so being active afterwards can only come from the
    // transfer.
    ASSERT_TRUE(Controller().DoAuthorityTransfer(Record(0, 1, 0, {5})));
    EXPECT_TRUE(entities.GetEntity(5)->IsActive());
}

// A record is taken whole or not at all. In the first case 5 is in the source's list and could
// move, but 9 is in neither, so 5 has to stay as well.
TEST_F(aiNetworkAuthorityTest, RecordsTheListsCannotTakeChangeNothing)
{
    // A player's aircraft cannot leave by a plain move, since its slot would be left without one.
    // A swap with the inactive list must pair one spare with one returned aircraft: with 3, 4 and
    // 1 there are two candidates for the new aircraft, and with 3 alone nothing is given back.
    const struct
    {
        const char* what;
        evEvent_NetworkAuthorityTransfer record;
        const char* trace;
    } cases[] = {
        {"an entity in neither list", Record(0, 1, 0, {5, 9}), "Couldn't transfer entity 9 ownership"},
        {"an id outside the entity table", Record(16, 1, 0, {3, 700}), "Couldn't transfer entity 700 ownership"},
        {"a move of a player's aircraft without a swap", Record(1, 2, 0, {1}), "without swapping"},
        {"a swap out of the inactive list with three ids", Record(16, 1, 1, {3, 4, 1}),
         "can't determine new player entity"},
        {"a swap touching no player's aircraft", Record(16, 1, 1, {3}), "unhandled manner"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Lists before = Now();
        // Drops lines traced by earlier cases, so the expected text must come from this one.
        TraceLines();
        EXPECT_FALSE(Controller().DoAuthorityTransfer(c.record));
        EXPECT_EQ(Now(), before);
        EXPECT_TRUE(Traced(c.trace));
        // The flags must be unchanged along with the lists: 5 is still the host's and simulated
        // here, 1 is still the client's.
        EXPECT_FALSE(Remote(5));
        EXPECT_TRUE(Remote(1));
    }
}

// Two edges of the record: source and destination that resolve to the same list, which counts as
// success without changing anything, and an entity array filled to its last place.
TEST_F(aiNetworkAuthorityTest, SameListIsIgnoredAndSixtyFourIdsWithoutTerminator)
{
    const Lists before = Now();
    // Node 7 has no network player: slot 16, the inactive list, like source 16.
    EXPECT_TRUE(Controller().DoAuthorityTransfer(Record(16, 7, 0, {3})));
    EXPECT_TRUE(Controller().DoAuthorityTransfer(Record(1, 1, 0, {1})));
    EXPECT_EQ(Now(), before);

    std::vector<int32_t> ids;
    // Makes 65 ids, 100 to 164, one more than a record can hold.
    for (int32_t id = 100; id < 165; ++id)
        ids.push_back(id);
    Controller().GetInactiveEntities() = ids;
    evEvent_NetworkAuthorityTransfer record = Record(16, 2, 0, ids);
    // The last place holds a real id, so there is no -1 and the transfer has to stop at the
    // array's end.
    ASSERT_EQ(record.entities[63], 163);
    EXPECT_TRUE(Controller().DoAuthorityTransfer(record));
    // The slot's own aircraft plus the 64 moved. Id 164 did not fit into the record and stays
    // inactive.
    EXPECT_EQ(Controller().GetSlot(2)->ownedEntities.size(), 65u);
    EXPECT_EQ(Controller().GetInactiveEntities(), std::vector<int32_t>{164});
}

TEST_F(aiNetworkAuthorityTest, HostAnswersSwapRequests)
{
    Controller().CompleteInitialSetup();
    aiNetwork_ClearRespawnRequest();
    // A client's request: the first listed aircraft still spare goes to it.
    Controller().OnNetworkAuthorityTransfer(Record(16, 1, 2, {1, 9, 4, 3}));
    // The list is tried in order: 1 is the requester's current aircraft, 9 is in no list, and 4 is
    // spare. It is taken before 3, although 3 is spare too, and 1 goes back in exchange.
    EXPECT_EQ(Controller().GetSlot(1)->playerEntity, 4);
    EXPECT_EQ(Controller().GetInactiveEntities(), (std::vector<int32_t>{3, 1}));
    EXPECT_TRUE(Traced("Found a candidate for evAuthorityTransferType_SwapOneOfManyBetween for peer 1."));
    // Every spare it lists has been taken: nothing changes, the requester is told (type 3).
    const Lists before = Now();
    TraceLines();
    // After the first request 4 belongs to slot 1, while 2 and 0 are still flown by their players,
    // so no listed id is spare.
    Controller().OnNetworkAuthorityTransfer(Record(16, 2, 2, {2, 4, 0}));
    EXPECT_EQ(Now(), before);
    EXPECT_TRUE(Traced("Failed to find a candidate for evAuthorityTransferType_SwapOneOfManyBetween. Notifying peer 2."));
    // Other types are not the host's to take.
    Controller().OnNetworkAuthorityTransfer(Record(16, 2, 1, {3, 2}));
    EXPECT_EQ(Now(), before);
    // Swaps made for clients must not make the host itself respawn.
    EXPECT_FALSE(aiNetwork_IsRespawnRequested());

    // The host's own request is handled at once and asks for its respawn.
    Controller().RequestRespawnSwap({1});
    // Entity 1 is available because the first client request returned it to the inactive list.
    EXPECT_EQ(Controller().GetSlot(0)->playerEntity, 1);
    // This one entry also shows that the client's swap earlier in the test handed over nothing on
    // this machine.
    EXPECT_EQ(HandedOver(), std::vector<int32_t>{1});
    EXPECT_FALSE(Remote(1));
    EXPECT_TRUE(aiNetwork_IsRespawnRequested());
}

// Covers the checks made when the message arrives, before the controller acts on it. The return
// value tells whether the message was accepted.
TEST_F(aiNetworkAuthorityTest, TheTransferMessageIsTakenOnlyFromWhoMayAskOrDecide)
{
    const auto receive = [](const evEvent_NetworkAuthorityTransfer& record, ngPeerConnectionId connection)
    { return NV_NetworkAuthorityTransfer(record).OnReceive(connection); };
    // At the host: a client's own swap request only.
    EXPECT_FALSE(receive(Record(16, 1, 1, {3, 1}), 1));
    // The record asks on behalf of node 2 but comes in on connection 1, so it is refused like the
    // finished swap before it. Both add to the same counter.
    EXPECT_FALSE(receive(Record(16, 2, 2, {1, 3}), 1));
    // The right sender and type, but 700 lies outside the entity table. The whole message is
    // refused even though 1 is a valid id, and it has a counter of its own.
    EXPECT_FALSE(receive(Record(16, 1, 2, {1, 700}), 1));
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromController, 2u);
    EXPECT_EQ(aiNetworkMessages_GetCounts().outsideEntityTable, 1u);
    // None of the three refused messages may have reached the lists.
    EXPECT_EQ(Controller().GetSlot(1)->playerEntity, 1);
    // The same sender with a proper request is accepted. Entity 1 is its own aircraft, so 3 is the
    // first spare listed.
    EXPECT_TRUE(receive(Record(16, 1, 2, {1, 3}), 1));
    EXPECT_EQ(Controller().GetSlot(1)->playerEntity, 3);
}

// This machine is client node 2 (slot 2).
class aiNetworkAuthorityClientTest : public aiNetworkAuthorityTest
{
protected:
    // Calls the base fixture's set-up directly instead of the host version's, which would build
    // the world and the mesh as the host. Entities and lists are the same as there, so the same
    // ids can be used; the inherited TearDown removes the hook.
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        for (int32_t i = 0; i < 5; ++i)
            Add({aiEntityType_PlayerAircraft, 100.0f, i < 3, maVector3D(float(i) * 100.0f, 500.0f, 0.0f)});
        Add({aiEntityType_ComplexAIAircraft, 100.0f, true, maVector3D(600.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
        Mesh(false);
        aiNetworkController::SetPlayerControlHandOver(&RecordHandOver);
        Assign();
        // The request flag is not part of the lists Assign restores, so it is cleared here for the
        // checks that follow.
        aiNetwork_ClearRespawnRequest();
    }
};

// One continuous sequence: each step builds on the lists the previous one left, so the steps
// cannot be reordered.
TEST_F(aiNetworkAuthorityClientTest, ClientAppliesTheHostsDecisions)
{
    const auto receive = [](const evEvent_NetworkAuthorityTransfer& record, ngPeerConnectionId connection)
    { return NV_NetworkAuthorityTransfer(record).OnReceive(connection); };
    const Lists before = Now();
    // Before the set-up nothing is applied.
    EXPECT_TRUE(receive(Record(16, 2, 1, {3, 2}), 0));
    // The message was accepted, as the return value shows, yet it has no effect: before the set-up
    // is complete a client does not apply transfers.
    EXPECT_EQ(Now(), before);
    Controller().CompleteInitialSetup();
    // Only from the host.
    EXPECT_FALSE(receive(Record(16, 2, 1, {3, 2}), 1));
    // The same record that the host may send is refused on connection 1 and counted.
    EXPECT_EQ(aiNetworkMessages_GetCounts().notFromHost, 1u);
    EXPECT_EQ(Now(), before);
    // Another player's swap: no respawn here.
    EXPECT_TRUE(receive(Record(16, 1, 1, {4, 1}), 0));
    // Slot 1 gave back 1 for 4, so the inactive list is now 3 and 1, and 3 is still there for the
    // next swap.
    EXPECT_EQ(Controller().GetSlot(1)->playerEntity, 4);
    EXPECT_TRUE(Remote(4));
    EXPECT_FALSE(aiNetwork_IsRespawnRequested());
    // This machine's swap: its controls move and it respawns.
    EXPECT_TRUE(receive(Record(16, 2, 1, {3, 2}), 0));
    EXPECT_EQ(Controller().GetSlot(2)->playerEntity, 3);
    // Only this machine's own swap reaches the hook; the one for slot 1 left no entry.
    EXPECT_EQ(HandedOver(), std::vector<int32_t>{3});
    EXPECT_FALSE(Remote(3));
    EXPECT_TRUE(aiNetwork_IsRespawnRequested());
    // The host found no spare: respawn with the aircraft it has.
    aiNetwork_ClearRespawnRequest();
    // Taken after both swaps, since the refusal must keep the current ownership and not the
    // initial one.
    const Lists now = Now();
    EXPECT_TRUE(receive(Record(16, 2, 3, {3}), 0));
    EXPECT_EQ(Now(), now);
    // The player must not be left waiting when no spare was found, so the answer asks for a
    // respawn just as a successful swap does.
    EXPECT_TRUE(aiNetwork_IsRespawnRequested());
}

// The host's set-up over every kind: two player aircraft flown by slots 0 and 1, a spare, and one
// entity of each AI kind.
class aiNetworkInitialControlTest : public aiNetworkFixture
{
protected:
    void SetUp() override
    {
        aiNetworkFixture::SetUp();
        // The position in this array is the entity id: 0 to 2 are player aircraft, 3 and 4 the
        // complex and simple AI aircraft, 5 a building, 6 and 7 the complex and simple vehicles, 8
        // a flak gun, 9 a spotlight, 10 a ship and 11 a landmark.
        const aiEntityType types[] = {aiEntityType_PlayerAircraft,    aiEntityType_PlayerAircraft,
                                      aiEntityType_PlayerAircraft,    aiEntityType_ComplexAIAircraft,
                                      aiEntityType_SimpleAIAircraft,  aiEntityType_Building,
                                      aiEntityType_ComplexVehicle,    aiEntityType_SimpleVehicle,
                                      aiEntityType_FlakGun,           aiEntityType_Spotlight,
                                      aiEntityType_Ship,              aiEntityType_LandMark};
        float x = 0.0f;
        for (aiEntityType type : types)
            Add({type, 100.0f, true, maVector3D(x += 100.0f, 500.0f, 0.0f)});
        Build().ActivateInitialEntities();
    }
    // Fills slots 0 and 1 by hand before the set-up runs, each flying the aircraft with its own
    // number. Aircraft 2 is therefore left over as the spare.
    void Players(bool host)
    {
        Mesh(host);
        for (uint32_t s = 0; s < 2; ++s)
        {
            Controller().GetSlot(s)->active = true;
            Controller().GetSlot(s)->playerEntity = int32_t(s);
        }
    }
};

TEST_F(aiNetworkInitialControlTest, HostAssignsEveryKind)
{
    Players(true);
    Controller().SetUpInitialControl();
    EXPECT_TRUE(Controller().IsInitialSetupComplete());
    // The host takes its own aircraft and then the complex AI aircraft, building, complex vehicle,
    // flak gun and spotlight. The simple AI aircraft 4, simple vehicle 7, ship 10 and landmark 11
    // appear in no list, so they are not subject to ownership.
    EXPECT_EQ(Controller().GetSlot(0)->ownedEntities, (std::vector<int32_t>{0, 3, 5, 6, 8, 9}));
    EXPECT_EQ(Controller().GetSlot(1)->ownedEntities, std::vector<int32_t>{1});
    EXPECT_EQ(Controller().GetInactiveEntities(), std::vector<int32_t>{2});
    EXPECT_TRUE(Traced("dumping authority data"));
    // Room for all of them in every list.
    EXPECT_GE(Controller().GetInactiveEntities().capacity(), 8u);
    EXPECT_GE(Controller().GetSlot(7)->ownedEntities.capacity(), 8u);
}

// Slots nobody filled (a lobby's match): each network player takes its slot and a player
// aircraft, the host first, in entity-id order; the host's own becomes this machine's player.
TEST_F(aiNetworkInitialControlTest, TheLobbysPlayersTakeTheirSlotsAndAnAircraftEach)
{
    Mesh(true);
    // Cleared first, so the id found at the end must have been written by the set-up.
    meGameState::GetInstance()->SetPlayerEntityId(-1);
    Controller().SetUpInitialControl();
    // The mesh has three network players and there are three player aircraft, so slot, player and
    // entity numbers coincide and no spare remains.
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        EXPECT_TRUE(Controller().IsSlotActive(slot)) << slot;
        EXPECT_EQ(Controller().GetNetPlayerEntity(slot), int32_t(slot)) << slot;
        // The player's aircraft comes first in its slot's list; for the host the AI entities
        // follow it.
        EXPECT_EQ(Controller().GetSlot(slot)->ownedEntities.front(), int32_t(slot)) << slot;
    }
    EXPECT_FALSE(Controller().IsSlotActive(3));
    EXPECT_TRUE(Controller().GetInactiveEntities().empty());
    const int32_t local = aiNetwork_GetLocalNetPlayerIndex();
    ASSERT_GE(local, 0);
    std::string trace;
    // The lines are collected into one string because two texts are looked for and the failure
    // message should show the whole trace.
    for (const std::string& line : TraceLines())
        trace += line;
    EXPECT_NE(trace.find("aiNetworkController: player 1 (team 0) flies entity 1"), std::string::npos) << trace;
    EXPECT_NE(trace.find("aiNetworkController: the local player (slot " + std::to_string(local) + ") flies entity " +
                         std::to_string(local)),
              std::string::npos)
        << trace;
    EXPECT_EQ(meGameState::GetInstance()->GetPlayerEntityId(), local);
}

// The AI entities go to the slot of the host's network player, and here that player cannot be
// found.
TEST_F(aiNetworkInitialControlTest, HostWithoutNetworkPlayerLeavesTheAIToEveryMachine)
{
    Players(true);
    // Gives the host's player another node, so looking up node 0 finds nobody, while slot 0 itself
    // stays active with its aircraft.
    ngPlayerManager::GetInstance()->FindPlayerByNode(0)->m_peerNodeId = 9;
    Controller().SetUpInitialControl();
    // Compare the full host set-up, where slot 0 also owns 3, 5, 6, 8 and 9. Players' aircraft and
    // the spare are assigned as usual.
    EXPECT_EQ(Controller().GetSlot(0)->ownedEntities, std::vector<int32_t>{0});
    EXPECT_EQ(Controller().GetSlot(1)->ownedEntities, std::vector<int32_t>{1});
    EXPECT_EQ(Controller().GetInactiveEntities(), std::vector<int32_t>{2});
    // Owned by no slot: no machine controls the AI aircraft.
    EXPECT_EQ(Controller().GetEntityOwnerPeerNode(3), ngInvalidId);
}

// Although slots 0 and 1 are active and have aircraft, a client puts nothing into the lists and
// does not report the set-up as complete; ownership is the host's to decide.
TEST_F(aiNetworkInitialControlTest, ClientOnlySizesItsLists)
{
    Players(false);
    Controller().SetUpInitialControl();
    EXPECT_FALSE(Controller().IsInitialSetupComplete());
    EXPECT_TRUE(Controller().GetSlot(0)->ownedEntities.empty());
    EXPECT_TRUE(Controller().GetInactiveEntities().empty());
}

TEST(aiNetworkArbitrationTest, ListenerSubscribesAndUnsubscribesItsFourCallbacks)
{
    // The test runs without a fixture and creates the event manager itself, so no other instance
    // may exist.
    ASSERT_EQ(evEventManager::GetInstance(), nullptr);
    evEventManager& events = *evEventManager::CreateInstance();
    uint32_t count = 0;
    const int32_t* types = aiArbitrationEventListener::GetSubscribedEvents(&count);
    ASSERT_EQ(std::vector<int32_t>(types, types + count), (std::vector<int32_t>{0, 1, 4, 5}));
    // Creation is judged against these counts, so listeners that were already there do not disturb
    // the test.
    std::vector<uint32_t> before;
    for (int32_t type = 0; type < 6; ++type)
        before.push_back(events.GetListenerCount(type));
    aiArbitrationEventListener::CreateInstance();
    aiNetworkArbitration::CreateInstance();
    aiNetworkArbitration::GetInstance()->Update();
    // Within 0 to 5, a type of 4 or more means 4 and 5. Types 2 and 3 must keep their counts,
    // which also shows that creating and updating the arbitration adds no listener.
    for (int32_t type = 0; type < 6; ++type)
        EXPECT_EQ(events.GetListenerCount(type), before[size_t(type)] + (type == 0 || type == 1 || type >= 4 ? 1u : 0u))
            << type;
    // The callbacks do nothing with what they hear.
    evEvent_AceKillActivated record{};
    events.RaiseEvent(4, &record);
    events.DispatchEvents();
    // The listener has to go while the event manager still exists, since it unsubscribes there and
    // the counts are read afterwards.
    aiArbitrationEventListener::DestroyInstance();
    aiNetworkArbitration::DestroyInstance();
    for (int32_t type = 0; type < 6; ++type)
        EXPECT_EQ(events.GetListenerCount(type), before[size_t(type)]) << type;
    evEventManager::DestroyInstance();
}

TEST_F(aiNetworkAuthorityClientTest, ControlDataRequestWaitsForTheHostsConnection)
{
    ngPeerList& peers = *ngPeerList::GetInstance();
    // Kept so that the route to node 0 can be put back later and the connection's output inspected
    // meanwhile.
    ngPeerConnection* host = peers.GetHostConnection();
    ASSERT_NE(host, nullptr);
    Controller().Reset();
    // The host's connection is not up yet: nothing goes, the request waits.
    peers.GetNode(0)->m_route = nullptr;
    // False says that nothing was sent, but the request is remembered and left to Update.
    EXPECT_FALSE(Controller().RequestAuthorityDataFromHost());
    EXPECT_TRUE(Controller().IsControlDataRequestWaiting());
    // An update without a route must neither send nor forget the request.
    Controller().Update();
    EXPECT_TRUE(Controller().IsControlDataRequestWaiting());
    EXPECT_FALSE(host->HasPendingOutput());
    // Once it is, the controller's update sends it, once.
    peers.GetNode(0)->m_route = host;
    TraceLines();
    // Update sends the waiting request itself, without a second call to
    // RequestAuthorityDataFromHost, and clears the waiting mark.
    Controller().Update();
    EXPECT_FALSE(Controller().IsControlDataRequestWaiting());
    EXPECT_TRUE(host->HasPendingOutput());
    EXPECT_TRUE(Traced("RequestAuthorityDataFromHost sending packet to host."));
    // Removes the line from the first sending, so the last check sees only what the second update
    // traces. With the mark cleared it has nothing left to send.
    TraceLines();
    Controller().Update();
    EXPECT_FALSE(Traced("sending packet to host"));
}
