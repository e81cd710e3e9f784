#pragma once
// The NAT traversal engine that the network object owns. Least form: starting and stopping do
// nothing, and every message handed to it (from the NAT stream or from a host's socket) is
// counted and dropped.

#include <atomic>
#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/String.h"

namespace Ostrel
{
class StationURL;

class NATTraversalEngine : public RootObject
{
public:
    NATTraversalEngine() = default;
    virtual ~NATTraversalEngine() = default;
    NATTraversalEngine(const NATTraversalEngine&) = delete;
    NATTraversalEngine& operator=(const NATTraversalEngine&) = delete;

    virtual void Start() {}
    virtual void Stop() {}
    // Called under the kit core lock.
    void ProcessMessage(const StationURL& sender, const uint8_t* data, uint32_t length);

    uint32_t GetReceivedCount() const { return m_received.load(); }
    uint64_t GetReceivedBytes() const { return m_receivedBytes.load(); }
    // The sender of the last message (tests).
    String GetLastSender() const;

private:
    std::atomic<uint32_t> m_received{0};
    std::atomic<uint64_t> m_receivedBytes{0};
    String m_lastSender;
};
}  // namespace Ostrel
