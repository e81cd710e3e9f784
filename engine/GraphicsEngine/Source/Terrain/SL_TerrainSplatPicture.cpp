/*
 * Rasterizes a tile's indexed triangles into a float RGBA picture, and shrinks such pictures or
 * packs them into 32-bit words. slSplatData_DrawPicture checks the data, unpacks three vertices
 * per triangle and hands them to slPicture_DrawTriangle, which tests texel centres with edge
 * functions, samples the volume at each centre inside and blends the result into the picture.
 * Triangles are blended in index order, so that order is part of the result. The helpers keep no
 * state between calls; what builds up is the caller's vector.
 */
#include "SL_TerrainSplatPicture.h"
#include "SL_TerrainSplatData.h"

#include "PM_VertexPacking.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// One corner unpacked from either vertex format. The position is double so that the products in
// the edge functions lose less to rounding.
struct slPictureVertex
{
    double x, y;
    float colour[4];
    float uvw[3];
};

bool slPicture_ReadVertex(const slSplatData& data, uint32_t index, slPictureVertex* out)
{
    // Index values come straight from the data, so each is checked before it becomes an offset; on
    // false, out is left untouched.
    if (index >= data.GetVertexCount())
        return false;
    const uint8_t* p = data.GetVertexData() + size_t(index) * data.GetVertexStride();
    uint32_t colour = 0;
    float values[5];
    if (data.vertexType == 1)
    {
        slSplatVertex vertex;
        // Copied out rather than cast, since p is a byte address with no promised alignment.
        std::memcpy(&vertex, p, sizeof(vertex));
        const float read[5] = {vertex.x, vertex.y, vertex.u, vertex.v, vertex.w};
        std::copy(read, read + 5, values);
        colour = vertex.colour;
    }
    else
    {
        slSplatPackedVertex vertex;
        std::memcpy(&vertex, p, sizeof(vertex));
        const uint16_t halves[5] = {vertex.x, vertex.y, vertex.u, vertex.v, vertex.w};
        for (int i = 0; i < 5; ++i)
            values[i] = pmFloat_FromHalf(halves[i]);
        colour = vertex.colour;
    }
    out->x = values[0];
    out->y = values[1];
    // 0xAABBGGRR, as the vertex colour attribute reads it.
    for (int c = 0; c < 4; ++c)
        out->colour[c] = float((colour >> (8 * c)) & 0xFFu) / 255.0f;
    std::copy(values + 2, values + 5, out->uvw);
    return true;
}

int64_t slPicture_Wrap(int64_t i, int64_t n)
{
    // The % of C++ takes the sign of i: -1 % 4 is -1, which becomes 3, while 5 % 4 is 1 already.
    const int64_t r = i % n;
    return r < 0 ? r + n : r;
}

// The volume sampled as a linear, wrapping sampler does (one level): bilinear in the layer,
// linear between layers.
void slPicture_Sample(const slSplatVolume& volume, const float uvw[3], float out[4])
{
    // Texel centres lie at half steps, hence the -0.5. With width 4, u = 0 gives x = -0.5, so fx =
    // -1 and tx = 0.5: texel 3 (wrapped from -1) and texel 0 count half each.
    const double x = double(uvw[0]) * volume.width - 0.5, y = double(uvw[1]) * volume.height - 0.5;
    const double z = double(uvw[2]) * volume.depth - 0.5;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const double tx = x - fx, ty = y - fy, tz = z - fz;
    std::fill(out, out + 4, 0.0f);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i)
            {
                const double weight = (i ? tx : 1.0 - tx) * (j ? ty : 1.0 - ty) * (k ? tz : 1.0 - tz);
                if (weight == 0.0)
                    continue;
                const int64_t ix = slPicture_Wrap(int64_t(fx) + i, volume.width);
                const int64_t iy = slPicture_Wrap(int64_t(fy) + j, volume.height);
                const int64_t iz = slPicture_Wrap(int64_t(fz) + k, volume.depth);
                const uint32_t texel = volume.argb[(size_t(iz) * volume.height + size_t(iy)) * volume.width + size_t(ix)];
                // 0xAARRGGBB to r, g, b, a.
                const uint32_t shifts[4] = {16, 8, 0, 24};
                for (int c = 0; c < 4; ++c)
                    out[c] += float(weight * double((texel >> shifts[c]) & 0xFFu) / 255.0);
            }
}

