// The camera system: the blender's curves, switches and mixes, the system's velocity, pause and
// periodic shake, the shake layers, the field-of-view and terrain-clearance stages and the
// hand-held camera's modes and factors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Collision/TW_PhysicsSceneManager.h"
#include "Database/DB_ObjectType.h"
#include "Database/DB_TreeFixture.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraModifiers.h"
#include "Graphics/Simulation/Cameras/GFX_CameraShake.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "AI/Flight/AI_PhysicsProperties.h"
#include "AI/World/AI_Entity.h"
#include "Graphics/Simulation/Cameras/GFX_HandyCam.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "PM_RenderControl.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "TW_TestSupport.h"

namespace
{
using ::testing::HasSubstr;

// A slot behaviour that writes a fixed look-at and counts its notifications.
class gfxCameraTest_Fixed : public gfxWeightedCameraManipulator
{
public:
    // The slot number goes to the base class, while the eye and the field of view stay fixed for
    // the object's life. A test can therefore work out by hand what a mix of several of these must
    // give.
    gfxCameraTest_Fixed(int32_t slot, const maVector3D& eye, float fieldOfView)
        : gfxWeightedCameraManipulator(slot), eye(eye), fieldOfView(fieldOfView)
    {
    }
    void Activate() override { ++activations; }
    void Deactivate() override { ++deactivations; }
    // Overwrites the look-at and the field of view in the context, adding nothing to what was
    // there. The target lies 10 units beyond the eye along z, so the view direction is the same
    // for each slot and only the eye tells them apart.
    void Update(slCamera*, float, slCameraContext* context) override
    {
        ++updates;
        gfxCamera_WriteLookAt(context, {maVector3D(eye.x, eye.y, eye.z + 10.0f), eye, maVector3D(0.0f, 1.0f, 0.0f)});
        context->fieldOfView = fieldOfView;
    }
    // Lets a test ask for updates at weight 0, which the blender grants without mixing in the
    // result.
    bool UpdateWhenInactive() const override { return alwaysUpdated; }

    maVector3D eye;
    float fieldOfView;
    bool alwaysUpdated = false;
    int32_t activations = 0;
    int32_t deactivations = 0;
    int32_t updates = 0;
};

// A blender of its own with fixed behaviours in slots 2, 3, 5 and 10 (the others empty).
class gfxCameraBlenderTest : public ::testing::Test
{
protected:
    // The slot number is coded into the view: slot 3 has its eye at x = 3 and a field of view of
    // 0.3. The test object owns the behaviours and hands the blender plain pointers to them.
    gfxCameraBlenderTest()
    {
        for (int32_t slot : {2, 3, 5, 10})
        {
            fixed[slot] = std::make_unique<gfxCameraTest_Fixed>(slot, maVector3D(float(slot), 0.0f, 0.0f), 0.1f * float(slot));
            blender.SetSlot(slot, fixed[slot].get());
        }
    }
    // Only slots 2, 3, 5 and 10 hold a behaviour; with another number this would dereference a
    // null pointer.
    gfxCameraTest_Fixed& At(int32_t slot) { return *fixed[slot]; }

