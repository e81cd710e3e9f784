// One UI frame on the null device: RenderCommandBuffer over 400 bitmap shapes (quads), 40 texts
// (static texts of three glyph shapes, drawn as scan-line spans) and 4 masks (a mask quad
// clipping ten shapes each), against the same triangles and spans written straight through the
// immediate 2-D drawing. Items are frames; the time per iteration is one frame.
#include <benchmark/benchmark.h>

#include "bench_immediate2d.h"

#include <cstring>
#include <vector>

#include "PM_Draw.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "Tracing/CR_Log.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Times a prerecorded UI command stream against hand-written immediate drawing. UIBench builds the
// shape, font and text once, records one frame of commands into the allocator and keeps a byte
// copy, along with the shapes' positions. The first benchmark restores that copy and renders it
// each iteration; the second walks the positions and writes vertices itself. The stream holds raw
// pointers to UIBench's members, so that object must stay at one address while the stream or its
// copy is in use.
constexpr uint32_t kShapes = 400;
constexpr uint32_t kTexts = 40;
constexpr uint32_t kMasks = 4;
constexpr uint32_t kGlyphs = 3;
constexpr float kGlyphSize = 12.0f;

void Quiet(const char*) {}

struct UIBench
{
    UIBench()
    {
        sgQuillane::Core::CreateInstance();

        quad.m_paths.resize(1);
        quad.m_paths[0].m_points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
        font = new qlnFont();
        font->m_glyphCodes = {'A'};
        auto* glyph = new qlnRasterisedShape();
        glyph->m_colours = {0, 0xFFFFFFFFu};
        glyph->m_edges = {{0, 0, 0, 1, 0, 0, 0, 0x01, 0}, {1, 0, 1, 1, 0, 0, 0, 0x10, 0}};
        glyph->UpdateBounds();
        font->m_glyphShapes = {glyph};
        // The key 1 is the id the run below names, and the entry must exist before text.Link is
        // given the movie to find the font in.
        movie.m_resources[1] = font;
        qlnStaticText::Run run;
        run.m_fontId = 1;
        run.m_height = kGlyphSize;
        run.m_hasX = run.m_hasY = 1;
        run.m_glyphs.assign(kGlyphs, qlnStaticText::Glyph{0, kGlyphSize});
        text.m_runs = {run};
        text.Link(&movie);
        font->Link(&movie);

        commands.Init(1 << 20);
        const float header[4] = {1280.0f, 720.0f, 1280.0f, 720.0f};
        // These sixteen bytes lead the buffer and the first command follows them, so the header
        // must be allocated before any command is written.
        std::memcpy(commands.Allocate(sizeof(header)), header, sizeof(header));
        // Every mask, shape and text takes the next depth, so no two share one: 4 + 400 + 40 items
        // use 1 to 444.
        uint32_t depth = 1;
        const auto place = [&](float x, float y, float size) {
            const qlnRenderParameters transform(x, y, size, size, 0.0f, 0.0f, 1.0f);
            qlnWriteRenderCommand(&commands, qlnRenderCommand_PushTransform, &transform, sizeof(transform));
        };
        const auto pop = [&] { qlnWriteRenderCommand(&commands, qlnRenderCommand_PopTransform, nullptr, 0); };
        const auto end = [&] { qlnWriteRenderCommand(&commands, qlnRenderCommand_EndInstance, nullptr, 0); };
        // The command's payload is the pointer itself, hence the address of this variable and the
        // size of a pointer.
        const void* quadPointer = &quad;
        for (uint32_t i = 0; i < kShapes; ++i)
        {
            if (i % (kShapes / kMasks) == 0)
            {
                // At i = 0 this is {1, 11}: the mask takes depth 1 and the next ten shapes 2 to
                // 11. At i = 100 it is {102, 112}.
                const uint32_t clip[2] = {depth, depth + 10};
                ++depth;
                place(float(i % 40) * 30.0f, float(i / 40) * 60.0f, 200.0f);
                qlnWriteRenderCommand(&commands, qlnRenderCommand_BeginClipLayer, clip, sizeof(clip));
                qlnWriteRenderCommand(&commands, qlnRenderCommand_BitmapShape, &quadPointer, sizeof(quadPointer));
                end();
                pop();
            }
            // Forty columns 30 apart, rows 60 apart: shape 100 lands at (600, 120). The pop after
            // the instance balances this push, or transforms would pile up.
            place(float(i % 40) * 30.0f, float(i / 40) * 60.0f, 24.0f);
            qlnWriteRenderCommand(&commands, qlnRenderCommand_BeginInstance, &depth, sizeof(depth));
            ++depth;
            qlnWriteRenderCommand(&commands, qlnRenderCommand_BitmapShape, &quadPointer, sizeof(quadPointer));
            end();
            pop();
            vertices.push_back({float(i % 40) * 30.0f, float(i / 40) * 60.0f, 24.0f});
        }
        const void* textPointer = &text;
        for (uint32_t i = 0; i < kTexts; ++i)
        {
            place(float(i % 8) * 150.0f, 600.0f + float(i / 8) * 20.0f, 1.0f);
            qlnWriteRenderCommand(&commands, qlnRenderCommand_BeginInstance, &depth, sizeof(depth));
            ++depth;
            qlnWriteRenderCommand(&commands, qlnRenderCommand_StaticText, &textPointer, sizeof(textPointer));
            end();
            pop();
        }
        bytes.assign(commands.GetBuffer(), commands.GetBuffer() + commands.GetUsed());
    }
    ~UIBench()
    {
        // This body runs before the members are destroyed, so the core goes while the device still
        // exists.
        sgQuillane::Core::DestroyInstance();
    }

