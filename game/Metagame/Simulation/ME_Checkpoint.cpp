/*
 * Hands out ranges of the checkpoint image, finds them again by offset, and converts the image to
 * its file form and back. Take and TryTake only move m_used forward; Reset alone empties the
 * image. Writing measures the file first, fills a buffer of that size and passes it on in one
 * piece. Reading collects the whole file, then checks and copies it part by part, and sets
 * version, fingerprint and entity count only after the last check has passed.
 */
#include "Metagame/Simulation/ME_Checkpoint.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "AI/Mission/AI_MissionSpec.h"
#include "AI/World/AI_EntityManager.h"
#include "Memory/MEM_PoolTable.h"
#include "Debugging/CR_Debug.h"
#include "FileIO/FI_AtomicFile.h"
#include "Metagame/State/ME_GameState.h"
#include "StandardGame/SG_SaveManager.h"
#include "Tracing/CR_Log.h"

namespace
{
constexpr uint32_t kRecordWords = 9;
constexpr uint32_t kRecordBytes = kRecordWords * 4;
// In the file the record's component bytes stand in place of its offset word.
constexpr uint32_t kFileRecordBytes = kRecordBytes - 4;

// Writes the lowest byte first whatever the machine's own order, and moves the caller's pointer on
// by four: 0x01020304 becomes 04 03 02 01.
void PutWord(uint8_t*& out, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        *out++ = uint8_t(word >> shift);
}

uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    // The copy keeps the exact bit pattern, so a health value comes back from the file unchanged,
    // and it avoids reading a float through an integer pointer.
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A bounded little-endian reader over a file's bytes; the first failure is kept as the reason.
struct FileReader
{
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;

    bool Word(uint32_t& word)
    {
        // Compares with what is left instead of adding to the position, so a huge count cannot
        // wrap around. The position never passes the size, which keeps the subtraction from going
        // below zero.
        if (size - at < 4)
            return false;
        word = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
        at += 4;
        return true;
    }
    // Gives a pointer into the file's own bytes, not a copy. A count of 0 succeeds even at the
    // very end, so an empty component or block is not mistaken for a failure as long as the bytes
    // pointer is not null.
    const uint8_t* Bytes(uint32_t count)
    {
        if (size - at < count)
            return nullptr;
        const uint8_t* start = bytes + at;
        at += count;
        return start;
    }
};

} // namespace

std::string meCheckpoint_GetFilePath(const char* name)
{
    const std::string folder = sgSave_GetDataFolder();
    // Callers test for the empty string, which stands for both a missing data folder and a null
    // name.
    if (folder.empty() || name == nullptr)
        return std::string();
    return folder + "/" + name;
}

meCheckpoint::meCheckpoint()
{
    // The root pool: the game pool's budget of the data's pool configurations has no room for
    // the image, and a spill from it would move other allocations out of their pools.
    const memRootPoolScope root;
    m_image = new uint8_t[meCheckpoint_ImageSize]();
}

meCheckpoint::~meCheckpoint()
{
    delete[] m_image;
}

// Every pointer handed out earlier still points into the image, but its bytes are now zero and
// will be given out again by the next Take.
void meCheckpoint::Reset()
{
    m_version = 0;
    m_fingerprint = 0;
    m_entityCount = 0;
    m_recordsOffset = 0;
    std::fill(std::begin(m_blockSize), std::end(m_blockSize), 0u);
    std::fill(std::begin(m_blockOffset), std::end(m_blockOffset), 0u);
    m_scriptSize = 0;
    m_hasScriptBlock = false;
    m_used = 0;
    std::memset(m_image, 0, meCheckpoint_ImageSize);
}

uint8_t* meCheckpoint::TryTake(uint32_t size)
{
    // The comparison refuses an exact fit, so m_used stays below the image size and the
    // subtraction cannot wrap. From an empty image the largest request that succeeds is 4501503
    // bytes. A request for 0 bytes succeeds and gives the current end.
    if (size >= meCheckpoint_ImageSize - m_used)
        return nullptr;
    uint8_t* bytes = m_image + m_used;
    m_used += size;
    return bytes;
}

uint8_t* meCheckpoint::Take(uint32_t size)
{
    uint8_t* bytes = TryTake(size);
    if (bytes == nullptr)
        crDebug_FatalError("Checkpoint out of memory.");
    return bytes;
}

char* meCheckpoint::GetScriptBlock()
{
    if (!m_hasScriptBlock)
    {
        // The block is always at least one byte longer than the counted text: size 30 gives 0 + 32
        // = 32 bytes, size 31 gives 32 + 32 = 64. The size is fixed at the first call; lengths
        // added afterwards do not enlarge the block.
        const uint32_t size = ((m_scriptSize + 1) & ~31u) + 32;
        m_blockOffset[meCheckpointBlock_Script] = OffsetOf(Take(size));
        m_blockSize[meCheckpointBlock_Script] = size;
        m_hasScriptBlock = true;
    }
    return reinterpret_cast<char*>(m_image + m_blockOffset[meCheckpointBlock_Script]);
}

