#pragma once
// Writes a plane's low-detail chunk: 134 header words, five level records, node-group tables,
// node streams of levels 0 and 1, level 0's bounding data, locators and sphere, and the model
// and collision blocks, and the animated sub-models' model, skeleton and animation images; tables
// 4-byte aligned, models, images and the collision mesh 16-byte aligned.

#include <cstdint>
#include <string>
#include <vector>

struct swLocator
{
    uint16_t node = 0;
    uint32_t kind = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct swLevel
{
    bool wingTip = false;
    std::vector<std::string> names;
    std::vector<uint16_t> parents;     // 0xFFFF at a root
    std::vector<float> bindPose;       // 16 floats per node
    std::vector<uint32_t> flags;       // per node
    uint32_t tableACount = 0;
    std::vector<uint16_t> blades, propellerLocators, spinners, nearestSources;
    std::vector<uint16_t> turretPairs;  // yaw, pitch, yaw, pitch ...
    std::vector<uint16_t> hidden[2];
    std::vector<std::vector<uint16_t>> groupsG1, groupsG2;  // G2 empty: a copy of G1
    std::vector<uint16_t> highlight;
    std::vector<uint8_t> model;         // levels 2 to 4
};

// An animated sub-model: its model, skeleton and animation images (model empty: absent).
struct swSubModel
{
    std::vector<uint8_t> model, skeleton, animation;
};

struct swLowChunk
{
    swLevel levels[5];
    swSubModel subModels[2];
    std::vector<float> boundingData;    // level 0: 6 floats per node
    std::vector<swLocator> locators;    // level 0, sorted by node when written
    float sphere[4] = {0, 0, 0, 1};
    std::vector<uint8_t> collision;
};

std::vector<uint8_t> swLowChunk_Write(const swLowChunk& chunk);