    struct Quad
    {
        float x, y, size;
    };
    // Quiet before the device starts: start-up logs would mix with the benchmark's table.
    struct QuietLog
    {
        QuietLog() { crLog_SetOutputSink(Quiet); }
    } quietLog;
    // Members are constructed in declaration order, so this must stay below quietLog, and it is up
    // before the constructor's body runs.
    benchImmediate2DDevice device;
    qlnBitmapShape quad;
    qlnAnimation movie;
    qlnFont* font = nullptr;
    qlnStaticText text;
    utlLinearAllocator commands;
    std::vector<uint8_t> bytes;
    std::vector<Quad> vertices;
};

UIBench& Bench()
{
    static UIBench bench;
    return bench;
}

void Write(pmVertexWriteIterator* writer, float x, float y, uint32_t colour)
{
    // A vertex is 20 bytes: x at 0, y at 4, colour at 8, two floats at 12. Without a writer, or
    // with less than that left, the vertex is dropped whole and nothing is written.
    if (writer == nullptr || writer->end - writer->at < 20)
        return;
    const float uv[2] = {1.0f, 1.0f};
    std::memcpy(writer->at, &x, 4);
    std::memcpy(writer->at + 4, &y, 4);
    std::memcpy(writer->at + 8, &colour, 4);
    std::memcpy(writer->at + 12, uv, 8);
    writer->at += 20;
}

void BM_RenderCommandBuffer(benchmark::State& state)
{
    UIBench& bench = Bench();
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    for (auto _ : state)
    {
        // The frame's commands, copied back into the reset buffer (a copy of some 30 KB).
        bench.commands.Reset();
        // Without the reset the copies would add up and exhaust the 1 MiB buffer after a few dozen
        // frames.
        std::memcpy(bench.commands.Allocate(uint32_t(bench.bytes.size())), bench.bytes.data(), bench.bytes.size());
        core->RenderCommandBuffer(bench.commands, -1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same quads as triangle fans and the same spans as line lists, with the masks' stencil
// states, straight through the immediate 2-D drawing.
void BM_Immediate2D(benchmark::State& state)
{
    UIBench& bench = Bench();
    for (auto _ : state)
    {
        pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
        for (const UIBench::Quad& quad : bench.vertices)
        {
            pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
            // Corners run round the square from the top right, so a 24-unit quad at (600, 120)
            // gives (624, 120), (624, 144), (600, 144), (600, 120).
            Write(writer, quad.x + quad.size, quad.y, 0xFFFFFFFFu);
            Write(writer, quad.x + quad.size, quad.y + quad.size, 0xFFFFFFFFu);
            Write(writer, quad.x, quad.y + quad.size, 0xFFFFFFFFu);
            Write(writer, quad.x, quad.y, 0xFFFFFFFFu);
            pmImmediate2D_End();
        }
        for (uint32_t i = 0; i < kTexts * kGlyphs; ++i)
        {
            // The 256 vertices asked for are two for each of the 128 rows below, so the two
            // numbers must change together. The outer loop makes 120 such batches, one per glyph
            // of each text.
            pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_LineList, 256);
            for (uint32_t row = 0; row < 128; ++row)
            {
                Write(writer, 0.0f, float(row), 0xFFFFFFFFu);
                Write(writer, 1.0f, float(row), 0xFFFFFFFFu);
            }
            pmImmediate2D_End();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
}  // namespace

BENCHMARK(BM_RenderCommandBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Immediate2D)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
