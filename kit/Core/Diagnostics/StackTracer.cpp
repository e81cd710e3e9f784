/*
 * Formats activity lines into a ring of strings and routes thread faults to the installed tracer.
 * Trace overwrites the oldest slot, and DumpRecentActivity reads the ring back oldest first. One
 * lock serves the rings of all tracers, while the switches and the current tracer are atomics that
 * need no lock. FilterThreadException consults the switches before it calls OnException.
 */
#include "kit/Core/Diagnostics/StackTracer.h"

#include <atomic>

#include "Debugging/CR_Exception.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Linux/PlatformLinux.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Core/Text/StringStream.h"
#include "kit/Core/Time.h"

namespace Ostrel
{
namespace
{
std::atomic<bool> s_catchExceptions{true};
std::atomic<bool> s_catchBreakpoints{false};
std::atomic<bool> s_exitOnException{true};
std::atomic<bool> s_exitedOnException{false};
std::atomic<StackTracer*> s_currentTracer{nullptr};

CriticalSection& TracerLock()
{
    static CriticalSection* lock = new ("StackTracer", 0) CriticalSection();
    return *lock;
}

StackTracer& KitTracer()
{
    // The fallback tracer, made on first use and not deleted here, so GetCurrent has something to
    // return even when no host tracer is installed.
    static StackTracer* tracer = new ("StackTracer", 0) StackTracer();
    return *tracer;
}
}  // namespace

StackTracer::StackTracer() : m_entries(SlotCount) {}

StackTracer::~StackTracer()
{
    StackTracer* self = this;
    // Clears the current tracer only if it is this one; destroying tracer A while B is installed
    // leaves B in place. The local copy is needed because a failed exchange writes the value it
    // found into it.
    s_currentTracer.compare_exchange_strong(self, nullptr);
}

void StackTracer::OnException(const char*, const crExceptionPointers*, int32_t) {}

StackTracer* StackTracer::GetCurrent()
{
    StackTracer* tracer = s_currentTracer.load();
    return tracer != nullptr ? tracer : &KitTracer();
}

// Stores the pointer without taking ownership. Null is allowed and makes GetCurrent fall back to
// the kit's tracer.
void StackTracer::SetCurrent(StackTracer* tracer)
{
    s_currentTracer.store(tracer);
}

void StackTracer::ResetCurrent()
{
    s_currentTracer.store(&KitTracer());
}

void StackTracer::Trace(const char* text)
{
    // The line is built before the lock is taken, so other threads wait only for the store into
    // the ring.
    StringStream line;
    line << "Thread " << StringStream::Hex << StringStream::ShowBase << Posix::CurrentThreadId() << StringStream::Dec
         << " at " << Time::GetTime() << ": " << text;
    ScopedCS hold(TracerLock());
    m_entries[m_next] = line.CStr();
    m_next = (m_next + 1) % SlotCount;
}

void StackTracer::DumpRecentActivity()
{
    StringStream joined;
    {
        ScopedCS hold(TracerLock());
        for (uint32_t i = 0; i < SlotCount; ++i)
        {
            const String& entry = m_entries[(m_next + i) % SlotCount];
            if (!entry.IsEmpty())
                joined << "\n   " << entry;
        }
    }
    if (joined.GetLength() == 0 || EventLog::GetLevel() > EventLog::Always)
        return;
    // Logging happens after the lock's block has closed, so a slow log does not hold up Trace.
    StringStream text;
    text << "Recent activity at " << Time::GetTime() << ":" << joined;
    EventLog::Log(EventLog::Always, "%s", text.CStr());
}

// The slot is a position in storage, not an age: after 41 lines slot 0 holds the newest.
String StackTracer::GetRecentActivity(uint32_t slot)
{
    if (slot >= SlotCount)
        return String("<OUT OF RANGE>");
    ScopedCS hold(TracerLock());
    return m_entries[slot];
}

void StackTracer::SetCatchExceptions(bool on)
{
    s_catchExceptions.store(on);
}

bool StackTracer::GetCatchExceptions()
{
    return s_catchExceptions.load();
}

void StackTracer::SetCatchBreakpoints(bool on)
{
    s_catchBreakpoints.store(on);
}

bool StackTracer::GetCatchBreakpoints()
{
    return s_catchBreakpoints.load();
}

void StackTracer::SetExitOnException(bool on)
{
    s_exitOnException.store(on);
}

bool StackTracer::GetExitOnException()
{
    return s_exitOnException.load();
}

bool StackTracer::HasExitedOnException()
{
    return s_exitedOnException.load();
}

void StackTracer::MarkExitedOnException()
{
    s_exitedOnException.store(true);
}

bool StackTracer::FilterThreadException(const char* threadName, const crExceptionPointers* exception)
{
    Posix::ClearFloatStatus();
    if (!s_catchExceptions.load())
        return false;
    // Breakpoints need both switches on; other faults need only the first.
    if (exception->code == crException_Breakpoint && !s_catchBreakpoints.load())
        return false;
    GetCurrent()->OnException(threadName, exception, 1);
    return true;
}
}  // namespace Ostrel
