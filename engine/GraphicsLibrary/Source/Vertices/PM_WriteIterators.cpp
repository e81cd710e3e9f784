#include "PM_WriteIterators.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "PM_VertexPacking.h"
#include "Tracing/CR_Log.h"

// ---------------------------------------------------------------------------
// Indices

void pmWriteII_Initialise(pmWriteII* it, void* memory, uint32_t count, int32_t type)
{
    if (it == nullptr)
    {
        crLog_Fatal("pmWriteII_Initialise() has been called with a NULL write "
                    "index iterator.\n");
        return;
    }
    if (memory == nullptr)
    {
        crLog_Fatal("pmWriteII_Initialise() has been called with a NULL index buffer.\n");
        return;
    }
    if (count == 0)
    {
        crLog_Error("pmWriteII_Initialise() has been called with an index count of "
                    "zero. Assuming an index count of "
                    "1.\n");
        count = 1;
    }
    if (type != pmIndexType_16Bit && type != pmIndexType_32Bit)
    {
        crLog_Error("pmWriteII_Initialise() has been called with an invalid index "
                    "type. Assuming an index type of "
                    "pmIndexType_32Bit.\n");
        type = pmIndexType_32Bit;
    }
    it->at = static_cast<uint8_t*>(memory);
    it->written = 0;
    it->capacity = count;
    it->type = type;
    it->last = 0;
}

void pmWriteII_End(pmWriteII* it)
{
    if (it == nullptr)
    {
        crLog_Error("pmWriteII_End() has been called with a NULL write index "
                    "iterator. Skipping validation.\n");
        return;
    }
    if (it->written < it->capacity)
        crLog_Warning("pmWriteII_End() has detected an index buffer that was "
                      "incompletely written. There remains %d "
                      "indices to write.\n",
                      int32_t(it->capacity - it->written));
}

namespace
{
// Stores one index of the iterator's own width; the caller has checked the
// room.
void WriteIIStore(pmWriteII* it, uint32_t index)
{
    if (it->type == pmIndexType_16Bit)
    {
        const uint16_t value = uint16_t(index);
        std::memcpy(it->at, &value, sizeof(value));
        it->at += sizeof(value);
    }
    else
    {
        std::memcpy(it->at, &index, sizeof(index));
        it->at += sizeof(index);
    }
    ++it->written;
}

// Checks the iterator and diverts a writer whose width the buffer does not have (what names the
// writer: "Index" or "NewPrimitiveIndex"); an index too wide for 16 bits becomes 0. Answers the
// width written, or -1 when nothing may be written.
int32_t WriteIIPrepare(pmWriteII* it, uint32_t* index, int32_t width, const char* what)
{
    const int bits = width == pmIndexType_16Bit ? 16 : 32;
    if (it == nullptr)
    {
        crLog_Fatal("pmWriteII%d_%s() has been called with a NULL write index iterator.\n", bits, what);
        return -1;
    }
    if (it->type != pmIndexType_16Bit && it->type != pmIndexType_32Bit)
    {
        crLog_Fatal("pmWriteII%d_%s() has been called with a write index iterator that has an invalid index type.\n",
                    bits, what);
        return -1;
    }
    if (it->type == width)
        return width;
    const int other = 48 - bits;
    crLog_Warning("pmWriteII%d_%s() has been called to write to a buffer that's not %d-bit. Diverting to "
                  "pmWriteII%d_%s().\n",
                  bits, what, bits, other, what);
    if (other == 16 && *index > 0xFFFFu)
    {
        crLog_Warning("Diverted index %d is outside the range of indices for pmWriteII16_%s(). Passing an index of "
                      "0.\n",
                      int32_t(*index), what);
        *index = 0;
    }
    return it->type;
}

void WriteIIIndex(pmWriteII* it, uint32_t index, int32_t width)
{
    const int32_t written = WriteIIPrepare(it, &index, width, "Index");
    if (written < 0)
        return;
    if (it->written >= it->capacity)
    {
        crLog_Error("pmWriteII%d_Index() has detected a full index buffer being written. Index is discarded. Buffer "
                    "overrun avoided.\n",
                    written == pmIndexType_16Bit ? 16 : 32);
        return;
    }
    WriteIIStore(it, index);
    it->last = index;
}

void WriteIINewPrimitive(pmWriteII* it, uint32_t index, int32_t width)
{
    const int32_t written = WriteIIPrepare(it, &index, width, "NewPrimitiveIndex");
    if (written < 0)
        return;
    if (it->capacity - it->written < 3)
    {
        crLog_Error("pmWriteII%d_NewPrimitiveIndex() cannot write indices to the index buffer as there is insufficient "
                    "room. No write is done.\n",
                    written == pmIndexType_16Bit ? 16 : 32);
        return;
    }
    WriteIIStore(it, it->last);
    WriteIIStore(it, index);
    WriteIIStore(it, index);
}
}  // namespace

