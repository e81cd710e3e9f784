/*
 * Turns the bytes of a block file into objects: sfRecord_Read takes a type name, finds it in the
 * registry, creates the object and lets a registered routine read the body with the item readers.
 * Those readers all end in sfRecord_ReadBytes, which checks the size against the read limit before
 * it reads. The state they share lives in the sfStream: position, read limit, block version,
 * enabled flag and failure. BeginRead saves the limit and version of the enclosing block and
 * EndRead puts them back, so the two calls must be paired and nested.
 */
#include "SF_RecordReader.h"

#include "Tracing/CR_Log.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
std::string RecordReaderText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A longer text is cut to 255 characters; the messages below print at most 64 characters of a type
// name from the file, so the rest of the reason still fits.
std::string RecordReaderText(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    return text;
}

uint32_t RecordSwapWord(uint32_t value) { return __builtin_bswap32(value); }
}  // namespace

// ---------------------------------------------------------------------------
// Registry

sfTypeRegistry& sfTypeRegistry::Instance()
{
    // Built on the first call, so a registration that runs during static initialisation of another
    // source file finds it ready.
    static sfTypeRegistry registry;
    return registry;
}

void sfTypeRegistry::Register(const utlRTTI* type, uint32_t currentVersion, uint32_t minimumVersion,
                              SerialiseFunction serialise, CreateFunction create)
{
    // Replacing assigns into the existing map node: Entry pointers handed out earlier stay valid
    // and show the new values, until Unregister or Clear removes the node.
    m_entries[type->GetName()] = Entry{type, currentVersion, minimumVersion, serialise, create};
}

void sfTypeRegistry::Unregister(const char* name) { m_entries.erase(name); }

const sfTypeRegistry::Entry* sfTypeRegistry::FindByName(const char* name) const
{
    auto it = m_entries.find(name);
    return it != m_entries.end() ? &it->second : nullptr;
}

const sfTypeRegistry::Entry* sfTypeRegistry::FindByType(const utlRTTI* type) const
{
    const Entry* entry = type != nullptr ? FindByName(type->GetName()) : nullptr;
    // The map is keyed by name alone, so the pointer comparison refuses an entry that belongs to a
    // different type object of the same name.
    return entry != nullptr && entry->m_type == type ? entry : nullptr;
}

// ---------------------------------------------------------------------------
// Body items

uint32_t sfRecord_BytesLeft(sfStream& reader)
{
    const int32_t at = reader.Tell();
    const int32_t size = reader.Size();
    if (at < 0 || size < 0)
        return 0;
    // With a size of 100, a limit of 80 and the position at 72, 8 bytes are left. A position at or
    // past the end gives 0 instead of wrapping around.
    const uint32_t end = std::min(reader.GetReadLimit(), uint32_t(size));
    return uint32_t(at) < end ? end - uint32_t(at) : 0;
}

bool sfRecord_ReadBytes(sfStream& reader, void* buffer, uint32_t bytes)
{
    // A disabled stream returns false without being failed, so a routine can run through a skipped
    // body without raising an error.
    if (!reader.IsEnabled() || reader.HasFailed())
        return false;
    if (bytes > sfRecord_BytesLeft(reader))
    {
        reader.Fail(RecordReaderText("a read of %u bytes at offset %d runs past the end of its block", bytes, reader.Tell()));
        return false;
    }
    if (!reader.Read(buffer, bytes))
    {
        reader.Fail(RecordReaderText("short read of %u bytes at offset %d", bytes, reader.Tell()));
        return false;
    }
    return true;
}

bool sfRecord_ReadU32(sfStream& reader, uint32_t& value)
{
    // Reading into a local word keeps the caller's value unchanged even when the read stops short.
    uint32_t word = 0;
    if (!sfRecord_ReadBytes(reader, &word, 4))
        return false;
    value = reader.IsSwapped() ? RecordSwapWord(word) : word;
    return true;
}

bool sfRecord_ReadI32(sfStream& reader, int32_t& value)
{
    uint32_t word = 0;
    if (!sfRecord_ReadU32(reader, word))
        return false;
    value = int32_t(word);
    return true;
}

bool sfRecord_ReadF32(sfStream& reader, float& value)
{
    uint32_t word = 0;
    if (!sfRecord_ReadU32(reader, word))
        return false;
    // The bytes are swapped while still an integer; only the finished bit pattern is copied into
    // the float.
    std::memcpy(&value, &word, 4);
    return true;
}

