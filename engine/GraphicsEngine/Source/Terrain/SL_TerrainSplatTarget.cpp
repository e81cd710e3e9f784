/*
 * Draws terrain splats into a colour target with a swappable texture, or records splat quads as
 * indexed geometry instead. The clipmap path sets the mapping, then runs BeginClipmapLevel, the
 * tile form of DrawSplatData and EndClipmapLevel, with the shader picked by channel. The other
 * path sets mode and projection and draws between a Begin call and End, with the shader picked by
 * mode. Both share the begun flag, the pushed viewport and the projection shader symbol. Quads
 * pass through AddPrimitives, AddVertex and EndPrimitives; between BeginCapture and EndCapture
 * they land in vectors that CreateSplatData turns into a record.
 */
#include "SL_TerrainSplatTarget.h"

#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_Target.h"
#include "PM_VertexBuffer.h"
#include "PM_VertexDecl.h"
#include "SL_TerrainSplatData.h"
#include "SL_TerrainSplatlas.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool slTerrainNormalMapOverdraw = false;

namespace
{
// The unit square onto the target (x to 2x - 1, y to 1 - 2y: row 0 is the top) after the
// rectangle's placement of the splats' 0..1 space.
maMatrix4x4 slSplatTarget_RectProjection(const float rect[4])
{
    // Translation sits in row 3, so positions multiply as row vectors. The rectangle (0, 0, 1, 1)
    // gives scales 2 and -2 and translation (-1, 1): the corner (0, 0) lands on (-1, 1) and (1, 1)
    // on (1, -1).
    maMatrix4x4 m;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            m.m[r][c] = r == c ? 1.0f : 0.0f;
    const float sx = rect[2] - rect[0], sy = rect[3] - rect[1];
    m.m[0][0] = 2.0f * sx;
    m.m[1][1] = -2.0f * sy;
    m.m[3][0] = 2.0f * rect[0] - 1.0f;
    m.m[3][1] = 1.0f - 2.0f * rect[1];
    return m;
}

// Turns 0xRRGGBBAA into 0xAABBGGRR, for example 0x11223344 into 0x44332211, so that on a
// little-endian machine the bytes lie in memory as red, green, blue, alpha.
uint32_t slSplatTarget_ReverseBytes(uint32_t v)
{
    return (v >> 24) | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | (v << 24);
}

// Whether p lies inside the triangle (a, b, c) in the plane (either winding, edges included).
bool slSplatTarget_InTriangle(float px, float py, const float a[2], const float b[2], const float c[2])
{
    // Each value is the cross product of one edge with the vector to the point; its sign tells the
    // side. Mixed signs mean outside. Zero counts for neither sign, which is what includes the
    // edges, and comparing signs with each other rather than with a fixed one makes the winding
    // irrelevant.
    const float d0 = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]);
    const float d1 = (c[0] - b[0]) * (py - b[1]) - (c[1] - b[1]) * (px - b[0]);
    const float d2 = (a[0] - c[0]) * (py - c[1]) - (a[1] - c[1]) * (px - c[0]);
    const bool negative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
    const bool positive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
    return !(negative && positive);
}

// How close a texture coordinate must be to 0 or 1 for AddVertex to treat it as lying on the
// texture's border.
constexpr float s_slSplatTargetEpsilon = 1.1920929e-7f;
}  // namespace

