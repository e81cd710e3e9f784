#include "SL_TerrainFileIO.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "InPlaceData/CR_InPlaceData.h"
#include "SL_TerrainCollision.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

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

class slTerrainLooseFileIO final : public slTerrainFileIO
{
public:
    uint32_t GetChunkSize(const char* name) override
    {
        std::error_code error;
        const uintmax_t size = name != nullptr ? std::filesystem::file_size(name, error) : 0;
        const uint32_t bytes = error || size > 0x7FFFFFFFu ? 0u : uint32_t(size);
        // Kept without heap memory: the object outlives the pools its callers run in.
        const size_t length = name != nullptr ? std::strlen(name) : 0;
        m_sizedName[0] = '\0';
        if (length < sizeof(m_sizedName))
            std::memcpy(m_sizedName, name != nullptr ? name : "", length + 1);
        m_sizedBytes = bytes;
        return bytes;
    }
    uint32_t RequestChunk(const char* name, void* destination) override
    {
        std::vector<uint8_t> bytes;
        // Only as many bytes as the size asked before (the caller's buffer holds that many).
        if (name == nullptr || destination == nullptr || m_sizedName[0] == '\0' || std::strcmp(m_sizedName, name) != 0 ||
            !slTerrainFile_ReadWhole(name, &bytes) ||
            bytes.empty() || bytes.size() > m_sizedBytes)
            return 0;
        std::memcpy(destination, bytes.data(), bytes.size());
        m_sizedName[0] = '\0';
        if (++m_lastId == 0)
            m_lastId = 1;
        return m_lastId;
    }
    // A read counts as pending until the next update, as a queued one would: a slot being filled
    // is not taken for another chunk by the requests of the same pass.
    int32_t GetRequestStatus(uint32_t id) override
    {
        if (id == 0)
            return -1;
        return id - m_firstPending < 0x80000000u ? 0 : 1;
    }
    void Update() override { m_firstPending = m_lastId + 1; }
    bool ReadFile(const char* name, std::vector<uint8_t>* bytes) override { return slTerrainFile_ReadWhole(name, bytes); }

private:
    char m_sizedName[4096] = {};
    uint32_t m_sizedBytes = 0;
    uint32_t m_lastId = 0;
    uint32_t m_firstPending = 1;  // ids from here on are pending
};

slTerrainDefaultFileIO s_slTerrainDefaultIO;
slTerrainLooseFileIO s_slTerrainLooseIO;
slTerrainFileIO* s_slTerrainIO = nullptr;
}  // namespace

slTerrainFileIO* slTerrainFileIO_Get()
{
    return s_slTerrainIO != nullptr ? s_slTerrainIO : &s_slTerrainDefaultIO;
}

slTerrainFileIO* slTerrainFileIO_GetLooseFiles()
{
    return &s_slTerrainLooseIO;
}

void slTerrainFileIO_Set(slTerrainFileIO* io)
{
    s_slTerrainIO = io;
}

void* slTerrainImage_Resolve(void* image, size_t size)
{
    if (image == nullptr || size < crInPlaceData_HeaderSize)
        return nullptr;
    crInPlaceDataHeader header;
    std::memcpy(&header, image, sizeof(header));
    // A header asking for more alignment than the block has is refused here rather than fatal.
    if (header.m_magic != crInPlaceData_Magic || header.m_alignment < 4 || header.m_alignment > 16 ||
        reinterpret_cast<uintptr_t>(image) % header.m_alignment != 0)
        return nullptr;
    return crInPlaceDataBuilder::Resolve(image, size);
}
