/*
 * Ties one entity to a physics actor and to a set of hit locations, and answers ray, mesh, swept
 * sphere and sphere queries against them. Init builds the hit locations and the engine instance
 * first, then the actor that is shaped from both, and Release takes it all down again. Once per
 * frame Update either pushes the entity's pose into the body or follows the body and blends back.
 * The tests read the pose, velocity and scale this leaves in the model, so they answer for the
 * last update. InflateForHitTest changes the shared scale and thereby the size of the boxes that
 * later tests see.
 */
#include "Collision/CN_CollisionModel.h"
#include "Maths/MA_VectorValue.h"

#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Database/DB_ObjectManager.h"
#include "Database/DB_ObjectType.h"
#include "Maths/MA_Scalar.h"
#include "PHY_Actor.h"
#include "PHY_CollisionModelPrototype.h"
#include "PM_Viewport.h"
#include "PHY_Scene.h"
#include "SL_Primitive.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Dataflow small constants the entity update publishes each frame.
constexpr uint32_t kConstant_PlayerWeaponRange = 54;
constexpr uint32_t kConstant_PlayerBulletCollisionScaling = 55;

// Without an engine instance the actor is this box about the origin.
const maVector3D kDefaultBoxSize(10.0f, 4.0f, 10.0f);

// Shared by all models and atomic, because const hit tests add to them. Relaxed order is enough:
// the counts guard no other data.
std::atomic<int32_t> s_boxIdErrors{0};
std::atomic<int32_t> s_sweptBoxIdErrors{0};

using maVectorOps::Sub;

maVector3D TranslationOf(const maMatrix4x4& m)
{
    // With row vectors the translation sits in row 3.
    return maMatrix4x4_GetAxis(m, 3);
}

maVector3D TransformPoint(const maMatrix4x4& m, const maVector3D& p)
{
    maVector3D r;
    maMatrix4x4_TransformPoint(&r, m, p);
    return r;
}

// p in the frame of an orthonormal matrix.
maVector3D IntoFrame(const maMatrix4x4& m, const maVector3D& p)
{
    maVector3D r;
    // Holds for a rotation and translation without scale. A scaled matrix needs
    // maMatrix4x4_InverseOf, as Init uses for the box matrices.
    maMatrix4x4_InverseTransformPoint(&r, m, p);
    return r;
}

maMatrix4x4 Multiply(const maMatrix4x4& inner, const maMatrix4x4& outer)
{
    // Row vectors: inner applies first.
    maMatrix4x4 r;
    // The arguments swap here so that callers can write the matrices in the order they apply: box,
    // then node, then world.
    maMatrix4x4_Multiply(&r, outer, inner);
    return r;
}

maAlignedBox BoxOf(const phyHitBox& box)
{
    return maAlignedBox{box.localMin, box.localMax};
}

void ReportBoxIdOutOfRange(const cnCollisionModelPrototype* prototype)
{
    // fetch_add returns the count before the addition, so the first error is occurrence 1.
    const int32_t occurrence = s_boxIdErrors.fetch_add(1, std::memory_order_relaxed) + 1;
    if (crLog_ShouldReportRepeat(crLog_LevelError, occurrence))
        crLog_ErrorRepeated(occurrence,
                            "BoxId out of range on collision model [%s], model may need to be run through the "
                            "collision decorator",
                            prototype != nullptr ? prototype->GetName() : "");
}

void ReportSweptBoxIdOutOfRange()
{
    const int32_t occurrence = s_sweptBoxIdErrors.fetch_add(1, std::memory_order_relaxed) + 1;
    if (crLog_ShouldReportRepeat(crLog_LevelError, occurrence))
        crLog_ErrorRepeated(occurrence, "box->m_id out of bounds for m_hitLocations[]");
}

uint32_t Colour(float r, float g, float b)
{
    // Clamping first keeps a channel from spilling into its neighbour. For example 0.5 gives
    // 127.5, which rounds to 128, so Colour(1, 0.5, 0) is 0xFF8000FF with alpha always full.
    const auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | 0xFFu;
}

// A box given in the frame of placement, in the colour (0xRRGGBBAA).
void DrawBox(const maMatrix4x4& placement, const maAlignedBox& box, uint32_t colour)
{
    // The push and the pop must stay paired, or whatever is drawn next would land in this box's
    // frame.
    pmMatrixStack_PushPostMultiplyMatrix(placement);
    slBoundingBox(box.min, box.max, colour, nullptr, nullptr).Render();
    pmMatrixStack_PopMatrix();
}

const cnCollisionSettings* FindCollisionSettings()
{
    // The object's type is checked before its data is cast, since a path alone does not prove what
    // is stored there. A missing manager, object or type, or a foreign type, gives null, and the
    // caller falls back to scale 1.
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath("global/ai/CollisionSettings") : nullptr;
    if (object == nullptr || object->GetObjectType() == nullptr ||
        !object->GetObjectType()->IsA(cnCollisionSettings::GetStaticObjectType()))
        return nullptr;
    return static_cast<const cnCollisionSettings*>(object->GetData());
}
} // namespace

cnCollisionModel::~cnCollisionModel()
{
    // Also fine after an explicit Release: that leaves empty lists and null pointers, so a second
    // run has nothing to free.
    Release();
}

// ---- Life

