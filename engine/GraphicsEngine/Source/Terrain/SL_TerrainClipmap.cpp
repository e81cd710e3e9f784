/*
 * Tracks which part of the world each level of a clipmap texture stack covers and passes that to
 * the shaders. Each level has two rectangles: current, where the level should be, and inTexture,
 * what its texture was last filled with. The controller moves the current ones with the view;
 * AddValidatedRegion then copies current to inTexture, RecordUpdate notes how the fill was done,
 * and UpdateBounds refreshes the coverage that IsCovered tests. Shader constants are taken from
 * inTexture, so a moved level goes on drawing its old contents until it is refilled. A device
 * reset empties the validated regions of every controller in a shared table.
 */
#include "SL_TerrainClipmap.h"

#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Minimum u, v then maximum u, v, deliberately inverted: any region within 0..1 that is merged in
// replaces all four values.
const float s_slClipmapEmptyRegion[4] = {2.0f, 2.0f, -1.0f, -1.0f};

// The live controllers: one reset callback serves them all, so that removing one controller's
// registration never takes another's.
constexpr int32_t s_slClipmapMaxControllers = 16;
slClipmapController* s_slClipmapControllers[s_slClipmapMaxControllers] = {};

void slClipmap_OnDeviceReset(pmRenderControl*, uint32_t, uint32_t, void*)
{
    for (slClipmapController* controller : s_slClipmapControllers)
        if (controller != nullptr)
            controller->OnDeviceReset();
}

// The symbol is the stack's name followed by the suffix, so stacks with equal names share their
// symbols. A name too long for the buffer is cut short.
pmShaderSymbolId slClipmap_Symbol(const char* stack, const char* suffix)
{
    char name[pmShaderSymbol_NameLength];
    std::snprintf(name, sizeof(name), "%s%s", stack, suffix);
    return pmShaderSymbols_GetId(name);
}

float slClipmap_Reciprocal(int32_t size)
{
    // A level never written has size 0: its region stays 0 rather than infinite.
    return size != 0 ? 1.0f / float(size) : 0.0f;
}

// The edges are derived from the centre and half sizes, so this must follow every change to
// either.
void slClipmap_Recompute(slClipmapRect& rect)
{
    rect.minX = rect.centreX - rect.halfX;
    rect.minZ = rect.centreZ - rect.halfZ;
    rect.maxX = rect.centreX + rect.halfX;
    rect.maxZ = rect.centreZ + rect.halfZ;
}

maMatrix4x4 slClipmap_Matrix(const float rows[4][4])
{
    maMatrix4x4 matrix;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            matrix.m[r][c] = rows[r][c];
    return matrix;
}
}  // namespace

// The border is three texels as a fraction of the texture, or 0 when no resolution is given.
// m_oneMinusBorder reads m_border, and members are initialised in the order the class declares
// them, so m_border has to be declared first.
SlClipmapStack::SlClipmapStack(const slClipmapStackDesc& desc)
    : m_maximumSize(desc.maximumSize),
      m_border(desc.resolution != 0 ? 3.0f / float(desc.resolution) : 0.0f),
      m_oneMinusBorder(1.0f - m_border)
{
    std::snprintf(m_name, sizeof(m_name), "%s", desc.name != nullptr ? desc.name : "");
    for (int32_t i = 0; i < LevelCount; ++i)
    {
        char suffix[16];
        std::snprintf(suffix, sizeof(suffix), "Texture%d", int(i));
        m_textureSymbols[i] = slClipmap_Symbol(m_name, suffix);
    }
    m_regionsSymbol = slClipmap_Symbol(m_name, "Regions");
    m_validatedSymbol = slClipmap_Symbol(m_name, "ValidatedRegions");
    m_toroidalSymbol = slClipmap_Symbol(m_name, "ToroidalTexOffsets");
    for (int32_t i = 0; i < LevelCount; ++i)
    {
        // Level 3 spans the maximum size and each level below it half of the next. With a maximum
        // of 2048, level 0 has side 256; centred on 256, it runs from 128 to 384.
        const int32_t side = m_maximumSize >> (3 - i);
        SetCentre(i, side, side);
        SetSize(i, side, side);
        std::memcpy(m_validated[i], s_slClipmapEmptyRegion, sizeof(s_slClipmapEmptyRegion));
    }
}

