/*
 * Runs cnCollisionModel through its life in a real physics scene: Init from a prototype, updates,
 * hit tests, Reset and Release. The model either follows its entity with a kinematic actor or,
 * after a contact, lets the physics body drive and then blends back; the result of Update tells
 * which. Actors must be added before InsertActors seals the scene, and a model that comes too late
 * has to work without one. Ghosting, scaling, damage cooldown and development drawing are checked
 * on the same small two-box plane. The scene manager and the placement counts are global, so the
 * fixture sets them up and clears them around each test.
 */
#include "Collision/CN_CollisionModel.h"

#include "AI/Mission/AI_PlacementCounts.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "CN_CollisionTestSupport.h"
#include "Collision/CN_HitLocation.h"
#include "Collision/TW_PhysicsSceneManager.h"
#include "Job/JOB_Batch.h"
#include "PHY_Actor.h"
#include "PHY_Scene.h"
#include "PM_Draw.h"
#include "PM_Viewport.h"
#include "SL_Primitive.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int32_t kSimpleAIAircraft = 0;
constexpr int32_t kComplexAIAircraft = 1;
constexpr int32_t kPlayerAircraft = 2;
constexpr int32_t kComplexVehicle = 6;

// Gives every test a new scene manager, which matters because a scene that has had InsertActors
// called accepts no more actors. The placement counts are filled before the manager is created and
// set back to their defaults after it is destroyed, so nothing carries over to the next test.
class CollisionModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
        aiMissionSpec_GetPlacementCounts().counts[0] = 4;
        twPhysicsSceneManager::CreateInstance();
    }
    void TearDown() override
    {
        twPhysicsSceneManager::DestroyInstance();
        aiMissionSpec_GetPlacementCounts() = aiPlacementCounts();
    }
    static phyScene* Scene() { return twPhysicsSceneManager::GetInstance()->GetScene(); }

    static cnCollisionModel::Params ParamsFor(int32_t type, int32_t id = 7)
    {
        cnCollisionModel::Params params;
        params.entityType = type;
        params.entityId = id;
        // Only the player's type gets a scale other than 1, which makes the scaling visible:
        // maximum angular velocities of 1 and 3 on the actor stand for 2 and 6 in the prototype.
        params.bodyScale = type == kPlayerAircraft ? 0.5f : 1.0f;
        return params;
    }

    // Two boxes on a node 1 unit up.
    static cnCollisionModelPrototype* Plane()
    {
        // The second vector holds half sizes. The wing covers x -4..4, y -0.5..0.5, z -1..1 and
        // the tail x -1..1, y -1..1, z -6..-4. Raised by the node's 1 unit, the two together span
        // x -4..4, y 0..2, z -6..1, the bounds the tests below count on.
        const std::vector<cnTestBox> boxes = {{"COL_Wing", maVector3D(0, 0, 0), maVector3D(4, 0.5f, 1), 0, 0.0f},
                                              {"COL_Tail", maVector3D(0, 0, -5), maVector3D(1, 1, 1), 2, 0.0f}};
        // The caller owns the prototype and has to keep it alive for as long as models use it.
        return cnTest_BuildPrototype(boxes, cnTest_Placement(maVector3D(0, 1, 0), 0.0f));
    }
};

bool Has(uint32_t flags, uint32_t bit)
{
    return (flags & bit) != 0;
}
} // namespace