void cnCollisionModel::Init(const Params& params, cnCollisionModelPrototype* prototype, const maVector3D& position,
                            const maQuaternion& orientation)
{
    m_velocity = maVector3D(0.0f, 0.0f, 0.0f);
    m_scale = 1.0f;
    m_savedScale = 1.0f;
    m_prototype = prototype;
    // Drops the pointers without deleting the hit locations. A model that was already initialised
    // has to go through Release before it comes here again.
    m_hitLocations.clear();
    m_hasAceKillTargets = 0;
    m_engineInstance = nullptr;
    if (prototype != nullptr)
    {
        // One hit location per template, in template order, even for a null template. That keeps
        // an index into m_hitLocations equal to the m_id the hit boxes carry, on which the box
        // tests rely.
        const int32_t count = prototype->GetHitLocationTemplateCount();
        m_hitLocations.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            cnHitLocationTemplate* hitTemplate = prototype->GetHitLocationTemplate(i);
            m_hitLocations.push_back(new cnHitLocation(hitTemplate));
            if (hitTemplate != nullptr && hitTemplate->IsAceKillTarget())
                m_hasAceKillTargets = 1;
        }
        if (phyCollisionModelPrototype* engine = prototype->GetEnginePrototype())
            m_engineInstance = engine->CreateInstance();
    }
    // A flat list with one inverse per hit box, in node order and then box order. RayTestHitBoxes
    // counts through the nodes in the same order to find its entry, so the two loops must change
    // together. The matrices are taken once, for the node poses at this moment.
    m_modelToBox.clear();
    if (m_engineInstance != nullptr)
    {
        for (const phyCollisionModelNode* node : m_engineInstance->nodes)
        {
            if (node->boxes.empty())
                continue;
            const maMatrix4x4 nodeWorld = node->GetWorldTransform();
            for (const phyHitBox* box : node->boxes)
            {
                maMatrix4x4 inverse;
                // The box's transform applies first and the node's second, which leads from box to
                // model. The inverse brings a model space ray into the box's own frame.
                maMatrix4x4_InverseOf(&inverse, Multiply(box->transform, nodeWorld));
                m_modelToBox.push_back(inverse);
            }
        }
    }
    m_contactTimer = 0.0f;
    // Negative means that no cooldown runs, as Update counts down only from zero upwards.
    m_damageCooldown = -1.0f;
    m_touchedAI = false;
    m_ghost = false;
    m_ghostTimer = 0.0f;
    m_blendTime = params.blendTime;
    // Entity types 0 to 3 count as aircraft. Only for them does m_scale enlarge the single hit
    // boxes in the ray test, the sweep and the drawing.
    m_isAircraft = (params.entityType >= 0 && params.entityType <= 3) ? 1 : 0;
    // The order matters: the actor takes its shape from the engine instance and its sub-shapes
    // from the hit locations, SetTransform then gives the new body its pose, and SettleRadius
    // reads the finished actor and bounds.
    CreateActor(params, position, orientation);
    SetTransform(position, orientation, maVector3D(0.0f, 0.0f, 0.0f));
    SettleRadius();
}

void cnCollisionModel::CreateActor(const Params& params, const maVector3D& position, const maQuaternion& orientation)
{
    // Cleared first, so that each early return below leaves a model that consistently has no
    // actor. The other methods check for that.
    m_actor = nullptr;
    m_actorScene = nullptr;
    phyShapeBox::Descriptor shape;
    if (m_engineInstance != nullptr)
    {
        const maAlignedBox& bounds = m_engineInstance->bounds;
        // Full side lengths, not halves. The box is then moved to the centre of the bounds, as
        // these need not lie about the origin: with x from -2 to 6 the side is 8 and the shift is
        // 2.
        shape.extents = Sub(bounds.max, bounds.min);
        maMatrix4x4_SetAxis(&shape.transform, 3, maAlignedBox_Centre(bounds), 1.0f);
    }
    else
    {
        shape.extents = kDefaultBoxSize;
    }
    phyBodyProperties body;
    body.angularDamping = maVector3D(0.1f, 0.1f, 0.01f);
    if (m_prototype != nullptr)
        maVector3D::Scale(&body.maxAngularVelocity, params.bodyScale, m_prototype->MaxAngularVelocity);

    phyActorDesc desc;
    maMatrix4x4_FromQuaternionAndPosition(&desc.transform, orientation, position);
    // The descriptor holds pointers to these two locals, so they must live until AddActor has
    // returned.
    desc.shape = &shape;
    desc.body = &body;

    twPhysicsSceneManager* manager = twPhysicsSceneManager::GetInstance();
    phyScene* scene = manager != nullptr ? manager->GetScene() : nullptr;
    if (scene == nullptr)
    {
        crLog_Error("cnCollisionModel: no physics scene for entity %d, it runs without a physics actor\n",
                    int(params.entityId));
        return;
    }
    // The scene refuses actors once it is sealed or full; the model then runs without one.
    phyActor* actor = scene->AddActor(desc);
    if (actor == nullptr)
    {
        crLog_Error("cnCollisionModel: the physics scene refused an actor for entity %d (sealed or full), it "
                    "runs without one\n",
                    int(params.entityId));
        return;
    }
    m_actor = actor;
    m_actorScene = scene;
    // The body starts out kinematic: Update writes the entity's pose into it until something
    // clears the flag.
    actor->body.properties.flags |= phyActorFlags_Kinematic;
    actor->body.SetMass(m_prototype != nullptr ? m_prototype->Mass : 0.0f);
    actor->userId = params.entityId;
    for (cnHitLocation* location : m_hitLocations)
        actor->AddShape(location, false);
}

