/*
 * Keeps the camera, projection and visibility volume of viewports, and two stacks from which
 * world, view and projection transforms are derived. pmViewport_BeginRender pushes a viewport,
 * directs rendering to its own target or to the back buffer and clears it; pmViewport_EndRender
 * must follow for the same viewport while it is on top. The matrix stack supplies local-to-world
 * matrices, each level with a version number. The transform getters compare these versions and the
 * top viewport's change ids with the ids stored in their caches, and recompute a matrix when they
 * differ. The stacks, counters and caches are file-wide state without locking.
 */
#include "PM_Viewport.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_Target.h"
#include "Tracing/CR_Log.h"

// The camera and view matrices are a pair: pmViewport_SetCameraMatrix stores the first and derives
// the second as its inverse. The visibility volume is derived from the view and projection
// matrices on demand.
struct pmViewport
{
    maMatrix4x4 cameraMatrix;
    maMatrix4x4 viewMatrix;
    maMatrix4x4 projectionMatrix;
    // Scratch result of pmViewport_GetInverseProjectionMatrix, refilled on each call there; other
    // code should not expect it to match projectionMatrix.
    maMatrix4x4 inverseProjectionMatrix;
    float clearColour[4];
    // Changes counted since the last push of this viewport. They are added to the stack-wide
    // counters to form change ids, so on their own they do not tell two viewports apart.
    int32_t cameraChangeCount;
    int32_t projectionChangeCount;
    maProjection projection;
    pmVisibilityVolume volume;
    pmTarget* target;  // off-screen viewports own theirs; null: the default target
    // A rectangle set on a default-target viewport (pmViewport_SetViewportRect) in place of the
    // default target's.
    bool hasRect;
    // Meaningful while hasRect is true; otherwise the default target's rectangle is reported.
    pmViewportRect rect;
};

