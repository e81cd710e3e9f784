/*
 * Moves bytes to and from files or memory, directly or as compressed chunks. Read and Write apply
 * the shared enabled and failed flags and pass the transfer to RawRead and RawWrite, which each
 * concrete stream supplies. A writer brackets each block with BlockIndex and EndBlock and calls
 * WriteBlockTable last; a reader loads that table on its first BlockIndex and can then skip
 * blocks. sfCompressedCore collects raw bytes into fixed-size chunks, runs the codec on them and
 * sends the result through a stream's ordinary Read and Write. Its writer needs a Flush after the
 * last byte, and its reader the same chunk size.
 */
#include "SF_Stream.h"

#include "Memory/MEM_PoolTable.h"
#include "SF_Codec.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

// ---------------------------------------------------------------------------
// Codec adaptors

bool sfCodec_ZlibCompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    // zlib's uLongf can be wider than 32 bits, so the size goes through a local instead of a cast
    // pointer.
    uLongf produced = *destinationSize;
    const int result = compress(destination, &produced, source, sourceSize);
    *destinationSize = uint32_t(produced);
    if (result == Z_MEM_ERROR)
        crLog_Info("Error during compression due to memory shortage.\n");
    else if (result != Z_OK)
        crLog_Info("Error compressing data ( %d ).\n", result);
    return result == Z_OK;
}

bool sfCodec_ZlibUncompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    uLongf produced = *destinationSize;
    const int result = uncompress(destination, &produced, source, sourceSize);
    *destinationSize = uint32_t(produced);
    if (result == Z_MEM_ERROR)
        crLog_Info("Error during uncompression due to memory shortage.\n");
    else if (result != Z_OK)
        crLog_Info("Error uncompressing data ( %d ).\n", result);
    return result == Z_OK;
}

// A Huffman chunk is the encoded bytes alone. A full chunk decodes to the agreed chunk size (the
// decoder's room); a shorter last chunk to the symbols whose codes lie wholly in its bytes.
bool sfCodec_HuffmanEncode(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    const uint32_t room = *destinationSize;
    *destinationSize = 0;
    // Empty input is settled here because a 0 from the encoder below counts as failure.
    if (sourceSize == 0)
        return true;
    const uint32_t n = sfHuffman_Encode(source, sourceSize, destination, room);
    *destinationSize = n;
    return n != 0;
}

bool sfCodec_HuffmanDecode(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    const uint32_t room = *destinationSize;
    *destinationSize = 0;
    if (sourceSize == 0)
        return true;
    const int32_t n = sfHuffman_DecodeWholeCodes(source, sourceSize, destination, room);
    if (n < 0)
        return false;
    *destinationSize = uint32_t(n);
    return true;
}

bool sfCodec_LzCompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    // The work area is shared between calls and replaced only when a larger source arrives, so
    // chunks of equal size reuse it.
    if (sfCodec_GetWorkAreaCount() < sourceSize)
    {
        sfCodec_FreeWorkArea();
        sfCodec_AllocWorkArea(sourceSize);
    }
    *destinationSize = sfLz_Compress(source, destination, sourceSize, *destinationSize);
    return *destinationSize != 0 || sourceSize == 0;
}

bool sfCodec_LzDecompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize)
{
    *destinationSize = sfLz_Decompress(source, destination, sourceSize, *destinationSize);
    // A source under 2 bytes may decode to nothing without being a failure; for a longer one, 0
    // bytes means the decoder failed.
    return *destinationSize != 0 || sourceSize < 2;
}

// Literal marker bytes take two bytes each; Huffman codes average at most 10 bits.
uint32_t sfCodec_EncodedCapacity(uint32_t chunkSize) { return 2 * chunkSize + 1024; }

void sfDebugOutputStream_Write(const char* text, uint32_t length)
{
    if (text == nullptr)
        return;
    char line[256];
    // Stopping at 255 leaves the last element of line for the terminator, so text itself need not
    // be terminated.
    const uint32_t n = std::min<uint32_t>(length, 255);
    std::memcpy(line, text, n);
    line[n] = '\0';
    crLog_Info("%s", line);
}

