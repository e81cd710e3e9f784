#pragma once
// The files the terrain reads, through an interface a test can replace: chunk sizes and
// asynchronous chunk reads (polled: 1 done, 0 pending, -1 failed) from the table of contents, and
// whole files.

#include <cstddef>
#include <cstdint>
#include <vector>

class slTerrainFileIO
{
public:
    virtual ~slTerrainFileIO() = default;
    // Bytes of a chunk, 0 when there is none.
    virtual uint32_t GetChunkSize(const char* name) = 0;
    // The id of a read of the whole chunk into destination, 0 when it cannot be made.
    virtual uint32_t RequestChunk(const char* name, void* destination) = 0;
    virtual int32_t GetRequestStatus(uint32_t id) = 0;
    // A whole file at once; false when it cannot be read.
    virtual bool ReadFile(const char* name, std::vector<uint8_t>* bytes) = 0;
    // The file system's per-frame work, run while waiting for a read.
    virtual void Update() {}
};
// The file system's asynchronous chunks and plain reads unless a test set another (null: back).
slTerrainFileIO* slTerrainFileIO_Get();
void slTerrainFileIO_Set(slTerrainFileIO* io);

// Chunks as loose files (the name is the path): the size from the file system, and a read made
// at once, whole, when asked (refused when the file grew since its size was asked), reported
// pending until the next Update. For data folders outside the table of contents.
slTerrainFileIO* slTerrainFileIO_GetLooseFiles();

// Checks an in-place image's header against the block it lies in and resolves it: the root, or
// null (nothing changed) when it is not a usable image at this address.
void* slTerrainImage_Resolve(void* image, size_t size);