void pmWriteII16_Index(pmWriteII* it, uint32_t index)
{
    WriteIIIndex(it, index, pmIndexType_16Bit);
}

void pmWriteII32_Index(pmWriteII* it, uint32_t index)
{
    WriteIIIndex(it, index, pmIndexType_32Bit);
}

void pmWriteII16_NewPrimitiveIndex(pmWriteII* it, uint32_t index)
{
    WriteIINewPrimitive(it, index, pmIndexType_16Bit);
}

void pmWriteII32_NewPrimitiveIndex(pmWriteII* it, uint32_t index)
{
    WriteIINewPrimitive(it, index, pmIndexType_32Bit);
}

// ---------------------------------------------------------------------------
// Smart vertices

namespace
{
enum SmartForm
{
    SmartForm_None,
    SmartForm_Float,
    SmartForm_ShortNormalised,
    SmartForm_UByteNormalised,
    SmartForm_Int,
    SmartForm_Half,
    SmartForm_Short,
    SmartForm_Packed11_11_10,
    SmartForm_UByteColour,
};

struct SmartCell
{
    SmartForm form;
    uint32_t values;  // values stored (a fourth 1 is added for dimension 3 where
                      // the cell says so)
    uint32_t size;
    uint32_t width;  // swap element width
};

SmartCell SmartCellOf(const pmVertexComponent& c, int32_t platform)
{
    const uint32_t q = c.quality;
    const uint32_t r = c.rangeType;
    const uint32_t d = c.dimension;
    if (q > 3 || r > 3 || d < 1 || d > 4)
        return {SmartForm_None, 0, 0, 1};
    if (d == 1 || q == 0 || (q == 1 && r == 0))
        return {SmartForm_Float, d, 4 * d, 4};
    const uint32_t padded = d == 2 ? 2 : 4;
    switch (r)
    {
    case 0: return {SmartForm_Half, padded, 2 * padded, 2};
    case 1:
        if (q >= 2 && d == 3 && platform != 0)
            return {SmartForm_Packed11_11_10, 3, 4, 4};
        return {SmartForm_ShortNormalised, padded, 2 * padded, 2};
    case 2: return {SmartForm_UByteNormalised, 4, 4, 1};
    default:
        if (q == 1)
            return platform == 1 ? SmartCell{SmartForm_Short, padded, 2 * padded, 2}
                                 : SmartCell{SmartForm_Int, d, 4 * d, 4};
        if (q == 2)
            return {SmartForm_Short, padded, 2 * padded, 2};
        return {SmartForm_UByteColour, 4, 4, 1};
    }
}

void SmartStore(const SmartCell& cell, const pmVertexComponent& c, const float* in, uint8_t* out)
{
    const float x = in[0], y = in[1], z = in[2], w = in[3];
    // Dimension 3 completes four-value forms with 1.
    const float fourth = c.dimension == 3 ? 1.0f : w;
    switch (cell.form)
    {
    case SmartForm_Float: std::memcpy(out, in, cell.size); break;
    case SmartForm_Half:
        if (cell.values == 2)
        {
            const uint32_t word = pmHalf2_FromFloats(x, y);
            std::memcpy(out, &word, 4);
        }
        else
        {
            uint32_t words[2];
            pmHalf4_FromFloats(x, y, z, fourth, words);
            std::memcpy(out, words, 8);
        }
        break;
    case SmartForm_ShortNormalised:
        if (cell.values == 2)
        {
            const uint32_t word = pmShortNormalised2_FromFloats(x, y);
            std::memcpy(out, &word, 4);
        }
        else
        {
            uint32_t words[2];
            pmShortNormalised4_FromFloats(x, y, z, fourth, words);
            std::memcpy(out, words, 8);
        }
        break;
    case SmartForm_Packed11_11_10:
    {
        const uint32_t word = pmPacked11_11_10_FromFloats(x, y, z);
        std::memcpy(out, &word, 4);
        break;
    }
    case SmartForm_UByteNormalised:
    {
        // Dimensions 2 and 3 put the constant 1 in the lowest byte.
        const uint32_t word = c.dimension == 2   ? pmUByteNormalised_FromFloats(1.0f, x, y, 0.0f)
                              : c.dimension == 3 ? pmUByteNormalised_FromFloats(1.0f, x, y, z)
                                                 : pmUByteNormalised_FromFloats(x, y, z, w);
        std::memcpy(out, &word, 4);
        break;
    }
    case SmartForm_Int:
    {
        int32_t ints[4];
        pmInt_FromFloats(in, int32_t(cell.values), ints);
        std::memcpy(out, ints, cell.size);
        break;
    }
    case SmartForm_Short:
    {
        const float values[4] = {x, y, z, fourth};
        uint16_t shorts[4];
        pmShort_FromFloats(values, int32_t(cell.values), shorts);
        std::memcpy(out, shorts, cell.size);
        break;
    }
    case SmartForm_UByteColour:
    {
        const uint32_t word = c.dimension == 2 ? pmUByteNormalised_FromColorFloats(x, y, 0.0f, 1.0f)
                                               : pmUByteNormalised_FromColorFloats(x, y, z, fourth);
        std::memcpy(out, &word, 4);
        break;
    }
    case SmartForm_None: break;
    }
}
}  // namespace

