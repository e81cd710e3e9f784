#pragma once
// The engine's main function: starts the process-wide services, runs the game
// main as "Main Thread" on the calling thread and tears the services down.

#include "Utility/EN_Environment.h"

#include <cstdint>

// The game main, handed over by the program: 0 for a normal run, -1 when a test run failed.
typedef int32_t (*enGameMainFunction)(int argc, char** argv);

int32_t enMain(int argc, char** argv, enGameMainFunction gameMain);
// The entry of "Main Thread"; the user value points at an enMainArguments.
uint64_t enMain_RunGameMain(uint64_t user);

struct enMainArguments
{
    int argc;
    char** argv;
    enGameMainFunction gameMain;
};

// enMain_PrintError (the one-line error on standard error) is the environment's.

// Exit status of a command line the program cannot use.
constexpr int32_t enMain_UsageError = 2;
