// Feeds each input to the cityscape model library file reader or the model chunk header reader
// (the first byte chooses); a header it accepts must name only bytes inside the block, which are
// then all read.

#include "Cityscape/Renderer/SL_CityScapeModelLibrary.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy: a read past the input is a reported overflow.
    std::vector<uint8_t> block(data + 1, data + size);
    block.shrink_to_fit();
    if ((data[0] & 1) != 0)
    {
        uint32_t id = 0;
        std::vector<std::string> names;
        std::string error;
        if (!slCityScapeModelLibrary_ParseFile(block.data(), block.size(), &id, &names, &error) && error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    slCityScapeModelChunkHeader h;
    if (slCityScapeModelChunk_ParseHeader(block.data(), uint32_t(block.size()), &h) != slCityScapeChunkParse_Ok)
        return 0;
    uint32_t sum = 0;
    const auto touch = [&](uint32_t offset, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i)
            sum += block[offset + i];
    };
    touch(h.detailedOffset, h.detailedSize);
    touch(h.simpleOffset, h.simpleSize);
    touch(h.collisionOffset, h.collisionSize);
    for (int i = 0; i < 3; ++i)
        touch(h.impostorOffset[i][0], slCityScapeModelChunk_ImpostorSize);
    if (h.packOffset < block.size())
        touch(h.packOffset, uint32_t(block.size()) - h.packOffset);
    volatile uint32_t keep = sum;
    (void)keep;
    return 0;
}
