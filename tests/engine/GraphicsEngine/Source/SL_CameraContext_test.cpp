// Camera contexts and manipulator streams: conversions between the three placement forms,
// degenerate look-ats, form switching, and the stream's key order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SL_CameraContext.h"

namespace
{
// The w components are set to 0 here, so comparisons built on these values look at x, y and z.
slCameraLookAt MakeLookAt(const maVector3D& target, const maVector3D& position, const maVector3D& up)
{
    slCameraLookAt l;
    l.target = maVector4D(target.x, target.y, target.z, 0.0f);
    l.position = maVector4D(position.x, position.y, position.z, 0.0f);
    l.up = maVector4D(up.x, up.y, up.z, 0.0f);
    return l;
}

// Leaves w out of the comparison, because MakeLookAt's zero w is an input choice and not something
// a conversion has to return.
void ExpectNear3(const maVector4D& a, const maVector4D& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Compares the fourth column too, so a wrong 0 or 1 in a row's last element fails as well as a
// wrong axis.
void ExpectMatrixNear(const maMatrix4x4& a, const maMatrix4x4& b, float tolerance, const char* what)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << what << " [" << i << "][" << j << "]";
}

// Records the order of updates and counts activations.
class OrderManipulator : public slCameraUpdateManipulator
{
public:
    OrderManipulator(std::vector<int>* order, int id) : m_order(order), m_id(id) {}
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    void Update(slCamera*, float, slCameraContext* context) override
    {
        m_order->push_back(m_id);
        // The added 1 makes the shared context count the updates, which shows that one context is
        // handed along the stream.
        context->fieldOfView += 1.0f;
    }
    int activations = 0;
    int deactivations = 0;

private:
    std::vector<int>* m_order;
    int m_id;
};
} // namespace

TEST(SlCameraContext, FormsRoundTripThroughEveryOtherForm)
{
    struct Case
    {
        maVector3D target, position, up;
    };
    // The third case has an up that is neither unit length nor perpendicular to the view. In the
    // fourth, forward.y is -10 / sqrt(100.25), about -0.9988, so up x forward has a length of just
    // 0.05 before it is normalised.
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}},
        {{5, -2, 7}, {1, 2, 3}, {0, 1, 0}},
        {{-40, 3, 12}, {100, 50, -20}, {0.1f, 1, 0.2f}},
        {{0, -10, 0.5f}, {0, 0, 0}, {0, 1, 0}},  // looking almost straight down
    };
    for (const Case& c : cases)
    {
        const slCameraLookAt lookAt = MakeLookAt(c.target, c.position, c.up);
        slCameraFrame frame;
        slCameraLookAt_ToFrame(&frame, lookAt);
        // Rows are orthonormal and forward points at the target.
        const maVector3D right = maMatrix4x4_GetAxis(frame.matrix, 0), up = maMatrix4x4_GetAxis(frame.matrix, 1),
                         forward = maMatrix4x4_GetAxis(frame.matrix, 2);
        EXPECT_NEAR(maVector3D::Dot(right, up), 0.0f, 1e-5f);
        EXPECT_NEAR(maVector3D::Dot(right, forward), 0.0f, 1e-5f);
        EXPECT_NEAR(maVector3D::Length(up), 1.0f, 1e-5f);
        EXPECT_EQ(frame.matrix.m[3][3], 1.0f);

        // Look-at -> matrix -> look-at gives the same target and position.
        slCameraLookAt back;
        slCameraFrame_ToLookAt(&back, frame);
        // The target is rebuilt as position + forward x distance, so rounding in forward grows
        // with the distance. The third case is about 151 units long, hence a tolerance ten times
        // that of the position.
        ExpectNear3(back.target, lookAt.target, 1e-4f, "target via matrix");
        ExpectNear3(back.position, lookAt.position, 1e-5f, "position via matrix");

        // Matrix -> position-orientation -> matrix.
        slCameraOrientation orientation;
        slCameraFrame_ToOrientation(&orientation, frame);
        slCameraFrame again;
        slCameraOrientation_ToFrame(&again, orientation);
        ExpectMatrixNear(again.matrix, frame.matrix, 1e-5f, "matrix via orientation");
        // Compared exactly: the distance must be carried along by both conversions, not measured
        // again from rounded values.
        EXPECT_EQ(again.targetDistance, frame.targetDistance);

        // Look-at -> position-orientation -> look-at.
        slCameraOrientation direct;
        slCameraLookAt_ToOrientation(&direct, lookAt);
        slCameraLookAt viaOrientation;
        slCameraOrientation_ToLookAt(&viaOrientation, direct);
        ExpectNear3(viaOrientation.target, lookAt.target, 1e-4f, "target via orientation");
        // The reference is the up that came back through the matrix, not the input up. A tilted
        // input such as (0.1, 1, 0.2) is made perpendicular and unit length on the way, so it
        // would not match.
        ExpectNear3(viaOrientation.up, back.up, 1e-5f, "up via orientation");
    }
}

