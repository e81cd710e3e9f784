/*
 * These tests drive a fixed-size, first-in first-out queue of AI actions through push, update, pop
 * and clear, and check what each step leaves behind. An action carries its own clean-up kind and
 * restore fields, which popping or clearing acts on by posting a request to the entity-modify
 * target or freeing a pending query. Pipe supplies the memory those requests are written to, and
 * Results supplies the buffer that queries are allocated from. Both must therefore be in place
 * before an action that needs them is cleaned up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AI/Decisions/AI_Action.h"
#include "AI_ActionTestSupport.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "TW_TestSupport.h"
#include "systemsproxy/Invoke/IV_Invoke.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
struct Pipe
{
    explicit Pipe(uint32_t capacity = 512) { vnPipe_Create(&pipe, capacity); }
    ~Pipe() { vnPipe_Destroy(&pipe); }
    ivPipeBlock Block() const { return {pipe.buffer, pipe.capacity}; }
    vnPipe pipe;
};

// A results buffer made current on this thread for the scope.
class Results
{
public:
    Results()
    {
        ivResultDatabase_Initialise(&m_registry, 1);
        m_buffer = ivResultsBuffer_Create(&m_registry, 8, 64);
        // The previous buffer has to be read before the new one is installed, otherwise the
        // destructor would have nothing to put back.
        m_previous = ivResults_GetCurrentBuffer();
        ivResults_SetCurrentBuffer(m_buffer);
    }
    ~Results()
    {
        // Teardown runs in reverse: the thread stops using this buffer first, then the buffers
        // listed in the registry are freed, and the registry goes last because the loop still
        // reads its count and list.
        ivResults_SetCurrentBuffer(m_previous);
        for (uint32_t i = 0; i < m_registry.count; ++i)
            ivResultsBuffer_Free(m_registry.buffers[i]);
        ivResultDatabase_Free(&m_registry);
    }
    ivResultsBuffer* Buffer() { return m_buffer; }
    ivResultDatabase* Registry() { return &m_registry; }

private:
    ivResultDatabase m_registry;
    ivResultsBuffer* m_buffer;
    ivResultsBuffer* m_previous;
};

// The plan step: the front action runs; when it finishes it is popped.
void PlanStep(aiActionQueue& queue, twActionAircraft& aircraft)
{
    aiAction* front = queue.GetFront();
    // A return of 1 means finished; any other value keeps the action at the front for the next
    // step. At most one action runs per call, since the new front is not looked at after the pop.
    if (front != nullptr && aiAction_Update(*front, aircraft.Context()) == 1)
        aiActionQueue_Pop(queue);
}
} // namespace

TEST(aiActionQueue, PushesFourFreshSlotsAndRefusesAFifth)
{
    aiActionQueue queue;
    aiActionQueue_Init(queue);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetFront(), nullptr);
    for (int32_t i = 0; i < aiActionQueue_Capacity; ++i)
    {
        // Stale values are planted in the slot so the checks below prove that a push resets it.
        // The entity resets to -1, not 0.
        queue.m_slots[i].m_destruct = 8;
        queue.m_slots[i].restoreFlagSet = 1;
        queue.m_slots[i].restoreEntity = 5;
        aiAction* slot = aiActionQueue_Push(queue);
        ASSERT_EQ(slot, &queue.m_slots[i]);
        EXPECT_EQ(slot->m_destruct, 0);
        EXPECT_EQ(slot->restoreFlagSet, 0);
        EXPECT_EQ(slot->restoreEntity, -1);
        EXPECT_EQ(queue.last, i);
        // The speed tags each slot with its push order, starting at 60, so the pops below can be
        // told apart.
        aiAction_LevelOut_Init(*slot, 1.0f, float(60 + i));
    }
    // A byte copy of the whole queue shows that a refused push changes neither the slots nor the
    // last index.
    aiActionQueue before;
    std::memcpy(&before, &queue, sizeof(queue));
    EXPECT_EQ(aiActionQueue_Push(queue), nullptr);
    EXPECT_EQ(std::memcmp(&before, &queue, sizeof(queue)), 0);

    // Pops keep first-in first-out order; a pop of an empty queue does nothing.
    for (int32_t i = 0; i < aiActionQueue_Capacity; ++i)
    {
        // The front is slot 0 throughout, because a pop moves the remaining actions down: 60 is
        // read first, then 61 after one pop.
        EXPECT_EQ(queue.m_slots[0].As<aiAction_LevelOut>().speed, float(60 + i));
        aiActionQueue_Pop(queue);
    }
    EXPECT_TRUE(queue.IsEmpty());
    aiActionQueue_Pop(queue);
    EXPECT_EQ(queue.last, -1);
}

TEST(aiActionQueue, RecordSizes)
{
    // The sizes are pinned along with the byte position below, so adding or reordering fields
    // fails here.
    EXPECT_EQ(sizeof(aiAction), 376u);
    EXPECT_EQ(sizeof(aiAction_FlyToPosition), 360u);
    // Goals move a running FlyToPosition's point in place at byte 20 of the action.
    aiAction action;
    aiAction_FlyToPosition_Init(action, maVector3D(1.0f, 2.0f, 3.0f), 90.0f, true);
    float point[3];
    std::memcpy(point, reinterpret_cast<const uint8_t*>(&action) + 20, sizeof(point));
    EXPECT_EQ(point[0], 1.0f);
    EXPECT_EQ(point[2], 3.0f);
}

TEST(aiActionQueue, AnUnknownTypeIsDroppedWithItsMessage)
{
    twActionAircraft aircraft;
    // Having a name does not make a type runnable: 19 has one in the Names test, yet the update
    // rejects it here. The list also covers zero and a negative value.
    const int32_t types[] = {0, 17, 19, 20, -4};
    for (int32_t type : types)
    {
        aiActionQueue queue;
        aiActionQueue_Init(queue);
        aiActionQueue_Push(queue)->m_update = type;
        twLogCapture log;
        // The update has to report an unknown type as finished, or the action would stay at the
        // front and block those behind it.
        PlanStep(queue, aircraft);
        EXPECT_TRUE(queue.IsEmpty()) << type;
        EXPECT_NE(log.Text().find("Illegal value " + std::to_string(type) + " for aiAction::m_update"),
                  std::string::npos)
            << type;
    }
}

TEST(aiActionQueue, TheNextActionStartsOnTheFollowingStep)
{
    twActionAircraft aircraft;
    aircraft.Pose(0.0f, 0.3f);
    aiActionQueue queue;
    aiActionQueue_Init(queue);
    // Finishes on its first step (a point within the arrival radius).
    aiAction_FlyToPosition_Init(*aiActionQueue_Push(queue), maVector3D(0.0f, 3000.0f, 10.0f), 90.0f, false);
    aiAction_HoldingPattern_Init(*aiActionQueue_Push(queue), 0.0f, 90.0f);
    // This value is a marker: a holding pattern step changes the yaw, so finding 0.75 intact shows
    // that it has not run yet.
    aircraft.controls.yaw = 0.75f;
    PlanStep(queue, aircraft);
    EXPECT_EQ(queue.GetCount(), 1);
    EXPECT_EQ(queue.m_slots[0].m_update, aiActionType_HoldingPattern);
    EXPECT_EQ(aircraft.controls.yaw, 0.75f) << "the holding pattern did not run in the same step";
    PlanStep(queue, aircraft);
    EXPECT_NE(aircraft.controls.yaw, 0.75f);
    EXPECT_EQ(queue.GetCount(), 1);
}

TEST(aiActionQueue, ClearRunsEveryCleanUp)
{
    Results results;
    aiActionQueue queue;
    aiActionQueue_Init(queue);
    aiAction_TurnToTarget_Init(*aiActionQueue_Push(queue), 12, 0.5f, 1.0f, 90.0f);
    aiAction_FollowPath_Init(*aiActionQueue_Push(queue), aiFollowPathKind_Taxi, 10.0f, 3, false);
    aiAction* restoring = aiActionQueue_Push(queue);
    aiAction_Loop_Init(*restoring, 90.0f, 0.5f, 0.0f);
    // The clean-up fields are set after the init call, replacing what the push and init left. A
    // restoreFlagSet of 1 selects the set-flags request, and 0 selects the clear-flags one.
    restoring->m_destruct = aiActionCleanUp_RestorePhysicsFlag;
    restoring->restoreEntity = 44;
    restoring->restoreFlagSet = 1;
    aiAction* odd = aiActionQueue_Push(queue);
    aiAction_Loop_Init(*odd, 90.0f, 0.5f, 0.0f);
    odd->m_destruct = 22;

    // The queries are attached by hand, as if both actions were waiting for answers. They take
    // slots 1 and 2 of the buffer, where a non-zero offset word marks a slot in use.
    queue.m_slots[0].As<aiAction_TurnToTarget>().query = ivResult_Allocate(aiQueryMethod_GetTargetRecord);
    queue.m_slots[1].As<aiAction_FollowPath>().query = ivResult_Allocate(aiQueryMethod_GetWaypointPosition);
    ASSERT_NE(queue.m_slots[0].As<aiAction_TurnToTarget>().query, ivResult_None);
    ASSERT_NE(queue.m_slots[1].As<aiAction_FollowPath>().query, ivResult_None);
    EXPECT_NE(ivResultSlot_GetOffsetWord(ivResultsBuffer_GetSlotByIndex(results.Buffer(), 1)), 0u);
    EXPECT_NE(ivResultSlot_GetOffsetWord(ivResultsBuffer_GetSlotByIndex(results.Buffer(), 2)), 0u);

    Pipe pipe;
    twLogCapture log;
    uint32_t written = 0;
    {
        ivInvokeScope scope;
        scope.Bind(ivInvokeTarget_EntityModify, pipe.Block());
        // The clear must happen while the scope is bound, and the byte count is taken before the
        // scope ends.
        aiActionQueue_Clear(queue);
        written = scope.GetBytesWritten(ivInvokeTarget_EntityModify);
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Both query slots are free again.
    EXPECT_EQ(ivResultSlot_GetOffsetWord(ivResultsBuffer_GetSlotByIndex(results.Buffer(), 1)), 0u);
    EXPECT_EQ(ivResultSlot_GetOffsetWord(ivResultsBuffer_GetSlotByIndex(results.Buffer(), 2)), 0u);
    // The restore posted one set-flags request for entity 44, bit 0x40.
    ASSERT_EQ(written, 18u);
    uint32_t command = 0;
    int32_t entity = 0;
    uint16_t bits = 0;
    std::memcpy(&command, pipe.pipe.buffer + 4, 4);
    std::memcpy(&entity, pipe.pipe.buffer + 16, 4);
    std::memcpy(&bits, pipe.pipe.buffer + 20, 2);
    EXPECT_EQ(command, uint32_t(aiEntityModify::Id_SetFlightFlags));
    EXPECT_EQ(entity, 44);
    EXPECT_EQ(bits, 0x40);
    // An unknown clean-up only logs.
    EXPECT_NE(log.Text().find("Illegal value 22 for aiAction::m_destruct"), std::string::npos);
}

TEST(aiActionQueue, PopRunsTheFrontCleanUpOnly)
{
    Pipe pipe;
    aiActionQueue queue;
    aiActionQueue_Init(queue);
    // restoreFlagSet stays at the 0 given by the push, so the expected request is the clearing
    // one. Different entities show whose clean-up ran.
    for (int32_t entity : {3, 4})
    {
        aiAction* action = aiActionQueue_Push(queue);
        aiAction_Loop_Init(*action, 90.0f, 0.5f, 0.0f);
        action->m_destruct = aiActionCleanUp_RestorePhysicsFlag;
        action->restoreEntity = entity;
    }
    ivInvokeScope scope;
    scope.Bind(ivInvokeTarget_EntityModify, pipe.Block());
    aiActionQueue_Pop(queue);
    // The size of a single request shows that the second action's clean-up has not run.
    ASSERT_EQ(scope.GetBytesWritten(ivInvokeTarget_EntityModify), 18u);
    uint32_t command = 0;
    int32_t entity = 0;
    std::memcpy(&command, pipe.pipe.buffer + 4, 4);
    std::memcpy(&entity, pipe.pipe.buffer + 16, 4);
    EXPECT_EQ(command, uint32_t(aiEntityModify::Id_ClearFlightFlags));
    EXPECT_EQ(entity, 3);
    EXPECT_EQ(queue.GetCount(), 1);
    // The restore fields must move down with their action, or its later clean-up would act on the
    // wrong entity.
    EXPECT_EQ(queue.m_slots[0].restoreEntity, 4);
}

TEST(aiActionQueue, Names)
{
    const struct
    {
        int32_t type;
        const char* name;
    } cases[] = {
        {0, "Internal error (this value shouldn't appear)"},
        {1, "HoldingPattern"},
        {10, "FlyToPosition"},
        {13, "Immelman"},
        {19, "LittlePeopleMoveAlongPath"},
        {20, "Internal error (this value shouldn't appear)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(aiAction_GetTypeName(c.type), c.name) << c.type;
    aiActionQueue queue;
    aiActionQueue_Init(queue);
    // An empty queue has its own text, distinct from the one for type 0.
    EXPECT_STREQ(aiActionQueue_GetFrontName(queue), "Empty Plan (no action)");
    aiAction_Roll_Init(*aiActionQueue_Push(queue), 1.0f, 0.0f, false, 90.0f, 0.0f);
    EXPECT_STREQ(aiActionQueue_GetFrontName(queue), "Roll");
}
