#pragma once
// Platform helpers of the kit: the obsolete-call warning, byte order, sleeping, a breakpoint,
// the working directory and the kit's pseudo-random generator (MT19937 with the 1998 reference
// seeding), which is process-wide and guarded by a lock of its own.

#include <cstdint>

#include "kit/Core/MemoryManager.h"

namespace Ostrel
{
// Logs "WARNING  Using obsolete API '<old>', use '<new>' instead" at level 2 and counts bad
// event 3.
void ReportObsoleteCall(const char* oldName, const char* newName);

// The Mersenne Twister MT19937 with the 1998 reference seeding (state[i] = 69069 * state[i-1]);
// a generator never seeded seeds itself with 4357 on its first draw.
class RandomGenerator
{
public:
    void Seed(uint32_t seed);
    uint32_t Next();

private:
    uint32_t m_state[624] = {};
    uint32_t m_index = 625;  // 625: never seeded
};

class Platform : public RootObject
{
public:
    static Platform* CreateInstance();
    static Platform* GetInstance();
    static void DestroyInstance();

    static void SeedRandom(uint32_t seed);
    static uint32_t GetRandomNumber(uint32_t n);
    // The next raw output of the process-wide generator.
    static uint32_t GetRandomWord();
    static float GetRandomFloat(float x);

    static void Sleep(uint32_t milliseconds);
    static void Breakpoint();
    static bool SetCurrentDirectory(const char* path);

    static void ReadBigEndian16(const uint8_t* source, uint16_t& out);
    static void ReadBigEndian32(const uint8_t* source, uint32_t& out);
    static void ReadBigEndian64(const uint8_t* source, uint64_t& out);
    static void SwapBytes16(const void* source, void* destination);
    static void SwapBytes32(const void* source, void* destination);
    static void SwapBytes64(const void* source, void* destination);
};
}  // namespace Ostrel
