// System calls of the memory module: mappings, page size, the trace file and thread ends.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Memory/MEM_Internal.h"

void* mem_MapSystemMemory(size_t size)
{
    // MAP_NORESERVE asks for address space without reserving swap, and pages arrive zeroed when
    // first touched. mmap reports failure as MAP_FAILED, not null, so the return below translates
    // it for callers that test for null.
    void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return address == MAP_FAILED ? nullptr : address;
}

void mem_UnmapSystemMemory(void* address, size_t size)
{
    if (address != nullptr)
        munmap(address, size);
}

void mem_ZeroFill(void* address, size_t size)
{
    constexpr size_t kRemapThreshold = 1u << 20;
    char* start = static_cast<char*>(address);
    if (size >= kRemapThreshold)
    {
        // Only whole pages inside the range can be remapped. With 4096-byte pages, start 0x1010
        // and size 0x200000, first is 0x2000 and last is 0x201000, which leaves 0xFF0 bytes before
        // and 0x10 bytes after for memset. MAP_FIXED replaces whatever is mapped there, so the
        // range must be ordinary private read-write memory.
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
        const uintptr_t first = (uintptr_t(start) + page - 1) & ~(page - 1);
        const uintptr_t last = (uintptr_t(start) + size) & ~(page - 1);
        if (last > first)
        {
            // Fresh private zero pages: nothing is written, nothing committed until used.
            void* mapped = mmap(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
            if (mapped != MAP_FAILED)
            {
                memset(start, 0, first - uintptr_t(start));
                memset(reinterpret_cast<void*>(last), 0, uintptr_t(start) + size - last);
                return;
            }
        }
    }
    memset(start, 0, size);
}

size_t mem_SystemPageSize()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

int mem_CreateTraceFile(const char* name)
{
    return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void mem_WriteTraceFile(int file, const char* text, size_t length)
{
    // write may accept only part of the text, so the loop goes on from where it stopped. An
    // interrupted call is retried; other errors drop the rest silently.
    while (length > 0 && file >= 0)
    {
        const ssize_t written = write(file, text, length);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        length -= size_t(written);
    }
}

void mem_CloseTraceFile(int file)
{
    if (file >= 0)
        close(file);
}

bool mem_CallAtThreadEnd(void (*end)(void*), void* value)
{
    // One key serves the whole process, so the end function of the first successful call is the
    // one that runs. A later call on the same thread replaces its value, and a thread whose value
    // is null gets no call.
    static pthread_key_t s_key;
    static bool s_keyMade = false;
    if (!s_keyMade)
    {
        if (pthread_key_create(&s_key, end) != 0)
            return false;
        s_keyMade = true;
    }
    return pthread_setspecific(s_key, value) == 0;
}
