#pragma once
// The file system of a drawing benchmark: loose chunk files under a data root, and the path slots
// textures and models load through.

#include "FileIO/FI_FileSystem.h"
#include "SF_FilenameArchive.h"

inline void benchLooseFiles_Start(const char* dataRoot)
{
    fiStartupOptions options;
    fiStartupOptions_SetDefaults(&options);
    options.m_chunkSource = fiChunkSource_LooseFiles;
    options.m_maxAsyncRequests = 127;
    fiSystem_Startup(&options);
    fiSetRootPath(dataRoot);
    sfFileManager_InitFilenameArchive(32, 8);
}
