/*
 * Keeps pictures of clouds in shared texture sheets and draws them as flat quads in place of the
 * full clouds. Each sheet is a grid of cells; AllocateSlot takes a block of free cells, adding a
 * sheet when the memory budget allows, and hands back a slot index. The caller fills in the slot's
 * camera and quad values, RenderSlot draws the cloud into the cells, and DrawSlot puts the picture
 * in the scene until ReleaseSlot gives the cells back. One offscreen viewport serves all sheets by
 * having its colour texture swapped. Budget and memory use live in file-wide settings, so every
 * instance counts against the same total.
 */
#include "SL_CloudImpostors.h"

#include <cmath>
#include <cstring>

#include "PM_Draw.h"
#include "PM_VertexBuffer.h"
#include "PM_WriteIterators.h"
#include "PM_RenderState.h"
#include "PM_Shader.h"
#include "PM_ShaderSymbols.h"
#include "PM_Target.h"
#include "PM_Texture.h"
#include "PM_VertexDecl.h"
#include "PM_Viewport.h"
#include "SL_CloudManager.h"
#include "SL_Clouds.h"
#include "SL_CloudsPopulation.h"
#include "SL_Primitive.h"
#include "SL_PrimitiveDraw.h"
#include "Tracing/CR_Log.h"

namespace
{
slCloudImpostorSettings s_cimpSettings;
slCloudImpostorViewportFactory s_cimpViewportFactory = nullptr;

// Sheet colour: 8-bit RGBA render target; depth: 24 bits with 8 of stencil.
constexpr pmTextureFormat k_cimpSheetFormat = 11;
constexpr pmTextureFormat k_cimpDepthFormat = 21;
// The cost charged to the budget per sheet: four bytes a pixel plus a fixed 100.
constexpr uint32_t k_cimpSheetBytes = uint32_t(slCloudImpostors::k_sheetSize) * slCloudImpostors::k_sheetSize * 4u + 100u;

// A factory has to be set before an instance is constructed to have an effect on it, and its
// viewport must suit pmViewport_Destroy, which the destructor calls on it.
pmViewport* cimpCreateViewport(const pmTargetParameters* params, pmViewport* const* sources, int32_t count)
{
    if (s_cimpViewportFactory != nullptr)
        return s_cimpViewportFactory(params, sources, count);
    return pmViewport_CreateOffscreen(params, sources, count);
}

// The layouts must match what DrawSlot writes: 5 floats a vertex for the sprite (position, then u
// and v), 9 with the quad data.
pmVertexDecl* cimpMakeDecl(bool withQuadData)
{
    pmVertexComponent components[3] = {
        pmVertexComponent_Make(pmVertexUsage_Position, pmVertexRange_Unbounded, pmVertexQuality_Full, 3),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0, pmVertexRange_Unbounded, pmVertexQuality_Full, 2),
        pmVertexComponent_Make(pmVertexUsage_TexCoords0 + 1, pmVertexRange_Unbounded, pmVertexQuality_Full, 4),
    };
    return pmVertexDecl_Create(components, withQuadData ? 3 : 2, false);
}

void cimpWrite(float*& out, const maVector3D& p, float u, float v)
{
    *out++ = p.x;
    *out++ = p.y;
    *out++ = p.z;
    *out++ = u;
    *out++ = v;
}
}  // namespace

slCloudImpostorSettings& slCloudImpostors_GetSettings()
{
    return s_cimpSettings;
}

void slCloudImpostors_SetMemoryBudgetMB(uint32_t megabytes)
{
    // Widened before multiplying, since 4096 MB is already 4294967296 bytes and would wrap to 0 in
    // 32 bits. Lowering the budget frees no sheets; it only stops new ones.
    s_cimpSettings.memoryBudget = uint64_t(megabytes) * 1048576u;
}

void slCloudImpostors_SetViewportFactory(slCloudImpostorViewportFactory factory)
{
    s_cimpViewportFactory = factory;
}

