// tw_heapquarantine: an LD_PRELOAD library for the C library's heap. A freed block is not given
// back at once: its first bytes are filled with a pattern and it waits in a ring of recent frees.
// When it leaves the ring (or at the process's end) the pattern is checked, and a block written
// after its free is reported with its size, the bytes found and the stack that freed it.
//
// Settings (environment): TWQ_BLOCKS ring length (default 65536), TWQ_BYTES bytes held at most
// (default 256 MB), TWQ_FILL bytes filled per block (default 64), TWQ_DEPTH frames kept of each
// free's stack (default 10, 0 for none), TWQ_MAX largest block held (default 65536),
// TWQ_LOG a file to append reports to (default: standard error only), TWQ_KEEP=1 to keep the
// block's bytes as they were and compare them with a copy (a late unlock of a freed lock still sees
// its kind) instead of filling it, TWQ_BROADCAST_DELAY_US a sleep after every
// pthread_cond_broadcast (a fault injection: it widens the window between a waker's broadcast and
// its unlock, where a poller that frees the object races the waker), TWQ_FENCE_DELAY_US the same
// sleep only after the broadcast of a fence of the GL driver (llvmpipe, Mesa 22.3: a 112-byte block
// with its count of references at 0, its lock at 8, its condition at 48, its rank at 100 and its
// count of signals at 104) whose last signal this is.
#define _GNU_SOURCE
#include <errno.h>
#include <link.h>
#include <execinfo.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <dlfcn.h>
#include <stdint.h>
#include <time.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

enum
{
    kPattern = 0xA5,
    kMaxDepth = 16,
    kMaxKept = 64
};

typedef struct
{
    unsigned char* block;
    size_t filled;
    size_t usable;
    int depth;
    pid_t thread;
    void* stack[kMaxDepth];
    unsigned char kept[kMaxKept];
} hwEntry;

static hwEntry* g_ring;
static size_t g_ringLength = 65536;
static size_t g_head;
static size_t g_count;
static size_t g_heldBytes;
static size_t g_maxHeldBytes = 256u << 20;
static size_t g_fill = 64;
static size_t g_maxBlock = 65536;
static int g_depth = 10;
static int g_ready;
static int g_keep;
static long g_broadcastDelayUs;
static long g_fenceDelayUs;
static int (*g_broadcast)(pthread_cond_t*);
static int g_logFile = -1;
static unsigned long g_found;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static __thread int t_inside;
// The unwinder's own code: it frees while it holds the lock its stack walks take.
static uintptr_t g_unwinderStart;
static uintptr_t g_unwinderEnd;

static size_t hwSetting(const char* name, size_t fallback)
{
    const char* text = getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = NULL;
    const unsigned long long value = strtoull(text, &end, 0);
    return end && *end == '\0' ? (size_t)value : fallback;
}

static void hwWrite(const char* text, size_t length)
{
    ssize_t ignored = write(2, text, length);
    if (g_logFile >= 0)
        ignored = write(g_logFile, text, length);
    (void)ignored;
}

static unsigned char hwExpected(const hwEntry* entry, size_t at)
{
    return g_keep ? entry->kept[at] : (unsigned char)kPattern;
}

