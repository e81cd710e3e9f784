/*
 * Carries NAT traversal messages over a host program's socket in both directions. SendMessage puts
 * the host's header, if there is one, in front of a message and calls the host's Send;
 * ReceiveFromHost gives messages without their header to the network object's engine, or counts
 * and drops them when there is no network object.
 */
#include "kit/Transport/NAT/NATTransportAdapter.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "kit/Core/Core.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/NAT/NATTraversalEngine.h"
#include "kit/Transport/Network.h"

namespace Ostrel
{
namespace
{
// Shared by all adapters, and atomic because it is changed without the core lock.
std::atomic<uint32_t> s_droppedWithoutNetwork{0};
}  // namespace

NATTransportAdapter::NATTransportAdapter() : m_url("") {}

NATTransportAdapter::~NATTransportAdapter() = default;

bool NATTransportAdapter::GetHeader(const uint8_t** header, uint32_t* length) const
{
    (void)header;
    (void)length;
    return false;
}

bool NATTransportAdapter::SendMessage(const StationURL& to, const uint8_t* data, uint32_t length)
{
    const uint8_t* header = nullptr;
    uint32_t headerLength = 0;
    if (!GetHeader(&header, &headerLength) || header == nullptr || headerLength == 0)
        return Send(to, data, length);
    // Header and message have to leave in one Send call, since each call is one datagram: 4 header
    // bytes and a 13-byte message make 17.
    std::vector<uint8_t, KitAllocator<uint8_t>> datagram(size_t(headerLength) + length);
    memcpy(datagram.data(), header, headerLength);
    if (length > 0)
        memcpy(datagram.data() + headerLength, data, length);
    return Send(to, datagram.data(), uint32_t(datagram.size()));
}

Network* NATTransportAdapter::GetNetwork()
{
    return Network::GetInstance();
}

uint32_t NATTransportAdapter::GetDroppedCount()
{
    return s_droppedWithoutNetwork.load();
}

void NATTransportAdapter::ReceiveFromHost(const StationURL& from, const uint8_t* data, uint32_t length)
{
    // The reference keeps the network object alive while its engine works on the datagram.
    Network* network = Network::AcquireIfPresent();
    if (network == nullptr)
    {
        s_droppedWithoutNetwork.fetch_add(1);
        return;
    }
    {
        // The inner scope lets go of the core lock before the reference is dropped below; the
        // engine's destructor takes that lock itself.
        ScopedCS hold(Core::GetCoreLock());
        if (NATTraversalEngine* engine = network->GetNATTraversalEngine())
            engine->ProcessMessage(from, data, length);
    }
    Network::ReleaseInstance();
}
}  // namespace Ostrel
