#pragma once
// The host program's part in the transport: the station's local URLs, the resolution and order of
// peers' URLs, and an optional socket driver. The kit's default adapter (a static object) is
// current unless the network object installs another.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class CallContext;
class CriticalSection;
class SocketDriver;

class TransportAdapter : public RootObject
{
public:
    explicit TransportAdapter(SocketDriver* driver = nullptr) : m_socketDriver(driver) {}
    virtual ~TransportAdapter() = default;
    TransportAdapter(const TransportAdapter&) = delete;
    TransportAdapter& operator=(const TransportAdapter&) = delete;

    // One "prudp:/" URL per non-loopback interface (port 0); false, with a warning, without any.
    virtual bool GetLocalURLs(StationURLList& out);
    // Starts the call context and completes it at once with success.
    virtual bool ResolveURL(CallContext* context, StationURL& url);
    virtual void ReleaseURL(const StationURL& url) { (void)url; }
    // Reorders the peer's URLs against our own (the peer's group, public addresses first).
    virtual void FilterURLs(const StationURLList& own, CriticalSection* ownLock, StationURLList& peer);
    virtual bool AcceptURL(const StationURL& url)
    {
        (void)url;
        return true;
    }
    // The URL's address in host order (0 when it has none).
    virtual uint32_t GetIPAddress(const StationURL& url);
    virtual void Attach() {}
    virtual void Detach() {}

    SocketDriver* GetSocketDriver() const { return m_socketDriver; }
    // The kit's own adapter.
    static TransportAdapter& GetDefault();

private:
    SocketDriver* m_socketDriver;
};
}  // namespace Ostrel
