/*
 * Holds the tables of predefined states and turns a chosen state into null-device log lines and
 * OpenGL calls. Rasteriser, depth-stencil and blend states go out at once, except that the
 * predefined state applied last is not sent twice in a row. Sampler states take two steps: a
 * request is parked in its slot, and pmSamplerState_Flush sends it after the textures are bound,
 * because an anisotropic request depends on the bound texture. Colour write masks are stored as
 * asked but muted for targets the bound program does not write. The caches mirror the device and
 * must be dropped when its state is lost.
 */
#include "PM_RenderState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PM_GL.h"
#include "PM_NullDevice.h"
#include "PM_Profile.h"
#include "PM_Texture.h"
#include "Tracing/CR_Log.h"

namespace
{
// Rasteriser: fill, cull, front counter-clockwise, depth bias, clamp, slope, clip, scissor,
// multisample, antialiased lines.
const pmRasteriserState k_rasteriser[7] = {
    {1, 2, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0}, {1, 1, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0},
    {1, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0}, {0, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 1, 0},
    {1, 2, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, 0}, {1, 0, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, 0},
    {1, 1, 0, 0.0f, 0.0f, 0.0f, 1, 0, 0, 0},
};

// Fills in a state from the three values in which the predefined ones differ; the other fields are
// the same in all five.
constexpr pmDepthStencilState Depth(int32_t test, int32_t write, int32_t function)
{
    return pmDepthStencilState{test, write, function, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}
const pmDepthStencilState k_depthStencil[5] = {Depth(1, 1, 3), Depth(1, 0, 3), Depth(0, 1, 3), Depth(0, 0, 3),
                                               Depth(1, 1, 1)};

// The enable argument goes to target 0 and "all" to targets 1 to 3. The numbers index
// k_blendFactor and k_blendOp: source 4 and destination 5 with operation 0 give source * alpha +
// destination * (1 - alpha).
constexpr pmBlendState Blend(int32_t enable, int32_t s, int32_t d, int32_t op, int32_t sa, int32_t da, int32_t aop,
                             int32_t alphaTest = 0, uint32_t reference = 0, int32_t function = 7, int32_t all = 0)
{
    return pmBlendState{0, {enable, all, all, all}, s, d, op, sa, da, aop, alphaTest, reference, function};
}
// The references further down bind to these entries by index, so an entry inserted in the middle
// shifts the meaning of the names after it.
const pmBlendState k_blend[18] = {
    Blend(0, 1, 0, 0, 1, 0, 0),             // Opaque
    Blend(1, 4, 5, 0, 4, 5, 0),             // AlphaBlend
    Blend(1, 5, 4, 0, 4, 5, 0),             // InverseAlphaBlend
    Blend(1, 1, 1, 0, 1, 1, 0),             // Additive
    Blend(1, 4, 1, 0, 4, 1, 0),             // AlphaAdditive
    Blend(1, 1, 5, 0, 1, 5, 0),             // Premultiplied
    Blend(0, 1, 0, 0, 1, 0, 0, 1, 128, 4),  // AlphaTest128
    Blend(1, 1, 5, 0, 0, 1, 0),             // PremultipliedKeepAlpha
    Blend(0, 0, 0, 0, 0, 0, 0),             // OpaqueZeroFactors
    Blend(1, 1, 5, 0, 1, 5, 0),             // Premultiplied2
    Blend(1, 4, 5, 0, 1, 5, 0),             // AlphaBlendPremultipliedAlpha
    Blend(1, 4, 5, 0, 0, 1, 0),             // AlphaBlendKeepAlpha
    Blend(1, 1, 5, 0, 0, 1, 0),             // PremultipliedKeepAlpha2
    Blend(1, 4, 5, 2, 4, 5, 0),             // AlphaBlendReverseSubtract
    Blend(0, 1, 0, 0, 1, 0, 0, 1, 254, 4),  // AlphaTest254
    Blend(1, 4, 5, 0, 4, 5, 0, 1, 1, 4, 1), // AlphaBlendAlphaTest1
    Blend(0, 4, 5, 0, 4, 5, 0, 1, 1, 4),    // AlphaTest1
    Blend(1, 1, 1, 3, 1, 1, 3),             // Minimum
};

// The filter indexes k_filters in ApplySampler and the three address modes index k_address:
// Sampler(7, 2, 2, 2) is linear without mip levels, clamped to the edge on all axes.
constexpr pmSamplerState Sampler(int32_t filter, int32_t u, int32_t v, int32_t w, uint32_t border = 0)
{
    return pmSamplerState{filter, u, v, w, 0.0f, 1, border, 0.0f, 12.0f};
}
// The table, then the never-applied marker just past it.
const pmSamplerState k_sampler[14] = {
    Sampler(9, 0, 0, 0), Sampler(1, 0, 0, 0), Sampler(0, 0, 0, 0), Sampler(7, 0, 0, 0),
    Sampler(8, 0, 0, 0), Sampler(9, 0, 0, 0), Sampler(7, 3, 3, 3), Sampler(7, 2, 2, 2),
    Sampler(0, 2, 2, 2), Sampler(8, 2, 2, 2), Sampler(9, 2, 2, 2), Sampler(9, 0, 0, 2),
    Sampler(7, 3, 3, 3, 0xFFFFFFFFu), pmSamplerState{0, 0, 0, 0, 0.0f, 0, 0, 0.0f, 0.0f},
};
// One less than the table's size, which keeps the never-applied marker from counting as a
// predefined state.
constexpr int32_t k_predefinedSamplers = 13;
constexpr int32_t k_trilinearFilter = 9;
constexpr int32_t k_anisotropicFilter = 10;
// Its anisotropy of 0 differs from the 1 of the predefined samplers, so SameSampler finds it
// unequal to any of them. Slots start zero-filled, which gives the same values.
const pmSamplerState& k_neverApplied = k_sampler[13];

constexpr int32_t k_pixelSamplers = 16;
constexpr int32_t k_vertexSamplers = 4;
// Slots 0 to 15 are the pixel samplers and 16 to 19 the vertex samplers; the slot number is also
// the OpenGL unit number.
constexpr int32_t k_samplers = k_pixelSamplers + k_vertexSamplers;

// What one sampler unit was asked for, what it was last sent and what it falls back to. The
// requested and standing pointers may point at the copies inside the same slot, so a slot must not
// be copied or moved as a whole.
struct SamplerSlot
{
    // Points into k_sampler or at the copy below; null until the first request, and the flush
    // skips such a slot.
    const pmSamplerState* requested;  // what the next flush sends
    bool pending;
    pmSamplerState copy;
    pmSamplerState applied;
    // The caller's standing request (pmSamplerState_Set), for a texture set without a sampler of
    // its own; null when none stands. A request made for one texture's draw is never one.
    const pmSamplerState* standing;
    // Kept apart from copy, because a request for a single texture may overwrite that one while
    // the standing request has to survive.
    pmSamplerState standingCopy;
};

// The predefined state the device holds, or null after a caller's own state. Null forces the next
// set to be sent.
const pmRasteriserState* s_lastRasteriser = nullptr;
// The state last set, predefined or not.
const pmRasteriserState* s_currentRasteriser = nullptr;
const pmDepthStencilState* s_lastDepthStencil = nullptr;
const pmBlendState* s_lastBlend = nullptr;
// Holds the caller's pointer and not a copy, so a state that is not predefined has to outlive its
// use through pmBlendState_GetCurrent.
const pmBlendState* s_currentBlend = nullptr;
SamplerSlot s_samplers[k_samplers];
// The masks as callers asked for them, with bits 1, 2, 4 and 8 for red, green, blue and alpha.
// Muting by s_programOutputs happens when a mask is sent and does not change these values.
uint32_t s_writeMasks[4] = {15, 15, 15, 15};
// The bound program's colour outputs (all until one is bound).
uint32_t s_programOutputs = 0xF;
// Fallback objects, one for each slot, created when the shared table is full; 0 means not made
// yet.
GLuint s_samplerObjects[k_samplers] = {};
// One sampler object for each set of values applied, made once: a slot whose state changes binds
// another object, where rewriting the slot's own object's parameters makes the driver re-derive
// every texture unit at the next draw. Past the cap a slot's own object is rewritten.
struct SharedSampler
{
    pmSamplerState state;
    GLuint name;
};
constexpr size_t k_sharedSamplerCap = 64;
SharedSampler s_sharedSamplers[k_sharedSamplerCap];
// Entries below this count are valid. Setting it to 0 empties the table without deleting the
// objects.
size_t s_sharedSamplerCount = 0;
uint32_t s_sharedSamplerGeneration = 0;  // the context the objects were made in
// Nine 4-byte fields leave no room for padding, whose undefined bytes would make memcmp miss equal
// states.
static_assert(sizeof(pmSamplerState) == 9 * 4, "sampler states are compared byte for byte");
// The OpenGL core profile has no fixed alpha test, so the values of the last blend state applied
// are kept here for pmRenderState_GetAlphaTest.
uint32_t s_alphaReference = 0;
int32_t s_alphaFunction = 7;
bool s_alphaTest = false;

// Tests the address, not the values: a copy of a predefined state held elsewhere is treated as the
// caller's own. A smaller count leaves out the entries at the table's end.
template <typename T, size_t N>
bool IsPredefined(const T* state, const T (&table)[N], size_t count = N)
{
    return state >= &table[0] && state < &table[0] + count;
}

// The tables from here on turn the state records' numbers into OpenGL enums by position, so their
// order must not change.
const GLenum k_compare[8] = {0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x0206, 0x0207};
const GLenum k_stencilOp[8] = {PM_GL_KEEP,      PM_GL_ZERO,      PM_GL_REPLACE, PM_GL_INCR,
                               PM_GL_DECR,      PM_GL_INVERT,    PM_GL_INCR_WRAP, PM_GL_DECR_WRAP};
const GLenum k_blendFactor[13] = {PM_GL_ZERO,          PM_GL_ONE,           PM_GL_SRC_COLOR,
                                  PM_GL_ONE_MINUS_SRC_COLOR, PM_GL_SRC_ALPHA, PM_GL_ONE_MINUS_SRC_ALPHA,
                                  PM_GL_DST_ALPHA,     PM_GL_ONE_MINUS_DST_ALPHA, PM_GL_DST_COLOR,
                                  PM_GL_ONE_MINUS_DST_COLOR, PM_GL_SRC_ALPHA_SATURATE, PM_GL_CONSTANT_COLOR,
                                  PM_GL_ONE_MINUS_CONSTANT_COLOR};
const GLenum k_blendOp[5] = {PM_GL_FUNC_ADD, PM_GL_FUNC_SUBTRACT, PM_GL_FUNC_REVERSE_SUBTRACT, PM_GL_MIN, PM_GL_MAX};
const GLenum k_address[5] = {PM_GL_REPEAT, PM_GL_MIRRORED_REPEAT, PM_GL_CLAMP_TO_EDGE, PM_GL_CLAMP_TO_BORDER,
                             PM_GL_MIRROR_CLAMP_TO_EDGE};

// An index outside the table, negative ones included, gives the fallback and never reads past the
// end.
GLenum Lookup(const GLenum* table, int32_t count, int32_t index, GLenum fallback)
{
    return index >= 0 && index < count ? table[index] : fallback;
}

// A device colour: 0xRRGGBBAA rotated right by 8 into 0xAARRGGBB.
uint32_t DeviceColour(uint32_t rgba)
{
    // For example 0x11223344 gives 0x00112233 | 0x44000000 = 0x44112233.
    return rgba >> 8 | rgba << 24;
}

// Takes the bytes from the top down, red first: 0xFF000080 gives 1, 0, 0 and 128 / 255, about
// 0.502.
void ColourToFloats(uint32_t rgba, float* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = float((rgba >> (24 - 8 * i)) & 0xFFu) / 255.0f;
}

// Logs the state and then sends it in full, without comparing it to the one before; avoiding
// repeats is up to pmRasteriserState_Set.
void ApplyRasteriser(const pmRasteriserState& s)
{
    pmProfile_CountStateChange();
    pmNullDevice_Record("RS FillMode %d", s.fillMode);
    pmNullDevice_Record("RS CullMode %d %d", s.cullMode, s.frontCounterClockwise);
    pmNullDevice_Record("RS DepthBias %g %g", double(s.depthBias), double(s.slopeScaledDepthBias));
    pmNullDevice_Record("RS Scissor %d Multisample %d AntialiasedLines %d", s.scissorEnable == 1,
                        s.multisampleEnable == 1, s.antialiasedLineEnable == 1);
    if (s.depthClipEnable == 0)
        pmNullDevice_Record("RS DepthClamp");
    // The log lines above come first, so that they are recorded without an OpenGL context as well.
    if (!pmGL_IsAvailable())
        return;
    // Fill mode 0 draws lines, which the wireframe state uses, 1 fills and 2 draws points.
    const GLenum fill[3] = {PM_GL_LINE, PM_GL_FILL, PM_GL_POINT};
    pmGL.PolygonMode(PM_GL_FRONT_AND_BACK, Lookup(fill, 3, s.fillMode, PM_GL_FILL));
    // Cull mode 1 drops counter-clockwise triangles, 2 clockwise ones (flag 0; flipped by it).
    if (s.cullMode == 0)
        pmGL.Disable(PM_GL_CULL_FACE);
    else if (s.cullMode == 1 || s.cullMode == 2)
    {
        // The flag swaps the two modes: mode 2 with flag 0 or mode 1 with flag 1 gives true, the
        // other two pairs false. A cull mode outside 0 to 2 reaches neither branch and leaves
        // culling as it was.
        const bool cullClockwise = (s.cullMode == 2) != (s.frontCounterClockwise != 0);
        pmGL.Enable(PM_GL_CULL_FACE);
        pmGL.CullFace(PM_GL_BACK);
        // Back faces are the culled winding; y runs down the target, which flips the winding.
        pmGL.FrontFace(cullClockwise ? PM_GL_CW : PM_GL_CCW);
    }
    if (s.depthBias != 0.0f || s.slopeScaledDepthBias != 0.0f)
    {
        pmGL.Enable(PM_GL_POLYGON_OFFSET_FILL);
        // OpenGL counts the constant offset in smallest depth steps, while the state gives it as a
        // depth value, hence the factor of 2^24: a bias of 0.0001 becomes about 1678 units. The
        // slope factor needs no scaling.
        pmGL.PolygonOffset(s.slopeScaledDepthBias, s.depthBias * 16777216.0f);
    }
    else
        pmGL.Disable(PM_GL_POLYGON_OFFSET_FILL);
    (s.scissorEnable == 1 ? pmGL.Enable : pmGL.Disable)(PM_GL_SCISSOR_TEST);
    (s.depthClipEnable == 0 ? pmGL.Enable : pmGL.Disable)(PM_GL_DEPTH_CLAMP);
    (s.multisampleEnable == 1 ? pmGL.Enable : pmGL.Disable)(PM_GL_MULTISAMPLE);
    (s.antialiasedLineEnable == 1 ? pmGL.Enable : pmGL.Disable)(PM_GL_LINE_SMOOTH);
}

// Logs and sends the whole state, stencil included, even when the stencil test is off.
void ApplyDepthStencil(const pmDepthStencilState& s)
{
    pmProfile_CountStateChange();
    // A test that is off becomes comparison 7, the one that passes every depth.
    const int32_t function = s.depthEnable ? s.depthFunction : 7;
    // OpenGL writes no depth while its depth test is disabled, so the test stays on for a state
    // that only writes. NoTestWrite gives comparison 7 with the test enabled; Disabled gives 7
    // with no write and turns it off.
    const bool enabled = function != 7 || s.depthWriteEnable != 0;
    pmNullDevice_Record("RS ZEnable %d ZWrite %d ZFunc %d", enabled, s.depthWriteEnable != 0, function);
    pmNullDevice_Record("RS Stencil %d masks %u %u ref %u", s.stencilEnable != 0, s.stencilReadMask & 0xFFu,
                        s.stencilWriteMask & 0xFFu, s.stencilReference & 0xFFu);
    pmNullDevice_Record("RS StencilFront %d %d %d %d Back %d %d %d %d", s.frontFail, s.frontDepthFail, s.frontPass,
                        s.frontFunction, s.backFail, s.backDepthFail, s.backPass, s.backFunction);
    if (!pmGL_IsAvailable())
        return;
    (enabled ? pmGL.Enable : pmGL.Disable)(PM_GL_DEPTH_TEST);
    pmGL.DepthMask(s.depthWriteEnable != 0 ? 1 : 0);
    pmGL.DepthFunc(Lookup(k_compare, 8, function, 0x0207));
    (s.stencilEnable != 0 ? pmGL.Enable : pmGL.Disable)(PM_GL_STENCIL_TEST);
    pmGL.StencilMask(s.stencilWriteMask & 0xFFu);
    // Reference and masks are cut to the 8 bits of a stencil value: 0x1FF becomes 0xFF.
    const GLint reference = GLint(s.stencilReference & 0xFFu);
    pmGL.StencilFuncSeparate(PM_GL_FRONT, Lookup(k_compare, 8, s.frontFunction, 0x0207), reference,
                             s.stencilReadMask & 0xFFu);
    pmGL.StencilFuncSeparate(PM_GL_BACK, Lookup(k_compare, 8, s.backFunction, 0x0207), reference,
                             s.stencilReadMask & 0xFFu);
    pmGL.StencilOpSeparate(PM_GL_FRONT, Lookup(k_stencilOp, 8, s.frontFail, PM_GL_KEEP),
                           Lookup(k_stencilOp, 8, s.frontDepthFail, PM_GL_KEEP),
                           Lookup(k_stencilOp, 8, s.frontPass, PM_GL_KEEP));
    pmGL.StencilOpSeparate(PM_GL_BACK, Lookup(k_stencilOp, 8, s.backFail, PM_GL_KEEP),
                           Lookup(k_stencilOp, 8, s.backDepthFail, PM_GL_KEEP),
                           Lookup(k_stencilOp, 8, s.backPass, PM_GL_KEEP));
}

// Stores the alpha test values before the OpenGL check, so pmRenderState_GetAlphaTest answers on
// the null device too.
void ApplyBlend(const pmBlendState& s, uint32_t blendFactor)
{
    pmProfile_CountStateChange();
    s_alphaTest = s.alphaTestEnable != 0;
    s_alphaReference = s.alphaReference & 0xFFu;
    s_alphaFunction = s.alphaFunction;
    pmNullDevice_Record("RS BlendEnable %d", s.blendEnable[0] != 0);
    pmNullDevice_Record("RS Blend %d %d %d Alpha %d %d %d", s.source, s.destination, s.operation, s.sourceAlpha,
                        s.destinationAlpha, s.alphaOperation);
    pmNullDevice_Record("RS BlendFactor 0x%08X", DeviceColour(blendFactor));
    pmNullDevice_Record("RS AlphaTest %d ref %u func %d", s.alphaTestEnable != 0, s.alphaReference & 0xFFu,
                        s.alphaFunction);
    if (!pmGL_IsAvailable())
        return;
    (s.blendEnable[0] != 0 ? pmGL.Enablei : pmGL.Disablei)(PM_GL_BLEND, 0);
    // Unknown factors fall back to one for the source and zero for the destination, which copies
    // the source when the operation is an addition.
    pmGL.BlendFuncSeparate(Lookup(k_blendFactor, 13, s.source, PM_GL_ONE),
                           Lookup(k_blendFactor, 13, s.destination, PM_GL_ZERO),
                           Lookup(k_blendFactor, 13, s.sourceAlpha, PM_GL_ONE),
                           Lookup(k_blendFactor, 13, s.destinationAlpha, PM_GL_ZERO));
    pmGL.BlendEquationSeparate(Lookup(k_blendOp, 5, s.operation, PM_GL_FUNC_ADD),
                               Lookup(k_blendOp, 5, s.alphaOperation, PM_GL_FUNC_ADD));
    float colour[4];
    ColourToFloats(blendFactor, colour);
    // This colour only has an effect through factors 11 and 12, the constant colour and its
    // complement.
    pmGL.BlendColor(colour[0], colour[1], colour[2], colour[3]);
}

// The tolerance is absolute, so it matters only for small values; near 12.0 neighbouring floats
// are already further apart and the test amounts to equality.
bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= 1.1920929e-7f;
}

// Decides whether a flush has to send a slot again, field by field and with a little slack for the
// floats. The search for a shared object compares bytes instead.
bool SameSampler(const pmSamplerState& a, const pmSamplerState& b)
{
    return a.filter == b.filter && a.addressU == b.addressU && a.addressV == b.addressV && a.addressW == b.addressW &&
           NearlyEqual(a.mipLodBias, b.mipLodBias) && a.maxAnisotropy == b.maxAnisotropy &&
           a.borderColour == b.borderColour && NearlyEqual(a.minLod, b.minLod) && NearlyEqual(a.maxLod, b.maxLod);
}

// Finds or makes a sampler object holding these values and binds it to the slot's unit. It does
// not update the slot's applied state; the flush does that after the call.
void ApplySampler(int32_t slot, const pmSamplerState& s)
{
    // Vertex samplers are the device's samplers 257..260.
    const int32_t deviceSampler = slot < k_pixelSamplers ? slot : 257 + (slot - k_pixelSamplers);
    pmNullDevice_Record("SS %d filter %d address %d %d %d bias %g aniso %u border 0x%08X maxmip %d", deviceSampler,
                        s.filter, s.addressU, s.addressV, s.addressW, double(s.mipLodBias), s.maxAnisotropy & 0xFFu,
                        DeviceColour(s.borderColour), int32_t(s.minLod));
    if (!pmGL_IsAvailable())
        return;
    // Object names mean nothing in another context, so the table is emptied without deleting them.
    if (s_sharedSamplerGeneration != pmGL_GetContextGeneration())
    {
        s_sharedSamplerCount = 0;  // made in a context that is gone
        s_sharedSamplerGeneration = pmGL_GetContextGeneration();
    }
    // Objects in this table are not rewritten once filled in, which lets several slots share one.
    // A byte difference such as -0.0 against 0.0 merely makes a second object.
    for (size_t i = 0; i < s_sharedSamplerCount; ++i)
        if (std::memcmp(&s_sharedSamplers[i].state, &s, sizeof(s)) == 0)
        {
            pmGL.BindSampler(GLuint(slot), s_sharedSamplers[i].name);
            return;
        }
    GLuint sampler = 0;
    if (s_sharedSamplerCount < k_sharedSamplerCap)
    {
        pmGL.GenSamplers(1, &sampler);
        // The state is entered here and its parameters are set further down, on the path shared
        // with the fallback object.
        s_sharedSamplers[s_sharedSamplerCount++] = SharedSampler{s, sampler};
    }
    else
    {
        // With the table full, the slot's own object is made once and then refilled on each later
        // change that finds no shared match.
        if (s_samplerObjects[slot] == 0)
            pmGL.GenSamplers(1, &s_samplerObjects[slot]);
        sampler = s_samplerObjects[slot];
    }
    // (minification, magnification, mip): 0 point, 1 linear, 2 anisotropic; mip -1 none.
    static const int8_t k_filters[11][3] = {{0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0},
                                            {1, 0, 1},  {1, 1, -1}, {1, 1, 0}, {1, 1, 1}, {2, 2, 1}};
    // A filter outside 0 to 10 is treated as 9, linear in all three columns.
    const int8_t* f = k_filters[s.filter >= 0 && s.filter <= 10 ? s.filter : 9];
    const bool minLinear = f[0] != 0;
    // This stands when the mip column is -1. Filter 7 {1, 1, -1} stays plain linear, 8 {1, 1, 0}
    // becomes linear with the nearest mip level, and 9 {1, 1, 1} blends between levels.
    GLenum minification = minLinear ? PM_GL_LINEAR : PM_GL_NEAREST;
    if (f[2] == 0)
        minification = minLinear ? PM_GL_LINEAR_MIPMAP_NEAREST : PM_GL_NEAREST_MIPMAP_NEAREST;
    else if (f[2] == 1)
        minification = minLinear ? PM_GL_LINEAR_MIPMAP_LINEAR : PM_GL_NEAREST_MIPMAP_LINEAR;
    pmGL.SamplerParameteri(sampler, PM_GL_TEXTURE_MIN_FILTER, GLint(minification));
    pmGL.SamplerParameteri(sampler, PM_GL_TEXTURE_MAG_FILTER, GLint(f[1] != 0 ? PM_GL_LINEAR : PM_GL_NEAREST));
    pmGL.SamplerParameteri(sampler, PM_GL_TEXTURE_WRAP_S, GLint(Lookup(k_address, 5, s.addressU, PM_GL_REPEAT)));
    pmGL.SamplerParameteri(sampler, PM_GL_TEXTURE_WRAP_T, GLint(Lookup(k_address, 5, s.addressV, PM_GL_REPEAT)));
    pmGL.SamplerParameteri(sampler, PM_GL_TEXTURE_WRAP_R, GLint(Lookup(k_address, 5, s.addressW, PM_GL_REPEAT)));
    pmGL.SamplerParameterf(sampler, PM_GL_TEXTURE_LOD_BIAS, s.mipLodBias);
    // Only filter 10 uses the state's anisotropy; the others send 1. A low byte of 0 is raised to
    // 1, since OpenGL rejects values below 1.
    pmGL.SamplerParameterf(sampler, PM_GL_TEXTURE_MAX_ANISOTROPY,
                           f[0] == 2 ? float((s.maxAnisotropy & 0xFFu) > 0 ? (s.maxAnisotropy & 0xFFu) : 1) : 1.0f);
    float border[4];
    ColourToFloats(s.borderColour, border);
    pmGL.SamplerParameterfv(sampler, PM_GL_TEXTURE_BORDER_COLOR, border);
    // The most detailed mip level allowed.
    pmGL.SamplerParameterf(sampler, PM_GL_TEXTURE_MIN_LOD, std::trunc(s.minLod));
    pmGL.BindSampler(GLuint(slot), sampler);
}
}  // namespace

