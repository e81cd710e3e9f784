#include "Collision/Simulation/CN_PlaneChunkManager.h"

#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Collision/Simulation/CN_CollisionManager.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_CollisionSettings.h"
#include "Collision/CN_PlaneChunkSpec.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Maths/MA_Scalar.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "Core/CO_TimeManager.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Graphics/Collision/Swarms/GFX_SwarmActorPlane.h"
#include "Graphics/Collision/Swarms/GFX_SwarmPlaneLOD.h"
#include "Maths/MA_Quaternion.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Camera.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kVelocitySampleTime = 0.033f;

using maVectorOps::Add;

maVector3D Scaled(const maVector3D& v, float s)
{
    maVector3D r;
    return *maVector3D::Scale(&r, s, v);
}

maVector3D PointOf(const maMatrix4x4& m)
{
    return maVector3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void SetPoint(maMatrix4x4* m, const maVector3D& p)
{
    m->m[3][0] = p.x;
    m->m[3][1] = p.y;
    m->m[3][2] = p.z;
}

float ChunkClamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Where 0 lies in [low, high], clamped to [0, 1]: the swing fraction at rest.
float RestFraction(float low, float high)
{
    if (low >= 0.0f)
        return 0.0f;
    if (high <= 0.0f)
        return 1.0f;
    return ChunkClamp01(-low / (high - low));
}

// The value plus a random spread of ±variance per axis.
maVector3D Spread(cnPlaneChunkManager* manager, const maVector3D& value, const maVector3D& variance)
{
    return maVector3D(value.x + manager->RandomRange(-variance.x, variance.x),
                      value.y + manager->RandomRange(-variance.y, variance.y),
                      value.z + manager->RandomRange(-variance.z, variance.z));
}

maMatrix4x4 RotationAbout(const maVector3D& axis, float degrees)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    cnSimpleRigidBody::RotateBy(&m, Scaled(axis, maDegreesToRadians(degrees)));
    return m;
}

// The ground height under p with the ground's upward normal, from three height samples.
float GroundHeightAndNormal(const maVector3D& p, maVector3D* normal)
{
    const twPhysicsSceneManager* scene = twPhysicsSceneManager::GetInstance();
    if (scene == nullptr)
    {
        *normal = maVector3D(0.0f, 1.0f, 0.0f);
        return -3.4028235e38f;
    }
    constexpr float d = 0.5f;
    const float h = scene->GetGroundHeight(p, nullptr);
    const float hx = scene->GetGroundHeight(maVector3D(p.x + d, p.y, p.z), nullptr);
    const float hz = scene->GetGroundHeight(maVector3D(p.x, p.y, p.z + d), nullptr);
    maVector3D::SafeNormalised(normal, maVector3D(h - hx, d, h - hz), maVector3D(0.0f, 1.0f, 0.0f));
    return h;
}

const cnOctopusDeathSettings& DefaultOctopusSettings()
{
    static const cnOctopusDeathSettings settings;
    return settings;
}

// The owner of an entity through the entity manager, its collision model and its swarm instance.
bool LookUpEntityOwner(int32_t entityId, cnChunkOwner* owner)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    aiEntity* entity = entities != nullptr ? entities->GetEntity(entityId) : nullptr;
    if (entity == nullptr)
        return false;
    owner->entityId = entityId;
    owner->entity = entity;
    gfxSwarmInstance* instance = gfxSwarmInstance_FindForEntity(entityId);
    owner->planeInstance = instance != nullptr ? instance->AsPlane() : nullptr;
    const cnCollisionModel* model = entity->GetCollisionModel();
    if (model != nullptr)
    {
        owner->world = model->GetWorldMatrix();
        owner->previousWorld = model->GetPreviousWorldMatrix();
        owner->modelRadius = model->GetScaledRadius();
        owner->velocity = model->GetVelocity();
        cnCollisionModelPrototype* prototype = model->GetPrototype();
        if (prototype != nullptr && !prototype->ChunkSpecs.empty())
        {
            owner->chunkSpecs = &prototype->ChunkSpecs[0];
            owner->chunkSpecCount = int32_t(prototype->ChunkSpecs.size());
        }
    }
    return true;
}
bool TestBoxWithCollisionManager(const maMatrix4x4& box, const maVector3D& sides, bool water)
{
    const cnCollisionManager* collision = cnCollisionManager::GetInstance();
    return collision != nullptr && collision->TestBox(box, sides, water, 1.0f, false, nullptr, nullptr);
}
}  // namespace

// ---------------------------------------------------------------------------
// Plane chunks

cnPlaneChunk::cnPlaneChunk() = default;
cnPlaneChunk::~cnPlaneChunk() = default;

void cnPlaneChunk::Reset()
{
    ResetBody();
    m_spec = nullptr;
    m_ownerId = -1;
    m_chunkNumber = -1;
    m_age = 0.0f;
    m_localMatrix = maMatrix4x4_Identity;
    m_active = false;
    m_state = State_Dangling;
    m_dangleTimeLeft = 0.0f;
}

void cnPlaneChunk::Init(cnPlaneChunkManager* manager, cnPlaneChunkSpec* spec, int32_t chunkNumber,
                        const cnChunkOwner& owner, bool collision)
{
    m_manager = manager;
    m_ownerId = owner.entityId;
    m_chunkNumber = chunkNumber;
    m_spec = spec;
    m_state = collision ? State_Falling : State_Dangling;
    m_dangleTimeLeft = collision ? 0.0f : spec->DangleDuration;
    m_age = 0.0f;
    m_modelScale = 1.0f;
    m_instanceFlags = 0;
    // Dangling starts from the swing this pool entry rests at.
    m_matrix = owner.world;
    if (m_state == State_Falling)
        StartFalling(&owner);
    else if (owner.planeInstance != nullptr)
    {
        // The panel swings in its own draw from here on: the aircraft's leaves its nodes out.
        owner.planeInstance->HideChunkNodes(*spec);
    }
}