// Each failure returns early and leaves the later members unmade; the destructor therefore tests
// each one. Without a viewport AllocateSlot refuses every request.
slCloudImpostors::slCloudImpostors(pmViewport* const* viewportSources, int32_t viewportCount)
{
    pmTargetParameters params = {};
    params.width = k_sheetSize;
    params.height = k_sheetSize;
    params.colourCount = 1;
    params.colourFormats[0] = k_cimpSheetFormat;
    // The unused colour targets are marked None explicitly and do not rely on the zeroed struct.
    for (int32_t i = 1; i < 4; ++i)
        params.colourFormats[i] = pmTextureFormat_None;
    params.depthFormat = k_cimpDepthFormat;
    m_viewport = cimpCreateViewport(&params, viewportSources, viewportCount);
    if (m_viewport == nullptr)
    {
        if (viewportSources != nullptr && viewportCount != 0)
            crLog_Warning("pmViewport_CreateOffscreen failed for cloud imposter gen. If this is a 360 build, its "
                          "likely we don't have enough EDRAM.\n");
        return;
    }
    // The grid size must be set before the first sheet is added, because each sheet copies it.
    // That sheet may be refused for lack of budget, which is no error: AllocateSlot tries again
    // later.
    m_cellsPerRow = k_cells;
    m_cellRows = k_cells;
    m_slots.resize(size_t(k_cells) * k_cells);
    AddSheetWithinBudget();
    m_spriteDecl = cimpMakeDecl(false);
    if (m_spriteDecl == nullptr)
    {
        crLog_Error("Failed to create particle vertex declaration P3T2 for cloud imposters!\n");
        return;
    }
    m_quadDecl = cimpMakeDecl(true);
    if (m_quadDecl == nullptr)
    {
        crLog_Error("Failed to create particle vertex declaration P3T2T4 for cloud imposters!\n");
        return;
    }
    m_spriteShader = pmShader_Load("SL_CloudImposterSprite");
    m_quadShader = pmShader_Load("SL_CloudImpostorSQuad");
    m_alphaOnlyShader = pmShader_Load("Im2DPCT_AlphaOnly");
}

slCloudImpostors::~slCloudImpostors()
{
    for (pmShader* shader : {m_spriteShader, m_quadShader, m_alphaOnlyShader})
        if (shader != nullptr)
            pmShader_Destroy(shader);
    for (pmVertexDecl* decl : {m_spriteDecl, m_quadDecl})
        if (decl != nullptr)
            pmVertexDecl_Destroy(decl);
    m_slots.clear();
    while (!m_sheets.empty())
    {
        slCloudImpostorSheet& sheet = m_sheets.back();
        // The texture is taken off the viewport before it is destroyed, so the viewport never
        // holds a dead one; the viewport itself goes last.
        if (m_viewport != nullptr)
            pmViewport_SetColorTargetTexture(m_viewport, 0, nullptr);
        if (sheet.texture != nullptr)
            pmTexture_Destroy(sheet.texture);
        // Clamped at zero because the total is unsigned and would wrap.
        s_cimpSettings.memoryUsed = s_cimpSettings.memoryUsed >= sheet.bytes ? s_cimpSettings.memoryUsed - sheet.bytes : 0;
        m_sheets.pop_back();
    }
    if (m_viewport != nullptr)
        pmViewport_Destroy(m_viewport);
}

// Takes the camera's axes from the matrix rows: row 1 is up, row 2 forward, row 3 the position.
// RenderSlot does not use this view; it has the slot's own camera.
void slCloudImpostors::SetView(const maMatrix4x4& camera, const maProjection& projection)
{
    m_cameraMatrix = camera;
    m_projection = projection;
    m_cameraPosition = maVector3D(camera.m[3][0], camera.m[3][1], camera.m[3][2]);
    m_cameraForward = maVector3D(camera.m[2][0], camera.m[2][1], camera.m[2][2]);
    m_cameraUp = maVector3D(camera.m[1][0], camera.m[1][1], camera.m[1][2]);
}

