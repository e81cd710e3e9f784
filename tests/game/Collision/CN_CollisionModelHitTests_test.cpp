// The collision model's hit tests against brute force: segments sampled finely, points taken into
// each box's frame with quaternion rotations rather than the matrices the model uses.
#include "Collision/CN_CollisionModel.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/CN_HitTests.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "PHY_CollisionMesh.h"
#include "TW_TestSupport.h"
#include "Utility/UTL_Random.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{
// The brute-force searches step through a segment in 4000 parts, both ends included, so an entry
// found this way can lie up to 1/4000 after the true one.
constexpr int kSamples = 4000;

maQuaternion AboutY(float radians)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{radians, maVector3D(0, 1, 0)});
    return q;
}

maVector3D Rotate(const maQuaternion& q, const maVector3D& v)
{
    maVector3D r;
    maQuaternion_RotateVector(&r, q, v);
    return r;
}

// For a unit quaternion the conjugate is the inverse rotation, which is what the world-to-box
// conversions need.
maQuaternion Conjugate(const maQuaternion& q)
{
    return maQuaternion(q.w, -q.x, -q.y, -q.z);
}

maVector3D Minus(const maVector3D& a, const maVector3D& b)
{
    return maVector3D(a.x - b.x, a.y - b.y, a.z - b.z);
}

// t is not clamped; RandomSegment passes 2 to run on past its target.
maVector3D Lerp(const maVector3D& a, const maVector3D& b, float t)
{
    return maVector3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// A world point in a box's frame: model (position, q), node (position, yaw), box (centre, yaw).
struct Placement
{
    maVector3D modelPosition;
    maQuaternion modelOrientation;
    maVector3D nodePosition;
    float nodeYaw;
};

// A model point is rotated and then moved into the world, so the way back subtracts the position
// first and applies the inverse rotation second.
maVector3D ToModel(const Placement& p, const maVector3D& world)
{
    return Rotate(Conjugate(p.modelOrientation), Minus(world, p.modelPosition));
}

// Undoes the node's placement and then the box's own, in that order. The half extents play no
// part, so a box with zero centre and zero yaw leaves the point in the node's frame.
maVector3D ModelToBox(const Placement& p, const cnTestBox& box, const maVector3D& model)
{
    const maVector3D inNode = Rotate(Conjugate(AboutY(p.nodeYaw)), Minus(model, p.nodePosition));
    return Rotate(Conjugate(AboutY(box.yawRadians)), Minus(inNode, box.centre));
}

// Points on a face count as inside. The scale grows the extents and leaves the centre where it is.
bool InsideScaled(const cnTestBox& box, const maVector3D& local, float scale)
{
    return std::fabs(local.x) <= box.half.x * scale && std::fabs(local.y) <= box.half.y * scale &&
           std::fabs(local.z) <= box.half.z * scale;
}

// First sample fraction at which the segment is inside the box (scaled about its centre), or -1.
float BruteEntry(const Placement& p, const cnTestBox& box, const maVector3D& a, const maVector3D& b, float scale)
{
    for (int i = 0; i <= kSamples; ++i)
    {
        const float t = float(i) / kSamples;
        if (InsideScaled(box, ModelToBox(p, box, ToModel(p, Lerp(a, b, t))), scale))
            return t;
    }
    return -1.0f;
}

// Gives 0 for a point inside the box, so overlap depth does not show in this distance.
float PointBoxDistance(const cnTestBox& box, const maVector3D& local, float scale)
{
    const maAlignedBox aligned{maVector3D(-box.half.x * scale, -box.half.y * scale, -box.half.z * scale),
                               maVector3D(box.half.x * scale, box.half.y * scale, box.half.z * scale)};
    return std::sqrt(maAlignedBox_DistanceSquared(aligned, local));
}

// The boxes of the test model: keys 0 and 2, turned against their node.
std::vector<cnTestBox> Boxes()
{
    // A box's index in this list is the id the tests expect back from the model: 2 is the fuselage
    // and 4 the engine. Reordering the list breaks those tests.
    return {{"COL_LeftWing", maVector3D(-4, 0, 0), maVector3D(3, 0.3f, 1.2f), 0, 0.2f},
            {"COL_RightWing", maVector3D(4, 0, 0), maVector3D(3, 0.3f, 1.2f), 0, -0.2f},
            {"COL_Fuselage", maVector3D(0, 0.2f, -1), maVector3D(0.8f, 0.8f, 4), 0, 0.0f},
            {"COL_Tail", maVector3D(0, 1, -5), maVector3D(0.2f, 1, 0.8f), 2, 0.4f},
            {"COL_Engine", maVector3D(0, 0, 3.5f), maVector3D(0.6f, 0.6f, 0.6f), 2, 0.7f}};
}

// Holds a model and a brute-force description of the same placement, so that the two can be
// compared. A test calls Build before anything else, then draws random segments or points and
// checks the model's answers against the Brute helpers.
class HitTestModel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        // A fixed seed makes a run repeatable, so a failing index in a message points to the same
        // segment the next time.
        utlRandom_Seed(&m_random, 2024);
    }
    void TearDown() override
    {
        // The model is null when a test never built one or has already released it. It goes before
        // the prototype it was initialised from, and both go before the scene manager.
        if (m_model != nullptr)
            m_model->Release();
        m_model.reset();
        m_prototype.reset();
        twPhysicsSceneManager::DestroyInstance();
        // The placement counts are global; resetting them keeps this fixture's value out of other
        // tests.
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }

    // Replaces the prototype before the model, so a test that builds twice must release and reset
    // the old model first.
    void Build(int32_t entityType, phyCollisionMesh* mesh = nullptr)
    {
        m_placement.modelPosition = maVector3D(50, 20, -30);
        // The axis is already of unit length, 0.36 + 0.64 = 1, and tilted, so model axes and world
        // axes do not coincide.
        maQuaternion_FromAxisAngle(&m_placement.modelOrientation,
                                   maRotationAboutAxis{0.7f, maVector3D(0.6f, 0.0f, 0.8f)});
        m_placement.nodePosition = maVector3D(0, 1, 0.5f);
        m_placement.nodeYaw = 0.3f;
        m_boxes = Boxes();
        m_prototype.reset(
            cnTest_BuildPrototype(m_boxes, cnTest_Placement(m_placement.nodePosition, m_placement.nodeYaw), mesh));
        m_model = std::make_unique<cnCollisionModel>();
        cnCollisionModel::Params params;
        params.entityType = entityType;
        params.entityId = 3;
        m_model->Init(params, m_prototype.get(), m_placement.modelPosition, m_placement.modelOrientation);
    }

    float Uniform(float a, float b) { return utlRandom_FloatRange(&m_random, a, b); }
    maVector3D Around(float spread)
    {
        return maVector3D(m_placement.modelPosition.x + Uniform(-spread, spread),
                          m_placement.modelPosition.y + Uniform(-spread, spread),
                          m_placement.modelPosition.z + Uniform(-spread, spread));
    }
    // A random segment through the model's neighbourhood.
    void RandomSegment(cnHitTest* test)
    {
        // The target is the midpoint of the segment, because the end lies twice as far from the
        // start. Starts spread over 15 units and targets over 5, so many segments pass close to
        // the boxes without all hitting them.
        test->start = Around(15.0f);
        const maVector3D target = Around(5.0f);
        test->end = Lerp(test->start, target, 2.0f);
        test->t = 1.0f;
    }

    // Brute force of the hit-box test: nearest entry among the boxes the filter admits.
    float BruteHitBoxes(const cnHitTest& test, uint32_t key, float scale, int32_t* index,
                        const std::vector<bool>& skip = {})
    {
        // 2 lies beyond any fraction on the segment, so the first entry found replaces it. A miss
        // returns 2 with an index of -1.
        float best = 2.0f;
        *index = -1;
        for (size_t i = 0; i < m_boxes.size(); ++i)
        {
            // An empty skip list leaves no box out; otherwise it needs one entry per box, in the
            // order of m_boxes.
            if (m_boxes[i].queryKey != key || (!skip.empty() && skip[i]))
                continue;
            const float t = BruteEntry(m_placement, m_boxes[i], test.start, test.end, scale);
            // The strict comparison lets the lower index keep a tie.
            if (t >= 0.0f && t < best)
            {
                best = t;
                *index = int32_t(i);
            }
        }
        return best;
    }

    utlRandom m_random;
    Placement m_placement;
    std::vector<cnTestBox> m_boxes;
    std::unique_ptr<cnCollisionModelPrototype> m_prototype;
    std::unique_ptr<cnCollisionModel> m_model;
};