static void hwReport(const hwEntry* entry, const char* when)
{
    char line[1024];
    int length = snprintf(line, sizeof line,
                          "heap quarantine: pid %d: block %p (%zu usable) written after its free (%s); freed by "
                          "thread %d; first bytes:",
                          (int)getpid(), (void*)entry->block, entry->usable, when, (int)entry->thread);
    const size_t shown = entry->filled < 32 ? entry->filled : 32;
    for (size_t at = 0; at < shown && length < (int)sizeof line - 8; ++at)
        length += snprintf(line + length, sizeof line - (size_t)length, "%s%02x", at % 8 ? "" : " ",
                           entry->block[at]);
    length += snprintf(line + length, sizeof line - (size_t)length, "\nheap quarantine: changed bytes:");
    int changes = 0;
    for (size_t at = 0; at < entry->filled && length < (int)sizeof line - 16; ++at)
        if (entry->block[at] != hwExpected(entry, at) && changes++ < 24)
            length += snprintf(line + length, sizeof line - (size_t)length, " +%zu:%02x>%02x", at,
                               hwExpected(entry, at), entry->block[at]);
    length += snprintf(line + length, sizeof line - (size_t)length, "\nheap quarantine: the free's stack:\n");
    hwWrite(line, (size_t)length);
    backtrace_symbols_fd((void* const*)entry->stack, entry->depth, 2);
    if (g_logFile >= 0)
        backtrace_symbols_fd((void* const*)entry->stack, entry->depth, g_logFile);
}

static int hwIntact(const hwEntry* entry)
{
    for (size_t at = 0; at < entry->filled; ++at)
        if (entry->block[at] != hwExpected(entry, at))
            return 0;
    return 1;
}

// Takes the oldest block off the ring; the caller frees it outside the lock.
static void* hwEvictLocked(void)
{
    hwEntry* entry = &g_ring[(g_head + g_ringLength - g_count) % g_ringLength];
    --g_count;
    g_heldBytes -= entry->usable;
    if (!hwIntact(entry))
    {
        ++g_found;
        hwReport(entry, "at its release");
    }
    return entry->block;
}

static int hwFindUnwinder(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    (void)data;
    if (!info->dlpi_name || !strstr(info->dlpi_name, "libgcc_s"))
        return 0;
    for (int index = 0; index < info->dlpi_phnum; ++index)
    {
        const ElfW(Phdr)* header = &info->dlpi_phdr[index];
        if (header->p_type == PT_LOAD && (header->p_flags & PF_X))
        {
            g_unwinderStart = info->dlpi_addr + header->p_vaddr;
            g_unwinderEnd = g_unwinderStart + header->p_memsz;
        }
    }
    return 1;
}

__attribute__((constructor)) static void hwStart(void)
{
    t_inside = 1;
    g_ringLength = hwSetting("TWQ_BLOCKS", g_ringLength);
    g_maxHeldBytes = hwSetting("TWQ_BYTES", g_maxHeldBytes);
    g_fill = hwSetting("TWQ_FILL", g_fill);
    g_maxBlock = hwSetting("TWQ_MAX", g_maxBlock);
    g_depth = (int)hwSetting("TWQ_DEPTH", (size_t)g_depth);
    g_keep = hwSetting("TWQ_KEEP", 0) != 0;
    g_broadcastDelayUs = (long)hwSetting("TWQ_BROADCAST_DELAY_US", 0);
    g_fenceDelayUs = (long)hwSetting("TWQ_FENCE_DELAY_US", 0);
    g_broadcast = (int (*)(pthread_cond_t*))dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    if (g_keep && g_fill > kMaxKept)
        g_fill = kMaxKept;
    if (g_depth > kMaxDepth)
        g_depth = kMaxDepth;
    const char* log = getenv("TWQ_LOG");
    if (log && *log)
        g_logFile = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_ringLength == 0)
        return;
    // The ring is mapped, not taken from the heap it watches.
    void* ring = mmap(NULL, g_ringLength * sizeof(hwEntry), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (ring == MAP_FAILED)
        return;
    g_ring = (hwEntry*)ring;
    void* warm[2];
    backtrace(warm, 2); // loads the unwinder before any free needs it
    dl_iterate_phdr(hwFindUnwinder, NULL);
    g_ready = 1;
    t_inside = 0;
}

