#include "kit/Services/LobbyNetworkHelpers.h"

#include "kit/Transport/NAT/ConnectivityCandidateSet.h"
#include "kit/Transport/NAT/ConnectivityTester.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

namespace Ostrel
{
namespace
{
NATTraversalEngine* Engine()
{
    Network* network = Network::GetInstance();
    return network != nullptr ? network->GetNATTraversalEngine() : nullptr;
}
}  // namespace

bool GetStationURL(int32_t kind, StationURL* out)
{
    NATTraversalEngine* engine = Engine();
    if (out == nullptr || engine == nullptr || (kind != StationURL::PRUDP && kind != StationURL::UDP))
        return false;
    return engine->GetURL(kind, out);
}

bool StartPublicURLDiscovery(CallContext* context, int32_t kind)
{
    NATTraversalEngine* engine = Engine();
    return engine != nullptr && engine->RequestPublicURL(context, kind);
}

bool RegisterNATTransportAdapter(int32_t kind, NATTransportAdapter* adapter)
{
    NATTraversalEngine* engine = Engine();
    return engine != nullptr && engine->SetHostAdapter(kind, adapter);
}

bool UnregisterNATTransportAdapter(int32_t kind)
{
    NATTraversalEngine* engine = Engine();
    return engine != nullptr && engine->ClearHostAdapter(kind);
}

ConnectivityTesterSlot GetConnectivityTesterSlot()
{
    return ConnectivityTesterSlot(Network::GetInstance());
}

bool SetTester(ConnectivityTesterSlot slot, ConnectivityTester* tester)
{
    return slot.IsValid() && slot.GetNetwork()->SetConnectivityTester(tester);
}

bool ClearTester(ConnectivityTesterSlot slot)
{
    return slot.IsValid() && slot.GetNetwork()->ClearConnectivityTester();
}

bool TestConnectivity(ConnectivityTesterSlot slot, CallContext* context, ConnectivityCandidateSet* entries,
                      int32_t timeoutMs)
{
    ConnectivityTester* tester = slot.IsValid() ? slot.GetNetwork()->GetConnectivityTester() : nullptr;
    if (tester == nullptr || entries == nullptr)
        return false;
    for (ConnectivityCandidate& entry : entries->candidates)
    {
        entry.bestURL = StationURL();
        entry.bestRoundTrip = -1;
    }
    return tester->RunTest(context, entries, timeoutMs);
}

bool RefreshPeerURLs(const StationURLSetList& sets)
{
    if (NATTraversalEngine* engine = Engine())
        for (const URLGroup& set : sets)
            engine->AddProbes(set.GetURLs());
    return true;
}
}  // namespace Ostrel
