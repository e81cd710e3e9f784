#include "LH_Hostile.h"

#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"
#include "RUDP_Host.h"
#include "RUDP_Protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
// The largest datagram made: below the usual MTU, so nothing is fragmented on the way.
constexpr size_t kMaximumDatagram = 1400;

bool IsPayloadCommand(uint8_t number)
{
    return number == RUDP_PROTOCOL_COMMAND_SEND_RELIABLE || number == RUDP_PROTOCOL_COMMAND_SEND_UNRELIABLE ||
           number == RUDP_PROTOCOL_COMMAND_SEND_FRAGMENT || number == RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
}

uint32_t RandomMagic(lhRandom& random)
{
    const uint32_t pick = random.Below(100);
    if (pick < 45)
        return ngLanDiscovery_Magic;
    if (pick < 70)
        return ngLanDiscovery_SecureMagic;
    return uint32_t(random.Next());
}

uint32_t RandomNonce(lhRandom& random)
{
    return random.Chance(70) ? random.Below(0x8000) : uint32_t(random.Next());
}

// A size other than the kind's own, 1 .. limit.
size_t WrongSize(lhRandom& random, size_t right, size_t limit)
{
    size_t size = 1 + random.Below(uint32_t(limit));
    return size == right ? size + 1 : size;
}

bool ParseNumber(const char* text, uint64_t limit, uint64_t* value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || text[0] == '-' || parsed > limit)
        return false;
    *value = parsed;
    return true;
}

bool ParseAddress(const std::string& text, uint32_t* address)
{
    in_addr parsed = {};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    *address = parsed.s_addr;
    return true;
}
}  // namespace

const char* lhKind_GetName(lhKind kind)
{
    switch (kind)
    {
    case lhKind_Random: return "random";
    case lhKind_Transport: return "transport";
    case lhKind_DiscoveryRequest: return "discovery requests";
    case lhKind_DiscoveryAnswer: return "discovery answers";
    default: return "?";
    }
}

// ---------------------------------------------------------------------------------------------
// Numbers

