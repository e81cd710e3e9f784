/*
 * Gives slot camera tests a fixture whose outside inputs are plain globals. SetUp hooks functions
 * that read those globals into the follow camera and the camera support code, so a test steers a
 * camera by assigning a global and then running an update. Helpers place entities and camera 0,
 * build look-at contexts and compare the result with a fixed start camera. TearDown unhooks the
 * functions and destroys what SetUp made.
 */
#pragma once
// A mission of plain entities for the slot cameras: flat ground at a set height, a scene ray test
// that answers a set hit, ace-kill inputs the test sets, a time manager at 1/30 s, and camera 0
// on a viewport that a test may place.

#include <gtest/gtest.h>

#include <cmath>

#include "AI_EntityManagerTestSupport.h"
#include "Core/CO_TimeManager.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Simulation/Cameras/GFX_CameraSupport.h"
#include "Graphics/Simulation/Cameras/GFX_FollowPlaneCamera.h"
#include "Graphics/Simulation/Cameras/GFX_TargetingCameras.h"
#include "Maths/MA_Scalar.h"
#include "Maths/MA_VectorValue.h"
#include "PM_Viewport.h"
#include "SL_Camera.h"
#include "SL_CameraContext.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

// These live at namespace scope because the hooked lambdas capture nothing. They are read at each
// call, so a value set in the middle of a test counts from the next query on.
inline float g_slotCameraGround = 0.0f;
inline bool g_slotCameraRayHits = false;
inline float g_slotCameraRayHit = 0.0f;
inline int32_t g_slotCameraRayTests = 0;
inline gfxAceKillCameraInputs g_slotCameraAceKill;

class gfxSlotCameraTest : public EntityManagerTest
{
protected:
    static constexpr float Step = 1.0f / 30.0f;

    void SetUp() override
    {
        EntityManagerTest::SetUp();
        maFastArcCos_Initialise();
        // The constants and the time manager are process-wide and may exist already. The fixture
        // makes them only when absent and notes that it did, so TearDown leaves another owner's
        // instance alone.
        if (!dfConstants_IsInitialised())
        {
            dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
            m_ownsConstants = true;
        }
        if (coTimeManager::GetInstance() == nullptr)
        {
            coTimeManager::CreateInstance();
            m_ownsTime = true;
        }
        // Set outside the branch above, so a time manager that existed before the test gets the
        // 1/30 s step too.
        coTimeManager::GetInstance()->SetTimeStep(Step);
        coTimeManager::GetInstance()->PublishConstants(Step);
        // The globals outlive the fixture object, which gtest makes anew for each test, so
        // leftovers of the previous test are cleared here.
        g_slotCameraGround = 0.0f;
        g_slotCameraRayHits = false;
        g_slotCameraRayTests = 0;
        g_slotCameraAceKill = gfxAceKillCameraInputs();
        gfxFollowPlaneCameraManipulator::SetGroundHeightFunction([](const maVector3D&, float) { return g_slotCameraGround; });
        gfxCamera_SetRayTestFunction([](const maVector3D&, const maVector3D&, float* distance) {
            // Counting the calls lets a test check whether a camera cast a ray at all, not only
            // what it did with the answer.
            ++g_slotCameraRayTests;
            *distance = g_slotCameraRayHit;
            return g_slotCameraRayHits;
        });
        gfxCamera_SetAceKillInputsFunction([] { return g_slotCameraAceKill; });
        // The follow camera outlives the records other tests loaded: its default field of view here.
        gfxCamera_GetFollowPlaneManipulator()->SetAttributeSets(nullptr, nullptr);
        m_viewport = pmViewport_Create();
        const float settings[4] = {0.7853982f, 1.5f, 1.0f, 8000.0f};
        slCamera_CreateAll(1, settings);
        slCamera_Get(0)->SetViewport(m_viewport);
        gfxCamera_ResetBlends();
    }
    void TearDown() override
    {
        gfxCamera_ResetBlends();
        slCamera_DestroyAll();
        // The viewport goes after the cameras, because camera 0 was given a pointer to it.
        pmViewport_Destroy(m_viewport);
        // Unhooked so that later tests in the same process do not get their ground, rays and
        // ace-kill inputs from these globals.
        gfxFollowPlaneCameraManipulator::SetGroundHeightFunction(nullptr);
        gfxCamera_SetRayTestFunction(nullptr);
        gfxCamera_SetAceKillInputsFunction(nullptr);
        if (m_ownsTime)
            coTimeManager::DestroyInstance();
        if (m_ownsConstants)
            dfConstants_Shutdown();
        EntityManagerTest::TearDown();
    }

    aiEntity* AddAt(const maVector3D& position, const maQuaternion& orientation = maQuaternion_Identity)
    {
        aiEntity* entity = Add({aiEntityType_ComplexAIAircraft, 100.0f, true, position});
        entity->orientation = orientation;
        return entity;
    }
    void MakePlayer(int32_t id) { meGameState::GetInstance()->SetPlayerEntityId(id); }

    // Camera 0 at the eye looking at the target.
    static void PlaceMainCamera(const maVector3D& eye, const maVector3D& target)
    {
        slCamera_Get(0)->ApplyContext(Context(eye, target));
    }

    static slCameraContext Context(const maVector3D& eye, const maVector3D& target,
                                   const maVector3D& up = maVector3D(0.0f, 1.0f, 0.0f), float fieldOfView = 1.0f)
    {
        slCameraContext context(slCameraContextForm_LookAt);
        // The braces take the target first and the eye second, the reverse of this function's own
        // parameters.
        gfxCamera_WriteLookAt(&context, {target, eye, up});
        context.fieldOfView = fieldOfView;
        return context;
    }
    // The camera a test starts an update from.
    static slCameraContext Start() { return Context(maVector3D(1.0f, 2.0f, 3.0f), maVector3D(4.0f, 5.0f, 6.0f)); }

    static void ExpectNear(const maVector3D& a, const maVector3D& b, float tolerance, const char* what = "")
    {
        EXPECT_NEAR(a.x, b.x, tolerance) << what;
        EXPECT_NEAR(a.y, b.y, tolerance) << what;
        EXPECT_NEAR(a.z, b.z, tolerance) << what;
    }
    // The look-at and field of view equal the start camera's.
    static void ExpectUnchanged(const slCameraContext& context, const char* what = "")
    {
        // Both sides are read back through the same call, so any rounding in the look-at
        // conversion affects them alike.
        const gfxCameraLookAt a = gfxCamera_ReadLookAt(context);
        const gfxCameraLookAt b = gfxCamera_ReadLookAt(Start());
        ExpectNear(a.eye, b.eye, 1e-5f, what);
        ExpectNear(a.target, b.target, 1e-5f, what);
        EXPECT_FLOAT_EQ(context.fieldOfView, Start().fieldOfView) << what;
    }
    static float AngleBetween(const maVector3D& a, const maVector3D& b)
    {
        const float c = maVector3D::Dot(maVector3D_Unit(a), maVector3D_Unit(b));
        // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN;
        // the clamp makes that an angle of 0.
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
    }

    pmViewport* m_viewport = nullptr;
    bool m_ownsConstants = false;
    bool m_ownsTime = false;
};
