// The speech codec's 30 ms frames encoded and decoded per second, against real time (33.3 frames
// a second: the "realtime" counter is how many talkers one core codes) and against Opus coding
// the same audio at 8 kbit/s narrowband (three 10 ms frames per 30 ms, Opus having no 30 ms
// frame at 8 kHz). The mix-bin update with a due frame on each of 7 channels (7 decodes and the
// mix) against a plain loop summing 7 frames. Items are 30 ms frames.
#include "Network/Voice/NG_SpeechCodec.h"
#include "Network/Voice/NG_VoiceMixBin.h"

#include <benchmark/benchmark.h>
#include <opus/opus.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// Runs one synthetic 8 kHz signal through a speech codec, through Opus and through a voice mixer.
// The encoding benchmarks read the samples directly, while the decoding and mixing ones code the
// whole clip before their timed loop. One iteration of a codec benchmark covers the full clip of
// 64 frames, 1.92 seconds of audio, but one iteration of a mixing benchmark makes a single 30 ms
// frame. Frame f starts at sample f * 240 and at coded byte f * 17, and every user of the two
// arrays depends on that layout.
constexpr int kFrames = 64;
// Written with doubles because integer division would cut 33.3 down to 33.
constexpr double kFramesPerSecond = 8000.0 / 240.0;

// A vowel-like signal: a 120 Hz pulse train through two resonators, and some noise.
const std::vector<int16_t>& Speech()
{
    // Generated on the first call and kept. The noise starts from a fixed seed, so every run codes
    // the same samples.
    static const std::vector<int16_t> samples = [] {
        std::vector<int16_t> out(kFrames * 240);
        double y1 = 0, y2 = 0, z1 = 0, z2 = 0;
        uint32_t noise = 1;
        for (size_t n = 0; n < out.size(); ++n)
        {
            // Unsigned overflow wraps by definition, which this generator relies on.
            noise = noise * 1664525u + 1013904223u;
            // A pulse every 67 samples gives 8000 / 67, about 119 Hz. The top 12 noise bits, less
            // 2048, span -2048 to 2047, so the noise stays within about 410 either way.
            const double x = (n % 67 == 0 ? 4000.0 : 0.0) + double(int32_t(noise >> 20) - 2048) * 0.2;
            // Feedback of the last two outputs rings at about 535 Hz, and the second stage below
            // at about 1370 Hz. Both decay, as 0.95 and 0.9 are below 1. The older output must be
            // shifted before the newer one is overwritten.
            const double y = x + 1.78 * y1 - 0.95 * y2;
            y2 = y1;
            y1 = y;
            const double z = y + 0.9 * z1 - 0.9 * z2;
            z2 = z1;
            z1 = z;
            // Limited before the conversion, because turning a double outside the range of int16_t
            // into one is undefined.
            out[n] = int16_t(std::fmax(-32000.0, std::fmin(32000.0, z * 0.4)));
        }
        return out;
    }();
    return samples;
}

void Realtime(benchmark::State& state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kFrames);
    // One iteration holds 64 / 33.3 = 1.92 seconds of audio. The flag multiplies this by the
    // iterations and divides by the elapsed time, so an iteration of 1.92 ms shows as 1000.
    state.counters["realtime"] =
        benchmark::Counter(double(kFrames) / kFramesPerSecond, benchmark::Counter::kIsIterationInvariantRate);
}

// Both users get the same settings from here, so the decoder is timed on frames like those the
// encoder benchmark makes. The caller must release the encoder with Free().
ngSpeechEncoder* MakeEncoder()
{
    ngSpeechEncoder* e = ngSpeechEncoder::Create();
    e->Setup(240);
    e->SetOption(ngSpeechEncoder::Option_SearchSize, 256);
    e->SetOption(ngSpeechEncoder::Option_FastSearch, 1);
    return e;
}

std::vector<uint8_t> Coded()
{
    ngSpeechEncoder* e = MakeEncoder();
    // 17 bytes per 30 ms frame is about 4.5 kbit/s, and the clip takes 64 * 17 = 1088 bytes.
    std::vector<uint8_t> bytes(kFrames * 17);
    for (int f = 0; f < kFrames; ++f)
        e->Encode(&Speech()[size_t(f) * 240], &bytes[size_t(f) * 17]);
    ngSpeechEncoder::Free(e);
    return bytes;
}

void BM_SpeechEncode(benchmark::State& state)
{
    ngSpeechEncoder* e = MakeEncoder();
    uint8_t bytes[17];
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
        {
            e->Encode(&Speech()[size_t(f) * 240], bytes);
            benchmark::DoNotOptimize(bytes);
        }
    ngSpeechEncoder::Free(e);
    Realtime(state);
}
BENCHMARK(BM_SpeechEncode)->Unit(benchmark::kMicrosecond);

