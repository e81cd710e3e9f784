/*
 * Directs rendering into textures, multisampled buffers or the back buffer, and hands the result
 * back as textures, pixels or a DDS file. pmTarget_Create checks the parameters, pmTarget_Reset
 * makes the GL objects, and the caller attaches textures while the target is not current.
 * pmTarget_Begin links a target in front of s_tgtCurrent, binds it and clears it; pmTarget_End
 * resolves multisampled colour and binds the target before it, so the two must be paired in nested
 * order. Without GL the drawing paths record their steps on the null device instead.
 */
#include "PM_Target.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "PM_DDS.h"
#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_Profile.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "Tracing/CR_Log.h"

struct pmTargetMap
{
    uint32_t word;
};

namespace
{
// Marks a surface that is the render control's own back buffer or depth buffer.
constexpr uint32_t k_tgtDeviceSurface = 0xFFFFFFFFu;
// Sizes the per-target arrays used while binding. pmTarget_Create refuses a larger colourCount, so
// loops up to the count stay inside colourSurfaces and colourTextures.
constexpr uint32_t k_tgtMaxColour = 4;
}  // namespace

// One render target. It owns its renderbuffers and framebuffer, holds a reference on each attached
// texture, and only points at the render control and the previous target. pmTarget_Create clears
// it with memset, so its members must stay plain data: a member with a constructor of its own,
// such as a std::vector, would be corrupted.
struct pmTarget
{
    // The size here is the one asked for. Supersampling is applied on reading, through
    // pmTarget_GetRenderWidth and pmTarget_GetRenderHeight.
    pmTargetParameters params;
    uint32_t colourSurfaces[4];  // multisampled renderbuffers (modes 1, 2), or the back buffer in 0
    // 0 when the target has no depth buffer of its own, k_tgtDeviceSurface when the depth belongs
    // to the render control, else a renderbuffer name.
    uint32_t depthSurface;
    // Each non-null entry holds one reference, taken in pmTarget_SetColorTexture and given back
    // there or in pmTarget_Destroy.
    pmTexture* colourTextures[4];
    // Holds a reference like the colour textures. Binding uses it only when the target is not
    // multisampled; a multisampled target draws its depth into depthSurface.
    pmTexture* depthTexture;
    pmRenderControl* control;  // front-buffer targets
    // The target that was current when this one began, null at the bottom of the chain or outside
    // Begin and End. pmTarget_Destroy repairs these links, so a destroyed target is not reached
    // through them.
    pmTarget* previous;
    // Kept in render pixels, that is after the supersampling scale, and sent to GL at each bind.
    pmViewportRect viewport;
    int32_t scissor[4];  // left, top, right, bottom
    // Stays 0 for front-buffer targets and when GL is not available, so a test against 0 tells
    // whether there is anything to read from.
    GLuint framebuffer;
    // What the framebuffer holds since it was last bound: each attachment set again only when it
    // changes (a software driver checks the framebuffer again at each one, and ends its scene).
    struct Attached
    {
        // A texture or renderbuffer name; 0 detaches whatever was at that point.
        GLuint name;
        // Texture and renderbuffer names are separate number spaces in GL, so texture 7 and
        // renderbuffer 7 must compare as different.
        bool renderbuffer;
        bool operator==(const Attached&) const = default;
    };
    Attached attachedColour[4];
    Attached attachedDepth;
    // Remembered beside attachedDepth because the same buffer has to be attached again when the
    // depth format gains or loses its stencil part.
    GLenum attachedDepthPoint;
    // The number of colour targets switched on by the last DrawBuffers call. The count alone
    // describes the whole list, since targets are enabled from 0 upwards without gaps.
    GLsizei attachedDrawBuffers;
    uint64_t attachedStamp;  // 0: nothing known; else the context and deletions it was set under
};

namespace
{
// Head of the chain of begun targets, null when none is being rendered. Setters compare against it
// to decide whether a change must reach GL at once or is refused.
pmTarget* s_tgtCurrent = nullptr;
// Made with the first target and deleted with the last, so null means that no target exists.
// pmTarget_ReleaseAll and pmTarget_ResetAll walk it.
std::vector<pmTarget*>* s_tgtLive = nullptr;

// Modes 1 and 2 are real multisampling (2 and 4 samples, chosen in pmTarget_Reset) and need a
// resolve at the end. Modes 3 and 4 only enlarge the target, so they render straight into its
// textures.
bool TgtIsMultisampled(const pmTarget* target)
{
    return target->params.multisampleMode == 1 || target->params.multisampleMode == 2;
}

// The control pointer is set once, in pmTarget_Create, from the first colour format. Changing the
// parameters later does not turn a target into a front-buffer one or back.
bool TgtIsFrontBuffer(const pmTarget* target)
{
    return target->control != nullptr;
}

// Mode 4 doubles both sides and mode 3 only the height: a 640x480 target renders at 1280x960 in
// mode 4 and at 640x960 in mode 3.
uint32_t TgtScaleWidth(uint32_t width, uint32_t mode)
{
    return mode == 4 ? width * 2 : width;
}

uint32_t TgtScaleHeight(uint32_t height, uint32_t mode)
{
    return mode == 3 || mode == 4 ? height * 2 : height;
}

// Picks the renderbuffer storage closest to a texture format. A format not listed falls back to
// 24-bit depth with stencil if it is a depth format, and to RGBA8 if not, so the result is a valid
// storage format in either case.
GLenum TgtInternalFormat(pmTextureFormat format)
{
    switch (pmTextureFormat_GetD3DFormat(format))
    {
    case pmD3DFormat_R5G6B5: return PM_GL_RGB565;
    case pmD3DFormat_X1R5G5B5: return PM_GL_RGB5_A1;
    case pmD3DFormat_G16R16: return PM_GL_RG16;
    case pmD3DFormat_R16F: return PM_GL_R16F;
    case pmD3DFormat_G16R16F: return PM_GL_RG16F;
    case pmD3DFormat_A16B16G16R16F: return PM_GL_RGBA16F;
    case pmD3DFormat_R32F: return PM_GL_R32F;
    case pmD3DFormat_G32R32F: return PM_GL_RG32F;
    case pmD3DFormat_A32B32G32R32F: return PM_GL_RGBA32F;
    case pmD3DFormat_D16: return PM_GL_DEPTH_COMPONENT16;
    case pmD3DFormat_D24S8: return PM_GL_DEPTH24_STENCIL8;
    default: return pmTextureFormat_IsDepthStencil(format) ? PM_GL_DEPTH24_STENCIL8 : PM_GL_RGBA8;
    }
}

// Returns a name that is never 0 without GL, because the rest of the code takes 0 to mean that
// there is no surface. The renderbuffer stays bound to GL's renderbuffer point afterwards.
GLuint TgtMultisampleBuffer(pmTextureFormat format, uint32_t samples, uint32_t width, uint32_t height)
{
    if (!pmGL_IsAvailable())
    {
        // Counts up from 0x1001, so each surface recorded on the null device can be told apart in
        // the record.
        static uint32_t s_tgtNullIds = 0x1000;
        pmNullDevice_Record("CreateMultisampled %ux%u samples %u format %d", width, height, samples, format);
        return ++s_tgtNullIds;
    }
    GLuint buffer = 0;
    pmGL.GenRenderbuffers(1, &buffer);
    pmGL.BindRenderbuffer(PM_GL_RENDERBUFFER, buffer);
    pmGL.RenderbufferStorageMultisample(PM_GL_RENDERBUFFER, GLsizei(samples), TgtInternalFormat(format), GLsizei(width),
                                        GLsizei(height));
    return buffer;
}

// Frees only what the target made itself and leaves the attached textures alone. Every field is
// zeroed on the way, so calling it twice, or before anything was made, does nothing.
void TgtReleaseSurfaces(pmTarget* target)
{
    for (uint32_t& surface : target->colourSurfaces)
    {
        // The device marker is not a GL name: that buffer belongs to the render control and must
        // not be deleted from here.
        if (surface != 0 && surface != k_tgtDeviceSurface && pmGL_IsAvailable())
            pmGL.DeleteRenderbuffers(1, &surface);
        surface = 0;
    }
    if (target->depthSurface != 0 && target->depthSurface != k_tgtDeviceSurface && pmGL_IsAvailable())
        pmGL.DeleteRenderbuffers(1, &target->depthSurface);
    target->depthSurface = 0;
    if (target->framebuffer != 0 && pmGL_IsAvailable())
        pmGL.DeleteFramebuffers(1, &target->framebuffer);
    target->framebuffer = 0;
    // The new framebuffer may be given the same name as the deleted one, so what was remembered
    // about attachments has to go with it.
    target->attachedStamp = 0;
}

// Attaches a texture to the framebuffer bound now, without remembering it. It serves the
// short-lived framebuffers of the resolve, copy and read paths; a target's own framebuffer goes
// through TgtSetAttachment so that its remembered state stays true.
void TgtAttach(GLenum attachment, const pmTexture* texture)
{
    const uint32_t surface = pmTexture_GetSurface(texture);
    // A surface without a GL texture behind it is a renderbuffer and needs the other attach call.
    // A null texture falls to the branch below, where the surface name decides what is attached.
    if (texture != nullptr && surface != 0 && pmTexture_GetGLTexture(texture) == 0)
        pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, attachment, PM_GL_RENDERBUFFER, surface);
    else
        pmGL.FramebufferTexture2D(PM_GL_FRAMEBUFFER, attachment, PM_GL_TEXTURE_2D, surface, 0);
}

