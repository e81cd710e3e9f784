// The propeller disc pool: placing discs at their hubs (mirrored when the hub faces back), the
// quad's corners and texture coordinates, a full pool and a null prototype, shutting down.
#include <gtest/gtest.h>

#include <cmath>

#include "Graphics/Collision/Swarms/GFX_SwarmPropellerPrototype.h"
#include "TW_TestSupport.h"

namespace
{
// A plane turned a quarter about Z (X -> Y, Y -> -X) at (10, 20, 30).
const maMatrix4x4 kPlane = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};

// A hub in the plane's own space goes through the plane's matrix as a row vector, and a direction
// along the plane's -Z flips the disc. Two hubs with opposite directions cover both cases in one
// call.
TEST(SwarmPropellerDiscs, DiscsSitAtTheirHubsAndMirrorWhenTheHubFacesBack)
{
    gfxSwarmActorPropeller_StartPool(4);
    gfxSwarmActorPropeller_BeginFrame();
    gfxSwarmActorPropellerPrototype prototype;
    const maVector3D hubs[2] = {maVector3D(1, 0, 4), maVector3D(-1, 0, 4)};
    const maVector3D directions[2] = {maVector3D(0, 0, 1), maVector3D(0, 0, -1)};
    // The hub and direction arrays run in parallel, so entry i of both describes disc i, and the
    // discs come out in that order.
    ASSERT_TRUE(gfxSwarmActorPropeller_Add(kPlane, hubs, directions, 2, 0.0f, &prototype, 0.25f));
    ASSERT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 2u);
    const gfxSwarmActorPropellerDisc* discs = gfxSwarmActorPropeller_GetDiscs();
    // Hub (1, 0, 4) -> (10, 21, 34); (-1, 0, 4) -> (10, 19, 34).
    const float hubY[2] = {21.0f, 19.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        // X stays 10 for both hubs because the quarter turn sends the hub's x of 1 or -1 along
        // world Y.
        EXPECT_FLOAT_EQ(discs[i].transform.m[3][0], 10.0f) << i;
        EXPECT_FLOAT_EQ(discs[i].transform.m[3][1], hubY[i]) << i;
        EXPECT_FLOAT_EQ(discs[i].transform.m[3][2], 34.0f) << i;
        EXPECT_EQ(discs[i].prototype, &prototype);
        EXPECT_EQ(discs[i].alpha, 0.25f);
        for (int32_t k = 0; k < 3; ++k)
        {
            // Only the first axis changes sign, (0, 1, 0) to (0, -1, 0) for the second disc. With
            // the other two rows kept, that is a mirror image and not a rotation. The -0 this
            // product gives still equals 0.
            EXPECT_EQ(discs[i].transform.m[0][k], kPlane.m[0][k] * (i == 0 ? 1.0f : -1.0f)) << i << " " << k;
            EXPECT_EQ(discs[i].transform.m[1][k], kPlane.m[1][k]) << i << " " << k;
            EXPECT_EQ(discs[i].transform.m[2][k], kPlane.m[2][k]) << i << " " << k;
        }
    }
    // A new frame starts the pool again.
    gfxSwarmActorPropeller_BeginFrame();
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 0u);
    // The pool is shared state that outlives a test, so each test that starts it also shuts it
    // down.
    gfxSwarmActorPropeller_Shutdown();
}

