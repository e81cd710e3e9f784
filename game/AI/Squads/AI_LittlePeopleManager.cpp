/*
 * Runs the per-frame work of the infantry groups and answers spatial queries about them. Update
 * picks group flags from the camera view, lets the groups update, refreshes their boxes in the
 * tree and finally publishes matrices for drawing. Rays and explosions first search the tree for
 * candidate groups, then leave the choice of soldiers to the groups. Tree entries hold an index
 * into the group list, so that list's order must not change once groups are added. The view and
 * the gather throttle are file-wide state shared by all callers.
 */
#include "AI/Squads/AI_LittlePeopleManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AI/World/AI_ComponentAccess.h"
#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "Containers/UTL_AABBTree.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Maths/MA_Geometry.h"
#include "Tracing/CR_Log.h"
#include "Metagame/State/ME_GameState.h"

namespace
{
aiLittlePeopleGatherThrottle s_throttle;
aiLittlePeopleView s_view;

// Sphere radius of the visibility test, as a factor of the group radius.
constexpr float k_visibilityRadiusFactor = 1.5f;

// Null when there is no game state or no mission spec.
const char* CurrentMissionName()
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    return spec != nullptr ? spec->GetMissionName() : nullptr;
}

// Without a view test: a sphere wholly behind the camera, or wholly outside a cone around its
// forward axis half as wide again as the field of view, is outside.
bool IsOutsideCameraCone(const maMatrix4x4& camera, const maVector3D& centre, float radius, float fieldOfView)
{
    // Axis 3 of the camera matrix is its position and axis 2 its forward direction; a forward axis
    // that can't be normalised falls back to +z.
    const maVector3D eye = maMatrix4x4_GetAxis(camera, 3);
    maVector3D forward;
    maVector3D::SafeNormalised(&forward, maMatrix4x4_GetAxis(camera, 2), maVector3D(0.0f, 0.0f, 1.0f));
    maVector3D toCentre;
    maVector3D::Subtract(&toCentre, centre, eye);
    const float along = maVector3D::Dot(toCentre, forward);
    if (along < -radius)
        return true;
    // With the camera inside the sphere it can't be outside. Returning here also keeps a zero
    // distance out of the divisions below.
    const float distance = maVector3D::Length(toCentre);
    if (distance <= radius)
        return false;
    // Half the field of view times 1.5 is 0.75 of it: a view of 1.0 rad gives a cone of 0.75 rad
    // to either side. The cap of 1.5 rad, reached at a view of 2.0, keeps the cone just short of a
    // half space.
    const float halfAngle = std::min(0.75f * fieldOfView, 1.5f);
    const float angle = std::acos(std::clamp(along / distance, -1.0f, 1.0f));
    // The arcsine is the angle the sphere itself covers. With a 1.0 rad view, radius 5 and
    // distance 100 it is about 0.05, so a centre 0.82 rad off axis is outside (0.77 > 0.75) and
    // one at 0.78 is not (0.73).
    return angle - std::asin(std::min(radius / distance, 1.0f)) > halfAngle;
}

// Same order as m_bounds and the tree's node boxes: the three minima, then the three maxima.
void ToBox(const aiLittlePeopleBox& box, float out[6])
{
    out[0] = box.min.x;
    out[1] = box.min.y;
    out[2] = box.min.z;
    out[3] = box.max.x;
    out[4] = box.max.y;
    out[5] = box.max.z;
}
} // namespace

aiLittlePeopleGatherThrottle& aiLittlePeople_GetGatherThrottle()
{
    return s_throttle;
}

// Grants every modulus-th call, shifted by the frame number so that other callers get their turn
// next frame. With modulus 3, frame 1 grants calls 2, 5, 8 and frame 2 grants calls 1, 4, 7.
// Refused calls are counted too, because Update derives the next modulus from the full demand.
bool aiLittlePeople_TakeGatherTurn()
{
    aiLittlePeopleGatherThrottle& t = s_throttle;
    t.calls += 1;
    const int32_t modulus = std::max(t.modulus, 1);
    if ((t.calls + t.frame) % modulus == 0 && t.processed < t.limit)
    {
        t.processed += 1;
        return true;
    }
    return false;
}

void aiLittlePeople_SetView(const aiLittlePeopleView& view)
{
    s_view = view;
}

const aiLittlePeopleView& aiLittlePeople_GetView()
{
    return s_view;
}

// ---------------------------------------------------------------------------
// Manager

aiLittlePeopleManager::aiLittlePeopleManager() : aiLittlePeopleManager(-1, nullptr)
{
}

