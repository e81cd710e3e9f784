#pragma once
// Service client 3, the NAT traversal client: after the login it gives the station's NAT
// traversal engine what it needs to probe peers behind address-translating routers: the relay
// (protocol 3 on the secure connection, which asks the service to make peers probe back and
// takes the service's requests to probe), the echo server (the secure connection's address and
// port) that tells the station its public URL, the local connection id, and the connectivity
// tester, registered with the network object. Its destructor takes back only what it gave.

#include <cstdint>

#include "kit/Services/Base/ServiceClient.h"
#include "kit/Transport/NAT/ConnectivityTester.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/NAT/NATTraversalProtocol.h"

namespace Ostrel
{
class NATTraversalClient : public ServiceClient
{
public:
    NATTraversalClient();
    ~NATTraversalClient() override;

    // The credentials' end point for protocol 3 exists and is connected.
    bool IsReady() const;
    // After the login: the relay client's calls to the credentials' end point for protocol 3; the
    // engine's local connection id and echo server from it (0 and an all-zero server without
    // one); then the echo, the relay and the tester handed over (each only once).
    void BindEndPoints();
    // The relay client and its protocol-3 client on the credentials' broker; true.
    bool RegisterProtocols() override;

    NATTraversalRelayClient& GetRelayClient() { return m_relayClient; }
    CVNATEcho& GetEcho() { return m_echo; }
    CVConnectivityTester& GetTester() { return m_tester; }

private:
    static NATTraversalEngine* Engine();

    NATTraversalRelayClient m_relayClient;
    CVNATEcho m_echo;
    CVConnectivityTester m_tester;
    bool m_relayRegistered = false;
};
}  // namespace Ostrel
