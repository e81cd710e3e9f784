// World collision: entities against the ground, the water and the city blocks, with the
// damage, deaths and bounces those contacts cause.

#include "Collision/Simulation/CN_CollisionManager.h"
#include "Maths/MA_Scalar.h"

#include "AI/World/AI_ComponentAccess.h"
#include "AI/World/AI_EntityModify.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Events/EV_EventQueue.h"
#include "Cityscape/SL_CityScape.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/Simulation/CN_CollisionRules.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "PHY_Shape.h"
#include "PHY_VectorOps.h"
#include "Profiling/CR_Profiler.h"
#include "Metagame/Simulation/ME_Difficulty.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// Half the length of the segment cast along the nose into the city blocks.
constexpr float CitySegmentReach = 25.0f;
// Flight flag of a remote entity that bounced here.
constexpr uint16_t RemoteBounceFlightFlag = 0x800;

// File-wide rather than per manager, and null until SetSpeedRangeFunction is called;
// ApplyGroundDamage tests it before each use.
cnCollisionManager::SpeedRangeFunction s_speedRange = nullptr;

// The five difficulty values of a ground or water contact.
struct SurfaceSettings
{
    // Both of these angles are degrees past level flight: CollideWithWorld adds 90 to them before
    // comparing them with the angle between nose and surface normal.
    float aboveAndDie;
    float belowAndNoDamage;
    // Plain multipliers that ApplyGroundDamage applies to the speed share and the angle share of
    // the damage.
    float bySpeed;
    float byAngle;
    // Degrees the nose is turned up by in BounceBack.
    float bounceBack;
};

// Any kind other than water reads the ground values. The braces fill SurfaceSettings by position,
// so the order here must follow the order of its fields.
SurfaceSettings SettingsOfKind(uint32_t kind)
{
    const meDifficulty& d = meDifficulty_GetCurrent();
    if (kind == evDamageFlag_Water)
        return {d.WaterCollisionAngleAboveAndDie, d.WaterCollisionAngleBelowAndNoDamage,
                d.WaterCollisionDamageMultiplierBySpeed, d.WaterCollisionDamageMultiplierByAngle,
                d.WaterCollisionBounceBackAngle};
    return {d.GroundCollisionAngleAboveAndDie, d.GroundCollisionAngleBelowAndNoDamage,
            d.GroundCollisionDamageMultiplierBySpeed, d.GroundCollisionDamageMultiplierByAngle,
            d.GroundCollisionBounceBackAngle};
}

// An entity without a collision model is tested at its box's own size, scale 1.
float ModelScale(const aiEntity& entity)
{
    const cnCollisionModel* model = entity.GetCollisionModel();
    return model != nullptr ? model->GetScale() : 1.0f;
}

// Bottom of the bounding sphere, so it holds for any orientation: a body at y 100 with radius 12
// gives 88. Callers use it to skip the costlier contact tests when the entity is above everything
// it could hit.
float LowestPoint(const aiEntity& entity, const phyActor& actor)
{
    const cnCollisionModel* model = entity.GetCollisionModel();
    const float radius = model != nullptr ? model->GetScaledRadius() : actor.radius;
    return actor.body.position.y - radius;
}

// Another peer simulates the entity and its record has aged past the controller's threshold.
bool IsRemoteForWorld(const aiEntity& entity)
{
    const int32_t id = entity.GetId();
    return aiNetwork_IsRemote(id) && aiNetwork_GetRecordAge(id) >= aiNetwork_GetThresholdTime();
}

// Ground first, then water; kind gets the surface touched.
bool TouchesSurface(const cnCollisionManager& manager, phyShapeBox* box, float waterTop, float lowest, float scale,
                    float* depth, maVector3D* normal, uint32_t* kind)
{
    // Ground comes first because it alone yields a depth and a normal. An entity in both ground
    // and water is therefore reported as ground.
    if (manager.TestActorBox(box, false, scale, true, depth, normal))
    {
        *kind = evDamageFlag_Ground;
        return true;
    }
    // The water test passes null for depth and normal, so the caller's starting values (0 and
    // straight up) stand for a water contact.
    if (waterTop > lowest && manager.TestActorBox(box, true, scale, true, nullptr, nullptr))
    {
        *kind = evDamageFlag_Water;
        return true;
    }
    return false;
}

