#pragma once
// Mounting the game data.
//
// The data root is the value of the option "dataroot" when given, otherwise the folder "data"
// beside the executable (the build puts the demo data tree there). Every engine path is taken
// relative to it: the table of contents "final/chunks" (or "chunks/chunks" for loose chunk
// files) and its big files. The start-up WAD "wads/startup.wad.w32" is the chunk
// "wads/startup.wad.w32.chunk" of that table: it is loaded asynchronously (read by the
// "Uncached Async" thread, inflated by decompression jobs), registered as a memory file and
// opened from memory.

#include <cstddef>

// The longest data root the engine's paths can hold (with a separator and room for a name).
constexpr size_t coFileSystem_MaxDataRootLength = 200;

// Finds the data root (see above) and writes it to out. False when it is not a directory.
bool coFileSystem_FindDataRoot(char* out, size_t size);

// Starts the job manager when the game has not, fills the file-system options from the command
// line, starts the file system, loads the table of contents, opens its big files, caches the
// start-up WAD and opens it. False (with the reason logged) when the data cannot be mounted;
// everything started here is then shut down again.
bool coFileSystem_Startup();
// Makes the start-up WAD the current WAD again (after a WAD opened over it was closed).
bool coFileSystem_ReopenStartupWad();
void coFileSystem_Shutdown();

// Why the last coFileSystem_Startup failed, in one line; empty when it did not fail.
const char* coFileSystem_GetStartupError();

// Reads a few files of the start-up WAD and logs what it found. False when one is missing.
bool coFileSystem_ReadStartupFiles();

// Start-up, the reads above and shut-down, for the game main: 0 on success, 1 on failure.
int coFileSystem_RunStartupCheck();
