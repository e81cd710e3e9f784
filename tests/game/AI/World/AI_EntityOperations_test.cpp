// Entity control: forced behaviours as entity messages with their ids and forced state, speeds
// and their limits, priorities, payloads and projectile queries.

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Squads/AI_SquadManager.h"
#include "AI/Sequences/AI_AceKillZoneManager.h"
#include "AI/World/AI_EntityMessages.h"
#include "AI/World/AI_EntityOperations.h"
#include "AI/Flight/AI_PhysicsPropertiesArchive.h"
#include "AI/Flight/AI_PlaneSpeedLimits.h"
#include "AI_EntityLifeCycleTestSupport.h"
#include "Debugging/CR_Debug.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

namespace
{
// The fixture under these tests. Script calls name an entity by placement number, so the first
// AddEntity is 0 and the next 1, while messages, squads and projectiles carry the value of GetId.
// Complaints come by two channels: those of the script functions are checked with Reported, those
// of the entity's own methods with a twLogCapture.
class aiEntityOperationsTest : public LifeCycleTest
{
protected:
    void SetUp() override
    {
        // The base goes up first and comes down last; the kill zone manager lives inside that
        // span.
        LifeCycleTest::SetUp();
        aiAceKillZoneManager::CreateInstance();
    }
    void TearDown() override
    {
        // Runs first because the speed test registers an archive that is a local of the test body.
        // That local is gone by the time TearDown runs, so the registered pointer must be dropped
        // before anything else is torn down.
        aiSpeedLimits_SetArchive(nullptr);
        aiAceKillZoneManager::DestroyInstance();
        wsWeaponSystem::DestroyInstance();
        LifeCycleTest::TearDown();
    }

    // Gives the message in a slot, or null both when the entity has no queue and when the slot is
    // empty, which a type of 0 marks. The slot number is not range-checked. The pointer leads into
    // the live queue, so a later ClearQueue changes the message it points at.
    static const aiEntityMessage* Queued(const aiEntity& entity, int32_t slot = 0)
    {
        const aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(entity);
        return queue != nullptr && queue->slots[slot].type != 0 ? &queue->slots[slot] : nullptr;
    }
    static int32_t ForcedState(const aiEntity& entity)
    {
        // 12345 is a filler: if the look-up fails without writing, the caller's comparison with a
        // real state fails as well.
        int32_t state = 12345;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(aiEntity_GetForcedState(entity, &state));
        return state;
    }
    // Empties the slots by zeroing their type alone; the other fields keep their old values. That
    // is enough for Queued, which goes by the type.
    static void ClearQueue(const aiEntity& entity)
    {
        if (aiEntityMessageQueue* queue = aiMessagingRights_GetMessageQueue(entity))
            for (aiEntityMessage& message : queue->slots)
                message.type = 0;
    }
    // Reads the stored speed straight from the physics, so SetSpeed is checked by what it wrote
    // and not through another getter.
    static float Speed(const aiEntity& entity) { return Physics(entity)->m_trajectory.m_speed; }
};

// Keeps the formatted texts of fatal errors, so that a test can count and compare them after the
// handler has returned.
struct FatalRecord
{
    std::vector<std::string> messages;
};
// Returns normally, which lets the code that raised the error carry on and the test see what it
// leaves behind. The user pointer must be the FatalRecord given at registration, still alive.
// Texts longer than 255 characters are cut.
void RecordFatal(const char* format, va_list args, void* user)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    static_cast<FatalRecord*>(user)->messages.emplace_back(text);
}
} // namespace

