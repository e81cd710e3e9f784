#include "Graphics/Effects/GFX_PlaneEffects.h"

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