void TgtFlushViewportRect(const pmTarget* target)
{
    const pmViewportRect& v = target->viewport;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("SetViewport %d %d %d %d", v.x, v.y, v.width, v.height);
        return;
    }
    pmGL.Viewport(v.x, v.y, v.width, v.height);
}

// Sets the rectangle only and leaves the scissor test itself as it is, on or off.
void TgtFlushScissorRect(const pmTarget* target)
{
    const int32_t* s = target->scissor;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("SetScissorRect %d %d %d %d", s[0], s[1], s[2], s[3]);
        return;
    }
    // GL takes a corner and a size while the target stores edges: left 10, top 20, right 110,
    // bottom 70 is sent as 10, 20, 100, 50.
    pmGL.Scissor(s[0], s[1], s[2] - s[0], s[3] - s[1]);
}

// A colour texture about to be drawn into: taken off the samplers first.
pmTexture* TgtBoundColour(pmTarget* target, uint32_t i)
{
    pmTexture* texture = target->colourTextures[i];
    if (texture != nullptr)
        pmTexture_UnbindFromPixelSamplers(texture);
    else
        crLog_WarningRepeated(1,
                              "pmTarget_Begin() has a NULL color texture pointer for target number %d (from 0 "
                              "- %d). The results of that target will be lost.",
                              int(i), 3);
    return texture;
}

// Makes the same choice between texture and renderbuffer as TgtAttach, but returns it as a value
// so it can be compared with what the framebuffer already holds.
pmTarget::Attached TgtAttachedTexture(const pmTexture* texture)
{
    const uint32_t surface = pmTexture_GetSurface(texture);
    const bool renderbuffer = texture != nullptr && surface != 0 && pmTexture_GetGLTexture(texture) == 0;
    return {surface, renderbuffer};
}

void TgtSetAttachment(GLenum attachment, const pmTarget::Attached& attached)
{
    if (attached.renderbuffer)
        pmGL.FramebufferRenderbuffer(PM_GL_FRAMEBUFFER, attachment, PM_GL_RENDERBUFFER, attached.name);
    else
        pmGL.FramebufferTexture2D(PM_GL_FRAMEBUFFER, attachment, PM_GL_TEXTURE_2D, attached.name, 0);
}

// Binds the target's framebuffer with its textures, setting only the attachments that changed
// since it was last bound in this context (all of them after a texture or buffer was deleted: a
// name may have been given again).
void TgtBindFramebuffer(pmTarget* target)
{
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, target->framebuffer);
    // Packs the context generation above the deletion count, so a change in either gives a new
    // stamp. The added 1 keeps the first value apart from 0: generation 0 with 0 deletions gives
    // 1, while 0 stays reserved for a target whose attachments are unknown.
    const uint64_t stamp = (uint64_t(pmGL_GetContextGeneration()) << 32 | pmGL_GetDeletionCount()) + 1;
    const bool known = target->attachedStamp == stamp;
    // Slots at or past colourCount keep name 0, so the comparison below detaches a buffer left
    // there from an earlier, larger count.
    pmTarget::Attached colour[k_tgtMaxColour] = {};
    GLenum drawBuffers[k_tgtMaxColour] = {};
    GLsizei drawCount = 0;
    for (uint32_t i = 0; i < k_tgtMaxColour && i < target->params.colourCount; ++i)
    {
        drawBuffers[i] = PM_GL_COLOR_ATTACHMENT0 + i;
        drawCount = GLsizei(i + 1);
        // Must run at every bind, even when no attachment changed: the texture may have been put
        // on a sampler since, and GL leaves reading and writing the same texture undefined.
        pmTexture* texture = TgtBoundColour(target, i);
        // A multisampled target draws into its renderbuffers, and the texture is filled only by
        // the resolve in pmTarget_End. A plain target without a texture has no surface either, so
        // it gets name 0 and its output is lost, as TgtBoundColour warns.
        if (TgtIsMultisampled(target) || texture == nullptr)
            colour[i] = {TgtIsMultisampled(target) ? target->colourSurfaces[i] : target->colourSurfaces[0], true};
        else
            colour[i] = TgtAttachedTexture(texture);
    }
    for (uint32_t i = 0; i < k_tgtMaxColour; ++i)
        if (!known || !(colour[i] == target->attachedColour[i]))
        {
            TgtSetAttachment(PM_GL_COLOR_ATTACHMENT0 + i, colour[i]);
            target->attachedColour[i] = colour[i];
        }
    // All four entries are sent each time. With two colour targets the list is attachment 0,
    // attachment 1, none, none, so outputs past the count write nowhere.
    if (!known || drawCount != target->attachedDrawBuffers)
    {
        pmGL.DrawBuffers(GLsizei(k_tgtMaxColour), drawBuffers);
        target->attachedDrawBuffers = drawCount;
    }
    // The same order of preference as in the null-device path of TgtBind: the texture unless
    // multisampled, then the target's own surface, then nothing.
    const pmTexture* depthTexture = !TgtIsMultisampled(target) ? target->depthTexture : nullptr;
    const GLenum depthPoint = pmTextureFormat_HasStencil(target->params.depthFormat) ? PM_GL_DEPTH_STENCIL_ATTACHMENT
                                                                                     : PM_GL_DEPTH_ATTACHMENT;
    pmTarget::Attached depth = {0, false};
    if (depthTexture != nullptr)
        depth = TgtAttachedTexture(depthTexture);
    else if (target->depthSurface != 0)
        depth = {target->depthSurface, true};
    // The point is compared as well as the buffer, because moving between depth and depth-stencil
    // leaves the buffer name equal but needs a new attachment.
    if (!known || !(depth == target->attachedDepth) || depthPoint != target->attachedDepthPoint)
    {
        // Both points are emptied before the new buffer is set. A move from depth-stencil to depth
        // alone would otherwise leave the old buffer on the stencil point, and GL can reject a
        // framebuffer whose depth and stencil differ.
        pmGL.FramebufferTexture2D(PM_GL_FRAMEBUFFER, PM_GL_DEPTH_STENCIL_ATTACHMENT, PM_GL_TEXTURE_2D, 0, 0);
        pmGL.FramebufferTexture2D(PM_GL_FRAMEBUFFER, PM_GL_DEPTH_ATTACHMENT, PM_GL_TEXTURE_2D, 0, 0);
        if (depth.name != 0)
            TgtSetAttachment(depthPoint, depth);
        target->attachedDepth = depth;
        target->attachedDepthPoint = depthPoint;
    }
    // Written last, once every attachment and the draw buffer list match the remembered values.
    target->attachedStamp = stamp;
}

