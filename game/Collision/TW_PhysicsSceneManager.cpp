/*
 * Owns the physics world, its scene and the terrain collision, and answers height, ray and shape
 * queries against them. Terrain arrives by one of three routes, each of which refreshes the level
 * transform and its inverse and then replaces the collision held before. The queries carry world
 * points into terrain space through that inverse, so they rely on the transform taken at load
 * time. Scene and terrain have separate lifetimes: rebuilding the scene keeps the terrain, and
 * unloading the terrain keeps the scene.
 */
#include "Collision/TW_PhysicsSceneManager.h"

#include "AI/Mission/AI_PlacementCounts.h"
#include "Core/CO_GameMemoryPools.h"
#include "Metagame/ME_LevelTransform.h"
#include "PHY_Actor.h"
#include "PHY_CollisionModelPrototype.h"
#include "PHY_Scene.h"
#include "PHY_Shape.h"
#include "PHY_VectorOps.h"
#include "Terrain/Collision/SL_TerrainCollision.h"
#include "Terrain/SL_TerrainConfig.h"
#include "Terrain/Collision/SL_TerrainHeightGrid.h"
#include "Maths/MA_Quaternion.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int32_t kTerrainCellsPerTile = 16;
// Tiles around the two points whose hi-res collision streams in: the 2 x 2 chunks around the
// first and the one under the second fit the record's six slots.
constexpr int32_t kTerrainHiResRadius = 1;
// Radius 0 takes in just the chunk under the second point.
constexpr int32_t kTerrainHiResAheadRadius = 0;
twPhysicsSceneManager::GroundWaterHook s_twGroundWaterHook = nullptr;
} // namespace

// ---------------------------------------------------------------------------
float cnCollisionRay::ParameterOf(const maVector3D& p) const
{
    const maVector3D d = phySub(end, start);
    const float length = phyLength(d);
    // A segment of no length would divide by zero below; written this way the test also turns away
    // NaN.
    if (!(length > 0.0f))
        return 0.0f;
    // Projects p onto the segment: from x 0 to x 10, a point at x 4 gives 40 / 100 = 0.4.
    const float t = phyDot(phySub(p, start), d) / (length * length);
    return std::clamp(t, 0.0f, 1.0f);
}

bool cnCollisionRay::ShortenTo(const maVector3D& p)
{
    const float t = ParameterOf(p);
    // An equal parameter is no improvement and leaves the ray as it was.
    if (!(fraction > t))
        return false;
    fraction = t;
    return true;
}

maVector3D cnCollisionRay::GetHitPoint() const { return phyAdd(start, phyMul(phySub(end, start), fraction)); }

// ---------------------------------------------------------------------------
twPhysicsSceneManager::twPhysicsSceneManager()
{
    m_world = new phyWorld;
    // The shape tests are registered before the scene is created, the same order RecreateScene
    // keeps.
    m_world->RegisterShapeTests();
    CreateScene();
}

twPhysicsSceneManager::~twPhysicsSceneManager()
{
    if (m_world != nullptr)
    {
        // Scenes are released while their world still exists, and the world goes after them.
        m_world->ReleaseScenes();
        delete m_world;
    }
    delete m_terrain;
}

void twPhysicsSceneManager::CreateScene()
{
    if (m_world == nullptr)
        return;
    // Scene memory comes from the mission pool; each push needs its matching pop, which is why the
    // null check stands before it.
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    phySceneDesc desc;
    desc.gravity = maVector3D(0.0f, -9.8f, 0.0f);
    desc.flag = true;
    // The actor capacity is fixed from the mission's placement counts, so those must be known
    // before the scene is created.
    desc.maxActors = aiMissionSpec_GetPlacementCounts().SumWithoutAnchors();
    desc.leafUserDataSize = 88;
    desc.sweepTime = 0.0f;
    m_scene = m_world->CreateScene(desc);
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
}

