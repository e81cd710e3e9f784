/*
 * Small node trees are built by hand, turned into a prototype and queried through an instance with
 * segments, points and an actor. Node and Box allocate the parts, Finish hands a complete tree to
 * a prototype and runs Prepare on it, and Instance ties CreateInstance to ReleaseInstance. The
 * queries answer with pointers to the same nodes and boxes the test put into the tree, so results
 * are compared by address. The closing table checks the maAlignedBox helpers and needs no model.
 */
#include "PHY_CollisionModelPrototype.h"
#include "PHY_Scene.h"
#include "PHY_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
maMatrix4x4 Translation(float x, float y, float z)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A quarter turn about z: x goes to y.
maMatrix4x4 QuarterTurnZ(float x, float y, float z)
{
    maMatrix4x4 m = Translation(x, y, z);
    // Points are row vectors, so row 0 is where the x axis ends up and row 1 where the y axis
    // does: (1, 0, 0) becomes (0, 1, 0) and (0, 1, 0) becomes (-1, 0, 0). Row 3 keeps the offset.
    m.m[0][0] = 0.0f;
    m.m[0][1] = 1.0f;
    m.m[1][0] = -1.0f;
    m.m[1][1] = 0.0f;
    return m;
}

phyCollisionModelNode* Node(const char* name, phyCollisionMesh* mesh = nullptr)
{
    auto* node = new phyCollisionModelNode;
    node->name = crString(name);
    node->mesh = mesh;
    return node;
}

// The corners are in the box's own space. transform takes them into the node's space and the
// node's chain takes them on from there, so both offsets add up in a query.
phyHitBox* Box(const maVector3D& min, const maVector3D& max, uint32_t key, int32_t id,
               const maMatrix4x4& transform = maMatrix4x4_Identity)
{
    auto* box = new phyHitBox;
    box->localMin = min;
    box->localMax = max;
    box->queryKey = key;
    box->m_id = id;
    box->transform = transform;
    return box;
}

// The tree has to be complete here, since Prepare runs on the root just assigned and instances are
// made after it. A test that reads the bounds also calls ComputeBounds before it makes an
// instance.
std::unique_ptr<phyCollisionModelPrototype> Finish(phyCollisionModelNode* root)
{
    auto prototype = std::make_unique<phyCollisionModelPrototype>();
    prototype->root = root;
    prototype->Prepare();
    return prototype;
}

// Holds one instance for the length of a test. It keeps a reference, so the prototype must outlive
// it; the tests declare it after the prototype's pointer, and locals are destroyed in reverse
// order, so the release comes first.
struct Instance
{
    explicit Instance(phyCollisionModelPrototype& p) : prototype(p), model(p.CreateInstance()) {}
    ~Instance() { prototype.ReleaseInstance(model); }
    phyCollisionModelPrototype& prototype;
    phyCollisionModel* model;
};
} // namespace

TEST(CollisionModel, WithoutMeshesASegmentHitsNothingAndOutputsAreZero)
{
    phyCollisionModelNode* root = Node("root");
    root->AddChild(Node("child"));
    auto prototype = Finish(root);
    Instance instance(*prototype);
    // None of these start values is an expected result, so a call that returned false without
    // writing would leave root, 7 or 9 behind and fail below.
    phyCollisionModelNode* node = root;
    maVector3D point(7, 7, 7);
    int32_t triangle = 9;
    float t = 9.0f;
    EXPECT_FALSE(instance.model->IntersectSegment(maVector3D(0, 10, 0), maVector3D(0, -10, 0), &node, &point,
                                                  &triangle, &t));
    EXPECT_EQ(node, nullptr);
    PHY_EXPECT_VEC(point, 0, 0, 0, 0);
    EXPECT_EQ(triangle, 0);
    EXPECT_EQ(t, 0.0f);
}

