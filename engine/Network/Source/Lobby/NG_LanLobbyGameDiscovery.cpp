/*
 * Runs both ends of LAN game discovery over UDP datagrams. A searching client sends a request
 * carrying a nonce; a host reads the waiting requests, packs its game details once per cycle and
 * sends them back under the same nonce. The client checks size, magic and nonce, unpacks the
 * answer into scratch details and then adds or refreshes an entry in its list. The nonce ties
 * answers to the current search, and the ages drop games that stop answering. OpenSocket has to
 * succeed before anything is sent or read; without a socket those calls return without doing
 * network work.
 */
#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"

#include "Network/NG_System.h"
#include "Network/NG_Trace.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace
{
// A client tries consecutive ports, so with the default first port of 10002 it can end up on any
// port up to 11001.
constexpr int32_t kClientPortAttempts = 1000;

// Offsets inside the response body (the datagram less its first 10 bytes).
constexpr size_t DiscBody(size_t offset)
{
    // The body array begins at the name field, so datagram offset 42 becomes index 32 and
    // ValuesOffset (47) becomes index 37.
    return offset - 10;
}

void DiscPutBig32(uint8_t* bytes, uint32_t value)
{
    // The bytes go through a local variable and memcpy, so the field may start at any address in
    // the datagram, aligned or not.
    const uint32_t big = htonl(value);
    std::memcpy(bytes, &big, 4);
}

uint32_t DiscGetBig32(const uint8_t* bytes)
{
    uint32_t big;
    std::memcpy(&big, bytes, 4);
    return ntohl(big);
}

// Pack and Unpack both select values with this test. The texts travel without names or ids and are
// matched by position, so both sides must pick the same values in the same order.
bool DiscCarriesDescriptor(const ngPropertyValue* value)
{
    return value && value->GetDefinition() && value->GetDefinition()->GetMatchMaking();
}

const char* DiscPropertyName(const ngPropertyValue* value)
{
    return value && value->GetDefinition() ? value->GetDefinition()->GetName().c_str() : "";
}
}  // namespace

// Requests and answers with another magic are refused, so secure and ordinary machines do not list
// each other's games. Without a network system the ordinary magic applies.
uint32_t ngLanDiscovery_GetMagic()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system && system->IsSecure() ? ngLanDiscovery_SecureMagic : ngLanDiscovery_Magic;
}

// ---------------------------------------------------------------------------------------------
// Datagrams

void ngLanDiscoveryRequest::Write(uint8_t* bytes) const
{
    DiscPutBig32(bytes, m_magic);
    DiscPutBig32(bytes + 4, m_nonce);
}

bool ngLanDiscoveryRequest::Read(const uint8_t* bytes, size_t length)
{
    // The length is checked before any field is read, so a refused datagram leaves the members as
    // they were.
    if (length != Size)
        return false;
    m_magic = DiscGetBig32(bytes);
    m_nonce = DiscGetBig32(bytes + 4);
    return true;
}

// The caller provides room for all 708 bytes: 4 for the magic, 4 for the nonce, 2 for the port and
// 698 for the body.
void ngLanDiscoveryResponse::Write(uint8_t* bytes) const
{
    DiscPutBig32(bytes, m_magic);
    DiscPutBig32(bytes + 4, m_nonce);
    const uint16_t port = htons(m_port);
    std::memcpy(bytes + 8, &port, 2);
    std::memcpy(bytes + 10, m_body, sizeof(m_body));
}

bool ngLanDiscoveryResponse::Read(const uint8_t* bytes, size_t length)
{
    if (length != Size)
        return false;
    m_magic = DiscGetBig32(bytes);
    m_nonce = DiscGetBig32(bytes + 4);
    uint16_t port;
    std::memcpy(&port, bytes + 8, 2);
    m_port = ntohs(port);
    std::memcpy(m_body, bytes + 10, sizeof(m_body));
    return true;
}