// ---------------------------------------------------------------------------
// Streams and blocks

sfStream::sfStream() : m_failed(false), m_enabled(true), m_blockTableLoaded(false) {}
sfStream::~sfStream() = default;

// m_failed describes the latest transfer: a later success clears it, while the reason kept by Fail
// stays. A disabled stream returns false and leaves the flag as it was. Zero bytes succeed without
// reaching RawRead, whose 0 would otherwise be ambiguous.
bool sfStream::Read(void* buffer, uint32_t bytes)
{
    if (!m_enabled)
        return false;
    m_failed = bytes > 0 && RawRead(buffer, bytes) != bytes;
    return !m_failed;
}

bool sfStream::Write(const void* buffer, uint32_t bytes)
{
    if (!m_enabled)
        return false;
    m_failed = bytes > 0 && RawWrite(buffer, bytes) != bytes;
    return !m_failed;
}

// The position is restored even when the read fails, and the flag set by Read remains. On a memory
// stream, peeking past the end also disables the stream, as any such read does.
bool sfStream::Peek(void* buffer, uint32_t bytes)
{
    const int32_t at = Tell();
    const bool ok = Read(buffer, bytes);
    Seek(at, 0);
    return ok;
}

void sfStream::Fail(const std::string& reason)
{
    // m_record is dereferenced here, so the record context must still be alive, or have been reset
    // to null, whenever Fail can be called.
    if (m_failure.empty())
        m_failure = m_record == nullptr ? reason
                                        : "record '" + std::string(m_record->m_type) + "' at offset " +
                                              std::to_string(m_record->m_offset) + ": " + reason;
    m_failed = true;
}

void sfStream::ClearBlocks()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_blockTableLoaded = false;
}

// Saving writes the next free index and notes where the body begins; loading returns the index
// stored in the stream. Either way the position ends just after the index word, where the body
// starts.
uint32_t sfStream::BlockIndex(bool loading)
{
    if (loading)
    {
        // The table is loaded before the index is read; ReadBlockTable returns to the current
        // position, so the index word is still next.
        if (!m_blockTableLoaded)
            ReadBlockTable();
        uint32_t index = 0;
        if (RawRead(&index, 4) != 4)
            m_failed = true;
        return index;
    }
    const uint32_t index = uint32_t(m_blocks.size());
    if (RawWrite(&index, 4) != 4)
        m_failed = true;
    // Until EndBlock runs, this entry holds the body's start position, not its length.
    m_blocks.push_back(uint32_t(Tell()));
    return index;
}

// Turns the stored start into a length, so it must run once per block, with the stream at the
// block's end. A block whose index word is at 100 has its body at 104; ending at 124 stores 124 -
// 104 = 20. Nested blocks work because each has its own entry.
void sfStream::EndBlock(uint32_t index)
{
    if (index < m_blocks.size())
        m_blocks[index] = uint32_t(Tell()) - m_blocks[index];
}

void sfStream::SkipBlock(uint32_t index)
{
    if (index >= m_blocks.size())
    {
        crLog_Error("sfStream::SkipBlock: block %u is not in the block table", index);
        m_failed = true;
        return;
    }
    // The length is relative to the body's start, so this must directly follow BlockIndex, before
    // any of the body is read.
    Seek(int32_t(m_blocks[index]), 1);
}

// Call it once all blocks are ended and the position is at the end of the stream, because the
// reader finds the count in the last 4 bytes.
void sfStream::WriteBlockTable()
{
    if (!m_enabled || m_failed)
        return;
    // Or-ing in the old flag keeps an early failure from being cleared by a later word that
    // succeeds.
    for (uint32_t length : m_blocks)
        m_failed = RawWrite(&length, 4) != 4 || m_failed;
    const uint32_t count = uint32_t(m_blocks.size());
    m_failed = RawWrite(&count, 4) != 4 || m_failed;
}

