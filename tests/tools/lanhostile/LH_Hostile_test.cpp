// The hostile sender: a seed gives the same datagrams; its transport packets are in the
// transport's framing (the honest ones walk to the end of their command block), its discovery
// datagrams read as the discovery's; the sender and the program deliver exactly what they count.

#include "LH_Hostile.h"
#include "Network/Lobby/NG_LanLobbyGameDiscovery.h"
#include "RUDP_Protocol.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<lhDatagram> Generate(uint64_t seed, size_t targets, size_t count)
{
    lhGenerator generator(seed, targets);
    std::vector<lhDatagram> out;
    for (size_t i = 0; i < count; ++i)
        out.push_back(generator.Next());
    return out;
}

bool IsPayload(uint8_t number)
{
    return number >= RUDP_PROTOCOL_COMMAND_SEND_RELIABLE && number <= RUDP_PROTOCOL_COMMAND_SEND_UNSEQUENCED;
}

// A UDP socket on 127.0.0.1 that takes a lot before it drops.
class LoopbackReceiver
{
public:
    LoopbackReceiver()
    {
        m_socket = socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = 8 << 20;
        setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackReceiver() { close(m_socket); }
    uint16_t Port() const { return m_port; }
    // Reads until count datagrams came or nothing came for the wait.
    std::vector<std::vector<uint8_t>> Receive(size_t count, int waitMilliseconds)
    {
        std::vector<std::vector<uint8_t>> got;
        while (got.size() < count)
        {
            pollfd wait = {m_socket, POLLIN, 0};
            if (poll(&wait, 1, waitMilliseconds) <= 0)
                break;
            std::vector<uint8_t> bytes(65536);
            const ssize_t n = recv(m_socket, bytes.data(), bytes.size(), 0);
            if (n < 0)
                break;
            bytes.resize(size_t(n));
            got.push_back(std::move(bytes));
        }
        return got;
    }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};
}  // namespace

TEST(lhGenerator, ASeedGivesTheSameDatagramsAndAnotherSeedOthers)
{
    const std::vector<lhDatagram> a = Generate(7, 3, 500);
    const std::vector<lhDatagram> b = Generate(7, 3, 500);
    const std::vector<lhDatagram> c = Generate(8, 3, 500);
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ(a[i].bytes, b[i].bytes) << i;
        ASSERT_EQ(a[i].kind, b[i].kind) << i;
        ASSERT_EQ(a[i].target, b[i].target) << i;
        same += a[i].bytes == c[i].bytes;
    }
    EXPECT_LT(same, 5u);
}

TEST(lhGenerator, EveryKindAndEveryTargetComesUpAndNothingIsTooLong)
{
    const std::vector<lhDatagram> datagrams = Generate(1, 5, 4000);
    size_t kinds[lhKind_Count] = {};
    std::set<size_t> targets;
    for (const lhDatagram& d : datagrams)
    {
        ++kinds[d.kind];
        targets.insert(d.target);
        EXPECT_GE(d.bytes.size(), 1u);
        EXPECT_LE(d.bytes.size(), 1400u);
    }
    for (int k = 0; k < lhKind_Count; ++k)
        EXPECT_GT(kinds[k], datagrams.size() / 10) << lhKind_GetName(lhKind(k));
    EXPECT_EQ(targets.size(), 5u);
}