TEST_F(CollisionModelTest, InitBuildsHitLocationsAndAKinematicActorSizedFromTheBounds)
{
    // Declared before the model, so that it is destroyed after it.
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kPlayerAircraft), prototype.get(), maVector3D(100, 50, 20), maQuaternion_Identity);

    ASSERT_EQ(model.GetHitLocationCount(), 2);
    // The two health values differ, so hit locations built in the wrong order would show up here.
    EXPECT_FLOAT_EQ(model.GetHitLocation(0)->GetTemplateHealth(), 20.0f);
    EXPECT_FLOAT_EQ(model.GetHitLocation(1)->GetTemplateHealth(), 21.0f);
    EXPECT_EQ(model.GetHitLocation(0)->GetState(), 0);
    EXPECT_EQ(model.GetHitLocation(2), nullptr);
    EXPECT_EQ(model.GetHitLocation(-1), nullptr);
    EXPECT_TRUE(model.IsAircraft());
    EXPECT_FLOAT_EQ(model.GetDamageCooldown(), -1.0f);
    ASSERT_NE(model.GetEngineInstance(), nullptr);

    phyActor* actor = model.GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_Kinematic));
    // The actor carries the entity's id from the params, which leads from a physics actor back to
    // its entity.
    EXPECT_EQ(actor->userId, 7);
    EXPECT_FLOAT_EQ(actor->body.mass, 1000.0f);
    // MaxAngularVelocity times the body scale of the player's aircraft.
    EXPECT_FLOAT_EQ(actor->body.properties.maxAngularVelocity.x, 1.0f);
    EXPECT_FLOAT_EQ(actor->body.properties.maxAngularVelocity.z, 3.0f);
    EXPECT_FLOAT_EQ(actor->body.properties.angularDamping.z, 0.01f);
    // The actor's box spans the model bounds: x -4..4, y 0..2, z -6..1.
    phyShapeBox* box = actor->shape->AsBox();
    ASSERT_NE(box, nullptr);
    const phyShapeBox::Descriptor descriptor = box->GetBoxDescriptor();
    // Extents are full sizes, not halves: 4 - -4 = 8, 2 - 0 = 2 and 1 - -6 = 7. The box is moved
    // to the middle of the bounds, y (0 + 2) / 2 = 1 and z (-6 + 1) / 2 = -2.5.
    EXPECT_FLOAT_EQ(descriptor.extents.x, 8.0f);
    EXPECT_FLOAT_EQ(descriptor.extents.y, 2.0f);
    EXPECT_FLOAT_EQ(descriptor.extents.z, 7.0f);
    EXPECT_FLOAT_EQ(descriptor.transform.m[3][1], 1.0f);
    EXPECT_FLOAT_EQ(descriptor.transform.m[3][2], -2.5f);
    // The hit locations are the actor's shapes, not owned.
    ASSERT_EQ(actor->subShapes.size(), 2u);
    EXPECT_EQ(actor->subShapes[0], model.GetHitLocation(0));
    EXPECT_TRUE(actor->ownedShapes.empty());
    EXPECT_EQ(model.FindHitLocationIndex(model.GetHitLocation(1)), 1);
    // The actor's own bounding box is a separate shape, not one of the hit locations, so the
    // lookup answers -1 for it.
    EXPECT_EQ(model.FindHitLocationIndex(actor->shape), -1);
    EXPECT_EQ(model.FindHitLocation("COL_Tail"), model.GetHitLocation(1));
    EXPECT_EQ(model.FindHitLocation("COL_Nose"), nullptr);
    EXPECT_FLOAT_EQ(model.GetPosition().x, 100.0f);

    model.Release();
    EXPECT_EQ(model.GetActor(), nullptr);
    EXPECT_EQ(model.GetHitLocationCount(), 0);
    // Release gives the slot back but the scene's array keeps its entry, so anything that walks
    // the actors has to look at inUse.
    EXPECT_FALSE(Scene()->GetActors()[0].inUse);
    EXPECT_EQ(prototype->GetEnginePrototype()->instanceCount, 0);
}

