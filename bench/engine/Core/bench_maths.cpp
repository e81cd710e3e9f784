// Maths library against glm and the C library: matrix multiply, point transforms, quaternion
// slerp and the table arc cosine.
#include "Maths/MA_Quaternion.h"
#include "bench_glm.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Times matrix multiply, point transform, slerp and arc cosine from the maths library against glm,
// with the C library as a third peer for arc cosine. The benchmarks share one shape: random input
// is filled in before the timed loop, one iteration is a pass over the whole array, and the item
// count is passes times array size, so the reported rate is per operation. The input comes from a
// single seeded generator that they all draw from in turn, so peers get different values from the
// same ranges.
constexpr int kMatrices = 1024;
constexpr int kPoints = 10000;
constexpr int kQuaternions = 1024;
constexpr int kAngles = 4096;

// The generator is built on first use and lives until exit. Its fixed seed gives the same sequence
// in each process, but the position in it depends on how many benchmark calls have already drawn
// their input.
std::mt19937& Rng()
{
    static std::mt19937 rng(1234);
    return rng;
}

// Makes a new distribution for each call, so the only state carried between calls is the
// generator's.
float Uniform(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(Rng());
}

// All elements are drawn independently, so the matrix is a general one: nothing makes it a
// rotation or gives it an affine row or column.
maMatrix4x4 RandomMatrix()
{
    maMatrix4x4 m;
    for (auto& row : m.m)
        for (float& v : row)
            v = Uniform(-2.0f, 2.0f);
    return m;
}

maQuaternion RandomQuaternion()
{
    float w = Uniform(-1, 1), x = Uniform(-1, 1), y = Uniform(-1, 1), z = Uniform(-1, 1);
    // Scales the four parts to unit length, the form slerp works on. With all four at 0.25 the
    // squares sum to 0.25, the length is 0.5 and n is 2, so each part becomes 0.5.
    const float n = 1.0f / std::sqrt(w * w + x * x + y * y + z * z);
    return maQuaternion(w * n, x * n, y * n, z * n);
}

// The comma expression runs the table setup while globals are initialised, before main starts any
// benchmark, and then yields true.
const bool g_tablesReady = (maFastArcCos_Initialise(), true);

// ---- Matrix multiply

void BM_MatrixMultiply_Engine(benchmark::State& state)
{
    std::vector<maMatrix4x4> a(kMatrices), b(kMatrices), r(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
    {
        a[i] = RandomMatrix();
        b[i] = RandomMatrix();
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            maMatrix4x4_Multiply(&r[i], a[i], b[i]);
        // Exposes the result buffer and then makes the compiler assume that memory is read, so the
        // stores of this pass can't be dropped as unused. The other array benchmarks end their
        // passes in the same way.
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_MatrixMultiply_Engine);

void BM_MatrixMultiply_Glm(benchmark::State& state)
{
    std::vector<glm::mat4> a(kMatrices), b(kMatrices), r(kMatrices);
    for (int i = 0; i < kMatrices; ++i)
    {
        a[i] = benchToGlm(RandomMatrix());
        b[i] = benchToGlm(RandomMatrix());
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kMatrices; ++i)
            r[i] = a[i] * b[i];
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_MatrixMultiply_Glm);

// ---- Transform of 10,000 points

void BM_TransformPoints_Engine(benchmark::State& state)
{
    const maMatrix4x4 m = RandomMatrix();
    std::vector<maVector3D> in(kPoints), out(kPoints);
    for (maVector3D& p : in)
        p = maVector3D(Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100));
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
            maMatrix4x4_TransformPoint(&out[i], m, in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TransformPoints_Engine);

void BM_TransformPoints_Glm(benchmark::State& state)
{
    const glm::mat4 m = benchToGlm(RandomMatrix());
    std::vector<glm::vec3> in(kPoints), out(kPoints);
    for (glm::vec3& p : in)
        p = glm::vec3(Uniform(-100, 100), Uniform(-100, 100), Uniform(-100, 100));
    for (auto _ : state)
    {
        for (int i = 0; i < kPoints; ++i)
            out[i] = glm::vec3(m * glm::vec4(in[i], 1.0f));
        // The w of 1 makes the translation part count. The w of the result is dropped without a
        // divide, so this is no perspective projection.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TransformPoints_Glm);

// ---- Quaternion slerp

void BM_Slerp_Engine(benchmark::State& state)
{
    std::vector<maQuaternion> a(kQuaternions), b(kQuaternions), r(kQuaternions);
    std::vector<float> t(kQuaternions);
    for (int i = 0; i < kQuaternions; ++i)
    {
        a[i] = RandomQuaternion();
        b[i] = RandomQuaternion();
        t[i] = Uniform(0, 1);
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kQuaternions; ++i)
            maQuaternion_Slerp(&r[i], t[i], a[i], b[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuaternions);
}
BENCHMARK(BM_Slerp_Engine);

void BM_Slerp_Glm(benchmark::State& state)
{
    std::vector<glm::quat> a(kQuaternions), b(kQuaternions), r(kQuaternions);
    std::vector<float> t(kQuaternions);
    for (int i = 0; i < kQuaternions; ++i)
    {
        const maQuaternion qa = RandomQuaternion(), qb = RandomQuaternion();
        // The glm constructor is given w first, the same order RandomQuaternion uses for
        // maQuaternion. Another order would still compile but describe another rotation.
        a[i] = glm::quat(qa.w, qa.x, qa.y, qa.z);
        b[i] = glm::quat(qb.w, qb.x, qb.y, qb.z);
        t[i] = Uniform(0, 1);
    }
    for (auto _ : state)
    {
        // glm takes the blend factor last, whereas maQuaternion_Slerp takes it before the two
        // quaternions.
        for (int i = 0; i < kQuaternions; ++i)
            r[i] = glm::slerp(a[i], b[i], t[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuaternions);
}
BENCHMARK(BM_Slerp_Glm);

// ---- Arc cosine

template <typename Function>
void RunArcCos(benchmark::State& state, Function function)
{
    // Uses the flag so that it counts as read; the C library and glm runs pass here too, though
    // they need no table.
    benchmark::DoNotOptimize(g_tablesReady);
    std::vector<float> x(kAngles);
    // Arc cosine is defined from -1 to 1 only, so the inputs keep to that range and no NaN enters
    // the sum.
    for (float& v : x)
        v = Uniform(-1, 1);
    for (auto _ : state)
    {
        // Adding up the results makes each call count with one value to keep alive instead of an
        // array. The cost of the additions is in the time of all three peers alike.
        float sum = 0.0f;
        for (int i = 0; i < kAngles; ++i)
            sum += function(x[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAngles);
}

void BM_ArcCos_EngineTable(benchmark::State& state)
{
    RunArcCos(state, [](float v) { return maFastArcCos(v); });
}
BENCHMARK(BM_ArcCos_EngineTable);

void BM_ArcCos_Std(benchmark::State& state)
{
    // std::acos is overloaded, so its bare name could not be deduced as a template argument. The
    // lambda picks the float version and gives the compiler a distinct type it can inline.
    RunArcCos(state, [](float v) { return std::acos(v); });
}
BENCHMARK(BM_ArcCos_Std);

void BM_ArcCos_Glm(benchmark::State& state)
{
    RunArcCos(state, [](float v) { return glm::acos(v); });
}
BENCHMARK(BM_ArcCos_Glm);
} // namespace

BENCHMARK_MAIN();
