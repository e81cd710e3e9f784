/*
 * Draws a stage's recorded command buffer through the immediate 2-D vertex interface.
 * Core::RenderCommandBuffer reads four header floats, seeds an Interpreter with the base
 * transform, then cuts the buffer into commands and gives each to an installed handler or to
 * Interpreter::Execute. Execute keeps the transform, clip and shader stacks and calls the Draw
 * functions with the top transform. Those functions call SetUIRenderState before they open a
 * batch. The clip commands steer it through one shared flag, which turns colour output off while a
 * mask is drawn into the stencil.
 */
#include "StandardGame/UI/SG_QuillaneRender.h"

#include "Memory/MEM_PoolTable.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_VertexBuffer.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_LineBatch.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneShaders.h"
#include "UI/Resources/QLN_Bitmap.h"
#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Resources/QLN_VectorShape.h"
#include "UI/Stage/QLN_RenderCommands.h"
#include "Utility/UTL_LinearAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace sgQuillane
{
namespace
{
// True means colour is written. It is false while a mask shape is drawn, from BeginClipLayer to
// the matching EndInstance, when the shape may only touch the stencil. It lives outside the
// Interpreter because SetUIRenderState reads it from every draw.
bool g_maskWriting = true;
// Holds one rectangle, so BeginUIViewport and EndUIViewport pairs cannot nest: a second Begin
// would overwrite the rectangle the first End has to restore.
pmViewportRect g_savedViewport = {0, 0, 0, 0, 0.0f, 1.0f};

// Solid, no culling, no bias, no scissor, multisampled, no line antialiasing.
const pmRasteriserState k_uiRasteriser = {1, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0};
// Depth off, writes off, less-or-equal, stencil off, masks 0xFF, keep.
const pmDepthStencilState k_uiDepthStencil = {0, 0, 3, 0, 0xFF, 0xFF, 0, 0, 0, 7, 0, 0, 0, 7, 0};
// A mask draws into the stencil: always passes, incrementing (wrapping) every covered pixel.
const pmDepthStencilState k_maskWrite = {0, 0, 3, 1, 0xFF, 0xFF, 0, 0, 6, 7, 0, 0, 6, 7, 0};
// Clipped instances draw where the stencil is not 0.
const pmDepthStencilState k_maskTest = {0, 0, 3, 1, 0xFF, 0xFF, 0, 0, 0, 5, 0, 0, 0, 5, 0};
// Source one, destination one minus source alpha, for colour and alpha.
const pmBlendState k_premultiplied = {0, {1, 0, 0, 0}, 1, 5, 0, 1, 5, 0, 0, 0, 7};

// PushTransform cleans these two flags as raw bytes 0 and 1 before the bytes become an object, so
// moving either member must fail the build.
static_assert(offsetof(qlnRenderParameters, m_hasMatrix) == 0 && offsetof(qlnRenderParameters, m_hasColourTransform) == 1,
              "the transform's flags are its first two bytes");

// One depth for the transform, clip and shader stacks. A push onto a full stack is dropped, never
// written past the array.
constexpr uint32_t kMaxStack = 64;
constexpr uint32_t kSpanBatch = 128;

struct Vertex2D
{
    float x, y;
    uint32_t colour;
    float u, v;
};
// WriteVertex advances the write position by this size, so padding or a new member would shift
// every vertex after the first.
static_assert(sizeof(Vertex2D) == 20, "the immediate 2-D vertex");

// Writes one vertex when the batch has room for it.
void WriteVertex(pmVertexWriteIterator* writer, float x, float y, uint32_t vertexColour, float u, float v)
{
    // Callers may pass the null writer of a failed Begin. A vertex that would run past the batch's
    // end is dropped whole, so no partial vertex is written.
    if (writer == nullptr || writer->end - writer->at < ptrdiff_t(sizeof(Vertex2D)))
        return;
    const Vertex2D vertex = {x, y, vertexColour, u, v};
    std::memcpy(writer->at, &vertex, sizeof(vertex));
    writer->at += sizeof(vertex);
}

// A raw copy of the elements, without transposing: both matrix types must keep the same element
// order and type.
maMatrix4x4 ToLibraryMatrix(const qlnMatrix& matrix)
{
    maMatrix4x4 out;
    std::memcpy(&out.m, &matrix.m, sizeof(out.m));
    return out;
}

// The colour through the transform's colour part, red, green and blue premultiplied by alpha.
uint32_t PremultipliedWhite(const qlnRenderParameters& transform)
{
    const uint32_t colour = transform.ApplyColour(0xFFFFFFFFu);
    const uint32_t alpha = colour & 0xFF;
    uint32_t out = alpha;
    for (int shift = 8; shift < 32; shift += 8)
    {
        // The product is truncated, not rounded: a channel of 200 with alpha 128 gives 200 * 128 /
        // 255 = 100.39, stored as 100. Alpha sits in the low byte and stays as it is.
        const uint32_t channel = (colour >> shift) & 0xFF;
        out |= uint32_t(float(channel) * (float(alpha) / 255.0f)) << shift;
    }
    return out;
}

// A command read out of the buffer: its header and up to kPayload bytes of its payload.
struct Command
{
    static constexpr uint32_t kPayload = 64;
    qlnRenderCommandHeader header;
    uint8_t payload[kPayload];

    template <class T>
    bool Field(uint32_t offset, T& out) const
    {
        // A field must lie within both the command's declared size and the 64 bytes kept, since
        // payload bytes past the declared size are uninitialised. On failure the output is left
        // untouched, so callers set a default or leave the case.
        if (offset + sizeof(T) > header.m_size || offset + sizeof(T) > kPayload)
            return false;
        std::memcpy(&out, payload + offset, sizeof(T));
        return true;
    }
};

// The state of one walk over a buffer. The arrays are not initialised: just the entries below
// their counts hold values.
struct Interpreter
{
    qlnRenderParameters transforms[kMaxStack];
    uint32_t transformCount = 0;
    uint32_t clips[kMaxStack];
    uint32_t clipCount = 0;
    const char* shaderNames[kMaxStack];
    pdrScriptObject* shaderParameters[kMaxStack];
    uint32_t shaderCount = 0;
    uint32_t activeClip = 0;
    float movieSize[2] = {0.0f, 0.0f};
    float stageSize[2] = {0.0f, 0.0f};
    pmShader* defaultShader = nullptr;
    int32_t boundsSymbol = -1;

    // Needs at least one transform. RenderCommandBuffer seeds entry 0 and PopTransform refuses to
    // remove it, so the index cannot wrap.
    const qlnRenderParameters& Top() const { return transforms[transformCount - 1]; }
    void Execute(const Command& command);
};

void Interpreter::Execute(const Command& command)
{
    const qlnRenderParameters& top = Top();
    switch (command.header.m_type)
    {
    case qlnRenderCommand_PushTransform:
    {
        // The two flag bytes come from the buffer: any byte but 0 is true.
        uint8_t raw[sizeof(qlnRenderParameters)];
        if (!command.Field(0, raw))
            break;
        // A bool holding a byte other than 0 or 1 is undefined behaviour, so the flags are
        // normalised before the copy into the object.
        raw[0] = raw[0] != 0 ? 1 : 0;
        raw[1] = raw[1] != 0 ? 1 : 0;
        qlnRenderParameters payload;
        std::memcpy(static_cast<void*>(&payload), raw, sizeof(raw));
        // The outermost entry stays: pushes past the stack's depth are dropped.
        if (transformCount < kMaxStack)
        {
            // Each entry is already combined with all its parents, so a draw needs the top entry
            // alone and a pop needs no inverse.
            transforms[transformCount] = top.Concatenate(payload);
            ++transformCount;
        }
        break;
    }
    case qlnRenderCommand_PopTransform:
        if (transformCount > 1)
            --transformCount;
        break;
    case qlnRenderCommand_BitmapShape:
    {
        const qlnBitmapShape* shape = nullptr;
        if (!command.Field(0, shape) || shape == nullptr)
            break;
        // The transformed corners are published just for a pushed UI shader, and before the draw
        // that uses them. The default shader draws without them.
        if (shaderCount > 0)
        {
            float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
            TransformPoint(top, shape->m_bounds[0], shape->m_bounds[1], x0, y0);
            TransformPoint(top, shape->m_bounds[2], shape->m_bounds[3], x1, y1);
            if (boundsSymbol != -1)
                pmShaderSymbolId_SetVector4D(boundsSymbol, x0, y0, x1, y1);
        }
        DrawBitmapShape(shape, top);
        break;
    }
    case qlnRenderCommand_DynamicText:
    {
        qlnDynamicTextCommand payload{};
        if (!command.Field(0, payload) || payload.m_resource == nullptr)
            break;
        DrawDynamicText(payload.m_resource, top, stageSize, payload.m_text != nullptr ? payload.m_text : "",
                        const_cast<pdrScriptObject*>(payload.m_object));
        break;
    }
    case qlnRenderCommand_RasterisedShape:
    {
        const qlnRasterisedShape* shape = nullptr;
        if (command.Field(0, shape) && shape != nullptr)
            DrawRasterisedShape(shape, top, false);
        break;
    }
    case qlnRenderCommand_StaticText:
    {
        const qlnStaticText* text = nullptr;
        if (command.Field(0, text) && text != nullptr)
            DrawStaticText(text, top);
        break;
    }
    case qlnRenderCommand_TrifanShape:
    {
        const qlnTrifanShape* shape = nullptr;
        if (command.Field(0, shape) && shape != nullptr)
            DrawTrifanShape(shape, top);
        break;
    }
    case qlnRenderCommand_BeginInstance:
    {
        uint32_t depth = 0;
        if (!command.Field(0, depth))
            break;
        // A finished mask covers the following instances up to its clip depth. With a clip depth
        // of 7, instances at depths 5 and 7 are still stencil tested, and one at depth 8 switches
        // the test off before it draws.
        if (activeClip != 0 && depth > activeClip)
        {
            pmDepthStencilState_Set(&k_uiDepthStencil);
            activeClip = 0;
        }
        // The 0 marks an ordinary instance, so that its EndInstance pops an entry and changes no
        // state. A mask pushes its clip depth instead.
        if (clipCount < kMaxStack)
            clips[clipCount++] = 0;
        break;
    }
    case qlnRenderCommand_BeginClipLayer:
    {
        uint32_t depth = 0, clipDepth = 0;
        if (!command.Field(0, depth) || !command.Field(4, clipDepth))
            break;
        // The stencil must be empty before the mask is drawn, or pixels covered by an earlier mask
        // would still pass the test.
        if (pmViewport* viewport = pmViewportStack_GetTop())
            pmViewport_Clear(viewport, pmClear_Stencil, 0.0f, 0);
        if (clipCount < kMaxStack)
            clips[clipCount++] = clipDepth;
        pmDepthStencilState_Set(&k_maskWrite);
        g_maskWriting = false;
        break;
    }
    case qlnRenderCommand_EndInstance:
    {
        if (clipCount == 0)
            break;
        const uint32_t clip = clips[--clipCount];
        // A non-zero entry means the mask shape itself has just been drawn. From here the stencil
        // is tested instead of written, and colour output comes back for the instances it clips.
        if (clip != 0)
        {
            activeClip = clip;
            pmDepthStencilState_Set(&k_maskTest);
            g_maskWriting = true;
        }
        break;
    }
    case qlnRenderCommand_StageHeader:
    {
        qlnStageHeaderCommand payload{};
        if (command.Field(0, payload))
            DrawRectangle(payload.m_colour, payload.m_x0, payload.m_y0, payload.m_x1, payload.m_y1);
        break;
    }
    case qlnRenderCommand_PushShader:
    {
        const char* name = nullptr;
        pdrScriptObject* parameters = nullptr;
        // The payload is two pointers, the name and then the parameters. Both are kept on the
        // stack because EndUIShader and a later resume need the same pair again.
        if (!command.Field(0, name) || !command.Field(sizeof(void*), parameters) || shaderCount >= kMaxStack)
            break;
        shaderNames[shaderCount] = name;
        shaderParameters[shaderCount] = parameters;
        ++shaderCount;
        BeginUIShader(name, parameters);
        break;
    }
    case qlnRenderCommand_PopShader:
        if (shaderCount == 0)
            break;
        EndUIShader(shaderNames[shaderCount - 1], shaderParameters[shaderCount - 1]);
        --shaderCount;
        // Ending the inner shader does not bring back the outer one, so the shader now on top is
        // begun again, or the default is set when none is left.
        if (shaderCount == 0)
            pmImmediate2D_SetShader(defaultShader);
        else
            BeginUIShader(shaderNames[shaderCount - 1], shaderParameters[shaderCount - 1]);
        break;
    case qlnRenderCommand_LoadedBitmap:
    {
        const LoadedBitmap* bitmap = nullptr;
        if (command.Field(0, bitmap) && bitmap != nullptr)
            DrawLoadedBitmap(bitmap, top, movieSize);
        break;
    }
    // Unknown kinds are ignored. The walk has already moved past their bytes, so the next command
    // is still found.
    default:
        break;
    }
}
}  // namespace

// Lays the colour out in memory as red, green, blue, alpha on any byte order. 0x11223344 becomes
// the bytes 11 22 33 44, which a little-endian machine reads back as 0x44332211.
uint32_t VertexColour(uint32_t colour)
{
    const uint8_t bytes[4] = {uint8_t(colour >> 24), uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    uint32_t stored = 0;
    std::memcpy(&stored, bytes, sizeof(stored));
    return stored;
}

bool IsMaskWriting()
{
    return g_maskWriting;
}

void SetMaskWriting(bool writing)
{
    g_maskWriting = writing;
}

// Clears the diffuse texture, so a caller must set its own texture after this call. It leaves the
// depth-stencil state alone, as that belongs to the clip commands. While a mask is drawn the
// requested blend is ignored and no colour channel is written.
void SetUIRenderState(const pmBlendState* blend)
{
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    for (int32_t sampler = 0; sampler < 8; ++sampler)
        pmSamplerState_Set(&pmSamplerState_LinearClamp, sampler);
    pmRasteriserState_Set(&k_uiRasteriser);
    if (g_maskWriting)
    {
        pmWriteMask_Set(0xF, 0);
        pmBlendState_Set(blend, 0xFFFFFFFFu);
    }
    else
    {
        pmWriteMask_Set(0, 0);
        pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    }
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
}

// Builds the matrix on each call, which suits single points. The vertex loops call ToMatrix once
// and reuse the result.
void TransformPoint(const qlnRenderParameters& transform, float x, float y, float& outX, float& outY)
{
    transform.ToMatrix().TransformPoint(x, y, outX, outY);
}

void BeginUIViewport(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    g_savedViewport = pmViewport_GetViewportRect(viewport);
    const uint32_t width = uint32_t(pmRenderControl_GetWidescreenWidth());
    const uint32_t height = uint32_t(pmRenderControl_GetWidescreenHeight());
    pmViewportRect rect = g_savedViewport;
    // Centres the widescreen rectangle in the viewport. A 1280 by 1024 viewport at y 0 with a 1280
    // by 720 widescreen size gets y = (1024 - 720) / 2 = 152.
    rect.x = int32_t(uint32_t(g_savedViewport.x) + (uint32_t(g_savedViewport.width) - width) / 2);
    rect.y = int32_t(uint32_t(g_savedViewport.y) + (uint32_t(g_savedViewport.height) - height) / 2);
    rect.width = int32_t(width);
    rect.height = int32_t(height);
    pmViewport_SetViewportRect(viewport, &rect);
}

void EndUIViewport(pmViewport* viewport)
{
    if (viewport != nullptr)
        pmViewport_SetViewportRect(viewport, &g_savedViewport);
}

void DrawBitmapShape(const qlnBitmapShape* shape, const qlnRenderParameters& transform)
{
    SetUIRenderState(&k_premultiplied);
    const qlnMatrix matrix = transform.ToMatrix();
    const uint32_t colour = VertexColour(PremultipliedWhite(transform));
    for (uint32_t path = 0; path < shape->GetPathCount(); ++path)
    {
        // Fewer than three points make no triangle, so the path is skipped before a batch is
        // opened.
        const int32_t count = shape->GetEdgeCount(path);
        if (count <= 2)
            continue;
        const qlnBitmap_Base* bitmap = shape->GetFillBitmap(path);
        pmCommonShaderSymbols_SetDiffuseTexture(bitmap != nullptr ? static_cast<pmTexture*>(bitmap->GetTexture())
                                                                  : nullptr);
        pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_TriangleFan, uint32_t(count));
        if (writer == nullptr)
            continue;
        for (int32_t j = 0; j < count; ++j)
        {
            const qlnOutlinePoint point = shape->GetPoint(path, uint32_t(j));
            float x = 0.0f, y = 0.0f, u = 1.0f, v = 1.0f;
            matrix.TransformPoint(point.x, point.y, x, y);
            // Points without a stored coordinate all sample the corner (1, 1). The values are set
            // again because the failed call may have changed them.
            if (!shape->GetTextureCoordinate(path, uint32_t(j), u, v))
                u = v = 1.0f;
            WriteVertex(writer, x, y, colour, u, v);
        }
        pmImmediate2D_End();
    }
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
}

void DrawRasterisedShape(const qlnRasterisedShape* shape, const qlnRenderParameters& transform, bool swapSides)
{
    // Spans and lines below are written in shape coordinates and this matrix places them, unlike
    // the other shapes, whose points are transformed before they are written. Each way out of the
    // function must pop it.
    pmMatrixStack_PushPreMultiplyMatrix(ToLibraryMatrix(transform.ToMatrix()));
    const size_t edgeCount = std::min<size_t>(shape->GetEdges().size(), qlnRasterisedShape::MaxEdges);
    if (edgeCount == 0)
    {
        pmMatrixStack_PopMatrix();
        return;
    }
    // The walker keeps its state in the edges: it walks a copy. The copy's storage is the drawing
    // thread's for the rest of the run, so it grows in the root pool, never in the pool of the
    // screen or load that happens to draw first (that pool could not be empty at its end).
    static thread_local std::vector<qlnEdge> edges;
    // The reserve takes the maximum at once, and edgeCount is capped to that maximum, so the
    // assign below does not have to grow the storage.
    if (edges.capacity() < edgeCount)
    {
        const memRootPoolScope root;
        edges.reserve(qlnRasterisedShape::MaxEdges);
    }
    edges.assign(shape->GetEdges().begin(), shape->GetEdges().begin() + ptrdiff_t(edgeCount));
    qlnScanlineWalker walker(edges);

    const float x0 = shape->m_bounds[0], y0 = shape->m_bounds[1], x1 = shape->m_bounds[2], y1 = shape->m_bounds[3];
    float sx0 = 0.0f, sy0 = 0.0f, sx1 = 0.0f, sy1 = 0.0f;
    TransformPoint(transform, x0, y0, sx0, sy0);
    TransformPoint(transform, x1, y1, sx1, sy1);
    const float rows = std::fabs(sy1 - sy0);
    // The distance in shape units between two screen rows. Bounds 200 units high drawn 50 pixels
    // high give 200 / 50 = 4. A shape flattened to no height gets 0, which skips the fill but
    // still draws the lines.
    const float step = rows > 0.0f && std::isfinite(rows) ? (y1 - y0) / rows : 0.0f;

    SetUIRenderState(&pmBlendState_AlphaBlend);
    if (step > 0.0f && std::isfinite(step))
    {
        pmVertexWriteIterator* writer = nullptr;
        uint32_t spans = 0;
        // A batch is opened for a fixed 256 vertices before the number of spans is known, so
        // closeBatch has to fill what is left.
        auto openBatch = [&]() {
            writer = pmImmediate2D_Begin(pmPrimitive_LineList, kSpanBatch * 2);
            spans = 0;
        };
        auto closeBatch = [&]() {
            if (writer == nullptr)
                return;
            // The batch's unused slots are degenerate lines.
            for (; spans < kSpanBatch; ++spans)
            {
                WriteVertex(writer, 0.0f, 0.0f, 0, 0.0f, 0.0f);
                WriteVertex(writer, 0.0f, 0.0f, 0, 0.0f, 0.0f);
            }
            pmImmediate2D_End();
            writer = nullptr;
        };
        openBatch();
        // Rows are bounded by the transformed height (plus the closing row).
        const uint32_t rowLimit = uint32_t(std::min(rows, 65536.0f)) + 2;
        uint32_t row = 0;
        // The row count ends the loop even when the step is too small to change y in float
        // precision. With 50 rows and a step of 4 from 0 to 200, y takes 51 values, the last being
        // 200.
        for (float y = y0; y < y1 + step && row < rowLimit; y += step, ++row)
        {
            walker.Advance(y);
            bool open = false;
            float start = 0.0f;
            for (const qlnScanlineWalker::Crossing& crossing : walker.GetCrossings(y))
            {
                // Each crossing may end the span on its low side and start one on its high side;
                // colour 0 means no fill. Crossings at 10 (0, red), 30 (red, blue) and 50 (blue,
                // 0) give red from 10 to 30 and blue from 30 to 50.
                uint32_t closing = shape->GetColour(qlnScanlineWalker::FillLow(*crossing.edge));
                uint32_t opening = shape->GetColour(qlnScanlineWalker::FillHigh(*crossing.edge));
                if (swapSides)
                    std::swap(closing, opening);
                if (closing != 0 && open)
                {
                    if (spans == kSpanBatch)
                    {
                        closeBatch();
                        openBatch();
                    }
                    const uint32_t colour = VertexColour(transform.ApplyColour(closing));
                    WriteVertex(writer, start, y, colour, 0.0f, 0.0f);
                    WriteVertex(writer, crossing.x, y, colour, 0.0f, 0.0f);
                    ++spans;
                    open = false;
                }
                if (opening != 0)
                {
                    start = crossing.x;
                    open = true;
                }
            }
        }
        closeBatch();
    }

    // A first pass, because the line batch must be told the number of lines and whether all are
    // thin before it takes the first. Thin means no wider than 1.5 rows: with a step of 4, a width
    // of 6 still counts.
    uint32_t lines = 0;
    bool thin = true;
    for (size_t i = 0; i < edgeCount; ++i)
    {
        const qlnRasterisedShape::LineStyle style = shape->GetLineStyle(shape->GetEdges()[i].lineStyle);
        if (style.m_width == 0.0f)
            continue;
        ++lines;
        thin = thin && !(style.m_width > 1.5f * step);
    }
    if (lines > 0)
    {
        sgLineBatch batch;
        batch.Begin(lines, thin);
        for (size_t i = 0; i < edgeCount; ++i)
        {
            // Reads the shape's own edges, not the copy above, which the walker has changed.
            const qlnEdge& edge = shape->GetEdges()[i];
            const qlnRasterisedShape::LineStyle style = shape->GetLineStyle(edge.lineStyle);
            if (style.m_width != 0.0f)
                batch.AddLine(edge.x0, edge.y0, edge.x1, edge.y1, transform.ApplyColour(style.m_colour), style.m_width);
        }
        batch.End();
    }
    pmMatrixStack_PopMatrix();
}

void DrawTrifanShape(const qlnTrifanShape* shape, const qlnRenderParameters& transform)
{
    SetUIRenderState(&pmBlendState_AlphaBlend);
    if (shape->m_points.size() < 2)
        return;
    const qlnMatrix matrix = transform.ToMatrix();
    // Point 0 is not drawn: the fan and the outline both run over points 1 to count, so the fan
    // starts at point 1. The outline strip adds no closing segment of its own.
    const uint32_t count = uint32_t(shape->m_points.size() - 1);
    const int32_t kinds[2] = {pmPrimitive_TriangleFan, pmPrimitive_LineStrip};
    const uint32_t colours[2] = {VertexColour(shape->m_fillColour), VertexColour(shape->m_outlineColour)};
    for (int pass = 0; pass < 2; ++pass)
    {
        pmVertexWriteIterator* writer = pmImmediate2D_Begin(kinds[pass], count);
        if (writer == nullptr)
            continue;
        for (uint32_t i = 1; i <= count; ++i)
        {
            float x = 0.0f, y = 0.0f;
            matrix.TransformPoint(shape->m_points[i].x, shape->m_points[i].y, x, y);
            WriteVertex(writer, x, y, colours[pass], 0.0f, 0.0f);
        }
        pmImmediate2D_End();
    }
}

void DrawRectangle(uint32_t colour, float x0, float y0, float x1, float y1)
{
    DrawTexturedRectangle(nullptr, colour, x0, y0, x1, y1);
}

void DrawTexturedRectangle(pmTexture* texture, uint32_t colour, float x0, float y0, float x1, float y1)
{
    // A fully transparent colour returns before any render state is touched.
    if ((colour & 0xFF) == 0)
        return;
    SetUIRenderState(&pmBlendState_AlphaBlend);
    if (texture != nullptr)
        pmCommonShaderSymbols_SetDiffuseTexture(texture);
    pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (writer != nullptr)
    {
        const uint32_t stored = VertexColour(colour);
        WriteVertex(writer, x0, y0, stored, 0.0f, 0.0f);
        WriteVertex(writer, x1, y0, stored, 1.0f, 0.0f);
        WriteVertex(writer, x1, y1, stored, 1.0f, 1.0f);
        WriteVertex(writer, x0, y1, stored, 0.0f, 1.0f);
        pmImmediate2D_End();
    }
    if (texture != nullptr)
        pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
}

void DrawLoadedBitmap(const LoadedBitmap* bitmap, const qlnRenderParameters& transform, const float movieSize[2])
{
    pmTexture* texture = bitmap->GetTexture();
    const float width = texture != nullptr ? float(pmTexture_GetWidth(texture)) : 0.0f;
    const float height = texture != nullptr ? float(pmTexture_GetHeight(texture)) : 0.0f;
    // The texture's size as a fraction of the movie's: 256 pixels in a movie 12800 wide give 256 *
    // 20 / 12800 = 0.4. A missing texture or a zero movie size gives 0, and the quad collapses to
    // nothing.
    const float sizeX = movieSize[0] != 0.0f ? width * 20.0f / movieSize[0] : 0.0f;
    const float sizeY = movieSize[1] != 0.0f ? height * 20.0f / movieSize[1] : 0.0f;
    const uint32_t colour = VertexColour(transform.ApplyColour(0xFFFFFFFFu));
    SetUIRenderState(&pmBlendState_AlphaBlend);
    pmCommonShaderSymbols_SetDiffuseTexture(texture);
    pmVertexWriteIterator* writer = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (writer != nullptr)
    {
        const qlnMatrix matrix = transform.ToMatrix();
        const float corners[4][4] = {{0, 0, 0, 0}, {sizeX, 0, 1, 0}, {sizeX, sizeY, 1, 1}, {0, sizeY, 0, 1}};
        for (const auto& corner : corners)
        {
            float x = 0.0f, y = 0.0f;
            matrix.TransformPoint(corner[0], corner[1], x, y);
            WriteVertex(writer, x, y, colour, corner[2], corner[3]);
        }
        pmImmediate2D_End();
    }
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
}

void Core::RenderCommandBuffer(utlLinearAllocator& buffer, int32_t byteCount)
{
    pmImmediate2D_SetShader(m_defaultShader);
    const uint32_t unread = buffer.GetUnread();
    // The count includes the 16 header bytes and is cut to what is unread. With less than a
    // header, nothing is read and the position stays where it was.
    const uint32_t limit = byteCount < 0 ? unread : std::min(uint32_t(byteCount), unread);
    float header[4];
    if (limit < sizeof(header) || buffer.Read(header, sizeof(header)) != sizeof(header))
        return;
    Interpreter state;
    // The base transform takes the stage's width over its height, so 1280 by 720 gives about 1.78.
    // A height of 0 falls back to 1 instead of dividing by it.
    state.transforms[0] = qlnRenderParameters(header[3] != 0.0f ? header[2] / header[3] : 1.0f);
    state.transformCount = 1;
    state.clipCount = 0;
    state.shaderCount = 0;
    state.activeClip = 0;
    state.movieSize[0] = header[0];
    state.movieSize[1] = header[1];
    state.stageSize[0] = header[2];
    state.stageSize[1] = header[3];
    state.defaultShader = m_defaultShader;
    state.boundsSymbol = m_boundsSymbol;

    // Commands are walked by their own sizes; one that runs past the end (or the count) ends the walk.
    while (unread - buffer.GetUnread() + sizeof(qlnRenderCommandHeader) <= limit)
    {
        // The loop condition guarantees at least a header here, so the subtraction below cannot
        // wrap. Comparing the size with the remainder also avoids adding a huge size to the
        // header's and overflowing.
        const uint32_t left = limit - (unread - buffer.GetUnread());
        Command command;
        // Peeked, not read, because a handler expects the buffer to stand at the command's header.
        buffer.Peek(&command.header, sizeof(command.header));
        if (command.header.m_size > left - sizeof(command.header))
            break;
        const uint32_t whole = uint32_t(sizeof(command.header)) + command.header.m_size;
        // A handler replaces Execute completely: one installed for a push, pop or instance kind
        // leaves the interpreter's own stacks unchanged.
        if (RenderCommandHandler handler = GetRenderCommandHandler(command.header.m_type))
        {
            const uint32_t before = buffer.GetUnread();
            handler(buffer, state.Top(), state.stageSize);
            // A handler that read less than its command leaves the rest skipped; one that read
            // more is taken at its word only within the command.
            const uint32_t read = before - buffer.GetUnread();
            if (read < whole)
                buffer.Skip(whole - read);
            continue;
        }
        buffer.Skip(sizeof(command.header));
        // Header, kept bytes and the rest always add up to the whole command, so the next one
        // starts in the right place whatever Execute does. A payload of 100 bytes is read as 64
        // and skipped for 36.
        const uint32_t kept = std::min(command.header.m_size, Command::kPayload);
        buffer.Read(command.payload, kept);
        buffer.Skip(command.header.m_size - kept);
        state.Execute(command);
    }
}
}  // namespace sgQuillane