    gfxCameraManipulatorBlender blender;
    std::unique_ptr<gfxCameraTest_Fixed> fixed[gfxCamera_SlotCount];
};

// The expected values follow from these formulas: type 0 is 1 - (1 - t)^2, type 1 is 1 - (1 -
// t)^3, types 2 and 3 are t^2 and t^3, type 4 is 2t^2 up to the middle and mirrored after it, type
// 5 is t and type 6 is 3t^2 - 2t^3. Type 6 at 0.25 gives 0.1875 - 0.03125 = 0.15625. The numbers 7
// and -1 give the same curve as 6.
TEST(gfxCameraBlendCurves, TheSevenCurvesAndTheDefault)
{
    struct Case
    {
        int32_t type;
        float t;
        float expected;
    };
    const Case cases[] = {
        {0, 0.25f, 0.4375f}, {0, 1.0f, 1.0f},      {1, 0.5f, 0.875f},    {1, 0.0f, 0.0f},     {2, 0.5f, 0.25f},
        {3, 0.5f, 0.125f},   {4, 0.25f, 0.125f},   {4, 0.75f, 0.875f},   {4, 0.5f, 0.5f},     {5, 0.25f, 0.25f},
        {6, 0.25f, 0.15625f}, {6, 0.5f, 0.5f},     {7, 0.25f, 0.15625f}, {-1, 0.75f, 0.84375f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(gfxCamera_BlendCurve(c.type, c.t), c.expected) << "type " << c.type << " t " << c.t;
}

TEST_F(gfxCameraBlenderTest, AnImmediateSwitchDeactivatesAndActivatesInOneFrame)
{
    // The arguments are the slot, the blend time in seconds and the curve. A time of 0 gives the
    // slot its full weight inside the call, so the checks below need no UpdateWeights.
    blender.ActivateSlot(2, 0.0f, 6);
    EXPECT_EQ(At(2).activations, 1);
    blender.ActivateSlot(3, 0.0f, 6);
    EXPECT_EQ(At(2).deactivations, 1);
    EXPECT_EQ(At(3).activations, 1);
    // The old slot must drop to 0 in the same call in which the new one gets 1; otherwise both
    // views would be mixed for a frame.
    EXPECT_EQ(At(2).GetWeight(), 0.0f);
    EXPECT_EQ(At(3).GetWeight(), 1.0f);
    EXPECT_FALSE(At(3).IsBlending());
    EXPECT_EQ(blender.GetDominantSlot(), 3);
}

TEST_F(gfxCameraBlenderTest, ATimedSwitchFollowsTheCurveAndDeactivatesTheOldSlotAtTheEnd)
{
    blender.ActivateSlot(2, 0.0f, 6);
    blender.ActivateSlot(3, 1.0f, 5);
    EXPECT_EQ(blender.GetBlendType(), 5);
    // Curve 5 is linear, so after a quarter of the one-second blend the new slot has 0.25 and the
    // old one the remaining 0.75. The two always add up to 1 here, which keeps the mixed eye
    // between the two views.
    blender.UpdateWeights(0.25f);
    EXPECT_FLOAT_EQ(At(2).GetWeight(), 0.75f);
    EXPECT_FLOAT_EQ(At(3).GetWeight(), 0.25f);
    // The old behaviour still feeds the mix while its weight is above 0, so it is told to
    // deactivate only when the blend has run out.
    EXPECT_EQ(At(2).deactivations, 0);
    // The elapsed time reaches exactly 1.0, the blend's length, and that already counts as the
    // end.
    blender.UpdateWeights(0.75f);
    EXPECT_EQ(At(2).GetWeight(), 0.0f);
    EXPECT_EQ(At(3).GetWeight(), 1.0f);
    EXPECT_EQ(At(2).deactivations, 1);
    EXPECT_FALSE(At(2).IsBlending());
}

TEST_F(gfxCameraBlenderTest, AnEmptySlotChangesNothingNotEvenTheCurve)
{
    blender.ActivateSlot(2, 0.0f, 3);
    // Slot 7 holds nothing. Had the blender taken the request, slot 2 would fade out with no view
    // to replace it, so the call is dropped before it stores even the curve, and curve 3 from the
    // call before stays.
    blender.ActivateSlot(7, 1.0f, 5);
    EXPECT_EQ(blender.GetBlendType(), 3);
    EXPECT_EQ(At(2).GetWeight(), 1.0f);
    EXPECT_FALSE(At(2).IsBlending());
}

TEST_F(gfxCameraBlenderTest, ReactivatingTheShownSlotDoesNotBlendItButActivatesItAgain)
{
    blender.ActivateSlot(2, 0.0f, 6);
    blender.ActivateSlot(3, 1.0f, 5);
    blender.UpdateWeights(1.0f);
    // Slot 3 already has the full weight. A fresh blend would start it at 0 and make the view
    // jump, so the time of 0.5 is ignored, yet Activate runs a second time so that the behaviour
    // can start anew.
    blender.ActivateSlot(3, 0.5f, 5);
    EXPECT_FALSE(At(3).IsBlending());
    EXPECT_EQ(At(3).activations, 2);
    EXPECT_EQ(At(3).GetWeight(), 1.0f);
}

TEST_F(gfxCameraBlenderTest, TheDominantSlotIsTheHeaviestAndTheLowerOnTies)
{
    // With all weights at 0 there is no dominant slot and the answer is gfxCamera_NoSlot, which
    // callers must tell apart from a real slot number.
    EXPECT_EQ(blender.GetDominantSlot(), gfxCamera_NoSlot);
    // The higher slot gets its weight first, so the result of 3 shows that a tie is settled by the
    // slot number and not by which weight was set earlier.
    At(5).SetWeight(0.5f);
    At(3).SetWeight(0.5f);
    EXPECT_EQ(blender.GetDominantSlot(), 3);
    At(10).SetWeight(0.6f);
    EXPECT_EQ(blender.GetDominantSlot(), 10);
}

TEST_F(gfxCameraBlenderTest, TheDefaultMixWeighsEachBehaviourAndLeavesTheCameraWithoutWeights)
{
    slCameraContext context(slCameraContextForm_LookAt);
    // An eye at z = -5 and a field of view of 0.7 match none of the fixed behaviours, so any
    // change made by an update without weights would be seen.
    gfxCamera_WriteLookAt(&context, {maVector3D(0.0f, 0.0f, 1.0f), maVector3D(0.0f, 0.0f, -5.0f), maVector3D(0.0f, 1.0f, 0.0f)});
    context.fieldOfView = 0.7f;
    // No weight: the camera stays as it was.
    blender.Update(nullptr, 0.1f, &context);
    EXPECT_EQ(gfxCamera_ReadLookAt(context).eye.z, -5.0f);
    EXPECT_EQ(At(2).updates, 0);

    // The weights add up to 1, so the eye lands at 0.25 x 2 + 0.75 x 3 = 2.75 and the field of
    // view at 0.05 + 0.225 = 0.275. The values that were in the context before do not enter the
    // sum.
    At(2).SetWeight(0.25f);
    At(3).SetWeight(0.75f);
    // Updated at weight 0 but adding nothing.
    At(5).alwaysUpdated = true;
    // Slot 5 is updated this time, but its eye at x = 5 has weight 0. Were it mixed in, or left
    // behind as the last view written, the sums below would be off.
    blender.Update(nullptr, 0.1f, &context);
    EXPECT_EQ(At(5).updates, 1);
    const gfxCameraLookAt mixed = gfxCamera_ReadLookAt(context);
    EXPECT_FLOAT_EQ(mixed.eye.x, 0.25f * 2.0f + 0.75f * 3.0f);
    EXPECT_FLOAT_EQ(context.fieldOfView, 0.25f * 0.2f + 0.75f * 0.3f);
}

TEST_F(gfxCameraBlenderTest, TheLookToTargetBlendMatchesExactlySlotsTwoAndTen)
{
    const gfxLookToTargetBlend blend;
    struct Case
    {
        std::vector<int32_t> slots;
        bool matches;
    };
    // The order of the active slots does not matter, but the set must be exactly 2 and 10: one
    // missing or one too many and the special blend steps aside.
    const Case cases[] = {{{2, 10}, true}, {{10, 2}, true}, {{2}, false}, {{2, 10, 3}, false}, {{2, 3}, false}, {{}, false}};
    for (const Case& c : cases)
    {
        std::vector<gfxWeightedCameraManipulator*> active;
        for (int32_t slot : c.slots)
            active.push_back(fixed[slot].get());
        EXPECT_EQ(blend.Matches(active), c.matches) << c.slots.size();
    }
    // With a third slot active the blender mixes by weight.
    blender.AddCustomBlend(const_cast<gfxLookToTargetBlend*>(&blend));
    std::vector<gfxWeightedCameraManipulator*> three = {fixed[2].get(), fixed[3].get(), fixed[10].get()};
    EXPECT_EQ(blender.FindCustomBlend(three), nullptr);
    std::vector<gfxWeightedCameraManipulator*> two = {fixed[2].get(), fixed[10].get()};
    EXPECT_EQ(blender.FindCustomBlend(two), &blend);
}

// ---- The system on a camera with a viewport ----

class gfxCameraSystemTest : public ::testing::Test
{
protected:
    // The order counts. The camera needs its viewport before the updates can read a matrix from
    // it, and gfxCamera_Startup must find a camera already there, since it makes one of its own
    // when there is none.
    void SetUp() override
    {
        viewport = pmViewport_Create();
        // The first value is 45 degrees in radians.
        const float settings[4] = {0.7853982f, 1.5f, 1.0f, 8000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(viewport);
        gfxCamera_ResetBlends();
        gfxCamera_Startup();
        // The message list is a single shared instance, so it is made only if nothing has made it
        // already. TearDown destroys it, which keeps reports of one test out of the next.
        if (dsDebugMessage::GetInstance() == nullptr)
            dsDebugMessage::CreateInstance();
    }
    // Takes things down in the reverse order: the camera system first, while its camera still
    // exists, then the camera, and the viewport last because the camera refers to it until then.
    void TearDown() override
    {
        gfxCamera_Shutdown();
        gfxCamera_ResetBlends();
        slCamera_DestroyAll();
        pmViewport_Destroy(viewport);
        dsDebugMessage::DestroyInstance();
    }
    // The newest on-screen report line.
    static std::string LastReport()
    {
        // Calling back() on an empty list is not allowed, so without a report the answer is an
        // empty string and the comparison in the test fails with a readable message.
        const auto& messages = dsDebugMessage::GetInstance()->GetMessages();
        return messages.empty() ? std::string() : std::string(messages.back().c_str());
    }
    // Writes the position into axis 3 of the viewport's camera matrix. gfxCamera_Update takes the
    // camera's place from there, so a test calls this before each update whose velocity it checks.
    void PlaceCamera(const maVector3D& position)
    {
        maMatrix4x4 m = maMatrix4x4_Identity;
        maMatrix4x4_SetAxis(&m, 3, position, 1.0f);
        pmViewport_SetCameraMatrix(viewport, m);
    }

    pmViewport* viewport = nullptr;
    // A development run: on-screen reports are made.
    twScopedEnvironment environment{{"tests", "-serve"}, false};
};

TEST_F(gfxCameraSystemTest, StartUpMakesTheMainChainInItsOrder)
{
    ASSERT_TRUE(gfxCamera_IsMainChainActive());
    // The cast relies on the check above: only while the main chain is active is the camera's
    // stream known to be this type.
    const auto* chain = static_cast<const slCameraManipulatorStream*>(slCamera_Get(0)->GetManipulatorStream());
    // The chain has five stages and the lines below fix the identity of the first four; the fifth
    // is only counted. The blender has to stand in front, since its mix is the view that the
    // stages after it alter.
    ASSERT_EQ(chain->GetCount(), 5u);
    EXPECT_EQ(chain->Get(0), gfxCamera_GetBlender());
    EXPECT_EQ(chain->Get(0)->GetType()->name, std::string("gfxCameraManipulatorBlender"));
    EXPECT_EQ(chain->Get(1), gfxCamera_GetShakeManipulator());
    EXPECT_EQ(chain->Get(2), gfxCamera_GetHandyCamManipulator());
    EXPECT_EQ(chain->Get(3), gfxCamera_GetFOVManipulator());
    // Every slot holds its behaviour under its own number.
    for (int32_t slot = 0; slot < gfxCamera_SlotCount; ++slot)
        EXPECT_EQ(gfxCamera_GetManipulator(slot)->GetSlot(), slot);
    // The slot count itself is one past the last slot, and asking for it gives null instead of
    // reading beyond the table.
    EXPECT_EQ(gfxCamera_GetManipulator(gfxCamera_SlotCount), nullptr);
    // Startup fills the slots but gives none of them weight, so no view is dominant until
    // something is blended to.
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), gfxCamera_NoManipulator);
}

TEST_F(gfxCameraSystemTest, WithoutACameraStartUpMakesOneOfFortyFiveDegrees)
{
    // The system is shut down before its camera goes and then started with none left, which is the
    // case where it must create a camera itself.
    gfxCamera_Shutdown();
    slCamera_DestroyAll();
    gfxCamera_Startup();
    ASSERT_EQ(slCamera_GetCount(), 1);
    const slCamera* camera = slCamera_Get(0);
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 45.0f * 0.017453292f);
    EXPECT_EQ(camera->GetNearPlane(), 1.0f);
    EXPECT_EQ(camera->GetFarPlane(), 8000.0f);
    const uint32_t width = pmRenderControl_GetRequestedWidth();
    const uint32_t height = pmRenderControl_GetRequestedHeight();
    // The aspect ratio comes from the requested window size. A height of 0 is taken as 1, so the
    // division has a result even when no size was asked for.
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), float(width) / float(height != 0 ? height : 1));
    // The fixture's viewport is put on the new camera, as SetUp did for the one destroyed above.
    slCamera_Get(0)->SetViewport(viewport);
}

TEST_F(gfxCameraSystemTest, ACutGivesOneFrameOfZeroVelocity)
{
    PlaceCamera(maVector3D(0.0f, 0.0f, 0.0f));
    // This first update only gives the system a position to measure from. The next one sees 10
    // units in 0.5 seconds and reports 20 units a second.
    gfxCamera_Update(0.5f);
    PlaceCamera(maVector3D(10.0f, 0.0f, 0.0f));
    gfxCamera_Update(0.5f);
    EXPECT_FLOAT_EQ(gfxCamera_GetVelocity().x, 20.0f);
    // Without the notice the jump from 10 to 100 would read as 180 units a second. The new
    // position is still recorded in the cut frame, so the following step of 5 units in 0.5 seconds
    // gives 10.
    gfxCamera_NotifyCut();
    PlaceCamera(maVector3D(100.0f, 0.0f, 0.0f));
    gfxCamera_Update(0.5f);
    EXPECT_EQ(gfxCamera_GetVelocity().x, 0.0f);
    PlaceCamera(maVector3D(105.0f, 0.0f, 0.0f));
    gfxCamera_Update(0.5f);
    EXPECT_FLOAT_EQ(gfxCamera_GetVelocity().x, 10.0f);
    // A frame without time has no velocity either.
    PlaceCamera(maVector3D(200.0f, 0.0f, 0.0f));
    // The camera moved 95 units in no time; dividing by the frame time would give no finite speed,
    // so the velocity is 0.
    gfxCamera_Update(0.0f);
    EXPECT_EQ(gfxCamera_GetVelocity().x, 0.0f);
}

