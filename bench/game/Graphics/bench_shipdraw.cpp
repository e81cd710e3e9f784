// Ships and bombs drawn per frame on llvmpipe (320 x 180): 10 destroyers and 128 bombs in flight
// spread ahead of the camera, streamed from the data build's chunks (build tw_data first). The
// ship pass (cull, level choice, node states, the drawn-bit node handler) and the weapon pass
// (view and draw-distance test per bomb) against a plain loop that executes the same levels' and
// the bomb model's command streams under the same transforms. Items are ships and bombs drawn;
// each run ends with glFinish. A 30 Hz frame is 33.3 ms.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShip.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmActorShipProperties.h"
#include "Graphics/Swarms/GFX_SwarmPlaneRender.h"
#include "Graphics/Swarms/GFX_SwarmShipRender.h"
#include "Graphics/Simulation/Swarms/GFX_SwarmWeapons.h"
#include "PM_Model.h"
#include "PM_ModelCommandStream.h"
#include "PM_ModelHandle.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "bench_headless.h"
#include "bench_loosefiles.h"

namespace
{
constexpr float kFieldOfView = 0.9f;
constexpr uint32_t kShips = 10;
constexpr uint32_t kBombs = 128;
constexpr int32_t kBombWeapon = 4;

char* ShipDataShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

void* ShipNoTexture(const char*, pmTexture*, size_t* size)
{
    *size = 0;
    return nullptr;
}

// Steps the file system and the streamed models until done() holds (at most about 20 s).
template <class Done>
bool Stream(Done done)
{
    for (int32_t step = 0; step < 20000; ++step)
    {
        fiSystem_Update();
        pmTexturePack_UpdateAll();
        pmAsyncModel_UpdateAll();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

struct ShipDevice
{
    ShipDevice()
    {
        control = benchDrawingControl(320, 180, ShipDataShaderHook);
        if (control == nullptr)
            return;
        pmTexture_SetLoadHook(ShipNoTexture);
        pmModelStream_RegisterTypes();
        benchLooseFiles_Start(TW_BENCH_DATA_DIR);
        if (!fiAsync_LoadTableOfContents("chunks/chunks") || !fiAsync_OpenBigFiles("chunks/chunks"))
            return;
        pmTexturePack_Startup(16, 64);
        pmAsyncModel_Startup(8);
        gfxSwarmWeapons_Startup(32);
        record.NumLODs = 4;
        ship = std::make_unique<gfxSwarmActorShip>("Ships", "Destroyer", kShips, &record);
        bomb = gfxSwarmWeapons_GetOrCreate(kBombWeapon, "bomb_500lb", "bomb_500lb_rack", kBombs);
        if (!Stream([this] { return ship->UpdateStreaming() && !gfxSwarmWeapons_UpdateStreaming(); }) ||
            ship->GetLevel(0) == nullptr || bomb->GetLoadedModel(false) == nullptr)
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

    // Ships 60 to 900 m ahead at random headings with turned turrets; bombs 10 to 280 m ahead,
    // falling at random angles.
    void Place()
    {
        std::mt19937 random(kShips * kBombs);
        std::uniform_real_distribution<float> across(-0.35f, 0.35f);
        std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
        std::uniform_real_distribution<float> shipAhead(60.0f, 900.0f);
        std::uniform_real_distribution<float> bombAhead(10.0f, 280.0f);
        for (uint32_t i = 0; i < kShips; ++i)
        {
            if (ship->Allocate() < 0)
                return;
            gfxSwarmShipInstance& instance = *ship->GetInstance(int32_t(i));
            const float z = shipAhead(random);
            const float a = angle(random);
            maMatrix4x4& m = instance.transform;
            m = maMatrix4x4_Identity;
            m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
            m.m[3][0] = across(random) * z, m.m[3][1] = -0.2f * z - 10.0f, m.m[3][2] = z;
            instance.turretAngles[0][1] = a;
        }
        for (uint32_t i = 0; i < kBombs; ++i)
        {
            const float z = bombAhead(random);
            const float pitch = 0.5f * angle(random);
            maMatrix4x4 m = maMatrix4x4_Identity;
            m.m[1][1] = m.m[2][2] = std::cos(pitch);
            m.m[1][2] = std::sin(pitch);
            m.m[2][1] = -std::sin(pitch);
            m.m[3][0] = across(random) * z, m.m[3][1] = 0.5f * across(random) * z, m.m[3][2] = z;
            bomb->AddInstance(m, -1, 0);
        }
    }

    pmRenderControl* control = nullptr;
    gfxSwarmActorShipProperties record;
    std::unique_ptr<gfxSwarmActorShip> ship;
    gfxSwarmWeapon* bomb = nullptr;
    pmViewport* viewport = nullptr;
    gfxSwarmShipView view;
    bool ready = false;
};

// Each frame starts from the opaque swarm states.
template <class Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    benchRunDeviceFrames<ShipDevice>(state, "no headless GL context, or the data build's destroyer and bomb chunks are missing", gfxSwarm_SetOpaqueRenderStates, draw);
}

void BM_ShipAndWeaponPasses(benchmark::State& state)
{
    RunFrames(state, [](ShipDevice& device) {
        const int32_t ships = gfxSwarmActorShip_Render(*device.ship, device.view, nullptr);
        return int64_t(ships + gfxSwarmWeapons_DrawAll(device.view.frustum, -1.0f, nullptr));
    });
}

// The same ships at the levels the pass chose (with the same ship shader, shininess and damage
// texture: the level's render states) and the same bombs (with the weapon's render states), each
// model's whole command stream under its transform: no cull, no node states or handler, no view test.
void BM_PlainLoop(benchmark::State& state)
{
    RunFrames(state, [](ShipDevice& device) {
        gfxSwarmActorShip& ship = *device.ship;
        if (ship.GetDrawnLevel(0) < 0)
            gfxSwarmActorShip_Render(ship, device.view, nullptr);
        int64_t drawn = 0;
        const auto plain = [&drawn](const pmModel* model, const maMatrix4x4& transform, pmModelStream* states) {
            pmMatrixStack_PushSetMatrix(&transform);
            pmModel_BindStreams(model);
            if (states != nullptr)
                pmModelStream_Bind(states);
            pmModelCommandStream_Execute(pmModel_GetStreamOfType(model, pmModelStreamType_Command));
            pmMatrixStack_PopMatrix();
            ++drawn;
        };
        for (uint32_t i = 0; i < ship.GetInstanceCount(); ++i)
            if (const gfxSwarmShipLOD* level = ship.GetLevel(ship.GetDrawnLevel(int32_t(i))))
                plain(level->model, ship.GetInstance(int32_t(i))->transform, level->renderStates);
        const pmModel* bombModel = device.bomb->GetLoadedModel(false);
        for (uint32_t i = 0; i < device.bomb->GetUsedCount(); ++i)
            plain(bombModel, device.bomb->GetInstance(i)->transform, device.bomb->GetRenderStates(false));
        pmModel_BindStreams(nullptr);
        return drawn;
    });
}
}  // namespace

BENCHMARK(BM_ShipAndWeaponPasses)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