uint64_t lhRandom::Next()
{
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t lhRandom::Below(uint32_t limit)
{
    return limit == 0 ? 0 : uint32_t(Next() % limit);
}

void lhRandom::Fill(uint8_t* bytes, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        bytes[i] = Byte();
}

// ---------------------------------------------------------------------------------------------
// Datagrams

lhDatagram lhGenerator::Next()
{
    lhDatagram datagram;
    datagram.target = m_random.Below(uint32_t(m_targetCount));
    const uint32_t pick = m_random.Below(100);
    if (pick < 20)
        MakeRandom(datagram);
    else if (pick < 70)
        MakeTransport(datagram);
    else if (pick < 85)
        MakeDiscoveryRequest(datagram);
    else
        MakeDiscoveryAnswer(datagram);
    return datagram;
}

void lhGenerator::MakeRandom(lhDatagram& datagram)
{
    datagram.kind = lhKind_Random;
    datagram.bytes.resize(1 + m_random.Below(kMaximumDatagram));
    m_random.Fill(datagram.bytes.data(), datagram.bytes.size());
}

void lhGenerator::MakeTransport(lhDatagram& datagram)
{
    lhRandom& r = m_random;
    datagram.kind = lhKind_Transport;
    datagram.honest = true;
    std::vector<uint8_t>& out = datagram.bytes;
    out.assign(RUDP_PROTOCOL_HEADER_SIZE, 0);

    rudpProtocolHeader header;
    const uint32_t peerPick = r.Below(100);
    header.peerID = uint16_t(peerPick < 30 ? uint32_t(RUDP_PROTOCOL_NO_PEER)
                             : peerPick < 70 ? r.Below(16)
                                             : r.Below(RUDP_PROTOCOL_NO_PEER));
    if (r.Chance(60))
        header.peerID |= RUDP_PROTOCOL_SENT_TIME_FLAG;
    header.sentTime = uint16_t(r.Next());
    header.checksum = uint32_t(r.Next());
    out.resize(header.Size());

    const uint32_t commands = 1 + r.Below(6);
    for (uint32_t i = 0; i < commands; ++i)
    {
        const uint8_t number = uint8_t(r.Chance(92) ? 1 + r.Below(RUDP_PROTOCOL_COMMAND_COUNT - 1) : r.Below(16));
        rudpProtocolCommand command;
        command.command = number;
        if (r.Chance(50))
            command.command |= RUDP_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
        if (r.Chance(10))
            command.command |= RUDP_PROTOCOL_COMMAND_FLAG_UNSEQUENCED;
        const uint8_t channels[] = {0, 1, 2, RUDP_PROTOCOL_PEER_CHANNEL};
        command.channelID = r.Chance(80) ? channels[r.Below(4)] : r.Byte();
        command.reliableSequenceNumber = uint16_t(r.Chance(50) ? r.Below(64) : r.Next());
        command.receivedReliableSequenceNumber = uint16_t(r.Chance(50) ? r.Below(64) : r.Next());
        command.receivedSentTime = uint16_t(r.Next());
        command.version = r.Chance(50) ? RUDP_GAME_VERSION : uint32_t(r.Next());
        command.outgoingPeerID = uint16_t(r.Next());
        command.mtu = uint16_t(r.Next());
        command.windowSize = uint32_t(r.Next());
        command.channelCount = r.Chance(60) ? 1 + r.Below(8) : uint32_t(r.Next());
        command.incomingBandwidth = uint32_t(r.Next());
        command.outgoingBandwidth = uint32_t(r.Next());
        command.packetThrottleInterval = uint32_t(r.Next());
        command.packetThrottleAcceleration = uint32_t(r.Next());
        command.packetThrottleDeceleration = uint32_t(r.Next());
        command.sessionID = uint32_t(r.Next());
        r.Fill(command.publicKey, sizeof(command.publicKey));
        command.data = r.Chance(40) ? RUDP_DISCONNECT_NORMAL + r.Below(7) : uint32_t(r.Next());
        command.unreliableSequenceNumber = uint16_t(r.Chance(50) ? r.Below(64) : r.Next());
        command.unsequencedGroup = uint16_t(r.Next());
        command.startSequenceNumber = uint16_t(r.Chance(50) ? r.Below(64) : r.Next());
        const uint32_t payload = r.Below(256);
        if (r.Chance(60))
        {
            // A plausible fragment: a small whole, a count and a place that might fit it.
            command.totalLength = 1 + r.Below(6000);
            command.fragmentCount = 1 + r.Below(8);
            command.fragmentNumber = r.Below(command.fragmentCount);
            command.fragmentOffset = command.fragmentNumber * r.Below(1400);
        }
        else
        {
            command.totalLength = uint32_t(r.Next());
            command.fragmentCount = uint32_t(r.Next());
            command.fragmentNumber = uint32_t(r.Next());
            command.fragmentOffset = uint32_t(r.Next());
        }
        const bool lies = r.Chance(15);
        command.dataLength = uint16_t(lies ? r.Next() : payload);

        const size_t size = rudp_protocol_command_size(command.command);
        const size_t payloadBytes = IsPayloadCommand(number) ? payload : 0;
        const size_t room = size == 0 ? 4 : size;
        if (out.size() + room + payloadBytes > kMaximumDatagram)
            break;
        if (size == 0)
        {
            // Not a command: four bytes that begin like one, and a reader stops there.
            const size_t at = out.size();
            out.resize(at + 4);
            r.Fill(out.data() + at + 1, 3);
            out[at] = command.command;
            datagram.honest = false;
            break;
        }
        const size_t at = out.size();
        out.resize(at + size + payloadBytes);
        rudp_protocol_write_command(command, out.data() + at);
        r.Fill(out.data() + at + size, payloadBytes);
        if (lies && IsPayloadCommand(number) && command.dataLength != payload)
            datagram.honest = false;
    }
    const size_t commandEnd = out.size();
    // Sometimes a trailer of bytes after the command block (where voice records travel).
    if (r.Chance(20))
    {
        const size_t trailer = 1 + r.Below(96);
        out.resize(commandEnd + trailer);
        r.Fill(out.data() + commandEnd, trailer);
    }
    if (r.Chance(85))
        header.length = uint16_t(commandEnd - 2);
    else
    {
        header.length = uint16_t(r.Next());
        if (header.length != commandEnd - 2)
            datagram.honest = false;
    }
    rudp_protocol_write_header(header, out.data());
}

void lhGenerator::MakeDiscoveryRequest(lhDatagram& datagram)
{
    datagram.kind = lhKind_DiscoveryRequest;
    ngLanDiscoveryRequest request;
    request.m_magic = RandomMagic(m_random);
    request.m_nonce = RandomNonce(m_random);
    uint8_t bytes[ngLanDiscoveryRequest::Size];
    request.Write(bytes);
    if (m_random.Chance(90))
    {
        datagram.bytes.assign(bytes, bytes + sizeof(bytes));
        return;
    }
    datagram.bytes.resize(WrongSize(m_random, ngLanDiscoveryRequest::Size, 16));
    m_random.Fill(datagram.bytes.data(), datagram.bytes.size());
    std::memcpy(datagram.bytes.data(), bytes, std::min(sizeof(bytes), datagram.bytes.size()));
}

void lhGenerator::MakeDiscoveryAnswer(lhDatagram& datagram)
{
    lhRandom& r = m_random;
    datagram.kind = lhKind_DiscoveryAnswer;
    ngLanDiscoveryResponse response;
    response.m_magic = RandomMagic(r);
    response.m_nonce = RandomNonce(r);
    const uint32_t portPick = r.Below(100);
    response.m_port = uint16_t(portPick < 10 ? 0 : portPick < 60 ? 1301 + r.Below(33) : r.Next());
    uint8_t* body = response.m_body;
    const size_t bodySize = sizeof(response.m_body);
    r.Fill(body, bodySize);
    // The name: printable, usually ended inside its field.
    const size_t nameAt = ngLanDiscoveryResponse::NameOffset - 10;
    for (size_t i = 0; i < ngLanDiscoveryResponse::NameSize; ++i)
        body[nameAt + i] = uint8_t(' ' + r.Below(95));
    if (r.Chance(80))
        body[nameAt + r.Below(ngLanDiscoveryResponse::NameSize)] = 0;
    // The texts: pieces ended by zeros, or none ended at all.
    const size_t valuesAt = ngLanDiscoveryResponse::ValuesOffset - 10;
    const bool ended = r.Chance(80);
    for (size_t i = 0; i < ngLanDiscoveryResponse::ValuesSize; ++i)
    {
        uint8_t c = uint8_t(' ' + r.Below(95));
        if (ended && r.Chance(8))
            c = 0;
        body[valuesAt + i] = c;
    }
    body[ngLanDiscoveryResponse::CountOffset - 10] = r.Chance(50) ? uint8_t(r.Below(8)) : r.Byte();
    uint8_t bytes[ngLanDiscoveryResponse::Size];
    response.Write(bytes);
    if (r.Chance(90))
    {
        datagram.bytes.assign(bytes, bytes + sizeof(bytes));
        return;
    }
    datagram.bytes.resize(WrongSize(r, ngLanDiscoveryResponse::Size, 800));
    std::memcpy(datagram.bytes.data(), bytes, std::min(sizeof(bytes), datagram.bytes.size()));
    if (datagram.bytes.size() > sizeof(bytes))
        r.Fill(datagram.bytes.data() + sizeof(bytes), datagram.bytes.size() - sizeof(bytes));
}

// ---------------------------------------------------------------------------------------------
// The program

bool lhParseTarget(const std::string& text, lhTarget* target)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return false;
    uint64_t port = 0;
    if (!ParseAddress(text.substr(0, colon), &target->address) ||
        !ParseNumber(text.c_str() + colon + 1, 65535, &port) || port == 0)
        return false;
    target->port = uint16_t(port);
    target->text = text;
    return true;
}