void cnCollisionModel::Reset(const maVector3D& position, const maQuaternion& orientation, const maVector3D& velocity)
{
    if (m_actor != nullptr)
    {
        // Must come before SetTransform below, which copies the pose into the body's backup only
        // while the kinematic flag is set. It also gives collision back to a model that died while
        // it was held apart.
        m_actor->body.properties.flags &= ~uint32_t(phyActorFlags_NoCollision);
        m_actor->body.properties.flags |= phyActorFlags_Kinematic;
    }
    for (cnHitLocation* location : m_hitLocations)
        location->Reset();
    SetTransform(position, orientation, velocity);
    m_damageCooldown = -1.0f;
}

void cnCollisionModel::Release()
{
    if (m_actor != nullptr)
    {
        // The hit locations are the actor's shapes but not its own: unlink them before they go.
        m_actor->subShapes.clear();
        for (cnHitLocation* location : m_hitLocations)
            location->owner = nullptr;
    }
    for (cnHitLocation* location : m_hitLocations)
        delete location;
    m_hitLocations.clear();
    m_hitLocations.shrink_to_fit();
    m_modelToBox.clear();
    m_modelToBox.shrink_to_fit();
    // Taken out of the scene only after the hit locations are unlinked and deleted, so the actor
    // no longer refers to them. With no scene left the pointer is just dropped.
    if (m_actor != nullptr)
    {
        twPhysicsSceneManager* manager = twPhysicsSceneManager::GetInstance();
        if (phyScene* scene = manager != nullptr ? manager->GetScene() : nullptr)
            scene->RemoveActor(m_actor);
        m_actor = nullptr;
        m_actorScene = nullptr;
    }
    if (m_engineInstance != nullptr)
    {
        // An instance goes back to the engine prototype that created it, so m_prototype must still
        // be alive here. Only without an engine prototype is it deleted directly.
        phyCollisionModelPrototype* engine = m_prototype != nullptr ? m_prototype->GetEnginePrototype() : nullptr;
        if (engine != nullptr)
            engine->ReleaseInstance(m_engineInstance);
        else
            delete m_engineInstance;
        m_engineInstance = nullptr;
    }
    // With actor and instance gone the radius falls back to that of the default box: half the
    // diagonal of 10 by 4 by 10, about 7.35.
    SettleRadius();
}

void cnCollisionModel::SetTransform(const maVector3D& position, const maQuaternion& orientation,
                                    const maVector3D& velocity)
{
    // Kept for GetPointVelocity, which takes the difference of the two poses. A second call within
    // one frame would make that difference cover only the last step.
    m_previousWorldMatrix = m_worldMatrix;
    maMatrix4x4_FromQuaternionAndPosition(&m_worldMatrix, orientation, position);
    if (m_actor == nullptr)
        return;
    phyBody& body = m_actor->body;
    body.SetState(position, orientation, m_worldMatrix, velocity);
    // The scene's step puts every awake moving body back to the state its jobs saved before they
    // predicted it: a kinematic body's saved state takes the pose too, so the step keeps it where
    // its entity is.
    if ((body.properties.flags & phyActorFlags_Kinematic) != 0)
    {
        body.backup.position = body.position;
        body.backup.orientation = body.orientation;
        body.backup.worldMatrix = body.worldMatrix;
        body.backup.linearVelocity = body.linearVelocity;
    }
}

void cnCollisionModel::SetCollisionEnabled(bool enabled)
{
    // Uses a flag of its own, apart from the NoCollision flag that Update and Reset change.
    // Switching collision off here is therefore not undone when a ghost phase ends.
    if (m_actor == nullptr)
        return;
    if (enabled)
        m_actor->body.properties.flags &= ~uint32_t(phyActorFlags_Disabled);
    else
        m_actor->body.properties.flags |= phyActorFlags_Disabled;
}

