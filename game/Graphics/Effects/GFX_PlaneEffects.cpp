#include "Graphics/Effects/GFX_PlaneEffects.h"

#include "AI/Events/EV_DamageEvents.h"
#include "AI/Events/EV_EventQueue.h"
#include "WeaponSystem/WS_ProjectilePool.h"
#include "WeaponSystem/WS_WeaponSystem.h"

#include <algorithm>

#include "AI/World/AI_EntityModify.h"
#include "Collision/CN_PlaneChunkManager.h"

bool gfxPlaneEffectsHandler::SetSmoke(int32_t level)
{
    if (level < 0 || level >= gfxPlaneEffects_SmokeLevelCount)
        return false;
    m_smokeLevel = level;
    return true;
}

void gfxPlaneEffectsHandler::StartEngineSmoke(const char* propeller)
{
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
        const uint32_t bit = 1u << chunk;
        if ((uint32_t(chunkType) & bit) == 0)
            continue;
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
    m_smokeTrail = effect != nullptr ? effect : "";
}

void gfxPlaneEffectsHandler::OnHit()
{
    aiEntityModify::Jolt(m_entityId, 0.8f);
}

gfxPlaneEffectsHandler* gfxPlaneEffectsListener::CreateHandler(int32_t entityId)
{
    std::unique_ptr<gfxPlaneEffectsHandler>& handler = m_handlers[entityId];
    if (handler == nullptr)
        handler = std::make_unique<gfxPlaneEffectsHandler>(entityId);
    return handler.get();
}

gfxPlaneEffectsHandler* gfxPlaneEffectsListener::GetHandler(int32_t entityId) const
{
    const auto found = m_handlers.find(entityId);
    return found != m_handlers.end() ? found->second.get() : nullptr;
}

gfxPlaneEffectsHandler* gfxPlaneEffects_GetHandler(int32_t entityId)
{
    const gfxPlaneEffectsListener* listener = gfxPlaneEffectsListener::GetInstance();
    return listener != nullptr ? listener->GetHandler(entityId) : nullptr;
}

void gfxPlaneEffectsHandler::OnGameEvent(int32_t type, const void*)
{
    if (type >= 0 && type < kGameEventTypes)
        ++m_gameEvents[type];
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
    if (pool == nullptr || slot < 0 || !pool->IsActive(slot))
        return;
    const uint16_t owner = pool->GetProjectile(slot)->sourceEntity;
    if (owner != wsProjectile_NoEntity)
        PlaneEventTo(int32_t(owner), 6, payload);
}

struct PlaneEventCallback
{
    int32_t type;
    evEventListener listener;
};
constexpr PlaneEventCallback kPlaneEventCallbacks[] = {
    {0, &PlaneOnDamageEffect},   {1, &PlaneOnEntityDying},    {2, &PlaneOnEntityDead},
    {3, &PlaneOnEntityRespawn},  {11, &PlaneOnFiringStarted}, {12, &PlaneOnFiringStopped},
    {6, &PlaneOnProjectileFired},
};
} // namespace

void gfxPlaneEffectsListener::StartEvents()
{
    evEventManager* events = evEventManager::GetInstance();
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
    m_eventsStarted = false;
}