const float kStep = 1.0f / kSamples;

// A flat grid of n x n unit quads over [0, n] x [0, n] at height 0.
phyCollisionMesh* MakeGridMesh(int n)
{
    // Vertices are stored row by row along z with n + 1 in each row, so a grid of 8 has 81
    // vertices and 128 triangles.
    std::vector<float> positions;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            positions.insert(positions.end(), {float(i), 0.0f, float(j)});
    std::vector<uint16_t> triangles;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // In a grid of 8 the quad at i = 0, j = 1 has corners a = 9, b = 10, c = 18 and d =
            // 19. Its two triangles share the edge b-c.
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            // Both triangles wind the same way, with their normals along +y.
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    auto* mesh = new phyCollisionMesh;
    mesh->BuildFromGeometry(positions.data(), uint32_t(positions.size() / 3), triangles.data(),
                            uint32_t(triangles.size() / 3), 2, 0.0f);
    mesh->BuildQuadTree();
    return mesh;
}
} // namespace

TEST_F(HitTestModel, BoundsTestMatchesBruteForceAtScaleOneAndTwo)
{
    Build(6);
    // Read before the loop changes the scale, so the brute force applies the scale to the unscaled
    // bounds.
    const maAlignedBox bounds = m_model->GetModelBounds();
    const maVector3D centre = maAlignedBox_Centre(bounds);
    const cnTestBox asBox{"bounds", centre,
                          maVector3D((bounds.max.x - bounds.min.x) * 0.5f, (bounds.max.y - bounds.min.y) * 0.5f,
                                     (bounds.max.z - bounds.min.z) * 0.5f),
                          0, 0.0f};
    // The bounds are in model space: no node placement.
    Placement modelOnly = m_placement;
    // With the node at the origin and unturned, BruteEntry's conversion ends in model space.
    modelOnly.nodePosition = maVector3D(0, 0, 0);
    modelOnly.nodeYaw = 0.0f;
    int hits = 0;
    for (float scale : {1.0f, 2.0f})
    {
        m_model->SetScale(scale);
        for (int i = 0; i < 300; ++i)
        {
            cnHitTest test;
            RandomSegment(&test);
            // The brute force grows the box about its own centre, so agreement at scale 2 means
            // that the model inflates its bounds about their centre and not about the model's
            // origin.
            const float expected = BruteEntry(modelOnly, asBox, test.start, test.end, scale);
            const bool hit = m_model->RayTestBounds(test);
            ASSERT_EQ(hit, expected >= 0.0f) << i << " scale " << scale;
            if (hit)
            {
                ++hits;
                EXPECT_NEAR(test.t, expected, kStep * 1.01f) << i;
                // The sampled entry can be late but not early, so the exact one may exceed it by
                // rounding alone.
                EXPECT_LE(test.t, expected + 1e-6f) << i;
            }
        }
    }
    // Guards against a pass in which nearly all segments miss and the entry checks hardly run.
    EXPECT_GT(hits, 50);
    // Only a nearer hit counts: a test already at 0 is left alone.
    cnHitTest test;
    test.start = maVector3D(m_placement.modelPosition.x, m_placement.modelPosition.y + 40, m_placement.modelPosition.z);
    test.end = m_placement.modelPosition;
    test.t = 0.0f;
    EXPECT_FALSE(m_model->RayTestBounds(test));
    EXPECT_FLOAT_EQ(test.t, 0.0f);
}

