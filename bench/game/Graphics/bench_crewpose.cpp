// Crew posing: the 64 members of a full crew list posed as the crew module poses them (the
// shared crew skeleton and animation set of the data build, eleven crew models of six instance
// places, half the members on one animation and half blended between two) against a plain loop
// that samples the same animation per member and builds its skinning palette by hand (model
// matrix times inverse bind, three rows a joint). Items are members posed.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>

#include <memory>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "PM_ShaderSymbols.h"
#include "SF_FilenameArchive.h"
#include "bench_glm.h"

namespace
{
constexpr uint32_t kMembers = 64;
constexpr uint32_t kPlaces = 6;
// Rounded up so that every member has a place: (64 + 6 - 1) / 6 = 11 models hold 66 places, and
// the last model gets only members 60 to 63.
constexpr uint32_t kModels = (kMembers + kPlaces - 1) / kPlaces;

// Both benchmarks take their sample times from here, so they pose the same moments: 0 for member
// 0, 0.39 for member 13.
float TimeOf(uint32_t member)
{
    return 0.03f * float(member);
}

// The translation sits in row 3 of the matrix. Members stand on an 8 by 8 grid two units apart:
// member 13 is in column 5 of row 1, at x = 10 and z = 2.
maMatrix4x4 WorldOf(uint32_t member)
{
    maMatrix4x4 m = maMatrix4x4_Identity;
    m.m[3][0] = float(member % 8) * 2.0f, m.m[3][2] = float(member / 8) * 2.0f;
    return m;
}

struct CrewScene
{
    CrewScene()
    {
        maFastArcCos_Initialise();
        pmShaderSymbols_Startup(256);
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        fiSystem_Startup(&options);
        sfFileManager_InitFilenameArchive(32, 8);
        // The root path has to be set before the animation set below is opened by its relative
        // name.
        fiSetRootPath(TW_BENCH_DATA_DIR);
        set = std::make_unique<gfxAnimationSet>("animation/crew.rgs.w32");
        // Leaving here keeps ready false and models empty, so both benchmarks must test ready
        // before they touch the models or the rig.
        if (set->m_rig.m_instance == nullptr)
            return;
        idle = set->AddAnimation("animation/crew_idle.rga.w32");
        // No model chunk: the models pose without drawing.
        for (uint32_t m = 0; m < kModels; ++m)
            models.push_back(std::make_unique<gfxAnimatedModel>(kPlaces, "wads/crew/none.model.w32.chunk", set.get(), true));
        // A duration of zero counts as an animation that did not load.
        ready = set->GetAnimationDuration(idle) > 0.0f;
    }
    // Declared before models because members are destroyed in reverse order: the models were
    // handed this raw pointer and must go first.
    std::unique_ptr<gfxAnimationSet> set;
    std::vector<std::unique_ptr<gfxAnimatedModel>> models;
    uint32_t idle = 0;
    bool ready = false;
};

CrewScene& Scene()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, so loading is
    // not measured.
    static CrewScene s_scene;
    return s_scene;
}

void BM_CrewModelsPose64(benchmark::State& state)
{
    CrewScene& s = Scene();
    if (!s.ready)
    {
        state.SkipWithError("the data build's crew skeleton and animation did not load (build tw_data)");
        return;
    }
    for (auto _ : state)
    {
        for (const auto& model : s.models)
            model->ClearQueue();
        for (uint32_t i = 0; i < kMembers; ++i)
        {
            gfxAnimatedModel& model = *s.models[i / kPlaces];
            // Odd members blend the one idle animation with itself at a second time, weight 0.3.
            // The plain loop must keep the same parity test, times and weight for the ratio to
            // mean anything.
            if (i % 2 == 0)
                model.Queue(WorldOf(i), s.idle, TimeOf(i), nullptr, i);
            else
                model.QueueBlended(WorldOf(i), s.idle, TimeOf(i), s.idle, 1.0f - TimeOf(i), 0.3f, nullptr, i);
        }
        for (const auto& model : s.models)
            model->Update();
        benchmark::DoNotOptimize(s.models[0]->GetSlot(0).m_palette.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_CrewModelsPose64);

void BM_PlainSkinningLoop64(benchmark::State& state)
{
    CrewScene& s = Scene();
    if (!s.ready)
    {
        state.SkipWithError("the data build's crew skeleton and animation did not load (build tw_data)");
        return;
    }
    gfxSkeletonRig& rig = s.set->m_rig;
    rgSkeletonInstance& instance = *rig.m_instance;
    const uint32_t joints = instance.GetJointCount();
    rgAnimationPlayer* first = s.set->m_animations.GetPlayer(s.idle);
    // A second player gives blended members two poses at once; sampling twice with the first would
    // overwrite the pose still needed.
    rgAnimationPlayer second(&instance);
    second.SetAnimation(first->GetAnimation());
    std::vector<glm::mat4> inverseBind(joints);
    for (uint32_t j = 0; j < joints; ++j)
        inverseBind[j] = benchToGlm(rig.m_skeleton->GetJoint(j)->m_inverseModelBind);
    // Allocated ahead of the loop so that no allocation is timed.
    std::vector<std::vector<glm::vec4>> palettes(kMembers, std::vector<glm::vec4>(3 * joints));
    rgPose blended(joints);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kMembers; ++i)
        {
            first->SetTime(TimeOf(i));
            first->Sample();
            const rgPose* pose = first->GetPose();
            if (i % 2 != 0)
            {
                second.SetTime(1.0f - TimeOf(i));
                second.Sample();
                rgPose_Blend(&blended, *pose, *second.GetPose(), 0.3f);
                pose = &blended;
            }
            // The matrices land in the one shared instance, so each member's palette is copied out
            // before the next member is posed.
            instance.ComputeMatrices(*pose);
            std::vector<glm::vec4>& palette = palettes[i];
            for (uint32_t j = 0; j < joints; ++j)
            {
                // glm stores columns, so after the transpose bone[0] to bone[2] are the first
                // three rows of the product. Joint 5 fills entries 15 to 17; the fourth row of an
                // affine matrix is constant and is left out.
                const glm::mat4 bone = glm::transpose(benchToGlm(instance.GetModelMatrix(j)) * inverseBind[j]);
                palette[3 * j] = bone[0];
                palette[3 * j + 1] = bone[1];
                palette[3 * j + 2] = bone[2];
            }
        }
        benchmark::DoNotOptimize(palettes[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BM_PlainSkinningLoop64);
}  // namespace

BENCHMARK_MAIN();
