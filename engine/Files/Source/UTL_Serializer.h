// One routine per class hands each field (address, byte count) to a
// serializer; run with a sizer it measures, with a saver it copies into a
// buffer, with a loader it copies back out of one.
#pragma once

#include <cstdint>
#include <string>

#include "String/CR_String.h"

class utlSerializer
{
public:
    utlSerializer() : m_reserved(0) {}
    virtual ~utlSerializer() = default;
    virtual bool IsLoading() const = 0;
    virtual void Serialise(void* data, uint32_t count) = 0;
    // The bytes a reader still holds, so that counts read from the data can be checked
    // before they are used; UINT32_MAX when the serializer cannot tell.
    virtual uint32_t GetRemaining() const { return UINT32_MAX; }

    static void SerialiseVector2(utlSerializer& s, void* address);
    static void SerialiseVector3(utlSerializer& s, void* address);
    static void SerialiseVector4(utlSerializer& s, void* address);

protected:
    uint32_t m_reserved;
};

class utlSerialSizer : public utlSerializer
{
public:
    bool IsLoading() const override { return false; }
    void Serialise(void*, uint32_t count) override { m_size += count; }
    uint32_t GetSize() const { return m_size; }

private:
    uint32_t m_size = 0;
};

// Saver and loader: the same bounded copy in opposite directions.
class utlSerialBufferBase : public utlSerializer
{
public:
    uint32_t GetRemaining() const override { return m_capacity - m_used; }
    uint32_t GetUsed() const { return m_used; }
    bool HasFailed() const { return m_failed; }

protected:
    utlSerialBufferBase(uint8_t* cursor, uint32_t capacity) : m_cursor(cursor), m_capacity(capacity) {}
    // The cursor to copy count bytes at, or null (and failed) when they do not fit.
    uint8_t* Take(uint32_t count);

    uint8_t* m_cursor;
    uint32_t m_capacity;
    uint32_t m_used = 0;
    bool m_failed = false;
};

class utlSerialSaver : public utlSerialBufferBase
{
public:
    utlSerialSaver(void* buffer, uint32_t capacity) : utlSerialBufferBase(static_cast<uint8_t*>(buffer), capacity) {}
    bool IsLoading() const override { return false; }
    void Serialise(void* data, uint32_t count) override;
};

class utlSerialLoader : public utlSerialBufferBase
{
public:
    utlSerialLoader(const void* data, uint32_t size)
        : utlSerialBufferBase(static_cast<uint8_t*>(const_cast<void*>(data)), size)
    {
    }
    bool IsLoading() const override { return true; }
    void Serialise(void* data, uint32_t count) override;
};

// Moves fields through a serializer; when reading, every field is checked against the bytes left
// first, and once one does not fit nothing more is read (IsOk turns false).
class utlFieldMover
{
public:
    explicit utlFieldMover(utlSerializer& serializer) : m_serializer(serializer) {}

    bool IsLoading() const { return m_serializer.IsLoading(); }
    bool IsOk() const { return m_ok; }
    utlSerializer& GetSerializer() const { return m_serializer; }

    void Bytes(void* data, uint32_t count);
    // A count of items of at least itemBytes each: when reading, it must fit in the bytes left.
    void Count(uint32_t& count, uint32_t itemBytes);
    // A 32-bit length and that many bytes, no terminator.
    void String(crString& text);
    void String(std::string& text);

private:
    utlSerializer& m_serializer;
    bool m_ok = true;
};
