// The engine's own camera manipulators: the static replay, the slew step (rotation order, level,
// focal rotation, own context) and the two-way blenders (switches, timed and focal-point blends).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "SL_CameraManipulators.h"

namespace
{
// Returns a context in look-at form. The field of view is set on its own because the look-at does
// not carry it. Points get w = 1 and the up direction w = 0.
slCameraContext SlewTest_Context(const maVector3D& eye, const maVector3D& target, const maVector3D& up, float fov)
{
    slCameraContext context(slCameraContextForm_LookAt);
    slCameraLookAt lookAt;
    lookAt.target = maVector4D(target.x, target.y, target.z, 1.0f);
    lookAt.position = maVector4D(eye.x, eye.y, eye.z, 1.0f);
    lookAt.up = maVector4D(up.x, up.y, up.z, 0.0f);
    context.SetLookAt(lookAt, true);
    context.fieldOfView = fov;
    return context;
}

// The rows of the result are right, up, forward and position, in that order, which is why the
// tests read axis 3 for the eye.
maMatrix4x4 SlewTest_Matrix(const slCameraContext& context)
{
    slCameraFrame frame;
    context.GetMatrix(&frame);
    return frame.matrix;
}

void SlewTest_ExpectNear(const maVector3D& a, const maVector3D& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Writes a fixed look-at and counts its notifications.
class SlewTest_Fixed : public slCameraUpdateManipulator
{
public:
    // Parameters and members share their names; inside the initialiser list eye(eye) sets the
    // member from the parameter.
    SlewTest_Fixed(const maVector3D& eye, const maVector3D& target, float fov) : eye(eye), target(target), fov(fov) {}
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    // Replaces the whole context, field of view included, so a test can tell from the field of
    // view alone which fixed manipulator wrote the result.
    void Update(slCamera*, float, slCameraContext* context) override
    {
        ++updates;
        *context = SlewTest_Context(eye, target, maVector3D(0.0f, 1.0f, 0.0f), fov);
    }
    maVector3D eye;
    maVector3D target;
    float fov;
    int activations = 0;
    int deactivations = 0;
    int updates = 0;
};

// Blends by t straight into the field of view, so tests can read the interpolation factor.
class SlewTest_LinearBlender : public slTwoWayIncrementedCameraManipulatorBlender
{
public:
    explicit SlewTest_LinearBlender(float rate) : slTwoWayIncrementedCameraManipulatorBlender(rate) {}
    // Both input cameras are ignored. The output's field of view is the blend factor here and not
    // an angle, and the factors list keeps the history of the calls.
    void Interpolate(float t, slCameraContext* output, const slCameraContext&, const slCameraContext&) override
    {
        output->fieldOfView = t;
        factors.push_back(t);
    }
    std::vector<float> factors;
};
} // namespace

TEST(slStaticCameraManipulator, ReplaysTheStoredContext)
{
    slStaticCameraManipulator manipulator;
    const slCameraContext stored =
        SlewTest_Context(maVector3D(1, 2, 3), maVector3D(1, 2, 13), maVector3D(0, 1, 0), 0.6f);
    manipulator.SetContext(stored);
    // Differs from the stored context in eye, target and field of view, so a value left over from
    // the input would show.
    slCameraContext context = SlewTest_Context(maVector3D(9, 9, 9), maVector3D(0, 0, 0), maVector3D(0, 1, 0), 1.2f);
    manipulator.Update(nullptr, 0.1f, &context);
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(SlewTest_Matrix(context), 3), maVector3D(1, 2, 3), 1e-6f, "eye");
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.6f);
    EXPECT_EQ(manipulator.GetType(), &slStaticCameraManipulator::s_type);
}

TEST(slSlewCameraManipulator, NothingPendingKeepsTheCamera)
{
    slSlewCameraManipulator slew;
    slew.SetFieldOfView(0.8f);
    slew.SetFocalDistance(7.0f);
    // The tilted up checks that an update without a level request does not straighten the camera.
    const maVector3D up = maVector3D_Unit(maVector3D(0.3f, 1.0f, 0.1f));
    slCameraContext context = SlewTest_Context(maVector3D(5, 20, -3), maVector3D(40, 10, 60), up, 1.0f);
    const maMatrix4x4 before = SlewTest_Matrix(context);
    slew.Update(nullptr, 0.016f, &context);
    slCameraFrame after;
    context.GetMatrix(&after);
    for (int row = 0; row < 4; ++row)
        SlewTest_ExpectNear(maMatrix4x4_GetAxis(after.matrix, row), maMatrix4x4_GetAxis(before, row), 1e-5f, "row");
    // The slew's own focal distance replaces the incoming one, which was about 72.8, the length of
    // (35, -10, 63). The eye and the axes stay as they were.
    EXPECT_FLOAT_EQ(after.targetDistance, 7.0f);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.8f);
}

