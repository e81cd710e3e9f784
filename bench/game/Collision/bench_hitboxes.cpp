// The collision model's hit-box ray test against its baselines, on the same model and rays:
//   ours: cnCollisionModel::RayTestHitBoxes (nearest box of a key, with the hit location filters);
//   the engine instance's own nearest-box query (phyCollisionModel::IntersectHitBoxes);
//   Bullet: a compound of box shapes queried with btCollisionWorld::rayTestSingle (a convex cast per
//   box: its hit count differs from the exact tests on grazing rays);
//   brute force with Bullet's exact slab test: every box's frame, then btRayAabb.
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementCounts.h"
#include "Collision/CN_CollisionModel.h"
#include "Collision/CN_CollisionModelPrototype.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Maths/MA_Quaternion.h"
#include "PHY_CollisionModelPrototype.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Builds one random model of twelve boxes and one set of rays, then times four ways to find the
// nearest box along each ray. The boxes exist twice: as nodes in the engine model and as children
// of a Bullet compound derived from that model's nodes. Every benchmark takes the same fixture
// through Shared, so all of them see the same geometry. Each reports its hits per pass over the
// rays, which shows whether the methods agree as well as how fast they are.
constexpr int kRays = 1024;
constexpr int kNodes = 3;
constexpr int kBoxesPerNode = 4;

std::mt19937& Rng()
{
    // One generator with a fixed seed feeds boxes and rays alike, so adding or moving a draw
    // changes everything drawn after it.
    static std::mt19937 rng(31);
    return rng;
}
float Uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(Rng()); }

// A rigid placement with no scale, which keeps box sizes intact and lets the Bullet side rebuild
// it from a quaternion and a position.
maMatrix4x4 Placement(const maVector3D& position, float yaw)
{
    maQuaternion q;
    maQuaternion_FromAxisAngle(&q, maRotationAboutAxis{yaw, maVector3D(0, 1, 0)});
    maMatrix4x4 m;
    maMatrix4x4_FromQuaternionAndPosition(&m, q, position);
    return m;
}

