// The serialiser's streams: file and memory streams with a table of skippable
// blocks, compressed chunk streams over either, and the codec adaptors.
#pragma once

#include "SF_FileFunctionTable.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes or decodes source into destination; destinationSize holds the room
// on entry and the bytes produced on return. False on failure.
typedef bool (*sfCodec)(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);

bool sfCodec_ZlibCompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);
bool sfCodec_ZlibUncompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);
// The Huffman adaptors keep the decoded length in a 32-bit word before the code.
bool sfCodec_HuffmanEncode(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);
bool sfCodec_HuffmanDecode(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);
bool sfCodec_LzCompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);
bool sfCodec_LzDecompress(uint8_t* destination, uint32_t* destinationSize, const uint8_t* source, uint32_t sourceSize);

// Room an encoded chunk may need for chunkSize raw bytes with any codec here.
uint32_t sfCodec_EncodedCapacity(uint32_t chunkSize);

// A stream with failed and enabled flags and a table of skippable blocks.
class sfStream
{
public:
    sfStream();
    virtual ~sfStream();
    sfStream(const sfStream&) = delete;
    sfStream& operator=(const sfStream&) = delete;

    // One item of bytes; nothing while disabled. Failed = nothing moved.
    bool Read(void* buffer, uint32_t bytes);
    bool Write(const void* buffer, uint32_t bytes);
    bool Peek(void* buffer, uint32_t bytes);
    bool ReadWord(uint32_t* value) { return Read(value, 4); }
    bool WriteWord(uint32_t value) { return Write(&value, 4); }
    virtual int32_t Seek(int32_t offset, int32_t whence) = 0;
    virtual int32_t Tell() = 0;
    virtual int32_t Size() = 0;

    // Blocks: an index word where a block begins, a table of block lengths and
    // their count at the end of the stream.
    uint32_t BlockIndex(bool loading);
    void EndBlock(uint32_t index);
    void SkipBlock(uint32_t index);
    void WriteBlockTable();
    void ReadBlockTable();

    bool HasFailed() const { return m_failed; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void SetFailed(bool failed) { m_failed = failed; }
    const std::vector<uint32_t>& GetBlockTable() const { return m_blocks; }
    bool IsBlockTableLoaded() const { return m_blockTableLoaded; }

    // Record readers: words are byte-swapped on reading when set (the file's leading swap byte).
    bool IsSwapped() const { return m_swap; }
    void SetSwapped(bool swap) { m_swap = swap; }
    // The version of the innermost block being read (0 outside any block).
    uint32_t GetBlockVersion() const { return m_blockVersion; }
    void SetBlockVersion(uint32_t version) { m_blockVersion = version; }
    // Record readers never read at or past this position (the end of the innermost block).
    uint32_t GetReadLimit() const { return m_readLimit; }
    void SetReadLimit(uint32_t limit) { m_readLimit = limit; }
    // Marks the stream failed with a reason (after the record being read, when one is); the
    // first reason stays.
    void Fail(const std::string& reason);
    const std::string& GetFailure() const { return m_failure; }
    // The record being read, named in a failure (the record reader keeps it on its stack).
    struct RecordContext
    {
        const char* m_type;
        int32_t m_offset;
    };
    const RecordContext* GetRecordContext() const { return m_record; }
    void SetRecordContext(const RecordContext* record) { m_record = record; }

protected:
    // The raw transfers under the flags: bytes moved.
    virtual uint32_t RawRead(void* buffer, uint32_t bytes) = 0;
    virtual uint32_t RawWrite(const void* buffer, uint32_t bytes) = 0;
    void ClearBlocks();

    bool m_failed;
    bool m_enabled;
    bool m_blockTableLoaded;
    bool m_swap = false;
    uint32_t m_blockVersion = 0;
    uint32_t m_readLimit = UINT32_MAX;
    std::vector<uint32_t> m_blocks;
    std::string m_failure;
    const RecordContext* m_record = nullptr;
};

class sfFileStream : public sfStream
{
public:
    explicit sfFileStream(sfFile* file);
    ~sfFileStream() override;
    // Closes the file (the block table is not written) and empties the table.
    virtual void Close();
    bool IsOpen() const { return m_file != nullptr; }
    sfFile* GetFile() const { return m_file; }
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override;
    int32_t Size() override;

protected:
    uint32_t RawRead(void* buffer, uint32_t bytes) override;
    uint32_t RawWrite(const void* buffer, uint32_t bytes) override;

