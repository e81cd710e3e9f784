// The arguments of the NAT traversal service's three methods. The first byte picks the reader; a
// reader that refuses leaves its outputs as they were.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Data/Message.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"

namespace
{
void fzNATProtocolCheck(bool condition)
{
    if (!condition)
        abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte, and size - 1 would wrap around, so it is turned away
    // first.
    if (size < 1 || size > 4096)
        return 0;
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(0);
        return true;
    }();
    (void)s_ready;
    const uint32_t length = uint32_t(size - 1);
    // The body goes in behind a 4-byte length field: a 6-byte input gives a length of 5 and a
    // 9-byte buffer.
    Ostrel::Buffer* buffer = new Ostrel::Buffer(length + 4);
    buffer->WriteAt(&length, 4, -1);
    if (length > 0)
        buffer->WriteAt(data + 1, length, -1);
    Ostrel::Message message(buffer);
    buffer->Release();
    // Both outputs start with known values, one peer and a fixed URL, so that a refused read which
    // had already changed either one shows up in the checks below.
    Ostrel::StationURLList peers{Ostrel::StationURL("udp:/address=1.1.1.1;port=1")};
    Ostrel::StationURL url("udp:/address=2.2.2.2;port=2");
    bool read = false;
    // Every byte value lands on a reader: 3 gives 0 and reads peer probes, 5 gives 2 and falls to
    // the default.
    switch (data[0] % 3)
    {
    case 0:
        read = Ostrel::NATTraversalProtocol::ReadPeerProbes(message, peers);
        break;
    case 1:
        read = Ostrel::NATTraversalProtocol::ReadPeerProbesFromURL(message, peers, url);
        break;
    default:
        read = Ostrel::NATTraversalProtocol::ReadInitiateURLProbe(message, url);
        break;
    }
    // A successful read is not checked further, since its outputs depend on the input.
    if (!read)
    {
        fzNATProtocolCheck(peers.size() == 1);
        fzNATProtocolCheck(strcmp(url.CStr(), "udp:/address=2.2.2.2;port=2") == 0);
    }
    return 0;
}
