#pragma once
// Native file operations on POSIX.

#include <cstddef>

struct fiPlatformOps;

// The native table of platform operations.
const fiPlatformOps* fiPlatform_GetNativeOps();

bool fiPlatform_DeleteFile(const char* path);
bool fiPlatform_IsDirectory(const char* path);
// The running executable's path, terminated; its length, or -1 when the system cannot tell.
long fiPlatform_GetExecutablePath(char* path, size_t size);
// Creates one directory. Returns 0 on success (or when it exists), else the errno value.
int fiPlatform_CreateDirectory(const char* path);
