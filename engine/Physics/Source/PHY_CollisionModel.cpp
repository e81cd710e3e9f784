/*
 * Tests segments, points and actors against the nodes of a collision model, where a node may hold
 * a mesh, hit boxes or both. The segment and point queries bring their input into the space of a
 * node, test there, and carry on to the next node. Segment queries keep the nearest hit, while the
 * point query returns the first box that matches. Mesh tests use the full node matrix or just its
 * translation, depending on flags along the parent chain; hit box tests use the full matrix. Mesh
 * segment queries share one member list of candidate triangles, so they must not overlap on the
 * same model.
 */
#include "PHY_Actor.h"
#include "PHY_CollisionMesh.h"
#include "PHY_CollisionModelPrototype.h"
#include "PHY_Shape.h"
#include "PHY_VectorOps.h"

#include "Maths/MA_Quaternion.h"

// One ancestor without the flag is enough to make the answer false for the whole chain below it. A
// null node gives true, as there is nothing to contradict it.
bool phyCollisionModelNode_IsFullyTransformed(const phyCollisionModelNode* node)
{
    for (; node != nullptr; node = node->parent)
        if ((node->flags & phyCollisionModelNode::Flag_LocalTransformSet) == 0)
            return false;
    return true;
}

bool phyCollisionModel::IntersectNode(const phyCollisionModelNode* node, const maMatrix4x4& world,
                                      const maVector3D& start, const maVector3D& end, maVector3D* point,
                                      int32_t* triangle, float* t)
{
    *point = maVector3D(0.0f, 0.0f, 0.0f);
    *triangle = 0;
    *t = 0.0f;
    const phyCollisionMesh* mesh = node->mesh;
    if (mesh == nullptr)
        return false;
    const bool full = phyCollisionModelNode_IsFullyTransformed(node);
    const maVector3D origin = phyTranslationOf(world);
    maVector3D s, e;
    if (full)
    {
        maMatrix4x4_InverseTransformPoint(&s, world, start);
        maMatrix4x4_InverseTransformPoint(&e, world, end);
    }
    else
    {
        // Without the full chain of flags, rotation is ignored: a start at (5, 0, 0) and a node at
        // (2, 0, 0) give a local start at (3, 0, 0).
        s = phySub(start, origin);
        e = phySub(end, origin);
    }
    if (!maSegment_IntersectsBox(s, e, mesh->bounds.min, mesh->bounds.max))
        return false;
    // The list is reused from node to node, so the count has to drop to zero before the walk fills
    // it again.
    candidates.count = 0;
    mesh->WalkQuadTreeDownForLineIntersection(s, e, &candidates, nullptr);
    const maVector3D se = phySub(e, s);
    // Squared length plus a margin lies beyond any point on the segment, so the first real hit is
    // accepted. A segment of length 5 starts with 25 + 10 = 35, and a hit at its middle scores
    // 6.25.
    float best = phyDot(se, se) + 10.0f;
    bool hit = false;
    maVector3D local(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < candidates.count; ++i)
    {
        maVector3D v[3];
        mesh->GetTriangleVertices(candidates.indices[i], v);
        maVector3D p;
        float param = 0.0f;
        if (!maSegment_IntersectTriangle(&p, &param, s, e, v[0], v[1], v[2]))
            continue;
        const maVector3D d = phySub(p, s);
        const float d2 = phyDot(d, d);
        if (best > d2)
        {
            best = d2;
            local = p;
            *triangle = static_cast<int32_t>(candidates.indices[i]);
            *t = param;
            hit = true;
        }
    }
    if (!hit)
        return false;
    // The hit goes back the same way the segment came in, so the two branches here must mirror the
    // two above.
    if (full)
        maMatrix4x4_TransformPoint(point, world, local);
    else
        *point = phyAdd(local, origin);
    return true;
}

bool phyCollisionModel::IntersectSegment(const maVector3D& start, const maVector3D& end,
                                         phyCollisionModelNode** hitNode, maVector3D* hitPoint, int32_t* triangle,
                                         float* t)
{
    phyCollisionModelNode* bestNode = nullptr;
    maVector3D bestPoint(0.0f, 0.0f, 0.0f);
    int32_t bestTriangle = 0;
    float bestT = 0.0f;
    float best = maFloatMax;
    bool any = false;
    for (phyCollisionModelNode* node : nodes)
    {
        const maMatrix4x4 world = node->GetWorldTransform();
        maVector3D point;
        int32_t tri;
        float param;
        if (!IntersectNode(node, world, start, end, &point, &tri, &param))
            continue;
        any = true;
        // Distance is measured again in world space, because the local distances of different
        // nodes need not share a scale.
        const maVector3D d = phySub(point, start);
        const float d2 = phyDot(d, d);
        if (best > d2) // equal distance: the earlier node keeps the hit
        {
            best = d2;
            bestNode = node;
            bestPoint = point;
            bestTriangle = tri;
            bestT = param;
        }
    }
    // Each output is optional. With no hit the node is null and the other values are zero.
    if (hitNode != nullptr)
        *hitNode = bestNode;
    if (hitPoint != nullptr)
        *hitPoint = bestPoint;
    if (triangle != nullptr)
        *triangle = bestTriangle;
    if (t != nullptr)
        *t = bestT;
    return any;
}

