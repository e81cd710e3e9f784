#pragma once
// A level's terrain chunk ("terrain/<name>.terrain.w32.chunk"): one buffer that holds every block
// the level terrain is built from, found through a header of 32-bit little-endian offsets from the
// start of the buffer:
//     0  not read             4  version (0: empty; 2 or more: the optional block at 84)
//     8  engine terrain      12  not read          16  texture block count n (at most 8)
//    20 + 4i  texture block i (i < n)              52  texture data block 0
//    56  not read            60  texture data block 1
//    64  not read            68  collision          72  not read
//    76  set-up              80  not read          84  optional texture block (version 2+)
// Each block starts on a 16-byte boundary with its 32-bit length; its data follow 16 bytes on.
// Offset 0 names no block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t slTerrainChunk_MaxTextureBlocks = 8;
constexpr uint32_t slTerrainChunk_HeaderSize = 88;

struct slTerrainChunkBlock
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
};

struct slTerrainChunkView
{
    uint32_t version = 0;
    slTerrainChunkBlock terrain;
    uint32_t textureBlockCount = 0;
    slTerrainChunkBlock textureBlocks[slTerrainChunk_MaxTextureBlocks];
    slTerrainChunkBlock dataBlock0;
    slTerrainChunkBlock dataBlock1;
    slTerrainChunkBlock collision;
    slTerrainChunkBlock setup;
    slTerrainChunkBlock optional;
};

// Checks the header and every block it names against the buffer: false, with the reason, when the
// buffer is shorter than the header, the texture block count passes 8, or a block's offset,
// alignment or length leaves the buffer. A version-0 chunk is valid and empty.
bool slTerrainChunk_Parse(uint8_t* buffer, size_t size, slTerrainChunkView* view, std::string* reason);

// The blocks of a chunk as the terrain tool gathers them.
struct slTerrainChunkContents
{
    uint32_t version = 1;
    std::vector<uint8_t> terrain;
    std::vector<std::vector<uint8_t>> textureBlocks;
    std::vector<uint8_t> dataBlock0;
    std::vector<uint8_t> dataBlock1;
    std::vector<uint8_t> collision;
    std::vector<uint8_t> setup;
    std::vector<uint8_t> optional;
};

// The chunk's bytes; false when there are more than 8 texture blocks or a block passes 4 GiB.
bool slTerrainChunk_Build(const slTerrainChunkContents& contents, std::vector<uint8_t>* out);
