/*
 * Checks how an slEffectHandle keeps one effect running in an slEffectSystem: a start takes an
 * instance and a reference, SetMatrix moves both, and a stop or the destructor gives them back.
 * The reference goes at once, while the instance is looked for only after a further frame. The
 * fixture steps those frames by hand, and the last test builds its own system so that it can die
 * before the handle.
 */
#include <gtest/gtest.h>

#include "SL_EffectHandle.h"
#include "SL_EffectTestSupport.h"

namespace
{
class EffectHandleTest : public ::testing::Test
{
protected:
    // Prototypes outlive the system that runs them.
    std::unique_ptr<slEffectPrototype> trailPrototype = slTest_MakePrototype("trail", {{0.5f, 0.0f, 0.5f, 0}});
    const slEffectPrototype& trail = *trailPrototype;
    // Declared after the prototype, so it is destroyed first. It has room for two running effects,
    // which the failing third start relies on.
    slEffectSystem system{slEffectSystemSettings{1u << 20, 4, 2, 2}};

    maMatrix4x4 At(float x, float y, float z)
    {
        maMatrix4x4 m = maMatrix4x4_Identity;
        // The translation is in the last row, so At(1, 2, 3) puts y = 2 in m[3][1].
        m.m[3][0] = x;
        m.m[3][1] = y;
        m.m[3][2] = z;
        return m;
    }
    // One frame of the effect runtime.
    void Frame(float dt) { slTest_Frame(system, dt); }
};

TEST_F(EffectHandleTest, StartHoldsTheInstanceAndMovesItWithTheMatrix)
{
    slEffectHandle handle;
    ASSERT_TRUE(handle.Start(&system, &trail, At(1, 2, 3)));
    ASSERT_TRUE(handle.IsRunning());
    EXPECT_EQ(1u, system.GetInstanceCount());
    EXPECT_EQ(1u, system.GetReferenceCount());
    EXPECT_EQ(2, handle.GetInstance()->useCount);  // the handle's hold and its reference's
    EXPECT_EQ(2.0f, handle.GetInstance()->GetPosition()[1]);

    handle.SetMatrix(At(4, 5, 6));
    EXPECT_EQ(6.0f, handle.GetInstance()->GetPosition()[2]);
    EXPECT_EQ(4.0f, handle.GetReference()->matrix.m[3][0]);
    EXPECT_EQ(handle.GetInstance(), handle.GetReference()->instance);

    // Held past its duration, the instance is not freed under the handle.
    Frame(1.0f);
    // Now 2 s have passed against a 0.5 s component and window, so only the hold keeps the
    // instance.
    Frame(1.0f);
    EXPECT_EQ(1u, system.GetInstanceCount());

    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(0u, system.GetReferenceCount());
    Frame(0.1f);
    EXPECT_EQ(0u, system.GetInstanceCount());
}

TEST_F(EffectHandleTest, StartFailsWithoutSystemPrototypeOrRoom)
{
    slEffectHandle handle;
    EXPECT_FALSE(handle.Start(nullptr, &trail, maMatrix4x4_Identity));
    EXPECT_FALSE(handle.Start(&system, nullptr, maMatrix4x4_Identity));
    slEffectHandle a, b;
    ASSERT_TRUE(a.Start(&system, &trail, maMatrix4x4_Identity));
    ASSERT_TRUE(b.Start(&system, &trail, maMatrix4x4_Identity));
    // a and b fill the system, so this start fails and must leave the handle empty.
    EXPECT_FALSE(handle.Start(&system, &trail, maMatrix4x4_Identity));
    EXPECT_FALSE(handle.IsRunning());
    handle.SetMatrix(At(1, 1, 1));  // nothing running: no effect
    handle.Stop();
}

TEST_F(EffectHandleTest, RestartReplacesTheRunningInstance)
{
    slEffectHandle handle;
    ASSERT_TRUE(handle.Start(&system, &trail, maMatrix4x4_Identity));
    slEffectInstance* first = handle.GetInstance();
    ASSERT_TRUE(handle.Start(&system, &trail, maMatrix4x4_Identity));
    EXPECT_NE(nullptr, handle.GetInstance());
    // Getting the same instance back yields 1 and fails the test; otherwise the replaced one must
    // have no holds left. It is read before any frame can reclaim it.
    EXPECT_EQ(0, first == handle.GetInstance() ? 1 : first->useCount);
    EXPECT_EQ(1u, system.GetReferenceCount());
}

TEST_F(EffectHandleTest, HandleOutlivingDestroyAllLetsGoWithoutTouchingTheSystem)
{
    slEffectHandle handle;
    ASSERT_TRUE(handle.Start(&system, &trail, maMatrix4x4_Identity));
    system.DestroyAll();
    // DestroyAll has already taken the instance, so Stop has nothing to give back to the living
    // system.
    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(0u, system.GetInstanceCount());
}

TEST_F(EffectHandleTest, DestructorStops)
{
    {
        slEffectHandle handle;
        ASSERT_TRUE(handle.Start(&system, &trail, maMatrix4x4_Identity));
    }
    EXPECT_EQ(0u, system.GetReferenceCount());
    Frame(0.1f);
    EXPECT_EQ(0u, system.GetInstanceCount());
}
}  // namespace

namespace
{
TEST(EffectHandle, HandleOutlivingItsSystemOnlyForgets)
{
    std::unique_ptr<slEffectPrototype> trail = slTest_MakePrototype("trail", {{0.5f, 0.0f, 0.5f, 0}});
    slEffectHandle handle;
    {
        // The inner scope ends the system while the handle still runs; the prototype, made
        // outside, outlives both.
        slEffectSystem system{slEffectSystemSettings{1u << 20, 4, 2, 2}};
        ASSERT_TRUE(handle.Start(&system, trail.get(), maMatrix4x4_Identity));
    }
    handle.Stop();
    EXPECT_FALSE(handle.IsRunning());
}
}  // namespace
