#pragma once
// The byte-granular marshalling stream over a Buffer: writes append at the buffer's length, reads
// start at the position. Every multi-byte value is written little-endian, byte by byte. A read
// that runs past the data, or a write that is refused, sets the sticky error flag; callers read a
// whole record and then look at the flag. Every length read from the bytes is checked against
// what remains before anything is reserved or copied.

#include <bit>
#include <cstdint>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Result;
class String;
class Time;
class qBuffer;

class ByteStream : public RootObject
{
public:
    static constexpr uint32_t DefaultCapacity = 1024;
    // The longest text a marshalled string holds (its 16-bit length counts the zero).
    static constexpr uint32_t MaxStringLength = 65534;

    // A stream over a new buffer of 1024 bytes.
    ByteStream();
    // A stream over an existing buffer (one more reference), read from its start.
    explicit ByteStream(Buffer* buffer);
    ~ByteStream();
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // The buffer as it stands (a message's header is not refreshed).
    Buffer* GetContentBuffer() const { return m_buffer; }
    uint32_t GetLength() const { return m_buffer != nullptr ? m_buffer->GetLength() : 0; }
    uint32_t GetCapacity() const { return m_buffer != nullptr ? m_buffer->GetCapacity() : 0; }
    uint32_t GetPosition() const { return m_position; }
    // Bytes after the position.
    uint32_t GetRemaining() const
    {
        const uint32_t length = GetLength();
        return length > m_position ? length - m_position : 0;
    }
    // False when n exceeds the capacity.
    bool SetLength(uint32_t n);
    // False when n exceeds the length (the position stays).
    bool Seek(uint32_t n);
    void Clear();
    void Rewind();
    void SetError() { m_error = true; }
    bool HasError() const { return m_error; }

    // Whether count bytes remain; otherwise the failure is logged and the flag set.
    bool CheckAvailable(uint32_t count);

    bool WriteBytes(const void* source, uint32_t elementSize, uint32_t count)
    {
        if (elementSize == 1 && m_buffer != nullptr && m_buffer->AppendInPlace(source, count))
            return true;
        return GrowAndWrite(source, elementSize, count);
    }
    // Copies what remains when fewer than size * count bytes do (false); the rest of the
    // destination keeps its contents.
    bool ReadBytes(void* destination, uint32_t elementSize, uint32_t count)
    {
        if (elementSize == 1 && count <= GetRemaining())
        {
            if (count > 0)
                memcpy(destination, m_buffer->GetContent() + m_position, count);
            m_position += count;
            return true;
        }
        return ReadWhatRemains(destination, elementSize, count);
    }

    bool Write(uint8_t value) { return WriteInteger(value); }
    bool Write(int8_t value) { return WriteInteger(value); }
    bool Write(char value) { return WriteInteger(value); }
    bool Write(uint16_t value) { return WriteInteger(value); }
    bool Write(int16_t value) { return WriteInteger(value); }
    bool Write(uint32_t value) { return WriteInteger(value); }
    bool Write(int32_t value) { return WriteInteger(value); }
    bool Write(uint64_t value) { return WriteInteger(value); }
    bool Write(int64_t value) { return WriteInteger(value); }
    bool Read(uint8_t& value) { return ReadInteger(value); }
    bool Read(int8_t& value) { return ReadInteger(value); }
    bool Read(char& value) { return ReadInteger(value); }
    bool Read(uint16_t& value) { return ReadInteger(value); }
    bool Read(int16_t& value) { return ReadInteger(value); }
    bool Read(uint32_t& value) { return ReadInteger(value); }
    bool Read(int32_t& value) { return ReadInteger(value); }
    bool Read(uint64_t& value) { return ReadInteger(value); }
    bool Read(int64_t& value) { return ReadInteger(value); }

    // One byte: 1 for true; any non-zero byte reads as true.
    bool WriteBool(bool value);
    bool ReadBool(bool& value);
    bool WriteTime(const Time& time);
    bool ReadTime(Time& time);

    // A 16-bit length that counts the zero, then the text and its zero, in the connection's
    // encoding ("ConnectionEncoding": 1 UTF-8, 0 Latin-1); a null string is the length 0. A text
    // over 65534 bytes sets the flag and writes nothing.
    bool WriteString(const String& text);
    bool ReadString(String& text);
    // Fixed-size character arrays, in the string form. The write refuses a length above
    // min(capacity, 65535) - 1; a read longer than the capacity consumes the whole field, keeps
    // the first capacity - 1 characters and sets the flag. What is read is always terminated.
    bool WriteCString(const char* characters, uint32_t capacity, uint32_t length);
    bool WriteCString(const char* text);
    bool ReadCString(char* destination, uint32_t capacity);

    bool WriteResult(const Result& result);
    bool ReadResult(Result& result);

    // The length form of a Buffer: a 32-bit length, then the bytes. The read appends to the
    // target.
    bool WriteBuffer(const Buffer& buffer);
    bool ReadBuffer(Buffer& target);
    bool AppendBuffer(const Buffer& buffer);
    // A 16-bit size, then the bytes; above 65535 bytes the line "The size of a qBuffer exceeds
    // 16 bits." is logged, the flag set and nothing written. The read appends to the target.
    static constexpr uint32_t MaxQBufferSize = 65535;
    bool WriteQBuffer(const qBuffer& buffer);
    bool ReadQBuffer(qBuffer& target);
    // Appends every byte after the position to the target and moves to the end.
    bool ReadRemaining(Buffer& target);
    bool ReadRemaining(ByteStream& target);

    // The 32-bit element count of a list whose elements take at least elementSize bytes each:
    // false with the flag set when that many cannot follow.
    bool ReadCount(uint32_t& count, uint32_t elementSize);

    // Equal bytes and equal capacities.
    bool operator==(const ByteStream& other) const;

protected:
    // Little-endian byte order: a little-endian host's own bytes, otherwise byte by byte.
    template <class T>
    static void ToLittleEndian(T value, uint8_t* bytes)
    {
        if constexpr (std::endian::native == std::endian::little)
            memcpy(bytes, &value, sizeof(T));
        else
        {
            for (size_t i = 0; i < sizeof(T); ++i)
                bytes[i] = uint8_t(uint64_t(value) >> (8 * i));
        }
    }
    template <class T>
    static T FromLittleEndian(const uint8_t* bytes)
    {
        if constexpr (std::endian::native == std::endian::little)
        {
            T value;
            memcpy(&value, bytes, sizeof(T));
            return value;
        }
        else
        {
            uint64_t assembled = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                assembled |= uint64_t(bytes[i]) << (8 * i);
            return T(assembled);
        }
    }
    template <class T>
    bool WriteInteger(T value)
    {
        uint8_t bytes[sizeof(T)];
        ToLittleEndian(value, bytes);
        return WriteBytes(bytes, 1, sizeof(T));
    }
    template <class T>
    bool ReadInteger(T& value)
    {
        // The bytes that are not there keep the destination's own.
        uint8_t bytes[sizeof(T)];
        ToLittleEndian(value, bytes);
        const bool complete = ReadBytes(bytes, 1, sizeof(T));
        value = FromLittleEndian<T>(bytes);
        return complete;
    }
    // Skips up to count bytes (what remains at most).
    void Skip(uint32_t count);
    bool GrowAndWrite(const void* source, uint32_t elementSize, uint32_t count);
    bool ReadWhatRemains(void* destination, uint32_t elementSize, uint32_t count);

    bool m_error = false;
    Buffer* m_buffer = nullptr;
    uint32_t m_position = 0;
};
}  // namespace Ostrel
