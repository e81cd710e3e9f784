#pragma once
// Once per game start, after the game database is loaded (never from disc data): the level
// environment records check themselves and a checked-in collision override is reported.

// Development set-ups only: neither retail runs nor runs from disc data ("forcecd").
bool dsDatabaseValidation_IsWanted();
// The four environment folders in order, then the collision settings' ForceDeathType.
void dsDatabaseValidation_Run();
// Every environment record of the folder checks its far clips; a missing folder is fatal.
void dsDatabaseValidation_ValidateEnvironmentFolder(const char* path);
