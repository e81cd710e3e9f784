#include "Graphics/Effects/GFX_PlaneEffects.h"

#include "Collision/CN_PlaneChunkManager.h"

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
