#include "PM_Viewport.h"

#include <vector>

#include "PM_GL.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"

struct pmViewport
{
    float clearColour[4];
    maProjection projection;
    maMatrix4x4 projectionMatrix;
    maMatrix4x4 cameraMatrix;
};

namespace
{
std::vector<pmViewport*> s_live;
std::vector<pmViewport*> s_stack;
std::vector<maMatrix4x4> s_matrices;
int32_t s_matrixDepthLimit = 0;
}  // namespace

pmViewport* pmViewport_Create()
{
    pmViewport* viewport = new pmViewport();
    if (viewport == nullptr)
        return nullptr;
    viewport->clearColour[0] = viewport->clearColour[1] = viewport->clearColour[2] = 0.0f;
    viewport->clearColour[3] = 1.0f;
    const maFieldOfView fov = {1.5707964f, 1.0f, 1.0f, 10000.0f};
    maProjection projection;
    projection.kind = maProjectionKind_Perspective;
    maProjection_FromFieldOfView(&projection, fov);
    pmViewport_SetProjection(viewport, projection);
    viewport->cameraMatrix = maMatrix4x4_Identity;
    s_live.push_back(viewport);
    return viewport;
}

void pmViewport_Destroy(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    std::erase(s_live, viewport);
    std::erase(s_stack, viewport);
    delete viewport;
    // With the last viewport the tables give their storage back to the pools it came from.
    if (s_live.empty())
    {
        std::vector<pmViewport*>().swap(s_live);
        std::vector<pmViewport*>().swap(s_stack);
    }
}

void pmViewport_BeginRender(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil)
{
    if (viewport == nullptr)
        return;
    s_stack.push_back(viewport);
    if (!pmGL_IsAvailable())
        return;
    pmRenderControl_BindBackBuffer();
    pmGL.Viewport(0, 0, GLsizei(pmViewport_GetTargetWidth(viewport)), GLsizei(pmViewport_GetTargetHeight(viewport)));
    GLbitfield mask = 0;
    if ((clearFlags & (pmClear_All | pmClear_Colour)) != 0)
        mask |= PM_GL_COLOR_BUFFER_BIT;
    if ((clearFlags & (pmClear_All | pmClear_Depth)) != 0)
        mask |= PM_GL_DEPTH_BUFFER_BIT;
    if ((clearFlags & (pmClear_All | pmClear_Stencil)) != 0)
        mask |= PM_GL_STENCIL_BUFFER_BIT;
    if (mask != 0)
    {
        const float* c = viewport->clearColour;
        pmGL.ClearColor(c[0], c[1], c[2], c[3]);
        pmGL.ClearDepthf(clearDepth);
        pmGL.ClearStencil(GLint(clearStencil));
        pmGL.Clear(mask);
    }
}

void pmViewport_EndRender(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    if (s_stack.empty() || s_stack.back() != viewport)
    {
        crLog_Warning("pmViewport_EndRender - the viewport %p is not being rendered\n", static_cast<void*>(viewport));
        return;
    }
    s_stack.pop_back();
}

void pmViewport_SetClearColor(pmViewport* viewport, float red, float green, float blue, float alpha)
{
    if (viewport == nullptr)
        return;
    viewport->clearColour[0] = red;
    viewport->clearColour[1] = green;
    viewport->clearColour[2] = blue;
    viewport->clearColour[3] = alpha;
}

const float* pmViewport_GetClearColor(const pmViewport* viewport)
{
    return viewport->clearColour;
}

pmViewportRect pmViewport_GetViewportRect(const pmViewport* viewport)
{
    return pmViewportRect{0, 0, int32_t(pmViewport_GetTargetWidth(viewport)),
                          int32_t(pmViewport_GetTargetHeight(viewport)), 0.0f, 1.0f};
}

uint32_t pmViewport_GetTargetWidth(const pmViewport*)
{
    return pmRenderControl_GetViewportWidth();
}

uint32_t pmViewport_GetTargetHeight(const pmViewport*)
{
    return pmRenderControl_GetViewportHeight();
}

const maMatrix4x4& pmViewport_GetProjectionMatrix(const pmViewport* viewport)
{
    return viewport->projectionMatrix;
}

const maProjection& pmViewport_GetProjectionParams(const pmViewport* viewport)
{
    return viewport->projection;
}

void pmViewport_SetProjection(pmViewport* viewport, const maProjection& projection)
{
    viewport->projection = projection;
    maProjection_ToMatrix(&viewport->projectionMatrix, projection);
    // Camera matrices are right-handed (x left of the view): mirror view x onto the screen.
    for (float& value : viewport->projectionMatrix.m[0])
        value = -value;
}

const maMatrix4x4& pmViewport_GetCameraMatrix(const pmViewport* viewport)
{
    return viewport->cameraMatrix;
}

void pmViewport_SetCameraMatrix(pmViewport* viewport, const maMatrix4x4& cameraMatrix)
{
    viewport->cameraMatrix = cameraMatrix;
}

pmViewport* pmViewportStack_GetTop()
{
    return s_stack.empty() ? nullptr : s_stack.back();
}

int32_t pmViewportStack_GetDepth()
{
    return int32_t(s_stack.size());
}

// ---------------------------------------------------------------------------
// Model matrix stack

void pmMatrixStack_Startup(int32_t depth)
{
    s_matrices.clear();
    s_matrices.reserve(size_t(depth > 0 ? depth : 0));
    s_matrixDepthLimit = depth;
}

void pmMatrixStack_Shutdown()
{
    s_matrices.clear();
    s_matrices.shrink_to_fit();
    s_matrixDepthLimit = 0;
}

void pmMatrixStack_PushIdentity()
{
    if (int32_t(s_matrices.size()) >= s_matrixDepthLimit)
    {
        crLog_Error("pmMatrixStack_PushIdentity - the matrix stack is full (%d)\n", s_matrixDepthLimit);
        return;
    }
    s_matrices.push_back(maMatrix4x4_Identity);
}

void pmMatrixStack_PushPostMultiplyMatrix(const maMatrix4x4& m)
{
    if (int32_t(s_matrices.size()) >= s_matrixDepthLimit)
    {
        crLog_Error("pmMatrixStack_PushPostMultiplyMatrix - the matrix stack is full (%d)\n", s_matrixDepthLimit);
        return;
    }
    maMatrix4x4 product;
    maMatrix4x4_Multiply(&product, m, pmMatrixStack_GetTop());
    s_matrices.push_back(product);
}

void pmMatrixStack_PopMatrix()
{
    if (s_matrices.empty())
    {
        crLog_Warning("pmMatrixStack_PopMatrix - the matrix stack is empty; the pop is ignored\n");
        return;
    }
    s_matrices.pop_back();
}

const maMatrix4x4& pmMatrixStack_GetTop()
{
    return s_matrices.empty() ? maMatrix4x4_Identity : s_matrices.back();
}

int32_t pmMatrixStack_GetDepth()
{
    return int32_t(s_matrices.size());
}

maMatrix4x4* pmTransform_GetWorldToProjection(maMatrix4x4* out, int32_t)
{
    const pmViewport* viewport = pmViewportStack_GetTop();
    if (viewport == nullptr && !s_live.empty())
        viewport = s_live.back();
    if (viewport == nullptr)
    {
        *out = maMatrix4x4_Identity;
        return out;
    }
    maMatrix4x4 view;
    maMatrix4x4_InverseOf(&view, viewport->cameraMatrix);
    maMatrix4x4_Multiply(out, viewport->projectionMatrix, view);
    return out;
}
