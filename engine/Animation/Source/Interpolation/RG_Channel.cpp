/*
 * Evaluates animation curves: given a key view and a time, it finds the pair of keys around the
 * time and returns a held or blended value. Most samplers limit the time to the keys, call
 * rgChannel_FindKey for the lower key, and weigh it against the next one with Fraction. Compressed
 * quaternions first pass through a block decoder that writes into the work area the view points
 * to, so views sharing a work area must not be sampled concurrently. The rest supports this path:
 * tick conversion, quaternion packing, and setup of the block transform.
 */
#include "Interpolation/RG_Channel.h"

#include <cmath>
#include <cstring>

#include "SF_Codec.h"

namespace
{
constexpr float k_rgPi = 3.1415927f;
constexpr float k_rgTwoPi = 6.2831855f;

// JPEG luminance quantisation table, row-major.
constexpr uint8_t k_rgLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

// Indexed by rgChannelType, so the order must follow that enum; the last entry also serves every
// kind above it.
const rgChannelOperations k_rgOperations[] = {
    {"rgAngleChannel", 0},           {"rgAngleChannel", 0},         {"rgAngleChannel", 0},
    {"rgScalarChannel", 4},          {"rgScalarChannel", 4},        {"rgScalarChannel", 4},
    {"rgQuaternionChannel", 16},     {"rgVectorChannel", 12},       {"rgScalarChannel", 4},
    {"rgPackedQuaternionChannel", 8}, {"rgCompressedQuaternionChannel", 0}, {"rgChannel", 0},
};

// The tick of a time for the key search: the integer part toward zero; negative and
// non-finite times search from tick 0.
uint32_t SearchTick(float time)
{
    const double ticks = double(time) / double(rgTick_Seconds);
    // Written as a negation so that NaN takes this branch too.
    if (!(ticks > 0.0))
        return 0;
    // Saturates first, because converting a double beyond the range of uint32_t is undefined.
    return ticks >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(ticks);
}

// The time limited to the keys' span (0 .. last key); non-numbers take the last key.
float ClampToKeys(const rgChannelKeys& keys, float time)
{
    // Needs at least one key; the samplers return early on empty channels.
    const float last = keys.GetKeyTime(keys.m_keyCount - 1);
    if (!(time <= last))
        time = last;
    return time < 0.0f ? 0.0f : time;
}

// The fraction of time between keys b and b + 1; non-numbers become 1 when limited.
float Fraction(const rgChannelKeys& keys, int32_t b, float time, bool limit)
{
    const float t0 = keys.GetKeyTime(b), t1 = keys.GetKeyTime(b + 1);
    // Two keys on the same tick give 1, the later key, instead of dividing by zero.
    float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
    if (limit)
    {
        if (!(f <= 1.0f))
            f = 1.0f;
        // Happens before a first key that is not at time 0: with keys at ticks 12 and 24, time 0
        // gives -1, which is held at the first key.
        if (f < 0.0f)
            f = 0.0f;
    }
    return f;
}

const maQuaternion* Quaternions(const rgChannelKeys& keys)
{
    return static_cast<const maQuaternion*>(keys.m_values);
}
const float* Floats(const rgChannelKeys& keys)
{
    return static_cast<const float*>(keys.m_values);
}
uint64_t PackedKey(const rgChannelKeys& keys, int32_t i)
{
    uint64_t v;
    // Copying the bytes avoids requiring 8-byte alignment of the key data.
    std::memcpy(&v, static_cast<const uint8_t*>(keys.m_values) + 8 * size_t(i), 8);
    return v;
}

// Brings a difference of two angles to the shorter way round, 5 becoming about -1.283. It corrects
// by one turn only, so the difference must lie within three pi either way.
float WrapAngle(float d)
{
    if (d > k_rgPi)
        d -= k_rgTwoPi;
    else if (d < -k_rgPi)
        d += k_rgTwoPi;
    return d;
}
}  // namespace

uint16_t rgTime_ToTick(float seconds)
{
    // Rounds, whereas SearchTick truncates: 0.013 s is about 1.56 ticks, stored as 2 but searched
    // as 1.
    const double ticks = std::floor(double(seconds) / double(rgTick_Seconds) + 0.5);
    if (!(ticks > 0.0))
        return 0;
    return ticks >= 65535.0 ? 65535 : uint16_t(ticks);
}

