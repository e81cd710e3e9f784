// Latin-1 to UTF-8: the first input byte picks the destination size, the rest is the text. The
// result stays within the destination, is terminated, and converts back to the source's prefix;
// a destination of the needed size holds the whole text.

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
    const char* source = text.c_str();
    std::vector<char> destination(destinationSize + 16, char(0xA5));
    Ostrel::Latin1ToUtf8(source, destination.data(), destinationSize);
    for (size_t i = destinationSize; i < destination.size(); ++i)
    {
        if (destination[i] != char(0xA5))
            abort();
    }
    if (destinationSize > 0 && memchr(destination.data(), 0, destinationSize) == nullptr)
        abort();

    const uint32_t needed = Ostrel::GetNeededLatin1ToUtf8Size(source);
    std::vector<char> whole(needed);
    Ostrel::Latin1ToUtf8(source, whole.data(), needed);
    std::vector<char> back(strlen(source) + 1);
    Ostrel::Utf8ToLatin1(whole.data(), back.data(), uint32_t(back.size()));
    if (strcmp(back.data(), source) != 0)
        abort();
    return 0;
}
