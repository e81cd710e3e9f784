// Station URL texts: parsing never resolves a name outside the process (the resolver hook refuses
// every name), the content reads without fault, and a valid URL's rebuilt text parses back to
// itself.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Text/String.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace
{
void fzUrlCheck(bool condition)
{
    if (!condition)
        abort();
}

bool fzUrlNoResolver(const char*, uint32_t*)
{
    return false;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 2048)
        return 0;
    static bool ready = [] {
        Ostrel::InetAddress::SetResolver(&fzUrlNoResolver);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const Ostrel::StationURL url(text.c_str());
    const bool valid = url.IsValid();
    fzUrlCheck(url.GetURLType() >= 0 && url.GetURLType() <= 3);
    fzUrlCheck(!valid || url.GetURLType() != 0);
    url.GetStreamID();
    url.GetCVConnectionID();
    url.GetParamCount(true);
    if (!valid)
    {
        // The text of an invalid URL (rebuilt from what was parsed) stays within bounds.
        fzUrlCheck(strlen(url.CStr()) <= Ostrel::StationURL::MaxTextLength || strcmp(url.CStr(), text.c_str()) == 0);
        return 0;
    }
    // Rebuilt from a parse alone: a typed getter moves its key into the integer table, which
    // changes its place in the text.
    Ostrel::StationURL rebuilt(text.c_str());
    rebuilt.UpdateText();
    const std::string first = rebuilt.CStr();
    fzUrlCheck(first.size() <= Ostrel::StationURL::MaxTextLength);
    if (first.size() == Ostrel::StationURL::MaxTextLength)
        return 0;
    const Ostrel::StationURL again(first.c_str());
    fzUrlCheck(again.IsValid());
    fzUrlCheck(again.GetURLType() == url.GetURLType());
    fzUrlCheck(again.GetInetAddress() == url.GetInetAddress());
    Ostrel::StationURL twice(again);
    twice.UpdateText();
    fzUrlCheck(first == twice.CStr());
    fzUrlCheck(again.GetStreamID() == url.GetStreamID() && again.GetCVConnectionID() == url.GetCVConnectionID());
    return 0;
}