aiLittlePeopleManager::aiLittlePeopleManager(int32_t groupCount, const char* missionName)
{
    aiManagerRecord_Add("aiLittlePeopleManager", true);
    // The component table asks the groups for their person counts.
    aiComponentCountHooks hooks = aiComponent_GetCountHooks();
    // The current hooks are read, one entry is replaced and the set is written back, which leaves
    // the other entries as they were.
    hooks.littlePeople = aiLittlePeopleGroup_CountPeople;
    aiComponent_SetCountHooks(hooks);
    // A negative count, as the default constructor passes, means ask the mission. An explicit 0 is
    // kept.
    if (groupCount < 0)
    {
        const meGameState* state = meGameState::GetInstance();
        const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
        groupCount = spec != nullptr ? int32_t(spec->GetEntityTypeCount(aiEntityType_LittlePeopleGroup)) : 0;
    }
    // Without a declared count there is no tree. Groups can still be added and updated, but the
    // overlap, ray and explosion queries find none.
    if (groupCount > 0)
    {
        m_groups.reserve(size_t(groupCount));
        m_tree = utlAlignedBoxTree_Create(uint32_t(groupCount), sizeof(uint32_t));
        m_treeCapacity = groupCount;
    }
    m_radiusMargin =
        gfxSwarmScaleFactorList_GetLittlePeopleScale(missionName != nullptr ? missionName : CurrentMissionName());
}

// The groups are not owned here: the lists drop their pointers without deleting them.
aiLittlePeopleManager::~aiLittlePeopleManager()
{
    if (m_tree != nullptr)
        utlAlignedBoxTree_Destroy(m_tree);
    m_tree = nullptr;
    m_groups.clear();
    m_reservedGroups.clear();
    aiManagerRecord_Add("aiLittlePeopleManager", false);
}

void aiLittlePeopleManager::AddGroup(aiLittlePeopleGroupEntity* group)
{
    if (group == nullptr)
        return;
    // The group's position in the list is its identity in the physics record and in the tree.
    const uint32_t index = uint32_t(m_groups.size());
    m_groups.push_back(group);
    if (aiLittlePeopleGroupPhysics* physics = group->GetGroupPhysics())
        physics->m_managerIndex = int32_t(index);
    // The radius goes first because ComputeBounds reads it. Both need the group's components;
    // without a physics record the box has no width.
    group->UpdateRadius(m_radiusMargin);
    const aiLittlePeopleBox box = group->ComputeBounds();
    if (m_tree != nullptr)
    {
        const uint16_t leaf =
            utlAlignedBoxTree_AddNode(m_tree, box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z);
        // A full tree is not fatal: the group stays in the list and is updated, but tree queries
        // won't return it.
        if (leaf == utlAlignedBoxTree_None)
        {
            crLog_Error("aiLittlePeopleManager - more groups than the mission declares (%d); %s is not in the tree\n",
                        m_treeCapacity, group->GetName());
        }
        else
        {
            // The payload is raw bytes, so the index is copied in here and copied out the same way
            // in GroupsOverlapping.
            std::memcpy(utlAlignedBoxTree_GetUserData(m_tree, leaf), &index, sizeof(index));
            // The first leaf becomes the root; later ones are inserted beneath it.
            if (m_tree->root == utlAlignedBoxTree_None)
                m_tree->root = leaf;
            else
                utlAlignedBoxTreeNode_InsertCoord(m_tree, m_tree->root, leaf, 0);
        }
    }
    if (group->ReservedForBailouts)
        m_reservedGroups.push_back(group);
}

aiLittlePeopleGroupEntity* aiLittlePeopleManager::FindGroup(int32_t placementId) const
{
    for (aiLittlePeopleGroupEntity* group : m_groups)
        if (group->GetPlacementID() == placementId)
            return group;
    return nullptr;
}