bool sfRecord_ReadByte(sfStream& reader, uint8_t& value) { return sfRecord_ReadBytes(reader, &value, 1); }

bool sfRecord_ReadPair(sfStream& reader, uint32_t& first, uint32_t& second)
{
    // The first value is already stored when the second read fails, so callers must go by the
    // result.
    return sfRecord_ReadU32(reader, first) && sfRecord_ReadU32(reader, second);
}

bool sfRecord_ReadPair(sfStream& reader, float& first, float& second)
{
    return sfRecord_ReadF32(reader, first) && sfRecord_ReadF32(reader, second);
}

bool sfRecord_ReadString(sfStream& reader, crString& text)
{
    uint32_t length = 0;
    if (!sfRecord_ReadU32(reader, length))
        return false;
    if (length >= crString::kMaxCharacters)
    {
        reader.Fail(RecordReaderText("a text of %u bytes is longer than a text may be", length));
        return false;
    }
    // Checked before the vector is sized, so a damaged length cannot cause a large allocation.
    if (length > sfRecord_BytesLeft(reader))
    {
        reader.Fail(RecordReaderText("a text of %u bytes at offset %d runs past the end of its block", length, reader.Tell()));
        return false;
    }
    if (length == 0)
    {
        text = crString();
        return true;
    }
    std::vector<char> bytes(length);
    if (!sfRecord_ReadBytes(reader, bytes.data(), length))
        return false;
    text = crString(bytes.data(), bytes.data() + length);
    return true;
}

bool sfRecord_ReadCount(sfStream& reader, uint32_t minimumItemBytes, uint32_t& count)
{
    uint32_t value = 0;
    if (!sfRecord_ReadU32(reader, value))
        return false;
    // Dividing avoids the overflow that multiplying the count could cause. With 30 bytes left and
    // items of at least 12, 30 / 12 allows 2 items and a count of 3 fails. A minimum of 0 turns
    // the check off.
    if (minimumItemBytes > 0 && value > sfRecord_BytesLeft(reader) / minimumItemBytes)
    {
        reader.Fail(RecordReaderText("a count of %u items at offset %d is more than the rest of its block holds", value,
                               reader.Tell() - 4));
        return false;
    }
    count = value;
    return true;
}

// ---------------------------------------------------------------------------
// Blocks

bool sfRecord_LoadBlockTable(sfStream& reader)
{
    if (reader.IsBlockTableLoaded())
        return !reader.HasFailed();
    const int32_t at = reader.Tell();
    reader.ReadBlockTable();
    const int32_t size = reader.Size();
    // The table takes one word per block plus the count word: 3 blocks take (3 + 1) * 4 = 16
    // bytes, so in a file of 100 bytes the data ends at 84. The 64-bit sums keep a huge table from
    // wrapping past the check.
    const uint64_t tableBytes = (uint64_t(reader.GetBlockTable().size()) + 1) * 4;
    if (reader.HasFailed() || at < 0 || uint64_t(at) + tableBytes > uint64_t(size))
    {
        reader.Fail("the block table at the end of the file does not fit in the file");
        return false;
    }
    reader.SetReadLimit(std::min(reader.GetReadLimit(), uint32_t(uint64_t(size) - tableBytes)));
    return true;
}

sfSerialiserBlock::sfSerialiserBlock(uint32_t currentVersion, uint32_t minimumVersion, bool* supported)
    : m_currentVersion(currentVersion), m_minimumVersion(minimumVersion), m_supported(supported)
{
}