void ngLanDiscoveryResponse::Pack(const ngLobby_GameDetails& details)
{
    // Clearing first supplies the terminator of the name, which is cut at 31 characters, and makes
    // every byte not written below go out as zero.
    std::memset(m_body, 0, sizeof(m_body));
    m_port = details.m_hostPort;
    const size_t nameLength = strnlen(details.GetName(), NameSize - 1);
    std::memcpy(m_body + DiscBody(NameOffset), details.GetName(), nameLength);
    m_body[DiscBody(42)] = details.m_publicSlots;
    m_body[DiscBody(43)] = details.m_publicSlotsFilled;
    m_body[DiscBody(44)] = details.m_privateSlots;
    m_body[DiscBody(45)] = details.m_privateSlotsFilled;
    uint8_t count = 0;
    size_t used = 0;
    for (uint32_t i = 0; i < details.m_values.GetValueCount(); ++i)
    {
        const ngPropertyValue* value = details.m_values.GetValue(i);
        if (!DiscCarriesDescriptor(value))
            continue;
        const std::string text = value->GetAsString();
        // Each text is stored with its terminator, which is the only separator. "12" and "abc"
        // take 3 and 4 bytes, so a third text would start at 7.
        const size_t need = text.size() + 1;
        // With 590 bytes used, a 10-character text needs 11 and would reach 601, past the 600-byte
        // area. The count has one byte on the wire, hence the limit of 255. Packing stops here
        // instead of trying later, shorter values, because a gap would shift every following text
        // onto the wrong value in the reader.
        if (used + need > ValuesSize || count == 255)
        {
            crLog_Warning("Failed to add Game Details Property \"%s\" to LAN discovery response", DiscPropertyName(value));
            break;
        }
        std::memcpy(m_body + DiscBody(ValuesOffset) + used, text.c_str(), need);
        used += need;
        ++count;
    }
    m_body[DiscBody(CountOffset)] = count;
}