TEST(lhGenerator, TransportPacketsAreInTheFramingAndTheHonestOnesWalkToTheirEnd)
{
    const std::vector<lhDatagram> datagrams = Generate(3, 1, 6000);
    size_t transport = 0, honest = 0, withoutPeer = 0, smallPeer = 0;
    std::set<uint8_t> numbers;
    for (const lhDatagram& d : datagrams)
    {
        if (d.kind != lhKind_Transport)
            continue;
        ++transport;
        ASSERT_GE(d.bytes.size(), size_t(RUDP_PROTOCOL_SHORT_HEADER_SIZE));
        rudpProtocolHeader header;
        std::vector<uint8_t> padded = d.bytes;
        padded.resize(std::max<size_t>(padded.size(), RUDP_PROTOCOL_HEADER_SIZE));
        rudp_protocol_read_header(padded.data(), &header);
        const uint16_t peer = header.peerID & RUDP_PROTOCOL_PEER_ID_MASK;
        withoutPeer += peer == RUDP_PROTOCOL_NO_PEER;
        smallPeer += peer < 16;
        // The first command begins right after the header.
        ASSERT_GT(d.bytes.size(), header.Size());
        numbers.insert(uint8_t(d.bytes[header.Size()] & RUDP_PROTOCOL_COMMAND_MASK));
        if (!d.honest)
            continue;
        ++honest;
        const size_t commandEnd = size_t(header.length) + 2;
        ASSERT_LE(commandEnd, d.bytes.size());
        size_t position = header.Size();
        while (position < commandEnd)
        {
            const size_t size = rudp_protocol_command_size(d.bytes[position]);
            ASSERT_GT(size, 0u) << "an honest packet holds only commands";
            ASSERT_LE(position + size, commandEnd);
            rudpProtocolCommand command;
            rudp_protocol_read_command(d.bytes.data() + position, &command);
            numbers.insert(command.Number());
            position += size;
            if (IsPayload(command.Number()))
                position += command.dataLength;
        }
        EXPECT_EQ(position, commandEnd);
    }
    EXPECT_GT(transport, 2000u);
    EXPECT_GT(honest, transport / 3);
    EXPECT_LT(honest, transport);
    EXPECT_GT(withoutPeer, transport / 5);
    EXPECT_GT(smallPeer, transport / 5);
    for (uint8_t n = RUDP_PROTOCOL_COMMAND_ACKNOWLEDGE; n < RUDP_PROTOCOL_COMMAND_COUNT; ++n)
        EXPECT_TRUE(numbers.count(n)) << int(n);
    EXPECT_TRUE(numbers.count(0) || numbers.count(12) || numbers.count(15)) << "no invalid number";
}

TEST(lhGenerator, DiscoveryDatagramsReadAsTheDiscoverysOwnMostOfTheTime)
{
    const std::vector<lhDatagram> datagrams = Generate(5, 1, 6000);
    size_t requests = 0, readRequests = 0, answers = 0, readAnswers = 0, rightMagic = 0, portZero = 0;
    for (const lhDatagram& d : datagrams)
    {
        if (d.kind == lhKind_DiscoveryRequest)
        {
            ++requests;
            ngLanDiscoveryRequest request;
            if (request.Read(d.bytes.data(), d.bytes.size()))
            {
                ++readRequests;
                rightMagic += request.m_magic == ngLanDiscovery_Magic || request.m_magic == ngLanDiscovery_SecureMagic;
            }
        }
        else if (d.kind == lhKind_DiscoveryAnswer)
        {
            ++answers;
            ngLanDiscoveryResponse response;
            if (response.Read(d.bytes.data(), d.bytes.size()))
            {
                ++readAnswers;
                portZero += response.m_port == 0;
            }
        }
    }
    ASSERT_GT(requests, 500u);
    ASSERT_GT(answers, 500u);
    EXPECT_GT(readRequests, requests * 8 / 10);
    EXPECT_LT(readRequests, requests);
    EXPECT_GT(rightMagic, readRequests / 2);
    EXPECT_GT(readAnswers, answers * 8 / 10);
    EXPECT_LT(readAnswers, answers);
    EXPECT_GT(portZero, 0u);
}

TEST(lhArguments, BadArgumentsAreRefused)
{
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"--seed", "1"},
        {"--target"},
        {"--target", "127.0.0.1"},
        {"--target", "127.0.0.1:0"},
        {"--target", "127.0.0.1:70000"},
        {"--target", "nowhere:1301"},
        {"--target", "127.0.0.1:1301", "--rate", "0"},
        {"--target", "127.0.0.1:1301", "--rate", "5001"},
        {"--target", "127.0.0.1:1301", "--seconds", "0"},
        {"--target", "127.0.0.1:1301", "--seconds", "601"},
        {"--target", "127.0.0.1:1301", "--seed", "-3"},
        {"--target", "127.0.0.1:1301", "--source", "1.2.3"},
        {"--target", "127.0.0.1:1301", "--loud", "1"},
    };
    for (const std::vector<const char*>& arguments : cases)
    {
        std::vector<const char*> argv = {"twlanhostile"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        lhOptions options;
        std::string error;
        EXPECT_FALSE(lhParseArguments(int(argv.size()), argv.data(), &options, &error)) << argv.size();
        EXPECT_FALSE(error.empty());
    }
    const char* good[] = {"twlanhostile", "--target", "198.18.0.1:1301", "--target", "198.18.0.2:10001", "--seed",
                          "42", "--seconds", "2.5", "--rate", "100", "--count", "9", "--source", "198.18.0.3"};
    lhOptions options;
    std::string error;
    ASSERT_TRUE(lhParseArguments(int(std::size(good)), good, &options, &error)) << error;
    ASSERT_EQ(options.targets.size(), 2u);
    EXPECT_EQ(options.targets[1].port, 10001);
    EXPECT_EQ(ntohl(options.targets[0].address), 0xC6120001u);
    EXPECT_EQ(options.seed, 42u);
    EXPECT_DOUBLE_EQ(options.seconds, 2.5);
    EXPECT_EQ(options.rate, 100u);
    EXPECT_EQ(options.count, 9u);
    EXPECT_EQ(ntohl(options.source), 0xC6120003u);
}

