#pragma once
// The hostile sender: a generator of bad datagrams for a game's ports, seeded so that a seed gives
// the same datagrams in the same order on every machine, and a paced sender that aims them at a
// list of addresses. Four kinds: random bytes, packets in the transport's framing (a header of
// random peer, session word and sent time, then random commands with random fields and payloads,
// lengths sometimes lying), and LAN discovery requests and answers with random fields.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum lhKind : uint8_t
{
    lhKind_Random = 0,
    lhKind_Transport = 1,
    lhKind_DiscoveryRequest = 2,
    lhKind_DiscoveryAnswer = 3,
    lhKind_Count = 4,
};

const char* lhKind_GetName(lhKind kind);

struct lhDatagram
{
    lhKind kind = lhKind_Random;
    // Index into the sender's targets.
    size_t target = 0;
    std::vector<uint8_t> bytes;
    // Transport packets: the header's length and every command's payload length are true, so a
    // reader walks the commands to the end of the block.
    bool honest = false;
};

// A small generator of its own (splitmix64): the same numbers for a seed everywhere.
class lhRandom
{
public:
    explicit lhRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    // 0 .. limit - 1 (0 for a limit of 0).
    uint32_t Below(uint32_t limit);
    // True with the chance percent / 100.
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    uint8_t Byte() { return uint8_t(Next()); }
    void Fill(uint8_t* bytes, size_t length);

private:
    uint64_t m_state;
};

class lhGenerator
{
public:
    lhGenerator(uint64_t seed, size_t targetCount) : m_random(seed), m_targetCount(targetCount) {}
    lhDatagram Next();

private:
    void MakeRandom(lhDatagram& datagram);
    void MakeTransport(lhDatagram& datagram);
    void MakeDiscoveryRequest(lhDatagram& datagram);
    void MakeDiscoveryAnswer(lhDatagram& datagram);

    lhRandom m_random;
    size_t m_targetCount;
};

struct lhTarget
{
    uint32_t address = 0;  // network order
    uint16_t port = 0;     // host order
    std::string text;
};

struct lhOptions
{
    uint64_t seed = 1;
    double seconds = 20.0;
    // Datagrams per second, at most MaximumRate.
    uint32_t rate = 200;
    // At most this many datagrams (0: as many as the time gives).
    uint64_t count = 0;
    // The address the datagrams leave from (0: any).
    uint32_t source = 0;
    std::vector<lhTarget> targets;

    static constexpr uint32_t MaximumRate = 5000;
    static constexpr double MaximumSeconds = 600.0;
};

struct lhCounts
{
    uint64_t sent[lhKind_Count] = {};
    uint64_t bytes = 0;
    uint64_t sendErrors = 0;
    double seconds = 0.0;
    uint64_t Total() const { return sent[0] + sent[1] + sent[2] + sent[3]; }
};

// "a.b.c.d:port"; false for anything else.
bool lhParseTarget(const std::string& text, lhTarget* target);
// The program's arguments: --seed N, --seconds S, --rate R, --count N, --source a.b.c.d and one
// or more --target a.b.c.d:port. False with the reason for a bad or missing argument.
bool lhParseArguments(int argc, const char* const* argv, lhOptions* options, std::string* error);
// Sends until the time or the count runs out, paced to the rate; false when no socket could be
// made (the reason in error). Send errors (a closed port's report) are counted and passed over.
bool lhRun(const lhOptions& options, lhCounts* counts, std::string* error);
// "lanhostile: seed 7, 4000 datagrams (...) in 20.0 s to 3 targets, 0 send errors".
std::string lhSummary(const lhOptions& options, const lhCounts& counts);
