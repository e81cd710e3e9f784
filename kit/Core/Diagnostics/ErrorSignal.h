#pragma once
// Runtime error signalling: a system error code and a detail word per thread, the text tables
// that turn kit codes into messages, and the bad-events record of suspicious, non-fatal uses.
//
// System error codes: bits 30-31 severity (3 error, 2 warning), bit 29 a kit code, bits 16-27
// the facility (0 the runtime's table, 0x10 the service facade), bits 0-15 the text index.

#include <cstddef>
#include <cstdint>

namespace Ostrel
{
constexpr uint32_t ErrorWin32 = 0xE0000002;          // the system refused (detail: its error number)
constexpr uint32_t ErrorIndexOutOfBound = 0xE0000003;
constexpr uint32_t ErrorNotFound = 0xA0000006;
constexpr uint32_t ErrorNotInitialized = 0xE0000008;
constexpr uint32_t ErrorTimeout = 0xE000000C;
constexpr uint32_t ErrorInvalidOperation = 0xE000000E;
constexpr uint32_t ErrorMultipleInstances = 0xE000000F;
constexpr uint32_t ErrorExtractionOverflow = 0xE0000019;
constexpr uint32_t ErrorInvalidWait = 0xE000001A;

// Records the code and detail for the calling thread; file and line are not kept.
void SignalError(const char* file, int line, uint32_t code, uint32_t detail);
void ClearError();
uint32_t GetLastErrorCode();
uint32_t GetLastErrorDetail();
// The text of a system error code, cut to size - 1 characters and terminated. Kit codes of a
// facility or index without text leave an empty text; system codes without text give
// "Unknown error code". A size of 0 writes nothing.
void GetErrorText(uint32_t code, char* destination, size_t size);

// Registers a table of texts (indexed by code) for a facility (0 to 3) while it lives.
class ErrorTextTable
{
public:
    ErrorTextTable(const char* const* texts, uint32_t count, uint32_t facility);
    ~ErrorTextTable();
    ErrorTextTable(const ErrorTextTable&) = delete;
    ErrorTextTable& operator=(const ErrorTextTable&) = delete;

private:
    const char* const* m_texts;
    uint32_t m_count;
    uint32_t m_facility;
};

// Counters of suspicious uses: 3 obsolete calls, 7 addresses that needed a host-name look-up.
class BadEvents
{
public:
    static constexpr uint32_t ObsoleteCall = 3;
    static constexpr uint32_t HostNameLookup = 7;

    static BadEvents* Create();
    static void Destroy();
    static BadEvents* Get();
    // Adds one to the counter when the record exists.
    static void Signal(uint32_t index);
    // Flag bit 1 of the record; true when there is no record.
    static bool IsFlagOneSet();

    void Increment(uint32_t index);
    void Clear(uint32_t index);
    uint32_t Read(uint32_t index) const;
    void SetFlag(uint32_t bit);
    void ClearFlag(uint32_t bit);
    bool TestFlag(uint32_t bit) const;

private:
    uint32_t m_counters[8];
    uint32_t m_flags;
};
}  // namespace Ostrel
