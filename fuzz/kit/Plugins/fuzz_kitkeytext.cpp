// Keys from hostile text: any character outside '0'-'9' and 'a'-'f' gives an empty key; a text
// of those digits gives one byte a pair (an odd last digit dropped), and the key's text form is
// that text without the odd digit.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/Core/Text/String.h"
#include "kit/Plugins/Key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // The kit string ends at the first zero byte, as a text would.
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const Ostrel::Key key{Ostrel::String(text.c_str())};
    const bool digits = text.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!digits)
    {
        if (key.GetLength() != 0)
            abort();
        return 0;
    }
    if (key.GetLength() != text.size() / 2)
        abort();
    const Ostrel::String back = key.ToString();
    if (text.compare(0, text.size() / 2 * 2, back.CStr()) != 0)
        abort();
    if (Ostrel::Key(back) != key)
        abort();
    return 0;
}
