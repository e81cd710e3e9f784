#include "kit/Calls/Core/ErrorCodes.h"

namespace Ostrel
{
namespace
{
struct CodeName
{
    uint8_t facility;
    uint16_t code;
    const char* name;
};

const char* const kFacilityNames[] = {nullptr, "Core", nullptr, "Convene", "PythonCore", "Transport"};

const CodeName kCodeNames[] = {
    {1, 1, "Unknown"},
    {1, 4, "OperationAborted"},
    {1, 5, "Exception"},
    {1, 6, "AccessDenied"},
    {1, 10, "InvalidArgument"},
    {1, 11, "Timeout"},
    {1, 12, "InitializationFailure"},
    {3, 1, "ConnectionFailure"},
    {3, 2, "NotAuthenticated"},
    {3, 100, "InvalidUsername"},
    {3, 101, "InvalidPassword"},
    {3, 102, "UsernameAlreadyExists"},
    {3, 103, "AccountDisabled"},
    {3, 104, "AccountExpired"},
    {3, 105, "ConcurrentLoginDenied"},
    {3, 106, "EncryptionFailure"},
    {3, 107, "InvalidPID"},
    {3, 111, "InvalidOperationInLiveEnvironment"},
    {4, 1, "Exception"},
    {4, 2, "TypeError"},
    {4, 3, "IndexError"},
    {4, 4, "InvalidReference"},
    {4, 5, "CallFailure"},
    {4, 6, "MemoryError"},
    {4, 7, "KeyError"},
    {4, 8, "OperationError"},
    {4, 9, "ConversionError"},
    {4, 10, "ValidationError"},
    {5, 2, "ConnectionFailure"},
};
}  // namespace

const char* GetFacilityName(uint32_t code)
{
    const uint32_t facility = (code >> 16) & 0xFF;
    return facility < sizeof(kFacilityNames) / sizeof(kFacilityNames[0]) ? kFacilityNames[facility] : nullptr;
}

const char* GetErrorCodeName(uint32_t code)
{
    const uint32_t facility = (code >> 16) & 0xFF;
    for (const CodeName& entry : kCodeNames)
        if (entry.facility == facility && entry.code == (code & 0xFFFF))
            return entry.name;
    return nullptr;
}

void FormatErrorCode(String& out, const char* prefix, uint32_t code)
{
    const char* facility = GetFacilityName(code);
    const char* name = GetErrorCodeName(code);
    const char* lead = prefix != nullptr ? prefix : "";
    if (facility != nullptr && name != nullptr)
        out.Format("%s - (Facility:%s, ErrorCode:%s) = 0x%x", lead, facility, name, code);
    else
        out.Format("%s - 0x%x", lead, code);
}
}  // namespace Ostrel