// The public names are references and not copies, because the setters recognise a predefined state
// by its address in the table.
const pmRasteriserState& pmRasteriserState_CullCW = k_rasteriser[0];
const pmRasteriserState& pmRasteriserState_CullCCW = k_rasteriser[1];
const pmRasteriserState& pmRasteriserState_CullNone = k_rasteriser[2];
const pmRasteriserState& pmRasteriserState_Wireframe = k_rasteriser[3];
const pmRasteriserState& pmRasteriserState_CullCWNoMultisample = k_rasteriser[4];
const pmRasteriserState& pmRasteriserState_CullNoneNoMultisample = k_rasteriser[5];
const pmRasteriserState& pmRasteriserState_CullCCWNoMultisample = k_rasteriser[6];

const pmDepthStencilState& pmDepthStencilState_TestWrite = k_depthStencil[0];
const pmDepthStencilState& pmDepthStencilState_TestNoWrite = k_depthStencil[1];
const pmDepthStencilState& pmDepthStencilState_NoTestWrite = k_depthStencil[2];
const pmDepthStencilState& pmDepthStencilState_Disabled = k_depthStencil[3];
const pmDepthStencilState& pmDepthStencilState_LessTestWrite = k_depthStencil[4];

const pmBlendState& pmBlendState_Opaque = k_blend[0];
const pmBlendState& pmBlendState_AlphaBlend = k_blend[1];
const pmBlendState& pmBlendState_InverseAlphaBlend = k_blend[2];
const pmBlendState& pmBlendState_Additive = k_blend[3];
const pmBlendState& pmBlendState_AlphaAdditive = k_blend[4];
const pmBlendState& pmBlendState_Premultiplied = k_blend[5];
const pmBlendState& pmBlendState_AlphaTest128 = k_blend[6];
const pmBlendState& pmBlendState_PremultipliedKeepAlpha = k_blend[7];
const pmBlendState& pmBlendState_OpaqueZeroFactors = k_blend[8];
const pmBlendState& pmBlendState_Premultiplied2 = k_blend[9];
const pmBlendState& pmBlendState_AlphaBlendPremultipliedAlpha = k_blend[10];
const pmBlendState& pmBlendState_AlphaBlendKeepAlpha = k_blend[11];
const pmBlendState& pmBlendState_PremultipliedKeepAlpha2 = k_blend[12];
const pmBlendState& pmBlendState_AlphaBlendReverseSubtract = k_blend[13];
const pmBlendState& pmBlendState_AlphaTest254 = k_blend[14];
const pmBlendState& pmBlendState_AlphaBlendAlphaTest1 = k_blend[15];
const pmBlendState& pmBlendState_AlphaTest1 = k_blend[16];
const pmBlendState& pmBlendState_Minimum = k_blend[17];

