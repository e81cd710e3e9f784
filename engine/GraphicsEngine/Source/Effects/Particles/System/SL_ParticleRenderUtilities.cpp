/*
 * Turns particle channels into interleaved vertices on the CPU. The particles are taken in chunks
 * that fit a scratch buffer; for each chunk every component's writer fills its own slice of each
 * vertex there, and the finished block is then copied to the output in one piece. Writers read
 * their channel by absolute particle index but write relative to the start of the chunk. A failing
 * writer or a full output ends the whole call with -1.
 */
#include "Particles/System/SL_ParticleRenderUtilities.h"

#include <cmath>
#include <cstring>

#include "Particles/System/SL_ParticleRenderDecl.h"
#include "Tracing/CR_Log.h"

namespace
{
// One element of a channel (elements of `bytes` each) as floats.
inline const float* slWriter_Floats(const void* source, uint32_t index, uint32_t bytes)
{
    // Widened to size_t before multiplying, so a large index does not wrap in 32 bits.
    return reinterpret_cast<const float*>(static_cast<const uint8_t*>(source) + size_t(index) * bytes);
}

// The component of vertex v of particle k of the call.
inline uint8_t* slWriter_At(uint8_t* out, uint32_t offset, uint32_t stride, uint32_t verticesPerParticle, uint32_t k,
                            uint32_t v)
{
    // With 4 vertices per particle, a stride of 32 and an offset of 12, vertex 1 of particle 2 is
    // at (2 * 4 + 1) * 32 + 12 = 300.
    return out + (size_t(k) * verticesPerParticle + v) * stride + offset;
}

// values[v] of each particle's vertex v (the last value for vertices beyond count).
template <class Values>
void slWriter_PerVertex(uint8_t* out, uint32_t offset, uint32_t stride, uint32_t count, uint32_t verticesPerParticle,
                        Values&& values)
{
    // The callback gets the particle, the vertex and the address, and does the storing itself; k
    // counts from 0 within the call, so callbacks add first when they read a channel.
    for (uint32_t k = 0; k < count; ++k)
        for (uint32_t v = 0; v < verticesPerParticle; ++v)
            values(k, v, slWriter_At(out, offset, stride, verticesPerParticle, k, v));
}

inline void slWriter_Put2(uint8_t* at, float x, float y)
{
    // Copied as bytes, so the address need not be aligned for a float.
    const float f[2] = {x, y};
    std::memcpy(at, f, sizeof(f));
}

// The same bytes to every vertex of each particle.
void slWriter_Copy(uint8_t* out, uint32_t offset, uint32_t stride, const void* source, uint32_t first, uint32_t count,
                   uint32_t verticesPerParticle, uint32_t elementBytes, uint32_t bytes)
{
    // elementBytes is the step between particles in the channel and bytes is how much of each
    // element is kept; the two may differ.
    slWriter_PerVertex(out, offset, stride, count, verticesPerParticle, [&](uint32_t k, uint32_t, uint8_t* at) {
        std::memcpy(at, slWriter_Floats(source, first + k, elementBytes), bytes);
    });
}

// The corners of a quad, or the two sides of a trail point.
constexpr float kslQuadU[4] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kslQuadV[4] = {0.0f, 0.0f, 1.0f, 1.0f};
// Offset corners of a sprite (centred) and a beam (from its base): x, then y, per vertex.
constexpr float kslSpriteOffset[4][2] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
constexpr float kslBeamOffset[4][2] = {{0.5f, 0.0f}, {-0.5f, 0.0f}, {-0.5f, 1.0f}, {0.5f, 1.0f}};
}  // namespace

// Rounds to nearest and clamps: 0.5 gives floor(128.0) = 128, and 1.7 gives 255. The negated test
// also sends NaN to 0, which a plain b <= 0 would let through to the cast.
uint8_t slParticleVertex_ColourByte(float v)
{
    const float b = std::floor(v * 255.0f + 0.5f);
    if (!(b > 0.0f))
        return 0;
    return b >= 255.0f ? 255 : uint8_t(b);
}

// Truncates towards zero, so 0.5 gives 16383 and -1 gives -32767; -32768 is reached only by values
// a little below -1.
int16_t slParticleVertex_NormalShort(float v)
{
    const float s = std::trunc(v * 32767.0f);
    // True only for NaN. It and the clamps below must come before the cast, since converting a
    // float that does not fit the integer type is undefined.
    if (!(s == s))
        return 0;
    if (s <= -32768.0f)
        return -32768;
    return s >= 32767.0f ? 32767 : int16_t(s);
}

