/*
 * Answers water queries, turns physics contacts between entities into damage and pushes, and runs
 * segment hit tests against entities. SetupWater fills the grid and the highest water level, which
 * the water queries then read together with the endless sea plane; before it runs they find no
 * water. Contacts arrive through a signal connected in the constructor, and OnActorContact filters
 * them, deals damage to both sides and only then pushes them apart. The hit tests visit the
 * entities in a box around the segment and pass each candidate to TestEntity, which writes the
 * result on a hit.
 */
#include "Collision/Simulation/CN_CollisionManager.h"

#include "AI/Mission/AI_MissionManagers.h"
#include "AI/Events/EV_DamageEvents.h"
#include "Cityscape/SL_CityScape.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/Simulation/CN_CollisionRules.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_StatisticsCollector.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "PHY_Shape.h"
#include "PHY_VectorOps.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"
#include "Metagame/Simulation/ME_Difficulty.h"

#include <algorithm>
#include <cfloat>

namespace
{
// height starts as the lowest level of interest and ends as the highest water found above it.
struct HeightQuery
{
    float x, z;
    float height;
};

// The strict comparison comes first because it is cheaper than the polygon test, and it also makes
// a repeated visit of the same shape harmless.
void RaiseToShape(cnWaterCollisionShape* shape, void* user)
{
    HeightQuery& q = *static_cast<HeightQuery*>(user);
    if (shape->height > q.height && shape->ContainsPoint(q.x, q.z))
        q.height = shape->height;
}

struct UnderQuery
{
    maVector3D point;
    bool under;
};

// A point exactly at the surface height does not count as under water.
void UnderShape(cnWaterCollisionShape* shape, void* user)
{
    UnderQuery& q = *static_cast<UnderQuery*>(user);
    if (!q.under && shape->height > q.point.y && shape->ContainsPoint(q.point.x, q.point.z))
        q.under = true;
}

// A long segment can meet the same piece in several cells. That does no harm, since a crossing
// only ever lowers t, and the second visit finds the same one.
void ClipToShape(cnWaterCollisionShape* shape, void* user) { shape->IntersectSegment(*static_cast<cnWaterSegment*>(user)); }

// A visitor has no way to end the walk, so once one piece has been hit the remaining visits do
// nothing.
void TouchShape(cnWaterCollisionShape* shape, void* user)
{
    cnWaterShapeTest& test = *static_cast<cnWaterShapeTest*>(user);
    if (!test.hit)
        shape->TouchesShape(test);
}

// The scene manager's ground heights count the water through this; before the collision
// manager exists there is no water to count.
float cnCollision_GroundWaterHook(const maVector3D& point, float ground)
{
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    if (collision == nullptr || ground > collision->GetWaterTop())
        return ground;
    return collision->GetWaterHeightAbove(point, ground);
}
// The comma expression registers the hook during static initialisation, before a manager can be
// relied on. The hook is not removed with the manager either, which is why it looks the instance
// up on each call.
[[maybe_unused]] const bool s_cnCollisionGroundWaterHookSet =
    (twPhysicsSceneManager::SetGroundWaterHook(&cnCollision_GroundWaterHook), true);
} // namespace

// The water top starts at -FLT_MAX, so the early tests against it reject every ordinary height
// until SetupWater has run.
cnCollisionManager::cnCollisionManager() : m_waterTop(-FLT_MAX)
{
    // The connection must be filled in before Connect hands its address to the signal. That
    // address stays in use for as long as the manager is connected.
    m_contactConnection.object = this;
    m_contactConnection.function = ContactCallback;
    m_contactConnection.userWord = 0;
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    if (phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr)
        scene->GetContactSignal().Connect(&m_contactConnection);
    cnPlaneChunkManager::CreateInstance();

    // Without a cityscape both heights keep the values they were declared with.
    if (const slCityScape* cityscape = gfxEnvironment_GetCityScape())
    {
        m_cityTallest = cityscape->GetTallestStructureTop();
        m_cityTop = cityscape->GetHighestCellTop();
    }

    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* settings = objects != nullptr ? objects->FindObjectByPath("global/ai/CollisionSettings") : nullptr;
    // The type is checked before the static_cast, since an object of another type at this path
    // would otherwise be read as collision settings.
    if (settings == nullptr || settings->GetObjectType() != cnCollisionSettings::GetStaticObjectType())
        crLog_Fatal("Failed to load database CollisionSettings");
    else
        m_settings = static_cast<cnCollisionSettings*>(settings);
}

