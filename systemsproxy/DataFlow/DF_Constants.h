#pragma once
// Dataflow constants: the values every job may read. IDs below the small limit are small
// constants (one 32-bit word each, sent to every job as one table); IDs from the small limit
// up to the overall maximum are large constants (whole stores registered under the ID and
// sent to a job only when it asks). Set and registered on the main thread between job runs.

#include <cstdint>

class dfStore;

// The game's limits.
constexpr uint32_t dfConstants_GameMaxID = 67;
constexpr uint32_t dfConstants_GameSmallLimit = 56;

void dfConstants_Initialise(uint32_t maxID, uint32_t smallLimit);
void dfConstants_Shutdown();
// Forgets every large registration and zeroes the small constants (stores are not deleted).
void dfConstants_Reset();
bool dfConstants_IsInitialised();

// Copies one word from value into the small slot (size at most 4, ID below the small limit).
void dfConstants_SetSmall(uint32_t id, const void* value, uint32_t size);
const uint32_t* dfConstants_GetSmallTable();
// Bytes of the small table as sent to jobs: overall maximum x 4.
uint32_t dfConstants_GetSmallSize();
// The small slot's address (no check).
uint32_t* dfConstants_GetSmall(uint32_t id);

// Records the store for a large ID (not owned); the first registration of an ID stays.
void dfConstants_RegisterLarge(uint32_t id, dfStore* store);
// Forgets a large ID's registration when it is that store: called before the store is freed,
// so that a later registration of the ID takes effect.
void dfConstants_UnregisterLarge(uint32_t id, const dfStore* store);
bool dfConstants_IsValid(uint32_t id);
// The small slot, or the registered store's data.
void* dfConstants_Get(uint32_t id);
// Bytes a job needs for a large constant.
uint32_t dfConstants_GetSize(uint32_t id);

// Typed helpers for small constants holding floats or integers.
float dfConstants_GetFloat(uint32_t id);
int32_t dfConstants_GetInt(uint32_t id);
void dfConstants_SetFloat(uint32_t id, float value);
void dfConstants_SetInt(uint32_t id, int32_t value);
