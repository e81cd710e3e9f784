/*
 * Checks collision shapes one at a time, then in pairs. The first tests build shapes from
 * descriptors and compare radius, inertia, bounds and support points with hand-worked values. The
 * pair tests place two actors and run a pair function directly, through phyCollideShapes or
 * through Collide, then read the contacts appended to the fixture's buffer. Pair registrations and
 * drop counts live outside the fixture, so it sets them up around each test. Expected contact
 * normals between boxes point from shapeB towards shapeA.
 */
#include "Debugging/CR_Debug.h"
#include "PHY_TestSupport.h"
#include "TW_TestSupport.h"

#include <cstdarg>
#include <cstring>
#include <random>
#include <string>

namespace
{
class ShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Needed before each test, since one test leaves its own stub registered for pair (0, 0)
        // and later box tests go through that table.
        phyRegisterShapeTests();
        // Drop counts and the once-per-run warning outlive a test; the full-buffer test counts
        // both exactly and needs a fresh start.
        phyDrops_ResetForRun();
    }
    void TearDown() override { phyDrops_ResetForRun(); }
    // GoogleTest builds a new fixture per test, so this starts fresh. Within a test contacts pile
    // up until Clear, which is why later checks read contacts[1], [2] and so on.
    phyContactBuffer m_buffer;
};

TEST_F(ShapeTest, DescriptorTypesMakeTheirKindsAndNothingElse)
{
    struct Case
    {
        int32_t type;
        int32_t kind;
        const char* rtti;
    };
    // Types 4 and -1 sit just outside the valid range on either side. A null rtti marks a row
    // where creation must return null, and its kind is then not read.
    const Case cases[] = {{0, 0, "phyShapeBoxSimple"}, {1, 1, "phyShapeSphere"}, {2, 2, "phyShapePlane"},
                          {3, 3, "phyShapeCylinder"}, {4, -1, nullptr}, {-1, -1, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        std::unique_ptr<phyShape> shape(phyShape_CreateFromDescriptor(phyShape::Descriptor(c.type, maMatrix4x4_Identity)));
        if (c.rtti == nullptr)
        {
            EXPECT_EQ(shape, nullptr);
            continue;
        }
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetShapeType(), c.kind);
        EXPECT_STREQ(shape->GetType()->GetName(), c.rtti);
        EXPECT_TRUE(shape->GetType()->IsDerivedFrom(&phyShape::s_rtti));
        // A shape straight from the factory has no owner and a zero radius; the actor-built shapes
        // in the next test have real radii.
        EXPECT_EQ(shape->owner, nullptr);
        EXPECT_EQ(shape->boundingRadius, 0.0f);
        EXPECT_EQ(shape->AsBox() != nullptr, c.kind == 0);
        EXPECT_EQ(shape->AsSphere() != nullptr, c.kind == 1);
        EXPECT_EQ(shape->AsPlane() != nullptr, c.kind == 2);
        EXPECT_EQ(shape->AsCylinder() != nullptr, c.kind == 3);
    }
}