// Fills one component for count particles and leaves the other bytes of each vertex alone, so a
// vertex is complete only after the writers of all components have run. out is where the call's
// first particle goes, while source is the start of the channel, from which first is counted.
slParticleVertexWriterResult slParticleVertexWriter_Run(uint32_t writer, uint8_t* out, uint32_t offset, uint32_t stride,
                                                        const void* source, uint32_t first, uint32_t count,
                                                        uint32_t verticesPerParticle)
{
    const uint32_t vpp = verticesPerParticle;
    switch (writer)
    {
    case 1: slWriter_Copy(out, offset, stride, source, first, count, vpp, 12, 12); break;
    case 2: slWriter_Copy(out, offset, stride, source, first, count, vpp, 16, 16); break;
    case 3: slWriter_Copy(out, offset, stride, source, first, count, vpp, 4, 4); break;
    // Size elements are 12 bytes apart but only the first two floats go into the vertex.
    case 4: slWriter_Copy(out, offset, stride, source, first, count, vpp, 12, 8); break;
    case 5:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t, uint8_t* at) {
            // One angle in radians becomes sine then cosine, in that order.
            const float r = *slWriter_Floats(source, first + k, 4);
            slWriter_Put2(at, std::sin(r), std::cos(r));
        });
        break;
    case 6:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t, uint8_t* at) {
            const float* n = slWriter_Floats(source, first + k, 12);
            // The fourth value is a constant 1, stored as 32767, which fills the fourth dimension
            // declared for normals.
            const int16_t s[4] = {slParticleVertex_NormalShort(n[0]), slParticleVertex_NormalShort(n[1]),
                                  slParticleVertex_NormalShort(n[2]), slParticleVertex_NormalShort(1.0f)};
            std::memcpy(at, s, sizeof(s));
        });
        break;
    case 7:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t v, uint8_t* at) {
            // The four bytes are the left, top, right and bottom of a texture rectangle in 255ths.
            // For {0, 64, 128, 255}, vertex 1 takes bytes 2 and 1 and gets (128 / 255, 64 / 255).
            const uint8_t* frame = static_cast<const uint8_t*>(source) + size_t(first + k) * 4;
            const uint8_t u = kslQuadU[v & 3] == 0.0f ? frame[0] : frame[2];
            const uint8_t w = kslQuadV[v & 3] == 0.0f ? frame[1] : frame[3];
            slWriter_Put2(at, float(u) / 255.0f, float(w) / 255.0f);
        });
        break;
    case 8:
    {
        // A run of one point has no span: t = 0.
        const uint32_t last = first + count - 1;
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t v, uint8_t* at) {
            // Two vertices per particle mean a trail: the first coordinate is the side, 0 or 1,
            // and the second the place along the run. With first 0 and count 5, last is 4 and
            // point 2 gets 0.5.
            if (vpp == 2)
                slWriter_Put2(at, float(v), last == 0 ? 0.0f : float(first + k) / float(last));
            else
                slWriter_Put2(at, kslQuadU[v & 3], kslQuadV[v & 3]);
        });
        break;
    }
    // Writes nothing and logs nothing; the caller reports the error and gives up.
    case 9: return slParticleVertexWriter_NotInJobs;
    case 10: crLog_Fatal("BeamVertexCPUTransformed not implemented!"); return slParticleVertexWriter_NotImplemented;
    case 11: crLog_Fatal("TrailVertexCPUTransformed not implemented!"); return slParticleVertexWriter_NotImplemented;
    case 12:
    case 13:
    {
        // Reads no channel, so source may be null for these two writers.
        const float(*corners)[2] = writer == 12 ? kslSpriteOffset : kslBeamOffset;
        slWriter_PerVertex(out, offset, stride, count, vpp,
                           [&](uint32_t, uint32_t v, uint8_t* at) { slWriter_Put2(at, corners[v & 3][0], corners[v & 3][1]); });
        break;
    }
    case 14:
    case 15:
    {
        const float(*corners)[2] = writer == 14 ? kslSpriteOffset : kslBeamOffset;
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t v, uint8_t* at) {
            // For a size of (2, 3), sprite vertex 0 gets (1, 1.5) and vertex 2 gets (-1, -1.5);
            // beam vertex 2 gets (-1, 3).
            const float* size = slWriter_Floats(source, first + k, 12);
            // A beam's base stays at 0 whatever the size.
            const float y = corners[v & 3][1] == 0.0f ? 0.0f : size[1] * corners[v & 3][1];
            slWriter_Put2(at, size[0] * corners[v & 3][0], y);
        });
        break;
    }
    case 16:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t v, uint8_t* at) {
            // The first size value is the full width, so a width of 3 puts the two sides at +1.5
            // and -1.5.
            const float half = slWriter_Floats(source, first + k, 12)[0] * 0.5f;
            const float value = (v & 1) == 0 ? half : -half;
            std::memcpy(at, &value, sizeof(value));
        });
        break;
    case 17:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t, uint8_t* at) {
            // An absolute index, so a chunk that starts at particle 100 still finds its previous
            // point, 99, in the channel.
            const uint32_t i = first + k;
            float previous[3];
            if (i > 0)
                std::memcpy(previous, slWriter_Floats(source, i - 1, 12), sizeof(previous));
            else
            {
                // The first point of the run: extrapolated back from the next one (a lone point is
                // its own previous position).
                const float* p0 = slWriter_Floats(source, 0, 12);
                // The second point is read only when this call covers it. With p0 = 1 and p1 = 3
                // on an axis, the previous position is 1 - (3 - 1) = -1, so the trail keeps its
                // direction at the start.
                const float* p1 = first + count > 1 ? slWriter_Floats(source, 1, 12) : p0;
                for (int a = 0; a < 3; ++a)
                    previous[a] = p0[a] - (p1[a] - p0[a]);
            }
            std::memcpy(at, previous, sizeof(previous));
        });
        break;
    case 18:
        slWriter_PerVertex(out, offset, stride, count, vpp, [&](uint32_t k, uint32_t, uint8_t* at) {
            // Four floats, 16 bytes, shrink to the four bytes of a packed colour.
            const float* c = slWriter_Floats(source, first + k, 16);
            for (int b = 0; b < 4; ++b)
                at[b] = slParticleVertex_ColourByte(c[b]);
        });
        break;
    default: return slParticleVertexWriter_Unknown;
    }
    return slParticleVertexWriter_Written;
}