// No pool is started here: the quad is computed from a disc on the stack, of which the test sets
// only the transform.
TEST(SwarmPropellerDiscs, TheQuadSpansTwiceTheAxesWithItsTextureTurnedAboutTheCentre)
{
    gfxSwarmActorPropellerDisc disc;
    disc.transform = kPlane;
    struct Case
    {
        // In radians, as the comparison with std::cos and std::sin below requires.
        float angle;
    };
    for (const Case& c : {Case{0.0f}, Case{0.7f}, Case{3.0f}})
    {
        float a = 0.0f;
        float b = 0.0f;
        gfxSwarmActorPropeller_GetTextureRotation(c.angle, &a, &b);
        // The pair is a rotation scaled by 1 / sqrt(2), so its squares sum to 1/2 at any angle. At
        // 0.7, a is about 0.541 and b about -0.456: 0.2925 + 0.2075 = 0.5.
        EXPECT_NEAR(a * a + b * b, 0.5f, 1e-6f);
        EXPECT_NEAR(a, std::cos(c.angle) / std::sqrt(2.0f), 1e-6f);
        EXPECT_NEAR(b, -std::sin(c.angle) / std::sqrt(2.0f), 1e-6f);
        gfxSwarmActorPropellerCorner corners[4];
        gfxSwarmActorPropeller_MakeQuad(disc, a, b, corners);
        // X = 2 (0, 1, 0), Y = 2 (-1, 0, 0) about (10, 20, 30).
        const float expected[4][3] = {{12, 18, 30}, {12, 22, 30}, {8, 18, 30}, {8, 22, 30}};
        // The corners come in the order -X-Y, +X-Y, -X+Y, +X+Y. The first is (10, 20) - (0, 2) -
        // (-2, 0) = (12, 18).
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ(corners[i].position.x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(corners[i].position.y, expected[i][1]) << i;
            EXPECT_FLOAT_EQ(corners[i].position.z, expected[i][2]) << i;
            // Every corner lies on the circle through the unturned square's corners.
            const float du = corners[i].u - 0.5f;
            const float dv = corners[i].v - 0.5f;
            // 0.5 is 0.5 * 0.5 + 0.5 * 0.5, the squared distance from the centre (0.5, 0.5) to a
            // corner of the unit square.
            EXPECT_NEAR(du * du + dv * dv, 0.5f, 1e-6f) << c.angle << " " << i;
        }
        // At angle 0 the corners take the texture's points at radius r on its axes.
        if (c.angle == 0.0f)
        {
            const float r = 1.0f / std::sqrt(2.0f);
            // Same corner order as the positions, so corners 0 and 3 lie opposite each other. With
            // r about 0.707 the coordinates leave the 0 to 1 range, reaching 1.207 and -0.207.
            const float points[4][2] = {{0.5f + r, 0.5f}, {0.5f, 0.5f + r}, {0.5f, 0.5f - r}, {0.5f - r, 0.5f}};
            for (int32_t i = 0; i < 4; ++i)
            {
                EXPECT_NEAR(corners[i].u, points[i][0], 1e-6f) << i;
                EXPECT_NEAR(corners[i].v, points[i][1], 1e-6f) << i;
            }
        }
    }
}

TEST(SwarmPropellerDiscs, AFullPoolAndANullPrototypeAreReportedAndNotPlaced)
{
    // Created before the calls under test, since their messages are looked up in its text.
    twLogCapture log;
    gfxSwarmActorPropeller_StartPool(2);
    gfxSwarmActorPropeller_BeginFrame();
    gfxSwarmActorPropellerPrototype prototype;
    const maVector3D hub(0, 0, 4);
    const maVector3D direction(0, 0, 1);
    EXPECT_FALSE(gfxSwarmActorPropeller_Add(kPlane, &hub, &direction, 1, 0.0f, nullptr, 1.0f));
    EXPECT_NE(log.Text().find("gfxSwarmActorPropeller_Add - Invalid propeller prototype!"), std::string::npos);
    // The refused call used up no slot, so both places are still free for the loop below.
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 0u);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(gfxSwarmActorPropeller_Add(kPlane, &hub, &direction, 1, 0.0f, &prototype, 1.0f));
    // Filling the pool exactly to its capacity is no overflow; the message belongs to the third
    // disc only.
    EXPECT_EQ(log.Text().find("out of propellers"), std::string::npos);
    EXPECT_FALSE(gfxSwarmActorPropeller_Add(kPlane, &hub, &direction, 1, 0.0f, &prototype, 1.0f));
    EXPECT_NE(log.Text().find("gfxSwarmActorPropeller_Add - out of propellers this frame!"), std::string::npos);
    // The refused disc leaves the two already placed in the list.
    EXPECT_EQ(gfxSwarmActorPropeller_GetDiscCount(), 2u);
    gfxSwarmActorPropeller_Shutdown();
    EXPECT_EQ(gfxSwarmActorPropeller_GetCapacity(), 0u);
    // A second shutdown has no start-up before it.
    gfxSwarmActorPropeller_Shutdown();
    EXPECT_NE(log.Text().find("Tried to shut down non-started gfxSwarmActorPropeller"), std::string::npos);
}
}  // namespace