cnCollisionManager::~cnCollisionManager()
{
    cnPlaneChunkManager::DestroyInstance();
    // The signal is null when there was no scene to connect to. Otherwise the connection has to go
    // now, or the next contact would call into a destroyed manager.
    if (utlSignal* signal = m_contactConnection.signal)
        signal->Disconnect(&m_contactConnection);
}

void cnCollisionManager::ContactCallback(void* manager, void* notification)
{
    const phyContactNotification* note = static_cast<const phyContactNotification*>(notification);
    if (note != nullptr && note->contact != nullptr)
        static_cast<cnCollisionManager*>(manager)->OnActorContact(*note->contact);
}

// The grid takes only pointers to the shapes, so the water passed in must outlive the queries or
// be replaced by another call. A null water leaves an empty grid and no sea.
void cnCollisionManager::SetupWater(const gfxLevelWater* water)
{
    // Built again from nothing: a second call neither leaks the grid nor doubles the shapes.
    m_waterShapes.clear();
    m_waterGrid.reset();
    // The sea has no shape in the grid. It is kept as a flag and a level, and each query tests it
    // separately as a plane without edges.
    m_hasSea = water != nullptr && water->HasWater();
    m_seaLevel = m_hasSea ? water->GetSeaLevel() : 0.0f;
    m_waterTop = m_hasSea ? m_seaLevel : -FLT_MAX;
    m_waterGrid = std::make_unique<cnWaterGrid>(WaterCellSize);
    // The limit has to be set before the first Insert, which checks the bounds against it.
    m_waterGrid->SetMaxExtent(m_waterExtentLimit);
    if (water == nullptr)
        return;
    for (const std::vector<gfxWaterSurface*>* list : {&water->GetRivers(), &water->GetWaterBodies()})
    {
        for (const gfxWaterSurface* body : *list)
        {
            for (cnWaterCollisionShape* shape : body->shapes)
            {
                if (!m_waterGrid->Insert(shape))
                    continue; // refused with an error: out of the queries altogether
                m_waterShapes.push_back(shape);
                // Only accepted pieces raise the top. With the sea at 0 and rivers at 12 and 30 it
                // ends at 30, and queries wholly above 30 can stop early.
                if (body->height > m_waterTop)
                    m_waterTop = body->height;
            }
        }
    }
}

bool cnCollisionManager::GetWaterHeight(const maVector3D& point, float* height) const
{
    // -FLT_MAX stands for no water at all. If neither the sea nor a piece raises it, the method
    // returns false and leaves the caller's height untouched.
    HeightQuery q{point.x, point.z, m_hasSea ? m_seaLevel : -FLT_MAX};
    if (m_waterGrid)
        m_waterGrid->VisitCellAt(point.x, point.z, RaiseToShape, &q);
    if (q.height == -FLT_MAX)
        return false;
    *height = q.height;
    return true;
}

// Never returns less than floor: with a floor of 5, a sea at 0 and a lake at 8 over the point the
// result is 8, and without the lake it is 5.
float cnCollisionManager::GetWaterHeightAbove(const maVector3D& point, float floor) const
{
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
    // Both ends must be above the top for this shortcut; a segment with one end lower may still
    // cross a surface.
    if (segment.start.y > m_waterTop && segment.end.y > m_waterTop)
        return false;
    const float entry = segment.t;
    float f;
    // The sea goes first and lowers t, so a piece of water counts afterwards only if its crossing
    // is no farther along. From y = 10 to y = -10 the sea at 0 gives 0.5, and a lake at 5 then
    // lowers it to 0.25.
    if (m_hasSea && cnWaterSegment_CrossPlane(segment, m_seaLevel, &f))
        segment.t = f;
    if (m_waterGrid)
    {
        const float box[6] = {std::min(segment.start.x, segment.end.x), std::min(segment.start.y, segment.end.y),
                              std::min(segment.start.z, segment.end.z), std::max(segment.start.x, segment.end.x),
                              std::max(segment.start.y, segment.end.y), std::max(segment.start.z, segment.end.z)};
        m_waterGrid->VisitBox(box, ClipToShape, &segment);
    }
    // A crossing at exactly the incoming t leaves it unchanged and so is not reported. The caller
    // must set t before the call.
    return segment.t < entry;
}