TEST(lhRun, ALoopbackSocketReceivesExactlyWhatTheSenderCounts)
{
    LoopbackReceiver receiver;
    lhOptions options;
    options.seed = 11;
    options.rate = 2000;
    options.count = 300;
    options.seconds = 10.0;
    lhTarget target;
    ASSERT_TRUE(lhParseTarget("127.0.0.1:" + std::to_string(receiver.Port()), &target));
    options.targets.push_back(target);
    lhCounts counts;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(lhRun(options, &counts, &error)) << error;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(counts.Total(), 300u);
    EXPECT_EQ(counts.sendErrors, 0u);
    // Paced: 300 at 2000 a second take about 0.15 s.
    EXPECT_GT(took, 0.12);
    const std::vector<std::vector<uint8_t>> got = receiver.Receive(300, 2000);
    ASSERT_EQ(got.size(), 300u);
    const std::vector<lhDatagram> expected = Generate(11, 1, 300);
    uint64_t bytes = 0;
    size_t kinds[lhKind_Count] = {};
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(got[i], expected[i].bytes) << i;
        bytes += got[i].size();
        ++kinds[expected[i].kind];
    }
    EXPECT_EQ(counts.bytes, bytes);
    for (int k = 0; k < lhKind_Count; ++k)
        EXPECT_EQ(counts.sent[k], kinds[k]) << lhKind_GetName(lhKind(k));
}

TEST(lhRun, TheTimeEndsTheRunAtTheRate)
{
    LoopbackReceiver receiver;
    lhOptions options;
    options.rate = 100;
    options.seconds = 0.5;
    lhTarget target;
    ASSERT_TRUE(lhParseTarget("127.0.0.1:" + std::to_string(receiver.Port()), &target));
    options.targets.push_back(target);
    lhCounts counts;
    std::string error;
    ASSERT_TRUE(lhRun(options, &counts, &error)) << error;
    EXPECT_EQ(counts.Total(), 50u);
    EXPECT_EQ(receiver.Receive(1000, 500).size(), 50u);
}

TEST(lhProgram, TheProgramSendsItsSeedsDatagramsAndSaysHowMany)
{
    const char* binary = std::getenv("TW_BINARY_DIR");
    ASSERT_NE(binary, nullptr);
    LoopbackReceiver receiver;
    const std::string command = std::string(binary) + "/tools/twlanhostile --seed 9 --rate 1000 --count 40 --target 127.0.0.1:" +
                                std::to_string(receiver.Port()) + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char line[1024];
    while (std::fgets(line, sizeof(line), pipe))
        output += line;
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    ASSERT_EQ(WEXITSTATUS(status), 0) << output;
    EXPECT_NE(output.find("lanhostile: seed 9, 40 datagrams"), std::string::npos) << output;
    EXPECT_NE(output.find("0 send errors"), std::string::npos) << output;
    const std::vector<std::vector<uint8_t>> got = receiver.Receive(40, 2000);
    const std::vector<lhDatagram> expected = Generate(9, 1, 40);
    ASSERT_EQ(got.size(), 40u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i].bytes) << i;

    FILE* bad = popen((std::string(binary) + "/tools/twlanhostile --rate 9 2>&1").c_str(), "r");
    ASSERT_NE(bad, nullptr);
    while (std::fgets(line, sizeof(line), bad))
    {
    }
    const int badStatus = pclose(bad);
    ASSERT_TRUE(WIFEXITED(badStatus));
    EXPECT_EQ(WEXITSTATUS(badStatus), 2);
}
