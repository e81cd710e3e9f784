// Streams: bank files read and decoded while they play. createSound reads the bank's header and
// tables through the file callbacks (the stream's own, or the system's) and makes a parent with
// one sub-sound per entry; a sub-sound's reader opens at its first play and fills a window of
// decoded frames from the file as the mix asks for them. Every buffer comes from the block.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "Sound/SNV_Bank.h"
#include "Sound/SNV_BankStream.h"
#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
// Tables larger than this are refused: they are read whole at open.
constexpr uint32_t k_streamMaxTables = 1u << 20;

struct StreamFile;

// Adapts the file callbacks to the byte source that BankStreamReader takes. It points back at the
// StreamFile that contains it, so a StreamFile must stay at the address where it was built.
class StreamByteSource : public BankByteSource
{
public:
    explicit StreamByteSource(StreamFile* file) : m_file(file) {}
    uint32_t Read(void* out, uint32_t size) override;
    bool Seek(uint32_t position) override;

private:
    StreamFile* m_file;
};

// One open file, owned by the parent sound and shared by the readers of all its sub-sounds.
// position mirrors where the callbacks stand in the file. failed is sticky: once set, Read gives 0
// and Seek gives false for every sub-sound.
struct StreamFile
{
    FileOpenCallback open = nullptr;
    FileCloseCallback close = nullptr;
    FileReadCallback read = nullptr;
    FileSeekCallback seek = nullptr;
    void* handle = nullptr;
    void* user = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
    bool failed = false;
    StreamByteSource source{this};
    // What each sub-sound's reader needs of its entry, kept from the open.
    BankStreamEntry* entries = nullptr;
    int32_t entryCount = 0;
};

uint32_t StreamByteSource::Read(void* out, uint32_t size)
{
    StreamFile* f = m_file;
    if (f->failed || size == 0)
        return 0;
    uint32_t got = 0;
    const Result result = f->read(f->handle, out, size, &got, f->user);
    // A callback that reports more than was asked must not push position, or the caller's offset,
    // past the buffer.
    got = std::min(got, size);
    f->position += got;
    // An error that still delivered bytes counts as a short read; only an error with no bytes
    // marks the file as failed. Zero bytes with Ok does not.
    if (result != Result::Ok && got == 0)
        f->failed = true;
    return got;
}

bool StreamByteSource::Seek(uint32_t position)
{
    StreamFile* f = m_file;
    if (f->failed)
        return false;
    // Reading straight on costs no seek callback.
    if (position == f->position)
        return true;
    if (position > f->size || f->seek(f->handle, position, f->user) != Result::Ok)
        return false;
    f->position = position;
    return true;
}