void pmSmartWriteVI_Initialise(pmSmartWriteVI* it, const pmVertexComponent* components, int32_t count, void* memory,
                               uint32_t, int32_t platform)
{
    if (it == nullptr)
    {
        crLog_Error("pmSmartWriteVI_Initialise() has been passed a NULL "
                    "writeVertexIterator parameter. Aborting "
                    "function.\n");
        return;
    }
    if (components == nullptr)
    {
        crLog_Error("pmSmartWriteVI_Initialise() has been passed a NULL "
                    "vertexComponentArray parameter. Aborting "
                    "function.\n");
        return;
    }
    if (count <= 0)
    {
        crLog_Error("pmSmartWriteVI_Initialise() has been passed a componentCount "
                    "of %d, when it requires a value "
                    "greater-than zero. Aborting function.\n",
                    count);
        return;
    }
    it->components = components;
    it->count = count;
    it->at = static_cast<uint8_t*>(memory);
    it->component = 0;
    it->platform = platform;
}

void pmSmartWriteVI_WriteFloats(pmSmartWriteVI* it, const float* values)
{
    if (it == nullptr)
    {
        crLog_Error("pmSmartWriteVI_WriteFloats() has been passed a NULL "
                    "writeVertexIterator parameter. Aborting "
                    "function.\n");
        return;
    }
    const pmVertexComponent& c = it->components[it->component];
    const SmartCell cell = SmartCellOf(c, it->platform);
    float in[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(in, values, sizeof(float) * (c.dimension >= 1 && c.dimension <= 4 ? c.dimension : 0));
    SmartStore(cell, c, in, it->at);
    it->at += cell.size;
    it->component = it->component + 1 < it->count ? it->component + 1 : 0;
}

void pmSmartWriteVI_Write1(pmSmartWriteVI* it, float x)
{
    const float values[4] = {x, 0.0f, 0.0f, 0.0f};
    pmSmartWriteVI_WriteFloats(it, values);
}

void pmSmartWriteVI_Write2(pmSmartWriteVI* it, float x, float y)
{
    const float values[4] = {x, y, 0.0f, 0.0f};
    pmSmartWriteVI_WriteFloats(it, values);
}

void pmSmartWriteVI_Write3(pmSmartWriteVI* it, float x, float y, float z)
{
    const float values[4] = {x, y, z, 0.0f};
    pmSmartWriteVI_WriteFloats(it, values);
}

void pmSmartWriteVI_Write4(pmSmartWriteVI* it, float x, float y, float z, float w)
{
    const float values[4] = {x, y, z, w};
    pmSmartWriteVI_WriteFloats(it, values);
}

void pmSmartWriteVI_PostWrite(pmSmartWriteVI* it)
{
    if (it == nullptr)
    {
        crLog_Error("pmSmartWriteVI_PostWrite() has been passed a NULL "
                    "writeVertexIterator parameter. Aborting "
                    "function.\n");
        return;
    }
    it->component = it->component + 1 < it->count ? it->component + 1 : 0;
}

void pmSmartWriteVI_End(pmSmartWriteVI* it)
{
    if (it == nullptr)
        crLog_Error("pmSmartWriteVI_End() has been passed a NULL "
                    "writeVertexIterator parameter. Aborting function.\n");
}

uint32_t pmSmartWriteVI_GetStride(const pmVertexComponent* components, int32_t count, int32_t platform)
{
    uint32_t stride = 0;
    for (int32_t i = 0; components != nullptr && i < count; ++i)
        stride += SmartCellOf(components[i], platform).size;
    return stride;
}

int32_t pmSmartWriteVI_BuildSwapLayout(const pmVertexComponent* components, int32_t count, int32_t platform,
                                       pmSwapRun* runs, int32_t maxRuns)
{
    int32_t used = 0;
    auto add = [&](uint32_t width, uint32_t elements) {
        const bool swap = width != 1;
        if (used > 0 && used <= maxRuns && runs[used - 1].width == width && runs[used - 1].swap == swap)
        {
            runs[used - 1].count += elements;
            return;
        }
        if (used < maxRuns)
            runs[used] = {width, elements, swap};
        ++used;
    };
    for (int32_t i = 0; components != nullptr && i < count; ++i)
    {
        const SmartCell cell = SmartCellOf(components[i], platform);
        if (cell.size == 0)
            continue;
        const uint32_t d = components[i].dimension;
        const uint32_t elements = d * cell.width > cell.size ? 1 : d;
        add(cell.width, elements);
        if (cell.size > elements * cell.width)
            add(cell.size - elements * cell.width, 1);
    }
    return used;
}

// ---------------------------------------------------------------------------
// 2-D

namespace
{
void Write2DVertex(uint8_t** at, float x, float y, uint32_t colour, float u, float v)
{
    const uint32_t stored = pmImmediate2D_GetStoredColour(colour);
    uint8_t* p = *at;
    std::memcpy(p, &x, 4);
    std::memcpy(p + 4, &y, 4);
    std::memcpy(p + 8, &stored, 4);
    std::memcpy(p + 12, &u, 4);
    std::memcpy(p + 16, &v, 4);
    *at = p + 20;
}
}  // namespace

uint32_t pmImmediate2D_GetStoredColour(uint32_t colour)
{
    return __builtin_bswap32(colour);
}

void pmImmediate2D_WriteLine(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour0, uint32_t colour1,
                             float u0, float v0, float u1, float v1)
{
    Write2DVertex(at, x0, y0, colour0, u0, v0);
    Write2DVertex(at, x1, y1, colour1, u1, v1);
}

void pmImmediate2D_WriteQuad(uint8_t** at, float x, float y, float width, float height, uint32_t colour0,
                             uint32_t colour1, uint32_t colour2, uint32_t colour3, float u0, float v0, float u1,
                             float v1, float u2, float v2, float u3, float v3)
{
    const float xs[4] = {x, x + width, x, x + width};
    const float ys[4] = {y, y, y + height, y + height};
    const uint32_t colours[4] = {colour0, colour1, colour2, colour3};
    const float us[4] = {u0, u1, u2, u3};
    const float vs[4] = {v0, v1, v2, v3};
    for (int corner : {0, 2, 3, 0, 3, 1})
        Write2DVertex(at, xs[corner], ys[corner], colours[corner], us[corner], vs[corner]);
}

void pmImmediate2D_WriteRect(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour, float u0, float v0,
                             float u1, float v1)
{
    pmImmediate2D_WriteQuad(at, x0, y0, x1 - x0, y1 - y0, colour, colour, colour, colour, u0, v0, u1, v0, u0, v1, u1,
                            v1);
}

void pmImmediate2D_WriteRotatedRect(uint8_t** at, float x0, float y0, float x1, float y1, uint32_t colour, float u0,
                                    float v0, float u1, float v1, float angle)
{
    const float hx = (x1 - x0) * 0.5f;
    const float hy = (y1 - y0) * 0.5f;
    const float cx = x0 + hx;
    const float cy = y0 + hy;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Top-left, top-right, bottom-left, bottom-right.
    const float dx[4] = {-hx, hx, -hx, hx};
    const float dy[4] = {-hy, -hy, hy, hy};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    for (int corner : {0, 2, 3, 0, 3, 1})
        Write2DVertex(at, cx + c * dx[corner] - s * dy[corner], cy + s * dx[corner] + c * dy[corner], colour,
                      us[corner], vs[corner]);
}