TEST_F(ShapeTest, RadiiInertiaAndBounds)
{
    auto box = phyTest_MakeBox(maVector3D(2, 4, 6), maVector3D(0, 0, 0));
    // Extents are full side lengths, so the half sizes are 1, 2, 3 and the radius is sqrt(1 + 4 +
    // 9).
    EXPECT_FLOAT_EQ(box->shape->boundingRadius, std::sqrt(14.0f));
    // One value serves all three axes. Solid-box moments for mass 12 would be 52, 40 and 20, and
    // the result equals the smallest.
    PHY_EXPECT_VEC(box->shape->GetInertia(12.0f), 20.0f, 20.0f, 20.0f, 1e-5f);

    phyShapeSphere::Descriptor sphere;
    sphere.radius = 2.0f;
    auto ball = phyTest_MakeActor(sphere, maVector3D(1, 2, 3));
    // 2/5 * mass * radius squared: 0.4 * 5 * 4 = 8.
    PHY_EXPECT_VEC(ball->shape->GetInertia(5.0f), 8.0f, 8.0f, 8.0f, 1e-5f);
    maVector3D min, max;
    ball->shape->GetWorldBounds(&min, &max);
    PHY_EXPECT_VEC(min, -1.0f, 0.0f, 1.0f, 1e-6f);
    PHY_EXPECT_VEC(max, 3.0f, 4.0f, 5.0f, 1e-6f);

    phyShapePlane::Descriptor plane;
    plane.normal = maVector3D(0, 1, 0);
    auto ground = phyTest_MakeActor(plane, maVector3D(0, 0, 0));
    PHY_EXPECT_VEC(ground->shape->GetInertia(7.0f), 0.0f, 0.0f, 0.0f, 0.0f);
    ground->shape->GetWorldBounds(&min, &max);
    PHY_EXPECT_VEC(min, -1e7f, -1e7f, -1e7f, 0.0f);
    PHY_EXPECT_VEC(max, 1e7f, 1e7f, 1e7f, 0.0f);
    EXPECT_EQ(ground->shape->boundingRadius, 1e7f);

    phyShapeCylinder::Descriptor cylinder;
    cylinder.radius = 1.0f;
    cylinder.height = 4.0f;
    auto rod = phyTest_MakeActor(cylinder, maVector3D(0, 0, 0));
    // 17 is mass / 12 * (radius squared + height squared) = 1 * (1 + 16), used on every axis. A
    // solid cylinder would give 19 across and 6 along its length.
    PHY_EXPECT_VEC(rod->shape->GetInertia(12.0f), 17.0f, 17.0f, 17.0f, 1e-5f);
    // The bound reaches the capsule's end caps.
    EXPECT_FLOAT_EQ(rod->shape->boundingRadius, 3.0f);
}

TEST_F(ShapeTest, TurnedBoxBoundsUseAbsoluteRotationRows)
{
    const float hx = 1.0f, hz = 3.0f;
    auto box = phyTest_MakeBox(maVector3D(2 * hx, 2, 2 * hz), maVector3D(10, 0, 0), phyTest_AboutY(maPi / 4));
    maVector3D min, max;
    box->shape->GetWorldBounds(&min, &max);
    // At 45 degrees both half sizes add up along x and z: (1 + 3) / sqrt(2), about 2.83. Summing
    // signed rotation terms instead would let them partly cancel on one axis.
    const float half = (hx + hz) / std::sqrt(2.0f);
    PHY_EXPECT_VEC(min, 10 - half, -1.0f, -half, 1e-5f);
    PHY_EXPECT_VEC(max, 10 + half, 1.0f, half, 1e-5f);
}

TEST_F(ShapeTest, SupportPointIgnoresNearlyPerpendicularAxes)
{
    auto box = phyTest_MakeBox(maVector3D(2, 4, 6), maVector3D(5, 0, 0));
    // Components of 0.0009 count as zero and add no half size, so the answer is the centre of the
    // +x face, not a corner.
    PHY_EXPECT_VEC(box->shape->AsBox()->GetSupportPoint(maVector3D(1, 0.0009f, -0.0009f)), 6.0f, 0.0f, 0.0f, 1e-6f);
    // In world space: 5 - 1 = 4, 0 + 2 = 2, 0 - 3 = -3.
    PHY_EXPECT_VEC(box->shape->AsBox()->GetSupportPoint(maVector3D(-1, 0.5f, -0.5f)), 4.0f, 2.0f, -3.0f, 1e-6f);
    maVector3D corners[8];
    box->shape->AsBox()->GetCorners(corners);
    // Corners are in local space, as the actor's x of 5 does not appear. The checked indices fit a
    // binary count: bit 0 flips z, bit 1 flips y, bit 2 flips x.
    PHY_EXPECT_VEC(corners[0], 1, 2, 3, 0);
    PHY_EXPECT_VEC(corners[1], 1, 2, -3, 0);
    PHY_EXPECT_VEC(corners[3], 1, -2, -3, 0);
    PHY_EXPECT_VEC(corners[7], -1, -2, -3, 0);
}