// The edge function of a to b at p, worked out from the edge's lower end (by x, then y) so that
// two triangles sharing the edge get exactly opposite values.
double slPicture_Edge(const slPictureVertex& a, const slPictureVertex& b, double px, double py)
{
    const bool aFirst = a.x < b.x || (a.x == b.x && a.y <= b.y);
    const slPictureVertex& s = aFirst ? a : b;
    const slPictureVertex& e = aFirst ? b : a;
    // The cross product is positive when p lies on one fixed side of s to e. Both callers of a
    // shared edge compute it from the same s and e, so the rounding is identical and only the sign
    // differs.
    const double value = (e.x - s.x) * (py - s.y) - (e.y - s.y) * (px - s.x);
    return aFirst ? value : -value;
}

// A texel centre on an edge belongs to the triangle for which the edge runs this way, so the
// other triangle of the edge (running it the opposite way) leaves it.
bool slPicture_OwnsEdge(const slPictureVertex& a, const slPictureVertex& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Reversing an edge negates dx and dy, so for an edge of nonzero length exactly one of its two
    // directions passes. Dropping the dy == 0 case would leave centres on a shared horizontal edge
    // to neither triangle.
    return dy > 0.0 || (dy == 0.0 && dx < 0.0);
}

void slPicture_DrawTriangle(const slPictureVertex* corners[3], int32_t channel, const slSplatVolume& volume,
                            uint32_t side, float* picture)
{
    const slPictureVertex* v[3] = {corners[0], corners[1], corners[2]};
    // Twice the signed area. Its sign tells the winding, and it later divides the edge values into
    // weights, so a zero area must leave here.
    double area = slPicture_Edge(*v[0], *v[1], v[2]->x, v[2]->y);
    if (area == 0.0)
        return;
    if (area < 0.0)
    {
        // Whole corners are swapped, so colours and uvw stay with their positions, and from here
        // on inside means positive for either winding.
        std::swap(v[1], v[2]);
        area = -area;
    }
    const double n = double(side);
    const double minX = std::min({v[0]->x, v[1]->x, v[2]->x}), maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
    const double minY = std::min({v[0]->y, v[1]->y, v[2]->y}), maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
    // Centre i lies at (i + 0.5) / n, so i = x * n - 0.5. The range is rounded outwards and the
    // edge test decides: with side 4 and x from 0.25 to 0.75 it runs from 0 to 3, and only centres
    // 1 and 2 are inside. Parts beyond the tile are cut off by the clamps.
    const int64_t i0 = std::max<int64_t>(0, int64_t(std::floor(minX * n - 0.5)));
    const int64_t i1 = std::min<int64_t>(int64_t(side) - 1, int64_t(std::ceil(maxX * n - 0.5)));
    const int64_t j0 = std::max<int64_t>(0, int64_t(std::floor(minY * n - 0.5)));
    const int64_t j1 = std::min<int64_t>(int64_t(side) - 1, int64_t(std::ceil(maxY * n - 0.5)));
    // Edge k runs from corner k + 1 to corner k + 2 and weighs corner k.
    bool owns[3];
    for (int k = 0; k < 3; ++k)
        owns[k] = slPicture_OwnsEdge(*v[(k + 1) % 3], *v[(k + 2) % 3]);
    for (int64_t j = j0; j <= j1; ++j)
        for (int64_t i = i0; i <= i1; ++i)
        {
            const double px = (double(i) + 0.5) / n, py = (double(j) + 0.5) / n;
            double weights[3];
            bool inside = true;
            // The loop stops at the first failed edge, so weights is filled completely only when
            // inside is still true.
            for (int k = 0; k < 3 && inside; ++k)
            {
                weights[k] = slPicture_Edge(*v[(k + 1) % 3], *v[(k + 2) % 3], px, py);
                inside = weights[k] > 0.0 || (weights[k] == 0.0 && owns[k]);
            }
            if (!inside)
                continue;
            float colour[4] = {}, uvw[3] = {};
            for (int k = 0; k < 3; ++k)
            {
                // The three edge values add up to area, apart from rounding, so these weights add
                // up to 1.
                const float w = float(weights[k] / area);
                for (int c = 0; c < 4; ++c)
                    colour[c] += w * v[k]->colour[c];
                for (int c = 0; c < 3; ++c)
                    uvw[c] += w * v[k]->uvw[c];
            }
            float texel[4];
            slPicture_Sample(volume, uvw, texel);
            float source[4];
            if (channel == 1)
            {
                std::copy(texel, texel + 3, source);
                source[3] = texel[3] * colour[3];
            }
            else
                for (int c = 0; c < 4; ++c)
                    source[c] = colour[c] * texel[c];
            // Rounding in the interpolation can push alpha just past 1, which would make the
            // factor for the target negative.
            source[3] = std::clamp(source[3], 0.0f, 1.0f);
            float* target = picture + (size_t(j) * side + size_t(i)) * 4;
            // Alpha goes through the same blend: a source alpha of 0.5 over an empty texel leaves
            // 0.25, not 0.5.
            for (int c = 0; c < 4; ++c)
                target[c] = source[c] * source[3] + target[c] * (1.0f - source[3]);
        }
}
}  // namespace

