/*
 * Sends the terrain's file access through one replaceable interface and checks in-place images
 * before they are resolved. The built-in implementation forwards chunk requests to the fiAsync
 * functions and whole-file reads to slTerrainFile_ReadWhole.
 */
#include "SL_TerrainFileIO.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainCollision.h"

#include <cstring>

namespace
{
class slTerrainDefaultFileIO final : public slTerrainFileIO
{
public:
    uint32_t GetChunkSize(const char* name) override { return fiAsync_GetChunkSize(name); }
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        return fiAsync_RequestChunk(name, destination, nullptr, 0);
    }
    int32_t GetRequestStatus(uint32_t id) override { return fiAsync_GetRequestStatus(id); }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override { return slTerrainFile_ReadWhole(name, bytes); }
    void Update() override { fiAsync_Update(); }
};

slTerrainDefaultFileIO s_slTerrainDefaultIO;
// Null selects the built-in implementation, so passing null to slTerrainFileIO_Set restores it.
// The pointer is not owned: a replacement must outlive its use here.
slTerrainFileIO* s_slTerrainIO = nullptr;
}  // namespace

slTerrainFileIO* slTerrainFileIO_Get()
{
    return s_slTerrainIO != nullptr ? s_slTerrainIO : &s_slTerrainDefaultIO;
}

void slTerrainFileIO_Set(slTerrainFileIO* io)
{
    s_slTerrainIO = io;
}

void* slTerrainImage_Resolve(void* image, size_t size)
{
    if (image == nullptr || size < crInPlaceData_HeaderSize)
        return nullptr;
    // The header is copied out because the block's alignment is not yet known. The lower limit of
    // 4 on m_alignment also keeps a zero from reaching the modulus.
    crInPlaceDataHeader header;
    std::memcpy(&header, image, sizeof(header));
    // A header asking for more alignment than the block has is refused here rather than fatal.
    if (header.m_magic != crInPlaceData_Magic || header.m_alignment < 4 || header.m_alignment > 16 ||
        reinterpret_cast<uintptr_t>(image) % header.m_alignment != 0)
        return nullptr;
    return crInPlaceDataBuilder::Resolve(image, size);
}