bool cnCollisionManager::TestShapeAgainstWater(phyShape* shape) const
{
    if (shape == nullptr)
        return false;
    cnWaterShapeTest test = cnWaterShapeTest_Make(shape);
    // bounds[1] is the lowest y of the shape. A shape that merely rests on the highest surface is
    // not in the water.
    if (m_waterTop <= test.bounds[1])
        return false;
    if (m_waterGrid)
        m_waterGrid->VisitRange(test.bounds[0], test.bounds[2], test.bounds[3], test.bounds[5], TouchShape, &test);
    if (test.hit)
        return true;
    // The sea has no edges, so reaching below its level is enough wherever the shape stands.
    return m_hasSea && m_seaLevel > test.bounds[1];
}

// Places a temporary kinematic box in the world and tests it against water or terrain. For water,
// allHits is not used and depth and normal are not written.
bool cnCollisionManager::TestBox(const maMatrix4x4& world, const maVector3D& sides, bool water, float scale,
                                 bool allHits, float* depth, maVector3D* normal) const
{
    maMatrix4x4 placed = world;
    // Scale or skew in the matrix is removed on the copy, because the orientation is taken from it
    // as a quaternion, which can hold only a rotation. The box's size comes from sides and scale
    // alone.
    maMatrix4x4_Orthonormalise(&placed);
    phyShapeBox::Descriptor descriptor;
    descriptor.extents = maVector3D(sides.x * scale, sides.y * scale, sides.z * scale);
    phyActor actor;
    actor.body.properties.flags = phyActorFlags_Kinematic;
    actor.SetShape(new phyShapeBoxSimple(descriptor)); // freed with the actor
    actor.body.position = phyTranslationOf(placed);
    maQuaternion_FromMatrix(&actor.body.orientation, placed);
    // The world matrix follows from the position and orientation set just above, and the tests
    // below need the shape in its final place, so these updates stay last.
    actor.body.UpdateWorldMatrix();
    actor.shape->UpdateBoundingRadius();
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
    // The actor's own shape is only read: a scaled copy is tested at its world matrix, so the live
    // shape keeps its size.
    const phyShapeBox::Descriptor descriptor = shape->GetBoxDescriptor();
    return TestBox(shape->owner->body.worldMatrix, descriptor.extents, water, scale, allHits, depth, normal);
}

// ---- Contacts between entities

namespace
{
// Size of the push two touching entities get, and the spread of the point it acts at.
constexpr float PushForceMinimum = 800.0f;
constexpr float PushForceMaximum = 1200.0f;
constexpr float PushPointSpread = 0.5f;
// Share of a contact's damage that goes to the struck hit location.
constexpr float HitLocationDamageShare = 0.2f;

// The owner's userId is the entity id. Returns false with *entity null when the shape, its owner
// or the entity is absent.
bool IsEntityOfShape(const phyShape* shape, aiEntity** entity)
{
    *entity = shape != nullptr && shape->owner != nullptr ? cnFindEntity(shape->owner->userId) : nullptr;
    return *entity != nullptr;
}

// Entities that contacts may push: none of the standing or ground types, and no bombers.
bool MayBePushed(const aiEntity& entity)
{
    if (aiEntityType_IsGroundUnit(entity.type) || entity.type == aiEntityType_Ship ||
        entity.type == aiEntityType_DyingShip)
        return false;
    return entity.GetUnitType() != aiUnitType_Bomber;
}

// Building, LandMark, the vehicles, trains, flak guns and searchlights: killed by an aircraft.
bool IsStandingObject(int32_t type)
{
    // Both ranges rely on the order of the aiEntityType values, so a type added between their ends
    // becomes a standing object as well.
    return (type >= aiEntityType_Building && type <= aiEntityType_SimpleVehicle) ||
           (type >= aiEntityType_TrainLocomotive && type <= aiEntityType_Spotlight);
}

maVector3D ModelVelocity(const aiEntity& entity)
{
    // An entity without a collision model counts as motionless, so the contact speed is then the
    // other side's own speed.
    const cnCollisionModel* model = entity.GetCollisionModel();
    return model != nullptr ? model->GetVelocity() : maVector3D(0.0f, 0.0f, 0.0f);
}

float RandomIn(float a, float b) { return utlRandom_FloatRange(utlRandom_GetCurrent(), a, b); }
} // namespace