void DealDamage(aiEntity& entity, int32_t source, float amount, uint32_t flags)
{
    evEvent_DamageEffect damage(source, entity.GetId(), amount);
    damage.m_flags = flags;
    entity.TakeDamage(damage);
}
} // namespace

void cnCollisionManager::SetSpeedRangeFunction(SpeedRangeFunction function) { s_speedRange = function; }

// Living, active entities of the listed types qualify. Aircraft standing on the ground are left
// out, since their steady contact would otherwise count as a crash on each update.
bool cnCollisionManager::MayCollideWithGround(const aiEntity& entity)
{
    if (!entity.IsActive() || entity.IsDead())
        return false;
    switch (entity.type)
    {
    case aiEntityType_SimpleAIAircraft:
    case aiEntityType_ComplexAIAircraft:
    case aiEntityType_PlayerAircraft:
        return !entity.IsOnGround();
    case aiEntityType_DyingAircraft:
    case aiEntityType_LittlePeopleGroup:
    case aiEntityType_DyingVehicle:
    case aiEntityType_DyingShip:
    case aiEntityType_Anchor:
        return true;
    default:
        return false;
    }
}

// Wider than the ground rule in one case: a live player aircraft qualifies for the city even while
// it stands on the ground.
bool cnCollisionManager::MayCollideWithCity(const aiEntity& entity)
{
    if (entity.type == aiEntityType_PlayerAircraft && entity.IsActive() && !entity.IsDead())
        return true;
    return MayCollideWithGround(entity);
}

// Returns a unit axis about which a positive turn lifts the nose. With forward (0, 0, 1) the cross
// product with up is (-1, 0, 0), and turning about that carries +z towards +y.
maVector3D cnCollisionManager::BounceAxis(const maVector3D& forward, const maVector3D& right)
{
    // Level flight gives forward x up = -right; pointing straight up or down the cross product
    // vanishes, and the negated right axis turns the nose the same way.
    const maVector3D cross = phyCross(forward, maVector3D(0.0f, 1.0f, 0.0f));
    const float lengthSquared = phyDot(cross, cross);
    // The squared length shrinks to nothing as the nose nears the vertical; dividing by it there
    // would give a wild or infinite axis.
    if (lengthSquared > 1e-8f)
        return phyMul(cross, 1.0f / std::sqrt(lengthSquared));
    maVector3D axis;
    maVector3D::SafeNormalised(&axis, phyMul(right, -1.0f), maVector3D(-1.0f, 0.0f, 0.0f));
    return axis;
}

// For example, 500 total with 120 taken leaves 380, while 100 total with 130 taken leaves 0.
float cnCollisionManager::RemainingStructureHealth(uint32_t totalHealth, uint32_t damageTaken)
{
    // Damage beyond the total leaves nothing (an unsigned difference would wrap to a huge value).
    return totalHealth > damageTaken ? float(totalHealth - damageTaken) : 0.0f;
}

