#pragma once
// Fixed-function device state in four records (rasteriser, depth-stencil, blend, sampler)
// and the colour write masks. The library's 43 predefined records are recognised by
// address, so setting the one already set costs a comparison; a caller's own record is
// applied every time. Sampler requests wait for pmSamplerState_Flush before each draw and
// send only what changed.

#include <cstdint>

struct pmRasteriserState
{
    int32_t fillMode;  // 0 wireframe, 1 solid, 2 point
    int32_t cullMode;  // 0 none, 1 and 2 one winding each
    int32_t frontCounterClockwise;
    float depthBias;
    float depthBiasClamp;  // not applied
    float slopeScaledDepthBias;
    int32_t depthClipEnable;  // 0: depth clamped, nothing clipped at the near and far planes
    int32_t scissorEnable;
    int32_t multisampleEnable;
    int32_t antialiasedLineEnable;
};

// Compare functions: 0 never, 1 less, 2 equal, 3 less-equal, 4 greater, 5 not-equal,
// 6 greater-equal, 7 always. Stencil operations: 0 keep, 1 zero, 2 replace, 3 increment
// saturated, 4 decrement saturated, 5 invert, 6 increment, 7 decrement.
struct pmDepthStencilState
{
    int32_t depthEnable;
    int32_t depthWriteEnable;
    int32_t depthFunction;
    int32_t stencilEnable;
    uint32_t stencilReadMask;
    uint32_t stencilWriteMask;
    int32_t frontFail, frontDepthFail, frontPass, frontFunction;
    int32_t backFail, backDepthFail, backPass, backFunction;
    uint32_t stencilReference;
};

// Blend factors: 0 zero, 1 one, 2 source colour, 3 inverse source colour, 4 source alpha,
// 5 inverse source alpha, 6 destination alpha, 7 inverse destination alpha, 8 destination
// colour, 9 inverse destination colour, 10 source alpha saturated, 11 blend factor,
// 12 inverse blend factor. Operations: 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max.
struct pmBlendState
{
    int32_t alphaToCoverageEnable;  // not applied
    int32_t blendEnable[4];         // only target 0's is applied
    int32_t source;
    int32_t destination;
    int32_t operation;
    int32_t sourceAlpha;
    int32_t destinationAlpha;
    int32_t alphaOperation;
    int32_t alphaTestEnable;
    uint32_t alphaReference;
    int32_t alphaFunction;
};

// Filter 0..10 (point/linear/anisotropic for minification, magnification and mip);
// addresses 0 wrap, 1 mirror, 2 clamp, 3 border, 4 mirror once.
struct pmSamplerState
{
    int32_t filter;
    int32_t addressU;
    int32_t addressV;
    int32_t addressW;
    float mipLodBias;
    uint32_t maxAnisotropy;
    uint32_t borderColour;  // 0xRRGGBBAA
    float minLod;
    float maxLod;  // not applied
};

extern const pmRasteriserState& pmRasteriserState_CullCW;
extern const pmRasteriserState& pmRasteriserState_CullCCW;
extern const pmRasteriserState& pmRasteriserState_CullNone;
extern const pmRasteriserState& pmRasteriserState_Wireframe;
extern const pmRasteriserState& pmRasteriserState_CullCWNoMultisample;
extern const pmRasteriserState& pmRasteriserState_CullNoneNoMultisample;
extern const pmRasteriserState& pmRasteriserState_CullCCWNoMultisample;

extern const pmDepthStencilState& pmDepthStencilState_TestWrite;
extern const pmDepthStencilState& pmDepthStencilState_TestNoWrite;
extern const pmDepthStencilState& pmDepthStencilState_NoTestWrite;
extern const pmDepthStencilState& pmDepthStencilState_Disabled;
extern const pmDepthStencilState& pmDepthStencilState_LessTestWrite;

extern const pmBlendState& pmBlendState_Opaque;
extern const pmBlendState& pmBlendState_AlphaBlend;
extern const pmBlendState& pmBlendState_InverseAlphaBlend;
extern const pmBlendState& pmBlendState_Additive;
extern const pmBlendState& pmBlendState_AlphaAdditive;
extern const pmBlendState& pmBlendState_Premultiplied;
extern const pmBlendState& pmBlendState_AlphaTest128;
extern const pmBlendState& pmBlendState_PremultipliedKeepAlpha;
extern const pmBlendState& pmBlendState_OpaqueZeroFactors;
extern const pmBlendState& pmBlendState_Premultiplied2;
extern const pmBlendState& pmBlendState_AlphaBlendPremultipliedAlpha;
extern const pmBlendState& pmBlendState_AlphaBlendKeepAlpha;
extern const pmBlendState& pmBlendState_PremultipliedKeepAlpha2;
extern const pmBlendState& pmBlendState_AlphaBlendReverseSubtract;
extern const pmBlendState& pmBlendState_AlphaTest254;
extern const pmBlendState& pmBlendState_AlphaBlendAlphaTest1;
extern const pmBlendState& pmBlendState_AlphaTest1;
extern const pmBlendState& pmBlendState_Minimum;