// Takes the world down along with the scene, so GetWorld and GetScene both give null until
// RecreateScene runs.
void twPhysicsSceneManager::DestroyScene()
{
    coMemoryPools::PushPool(coMemoryPoolType_Mission);
    if (m_world != nullptr)
        m_world->ReleaseScenes();
    m_scene = nullptr;
    coMemoryPools::PopPool(coMemoryPoolType_Mission);
    delete m_world;
    m_world = nullptr; // the destructor must not release it again
}

void twPhysicsSceneManager::RecreateScene()
{
    if (m_world != nullptr)
        DestroyScene();
    m_world = new phyWorld;
    m_world->RegisterShapeTests();
    CreateScene();
}

void twPhysicsSceneManager::BuildActorTree()
{
    if (m_scene != nullptr)
        m_scene->InsertActors();
}

// The inverse used here holds only for a transform made of rotation and translation, without
// scale. Both matrices must change together, because queries go in by one and heights come back by
// the other.
void twPhysicsSceneManager::SetTerrainTransform()
{
    m_terrainTransform = meGameState_GetLevelTransform();
    maMatrix4x4_InvertOrthonormal(&m_inverseTerrainTransform, m_terrainTransform);
}

void twPhysicsSceneManager::LoadTerrain(const twTerrainDescription* description, const char* levelName)
{
    m_terrainFromFile = true;
    SetTerrainTransform();
    delete m_terrain;
    // Cleared at once, so a null description leaves no terrain instead of a dangling pointer.
    m_terrain = nullptr;
    if (description == nullptr)
        return;
    // The level name gets a prefix: a level called "abc" is loaded as "md:abc".
    const std::string name = std::string("md:") + (levelName != nullptr ? levelName : "");
    // The terrain record's hi-res collision blocks.
    const slTerrainConfig config;
    m_terrain = slTerrainCollisionLoader_Load(name.c_str(), description->cellsX, description->cellsZ,
                                              description->cellSize, config.GetHiResCollisionBlockSize(),
                                              config.GetHiResCollisionBlockCount());
}

// Ownership passes to the manager, which deletes the collision later. The one already held must
// not be passed in again, as it is deleted first.
void twPhysicsSceneManager::SetTerrainCollision(slTerrainCollision* collision)
{
    m_terrainFromFile = true;
    SetTerrainTransform();
    delete m_terrain;
    m_terrain = collision;
}

void twPhysicsSceneManager::SetTerrain(const slTerrainHeightGrid* data, int32_t, int32_t, int32_t)
{
    // The paging settings configure the full terrain's cell table; the grid form has none.
    m_terrainFromFile = false;
    SetTerrainTransform();
    delete m_terrain;
    m_terrain = data != nullptr ? slTerrainCollision_CreateFromGrid(*data, kTerrainCellsPerTile) : nullptr;
}

// Frees terrain that came through LoadTerrain or SetTerrainCollision; a collision built from a
// grid stays until it is replaced or the manager is destroyed.
void twPhysicsSceneManager::UnloadTerrain()
{
    if (m_terrain == nullptr || !m_terrainFromFile)
        return;
    delete m_terrain;
    m_terrain = nullptr;
}

float twPhysicsSceneManager::GetTerrainMaxHeight() const { return m_terrain != nullptr ? m_terrain->GetMaxHeight() : 0.0f; }

// With terrain loaded the ray meets the terrain alone; the scene's collision model is asked when
// there is none. True means that fraction was lowered.
bool twPhysicsSceneManager::RayTest(cnCollisionRay& ray) const
{
    if (m_terrain != nullptr)
    {
        cnCollisionRay local = ray;
        maMatrix4x4_TransformPoint(&local.start, m_inverseTerrainTransform, ray.start);
        maMatrix4x4_TransformPoint(&local.end, m_inverseTerrainTransform, ray.end);
        maVector3D hit;
        if (!m_terrain->IntersectSegment(local.start, local.end, &hit))
            return false;
        // A transform without scale keeps proportions along the segment, so the parameter found in
        // terrain space fits the world ray too.
        const float t = local.ParameterOf(hit);
        if (!(ray.fraction > t))
            return false;
        ray.fraction = t;
        return true;
    }
    phyCollisionModel* model = m_scene != nullptr ? m_scene->GetCollisionModel() : nullptr;
    if (model == nullptr)
        return false;
    maVector3D hit;
    if (!model->IntersectSegment(ray.start, ray.end, nullptr, &hit, nullptr, nullptr))
        return false;
    return ray.ShortenTo(hit);
}