TEST_F(aiEntityOperationsTest, ForceManoeuvreTakesConsecutiveIdsOnlyForComplexAircraft)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* simple = AddEntity(aiEntityType_SimpleAIAircraft);
    Build();

    // Only the step between ids is checked, not the first value, so the test does not depend on
    // where the counter stands.
    const int32_t first = aiEntityScript_ForceManoeuvre(0, 3, 7, 2.5f);
    const int32_t second = aiEntityScript_ForceManoeuvre(0, 4, 8, 1.5f);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(aiForcedBehaviour_GetLastId(), second);
    EXPECT_EQ(ForcedState(*fighter), aiForcedState_Forced);
    const aiEntityMessage* message = Queued(*fighter);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->type, aiForcedMessage_Manoeuvre);
    EXPECT_EQ(message->integer0, 3);
    EXPECT_EQ(message->senderId, 7);
    EXPECT_EQ(message->value0, 2.5f);
    // The script call passes neither this 10 nor the 50 below; they are filled in on the way to
    // the queue.
    EXPECT_EQ(message->value1, 10.0f);
    EXPECT_EQ(message->value2, 50.0f);
    // The message carries the id the call returned, which ties a queued order to its caller.
    EXPECT_EQ(message->otherId, first);
    ASSERT_NE(Queued(*fighter, 1), nullptr);
    EXPECT_EQ(Queued(*fighter, 1)->otherId, second);
    EXPECT_TRUE(Reports().empty());

    // Another type: the logged text, -1, no id used and nothing sent.
    EXPECT_EQ(aiEntityScript_ForceManoeuvre(1, 3, 7, 2.5f), -1);
    EXPECT_TRUE(Reported("<script> Entity_ForceManoeuvre(1, 3) - entity was not aiEntityType_ComplexAircraft!\n"));
    EXPECT_EQ(aiForcedBehaviour_GetLastId(), second);
    EXPECT_EQ(Queued(*simple), nullptr);

    // A missing entity answers 0, not the -1 of a wrong type. It uses up no id either: the next
    // accepted call below gets second + 1.
    EXPECT_EQ(aiEntityScript_ForceManoeuvre(99, 3, 7, 2.5f), 0);
    EXPECT_TRUE(Reported("Entity_ForceManoeuvre(99, 3) - Entity not found\n"));

    // A squad member is warned about, and still forced.
    aiSquadManager::DestroyInstance();
    // The manager is made anew with a size of 1, and its squad at index 0 is filled by hand. The
    // number 6 given to that squad is what the warning must print, so index and squad id cannot be
    // confused.
    aiSquad* squad = aiSquadManager::CreateInstance(1u)->GetSquadByIndex(0);
    ASSERT_NE(squad, nullptr);
    squad->m_squadId = 6;
    // Membership goes by entity id, not by the placement number used in the script calls.
    const int32_t members[] = {fighter->GetId()};
    squad->SetMembers(members, 1);
    ClearQueue(*fighter);
    EXPECT_EQ(aiEntityScript_ForceManoeuvre(0, 1, 0, 0.0f), second + 1);
    EXPECT_TRUE(Reported("Entity_ForceManoeuvre(0, 1) - entity is in squad 6, squad objective may not complete "
                         "correctly\n"));
}

