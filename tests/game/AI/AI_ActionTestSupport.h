#pragma once
// An aircraft for the action tests: its physics record, flight properties, ground data and
// controls, posed by pitch (nose-up radians) and bank (radians, right wing down positive).

#include <cmath>
#include <cstring>

#include "AI/Decisions/AI_Action.h"
#include "AI/Flight/AI_Control.h"
#include "AI/Flight/AI_PhysicsRecord.h"

struct twActionAircraft
{
    aiFlightPhysics physics;
    aiFlightPhysicsRow row;
    aiAvoidanceData ground;
    aiFlightControls controls;

    twActionAircraft()
    {
        std::memset(&physics, 0, sizeof(physics));
        std::memset(&row, 0, sizeof(row));
        std::memset(&ground, 0, sizeof(ground));
        std::memset(&controls, 0, sizeof(controls));
        physics.m_common.m_entityId = 7;
        physics.m_common.m_trajectory.m_speed = 80.0f;
        row.MinAirSpeed = 40.0f;
        row.MaxAirSpeed = 120.0f;
        row.DiveAcceleration = 5.0f;
        row.PitchAcceleration = 2.0f;
        row.PitchDeceleration = 2.0f;
        row.MaxPitchRate = 1.0f;
        row.RollAcceleration = 3.0f;
        row.RollDeceleration = 4.0f;
        row.MaxRollRate = 2.0f;
        row.YawAcceleration = 1.0f;
        row.YawDeceleration = 1.0f;
        row.TaxiingRotation = 0.5f;
        SetHeight(3000.0f);
        Pose(0.0f, 0.0f);
    }

    // Nose-up pitch then bank about the nose; heading along +Z.
    void Pose(float pitch, float bank)
    {
        const maQuaternion pitchTurn(std::cos(-0.5f * pitch), std::sin(-0.5f * pitch), 0.0f, 0.0f);
        const maQuaternion bankTurn(std::cos(-0.5f * bank), 0.0f, 0.0f, std::sin(-0.5f * bank));
        maQuaternion_Multiply(&physics.m_common.m_trajectory.m_orientation, pitchTurn, bankTurn);
    }

    void SetHeight(float height)
    {
        physics.m_common.m_trajectory.m_position.y = height;
        ground.groundHeight = 0.0f;
        ground.heightAboveGround = height;
    }

    aiActionContext Context(float timeStep = 0.25f)
    {
        return {7, &physics, &row, &ground, &controls, aiControlSettings(), timeStep};
    }
};