bool sfSerialiserBlock::BeginRead(sfStream& reader)
{
    if (m_supported != nullptr)
        *m_supported = true;
    // Saved, and marked as begun, before anything can fail, so that EndRead restores the enclosing
    // block even after a bad header.
    m_outerVersion = reader.GetBlockVersion();
    m_outerLimit = reader.GetReadLimit();
    m_begun = true;
    // Inside a skipped block no header is read; m_bodyEnd stays 0, which tells EndRead not to
    // seek.
    if (!reader.IsEnabled())
        return !reader.HasFailed();
    uint32_t version = 0;
    uint32_t index = 0;
    if (!sfRecord_ReadU32(reader, version) || !sfRecord_LoadBlockTable(reader) || !sfRecord_ReadU32(reader, index))
        return false;
    const std::vector<uint32_t>& table = reader.GetBlockTable();
    if (index >= table.size())
    {
        reader.Fail(RecordReaderText("block index %u is outside the table of %u blocks", index, uint32_t(table.size())));
        return false;
    }
    const uint32_t length = table[index];
    if (length > sfRecord_BytesLeft(reader))
    {
        reader.Fail(RecordReaderText("block %u of %u bytes runs past the end of its enclosing block", index, length));
        return false;
    }
    m_index = index;
    m_version = version;
    // The length counts the body only, not the two header words: a header at 40 with length 20
    // gives a body from 48 to 68.
    m_bodyEnd = uint32_t(reader.Tell()) + length;
    reader.SetBlockVersion(version);
    reader.SetReadLimit(m_bodyEnd);
    if (version < m_minimumVersion)
    {
        crLog_Warning("Warning this file is using an unsupported file format. Some features may be missing.\n");
        if (m_supported != nullptr)
            *m_supported = false;
        // From here on the item readers return false, yet BeginRead returns true; the caller
        // learns of the skip only through the supported flag.
        reader.Seek(int32_t(m_bodyEnd), 0);
        reader.SetEnabled(false);
        m_disabled = true;
    }
    else if (version != m_currentVersion)
    {
        crLog_Warning("Warning this file is using an out of date file format.\n");
    }
    return true;
}

void sfSerialiserBlock::EndRead(sfStream& reader)
{
    if (!m_begun)
        return;
    // Only the block that disabled the reader enables it again; a block nested in a skipped one
    // leaves it off.
    if (m_disabled)
        reader.SetEnabled(true);
    // A body that a newer writer made longer: the reader goes on after it.
    if (!reader.HasFailed() && reader.IsEnabled() && m_bodyEnd != 0 && reader.Tell() >= 0 &&
        uint32_t(reader.Tell()) < m_bodyEnd)
        reader.Seek(int32_t(m_bodyEnd), 0);
    reader.SetBlockVersion(m_outerVersion);
    reader.SetReadLimit(m_outerLimit);
    m_begun = false;
}

// ---------------------------------------------------------------------------
// Records

sfSerialisable* sfRecord_Read(sfStream& reader, const utlRTTI* base)
{
    // The caller owns the object returned. Null alone does not mean damage: HasFailed tells a
    // failed stream from a disabled reader or a skipped record.
    if (!reader.IsEnabled() || reader.HasFailed())
        return nullptr;
    const int32_t at = reader.Tell();
    crString name;
    if (!sfRecord_ReadString(reader, name))
        return nullptr;
    const sfTypeRegistry::Entry* entry = sfTypeRegistry::Instance().FindByName(name.c_str());
    if (entry == nullptr || entry->m_create == nullptr)
    {
        reader.Fail(RecordReaderText("record at offset %d names the unregistered type '%.64s'", at, name.c_str()));
        return nullptr;
    }
    sfSerialisable* object = entry->m_create();
    if (object == nullptr)
    {
        reader.Fail(RecordReaderText("record at offset %d: no object of type '%.64s' could be made", at, name.c_str()));
        return nullptr;
    }
    // Checked before the block is begun, so a body routine never runs on an object of the wrong
    // base.
    if (!object->GetRTTI()->IsDerivedFrom(base))
    {
        delete object;
        reader.Fail(RecordReaderText("record at offset %d names the type '%.64s', which is not a %s", at, name.c_str(),
                               base->GetName()));
        return nullptr;
    }
    const sfStream::RecordContext* outerRecord = reader.GetRecordContext();
    const sfStream::RecordContext record = {entry->m_type->GetName(), at};
    bool supported = true;
    sfSerialiserBlock block(entry->m_currentVersion, entry->m_minimumVersion, &supported);
    // The context points at a local variable, so the outer one must be put back before this
    // function returns.
    reader.SetRecordContext(&record);
    if (block.BeginRead(reader))
    {
        // The versions come from the entry named in the file, but the routine from the object's
        // own type. Without a routine the body stays unread and EndRead steps over it.
        const sfTypeRegistry::Entry* body = sfTypeRegistry::Instance().FindByType(object->GetRTTI());
        if (body != nullptr && body->m_serialise != nullptr)
            body->m_serialise(reader, object);
    }
    block.EndRead(reader);
    reader.SetRecordContext(outerRecord);
    // An object whose body was skipped or broke off halfway is deleted, never handed out partly
    // filled.
    if (!supported || reader.HasFailed())
    {
        delete object;
        return nullptr;
    }
    return object;
}
