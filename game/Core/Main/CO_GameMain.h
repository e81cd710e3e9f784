#pragma once
// The game main, run by the engine main on "Main Thread".

#include <cstdint>

int32_t coGameMain(int argc, char** argv);
// The log sink installed with "trace" and "tofile": writes each line to the
// debugger output and to "log.txt".
void coGame_TraceToFileSink(const char* line);