void cnPlaneChunk::StartFalling(const cnChunkOwner* owner)
{
    const cnPlaneChunkSpec& spec = *m_spec;
    m_localMatrix = maMatrix4x4_Identity;
    m_dangleFraction = RestFraction(spec.DangleMinRotation, spec.DangleMaxRotation);
    m_dangleFractionSecondary = RestFraction(spec.DangleMinRotationSecondary, spec.DangleMaxRotationSecondary);

    if (owner != nullptr && owner->planeInstance != nullptr)
    {
        m_modelScale = owner->planeInstance->GetModelScale();
        m_instanceFlags = owner->planeInstance->GetInstanceFlags();
        owner->planeInstance->HideChunkNodes(spec);
    }

    const maVector3D centre = Scaled(spec.CentreOfMass, m_modelScale);
    if (owner != nullptr)
    {
        m_matrix = owner->world;
        maVector3D at;
        SetPoint(&m_matrix, *maMatrix4x4_TransformPoint(&at, owner->world, centre));
    }

    m_initialAngularVelocity =
        Scaled(Spread(m_manager, spec.InitialRotationalVelocity, spec.InitialRotationalVelocityVariance),
               maDegreesToRadians(1.0f));
    m_finalAngularVelocity =
        Scaled(Spread(m_manager, spec.FinalRotationalVelocity, spec.FinalRotationalVelocityVariance),
               maDegreesToRadians(1.0f));
    m_rotationTransitionTime = spec.RotationTransitionTime;
    m_angularVelocity = m_initialAngularVelocity;

    maVector3D local = Spread(m_manager, spec.AdditiveInitialLocalVelocity, spec.AdditiveInitialLocalVelocityVariance);
    maVector3D velocity = local;
    if (owner != nullptr)
    {
        maMatrix4x4_TransformVector(&velocity, owner->world, local);
        velocity = Scaled(velocity, m_modelScale);
        maVector3D now, before;
        maMatrix4x4_TransformPoint(&now, owner->world, centre);
        maMatrix4x4_TransformPoint(&before, owner->previousWorld, centre);
        maVector3D carried;
        maVector3D::Subtract(&carried, now, before);
        velocity = Add(velocity, Scaled(carried, spec.CurrentVelocityFactor / kVelocitySampleTime));
    }
    m_velocity = velocity;

    // The variance is given in percent.
    const float percent = spec.AccelerationVariancePercent * 0.01f;
    m_acceleration = Scaled(spec.Acceleration, 1.0f + m_manager->RandomRange(-percent, percent));
}

void cnPlaneChunk::Update(float dt)
{
    const cnPlaneChunkSpec& spec = *m_spec;
    m_age += dt;
    if (m_state == State_Dangling)
    {
        m_dangleTimeLeft -= dt;
        if (m_dangleTimeLeft < 0.0f)
        {
            m_state = State_Falling;
            cnChunkOwner owner;
            const bool found = m_manager->FindOwner(m_ownerId, &owner);
            StartFalling(found ? &owner : nullptr);
        }
    }
    if (m_state == State_Falling)
    {
        const float t = m_rotationTransitionTime > 0.0f ? ChunkClamp01(m_age / m_rotationTransitionTime) : 1.0f;
        maVector3D::Lerp(&m_angularVelocity, t, m_initialAngularVelocity, m_finalAngularVelocity);
        cnSimpleRigidBody::Update(dt);
        return;
    }

    m_dangleFraction = ChunkClamp01(m_dangleFraction + m_manager->RandomRange(-1.0f, 1.0f) * dt * spec.DangleJitterStrength);
    const float angle = spec.DangleMinRotation + (spec.DangleMaxRotation - spec.DangleMinRotation) * m_dangleFraction;
    maMatrix4x4 rotation = RotationAbout(spec.DangleAxisOfRotation, angle);
    const bool secondary = std::abs(spec.DangleMinRotationSecondary) > 0.001f ||
                           std::abs(spec.DangleMaxRotationSecondary) > 0.001f;
    if (secondary)
    {
        m_dangleFractionSecondary = ChunkClamp01(m_dangleFractionSecondary + m_manager->RandomRange(-1.0f, 1.0f) * dt *
                                                                            spec.DangleJitterStrengthSecondary);
        const float second = spec.DangleMinRotationSecondary +
                             (spec.DangleMaxRotationSecondary - spec.DangleMinRotationSecondary) *
                                 m_dangleFractionSecondary;
        const maMatrix4x4 turn = RotationAbout(spec.DangleAxisOfRotationSecondary, second);
        maMatrix4x4_Multiply(&rotation, turn, rotation);
    }
    // About the pivot: move the pivot to the origin, turn, move back, then offset.
    maVector3D pivot = spec.DanglePivotPoint;
    maVector3D turned;
    maMatrix4x4_TransformVector(&turned, rotation, pivot);
    maVector3D shift;
    maVector3D::Subtract(&shift, pivot, turned);
    m_localMatrix = rotation;
    SetPoint(&m_localMatrix, Add(shift, spec.DangleOffset));
}

maVector3D cnPlaneChunk::GetPosition() const
{
    return PointOf(m_matrix);
}

maQuaternion cnPlaneChunk::GetOrientation() const
{
    maQuaternion q;
    maQuaternion_FromMatrix(&q, m_matrix);
    return q;
}

maVector3D cnPlaneChunk::GetWorldPoint(const maVector3D& local) const
{
    maVector3D r;
    return *maMatrix4x4_TransformPoint(&r, m_matrix, local);
}

// ---------------------------------------------------------------------------
// Basic model chunks

cnBasicModelChunk::cnBasicModelChunk() = default;
cnBasicModelChunk::~cnBasicModelChunk() = default;

void cnBasicModelChunk::Reset()
{
    m_trail.Stop();
    m_landed.Stop();
    m_splash.Stop();
    ResetBody();
    m_instance = nullptr;
    m_lodSet = 0;
    m_partIndex = -1;
    m_trailEffect = nullptr;
    m_landedEffect = nullptr;
    m_age = 0.0f;
    m_minFlightTime = 0.0f;
    m_radius = 0.0f;
    m_flags = 0;
    m_state = State_Flying;
    m_groundNormal = maVector3D(0.0f, 1.0f, 0.0f);
}