// Runs in a fixed order: filter the pair, release the pushed sides to physics, deal the damage,
// then apply the pushes. The pushes depend on who is still alive after the damage.
void cnCollisionManager::OnActorContact(const phyContact& contact)
{
    aiEntity* a;
    aiEntity* b;
    if (!IsEntityOfShape(contact.shapeA, &a) || !IsEntityOfShape(contact.shapeB, &b))
        return;
    if (!a->IsActive() || !b->IsActive())
        return;
    phyActor& actorA = *contact.shapeA->owner;
    phyActor& actorB = *contact.shapeB->owner;
    if (((actorA.GetFlags() | actorB.GetFlags()) & phyActorFlags_Disabled) != 0)
        return;
    if (a->type == aiEntityType_Building || b->type == aiEntityType_Building)
        return;
    const bool localA = aiNetwork_IsSimulatedLocally(a->GetId());
    const bool localB = aiNetwork_IsSimulatedLocally(b->GetId());
    // Contacts go on if at least one side is simulated here. Which side may then be pushed or
    // damaged is decided separately below.
    if (!localA && !localB)
        return;
    auto is = [](const aiEntity* e, aiEntityType type) { return e->type == type; };
    if ((is(a, aiEntityType_LandMark) && is(b, aiEntityType_ComplexAIAircraft) && b->IsOnGround()) ||
        (is(b, aiEntityType_LandMark) && is(a, aiEntityType_ComplexAIAircraft) && a->IsOnGround()))
        return;
    if ((is(a, aiEntityType_PlayerAircraft) && is(b, aiEntityType_DyingAircraft)) ||
        (is(b, aiEntityType_PlayerAircraft) && is(a, aiEntityType_DyingAircraft)))
        return;

    // The physics step drives the sides it may push from now on.
    const bool pushA = localA && MayBePushed(*a);
    const bool pushB = localB && MayBePushed(*b);
    for (auto [self, other, actor, push] : {std::tuple{a, b, &actorA, pushA}, std::tuple{b, a, &actorB, pushB}})
    {
        if (!push)
            continue;
        // While the kinematic flag is set the body is moved by its owner's code rather than by
        // forces, so it is cleared before the force is added further down.
        actor->body.properties.flags &= ~uint32_t(phyActorFlags_Kinematic);
        if (cnCollisionModel* model = self->GetCollisionModel())
        {
            model->SetContactTimer(0.0f);
            if (is(self, aiEntityType_PlayerAircraft) && is(other, aiEntityType_ComplexAIAircraft))
                model->SetTouchedAI();
        }
    }

    // The length of the velocity difference, taken once before any damage so that both sides are
    // judged by the same speed. Two aircraft at 100 meeting head-on give 200; flying side by side
    // they give 0.
    const float speed = phyLength(phySub(ModelVelocity(*a), ModelVelocity(*b)));
    // A player aircraft takes its damage first, whichever side of the contact it is on.
    if (is(b, aiEntityType_PlayerAircraft))
    {
        ApplyContactDamage(b, a, contact.shapeB, speed);
        ApplyContactDamage(a, b, contact.shapeA, speed);
    }
    else
    {
        ApplyContactDamage(a, b, contact.shapeA, speed);
        ApplyContactDamage(b, a, contact.shapeB, speed);
    }

    const maVector3D positionA = a->GetPosition();
    const maVector3D positionB = b->GetPosition();
    maVector3D dir;
    // Points from a to b, so the signs -1 and 1 drive the two apart. Entities at the same position
    // have no direction between them and are parted along z.
    maVector3D::SafeNormalised(&dir, phySub(positionB, positionA), maVector3D(0.0f, 0.0f, 1.0f));
    for (auto [self, other, actor, push, sign] :
         {std::tuple{a, b, &actorA, pushA, -1.0f}, std::tuple{b, a, &actorB, pushB, 1.0f}})
    {
        // The damage above may just have killed the other side. A dead or dying entity gives no
        // push, though it may still receive one from a living entity.
        if (!push || other->IsDeadOrDying())
            continue;
        const float size = RandomIn(PushForceMinimum, PushForceMaximum);
        const maVector3D base = self == a ? positionA : positionB;
        // The random offset from the centre gives the push some turning effect as well.
        const maVector3D point(base.x + RandomIn(-PushPointSpread, PushPointSpread),
                               base.y + RandomIn(-PushPointSpread, PushPointSpread),
                               base.z + RandomIn(-PushPointSpread, PushPointSpread));
        actor->body.AddForceAtPoint(phyMul(dir, sign * size), point);
    }
}