// Makes a target the one GL draws into, without touching s_tgtCurrent; pmTarget_Begin and
// pmTarget_End keep that pointer. The viewport and scissor are sent last because GL holds them for
// the context, not per framebuffer, and the target bound before left its own.
void TgtBind(pmTarget* target)
{
    const bool gl = pmGL_IsAvailable();
    if (TgtIsFrontBuffer(target))
    {
        if (gl)
            pmRenderControl_BindBackBuffer();
        else
            pmNullDevice_Record("SetRenderTarget 0 backbuffer");
    }
    else if (gl)
        TgtBindFramebuffer(target);
    if (!TgtIsFrontBuffer(target))
        pmProfile_BindTarget(target->framebuffer, pmTarget_GetRenderWidth(target), pmTarget_GetRenderHeight(target),
                             target->params.colourCount > 0, false);
    if (!TgtIsFrontBuffer(target) && !gl)
    {
        for (uint32_t i = 0; i < k_tgtMaxColour; ++i)
        {
            // Unused slots are recorded as NULL, so each bind writes four colour lines whatever
            // the count.
            if (i >= target->params.colourCount)
            {
                pmNullDevice_Record("SetRenderTarget %u NULL", i);
                continue;
            }
            pmTexture* texture = TgtBoundColour(target, i);
            if (TgtIsMultisampled(target) || texture == nullptr)
                pmNullDevice_Record("SetRenderTarget %u surface %u", i,
                                    TgtIsMultisampled(target) ? target->colourSurfaces[i] : target->colourSurfaces[0]);
            else
                pmNullDevice_Record("SetRenderTarget %u %s", i, pmTexture_GetName(texture));
        }
        const pmTexture* depthTexture = !TgtIsMultisampled(target) ? target->depthTexture : nullptr;
        pmNullDevice_Record("SetDepthStencilSurface %s", depthTexture != nullptr        ? pmTexture_GetName(depthTexture)
                                                         : target->depthSurface != 0 ? "surface"
                                                                                     : "NULL");
    }
    TgtFlushViewportRect(target);
    TgtFlushScissorRect(target);
}

// Copies each multisampled colour buffer into its texture through a temporary framebuffer. A
// target without a usable 2D texture is skipped with a warning and the others still resolve. The
// target's own framebuffer is bound again when a copy is done.
void TgtResolve(pmTarget* target)
{
    for (uint32_t i = 0; i < target->params.colourCount && i < k_tgtMaxColour; ++i)
    {
        if (target->colourSurfaces[i] == 0)
            continue;
        pmTexture* texture = target->colourTextures[i];
        if (texture == nullptr)
        {
            crLog_Warning("pmTarget_End() - no texture for color target %d. Target data will be lost.", int(i));
            continue;
        }
        if (pmTexture_GetKind(texture) != pmTextureKind_2D)
        {
            crLog_Warning("pmTarget_End() - texture for render target %d is not 2D. Cannot resolve render target "
                          "data. Target data will be lost.",
                          int(i));
            continue;
        }
        // Multisample modes do not scale, so source and destination have the same size, which a
        // multisample blit needs.
        const GLint w = GLint(pmTarget_GetRenderWidth(target)), h = GLint(pmTarget_GetRenderHeight(target));
        if (!pmGL_IsAvailable())
        {
            pmNullDevice_Record("StretchRect %u %s", i, pmTexture_GetName(texture));
            continue;
        }
        GLuint resolve = 0;
        pmGL.GenFramebuffers(1, &resolve);
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, resolve);
        TgtAttach(PM_GL_COLOR_ATTACHMENT0, texture);
        // Binding the temporary framebuffer to the common point set it for reading too, so the
        // read side is pointed back at the target before the source attachment is chosen.
        pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, target->framebuffer);
        pmGL.ReadBuffer(PM_GL_COLOR_ATTACHMENT0 + i);
        pmGL.BindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, resolve);
        const GLenum first = PM_GL_COLOR_ATTACHMENT0;
        pmGL.DrawBuffers(1, &first);
        // GL clips blits to the scissor rectangle, so a smaller rectangle left by the draws would
        // cut the copy short.
        pmGL.Disable(PM_GL_SCISSOR_TEST);
        pmGL.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, PM_GL_COLOR_BUFFER_BIT, PM_GL_NEAREST);
        pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, target->framebuffer);
        pmGL.DeleteFramebuffers(1, &resolve);
        // Follows a direct change of the scissor test, here as in pmTarget_Clear and both copy
        // functions.
        pmRenderState_ForgetPredefined();
        if (pmGL.GetError() != PM_GL_NO_ERROR)
            crLog_Warning("pmTarget_End() - Failed to copy data from render target %d to texture. Target data will "
                          "be lost.",
                          int(i));
    }
}