uint32_t rgCountLeadingZeros(uint32_t value)
{
    // The builtin is undefined for 0, hence the separate case.
    return value == 0 ? 32u : uint32_t(__builtin_clz(value));
}

uint16_t rgChannel_SearchStart(int32_t count)
{
    // For 12 keys there are 28 leading zeros, so the result is 1 << 3 = 8.
    return count <= 0 ? 0 : uint16_t(1u << (31 - rgCountLeadingZeros(uint32_t(count))));
}

const rgChannelOperations& rgChannel_GetOperations(uint32_t kind)
{
    return k_rgOperations[kind < 11 ? kind : 11];
}

// The view borrows the tick and value arrays and copies the descriptor, so a later SetInterpolate
// does not reach a view already made. Angle mode, stream and work area keep their defaults.
rgChannelKeys rgChannel::Keys() const
{
    rgChannelKeys keys;
    keys.m_descriptor = m_descriptor;
    keys.m_keyCount = m_keyCount;
    keys.m_searchStart = m_searchStart;
    keys.m_ticks = m_times.Get();
    keys.m_values = m_values.Get();
    return keys;
}

// Builds the index bit by bit from the search start downwards, keeping a bit when that key is not
// later than the time. With ticks 0, 10, 20, 30, 40, 50, start 4 and tick 35, it rejects 4,
// accepts 2, then accepts 3. Ticks must be in ascending order.
int32_t rgChannel_FindKey(const rgChannelKeys& keys, float time)
{
    const uint32_t tick = SearchTick(time);
    // Stops at the second-to-last key so that callers with two or more keys can read result + 1.
    const int32_t last = keys.m_keyCount - 2;
    int32_t result = 0;
    for (uint32_t bit = keys.m_searchStart; bit > 0; bit >>= 1)
    {
        const int32_t candidate = result | int32_t(bit);
        // The bound is tested first, since a candidate may lie past the end of the ticks.
        if (candidate <= last && keys.m_ticks[candidate] <= tick)
            result = candidate;
    }
    return result;
}

int32_t rgChannel_FindKeyLinear(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount < 3)
        return 0;
    const uint32_t tick = SearchTick(time);
    int32_t result = 0;
    // Of several keys on one tick the last is chosen, as in the binary search.
    for (int32_t i = 1; i <= keys.m_keyCount - 2 && keys.m_ticks[i] <= tick; ++i)
        result = i;
    return result;
}

maQuaternion rgSample_Quaternion(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return maQuaternion_Identity;
    const maQuaternion* q = Quaternions(keys);
    // A single key has no neighbour to blend with, so it must return before Fraction reads key b +
    // 1.
    if (keys.m_keyCount == 1)
        return q[0];
    const float t = ClampToKeys(keys, time);
    const int32_t b = rgChannel_FindKey(keys, t);
    if (!keys.Interpolates())
        return q[b];
    maQuaternion r;
    maQuaternion_Slerp(&r, Fraction(keys, b, t, true), q[b], q[b + 1]);
    return r;
}

// Stores each component as a signed 16-bit count of 1/10000, with w in the top bits and z in the
// lowest.
uint64_t rgPacked_Pack(const maQuaternion& q)
{
    auto field = [](float c) -> uint64_t {
        // The cast below truncates toward zero, so half a unit is added away from zero: 0.5 gives
        // 5000.5, then 5000, and -0.5 gives -5000.
        const float scaled = c > 0.0f ? c * 10000.0f + 0.5f : c * 10000.0f - 0.5f;
        // Components beyond about 3.2767 saturate, keeping the conversion to int16_t in range.
        const float limited = std::fmax(-32768.0f, std::fmin(32767.0f, scaled));
        // Passing through uint16_t stops a negative value's sign bits from spilling into the
        // fields above it.
        return uint64_t(uint16_t(int16_t(limited)));
    };
    return field(q.w) << 48 | field(q.x) << 32 | field(q.y) << 16 | field(q.z);
}

maQuaternion rgPacked_Unpack(uint64_t key)
{
    // The int16_t cast restores the sign: 0xEC78 is -5000, which reads back as -0.5.
    auto field = [key](int shift) { return float(double(int16_t(uint16_t(key >> shift))) * 0.0001); };
    return maQuaternion(field(48), field(32), field(16), field(0));
}