TEST_F(aiEntityOperationsTest, ForcedBehavioursSendTheirKindsWithTheirValues)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* target = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    // One row per script call, with what it must leave in slot 0 and in the forced state. The send
    // member is a plain function pointer, so the lambdas can capture nothing and use the literal
    // placement numbers: 0 for the fighter, 1 for the target.
    struct Case
    {
        const char* name;
        void (*send)();
        int32_t kind;
        // Holds either a marker or a literal, since real ids are known only at run time: -2 stands
        // for the fighter's id and 1 for the target's. Other values are compared as they are, such
        // as 40 for taxi and 5 for the follow rows.
        int32_t sender;
        // Rows whose call takes no such value, like wait and end, expect -1.
        float value0;
        bool flag;
        int32_t forcedAfter;
    };
    // The ace kill call takes the target first and the killer second, so (1, 0, ...) queues on the
    // fighter and names the target as sender. In the follow rows the take-off argument changes
    // both the message kind and the flag.
    const Case cases[] = {
        {"wait", [] { aiEntityScript_ForceWait(0); }, aiForcedMessage_Wait, -2, -1.0f, false, aiForcedState_Forced},
        {"fly straight", [] { aiEntityScript_ForceFlyStraight(0, 12.0f); }, aiForcedMessage_FlyStraight, -2, 12.0f,
         false, aiForcedState_Forced},
        {"crash into", [] { aiEntityScript_ForceCrashInto(0, 1); }, aiForcedMessage_CrashInto, 1, -1.0f, false,
         aiForcedState_Forced},
        {"ace kill", [] { aiEntityScript_ForceAceKill(1, 0, 0.75f, 2, 3); }, aiForcedMessage_AceKill, 1, 0.75f, false,
         aiForcedState_Forced},
        {"taxi", [] { aiEntityScript_Taxi(0, 40, 15.0f); }, aiForcedMessage_Taxi, 40, 15.0f, true,
         aiForcedState_Forced},
        {"end", [] { aiEntityScript_EndForcedBehaviour(0); }, aiForcedMessage_End, -2, -1.0f, false,
         aiForcedState_None},
        {"follow", [] { aiEntityScript_ForceFollowWaypoints(0, 5, 30.0f, false, 6, -1.0f, -1.0f); },
         aiForcedMessage_FollowWaypoints, 5, 30.0f, false, aiForcedState_Forced},
        {"follow with take-off", [] { aiEntityScript_ForceFollowWaypoints(0, 5, 30.0f, true, 6, 2.0f, -1.0f); },
         aiForcedMessage_FollowWaypointsTakeOff, 5, 30.0f, true, aiForcedState_Forced},
    };
    for (const Case& c : cases)
    {
        // Each row reads slot 0, so what the previous row queued has to go first.
        ClearQueue(*fighter);
        // The state starts as the opposite of the one expected, so the call itself must have
        // changed it. The end row starts Forced and must finish at None; the others start at None
        // and must finish Forced.
        aiEntity_SetForcedState(*fighter, c.forcedAfter == aiForcedState_None ? aiForcedState_Forced
                                                                             : aiForcedState_None);
        c.send();
        const aiEntityMessage* message = Queued(*fighter);
        ASSERT_NE(message, nullptr) << c.name;
        EXPECT_EQ(message->type, c.kind) << c.name;
        EXPECT_EQ(message->senderId, c.sender == -2 ? fighter->GetId() : c.sender == 1 ? target->GetId() : c.sender)
            << c.name;
        EXPECT_EQ(message->value0, c.value0) << c.name;
        EXPECT_EQ(message->flag, c.flag) << c.name;
        EXPECT_EQ(ForcedState(*fighter), c.forcedAfter) << c.name;
    }
    // Values of the defaulted places, and the offsets of the follow form that has them.
    ClearQueue(*fighter);
    aiEntityScript_ForceWait(0);
    EXPECT_EQ(Queued(*fighter)->value1, 10.0f);
    EXPECT_EQ(Queued(*fighter)->value2, 50.0f);
    ClearQueue(*fighter);
    aiEntityScript_ForceFollowWaypoints(0, 5, 30.0f, true, 6, 2.0f, -1.0f);
    EXPECT_EQ(Queued(*fighter)->value1, 2.0f);
    EXPECT_EQ(Queued(*fighter)->value2, -1.0f);
    EXPECT_EQ(Queued(*fighter)->integer0, 6);
    // The script form does not hand back the new id, so the message is compared with the last one
    // issued.
    EXPECT_EQ(Queued(*fighter)->otherId, aiForcedBehaviour_GetLastId());
    ClearQueue(*fighter);
    aiEntityScript_ForceAceKill(1, 0, 0.75f, 2, 3);
    EXPECT_EQ(Queued(*fighter)->integer0, 2);
    EXPECT_EQ(Queued(*fighter)->integer1, 3);
    EXPECT_TRUE(Reports().empty());
}

// The queue has four slots. A fifth order is dropped and logged, yet the caller still gets an id
// and the entity still counts as forced, so neither of these proves that a message was delivered.
TEST_F(aiEntityOperationsTest, AFullQueueGoesOnAsIfSent)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    for (int32_t i = 0; i < 4; ++i)
        aiEntityScript_ForceManoeuvre(0, i, 0, 0.0f);
    // The four orders before have already forced the entity; resetting the state makes the fifth
    // call show that it sets it again.
    aiEntity_SetForcedState(*fighter, aiForcedState_None);
    twLogCapture log;
    const int32_t id = aiEntityScript_ForceManoeuvre(0, 9, 0, 0.0f);
    EXPECT_EQ(id, aiForcedBehaviour_GetLastId());
    EXPECT_EQ(ForcedState(*fighter), aiForcedState_Forced);
    EXPECT_NE(log.Text().find("it has too many messages queued"), std::string::npos);
    // The slots still hold 0 to 3 in the order sent, so the refused order 9 replaced none of them.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Queued(*fighter, i)->integer0, i);
}

