// Vehicle squads on a live entity manager: placing the column, orders to the leader, leader
// hand-over, the followers' drives, short offset lists and checkpoints.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_DrivingActions.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/Squads/AI_Squad.h"
#include "AI/Flight/AI_VehicleLogic.h"
#include "AI/Squads/AI_VehicleSquad.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "UTL_Serializer.h"

namespace
{
// The squad is a plain member of the fixture and not owned by a manager, so the tests call its
// update and event methods themselves.
class aiVehicleSquadTest : public LifeCycleTest
{
protected:
    // Complex vehicles 0..count-1, the first at (100, 0, 100) heading +z, then a squad of them
    // with the offsets.
    aiVehicleSquad& MakeSquad(int32_t count, const std::vector<maVector2D>& offsets, bool active = true)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Followers start at the origin, away from the leader, so a test can tell whether
            // placing moved them.
            aiEntity* entity = Add({aiEntityType_ComplexVehicle, 100.0f, true,
                                    i == 0 ? maVector3D(100.0f, 0.0f, 100.0f) : maVector3D(0.0f, 0.0f, 0.0f)});
            entity->maxHealth = 100.0f;
        }
        Build().ActivateInitialEntities();
        m_squad.SetStatus(active ? aiPlacementStatus_Active : aiPlacementStatus_Inactive);
        m_squad.m_placementID = 77;
        // Members holds entity ids and Offsets is matched to it by index. The offset list may be
        // the shorter one.
        for (int32_t i = 0; i < count; ++i)
            m_squad.Members.push_back(uint32_t(i));
        for (const maVector2D& offset : offsets)
            m_squad.Offsets.push_back(offset);
        return m_squad;
    }

    // Returns null both for an entity without a queue and for an empty slot, so a null result
    // means that no message is waiting there. The entity must exist.
    const aiEntityMessage* Queued(int32_t id, int32_t slot = 0) const
    {
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(id));
        return queue != nullptr && queue->slots[slot].type != 0 ? &queue->slots[slot] : nullptr;
    }
    // Resets the whole queue so that the next message is found in slot 0, where Queued looks by
    // default.
    void ClearQueue(int32_t id) const
    {
        if (aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(*m_manager->GetEntity(id)))
            *queue = aiEntityMessageQueue{};
    }
    // The cast is unchecked, so pass only ids of vehicles that carry this logic type.
    aiLogicVehicle* Logic(int32_t id) const
    {
        return static_cast<aiLogicVehicle*>(m_manager->GetEntity(id)->GetLogicData());
    }

    aiVehicleSquad m_squad;
};

// An order reuses general message fields: the waypoint travels as senderId and the objective id as
// otherId. The fatal assertion leaves only this helper, and the calling test goes on.
void ExpectMessage(const aiEntityMessage* message, int32_t kind, int32_t waypoint, int32_t objective, float speed)
{
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, kind);
    EXPECT_EQ(message->senderId, waypoint);
    EXPECT_EQ(message->otherId, objective);
    EXPECT_EQ(message->value0, speed);
    EXPECT_EQ(message->value1, 10.0f);
    EXPECT_EQ(message->value2, 50.0f);
    EXPECT_EQ(message->integer0, 0);
    EXPECT_TRUE(message->flag);
}
}  // namespace

TEST_F(aiVehicleSquadTest, PlacingTheColumnUsesTheLeadersFrame)
{
    // The leader stands at (100, 0, 100) heading +z, so an offset's first part goes along x and
    // its second along z. (10, -20) gives x 110 and z 80; (-5, -40) gives x 95 and z 60. A
    // negative second part is behind the leader.
    aiVehicleSquad& squad = MakeSquad(3, {{0.0f, 0.0f}, {10.0f, -20.0f}, {-5.0f, -40.0f}});
    squad.PlaceMembers();
    EXPECT_EQ(squad.m_leaderIndex, 0);
    const maVector3D first = m_manager->GetEntity(1)->GetPosition();
    EXPECT_NEAR(first.x, 110.0f, 1e-3f);
    EXPECT_NEAR(first.y, 0.0f, 1e-3f);
    EXPECT_NEAR(first.z, 80.0f, 1e-3f);
    const maVector3D second = m_manager->GetEntity(2)->GetPosition();
    EXPECT_NEAR(second.x, 95.0f, 1e-3f);
    EXPECT_NEAR(second.z, 60.0f, 1e-3f);
}

