#pragma once
// What the rest of the game asks of networked play before it exists: whether a network game is
// in progress (the game state's flag; none without a game state) and the "AutomatedTesting"
// switch of the network globals record "/global/network/globals".

bool aiNetwork_IsNetworkGame();
// The record's "AutomatedTesting" attribute; false without the record or the attribute.
bool aiNetworkGlobals_IsAutomatedTesting();