TEST_F(gfxCameraSystemTest, PausedTheBlendsStandStillButThePeriodicShakeClockRuns)
{
    // Slot 3 is shown at once, then slot 5 starts a linear one-second blend, so its weight equals
    // the unpaused seconds that have passed.
    gfxCamera_BlendToManipulator(3, 0.0f, 6);
    gfxCamera_BlendToManipulator(5, 1.0f, 5);
    // The clock is read first and compared as a difference, so the test does not depend on where
    // it stood after startup.
    const float clock = gfxCamera_GetPeriodicShake().clock;
    gfxCamera_Update(0.25f, true);
    EXPECT_EQ(gfxCamera_GetManipulatorWeight(5), 0.0f);
    EXPECT_FLOAT_EQ(gfxCamera_GetPeriodicShake().clock, clock + 0.25f);
    // Only this quarter second counts: the weight is 0.25 and not 0.5, so the time spent paused is
    // not made up afterwards.
    gfxCamera_Update(0.25f, false);
    EXPECT_FLOAT_EQ(gfxCamera_GetManipulatorWeight(5), 0.25f);
}

TEST_F(gfxCameraSystemTest, APeriodicShakeKicksForItsDurationOnly)
{
    // Each range has equal ends, so the random choice inside it has one possible result and the
    // layer's amplitudes can be foretold: 1 along x and 2 along y.
    gfxCamera_SetPeriodicShakePositionRange(1.0f, 1.0f, 2.0f, 2.0f);
    gfxCamera_SetPeriodicShakeTargetRange(0.5f, 0.5f, 0.5f, 0.5f);
    gfxCamera_SetPeriodicShakeInterval(10.0f, 10.0f);
    gfxCamera_StartPeriodicShake(2.0f);
    // The first update after the start kicks straight away and adds one layer. The countdown is
    // then set to the whole interval, 10, without taking this frame's 0.1 off.
    gfxCamera_Update(0.1f);
    const gfxShakeCameraManipulator* shake = gfxCamera_GetShakeManipulator();
    ASSERT_EQ(shake->GetLayerCount(), 1);
    EXPECT_FLOAT_EQ(shake->GetLayer(0).amplitudes[0], 1.0f);
    EXPECT_FLOAT_EQ(shake->GetLayer(0).amplitudes[1], 2.0f);
    EXPECT_EQ(shake->GetLayer(0).amplitudes[2], 0.0f);
    EXPECT_FLOAT_EQ(gfxCamera_GetPeriodicShake().countdown, 10.0f);
    // A new interval kicks at once, however long the countdown was.
    gfxCamera_SetPeriodicShakeInterval(10.0f, 10.0f);
    // Had the old countdown simply gone on it would read 9.9 here. The value of 10 shows that
    // setting the interval made a kick due and that the kick began a new wait.
    gfxCamera_Update(0.1f);
    EXPECT_FLOAT_EQ(gfxCamera_GetPeriodicShake().countdown, 10.0f);
    // Two seconds after the start, by the shake's own clock, it stops.
    for (int32_t i = 0; i < 20; ++i)
        gfxCamera_Update(0.1f);
    EXPECT_EQ(gfxCamera_GetPeriodicShake().duration, -1.0f);
    // The end of the periodic shake only stops new kicks, while layers already added ring on until
    // they fade. StopShake removes them at once, and with the duration at -1 even an interval of 0
    // brings no new one.
    gfxCamera_StopShake();
    EXPECT_EQ(shake->GetLayerCount(), 0);
    gfxCamera_SetPeriodicShakeInterval(0.0f, 0.0f);
    gfxCamera_Update(0.1f);
    EXPECT_EQ(shake->GetLayerCount(), 0);
}

TEST_F(gfxCameraSystemTest, ShakeRecordsApplyOnlyWhileEnabled)
{
    gfxCameraShakeSettings settings;
    settings.Duration = 0.4f;
    settings.MinPosX = -1.0f;
    settings.MaxTargetY = 2.0f;
    settings.MaxFreq = 0.2f;
    // With the settings disabled Apply must leave the shared shake alone, so the duration keeps
    // the 0 it has after startup.
    gfxCamera_DisablePeriodicShakeSettings();
    settings.Apply();
    EXPECT_EQ(gfxCamera_GetPeriodicShake().duration, 0.0f);
    gfxCamera_EnablePeriodicShakeSettings();
    // Lets the shake's clock run for 0.3 seconds, so that the start time checked below differs
    // from 0 and must have been copied from the clock.
    gfxCamera_Update(0.3f);
    settings.Apply();
    const gfxPeriodicCameraShake& periodic = gfxCamera_GetPeriodicShake();
    EXPECT_EQ(periodic.duration, 0.4f);
    EXPECT_EQ(periodic.positionMinX, -1.0f);
    EXPECT_EQ(periodic.targetMaxY, 2.0f);
    EXPECT_EQ(periodic.intervalMax, 0.2f);
    // A countdown below 0 means that the first kick is due at the next update instead of after an
    // interval.
    EXPECT_EQ(periodic.countdown, -1.0f);
    EXPECT_EQ(periodic.startTime, periodic.clock);
}

TEST_F(gfxCameraSystemTest, ScriptSlotsOutsideTheBlenderAreReportedAndIgnored)
{
    // A valid slot is shown first, so the last check can tell that the rejected calls left it
    // dominant.
    gfxCamera_BlendToManipulator(2, 0.0f, 6);
    // The values cover one below the range, the first one past its end and one far outside. A slot
    // inside 0-22 would reach the blender and make no such report.
    for (int32_t slot : {-1, 23, 99})
    {
        gfxCamera_BlendToManipulator(slot, 0.0f, 6);
        EXPECT_EQ(LastReport(), "<script> gfxCamera: camera slot " + std::to_string(slot) + " is outside 0-22\n\n");
    }
    EXPECT_EQ(gfxCamera_GetDominantManipulator(), 2);
}

TEST_F(gfxCameraSystemTest, AMissingHandHeldModeIsReportedOnTheScriptChannel)
{
    // The type manager needs its object manager, and its types must be resolved, before records
    // can be found by type. Both managers are shared by the whole test program, hence the Clear
    // before and after.
    dbTypeManager::Instance()->SetObjectManager(dbObjectManager::Instance());
    dbTypeManager::Instance()->ResolveAll();
    dbObjectManager::Instance()->Clear();
    // The folder must exist for this case. Without it the search answers any name with a built-in
    // mode, and only in an existing folder does an unknown name count as missing.
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/camera/handycammodes");
    gfxCamera_SetHandyCamMode("Wobbly");
    EXPECT_EQ(LastReport(), "<script> Camera_SetHandyCamMode(Wobbly) - mode not found\n\n");
    // The failed call selects nothing, and as no mode was set before, the name is empty rather
    // than "Wobbly".
    EXPECT_STREQ(gfxCamera_GetHandyCamModeName(), "");
    dbObjectManager::Instance()->Clear();
}

// ---- Shake layers ----

gfxShakeLayerSettings gfxCameraTest_Preset(float limit, float period)
{
    // Starts from the basic settings and changes only the limit and the first axis's period.
    // Layers are told apart by their settings, so a different period is enough to get a layer of
    // its own.
    gfxShakeLayerSettings settings = gfxShakeLayerSettings_Basic;
    settings.limit = limit;
    settings.periods[0] = period;
    return settings;
}

TEST(gfxShakeLayers, EqualSettingsPileUpToTheLimitAndANinthPresetIsDropped)
{
    gfxShakeCameraManipulator shake;
    const gfxShakeLayerSettings preset = gfxCameraTest_Preset(20.0f, 0.17f);
    shake.AddShake(maVector3D(15.0f, 0.0f, 0.0f), maVector3D(0.0f, -15.0f, 0.0f), preset);
    // The second shake has equal settings and joins the first layer. The sum of 15 + 15 = 30 is
    // cut to the limit of 20, and on the negative side -30 becomes -20. Amplitudes 0 to 2 belong
    // to the position and 3 to 5 to the target, so the target's y is number 4.
    shake.AddShake(maVector3D(15.0f, 0.0f, 0.0f), maVector3D(0.0f, -15.0f, 0.0f), preset);
    ASSERT_EQ(shake.GetLayerCount(), 1);
    EXPECT_EQ(shake.GetLayer(0).amplitudes[0], 20.0f);
    EXPECT_EQ(shake.GetLayer(0).amplitudes[4], -20.0f);
    // Fills the other seven layers. The periods run from 0.21 to 0.27, all different from each
    // other and from 0.17, so none of these shakes joins an existing layer.
    for (int32_t i = 1; i < gfxShakeCameraManipulator::MaxLayers; ++i)
        shake.AddShake(maVector3D(1.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), gfxCameraTest_Preset(20.0f, 0.2f + 0.01f * float(i)));
    ASSERT_EQ(shake.GetLayerCount(), 8);
    twLogCapture capture;
    // A period of 0.9 matches no layer and all eight are taken, so the shake is dropped with a
    // warning and the running layers stay.
    shake.AddShake(maVector3D(1.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), gfxCameraTest_Preset(20.0f, 0.9f));
    EXPECT_EQ(shake.GetLayerCount(), 8);
    EXPECT_THAT(capture.Text(), HasSubstr("gfxShakeCameraManipulator::AddShake -- WARNING -- out of camera shake layers, "
                                          "camera shake not being applied!"));
}

