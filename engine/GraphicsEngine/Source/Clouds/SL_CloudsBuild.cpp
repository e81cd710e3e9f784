/*
 * Turns a properties record and its density map into lit clouds held by a population, and keeps
 * the one population that a rebuild makes. The build places boxes on the map's channels, fills an
 * offline cloud for each box with particles, lights it, converts it to a render cloud and hands
 * that to the population. A rebuild frees the previous population first, then creates, initialises
 * and fills a new one, and activates it last. The rebuild, the teardown and the getter share
 * s_buildPopulation.
 */
#include "SL_CloudsBuild.h"

#include <cmath>
#include <cstdio>

#include "Offline/SL_CloudLighting.h"
#include "Offline/SL_OfflineCloud.h"
#include "Offline/SL_OfflineCloudscapeGen.h"
#include "Maths/MA_VectorValue.h"
#include "SL_Cloud.h"
#include "SL_CloudDensityMap.h"
#include "SL_CloudGenerationProperties.h"
#include "SL_CloudManager.h"
#include "SL_CloudPlacement.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "Tracing/CR_Log.h"
#include "Utility/UTL_Random.h"

namespace
{
// Owned here: the rebuild sets it and the teardown frees it. Null while no rebuilt population
// exists.
slCloudsPopulation* s_buildPopulation = nullptr;
}  // namespace

void slClouds_MakeLightingSettings(slCloudLightingSettings* settings)
{
    const slCloudsModuleState& m = slClouds_GetModuleState();
    settings->lightDirection =
        maVector3D_Unit(maVector3D(m.lightDirection[0], m.lightDirection[1], m.lightDirection[2]));
    settings->lightColour = maVector3D(m.lightColour[0], m.lightColour[1], m.lightColour[2]);
    settings->intensity = 1.0f;
    settings->jitterSpread = m.jitterSpread;
}

void slClouds_DensityMapPath(const slCloudGenerationProperties& properties, char* path, uint32_t size)
{
    // A path longer than the buffer is cut to size - 1 characters and still terminated.
    std::snprintf(path, size, "cloudscape/%s%s", properties.CloudDensityMapName.c_str(), ".cdm.w32");
}

