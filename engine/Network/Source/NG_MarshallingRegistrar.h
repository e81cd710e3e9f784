#pragma once
// The message registry: numbers the registered message classes by descending class name, so
// that peers built from the same code agree on every id without exchanging anything.

#include "Network/NG_DataChunk.h"

#include <vector>

class ngMarshallingRegistrar
{
public:
    // Builds the registry from the start-up list; once, before the network system exists.
    static void Initialise();
    static bool IsInitialised();
    static ngMarshallingRegistrar* Get();
    // Drops the registry (programs that start again, tests).
    static void Shutdown();

    // Numbers the classes of a list: duplicates once, descending name order, ids from 0.
    void Build(ngChunkRegistration* head);

    const ngDataChunk* GetPrototype(uint32_t id) const;
    const ngDataChunk* FindPrototype(const utlRTTI* type) const;
    // N: ids run 0 to N-1 and are written with the maximum N.
    uint16_t GetTypeCount() const { return m_typeCount; }
    // True when the chunk's class is in this registry.
    bool IsRegistered(const ngDataChunk& chunk) const;

    void AdvanceStatistics();
    // After a packet of the stream went out: each class that wrote into it counts the packet
    // and closes that stream's window.
    void CountPacket(int32_t stream);

private:
    std::vector<ngDataChunk*> m_prototypes;
    uint16_t m_typeCount = 0;
};

void ngSerialiseChunk(ngChunkWriter& writer, const ngDataChunk& chunk);
void ngDeserialiseChunk(ngChunkReader& reader, ngDataChunk& chunk);