TEST_F(aiEntityOperationsTest, ForceFollowWaypointsOnOtherTypesReturnsMinusOneAndWarnsOnlyWithOffsets)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* lorry = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    twLogCapture log;
    // The entity's own method returns the new id, with or without the two trailing offsets.
    const int32_t id = fighter->ForceFollowWaypoints(3, 20.0f, false, -1);
    EXPECT_EQ(id, aiForcedBehaviour_GetLastId());
    EXPECT_EQ(fighter->ForceFollowWaypoints(3, 20.0f, false, -1, 1.0f, 2.0f), id + 1);
    EXPECT_TRUE(log.Text().empty());

    // On another type both forms answer -1, but the one without offsets does so silently.
    EXPECT_EQ(lorry->ForceFollowWaypoints(3, 20.0f, true, -1), -1);
    EXPECT_TRUE(log.Text().empty());
    EXPECT_EQ(lorry->ForceFollowWaypoints(3, 20.0f, true, -1, 1.0f, 2.0f), -1);
    EXPECT_NE(log.Text().find("Entity_ForceFollowWaypoints() being called on a non-ComplexAIAircraft entity [id=1]\n"),
              std::string::npos);
    // The script form always answers -1.
    EXPECT_EQ(aiEntityScript_ForceFollowWaypoints(0, 3, 20.0f, false, -1, -1.0f, -1.0f), -1);
    EXPECT_EQ(aiEntityScript_ForceFollowWaypoints(42, 3, 20.0f, false, -1, -1.0f, -1.0f), -1);
    EXPECT_TRUE(Reported("Entity_ForceWait(42) - entity not found\n"));
}

// A live entity ends at None with an end message queued, as the end row above expects. With the
// dying flag set, the same request changes neither the state nor the queue.
TEST_F(aiEntityOperationsTest, EndForcedBehaviourLeavesTheDeadAlone)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    aiEntity_SetForcedState(*fighter, aiForcedState_Forced);
    fighter->m_stateFlags |= aiEntityFlag_Dying;
    aiEntityControl_EndForcedBehaviour(*fighter);
    EXPECT_EQ(ForcedState(*fighter), aiForcedState_Forced);
    EXPECT_EQ(Queued(*fighter), nullptr);
    aiEntityScript_EndForcedBehaviour(8);
    EXPECT_TRUE(Reported("Entity_EndForcedBehaviour(8) - entity not found\n"));
}

TEST_F(aiEntityOperationsTest, MissingCrasherAndTargetAreBothReported)
{
    AddEntity(aiEntityType_ComplexAIAircraft);
    AddEntity(aiEntityType_Building);
    Build();
    // Both numbers are looked up before the call gives up, so one call yields two reports.
    aiEntityScript_ForceCrashInto(7, 8);
    EXPECT_TRUE(Reported("Entity_CrashInto(7,8) - crasher entity not found\n"));
    EXPECT_TRUE(Reported("Entity_CrashInto(7,8) - crashee entity not found\n"));
    // Here both entities exist; the building is refused because it has no logic to receive the
    // order.
    aiEntityScript_ForceCrashInto(1, 0);
    EXPECT_TRUE(Reported("Entity_CrashInto(1,0) - crasher entity has no logic component\n"));
    aiEntityScript_ForceWait(1);
    EXPECT_TRUE(Reported("Entity_ForceWait(1) - entity has no aiLogicComplex\n"));
    aiEntityScript_ForceAceKill(5, 6, 1.0f, 0, 0);
    EXPECT_TRUE(Reported("Entity_ForceAceKill(5,6,1.000000) - killer entity not found\n"));
    EXPECT_TRUE(Reported("Entity_ForceAceKill(5,6,1.000000) - target entity not found\n"));
}