struct FatalRecord
{
    std::string text;
};
// Keeps the raw format string without expanding its arguments, then returns, so the code that
// raised the error carries on to its fallback.
void ShapeRecordFatal(const char* format, va_list, void* user) { static_cast<FatalRecord*>(user)->text = format; }

TEST_F(ShapeTest, BaseLocalTransformIsFatalAndFallsBackToIdentity)
{
    class Bare : public phyShape
    {
    };
    Bare bare;
    FatalRecord record;
    crDebug_SetFatalErrorHandler(ShapeRecordFatal, &record);
    const maMatrix4x4 m = bare.GetLocalTransform();
    // The handler holds a pointer to the local record, so it must be removed before record goes
    // out of scope.
    crDebug_SetFatalErrorHandler(nullptr, nullptr);
    EXPECT_EQ(record.text, "Not implemented");
    EXPECT_EQ(std::memcmp(&m, &maMatrix4x4_Identity, sizeof(m)), 0);
    EXPECT_EQ(bare.GetShapeType(), phyShapeType_Count);
}

// ---------------------------------------------------------------------------
// Pair tests

TEST_F(ShapeTest, BoxesOverlappingOnXGiveOneFaceContact)
{
    auto a = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0, 0, 0));
    auto b = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(1.9f, 0, 0));
    ASSERT_TRUE(phyTest_BoxBox(a->shape, b->shape, &m_buffer));
    ASSERT_EQ(m_buffer.count, 1u);
    const phyContact& c = m_buffer.contacts[0];
    EXPECT_EQ(c.shapeA, a->shape);
    EXPECT_EQ(c.shapeB, b->shape);
    // A lies on the -x side of B, so the normal towards A is -x.
    PHY_EXPECT_VEC(c.normal, -1.0f, 0.0f, 0.0f, 1e-6f);
    EXPECT_NEAR(c.depth, 0.1f, 1e-5f);
    // Midway between A's +x face (x = 1) and B's -x face (x = 0.9).
    PHY_EXPECT_VEC(c.point, 0.95f, 0.0f, 0.0f, 1e-5f);
}

TEST_F(ShapeTest, EqualKindsRunSwappedThroughTheTable)
{
    auto a = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0, 0, 0));
    auto b = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(1.9f, 0, 0));
    ASSERT_TRUE(a->shape->Collide(b->shape, &m_buffer));
    ASSERT_EQ(m_buffer.count, 1u);
    // Same boxes as the previous test, but Collide hands an equal pair over in reverse order.
    // shapeA is now b, and the normal flips with it.
    EXPECT_EQ(m_buffer.contacts[0].shapeA, b->shape);
    EXPECT_EQ(m_buffer.contacts[0].shapeB, a->shape);
    PHY_EXPECT_VEC(m_buffer.contacts[0].normal, 1.0f, 0.0f, 0.0f, 1e-6f);
}

// The pair function is a plain function without a context argument, so the count has to live out
// here and be zeroed by the test.
int s_pairCalls = 0;
bool CountingPair(phyShape*, phyShape*, phyContactBuffer*)
{
    ++s_pairCalls;
    return true;
}