struct Fixture
{
    // Works in dependency order: scene manager, engine tree, prototype, placed model, rays, and
    // last the Bullet copy, which is read back from the finished model.
    Fixture()
    {
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
        auto* engine = new phyCollisionModelPrototype();
        auto* root = new phyCollisionModelNode();
        root->SetLocalTransform(maMatrix4x4_Identity);
        for (int n = 0; n < kNodes; ++n)
        {
            auto* node = new phyCollisionModelNode();
            node->SetLocalTransform(Placement(maVector3D(Uniform(-3, 3), Uniform(-1, 1), Uniform(-3, 3)),
                                              Uniform(-1, 1)));
            for (int b = 0; b < kBoxesPerNode; ++b)
            {
                auto* box = new phyHitBox();
                // This is relative to the node, which has a random placement of its own, so a
                // box's place in the model is the product of both.
                box->transform = Placement(maVector3D(Uniform(-4, 4), Uniform(-1, 1), Uniform(-4, 4)), Uniform(-1, 1));
                const maVector3D half(Uniform(0.3f, 2), Uniform(0.2f, 1), Uniform(0.3f, 2));
                // The box is symmetric about its own origin. The Bullet shapes rely on this, as
                // they take localMax alone for the half extents.
                box->localMin = maVector3D(-half.x, -half.y, -half.z);
                box->localMax = half;
                box->name = ("COL_" + std::to_string(n * kBoxesPerNode + b)).c_str();
                node->boxes.push_back(box);
            }
            root->AddChild(node);
        }
        engine->root = root;
        // Called once the tree is complete and before the prototype is made from it.
        engine->Prepare();
        prototype.reset(cnCollisionModelPrototype::CreateFromEngine(engine, 1000.0f, maVector3D(1, 1, 1)));
        // The axis has unit length, since 0.36 + 0.64 = 1. The tilt keeps the boxes off the world
        // axes.
        maQuaternion_FromAxisAngle(&orientation, maRotationAboutAxis{0.6f, maVector3D(0.6f, 0.0f, 0.8f)});
        cnCollisionModel::Params params;
        params.entityType = 1;
        model.Init(params, prototype.get(), position, orientation);

        for (int i = 0; i < kRays; ++i)
        {
            cnHitTest test;
            test.start = maVector3D(position.x + Uniform(-20, 20), position.y + Uniform(-20, 20),
                                    position.z + Uniform(-20, 20));
            const maVector3D target(position.x + Uniform(-6, 6), position.y + Uniform(-2, 2),
                                    position.z + Uniform(-6, 6));
            // The end lies twice as far as the aimed point, so the ray passes right through the
            // model's area. From x = 120 towards 102 it ends at 84.
            test.end = maVector3D(test.start.x + (target.x - test.start.x) * 2.0f,
                                  test.start.y + (target.y - test.start.y) * 2.0f,
                                  test.start.z + (target.z - test.start.z) * 2.0f);
            rays.push_back(test);
        }

        // The same boxes as one Bullet compound placed at the model.
        compound = std::make_unique<btCompoundShape>(false);
        for (const phyCollisionModelNode* node : model.GetEngineInstance()->nodes)
        {
            const maMatrix4x4 nodeWorld = node->GetWorldTransform();
            for (const phyHitBox* box : node->boxes)
            {
                maMatrix4x4 local;
                // This stays in the model's own space. The model's placement is added once, by the
                // collision object's world transform, and including it here would apply it twice.
                maMatrix4x4_Multiply(&local, nodeWorld, box->transform);
                maQuaternion q;
                maQuaternion_FromMatrix(&q, local);
                const maVector3D centre = maMatrix4x4_GetAxis(local, 3);
                auto shape = std::make_unique<btBoxShape>(btVector3(box->localMax.x, box->localMax.y, box->localMax.z));
                // Without a margin the shape's core is the full box; Bullet would otherwise keep a
                // default margin inside the extents.
                shape->setMargin(0.0f);
                // The compound stores only the raw pointer, so the shape must stay alive in boxes.
                // Appending to both in the same order also makes child i and boxes[i] the same
                // box.
                compound->addChildShape(btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(centre.x, centre.y, centre.z)),
                                        shape.get());
                boxes.push_back(std::move(shape));
            }
        }
        object.setCollisionShape(compound.get());
        object.setWorldTransform(btTransform(btQuaternion(orientation.x, orientation.y, orientation.z, orientation.w),
                                             btVector3(position.x, position.y, position.z)));
        // Each box's world-to-box transform for the brute-force loop.
        placements.clear();
        // Inverted once here so that the brute-force loop pays only for applying the transform.
        // Entry i belongs to boxes[i].
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            placements.push_back((object.getWorldTransform() * compound->getChildTransform(i)).inverse());
    }
    // The model is released before the prototype it was initialised from, and the scene manager
    // goes last.
    ~Fixture()
    {
        model.Release();
        prototype.reset();
        twPhysicsSceneManager::DestroyInstance();
    }

    maVector3D position{100.0f, 50.0f, -20.0f};
    maQuaternion orientation = maQuaternion_Identity;
    std::unique_ptr<cnCollisionModelPrototype> prototype;
    cnCollisionModel model;
    std::vector<cnHitTest> rays;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    btCollisionObject object;
    std::vector<btTransform> placements;
};

Fixture& Shared()
{
    // Built on the first call, which each benchmark makes before its timed loop, and then shared
    // for the rest of the process.
    static Fixture fixture;
    return fixture;
}