void sfStream::ReadBlockTable()
{
    const int32_t at = Tell();
    const int32_t size = Size();
    m_blocks.clear();
    // Set before the checks, so an invalid table is reported once and not looked for again at
    // every BlockIndex.
    m_blockTableLoaded = true;
    uint32_t count = 0;
    // The sum is done in 64 bits: a count of 0xFFFFFFFF plus 1 would wrap to 0 in 32 bits and
    // pass. The check also bounds the resize below by the stream's size.
    if (size < 4 || Seek(-4, 2) != 0 || RawRead(&count, 4) != 4 || (uint64_t(count) + 1) * 4 > uint64_t(size))
    {
        crLog_Error("sfStream::ReadBlockTable: no valid block table at the end of the stream");
        m_failed = true;
        Seek(at, 0);
        return;
    }
    m_blocks.resize(count);
    // The lengths precede the count: with 3 blocks the table takes (3 + 1) * 4 = 16 bytes, so
    // reading starts 16 before the end.
    Seek(-int32_t((count + 1) * 4), 2);
    if (count > 0 && RawRead(m_blocks.data(), count * 4) != count * 4)
    {
        m_failed = true;
        m_blocks.clear();
    }
    Seek(at, 0);
}

// ---------------------------------------------------------------------------
// File stream

sfFileStream::sfFileStream(sfFile* file) : m_file(file) {}

// The qualified name states that this class's own Close runs; a derived part is already destroyed
// by now. Closing twice is harmless because m_file is nulled.
sfFileStream::~sfFileStream() { sfFileStream::Close(); }

void sfFileStream::Close()
{
    if (m_file != nullptr)
    {
        sfFile_Close(m_file);
        m_file = nullptr;
    }
    ClearBlocks();
}

int32_t sfFileStream::Seek(int32_t offset, int32_t whence) { return m_file != nullptr ? sfFile_Seek(m_file, offset, whence) : -1; }
int32_t sfFileStream::Tell() { return m_file != nullptr ? sfFile_Tell(m_file) : -1; }

int32_t sfFileStream::Size()
{
    if (m_file == nullptr)
        return -1;
    // The size is found by seeking to the end, so the old position has to be saved and put back.
    const int32_t at = sfFile_Tell(m_file);
    sfFile_Seek(m_file, 0, 2);
    const int32_t size = sfFile_Tell(m_file);
    sfFile_Seek(m_file, at, 0);
    return size;
}

uint32_t sfFileStream::RawRead(void* buffer, uint32_t bytes)
{
    // The request is one item of the full length, so a partial transfer counts as 0 bytes, though
    // the file position may have moved.
    return m_file != nullptr && sfFile_Read(buffer, bytes, 1, m_file) == 1 ? bytes : 0;
}

uint32_t sfFileStream::RawWrite(const void* buffer, uint32_t bytes)
{
    return m_file != nullptr && sfFile_Write(buffer, bytes, 1, m_file) == 1 ? bytes : 0;
}

// ---------------------------------------------------------------------------
// Memory buffer and stream

sfMemoryBuffer::sfMemoryBuffer(void* data, uint32_t size, bool growable, bool owned)
    : m_data(static_cast<uint8_t*>(data)), m_capacity(size), m_size(size), m_growable(growable), m_owned(owned)
{
}

sfMemoryBuffer::~sfMemoryBuffer() { Free(); }

void sfMemoryBuffer::Free()
{
    // Memory supplied by a caller is only let go, not released. m_growable and m_discarded keep
    // their values.
    if (m_owned)
        mem_Free(m_data);
    m_data = nullptr;
    m_capacity = m_size = m_readCursor = m_writeCursor = 0;
    m_owned = false;
}