bool slCloudImpostors::AddSheetWithinBudget()
{
    if (m_viewport == nullptr)
        return false;
    // The budget can be set below what is already in use, so the difference is guarded against
    // unsigned wrap.
    const uint64_t room = s_cimpSettings.memoryBudget > s_cimpSettings.memoryUsed
                              ? s_cimpSettings.memoryBudget - s_cimpSettings.memoryUsed
                              : 0;
    // The test is strict: a sheet that would fill the budget exactly is refused.
    if (uint64_t(k_cimpSheetBytes) >= room)
        return false;
    pmTexture* texture = pmTexture_Create2D("cloud_imposter", k_sheetSize, k_sheetSize, k_cimpSheetFormat, 1);
    return AddNewImposterSheet(texture, k_cimpSheetBytes);
}

// The caller gives up the texture here: the sheet owns it and the destructor destroys it. On a
// null texture nothing is added.
bool slCloudImpostors::AddNewImposterSheet(pmTexture* texture, uint32_t bytes)
{
    if (texture == nullptr)
    {
        crLog_Warning("NULL texture passed to AddNewImposterSheet()! Out of texture memory!\n");
        return false;
    }
    // AddSheetWithinBudget applies the same strict limit before it creates a texture, so its
    // sheets do get charged.
    if (s_cimpSettings.memoryUsed + bytes < s_cimpSettings.memoryBudget)
        s_cimpSettings.memoryUsed += bytes;
    slCloudImpostorSheet sheet = {};
    sheet.texture = texture;
    // The size of one texel in texture coordinates, which DrawSlot uses as its inset.
    sheet.inverseWidth = 1.0f / float(k_sheetSize);
    sheet.inverseHeight = 1.0f / float(k_sheetSize);
    sheet.cellsPerRow = m_cellsPerRow;
    sheet.cellRows = m_cellRows;
    sheet.bytes = bytes;
    m_sheets.push_back(sheet);
    if (m_viewport != nullptr)
    {
        // Clears the new sheet to transparent black, so cells that were never rendered show
        // nothing. EndRender is called only when BeginRender returned 0, its success value.
        pmViewport_SetColorTargetTexture(m_viewport, 0, texture);
        pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 0.0f);
        if (pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0) == 0)
            pmViewport_EndRender(m_viewport);
    }
    return true;
}

// Takes the first free block in row order and returns its top left cell. Cells are marked only
// once the whole block is known to be free, so a failed search leaves the sheet unchanged.
bool slCloudImpostors::TryTakeCells(slCloudImpostorSheet& sheet, int32_t cellsWide, int32_t cellsHigh, int32_t* cell)
{
    const int32_t perRow = sheet.cellsPerRow;
    if (cellsWide == 1 && cellsHigh == 1)
    {
        for (int32_t c = 0; c < perRow * sheet.cellRows; ++c)
            if (!sheet.IsUsed(c))
            {
                sheet.SetUsed(c, true);
                *cell = c;
                return true;
            }
        return false;
    }
    // The loop limits keep a block from wrapping onto the next row or leaving the sheet. With 8
    // cells a row, a 2 x 2 block at row 2, column 3 takes cells 19, 20, 27 and 28 and returns 19.
    for (int32_t row = 0; row <= sheet.cellRows - cellsHigh; ++row)
        for (int32_t column = 0; column <= perRow - cellsWide; ++column)
        {
            bool free = true;
            for (int32_t y = 0; y < cellsHigh && free; ++y)
                for (int32_t x = 0; x < cellsWide && free; ++x)
                    free = !sheet.IsUsed((row + y) * perRow + column + x);
            if (!free)
                continue;
            for (int32_t y = 0; y < cellsHigh; ++y)
                for (int32_t x = 0; x < cellsWide; ++x)
                    sheet.SetUsed((row + y) * perRow + column + x, true);
            *cell = row * perRow + column;
            return true;
        }
    return false;
}