slSplatTarget::slSplatTarget(uint32_t width, uint32_t height, pmTexture* texture, pmTextureFormat format,
                             bool doubleSize)
    : m_width(doubleSize ? width * 2 : width), m_height(doubleSize ? height * 2 : height), m_doubleSize(doubleSize)
{
    // Paired with ShutdownVertexDecls in the destructor. It runs before the early return for a
    // target of no size, so the pair stays balanced for capture-only objects too.
    slSplatData::StartupVertexDecls();
    pmVertexComponent pct2[3] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
        pmVertexComponent_Make(pmVertexUsage_ColorDiffuse, pmVertexRange_UnsignedNormalised, pmVertexQuality_High, 4),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2)};
    m_pct2Decl = pmVertexDecl_Create(pct2, 3, false);
    // Same position and colour as the two-coordinate form; the third texture coordinate has room
    // for the w that captured vertices carry for the splatlas.
    pmVertexComponent pct3[3] = {pct2[0], pct2[1],
                                 pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded,
                                                        pmVertexQuality_Full, 3)};
    m_pct3Decl = pmVertexDecl_Create(pct3, 3, false);
    // Uses the size as passed in, not the doubled one. With width 256 and doubleSize the target is
    // 512 wide while the viewport starts 256 wide, the size of one quadrant.
    m_viewport = {0, 0, int32_t(width), int32_t(height), 0.0f, 1.0f};
    // A target of no size only captures: no surfaces, no shaders.
    if (width == 0 || height == 0)
        return;
    m_tintSymbol = pmShaderSymbols_GetId("g_testTintColor");
    m_projectionSymbol = pmShaderSymbols_GetId("g_slSplatProjection");
    pmTargetParameters params{};
    params.width = m_width;
    params.height = m_height;
    params.colourCount = 1;
    params.colourFormats[0] = format;
    for (int32_t i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = pmTextureFormat_None;
    m_target = pmTarget_Create(&params, nullptr);
    m_shaders[0] = pmShader_Load("SL_SplatPCT3");
    m_shaders[1] = pmShader_Load("SL_SplatNormalPCT3");
    if (m_projectionSymbol < 0)
        crLog_Error("pmShaderSymbol() instance has been constructed with the symbol name \"%s\" which generated an "
                    "invalid shader id.",
                    "g_slSplatProjection");
    // Must follow the shader loads, as it copies one of the two pointers into m_selected.
    SelectShader();
    if (texture != nullptr)
        SetColorTexture(texture);
}

slSplatTarget::~slSplatTarget()
{
    // Takes our viewport off the stack before it is destroyed below, so the stack is not left
    // pointing at a dead object.
    PopViewport();
    if (m_stackViewport != nullptr)
        pmViewport_Destroy(m_stackViewport);
    for (pmVertexDecl* decl : {m_pct2Decl, m_pct3Decl})
        if (decl != nullptr)
        {
            // A declaration or shader that is still current is unbound first; otherwise the
            // renderer would keep a pointer to a destroyed object.
            if (pmVertexDecl_GetCurrent() == decl)
                pmVertexDecl_Set(nullptr);
            pmVertexDecl_Destroy(decl);
        }
    for (pmShader*& shader : m_shaders)
    {
        if (shader != nullptr)
        {
            if (pmShader_GetCurrent() == shader)
                pmShader_SetCurrent(nullptr);
            pmShader_Destroy(shader);
        }
        shader = nullptr;
    }
    if (m_target != nullptr)
    {
        // The texture is detached before the target goes, and the reference taken in
        // SetColorTexture is released last.
        pmTarget_SetColorTexture(m_target, nullptr, 0);
        pmTarget_Destroy(m_target);
    }
    if (m_texture != nullptr)
        pmTexture_Destroy(m_texture);
    slSplatData::ShutdownVertexDecls();
}

pmTexture* slSplatTarget::CreateMatchingTexture(uint32_t levels)
{
    return m_target != nullptr ? pmTarget_CreateMatchingColorTexture("sl_splat_target", m_target, 0, levels) : nullptr;
}

// Swaps the texture and keeps exactly one reference to the current one. The new texture gains its
// reference before the old one loses its own, and setting the same texture again changes nothing,
// so the count does not drift. Null detaches the texture.
void slSplatTarget::SetColorTexture(pmTexture* texture)
{
    if (texture == m_texture)
        return;
    if (texture != nullptr)
        pmTexture_AddReference(texture);
    if (m_target != nullptr)
        pmTarget_SetColorTexture(m_target, texture, 0);
    if (m_texture != nullptr)
        pmTexture_Destroy(m_texture);
    m_texture = texture;
}

