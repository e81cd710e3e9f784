#pragma once
// A generated city for the cityscape benchmarks: placements of structure 0 of library 1 spread
// by a fixed linear congruential sequence over a square grid, as a placements file.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Cityscape/Renderer/SL_CityScapePlacements.h"

inline uint32_t benchCityNext(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

inline float benchCityUnit(uint32_t& state) { return float(benchCityNext(state) & 0xFFFF) / 65535.0f; }

// cells x cells of cellSize, 30 high; each placement draws x, z and, when turned, an angle whose
// sine and cosine it keeps (a true rotation, so box tests in its frame measure world distances).
inline slCityScapePlacementsFile benchCityFile(uint32_t cells, float cellSize, uint32_t count, uint32_t& state,
                                               bool turned)
{
    slCityScapePlacementsFile file;
    file.cellSize = maVector3D(cellSize, 30, cellSize);
    file.boxMax = maVector3D(float(cells) * cellSize, 30, float(cells) * cellSize);
    file.cellsX = file.cellsZ = cells;
    file.cells.resize(size_t(cells) * cells);
    for (uint32_t i = 0; i < count; ++i)
    {
        slCityScapePlacementsFileEntry e;
        e.position = maVector3D(benchCityUnit(state) * file.boxMax.x, 0, benchCityUnit(state) * file.boxMax.z);
        e.structureId = 1u << 16;
        if (turned)
        {
            const float angle = benchCityUnit(state) * 6.2831853f;
            e.sine = slCityScapePlacements_EncodeUnit(std::sin(angle));
            e.cosine = slCityScapePlacements_EncodeUnit(std::cos(angle));
        }
        const uint32_t x = std::min(uint32_t(e.position.x / cellSize), cells - 1);
        const uint32_t z = std::min(uint32_t(e.position.z / cellSize), cells - 1);
        slCityScapePlacementsFileCell& cell = file.cells[z * cells + x];
        if (!cell.present)
        {
            cell.present = true;
            cell.boxMin = maVector3D(e.position.x - 8, 0, e.position.z - 8);
            cell.boxMax = maVector3D(e.position.x + 8, 30, e.position.z + 8);
        }
        cell.boxMin = maVector3D(std::min(cell.boxMin.x, e.position.x - 8), 0, std::min(cell.boxMin.z, e.position.z - 8));
        cell.boxMax = maVector3D(std::max(cell.boxMax.x, e.position.x + 8), 30, std::max(cell.boxMax.z, e.position.z + 8));
        cell.placements.push_back(e);
    }
    return file;
}
