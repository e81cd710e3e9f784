#pragma once
// The test server's matchmaking: protocols 21 and 50 over a gathering store in memory. A
// gathering lives while its owner's connection does: gatherings of a connection that is no longer
// connected leave the store before the next request is served. Description searches take the
// pattern as a plain substring (the regular-expression form too), patterns bounded in length.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "kit/Calls/Protocol.h"
#include "kit/Records/Gathering.h"
#include "kit/Transport/StationURL.h"

namespace Ostrel
{
class EndPoint;
}

namespace kitServer
{
class KvMatchMaking : public Ostrel::ServerProtocol
{
public:
    // Longer description patterns are refused (the search answers nothing).
    static constexpr uint32_t MaxPattern = 256;
    // At most this many gatherings a search answers, whatever the range asks.
    static constexpr uint32_t MaxResults = 100;

    explicit KvMatchMaking(uint8_t protocolId);
    ~KvMatchMaking() override;
    // Lets go of every gathering and its owner's connection (before the stream goes).
    void Clear();
    void DispatchMethod(Ostrel::Message& request, Ostrel::Message& body, bool& respond) override;
    // The store shared by the two protocols (protocol 50 looks into protocol 21's).
    void ShareStoreOf(KvMatchMaking* other) { m_store = other->m_store; }

private:
    struct Entry
    {
        Ostrel::GatheringHolder gathering;
        Ostrel::EndPoint* owner = nullptr;
        std::vector<uint32_t> participants;
        Ostrel::StationURLList urls;
    };
    struct Store
    {
        std::map<uint32_t, Entry> gatherings;
        uint32_t nextId = 1;
    };

    void Prune();
    bool Dispatch21(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    bool Dispatch50(uint32_t method, Ostrel::Message& request, Ostrel::Message& body);
    Entry* Find(uint32_t id);
    uint32_t Caller() const;
    bool Search(Ostrel::Message& request, Ostrel::Message& body);

    Store m_ownStore;
    Store* m_store = &m_ownStore;
};
}  // namespace kitServer
