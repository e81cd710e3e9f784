/*
 * Answers for a few effects that must be found even when no level table is loaded. A request tries
 * the level's slot first, then the effect remembered here, and last the prototype library, whose
 * answer is remembered.
 */
#include "Graphics/Scene/Effects/GFX_PreloadedEffects.h"

#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"
#include "Particles/GFX_ParticleEffectManager.h"

namespace
{
// Names and slots are both indexed by gfxPreloadedEffect, so a new effect needs an entry in each,
// at the same position.
constexpr const char* kNames[gfxPreloadedEffect_Count] = {"flak", "ES_FlakMarker", "ES_FlakMarkerBurn", "firestorm_2",
                                                          "firestorm_5"};
// Their slots in the level's effect-id table, which answers first while a level is loaded.
constexpr int32_t kSlots[gfxPreloadedEffect_Count] = {gfxLevelEffect_Flak, gfxLevelEffect_FlakMarker,
                                                      gfxLevelEffect_FlakMarkerBurn, gfxLevelEffect_FireSmall,
                                                      gfxLevelEffect_FireLarge};
slEffectID s_preloadedEffectsEffects[gfxPreloadedEffect_Count] = {};
// The library the effects were found in; another library (or none) means look again.
const slPrototypeLibrary* s_library = nullptr;
} // namespace

const char* gfxPreloadedEffect_GetName(gfxPreloadedEffect which)
{
    return which >= 0 && which < gfxPreloadedEffect_Count ? kNames[which] : "";
}

// With a level loaded, the flak effect comes straight from its slot and nothing is stored here. An
// effect given to gfxPreloadedEffect_Set is therefore seen only while that slot is null.
slEffectID gfxPreloadedEffect_Get(gfxPreloadedEffect which)
{
    if (which < 0 || which >= gfxPreloadedEffect_Count)
        return nullptr;
    if (slEffectID slot = gfxLevelEffect_Get(kSlots[which]); slot != nullptr)
        return slot;
    if (s_preloadedEffectsEffects[which] != nullptr)
        return s_preloadedEffectsEffects[which];
    slPrototypeLibrary* library = gfxParticleEffectManager_GetPrototypeLibrary();
    if (library != s_library)
    {
        // The reset also nulls s_library, so the new library has to be stored after it.
        gfxPreloadedEffect_Reset();
        s_library = library;
    }
    // A miss stays null and is not marked as tried, so the next request asks the library again,
    // without a report each time.
    if (library != nullptr)
        s_preloadedEffectsEffects[which] = library->GetEffect(kNames[which], false);
    return s_preloadedEffectsEffects[which];
}

void gfxPreloadedEffect_Reset()
{
    for (slEffectID& effect : s_preloadedEffectsEffects)
        effect = nullptr;
    s_library = nullptr;
}

void gfxPreloadedEffect_Set(gfxPreloadedEffect which, slEffectID effect)
{
    if (which >= 0 && which < gfxPreloadedEffect_Count)
        s_preloadedEffectsEffects[which] = effect;
}
