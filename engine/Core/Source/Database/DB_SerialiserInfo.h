#pragma once
// The reading-and-writing record through which attribute types exchange their
// own descriptions with a binary database file: one call per field, reading in
// read mode and writing in write mode.

#include <cstdint>
#include <string>

#include "String/CR_String.h"

class fiFile;

class SerialiserInfo
{
public:
    enum Mode : int32_t
    {
        Mode_Read = 0,
        Mode_Write = 1,
        Mode_Unsupported = 2
    };
    static constexpr int32_t NativeOrder = 1;

    // fileOrder: the header's byte-order code (1, 2 or 3; anything else becomes 0).
    SerialiserInfo(int32_t mode, fiFile* file, int32_t fileOrder);

    bool ExchangeU8(uint8_t* value);
    bool ExchangeU32(uint32_t* value);
    bool ExchangeU32(int32_t* value);
    // Read mode only: the next 32-bit value, left in the file.
    bool PeekU32(uint32_t* value);
    // A 32-bit character count, then the characters (none for an empty text).
    bool ExchangeStdString(std::string* value);
    bool ExchangeCrString(crString* value);

    int32_t GetMode() const { return m_mode; }
    bool IsReading() const { return m_mode == Mode_Read; }
    fiFile* GetFile() const { return m_file; }

    // Vector descriptions nest (vectors of vectors); Enter fails beyond kMaxNesting levels.
    static constexpr int32_t kMaxNesting = 16;
    bool EnterNesting() { return m_nesting < kMaxNesting ? (++m_nesting, true) : false; }
    void LeaveNesting() { --m_nesting; }

private:
    bool Transfer(void* bytes, size_t count);
    // Reads the character count and checks that the file holds that many characters.
    bool ExchangeLength(uint32_t* length, uint32_t limit);

    int32_t m_mode;
    fiFile* m_file;
    int32_t m_nativeOrder = NativeOrder;
    int32_t m_fileOrder;
    int32_t m_nesting = 0;
};