void slSplatTarget::SetMapping(const float mapping[4], pmTexture* target, int32_t channel)
{
    // A null mapping keeps the previous values. Any channel other than 1 falls back to 0, so
    // m_channel is a valid index into m_shaders.
    if (mapping != nullptr)
        std::copy(mapping, mapping + 4, m_mapping);
    SetColorTexture(target);
    m_channel = channel == 1 ? 1 : 0;
}

// Does nothing when a bracket is already open or there is no target. It sets no render states; the
// tile form of DrawSplatData sets them for each draw.
void slSplatTarget::BeginClipmapLevel(int32_t, bool clear)
{
    if (m_target == nullptr || m_begun)
        return;
    // Cleared to transparent black: a texel nothing was drawn to holds no ground. Without the
    // clear the texture keeps what it holds (a null request would clear everything).
    const pmTargetClear request{clear ? 0x08u : 0u, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
    PushViewportIfNone();
    pmTarget_Begin(m_target, &request);
    m_begun = true;
}

void slSplatTarget::EndClipmapLevel()
{
    if (!m_begun)
        return;
    // Drops the last tile's clip while the target is still open, so that it does not carry over to
    // whatever is drawn next.
    pmTarget_SetScissorRect(m_target, nullptr);
    pmTarget_End(m_target);
    PopViewport();
    m_begun = false;
}

void slSplatTarget::PushViewportIfNone()
{
    // A viewport that someone else pushed is used as it is. Ours is created on first need and kept
    // for later brackets; if creation fails nothing is pushed and PopViewport has nothing to undo.
    if (pmViewportStack_GetTop() != nullptr)
        return;
    if (m_stackViewport == nullptr)
        m_stackViewport = pmViewport_Create();
    if (m_stackViewport == nullptr)
        return;
    pmViewportStack_Push(m_stackViewport);
    m_pushedViewport = true;
}

void slSplatTarget::PopViewport()
{
    // The flag makes sure that the viewport taken off is the one pushed here, not one belonging to
    // the caller.
    if (!m_pushedViewport)
        return;
    pmViewportStack_Pop();
    m_pushedViewport = false;
}

void slSplatTarget::DrawSplatData(const slSplatData* data, const float tile[4], const float* clip, const float* offset)
{
    if (data == nullptr || !data->CanDraw() || tile == nullptr)
        return;
    // Counted before the check for an open bracket, so a drawable record raises the count even
    // when nothing reaches the target.
    ++m_drawCount;
    if (!m_begun || data->GetVertexDecl() == nullptr)
        return;
    // The offset moves the tile and its clip together, so the same part of the tile stays visible
    // at the new place.
    const float moveU = offset != nullptr ? offset[0] : 0.0f, moveV = offset != nullptr ? offset[1] : 0.0f;
    const float ax = tile[0] + moveU, ay = tile[1] + moveV;
    const float sx = tile[2] - tile[0], sy = tile[3] - tile[1];
    // Tile space onto the target: u to x = 2u - 1 and v to y = 1 - 2v (row 0 is the top).
    maMatrix4x4 projection;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            projection.m[r][c] = 0.0f;
    // For the tile (0.25, 0.5, 0.75, 1) without an offset, u 0 to 1 runs from x -0.5 to 0.5 and v
    // 0 to 1 from y 0 to -1.
    projection.m[0][0] = 2.0f * sx;
    projection.m[1][1] = -2.0f * sy;
    projection.m[2][2] = 1.0f;
    projection.m[3][0] = 2.0f * ax - 1.0f;
    projection.m[3][1] = 1.0f - 2.0f * ay;
    projection.m[3][3] = 1.0f;
    pmShaderSymbolId_SetMatrix(m_projectionSymbol, projection);
    pmTargetScissorRect scissor{0, 0, int32_t(m_width), int32_t(m_height)};
    if (clip != nullptr)
    {
        // Edges are rounded, not sizes, so two bands that share an edge value also share the pixel
        // edge, with no gap or overlap. On a target 1024 wide a clip from 0.25 to 0.5 gives x 256
        // and width 256; an offset of 0.5 moves x to 768. A very thin clip still keeps one pixel.
        const int32_t x0 = int32_t(std::lround((clip[0] + moveU) * float(m_width)));
        const int32_t y0 = int32_t(std::lround((clip[1] + moveV) * float(m_height)));
        const int32_t x1 = int32_t(std::lround((clip[2] + moveU) * float(m_width)));
        const int32_t y1 = int32_t(std::lround((clip[3] + moveV) * float(m_height)));
        scissor = {x0, y0, std::max(x1 - x0, 1), std::max(y1 - y0, 1)};
    }
    pmTarget_SetScissorRect(m_target, &scissor);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    // Picked by the channel from SetMapping; the mode and m_selected play no part on this path.
    pmShader_SetCurrent(m_shaders[m_channel]);
    pmVertexDecl_Set(const_cast<pmVertexDecl*>(data->GetVertexDecl()));
    pmVertexBuffer_Set(data->GetVertexBuffer());
    pmIndexBuffer_Set(data->GetIndexBuffer());
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, data->indexCount, 0, 0, data->largestIndex);
}

