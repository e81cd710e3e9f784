#pragma once
// The vertex writers of particle render declarations: each turns one channel (or nothing) of a
// run of particles into one component of every vertex of those particles, written with the
// vertex stride at the component's offset.

#include <cstdint>

struct slParticleRenderDecl;

enum slParticleVertexWriterResult : int32_t
{
    slParticleVertexWriter_Written = 0,
    slParticleVertexWriter_NotInJobs = 1,       // the CPU-transformed sprite
    slParticleVertexWriter_NotImplemented = 2,  // the CPU-transformed beam and trail (fatal)
    slParticleVertexWriter_Unknown = 3,
};

// Writer id (1-18) over particles [first, first + count) of source (the run's first element),
// into out (the vertices of those count particles); verticesPerParticle is 4 for quads, 2 for
// trails.
slParticleVertexWriterResult slParticleVertexWriter_Run(uint32_t writer, uint8_t* out, uint32_t offset, uint32_t stride,
                                                        const void* source, uint32_t first, uint32_t count,
                                                        uint32_t verticesPerParticle);

// A colour's channel as a vertex byte: floor(v x 255 + 0.5), held to 0-255 (not a number: 0).
uint8_t slParticleVertex_ColourByte(float v);
// A normal's axis as a signed 16-bit value: v x 32767 truncated, held to the 16-bit range (not a
// number: 0).
int16_t slParticleVertex_NormalShort(float v);

// Writes a run's vertices: the declaration's components over particles [0, count) of the
// sources bound in it, through scratch in chunks that fit it, copied to out (at most outBytes).
// Returns the bytes written, or -1 after logging when the scratch holds no particle, a writer
// is not available or the output would overflow.
int64_t slParticleRenderDecl_WriteVertexBuffer(const slParticleRenderDecl& decl, const void* const* sources,
                                               uint32_t count, uint8_t* scratch, uint32_t scratchBytes, uint8_t* out,
                                               uint64_t outBytes);