// Reads the colour surface of an index as A8R8G8B8 words, top row first (an R32F surface as
// 32-bit floats).
bool TgtReadSurface(pmTarget* target, int32_t index, std::vector<uint8_t>* pixels, uint32_t* width,
                    uint32_t* height, const char* caller)
{
    pmTexture* texture = target->colourTextures[index];
    uint32_t format = pmD3DFormat_Unknown;
    // Only colour target 0 of a front-buffer target reads the back buffer. An attached texture
    // takes precedence over it.
    const bool backBuffer = texture == nullptr && target->colourSurfaces[0] == k_tgtDeviceSurface && index == 0;
    if (texture != nullptr)
    {
        if (pmTexture_GetKind(texture) != pmTextureKind_2D)
        {
            crLog_Error("pmTarget_GetTargetD3DSurface() cannot retrieve a non-2D surface. Aborting function.");
            return false;
        }
        format = pmTexture_GetD3DFormat(texture);
        *width = pmTexture_GetWidth(texture);
        *height = pmTexture_GetHeight(texture);
    }
    else if (backBuffer)
    {
        format = pmD3DFormat_X8R8G8B8;
        *width = pmRenderControl_GetBackBufferWidth();
        *height = pmRenderControl_GetBackBufferHeight();
    }
    // A slot with neither texture nor back buffer leaves the format unknown and ends here, which
    // covers a multisampled target without a texture to resolve into.
    if (format == pmD3DFormat_Unknown || *width == 0 || *height == 0)
    {
        crLog_Error("%s() failed calling pmTarget_GetTargetD3DSurface(). See earlier log messages. Aborting function.",
                    caller);
        return false;
    }
    // R32F also has four bytes per pixel, so the buffer size below holds for each accepted format
    // and only the GL read call differs.
    const bool singleFloat = format == pmD3DFormat_R32F && !backBuffer;
    if (format != pmD3DFormat_A8R8G8B8 && format != pmD3DFormat_X8R8G8B8 && !singleFloat)
    {
        crLog_Error("%s() - unsupported render target format. Only ARGB and XRGB formats are supported at this time. "
                    "Aborting function.",
                    caller);
        return false;
    }
    // A 256x128 surface gives 131072 bytes. They are zeroed first, so without GL the caller gets a
    // buffer of the right size filled with zeros and a success result.
    pixels->assign(size_t(*width) * *height * 4, 0);
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("GetRenderTargetData %ux%u", *width, *height);
        return true;
    }
    if (backBuffer)
    {
        if (!pmRenderControl_ReadPixels(0, 0, *width, *height, pixels->data()))
        {
            crLog_Error("%s() - failure to copy render target data. Aborting. ", caller);
            return false;
        }
        // Swaps bytes 0 and 2 of each pixel and leaves green and alpha, turning R, G, B, A in
        // memory into B, G, R, A, the order the texture path below asks for with BGRA.
        for (size_t i = 0; i < pixels->size(); i += 4)
            std::swap((*pixels)[i], (*pixels)[i + 2]);
        return true;
    }
    GLint previous = 0;
    // Reading can happen while another target is being rendered, so the framebuffer bound now is
    // noted and bound again after the read, whether it worked or not.
    pmGL.GetIntegerv(PM_GL_FRAMEBUFFER_BINDING, &previous);
    GLuint read = 0;
    pmGL.GenFramebuffers(1, &read);
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, read);
    TgtAttach(PM_GL_COLOR_ATTACHMENT0, texture);
    pmGL.ReadBuffer(PM_GL_COLOR_ATTACHMENT0);
    pmGL.PixelStorei(PM_GL_PACK_ALIGNMENT, 1);
    if (singleFloat)
        pmGL.ReadPixels(0, 0, GLsizei(*width), GLsizei(*height), PM_GL_RED, PM_GL_FLOAT, pixels->data());
    else
        pmGL.ReadPixels(0, 0, GLsizei(*width), GLsizei(*height), PM_GL_BGRA, PM_GL_UNSIGNED_BYTE, pixels->data());
    const bool ok = pmGL.GetError() == PM_GL_NO_ERROR;
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, GLuint(previous));
    pmGL.DeleteFramebuffers(1, &read);
    if (!ok)
        crLog_Error("%s() - failure to copy render target data. Aborting. ", caller);
    return ok;
}

// Makes every folder along a file name ('/' and '\' both separate).
bool TgtMakeFolders(const char* fileName)
{
    std::string path(fileName);
    // Starting at 1 skips a leading separator, which would give an empty folder name. For
    // "out/shots/a.dds" it makes "out" and then "out/shots"; the last part has no separator after
    // it and is left for the file.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\')
        {
            const std::string prefix = path.substr(0, i);
            // A folder that exists already counts as success, so the same path can be used again
            // and again.
            if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    return true;
}
}  // namespace

// Checks what GL could not render before anything is allocated, then fills the parameters and lets
// pmTarget_Reset make the surfaces. The target joins the live list only after that succeeds, so a
// failed one can simply be deleted. No texture is attached yet; the caller does that before the
// first Begin.
pmTarget* pmTarget_Create(const pmTargetParameters* params, pmTargetMap*)
{
    if (params == nullptr)
    {
        crLog_Error("pmTarget_Create() has been passed a NULL targetParameters parameter. Returning NULL.");
        return nullptr;
    }
    if (params->colourCount > k_tgtMaxColour)
    {
        crLog_Error("pmTarget_Create() was passed target parameters that specify more simultaneous color targets than "
                    "is supported by the hardware. Returning NULL.");
        return nullptr;
    }
    // Compares bytes per pixel, not formats, so two different formats of four bytes each may be
    // mixed. With a count of 0 or 1 there is nothing to compare.
    for (uint32_t i = 1; i < params->colourCount; ++i)
        if (pmTextureFormat_GetBytesPerPixel(params->colourFormats[i]) !=
            pmTextureFormat_GetBytesPerPixel(params->colourFormats[0]))
        {
            crLog_Error("pmTarget_Create() was passed target parameters that specify multiple color targets of "
                        "differing bit depths. All concurrent color targets must be the same bit depth. Returning NULL.");
            return nullptr;
        }
    if (params->colourCount >= 2 && (params->multisampleMode == 1 || params->multisampleMode == 2))
    {
        crLog_Error("pmTarget_Create() was passed target parameters that specify multiple color targets with "
                    "multisampling enabled. Multisampling is not supported with multiple render targets. Try super "
                    "sampling instead. Returning NULL.");
        return nullptr;
    }
    pmTarget* target = new pmTarget();
    std::memset(target, 0, sizeof(*target));
    // The first format is read even when colourCount is 0, so a depth-only target needs a format
    // there that is not a front-buffer one.
    if (pmTextureFormat_IsFrontBuffer(params->colourFormats[0]))
        target->control = pmRenderControl_GetCurrent();
    // Has to come before the reset, which takes sizes, formats and sample counts from the stored
    // parameters.
    pmTarget_SetTargetParameters(target, params);
    if (!pmTarget_Reset(target))
    {
        crLog_Fatal("pmTarget_Create failed calling pmTarget_Reset. See previous log messages.");
        delete target;
        return nullptr;
    }
    if (s_tgtLive == nullptr)
        s_tgtLive = new std::vector<pmTarget*>();
    s_tgtLive->push_back(target);
    return target;
}

