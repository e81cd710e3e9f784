#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <vector>

#include "AI/World/AI_CallbackBinding.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI_EntityManagerTestSupport.h"
#include "systemsproxy/DataFlow/DF_InstructionProcessor.h"
#include "systemsproxy/VerennaProxy/VN_PipePool.h"

namespace
{
std::vector<int32_t> s_vehicleIds;

// Entry 15's callback: records the vehicle and asks for a physics state bit remotely.
void VehiclePhysics(void* physics, void*)
{
    int32_t id;
    std::memcpy(&id, physics, 4);
    s_vehicleIds.push_back(id);
    aiEntityModifyInvoke::SetPhysicsStateBits(id, 0x4);
}

class CallbackBindingTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        aiExecuteStandIns_Clear();
        aiExecuteStandIns_SetRecording(true);
        s_vehicleIds.clear();
    }
    void TearDown() override
    {
        aiExecuteStandIns_SetRecording(false);
        aiExecuteTable_SetCallback(15, {});
        aiFlightJobs_Unregister();
        EntityManagerTest::TearDown();
    }
    void Make()
    {
        Add({aiEntityType_PlayerAircraft});
        Add({aiEntityType_ComplexVehicle});
        Add({aiEntityType_ComplexVehicle});
        Add({aiEntityType_SimpleAIAircraft});
        Add({aiEntityType_Spotlight});
        Add({aiEntityType_ComplexAIAircraft});
        meGameState::GetInstance()->SetPlayerEntityId(0);
        Build();
        m_manager->ActivateInitialEntities();
    }
    // Builds the frame's program through the registered dispatcher, which runs it at once.
    void RunProgram(bool network)
    {
        vnPipePool* pool = vnPipePool_Get();
        ASSERT_NE(nullptr, pool);
        vnStreamWriter writer(pool->AcquirePipe(0));
        ivPipeBlock pipes[ivInvokeTarget_Count] = {};
        pipes[ivInvokeTarget_EntityManager] = {m_manager->GetRemoteCallPipe(), m_manager->GetRemoteCallPipeCapacity()};
        pipes[ivInvokeTarget_EntityModify] = {m_manager->GetEntityModifyPipe(),
                                              aiEntityManager::kEntityModifyPipeBytes};
        ivResultsBuffer* results = m_manager->GetResultsBuffer();
        aiRemoteCallDispatcher_WriteBlocks(writer, results != nullptr ? results->id : 0, pipes);
        m_manager->GetPhaseFlags().SetAll(0);
        m_manager->GetExecuteTable()->EmitAll(writer.GetPipe(), m_manager->GetPhaseFlags(), network, false);
        writer.Finish();
    }
};
} // namespace

TEST_F(CallbackBindingTest, TypesWithoutEntitiesEmitNothing)
{
    Make();
    aiExecuteTable& table = *m_manager->GetExecuteTable();
    for (uint32_t entry : {10u, 19u, 26u, 30u, 34u, 7u, 13u, 14u, 20u})
        EXPECT_TRUE(table.GetEntry(entry).IsEmpty()) << entry;
    // Dying types have room for the entities that may die: not empty.
    for (uint32_t entry : {0u, 1u, 2u, 4u, 12u, 15u, 17u, 22u, 33u})
        EXPECT_FALSE(table.GetEntry(entry).IsEmpty()) << entry;
    // Every group's entries and syncs fit the program the dispatcher's pipe was sized for.
    EXPECT_GT(table.GetProgramBytes(), 1024u);
    EXPECT_EQ(table.GetProgramBytes(), vnPipePool_Get()->GetPooledPipe(0)->GetPipe()->capacity);
}

