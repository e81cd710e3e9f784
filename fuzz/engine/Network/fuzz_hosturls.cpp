// Feeds each input to the online lobby's copy of the back end's host station URLs: one URL text a
// line (a NUL ends a line's text), at most 256 lines, copied under the lobby's own bound into a list
// that still holds a URL of an earlier join. Whatever the texts, the copy holds only URLs the
// transport can use (each read again from its own text: "udp", a port, a non-zero dotted quad), in
// the order given, no more than the bound, every usable one up to it, and nothing of the earlier
// list; no name is resolved outside the process.

#include "Network/Lobby/NG_OstrelLobby.h"
#include "Tracing/CR_Log.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Transport/Addresses/InetAddress.h"
#include "kit/Transport/Addresses/StationURL.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr size_t kMaxLines = 256;

void fzHostUrlsCheck(bool condition)
{
    if (!condition)
        abort();
}

bool fzHostUrlsNoResolver(const char*, uint32_t*)
{
    return false;
}

// A URL read from its text alone is one the transport can use. Validity is asked first: the text
// rebuilt for an invalid URL leaves out what did not parse.
bool fzHostUrlsUsable(const char* text)
{
    const Ostrel::StationURL url(text);
    in_addr address{};
    return url.IsValid() && url.GetURLType() == Ostrel::StationURL::UDP && url.GetPort() != 0 &&
           inet_pton(AF_INET, url.GetAddress().CStr(), &address) == 1 && address.s_addr != 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = [] {
        Ostrel::InetAddress::SetResolver(&fzHostUrlsNoResolver);
        Ostrel::EventLog::SetLevel(7);
        crLog_SetOutputSink([](const char*) {});
        return true;
    }();
    (void)ready;

    std::vector<std::string> texts;
    Ostrel::StationURLList urls;
    const char* text = reinterpret_cast<const char*>(data);
    const char* end = text + size;
    while (text < end && texts.size() < kMaxLines)
    {
        const char* line = static_cast<const char*>(memchr(text, '\n', size_t(end - text)));
        const char* lineEnd = line != nullptr ? line : end;
        texts.emplace_back(text, strnlen(text, size_t(lineEnd - text)));
        urls.emplace_back(texts.back().c_str());
        text = lineEnd + 1;
    }

    const uint32_t limit = ngOstrelLobby::GetLimits().maxHostUrls;
    fzHostUrlsCheck(limit == 16);
    Ostrel::StationURLList kept;
    kept.emplace_back("udp:/address=10.9.9.9;port=9999;stale=1");
    ngOstrelLobby::CopyUsableHostUrls(urls, limit, kept);
    fzHostUrlsCheck(kept.size() <= limit);

    // The kept list is the given one's usable URLs in order, up to the bound, each the same
    // station as its text names.
    size_t usable = 0;
    auto next = kept.begin();
    for (const std::string& given : texts)
    {
        if (!fzHostUrlsUsable(given.c_str()))
            continue;
        ++usable;
        if (next != kept.end())
        {
            const Ostrel::StationURL named(given.c_str());
            fzHostUrlsCheck(next->GetInetAddress() == named.GetInetAddress() && next->GetPort() == named.GetPort() &&
                            next->GetURLType() == named.GetURLType());
            ++next;
        }
    }
    fzHostUrlsCheck(next == kept.end());
    fzHostUrlsCheck(kept.size() == (usable < limit ? usable : limit));
    // What is kept is usable from its own text too (as the transport reads it).
    for (const Ostrel::StationURL& url : kept)
        fzHostUrlsCheck(fzHostUrlsUsable(url.CStr()));
    return 0;
}
