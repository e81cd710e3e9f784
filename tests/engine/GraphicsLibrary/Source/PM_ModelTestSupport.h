// Helpers of the model tests: a geometry stream payload built in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "PM_Draw.h"
#include "PM_ModelGeometry.h"
#include "PM_VertexBuffer.h"

// Geometry of three nodes: nodes 0 and 1 share one list of three triangle batches, node 2
// has none. Eight float3 vertices, 18 indices.
inline std::vector<uint32_t> pmTestGeometryPayload(uint32_t platform = 3, uint32_t components = 1, uint32_t indexCount = 18)
{
    std::vector<uint32_t> p(12, 0);
    p[0] = 3;
    p[1] = 3;
    p[2] = platform;
    p[11] = components;
    for (uint32_t c = 0; c < components; ++c)
    {
        const pmVertexComponent component = pmVertexComponent_Make(pmVertexUsage_Position, 0, 0, 3);
        const uint32_t* words = reinterpret_cast<const uint32_t*>(&component);
        p.insert(p.end(), words, words + 10);
    }
    const uint32_t table = uint32_t(p.size());
    p.resize(p.size() + 3);
    const uint32_t lists = uint32_t(p.size());
    p.push_back(1);
    p.push_back(0);  // offset of the batch list, set below
    const uint32_t list = uint32_t(p.size());
    p[lists + 1] = 4 * list;
    p.push_back(3);
    for (uint32_t b = 0; b < 3; ++b)
        p.insert(p.end(), {uint32_t(pmPrimitive_TriangleList), 0, 0, 8, 6 * b, 2});
    p[table] = 4 * lists;
    p[table + 1] = 4 * lists;
    p[table + 2] = 0xFFFF;
    p[3] = 4 * uint32_t(p.size());
    p[4] = 8 * 12;
    for (uint32_t v = 0; v < 8 * 3; ++v)
    {
        const float value = float(v);
        uint32_t word;
        std::memcpy(&word, &value, 4);
        p.push_back(word);
    }
    p[5] = 0;
    p[6] = 4 * uint32_t(p.size());
    p[7] = indexCount;
    for (uint32_t i = 0; i < (indexCount + 1) / 2; ++i)
        p.push_back(((2 * i + 1) % 8) << 16 | ((2 * i) % 8));
    return p;
}

