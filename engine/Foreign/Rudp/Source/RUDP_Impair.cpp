/*
 * Loses, doubles, delays or reorders outgoing datagrams by draws from a seeded generator. A send
 * joins its pieces into one block, draws the datagram's fate and stores each surviving copy with a
 * release time; the pump then takes out the copies that are due, sorts them and passes them to the
 * direct socket send. Settings, generator, counters and held copies share one state object behind
 * one mutex, while a separate atomic flag tells whether the layer is on. Enabling resets all of
 * that state, and disabling discards what is still held.
 */
#include "RUDP_Impair.h"

#include "Tracing/CR_Log.h"
#include "Utility/CR_CStr.h"
#include "Utility/EN_Environment.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace
{
// The last refusal of the option: the transport starts before the log is set up, so the engine
// main and the game main report it where the user sees it.
char s_refusal[256] = "";

// Owns copies of the address and the bytes, so the sender's buffers may be reused as soon as the
// send returns.
struct rudpHeldDatagram
{
    rudpSocket socket;
    rudpAddress address;
    // Clock time at which the copy may go out; it can wrap, so compare it by signed difference.
    uint32_t release;
    uint64_t order;
    std::vector<uint8_t> bytes;
};

struct rudpImpairState
{
    std::mutex lock;
    rudpImpairSettings settings;
    std::mt19937 generator;
    rudpImpairCounters counters;
    std::vector<rudpHeldDatagram> held;
    uint64_t order = 0;
};

std::atomic<bool> s_impairActive{false};

rudpImpairState& ImpairState()
{
    static rudpImpairState state;
    return state;
}

double Chance(std::mt19937& generator)
{
    // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value in [0, 1). A
    // probability of 0 therefore never hits and 1 always does.
    return double(generator() >> 8) / 16777216.0;
}

uint32_t Upto(std::mt19937& generator, uint32_t limit)
{
    // Both ends are included: a limit of 20 gives 0..20. The 64-bit sum keeps a limit of
    // 0xFFFFFFFF from wrapping to a division by zero. A limit of 0 draws nothing from the
    // generator.
    return limit == 0 ? 0 : uint32_t(generator() % (uint64_t(limit) + 1));
}

bool ParseProbability(const std::string& text, double* out)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The range test is written as a negation so that NaN, which fails both comparisons, is
    // refused too.
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return false;
    *out = value;
    return true;
}

bool ParseCount(const std::string& text, uint32_t* out)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // strtoul accepts a leading minus and negates the result, so the sign has to be refused here.
    if (text.empty() || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFul)
        return false;
    *out = uint32_t(value);
    return true;
}
}  // namespace

int rudp_impair_parse(const char* text, rudpImpairSettings* settings)
{
    if (!text)
        return -1;
    // Work on a copy: keys absent from the text keep the caller's values, and an error halfway
    // leaves the caller's settings alone.
    rudpImpairSettings parsed = *settings;
    std::string all(text);
    size_t start = 0;
    // For "loss=0.1,delay=50" (17 characters) the comma is at 8, so the second pass starts at 9;
    // it finds no comma, takes 17 as the end, and start becomes 18, which stops the loop.
    while (start <= all.size())
    {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos)
            comma = all.size();
        const std::string pair = all.substr(start, comma - start);
        start = comma + 1;
        // Empty pairs are skipped, so an empty text or a trailing comma is accepted.
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            return -1;
        const std::string key = pair.substr(0, equals);
        const std::string value = pair.substr(equals + 1);
        bool ok = false;
        if (key == "loss")
            ok = ParseProbability(value, &parsed.loss);
        else if (key == "dup")
            ok = ParseProbability(value, &parsed.duplicate);
        else if (key == "reorder")
            ok = ParseProbability(value, &parsed.reorder);
        else if (key == "delay")
            ok = ParseCount(value, &parsed.delay);
        else if (key == "jitter")
            ok = ParseCount(value, &parsed.jitter);
        else if (key == "seed")
            ok = ParseCount(value, &parsed.seed);
        else if (key == "dropport")
        {
            uint32_t port = 0;
            // Each dropport adds an entry, unlike the other keys, where the last value wins. A
            // fifth one fails the whole text, which keeps the count within the array.
            ok = ParseCount(value, &port) && port > 0 && port <= 0xFFFF && parsed.dropPortCount < 4;
            if (ok)
                parsed.dropPorts[parsed.dropPortCount++] = uint16_t(port);
        }
        if (!ok)
            return -1;
    }
    *settings = parsed;
    return 0;
}

void rudp_impair_enable(const rudpImpairSettings& settings)
{
    rudpImpairState& state = ImpairState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.settings = settings;
    state.generator.seed(settings.seed);
    state.counters = rudpImpairCounters();
    state.held.clear();
    state.order = 0;
    // Set last, once the state is ready.
    s_impairActive.store(true);
}

namespace
{
// The list's own block goes too once nothing is held: it came from the pool current at a send
// (the network front end's), which is destroyed at the network system's end.
void ReleaseHeldStorage(rudpImpairState& state)
{
    // clear() keeps the vector's capacity; swapping with an empty temporary frees it.
    if (state.held.empty())
        std::vector<rudpHeldDatagram>().swap(state.held);
}
}  // namespace

void rudp_impair_disable()
{
    rudpImpairState& state = ImpairState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Copies still held are dropped, not sent. The counters stay readable until the next enable.
    s_impairActive.store(false);
    state.held.clear();
    ReleaseHeldStorage(state);
}

