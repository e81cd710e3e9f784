#pragma once
// Texture packs: many image files and a table of their names in one chunk of two parts (the
// header part in main memory, the images in video memory). Once read, every image is bound to
// the dictionary's texture record of its name. Packs and their entries live in fixed tables
// sized at start-up; finished reads are noticed by a poll once a frame.
//
// Header part, little-endian: texture count N, info stride S, info offset, image part size,
// N 16-bit name offsets (from the name table at 16 + 2N), the name table (per texture: its image
// size, then its zero-terminated name), and the information records (S bytes each; word 0 is
// the image width, word 1 is the caller's). The image part holds the N files back to back.
// The plain-file form is a 32-bit header-part size, the header part, then the image part.

#include <cstddef>
#include <cstdint>

struct pmTexture;

enum : uint16_t
{
    pmTexturePack_NoEntry = 0xFFFF,
};

// pmTexturePack::flags
enum : uint16_t
{
    pmTexturePackFlag_OwnsBuffers = 1,
    pmTexturePackFlag_Created = 2,
    pmTexturePackFlag_Failed = 4,
};

enum : uint32_t
{
    pmTexturePack_HeaderFixedSize = 16,
    pmTexturePack_MinInfoStride = 8,
};

struct pmTexturePack
{
    void* header;
    void* data;
    uint16_t flags;
    uint16_t firstEntry;
    uint32_t request;
    int32_t memoryPool;
    uint8_t alwaysFill;
    int32_t sizeShift;
    // Bytes of the two parts as they arrive (0xFFFFFFFF: not known, the caller vouches for them).
    uint32_t headerSize;
    uint32_t dataSize;
};

struct pmTexturePackTexture
{
    const char* name;
    const uint8_t* info;
    pmTexturePack* pack;
    pmTexture* texture;
    uint32_t imageSize;
    uint32_t infoStride;
    const uint8_t* image;
};

void pmTexturePack_Startup(int32_t maxPacks, int32_t maxTextures);
void pmTexturePack_Shutdown();
bool pmTexturePack_IsStarted();
int32_t pmTexturePack_SetSizeShift(int32_t shift);

pmTexturePack* pmTexturePack_LoadAsync(const char* path, void* header, void* data, uint8_t alwaysFill);
// A pack over two parts in memory (not owned); its textures are created at once. The third
// argument is not used: the parts are trusted.
pmTexturePack* pmTexturePack_CreateFromMemory(void* header, void* data, uint32_t unused);
// The same with the sizes of the two parts, checked first; null for a bad header.
pmTexturePack* pmTexturePack_CreateFromMemorySized(void* header, uint32_t headerSize, void* data, uint32_t dataSize);
pmTexturePack* pmTexturePack_Load(const char* path);
void pmTexturePack_UpdateAll();
bool pmTexturePack_IsDone(const pmTexturePack* pack);
bool pmTexturePack_HasFailed(const pmTexturePack* pack);
void* pmTexturePack_GetBuffer(const pmTexturePack* pack);
uint32_t pmTexturePack_GetBufferSize(const pmTexturePack* pack);
void* pmTexturePack_GetDataBuffer(const pmTexturePack* pack);
int32_t pmTexturePack_GetTextureCount(const pmTexturePack* pack);
void pmTexturePack_ReloadTextures(pmTexturePack* pack);
void pmTexturePack_Destroy(pmTexturePack* pack);
// Packs whose read is still pending (or failed and not destroyed).
int32_t pmTexturePack_GetPendingCount();
// Entries in use across all packs.
int32_t pmTexturePack_GetEntryCount();

// Checks a header part of headerSize bytes against an image part of dataSize bytes: counts,
// name offsets and terminators, information records and image sizes. Null when sound, else why not.
const char* pmTexturePack_CheckHeader(const void* header, size_t headerSize, size_t dataSize);

pmTexture* pmTexturePackTexture_GetTexture(const pmTexturePackTexture* entry);
void pmTexturePackTexture_Reload(pmTexturePackTexture* entry);
uint32_t pmTexturePackTexture_GetInfo0(const pmTexturePackTexture* entry);
uint32_t pmTexturePackTexture_GetInfo1(const pmTexturePackTexture* entry);

// Walks a pack's entries, from its last image to its first.
struct pmTexturePackIterator
{
    uint16_t index;
};
pmTexturePackIterator pmTexturePackIterator_Begin(const pmTexturePack* pack);
pmTexturePackIterator pmTexturePackIterator_End();
bool pmTexturePackIterator_NotEqual(pmTexturePackIterator a, pmTexturePackIterator b);
void pmTexturePackIterator_Next(pmTexturePackIterator* it);
pmTexturePackTexture* pmTexturePackIterator_Get(pmTexturePackIterator it);
void pmTexturePackIterator_Set(pmTexturePackIterator* it, uint16_t index);
