// Probe and echo messages given to the NAT traversal engine from a peer. The engine holds one
// probe for that peer; a message never makes another, and all the engine ever sends back is one
// probe reply of its own length and kind.

#include <cstdint>
#include <cstdlib>

#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Transport/NAT/NATTransportAdapter.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"

namespace
{
void fzNATCheck(bool condition)
{
    if (!condition)
        abort();
}

class FzNATAdapter : public Ostrel::NATTransportAdapter
{
public:
    bool Send(const Ostrel::StationURL&, const uint8_t* data, uint32_t length) override
    {
        fzNATCheck(length == 13 && data[0] == 1);
        ++sent;
        return true;
    }
    uint32_t sent = 0;
};

class FzNATRelay : public Ostrel::NATRelayInterface
{
public:
    void RequestPeerProbesFromURL(const Ostrel::StationURLList&, const Ostrel::StationURL&) override {}
    void RequestPeerProbes(const Ostrel::StationURLList&) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    static bool s_ready = [] {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        return true;
    }();
    (void)s_ready;
    FzNATAdapter adapter;
    FzNATRelay relay;
    Ostrel::NATTraversalEngine engine;
    engine.SetHostAdapter(3, &adapter);
    engine.SetLocalConnectionID(5);
    fzNATCheck(engine.AttachRelay(&relay));
    const Ostrel::StationURL peer("udp:/address=10.0.0.1;port=3000;CVCID=9");
    fzNATCheck(engine.StartProbe(peer, false));
    engine.ProcessMessage(Ostrel::StationURL("udp:/address=10.0.0.1;port=3001"), data, uint32_t(size));
    fzNATCheck(engine.GetProbes().size() == 1);
    fzNATCheck(adapter.sent <= 1);
    const int32_t roundTrip = engine.GetProbeRoundTrip(peer);
    fzNATCheck(roundTrip >= -1);
    engine.DetachRelay();
    return 0;
}
