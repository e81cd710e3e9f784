#pragma once
// Fixtures of the kit runtime's tests: a log device that keeps the lines it receives, and a
// time source that the test steps by hand (kit tests never wait on the real clock).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/Core/Data/Buffer.h"
#include "kit/Core/Core.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/String.h"
#include "kit/Core/Time.h"

namespace kitTest
{
typedef std::vector<uint8_t> Bytes;

inline Bytes BytesOf(const Ostrel::Buffer& buffer)
{
    return Bytes(buffer.GetContent(), buffer.GetContent() + buffer.GetLength());
}

// A new buffer (one reference, the caller's) holding the bytes.
inline Ostrel::Buffer* BufferOf(const Bytes& bytes)
{
    Ostrel::Buffer* buffer = new Ostrel::Buffer(uint32_t(bytes.size()));
    buffer->WriteAt(bytes.data(), uint32_t(bytes.size()), -1);
    return buffer;
}

class CapturedLines : public Ostrel::LogDevice
{
public:
    void Output(const Ostrel::String& line) override { lines.push_back(line.IsNull() ? "" : line.CStr()); }
    std::vector<std::string> lines;
};

// Puts a capture on a log (the event log by default) with a default output format, and puts
// the previous device, format and threshold back when the test ends.
class LogCapture
{
public:
    explicit LogCapture(Ostrel::Log* log = Ostrel::EventLog::GetInstance())
        : m_log(log), m_savedDevice(log->GetLogDevice()), m_savedLevel(Ostrel::EventLog::GetLevel())
    {
        m_device = new Captured();
        m_log->SetLogDevice(m_device, false);
        m_savedFormat = m_log->ExchangeOutputFormat(new Ostrel::OutputFormat());
    }
    ~LogCapture()
    {
        m_log->SetLogDevice(m_savedDevice, true);
        delete m_log->ExchangeOutputFormat(m_savedFormat);
        Ostrel::EventLog::SetLevel(m_savedLevel);
    }
    const std::vector<std::string>& Lines() const { return m_device->lines; }
    Ostrel::OutputFormat* Format() const { return m_log->GetOutputFormat(); }

private:
    typedef CapturedLines Captured;
    Ostrel::Log* m_log;
    Ostrel::LogDevice* m_savedDevice;
    Ostrel::OutputFormat* m_savedFormat = nullptr;
    int32_t m_savedLevel;
    Captured* m_device;
};

// A time source at a value the test sets; each reading then moves it by the step. Kit threads
// read it too, so both values are atomic.
class SteppedClock : public Ostrel::TimeProvider
{
public:
    void GetTime(Ostrel::Time& out) override { out = Ostrel::Time(now.fetch_add(step.load())); }
    std::atomic<uint64_t> now{100000};
    std::atomic<uint64_t> step{0};
};

// Makes a time source the kit clock's source from a fresh start (first reading 1) while it lives.
class ClockSourceScope
{
public:
    explicit ClockSourceScope(Ostrel::TimeProvider* provider)
    {
        Ostrel::SystemClock::RegisterTimeProvider(provider);
        Ostrel::SystemClock::Reset();
    }
    ~ClockSourceScope()
    {
        Ostrel::SystemClock::RegisterTimeProvider(nullptr);
        Ostrel::SystemClock::Reset();
    }
    ClockSourceScope(const ClockSourceScope&) = delete;
    ClockSourceScope& operator=(const ClockSourceScope&) = delete;
};

// A stepped clock as the kit clock's source for the test's whole life.
class KitClockFixture : public ::testing::Test
{
protected:
    SteppedClock clock;
    ClockSourceScope source{&clock};
};
// Holds a kit core for the test's scope, made with the threading settings given (the worker
// thread runs with useThreads); the settings are put back when the core is released.
class KitCore
{
public:
    explicit KitCore(bool useThreads, bool threadSafe = true)
        : m_savedUseThreads(Ostrel::GetUseThreads()), m_savedThreadSafe(Ostrel::GetThreadSafe())
    {
        Ostrel::SetUseThreads(useThreads);
        Ostrel::SetThreadSafe(threadSafe);
        core = Ostrel::Core::AcquireInstance();
    }
    ~KitCore()
    {
        Ostrel::Core::ReleaseInstance();
        // Nothing is held now: a core made single-threaded leaves the mode off for later tests.
        Ostrel::SetSingleThreadedMode(false);
        Ostrel::SetUseThreads(m_savedUseThreads);
        Ostrel::SetThreadSafe(m_savedThreadSafe);
    }
    KitCore(const KitCore&) = delete;
    KitCore& operator=(const KitCore&) = delete;
    Ostrel::Core* core;

private:
    bool m_savedUseThreads;
    bool m_savedThreadSafe;
};
}  // namespace kitTest
