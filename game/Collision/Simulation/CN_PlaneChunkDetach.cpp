// A hit location's chunks breaking off: apart from the manager, so that what only steps chunks
// does not pull in the entity operations.
#include "AI/World/AI_EntityModify.h"
#include "Collision/Simulation/CN_PlaneChunkManager.h"
#include "Graphics/Simulation/Effects/GFX_PlaneEffects.h"

bool cnPlaneChunks_DetachHitLocationChunks(int32_t entityId, uint32_t detachChunkType, bool collision,
                                           bool allowEffects)
{
    cnPlaneChunkManager* chunks = cnPlaneChunkManager::GetInstance();
    if (chunks == nullptr)
        return false;
    const uint32_t bits = chunks->GetChunkMaskOf(detachChunkType);
    if (bits != 0)
        aiEntityModify::SetPhysicsStateBits(entityId, bits);
    gfxPlaneEffectsHandler* handler = gfxPlaneEffects_GetHandler(entityId);
    if (handler == nullptr)
        return false;
    // Only chunk numbers 0..25 exist.
    const uint32_t known = detachChunkType & ((1u << cnPlaneChunk_ChunkCount) - 1u);
    return handler->StartBreakOff(int32_t(known), collision, allowEffects);
}
