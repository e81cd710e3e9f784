/*
 * Runs particle modules over small hand-filled groups and compares the resulting positions,
 * velocities and rates with values worked out by hand. The table tests build a module, set its
 * properties, call its update once per case and read the channels back from the same group. Two
 * further tests feed random buffers to the static range functions and to a plain scalar loop, then
 * compare the raw bytes. The last test uses no particle data and checks which class ids can be
 * created on an emitter that lacks a velocity module.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Particles/Modules/Motion/SL_ParticleModuleCollisionPlane.h"
#include "Particles/Modules/Motion/SL_ParticleModuleLineAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttraction.h"
#include "Particles/Modules/Motion/SL_ParticleModulePointAttractionOverTime.h"
#include "Particles/Modules/Motion/SL_ParticleModuleTileableVolume.h"
#include "../System/SL_EmitterTestSupport.h"
#include "Particles/System/SL_ParticleGroup.h"
#include "SL_ModuleTestSupport.h"

namespace
{
// A group of the channels with count particles at the given positions and velocities.
struct slTestFieldRun
{
    // The channel argument is a bit mask: 0x3 gives channels 0 and 1, 0x43 adds channel 6 and
    // 0x403 adds channel 10. Bits 0 and 1 must be in it, because the constructor writes position
    // and velocity for each particle it allocates. Other channels are left unwritten, so a test
    // that reads one has to fill it first or must not depend on its value.
    slTestFieldRun(uint32_t channels, std::initializer_list<maVector3D> positions, maVector3D velocity = {0, 0, 0})
    {
        group.Init(channels, 64);
        group.Allocate(uint32_t(positions.size()));
        uint32_t i = 0;
        for (const maVector3D& p : positions)
        {
            Vector(0, i) = p;
            // The index advances only here, after the position was written with the same index, so
            // both values land on one particle.
            Vector(1, i++) = velocity;
        }
    }
    // The cast is unchecked, so the channel must hold three floats per particle. Channel 6 is read
    // as single floats and is therefore fetched through GetElement directly.
    maVector3D& Vector(int32_t bit, uint32_t i) { return *static_cast<maVector3D*>(group.GetElement(bit, i)); }

    slParticleGroup group;
};

// The translation sits in row 3, the row that UpdateRange callers below also read as the emitter's
// position. The rotation part stays identity, so expected values shift by plain addition.
maMatrix4x4 slTest_Moved(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A tolerance of 0 demands equal values, which the tests use for channels that a module must leave
// alone. A NaN result fails at any tolerance, since no comparison with it holds.
void slTest_ExpectNear(const maVector3D& got, const maVector3D& want, float tolerance = 1e-6f)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

const maMatrix4x4 kIdentity = maMatrix4x4_Identity;
}  // namespace

// The velocity change is strength * dt / distance along the direction to the point. In the first
// case the particle is 2 away and dt is 0.1, so it gains 1 * 0.1 / 2 = 0.05 along +x. At 0.3 the
// squared distance 0.09 is under 0.1 and nothing is added. In the local case the point moves to x
// = 10, so a particle at 8 is again 2 away and gains the same 0.05.
TEST(SlParticleModulePointAttraction, PullsByInverseDistanceOutsideTheRadius)
{
    const struct
    {
        const char* name;
        uint32_t space;
        float strength;
        maVector3D point;
        maMatrix4x4 world;
        maVector3D position;
        maVector3D change;
    } cases[] = {
        {"world point", 1, 1.0f, {0, 0, 0}, kIdentity, {-2, 0, 0}, {0.05f, 0, 0}},
        {"within sqrt(0.1)", 1, 1.0f, {0, 0, 0}, kIdentity, {0.3f, 0, 0}, {0, 0, 0}},
        {"strength 0", 1, 0.0f, {0, 0, 0}, kIdentity, {-2, 0, 0}, {0, 0, 0}},
        {"negative strength pushes", 1, -1.0f, {0, 0, 0}, kIdentity, {-2, 0, 0}, {-0.05f, 0, 0}},
        {"negative strength at the point: no direction", 1, -1.0f, {1, 1, 1}, kIdentity, {1, 1, 1}, {0, 0, 0}},
        {"local point moves with the emitter", 0, 1.0f, {0, 0, 0}, slTest_Moved(10, 0, 0), {8, 0, 0}, {0.05f, 0, 0}},
        {"space 2 is world", 2, 1.0f, {0, 0, 0}, slTest_Moved(10, 0, 0), {-2, 0, 0}, {0.05f, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModulePointAttraction module;
        module.SetCoordinateSpace(c.space);
        module.SetStrength(c.strength);
        module.SetPoint(c.point);
        // The nonzero start velocity shows that the pull is added to what is there: the first case
        // must give (1.05, 2, 3), not (0.05, 0, 0).
        slTestFieldRun run(0x3, {c.position}, {1, 2, 3});
        // The two integers are the first particle and the count. This module is run without an
        // emitter instance and without a bounding box.
        module.Update(nullptr, &run.group, 0.1f, 0, 1, nullptr, c.world);
        slTest_ExpectNear(run.Vector(1, 0), maVector3D(1 + c.change.x, 2 + c.change.y, 3 + c.change.z));
        slTest_ExpectNear(run.Vector(0, 0), c.position, 0.0f);
    }
}

// Unlike the plain point attraction there is no falloff with distance: the change is strength
// times the unit direction, and dt enters only when the space counts as world.
TEST(SlParticleModulePointAttractionOverTime, PullsByTheCurvesOfEachAge)
{
    // A particle at the origin pulled towards (1, 1, 1) has the unit direction (1, 1, 1) /
    // sqrt(3), about 0.577 per axis.
    const float unit = 1.0f / std::sqrt(3.0f);
    slEvaluator<maVector3D> noY = slEvaluator<maVector3D>::Constant({1, 5, 1});
    // An unset component curve counts as 0, so the target becomes (1, 0, 1) and the constant 5
    // must not show up. With strength 2 and dt 0.5 the step has length 1, which gives 1 / sqrt(2)
    // on x and z.
    noY.y = slEvaluator<float>::Unset();
    const struct
    {
        const char* name;
        uint32_t space;
        slEvaluator<float> strength;
        slEvaluator<maVector3D> point;
        // The flag matters only for spaces other than 0 and 1. With space 2 and dt 0.5 the step
        // has length 0.5 when it is true and 1 when it is false.
        bool otherSpacesAreWorld;  // the update's reading (true) or the job's (false)
        float dt;
        maVector3D change;
    } cases[] = {
        {"defaults, emitter frame: a unit step whatever dt", 0, slEvaluator<float>::Constant(1.0f),
         slEvaluator<maVector3D>::Constant({1, 1, 1}), true, 0.1f, {unit, unit, unit}},
        {"emitter frame at dt 0.5", 0, slEvaluator<float>::Constant(1.0f), slEvaluator<maVector3D>::Constant({1, 1, 1}),
         true, 0.5f, {unit, unit, unit}},
        {"world: scaled by dt", 1, slEvaluator<float>::Constant(1.0f), slEvaluator<maVector3D>::Constant({1, 1, 1}),
         true, 0.5f, {0.5f * unit, 0.5f * unit, 0.5f * unit}},
        {"space 2 in the update is world", 2, slEvaluator<float>::Constant(1.0f),
         slEvaluator<maVector3D>::Constant({1, 1, 1}), true, 0.5f, {0.5f * unit, 0.5f * unit, 0.5f * unit}},
        {"space 2 in the job is not scaled", 2, slEvaluator<float>::Constant(1.0f),
         slEvaluator<maVector3D>::Constant({1, 1, 1}), false, 0.5f, {unit, unit, unit}},
        {"strength without points", 1, slEvaluator<float>::Unset(), slEvaluator<maVector3D>::Constant({1, 1, 1}), true,
         0.5f, {0, 0, 0}},
        {"point without y points", 1, slEvaluator<float>::Constant(2.0f), noY, true, 0.5f,
         {1.0f / std::sqrt(2.0f), 0, 1.0f / std::sqrt(2.0f)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModulePointAttractionOverTimeProperties props;
        props.SetDefaults();
        props.CoordinateSpace = c.space;
        props.StrengthOverTime = c.strength;
        props.PointOverTime = c.point;
        // Channel 6 supplies the ages and is never filled here. That is harmless for the expected
        // values because the curves are constant or unset and give the same result at any age.
        slTestFieldRun run(0x43, {{0, 0, 0}});
        slParticleModulePointAttractionOverTime::UpdateRange(props, kIdentity, &run.Vector(0, 0).x, &run.Vector(1, 0).x,
                                                             static_cast<const float*>(run.group.GetElement(6, 0)), 1,
                                                             c.dt, c.otherSpacesAreWorld);
        slTest_ExpectNear(run.Vector(1, 0), c.change);
    }
    // The module's own update: the point moves with the emitter; a particle on it is left alone.
    slParticleModulePointAttractionOverTime module;
    // With the emitter at x = 10 the module's default point lands on (11, 1, 1). The first
    // particle is exactly there and has no direction to be pulled in; the second is (1, 1, 1) away
    // and gets the full unit step although dt is 0.1.
    slTestFieldRun run(0x43, {{11, 1, 1}, {10, 0, 0}});
    module.Update(nullptr, &run.group, 0.1f, 0, 2, nullptr, slTest_Moved(10, 0, 0));
    slTest_ExpectNear(run.Vector(1, 0), {0, 0, 0});
    slTest_ExpectNear(run.Vector(1, 1), {unit, unit, unit});
}

// The change is strength * dt along the unit direction to the nearest point, whatever the
// distance: with dt 0.5 a particle 2 away and one 3 away both gain 0.5. Beyond an end the nearest
// point is clamped to that end, so a particle at x = 3 is pulled towards x = 1. A segment of zero
// length must act as a point and not divide by its length. With the emitter at y = 10, a particle
// at y = 9 is pulled up to the local segment but down to the world one.
TEST(SlParticleModuleLineAttraction, PullsTowardsTheNearestPointOfTheSegment)
{
    const struct
    {
        const char* name;
        uint32_t space;
        float strength;
        maVector3D start, end;
        maMatrix4x4 world;
        maVector3D position;
        maVector3D change;
    } cases[] = {
        {"above the middle", 0, 1.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {0, 2, 0}, {0, -0.5f, 0}},
        {"beyond the end", 0, 1.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {3, 0, 0}, {-0.5f, 0, 0}},
        {"beyond the start", 0, 1.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {-3, 0, 0}, {0.5f, 0, 0}},
        {"on the segment", 0, 1.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {0.5f, 0, 0}, {0, 0, 0}},
        {"start = end: a point", 0, 1.0f, {0, 0, 0}, {0, 0, 0}, kIdentity, {0, 0, 3}, {0, 0, -0.5f}},
        {"negative strength pushes", 0, -1.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {0, 2, 0}, {0, 0.5f, 0}},
        {"local segment moves with the emitter", 0, 1.0f, {-1, 0, 0}, {1, 0, 0}, slTest_Moved(0, 10, 0), {0, 9, 0},
         {0, 0.5f, 0}},
        {"world segment does not", 1, 1.0f, {-1, 0, 0}, {1, 0, 0}, slTest_Moved(0, 10, 0), {0, 9, 0}, {0, -0.5f, 0}},
        {"strength 0", 1, 0.0f, {-1, 0, 0}, {1, 0, 0}, kIdentity, {0, 9, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleLineAttraction module;
        module.SetCoordinateSpace(c.space);
        module.SetStrength(c.strength);
        module.SetLineStart(c.start);
        module.SetLineEnd(c.end);
        slTestFieldRun run(0x3, {c.position});
        module.Update(nullptr, &run.group, 0.5f, 0, 1, nullptr, c.world);
        slTest_ExpectNear(run.Vector(1, 0), c.change);
        slTest_ExpectNear(run.Vector(0, 0), c.position, 0.0f);
    }
}

// A particle with signed distance d <= 0 is moved by -d * n, and its velocity becomes (v - 2 (n .
// v) n) * bounciness. For the floor case d = -1 and n . v = -2, so y goes from -1 to 0 and (1, -2,
// 0) turns into (1, 2, 0). The direction of travel is not looked at, so a particle already on its
// way out is mirrored too. The normal is used at its given length: with (0, 2, 0), d is -2 and y
// ends at -1 + 4 = 3.
TEST(SlParticleModuleCollisionPlane, PutsParticlesBackAndMirrorsThem)
{
    // A box is three minimum coordinates followed by three maximum ones. The update does nothing
    // when the whole box lies behind the plane, as with a top at y = -5; a top at exactly y = 0
    // still lets the particles be tested.
    const float straddling[6] = {-10, -10, -10, 10, 10, 10};
    const float allBehind[6] = {-10, -10, -10, 10, -5, 10};
    const float cornerOnIt[6] = {-1, -3, -1, 1, 0, 1};
    const struct
    {
        const char* name;
        uint32_t space;
        maVector3D normal;
        float distance, bounciness;
        const float* box;
        maVector3D position, velocity;
        maVector3D endPosition, endVelocity;
    } cases[] = {
        {"behind the floor", 0, {0, 1, 0}, 0, 1, straddling, {0, -1, 0}, {1, -2, 0}, {0, 0, 0}, {1, 2, 0}},
        {"bounciness 0.5", 0, {0, 1, 0}, 0, 0.5f, straddling, {0, -1, 0}, {1, -2, 0}, {0, 0, 0}, {0.5f, 1, 0}},
        {"sliding on it halves its speed", 0, {0, 1, 0}, 0, 0.5f, straddling, {3, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}},
        {"behind but moving out is sent back in", 0, {0, 1, 0}, 0, 1, straddling, {0, -1, 0}, {0, 3, 0}, {0, 0, 0},
         {0, -3, 0}},
        {"world distance 5, in front", 1, {0, 1, 0}, 5, 1, straddling, {0, -4, 0}, {0, -1, 0}, {0, -4, 0}, {0, -1, 0}},
        {"world distance 5, behind", 1, {0, 1, 0}, 5, 1, straddling, {0, -6, 0}, {0, -1, 0}, {0, -5, 0}, {0, 1, 0}},
        {"local distance 5 is the plane y = 5", 0, {0, 1, 0}, 5, 1, straddling, {0, 4, 0}, {0, 0, 0}, {0, 5, 0}, {0, 0, 0}},
        {"normal of length 2", 1, {0, 2, 0}, 0, 1, straddling, {0, -1, 0}, {0, 0, 0}, {0, 3, 0}, {0, 0, 0}},
        {"box wholly behind: nothing", 0, {0, 1, 0}, 0, 1, allBehind, {0, -1, 0}, {1, -2, 0}, {0, -1, 0}, {1, -2, 0}},
        {"a box corner on it: tested", 0, {0, 1, 0}, 0, 1, cornerOnIt, {0, -1, 0}, {1, -2, 0}, {0, 0, 0}, {1, 2, 0}},
        {"bounciness 0 stops it", 0, {0, 1, 0}, 0, 0, straddling, {0, -1, 0}, {1, -2, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleCollisionPlane module;
        module.SetCoordinateSpace(c.space);
        module.SetPlaneNormal(c.normal);
        module.SetPlaneDistance(c.distance);
        module.SetBounciness(c.bounciness);
        slTestFieldRun run(0x3, {c.position}, c.velocity);
        module.Update(nullptr, &run.group, 0.1f, 0, 1, c.box, kIdentity);
        slTest_ExpectNear(run.Vector(0, 0), c.endPosition);
        slTest_ExpectNear(run.Vector(1, 0), c.endVelocity);
    }

    // The three-axis rate is scaled where the group has one.
    slParticleModuleCollisionPlane module;
    module.SetBounciness(0.5f);
    // Bit 10 of the mask adds the rate channel, which the table cases above run without. It is
    // scaled by the bounciness but not mirrored.
    slTestFieldRun run(0x403, {{0, -1, 0}}, {0, -1, 0});
    run.Vector(10, 0) = maVector3D(2, 4, 6);
    module.Update(nullptr, &run.group, 0.1f, 0, 1, straddling, kIdentity);
    slTest_ExpectNear(run.Vector(10, 0), {1, 2, 3}, 0.0f);

    // Plane forms: a space other than 0 and 1 is the plane as given for the update, the point
    // form (n . X = w) for the job; a turned and moved emitter carries the local plane.
    slParticleModuleCollisionPlaneProperties props;
    props.SetDefaults();
    // Distance 5 gives d = 5 when the plane is taken as given (n . X + 5 = 0) and d = -5 when it
    // is read as a point on the normal (n . X = 5).
    props.CoordinateSpace = 2;
    props.PlaneDistance = 5.0f;
    EXPECT_EQ(slParticleModuleCollisionPlane::MakePlane(props, kIdentity, slParticleModuleCollisionPlane::OtherSpacesAsGiven).d,
              5.0f);
    EXPECT_EQ(slParticleModuleCollisionPlane::MakePlane(props, kIdentity, slParticleModuleCollisionPlane::OtherSpacesAsPoint).d,
              -5.0f);
    props.CoordinateSpace = 0;
    // A quarter turn takes the local normal +y to -x, and the local point (0, 5, 0) to (-5, 3, 0).
    // Then n . X = 5 and d = -5. The shift of 3 along y runs within the turned plane and must not
    // change d.
    maMatrix4x4 turned = slTest_Moved(0, 3, 0);
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = 1.0f;
    turned.m[1][0] = -1.0f;
    turned.m[1][1] = 0.0f;
    const maPlane local = slParticleModuleCollisionPlane::MakePlane(props, turned, slParticleModuleCollisionPlane::OtherSpacesAsPoint);
    slTest_ExpectNear(local.normal, {-1, 0, 0}, 0.0f);
    EXPECT_EQ(local.d, -5.0f);  // the plane x = -5
}

// The emitter is the box's corner, not its centre, and the result is e + (d - floor(d / dim) *
// dim) with d = p - e. For x = 153 and e = 3, d is 150, one box is taken off and 53 remains. For y
// = -16 and e = 4, d is -20, floor gives -1 and the result is 84. A negative dimension puts the
// box on the other side of the corner: d = 30 with -100 gives -70, so x ends at -67.
TEST(SlParticleModuleTileableVolume, WrapsPositionsIntoTheBoxAtTheEmitter)
{
    const maVector3D e(3, 4, 5);
    // The nearest float under 3 gives a tiny negative d. Adding 100 to it rounds to exactly 100,
    // so the particle lands on 103, the far face itself, and not just inside it.
    const float below = std::nextafter(3.0f, -1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        maVector3D dimensions, position, expected;
    } cases[] = {
        {"over and under", {100, 100, 100}, {153, -16, 105}, {53, 84, 5}},
        {"whole boxes away", {100, 100, 100}, {203, -296, 5}, {3, 4, 5}},
        {"inside stays", {100, 100, 100}, {50, 60, 70}, {50, 60, 70}},
        {"just below the corner lands on its far side", {100, 100, 100}, {below, 4, 5}, {103, 4, 5}},
        {"a negative dimension", {-100, 100, 100}, {33, 4, 5}, {-67, 4, 5}},
        {"dimensions 0, infinite and not a number stay unwrapped",
         {0, inf, std::numeric_limits<float>::quiet_NaN()}, {500, -600, 700}, {500, -600, 700}},
        {"one axis unwrapped, the others wrapped", {0, 100, 10}, {500, 104.5f, 18}, {500, 4.5f, 8}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        slParticleModuleTileableVolume module;
        module.SetVolumeDimensions(c.dimensions);
        // Five equal particles cover one step of four and one left over, so both paths have to
        // give the same result.
        slTestFieldRun run(0x3, {c.position, c.position, c.position, c.position, c.position}, {7, 8, 9});
        module.Update(nullptr, &run.group, 0.1f, 0, 5, nullptr, slTest_Moved(e.x, e.y, e.z));
        for (uint32_t i = 0; i < 5; ++i)
        {
            slTest_ExpectNear(run.Vector(0, i), c.expected, 1e-5f);
            slTest_ExpectNear(run.Vector(1, i), {7, 8, 9}, 0.0f);
        }
    }
    // The emitter moves +30 along x: a particle 10 in front of the old corner goes one box on.
    slParticleModuleTileableVolume module;
    slTestFieldRun run(0x3, {{10, 5, 5}});
    module.Update(nullptr, &run.group, 0.1f, 0, 1, nullptr, slTest_Moved(0, 0, 0));
    module.Update(nullptr, &run.group, 0.1f, 0, 1, nullptr, slTest_Moved(30, 0, 0));
    slTest_ExpectNear(run.Vector(0, 0), {110, 5, 5}, 0.0f);
}

// Four particles a step in SSE2 give the bits of a plain loop with floor, negative, huge and
// non-finite coordinates, every count to 70 and unaligned starts.
TEST(SlParticleModuleTileableVolume, BatchEqualsAPlainLoop)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    // Among these, 3e9 is beyond the range of a 32-bit integer, which a floor done through integer
    // conversion has to handle, and -1e-40 is so small that only its sign makes floor give -1.
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.0f,
                              0.0f, 3e9f, -3e9f, 1e-40f, -1e-40f};
    slParticleModuleTileableVolumeProperties props;
    props.VolumeDimensions = maVector3D(100.0f, -7.5f, 0.0f);
    // The large z offset belongs to the axis with dimension 0. Subtracting it and adding it back
    // would lose low bits, so the comparison fails if that axis is touched at all.
    const maMatrix4x4 world = slTest_Moved(3.5f, -2.0f, 1e7f);
    // At most 2 + 70 of the 80 particles are in range. The rest, and those before the start, stay
    // in the comparison and reveal writes outside the range.
    std::vector<float> positions(3 * 80);
    for (uint32_t start = 0; start < 3; ++start)
        for (uint32_t count = 0; count <= 70; ++count)
        {
            for (float& f : positions)
                f = random() % 9 == 0 ? specials[random() % 8] : value(random);
            std::vector<float> expected = positions;
            for (uint32_t k = 0; k < 3 * count; ++k)
            {
                const uint32_t axis = k % 3;
                const float dim = axis == 0 ? 100.0f : axis == 1 ? -7.5f : 0.0f;
                if (dim == 0.0f)
                    continue;
                float& p = expected[3 * start + k];
                const float d = p - world.m[3][axis];
                // The order of these operations is part of the expected result. A rearranged
                // formula that is equal on paper can round differently and break the byte
                // comparison.
                p = world.m[3][axis] + (d - std::floor(d / dim) * dim);
            }
            slParticleModuleTileableVolume::UpdateRange(props, world, positions.data() + 3 * start, count);
            // Comparing bytes lets an untouched NaN match itself, which == would not, and tells -0
            // from 0.
            ASSERT_EQ(std::memcmp(expected.data(), positions.data(), positions.size() * 4), 0) << count;
        }
}

// Four plane tests a step: the same bits as a plain loop, whichever particle of a block touches
// the plane, with NaN and infinite coordinates, every count to 70 and unaligned starts.
TEST(SlParticleModuleCollisionPlane, BatchEqualsAPlainLoop)
{
    std::mt19937 random(91);
    // Most of this range lies in front of the plane, so hits are sparse and blocks of four with no
    // hit, or with hits in varying places, both turn up.
    std::uniform_real_distribution<float> value(-3.0f, 40.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -0.0f, 0.0f};
    const maPlane plane = {maVector3D(0.3f, 0.9f, -0.2f), -1.5f};
    std::vector<float> positions(3 * 80), velocities(3 * 80), rates(3 * 80);
    for (uint32_t start = 0; start < 3; ++start)
        for (uint32_t count = 0; count <= 70; ++count)
        {
            for (std::vector<float>* channel : {&positions, &velocities, &rates})
                for (float& f : *channel)
                    f = random() % 13 == 0 ? specials[random() % 5] : value(random);
            std::vector<float> p = positions, v = velocities, r = rates;
            const maVector3D& n = plane.normal;
            for (uint32_t i = start; i < start + count; ++i)
            {
                const float d = n.x * p[3 * i] + n.y * p[3 * i + 1] + n.z * p[3 * i + 2] + plane.d;
                // The negated test also skips a NaN distance. Writing it as d > 0 would let such a
                // particle through and alter its channels.
                if (!(d <= 0.0f))
                    continue;
                // This dot product is taken before the loop below overwrites the velocity.
                // Computing it per axis would mix old and new components.
                const float dv = n.x * v[3 * i] + n.y * v[3 * i + 1] + n.z * v[3 * i + 2];
                for (uint32_t k = 0; k < 3; ++k)
                {
                    const float nk = (&n.x)[k];
                    p[3 * i + k] = p[3 * i + k] - d * nk;
                    v[3 * i + k] = (v[3 * i + k] - (dv + dv) * nk) * 0.7f;
                    r[3 * i + k] = r[3 * i + k] * 0.7f;
                }
            }
            slParticleModuleCollisionPlane::UpdateRange(plane, 0.7f, positions.data() + 3 * start,
                                                        velocities.data() + 3 * start, rates.data() + 3 * start, count);
            ASSERT_EQ(std::memcmp(p.data(), positions.data(), p.size() * 4), 0) << count;
            ASSERT_EQ(std::memcmp(v.data(), velocities.data(), v.size() * 4), 0) << count;
            ASSERT_EQ(std::memcmp(r.data(), rates.data(), r.size() * 4), 0) << count;
        }
}

// The classes that change velocities need a velocity module on their emitter.
TEST(SlParticleModuleFields, RefusedWithoutAVelocityModule)
{
    slTestEmitterFactories factories;
    for (const uint32_t id : {18u, 19u, 20u, 21u, 9u, 10u, 11u, 27u})
    {
        SCOPED_TRACE(id);
        auto without = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {});
        EXPECT_EQ(slCreateParticleModuleByClassID(without.get(), id), nullptr);
        auto with = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {7});
        // Confirms that module 7 really was added, so that the successful creation below can be
        // put down to it.
        ASSERT_EQ(with->GetModuleCount(), 1);
        EXPECT_NE(slCreateParticleModuleByClassID(with.get(), id), nullptr);
    }
    auto any = slTest_MakeEmitter(slParticleDataType_Sprite, 8, {});
    // Class 28 is the counterexample: it is created on an emitter with no modules at all.
    EXPECT_NE(slCreateParticleModuleByClassID(any.get(), 28), nullptr);
}
