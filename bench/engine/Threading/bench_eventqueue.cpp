// Ping-pong between two threads: syEventQueue against a mutex + condition
// variable + deque queue. One iteration is one round trip. Both receivers poll
// for the same 5 microseconds before they sleep, so that the comparison is of
// the queues, not of spinning against sleeping.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "SY_EventQueue.h"

namespace
{
// Measures how fast events pass through two kinds of queue, first between threads and then within
// one. In the ping-pong runs the main thread pushes a numbered event to an echo thread and waits
// for it to come back, so at most one event is under way. A reserved value in the event's first
// word ends the echo thread. StdQueue is the standard-library side and pairs a locked deque with
// an atomic count that lets a receiver poll without taking the lock.
constexpr uint32_t kStop = 0xFFFFFFFFu;

void BM_syEventQueue_PingPong(benchmark::State& state)
{
    syEventQueue* ping = syEventQueue_Create("ping", 16);
    syEventQueue* pong = syEventQueue_Create("pong", 16);
    std::thread echo([&] {
        syQueueEvent event;
        for (;;)
        {
            syEventQueue_Receive(ping, &event, 1);
            // The event is sent back before the stop test, so the stop event is echoed too and the
            // main thread's last receive gets an answer.
            syEventQueue_PushBack(pong, &event);
            if (event.data[0] == kStop)
                return;
        }
    });
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    uint32_t n = 0;
    for (auto _ : state)
    {
        event.data[0] = n++;
        syEventQueue_PushBack(ping, &event);
        syEventQueue_Receive(pong, &event, 1);
    }
    event.data[0] = kStop;
    syEventQueue_PushBack(ping, &event);
    syEventQueue_Receive(pong, &event, 1);
    // The echo thread uses both queues, so it must have ended before they are destroyed.
    echo.join();
    syEventQueue_Destroy(ping);
    syEventQueue_Destroy(pong);
}

struct StdQueue
{
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<syQueueEvent> events;
    // Mirrors the length of the deque. It changes only under the mutex but is read without it, so
    // it is a hint for polling; the deque itself is checked again under the lock.
    std::atomic<size_t> count{0};

    void Push(const syQueueEvent& event)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
            count.fetch_add(1, std::memory_order_release);
        }
        // Notifying after the lock is released spares the woken thread from running straight into
        // a held mutex.
        ready.notify_one();
    }
    syQueueEvent Pop()
    {
        // The same poll as the engine's event triggers before they sleep.
        const auto spinEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        // Leaves at once when an event is already queued, though the clock has then been read once
        // for the deadline; the single-threaded run pays for that read in each Pop.
        for (int spin = 1; count.load(std::memory_order_acquire) == 0; ++spin)
        {
            __builtin_ia32_pause();
            // The clock is read only on every sixteenth spin, which keeps the polling cheap but
            // lets it overrun the deadline slightly.
            if ((spin & 15) == 0 && std::chrono::steady_clock::now() > spinEnd)
                break;
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers an event that is already there, which returns without sleeping, as
        // well as spurious wake-ups.
        ready.wait(lock, [&] { return !events.empty(); });
        const syQueueEvent event = events.front();
        events.pop_front();
        count.fetch_sub(1, std::memory_order_relaxed);
        return event;
    }
};

void BM_stdQueue_PingPong(benchmark::State& state)
{
    StdQueue ping, pong;
    std::thread echo([&] {
        for (;;)
        {
            const syQueueEvent event = ping.Pop();
            pong.Push(event);
            if (event.data[0] == kStop)
                return;
        }
    });
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    uint32_t n = 0;
    for (auto _ : state)
    {
        event.data[0] = n++;
        ping.Push(event);
        event = pong.Pop();
    }
    event.data[0] = kStop;
    ping.Push(event);
    pong.Pop();
    echo.join();
}

// Pushes and receives on one thread: the cost of the queue itself.
void BM_syEventQueue_PushReceive(benchmark::State& state)
{
    syEventQueue* queue = syEventQueue_Create("local", 64);
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    syQueueEvent buffer[32];
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
            syEventQueue_PushBack(queue, &event);
        // Takes the events back with one call for up to 32, whereas the standard queue below is
        // popped 32 times.
        benchmark::DoNotOptimize(syEventQueue_TryReceive(queue, buffer, 32));
    }
    state.SetItemsProcessed(state.iterations() * 32);
    syEventQueue_Destroy(queue);
}

void BM_stdQueue_PushReceive(benchmark::State& state)
{
    StdQueue queue;
    syQueueEvent event;
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    for (auto _ : state)
    {
        for (int i = 0; i < 32; ++i)
            queue.Push(event);
        for (int i = 0; i < 32; ++i)
            benchmark::DoNotOptimize(queue.Pop());
    }
    state.SetItemsProcessed(state.iterations() * 32);
}
} // namespace

// Much of a round trip passes in the other thread or asleep, which the main thread's CPU time
// would miss, so wall time is used.
BENCHMARK(BM_syEventQueue_PingPong)->UseRealTime();
BENCHMARK(BM_stdQueue_PingPong)->UseRealTime();
BENCHMARK(BM_syEventQueue_PushReceive);
BENCHMARK(BM_stdQueue_PushReceive);

BENCHMARK_MAIN();
