#pragma once
// Model libraries: a ".cml.w32" file names streamed model chunks; each chunk holds a detailed and
// a simple building model, three impostor descriptions, a texture pack and an optional detailed
// collision model. Loading a library creates all of its entries at once (nine per chunk and the
// no-model entry) and streams the chunks; each arriving chunk fills its nine entries.

#include <cstdint>
#include <string>
#include <vector>

#include "Cityscape/Renderer/SL_CityScapeModelEntry.h"
#include "Utility/CR_Singleton.h"

class phyCollisionModel;
using phyCollisionModelInstance = phyCollisionModel;
class phyCollisionModelPrototype;
struct pmTexturePack;

constexpr uint32_t slCityScapeModelLibrary_Magic = 0x004C4D43;  // "CML" and a zero version byte
constexpr uint32_t slCityScapeModelChunk_Magic = 0x43495459;
constexpr uint32_t slCityScapeModelChunk_Version = 2;
constexpr uint32_t slCityScapeModelLibrary_SingleModelId = 6969;
constexpr uint32_t slCityScapeModelChunk_HeaderSize = 64;
constexpr uint32_t slCityScapeModelChunk_OldHeaderSize = 48;
constexpr uint32_t slCityScapeModelChunk_ImpostorSize = 20;

struct slCityScapeModelChunkHeader
{
    uint32_t magic;
    uint8_t version;
    uint8_t reserved[3];
    uint32_t detailedOffset, detailedSize;
    uint32_t simpleOffset, simpleSize;
    uint32_t impostorOffset[3][2]; // {offset, not read}
    uint32_t packOffset, packSize;
    uint32_t collisionOffset, collisionSize;
};
static_assert(sizeof(slCityScapeModelChunkHeader) == 64);

enum : int32_t
{
    slCityScapeChunkParse_Ok = 0,
    slCityScapeChunkParse_BadVersion = 1, // the magic with another version: fatal
    slCityScapeChunkParse_OutOfBlock = 2, // an offset or size outside the block: a failed chunk
};

// Reads a chunk header from a main block of size bytes (either layout), checking that every part
// it names lies inside the block.
int32_t slCityScapeModelChunk_ParseHeader(const uint8_t* block, uint32_t size, slCityScapeModelChunkHeader* out);

// Reads a library file: its ID and chunk names. False with the reason in error.
bool slCityScapeModelLibrary_ParseFile(const uint8_t* data, size_t size, uint32_t* id, std::vector<std::string>* names,
                                       std::string* error);

// The parts of a chunk as the cityscape tool writes them: the main block holds the header, the
// two model images, the three impostor descriptions, the collision bytes and the pack's header
// (last, so that it runs to the block's end); the VRAM block holds the pack's images.
struct slCityScapeModelChunkParts
{
    std::vector<uint8_t> detailedModel;
    std::vector<uint8_t> simpleModel;
    float impostors[3][5] = {};
    std::vector<uint8_t> collision;
    std::vector<uint8_t> packHeader;
    std::vector<uint8_t> packImages;
    bool oldHeader = false; // the 48-byte header without magic and collision
};
void slCityScapeModelChunk_Write(const slCityScapeModelChunkParts& parts, std::vector<uint8_t>* main,
                                 std::vector<uint8_t>* vram);
std::vector<uint8_t> slCityScapeModelLibrary_Write(uint32_t id, const std::vector<std::string>& names);

// The chunk name of a path: no folders, nothing from the first "." on.
std::string slCityScapeModelChunk_NameOf(const char* path);

class slCityScapeModelChunk
{
public:
    enum : int32_t
    {
        State_Idle = 0,
        State_Streaming = 1,
        State_Arrived = 2,
        State_Failed = 3,
    };

    slCityScapeModelChunk() = default;
    ~slCityScapeModelChunk() { Unload(); }
    slCityScapeModelChunk(const slCityScapeModelChunk&) = delete;
    slCityScapeModelChunk& operator=(const slCityScapeModelChunk&) = delete;

    void Request(const char* path);
    void Poll();
    void Unload();
    // Resolves an arrived main block and VRAM block (owned by the chunk from here on).
    void Receive();

    // Null when the chunk has no data.
    const float* GetImpostor(int32_t index) const;

    char m_name[256] = {};
    slCityScapeModelChunkHeader m_header{};
    pmModel* m_detailed = nullptr;
    pmModel* m_simple = nullptr;
    pmTexturePack* m_pack = nullptr;
    phyCollisionModelPrototype* m_collisionModel = nullptr;
    phyCollisionModelInstance* m_collision = nullptr;
    uint32_t m_request = 0;
    int32_t m_state = State_Idle;
    uint8_t* m_data = nullptr;
    uint32_t m_dataSize = 0;
    void* m_vram = nullptr;
    uint32_t m_vramSize = 0;
};

class slCityScapeModelLibrary
{
public:
    enum : int32_t
    {
        State_NotLoaded = 0,
        State_Loading = 1,
        State_Loaded = 2,
        State_Failed = 3,
    };

    slCityScapeModelLibrary() = default;
    ~slCityScapeModelLibrary();
    slCityScapeModelLibrary(const slCityScapeModelLibrary&) = delete;
    slCityScapeModelLibrary& operator=(const slCityScapeModelLibrary&) = delete;

    bool Load(const char* path);
    // Creates the entries and starts streaming the named chunks.
    void Begin(uint32_t id, const std::vector<std::string>& names);
    void Update();
    void ReleaseResources();

    int32_t GetState() const { return m_state; }
    uint32_t GetId() const { return m_id; }
    uint32_t GetEntryCount() const { return uint32_t(m_entries.size()); }
    slCityScapeModelEntry* GetEntry(uint32_t index) { return index < m_entries.size() ? &m_entries[index] : nullptr; }
    int32_t GetChunkCount() const { return m_chunkCount; }
    slCityScapeModelChunk* GetChunk(int32_t index) { return index >= 0 && index < m_chunkCount ? &m_chunks[index] : nullptr; }

    // Fills the nine entries of an arrived chunk.
    void FinishChunk(int32_t chunkIndex);
    void AppendChunkEntries(const char* name);

    int32_t m_state = State_NotLoaded;
    uint32_t m_id = 0;
    std::vector<slCityScapeModelEntry> m_entries;
    int32_t m_chunkCount = 0;
    slCityScapeModelChunk* m_chunks = nullptr;
    std::vector<slCityScapeModelChunk*> m_pending;
};

class slCityScapeModelManager : public crSingleton<slCityScapeModelManager>
{
public:
    ~slCityScapeModelManager() override { DestroyAllLibraries(); }

    bool LoadLibrary(const char* path);
    void CreateSingleModelLibrary(const char* chunkPath);
    void Update();
    int32_t GetLoadState() const;
    slCityScapeModelEntry* GetModelEntry(uint32_t entryId);
    phyCollisionModelInstance* FindChunkCollision(const char* name);
    void DestroyAllLibraries();
    uint32_t GetLibraryCount() const { return uint32_t(m_libraries.size()); }
    slCityScapeModelLibrary* GetLibrary(uint32_t index) { return index < m_libraries.size() ? m_libraries[index] : nullptr; }

private:
    std::vector<slCityScapeModelLibrary*> m_libraries;
};

// The environment's quit flag: arrived chunks are not finished while it is set.
void slCityScapeModelManager_SetQuitting(bool quitting);