TEST_F(HitTestModel, HitBoxesByKeyMatchBruteForceAndScaleOnlyForAircraft)
{
    for (int32_t type : {6, 1})  // a vehicle, then an aircraft
    {
        Build(type);
        const float scale = 1.5f;
        m_model->SetScale(scale);
        // Entity types up to 3 scale their hit boxes with the model; for type 6 the boxes must
        // stay at full size although the model's scale is 1.5.
        const float boxScale = type <= 3 ? scale : 1.0f;
        int hits = 0;
        for (uint32_t key : {0u, 2u})
        {
            for (int i = 0; i < 250; ++i)
            {
                cnHitTest test;
                RandomSegment(&test);
                int32_t expectedIndex = -1;
                const float expected = BruteHitBoxes(test, key, boxScale, &expectedIndex);
                cnHitLocation* location = nullptr;
                int32_t boxId = -1;
                const bool hit = m_model->RayTestHitBoxes(test, key, &location, &boxId, false);
                ASSERT_EQ(hit, expectedIndex >= 0) << "type " << type << " key " << key << " ray " << i;
                if (!hit)
                    continue;
                ++hits;
                EXPECT_NEAR(test.t, expected, kStep * 1.01f) << i;
                // The id has to match as well as the entry, which catches a box that is reported
                // in place of a nearer one.
                EXPECT_EQ(boxId, expectedIndex) << i;
                EXPECT_EQ(location, m_model->GetHitLocation(expectedIndex)) << i;
            }
        }
        EXPECT_GT(hits, 40) << type;
        // The next pass of the loop calls Build, which replaces the prototype this model was
        // initialised from.
        m_model->Release();
        m_model.reset();
    }
}

TEST_F(HitTestModel, BrokenLocationsAreSkippedUnlessAskedFor)
{
    Build(1);
    m_model->GetHitLocation(2)->SetStateFlag(cnHitLocationState_Broken);  // the fuselage
    std::vector<bool> skipBroken(m_boxes.size(), false);
    // The same index as the broken location, so the brute force leaves out what the model should
    // leave out.
    skipBroken[2] = true;
    int differ = 0;
    for (int i = 0; i < 300; ++i)
    {
        cnHitTest test;
        RandomSegment(&test);
        // Copied before the first ray test, which lowers t on a hit; both queries must start from
        // t = 1.
        cnHitTest withBroken = test;
        int32_t expectedIndex = -1, expectedAll = -1;
        BruteHitBoxes(test, 0, 1.0f, &expectedIndex, skipBroken);
        BruteHitBoxes(test, 0, 1.0f, &expectedAll);
        int32_t boxId = -1, boxIdAll = -1;
        EXPECT_EQ(m_model->RayTestHitBoxes(test, 0, nullptr, &boxId, false), expectedIndex >= 0) << i;
        EXPECT_EQ(m_model->RayTestHitBoxes(withBroken, 0, nullptr, &boxIdAll, true), expectedAll >= 0) << i;
        if (expectedIndex >= 0)
        {
            EXPECT_EQ(boxId, expectedIndex) << i;
        }
        if (expectedAll >= 0)
        {
            EXPECT_EQ(boxIdAll, expectedAll) << i;
        }
        // Counts the segments for which the broken box changes the answer. Without enough of them
        // the test could pass even if the flag had no effect.
        differ += expectedIndex != expectedAll;
    }
    EXPECT_GT(differ, 5);
}

