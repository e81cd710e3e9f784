// Infantry per frame on llvmpipe (320 x 180): 1,000 soldiers of the data build's little-people wad
// (build tw_data first) in 50 squads of 20 spread 8 to 150 m ahead, each squad on one behaviour
// and phase as the groups set them (walk, run, idle with guns, march, fall). The actor's frame
// (the update: distances, sort, LODs, phases advanced and posed once each; then the draw grouped by
// phase, LOD and variant) against posing each soldier alone: its own player sampled at its time,
// the skeleton's matrices and the renderer's bone array for it, then its draw. Items are soldiers
// drawn; each run ends with glFinish. A 30 Hz frame is 33.3 ms. The two "Posing" rows time the same
// without the draws: the actor's update against the per-soldier posing alone.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Character/RG_SkeletonInstance.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_Wad.h"
#include "Graphics/Animation/GFX_AnimatedModel.h"
#include "Graphics/Swarms/GFX_SwarmActorInfantry.h"
#include "Graphics/Scene/Swarms/GFX_SwarmActorLittlePersonProperties.h"
#include "Graphics/Scene/Swarms/GFX_SwarmInfantry.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Interpolation/RG_AnimationPlayer.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "SL_ModelRenderer.h"
#include "bench_headless.h"

namespace
{
constexpr float kFieldOfView = 0.9f;
constexpr uint32_t kSoldiers = 1000;
constexpr uint32_t kSquad = 20;
constexpr float kDt = 1.0f / 30.0f;

char* InfantryShaderHook(const char* name, const char* extension, size_t* size)
{
    if (char* skinned = benchShaderFileFromFolder(TW_BENCH_SHADER_DIR "/skinning", name, extension, size))
        return skinned;
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

struct InfantryDevice
{
    InfantryDevice()
    {
        control = benchDrawingControl(320, 180, InfantryShaderHook);
        if (control == nullptr)
            return;
        pmModelStream_RegisterTypes();
        fiStartupOptions options;
        fiStartupOptions_SetDefaults(&options);
        options.m_chunkSource = fiChunkSource_None;
        fiSystem_Startup(&options);
        sfFileManager_InitFilenameArchive(32, 8);
        fiSetRootPath(TW_BENCH_DATA_DIR);
        if (fiOpenWad("wads/littlepeople", false) == 0)
            return;
        for (float t : {0.2f, 0.08f, 0.03f, 0.01f})
            record.LodThresholds.push_back(t);
        record.HelmetNodes.push_back(crString("helmet_1"));
        record.HelmetNodes.push_back(crString("helmet_2"));
        store = std::make_unique<gfxSwarmInfantryStore>("Soldier", kSoldiers);
        models = std::make_unique<gfxSwarmInfantryModels>("", "Soldier", &record, *store);
        fiCloseWad();
        if (models->GetLodCount() != 4 || models->GetLod(0).model == nullptr)
            return;
        viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, 320.0f / 180.0f, 0.5f, 2000.0f});
        pmViewport_SetProjection(viewport, projection);
        pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
        view.fov = kFieldOfView;
        Place();
        skeleton = models->GetRig()->m_skeleton->CreateInstance();
        for (int32_t lod = 0; lod < models->GetLodCount(); ++lod)
        {
            renderers.push_back(std::make_unique<slShaderSkinnedModelRenderer>(skeleton));
            renderers.back()->SetModel(models->GetLod(lod).model);
        }
        ready = true;
    }

    // Squads of 20 in a column, on the ground ahead, each on one behaviour and phase.
    void Place()
    {
        std::mt19937 random(kSoldiers);
        std::uniform_real_distribution<float> across(-0.5f, 0.5f);
        std::uniform_real_distribution<float> ahead(8.0f, 150.0f);
        const int32_t behaviours[] = {0, 1, 3, 2, 4};
        for (uint32_t squad = 0; squad < kSoldiers / kSquad; ++squad)
        {
            const float z = ahead(random), x = across(random) * z, heading = across(random) * 6.0f;
            const int32_t behaviour = behaviours[squad % 5];
            int32_t phase = -1;
            for (uint32_t i = 0; i < kSquad; ++i)
            {
                gfxSwarmInfantryInstance& soldier = *store->GetInstance(store->Allocate());
                soldier.Attach(*store, 0, 0, int32_t(i % 2));
                soldier.renderFlags |= gfxSwarmInfantryFlag_Drawn | gfxSwarmInfantryFlag_Helmet |
                                       (squad % 3 != 0 ? gfxSwarmInfantryFlag_Armed : 0u);
                maMatrix4x4& m = soldier.matrix;
                m.m[0][0] = m.m[2][2] = std::cos(heading);
                m.m[0][2] = -std::sin(heading);
                m.m[2][0] = std::sin(heading);
                m.m[3][0] = x + float(i % 4) * 1.2f, m.m[3][1] = -0.1f * z - 1.6f, m.m[3][2] = z + float(i / 4) * 1.2f;
                if (phase < 0)
                    phase = soldier.SetBehaviour(behaviour);
                else
                    soldier.SetBehaviourPhase(behaviour, phase);
                soldiers.push_back(&soldier);
            }
        }
        times.assign(soldiers.size(), 0.0f);
    }

