/*
 * Turns the flicker and fires of the mission's fire zones into lights for the renderers. The
 * flicker pass stores one random value in each zone, and the light pass later reads it back, so
 * both passes share state only through the zones and the settings. Each light pass first empties
 * the receiving lists, then refills them from the burning zones. A restart is separate: it clears
 * the fire pool and relights the zones from their placements.
 */
#include "Graphics/Effects/GFX_FireLights.h"

#include <algorithm>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "Graphics/Simulation/Effects/GFX_Fires.h"
#include "Graphics/Environmental/GFX_CityScapeFireLights.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Scene/Environmental/GFX_LandMarks.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Metagame/State/ME_GameState.h"
#include "SL_DeferredFireLights.h"
#include "Utility/UTL_Random.h"

namespace
{
// Calls visit with each fire zone of the running mission that exists and its placement, in
// placement order.
template <class Visit>
void ForEachZoneAndPlacement(Visit visit)
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    // Without a mission or a script manager no zone is visited, so callers need no checks of their
    // own.
    if (spec == nullptr || scripts == nullptr)
        return;
    for (uint32_t i = 0; i < spec->GetFireZoneCount(); ++i)
        if (const aiFireZonePlacement* placement = spec->GetFireZone(i))
            if (aiFireZone* zone = scripts->FindFireZone(placement->m_placementID))
                visit(*zone, *placement);
}

template <class Visit>
void ForEachZone(Visit visit)
{
    ForEachZoneAndPlacement([&visit](aiFireZone& zone, const aiFireZonePlacement&) { visit(zone); });
}

const gfxBuildingFireLightSettings& LightSettings()
{
    // The defaults are static because the function returns a reference, which must outlive the
    // call when no level settings exist.
    static const gfxBuildingFireLightSettings s_defaults;
    const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    const gfxLevelEnvironmentSettings* settings = planet != nullptr ? planet->GetSettings() : nullptr;
    return settings != nullptr ? settings->BuildingFireLights : s_defaults;
}
} // namespace

utlRandom* gfxFires_GetFlickerRandom()
{
    static utlRandom s_random;
    static bool s_seeded = false;
    if (!s_seeded)
    {
        // Seeding happens once per program run, so the sequence carries on across missions.
        utlRandom_Seed(&s_random, 15u);
        s_seeded = true;
    }
    return &s_random;
}

float gfxFires_NextFlicker(utlRandom* random)
{
    // The scaling is done in double, which holds all 32 bits exactly; r = 0 gives -1, 0x80000000
    // gives 0 and 0xC0000000 gives 0.5.
    return float(double(utlRandom_UInt32(random)) * 0x1p-32 * 2.0 - 1.0);
}

void gfxFires_UpdateFlicker()
{
    utlRandom* random = gfxFires_GetFlickerRandom();
    // One number is drawn per existing zone in placement order, so adding or reordering zones
    // changes the values the others get.
    ForEachZone([random](aiFireZone& zone) { zone.SetFlicker(gfxFires_NextFlicker(random)); });
}

gfxBuildingFireLight gfxFires_ZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& s)
{
    const float f = zone.GetFlicker();
    const float size = zone.GetLightSize();
    // With Intensity 2, IntensityFlicker 0.5 and f = 0.5 this is 2.25.
    const float intensity = f * s.IntensityFlicker + s.Intensity;
    gfxBuildingFireLight light;
    light.position = zone.GetFireCentre();
    light.size = size * s.GlobalLightSizeNormalised;
    // Only this size flickers: a zone size of 10, a directional factor of 2, a flicker factor of
    // 0.1 and f = 0.5 give 1.05 x 20 = 21.
    light.secondSize = (f * s.LightSizeFlickerNormalised + 1.0f) * (size * s.DirectionalLightSizeNormalised);
    light.falloff = 0.1f;
    light.colour[0] = s.LightColor.x * intensity;
    light.colour[1] = s.LightColor.y * intensity;
    light.colour[2] = s.LightColor.z * intensity;
    light.colour[3] = s.Reflectivity;
    return light;
}

bool gfxFires_AddZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& s, bool deferred, bool cityscape)
{
    if (zone.GetFireCount() <= 0)
        return false;
    const gfxBuildingFireLight light = gfxFires_ZoneLight(zone, s);
    // This list takes no colour per light; the shared one is set in gfxFires_AddLights.
    if (deferred)
        slDeferredFireLights::Add(light.position, light.size, light.secondSize);
    if (cityscape)
        gfxCityScapeFireLights_Add(light);
    // The landmarks get the light whatever the two flags say. For the buildings below, the sizes
    // are sorted because the flicker can move the second below the first.
    gfxLandMarks_AddFireLight(light);
    // The buildings take it as an area light between the two sizes; the colour already carries
    // the intensity.
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->AddAreaLight(light.position, std::min(light.size, light.secondSize),
                                std::max(light.size, light.secondSize), 1.0f, light.colour);
    return true;
}

void gfxFires_AddLights()
{
    // Emptying comes before any check, so the last frame's lights vanish even when no mission is
    // running.
    slDeferredFireLights::Clear();
    gfxCityScapeFireLights_Clear();
    gfxLandMarks_ClearFireLights();
    if (gfxLandMarkBuildings* buildings = gfxLandMarkBuildings::GetInstance())
        buildings->ClearAreaLights();
    const gfxBuildingFireLightSettings& s = LightSettings();
    const bool lighting = gfxEnvironment::GetInstance() != nullptr;
    if (lighting)
    {
        // The shared colour leaves out Intensity and the flicker, so deferred lights flicker only
        // through their second size.
        const float colour[4] = {s.LightColor.x * 4.0f, s.LightColor.y * 4.0f, s.LightColor.z * 4.0f, s.Reflectivity};
        slDeferredFireLights::SetColour(colour);
    }
    const gfxPlanetEnvironment* planet = gfxPlanetEnvironment::GetInstance();
    const bool cityscape = planet != nullptr && planet->GetCityScape() != nullptr;
    ForEachZone([&](aiFireZone& zone) { gfxFires_AddZoneLight(zone, s, lighting, cityscape); });
}

void gfxFires_RestartZones(const std::vector<gfxFireZoneRestart>& zones)
{
    // Clearing frees every index, so those the zones still hold are stale until the next loop
    // drops them.
    gfxFires_Clear();
    // Every zone forgets its old indices before any zone is handed new ones.
    for (const gfxFireZoneRestart& entry : zones)
        if (entry.zone != nullptr)
            entry.zone->DropFires();
    // A zone listed without a placement has lost its fires above and stays unlit.
    for (const gfxFireZoneRestart& entry : zones)
        if (entry.zone != nullptr && entry.placement != nullptr)
            entry.zone->InitFromPlacement(*entry.placement);
}

void gfxFires_RestartMissionZones()
{
    // The pairs are collected first because the restart walks them twice; with no mission the list
    // is empty, yet the pool is still cleared.
    std::vector<gfxFireZoneRestart> zones;
    ForEachZoneAndPlacement(
        [&zones](aiFireZone& zone, const aiFireZonePlacement& placement) { zones.push_back({&zone, &placement}); });
    gfxFires_RestartZones(zones);
}
