/*
 * Checks how temporal events slow an entity's local time, first by passing hand-built rows to the
 * factor function and then by publishing rows through the dataflow constants that the time step
 * calls read. The row builders and Factor serve the plain tests. The fixture serves the rest,
 * because the constants and the installed factor function are global and must be set up and
 * cleared around each test. The last test takes a real time manager through creation, storage,
 * publishing and withdrawal, in that order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AI/World/AI_TimeManager.h"
#include "TW_TestSupport.h"
#include "systemsproxy/DataFlow/DF_Constants.h"
#include "systemsproxy/DataFlow/DF_Store.h"

namespace
{
// memcpy carries the bits over unchanged, so 1.0f becomes 0x3F800000 rather than the integer 1.
uint32_t FloatWord(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    return word;
}

// With the default rate of 0 the scale stays constant however many frames ahead it is asked for.
coTemporalEvent EntityEvent(float scale, int32_t first, int32_t second, float rate = 0.0f, float target = 1.0f)
{
    return {scale, rate, target, coTemporalEventType_Entity, {first, second}, {0, 0, 0}};
}

// The two integer slots that hold entity ids in an entity event hold the bits of the inner and
// outer radius here, so they must go through FloatWord; a plain cast would truncate the values.
coTemporalEvent SphereEvent(float scale, float inner, float outer, const maVector3D& centre)
{
    return {scale,
            0.0f,
            1.0f,
            coTemporalEventType_Sphere,
            {int32_t(FloatWord(inner)), int32_t(FloatWord(outer))},
            {FloatWord(centre.x), FloatWord(centre.y), FloatWord(centre.z)}};
}

float Factor(const std::vector<coTemporalEvent>& rows, int32_t entity, const maVector3D& position,
             uint32_t framesAhead = 0, float frameStep = 0.1f)
{
    return coTimeManager_LocalFactorOfRows(rows.data(), uint32_t(rows.size()), frameStep, entity, position,
                                           framesAhead);
}

const maVector3D kOrigin(0.0f, 0.0f, 0.0f);

TEST(TemporalEvents, EmptyTablesAndEntityEvents)
{
    // The second row would give entity 3 a factor of 0.5, so 1.0 shows that it was not reached.
    EXPECT_FLOAT_EQ(1.0f, Factor({coTemporalEvent_Default, EntityEvent(0.5f, 3, 4)}, 3, kOrigin))
        << "a row at scale 1 ends the list";
    // A null table gives the neutral factor even with a count of 4.
    EXPECT_FLOAT_EQ(1.0f, coTimeManager_LocalFactorOfRows(nullptr, 4, 0.1f, 3, kOrigin, 0));

    const std::vector<coTemporalEvent> rows = {EntityEvent(0.5f, 3, 4)};
    EXPECT_FLOAT_EQ(0.5f, Factor(rows, 3, kOrigin));
    EXPECT_FLOAT_EQ(0.5f, Factor(rows, 4, kOrigin));
    EXPECT_FLOAT_EQ(1.0f, Factor(rows, 5, kOrigin));
    // The slowest applicable event wins, in either order.
    EXPECT_FLOAT_EQ(0.2f, Factor({EntityEvent(0.5f, 3, -1), EntityEvent(0.2f, -1, 3)}, 3, kOrigin));
    EXPECT_FLOAT_EQ(0.2f, Factor({EntityEvent(0.2f, -1, 3), EntityEvent(0.5f, 3, -1)}, 3, kOrigin));
}

TEST(TemporalEvents, SphericalZoneBlendsInSquaredDistance)
{
    // The blend runs between the squared radii, 100 and 400. The event's centre is off the origin,
    // so a position taken as a distance would fail.
    const std::vector<coTemporalEvent> rows = {SphereEvent(0.25f, 10.0f, 20.0f, maVector3D(100.0f, 0.0f, 0.0f))};
    struct Case
    {
        float distance;
        float expected;
    } cases[] = {
        {0.0f, 0.25f},
        {10.0f, 0.25f},  // on the inner radius: the full event
        {20.0f, 1.0f},   // on the outer radius: unaffected
        {30.0f, 1.0f},
        // d^2 = 250: (400 - 250) / (400 - 100) of the way from 1 to 0.25.
        {15.8113883f, 0.625f},
    };
    // Moving along y from the centre makes the offset equal to the listed distance.
    for (const Case& test : cases)
        EXPECT_NEAR(test.expected, Factor(rows, 1, maVector3D(100.0f, test.distance, 0.0f)), 1e-5f) << test.distance;
}

TEST(TemporalEvents, ReckonedScaleStopsAtTheTarget)
{
    // Each frame adds rate x frameStep: 0.2 + 2 x 0.1 = 0.4 when recovering and 0.8 - 3 x 0.1 =
    // 0.5 when slowing. Ten frames of slowing would reach -0.2, so the target of 0.3 holds it.
    struct Case
    {
        const char* name;
        coTemporalEvent row;
        uint32_t frames;
        float expected;
    } cases[] = {
        {"now", EntityEvent(0.2f, 1, -1, 1.0f, 0.5f), 0, 0.2f},
        {"recovering, two frames on", EntityEvent(0.2f, 1, -1, 1.0f, 0.5f), 2, 0.4f},
        {"recovering, capped at the target", EntityEvent(0.2f, 1, -1, 1.0f, 0.5f), 3, 0.5f},
        {"slowing down", EntityEvent(0.8f, 1, -1, -1.0f, 0.3f), 3, 0.5f},
        {"slowing down, floored at the target", EntityEvent(0.8f, 1, -1, -1.0f, 0.3f), 10, 0.3f},
    };
    for (const Case& test : cases)
        EXPECT_NEAR(test.expected, Factor({test.row}, 1, kOrigin, test.frames, 0.1f), 1e-5f) << test.name;
}

TEST(TemporalEvents, OnlyTheFirst32RowsAndKnownTypesCount)
{
    // The filler rows name other entities and use 0.9, since a scale of 1 would end the list
    // early. Entity 7's row then sits at index 32, just past the limit.
    std::vector<coTemporalEvent> rows(32, EntityEvent(0.9f, 100, 101));
    rows.push_back(EntityEvent(0.1f, 7, 7));
    EXPECT_FLOAT_EQ(1.0f, Factor(rows, 7, kOrigin));
    // Index 31 is the last row that counts.
    rows[31] = EntityEvent(0.1f, 7, 7);
    EXPECT_FLOAT_EQ(0.1f, Factor(rows, 7, kOrigin));

    twLogCapture log;
    // At 0.3 this row would win over 0.6 if its type were accepted. The result of 0.6 also shows
    // that the rows after it are still read.
    coTemporalEvent odd = EntityEvent(0.3f, 7, 7);
    odd.type = 5;
    EXPECT_FLOAT_EQ(0.6f, Factor({odd, EntityEvent(0.6f, 7, -1)}, 7, kOrigin));
    EXPECT_NE(log.Text().find("Invalid temporal event type 5 inside coTimeManager_GetLocalTimeStepReckoned! This is "
                              "much badness."),
              std::string::npos)
        << log.Text();
}

class PublishedTemporalEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dfConstants_Initialise(dfConstants_GameMaxID, dfConstants_GameSmallLimit);
        dfConstants_SetFloat(coTimeConstant_ScaledTimeStep, 0.1f);
        dfConstants_SetFloat(coTimeConstant_WorldScale, 1.0f);
        dfConstants_SetInt(coTimeConstant_PlayerEntity, -1);
    }
    void TearDown() override
    {
        // The installed function outlives a test, so without this reset the next test would start
        // with the factor already applied.
        coTimeManager_SetLocalFactorFunction(nullptr);
        dfConstants_Shutdown();
    }
    // The count is published apart from the store's own row count, so that a test can make the two
    // disagree.
    void Publish(std::vector<coTemporalEvent>& rows, int32_t count)
    {
        m_store = std::make_unique<dfStore>(uint32_t(rows.size()), uint32_t(sizeof(coTemporalEvent)), rows.data());
        dfConstants_RegisterLarge(coTimeConstant_ActiveEvents, m_store.get());
        dfConstants_SetInt(coTimeConstant_ActiveEventCount, count);
    }
    // Destroyed after TearDown has run, so the registered pointer stays valid until the constants
    // are shut down.
    std::unique_ptr<dfStore> m_store;
};

TEST_F(PublishedTemporalEvents, RowsStopAtThePublishedCountAndTheStore)
{
    EXPECT_FLOAT_EQ(1.0f, coTimeManager_GetLocalTimeStepReckoned(7, 0.0f, 0.0f, 0.0f, 0)) << "nothing registered";
    std::vector<coTemporalEvent> rows = {EntityEvent(0.5f, 7, -1), EntityEvent(0.25f, 7, -1)};
    Publish(rows, 1);
    // The 0.25 row lies beyond the published count of 1; reading it would lower the result.
    EXPECT_FLOAT_EQ(0.5f, coTimeManager_GetLocalTimeStepReckoned(7, 0.0f, 0.0f, 0.0f, 0));
    dfConstants_SetInt(coTimeConstant_ActiveEventCount, 0);
    EXPECT_FLOAT_EQ(1.0f, coTimeManager_GetLocalTimeStepReckoned(7, 0.0f, 0.0f, 0.0f, 0));
    // A count beyond the store reads only the store's rows.
    dfConstants_SetInt(coTimeConstant_ActiveEventCount, 40);
    EXPECT_FLOAT_EQ(0.25f, coTimeManager_GetLocalTimeStepReckoned(7, 0.0f, 0.0f, 0.0f, 0));
    // A negative count means no rows. Taken as unsigned it would be huge and give 0.25 again.
    dfConstants_SetInt(coTimeConstant_ActiveEventCount, -3);
    EXPECT_FLOAT_EQ(1.0f, coTimeManager_GetLocalTimeStepReckoned(7, 0.0f, 0.0f, 0.0f, 0));
}

TEST_F(PublishedTemporalEvents, TheLocalTimeStepTakesTheFactorOnceInstalled)
{
    std::vector<coTemporalEvent> rows = {EntityEvent(0.5f, 7, -1)};
    Publish(rows, 1);
    // Publishing rows is not enough: until the factor function is installed the entity gets the
    // full step of 0.1, and afterwards 0.1 x 0.5.
    EXPECT_FLOAT_EQ(0.1f, coTimeManager_GetLocalTimeStepAt(7, kOrigin, 0));
    aiTimeManager_Install();
    EXPECT_FLOAT_EQ(0.05f, coTimeManager_GetLocalTimeStepAt(7, kOrigin, 0));
    EXPECT_FLOAT_EQ(0.1f, coTimeManager_GetLocalTimeStepAt(8, kOrigin, 0));
}
} // namespace

namespace
{
// The mission publishes the time manager's active list as constant 62; freeing the list or
// withdrawing it leaves no registration behind.
TEST_F(PublishedTemporalEvents, TheTimeManagersActiveListIsPublishedWhileItExists)
{
    EXPECT_FALSE(aiTimeManager_PublishEvents()) << "no time manager";
    // An instance alone has no list to publish; CreateEventStorage has to come before
    // PublishEvents can succeed.
    coTimeManager* time = coTimeManager::CreateInstance();
    EXPECT_FALSE(aiTimeManager_PublishEvents()) << "no event storage";
    time->CreateEventStorage(4);
    EXPECT_TRUE(aiTimeManager_PublishEvents());
    EXPECT_EQ(dfConstants_Get(coTimeConstant_ActiveEvents), time->GetActiveEvents());
    EXPECT_FALSE(aiTimeManager_PublishEvents()) << "already taken";
    aiTimeManager_WithdrawEvents();
    EXPECT_FALSE(dfConstants_IsValid(coTimeConstant_ActiveEvents));
    EXPECT_TRUE(aiTimeManager_PublishEvents());
    // The list is still published at this point, so destroying the storage has to withdraw the
    // registration as well.
    time->DestroyEventStorage();
    EXPECT_FALSE(dfConstants_IsValid(coTimeConstant_ActiveEvents));
    coTimeManager::DestroyInstance();
}
} // namespace
