/*
 * Checks the cache that remembers how much cloud lies between two entities, or between an entity
 * and the sun. A query orders its two keys, looks for a live entry in the table, and otherwise
 * asks the installed occlusion function or the active cloud population and stores the answer.
 * Hits, misses and the recorded segments together show which of these paths a call took. NextFrame
 * ages the entries and restarts the counters. The cloud source and the sun direction are global,
 * so tests that change them have to put them back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AI/World/AI_CloudIntersectionCache.h"
#include "AI/World/AI_ComponentAccess.h"
#include "AI/Flight/AI_PhysicsRecord.h"
#include "AI_EntityManagerTestSupport.h"
#include "Clouds/SL_CloudGenerationProperties.h"
#include "Clouds/SL_CloudManager.h"
#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "PM_TestSupport.h"
#include "PM_TexturePackTestSupport.h"
#include "SL_CloudTestSupport.h"
#include "Clouds/SL_Clouds.h"
#include "Clouds/SL_Cloud.h"
#include "Clouds/SL_CloudsPopulation.h"
#include "Graphics/Scene/Environmental/GFX_EnvironmentHandOver.h"
#include "TW_TestSupport.h"

namespace
{
// Clouds that answer one value and remember the segments they were asked about.
class TestClouds
{
public:
    // Static because the query is installed as a plain function with a user pointer, which must be
    // the TestClouds that Install passed.
    static float Query(const maVector3D& from, const maVector3D& to, void* user)
    {
        TestClouds* self = static_cast<TestClouds*>(user);
        self->segments.push_back({from, to});
        return self->value;
    }
    // Registers this object's address, so the query has to be removed before the object goes; the
    // fixture does that in TearDown.
    void Install() { slClouds_SetOcclusionQuery(&Query, this); }

    // Exactly representable in binary, which lets the tests compare it with EXPECT_EQ.
    float value = 0.25f;
    // Grows by one per real computation, so its size tells a computed answer from a stored one.
    std::vector<std::pair<maVector3D, maVector3D>> segments;
};

// Ten aircraft at x = 100 * id.
class CloudCacheTest : public EntityManagerTest
{
protected:
    void SetUp() override
    {
        EntityManagerTest::SetUp();
        for (int32_t i = 0; i < 10; ++i)
            Add({aiEntityType_SimpleAIAircraft, 100.0f, true, maVector3D(100.0f * float(i), 0.0f, 0.0f)});
        Build();
        // Positions come from the Physics records.
        for (int32_t i = 0; i < 10; ++i)
        {
            aiPhysics* physics = static_cast<aiPhysics*>(m_manager->GetEntity(i)->GetPhysicsData());
            ASSERT_NE(physics, nullptr);
            // The spacing makes end points readable: a segment starting at x = 500 starts at
            // entity 5.
            physics->m_trajectory.m_position = maVector3D(100.0f * float(i), 0.0f, 0.0f);
        }
        m_clouds.Install();
    }
    void TearDown() override
    {
        slClouds_SetOcclusionQuery(nullptr, nullptr);
        // Straight up is what the DrawDebug test expects of the sun without setting it.
        gfxEnvironmentHandOver::SetSunDirection(maVector3D(0.0f, 1.0f, 0.0f));
        EntityManagerTest::TearDown();
    }

    TestClouds m_clouds;
};

// Liveness is judged against the cache's current frame, so the same table can give a smaller count
// after NextFrame.
int32_t LiveEntries(const aiCloudIntersectionCache& cache)
{
    int32_t live = 0;
    for (const aiCloudIntersectionCache::Entry& entry : cache.GetEntries())
        live += cache.IsLive(entry) ? 1 : 0;
    return live;
}
} // namespace

TEST_F(CloudCacheTest, ConstructionFollowsTheEntityCount)
{
    const aiCloudIntersectionCache cache(10);
    EXPECT_EQ(cache.GetEntries().size(), 20u);
    // The sun key is one past the largest id, 9, so a sun entry can't be mistaken for a pair of
    // entities.
    EXPECT_EQ(cache.GetSunKey(), 10u);
    EXPECT_EQ(cache.GetLifetime(), 10);
    EXPECT_EQ(cache.GetCurrentFrame(), 21);
    EXPECT_EQ(LiveEntries(cache), 0);
}

TEST_F(CloudCacheTest, APairAskedBothWaysIsOneMissAndOneHit)
{
    aiCloudIntersectionCache cache(10);
    EXPECT_EQ(cache.GetOcclusion(3, 5), 0.25f);
    EXPECT_EQ(cache.GetOcclusion(5, 3), 0.25f);
    EXPECT_EQ(cache.GetOcclusion(*m_manager->GetEntity(5), *m_manager->GetEntity(3)), 0.25f);
    EXPECT_EQ(cache.GetMisses(), 1);
    EXPECT_EQ(cache.GetHits(), 2);
    // Asked once, from the larger id to the smaller.
    ASSERT_EQ(m_clouds.segments.size(), 1u);
    EXPECT_EQ(m_clouds.segments[0].first.x, 500.0f);
    EXPECT_EQ(m_clouds.segments[0].second.x, 300.0f);
    // The home slot is the sum of the keys, here 5 + 3 = 8. With ten entities the largest sum is
    // sun key 10 + id 9 = 19, the last of the twenty entries.
    const aiCloudIntersectionCache::Entry& entry = cache.GetEntries()[8];
    EXPECT_EQ(entry.key1, 5u);
    EXPECT_EQ(entry.key2, 3u);
}

TEST_F(CloudCacheTest, EntriesLiveTenToFourteenFramesSpreadByTheSmallerId)
{
    struct Case
    {
        int32_t a, b;
        int32_t lastLiveFrame; // frames after the one that stored it
    };
    // key2 mod 5 extends the life of the entry.
    const Case cases[] = {{9, 7, 11}, {5, 0, 9}, {9, 4, 13}};
    for (const Case& c : cases)
    {
        aiCloudIntersectionCache cache(10);
        cache.GetOcclusion(c.a, c.b);
        for (int32_t frame = 1; frame <= c.lastLiveFrame; ++frame)
        {
            cache.NextFrame();
            // Asking every frame doesn't renew the entry; it still runs out on schedule. The hit
            // count stays at 1 because NextFrame resets it.
            cache.GetOcclusion(c.a, c.b);
            EXPECT_EQ(cache.GetHits(), 1) << c.b << " frame +" << frame;
        }
        cache.NextFrame();
        cache.GetOcclusion(c.b, c.a);
        EXPECT_EQ(cache.GetMisses(), 1) << c.b << " recomputed in frame +" << c.lastLiveFrame + 1;
        EXPECT_EQ(cache.GetHits(), 0);
    }
}

TEST_F(CloudCacheTest, NoCloudsOrTheSameEntityTwiceGiveClearAndStoreNothing)
{
    aiCloudIntersectionCache cache(10);
    // The installed clouds would answer 0.25, so 0 shows that an entity paired with itself never
    // reaches them.
    EXPECT_EQ(cache.GetOcclusion(4, 4), 0.0f);
    slClouds_SetOcclusionQuery(nullptr, nullptr);
    EXPECT_EQ(cache.GetOcclusion(1, 2), 0.0f);
    EXPECT_EQ(cache.GetSunOcclusion(1), 0.0f);
    // Answers given without clouds are no misses, and as nothing is stored, they can't outlive the
    // moment clouds appear.
    EXPECT_EQ(cache.GetMisses(), 0);
    EXPECT_EQ(cache.GetHits(), 0);
    EXPECT_EQ(LiveEntries(cache), 0);
    EXPECT_TRUE(m_clouds.segments.empty());
}

TEST_F(CloudCacheTest, SunQueriesRunTowardsTheSunAndValuesAreCappedAtOne)
{
    gfxEnvironmentHandOver::SetSunDirection(maVector3D(0.0f, 0.0f, 1.0f));
    m_clouds.value = 3.0f;
    aiCloudIntersectionCache cache(10);
    // The cap applies before storing: the first call computes 3 and returns 1, and the second
    // reads 1 from the table.
    EXPECT_EQ(cache.GetSunOcclusion(2), 1.0f);
    EXPECT_EQ(cache.GetSunOcclusion(2), 1.0f);
    EXPECT_EQ(cache.GetMisses(), 1);
    EXPECT_EQ(cache.GetHits(), 1);
    ASSERT_EQ(m_clouds.segments.size(), 1u);
    EXPECT_EQ(m_clouds.segments[0].first.x, 200.0f);
    // The segment ends 15000 units from the entity along the sun direction, which here is +z.
    EXPECT_EQ(m_clouds.segments[0].second.z, 15000.0f);
    // Keyed (sun key, id): not the pair (10, 2) of another query.
    EXPECT_EQ(LiveEntries(cache), 1);
    EXPECT_EQ(cache.GetEntries()[12].key1, 10u);
}

TEST_F(CloudCacheTest, AFullTableComputesWithoutStoringAndWarns)
{
    // Ten entities, twenty entries, 45 pairs.
    aiCloudIntersectionCache cache(10);
    twLogCapture log;
    int32_t asked = 0;
    // Starting b at a + 1 asks for each of the 10 x 9 / 2 = 45 pairs once, so no call can be a
    // hit.
    for (int32_t a = 0; a < 10; ++a)
        for (int32_t b = a + 1; b < 10; ++b, ++asked)
            EXPECT_EQ(cache.GetOcclusion(a, b), 0.25f);
    // No pair has a home slot above 9 + 8 = 17, so entries 18 and 19 fill only because a colliding
    // entry moves on to the next free place.
    EXPECT_EQ(LiveEntries(cache), 20);
    // Only stored answers count as misses; the other 45 - 20 = 25 are counted as table-full, yet
    // still return the right value.
    EXPECT_EQ(cache.GetMisses(), 20);
    EXPECT_EQ(cache.GetTableFullCount(), asked - 20);
    EXPECT_EQ(int32_t(m_clouds.segments.size()), asked);
    EXPECT_NE(log.Text().find("aiCloudIntersectionCache is FULL (performance warning)"), std::string::npos);

    // Twenty misses of twenty entries: the fill warning at the frame's end.
    cache.NextFrame();
    EXPECT_NE(log.Text().find("aiCloudIntersectionCache is 100% full"), std::string::npos);
    // The counters restart only after the fill warning has been worked out from them.
    EXPECT_EQ(cache.GetMisses(), 0);
}

TEST(CloudCache, DebugPageMapsTheTable)
{
    slClouds_SetOcclusionQuery([](const maVector3D&, const maVector3D&, void*) { return 0.5f; }, nullptr);
    // 300 entities: 600 entries in 10 lines, the last of 24.
    aiCloudIntersectionCache cache(300);
    // The order of these calls matters: (3, 1) must take slot 4 first for (4, 0), with the same
    // sum, to be pushed on to slot 5.
    cache.GetOcclusion(3, 1); // home slot 4
    cache.GetOcclusion(4, 0); // home slot 4, lies in 5
    cache.GetOcclusion(2, 1); // home slot 3
    std::vector<std::string> lines;
    cache.WriteDebugPage(lines);
    // Three heading lines plus ten lines of up to 64 entries: 600 = 9 x 64 + 24.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "Cache misses: 3");
    EXPECT_EQ(lines[1], "Cache hits: 0");
    EXPECT_EQ(lines[2], "Cache contents:");
    // Slots 3 and 4 hold entries in their home place and show "e"; slot 5 holds the displaced (4,
    // 0) and shows "L".
    EXPECT_EQ(lines[3], "[...eeL" + std::string(58, '.') + "]");
    for (size_t i = 4; i < 12; ++i)
        EXPECT_EQ(lines[i].size(), 66u);
    EXPECT_EQ(lines[12], "[" + std::string(24, '.') + "]");

    // Too big for the page.
    aiCloudIntersectionCache big(513);
    lines.clear();
    big.WriteDebugPage(lines);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "Cache is too big (1026 entries) for debug page (max 1024)");
    // This test has no fixture to remove the query, so it does so itself.
    slClouds_SetOcclusionQuery(nullptr, nullptr);
}

namespace
{
struct DrawnLine
{
    maVector3D from, to;
    uint32_t colour;
};
struct DrawnText
{
    maVector3D at;
    float right, up;
    uint32_t colour;
    std::string text;
};
// Keeps the calls in the order they arrive, so lines[i] and texts[i] belong to the same cache
// entry.
class RecordingDraw : public aiCloudCacheDebugDraw
{
public:
    void Line(const maVector3D& from, const maVector3D& to, uint32_t colour) override
    {
        lines.push_back({from, to, colour});
    }
    void Text(const maVector3D& at, float right, float up, uint32_t colour, const char* text) override
    {
        // Storing into a std::string copies the characters, so the record doesn't depend on the
        // caller's buffer.
        texts.push_back({at, right, up, colour, text});
    }
    std::vector<DrawnLine> lines;
    std::vector<DrawnText> texts;
};
} // namespace

TEST_F(CloudCacheTest, DrawDebugShowsLiveEntriesOfActiveEntities)
{
    aiCloudIntersectionCache cache(10);
    cache.GetOcclusion(1, 3);
    cache.GetSunOcclusion(4);
    cache.GetOcclusion(6, 8);
    m_manager->ActivateInitialEntities();
    // The entry for (8, 6) stays live in the table, but drawing skips it because one of its
    // entities is inactive; hence two lines from three entries.
    m_manager->DeactivateEntity(8);
    RecordingDraw draw;
    cache.DrawDebug(draw);
    ASSERT_EQ(draw.lines.size(), 2u);
    ASSERT_EQ(draw.texts.size(), 2u);
    // Entries lie in table order: the pair (3, 1) at slot 4, the sun entry at slot 14.
    EXPECT_EQ(draw.lines[0].from.x, 300.0f);
    EXPECT_EQ(draw.lines[0].to.x, 100.0f);
    EXPECT_EQ(draw.texts[0].text, "0.25");
    // The label sits halfway along the line: (300 + 100) / 2 = 200.
    EXPECT_EQ(draw.texts[0].at.x, 200.0f);
    EXPECT_EQ(draw.texts[0].right, -10.0f);
    EXPECT_EQ(draw.texts[0].up, -15.0f);
    EXPECT_EQ(draw.texts[0].colour, 0xffffffffu);
    EXPECT_EQ(draw.lines[1].to.y, 15000.0f);
    EXPECT_EQ(draw.texts[1].colour, 0xff8000ffu);
    EXPECT_EQ(draw.texts[1].right, 10.0f);
    // Fresh entries and older ones differ in colour.
    for (int i = 0; i < 5; ++i)
        cache.NextFrame();
    // Five frames on, both entries are still live, since the shortest life is ten frames; only
    // their age has changed.
    RecordingDraw later;
    cache.DrawDebug(later);
    ASSERT_EQ(later.lines.size(), 2u);
    EXPECT_NE(later.lines[0].colour, draw.lines[0].colour);
}

// Without an installed query the current cloud population answers.
TEST_F(CloudCacheTest, TheCurrentCloudPopulationAnswers)
{
    // An installed query would answer in place of the population, so the fixture's is removed
    // first.
    slClouds_SetOcclusionQuery(nullptr, nullptr);
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    parameters.capacity = 1;
    slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
    population->Initialise();
    slCloud* cloud = slCloud::Create();
    slCloudVolume volume = slCloudVolume::MakeDefault();
    volume.size = maVector3D(1000.0f, 1000.0f, 1000.0f);
    volume.pointCount = 1;
    volume.metaballWeight = 0.5f;
    // A squared radius of 100 means the ball reaches 10 units.
    volume.metaballRadiusSq = 100.0f;
    cloud->GetShape().AppendVolume(volume);
    const maVector3D ball(250.0f, 1.0f, 0.0f);
    cloud->GetShape().SetPoints(&ball, 1);
    cloud->GetShape().UpdateBounds();
    cloud->SetWorldTransform(maMatrix4x4_Identity);
    ASSERT_TRUE(population->AddCloud(cloud));

    aiCloudIntersectionCache cache(10);
    // This 0 must not be stored, or the same pair would read it again from the same cache once the
    // population is active.
    EXPECT_EQ(cache.GetOcclusion(1, 4), 0.0f);  // no population yet
    slClouds_ActivatePopulation(population);
    // From x = 400 to x = 100, one unit from the ball: (1 - 1 / 100) x 0.5.
    EXPECT_FLOAT_EQ(cache.GetOcclusion(1, 4), 0.495f);
    // This pair spans x = 500 to 900, at least 250 units from the ball and far outside its radius.
    EXPECT_EQ(cache.GetOcclusion(5, 9), 0.0f);
    // Deactivated before it is destroyed, so that the cloud queries don't keep pointing at a freed
    // population.
    slClouds_DeactivatePopulation();
    slCloudsPopulation::Destroy(population);
}

// The level's cloudscape installs its streamed population, and a pair behind a cloud of opacity 1
// reads 1; before the cloudscape starts the same pair reads 0.
TEST_F(CloudCacheTest, TheLevelsCloudscapeIsSeenByTheCache)
{
    slClouds_SetOcclusionQuery(nullptr, nullptr);
    pmTestControl device(pmBackEnd_Null, 64, 64);
    pmTestChunkFiles files;
    {
        // One cloud at x = 250 whose metaball gives opacity 1 on the line through its centre.
        slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
        parameters.capacity = 1;
        // This population only serves to produce the chunk file and is destroyed below; the one
        // that answers later is the copy the cloudscape streams in.
        slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
        population->Initialise();
        twCloudSpec spec;
        spec.position = maVector3D(250.0f, 0.0f, 0.0f);
        spec.boxSize = maVector3D(20.0f, 10.0f, 20.0f);
        spec.metaballs = {maVector3D(0.0f, 0.0f, 0.0f)};
        spec.weight = 1.0f;
        // The ball's centre lies on the line between the aircraft, so the distance is 0 and the
        // opacity (1 - 0 / 25) x 1 = 1.
        spec.radiusSq = 25.0f;
        ASSERT_TRUE(population->AddCloud(twMakeCloud(spec)));
        crInPlaceDataBuilder builder;
        population->WriteInPlace(builder);
        uint32_t size = 0;
        uint8_t* block = builder.GetImage(crInPlaceData_LittleEndian, &size);
        files.Add("cloudscape/cloudy.cloudpop.w32.chunk", std::vector<uint8_t>(block, block + size));
        // The vector has copied the image by now, so the block can be freed.
        mem_Free(block);
        slCloudsPopulation::Destroy(population);
    }
    files.Mount();
    auto* record = new slCloudGenerationProperties();
    record->SetName("cloudscapeGenerationProperties");
    // Two names have to match: this one the chunk file's, and the mission folder's the name given
    // to StartMission.
    record->CloudDensityMapName = "cloudy";
    dbObjectManager::Instance()->GetRootFolder()->CreateFolderPath("global/missions/cloudy")->AddObject(record, false);

    aiCloudIntersectionCache before(10);
    EXPECT_EQ(before.GetOcclusion(1, 4), 0.0f);
    gfxCloudscape* clouds = gfxCloudscape::CreateInstance();
    ASSERT_TRUE(clouds->StartMission("cloudy"));
    // Streaming finishes some time after StartMission returns, so the population is looked at only
    // once it is done.
    ASSERT_TRUE(pmTestPollUntil([&] { return !clouds->IsStreaming(); }));
    ASSERT_NE(clouds->GetPopulation(), nullptr);
    aiCloudIntersectionCache after(10);
    EXPECT_FLOAT_EQ(after.GetOcclusion(1, 4), 1.0f);
    EXPECT_EQ(after.GetOcclusion(5, 9), 0.0f);
    gfxCloudscape::DestroyInstance();
    // A fresh cache is needed: "after" still holds a live entry of 1 for this pair and could not
    // show that the clouds are gone.
    aiCloudIntersectionCache gone(10);
    EXPECT_EQ(gone.GetOcclusion(1, 4), 0.0f);
}

// The read-only query rendering uses: it answers as the pair query would, but the table, its
// counters and so the simulation's later queries stay as they were.
TEST_F(CloudCacheTest, PeekingAnswersAsThePairQueryButLeavesTheTableAsItWas)
{
    aiCloudIntersectionCache cache(10);
    // Not stored yet: computed (both ways alike), nothing kept, nothing counted.
    EXPECT_EQ(cache.PeekOcclusion(3, 5), 0.25f);
    EXPECT_EQ(cache.PeekOcclusion(5, 3), 0.25f);
    EXPECT_EQ(LiveEntries(cache), 0);
    EXPECT_EQ(cache.GetMisses(), 0);
    EXPECT_EQ(cache.GetHits(), 0);
    // Two computations for two peeks, since the first left nothing behind for the second to find.
    ASSERT_EQ(m_clouds.segments.size(), 2u);

    // Stored by the pair query: the peek reads the stored value, even once the clouds changed.
    EXPECT_EQ(cache.GetOcclusion(3, 5), 0.25f);
    // Changing the answer separates the cases: a stored value reads 0.25, a recomputed one would
    // read 0.75.
    m_clouds.value = 0.75f;
    const size_t asked = m_clouds.segments.size();
    EXPECT_EQ(cache.PeekOcclusion(5, 3), 0.25f);
    EXPECT_EQ(m_clouds.segments.size(), asked);
    // Finding the stored entry through a peek is not counted as a hit; the single miss comes from
    // GetOcclusion.
    EXPECT_EQ(cache.GetHits(), 0);
    EXPECT_EQ(cache.GetMisses(), 1);

    // Another pair computes afresh, capped at 1 as the pair query caps.
    m_clouds.value = 3.0f;
    EXPECT_EQ(cache.PeekOcclusion(1, 2), 1.0f);
    EXPECT_EQ(LiveEntries(cache), 1);

    // The same entity twice, an unknown id or no clouds: clear.
    struct Case
    {
        int32_t a, b;
    };
    // With ten entities the valid ids are 0 to 9, so -1 and 42 lie on either side of the range.
    for (const Case c : {Case{4, 4}, Case{-1, 4}, Case{4, 42}})
        EXPECT_EQ(cache.PeekOcclusion(c.a, c.b), 0.0f) << c.a << ", " << c.b;
    slClouds_SetOcclusionQuery(nullptr, nullptr);
    // The pair's entry is still live with 0.25, so the missing clouds take precedence over the
    // table.
    EXPECT_EQ(cache.PeekOcclusion(3, 5), 0.0f);
}