TEST_F(aiEntityOperationsTest, SpeedLimitsByCreationTypeAndTheOutOfRangeWarning)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* building = AddEntity(aiEntityType_Building);
    aiEntity* infantry = AddEntity(aiEntityType_LittlePeopleGroup);
    Build();
    // The archive is a local, and the fixture's TearDown takes its registration back.
    aiPhysicsPropertiesArchive archive(1, 0, 0, 0, 0);
    twLogCapture log;
    ASSERT_EQ(archive.AddFlightPhysicsProperties("Hurricane", false), 0);
    // The archive hands out its rows as const; the cast lets the test set the limits without
    // loading any data.
    aiFlightPhysicsRow* row = const_cast<aiFlightPhysicsRow*>(archive.GetFlightPhysicsProperties(0));
    row->MinAirSpeed = 40.0f;
    row->MaxAirSpeed = 160.0f;
    aiSpeedLimits_SetArchive(&archive);
    // Links the fighter to the row just added. The limits and the name in the warnings come from
    // it.
    Physics(*fighter)->m_propertiesIndex = 0;
    // Discards what the set-up logged, so the later checks for an empty log concern SetSpeed
    // alone.
    log.Take();

    float minimum = 0.0f;
    float maximum = 0.0f;
    fighter->GetSpeedLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 40.0f);
    EXPECT_EQ(maximum, 160.0f);
    // The two variables still hold 40 and 160, so the zeros must have been written by this call.
    // They are zeros again before the little people call, which has to write -1.
    building->GetSpeedLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(aiEntityScript_GetMaxSpeed(0), 160.0f);

    // Little people: the fatal text; when the handler returns both stay -1.
    FatalRecord fatal;
    crDebug_SetFatalErrorHandler(&RecordFatal, &fatal);
    infantry->GetSpeedLimits(&minimum, &maximum);
    // Taken off at once, because the handler holds the address of a local record.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    ASSERT_EQ(fatal.messages.size(), 1u);
    EXPECT_EQ(fatal.messages[0], "You can't ask for the speed of littlepeople, that's based on their animation\n");
    EXPECT_EQ(minimum, -1.0f);
    EXPECT_EQ(maximum, -1.0f);

    // Inside the range nothing is said; outside it is logged and written all the same.
    fighter->SetSpeed(100.0f);
    EXPECT_TRUE(log.Text().empty());
    // 20 lies below the minimum of 40, and 200 further down lies above the maximum of 160, so both
    // ends of the range are tried.
    fighter->SetSpeed(20.0f);
    EXPECT_EQ(Speed(*fighter), 20.0f);
    EXPECT_NE(log.Text().find("aiEntity(-1)::SetSpeed(20) - speed out of valid range (40 -> 160) for Hurricane, will "
                              "have no effect\n"),
              std::string::npos);
    aiEntityScript_SetSpeed(0, 200.0f);
    EXPECT_EQ(Speed(*fighter), 200.0f);
    EXPECT_TRUE(Reported("Entity_SetSpeed(0, 200) - speed out of valid range (40 -> 160) for Hurricane, will have no "
                         "effect\n"));
    // A lifted cap lets any speed pass without a word.
    reinterpret_cast<aiFlightPhysics*>(Physics(*fighter))->m_flightFlags |= 0x10;
    // Empties the capture, which still holds the warning about 20; otherwise the check after the
    // 500 could not pass.
    log.Take();
    fighter->SetSpeed(500.0f);
    EXPECT_EQ(Speed(*fighter), 500.0f);
    EXPECT_TRUE(log.Text().empty());
    EXPECT_EQ(aiEntityScript_GetSpeed(0), 500.0f);
    // A missing entity answers 0, which a caller cannot tell from one standing still.
    EXPECT_EQ(aiEntityScript_GetSpeed(77), 0.0f);
}

TEST_F(aiEntityOperationsTest, SetPriorityResetsTheCurrentLevelOnlyWhenItSetsThatLevel)
{
    aiEntity* fighter = AddEntity(aiEntityType_ComplexAIAircraft);
    Build();
    // The forced state is matched against the level being set. With a state of 1, setting level 0
    // leaves it alone, and setting level 1 puts it back to None.
    aiEntity_SetForcedState(*fighter, 1);
    // The centre of the slot's old priority goes with it.
    aiKnowledge_GetComplex(*fighter)->prioritySlots[0].slotFlags =
        aiPrioritySlotFlag_CentreKnown | aiPrioritySlotFlag_DistancesKnown;
    fighter->SetPriority(0, 5);
    aiPrioritySlotHead slot;
    ASSERT_TRUE(aiEntity_GetPrioritySlot(*fighter, 0, &slot));
    EXPECT_EQ(slot.slotFlags, 0u);
    EXPECT_EQ(slot.priorityIndex, 5);
    EXPECT_EQ(slot.slotState, 1);
    EXPECT_EQ(slot.strategicValue, 2);
    EXPECT_EQ(ForcedState(*fighter), 1);
    fighter->SetPriority(1, 6);
    EXPECT_EQ(ForcedState(*fighter), aiForcedState_None);

    const int32_t group[3] = {7, 8, 9};
    // The group fills levels 0 to 2 and resets the state whatever it was: 3 matches none of these
    // levels and is still cleared.
    aiEntity_SetForcedState(*fighter, 3);
    fighter->SetPriorityGroup(group);
    for (int32_t level = 0; level < 3; ++level)
    {
        ASSERT_TRUE(aiEntity_GetPrioritySlot(*fighter, level, &slot));
        EXPECT_EQ(slot.priorityIndex, group[level]);
    }
    EXPECT_EQ(ForcedState(*fighter), aiForcedState_None);
    // A null group is a valid request: it writes -1 into all three levels.
    fighter->SetPriorityGroup(nullptr);
    for (int32_t level = 0; level < 3; ++level)
    {
        ASSERT_TRUE(aiEntity_GetPrioritySlot(*fighter, level, &slot));
        EXPECT_EQ(slot.priorityIndex, -1);
    }
    // The look-up refuses a level beyond the slots instead of reading past them.
    EXPECT_FALSE(aiEntity_GetPrioritySlot(*fighter, 4, &slot));

    // Dying entities are left as they are, silently; missing ones are reported.
    fighter->m_stateFlags |= aiEntityFlag_Dying;
    aiEntityScript_SetPriority(0, 0, -1);
    ASSERT_TRUE(aiEntity_GetPrioritySlot(*fighter, 0, &slot));
    EXPECT_EQ(slot.priorityIndex, -1);
    EXPECT_TRUE(Reports().empty());
    aiEntityScript_SetPriority(5, 0, -1);
    EXPECT_TRUE(Reported("Entity_SetPriority(5, 0, -1) - entity not found\n"));
    aiEntityScript_SetPriorityGroup(5, 2);
    EXPECT_TRUE(Reported("Entity_SetPriorityGroup(5, 2) - entity not found\n"));
}

