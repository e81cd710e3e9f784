// Primitive factory: sphere and cylinder vertices written through the vertex write iterator
// (any layout, one component at a time) against the same shapes written straight into a fixed
// vertex struct. Compare the items-per-second of each pair (ours / fixed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "PM_VertexDecl.h"
#include "SL_PrimitiveFactory.h"

namespace
{
constexpr float c_bpTwoPi = 6.28318530717958647692f;
constexpr float c_bpHalfPi = 1.57079632679489661923f;

// Twelve floats, 48 bytes without padding. The factory benchmarks hand an array of these to the
// factory as raw memory, so the field order and sizes must stay in step with the components listed
// in BpDecl.
struct BpVertex
{
    float position[3];
    float normal[3];
    float uv[2];
    float colour[4];
};

// Position, normal, texture coordinate and colour as 32-bit floats: the fixed struct's layout.
class BpDecl
{
public:
    // Creates the declaration dictionary before the declaration. Each factory benchmark builds one
    // BpDecl ahead of its timed loop, so this set-up isn't measured.
    BpDecl()
    {
        pmVertexDeclDictionary_Create();
        pmVertexComponent components[4] = {
            pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
            pmVertexComponent_Make(pmVertexUsage_Normal, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
            pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
            pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_Unbounded, pmVertexQuality_Full, 4)};
        pmVertexComponent_InitialiseDecl(components, 4);
        m_decl = pmVertexDecl_Create(components, 4, true);
    }
    // Undoes the constructor in reverse: the declaration goes first, while the dictionary still
    // exists.
    ~BpDecl()
    {
        pmVertexDecl_Destroy(m_decl);
        pmVertexDeclDictionary_Destroy();
    }
    pmVertexDecl* Get() const { return m_decl; }

private:
    pmVertexDecl* m_decl = nullptr;
};

// With 64 rings and 64 segments the fixed sphere writes 2 * 64 * 3 = 384 cap vertices and 62 * 64
// * 6 = 23808 band vertices, 24192 in total.
const slPrimitiveSphereParams c_bpSphere = {1.0f, 2.0f, 3.0f, c_bpTwoPi, 64, 64, 0x80FF40FFu};
// With 1024 segments the fixed cylinder writes 12 vertices a segment, three for each cap and six
// for the wall: 12288 in total.
const slPrimitiveCylinderParams c_bpCylinder = {1.0f, 2.0f, 1.0f, 2.0f, 3.0f, 2.0f, 1024, 0x80FF40FFu};

// Unpacks the colour from its highest byte down, each byte scaled to 0..1. 0x80FF40FF becomes
// about (0.502, 1, 0.251, 1).
void BpColour(uint32_t colour, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = float((colour >> (24 - 8 * i)) & 0xFFu) / 255.0f;
}

// Here a is the angle above the equator and b the angle round the Y axis. The normal is the
// direction before the radii are applied, so it has length one whatever they are. The second
// texture coordinate runs from 0 at the bottom pole to 1 at the top.
void BpSpherePoint(BpVertex* v, const slPrimitiveSphereParams& p, float a, float b)
{
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    *v = {{p.m_radiusX * ca * cb, p.m_radiusY * sa, p.m_radiusZ * ca * sb},
          {ca * cb, sa, ca * sb},
          {b / c_bpTwoPi, (a + c_bpHalfPi) / 3.14159265f},
          {}};
    BpColour(p.m_colour, v->colour);
}

// The closed sphere written straight into the struct, in the factory's order.
void BpFixedSphere(BpVertex* out, const slPrimitiveSphereParams& p)
{
    // The sweep is halved because rings only span pole to pole: a sweep of two pi over 64 rings
    // gives steps of pi / 64.
    const float dB = c_bpTwoPi / float(p.m_segments), dA = p.m_sweep / (2.0f * float(p.m_rings));
    float b = 0.0f;
    // The angle runs downwards here and upwards in the bottom cap, so that the triangles of both
    // caps wind the same way when seen from outside.
    for (uint32_t s = 0; s < p.m_segments; ++s, b -= dB)
    {
        BpSpherePoint(out++, p, c_bpHalfPi, 0.0f);
        BpSpherePoint(out++, p, c_bpHalfPi - dA, b);
        BpSpherePoint(out++, p, c_bpHalfPi - dA, b - dB);
    }
    b = c_bpTwoPi;
    for (uint32_t s = 0; s < p.m_segments; ++s, b += dB)
    {
        BpSpherePoint(out++, p, -c_bpHalfPi, 0.0f);
        BpSpherePoint(out++, p, -c_bpHalfPi + dA, b);
        BpSpherePoint(out++, p, -c_bpHalfPi + dA, b + dB);
    }
    float a = c_bpHalfPi - dA;
    // The two caps take the first and last ring, so 64 rings leave 62 bands, the last ending at
    // the bottom cap's edge. Adding 2 to r, rather than subtracting it from the unsigned ring
    // count, avoids a wrap when there are fewer than two rings.
    for (uint32_t r = 0; r + 2 < p.m_rings; ++r, a -= dA)
    {
        b = 0.0f;
        for (uint32_t s = 0; s < p.m_segments; ++s, b -= dB)
        {
            const float a2 = a - dA, b2 = b - dB;
            // Two triangles for each quad, sharing the edge from (a2, b) to (a, b2) and wound like
            // the caps.
            BpSpherePoint(out++, p, a, b);
            BpSpherePoint(out++, p, a2, b);
            BpSpherePoint(out++, p, a, b2);
            BpSpherePoint(out++, p, a, b2);
            BpSpherePoint(out++, p, a2, b);
            BpSpherePoint(out++, p, a2, b2);
        }
    }
}

// The sign of e picks the end, +1 for top and -1 for bottom, and e also serves as the Y part of a
// cap normal. Height and depth are measured up and down from the origin, so the bottom lies at
// -depth. The centre flag matters only together with cap.
void BpCylinderPoint(BpVertex* v, const slPrimitiveCylinderParams& p, float t, float e, bool cap, bool centre)
{
    const bool top = e > 0.0f;
    const float rx = top ? p.m_topRadiusX : p.m_bottomRadiusX, rz = top ? p.m_topRadiusZ : p.m_bottomRadiusZ;
    const float y = e * (top ? p.m_height : p.m_depth);
    const float c = std::cos(t), s = std::sin(t);
    if (cap && centre)
        *v = {{0.0f, y, 0.0f}, {0.0f, e, 0.0f}, {0.5f, 0.5f}, {}};
    else if (cap)
        *v = {{rx * c, y, rz * s}, {0.0f, e, 0.0f}, {t / c_bpTwoPi, 0.5f}, {}};
    else
        *v = {{rx * c, y, rz * s}, {c, 0.0f, s}, {1.0f - t / c_bpTwoPi, (1.0f - e) * 0.5f}, {}};
    BpColour(p.m_colour, v->colour);
}

void BpFixedCylinder(BpVertex* out, const slPrimitiveCylinderParams& p)
{
    const float d = c_bpTwoPi / float(p.m_segments);
    float t = 0.0f;
    for (uint32_t s = 0; s < p.m_segments; ++s, t -= d)
    {
        BpCylinderPoint(out++, p, 0.0f, 1.0f, true, true);
        BpCylinderPoint(out++, p, t, 1.0f, true, false);
        BpCylinderPoint(out++, p, t - d, 1.0f, true, false);
    }
    t = 0.0f;
    for (uint32_t s = 0; s < p.m_segments; ++s, t += d)
    {
        BpCylinderPoint(out++, p, 0.0f, -1.0f, true, true);
        BpCylinderPoint(out++, p, t, -1.0f, true, false);
        BpCylinderPoint(out++, p, t + d, -1.0f, true, false);
    }
    t = 0.0f;
    // The wall repeats the cap angles, so its corners meet the rims. It steps downwards like the
    // top cap, which keeps its triangles facing outwards.
    for (uint32_t s = 0; s < p.m_segments; ++s, t -= d)
    {
        const float t2 = t - d;
        BpCylinderPoint(out++, p, t, 1.0f, false, false);
        BpCylinderPoint(out++, p, t, -1.0f, false, false);
        BpCylinderPoint(out++, p, t2, -1.0f, false, false);
        BpCylinderPoint(out++, p, t, 1.0f, false, false);
        BpCylinderPoint(out++, p, t2, -1.0f, false, false);
        BpCylinderPoint(out++, p, t2, 1.0f, false, false);
    }
}

void BM_SphereFactory(benchmark::State& state)
{
    BpDecl decl;
    const uint32_t count = slPrimitiveFactory::GetSphereVertexCount(c_bpSphere);
    std::vector<BpVertex> memory(count);
    for (auto _ : state)
    {
        slPrimitiveFactory::CreateSphere(memory.data(), decl.Get(), c_bpSphere);
        // Exposing the pointer and then clobbering memory makes the compiler treat the vertices as
        // read, so the writes can't be dropped.
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_SphereFixedStruct(benchmark::State& state)
{
    // The size comes from the factory although the factory draws nothing here. BpFixedSphere gets
    // no capacity and must therefore write exactly this many vertices.
    const uint32_t count = slPrimitiveFactory::GetSphereVertexCount(c_bpSphere);
    std::vector<BpVertex> memory(count);
    for (auto _ : state)
    {
        BpFixedSphere(memory.data(), c_bpSphere);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_CylinderFactory(benchmark::State& state)
{
    BpDecl decl;
    const uint32_t count = slPrimitiveFactory::GetCylinderVertexCount(c_bpCylinder);
    std::vector<BpVertex> memory(count);
    for (auto _ : state)
    {
        slPrimitiveFactory::CreateCylinder(memory.data(), decl.Get(), c_bpCylinder);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_CylinderFixedStruct(benchmark::State& state)
{
    // BpFixedCylinder depends on this count in the same way: a change to its segments or caps has
    // to agree with the factory's count.
    const uint32_t count = slPrimitiveFactory::GetCylinderVertexCount(c_bpCylinder);
    std::vector<BpVertex> memory(count);
    for (auto _ : state)
    {
        BpFixedCylinder(memory.data(), c_bpCylinder);
        benchmark::DoNotOptimize(memory.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * count);
}
} // namespace

BENCHMARK(BM_SphereFactory);
BENCHMARK(BM_SphereFixedStruct);
BENCHMARK(BM_CylinderFactory);
BENCHMARK(BM_CylinderFixedStruct);
BENCHMARK_MAIN();