int rudp_impair_from_command_line()
{
    s_refusal[0] = '\0';
    if (!enEnvironment_HasOption("netImpair"))
        return 0;
    if (enEnvironment_IsRetail())
    {
        crCStr_Copy(s_refusal, "-netImpair is a development option; refused in a retail run", sizeof(s_refusal));
        return -1;
    }
    const enEnvironment* environment = enEnvironment_GetInstance();
    // A missing value stays null, which the parser refuses, so the bare option ends in the refusal
    // below.
    const char* value = environment ? environment->GetOptionValue("netImpair") : nullptr;
    rudpImpairSettings settings;
    if (rudp_impair_parse(value, &settings) != 0)
    {
        crCStr_Format(s_refusal, sizeof(s_refusal),
                      "-netImpair: cannot read \"%.80s\" (loss=P,delay=MS,jitter=MS,dup=P,reorder=P,seed=N,dropport=PORT)",
                      value ? value : "");
        return -1;
    }
    rudp_impair_enable(settings);
    crLog_Info("Network impairment: loss %.3f, delay %u ms, jitter %u ms, duplicates %.3f, reordering %.3f, seed %u\n",
               settings.loss, settings.delay, settings.jitter, settings.duplicate, settings.reorder, settings.seed);
    return 1;
}

const char* rudp_impair_refusal()
{
    return s_refusal;
}

bool rudp_impair_active()
{
    // Relaxed order is enough because the flag publishes no other data: the state is read under
    // its mutex.
    return s_impairActive.load(std::memory_order_relaxed);
}

rudpImpairCounters rudp_impair_counters()
{
    rudpImpairState& state = ImpairState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.counters;
}

int rudp_impair_send(rudpSocket socket, const rudpAddress* address, const rudpBuffer* buffers, size_t bufferCount)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < bufferCount; ++i)
    {
        const uint8_t* data = static_cast<const uint8_t*>(buffers[i].data);
        bytes.insert(bytes.end(), data, data + buffers[i].dataLength);
    }
    {
        rudpImpairState& state = ImpairState();
        std::lock_guard<std::mutex> guard(state.lock);
        const rudpImpairSettings& s = state.settings;
        ++state.counters.sent;
        // Every decision draws the same numbers whatever is decided, so that one seed gives one pattern.
        const bool lost = Chance(state.generator) < s.loss;
        const bool duplicate = Chance(state.generator) < s.duplicate;
        const bool reorder = Chance(state.generator) < s.reorder;
        const uint32_t jitter = Upto(state.generator, s.jitter);
        // With a delay of 100 this is 1..71 ms, so a datagram picked for reordering is held at
        // least 1 ms longer.
        const uint32_t extra = Upto(state.generator, s.delay / 2 + 20) + 1;
        const uint32_t now = rudp_time_get();
        bool cut = false;
        // The port test comes after the draws, so a blocked port does not shift the random pattern
        // of later datagrams.
        for (uint32_t i = 0; i < s.dropPortCount; ++i)
            cut = cut || s.dropPorts[i] == address->port;
        if (lost || cut)
            ++state.counters.dropped;
        else
        {
            const int copies = duplicate ? 2 : 1;
            state.counters.duplicated += duplicate ? 1 : 0;
            state.counters.reordered += reorder ? 1 : 0;
            for (int copy = 0; copy < copies; ++copy)
            {
                rudpHeldDatagram held;
                held.socket = socket;
                held.address = *address;
                // With now 1000, delay 100, jitter 7 and extra 30 the first copy is due at 1137
                // and a duplicate at 1138.
                held.release = now + s.delay + jitter + (reorder ? extra : 0) + uint32_t(copy);
                held.order = state.order++;
                held.bytes = bytes;
                state.held.push_back(std::move(held));
            }
        }
    }
    // Called after the guard's scope has ended, since the pump locks the same non-recursive mutex.
    // Without any delay the datagram goes out in this call.
    rudp_impair_pump();
    // The full size is returned for a lost datagram too, so the caller cannot tell the loss from a
    // send.
    return int(bytes.size());
}

void rudp_impair_pump()
{
    // Due copies are moved out under the lock and sent after it is released, so other threads do
    // not wait on the socket.
    std::vector<rudpHeldDatagram> due;
    {
        rudpImpairState& state = ImpairState();
        std::lock_guard<std::mutex> guard(state.lock);
        const uint32_t now = rudp_time_get();
        for (size_t i = 0; i < state.held.size();)
        {
            // The signed difference survives clock wrap: release 0xFFFFFFF0 and now 5 give 21,
            // which is due.
            if (int32_t(now - state.held[i].release) >= 0)
            {
                due.push_back(std::move(state.held[i]));
                // The next element moves into slot i, so i must not advance here.
                state.held.erase(state.held.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
        state.counters.delivered += uint32_t(due.size());
    }
    // Earliest release first; equal times in the order they were sent.
    for (size_t i = 1; i < due.size(); ++i)
        for (size_t j = i; j > 0 && (int32_t(due[j].release - due[j - 1].release) < 0 ||
                                     (due[j].release == due[j - 1].release && due[j].order < due[j - 1].order));
             --j)
            std::swap(due[j], due[j - 1]);
    for (rudpHeldDatagram& datagram : due)
    {
        rudpBuffer buffer = {datagram.bytes.data(), datagram.bytes.size()};
        rudp_socket_send_direct(datagram.socket, &datagram.address, &buffer, 1);
    }
}

// A held copy stores the socket handle, so it must be removed before the pump could send it on a
// closed socket.
void rudp_impair_forget(rudpSocket socket)
{
    rudpImpairState& state = ImpairState();
    std::lock_guard<std::mutex> guard(state.lock);
    for (size_t i = 0; i < state.held.size();)
    {
        if (state.held[i].socket == socket)
            state.held.erase(state.held.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    ReleaseHeldStorage(state);
}