TEST_F(CallbackBindingTest, TheProgramRunsGroupByGroupOnTheCallingThread)
{
    Make();
    RunProgram(false);
    // The vehicles' physics (entry 15), message intake (6) and logic (23), the flight steps (the
    // player's 4, simple aircraft 11, speed matching 27) and the player logic (21) run their own
    // routines, not stand-ins.
    const std::vector<uint32_t> expected = {5, 9, 22, 28, 29, 29, 33};
    const std::vector<uint32_t>& calls = aiExecuteStandIns_GetCalls();
    // Turret entries run per turret; these entities have none.
    std::vector<uint32_t> withoutTurrets;
    for (uint32_t call : calls)
        if (call != 28 && call != 29)
            withoutTurrets.push_back(call);
    std::vector<uint32_t> expectedWithout;
    for (uint32_t call : expected)
        if (call != 28 && call != 29)
            expectedWithout.push_back(call);
    EXPECT_EQ(expectedWithout, withoutTurrets);
    aiEntityPhaseFlags& phases = m_manager->GetPhaseFlags();
    EXPECT_EQ(0, phases.networkPhysicsDone.load()); // not a network game: nothing bumps it
    EXPECT_EQ(1, phases.playerFlightDone.load());
    EXPECT_EQ(1, phases.physicsDone.load());
    EXPECT_EQ(1, phases.logicDone.load());
    EXPECT_EQ(1, phases.aiJobsDone.load());
    EXPECT_TRUE(vnPipePool_Get()->GetPooledPipe(0)->IsFree());
    for (uint32_t t = 0; t < ivInvokeTarget_Count; ++t)
        EXPECT_EQ(nullptr, ivInvoke_GetBinding(ivInvokeTarget(t)));

    aiExecuteStandIns_Clear();
    RunProgram(true);
    // A network game runs the network entries 0-2 (the dead reckoning, no stand-ins any more)
    // before the rest, and bumps the network phase.
    const std::vector<uint32_t>& network = aiExecuteStandIns_GetCalls();
    ASSERT_FALSE(network.empty());
    for (uint32_t entry : {0u, 1u, 2u})
        EXPECT_EQ(std::count(network.begin(), network.end(), entry), 0) << "entry " << entry << " ran a stand-in";
    EXPECT_EQ(expectedWithout.front(), network.front());
    EXPECT_EQ(1, phases.networkPhysicsDone.load());
}

TEST_F(CallbackBindingTest, CallbacksRecordRemoteCallsAndFollowThePresenceBits)
{
    aiCallbackSignature signature = {};
    signature.callback = reinterpret_cast<dfFunction>(&VehiclePhysics);
    signature.streamCount = 2;
    signature.components[0] = aiEntityComponentType_Physics;
    signature.layouts[0] = aiComponentDataClass_Register("aiVehiclePhysics");
    signature.components[1] = aiEntityComponentType_Controls;
    signature.layouts[1] = aiComponentDataClass_Register("aiVehicleControls");
    aiExecuteTable_SetCallback(15, signature);
    Make();
    RunProgram(false);
    EXPECT_EQ((std::vector<int32_t>{1, 2}), s_vehicleIds);
    vnPipe modify = {m_manager->GetEntityModifyPipe(), aiEntityManager::kEntityModifyPipeBytes, vnPipe_NotOpen};
    EXPECT_EQ(2u * 20u, vnPipe_GetCount(&modify));
    const aiReplayCounts counts = aiReplayEntityModifyPipe(&modify);
    EXPECT_EQ(2, counts.records);
    EXPECT_EQ(2, counts.handled);

    // A vehicle switched off drops out of the next frame's program.
    s_vehicleIds.clear();
    ASSERT_TRUE(m_manager->DeactivateEntity(1));
    RunProgram(false);
    EXPECT_EQ((std::vector<int32_t>{2}), s_vehicleIds);
}

TEST_F(CallbackBindingTest, SignaturesAreCheckedAgainstTheStreams)
{
    aiCallbackSignature wrong = {};
    wrong.callback = reinterpret_cast<dfFunction>(&VehiclePhysics);
    wrong.streamCount = 2;
    wrong.components[0] = aiEntityComponentType_Physics;
    wrong.layouts[0] = aiComponentDataClass_Register("aiShipPhysics");
    wrong.components[1] = aiEntityComponentType_Controls;
    wrong.layouts[1] = aiComponentDataClass_Register("aiVehicleControls");
    aiExecuteTable_SetCallback(15, wrong);
    EXPECT_DEATH(Make(), "stream 0 is Physics \"aiVehiclePhysics\" but the callback expects Physics \"aiShipPhysics\"");
}
