/*
 * Lets a test run the flight model on known numbers and compare the requests it posts. A test
 * adjusts the constants or the row, passes Environment with an Aircraft and Controls to the model,
 * and then reads Requests. Environment points into the fixture instead of copying, so later
 * changes to the table or row show through it and it must not outlive the test. The pipe is bound
 * from SetUp to TearDown, so the model has to run between them.
 */
#pragma once
// A flight-model test bench: a frame-constant table, one aircraft type's row, an aircraft in
// level flight, and the entity manager's pipe bound so that posted requests can be read back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AI/Flight/AI_FlightModel.h"
#include "AI/Scripting/AI_RemoteCalls.h"
#include "Maths/MA_Scalar.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/Invoke/IV_Invoke.h"

// One request read back from the pipe.
struct aiFlightTestRequest
{
    uint32_t procedure;
    // This and the next field stay 0 when the request carries fewer than 8 payload bytes.
    int32_t entity;
    uint32_t bits;
    bool operator==(const aiFlightTestRequest&) const = default;
};

inline aiFlightPhysicsRow aiFlightTestRow()
{
    // Fields not listed below stay zero. Paired rates differ, such as 20 for throttle acceleration
    // and 30 for deceleration, so a result shows which of the two was applied.
    aiFlightPhysicsRow row = {};
    row.UnitType = aiUnitType_Fighter;
    row.MinAirSpeed = 50.0f;
    row.MaxAirSpeed = 150.0f;
    row.MaxAirSpeedVsPlayer = 120.0f;
    row.ThrottleAcceleration = 20.0f;
    row.ThrottleDeceleration = 30.0f;
    row.DiveAcceleration = 9.0f;
    row.ClimbDeceleration = 6.0f;
    row.PitchAcceleration = 2.0f;
    row.PitchDeceleration = 3.0f;
    row.MaxPitchRate = 1.0f;
    row.RollAcceleration = 4.0f;
    row.RollDeceleration = 5.0f;
    row.MaxRollRate = 2.0f;
    row.YawAcceleration = 1.0f;
    row.YawDeceleration = 1.5f;
    row.MaxYawRate = 0.5f;
    row.MaxBankTurnRate = 0.6f;
    row.MaxBankRollAngle = 1.2f;
    row.MaxInvertedPitchRate = 0.2f;
    row.GearHeight = 2.0f;
    row.GearOffset = 1.0f;
    row.TaxiingRotation = 0.2f;
    row.SlowSpeedAgilityModifier = 1.0f;
    row.FastSpeedAgilityModifier = 1.0f;
    row.WarspeedMaxSpeedMultiplier = 1.5f;
    row.WarspeedThrottleScalar = 1.0f;
    row.WarspeedOverheatTime = 3.0f;
    row.WarspeedCooldownTime = 2.0f;
    row.DiveAttackAngleMin = 30.0f;
    row.DiveAttackAngleMax = 60.0f;
    row.DiveAttackTime = 0.5f;
    row.DiveAttackThrottleThreshold = 0.5f;
    row.ClimbMinSpeedMultiplier = 1.0f;
    row.ClimbMaxSpeedMultiplier = 1.0f;
    row.DiveMinSpeedMultiplier = 1.0f;
    row.DiveMaxSpeedMultiplier = 1.0f;
    return row;
}

class aiFlightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        maFastArcCos_Initialise();
        m_row = aiFlightTestRow();
        // Constants not set here are zero. The test framework makes a new fixture object for each
        // test, so a value changed in one test does not reach the next.
        SetFloat(aiFlightConstant_ContrailMinimumDuration, 2.0f);
        SetFloat(aiFlightConstant_ContrailActivateThreshold, 0.8f);
        SetFloat(aiFlightConstant_ContrailDiveActivateThreshold, 0.9f);
        // Factors and multipliers start at 1, which leaves a product unchanged, until a test
        // overrides one after SetUp.
        SetFloat(aiFlightConstant_AIMaxSpeedFactor, 1.0f);
        SetFloat(aiFlightConstant_AIWarspeedFactor, 1.0f);
        SetFloat(aiFlightConstant_PlayerMaxSpeedFactor, 1.0f);
        SetFloat(aiFlightConstant_PlayerWarspeedFactor, 1.0f);
        SetFloat(aiFlightConstant_WarSpeedMaxSpeedMultiplier, 1.0f);
        SetFloat(aiFlightConstant_WarSpeedOverheatMultiplier, 1.0f);
        SetFloat(aiFlightConstant_WarSpeedCooldownMultiplier, 1.0f);
        SetFloat(aiFlightConstant_PlaneSwayMinTime, 2.0f);
        SetFloat(aiFlightConstant_PlaneSwayMaxTime, 4.0f);
        SetFloat(aiFlightConstant_PlaneSwayStrength, 0.01f);
        m_pipe.assign(8192, 0);
        m_scope = std::make_unique<ivInvokeScope>();
        // The bound size is 4 less than the buffer because Requests finds the data 4 bytes in:
        // 8188 bytes from offset 4 end exactly at 8192.
        m_scope->Bind(ivInvokeTarget_EntityManager, {m_pipe.data(), uint32_t(m_pipe.size()) - 4});
    }
    // Ends the binding while the buffer it refers to still exists.
    void TearDown() override { m_scope.reset(); }

    // Copies the bit pattern, as the table holds raw words. A plain assignment would convert 2.0f
    // to the integer 2, which reads back as a tiny float.
    void SetFloat(uint32_t id, float value) { std::memcpy(&m_constants[id], &value, 4); }
    void SetWord(uint32_t id, uint32_t value) { m_constants[id] = value; }

    aiFlightEnvironment Environment() const
    {
        aiFlightEnvironment environment;
        environment.constants = m_constants;
        environment.rows = &m_row;
        environment.rowCount = 1;
        return environment;
    }

    // An aircraft of the test type in level flight north at 1000 m.
    static aiFlightPhysics Aircraft(float speed = 100.0f)
    {
        aiFlightPhysics physics;
        // Clears the whole record, so the assignments must follow it.
        std::memset(&physics, 0, sizeof(physics));
        physics.m_common.m_entityId = 7;
        // Selects m_row, the single row Environment offers.
        physics.m_common.m_propertiesIndex = 0;
        physics.m_common.m_physicsFlags = aiPhysicsFlag_AIAircraft;
        physics.m_common.m_trajectory.m_position = maVector3D(0.0f, 1000.0f, 0.0f);
        physics.m_common.m_trajectory.m_speed = speed;
        // Set explicitly because the all-zero quaternion left by memset is not a rotation; the
        // same goes for the jolt rotation below and the guide orientation in Controls.
        physics.m_common.m_trajectory.m_orientation = maQuaternion_Identity;
        physics.m_joltAppliedRotation = maQuaternion_Identity;
        physics.m_minSpeed = -1.0f;
        return physics;
    }

    static aiFlightControls Controls()
    {
        aiFlightControls controls;
        std::memset(&controls, 0, sizeof(controls));
        controls.m_guideOrientation = maQuaternion_Identity;
        return controls;
    }

    // The requests posted so far.
    std::vector<aiFlightTestRequest> Requests() const
    {
        std::vector<aiFlightTestRequest> requests;
        const uint32_t bytes = m_scope->GetBytesWritten(ivInvokeTarget_EntityManager);
        // Starts at the data's 4-byte offset and moves on by the 12-byte header plus the payload.
        // Two requests with 8 payload bytes write 40 bytes: they are read at 4 and 24, and the
        // loop ends at 44. It starts from the beginning on each call, so earlier requests are
        // returned again.
        for (uint32_t at = 4; at + 12 <= bytes + 4;)
        {
            uint32_t header[3];
            std::memcpy(header, &m_pipe[at], sizeof(header));
            aiFlightTestRequest request = {header[0], 0, 0};
            // The third header word, the result handle, is not kept. The entity and the bits are
            // the first two payload words, right after the header.
            if (header[1] >= 8)
            {
                std::memcpy(&request.entity, &m_pipe[at + 12], 4);
                std::memcpy(&request.bits, &m_pipe[at + 16], 4);
            }
            requests.push_back(request);
            at += 12 + header[1];
        }
        return requests;
    }

public:
    // False as soon as one component is infinite or not a number.
    static bool Finite(const maVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
    static bool Finite(const maQuaternion& q)
    {
        return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
    }

protected:
    // Indexed directly by constant id, so ids passed to SetFloat and SetWord must be below
    // dfConstants_GameMaxID.
    uint32_t m_constants[dfConstants_GameMaxID] = {};
    aiFlightPhysicsRow m_row;
    // Must not be resized while the scope is bound, since the scope was given the address of its
    // storage.
    std::vector<uint8_t> m_pipe;
    std::unique_ptr<ivInvokeScope> m_scope;
};