void cnBasicModelChunk::Init(cnPlaneChunkManager* manager, gfxSwarmPlaneInstance* instance, int32_t lodSet,
                             int32_t partIndex, const maMatrix4x4& world, const maVector3D& boxMin,
                             const maVector3D& boxMax, float modelScale, const maVector3D& spin,
                             const maVector3D& velocity, const maVector3D& acceleration)
{
    Reset();
    m_manager = manager;
    m_instance = instance;
    m_lodSet = lodSet;
    m_partIndex = partIndex;
    m_matrix = world;
    m_boxMin = boxMin;
    m_boxMax = boxMax;
    m_modelScale = modelScale;
    m_angularVelocity = spin;
    m_velocity = velocity;
    m_acceleration = acceleration;
    maVector3D size;
    maVector3D::Subtract(&size, boxMax, boxMin);
    m_radius = 0.5f * maVector3D::Length(size) * modelScale;
}

void cnBasicModelChunk::StartTrail(slEffectID trail, slEffectID landed)
{
    m_trail.Start(m_manager->GetEffectSystem(), trail, m_matrix);
    m_trailEffect = trail;
    m_landedEffect = landed;
}

void cnBasicModelChunk::MoveEffects()
{
    // The splash stays on the water where the part went in.
    m_trail.SetMatrix(m_matrix);
    m_landed.SetMatrix(m_matrix);
}

void cnBasicModelChunk::Update(float dt)
{
    if (m_state == State_Flying)
    {
        cnSimpleRigidBody::Update(dt);
        const maVector3D position = PointOf(m_matrix);
        if ((m_flags & Flag_Ground) != 0)
        {
            maVector3D normal;
            const float ground = GroundHeightAndNormal(position, &normal);
            if (ground > position.y - m_radius && m_age > m_minFlightTime)
            {
                m_state = State_Sliding;
                m_groundNormal = normal;
                m_trail.Stop();
                if (m_landedEffect != nullptr)
                    m_landed.Start(m_manager->GetEffectSystem(), m_landedEffect, m_matrix);
            }
        }
        if ((m_flags & Flag_Water) != 0)
        {
            const cnCollisionManager* collision = cnCollisionManager::GetInstance();
            if (collision != nullptr && collision->IsUnderWater(position))
            {
                m_flags &= ~uint32_t(Flag_Water);
                maMatrix4x4 surface = m_matrix;
                surface.m[3][1] = collision->GetWaterHeightAbove(position, position.y);
                m_splash.Start(m_manager->GetEffectSystem(), m_manager->GetEffects().splash, surface);
                m_velocity = maVector3D(0.0f, -6.0f, 0.0f);
                m_acceleration = maVector3D(0.0f, 0.0f, 0.0f);
                m_angularVelocity = Scaled(m_angularVelocity, 0.25f);
            }
        }
    }
    else if (m_state == State_Sliding)
    {
        m_velocity.y = 0.0f;
        m_velocity.x *= 0.925f;
        m_velocity.z *= 0.925f;
        // Lie down on the ground: the up axis takes a small spherical step towards the normal.
        const maVector3D target = m_groundNormal.y < 0.0f ? maVector3D(0.0f, -1.0f, 0.0f) : m_groundNormal;
        maVector3D up;
        maVector3D::SafeNormalised(&up, maMatrix4x4_GetAxis(m_matrix, 1), maVector3D(0.0f, 1.0f, 0.0f));
        maVector3D axis;
        maVector3D::Cross(&axis, up, target);
        const float sine = maVector3D::Length(axis);
        const float angle = std::atan2(sine, maVector3D::Dot(up, target));
        if (sine > kEpsilon)
            RotateBy(&m_matrix, Scaled(axis, angle * 0.025f / sine));
        if (maVector3D::LengthSquared(m_velocity) < kEpsilon)
            m_state = State_AtRest;
        else
        {
            m_matrix.m[3][0] += m_velocity.x * dt;
            m_matrix.m[3][2] += m_velocity.z * dt;
        }
    }
    MoveEffects();
    m_age += dt;
}

// ---------------------------------------------------------------------------
// The manager

cnPlaneChunkManager::cnPlaneChunkManager()
{
    m_planeChunks = new cnPlaneChunk[cnPlaneChunk_PoolSize];
    m_freePlaneChunks.reserve(cnPlaneChunk_PoolSize);
    m_activePlaneChunks.reserve(cnPlaneChunk_PoolSize);
    // Taken from the back: the first entry goes first.
    for (int32_t i = cnPlaneChunk_PoolSize - 1; i >= 0; --i)
        m_freePlaneChunks.push_back(&m_planeChunks[i]);
    m_basicChunks = new cnBasicModelChunk[cnBasicModelChunk_PoolSize];
    m_activeBasicChunks.reserve(cnBasicModelChunk_PoolSize);
    m_freeBasicChunks.reserve(cnBasicModelChunk_PoolSize);
    for (int32_t i = cnBasicModelChunk_PoolSize - 1; i >= 0; --i)
        m_freeBasicChunks.push_back(&m_basicChunks[i]);
    utlRandom_Seed(&m_random, 15);
    for (uint32_t& mask : m_chunkMasks)
        mask = 0;
    m_chunkMasks[2] = 512;
    m_chunkMasks[6] = 64;
    m_chunkMasks[7] = 128;
    m_chunkMasks[8] = 256;
    m_chunkMasks[9] = 256;
    m_ownerLookup = LookUpEntityOwner;
    m_boxTest = TestBoxWithCollisionManager;
}

void cnPlaneChunkManager::SetOwnerLookup(cnChunkOwnerLookup lookup)
{
    m_ownerLookup = lookup != nullptr ? lookup : LookUpEntityOwner;
}

void cnPlaneChunkManager::SetBoxTest(cnChunkBoxTest test)
{
    m_boxTest = test != nullptr ? test : TestBoxWithCollisionManager;
}

cnPlaneChunkManager::~cnPlaneChunkManager()
{
    // Effects first: the chunks' handles give their holds back.
    for (cnBasicModelChunk* chunk : m_activeBasicChunks)
        chunk->Reset();
    delete[] m_basicChunks;
    delete[] m_planeChunks;
}

bool cnPlaneChunkManager::FindOwner(int32_t entityId, cnChunkOwner* owner) const
{
    return m_ownerLookup != nullptr && m_ownerLookup(entityId, owner);
}