TEST(gfxShakeLayers, FadedLayersGoAndTheLastTakesTheirPlace)
{
    gfxShakeCameraManipulator shake;
    // This amplitude is small enough to count as faded at the first update, while the other two
    // are far above that.
    shake.AddShake(maVector3D(0.005f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), gfxCameraTest_Preset(20.0f, 0.3f));
    shake.AddShake(maVector3D(5.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), gfxCameraTest_Preset(20.0f, 0.4f));
    shake.AddShake(maVector3D(6.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), gfxCameraTest_Preset(20.0f, 0.5f));
    slCameraContext context(slCameraContextForm_LookAt);
    gfxCamera_WriteLookAt(&context, {maVector3D(0.0f, 0.0f, 1.0f), maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.0f)});
    context.fieldOfView = 50.0f * 0.017453292f;
    shake.Update(nullptr, 0.01f, &context);
    ASSERT_EQ(shake.GetLayerCount(), 2);
    // The layer with period 0.5 was last and has moved into the freed first place, while 0.4 kept
    // its own. A layer's index is therefore not a lasting handle, and a loop that removes layers
    // has to look at the same index again.
    EXPECT_EQ(shake.GetLayer(0).settings.periods[0], 0.5f);
    EXPECT_EQ(shake.GetLayer(1).settings.periods[0], 0.4f);
    // The decay applies once per update.
    EXPECT_FLOAT_EQ(shake.GetLayer(1).amplitudes[0], 5.0f * 0.93f);
    // The eye moved by the layers' position offsets, the field of view did not change.
    EXPECT_NE(gfxCamera_ReadLookAt(context).eye.x, 0.0f);
    EXPECT_FLOAT_EQ(context.fieldOfView, 50.0f * 0.017453292f);
}

TEST(gfxShakeLayers, AnAxisWithoutAPositivePeriodDoesNotOscillate)
{
    for (float period : {0.0f, -1.0f})
    {
        gfxShakeCameraManipulator shake;
        gfxShakeLayerSettings settings = gfxCameraTest_Preset(20.0f, period);
        // A decay of 1 keeps the amplitude at its full 5, so an eye that stays put can only come
        // from the missing oscillation and not from a layer that faded.
        settings.decay = 1.0f;
        shake.AddShake(maVector3D(5.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 0.0f), settings);
        slCameraContext context(slCameraContextForm_LookAt);
        gfxCamera_WriteLookAt(&context, {maVector3D(0.0f, 0.0f, 1.0f), maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 1.0f, 0.0f)});
        context.fieldOfView = 50.0f * 0.017453292f;
        shake.Update(nullptr, 0.05f, &context);
        // With no positive period the phase stays at 0 and the layer adds no offset along that
        // axis, however strong it is. The same holds for 0 and for a negative period.
        EXPECT_EQ(gfxCamera_ReadLookAt(context).eye.x, 0.0f) << period;
        EXPECT_EQ(shake.GetLayer(0).phases[0], 0.0f) << period;
    }
}

// ---- Field of view and terrain clearance ----

TEST(gfxFieldOfViewStage, TimedChangesFollowTheirCurveAndHoldTheEndValue)
{
    gfxFOVCameraManipulator fov;
    slCameraContext context(slCameraContextForm_Matrix);
    context.fieldOfView = 1.0f;
    // Before Start the stage passes the context through, so the field of view set by the earlier
    // stages survives.
    fov.Update(nullptr, 0.5f, &context);
    EXPECT_EQ(context.fieldOfView, 1.0f); // inactive: unchanged

    struct Case
    {
        float from, to, duration;
        int32_t curve;
        int32_t updates;
        float expectedDegrees;
    };
    // The first update after Start shows the start value and counts as time 0, so n updates reach
    // (n - 1) x 0.5 seconds. Two updates of a two-second change are thus a quarter of the way: 30
    // + 20 x 0.25 = 35 on the linear curve and 30 + 20 x 0.4375 = 38.75 on curve 3. These curve
    // numbers are not those of gfxCamera_BlendCurve, where 0 is not linear.
    const Case cases[] = {
        {30.0f, 50.0f, 2.0f, 0, 2, 35.0f},  // linear at 0.5 s
        {30.0f, 50.0f, 2.0f, 2, 3, 35.0f},  // t^2 at 1 s
        {30.0f, 50.0f, 2.0f, 3, 2, 38.75f}, // 2t - t^2 at 0.5 s
        {30.0f, 50.0f, 2.0f, 4, 2, 32.5f},  // ease in-out at 0.5 s
        {60.0f, 60.0f, 0.1f, 5, 1, 60.0f},  // the fixed value at once
        {30.0f, 50.0f, 2.0f, 0, 6, 50.0f},  // past the end: the end value
    };
    for (const Case& c : cases)
    {
        // The same stage is used for all rows, so Start must also discard the time and the end
        // value left by the row before. The angles go in as radians.
        fov.Start(c.from * 0.017453292f, c.to * 0.017453292f, c.duration, c.curve);
        for (int32_t i = 0; i < c.updates; ++i)
            fov.Update(nullptr, 0.5f, &context);
        EXPECT_NEAR(context.fieldOfView / 0.017453292f, c.expectedDegrees, 1e-3f) << "curve " << c.curve;
    }
    // A finished change stays active, because the end value has to be written again each frame
    // over what the earlier stages put there. The duration of -1 marks it as finished, and only
    // Reset lets the incoming value through again.
    EXPECT_TRUE(fov.IsActive());
    EXPECT_EQ(fov.GetDuration(), -1.0f);
    fov.Reset();
    EXPECT_FALSE(fov.IsActive());
}

TEST(gfxTerrainStage, ACameraAtOrBelowTheFloorIsLiftedToIt)
{
    // The terrain stage asks the physics scene for the ground, so the shared manager has to exist
    // before the first Update and is destroyed at the end of the test.
    twPhysicsSceneManager::CreateInstance();
    gfxTerrainCollisionCameraManipulator terrain;
    // No terrain: the ground is at 0, the floor 1.25 above it.
    const struct
    {
        float height;
        float expected;
    } cases[] = {{-3.0f, 1.25f}, {1.25f, 1.25f}, {1.3f, 1.3f}, {500.0f, 500.0f}};
    // The heights lie below the floor, exactly on it, just above it and far above it. Only the
    // first is moved; a stage that set the height instead of limiting it from below would fail the
    // last two.
    for (const auto& c : cases)
    {
        slCameraContext context(slCameraContextForm_Matrix);
        slCameraFrame frame{maMatrix4x4_Identity, 1.0f};
        maMatrix4x4_SetAxis(&frame.matrix, 3, maVector3D(4.0f, c.height, 9.0f), 1.0f);
        context.SetMatrix(frame, true);
        terrain.Update(nullptr, 0.1f, &context);
        slCameraFrame out;
        context.GetMatrix(&out);
        EXPECT_FLOAT_EQ(maMatrix4x4_GetAxis(out.matrix, 3).y, c.expected) << c.height;
        // The lift is straight up: the camera keeps its x.
        EXPECT_EQ(maMatrix4x4_GetAxis(out.matrix, 3).x, 4.0f);
    }
    twPhysicsSceneManager::DestroyInstance();
}

// ---- Hand-held camera ----

class gfxHandyCamTest : public tdbFixture
{
protected:
    gfxHandyCamMode* AddMode(const char* name)
    {
        // Makes the mode folder on first use. From then on the search looks for real records and
        // no longer gives out its built-in mode.
        return Make<gfxHandyCamMode>(root->CreateFolderPath("global/camera/handycammodes"), name);
    }
};

TEST_F(gfxHandyCamTest, ModesAreFoundByNameAndOnePreviousModeIsKept)
{
    gfxHandyCamManipulator camera;
    {
        twLogCapture capture;
        // No folder exists yet, so the search logs a message and answers with a built-in mode that
        // has no drifts. It gives the same object for any name, which is why "Other" returns the
        // same pointer.
        const gfxHandyCamMode* fallback = gfxHandyCamManipulator_FindMode("Default");
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->TranslationalComponents, 0u);
        EXPECT_EQ(gfxHandyCamManipulator_FindMode("Other"), fallback);
        EXPECT_THAT(capture.Text(), HasSubstr("A handycammodes database component could not be found."));
    }
    gfxHandyCamMode* standard = AddMode("Default");
    gfxHandyCamMode* ace = AddMode("AceKill");
    EXPECT_EQ(gfxHandyCamManipulator_FindMode("Default"), standard);
    // With the folder in place an unknown name gives null instead of the built-in mode, so a
    // mistyped name can be noticed.
    EXPECT_EQ(gfxHandyCamManipulator_FindMode("Wobbly"), nullptr);
    EXPECT_TRUE(camera.SetModeByName("Default"));
    // SetMode returns the mode it replaced and also keeps it as the previous one for PopMode.
    EXPECT_EQ(camera.SetMode(ace), standard);
    // A failed change by name leaves both the current and the previous mode alone; the PopMode
    // below still goes back to "Default".
    EXPECT_FALSE(camera.SetModeByName("Wobbly"));
    EXPECT_EQ(camera.GetMode(), ace);
    camera.PopMode();
    EXPECT_EQ(camera.GetMode(), standard);
    // The previous mode stays: popping again selects it again.
    camera.PopMode();
    EXPECT_EQ(camera.GetMode(), standard);
    // Two sets in a row lose the first previous mode.
    camera.SetMode(ace);
    // The store for the previous mode is one deep: "AceKill" takes the place of "Default" in it,
    // so a script that sets two modes in a row cannot return to the first with PopMode.
    camera.SetMode(standard);
    EXPECT_EQ(camera.GetPreviousMode(), ace);
}