TEST_F(HitTestModel, ARayStartingInAnOcclusionZoneSkipsThatBox)
{
    Build(6);
    // Location 4 is the engine, which answers to key 2, so the ray tests below pass that key.
    cnHitLocation* engine = m_model->GetHitLocation(4);
    cnHitLocationTemplate* hitTemplate = engine->GetTemplate();
    // Straight down onto the engine from above, and straight up from below.
    const cnTestBox& box = m_boxes[4];
    // The reverse of ModelToBox followed by ToModel: it turns and moves through the box, then the
    // node, then the model. Another order would put the points elsewhere, because each offset is
    // given in its parent's frame.
    auto worldOf = [&](const maVector3D& inBox) {
        maVector3D p = Rotate(AboutY(box.yawRadians), inBox);
        p = maVector3D(p.x + box.centre.x, p.y + box.centre.y, p.z + box.centre.z);
        p = Rotate(AboutY(m_placement.nodeYaw), p);
        p = maVector3D(p.x + m_placement.nodePosition.x, p.y + m_placement.nodePosition.y,
                       p.z + m_placement.nodePosition.z);
        p = Rotate(m_placement.modelOrientation, p);
        return maVector3D(p.x + m_placement.modelPosition.x, p.y + m_placement.modelPosition.y,
                          p.z + m_placement.modelPosition.z);
    };
    const maVector3D above = worldOf(maVector3D(0, 10, 0));
    const maVector3D below = worldOf(maVector3D(0, -10, 0));
    // A zone opening 45 degrees from the +y face; the sign of the angles that opens it outward is
    // the zone's own business, so take the one that hides the point above.
    for (float angle : {45.0f, -45.0f})
    {
        // Drops the zone of the previous angle, so that a single zone is in force when the loop
        // ends.
        hitTemplate->AceKillOcclusionZones.clear();
        cnAceKillOcclusionZone zone;
        zone.Faces = 2;
        zone.Angles = maVector4D(angle, angle, angle, angle);
        // The planes are derived from Angles, so they are rebuilt after the angles are set and
        // before the zone goes into the list. The template is rebuilt once the list has changed.
        zone.RebuildPlanes();
        hitTemplate->AceKillOcclusionZones.push_back(zone);
        hitTemplate->RebuildOcclusionZones();
        if (engine->IsRayStartOccluded(above, m_model->GetWorldMatrix(), 1.0f))
            break;
    }
    // The two rays below prove something only if the zone hides one start and not the other, so
    // the test stops here otherwise.
    ASSERT_TRUE(engine->IsRayStartOccluded(above, m_model->GetWorldMatrix(), 1.0f));
    ASSERT_FALSE(engine->IsRayStartOccluded(below, m_model->GetWorldMatrix(), 1.0f));

    cnHitTest fromBelow;
    fromBelow.start = below;
    // The segment runs 10 units to the box's centre and the box reaches 0.6 below it, so the entry
    // lies at 9.4 / 10 = 0.94.
    fromBelow.end = worldOf(maVector3D(0, 0, 0));
    int32_t boxId = -1;
    EXPECT_TRUE(m_model->RayTestHitBoxes(fromBelow, 2, nullptr, &boxId, false));
    EXPECT_EQ(boxId, 4);
    cnHitTest fromAbove;
    fromAbove.start = above;
    fromAbove.end = worldOf(maVector3D(0, 0, 0));
    boxId = -1;
    // This ray mirrors the one from below and would enter at the same fraction, which leaves the
    // zone as the reason for the miss. The id must keep its initial -1.
    EXPECT_FALSE(m_model->RayTestHitBoxes(fromAbove, 2, nullptr, &boxId, false));
    EXPECT_EQ(boxId, -1);
}

TEST_F(HitTestModel, AnOutOfRangeBoxIdIsSkippedWithARateLimitedError)
{
    Build(6);
    phyHitBox* fuselage = m_prototype->GetHitLocationTemplate(2)->GetHitBox();
    // The model has five hit locations, so an id of 99 cannot index them. The box belongs to the
    // prototype's template and is changed in place.
    fuselage->m_id = 99;
    cnHitTest test;
    test.start = m_placement.modelPosition;
    test.end = maVector3D(m_placement.modelPosition.x + 100, m_placement.modelPosition.y, m_placement.modelPosition.z);
    twLogCapture log;
    const int calls = 200;
    for (int i = 0; i < calls; ++i)
    {
        // A fresh copy keeps a hit in one call from shortening the ray for the next.
        cnHitTest copy = test;
        int32_t boxId = -1;
        m_model->RayTestHitBoxes(copy, 0, nullptr, &boxId, false);
        EXPECT_NE(boxId, 99);
    }
    const int reports = twCountOf(log.Text(), "BoxId out of range on collision model [");
    // At least one of the 200 calls must report, but fewer than 20 may.
    EXPECT_GE(reports, 1);
    EXPECT_LT(reports, 20);
    EXPECT_NE(log.Text().find("model may need to be run through the collision decorator"), std::string::npos);

    // The swept-sphere test reports its own message.
    log.Take();
    maVector3D contact;
    m_model->SweptSphereTestHitBoxes(test.start, test.end, 0.5f, 0, &contact, 1000.0f, 0.0f);
    EXPECT_NE(log.Text().find("box->m_id out of bounds for m_hitLocations[]"), std::string::npos);
    // Puts back the valid id before the model is released and the prototype destroyed.
    fuselage->m_id = 2;
}