const meCheckpointEntityRecord* meCheckpoint::GetRecord(uint32_t index) const
{
    // The bound is the header's count, which is still 0 while a file is being read; ReadFileBytes
    // therefore reaches the records through its own pointer.
    if (index >= m_entityCount)
        return nullptr;
    return reinterpret_cast<const meCheckpointEntityRecord*>(m_image + m_recordsOffset) + index;
}

const uint8_t* meCheckpoint::GetComponentData(const meCheckpointEntityRecord& record) const
{
    // The offset counts from the start of the image, not from the records. Component bytes are
    // packed without padding, so the result may not be aligned for wider types.
    return m_image + record.componentOffset;
}

const uint8_t* meCheckpoint::GetBlock(meCheckpointBlock block) const
{
    return m_image + m_blockOffset[block];
}

uint32_t meCheckpoint::GetRunningFingerprint()
{
    const meGameState* state = meGameState::GetInstance();
    const aiMissionSpec* spec = state != nullptr ? state->GetMissionSpec() : nullptr;
    return spec != nullptr ? spec->ComputeChecksum() : 0;
}

uint32_t meCheckpoint::GetRunningEntityCount()
{
    const aiEntityManager* entities = aiEntityManager::GetInstance();
    return entities != nullptr ? uint32_t(entities->GetEntityCount()) : 0;
}

// ---------------------------------------------------------------------------
// The file form

uint32_t meCheckpoint::GetFileSize() const
{
    // Must agree with WriteFileBytes word for word, as the buffer is sized from it. The 12 are the
    // three header words. One entity with 10 component bytes and five empty blocks gives 12 + (32
    // + 10) + 5 * 4 = 74.
    uint32_t size = 12;
    for (uint32_t i = 0; i < m_entityCount; ++i)
        size += kFileRecordBytes + GetRecord(i)->componentSize;
    for (uint32_t block = 0; block < meCheckpointBlock_Count; ++block)
        size += 4 + m_blockSize[block];
    return size;
}

void meCheckpoint::WriteFileBytes(uint8_t* out) const
{
    PutWord(out, m_version);
    PutWord(out, m_fingerprint);
    PutWord(out, m_entityCount);
    for (uint32_t i = 0; i < m_entityCount; ++i)
    {
        const meCheckpointEntityRecord& record = *GetRecord(i);
        PutWord(out, record.id);
        PutWord(out, record.type);
        PutWord(out, record.componentSize);
        // The component bytes go between the size and the flags, where the image's record has its
        // offset; the offset means nothing outside this image and is not written.
        if (record.componentSize != 0)
            std::memcpy(out, GetComponentData(record), record.componentSize);
        out += record.componentSize;
        PutWord(out, record.flags);
        PutWord(out, FloatBits(record.health));
        for (uint32_t word : record.words)
            PutWord(out, word);
    }
    for (uint32_t block = 0; block < meCheckpointBlock_Count; ++block)
    {
        PutWord(out, m_blockSize[block]);
        if (m_blockSize[block] != 0)
            std::memcpy(out, GetBlock(meCheckpointBlock(block)), m_blockSize[block]);
        out += m_blockSize[block];
    }
}

