// Typed records of a block file: the registry of readable kinds by type name, the items of a
// record body (words swapped by the stream's swap flag), the versioned block around a body and
// the record itself (type name, block header, body).
//
// A file of records ends with its block table (one length per block, then the block count),
// read as stored at the first block header. Every read is checked against the end of the
// innermost block, so a damaged file fails with a reason (sfStream::GetFailure) instead of
// reading past a block or the file; a failed stream stays failed.
#pragma once

#include "SF_Serialiser.h"
#include "SF_Stream.h"
#include "String/CR_String.h"

#include <cstdint>
#include <map>
#include <string>

class sfTypeRegistry
{
public:
    typedef sfStream& (*SerialiseFunction)(sfStream& reader, sfSerialisable* object);
    typedef sfSerialisable* (*CreateFunction)();
    struct Entry
    {
        const utlRTTI* m_type;
        uint32_t m_currentVersion;
        uint32_t m_minimumVersion;
        SerialiseFunction m_serialise;
        CreateFunction m_create;
    };

    static sfTypeRegistry& Instance();

    // Adds or replaces the entry of the type, keyed by the type's name.
    void Register(const utlRTTI* type, uint32_t currentVersion, uint32_t minimumVersion, SerialiseFunction serialise,
                  CreateFunction create);
    void Unregister(const char* name);
    // Removes every entry (their memory goes back to the pools it came from).
    void Clear() { m_entries.clear(); }
    const Entry* FindByName(const char* name) const;
    const Entry* FindByType(const utlRTTI* type) const;
    size_t GetCount() const { return m_entries.size(); }

private:
    std::map<std::string, Entry> m_entries;
};

// Body items. Each returns false and leaves its target unchanged when the stream is disabled
// (a skipped block), failed, or the item does not fit in the block; the last two fail it.
bool sfRecord_ReadBytes(sfStream& reader, void* buffer, uint32_t bytes);
bool sfRecord_ReadU32(sfStream& reader, uint32_t& value);
bool sfRecord_ReadI32(sfStream& reader, int32_t& value);
bool sfRecord_ReadF32(sfStream& reader, float& value);
bool sfRecord_ReadByte(sfStream& reader, uint8_t& value);
bool sfRecord_ReadPair(sfStream& reader, uint32_t& first, uint32_t& second);
bool sfRecord_ReadPair(sfStream& reader, float& first, float& second);
// A u32 length, then that many bytes of text (no terminator stored).
bool sfRecord_ReadString(sfStream& reader, crString& text);
// A u32 count of items that take at least minimumItemBytes each: a count that the rest of the
// block cannot hold fails the stream (before anything is reserved for it).
bool sfRecord_ReadCount(sfStream& reader, uint32_t minimumItemBytes, uint32_t& count);
// Bytes left before the end of the innermost block.
uint32_t sfRecord_BytesLeft(sfStream& reader);

// Smallest record: an empty type name and the block header.
constexpr uint32_t sfRecord_MinimumBytes = 12;

// The versioned block around one body.
class sfSerialiserBlock
{
public:
    sfSerialiserBlock(uint32_t currentVersion, uint32_t minimumVersion, bool* supported = nullptr);
    // Reads the block header (loading the block table at the first one) and applies the version
    // rule: below the minimum the body is skipped and the reader disabled until EndRead; another
    // version than the current one is read with a warning. False when the stream failed.
    bool BeginRead(sfStream& reader);
    // Re-enables the reader, leaves it at the end of the body and restores the enclosing block.
    void EndRead(sfStream& reader);
    uint32_t GetIndex() const { return m_index; }
    uint32_t GetVersion() const { return m_version; }

private:
    uint32_t m_currentVersion;
    uint32_t m_minimumVersion;
    bool* m_supported;
    bool m_ownSupported = true;
    bool m_begun = false;
    bool m_disabled = false;
    uint32_t m_index = 0;
    uint32_t m_version = 0;
    uint32_t m_bodyEnd = 0;
    uint32_t m_outerVersion = 0;
    uint32_t m_outerLimit = 0;
};

// Loads the block table (once) and narrows the read limit to the data before it.
bool sfRecord_LoadBlockTable(sfStream& reader);

// One record whose class must derive from base: the new object, or null when the block was
// skipped (an older version than the kind reads), the reader is disabled, or the record is
// damaged. An unregistered type name or a class of another base fails the stream: the format
// gives no way past such a record.
sfSerialisable* sfRecord_Read(sfStream& reader, const utlRTTI* base);
