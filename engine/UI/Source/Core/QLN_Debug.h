#pragma once
// The UI player's output channel: plain, error and warning texts, formatted
// printf-style (at most 16383 characters each) and handed to one replaceable
// output function, which logs them as INFO messages by default.

#include <cstddef>

typedef void (*qlnDebugOutputFunction)(const char* text);

constexpr size_t qlnDebug_MessageSize = 16384;

// The output every report goes to; qlnDefaultDebugOutput until replaced.
extern qlnDebugOutputFunction qlnDebugOutput;

// Logs the text unchanged as an INFO message.
void qlnDefaultDebugOutput(const char* text);
// Replaces the output (null puts the default back); returns the previous one.
qlnDebugOutputFunction qlnSetDebugOutput(qlnDebugOutputFunction output);

void qlnDebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "ERROR : <message>\n"
void qlnDebugError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "WARNING : <message>\n"
void qlnDebugWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
