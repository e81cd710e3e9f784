#pragma once
// The name of the UI operation that runs, on the thread's named stack of the execution profiler
// for the scope's duration.

#include "Profiling/CR_Profiler.h"

class qlnNamedScope
{
public:
    explicit qlnNamedScope(const char* name) { crExecutionProfiling_Begin(name); }
    ~qlnNamedScope() { crExecutionProfiling_End(); }
    qlnNamedScope(const qlnNamedScope&) = delete;
    qlnNamedScope& operator=(const qlnNamedScope&) = delete;
};