void BM_SpeechDecode(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Coded();
    ngSpeechDecoder* d = ngSpeechDecoder::Create();
    d->Setup(240);
    int16_t samples[240];
    for (auto _ : state)
        for (int f = 0; f < kFrames; ++f)
        {
            d->Decode(&bytes[size_t(f) * 17], samples);
            benchmark::DoNotOptimize(samples);
        }
    ngSpeechDecoder::Free(d);
    Realtime(state);
}
BENCHMARK(BM_SpeechDecode)->Unit(benchmark::kMicrosecond);

OpusEncoder* MakeOpus()
{
    int error = 0;
    OpusEncoder* e = opus_encoder_create(8000, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(e, OPUS_SET_BITRATE(8000));
    opus_encoder_ctl(e, OPUS_SET_BANDWIDTH(OPUS_BANDWIDTH_NARROWBAND));
    return e;
}

void BM_OpusEncode(benchmark::State& state)
{
    OpusEncoder* e = MakeOpus();
    unsigned char packet[256];
    // 192 frames of 80 samples are the same 15360 samples as 64 frames of 240, so both codecs
    // handle equal audio per iteration.
    for (auto _ : state)
        for (int f = 0; f < kFrames * 3; ++f)
        {
            const opus_int32 length = opus_encode(e, &Speech()[size_t(f) * 80], 80, packet, sizeof(packet));
            benchmark::DoNotOptimize(length);
        }
    opus_encoder_destroy(e);
    Realtime(state);
}
BENCHMARK(BM_OpusEncode)->Unit(benchmark::kMicrosecond);

void BM_OpusDecode(benchmark::State& state)
{
    OpusEncoder* e = MakeOpus();
    std::vector<std::vector<unsigned char>> packets;
    for (int f = 0; f < kFrames * 3; ++f)
    {
        unsigned char packet[256];
        const opus_int32 length = opus_encode(e, &Speech()[size_t(f) * 80], 80, packet, sizeof(packet));
        // Opus reports errors as negative lengths; those become an empty packet instead of a
        // reversed range.
        packets.emplace_back(packet, packet + (length > 0 ? length : 0));
    }
    opus_encoder_destroy(e);
    int error = 0;
    OpusDecoder* d = opus_decoder_create(8000, 1, &error);
    int16_t samples[80];
    for (auto _ : state)
        for (const auto& packet : packets)
        {
            const int count = opus_decode(d, packet.data(), opus_int32(packet.size()), samples, 80, 0);
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(samples);
        }
    opus_decoder_destroy(d);
    Realtime(state);
}
BENCHMARK(BM_OpusDecode)->Unit(benchmark::kMicrosecond);

// One mix with a due frame on every channel; items are mixes.
void BM_MixBinSevenChannels(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = Coded();
    ngVoiceMixBin bin;
    bin.Start();
    ngVoiceOutput outputs[ngVoiceMaxListeners];
    for (int c = 0; c < ngVoiceChannelCount; ++c)
    {
        // Every channel is opened and made audible to listener 0, the only one mixed below.
        bin.OpenChannel(c);
        outputs[0].hears[c] = true;
    }
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < ngVoiceChannelCount; ++c)
        {
            ngVoiceFragment fragment;
            fragment.sequence = 16;
            fragment.length = 17;
            // Each channel gets a different frame, wrapping at the end of the clip: in iteration
            // 62 channels 0, 1 and 2 play frames 62, 63 and 0.
            std::memcpy(fragment.payload, &bytes[size_t((frame + c) % kFrames) * 17], 17);
            bin.OpenChannel(c);
            bin.Receive(c, fragment);
        }
        // Moves the clock on after the fragments arrive and before the mix, so that they are due
        // when Mix() runs. All of this is outside the timing.
        bin.AdvanceClock(0.5f);
        ++frame;
        state.ResumeTiming();
        benchmark::DoNotOptimize(bin.Mix(1, outputs));
        benchmark::DoNotOptimize(outputs[0].samples);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MixBinSevenChannels)->Unit(benchmark::kMicrosecond);

void BM_PlainSumSevenFrames(benchmark::State& state)
{
    const std::vector<int16_t>& speech = Speech();
    int16_t out[240];
    int frame = 0;
    for (auto _ : state)
    {
        for (int p = 0; p < 240; ++p)
        {
            int32_t sum = 0;
            // Dividing each sample before adding keeps the sum in range: 7 * (32767 / 7) is 32767,
            // so the narrowing below loses nothing.
            for (int c = 0; c < 7; ++c)
                sum += speech[size_t((frame + c) % kFrames) * 240 + size_t(p)] / 7;
            out[p] = int16_t(sum);
        }
        ++frame;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainSumSevenFrames)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