slEffectSystem* cnPlaneChunkManager::GetEffectSystem() const
{
    if (m_effectSystem != nullptr)
        return m_effectSystem;
    const gfxParticleEffectManager* effects = gfxParticleEffectManager::GetInstance();
    return effects != nullptr ? effects->GetEffectSystem() : nullptr;
}

maVector3D cnPlaneChunkManager::RandomUnitVector()
{
    const maVector3D v(RandomRange(-1.0f, 1.0f), RandomRange(-1.0f, 1.0f), RandomRange(-1.0f, 1.0f));
    maVector3D r;
    return *maVector3D::SafeNormalised(&r, v, maVector3D(0.0f, 1.0f, 0.0f));
}

uint32_t cnPlaneChunkManager::GetChunkMask(int32_t chunkNumber) const
{
    if (chunkNumber < 0 || chunkNumber >= cnPlaneChunk_ChunkCount)
        return 0;
    return m_chunkMasks[chunkNumber];
}

uint32_t cnPlaneChunkManager::GetChunkMaskOf(uint32_t detachChunkType)
{
    constexpr uint32_t known = (1u << cnPlaneChunk_ChunkCount) - 1u;
    if ((detachChunkType & ~known) != 0)
        crLog_WarningRepeated(int32_t(++m_ignoredChunkBitReports),
                              "cnPlaneChunkManager - DetachChunkType 0x%08x names chunks past %d; bits 0x%08x ignored\n",
                              detachChunkType, cnPlaneChunk_ChunkCount - 1, detachChunkType & ~known);
    uint32_t mask = 0;
    for (int32_t bit = 0; bit < cnPlaneChunk_ChunkCount; ++bit)
        if ((detachChunkType & (1u << bit)) != 0)
            mask |= m_chunkMasks[bit];
    return mask;
}

void cnPlaneChunkManager::ReportFullPool(bool planeChunks)
{
    uint32_t& misses = planeChunks ? m_planeChunkMisses : m_basicChunkMisses;
    ++misses;
    crLog_WarningRepeated(int32_t(misses), "cnPlaneChunkManager - all %d %s chunks busy; %u requests refused\n",
                          planeChunks ? cnPlaneChunk_PoolSize : cnBasicModelChunk_PoolSize,
                          planeChunks ? "plane" : "model", misses);
}

cnPlaneChunkSlot* cnPlaneChunkManager::GetEntityChunkSlots(int32_t entityId)
{
    auto found = m_entitySlots.find(entityId);
    return found != m_entitySlots.end() ? found->second.data() : nullptr;
}

cnPlaneChunk* cnPlaneChunkManager::DetachPlaneChunk(const cnPlaneChunkRequest& request)
{
    const int32_t c = request.chunkNumber;
    if (c < 0 || c >= cnPlaneChunk_ChunkCount)
        return nullptr;
    cnChunkOwner owner;
    if (!FindOwner(request.entityId, &owner) || c >= owner.chunkSpecCount || owner.chunkSpecs == nullptr)
        return nullptr;
    cnPlaneChunkSpec* spec = owner.chunkSpecs[c];
    if (spec == nullptr || spec->ChunkNodeNames.empty())
        return nullptr;
    // A chunk breaks off once in its entity's life.
    cnPlaneChunkSlot* slots = GetEntityChunkSlots(request.entityId);
    if (slots != nullptr && (slots[c].chunk != nullptr || slots[c].used))
        return nullptr;
    if (m_freePlaneChunks.empty())
    {
        ReportFullPool(true);
        return nullptr;
    }
    cnPlaneChunk* chunk = m_freePlaneChunks.back();
    m_freePlaneChunks.pop_back();
    m_activePlaneChunks.push_back(chunk);
    chunk->m_active = true;
    chunk->Init(this, spec, c, owner, request.collision);
    if (slots == nullptr)
        slots = m_entitySlots[request.entityId].data();
    slots[c].chunk = chunk;
    return chunk;
}

void cnPlaneChunkManager::ReleaseEntityChunk(cnPlaneChunkSlot* slot)
{
    if (slot == nullptr || slot->chunk == nullptr)
        return;
    cnPlaneChunk* chunk = slot->chunk;
    slot->chunk = nullptr;
    auto found = std::find(m_activePlaneChunks.begin(), m_activePlaneChunks.end(), chunk);
    if (found != m_activePlaneChunks.end())
    {
        *found = m_activePlaneChunks.back();
        m_activePlaneChunks.pop_back();
    }
    chunk->Reset();
    m_freePlaneChunks.push_back(chunk);
}

void cnPlaneChunkManager::ReleaseAll()
{
    for (auto& entry : m_entitySlots)
        for (cnPlaneChunkSlot& slot : entry.second)
            ReleaseEntityChunk(&slot);
    m_entitySlots.clear();
    // Chunks outside any slot (none in normal use) go back too.
    for (cnPlaneChunk* chunk : m_activePlaneChunks)
    {
        chunk->Reset();
        m_freePlaneChunks.push_back(chunk);
    }
    m_activePlaneChunks.clear();
    while (!m_activeBasicChunks.empty())
        ReturnBasicChunk(m_activeBasicChunks.size() - 1);
    m_drawList.clear();
}

cnBasicModelChunk* cnPlaneChunkManager::TakeBasicChunk()
{
    if (m_freeBasicChunks.empty())
    {
        ReportFullPool(false);
        return nullptr;
    }
    cnBasicModelChunk* chunk = m_freeBasicChunks.back();
    m_freeBasicChunks.pop_back();
    m_activeBasicChunks.push_back(chunk);
    return chunk;
}

void cnPlaneChunkManager::ReturnBasicChunk(size_t activeIndex)
{
    cnBasicModelChunk* chunk = m_activeBasicChunks[activeIndex];
    chunk->Reset();
    m_activeBasicChunks[activeIndex] = m_activeBasicChunks.back();
    m_activeBasicChunks.pop_back();
    m_freeBasicChunks.push_back(chunk);
}