// The stack owns its textures, and setting null destroys what each slot holds.
SlClipmapStack::~SlClipmapStack()
{
    for (int32_t i = 0; i < LevelCount; ++i)
        SetTexture(i, nullptr);
}

// The false answer matters if the log call returns: setters then do nothing, and the getters that
// answer a reference or an array fall back to level 0.
bool SlClipmapStack::CheckLevel(int32_t level) const
{
    if (level >= 0 && level < LevelCount)
        return true;
    crLog_Fatal("Array index %d is out of bounds (max %d)", int(level), int(LevelCount));
    return false;
}

void SlClipmapStack::SetCentre(int32_t level, int32_t x, int32_t z)
{
    if (!CheckLevel(level))
        return;
    slClipmapRect& rect = m_levels[level].current;
    rect.centreX = x;
    rect.centreZ = z;
    slClipmap_Recompute(rect);
}

void SlClipmapStack::SetSize(int32_t level, int32_t width, int32_t height)
{
    if (!CheckLevel(level))
        return;
    slClipmapRect& rect = m_levels[level].current;
    rect.halfX = width / 2;
    rect.halfZ = height / 2;
    // The size is rebuilt from the halves so that it always equals maximum less minimum. An odd
    // width loses one: 257 gives halves of 128 and a size of 256.
    rect.sizeX = rect.halfX * 2;
    rect.sizeZ = rect.halfZ * 2;
    slClipmap_Recompute(rect);
}

void SlClipmapStack::ResetValidatedRegion(int32_t level)
{
    if (!CheckLevel(level))
        return;
    std::memcpy(m_validated[level], s_slClipmapEmptyRegion, sizeof(s_slClipmapEmptyRegion));
}

// Call this once the texture holds the level's current rectangle, before RecordUpdate and
// UpdateBounds, which both read the inTexture copy made here.
void SlClipmapStack::AddValidatedRegion(int32_t level, float minU, float minV, float maxU, float maxV)
{
    if (!CheckLevel(level))
        return;
    m_levels[level].inTexture = m_levels[level].current;
    float* region = m_validated[level];
    // Grows the region, then keeps it inside the border. With a border of 0.01, adding 0..1 to an
    // empty region gives 0.01..0.99, which keeps the outermost texels out of the validated area.
    region[0] = std::max(m_border, std::min(region[0], minU));
    region[1] = std::max(m_border, std::min(region[1], minV));
    region[2] = std::min(m_oneMinusBorder, std::max(region[2], maxU));
    region[3] = std::min(m_oneMinusBorder, std::max(region[3], maxV));
}

// Takes the smallest rectangle around all levels' inTexture rectangles. TouchesCoverage reads only
// this stored result, so it is out of date until this runs after a fill.
void SlClipmapStack::UpdateBounds()
{
    int32_t bounds[4] = {m_levels[0].inTexture.minX, m_levels[0].inTexture.minZ, m_levels[0].inTexture.maxX,
                         m_levels[0].inTexture.maxZ};
    for (int32_t i = 1; i < LevelCount; ++i)
    {
        const slClipmapRect& rect = m_levels[i].inTexture;
        bounds[0] = std::min(bounds[0], rect.minX);
        bounds[1] = std::min(bounds[1], rect.minZ);
        bounds[2] = std::max(bounds[2], rect.maxX);
        bounds[3] = std::max(bounds[3], rect.maxZ);
    }
    std::memcpy(m_coverage, bounds, sizeof(bounds));
}

void SlClipmapStack::RecordUpdate(int32_t level, bool incremental, float moveU, float moveV, int32_t wrapCase,
                                  int32_t moveX, int32_t moveZ)
{
    if (!CheckLevel(level))
        return;
    slClipmapLevel& record = m_levels[level];
    // An incremental update leaves the anchor rectangle alone, as its offsets build on the last
    // full one. A full update takes a new anchor and clears the offsets, with -1 standing for no
    // wrap case.
    if (incremental)
    {
        record.toroidalU = moveU;
        record.toroidalV = moveV;
        record.wrapCase = wrapCase;
        record.lastMoveX = moveX;
        record.lastMoveZ = moveZ;
        return;
    }
    record.anchorMinX = record.inTexture.minX;
    record.anchorMinZ = record.inTexture.minZ;
    record.anchorMaxX = record.inTexture.maxX;
    record.anchorMaxZ = record.inTexture.maxZ;
    record.wrapCase = -1;
    record.toroidalU = 0.0f;
    record.toroidalV = 0.0f;
    record.lastMoveX = 0;
    record.lastMoveZ = 0;
}