const pmSamplerState& pmSamplerState_TrilinearWrap = k_sampler[0];
const pmSamplerState& pmSamplerState_PointMipPointWrap = k_sampler[1];
const pmSamplerState& pmSamplerState_PointWrap = k_sampler[2];
const pmSamplerState& pmSamplerState_LinearWrap = k_sampler[3];
const pmSamplerState& pmSamplerState_LinearMipPointWrap = k_sampler[4];
const pmSamplerState& pmSamplerState_TrilinearWrap2 = k_sampler[5];
const pmSamplerState& pmSamplerState_LinearBorder = k_sampler[6];
const pmSamplerState& pmSamplerState_LinearClamp = k_sampler[7];
const pmSamplerState& pmSamplerState_PointClamp = k_sampler[8];
const pmSamplerState& pmSamplerState_LinearMipPointClamp = k_sampler[9];
const pmSamplerState& pmSamplerState_TrilinearClamp = k_sampler[10];
const pmSamplerState& pmSamplerState_TrilinearWrapUVClampW = k_sampler[11];
const pmSamplerState& pmSamplerState_LinearBorderWhite = k_sampler[12];

// A null state is ignored. A predefined state is skipped when it was the last one sent; a caller's
// own record is sent each time, since its contents may have changed at the same address.
void pmRasteriserState_Set(const pmRasteriserState* state)
{
    if (state == nullptr)
        return;
    // Recorded before the repeat check, so the current state is right even when nothing is sent.
    s_currentRasteriser = state;
    if (IsPredefined(state, k_rasteriser))
    {
        if (state == s_lastRasteriser)
            return;
        s_lastRasteriser = state;
    }
    else
        s_lastRasteriser = nullptr;
    ApplyRasteriser(*state);
}