void cnPlaneChunkManager::BreakIntoPieces(aiEntity* entity, bool allParts, bool inWater, bool settle)
{
    if (entity != nullptr)
        BreakIntoPieces(entity->GetId(), allParts, inWater, settle);
}

void cnPlaneChunkManager::BreakIntoPieces(int32_t entityId, bool allParts, bool inWater, bool settle)
{
    cnChunkOwner owner;
    if (!FindOwner(entityId, &owner) || owner.planeInstance == nullptr)
        return;
    gfxSwarmPlaneInstance* instance = owner.planeInstance;
    instance->SetBroken(true);
    const int32_t lodSet = instance->GetLodSet();
    const gfxPlaneModelParts* parts = instance->GetModelParts(lodSet);
    if (parts == nullptr)
        return;
    const float scale = instance->GetModelScale();
    const maVector3D v = owner.velocity;
    for (int32_t i = 0; i < int32_t(parts->size()); ++i)
    {
        if (m_freeBasicChunks.empty())
        {
            ReportFullPool(false);
            break;
        }
        const gfxPlaneModelPart& part = (*parts)[size_t(i)];
        if (!part.hasBox || instance->GetPartState(lodSet, i) == gfxPlanePart_Detached)
            continue;
        maMatrix4x4 box;
        const maVector3D sides = PartBoxWorld(part, owner.world, scale, &box);
        if (!allParts)
        {
            if (!m_boxTest(box, sides, inWater))
                continue;
            // In water only about one candidate in five comes off.
            if (inWater && !(RandomUnit() < 0.2f))
                continue;
        }
        cnBasicModelChunk* chunk = TakeBasicChunk();
        instance->SetPartState(lodSet, i, gfxPlanePart_Detached);

        maVector3D spin, velocity;
        uint32_t flags;
        float minFlightTime = 0.0f;
        if (inWater)
        {
            spin = Scaled(RandomUnitVector(), 3.0f);
            velocity = Scaled(RandomUnitVector(), 4.0f + 4.0f * RandomUnit());
            velocity = Add(velocity, Scaled(v, RandomRange(0.1f, 0.5f)));
            velocity = Add(velocity, maVector3D(0.0f, 8.0f + 4.0f * RandomUnit(), 0.0f));
            flags = cnBasicModelChunk::Flag_Water;
        }
        else
        {
            spin = Scaled(RandomUnitVector(), 5.0f);
            velocity = Scaled(RandomUnitVector(), (5.0f + 5.0f * RandomUnit()) * (settle ? 0.2f : 1.0f));
            velocity = Add(velocity, Scaled(v, RandomRange(0.0f, 0.25f)));
            velocity = Add(velocity, maVector3D(0.0f, 6.0f + 4.0f * RandomUnit(), 0.0f));
            flags = cnBasicModelChunk::Flag_Ground;
            minFlightTime = RandomUnit() < 0.5f ? 0.0f : 1.0f;
        }
        chunk->Init(this, instance, lodSet, i, box, part.boxMin, part.boxMax, scale, spin, velocity,
                    maVector3D(0.0f, -10.0f, 0.0f));
        chunk->m_flags = flags;
        chunk->m_minFlightTime = minFlightTime;
        if (!inWater)
        {
            if (RandomUnit() < 0.15f)
                chunk->StartTrail(m_effects.fireTrail, m_effects.burningGround);
            else if (RandomUnit() < 0.075f)
                chunk->StartTrail(m_effects.smokeTrail, nullptr);
        }
        if (settle)
        {
            while (chunk->m_state != cnBasicModelChunk::State_AtRest && chunk->m_age < 10.0f)
                chunk->Update(0.1f);
            chunk->m_flags |= cnBasicModelChunk::Flag_Settled;
        }
    }
}

maVector3D cnPlaneChunkManager::PartBoxWorld(const gfxPlaneModelPart& part, const maMatrix4x4& world, float scale,
                                             maMatrix4x4* box)
{
    maVector3D centre, sides;
    maVector3D::Add(&centre, part.boxMin, part.boxMax);
    centre = Scaled(centre, scale * 0.5f);
    maVector3D::Subtract(&sides, part.boxMax, part.boxMin);
    sides = Scaled(sides, scale);
    maMatrix4x4_Multiply(box, world, part.matrix);
    maVector3D at;
    SetPoint(box, *maMatrix4x4_TransformPoint(&at, world, centre));
    return sides;
}

namespace
{
// |dx² dy| of the part's box: how big a piece looks.
float SizeMeasure(const gfxPlaneModelPart& part, float scale)
{
    const float dx = (part.boxMax.x - part.boxMin.x) * scale;
    const float dy = (part.boxMax.y - part.boxMin.y) * scale;
    return std::abs(dx * dx * dy);
}
}  // namespace

namespace
{
maVector3D ScaledBoxCentre(const gfxPlaneModelPart& part, float scale)
{
    maVector3D centre;
    maVector3D::Add(&centre, part.boxMin, part.boxMax);
    return Scaled(centre, scale * 0.5f);
}

// The parts whose box centres lie in the sphere, and every part below one of them.
std::vector<uint8_t> SelectParts(const gfxPlaneModelParts& parts, float scale, const cnBreakApartDeath& death)
{
    const size_t count = parts.size();
    std::vector<uint8_t> inside(count, 0);
    for (size_t i = 0; i < count; ++i)
    {
        maVector3D offset;
        maVector3D::Subtract(&offset, ScaledBoxCentre(parts[i], scale), death.centre);
        inside[i] = maVector3D::LengthSquared(offset) <= death.radiusSquared ? 1 : 0;
    }
    std::vector<uint8_t> selected = inside;
    for (size_t i = 0; i < count; ++i)
    {
        // The step limit ends the walk up a malformed hierarchy that loops.
        uint32_t parent = parts[i].parent;
        for (size_t steps = 0; !selected[i] && parent < count && steps < count; ++steps)
        {
            selected[i] = inside[parent];
            parent = parts[parent].parent;
        }
    }
    return selected;
}

// The heading sector (0..4, 72 degrees each) of a horizontal direction.
int32_t HeadingSector(const maVector3D& direction)
{
    float heading = std::atan2(direction.x, direction.z);
    if (heading >= maPi)
        heading -= 2.0f * maPi;
    return std::clamp(int32_t(5.0f * (heading + maPi) / (2.0f * maPi)), 0, 4);
}

// Of the six horizontal directions 60 degrees apart, the one nearest to v.
maVector3D NearestHexDirection(const maVector3D& v)
{
    float best = -3.4028235e38f;
    maVector3D direction(1.0f, 0.0f, 0.0f);
    for (int32_t k = 0; k < 6; ++k)
    {
        const float a = maDegreesToRadians(float(k) * 60.0f);
        const maVector3D d(std::cos(a), 0.0f, std::sin(a));
        const float dot = maVector3D::Dot(d, v);
        if (dot > best)
        {
            best = dot;
            direction = d;
        }
    }
    return direction;
}
}  // namespace

