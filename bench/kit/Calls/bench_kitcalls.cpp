// Remote calls through the loopback protocol path of one broker: the request built, dispatched to
// the server protocol of the same broker, the response written and read into the out values;
// against a plain function call that copies the same request and response bytes once each (the
// least any call path must do). Both sides check their answer first; the ratio table gives how
// many times the loopback call's time the plain copy's is.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_ratios.h"
#include "kit/Calls/Core/CallContext.h"
#include "kit/Calls/EchoProtocol.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/ProtocolRequestBroker.h"

namespace
{
void benchCheck(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "bench_kitcalls: %s\n", what);
        std::abort();
    }
}

const char* const kText = "a line of a typical remote call, some forty bytes";

struct benchLoopback
{
    benchLoopback()
    {
        Ostrel::SetUseThreads(false);
        Ostrel::EventLog::SetLevel(7);
        Ostrel::Core::AcquireInstance();
        benchCheck(broker.RegisterProtocol(&client) && broker.RegisterProtocol(&server), "registered");
        client.SetLoopback(0, 0);
    }
    Ostrel::ProtocolRequestBroker broker;
    Ostrel::EchoProtocolClient client;
    Ostrel::EchoProtocolServer server;
};

void BM_CallLoopback(benchmark::State& state)
{
    static benchLoopback* rig = new benchLoopback();
    Ostrel::ProtocolCallContext context;
    uint32_t number = 0;
    Ostrel::String text;
    rig->client.CallEcho(&context, 7, kText, &number, &text);
    benchCheck(context.GetState() == Ostrel::CallContext::CallSuccess && number == 7 && text == kText, "loopback answer");
    uint32_t n = 0;
    for (auto _ : state)
    {
        rig->client.CallEcho(&context, ++n, kText, &number, &text);
        benchmark::DoNotOptimize(number);
    }
    benchCheck(number == n, "last answer");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CallLoopback);

// The request's and the response's bytes, each copied once, and the out values taken.
__attribute__((noinline)) uint32_t benchPlainCall(const std::vector<uint8_t>& request, std::vector<uint8_t>& wire,
                                                  std::vector<uint8_t>& answer, uint32_t value)
{
    std::memcpy(wire.data(), request.data(), request.size());
    std::memcpy(wire.data() + 9, &value, 4);
    std::memcpy(answer.data(), wire.data(), wire.size());
    uint32_t out = 0;
    std::memcpy(&out, answer.data() + 9, 4);
    return out;
}

void BM_CallPlain(benchmark::State& state)
{
    // The sizes of the loopback's request (13 + 4 + string) and response (14 + 4 + string).
    const size_t text = std::strlen(kText) + 3;
    std::vector<uint8_t> request(4 + 13 + 4 + text, 0x5A);
    std::vector<uint8_t> wire(request.size());
    std::vector<uint8_t> answer(request.size() + 1);
    benchCheck(benchPlainCall(request, wire, answer, 7) == 7, "plain answer");
    uint32_t n = 0;
    uint32_t out = 0;
    for (auto _ : state)
    {
        out = benchPlainCall(request, wire, answer, ++n);
        benchmark::DoNotOptimize(out);
    }
    benchCheck(out == n, "last plain answer");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CallPlain);
}  // namespace

int main(int argc, char** argv)
{
    return benchRatios_Run(argc, argv, "Plain", "Loopback") ? 0 : 1;
}