namespace
{
void* streamAllocate(size_t bytes, void*)
{
    return Block_Alloc(bytes);
}

void streamRelease(void* memory, void*)
{
    Block_Free(memory);
}

// Accepts null. A null handle skips the close callback, which Stream_Create relies on after a
// failed open by clearing the handle first.
void streamCloseFile(StreamFile* file)
{
    if (file == nullptr)
        return;
    if (file->close != nullptr && file->handle != nullptr)
        file->close(file->handle, file->user);
    Block_Free(file->entries);
    Block_Delete(file);
}

void streamFreeSub(Sound::State* sub)
{
    if (sub->reader != nullptr)
        Block_Delete(sub->reader);
    Block_Free(sub->syncPoints);
    Block_Delete(sub);
}

// Read may return fewer bytes than asked, so this loops until size is reached; a read of 0 before
// that makes the whole call fail.
bool streamReadAll(StreamFile* file, uint32_t position, void* out, uint32_t size)
{
    if (!file->source.Seek(position))
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    for (uint32_t done = 0; done < size;)
    {
        const uint32_t got = file->source.Read(bytes + done, size - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}
}  // namespace

Result Stream_Create(System::State* system, const char* name, uint32_t mode, const CreateSoundExInfo* info,
                     Sound::State** sound)
{
    StreamFile* file = Block_New<StreamFile>();
    if (file == nullptr)
        return Result::Memory;
    // The caller's callbacks count only as a full set of four. If one is missing, all four come
    // from the system, so a handle from one set is not passed to the other.
    const bool own = info != nullptr && info->fileUserOpen != nullptr && info->fileUserClose != nullptr &&
                     info->fileUserRead != nullptr && info->fileUserSeek != nullptr;
    // Copied into the file, so a later setFileSystem leaves streams that are already open on the
    // callbacks that opened them.
    file->open = own ? info->fileUserOpen : system->fileOpen;
    file->close = own ? info->fileUserClose : system->fileClose;
    file->read = own ? info->fileUserRead : system->fileRead;
    file->seek = own ? info->fileUserSeek : system->fileSeek;
    if (file->open == nullptr || file->read == nullptr || file->seek == nullptr)
    {
        Block_Delete(file);
        return Result::FileNotFound;
    }
    Result result = file->open(name, &file->size, &file->handle, &file->user);
    if (result != Result::Ok)
    {
        file->handle = nullptr;
        streamCloseFile(file);
        return result;
    }
    // The header, then the tables it points to.
    uint8_t header[kBankHeaderSize];
    uint32_t tablesEnd = 0;
    uint32_t imageSize = 0;
    std::string error;
    // The header alone tells how far the tables reach. An image larger than the file means the
    // file is cut short, and is refused like oversized tables.
    if (!streamReadAll(file, 0, header, sizeof(header)) ||
        !Bank::TablesExtent(header, sizeof(header), &tablesEnd, &imageSize, &error) || tablesEnd > k_streamMaxTables ||
        imageSize > file->size)
    {
        // Taken before the file is freed: it separates a read error (FileBad) from bytes that
        // arrived but do not describe a usable bank (Format).
        const bool read = !file->failed;
        streamCloseFile(file);
        return read ? Result::Format : Result::FileBad;
    }
    // Read again from position 0, header included, so that OpenIndex gets one contiguous block.
    uint8_t* tables = static_cast<uint8_t*>(Block_Alloc(tablesEnd));
    Bank bank;
    if (tables == nullptr)
        result = Result::Memory;
    else if (!streamReadAll(file, 0, tables, tablesEnd))
        result = Result::FileBad;
    else if (!bank.OpenIndex(tables, tablesEnd, file->size, &error) || bank.Count() == 0)
        result = Result::Format;
    Block_Free(tables);
    Sound::State* parent = nullptr;
    Sound::State** subs = nullptr;
    if (result == Result::Ok)
    {
        parent = Block_New<Sound::State>();
        subs = static_cast<Sound::State**>(Block_Alloc(sizeof(Sound::State*) * bank.Count()));
        file->entries = static_cast<BankStreamEntry*>(Block_Alloc(sizeof(BankStreamEntry) * bank.Count()));
        if (parent == nullptr || subs == nullptr || file->entries == nullptr)
            result = Result::Memory;
    }
    // Counts the finished sub-sounds, which are exactly the ones the failure path below has to
    // free.
    int32_t made = 0;
    for (size_t i = 0; result == Result::Ok && i < bank.Count(); ++i)
    {
        const BankEntry& entry = bank.Entry(i);
        file->entries[i] = BankStreamReader::Describe(entry);
        file->entryCount = int32_t(i + 1);
        Sound::State* sub = nullptr;
        result = Sound_NewEntry(system, entry, mode, parent, &sub);
        if (result != Result::Ok)
            break;
        sub->streamEntry = int32_t(i);
        sub->streamWindow = info != nullptr ? info->decodeBufferSize : 0;
        subs[i] = sub;
        made = int32_t(i + 1);
    }
    if (result == Result::Ok)
    {
        // The parent must be complete before Stream_Open, which reaches the file and its entries
        // through sub->parent.
        parent->handle.m_state = parent;
        parent->subSounds = subs;
        parent->numSubSounds = made;
        parent->streamFile = file;
        // The first entry's decoder opens now, so that data that does not decode fails the open.
        result = Stream_Open(subs[0]);
    }
    if (result != Result::Ok)
    {
        for (int32_t i = 0; i < made; ++i)
            streamFreeSub(subs[i]);
        Block_Free(subs);
        Block_Delete(parent);
        streamCloseFile(file);
        return result;
    }
    // Comes after the last point of failure, because it links the parent into the system's list
    // and the clean-up above does not unlink.
    Sound_Setup(system, parent, mode);
    *sound = parent;
    return Result::Ok;
}

// Opens the sub-sound's reader once; a call with a reader in place returns Ok at once. A failed
// decoder open is remembered in streamFailed, so later plays fail without touching the file, while
// running out of memory can be retried.
Result Stream_Open(Sound::State* sub)
{
    if (sub->reader != nullptr)
        return Result::Ok;
    if (sub->streamFailed)
        return Result::Format;
    StreamFile* file = sub->parent != nullptr ? sub->parent->streamFile : nullptr;
    if (file == nullptr || sub->streamEntry < 0 || sub->streamEntry >= file->entryCount)
        return Result::InvalidParam;
    BankStreamReader* reader = Block_New<BankStreamReader>();
    if (reader == nullptr)
        return Result::Memory;
    BankStreamMemory memory;
    memory.allocate = &streamAllocate;
    memory.release = &streamRelease;
    if (!reader->Open(file->entries[sub->streamEntry], &file->source, sub->streamWindow, memory, nullptr))
    {
        Block_Delete(reader);
        sub->streamFailed = true;
        return file->failed ? Result::FileBad : Result::Format;
    }
    sub->reader = reader;
    return Result::Ok;
}

// Asks the reader to have the wanted frames from the given frame in its window. A failure sticks,
// so every later call for this sub-sound returns false.
bool Stream_Prepare(Sound::State* sub, uint32_t frame, uint32_t wanted)
{
    if (sub->reader == nullptr || sub->streamFailed)
        return false;
    if (!sub->reader->Prepare(frame, wanted))
    {
        sub->streamFailed = true;
        return false;
    }
    return true;
}

// Does not check the reader: call it only for a sub-sound whose Stream_Prepare has returned true.
void Stream_Window(const Sound::State* sub, const int16_t** pcm, uint32_t* base, uint32_t* count)
{
    *pcm = sub->reader->Window();
    *base = sub->reader->WindowStart();
    *count = sub->reader->WindowCount();
}

// Readers go before the file, because they were opened on its byte source. The sub-sounds
// themselves stay, without a reader.
void Stream_Release(Sound::State* parent)
{
    for (int32_t i = 0; i < parent->numSubSounds; ++i)
    {
        Sound::State* sub = parent->subSounds[i];
        if (sub->reader != nullptr)
        {
            Block_Delete(sub->reader);
            sub->reader = nullptr;
        }
    }
    streamCloseFile(parent->streamFile);
    parent->streamFile = nullptr;
}
}  // namespace SNV::Mixer
