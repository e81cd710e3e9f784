/*
 * Moves bytes, 32-bit numbers and counted strings between memory and a binary file, in the
 * direction fixed at construction. The number and string exchanges end in Transfer, which picks
 * reading or writing and turns a short count into failure. Numbers are byte-swapped when the
 * file's order code differs from the native one, and strings send their length through
 * ExchangeLength first.
 */
#include "Database/DB_SerialiserInfo.h"

#include <cstring>
#include <vector>

#include "FileIO/FI_File.h"
#include "Tracing/CR_Log.h"

SerialiserInfo::SerialiserInfo(int32_t mode, fiFile* file, int32_t fileOrder)
    : m_mode(mode == Mode_Read || mode == Mode_Write ? mode : Mode_Unsupported), m_file(file),
      m_fileOrder(fileOrder >= 1 && fileOrder <= 3 ? fileOrder : 0)
{
}

bool SerialiserInfo::Transfer(void* bytes, size_t count)
{
    if (m_mode == Mode_Read)
        return m_file != nullptr && m_file->Read(bytes, count) == count;
    if (m_mode == Mode_Write)
    {
        if (m_file != nullptr && m_file->Write(bytes, count) == count)
            return true;
        crLog_Error("Write failed. Out of storage space?");
        return false;
    }
    crLog_Error("Unsupported Mode!");
    return false;
}

bool SerialiserInfo::ExchangeU8(uint8_t* value)
{
    return Transfer(value, 1);
}

// Works on a copy, so writing never alters the caller's value and a failed read leaves it as it
// was. With differing orders, a stored 1 arrives as 0x01000000 and is swapped back to 1.
bool SerialiserInfo::ExchangeU32(uint32_t* value)
{
    const bool swap = m_fileOrder != m_nativeOrder;
    uint32_t stored = *value;
    if (m_mode == Mode_Write && swap)
        stored = __builtin_bswap32(stored);
    if (!Transfer(&stored, sizeof(stored)))
        return false;
    if (m_mode == Mode_Read)
        *value = swap ? __builtin_bswap32(stored) : stored;
    return true;
}

bool SerialiserInfo::ExchangeU32(int32_t* value)
{
    uint32_t bits = uint32_t(*value);
    if (!ExchangeU32(&bits))
        return false;
    *value = int32_t(bits);
    return true;
}

bool SerialiserInfo::PeekU32(uint32_t* value)
{
    if (m_mode != Mode_Read)
    {
        crLog_Error("Unsupported Mode!");
        return false;
    }
    if (m_file == nullptr)
        return false;
    const int64_t position = m_file->Tell();
    uint32_t stored;
    const bool ok = m_file->Read(&stored, sizeof(stored)) == sizeof(stored);
    // The position goes back before the result is tested, so a short read also leaves the file
    // where it was.
    m_file->Seek(position, 0);
    if (!ok)
        return false;
    *value = m_fileOrder != m_nativeOrder ? __builtin_bswap32(stored) : stored;
    return true;
}

bool SerialiserInfo::ExchangeLength(uint32_t* length, uint32_t limit)
{
    if (!ExchangeU32(length))
        return false;
    if (m_mode != Mode_Read)
        return true;
    // A count beyond what the text type holds or the file has left is a broken file.
    const int64_t position = m_file->Tell();
    // ExchangeU32 has already failed on a null file, so m_file is set here. The sum below is made
    // in 64 bits: position 100 plus length 0xFFFFFFFF exceeds the size instead of wrapping to 99.
    const uint64_t size = m_file->GetSize();
    return *length <= limit && position >= 0 && uint64_t(position) + *length <= size;
}

bool SerialiserInfo::ExchangeStdString(std::string* value)
{
    uint32_t length = uint32_t(value->size());
    if (!ExchangeLength(&length, 0x7fffffffu))
        return false;
    if (m_mode != Mode_Read)
        return length == 0 || Transfer(value->data(), length);
    // Filled aside and swapped in last, so a failed read keeps the old text.
    std::string text(length, '\0');
    if (length != 0 && !Transfer(text.data(), length))
        return false;
    value->swap(text);
    return true;
}

bool SerialiserInfo::ExchangeCrString(crString* value)
{
    uint32_t length = value->size();
    if (!ExchangeLength(&length, crString::kMaxCharacters - 1))
        return false;
    if (m_mode != Mode_Read)
        return length == 0 || Transfer(const_cast<char*>(value->c_str()), length);
    // The extra element keeps the buffer terminated, and non-empty even for length 0.
    std::vector<char> text(length + 1, '\0');
    if (length != 0 && !Transfer(text.data(), length))
        return false;
    *value = crString(text.data(), text.data() + length);
    return true;
}
