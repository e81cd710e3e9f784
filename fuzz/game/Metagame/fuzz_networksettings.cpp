// Feeds each input to the online server settings' reader: every text it keeps is terminated
// within its limit and holds no control character, and the port is never 0.

#include "Metagame/ME_NetworkSettings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Tracing/CR_Log.h"

namespace
{
void CheckText(const char (&text)[ngLobbyServerSettings::MaxTextLength + 1])
{
    const void* end = std::memchr(text, '\0', sizeof(text));
    if (end == nullptr)
        std::abort();
    for (const char* c = text; c != end; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F)
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (crLog_Startup(), true);
    (void)started;
    const ngLobbyServerSettings settings = meNetworkSettings::ReadText(reinterpret_cast<const char*>(data), size);
    CheckText(settings.host);
    CheckText(settings.firstCredential);
    CheckText(settings.secondCredential);
    if (settings.port == 0)
        std::abort();
    return 0;
}