bool cnCollisionModel::Update(float dt, const maVector3D& position, const maQuaternion& orientation,
                              const maVector3D& velocity, bool alive)
{
    if (m_damageCooldown >= 0.0f)
        m_damageCooldown -= dt;
    // Tried again each frame until the scene has written the actor's radius.
    if (!m_radiusSettled)
        SettleRadius();

    // A player's aircraft that keeps touching an AI aircraft is held apart for a while.
    uint32_t* flags = m_actor != nullptr ? &m_actor->body.properties.flags : nullptr;
    // One timer serves both phases. It counts up while touches are reported frame after frame, and
    // a single frame without one sets it back to zero. Once it reaches GhostTouchTime the ghost
    // phase starts and the same timer counts down.
    if (m_ghost)
    {
        m_ghostTimer -= dt;
        if (m_ghostTimer <= 0.0f)
        {
            m_ghost = false;
            m_ghostTimer = 0.0f;
            // A dead entity keeps NoCollision when the phase runs out. Reset clears it later.
            if (alive && flags != nullptr)
                *flags &= ~uint32_t(phyActorFlags_NoCollision);
        }
    }
    else if (m_touchedAI)
    {
        m_ghostTimer += dt;
        if (m_ghostTimer >= GhostTouchTime)
        {
            m_ghost = true;
            // Cuts off the overshoot of the last frame, so the time held apart starts from exactly
            // GhostTouchTime.
            m_ghostTimer = GhostTouchTime;
            if (flags != nullptr)
                *flags |= phyActorFlags_NoCollision;
        }
    }
    else
    {
        m_ghostTimer = 0.0f;
    }
    // The mark lasts for one update, so a touch that goes on has to be reported again before the
    // next one.
    m_touchedAI = false;

    // The return value tells who led: false means that the entity's pose was taken over as it is,
    // true that the body's motion shaped the pose and the entity has to follow.
    if (m_actor == nullptr)
    {
        SetTransform(position, orientation, velocity);
        m_velocity = velocity;
        return false;
    }
    phyBody& body = m_actor->body;
    if (*flags & phyActorFlags_Kinematic)
    {
        SetTransform(position, orientation, velocity);
        m_velocity = body.linearVelocity;
        return false;
    }

    // The body drives: follow it, then blend back to the entity over the second half.
    m_previousWorldMatrix = m_worldMatrix;
    m_worldMatrix = body.worldMatrix;
    m_contactTimer += dt;
    // The body leads alone for the first half and is blended in the second. With a blend time of
    // 0.5 the limit is 1.5 and the half 0.75; at 1.2 the weight is 0.45 / 0.75 = 0.6, so 60
    // percent entity and 40 percent body.
    const float limit = 3.0f * m_blendTime;
    const float half = limit * 0.5f;
    // The flag takes effect in the next update. This one still runs the blend below with weight 1,
    // so the pose lands exactly on the entity before control changes hands.
    if (m_contactTimer > limit)
        *flags |= phyActorFlags_Kinematic;
    if (m_contactTimer > half)
    {
        // With a blend time of zero limit and half are both zero. The test then avoids a division
        // by zero and goes straight to the entity's pose.
        const float w = limit > half ? maClamp((m_contactTimer - half) / (limit - half), 0.0f, 1.0f) : 1.0f;
        maQuaternion q;
        maQuaternion_Slerp(&q, w, body.orientation, orientation);
        maVector3D p;
        maVector3D::Lerp(&p, w, body.position, position);
        maVector3D v((1.0f - w) * body.linearVelocity.x + w * velocity.x,
                     (1.0f - w) * body.linearVelocity.y + w * velocity.y,
                     (1.0f - w) * body.linearVelocity.z + w * velocity.z);
        maMatrix4x4_FromQuaternionAndPosition(&m_worldMatrix, q, p);
        // The blended state goes back into the body, so physics continues from it and the next
        // frame blends from a pose already drawn towards the entity.
        body.SetState(p, q, m_worldMatrix, v);
        body.UpdateWorldMatrix();
    }
    m_velocity = body.linearVelocity;
    return true;
}

// ---- Queries

maAlignedBox cnCollisionModel::GetModelBounds() const
{
    if (m_engineInstance != nullptr)
        return m_engineInstance->bounds;
    const maVector3D half(kDefaultBoxSize.x * 0.5f, kDefaultBoxSize.y * 0.5f, kDefaultBoxSize.z * 0.5f);
    return maAlignedBox{maVector3D(-half.x, -half.y, -half.z), half};
}

float cnCollisionModel::UnscaledRadius() const
{
    // A radius above zero is the sign that the scene has computed it.
    if (m_actor != nullptr && m_actor->radius > 0.0f)
        return m_actor->radius;
    // Before the scene computed the actor's radius: half the box's diagonal.
    const maAlignedBox box = GetModelBounds();
    return maVector3D::Length(Sub(box.max, box.min)) * 0.5f;
}

void cnCollisionModel::SettleRadius()
{
    // The scene writes the actor's radius once, when it is sealed; the bounds only change with
    // the engine instance (Init, Release).
    m_unscaledRadius = UnscaledRadius();
    // Without an actor nothing better will come, so the value from the bounds is final.
    m_radiusSettled = m_actor == nullptr || m_actor->radius > 0.0f;
}

float cnCollisionModel::GetScaledRadius() const
{
    // Until its scene is sealed the actor has no radius: the bounds' one kept stands.
    if (m_radiusSettled || (m_actorScene != nullptr && !m_actorScene->IsSealed()))
        return m_unscaledRadius * m_scale;
    // Reached between the sealing of the scene and the next Update, while the kept radius is still
    // the one from the bounds. The method is const, so it reads the actor's value without storing
    // it.
    return UnscaledRadius() * m_scale;
}

cnHitLocation* cnCollisionModel::GetHitLocation(int32_t index) const
{
    // An index of -1, as FindHitLocationIndex and RayTestMeshHitBox give for no match, may be
    // passed straight in and yields null.
    if (index < 0 || index >= int32_t(m_hitLocations.size()))
        return nullptr;
    return m_hitLocations[size_t(index)];
}

int32_t cnCollisionModel::FindHitLocationIndex(const phyShape* shape) const
{
    for (size_t i = 0; i < m_hitLocations.size(); ++i)
        if (m_hitLocations[i] == shape)
            return int32_t(i);
    return -1;
}

cnHitLocation* cnCollisionModel::FindHitLocation(const char* locationName) const
{
    for (cnHitLocation* location : m_hitLocations)
    {
        const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
        // If several locations share a name, the first in template order is returned.
        if (hitTemplate != nullptr && hitTemplate->LocationName == (locationName != nullptr ? locationName : ""))
            return location;
    }
    return nullptr;
}