    gfxSwarmActorLittlePersonProperties record;
    pmRenderControl* control = nullptr;
    std::unique_ptr<gfxSwarmInfantryStore> store;
    std::unique_ptr<gfxSwarmInfantryModels> models;
    std::vector<gfxSwarmInfantryInstance*> soldiers;
    std::vector<float> times;
    rgSkeletonInstance* skeleton = nullptr;
    std::vector<std::unique_ptr<slShaderSkinnedModelRenderer>> renderers;
    pmViewport* viewport = nullptr;
    gfxSwarmInfantryView view;
    bool ready = false;
};

template <class Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    benchRunDeviceFrames<InfantryDevice>(state, "no headless GL context, or the data build's little-people wad is missing",
                                         gfxSwarm_SetOpaqueRenderStates, draw);
}

void BM_InfantryFrame(benchmark::State& state)
{
    RunFrames(state, [](InfantryDevice& device) {
        device.store->Update(kDt, device.view);
        return device.models->Draw(*device.store, 1.0f).soldiers;
    });
}

// The same soldiers the frame drew (its LODs and flags), each posed on its own and, with draw,
// drawn: the player of its set at its own time, no phase sharing, no grouping, no cull.
int64_t PoseEachAlone(InfantryDevice& device, bool draw)
{
    gfxSwarmInfantryStore& store = *device.store;
    if (device.soldiers.front()->distance > 1e30f)
        store.Update(0.0f, device.view);
    int64_t posed = 0;
    static std::vector<std::unique_ptr<rgAnimationPlayer>> players(gfxSwarmInfantry_AnimationSetCount);
    for (size_t i = 0; i < device.soldiers.size(); ++i)
    {
        const gfxSwarmInfantryInstance& soldier = *device.soldiers[i];
        if ((soldier.renderFlags & gfxSwarmInfantryFlag_Drawn) == 0 || soldier.lod < 0)
            continue;
        const int32_t set =
            gfxSwarmInfantry_GetBehaviourSet(soldier.behaviour, (soldier.renderFlags & gfxSwarmInfantryFlag_Armed) != 0);
        rgAnimation* animation = device.models->GetAnimation(set);
        slShaderSkinnedModelRenderer& renderer = *device.renderers[size_t(soldier.lod)];
        if (animation != nullptr)
        {
            if (players[size_t(set)] == nullptr)
                players[size_t(set)] = std::make_unique<rgAnimationPlayer>(device.skeleton, animation);
            rgAnimationPlayer& player = *players[size_t(set)];
            device.times[i] = std::fmod(device.times[i] + kDt, animation->GetDuration());
            player.SetTime(device.times[i]);
            player.Sample();
            device.skeleton->ComputeMatrices(*player.GetPose());
            renderer.UpdateBoneArray(device.skeleton);
        }
        ++posed;
        if (!draw)
            continue;
        pmMatrixStack_PushPostMultiplyMatrix(soldier.matrix);
        renderer.m_extraStream =
            device.models->ApplyNodeFlags(soldier, gfxSwarmInfantry_GetAnimationDescription(set)->gunMode);
        renderer.Render(nullptr, nullptr);
        renderer.m_extraStream = nullptr;
        pmMatrixStack_PopMatrix();
    }
    pmModel_BindStreams(nullptr);
    return posed;
}

void BM_PoseEachAlone(benchmark::State& state)
{
    RunFrames(state, [](InfantryDevice& device) { return PoseEachAlone(device, true); });
}

void BM_PosingFrame(benchmark::State& state)
{
    RunFrames(state, [](InfantryDevice& device) {
        device.store->Update(kDt, device.view);
        return device.store->CountInstancesAtLod(0, true) + device.store->CountInstancesAtLod(1, true) +
               device.store->CountInstancesAtLod(2, true) + device.store->CountInstancesAtLod(3, true);
    });
}

void BM_PosingEachAlone(benchmark::State& state)
{
    RunFrames(state, [](InfantryDevice& device) { return PoseEachAlone(device, false); });
}
}  // namespace

BENCHMARK(BM_InfantryFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoseEachAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosingEachAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