TEST_F(gfxHandyCamTest, TheCombatFactorFallsHoldsThenRises)
{
    gfxHandyCamMode* mode = AddMode("Combat");
    mode->DisableDuringCombat = true;
    mode->RampDownForCombatDuration = 2.0f;
    mode->RampUpAfterCombatDelay = 1.0f;
    mode->RampUpAfterCombatDuration = 4.0f;
    gfxHandyCamManipulator camera;
    camera.SetMode(mode);
    // A quarter of a second divided by these durations is exact in binary, so the steps add up
    // without rounding: 8 steps make the 2 seconds down, 4 the delay and 16 the way up.
    const float dt = 0.25f;
    // Down within two seconds.
    for (int32_t i = 0; i < 8; ++i)
        camera.UpdateCombatFactor(dt, true);
    EXPECT_NEAR(camera.GetCombatFactor(), 0.0f, 1e-6f);
    // Held at 0 through the delay after the enemy leaves.
    for (int32_t i = 0; i < 4; ++i)
    {
        camera.UpdateCombatFactor(dt, false);
        EXPECT_EQ(camera.GetCombatFactor(), 0.0f) << i;
    }
    // The delay is used up, so two more steps are enough to lift the factor off 0.
    camera.UpdateCombatFactor(dt, false);
    camera.UpdateCombatFactor(dt, false);
    EXPECT_GT(camera.GetCombatFactor(), 0.0f);
    // Up within four seconds.
    for (int32_t i = 0; i < 15; ++i)
        camera.UpdateCombatFactor(dt, false);
    EXPECT_NEAR(camera.GetCombatFactor(), 1.0f, 1e-6f);
    // Without the flag the factor is 1 at once.
    mode->DisableDuringCombat = false;
    // The enemy is reported as near, yet the factor is 1 at once: the flag is looked at before the
    // ramp, and turning it off does not start a slow return.
    camera.UpdateCombatFactor(dt, true);
    EXPECT_EQ(camera.GetCombatFactor(), 1.0f);
}

TEST_F(gfxHandyCamTest, ADriftGoesOutAndComesBackSmoothly)
{
    gfxHandyCamComponent component;
    // State 1 is the way out to the peak, 2 the way back and 0 a drift at rest. Setting the fields
    // by hand leaves out the random roll, so the path can be worked out.
    component.state = 1;
    component.timeOut = 1.0f;
    component.timeBack = 2.0f;
    component.peak[0] = 4.0f;
    component.peak[1] = -2.0f;
    float u = 0.0f, v = 0.0f;
    // Half of the one second out gives half of the peak on both axes, 2 of 4 and -1 of -2, since
    // the smooth curve passes through its middle there.
    component.Advance(0.5f, &u, &v);
    EXPECT_FLOAT_EQ(u, 2.0f);
    EXPECT_FLOAT_EQ(v, -1.0f);
    component.Advance(0.5f, &u, &v);
    EXPECT_FLOAT_EQ(u, 4.0f);
    // Past the peak: coming back, the rest of the step counted.
    component.Advance(1.0f, &u, &v);
    EXPECT_EQ(component.state, 2);
    EXPECT_FLOAT_EQ(u, 2.0f);
    // The way back has now lasted 1.0 + 1.5 = 2.5 seconds of its 2, so the drift comes to rest and
    // gives exactly 0 instead of running past its start.
    component.Advance(1.5f, &u, &v);
    EXPECT_EQ(component.state, 0);
    EXPECT_EQ(u, 0.0f);
}

TEST_F(gfxHandyCamTest, DriftsMoveTheCameraButNotTheSteadyMatrixAndNotWithoutTime)
{
    gfxHandyCamMode* mode = AddMode("Busy");
    // More drifts are asked for than the camera can run, which must end in a single warning and
    // the largest possible number of drifts.
    mode->TranslationalComponents = 20;
    mode->RotationalComponents = 2;
    // Equal ends fix the size of each drift at 0.5, so the camera cannot happen to get drifts of
    // almost no size.
    mode->TranslationalAmplitude = gfxParamRange(0.5f, 0.5f);
    gfxHandyCamManipulator camera;
    camera.SetMode(mode);
    slCameraContext context(slCameraContextForm_Matrix);
    slCameraFrame frame{maMatrix4x4_Identity, 1.0f};
    context.SetMatrix(frame, true);
    twLogCapture capture;
    // The first update rolls the drifts; the later ones move the camera.
    for (int32_t i = 0; i < 3; ++i)
    {
        // The update changes the matrix in the context, so the still frame is put back each time;
        // otherwise the offsets would pile up from one pass to the next.
        context.SetMatrix(frame, true);
        camera.UpdateWithTime(0.1f, &context);
    }
    slCameraFrame moved;
    context.GetMatrix(&moved);
    EXPECT_NE(maMatrix4x4_GetAxis(moved.matrix, 3).x, 0.0f);
    // The steady matrix is the view as it came in, before the drifts were added, and serves as a
    // view free of shaking.
    EXPECT_EQ(maMatrix4x4_GetAxis(camera.GetSteadyMatrix(), 3).x, 0.0f);
    // Twenty components ask for more than twelve: one warning for the mode.
    camera.UpdateWithTime(0.1f, &context);
    const std::string text = capture.Text();
    // The first and the last place of the phrase are the same, so it occurs at most once in four
    // updates. As this would also hold with no warning at all, the next check asks for its
    // presence.
    EXPECT_EQ(text.find("drift components"), text.rfind("drift components"));
    EXPECT_NE(text.find("drift components"), std::string::npos);
    // A frame without time leaves the camera as it came.
    context.SetMatrix(frame, true);
    // The drifts are still out at this moment, so it is the frame time of 0 that makes the update
    // leave the matrix alone, and not a lack of drifts.
    camera.UpdateWithTime(0.0f, &context);
    slCameraFrame still;
    context.GetMatrix(&still);
    EXPECT_EQ(maMatrix4x4_GetAxis(still.matrix, 3).x, 0.0f);
}
} // namespace

// ---- Follow-plane camera ----