cnHitLocation* cnCollisionModel::FindHitLocationByTargetType(int32_t targetType, bool skipDamaged) const
{
    for (cnHitLocation* location : m_hitLocations)
    {
        const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
        if (hitTemplate == nullptr || int32_t(hitTemplate->AKZTargetType) != targetType)
            continue;
        // Passes on to the next location of the same type, so an intact duplicate is found behind
        // a damaged one. Either of the two flags is enough to skip.
        if (skipDamaged &&
            (location->GetState() & (cnHitLocationState_Damaged | cnHitLocationState_PanelDamage)) != 0)
            continue;
        return location;
    }
    return nullptr;
}

void cnCollisionModel::GetExtremes(const maVector3D& direction, maVector3D* nearest, maVector3D* farthest,
                                   bool scaled) const
{
    maAlignedBox box = GetModelBounds();
    if (scaled)
        box = cnAlignedBox_ScaledGrown(box, m_scale, 0.0f);
    maVector3D local;
    // Only the signs of the local direction matter, so it needs no unit length. Each axis picks
    // one side of the box: for (0, 1, 0), an unrotated model and bounds of ±5, ±2, ±5 the far
    // corner is (5, 2, 5) and the near one (-5, -2, -5), as a zero counts as positive.
    maMatrix4x4_InverseTransformVector(&local, m_worldMatrix, direction);
    const maVector3D far(local.x >= 0.0f ? box.max.x : box.min.x, local.y >= 0.0f ? box.max.y : box.min.y,
                         local.z >= 0.0f ? box.max.z : box.min.z);
    const maVector3D near(local.x >= 0.0f ? box.min.x : box.max.x, local.y >= 0.0f ? box.min.y : box.max.y,
                          local.z >= 0.0f ? box.min.z : box.max.z);
    if (nearest != nullptr)
        *nearest = TransformPoint(m_worldMatrix, near);
    if (farthest != nullptr)
        *farthest = TransformPoint(m_worldMatrix, far);
}

float cnCollisionModel::GetLowestY() const
{
    maVector3D lowest;
    // The nearest corner along the upward axis is the lowest point of the scaled box, whatever the
    // rotation.
    GetExtremes(maVector3D(0.0f, 1.0f, 0.0f), &lowest, nullptr, true);
    return lowest.y;
}

maVector3D cnCollisionModel::GetPosition() const
{
    // Once the scene has moved the body this already gives the new position, while m_worldMatrix,
    // which the hit tests use, follows in the next Update.
    return m_actor != nullptr ? m_actor->body.position : TranslationOf(m_worldMatrix);
}

maQuaternion cnCollisionModel::GetOrientation() const
{
    if (m_actor != nullptr)
        return m_actor->body.orientation;
    maQuaternion q;
    maQuaternion_FromMatrix(&q, m_worldMatrix);
    return q;
}

maVector3D cnCollisionModel::GetPointVelocity(const maVector3D& localPoint, float dt) const
{
    if (dt <= 0.0f)
        return maVector3D(0.0f, 0.0f, 0.0f);
    // Comparing the same model point in both poses includes the speed that comes from turning. dt
    // has to be the time between those poses: a move of 0.5 in 0.25 seconds gives 2 per second.
    const maVector3D now = TransformPoint(m_worldMatrix, localPoint);
    const maVector3D before = TransformPoint(m_previousWorldMatrix, localPoint);
    const float inverse = 1.0f / dt;
    return maVector3D((now.x - before.x) * inverse, (now.y - before.y) * inverse, (now.z - before.z) * inverse);
}

maVector3D cnCollisionModel::ClampToBounds(const maVector3D& worldPoint, float margin) const
{
    const maAlignedBox box = cnAlignedBox_ScaledGrown(GetModelBounds(), m_scale, margin);
    // The point is clamped in the model's frame, where the box is axis aligned, and then brought
    // back to the world.
    return TransformPoint(m_worldMatrix, cnAlignedBox_NearestPoint(box, IntoFrame(m_worldMatrix, worldPoint)));
}

// ---- Hit tests

bool cnCollisionModel::RayTestBox(cnHitTest& test, const maVector3D& start, const maVector3D& end,
                                  const maAlignedBox& box, float scale)
{
    const maAlignedBox scaled = scale == 1.0f ? box : cnAlignedBox_ScaledGrown(box, scale, 0.0f);
    float t = 0.0f;
    // test.t holds the nearest hit so far and may only shrink, so the caller must set it to the
    // farthest fraction it accepts. From 0.6 a box entered at 0.4 lowers it and returns true; one
    // at 0.5 after that returns false. Equal fractions keep the earlier hit.
    if (!cnSegment_EnterBox(start, end, scaled, &t) || !(t < test.t))
        return false;
    test.t = t;
    return true;
}

bool cnCollisionModel::RayTestBounds(cnHitTest& test) const
{
    // The world matrix is a rotation and a translation: its transpose undoes it.
    const maAlignedBox box = cnAlignedBox_ScaledGrown(GetModelBounds(), m_scale, 0.0f);
    float t = 0.0f;
    if (!cnSegment_EnterBox(IntoFrame(m_worldMatrix, test.start), IntoFrame(m_worldMatrix, test.end), box, &t) ||
        !(t < test.t))
        return false;
    test.t = t;
    return true;
}

