// The mixer's DSP units (the low-pass biquad and the environmental reverb) and the master bus's
// peak limiter.
//
// The reverb: the mean of both input sides is shaped by the room's high and low shelves and
// written into a pre-delay line. Eight taps per side from the first reflection on make the early
// reflections; a later tap, through four all-pass diffusers, feeds a feedback delay network of
// eight lines mixed by a Householder matrix, each line with a gain and a one-pole low-pass that
// give the decay time at low frequencies and the shorter one above the reference frequency. Two
// orthogonal sign patterns over the lines give the tail's left and right sides. The tail is
// scaled so that its energy is about that of the input whatever the decay time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Sound/SNV_MixerInternal.h"

namespace SNV::Mixer
{
constexpr int32_t k_reverbLines = 8;
constexpr int32_t k_reverbTaps = 8;
constexpr int32_t k_reverbDiffusers = 4;

struct ReverbState
{
    float* memory = nullptr;   // every line below, in one piece of the block
    // The feedback network.
    float* lines[k_reverbLines] = {};
    int32_t lineCapacity[k_reverbLines] = {};
    int32_t lineLength[k_reverbLines] = {};
    int32_t linePosition[k_reverbLines] = {};
    float lineB[k_reverbLines] = {};     // gain x (1 - pole)
    float linePole[k_reverbLines] = {};
    float lineState[k_reverbLines] = {};
    float lateScale = 0.0f;
    // The pre-delay (mono) with the reflection taps and the tail's tap.
    float* pre = nullptr;
    int32_t preCapacity = 0;
    int32_t prePosition = 0;
    int32_t tapDelay[2][k_reverbTaps] = {};
    float tapGain[2][k_reverbTaps] = {};
    int32_t lateDelay = 0;
    // The diffusers.
    float* diffusers[k_reverbDiffusers] = {};
    int32_t diffuserLength[k_reverbDiffusers] = {};
    int32_t diffuserPosition[k_reverbDiffusers] = {};
    float diffusion = 0.0f;
    // The input's shelves (one-pole low-passes at the reference and at 250 Hz).
    float highPole = 0.0f, highGain = 1.0f, highState = 0.0f;
    float lowPole = 0.0f, lowGain = 1.0f, lowState = 0.0f;
    // Output levels.
    float dry = 1.0f, early = 0.0f, late = 0.0f;
    // Silence detection: the tail is cut (and the lines cleared) once it is inaudible.
    float inputPeak = 0.0f;
    int32_t quietBlocks = 0;
    bool ringing = false;
    bool clear = true;   // the lines hold nothing
};

namespace
{
struct ReverbRange
{
    float minimum, maximum, initial;
};

constexpr ReverbRange k_reverbRanges[SfxReverb_ParameterCount] = {
    {-10000.0f, 0.0f, 0.0f},        // dry level
    {-10000.0f, 0.0f, -10000.0f},   // room
    {-10000.0f, 0.0f, 0.0f},        // room HF
    {0.0f, 10.0f, 0.0f},            // room rolloff
    {0.1f, 20.0f, 1.0f},            // decay time
    {0.1f, 2.0f, 0.5f},             // decay HF ratio
    {-10000.0f, 1000.0f, -10000.0f},// reflections level
    {0.0f, 0.3f, 0.02f},            // reflections delay
    {-10000.0f, 2000.0f, 0.0f},     // reverb level
    {0.0f, 0.1f, 0.04f},            // reverb delay
    {0.0f, 100.0f, 100.0f},         // diffusion
    {0.0f, 100.0f, 100.0f},         // density
    {20.0f, 20000.0f, 5000.0f},     // HF reference
    {-10000.0f, 0.0f, 0.0f},        // room LF
};

// Lengths at 48 kHz at full density: mutually prime, 30 to 58 ms.
constexpr int32_t k_reverbLineLengths[k_reverbLines] = {1433, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
constexpr int32_t k_reverbDiffuserLengths[k_reverbDiffusers] = {142, 107, 379, 277};
// The reflections' spread after the first one, milliseconds, and their gains before scaling.
constexpr float k_reverbTapTimes[2][k_reverbTaps] = {{0.0f, 3.1f, 5.7f, 8.3f, 11.9f, 14.2f, 17.5f, 19.8f},
                                                      {1.3f, 4.4f, 6.9f, 9.8f, 12.6f, 15.7f, 18.1f, 20.9f}};
constexpr float k_reverbTapSpread = 0.021f;
// Output patterns: orthogonal, so the two sides of the tail are uncorrelated.
constexpr float k_reverbLeft[k_reverbLines] = {1, 1, -1, -1, 1, 1, -1, -1};
constexpr float k_reverbRight[k_reverbLines] = {1, -1, 1, -1, -1, 1, -1, 1};
constexpr float k_reverbQuiet = 1e-7f;   // -140 dB

float dspMillibels(float mB)
{
    return mB <= -10000.0f ? 0.0f : std::pow(10.0f, mB / 2000.0f);
}

// The pole of a one-pole low-pass y = (1 - p) x + p y' with its -3 dB point at the frequency.
float dspOnePole(float hz, int32_t rate)
{
    const float x = std::exp(-2.0f * 3.14159265f * std::clamp(hz, 1.0f, 0.49f * float(rate)) / float(rate));
    return std::clamp(x, 0.0f, 0.9999f);
}

// The pole of a one-pole low-pass whose gain at w (radians per sample) is r times its DC gain.
float dspDampingPole(float r, float w)
{
    r = std::clamp(r, 0.0f, 1.0f);
    const float r2 = r * r;
    if (r2 >= 0.99999f)
        return 0.0f;
    const float c = 1.0f - r2 * std::cos(w);
    const float d = 1.0f - r2;
    return std::clamp((c - std::sqrt(std::max(c * c - d * d, 0.0f))) / d, 0.0f, 0.9999f);
}

float dspLineLength(int32_t base, float densityPercent, int32_t rate)
{
    const float scale = 0.5f + 0.5f * std::clamp(densityPercent, 0.0f, 100.0f) / 100.0f;
    return float(base) * scale * float(rate) / 48000.0f;
}

void reverbClearLines(ReverbState* r)
{
    std::memset(r->lines[0], 0, sizeof(float) * size_t(r->lineCapacity[0]));
    for (int32_t i = 1; i < k_reverbLines; ++i)
        std::memset(r->lines[i], 0, sizeof(float) * size_t(r->lineCapacity[i]));
    std::memset(r->pre, 0, sizeof(float) * size_t(r->preCapacity));
    for (int32_t i = 0; i < k_reverbDiffusers; ++i)
        std::memset(r->diffusers[i], 0, sizeof(float) * size_t(r->diffuserLength[i]));
    std::fill(std::begin(r->lineState), std::end(r->lineState), 0.0f);
    r->highState = r->lowState = 0.0f;
    r->clear = true;
}

// Works the parameters into delays, gains and filters.
void reverbConfigure(const DSP::State* dsp, ReverbState* r, int32_t rate)
{
    const float* p = dsp->parameters;
    const float decay = std::clamp(p[SfxReverb_DecayTime], 0.1f, 20.0f);
    // A tail that rings longer above the reference than below would build up: at most 1.
    const float hfRatio = std::clamp(p[SfxReverb_DecayHFRatio], 0.1f, 1.0f);
    const float w = 2.0f * 3.14159265f * std::clamp(p[SfxReverb_HFReference], 20.0f, 0.45f * float(rate)) / float(rate);
    float meanGain2 = 0.0f;
    for (int32_t i = 0; i < k_reverbLines; ++i)
    {
        const int32_t length =
            std::clamp(int32_t(std::lround(dspLineLength(k_reverbLineLengths[i], p[SfxReverb_Density], rate))), 8,
                       r->lineCapacity[i]);
        r->lineLength[i] = length;
        // -60 dB after the decay time: each pass through a line of n frames loses 60 n / (T rate) dB.
        const float gain = std::pow(10.0f, -3.0f * float(length) / (decay * float(rate)));
        const float gainHigh = std::pow(10.0f, -3.0f * float(length) / (decay * hfRatio * float(rate)));
        const float pole = dspDampingPole(gainHigh / gain, w);
        r->linePole[i] = pole;
        r->lineB[i] = gain * (1.0f - pole);
        meanGain2 += gain * gain;
    }
    meanGain2 /= float(k_reverbLines);
    // The tail's energy is about the input's: the first pass through the lines keeps g^2 of it
    // and every further pass g^2 of the one before, g^2 / (1 - g^2) in all.
    r->lateScale = std::sqrt(std::max(1.0f - meanGain2, 1e-6f) / (meanGain2 * float(k_reverbLines)));
    r->diffusion = 0.7f * std::clamp(p[SfxReverb_Diffusion], 0.0f, 100.0f) / 100.0f;

    const float first = std::clamp(p[SfxReverb_ReflectionsDelay], 0.0f, 0.3f);
    for (int32_t side = 0; side < 2; ++side)
    {
        float energy = 0.0f;
        for (int32_t k = 0; k < k_reverbTaps; ++k)
        {
            const float at = first + k_reverbTapTimes[side][k] * 0.001f;
            r->tapDelay[side][k] = std::clamp(int32_t(std::lround(at * float(rate))), 0, r->preCapacity - 1);
            const float g = std::pow(0.85f, float(k)) * ((k & 1) != 0 ? -1.0f : 1.0f);
            r->tapGain[side][k] = g;
            energy += g * g;
        }
        for (int32_t k = 0; k < k_reverbTaps; ++k)
            r->tapGain[side][k] /= std::sqrt(energy);
    }
    const float lateAt = first + std::clamp(p[SfxReverb_ReverbDelay], 0.0f, 0.1f);
    r->lateDelay = std::clamp(int32_t(std::lround(lateAt * float(rate))), 0, r->preCapacity - 1);

    r->highPole = dspOnePole(p[SfxReverb_HFReference], rate);
    r->highGain = dspMillibels(p[SfxReverb_RoomHF]);
    r->lowPole = dspOnePole(250.0f, rate);
    r->lowGain = dspMillibels(p[SfxReverb_RoomLF]);
    const float room = dspMillibels(p[SfxReverb_Room]);
    r->dry = dspMillibels(p[SfxReverb_DryLevel]);
    r->early = room * dspMillibels(p[SfxReverb_ReflectionsLevel]);
    r->late = room * dspMillibels(p[SfxReverb_ReverbLevel]) * r->lateScale;
}

void reverbProcess(DSP::State* dsp, float* stereo, uint32_t frames, int32_t rate)
{
    ReverbState* r = dsp->reverb;
    if (dsp->dirty)
    {
        reverbConfigure(dsp, r, rate);
        dsp->dirty = false;
    }
    float inputPeak = 0.0f;
    for (uint32_t i = 0; i < 2 * frames; ++i)
        inputPeak = std::max(inputPeak, std::fabs(stereo[i]));
    const bool wet = r->early > 0.0f || r->late > 0.0f;
    if (!wet || (r->clear && inputPeak == 0.0f))
    {
        // Nothing reverberates: the dry part alone, and the lines forgotten.
        if (!r->clear)
            reverbClearLines(r);
        r->ringing = false;
        if (r->dry != 1.0f)
        {
            for (uint32_t i = 0; i < 2 * frames; ++i)
                stereo[i] *= r->dry;
        }
        return;
    }
    r->clear = false;
    const int32_t preCapacity = r->preCapacity;
    float outputPeak = 0.0f;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float left = stereo[2 * i];
        const float right = stereo[2 * i + 1];
        // The room's shelves on the mean of both sides.
        float x = 0.5f * (left + right);
        r->highState = (1.0f - r->highPole) * x + r->highPole * r->highState;
        x = r->highState + r->highGain * (x - r->highState);
        r->lowState = (1.0f - r->lowPole) * x + r->lowPole * r->lowState;
        x = r->lowGain * r->lowState + (x - r->lowState);
        r->pre[r->prePosition] = x;

        // Early reflections.
        float earlyLeft = 0.0f;
        float earlyRight = 0.0f;
        for (int32_t k = 0; k < k_reverbTaps; ++k)
        {
            int32_t at = r->prePosition - r->tapDelay[0][k];
            earlyLeft += r->tapGain[0][k] * r->pre[at < 0 ? at + preCapacity : at];
            at = r->prePosition - r->tapDelay[1][k];
            earlyRight += r->tapGain[1][k] * r->pre[at < 0 ? at + preCapacity : at];
        }
        // The tail's input through the diffusers.
        int32_t at = r->prePosition - r->lateDelay;
        float in = r->pre[at < 0 ? at + preCapacity : at];
        for (int32_t d = 0; d < k_reverbDiffusers; ++d)
        {
            float* line = r->diffusers[d];
            const int32_t position = r->diffuserPosition[d];
            const float delayed = line[position];
            const float v = in + r->diffusion * delayed;
            line[position] = v;
            in = delayed - r->diffusion * v;
            r->diffuserPosition[d] = position + 1 == r->diffuserLength[d] ? 0 : position + 1;
        }
        if (++r->prePosition == preCapacity)
            r->prePosition = 0;

        // The network: damped line outputs, Householder feedback.
        float y[k_reverbLines];
        float sum = 0.0f;
        for (int32_t l = 0; l < k_reverbLines; ++l)
        {
            int32_t read = r->linePosition[l] - r->lineLength[l];
            if (read < 0)
                read += r->lineCapacity[l];
            const float v = r->lineB[l] * r->lines[l][read] + r->linePole[l] * r->lineState[l];
            r->lineState[l] = v;
            y[l] = v;
            sum += v;
        }
        sum *= 2.0f / float(k_reverbLines);
        float lateLeft = 0.0f;
        float lateRight = 0.0f;
        for (int32_t l = 0; l < k_reverbLines; ++l)
        {
            float* line = r->lines[l];
            line[r->linePosition[l]] = y[l] - sum + ((l & 1) != 0 ? -in : in);
            if (++r->linePosition[l] == r->lineCapacity[l])
                r->linePosition[l] = 0;
            lateLeft += k_reverbLeft[l] * y[l];
            lateRight += k_reverbRight[l] * y[l];
        }
        const float wetLeft = r->early * earlyLeft + r->late * lateLeft;
        const float wetRight = r->early * earlyRight + r->late * lateRight;
        outputPeak = std::max(outputPeak, std::max(std::fabs(wetLeft), std::fabs(wetRight)));
        stereo[2 * i] = r->dry * left + wetLeft;
        stereo[2 * i + 1] = r->dry * right + wetRight;
    }
    // Denormals would slow the tail down: filter states that small are zero.
    for (float& v : r->lineState)
        v = std::fabs(v) < 1e-20f ? 0.0f : v;
    r->highState = std::fabs(r->highState) < 1e-20f ? 0.0f : r->highState;
    r->lowState = std::fabs(r->lowState) < 1e-20f ? 0.0f : r->lowState;
    // Rings on until the tail is inaudible over a whole pre-delay's worth of blocks (so that
    // input still inside the pre-delay is heard).
    if (inputPeak > k_reverbQuiet || outputPeak > k_reverbQuiet)
        r->quietBlocks = 0;
    else
        ++r->quietBlocks;
    const int32_t quietLimit = 1 + preCapacity / int32_t(std::max<uint32_t>(frames, 1));
    r->ringing = r->quietBlocks <= quietLimit;
    if (!r->ringing)
        reverbClearLines(r);
}

void lowPassProcess(DSP::State* dsp, float* stereo, uint32_t frames, int32_t rate)
{
    if (dsp->dirty)
    {
        const float nyquist = 0.5f * float(rate);
        const float cutoff = std::clamp(dsp->parameters[LowPass_Cutoff], 10.0f, nyquist * 0.98f);
        const float q = 0.70710678f * std::clamp(dsp->parameters[LowPass_Resonance], 1.0f, 10.0f);
        const float w0 = 2.0f * 3.14159265358979f * cutoff / float(rate);
        const float cosine = std::cos(w0);
        const float alpha = std::sin(w0) / (2.0f * q);
        const float a0 = 1.0f + alpha;
        dsp->b0 = (1.0f - cosine) * 0.5f / a0;
        dsp->b1 = (1.0f - cosine) / a0;
        dsp->b2 = dsp->b0;
        dsp->a1 = -2.0f * cosine / a0;
        dsp->a2 = (1.0f - alpha) / a0;
        dsp->dirty = false;
    }
    // Both sides in one pass: two independent recursions keep the pipeline busy.
    const float b0 = dsp->b0, b1 = dsp->b1, b2 = dsp->b2, a1 = dsp->a1, a2 = dsp->a2;
    float l1 = dsp->z1[0], l2 = dsp->z2[0];
    float r1 = dsp->z1[1], r2 = dsp->z2[1];
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float xl = stereo[2 * i];
        const float xr = stereo[2 * i + 1];
        const float yl = b0 * xl + l1;
        const float yr = b0 * xr + r1;
        l1 = b1 * xl - a1 * yl + l2;
        r1 = b1 * xr - a1 * yr + r2;
        l2 = b2 * xl - a2 * yl;
        r2 = b2 * xr - a2 * yr;
        stereo[2 * i] = yl;
        stereo[2 * i + 1] = yr;
    }
    auto flush = [](float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; };
    dsp->z1[0] = flush(l1);
    dsp->z2[0] = flush(l2);
    dsp->z1[1] = flush(r1);
    dsp->z2[1] = flush(r2);
}
}  // namespace

