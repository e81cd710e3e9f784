#pragma once
// The placements file ("placements.csp"): the grid and, cell by cell, every placement with its
// position, orientation, scale, condition, damage and structure id. Version 4 is written;
// versions 0 to 3 are read and converted. The description of a file as the writer takes it.

#include <cstdint>
#include <vector>

#include "Maths/MA_Vector.h"

constexpr uint32_t slCityScapePlacements_Version = 4;

struct slCityScapePlacementsFileEntry
{
    maVector3D position = maVector3D(0.0f, 0.0f, 0.0f);
    // Versions 3 and 4: the stored bytes.
    uint8_t sine = 127, cosine = 255, scaleX = 127, scaleZ = 127;
    // Versions 0 to 2: the angle about y and the scales.
    float angle = 0.0f, scaleXFactor = 1.0f, scaleZFactor = 1.0f;
    float condition = 30.0f; // from version 2
    uint32_t damage = 0;
    uint32_t structureId = 0;
};

struct slCityScapePlacementsFileCell
{
    bool present = false;
    maVector3D boxMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D boxMax = maVector3D(0.0f, 0.0f, 0.0f);
    std::vector<slCityScapePlacementsFileEntry> placements;
};

struct slCityScapePlacementsFile
{
    uint32_t version = slCityScapePlacements_Version;
    bool bigEndian = false;
    maVector3D cellSize = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D offset = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D boxMin = maVector3D(0.0f, 0.0f, 0.0f);
    maVector3D boxMax = maVector3D(0.0f, 0.0f, 0.0f);
    uint32_t cellsX = 0, cellsZ = 0;
    std::vector<slCityScapePlacementsFileCell> cells; // its size is written as the cell count
};

std::vector<uint8_t> slCityScapePlacements_Write(const slCityScapePlacementsFile& file);

// The byte codes of a unit value and of a scale factor (only the low 8 bits are kept).
uint8_t slCityScapePlacements_EncodeUnit(float v);
uint8_t slCityScapePlacements_EncodeScale(float k);
