/*
 * Answers height, submersion, ray and overlap queries against water, and tests boxes against water
 * or terrain. Water is a flat sea without borders plus the shapes of rivers and other bodies,
 * which SetupWater sorts into a grid. Queries combine the sea level with what the grid finds: it
 * calls one of the small callbacks per candidate shape, and a query struct passed as the user
 * pointer carries input and result. Before SetupWater runs there is no grid, and the queries skip
 * that part.
 */
#include "Collision/CN_CollisionManager.h"

#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_Actor.h"
#include "PHY_Shape.h"
#include "PHY_VectorOps.h"
#include "Tracing/CR_Log.h"

#include <cfloat>

namespace
{
struct HeightQuery
{
    float x, z;
    float height;
};

void RaiseToShape(cnWaterCollisionShape* shape, void* user)
{
    HeightQuery& q = *static_cast<HeightQuery*>(user);
    // Keeping the maximum makes the visiting order irrelevant, and comparing heights first spares
    // the containment test for shapes that could not raise the result.
    if (shape->height > q.height && shape->ContainsPoint(q.x, q.z))
        q.height = shape->height;
}

struct UnderQuery
{
    maVector3D point;
    bool under;
};

void UnderShape(cnWaterCollisionShape* shape, void* user)
{
    UnderQuery& q = *static_cast<UnderQuery*>(user);
    // The comparison is strict, so a point exactly on the surface is not under water.
    if (!q.under && shape->height > q.point.y && shape->ContainsPoint(q.point.x, q.point.z))
        q.under = true;
}

// There is no early out here, unlike in the yes-or-no callbacks: a later shape may still cut the
// segment shorter.
void ClipToShape(cnWaterCollisionShape* shape, void* user) { shape->IntersectSegment(*static_cast<cnWaterSegment*>(user)); }

void TouchShape(cnWaterCollisionShape* shape, void* user)
{
    cnWaterShapeTest& test = *static_cast<cnWaterShapeTest*>(user);
    if (!test.hit)
        shape->TouchesShape(test);
}
} // namespace

cnCollisionManager::cnCollisionManager() : m_waterTop(-FLT_MAX) {}

cnCollisionManager::~cnCollisionManager() = default;

void cnCollisionManager::SetupWater(const gfxLevelWater* water)
{
    // Built again from nothing: a second call neither leaks the grid nor doubles the shapes.
    m_waterShapes.clear();
    m_waterGrid.reset();
    m_hasSea = water != nullptr && water->HasWater();
    m_seaLevel = m_hasSea ? water->GetSeaLevel() : 0.0f;
    // The highest water level known, used to reject queries early. Without water it stays at
    // -FLT_MAX, so ordinary rays and shapes fail that first check.
    m_waterTop = m_hasSea ? m_seaLevel : -FLT_MAX;
    m_waterGrid = std::make_unique<cnWaterGrid>(WaterCellSize);
    m_waterGrid->SetMaxExtent(m_waterExtentLimit);
    if (water == nullptr)
        return;
    for (const std::vector<gfxWaterBody*>* list : {&water->GetRivers(), &water->GetWaterBodies()})
    {
        for (const gfxWaterBody* body : *list)
        {
            for (cnWaterCollisionShape* shape : body->shapes)
            {
                if (!m_waterGrid->Insert(shape))
                    continue; // refused with an error: out of the queries altogether
                m_waterShapes.push_back(shape);
                // Raised only for shapes the grid accepted, so refused ones do not widen the early
                // rejection.
                if (body->height > m_waterTop)
                    m_waterTop = body->height;
            }
        }
    }
}

bool cnCollisionManager::GetWaterHeight(const maVector3D& point, float* height) const
{
    // -FLT_MAX doubles as the mark for no water found. In that case the function returns false and
    // leaves the caller's height untouched.
    HeightQuery q{point.x, point.z, m_hasSea ? m_seaLevel : -FLT_MAX};
    if (m_waterGrid)
        m_waterGrid->VisitCellAt(point.x, point.z, RaiseToShape, &q);
    if (q.height == -FLT_MAX)
        return false;
    *height = q.height;
    return true;
}

float cnCollisionManager::GetWaterHeightAbove(const maVector3D& point, float floor) const
{
    // The floor is the starting maximum, so it comes back when no water is higher. With floor 5
    // and sea 3, a shape at 7 gives 7, and without that shape the answer is 5.
    HeightQuery q{point.x, point.z, floor};
    if (m_hasSea && m_seaLevel > q.height)
        q.height = m_seaLevel;
    if (m_waterGrid)
        m_waterGrid->VisitCellAt(point.x, point.z, RaiseToShape, &q);
    return q.height;
}