// World contacts are settled before the physics step, so Simulate starts from the poses that the
// bounces have set.
void cnCollisionManager::Update(float dt)
{
    crExecutionProfiling_Begin("cnCollisionManager::Update");
    twPhysicsSceneManager* scenes = twPhysicsSceneManager::GetInstance();
    phyScene* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    if (scene == nullptr)
    {
        // The early return has to close the profiling section too, or Begin and End would no
        // longer pair up.
        crExecutionProfiling_End();
        return;
    }
    const float terrainTop = scenes->GetTerrainMaxHeight();
    // The higher of terrain and city serves as one cheap cut: an entity whose lowest point is at
    // or above it skips CollideWithWorld.
    const float worldTop = std::max(terrainTop, m_cityTop);
    const meGameState* state = meGameState::GetInstance();
    const int32_t playerId = state != nullptr ? state->GetPlayerEntityId() : -1;
    slCityScape* cityscape = gfxEnvironment_GetCityScape();

    phyActor* actors = scene->GetActors();
    for (uint32_t i = 0; i < scene->GetActorCount(); ++i)
    {
        phyActor& actor = actors[i];
        // Skips free slots, actors tied to no entity, and the local player's own actor, which this
        // loop does not handle. Without a game state playerId is -1, which the test before it
        // already covers.
        if (!actor.inUse || actor.userId == -1 || actor.userId == playerId)
            continue;
        aiEntity* entity = cnFindEntity(actor.userId);
        if (entity == nullptr)
            continue;
        if (worldTop > LowestPoint(*entity, actor))
            CollideWithWorld(entity, &actor, cityscape, terrainTop);
    }

    // Jobs still running on the scene must finish before the next step begins.
    if (scene->AreJobsPending())
        scene->WaitForJobs();
    scene->Simulate(dt);
    crExecutionProfiling_End();
}

// Tests the surface first and the city second, with at most one of them taking effect per call. A
// surface contact ends in a kill, in damage with a bounce, or in a bounce alone.
void cnCollisionManager::CollideWithWorld(aiEntity* entity, phyActor* actor, slCityScape* cityscape, float terrainTop)
{
    if (entity == nullptr || actor == nullptr)
        return;
    const float lowest = LowestPoint(*entity, *actor);
    const float scale = ModelScale(*entity);
    phyShapeBox* box = actor->shape != nullptr ? actor->shape->AsBox() : nullptr;
    bool collided = false;

    if (terrainTop > lowest && box != nullptr && MayCollideWithGround(*entity))
    {
        // Defaults for a contact that reports neither value: no lift, and a flat surface facing
        // up.
        maVector3D normal(0.0f, 1.0f, 0.0f);
        float depth = 0.0f;
        uint32_t kind = 0;
        if (TouchesSurface(*this, box, m_waterTop, lowest, scale, &depth, &normal, &kind))
        {
            collided = true;
            const bool remote = IsRemoteForWorld(*entity);
            // In a network game an entity that does not count as remote dies on any contact,
            // whatever its angle. The branch below serves single-player games and remote entities,
            // and the latter take no damage here but are still bounced.
            if (aiNetwork_IsNetworkGame() && !remote)
            {
                KillByCollision(entity, -1, kind);
            }
            else
            {
                maVector3D forward;
                maVector3D::SafeNormalised(&forward, entity->GetForwardVector(), maVector3D(0.0f, 0.0f, 1.0f));
                maVector3D unitNormal;
                maVector3D::SafeNormalised(&unitNormal, normal, maVector3D(0.0f, 1.0f, 0.0f));
                // 90 degrees is flight parallel to the surface, 180 is straight into it, and below
                // 90 the nose points away. The clamp keeps rounding from pushing the dot product
                // outside the range acos accepts, which would give NaN.
                const float angle =
                    maRadiansToDegrees(std::acos(std::clamp(phyDot(forward, unitNormal), -1.0f, 1.0f)));
                const SurfaceSettings settings = SettingsOfKind(kind);
                // A setting of 30 becomes 120, so a nose 30 degrees or more below the surface
                // plane is fatal. The clamp holds the limit between parallel and head-on, whatever
                // the difficulty data says.
                const float dieAngle = std::clamp(settings.aboveAndDie + 90.0f, 90.0f, 180.0f);
                const float safeAngle = std::clamp(settings.belowAndNoDamage + 90.0f, 90.0f, 180.0f);
                const bool dies = !remote && angle >= dieAngle;
                const bool harmless = remote || angle <= safeAngle;
                bool killed = false;
                // Invulnerability blocks the damage and the death but not the bounce further down.
                if (!entity->IsInvulnerable())
                {
                    if (dies)
                    {
                        KillByCollision(entity, -1, kind);
                        killed = true;
                    }
                    else if (!harmless)
                        ApplyGroundDamage(entity, kind, angle, dieAngle, settings.bySpeed, settings.byAngle);
                }
                // ApplyGroundDamage can itself kill without setting killed, so the entity's state
                // is asked again before it is moved.
                if (!killed && !entity->IsDeadOrDying() && entity->IsActive())
                    BounceBack(*entity, *actor, depth, settings.bounceBack, scale, remote);
            }
        }
    }

    // Skipped after a surface contact, because the entity may have been killed or moved since
    // lowest was computed.
    if (m_cityTop > lowest && !collided && cityscape != nullptr && MayCollideWithCity(*entity))
    {
        const cnCollisionModel* model = entity->GetCollisionModel();
        CollideWithCityscape(cityscape, entity, model != nullptr ? model->GetWorldMatrix() : entity->GetWorldMatrix());
    }
}

