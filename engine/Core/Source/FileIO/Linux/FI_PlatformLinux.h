#pragma once
// Native file operations on POSIX.

struct fiPlatformOps;

// The native table of platform operations.
const fiPlatformOps* fiPlatform_GetNativeOps();

bool fiPlatform_DeleteFile(const char* path);
bool fiPlatform_IsDirectory(const char* path);
// Creates one directory. Returns 0 on success (or when it exists), else the errno value.
int fiPlatform_CreateDirectory(const char* path);