// Gives 0 both without terrain and where the terrain has no height at the point; HasTerrainUnder
// tells those cases from real ground at 0.
float twPhysicsSceneManager::GetTerrainHeight(const maVector3D& point, twTerrainQueryHint*) const
{
    if (m_terrain == nullptr)
        return 0.0f;
    maVector3D local;
    maMatrix4x4_TransformPoint(&local, m_inverseTerrainTransform, point);
    float height;
    if (!m_terrain->GetHeight(local.x, local.z, &height))
        return 0.0f;
    // The height is in terrain space, so the level's vertical offset is added back.
    return height + m_terrainTransform.m[3][1];
}

bool twPhysicsSceneManager::HasTerrainUnder(const maVector3D& point) const
{
    if (m_terrain == nullptr)
        return false;
    maVector3D local;
    maMatrix4x4_TransformPoint(&local, m_inverseTerrainTransform, point);
    float height;
    return m_terrain->GetHeight(local.x, local.z, &height);
}

// The hook is also called when no terrain was found, with a ground height of 0.
float twPhysicsSceneManager::GetGroundHeight(const maVector3D& point, twTerrainQueryHint* hint) const
{
    const float h = GetTerrainHeight(point, hint);
    return s_twGroundWaterHook != nullptr ? s_twGroundWaterHook(point, h) : h;
}

void twPhysicsSceneManager::SetGroundWaterHook(GroundWaterHook hook)
{
    s_twGroundWaterHook = hook;
}

// Saves the lookup for points far above the terrain: with a top of 300 and a margin of 50, a point
// at y 400 gets 300 straight away. The result there is the terrain's maximum, not the height below
// the point.
float twPhysicsSceneManager::GetGroundHeightNear(const maVector3D& point, float margin, twTerrainQueryHint* hint) const
{
    const float top = GetTerrainMaxHeight();
    if (point.y - top > margin)
        return top;
    return GetGroundHeight(point, hint);
}

void twPhysicsSceneManager::UpdateHiResTerrain(const maVector3D& first, const maVector3D& second)
{
    if (m_terrain == nullptr)
        return;
    maVector3D a, b;
    maMatrix4x4_TransformPoint(&a, m_inverseTerrainTransform, first);
    maMatrix4x4_TransformPoint(&b, m_inverseTerrainTransform, second);
    m_terrain->UpdateHiRes(a, kTerrainHiResRadius, b, kTerrainHiResAheadRadius);
}

// The test runs in terrain space, so the body is moved there for the call and put back afterwards.
// Although the method is const, it changes the shape's owner meanwhile, so nothing else may use
// that body during the call.
bool twPhysicsSceneManager::CollideWithTerrain(phyShape* shape, bool allHits, float* depth, maVector3D* normal) const
{
    if (m_terrain == nullptr || shape == nullptr || shape->owner == nullptr)
        return false;
    phyBody& body = shape->owner->body;
    // Taken as a copy, since the restore below needs the pose from before the move.
    const maMatrix4x4 world = body.worldMatrix;
    maMatrix4x4 local;
    maMatrix4x4_PreMultiply(&local, m_inverseTerrainTransform, world);
    body.SetPosition(phyTranslationOf(local));
    body.SetOrientation(phyRotationOf(local));
    const bool hit = m_terrain->CollideShape(shape, allHits, depth, normal);
    body.SetPosition(phyTranslationOf(world));
    body.SetOrientation(phyRotationOf(world));
    return hit;
}