maQuaternion rgSample_PackedQuaternion(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return maQuaternion_Identity;
    if (keys.m_keyCount == 1)
        return rgPacked_Unpack(PackedKey(keys, 0));
    const float t = ClampToKeys(keys, time);
    const int32_t b = rgChannel_FindKey(keys, t);
    if (b >= keys.m_keyCount - 1)
        return rgPacked_Unpack(PackedKey(keys, keys.m_keyCount - 1));
    if (!keys.Interpolates())
        return rgPacked_Unpack(PackedKey(keys, b));
    maQuaternion r;
    // Both keys are unpacked before blending, because the packed words cannot be interpolated as
    // integers.
    maQuaternion_Slerp(&r, Fraction(keys, b, t, true), rgPacked_Unpack(PackedKey(keys, b)),
                       rgPacked_Unpack(PackedKey(keys, b + 1)));
    return r;
}

maVector3D rgSample_Vector(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return maVector3D(0, 0, 0);
    const maVector3D* v = static_cast<const maVector3D*>(keys.m_values);
    if (keys.m_keyCount == 1)
        return v[0];
    const float t = ClampToKeys(keys, time);
    const int32_t b = rgChannel_FindKey(keys, t);
    if (!keys.Interpolates())
        return v[b];
    maVector3D r;
    // The fraction is passed without limiting, so a time ahead of the first key gives a negative
    // one.
    maVector3D::Lerp(&r, Fraction(keys, b, t, false), v[b], v[b + 1]);
    return r;
}

float rgSample_Scalar(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return 0.0f;
    const float* v = Floats(keys);
    const int32_t n = keys.m_keyCount;
    // NaN and times at or past the last key end here. Earlier times need no clamping, since
    // Fraction limits the blend to the first key.
    if (!(time < keys.GetKeyTime(n - 1)))
        return v[n - 1];
    const int32_t e = rgChannel_FindKey(keys, time);
    if (n == 1)
        return v[0];
    // The descriptor's interpolate bit is not consulted; this sampler blends, and
    // rgSample_ScalarStep holds.
    if (e < n - 1)
        return v[e] + (v[e + 1] - v[e]) * Fraction(keys, e, time, true);
    return v[n - 1];
}

float rgSample_ScalarStep(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return 0.0f;
    const float* v = Floats(keys);
    float result = v[0];
    // Walks to the last key not later than the time; before the first key the result remains v[0].
    for (int32_t i = 0; i < keys.m_keyCount && keys.GetKeyTime(i) <= time; ++i)
        result = v[i];
    return result;
}

float rgSample_Angle(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return 0.0f;
    const float* a = Floats(keys);
    const int32_t n = keys.m_keyCount;
    // Mode 0 is a constant taken from the first key. Modes 1 and 2 follow the keys and differ only
    // when interpolation is off.
    if (keys.m_angleMode == 0)
        return a[0];
    if (keys.m_angleMode != 1 && keys.m_angleMode != 2)
        return 0.0f;
    if (time <= keys.GetKeyTime(0) || n == 1)
        return a[0];
    if (time >= keys.GetKeyTime(n - 1))
        return a[n - 1];
    const int32_t g = rgChannel_FindKey(keys, time);
    // Between two keys, mode 1 already shows the upcoming key and mode 2 holds the one passed.
    if (!keys.Interpolates())
        return keys.m_angleMode == 1 ? a[g + 1] : a[g];
    const float t0 = keys.GetKeyTime(g), t1 = keys.GetKeyTime(g + 1);
    const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 0.0f;
    // Turns the short way: from 3.0 to -3.0 the difference -6 becomes about 0.283, so halfway is
    // about 3.142. The sum is not wrapped back and may exceed pi.
    return a[g] + WrapAngle(a[g + 1] - a[g]) * f;
}

// Returns the raw angles without shortening the turn between them. With no key or a single one,
// both outputs are equal and the fraction is 1.
void rgAngle_GetNeighbourKeys(const rgChannelKeys& keys, float time, float* previous, float* current, float* fraction)
{
    if (keys.m_keyCount <= 0)
    {
        *previous = *current = 0.0f;
        *fraction = 1.0f;
        return;
    }
    const float* a = Floats(keys);
    if (keys.m_keyCount == 1)
    {
        *previous = *current = a[0];
        *fraction = 1.0f;
        return;
    }
    const int32_t g = rgChannel_FindKey(keys, time);
    *previous = a[g];
    *current = a[g + 1];
    const float t0 = keys.GetKeyTime(g), t1 = keys.GetKeyTime(g + 1);
    const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 0.0f;
    *fraction = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}