TEST_F(CollisionModelTest, WithoutAnEnginePrototypeTheActorIsATenByFourByTenBoxAndBoxTestsUseTheBounds)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(
        cnCollisionModelPrototype::CreateFromEngine(nullptr, 10.0f, maVector3D(1, 1, 1)));
    cnCollisionModel model;
    model.Init(ParamsFor(kComplexVehicle), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    EXPECT_FALSE(model.IsAircraft());
    EXPECT_EQ(model.GetEngineInstance(), nullptr);
    ASSERT_NE(model.GetActor(), nullptr);
    // Centred on the origin, the box covers x -5..5, y -2..2 and z -5..5.
    const phyShapeBox::Descriptor descriptor = model.GetActor()->shape->AsBox()->GetBoxDescriptor();
    EXPECT_FLOAT_EQ(descriptor.extents.x, 10.0f);
    EXPECT_FLOAT_EQ(descriptor.extents.y, 4.0f);
    EXPECT_FLOAT_EQ(descriptor.extents.z, 10.0f);
    EXPECT_FLOAT_EQ(descriptor.transform.m[3][0], 0.0f);

    // Rays at and beside the 10 x 4 x 10 box: the box test answers as the bounds test does.
    const float xs[] = {-6.0f, -4.9f, 0.0f, 4.9f, 5.1f};
    for (float x : xs)
    {
        cnHitTest bounds;
        bounds.start = maVector3D(x, 10, 0);
        bounds.end = maVector3D(x, -10, 0);
        // Copied before either test runs, because a test writes its result t into the struct it is
        // given.
        cnHitTest boxes = bounds;
        cnHitLocation* location = reinterpret_cast<cnHitLocation*>(1);
        const bool a = model.RayTestBounds(bounds);
        const bool b = model.RayTestHitBoxes(boxes, 0, &location, nullptr, false);
        EXPECT_EQ(a, b) << x;
        // The rays drop straight down from y 10 to y -10, so x alone decides: -6 and 5.1 miss, the
        // other three hit.
        EXPECT_EQ(a, std::fabs(x) <= 5.0f) << x;
        EXPECT_FLOAT_EQ(bounds.t, boxes.t) << x;
        if (a)
        {
            // The top face is 8 units below the start of a ray 20 units long, and 8 / 20 = 0.4.
            EXPECT_NEAR(bounds.t, 0.4f, 1e-5f) << x;  // enters at y = 2
        }
    }
    model.Release();
}

// The radius is kept beside the scale: every step of the model's life reads the radius of the
// moment (half the bounds' diagonal until the scene sizes the actor, the actor's after).
TEST_F(CollisionModelTest, TheScaledRadiusFollowsTheActorAndEveryScaleChange)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kPlayerAircraft), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    phyActor* actor = model.GetActor();
    ASSERT_NE(actor, nullptr);
    // A radius of 0 means that the scene has not sized the actor yet; until then the model has to
    // fall back on its bounds.
    ASSERT_EQ(actor->radius, 0.0f);
    const maAlignedBox bounds = model.GetModelBounds();
    // The plane's bounds measure 8 x 2 x 7, so the diagonal is the square root of 117, about
    // 10.82, and half of it about 5.41.
    const float halfDiagonal = maVector3D::Length(maVector3D(bounds.max.x - bounds.min.x, bounds.max.y - bounds.min.y,
                                                             bounds.max.z - bounds.min.z)) *
                               0.5f;
    EXPECT_FLOAT_EQ(model.GetScaledRadius(), halfDiagonal);
    model.SetScale(2.0f);
    EXPECT_FLOAT_EQ(model.GetScaledRadius(), 2.0f * halfDiagonal);

    // The scene sizes the actor: read at once, before the model's next update.
    Scene()->InsertActors();
    ASSERT_GT(actor->radius, 0.0f);
    // If both radii were equal, the next check could not tell which of them the model had used.
    ASSERT_NE(actor->radius, halfDiagonal);
    EXPECT_FLOAT_EQ(model.GetScaledRadius(), 2.0f * actor->radius);
    model.Update(0.1f, maVector3D(0, 0, 0), maQuaternion_Identity, maVector3D(0, 0, 0), true);

    struct Step
    {
        const char* what;
        void (*apply)(cnCollisionModel&);
        float scale;
    };
    // The steps run in this order on one model, each starting from the scale the last one left.
    // The fixed inflation replaces the scale, giving 3 and not 0.5 x 3 = 1.5, and RestoreScale
    // brings back the 0.5 from before it, so "restored" makes sense only after "inflated".
    const Step steps[] = {
        {"set", [](cnCollisionModel& m) { m.SetScale(0.5f); }, 0.5f},
        {"inflated", [](cnCollisionModel& m)
         {
             cnHitTestInflation inflation;
             inflation.mode = cnHitTestInflation_Fixed;
             inflation.fixedScale = 3.0f;
             m.InflateForHitTest(inflation);
         },
         3.0f},
        {"restored", [](cnCollisionModel& m) { m.RestoreScale(); }, 0.5f},
        {"updated", [](cnCollisionModel& m)
         { m.Update(0.1f, maVector3D(0, 0, 0), maQuaternion_Identity, maVector3D(0, 0, 0), true); },
         0.5f},
    };
    for (const Step& step : steps)
    {
        step.apply(model);
        EXPECT_FLOAT_EQ(model.GetScale(), step.scale) << step.what;
        // The radius is read straight after each step with no Update in between, so a radius that
        // is refreshed only by Update would fail here.
        EXPECT_FLOAT_EQ(model.GetScaledRadius(), step.scale * actor->radius) << step.what;
    }

    // Without its actor and engine instance: half the default box's diagonal.
    model.Release();
    const maAlignedBox box = model.GetModelBounds();
    // One factor of 0.5 is the scale, which Release leaves as the steps set it; the other halves
    // the diagonal.
    EXPECT_FLOAT_EQ(model.GetScaledRadius(), 0.5f * 0.5f *
                                                 maVector3D::Length(maVector3D(box.max.x - box.min.x, box.max.y - box.min.y,
                                                                               box.max.z - box.min.z)));
}

