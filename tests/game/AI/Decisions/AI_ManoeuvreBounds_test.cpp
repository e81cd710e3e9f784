// Every manoeuvre flown on the flight model from awkward starts ends: through its own exit, or
// through the logged bound on the time it may spend seeking an attitude it cannot reach.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AI/Decisions/AI_Action.h"
#include "AI/Decisions/AI_ManoeuvreActions.h"
#include "AI/Decisions/AI_Objective.h"
#include "AI_FlightTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
struct Start
{
    const char* name;
    float pitch;   // nose-up radians
    float bank;    // right wing down radians
    float speed;
    float height;
};

// Vertical both ways, inverted, stalled and low over the ground.
const Start k_starts[] = {
    {"level", 0.0f, 0.0f, 100.0f, 1500.0f},
    {"vertical dive", -0.5f * maPi, 0.0f, 120.0f, 2500.0f},
    {"vertical climb", 0.5f * maPi, 0.0f, 60.0f, 1500.0f},
    {"inverted", 0.0f, maPi, 100.0f, 1500.0f},
    {"stalled", 0.3f, 0.4f, 10.0f, 1500.0f},
    {"near the ground", -0.4f, 0.3f, 110.0f, 40.0f},
};

struct Manoeuvre
{
    const char* name;
    void (*init)(aiAction&);
};

const Manoeuvre k_manoeuvres[] = {
    {"LevelTurn", [](aiAction& a) { aiAction_LevelTurn_Init(a, 0, 1.0f, 1.0f, 2.0f, 100.0f); }},
    {"SidewaysDive", [](aiAction& a) { aiAction_SidewaysDive_Init(a, -0.5f, 100.0f, 1.0f, 1.0f, true, 2.0f, 0.25f); }},
    {"UpsideDownDive", [](aiAction& a) { aiAction_UpsideDownDive_Init(a, 0.0f, 100.0f, 1.0f, false, 2.0f, 0.25f); }},
    {"Climb", [](aiAction& a) { aiAction_Climb_Init(a, 0.5f, 2.0f, 0.25f, 100.0f); }},
    {"Dive", [](aiAction& a) { aiAction_Dive_Init(a, 0.5f, 100.0f, 2.0f, 1.0f); }},
    {"LevelOut", [](aiAction& a) { aiAction_LevelOut_Init(a, 1.0f, 100.0f); }},
    {"LevelOutInverted", [](aiAction& a) { aiAction_LevelOut_InitInverted(a, 1.0f, 100.0f); }},
    {"Roll", [](aiAction& a) { aiAction_Roll_Init(a, 1.0f, 0.0f, true, 100.0f, 0.0f); }},
    {"Loop", [](aiAction& a) { aiAction_Loop_Init(a, 100.0f, 1.0f, 0.25f); }},
    {"Immelman", [](aiAction& a) { aiAction_Immelman_Init(a, 1.0f, 1.0f, 100.0f, true, 0.25f); }},
};

class aiManoeuvreBounds : public aiFlightTest
{
protected:
    // Flies the action from the start until it ends: the seconds it took, or -1 when it was still
    // running after the given time.
    float Fly(aiAction& action, const Start& start, float limit)
    {
        aiFlightPhysics physics = Aircraft(start.speed);
        const maQuaternion pitchTurn(std::cos(-0.5f * start.pitch), std::sin(-0.5f * start.pitch), 0.0f, 0.0f);
        const maQuaternion bankTurn(std::cos(-0.5f * start.bank), 0.0f, 0.0f, std::sin(-0.5f * start.bank));
        maQuaternion_Multiply(&physics.m_common.m_trajectory.m_orientation, pitchTurn, bankTurn);
        physics.m_common.m_trajectory.m_position.y = start.height;
        aiAvoidanceData ground = {};
        aiFlightControls controls = Controls();
        const float dt = 1.0f / 30.0f;
        for (int32_t step = 0; float(step) * dt < limit; ++step)
        {
            // A fresh pipe each step: the actions post their trail marks.
            m_scope = std::make_unique<ivInvokeScope>();
            m_scope->Bind(ivInvokeTarget_EntityManager, {m_pipe.data(), uint32_t(m_pipe.size()) - 4});
            const maVector3D& position = physics.m_common.m_trajectory.m_position;
            ground.groundHeight = 0.0f;
            ground.secondHeight = 0.0f;
            ground.heightAboveGround = position.y;
            aiFlightControls_Reset(controls);
            const aiActionContext context = {7, &physics, &m_row, &ground, &controls, aiControlSettings(), dt};
            if (aiAction_Update(action, context) != 0)
                return float(step) * dt;
            aiFlightPhysics_Integrate(physics, &ground, controls, dt, Environment());
            const aiPhysicsState& pose = physics.m_common.m_trajectory;
            if (!Finite(pose.m_position) || !Finite(pose.m_orientation))
                return -2.0f;
        }
        return -1.0f;
    }
};
} // namespace

TEST_F(aiManoeuvreBounds, EveryManoeuvreEndsFromEveryAwkwardStart)
{
    // The seek bound (20 s) plus the longest timed phase (2 s) and its start delay.
    const float limit = 25.0f;
    for (const Manoeuvre& m : k_manoeuvres)
    {
        for (const Start& start : k_starts)
        {
            aiAction action = {};
            m.init(action);
            twLogCapture log;
            const float took = Fly(action, start, limit);
            EXPECT_GE(took, 0.0f) << m.name << " from " << start.name;
            // Past the bound, the manoeuvre says why it ended.
            if (took > 20.0f)
            {
                EXPECT_NE(log.Text().find("without reaching its attitude"), std::string::npos)
                    << m.name << " from " << start.name;
            }
        }
    }
}

TEST_F(aiManoeuvreBounds, AnImmelmanEnteredInAVerticalDivePullsAtOnce)
{
    aiAction action = {};
    aiAction_Immelman_Init(action, 1.0f, 1.0f, 100.0f, true, 0.0f);
    aiFlightPhysics physics = Aircraft(120.0f);
    const float pitch = -0.5f * maPi;
    physics.m_common.m_trajectory.m_orientation =
        maQuaternion(std::cos(-0.5f * pitch), std::sin(-0.5f * pitch), 0.0f, 0.0f);
    aiAvoidanceData ground = {};
    ground.heightAboveGround = 1000.0f;
    aiFlightControls controls = Controls();
    const aiActionContext context = {7, &physics, &m_row, &ground, &controls, aiControlSettings(), 1.0f / 30.0f};
    EXPECT_EQ(aiAction_Update(action, context), 0);
    EXPECT_EQ(action.As<aiAction_Immelman>().m_phase, 1);
}