// Returns an index and not a pointer because m_slots may grow and move. It gives -1 when there is
// no viewport, or when no sheet has room and none can be added.
int32_t slCloudImpostors::AllocateSlot(int32_t cellsWide, int32_t cellsHigh)
{
    if (m_viewport == nullptr || m_cellRows <= 0)
        return -1;
    // The grid is square, so the row count limits both directions. A clamped block always fits an
    // empty sheet, which is why the retry on a fresh sheet can succeed.
    cellsWide = cellsWide < 1 ? 1 : (cellsWide > m_cellRows ? m_cellRows : cellsWide);
    cellsHigh = cellsHigh < 1 ? 1 : (cellsHigh > m_cellRows ? m_cellRows : cellsHigh);
    int32_t sheetIndex = -1;
    int32_t cell = -1;
    for (int32_t s = 0; s < int32_t(m_sheets.size()) && sheetIndex < 0; ++s)
        if (TryTakeCells(m_sheets[size_t(s)], cellsWide, cellsHigh, &cell))
            sheetIndex = s;
    if (sheetIndex < 0)
    {
        if (!AddSheetWithinBudget())
            return -1;
        sheetIndex = int32_t(m_sheets.size()) - 1;
        if (!TryTakeCells(m_sheets.back(), cellsWide, cellsHigh, &cell))
            return -1;
    }
    // A slot with a negative sheet is free. Reusing one before growing the array keeps the indices
    // already handed out valid.
    int32_t index = -1;
    for (int32_t i = 0; i < int32_t(m_slots.size()) && index < 0; ++i)
        if (m_slots[size_t(i)].sheet < 0)
            index = i;
    if (index < 0)
    {
        m_slots.emplace_back();
        index = int32_t(m_slots.size()) - 1;
    }
    slCloudImpostorSlot& slot = m_slots[size_t(index)];
    // Drops what the previous user left behind. The camera and quad values are not set in this
    // method, so they must be filled in before RenderSlot and DrawSlot.
    slot = slCloudImpostorSlot();
    const slCloudImpostorSheet& sheet = m_sheets[size_t(sheetIndex)];
    const int32_t column = cell % sheet.cellsPerRow;
    const int32_t row = cell / sheet.cellsPerRow;
    slot.sheet = sheetIndex;
    slot.cell = cell;
    slot.cellsWide = cellsWide;
    slot.cellsHigh = cellsHigh;
    // For cell 19 on an 8 x 8 grid, 2 cells wide and high, column 3 and row 2 give u from 0.375 to
    // 0.625 and v from 0.25 to 0.5.
    slot.uMin = float(column) / float(sheet.cellsPerRow);
    slot.vMin = float(row) / float(sheet.cellRows);
    slot.uMax = float(column + cellsWide) / float(sheet.cellsPerRow);
    slot.vMax = float(row + cellsHigh) / float(sheet.cellRows);
    ++m_slotsInUse;
    return index;
}

// True means only that the index was in range: releasing a slot that is already free succeeds too,
// but does not lower the count again. The texture keeps the old picture.
bool slCloudImpostors::ReleaseSlot(int32_t index)
{
    if (index < 0 || index >= int32_t(m_slots.size()))
        return false;
    slCloudImpostorSlot& slot = m_slots[size_t(index)];
    if (slot.sheet >= 0 && slot.sheet < int32_t(m_sheets.size()))
    {
        slCloudImpostorSheet& sheet = m_sheets[size_t(slot.sheet)];
        const int32_t column = slot.cell % sheet.cellsPerRow;
        const int32_t row = slot.cell / sheet.cellsPerRow;
        for (int32_t y = 0; y < slot.cellsHigh; ++y)
            for (int32_t x = 0; x < slot.cellsWide; ++x)
                sheet.SetUsed((row + y) * sheet.cellsPerRow + column + x, false);
        --m_slotsInUse;
    }
    slot = slCloudImpostorSlot();
    return true;
}