// Null until a state has been set. pmRenderState_ForgetPredefined does not clear it.
const pmRasteriserState* pmRasteriserState_GetCurrent()
{
    return s_currentRasteriser;
}

const pmBlendState* pmBlendState_GetCurrent()
{
    return s_currentBlend;
}

void pmDepthStencilState_Set(const pmDepthStencilState* state)
{
    if (state == nullptr)
        return;
    if (IsPredefined(state, k_depthStencil))
    {
        if (state == s_lastDepthStencil)
            return;
        // Remembered for the next call; a caller's own state clears it instead, so going back to
        // the same predefined state is sent again.
        s_lastDepthStencil = state;
    }
    else
        s_lastDepthStencil = nullptr;
    ApplyDepthStencil(*state);
}

void pmBlendState_Set(const pmBlendState* state, uint32_t blendFactor)
{
    if (state == nullptr)
        return;
    s_currentBlend = state;
    if (IsPredefined(state, k_blend))
    {
        if (state == s_lastBlend)
            return;
        s_lastBlend = state;
    }
    else
        s_lastBlend = nullptr;
    ApplyBlend(*state, blendFactor);
}

// False for the never-applied marker, although it sits in the same table.
bool pmSamplerState_IsPredefined(const pmSamplerState* state)
{
    return IsPredefined(state, k_sampler, k_predefinedSamplers);
}