// sources holds one channel pointer per component, in the order of decl.components; the pointers
// stored in the declaration are not used here. Returns the bytes written, which on success equals
// decl.GetByteSize(count).
int64_t slParticleRenderDecl_WriteVertexBuffer(const slParticleRenderDecl& decl, const void* const* sources,
                                               uint32_t count, uint8_t* scratch, uint32_t scratchBytes, uint8_t* out,
                                               uint64_t outBytes)
{
    const uint32_t particleBytes = decl.verticesPerParticle * decl.stride;
    // Whole particles only: 32768 scratch bytes and 4 vertices of 32 bytes give 32768 / 128 = 256
    // particles per chunk. A zero particle size is kept out of the division.
    uint32_t chunk = particleBytes == 0 ? 0 : scratchBytes / particleBytes;
    if (chunk > count)
        chunk = count;
    // Reached when not even one particle fits the scratch buffer, and also when count is 0, so
    // callers need at least one particle.
    if (chunk == 0)
    {
        crLog_Error("slParticleRenderDecl_WriteVertexBuffer(): Can't write particle vertex data (g_pPackBuffer is full)\n");
        return -1;
    }
    uint64_t written = 0;
    for (uint32_t first = 0; first < count; first += chunk)
    {
        // The last chunk takes what is left: 250 particles in chunks of 100 go as 100, 100 and 50.
        const uint32_t n = count - first < chunk ? count - first : chunk;
        for (int32_t c = 0; c < decl.componentCount; ++c)
        {
            const slParticleRenderDeclComponent& component = decl.components[c];
            const slParticleVertexWriterResult result =
                slParticleVertexWriter_Run(component.writer, scratch, component.offset, decl.stride, sources[c], first,
                                           n, decl.verticesPerParticle);
            if (result == slParticleVertexWriter_NotInJobs)
            {
                crLog_Error("ERROR: SpriteVertexCPUTransformed not supported");
                return -1;
            }
            if (result != slParticleVertexWriter_Written)
                return -1;
        }
        const uint64_t bytes = uint64_t(n) * particleBytes;
        // Tested before the copy, so out is not written past outBytes; chunks copied earlier stay
        // there even though -1 is returned.
        if (written + bytes > outBytes)
        {
            crLog_Fatal("Wrote too much data to output buffer ( %u max=%u )", uint32_t(written + bytes),
                        uint32_t(outBytes));
            return -1;
        }
        std::memcpy(out + written, scratch, bytes);
        written += bytes;
    }
    return int64_t(written);
}
