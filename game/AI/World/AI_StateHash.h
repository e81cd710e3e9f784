#pragma once
// A hash of the simulation's state at a moment, for comparing runs (worker counts, replays):
// every entity of the manager in id order contributes its type, state flags, position,
// orientation and current health, taken as field values (little-endian words), never raw
// record bytes, so padding and pointers never reach it. Extend it by adding fields here, in a
// fixed order after the present ones.

#include <cstdint>

class aiEntityManager;
class aiMission;
class aiNetworkController;
class meStatisticsCollector;
class wsProjectilePool;

// 64-bit FNV-1a over the fields; a manager without entities gives the FNV offset basis.
uint64_t aiStateHash_Compute(const aiEntityManager& manager);

// The final-state hash of a run: the entity hash above, then every taken slot of the projectile
// pool in slot order (slot, flags, weapon record index, source and hit entity, death reason,
// position, velocity, distance travelled), then the mission's status, clock and living counts.
// A null pool or mission adds a marker word only, so that "none" differs from "empty".
uint64_t aiStateHash_ComputeFinal(const aiEntityManager& manager, const wsProjectilePool* pool,
                                  const aiMission* mission);

// The network form of the final-state hash: what every machine of a network game keeps in line.
// Remote entities are dead-reckoned copies, so positions, orientations, health, projectiles and
// clocks are left out. In entity-id order each entity's type, life (alive, dying, dead) and
// controlling slot (16 for none); then each slot's active flag and the statistics the players'
// update carries, the kills and deaths of the Allies and the Axis, and the mission's status. A
// null controller, collector or mission adds a marker word only.
uint64_t aiStateHash_ComputeFinal(const aiEntityManager& manager, const aiNetworkController* controller,
                                  const meStatisticsCollector* statistics, const aiMission* mission);

// The final-state hash of the running game (the entity manager, the weapon system's pool and the
// mission that exist), logged as "State hash: %016llx"; 0 and nothing logged without an entity
// manager. A network game logs the network form (the controller and statistics that exist) as
// "State hash: %016llx (network)". Called once at mission end, before the managers go.
uint64_t aiStateHash_LogFinal();
