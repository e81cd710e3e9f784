/*
 * Keeps one effects handler per aircraft and feeds it from game events and the frame update. The
 * listener builds the handlers from the mission's placements and registers plain callbacks, which
 * find the right handler by entity id and pass the event on. Firing events then start and stop the
 * muzzle flares, while death and respawn stop them. Flares can be made only once the entities
 * exist, so OnEntitiesCreated has to follow construction. On teardown the events stop first, then
 * the handlers go, and the flare manager goes last.
 */
#include "Graphics/Effects/GFX_PlaneEffects.h"

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

#include <algorithm>

#include "AI/Combat/AI_WeaponGroup.h"
#include "AI/Mission/AI_EntityPlacement.h"
#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "AI/World/AI_EntityModify.h"
#include "Collision/CN_PlaneChunkManager.h"
#include "Graphics/Effects/GFX_LevelEffectIds.h"
#include "Graphics/Effects/GFX_MuzzleFlare.h"
#include "Particles/GFX_ParticleEffectManager.h"
#include "Tracing/CR_Log.h"
#include "WeaponSystem/WS_WeaponTypes.h"

bool gfxPlaneEffectsHandler::SetSmoke(int32_t level)
{
    if (level < 0 || level >= gfxPlaneEffects_SmokeLevelCount)
        return false;
    m_smokeLevel = level;
    return true;
}

void gfxPlaneEffectsHandler::StartEngineSmoke(const char* propeller)
{
    // Each call appends, so the same propeller can appear twice. Null is stored as an empty string
    // because std::string cannot be built from a null pointer.
    m_engineSmoke.emplace_back(propeller != nullptr ? propeller : "");
}

bool gfxPlaneEffectsHandler::StartBreakOff(int32_t chunkType, bool collision, bool)
{
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    if (chunks == nullptr)
        return false;
    bool cameOff = false;
    for (int32_t chunk = 0; chunk < cnPlaneChunk_ChunkCount; ++chunk)
    {
        // chunkType is a mask with one bit per chunk: 5 (binary 101) asks for chunks 0 and 2. The
        // shift needs chunk numbers below 32.
        const uint32_t bit = 1u << chunk;
        if ((uint32_t(chunkType) & bit) == 0)
            continue;
        // The bit is recorded only when the manager returns a detached chunk, so a refused request
        // does not mark the part as gone. One success is enough for a true result.
        if (chunks->DetachPlaneChunk(cnPlaneChunkRequest{chunk, m_entityId, collision}) != nullptr)
        {
            DetachChunk(bit);
            cameOff = true;
        }
    }
    return cameOff;
}

void gfxPlaneEffectsHandler::PlayDeathEffect(int32_t index, const maVector3D& point)
{
    // The # prefix marks an effect chosen by number: index 3 is stored as "#3" in the same list as
    // the named ones. Both variants also overwrite the fatal damage position.
    m_deathEffects.push_back("#" + std::to_string(index));
    m_fatalDamagePosition = point;
}

void gfxPlaneEffectsHandler::PlayNamedDeathEffect(const char* name, const maVector3D& point)
{
    m_deathEffects.emplace_back(name != nullptr ? name : "");
    m_fatalDamagePosition = point;
}

void gfxPlaneEffectsHandler::StartSmokeTrail(const char* effect)
{
    // A new trail replaces the old one, unlike engine smoke, which accumulates.
    m_smokeTrail = effect != nullptr ? effect : "";
}

void gfxPlaneEffectsHandler::OnHit()
{
    aiEntityModify::Jolt(m_entityId, 0.8f);
}

gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId)
{
    const gfxPlaneEffectsListener* listener = gfxPlaneEffectsListener::GetInstance();
    // The event callbacks are free functions with no object of their own, so they reach the
    // handlers through this lookup.
    return listener != nullptr ? listener->GetHandler(entityId) : nullptr;
}

