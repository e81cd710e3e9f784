#pragma once
// The fire zones' flicker and lights. Each frame of the simulation every fire zone of the mission
// gets a new flicker value in [-1, 1) (from the fire lights' own generator, never the
// simulation's); each rendered frame every burning zone (one with fires) becomes one fire light at
// the centre of its fires, sized by its light size and flickering by its value.

#include <cstdint>

struct utlRandom;
class aiFireZone;
class gfxBuildingFireLightSettings;

// The flicker of every fire zone of the running mission.
void gfxFires_UpdateFlicker();
// The frame's fire lights (after the deferred list is emptied): the colour, then one light for
// each zone of the running mission that has fires.
void gfxFires_AddLights();

// The parts, for the mission-free callers and tests.
// r x 2^-32 x 2 - 1 for the next 32-bit number r of the generator.
float gfxFires_NextFlicker(utlRandom* random);
// One zone's light into the deferred list (false when the zone has no fires).
bool gfxFires_AddZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& settings);
// The fire lights' generator (seeded with 15 at its first use).
utlRandom* gfxFires_GetFlickerRandom();
