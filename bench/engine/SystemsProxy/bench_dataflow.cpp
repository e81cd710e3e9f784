// The dataflow hot paths against the plain code they replace:
// - an execute over 8192 two-input elements through a compiled operation and the instruction
//   processor, against a loop that calls the same function through a pointer over the arrays;
// - writing 16-byte request commands into a pipe, against appending them to a std::vector.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "systemsproxy/DataFlow/DF_CompiledOperation.h"
#include "systemsproxy/VerennaProxy/VN_Pipe.h"

namespace
{
// Times two pairs of benchmarks, each pair doing the same work so that the item rates can be
// compared. The first pair runs Integrate over zeroed bodies, once through a command stream that
// is rewritten into a pipe and run in each iteration, and once through a function pointer in
// nested loops. The second pair writes 1024 commands, either into a pipe that is opened and closed
// in each iteration or into a vector that is cleared. Setup stands before the timed loops, so it
// is not measured.
constexpr uint32_t kElements = 8192;

struct Body
{
    float position[3];
    float velocity[3];
};
struct Settings
{
    float step;
};

// The parameters are untyped so that the plain loop and the kernel record can use the same
// function. Since the velocities are zero, positions stay at 0 however many iterations run, and
// the arithmetic costs the same throughout.
void Integrate(void* element, void* group)
{
    Body* b = static_cast<Body*>(element);
    const float step = static_cast<const Settings*>(group)->step;
    for (int i = 0; i < 3; ++i)
        b->position[i] += b->velocity[i] * step;
}

void BM_Dataflow_ExecuteThroughProcessor(benchmark::State& state)
{
    dfBuffer bodies(kElements, sizeof(Body));
    std::memset(bodies.GetData(), 0, kElements * sizeof(Body));
    dfBuffer groups(kElements / 128, sizeof(Settings));
    for (uint32_t i = 0; i < kElements / 128; ++i)
        static_cast<Settings*>(groups.GetObject(i))->step = 0.01f;
    dfRunList* list = dfRunList_Create(kElements / 128, 127, true);
    // Runs of 127 plus one element of the next, so every run byte is used.
    for (uint32_t i = 0; i < kElements / 128; ++i)
        *dfRunList_GetByte(list, i) = 0x80 | 127;
    const dfKernelRecord kernel = {reinterpret_cast<dfFunction>(Integrate)};
    dfExecute operation(kernel, list, dfInput{&bodies, 0}, dfInput{&groups, 0});
    vnPipe pipe;
    // The operation is built first because its size decides the pipe's capacity. The extra 64
    // bytes hold the counter's address written before the operation and the four-byte end opcode
    // after it.
    vnPipe_Create(&pipe, operation.GetSize() + 64);
    int32_t counter = 0;
    for (auto _ : state)
    {
        vnPipe_Open(&pipe);
        int32_t* address = &counter;
        // Writes the address of the counter, not its value, so the counter has to live as long as
        // the stream is run.
        vnPipeIterator_WriteBytes(&pipe, &address, sizeof(address));
        operation.AppendTo(&pipe);
        const uint32_t end = dfOpcode_EndStream;
        vnPipeIterator_WriteBytes(&pipe, &end, 4);
        vnPipe_Close(&pipe);
        dfInstructionProcessor_RunStream(pipe.buffer, pipe.capacity);
        benchmark::DoNotOptimize(bodies.GetData());
    }
    // 8192 / 128 = 64 runs of 127 elements give 8128 items per iteration; the plain loop reports
    // the same number.
    state.SetItemsProcessed(int64_t(state.iterations()) * (kElements / 128) * 127);
    vnPipe_Destroy(&pipe);
    dfRunList_Free(list);
}
BENCHMARK(BM_Dataflow_ExecuteThroughProcessor);

void BM_Dataflow_ExecutePlainLoop(benchmark::State& state)
{
    std::vector<Body> bodies(kElements);
    std::vector<Settings> groups(kElements / 128, Settings{0.01f});
    // The volatile pointer is read afresh in each iteration, so the compiler cannot know the
    // target and inline Integrate into the loop.
    void (*volatile function)(void*, void*) = Integrate;
    for (auto _ : state)
    {
        void (*f)(void*, void*) = function;
        for (uint32_t run = 0; run < kElements / 128; ++run)
            for (uint32_t i = 0; i < 127; ++i)
                f(&bodies[run * 127 + i], &groups[run]);
        benchmark::DoNotOptimize(bodies.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * (kElements / 128) * 127);
}
BENCHMARK(BM_Dataflow_ExecutePlainLoop);

constexpr uint32_t kCommands = 1024;

void BM_Pipe_WriteCommands(benchmark::State& state)
{
    vnPipe pipe;
    // Room for 1024 * 16 + 16 = 16400 bytes, the same amount the vector reserves.
    vnPipe_Create(&pipe, kCommands * 16 + 16);
    for (auto _ : state)
    {
        vnPipe_Open(&pipe);
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            vnPipeIterator_WriteU32Command(&pipe, 7, 4, i);
            vnPipeIterator_WriteBytes(&pipe, &i, 4);
        }
        vnPipe_Close(&pipe);
        benchmark::DoNotOptimize(pipe.buffer);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
    vnPipe_Destroy(&pipe);
}
BENCHMARK(BM_Pipe_WriteCommands);

void BM_Pipe_VectorAppend(benchmark::State& state)
{
    std::vector<uint8_t> buffer;
    buffer.reserve(kCommands * 16 + 16);
    for (auto _ : state)
    {
        // Clearing keeps the reserved capacity, so the appends do not allocate.
        buffer.clear();
        for (uint32_t i = 0; i < kCommands; ++i)
        {
            const uint32_t words[4] = {7, 4, i, i};
            buffer.insert(buffer.end(), reinterpret_cast<const uint8_t*>(words),
                          reinterpret_cast<const uint8_t*>(words) + 16);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCommands);
}
BENCHMARK(BM_Pipe_VectorAppend);
}  // namespace

BENCHMARK_MAIN();