void gfxPlaneEffectsHandler::OnGameEvent(int32_t type, const void* payload)
{
    // The counter table has 13 slots, so 12 is the highest type counted; the check keeps other
    // numbers from indexing outside it.
    if (type >= 0 && type < kGameEventTypes)
        ++m_gameEvents[type];
    // Types 0, 1 and 6 are only counted. The casts below trust that the type matches the payload's
    // struct, which the callbacks ensure by pairing the two.
    switch (type)
    {
    case 2:
    case 3:
        StopAllEffects();
        break;
    case 11:
        OnFiringStarted(*static_cast<const evEvent_FiringStarted*>(payload));
        break;
    case 12:
        OnFiringStopped(*static_cast<const evEvent_FiringStopped*>(payload));
        break;
    default:
        break;
    }
}

// ---- Handler: muzzle flares ----

namespace
{
bool PlaneFlareWeapon(int32_t weaponKind)
{
    return weaponKind == wsWeaponType_MachineGun || weaponKind == wsWeaponType_Cannon ||
           weaponKind == wsWeaponType_Jazz;
}

// The pointer is taken by reference and cleared, so a second call does nothing. If the manager is
// already gone, the pointer is simply forgotten.
void PlaneReleaseFlare(MuzzleFlareInstance*& flare)
{
    if (flare == nullptr)
        return;
    if (gfxMuzzleFlareManager* manager = gfxMuzzleFlareManager::GetInstance())
        manager->ReleaseInstance(flare);
    flare = nullptr;
}

// Whether the aircraft's weapon groups hold weapons of the kind.
bool PlaneHasWeaponsOfKind(const aiEntity& entity, int32_t kind)
{
    return entity.FindWeaponGroupOfKind(kind) != nullptr;
}
} // namespace

gfxPlaneEffectsHandler::~gfxPlaneEffectsHandler()
{
    // This goes through the flare manager, so handlers must be destroyed while it still exists.
    PlaneReleaseFlare(m_gunFlare);
    PlaneReleaseFlare(m_jazzFlare);
}

aiEntity* gfxPlaneEffectsHandler::FindEntity() const
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    // The entity is looked up by id on each use instead of being kept as a pointer, and callers
    // must handle null.
    return entities != nullptr ? entities->GetEntity(m_entityId) : nullptr;
}

void gfxPlaneEffectsHandler::Update(aiEntity*, const void*)
{
    ++m_updates;
}

void gfxPlaneEffectsHandler::OnEntitiesCreated()
{
    aiEntity* entity = FindEntity();
    gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance();
    if (entity == nullptr || flares == nullptr)
        return;
    // Machine guns and cannons share one flare. The null tests here and below let this method run
    // again without making duplicates, for example after a first call that found no entity.
    if (m_gunFlare == nullptr &&
        (PlaneHasWeaponsOfKind(*entity, wsWeaponType_MachineGun) || PlaneHasWeaponsOfKind(*entity, wsWeaponType_Cannon)))
        m_gunFlare = flares->CreateInstance(entity, -1);
    if (m_jazzFlare == nullptr && PlaneHasWeaponsOfKind(*entity, wsWeaponType_Jazz))
        m_jazzFlare = flares->CreateInstance(entity, -2);
}

MuzzleFlareInstance* gfxPlaneEffectsHandler::FlareFor(int32_t weaponKind) const
{
    if (!PlaneFlareWeapon(weaponKind))
        return nullptr;
    // The result is also null when the flare was never made, so callers test it even for gun
    // kinds.
    return weaponKind == wsWeaponType_Jazz ? m_jazzFlare : m_gunFlare;
}

void gfxPlaneEffectsHandler::OnFiringStarted(const evEvent_FiringStarted& event)
{
    if (!PlaneFlareWeapon(event.weaponKind))
        return;
    // This comes before the turret test, so turret fire sets the firing bit too but touches
    // neither the flares nor the overheated bits.
    m_effectBits |= gfxPlaneEffectsBit_Firing;
    // Turret weapons have no flares of their own yet.
    if ((event.flags & aiFiringEvent_Turret) != 0)
        return;
    // A start flagged as overheating stops the flare instead of starting it. From a word of 0, an
    // overheated jazz start gives 0x1 | 0x4 = 0x5, and a normal jazz start after it clears 0x4 and
    // leaves 0x1.
    const bool overheated = (event.flags & aiFiringEvent_Overheating) != 0;
    const uint32_t bit =
        event.weaponKind == wsWeaponType_Jazz ? gfxPlaneEffectsBit_JazzOverheated : gfxPlaneEffectsBit_GunsOverheated;
    MuzzleFlareInstance* flare = FlareFor(event.weaponKind);
    if (overheated)
    {
        if (flare != nullptr)
            flare->Stop();
        m_effectBits |= bit;
    }
    else
    {
        if (flare != nullptr)
            flare->Start();
        m_effectBits &= ~bit;
    }
}

void gfxPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    if (!PlaneFlareWeapon(event.weaponKind))
        return;
    // One bit serves all three weapon kinds and turrets, so the latest start or stop event decides
    // it.
    m_effectBits &= ~uint32_t(gfxPlaneEffectsBit_Firing);
    if ((event.flags & aiFiringEvent_Turret) != 0)
        return;
    if (MuzzleFlareInstance* flare = FlareFor(event.weaponKind))
        flare->Stop();
    const uint32_t bit =
        event.weaponKind == wsWeaponType_Jazz ? gfxPlaneEffectsBit_JazzOverheated : gfxPlaneEffectsBit_GunsOverheated;
    // The stop event also settles the overheated bit: a word of 0x1 becomes 0x2 when guns stop
    // through overheating, and 0 when they stop normally.
    if ((event.flags & aiFiringEvent_Overheating) != 0)
        m_effectBits |= bit;
    else
        m_effectBits &= ~bit;
}

void gfxPlaneEffectsHandler::StopAllEffects()
{
    // The instances are kept and only stopped, so the next firing start can use them again. The
    // effect bits are not reset here.
    if (m_gunFlare != nullptr)
        m_gunFlare->Stop();
    if (m_jazzFlare != nullptr)
        m_jazzFlare->Stop();
}

// ---- The player's handler ----

namespace
{
// The overheat type needs its own function because a reference to a MuzzleFlareInstance pointer
// cannot bind to a pointer of another type.
void PlaneReleaseOverheat(MuzzleFlareInstanceOverheat*& flare)
{
    if (flare == nullptr)
        return;
    if (gfxMuzzleFlareManager* manager = gfxMuzzleFlareManager::GetInstance())
        manager->ReleaseInstance(flare);
    flare = nullptr;
}
} // namespace

gfxPlayerPlaneEffectsHandler::~gfxPlayerPlaneEffectsHandler()
{
    // The base destructor runs after this one and returns the ordinary flares.
    PlaneReleaseOverheat(m_gunOverheat);
    PlaneReleaseOverheat(m_jazzOverheat);
}

void gfxPlayerPlaneEffectsHandler::OnEntitiesCreated()
{
    // The base call makes the ordinary flares; the glows below follow the same weapon tests and
    // the same guard against duplicates.
    gfxPlaneEffectsHandler::OnEntitiesCreated();
    aiEntity* entity = FindEntity();
    gfxMuzzleFlareManager* flares = gfxMuzzleFlareManager::GetInstance();
    if (entity == nullptr || flares == nullptr)
        return;
    if (m_gunOverheat == nullptr &&
        (PlaneHasWeaponsOfKind(*entity, wsWeaponType_MachineGun) || PlaneHasWeaponsOfKind(*entity, wsWeaponType_Cannon)))
        m_gunOverheat = flares->CreateOverheatInstance(entity, -1);
    if (m_jazzOverheat == nullptr && PlaneHasWeaponsOfKind(*entity, wsWeaponType_Jazz))
        m_jazzOverheat = flares->CreateOverheatInstance(entity, -2);
}

void gfxPlayerPlaneEffectsHandler::OnFiringStopped(const evEvent_FiringStopped& event)
{
    // The base call updates the flares and effect bits first. A stop flagged as out of fire then
    // leaves both glows alone.
    gfxPlaneEffectsHandler::OnFiringStopped(event);
    if (!PlaneFlareWeapon(event.weaponKind) || (event.flags & aiFiringEvent_OutOfFire) != 0)
        return;
    if (event.weaponKind == wsWeaponType_Jazz)
    {
        if (m_jazzOverheat != nullptr)
            m_jazzOverheat->Stop();
    }
    else if ((event.flags & aiFiringEvent_Turret) == 0 && m_gunOverheat != nullptr)
        m_gunOverheat->Stop();
}

