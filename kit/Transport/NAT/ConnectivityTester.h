#pragma once
// The connectivity test a front end runs before a match: every candidate is probed through the
// NAT traversal engine until each has a round trip or the time runs out. The network object holds
// the tester of the NAT traversal client (registered by that client, not owned).

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class CallContext;
class ConnectivityCandidateSet;
class NATTraversalEngine;

class ConnectivityTester : public RootObject
{
public:
    virtual ~ConnectivityTester() = default;
    // Starts the context and the test; false when the test cannot start.
    virtual bool RunTest(CallContext* context, ConnectivityCandidateSet* candidates, int32_t timeout) = 0;
};

// The kit's tester: the test of the network object's NAT traversal engine.
class CVConnectivityTester : public ConnectivityTester
{
public:
    bool RunTest(CallContext* context, ConnectivityCandidateSet* candidates, int32_t timeout) override;
};
}  // namespace Ostrel