uint32_t slClouds_BuildClouds(const slCloudGenerationProperties& properties, slCloudsPopulation* population,
                              const slCloudDensityMap* map, const slCloudLightingSettings& lighting, bool video,
                              int32_t targetByteOrder, utlRandom* generator)
{
    population->Parameters()->baseHeight = properties.Position.y;
    slCloudPlacement placement;
    // The null test sits in the loop condition: without a map nothing is placed, so the candidate
    // loop below has no results and never reaches its uses of map.
    for (uint8_t channel = 0; map != nullptr && channel < map->GetChannelCount(); ++channel)
        placement.Place(properties, *map, channel);
    population->SetTileIndefinitely(properties.TileIndefinitely);

    const int32_t* atlas = population->GetParameters()->offlineCloud;
    const bool copy = slClouds_GetModuleState().style == 1;
    // Factors from box centres to map coordinates: with Scale.x 4000 a centre.x of 1000 becomes
    // 0.25.
    const float mapScale[2] = {1.0f / properties.Scale.x, 1.0f / properties.Scale.z};
    uint32_t added = 0;
    for (const slCloudPlacementResult& candidate : placement.GetResults())
    {
        // Tested before the costly particle and lighting work. Candidates left over when the
        // population is full are dropped.
        if (added >= population->GetCapacity())
            break;
        const slCloudPlacementBox& box = candidate.boxes.front();
        slOfflineCloud* offline = slOfflineCloud::Create();
        if (offline == nullptr)
            break;
        offline->SetAtlas(uint32_t(atlas[0]), uint32_t(atlas[1]), uint32_t(atlas[2]), uint32_t(atlas[3]));
        offline->AddRandomBoxes(generator, maVector3D(0.0f, 0.0f, 0.0f), box.size, 1, 1.0f, 1.0f, 1.0f);
        const float mapOrigin[2] = {candidate.centre.x * mapScale[0], candidate.centre.z * mapScale[1]};
        offline->GenerateParticles(generator, box.opacity, box.heightFactor, properties.ParticleScalarMinimum,
                                   properties.ParticleScalarMaximum, mapOrigin, mapScale, map,
                                   uint8_t(candidate.channel), properties);
        slCloud* cloud = nullptr;
        if (!offline->GetParticles().empty())
        {
            // A copy for each cloud, so the caller's settings stay as they were. Without a
            // generator the caller's own jitterGenerator remains in use.
            slCloudLightingSettings settings = lighting;
            if (generator != nullptr)
                settings.jitterGenerator = generator;
            slOfflineCloud* one = offline;
            // The list holds this one cloud, so the others of the population take no part in its
            // lighting.
            slCloudLighting_LightClouds(settings, &one, 1);
            offline->ComputeLightMatrices(settings);
            slOfflineCloudParticleGroupGen gen(targetByteOrder, offline);
            cloud = gen.CreateCloud(!video, copy);
        }
        if (cloud != nullptr)
        {
            const uint32_t source = map->GetChannel(uint8_t(candidate.channel)).sourceIndex;
            const float layerOffset = properties.GetLayerHeightOffset(int32_t(source), map->GetChannelCount());
            maMatrix4x4 world = cloud->GetWorldTransform();
            world.m[3][0] = candidate.centre.x + properties.Position.x;
            // Half the box height lifts the centre so that the box stands on its base. A box 400
            // high with base size 50, no layer offset, centre.y 0 and Position.y 1500 gets 200 +
            // 50 + 1500 = 1750.
            world.m[3][1] = box.size.y * 0.5f + properties.ParticleBaseSize + layerOffset + candidate.centre.y +
                            properties.Position.y;
            world.m[3][2] = candidate.centre.z + properties.Position.z;
            world.m[3][3] = 1.0f;
            // The transform must be in place before AddCloud, which grows the population's bounds
            // from the cloud's position.
            cloud->SetWorldTransform(world);
            // An accepted cloud belongs to the population, whose Clear destroys it. A refused one
            // is still ours to destroy.
            if (population->AddCloud(cloud))
                ++added;
            else
                slCloud::Destroy(cloud);
        }
        slOfflineCloud::Destroy(offline);
    }
    placement.Clear();
    return added;
}

void slClouds_Teardown()
{
    if (s_buildPopulation == nullptr)
        return;
    // Deactivation must come before the free, or the current population would point at freed
    // memory. A different population that is current stays active.
    if (slClouds_GetPopulation() == s_buildPopulation)
        slClouds_DeactivatePopulation();
    slCloudsPopulation::Destroy(s_buildPopulation);
    s_buildPopulation = nullptr;
}

slCloudsPopulation* slClouds_GetRebuiltPopulation()
{
    return s_buildPopulation;
}

void slClouds_RebuildFromProperties(slCloudGenerationProperties* properties)
{
    slClouds_Teardown();
    slCloudsPopulation* population = slCloudsPopulation::Create(slCloudsPopulationParameters::MakeDefault());
    if (population == nullptr)
        return;
    // Creates the slots; AddCloud refuses every cloud until they exist.
    population->Initialise();
    population->Parameters()->baseHeight = properties->Position.y;
    s_buildPopulation = population;

    slCloudManager* manager = slCloudManager::GetInstance();
    const bool video = manager != nullptr && manager->GetParticleVertexDecl() != nullptr;
    // Activation registers the shader symbols, loads the sprite shaders and sets the light.
    if (video)
    {
        slClouds_ReleaseTextures();
        slClouds_LoadTextures(nullptr, properties->GradientTextureName.c_str());
    }
    utlRandom generator;
    // The fixed seed starts each rebuild with the same random sequence, so an unchanged record and
    // map do not get a new random layout.
    utlRandom_Seed(&generator, 100);
    slCloudLightingSettings lighting;
    slClouds_MakeLightingSettings(&lighting);
    char path[512];
    slClouds_DensityMapPath(*properties, path, sizeof(path));
    slCloudDensityMap* map = slCloudDensityMap::Load(path);
    slClouds_BuildClouds(*properties, population, map, lighting, video, 0, &generator);
    slCloudDensityMap::Release(map);
    // Comes last because activation creates device objects for the groups the population holds by
    // then. If no map was loaded, the population activated here is empty.
    slClouds_ActivatePopulation(population);
}