TEST_F(ShapeTest, BoundingSpheresTouchingExactlyNeverReachThePairTest)
{
    phyRegisterPairTest(0, 0, CountingPair);
    // With only one non-zero side the radius is exactly 1, so at distance 2 the spheres just touch
    // and a strict comparison rejects them.
    auto a = phyTest_MakeBox(maVector3D(2, 0, 0), maVector3D(0, 0, 0));  // radius 1
    auto b = phyTest_MakeBox(maVector3D(2, 0, 0), maVector3D(2, 0, 0));
    s_pairCalls = 0;
    EXPECT_FALSE(a->shape->Collide(b->shape, &m_buffer));
    EXPECT_EQ(s_pairCalls, 0);
    b->body.position = maVector3D(1.999f, 0, 0);
    // Writing the position is not enough; tests that move a body rebuild its world matrix before
    // colliding again.
    b->body.UpdateWorldMatrix();
    EXPECT_TRUE(a->shape->Collide(b->shape, &m_buffer));
    EXPECT_EQ(s_pairCalls, 1);
    // A shape without an actor never collides.
    std::unique_ptr<phyShape> loose(phyShape_CreateFromDescriptor(phyShapeBox::Descriptor()));
    EXPECT_FALSE(loose->Collide(a->shape, &m_buffer));
    EXPECT_FALSE(a->shape->Collide(loose.get(), &m_buffer));
    EXPECT_EQ(s_pairCalls, 1);
}

TEST_F(ShapeTest, ThinBoxHitByKinematicBoxTakesItsVelocityAsNormal)
{
    // The longest side is 20.5 times the shortest, just past the thin limit. The boxes overlap by
    // 0.5 + 1 - 1.4 = 0.1 in y.
    auto thin = phyTest_MakeBox(maVector3D(20.5f, 1, 1), maVector3D(0, 0, 0));
    auto mover = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0, 1.4f, 0));
    mover->body.properties.flags = phyActorFlags_Kinematic;
    mover->body.linearVelocity = maVector3D(3, -4, 0);
    ASSERT_TRUE(phyTest_BoxBox(thin->shape, mover->shape, &m_buffer));
    // The velocity (3, -4, 0) divided by its length 5, in place of the usual face normal (0, -1,
    // 0).
    PHY_EXPECT_VEC(m_buffer.contacts[0].normal, 0.6f, -0.8f, 0.0f, 1e-6f);

    // A zero velocity has no direction, so the normal falls back to the overlap axis.
    mover->body.linearVelocity = maVector3D(0, 0, 0);
    ASSERT_TRUE(phyTest_BoxBox(thin->shape, mover->shape, &m_buffer));
    PHY_EXPECT_VEC(m_buffer.contacts[1].normal, 0.0f, -1.0f, 0.0f, 1e-6f);

    // 20 : 1 is not thin.
    auto plank = phyTest_MakeBox(maVector3D(20, 1, 1), maVector3D(0, 0, 0));
    mover->body.linearVelocity = maVector3D(3, -4, 0);
    ASSERT_TRUE(phyTest_BoxBox(plank->shape, mover->shape, &m_buffer));
    PHY_EXPECT_VEC(m_buffer.contacts[2].normal, 0.0f, -1.0f, 0.0f, 1e-6f);
}

