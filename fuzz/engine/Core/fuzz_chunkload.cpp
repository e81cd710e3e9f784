// Feeds each input to the chunk loader as one chunk of a big file: the first 16 bytes give the
// sizes and first-piece sizes of its two sub-chunks (sizes cut to 1 MiB), the rest are the
// chunk's bytes (the layout of "twpack dump --stored"). The request must end (done or failed)
// and the reader must stay inside its buffers; decompression runs as jobs. The file system stays
// started across inputs and the loader is reset after each.

#include "FZ_Support.h"
#include "FileIO/FI_Async.h"
#include "FileIO/FI_FileSystem.h"
#include "FileIO/FI_TableOfContents.h"
#include "Job/JOB_Manager.h"
#include "SY_Thread.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string s_directory;
const char* const k_chunk = "fuzz.chunk";

template <typename T>
void Put(std::vector<uint8_t>& out, const T& value)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof(value));
}

uint32_t Get32(const uint8_t* data, size_t size, size_t at)
{
    uint32_t value = 0;
    if (at + 4 <= size)
        std::memcpy(&value, data + at, 4);
    return value;
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    s_directory = fzMakeWorkDirectory("fuzz_chunkload", {"input.toc.w32", "input.big.w32"});
    fzStartEngine(s_directory, 1 << 16, 4, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t size0 = Get32(data, size, 0) % (1u << 20);
    const uint32_t piece0 = Get32(data, size, 4);
    const uint32_t size1 = Get32(data, size, 8) % (1u << 20);
    const uint32_t piece1 = Get32(data, size, 12);
    const size_t bodyStart = size < 16 ? size : 16;

    // The big file: its header, then the chunk at offset 16.
    std::vector<uint8_t> big;
    Put(big, fiBigFileHeader{fiBigIdent, 0, 0});
    big.resize(16, 0);
    big.insert(big.end(), data + bodyStart, data + size);
    fzWriteFile(s_directory + "input.big.w32", big.data(), big.size());

    std::vector<uint8_t> toc;
    Put(toc, fiTableOfContents{fiTocIdent | (1u << 24), 1, 1, 0});
    Put(toc, fiTocEntry{fiNormaliseName(0, k_chunk), 1, 0, size0, piece0, size1, piece1});
    toc.push_back(5);
    toc.insert(toc.end(), {'i', 'n', 'p', 'u', 't', 0});
    fzWriteFile(s_directory + "input.toc.w32", toc.data(), toc.size());

    // A failed request answers only once its jobs have run: the destinations may go after that.
    // The destinations end where their buffers end, so that a write past them is caught; the
    // buffers are made once (a fresh megabyte per input would cost more than the input).
    static std::vector<uint8_t> s_main(1u << 20);
    static std::vector<uint8_t> s_video(1u << 20);
    uint8_t* const main = s_main.data() + s_main.size() - size0;
    uint8_t* const video = s_video.data() + s_video.size() - size1;
    if (fiAsync_LoadTableOfContents("input") && fiAsync_OpenBigFiles("input"))
    {
        const uint32_t id = fiAsync_RequestChunk(k_chunk, main, video, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (uint32_t step = 0; id != 0 && fiAsync_GetRequestStatus(id) == 0; ++step)
        {
            if (std::chrono::steady_clock::now() > deadline)
                std::abort();   // a request that never ends
            fiSystem_Update();
            // Most requests end within microseconds: yield before sleeping.
            if (step < 20000)
                syThread_Yield();
            else
                syThread_Sleep(1);
        }
    }
    fiAsync_Reset();
    return 0;
}
