// Skeletal animation against a plain glm loop: joints sampled and evaluated per second (rotation
// keys as quaternions, packed words and compressed blocks, then model matrices through the
// hierarchy), and skinning palettes (inverse bind times model matrix, three columns a joint).
#include "Character/RG_SkeletonInstance.h"
#include "Interpolation/RG_AnimationEdit.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "bench_glm.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Compares the engine with glm at two jobs: turning a time into model matrices, and turning model
// matrices into a skinning palette. A scene built on first use holds one skeleton and the same
// random rotations in three stored forms. For two forms the player samples a pose that the
// skeleton instance evaluates; the compressed form fills a pose of its own and skips the player.
// The benchmarks share this scene, so each engine benchmark sets the animation or pose it needs
// before it reads results.
constexpr uint32_t kJoints = 48;
constexpr int kKeys = 60;
constexpr float kDuration = 2.0f;

std::mt19937& Rng()
{
    // The fixed seed repeats the same keys in every run. All draws share this one generator, so
    // adding a draw changes the values that follow it.
    static std::mt19937 rng(82);
    return rng;
}
float Uniform(float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(Rng());
}
maQuaternion RandomQuaternion()
{
    // With w at least 0.5 the length can't be zero, so the division below is defined. After
    // scaling w is still at least 0.5, so no key turns by more than 120 degrees.
    float w = Uniform(0.5f, 1), x = Uniform(-0.5f, 0.5f), y = Uniform(-0.5f, 0.5f), z = Uniform(-0.5f, 0.5f);
    const float n = 1.0f / std::sqrt(w * w + x * x + y * y + z * z);
    return maQuaternion(w * n, x * n, y * n, z * n);
}

// The call runs while this file's globals are initialised, before GetScene can build the scene.
// The comma expression only supplies a value for the constant.
const bool g_animationTablesReady = (maFastArcCos_Initialise(), true);

// One skeleton (a branching chain) and one animation keyed on every joint, in three rotation forms.
struct Scene
{
    Scene()
    {
        std::vector<rgJointDesc> joints(kJoints);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            joints[j].m_name = "j" + std::to_string(j);
            // Builds a binary tree: joints 1 and 2 hang from 0, joints 3 and 4 from 1, and joint
            // 47 is reached through 23, 11, 5 and 2. A parent's index is always below its child's,
            // so one forward pass can evaluate the hierarchy.
            joints[j].m_parent = j == 0 ? -1 : int32_t(j - 1) / 2;
            joints[j].m_index = int32_t(j);
            joints[j].m_localBind.m[3][1] = joints[j].m_animationBind.m[3][1] = j == 0 ? 0.0f : 0.3f;
        }
        const std::vector<uint8_t> skeleton = rgSkeletonPrototype::BuildImage(joints);
        // FixUp gets this aligned copy rather than the vector, which is gone once the constructor
        // returns.
        m_skeletonBlock = Copy(skeleton);
        m_skeleton = rgSkeletonPrototype::FixUp(m_skeletonBlock, skeleton.size());
        m_skeleton->ComputeModelBindMatrices();
        m_instance = m_skeleton->CreateInstance();

        std::vector<float> times;
        // Dividing by kKeys - 1 puts the first key at 0 and the last exactly at the duration, with
        // steps of 2/59, about 0.0339.
        for (int k = 0; k < kKeys; ++k)
            times.push_back(kDuration * float(k) / float(kKeys - 1));
        rgEditAnimation quaternions;
        quaternions.m_duration = kDuration;
        m_keys.resize(kJoints);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            for (int k = 0; k < kKeys; ++k)
                m_keys[j].push_back(RandomQuaternion());
            quaternions.m_tables[rgTable_Rotation].push_back(
                rgChannel_CreateQuaternion(int32_t(j), joints[j].m_name, times, m_keys[j]));
            // Compresses the channel just pushed, so it must follow the push_back. Entry j then
            // belongs to joint j, as the compressed benchmark expects.
            m_compressed.push_back(rgChannel_CompressQuaternions(*quaternions.m_tables[rgTable_Rotation].back()));
        }
        m_times = times;
        rgEditAnimationPtr packed = rgAnimation_CopyWithPackedRotations(quaternions);
        m_quaternionAnimation = rgEditAnimation_CreateImage(quaternions);
        m_packedAnimation = rgEditAnimation_CreateImage(*packed);
        m_player = std::make_unique<rgAnimationPlayer>(m_instance);
        m_pose = std::make_unique<rgPose>(kJoints);
    }
    static uint8_t* Copy(const std::vector<uint8_t>& bytes)
    {
        // aligned_alloc wants a size that is a multiple of the alignment. 100 bytes round up to
        // 112, and the extra 16 make 128; the extra block also keeps the size above zero for an
        // empty vector.
        uint8_t* p = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) / 16 * 16 + 16));
        std::memcpy(p, bytes.data(), bytes.size());
        return p;
    }

    uint8_t* m_skeletonBlock;
    rgSkeletonPrototype* m_skeleton;
    rgSkeletonInstance* m_instance;
    std::vector<std::vector<maQuaternion>> m_keys;
    std::vector<float> m_times;
    std::vector<rgEditChannelPtr> m_compressed;
    rgAnimation* m_quaternionAnimation;
    rgAnimation* m_packedAnimation;
    std::unique_ptr<rgAnimationPlayer> m_player;
    std::unique_ptr<rgPose> m_pose;
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

float NextTime(float t)
{
    // The step is about half the key spacing, so samples land both near keys and between them.
    // Wrapping subtracts the duration: 1.99 becomes 2.0073 and then 0.0073. The result stays below
    // the duration, which the key search in the glm version relies on.
    t += 0.0173f;
    return t >= kDuration ? t - kDuration : t;
}