bool lhParseArguments(int argc, const char* const* argv, lhOptions* options, std::string* error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
        {
            *error = "'" + name + "' needs a value";
            return false;
        }
        ++i;
        uint64_t number = 0;
        if (name == "--seed")
        {
            if (!ParseNumber(value, UINT64_MAX, &number))
                return *error = "bad seed '" + std::string(value) + "'", false;
            options->seed = number;
        }
        else if (name == "--seconds")
        {
            char* end = nullptr;
            const double seconds = std::strtod(value, &end);
            if (*end != '\0' || !(seconds > 0.0) || seconds > lhOptions::MaximumSeconds)
                return *error = "bad time '" + std::string(value) + "' (0 to 600 s)", false;
            options->seconds = seconds;
        }
        else if (name == "--rate")
        {
            if (!ParseNumber(value, lhOptions::MaximumRate, &number) || number == 0)
                return *error = "bad rate '" + std::string(value) + "' (1 to 5000 a second)", false;
            options->rate = uint32_t(number);
        }
        else if (name == "--count")
        {
            if (!ParseNumber(value, UINT64_MAX, &number))
                return *error = "bad count '" + std::string(value) + "'", false;
            options->count = number;
        }
        else if (name == "--source")
        {
            if (!ParseAddress(value, &options->source))
                return *error = "bad source address '" + std::string(value) + "'", false;
        }
        else if (name == "--target")
        {
            lhTarget target;
            if (!lhParseTarget(value, &target))
                return *error = "bad target '" + std::string(value) + "' (a.b.c.d:port)", false;
            options->targets.push_back(target);
        }
        else
        {
            *error = "unknown argument '" + name + "'";
            return false;
        }
    }
    if (options->targets.empty())
    {
        *error = "no --target given";
        return false;
    }
    return true;
}

