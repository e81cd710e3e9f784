#pragma once
// Directory trees on the platform.

// Creates every directory of path ("\" or "/" separated; directories that exist are passed over).
// False when path is empty or only a separator, or when a directory cannot be made.
bool fiCreateDirectoryTree(const char* path);
