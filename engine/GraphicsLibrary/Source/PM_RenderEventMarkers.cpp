/*
 * Opens and closes named debug groups, counting the open ones in m_open, so a group begun while
 * enabled is still closed after markers are switched off.
 */
#include "PM_RenderEventMarkers.h"

#include "PM_GL.h"

namespace
{
// GL_DEBUG_SOURCE_APPLICATION.
constexpr GLenum kRemDebugSourceApplication = 0x824A;
} // namespace

void pmRenderEventMarkers::Begin(const char* name)
{
    if (m_enabled == 0 || !pmGL_IsAvailable() || name == nullptr)
        return;
    pmGL.PushDebugGroup(kRemDebugSourceApplication, 0, -1, name);
    ++m_open;
}

void pmRenderEventMarkers::End()
{
    if (m_open == 0)
        return;
    --m_open;
    if (pmGL_IsAvailable())
        pmGL.PopDebugGroup();
}