// With the entity at y 10 and a depth of -2 the first lift puts it at y 12. A water contact comes
// in with depth 0, so there the entity is turned but not raised.
void cnCollisionManager::BounceBack(aiEntity& entity, phyActor& actor, float depth, float bounceAngle, float scale,
                                    bool remote)
{
    actor.body.properties.flags |= phyActorFlags_Kinematic;
    const maVector3D p = entity.GetPosition();
    const maQuaternion q = entity.GetOrientation();

    // Lifted by the depth of the deepest corner (0 or below), turned nose up about forward x up.
    maVector3D position(p.x, p.y - depth, p.z);
    maVector3D forward, right;
    maQuaternion_GetZAxis(&forward, q);
    maQuaternion_GetXAxis(&right, q);
    const maVector3D axis = BounceAxis(forward, right);
    maQuaternion rotation;
    maQuaternion_FromAxisAngle(&rotation, maRotationAboutAxis{maDegreesToRadians(bounceAngle), axis});
    maQuaternion orientation;
    // The axis was built from world directions, so the turn is multiplied on the left of the
    // current orientation.
    maQuaternion_Multiply(&orientation, rotation, q);

    entity.SetOrientation(orientation);
    entity.SetPosition(position, false);
    maMatrix4x4 matrix;
    maMatrix4x4_FromQuaternionAndPosition(&matrix, orientation, position);
    // The body gets the same pose as the entity and keeps its linear velocity. This must come
    // before the retest below, which works through the actor's box.
    actor.body.SetState(position, orientation, matrix, actor.body.linearVelocity);

    // Still touching: lift once more by the new depth.
    phyShapeBox* box = actor.shape != nullptr ? actor.shape->AsBox() : nullptr;
    float again = 0.0f;
    maVector3D normal(0.0f, 1.0f, 0.0f);
    // The water test reports no depth, so it adds no lift of its own.
    if (box != nullptr && (TestActorBox(box, false, scale, true, &again, &normal) ||
                           TestActorBox(box, true, scale, true, nullptr, nullptr)))
    {
        position.y -= again;
        entity.SetPosition(position, false);
    }
    if (remote)
        aiEntityModify::SetFlightFlags(entity.GetId(), RemoteBounceFlightFlag);
}