// Sets the constants whether or not the rectangle overlaps a level; the answer only reports the
// overlap.
bool SlClipmapStack::SetShaderConstants(float x, float z, float width, float height)
{
    const float halfW = width * 0.5f, halfH = height * 0.5f;
    const float centreX = x + halfW, centreZ = z + halfH;
    bool overlaps = false;
    float rows[LevelCount][4];
    for (int32_t i = 0; i < LevelCount; ++i)
    {
        const slClipmapLevel& record = m_levels[i];
        const slClipmapRect& rect = record.inTexture;
        const float invX = slClipmap_Reciprocal(rect.sizeX), invZ = slClipmap_Reciprocal(rect.sizeZ);
        m_regions[i][0] = float(rect.minX);
        m_regions[i][1] = float(rect.minZ);
        m_regions[i][2] = invX;
        m_regions[i][3] = invZ;
        m_toroidal[i][0] = record.toroidalU;
        m_toroidal[i][1] = record.toroidalV;
        m_toroidal[i][2] = 0.0f;
        m_toroidal[i][3] = 0.0f;
        // The minimum is scaled in advance, so x * invX less this value runs from 0 to 1 across
        // the level. With minX 128 and size 256 it is 0.5, and x = 384 gives 1.5 - 0.5 = 1.
        // m_regions keeps the unscaled minimum instead.
        rows[i][0] = float(rect.minX) * invX;
        rows[i][1] = float(rect.minZ) * invZ;
        rows[i][2] = invX;
        rows[i][3] = invZ;
        // Two rectangles meet when their centres are no further apart on each axis than the sum of
        // their half sizes. Touching edges count.
        const float dx = centreX - float(rect.centreX), dz = centreZ - float(rect.centreZ);
        if ((dx < 0 ? -dx : dx) <= halfW + float(rect.halfX) && (dz < 0 ? -dz : dz) <= halfH + float(rect.halfZ))
            overlaps = true;
    }
    for (int32_t i = 0; i < LevelCount; ++i)
        pmShaderSymbolId_SetTextureWithSampler(m_textureSymbols[i], m_textures[i], &pmSamplerState_LinearWrap);
    pmShaderSymbolId_SetMatrix(m_regionsSymbol, slClipmap_Matrix(rows));
    pmShaderSymbolId_SetMatrix(m_validatedSymbol, slClipmap_Matrix(m_validated));
    pmShaderSymbolId_SetMatrix(m_toroidalSymbol, slClipmap_Matrix(m_toroidal));
    return overlaps;
}

// Both ends are inclusive, so a rectangle that merely touches the coverage passes. A hit may still
// lie in a gap between levels, which SetShaderConstants tests level by level.
bool SlClipmapStack::TouchesCoverage(int32_t x0, int32_t z0, int32_t x1, int32_t z1) const
{
    return x1 >= m_coverage[0] && x0 <= m_coverage[2] && z1 >= m_coverage[1] && z0 <= m_coverage[3];
}

const slClipmapLevel& SlClipmapStack::GetLevel(int32_t level) const
{
    return m_levels[CheckLevel(level) ? level : 0];
}

const float* SlClipmapStack::GetValidatedRegion(int32_t level) const
{
    return m_validated[CheckLevel(level) ? level : 0];
}

const float* SlClipmapStack::GetRegion(int32_t level) const
{
    return m_regions[CheckLevel(level) ? level : 0];
}

const float* SlClipmapStack::GetToroidalOffset(int32_t level) const
{
    return m_toroidal[CheckLevel(level) ? level : 0];
}

// Takes ownership of the texture in every case, even when the level is out of range.
void SlClipmapStack::SetTexture(int32_t level, pmTexture* texture)
{
    if (!CheckLevel(level))
    {
        // Owned from here on: not kept, so dropped.
        if (texture != nullptr)
            pmTexture_Destroy(texture);
        return;
    }
    pmTexture*& slot = m_textures[level];
    // Setting the same texture again must stop here, or it would be destroyed and then kept.
    if (slot == texture)
        return;
    if (slot != nullptr)
        pmTexture_Destroy(slot);
    slot = texture;
}

