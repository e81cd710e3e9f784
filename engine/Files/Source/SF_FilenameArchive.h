// The filename archive: tables of directory paths and extensions, so that file
// names can be kept as small slot numbers, and 32 buffers of composed names.
#pragma once

#include <cstdint>

void sfFileManager_InitFilenameArchive(int32_t pathCount, int32_t extensionCount);
void sfFileManager_FreeFilenameArchive();
void sfFileManager_EnableFilenameArchive(bool enable);
bool sfFileManager_IsFilenameArchiveEnabled();

// Adds (or counts one more use of) a text; slot -1 only searches. Returns the
// slot holding it, or -1.
int32_t sfFileManager_AddPath(int32_t slot, const char* text);
int32_t sfFileManager_AddExtension(int32_t slot, const char* text);
void sfFileManager_ReleasePath(int32_t slot);
void sfFileManager_ReleaseExtension(int32_t slot);
int32_t sfFileManager_FindFreePathSlot();
int32_t sfFileManager_FindFreeExtensionSlot();
const char* sfFileManager_GetPath(int32_t slot);
const char* sfFileManager_GetExtension(int32_t slot);
int32_t sfFileManager_GetPathUseCount(int32_t slot);
void sfFileManager_AddRefPath(int32_t slot);
void sfFileManager_ReleasePathSlot(int32_t slot);

// Composed names: buffer indices, -1 on failure.
int32_t sfFileManager_ComposeName(int32_t pathSlot, const char* name, int32_t extensionSlot);
int32_t sfFileManager_ComposeText(const char* text);
const char* sfFileManager_GetComposedName(int32_t index);
void sfFileManager_FreeComposedName(int32_t index);
void sfFileManager_GetComposedSlots(int32_t index, int32_t* pathSlot, int32_t* extensionSlot);
bool sfFileManager_CompareComposedNames(int32_t a, int32_t b);
int32_t sfFileManager_CountComposedNames();