void slCloudImpostors::RenderSlot(int32_t index, const slCloudsSlot& populationSlot)
{
    if (m_viewport == nullptr || index < 0 || index >= int32_t(m_slots.size()))
        return;
    const slCloudImpostorSlot& slot = m_slots[size_t(index)];
    if (slot.sheet < 0 || !populationSlot.cloud)
        return;
    pmViewport_SetColorTargetTexture(m_viewport, 0, m_sheets[size_t(slot.sheet)].texture);
    pmViewport_SetClearColor(m_viewport, 0.0f, 0.0f, 0.0f, 0.0f);
    pmWriteMask_Set(0xF, 0);
    const float w = float(k_sheetSize);
    const float h = float(k_sheetSize);
    // Turns the slot's texture range into pixels: on a sheet 1024 wide, u from 0.375 to 0.625
    // would be x 384 and width 256.
    const pmViewportRect rect = {int32_t(slot.uMin * w), int32_t(slot.vMin * h), int32_t((slot.uMax - slot.uMin) * w),
                                 int32_t((slot.vMax - slot.vMin) * h), 0.0f, 1.0f};
    const pmTargetScissorRect scissor = {rect.x, rect.y, rect.width, rect.height};
    if (pmTarget* target = pmViewport_GetTarget(m_viewport))
    {
        // Viewport rectangle and scissor both confine the drawing to this slot's cells, because
        // the rest of the sheet holds other clouds' pictures.
        pmTarget_SetViewportRect(target, &rect);
        pmTarget_SetScissorRect(target, &scissor);
    }
    pmRasteriserState raster = pmRasteriserState_CullNone;
    raster.scissorEnable = 1;
    pmRasteriserState_Set(&raster);
    maMatrix4x4 camera = {};
    // The rows follow the layout SetView reads: right, up, forward, then the eye position, with 1
    // in the last column of the eye row only.
    const maVector3D rows[4] = {slot.right, slot.up, slot.forward, slot.eye};
    for (int32_t r = 0; r < 4; ++r)
    {
        camera.m[r][0] = rows[r].x;
        camera.m[r][1] = rows[r].y;
        camera.m[r][2] = rows[r].z;
        camera.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    maProjection projection = {0, slot.left, slot.rightExtent, slot.bottom, slot.top, slot.nearDistance,
                               slot.farDistance};
    pmViewport_SetCameraMatrix(m_viewport, camera);
    pmViewport_SetProjection(m_viewport, projection);
    if (pmViewport_BeginRender(m_viewport, pmClear_All, 1.0f, 0) != 0)
        return;
    // The sprite group is chosen before the draw call, inside the begin and end pair.
    slClouds_SetSpriteGroup(populationSlot);
    slClouds_DrawCloud(populationSlot.cloud.Get(), 2);
    pmViewport_EndRender(m_viewport);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    if (pmTarget* target = pmViewport_GetTarget(m_viewport))
    {
        // The full rectangle is put back because the viewport is shared: the clear of a new sheet
        // in AddNewImposterSheet sets no rectangle of its own.
        const pmViewportRect full = {0, 0, k_sheetSize, k_sheetSize, 0.0f, 1.0f};
        const pmTargetScissorRect fullScissor = {0, 0, k_sheetSize, k_sheetSize};
        pmTarget_SetViewportRect(target, &full);
        pmTarget_SetScissorRect(target, &fullScissor);
    }
}

void slCloudImpostors::DrawSlot(int32_t index, bool outline)
{
    if (index < 0 || index >= int32_t(m_slots.size()))
        return;
    const slCloudImpostorSlot& slot = m_slots[size_t(index)];
    if (slot.sheet < 0)
        return;
    const slCloudImpostorSheet& sheet = m_sheets[size_t(slot.sheet)];
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    // Pictures drawn over transparent black carry colour already multiplied by alpha, hence the
    // premultiplied blend. Depth is tested but not written, so nearer things hide the quad while
    // the quad blocks nothing drawn later.
    pmBlendState_Set(&pmBlendState_Premultiplied, 0xFFFFFFFFu);
    pmDepthStencilState_Set(&pmDepthStencilState_TestNoWrite);
    pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(sheet.texture);
    // The picture is read one texel in from each edge, so that filtering does not pick up the
    // neighbouring cells.
    const float du = sheet.inverseWidth;
    const float dv = sheet.inverseHeight;
    const maVector3D r = slPrim_Scale(slot.right, slot.halfWidth);
    const maVector3D u = slPrim_Scale(slot.up, slot.halfHeight);
    if (slot.screenQuad)
    {
        pmVertexDecl_Set(m_quadDecl);
        pmShader_SetCurrent(m_quadShader);
        float* out = static_cast<float*>(pmDrawImmediateVertices_Begin(pmPrimitive_TriangleStrip, 4));
        if (out != nullptr)
        {
            // The corners span -1 to 1 at z of 0 instead of lying in the world. The slot's centre
            // and halfWidth are repeated in each vertex as the third component of m_quadDecl.
            const float corners[4][4] = {{-1, 1, slot.uMin + du, slot.vMin + dv},
                                         {1, 1, slot.uMax - du, slot.vMin + dv},
                                         {-1, -1, slot.uMin + du, slot.vMax - dv},
                                         {1, -1, slot.uMax - du, slot.vMax - dv}};
            for (const auto& c : corners)
            {
                cimpWrite(out, maVector3D(c[0], c[1], 0.0f), c[2], c[3]);
                *out++ = slot.centre.x;
                *out++ = slot.centre.y;
                *out++ = slot.centre.z;
                *out++ = slot.halfWidth;
            }
            pmDrawImmediateVertices_End();
        }
    }
    else
    {
        pmVertexDecl_Set(m_spriteDecl);
        pmShader_SetCurrent(m_spriteShader);
        // In strip order: first the two corners on the minus up side, then the two on the plus
        // side, each pair starting at plus right. The writes below give plus right uMin and minus
        // up vMax, so order and coordinates must be changed together.
        const maVector3D corners[4] = {slPrim_Sub(slPrim_Add(slot.centre, r), u), slPrim_Sub(slPrim_Sub(slot.centre, r), u),
                                       slPrim_Add(slPrim_Add(slot.centre, r), u), slPrim_Add(slPrim_Sub(slot.centre, r), u)};
        float* out = static_cast<float*>(pmDrawImmediateVertices_Begin(pmPrimitive_TriangleStrip, 4));
        if (out != nullptr)
        {
            cimpWrite(out, corners[0], slot.uMin + du, slot.vMax - dv);
            cimpWrite(out, corners[1], slot.uMax - du, slot.vMax - dv);
            cimpWrite(out, corners[2], slot.uMin + du, slot.vMin + dv);
            cimpWrite(out, corners[3], slot.uMax - du, slot.vMin + dv);
            pmDrawImmediateVertices_End();
        }
        if (outline)
        {
            // Walks round the border of the quad. Joining the corners in strip order, 0 1 2 3,
            // would draw a diagonal from 1 to 2.
            const int32_t edges[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
            for (const auto& e : edges)
                slLine(corners[e[0]], corners[e[1]], 0xff00ffu, nullptr, nullptr).Render();
        }
    }
    // The diffuse texture is shared state, so the one found on entry is put back.
    pmCommonShaderSymbols_SetDiffuseTexture(previous);
}

void slCloudImpostors::DrawSheet(int32_t page)
{
    if (m_sheets.empty())
        return;
    const int32_t count = int32_t(m_sheets.size());
    // Wraps any page number, negative ones included, onto a sheet: with 3 sheets, page -1 gives
    // (-1 + 3) % 3 = 2 and page 4 gives 1.
    const slCloudImpostorSheet& sheet = m_sheets[size_t(((page % count) + count) % count)];
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmBlendState_Set(&pmBlendState_Opaque, 0xFFFFFFFFu);
    pmTexture* previous = pmCommonShaderSymbols_SetDiffuseTexture(sheet.texture);
    pmShader* previousShader = pmImmediate2D_GetShader();
    // Mode 1 keeps the current 2D shader; other modes show alpha only, provided that shader was
    // loaded.
    if (s_cimpSettings.sheetViewMode != 1 && m_alphaOnlyShader != nullptr)
        pmImmediate2D_SetShader(m_alphaOnlyShader);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
    if (pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleList, 6))
    {
        // The whole sheet is fitted to a 512 pixel square at the top left, whatever its real size.
        pmImmediate2D_WriteRect(&it->at, 0.0f, 0.0f, 512.0f, 512.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
        pmImmediate2D_End();
    }
    pmImmediate2D_SetShader(previousShader);
    pmCommonShaderSymbols_SetDiffuseTexture(previous);
}
