/*
 * Passes a connectivity test on to the network object's NAT traversal engine, and returns false
 * when there is no network object or it has no engine.
 */
#include "kit/Transport/NAT/ConnectivityTester.h"

#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

namespace Ostrel
{
bool CVConnectivityTester::RunTest(CallContext* context, ConnectivityCandidateSet* candidates, int32_t timeout)
{
    Network* network = Network::GetInstance();
    NATTraversalEngine* engine = network != nullptr ? network->GetNATTraversalEngine() : nullptr;
    return engine != nullptr && engine->RunConnectivityTest(context, candidates, timeout);
}
}  // namespace Ostrel