TEST_F(CollisionModelTest, ASealedSceneLeavesTheModelWithoutAnActorAndItStillWorks)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    Scene()->InsertActors();  // sealed: AddActor answers null
    // Capturing starts before Init, since that is where the refusal is logged.
    twLogCapture log;
    cnCollisionModel model;
    model.Init(ParamsFor(kPlayerAircraft), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    EXPECT_EQ(model.GetActor(), nullptr);
    EXPECT_NE(log.Text().find("refused an actor for entity 7"), std::string::npos);

    // Every operation runs without an actor.
    model.SetTouchedAI();
    // Update returns false because there is no body that could drive the model; the position and
    // velocity passed in are taken over as they are.
    EXPECT_FALSE(model.Update(0.1f, maVector3D(3, 0, 0), maQuaternion_Identity, maVector3D(1, 0, 0), true));
    EXPECT_FLOAT_EQ(model.GetWorldMatrix().m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(model.GetVelocity().x, 1.0f);
    model.SetCollisionEnabled(false);
    model.Reset(maVector3D(0, 0, 0), maQuaternion_Identity, maVector3D(0, 0, 0));
    EXPECT_GT(model.GetScaledRadius(), 0.0f);
    EXPECT_FLOAT_EQ(model.GetPosition().x, 0.0f);
    cnHitTest test;
    test.start = maVector3D(0, 10, 0);
    test.end = maVector3D(0, -10, 0);
    // The hit boxes belong to the model and not to the actor, so the ray still finds the wing,
    // which lies at y 0.5..1.5 above the origin. Both output pointers may be null.
    EXPECT_TRUE(model.RayTestHitBoxes(test, 0, nullptr, nullptr, false));
    model.Release();
}

TEST_F(CollisionModelTest, TwoSecondsTouchingAnAIAircraftGhostThePlayerUntilTheTimerRunsDown)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kPlayerAircraft), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    phyActor* actor = model.GetActor();
    ASSERT_NE(actor, nullptr);
    const maVector3D p(0, 0, 0), v(0, 0, 0);
    // The touch is a mark that has to be set again before every Update; an update without it
    // counts as not touching. Each call stands for half a second.
    auto step = [&](bool touching, bool alive = true) {
        if (touching)
            model.SetTouchedAI();
        model.Update(0.5f, p, maQuaternion_Identity, v, alive);
    };

    // A touch that stops before two seconds starts over.
    step(true);
    step(true);
    step(true);
    step(false);
    // Three touching steps reached 1.5 s and the gap wiped them out. The three that follow reach
    // 1.5 s again, so there is no ghost even though the touching adds up to 3 s.
    EXPECT_FLOAT_EQ(model.GetGhostTimer(), 0.0f);
    EXPECT_FALSE(model.IsGhost());
    for (int i = 0; i < 3; ++i)
        step(true);
    EXPECT_FALSE(model.IsGhost());
    EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_NoCollision));
    step(true);  // 2.0 s
    EXPECT_TRUE(model.IsGhost());
    // The moment the touch time reaches two seconds, the hold starts at its full length of 2 s;
    // this step takes nothing off it yet.
    EXPECT_FLOAT_EQ(model.GetGhostTimer(), 2.0f);
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_NoCollision));

    // The hold runs down whether or not the touching goes on.
    step(true);
    step(false);
    step(false);
    // Three steps of 0.5 s, one touching and two not, have left 0.5 s of the hold, so collision is
    // still off.
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_NoCollision));
    step(false);  // 0 left
    EXPECT_FALSE(model.IsGhost());
    EXPECT_FLOAT_EQ(model.GetGhostTimer(), 0.0f);
    EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_NoCollision));

    // A dead aircraft keeps NoCollision when its hold ends.
    for (int i = 0; i < 4; ++i)
        step(true);
    // Four touching steps are needed again: the time that led to the first ghost does not count
    // towards the second.
    ASSERT_TRUE(model.IsGhost());
    for (int i = 0; i < 4; ++i)
        step(false, false);
    EXPECT_FALSE(model.IsGhost());
    // The flag can thus outlast the ghost state. NoCollision on the actor does not prove that
    // IsGhost is true, and the end of a hold may clear it only for a living aircraft.
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_NoCollision));
    model.Release();
}