TEST(CollisionModel, NearestMeshHitWinsAndAnEqualHitKeepsTheEarlierNode)
{
    struct Case
    {
        const char* name;
        float heightA, heightB;
        int winner; // 0: first node, 1: second
        float hitY;
    };
    // In the last case both grids give the same t. The second node must not replace the first
    // then, so a later hit has to be strictly nearer to win.
    const Case cases[] = {
        {"first nearer", 2.0f, 1.0f, 0, 2.0f},
        {"second nearer", 1.0f, 3.0f, 1, 3.0f},
        {"equal", 1.5f, 1.5f, 0, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        phyCollisionModelNode* root = Node("root");
        phyCollisionModelNode* a = Node("a", MakeGridMesh(4));
        phyCollisionModelNode* b = Node("b", MakeGridMesh(4));
        a->transform = Translation(0, c.heightA, 0);
        b->transform = Translation(0, c.heightB, 0);
        root->AddChild(a);
        root->AddChild(b);
        auto prototype = Finish(root);
        Instance instance(*prototype);
        phyCollisionModelNode* node = nullptr;
        maVector3D point;
        int32_t triangle = -1;
        float t = -1.0f;
        ASSERT_TRUE(instance.model->IntersectSegment(maVector3D(1.3f, 10, 1.7f), maVector3D(1.3f, -10, 1.7f), &node,
                                                     &point, &triangle, &t));
        EXPECT_EQ(node, c.winner == 0 ? a : b);
        PHY_EXPECT_VEC(point, 1.3f, c.hitY, 1.7f, 1e-5f);
        // t is a fraction of the segment, not a distance: from y = 10 to -10 is 20 units, so a hit
        // at y = 3 gives 7 / 20 = 0.35 and one at 1.5 gives 0.425.
        EXPECT_NEAR(t, (10.0f - c.hitY) / 20.0f, 1e-5f);
        EXPECT_GE(triangle, 0);
    }
}

TEST(CollisionModel, AFlaggedNodeUnderAnUnflaggedParentIsOnlyTranslated)
{
    // The child turns its grid upright; only when the whole chain is flagged does that count.
    for (bool parentFlagged : {false, true})
    {
        SCOPED_TRACE(parentFlagged);
        phyCollisionModelNode* root = Node("root");
        // The identity moves nothing. SetLocalTransform is called for the mark it leaves on the
        // root, without which the child's chain does not count as fully transformed.
        if (parentFlagged)
            root->SetLocalTransform(maMatrix4x4_Identity);
        phyCollisionModelNode* child = Node("child", MakeGridMesh(4));
        child->SetLocalTransform(QuarterTurnZ(0, 0, 0));
        root->AddChild(child);
        auto prototype = Finish(root);
        Instance instance(*prototype);
        EXPECT_EQ(phyCollisionModelNode_IsFullyTransformed(child), parentFlagged);
        maVector3D point;
        // With the turn ignored the grid lies flat at y = 0 and this segment crosses it. With the
        // turn applied the grid stands in the plane x = 0, which a vertical segment at x = 1.5
        // does not meet.
        const bool downHit =
            instance.model->IntersectSegment(maVector3D(1.5f, 5, 1.5f), maVector3D(1.5f, -5, 1.5f), nullptr, &point,
                                             nullptr, nullptr);
        EXPECT_EQ(downHit, !parentFlagged);
        // Upright (x became y): a segment along -x meets it at x = 0.
        const bool sideHit = instance.model->IntersectSegment(maVector3D(5, 1.5f, 1.5f), maVector3D(-5, 1.5f, 1.5f),
                                                              nullptr, &point, nullptr, nullptr);
        EXPECT_EQ(sideHit, parentFlagged);
        if (sideHit)
            PHY_EXPECT_VEC(point, 0, 1.5f, 1.5f, 1e-5f);
    }
}

TEST(CollisionModel, FindHitBoxAtCountsFacesAndMatchesTheKey)
{
    phyCollisionModelNode* root = Node("root");
    phyCollisionModelNode* arm = Node("arm");
    arm->transform = Translation(10, 0, 0);
    root->AddChild(arm);
    phyHitBox* body = Box(maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 1, 100);
    phyHitBox* wing = Box(maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 2, 200, Translation(0, 5, 0));
    // With the arm's offset this box spans x from -40 to 60, so it encloses the points asked for
    // with other keys. A search that ignored the key could return it where null or another box is
    // expected.
    phyHitBox* hidden = Box(maVector3D(-50, -50, -50), maVector3D(50, 50, 50), 3, 300);
    root->boxes.push_back(body);
    arm->boxes.push_back(wing);
    arm->boxes.push_back(hidden);
    auto prototype = Finish(root);
    Instance instance(*prototype);
    struct Case
    {
        maVector3D point;
        uint32_t key;
        phyHitBox* expected;
    };
    // The wing ends up spanning x 9 to 11 and y 4 to 6: the 10 comes from the node, the 5 from the
    // box. Faces count as inside but there is no tolerance, so 1.0 is in and 1.0001 is out.
    const Case cases[] = {
        {maVector3D(0, 0, 0), 1, body},
        {maVector3D(1, 1, 1), 1, body},        // corner: on the faces
        {maVector3D(1.0001f, 0, 0), 1, nullptr},
        {maVector3D(10, 6, 1), 2, wing},       // node and box transforms both apply
        {maVector3D(10, 0, 0), 2, nullptr},
        {maVector3D(0, 0, 0), 7, nullptr},     // no box carries the key
        {maVector3D(10, 5, 0), 3, hidden},
    };
    for (const Case& c : cases)
        EXPECT_EQ(instance.model->FindHitBoxAt(c.point, c.key), c.expected)
            << c.point.x << "," << c.point.y << "," << c.point.z << " key " << c.key;
}

TEST(CollisionModel, IntersectHitBoxesFindsTheNearestBoxAndZeroFromInside)
{
    phyCollisionModelNode* root = Node("root");
    phyCollisionModelNode* far = Node("far");
    far->transform = Translation(20, 0, 0);
    root->AddChild(far);
    phyHitBox* near = Box(maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 0, 1);
    phyHitBox* back = Box(maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 0, 2);
    root->boxes.push_back(near);
    far->boxes.push_back(back);
    auto prototype = Finish(root);
    Instance instance(*prototype);
    // The first three segments below run at z = 5. Before the placement the boxes reach only from
    // z = -1 to 1, so a query that left it out would miss them.
    const maMatrix4x4 placement = Translation(0, 0, 5);

    phyCollisionModelNode* node = nullptr;
    phyHitBox* box = nullptr;
    maVector3D normal;
    float t = -1.0f;
    ASSERT_TRUE(phyCollisionModel::IntersectHitBoxes(instance.model->nodes, maVector3D(-10, 0, 5),
                                                     maVector3D(30, 0, 5), placement, &node, &box, &normal, &t));
    EXPECT_EQ(box, near);
    EXPECT_EQ(node, root);
    // The near box begins at x = -1, 9 units into a segment of 40, so t = 0.225. The normal is
    // that of the face entered and points back towards the start.
    EXPECT_NEAR(t, 9.0f / 40.0f, 1e-5f);
    PHY_EXPECT_VEC(normal, -1, 0, 0, 1e-6f);

    // From the far side the other node's box is nearer.
    ASSERT_TRUE(phyCollisionModel::IntersectHitBoxes(instance.model->nodes, maVector3D(30, 0, 5),
                                                     maVector3D(-10, 0, 5), placement, &node, &box, &normal, &t));
    EXPECT_EQ(box, back);

    // Starting inside a box: parameter 0.
    ASSERT_TRUE(phyCollisionModel::IntersectHitBoxes(instance.model->nodes, maVector3D(0.5f, 0, 5),
                                                     maVector3D(30, 0, 5), placement, &node, &box, &normal, &t));
    EXPECT_EQ(box, near);
    EXPECT_EQ(t, 0.0f);

    // Missing everything.
    EXPECT_FALSE(phyCollisionModel::IntersectHitBoxes(instance.model->nodes, maVector3D(0, 10, 0),
                                                      maVector3D(30, 10, 0), placement, &node, &box, &normal, &t));
    // box and node still hold the hit of the call before, so these checks show that a miss clears
    // them.
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(node, nullptr);
}

TEST(CollisionModel, CollideActorTestsEveryMeshAndPutsTheBodyBack)
{
    phyRegisterShapeTests();
    phyCollisionModelNode* root = Node("root");
    phyCollisionModelNode* ground = Node("ground", MakeGridMesh(8));
    ground->transform = Translation(-4, 0, -4);
    root->AddChild(ground);
    auto prototype = Finish(root);
    Instance instance(*prototype);

    auto actor = phyTest_MakeBox(maVector3D(2, 2, 2), maVector3D(0.3f, 0.9f, 0.2f));
    phyContactBuffer contacts;
    instance.model->CollideActor(actor.get(), &contacts);
    EXPECT_GT(contacts.count, 0u);
    // Tolerance 0: the position must come back as the very same value, so a rounding error from
    // moving the body there and back would show.
    PHY_EXPECT_VEC(actor->body.position, 0.3f, 0.9f, 0.2f, 0);

    // High above: nothing.
    contacts.Clear();
    actor->body.position = maVector3D(0.3f, 9.0f, 0.2f);
    actor->body.UpdateWorldMatrix();
    instance.model->CollideActor(actor.get(), &contacts);
    EXPECT_EQ(contacts.count, 0u);
    PHY_EXPECT_VEC(actor->body.position, 0.3f, 9.0f, 0.2f, 0);
}

TEST(CollisionModel, InstanceCopiesBoundsAndResetsThem)
{
    phyCollisionModelNode* root = Node("root", MakeGridMesh(2));
    root->boxes.push_back(Box(maVector3D(-1, -1, -1), maVector3D(1, 1, 1), 0, 0));
    auto prototype = Finish(root);
    prototype->ComputeBounds();
    Instance instance(*prototype);
    EXPECT_EQ(instance.model->bounds.min.x, prototype->bounds.min.x);
    EXPECT_EQ(instance.model->candidates.capacity, 8u);
    instance.model->ResetBounds();
    // A reset box is inverted, min 1 above max -1, so it holds no point. This differs from
    // maAlignedBox_MakeEmpty, which starts from maFloatMax.
    PHY_EXPECT_VEC(instance.model->bounds.min, 1, 1, 1, 0);
    PHY_EXPECT_VEC(instance.model->bounds.max, -1, -1, -1, 0);
}

TEST(AlignedBoxHelpers, Table)
{
    maAlignedBox box;
    maAlignedBox_MakeEmpty(&box);
    EXPECT_EQ(box.min.x, maFloatMax);
    maAlignedBox_AddPoint(&box, maVector3D(1, 2, 3));
    maAlignedBox_AddPoint(&box, maVector3D(-1, 0, 5));
    PHY_EXPECT_VEC(box.min, -1, 0, 3, 0);
    PHY_EXPECT_VEC(box.max, 1, 2, 5, 0);
    PHY_EXPECT_VEC(maAlignedBox_Centre(box), 0, 1, 4, 0);
    maAlignedBox grown = box;
    maAlignedBox_Grow(&grown, 1.0f);
    PHY_EXPECT_VEC(grown.min, -2, -1, 2, 0);
    struct Case
    {
        maVector3D p;
        bool inside, insideXZ;
        float d2;
    };
    // d2 is the squared distance to the nearest point of the box, which spans (-1, 0, 3) to (1, 2,
    // 5). For (3, 5, 4) that is 2 over in x and 3 in y: 4 + 9 = 13.
    const Case cases[] = {
        {maVector3D(0, 1, 4), true, true, 0},
        {maVector3D(1, 2, 5), true, true, 0},     // corner, inclusive
        {maVector3D(0, 9, 4), false, true, 49},
        {maVector3D(3, 1, 4), false, false, 4},
        {maVector3D(3, 5, 4), false, false, 13},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(maAlignedBox_ContainsPoint(box, c.p), c.inside);
        EXPECT_EQ(maAlignedBox_ContainsPointXZ(box, c.p), c.insideXZ);
        EXPECT_TRUE(maAlignedBox_WithinDistance(box, c.p, c.d2));
        // A distance of 0 has no smaller value to try: 0 - 0.01 would be a negative square.
        if (c.d2 > 0)
        {
            EXPECT_FALSE(maAlignedBox_WithinDistance(box, c.p, c.d2 - 0.01f));
        }
    }
    const maAlignedBox touching{maVector3D(1, 2, 5), maVector3D(4, 4, 9)};
    const maAlignedBox apart{maVector3D(1.01f, 0, 3), maVector3D(4, 4, 9)};
    EXPECT_TRUE(maAlignedBox_Overlaps(box, touching));
    EXPECT_FALSE(maAlignedBox_Overlaps(box, apart));
    EXPECT_TRUE(maAlignedBox_IntersectsSegment(box, maVector3D(-5, 1, 4), maVector3D(5, 1, 4)));
    EXPECT_FALSE(maAlignedBox_IntersectsSegment(box, maVector3D(-5, 3, 4), maVector3D(5, 3, 4)));
}