Result DSP_Setup(DSP::State* dsp, DSPType type, int32_t rate)
{
    dsp->type = type;
    dsp->dirty = true;
    if (type == DSPType::LowPass)
    {
        dsp->parameters[LowPass_Cutoff] = 5000.0f;
        dsp->parameters[LowPass_Resonance] = 1.0f;
        return Result::Ok;
    }
    if (type != DSPType::SfxReverb)
        return Result::Unsupported;
    for (int32_t i = 0; i < SfxReverb_ParameterCount; ++i)
        dsp->parameters[i] = k_reverbRanges[i].initial;
    ReverbState* r = Block_New<ReverbState>();
    if (r == nullptr)
        return Result::Memory;
    // Room for the longest lines (full density) and the longest pre-delay, with a block to spare.
    size_t total = 0;
    for (int32_t i = 0; i < k_reverbLines; ++i)
    {
        r->lineCapacity[i] = int32_t(std::ceil(dspLineLength(k_reverbLineLengths[i], 100.0f, rate))) + 1;
        total += size_t(r->lineCapacity[i]);
    }
    r->preCapacity = int32_t(std::ceil((0.3f + 0.1f + k_reverbTapSpread) * float(rate))) + 2;
    total += size_t(r->preCapacity);
    for (int32_t i = 0; i < k_reverbDiffusers; ++i)
    {
        r->diffuserLength[i] = std::max(1, int32_t(std::lround(float(k_reverbDiffuserLengths[i]) * float(rate) / 48000.0f)));
        total += size_t(r->diffuserLength[i]);
    }
    r->memory = static_cast<float*>(Block_Alloc(total * sizeof(float)));
    if (r->memory == nullptr)
    {
        Block_Delete(r);
        return Result::Memory;
    }
    float* next = r->memory;
    for (int32_t i = 0; i < k_reverbLines; ++i)
    {
        r->lines[i] = next;
        next += r->lineCapacity[i];
    }
    r->pre = next;
    next += r->preCapacity;
    for (int32_t i = 0; i < k_reverbDiffusers; ++i)
    {
        r->diffusers[i] = next;
        next += r->diffuserLength[i];
    }
    reverbClearLines(r);
    dsp->reverb = r;
    return Result::Ok;
}

