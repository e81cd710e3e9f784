#pragma once
// The game's object database: the type registry and object tree, the three database files of
// the game data ("/system", "/volatile", "/global") and the string tables.

// Creates the registry and the object manager, loads the database files from the mounted data
// and the system string table, and logs what was loaded. False when a file did not load.
bool coDatabase_Startup();
// Deletes the string tables and every loaded object; the type registry stays for the process.
void coDatabase_Shutdown();