bool cnCollisionModel::RayTestHitBoxes(cnHitTest& test, uint32_t queryKey, cnHitLocation** hitLocation,
                                       int32_t* boxId, bool includeBroken) const
{
    // On this path, as on a miss, hitLocation and boxId are left untouched, so callers have to
    // preset them.
    if (m_engineInstance == nullptr)
        return RayTestBounds(test);
    const float boxScale = m_isAircraft ? m_scale : 1.0f;
    const int32_t count = int32_t(m_hitLocations.size());
    // Affine maps keep fractions along the segment: test in each box's own frame.
    const maVector3D modelStart = IntoFrame(m_worldMatrix, test.start);
    const maVector3D modelEnd = IntoFrame(m_worldMatrix, test.end);
    bool anyBox = false;
    bool hit = false;
    size_t flat = 0;
    for (const phyCollisionModelNode* node : m_engineInstance->nodes)
    {
        // Notes whether the model has boxes at all, whatever their key. If it has some but none
        // fits queryKey, the result is a miss and not the test against the bounds.
        anyBox = anyBox || !node->boxes.empty();
        for (const phyHitBox* box : node->boxes)
        {
            // Must count every box before any of the skips below. Otherwise the index would drift
            // from the order of m_modelToBox and later boxes would be tested with a wrong matrix.
            const size_t boxIndex = flat++;
            if (box->queryKey != queryKey)
                continue;
            const int32_t id = box->m_id;
            if (id < 0 || id >= count)
            {
                ReportBoxIdOutOfRange(m_prototype);
                continue;
            }
            cnHitLocation* location = m_hitLocations[size_t(id)];
            const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
            // Key 1 accepts only the locations whose template is an ace kill target.
            if (queryKey == 1 && (hitTemplate == nullptr || !hitTemplate->IsAceKillTarget()))
                continue;
            if (location->IsBroken() && !includeBroken)
                continue;
            // Depends on where the ray starts, so a location refused here can still be hit from
            // another side.
            if (location->IsRayStartOccluded(test.start, m_worldMatrix, m_scale))
                continue;
            const maMatrix4x4& toBox = m_modelToBox[boxIndex];
            if (RayTestBox(test, TransformPoint(toBox, modelStart), TransformPoint(toBox, modelEnd), BoxOf(*box),
                           boxScale))
            {
                // RayTestBox succeeds only for a nearer hit, so the outputs end on the nearest box
                // and not on the last one visited. With boxes at 0.7, 0.3 and 0.5 the first two
                // are written and the third is refused.
                hit = true;
                if (hitLocation != nullptr)
                    *hitLocation = location;
                if (boxId != nullptr)
                    *boxId = id;
            }
        }
    }
    if (!anyBox)
        return RayTestBounds(test);
    return hit;
}

bool cnCollisionModel::RayTestMesh(cnHitTest& test) const
{
    return RayTestMeshHitBox(test, 0, nullptr);
}

bool cnCollisionModel::RayTestMeshHitBox(cnHitTest& test, uint32_t queryKey, int32_t* hitLocationIndex) const
{
    // Set before any return, so the caller reads -1 whenever there is no mesh hit or no box at the
    // point.
    if (hitLocationIndex != nullptr)
        *hitLocationIndex = -1;
    if (m_engineInstance == nullptr)
        return false;
    const maVector3D start = IntoFrame(m_worldMatrix, test.start);
    const maVector3D end = IntoFrame(m_worldMatrix, test.end);
    maVector3D point;
    float t = 0.0f;
    // The mesh is tested at its own size; m_scale plays no part here.
    if (!m_engineInstance->IntersectSegment(start, end, nullptr, &point, nullptr, &t))
        return false;
    if (t < test.t)
        test.t = t;
    if (hitLocationIndex != nullptr)
        if (const phyHitBox* box = m_engineInstance->FindHitBoxAt(point, queryKey))
            *hitLocationIndex = box->m_id;
    // True means that the segment strikes the mesh, even if test.t already held a nearer hit and
    // stayed as it was. The box tests differ: they return true only when they lowered test.t.
    return true;
}

