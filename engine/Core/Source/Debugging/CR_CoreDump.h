#pragma once
// Crash reports in "Crash.dmp": the signal, fault address, registers, the
// calling thread's backtrace and the process's memory map, written with
// async-signal-safe calls only.

#include <cstdint>

struct crExceptionPointers;

// Creates or truncates the file and writes the report (with the exception's
// details when given). Logs "Dumped Core! (%s)" or "Failed to dump core! Error: %s"; returns 0.
int32_t crCoreDump_WriteWithException(const crExceptionPointers* exception, const char* fileName);
// A report of the calling thread's current state; returns once it is written (or failed).
void crCoreDump_Write(const char* fileName);
// Names the calling thread in reports (null when it has no name). The thread layer, a
// floor higher, registers it; it must be async-signal-safe.
typedef const char* (*crCoreDumpThreadNameSource)();
void crCoreDump_SetThreadNameSource(crCoreDumpThreadNameSource source);
