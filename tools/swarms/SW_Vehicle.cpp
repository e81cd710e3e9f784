/*
 * Builds a vehicle chunk by borrowing the ship description's parser and model builder. The text is
 * first rewritten so the wreck becomes level 3, then parsed as a ship, and the resulting models
 * are packed with the collision data and pack header behind a 48-byte header. The command-line
 * entry reads the inputs, runs that build and passes the chunk on to be written.
 */
#include "SW_Vehicle.h"
#include "SW_ChunkInputs.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
void VehiclePutWord(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    std::memcpy(out->data() + at, &value, sizeof(value));
}

// Appends a block at 16 bytes and writes its (offset, size) pair at `word`.
void VehicleAppend(std::vector<uint8_t>* out, size_t word, const std::vector<uint8_t>& block)
{
    // An empty block leaves its zeroed offset and size as they are and adds no padding.
    if (block.empty())
        return;
    while (out->size() % 16 != 0)
        out->push_back(0);
    // The offset is taken after padding and before the insert, so it is where the block begins.
    VehiclePutWord(out, word, uint32_t(out->size()));
    VehiclePutWord(out, word + 4, uint32_t(block.size()));
    out->insert(out->end(), block.begin(), block.end());
}

bool VehicleReadFile(const char* path, std::vector<uint8_t>* bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

std::vector<uint8_t> swVehicle_BuildChunk(const swVehicleParts& parts)
{
    // Six offset and size pairs: three levels, wreck, collision, pack. As 48 is a multiple of 16,
    // the first block follows directly.
    std::vector<uint8_t> out(48, 0);
    for (int32_t l = 0; l < 3; ++l)
        VehicleAppend(&out, size_t(l) * 8, parts.models[l]);
    VehicleAppend(&out, 24, parts.wreck);
    VehicleAppend(&out, 32, parts.collision);
    VehicleAppend(&out, 40, parts.texturePack);
    while (out.size() % 16 != 0)
        out.push_back(0);
    return out;
}

bool swVehicle_Build(const std::string& text, const std::vector<uint8_t>& collision, std::vector<uint8_t>* out,
                     std::string* error, const std::vector<uint8_t>& packHeader)
{
    // The wreck is read as the ship description's fourth level.
    std::istringstream lines(text);
    std::string line;
    std::string shipText;
    int32_t number = 0;
    while (std::getline(lines, line))
    {
        // Each source line yields exactly one line of ship text, blank ones included, so line
        // numbers in the ship parser's errors still fit the vehicle file.
        ++number;
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        words >> word;
        if (word == "wreck")
            line = "level 3";
        else if (word == "level" || word == "joint" || word == "animation")
        {
            int32_t level = 0;
            // Joint and animation lines are always refused. "level 3" is refused too, so the
            // fourth slot can only be reached through "wreck"; a negative level passes here and is
            // rejected by the ship parser.
            if (word != "level" || !(words >> level) || level > 2)
            {
                if (error != nullptr)
                    *error = "line " + std::to_string(number) + ": a vehicle has levels 0 to 2 and a wreck only";
                return false;
            }
        }
        shipText += line + "\n";
    }
    swShip description;
    // The ship rules still hold, so a vehicle without level 0 fails here.
    if (!swShip_Parse(shipText, &description, error))
        return false;
    swVehicleParts parts;
    // Index 3 is the wreck and goes to its own block; a missing wreck or level stays empty.
    for (int32_t l = 0; l < 4; ++l)
        if (description.hasLevel[l] &&
            !swShip_BuildModel(description.levels[l], description.locators[l], l < 3 ? &parts.models[l] : &parts.wreck,
                               error))
            return false;
    parts.collision = collision;
    parts.texturePack = packHeader;
    *out = swVehicle_BuildChunk(parts);
    return true;
}

int swVehicle_Main(int argc, char** argv)
{
    swChunkInputs inputs;
    // Element 0 is skipped, 1 is the description and 2 the output, so optional arguments start at
    // 3. Bad usage exits with 2, a failed read or build with 1.
    if (argc < 3 || !swChunkInputs_Parse(argc, argv, 3, &inputs))
    {
        std::fprintf(stderr, "usage: twswarm vehicle <vehicle.txt> <out.chunk> [collision] [--pack <pack>]\n");
        return 2;
    }
    const char* source = argv[1];
    std::vector<uint8_t> text;
    std::string error;
    if (!VehicleReadFile(source, &text))
    {
        std::fprintf(stderr, "twswarm: %s cannot be read\n", source);
        return 1;
    }
    if (!swChunkInputs_Read(&inputs))
        return 1;
    std::vector<uint8_t> chunk;
    if (!swVehicle_Build(std::string(text.begin(), text.end()), inputs.collision, &chunk, &error, inputs.packHeader))
    {
        std::fprintf(stderr, "twswarm: %s: %s\n", source, error.c_str());
        return 1;
    }
    return swChunkInputs_Write(inputs, source, argv[2], chunk);
}
