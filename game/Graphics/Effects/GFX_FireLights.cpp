#include "Graphics/Effects/GFX_FireLights.h"

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/Mission/AI_PlacementRecords.h"
#include "AI/Scripting/AI_ScriptManager.h"
#include "AI/SkyDefences/AI_FireZone.h"
#include "Graphics/Environmental/GFX_Environment.h"
#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_PlanetEnvironment.h"
#include "Metagame/ME_GameState.h"
#include "SL_DeferredFireLights.h"
#include "Utility/UTL_Random.h"

namespace
{
// Calls visit for each fire zone of the running mission that exists, in placement order.
template <class Visit>
void ForEachZone(Visit visit)
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    aiScriptManager* scripts = aiScriptManager::GetInstance();
    if (spec == nullptr || scripts == nullptr)
        return;
    for (uint32_t i = 0; i < spec->GetFireZoneCount(); ++i)
        if (const aiFireZonePlacement* placement = spec->GetFireZone(i))
            if (aiFireZone* zone = scripts->FindFireZone(placement->m_placementID))
                visit(*zone);
}

const gfxBuildingFireLightSettings& LightSettings()
{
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
        utlRandom_Seed(&s_random, 15u);
        s_seeded = true;
    }
    return &s_random;
}

float gfxFires_NextFlicker(utlRandom* random)
{
    return float(double(utlRandom_UInt32(random)) * 0x1p-32 * 2.0 - 1.0);
}

void gfxFires_UpdateFlicker()
{
    utlRandom* random = gfxFires_GetFlickerRandom();
    ForEachZone([random](aiFireZone& zone) { zone.SetFlicker(gfxFires_NextFlicker(random)); });
}

bool gfxFires_AddZoneLight(const aiFireZone& zone, const gfxBuildingFireLightSettings& s)
{
    if (zone.GetFireCount() <= 0)
        return false;
    const float f = zone.GetFlicker();
    const float size = zone.GetLightSize();
    const float s1 = size * s.GlobalLightSizeNormalised;
    const float s2 = (f * s.LightSizeFlickerNormalised + 1.0f) * (size * s.DirectionalLightSizeNormalised);
    return slDeferredFireLights::Add(zone.GetFireCentre(), s1, s2);
}

void gfxFires_AddLights()
{
    slDeferredFireLights::Clear();
    const gfxBuildingFireLightSettings& s = LightSettings();
    const bool lighting = gfxEnvironment::GetInstance() != nullptr;
    if (lighting)
    {
        const float colour[4] = {s.LightColor.x * 4.0f, s.LightColor.y * 4.0f, s.LightColor.z * 4.0f, s.Reflectivity};
        slDeferredFireLights::SetColour(colour);
    }
    if (!lighting)
        return;
    ForEachZone([&s](aiFireZone& zone) { gfxFires_AddZoneLight(zone, s); });
}
