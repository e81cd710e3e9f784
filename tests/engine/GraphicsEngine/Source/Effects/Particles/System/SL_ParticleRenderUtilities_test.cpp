// The vertex writers, one component at a time and through a declaration's run writer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Particles/System/SL_ParticleEmitterPrototype.h"
#include "Particles/System/SL_ParticleRenderDecl.h"
#include "Particles/System/SL_ParticleRenderUtilities.h"
#include "TW_TestSupport.h"

namespace
{
// Vertices of `floats` floats each (the stride), written by one writer at offset 0.
struct slTestVertices
{
    // The 0xEE filling makes a vertex that no writer touched read as a huge negative float, which
    // no expected value matches. The size of bytes uses stride, and members are initialised in the
    // order of their declaration, so stride must stay declared before bytes.
    slTestVertices(uint32_t particles, uint32_t perParticle, uint32_t floats)
        : stride(floats * 4), vertices(particles * perParticle), bytes(size_t(particles) * perParticle * stride, 0xEE)
    {
    }
    float At(uint32_t vertex, uint32_t k) const
    {
        float f;
        // Copied out instead of read through a float pointer, which keeps the access valid for a
        // byte buffer at any alignment.
        std::memcpy(&f, bytes.data() + size_t(vertex) * stride + 4 * k, 4);
        return f;
    }
    uint32_t stride, vertices;
    std::vector<uint8_t> bytes;
};

// Gathers one vertex into a vector so that a test can compare it whole.
std::vector<float> slTest_Vertex(const slTestVertices& v, uint32_t vertex, uint32_t floats)
{
    std::vector<float> out;
    for (uint32_t k = 0; k < floats; ++k)
        out.push_back(v.At(vertex, k));
    return out;
}
}  // namespace

TEST(SlParticleVertexWriters, ColourBytesRoundAndStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values are scaled by 255, rounded and held to 0 to 255: 0.5 gives 127.5 and so 128, 0.25
    // gives 63.75 and so 64, and 0.49 of a step gives 0. NaN must give 0.
    const struct
    {
        float value;
        uint8_t byte;
    } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.0f, 0}, {0.25f, 64}, {2.0f, 255}, {-1.0f, 0}, {nan, 0},
                 {std::numeric_limits<float>::infinity(), 255}, {1.0f / 255.0f * 0.49f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(slParticleVertex_ColourByte(c.value), c.byte) << c.value;

    // Writer 18: (1, 0.5, 0, 1) to every vertex of the quad as bytes 255, 128, 0, 255.
    const float colour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    std::vector<uint8_t> out(4 * 8, 0xEE);
    // The arguments after the writer are destination, byte offset in the vertex, stride, source,
    // first particle, particle count and vertices per particle. Here the colour goes to bytes 4 to
    // 7 of each 8-byte vertex.
    ASSERT_EQ(slParticleVertexWriter_Run(18, out.data(), 4, 8, colour, 0, 1, 4), slParticleVertexWriter_Written);
    for (uint32_t v = 0; v < 4; ++v)
    {
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8 * v + 4, out.begin() + 8 * v + 8),
                  (std::vector<uint8_t>{255, 128, 0, 255}));
        EXPECT_EQ(out[8 * v], 0xEE);  // bytes before the offset untouched
    }
}