extern const pmSamplerState& pmSamplerState_TrilinearWrap;
extern const pmSamplerState& pmSamplerState_PointMipPointWrap;
extern const pmSamplerState& pmSamplerState_PointWrap;
extern const pmSamplerState& pmSamplerState_LinearWrap;
extern const pmSamplerState& pmSamplerState_LinearMipPointWrap;
extern const pmSamplerState& pmSamplerState_TrilinearWrap2;
extern const pmSamplerState& pmSamplerState_LinearBorder;
extern const pmSamplerState& pmSamplerState_LinearClamp;
extern const pmSamplerState& pmSamplerState_PointClamp;
extern const pmSamplerState& pmSamplerState_LinearMipPointClamp;
extern const pmSamplerState& pmSamplerState_TrilinearClamp;
extern const pmSamplerState& pmSamplerState_TrilinearWrapUVClampW;
extern const pmSamplerState& pmSamplerState_LinearBorderWhite;

void pmRasteriserState_Set(const pmRasteriserState* state);
// The state last set (null before any).
const pmRasteriserState* pmRasteriserState_GetCurrent();
void pmDepthStencilState_Set(const pmDepthStencilState* state);
// blendFactor is 0xRRGGBBAA.
void pmBlendState_Set(const pmBlendState* state, uint32_t blendFactor);
// The state last set (null before any).
const pmBlendState* pmBlendState_GetCurrent();
// Samplers 0..15 are the pixel samplers, 256..259 the vertex samplers 0..3. A caller's request
// stands for the textures later set on that sampler without a sampler of their own, until it is
// cleared, a keeper it was made under goes, or the frame ends.
void pmSamplerState_Set(const pmSamplerState* state, int32_t sampler);
// Ends the sampler's standing request: its next texture set without a sampler is read with the
// frame's default (trilinear, wrapping).
void pmSamplerState_Clear(int32_t sampler);
// The sampler's standing request (null when none stands, or for an index that is no sampler).
const pmSamplerState* pmSamplerState_GetStanding(int32_t sampler);
// A draw's texture on the sampler (the shader's flush): read with the state set with the texture,
// else the standing request, else the frame's default; never with what an earlier draw's texture
// was read with. The request is for this draw alone.
void pmSamplerState_RequestForTexture(const pmSamplerState* withTexture, int32_t sampler);
// Whether the record is one of the library's predefined sampler descriptions.
bool pmSamplerState_IsPredefined(const pmSamplerState* state);
// Sends the requests that changed. Anisotropic filtering is a finer choice among a texture's mip
// levels: on a unit whose texture has one level the request is sent as trilinear (a software
// rasteriser would walk the pixel's whole footprint on that level, many times the cost of the draw).
void pmSamplerState_Flush();
// The state a request becomes on a texture with or without a mip chain.
pmSamplerState pmSamplerState_ForTexture(const pmSamplerState& state, bool mipMapped);
// The values requested for a sampler (null for an index that is no sampler, or one never set).
const pmSamplerState* pmSamplerState_GetRequested(int32_t sampler);

// Keeps the standing requests of the pixel samplers [first, first + count) and puts them back when
// it goes (none where none stood): a pass that sets samplers of its own leaves the passes after it
// sampling as they did before it. Requests cost nothing until a draw flushes them, and a state the sampler
// already has is not sent again.
class pmSamplerStateKeeper
{
public:
    pmSamplerStateKeeper(int32_t first, int32_t count);
    ~pmSamplerStateKeeper();
    pmSamplerStateKeeper(const pmSamplerStateKeeper&) = delete;
    pmSamplerStateKeeper& operator=(const pmSamplerStateKeeper&) = delete;

private:
    static constexpr int32_t k_capacity = 16;
    int32_t m_first = 0;
    int32_t m_count = 0;
    // A library record by its address, a caller's by its values.
    const pmSamplerState* m_requested[k_capacity] = {};
    pmSamplerState m_values[k_capacity] = {};
};
void pmWriteMask_Set(uint32_t mask, uint32_t target);
uint32_t pmWriteMask_Get(uint32_t target);
// The colour outputs the bound program writes (bit n: location n). A target past the first that
// the program leaves unwritten is masked off while it is bound: GL leaves such a target's values
// undefined, and the scene's view-depth target would take whatever the draw left there.
void pmWriteMask_SetProgramOutputs(uint32_t outputs);
// Sends the write masks in force again (after a clear that set its own).
void pmWriteMask_Reapply();
void pmRenderState_ForgetPredefined();
void pmRenderState_ApplyDefaults();
// The alpha test in force (no fixed-function alpha test in GL core: shaders read it).
bool pmRenderState_GetAlphaTest(uint32_t* reference, int32_t* function);
// Releases the GL sampler objects (before the context goes).
void pmRenderState_ReleaseDeviceObjects();
