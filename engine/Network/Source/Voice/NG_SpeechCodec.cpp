/*
 * Codes mono 16-bit speech a frame at a time into a bit-packed block and back, by linear
 * prediction with an excitation made of a delayed stretch of past excitation plus a stored
 * codeword. The encoder turns a frame into line-spectral pairs, then picks for each subframe the
 * delay, gains and codeword whose filtered result best fits the speech. The decoder rebuilds that
 * excitation from the same tables and runs it through synthesis, a post-filter and level guards.
 * Each side carries filter memories, the last pairs and the last delay index between calls, so
 * Setup comes before the first frame and blocks are decoded in coding order.
 */
#include "Network/Voice/NG_SpeechCodec.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace ngSpeech;

namespace
{
// Interpolated line-spectral pairs are kept rising and this far apart (and from 0 and 0.5), so
// that any set of coded levels gives a stable synthesis filter.
constexpr float kLspMinimumGap = 0.001f;
// Excitation samples past this are held there, so that no run of coded gains can grow the past
// excitation without bound.
constexpr float kExcitationLimit = 1.0e6f;
// Enough scalings by 0.05 to bring any finite sample under 32768.
constexpr int32_t kMaxGuardScalings = 16;

// A memory that holds anything but finite values starts again from silence.
void ResetIfNotFinite(float* values, int32_t count)
{
    // These memories belong to recursive filters, which feed each output back in: a single NaN or
    // infinity would spread to all later samples. One bad value therefore clears the whole array.
    for (int32_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
        {
            std::memset(values, 0, sizeof(float) * size_t(count));
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Filters over a history of the last ten values (oldest first).

// out = in through 1 / A(z).
void AllPole(const float* a, const float* in, float* out, int32_t count, float* history)
{
    // The history sits directly in front of the new outputs, so the taps of the first ten samples
    // reach back into the previous call without a special case. Count must not exceed
    // kSubframeLength, the room left in work.
    float work[kOrder + kSubframeLength];
    std::memcpy(work, history, sizeof(float) * kOrder);
    for (int32_t n = 0; n < count; ++n)
    {
        float sum = in[n];
        for (int32_t i = 1; i <= kOrder; ++i)
            sum -= a[i] * work[kOrder + n - i];
        work[kOrder + n] = sum;
        out[n] = sum;
    }
    // Keeps the last ten outputs; as work is contiguous, this also holds for a count below ten,
    // when part of the old history is carried over.
    std::memcpy(history, work + count, sizeof(float) * kOrder);
}

// out = in through A(z).
void AllZero(const float* a, const float* in, float* out, int32_t count, float* history)
{
    // Here the history holds past inputs, whereas AllPole keeps past outputs, so a memory array
    // has to stay with one kind of filter. a[0] is not read and counts as 1.
    float work[kOrder + kSubframeLength];
    std::memcpy(work, history, sizeof(float) * kOrder);
    std::memcpy(work + kOrder, in, sizeof(float) * size_t(count));
    for (int32_t n = 0; n < count; ++n)
    {
        float sum = work[kOrder + n];
        for (int32_t i = 1; i <= kOrder; ++i)
            sum += a[i] * work[kOrder + n - i];
        out[n] = sum;
    }
    std::memcpy(history, work + count, sizeof(float) * kOrder);
}

// a(i) * factor^i.
void Expand(const float* a, float factor, float* out)
{
    // A factor below 1 pulls the filter's roots towards the origin and widens its resonances. With
    // 0.8, a[1] is scaled by 0.8, a[2] by 0.64 and a[3] by 0.512.
    float power = 1.0f;
    out[0] = a[0];
    for (int32_t i = 1; i <= kOrder; ++i)
    {
        power *= factor;
        out[i] = a[i] * power;
    }
}

// y = x filtered with the first length samples of the response h (zero state).
void Convolve(const float* h, int32_t length, const float* x, float* y)
{
    for (int32_t n = 0; n < kSubframeLength; ++n)
    {
        float sum = 0.0f;
        // Stops at the start of x or at the end of the shortened response, whichever comes first:
        // with length 30, sample 5 sums six products and sample 50 sums thirty.
        const int32_t last = n < length - 1 ? n : length - 1;
        for (int32_t k = 0; k <= last; ++k)
            sum += h[k] * x[n - k];
        y[n] = sum;
    }
}

float Dot(const float* x, const float* y, int32_t count)
{
    float sum = 0.0f;
    for (int32_t n = 0; n < count; ++n)
        sum += x[n] * y[n];
    return sum;
}

// ---------------------------------------------------------------------------------------------
// LPC and line-spectral pairs

// The ten coefficients of the windowed frame; 1, 0 .. 0 when its energy is not above 0.
void AnalyseLpc(const float* window, const float* x, float* a)
{
    float w[kFrameLength];
    for (int32_t n = 0; n < kFrameLength; ++n)
        w[n] = x[n] * window[n];
    float r[kOrder + 1];
    for (int32_t k = 0; k <= kOrder; ++k)
        r[k] = Dot(w + k, w, kFrameLength - k);
    // The pass-through filter is set first, so the early return and both breaks below leave usable
    // coefficients, with the orders not reached at zero.
    for (int32_t i = 0; i <= kOrder; ++i)
        a[i] = i == 0 ? 1.0f : 0.0f;
    // Written as a negation so that a NaN energy returns as well as a zero one; the recursion
    // divides by this value.
    if (!(r[0] > 0.0f))
        return;
    // Levinson-Durbin recursion: each round adds one order, and error is the prediction energy
    // still left. With r[0] = 1 and r[1] = 0.5 the first round gives k = -0.5, a[1] = -0.5 and
    // error 0.75.
    float error = r[0];
    for (int32_t i = 1; i <= kOrder; ++i)
    {
        float sum = r[i];
        for (int32_t j = 1; j < i; ++j)
            sum += a[j] * r[i - j];
        const float k = -sum / error;
        // A reflection of magnitude 1 or more (rounding on a near-singular frame) ends the
        // recursion at the order reached.
        if (!(k > -1.0f && k < 1.0f))
            break;
        // The update mixes a[j] with a[i - j], so it must read the values of the order before;
        // working in place would use some already changed.
        float previous[kOrder + 1];
        std::memcpy(previous, a, sizeof(previous));
        a[i] = k;
        for (int32_t j = 1; j < i; ++j)
            a[j] = previous[j] + k * previous[i - j];
        error *= 1.0f - k * k;
        if (!(error > 0.0f))
            break;
    }
    float power = 1.0f;
    for (int32_t i = 1; i <= kOrder; ++i)
    {
        power *= kBandwidthExpansion;
        a[i] *= power;
    }
}

// The sum (first) and difference polynomials of A(z) without their roots at z = -1 and z = 1:
// six coefficients each of the symmetric halves.
void LspPolynomials(const float* a, float* sum, float* difference)
{
    // p and q are A(z) plus and minus its own mirror image, so p[i] = a[i] + a[11 - i] and q[i] =
    // a[i] - a[11 - i], with the missing a[11] taken as 0.
    float p[kOrder + 2];
    float q[kOrder + 2];
    for (int32_t i = 0; i <= kOrder + 1; ++i)
    {
        const float low = i <= kOrder ? a[i] : 0.0f;
        const float high = kOrder + 1 - i <= kOrder ? a[kOrder + 1 - i] : 0.0f;
        p[i] = low + high;
        q[i] = low - high;
    }
    float ps = p[0];
    float qs = q[0];
    sum[0] = ps;
    difference[0] = qs;
    for (int32_t i = 1; i <= kOrder / 2; ++i)
    {
        // Long division by 1 + z^-1 for the sum and by 1 - z^-1 for the difference, one quotient
        // term per step. The quotients are symmetric, so the first six terms describe them fully.
        ps = p[i] - ps;
        qs = q[i] + qs;
        sum[i] = ps;
        difference[i] = qs;
    }
}

// The symmetric half c evaluated at x = cos w: c0 T5 + c1 T4 + .. + c4 T1 + c5 / 2.
float EvaluateChebyshev(const float* c, float x)
{
    // Clenshaw's recurrence evaluates the cosine series from x alone, without further cosine
    // calls. This is why the quantiser tabulates the cosines of its levels and not the
    // frequencies. The middle coefficient has no mirror partner and counts by half.
    float b1 = 0.0f;
    float b2 = 0.0f;
    for (int32_t i = 0; i < kOrder / 2; ++i)
    {
        const float b0 = 2.0f * x * b1 - b2 + c[i];
        b2 = b1;
        b1 = b0;
    }
    return x * b1 - b2 + 0.5f * c[kOrder / 2];
}

// The line-spectral pairs of A(z), searched directly on the quantiser levels.
void QuantiseLsps(const float* a, const float (*cosines)[16], uint8_t* indices)
{
    // The roots of the two polynomials alternate on the unit circle, so even pairs are sought in
    // the sum and odd ones in the difference. A root shows as a change of sign between
    // neighbouring levels, which gives the index without solving for the frequency.
    float polynomials[2][kOrder / 2 + 1];
    LspPolynomials(a, polynomials[0], polynomials[1]);
    // The sign each polynomial should have before its next root: both start positive at frequency
    // zero and flip at each root passed.
    float expected[2] = {1.0f, 1.0f};
    for (int32_t k = 0; k < kOrder; ++k)
    {
        const float* c = polynomials[k & 1];
        const int32_t count = kLspLevelCount[k];
        int32_t start = 0;
        if (k > 0)
        {
            // The search starts at the first level not below the pair chosen before, which keeps
            // the pairs rising. If no level of this table reaches it, the search starts at 0.
            const float previous = kLspLevels[k - 1][indices[k - 1]];
            for (int32_t j = 0; j < count; ++j)
                if (kLspLevels[k][j] >= previous)
                {
                    start = j;
                    break;
                }
        }
        const float sign = expected[k & 1];
        int32_t chosen = -1;
        float before = EvaluateChebyshev(c, cosines[k][start]);
        // The root already lies below the first permitted level, so that level is the closest one
        // that can be taken.
        if (before * sign < 0.0f)
            chosen = start;
        for (int32_t j = start + 1; chosen < 0 && j < count; ++j)
        {
            const float value = EvaluateChebyshev(c, cosines[k][j]);
            // The root lies between levels j - 1 and j; the one where the polynomial is closer to
            // zero wins. Values of 0.3 and then -0.1 choose j.
            if (value * sign < 0.0f)
                chosen = std::fabs(value) < std::fabs(before) ? j : j - 1;
            before = value;
        }
        // Without a crossing, the better of the two top levels stands in. It may fall below the
        // previous pair; LspToLpc sorts the pairs before use.
        if (chosen < 0)
        {
            const float last = EvaluateChebyshev(c, cosines[k][count - 1]);
            const float next = EvaluateChebyshev(c, cosines[k][count - 2]);
            chosen = std::fabs(last) < std::fabs(next) ? count - 1 : count - 2;
        }
        indices[k] = uint8_t(chosen);
        // Flipped even when no crossing was found, so the polynomial's next pair still looks for
        // the opposite change.
        expected[k & 1] = -sign;
    }
}

// LPC coefficients of ten line-spectral pairs (fractions of the sampling rate).
void LspToLpc(const float* lsp, float* a)
{
    float f[kOrder];
    std::memcpy(f, lsp, sizeof(f));
    // Insertion sort: the search's fallback can give pairs out of order, and the spacing passes
    // below compare neighbours only.
    for (int32_t i = 1; i < kOrder; ++i)
        for (int32_t j = i; j > 0 && f[j] < f[j - 1]; --j)
        {
            const float t = f[j];
            f[j] = f[j - 1];
            f[j - 1] = t;
        }
    // The upward pass lifts each pair to at least the gap above the one before; the negated test
    // also replaces a NaN. Two pairs at 0.2 become 0.2 and 0.201.
    for (int32_t i = 0; i < kOrder; ++i)
    {
        const float low = i == 0 ? kLspMinimumGap : f[i - 1] + kLspMinimumGap;
        if (!(f[i] >= low))
            f[i] = low;
    }
    // Lifting can push the top pairs past 0.5, so a second pass from the top pulls them back down.
    // It has to come second, since it needs the gaps already opened.
    for (int32_t i = kOrder - 1; i >= 0; --i)
    {
        const float high = i == kOrder - 1 ? 0.5f - kLspMinimumGap : f[i + 1] - kLspMinimumGap;
        if (f[i] > high)
            f[i] = high;
    }
    // Products of the second-order sections of each polynomial's roots.
    float polynomial[2][kOrder + 2] = {};
    // Each pair is a conjugate root pair on the unit circle and gives the section 1 + c z^-1 +
    // z^-2. Even pairs build the sum polynomial and odd ones the difference, matching the search
    // in QuantiseLsps.
    for (int32_t which = 0; which < 2; ++which)
    {
        float* p = polynomial[which];
        p[0] = 1.0f;
        int32_t degree = 0;
        for (int32_t k = which; k < kOrder; k += 2)
        {
            const float c = -2.0f * std::cos(6.28318530718f * f[k]);
            // Multiplies in place from the highest power down, so p[i - 1] and p[i - 2] still hold
            // the values from before this section.
            for (int32_t i = degree + 2; i >= 0; --i)
            {
                float value = p[i];
                if (i >= 1)
                    value += c * p[i - 1];
                if (i >= 2)
                    value += p[i - 2];
                p[i] = value;
            }
            degree += 2;
        }
        // Times 1 + z^-1 (sum) or 1 - z^-1 (difference).
        const float s = which == 0 ? 1.0f : -1.0f;
        for (int32_t i = kOrder + 1; i >= 1; --i)
            p[i] += s * p[i - 1];
    }
    // The mirror-image parts of the two polynomials have opposite signs, so their average leaves
    // A(z) alone.
    for (int32_t i = 0; i <= kOrder; ++i)
        a[i] = 0.5f * (polynomial[0][i] + polynomial[1][i]);
    a[0] = 1.0f;
}

// The LPC coefficients of each subframe, from the previous and this frame's pairs.
void InterpolatedLpc(const float* previous, const float* current, float (*lpc)[kOrder + 1])
{
    // The pairs are blended rather than the coefficients, because sorted and spaced pairs always
    // give a stable filter, while a mix of two stable coefficient sets need not.
    for (int32_t s = 0; s < kSubframes; ++s)
    {
        float lsp[kOrder];
        for (int32_t k = 0; k < kOrder; ++k)
            lsp[k] = kPreviousWeights[s] * previous[k] + kCurrentWeights[s] * current[k];
        LspToLpc(lsp, lpc[s]);
    }
}

// ---------------------------------------------------------------------------------------------
// Excitation

int32_t WholeDelay(int32_t index)
{
    // Drops any fraction: a delay of 33.67 would give 33. Encoder and decoder both build their
    // excitation through this, so they agree on the delay.
    return int32_t(kDelayTable[index]);
}

// The adaptive vector at a whole delay: the past excitation, repeated with the delay's period
// when the delay is shorter than the subframe.
void AdaptiveVector(const float* excitation, int32_t delay, float* v)
{
    // With delay 25, v[0] to v[24] come from the stored excitation and v[25] is v[0] again. The
    // delay must lie from 1 to kPastLength: at 0 each sample would read itself before being set.
    for (int32_t n = 0; n < kSubframeLength; ++n)
        v[n] = n < delay ? excitation[kPastLength - delay + n] : v[n - delay];
}

// Codewords overlap in one table. Number kWords begins at its start and each lower number two
// entries further on, so word k + 1 is two new values followed by the beginning of word k. Numbers
// count from 1.
const int8_t* Codeword(int32_t number)
{
    return kCodebook + 2 * (kWords - number);
}

// The subframe's excitation into the past excitation's last 60 samples, then the past moved on.
void Excite(float* excitation, int32_t delay, float pitchGain, int32_t codeword, float stochasticGain, float* out)
{
    float v[kSubframeLength];
    AdaptiveVector(excitation, delay, v);
    const int8_t* word = Codeword(codeword);
    for (int32_t n = 0; n < kSubframeLength; ++n)
    {
        // Encoder and decoder both form the excitation here, hold limit included, so equal indices
        // and equal past give equal samples. Clamping only one side would let the two drift apart.
        float e = stochasticGain * float(word[n]) + pitchGain * v[n];
        if (e > kExcitationLimit)
            e = kExcitationLimit;
        else if (e < -kExcitationLimit)
            e = -kExcitationLimit;
        out[n] = e;
    }
    std::memmove(excitation, excitation + kSubframeLength, sizeof(float) * kPastLength);
    std::memcpy(excitation + kPastLength, out, sizeof(float) * kSubframeLength);
}

// A tie keeps the lower index, as only a strictly smaller distance replaces the best.
int32_t NearestLevel(const float* levels, int32_t count, float value)
{
    int32_t best = 0;
    float bestDistance = std::fabs(value - levels[0]);
    for (int32_t i = 1; i < count; ++i)
    {
        const float distance = std::fabs(value - levels[i]);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Counts the decision thresholds below the value: one above the first two but not the third gives
// 2. The bound of 31 keeps the result within five bits, however large the value.
int32_t StochasticGainIndex(float value)
{
    int32_t index = 0;
    while (index < 31 && value > kStochasticDecisions[index])
        ++index;
    return index;
}

// A length out of range is replaced by kFrameLength, not moved to the nearest bound, so an
// oversized value also gives kFrameLength. Encode and Decode work on kFrameLength samples whatever
// is stored.
int32_t ClampFrameLength(int32_t frameLength)
{
    return frameLength < kFrameLength || frameLength > kMaxFrameLength ? kFrameLength : frameLength;
}

// ---------------------------------------------------------------------------------------------
// Bits, least significant first.

struct BitWriter
{
    uint8_t* bytes;
    int32_t position = 0;
    void Put(uint32_t value, int32_t bits)
    {
        // Only sets bits, so the bytes must be zeroed beforehand. Writing 5 in three bits at
        // position 6 sets bit 6 of the first byte, leaves bit 7 clear and sets bit 0 of the
        // second.
        for (int32_t i = 0; i < bits; ++i, ++position)
            if ((value >> i) & 1u)
                bytes[position >> 3] = uint8_t(bytes[position >> 3] | (1u << (position & 7)));
    }
};

// The mirror of BitWriter: the first bit read becomes the lowest of the result. Get returns a
// byte, so a field may have at most 8 bits.
struct BitReader
{
    const uint8_t* bytes;
    int32_t position = 0;
    uint8_t Get(int32_t bits)
    {
        uint32_t value = 0;
        for (int32_t i = 0; i < bits; ++i, ++position)
            value |= uint32_t((bytes[position >> 3] >> (position & 7)) & 1u) << i;
        return uint8_t(value);
    }
};

// Even subframes carry a full delay index, odd ones an offset from the delay before. With 5 + 8 +
// 5 bits for the other fields, a subframe takes 26 or 23 bits.
int32_t DelayBits(int32_t subframe)
{
    return (subframe & 1) == 0 ? 8 : 5;
}
}  // namespace

void ngSpeech_Pack(const ngSpeechFrameFields& fields, uint8_t* bytes)
{
    std::memset(bytes, 0, kCodedBytes);
    BitWriter writer{bytes};
    for (int32_t k = 0; k < kOrder; ++k)
        writer.Put(fields.lsp[k], kLspBits[k]);
    for (int32_t s = 0; s < kSubframes; ++s)
    {
        writer.Put(fields.delay[s], DelayBits(s));
        writer.Put(fields.pitchGain[s], 5);
        writer.Put(fields.codeword[s], 8);
        writer.Put(fields.stochasticGain[s], 5);
    }
}

// Reads the fields in exactly the order and widths ngSpeech_Pack writes them. Nothing in the bits
// marks a field, so a change to one function needs the same change in the other.
void ngSpeech_Unpack(const uint8_t* bytes, ngSpeechFrameFields& fields)
{
    BitReader reader{bytes};
    for (int32_t k = 0; k < kOrder; ++k)
        fields.lsp[k] = reader.Get(kLspBits[k]);
    for (int32_t s = 0; s < kSubframes; ++s)
    {
        fields.delay[s] = reader.Get(DelayBits(s));
        fields.pitchGain[s] = reader.Get(5);
        fields.codeword[s] = reader.Get(8);
        fields.stochasticGain[s] = reader.Get(5);
    }
    // Levels past a table's count cannot be coded in its bits; kept in range all the same.
    for (int32_t k = 0; k < kOrder; ++k)
        if (fields.lsp[k] >= kLspLevelCount[k])
            fields.lsp[k] = uint8_t(kLspLevelCount[k] - 1);
}

// The lowest delay index an odd subframe can reach. With 32 relative delays, a previous index of
// 100 gives 85, a window of 85 to 116. Near either end of the table the window is shifted, not
// shortened, so each offset stays a valid index. Encoder and decoder must both use this rule.
int32_t ngSpeech_RelativeBase(int32_t previous)
{
    if (previous + kRelativeDelays / 2 > kDelays - 1)
        return kDelays - kRelativeDelays;
    return previous - (kRelativeDelays / 2 - 1) > 0 ? previous - (kRelativeDelays / 2 - 1) : 0;
}

// ---------------------------------------------------------------------------------------------
// Encoder

ngSpeechEncoder* ngSpeechEncoder::Create()
{
    // The object is built inside calloc'd memory; a failed allocation returns null, which the
    // caller has to check.
    void* memory = std::calloc(1, sizeof(ngSpeechEncoder));
    return memory ? new (memory) ngSpeechEncoder() : nullptr;
}

// Undoes Create step by step: the destructor by hand, then free. Using delete would not match the
// calloc. Null is accepted.
void ngSpeechEncoder::Free(ngSpeechEncoder* encoder)
{
    if (!encoder)
        return;
    encoder->~ngSpeechEncoder();
    std::free(encoder);
}

// Sets the search parameters, the starting pairs and the precomputed tables. It does not clear the
// filter memories or the past excitation, so calling it on an encoder already in use does not
// return it to silence.
void ngSpeechEncoder::Setup(int32_t frameLength)
{
    m_frameLength = ClampFrameLength(frameLength);
    m_delayCount = kDelays;
    m_relativeCount = kRelativeDelays;
    m_responseLength = kTruncatedResponse;
    // Zeroing the counter makes the next subframe an absolute one, as the decoder expects for the
    // first subframe of a block.
    m_previousDelayIndex = 1;
    m_subframeCounter = 0;
    m_adaptiveStarted = 0;
    m_weighting = kWeighting;
    std::memcpy(m_previousLsp, kInitialLsps, sizeof(m_previousLsp));
    // A Hamming window: 0.08 at both ends and close to 1 in the middle, which softens the frame's
    // edges before the autocorrelation.
    for (int32_t i = 0; i < kFrameLength; ++i)
        m_window[i] = float(0.54 - 0.46 * std::cos(2.0 * 3.14159265358979323846 * double(i) / 239.0));
    // The levels are in hertz at 8000 samples a second; 1000 Hz gives cos(pi / 4), about 0.707.
    // Entries past a pair's level count are filled with 0 and not searched.
    for (int32_t k = 0; k < kOrder; ++k)
        for (int32_t j = 0; j < 16; ++j)
            m_levelCosines[k][j] =
                j < kLspLevelCount[k] ? float(std::cos(2.0 * 3.14159265358979323846 * double(kLspLevels[k][j]) / 8000.0))
                                      : 0.0f;
}

// The search size is held between 0 and kWords. A smaller size tries only the lowest codeword
// numbers; 0 tries none, and EncodeSubframe then sends codeword 1 with the level for a gain of
// zero.
void ngSpeechEncoder::SetOption(int32_t option, int32_t value)
{
    if (option == Option_FastSearch)
        m_fastSearch = value != 0 ? 1 : 0;
    else if (option == Option_SearchSize)
        m_searchSize = value < 0 ? 0 : (value > kWords ? kWords : value);
}

int32_t ngSpeechEncoder::Encode(const int16_t* samples, uint8_t* bytes)
{
    // High-pass: zero part, then pole part.
    float input[kFrameLength];
    // The older memory is shifted before the newer is overwritten, in both parts. These memories
    // pass from frame to frame, so the filter runs on without a step at the frame edge.
    for (int32_t n = 0; n < kFrameLength; ++n)
    {
        const float x = float(samples[n]);
        const float y = kHighPassZeros[0] * x + kHighPassZeros[1] * m_highPassZero[0] + kHighPassZeros[2] * m_highPassZero[1];
        m_highPassZero[1] = m_highPassZero[0];
        m_highPassZero[0] = x;
        const float z = y - kHighPassPoles[1] * m_highPassPole[0] - kHighPassPoles[2] * m_highPassPole[1];
        m_highPassPole[1] = m_highPassPole[0];
        m_highPassPole[0] = z;
        input[n] = z;
    }

    // The prediction is computed on the new frame, while the speech coded below lies half a frame
    // earlier. That block straddles two analyses, hence the interpolation between the previous
    // pairs and these.
    AnalyseLpc(m_window, input, m_frameLpc);
    m_fields = ngSpeechFrameFields();
    QuantiseLsps(m_frameLpc, m_levelCosines, m_fields.lsp);
    float lsp[kOrder];
    // The quantised levels are used, not the analysed pairs, so the encoder works with the same
    // filters the decoder will rebuild from the bits.
    for (int32_t k = 0; k < kOrder; ++k)
        lsp[k] = kLspLevels[k][m_fields.lsp[k]] / kSampleRate;
    float lpc[kSubframes][kOrder + 1];
    InterpolatedLpc(m_previousLsp, lsp, lpc);
    // Must follow the interpolation, which still needs the pairs of the frame before.
    std::memcpy(m_previousLsp, lsp, sizeof(lsp));

    // The coded block: the second half of the previous frame, then the first half of this one.
    float speech[kFrameLength];
    std::memcpy(speech, m_previousInput + kFrameLength / 2, sizeof(float) * (kFrameLength / 2));
    std::memcpy(speech + kFrameLength / 2, input, sizeof(float) * (kFrameLength / 2));
    std::memcpy(m_previousInput, input, sizeof(input));

    for (int32_t s = 0; s < kSubframes; ++s)
        EncodeSubframe(s, speech + s * kSubframeLength, lpc[s]);
    ngSpeech_Pack(m_fields, bytes);
    return kCodedBytes;
}

// Search by synthesis: the target is matched first with a delayed past excitation, then with a
// codeword, and the choice is put through the same Excite as in the decoder so both sides hold the
// same past. Subframes must come in order, as each one moves the memories the next one starts
// from.
void ngSpeechEncoder::EncodeSubframe(int32_t subframe, const float* speech, const float* lpc)
{
    ++m_subframeCounter;
    float weighted[kOrder + 1];
    Expand(lpc, m_weighting, weighted);

    // Target: the weighted speech less the weighted synthesis filter's zero-input response.
    float numerator[kSubframeLength];
    float target[kSubframeLength];
    // Filtering through A(z) and then the widened 1 / A(z) weights the error, allowing more of it
    // near the speech's resonances, where it is less audible.
    AllZero(lpc, speech, numerator, kSubframeLength, m_weightZero);
    AllPole(weighted, numerator, target, kSubframeLength, m_weightPole);
    {
        const float zero[kSubframeLength] = {};
        float ringing[kSubframeLength];
        float memory[kOrder];
        // Works on a copy: the real memory may move only once the subframe's excitation is known.
        // The ringing is what earlier subframes contribute anyway, so the codebooks need not
        // account for it.
        std::memcpy(memory, m_synthesis, sizeof(memory));
        AllPole(weighted, zero, ringing, kSubframeLength, memory);
        for (int32_t n = 0; n < kSubframeLength; ++n)
            target[n] -= ringing[n];
    }
    float response[kSubframeLength];
    {
        float impulse[kSubframeLength] = {1.0f};
        float memory[kOrder] = {};
        AllPole(weighted, impulse, response, kSubframeLength, memory);
    }
    const int32_t truncated = m_responseLength;

    // Adaptive codebook.
    int32_t chosen = 0;
    int32_t pitchGainIndex = kZeroPitchGainIndex;
    int32_t base = 0;
    // The counter is raised on entry, so the first subframe after Setup is absolute and the kinds
    // alternate from there. This has to agree with the decoder, which takes even subframes as
    // absolute.
    const bool absolute = (m_subframeCounter & 1u) != 0;
    // On the very first subframe there is no past excitation to search, so delay index 0 goes out
    // with the zero pitch gain.
    if (!m_adaptiveStarted)
    {
        m_adaptiveStarted = 1;
        chosen = 0;
    }
    else
    {
        int32_t low = 0;
        int32_t high = m_delayCount - 1;
        if (!absolute)
        {
            base = ngSpeech_RelativeBase(m_previousDelayIndex);
            low = base;
            high = base + m_relativeCount - 1;
        }
        float scores[kDelays] = {};
        float gains[kDelays] = {};
        float filtered[kSubframeLength];
        int32_t filteredDelay = -1;
        for (int32_t index = low; index <= high; ++index)
        {
            const float delay = kDelayTable[index];
            // Only delays that are whole numbers are tried; a fractional entry keeps its score of
            // 0.
            if (std::fabs(delay - std::nearbyint(delay)) >= 0.0001f)
                continue;
            const int32_t whole = int32_t(std::nearbyint(delay));
            // When the delay grows by one, the vector is the old one moved on by a sample with one
            // new sample in front, so its filtered form needs only a shift and one scaled
            // response. This fails for an old delay below the subframe length, where the vector
            // repeats itself.
            if (filteredDelay == whole - 1 && filteredDelay >= kSubframeLength)
            {
                // One sample further back: the filtered vector moves on by one.
                const float first = m_excitation[kPastLength - whole];
                for (int32_t n = kSubframeLength - 1; n >= 1; --n)
                    filtered[n] = filtered[n - 1] + (n < truncated ? first * response[n] : 0.0f);
                filtered[0] = first * response[0];
            }
            else
            {
                float v[kSubframeLength];
                AdaptiveVector(m_excitation, whole, v);
                Convolve(response, truncated, v, filtered);
            }
            filteredDelay = whole;
            const float correlation = Dot(target, filtered, kSubframeLength);
            float energy = Dot(filtered, filtered, kSubframeLength);
            // Avoids a division by zero: a silent vector has no correlation either, so its score
            // comes out as 0.
            if (!(energy > 0.0f))
                energy = 1.0f;
            // The drop in squared error when the vector is used at its best gain, which is
            // correlation / energy. With correlation 6 and energy 4, the score is 9 and the gain
            // 1.5.
            scores[index] = correlation * correlation / energy;
            gains[index] = correlation / energy;
        }
        int32_t best = low;
        for (int32_t index = low + 1; index <= high; ++index)
            if (scores[index] > scores[best])
                best = index;
        chosen = best;
        if (absolute)
        {
            // A multiple of the true pitch period often scores slightly higher than the period
            // itself. Around each listed candidate the best score within eight indices is taken,
            // and it replaces the choice if it reaches 88 percent of the top score: 90 against 100
            // wins, 85 does not. A later candidate overrides an earlier one.
            const ngSpeechSubMultiples& row = kSubMultiples[best];
            for (int32_t c = 0; c < row.count; ++c)
            {
                const int32_t candidate = row.index[c];
                int32_t winner = candidate;
                const int32_t from = candidate - 8 > low ? candidate - 8 : low;
                const int32_t to = candidate + 8 < high ? candidate + 8 : high;
                for (int32_t index = from; index <= to; ++index)
                    if (scores[index] > scores[winner])
                        winner = index;
                if (scores[winner] >= 0.88f * scores[best])
                    chosen = winner;
            }
        }
        pitchGainIndex = NearestLevel(kPitchGains, 32, gains[chosen]);
    }
    // Stores the table index, not the transmitted offset, because the next relative window is
    // placed around it on both sides.
    m_previousDelayIndex = chosen;
    const float pitchGain = kPitchGains[pitchGainIndex];
    const int32_t whole = WholeDelay(chosen);

    // The target without the adaptive contribution, and the gain modifier.
    float adaptive[kSubframeLength];
    float adaptiveFiltered[kSubframeLength];
    AdaptiveVector(m_excitation, whole, adaptive);
    // The search used a shortened response to save work; the chosen vector is filtered again with
    // the full one, so the residual is exact.
    Convolve(response, kSubframeLength, adaptive, adaptiveFiltered);
    float residual[kSubframeLength];
    for (int32_t n = 0; n < kSubframeLength; ++n)
        residual[n] = target[n] - pitchGain * adaptiveFiltered[n];
    // Scales the codeword's gain by how much of the target the pitch part left over. A ratio of
    // 0.25 gives 0.5; an untouched target gives 1 and is raised to 1.4. The small constants keep a
    // silent target from dividing zero by zero.
    float modifier = std::sqrt(std::fabs((1.0e-6f + Dot(residual, target, kSubframeLength)) /
                                         (1.0e-6f + Dot(target, target, kSubframeLength))));
    if (modifier < 0.2f)
        modifier = 0.2f;
    else if (modifier > 0.9f)
        modifier *= 1.4f;

    // Stochastic codebook: codeword k + 1 is codeword k two samples later.
    int32_t bestWord = 1;
    float bestScore = -1.0f;
    float bestGain = 0.0f;
    {
        float filtered[kSubframeLength];
        for (int32_t number = 1; number <= m_searchSize; ++number)
        {
            const int8_t* word = Codeword(number);
            if (m_fastSearch && number > 1)
            {
                // The shift of two samples in the table lets the last filtered codeword be reused:
                // moved on by two, plus the contribution of the two new leading values. It works
                // only when the numbers are visited in sequence, and going from high n to low
                // keeps filtered[n - 2] unmodified.
                const float c0 = float(word[0]);
                const float c1 = float(word[1]);
                for (int32_t n = kSubframeLength - 1; n >= 2; --n)
                    filtered[n] = filtered[n - 2] + (n < truncated ? c0 * response[n] : 0.0f) +
                                  (n - 1 < truncated ? c1 * response[n - 1] : 0.0f);
                filtered[1] = c0 * response[1] + c1 * response[0];
                filtered[0] = c0 * response[0];
            }
            else
            {
                float x[kSubframeLength];
                for (int32_t n = 0; n < kSubframeLength; ++n)
                    x[n] = float(word[n]);
                Convolve(response, m_fastSearch ? truncated : kSubframeLength, x, filtered);
            }
            const float correlation = Dot(residual, filtered, kSubframeLength);
            float energy = Dot(filtered, filtered, kSubframeLength);
            if (!(energy > 0.0f))
                energy = 1.0f;
            const float score = correlation * correlation / energy;
            // Starting from -1, the first codeword is accepted even with a score of 0; on a tie
            // the higher number wins.
            if (score >= bestScore)
            {
                bestScore = score;
                bestWord = number;
                bestGain = correlation / energy;
            }
        }
    }
    const int32_t stochasticGainIndex = StochasticGainIndex(modifier * bestGain);

    // The excitation moves the past excitation and the weighted synthesis memory on.
    float excitation[kSubframeLength];
    Excite(m_excitation, whole, pitchGain, bestWord, kStochasticGains[stochasticGainIndex], excitation);
    float unused[kSubframeLength];
    // Run only for its effect on m_synthesis, whose ringing the next subframe subtracts from its
    // target; the output itself is dropped.
    AllPole(weighted, excitation, unused, kSubframeLength, m_synthesis);

    // The fields hold what is sent: an offset from the base in relative subframes, and the
    // codeword number less one so that it fits its 8 bits. Decode adds both back.
    m_fields.delay[subframe] = uint8_t(absolute ? chosen : chosen - base);
    m_fields.pitchGain[subframe] = uint8_t(pitchGainIndex);
    m_fields.codeword[subframe] = uint8_t(bestWord - 1);
    m_fields.stochasticGain[subframe] = uint8_t(stochasticGainIndex);
}

// ---------------------------------------------------------------------------------------------
// Decoder

ngSpeechDecoder* ngSpeechDecoder::Create()
{
    void* memory = std::calloc(1, sizeof(ngSpeechDecoder));
    return memory ? new (memory) ngSpeechDecoder() : nullptr;
}

void ngSpeechDecoder::Free(ngSpeechDecoder* decoder)
{
    if (!decoder)
        return;
    decoder->~ngSpeechDecoder();
    std::free(decoder);
}

// Only the starting pairs matter to the first Decode; they must be the same as the encoder's,
// since the first block is interpolated from them.
void ngSpeechDecoder::Setup(int32_t frameLength)
{
    m_frameLength = ClampFrameLength(frameLength);
    m_delayCount = kDelays;
    m_relativeCount = kRelativeDelays;
    m_absoluteBits = kAbsoluteSubframeBits;
    m_relativeBits = kRelativeSubframeBits;
    std::memcpy(m_previousLsp, kInitialLsps, sizeof(m_previousLsp));
}

// The block has no header or checksum, so any bytes decode to something. The return value is the
// number of samples written, which is the room the caller must provide.
int32_t ngSpeechDecoder::Decode(const uint8_t* bytes, int16_t* samples)
{
    ngSpeechFrameFields fields;
    ngSpeech_Unpack(bytes, fields);
    float lsp[kOrder];
    for (int32_t k = 0; k < kOrder; ++k)
        lsp[k] = kLspLevels[k][fields.lsp[k]] / kSampleRate;
    float lpc[kSubframes][kOrder + 1];
    InterpolatedLpc(m_previousLsp, lsp, lpc);
    std::memcpy(m_previousLsp, lsp, sizeof(lsp));

    for (int32_t s = 0; s < kSubframes; ++s)
    {
        const float* a = lpc[s];
        int32_t index = fields.delay[s];
        // An odd subframe's delay depends on the one before it. As each block opens with an
        // absolute delay, the delays do not depend on earlier blocks, though the past excitation
        // still does.
        if (s & 1)
            index += ngSpeech_RelativeBase(m_previousDelayIndex);
        m_previousDelayIndex = index;
        float excitation[kSubframeLength];
        Excite(m_excitation, WholeDelay(index), kPitchGains[fields.pitchGain[s]], fields.codeword[s] + 1,
               kStochasticGains[fields.stochasticGain[s]], excitation);
        float speech[kSubframeLength];
        // The unfiltered speech is kept apart from the post-filtered output, because its power is
        // the reference for the gain below.
        AllPole(a, excitation, speech, kSubframeLength, m_synthesis);

        // Post-filter A(z/0.5) / A(z/0.8), then the tilt 1 + mu z^-1.
        float numerator[kOrder + 1];
        float denominator[kOrder + 1];
        Expand(a, kPostNumerator, numerator);
        Expand(a, kPostDenominator, denominator);
        float shaped[kSubframeLength];
        float output[kSubframeLength];
        AllZero(numerator, speech, shaped, kSubframeLength, m_postZero);
        AllPole(denominator, shaped, output, kSubframeLength, m_postPole);
        // The first reflection coefficient of A(z/0.8), stepped down from order 10.
        float step[kOrder + 1];
        // Undoes the prediction recursion one order at a time until only the first coefficient is
        // left. A reflection of magnitude 1 or more would make the divisor zero or negative; the
        // tilt is then switched off for this subframe.
        std::memcpy(step, denominator, sizeof(step));
        bool stable = true;
        for (int32_t m = kOrder; m >= 2 && stable; --m)
        {
            const float r = step[m];
            const float scale = 1.0f - r * r;
            if (!(scale > 0.0f))
            {
                stable = false;
                break;
            }
            float next[kOrder + 1];
            for (int32_t i = 1; i < m; ++i)
                next[i] = (step[i] - r * step[m - i]) / scale;
            for (int32_t i = 1; i < m; ++i)
                step[i] = next[i];
        }
        const float k1 = -step[1];
        // Offsets the low-pass slope the post-filter adds to voiced sounds: k1 = 0.6 gives mu =
        // -0.3. When k1 is not positive there is nothing to offset and mu is 0.
        const float mu = stable && k1 > 0.0f ? -0.5f * k1 : 0.0f;
        for (int32_t n = 0; n < kSubframeLength; ++n)
        {
            const float x = output[n];
            output[n] = x + mu * m_tilt;
            // Keeps the sample from before the correction, as the tilt is a filter over its input.
            m_tilt = x;
        }
        // Power matching.
        for (int32_t n = 0; n < kSubframeLength; ++n)
        {
            // Running averages in which each sample weighs one percent, kept across subframes, so
            // the gain follows the level slowly and does not jump at subframe edges.
            m_inputPower = 0.99f * m_inputPower + 0.01f * speech[n] * speech[n];
            m_outputPower = 0.99f * m_outputPower + 0.01f * output[n] * output[n];
        }
        // On complete silence both powers are 0 and the division would give NaN; the output then
        // stays as it is.
        if (m_outputPower > 0.0f)
        {
            const float gain = std::sqrt(m_inputPower / m_outputPower);
            if (std::isfinite(gain))
                for (int32_t n = 0; n < kSubframeLength; ++n)
                    output[n] *= gain;
        }
        // Clipping guard.
        int32_t scalings = 0;
        for (int32_t round = 0; round < kMaxGuardScalings; ++round)
        {
            int32_t over = 0;
            float sum = 0.0f;
            for (int32_t n = 0; n < kSubframeLength; ++n)
                if (std::fabs(output[n]) > 32768.0f)
                {
                    ++over;
                    sum += std::fabs(output[n]);
                }
            // A few stray peaks are left to the final clamp. Ten samples over the limit trigger a
            // scaling, five to nine only if their magnitudes add up to more than a million: five
            // at 250000 sum to 1250000, and one scaling brings them to 12500. The whole subframe
            // is scaled, so its shape is kept.
            if (!(over > 9 || (over > 4 && sum > 1.0e6f)))
                break;
            for (int32_t n = 0; n < kSubframeLength; ++n)
                output[n] *= 0.05f;
            ++scalings;
        }
        m_guardScalings[s] = scalings;
        // The memories are checked after each subframe, so a bad value cannot outlive the subframe
        // that produced it.
        ResetIfNotFinite(m_synthesis, kOrder);
        ResetIfNotFinite(m_postZero, kOrder);
        ResetIfNotFinite(m_postPole, kOrder);
        ResetIfNotFinite(&m_tilt, 1);
        ResetIfNotFinite(&m_inputPower, 1);
        ResetIfNotFinite(&m_outputPower, 1);
        for (int32_t n = 0; n < kSubframeLength; ++n)
        {
            float x = output[n];
            // Only NaN differs from itself. It has to be caught before the clamp, whose
            // comparisons are both false for it, since converting a NaN or an out-of-range float
            // to int16_t is undefined.
            if (!(x == x))
                x = 0.0f;
            x = x > 32767.0f ? 32767.0f : (x < -32768.0f ? -32768.0f : x);
            samples[s * kSubframeLength + n] = int16_t(std::nearbyint(x));
        }
    }
    return kFrameLength;
}