// ---------------------------------------------------------------------------
void slSplatTarget::SetClearColor(float red, float green, float blue, float alpha)
{
    m_clearColour[0] = red;
    m_clearColour[1] = green;
    m_clearColour[2] = blue;
    m_clearColour[3] = alpha;
}

void slSplatTarget::SetViewportRect(const pmViewportRect* rect)
{
    if (rect == nullptr)
        return;
    // Remembered even without a target, because SetProjection derives the scissor from it.
    m_viewport = *rect;
    if (m_target != nullptr)
        pmTarget_SetViewportRect(m_target, rect);
}

void slSplatTarget::SetMode(int32_t mode)
{
    m_mode = mode;
    SelectShader();
}

// A mode other than 0 or 1 leaves the previous selection in place. On a capture-only object both
// shaders are null, and so is the selection.
void slSplatTarget::SelectShader()
{
    // One shader a mode serves both vertex forms: two texture coordinates read as (u, v, 0).
    if (m_mode == 0)
        m_selected = m_shaders[0];
    else if (m_mode == 1)
        m_selected = m_shaders[1];
}

void slSplatTarget::Begin(bool clear)
{
    if (m_target == nullptr)
        return;
    const bool overdraw = slTerrainNormalMapOverdraw;
    pmTargetClear request{clear ? 0x78u : 0u, m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3],
                          1.0f, 0};
    // In the overdraw view normal splats are summed, so the sum has to start from zero instead of
    // the clear colour.
    if (overdraw)
        request.red = request.green = request.blue = request.alpha = 0.0f;
    PushViewportIfNone();
    pmTarget_Begin(m_target, &request);
    m_begun = true;
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(m_mode == 1 && overdraw ? &pmBlendState_Additive : &pmBlendState_AlphaBlend, 0xFFFFFFFFu);
    static const float s_unit[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // The shader gets the unit rectangle because AddVertex already applies m_projection to
    // immediate quads; sending m_projection here would place them twice. DrawIndexed sends the
    // real rectangle itself, since its vertices sit unplaced in a buffer.
    SetProjectionMatrix(s_unit);
}

void slSplatTarget::BeginWith(bool clear, bool pct2)
{
    Begin(clear);
    m_pct2 = pct2;
    // Shader and declaration are bound after Begin so that immediate quads can follow directly,
    // without a DrawIndexed to set them up.
    SelectShader();
    pmShader_SetCurrent(m_selected);
    pmVertexDecl_Set(pct2 ? m_pct2Decl : m_pct3Decl);
}