// Damages target for touching other; the caller runs it once for each side with the roles swapped.
// The share of maximum health lost grows in line with the contact speed and reaches the whole at
// FullDamageContactSpeed.
void cnCollisionManager::ApplyContactDamage(aiEntity* target, aiEntity* other, phyShape* shape, float speed)
{
    if (target == nullptr || other == nullptr)
        return;
    float ratio = std::clamp(speed / FullDamageContactSpeed, 0.0f, 1.0f);
    cnCollisionModel* model = target->GetCollisionModel();
    // While the cooldown runs, further contacts do nothing, so two bodies that stay in touch are
    // not damaged at every physics step.
    if (model == nullptr || model->GetDamageCooldown() > 0.0f || target->IsDeadOrDying() ||
        cnIsExemptPlayer(*target) || target->type == aiEntityType_LandMark)
        return;

    const bool network = aiNetwork_IsNetworkGame();
    if (network)
    {
        const bool targetIsPlayer = cnIsPlayerAircraft(*target);
        const bool targetLocal = aiNetwork_IsSimulatedLocally(target->GetId());
        const bool otherLocalPlayer = cnIsPlayerAircraft(*other) && aiNetwork_IsSimulatedLocally(other->GetId());
        // In a network game a player aircraft is damaged only on the machine that simulates it.
        // Any other target is damaged only on the machine that simulates the player aircraft
        // touching it, and contacts without a local player deal nothing.
        if (!(targetIsPlayer && targetLocal) && !(otherLocalPlayer && !(targetIsPlayer && !targetLocal)))
            return;
    }

    // These pairs kill the target at any speed and return before the cooldown, the damage event
    // and the ramming statistic.
    if (other->type == aiEntityType_LandMark || other->type == aiEntityType_Ship ||
        other->type == aiEntityType_DyingShip || (cnIsAircraftType(other->type) && IsStandingObject(target->type)))
    {
        KillByCollision(target, other->GetId(), evDamageFlag_Ground);
        return;
    }

    const int32_t hitLocation = model->FindHitLocationIndex(shape);
    if (target->type == aiEntityType_PlayerAircraft)
    {
        // The clamp is not repeated after this factor, so a modifier above 1 can take the ratio
        // past 1.
        ratio *= meDifficulty_GetCurrent().PlaneCollisionModifer;
        if (!network && other->GetUnitType() == aiUnitType_Fighter)
            ratio *= 0.5f;
    }
    else if (target->type == aiEntityType_ComplexAIAircraft && target->HasZeroExperience())
        ratio *= 0.25f;

    const float maxHealth = target->GetMaxHealth();
    // The share is of maximum health, not of what is left. At half the full speed a target with
    // 200 maximum health loses 100, and its hit location 20; a computer aircraft without
    // experience loses 25 and 5.
    const float damage = maxHealth * ratio;
    const float locationDamage = hitLocation != -1 ? damage * HitLocationDamageShare : 0.0f;
    crLog_Info("Dealing [%0.2f/%0.2f] damage to [eID=%d] from collision with speed ratio [%0.2f] max health was [%0.2f]",
               damage, target->currentHealth, target->GetId(), ratio, maxHealth);

    // The impact point stays at zero when the shape belongs to no known hit location or the
    // location has no template.
    maVector3D impact(0.0f, 0.0f, 0.0f);
    if (const cnHitLocation* location = model->GetHitLocation(hitLocation))
        if (const cnHitLocationTemplate* hitTemplate = location->GetTemplate())
            impact = hitTemplate->GetCentre();
    evEvent_DamageEffect record(other->GetId(), target->GetId(), damage, locationDamage, impact,
                                maVector3D(0.0f, 0.0f, -1.0f), hitLocation, evDamageFlags_EntityContact, 0);
    target->TakeDamage(record);
    model->SetDamageCooldown(ContactDamageCooldown);

    const aiUnitType unit = target->GetUnitType();
    // The target was alive at the checks above, so being dead or dying here means this very
    // contact killed it, and the kill is counted once.
    if (!network && (unit == aiUnitType_Bomber || unit == aiUnitType_FighterBomber) && target->IsDeadOrDying() &&
        cnIsPlayerAircraft(*other))
        if (meStatisticsCollector* statistics = meGameState::GetStatistics())
            statistics->AddToStatistic(other->GetId(), meStatistic_BombersRammedKills, 1.0f);

    if (target->IsDeadOrDying())
        if (phyActor* actor = model->GetActor())
            actor->body.properties.flags |= phyActorFlags_NoCollision;
}