TEST_F(CollisionModelTest, AfterAContactTheBodyDrivesThenBlendsBackThenTheActorIsKinematicAgain)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kComplexVehicle), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    phyActor* actor = model.GetActor();
    ASSERT_NE(actor, nullptr);
    const maVector3D entity(0, 0, 0);
    const maVector3D entityVelocity(0, 0, 0);

    // While kinematic the model follows the entity.
    EXPECT_FALSE(model.Update(0.25f, maVector3D(1, 2, 3), maQuaternion_Identity, entityVelocity, true));
    // Update returns false as long as the entity leads, and true while the body drives or the
    // blend is running.
    EXPECT_FLOAT_EQ(model.GetWorldMatrix().m[3][2], 3.0f);

    // A contact hands the actor to the physics step; the body moved away.
    actor->body.properties.flags &= ~uint32_t(phyActorFlags_Kinematic);
    // Clearing the kinematic flag and starting the timer at 0 together put the model in the state
    // after a contact, without needing a real collision.
    model.SetContactTimer(0.0f);
    actor->body.position = maVector3D(12, 0, 0);
    actor->body.linearVelocity = maVector3D(6, 0, 0);
    // The position was written directly, so the body's matrix has to be rebuilt to agree with it.
    actor->body.UpdateWorldMatrix();

    const float dt = 0.25f;
    float time = 0.0f;
    // The body drives for 1.5 s.
    for (; time + dt <= 1.5f + 1e-6f;)
    {
        // Six steps lead to 1.5 s, and at exactly 1.5 s the body still drives. The entity waits at
        // the origin all this time and has no effect.
        time += dt;
        EXPECT_TRUE(model.Update(dt, entity, maQuaternion_Identity, entityVelocity, true)) << time;
        EXPECT_FLOAT_EQ(model.GetWorldMatrix().m[3][0], 12.0f) << time;
        EXPECT_FLOAT_EQ(model.GetVelocity().x, 6.0f) << time;
    }
    EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_Kinematic));
    // Then it blends back: the first step past half way moves 1/6 of the way.
    time += dt;
    EXPECT_TRUE(model.Update(dt, entity, maQuaternion_Identity, entityVelocity, true));
    // The blend runs from 1.5 s to 3 s. At 1.75 s it is 0.25 / 1.5 = 1/6 of the way, so the
    // position goes from 12 to 10 and the velocity from 6 to 5.
    EXPECT_NEAR(model.GetWorldMatrix().m[3][0], 10.0f, 1e-4f);
    // The blended values are written back to the body as well, so the physics step carries on from
    // the same place that the model shows.
    EXPECT_NEAR(actor->body.position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(actor->body.linearVelocity.x, 5.0f, 1e-4f);
    float last = 10.0f;
    while (time + dt <= 3.0f + 1e-6f)
    {
        time += dt;
        EXPECT_TRUE(model.Update(dt, entity, maQuaternion_Identity, entityVelocity, true));
        EXPECT_LT(model.GetWorldMatrix().m[3][0], last) << time;
        last = model.GetWorldMatrix().m[3][0];
        // The actor stays dynamic for the whole blend, including the last step at 3 s, where the
        // model has already reached the entity.
        EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_Kinematic)) << time;
    }
    EXPECT_NEAR(last, 0.0f, 1e-4f);
    // Past 3 x blend time the actor follows the entity again.
    EXPECT_TRUE(model.Update(dt, entity, maQuaternion_Identity, entityVelocity, true));
    // The step that makes the actor kinematic still returns true. Only the update after it returns
    // false and takes the entity's new position.
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_Kinematic));
    EXPECT_FALSE(model.Update(dt, maVector3D(0, 0, 9), maQuaternion_Identity, entityVelocity, true));
    EXPECT_FLOAT_EQ(model.GetWorldMatrix().m[3][2], 9.0f);
    model.Release();
}

