#pragma once
// What the game's online lobby and the game-finding states use of the network object, under the
// lobby's names: this station's URL, the game's NAT transport adapter, the connectivity test
// against other games' URLs and the order of a peer's URLs. Each finds the current instance's
// network object; the NAT traversal engine is the one it holds. They are thin forwarders: every
// failed precondition (wrong kind, slot or adapter already set or empty, no URL, no network
// object) answers false, changes nothing and logs nothing. The station URL set is URLGroup.

#include <cstdint>

#include "kit/Transport/Addresses/URLGroup.h"

namespace Ostrel
{
class CallContext;
class ConnectivityCandidateSet;
class ConnectivityTester;
class NATTransportAdapter;
class Network;

typedef URLGroup StationURLSet;
typedef std::list<URLGroup, KitAllocator<URLGroup>> StationURLSetList;

// Kind 1: the first URL of the network's own list whose type has the public bit; kind 3: the
// public URL of the registered NAT transport adapter. Any other kind or a null out: false.
bool GetStationURL(int32_t kind, StationURL* out);
// Kind 3 only, with an adapter and no discovery running, and a context that starts.
bool StartPublicURLDiscovery(CallContext* context, int32_t kind);
bool RegisterNATTransportAdapter(int32_t kind, NATTransportAdapter* adapter);
bool UnregisterNATTransportAdapter(int32_t kind);

// The network object's connectivity-tester slot (none without a network object).
class ConnectivityTesterSlot
{
public:
    explicit ConnectivityTesterSlot(Network* network = nullptr) : m_network(network) {}
    bool IsValid() const { return m_network != nullptr; }
    Network* GetNetwork() const { return m_network; }

private:
    Network* m_network;
};

ConnectivityTesterSlot GetConnectivityTesterSlot();
// False when the slot is already filled (or there is none).
bool SetTester(ConnectivityTesterSlot slot, ConnectivityTester* tester);
// False when the slot is empty (or there is none).
bool ClearTester(ConnectivityTesterSlot slot);
// Every entry reset (no chosen URL, round trip -1), then the tester's answer; false without a
// slot or a tester, nothing reset then.
bool TestConnectivity(ConnectivityTesterSlot slot, CallContext* context, ConnectivityCandidateSet* entries,
                      int32_t timeoutMs);
// The URLs of each set, in list order, to the NAT traversal engine; true.
bool RefreshPeerURLs(const StationURLSetList& sets);
// The peer's URLs ordered against the local ones before they are tried.
inline void OrderPeerURLs(const StationURLSet& local, StationURLSet& peer) { URLGroup::OrderPublicFirst(local, peer); }
}  // namespace Ostrel
