/*
 * Keeps the start-up list of message classes and turns it into the registry that numbers them.
 * Static initialisers push one node per class; Initialise then has Build sort the prototypes by
 * class name and store each one's index in it as the type id. Chunks are serialised and
 * deserialised here only when the registry holds their class, so before Initialise and after
 * Shutdown those calls do nothing.
 */
#include "Network/NG_DataChunk.h"

#include "Network/NG_Buffer.h"
#include "Network/NG_MarshallingRegistrar.h"
#include "Tracing/CR_Log.h"

#include <algorithm>
#include <cstring>
#include <vector>

const utlRTTI ngDataChunk::s_rtti("ngDataChunk", &sfSerialisable::s_rtti);
ngDataChunk ngDataChunk::s_prototype;
ngTrafficStatistics ngDataChunk::s_statistics;

NG_DEFINE_CHUNK(ngStreamTerminator)

namespace
{
// Null by constant initialisation, before any static constructor runs, so classes in other source
// files can push in whatever order their initialisers come.
ngChunkRegistration* s_registrationHead = nullptr;
ngMarshallingRegistrar* s_registrar = nullptr;

// Byte-wise comparison as signed characters; a prefix is the lesser.
bool NameLess(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        const signed char ca = static_cast<signed char>(*a);
        const signed char cb = static_cast<signed char>(*b);
        // The terminator is tested apart from the signed order: bytes from 0x80 up are negative,
        // so values alone would put a longer name before its own prefix.
        if (ca != cb)
            return *a == 0 ? true : (*b == 0 ? false : ca < cb);
        if (ca == 0)
            return false;
    }
}
}  // namespace

bool ngChunkReader::CanHold(uint32_t count) const
{
    // The decoder runs up to four bytes ahead of what it has handed out.
    const uint32_t size = m_stream->GetSize();
    const uint32_t position = m_stream->GetPosition();
    // The position can be past the size, where an unsigned difference would wrap. With size 10,
    // position 7 leaves 3 + 4 = 7 and position 12 leaves 4.
    const uint64_t left = (size > position ? size - position : 0u) + 4u;
    return count <= left;
}

void ngChunkWriter::WriteValue(uint32_t value, uint32_t maximum)
{
    m_stream->WriteValue(value, maximum);
}

namespace
{
// Classes whose received messages have been logged this session (a peer may repeat them).
std::vector<const utlRTTI*> s_unhandledLogged;
}  // namespace

bool ngDataChunk::OnReceive(ngPeerConnectionId)
{
    const utlRTTI* type = GetType();
    if (std::find(s_unhandledLogged.begin(), s_unhandledLogged.end(), type) == s_unhandledLogged.end())
    {
        s_unhandledLogged.push_back(type);
        crLog_Warning("Polymorphism has failed, this function should be overridden by a specific ngDataChunk\n");
        crLog_Warning("Dropping a received %s: this message has no receive operation\n",
                      type ? type->GetName() : "message");
    }
    return false;
}

void ngDataChunk_ResetUnhandledLog()
{
    s_unhandledLogged.clear();
}

void ngChunkRegistration_Push(ngChunkRegistration& node)
{
    node.m_next = s_registrationHead;
    s_registrationHead = &node;
}

ngChunkRegistration* ngChunkRegistration_Head()
{
    return s_registrationHead;
}

void ngMarshallingRegistrar::Build(ngChunkRegistration* head)
{
    std::vector<ngChunkRegistration*> nodes;
    // A node pushed twice links to itself or to an earlier part of the list: stop at a repeat.
    for (ngChunkRegistration* node = head; node; node = node->m_next)
    {
        if (std::find(nodes.begin(), nodes.end(), node) != nodes.end())
            break;
        nodes.push_back(node);
    }
    // The swapped arguments sort names in descending order: ngB gets id 0 and ngA id 1. Peers with
    // the same set of class names therefore agree on ids whatever order their initialisers ran in,
    // while adding or renaming a class can shift the ids of others.
    std::stable_sort(nodes.begin(), nodes.end(), [](const ngChunkRegistration* a, const ngChunkRegistration* b) {
        return NameLess(b->m_prototype->GetType()->GetName(), a->m_prototype->GetType()->GetName());
    });
    m_prototypes.clear();
    for (ngChunkRegistration* node : nodes)
    {
        if (std::find(m_prototypes.begin(), m_prototypes.end(), node->m_prototype) != m_prototypes.end())
            continue;  // the same class through two nodes
        node->m_prototype->m_typeId = uint16_t(m_prototypes.size());
        m_prototypes.push_back(node->m_prototype);
    }
    m_typeCount = uint16_t(m_prototypes.size());
}

void ngMarshallingRegistrar::Initialise()
{
    if (!s_registrar)
        s_registrar = new ngMarshallingRegistrar();
    s_registrar->Build(s_registrationHead);
}

bool ngMarshallingRegistrar::IsInitialised()
{
    return s_registrar != nullptr;
}

ngMarshallingRegistrar* ngMarshallingRegistrar::Get()
{
    return s_registrar;
}

void ngMarshallingRegistrar::Shutdown()
{
    // The prototypes are static objects, so they outlive the registry and keep the ids it gave
    // them.
    delete s_registrar;
    s_registrar = nullptr;
}

const ngDataChunk* ngMarshallingRegistrar::GetPrototype(uint32_t id) const
{
    return id < m_prototypes.size() ? m_prototypes[id] : nullptr;
}

const ngDataChunk* ngMarshallingRegistrar::FindPrototype(const utlRTTI* type) const
{
    for (const ngDataChunk* prototype : m_prototypes)
    {
        if (prototype->GetType() == type)
            return prototype;
    }
    return nullptr;
}

bool ngMarshallingRegistrar::IsRegistered(const ngDataChunk& chunk) const
{
    // The bounds test turns away NoTypeId; the type test turns away a class that does not override
    // GetTypeId and so reports its base's id.
    const uint16_t id = *chunk.GetTypeId();
    return id < m_prototypes.size() && m_prototypes[id]->GetType() == chunk.GetType();
}

void ngMarshallingRegistrar::AdvanceStatistics()
{
    const float now = ngTrafficStatistics::Now();
    for (ngDataChunk* prototype : m_prototypes)
        prototype->GetStatistics()->Tick(now);
}

void ngMarshallingRegistrar::CountPacket(int32_t stream)
{
    if (stream < 0 || stream > 2)
        return;
    for (ngDataChunk* prototype : m_prototypes)
    {
        ngTrafficStatistics* statistics = prototype->GetStatistics();
        // A class counts the packet once however many chunks it has in the current window: three
        // chunks still add 1. The packet is added before CloseWindow so that it falls in the same
        // window as those chunks.
        if (statistics->Current(stream).m_counters[ngTraffic_Count] >= 1)
        {
            ngTrafficStatistics_Add(statistics->Current(stream), ngTraffic_Packets, 1);
            statistics->CloseWindow(stream);
        }
    }
}

void ngSerialiseChunk(ngChunkWriter& writer, const ngDataChunk& chunk)
{
    if (s_registrar && s_registrar->IsRegistered(chunk))
        chunk.Serialise(writer);
}

void ngDeserialiseChunk(ngChunkReader& reader, ngDataChunk& chunk)
{
    if (s_registrar && s_registrar->IsRegistered(chunk))
        chunk.Deserialise(reader);
}