    sfFile* m_file;
};
typedef sfFileStream sfFileReader;
typedef sfFileStream sfFileWriter;

// Bytes in memory with read and write cursors.
struct sfMemoryBuffer
{
    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_size = 0;         // bytes of valid data
    uint32_t m_readCursor = 0;
    uint32_t m_writeCursor = 0;
    uint32_t m_discarded = 0;    // bytes written while the stream was disabled or full
    bool m_growable = false;
    bool m_owned = false;

    sfMemoryBuffer() = default;
    sfMemoryBuffer(void* data, uint32_t size, bool growable, bool owned);
    ~sfMemoryBuffer();
    sfMemoryBuffer(const sfMemoryBuffer&) = delete;
    sfMemoryBuffer& operator=(const sfMemoryBuffer&) = delete;
    void Free();
    // Copies other's data into a new block with the same cursors.
    bool CopyFrom(const sfMemoryBuffer& other);
};

// Fills buffer with the whole file at path (opened "rb" through the table).
bool sfMemoryBuffer_LoadFile(const char* path, sfMemoryBuffer* buffer);

class sfMemoryStream : public sfStream
{
public:
    explicit sfMemoryStream(sfMemoryBuffer* buffer);
    int32_t Seek(int32_t offset, int32_t whence) override;
    int32_t Tell() override;
    int32_t Size() override;
    sfMemoryBuffer* GetBuffer() const { return m_buffer; }

protected:
    uint32_t RawRead(void* buffer, uint32_t bytes) override;
    uint32_t RawWrite(const void* buffer, uint32_t bytes) override;

    sfMemoryBuffer* m_buffer;
};

// Chunks of a 32-bit encoded size and the encoded bytes; each decodes to
// chunkSize bytes, the last to at most chunkSize. The chunk size and codec are
// not stored.
class sfCompressedCore
{
public:
    sfCompressedCore(sfStream& stream, sfCodec codec, uint32_t chunkSize, uint8_t* rawBuffer, uint8_t* encodedBuffer,
                     uint32_t encodedCapacity, bool reading);
    ~sfCompressedCore();
    sfCompressedCore(const sfCompressedCore&) = delete;
    sfCompressedCore& operator=(const sfCompressedCore&) = delete;

    void WriteBytes(const void* data, uint32_t bytes);
    void ReadBytes(void* data, uint32_t bytes);
    void Flush();
    void Discard();
    void FreeBuffers();
    bool IsPending() const { return m_pending; }

private:
    void EncodeChunk(uint32_t bytes);
    bool FetchChunk();

    sfStream& m_stream;
    sfCodec m_codec;
    uint32_t m_chunkSize;
    uint8_t* m_encoded;
    uint32_t m_encodedCapacity;
    uint8_t* m_raw;
    uint8_t* m_dataEnd;
    uint8_t* m_cursor;
    bool m_pending;
    bool m_ownsRaw;
    bool m_ownsEncoded;
    // A chunk shorter than the chunk size was read: it must have been the last.
    bool m_shortChunkRead = false;
};

// Compressed streams over a file or a memory buffer. A caller's encoded
// buffer must hold encodedCapacity bytes (0: chunkSize).
template <typename Base, typename Source, bool Reading>
class sfCompressedStream : public Base
{
public:
    sfCompressedStream(Source source, sfCodec codec, uint32_t chunkSize, uint8_t* rawBuffer = nullptr,
                       uint8_t* encodedBuffer = nullptr, uint32_t encodedCapacity = 0)
        : Base(source), m_core(*this, codec, chunkSize, rawBuffer, encodedBuffer, encodedCapacity, Reading)
    {
    }
    ~sfCompressedStream() override { Close(); }
    void Serialise(void* data, uint32_t bytes)
    {
        if (Reading)
            m_core.ReadBytes(data, bytes);
        else
            m_core.WriteBytes(data, bytes);
    }
    void Flush() { m_core.Flush(); }
    void Discard() { m_core.Discard(); }
    // Writes the last chunk (writers), frees the owned buffers and closes the file.
    void Close()
    {
        if (!Reading)
            m_core.Flush();
        m_core.FreeBuffers();
        CloseBase();
    }

private:
    void CloseBase()
    {
        if constexpr (requires(Base& b) { b.Close(); })
            Base::Close();
    }
    sfCompressedCore m_core;
};

typedef sfCompressedStream<sfFileStream, sfFile*, false> sfCompressedFileWriter;
typedef sfCompressedStream<sfFileStream, sfFile*, true> sfCompressedFileReader;
typedef sfCompressedStream<sfMemoryStream, sfMemoryBuffer*, false> sfCompressedMemoryWriter;
typedef sfCompressedStream<sfMemoryStream, sfMemoryBuffer*, true> sfCompressedMemoryReader;

// Sends at most 255 characters of text to the debugger output (the log).
void sfDebugOutputStream_Write(const char* text, uint32_t length);
