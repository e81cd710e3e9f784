#pragma once
// The vehicle chunk writer: the models of levels 0 to 2, the wreck model, the collision data and
// an optional texture pack, each block 16-byte aligned behind the 48-byte header of six
// (offset, size) word pairs (offsets from the chunk's start; size 0: no block).

#include <cstdint>
#include <string>
#include <vector>

#include "SW_Ship.h"

struct swVehicleParts
{
    std::vector<uint8_t> models[3];  // model files; empty: no model
    std::vector<uint8_t> wreck;
    std::vector<uint8_t> collision;
    std::vector<uint8_t> texturePack;
};

std::vector<uint8_t> swVehicle_BuildChunk(const swVehicleParts& parts);

// A vehicle description: the ship description's "level N" (0 to 2) model lines with their
// locators, and "wreck" starting the wreck model's lines; packHeader (may be empty) is the header
// part of the texture pack whose images are the chunk's video part.
bool swVehicle_Build(const std::string& text, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                     std::string* error, const std::vector<uint8_t>& packHeader = {});
// "vehicle <vehicle.txt> <out.chunk> [collision] [--pack <pack>]" of twswarm (argv from
// "vehicle"); the process exit code.
int swVehicle_Main(int argc, char** argv);
