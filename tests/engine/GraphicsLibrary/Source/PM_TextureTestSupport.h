#pragma once
// Image files for the texture, target and DDS tests.

#include <cstdint>
#include <string>
#include <vector>

#include "PM_DDS.h"
#include "PM_Texture.h"

// A DDS file of the format: levels (and faces) filled with the byte pattern base + index.
inline std::string pmTestDds(uint32_t format, uint32_t width, uint32_t height, uint32_t levels, bool cube = false)
{
    pmDdsImage image = {format, width, height, 1, levels, cube ? 6u : 1u, cube, false, nullptr, 0};
    const size_t bytes = pmDds_SurfaceOffset(image, image.faces, 0);
    std::vector<uint8_t> data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = uint8_t(i * 7 + 1);
    image.data = data.data();
    image.dataSize = data.size();
    std::vector<uint8_t> file;
    if (!pmDds_Write(image, &file))
        return std::string();
    return std::string(file.begin(), file.end());
}

// A DXT5 file whose every block decodes to one opaque colour (R5G6B5 word).
inline std::string pmTestDxt5Solid(uint32_t width, uint32_t height, uint32_t levels, uint16_t colour)
{
    pmDdsImage image = {pmD3DFormat_DXT5, width, height, 1, levels, 1, false, false, nullptr, 0};
    const size_t bytes = pmDds_SurfaceOffset(image, 1, 0);
    std::vector<uint8_t> data(bytes);
    for (size_t block = 0; block < bytes / 16; ++block)
    {
        uint8_t* b = data.data() + block * 16;
        b[0] = 255;  // alpha endpoints 255, 255: every index gives 255
        b[1] = 255;
        b[8] = uint8_t(colour);
        b[9] = uint8_t(colour >> 8);
        b[10] = uint8_t(colour);
        b[11] = uint8_t(colour >> 8);
    }
    image.data = data.data();
    image.dataSize = data.size();
    std::vector<uint8_t> file;
    pmDds_Write(image, &file);
    return std::string(file.begin(), file.end());
}
