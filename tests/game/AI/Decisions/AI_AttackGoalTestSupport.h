/*
 * Lets a test play both sides of the goals' remote calls. Step binds all call targets to one pipe,
 * runs the update, then cuts the written bytes into separate calls for the test to inspect. Answer
 * goes the other way and sends data to a result handle the goal kept, so that the next Step can
 * read it. SetUp publishes the flight row and installs the results buffer before a goal runs, and
 * TearDown undoes this after emptying the queue.
 */
#pragma once
// A computer-controlled aircraft for the attack-goal tests: its records, a published
// flight-properties row, a results buffer and one pipe that every remote-call target writes
// into. Each Step runs one goal update inside a fresh scope and keeps the calls it posted.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_AttackGoalSupport.h"
#include "AI/Flight/AI_FlightModel.h"
#include "AI/Decisions/AI_Knowledge.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Squads/AI_Query.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "AI/Decisions/AI_SteeringActions.h"
#include "AI/Combat/AI_TokenSystem.h"
#include "WeaponSystem/WS_WeaponSystem.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

// One call as read back from the pipe. The arguments are kept as raw 32-bit words, so a float
// argument shows up as its bit pattern.
struct twAttackPostedCall
{
    uint32_t procedure;
    ivResult result;
    std::vector<int32_t> words;
};

class twAttackGoalTest : public ::testing::Test
{
protected:
    static constexpr int32_t kOwnId = 7;
    static constexpr int32_t kTargetId = 12;

    void SetUp() override
    {
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        m_row = aiFlightPhysicsRow_Default();
        m_row.UnitType = 1;
        // With this band of 40 to 120 the default attack speed comes to 70, a number the tests'
        // expected values depend on.
        m_row.MinAirSpeed = 40.0f;
        m_row.MaxAirSpeed = 120.0f;
        m_row.MaxPitchRate = 1.0f;
        m_rows = std::make_unique<dfStore>(1, sizeof(aiFlightPhysicsRow), &m_row);
        dfConstants_RegisterLarge(aiPhysicsLargeConstant_FlightRows, m_rows.get());

        ivResultDatabase_Initialise(&m_registry, 1);
        m_buffer = ivResultsBuffer_Create(&m_registry, 64, 132);
        m_previous = ivResults_GetCurrentBuffer();
        ivResults_SetCurrentBuffer(m_buffer);
        m_pipe.assign(16384, 0);

        std::memset(&physics, 0, sizeof(physics));
        physics.m_common.m_entityId = kOwnId;
        physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
        physics.m_common.m_trajectory.m_speed = 80.0f;
        // Needed after the memset, because an all-zero quaternion is not a rotation.
        physics.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
        aiKnowledge_InitialiseAt(knowledge, 1000.0f);
        aiActionQueue_Init(queue);
        std::memset(&controls, 0, sizeof(controls));
    }

    void TearDown() override
    {
        // Cleared while the results buffer is still installed, because queued actions can hold
        // result handles that their clean-up releases.
        aiActionQueue_Clear(queue);
        ivResults_SetCurrentBuffer(m_previous);
        ivResultsBuffer_Free(m_buffer);
        ivResultDatabase_Free(&m_registry);
        dfConstants_UnregisterLarge(aiPhysicsLargeConstant_FlightRows, m_rows.get());
        dfConstants_Shutdown();
    }