// Gives back the texture references, frees the GL objects and takes the target out of both the
// chain and the live list. It may be called for a target that is still begun: the chain then
// closes over it, but the framebuffer of the target before is not bound here.
void pmTarget_Destroy(pmTarget* target)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_Destroy() has been passed a NULL target parameter. Aborting function.");
        return;
    }
    for (pmTexture*& texture : target->colourTextures)
        if (texture != nullptr)
        {
            pmTexture_Destroy(texture);
            texture = nullptr;
        }
    if (target->depthTexture != nullptr)
        pmTexture_Destroy(target->depthTexture);
    TgtReleaseSurfaces(target);
    if (s_tgtCurrent == target)
        s_tgtCurrent = target->previous;
    if (s_tgtLive != nullptr)
    {
        // Any target begun on top of this one still points at it, so its link is moved one step
        // down the chain. With A, B, C begun in that order and B destroyed, C then leads to A.
        for (pmTarget* live : *s_tgtLive)
            if (live->previous == target)
                live->previous = target->previous;
        std::erase(*s_tgtLive, target);
        if (s_tgtLive->empty())
        {
            delete s_tgtLive;
            s_tgtLive = nullptr;
        }
    }
    delete target;
}

// Drops the surfaces and makes them again from the stored parameters; attached textures, viewport
// and scissor stay as they are. Returns 1 on success and 0 for null or a front-buffer target whose
// colour count is not 1.
int32_t pmTarget_Reset(pmTarget* target)
{
    if (target == nullptr)
        return 0;
    TgtReleaseSurfaces(target);
    const pmTargetParameters& p = target->params;
    const uint32_t samples = p.multisampleMode == 1 ? 2 : 4;
    if (p.colourCount > 0 && p.colourFormats[0] != pmTextureFormat_None)
    {
        if (TgtIsFrontBuffer(target))
        {
            if (p.colourCount != 1)
            {
                crLog_Error("pmTarget_Create() has been passed a front buffer color format and a color target count "
                            "that isn't 1. This combination is not supported. Returning NULL.");
                TgtReleaseSurfaces(target);
                return 0;
            }
            target->colourSurfaces[0] = k_tgtDeviceSurface;
        }
        else if (TgtIsMultisampled(target))
            for (uint32_t i = 0; i < p.colourCount; ++i)
                target->colourSurfaces[i] = TgtMultisampleBuffer(p.colourFormats[i], samples, p.width, p.height);
    }
    if (p.depthFormat != pmTextureFormat_None)
    {
        if (TgtIsFrontBuffer(target) || pmTextureFormat_IsFrontBuffer(p.depthFormat))
            target->depthSurface = k_tgtDeviceSurface;
        else if (TgtIsMultisampled(target))
            target->depthSurface = TgtMultisampleBuffer(p.depthFormat, samples, p.width, p.height);
    }
    // Makes the next bind set every attachment, because a new framebuffer starts with none.
    target->attachedStamp = 0;
    if (!TgtIsFrontBuffer(target) && pmGL_IsAvailable())
        pmGL.GenFramebuffers(1, &target->framebuffer);
    return 1;
}

// Copies the parameters and resets viewport and scissor to the full render size. It makes no GL
// objects, so a changed size, format or sample count reaches a multisampled target's buffers only
// at the next pmTarget_Reset.
void pmTarget_SetTargetParameters(pmTarget* target, const pmTargetParameters* params)
{
    if (target == nullptr || params == nullptr)
        return;
    // Stored first because both calls below compute the full size from it.
    target->params = *params;
    pmTarget_SetViewportRect(target, nullptr);
    pmTarget_SetScissorRect(target, nullptr);
}

const pmTargetParameters* pmTarget_GetTargetParameters(const pmTarget* target)
{
    return target != nullptr ? &target->params : nullptr;
}

// Frees the GL objects of all live targets but keeps the targets, their parameters and textures.
// Each needs a reset before it is used again, which pmTarget_ResetAll does for the whole list.
void pmTarget_ReleaseAll()
{
    if (s_tgtLive != nullptr)
        for (pmTarget* target : *s_tgtLive)
            TgtReleaseSurfaces(target);
}

void pmTarget_ResetAll()
{
    if (s_tgtLive != nullptr)
        for (pmTarget* target : *s_tgtLive)
            pmTarget_Reset(target);
}

int32_t pmTarget_GetLiveCount() { return s_tgtLive != nullptr ? int32_t(s_tgtLive->size()) : 0; }

// Begins nest: the target current now is remembered in the new one and comes back at pmTarget_End.
// A null request means the default clear, while a request with flags 0 means no clear and keeps
// the old contents.
void pmTarget_Begin(pmTarget* target, const pmTargetClear* request)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_Begin() has been passed a NULL target parameter. Aborting function.");
        return;
    }
    // Flag 128 is 0x80, which pmTarget_Clear takes as colour, depth and stencil together, leaving
    // out the parts this target lacks.
    static const pmTargetClear k_defaultClear = {128, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0};
    target->previous = s_tgtCurrent;
    // Set before the clear, which refuses a target that is not current.
    s_tgtCurrent = target;
    TgtBind(target);
    const pmTargetClear* clear = request != nullptr ? request : &k_defaultClear;
    if (clear->flags != 0)
        pmTarget_Clear(target, clear);
}

// The resolve comes first, while the target is still the one being rendered. Only then is the
// previous target bound, and with it its viewport and scissor. With no previous target nothing is
// bound here.
void pmTarget_End(pmTarget* target)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_End() has been passed a NULL target parameter. Aborting function.");
        return;
    }
    if (TgtIsMultisampled(target))
        TgtResolve(target);
    // A target begun while already current has itself as previous. It is bound already, so the
    // second bind is left out.
    if (target->previous != nullptr && target->previous != s_tgtCurrent)
        TgtBind(target->previous);
    s_tgtCurrent = target->previous;
    target->previous = nullptr;
}

// Clears the target's viewport area only, and only for the current target. GL's clear obeys the
// scissor and the write masks, so both are set up for it and then put back.
void pmTarget_Clear(pmTarget* target, const pmTargetClear* request)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_Clear() has been passed a NULL target parameter. Aborting function.");
        return;
    }
    if (target != s_tgtCurrent)
    {
        crLog_Error("pmTarget_Clear() has been passed a target that is not current. Aborting function.");
        return;
    }
    if (request == nullptr)
        return;
    const uint32_t flags = request->flags;
    // 0x80 asks for everything, 0x02 for depth, 0x04 for stencil, and 0x08, 0x10, 0x20 and 0x40
    // for colour targets 0 to 3. Flags of 0x12 clear depth and colour target 1.
    bool colour = (flags & 0x80) != 0 || (flags & 0x78) != 0;
    bool depth = (flags & 0x80) != 0 || (flags & 0x02) != 0;
    bool stencil = (flags & 0x80) != 0 || (flags & 0x04) != 0;
    const bool hasDepth = target->depthSurface != 0 || target->depthTexture != nullptr;
    // Requests for parts the target does not have are dropped quietly, so callers may pass 0x80
    // for any target. If nothing remains, no GL state is touched.
    if (!hasDepth)
        depth = stencil = false;
    else if (!pmTextureFormat_HasStencil(target->params.depthFormat))
        stencil = false;
    if (target->params.colourCount == 0)
        colour = false;
    if (!colour && !depth && !stencil)
        return;
    // Clamps to 0..1 and rounds down to a byte: 0.5 becomes 127 and is sent back to GL as about
    // 0.498. Floating-point targets are cleared through the same bytes, so a value above 1 clears
    // to 1.
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    const uint32_t argb =
        byte(request->alpha) << 24 | byte(request->red) << 16 | byte(request->green) << 8 | byte(request->blue);
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("Clear%s%s%s 0x%08X %g %d", colour ? " colour" : "", depth ? " depth" : "",
                            stencil ? " stencil" : "", argb, double(request->depth), request->stencil);
        return;
    }
    const pmViewportRect& v = target->viewport;
    pmGL.Enable(PM_GL_SCISSOR_TEST);
    // GL clears ignore the viewport but respect the scissor, so the viewport rectangle is used as
    // the scissor for the moment.
    pmGL.Scissor(v.x, v.y, v.width, v.height);
    // Without 0x80 only the colour targets named by 0x08..0x40 are cleared.
    for (GLuint i = 0; i < k_tgtMaxColour; ++i)
    {
        const GLboolean on = (flags & 0x80) != 0 || (flags & (0x08u << i)) != 0 ? 1 : 0;
        pmGL.ColorMaski(i, on, on, on, on);
    }
    // A clear writes through the depth and stencil masks, and a mask left off by an earlier draw
    // would make it do nothing.
    pmGL.DepthMask(1);
    pmGL.StencilMask(0xFF);
    pmGL.ClearColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                    float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
    pmGL.ClearDepthf(request->depth);
    pmGL.ClearStencil(request->stencil);
    GLbitfield bits = 0;
    if (colour)
        bits |= PM_GL_COLOR_BUFFER_BIT;
    if (depth)
        bits |= PM_GL_DEPTH_BUFFER_BIT;
    if (stencil)
        bits |= PM_GL_STENCIL_BUFFER_BIT;
    pmGL.Clear(bits);
    // The draws after the clear write what the write masks and the bound program say.
    pmWriteMask_Reapply();
    pmGL.Disable(PM_GL_SCISSOR_TEST);
    pmRenderState_ForgetPredefined();
    // Puts back the target's own rectangle, replaced above by the viewport.
    TgtFlushScissorRect(target);
}