namespace
{
// Viewport stack.
pmViewport* s_stack[pmViewportStack_Capacity];
// Index of the viewport being rendered, -1 when the stack is empty.
int32_t s_stackTop = -1;
// Bases for the view and projection change ids. Push and pop raise them by the outgoing viewport's
// change count plus one, so an id does not come back when the top changes.
int32_t s_viewCounter = 1;
int32_t s_projectionCounter = 1;

// Matrix stack.
int32_t s_matrixStartups = 0;
// Number of allocated levels, including the identity at level 0.
int32_t s_matrixDepth = 0;
maMatrix4x4* s_matrices = nullptr;
uint32_t* s_versions = nullptr;
// Index of the current level. It is 0 after startup, when just the identity is there, and -1 while
// there is no storage.
int32_t s_matrixTop = -1;
// Last version handed out; PushLevel increments it before use, so the first push after startup
// gets 2 and the base level keeps 1.
uint32_t s_versionCounter = 1;

// Transform caches.
enum Transform
{
    LocalToWorld,
    WorldToView,
    ViewToProjection,
    LocalToView,
    WorldToProjection,
    LocalToProjection,
    TransformCount
};

// One cached transform in three forms. A change of inputs marks all three stale, but a form is
// computed when it is first asked for, so an unused inverse or transpose costs nothing.
struct TransformCache
{
    // Ids of the inputs at the last update, in the order matrix stack, view, projection. An input
    // the transform does not depend on stays 0.
    uint32_t ids[3];
    // Counts input changes noticed by Update, not changes made: two camera moves between two
    // queries raise it by one.
    uint32_t changeCount;
    maMatrix4x4 plain;
    maMatrix4x4 inverse;
    maMatrix4x4 transpose;
    bool stalePlain;
    bool staleInverse;
    bool staleTranspose;
};

// Starts with zero ids and clear stale flags. That is enough, because matrix versions and the
// change ids of a pushed viewport are nonzero, so the first Update sees a difference and marks the
// forms stale.
TransformCache s_transforms[TransformCount];

// Indexed by Transform for the error text in Fetch, so the order must follow the enum.
const char* const k_transformNames[TransformCount] = {
    "pmTransform_GetLocalToWorld()",   "pmTransform_GetWorldToView()",        "pmTransform_GetViewToProjection()",
    "pmTransform_GetLocalToView()",    "pmTransform_GetWorldToProjection()",  "pmTransform_GetLocalToProjection()",
};

// Defers the volume's rebuild to the next pmViewport_GetVisibilityVolume, so several camera and
// projection changes in a row cost one rebuild.
void MarkDirty(pmViewport* viewport)
{
    viewport->volume.dirty = 1;
}

// Takes the frustum planes from the combined view-projection matrix, then carries the eight
// clip-space corners back through its inverse to get a world-space box around the frustum.
void RebuildVolume(pmViewport* viewport)
{
    pmVisibilityVolume& volume = viewport->volume;
    maMatrix4x4 viewProjection;
    // The right-hand operand acts first on a point: world to view, then view to projection. The
    // other products here use the same order.
    maMatrix4x4_Multiply(&viewProjection, viewport->projectionMatrix, viewport->viewMatrix);
    maFrustum_FromMatrix(&volume.frustum, viewProjection);
    maMatrix4x4 inverse;
    maMatrix4x4_InverseOf(&inverse, viewProjection);
    // An inverted box, so the first corner replaces both the minimum and the maximum.
    volume.bounds.min = maVector3D(FLT_MAX, FLT_MAX, FLT_MAX);
    volume.bounds.max = maVector3D(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const float corners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    // Clip depth runs from 0 to 1 here, so these two values are the end planes of the volume.
    for (float z : {1.0f, 0.0f})
    {
        maVector4D points[4];
        for (int i = 0; i < 4; ++i)
            maMatrix4x4_TransformVector4(&points[i], inverse, maVector4D(corners[i][0], corners[i][1], z, 1.0f));
        // The corners of one depth plane share their w for this library's projections.
        const float w = points[0].w != 0.0f ? points[0].w : 1.0f;
        for (const maVector4D& p : points)
        {
            // The perspective divide: a transformed point (2, 4, 6) with w 0.5 is the world
            // position (4, 8, 12). A w of zero was replaced by 1 above to avoid dividing by zero.
            const maVector3D q(p.x / w, p.y / w, p.z / w);
            volume.bounds.min = maVector3D(std::min(volume.bounds.min.x, q.x), std::min(volume.bounds.min.y, q.y),
                                           std::min(volume.bounds.min.z, q.z));
            volume.bounds.max = maVector3D(std::max(volume.bounds.max.x, q.x), std::max(volume.bounds.max.y, q.y),
                                           std::max(volume.bounds.max.z, q.z));
        }
    }
    volume.dirty = 0;
}

// Tells pmViewport_Clear whether the default target has stencil. The device settings decide only
// on the null back end; without settings, or on another back end, the answer is true.
bool HasStencilTarget()
{
    const pmRenderControl* control = pmRenderControl_GetCurrent();
    const pmDeviceSettings* settings = pmRenderControl_GetSettings(control);
    if (settings == nullptr || pmRenderControl_GetBackEnd(control) != pmBackEnd_Null)
        return true;  // the GL back buffers are D24S8
    return settings->autoDepthStencil != 0 && pmD3DFORMAT_HasStencil(settings->depthStencilFormat) != 0;
}

// Same choice of source as HasStencilTarget, but the depth format does not matter: an automatic
// depth-stencil surface is enough.
bool HasDepthTarget()
{
    const pmRenderControl* control = pmRenderControl_GetCurrent();
    const pmDeviceSettings* settings = pmRenderControl_GetSettings(control);
    if (settings == nullptr || pmRenderControl_GetBackEnd(control) != pmBackEnd_Null)
        return true;
    return settings->autoDepthStencil != 0;
}

// The current ids of a transform's inputs.
void InputIds(int32_t which, uint32_t* ids)
{
    const uint32_t stack = pmMatrixStack_GetTopVersion();
    const uint32_t view = uint32_t(pmViewportStack_GetViewChangeId());
    const uint32_t projection = uint32_t(pmViewportStack_GetProjectionChangeId());
    // Unused inputs must compare equal every time. Moving the camera, for instance, changes ids[1]
    // but leaves the LocalToWorld entry at 0 there, so that cache stays valid.
    ids[0] = ids[1] = ids[2] = 0;
    switch (which)
    {
    case LocalToWorld: ids[0] = stack; break;
    case WorldToView: ids[1] = view; break;
    case ViewToProjection: ids[2] = projection; break;
    case LocalToView: ids[0] = stack; ids[1] = view; break;
    case WorldToProjection: ids[1] = view; ids[2] = projection; break;
    default: ids[0] = stack; ids[1] = view; ids[2] = projection; break;
    }
}

// Compares the inputs with those of the last call and marks the forms stale on a difference. It
// computes no matrix, which keeps the change-count getters cheap.
TransformCache& Update(int32_t which)
{
    TransformCache& cache = s_transforms[which];
    uint32_t ids[3];
    InputIds(which, ids);
    if (std::memcmp(ids, cache.ids, sizeof(ids)) != 0)
    {
        // Stored at once, so a second call with unchanged inputs neither raises the count nor
        // marks the matrices stale again.
        std::memcpy(cache.ids, ids, sizeof(ids));
        ++cache.changeCount;
        cache.stalePlain = cache.staleInverse = cache.staleTranspose = true;
    }
    return cache;
}

// Declared ahead because ComputePlain and Plain call each other: combined transforms are built
// from the cached simpler ones.
const maMatrix4x4& Plain(int32_t which);

// The view and projection cases read the top viewport without a check, so the caller must make
// sure there is one; Fetch does so before it calls Plain.
void ComputePlain(int32_t which, maMatrix4x4* out)
{
    const pmViewport* top = pmViewportStack_GetTop();
    switch (which)
    {
    case LocalToWorld: *out = pmMatrixStack_GetTop(); break;
    case WorldToView: *out = top->viewMatrix; break;
    case ViewToProjection: *out = top->projectionMatrix; break;
    case LocalToView: maMatrix4x4_Multiply(out, Plain(WorldToView), Plain(LocalToWorld)); break;
    case WorldToProjection: maMatrix4x4_Multiply(out, Plain(ViewToProjection), Plain(WorldToView)); break;
    // local · (view · projection): the world-to-projection product is shared by every object.
    default: maMatrix4x4_Multiply(out, Plain(WorldToProjection), Plain(LocalToWorld)); break;
    }
}

// Returns a reference into the cache, which a later recomputation of the same transform
// overwrites. The recursion ends because each product uses transforms with fewer inputs.
const maMatrix4x4& Plain(int32_t which)
{
    TransformCache& cache = Update(which);
    if (cache.stalePlain)
    {
        ComputePlain(which, &cache.plain);
        cache.stalePlain = false;
    }
    return cache.plain;
}

// Common body of the transform getters. Writes the requested form to out and returns out; if both
// options are set, the transpose wins and no inverse is taken.
maMatrix4x4* Fetch(int32_t which, maMatrix4x4* out, int32_t options)
{
    TransformCache& cache = s_transforms[which];
    if (which != LocalToWorld && s_stackTop < 0)
    {
        // Records the zero viewport ids, so matrices cached under the previous viewport are stale
        // when a new one is pushed. The identity goes to out alone, not to the cache.
        Update(which);
        crLog_Error("%s called without a current viewport. This function must be called between "
                    "pmViewport_BeginRender() and pmViewport_EndRender(). Output set to identity.\n",
                    k_transformNames[which]);
        *out = maMatrix4x4_Identity;
        return out;
    }
    // Plain brings the cache up to date.
    const maMatrix4x4& plain = Plain(which);
    // The stale flags may be read only after Plain has run, since Plain sets them when the inputs
    // have changed.
    if (options & pmTransform_Transpose)
    {
        if (cache.staleTranspose)
        {
            maMatrix4x4_Transpose(&cache.transpose, plain);
            cache.staleTranspose = false;
        }
        *out = cache.transpose;
    }
    else if (options & pmTransform_Inverse)
    {
        if (cache.staleInverse)
        {
            // Rigid transforms invert by transposing; projections need the general inverse.
            if (which == LocalToWorld || which == WorldToView || which == LocalToView)
                maMatrix4x4_InvertOrthonormal(&cache.inverse, plain);
            else
                maMatrix4x4_InverseOf(&cache.inverse, plain);
            cache.staleInverse = false;
        }
        *out = cache.inverse;
    }
    else
        *out = plain;
    return out;
}

// Shared by the push functions. Returns the new level's version, or 0 when nothing was pushed; a
// caller that gets 0 must not pop for it, as that would remove the level below.
uint32_t PushLevel(const maMatrix4x4& m)
{
    // Level 0 holds the identity, so a stack of 8 matrices takes 7 pushes: the eighth arrives with
    // s_matrixTop at 7 and is refused.
    if (s_matrices == nullptr || s_matrixTop >= s_matrixDepth - 1)
    {
        crLog_Error("pmMatrixStack_Push() detects the matrix stack position is at stack capacity. Ignoring matrix "
                    "push.\n");
        return 0;
    }
    ++s_matrixTop;
    s_matrices[s_matrixTop] = m;
    // A fresh version for each push, even of an equal matrix. After a pop the level below shows
    // its old version again, which differs from the cached one and so causes a recomputation.
    s_versions[s_matrixTop] = ++s_versionCounter;
    return s_versions[s_matrixTop];
}
}  // namespace

// ---------------------------------------------------------------------------
// Viewports

pmClearMask pmViewport_ClearFlagsToMask(uint32_t flags, bool hasDepth, bool hasStencil)
{
    pmClearMask mask = {false, false, false};
    if (flags & pmClear_All)
        mask = pmClearMask{true, true, true};
    else
    {
        mask.colour = (flags & (pmClear_Colour | pmClear_Colour1 | pmClear_Colour2 | pmClear_Colour3)) != 0;
        mask.depth = (flags & pmClear_Depth) != 0;
        mask.stencil = (flags & pmClear_Stencil) != 0;
    }
    // Without a depth buffer there is no stencil either, so pmClear_All with hasDepth false leaves
    // colour alone, whatever hasStencil says.
    if (!hasDepth)
        mask.depth = mask.stencil = false;
    if (!hasStencil)
        mask.stencil = false;
    return mask;
}

pmViewport* pmViewport_Create()
{
    pmViewport* viewport = new pmViewport();
    if (viewport == nullptr)
    {
        crLog_Fatal("pmViewport_Create() is unable to allocate memory for a pmViewport structure. Returning NULL.\n");
        return nullptr;
    }
    // Value-initialised above: every field zero, then the members' own defaults.
    viewport->cameraMatrix = viewport->viewMatrix = viewport->projectionMatrix = maMatrix4x4_Identity;
    viewport->inverseProjectionMatrix = maMatrix4x4_Identity;
    // Back pointer from the embedded volume to its owner. The viewport must therefore stay at its
    // address and not be copied by value.
    viewport->volume.viewport = viewport;
    // No volume has been computed yet, so the first request must build one.
    viewport->volume.dirty = 1;
    return viewport;
}

// Releases the viewport and the target it owns. Pointers obtained from it, such as its clear
// colour or visibility volume, become invalid.
void pmViewport_Destroy(pmViewport* viewport)
{
    if (viewport == nullptr)
    {
        crLog_Error("pmViewport_Destroy() has been passed a NULL vp parameter. Aborting function.\n");
        return;
    }
    // A viewport still on the stack leaves it.
    for (int32_t i = 0; i <= s_stackTop; ++i)
        if (s_stack[i] == viewport)
        {
            // Closes the gap so the viewports above keep their order. The index then steps back,
            // because the entry moved into slot i has not been examined yet; a viewport pushed
            // twice is thus removed twice.
            for (int32_t j = i; j < s_stackTop; ++j)
                s_stack[j] = s_stack[j + 1];
            --s_stackTop;
            --i;
        }
    if (viewport->target != nullptr)
        pmTarget_Destroy(viewport->target);
    delete viewport;
}

// The target is created first, so a failure there leaves nothing to undo. On success the viewport
// owns the target and pmViewport_Destroy releases it.
pmViewport* pmViewport_CreateOffscreen(const pmTargetParameters* params, pmViewport* const*, int32_t)
{
    pmTarget* target = pmTarget_Create(params, nullptr);
    if (target == nullptr)
    {
        crLog_Error("pmViewport_CreateOffscreen() could not create its target. Returning NULL.");
        return nullptr;
    }
    pmViewport* viewport = pmViewport_Create();
    if (viewport == nullptr)
    {
        pmTarget_Destroy(target);
        return nullptr;
    }
    viewport->target = target;
    return viewport;
}

pmTarget* pmViewport_GetTarget(const pmViewport* viewport)
{
    return viewport != nullptr ? viewport->target : nullptr;
}

void pmViewport_SetColorTargetTexture(pmViewport* viewport, int32_t index, pmTexture* texture)
{
    if (viewport == nullptr || viewport->target == nullptr)
    {
        crLog_Error("pmViewport_SetColorTargetTexture() needs an off-screen viewport. Aborting function.");
        return;
    }
    pmTarget_SetColorTexture(viewport->target, texture, index);
}

void pmViewport_SetDepthStencilTargetTexture(pmViewport* viewport, pmTexture* texture)
{
    if (viewport == nullptr || viewport->target == nullptr)
    {
        crLog_Error("pmViewport_SetDepthStencilTargetTexture() needs an off-screen viewport. Aborting function.");
        return;
    }
    pmTarget_SetDepthStencilTexture(viewport->target, texture);
}

pmTexture* pmViewport_GetColorTargetTexture(pmViewport* viewport, int32_t index)
{
    return viewport != nullptr ? pmTarget_GetColorTexture(viewport->target, index) : nullptr;
}

pmTexture* pmViewport_GetDepthStencilTargetTexture(pmViewport* viewport)
{
    return viewport != nullptr && viewport->target != nullptr ? pmTarget_GetDepthStencilTexture(viewport->target)
                                                              : nullptr;
}

// Restarts the change counts and leaves the matrices as they are. pmViewportStack_Push can call
// this without repeating an id because it raises the shared counters first.
void pmViewport_Reset(pmViewport* viewport)
{
    if (viewport == nullptr)
    {
        crLog_Error("pmViewport_Reset() has been passed a NULL vp parameter. Aborting function.\n");
        return;
    }
    viewport->cameraChangeCount = 1;
    viewport->projectionChangeCount = 1;
}

// Clears the default target's rectangle, not an off-screen target; those are cleared through
// pmTarget_Begin. A request that leaves no buffer to clear still returns pmResult_Ok.
int32_t pmViewport_Clear(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil)
{
    if (viewport == nullptr)
        return pmResult_Fail;
    const pmClearMask mask = pmViewport_ClearFlagsToMask(clearFlags, HasDepthTarget(), HasStencilTarget());
    const pmTargetRect rect = pmRenderControl_GetDefaultTargetRect();
    const float* c = viewport->clearColour;
    if (!pmGL_IsAvailable())
    {
        // Packs the colour as alpha, red, green, blue from the top byte down, clamped and
        // truncated. Red 1, green 0.5, blue 0, alpha 1 gives 255, 127, 0, 255, recorded as
        // 0xFF7F0000 with green in its place: 0xFFFF7F00.
        auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
        pmNullDevice_Record("Clear%s%s%s 0x%08X %g %u", mask.colour ? " colour" : "", mask.depth ? " depth" : "",
                            mask.stencil ? " stencil" : "",
                            byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]), double(clearDepth),
                            clearStencil);
        return pmResult_Ok;
    }
    GLbitfield bits = 0;
    if (mask.colour)
        bits |= PM_GL_COLOR_BUFFER_BIT;
    if (mask.depth)
        bits |= PM_GL_DEPTH_BUFFER_BIT;
    if (mask.stencil)
        bits |= PM_GL_STENCIL_BUFFER_BIT;
    if (bits == 0)
        return pmResult_Ok;
    // A clear covers the viewport rectangle whatever the write states say.
    pmGL.Enable(PM_GL_SCISSOR_TEST);
    // glClear ignores the GL viewport, so the scissor rectangle is what confines it.
    pmGL.Scissor(GLint(rect.x), GLint(rect.y), GLsizei(rect.width), GLsizei(rect.height));
    // glClear obeys the depth and stencil write masks; a draw that had switched them off would
    // otherwise leave those buffers uncleared.
    pmGL.DepthMask(1);
    pmGL.StencilMask(0xFF);
    pmGL.ClearColor(c[0], c[1], c[2], c[3]);
    pmGL.ClearDepthf(clearDepth);
    pmGL.ClearStencil(GLint(clearStencil));
    pmGL.Clear(bits);
    pmGL.Disable(PM_GL_SCISSOR_TEST);
    // The masks and the scissor test were changed directly above, so what the render-state layer
    // remembers may no longer match the GL state.
    pmRenderState_ForgetPredefined();
    return pmResult_Ok;
}