bool cnCollisionManager::IsUnderWater(const maVector3D& point) const
{
    if (m_hasSea && m_seaLevel > point.y)
        return true;
    UnderQuery q{point, false};
    if (m_waterGrid)
        m_waterGrid->VisitCellAt(point.x, point.z, UnderShape, &q);
    return q.under;
}

bool cnCollisionManager::ClipRayToWater(cnWaterSegment& segment) const
{
    // Both ends must be above the highest water for the quick exit; a segment with one end at or
    // below it may still cross a surface.
    if (segment.start.y > m_waterTop && segment.end.y > m_waterTop)
        return false;
    // The caller's cut is remembered because segment.t is overwritten below. Success means it
    // became smaller: entering with 1 and crossing the sea at 0.4 returns true and leaves 0.4 in
    // the segment.
    const float entry = segment.t;
    float f;
    if (m_hasSea && cnWaterSegment_CrossPlane(segment, m_seaLevel, &f))
        segment.t = f;
    if (m_waterGrid)
    {
        const float box[6] = {std::min(segment.start.x, segment.end.x), std::min(segment.start.y, segment.end.y),
                              std::min(segment.start.z, segment.end.z), std::max(segment.start.x, segment.end.x),
                              std::max(segment.start.y, segment.end.y), std::max(segment.start.z, segment.end.z)};
        m_waterGrid->VisitBox(box, ClipToShape, &segment);
    }
    return segment.t < entry;
}

bool cnCollisionManager::TestShapeAgainstWater(phyShape* shape) const
{
    if (shape == nullptr)
        return false;
    cnWaterShapeTest test = cnWaterShapeTest_Make(shape);
    // bounds holds the minimum x, y, z followed by the maximum x, y, z, so index 1 is the shape's
    // lowest point. Water that only reaches that height does not count as touching.
    if (m_waterTop <= test.bounds[1])
        return false;
    if (m_waterGrid)
        m_waterGrid->VisitRange(test.bounds[0], test.bounds[2], test.bounds[3], test.bounds[5], TouchShape, &test);
    if (test.hit)
        return true;
    // The sea has no outline to test, so a lowest point below its level is enough.
    return m_hasSea && m_seaLevel > test.bounds[1];
}

bool cnCollisionManager::TestBox(const maMatrix4x4& world, const maVector3D& sides, bool water, float scale,
                                 bool allHits, float* depth, maVector3D* normal) const
{
    maMatrix4x4 placed = world;
    // The orientation quaternion needs a pure rotation, so any scale in the matrix is removed
    // first. The box is therefore sized by sides and scale alone.
    maMatrix4x4_Orthonormalise(&placed);
    phyShapeBox::Descriptor descriptor;
    descriptor.extents = maVector3D(sides.x * scale, sides.y * scale, sides.z * scale);
    phyActor actor;
    actor.body.properties.flags = phyActorFlags_Kinematic;
    actor.SetShape(new phyShapeBoxSimple(descriptor)); // freed with the actor
    actor.body.position = phyTranslationOf(placed);
    maQuaternion_FromMatrix(&actor.body.orientation, placed);
    // The world matrix is derived from the position and orientation just set, so this has to
    // follow them and precede the tests.
    actor.body.UpdateWorldMatrix();
    actor.shape->UpdateBoundingRadius();
    // The water test gives only yes or no: allHits is ignored, and depth and normal are not
    // written.
    if (water)
        return TestShapeAgainstWater(actor.shape);
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    return scenes != nullptr && scenes->CollideWithTerrain(actor.shape, allHits, depth, normal);
}

bool cnCollisionManager::TestActorBox(phyShapeBox* shape, bool water, float scale, bool allHits, float* depth,
                                      maVector3D* normal) const
{
    if (shape == nullptr || shape->owner == nullptr)
        return false;
    // The box is rebuilt from its descriptor at the owner's current body matrix, so scale can grow
    // or shrink the tested copy without changing the real shape.
    const phyShapeBox::Descriptor descriptor = shape->GetBoxDescriptor();
    return TestBox(shape->owner->body.worldMatrix, descriptor.extents, water, scale, allHits, depth, normal);
}