phyHitBox* phyCollisionModel::FindHitBoxAt(const maVector3D& point, uint32_t queryKey) const
{
    for (const phyCollisionModelNode* node : nodes)
    {
        const maMatrix4x4 world = node->GetWorldTransform();
        for (phyHitBox* box : node->boxes)
        {
            if (box->queryKey != queryKey)
                continue;
            maMatrix4x4 m;
            // The box transform applies first and the node's world matrix second; the inverse of
            // the product takes the point into box space.
            maMatrix4x4_Multiply(&m, world, box->transform);
            maVector3D local;
            maMatrix4x4_InverseTransformPoint(&local, m, point);
            if (maAlignedBox_ContainsPoint(maAlignedBox{box->localMin, box->localMax}, local))
                return box;
        }
    }
    return nullptr;
}

bool phyCollisionModel::IntersectHitBoxes(const std::vector<phyCollisionModelNode*>& nodeList,
                                          const maVector3D& start, const maVector3D& end,
                                          const maMatrix4x4& placement, phyCollisionModelNode** hitNode,
                                          phyHitBox** hitBox, maVector3D* normal, float* t)
{
    phyCollisionModelNode* bestNode = nullptr;
    phyHitBox* bestBox = nullptr;
    maVector3D bestNormal(0.0f, 0.0f, 0.0f);
    float best = maFloatMax;
    bool any = false;
    for (phyCollisionModelNode* node : nodeList)
    {
        const maMatrix4x4 nodeWorld = node->GetWorldTransform();
        maMatrix4x4 world, inverse;
        // The node's own matrix applies first, then the placement, so the caller can test the same
        // nodes at another position without changing them.
        maMatrix4x4_Multiply(&world, placement, nodeWorld);
        maMatrix4x4_InverseOf(&inverse, world);
        maVector3D s, e;
        maMatrix4x4_TransformPoint(&s, inverse, start);
        maMatrix4x4_TransformPoint(&e, inverse, end);
        // A hit must have a parameter below 2 to be taken, which leaves room for the whole segment
        // from 0 to 1.
        float bestHere = 2.0f;
        phyHitBox* boxHere = nullptr;
        maVector3D normalHere(0.0f, 0.0f, 0.0f);
        for (phyHitBox* box : node->boxes)
        {
            maVector3D a, b;
            maMatrix4x4_TransformPoint(&a, box->transform, box->localMin);
            maMatrix4x4_TransformPoint(&b, box->transform, box->localMax);
            maAlignedBox span;
            maAlignedBox_FromTwoPoints(&span, a, b);
            float param;
            maVector3D faceNormal;
            if (maSegment_IntersectBox(&param, s, e, span.min, span.max, &faceNormal) && bestHere > param)
            {
                bestHere = param;
                boxHere = box;
                normalHere = faceNormal;
            }
        }
        if (boxHere == nullptr)
            continue;
        any = true;
        // Both ends pass through the same affine mapping, so a fraction along the segment means
        // the same in every node and can be compared directly. On a tie the earlier node stays.
        if (best > bestHere)
        {
            best = bestHere;
            bestNode = node;
            bestBox = boxHere;
            bestNormal = normalHere;
        }
    }
    if (hitNode != nullptr)
        *hitNode = bestNode;
    if (hitBox != nullptr)
        *hitBox = bestBox;
    if (normal != nullptr)
        *normal = bestNormal;
    // The start value of best is never handed out: a miss reports 0.
    if (t != nullptr)
        *t = any ? best : 0.0f;
    return any;
}

// Moves the body into the space of each mesh node, lets the shape collide there, and puts the body
// back before the next node. The shape also receives the node's world matrix.
void phyCollisionModel::CollideActor(phyActor* actor, phyContactBuffer* contacts)
{
    if (actor == nullptr || actor->shape == nullptr)
        return;
    phyBody& body = actor->body;
    for (phyCollisionModelNode* node : nodes)
    {
        if (node->mesh == nullptr)
            continue;
        const maMatrix4x4 world = node->GetWorldTransform();
        if (!phyCollisionModelNode_IsFullyTransformed(node))
        {
            const maVector3D saved = body.position;
            body.SetPosition(phySub(saved, phyTranslationOf(world)));
            actor->shape->CollideWithMesh(node->mesh, world, contacts);
            body.SetPosition(saved);
            continue;
        }
        // This has to be a copy, since the body is moved below and the old placement is read back
        // from it afterwards.
        const maMatrix4x4 saved = body.worldMatrix;
        maMatrix4x4 inverse, local;
        maMatrix4x4_InverseOf(&inverse, world);
        maMatrix4x4_Multiply(&local, inverse, saved);
        // Position and orientation both come from the matrix computed beforehand, so setting one
        // cannot disturb the other.
        body.SetPosition(phyTranslationOf(local));
        body.SetOrientation(phyRotationOf(local));
        actor->shape->CollideWithMesh(node->mesh, world, contacts);
        body.SetPosition(phyTranslationOf(saved));
        body.SetOrientation(phyRotationOf(saved));
    }
}

void phyCollisionModel::ResetBounds()
{
    // Min above max marks the box as inverted, so it encloses no point.
    bounds.min = maVector3D(1.0f, 1.0f, 1.0f);
    bounds.max = maVector3D(-1.0f, -1.0f, -1.0f);
}
