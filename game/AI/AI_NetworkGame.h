#pragma once
// What the rest of the game asks of networked play before it exists: whether a network game is
// in progress (the game state's flag; none without a game state) and the "AutomatedTesting"
// switch of the network globals record "/global/network/globals".

#include <cstdint>

bool aiNetwork_IsNetworkGame();
// The record's "AutomatedTesting" attribute; false without the record or the attribute.
bool aiNetworkGlobals_IsAutomatedTesting();

// Network records of entities: an entity that has one whose authority bit is set is simulated
// by another peer; the record's timestamp is the network time it was last refreshed. Entities
// without a record are simulated here. Least form: the records are kept by entity id until
// networked play keeps them with the entity's network objects.
void aiNetwork_SetRecord(int32_t entityId, bool authority, float timestamp);
void aiNetwork_ClearRecords();
// A record with its authority bit set.
bool aiNetwork_IsRemote(int32_t entityId);
// No record, or its authority bit clear.
bool aiNetwork_IsSimulatedLocally(int32_t entityId);
// Network time now minus the record's timestamp; -1 without a record or without the bit.
float aiNetwork_GetRecordAge(int32_t entityId);
// The synchronised network time in seconds (it runs outside network games too).
float aiNetwork_GetNetworkTime();
void aiNetwork_SetNetworkTime(float seconds);
// The network controller's threshold time (0 without a controller).
float aiNetwork_GetThresholdTime();
