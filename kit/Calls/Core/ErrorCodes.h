#pragma once
// The names of the kit's result codes, for log lines about failed calls, and the codes that the
// remote-call machinery itself produces.

#include <cstdint>

#include "kit/Core/Text/String.h"

namespace Ostrel
{
struct CallResult
{
    enum : uint32_t
    {
        // The initial result of every call context.
        Unknown = 0x80010001,
        Success = 0x00010001,
        // Method or protocol unknown to the receiver; a response for another call.
        UnknownMethod = 0x80010002,
        // The call's end point went away.
        Aborted = 0x80010004,
        // A dispatch stopped on an exception (a container's length error).
        Exception = 0x80010005,
        // A request whose arguments do not read.
        InvalidArgument = 0x8001000A,
        Expired = 0x8001000B
    };
};

// The facility name of bits 16-23 and the code name of bits 0-15, or null.
const char* GetFacilityName(uint32_t code);
const char* GetErrorCodeName(uint32_t code);
// prefix + " - (Facility:F, ErrorCode:C) = 0x<hex>" when both names are known, otherwise
// prefix + " - 0x<hex>" (lower-case hexadecimal).
void FormatErrorCode(String& out, const char* prefix, uint32_t code);
}  // namespace Ostrel
