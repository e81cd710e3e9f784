#pragma once
// A hash of the simulation's state at a moment, for comparing runs (worker counts, replays):
// every entity of the manager in id order contributes its type, state flags, position,
// orientation and current health, taken as field values (little-endian words), never raw
// record bytes, so padding and pointers never reach it. Extend it by adding fields here, in a
// fixed order after the present ones.

#include <cstdint>

class aiEntityManager;
class aiMission;
class wsProjectilePool;

// 64-bit FNV-1a over the fields; a manager without entities gives the FNV offset basis.
uint64_t aiStateHash_Compute(const aiEntityManager& manager);

// The final-state hash of a run: the entity hash above, then every taken slot of the projectile
// pool in slot order (slot, flags, weapon record index, source and hit entity, death reason,
// position, velocity, distance travelled), then the mission's status, clock and living counts.
// A null pool or mission adds a marker word only, so that "none" differs from "empty".
uint64_t aiStateHash_ComputeFinal(const aiEntityManager& manager, const wsProjectilePool* pool,
                                  const aiMission* mission);

// The final-state hash of the running game (the entity manager, the weapon system's pool and the
// mission that exist), logged as "State hash: %016llx"; 0 and nothing logged without an entity
// manager. Called once at mission end, before the managers go.
uint64_t aiStateHash_LogFinal();