TEST(slSlewCameraManipulator, PitchBeforeYawKeepsTheHorizonLevel)
{
    // Pitch down 40 degrees and yaw 70 in one step: yaw turns about the world's up, so the
    // right axis stays horizontal.
    slSlewCameraManipulator slew;
    slCameraContext context = SlewTest_Context(maVector3D(0, 0, 0), maVector3D(0, 0, 10), maVector3D(0, 1, 0), 1.0f);
    // The arguments are pitch, yaw and roll in degrees.
    slew.AddRotation(40.0f, 70.0f, 0.0f);
    // A frame time of 0 still applies the full rotation, so pending amounts are not scaled by
    // time.
    slew.Update(nullptr, 0.0f, &context);
    const maMatrix4x4 m = SlewTest_Matrix(context);
    // Yawing first and then pitching about the world's right would tilt this axis. Zero height
    // here shows that the yaw was applied about the world's up after the pitch.
    EXPECT_NEAR(maMatrix4x4_GetAxis(m, 0).y, 0.0f, 1e-5f);
    // The forward axis keeps its 40 degrees of pitch.
    EXPECT_NEAR(std::fabs(maMatrix4x4_GetAxis(m, 2).y), std::sin(40.0f * 0.017453292f), 1e-5f);
    // Roll about the pitched forward axis tips the right axis by the roll times the up's share.
    slew.AddRotation(0.0f, 0.0f, 30.0f);
    slew.Update(nullptr, 0.0f, &context);
    // Before the roll the right axis is flat and the up has height cos 40, about 0.766. A roll of
    // 30 degrees gives the right axis sin 30 of that, about 0.383. The absolute value leaves the
    // roll's direction open.
    EXPECT_NEAR(std::fabs(maMatrix4x4_GetAxis(SlewTest_Matrix(context), 0).y),
                std::sin(30.0f * 0.017453292f) * std::cos(40.0f * 0.017453292f), 1e-4f);
    // A level request puts the up on the world's up and keeps the heading.
    const maVector3D heading = maMatrix4x4_GetAxis(SlewTest_Matrix(context), 2);
    slew.RequestLevel();
    slew.Update(nullptr, 0.0f, &context);
    const maMatrix4x4 level = SlewTest_Matrix(context);
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(level, 1), maVector3D(0, 1, 0), 1e-5f, "up");
    // Levelling removes the pitch as well as the roll. The heading's horizontal part has length
    // cos 40, so it must be brought back to unit length before it is compared with the new
    // forward.
    const maVector3D flat = maVector3D_Unit(maVector3D(heading.x, 0.0f, heading.z));
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(level, 2), flat, 1e-5f, "forward");
}

TEST(slSlewCameraManipulator, MovesAlongItsAxesAndTurnsAboutTheFocalPoint)
{
    slSlewCameraManipulator slew;
    slew.SetFocalDistance(10.0f);
    slCameraContext context = SlewTest_Context(maVector3D(0, 0, 0), maVector3D(0, 0, 10), maVector3D(0, 1, 0), 1.0f);
    slew.AddMovement(1.0f, 2.0f, 3.0f);
    slew.Update(nullptr, 0.0f, &context);
    // Right is up x forward: (1, 0, 0) for a camera along +z.
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(SlewTest_Matrix(context), 3), maVector3D(1, 2, 3), 1e-5f, "moved");
    // The pending movement is spent.
    slew.Update(nullptr, 0.0f, &context);
    // A second update without new input must not move the eye again, so the first one has to clear
    // the pending movement.
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(SlewTest_Matrix(context), 3), maVector3D(1, 2, 3), 1e-5f, "kept");

    slew.SetFocalRotation(true);
    slew.AddRotation(0.0f, 90.0f, 0.0f);
    slew.Update(nullptr, 0.0f, &context);
    const maMatrix4x4 m = SlewTest_Matrix(context);
    // The eye stands at (1, 2, 3) looking along +z, so a focal distance of 10 places the focal
    // point at (1, 2, 13).
    const maVector3D focal(1, 2, 13);
    const maVector3D eye = maMatrix4x4_GetAxis(m, 3);
    const maVector3D forward = maMatrix4x4_GetAxis(m, 2);
    // Still looking at the same focal point, from 10 away.
    SlewTest_ExpectNear(maVectorOps::Add(eye, maVectorOps::Mul(forward, 10.0f)), focal, 1e-4f, "focal point");
    // A quarter turn takes forward from the z axis to the x axis; its sign is left open. The eye
    // has therefore swung round to 10 units beside the focal point.
    EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-5f);
}

