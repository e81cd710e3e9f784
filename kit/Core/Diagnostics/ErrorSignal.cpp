/*
 * Keeps the last error code and its detail in two thread variables, turns codes into messages, and
 * holds one optional process-wide BadEvents record. GetErrorText looks a kit code up in the table
 * registered for its facility and passes other codes to the platform layer. Tables are registered
 * for as long as their ErrorTextTable object lives. Until BadEvents::Create succeeds, Signal drops
 * its events.
 */
#include "kit/Core/Diagnostics/ErrorSignal.h"

#include <cstring>

#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/ThreadVariable.h"

namespace Ostrel
{
namespace
{
struct ErrorTextEntry
{
    const char* const* texts;
    uint32_t count;
};
// Constant initialization sets this up before any constructor runs, so tables registered during
// static construction are kept.
constinit ErrorTextEntry s_errorTables[4] = {};
constinit BadEvents* s_badEvents = nullptr;

// Allocated on the first call and never deleted, so errors can be signalled during static
// construction and destruction.
ThreadVariable<uint32_t>& ErrorCodeVariable()
{
    static ThreadVariable<uint32_t>* variable = new ("ErrorSignal", 0) ThreadVariable<uint32_t>(0);
    return *variable;
}

ThreadVariable<uint32_t>& ErrorDetailVariable()
{
    static ThreadVariable<uint32_t>* variable = new ("ErrorSignal", 0) ThreadVariable<uint32_t>(0);
    return *variable;
}

void CopyErrorText(const char* text, char* destination, size_t size)
{
    if (size == 0)
        return;
    strncpy(destination, text, size);
    destination[size - 1] = 0;
}

// An entry's position is the index in the code's low 16 bits, so the order is fixed: 0xE000000C
// takes entry 12, "Timeout occured". Null entries hold their place and give an empty text.
const char* const kRuntimeErrorTexts[30] = {
    "Insufficient Memory",
    "Illegal Memory Access",
    "Win32 function returned an error",
    "Index out of bound",
    "Duplicated key within the collection",
    "The item was in use, and could not be deleted",
    "The item was not found",
    "An access beyond the end of the collection has occured",
    "Object not initialized",
    "Feature not implemented",
    "IDGenerator is out of ID",
    "Internal Exception",
    "Timeout occured",
    "Child process could not be launched",
    "Invalid operation",
    "Multiple instances not allowed",
    "Multiple exception handlers not allowed",
    nullptr,
    "Parameter out of range",
    "Assertion Failed",
    "Deadlock detected",
    "Dorvik has not been initialized",
    "Invalid parameter",
    "IO error",
    nullptr,
    "Buffer extraction overflow",
    "Invalid wait",
    "Access denied",
    "Operation denied",
    "bad allocation",
};
const ErrorTextTable s_runtimeErrorTable(kRuntimeErrorTexts, 30, 0);
}  // namespace

void SignalError(const char*, int, uint32_t code, uint32_t detail)
{
    ErrorCodeVariable().Set(code);
    ErrorDetailVariable().Set(detail);
}

void ClearError()
{
    SignalError(nullptr, 0, 0, 0);
}

uint32_t GetLastErrorCode()
{
    return ErrorCodeVariable().Get();
}

uint32_t GetLastErrorDetail()
{
    return ErrorDetailVariable().Get();
}

void GetErrorText(uint32_t code, char* destination, size_t size)
{
    if (size == 0 || destination == nullptr)
        return;
    if (code & 0x20000000u)
    {
        const uint32_t facility = (code >> 16) & 0xFFF;
        if (facility == 0x10)
        {
            if (code == 0xE0100000u)
                CopyErrorText("The facade is not initialized", destination, size);
            return;
        }
        const uint32_t index = code & 0xFFFF;
        const char* text = nullptr;
        // The facility is bounded before it indexes the array, and the index before it reaches the
        // texts. 0xA0000006 has facility 0 and index 6, which gives "The item was not found".
        if (facility < 4 && s_errorTables[facility].texts != nullptr && index < s_errorTables[facility].count)
            text = s_errorTables[facility].texts[index];
        CopyErrorText(text != nullptr ? text : "", destination, size);
        return;
    }
    if (!Posix::GetErrorText(code, destination, size))
        CopyErrorText("Unknown error code", destination, size);
}

// Keeps the pointer without copying, so the array must outlive the object. A second table for a
// facility replaces the first; a facility above 3 registers nothing.
ErrorTextTable::ErrorTextTable(const char* const* texts, uint32_t count, uint32_t facility)
    : m_texts(texts), m_count(count), m_facility(facility)
{
    if (facility < 4)
        s_errorTables[facility] = {texts, count};
}

ErrorTextTable::~ErrorTextTable()
{
    // The slot is cleared only while it still holds this object's texts, so destroying a replaced
    // table leaves its successor registered.
    if (m_facility < 4 && s_errorTables[m_facility].texts == m_texts)
        s_errorTables[m_facility] = {};
    m_texts = nullptr;
}

BadEvents* BadEvents::Create()
{
    void* block = MemoryManager::Allocate(MemoryManager::GetDefault(), sizeof(BadEvents), "BadEvents", 39);
    if (block == nullptr)
        return nullptr;
    BadEvents* record = static_cast<BadEvents*>(block);
    memset(record->m_counters, 0, sizeof(record->m_counters));
    // 128 sets bit 7 alone, so IsFlagOneSet, which answers true without a record, answers false
    // right after Create.
    record->m_flags = 128;
    // The old record is freed after the allocation has succeeded, so a failed Create leaves it in
    // use.
    Destroy();
    s_badEvents = record;
    return record;
}

void BadEvents::Destroy()
{
    if (s_badEvents != nullptr)
        MemoryManager::Free(MemoryManager::GetDefault(), s_badEvents);
    s_badEvents = nullptr;
}

BadEvents* BadEvents::Get()
{
    return s_badEvents;
}

void BadEvents::Signal(uint32_t index)
{
    if (s_badEvents != nullptr)
        s_badEvents->Increment(index);
}

bool BadEvents::IsFlagOneSet()
{
    return s_badEvents == nullptr || s_badEvents->TestFlag(1);
}

void BadEvents::Increment(uint32_t index)
{
    if (index < 8)
        ++m_counters[index];
}

void BadEvents::Clear(uint32_t index)
{
    if (index < 8)
        m_counters[index] = 0;
}

uint32_t BadEvents::Read(uint32_t index) const
{
    return index < 8 ? m_counters[index] : 0;
}

void BadEvents::SetFlag(uint32_t bit)
{
    // The bound also keeps the shift defined: shifting a 32-bit value by 32 is undefined.
    if (bit < 32)
        m_flags |= 1u << bit;
}

void BadEvents::ClearFlag(uint32_t bit)
{
    if (bit < 32)
        m_flags &= ~(1u << bit);
}

bool BadEvents::TestFlag(uint32_t bit) const
{
    return bit < 32 && (m_flags & (1u << bit)) != 0;
}
}  // namespace Ostrel
