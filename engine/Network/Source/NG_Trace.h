#pragma once
// The network trace log: lines on the log channel "net", each prefixed with the network time.

// Formats into 2,048 bytes (cut there) and logs "@%7.3f: " with the text; a newline is added
// only when the text holds none.
void ngPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text of the last line (without the time prefix), kept for inspection.
const char* ngTrace_GetLastLine();
void ngTrace_Clear();