TEST_F(HitTestModel, MeshTestsMatchTheMeshPlaneAndFindTheHitBoxUnderThePoint)
{
    // A flat 8 x 8 grid in the node's frame at y = 0, x and z from 0 to 8: it crosses the left wing
    // box (x -7 .. -1) not at all and the right wing (x 1 .. 7) where z lies within +-1.2.
    phyCollisionMesh* mesh = MakeGridMesh(8);
    Build(6, mesh);
    int hits = 0;
    for (int i = 0; i < 300; ++i)
    {
        cnHitTest test;
        RandomSegment(&test);
        // Brute: where the segment crosses the node's y = 0 plane inside the grid.
        const maVector3D a = ModelToBox(m_placement, {"", maVector3D(0, 0, 0), maVector3D(0, 0, 0), 0, 0.0f},
                                        ToModel(m_placement, test.start));
        // The blank box has no offset and no turn, so the result is in the node's frame, where the
        // grid lies at y = 0.
        const maVector3D b = ModelToBox(m_placement, {"", maVector3D(0, 0, 0), maVector3D(0, 0, 0), 0, 0.0f},
                                        ToModel(m_placement, test.end));
        float expected = -1.0f;
        // Ends on opposite sides also guarantee that a.y - b.y is not 0. With a.y = 3 and b.y = -1
        // the crossing is at 3 / 4 = 0.75.
        if ((a.y > 0.0f) != (b.y > 0.0f))
        {
            const float t = a.y / (a.y - b.y);
            const maVector3D p = Lerp(a, b, t);
            if (p.x >= 0.0f && p.x <= 8.0f && p.z >= 0.0f && p.z <= 8.0f)
                expected = t;
        }
        cnHitTest mesh = test;
        // -5 differs from both a box id and the -1 that stands for a hit with no box under it, so
        // an index left unwritten shows up.
        int32_t index = -5;
        const bool hit = m_model->RayTestMeshHitBox(mesh, 0, &index);
        ASSERT_EQ(hit, expected >= 0.0f) << i;
        if (!hit)
            continue;
        ++hits;
        EXPECT_NEAR(mesh.t, expected, 1e-3f) << i;
        // The box under the hit point: the first box of key 0 that holds it.
        const maVector3D p = Lerp(a, b, expected);
        int32_t under = -1;
        bool nearFace = false;
        for (size_t k = 0; k < m_boxes.size(); ++k)
        {
            if (m_boxes[k].queryKey != 0)
                continue;
            const maVector3D local =
                Rotate(Conjugate(AboutY(m_boxes[k].yawRadians)), Minus(p, m_boxes[k].centre));
            // The distance to the nearest face, positive inside the box and negative outside.
            const float margin = std::min({m_boxes[k].half.x - std::fabs(local.x), m_boxes[k].half.y - std::fabs(local.y),
                                           m_boxes[k].half.z - std::fabs(local.z)});
            // Within 0.001 of a face rounding can put the point on either side, so the index is
            // not checked for such a hit.
            nearFace = nearFace || std::fabs(margin) < 1e-3f;
            if (under < 0 && margin >= 0.0f)
                under = int32_t(k);
        }
        if (!nearFace)
        {
            EXPECT_EQ(index, under) << i;
        }
        // The plain mesh test agrees and lowers t only on a nearer hit.
        cnHitTest plain = test;
        EXPECT_TRUE(m_model->RayTestMesh(plain));
        EXPECT_FLOAT_EQ(plain.t, mesh.t);
        cnHitTest nearer = test;
        // The mesh lies beyond this t. RayTestMesh still returns true, unlike the bounds test, but
        // must leave the nearer t as it was.
        nearer.t = mesh.t * 0.5f;
        EXPECT_TRUE(m_model->RayTestMesh(nearer));
        EXPECT_FLOAT_EQ(nearer.t, mesh.t * 0.5f);
    }
    EXPECT_GT(hits, 20);
}

TEST_F(HitTestModel, SweptSphereFindsTheNearestBoxWithinTheMaximum)
{
    Build(1);
    // The model moves; the boxes are taken where it will be after the lead time.
    const maVector3D velocity(10, 0, 0);
    // The lead time is applied to the velocity given here; the position and orientation stay as
    // built.
    m_model->Update(0.0f, m_placement.modelPosition, m_placement.modelOrientation, velocity, true);
    const float lead = 0.5f;
    Placement led = m_placement;
    // 10 units a second for 0.5 seconds moves the expected boxes 5 units along x.
    led.modelPosition = maVector3D(m_placement.modelPosition.x + velocity.x * lead, m_placement.modelPosition.y,
                                   m_placement.modelPosition.z);
    int found = 0;
    for (int i = 0; i < 200; ++i)
    {
        cnHitTest segment;
        RandomSegment(&segment);
        const float radius = 0.5f;
        const float maxDistance = 4.0f;
        // Starting at the maximum means that a box has to be strictly nearer than that to count.
        float best = maxDistance;
        for (size_t b = 0; b < m_boxes.size(); ++b)
        {
            if (m_boxes[b].queryKey != 0)
                continue;
            float nearest = 1e30f;
            for (int s = 0; s <= 2000; ++s)
            {
                const maVector3D p = Lerp(segment.start, segment.end, float(s) / 2000.0f);
                nearest = std::min(nearest, PointBoxDistance(m_boxes[b], ModelToBox(led, m_boxes[b], ToModel(led, p)), 1.0f));
            }
            // Turns the distance from the segment to the box into the gap left by the sphere; it
            // is negative when the two overlap.
            best = std::min(best, nearest - radius);
        }
        maVector3D contact(0, 0, 0);
        const bool hit = m_model->SweptSphereTestHitBoxes(segment.start, segment.end, radius, 0, &contact,
                                                          maxDistance, lead);
        // Sampling overestimates the distance by at most half a sample step of the segment.
        const float slack = maVector3D::Length(Minus(segment.end, segment.start)) / 2000.0f;
        // Sampled distances between maxDistance - slack and maxDistance are too close to call, so
        // neither result is required there.
        if (best < maxDistance - slack)
        {
            ASSERT_TRUE(hit) << i;
            ++found;
            // The contact point lies on (or in) one of the led boxes, within the slack of the nearest.
            float onBox = 1e30f;
            for (const cnTestBox& b : m_boxes)
                if (b.queryKey == 0)
                    onBox = std::min(onBox, PointBoxDistance(b, ModelToBox(led, b, ToModel(led, contact)), 1.0f));
            EXPECT_LT(onBox, 1e-3f) << i;
        }
        else if (best >= maxDistance)
        {
            EXPECT_FALSE(hit) << i;
        }
    }
    EXPECT_GT(found, 20);
}