void DSP_Teardown(DSP::State* dsp)
{
    if (dsp->reverb != nullptr)
    {
        Block_Free(dsp->reverb->memory);
        Block_Delete(dsp->reverb);
        dsp->reverb = nullptr;
    }
}

int32_t DSP_ParameterCount(DSPType type)
{
    return type == DSPType::SfxReverb ? SfxReverb_ParameterCount : 2;
}

void DSP_SetBypass(DSP::State* dsp, bool bypass)
{
    // A tail cut by the bypass does not come back when the unit is switched on again.
    if (bypass && !dsp->bypass && dsp->reverb != nullptr)
    {
        if (!dsp->reverb->clear)
            reverbClearLines(dsp->reverb);
        dsp->reverb->ringing = false;
    }
    dsp->bypass = bypass;
}

Result DSP_SetParameter(DSP::State* dsp, int32_t index, float value)
{
    if (index < 0 || index >= DSP_ParameterCount(dsp->type) || std::isnan(value))
        return Result::InvalidParam;
    if (dsp->type == DSPType::SfxReverb)
        value = std::clamp(value, k_reverbRanges[index].minimum, k_reverbRanges[index].maximum);
    else if (index == LowPass_Cutoff)
        value = std::clamp(value, 10.0f, 22000.0f);
    else
        value = std::clamp(value, 1.0f, 10.0f);
    dsp->parameters[index] = value;
    dsp->dirty = true;
    return Result::Ok;
}

