#pragma once
// The stack tracer keeps a ring of the 40 most recent activity lines and dumps them on request;
// it is also what a kit thread's fault reaches first (OnException). A host may install a tracer
// of its own class. The switches below decide what a fault in a kit thread does.

#include <cstdint>
#include <vector>

#include "kit/Core/MemoryManager.h"
#include "kit/Core/Text/String.h"

struct crExceptionPointers;

namespace Ostrel
{
class StackTracer : public RootObject
{
public:
    static constexpr uint32_t SlotCount = 40;

    StackTracer();
    virtual ~StackTracer();
    StackTracer(const StackTracer&) = delete;
    StackTracer& operator=(const StackTracer&) = delete;

    virtual void OnHook3(void*, void*, void*) {}
    virtual void OnHook1(void*) {}
    // A fault in a kit thread: its name, the fault and a flag (1). The kit's tracer does
    // nothing; it is called inside the fault handler, so it must be async-signal-safe.
    virtual void OnException(const char* threadName, const crExceptionPointers* exception, int32_t flag);
    virtual bool OnQuery2(void*, void*) { return true; }
    virtual bool OnQuery3(void*, void*, void*) { return true; }

    static StackTracer* GetCurrent();
    static void SetCurrent(StackTracer* tracer);
    static void ResetCurrent();

    void Trace(const char* text);
    void DumpRecentActivity();
    // A copy of the line in a storage slot; "<OUT OF RANGE>" past the last slot.
    String GetRecentActivity(uint32_t slot);

    // Fault handling of kit threads: catch faults (on), catch breakpoints too (off), end the
    // thread's process on a caught fault (on: the engine's crash path follows).
    static void SetCatchExceptions(bool on);
    static bool GetCatchExceptions();
    static void SetCatchBreakpoints(bool on);
    static bool GetCatchBreakpoints();
    static void SetExitOnException(bool on);
    static bool GetExitOnException();
    static bool HasExitedOnException();
    // The filter of a kit thread's fault: true when the fault is the kit's to handle (the tracer
    // has been told); false to let it pass on untouched.
    static bool FilterThreadException(const char* threadName, const crExceptionPointers* exception);
    static void MarkExitedOnException();

private:
    std::vector<String, KitAllocator<String>> m_entries;
    uint32_t m_next = 0;
};
}  // namespace Ostrel
