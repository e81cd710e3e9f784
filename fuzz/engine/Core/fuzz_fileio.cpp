// Feeds each input to the WAD reader (from memory and from disc), the table-of-contents reader
// and the big-file header reader, then reads everything they accepted. The file system stays
// started across inputs; the loader is reset after each.

#include "FZ_Support.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_MemoryFile.h"
#include "FileIO/FI_TableOfContents.h"
#include "FileIO/FI_Wad.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const int32_t k_tocBytes = 1 << 20;
std::string s_directory;

// Opens the names the seed WADs use and reads each file in uneven pieces.
void ReadWadFiles()
{
    static const char* const names[] = {"f0", "f1", "f2", "f3", "startup/boot.txt", "startup/settings.xml",
                                        "startup/stringtables/system.csv"};
    std::vector<uint8_t> buffer(70000);
    for (const char* name : names)
    {
        fiHandle* handle = fiOpen(name, fiOpen_Existing, fiKind_Read);
        if (handle == nullptr)
            continue;
        size_t piece = 1;
        while (fiRead(handle, buffer.data(), piece) == piece)
            piece = piece * 3 % 65521 + 1;
        fiSeek(handle, 0, 0);
        fiRead(handle, buffer.data(), buffer.size());
        fiClose(handle);
    }
    const fiWadEntry* entries = fiWad_GetEntries();
    for (uint32_t i = 0; i < fiWad_GetEntryCount(); ++i)
    {
        if (fiSearchKey(entries, fiWad_GetEntryCount(), sizeof(fiWadEntry), entries[i].m_key) != static_cast<int32_t>(i))
            std::abort();
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_directory = fzMakeWorkDirectory("fuzz_fileio", {"disc.wad.w32", "input.toc.w32", "input.big.w32"});
    fzStartEngine(s_directory, k_tocBytes, 4, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{

    // The WAD from memory: every file inside is served from the input's bytes.
    std::vector<uint8_t> memory(data, data + size);
    fiMemoryFile_Register("memory.wad.w32", memory.data(), static_cast<uint32_t>(memory.size()));
    if (fiOpenWad("memory", false) > 0)
        ReadWadFiles();
    fiCloseWad();
    fiMemoryFile_Unregister("memory.wad.w32");

    // The same bytes as a WAD, a table of contents and a big file on disc.
    fzWriteFile(s_directory + "disc.wad.w32", data, size);
    if (fiOpenWad("disc", false) > 0)
        ReadWadFiles();
    fiCloseWad();

    if (size <= fiTocHeaderSize + static_cast<size_t>(k_tocBytes))
    {
        fzWriteFile(s_directory + "input.toc.w32", data, size);
        if (fiAsync_LoadTableOfContents("input"))
        {
            for (uint32_t i = 0; i < fiAsync_GetTocBigFileCount(); ++i)
            {
                uint32_t length = 0;
                const char* name = fiAsync_GetTocBigFileName(i, &length);
                volatile char sink = 0;
                for (uint32_t c = 0; c < length; ++c)
                    sink = static_cast<char>(sink ^ name[c]);
            }
            fiAsync_FindChunk("wads/startup.wad.w32.chunk");
            fiAsync_FindChunk("scripts/demo.lua");
        }
    }
    fzWriteFile(s_directory + "input.big.w32", data, size);
    fiAsync_OpenBigFiles("input");

    fiAsync_Reset();
    return 0;
}