namespace
{
float s_gfxCameraTestGround = 0.0f;
// Stands in for the game's ground query. It ignores the position and returns the shared height, so
// a test sets the ground level with a plain assignment.
float gfxCameraTest_Ground(const maVector3D&, float)
{
    return s_gfxCameraTestGround;
}

TEST(gfxFollowPlaneCamera, NameListsPutTheMostSpecificNameLast)
{
    struct Case
    {
        const char* plane;
        int32_t style;
        std::vector<std::string> standard;
    };
    // FindAttributes lets the last matching name win, so the order in these lists is the priority.
    // Styles 2 and 4 ask for the same names. Without a plane the list has no entry for the plane
    // itself, and the suffix is put on an empty name, giving "_CLOSE".
    const Case cases[] = {
        {"Spitfire", 0, {"Default", "Spitfire"}},
        {"Spitfire", 1, {"Default", "Spitfire", "Spitfire_CLOSE"}},
        {"Spitfire", 2, {"Default", "Spitfire", "Default_VERITE", "Spitfire_VERITE"}},
        {"Spitfire", 3, {"Default", "Spitfire", "Spitfire_BOTTOM"}},
        {"Spitfire", 4, {"Default", "Spitfire", "Default_VERITE", "Spitfire_VERITE"}},
        {nullptr, 1, {"Default", "_CLOSE"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> standard, nearGround;
        gfxFollowPlaneCameraManipulator::BuildNameLists(c.plane, c.style, &standard, &nearGround);
        EXPECT_EQ(standard, c.standard) << c.style;
        // The near-ground list is "Default", then the whole standard list, then the two
        // near-ground names. For the Spitfire in style 0 this is Default, Default, Spitfire,
        // Default_NEARGROUND, Spitfire_NEARGROUND. The repeated "Default" does no harm, as a later
        // match wins anyway.
        std::vector<std::string> expected = {"Default"};
        expected.insert(expected.end(), c.standard.begin(), c.standard.end());
        expected.push_back("Default_NEARGROUND");
        expected.push_back(std::string(c.plane != nullptr ? c.plane : "") + "_NEARGROUND");
        EXPECT_EQ(nearGround, expected) << c.style;
    }
}

TEST(gfxFollowPlaneCamera, TheDriftFactorHalvesTheTargetDepthAtTheLeastDriftSpeed)
{
    const struct
    {
        float speed;
        float expected;
    } cases[] = {{0.0f, 0.0f}, {-5.0f, 0.0f}, {80.0f, 0.5f}, {160.0f, 1.0f}, {830.0f, 0.5f}, {1500.0f, 0.0f}, {2000.0f, 0.0f}};
    for (const auto& c : cases)
    {
        // The factor climbs in a straight line from 0 at rest to 1 at the least drift speed, 160,
        // and falls to 0 at the greatest, 1500. At 80 it is 80 / 160 = 0.5, at 830 it is (1500 -
        // 830) / 1340 = 0.5, and outside the range it stays 0.
        const float q = gfxFollowPlaneCameraManipulator::DriftFactor(c.speed, 160.0f, 1500.0f);
        EXPECT_FLOAT_EQ(q, c.expected) << c.speed;
        // The depth factor of the target offset.
        if (c.speed == 160.0f)
        {
            EXPECT_FLOAT_EQ(1.0f - q / 2.0f, 0.5f);
        }
    }
}

TEST(gfxFollowPlaneCamera, TheNearGroundWeightFollowsTheHeightAtABoundedRate)
{
    gfxFollowPlaneCameraManipulator camera;
    const gfxNearGroundSettings settings;
    camera.SetNearGroundSettings(&settings);
    gfxFollowPlaneCameraManipulator::SetGroundHeightFunction(&gfxCameraTest_Ground);
    // The ground lies at 100 and not at 0, so a weight worked out from the plain height instead of
    // the height above ground would fail.
    s_gfxCameraTestGround = 100.0f;
    struct Case
    {
        float height; // above the ground
        float target;
    };
    // The target is 1 up to 50 above the ground and 0 from 500 on, with a straight line between:
    // at 275 it is (500 - 275) / 450 = 0.5.
    const Case cases[] = {{50.0f, 1.0f}, {0.0f, 1.0f}, {275.0f, 0.5f}, {500.0f, 0.0f}, {900.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // With a frame time of 0 the target and the height are worked out anew but the weight does
        // not move, so the rows do not affect each other or the steps below.
        camera.UpdateNearGroundBlendAt(maVector3D(0.0f, 100.0f + c.height, 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(camera.GetNearGroundTarget(), c.target) << c.height;
        EXPECT_FLOAT_EQ(camera.GetHeightAboveGround(), c.height);
    }
    // MinBlendDuration 5: at most 0.2 a second.
    camera.UpdateNearGroundBlendAt(maVector3D(0.0f, 120.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetNearGroundWeight(), 0.2f);
    camera.UpdateNearGroundBlendAt(maVector3D(0.0f, 120.0f, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(camera.GetNearGroundWeight(), 0.2f);
    // A snap jumps.
    camera.UpdateNearGroundBlendAt(maVector3D(0.0f, 120.0f, 0.0f), -1.0f);
    EXPECT_FLOAT_EQ(camera.GetNearGroundWeight(), 1.0f);
    // The ground function is shared by all follow cameras, so it is put back for the tests that
    // run later.
    gfxFollowPlaneCameraManipulator::SetGroundHeightFunction(nullptr);
}

TEST(gfxFollowPlaneCamera, PositionLagOneReachesThePointAtOnceAndZeroNeverMoves)
{
    // Style 0 with lags 1 and 0, and the bottom style (3), which sits on the point whatever the lag.
    const struct
    {
        int32_t style;
        float lag;
        float expectedHeight;
    } cases[] = {{0, 1.0f, 300.0f}, {0, 0.0f, 0.0f}, {3, 0.0f, 300.0f}};
    for (const auto& c : cases)
    {
        // The override is static and replaces the player's chosen style for all follow cameras.
        // The -1 after the loop switches it off again.
        gfxFollowPlaneCameraManipulator::SetStyleOverride(c.style);
        const float lag = c.lag;
        gfxFollowPlaneCameraManipulatorDB set;
        set.OLD.PositionLag = maVector3D(lag, lag, lag);
        gfxFollowPlaneCameraManipulator camera;
        // Both the standard and the near-ground set are the same object, so the near-ground weight
        // cannot change the result.
        camera.SetAttributeSets(&set, &set);
        slCameraContext context(slCameraContextForm_LookAt);
        // The eye starts at the origin. Lag 1 puts it on the point in the first frame and later
        // frames must not push it past, while lag 0 leaves it at 0 through all three.
        for (int32_t frame = 0; frame < 3; ++frame)
        {
            camera.Update(nullptr, 0.1f, &context);
            // Without an entity the camera looks from (0, 300, 0).
            EXPECT_FLOAT_EQ(camera.GetEyePosition().y, c.expectedHeight) << c.style << " " << lag << " frame " << frame;
        }
        EXPECT_FLOAT_EQ(context.fieldOfView, 50.0f * 0.017453292f);
    }
    gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
}

TEST(gfxFollowPlaneCamera, LookingBackMirrorsTheEyeThroughThePlane)
{
    // The eye 20 behind and 3 above a plane at (10, 100, 50), looking ahead past it.
    const gfxCameraLookAt view = {maVector3D(10.0f, 103.0f, 130.0f), maVector3D(10.0f, 103.0f, 30.0f),
                                  maVector3D(0.0f, 1.0f, 0.0f)};
    const gfxCameraLookAt back = gfxFollowPlaneCameraManipulator::MirrorLookBack(view, maVector3D(10.0f, 100.0f, 50.0f));
    // On the view line, as far beyond the plane as the eye was before it, looking at the old eye.
    EXPECT_FLOAT_EQ(back.eye.x, 10.0f);
    EXPECT_FLOAT_EQ(back.eye.y, 103.0f);
    EXPECT_FLOAT_EQ(back.eye.z, 70.0f);
    EXPECT_FLOAT_EQ(back.target.z, 30.0f);
    EXPECT_FLOAT_EQ(back.up.y, 1.0f);
}

TEST(gfxHandyCamSpeed, TheDriftGrowsWithSpeedUpToEightTenthsOfTheReference)
{
    const struct
    {
        float speed;
        float reference;
        float chaseWeight;
        float expected;
    } cases[] = {
        {0.0f, 100.0f, 1.0f, 0.0f},    // standing still in the chase view: no drift
        {40.0f, 100.0f, 1.0f, 0.5f},   // half of 0.8 x the reference
        {80.0f, 100.0f, 1.0f, 1.0f},   // 0.8 x the reference and above: all of it
        {200.0f, 100.0f, 1.0f, 1.0f},
        {0.0f, 100.0f, 0.5f, 0.5f},    // half shown: half the reduction
        {0.0f, 100.0f, 0.0f, 1.0f},    // another camera shown: no reduction
        {0.0f, 0.0f, 1.0f, 1.0f},      // no reference speed known
        {0.0f, -10.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gfxHandyCamManipulator::SpeedFactor(c.speed, c.reference, c.chaseWeight), c.expected)
            << c.speed << " " << c.reference << " " << c.chaseWeight;
}

// The chase camera following a player's aircraft without flight data (the hints' defaults),
// turned a quarter turn to the right (nose along +x) at (0, 100, 0).
class gfxFollowProfessionalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        entity.type = aiEntityType_PlayerAircraft;
        entity.position = maVector3D(0.0f, 100.0f, 0.0f);
        // This is the sine and cosine of 45 degrees: a quaternion holds half the angle, and half a
        // quarter turn is 45 degrees.
        const float h = 0.70710678f;
        entity.orientation = maQuaternion(h, 0.0f, h, 0.0f);
        gfxFollowPlaneCameraManipulator::SetStyleOverride(0);
    }
    // Both overrides are static and outlive the camera under test, so they are cleared here even
    // when a test stops early.
    void TearDown() override
    {
        gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
        gfxFollowPlaneCameraManipulator::SetFlightControlsOverride(-1);
    }

    aiEntity entity;
    gfxFollowPlaneCameraManipulatorDB set;
};

TEST_F(gfxFollowProfessionalTest, OnlyThePlayersAircraftWithFlightControlsTwoIsProfessional)
{
    // The camera keeps a pointer to the entity, so the changes of type in the loop below reach it
    // without a new camera.
    gfxFollowPlaneCameraManipulator camera(&entity);
    const struct
    {
        aiEntityType type;
        int32_t controls;
        bool professional;
    } cases[] = {{aiEntityType_PlayerAircraft, 2, true},
                 {aiEntityType_PlayerAircraft, 0, false},
                 {aiEntityType_PlayerAircraft, 1, false},
                 {aiEntityType_ComplexAIAircraft, 2, false},
                 {aiEntityType_DyingAircraft, 2, false}};
    for (const auto& c : cases)
    {
        entity.type = c.type;
        gfxFollowPlaneCameraManipulator::SetFlightControlsOverride(c.controls);
        EXPECT_EQ(camera.IsProfessionalMode(), c.professional) << int(c.type) << " " << c.controls;
    }
    // Without flight data the player's aircraft has neither hints nor a camera frame of its own.
    entity.type = aiEntityType_PlayerAircraft;
    gfxFollowCameraHints hints;
    // Read answers false for an aircraft without flight data and leaves the defaults in the hints,
    // among them the offset of 20 behind the plane.
    EXPECT_FALSE(hints.Read(&entity));
    EXPECT_FLOAT_EQ(hints.offset.z, -20.0f);
    maMatrix4x4 frame;
    EXPECT_FALSE(camera.GetPlayerPlaneMatrix(&frame));
}

TEST_F(gfxFollowProfessionalTest, TheProfessionalLagWorksInThePlanesAxesAndKeepsTheLookVector)
{
    // Lag only along the first axis: the world's x plainly, the plane's right axis (world -z)
    // in the professional mode.
    set.OLD.PositionLag = maVector3D(1.0f, 0.0f, 0.0f);
    for (int32_t controls : {0, 2})
    {
        gfxFollowPlaneCameraManipulator::SetFlightControlsOverride(controls);
        gfxFollowPlaneCameraManipulator camera(&entity);
        camera.SetAttributeSets(&set, &set);
        slCameraContext context(slCameraContextForm_LookAt);
        camera.Update(nullptr, 0.1f, &context);
        const maVector3D eye = camera.GetEyePosition();
        if (controls == 0)
        {
            // The desired point lies behind the plane along world -x; only x moves.
            EXPECT_LT(eye.x, -10.0f);
            EXPECT_FLOAT_EQ(eye.y, 0.0f);
            EXPECT_FLOAT_EQ(eye.z, 0.0f);
        }
        else
        {
            // Along the plane's right axis the desired point has no offset: nothing moves.
            EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
            EXPECT_NEAR(eye.y, 0.0f, 1e-4f);
            EXPECT_NEAR(eye.z, 0.0f, 1e-4f);
            // The look target keeps the old look vector (zero) from the new eye.
            EXPECT_NEAR(maVector3D::Length(maVectorOps::Sub(camera.GetLookTarget(), eye)), 0.0f, 1e-4f);
        }
    }
}

TEST_F(gfxFollowProfessionalTest, ADyingPlayerKeepsTheLastPlaneMatrixInEveryStyle)
{
    // With a lag of 1 on all axes the eye sits on its point after an update, so a later difference
    // cannot be a leftover of the smoothing.
    set.OLD.PositionLag = maVector3D(1.0f, 1.0f, 1.0f);
    for (int32_t style : {0, 3, 4})
    {
        gfxFollowPlaneCameraManipulator::SetStyleOverride(style);
        // The pass before left the entity dying and far away, so type and position are set back
        // for each style.
        entity.type = aiEntityType_PlayerAircraft;
        entity.position = maVector3D(0.0f, 100.0f, 0.0f);
        gfxFollowPlaneCameraManipulator camera(&entity);
        camera.SetAttributeSets(&set, &set);
        slCameraContext context(slCameraContextForm_LookAt);
        camera.Update(nullptr, 0.1f, &context);
        // The second update shows the camera at rest behind a living player, with the plane's
        // matrix stored, before the aircraft starts dying.
        camera.Update(nullptr, 0.1f, &context);
        const maVector3D before = camera.GetEyePosition();
        // Dying, the aircraft has no matrix of its own any more: wherever it goes, the camera
        // stays with the last one.
        entity.type = aiEntityType_DyingAircraft;
        entity.position = maVector3D(500.0f, 20.0f, 500.0f);
        camera.Update(nullptr, 0.1f, &context);
        // (The dynamic style takes the offset of any aircraft but the player's: along the same
        // kept axis, a little further back.)
        const maVector3D after = camera.GetEyePosition();
        EXPECT_NEAR(after.y, before.y, 1e-3f) << style;
        EXPECT_NEAR(after.z, before.z, 1e-3f) << style;
        EXPECT_NEAR(after.x, before.x, style == 4 ? 8.0f + 1e-3f : 1e-3f) << style;
        // A direction taken from a lost matrix could end in a division by zero, so the target is
        // also checked for being a finite number.
        EXPECT_TRUE(std::isfinite(gfxCamera_ReadLookAt(context).target.x)) << style;
    }
}

TEST(gfxFollowRollStabilisation, TheUpTurnsUprightByTheFrameTimeAndFollowsSteepViews)
{
    // The roll is worked out from an angle by the fast arc cosine, which needs its set-up once
    // before use.
    maFastArcCos_Initialise();
    const maVector3D level(0.0f, 0.0f, 1.0f);
    const maVector3D rolled(1.0f, 0.0f, 0.0f); // rolled a quarter turn
    const maVector3D upright(0.0f, 1.0f, 0.0f);
    // No time: the camera up stays; a whole second: upright.
    maVector3D up = gfxFollowPlaneCameraManipulator::StabiliseRoll(level, rolled, upright, 1.0f, 0.0f);
    EXPECT_NEAR(up.x, 1.0f, 1e-4f);
    up = gfxFollowPlaneCameraManipulator::StabiliseRoll(level, rolled, upright, 1.0f, 1.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    // Half a second: half way round (45 degrees).
    up = gfxFollowPlaneCameraManipulator::StabiliseRoll(level, rolled, upright, 1.0f, 0.5f);
    EXPECT_NEAR(up.x, 0.70710678f, 1e-3f);
    EXPECT_NEAR(up.y, 0.70710678f, 1e-3f);
    // Plane and camera upside down: the reference is the world's down.
    up = gfxFollowPlaneCameraManipulator::StabiliseRoll(level, maVector3D(0.0f, -1.0f, 0.0f), upright, -1.0f, 1.0f);
    EXPECT_NEAR(up.y, -1.0f, 1e-4f);
    // Only the camera upside down: upright again.
    up = gfxFollowPlaneCameraManipulator::StabiliseRoll(level, maVector3D(-0.1f, -0.99f, 0.0f), upright, 1.0f, 1.0f);
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
    // Looking straight down the world's up cannot be an up: the smoothed up is taken instead.
    const maVector3D down(0.0f, -1.0f, 0.0f);
    up = gfxFollowPlaneCameraManipulator::StabiliseRoll(down, maVector3D(0.0f, 0.0f, 1.0f), rolled, 1.0f, 1.0f);
    EXPECT_NEAR(up.x, 1.0f, 1e-3f);
}

TEST(gfxFollowVerite, TheTorpedoOffsetFollowsTheSmoothedTransition)
{
    // The offset follows the smoothed value: half way at 0.5.
    gfxFollowPlaneCameraManipulator camera;
    // The transition heads for 1 over 2 seconds, so the one second passed to GetTorpedoOffset
    // brings it to 0.5. The offset is then the mean of the two vectors: (0 + 4) / 2, (3 + 1) / 2
    // and (-20 - 10) / 2.
    camera.StartTorpedoTransition(1.0f, 2.0f);
    const maVector3D o = camera.GetTorpedoOffset(1.0f, maVector3D(0.0f, 3.0f, -20.0f), maVector3D(4.0f, 1.0f, -10.0f));
    EXPECT_FLOAT_EQ(camera.GetTorpedoTransition().value, 0.5f);
    EXPECT_FLOAT_EQ(o.x, 2.0f);
    EXPECT_FLOAT_EQ(o.y, 2.0f);
    EXPECT_FLOAT_EQ(o.z, -15.0f);
}

TEST(gfxFollowVerite, TheReferenceSpeedLiesBetweenTheRowsSpeedsByTheControl)
{
    // Starts from the default row and replaces only the two speeds the function needs, so the rest
    // of the row keeps sensible values.
    aiFlightPhysicsRow row = aiFlightPhysicsRow_GetDefault();
    row.MinAirSpeed = 100.0f;
    row.MaxAirSpeed = 300.0f;
    aiFlightPhysicsRow unset = row;
    unset.MinAirSpeed = 0.0f;
    unset.MaxAirSpeed = 0.0f;
    const struct
    {
        const aiFlightPhysicsRow* row;
        float control;
        float expected;
    } cases[] = {{&row, 0.0f, 100.0f}, {&row, 0.5f, 200.0f}, {&row, 1.0f, 300.0f}, {&row, 3.0f, 300.0f},
                 {&row, -1.0f, 100.0f}, {&unset, 0.5f, 125.0f}, {nullptr, 1.0f, 200.0f}};
    // The control is limited to 0 to 1 and then picks a point between the speeds: 100 + 0.5 x 200
    // = 200, and 3.0 counts as 1. A row without speeds and a missing row fit a range of 50 to 200
    // instead, giving 125 at one half and 200 at one.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(gfxFollowPlaneCameraManipulator::ReferenceSpeed(c.row, c.control), c.expected) << c.control;
}

TEST(gfxFollowVerite, AWiderViewBringsTheEyeCloserSoThePlaneKeepsItsScreenShare)
{
    const float size = 10.0f;
    for (float to : {25.0f, 50.0f, 70.0f})
    {
        const float distance = gfxFollowPlaneCameraManipulator::KeepScreenSize(20.0f, size, 50.0f, to);
        // The plane's share of the screen is the angle it fills, 2 x atan(size / (2 x distance)),
        // divided by the field of view. From 50 to 70 degrees the eye has to come in from 20 to
        // about 14. The 40 on the right is twice the old distance.
        EXPECT_NEAR(2.0f * std::atan(size / (2.0f * distance)) / to, 2.0f * std::atan(size / 40.0f) / 50.0f, 1e-6f)
            << to;
    }
    EXPECT_LT(gfxFollowPlaneCameraManipulator::KeepScreenSize(20.0f, size, 50.0f, 70.0f), 20.0f);
    // Nothing to keep: the distance stays.
    EXPECT_FLOAT_EQ(gfxFollowPlaneCameraManipulator::KeepScreenSize(-5.0f, size, 50.0f, 70.0f), -5.0f);
    EXPECT_FLOAT_EQ(gfxFollowPlaneCameraManipulator::KeepScreenSize(20.0f, 0.0f, 50.0f, 70.0f), 20.0f);
}

TEST(gfxFollowVerite, TheDynamicStyleSitsOnItsPointAndLooksFifteenUnitsTowardsTheAim)
{
    gfxFollowPlaneCameraManipulator::SetStyleOverride(4);
    gfxFollowPlaneCameraManipulatorDB set;
    set.ScaleOffset = maVector2D(2.0f, 1.0f);
    // The up starts without a y part and covers half of the remaining way each frame: 0.5 after
    // the first and 0.75 after the second. For the eye this lag must have no effect.
    set.RollLag = 0.5f;
    set.Fov = 60.0f;
    {
        // Without an entity: from (0, 300, 0).
        gfxFollowPlaneCameraManipulator camera;
        camera.SetAttributeSets(&set, &set);
        slCameraContext context(slCameraContextForm_LookAt);
        camera.Update(nullptr, 0.1f, &context);
        EXPECT_FLOAT_EQ(camera.GetEyePosition().y, 300.0f);
        EXPECT_FLOAT_EQ(context.fieldOfView, 60.0f * 0.017453292f);
    }
    // A computer-controlled aircraft at (10, 100, 50) facing +z: (0, 3, -20) with the offset
    // scales, no lag at all, the focus 15 along the line to its aim point 600 ahead.
    aiEntity entity;
    entity.type = aiEntityType_ComplexAIAircraft;
    entity.position = maVector3D(10.0f, 100.0f, 50.0f);
    gfxFollowPlaneCameraManipulator camera(&entity);
    camera.SetAttributeSets(&set, &set);
    slCameraContext context(slCameraContextForm_LookAt);
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        camera.Update(nullptr, 0.1f, &context);
        const maVector3D eye = camera.GetEyePosition();
        // The eye must be on its point in the first frame already and unchanged in the second; any
        // smoothing would make the first frame fall short.
        EXPECT_FLOAT_EQ(eye.x, 10.0f);
        EXPECT_FLOAT_EQ(eye.y, 103.0f);
        EXPECT_FLOAT_EQ(eye.z, 30.0f);
        const maVector3D focus = camera.GetFocusPoint();
        EXPECT_NEAR(maVector3D::Length(maVectorOps::Sub(focus, eye)), 15.0f, 1e-3f);
        // The aim point lies ahead at the plane's height of 100 and the eye at 103, so the line to
        // it slopes down and the focus is lower than the eye.
        EXPECT_LT(focus.y, eye.y);
    }
    // The up follows the plane's by the roll lag, a frame at a time.
    EXPECT_NEAR(camera.GetCameraUp().y, 0.75f, 1e-5f);
    gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
}

TEST(gfxFollowAvoidance, TheCameraRisesWhileThePlaneHidesTheSightLineAndSinksAfter)
{
    gfxFollowPlaneCameraManipulator camera;
    EXPECT_FLOAT_EQ(camera.GetCrosshairClearance(), 1.0f);
    struct Step
    {
        float aim;
        float crosshair;
        float fade;
        float clearance;
        float height;
    };
    // Each step lasts one second. The clearance moves towards the smaller of the two inputs by at
    // most 0.5: 1 to 0.5, then to 0.1. At 0.1 the height gains 0.625 a second. With a fade of one
    // half the new height is halved, (1.25 + 0.625) x 0.5 = 0.9375, and once the line is clear
    // 0.9375 - 1.5 is held at 0.
    const Step steps[] = {
        {0.1f, 0.45f, 1.0f, 0.5f, 0.0f},     // the clearance falls by at most 0.5 a second
        {0.45f, 0.1f, 1.0f, 0.1f, 0.625f},   // the smaller one counts; below 0.35 the camera rises
        {0.1f, 0.1f, 1.0f, 0.1f, 1.25f},
        {0.1f, 0.1f, 0.5f, 0.1f, 0.9375f},   // faded near the bottom of the screen
        {0.45f, 0.45f, 1.0f, 0.45f, 0.0f},   // clear again: it sinks by 1.5 a second
        {5.0f, 5.0f, 1.0f, 0.95f, 0.0f},
        {5.0f, 5.0f, 1.0f, 1.0f, 0.0f},      // never above 1
    };
    for (const Step& step : steps)
    {
        camera.StepCrosshairAvoidance(step.aim, step.crosshair, step.fade, 1.0f);
        EXPECT_FLOAT_EQ(camera.GetCrosshairClearance(), step.clearance) << step.aim << " " << step.crosshair;
        EXPECT_FLOAT_EQ(camera.GetAvoidanceHeight(), step.height) << step.aim << " " << step.crosshair;
    }
    // Hidden long enough, the rise stops at 4.5.
    for (int32_t i = 0; i < 20; ++i)
        camera.StepCrosshairAvoidance(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(camera.GetAvoidanceHeight(), 4.5f);
    // A frame without time changes nothing.
    camera.StepCrosshairAvoidance(1.0f, 1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetAvoidanceHeight(), 4.5f);
    EXPECT_FLOAT_EQ(camera.GetCrosshairClearance(), 0.0f);
    // Without a collision model the sight line is clear up to the bound.
    EXPECT_FLOAT_EQ(gfxFollowPlaneCameraManipulator::SightLineClearance(nullptr, maVector3D(0.0f, 0.0f, 0.0f),
                                                                        maVector3D(0.0f, 0.0f, 600.0f), 0.45f, 0.1f),
                    0.45f);
}

TEST(gfxFollowAvoidance, TheRaisedEyeIsShownButNotKept)
{
    // A computer-controlled aircraft at (0, 100, 0), level: the shown eye sits the avoidance
    // height above the kept one, along the plane's up.
    gfxFollowPlaneCameraManipulator::SetStyleOverride(0);
    aiEntity entity;
    entity.type = aiEntityType_ComplexAIAircraft;
    entity.position = maVector3D(0.0f, 100.0f, 0.0f);
    gfxFollowPlaneCameraManipulatorDB set;
    set.OLD.PositionLag = maVector3D(1.0f, 1.0f, 1.0f);
    gfxFollowPlaneCameraManipulator camera(&entity);
    camera.SetAttributeSets(&set, &set);
    // Four seconds with a hidden sight line raise the camera before the first update, since
    // without a height the shown and the kept eye would be the same and the test would prove
    // nothing.
    for (int32_t i = 0; i < 4; ++i)
        camera.StepCrosshairAvoidance(0.0f, 0.0f, 1.0f, 1.0f);
    const float height = camera.GetAvoidanceHeight();
    ASSERT_GT(height, 0.0f);
    slCameraContext context(slCameraContextForm_LookAt);
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        camera.Update(nullptr, 0.1f, &context);
        const gfxCameraLookAt shown = gfxCamera_ReadLookAt(context);
        // GetEyePosition gives the kept eye from which the next frame's smoothing goes on, while
        // the context holds the shown one. Were the raise stored in the kept eye, it would feed
        // back into the following frames.
        EXPECT_NEAR(shown.eye.y, camera.GetEyePosition().y + height, 1e-4f);
        EXPECT_NEAR(shown.eye.z, camera.GetEyePosition().z, 1e-4f);
    }
    // No model: the avoidance asks nothing and changes nothing.
    camera.AvoidCrosshair(0.1f, context);
    EXPECT_FLOAT_EQ(camera.GetAvoidanceHeight(), height);
    gfxFollowPlaneCameraManipulator::SetStyleOverride(-1);
}

using gfxFollowPlaneCameraDeathTest = tdbFixture;

// EXPECT_DEATH runs the look-up in a child process and compares its error output with the text, so
// the test program itself goes on. Googletest runs suites whose name ends in DeathTest before the
// others.
TEST_F(gfxFollowPlaneCameraDeathTest, AMissingCollectionStopsTheGame)
{
    // The fixture's database holds no collection of camera sets, and the camera cannot work
    // without one, so the look-up ends the game instead of returning.
    gfxFollowPlaneCameraManipulator camera;
    EXPECT_DEATH(camera.LookUpAttributes(), "gfxFollowPlaneCameraManipulator failed to find camera attributes");
}
} // namespace

namespace
{
using gfxCameraSaveTest = tdbFixture;

TEST_F(gfxCameraSaveTest, TheCameraFolderIsWrittenBelowTheDesignFolderButNeverInRetail)
{
    Make<gfxCameraGlobals>(root->CreateFolderPath("global/camera"), "globals");
    // A record in a subfolder shows that the save goes down the tree and does not stop at the
    // camera folder's own records.
    Make<gfxHandyCamMode>(root->CreateFolderPath("global/camera/handycammodes"), "Default");
    const std::string design = Path("design");
    {
        // No development option: a retail run writes nothing.
        twScopedEnvironment retail({"tests", "-designDatabase", design}, false);
        EXPECT_FALSE(gfxCamera_SaveDatabaseFolder());
        // The refusal has to come before any file work: not even the empty folder may appear.
        EXPECT_FALSE(std::filesystem::exists(design));
    }
    twScopedEnvironment development({"tests", "-serve", "-designDatabase", design}, false);
    ASSERT_TRUE(gfxCamera_SaveDatabaseFolder());
    // The path on disk repeats the path in the database below the design folder, and the file name
    // is the record's name with ".db.xml" added.
    EXPECT_TRUE(std::filesystem::exists(design + "/global/camera/globals.db.xml"));
    EXPECT_TRUE(std::filesystem::exists(design + "/global/camera/handycammodes/Default.db.xml"));
    // With the objects gone there is no camera folder to write, and the save reports false
    // although the files of the earlier save are still on disk.
    objects->Clear();
    EXPECT_FALSE(gfxCamera_SaveDatabaseFolder());
}
} // namespace
