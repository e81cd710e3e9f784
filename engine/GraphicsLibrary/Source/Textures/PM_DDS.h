#pragma once
// DDS image files: a reader that checks the whole layout (header, pixel format, every
// surface of every face and level inside the data) before anything is created, and a
// writer. No device is involved: the texture loader, the render targets' save, the
// texture tool and the fuzzer share it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct pmDdsImage
{
    uint32_t format;  // pmD3DFormat_* (PM_Texture.h)
    uint32_t width;
    uint32_t height;
    uint32_t depth;   // 1 unless a volume
    uint32_t levels;
    uint32_t faces;   // 6 for a cube map, else 1
    bool cube;
    bool volume;
    const uint8_t* data;  // surfaces face by face, each face's levels largest first
    size_t dataSize;
};

enum : uint32_t
{
    pmDds_MaxSize = 16384,
    pmDds_HeaderSize = 128,
};

// Bytes of one level (one face, one slice) of a format; 0 for a format the files do not carry.
size_t pmDds_LevelSize(uint32_t format, uint32_t width, uint32_t height);
// Whether the format is one of the block-compressed ones (DXT1, DXT3, DXT5).
bool pmDds_IsCompressed(uint32_t format);
// Bytes per pixel of an uncompressed format, 0 for others.
uint32_t pmDds_BytesPerPixel(uint32_t format);
// The size of a level below the top: each side halves, down to 1.
inline uint32_t pmDds_MipSize(uint32_t size, uint32_t level)
{
    const uint32_t s = level < 32 ? size >> level : 0;
    return s == 0 ? 1 : s;
}
// Full chain length for a size.
uint32_t pmDds_FullChain(uint32_t width, uint32_t height);

// Halves RGBA pixels (a 2 x 2 box filter; a side of 1 stays 1) to the next mip level.
std::vector<uint8_t> pmImage_HalveRGBA(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height);

// Reads the layout of a file in memory; false with the reason (static text) when the header
// is short or wrong, a size is zero or too large, the format is unknown, or the surfaces run
// past the end of the data. The image points into the buffer.
bool pmDds_Parse(const void* data, size_t size, pmDdsImage* image, const char** reason);
// Where the surface of a face and level starts (offset into image.data) and its size.
size_t pmDds_SurfaceOffset(const pmDdsImage& image, uint32_t face, uint32_t level);

// Writes a file of the image (data laid out as pmDds_Parse gives it) into out; false for an
// unknown format or a size the reader would refuse.
bool pmDds_Write(const pmDdsImage& image, std::vector<uint8_t>* out);
// The same into a file (written whole; a failed write removes the partial file).
bool pmDds_WriteFile(const char* path, const pmDdsImage& image);

// Level 0 of the first face (the first slice of a volume) as 0xAARRGGBB words, row by row: DXT1,
// DXT3 and DXT5 decoded, A8R8G8B8, X8R8G8B8 (alpha 255) and A8B8G8R8 converted. False for any
// other format.
bool pmDds_DecodeLevel0(const pmDdsImage& image, std::vector<uint32_t>* argb);