TEST_F(aiEntityOperationsTest, HasActiveProjectilesByKind)
{
    aiEntity* gun = AddEntity(aiEntityType_ComplexVehicle);
    aiEntity* other = AddEntity(aiEntityType_ComplexVehicle);
    Build();
    // Without a weapon system there is no pool and nothing flies.
    EXPECT_FALSE(gun->HasActiveProjectiles(3));
    wsWeaponSystem::CreateInstance();
    wsProjectilePool* pool = wsWeaponSystem::GetInstance()->GetProjectilePool();
    ASSERT_NE(pool, nullptr);
    wsProjectile* shell = pool->Allocate(gun->GetId());
    ASSERT_NE(shell, nullptr);
    // The launch names the shooter.
    shell->sourceEntity = uint16_t(gun->GetId());
    // A second shooter shows that the query goes by source entity. Once the shell is freed the gun
    // has nothing in flight, while the bullet still counts for the other vehicle.
    wsProjectile* bullet = pool->Allocate(other->GetId());
    ASSERT_NE(bullet, nullptr);
    bullet->sourceEntity = uint16_t(other->GetId());
    // No groups: kinds 0 and 1 have no first weapon to match; kind 3 matches any projectile.
    EXPECT_FALSE(gun->HasActiveProjectiles(0));
    EXPECT_FALSE(gun->HasActiveProjectiles(1));
    EXPECT_TRUE(gun->HasActiveProjectiles(3));
    EXPECT_FALSE(gun->HasActiveProjectiles(2));
    pool->Free(shell);
    EXPECT_FALSE(gun->HasActiveProjectiles(3));
    EXPECT_TRUE(other->HasActiveProjectiles(3));
    EXPECT_FALSE(aiEntityScript_HasActiveProjectiles(9, 3));
    EXPECT_TRUE(Reported("Entity_HasActiveProjectiles(9, 3) - entity not found\n"));
}

TEST_F(aiEntityOperationsTest, DropPayloadAndAceKillByPlacementId)
{
    aiEntity* bomber = AddEntity(aiEntityType_ComplexAIAircraft);
    aiEntity* target = AddEntity(aiEntityType_Building);
    Build();
    aiEntityScript_DropPayload(0, 2);
    // The call only marks the entity; the flag shows that the drop is pending, not that anything
    // has fallen.
    EXPECT_NE(bomber->m_stateFlags & aiEntityFlag_DropPayloadPending, 0u);
    aiEntityScript_DropPayload(4, 2);
    EXPECT_TRUE(Reported("Entity_DropPayload(4, 2) - entity not found\n"));

    // The target comes first and the killer second, both as placement numbers. The stored request
    // holds their entity ids instead.
    EXPECT_TRUE(aiEntityScript_AceKill(1, 0, 3, 4));
    const auto& requests = aiAceKillZoneManager::GetInstance()->scriptedAceKills;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].killerId, bomber->GetId());
    EXPECT_EQ(requests[0].targetId, target->GetId());
    EXPECT_FALSE(aiEntityScript_AceKill(9, 0, 0, 0));
    EXPECT_TRUE(Reported("Entity_AceKill(9) - target entity not found\n"));
}