pmTarget* pmTarget_GetCurrent() { return s_tgtCurrent; }

// Attaches a texture or, with null, detaches one. The target takes its own reference, so the
// caller keeps and later releases its own. A texture that cannot be rendered to or does not match
// is treated as null, which still removes the one attached before.
void pmTarget_SetColorTexture(pmTarget* target, pmTexture* texture, int32_t index)
{
    if (target == nullptr)
        return;
    // Attachments are set when the target is bound, so a change to the current target would not
    // reach its framebuffer. Targets further down the chain are accepted, as they are bound again
    // later.
    if (target == s_tgtCurrent)
    {
        crLog_Error("pmTarget_SetColorTexture() can't be called when the target is active. You must call this function "
                    "outside of pmTarget_Begin and pmTarget_End. Aborting function.");
        return;
    }
    if (index < 0 || index > 3)
    {
        crLog_Error("pmTarget_SetColorTexture() has been called with an out-of-range targetIndex parameter (%d). The "
                    "targetIndex must be between 0 and %d. Aborting function.",
                    index, 3);
        return;
    }
    if (texture != nullptr && pmTexture_GetSurface(texture) == 0)
    {
        crLog_Error("pmTarget_SetColorTexture() has been passed a texture parameter that cannot be used as a render "
                    "target. Treating texture as NULL.\n");
        texture = nullptr;
    }
    if (texture != nullptr && !pmTarget_DoesTextureMatchColorTarget(target, index, texture))
    {
        crLog_Error("pmTarget_SetColorTexture() has been passed a texture parameter that doesn't match the dimensions "
                    "and format of the target. Treating texture as NULL.\n");
        texture = nullptr;
    }
    // Also guards the order below: for the same texture, releasing the old reference first could
    // free it before the new one is taken.
    if (target->colourTextures[index] == texture)
        return;
    if (target->colourTextures[index] != nullptr)
        pmTexture_Destroy(target->colourTextures[index]);
    target->colourTextures[index] = texture != nullptr ? pmTexture_AddReference(texture) : nullptr;
}

// Copies a colour target into any 2D texture, scaling when the sizes differ. It reads the target's
// framebuffer as its last bind left it, so a texture attached since then is not seen. It works
// both inside and outside Begin and End.
bool pmTarget_CopyColorToTexture(pmTarget* target, int32_t index, pmTexture* texture)
{
    if (target == nullptr || texture == nullptr || index < 0 || index > 3 ||
        pmTexture_GetKind(texture) != pmTextureKind_2D ||
        (target->colourTextures[index] == nullptr && target->colourSurfaces[index] == 0))
        return false;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("CopyColor %d %s", index, pmTexture_GetName(texture));
        return true;
    }
    // The back buffer is read through the render control, not a framebuffer of its own.
    if (target->framebuffer == 0 || TgtIsFrontBuffer(target))
        return false;
    const GLint sw = GLint(pmTarget_GetRenderWidth(target)), sh = GLint(pmTarget_GetRenderHeight(target));
    const GLint dw = GLint(pmTexture_GetWidth(texture)), dh = GLint(pmTexture_GetHeight(texture));
    GLint previous = 0;
    // The framebuffer bound now may belong to another target or to none, so it is noted here and
    // bound again once the copy is done.
    pmGL.GetIntegerv(PM_GL_FRAMEBUFFER_BINDING, &previous);
    GLuint copy = 0;
    pmGL.GenFramebuffers(1, &copy);
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, copy);
    TgtAttach(PM_GL_COLOR_ATTACHMENT0, texture);
    pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, target->framebuffer);
    pmGL.ReadBuffer(PM_GL_COLOR_ATTACHMENT0 + GLenum(index));
    pmGL.BindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, copy);
    const GLenum first = PM_GL_COLOR_ATTACHMENT0;
    pmGL.DrawBuffers(1, &first);
    pmGL.Disable(PM_GL_SCISSOR_TEST);
    pmGL.BlitFramebuffer(0, 0, sw, sh, 0, 0, dw, dh, PM_GL_COLOR_BUFFER_BIT,
                         sw == dw && sh == dh ? PM_GL_NEAREST : PM_GL_LINEAR);
    // The framebuffer bound before bound again: the copied target need not be the one being
    // rendered (binding it sent the draws that followed into it).
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, GLuint(previous));
    pmGL.DeleteFramebuffers(1, &copy);
    // The scissor and the target's draw buffers as they were.
    TgtFlushScissorRect(s_tgtCurrent != nullptr ? s_tgtCurrent : target);
    pmRenderState_ForgetPredefined();
    return pmGL.GetError() == PM_GL_NO_ERROR;
}

