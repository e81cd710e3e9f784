/*
 * Reads and writes the single buffer that carries a level's terrain blocks. Parse copies nothing:
 * the view it fills points into the caller's buffer, which must outlive it. Build goes the other
 * way, appending each block and then writing its position into the header at the same offsets that
 * Parse reads, so the two must be changed together. Both deal with the version first, since
 * version 0 ends the work early and version 2 adds a block.
 */
#include "Terrain/SL_TerrainChunk.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr uint32_t kAlignment = 16;

// Assembling bytes gives the same value on any host byte order and needs no alignment of p.
uint32_t ChunkRead32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ChunkWrite32(std::vector<uint8_t>* out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        (*out)[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Answers false in every case, so a caller can report and fail in one return statement. The reason
// is optional.
bool ChunkFail(std::string* reason, const char* what, uint32_t at)
{
    if (reason != nullptr)
    {
        char text[128];
        std::snprintf(text, sizeof(text), "%s (header word at %u)", what, at);
        *reason = text;
    }
    return false;
}

// The block named by the header word at headerOffset.
bool ChunkBlock(uint8_t* buffer, size_t size, uint32_t headerOffset, slTerrainChunkBlock* block, std::string* reason)
{
    const uint32_t offset = ChunkRead32(buffer + headerOffset);
    *block = slTerrainChunkBlock();
    // An absent block is a success and leaves the block null with size 0.
    if (offset == 0)
        return true;
    if (offset < slTerrainChunk_HeaderSize || offset % kAlignment != 0)
        return ChunkFail(reason, "a block offset lies in the header or off its alignment", headerOffset);
    // Comparing against size less 16 avoids a sum that could wrap, and guarantees that the length
    // word can be read next.
    if (size < kAlignment || offset > size - kAlignment)
        return ChunkFail(reason, "a block offset lies past the end of the chunk", headerOffset);
    const uint32_t length = ChunkRead32(buffer + offset);
    // The room left after the length slot. In a 128-byte chunk, a block at 96 may hold 128 - 16 -
    // 96 = 16 bytes.
    if (length > size - kAlignment - offset)
        return ChunkFail(reason, "a block runs past the end of the chunk", headerOffset);
    block->data = buffer + offset + kAlignment;
    block->size = length;
    return true;
}

// Answers where the length word starts, not the data, as that is what the header stores. The first
// block after the 88-byte header lands at 96; if it holds 20 bytes it ends at 132 and the next
// starts at 144.
size_t ChunkAppend(std::vector<uint8_t>* out, const std::vector<uint8_t>& block)
{
    // The length word starts the block; the data follows on the next boundary.
    while (out->size() % kAlignment != 0)
        out->push_back(0);
    const size_t at = out->size();
    out->resize(at + kAlignment, 0);
    ChunkWrite32(out, at, uint32_t(block.size()));
    out->insert(out->end(), block.begin(), block.end());
    return at;
}
} // namespace

bool slTerrainChunk_Parse(uint8_t* buffer, size_t size, slTerrainChunkView* view, std::string* reason)
{
    *view = slTerrainChunkView();
    if (buffer == nullptr || size < slTerrainChunk_HeaderSize)
        return ChunkFail(reason, "the chunk is shorter than its header", 0);
    if (size > 0xffffffffu)
        return ChunkFail(reason, "the chunk passes 4 GiB", 0);
    view->version = ChunkRead32(buffer + 4);
    if (view->version == 0)
        return true;
    const uint32_t count = ChunkRead32(buffer + 16);
    if (count > slTerrainChunk_MaxTextureBlocks)
        return ChunkFail(reason, "more than 8 texture blocks", 16);
    view->textureBlockCount = count;
    // The first failure stops the chain, so the reason names the first bad block.
    bool ok = ChunkBlock(buffer, size, 8, &view->terrain, reason);
    for (uint32_t i = 0; ok && i < count; ++i)
        ok = ChunkBlock(buffer, size, 20 + 4 * i, &view->textureBlocks[i], reason);
    ok = ok && ChunkBlock(buffer, size, 52, &view->dataBlock0, reason);
    ok = ok && ChunkBlock(buffer, size, 60, &view->dataBlock1, reason);
    ok = ok && ChunkBlock(buffer, size, 68, &view->collision, reason);
    ok = ok && ChunkBlock(buffer, size, 76, &view->setup, reason);
    if (ok && view->version >= 2)
        ok = ChunkBlock(buffer, size, 84, &view->optional, reason);
    // A failed parse leaves an empty view, never one with some blocks filled in.
    if (!ok)
        *view = slTerrainChunkView();
    return ok;
}

bool slTerrainChunk_Build(const slTerrainChunkContents& contents, std::vector<uint8_t>* out)
{
    out->assign(slTerrainChunk_HeaderSize, 0);
    if (contents.textureBlocks.size() > slTerrainChunk_MaxTextureBlocks)
        return false;
    ChunkWrite32(out, 4, contents.version);
    if (contents.version == 0)
        return true;
    // An empty block still gets its 16-byte length slot and a nonzero offset, so it reads back as
    // present with size 0.
    const auto place = [&](uint32_t headerOffset, const std::vector<uint8_t>& block) {
        if (block.size() > 0xfffffff0u)
            return false;
        // The position is taken before the header is written because appending may move the
        // vector's storage; the header is then reached by index.
        const size_t at = ChunkAppend(out, block);
        if (at > 0xffffffffu)
            return false;
        ChunkWrite32(out, headerOffset, uint32_t(at));
        return true;
    };
    bool ok = place(8, contents.terrain);
    ChunkWrite32(out, 16, uint32_t(contents.textureBlocks.size()));
    for (size_t i = 0; ok && i < contents.textureBlocks.size(); ++i)
        ok = place(uint32_t(20 + 4 * i), contents.textureBlocks[i]);
    ok = ok && place(52, contents.dataBlock0) && place(60, contents.dataBlock1) && place(68, contents.collision) &&
         place(76, contents.setup);
    if (ok && contents.version >= 2)
        ok = place(84, contents.optional);
    while (out->size() % kAlignment != 0)
        out->push_back(0);
    return ok;
}
