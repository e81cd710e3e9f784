#include "PM_GL.h"

#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Memory/MEM_PoolTable.h"
#include "Tracing/CR_Log.h"

pmGLFunctions pmGL;

namespace
{
bool s_loaded = false;
// The driver's entry points; pmGL holds wrappers that call them.
pmGLFunctions s_driver;

// The driver keeps caches of its own (compiled state variants) past any game pool's life:
// what it allocates through the global operator new comes from pool 0.
struct DriverPool
{
    DriverPool() { mem_PushPool(0); }
    ~DriverPool() { mem_PopPool(); }
    DriverPool(const DriverPool&) = delete;
    DriverPool& operator=(const DriverPool&) = delete;
};

template <typename F, F pmGLFunctions::*Member>
struct Wrap;

template <typename Ret, typename... Args, Ret (*pmGLFunctions::*Member)(Args...)>
struct Wrap<Ret (*)(Args...), Member>
{
    static Ret Call(Args... args)
    {
        const DriverPool pool;
        return (s_driver.*Member)(args...);
    }
};
}  // namespace

namespace
{
uint32_t s_generation = 0;

// A software rasteriser frees tens of megabytes of binning memory at the end of each frame and
// takes them again in the next. Without padding glibc hands the heap top back to the kernel at
// each such free, and every frame pays for growing it again (brk, page faults, zeroed pages).
constexpr int k_glHeapTopPad = 64 << 20;

void GLKeepHeapTop()
{
#if defined(__GLIBC__)
    static const bool s_padded = mallopt(M_TOP_PAD, k_glHeapTopPad) == 1;
    (void)s_padded;
#endif
}
}  // namespace

int32_t pmGL_GetHeapTopPad()
{
#if defined(__GLIBC__)
    return k_glHeapTopPad;
#else
    return 0;
#endif
}

bool pmGL_Load(pmGLLoader loader)
{
    pmGLFunctions table;
    std::memset(&table, 0, sizeof(table));
    char name[64];
#define PM_GL_LOAD(ret, fn, params)                                                                               \
    std::snprintf(name, sizeof(name), "gl%s", #fn);                                                               \
    table.fn = reinterpret_cast<ret(*) params>(loader(name));                                                     \
    if (table.fn == nullptr)                                                                                      \
    {                                                                                                             \
        crLog_Error("pmGL_Load - the GL entry point %s is missing\n", name);                                      \
        return false;                                                                                             \
    }
    PM_GL_FUNCTIONS(PM_GL_LOAD)
#undef PM_GL_LOAD
    s_driver = table;
    GLKeepHeapTop();
#define PM_GL_WRAP(ret, fn, params) pmGL.fn = &Wrap<decltype(pmGLFunctions::fn), &pmGLFunctions::fn>::Call;
    PM_GL_FUNCTIONS(PM_GL_WRAP)
#undef PM_GL_WRAP
    s_loaded = true;
    ++s_generation;
    return true;
}

uint32_t pmGL_GetContextGeneration()
{
    return s_generation;
}

void pmGL_Clear()
{
    std::memset(&pmGL, 0, sizeof(pmGL));
    std::memset(&s_driver, 0, sizeof(s_driver));
    s_loaded = false;
}

bool pmGL_IsAvailable()
{
    return s_loaded;
}
