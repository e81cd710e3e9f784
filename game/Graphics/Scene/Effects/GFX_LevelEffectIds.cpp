/*
 * Fills a table of effect prototypes at level load, so that play code reaches an effect by slot
 * number instead of by name. A load resolves the name of each slot through the source's lookup,
 * sets up reserves and sounds, and covers the ship and bomber slots only when the level has them.
 * The ship hooks follow the ship slots because they search this table by name. Unload undoes these
 * steps while the slots still hold their pointers, and nulls them last. It must run before the
 * next load, which clears the record of sound bindings without unregistering anything.
 */
#include "Graphics/Scene/Effects/GFX_LevelEffectIds.h"

#include <bitset>

#include "AI/Events/AI_SoundHooks.h"
#include "Graphics/Scene/Effects/GFX_ShipInstanceEffects.h"
#include "Metagame/State/ME_GameState.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Particles/System/SL_ParticleSystem.h"
#include "Particles/System/SL_PrototypeLibrary.h"
#include "SL_EffectPrototype.h"

namespace
{
enum LevelEffectFlag : uint8_t
{
    kLevelEffectQuiet = 1,   // no report when missing
    kLevelEffectUnbound = 2, // never given sounds
};

// One row of the fixed table. The reserve is applied when the slot's effect is found at load and
// set back to 0 at unload.
struct LevelEffectRow
{
    const char* name;
    uint8_t flags;
    int32_t reserve; // instances the prototype keeps ready (0: none)
};

// Indexed by gfxLevelEffect, so the rows must stay in the order of the enum: slot 22,
// gfxLevelEffect_EngineExhaust, is "plane_engineexhaust" with a reserve of 8. Too few rows would
// still compile and leave null names at the end. One name may fill several slots:
// "deadstatesmokesmall" is both slot 9 and the ship group's slot 72.
constexpr LevelEffectRow kLevelEffectRows[gfxLevelEffect_Count] = {
    {"plane_death_heavy", 0, 0},
    {"plane_death_heavy", 0, 0},
    {"plane_death_medium", 0, 0},
    {"plane_death_light", 0, 0},
    {"plane_death_smokeonly", 0, 0},
    {"playerplane_death_heavy", 0, 0},
    {"playerplane_death_medium", 0, 0},
    {"playerplane_death_light", 0, 0},
    {"smoketrail_red", kLevelEffectQuiet, 0},
    {"deadstatesmokesmall", 0, 0},
    {"explosion_aircraft", 0, 0},
    {"plane_fuelexplosion", 0, 0},
    {"Plane_ShellEjection", 0, 0},
    {"Plane_BulletStrike", 0, 0},
    {"plane_cannonstrike", 0, 0},
    {"Plane_StrafeWaterWide", 0, 0},
    {"plane_waterdeathimpact", 0, 0},
    {"plane_strafeground", 0, 0},
    {"plane_strafegroundsoft", 0, 0},
    {"explosion_waterbomb", 0, 0},
    {"explosion_waterbomb_large", 0, 0},
    {"plane_enginebackfire", 0, 0},
    {"plane_engineexhaust", 0, 8},
    {"v1_rockettrail", kLevelEffectQuiet, 0},
    {"plane_spray", 0, 0},
    {"plane_megaexplosion_l", 0, 0},
    {"plane_debris_light", 0, 0},
    {"acekillpilot", 0, 0},
    {"Plane_WingFire", 0, 0},
    {"tyresmokedirt", 0, 0},
    {"explosion_vehicle", 0, 0},
    {"tankdeadstate", 0, 0},
    {"explosion_barrageballoon", 0, 0},
    {"vehicledust", 0, 0},
    {"plane_death_light", kLevelEffectUnbound, 0},
    {"explosion_barrageballoon", kLevelEffectUnbound, 0},
    {"plane_ammobox", kLevelEffectUnbound, 0},
    {"plane_ammobox", kLevelEffectUnbound, 0},
    {"plane_ammobox", 0, 0},
    {"plane_fuelexplosion", 0, 0},
    {"plane_engineexplosion", 0, 0},
    {"plane_mgtracerfire", 0, 0},
    {"aatracerburst", 0, 0},
    {"plane_cannontracer", 0, 0},
    {"plane_rockettrails", 0, 0},
    {"red_flare", kLevelEffectQuiet, 0},
    {"green_flare", kLevelEffectQuiet, 0},
    {"cannontrails2", 0, 0},
    {"torpedo_wake", 0, 0},
    {"torpedo_impact", 0, 0},
    {"plane_muzzleflash", 0, 1},
    {"ai_planemuzzleflash", 0, 1},
    {"Plane_Overheat", 0, 0},
    {"plane_overheatsmoke", 0, 0},
    {"speedlines", 0, 0},
    {"rain", 0, 0},
    {"snow", 0, 0},
    {"firestorm_2", 0, 0},
    {"firestorm_5", 0, 0},
    {"plane_debris_medium", 0, 0},
    {"plane_debris_heavy", 0, 0},
    {"plane_debrissmoke_medium", 0, 0},
    {"plane_debrissmoke_heavy", 0, 0},
    {"ES_FlakMarker", 0, 0},
    {"ES_FlakMarkerBurn", 0, 0},
    {"flak", 0, 0},
    {"littleman_muzzleflash", 0, 0},
    {"birds", 0, 0},
    {"shipwake_idle", 0, 0},
    {"wakesmall", 0, 0},
    {"shipwake", 0, 0},
    {"ship_smokestack", 0, 0},
    {"deadstatesmokesmall", 0, 0},
    {"deadstatesmokemedium", 0, 0},
    {"ship_damagesmoke", 0, 0},
    {"oilslick_small", 0, 0},
    {"bomber_death_light", 0, 0},
    {"bomber_death_medium", 0, 0},
    {"bomber_death_heavy", 0, 0},
    {"bomber_engineexplosion", 0, 0},
    {"PM_B17Exhaust", 0, 0},
    {"dead_b17exhaust", 0, 0},
};

slEffectPrototype* s_levelEffects[gfxLevelEffect_Count] = {};
// One bit for each slot whose effect was registered for sounds. The row flags alone can't tell
// this at unload, since it also depends on the source's sound flag and on the effect having been
// found.
std::bitset<gfxLevelEffect_Count> s_levelEffectsBound;

// With no library this gives null without a report, so a load then leaves null in each slot it
// covers.
slEffectPrototype* LevelEffectFromLibrary(const char* name, bool report)
{
    slPrototypeLibrary* library = gfxParticleEffectManager_GetPrototypeLibrary();
    return library != nullptr ? library->GetEffect(name, report) : nullptr;
}

// Loads the slots from first up to but not including end, so one group's end can serve as the
// start of the next. Each slot in the range is overwritten, with null when there is no lookup or
// the effect is missing.
void LoadLevelEffectRange(const gfxLevelEffectIdsSource& source, int32_t first, int32_t end)
{
    for (int32_t slot = first; slot < end; ++slot)
    {
        const LevelEffectRow& row = kLevelEffectRows[slot];
        // The name comes from gfxLevelEffect_GetName rather than from the row, so that the snow
        // variant is applied. A quiet row passes report as false: a missing "red_flare" leaves its
        // slot null without a log line.
        slEffectPrototype* effect = source.lookup != nullptr
                                        ? source.lookup(gfxLevelEffect_GetName(slot, source.snowTerrain),
                                                        (row.flags & kLevelEffectQuiet) == 0)
                                        : nullptr;
        s_levelEffects[slot] = effect;
        if (effect != nullptr && row.reserve > 0)
            effect->DeclareUniqueInstances(row.reserve);
        // Binding goes by slot, not by prototype. "plane_death_light" is registered for slot 3 but
        // not for slot 34, whose row is unbound. A prototype in two bound slots is registered
        // twice, and unload unregisters it once for each bit.
        if (effect != nullptr && source.sound && (row.flags & kLevelEffectUnbound) == 0)
        {
            aiSound_RegisterEffectPrototype(effect);
            s_levelEffectsBound.set(size_t(slot));
        }
    }
}
} // namespace