// Starts rendering into the viewport. Each successful call needs a pmViewport_EndRender, and
// nested viewports must end in reverse order.
int32_t pmViewport_BeginRender(pmViewport* viewport, uint32_t clearFlags, float clearDepth, uint32_t clearStencil)
{
    if (viewport == nullptr)
        return pmResult_Fail;
    pmProfile_Viewport_Begin();
    // Comes before the target is begun and the clear is made, so the transform getters already see
    // this viewport. The push also restarts its change counts.
    pmViewportStack_Push(viewport);
    MarkDirty(viewport);
    if (viewport->target != nullptr)
    {
        const float* c = viewport->clearColour;
        const pmTargetClear clear = {clearFlags, c[0], c[1], c[2], c[3], clearDepth, int32_t(clearStencil)};
        // The target does its own clearing with these values, so the back-buffer path below is
        // skipped.
        pmTarget_Begin(viewport->target, &clear);
        return pmResult_Ok;
    }
    const pmTargetRect rect = pmRenderControl_GetDefaultTargetRect();
    if (pmGL_IsAvailable())
    {
        pmRenderControl_BindBackBuffer();
        pmGL.Viewport(GLint(rect.x), GLint(rect.y), GLsizei(rect.width), GLsizei(rect.height));
    }
    else
        pmNullDevice_Record("SetViewport %u %u %u %u", rect.x, rect.y, rect.width, rect.height);
    return pmViewport_Clear(viewport, clearFlags, clearDepth, clearStencil);
}