// Frame by frame as the game runs it: the scene's jobs save and predict every body, the model
// follows its entity, then the scene's step puts the bodies back to what the jobs saved. A
// kinematic body must end each step where its entity is, and so meet what lies there: here a
// parked vehicle that the entity flies into.
TEST_F(CollisionModelTest, AKinematicBodyEndsEachSceneStepWhereItsEntityIsAndMeetsWhatIsThere)
{
    const struct
    {
        const char* name;
        int32_t type;
    } cases[] = {
        {"player aircraft", kPlayerAircraft},
        {"complex AI aircraft", kComplexAIAircraft},
        {"simple AI aircraft", kSimpleAIAircraft},
        {"vehicle", kComplexVehicle},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case needs its own scene, because the InsertActors call below seals the one it is
        // made on.
        twPhysicsSceneManager::DestroyInstance();
        twPhysicsSceneManager::CreateInstance();
        std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
        cnCollisionModel flying;
        cnCollisionModel parked;
        flying.Init(ParamsFor(c.type, 7), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
        // The parked vehicle covers z 94..101. The flying one reaches 1 unit ahead of its
        // position, so at z 80 it ends at 81, and only in the fifth frame, at z 100, do the two
        // overlap.
        parked.Init(ParamsFor(kComplexVehicle, 8), prototype.get(), maVector3D(0, 0, 100), maQuaternion_Identity);
        ASSERT_NE(flying.GetActor(), nullptr);
        ASSERT_TRUE(Has(flying.GetActor()->GetFlags(), phyActorFlags_Kinematic));
        phyScene* scene = Scene();
        // Comes after both Init calls; a model initialised later would get no actor and could not
        // take part in the step.
        scene->InsertActors();
        JobBatch batch("GodBatch", 0, 0, 128, 1);
        scene->AddJobs(batch);

        const float dt = 0.1f;
        const maVector3D velocity(0, 0, 200);
        uint32_t contacts = 0;
        for (int32_t frame = 1; frame <= 5; ++frame)
        {
            // A velocity of 200 over 0.1 s is 20 units a frame, so the entity's positions and the
            // velocity given to Update agree.
            const maVector3D entity(0, 0, 20.0f * float(frame));
            scene->SetTimeStep(dt);
            // Runs before Update, so what the jobs save is still the place of the previous frame:
            // in frame 2 they save z 20 while the entity moves on to 40.
            JobBatch_RunInline(batch);
            EXPECT_FALSE(flying.Update(dt, entity, maQuaternion_Identity, velocity, true));
            parked.Update(dt, maVector3D(0, 0, 100), maQuaternion_Identity, maVector3D(0, 0, 0), true);
            // The jobs have to be finished before Simulate uses what they saved.
            scene->WaitForJobs();
            scene->Simulate(dt);
            const phyBody& body = flying.GetActor()->body;
            // The position is held by the body, by its matrix and by the model, and all three have
            // to agree after the step. A body left 20 units behind would mean that the step had
            // undone the move made by Update.
            EXPECT_FLOAT_EQ(body.position.z, entity.z) << "frame " << frame;
            EXPECT_FLOAT_EQ(body.worldMatrix.m[3][2], entity.z) << "frame " << frame;
            EXPECT_FLOAT_EQ(flying.GetPosition().z, entity.z) << "frame " << frame;
            // Overwritten every frame, so the check after the loop looks at the contacts of the
            // fifth frame alone.
            contacts = scene->GetContacts().count;
        }
        EXPECT_GT(contacts, 0u) << "the body never reached the parked vehicle";
        flying.Release();
        parked.Release();
    }
}

TEST_F(CollisionModelTest, ResetRestoresHealthFlagsAndCooldown)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kComplexVehicle), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    phyActor* actor = model.GetActor();
    // Brings the actor, a hit location and the cooldown out of their starting state by hand, so
    // that Reset has something to undo in each of them.
    actor->body.properties.flags |= phyActorFlags_NoCollision;
    actor->body.properties.flags &= ~uint32_t(phyActorFlags_Kinematic);
    model.GetHitLocation(0)->SetStateFlag(cnHitLocationState_Broken);
    model.SetDamageCooldown(2.0f);
    model.Reset(maVector3D(5, 6, 7), maQuaternion_Identity, maVector3D(1, 0, 0));
    EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_NoCollision));
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_Kinematic));
    EXPECT_FLOAT_EQ(model.GetHitLocation(0)->GetTemplateHealth(), 20.0f);
    EXPECT_EQ(model.GetHitLocation(0)->GetState(), 0);
    // A cooldown below 0 means that none is running; Init leaves the same value.
    EXPECT_FLOAT_EQ(model.GetDamageCooldown(), -1.0f);
    // Reset moves the body itself at once, without waiting for an Update.
    EXPECT_FLOAT_EQ(actor->body.position.y, 6.0f);

    model.SetCollisionEnabled(false);
    // Switching collision off uses the Disabled flag, separate from the NoCollision flag that
    // ghosting and death use, so neither switch disturbs the other.
    EXPECT_TRUE(Has(actor->GetFlags(), phyActorFlags_Disabled));
    model.SetCollisionEnabled(true);
    EXPECT_FALSE(Has(actor->GetFlags(), phyActorFlags_Disabled));

    // The cooldown counts down while it is not below 0.
    model.SetDamageCooldown(0.3f);
    model.Update(0.2f, maVector3D(5, 6, 7), maQuaternion_Identity, maVector3D(0, 0, 0), true);
    EXPECT_NEAR(model.GetDamageCooldown(), 0.1f, 1e-6f);
    model.Release();
}