TEST(SlParticleVertexWriters, NormalsBecomeSixteenBitValues)
{
    // Scaled by 32767 and cut towards zero, not rounded: 0.5 gives 16383.5 and so 16383, and -0.5
    // gives -16383. Input out of range saturates at the limits of the type, so -2 reaches -32768
    // while -1 stops at -32767.
    const struct
    {
        float value;
        int16_t s;
    } cases[] = {{1.0f, 32767},     {-1.0f, -32767}, {0.5f, 16383}, {-0.5f, -16383},
                 {2.0f, 32767},     {-2.0f, -32768}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(slParticleVertex_NormalShort(c.value), c.s) << c.value;

    const float normal[3] = {1.0f, -1.0f, 0.5f};
    std::vector<uint8_t> out(2 * 8);
    // One normal of three floats becomes four 16-bit values, 8 bytes, repeated for both vertices
    // of the particle.
    ASSERT_EQ(slParticleVertexWriter_Run(6, out.data(), 0, 8, normal, 0, 1, 2), slParticleVertexWriter_Written);
    for (uint32_t v = 0; v < 2; ++v)
    {
        int16_t s[4];
        std::memcpy(s, out.data() + 8 * v, 8);
        EXPECT_EQ(s[0], 32767);
        EXPECT_EQ(s[1], -32767);
        EXPECT_EQ(s[2], 16383);
        EXPECT_EQ(s[3], 32767);  // w is 1
    }
}

// Each writer's values for its vertices, two particles (the second from index `first` 1 of a
// three-element source), quads or trail pairs.
TEST(SlParticleVertexWriters, EachWriterFillsEveryVertexOfItsParticles)
{
    // Runs start at index 1, so element 0 must not show in the results, except for the previous
    // positions, where the first particle looks back to it.
    const float positions[9] = {1, 2, 3, 4, 5, 6, 10, 20, 30};
    const float colours[12] = {0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 1, 1};
    const float ages[3] = {0.0f, 0.25f, 0.75f};
    // The negative width of the last element mirrors its corners: half of -6 puts the first corner
    // at x = -3. The third value, 9, is in no expected vertex.
    const float sizes[9] = {0, 0, 0, 2, 4, 9, -6, 8, 9};
    const float rotations[3] = {0.0f, 0.0f, 1.5707964f};
    // Bytes 51 and 102 are 0.2 and 0.4 of 255. The four bytes are left, top, right, bottom, read
    // as (0, 0.2), (0.4, 0.2), (0.4, 1), (0, 1) for a quad; a trail point uses only the first two
    // pairs.
    const uint8_t frames[12] = {0, 0, 0, 0, 0, 51, 102, 255, 255, 0, 51, 102};
    const float h = 0.5f;
    // Writers 7 and 8 appear twice because their output depends on the vertices per particle: four
    // give quad corners, two give a trail pair. Sprite offsets are centred both ways, while beam
    // offsets are centred in x and run from 0 to the full length in y, so size (2, 4) gives y = 2
    // and -2 for a sprite but 0 and 4 for a beam.
    const struct
    {
        const char* name;
        uint32_t writer;
        const void* source;
        uint32_t perParticle, floats;
        // The floats of each vertex of particle 1 (index 1), then particle 2.
        std::vector<std::vector<float>> want;
    } cases[] = {
        {"3 floats", 1, positions, 4, 3, {{4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {4, 5, 6}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}}},
        {"4 floats", 2, colours, 2, 4, {{0.1f, 0.2f, 0.3f, 0.4f}, {0.1f, 0.2f, 0.3f, 0.4f}, {1, 1, 1, 1}, {1, 1, 1, 1}}},
        {"1 float", 3, ages, 2, 1, {{0.25f}, {0.25f}, {0.75f}, {0.75f}}},
        {"size x and y", 4, sizes, 2, 2, {{2, 4}, {2, 4}, {-6, 8}, {-6, 8}}},
        {"rotation as sine and cosine", 5, rotations, 2, 2,
         {{0, 1}, {0, 1}, {std::sin(1.5707964f), std::cos(1.5707964f)}, {std::sin(1.5707964f), std::cos(1.5707964f)}}},
        {"texture frame of a quad", 7, frames, 4, 2,
         {{0, 0.2f}, {0.4f, 0.2f}, {0.4f, 1}, {0, 1}, {1, 0}, {0.2f, 0}, {0.2f, 0.4f}, {1, 0.4f}}},
        {"texture frame of a trail point", 7, frames, 2, 2, {{0, 0.2f}, {0.4f, 0.2f}, {1, 0}, {0.2f, 0}}},
        {"quad corners", 8, nullptr, 4, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        // Trail: t = (f + k) / (f + n - 1) with f = 1, n = 2: 1/2 and 2/2.
        {"trail t", 8, nullptr, 2, 2, {{0, 0.5f}, {1, 0.5f}, {0, 1}, {1, 1}}},
        {"sprite offsets", 12, nullptr, 4, 2, {{h, h}, {-h, h}, {-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}, {h, -h}}},
        {"beam offsets", 13, nullptr, 4, 2, {{h, 0}, {-h, 0}, {-h, 1}, {h, 1}, {h, 0}, {-h, 0}, {-h, 1}, {h, 1}}},
        {"scaled sprite offsets", 14, sizes, 4, 2, {{1, 2}, {-1, 2}, {-1, -2}, {1, -2}, {-3, 4}, {3, 4}, {3, -4}, {-3, -4}}},
        {"scaled beam offsets", 15, sizes, 4, 2, {{1, 0}, {-1, 0}, {-1, 4}, {1, 4}, {-3, 0}, {3, 0}, {3, 8}, {-3, 8}}},
        {"trail half widths", 16, sizes, 2, 1, {{1}, {-1}, {-3}, {3}}},
        {"previous positions", 17, positions, 2, 3, {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new buffer for each case, so bytes from an earlier writer cannot pass for output of
        // this one.
        slTestVertices v(2, c.perParticle, c.floats);
        ASSERT_EQ(slParticleVertexWriter_Run(c.writer, v.bytes.data(), 0, v.stride, c.source, 1, 2, c.perParticle),
                  slParticleVertexWriter_Written);
        // Guards the loop below, which indexes want by vertex.
        ASSERT_EQ(c.want.size(), v.vertices);
        for (uint32_t vertex = 0; vertex < v.vertices; ++vertex)
        {
            const std::vector<float> got = slTest_Vertex(v, vertex, c.floats);
            for (uint32_t k = 0; k < c.floats; ++k)
                EXPECT_NEAR(got[k], c.want[vertex][k], 1e-6f) << "vertex " << vertex << " float " << k;
        }
    }
}

// The first point of a run takes p0 - (p1 - p0) and t = 0; a run of one point has no span and
// no next point: t = 0, the point its own previous position.
TEST(SlParticleVertexWriters, TrailRunStartsAndLonePoints)
{
    // With p0 = (1, 1, 1) and p1 = (3, 5, 7) the step is (2, 4, 6), so the point before the first
    // is (-1, -3, -5). The second point simply takes p0.
    const float points[6] = {1, 1, 1, 3, 5, 7};
    slTestVertices previous(2, 2, 3), t(2, 2, 2);
    slParticleVertexWriter_Run(17, previous.bytes.data(), 0, previous.stride, points, 0, 2, 2);
    // With first 0 and count 2, t is 0 / 1 and then 1 / 1, the same for both vertices of a pair;
    // only the side, 0 or 1, differs.
    slParticleVertexWriter_Run(8, t.bytes.data(), 0, t.stride, nullptr, 0, 2, 2);
    EXPECT_EQ(slTest_Vertex(previous, 0, 3), (std::vector<float>{-1, -3, -5}));
    EXPECT_EQ(slTest_Vertex(previous, 1, 3), (std::vector<float>{-1, -3, -5}));
    EXPECT_EQ(slTest_Vertex(previous, 2, 3), (std::vector<float>{1, 1, 1}));
    EXPECT_EQ(slTest_Vertex(t, 0, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(slTest_Vertex(t, 1, 2), (std::vector<float>{1, 0}));
    EXPECT_EQ(slTest_Vertex(t, 2, 2), (std::vector<float>{0, 1}));

    slTestVertices lonePrevious(1, 2, 3), loneT(1, 2, 2);
    // The source starts at (3, 5, 7) with first 0, so the writer has no earlier point to use,
    // although one lies in front of it in the array.
    slParticleVertexWriter_Run(17, lonePrevious.bytes.data(), 0, lonePrevious.stride, points + 3, 0, 1, 2);
    // Here f + n - 1 is 0 + 1 - 1 = 0, so the usual division has no valid divisor and t must come
    // out as 0.
    slParticleVertexWriter_Run(8, loneT.bytes.data(), 0, loneT.stride, nullptr, 0, 1, 2);
    EXPECT_EQ(slTest_Vertex(lonePrevious, 0, 3), (std::vector<float>{3, 5, 7}));
    EXPECT_EQ(slTest_Vertex(loneT, 0, 2), (std::vector<float>{0, 0}));
    EXPECT_EQ(slTest_Vertex(loneT, 1, 2), (std::vector<float>{1, 0}));
}

// A declaration's run: the components interleaved with the stride, in chunks that fit the
// scratch (the same bytes whatever the chunk), and the errors of an unusable run.
TEST(SlParticleVertexWriters, RunWriterInterleavesComponentsInChunks)
{
    slParticleRenderDecl* decl = slParticleRender_DetermineBestRenderDecl(slParticleDataType_Sprite, 0x4D);
    ASSERT_NE(decl, nullptr);
    ASSERT_EQ(decl->stride, 32u);
    // Not a multiple of 3, so the chunked run below ends with a partly filled chunk.
    constexpr uint32_t kCount = 10;
    std::vector<float> positions(3 * kCount), colours(4 * kCount, 1.0f), sizes(3 * kCount);
    for (uint32_t i = 0; i < 3 * kCount; ++i)
    {
        // Particle p gets position (3p, 3p + 1, 3p + 2), so a wrong particle index shows at once;
        // each size is (1, 2, 3).
        positions[i] = float(i);
        sizes[i] = float(i % 3 + 1);
    }
    // One source for each component, in the order of the declaration: position, colour, texture
    // corner, scaled offset. The corner is made from the vertex index and needs no source.
    const void* sources[4] = {positions.data(), colours.data(), nullptr, sizes.data()};
    // 10 particles of 4 vertices of 32 bytes are 1280 bytes, well under the 0x8000 of scratch, so
    // the first run needs a single chunk.
    const uint32_t bytes = kCount * 4 * 32;
    std::vector<uint8_t> whole(bytes), chunked(bytes), scratch(0x8000);
    EXPECT_EQ(slParticleRenderDecl_WriteVertexBuffer(*decl, sources, kCount, scratch.data(), 0x8000, whole.data(), bytes),
              int64_t(bytes));
    // Three particles of scratch: chunks of 3, 3, 3 and 1.
    EXPECT_EQ(slParticleRenderDecl_WriteVertexBuffer(*decl, sources, kCount, scratch.data(), 3 * 128 + 5,
                                                     chunked.data(), bytes),
              int64_t(bytes));
    EXPECT_EQ(whole, chunked);
    // Particle 7's second vertex: position, packed white, corner (1, 0), offset (-1 / 2, 2 / 2).
    float f[3];
    // Vertex 29 of the buffer, at byte 928. Its components start at bytes 0, 12, 16 and 24 of the
    // vertex.
    std::memcpy(f, whole.data() + (7 * 4 + 1) * 32, 12);
    EXPECT_EQ(f[0], 21.0f);
    EXPECT_EQ(f[2], 23.0f);
    EXPECT_EQ(whole[(7 * 4 + 1) * 32 + 12], 255);
    std::memcpy(f, whole.data() + (7 * 4 + 1) * 32 + 16, 8);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[1], 0.0f);
    std::memcpy(f, whole.data() + (7 * 4 + 1) * 32 + 24, 8);
    // Exact comparison is fine, because halves of small whole numbers have no rounding error in a
    // float.
    EXPECT_EQ(f[0], -0.5f);
    EXPECT_EQ(f[1], 1.0f);

    {
        twLogCapture log;
        // One byte short of a single particle: no chunk can hold anything, so the run has to fail
        // with -1 instead of making no progress.
        EXPECT_EQ(slParticleRenderDecl_WriteVertexBuffer(*decl, sources, kCount, scratch.data(), 127, whole.data(), bytes),
                  -1);
        EXPECT_NE(log.Text().find("slParticleRenderDecl_WriteVertexBuffer(): Can't write particle vertex data "
                                  "(g_pPackBuffer is full)"),
                  std::string::npos);
    }
    slParticleRenderDecl_Release(decl);

    // A CPU-transformed sprite cannot be written in jobs.
    const slParticleRenderDeclComponentDesc cpu[2] = {{0, 1, 0, 0, 0}, {2, 1, 7, 0, 0}};
    slParticleRenderDecl* transformed = slParticleRenderDecl_Create(2, cpu);
    ASSERT_NE(transformed, nullptr);
    // Creating this declaration succeeds and picks writer 9; the error comes only when vertices
    // are written.
    EXPECT_EQ(transformed->components[1].writer, 9u);
    twLogCapture log;
    // One particle with ample scratch and destination, so the lack of room cannot be what makes
    // this return -1.
    EXPECT_EQ(slParticleRenderDecl_WriteVertexBuffer(*transformed, sources, 1, scratch.data(), 0x8000, whole.data(), bytes),
              -1);
    EXPECT_NE(log.Text().find("ERROR: SpriteVertexCPUTransformed not supported"), std::string::npos);
    slParticleRenderDecl_Release(transformed);
}
