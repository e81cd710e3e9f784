#pragma once
// The standard game's per-port signal managers: this game has one port, so the set is an array
// of one signal manager, built from a signal set.

class ctlInputSignals;
class ctlSignalManager;

// A new array of one signal-manager pointer holding a manager built from the set.
ctlSignalManager** sgPortSignalManagers_Create(const ctlInputSignals& signals);
// Deletes the managers of the array; the caller frees the array (delete[]).
void sgPortSignalManagers_Destroy(ctlSignalManager** managers);