TEST_F(aiVehicleSquadTest, InactiveOrEmptySquadsPlaceNobody)
{
    aiVehicleSquad& squad = MakeSquad(2, {{0.0f, 0.0f}, {10.0f, -20.0f}}, false);
    squad.PlaceMembers();
    // The leader is chosen while placing, so a squad that places nobody keeps -1.
    EXPECT_EQ(squad.m_leaderIndex, -1);
    EXPECT_EQ(m_manager->GetEntity(1)->GetPosition().x, 0.0f);
    aiVehicleSquad empty;
    empty.SetStatus(aiPlacementStatus_Active);
    empty.PlaceMembers();
    EXPECT_EQ(empty.m_leaderIndex, -1);
}

TEST_F(aiVehicleSquadTest, OrdersGoToTheLeaderAndPathsResumeAfterAHandOver)
{
    aiVehicleSquad& squad = MakeSquad(3, {{0.0f, 0.0f}, {10.0f, -20.0f}, {0.0f, -40.0f}});
    squad.PlaceMembers();
    // With the path flag set, the leader gets message kind 27; the followers get no message.
    squad.FollowWaypoints(4, true, 12.0f);
    const int32_t objective = aiSquadObjectiveCounter_Get();
    EXPECT_EQ(squad.m_objectiveId, objective);
    ExpectMessage(Queued(0), 27, 4, objective, 12.0f);
    EXPECT_EQ(Queued(1), nullptr);

    // The leader dies while the second member is already dying: the third leads and follows the
    // waypoints from the stored one until its next waypoint puts it back on the path.
    squad.OnLeaderNextWaypoint(5);
    m_manager->GetEntity(0)->m_stateFlags |= aiEntityFlag_Dying;
    m_manager->GetEntity(1)->m_stateFlags |= aiEntityFlag_Dying;
    squad.OnMemberBeginDying(0);
    EXPECT_EQ(squad.m_leaderIndex, 2);
    EXPECT_TRUE(squad.m_switchPending);
    // The new leader gets kind 26 with the stored waypoint, under the same objective id and speed
    // as the first order.
    ExpectMessage(Queued(2), 26, 5, objective, 12.0f);
    ClearQueue(2);
    // Naming the stored waypoint again is not progress, so the switch stays pending.
    squad.OnLeaderNextWaypoint(5);
    EXPECT_EQ(Queued(2), nullptr);
    squad.OnLeaderNextWaypoint(6);
    // The message carries 5, the waypoint stored until now, and only then does m_waypoint move on
    // to 6.
    ExpectMessage(Queued(2), 27, 5, objective, 12.0f);
    EXPECT_FALSE(squad.m_switchPending);
    EXPECT_EQ(squad.m_waypoint, 6);

    // A follower's death changes nothing.
    squad.OnMemberBeginDying(1);
    EXPECT_EQ(squad.m_leaderIndex, 2);
}

TEST_F(aiVehicleSquadTest, ALeaderLostBeforeAnyOrderStillHandsOver)
{
    aiVehicleSquad& squad = MakeSquad(2, {{0.0f, 0.0f}, {10.0f, -20.0f}});
    squad.PlaceMembers();
    m_manager->GetEntity(0)->m_stateFlags |= aiEntityFlag_Dying;
    squad.OnMemberBeginDying(0);
    EXPECT_EQ(squad.m_leaderIndex, 1);
    // Without an order the unset values are passed on as they are, -1 for waypoint, objective and
    // speed, and the path flag is off, hence kind 26.
    ExpectMessage(Queued(1), 26, -1, -1, -1.0f);

    // The last one gone: no leader, no message.
    ClearQueue(1);
    m_manager->GetEntity(1)->m_stateFlags |= aiEntityFlag_Dying;
    squad.OnMemberBeginDying(1);
    EXPECT_EQ(squad.m_leaderIndex, -1);
    EXPECT_EQ(Queued(1), nullptr);
    // With no leader there is nobody to address, so the order reaches no queue.
    squad.FollowWaypoints(3, false, 5.0f);
    EXPECT_EQ(Queued(0), nullptr);
}

