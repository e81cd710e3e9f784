// The searchlight beams' segments, quads and fade, and the tracer classes.
#include <gtest/gtest.h>

#include <cmath>

#include "AI/Mission/AI_Enumerations.h"
#include "Graphics/Effects/GFX_SpotLightBeams.h"
#include "Graphics/Scene/Effects/GFX_SpotLightManager.h"
#include "Graphics/Effects/GFX_Tracers.h"
#include "PM_Texture.h"
#include "Utility/UTL_Random.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace beams_and_tracers_test
{
// The expected counts fit one segment plus one for each full 1000 of horizontal extent, capped at
// six: 999 gives 1, 1000 gives 2, 2500 gives 3 and 5000 already reaches 6.
TEST(SpotLightBeams, SegmentsByHorizontalExtent)
{
    // Makes (diagonal, 0, diagonal) a unit vector. Its full horizontal extent of 2500 gives 3
    // segments, while x alone, about 1768, would give 2, so the case shows that both axes count.
    const float diagonal = std::sqrt(0.5f);
    const struct
    {
        maVector3D direction;
        float length;
        int32_t segments;
    } cases[] = {
        {maVector3D(0.0f, 1.0f, 0.0f), 50000.0f, 1}, // vertical: one, however long
        {maVector3D(1.0f, 0.0f, 0.0f), 999.0f, 1},
        {maVector3D(1.0f, 0.0f, 0.0f), 1000.0f, 2},
        {maVector3D(0.0f, 0.0f, 1.0f), 2500.0f, 3},
        {maVector3D(diagonal, 0.0f, diagonal), 2500.0f, 3},
        {maVector3D(1.0f, 0.0f, 0.0f), 10000.0f, 6}, // at most six
        {maVector3D(1.0f, 0.0f, 0.0f), 5000.0f, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfxSpotLightBeam_SegmentCount(c.direction, c.length), c.segments) << c.length;
}

TEST(SpotLightBeams, SegmentsSortAtTheMiddleOfTheirSquaredStretch)
{
    // A single segment covers 0 to 1, so its middle is 0.5.
    EXPECT_FLOAT_EQ(gfxSpotLightBeam_SortParameter(0, 1), 0.5f);
    // Three segments: 0-1/9, 1/9-4/9, 4/9-1.
    EXPECT_FLOAT_EQ(gfxSpotLightBeam_SortParameter(0, 3), 1.0f / 18.0f);
    // Segment i of n runs from (i/n) squared to ((i+1)/n) squared; here (1/9 + 4/9) / 2 = 5/18.
    EXPECT_FLOAT_EQ(gfxSpotLightBeam_SortParameter(1, 3), 5.0f / 18.0f);
    EXPECT_FLOAT_EQ(gfxSpotLightBeam_SortParameter(2, 3), 13.0f / 18.0f);
}

// The count is twice the square root of the length: 3600 gives 2 * 60 = 120, and a quarter of that
// length gives half the quads.
TEST(SpotLightBeams, QuadsGrowWithTheSquareRootOfTheLength)
{
    EXPECT_EQ(gfxSpotLightBeam_QuadCount(3600.0f), 120);
    EXPECT_EQ(gfxSpotLightBeam_QuadCount(900.0f), 60);
    // Two is the minimum; a length of 0.5 would come to about 1.4 without it.
    EXPECT_EQ(gfxSpotLightBeam_QuadCount(0.0f), 2);
    EXPECT_EQ(gfxSpotLightBeam_QuadCount(0.5f), 2);
}

TEST(SpotLightBeams, FadeByCameraDistance)
{
    // Visibility is full up to 1000, then loses 0.4 linearly over the range: 1500 is halfway, so 1
    // - 0.5 * 0.4 = 0.8. It does not fade out to nothing but drops from about 0.6 to 0 at 2000.
    const struct
    {
        float distance;
        float visibility;
    } cases[] = {{0.0f, 1.0f}, {1000.0f, 1.0f}, {1500.0f, 0.8f}, {1999.0f, 0.6004f}, {2000.0f, 0.0f}, {9000.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(gfxSpotLightBeam_Visibility(c.distance, 1000.0f, 2000.0f, 0.4f), c.visibility, 1e-5f) << c.distance;
}

TEST(SpotLightManager, AFailedAddsMinusOneHandleTouchesNothing)
{
    gfxSpotLightManager lights;
    // Fills the manager completely. Handles are handed out in order from 0, and each light's x is
    // its own index so that a stray write can be recognised later.
    for (int32_t i = 0; i < gfxSpotLightManager::kMaxLights; ++i)
        ASSERT_EQ(lights.AddSpotLight(maVector3D(float(i), 0.0f, 0.0f), 3600.0f, 1.0f), i);
    const int32_t failed = lights.AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 3600.0f, 1.0f);
    ASSERT_EQ(failed, -1);
    EXPECT_EQ(lights.GetSpotLight(failed), nullptr);
    // The setters have to ignore the -1 handle, since used as an index it would address memory
    // before the first record.
    lights.SetState(failed, 3);
    lights.SetPosition(failed, maVector3D(9.0f, 9.0f, 9.0f));
    lights.SetDirection(failed, maVector3D(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(lights.GetLength(failed), 0.0f);
    EXPECT_EQ(lights.GetCount(), gfxSpotLightManager::kMaxLights);
    // Every light started in state 0, so a 3 anywhere would betray the failed handle's SetState.
    for (int32_t i = 0; i < lights.GetCount(); ++i)
        ASSERT_EQ(lights.GetSpotLight(i)->state, 0) << i;
    EXPECT_EQ(lights.GetSpotLight(gfxSpotLightManager::kMaxLights - 1)->position.x, float(gfxSpotLightManager::kMaxLights - 1));
}

TEST(SpotLightManager, ANewBeamAndItsStateChanges)
{
    gfxSpotLightManager lights;
    EXPECT_EQ(lights.GetCount(), 0);
    const int32_t index = lights.AddSpotLight(maVector3D(1.0f, 2.0f, 3.0f), 2500.0f, 1.5f);
    ASSERT_EQ(index, 0);
    // This pointer is kept for the rest of the test and compared again after more beams have been
    // added.
    gfxSpotLight* beam = lights.GetSpotLight(index);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->state, 0);
    EXPECT_EQ(beam->position.y, 2.0f);
    // Until SetDirection is called a beam points straight up.
    EXPECT_EQ(beam->direction.x, 0.0f);
    EXPECT_EQ(beam->direction.y, 1.0f);
    EXPECT_EQ(beam->direction.z, 0.0f);
    // The reference length is 3600 whatever length was asked for; the beam's own length of 2500 is
    // kept apart from it.
    EXPECT_EQ(beam->referenceLength, 3600.0f);
    EXPECT_EQ(lights.GetLength(index), 2500.0f);
    EXPECT_EQ(beam->stateTimer, -1.0f);
    EXPECT_EQ(beam->stateValue, 0.0f);
    EXPECT_EQ(beam->reserved, 0.0f);
    EXPECT_EQ(beam->widthScale, 1.5f);

    // A new state restarts the timer and the value; the same state keeps them.
    beam->stateTimer = 4.0f;
    beam->stateValue = 0.5f;
    lights.SetState(index, 3);
    EXPECT_EQ(beam->state, 3);
    EXPECT_EQ(beam->stateTimer, -1.0f);
    EXPECT_EQ(beam->stateValue, 0.0f);
    beam->stateTimer = 4.0f;
    beam->stateValue = 0.5f;
    // The same rule has to hold when the record is changed directly, without the manager.
    beam->SetState(3);
    EXPECT_EQ(beam->stateTimer, 4.0f);
    EXPECT_EQ(beam->stateValue, 0.5f);

    // The records stay where they are as beams are added: the searchlights write them in place.
    for (int32_t i = 1; i < 40; ++i)
        ASSERT_EQ(lights.AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 100.0f, 1.0f), i);
    EXPECT_EQ(lights.GetSpotLight(index), beam);
}

TEST(SpotLightManager, TheFrameDrawsTheStatesCopiedAtTheKick)
{
    gfxSpotLightManager lights;
    const int32_t index = lights.AddSpotLight(maVector3D(0.0f, 0.0f, 0.0f), 2500.0f, 1.0f);
    lights.SetState(index, 2);
    // The direction is given with length 2 on purpose; the copy below must hold it normalised to
    // 1.
    lights.SetDirection(index, maVector3D(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(lights.GetFrameStates().empty());
    lights.CopyFrameStates();
    // The searchlight jobs move on after the kick; the copies keep the kicked states.
    lights.SetState(index, 0);
    lights.SetDirection(index, maVector3D(0.0f, 1.0f, 0.0f));
    ASSERT_EQ(lights.GetFrameStates().size(), 1u);
    const gfxSpotLight& copy = lights.GetFrameStates()[0];
    EXPECT_EQ(copy.state, 2);
    EXPECT_EQ(copy.direction.x, 1.0f);
    // The count is updated on a temporary because the frame's copy is const. The kicked beam lies
    // flat, so 2500 gives 3 segments, while the live beam has since turned upright and gives 1.
    EXPECT_EQ(gfxSpotLight(copy).UpdateSegmentCount(), 3);
    EXPECT_EQ(lights.GetSpotLight(index)->UpdateSegmentCount(), 1);
    EXPECT_EQ(lights.GetSpotLight(index)->segmentCount, 1);
}

TEST(SpotLightManager, TheBeamsGlowTextureAndSharedGenerator)
{
    // The manager names "lightglow" (the common mission pack fills the record) and seeds the
    // generator it shares with the environment's lights with 15.
    utlRandom_Seed(gfxLights_GetSharedRandom(), 99u);
    gfxSpotLightManager lights;
    // A separate generator seeded with 15 supplies the expected draw. The earlier seed of 99 makes
    // sure that a match comes from constructing the manager and not from state left by another
    // test.
    utlRandom expected;
    utlRandom_Seed(&expected, 15u);
    EXPECT_EQ(utlRandom_UInt32(gfxLights_GetSharedRandom()), utlRandom_UInt32(&expected));
    // The texture may be missing when no mission pack is loaded, so its name is checked only if
    // there is one.
    if (lights.GetTexture() != nullptr)
    {
        EXPECT_STREQ(pmTexture_GetName(lights.GetTexture()), "lightglow");
    }
}

TEST(SpotLightBeams, SegmentCountsOfHugeAndBrokenBeamsStayBounded)
{
    // 1e30 does not fit an integer, and converting such a float is undefined in C++, so the cap
    // has to take effect before the conversion.
    EXPECT_EQ(gfxSpotLightBeam_SegmentCount(maVector3D(1.0f, 0.0f, 0.0f), 1e30f), 6);
    // Comparisons with NaN are false, so a cap written the wrong way round would let it through;
    // the expected result is the maximum.
    EXPECT_EQ(gfxSpotLightBeam_SegmentCount(maVector3D(1.0f, 0.0f, 0.0f), std::nanf("")), 6);
    // The sign of the length drops out: -2500 counts like 2500.
    EXPECT_EQ(gfxSpotLightBeam_SegmentCount(maVector3D(1.0f, 0.0f, 0.0f), -2500.0f), 3);
    EXPECT_EQ(gfxSpotLightBeam_SegmentCount(maVector3D(0.0f, 0.0f, 0.0f), 0.0f), 1);
}

TEST(Tracers, ClassesByWeaponAndOwner)
{
    // Only the cannon's class depends on the owner here: aircraft, dying ones included, get the
    // aircraft tracer, ships and flak guns the anti-aircraft one. Flak and rockets draw no tracer
    // at all.
    const struct
    {
        int32_t weapon;
        int32_t owner;
        int32_t tracer;
    } cases[] = {
        {wsWeaponType_MachineGun, aiEntityType_PlayerAircraft, gfxTracer_MachineGun},
        {wsWeaponType_MachineGun, aiEntityType_FlakGun, gfxTracer_MachineGun},
        {wsWeaponType_Jazz, aiEntityType_Ship, gfxTracer_MachineGun},
        {wsWeaponType_Cannon, aiEntityType_SimpleAIAircraft, gfxTracer_AircraftCannon},
        {wsWeaponType_Cannon, aiEntityType_DyingAircraft, gfxTracer_AircraftCannon},
        {wsWeaponType_Cannon, aiEntityType_Ship, gfxTracer_AntiAircraft},
        {wsWeaponType_Cannon, aiEntityType_FlakGun, gfxTracer_AntiAircraft},
        {wsWeaponType_Flak, aiEntityType_FlakGun, gfxTracer_None},
        {wsWeaponType_Rocket, aiEntityType_PlayerAircraft, gfxTracer_None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfxTracers_ClassOf(c.weapon, c.owner), c.tracer) << c.weapon << " " << c.owner;
}
} // namespace beams_and_tracers_test
