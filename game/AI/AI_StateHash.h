#pragma once
// A hash of the simulation's state at a moment, for comparing runs (worker counts, replays):
// every entity of the manager in id order contributes its type, state flags, position,
// orientation and current health, taken as field values (little-endian words), never raw
// record bytes, so padding and pointers never reach it. Extend it by adding fields here, in a
// fixed order after the present ones.

#include <cstdint>

class aiEntityManager;

// 64-bit FNV-1a over the fields; a manager without entities gives the FNV offset basis.
uint64_t aiStateHash_Compute(const aiEntityManager& manager);