// Bit 0 picks the right half and values from 2 up the lower half: on a 512 x 512 target quadrant 2
// covers (0, 256) and quadrant 3 (256, 256), each 256 x 256. The rectangle stays in m_viewport
// after End, and SetProjection uses it to keep later scissors inside the quadrant.
void slSplatTarget::BeginQuadrant(int32_t quadrant, bool clear)
{
    const int32_t halfW = int32_t(m_width / 2), halfH = int32_t(m_height / 2);
    const pmViewportRect rect{(quadrant & 1) != 0 ? halfW : 0, quadrant >= 2 ? halfH : 0, halfW, halfH, 0.0f, 1.0f};
    m_viewport = rect;
    m_scissor = {rect.x, rect.y, rect.width, rect.height};
    if (m_target != nullptr)
    {
        pmTarget_SetViewportRect(m_target, &rect);
        pmTarget_SetScissorRect(m_target, &m_scissor);
    }
    BeginPCT3(clear);
}

// May be called without an open bracket: the target is then left alone, and the viewport is popped
// only if it was pushed here.
void slSplatTarget::End()
{
    m_pct2 = false;
    if (m_target != nullptr && m_begun)
        pmTarget_End(m_target);
    PopViewport();
    m_begun = false;
}

void slSplatTarget::SetProjectionMatrix(const float rect[4])
{
    pmShaderSymbolId_SetMatrix(m_projectionSymbol, slSplatTarget_RectProjection(rect));
}

void slSplatTarget::SetProjection(const float min[2], const float max[2], const float* clipMin, const float* clipMax,
                                  const float* offset)
{
    // One null corner counts as no clip at all; the rectangle itself, before the offset, is then
    // the clip.
    const bool clipped = clipMin != nullptr && clipMax != nullptr;
    m_projection[0] = min[0];
    m_projection[1] = min[1];
    m_projection[2] = max[0];
    m_projection[3] = max[1];
    const float clip[4] = {clipped ? clipMin[0] : min[0], clipped ? clipMin[1] : min[1], clipped ? clipMax[0] : max[0],
                           clipped ? clipMax[1] : max[1]};
    m_tint[0] = clipped ? 0.5f : 0.0f;
    m_tint[1] = m_tint[2] = m_tint[3] = 0.0f;
    pmShaderSymbolId_SetVector4D(m_tintSymbol, m_tint[0], m_tint[1], m_tint[2], m_tint[3]);
    // The index i & 1 alternates, so offset x goes to both x values and offset y to both y values.
    // The clip was copied above and does not move.
    if (offset != nullptr)
        for (int32_t i = 0; i < 4; ++i)
            m_projection[i] += offset[i & 1];
    // A clip of exactly the whole unit square takes the viewport as the scissor, with no rounding.
    if (clip[0] == 0.0f && clip[1] == 0.0f && clip[2] == 1.0f && clip[3] == 1.0f)
        m_scissor = {m_viewport.x, m_viewport.y, m_viewport.width, m_viewport.height};
    else
    {
        // The clip is measured in the undoubled size, which is one quadrant of a doubled target.
        // With w 256 a clip from 0.25 to 0.75 gives x 64 and width 128; in the top right quadrant
        // the viewport origin then moves x to 320.
        const int32_t w = int32_t(m_doubleSize ? m_width / 2 : m_width);
        const int32_t h = int32_t(m_doubleSize ? m_height / 2 : m_height);
        const float cx0 = std::clamp(clip[0], 0.0f, 1.0f), cy0 = std::clamp(clip[1], 0.0f, 1.0f);
        // Measured from the clamped corner, so a clip from -0.25 to 0.5 is 0.5 wide, not 0.75.
        const float unitW = std::clamp(clip[2] - cx0, 0.0f, 1.0f), unitH = std::clamp(clip[3] - cy0, 0.0f, 1.0f);
        // The start is held to the last pixel and the size to at least one, so an empty or
        // outlying clip still gives a valid rectangle inside w x h.
        const int32_t x = std::max(0, std::min(int32_t(cx0 * float(w)), w - 1));
        const int32_t y = std::max(0, std::min(int32_t(cy0 * float(h)), h - 1));
        m_scissor = {x, y, std::max(1, std::min(int32_t(float(w) * unitW), w - x)),
                     std::max(1, std::min(int32_t(float(h) * unitH), h - y))};
        if (m_doubleSize)
        {
            m_scissor.x += m_viewport.x;
            m_scissor.y += m_viewport.y;
        }
    }
    if (m_target != nullptr)
        pmTarget_SetScissorRect(m_target, &m_scissor);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
}