void aiLittlePeopleManager::Update(float dt)
{
    if (m_groups.empty())
        return;
    // Wiped for all instances up front; PublishAll sets the flag again for active groups that are
    // to be drawn, so an inactive group's soldiers vanish.
    gfxSwarmInfantry_ClearAllDrawnFlags();

    const maMatrix4x4 camera = gfxCamera_GetCameraTransform();
    const maVector3D cameraPoint = maMatrix4x4_GetAxis(camera, 3);
    // A missing or zero width becomes 1 to avoid dividing by zero.
    const float width = s_view.viewportWidth > 0.0f ? s_view.viewportWidth : 1.0f;
    // The distance at which 0.6 m covers 0.8 pixels.
    const float cutOff = 0.3f / std::tan(0.5f * s_view.fieldOfView * 0.8f / width);
    const float cutOffSquared = cutOff * cutOff;

    aiLittlePeopleGatherThrottle& t = s_throttle;
    // Last frame's demand sets this frame's spacing: 30 calls give 30 / 14 + 1 = 3, so about 10
    // soldiers are processed. Adding 1 keeps the modulus from being 0. The counters must be reset
    // before the groups update below, as that is where new calls are to be counted.
    t.modulus = t.calls / aiLittlePeople_GatherLimit + 1;
    t.calls = 0;
    t.processed = 0;
    t.frame += 1;

    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        aiLittlePeopleGroupEntity* group = m_groups[i];
        if (!group->IsActive())
            continue;
        aiLittlePeopleGroupPhysics* physics = group->GetGroupPhysics();
        const aiLogicLittlePeopleGroup* logic = group->GetGroupLogic();
        if (physics != nullptr)
        {
            // Decided afresh each frame. A near group in view gets the full set; otherwise a
            // persistent group keeps only its logic, and a non-persistent one gets nothing unless
            // it is jumping.
            physics->m_groupFlags &= ~aiLittlePeopleGroupFlag_Visibility;
            const maVector3D position = physics->m_common.m_trajectory.m_position;
            const float sphereRadius = k_visibilityRadiusFactor * physics->m_radius;
            // The view's own test is preferred; when none is set, the cone test stands in for it.
            const bool outside =
                s_view.isSphereOutside != nullptr
                    ? s_view.isSphereOutside(position, sphereRadius, s_view.context)
                    : IsOutsideCameraCone(camera, position, sphereRadius, s_view.fieldOfView);
            maVector3D offset;
            maVector3D::Subtract(&offset, position, cameraPoint);
            const bool near = !outside && maVector3D::LengthSquared(offset) < cutOffSquared;
            if (near)
                physics->m_groupFlags |= aiLittlePeopleGroupFlag_Visibility;
            else if (group->AIPersistence == aiLittlePeoplePersistence_Persistent)
                physics->m_groupFlags |= aiLittlePeopleGroupFlag_Logic;
            // Jumps go on off screen.
            if (logic != nullptr && logic->m_state == aiLittlePeopleState_Jumping)
                physics->m_groupFlags |= aiLittlePeopleGroupFlag_Logic | aiLittlePeopleGroupFlag_People;
        }
        // Runs after the flags are settled, since the group's update reads them, and before the
        // box is taken, so the box reflects this frame's movement.
        group->Update(dt, m_radiusMargin);
        const aiLittlePeopleBox box = group->ComputeBounds();
        // The group's index is used as its node number, which relies on leaves having been added
        // in list order. Inactive groups never get here and keep their last box.
        if (m_tree != nullptr && i < m_tree->nodeCount)
            ToBox(box, utlAlignedBoxTree_GetNode(m_tree, uint16_t(i))->box);
    }
    // Once for all groups, after the leaf boxes were overwritten directly.
    if (m_tree != nullptr)
        utlAlignedBoxTree_Rebuild(m_tree);
    PublishAll();
}

void aiLittlePeopleManager::PublishAll()
{
    for (aiLittlePeopleGroupEntity* group : m_groups)
        if (group->IsActive())
            group->PublishPersonMatrices();
}

// Returns a list of its own, so callers act on the groups only after the tree walk has ended.
// Boxes are as of the last Update or AddGroup.
std::vector<aiLittlePeopleGroupEntity*> aiLittlePeopleManager::GroupsOverlapping(const aiLittlePeopleBox& box) const
{
    std::vector<aiLittlePeopleGroupEntity*> found;
    if (m_tree == nullptr || m_tree->root == utlAlignedBoxTree_None)
        return found;
    float query[6];
    ToBox(box, query);
    utlAlignedBoxTree_VisitBox(m_tree, query,
                               [&](uint16_t node)
                               {
                                   uint32_t index = 0;
                                   std::memcpy(&index, utlAlignedBoxTree_GetUserData(m_tree, node), sizeof(index));
                                   if (index < m_groups.size())
                                       found.push_back(m_groups[index]);
                                   // True keeps the walk going, so all overlapping groups are
                                   // collected.
                                   return true;
                               });
    return found;
}

std::vector<aiLittlePeopleGroupEntity*> aiLittlePeopleManager::GroupsOnRay(const aiLittlePeopleRay& ray) const
{
    aiLittlePeopleBox box;
    box.min = maVector3D(std::min(ray.start.x, ray.end.x), std::min(ray.start.y, ray.end.y),
                         std::min(ray.start.z, ray.end.z));
    box.max = maVector3D(std::max(ray.start.x, ray.end.x), std::max(ray.start.y, ray.end.y),
                         std::max(ray.start.z, ray.end.z));
    // The segment's box is only a coarse filter. A ray from (0,0,0) to (10,0,10) has a box that
    // covers a group at (9,0,1) with radius 1, though the segment passes well clear of it; the
    // exact test below removes such groups.
    std::vector<aiLittlePeopleGroupEntity*> groups = GroupsOverlapping(box);
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [&](const aiLittlePeopleGroupEntity* group)
                                {
                                    const float* b = group->m_bounds;
                                    return !maSegment_IntersectsBox(ray.start, ray.end, maVector3D(b[0], b[1], b[2]),
                                                                    maVector3D(b[3], b[4], b[5]));
                                }),
                 groups.end());
    return groups;
}

