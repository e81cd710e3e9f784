// Hexadecimal text to bytes: the first input byte picks the destination size, the rest is the
// text. A refused text leaves the destination untouched; an accepted one writes only whole digit
// pairs, within the destination, and round-trips through BytesToHex.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/Core/Text/StringConversion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const uint32_t destinationSize = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> destination(destinationSize + 16, 0xA5);
    const bool accepted = Ostrel::HexToBytes(text.c_str(), destination.data(), destinationSize);
    const size_t length = strlen(text.c_str());
    for (size_t i = accepted ? length / 2 : 0; i < destination.size(); ++i)
    {
        if (destination[i] != 0xA5)
            abort();  // wrote past what it was allowed to
    }
    if (accepted && length / 2 > 0)
    {
        std::vector<char> hex(length + 1);
        if (!Ostrel::BytesToHex(destination.data(), uint32_t(length / 2), hex.data(), uint32_t(hex.size())))
            abort();
        if (memcmp(hex.data(), text.c_str(), length / 2 * 2) != 0)
            abort();
    }
    return 0;
}