void BM_HitBoxes_Model(benchmark::State& state)
{
    Fixture& f = Shared();
    int hits = 0;
    for (auto _ : state)
    {
        for (const cnHitTest& ray : f.rays)
        {
            // The test is passed as a mutable object and its t is read afterwards, so each ray
            // works on its own copy and the shared rays stay unchanged.
            cnHitTest test = ray;
            int32_t boxId = -1;
            hits += f.model.RayTestHitBoxes(test, 0, nullptr, &boxId, false);
            benchmark::DoNotOptimize(test.t);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    // The total over all iterations divided by their number gives the hits in one pass, at most
    // 1024.
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HitBoxes_Model);

void BM_HitBoxes_EngineInstance(benchmark::State& state)
{
    Fixture& f = Shared();
    maMatrix4x4 world;
    // The instance's nodes are in model space, so the query needs the placement separately. It is
    // the same position and orientation that the model was initialised with.
    maMatrix4x4_FromQuaternionAndPosition(&world, f.orientation, f.position);
    int hits = 0;
    for (auto _ : state)
    {
        for (const cnHitTest& ray : f.rays)
        {
            // The outputs are reset for each ray, so a miss cannot show the previous ray's result.
            phyCollisionModelNode* node = nullptr;
            phyHitBox* box = nullptr;
            maVector3D normal;
            float t = 0.0f;
            hits += phyCollisionModel::IntersectHitBoxes(f.model.GetEngineInstance()->nodes, ray.start, ray.end,
                                                         world, &node, &box, &normal, &t);
            benchmark::DoNotOptimize(t);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HitBoxes_EngineInstance);

void BM_HitBoxes_Bullet(benchmark::State& state)
{
    Fixture& f = Shared();
    int hits = 0;
    for (auto _ : state)
    {
        for (const cnHitTest& ray : f.rays)
        {
            const btVector3 from(ray.start.x, ray.start.y, ray.start.z);
            const btVector3 to(ray.end.x, ray.end.y, ray.end.z);
            // Keeps the nearest hit only, and its fraction stays at 1 when nothing is hit.
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            // The call takes transforms because it sweeps a shape. For a ray only the origins
            // matter, so the rotations are identity.
            btTransform fromTransform, toTransform;
            fromTransform.setIdentity();
            fromTransform.setOrigin(from);
            toTransform.setIdentity();
            toTransform.setOrigin(to);
            btCollisionWorld::rayTestSingle(fromTransform, toTransform, &f.object, f.compound.get(),
                                            f.object.getWorldTransform(), result);
            hits += result.hasHit();
            benchmark::DoNotOptimize(result.m_closestHitFraction);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HitBoxes_Bullet);

void BM_HitBoxes_BruteForceBulletSlabs(benchmark::State& state)
{
    Fixture& f = Shared();
    int hits = 0;
    for (auto _ : state)
    {
        for (const cnHitTest& ray : f.rays)
        {
            const btVector3 from(ray.start.x, ray.start.y, ray.start.z);
            const btVector3 to(ray.end.x, ray.end.y, ray.end.z);
            // Fractions run from 0 at the start to 1 at the end, so starting from 1 accepts hits
            // within the segment only.
            btScalar best = 1.0f;
            bool hit = false;
            for (size_t i = 0; i < f.placements.size(); ++i)
            {
                const btVector3 half = f.boxes[i]->getHalfExtentsWithMargin();
                // btRayAabb reads t as the farthest fraction to accept and overwrites it on a hit,
                // so each box gets a fresh copy of the best so far. With best at 0.4, a box
                // entered at 0.5 is rejected inside the call.
                btScalar t = best;
                btVector3 normal;
                // Moving both end points into the box's frame turns it into an axis-aligned test.
                // The transforms are rigid, so fractions from different boxes remain comparable.
                // On a tie the earlier box is kept.
                if (btRayAabb(f.placements[i] * from, f.placements[i] * to, -half, half, t, normal) && t < best)
                {
                    best = t;
                    hit = true;
                }
            }
            hits += hit;
            benchmark::DoNotOptimize(best);
        }
    }
    state.SetItemsProcessed(state.iterations() * kRays);
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_HitBoxes_BruteForceBulletSlabs);
} // namespace

BENCHMARK_MAIN();
