// Ground vehicles drawn per frame on llvmpipe (320 x 180): 500 tanks (the data build's Tiger chunk,
// build tw_data first) spread over the ground ahead of the camera, a fifth of them wrecks, every
// turret turned. The vehicle pass (cull, level choice, turret posing, the drawn-bit node handler)
// against a plain loop that executes the same levels' command streams under the same transforms.
// Items are vehicles drawn; each run ends with glFinish. A 30 Hz frame is 33.3 ms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorVehicle.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Swarms/GFX_SwarmVehicleRender.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "bench_headless.h"
#include "bench_loosefiles.h"

namespace
{
constexpr float kFieldOfView = 0.9f;
constexpr uint32_t kVehicles = 500;

char* VehicleDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

void* VehicleNoTexture(const char*, pmTexture*, size_t* size)
{
    *size = 0;
    return nullptr;
}

struct VehicleDevice
{
    VehicleDevice()
    {
        control = benchDrawingControl(320, 180, VehicleDataShaderHook);
        if (control == nullptr)
            return;
        pmTexture_SetLoadHook(VehicleNoTexture);
        pmModelStream_RegisterTypes();
        benchLooseFiles_Start(TW_BENCH_DATA_DIR);
        if (!fiAsync_LoadTableOfContents("chunks/chunks") || !fiAsync_OpenBigFiles("chunks/chunks"))
            return;
        tanks = std::make_unique<gfxSwarmActorVehicle>("Vehicles", "Tiger", kVehicles, std::vector<float>{}, 1.0f);
        for (int32_t step = 0; step < 20000 && !tanks->IsStreamingFinished(); ++step)
        {
            fiSystem_Update();
            tanks->UpdateStreaming();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!tanks->HasModels())
            return;
        viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{kFieldOfView, 320.0f / 180.0f, 1.0f, 5000.0f});
        pmViewport_SetProjection(viewport, projection);
        pmViewport_SetCameraMatrix(viewport, maMatrix4x4_Identity);
        maMatrix4x4 frustumProjection;
        maMatrix4x4_MakePerspectiveFov(&frustumProjection, kFieldOfView, 1.0f, 5000.0f);
        maFrustum_FromMatrix(&view.frustum, frustumProjection);
        view.fieldOfView = kFieldOfView;
        Place();
        ready = true;
    }

    // Tanks 15 to 400 m ahead on the ground below the camera at random headings.
    void Place()
    {
        std::mt19937 random(kVehicles);
        std::uniform_real_distribution<float> across(-0.4f, 0.4f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        std::uniform_real_distribution<float> ahead(15.0f, 400.0f);
        for (uint32_t i = 0; i < kVehicles; ++i)
        {
            if (tanks->Allocate() < 0)
                return;
            gfxSwarmVehicleInstance& instance = *tanks->GetInstance(int32_t(i));
            const float z = ahead(random);
            const float a = angle(random);
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
            m.m[3][0] = across(random) * z, m.m[3][1] = -0.15f * z - 4.0f, m.m[3][2] = z;
            instance.SetWorldMatrix(m);
            instance.SetTurretAngles(0, -0.2f, a);
            instance.damage = i % 5 == 0 ? 1.0f : 0.0f;
        }
    }

    pmRenderControl* control = nullptr;
    std::unique_ptr<gfxSwarmActorVehicle> tanks;
    pmViewport* viewport = nullptr;
    gfxSwarmShipView view;
    bool ready = false;
};

// Each frame starts from the opaque swarm states.
template <class Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    benchRunDeviceFrames<VehicleDevice>(state, "no headless GL context, or the data build's Tiger chunk is missing", gfxSwarm_SetOpaqueRenderStates, draw);
}

void BM_VehiclePass(benchmark::State& state)
{
    RunFrames(state, [](VehicleDevice& device) { return gfxSwarmActorVehicle_Render(*device.tanks, device.view, nullptr); });
}

// The same tanks at the levels the pass chose (wrecks included), each level's whole command stream
// under its world matrix: no cull, no level choice, no turret posing or node handler.
void BM_PlainLoop(benchmark::State& state)
{
    RunFrames(state, [](VehicleDevice& device) {
        gfxSwarmActorVehicle& tanks = *device.tanks;
        if (tanks.GetInstance(0)->currentLod == nullptr)
            gfxSwarmActorVehicle_Render(tanks, device.view, nullptr);
        int64_t drawn = 0;
        for (uint32_t i = 0; i < tanks.GetInstanceCount(); ++i)
        {
            const gfxSwarmVehicleLOD* level = tanks.GetInstance(int32_t(i))->currentLod;
            if (level == nullptr || level->model == nullptr || !tanks.IsVisible(int32_t(i)))
                continue;
            const maMatrix4x4 transform = tanks.GetWorldMatrix(int32_t(i));
            pmMatrixStack_PushSetMatrix(&transform);
            pmModel_BindStreams(level->model);
            pmModelCommandStream_Execute(pmModel_GetStreamOfType(level->model, pmModelStreamType_Command));
            pmMatrixStack_PopMatrix();
            ++drawn;
        }
        pmModel_BindStreams(nullptr);
        return drawn;
    });
}
}  // namespace

BENCHMARK(BM_VehiclePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
