// The cityscape, landmark and network message log monitors.
#include <algorithm>

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "AI/Events/EV_EventTypes.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "Cityscape/SL_CityScapePlacement.h"
#include "Graphics/Effects/GFX_EffectListeners.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"
#include "Graphics/Scene/Environmental/GFX_LevelCityScape.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponTypes.h"

namespace
{
// Null until SetLookup is called; damage is then still applied, with a default effect pair.
gfxCityscapeEffectsLookup s_cityscapeEffects = nullptr;

// A fire-and-forget effect at a world position; false when it could not be created.
bool StartAt(slEffectID effect, const maVector3D& position)
{
    gfxParticleEffectManager* manager = gfxParticleEffectManager::GetInstance();
    slEffectInstance* instance = nullptr;
    // CreateEffect fills the instance through its address, so it is used only once the call has
    // succeeded.
    if (manager == nullptr || effect == nullptr ||
        manager->CreateEffect(&instance, effect, gfxEffects_GetSoundHandler()) == nullptr)
        return false;
    gfxEffects_TraceStart(-1, effect);
    instance->SetTransform(gfxPlaneEffectsHandler::Translation(position));
    // The transform is set first, because the instance is given up here and not touched again.
    gfxPlaneEffectsHandler::LetGo(instance);
    return true;
}

void StartCityscapeEffect(slEffectID effect, const maVector3D& position)
{
    // A null effect means there is nothing to play and is passed over in silence; the warning is
    // for an effect that exists but did not start.
    if (effect != nullptr && !StartAt(effect, position))
        crLog_Warning("Effect instance not created?!?");
}

void CityscapeOnDamage(const void* payload)
{
    // Listeners are plain functions, so the object is looked up at each event, and an event that
    // finds none is dropped. The cast holds because this function is registered for
    // CityscapeDamage alone.
    if (gfxCityscapeEffectsListener* city = gfxCityscapeEffectsListener::GetInstance())
        city->OnCityscapeDamage(*static_cast<const evEvent_CityscapeDamage*>(payload));
}
void CityscapeIgnore(const void*) {}

// Landmark hits start no effects of their own (the landmark's damage draws them).
void LandMarkLookup(const void*) {}

void MessageLogOnDying(const void* payload)
{
    if (gfxNetworkMessageLogEventListener* log = gfxNetworkMessageLogEventListener::GetInstance())
        log->OnEntityDying(*static_cast<const evEvent_EntityDying*>(payload));
}
void MessageLogIgnore(const void*) {}

void Listen(int32_t type, evEventListener listener, bool add)
{
    // Without an event manager nothing is registered and no error is given, so the manager has to
    // exist before a listener object is built.
    evEventManager* events = evEventManager::GetInstance();
    if (events == nullptr)
        return;
    if (add)
        events->AddListener(type, listener);
    else
        events->RemoveListener(type, listener);
}
} // namespace

void gfxCityscapeEffects_SetLookup(gfxCityscapeEffectsLookup lookup)
{
    s_cityscapeEffects = lookup;
}

gfxCityscapeEffectsListener::gfxCityscapeEffectsListener(const aiMissionSpec*)
{
    Listen(evEventType_CityscapeDamage, &CityscapeOnDamage, true);
    Listen(evEventType_CityscapeDamage, &CityscapeIgnore, true);
}

gfxCityscapeEffectsListener::~gfxCityscapeEffectsListener()
{
    // Removal passes the same type and function pairs as the constructor; a pair added there needs
    // its counterpart here.
    Listen(evEventType_CityscapeDamage, &CityscapeOnDamage, false);
    Listen(evEventType_CityscapeDamage, &CityscapeIgnore, false);
}

