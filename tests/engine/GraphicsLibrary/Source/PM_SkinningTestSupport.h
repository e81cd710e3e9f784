// Helpers of the skinned-model frame tests: a skinned model's triangles skinned on the CPU from
// a bone array (three float4 rows per bone) through each node's joint list, projected by an
// orthographic row-vector matrix into pixels (rows from the top), and the coverage tests of a
// pixel centre against them.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Maths/MA_Matrix.h"
#include "PM_Model.h"
#include "PM_ModelGeometry.h"
#include "PM_ModelNodeStreams.h"
#include "PM_VertexDecl.h"

// Corners keep the order of the index buffer, so the winding may go either way, and y grows
// downwards.
struct pmTestTriangle
{
    float x[3], y[3]; // pixels
};

// The triangles of the vertices that follow joint-list position `only` (all with -1).
inline std::vector<pmTestTriangle> pmTestSkinOnCpu(const pmModel* model, const std::vector<maVector4D>& bones,
                                                   const maMatrix4x4& projection, uint32_t width, uint32_t height,
                                                   int32_t only = -1)
{
    std::vector<pmTestTriangle> out;
    const pmModelStream* geometry = pmModel_GetStreamOfType(model, pmModelStreamType_Geometry);
    const pmModelStream* lists = pmModel_GetStreamOfType(model, pmModelStreamType_KeyedLists);
    const uint8_t* payload = static_cast<const uint8_t*>(pmModelStream_GetPayload(geometry));
    pmModelGeometryHeader header;
    std::memcpy(&header, payload, sizeof(header));
    // Offsets in the header, like those in the node lists below, count bytes from the start of the
    // payload.
    const float* vertices = reinterpret_cast<const float*>(payload + header.m_vertexOffset);
    // Position and blend index first, then whatever else the vertices carry.
    const uint32_t stride = pmVertexComponent_GetStreamStride(
                                reinterpret_cast<const pmVertexComponent*>(payload + sizeof(header)),
                                int32_t(header.m_componentCount), 0) /
                            4;
    const uint16_t* indices = reinterpret_cast<const uint16_t*>(payload + header.m_indexOffset);
    for (uint32_t node = 0; node < header.m_nodeCount; ++node)
    {
        const uint32_t* nodeLists = pmModelGeometryStream_GetNodeLists(geometry, uint16_t(node));
        uint32_t jointCount = 0;
        const uint32_t* joints = pmModelKeyedListStream_Find(lists, uint16_t(node), &jointCount);
        // A node without geometry lists or without joints adds no triangles.
        if (nodeLists == nullptr || joints == nullptr)
            continue;
        for (uint32_t l = 0; l < nodeLists[0]; ++l)
        {
            const uint32_t* list = reinterpret_cast<const uint32_t*>(payload + nodeLists[1 + l]);
            // The list starts with its batch count, followed by batches of 6 words each, so batch
            // 2 starts at word 1 + 6 * 2 = 13.
            for (uint32_t b = 0; b < list[0]; ++b)
            {
                pmModelGeometryBatch batch;
                std::memcpy(&batch, list + 1 + 6 * b, sizeof(batch));
                for (uint32_t t = 0; t < batch.m_primitiveCount; ++t)
                {
                    pmTestTriangle tri;
                    int32_t position = -1;
                    for (int c = 0; c < 3; ++c)
                    {
                        // The stride was divided by 4 to count floats: with 32-byte vertices it is
                        // 8, and vertex 5 starts at float 40.
                        const float* v =
                            vertices + stride * (batch.m_baseVertex + indices[batch.m_startIndex + 3 * t + uint32_t(c)]);
                        // The blend index is stored as a float; adding 0.5 before truncating turns
                        // 2.9999 into 3 instead of 2.
                        position = int32_t(v[3] + 0.5f);
                        // The blend index is a place in this node's joint list, not a bone number.
                        // If joints[position] is 7, the bone's rows are 21, 22 and 23, so the
                        // array must reach that far.
                        const maVector4D* bone = &bones[3 * joints[position]];
                        float skinned[3];
                        for (int a = 0; a < 3; ++a)
                            skinned[a] = v[0] * bone[a].x + v[1] * bone[a].y + v[2] * bone[a].z + bone[a].w;
                        // Reads just the scale and translation terms and never divides by w, so a
                        // perspective or rotated projection would give wrong pixels.
                        const float ndcX = skinned[0] * projection.m[0][0] + projection.m[3][0];
                        const float ndcY = skinned[1] * projection.m[1][1] + projection.m[3][1];
                        // Maps -1..1 to the image with y flipped: at 640x480, an ndc of (0.5, 0.5)
                        // lands on pixel (480, 120).
                        tri.x[c] = (ndcX * 0.5f + 0.5f) * float(width);
                        tri.y[c] = (0.5f - ndcY * 0.5f) * float(height);
                    }
                    // After the loop, position is that of the third corner, which therefore
                    // decides for a triangle whose corners follow different joints.
                    if (only < 0 || position == only)
                        out.push_back(tri);
                }
            }
        }
    }
    return out;
}

// A point is inside when the cross products with the three edges share one sign, whichever way the
// triangle winds.
inline bool pmTestTriangle_Inside(const pmTestTriangle& t, float px, float py)
{
    float sign = 0.0f;
    for (int e = 0; e < 3; ++e)
    {
        const int n = (e + 1) % 3;
        const float cross = (t.x[n] - t.x[e]) * (py - t.y[e]) - (t.y[n] - t.y[e]) * (px - t.x[e]);
        // A point on an edge's line takes no side there; the other edges decide, so points on the
        // border count as inside.
        if (cross == 0.0f)
            continue;
        if (sign == 0.0f)
            sign = cross;
        else if ((cross > 0.0f) != (sign > 0.0f))
            return false;
    }
    // The sign is still 0 if the triangle has collapsed and the point lies on it, which counts as
    // outside.
    return sign != 0.0f;
}

// Unsigned distance to the nearest edge segment, the same for points inside and outside, so
// callers can leave out pixels too close to an edge to judge.
inline float pmTestTriangle_EdgeDistance(const pmTestTriangle& t, float px, float py)
{
    float best = 1e9f;
    for (int e = 0; e < 3; ++e)
    {
        const int n = (e + 1) % 3;
        const float dx = t.x[n] - t.x[e], dy = t.y[n] - t.y[e];
        const float length2 = dx * dx + dy * dy;
        // s is the foot of the perpendicular along the edge, and a zero-length edge measures to
        // its corner. Clamping keeps the foot on the segment: for the edge (0,0)-(10,0) and the
        // point (13,4), s goes from 1.3 to 1 and the distance is 5.
        float s = length2 > 0.0f ? ((px - t.x[e]) * dx + (py - t.y[e]) * dy) / length2 : 0.0f;
        s = std::fmax(0.0f, std::fmin(1.0f, s));
        best = std::fmin(best, std::hypot(px - (t.x[e] + s * dx), py - (t.y[e] + s * dy)));
    }
    return best;
}