TEST_F(HitTestModel, SphereQueryReturnsTheUnbrokenBoxesWithinTheRadius)
{
    Build(6);
    // Box 0 has key 0 and would otherwise be found, which is why the expected list below leaves it
    // out.
    m_model->GetHitLocation(0)->SetStateFlag(cnHitLocationState_Broken);
    for (float scale : {1.0f, 1.6f})
    {
        m_model->SetScale(scale);
        // Scaled with the model about its origin: a point in model space scales the same way.
        Placement scaled = m_placement;
        // Node offset, box centre and half extents all take the scale, while the rotations do not
        // change. At 1.6 a wing centred 4 units out moves to 6.4.
        scaled.nodePosition = maVector3D(m_placement.nodePosition.x * scale, m_placement.nodePosition.y * scale,
                                         m_placement.nodePosition.z * scale);
        int total = 0;
        for (int i = 0; i < 200; ++i)
        {
            const maVector3D centre = Around(10.0f);
            const float radius = Uniform(0.5f, 5.0f);
            // Three boxes have key 0, so eight slots cannot cut the result short.
            int32_t ids[8];
            float distances[8];
            const int32_t count = m_model->SphereQueryHitBoxes(centre, radius, 0, ids, distances, 8);
            std::vector<int32_t> expected;
            std::vector<float> expectedDistance;
            for (size_t b = 0; b < m_boxes.size(); ++b)
            {
                if (m_boxes[b].queryKey != 0 || b == 0)
                    continue;
                cnTestBox box = m_boxes[b];
                box.centre = maVector3D(box.centre.x * scale, box.centre.y * scale, box.centre.z * scale);
                const float d = PointBoxDistance(box, ModelToBox(scaled, box, ToModel(scaled, centre)), scale);
                // A box that just touches the sphere is included.
                if (d <= radius)
                {
                    expected.push_back(int32_t(b));
                    expectedDistance.push_back(d);
                }
            }
            ASSERT_EQ(size_t(count), expected.size()) << i;
            for (int32_t k = 0; k < count; ++k)
            {
                // Ids must come back in ascending box order, the order in which the expected list
                // was filled.
                EXPECT_EQ(ids[k], expected[size_t(k)]) << i;
                EXPECT_NEAR(std::sqrt(distances[k]), expectedDistance[size_t(k)], 1e-3f) << i;  // squared
            }
            total += count;
        }
        EXPECT_GT(total, 20) << scale;
    }
    // Room for fewer ids than boxes found: the count stops at the room.
    int32_t one[1];
    // A radius of 100 takes in both unbroken boxes of key 0, so there is more to return than the
    // single slot can hold.
    float oneDistance[1];
    EXPECT_LE(m_model->SphereQueryHitBoxes(m_placement.modelPosition, 100.0f, 0, one, oneDistance, 1), 1);
}

