#include "SL_TerrainFileIO.h"

#include "FileIO/FI_Async.h"
#include "FileIO/FI_TableOfContents.h"
#include "SL_TerrainCollision.h"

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