void pmViewport_EndRender(pmViewport* viewport)
{
    if (viewport == nullptr)
        return;
    // A viewport that is not on top is refused before anything is undone, so ending out of order
    // leaves the stack, the target and the profile section open.
    if (pmViewportStack_GetTop() != viewport)
    {
        crLog_Warning("pmViewport_EndRender - the viewport %p is not being rendered\n", static_cast<void*>(viewport));
        return;
    }
    if (viewport->target != nullptr)
        pmTarget_End(viewport->target);
    pmViewportStack_Pop();
    pmProfile_Viewport_End();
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

// Returns four floats, red, green, blue, alpha, inside the viewport; a later
// pmViewport_SetClearColor shows through the pointer. The viewport must not be null.
const float* pmViewport_GetClearColor(const pmViewport* viewport)
{
    return viewport->clearColour;
}

pmViewportRect pmViewport_GetViewportRect(const pmViewport* viewport)
{
    if (viewport == nullptr)
    {
        crLog_Error("pmViewport_GetViewportRect() has been passed a NULL vp parameter. Returning invalid data.\n");
        return pmViewportRect{0, 0, 0, 0, 0.0f, 0.0f};
    }
    // An own target's rectangle comes first, then an override, then the default target's current
    // rectangle.
    if (viewport->target != nullptr)
        return pmTarget_GetViewportRect(viewport->target);
    if (viewport->hasRect)
        return viewport->rect;
    const pmTargetRect rect = pmRenderControl_GetDefaultTargetRect();
    return pmViewportRect{int32_t(rect.x), int32_t(rect.y), int32_t(rect.width), int32_t(rect.height), rect.minZ,
                          rect.maxZ};
}

// With an own target the rectangle goes there. Otherwise it is kept as an override, and applied to
// the device at once if this viewport is on top.
void pmViewport_SetViewportRect(pmViewport* viewport, const pmViewportRect* rect)
{
    if (viewport == nullptr || rect == nullptr)
        return;
    if (viewport->target != nullptr)
    {
        pmTarget_SetViewportRect(viewport->target, rect);
        return;
    }
    // With a default rectangle of 1280 x 720 at 0, 0, setting just that clears hasRect, while 640
    // x 720 sets it. A negative x such as -1 becomes 4294967295 in the unsigned comparison and so
    // counts as an override.
    const pmTargetRect whole = pmRenderControl_GetDefaultTargetRect();
    // The default target's own rectangle needs no override (it follows the back buffer).
    viewport->hasRect = !(uint32_t(rect->x) == whole.x && uint32_t(rect->y) == whole.y &&
                          uint32_t(rect->width) == whole.width && uint32_t(rect->height) == whole.height);
    viewport->rect = *rect;
    if (pmViewportStack_GetTop() != viewport)
        return;
    if (pmGL_IsAvailable())
        pmGL.Viewport(GLint(rect->x), GLint(rect->y), GLsizei(rect->width), GLsizei(rect->height));
    else
        pmNullDevice_Record("SetViewport %d %d %d %d", rect->x, rect->y, rect->width, rect->height);
}

// A null viewport, or one without its own target, gives the back buffer's size.
uint32_t pmViewport_GetTargetWidth(const pmViewport* viewport)
{
    return viewport != nullptr && viewport->target != nullptr ? pmTarget_GetWidth(viewport->target)
                                                              : pmRenderControl_GetBackBufferWidth();
}

uint32_t pmViewport_GetTargetHeight(const pmViewport* viewport)
{
    return viewport != nullptr && viewport->target != nullptr ? pmTarget_GetHeight(viewport->target)
                                                              : pmRenderControl_GetBackBufferHeight();
}

uint32_t pmViewport_GetViewportRectWidth(const pmViewport* viewport)
{
    if (viewport != nullptr && viewport->target != nullptr)
        return uint32_t(pmTarget_GetViewportRect(viewport->target).width);
    return pmRenderControl_GetViewportWidth();
}

uint32_t pmViewport_GetViewportRectHeight(const pmViewport* viewport)
{
    if (viewport != nullptr && viewport->target != nullptr)
        return uint32_t(pmTarget_GetViewportRect(viewport->target).height);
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

// Builds the matrix from the parameters and keeps both. The viewport must not be null.
void pmViewport_SetProjection(pmViewport* viewport, const maProjection& projection)
{
    viewport->projection = projection;
    maProjection_ToMatrix(&viewport->projectionMatrix, projection);
    // Camera matrices are right-handed (x left of the view): mirror view x onto the screen.
    for (float& value : viewport->projectionMatrix.m[0])
        value = -value;
    // The new count changes the projection change id, which is how cached transforms learn of the
    // new matrix when this viewport is on top.
    ++viewport->projectionChangeCount;
    MarkDirty(viewport);
}

// Stores the matrix as given, without the x mirroring of pmViewport_SetProjection, so the caller
// must include it. pmViewport_GetProjectionParams goes on returning the parameters last set there.
void pmViewport_SetProjectionMatrix(pmViewport* viewport, const maMatrix4x4& matrix)
{
    viewport->projectionMatrix = matrix;
    ++viewport->projectionChangeCount;
}

// Inverts on each call, so keep the result when using it repeatedly. The reference points into the
// viewport and its contents change with the next call.
const maMatrix4x4& pmViewport_GetInverseProjectionMatrix(pmViewport* viewport)
{
    maMatrix4x4_InverseOf(&viewport->inverseProjectionMatrix, viewport->projectionMatrix);
    return viewport->inverseProjectionMatrix;
}

const maMatrix4x4& pmViewport_GetCameraMatrix(const pmViewport* viewport)
{
    return viewport->cameraMatrix;
}

const maMatrix4x4& pmViewport_GetViewMatrix(const pmViewport* viewport)
{
    return viewport->viewMatrix;
}

void pmViewport_SetCameraMatrix(pmViewport* viewport, const maMatrix4x4& cameraMatrix)
{
    viewport->cameraMatrix = cameraMatrix;
    // The orthonormal inverse holds for rotation and translation alone; a camera matrix with scale
    // or shear would give a wrong view matrix.
    maMatrix4x4_InvertOrthonormal(&viewport->viewMatrix, cameraMatrix);
    ++viewport->cameraChangeCount;
    MarkDirty(viewport);
}

int32_t pmViewport_GetCameraChangeCount(const pmViewport* viewport)
{
    return viewport->cameraChangeCount;
}

int32_t pmViewport_GetProjectionChangeCount(const pmViewport* viewport)
{
    return viewport->projectionChangeCount;
}

// Rebuilds the volume if it is marked dirty. The pointer leads into the viewport, and later camera
// moves do not reach the volume until this is called again.
pmVisibilityVolume* pmViewport_GetVisibilityVolume(pmViewport* viewport)
{
    if (viewport == nullptr)
    {
        crLog_Error("pmViewport_GetVisibilityVolume() has been passed a NULL vp parameter. Returning NULL.\n");
        return nullptr;
    }
    if (viewport->volume.dirty)
        RebuildVolume(viewport);
    return &viewport->volume;
}

const maPlane* pmVisibilityVolume_GetPlanes(const pmVisibilityVolume* volume)
{
    return volume->frustum.planes;
}

const maAlignedBox* pmVisibilityVolume_GetBounds(const pmVisibilityVolume* volume)
{
    return &volume->bounds;
}

// Tests the volume as it stands, without looking at its dirty flag, so get the volume from
// pmViewport_GetVisibilityVolume first.
bool pmVisibilityVolume_TestSphere(const pmVisibilityVolume* volume, const maBoundingSphere& sphere)
{
    return maFrustum_IntersectsSphere(volume->frustum, sphere);
}

bool pmVisibilityVolume_TestBox(const pmVisibilityVolume* volume, const maAlignedBox& box)
{
    return maFrustum_IntersectsBox(volume->frustum, box);
}

int32_t pmD3DFORMAT_HasStencil(uint32_t format)
{
    switch (format)
    {
    case 70: case 71: case 77: case 80: case 82: return 0;
    case 73: case 75: case 79: case 83: return 1;
    default:
        // An unlisted format is reported and treated as having no stencil, so HasStencilTarget
        // leaves stencil out of the clear.
        crLog_Error("pmD3DFORMAT_HasStencil() has been passed an unhandled depth stencil format, and cannot "
                    "determine if it has a stencil buffer. Assuming 0.\n");
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Viewport stack

void pmViewportStack_Push(pmViewport* viewport)
{
    if (s_stackTop >= pmViewportStack_Capacity - 1)
    {
        crLog_Error("pmViewportStack_Push() has been called when the viewport stack is full. Increase the stack from "
                    "its current size of %d. Aborting function.\n",
                    int32_t(pmViewportStack_Capacity));
        return;
    }
    if (s_stackTop >= 0)
    {
        // Folds the outgoing top's changes into the base. With the base at 2 and a count of 2 the
        // old id is 4; the base becomes 2 + 2 + 1 = 5 and the new viewport's count 1, giving id 6.
        s_viewCounter += s_stack[s_stackTop]->cameraChangeCount;
        s_projectionCounter += s_stack[s_stackTop]->projectionChangeCount;
    }
    s_stack[++s_stackTop] = viewport;
    ++s_viewCounter;
    ++s_projectionCounter;
    pmViewport_Reset(viewport);
}

// Raises the bases as a push does, so the viewport that comes back gets a new id and its
// transforms are recomputed even if its camera did not change.
void pmViewportStack_Pop()
{
    if (s_stackTop < 0)
    {
        crLog_Error("pmViewportStack_Pop() has been called when the stack is already empty. Aborting function.\n");
        return;
    }
    s_viewCounter += s_stack[s_stackTop]->cameraChangeCount;
    s_projectionCounter += s_stack[s_stackTop]->projectionChangeCount;
    ++s_viewCounter;
    ++s_projectionCounter;
    --s_stackTop;
}

pmViewport* pmViewportStack_GetTop()
{
    return s_stackTop >= 0 ? s_stack[s_stackTop] : nullptr;
}

int32_t pmViewportStack_GetDepth()
{
    return s_stackTop + 1;
}

// Id of the current view matrix: the top viewport's change count plus the shared base. 0 means no
// viewport, a value that a pushed viewport does not get in normal counting.
int32_t pmViewportStack_GetViewChangeId()
{
    return s_stackTop >= 0 ? s_stack[s_stackTop]->cameraChangeCount + s_viewCounter : 0;
}

int32_t pmViewportStack_GetProjectionChangeId()
{
    return s_stackTop >= 0 ? s_stack[s_stackTop]->projectionChangeCount + s_projectionCounter : 0;
}

// Ids given out earlier can come up again after this, so caches keyed on them must be cleared too;
// pmTransform_Reset does that for the transforms here.
void pmViewportStack_ResetCounters()
{
    s_viewCounter = 1;
    s_projectionCounter = 1;
}

// ---------------------------------------------------------------------------
// Matrix stack

void pmMatrixStack_Startup(int32_t depth)
{
    // Startups are counted. Later calls keep the existing stack and its depth, whatever depth they
    // ask for, and each needs its own pmMatrixStack_Shutdown.
    if (s_matrixStartups++ > 0)
    {
        crLog_Info("pmMatrixStack_Startup() has been called redundantly %d times.\n", s_matrixStartups - 1);
        return;
    }
    if (depth < 1)
    {
        crLog_Warning("pmMatrixStack_Startup() has been called to initialise a stack of %d matrices. Setting the "
                      "count to %d.\n",
                      depth, 8);
        depth = 8;
    }
    s_matrices = new maMatrix4x4[size_t(depth)];
    if (s_matrices == nullptr)
    {
        crLog_Fatal("pmMatrixStack_Startup() couldn't allocate stack of %d matrices.\n", depth);
        s_matrixStartups = 0;
        return;
    }
    s_versions = new uint32_t[size_t(depth)];
    if (s_versions == nullptr)
    {
        crLog_Fatal("pmMatrixStack_Startup() couldn't allocate version number stack for %d matrices.\n", depth);
        delete[] s_matrices;
        s_matrices = nullptr;
        s_matrixStartups = 0;
        return;
    }
    s_matrixDepth = depth;
    // The base level is an identity that cannot be popped, so the multiplying pushes have
    // something to work on from the start.
    s_matrices[0] = maMatrix4x4_Identity;
    s_versions[0] = 1;
    s_matrixTop = 0;
    s_versionCounter = 1;
}

void pmMatrixStack_Shutdown()
{
    if (s_matrixStartups <= 0)
    {
        crLog_Warning("pmMatrixStack_Shutdown() has been called on an already shut down matrix stack. Ignoring "
                      "call.\n");
        return;
    }
    // Storage is freed by the call that matches the first startup; earlier ones merely lower the
    // count.
    if (--s_matrixStartups > 0)
    {
        crLog_Info("pmMatrixStack_Shutdown() is matching call to redundant startup %d. Matrix stack is not yet "
                   "deallocated.\n",
                   s_matrixStartups);
        return;
    }
    delete[] s_matrices;
    delete[] s_versions;
    s_matrices = nullptr;
    s_versions = nullptr;
    // With depth 0, top -1 and null pointers, pushes are refused and pmMatrixStack_GetTop falls
    // back to the identity, so calls after shutdown touch no freed memory.
    s_matrixDepth = 0;
    s_matrixTop = -1;
}

void pmMatrixStack_BeginFrame()
{
    // Levels left over from unmatched pushes are reported but stay on the stack.
    if (s_matrixTop > 0)
        crLog_Error("pmMatrixStack_BeginFrame() The matrix stack is not empty.\n");
    s_versionCounter = 1;
}

uint32_t pmMatrixStack_PushIdentity()
{
    return PushLevel(maMatrix4x4_Identity);
}

uint32_t pmMatrixStack_PushSetMatrix(const maMatrix4x4* m)
{
    if (m == nullptr)
    {
        crLog_Error("pmMatrixStack_PushSetMatrix() has been called with a NULL matrix pointer. Ignoring matrix "
                    "push.\n");
        return 0;
    }
    return PushLevel(*m);
}

uint32_t pmMatrixStack_PushPostMultiplyMatrix(const maMatrix4x4& m)
{
    maMatrix4x4 product;
    // m is the right-hand operand, so it acts on a point before the current top does: m is
    // expressed in the current local space, as for a child placed relative to its parent.
    maMatrix4x4_Multiply(&product, pmMatrixStack_GetTop(), m);
    return PushLevel(product);
}

uint32_t pmMatrixStack_PushPreMultiplyMatrix(const maMatrix4x4& m)
{
    maMatrix4x4 product;
    // Here m is the left-hand operand and acts after the current top, in the space the top maps
    // to.
    maMatrix4x4_Multiply(&product, m, pmMatrixStack_GetTop());
    return PushLevel(product);
}

void pmMatrixStack_PopMatrix()
{
    // Level 0 is kept, so one pop too many gives a warning and leaves the identity in place.
    if (s_matrixTop <= 0)
    {
        crLog_Warning("pmMatrixStack_PopMatrix() called on an empty matrix stack. Ignoring matrix pop.\n");
        return;
    }
    --s_matrixTop;
}

// Refers to the stack's own storage: a pop followed by a push overwrites that level, so copy the
// matrix to keep it.
const maMatrix4x4& pmMatrixStack_GetTop()
{
    return s_matrixTop >= 0 ? s_matrices[s_matrixTop] : maMatrix4x4_Identity;
}

uint32_t pmMatrixStack_GetTopVersion()
{
    return s_matrixTop >= 0 ? s_versions[s_matrixTop] : 1;
}

// Counts pushed levels without the base identity, so it is 0 both after startup and after
// shutdown.
int32_t pmMatrixStack_GetDepth()
{
    return s_matrixTop > 0 ? s_matrixTop : 0;
}

// ---------------------------------------------------------------------------
// Transforms

maMatrix4x4* pmTransform_GetLocalToWorld(maMatrix4x4* out, int32_t options)
{
    return Fetch(LocalToWorld, out, options);
}

maMatrix4x4* pmTransform_GetWorldToView(maMatrix4x4* out, int32_t options)
{
    return Fetch(WorldToView, out, options);
}

maMatrix4x4* pmTransform_GetViewToProjection(maMatrix4x4* out, int32_t options)
{
    return Fetch(ViewToProjection, out, options);
}

maMatrix4x4* pmTransform_GetLocalToView(maMatrix4x4* out, int32_t options)
{
    return Fetch(LocalToView, out, options);
}

maMatrix4x4* pmTransform_GetWorldToProjection(maMatrix4x4* out, int32_t options)
{
    return Fetch(WorldToProjection, out, options);
}

maMatrix4x4* pmTransform_GetLocalToProjection(maMatrix4x4* out, int32_t options)
{
    return Fetch(LocalToProjection, out, options);
}

// Lets a caller see whether the transform changed by comparing the count with one it kept. The
// call itself does the check for changed inputs, so no matrix needs to be fetched first.
uint32_t pmTransform_GetLocalToWorldChangeCount()
{
    return Update(LocalToWorld).changeCount;
}

uint32_t pmTransform_GetWorldToViewChangeCount()
{
    return Update(WorldToView).changeCount;
}

uint32_t pmTransform_GetViewToProjectionChangeCount()
{
    return Update(ViewToProjection).changeCount;
}

void pmTransform_Reset()
{
    for (TransformCache& cache : s_transforms)
    {
        cache.ids[0] = cache.ids[1] = cache.ids[2] = 0;
        cache.changeCount = 0;
        cache.plain = cache.inverse = cache.transpose = maMatrix4x4_Identity;
        // The flags are set as well as the ids because zero ids match the current ones when no
        // viewport is pushed, and Update would then mark nothing stale.
        cache.stalePlain = cache.staleInverse = cache.staleTranspose = true;
    }
}

// Both arrays hold four floats per point. The fourth input is ignored and taken as 1, and the
// fourth output is left untouched. A point is read before its result is written, so out may be the
// same array as in.
void pmTransform_LocalPointsToScreenPixels(float* out, const float* in, int32_t count)
{
    if (pmViewportStack_GetTop() == nullptr)
    {
        crLog_Error("pmTransform_LocalPointsToScreenPixels() called without a current viewport. This function must "
                    "be called between pmViewport_BeginRender() and pmViewport_EndRender(). Out points array "
                    "undefined.\n");
        return;
    }
    const float W = float(pmRenderControl_GetViewportWidth());
    const float H = float(pmRenderControl_GetViewportHeight());
    maMatrix4x4 m;
    pmTransform_GetLocalToProjection(&m, 0);
    for (int32_t i = 0; i < count; ++i)
    {
        maVector4D p;
        maMatrix4x4_TransformVector4(&p, m, maVector4D(in[4 * i], in[4 * i + 1], in[4 * i + 2], 1.0f));
        // Maps -1..1 to pixels with y running downwards. In a 1280 x 720 viewport, projected x 0.5
        // and y 0.5 land at 640 + 320 = 960 and 360 - 180 = 180.
        out[4 * i] = W / 2.0f + (p.x / p.w) * W / 2.0f;
        out[4 * i + 1] = H / 2.0f - (p.y / p.w) * H / 2.0f;
        out[4 * i + 2] = p.z / p.w;
    }
}

// Reads two floats per pixel and writes three per vector, so the arrays must not overlap: the
// first result would overwrite the second pixel. The vectors are not normalised.
void pmTransform_ScreenPixelsToWorldVectors(float* out, const float* in, int32_t count)
{
    if (pmViewportStack_GetTop() == nullptr)
    {
        crLog_Error("pmTransform_ScreenPixelsToWorldVectors() called without a current viewport. This function must "
                    "be called between pmViewport_BeginRender() and pmViewport_EndRender(). Out points array "
                    "undefined.\n");
        return;
    }
    const float W = float(pmRenderControl_GetViewportWidth());
    const float H = float(pmRenderControl_GetViewportHeight());
    maMatrix4x4 m;
    pmTransform_GetWorldToProjection(&m, pmTransform_Inverse);
    maVector4D origin;
    // The world position of the screen centre at depth 0, the common start of the vectors. It is
    // the same for every pixel, so it is computed once.
    maMatrix4x4_TransformVector4(&origin, m, maVector4D(0.0f, 0.0f, 0.0f, 1.0f));
    for (int32_t i = 0; i < count; ++i)
    {
        // Reverses the pixel mapping of pmTransform_LocalPointsToScreenPixels: pixel 960, 180 in
        // 1280 x 720 gives 320 / 640 = 0.5 and 180 / 360 = 0.5. Depth 1 puts the end point on the
        // opposite plane from the origin.
        const maVector4D ndc((in[2 * i] - W / 2.0f) / (W / 2.0f), -(in[2 * i + 1] - H / 2.0f) / (H / 2.0f), 1.0f,
                             1.0f);
        maVector4D p;
        maMatrix4x4_TransformVector4(&p, m, ndc);
        // Both points need their own divide by w before subtracting, since their w values
        // generally differ under a perspective projection.
        out[3 * i] = p.x / p.w - origin.x / origin.w;
        out[3 * i + 1] = p.y / p.w - origin.y / origin.w;
        out[3 * i + 2] = p.z / p.w - origin.z / origin.w;
    }
}
