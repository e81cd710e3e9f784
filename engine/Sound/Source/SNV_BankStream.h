#pragma once
// One entry of a sound bank decoded while it plays: the bank's bytes come from a source that reads
// at a position (a file read through the asynchronous file system, in the game), a piece at a
// time, into a window of decoded frames of a fixed size. Whatever the entry's length, the reader
// holds the same memory: the window, one or two Ogg pages of input, the Vorbis decoder's own
// block and a fixed table of seek marks.
//
// Vorbis data is checked page by page before the decoder sees it (the capture pattern, the
// version, the page's length against the entry's data, its checksum, its stream serial and
// sequence number, the first and last page flags); a damaged page stops the reader with the
// reason. Seeking backwards (a loop, a position) starts the decoder again at a page marked on an
// earlier pass (never more than a few seconds before the frame, and exactly at the entry's own
// loop start), or at the entry's beginning, and decodes forward to the frame.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Sound/SNV_Bank.h"

namespace SNV
{

// Where a streamed bank's bytes come from.
class BankByteSource
{
public:
    virtual ~BankByteSource() = default;
    // Reads up to size bytes at the current position; fewer only at the end or on a fault.
    virtual uint32_t Read(void* out, uint32_t size) = 0;
    // Moves the position (bytes from the start of the bank); false when refused.
    virtual bool Seek(uint32_t position) = 0;
};

// Where the reader's buffers come from (the mixer's block in the game; null: the heap).
struct BankStreamMemory
{
    void* (*allocate)(size_t bytes, void* user) = nullptr;
    void (*release)(void* memory, void* user) = nullptr;
    void* user = nullptr;
};

// What the reader keeps of its entry (no heap: the reader allocates only through its memory).
struct BankStreamEntry
{
    char name[64] = {};
    BankFormat format = BankFormat::Pcm16;
    uint32_t channels = 0, rate = 0, frames = 0, loopStart = 0;
    uint64_t dataOffset = 0, dataSize = 0;
};

class BankStreamReader
{
public:
    static constexpr uint32_t kMaxPageSize = 27 + 255 + 255 * 255;
    static constexpr int32_t kMarkCount = 64;

    BankStreamReader() = default;
    ~BankStreamReader();
    BankStreamReader(const BankStreamReader&) = delete;
    BankStreamReader& operator=(const BankStreamReader&) = delete;

    // Streams the entry of a bank opened with Bank::OpenIndex through a window of windowFrames
    // frames (at least 4096). False with the reason when its first data does not decode.
    bool Open(const BankEntry& entry, BankByteSource* source, uint32_t windowFrames, const BankStreamMemory& memory,
              std::string* error);
    bool Open(const BankStreamEntry& entry, BankByteSource* source, uint32_t windowFrames,
              const BankStreamMemory& memory, std::string* error);
    static BankStreamEntry Describe(const BankEntry& entry);
    void Close();

    // Makes the window start at the frame and hold at least wanted frames from it (fewer only at
    // the entry's end); frames already in the window are kept. False on a fault of the data or
    // the source (Error()), after which the reader gives nothing more.
    bool Prepare(uint32_t frame, uint32_t wanted);

    // The window: WindowCount() frames from WindowStart(), interleaved.
    const int16_t* Window() const { return m_window; }
    uint32_t WindowStart() const { return m_windowStart; }
    uint32_t WindowCount() const { return m_windowCount; }
    uint32_t Capacity() const { return m_capacity; }
    const BankStreamEntry& Entry() const { return m_entry; }
    bool IsOpen() const { return m_source != nullptr; }
    bool Failed() const { return m_error[0] != '\0'; }
    const char* Error() const { return m_error; }
    // Bytes the reader holds (buffers and the decoder's block).
    size_t MemoryBytes() const;
    // How the frames came (tests): starts from the beginning, starts at a marked page, frames
    // decoded and thrown away on the way to a seek's frame.
    uint32_t GetRestarts() const { return m_restarts; }
    uint32_t GetResyncs() const { return m_resyncs; }
    uint64_t GetSkippedFrames() const { return m_skipped; }

private:
    // A place to start again: a page, and the granule of the page after it (where the frames are
    // known again after a start there).
    struct Mark
    {
        uint32_t offset;
        uint32_t granule;
    };

    bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void* Allocate(size_t bytes);
    void Release(void* memory);
    bool ReadAt(uint32_t position, void* out, uint32_t size);
    // Drops the window and makes the decoder produce the frame next.
    bool SeekTo(uint32_t frame);
    bool Fill(uint32_t until);
    bool FillPcm(uint32_t until);
    bool FillVorbis(uint32_t until);
    bool StartVorbis(uint32_t offset, bool fromBeginning);
    // Reads the next page into the input; false at the data's end (m_dataEnd) or on a fault.
    bool ReadPage();
    void TakeDecoded(uint32_t until);
    void NoteMark(uint32_t offset, uint32_t granule);
    void Compact(uint32_t frame);

    BankStreamEntry m_entry;
    BankByteSource* m_source = nullptr;
    BankStreamMemory m_memory;
    char m_error[300] = {};
    uint32_t m_channels = 0;

    // The window.
    int16_t* m_window = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_windowStart = 0;
    uint32_t m_windowCount = 0;
    uint32_t m_next = 0;      // the frame of the next decoded sample (the window's end while aligned)
    uint32_t m_discard = 0;   // frames still to throw away on the way to a seek's frame

    // Vorbis.
    struct stb_vorbis* m_vorbis = nullptr;
    char* m_decoderMemory = nullptr;
    uint32_t m_decoderBytes = 0;
    uint8_t* m_input = nullptr;
    uint32_t m_inputCapacity = 0;
    uint32_t m_inputUsed = 0;     // bytes held
    uint32_t m_inputTaken = 0;    // of them, consumed by the decoder
    uint32_t m_dataOffset = 0;    // next byte of the entry's data to read
    bool m_dataEnd = false;       // the last page was read
    uint32_t m_serial = 0;
    uint32_t m_sequence = 0;      // expected sequence number of the next page
    bool m_aligned = false;       // m_next is known (false after a start at a marked page)
    bool m_resyncPage = false;    // the next page read is the marked one
    uint32_t m_resyncOutput = 0;  // frames decoded since a start at a mark, before the place is known
    uint32_t m_lastGranule = 0;   // of the last page read (UINT32_MAX: none ends a packet)
    uint32_t m_lastPageOffset = 0;
    bool m_haveLastPage = false;
    float** m_pending = nullptr;  // decoded samples not yet taken
    int32_t m_pendingCount = 0;
    int32_t m_pendingTaken = 0;
    Mark m_marks[kMarkCount] = {};
    int32_t m_markCount = 0;
    uint32_t m_markSpacing = 0;   // frames between marks (doubled when the table is full)
    Mark m_loopMark = {0, 0};     // the last page before the entry's loop start, 0/0: none
    bool m_haveLoopMark = false;

    uint32_t m_restarts = 0;
    uint32_t m_resyncs = 0;
    uint64_t m_skipped = 0;
};

}  // namespace SNV
