#pragma once
// The base of every network message. A message class writes and reads its fields in one fixed
// order, each as one value with a declared maximum; peers send its 16-bit type id, which the
// message registry gives out by class name.

#include "Network/NG_Buffer.h"
#include "Network/NG_TrafficStatistics.h"
#include "Network/NG_Types.h"
#include "SF_Serialiser.h"

#include <cstddef>
#include <cstdint>
#include <new>

struct ngChunkReader
{
    ngInputBuffer* m_stream = nullptr;
    // The same stream when it is a range decoder: its values are read without a virtual call.
    ngRangeCoderInput* m_rangeCoder = nullptr;
    bool m_endOfStream = false;
    // Set by a chunk that refuses what it read: the rest of the packet is dropped.
    bool m_refused = false;

    uint32_t ReadValue(uint32_t maximum)
    {
        return m_rangeCoder ? m_rangeCoder->Decode(maximum) : m_stream->ReadValue(maximum);
    }
    // Whether the data left can still hold the count of byte-sized values (a count read from a
    // peer is checked with it before anything is sized by it).
    bool CanHold(uint32_t count) const;
    void Refuse() { m_refused = true; }
};

struct ngChunkWriter
{
    ngOutputBuffer* m_stream = nullptr;

    void WriteValue(uint32_t value, uint32_t maximum);
};

enum ngDelivery : int32_t
{
    ngDelivery_Reliable = 0,
    ngDelivery_Sequenced = 1,
    ngDelivery_Unsequenced = 2
};

// A chunk of the class made in place when the storage holds it (storage aligned for any scalar).
template <typename Class>
inline Class* ngDataChunk_CreateIn(void* storage, size_t size)
{
    if (sizeof(Class) > size || alignof(Class) > alignof(std::max_align_t))
        return nullptr;
    return new (storage) Class();
}

class ngDataChunk : public sfSerialisable
{
public:
    static constexpr uint16_t NoTypeId = 0xFFFF;

    ngDataChunk() = default;
    ~ngDataChunk() override = default;

    virtual const utlRTTI* GetType() const { return &s_rtti; }
    // Acts on the message where it arrives. A class without its own is logged once and dropped.
    virtual bool OnReceive(ngPeerConnectionId connection);
    virtual ngTrafficStatistics* GetStatistics() const { return &s_statistics; }
    // The id held by the class's prototype (instances hold NoTypeId).
    virtual const uint16_t* GetTypeId() const { return &s_prototype.m_typeId; }
    virtual ngDataChunk* CreateNew() const { return new ngDataChunk(); }
    // A new instance made in the storage given, or nullptr (nothing made) when the class does not
    // fit it; the caller runs its destructor.
    virtual ngDataChunk* CreateIn(void* storage, size_t size) const { return ngDataChunk_CreateIn<ngDataChunk>(storage, size); }
    virtual void Deserialise(ngChunkReader&) {}
    virtual void Serialise(ngChunkWriter&) const {}
    // Asked before a frame is written: a chunk whose fields cannot travel as they stand (a value
    // its coding does not carry) reports it and nothing of it is written.
    virtual bool IsWritable() const { return true; }

    const utlRTTI* GetRTTI() const override { return GetType(); }

    uint16_t m_typeId = NoTypeId;
    int32_t m_delivery = ngDelivery_Reliable;

    static const utlRTTI s_rtti;
    static ngDataChunk s_prototype;
    static ngTrafficStatistics s_statistics;
};

// One entry of the start-up list of message classes.
struct ngChunkRegistration
{
    ngChunkRegistration* m_next = nullptr;
    ngDataChunk* m_prototype = nullptr;
};

// Pushes a class onto the front of the start-up list (static initialisers call it).
void ngChunkRegistration_Push(ngChunkRegistration& node);
// A message class with no receive operation of its own is logged once per session, then dropped;
// the network system's start begins a new session.
void ngDataChunk_ResetUnhandledLog();
ngChunkRegistration* ngChunkRegistration_Head();

// In a message class's body: its type record, prototype and statistics record.
#define NG_DECLARE_CHUNK(Class)                                                            \
public:                                                                                    \
    static const utlRTTI s_rtti;                                                           \
    static Class s_prototype;                                                              \
    static ngTrafficStatistics s_statistics;                                               \
    const utlRTTI* GetType() const override { return &s_rtti; }                            \
    ngTrafficStatistics* GetStatistics() const override { return &s_statistics; }          \
    const uint16_t* GetTypeId() const override { return &s_prototype.m_typeId; }           \
    ngDataChunk* CreateNew() const override { return new Class(); }                        \
    ngDataChunk* CreateIn(void* storage, size_t size) const override                       \
    {                                                                                      \
        return ngDataChunk_CreateIn<Class>(storage, size);                                 \
    }

// The static data of a message class whose type record carries the given name, not registered.
#define NG_DEFINE_CHUNK_NAMED(Class, Name)                                                 \
    const utlRTTI Class::s_rtti(Name, &ngDataChunk::s_rtti, &sfSerialisable::s_rtti);      \
    Class Class::s_prototype;                                                              \
    ngTrafficStatistics Class::s_statistics;

// The static data of a message class and its registration at program start.
#define NG_DEFINE_CHUNK(Class)                                                             \
    NG_DEFINE_CHUNK_NAMED(Class, #Class)                                                   \
    static ngChunkRegistration s_##Class##_registration{nullptr, &Class::s_prototype};     \
    static const bool s_##Class##_registered =                                             \
        (ngChunkRegistration_Push(s_##Class##_registration), true);

// Ends a stream: no fields; reading it sets the reader's end-of-stream flag.
class ngStreamTerminator : public ngDataChunk
{
    NG_DECLARE_CHUNK(ngStreamTerminator)
    bool OnReceive(ngPeerConnectionId) override { return true; }
    void Deserialise(ngChunkReader& reader) override { reader.m_endOfStream = true; }
};
