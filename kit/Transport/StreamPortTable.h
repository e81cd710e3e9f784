#pragma once
// The transport's stream port table: streams by key byte (stream type << 4 | stream port, the same
// byte as a packet's destination), kept sorted. Every operation holds the core lock.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
class Packet;
class RootTransport;
class Stream;

class StreamPortTable : public RootObject
{
public:
    explicit StreamPortTable(RootTransport* transport);
    ~StreamPortTable();
    StreamPortTable(const StreamPortTable&) = delete;
    StreamPortTable& operator=(const StreamPortTable&) = delete;

    // Port 0 takes the first free of 15, 14, ... 1 (false with a message when all are taken); a
    // taken key gives false.
    bool Register(Stream* stream, uint8_t port, uint8_t* outPort);
    bool Unregister(uint32_t streamType, uint8_t port);
    Stream* Find(uint8_t key) const;
    // Hands the packet (and its reference) to the stream of its destination.
    void Dispatch(Packet* packet);
    void ServiceAll();
    uint32_t GetCount() const { return uint32_t(m_entries.size()); }
    static uint8_t KeyOf(uint32_t streamType, uint8_t port) { return uint8_t(((streamType & 0xF) << 4) | (port & 0xF)); }

private:
    struct Entry
    {
        uint8_t key;
        Stream* stream;
    };
    bool Insert(uint8_t key, Stream* stream);

    std::vector<Entry, KitAllocator<Entry>> m_entries;
    RootTransport* m_transport;
};
}  // namespace Ostrel
