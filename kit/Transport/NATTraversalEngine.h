#pragma once
// The NAT traversal engine that the network object owns. Least form: starting and stopping do
// nothing, and every message handed to it (from the NAT stream or from a host's socket) is
// counted and dropped; it has measured no ping time and translates no URL.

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
    static constexpr uint32_t NoPingTime = 0xFFFFFFFFu;
    // The measured round trip to the URL in ms (NoPingTime when none).
    virtual uint32_t GetPingTime(const StationURL&) const { return NoPingTime; }
    // The URL as the peer is reached through its NAT; false when there is none.
    virtual bool GetTranslatedURL(const StationURL&, StationURL*) const { return false; }

private:
    std::atomic<uint32_t> m_received{0};
    std::atomic<uint64_t> m_receivedBytes{0};
    String m_lastSender;
};
}  // namespace Ostrel