void cnPlaneChunkManager::ChooseCarcass(gfxSwarmPlaneInstance* instance, const gfxPlaneModelParts& parts,
                                        const cnOctopusDeathSettings& settings, std::vector<uint8_t>* kept,
                                        std::vector<uint8_t>* forced)
{
    const int32_t lodSet = instance->GetLodSet();
    auto keep = [&](const crString& name) {
        instance->KeepNode(name.c_str());
        const int32_t part = instance->FindPart(lodSet, name.c_str());
        if (part >= 0 && size_t(part) < parts.size())
            (*kept)[size_t(part)] = 1;
    };
    for (const crString& name : settings.CarcassAlwaysContains)
        keep(name);
    if (!settings.CarcassContainsOneOf.empty())
    {
        const uint32_t pick = utlRandom_UIntUpTo(&m_random, uint32_t(settings.CarcassContainsOneOf.size() - 1));
        for (const crString& name : settings.CarcassContainsOneOf[pick].NodeNames)
            keep(name);
    }
    // Large pieces: each pick takes one of the 3 x LargeChunkMaxPieces largest parts.
    const float scale = instance->GetModelScale();
    std::vector<int32_t> order;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].hasBox)
            order.push_back(int32_t(i));
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        return SizeMeasure(parts[size_t(a)], scale) > SizeMeasure(parts[size_t(b)], scale);
    });
    const int32_t picks = std::max(settings.LargeChunkMaxPieces, 0);
    const int32_t range = int32_t(std::min<int64_t>(int64_t(order.size()), 3 * int64_t(picks)));
    for (int32_t n = 0; n < picks && range > 0; ++n)
    {
        const int32_t part = order[utlRandom_UIntUpTo(&m_random, uint32_t(range - 1))];
        if (!(*kept)[size_t(part)])
            (*forced)[size_t(part)] = 1;
    }
}

void cnPlaneChunkManager::BreakApart(int32_t entityId, const cnBreakApartDeath& death)
{
    cnChunkOwner owner;
    if (!FindOwner(entityId, &owner) || owner.planeInstance == nullptr)
        return;
    const cnOctopusDeathSettings* settings = m_octopusSettings;
    if (settings == nullptr)
    {
        const cnCollisionManager* collision = cnCollisionManager::GetInstance();
        const cnCollisionSettings* all = collision != nullptr ? collision->GetSettings() : nullptr;
        settings = all != nullptr ? &all->BreakApart.OctopusSettings : &DefaultOctopusSettings();
    }

    gfxSwarmPlaneInstance* instance = owner.planeInstance;
    instance->SetBroken(true);
    const bool allDetached = death.radiusSquared > owner.modelRadius * owner.modelRadius;
    if (allDetached)
        instance->MarkAllPartsDetached();
    instance->SetCrewEnabled(false);
    if (owner.entity != nullptr)
        owner.entity->m_stateFlags &= ~aiEntityFlag_CrewEnabled;

    const int32_t lodSet = instance->GetLodSet();
    const gfxPlaneModelParts* parts = instance->GetModelParts(lodSet);
    if (parts == nullptr)
        return;
    const int32_t count = int32_t(parts->size());
    const float scale = instance->GetModelScale();
    const std::vector<uint8_t> selected = SelectParts(*parts, scale, death);
    std::vector<uint8_t> kept(size_t(count), 0);
    std::vector<uint8_t> forced(size_t(count), 0);
    if (death.mode == 1)
        ChooseCarcass(instance, *parts, *settings, &kept, &forced);

    std::vector<cnBasicModelChunk*> sectors[5];
    std::vector<cnBasicModelChunk*> thrown;
    for (int32_t i = 0; i < count; ++i)
    {
        const gfxPlaneModelPart& part = (*parts)[size_t(i)];
        if (!selected[size_t(i)] || !part.hasBox)
            continue;
        if (m_freeBasicChunks.empty())
        {
            ReportFullPool(false);
            break;
        }
        // A part that came off earlier stays off (the sphere that takes everything aside).
        if ((!allDetached && instance->GetPartState(lodSet, i) == gfxPlanePart_Detached) || kept[size_t(i)])
            continue;
        if (!forced[size_t(i)] &&
            (SizeMeasure(part, scale) > settings->LargeChunkVolume || !(RandomUnit() < settings->SmallChunkPercentage)))
            continue;
        cnBasicModelChunk* chunk = TakeBasicChunk();
        instance->SetPartState(lodSet, i, gfxPlanePart_Detached);
        const maVector3D r = RandomUnitVector();
        maVector3D outwards;
        maMatrix4x4_TransformVector(&outwards, owner.world, ScaledBoxCentre(part, scale));

        maVector3D direction, velocity, upward;
        if (death.mode == 1)
        {
            direction = NearestHexDirection(outwards);
            velocity = Add(Scaled(direction, 24.0f + 4.0f * RandomUnit()), Scaled(owner.velocity, 0.5f));
            upward = maVector3D(0.0f, 10.0f * RandomUnit(), 0.0f);
        }
        else if (death.mode == 2)
        {
            velocity = Add(Scaled(owner.velocity, 1.0f + RandomRange(0.05f, 0.15f)), Scaled(RandomUnitVector(), 5.0f));
            direction = velocity;
            upward = maVector3D(0.0f, 4.0f + 2.0f * RandomUnit(), 0.0f);
        }
        else
        {
            maVector3D out;
            maVector3D::SafeNormalised(&out, outwards, r);
            maVector3D::SafeNormalised(&direction, Add(out, Scaled(r, 0.4f)), r);
            velocity = Add(Scaled(direction, 4.0f + 4.0f * RandomUnit()), Scaled(owner.velocity, 1.5f));
            upward = maVector3D(0.0f, 4.0f + 4.0f * RandomUnit(), 0.0f);
        }
        const maVector3D spin = Scaled(RandomUnitVector(), 5.0f);
        maMatrix4x4 box;
        PartBoxWorld(part, owner.world, scale, &box);
        chunk->Init(this, instance, lodSet, i, box, part.boxMin, part.boxMax, scale, spin, Add(velocity, upward),
                    maVector3D(0.0f, -15.0f, 0.0f));
        // The pieces land where they fall.
        chunk->m_flags = cnBasicModelChunk::Flag_Ground;
        sectors[HeadingSector(direction)].push_back(chunk);
        thrown.push_back(chunk);
    }

    // One fire trail per heading the pieces went, and two smoke trails.
    for (std::vector<cnBasicModelChunk*>& sector : sectors)
        if (!sector.empty())
            sector[utlRandom_UIntUpTo(&m_random, uint32_t(sector.size() - 1))]->StartTrail(m_effects.fireTrail,
                                                                                         m_effects.burningGround);
    for (int32_t n = 0; n < 2; ++n)
    {
        std::vector<cnBasicModelChunk*> plain;
        for (cnBasicModelChunk* chunk : thrown)
            // What was asked, not what runs: a full effect system leaves the choice alone.
            if (chunk->m_trailEffect == nullptr && chunk->m_landedEffect == nullptr)
                plain.push_back(chunk);
        if (plain.empty())
            break;
        plain[utlRandom_UIntUpTo(&m_random, uint32_t(plain.size() - 1))]->StartTrail(m_effects.smokeTrail, nullptr);
    }
}