void aiLittlePeopleManager::TestRay(const aiLittlePeopleRay& ray)
{
    for (aiLittlePeopleGroupEntity* group : GroupsOnRay(ray))
        group->KillPeopleOnRay(ray);
}

void aiLittlePeopleManager::ScatterGroupsInBox(const aiLittlePeopleBox& box)
{
    maVector3D centre;
    maVector3D::Lerp(&centre, 0.5f, box.min, box.max);
    // Scatter takes a segment, so a point is passed as one whose start and end coincide.
    for (aiLittlePeopleGroupEntity* group : GroupsOverlapping(box))
        group->Scatter({centre, centre});
}

void aiLittlePeopleManager::ApplyExplosion(const aiLittlePeopleSphere& sphere)
{
    const maVector3D& c = sphere.centre;
    const float r = sphere.radius;
    // The box merely encloses the sphere to find candidates; the kill test gets the sphere itself.
    // Scattering then uses the whole box and so reaches further: at radius 5 a corner lies about
    // 8.7 from the centre.
    const aiLittlePeopleBox box{maVector3D(c.x - r, c.y - r, c.z - r), maVector3D(c.x + r, c.y + r, c.z + r)};
    for (aiLittlePeopleGroupEntity* group : GroupsOverlapping(box))
        group->KillPeopleInSphere(sphere);
    ScatterGroupsInBox(box);
}

// ---------------------------------------------------------------------------
// The group's main-thread frame

void aiLittlePeopleGroupEntity::Update(float dt, float margin)
{
    const aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    // Radius, obstacles and jumps depend on this flag, while battle and ground following below run
    // for all groups updated.
    if (physics != nullptr && (physics->m_groupFlags & aiLittlePeopleGroupFlag_MainPass) != 0)
    {
        UpdateRadius(margin);
        CollectObstacles();
        UpdateJump(dt);
        // Asked again after the jump step, so the logic record is left alone if the group is no
        // longer active by then.
        if (IsActive())
            if (aiLogicLittlePeopleGroup* logic = GetGroupLogic())
                if (logic->m_state == aiLittlePeopleState_Regrouping)
                    logic->m_peopleMoving = CountMovingPeople();
    }
    UpdateBattle(dt);
    FollowGround();
}

// Compares squared distances and takes one root at the end. Soldiers at local (3,0,4) and (1,0,1)
// give a largest square of 25, so with margin 1 the radius is 6. Dead soldiers count too, and
// without person records the radius is just the margin.
void aiLittlePeopleGroupEntity::UpdateRadius(float margin)
{
    aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    const aiLittlePerson* people = GetPeople();
    if (physics == nullptr)
        return;
    float largest = 0.0f;
    if (people != nullptr)
        for (uint32_t i = 0; i < PersonCount; ++i)
            largest = std::max(largest, maVector3D::LengthSquared(maMatrix4x4_GetAxis(people[i].m_localMatrix, 3)));
    physics->m_radius = std::sqrt(largest) + margin;
}

aiLittlePeopleBox aiLittlePeopleGroupEntity::ComputeBounds()
{
    const aiLittlePeopleGroupPhysics* physics = GetGroupPhysics();
    const aiLittlePerson* people = GetPeople();
    // Without a physics record the entity's own position is used, with radius 0.
    const maVector3D position = physics != nullptr ? physics->m_common.m_trajectory.m_position : this->position;
    const float radius = physics != nullptr ? physics->m_radius : 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
    if (people != nullptr && PersonCount > 0)
    {
        // Starting from the first soldier rather than 0 keeps the box tight when the group is far
        // above its origin. At height 10 with local heights 30 and 40 it spans 40 to 52, the last
        // 2 being headroom.
        lowest = highest = people[0].m_localMatrix.m[3][1];
        for (uint32_t i = 1; i < PersonCount; ++i)
        {
            lowest = std::min(lowest, people[i].m_localMatrix.m[3][1]);
            highest = std::max(highest, people[i].m_localMatrix.m[3][1]);
        }
    }
    aiLittlePeopleBox box;
    box.min = maVector3D(position.x - radius, position.y + lowest, position.z - radius);
    box.max = maVector3D(position.x + radius, position.y + highest + 2.0f, position.z + radius);
    // GroupsOnRay reads this stored copy, so it has to be refreshed together with the tree box.
    ToBox(box, m_bounds);
    return box;
}
