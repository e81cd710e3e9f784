#pragma once
// A texture pack read from a chunk of the table of contents into two buffers of the sizes the
// table gives: the header part from the current pool, the images (alignment 1) from its
// video-memory pool. The owner polls it and lets it go.

struct pmTexturePack;

struct pmTexturePackChunk
{
    pmTexturePack* pack = nullptr;
    void* header = nullptr;
    void* data = nullptr;

    // Starts the read (a pack held before is let go first); false when the table has no such
    // chunk. Without the pack tables nothing is read.
    bool Load(const char* chunk);
    // The read has ended, well or not; true also when nothing is being read.
    bool IsDone() const;
    // The pack has arrived and its textures are filled.
    bool IsLoaded() const;
    // Destroys the pack and frees both buffers.
    void Release();
};