bool sfMemoryBuffer::CopyFrom(const sfMemoryBuffer& other)
{
    // The copy is made before Free, so a failed allocation leaves this buffer unchanged. An empty
    // source still gets a small block, and the result is owned even if other's memory was not.
    uint8_t* copy = static_cast<uint8_t*>(mem_Allocate(other.m_capacity > 0 ? other.m_capacity : 4));
    if (copy == nullptr)
        return false;
    if (other.m_capacity > 0)
        std::memcpy(copy, other.m_data, other.m_capacity);
    Free();
    m_data = copy;
    m_capacity = other.m_capacity;
    m_size = other.m_size;
    m_readCursor = other.m_readCursor;
    m_writeCursor = other.m_writeCursor;
    m_growable = other.m_growable;
    m_owned = true;
    return true;
}

bool sfMemoryBuffer_LoadFile(const char* path, sfMemoryBuffer* buffer)
{
    sfFileStream stream(sfFile_Open(path, "rb"));
    uint8_t* data = nullptr;
    int32_t size = -1;
    if (stream.IsEnabled() && !stream.HasFailed() && stream.IsOpen())
    {
        size = stream.Size();
        if (size >= 0)
        {
            // An empty file gets 4 bytes, so that a non-null data pointer can stand for success
            // below.
            data = static_cast<uint8_t*>(mem_Allocate(size_t(size) > 0 ? size_t(size) : 4));
            if (data != nullptr && !stream.Read(data, uint32_t(size)))
            {
                mem_Free(data);
                data = nullptr;
            }
        }
    }
    // The old contents go whatever the outcome: after a failure the buffer is empty.
    buffer->Free();
    stream.Close();
    if (data == nullptr)
        return false;
    buffer->m_data = data;
    buffer->m_capacity = buffer->m_size = uint32_t(size);
    buffer->m_owned = true;
    buffer->m_growable = false;
    return true;
}

sfMemoryStream::sfMemoryStream(sfMemoryBuffer* buffer) : m_buffer(buffer)
{
    // Only the cursors are rewound; m_size stays, so existing data can be read and writing starts
    // over it from the front.
    m_buffer->m_readCursor = m_buffer->m_writeCursor = 0;
}

int32_t sfMemoryStream::Seek(int32_t offset, int32_t whence)
{
    const int64_t base = whence == 1 ? m_buffer->m_readCursor : whence == 2 ? m_buffer->m_size : 0;
    const int64_t to = base + offset;
    // The position just past the last byte is allowed. A refused seek leaves both cursors where
    // they were, and an accepted one brings them together.
    if (to < 0 || to > m_buffer->m_size)
        return -1;
    m_buffer->m_readCursor = m_buffer->m_writeCursor = uint32_t(to);
    return 0;
}

// Reports the read cursor. Writes keep it equal to the write cursor, but reads advance it alone,
// so Seek before writing at a position reached by reading.
int32_t sfMemoryStream::Tell() { return int32_t(m_buffer->m_readCursor); }
int32_t sfMemoryStream::Size() { return int32_t(m_buffer->m_size); }

uint32_t sfMemoryStream::RawRead(void* buffer, uint32_t bytes)
{
    sfMemoryBuffer& b = *m_buffer;
    // Comparing with the bytes left avoids a sum that could overflow, and the min keeps the
    // subtraction from wrapping if the cursor lies beyond m_size.
    if (bytes > b.m_size - std::min(b.m_readCursor, b.m_size))
    {
        m_enabled = false;  // a read past the end stops the stream
        return 0;
    }
    std::memcpy(buffer, b.m_data + b.m_readCursor, bytes);
    b.m_readCursor += bytes;
    return bytes;
}

