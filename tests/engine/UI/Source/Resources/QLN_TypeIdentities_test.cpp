/*
 * Checks the runtime type records of UI resources and commands, and the geometric test that tells
 * on which side of an edge a point lies. The type tests compare each record with the main branches
 * of the tree, then confirm that objects seen through base pointers return the record of their own
 * class. The outline tests go from single edges to a closed square, where a point is inside if it
 * lies on the same side of all edges. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_FrameCommands.h"
#include "UI/Resources/QLN_TypeIdentities.h"

namespace
{
using namespace qlnTypeIdentity;

// Every record against the roots and the middle of the tree.
TEST(UITypeIdentities, TreeOfResourcesAndCommands)
{
    struct Case
    {
        const utlRTTI* type;
        const char* name;
        // Each flag is the expected answer of IsDerivedFrom for one branch of the tree, in the
        // order of the checks in the loop.
        bool resource, shape, sprite, vectorShape, bitmapBase, command;
    };
    // A type counts as derived from itself, so the Resource, Shape, Sprite, VectorShape,
    // Bitmap_Base and Command rows have their own flag set. Each row belongs to either the
    // resource or the command tree, never both. A new type needs a row here to be covered.
    const Case cases[] = {
        {&Resource, "qlnResource", true, false, false, false, false, false},
        {&Shape, "qlnShape", true, true, false, false, false, false},
        {&Sprite, "qlnSprite", true, true, true, false, false, false},
        {&Button, "qlnButton", true, true, true, false, false, false},
        {&VectorShape, "qlnVectorShape", true, true, false, true, false, false},
        {&BitmapShape, "qlnBitmapShape", true, true, false, true, false, false},
        {&RasterisedShape, "qlnRasterisedShape", true, true, false, true, false, false},
        {&TrifanShape, "qlnTrifanShape", true, true, false, true, false, false},
        {&StaticText, "qlnStaticText", true, true, false, false, false, false},
        {&DynamicText, "qlnDynamicText", true, true, false, false, false, false},
        {&Font, "qlnFont", true, false, false, false, false, false},
        {&Bitmap_Base, "qlnBitmap_Base", true, false, false, false, true, false},
        {&Bitmap, "qlnBitmap", true, false, false, false, true, false},
        {&DxtBitmap, "qlnDxtBitmap", true, false, false, false, true, false},
        {&Command, "qlnCommand", false, false, false, false, false, true},
        {&PindrelCommand, "qlnPindrelCommand", false, false, false, false, false, true},
        {&PlaceShape, "qlnPlaceShape", false, false, false, false, false, true},
        {&ReplaceShape, "qlnReplaceShape", false, false, false, false, false, true},
        {&MoveShape, "qlnMoveShape", false, false, false, false, false, true},
        {&RemoveShape, "qlnRemoveShape", false, false, false, false, false, true},
        {&ShowFrame, "qlnShowFrame", false, false, false, false, false, true},
        {&End, "qlnEnd", false, false, false, false, false, true},
        {&SetBackgroundColor, "qlnSetBackgroundColor", false, false, false, false, false, true},
        {&SetFrameLabel, "qlnSetFrameLabel", false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.type->GetName(), c.name);
        EXPECT_EQ(c.type->IsDerivedFrom(&Resource), c.resource);
        EXPECT_EQ(c.type->IsDerivedFrom(&Shape), c.shape);
        EXPECT_EQ(c.type->IsDerivedFrom(&Sprite), c.sprite);
        EXPECT_EQ(c.type->IsDerivedFrom(&VectorShape), c.vectorShape);
        EXPECT_EQ(c.type->IsDerivedFrom(&Bitmap_Base), c.bitmapBase);
        EXPECT_EQ(c.type->IsDerivedFrom(&Command), c.command);
    }
    // The two bitmaps name the resource root directly as their second base.
    EXPECT_EQ(Bitmap.GetBaseCount(), 2);
    EXPECT_EQ(Bitmap.GetBase(1), &Resource);
    EXPECT_EQ(DxtBitmap.GetBase(0), &Bitmap_Base);
    // Both types are shapes, but a shared ancestor does not make one derive from the other.
    EXPECT_FALSE(Button.IsDerivedFrom(&BitmapShape));
}

// GetType (and the serialiser's view of it) gives the class's own record.
TEST(UITypeIdentities, ObjectsGiveTheirClassRecord)
{
    const qlnPlaceShape place;
    const qlnReplaceShape replace;
    const qlnMoveShape move;
    const qlnRemoveShape remove;
    const qlnShowFrame show;
    const qlnEnd end;
    const qlnSetBackgroundColor colour;
    const qlnSetFrameLabel label;
    const qlnCommand command;
    const qlnResource resource;
    const qlnAnimation animation;
    // The objects are held as base pointers, so the right record comes back only if GetType is
    // overridden in each class; a class without its own override would give its base's record.
    const std::pair<const qlnCommand*, const utlRTTI*> commands[] = {
        {&place, &PlaceShape}, {&replace, &ReplaceShape}, {&move, &MoveShape},
        {&remove, &RemoveShape}, {&show, &ShowFrame},     {&end, &End},
        {&colour, &SetBackgroundColor}, {&label, &SetFrameLabel}, {&command, &Command}};
    for (const auto& [object, type] : commands)
    {
        EXPECT_EQ(object->GetType(), type) << type->GetName();
        // Asks again through the serialiser's base class, since that virtual function must agree
        // with GetType.
        EXPECT_EQ(static_cast<const sfSerialisable*>(object)->GetRTTI(), type) << type->GetName();
    }
    EXPECT_EQ(resource.GetType(), &Resource);
    // A movie tests as a sprite.
    EXPECT_TRUE(animation.GetType()->IsDerivedFrom(&Sprite));
}

TEST(UIOutlineSideTest, RightHandSideOfADirectedEdge)
{
    struct Case
    {
        qlnOutlinePoint point, a, b;
        bool expected;
    };
    // The expected values agree with the sign of the cross product (b - a) x (point - a). For
    // point (5, 1) and edge (0, 0) to (10, 0) it is 10 * 1 - 0 * 5 = 10, so true; reversing the
    // edge gives -10, so false. Zero counts as false, which means that a false result does not
    // prove the point is on the other side.
    const Case cases[] = {
        // Horizontal edge and its reverse; on the edge is false both ways.
        {{5, 1}, {0, 0}, {10, 0}, true},
        {{5, -1}, {0, 0}, {10, 0}, false},
        {{5, 1}, {10, 0}, {0, 0}, false},
        {{5, -1}, {10, 0}, {0, 0}, true},
        {{5, 0}, {0, 0}, {10, 0}, false},
        {{5, 0}, {10, 0}, {0, 0}, false},
        // Vertical edge down and up.
        {{-1, 5}, {0, 0}, {0, 10}, true},
        {{1, 5}, {0, 0}, {0, 10}, false},
        {{-1, 5}, {0, 10}, {0, 0}, false},
        {{1, 5}, {0, 10}, {0, 0}, true},
        {{0, 5}, {0, 0}, {0, 10}, false},
        // A slanted edge: the height at the point's x decides; beyond the ends too.
        {{1, 1.5f}, {0, 0}, {2, 2}, true},
        {{1, 0.5f}, {0, 0}, {2, 2}, false},
        {{1, 1}, {0, 0}, {2, 2}, false},
        {{4, 5}, {0, 0}, {2, 2}, true},
    };
    // The points are added to the failure message because the rows have no names to tell them
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(qlnOutlineSideTest(c.point, c.a, c.b), c.expected)
            << "(" << c.point.x << "," << c.point.y << ") edge (" << c.a.x << "," << c.a.y << ")-(" << c.b.x << ","
            << c.b.y << ")";
}

// A square contour: the centre is inside only with the orientation it was listed in.
TEST(UIOutlineSideTest, SquareContourOrientation)
{
    // The first corner is not repeated at the end; the modulo in the loop below closes the contour
    // with the edge from (0, 10) back to (0, 0).
    const qlnOutlinePoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Stops at the first edge that disagrees with the wanted orientation. With true, a point
    // exactly on a side is not inside, since the side test gives false there.
    auto allEdges = [&](qlnOutlinePoint p, bool orientation) {
        for (int i = 0; i < 4; ++i)
            if (qlnOutlineSideTest(p, square[i], square[(i + 1) % 4]) != orientation)
                return false;
        return true;
    };
    EXPECT_TRUE(allEdges({5, 5}, true));
    // Same point, but the first edge already returns true, so the opposite orientation fails at
    // once.
    EXPECT_FALSE(allEdges({5, 5}, false));
    // This point passes the first edge and fails the second, from (10, 0) to (10, 10), where the
    // cross product is 0 * 5 - 10 * 5 = -50. It shows that one matching edge is not enough.
    EXPECT_FALSE(allEdges({15, 5}, true));
    EXPECT_FALSE(allEdges({5, -1}, true));
}
}  // namespace