bool lhRun(const lhOptions& options, lhCounts* counts, std::string* error)
{
    *counts = lhCounts();
    if (options.targets.empty() || options.rate == 0)
    {
        *error = "nothing to send to";
        return false;
    }
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
    {
        *error = std::string("no socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    if (options.source != 0)
    {
        sockaddr_in from = {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = options.source;
        if (bind(sock, reinterpret_cast<const sockaddr*>(&from), sizeof(from)) != 0)
        {
            *error = std::string("cannot bind the source address: ") + std::strerror(errno);
            close(sock);
            return false;
        }
    }
    lhGenerator generator(options.seed, options.targets.size());
    using clock = std::chrono::steady_clock;
    const clock::time_point start = clock::now();
    const clock::time_point end = start + std::chrono::duration_cast<clock::duration>(
                                              std::chrono::duration<double>(options.seconds));
    const std::chrono::duration<double> step(1.0 / double(options.rate));
    for (uint64_t i = 0; options.count == 0 || i < options.count; ++i)
    {
        const clock::time_point due = start + std::chrono::duration_cast<clock::duration>(step * double(i));
        if (due >= end)
            break;
        std::this_thread::sleep_until(due);
        const lhDatagram datagram = generator.Next();
        const lhTarget& target = options.targets[datagram.target];
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = target.address;
        to.sin_port = htons(target.port);
        // A closed port's report comes back as the error of a later send: counted, passed over.
        const ssize_t sent = sendto(sock, datagram.bytes.data(), datagram.bytes.size(), MSG_DONTWAIT,
                                    reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (sent < 0)
            ++counts->sendErrors;
        else
        {
            ++counts->sent[datagram.kind];
            counts->bytes += uint64_t(sent);
        }
    }
    counts->seconds = std::chrono::duration<double>(clock::now() - start).count();
    close(sock);
    return true;
}

std::string lhSummary(const lhOptions& options, const lhCounts& counts)
{
    char text[512];
    std::snprintf(text, sizeof(text),
                  "lanhostile: seed %llu, %llu datagrams (%llu random, %llu transport, %llu discovery requests, "
                  "%llu discovery answers; %llu bytes) in %.1f s to %zu targets, %llu send errors",
                  static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(counts.Total()),
                  static_cast<unsigned long long>(counts.sent[lhKind_Random]),
                  static_cast<unsigned long long>(counts.sent[lhKind_Transport]),
                  static_cast<unsigned long long>(counts.sent[lhKind_DiscoveryRequest]),
                  static_cast<unsigned long long>(counts.sent[lhKind_DiscoveryAnswer]),
                  static_cast<unsigned long long>(counts.bytes), counts.seconds, options.targets.size(),
                  static_cast<unsigned long long>(counts.sendErrors));
    return text;
}