TEST(CnCollisionModelInflation, ScaleRunsFromZeroRangeToWeaponRangeTimesTheFactor)
{
    // The scale goes linearly from the zero-range to the weapon-range setting over distance /
    // range, held at 1, and is then multiplied by the factor. Class 0 takes the projectile pair
    // and class 1 the crosshair pair: 25 of 100 at a factor of 0.5 gives (2 + 2 x 0.25) x 0.5 =
    // 1.25. A range of 0 or less takes the weapon-range setting, so -5 with a factor of 2 gives 3
    // x 2 = 6.
    cnCollisionSettings settings;
    settings.ScaleModelsVsPlayerProjectilesAtZeroRange = 1.0f;
    settings.ScaleModelsVsPlayerProjectilesAtWeaponRange = 3.0f;
    settings.ScaleModelsVsPlayerCrosshairAtZeroRange = 2.0f;
    settings.ScaleModelsVsPlayerCrosshairAtWeaponRange = 4.0f;
    const struct
    {
        int32_t weaponClass;
        float distance, range, factor, scale;
    } cases[] = {
        {0, 0.0f, 100.0f, 1.0f, 1.0f},   {0, 50.0f, 100.0f, 1.0f, 2.0f},  {0, 100.0f, 100.0f, 1.0f, 3.0f},
        {0, 500.0f, 100.0f, 1.0f, 3.0f}, {0, 50.0f, 100.0f, 2.0f, 4.0f},  {1, 25.0f, 100.0f, 0.5f, 1.25f},
        {1, 0.0f, 0.0f, 1.0f, 4.0f},     {0, 10.0f, -5.0f, 2.0f, 6.0f},   {1, 10.0f, 0.0f, 0.5f, 2.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(cnCollisionModel::InflationScale(settings, c.weaponClass, c.distance, c.range, c.factor),
                        c.scale)
            << c.weaponClass << " " << c.distance << " " << c.range << " " << c.factor;
}

TEST_F(HitTestModel, InflateForHitTestReadsTheSettingsAndTheDataflowConstants)
{
    // The inflation takes its settings from the database, so the object must exist before
    // InflateForHitTest is called.
    cnTestDatabase database;
    auto* settings = database.Create<cnCollisionSettings>("cnCollisionSettings", "CollisionSettings", "global/ai");
    ASSERT_NE(settings, nullptr);
    settings->ScaleModelsVsPlayerProjectilesAtZeroRange = 1.0f;
    settings->ScaleModelsVsPlayerProjectilesAtWeaponRange = 3.0f;
    // The constants are global and may already be running, so the test shuts them down at its end
    // only if it started them itself.
    const bool wasInitialised = dfConstants_IsInitialised();
    if (!wasInitialised)
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
    // Constant 54 is read as the weapon range and 55 as the factor on the scale.
    dfConstants_SetFloat(54, 200.0f);
    dfConstants_SetFloat(55, 1.5f);
    Build(1);

    cnHitTestInflation inflation;
    inflation.mode = cnHitTestInflation_ByDistance;
    inflation.weaponClass = 0;
    // 100 units from the model is half of the weapon range of 200.
    inflation.origin = maVector3D(m_placement.modelPosition.x - 100.0f, m_placement.modelPosition.y,
                                  m_placement.modelPosition.z);
    // Inflation replaces this scale instead of multiplying it, and RestoreScale has to bring it
    // back.
    m_model->SetScale(1.25f);
    m_model->InflateForHitTest(inflation);
    EXPECT_FLOAT_EQ(m_model->GetScale(), 3.0f);  // (1 + 2 x 0.5) x 1.5
    m_model->RestoreScale();
    EXPECT_FLOAT_EQ(m_model->GetScale(), 1.25f);

    // A weapon range of 0 takes the weapon-range scale rather than dividing by it.
    dfConstants_SetFloat(54, 0.0f);
    m_model->InflateForHitTest(inflation);
    // The weapon-range setting of 3 times the factor of 1.5.
    EXPECT_FLOAT_EQ(m_model->GetScale(), 4.5f);
    EXPECT_TRUE(std::isfinite(m_model->GetScale()));
    m_model->RestoreScale();

    inflation.mode = cnHitTestInflation_Fixed;
    inflation.fixedScale = 2.5f;
    m_model->InflateForHitTest(inflation);
    // A fixed scale is taken as given; constant 55 still holds 1.5 and does not multiply it.
    EXPECT_FLOAT_EQ(m_model->GetScale(), 2.5f);
    m_model->RestoreScale();
    inflation.mode = cnHitTestInflation_None;
    m_model->InflateForHitTest(inflation);
    // Mode None sets the scale to 1 instead of keeping 1.25, so it needs a RestoreScale like the
    // other modes.
    EXPECT_FLOAT_EQ(m_model->GetScale(), 1.0f);
    m_model->RestoreScale();
    EXPECT_FLOAT_EQ(m_model->GetScale(), 1.25f);

    // An inflated bounds test hits a ray that the plain one misses.
    inflation.mode = cnHitTestInflation_Fixed;
    inflation.fixedScale = 3.0f;
    m_model->SetScale(1.0f);
    const maAlignedBox bounds = m_model->GetModelBounds();
    const float reach = (bounds.max.y - bounds.min.y) * 0.5f;
    const maVector3D centre = maAlignedBox_Centre(bounds);
    maVector3D worldCentre;
    maMatrix4x4_TransformPoint(&worldCentre, m_model->GetWorldMatrix(), centre);
    maVector3D up;
    // Transformed as a direction, so the model's position does not enter into it.
    maMatrix4x4_TransformVector(&up, m_model->GetWorldMatrix(), maVector3D(0, 1, 0));
    cnHitTest test;
    // The ray passes at twice the half height from the centre: outside the bounds at scale 1 and
    // inside them at scale 3.
    const float offset = reach * 2.0f;
    const maVector3D side = maVector3D(worldCentre.x + up.x * offset, worldCentre.y + up.y * offset,
                                       worldCentre.z + up.z * offset);
    maVector3D along;
    maMatrix4x4_TransformVector(&along, m_model->GetWorldMatrix(), maVector3D(1, 0, 0));
    // Running parallel to the model's x axis keeps the ray at that height along its whole length.
    test.start = maVector3D(side.x - along.x * 100, side.y - along.y * 100, side.z - along.z * 100);
    test.end = maVector3D(side.x + along.x * 100, side.y + along.y * 100, side.z + along.z * 100);
    // The plain test gets a copy, so the inflated test starts from an untouched t.
    cnHitTest plain = test;
    EXPECT_FALSE(m_model->RayTestBounds(plain));
    m_model->InflateForHitTest(inflation);
    EXPECT_TRUE(m_model->RayTestBounds(test));
    m_model->RestoreScale();

    if (!wasInitialised)
        dfConstants_Shutdown();
}

// ---- The geometric helpers

TEST(CnHitTestHelpers, ClosestParametersClampToTheSegment)
{
    // The segment is 10 long, so a point at x = 5 projects to 0.5. Points beyond the ends are held
    // at 0 and 1, and a segment of no length gives 0 instead of dividing by its length.
    const maVector3D a(0, 0, 0), b(10, 0, 0);
    EXPECT_FLOAT_EQ(cnSegment_ClosestParameter(a, b, maVector3D(5, 3, 0)), 0.5f);
    EXPECT_FLOAT_EQ(cnSegment_ClosestParameter(a, b, maVector3D(-5, 3, 0)), 0.0f);
    EXPECT_FLOAT_EQ(cnSegment_ClosestParameter(a, b, maVector3D(50, 3, 0)), 1.0f);
    EXPECT_FLOAT_EQ(cnSegment_ClosestParameter(a, a, maVector3D(5, 3, 0)), 0.0f);
    // In the x-z plane height does not count.
    EXPECT_FLOAT_EQ(cnSegment_ClosestParameterXZ(maVector3D(0, 0, 0), maVector3D(10, 100, 0), maVector3D(2, -50, 7)),
                    0.2f);
}

TEST(CnHitTestHelpers, SegmentBoxDistanceMatchesSampling)
{
    utlRandom random;
    utlRandom_Seed(&random, 99);
    auto uniform = [&](float a, float b) { return utlRandom_FloatRange(&random, a, b); };
    for (int i = 0; i < 300; ++i)
    {
        // Boxes get a random position and a turn about y, so the distance is also checked for
        // boxes not aligned with the world axes.
        const maMatrix4x4 world = cnTest_Placement(maVector3D(uniform(-5, 5), uniform(-5, 5), uniform(-5, 5)),
                                                   uniform(-3.0f, 3.0f));
        const maVector3D half(uniform(0.2f, 3), uniform(0.2f, 3), uniform(0.2f, 3));
        const maVector3D a(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        const maVector3D b(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10));
        maVector3D onSegment, onBox;
        const float d = cnSegment_BoxDistance(a, b, world, half, &onSegment, &onBox);
        float sampled = 1e30f;
        const maAlignedBox box{maVector3D(-half.x, -half.y, -half.z), half};
        for (int s = 0; s <= 4000; ++s)
        {
            maVector3D local;
            // Sampling works in the box's own frame, where the distance to an aligned box is
            // simple to compute.
            maMatrix4x4_InverseTransformPoint(&local, world, Lerp(a, b, float(s) / 4000.0f));
            sampled = std::min(sampled, std::sqrt(maAlignedBox_DistanceSquared(box, local)));
        }
        const float slack = maVector3D::Length(Minus(b, a)) / 4000.0f;
        EXPECT_LE(d, sampled + 1e-4f) << i;
        // Neighbouring samples are one slack apart, so the sampled minimum can exceed the true one
        // by no more than that.
        EXPECT_GE(d, sampled - slack - 1e-4f) << i;
        // The two returned points must themselves be d apart, which ties them to the distance.
        EXPECT_NEAR(maVector3D::Length(Minus(onSegment, onBox)), d, 1e-3f) << i;
    }
}

TEST(CnHitTestHelpers, CapsuleCylinderAndSphere)
{
    const maVector3D p(0, 0, 0), q(0, 10, 0);
    float t = -1.0f;
    // Crossing the axis at height 5.
    EXPECT_TRUE(cnSegment_IntersectsCapsule(maVector3D(-5, 5, 0), maVector3D(5, 5, 0), p, q, 1.0f, &t));
    // t marks the closest approach to the axis, not the entry into the surface: the segment enters
    // the radius of 1 at x = -1, which would be 0.4.
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(cnSegment_IntersectsCylinder(maVector3D(-5, 5, 0), maVector3D(5, 5, 0), p, q, 1.0f, &t));
    // Passing 1.5 away.
    EXPECT_FALSE(cnSegment_IntersectsCapsule(maVector3D(-5, 5, 1.5f), maVector3D(5, 5, 1.5f), p, q, 1.0f, &t));
    // Just above the top: inside the capsule's cap, outside the cylinder.
    EXPECT_TRUE(cnSegment_IntersectsCapsule(maVector3D(-5, 10.5f, 0), maVector3D(5, 10.5f, 0), p, q, 1.0f, &t));
    // Height 10.5 is within the radius of q, which is enough for the rounded cap, but past the
    // cylinder's flat end at 10.
    EXPECT_FALSE(cnSegment_IntersectsCylinder(maVector3D(-5, 10.5f, 0), maVector3D(5, 10.5f, 0), p, q, 1.0f, &t));
    // Straight down the axis through the top disc.
    EXPECT_TRUE(cnSegment_IntersectsCylinder(maVector3D(0.2f, 20, 0), maVector3D(0.2f, 5, 0), p, q, 1.0f, &t));
    // The segment passes 3 from the centre, less the radius of 1.
    EXPECT_FLOAT_EQ(cnSegment_SphereDistance(maVector3D(-5, 3, 0), maVector3D(5, 3, 0), maVector3D(0, 0, 0), 1.0f),
                    2.0f);
    // Through the centre the distance is 0 - 1 = -1, so an overlap gives a negative value instead
    // of being held at 0.
    EXPECT_FLOAT_EQ(cnSegment_SphereDistance(maVector3D(-5, 0, 0), maVector3D(5, 0, 0), maVector3D(0, 0, 0), 1.0f),
                    -1.0f);
}

TEST(CnHitTestHelpers, BoxForms)
{
    const maAlignedBox box{maVector3D(0, 0, 0), maVector3D(2, 4, 6)};
    // The half extents (1, 2, 3) double and then gain 0.5 about the centre (1, 2, 3). On x that is
    // 1 - 2.5 = -1.5, and on z 3 + 6.5 = 9.5.
    const maAlignedBox grown = cnAlignedBox_ScaledGrown(box, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(grown.min.x, -1.5f);
    EXPECT_FLOAT_EQ(grown.max.y, 6.5f);
    EXPECT_FLOAT_EQ(grown.max.z, 9.5f);
    // Each axis is held to the box by itself: x rises to 0, z drops to 6 and y is already inside.
    const maVector3D nearest = cnAlignedBox_NearestPoint(box, maVector3D(-3, 2, 10));
    EXPECT_FLOAT_EQ(nearest.x, 0.0f);
    EXPECT_FLOAT_EQ(nearest.y, 2.0f);
    EXPECT_FLOAT_EQ(nearest.z, 6.0f);
    maVector3D half;
    maMatrix4x4 centred;
    // Splits the box into half extents and a matrix placed at its centre. The centre (1, 2, 3)
    // moved by 10 along x gives 11 and 3 in the matrix's translation row.
    cnAlignedBox_CentreForm(box, cnTest_Placement(maVector3D(10, 0, 0), 0.0f), &half, &centred);
    EXPECT_FLOAT_EQ(half.y, 2.0f);
    EXPECT_FLOAT_EQ(centred.m[3][0], 11.0f);
    EXPECT_FLOAT_EQ(centred.m[3][2], 3.0f);
    float t = -1.0f;
    // The segment covers 20 units in z and meets the face at z = 0 after 10 of them.
    EXPECT_TRUE(cnSegment_EnterBox(maVector3D(1, 2, -10), maVector3D(1, 2, 10), box, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Starting inside the box counts as entering at once.
    EXPECT_TRUE(cnSegment_EnterBox(maVector3D(1, 2, 3), maVector3D(1, 2, 10), box, &t));
    EXPECT_FLOAT_EQ(t, 0.0f);
    // The segment runs parallel to the x faces at x = 5, outside 0 to 2, so no part of it can
    // enter although its z range crosses the box.
    EXPECT_FALSE(cnSegment_EnterBox(maVector3D(5, 2, -10), maVector3D(5, 2, 10), box, &t));
}