TEST_F(CollisionModelTest, ExtremesLowestPointPointVelocityAndClamp)
{
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kComplexVehicle), prototype.get(), maVector3D(0, 10, 0), maQuaternion_Identity);
    // Bounds x -4..4, y 0..2, z -6..1, at y + 10.
    maVector3D nearest, farthest;
    // The direction picks the corners: nearest is the one that lies least far along it, farthest
    // the one that lies most. For (1, -1, 0) that is low x with high y, then high x with low y.
    // The direction has no z part, so z does not decide anything and is not checked.
    model.GetExtremes(maVector3D(1, -1, 0), &nearest, &farthest, false);
    EXPECT_FLOAT_EQ(nearest.x, -4.0f);
    EXPECT_FLOAT_EQ(nearest.y, 12.0f);
    EXPECT_FLOAT_EQ(farthest.x, 4.0f);
    EXPECT_FLOAT_EQ(farthest.y, 10.0f);
    EXPECT_FLOAT_EQ(model.GetLowestY(), 10.0f);
    model.SetScale(2.0f);  // about the box centre (y 1)
    // The box is 2 high around a centre at y 1. At scale 2 it covers -1..3, and with the model at
    // y 10 the lowest point is 9.
    EXPECT_FLOAT_EQ(model.GetLowestY(), 9.0f);
    model.SetScale(1.0f);

    // Works in world space on the bounds grown by the margin of 1: x 100 is cut to 4 + 1 = 5, y 0
    // is raised to 10 - 1 = 9, and z 0 lies inside and stays.
    const maVector3D clamped = model.ClampToBounds(maVector3D(100, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(clamped.x, 5.0f);
    EXPECT_FLOAT_EQ(clamped.y, 9.0f);
    EXPECT_FLOAT_EQ(clamped.z, 0.0f);

    // Turned half a circle about y over one step of 0.5 s: the point (1, 0, 0) moves by (-2, 0, 0).
    model.SetTransform(maVector3D(0, 10, 0), maQuaternion(0.0f, 0.0f, 1.0f, 0.0f), maVector3D(0, 0, 0));
    // The velocity comes from where the point was under the transform before and where it is now:
    // from x 1 to x -1 in 0.5 s is -2 / 0.5 = -4.
    const maVector3D v = model.GetPointVelocity(maVector3D(1, 0, 0), 0.5f);
    EXPECT_NEAR(v.x, -4.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    // A time step of 0 gives a velocity of zero instead of a division by zero.
    const maVector3D none = model.GetPointVelocity(maVector3D(1, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(none.x, 0.0f);
    model.Release();
}

TEST_F(CollisionModelTest, DevelopmentDrawingDrawsOneBoxPerHitBoxOfTheKey)
{
    // The drawing below needs all three of these systems running; they are shut down in the
    // reverse order at the end.
    pmDrawImmediateVertices_Startup(1 << 16);
    pmMatrixStack_Startup(16);
    slPrimitive_Startup();
    pmDrawStats_Reset();
    std::unique_ptr<cnCollisionModelPrototype> prototype(Plane());
    cnCollisionModel model;
    model.Init(ParamsFor(kComplexVehicle), prototype.get(), maVector3D(0, 0, 0), maQuaternion_Identity);
    model.DrawHitBoxes(model.GetWorldMatrix(), 0, false);
    // The plane's wing was built with key 0 and its tail with key 2, so asking for key 0 draws one
    // box of the two.
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    EXPECT_EQ(pmDrawStats_Get().lastCount, 24u);
    model.GetHitLocation(0)->SetStateFlag(cnHitLocationState_Broken);
    pmDrawStats_Reset();
    // Hit location 0 is the wing, the only box of this key. Once it is broken nothing is drawn,
    // unless the last argument asks for broken ones too.
    model.DrawHitBoxes(model.GetWorldMatrix(), 0, false);
    EXPECT_EQ(pmDrawStats_Get().draws, 0u);
    model.DrawHitBoxes(model.GetWorldMatrix(), 0, true);
    EXPECT_EQ(pmDrawStats_Get().draws, 1u);
    model.DrawBounds();
    // The counter is not reset after the last DrawHitBoxes call, so the bounds add one to the draw
    // already counted.
    EXPECT_EQ(pmDrawStats_Get().draws, 2u);
    // Every matrix pushed while drawing has been popped again; one left behind would shift
    // whatever is drawn next.
    EXPECT_EQ(pmMatrixStack_GetDepth(), 0);
    model.Release();
    slPrimitive_Shutdown();
    pmMatrixStack_Shutdown();
    pmDrawImmediateVertices_Shutdown();
}