void gfxCityscapeEffectsListener::OnCityscapeDamage(const evEvent_CityscapeDamage& damage)
{
    slCityScape* cityscape = gfxEnvironment_GetCityScape();
    if (cityscape == nullptr)
        return;
    // The placement id is two words: the cell, then the entry in that cell.
    const int32_t cell = damage.blockKey[0];
    const int32_t entry = damage.blockKey[1];
    slCityScapePlacement* placement = cityscape->GetPlacementInCell(cell, entry);
    if (placement == nullptr)
        return;
    const maVector3D position = placement->position;
    const uint16_t total = placement->GetTotalHealth();
    // Clamped before narrowing to 16 bits: 70000 becomes 65535 instead of wrapping to 4464, and a
    // negative value becomes 0, which ends the call below.
    const uint16_t amount = uint16_t(std::clamp(damage.damagePoints, 0, 0xFFFF));
    // A placement already at its total health takes no more hits, which also keeps its destruction
    // effect from starting again with each later one.
    if (placement->GetDamageTaken() >= total || amount == 0)
        return;
    const uint16_t before = placement->GetDamageTaken();
    cityscape->DamagePlacement({uint32_t(cell), uint32_t(entry)}, amount, damage.sizeClass == 1);
    // Linked entities get the damage the placement actually recorded, which need not equal the
    // amount asked for.
    const int32_t change = int32_t(placement->GetDamageTaken()) - int32_t(before);
    if (change != 0)
    {
        // The search goes on after a match, so several entities linked to the same cell and entry
        // each take the damage.
        if (const aiEntityManager* entities = aiEntityManager::GetInstance())
            for (const aiEntityManager::CityscapeLink& link : entities->GetCityscapeLinks())
            {
                aiEntity* linked = link.cellIndex == cell && link.entryIndex == entry
                                       ? entities->GetEntity(link.entityId)
                                       : nullptr;
                if (linked == nullptr)
                    continue;
                // Copying the event keeps its source, flags and weapon type; just the target and
                // the amount are replaced.
                evEvent_DamageEffect copy = damage.damage;
                copy.m_target = linked->GetId();
                copy.m_amount = float(change);
                linked->TakeDamage(copy);
            }
    }
    // Looked up after the damage, so the lookup sees the placement in its new state.
    const gfxCityscapeEffectPair effects =
        s_cityscapeEffects != nullptr ? s_cityscapeEffects(*placement) : gfxCityscapeEffectPair();
    // The blow that brings the placement to its total starts both effects, destruction first and
    // then the hit.
    if (placement->GetDamageTaken() >= total)
        StartCityscapeEffect(effects.destruction, position);
    StartCityscapeEffect(effects.hit, position);
}

gfxLandMarksEffectsListener::gfxLandMarksEffectsListener(const aiMissionSpec*)
{
    Listen(evEventType_LandMark, &LandMarkLookup, true);
}

gfxLandMarksEffectsListener::~gfxLandMarksEffectsListener()
{
    Listen(evEventType_LandMark, &LandMarkLookup, false);
}

int32_t gfxNetworkMessageLog_CauseOf(const evEvent_DamageEffect& fatalDamage)
{
    // Flags go before the weapon type, and 0x2 before 0x1: flags of 3 give 2 whatever the weapon.
    // With neither bit set, the listed weapons give 0 and the rest 3.
    if ((fatalDamage.m_flags & 0x2u) != 0)
        return 2;
    if ((fatalDamage.m_flags & 0x1u) != 0)
        return 1;
    switch (fatalDamage.m_weaponType)
    {
    case wsWeaponType_MachineGun:
    case wsWeaponType_Cannon:
    case wsWeaponType_Rocket:
    case wsWeaponType_Flak:
    case wsWeaponType_BattleCannon:
    case wsWeaponType_Jazz: return 0;
    default: return 3;
    }
}

gfxNetworkMessageLogEventListener::gfxNetworkMessageLogEventListener()
{
    Listen(evEventType_EntityDying, &MessageLogOnDying, true);
    Listen(evEventType_NetworkPlayerJoined, &MessageLogIgnore, true);
    Listen(evEventType_NetworkPlayerLeft, &MessageLogIgnore, true);
}

gfxNetworkMessageLogEventListener::~gfxNetworkMessageLogEventListener()
{
    Listen(evEventType_EntityDying, &MessageLogOnDying, false);
    Listen(evEventType_NetworkPlayerJoined, &MessageLogIgnore, false);
    Listen(evEventType_NetworkPlayerLeft, &MessageLogIgnore, false);
}

void gfxNetworkMessageLogEventListener::OnEntityDying(const evEvent_EntityDying& dying)
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    const aiEntity* entity = entities != nullptr ? entities->GetEntity(dying.m_target) : nullptr;
    // The entity must still be found by its id when the event arrives; otherwise, or when it is
    // not a player aircraft, no message is logged.
    if (entity == nullptr || entity->type != aiEntityType_PlayerAircraft)
        return;
    // The cast gives null both for a missing element and for one of another class. Finding the log
    // at each death avoids holding a pointer to a HUD element that may be gone.
    gfxNetworkMessageLog* log = dynamic_cast<gfxNetworkMessageLog*>(gfxHUDManager_FindElement("NetworkMessageLog"));
    if (log == nullptr)
        return;
    // Allocated after the last early return, so no path drops the message; from here on the log
    // has it and nothing in this function deletes it.
    log->AddMessage(new gfxNetworkMessage_PlayerDeath(dying.m_fatalDamage.m_source, dying.m_target,
                                                      gfxNetworkMessageLog_CauseOf(dying.m_fatalDamage)));
}