__attribute__((destructor)) static void hwStop(void)
{
    if (!g_ready)
        return;
    pthread_mutex_lock(&g_lock);
    for (size_t index = 0; index < g_count; ++index)
    {
        const hwEntry* entry = &g_ring[(g_head + g_ringLength - g_count + index) % g_ringLength];
        if (!hwIntact(entry))
        {
            ++g_found;
            hwReport(entry, "at the process's end");
        }
    }
    char line[160];
    const int length = snprintf(line, sizeof line, "heap quarantine: pid %d: %lu block(s) written after their free\n",
                                (int)getpid(), g_found);
    pthread_mutex_unlock(&g_lock);
    if (g_logFile >= 0 || g_found)
        hwWrite(line, (size_t)length);
}

void free(void* block)
{
    if (!block)
        return;
    const size_t usable = malloc_usable_size(block);
    if (!g_ready || t_inside || usable > g_maxBlock)
    {
        __libc_free(block);
        return;
    }
    t_inside = 1;
    hwEntry entry;
    entry.block = (unsigned char*)block;
    entry.usable = usable;
    entry.filled = usable < g_fill ? usable : g_fill;
    entry.thread = gettid();
    const uintptr_t caller = (uintptr_t)__builtin_return_address(0);
    const int fromUnwinder = caller >= g_unwinderStart && caller < g_unwinderEnd;
    entry.depth = g_depth > 0 && !fromUnwinder ? backtrace(entry.stack, g_depth) : 0;
    if (entry.depth == 0)
    {
        entry.stack[0] = (void*)caller;
        entry.depth = 1;
    }
    if (g_keep)
        memcpy(entry.kept, block, entry.filled);
    else
        memset(block, kPattern, entry.filled);
    void* released[4];
    int releasedCount = 0;
    pthread_mutex_lock(&g_lock);
    while (g_count > 0 && releasedCount < 4 && (g_count == g_ringLength || g_heldBytes + usable > g_maxHeldBytes))
        released[releasedCount++] = hwEvictLocked();
    if (g_count < g_ringLength)
    {
        g_ring[g_head] = entry;
        g_head = (g_head + 1) % g_ringLength;
        ++g_count;
        g_heldBytes += usable;
        block = NULL;
    }
    pthread_mutex_unlock(&g_lock);
    for (int index = 0; index < releasedCount; ++index)
        __libc_free(released[index]);
    if (block)
        __libc_free(block);
    t_inside = 0;
}

void cfree(void* block)
{
    free(block);
}

void* malloc(size_t size)
{
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size)
{
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size)
{
    if (!block)
        return __libc_malloc(size);
    if (size == 0)
    {
        free(block);
        return NULL;
    }
    const size_t usable = malloc_usable_size(block);
    if (size <= usable)
        return block;
    void* moved = __libc_malloc(size);
    if (!moved)
        return NULL;
    memcpy(moved, block, usable);
    free(block);
    return moved;
}

void* reallocarray(void* block, size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        errno = ENOMEM;
        return NULL;
    }
    return realloc(block, total);
}

void* memalign(size_t alignment, size_t size)
{
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size)
{
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(size_t size)
{
    return __libc_memalign((size_t)sysconf(_SC_PAGESIZE), size);
}

void* pvalloc(size_t size)
{
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    return __libc_memalign(page, (size + page - 1) & ~(page - 1));
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    if (!g_broadcast)
        g_broadcast = (int (*)(pthread_cond_t*))dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2");
    const int result = g_broadcast(condition);
    long delay = g_broadcastDelayUs;
    if (g_fenceDelayUs > 0)
    {
        // Reads the fence's fields around any condition (8 bytes past its end at most): a switch
        // for runs of the driver only.
        const unsigned char* fence = (const unsigned char*)condition - 48;
        uint32_t references, rank, signals;
        memcpy(&references, fence, 4);
        memcpy(&rank, fence + 100, 4);
        memcpy(&signals, fence + 104, 4);
        if (references >= 1 && rank >= 1 && signals == rank)
            delay = g_fenceDelayUs;
    }
    if (delay > 0)
    {
        const struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
        nanosleep(&pause, NULL);
    }
    return result;
}
