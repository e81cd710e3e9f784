#pragma once
// The name of the UI operation that runs, on the thread's named call stack and as a scope of the
// execution profiler, for the scope's duration.

#include "Memory/MEM_PoolTable.h"
#include "Profiling/CR_Profiler.h"

class qlnNamedScope
{
public:
    explicit qlnNamedScope(const char* name) : m_label(name) { crExecutionProfiling_Begin(name); }
    ~qlnNamedScope() { crExecutionProfiling_End(); }
    qlnNamedScope(const qlnNamedScope&) = delete;
    qlnNamedScope& operator=(const qlnNamedScope&) = delete;

private:
    memScopeLabel m_label;
};