uint32_t sfMemoryStream::RawWrite(const void* buffer, uint32_t bytes)
{
    sfMemoryBuffer& b = *m_buffer;
    if (uint64_t(b.m_writeCursor) + bytes > b.m_capacity)
    {
        // Doubles from at least 32 until the write fits: capacity 40 with the cursor at 30 and 100
        // bytes to write needs 130, giving 80, then 160.
        uint64_t capacity = std::max<uint64_t>(b.m_capacity, 32);
        while (capacity < uint64_t(b.m_writeCursor) + bytes)
            capacity *= 2;
        // A fixed buffer, a capacity beyond 32 bits and a failed allocation all end the same way:
        // the bytes are counted as discarded and the stream is disabled.
        uint8_t* grown = b.m_growable && capacity <= UINT32_MAX ? static_cast<uint8_t*>(mem_Allocate(capacity)) : nullptr;
        if (grown == nullptr)
        {
            b.m_discarded += bytes;
            m_enabled = false;
            return 0;
        }
        if (b.m_size > 0)
            std::memcpy(grown, b.m_data, b.m_size);
        // After growing, the buffer owns its new block, and a caller's original memory receives no
        // further writes.
        if (b.m_owned)
            mem_Free(b.m_data);
        b.m_data = grown;
        b.m_capacity = uint32_t(capacity);
        b.m_owned = true;
    }
    std::memcpy(b.m_data + b.m_writeCursor, buffer, bytes);
    b.m_writeCursor += bytes;
    // Overwriting earlier bytes must not shorten the data, hence the maximum.
    b.m_size = std::max(b.m_size, b.m_writeCursor);
    b.m_readCursor = b.m_writeCursor;
    return bytes;
}

// ---------------------------------------------------------------------------
// Compressed chunks

sfCompressedCore::sfCompressedCore(sfStream& stream, sfCodec codec, uint32_t chunkSize, uint8_t* rawBuffer,
                                   uint8_t* encodedBuffer, uint32_t encodedCapacity, bool reading)
    : m_stream(stream), m_codec(codec), m_chunkSize(chunkSize > 0 ? chunkSize : 1), m_encoded(encodedBuffer),
      m_raw(rawBuffer), m_pending(false), m_ownsRaw(rawBuffer == nullptr), m_ownsEncoded(encodedBuffer == nullptr)
{
    if (m_ownsRaw)
        m_raw = static_cast<uint8_t*>(mem_Allocate(m_chunkSize));
    m_encodedCapacity = m_ownsEncoded ? sfCodec_EncodedCapacity(m_chunkSize) : encodedCapacity > 0 ? encodedCapacity : m_chunkSize;
    if (m_ownsEncoded)
        m_encoded = static_cast<uint8_t*>(mem_Allocate(m_encodedCapacity));
    if (m_raw == nullptr || m_encoded == nullptr)
    {
        crLog_Error("sfCompressedStream: could not allocate its buffers");
        m_stream.SetEnabled(false);
        m_stream.SetFailed(true);
    }
    // A reader starts with its cursor at the end, meaning nothing decoded yet, so the first
    // ReadBytes fetches a chunk. A writer starts at the front with the whole chunk free.
    m_cursor = reading ? m_raw + m_chunkSize : m_raw;
    m_dataEnd = m_raw + m_chunkSize;
}

sfCompressedCore::~sfCompressedCore() { FreeBuffers(); }

void sfCompressedCore::FreeBuffers()
{
    if (m_ownsRaw)
        mem_Free(m_raw);
    if (m_ownsEncoded)
        mem_Free(m_encoded);
    // Null pointers make later writes and flushes do nothing, and clearing the ownership flags
    // lets the destructor call this again after Close.
    m_raw = m_encoded = m_cursor = m_dataEnd = nullptr;
    m_ownsRaw = m_ownsEncoded = false;
}

void sfCompressedCore::EncodeChunk(uint32_t bytes)
{
    // Passes the room in and gets the encoded length back, which becomes the word written ahead of
    // the bytes.
    uint32_t encodedSize = m_encodedCapacity;
    if (!m_codec(m_encoded, &encodedSize, m_raw, bytes) || encodedSize > m_encodedCapacity)
    {
        crLog_Error("sfCompressedStream: a chunk of %u bytes could not be encoded", bytes);
        m_stream.SetFailed(true);
    }
    else if (m_stream.IsEnabled())
    {
        m_stream.Write(&encodedSize, 4);
        if (!m_stream.HasFailed())
            m_stream.Write(m_encoded, encodedSize);
    }
    m_cursor = m_raw;
    m_pending = false;
}

