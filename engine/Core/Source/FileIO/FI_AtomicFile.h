#pragma once
// Whole-file replacement that a crash cannot tear: the bytes go to a temporary file in the same
// folder, which is synced and renamed over the target, and the folder is synced after. Writers
// of one folder exclude each other with an exclusive lock on the folder; a writer that finds it
// held fails at once. Temporaries a crashed writer left behind are removed by the next one.

#include <cstddef>

struct fiAtomicBlock
{
    const void* data;
    size_t length;
};

// Writes the blocks in order as the new contents of path (its folder must exist), with the given
// permission bits. 0 on success, else the errno of the step that failed; the old file is then
// untouched.
int fiFile_WriteAtomic(const char* path, const fiAtomicBlock* blocks, size_t count, unsigned mode = 0600);