// Copies depth and stencil from a target that is not being rendered into whatever is, so later
// draws are tested against the earlier scene. It returns false, copying nothing, unless the sizes
// are equal and the source has a depth texture.
bool pmTarget_CopyDepthStencilToCurrent(pmTarget* target)
{
    // The target being rendered, or the back buffer (its letterbox) when none is.
    pmTarget* current = s_tgtCurrent;
    if (target == nullptr || current == target || target->depthTexture == nullptr || TgtIsFrontBuffer(target))
        return false;
    const GLint sw = GLint(pmTarget_GetRenderWidth(target)), sh = GLint(pmTarget_GetRenderHeight(target));
    GLint dx = 0, dy = 0, dw = 0, dh = 0;
    if (current != nullptr)
    {
        dw = GLint(pmTarget_GetRenderWidth(current));
        dh = GLint(pmTarget_GetRenderHeight(current));
    }
    else
    {
        const pmTargetRect rect = pmRenderControl_GetDefaultTargetRect();
        dx = GLint(rect.x), dy = GLint(rect.y), dw = GLint(rect.width), dh = GLint(rect.height);
    }
    // GL only copies depth and stencil with nearest filtering, so the sizes are required to be
    // equal and no stretching is tried.
    if (sw != dw || sh != dh)
        return false;
    if (!pmGL_IsAvailable())
    {
        pmNullDevice_Record("CopyDepthStencil");
        return true;
    }
    if (target->framebuffer == 0)
        return false;
    GLint previous = 0;
    pmGL.GetIntegerv(PM_GL_FRAMEBUFFER_BINDING, &previous);
    pmGL.BindFramebuffer(PM_GL_READ_FRAMEBUFFER, target->framebuffer);
    // The destination is the framebuffer GL has bound now, which also covers the back buffer when
    // no target is current.
    pmGL.BindFramebuffer(PM_GL_DRAW_FRAMEBUFFER, GLuint(previous));
    pmGL.Disable(PM_GL_SCISSOR_TEST);
    // The destination starts at the letterbox corner: a 1280x720 source with a default rectangle
    // at 0, 120 lands on rows 120 to 840. For a current target the corner is 0, 0.
    pmGL.BlitFramebuffer(0, 0, sw, sh, dx, dy, dx + dw, dy + dh, PM_GL_DEPTH_BUFFER_BIT | PM_GL_STENCIL_BUFFER_BIT,
                         PM_GL_NEAREST);
    pmGL.BindFramebuffer(PM_GL_FRAMEBUFFER, GLuint(previous));
    if (current != nullptr)
        TgtFlushScissorRect(current);
    pmRenderState_ForgetPredefined();
    return pmGL.GetError() == PM_GL_NO_ERROR;
}

// Returns a new reference, which the caller must give back with pmTexture_Destroy. An empty slot
// or a bad index gives null.
pmTexture* pmTarget_GetColorTexture(pmTarget* target, int32_t index)
{
    if (target == nullptr || index < 0 || index > 3 || target->colourTextures[index] == nullptr)
        return nullptr;
    return pmTexture_AddReference(target->colourTextures[index]);
}

// Follows the same rules as pmTarget_SetColorTexture: not while current, its own reference, and an
// unsuitable texture counts as null. A multisampled target keeps the texture but draws its depth
// into its own buffer.
void pmTarget_SetDepthStencilTexture(pmTarget* target, pmTexture* texture)
{
    if (target == nullptr)
        return;
    if (target == s_tgtCurrent)
    {
        crLog_Error("pmTarget_SetDepthStencilTexture() can't be called when the target is active. You must call this "
                    "function outside of pmTarget_Begin and pmTarget_End. Aborting function.");
        return;
    }
    if (texture != nullptr && pmTexture_GetSurface(texture) == 0)
    {
        crLog_Error("pmTarget_SetDepthStencilTexture() has been passed a texture parameter that cannot be used as a "
                    "render target. Treating texture as NULL.");
        texture = nullptr;
    }
    if (texture != nullptr && !pmTarget_DoesTextureMatchDepthStencilTarget(target, texture))
    {
        crLog_Error("pmTarget_SetDepthStencilTexture() has been passed a texture parameter that doesn't match the "
                    "dimensions and format of the target. Treating texture as NULL.");
        texture = nullptr;
    }
    if (target->depthTexture == texture)
        return;
    if (target->depthTexture != nullptr)
        pmTexture_Destroy(target->depthTexture);
    target->depthTexture = texture != nullptr ? pmTexture_AddReference(texture) : nullptr;
}

pmTexture* pmTarget_GetDepthStencilTexture(pmTarget* target)
{
    if (target == nullptr || target->depthTexture == nullptr)
        return nullptr;
    return pmTexture_AddReference(target->depthTexture);
}

// Makes a texture of the target's render size and format, so that it passes the match test of
// pmTarget_SetColorTexture. It is not attached here; the caller owns it and does that itself.
pmTexture* pmTarget_CreateMatchingColorTexture(const char* name, pmTarget* target, int32_t index, uint32_t levels)
{
    if (target == nullptr)
        return nullptr;
    if (TgtIsFrontBuffer(target))
    {
        crLog_Error("pmTarget_CreateMatchingColorTexture() has been called on a target with a front buffer format. "
                    "There is no compatible texture. Returning NULL.");
        return nullptr;
    }
    if (index < 0 || index >= 4)
    {
        crLog_Error("pmTarget_CreateMatchingColorTexture() has been called with an invalid color target index %d. "
                    "Color target index must be in the range [0,%d). Returning NULL.",
                    index, 4);
        return nullptr;
    }
    return pmTexture_Create2D(name, pmTarget_GetRenderWidth(target), pmTarget_GetRenderHeight(target),
                              target->params.colourFormats[index], levels);
}

pmTexture* pmTarget_CreateMatchingDepthStencilTexture(const char* name, pmTarget* target, uint32_t levels)
{
    if (target == nullptr)
        return nullptr;
    if (TgtIsFrontBuffer(target))
    {
        crLog_Error("pmTarget_CreateMatchingDepthStencilTexture() has been called on a target with a front buffer "
                    "format. There is no compatible texture. Returning NULL.");
        return nullptr;
    }
    return pmTexture_Create2D(name, pmTarget_GetRenderWidth(target), pmTarget_GetRenderHeight(target),
                              target->params.depthFormat, levels);
}

// Compares with the render size, not the requested one: a 512x512 target in mode 4 takes only
// 1024x1024 textures. The format must be equal, not merely of the same bit depth.
int32_t pmTarget_DoesTextureMatchColorTarget(const pmTarget* target, int32_t index, const pmTexture* texture)
{
    if (target == nullptr || texture == nullptr || index < 0 || index > 3)
        return 0;
    return pmTexture_GetWidth(texture) == pmTarget_GetRenderWidth(target) &&
           pmTexture_GetHeight(texture) == pmTarget_GetRenderHeight(target) &&
           pmTexture_GetFormat(texture) == target->params.colourFormats[index];
}

int32_t pmTarget_DoesTextureMatchDepthStencilTarget(const pmTarget* target, const pmTexture* texture)
{
    if (target == nullptr || texture == nullptr)
        return 0;
    return pmTexture_GetWidth(texture) == pmTarget_GetRenderWidth(target) &&
           pmTexture_GetHeight(texture) == pmTarget_GetRenderHeight(target) &&
           pmTexture_GetFormat(texture) == target->params.depthFormat;
}

