#pragma once
// Building a level's clouds from its generation properties and density map: cloud boxes placed
// on every channel of the map, each filled with particles, lit, turned into a cloud with its
// particle groups and added to a population.

#include <cstdint>

class slCloudDensityMap;
class slCloudGenerationProperties;
class slCloudsPopulation;
struct slCloudLightingSettings;
struct utlRandom;

// Fills the population from the map (nothing without one). video: groups with video buffers,
// else local vertex data in the target byte order (0 this machine's). The generator serves the
// cloud boxes, the particles and the corner jitter (null: the shared generators). Returns the
// clouds added.
uint32_t slClouds_BuildClouds(const slCloudGenerationProperties& properties, slCloudsPopulation* population,
                              const slCloudDensityMap* map, const slCloudLightingSettings& lighting, bool video,
                              int32_t targetByteOrder, utlRandom* generator);

// The lighting settings of a build from the module state: its light direction (normalised) and
// colour, intensity 1 and its jitter spread.
void slClouds_MakeLightingSettings(slCloudLightingSettings* settings);

// The density map file of a properties record: "cloudscape/<CloudDensityMapName>.cdm.w32".
void slClouds_DensityMapPath(const slCloudGenerationProperties& properties, char* path, uint32_t size);

// Replaces the current population by one built from the record and its density map.
void slClouds_RebuildFromProperties(slCloudGenerationProperties* properties);
// Deactivates and frees a population the rebuild made.
void slClouds_Teardown();
// The rebuilt population (null when none).
slCloudsPopulation* slClouds_GetRebuiltPopulation();