TEST_F(aiVehicleSquadTest, FollowersDriveToTheirSlotsUntilTheOrderEnds)
{
    aiVehicleSquad& squad = MakeSquad(2, {{0.0f, 0.0f}, {10.0f, -20.0f}});
    squad.PlaceMembers();
    // No order: no drives.
    squad.Update(0.1f);
    ASSERT_NE(Logic(1), nullptr);
    EXPECT_TRUE(Logic(1)->head.actionQueue.IsEmpty());

    squad.FollowWaypoints(4, false, 12.0f);
    squad.Update(0.1f);
    ASSERT_EQ(Logic(1)->head.actionQueue.GetCount(), 1);
    const aiAction& drive = Logic(1)->head.actionQueue.m_slots[0];
    // The slot is the leader's position plus the offset, (110, 80) as in the placing test, since
    // nothing has moved the leader.
    EXPECT_EQ(drive.As<aiAction_DriveToPosition>().point[0], 110.0f);
    EXPECT_EQ(drive.As<aiAction_DriveToPosition>().point[2], 80.0f);
    EXPECT_EQ(drive.As<aiAction_DriveToPosition>().slowDown, 0);
    EXPECT_EQ(Logic(1)->movementMode, aiVehicleMovementMode_Queue);
    // A follower with a current action is left alone.
    squad.Update(0.1f);
    EXPECT_EQ(Logic(1)->head.actionQueue.GetCount(), 1);

    // Any report ends the order: the drive is replaced by one that stops at the slot.
    squad.OnMemberFinishedObjective({0, 999, 0});
    EXPECT_EQ(squad.m_objectiveId, -1);
    // A count of one shows that the old drive was removed and not just followed by a second.
    ASSERT_EQ(Logic(1)->head.actionQueue.GetCount(), 1);
    EXPECT_EQ(Logic(1)->head.actionQueue.m_slots[0].As<aiAction_DriveToPosition>().slowDown, 1);
    // The queue is emptied first because Update skips a follower that has an action. That it stays
    // empty then proves that no drive is given without an order.
    aiActionQueue_Clear(Logic(1)->head.actionQueue);
    squad.Update(0.1f);
    EXPECT_TRUE(Logic(1)->head.actionQueue.IsEmpty());
}

TEST_F(aiVehicleSquadTest, ShortOffsetListsAreReportedAndReadAsZero)
{
    aiVehicleSquad& squad = MakeSquad(3, {{0.0f, 0.0f}});
    twLogCapture log;
    // This only reports. Placing afterwards reads the missing offsets as zero, which puts entity 2
    // exactly on the leader's spot.
    squad.CheckOffsets();
    EXPECT_NE(log.Text().find("Vehicle squad 77 lists 3 members but only 1 offsets"), std::string::npos);
    squad.PlaceMembers();
    const maVector3D placed = m_manager->GetEntity(2)->GetPosition();
    EXPECT_EQ(placed.x, 100.0f);
    EXPECT_EQ(placed.z, 100.0f);
}

TEST_F(aiVehicleSquadTest, CheckpointsRoundTripAndRefuseBadLeaders)
{
    aiVehicleSquad& squad = MakeSquad(2, {{0.0f, 0.0f}, {10.0f, -20.0f}});
    squad.PlaceMembers();
    squad.FollowWaypoints(4, true, 12.0f);
    std::vector<uint8_t> bytes(18);
    utlSerialSizer sizer;
    squad.Serialise(sizer);
    EXPECT_EQ(sizer.GetSize(), 18u);
    utlSerialSaver saver(bytes.data(), 18);
    EXPECT_TRUE(squad.Serialise(saver));

    aiVehicleSquad other;
    // The members are filled in before loading, because the stored leader index is checked against
    // this list.
    other.Members.push_back(0);
    other.Members.push_back(1);
    utlSerialLoader loader(bytes.data(), 18);
    ASSERT_TRUE(other.Serialise(loader));
    EXPECT_EQ(other.m_leaderIndex, 0);
    EXPECT_EQ(other.m_waypoint, 4);
    EXPECT_TRUE(other.m_pathFlag);
    EXPECT_EQ(other.m_objectiveId, squad.m_objectiveId);
    EXPECT_EQ(other.m_speed, 12.0f);

    // With two members the valid indexes are 0 and 1, so 2 is the first one too high; -2 lies
    // below the -1 that stands for no leader.
    for (int32_t leader : {2, -2, 1000})
    {
        std::vector<uint8_t> bad = bytes;
        // The leader index is the first value in the checkpoint.
        std::memcpy(bad.data(), &leader, 4);
        aiVehicleSquad target;
        target.Members.push_back(0);
        target.Members.push_back(1);
        utlSerialLoader badLoader(bad.data(), 18);
        EXPECT_FALSE(target.Serialise(badLoader)) << leader;
        // Both fields still have their initial -1, so a refused checkpoint leaves neither a leader
        // nor a waypoint behind.
        EXPECT_EQ(target.m_leaderIndex, -1) << leader;
        EXPECT_EQ(target.m_waypoint, -1) << leader;
    }
}