// Takes a null rectangle as the whole target with depth range 0 to 1. A given width and height are
// scaled for supersampling, so 320x240 is stored as 640x480 in mode 4. The change reaches GL at
// once for the current target and at the next bind for others.
void pmTarget_SetViewportRect(pmTarget* target, const pmViewportRect* rect)
{
    if (target == nullptr)
        return;
    const uint32_t mode = target->params.multisampleMode;
    if (rect != nullptr)
        target->viewport = {rect->x, rect->y, int32_t(TgtScaleWidth(uint32_t(rect->width), mode)),
                            int32_t(TgtScaleHeight(uint32_t(rect->height), mode)), rect->minZ, rect->maxZ};
    else
        target->viewport = {0, 0, int32_t(pmTarget_GetRenderWidth(target)), int32_t(pmTarget_GetRenderHeight(target)),
                            0.0f, 1.0f};
    if (target == s_tgtCurrent)
        TgtFlushViewportRect(target);
}

// Returns the stored rectangle, whose size is already scaled in modes 3 and 4, and an empty one
// for a null target.
pmViewportRect pmTarget_GetViewportRect(const pmTarget* target)
{
    return target != nullptr ? target->viewport : pmViewportRect{};
}

// Stores edges instead of a size: x 10, y 20, width 100, height 50 becomes 10, 20, 110, 70. Null
// selects the whole render area. As with the viewport, only the current target sends it to GL
// straight away.
void pmTarget_SetScissorRect(pmTarget* target, const pmTargetScissorRect* rect)
{
    if (target == nullptr)
        return;
    if (rect != nullptr)
    {
        target->scissor[0] = rect->x;
        target->scissor[1] = rect->y;
        target->scissor[2] = rect->x + rect->width;
        target->scissor[3] = rect->y + rect->height;
    }
    else
    {
        target->scissor[0] = target->scissor[1] = 0;
        target->scissor[2] = int32_t(pmTarget_GetRenderWidth(target));
        target->scissor[3] = int32_t(pmTarget_GetRenderHeight(target));
    }
    if (target == s_tgtCurrent)
        TgtFlushScissorRect(target);
}

pmTargetScissorRect pmTarget_GetScissorRect(const pmTarget* target)
{
    if (target == nullptr)
        return pmTargetScissorRect{};
    const int32_t* s = target->scissor;
    // Turns the stored edges back into a corner and a size, giving the rectangle that was set.
    return pmTargetScissorRect{s[0], s[1], s[2] - s[0], s[3] - s[1]};
}

uint32_t pmTarget_GetWidth(const pmTarget* target) { return target != nullptr ? target->params.width : 0; }
uint32_t pmTarget_GetHeight(const pmTarget* target) { return target != nullptr ? target->params.height : 0; }

uint32_t pmTarget_GetRenderWidth(const pmTarget* target)
{
    return target != nullptr ? TgtScaleWidth(target->params.width, target->params.multisampleMode) : 0;
}

uint32_t pmTarget_GetRenderHeight(const pmTarget* target)
{
    return target != nullptr ? TgtScaleHeight(target->params.height, target->params.multisampleMode) : 0;
}

// Gives the size of what pmTarget_GetPixels would read: the first colour texture, else the back
// buffer. With neither it writes 0 to both and returns false, so a caller can size its buffer as
// width * height * 4 once this returns true.
bool pmTarget_GetPixelSize(const pmTarget* target, uint32_t* width, uint32_t* height)
{
    if (target == nullptr || width == nullptr || height == nullptr)
        return false;
    if (const pmTexture* texture = target->colourTextures[0])
    {
        *width = pmTexture_GetWidth(texture);
        *height = pmTexture_GetHeight(texture);
    }
    else if (target->colourSurfaces[0] == k_tgtDeviceSurface)
    {
        *width = pmRenderControl_GetBackBufferWidth();
        *height = pmRenderControl_GetBackBufferHeight();
    }
    else
        *width = *height = 0;
    return *width != 0 && *height != 0;
}

// Copies colour target 0 into the caller's buffer without padding between rows. The buffer may be
// larger than needed; if it is too small nothing is written and 0 is returned.
int32_t pmTarget_GetPixels(pmTarget* target, void* buffer, size_t bufferSize)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_GetPixels() - target passed is NULL. Aborting function.");
        return 0;
    }
    if (buffer == nullptr)
    {
        crLog_Error("pmTarget_GetPixels() - resultBuffer passed is NULL. Aborting function.");
        return 0;
    }
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    if (!TgtReadSurface(target, 0, &pixels, &width, &height, "pmTarget_GetPixels"))
        return 0;
    if (bufferSize < pixels.size())
    {
        crLog_Error("pmTarget_GetPixels() - resultBuffer of %zu bytes cannot hold the %ux%u surface. Aborting "
                    "function.",
                    bufferSize, width, height);
        return 0;
    }
    std::memcpy(buffer, pixels.data(), pixels.size());
    return 1;
}

// Reads the pixels before touching the disk, so a target that cannot be read leaves no folders
// behind. Only colour indices below colourCount are accepted.
int32_t pmTarget_SaveColorAsDDS(pmTarget* target, int32_t index, const char* fileName)
{
    if (target == nullptr)
    {
        crLog_Error("pmTarget_SaveColorAsDDS() has been passed a NULL target parameter. Aborting function.");
        return 0;
    }
    if (fileName == nullptr || fileName[0] == '\0')
    {
        crLog_Error("pmTarget_SaveColorAsDDS() has been passed an invalid filename parameter. Specify a non-null "
                    "string pointer of one or more characters. Aborting function.");
        return 0;
    }
    if (index < 0 || uint32_t(index) >= target->params.colourCount || index > 3)
    {
        crLog_Error("pmTarget_SaveColorAsDDS() has been passed an invalid targetIndex parameter. The targetIndex must "
                    "refer to a valid color target index. Aborting function.");
        return 0;
    }
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    if (!TgtReadSurface(target, index, &pixels, &width, &height, "pmTarget_SaveColorAsDDS"))
        return 0;
    // A file that does not exist yet passes; one that exists must be writable.
    if (!TgtMakeFolders(fileName) || (::access(fileName, F_OK) == 0 && ::access(fileName, W_OK) != 0))
    {
        crLog_Error("pmTarget_SaveColorAsDDS() has either failed to create the path to the file or detected a "
                    "read-only file. Aborting function.");
        return 0;
    }
    const pmTexture* texture = target->colourTextures[index];
    // Without a texture the pixels came from the back buffer, which TgtReadSurface treats as
    // X8R8G8B8, and the file is labelled to match.
    const uint32_t format = texture != nullptr ? pmTexture_GetD3DFormat(texture) : pmD3DFormat_X8R8G8B8;
    // The image is given a pointer into the vector, so pixels has to stay alive and unchanged
    // until the file is written.
    const pmDdsImage image = {format, width, height, 1, 1, 1, false, false, pixels.data(), pixels.size()};
    if (!pmDds_WriteFile(fileName, image))
    {
        crLog_Error("pmTarget_SaveColorAsDDS() has failed saving the texture. Aborting function.");
        return 0;
    }
    return 1;
}

// The caller owns the returned map and frees it with pmTargetMap_Destroy, which also accepts null.
pmTargetMap* pmTargetMap_Create()
{
    pmTargetMap* map = new pmTargetMap();
    map->word = 0;
    return map;
}

void pmTargetMap_Destroy(pmTargetMap* map) { delete map; }
void pmTargetMap_Add(pmTargetMap*, pmTarget*) {}
void pmTarget_PlatformBegin(pmTarget*) {}
void pmTarget_PlatformEnd(pmTarget*) {}