void slSplatTarget::ResetProjection()
{
    m_projection[0] = m_projection[1] = 0.0f;
    m_projection[2] = m_projection[3] = 1.0f;
    if (m_target != nullptr)
        pmTarget_SetScissorRect(m_target, nullptr);
}

void slSplatTarget::Clear()
{
    if (m_target == nullptr)
        return;
    // The clear runs with opaque blending; alpha blending is bound afterwards for the splats that
    // follow.
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    const pmTargetClear request{0x78u, m_clearColour[0], m_clearColour[1], m_clearColour[2], m_clearColour[3], 1.0f, 0};
    pmTarget_Clear(m_target, &request);
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xFFFFFFFFu);
}

void slSplatTarget::DrawIndexed(const pmVertexDecl* decl, pmVertexBuffer* vertices, pmIndexBuffer* indices,
                                uint32_t indexCount, uint32_t largestIndex)
{
    // The declaration found here is put back after the draw, so immediate quads drawn later in the
    // same bracket still read their own vertex layout.
    pmVertexDecl* previous = pmVertexDecl_GetCurrent();
    if (previous != decl)
        pmVertexDecl_Set(const_cast<pmVertexDecl*>(decl));
    SetProjectionMatrix(m_projection);
    pmShader_SetCurrent(m_selected);
    pmVertexBuffer_Set(vertices);
    pmIndexBuffer_Set(indices);
    pmDraw_IndexedVertices(pmPrimitive_TriangleList, 0, indexCount, 0, 0, largestIndex);
    ++m_drawCount;
    if (previous != decl)
        pmVertexDecl_Set(previous);
}

void slSplatTarget::DrawSplatData(const pmVertexDecl* decl, pmVertexBuffer* vertices, pmIndexBuffer* indices,
                                  uint32_t indexCount, uint32_t largestIndex, bool clear)
{
    // A complete bracket of its own: mode and projection have to be set beforehand, and it must
    // not be called inside another Begin and End, because its End closes the target.
    BeginPCT3(clear);
    DrawIndexed(decl, vertices, indices, indexCount, largestIndex);
    End();
}

void slSplatTarget::SaveColorAsDDS(const char* fileName)
{
    if (m_target != nullptr)
        pmTarget_SaveColorAsDDS(m_target, 0, fileName);
}

int32_t slSplatTarget::GetMaxVertices() const
{
    // While capturing, quads go into growing vectors, so the limit of the immediate vertex buffer
    // does not apply and -1 is returned.
    return m_capturing ? -1 : int32_t(pmDrawImmediateVertices_GetMaxVertexCount());
}

void slSplatTarget::AddPrimitives(int32_t type, uint32_t vertexCount)
{
    if (type != pmExtendedPrimitive_QuadList)
    {
        crLog_Fatal("slSplatTarget::AddPrimitives has been passed an unsupported extended primitive type!");
        return;
    }
    if (!m_capturing)
    {
        // The splat texture is bound here, or looked up in the splatlas when capturing, so
        // SetSplatTexture has to come before this call.
        pmCommonShaderSymbols_SetDiffuseTextureAndSampler(m_splatTexture, &pmSamplerState_TrilinearWrap);
        m_writePosition = static_cast<uint8_t*>(pmDrawImmediateVertices_BeginExtended(pmExtendedPrimitive_QuadList,
                                                                                      vertexCount));
        return;
    }
    m_quadVertices = 0;
    m_culledQuads = 0;
    m_entry = m_splatlas != nullptr && m_splatTexture != nullptr ? m_splatlas->FindTexture(m_splatTexture) : nullptr;
    // Space for the whole batch is reserved now and AddVertex fills it from this index. The caller
    // must add exactly vertexCount vertices, a multiple of four, or the reserved space and the
    // indices stop matching.
    m_writeIndex = m_capturedVertices.size();
    m_capturedVertices.resize(m_capturedVertices.size() + vertexCount);
    const uint32_t quads = vertexCount / 4;
    for (uint32_t i = 0; i < quads; ++i)
    {
        const uint32_t b = m_captureBase + 4 * i;
        // Two triangles, 0 1 3 and 3 1 2, sharing the diagonal from corner 1 to corner 3; the
        // second quad of a capture gets 4 5 7 7 5 6. QuadTouchesUnitSquare splits the quad the
        // same way.
        for (uint32_t index : {b, b + 1, b + 3, b + 3, b + 1, b + 2})
            m_capturedIndices.push_back(index);
    }
    m_captureBase += 4 * quads;
}

