/*
 * Drives a helper that finds friendly aircraft ahead of a player and derives from them a speed to
 * match and a confidence in it. Run plays one frame: UpdateFor asks a callback for the contents of
 * a search box, the callback offers the records to the visitor, and the outcome is written to the
 * fixture's data. Speeds are averaged by candidate weight, and the further they lie apart the
 * lower the strength. The constants table must be up before a helper is built, since the
 * constructor publishes the parameters there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AI/Mission/AI_Enumerations.h"
#include "AI/Flight/AI_FlightJobs.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI/Player/AI_SpeedMatching.h"
#include "TW_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"

namespace
{
constexpr float kHalfRoot2 = 0.70710678f;

// An aircraft of the team at (x, y, z) flying at the speed; heading 0 is the player's (+Z), 90
// flies along +X.
aiEntityOccupancyData Aircraft(float x, float y, float z, float speed, int32_t team = aiTeam_Allies,
                               bool crossing = false, int32_t type = aiEntityType_ComplexAIAircraft)
{
    aiEntityOccupancyData data;
    // The records share one id, so candidates differ only in the other fields. Two records with
    // the same id still count as two candidates.
    data.m_entityId = 7;
    data.team = uint8_t(team);
    data.type = uint8_t(type);
    data.position = maVector3D(x, y, z);
    data.speed = speed;
    // The two equal components have squares adding up to 1, so the quaternion is of unit length.
    // It turns +Z onto +X, which makes the dot product with the player's heading 0.
    data.orientation = crossing ? maQuaternion(kHalfRoot2, 0.0f, kHalfRoot2, 0.0f) : maQuaternion_Identity;
    return data;
}

class aiSpeedMatchingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        // Helpers built with false as their second argument look at this switch, those built with
        // true at EnabledMultiPlayer.
        params.EnabledSinglePlayer = 1;
        data = {};
        // No test case can produce -5, so a field still holding it was not written by the update.
        data.m_targetSpeed = -5.0f;
        data.m_strength = -5.0f;
    }
    void TearDown() override { dfConstants_Shutdown(); }

    // One frame of a player at the origin flying +Z, the records given as the box's contents.
    void Run(aiSpeedMatchingHelper& helper, std::vector<aiEntityOccupancyData> records)
    {
        helper.UpdateFor(maVector3D(0.0f, 0.0f, 0.0f), maQuaternion_Identity, aiTeam_Allies, data,
                         [&](const float box[6], aiOccupancyVisitor& visitor) {
                             // The box lies ahead: half the threshold around the point half of it ahead.
                             lastBox.assign(box, box + 6);
                             // The records are offered whatever box was asked for, so any
                             // rejection is the helper's own doing. A 0 from Visit ends the walk
                             // and later records are not seen.
                             for (aiEntityOccupancyData& record : records)
                                 if (visitor.Visit(&record) == 0)
                                     break;
                         });
    }

    aiSpeedMatchingParams params;
    aiSpeedMatching data;
    std::vector<float> lastBox;
};

TEST(aiSpeedMatchingRamp, RampsAndNeverDividesByZero)
{
    struct Case
    {
        // The ramp is (dot - limit) / (1 - limit), held at 0 below the limit: (0.75 - 0.5) / 0.5 =
        // 0.5 and (-0.5 + 1) / 2 = 0.25. A limit of 1 or more gives 0 before the division;
        // otherwise 1 with 1.5 would come out as -0.5 / -0.5 = 1.
        float dot, limit, expected;
    } cases[] = {{1.0f, 0.5f, 1.0f}, {0.75f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.0f}, {0.2f, 0.5f, 0.0f},
                 {1.0f, 1.0f, 0.0f}, {1.0f, 1.5f, 0.0f}, {-0.5f, -1.0f, 0.25f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SpeedMatching_Ramp(c.dot, c.limit), c.expected) << c.dot << " " << c.limit;
}

TEST_F(aiSpeedMatchingTest, FriendsAheadGiveTheirSpeedAndAConfidence)
{
    aiSpeedMatchingHelper helper(&params, false);
    Run(helper, {Aircraft(0.0f, 0.0f, 200.0f, 80.0f), Aircraft(0.0f, 0.0f, 200.0f, 100.0f)});
    ASSERT_EQ(helper.GetCandidateList().GetCandidates().size(), 2u);
    // Both weights are 1, so the target is the plain mean. Each speed is 10 from it, which gives a
    // spread of 10 and a strength of 1 - 10 / 100.
    EXPECT_FLOAT_EQ(data.m_targetSpeed, 90.0f);
    EXPECT_FLOAT_EQ(helper.GetCandidateList().Spread(90.0f), 10.0f);
    EXPECT_FLOAT_EQ(data.m_strength, 0.9f);
    // The search box: 400 wide, centred 200 ahead.
    const std::vector<float> box = {-200.0f, -200.0f, 0.0f, 200.0f, 200.0f, 400.0f};
    EXPECT_EQ(lastBox, box);
}

TEST_F(aiSpeedMatchingTest, CandidateWeights)
{
    // A candidate with any weight of 0 is not listed. At 350 it is half way down the far ramp that
    // ends at 400, at 50 half way up the near one. Where the distance weight is 0 the other two
    // stay 0 as well, even for an aircraft dead ahead on the same heading.
    struct Case
    {
        const char* what;
        aiEntityOccupancyData record;
        bool added;
        float distance, heading, bearing;
    } cases[] = {
        {"between the far ramp and the threshold", Aircraft(0.0f, 0.0f, 350.0f, 90.0f), true, 0.5f, 1.0f, 1.0f},
        {"inside the near ramp", Aircraft(0.0f, 0.0f, 50.0f, 90.0f), true, 0.5f, 1.0f, 1.0f},
        {"at the threshold", Aircraft(0.0f, 0.0f, 400.0f, 90.0f), false, 0.0f, 0.0f, 0.0f},
        {"the player itself", Aircraft(0.0f, 0.0f, 0.0f, 90.0f), false, 0.0f, 0.0f, 0.0f},
        {"crossing", Aircraft(0.0f, 0.0f, 200.0f, 90.0f, aiTeam_Allies, true), false, 1.0f, 0.0f, 1.0f},
        {"beside, not ahead", Aircraft(200.0f, 0.0f, 0.0f, 90.0f), false, 1.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        aiSpeedMatchingHelper::Candidate candidate;
        // Evaluate is called directly because the list shows only whether a candidate was taken,
        // not which weight turned it away.
        candidate.Evaluate(c.record, params, maVector3D(0.0f, 0.0f, 0.0f), maVector3D(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(candidate.distanceWeight, c.distance, 1e-5f) << c.what;
        EXPECT_NEAR(candidate.headingWeight, c.heading, 1e-5f) << c.what;
        EXPECT_NEAR(candidate.bearingWeight, c.bearing, 1e-5f) << c.what;

        aiSpeedMatchingHelper helper(&params, false);
        Run(helper, {c.record});
        EXPECT_EQ(helper.GetCandidateList().GetCandidates().size(), c.added ? 1u : 0u) << c.what;
    }
}

TEST_F(aiSpeedMatchingTest, EnemiesAndOtherKindsNeverCount)
{
    aiSpeedMatchingHelper helper(&params, false);
    // All four stand where an Allied aircraft gets full weight, so only team or type can rule them
    // out.
    Run(helper, {Aircraft(0.0f, 0.0f, 200.0f, 80.0f, aiTeam_Axis), Aircraft(0.0f, 0.0f, 200.0f, 80.0f, aiTeam_Hostile),
                 Aircraft(0.0f, 0.0f, 200.0f, 80.0f, aiTeam_Allies, false, aiEntityType_Ship),
                 Aircraft(0.0f, 0.0f, 200.0f, 80.0f, aiTeam_Allies, false, aiEntityType_DyingAircraft)});
    EXPECT_TRUE(helper.GetCandidateList().GetCandidates().empty());
    // Confidence drops to 0, the target speed keeps its value.
    EXPECT_EQ(data.m_strength, 0.0f);
    EXPECT_EQ(data.m_targetSpeed, -5.0f);

    // Neutral aircraft fly with anyone.
    Run(helper, {Aircraft(0.0f, 0.0f, 200.0f, 70.0f, aiTeam_Neutral, false, aiEntityType_SimpleAIAircraft)});
    // The same helper is used again, so each update has to start from an empty list and overwrite
    // the strength of 0 left by the last one.
    EXPECT_FLOAT_EQ(data.m_targetSpeed, 70.0f);
    EXPECT_FLOAT_EQ(data.m_strength, 1.0f);
}

TEST_F(aiSpeedMatchingTest, DisabledComputesNothing)
{
    struct Case
    {
        int32_t single, multi;
        bool network;
    } cases[] = {{0, 1, false}, {1, 0, true}, {0, 0, false}};
    for (const Case& c : cases)
    {
        params.EnabledSinglePlayer = c.single;
        params.EnabledMultiPlayer = c.multi;
        aiSpeedMatchingHelper helper(&params, c.network);
        EXPECT_FALSE(helper.IsEnabled());
        // A disabled helper must not even ask for the box contents, so the callback counts its
        // calls.
        int visited = 0;
        helper.UpdateFor(maVector3D(0.0f, 0.0f, 0.0f), maQuaternion_Identity, aiTeam_Allies, data,
                         [&](const float*, aiOccupancyVisitor&) { ++visited; });
        EXPECT_EQ(visited, 0);
        EXPECT_EQ(data.m_strength, -5.0f);
        EXPECT_EQ(data.m_targetSpeed, -5.0f);
    }
}

TEST_F(aiSpeedMatchingTest, MissingParametersKeepItOffAndConstant64IsRegisteredOnce)
{
    aiSpeedMatchingHelper first(&params, false);
    ASSERT_TRUE(dfConstants_IsValid(aiPhysicsLargeConstant_SpeedMatching));
    const void* published = dfConstants_Get(aiPhysicsLargeConstant_SpeedMatching);
    // The published enabled field is the switch already chosen for the game mode, here
    // EnabledSinglePlayer.
    EXPECT_EQ(static_cast<const aiSpeedMatchingParams*>(published)->enabled, 1);

    params.InterpolationStrength = 0.25f;
    aiSpeedMatchingHelper second(&params, false);
    // A second helper refreshes the contents but keeps the address, so pointers taken earlier see
    // new values. aiSpeedMatching_SetStrength writes to that same block.
    EXPECT_EQ(dfConstants_Get(aiPhysicsLargeConstant_SpeedMatching), published);
    EXPECT_EQ(static_cast<const aiSpeedMatchingParams*>(published)->InterpolationStrength, 0.25f);
    aiSpeedMatching_SetStrength(0.75f);
    EXPECT_EQ(static_cast<const aiSpeedMatchingParams*>(published)->InterpolationStrength, 0.75f);

    twLogCapture log;
    // Null parameters are allowed: the helper logs, stays disabled and leaves data alone in the
    // Run below.
    aiSpeedMatchingHelper none(nullptr, false);
    EXPECT_NE(log.Text().find("Unable to find aiSpeedMatchingParams!!!"), std::string::npos) << log.Text();
    EXPECT_FALSE(none.IsEnabled());
    Run(none, {Aircraft(0.0f, 0.0f, 200.0f, 80.0f)});
    EXPECT_EQ(data.m_strength, -5.0f);
}

TEST_F(aiSpeedMatchingTest, SpreadWeighsDifferencesNotWeightedSpeeds)
{
    // Two agreeing aircraft of weight 0.5 (350 away) do not look far apart.
    aiSpeedMatchingHelper helper(&params, false);
    Run(helper, {Aircraft(0.0f, 0.0f, 350.0f, 90.0f), Aircraft(0.0f, 0.0f, 350.0f, 90.0f)});
    EXPECT_FLOAT_EQ(data.m_targetSpeed, 90.0f);
    // If speeds were weighted before being compared, 0.5 x 90 = 45 would seem to lie 45 away from
    // the target of 90.
    EXPECT_FLOAT_EQ(helper.GetCandidateList().Spread(90.0f), 0.0f);
    EXPECT_FLOAT_EQ(data.m_strength, 1.0f);

    // Weights 1 (at 200) and 0.5 (at 350): target (100 + 0.5 x 40) / 1.5 = 80.
    Run(helper, {Aircraft(0.0f, 0.0f, 200.0f, 100.0f), Aircraft(0.0f, 0.0f, 350.0f, 40.0f)});
    EXPECT_FLOAT_EQ(data.m_targetSpeed, 80.0f);
    // The speeds lie 20 and 40 from the target of 80, squares 400 and 1600. Weighted they add up
    // to 1200, and 1200 / 1.5 = 800 has a root of about 28.3, so the strength is about 0.72.
    const float spread = std::sqrt((1.0f * 400.0f + 0.5f * 1600.0f) / 1.5f);
    EXPECT_FLOAT_EQ(helper.GetCandidateList().Spread(80.0f), spread);
    EXPECT_FLOAT_EQ(data.m_strength, 1.0f - spread / 100.0f);

    // One candidate has no spread.
    Run(helper, {Aircraft(0.0f, 0.0f, 200.0f, 100.0f)});
    // The single speed is 100 away from the 0 passed in, and the result is still 0: the spread
    // needs at least two candidates.
    EXPECT_FLOAT_EQ(helper.GetCandidateList().Spread(0.0f), 0.0f);
}

TEST_F(aiSpeedMatchingTest, ZeroWidthBandsAndAFullListDoNotBreakIt)
{
    // A near ramp ending at 0 and a far ramp starting at the threshold of 400 both have no width,
    // so a plain ramp formula would divide by zero.
    params.NearRampDistance = 0.0f;
    params.FarRampDistance = 400.0f;
    params.ConfidenceSpread = 0.0f;
    params.maxCandidates = 2;
    aiSpeedMatchingHelper helper(&params, false);
    Run(helper, {Aircraft(0.0f, 0.0f, 10.0f, 80.0f), Aircraft(0.0f, 0.0f, 399.0f, 80.0f),
                 Aircraft(0.0f, 0.0f, 200.0f, 500.0f)});
    ASSERT_EQ(helper.GetCandidateList().GetCandidates().size(), 2u);
    EXPECT_EQ(helper.GetCandidateList().GetCandidates()[0].distanceWeight, 1.0f);
    EXPECT_EQ(helper.GetCandidateList().GetCandidates()[1].distanceWeight, 1.0f);
    // The third record is dropped because the list holds two. With its 500 the mean would have
    // been 220.
    EXPECT_FLOAT_EQ(data.m_targetSpeed, 80.0f);
    // A zero spread limit trusts agreeing candidates only.
    EXPECT_EQ(data.m_strength, 1.0f);
    Run(helper, {Aircraft(0.0f, 0.0f, 10.0f, 80.0f), Aircraft(0.0f, 0.0f, 20.0f, 90.0f)});
    // Speeds of 80 and 90 have a spread of 5 against a limit of 0. The strength has to end at 0
    // and not at the result of dividing by that limit.
    EXPECT_EQ(data.m_strength, 0.0f);
    EXPECT_TRUE(std::isfinite(data.m_targetSpeed));
}
} // namespace