void cnPlaneChunkManager::Update(float dt)
{
    const bool localSteps = dfConstants_IsInitialised();
    for (auto& entry : m_entitySlots)
    {
        for (cnPlaneChunkSlot& slot : entry.second)
        {
            cnPlaneChunk* chunk = slot.chunk;
            if (chunk == nullptr)
                continue;
            // Slow motion around the owner slows its chunks too.
            const float step = localSteps ? coTimeManager_GetLocalTimeStepAt(chunk->m_ownerId, chunk->GetPosition(), 0)
                                          : dt;
            chunk->Update(step);
            if (chunk->m_state == cnPlaneChunk::State_Falling)
                slot.used = true;
            else
            {
                cnChunkOwner owner;
                if (FindOwner(chunk->m_ownerId, &owner))
                    maMatrix4x4_Multiply(&chunk->m_matrix, owner.world, chunk->m_localMatrix);
            }
            if (chunk->m_age > cnChunk_Lifetime)
                ReleaseEntityChunk(&slot);
        }
    }
    for (size_t i = 0; i < m_activeBasicChunks.size();)
    {
        cnBasicModelChunk* chunk = m_activeBasicChunks[i];
        chunk->Update(dt);
        if (chunk->m_age > cnChunk_Lifetime && (chunk->m_flags & cnBasicModelChunk::Flag_Settled) == 0)
            ReturnBasicChunk(i);
        else
            ++i;
    }
}

void cnPlaneChunkManager::CollectVisible()
{
    m_drawList.clear();
    maVector3D eye(0.0f, 0.0f, 0.0f);
    m_fieldOfView = 0.0f;
    if (slCamera_GetCount() > 0)
    {
        slCamera_Get(0)->GetPosition(&eye);
        m_fieldOfView = slCamera_Get(0)->GetFieldOfView();
    }
    m_eye = eye;
    const float distance = gfxSwarmActorPlane_GetDrawDistance();
    const float limit = distance * distance;
    auto consider = [&](const cnSimpleRigidBody* body) {
        maVector3D offset;
        maVector3D::Subtract(&offset, PointOf(body->GetMatrix()), eye);
        if (maVector3D::LengthSquared(offset) <= limit)
            m_drawList.push_back(body);
    };
    for (const cnPlaneChunk* chunk : m_activePlaneChunks)
        consider(chunk);
    for (const cnBasicModelChunk* chunk : m_activeBasicChunks)
        consider(chunk);
}

namespace
{
// The level a broken-off piece draws at: the level its distance from the eye gives a plane of
// its scale (the planes' own test, from the finest), else the nearest level to that one among
// levels 0 to lastLevel (coarser first) that holds a model and the piece's node; -1 when none.
template <typename HasNode>
int32_t ChunkLevel(const gfxSwarmActorPlane& actor, float distanceSquared, float fieldOfView, float scale,
                   int32_t lastLevel, HasNode hasNode)
{
    const gfxSwarmPlaneLOD* lods = actor.GetLODs();
    if (lods == nullptr)
        return -1;
    int32_t wanted = lastLevel;
    for (int32_t level = 0; level < lastLevel && fieldOfView > 0.0f; ++level)
        if (lods[level].IsWithinRange(distanceSquared, fieldOfView, scale))
        {
            wanted = level;
            break;
        }
    if (!(fieldOfView > 0.0f))
        wanted = 0;
    const auto usable = [&](int32_t level) { return actor.HasLODModel(level) && hasNode(level); };
    for (int32_t level = wanted; level <= lastLevel; ++level)
        if (usable(level))
            return level;
    for (int32_t level = wanted - 1; level >= 0; --level)
        if (usable(level))
            return level;
    return -1;
}

// The instance a part draws with when its aircraft is gone: every node intact, the first skin.
const gfxSwarmPlaneInstance& NeutralInstance()
{
    static const gfxSwarmPlaneInstance s_instance;
    return s_instance;
}

float DistanceSquaredFrom(const maVector3D& eye, const cnSimpleRigidBody& body)
{
    maVector3D offset;
    maVector3D::Subtract(&offset, PointOf(body.GetMatrix()), eye);
    return maVector3D::LengthSquared(offset);
}

maMatrix4x4 ScaleMatrix(float scale)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
    return m;
}
}  // namespace