namespace
{
// Maps the public sampler numbers to slots: 0 to 15 stay as they are and 256 to 259 become 16 to
// 19, so 258 gives 18. Other numbers give -1, which callers must check before indexing.
int32_t SamplerSlotOf(int32_t sampler)
{
    if (sampler >= 0 && sampler < k_pixelSamplers)
        return sampler;
    if (sampler >= 256 && sampler < 256 + k_vertexSamplers)
        return k_pixelSamplers + (sampler - 256);
    return -1;
}

// Only notes the request; nothing reaches the device before the next flush, so of several requests
// in between the last one wins. The state must not be null.
void RequestOnSlot(SamplerSlot& entry, const pmSamplerState* state)
{
    if (IsPredefined(state, k_sampler, k_predefinedSamplers))
        entry.requested = state;
    else
    {
        // A caller's record may be temporary: its values are kept as they are now.
        entry.copy = *state;
        entry.requested = &entry.copy;
    }
    entry.pending = true;
}

// Null removes the standing request. The current request and its pending mark are left alone.
void StandOnSlot(SamplerSlot& entry, const pmSamplerState* state)
{
    if (state == nullptr || IsPredefined(state, k_sampler, k_predefinedSamplers))
        entry.standing = state;
    else
    {
        entry.standingCopy = *state;
        entry.standing = &entry.standingCopy;
    }
}
}  // namespace