// The output must not overlap either input, because its cells are written while the inputs are
// still being read.
void rgBlock_Multiply(float* c, const float* a, const float* b)
{
    for (int i = 0; i < 8; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            float s = 0.0f;
            for (int k = 0; k < 8; ++k)
                s += a[i * 8 + k] * b[k * 8 + j];
            c[i * 8 + j] = s;
        }
    }
}

void rgBlockTransform_Init(rgBlockTransform* work)
{
    std::memset(work, 0, sizeof(*work));
    work->m_edge = 8;
    work->m_valueCount = 64;
    for (int i = 0; i < 8; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            // Row 0 has its own scale, 1 / sqrt(8), which makes the matrix orthonormal; its
            // transpose is therefore its inverse, as decoding relies on.
            const double value = i == 0 ? 1.0 / std::sqrt(8.0)
                                        : std::sqrt(2.0 / 8.0) * std::cos(i * (2 * j + 1) * 3.14159265358979323846 / 16.0);
            work->m_transform[i * 8 + j] = float(value);
            work->m_transpose[j * 8 + i] = float(value);
        }
    }
    // Scales the table to the size of the coefficients: the first step is 16 * 0.00001 = 0.00016.
    for (int i = 0; i < 64; ++i)
        work->m_steps[i] = float(k_rgLuminance[i]) * 0.00001f;
}

bool rgCompressed_DecodeBlock(const rgChannelKeys& keys, uint32_t block, float out[64])
{
    rgBlockTransform* work = keys.m_work;
    // Cleared before any check so that each failure leaves zeros.
    std::memset(out, 0, 64 * sizeof(float));
    // Above this block number, 256 * block would overflow 32 bits: 0x1000000 would wrap to offset
    // 0.
    if (work == nullptr || keys.m_stream == nullptr || block > 0xFFFFFFu)
        return false;
    std::memset(work->m_dequantised, 0, sizeof(work->m_dequantised));
    std::memset(work->m_copy, 0, sizeof(work->m_copy));
    // One block is 256 bytes, that is 64 coefficients of 4 bytes; a shorter result counts as
    // failure.
    const int32_t got = sfHuffman_DecodeSkip(keys.m_stream, keys.m_streamLength, work->m_bytes, 256 * block, 256);
    if (got != 256)
        return false;
    std::memcpy(work->m_coefficients, work->m_bytes, 256);
    for (int i = 0; i < 64; ++i)
        work->m_dequantised[i] = float(work->m_coefficients[i]) * work->m_steps[i];
    // Undoes the transform as transpose * coefficients * transform. The intermediate goes to
    // m_copy since rgBlock_Multiply cannot work in place.
    rgBlock_Multiply(work->m_copy, work->m_transpose, work->m_dequantised);
    rgBlock_Multiply(work->m_block, work->m_copy, work->m_transform);
    std::memcpy(out, work->m_block, 64 * sizeof(float));
    return true;
}

maQuaternion rgSample_CompressedQuaternion(const rgChannelKeys& keys, float time)
{
    if (keys.m_keyCount <= 0)
        return maQuaternion_Identity;
    float block[64];
    // Captures the buffer by reference, so it reads whichever block was decoded last.
    auto key = [&block](int32_t p) { return maQuaternion(block[4 * p], block[4 * p + 1], block[4 * p + 2], block[4 * p + 3]); };
    if (keys.m_keyCount == 1)
    {
        if (!rgCompressed_DecodeBlock(keys, 0, block))
            return maQuaternion_Identity;
        return key(0);
    }
    const float t = ClampToKeys(keys, time);
    const int32_t k = rgChannel_FindKey(keys, t);
    if (!rgCompressed_DecodeBlock(keys, uint32_t(k) / 16, block))
        return maQuaternion_Identity;
    // Copied out now because decoding the following block overwrites the buffer.
    const maQuaternion first = key(k % 16);
    if (!keys.Interpolates())
        return first;
    // Only the last slot of a block needs a second decode: key 15 is slot 15 of block 0, and key
    // 16 is slot 0 of block 1. If that fails, the first key is held.
    if ((k + 1) % 16 == 0 && !rgCompressed_DecodeBlock(keys, uint32_t(k + 1) / 16, block))
        return first;
    maQuaternion r;
    maQuaternion_Slerp(&r, Fraction(keys, k, t, true), first, key((k + 1) % 16));
    return r;
}