void gfxPlayerPlaneEffectsHandler::StopAllEffects()
{
    gfxPlaneEffectsHandler::StopAllEffects();
    // Release here is the glow's own method and the pointer stays set; giving the instance back to
    // the manager is left to the destructor.
    if (m_gunOverheat != nullptr)
        m_gunOverheat->Release();
    if (m_jazzOverheat != nullptr)
        m_jazzOverheat->Release();
}

// ---- The plane monitor ----

gfxPlaneEffectsListener::gfxPlaneEffectsListener(const aiMissionSpec* spec)
{
    // The flares' manager lives as long as the monitor (a second one is the singleton fatal).
    // It needs the shared flare effect: a level whose effects lack it shows no flares.
    if (gfxParticleEffectManager::GetInstance() != nullptr)
    {
        if (gfxMuzzleFlareManager::GetInstance() != nullptr)
            crSingleton_ReportCreatedTwice();
        else if (gfxLevelEffect_Get(gfxLevelEffect_AiMuzzleFlash) == nullptr)
            crLog_Error("gfxPlaneEffectsListener - the level has no \"ai_planemuzzleflash\" effect: no muzzle flares");
        else
        {
            // No pointer is kept because the manager is reached through its singleton. The flag
            // makes the destructor delete it only when this listener created it.
            new gfxMuzzleFlareManager();
            m_ownsFlares = true;
        }
    }
    // Registration comes before the mission check, so a null spec still gets the callbacks. Events
    // that arrive before a handler exists are ignored by the lookup.
    StartEvents();
    if (spec == nullptr)
        return;
    // The counts only reserve room; the loop below decides which handlers are made.
    const size_t planes = size_t(spec->GetEntityTypeCount(aiEntityType_SimpleAIAircraft)) +
                          spec->GetEntityTypeCount(aiEntityType_ComplexAIAircraft) +
                          spec->GetEntityTypeCount(aiEntityType_PlayerAircraft);
    m_pool.Reserve(planes);
    m_updateList.reserve(planes);
    for (uint32_t i = 0; i < spec->GetEntityPlacementCount(); ++i)
    {
        const aiEntityPlacement* placement = spec->GetEntityPlacement(i);
        if (placement == nullptr)
            continue;
        const int32_t id = int32_t(placement->entityID);
        gfxPlaneEffectsHandler* handler = nullptr;
        if (placement->type == aiEntityType_PlayerAircraft)
            handler = m_pool.Create<gfxPlayerPlaneEffectsHandler>(id);
        else if (placement->type == aiEntityType_SimpleAIAircraft || placement->type == aiEntityType_ComplexAIAircraft)
            handler = m_pool.Create(id);
        // Other entity types leave the handler null and get no entry.
        if (handler == nullptr)
            continue;
        // Each handler is entered twice: in the pool for lookup by id, and in the update list,
        // which keeps placement order.
        m_pool.Enter(id, handler);
        m_updateList.push_back(UpdateEntry{id, handler});
    }
}

gfxPlaneEffectsListener::~gfxPlaneEffectsListener()
{
    // The callbacks go first so that no event can reach a handler while it is being destroyed.
    StopEvents();
    // The handlers give their flares back before the manager goes.
    m_pool.Clear();
    if (m_ownsFlares)
        delete gfxMuzzleFlareManager::GetInstance();
    // The entries point at handlers that are already gone, so the list is dropped without being
    // read. Swapping with an empty vector also releases its storage.
    std::vector<UpdateEntry>().swap(m_updateList);
}