bool meCheckpoint::ReadFileBytes(const void* data, size_t size)
{
    Reset();
    FileReader in{static_cast<const uint8_t*>(data), data != nullptr ? size : 0};
    const char* refusal = nullptr;
    uint32_t version = 0;
    uint32_t fingerprint = 0;
    uint32_t count = 0;
    // Keeps the reason and empties the image, so offsets and sizes set before the failure do not
    // survive. Its false serves only to leave the reading lambda.
    auto refuse = [this, &refusal](const char* reason) {
        refusal = reason;
        Reset();
        return false;
    };
    // Run on the spot so that any failed check can leave by a return. Its own result is not used;
    // the outcome is read afterwards from refusal, version and the reader's position.
    [&]() {
        if (!in.Word(version) || !in.Word(fingerprint) || !in.Word(count))
            return refuse("it is shorter than its header");
        if (version != meCheckpoint_Version)
            return refuse(nullptr);
        // Each record takes at least its eight words in the file.
        if (count > (in.size - in.at) / kFileRecordBytes)
            return refuse("its entity count passes the file's end");
        // The records are taken first, as one array at the start of the freshly reset image, with
        // the component bytes behind them. A record is 36 bytes here against 32 in the file, so a
        // count that fits the file can still be too large for the image: 10 records need 360
        // bytes, not 320.
        uint8_t* recordBytes = TryTake(kRecordBytes * count);
        if (recordBytes == nullptr)
            return refuse("its entity count passes the image");
        m_recordsOffset = OffsetOf(recordBytes);
        auto* records = reinterpret_cast<meCheckpointEntityRecord*>(recordBytes);
        for (uint32_t i = 0; i < count; ++i)
        {
            meCheckpointEntityRecord& record = records[i];
            const uint8_t* component = nullptr;
            if (!in.Word(record.id) || !in.Word(record.type) || !in.Word(record.componentSize))
                return refuse("an entity record passes the file's end");
            // An entity's id must equal its index, so gaps, duplicates and reordered records are
            // all refused.
            if (record.id != i)
                return refuse("its entity records are out of order");
            if ((component = in.Bytes(record.componentSize)) == nullptr)
                return refuse("an entity's component size passes the file's end");
            uint8_t* copy = TryTake(record.componentSize);
            if (copy == nullptr)
                return refuse("an entity's component size passes the image");
            if (record.componentSize != 0)
                std::memcpy(copy, component, record.componentSize);
            // The offset is worked out anew from where the copy landed, which need not be where it
            // lay when the checkpoint was saved.
            record.componentOffset = OffsetOf(copy);
            uint32_t health = 0;
            if (!in.Word(record.flags) || !in.Word(health) || !in.Word(record.words[0]) ||
                !in.Word(record.words[1]) || !in.Word(record.words[2]))
                return refuse("an entity record passes the file's end");
            record.health = BitsFloat(health);
        }
        for (uint32_t block = 0; block < meCheckpointBlock_Count; ++block)
        {
            uint32_t blockSize = 0;
            const uint8_t* bytes = nullptr;
            if (!in.Word(blockSize) || (bytes = in.Bytes(blockSize)) == nullptr)
                return refuse("a block's size passes the file's end");
            uint8_t* copy = TryTake(blockSize);
            if (copy == nullptr)
                return refuse("a block's size passes the image");
            if (blockSize != 0)
                std::memcpy(copy, bytes, blockSize);
            m_blockOffset[block] = OffsetOf(copy);
            m_blockSize[block] = blockSize;
        }
        // The script text must end inside its block.
        if (m_blockSize[meCheckpointBlock_Script] != 0 &&
            std::memchr(GetBlock(meCheckpointBlock_Script), 0, m_blockSize[meCheckpointBlock_Script]) == nullptr)
            return refuse("its script text does not end inside its block");
        if (in.at != in.size)
            return refuse("it holds bytes past its last block");
        return true;
    }();
    // Tested before the stored reason: a file cut off after a foreign version word is reported as
    // a mismatch, not as too short. With fewer than four bytes no version was read, and the reason
    // is logged instead.
    if (version != meCheckpoint_Version && in.at >= 4)
    {
        crLog_Error("Checkpoint version mismatch\n");
        return false;
    }
    if (refusal != nullptr)
    {
        crLog_Error("Checkpoint file refused: %s\n", refusal);
        return false;
    }
    m_version = version;
    m_fingerprint = fingerprint;
    m_entityCount = count;
    // Marks a loaded script block as already taken, so GetScriptBlock returns the text from the
    // file and does not reserve a new, empty block.
    m_scriptSize = m_blockSize[meCheckpointBlock_Script];
    m_hasScriptBlock = m_scriptSize != 0;
    return true;
}

bool meCheckpoint::WriteToFile(const char* name)
{
    const std::string path = meCheckpoint_GetFilePath(name);
    if (path.empty())
    {
        crLog_Error("Checkpoint not written: there is no data folder\n");
        return false;
    }
    const uint32_t size = GetFileSize();
    // The file's bytes at the end of the image, given back once written.
    uint8_t* bytes = TryTake(size);
    // Used only when the image has too little room left for its own file form; the checkpoint is
    // then written from the heap.
    std::vector<uint8_t> spill;
    if (bytes == nullptr)
    {
        spill.resize(size);
        bytes = spill.data();
    }
    WriteFileBytes(bytes);
    const std::string folder = path.substr(0, path.rfind('/'));
    // The result is ignored because the folder usually exists already. Only the last level is
    // created, open to its owner alone.
    mkdir(folder.c_str(), 0700);
    const fiAtomicBlock block{bytes, size};
    const int error = fiFile_WriteAtomic(path.c_str(), &block, 1);
    // The file form is never empty (at least 32 bytes), so an empty spill means the bytes were
    // taken from the image. They are given back whether or not the write succeeded.
    if (spill.empty())
        m_used -= size;
    if (error != 0)
    {
        crLog_Error("Checkpoint not written to \"%s\": %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    crLog_Info("Written file \"%s\", size: %d\n", path.c_str(), int(size));
    return true;
}

bool meCheckpoint::ReadFromFile(const char* name)
{
    // Done before the file is opened, so a file that is missing or too large also leaves the
    // checkpoint empty.
    Reset();
    const std::string path = meCheckpoint_GetFilePath(name);
    std::FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        crLog_Error("Checkpoint file \"%s\" not read: it does not open\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
    {
        // Checked before the chunk is added, so the buffer never grows past the image size however
        // long the file is.
        if (bytes.size() + got > meCheckpoint_ImageSize)
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    if (tooLarge)
    {
        crLog_Error("Checkpoint file refused: it is larger than the image\n");
        return false;
    }
    return ReadFileBytes(bytes.data(), bytes.size());
}