TEST(SlCameraContext, ALookAtOnItsOwnPositionGivesAZeroForwardRowAndNoDivision)
{
    slCameraContext context(slCameraContextForm_LookAt);
    // Target and position coincide, so target - position is the zero vector and has no direction
    // to normalise.
    context.SetLookAt(MakeLookAt({3, 4, 5}, {3, 4, 5}, {0, 1, 0}), false);
    EXPECT_EQ(context.GetTargetDistance(), 0.0f);
    slCameraFrame frame;
    context.GetMatrix(&frame);
    EXPECT_EQ(frame.targetDistance, 0.0f);
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(frame.matrix.m[2][j], 0.0f) << j;
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(std::isnan(frame.matrix.m[i][j])) << i << "," << j;
    }
    // The position row must survive even though the forward row is zero.
    EXPECT_EQ(frame.matrix.m[3][0], 3.0f);
    EXPECT_EQ(frame.matrix.m[3][3], 1.0f);
}

TEST(SlCameraContext, SettersConvertIntoTheCurrentFormUnlessAskedToSwitch)
{
    slCameraFrame frame;
    frame.matrix = maMatrix4x4_Identity;
    maMatrix4x4_SetAxis(&frame.matrix, 3, maVector3D(1.0f, 2.0f, 3.0f), 1.0f);
    // With identity axes forward is (0, 0, 1), so position (1, 2, 3) and distance 7 put the target
    // at (1, 2, 10).
    frame.targetDistance = 7.0f;

    slCameraContext context(slCameraContextForm_LookAt);
    EXPECT_EQ(context.fieldOfView, 1.5707964f);
    // Passing false keeps the look-at form and converts the frame into it; the same call with true
    // further down changes the form to matrix.
    context.SetMatrix(frame, false);
    EXPECT_EQ(context.GetForm(), slCameraContextForm_LookAt);
    slCameraLookAt lookAt;
    context.GetLookAt(&lookAt);
    EXPECT_EQ(lookAt.target.x, 1.0f);
    EXPECT_EQ(lookAt.target.z, 10.0f);  // position + forward x distance
    EXPECT_EQ(context.GetTargetDistance(), 7.0f);

    context.SetMatrix(frame, true);
    EXPECT_EQ(context.GetForm(), slCameraContextForm_Matrix);
    context.ToPositionOrientation();
    EXPECT_EQ(context.GetForm(), slCameraContextForm_PositionOrientation);
    EXPECT_EQ(context.GetTargetDistance(), 7.0f);
    slCameraFrame out;
    context.GetMatrix(&out);
    ExpectMatrixNear(out.matrix, frame.matrix, 1e-6f, "after ToPositionOrientation");
    context.ToLookAt();
    context.ToMatrix();
    context.GetMatrix(&out);
    // Three more conversions separate this result from the one before, hence the looser tolerance.
    ExpectMatrixNear(out.matrix, frame.matrix, 1e-5f, "after the round of forms");

    // Without conversion only the form changes.
    slCameraContext raw(slCameraContextForm_Matrix);
    raw.SetMatrix(frame, true);
    raw.SetForm(slCameraContextForm_Matrix, true);
    // The false skips the conversion, so the form is the one thing checked afterwards; the stored
    // values were written for the matrix form.
    raw.SetForm(slCameraContextForm_PositionOrientation, false);
    EXPECT_EQ(raw.GetForm(), slCameraContextForm_PositionOrientation);
}

TEST(SlCameraManipulatorStream, RunsByKeyThenByInsertionAndRemovesOnlyWhatItHolds)
{
    std::vector<int> order;
    // The manipulators are declared after the order vector they point to and before the stream
    // that points to them, so destruction runs in the reverse, valid order.
    OrderManipulator m1(&order, 1), m2(&order, 2), m3(&order, 3), m4(&order, 4), absent(&order, 9);
    // Built with 2 but given four manipulators below, and all four must still run.
    slCameraManipulatorStream stream(2);
    EXPECT_EQ(stream.GetType(), &slCameraManipulatorStream::s_type);
    stream.Add(&m1, 5);
    stream.Add(&m2, 1);
    stream.Add(&m3, 5);
    stream.Add(&m4, 3);
    slCameraContext context(slCameraContextForm_Matrix);
    stream.Update(nullptr, 0.1f, &context);
    // Keys 1, 3, 5, 5 belong to ids 2, 4, 1, 3. Ids 1 and 3 share key 5 and keep the order in
    // which they were added.
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3}));
    // Each saw the context the previous one left.
    EXPECT_FLOAT_EQ(context.fieldOfView, 1.5707964f + 4.0f);

    stream.Activate();
    stream.Deactivate();
    EXPECT_EQ(m1.activations + m2.activations + m3.activations + m4.activations, 4);
    EXPECT_EQ(m3.deactivations, 1);

    // Removing a manipulator that was not added must leave the count and the order alone.
    stream.Remove(&absent);
    EXPECT_EQ(stream.GetCount(), 4u);
    order.clear();
    stream.Update(nullptr, 0.1f, &context);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3}));

    stream.Remove(&m1);
    order.clear();
    stream.Update(nullptr, 0.1f, &context);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 3}));
    // A manipulator added twice is removed one entry at a time.
    stream.Add(&m2, 7);
    // m2 is held under keys 1 and 7 at this point. The entry with key 1 goes and the one with key
    // 7 stays, so id 2 moves from the front of the order to its end.
    stream.Remove(&m2);
    order.clear();
    stream.Update(nullptr, 0.1f, &context);
    EXPECT_EQ(order, (std::vector<int>{4, 3, 2}));
}