TEST(slSlewCameraManipulator, OwnContextIgnoresTheIncomingCamera)
{
    slSlewCameraManipulator slew;
    slew.SetUseOwnContext(true);
    slew.SetContext(SlewTest_Context(maVector3D(0, 0, 0), maVector3D(0, 0, 1), maVector3D(0, 1, 0), 1.0f));
    // Deliberately far from the stored context. If the slew started from it, the eye would not end
    // on the z axis.
    slCameraContext context = SlewTest_Context(maVector3D(50, 50, 50), maVector3D(0, 0, 0), maVector3D(0, 1, 0), 1.0f);
    slew.AddMovement(0.0f, 0.0f, 5.0f);
    slew.Update(nullptr, 0.0f, &context);
    // The incoming camera is replaced between the updates, so the second step of 5 can only reach
    // z = 10 by starting from the slew's stored result of the first.
    context = SlewTest_Context(maVector3D(-50, 0, 0), maVector3D(0, 0, 0), maVector3D(0, 1, 0), 1.0f);
    slew.AddMovement(0.0f, 0.0f, 5.0f);
    slew.Update(nullptr, 0.0f, &context);
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(SlewTest_Matrix(context), 3), maVector3D(0, 0, 10), 1e-5f, "eye");
    // The result must also be written back into the slew's own context, or the next update would
    // start from the old place.
    SlewTest_ExpectNear(maMatrix4x4_GetAxis(SlewTest_Matrix(slew.GetContext()), 3), maVector3D(0, 0, 10), 1e-5f,
                        "stored");
}

TEST(slTwoWayCameraManipulatorBlender, SwitchesAndBlendsNotifyTheManipulators)
{
    // The fields of view 0.5, 0.6 and 0.7 identify the three manipulators in the checks below.
    SlewTest_Fixed a(maVector3D(0, 0, 0), maVector3D(0, 0, 1), 0.5f);
    SlewTest_Fixed b(maVector3D(1, 0, 0), maVector3D(1, 0, 1), 0.6f);
    SlewTest_Fixed c(maVector3D(2, 0, 0), maVector3D(2, 0, 1), 0.7f);
    SlewTest_LinearBlender blender(1.0f);
    slCameraContext context(slCameraContextForm_LookAt);

    // Without any manipulator the context passes through.
    context.fieldOfView = 0.25f;
    blender.Update(nullptr, 0.1f, &context);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.25f);

    blender.SetManipulator(&a);
    // Installing a manipulator activates it at once, before an update runs.
    EXPECT_EQ(a.activations, 1);
    blender.Update(nullptr, 0.1f, &context);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.5f);

    blender.BlendToManipulator(&b);
    blender.Update(nullptr, 0.5f, &context);
    blender.Update(nullptr, 0.25f, &context);
    // At rate 1 the progress is the sum of the frame times: 0.5 + 0.25.
    EXPECT_FLOAT_EQ(blender.GetProgress(), 0.75f);
    // A new blend mid-way: the old incoming is let go and the progress starts over.
    blender.BlendToManipulator(&c);
    EXPECT_EQ(b.deactivations, 1);
    EXPECT_EQ(c.activations, 1);
    EXPECT_FLOAT_EQ(blender.GetProgress(), 0.0f);
    // Replacing a blend drops the incoming b, while a stays current and keeps running as the
    // blend's starting side.
    EXPECT_EQ(blender.GetCurrentManipulator(), &a);
    blender.Update(nullptr, 0.5f, &context);
    // The factor is taken from the progress before this frame's time is added, so the first update
    // of a blend yields 0 whatever its frame time.
    EXPECT_FLOAT_EQ(blender.factors.back(), 0.0f);
    blender.Update(nullptr, 0.6f, &context);
    // Progress is now 0.5 + 0.6 = 1.1, yet this update still blended with factor 0.5. Completion
    // waits for the next update, so the incoming is still set.
    EXPECT_EQ(blender.GetIncomingManipulator(), &c);
    // Progress is past 1: the next update copies the incoming camera and completes.
    blender.Update(nullptr, 0.1f, &context);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.7f);
    EXPECT_EQ(blender.GetCurrentManipulator(), &c);
    EXPECT_EQ(blender.GetIncomingManipulator(), nullptr);
    // The outgoing manipulator is deactivated once, at completion, and not when a blend starts or
    // is replaced.
    EXPECT_EQ(a.deactivations, 1);

    blender.SetManipulator(&a);
    // A direct switch needs no update: c is deactivated and a activated a second time inside the
    // call.
    EXPECT_EQ(c.deactivations, 1);
    EXPECT_EQ(a.activations, 2);
}

