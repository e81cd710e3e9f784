// The water on llvmpipe (320 x 180), each frame waited for. The sea: the normal map generated
// over the projected grid and the grid drawn from its corners, against a fixed world grid of the
// same 33 x 65 vertices drawn plainly. A river of 400 segments seen from its side: the water's
// pass drawing the segments whose spheres are in view, against the same pass drawing them all.
// Items are frames (sea) and segments drawn (river).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <vector>

#include "Graphics/Environmental/GFX_EnvironmentSettings.h"
#include "Graphics/Environmental/GFX_Ocean.h"
#include "Graphics/Environmental/GFX_Water.h"
#include "Graphics/Collision/Environmental/GFX_WaterPolygon.h"
#include "Maths/MA_Projection.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_RenderTargetPool.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "bench_headless.h"

namespace
{
constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
// A segment joins two neighbouring points, so 401 points make 400 segments.
constexpr int32_t kRiverPoints = 401;

char* WaterShaderHook(const char* name, const char* extension, size_t* size)
{
    return benchShaderFileFromFolder(TW_BENCH_SHADER_DIR, name, extension, size);
}

// Ignores the two sizes it is passed, so the pool's targets stay the same whatever size the
// control has.
void WaterPool(uint32_t, uint32_t)
{
    // Static, so the pointer handed to the pool stays valid after the callback returns.
    static const pmRenderTargetPoolEntry entries[] = {{512, 512, 1, pmTextureFormat(11), 0},
                                                      {512, 512, 1, pmTextureFormat(21), 0},
                                                      {512, 256, 1, pmTextureFormat(11), 0}};
    pmRenderTargetPool_SetEntries(entries, 3);
}

// The device, the water started on local records with a long river, and a view over the sea.
struct WaterScene
{
    WaterScene()
    {
        // Has to come before pmRenderTargetPool_Create below, so that the pool finds its entries.
        pmRenderTargetPool_SetCreationCallback(&WaterPool);
        control = benchDrawingControl(kWidth, kHeight, WaterShaderHook);
        if (control == nullptr)
            return;
        pmRenderTargetPool_Create();
        viewport = pmViewport_Create();
        maProjection projection{};
        maProjection_FromFieldOfView(&projection, maFieldOfView{0.9f, float(kWidth) / float(kHeight), 1.0f, 8000.0f});
        pmViewport_SetProjection(viewport, projection);
        maMatrix4x4 camera;
        maVector3D forward;
        // From (-300, 120, 0) this direction meets the sea plane y = 0 after 300 times the
        // unnormalised vector, at x = 0, z = 90, so the middle of the picture looks down on water.
        maVector3D::Normalised(&forward, maVector3D(1.0f, -0.4f, 0.3f));
        maMatrix4x4_MakeOrientation(&camera, maVector3D(-300.0f, 120.0f, 0.0f), forward, maVector3D(0.0f, 1.0f, 0.0f));
        pmViewport_SetCameraMatrix(viewport, camera);
        auto* river = new gfxRiver();
        for (int32_t i = 0; i < kRiverPoints; ++i)
        {
            // The points zigzag: (0, 0), (20, 50), (0, 100) and so on. The last lies at 20000,
            // well beyond the projection's far distance of 8000, which leaves the culled run
            // segments to skip. Each point gets one width and one height, so the three lists keep
            // equal lengths.
            river->points.push_back({float(i % 2) * 20.0f, float(i) * 50.0f});
            river->widths.push_back(30.0f);
            river->heights.push_back(1.0f);
        }
        river->colour[2] = 1.0f;
        river->colour[3] = 1.0f;
        // Runs once the lists and the colour are filled, and before the river joins the level's
        // water.
        river->Prepare();
        water.AddRiver(river);
        gfxWater::SetReflectionsQuality(0);
        gfxWater::SetMainViewport(viewport);
        // Startup is given the addresses of two members, so the destructor calls Shutdown while
        // they still exist.
        gfxWater::Startup(true, &ocean, &shiny);
        gfxWater::SetLevelWater(&water);
        // The fixed grid: the same vertex count laid on the sea in world space.
        std::vector<maVector3D> vertices;
        // Row by row, 33 vertices to a row, to suit the indices built below: x runs from -960 to
        // 960 and z from 0 to 3840, 2145 vertices in all.
        for (int32_t r = 0; r < 65; ++r)
            for (int32_t c = 0; c < 33; ++c)
                vertices.push_back(maVector3D(float(c) * 60.0f - 960.0f, 0.0f, float(r) * 60.0f));
        // Only the indices of the ocean's own grid builder are kept; its vertices are dropped in
        // favour of the world-space ones above.
        std::vector<gfxOceanVertex> unused;
        gfxOcean::BuildGrid(32, 64, &unused, &gridIndices);
        pmVertexComponent position[1] = {pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3)};
        flatDecl = pmVertexDecl_Create(position, 1, false);
        flatVertices = pmVertexBuffer_CreateFromData(int32_t(vertices.size() * sizeof(maVector3D)), vertices.data());
        flatIndices = pmIndexBuffer_CreateFromData(int32_t(gridIndices.size()), pmIndexType_32Bit, gridIndices.data());
        flat = pmShader_Load("landmarks_reflection");
    }
    ~WaterScene()
    {
        // Without a control the constructor stopped before it made or started anything that is
        // released here.
        if (control == nullptr)
            return;
        gfxWater::Shutdown();
        // Takes the viewport away from the water before it is destroyed below, so no pointer to it
        // is left behind.
        gfxWater::SetMainViewport(nullptr);
        water.Clear();
        pmShader_Destroy(flat);
        pmIndexBuffer_Destroy(flatIndices);
        pmVertexBuffer_Destroy(flatVertices);
        pmVertexDecl_Destroy(flatDecl);
        pmViewport_Destroy(viewport);
    }