TEST_F(ShapeTest, OtherPairsOfTheTable)
{
    auto box = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0, 0.995f, 0));
    phyShapeCylinder::Descriptor cylinder;
    cylinder.radius = 1.0f;
    cylinder.height = 4.0f;
    auto rod = phyTest_MakeActor(cylinder, maVector3D(0, 0, 0));
    // These two overlap, yet the box and cylinder pair yields no contact in either order.
    EXPECT_FALSE(phyCollideShapes(box->shape, rod->shape, &m_buffer));
    EXPECT_FALSE(phyCollideShapes(rod->shape, box->shape, &m_buffer));
    EXPECT_EQ(m_buffer.count, 0u);

    // A box resting 0.005 above a plane: its four lower corners.
    phyShapePlane::Descriptor plane;
    plane.normal = maVector3D(0, 1, 0);
    plane.offset = 0.0f;
    auto ground = phyTest_MakeActor(plane, maVector3D(0, 0, 0));
    box->body.position = maVector3D(0, 1.005f, 0);
    box->body.UpdateWorldMatrix();
    EXPECT_TRUE(phyCollideShapes(ground->shape, box->shape, &m_buffer));
    ASSERT_EQ(m_buffer.count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        // The plane was passed first, but the box is still reported as shapeA.
        EXPECT_EQ(m_buffer.contacts[i].shapeA, box->shape);
        // Against a plane, depth is a signed distance: +0.005 here is a gap, and the sunken sphere
        // below gives -0.5. Between two spheres or rods a positive depth means overlap.
        EXPECT_NEAR(m_buffer.contacts[i].depth, 0.005f, 1e-5f);
        EXPECT_NEAR(m_buffer.contacts[i].point.y, 0.005f, 1e-5f);
    }
    m_buffer.Clear();

    phyShapeSphere::Descriptor sphere;
    sphere.radius = 1.0f;
    auto s1 = phyTest_MakeActor(sphere, maVector3D(0, 0.5f, 0));
    auto s2 = phyTest_MakeActor(sphere, maVector3D(1.5f, 0.5f, 0));
    EXPECT_TRUE(phyCollideShapes(s1->shape, s2->shape, &m_buffer));
    // Radii minus distance: 1 + 1 - 1.5 = 0.5. The normal is compared by absolute value, so the
    // order of the two shapes is left open.
    EXPECT_NEAR(m_buffer.contacts[0].depth, 0.5f, 1e-6f);
    EXPECT_NEAR(std::abs(m_buffer.contacts[0].normal.x), 1.0f, 1e-6f);
    EXPECT_TRUE(phyCollideShapes(s1->shape, ground->shape, &m_buffer));
    EXPECT_NEAR(m_buffer.contacts[1].depth, -0.5f, 1e-6f);
    // The lowest point of the sphere: 0.5 - 1 = -0.5.
    PHY_EXPECT_VEC(m_buffer.contacts[1].point, 0.0f, -0.5f, 0.0f, 1e-6f);

    auto rod2 = phyTest_MakeActor(cylinder, maVector3D(0, 1.5f, 0));
    EXPECT_TRUE(phyCollideShapes(rod->shape, rod2->shape, &m_buffer));
    // Fits rods whose length runs across y: 1 + 1 - 1.5 = 0.5. The sphere 0.5 above the first rod
    // gives 1 + 1 - 0.5 = 1.5 in the same way.
    EXPECT_NEAR(m_buffer.contacts[2].depth, 0.5f, 1e-6f);
    EXPECT_TRUE(phyCollideShapes(s1->shape, rod->shape, &m_buffer));
    EXPECT_NEAR(m_buffer.contacts[3].depth, 1.5f, 1e-6f);
}

