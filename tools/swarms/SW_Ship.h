#pragma once
// The ship chunk writer: up to four level models, the skeleton image, six animation images, the
// collision data and an optional texture pack, each block 16-byte aligned behind the 104-byte
// header (offsets from the chunk's start).

#include <cstdint>
#include <string>
#include <vector>

#include "MT_Tool.h"

struct swShipLocator
{
    uint16_t node = 0;
    uint32_t type = 0;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct swShipParts
{
    std::vector<uint8_t> models[4];  // model files; empty: no model
    std::vector<uint8_t> skeleton;
    std::vector<uint8_t> animations[6];
    std::vector<uint8_t> collision;
    std::vector<uint8_t> texturePack;
};

// The chunk bytes (the images are copied as they are).
std::vector<uint8_t> swShip_BuildChunk(const swShipParts& parts);

// A model file of the description with a locator stream added (locators in node order).
bool swShip_BuildModel(const mtDescription& description, const std::vector<swShipLocator>& locators,
                       std::vector<uint8_t>* file, std::string* error);

// A ship description: "level N" (0 to 3) starts a level's model lines (see MT_Tool.h); after a
// "node" line, "locator TYPE x y z" adds a locator to that node; "joint NAME PARENT" (parent
// index, -1 for the root) adds a skeleton joint; "animation SLOT SECONDS [ROLL]" gives image SLOT
// (1 to 6) a duration and the roll in degrees that joint 0 turns through about z over it (none
// without one).
struct swShip
{
    mtDescription levels[4];
    bool hasLevel[4] = {};
    std::vector<swShipLocator> locators[4];
    std::vector<std::string> joints;
    std::vector<int32_t> jointParents;
    float animationSeconds[6] = {1, 1, 1, 1, 1, 1};
    // The root's roll about z (the forward axis) at the animation's end, degrees, from none at
    // its start.
    float animationRoll[6] = {};
};
bool swShip_Parse(const std::string& text, swShip* out, std::string* error);
bool swShip_Build(const swShip& ship, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                  std::string* error);
// "ship <ship.txt> <out.chunk> [collision]" of twswarm; the process exit code.
int swShip_Main(const char* source, const char* output, const char* collisionPath);
