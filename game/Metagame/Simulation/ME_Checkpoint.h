#pragma once
// The single-player checkpoint image: one fixed block of memory (in the root pool) from which
// every part of a checkpoint takes its bytes in order of need, and a header that locates them
// (offsets into the image, never pointers). Saving writes the running mission into it; restoring loads it back.
// The file form "checkpoint.bcpdata" is little-endian 32-bit words: version, mission
// fingerprint, entity count, the entity records (each with its component bytes), then the five
// blocks as size and bytes. A file comes from outside the game: a damaged one is refused with
// one log line, never a fatal error.

#include <cstddef>
#include <cstdint>
#include <string>

class utlSerializer;

constexpr uint32_t meCheckpoint_ImageSize = 4501504;
constexpr uint32_t meCheckpoint_Version = 1;

// One entity of the image: id, type, its component bytes (size and offset in the image), state
// flags, health and three further words (creation type, prototype id, active).
struct meCheckpointEntityRecord
{
    uint32_t id;
    uint32_t type;
    uint32_t componentSize;
    uint32_t componentOffset;
    uint32_t flags;
    float health;
    uint32_t words[3];
};
static_assert(sizeof(meCheckpointEntityRecord) == 36);

// The blocks besides the entities, in the order of the file.
enum meCheckpointBlock : int32_t
{
    meCheckpointBlock_Generic = 0,
    meCheckpointBlock_JobResults,
    meCheckpointBlock_Script,
    meCheckpointBlock_ComponentTables,
    meCheckpointBlock_Mission,
    meCheckpointBlock_Count,
};

class meCheckpoint
{
public:
    // Header zeroed, the image allocated (in the game pool) and zeroed.
    meCheckpoint();
    ~meCheckpoint();
    meCheckpoint(const meCheckpoint&) = delete;
    meCheckpoint& operator=(const meCheckpoint&) = delete;

    // Used count 0, script size 0, no script block, the image zeroed.
    void Reset();

    // The scripts add the lengths of what they will store, then ask for the block once:
    // ((size + 1) rounded down to 32) + 32 bytes, zeroed, so the text always ends in 0.
    void AddScriptSize(uint32_t bytes) { m_scriptSize += bytes; }
    uint32_t GetScriptSize() const { return m_scriptSize; }
    char* GetScriptBlock();

    // Bytes from the image; the fatal error "Checkpoint out of memory." when the used count
    // would reach the image's size.
    uint8_t* Take(uint32_t size);
    uint32_t GetUsed() const { return m_used; }

    uint32_t GetVersion() const { return m_version; }
    uint32_t GetFingerprint() const { return m_fingerprint; }
    uint32_t GetEntityCount() const { return m_entityCount; }
    const meCheckpointEntityRecord* GetRecord(uint32_t index) const;
    const uint8_t* GetComponentData(const meCheckpointEntityRecord& record) const;
    uint32_t GetBlockSize(meCheckpointBlock block) const { return m_blockSize[block]; }
    const uint8_t* GetBlock(meCheckpointBlock block) const;

    // The running mission into the image; false (reported on the script channel) when the
    // player is dying or dead, the image then untouched. The Lua text is the scripts' own.
    bool Save(const char* luaText, size_t luaLength);
    // Restarts the mission and loads the image back; false (logged, nothing restarted) when the
    // image is of another version or mission, or its sizes do not match the running mission.
    bool Restore();
    // Logs "Checkpoint version mismatch\n", "Checkpoint was saved using different level/misison
    // data\n" or "Checkpoint contains a differing number of entities\n\n" and answers false.
    bool ValidateHeader(uint32_t fingerprint, uint32_t entityCount) const;

    // The file form: its size, and the bytes written into a buffer of at least that size.
    uint32_t GetFileSize() const;
    void WriteFileBytes(uint8_t* out) const;
    // Reads a file's bytes into the image (reset first); false and one log line on a damaged
    // file (short, another version, sizes past the file or the image, bytes past the end),
    // the image then reset.
    bool ReadFileBytes(const void* data, size_t size);
    // The file beside the profile: written atomically; read whole.
    bool WriteToFile(const char* name);
    bool ReadFromFile(const char* name);

    // The fingerprint and entity count of the running mission (0 when none).
    static uint32_t GetRunningFingerprint();
    static uint32_t GetRunningEntityCount();

private:
    // Null when size bytes do not fit (used count would reach the image's size).
    uint8_t* TryTake(uint32_t size);
    uint32_t OffsetOf(const uint8_t* bytes) const { return uint32_t(bytes - m_image); }

    uint32_t m_version = 0;
    uint32_t m_fingerprint = 0;
    uint32_t m_entityCount = 0;
    uint32_t m_recordsOffset = 0;
    uint32_t m_blockSize[meCheckpointBlock_Count] = {};
    uint32_t m_blockOffset[meCheckpointBlock_Count] = {};
    uint32_t m_scriptSize = 0;
    bool m_hasScriptBlock = false;
    uint8_t* m_image = nullptr;
    uint32_t m_used = 0;
};

// The generic block (sizing, saving or loading), piece by piece in the save's order: the HUD's
// objective elements, the ace-kill zone manager, the music record and the sound placements' count
// and flags (an empty manager's with sound off, and then read past), the city's damage (with a
// city), the session statistics; each piece's size logged when asked (a sizer; the sound
// records' with sound on). False when a piece refused what it read.
bool meCheckpoint_SerialiseGeneric(utlSerializer& serializer, bool logSizes);

// The sound's piece of the generic block (the music record, the sound placements' flags), set by
// the sound floor at start-up; none leaves the piece empty. It serialises its records and logs
// their sizes when asked, and answers false when it refused what it read.
using meCheckpointSoundPiece = bool (*)(utlSerializer& serializer, bool logSizes);
void meCheckpoint_SetSoundPiece(meCheckpointSoundPiece piece);
meCheckpointSoundPiece meCheckpoint_GetSoundPiece();
// A piece's size so far (a sizer's count while sizes are logged, else 0) and its size line.
uint32_t meCheckpoint_SizeSoFar(utlSerializer& serializer, bool logSizes);
void meCheckpoint_LogPieceSize(bool logSizes, const char* what, uint32_t before, uint32_t after);

// "<the profile's folder>/<name>": $XDG_DATA_HOME/Tarnwing2; empty when there is no such folder.
std::string meCheckpoint_GetFilePath(const char* name);

