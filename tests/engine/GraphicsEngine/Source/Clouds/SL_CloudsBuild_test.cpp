/*
 * Checks how a density map becomes a population of clouds, and how a changed properties record
 * replaces the current population. The first three tests call slClouds_BuildClouds directly
 * through a seeded helper and compare the result with the placement's own output, with known layer
 * heights or with a second build. The last test goes through the type manager instead: setting an
 * attribute triggers the rebuild hook, which loads the named map from test files. The hook, its
 * counter and the notification flag are state shared beyond one test, so that test sets them
 * before use and puts the hook and the flag back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/DB_TypeManager.h"
#include "Offline/SL_CloudLighting.h"
#include "PM_TestSupport.h"
#include "SL_Cloud.h"
#include "SL_CloudDensityMapTestSupport.h"
#include "SL_CloudParticleGroup.h"
#include "SL_CloudPlacement.h"
#include "SL_Clouds.h"
#include "SL_CloudsBuild.h"
#include "SL_CloudsPopulation.h"
#include "Utility/UTL_Random.h"

namespace
{
// Properties that make few particles a cloud, so that builds stay quick.
void FewParticles(slCloudGenerationProperties& p)
{
    p.ParticleSpacingModifier = 6.0f;
    p.Position = maVector3D(100.0f, 900.0f, -50.0f);
}

// Initialise has to follow Create before clouds are built into the population. The caller owns the
// result and destroys it.
slCloudsPopulation* NewPopulation(uint32_t capacity)
{
    slCloudsPopulationParameters parameters = slCloudsPopulationParameters::MakeDefault();
    parameters.capacity = capacity;
    slCloudsPopulation* population = slCloudsPopulation::Create(parameters);
    population->Initialise();
    return population;
}

// A fresh generator is seeded on each call, so two calls with the same properties, map and seed
// draw the same random numbers. The result is the number of clouds built, which is 0 for a null
// map.
uint32_t Build(const slCloudGenerationProperties& p, slCloudsPopulation* population, const slCloudDensityMap* map,
               uint32_t seed = 100)
{
    slCloudLightingSettings lighting;
    slClouds_MakeLightingSettings(&lighting);
    utlRandom g;
    utlRandom_Seed(&g, seed);
    return slClouds_BuildClouds(p, population, map, lighting, false, 0, &g);
}

int s_buildRebuilds = 0;
// Counts the call and still does the real rebuild, so that a test can check both how often the
// hook ran and which population came out of it.
void CountAndRebuild(slCloudGenerationProperties* properties)
{
    ++s_buildRebuilds;
    slClouds_RebuildFromProperties(properties);
}
}  // namespace

// With one channel every cloud stands at its placement's centre moved by "Position", raised by
// half its box, "ParticleBaseSize" and "Position" y.
TEST(CloudsBuild, OneChannelCloudsStandOnTheirPlacements)
{
    twDensityImage image(256, 256, 0);
    image.Blob(80, 90, 70, 250).Blob(190, 170, 60, 200);
    slCloudDensityMap* map = twBuildDensityMap({image});
    twCloudProperties p;
    FewParticles(*p);
    slCloudPlacement placement;
    // Placement is run here on its own with the same properties and map, which gives the expected
    // clouds in the order in which the build should add them.
    placement.Place(*p, *map, 0);
    const std::vector<slCloudPlacementResult> expected = placement.GetResults();
    ASSERT_GE(expected.size(), 2u);

    slCloudsPopulation* population = NewPopulation(100);
    EXPECT_EQ(Build(*p, population, map), expected.size());
    ASSERT_EQ(population->GetCount(), expected.size());
    EXPECT_EQ(population->GetParameters()->baseHeight, 900.0f);
    for (uint32_t i = 0; i < population->GetCount(); ++i)
    {
        const slCloud* cloud = population->GetSlot(i).cloud.Get();
        const slCloudPlacementResult& r = expected[i];
        const maVector3D position = cloud->GetPosition();
        EXPECT_FLOAT_EQ(position.x, r.centre.x + 100.0f) << i;
        // A box 100 high whose placement centre is at y 0 would give 50 + 50 + 0 + 900 = 1000.
        EXPECT_FLOAT_EQ(position.y, r.boxes[0].size.y * 0.5f + 50.0f + r.centre.y + 900.0f) << i;
        EXPECT_FLOAT_EQ(position.z, r.centre.z - 50.0f) << i;
        ASSERT_GE(cloud->GetGroupCount(), 1u);
        EXPECT_GT(cloud->GetGroup(0)->GetParticleCount(), 0u);
        EXPECT_NE(cloud->GetGroup(0)->GetLocalVertexData(), nullptr);
        // The cloud is only moved, not turned or scaled, so the last row of the inverse is the
        // negated position.
        EXPECT_FLOAT_EQ(cloud->GetInverseWorldTransform().m[3][0], -position.x);
        EXPECT_LE(cloud->GetWorldBounds().min.y, position.y);
    }
    slCloudsPopulation::Destroy(population);
    slCloudDensityMap::Release(map);
}

// With several channels each cloud stands at its channel's layer height instead of "Position" y.
TEST(CloudsBuild, ChannelsStandAtTheirLayerHeights)
{
    twDensityImage red(256, 256, 0), blue(256, 256, 0);
    red.Blob(90, 90, 80, 250);
    blue.Blob(170, 170, 80, 250);
    twDensityImage empty(256, 256, 0);
    // The middle image is all zero, and the map then reports two channels for the three images.
    slCloudDensityMap* map = twBuildDensityMap({red, empty, blue});
    ASSERT_EQ(map->GetChannelCount(), 2);
    twCloudProperties p;
    FewParticles(*p);
    slCloudsPopulation* population = NewPopulation(100);
    ASSERT_GT(Build(*p, population, map), 1u);
    bool sawRed = false, sawBlue = false;
    for (uint32_t i = 0; i < population->GetCount(); ++i)
    {
        const slCloud* cloud = population->GetSlot(i).cloud.Get();
        // What is left after taking off the base size is the layer height plus half the box: a
        // cloud at y 1150 gives 1100 and counts as red. Were the 900 of "Position" added as well,
        // red would land in 1900 .. 2100 and match neither band.
        const float halfBox = cloud->GetPosition().y - 50.0f;
        // The box half height lies within 0 .. 200 (Scale.y 400).
        if (halfBox >= 1000.0f && halfBox <= 1200.0f)
            sawRed = true;
        else if (halfBox >= 3000.0f && halfBox <= 3200.0f)
            sawBlue = true;
        else
            ADD_FAILURE() << "cloud " << i << " at height " << cloud->GetPosition().y;
    }
    EXPECT_TRUE(sawRed);
    EXPECT_TRUE(sawBlue);
    slCloudsPopulation::Destroy(population);
    slCloudDensityMap::Release(map);
}

// Only the first `capacity` clouds are built; the same map and seed build the same clouds.
TEST(CloudsBuild, CapacityLimitsTheCloudsAndBuildsRepeat)
{
    twDensityImage image(256, 256, 0);
    // One blob falls in the middle of each quarter of the image: (64, 64), (192, 64), (64, 192)
    // and (192, 192). That gives at least four clouds, more than the smaller population below can
    // hold.
    for (int i = 0; i < 4; ++i)
        image.Blob(64.0f + 128.0f * float(i % 2), 64.0f + 128.0f * float(i / 2), 70, 250);
    slCloudDensityMap* map = twBuildDensityMap({image});
    twCloudProperties p;
    FewParticles(*p);
    slCloudsPopulation* all = NewPopulation(100);
    const uint32_t total = Build(*p, all, map);
    ASSERT_GE(total, 4u);
    slCloudsPopulation* few = NewPopulation(3);
    EXPECT_EQ(Build(*p, few, map), 3u);
    ASSERT_EQ(few->GetCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        const slCloud* a = all->GetSlot(i).cloud.Get();
        const slCloud* b = few->GetSlot(i).cloud.Get();
        EXPECT_EQ(std::memcmp(&a->GetWorldTransform(), &b->GetWorldTransform(), sizeof(maMatrix4x4)), 0) << i;
        // The sizes must agree before the bytes are compared, or memcmp could read past the end of
        // the shorter buffer.
        ASSERT_EQ(a->GetGroup(0)->GetVertexDataSize(), b->GetGroup(0)->GetVertexDataSize());
        EXPECT_EQ(std::memcmp(a->GetGroup(0)->GetLocalVertexData(), b->GetGroup(0)->GetLocalVertexData(),
                              a->GetGroup(0)->GetVertexDataSize()),
                  0)
            << i;
    }
    // No map: nothing.
    slCloudsPopulation* none = NewPopulation(10);
    EXPECT_EQ(Build(*p, none, nullptr), 0u);
    EXPECT_EQ(none->GetCount(), 0u);
    slCloudsPopulation::Destroy(none);
    slCloudsPopulation::Destroy(few);
    slCloudsPopulation::Destroy(all);
    slCloudDensityMap::Release(map);
}

// A change of the record without a handler rebuilds once from "cloudscape/<name>.cdm.w32", and
// the new population tiles at once; a map that fails to load leaves it empty.
TEST(CloudsBuild, AChangedRecordRebuildsFromItsMap)
{
    pmTestControl device(pmBackEnd_Null, 64, 64);
    // Activation without shader symbols complains; the complaints are not the test's.
    twLogCapture quiet;
    twCloudFiles files;
    ASSERT_TRUE(twSaveBlobSky(files, "testsky"));

    twCloudProperties p;
    FewParticles(*p);
    dbTypeManager* types = dbTypeManager::Instance();
    const bool notifying = types->GetChangeNotification();
    // Notification is off while the map name is set, so this first change starts no rebuild and
    // the change of "TileIndefinitely" below is the first one counted.
    types->SetChangeNotification(false);
    ASSERT_TRUE(p->SetAttributeText("CloudDensityMapName", "testsky"));
    types->SetChangeNotification(true);
    slClouds_SetRebuildHook(&CountAndRebuild);
    s_buildRebuilds = 0;

    ASSERT_TRUE(p->SetAttributeText("TileIndefinitely", "true"));
    EXPECT_EQ(s_buildRebuilds, 1);
    slCloudsPopulation* population = slClouds_GetPopulation();
    ASSERT_NE(population, nullptr);
    EXPECT_EQ(population, slClouds_GetRebuiltPopulation());
    EXPECT_TRUE(population->GetTileIndefinitely());
    EXPECT_GT(population->GetCount(), 0u);
    EXPECT_EQ(population->GetParameters()->baseHeight, 900.0f);

    ASSERT_TRUE(p->SetAttributeText("TileIndefinitely", "false"));
    EXPECT_EQ(s_buildRebuilds, 2);
    EXPECT_FALSE(slClouds_GetPopulation()->GetTileIndefinitely());

    // Drops what was captured so far, so that the search below finds the message of the failed
    // load and nothing earlier.
    quiet.Take();
    ASSERT_TRUE(p->SetAttributeText("CloudDensityMapName", "nosuchsky"));
    EXPECT_EQ(s_buildRebuilds, 3);
    // A failed load still replaces the population: the result is an empty one, neither null nor
    // the clouds of the previous map.
    ASSERT_NE(slClouds_GetPopulation(), nullptr);
    EXPECT_EQ(slClouds_GetPopulation()->GetCount(), 0u);
    EXPECT_NE(quiet.Text().find("couldn't read \"cloudscape/nosuchsky.cdm.w32\""), std::string::npos);

    // The teardown leaves no current population. The hook and the notification flag outlive this
    // test, so the hook is cleared and the flag goes back to the value read at the start.
    slClouds_Teardown();
    EXPECT_EQ(slClouds_GetPopulation(), nullptr);
    slClouds_SetRebuildHook(nullptr);
    types->SetChangeNotification(notifying);
}