// Full chunks are encoded at once and the remainder waits. With a chunk size of 1000, writing 2500
// bytes encodes two chunks and leaves 500 pending.
void sfCompressedCore::WriteBytes(const void* data, uint32_t bytes)
{
    if (m_raw == nullptr)
        return;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    while (bytes > 0)
    {
        const uint32_t n = std::min<uint32_t>(bytes, uint32_t(m_dataEnd - m_cursor));
        std::memcpy(m_cursor, from, n);
        m_cursor += n;
        from += n;
        bytes -= n;
        if (m_cursor == m_dataEnd)
            EncodeChunk(m_chunkSize);
        else
            m_pending = true;
    }
}

// Writes the remainder as a short chunk. Do this only after the last byte, since FetchChunk
// rejects any chunk that follows a short one.
void sfCompressedCore::Flush()
{
    if (m_raw == nullptr)
        return;
    if (m_pending)
        EncodeChunk(uint32_t(m_cursor - m_raw));
    m_cursor = m_raw;
    m_dataEnd = m_raw + m_chunkSize;
}

// Makes a reader drop its decoded bytes, so the next ReadBytes fetches a chunk from the stream's
// current position. Forgetting the short chunk lets another run of chunks be read.
void sfCompressedCore::Discard()
{
    if (m_raw != nullptr)
        m_cursor = m_dataEnd = m_raw + m_chunkSize;
    m_shortChunkRead = false;
}

bool sfCompressedCore::FetchChunk()
{
    uint32_t encodedSize = 0;
    // The size word is read before the short-chunk test, so a stream that simply ends returns
    // false without an error in the log.
    if (!m_stream.IsEnabled() || !m_stream.Read(&encodedSize, 4))
        return false;
    // Every chunk but the last decodes to the whole chunk size.
    if (m_shortChunkRead)
    {
        crLog_Error("sfCompressedStream: a chunk shorter than %u bytes is followed by another", m_chunkSize);
        return false;
    }
    // Checked before the read, because the size comes from the stream and m_encoded holds only
    // m_encodedCapacity bytes.
    if (encodedSize > m_encodedCapacity)
    {
        crLog_Error("sfCompressedStream: chunk of %u encoded bytes is larger than its buffer (%u)", encodedSize,
                    m_encodedCapacity);
        return false;
    }
    if (!m_stream.Read(m_encoded, encodedSize))
        return false;
    uint32_t decodedSize = m_chunkSize;
    if (!m_codec(m_raw, &decodedSize, m_encoded, encodedSize) || decodedSize > m_chunkSize)
        return false;
    m_cursor = m_raw;
    m_dataEnd = m_raw + decodedSize;
    m_shortChunkRead = decodedSize < m_chunkSize;
    return decodedSize > 0;
}

// Serves bytes from the decoded chunk and fetches the next when it runs out. Asking for 10 bytes
// when 6 remain copies 6, zeroes the other 4 and marks the stream failed.
void sfCompressedCore::ReadBytes(void* data, uint32_t bytes)
{
    uint8_t* to = static_cast<uint8_t*>(data);
    while (bytes > 0)
    {
        if (m_raw == nullptr || (m_cursor == m_dataEnd && !FetchChunk()))
        {
            // Nothing more to decode: the rest reads as zeros and the stream fails.
            std::memset(to, 0, bytes);
            m_stream.SetFailed(true);
            if (m_raw != nullptr)
                m_cursor = m_dataEnd;
            return;
        }
        const uint32_t n = std::min<uint32_t>(bytes, uint32_t(m_dataEnd - m_cursor));
        std::memcpy(to, m_cursor, n);
        m_cursor += n;
        to += n;
        bytes -= n;
    }
}