void gfxPlaneEffectsListener::UpdateAll()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    if (entities == nullptr)
        return;
    // Two zero words stand in for missing controls, so Update receives a non-null pointer in
    // either case.
    static const uint32_t kNoControls[2] = {0u, 0u};
    for (const UpdateEntry& entry : m_updateList)
    {
        aiEntity* entity = entities->GetEntity(entry.entityId);
        // A missing or inactive entity is skipped for this frame but stays listed, so its updates
        // resume once it is active again.
        if (entity == nullptr || !entity->IsActive())
            continue;
        const void* controls = entity->GetControlsData();
        entry.handler->Update(entity, controls != nullptr ? controls : kNoControls);
    }
}

void gfxPlaneEffectsListener::OnEntitiesCreated()
{
    for (const auto& [id, handler] : m_pool.GetLookup())
        handler->OnEntitiesCreated();
}

namespace
{
// Routes an event to the handler of the entity it names; entities without one (other kinds,
// planes the level did not list) are ignored.
void PlaneEventTo(int32_t entityId, int32_t type, const void* payload)
{
    if (gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(entityId))
        handler->OnGameEvent(type, payload);
}

// Each callback reads the entity id from its own event struct and passes a fixed type number. That
// number must equal the one it is registered under in the table below and the case in OnGameEvent.
void PlaneOnDamageEffect(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_DamageEffect*>(payload)->m_target, 0, payload);
}
void PlaneOnEntityDying(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityDying*>(payload)->m_target, 1, payload);
}
void PlaneOnEntityDead(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityDead*>(payload)->entityId, 2, payload);
}
void PlaneOnEntityRespawn(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_EntityRespawn*>(payload)->entityId, 3, payload);
}
void PlaneOnFiringStarted(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_FiringStarted*>(payload)->entityId, 11, payload);
}
void PlaneOnFiringStopped(const void* payload)
{
    PlaneEventTo(static_cast<const evEvent_FiringStopped*>(payload)->entityId, 12, payload);
}
// A launch reaches the projectile's owner while its slot is still in use.
void PlaneOnProjectileFired(const void* payload)
{
    const int32_t slot = static_cast<const evEvent_ProjectileFired*>(payload)->projectileIndex;
    const wsWeaponSystem* weapons = wsWeaponSystem::GetInstance();
    const wsProjectilePool* pool = weapons != nullptr ? weapons->GetProjectilePool() : nullptr;
    // The negative test stands before IsActive so that a bad slot is never looked up. An inactive
    // slot is skipped because its projectile's owner would no longer belong to this launch.
    if (pool == nullptr || slot < 0 || !pool->IsActive(slot))
        return;
    const uint16_t owner = pool->GetProjectile(slot)->sourceEntity;
    // The owner is compared as a 16-bit value before it is widened to an entity id.
    if (owner != wsProjectile_NoEntity)
        PlaneEventTo(int32_t(owner), 6, payload);
}

struct PlaneEventCallback
{
    int32_t type;
    evEventListener listener;
};
// Registration and removal both walk this table, so they cannot drift apart. A new event needs a
// callback and an entry here, and a type below 13 if it is to be counted.
constexpr PlaneEventCallback kPlaneEventCallbacks[] = {
    {0, &PlaneOnDamageEffect},   {1, &PlaneOnEntityDying},    {2, &PlaneOnEntityDead},
    {3, &PlaneOnEntityRespawn},  {11, &PlaneOnFiringStarted}, {12, &PlaneOnFiringStopped},
    {6, &PlaneOnProjectileFired},
};
} // namespace

void gfxPlaneEffectsListener::StartEvents()
{
    evEventManager* events = evEventManager::GetInstance();
    // A repeated call does nothing. Without an event manager the flag stays false, so a later call
    // can still register.
    if (m_eventsStarted || events == nullptr)
        return;
    for (const PlaneEventCallback& callback : kPlaneEventCallbacks)
        events->AddListener(callback.type, callback.listener);
    m_eventsStarted = true;
}

void gfxPlaneEffectsListener::StopEvents()
{
    evEventManager* events = evEventManager::GetInstance();
    if (m_eventsStarted && events != nullptr)
        for (const PlaneEventCallback& callback : kPlaneEventCallbacks)
            events->RemoveListener(callback.type, callback.listener);
    // The flag is cleared even when the event manager has gone, which lets StartEvents register
    // again later.
    m_eventsStarted = false;
}