// The animation is set once outside the loop, so only the time change, sampling and evaluation are
// measured. Reading the last joint's matrix keeps the result in use, so the compiler can't drop
// the work.
void SampleAndEvaluate(benchmark::State& state, rgAnimation* animation)
{
    Scene& s = GetScene();
    s.m_player->SetAnimation(animation);
    float t = 0.0f;
    for (auto _ : state)
    {
        s.m_player->SetTime(t);
        s.m_player->Sample();
        s.m_instance->ComputeModelMatrices(*s.m_player->GetPose());
        benchmark::DoNotOptimize(s.m_instance->GetModelMatrix(kJoints - 1).m[3][0]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}

void BM_Ours_SampleEvaluate_Quaternion(benchmark::State& state)
{
    SampleAndEvaluate(state, GetScene().m_quaternionAnimation);
}
BENCHMARK(BM_Ours_SampleEvaluate_Quaternion);

void BM_Ours_SampleEvaluate_Packed(benchmark::State& state)
{
    SampleAndEvaluate(state, GetScene().m_packedAnimation);
}
BENCHMARK(BM_Ours_SampleEvaluate_Packed);

void BM_Ours_SampleEvaluate_Compressed(benchmark::State& state)
{
    Scene& s = GetScene();
    float t = 0.0f;
    for (auto _ : state)
    {
        // Decodes each joint straight from its compressed keys. Only the rotations of the pose are
        // written here.
        for (uint32_t j = 0; j < kJoints; ++j)
            s.m_pose->m_rotations[j] = rgSample_CompressedQuaternion(s.m_compressed[j]->Keys(), t);
        s.m_instance->ComputeModelMatrices(*s.m_pose);
        benchmark::DoNotOptimize(s.m_instance->GetModelMatrix(kJoints - 1).m[3][0]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_Ours_SampleEvaluate_Compressed);

// The peer: keys found by a binary search on float times, glm::slerp, mat4_cast, translation and
// the parent's matrix.
void BM_Glm_SampleEvaluate(benchmark::State& state)
{
    Scene& s = GetScene();
    std::vector<std::vector<glm::quat>> keys(kJoints);
    // The keys are converted before timing starts, so the copying doesn't count against glm.
    for (uint32_t j = 0; j < kJoints; ++j)
        for (const maQuaternion& q : s.m_keys[j])
            keys[j].push_back(glm::quat(q.w, q.x, q.y, q.z));
    std::vector<glm::mat4> model(kJoints);
    float t = 0.0f;
    for (auto _ : state)
    {
        // Finds the first key later than t and steps back one. For t = 0.05 that key is number 2,
        // so b is 1 and f below is about 0.475. The cap holds b at 58 or less, so b + 1 is a valid
        // key.
        const size_t b = std::min<size_t>(size_t(std::upper_bound(s.m_times.begin(), s.m_times.end(), t) - s.m_times.begin()),
                                           s.m_times.size() - 1) - 1;
        const float f = (t - s.m_times[b]) / (s.m_times[b + 1] - s.m_times[b]);
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            glm::mat4 local = glm::mat4_cast(glm::slerp(keys[j][b], keys[j][b + 1], f));
            // The same 0.3 offset along y as the skeleton's bind matrices, so both sides evaluate
            // the same hierarchy.
            local[3] = glm::vec4(0.0f, j == 0 ? 0.0f : 0.3f, 0.0f, 1.0f);
            // The parent's matrix is already from this pass, because its index is lower than j.
            model[j] = j == 0 ? local : model[(j - 1) / 2] * local;
        }
        benchmark::DoNotOptimize(model[kJoints - 1][3][0]);
        t = NextTime(t);
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_Glm_SampleEvaluate);

void BM_Ours_Palette(benchmark::State& state)
{
    Scene& s = GetScene();
    // Poses the skeleton once at a fixed time. The loop then measures the palette alone, with no
    // sampling or evaluation.
    s.m_player->SetAnimation(s.m_quaternionAnimation);
    s.m_player->SetTime(0.7f);
    s.m_player->Sample();
    s.m_instance->ComputeMatrices(*s.m_player->GetPose());
    std::vector<maVector4D> palette(3 * kJoints);
    for (auto _ : state)
    {
        s.m_instance->BuildSkinningPalette(palette.data(), uint32_t(palette.size()));
        benchmark::DoNotOptimize(palette.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_Ours_Palette);

void BM_Glm_Palette(benchmark::State& state)
{
    Scene& s = GetScene();
    std::vector<glm::mat4> model(kJoints), inverseBind(kJoints);
    for (uint32_t j = 0; j < kJoints; ++j)
    {
        // Converted ahead of the loop, so the peer is timed on native glm matrices.
        model[j] = benchToGlm(s.m_instance->GetModelMatrix(j));
        inverseBind[j] = benchToGlm(s.m_skeleton->GetJoint(j)->m_inverseModelBind);
    }
    std::vector<glm::vec4> palette(3 * kJoints);
    for (auto _ : state)
    {
        for (uint32_t j = 0; j < kJoints; ++j)
        {
            // glm stores columns, so the transpose makes the rows of the product addressable as
            // bone[0] to bone[2], each with one translation component in w. The fourth row of an
            // affine matrix is constant and is left out.
            const glm::mat4 bone = glm::transpose(model[j] * inverseBind[j]);
            palette[3 * j] = bone[0];
            palette[3 * j + 1] = bone[1];
            palette[3 * j + 2] = bone[2];
        }
        benchmark::DoNotOptimize(palette.data());
        // Together with the line above, this makes the compiler treat the palette as read, so the
        // writes of each iteration must really happen.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kJoints);
}
BENCHMARK(BM_Glm_Palette);
}  // namespace

BENCHMARK_MAIN();
