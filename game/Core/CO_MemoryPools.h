#pragma once
// The game's root pools, made before the program entry: "pool0" (the main
// pool, 512 MB), "debug" (150 MB) and, from the debug pool, the always-on
// tracking table (one word per 16 bytes of pool 0).

#include <cstddef>

#include "Memory/MEM_Root.h"

constexpr size_t coMemoryPools_MainPoolSize = 0x20000000;
constexpr size_t coMemoryPools_DebugPoolSize = 0x9600000;
constexpr size_t coMemoryPools_TrackingTableSize = 0x8000000;
constexpr int coMemoryPools_MainSubPoolSlots = 34;

void coCreateRootPools(memRoot* root);
void coDestroyRootPools(memRoot* root);
