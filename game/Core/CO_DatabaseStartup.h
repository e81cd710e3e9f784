#pragma once
// The game's object database: the type registry and object tree, the three database files of
// the game data ("/system", "/volatile", "/global") and the string tables.

#include <cstdint>

class dbFolder;

// Gives the type registry its object manager and loads "startup/database/system.db.w32" into
// "/system" (in the pool of that index, -1 for the current one). False when it did not load.
bool coDatabase_LoadSystem(int32_t memoryPool);
// Loads "gdata/database/volatile.db.w32" and "gdata/database/global.db.w32" into "/volatile" and
// "/global"; false when either is missing or does not load (the other may then be loaded).
bool coDatabase_LoadCore(int32_t memoryPool);
// Finds (or makes) "global/stringtables", creates the string-table manager over it and adds the
// start-up WAD's system table.
void coGame_CreateStringTableManager(dbFolder* root);

// All of the above in the current pool, with the results logged. False when a file did not load.
bool coDatabase_Startup();
// Deletes the string tables and every loaded object; the type registry stays for the process.
void coDatabase_Shutdown();