    // Null also marks a failed setup: each benchmark tests it before it touches the scene.
    pmRenderControl* control = nullptr;
    pmViewport* viewport = nullptr;
    gfxOceanSettings ocean;
    gfxShinyWaterSettings shiny;
    gfxLevelWater water;
    // Kept after the upload because its size is the index count of the fixed grid's draw.
    std::vector<uint32_t> gridIndices;
    pmVertexDecl* flatDecl = nullptr;
    pmVertexBuffer* flatVertices = nullptr;
    pmIndexBuffer* flatIndices = nullptr;
    pmShader* flat = nullptr;
};

// Built on the first call and shared by all the benchmarks, so the setup is paid once, outside the
// timed loops.
WaterScene& Scene()
{
    static WaterScene scene;
    return scene;
}

void BM_Sea_GL_GeneratedProjectedGrid(benchmark::State& state)
{
    WaterScene& s = Scene();
    if (s.control == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // Pushed once outside the loop and popped after it, which leaves the stack as it was for the
    // next benchmark. The early return above comes before the push, so the pair stays balanced.
    pmMatrixStack_PushIdentity();
    for (auto _ : state)
    {
        gfxOcean::Update(1.0f / 30.0f);
        // Comes before the viewport's render begins, since the grid drawn below reads the normal
        // map made here.
        gfxOcean::RenderOffscreen(s.viewport);
        pmViewport_BeginRender(s.viewport, pmClear_All, 1.0f, 0);
        gfxOcean::Render(s.viewport);
        pmViewport_EndRender(s.viewport);
        // Waits until the frame's GL work is done; without it an iteration could end with drawing
        // still queued and the time would be too short.
        eglWaitClient();
    }
    pmMatrixStack_PopMatrix();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_Sea_GL_FixedGrid(benchmark::State& state)
{
    WaterScene& s = Scene();
    if (s.control == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    pmMatrixStack_PushIdentity();
    // Looked up once, outside the timed loop.
    const pmShaderSymbolId colour = pmShaderSymbols_GetId("g_modelColour");
    for (auto _ : state)
    {
        pmViewport_BeginRender(s.viewport, pmClear_All, 1.0f, 0);
        pmShader_SetCurrent(s.flat);
        pmShaderSymbolId_SetVector4D(colour, 0.1f, 0.3f, 0.6f, 1.0f);
        pmRasteriserState_Set(&pmRasteriserState_CullNone);
        pmVertexDecl_Set(s.flatDecl);
        pmVertexBuffer_SetToStream(s.flatVertices, 0, 0, int32_t(sizeof(maVector3D)));
        pmIndexBuffer_Set(s.flatIndices);
        // 2144 is the highest vertex index, 33 x 65 - 1; it has to change along with the grid's
        // size.
        pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, uint32_t(s.gridIndices.size()), 0, 0, 2144);
        pmViewport_EndRender(s.viewport);
        eglWaitClient();
    }
    pmMatrixStack_PopMatrix();
    state.SetItemsProcessed(int64_t(state.iterations()));
}

// The river's pass with the view's volume (culled) or none (every segment).
void RiverFrames(benchmark::State& state, bool culled)
{
    WaterScene& s = Scene();
    if (s.control == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    pmMatrixStack_PushIdentity();
    int64_t drawn = 0;
    // Done once before the loop, so the frame times hold only the water's pass in the viewport.
    gfxWater::RenderOffscreen(gfxWaterReflectionContents());
    for (auto _ : state)
    {
        pmViewport_BeginRender(s.viewport, pmClear_All, 1.0f, 0);
        gfxWater::SetCullingEnabled(culled);
        gfxWater::Render(nullptr, nullptr);
        // Read right after Render, as it tells of the last draw only. The sum makes the rate one
        // of segments: 10 frames with 20 segments in view count as 200 items.
        drawn += gfxWater::GetLastDrawCount();
        pmViewport_EndRender(s.viewport);
        eglWaitClient();
    }
    // The switch is static state of gfxWater and outlives this run, so it is put back on for
    // whatever runs next.
    gfxWater::SetCullingEnabled(true);
    pmMatrixStack_PopMatrix();
    state.SetItemsProcessed(drawn);
}

void BM_River_GL_SegmentsInView(benchmark::State& state) { RiverFrames(state, true); }
void BM_River_GL_AllSegments(benchmark::State& state) { RiverFrames(state, false); }

// Wall time, because llvmpipe rasterises on threads of its own, whose work the main thread's CPU
// time would leave out.
BENCHMARK(BM_Sea_GL_GeneratedProjectedGrid)->UseRealTime();
BENCHMARK(BM_Sea_GL_FixedGrid)->UseRealTime();
BENCHMARK(BM_River_GL_SegmentsInView)->UseRealTime();
BENCHMARK(BM_River_GL_AllSegments)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