// Does both jobs: the state is used by the next flush, and it also stays as the fallback for later
// textures that bring no sampler of their own.
void pmSamplerState_Set(const pmSamplerState* state, int32_t sampler)
{
    if (state == nullptr)
        return;
    const int32_t slot = SamplerSlotOf(sampler);
    if (slot < 0)
    {
        crLog_Error("pmSamplerState_Set has been passed an invalid sampler index of %d. Aborting function.\n", sampler);
        return;
    }
    SamplerSlot& entry = s_samplers[slot];
    RequestOnSlot(entry, state);
    StandOnSlot(entry, state);
}

// The request already in the slot stays in force; only the fallback for the next texture changes.
void pmSamplerState_Clear(int32_t sampler)
{
    const int32_t slot = SamplerSlotOf(sampler);
    if (slot >= 0)
        s_samplers[slot].standing = nullptr;
}

// May point into the slot itself, so a later pmSamplerState_Set on the same sampler can change the
// values behind the pointer.
const pmSamplerState* pmSamplerState_GetStanding(int32_t sampler)
{
    const int32_t slot = SamplerSlotOf(sampler);
    return slot >= 0 ? s_samplers[slot].standing : nullptr;
}

void pmSamplerState_RequestForTexture(const pmSamplerState* withTexture, int32_t sampler)
{
    const int32_t slot = SamplerSlotOf(sampler);
    if (slot < 0)
        return;
    SamplerSlot& entry = s_samplers[slot];
    // The texture's own state wins, then the standing request, then trilinear wrap. The standing
    // request is not changed, so one texture's sampler does not leak into the next draw.
    const pmSamplerState* state = withTexture != nullptr ? withTexture
                                  : entry.standing != nullptr ? entry.standing
                                                              : &pmSamplerState_TrilinearWrap;
    RequestOnSlot(entry, state);
}