TEST(slTwoWayIncrementedCameraManipulatorBlender, EasingShapesTheFactor)
{
    SlewTest_Fixed a(maVector3D(0, 0, 0), maVector3D(0, 0, 1), 0.5f);
    SlewTest_Fixed b(maVector3D(1, 0, 0), maVector3D(1, 0, 1), 0.6f);
    SlewTest_LinearBlender blender(2.0f);
    // Squaring tells the eased factor from the raw progress, as 0.5 becomes 0.25. At progress 0
    // both are 0.
    blender.SetEasing([](float t) { return t * t; });
    blender.SetManipulator(&a);
    blender.BlendToManipulator(&b);
    slCameraContext context(slCameraContextForm_LookAt);
    blender.Update(nullptr, 0.25f, &context);
    blender.Update(nullptr, 0.25f, &context);
    ASSERT_EQ(blender.factors.size(), 2u);
    EXPECT_FLOAT_EQ(blender.factors[0], 0.0f);
    // Rate 2 x 0.25 seconds gives a progress of 0.5 after the first update, and the easing turns
    // it into 0.25. The progress itself stays linear.
    EXPECT_FLOAT_EQ(blender.factors[1], 0.25f);
}

TEST(slFocalPointInterpolateCameraBlender, RateOneCompletesAfterASecondAndOneCopy)
{
    // Two cameras 10 away from their focal points, a quarter turn apart around them.
    SlewTest_Fixed a(maVector3D(0, 0, -10), maVector3D(0, 0, 0), 0.4f);
    SlewTest_Fixed b(maVector3D(-10, 0, 20), maVector3D(0, 0, 20), 0.8f);
    maFastArcCos_Initialise();
    slFocalPointInterpolateCameraBlender blender(1.0f);
    blender.SetManipulator(&a);
    blender.BlendToManipulator(&b);
    slCameraContext context(slCameraContextForm_LookAt);
    int updates = 0;
    // Set when the checks at the middle of the blend have run. Without the test of this flag after
    // the loop, a blend that skipped 0.5 would pass without being looked at.
    bool halfway = false;
    // The limit of 100 ends the loop if the blend does not complete; the bounds on the count then
    // fail the test.
    while (blender.GetIncomingManipulator() != nullptr && updates < 100)
    {
        // Read before the update, because the update blends with the progress it finds and
        // advances it afterwards.
        const float progress = blender.GetProgress();
        blender.Update(nullptr, 0.1f, &context);
        ++updates;
        // Adding 0.1 five times in floats need not give exactly 0.5, so the middle is found within
        // a tolerance.
        if (std::fabs(progress - 0.5f) < 1e-4f)
        {
            halfway = true;
            slCameraLookAt lookAt;
            context.GetLookAt(&lookAt);
            // Half way: the focal point half way, still 10 away, the field of view half way.
            EXPECT_NEAR(lookAt.target.z, 10.0f, 1e-3f);
            const float dx = lookAt.target.x - lookAt.position.x;
            const float dz = lookAt.target.z - lookAt.position.z;
            // Separates turning about the focal point from mixing the eyes in a straight line. The
            // eye offsets are (0, 0, -10) and (-10, 0, 0); their plain average (-5, 0, -5) is only
            // 7.07 long, while a turn keeps 10.
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 10.0f, 1e-3f);
            // Half of the quarter turn is 45 degrees, so both parts are about 7.07 long.
            EXPECT_NEAR(std::fabs(dx), std::fabs(dz), 1e-3f);
            EXPECT_NEAR(context.fieldOfView, 0.6f, 1e-5f);
        }
    }
    EXPECT_TRUE(halfway);
    // Ten steps of 0.1 bring the progress to 1 (within rounding), then one more copies the camera.
    EXPECT_GE(updates, 11);
    // If ten rounded steps end just below 1, one more blended update is needed before the copy,
    // which makes 12.
    EXPECT_LE(updates, 12);
    slCameraLookAt lookAt;
    context.GetLookAt(&lookAt);
    EXPECT_FLOAT_EQ(lookAt.position.x, -10.0f);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.8f);
    EXPECT_EQ(a.deactivations, 1);
}

TEST(slCameraManipulators, TypesAndStatics)
{
    EXPECT_EQ(slCamera_GetSlewBlender()->GetType(), slFocalPointInterpolateCameraBlender::GetStaticType());
    EXPECT_FLOAT_EQ(slCamera_GetSlewBlender()->GetRate(), 1.0f);
    EXPECT_EQ(slCamera_GetSlewManipulator()->GetType(), &slSlewCameraManipulator::s_type);
    // The derived blender needs a type object of its own, or a type comparison could not tell it
    // from its base.
    EXPECT_NE(slTwoWayCameraManipulatorBlender::GetStaticType(),
              slTwoWayIncrementedCameraManipulatorBlender::GetStaticType());
}
