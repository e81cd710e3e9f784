#pragma once
// Class 24: each new particle shows a cell of a TextureColumns x TextureRows atlas drawn at
// random (the column first), kept for its whole life. The texture-frame channel (0x1000) holds
// the cell's rectangle as four bytes: uStart, vStart, uEnd, vEnd in 255ths of the texture.

#include "Particles/Modules/SL_ModuleDefinition.h"

#define SL_TEXTURE_FRAME_RANDOM_PROPERTIES(P) \
    P(crUInt8, TextureRows, uint8_t(4))       \
    P(crUInt8, TextureColumns, uint8_t(4))

// The rectangle of a cell: columns along u, rows along v.
struct slParticleTextureFrame
{
    uint8_t uStart, vStart, uEnd, vEnd;
};

// The cell edges of a grid, each su = 255 div columns (sv for rows) wide, low 8 bits of the
// products. A count of 0 counts as 1.
slParticleTextureFrame slParticleTextureFrame_Cell(int32_t row, int32_t column, uint8_t rows, uint8_t columns);
// The kernel's form: each edge the cell's fraction of the texture times 255, rounded.
slParticleTextureFrame slParticleTextureFrame_CellRounded(int32_t row, int32_t column, uint8_t rows, uint8_t columns);
// The row and column of the cell that value (a fraction of the cell count) picks: n = value x
// cells + 0.5 truncated (as the x86 conversion does: out of range or not a number gives
// INT32_MIN), then n mod cells.
void slParticleTextureFrame_PickCell(float value, uint8_t rows, uint8_t columns, int32_t* row, int32_t* column);

SL_PARTICLE_MODULE(slParticleModuleTextureFrameRandom, 24, SL_TEXTURE_FRAME_RANDOM_PROPERTIES)
public:
    static void SpawnParticles(slParticleModule* module, slParticleEmitterInstance* instance, slParticleGroup* group,
                               float dt, uint32_t first, uint32_t count, const maMatrix4x4& world,
                               const float* velocity);
    // The channel Spawn writes, at the first particle (null without it).
    static slParticleTextureFrame* GetSpawnChannel(slParticleGroup* group, uint32_t first);
};