// Random overlapping boxes: the normal is a unit vector pointing from B towards A; for shallow
// contacts (where the overlap on the winning axis is a penetration, not one projection held inside
// the other) the point lies in both boxes grown by the depth and the depth separates them.
TEST_F(ShapeTest, RandomBoxPairsGiveConsistentContacts)
{
    // The seed is fixed, but the distribution's algorithm and the order in which arguments are
    // evaluated vary between toolchains, so trials may differ from one to another.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int contacts = 0, shallow = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        auto randomRotation = [&]() {
            maQuaternion q(unit(random), unit(random), unit(random), unit(random));
            const float n = std::sqrt(maQuaternion_Dot(q, q));
            // Normalised because only a unit quaternion describes a pure rotation. The constructor
            // takes w first.
            return maQuaternion(q.w / n, q.x / n, q.y / n, q.z / n);
        };
        auto a = phyTest_MakeBox(maVector3D(1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f),
                                 maVector3D(0, 0, 0), randomRotation());
        auto b = phyTest_MakeBox(maVector3D(1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f, 1 + unit(random) * 0.5f),
                                 maVector3D(unit(random) * 1.2f, unit(random) * 1.2f, unit(random) * 1.2f),
                                 randomRotation());
        m_buffer.Clear();
        if (!phyTest_BoxBox(a->shape, b->shape, &m_buffer))
            continue;
        ++contacts;
        const phyContact& c = m_buffer.contacts[0];
        SCOPED_TRACE(trial);
        EXPECT_NEAR(maVector3D::Length(c.normal), 1.0f, 1e-4f);
        maVector3D ab;
        maVector3D::Subtract(&ab, a->body.position, b->body.position);
        EXPECT_GE(maVector3D::Dot(ab, c.normal), 0.0f);
        // Sides are at least 0.5, so a projection held inside the other overlaps by at least 0.5.
        // The 0.2 limit therefore leaves out all such cases.
        if (c.depth > 0.2f)
            continue;
        ++shallow;
        for (const phyActor* actor : {a.get(), b.get()})
        {
            maVector3D local;
            // In the box's own space the containment test becomes a plain comparison with half
            // sizes.
            maMatrix4x4_InverseTransformPoint(&local, actor->shape->GetWorldTransform(), c.point);
            const maVector3D e = actor->shape->AsBox()->GetBoxDescriptor().extents;
            const float slack = c.depth + 1e-3f;
            EXPECT_LE(std::abs(local.x), e.x * 0.5f + slack);
            EXPECT_LE(std::abs(local.y), e.y * 0.5f + slack);
            EXPECT_LE(std::abs(local.z), e.z * 0.5f + slack);
        }
        // Moving B out along -normal by the depth (plus a little) separates the boxes.
        b->body.position = maVector3D(b->body.position.x - c.normal.x * (c.depth + 1e-3f),
                                      b->body.position.y - c.normal.y * (c.depth + 1e-3f),
                                      b->body.position.z - c.normal.z * (c.depth + 1e-3f));
        b->body.UpdateWorldMatrix();
        // A separate buffer, so the repeat test leaves m_buffer, which c refers into, untouched.
        phyContactBuffer after;
        EXPECT_FALSE(phyTest_BoxBox(a->shape, b->shape, &after));
    }
    // Without these minimums the test would pass even if no pair ever collided. They sit low to
    // allow for different random sequences.
    EXPECT_GT(contacts, 500);
    EXPECT_GT(shallow, 200);
}

TEST_F(ShapeTest, FullContactBufferDropsAndWarnsOncePerRun)
{
    twLogCapture log;
    auto a = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0, 0, 0));
    auto b = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(1.9f, 0, 0));
    // This pair adds one contact per call, so Capacity calls fill the buffer exactly.
    for (uint32_t i = 0; i < phyContactBuffer::Capacity; ++i)
        ASSERT_TRUE(phyTest_BoxBox(a->shape, b->shape, &m_buffer));
    // The boxes still overlap; false here means the contact could not be stored.
    EXPECT_FALSE(phyTest_BoxBox(a->shape, b->shape, &m_buffer));
    EXPECT_FALSE(phyTest_BoxBox(a->shape, b->shape, &m_buffer));
    EXPECT_EQ(m_buffer.count, phyContactBuffer::Capacity);
    EXPECT_EQ(twCountOf(log.Text(), "Too many collision in 1 frame"), 1);
    EXPECT_EQ(phyDrops_Get(phyDrop_Contacts), 2u);

    // Ending a step returns its drop count, logs the summary and sets the counter back to zero.
    EXPECT_EQ(phyDrops_EndStep(), 2u);
    EXPECT_EQ(phyDrops_Get(phyDrop_Contacts), 0u);
    EXPECT_EQ(twCountOf(log.Text(), "contact buffer full: 2 entries dropped"), 1);
    // A new step with no drops reports nothing; the once-per-run warning stays quiet.
    EXPECT_EQ(phyDrops_EndStep(), 0u);
    m_buffer.Clear();
    // The <= makes one call more than fits, forcing a new drop. Neither Clear nor the end of a
    // step re-arms the warning.
    for (uint32_t i = 0; i <= phyContactBuffer::Capacity; ++i)
        phyTest_BoxBox(a->shape, b->shape, &m_buffer);
    EXPECT_EQ(twCountOf(log.Text(), "Too many collision in 1 frame"), 1);
}
}  // namespace
