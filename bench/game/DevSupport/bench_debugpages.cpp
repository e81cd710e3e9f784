// The debug overlay's frame: the page framework's update and render of the network page (open,
// heads-up text on, every peer listed) with eight connected peers, on llvmpipe (EGL surfaceless)
// and waited for with glFinish, against a plain loop printing the same lines in the same font with
// pmFont_PrintAt. Items are frames. The scratch pad's step (10,000 text lines and 10,000 world
// labels written through its entry points, then drawn) against a plain loop printing the same
// texts at the same places.
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "DevSupport/DebugPages/Game/DP_Network.h"
#include "DevSupport/DebugPages/Game/DP_ScratchPad.h"
#include "DevSupport/Messages/DS_ScratchPad.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/Peers/NG_PeerList.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "RUDP_Host.h"
#include "Utility/EN_Environment.h"
#include "bench_headless.h"

namespace
{
constexpr uint32_t kWidth = 640, kHeight = 360;
constexpr int kPeers = 8;

struct PagesDevice
{
    PagesDevice()
    {
        static const char* const kArguments[] = {"bench_debugpages", "-serve", "127.0.0.1"};
        enEnvironment_Create(3, const_cast<char**>(kArguments));
        control = benchHeadlessControl(kWidth, kHeight);
        if (control == nullptr)
            return;
        pmMatrixStack_Startup(32);
        pmShaderSymbols_Startup(1024);
        pmCommonShaderSymbols_Startup();
        pmDrawImmediateVertices_Startup(1 << 20);
        std::string im2D;
        if (std::FILE* file = std::fopen(TW_BENCH_SOURCE_DIR "/data/wads/startup/startup/shaders/pm_im2dpct.shader.w32", "rb"))
        {
            char chunk[4096];
            for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0;)
                im2D.append(chunk, got);
            std::fclose(file);
        }
        im2DShader = benchShaderFromText("PM_Im2DPCT", im2D);
        pmImmediate2D_Startup();
        if (im2DShader == nullptr || pmImmediate2D_GetShader() == nullptr)
            return;
        pmFont_StartupManagedFonts();
        texture = pmTexture_Create2D("bench_debugfont", 1024, 16, 1, 1);
        std::string metrics = "METRICS1 bench_debugfont 16 20 1\n";
        for (int code = 32; code < 127; ++code)
            metrics += std::to_string(code) + " " + std::to_string((code - 32) * 8) + " 0 " +
                       std::to_string((code - 32) * 8 + 8) + " 16 8 0 16\n";
        font = pmFont_LoadText(metrics.data(), metrics.size(), "bench_debugfont", texture, 0);
        if (font == nullptr)
            return;
        pmFont_ManageFont(font, "Calibri");
        meGameState::CreateInstance()->RunNetwork = true;
        twDebugInput::CreateInstance();
        manager = twDebugPageManager::CreateInstance();
        // Nine nodes: this machine (1), eight peers reached directly, each on a connected transport peer.
        peers.reset(new ngPeerList(kPeers + 1, kPeers));
        peers->SetLocalNodeId(1);
        host.reset(new RudpHost());
        host->peers = transportPeers;
        host->peerCount = kPeers;
        for (int i = 0; i <= kPeers; ++i)
        {
            ngPeerNode* node = peers->GetNode(uint32_t(i));
            node->m_inUse = true;
            node->m_id = ngPeerNodeId(i);
        }
        for (int i = 0; i < kPeers; ++i)
        {
            transportPeers[i].state = RUDP_PEER_STATE_CONNECTED;
            ngPeerConnection* connection = peers->GetConnection(uint32_t(i));
            connection->SetInUse(true);
            connection->GetLink().SetTransportPeer(&transportPeers[i]);
            const int node = i == 0 ? 0 : i + 1;
            connection->m_peerNodeId = ngPeerNodeId(node);
            peers->GetNode(uint32_t(node))->m_route = connection;
        }
        page = new dpNetwork(true);
        page->SetSources(peers.get(), host.get());
        manager->AddPage(page);
        while (page->GetDisplayMode() != 3)
            page->DoAction(dpNetwork::Action_Display);
        manager->OpenPage();
        viewport = pmViewport_Create();
        if (pmRenderControl_BeginRender() != 1)
            return;
        pmViewport_BeginRender(viewport, pmClear_All, 1.0f, 0);
        finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
        ready = finish != nullptr;
    }

    // Some traffic each frame, so the figures change as in a game.
    void Traffic()
    {
        for (RudpPeer& peer : transportPeers)
        {
            peer.packetsSent += 3;
            peer.outgoingDataTotal += 700;
            peer.incomingDataTotal += 650;
        }
    }