// ---- Hit tests

void cnCollisionManager::TestEntity(aiEntity& entity, HitTest& test) const
{
    cnCollisionModel* model = entity.GetCollisionModel();
    const uint32_t teamBit = 1u << uint32_t(entity.team);
    if (model == nullptr || entity.GetId() == test.ignoredEntity || (test.teamMask & teamBit) == 0)
        return;
    const bool inflate = entity.type != aiEntityType_Building && entity.type != aiEntityType_LandMark &&
                         (entity.m_stateFlags & aiEntityFlag_HitTestScalingDisabled) == 0 &&
                         (test.inflationTeamMask & teamBit) != 0;
    // The inflated scale is put on the entity's live model, so every path from here must reach
    // RestoreScale at the end. An early return in between would leave it enlarged.
    if (inflate)
        model->InflateForHitTest(test.inflation);

    bool hit = false;
    int32_t location = -1;
    if (model->RayTestBounds(test))
    {
        switch (test.testType)
        {
        case cnHitTestType_BoundingVolume:
            hit = true;
            break;
        case cnHitTestType_HitLocations:
        {
            // The box tests start with an open t, whatever the caller or the bounds test left in
            // it. The call with 2 runs only when the one with 0 finds nothing.
            test.t = FLT_MAX;
            cnHitLocation* hitLocation = nullptr;
            int32_t boxId = -1;
            hit = model->RayTestHitBoxes(test, 0, &hitLocation, &boxId, false) ||
                  model->RayTestHitBoxes(test, 2, &hitLocation, &boxId, false);
            location = boxId;
            break;
        }
        case cnHitTestType_Mesh:
            hit = model->RayTestMesh(test);
            break;
        case cnHitTestType_MeshInHitLocations:
            hit = model->RayTestMeshHitBox(test, 0, &location);
            break;
        default:
            break;
        }
    }
    if (hit && test.result != nullptr)
    {
        test.result->entityId = entity.GetId();
        test.result->hitLocation = location;
        test.result->hitPoint = test.PointAt(test.t);
    }
    if (inflate)
        model->RestoreScale();
}