bool ngLanDiscoveryResponse::Unpack(ngLobby_GameDetails& details) const
{
    // The port is what a client later connects to, so an answer without one cannot lead to a game.
    if (m_port == 0)
    {
        crLog_Warning("ngLanDiscoveryResponse::Unpack: refusing an answer that names port 0");
        return false;
    }
    // Every announced text must end inside the packed area.
    const uint8_t* area = m_body + DiscBody(ValuesOffset);
    const uint32_t count = m_body[DiscBody(CountOffset)];
    size_t end = 0;
    for (uint32_t t = 0; t < count; ++t)
    {
        // The search covers only what is left of the area. When earlier texts filled it exactly,
        // the remaining length is 0, nothing is found and the answer is refused.
        const void* zero = std::memchr(area + end, 0, ValuesSize - end);
        if (!zero)
        {
            crLog_Warning("ngLanDiscoveryResponse::Unpack: refusing an answer whose %u texts overrun the %zu-byte area",
                          count, ValuesSize);
            return false;
        }
        // One past the terminator, where the next text begins: a terminator at index 4 gives 5.
        end = size_t(static_cast<const uint8_t*>(zero) - area) + 1;
    }
    details.m_hostPort = m_port;
    // Only 31 bytes are copied into the zeroed array, so the last byte stays a terminator whatever
    // the datagram held there.
    char name[NameSize] = {};
    std::memcpy(name, m_body + DiscBody(NameOffset), NameSize - 1);
    details.SetName(name);
    details.m_publicSlots = m_body[DiscBody(42)];
    details.m_publicSlotsFilled = m_body[DiscBody(43)];
    details.m_privateSlots = m_body[DiscBody(44)];
    details.m_privateSlotsFilled = m_body[DiscBody(45)];
    size_t used = 0;
    uint32_t taken = 0;
    // Ends when either the local values or the announced texts run out, so differing counts read
    // past neither.
    for (uint32_t i = 0; i < details.m_values.GetValueCount() && taken < count; ++i)
    {
        ngPropertyValue* value = details.m_values.GetValue(i);
        if (!DiscCarriesDescriptor(value))
            continue;
        const char* text = reinterpret_cast<const char*>(area + used);
        // The first pass found a terminator for each of the count texts, so this length stays
        // inside the area.
        const size_t length = std::strlen(text);
        used += length + 1;
        value->SetFromString(std::string(text, length));
        ++taken;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Discovery

ngLanLobbyGameDiscovery::ngLanLobbyGameDiscovery() : m_found(new ngLobby_GameDetails[ngLanDiscovery_MaxFoundGames])
{
    // Seeds the nonce generator differently from run to run, so that two clients are unlikely to
    // search under the same nonce and take each other's answers.
    std::random_device seed;
    m_random = seed();
    for (int32_t i = 0; i < ngLanDiscovery_MaxFoundGames; ++i)
        m_names[i] = m_found[i].GetName();
}

ngLanLobbyGameDiscovery::~ngLanLobbyGameDiscovery()
{
    CloseSocket();
}

// These values are read for every datagram sent, so a change applies from the next send even with
// an open socket.
void ngLanLobbyGameDiscovery::SetDestination(uint32_t host, uint16_t requestPort, uint16_t answerPort)
{
    m_destination = host;
    m_requestPort = requestPort;
    m_answerPort = answerPort;
}

// Read only by OpenSocket: a socket that is already open keeps its port.
void ngLanLobbyGameDiscovery::SetBindPorts(uint16_t hostPort, uint16_t clientPort)
{
    m_hostBindPort = hostPort;
    m_clientBindPort = clientPort;
}

bool ngLanLobbyGameDiscovery::OpenSocket(bool host)
{
    CloseSocket();
    // A socket bound to one address does not receive broadcasts: the discovery port is bound to
    // any address, and with "hostip" a second socket bound to that address sends, so that the
    // limited broadcast leaves by that address's interface.
    rudpAddress address = {};
    address.host = RUDP_HOST_ANY;
    // Requests are sent to one fixed port, so a host has to get exactly that port or fail, while a
    // client may move on to the next one.
    const int32_t attempts = host ? 1 : kClientPortAttempts;
    const uint16_t first = host ? m_hostBindPort : m_clientBindPort;
    for (int32_t i = 0; i < attempts && m_socket == RUDP_SOCKET_NULL; ++i)
    {
        address.port = uint16_t(first + i);
        // Datagram sockets are non-blocking, with 256 KiB buffers and broadcast allowed.
        m_socket = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &address);
    }
    if (m_socket == RUDP_SOCKET_NULL)
        return false;
    if (const enEnvironment* environment = enEnvironment_GetInstance())
        if (const char* hostIp = environment->GetOptionValue("hostip"))
        {
            rudpAddress source = {};
            source.host = rudp_address_parse_ip(hostIp);
            // The port stays 0, leaving the choice to the system. If this socket cannot be made,
            // opening still succeeds and Send uses the main socket.
            if (source.host != RUDP_HOST_NONE)
                m_sendSocket = rudp_socket_create(RUDP_SOCKET_DATAGRAM, &source);
        }
    return true;
}

// Also run by OpenSocket and the destructor. A second call in a row does nothing, as the totals
// then match and both handles are null.
void ngLanLobbyGameDiscovery::CloseSocket()
{
    if (m_counts.Total() != m_logged.Total())
    {
        // What was refused since the last close, into the network log and the program's log.
        const ngLanDiscoveryCounts& c = m_counts;
        char text[256];
        std::snprintf(text, sizeof(text),
                      "DISCOVERY: ignored %u malformed or foreign requests, %u malformed or foreign answers, %u answers "
                      "to other searches, %u unreadable datagrams",
                      unsigned(c.requestsRefused - m_logged.requestsRefused),
                      unsigned(c.answersRefused - m_logged.answersRefused),
                      unsigned(c.answersOfOtherSearches - m_logged.answersOfOtherSearches),
                      unsigned(c.unreadable - m_logged.unreadable));
        ngPrintf("%s\n", text);
        crLog_Info("%s\n", text);
        // Remembering the totals makes the next report cover only new refusals: 5 counted with 3
        // already logged reports 2.
        m_logged = m_counts;
    }
    if (m_socket != RUDP_SOCKET_NULL)
        rudp_socket_destroy(m_socket);
    if (m_sendSocket != RUDP_SOCKET_NULL)
        rudp_socket_destroy(m_sendSocket);
    m_socket = RUDP_SOCKET_NULL;
    m_sendSocket = RUDP_SOCKET_NULL;
}

int ngLanLobbyGameDiscovery::Send(const void* data, size_t length, uint16_t port)
{
    rudpAddress to = {};
    to.host = m_destination;
    to.port = port;
    rudpBuffer buffer = {const_cast<void*>(data), length};
    return rudp_socket_send(m_sendSocket != RUDP_SOCKET_NULL ? m_sendSocket : m_socket, &to, &buffer, 1);
}

// Reports the port really bound, which for a client can be higher than the first one tried; 0
// without a socket or when the query fails.
uint16_t ngLanLobbyGameDiscovery::GetLocalPort() const
{
    rudpAddress address = {};
    return m_socket != RUDP_SOCKET_NULL && rudp_socket_get_local_address(m_socket, &address) == 0 ? address.port : 0;
}

void ngLanLobbyGameDiscovery::ResetRecord(int32_t index)
{
    ngLobby_GameDetails& record = m_found[index];
    record.Reset();
    record.m_hostAddress = 0;
    record.m_hostPort = 0;
    record.m_reserved = 0;
    record.SetName("");
    record.m_publicSlots = record.m_publicSlotsFilled = record.m_privateSlots = record.m_privateSlotsFilled = 0;
    record.m_inUse = 0;
    m_names[index] = record.GetName();
    m_ages[index] = 0;
}

// Answering is switched back on as well, so an earlier DisableAnswers does not outlast a clear or
// a new search.
void ngLanLobbyGameDiscovery::ClearFoundGames()
{
    m_foundCount = 0;
    m_answering = 1;
    for (int32_t i = 0; i < ngLanDiscovery_MaxFoundGames; ++i)
        ResetRecord(i);
}

const ngLobby_GameDetails* ngLanLobbyGameDiscovery::GetFoundGame(int32_t index) const
{
    // The bound is the capacity, not the found count: an index between the two gives an empty
    // record, and only one outside 0 to 31 gives null.
    return index >= 0 && index < ngLanDiscovery_MaxFoundGames ? &m_found[index] : nullptr;
}

// A new search empties the list and takes a new nonce, even without a socket. A repeated request
// keeps the nonce, so a late answer to an earlier request of the same search is still accepted.
void ngLanLobbyGameDiscovery::SendRequest(bool newSearch)
{
    if (newSearch)
    {
        ClearFoundGames();
        // 0 to 32767, from the discovery's own generator.
        m_random = m_random * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods. From a state of 1 the new state is 1103527590 and the nonce 16838.
        m_nonce = (m_random >> 16) & 0x7FFFu;
    }
    if (m_socket == RUDP_SOCKET_NULL)
        return;
    ngLanDiscoveryRequest request;
    request.m_magic = ngLanDiscovery_GetMagic();
    request.m_nonce = m_nonce;
    uint8_t bytes[ngLanDiscoveryRequest::Size];
    request.Write(bytes);
    Send(bytes, sizeof(bytes), m_requestPort);
}

int ngLanLobbyGameDiscovery::ReceiveOne(uint8_t* bytes, size_t size, rudpAddress& from)
{
    rudpBuffer buffer = {bytes, size};
    const int got = rudp_socket_receive(m_socket, &from, &buffer, 1);
    if (got >= 0)
        return got;
    ++m_counts.unreadable;
    // After a failed read the socket is asked whether more is waiting: -1 lets the caller's loop
    // go on to the next datagram, 0 ends it.
    return rudp_socket_readable(m_socket) == 1 ? -1 : 0;
}

// Requests with nonces 7, 7 and 9 in one cycle lead to two answers and a result of 2. With the
// broadcast destination, the single answer for 7 reaches both askers.
int32_t ngLanLobbyGameDiscovery::AnswerRequests(const ngLobby_GameDetails& details)
{
    if (m_socket == RUDP_SOCKET_NULL)
        return 0;
    const uint32_t magic = ngLanDiscovery_GetMagic();
    // One answer per nonce in a cycle and at most a few in all: a request flood must not become
    // a broadcast flood.
    uint32_t answered[MaxAnswersPerCycle];
    int32_t answers = 0;
    ngLanDiscoveryResponse response;
    bool packed = false;
    for (int32_t reads = 0; reads < MaxReadsPerCycle; ++reads)
    {
        uint8_t bytes[ngLanDiscoveryRequest::Size];
        rudpAddress from = {};
        const int got = ReceiveOne(bytes, sizeof(bytes), from);
        if (got == 0)
            break;
        if (got < 0)
            continue;
        ngLanDiscoveryRequest request;
        if (!request.Read(bytes, size_t(got)) || request.m_magic != magic)
        {
            ++m_counts.requestsRefused;
            continue;
        }
        // Requests are still taken off the socket while the host is full or not answering, so they
        // do not pile up and get answered later.
        if (!m_answering || details.m_publicSlotsFilled >= details.m_publicSlots)
            continue;
        // Only the first answers entries of the array are searched; the rest are not yet set.
        if (answers >= MaxAnswersPerCycle || std::find(answered, answered + answers, request.m_nonce) != answered + answers)
            continue;
        ngPrintf("DISCOVERY: broadcasting response in reply to %08x with nonce %d\n", unsigned(ntohl(from.host)),
                 int(request.m_nonce));
        // Packing waits for the first request that deserves an answer and is done once, since
        // within a cycle only the nonce differs between answers.
        if (!packed)
        {
            response.Pack(details);
            packed = true;
        }
        response.m_magic = magic;
        response.m_nonce = request.m_nonce;
        uint8_t out[ngLanDiscoveryResponse::Size];
        response.Write(out);
        // A failed send ends the cycle, and its nonce is neither recorded nor counted.
        if (Send(out, sizeof(out), m_answerPort) < 0)
            break;
        answered[answers++] = request.m_nonce;
    }
    return answers;
}

bool ngLanLobbyGameDiscovery::ReceiveResponse(ngLobby_GameDetails& scratch)
{
    if (m_socket == RUDP_SOCKET_NULL)
        return false;
    for (int32_t reads = 0; reads < MaxReadsPerCycle; ++reads)
    {
        uint8_t bytes[ngLanDiscoveryResponse::Size];
        rudpAddress from = {};
        const int got = ReceiveOne(bytes, sizeof(bytes), from);
        if (got == 0)
            return false;
        if (got < 0)
            continue;
        // A refused datagram does not end the loop. An accepted one does, so the caller calls
        // again to take further answers.
        if (TakeResponse(bytes, size_t(got), from, scratch))
            return true;
    }
    return false;
}

bool ngLanLobbyGameDiscovery::TakeResponse(const uint8_t* bytes, size_t length, const rudpAddress& from,
                                           ngLobby_GameDetails& scratch)
{
    ngLanDiscoveryResponse response;
    if (!response.Read(bytes, length))
    {
        ++m_counts.answersRefused;
        return false;
    }
    const uint32_t magic = ngLanDiscovery_GetMagic();
    if (response.m_magic != magic)
    {
        ++m_counts.answersRefused;
        ngPrintf("DISCOVERY: received invalid response from %08x, wrong magic of %08x\n", unsigned(ntohl(from.host)),
                 unsigned(response.m_magic));
        return false;
    }
    if (response.m_nonce != m_nonce)
    {
        ++m_counts.answersOfOtherSearches;
        return false;
    }
    scratch.m_inUse = 1;
    // The host's address is the one the datagram came from; the body supplies only the port.
    scratch.m_hostAddress = from.host;
    if (!response.Unpack(scratch))
    {
        ++m_counts.answersRefused;
        return false;
    }
    if (m_foundCount >= ngLanDiscovery_MaxFoundGames)
        return true;
    int32_t found = -1;
    for (int32_t i = 0; i < m_foundCount && found < 0; ++i)
        if (IsSameGame(m_found[i], scratch))
            found = i;
    if (found < 0)
    {
        ngLobby_GameDetails& record = m_found[m_foundCount];
        record.CopyFrom(scratch);
        m_names[m_foundCount] = record.GetName();
        // An age of 1 survives one AgeFoundGames call, which lowers it to 0. Without a fresh
        // answer the next call removes the game.
        m_ages[m_foundCount] = 1;
        ++m_foundCount;
        ngPrintf("DISCOVERY: Found a new session #%d hosted by %08x (%s)\n", int(m_foundCount),
                 unsigned(ntohl(from.host)), record.GetName());
        return true;
    }
    // Slot counts and values may have changed since the last answer, so the whole record is
    // replaced.
    m_found[found].CopyFrom(scratch);
    for (int32_t i = 0; i < m_foundCount; ++i)
        if (IsSameGame(m_found[i], m_found[found]))
            m_ages[i] = 1;
    return true;
}

// The caller sets the pace by calling this once per request cycle; answers received in between put
// the age back to 1.
bool ngLanLobbyGameDiscovery::AgeFoundGames()
{
    bool removed = false;
    int32_t i = 0;
    while (i < m_foundCount)
    {
        if (m_ages[i] > 0)
        {
            --m_ages[i];
            ++i;
            continue;
        }
        RemoveFoundGame(i);  // the next game moves into place i and is visited there
        removed = true;
    }
    return removed;
}

void ngLanLobbyGameDiscovery::RemoveFoundGame(int32_t index)
{
    if (index < 0 || index >= m_foundCount)
        return;
    for (int32_t i = index; i + 1 < m_foundCount; ++i)
    {
        m_found[i].CopyFrom(m_found[i + 1]);
        m_ages[i] = m_ages[i + 1];
    }
    // Runs before the count drops, as it needs the old last index. Removing game 0 of 3 moves 1 to
    // 0 and 2 to 1, then clears place 2.
    ResetRecord(m_foundCount - 1);
    --m_foundCount;
}

// Slot counts and values are left out, so an answer with new numbers refreshes its entry. The name
// is included: a renamed game is listed as new and the old entry ages out.
bool ngLanLobbyGameDiscovery::IsSameGame(const ngLobby_GameDetails& a, const ngLobby_GameDetails& b)
{
    return a.m_hostAddress == b.m_hostAddress && a.m_hostPort == b.m_hostPort && a.m_reserved == b.m_reserved &&
           std::strncmp(a.GetName(), b.GetName(), ngLobby_GameDetails::NameSize) == 0;
}