    bool ready = false;
    pmRenderControl* control = nullptr;
    pmShader* im2DShader = nullptr;
    pmTexture* texture = nullptr;
    pmFont* font = nullptr;
    pmViewport* viewport = nullptr;
    twDebugPageManager* manager = nullptr;
    dpNetwork* page = nullptr;
    std::unique_ptr<ngPeerList> peers;
    std::unique_ptr<RudpHost> host;
    RudpPeer transportPeers[kPeers];
    void (*finish)() = nullptr;
};

PagesDevice& GetDevice()
{
    static PagesDevice device;
    return device;
}

// The framework: every page's update, the open page's update and the overlay's render (the
// network page's heads-up text and the page with its ten controls).
void BM_DebugPages_NetworkPageFrame(benchmark::State& state)
{
    PagesDevice& device = GetDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state)
    {
        device.Traffic();
        device.manager->Update(1.0f / 30.0f);
        device.manager->Render();
        device.finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugPages_NetworkPageFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain loop: the same lines (the page's text and the controls' labels) printed in the same
// font, nothing else.
void BM_DebugPages_PlainPrint(benchmark::State& state)
{
    PagesDevice& device = GetDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::vector<std::string> labels;
    for (twDebugControl* control : device.page->GetControls())
        labels.emplace_back(control->GetText() != nullptr ? control->GetText() : "Min Priority Send = 10.000");
    labels.emplace_back(device.page->GetTitle().c_str());
    const std::vector<dpNetwork::Line> lines = device.page->BuildLines(1.0, device.peers.get(), device.host.get());
    for (auto _ : state)
    {
        pmFont_SetScaleAndRenderStates(device.font, 0.38f, -1.0f, -1.0f);
        float y = 40.0f;
        for (const dpNetwork::Line& line : lines)
        {
            pmFont_PrintAt(device.font, line.text.c_str(), 2.0f, y, line.colour);
            y += 8.0f;
        }
        pmFont_SetScaleAndRenderStates(device.font, 1.0f, -1.0f, -1.0f);
        y = 55.0f;
        for (const std::string& label : labels)
        {
            pmFont_PrintAt(device.font, label.c_str(), 55.0f, y, 0xFFFFFFFFu);
            y += 55.0f;
        }
        device.finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DebugPages_PlainPrint)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int32_t kScratchLines = 10000;

// World point i on a grid in front of the camera; the projection the labels use.
maVector3D ScratchPoint(int32_t i) { return maVector3D(float(i % 100) * 6.0f, 0.0f, float(i / 100) * 3.5f); }
bool ScratchProjection(const maVector3D& point, float* x, float* y)
{
    *x = point.x;
    *y = point.z;
    return true;
}

// The scratch pad open with a list limit above the step's calls.
dpScratchPad& GetScratchPad()
{
    static dpScratchPad* pad = [] {
        dpScratchPad* made = new dpScratchPad();
        made->SetListLimit(2 * kScratchLines);
        made->Open();
        twDebugPage_SetWorldToScreen(&ScratchProjection);
        return made;
    }();
    return *pad;
}

// One step: the simulation empties the pad, game code writes its lines and labels, the page draws.
void BM_ScratchPad_Step(benchmark::State& state)
{
    PagesDevice& device = GetDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    dpScratchPad& pad = GetScratchPad();
    for (auto _ : state)
    {
        pad.UpdateSimulation(true);
        for (int32_t i = 0; i < kScratchLines; ++i)
        {
            dpScratchPad_Printf("Line %d: value %.2f", i, double(i) * 0.5);
            dpScratchPad_PrintAt(ScratchPoint(i), "[%d]", i);
        }
        pad.Render();
        device.finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScratchPad_Step)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The plain loop: the same texts formatted and printed at the same places in the same font.
void BM_ScratchPad_PlainPrint(benchmark::State& state)
{
    PagesDevice& device = GetDevice();
    if (!device.ready)
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    char text[64];
    for (auto _ : state)
    {
        pmFont_SetScaleAndRenderStates(device.font, 0.6f, -1.0f, -1.0f);
        for (int32_t i = 0; i < kScratchLines; ++i)
        {
            std::snprintf(text, sizeof(text), "Line %d: value %.2f", i, double(i) * 0.5);
            pmFont_PrintAt(device.font, text, 50.0f, 110.0f + 20.0f * float(i), 0xFFFFFFFFu);
        }
        pmFont_SetScaleAndRenderStates(device.font, 0.5f, -1.0f, -1.0f);
        for (int32_t i = 0; i < kScratchLines; ++i)
        {
            std::snprintf(text, sizeof(text), "[%d]", i);
            const maVector3D point = ScratchPoint(i);
            pmFont_PrintAt(device.font, text, point.x, point.z, 0xFFFFFFFFu);
        }
        device.finish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScratchPad_PlainPrint)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
