/*
 * Computes speech-like sample buffers and measures them. Tone and Vowel return samples, Energy and
 * StrongestFrequency measure a span of them, and WavFile wraps them in a file image held in
 * memory. Each function depends on its arguments alone, so there is no shared state or call order
 * to keep, and repeated calls give the same result.
 */
#pragma once
// Test signals of 8000 Hz mono 16-bit speech, synthesised at run time: a tone, a vowel (a 120 Hz
// pulse train through three formant resonators), silence and a loud square; their spectra.

#include <cmath>
#include <cstdint>
#include <vector>

namespace ngVoiceTest
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 8000.0;

// The amplitude must fit 16 bits, at most 32767, because the rounded value is cast without
// clamping.
inline std::vector<int16_t> Tone(double hz, double amplitude, int32_t count)
{
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n)
        out[size_t(n)] = int16_t(std::lround(amplitude * std::sin(2.0 * kPi * hz * n / kRate)));
    return out;
}

// A 120 Hz glottal pulse train through resonators at 720, 1220 and 2520 Hz.
inline std::vector<int16_t> Vowel(double peak, int32_t count)
{
    const double formants[3][2] = {{720.0, 50.0}, {1220.0, 90.0}, {2520.0, 140.0}};
    std::vector<double> x(static_cast<size_t>(count), 0.0);
    // Pulses are 66.67 samples apart, so each position is rounded from k itself: 0, 67, 133, 200.
    // A fixed step of 67 would lower the pitch to about 119.4 Hz.
    for (int64_t k = 0; std::llround(double(k) * kRate / 120.0) < count; ++k)
        x[size_t(std::llround(double(k) * kRate / 120.0))] = 1.0;
    for (const auto& f : formants)
    {
        // The bandwidth sets the pole radius: 50 Hz gives about 0.981. It stays below 1, so the
        // ringing dies away. The resonators run in series, each on the output of the one before.
        const double r = std::exp(-kPi * f[1] / kRate);
        const double c = 2.0 * r * std::cos(2.0 * kPi * f[0] / kRate);
        double y1 = 0.0;
        double y2 = 0.0;
        for (double& v : x)
        {
            const double y = v + c * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    // The first sample is a pulse that passes through unchanged, so high is at least 1 whenever
    // there are samples to scale.
    double high = 0.0;
    for (double v : x)
        high = std::fmax(high, std::fabs(v));
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n)
        out[size_t(n)] = int16_t(std::lround(x[size_t(n)] * peak / high));
    return out;
}

// This is a sum and not a mean, so only spans of equal length compare directly.
inline double Energy(const int16_t* x, int32_t count)
{
    double sum = 0.0;
    for (int32_t n = 0; n < count; ++n)
        sum += double(x[n]) * double(x[n]);
    return sum;
}

// The frequency (1 Hz steps, 60 .. 3900 Hz) of the strongest component of a Hann-windowed span.
inline double StrongestFrequency(const int16_t* x, int32_t count)
{
    // The window fades both ends so that a cut-off period does not smear the spectrum. It divides
    // by count - 1, so at least two samples are needed.
    std::vector<double> w(static_cast<size_t>(count));
    for (int32_t n = 0; n < count; ++n)
        w[size_t(n)] = double(x[n]) * (0.5 - 0.5 * std::cos(2.0 * kPi * n / (count - 1)));
    double best = 0.0;
    double bestPower = -1.0;
    for (double hz = 60.0; hz <= 3900.0; hz += 1.0)
    {
        // Goertzel.
        const double c = 2.0 * std::cos(2.0 * kPi * hz / kRate);
        double s1 = 0.0;
        double s2 = 0.0;
        for (double v : w)
        {
            const double s = v + c * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        // Only a strictly greater power replaces the best, so a tie goes to the lower frequency
        // and silence gives 60.
        if (power > bestPower)
        {
            bestPower = power;
            best = hz;
        }
    }
    return best;
}

// A little-endian 16-bit mono WAV file of the samples.
inline std::vector<uint8_t> WavFile(const std::vector<int16_t>& samples, uint32_t rate = 8000, uint16_t channels = 1,
                                    uint16_t bits = 16)
{
    std::vector<uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(t[i]));
    };
    const uint32_t data = uint32_t(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own first 8 bytes of the 44-byte header: three samples give
    // data 6, size 42 and a file of 50 bytes.
    put32(36 + data);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    // The channels, rate and bits arguments change only the header; the samples are written as
    // 16-bit values whatever they say.
    put16(channels);
    put32(rate);
    put32(rate * channels * bits / 8);
    put16(uint16_t(channels * bits / 8));
    put16(bits);
    tag("data");
    put32(data);
    for (int16_t s : samples)
        put16(uint16_t(s));
    return out;
}
}  // namespace ngVoiceTest
