#pragma once
// What the rest of the game asks of networked play before it exists: whether a network game is
// in progress (never, until networked play sets it) and the "AutomatedTesting" switch of the
// network globals record "/global/network/globals".

bool aiNetwork_IsNetworkGame();
void aiNetwork_SetNetworkGame(bool inProgress);
// The record's "AutomatedTesting" attribute; false without the record or the attribute.
bool aiNetworkGlobals_IsAutomatedTesting();
