#include "PM_GL.h"

#include <cstring>

#include "Tracing/CR_Log.h"

pmGLFunctions pmGL;

namespace
{
bool s_loaded = false;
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
    pmGL = table;
    s_loaded = true;
    return true;
}

void pmGL_Clear()
{
    std::memset(&pmGL, 0, sizeof(pmGL));
    s_loaded = false;
}

bool pmGL_IsAvailable()
{
    return s_loaded;
}