int32_t cnPlaneChunkManager::DrawChunks(cnChunkNodeDraw draw)
{
    CollectVisible();
    const auto DistanceSquared = [this](const cnSimpleRigidBody& body) { return DistanceSquaredFrom(m_eye, body); };
    int32_t drawn = 0;
    if (draw == nullptr)
        return drawn;
    const auto drawNode = [&](gfxSwarmActorPlane& actor, const gfxSwarmPlaneInstance& instance, int32_t level,
                              uint16_t node, const maMatrix4x4& transform) {
        drawn += draw(actor, instance, level, node, transform) ? 1 : 0;
    };
    for (const cnSimpleRigidBody* body : m_drawList)
    {
        if (const cnPlaneChunk* chunk = dynamic_cast<const cnPlaneChunk*>(body))
        {
            gfxSwarmActorPlane* actor = chunk->m_spec != nullptr ? chunk->m_spec->GetBoundActor() : nullptr;
            if (actor == nullptr)
                continue;
            cnChunkOwner owner;
            const bool owned = FindOwner(chunk->m_ownerId, &owner) && owner.planeInstance != nullptr &&
                               owner.planeInstance->GetActor() == actor;
            const float scale = owned ? owner.planeInstance->GetModelScale() : chunk->m_modelScale;
            const int32_t level = ChunkLevel(*actor, DistanceSquared(*body), m_fieldOfView, scale,
                                             cnPlaneChunkNode::LodCount - 1, [&](int32_t l) {
                                                 for (int32_t i = 0; i < chunk->m_spec->GetChunkNodeCount(); ++i)
                                                     if (const cnPlaneChunkNode* node = chunk->m_spec->GetChunkNode(i))
                                                         if (node->lodNodes[l] >= 0)
                                                             return true;
                                                 return false;
                                             });
            if (level < 0)
                continue;
            const gfxSwarmPlaneInstance& instance = owned ? *owner.planeInstance : NeutralInstance();
            maMatrix4x4 transform;
            if (chunk->m_state == cnPlaneChunk::State_Falling)
            {
                // The model scaled, moved so that the centre of mass is at the chunk's origin, then
                // the chunk.
                const maVector3D centre = Scaled(chunk->m_spec->CentreOfMass, -chunk->m_modelScale);
                maMatrix4x4 local = ScaleMatrix(chunk->m_modelScale);
                SetPoint(&local, centre);
                maMatrix4x4_Multiply(&transform, chunk->m_matrix, local);
            }
            else
            {
                // A dangling panel swings on its aircraft: its swing about the pivot in the model,
                // then the model's scale and the aircraft's place (the last place it had, once the
                // aircraft is gone).
                const float scale = owned ? owner.planeInstance->GetModelScale() : chunk->m_modelScale;
                maMatrix4x4 scaled;
                maMatrix4x4_Multiply(&scaled, owned ? owner.world : chunk->m_matrix, ScaleMatrix(scale));
                if (owned)
                    maMatrix4x4_Multiply(&transform, scaled, chunk->m_localMatrix);
                else
                    transform = scaled;
            }
            for (int32_t i = 0; i < chunk->m_spec->GetChunkNodeCount(); ++i)
            {
                const cnPlaneChunkNode* node = chunk->m_spec->GetChunkNode(i);
                if (node != nullptr && node->lodNodes[level] >= 0)
                    drawNode(*actor, instance, level, uint16_t(node->lodNodes[level]), transform);
            }
            continue;
        }
        const cnBasicModelChunk* chunk = dynamic_cast<const cnBasicModelChunk*>(body);
        gfxSwarmActorPlane* actor = chunk != nullptr && chunk->m_instance != nullptr ? chunk->m_instance->GetActor()
                                                                                     : nullptr;
        const gfxPlaneModelParts* parts = actor != nullptr ? actor->GetModelParts(chunk->m_lodSet) : nullptr;
        if (parts == nullptr || chunk->m_partIndex < 0 || size_t(chunk->m_partIndex) >= parts->size() ||
            actor->GetLODs() == nullptr)
            continue;
        const gfxPlaneModelPart& part = (*parts)[size_t(chunk->m_partIndex)];
        const gfxSwarmPlaneLOD* lods = actor->GetLODs();
        // A part is drawn by its node in the level its distance gives; the levels with part lists
        // (0 to 3) name their nodes as the plane's own.
        const int32_t level =
            ChunkLevel(*actor, DistanceSquared(*body), m_fieldOfView, chunk->m_modelScale,
                       gfxSwarmActorPlane::MaxModels - 1,
                       [&](int32_t l) { return lods[l].FindNodeByName(part.nodeName.c_str()) != gfxSwarmLOD_NoNode; });
        if (level < 0)
            continue;
        const uint16_t node = lods[level].FindNodeByName(part.nodeName.c_str());
        // The chunk sits at the part box's centre turned by the part: the model scaled, moved by
        // minus that centre and turned back by the part's rotation, then the chunk.
        maVector3D centre;
        maVector3D::Add(&centre, chunk->m_boxMin, chunk->m_boxMax);
        maMatrix4x4 local = ScaleMatrix(chunk->m_modelScale);
        SetPoint(&local, Scaled(centre, -0.5f * chunk->m_modelScale));
        maMatrix4x4 turn = part.matrix;
        SetPoint(&turn, maVector3D(0.0f, 0.0f, 0.0f));
        maMatrix4x4 unturn;
        maMatrix4x4_InverseOf(&unturn, turn);
        maMatrix4x4 inPart, transform;
        maMatrix4x4_Multiply(&inPart, unturn, local);
        maMatrix4x4_Multiply(&transform, chunk->m_matrix, inPart);
        drawNode(*actor, *chunk->m_instance, level, node, transform);
    }
    return drawn;
}

int32_t cnPlaneChunkManager::Draw(const cnChunkNodeDrawers& drawers)
{
    return DrawChunks(drawers.body);
}

int32_t cnPlaneChunkManager::DrawGlass(const cnChunkNodeDrawers& drawers)
{
    return DrawChunks(drawers.glass);
}

int32_t cnPlaneChunkManager::DrawShadows(const cnChunkNodeDrawers& drawers)
{
    return DrawChunks(drawers.depth);
}
