#include "kit/Transport/NATTransportAdapter.h"

#include <atomic>

namespace Ostrel
{
namespace
{
std::atomic<uint32_t> s_received{0};
std::atomic<uint64_t> s_receivedBytes{0};
}  // namespace

void NATTransportAdapter::Receive(const StationURL& from, const uint8_t* data, uint32_t length)
{
    (void)from;
    (void)data;
    s_received.fetch_add(1);
    s_receivedBytes.fetch_add(length);
}

uint32_t NATTransportAdapter::GetReceivedCount()
{
    return s_received.load();
}

uint64_t NATTransportAdapter::GetReceivedBytes()
{
    return s_receivedBytes.load();
}
}  // namespace Ostrel