bool slSplatTarget::QuadTouchesUnitSquare(const slSplatVertex quad[4])
{
    // Corners in row order, not around the square, so its two triangles are 0 1 2 and 2 1 3.
    static const float s_square[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int32_t i = 0; i < 4; ++i)
        if (slSplatTarget_InTriangle(quad[i].x, quad[i].y, s_square[0], s_square[1], s_square[2]) ||
            slSplatTarget_InTriangle(quad[i].x, quad[i].y, s_square[2], s_square[1], s_square[3]))
            return true;
    // The reverse test keeps a quad that covers the square with all its own corners outside, such
    // as one from -1 to 2 on both axes.
    const float c[4][2] = {{quad[0].x, quad[0].y}, {quad[1].x, quad[1].y}, {quad[2].x, quad[2].y}, {quad[3].x, quad[3].y}};
    for (const float* p : s_square)
        if (slSplatTarget_InTriangle(p[0], p[1], c[0], c[1], c[3]) || slSplatTarget_InTriangle(p[0], p[1], c[3], c[1], c[2]))
            return true;
    return false;
}

void slSplatTarget::AddVertex(float x, float y, uint32_t colour, float u, float v)
{
    if (!m_capturing)
    {
        if (m_writePosition == nullptr)
            return;
        // Immediate vertices are placed on the projection rectangle here: with x from 0.5 to 1, an
        // input x of 0.5 becomes 0.75. Captured vertices stay in the tile's own 0..1 space, so the
        // record can be placed anywhere when it is drawn.
        const float px = m_projection[0] + (m_projection[2] - m_projection[0]) * x;
        const float py = m_projection[1] + (m_projection[3] - m_projection[1]) * y;
        const uint32_t reversed = slSplatTarget_ReverseBytes(colour);
        // A vertex takes 20 bytes in the order of m_pct2Decl: position in bytes 0 to 7, colour in
        // 8 to 11, texture coordinates in 12 to 19. The zero in the middle is not copied.
        const float values[5] = {px, py, 0.0f, u, v};
        std::memcpy(m_writePosition, values, 8);
        std::memcpy(m_writePosition + 8, &reversed, 4);
        std::memcpy(m_writePosition + 12, values + 3, 8);
        m_writePosition += 20;
        return;
    }
    // Corners are held back until the quad is complete, since whether it is kept depends on all
    // four.
    m_quad[m_quadVertices++] = {x, y, colour, u, v, 0.0f};
    if (m_quadVertices < 4)
        return;
    m_quadVertices = 0;
    if (!QuadTouchesUnitSquare(m_quad))
    {
        // A dropped quad does not advance m_writeIndex, so kept quads stay packed and the unused
        // space gathers at the end, where EndPrimitives cuts it off.
        ++m_culledQuads;
        return;
    }
    for (const slSplatVertex& in : m_quad)
    {
        if (m_writeIndex >= m_capturedVertices.size())
            return;
        slSplatVertex out = in;
        out.colour = slSplatTarget_ReverseBytes(in.colour);
        // Without a splatlas entry for the texture, all three coordinates are set to -1.
        if (m_entry == nullptr)
            out.u = out.v = out.w = -1.0f;
        else
        {
            // Coordinates on the texture's border move half a texel inwards, because filtering
            // exactly on the edge would mix in the neighbouring texture of the atlas. With a width
            // of 256, u 0 becomes 0.001953125 and u 1 becomes 0.998046875; other values pass
            // unchanged.
            float tu = in.u, tv = in.v;
            if (std::fabs(tu) <= s_slSplatTargetEpsilon)
                tu = 0.5f / m_entry->width;
            else if (std::fabs(tu - 1.0f) <= s_slSplatTargetEpsilon)
                tu = 1.0f - 0.5f / m_entry->width;
            if (std::fabs(tv) <= s_slSplatTargetEpsilon)
                tv = 0.5f / m_entry->height;
            else if (std::fabs(tv - 1.0f) <= s_slSplatTargetEpsilon)
                tv = 1.0f - 0.5f / m_entry->height;
            float atlas[3];
            m_entry->GetAtlasCoordinates(*m_splatlas, tu, tv, atlas);
            out.u = atlas[0];
            out.v = atlas[1];
            out.w = atlas[2];
        }
        m_capturedVertices[m_writeIndex++] = out;
    }
}

