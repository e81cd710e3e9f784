/*
 * Streams one bank entry from a byte source into a window of 16-bit frames, with memory taken
 * through the caller's hooks. Prepare drives it: it moves or trims the window, then fills it from
 * PCM16 bytes directly or from Vorbis. For Vorbis, ReadPage appends checked Ogg pages to an input
 * buffer, the stb push decoder consumes them, and TakeDecoded drops or converts the output. Pages
 * passed on the way leave marks from which SeekTo can start again. A fault is stored in m_error
 * and stops further reading until the reader is opened again.
 */
#include "Sound/SNV_BankStream.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Sound/SNV_BankLayout.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace SNV
{
namespace
{
// A seek this far ahead (or less) decodes forward instead of starting again.
constexpr uint32_t k_streamForwardSeconds = 4;
// The decoder's block starts at 128 KiB and doubles whenever stb finds it too small, five times at
// most, up to 4 MiB.
constexpr uint32_t k_streamDecoderFirst = 128 * 1024;
constexpr uint32_t k_streamDecoderMost = 4 * 1024 * 1024;

// The nothrow form gives null when memory runs out, which the callers turn into a stream error
// instead of an exception.
void* streamHeapAllocate(size_t bytes, void*)
{
    return ::operator new(bytes, std::nothrow);
}

void streamHeapRelease(void* memory, void*)
{
    ::operator delete(memory);
}

// Full scale is 32768, one more than int16_t can hold above zero, hence the clamp: 0.5 gives
// 16384, -1.0 gives -32768 and 1.0 gives 32767.
int16_t streamToPcm(float value)
{
    const long v = std::lrintf(value * 32768.0f);
    return int16_t(std::clamp<long>(v, -32768, 32767));
}
}  // namespace

BankStreamReader::~BankStreamReader()
{
    Close();
}

// Formats the message on its own first, then puts the entry's name in front, all in fixed buffers
// that cut what is too long. m_entry must be set by then, which is why Open copies the entry
// before its first step that can fail.
bool BankStreamReader::Fail(const char* format, ...)
{
    char text[192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::snprintf(m_error, sizeof(m_error), "Sound bank stream: entry \"%.63s\": %.191s", m_entry.name, text);
    return false;
}

void* BankStreamReader::Allocate(size_t bytes)
{
    return m_memory.allocate(bytes, m_memory.user);
}

// Null is stopped here, so a caller's release hook need not cope with it.
void BankStreamReader::Release(void* memory)
{
    if (memory != nullptr)
        m_memory.release(memory, m_memory.user);
}

// Adds up the three blocks now held: a stereo window of 48000 frames counts 192000 bytes. After
// Close the sizes are zero and so is the sum.
size_t BankStreamReader::MemoryBytes() const
{
    return size_t(m_capacity) * m_channels * sizeof(int16_t) + m_inputCapacity + m_decoderBytes;
}

// Can be called at any time and repeatedly, as pointers and sizes are reset once the blocks are
// given back.
void BankStreamReader::Close()
{
    // The decoder lives inside m_decoderMemory, so it has to be closed before that block is
    // released.
    if (m_vorbis != nullptr)
        stb_vorbis_close(m_vorbis);
    m_vorbis = nullptr;
    // Open sets both hooks before it allocates, so without a release hook there is no block to
    // give back.
    if (m_memory.release != nullptr)
    {
        Release(m_window);
        Release(m_decoderMemory);
        Release(m_input);
    }
    m_window = nullptr;
    m_decoderMemory = nullptr;
    m_input = nullptr;
    m_decoderBytes = m_inputCapacity = m_capacity = 0;
    m_source = nullptr;
    m_error[0] = '\0';
    m_windowStart = m_windowCount = m_next = m_discard = 0;
    m_markCount = 0;
    m_haveLoopMark = false;
    // Points at output buffers that belong to the decoder, so it must not outlive it.
    m_pending = nullptr;
    m_pendingCount = m_pendingTaken = 0;
}

// Copies the values needed for streaming, with the name in a fixed array that cuts a longer one.
// The loop end and the sync points are left out, as the reader only uses the loop start, to place
// a mark.
BankStreamEntry BankStreamReader::Describe(const BankEntry& entry)
{
    BankStreamEntry out;
    std::snprintf(out.name, sizeof(out.name), "%s", entry.name.c_str());
    out.format = entry.format;
    out.channels = entry.channels;
    out.rate = entry.rate;
    out.frames = entry.frames;
    out.loopStart = entry.loopStart;
    out.dataOffset = entry.dataOffset;
    out.dataSize = entry.dataSize;
    return out;
}

bool BankStreamReader::Open(const BankEntry& entry, BankByteSource* source, uint32_t windowFrames,
                            const BankStreamMemory& memory, std::string* error)
{
    return Open(Describe(entry), source, windowFrames, memory, error);
}

// A PCM16 entry touches the source only at the first Prepare, while a Vorbis entry reads its
// headers right here. The source is kept as a pointer and must stay valid until Close.
bool BankStreamReader::Open(const BankStreamEntry& entry, BankByteSource* source, uint32_t windowFrames,
                            const BankStreamMemory& memory, std::string* error)
{
    Close();
    m_entry = entry;
    m_memory = memory;
    // The hooks count as a pair: if either is missing both are replaced, so a block is never
    // released to a heap it did not come from.
    if (m_memory.allocate == nullptr || m_memory.release == nullptr)
    {
        m_memory.allocate = &streamHeapAllocate;
        m_memory.release = &streamHeapRelease;
    }
    m_channels = entry.channels;
    // A smaller request is raised to 4096 frames, so MemoryBytes can show more than the caller
    // asked for.
    m_capacity = std::max<uint32_t>(windowFrames, 4096);
    m_window = static_cast<int16_t*>(Allocate(size_t(m_capacity) * m_channels * sizeof(int16_t)));
    m_source = source;
    // Marks begin about four seconds apart, 192000 frames at 48000 Hz. A spacing of at least one
    // frame keeps the marks strictly rising.
    m_markSpacing = std::max<uint32_t>(entry.rate * 4, 1);
    bool ok = m_window != nullptr;
    if (!ok)
        Fail("no memory for a window of %u frames", m_capacity);
    if (ok && entry.format == BankFormat::Vorbis)
    {
        // A first size only; ReadPage enlarges the buffer when a page does not fit.
        m_inputCapacity = 16 * 1024;
        m_input = static_cast<uint8_t*>(Allocate(m_inputCapacity));
        ok = m_input != nullptr ? StartVorbis(0, true) : Fail("no memory for its input");
    }
    if (!ok)
    {
        // Taken before Close, which empties m_error.
        if (error != nullptr)
            *error = m_error;
        Close();
        return false;
    }
    return true;
}

// The position counts from the start of the bank, not of the entry's data. It leaves the source
// right behind the bytes read, which ReadPage uses to go on without another seek.
bool BankStreamReader::ReadAt(uint32_t position, void* out, uint32_t size)
{
    if (!m_source->Seek(position))
        return Fail("the source refused to seek to byte %u", position);
    uint32_t done = 0;
    uint8_t* bytes = static_cast<uint8_t*>(out);
    // The source may give less than asked, so reading goes on until the size is reached; zero
    // bytes count as the end or a fault.
    while (done < size)
    {
        const uint32_t got = m_source->Read(bytes + done, size - done);
        if (got == 0)
            return Fail("the source gave %u of %u bytes at byte %u", done, size, position);
        done += got;
    }
    return true;
}

// From the beginning it builds a new decoder out of the header pages. Otherwise it keeps the
// decoder, whose headers are already known, and only moves the input to the page at offset.
bool BankStreamReader::StartVorbis(uint32_t offset, bool fromBeginning)
{
    // Input and output of the old position are dropped together, as leftover bytes would otherwise
    // run into the pages of the new one.
    m_inputUsed = m_inputTaken = 0;
    m_pending = nullptr;
    m_pendingCount = m_pendingTaken = 0;
    m_dataOffset = offset;
    m_dataEnd = false;
    if (fromBeginning)
    {
        // A restart uses the decoder's block again at the size it has grown to, so the old decoder
        // must be closed before a new one is built in it.
        if (m_vorbis != nullptr)
            stb_vorbis_close(m_vorbis);
        m_vorbis = nullptr;
        m_sequence = 0;
        m_haveLastPage = false;
        // The headers: pages until the decoder opens, with a larger block for it when it asks.
        for (;;)
        {
            // A false result means either a fault that already has its text or the end of the
            // data, which needs one here.
            if (!ReadPage())
                return Failed() ? false : Fail("the Vorbis data ends inside its headers");
            if (m_decoderMemory == nullptr)
            {
                m_decoderBytes = k_streamDecoderFirst;
                m_decoderMemory = static_cast<char*>(Allocate(m_decoderBytes));
                if (m_decoderMemory == nullptr)
                    return Fail("no memory for the decoder");
            }
            for (;;)
            {
                stb_vorbis_alloc block = {m_decoderMemory, int(m_decoderBytes)};
                int used = 0;
                int code = 0;
                // Each try parses the headers again from the first byte. Nothing counts as taken
                // until it succeeds, so ReadPage keeps the earlier pages and appends the next.
                m_vorbis = stb_vorbis_open_pushdata(m_input, int(m_inputUsed), &used, &code, &block);
                if (m_vorbis != nullptr)
                {
                    // The bytes behind the headers may already be audio and stay in the buffer for
                    // the first decode.
                    m_inputTaken = uint32_t(used);
                    break;
                }
                // Leaves only the inner loop; the outer one then reads another page.
                if (code == VORBIS_need_more_data)
                    break;
                if (code != VORBIS_outofmem || m_decoderBytes >= k_streamDecoderMost)
                    return Fail("its Vorbis headers do not decode (decoder error %d)", code);
                // The old block goes first, so the two are never held together. Its content is not
                // needed, as the next try starts over.
                Release(m_decoderMemory);
                m_decoderBytes *= 2;
                m_decoderMemory = static_cast<char*>(Allocate(m_decoderBytes));
                if (m_decoderMemory == nullptr)
                {
                    m_decoderBytes = 0;
                    return Fail("no memory for the decoder");
                }
            }
            if (m_vorbis != nullptr)
                break;
        }
        // The window is sized and interleaved by the entry's channel count, so a stream with
        // another count would not fit it.
        const stb_vorbis_info info = stb_vorbis_get_info(m_vorbis);
        if (uint32_t(info.channels) != m_entry.channels || info.sample_rate != m_entry.rate)
            return Fail("says %u channels at %u Hz, its Vorbis data %d at %u Hz", m_entry.channels, m_entry.rate,
                        info.channels, info.sample_rate);
        m_next = 0;
        m_aligned = true;
        ++m_restarts;
        return true;
    }
    // At a marked page: the decoder finds its place again on its own.
    stb_vorbis_flush_pushdata(m_vorbis);
    // Until FillVorbis knows the position again, m_next holds the wanted frame and not the
    // decoder's place.
    m_aligned = false;
    m_resyncPage = true;
    m_resyncOutput = 0;
    // Keeps NoteMark from pairing the last page before the jump with the first one after it.
    m_haveLastPage = false;
    ++m_resyncs;
    return true;
}

// Appends one whole page to the input and checks it like CheckOggPages, but with the state kept in
// members from call to call. False without an error means that the last page has already been
// read.
bool BankStreamReader::ReadPage()
{
    using namespace BankLayout;
    if (m_dataEnd || Failed())
        return false;
    const uint32_t dataSize = uint32_t(m_entry.dataSize);
    // The data is used up but no page carried the end flag, as that would have set m_dataEnd.
    if (m_dataOffset >= dataSize)
        return Fail("the Ogg stream has no last page");
    // Room for a whole page behind what the decoder has not taken yet.
    if (m_inputTaken > 0)
    {
        // The regions can overlap, which memmove allows. With 5000 bytes used and 4200 taken, the
        // last 800 move to the front.
        std::memmove(m_input, m_input + m_inputTaken, m_inputUsed - m_inputTaken);
        m_inputUsed -= m_inputTaken;
        m_inputTaken = 0;
    }
    // 27 fixed bytes and up to 255 segment sizes: the page's length must be known before room is
    // made for it.
    uint8_t header[kOggHeaderSize + 255];
    const uint32_t left = dataSize - m_dataOffset;
    const uint32_t at = uint32_t(m_entry.dataOffset) + m_dataOffset;
    if (left < kOggHeaderSize || !ReadAt(at, header, kOggHeaderSize))
        return Failed() ? false : Fail("Ogg page %u missing at byte %u", m_sequence, m_dataOffset);
    if (std::memcmp(header, "OggS", 4) != 0 || header[4] != 0)
        return Fail("Ogg page %u missing at byte %u", m_sequence, m_dataOffset);
    const uint32_t segments = header[26];
    if (left < kOggHeaderSize + segments)
        return Fail("Ogg page %u has a bad header", m_sequence);
    // Goes on where ReadAt stopped, without a seek, so nothing else may move the source during
    // this call.
    for (uint32_t got = 0; got < segments;)
    {
        const uint32_t read = m_source->Read(header + kOggHeaderSize + got, segments - got);
        if (read == 0)
            return Fail("the source gave %u of the %u segment sizes of Ogg page %u", got, segments, m_sequence);
        got += read;
    }
    uint32_t body = 0;
    for (uint32_t i = 0; i < segments; ++i)
        body += header[kOggHeaderSize + i];
    const uint32_t length = kOggHeaderSize + segments + body;
    if (length > left)
        return Fail("Ogg page %u runs past the data", m_sequence);
    if (m_inputUsed + length > m_inputCapacity)
    {
        // Doubles, or takes what is needed if that is more, up to the cap. With 4000 bytes used of
        // 16384, a page of 20000 needs 24000 and gets 32768 if the cap allows it.
        const uint32_t capacity = std::min(std::max(m_inputCapacity * 2, m_inputUsed + length), 2 * kMaxPageSize);
        if (m_inputUsed + length > capacity)
            return Fail("a packet spans more than two Ogg pages");
        uint8_t* grown = static_cast<uint8_t*>(Allocate(capacity));
        if (grown == nullptr)
            return Fail("no memory for %u bytes of input", capacity);
        std::memcpy(grown, m_input, m_inputUsed);
        Release(m_input);
        m_input = grown;
        m_inputCapacity = capacity;
    }
    uint8_t* page = m_input + m_inputUsed;
    std::memcpy(page, header, kOggHeaderSize + segments);
    uint32_t got = 0;
    while (got < body)
    {
        const uint32_t read = m_source->Read(page + kOggHeaderSize + segments + got, body - got);
        if (read == 0)
            return Fail("the source gave %u of the %u bytes of Ogg page %u", got, body, m_sequence);
        got += read;
    }
    // Tested before m_inputUsed moves on, so a damaged page never becomes input for the decoder.
    if (OggPageCrc(page, length) != Read32(page + kOggCrcOffset))
        return Fail("Ogg page %u fails its checksum", m_sequence);
    const uint8_t flags = page[5];
    const uint32_t serial = Read32(page + 14);
    const uint32_t sequence = Read32(page + 18);
    // Taken from the first page and kept for later starts at a mark, so a page of another stream
    // is noticed there too.
    if (m_sequence == 0 && m_dataOffset == 0)
        m_serial = serial;
    // After a start at a marked page the page numbers go on from the mark's.
    if (m_resyncPage)
        m_sequence = sequence;
    m_resyncPage = false;
    if (serial != m_serial || sequence != m_sequence || ((flags & 2) != 0) != (sequence == 0) ||
        (sequence == 0 && (flags & 1) != 0))
        return Fail("Ogg page %u is out of its stream's order", m_sequence);
    const uint64_t granule = uint64_t(Read32(page + kOggGranuleOffset)) | uint64_t(Read32(page + kOggGranuleOffset + 4)) << 32;
    const uint32_t offset = m_dataOffset;
    m_inputUsed += length;
    m_dataOffset += length;
    ++m_sequence;
    if (flags & 4)
    {
        // The flagged page must end exactly where the entry's data ends.
        if (m_dataOffset != dataSize)
            return Fail("%u bytes follow the last Ogg page", dataSize - m_dataOffset);
        m_dataEnd = true;
    }
    // A place to start again: the decoder takes a page to find its place and decodes from the next
    // one, whose granule (the frames through its last packet) is where its frames are known again.
    m_lastGranule = granule < UINT32_MAX ? uint32_t(granule) : UINT32_MAX;
    // The mark joins the previous page's offset with this page's granule. If a page at byte 5000
    // is followed by one with granule 48000, a start at 5000 has its position known again at frame
    // 48000. Header pages make no marks, as there is no decoder yet, and neither does a page whose
    // granule is unknown or too large for 32 bits.
    if (m_vorbis != nullptr && m_haveLastPage && m_lastGranule != UINT32_MAX)
        NoteMark(m_lastPageOffset, m_lastGranule);
    m_lastPageOffset = offset;
    m_haveLastPage = m_vorbis != nullptr;
    return true;
}

// Keeps the marks in rising order and at least m_markSpacing apart. Pages read again after a seek
// back add nothing, because their granules lie below the last mark plus the spacing.
void BankStreamReader::NoteMark(uint32_t offset, uint32_t granule)
{
    // The entry's loop start: the last place to start before it.
    const uint32_t loopStart = m_entry.loopStart;
    // Replaced while granules climb towards the loop start, so the nearest one at or before it
    // remains. It is held apart from the list so that thinning cannot drop it.
    if (granule <= loopStart && (!m_haveLoopMark || granule > m_loopMark.granule))
    {
        m_loopMark = {offset, granule};
        m_haveLoopMark = true;
    }
    if (m_markCount > 0 && granule < m_marks[m_markCount - 1].granule + m_markSpacing)
        return;
    if (m_markCount == kMarkCount)
    {
        // Half the marks, twice as far apart.
        for (int32_t i = 0; i < kMarkCount / 2; ++i)
            m_marks[i] = m_marks[2 * i];
        // Marks 0, 2, 4 and so on are kept, which spreads a fixed number of them over a stream of
        // any length. A spacing of 192000 frames becomes 384000.
        m_markCount = kMarkCount / 2;
        m_markSpacing *= 2;
        // The new mark passed the old spacing, but may be too close under the doubled one.
        if (granule < m_marks[m_markCount - 1].granule + m_markSpacing)
            return;
    }
    m_marks[m_markCount++] = {offset, granule};
}

void BankStreamReader::Compact(uint32_t frame)
{
    // Frames before the wanted one are not needed any more.
    if (frame <= m_windowStart || m_windowCount == 0)
        return;
    // The window's end stays where it is, so the next frame to append is the same as before. A
    // window of 500 frames from 1000, asked for 1200, drops 200 and holds 300 from 1200.
    const uint32_t drop = std::min(frame - m_windowStart, m_windowCount);
    std::memmove(m_window, m_window + size_t(drop) * m_channels, size_t(m_windowCount - drop) * m_channels * sizeof(int16_t));
    m_windowStart += drop;
    m_windowCount -= drop;
}

// Empties the window and chooses the cheapest way to the frame: decode on, start at a mark, or
// start at the beginning. Nothing is decoded here; m_discard tells TakeDecoded how many frames to
// drop first.
bool BankStreamReader::SeekTo(uint32_t frame)
{
    m_windowStart = frame;
    m_windowCount = 0;
    // PCM16 needs no search, as FillPcm works out the byte position from the frame number.
    if (m_entry.format == BankFormat::Pcm16)
    {
        m_next = frame;
        m_discard = 0;
        return true;
    }
    const uint32_t forward = k_streamForwardSeconds * m_entry.rate;
    if (m_aligned && frame >= m_next && frame - m_next <= forward)
    {
        // m_next is the first frame not yet taken, decoded output that still waits included. At
        // 48000 Hz, going from 100000 to 250000 drops 150000 frames, which is within the limit of
        // 192000.
        m_discard = frame - m_next;
        return true;
    }
    // The nearest place to start before the frame: a mark (the loop start's first), else the
    // beginning.
    const Mark* best = nullptr;
    if (m_haveLoopMark && m_loopMark.granule <= frame)
        best = &m_loopMark;
    for (int32_t i = 0; i < m_markCount; ++i)
    {
        // Takes the highest granule that is not past the frame. On a tie the loop mark found first
        // stays.
        if (m_marks[i].granule <= frame && (best == nullptr || m_marks[i].granule > best->granule))
            best = &m_marks[i];
    }
    // A far target ahead is still reached by decoding on when the best mark lies at or behind the
    // present place, since starting there would only repeat work.
    if (m_aligned && frame >= m_next && (best == nullptr || best->granule <= m_next))
    {
        // Nothing better than going on.
        m_discard = frame - m_next;
        return true;
    }
    m_discard = 0;
    if (best == nullptr)
    {
        if (!StartVorbis(0, true))
            return false;
        // A new decoder stands at frame 0, so the frame number is also the number of frames to
        // drop.
        m_discard = frame;
        return true;
    }
    m_next = frame;   // the target; known again once the decoder has found its place
    return StartVorbis(best->offset, false);
}

// On success the window starts at the frame and holds at least the wanted count, less only where
// the window's size or the entry's end limits it. A frame at or past the end gives an empty window
// and true.
bool BankStreamReader::Prepare(uint32_t frame, uint32_t wanted)
{
    if (m_source == nullptr || Failed())
        return false;
    const uint32_t frames = m_entry.frames;
    if (frame >= frames)
    {
        m_windowStart = frame;
        m_windowCount = 0;
        return true;
    }
    wanted = std::min({wanted, m_capacity, frames - frame});
    // The end counts as inside: a caller that used up the window asks for the frame right behind
    // it, and that must go on without a seek.
    const bool inside = frame >= m_windowStart && frame <= m_windowStart + m_windowCount;
    if (!inside)
    {
        if (!SeekTo(frame))
            return false;
    }
    else
    {
        Compact(frame);
    }
    // Frames already there are enough, so the source is left alone until the window runs short.
    if (m_windowCount >= wanted)
        return true;
    // Fill the whole window, so that refills come a window apart.
    return Fill(std::min(frames - m_windowStart, m_capacity));
}

// until is a number of frames from the window's start, not a frame number, and must not exceed
// m_capacity.
bool BankStreamReader::Fill(uint32_t until)
{
    return m_entry.format == BankFormat::Pcm16 ? FillPcm(until) : FillVorbis(until);
}

bool BankStreamReader::FillPcm(uint32_t until)
{
    const uint32_t count = until - m_windowCount;
    // With 200 frames from 1000 in the window, reading goes on at frame 1200, in stereo 4800 bytes
    // into the entry's data.
    const uint32_t first = m_windowStart + m_windowCount;
    const uint64_t bytes = uint64_t(count) * m_channels * sizeof(int16_t);
    const uint64_t position = m_entry.dataOffset + uint64_t(first) * m_channels * sizeof(int16_t);
    if (!ReadAt(uint32_t(position), m_window + size_t(m_windowCount) * m_channels, uint32_t(bytes)))
        return false;
    // Raised only after the whole read succeeded, so frames from a broken read are never counted.
    m_windowCount = until;
    m_next = m_windowStart + m_windowCount;
    return true;
}

// Uses up decoded output, first for the frames to drop and then for the window. With 1024 pending,
// 300 to drop and room for 500, it leaves 224 for the next fill.
void BankStreamReader::TakeDecoded(uint32_t until)
{
    while (m_pendingTaken < m_pendingCount && (m_discard > 0 || m_windowCount < until))
    {
        const uint32_t left = uint32_t(m_pendingCount - m_pendingTaken);
        if (m_discard > 0)
        {
            const uint32_t drop = std::min(m_discard, left);
            m_discard -= drop;
            m_pendingTaken += int32_t(drop);
            m_next += drop;
            m_skipped += drop;
            continue;
        }
        const uint32_t take = std::min(until - m_windowCount, left);
        int16_t* out = m_window + size_t(m_windowCount) * m_channels;
        // The decoder gives one array per channel, so each channel is written with a stride of
        // m_channels.
        for (uint32_t c = 0; c < m_channels; ++c)
        {
            const float* in = m_pending[c] + m_pendingTaken;
            for (uint32_t i = 0; i < take; ++i)
                out[i * m_channels + c] = streamToPcm(in[i]);
        }
        m_pendingTaken += int32_t(take);
        m_windowCount += take;
        m_next += take;
    }
}

// Takes waiting output first, then decodes from the buffered input, and reads a page only when the
// decoder can do nothing with what it has.
bool BankStreamReader::FillVorbis(uint32_t until)
{
    const uint32_t frames = m_entry.frames;
    while (m_windowCount < until)
    {
        // The pending samples lie in the decoder's own buffers, which the next decode call may
        // overwrite, so they have to be used up before it.
        if (m_pendingTaken < m_pendingCount)
        {
            TakeDecoded(until);
            continue;
        }
        int channels = 0;
        float** output = nullptr;
        int samples = 0;
        const int used = stb_vorbis_decode_frame_pushdata(m_vorbis, m_input + m_inputTaken,
                                                          int(m_inputUsed - m_inputTaken), &channels, &output, &samples);
        if (used > 0)
        {
            m_inputTaken += uint32_t(used);
            // Input can be consumed without giving any samples, as with the first packet after a
            // start.
            if (samples <= 0)
                continue;
            if (!m_aligned)
            {
                // Before the decoder's place is known again: all of it lies before the frame.
                m_resyncOutput += uint32_t(samples);
                continue;
            }
            m_pending = output;
            m_pendingCount = samples;
            m_pendingTaken = 0;
            continue;
        }
        // The decoder needs more input. Every packet that ends in the pages read so far is decoded:
        // after a start at a mark, the next frame is the last page's granule once the decoder has
        // given output (its first packet there gives none).
        if (!m_aligned && m_resyncOutput > 0 && m_lastGranule != UINT32_MAX)
        {
            // Saved because StartVorbis sets m_next to 0 when it begins again.
            const uint32_t target = m_next;
            if (m_lastGranule > target)
            {
                // Past it already: from the beginning instead.
                if (!StartVorbis(0, true))
                    return false;
                m_discard = target;
                continue;
            }
            m_aligned = true;
            m_next = m_lastGranule;
            // With the last page's granule at 48000 and frame 50000 wanted, decoding goes on from
            // 48000 and the first 2000 frames are dropped.
            m_discard = target - m_lastGranule;
        }
        if (m_dataEnd)
        {
            // The last page is decoded, so no more frames will come. An entry that claims more
            // frames than its stream holds shows up here, as Parse compares the two only when it
            // has the data in memory.
            if (m_windowStart + m_windowCount < std::min(frames, m_windowStart + until))
                return Fail("its Vorbis data ends at frame %u of %u", m_windowStart + m_windowCount, frames);
            return true;
        }
        if (!ReadPage())
            return false;
    }
    return true;
}

}  // namespace SNV
