/*
 * Seeds the random generator with a fixed 15 and zeroes the chunk masks.
 */
#include "Collision/CN_PlaneChunkManager.h"

cnPlaneChunkManager::cnPlaneChunkManager()
{
    utlRandom_Seed(&m_random, 15);
    for (uint32_t& mask : m_chunkMasks)
        mask = 0;
}

cnPlaneChunkManager::~cnPlaneChunkManager() = default;