uint8_t cnCollisionManager::VisitDebugHitTest(aiEntityOccupancyData* occupancy, HitTest& test)
{
    if (aiEntity* entity = occupancy != nullptr ? cnFindEntity(occupancy->m_entityId) : nullptr)
        TestEntity(*entity, test);
    return 1;
}

// Keeps the nearest candidate: test.t holds the best distance so far and is lowered only by a
// closer hit. Returns 1 for rejected candidates too.
uint8_t cnCollisionManager::VisitCrosshairHitTest(aiEntityOccupancyData* occupancy, HitTest& test)
{
    aiEntity* entity = occupancy != nullptr ? cnFindEntity(occupancy->m_entityId) : nullptr;
    if (entity == nullptr || entity->GetId() == test.ignoredEntity)
        return 1;
    if ((test.options & cnHitTestOption_SkipPlainBuildings) != 0 && entity->type == aiEntityType_Building &&
        !cnIsManagedBuilding(*entity))
        return 1;
    if ((test.options & cnHitTestOption_SkipDeadDyingInactive) != 0 && (entity->IsDeadOrDying() || !entity->IsActive()))
        return 1;
    if ((test.teamMask & (1u << uint32_t(entity->team))) == 0)
        return 1;
    if ((test.options & cnHitTestOption_AdmitNeutral) == 0 && entity->team == aiTeam_Neutral)
        return 1;

    // The candidate is tested where it was lead time ago at the far end of the segment.
    cnHitTestResult own;
    HitTest copy = test;
    copy.result = &own;
    // Moving the end back by the entity's travel stands in for moving the entity forward. At a
    // velocity of 100 along x and a lead time of 0.5 the end shifts by -50 in x, while the start
    // stays.
    copy.end = phySub(copy.end, phyMul(entity->GetVelocity(), test.leadTime));
    copy.leadTime = 0.0f;
    // The copy begins open, so the candidate's t is its own and can be compared with the best one
    // below.
    copy.t = FLT_MAX;
    TestEntity(*entity, copy);
    if (copy.t < test.t && own.entityId != -1)
    {
        test.t = copy.t;
        if (test.result != nullptr)
        {
            *test.result = own;
            // The candidate's point lies on its shifted segment, so the point is taken again at
            // the same t on the caller's segment.
            test.result->hitPoint = test.PointAt(test.t);
        }
    }
    return 1;
}

namespace
{
maAlignedBox SegmentBox(const maVector3D& start, const maVector3D& end, float margin)
{
    maAlignedBox box;
    maAlignedBox_FromTwoPoints(&box, start, end);
    maAlignedBox_Grow(&box, margin);
    return box;
}
} // namespace

// test is a copy, so the caller's t stays as it was, but the result it points to is shared and is
// written. Without a result the answer is always false.
bool cnCollisionManager::DebugHitTest(HitTest test)
{
    utlClassMemFun1ArgVisitor<unsigned char, cnCollisionManager, aiEntityOccupancyData*, HitTest&> visitor(
        this, &cnCollisionManager::VisitDebugHitTest, test);
    aiQueryManager::VisitEntitiesInBox(SegmentBox(test.start, test.end, 20.0f), visitor);
    return test.result != nullptr && test.result->entityId != -1;
}

bool cnCollisionManager::CrosshairHitTest(HitTest& test)
{
    utlClassMemFun1ArgVisitor<unsigned char, cnCollisionManager, aiEntityOccupancyData*, HitTest&> visitor(
        this, &cnCollisionManager::VisitCrosshairHitTest, test);
    // The margin makes room for the lead shift in the visitor: a lead time of 0.5 widens the box
    // by 150, enough for an entity moving at up to 300.
    aiQueryManager::VisitEntitiesInBox(SegmentBox(test.start, test.end, test.leadTime * 300.0f), visitor);
    // The result is not cleared here, so the caller must pass it with entityId -1 and with t at
    // the farthest distance wanted.
    if (test.result == nullptr || test.result->entityId == -1)
        return false;
    test.result->hitPoint = test.PointAt(test.t);
    return true;
}
