#pragma once
// Stress loops for objects that the waiting thread frees as soon as its wait returns. A
// signaller that touches the object (a store, a count, a reset) after the waiter can see its
// signal then writes into freed memory, which AddressSanitizer reports as a use after free;
// the loops vary the signaller's delay so that the waiter meets the signal while polling,
// while yielding and while asleep.

#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// Runs round(i) until `rounds` rounds have run or `seconds` of wall time have passed, whichever
// comes first (one round at least); a round that answers false ends the loop. Answers the number
// of rounds run.
template <class Round> int32_t twRunReleaseRounds(int32_t rounds, double seconds, Round&& round)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int32_t done = 0;
    while (done < rounds)
    {
        const bool more = round(done);
        ++done;
        if (!more || std::chrono::steady_clock::now() >= end)
            break;
    }
    return done;
}

// The signaller's delay in a round: none, a few pauses, a yield or a sleep long enough that the
// waiter has gone to sleep, in turn.
inline void twReleaseDelay(int32_t round)
{
    switch (round & 3)
    {
    case 0:
        break;
    case 1:
        for (int i = 0; i < 1 + (round >> 2) % 64; ++i)
        {
#if defined(__x86_64__) || defined(__i386__)
            _mm_pause();
#endif
        }
        break;
    case 2:
        std::this_thread::yield();
        break;
    default:
        std::this_thread::sleep_for(std::chrono::microseconds(20 + (round >> 2) % 80));
        break;
    }
}