slEffectID gfxLevelEffect_Get(int32_t slot)
{
    return slot >= 0 && slot < gfxLevelEffect_Count ? s_levelEffects[slot] : nullptr;
}

const char* gfxLevelEffect_GetName(int32_t slot, bool snowTerrain)
{
    if (slot < 0 || slot >= gfxLevelEffect_Count)
        return "";
    // Only this slot has a second name; its table name is used on levels without snow.
    if (slot == gfxLevelEffect_StrafeGroundSoft && snowTerrain)
        return "plane_strafesnow";
    return kLevelEffectRows[slot].name;
}

// Slots 0 to 67 are loaded for every level, 68 to 75 with ships and 76 to 81 with large bombers. A
// skipped group's slots are not written at all: they are null because the last unload nulled them.
void gfxEffects_LoadLevelEffectIds(const gfxLevelEffectIdsSource& source)
{
    s_levelEffectsBound.reset();
    LoadLevelEffectRange(source, 0, gfxLevelEffect_ShipWakeIdle);
    if (source.ships)
    {
        LoadLevelEffectRange(source, gfxLevelEffect_ShipWakeIdle, gfxLevelEffect_BomberDeathLight);
        gfxShipInstanceEffects_Install();
    }
    else
        gfxShipInstanceEffects_Remove();
    if (source.largeBombers)
        LoadLevelEffectRange(source, gfxLevelEffect_BomberDeathLight, gfxLevelEffect_Count);
}

// Gathers the source from the running game. Without a game state the effects are still loaded, but
// none is bound to sounds.
void gfxEffects_LoadLevelEffectIds()
{
    const gfxParticleLevelInfo& level = gfxParticleEffectManager_GetLevelInfo();
    const meGameState* state = meGameState::GetInstance();
    gfxLevelEffectIdsSource source;
    source.lookup = &LevelEffectFromLibrary;
    source.sound = state != nullptr && state->IsSoundEnabled();
    source.snowTerrain = level.snowTerrain;
    source.ships = level.hasShips;
    source.largeBombers = level.hasLargeBombers;
    gfxEffects_LoadLevelEffectIds(source);
}

// The ship effects are released first, so that they no longer count as held when the effect system
// finishes the unheld ones below. Calling this with nothing loaded finds no bits and no prototypes
// to undo.
void gfxEffects_UnloadLevelEffectIds()
{
    gfxShipInstanceEffects_Remove();
    for (int32_t slot = 0; slot < gfxLevelEffect_Count; ++slot)
        if (s_levelEffectsBound.test(size_t(slot)))
            aiSound_UnregisterEffectPrototype(s_levelEffects[slot]);
    s_levelEffectsBound.reset();
    // Effects that nothing holds any more (released, or stopped and dying out) still hold their
    // prototypes' reserved pools: they end with the level.
    if (const gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance())
        if (slEffectSystem* system = manager->GetEffectSystem())
            system->FinishUnheld();
    // Done after the leftover instances have finished, since those still use the reserved pools.
    for (int32_t slot = 0; slot < gfxLevelEffect_Count; ++slot)
        if (s_levelEffects[slot] != nullptr && kLevelEffectRows[slot].reserve > 0)
            s_levelEffects[slot]->DeclareUniqueInstances(0);
    for (slEffectPrototype*& effect : s_levelEffects)
        effect = nullptr;
}
