// UTF-8 to Latin-1: the first input byte picks the destination size, the rest is the text. The
// conversion writes a terminated text within the destination, never more characters than the
// source has, and logs bad characters without failing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/StringConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (Ostrel::EventLog::SetLevel(7), true);
    (void)quiet;
    if (size == 0 || size > 4096)
        return 0;
    const uint32_t destinationSize = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<char> destination(destinationSize + 16, char(0xA5));
    Ostrel::Utf8ToLatin1(text.c_str(), destination.data(), destinationSize);
    for (size_t i = destinationSize; i < destination.size(); ++i)
    {
        if (destination[i] != char(0xA5))
            abort();
    }
    if (destinationSize > 0)
    {
        const void* end = memchr(destination.data(), 0, destinationSize);
        if (end == nullptr)
            abort();  // not terminated within the destination
        if (strlen(destination.data()) > strlen(text.c_str()))
            abort();
    }
    return 0;
}