bool cnCollisionModel::SweptSphereTestHitBoxes(const maVector3D& start, const maVector3D& end, float radius,
                                               uint32_t queryKey, maVector3D* contactPoint, float maxDistance,
                                               float lead) const
{
    if (m_engineInstance == nullptr)
        return false;
    // The boxes where the model will be after the lead time.
    maMatrix4x4 world = m_worldMatrix;
    // Only the position is moved ahead, the rotation stays. With a speed of 100 along x and a lead
    // of 0.1 the boxes are tested 10 further on.
    maMatrix4x4_SetAxis(&world, 3,
                        maVector3D(world.m[3][0] + m_velocity.x * lead, world.m[3][1] + m_velocity.y * lead,
                                   world.m[3][2] + m_velocity.z * lead),
                        1.0f);
    const float boxScale = m_isAircraft ? m_scale : 1.0f;
    const int32_t count = int32_t(m_hitLocations.size());
    // Measures the gap between the swept sphere's surface and a box; it is negative when they
    // overlap. With radius 2 and maxDistance 0.5, a box 2.4 from the path has a gap of 0.4 and
    // counts. With maxDistance 0 only overlaps count. contactPoint is written only when a box is
    // found.
    float best = maxDistance;
    bool found = false;
    for (const phyCollisionModelNode* node : m_engineInstance->nodes)
    {
        if (node->boxes.empty())
            continue;
        const maMatrix4x4 nodeWorld = Multiply(node->GetWorldTransform(), world);
        for (const phyHitBox* box : node->boxes)
        {
            if (box->queryKey != queryKey)
                continue;
            const int32_t id = box->m_id;
            if (id < 0 || id >= count)
            {
                ReportSweptBoxIdOutOfRange();
                continue;
            }
            if (m_hitLocations[size_t(id)]->IsBroken())
                continue;
            maVector3D half;
            maMatrix4x4 centred;
            cnAlignedBox_CentreForm(BoxOf(*box), Multiply(box->transform, nodeWorld), &half, &centred);
            // The box grows about its own centre, unlike in SphereQueryHitBoxes, where its
            // distance from the model's origin scales too.
            half = maVector3D(half.x * boxScale, half.y * boxScale, half.z * boxScale);
            maVector3D onBox;
            const float distance = cnSegment_BoxDistance(start, end, centred, half, nullptr, &onBox) - radius;
            if (distance < best)
            {
                best = distance;
                found = true;
                if (contactPoint != nullptr)
                    *contactPoint = onBox;
            }
        }
    }
    return found;
}

int32_t cnCollisionModel::SphereQueryHitBoxes(const maVector3D& centre, float radius, uint32_t queryKey,
                                              int32_t* boxIds, float* distances, int32_t capacity) const
{
    int32_t found = 0;
    const float radius2 = radius * radius;
    // Stops when capacity is reached, so the results are the first matches in hit location order
    // and not the nearest ones. The limit also holds when both output arrays are null.
    for (size_t i = 0; i < m_hitLocations.size() && found < capacity; ++i)
    {
        const cnHitLocation* location = m_hitLocations[i];
        const cnHitLocationTemplate* hitTemplate = location->GetTemplate();
        const phyHitBox* box = hitTemplate != nullptr ? hitTemplate->GetHitBox() : nullptr;
        if (box == nullptr || box->queryKey != queryKey || location->IsBroken())
            continue;
        // Coarse: the template's bounding sphere, scaled with the model.
        const maVector3D& c = hitTemplate->GetCentre();
        const maVector3D sphereCentre = TransformPoint(m_worldMatrix, maVector3D(c.x * m_scale, c.y * m_scale,
                                                                                 c.z * m_scale));
        // The sphere test is cheap and passes over distant locations before a matrix has to be
        // inverted for them.
        const float reach = radius + hitTemplate->GetRadius() * m_scale;
        if (maVector3D::LengthSquared(Sub(centre, sphereCentre)) > reach * reach)
            continue;
        // Exact: the squared distance to the box scaled with the model about its origin, in the
        // box's frame.
        maMatrix4x4 placement;
        // Scales only the offset and leaves the rotation free of scale; the box's corners are
        // scaled separately below. Distances in the box's frame therefore stay in world units and
        // can be compared with the radius.
        maMatrix4x4_ScaleTranslation(&placement, hitTemplate->GetLocalMatrix(), m_scale);
        placement = Multiply(placement, m_worldMatrix);
        maMatrix4x4 inverse;
        maMatrix4x4_InverseOf(&inverse, placement);
        const maAlignedBox scaled{maVector3D(box->localMin.x * m_scale, box->localMin.y * m_scale,
                                             box->localMin.z * m_scale),
                                  maVector3D(box->localMax.x * m_scale, box->localMax.y * m_scale,
                                             box->localMax.z * m_scale)};
        const float d2 = maAlignedBox_DistanceSquared(scaled, TransformPoint(inverse, centre));
        // Both sides are squared, which saves a root. A box that just touches the sphere counts:
        // radius 3 accepts a value of 9.
        if (d2 > radius2)
            continue;
        if (boxIds != nullptr)
            boxIds[found] = int32_t(i);
        // The caller receives the squared distance.
        if (distances != nullptr)
            distances[found] = d2;
        ++found;
    }
    return found;
}

float cnCollisionModel::InflationScale(const cnCollisionSettings& settings, int32_t weaponClass, float distance,
                                       float weaponRange, float factor)
{
    float nearScale = settings.GetScaleAtZeroRange(weaponClass);
    float farScale = settings.GetScaleAtWeaponRange(weaponClass);
    if (weaponClass == cnCollisionSettings::WeaponClass_Projectiles ||
        weaponClass == cnCollisionSettings::WeaponClass_Crosshair)
    {
        // The factor applies to these two weapon classes only; the others keep the scales from the
        // settings.
        nearScale *= factor;
        farScale *= factor;
    }
    // No weapon range: every distance counts as the weapon's range.
    if (!(weaponRange > 0.0f))
        return farScale;
    // Capped at 1, so the scale stays at farScale beyond the weapon's range. With scales 1 and 3,
    // range 1000 and distance 250, f is 0.25 and the result 1.5.
    const float f = maMin(distance / weaponRange, 1.0f);
    return nearScale + (farScale - nearScale) * f;
}

