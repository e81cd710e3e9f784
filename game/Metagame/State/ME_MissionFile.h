#pragma once
// Files the mission load waits for: a chunk of the table of contents is fetched as a cached
// file; a file outside it (loose data) is read from the file system when opened.

#include <cstdint>

void meMissionFile_Request(const char* path);
// 0 pending, -1 failed (or missing), 1 available.
int32_t meMissionFile_GetStatus(const char* path);
// Whether a requested file is neither a chunk nor a file of the data.
bool meMissionFile_IsMissing(const char* path);
// Releases a cached file; nothing for a loose one or one never requested.
void meMissionFile_Release(const char* path);