pmTexture* SlClipmapStack::GetTexture(int32_t level) const
{
    return CheckLevel(level) ? m_textures[level] : nullptr;
}

// ---------------------------------------------------------------------------
slClipmapController::slClipmapController(const slClipmapStackDesc* descs, int32_t count)
    : m_count(descs != nullptr && count > 0 ? count : 0), m_stacks(new SlClipmapStack*[m_count > 0 ? m_count : 1])
{
    // The descriptions are read only during construction, and each stack copies its name, so the
    // caller need not keep them.
    for (int32_t i = 0; i < m_count; ++i)
        m_stacks[i] = new SlClipmapStack(descs[i]);
    bool registered = false;
    for (slClipmapController*& slot : s_slClipmapControllers)
        if (slot == nullptr)
        {
            slot = this;
            registered = true;
            break;
        }
    if (!registered)
        crLog_Error("slClipmapController: more than %d controllers; a device reset will not clear this one",
                    int(s_slClipmapMaxControllers));
    // Exactly one registration of the shared callback, even after the table was cleared.
    pmRenderControl_RemoveDeviceResetCallback(slClipmap_OnDeviceReset);
    pmRenderControl_AddDeviceResetCallback(slClipmap_OnDeviceReset, nullptr);
}

// The slot is cleared before the stacks are deleted, so the reset callback cannot reach a
// controller that is being torn down.
slClipmapController::~slClipmapController()
{
    bool anyLeft = false;
    for (slClipmapController*& slot : s_slClipmapControllers)
    {
        if (slot == this)
            slot = nullptr;
        else if (slot != nullptr)
            anyLeft = true;
    }
    // The callback is shared, so it is removed only with the last controller in the table.
    if (!anyLeft)
        pmRenderControl_RemoveDeviceResetCallback(slClipmap_OnDeviceReset);
    for (int32_t i = 0; i < m_count; ++i)
        delete m_stacks[i];
    delete[] m_stacks;
}

// Pushes each level ahead along the view direction in proportion to its size. The offsets add up
// from level to level: from x = 1000 with scale 0.5, direction x 1 and sizes 256 and 512, the
// centres are 1128 and then 1384. Only the current rectangles move.
void slClipmapController::UpdateCentres(const maVector3D& point, const maVector3D& direction, float scale)
{
    for (int32_t s = 0; s < m_count; ++s)
    {
        SlClipmapStack* stack = m_stacks[s];
        int32_t c = int32_t(point.x), d = int32_t(point.z);
        for (int32_t j = 0; j < SlClipmapStack::LevelCount; ++j)
        {
            const slClipmapRect& rect = stack->GetLevel(j).current;
            c += int32_t(scale * direction.x * float(rect.sizeX));
            d += int32_t(scale * direction.z * float(rect.sizeZ));
            stack->SetCentre(j, c, d);
        }
    }
}

// More than a query: once any stack's coverage is touched, this sets the shader constants of all
// stacks for the rectangle. When it stops at the first test, the constants stay as they were.
bool slClipmapController::IsCovered(float x, float z, float width, float height)
{
    const int32_t x0 = int32_t(x), z0 = int32_t(z), x1 = int32_t(x + width), z1 = int32_t(z + height);
    bool touches = false;
    for (int32_t s = 0; s < m_count && !touches; ++s)
        touches = m_stacks[s]->TouchesCoverage(x0, z0, x1, z1);
    if (!touches)
        return false;
    bool covered = false;
    for (int32_t s = 0; s < m_count; ++s)
        covered = m_stacks[s]->SetShaderConstants(x, z, width, height) || covered;
    return covered;
}

void slClipmapController::OnDeviceReset()
{
    // Only the validated regions are emptied. Rectangles, textures and toroidal offsets stay, and
    // the regions fill again through AddValidatedRegion.
    for (int32_t s = 0; s < m_count; ++s)
        for (int32_t level = 0; level < SlClipmapStack::LevelCount; ++level)
            m_stacks[s]->ResetValidatedRegion(level);
}