bool slSplatData_DrawPicture(const slSplatData& data, int32_t channel, const slSplatVolume& volume, uint32_t side,
                             std::vector<float>* rgba)
{
    // Cleared before any check, so that each failing return leaves a transparent picture of the
    // expected size.
    rgba->assign(size_t(side) * side * 4, 0.0f);
    if (side == 0 || volume.argb == nullptr || volume.width == 0 || volume.height == 0 || volume.depth == 0 ||
        (data.vertexType != 1 && data.vertexType != 2) || data.indexCount % 3 != 0 ||
        (data.indexCount != 0 && (data.GetIndexData() == nullptr || data.GetVertexData() == nullptr)))
        return false;
    const uint8_t* indices = data.GetIndexData();
    for (uint32_t t = 0; t < data.indexCount; t += 3)
    {
        slPictureVertex corners[3];
        for (uint32_t k = 0; k < 3; ++k)
        {
            uint32_t index = 0;
            // An indexSize of 1 marks 32-bit indices; any other value is read as 16-bit, widened
            // through low.
            if (data.indexSize == 1)
                std::memcpy(&index, indices + size_t(t + k) * 4, 4);
            else
            {
                uint16_t low = 0;
                std::memcpy(&low, indices + size_t(t + k) * 2, 2);
                index = low;
            }
            if (!slPicture_ReadVertex(data, index, &corners[k]))
            {
                // Earlier triangles may already be drawn, so one bad index wipes the whole picture
                // instead of leaving part of it.
                rgba->assign(size_t(side) * side * 4, 0.0f);
                return false;
            }
        }
        const slPictureVertex* pointers[3] = {&corners[0], &corners[1], &corners[2]};
        slPicture_DrawTriangle(pointers, channel, volume, side, rgba->data());
    }
    return true;
}

std::vector<float> slSplatPicture_BoxFilter(const std::vector<float>& rgba, uint32_t side, uint32_t factor)
{
    // An empty vector is the sign of failure, but a side of 0 with an empty picture gives one as
    // well.
    if (factor == 0 || side % factor != 0 || rgba.size() != size_t(side) * side * 4)
        return {};
    const uint32_t out = side / factor;
    std::vector<float> filtered(size_t(out) * out * 4, 0.0f);
    const float scale = 1.0f / float(factor * factor);
    // Each source texel adds its share to the block it falls in: with side 4 and factor 2, texel
    // (3, 1) adds a quarter of itself to texel (1, 0).
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i)
            for (int c = 0; c < 4; ++c)
                filtered[(size_t(j / factor) * out + i / factor) * 4 + c] += rgba[(size_t(j) * side + i) * 4 + c] * scale;
    return filtered;
}

std::vector<uint32_t> slSplatPicture_ToArgb(const std::vector<float>& rgba)
{
    std::vector<uint32_t> argb(rgba.size() / 4);
    const uint32_t shifts[4] = {16, 8, 0, 24};
    // The clamp keeps each value within its own byte, so no channel spills into the next. A value
    // of 0.5 becomes 127.5 and rounds to 128.
    for (size_t t = 0; t < argb.size(); ++t)
        for (int c = 0; c < 4; ++c)
            argb[t] |= uint32_t(std::lround(std::clamp(rgba[t * 4 + c], 0.0f, 1.0f) * 255.0f)) << shifts[c];
    return argb;
}