// Without mip levels an anisotropic state is turned into filter 9 with anisotropy 1. Other states
// come back unchanged.
pmSamplerState pmSamplerState_ForTexture(const pmSamplerState& state, bool mipMapped)
{
    if (state.filter != k_anisotropicFilter || mipMapped)
        return state;
    pmSamplerState linear = state;
    linear.filter = k_trilinearFilter;
    linear.maxAnisotropy = 1;
    return linear;
}

// Has to run after the textures of a draw are bound and before the draw, as it reads whether the
// bound texture has mip levels.
void pmSamplerState_Flush()
{
    for (int32_t slot = 0; slot < k_samplers; ++slot)
    {
        SamplerSlot& entry = s_samplers[slot];
        if (entry.requested == nullptr)
            continue;
        // An anisotropic request follows the texture bound since: it changes with no request.
        const bool anisotropic = entry.requested->filter == k_anisotropicFilter;
        if (!entry.pending && !anisotropic)
            continue;
        // Slots and units share their numbers: pixel samplers 0..15, vertex samplers 16..19.
        const pmSamplerState state = pmSamplerState_ForTexture(*entry.requested, pmTexture_IsBoundMipMapped(uint32_t(slot)));
        // The adapted state is compared and stored, not the request. A request with filter 10 on a
        // texture without mips is applied as filter 9; when a mipmapped texture follows, 10
        // differs from 9 and is sent without a new request.
        if (!SameSampler(state, entry.applied))
        {
            ApplySampler(slot, state);
            entry.applied = state;
        }
        entry.pending = false;
    }
}

// Gives the state as asked for, before the flush adapts it to the texture; null for a bad index or
// a slot not yet requested.
const pmSamplerState* pmSamplerState_GetRequested(int32_t sampler)
{
    const int32_t slot = SamplerSlotOf(sampler);
    return slot >= 0 ? s_samplers[slot].requested : nullptr;
}

// Saves the standing requests of a range of pixel samplers for the destructor to restore. The
// range is clamped: first 14 with count 5 covers 14 and 15 at most, and a negative count saves
// nothing.
pmSamplerStateKeeper::pmSamplerStateKeeper(int32_t first, int32_t count)
{
    m_first = std::clamp(first, 0, k_pixelSamplers);
    m_count = std::clamp(count, 0, std::min(k_capacity, k_pixelSamplers - m_first));
    for (int32_t i = 0; i < m_count; ++i)
    {
        const pmSamplerState* standing = s_samplers[m_first + i].standing;
        if (standing != nullptr && !IsPredefined(standing, k_sampler, k_predefinedSamplers))
        {
            // A standing request that is not predefined lives in the slot and would be overwritten
            // by the next set, so its values are copied and the pointer is moved to the copy.
            m_values[i] = *standing;
            standing = &m_values[i];
        }
        m_requested[i] = standing;
    }
}

pmSamplerStateKeeper::~pmSamplerStateKeeper()
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        SamplerSlot& entry = s_samplers[m_first + i];
        // A sampler that had no standing request has none again: its next texture decides.
        StandOnSlot(entry, m_requested[i]);
        // Also requested again, so the next flush brings the unit back. Both helpers copy a state
        // that is not predefined, so nothing points into this object once it is gone.
        if (m_requested[i] != nullptr)
            RequestOnSlot(entry, m_requested[i]);
    }
}

