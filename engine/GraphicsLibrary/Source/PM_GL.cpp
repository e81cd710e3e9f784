#include "PM_GL.h"

#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "Memory/MEM_PoolTable.h"
#include "PM_Profile.h"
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
// The flush list's wrappers: the call is recorded, then made.
template <auto Member, pmFlushKind Kind>
struct Traced;

template <typename Ret, typename... Args, Ret (*pmGLFunctions::*Member)(Args...), pmFlushKind Kind>
struct Traced<Member, Kind>
{
    static Ret Call(Args... args)
    {
        pmFlushTrace_Record(Kind);
        return Wrap<Ret (*)(Args...), Member>::Call(args...);
    }
};

template <auto Member>
struct TracedDraw;

template <typename Ret, typename... Args, Ret (*pmGLFunctions::*Member)(Args...)>
struct TracedDraw<Member>
{
    static Ret Call(Args... args)
    {
        pmFlushTrace_CountDraw();
        return Wrap<Ret (*)(Args...), Member>::Call(args...);
    }
};

uint32_t s_deletions = 0;

// Deleted textures and render buffers are counted: a framebuffer that kept a name may now hold
// another object's.
void CountedDeleteTextures(GLsizei count, const GLuint* names)
{
    ++s_deletions;
    Wrap<decltype(pmGLFunctions::DeleteTextures), &pmGLFunctions::DeleteTextures>::Call(count, names);
}

void CountedDeleteRenderbuffers(GLsizei count, const GLuint* names)
{
    ++s_deletions;
    Wrap<decltype(pmGLFunctions::DeleteRenderbuffers), &pmGLFunctions::DeleteRenderbuffers>::Call(count, names);
}

void TracedBindFramebuffer(GLenum target, GLuint framebuffer)
{
    pmFlushTrace_Record(pmFlush_Bind, framebuffer, target);
    Wrap<decltype(pmGLFunctions::BindFramebuffer), &pmGLFunctions::BindFramebuffer>::Call(target, framebuffer);
}

void TracedFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    pmFlushTrace_Record(pmFlush_Attach, texture, target);
    Wrap<decltype(pmGLFunctions::FramebufferTexture2D), &pmGLFunctions::FramebufferTexture2D>::Call(
        target, attachment, textarget, texture, level);
}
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
    s_loaded = true;
    // Fills the table the callers use: the wrappers, traced when the flush list is on.
    pmGL_SetTraced(pmFlushTrace_IsEnabled());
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

void pmGL_SetTraced(bool traced)
{
    if (!s_loaded)
        return;
#define PM_GL_WRAP(ret, fn, params) pmGL.fn = &Wrap<decltype(pmGLFunctions::fn), &pmGLFunctions::fn>::Call;
    PM_GL_FUNCTIONS(PM_GL_WRAP)
#undef PM_GL_WRAP
    pmGL.DeleteTextures = &CountedDeleteTextures;
    pmGL.DeleteRenderbuffers = &CountedDeleteRenderbuffers;
    if (!traced)
        return;
    pmGL.BindFramebuffer = &TracedBindFramebuffer;
    pmGL.FramebufferTexture2D = &TracedFramebufferTexture2D;
    pmGL.Clear = &Traced<&pmGLFunctions::Clear, pmFlush_Clear>::Call;
    pmGL.BlitFramebuffer = &Traced<&pmGLFunctions::BlitFramebuffer, pmFlush_Blit>::Call;
    pmGL.ReadPixels = &Traced<&pmGLFunctions::ReadPixels, pmFlush_ReadBack>::Call;
    pmGL.GetTexImage = &Traced<&pmGLFunctions::GetTexImage, pmFlush_ReadBack>::Call;
    pmGL.GetQueryObjectuiv = &Traced<&pmGLFunctions::GetQueryObjectuiv, pmFlush_ReadBack>::Call;
    pmGL.Finish = &Traced<&pmGLFunctions::Finish, pmFlush_Finish>::Call;
    pmGL.Flush = &Traced<&pmGLFunctions::Flush, pmFlush_Finish>::Call;
    pmGL.TexImage2D = &Traced<&pmGLFunctions::TexImage2D, pmFlush_TexUpload>::Call;
    pmGL.TexImage3D = &Traced<&pmGLFunctions::TexImage3D, pmFlush_TexUpload>::Call;
    pmGL.TexSubImage2D = &Traced<&pmGLFunctions::TexSubImage2D, pmFlush_TexUpload>::Call;
    pmGL.CompressedTexImage2D = &Traced<&pmGLFunctions::CompressedTexImage2D, pmFlush_TexUpload>::Call;
    pmGL.CompressedTexImage3D = &Traced<&pmGLFunctions::CompressedTexImage3D, pmFlush_TexUpload>::Call;
    pmGL.CompressedTexSubImage2D = &Traced<&pmGLFunctions::CompressedTexSubImage2D, pmFlush_TexUpload>::Call;
    pmGL.GenerateMipmap = &Traced<&pmGLFunctions::GenerateMipmap, pmFlush_TexUpload>::Call;
    pmGL.BufferData = &Traced<&pmGLFunctions::BufferData, pmFlush_BufferUpload>::Call;
    pmGL.BufferSubData = &Traced<&pmGLFunctions::BufferSubData, pmFlush_BufferUpload>::Call;
    pmGL.MapBufferRange = &Traced<&pmGLFunctions::MapBufferRange, pmFlush_BufferUpload>::Call;
    pmGL.DrawArrays = &TracedDraw<&pmGLFunctions::DrawArrays>::Call;
    pmGL.DrawElementsBaseVertex = &TracedDraw<&pmGLFunctions::DrawElementsBaseVertex>::Call;
    pmGL.DrawRangeElementsBaseVertex = &TracedDraw<&pmGLFunctions::DrawRangeElementsBaseVertex>::Call;
    pmGL.DrawArraysInstanced = &TracedDraw<&pmGLFunctions::DrawArraysInstanced>::Call;
    pmGL.DrawElementsInstancedBaseVertex = &TracedDraw<&pmGLFunctions::DrawElementsInstancedBaseVertex>::Call;
}

uint32_t pmGL_GetDeletionCount()
{
    return s_deletions;
}
