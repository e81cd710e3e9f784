// Stepping the breaking-off parts: 512 simple rigid bodies (a full model-chunk pool) moved and
// turned once, against the same step written with glm (angle-axis quaternion, mat3 rows).
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

#include "Collision/CN_SimpleRigidBody.h"
#include "Utility/UTL_Random.h"

namespace
{
// Compares two implementations of one integration step on identical starting bodies. Fill draws
// the spins, velocities and accelerations from a fixed seed and passes them to a callback, which
// stores them in that benchmark's own body type. Each timed pass then advances all bodies by one
// step, and the motion carries on from pass to pass without a reset.
constexpr int kBodies = 512;
constexpr float kStep = 1.0f / 30.0f;

struct GlmBody
{
    glm::mat3 axes{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 spin, velocity, acceleration;
};

// Both benchmarks reseed with the same value, so body i gets the same nine numbers in each. They
// are spin, velocity and acceleration, three apiece, and the array lives only for the duration of
// the callback.
template <typename Set>
void Fill(Set set)
{
    utlRandom random;
    utlRandom_Seed(&random, 15);
    for (int i = 0; i < kBodies; ++i)
    {
        // Braced initialisers are evaluated left to right, so the order of the random draws is
        // fixed. The upward velocity is never negative, and the acceleration is a constant 10
        // downwards.
        const float s[9] = {utlRandom_FloatRange(&random, -5, 5), utlRandom_FloatRange(&random, -5, 5),
                            utlRandom_FloatRange(&random, -5, 5), utlRandom_FloatRange(&random, -20, 20),
                            utlRandom_FloatRange(&random, 0, 20),  utlRandom_FloatRange(&random, -20, 20),
                            0.0f, -10.0f, 0.0f};
        set(i, s);
    }
}

void BM_ChunkStep_Tarnwing(benchmark::State& state)
{
    std::vector<cnSimpleRigidBody> bodies(kBodies);
    Fill([&](int i, const float* s) {
        bodies[size_t(i)].m_angularVelocity = maVector3D(s[0], s[1], s[2]);
        bodies[size_t(i)].m_velocity = maVector3D(s[3], s[4], s[5]);
        bodies[size_t(i)].m_acceleration = maVector3D(s[6], s[7], s[8]);
    });
    for (auto _ : state)
    {
        for (cnSimpleRigidBody& body : bodies)
            body.Update(kStep);
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_ChunkStep_Tarnwing);

void BM_ChunkStep_Glm(benchmark::State& state)
{
    std::vector<GlmBody> bodies(kBodies);
    Fill([&](int i, const float* s) {
        bodies[size_t(i)].spin = glm::vec3(s[0], s[1], s[2]);
        bodies[size_t(i)].velocity = glm::vec3(s[3], s[4], s[5]);
        bodies[size_t(i)].acceleration = glm::vec3(s[6], s[7], s[8]);
    });
    for (auto _ : state)
    {
        for (GlmBody& body : bodies)
        {
            // Velocity is updated before position, so the step already uses the new speed. A body
            // rising at 10 slows to about 9.67 and climbs about 0.32.
            body.velocity += body.acceleration * kStep;
            body.position += body.velocity * kStep;
            const glm::vec3 turn = body.spin * kStep;
            const float angle = glm::length(turn);
            // A body without spin would divide zero by zero here and fill its axes with NaN.
            if (angle > 0.0f)
                body.axes = glm::mat3_cast(glm::angleAxis(angle, turn / angle)) * body.axes;
        }
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBodies);
}
BENCHMARK(BM_ChunkStep_Glm);
}  // namespace

BENCHMARK_MAIN();
