/*
 * Supplies process-wide pseudo-random numbers, byte-order helpers and thin forwards to the Posix
 * layer. The random calls share one generator behind one lock and work without a Platform
 * instance; CreateInstance only reseeds it from the clock. GetRandomFloat draws through
 * GetRandomNumber and that through GetRandomWord, so each call uses up exactly one word.
 */
#include "kit/Core/Platform.h"

#include "kit/Core/Diagnostics/ErrorSignal.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
namespace
{
constinit Platform* s_platform = nullptr;

struct ProcessRandom : RootObject
{
    CriticalSection lock;
    RandomGenerator generator;
    // Draws made before any other seeding repeat the same sequence in every run.
    ProcessRandom() { generator.Seed(1); }
};

ProcessRandom& ProcessGenerator()
{
    // Made on first use and never freed, so draws still work after DestroyInstance and during
    // exit.
    static ProcessRandom* random = new ("Platform", 0) ProcessRandom();
    return *random;
}
}  // namespace

void ReportObsoleteCall(const char* oldName, const char* newName)
{
    EventLog::Log(EventLog::Info, "WARNING  Using obsolete API '%s', use '%s' instead", oldName, newName);
    BadEvents::Signal(BadEvents::ObsoleteCall);
}

void RandomGenerator::Seed(uint32_t seed)
{
    m_state[0] = seed;
    // The product wraps modulo 2^32 by design: seed 1 gives 1, then 69069, and so on.
    for (uint32_t i = 1; i < 624; ++i)
        m_state[i] = 69069u * m_state[i - 1];
    // Marks the words as used up, so the next draw renews the whole state first.
    m_index = 624;
}

uint32_t RandomGenerator::Next()
{
    static const uint32_t kMatrix[2] = {0, 0x9908B0DFu};
    if (m_index >= 624)
    {
        if (m_index == 625)
            Seed(4357);
        uint32_t i = 0;
        // The state is renewed in place, so order matters. Words 0 to 226 mix in a word 397 places
        // ahead that is still old.
        for (; i < 624 - 397; ++i)
        {
            const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[i + 1] & 0x7FFFFFFFu);
            m_state[i] = m_state[i + 397] ^ (y >> 1) ^ kMatrix[y & 1];
        }
        // From word 227 on, that partner wraps to the front and is already new: 227 uses word 0.
        for (; i < 623; ++i)
        {
            const uint32_t y = (m_state[i] & 0x80000000u) | (m_state[i + 1] & 0x7FFFFFFFu);
            m_state[i] = m_state[i + 397 - 624] ^ (y >> 1) ^ kMatrix[y & 1];
        }
        // The last word has no successor, so it pairs with the renewed word 0.
        const uint32_t y = (m_state[623] & 0x80000000u) | (m_state[0] & 0x7FFFFFFFu);
        m_state[623] = m_state[396] ^ (y >> 1) ^ kMatrix[y & 1];
        m_index = 0;
    }
    uint32_t y = m_state[m_index++];
    // These steps alter only the returned copy; the stored state stays as it was.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

Platform* Platform::CreateInstance()
{
    if (s_platform == nullptr)
        s_platform = new ("Platform", 0) Platform();
    // Runs on every call, so calling again with an instance in place also restarts the sequence.
    if (s_platform != nullptr)
        SeedRandom(uint32_t(SystemClock::GetCounterMilliseconds()));
    return s_platform;
}

Platform* Platform::GetInstance()
{
    return s_platform;
}

void Platform::DestroyInstance()
{
    delete s_platform;
    s_platform = nullptr;
}

void Platform::SeedRandom(uint32_t seed)
{
    ProcessRandom& random = ProcessGenerator();
    ScopedCS hold(random.lock);
    random.generator.Seed(seed);
}

uint32_t Platform::GetRandomWord()
{
    ProcessRandom& random = ProcessGenerator();
    ScopedCS hold(random.lock);
    return random.generator.Next();
}

uint32_t Platform::GetRandomNumber(uint32_t n)
{
    // The word is drawn even when n is 0, so the sequence advances either way. Results lie in 0 to
    // n - 1: word 10 with n 4 gives 2.
    const uint32_t word = GetRandomWord();
    return n > 0 ? word % n : 0;
}

float Platform::GetRandomFloat(float x)
{
    // The fraction runs from 0 to 65535/65536 and never reaches 1; a draw of 32768 with x 10 gives
    // 5.
    return x * (float(GetRandomNumber(65536)) / 65536.0f);
}

void Platform::Sleep(uint32_t milliseconds)
{
    Posix::SleepMilliseconds(milliseconds);
}

void Platform::Breakpoint()
{
    Posix::DebugBreak();
}

bool Platform::SetCurrentDirectory(const char* path)
{
    return Posix::SetCurrentDirectory(path);
}

void Platform::ReadBigEndian16(const uint8_t* source, uint16_t& out)
{
    out = uint16_t((uint32_t(source[0]) << 8) | source[1]);
}

void Platform::ReadBigEndian32(const uint8_t* source, uint32_t& out)
{
    // Bytes 12 34 56 78 (hex) give 0x12345678 on any host. The casts come before the shifts
    // because a byte would otherwise become a signed int, which a shift by 24 can overflow.
    out = (uint32_t(source[0]) << 24) | (uint32_t(source[1]) << 16) | (uint32_t(source[2]) << 8) | source[3];
}

void Platform::ReadBigEndian64(const uint8_t* source, uint64_t& out)
{
    uint32_t high;
    uint32_t low;
    ReadBigEndian32(source, high);
    ReadBigEndian32(source + 4, low);
    out = (uint64_t(high) << 32) | low;
}

void Platform::SwapBytes16(const void* source, void* destination)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Copied first, so source and destination may be the same address.
    const uint8_t copy[2] = {in[0], in[1]};
    out[0] = copy[1];
    out[1] = copy[0];
}

void Platform::SwapBytes32(const void* source, void* destination)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint8_t copy[4];
    for (int i = 0; i < 4; ++i)
        copy[i] = in[i];
    // Bytes 1 2 3 4 come out as 4 3 2 1, whatever the host's own order.
    for (int i = 0; i < 4; ++i)
        out[i] = copy[3 - i];
}

void Platform::SwapBytes64(const void* source, void* destination)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Works byte by byte, so neither pointer needs 8-byte alignment.
    uint8_t copy[8];
    for (int i = 0; i < 8; ++i)
        copy[i] = in[i];
    for (int i = 0; i < 8; ++i)
        out[i] = copy[7 - i];
}
}  // namespace Ostrel
