#pragma once
// The streams a connection manager manages, each with a flag (1: the PRUDP stream, 0: a secure
// stream over it).

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class ConnectionOrientedStream;
class StationURL;

class StreamTable : public RootObject
{
public:
    virtual ~StreamTable() = default;
    void Add(ConnectionOrientedStream* stream, uint32_t flag) { m_entries.emplace_back(stream, flag); }
    bool Remove(ConnectionOrientedStream* stream);
    ConnectionOrientedStream* GetAt(uint32_t index) const { return index < m_entries.size() ? m_entries[index].first : nullptr; }
    ConnectionOrientedStream* FindByURL(const StationURL& url) const;
    // The scheme compared without regard to case.
    ConnectionOrientedStream* FindByScheme(const char* scheme) const;
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }

private:
    typedef std::pair<ConnectionOrientedStream*, uint32_t> Entry;
    std::vector<Entry, KitAllocator<Entry>> m_entries;
};
}  // namespace Ostrel