// For a valid target the mask is stored as asked, while the device may get 0.
void pmWriteMask_Set(uint32_t mask, uint32_t target)
{
    if (target >= 4)
    {
        crLog_Error("Not a valid W32DX9 render target index!\n");
        target = 0;
    }
    else
        s_writeMasks[target] = mask;
    pmNullDevice_Record("RS ColorWriteEnable %u 0x%X", target, mask);
    if (pmGL_IsAvailable())
    {
        // OpenGL leaves a colour output undefined when the program does not write it, so such a
        // target is masked off. With outputs 0x1, mask 15 on target 2 is stored as 15 and sent as
        // 0. Target 0 is exempt.
        if (target > 0 && (s_programOutputs & (1u << target)) == 0)
            mask = 0;
        pmGL.ColorMaski(target, (mask & 1u) != 0, (mask & 2u) != 0, (mask & 4u) != 0, (mask & 8u) != 0);
    }
}

// Sends the four stored masks again, with the same muting, for use after something else has
// changed the device's masks. It leaves stored values and log untouched.
void pmWriteMask_Reapply()
{
    if (!pmGL_IsAvailable())
        return;
    for (uint32_t target = 0; target < 4; ++target)
    {
        const uint32_t mask = target == 0 || (s_programOutputs & (1u << target)) != 0 ? s_writeMasks[target] : 0u;
        pmGL.ColorMaski(target, (mask & 1u) != 0, (mask & 2u) != 0, (mask & 4u) != 0, (mask & 8u) != 0);
    }
}

void pmWriteMask_SetProgramOutputs(uint32_t outputs)
{
    // Bit 0 is dropped because target 0 is not muted. Going from 0xF to 0x3 gives 0xC, so only
    // targets 2 and 3 are sent, both with 0.
    const uint32_t changed = (outputs ^ s_programOutputs) & 0xEu;
    // Stored before the early return, so later mask calls use the new outputs in any case.
    s_programOutputs = outputs;
    if (changed == 0 || !pmGL_IsAvailable())
        return;
    for (uint32_t target = 1; target < 4; ++target)
        if ((changed & (1u << target)) != 0)
        {
            // A target the program writes again gets its stored mask back, without the caller
            // having to set it anew.
            const uint32_t mask = (outputs & (1u << target)) != 0 ? s_writeMasks[target] : 0u;
            pmGL.ColorMaski(target, (mask & 1u) != 0, (mask & 2u) != 0, (mask & 4u) != 0, (mask & 8u) != 0);
        }
}

// Returns the mask as asked for, even while the target is muted.
uint32_t pmWriteMask_Get(uint32_t target)
{
    if (target >= 4)
    {
        crLog_Error("pmWriteMask_Get has been passed an invalid target index of %d. Aborting function.\n",
                    int32_t(target));
        return 0;
    }
    return s_writeMasks[target];
}

// Makes the next set of each kind go out even if it names the same predefined state. Needed
// whenever the device's state was changed without going through the setters.
void pmRenderState_ForgetPredefined()
{
    s_lastRasteriser = nullptr;
    s_lastDepthStencil = nullptr;
    s_lastBlend = nullptr;
}

void pmRenderState_ApplyDefaults()
{
    pmRasteriserState_Set(&pmRasteriserState_CullCW);
    pmDepthStencilState_Set(&pmDepthStencilState_TestWrite);
    pmBlendState_Set(&pmBlendState_Opaque, 0);
    // pmSamplerState_Set also makes its state the standing request, so that is cleared after the
    // call and not before. The applied marker makes the next flush send the slot again. Slot 17 is
    // passed as sampler 257.
    for (int32_t slot = 0; slot < k_samplers; ++slot)
    {
        pmSamplerState_Set(&pmSamplerState_TrilinearWrap, slot < k_pixelSamplers ? slot : 256 + slot - k_pixelSamplers);
        // A frame begins with no standing request: each texture is read as it is set.
        s_samplers[slot].standing = nullptr;
        s_samplers[slot].copy = pmSamplerState_TrilinearWrap;
        s_samplers[slot].applied = k_neverApplied;
    }
    for (uint32_t target = 0; target < 4; ++target)
        pmWriteMask_Set(15, target);
}

// Reports the alpha test of the blend state sent last and returns whether it is on. Either pointer
// may be null. Reference and function are filled in even when the test is off.
bool pmRenderState_GetAlphaTest(uint32_t* reference, int32_t* function)
{
    if (reference != nullptr)
        *reference = s_alphaReference;
    if (function != nullptr)
        *function = s_alphaFunction;
    return s_alphaTest;
}

// Deletes the sampler objects and forgets what was applied, while requests, standing requests and
// write masks stay.
void pmRenderState_ReleaseDeviceObjects()
{
    if (pmGL_IsAvailable())
        for (GLuint& sampler : s_samplerObjects)
            if (sampler != 0)
                pmGL.DeleteSamplers(1, &sampler);
    // Cleared with or without a context, so an old name is not bound later.
    std::memset(s_samplerObjects, 0, sizeof(s_samplerObjects));
    // Names from an earlier context are not deleted, because the same numbers may belong to other
    // objects in the present one.
    if (pmGL_IsAvailable() && s_sharedSamplerGeneration == pmGL_GetContextGeneration())
        for (size_t i = 0; i < s_sharedSamplerCount; ++i)
            pmGL.DeleteSamplers(1, &s_sharedSamplers[i].name);
    s_sharedSamplerCount = 0;
    // With the marker in place, a slot's next request is sent even if it repeats the values from
    // before the release.
    for (SamplerSlot& entry : s_samplers)
        entry.applied = k_neverApplied;
    pmRenderState_ForgetPredefined();
}