void cnCollisionModel::InflateForHitTest(const cnHitTestInflation& inflation)
{
    // Keeps a single earlier scale. A second call before that scale is put back would overwrite it
    // with the inflated one.
    m_savedScale = m_scale;
    switch (inflation.mode)
    {
    case cnHitTestInflation_ByDistance:
    {
        const cnCollisionSettings* settings = FindCollisionSettings();
        if (settings == nullptr)
        {
            m_scale = 1.0f;
            break;
        }
        // These values stand when the dataflow constants are not ready. A range of 0 makes
        // InflationScale return the scale at weapon range.
        float range = 0.0f;
        float factor = 1.0f;
        if (dfConstants_IsInitialised())
        {
            range = dfConstants_GetFloat(kConstant_PlayerWeaponRange);
            factor = dfConstants_GetFloat(kConstant_PlayerBulletCollisionScaling);
        }
        const float distance = maVector3D::Length(Sub(TranslationOf(m_worldMatrix), inflation.origin));
        m_scale = InflationScale(*settings, inflation.weaponClass, distance, range, factor);
        break;
    }
    case cnHitTestInflation_Fixed:
        m_scale = inflation.fixedScale;
        break;
    default:
        // Any other mode goes back to scale 1 rather than keeping the scale of an earlier test.
        m_scale = 1.0f;
        break;
    }
}

// ---- Developer drawing

void cnCollisionModel::DrawHitBoxes(const maMatrix4x4& matrix, uint32_t queryKey, bool includeBroken) const
{
    if (m_engineInstance == nullptr)
    {
        // Draws at the model's own world matrix; the matrix passed in has no effect here.
        DrawBounds();
        return;
    }
    const float boxScale = m_isAircraft ? m_scale : 1.0f;
    const int32_t count = int32_t(m_hitLocations.size());
    for (const phyCollisionModelNode* node : m_engineInstance->nodes)
    {
        for (const phyHitBox* box : node->boxes)
        {
            if (box->queryKey != queryKey)
                continue;
            const cnHitLocation* location = box->m_id >= 0 && box->m_id < count ? m_hitLocations[size_t(box->m_id)]
                                                                                : nullptr;
            const bool broken = location != nullptr && location->IsBroken();
            if (broken && !includeBroken)
                continue;
            // Magenta marks a box whose id has no hit location, which the ray test would skip and
            // report. Grey is broken, orange damaged and green intact; broken is checked first, so
            // it hides the damage colour.
            const uint32_t colour = location == nullptr ? Colour(1.0f, 0.0f, 1.0f)
                                    : broken          ? Colour(0.5f, 0.5f, 0.5f)
                                    : location->GetDamageState() != 0 ? Colour(1.0f, 0.5f, 0.0f)
                                                                      : Colour(0.0f, 1.0f, 0.0f);
            const maMatrix4x4 placement = Multiply(Multiply(box->transform, node->GetWorldTransform()), matrix);
            DrawBox(placement, cnAlignedBox_ScaledGrown(BoxOf(*box), boxScale, 0.0f), colour);
        }
    }
}

void cnCollisionModel::DrawBounds() const
{
    // The same scaled box that RayTestBounds tests, drawn in yellow.
    DrawBox(m_worldMatrix, cnAlignedBox_ScaledGrown(GetModelBounds(), m_scale, 0.0f),
                Colour(1.0f, 1.0f, 0.0f));
}

void cnCollisionModel::DrawOcclusionZones(int32_t hitLocationIndex, uint32_t queryKey) const
{
    const float length = 5.0f;
    for (size_t i = 0; i < m_hitLocations.size(); ++i)
    {
        // A negative index draws the zones of all hit locations.
        if (hitLocationIndex >= 0 && size_t(hitLocationIndex) != i)
            continue;
        const cnHitLocationTemplate* hitTemplate = m_hitLocations[i]->GetTemplate();
        const phyHitBox* box = hitTemplate != nullptr ? hitTemplate->GetHitBox() : nullptr;
        if (box == nullptr || box->queryKey != queryKey)
            continue;
        maMatrix4x4 frame;
        maMatrix4x4_ScaleAll(&frame, m_scale, hitTemplate->GetLocalMatrix());
        // Scaling the whole matrix scales this element too. Left at 2 for a scale of 2, it would
        // cancel the scale again in the division by w, so it goes back to 1.
        frame.m[3][3] = 1.0f;
        frame = Multiply(frame, m_worldMatrix);
        pmMatrixStack_PushPostMultiplyMatrix(frame);
        const maVector3D origin(0.0f, 0.0f, 0.0f);
        for (int32_t z = 0; z < hitTemplate->GetOcclusionZoneCount(); ++z)
        {
            const cnAceKillOcclusionZone* zone = hitTemplate->GetOcclusionZone(z);
            const maVector3D face = cnAceKillOcclusionZone::GetFaceDirection(zone->Faces);
            // White shows the direction of the zone's faces, and the red lines below show its four
            // normals, all from the hit location's origin.
            slLine(origin, maVector3D(face.x * length, face.y * length, face.z * length), Colour(1.0f, 1.0f, 1.0f),
                   nullptr, nullptr)
                .Render();
            for (int32_t n = 0; n < 4; ++n)
            {
                const maVector3D& normal = zone->GetNormal(n);
                slLine(origin, maVector3D(normal.x * length, normal.y * length, normal.z * length),
                       Colour(1.0f, 0.0f, 0.0f), nullptr, nullptr)
                    .Render();
            }
        }
        pmMatrixStack_PopMatrix();
    }
}