void slSplatTarget::AddLine(float x0, float y0, uint32_t colour0, float u0, float v0, float x1, float y1,
                            uint32_t colour1, float u1, float v1)
{
    // Lines are not captured. Otherwise this opens and closes its own two-vertex batch and resets
    // m_writePosition, so it must not be called between AddPrimitives and EndPrimitives.
    if (m_capturing)
        return;
    m_writePosition = static_cast<uint8_t*>(pmDrawImmediateVertices_Begin(pmPrimitive_LineList, 2));
    AddVertex(x0, y0, colour0, u0, v0);
    AddVertex(x1, y1, colour1, u1, v1);
    pmDrawImmediateVertices_End();
    m_writePosition = nullptr;
}

void slSplatTarget::EndPrimitives()
{
    if (!m_capturing)
    {
        if (m_writePosition != nullptr)
            pmDrawImmediateVertices_End();
        m_writePosition = nullptr;
        return;
    }
    if (m_culledQuads == 0)
        return;
    // The space reserved for the dropped quads goes, and the next batch starts after the kept ones.
    const size_t vertices = std::min(m_capturedVertices.size(), size_t(m_culledQuads) * 4);
    // Every quad's indices follow the same pattern, so cutting from the end is right whichever
    // quads were dropped. A first batch of three quads with one dropped goes from 12 to 8
    // vertices, 18 to 12 indices and base 12 to 8.
    const size_t indices = std::min(m_capturedIndices.size(), size_t(m_culledQuads) * 6);
    m_capturedVertices.resize(m_capturedVertices.size() - vertices);
    m_capturedIndices.resize(m_capturedIndices.size() - indices);
    m_captureBase -= std::min(m_captureBase, m_culledQuads * 4);
    crLog_Info("Culled %i quads while capturing splat data for TSG file.", int(m_culledQuads));
    m_culledQuads = 0;
}

void slSplatTarget::BeginCapture(slSplatlas* splatlas)
{
    m_capturing = true;
    m_captureBase = 0;
    m_capturedVertices.clear();
    m_capturedIndices.clear();
    // The texture is forgotten here, so SetSplatTexture has to be called after BeginCapture, not
    // before.
    m_splatTexture = nullptr;
    m_splatlas = splatlas;
    m_entry = nullptr;
}

void slSplatTarget::EndCapture()
{
    // The captured vertices and indices are kept, so CreateSplatData still works after this, until
    // the next BeginCapture empties them.
    m_capturing = false;
    m_splatTexture = nullptr;
    m_splatlas = nullptr;
    m_entry = nullptr;
}

slSplatData* slSplatTarget::CreateSplatData() const
{
    // Also the case when all the quads were dropped as lying outside the unit square.
    if (m_capturedVertices.empty() || m_capturedIndices.empty())
        return nullptr;
    return slSplatData::Create(m_capturedVertices, m_capturedIndices);
}