void DSP_Process(DSP::State* dsp, float* stereo, uint32_t frames, int32_t rate)
{
    if (dsp->bypass)
        return;
    if (dsp->type == DSPType::LowPass)
        lowPassProcess(dsp, stereo, frames, rate);
    else if (dsp->type == DSPType::SfxReverb && dsp->reverb != nullptr)
        reverbProcess(dsp, stereo, frames, rate);
}

bool DSP_IsRinging(const DSP::State* dsp)
{
    return !dsp->bypass && dsp->reverb != nullptr && dsp->reverb->ringing;
}

void Mix_Limit(System::State* system, float* stereo, uint32_t frames)
{
    if (!system->limiterEnabled)
        return;
    const float ceiling = system->limiterCeiling;
    // The gain's way back to 1 after a peak: 1 - g shrinks by e^-1 per release time.
    const float recover = std::exp(-1.0f / (std::max(system->limiterRelease, 1e-4f) * float(system->rate)));
    float gain = system->limiterGain;
    if (gain >= 1.0f)
    {
        // The common case: nothing near the ceiling, nothing to do.
        float peak = 0.0f;
        for (uint32_t i = 0; i < 2 * frames; ++i)
            peak = std::max(peak, std::fabs(stereo[i]));
        if (peak <= ceiling)
            return;
    }
    for (uint32_t i = 0; i < frames; ++i)
    {
        gain = 1.0f - (1.0f - gain) * recover;
        const float peak = std::max(std::fabs(stereo[2 * i]), std::fabs(stereo[2 * i + 1]));
        if (peak * gain > ceiling)
            gain = ceiling / peak;
        stereo[2 * i] *= gain;
        stereo[2 * i + 1] *= gain;
    }
    system->limiterGain = gain > 0.99999f ? 1.0f : gain;
}
}  // namespace SNV::Mixer