    // Runs f with every target bound to the test pipe; keeps what it posted in calls.
    template <typename F> auto Step(F&& f)
    {
        calls.clear();
        uint32_t bytes = 0;
        decltype(f()) result;
        {
            ivInvokeScope scope;
            scope.Bind(ivInvokeTarget_All, {m_pipe.data(), uint32_t(m_pipe.size()) - 4});
            result = f();
            // Read before the scope closes. All targets write into the same pipe, so the count of
            // this one covers the calls to the others too.
            bytes = scope.GetBytesWritten(ivInvokeTarget_EntityManager);
        }
        // Messages start 4 bytes into the pipe, each with a 12-byte header: procedure, argument
        // size in bytes, result handle. A call with two words takes 12 + 8 = 20 bytes, so the next
        // header is at 24.
        for (uint32_t at = 4; at + 12 <= bytes + 4;)
        {
            uint32_t header[3];
            std::memcpy(header, &m_pipe[at], sizeof(header));
            twAttackPostedCall call{header[0], header[2], {}};
            // Takes whole words only; bytes left over at the end are not stored, but the step to
            // the next header still counts them.
            for (uint32_t i = 0; i + 4 <= header[1]; i += 4)
            {
                int32_t word;
                std::memcpy(&word, &m_pipe[at + 12 + i], 4);
                call.words.push_back(word);
            }
            calls.push_back(call);
            at += 12 + header[1];
        }
        return result;
    }

    // Counts within the latest Step only, since each Step starts with an empty list.
    int32_t CountCalls(uint32_t procedure) const
    {
        int32_t n = 0;
        for (const twAttackPostedCall& call : calls)
            n += call.procedure == procedure ? 1 : 0;
        return n;
    }

    // Sends the object's raw bytes, so T must be exactly the type the goal reads, such as uint8_t
    // for a token grant. A failed assertion leaves only this function, and the test carries on.
    template <typename T> void Answer(ivResult handle, const T& data)
    {
        ASSERT_NE(handle, ivResult_None);
        ivResult_Send(&m_registry, handle, &data, sizeof(data));
    }

    // A target at the position flying along +Z (identity orientation) at the speed.
    static aiTargetRecord State(const maVector3D& position, float speed = 0.0f, float health = 1.0f,
                                     int32_t entityType = 1)
    {
        aiTargetRecord state;
        std::memset(&state, 0, sizeof(state));
        state.position[0] = position.x;
        state.position[1] = position.y;
        state.position[2] = position.z;
        state.speed = speed;
        state.orientation[0] = 1.0f;
        state.entityType = entityType;
        state.health = health;
        state.entityId = kTargetId;
        return state;
    }

    static wsWeaponSpecResult Weapon(int32_t type, int32_t ammunition, float projectileSpeed = 0.0f,
                                     float rateOfFire = 1.0f)
    {
        wsWeaponSpecResult weapon;
        weapon.weaponType = type;
        weapon.ammunition = ammunition;
        weapon.projectileSpeed = projectileSpeed;
        weapon.rateOfFire = rateOfFire;
        weapon.damageRange = 800.0f;
        return weapon;
    }

    // Writes only the fields below and leaves the rest as SetUp initialised them. The entity type
    // is passed separately and is not taken from the state.
    void KnowTarget(const aiTargetRecord& state, int32_t entityType)
    {
        aiKnowledgeTarget& target = knowledge.hostileTarget;
        target.targetId = kTargetId;
        target.targetEntityType = entityType;
        target.targetHealth = state.health;
        for (int i = 0; i < 3; ++i)
            target.targetPosition[i] = state.position[i];
        target.targetOrientation[0] = 1.0f;
    }

    const aiAction_FlyToPosition& FrontFlyTo()
    {
        // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
        // The reference points into the queue slot, so read it before the queue is changed.
        EXPECT_FALSE(queue.IsEmpty());
        EXPECT_EQ(queue.m_slots[0].m_update, aiActionType_FlyToPosition);
        return queue.m_slots[0].As<aiAction_FlyToPosition>();
    }

    aiFlightPhysics physics;
    aiKnowledgeComplex knowledge;
    aiActionQueue queue;
    aiFlightControls controls;
    std::vector<twAttackPostedCall> calls;
    ivResultDatabase m_registry;

private:
    // Declared before the store that points at it, so the store is destroyed first.
    aiFlightPhysicsRow m_row;
    std::unique_ptr<dfStore> m_rows;
    ivResultsBuffer* m_buffer = nullptr;
    ivResultsBuffer* m_previous = nullptr;
    std::vector<uint8_t> m_pipe;

protected:
    // The published row (the store reads it in place).
    aiFlightPhysicsRow& Row() { return m_row; }
};
