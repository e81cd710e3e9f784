#pragma once
// The station URLs of one peer and that peer's "CVCID" (0 until the first URL with a non-zero one
// is added). A URL naming another peer (a different non-zero "CVCID") is refused.

#include <cstdint>

#include "kit/Core/MemoryManager.h"
#include "kit/Transport/Addresses/StationURL.h"

namespace Ostrel
{
class URLGroup : public RootObject
{
public:
    URLGroup() = default;
    // Adds each URL of the list in turn.
    explicit URLGroup(const StationURLList& urls);

    // False, nothing added, for a URL of another peer.
    bool Add(const StationURL& url);
    int32_t GetCVCID() const { return m_cvcid; }
    const StationURLList& GetURLs() const { return m_urls; }
    uint32_t GetCount() const { return uint32_t(m_urls.size()); }

    // The bit of "type" that marks a public address.
    static constexpr int32_t PublicBit = 2;
    static bool IsPublic(const StationURL& url) { return (url.GetType() & PublicBit) != 0; }
    // Reorders the peer group: unchanged without a public URL; the private URLs then the public
    // ones when a public URL's address is also one of our own (the peer is behind our router);
    // else the public URLs alone.
    static void OrderPublicFirst(const URLGroup& own, URLGroup& peer);

private:
    StationURLList m_urls;
    int32_t m_cvcid = 0;
};
}  // namespace Ostrel