// Casts along the nose first and, if that misses, from wing to wing. A hit damages the aircraft
// and raises an event for the city's side of the contact.
void cnCollisionManager::CollideWithCityscape(slCityScape* cityscape, aiEntity* entity, const maMatrix4x4& world)
{
    if (cityscape == nullptr || entity == nullptr || cnIsExemptPlayer(*entity) || !cnIsAircraftType(entity->type))
        return;
    const maVector3D position = phyTranslationOf(world);
    const maVector3D forward(world.m[2][0], world.m[2][1], world.m[2][2]);
    const maVector3D right(world.m[0][0], world.m[0][1], world.m[0][2]);

    slCityScapeHit hit;
    // The segment is centred on the aircraft and reaches 25 units both ways, 50 in all, so a block
    // just behind the centre counts as well.
    float fraction = FLT_MAX;
    bool struck = cityscape->IntersectSegment(phySub(position, phyMul(forward, CitySegmentReach)),
                                              phyAdd(position, phyMul(forward, CitySegmentReach)), fraction, &hit);
    if (!struck)
    {
        // The sideways cast spans the scaled radius on both sides. Without a model the radius is 0
        // and the segment shrinks to a point.
        const cnCollisionModel* model = entity->GetCollisionModel();
        const float r = model != nullptr ? model->GetScaledRadius() : 0.0f;
        // Reset so that nothing from the first cast limits the second.
        fraction = FLT_MAX;
        struck = cityscape->IntersectSegment(phySub(position, phyMul(right, r)), phyAdd(position, phyMul(right, r)),
                                             fraction, &hit);
    }
    if (!struck)
        return;
    const slCityScapePlacement* placement =
        hit.placement != nullptr ? hit.placement : cityscape->GetPlacement(hit.placementId);
    if (placement == nullptr)
        return;
    // The aircraft loses as much as the structure still had, whereas the event below carries the
    // structure's full total. A structure with nothing left deals 0, and the event is still
    // raised.
    const uint16_t totalHealth = placement->GetTotalHealth();
    DealDamage(*entity, -1, RemainingStructureHealth(totalHealth, placement->GetDamageTaken()),
               evDamageFlags_GroundImpact);

    // The placement by its cell and its entry there, as the city's listener looks it up.
    evEvent_CityscapeDamage event;
    event.blockKey[0] = int32_t(hit.id.cellIndex);
    event.blockKey[1] = int32_t(hit.id.entryIndex);
    event.position[0] = hit.point.x;
    event.position[1] = hit.point.y;
    event.position[2] = hit.point.z;
    event.sizeClass = 0;
    event.damagePoints = totalHealth;
    event.damage.Clear();
    evEventManager_RaiseEvent(evEventType_CityscapeDamage, &event);
}

// Damage is max health times an angle share times a speed share. With angle 105, dieAngle 120 and
// byAngle 0.5 the angle share is 15 / 30 * 0.5 = 0.25; speed 150 in a range of 100 to 200 with
// bySpeed 2 gives 1. An entity of 200 max health then loses 50.
void cnCollisionManager::ApplyGroundDamage(aiEntity* entity, uint32_t kind, float angle, float dieAngle,
                                           float bySpeed, float byAngle)
{
    if (entity == nullptr || cnIsExemptPlayer(*entity))
        return;
    // Without a speed range (or an empty one) the speed counts in full.
    float speedFactor = bySpeed;
    float minimum = 0.0f, maximum = 0.0f;
    const aiPhysics* physics = static_cast<const aiPhysics*>(aiEntity_GetPhysicsData(*entity));
    // Requiring maximum above minimum keeps the division below from hitting zero.
    if (s_speedRange != nullptr && physics != nullptr && s_speedRange(*entity, &minimum, &maximum) &&
        maximum > minimum)
        speedFactor = (physics->m_trajectory.m_speed - minimum) / (maximum - minimum) * bySpeed;
    const float a = std::max(std::min(angle, dieAngle), 90.0f);
    // A dieAngle of exactly 90 would divide by zero, so the angle then counts in full.
    const float angleFactor = dieAngle > 90.0f ? (a - 90.0f) / (dieAngle - 90.0f) * byAngle : byAngle;
    // The floor also catches a negative product, which a speed below the minimum would give.
    const float damage = std::max(entity->GetMaxHealth() * angleFactor * speedFactor, MinimumGroundDamage);
    // A blow that would use up the remaining health goes through KillByCollision, so the death is
    // dealt in the same way as a fatal angle.
    if (entity->currentHealth - damage > 0.0f)
        DealDamage(*entity, -1, damage, kind | evDamageFlag_Collision);
    else
        KillByCollision(entity, -1, kind);
}

// Deals one more than max health as ordinary collision damage, so the amount exceeds even a full
// health bar. The death itself is left to TakeDamage.
void cnCollisionManager::KillByCollision(aiEntity* entity, int32_t source, uint32_t kind)
{
    if (entity == nullptr || cnIsExemptPlayer(*entity))
        return;
    DealDamage(*entity, source, entity->GetMaxHealth() + 1.0f, kind | evDamageFlag_Collision);
}
