#pragma once
// The fire zones' flicker and lights. Each frame of the simulation every fire zone of the mission
// gets a new flicker value in [-1, 1) (from the fire lights' own generator, never the
// simulation's); each rendered frame every burning zone (one with fires) becomes one fire light at
// the centre of its fires, sized by its light size and flickering by its value, for the deferred
// lighting, the cityscape and the landmark buildings.

#include <cstdint>
#include <vector>

#include "Graphics/Scene/Environmental/GFX_LandMarks.h"

struct utlRandom;
class aiFireZone;
class aiFireZonePlacement;
class gfxBuildingFireLightSettings;

// The flicker of every fire zone of the running mission.
void gfxFires_UpdateFlicker();
// The frame's fire lights: the deferred, cityscape and landmark lists emptied, the deferred colour
// (while the environment's lighting exists), then one light for each zone of the running mission
// that has fires.
void gfxFires_AddLights();

// The parts, for the mission-free callers and tests.
// r x 2^-32 x 2 - 1 for the next 32-bit number r of the generator.
float gfxFires_NextFlicker(utlRandom* random);
// A zone's light: at its fires' centre, sizes L x global and (f x flicker + 1) x L x directional
// (L its light size, f its flicker), fall-off 0.1, colour LightColor x (f x IntensityFlicker +
// Intensity) with the reflectivity.
gfxBuildingFireLight gfxFires_ZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& settings);
// One zone's light (false, nothing added, when the zone has no fires): into the deferred list,
// the cityscape's list (when the level has a city) and to the landmark buildings.
bool gfxFires_AddZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& settings, bool deferred = true,
                           bool cityscape = false);
// The fire lights' generator (seeded with 15 at its first use).
utlRandom* gfxFires_GetFlickerRandom();

// The mission restart's fires: the pool cleared (every index free), every zone's old indices
// forgotten, then each zone lit again from its placement, in order.
struct gfxFireZoneRestart
{
    aiFireZone* zone;
    const aiFireZonePlacement* placement;
};
void gfxFires_RestartZones(const std::vector<gfxFireZoneRestart>& zones);
// The same for the zones of the running mission.
void gfxFires_RestartMissionZones();
