// The speech codec: its tables, the bit layout, the first frame, relative delays, the decoder's
// state and clipping guard, silence, a tone and a vowel through the coder, hostile frames, and
// a stored vector of this coder's bytes and samples.

#include "Network/Voice/NG_SpeechCodec.h"

#include "NG_VoiceTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>
#include <cstdio>
#include <string>

namespace ngSpeechCodecTest
{
using namespace ngSpeech;

struct EncoderDeleter
{
    void operator()(ngSpeechEncoder* e) const { ngSpeechEncoder::Free(e); }
};
struct DecoderDeleter
{
    void operator()(ngSpeechDecoder* d) const { ngSpeechDecoder::Free(d); }
};
using Encoder = std::unique_ptr<ngSpeechEncoder, EncoderDeleter>;
using Decoder = std::unique_ptr<ngSpeechDecoder, DecoderDeleter>;

// Set up as the voice manager does.
Encoder MakeEncoder()
{
    Encoder e(ngSpeechEncoder::Create());
    e->Setup(240);
    e->SetOption(ngSpeechEncoder::Option_SearchSize, 256);
    e->SetOption(ngSpeechEncoder::Option_FastSearch, 1);
    return e;
}

Decoder MakeDecoder()
{
    Decoder d(ngSpeechDecoder::Create());
    d->Setup(240);
    return d;
}

// Every frame of the samples through a fresh encoder and decoder.
struct Coded
{
    std::vector<uint8_t> bytes;
    std::vector<int16_t> samples;
};

Coded Code(const std::vector<int16_t>& input)
{
    Encoder encoder = MakeEncoder();
    Decoder decoder = MakeDecoder();
    Coded out;
    const size_t frames = input.size() / kFrameLength;
    out.bytes.resize(frames * kCodedBytes);
    out.samples.resize(frames * kFrameLength);
    for (size_t f = 0; f < frames; ++f)
    {
        EXPECT_EQ(encoder->Encode(&input[f * kFrameLength], &out.bytes[f * kCodedBytes]), kCodedBytes);
        EXPECT_EQ(decoder->Decode(&out.bytes[f * kCodedBytes], &out.samples[f * kFrameLength]), kFrameLength);
    }
    return out;
}

uint64_t Hash(const void* data, size_t size, uint64_t h = 1469598103934665603ull)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

TEST(ngSpeechCodec, TablesHoldTheirShape)
{
    // Line-spectral pair levels: rising, each table above its predecessor's lowest level, inside
    // 100 .. 3830 Hz, as many levels as the bits give.
    int32_t bits = 0;
    for (int32_t k = 0; k < kOrder; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(kLspLevelCount[k], 1 << kLspBits[k]);
        bits += kLspBits[k];
        for (int32_t j = 0; j < kLspLevelCount[k]; ++j)
        {
            EXPECT_GE(kLspLevels[k][j], 100.0f);
            EXPECT_LE(kLspLevels[k][j], 3830.0f);
            if (j > 0)
            {
                EXPECT_GT(kLspLevels[k][j], kLspLevels[k][j - 1]);
            }
            if (k > 0)
            {
                EXPECT_GT(kLspLevels[k][j], kLspLevels[k - 1][0]);
            }
        }
    }
    EXPECT_EQ(bits, 34);
    EXPECT_EQ(kLspLevels[0][7], 500.0f);
    EXPECT_EQ(kLspLevels[9][0], 3190.0f);

    // The codebook: ternary, 436 zeros, 66 ones, 68 minus ones, with its fixed ends.
    const int8_t first[40] = {0, 0, 1, 0, 0, 1, 0, -1, -1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0,
                              -1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, -1, 0, 0, -1, 0};
    const int8_t last[20] = {0, 0, 1, 0, 0, 0, 0, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(kCodebook, first, 40), 0);
    EXPECT_EQ(std::memcmp(kCodebook + kCodebookLength - 20, last, 20), 0);
    int32_t counts[3] = {};
    for (int32_t i = 0; i < kCodebookLength; ++i)
    {
        ASSERT_GE(kCodebook[i], -1);
        ASSERT_LE(kCodebook[i], 1);
        ++counts[kCodebook[i] + 1];
    }
    EXPECT_EQ(counts[0], 68);
    EXPECT_EQ(counts[1], 436);
    EXPECT_EQ(counts[2], 66);

    // Delays: thirds, quarters, thirds, whole samples.
    struct DelayCase
    {
        int32_t index;
        float delay;
    };
    const DelayCase delays[] = {{0, 20.0f}, {17, 25.0f + 2.0f / 3.0f}, {18, 26.0f}, {49, 33.75f}, {50, 34.0f},
                                {100, 50.0f + 2.0f / 3.0f}, {187, 79.0f + 2.0f / 3.0f}, {188, 80.0f},
                                {240, 132.0f}, {255, 147.0f}};
    for (const DelayCase& c : delays)
        EXPECT_FLOAT_EQ(kDelayTable[c.index], c.delay) << c.index;

    // Sub-multiples: none below 40 samples; halves, thirds, quarters of 20 or more; a part
    // halfway between two delays lists the lower.
    struct RowCase
    {
        int32_t row;
        std::vector<int32_t> indices;
    };
    const RowCase rows[] = {
        {67, {}},            // 39 2/3
        {68, {0}},           // 40: 20
        {69, {0}},           // 40 1/3: 20 1/6 lies halfway between 20 and 20 1/3
        {100, {16}},         // 50 2/3: 25 1/3
        {188, {68, 21, 0}},  // 80: 40, 26 2/3 (nearest 26 3/4), 20
        {240, {146, 80, 46}},  // 132: 66, 44, 33
        {255, {168, 95, 58}},  // 147: 73 1/2 (halfway: 73 1/3), 49, 36 3/4 (nearest 36 2/3)
    };
    for (const RowCase& c : rows)
    {
        SCOPED_TRACE(c.row);
        ASSERT_EQ(kSubMultiples[c.row].count, c.indices.size());
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(kSubMultiples[c.row].index[i], c.indices[i]);
    }
    for (int32_t row = 0; row < 68; ++row)
        EXPECT_EQ(kSubMultiples[row].count, 0) << row;
}

// The coded frames of a signal and what each check asks of them.
TEST(ngSpeechCodec, CodedFramesAndTheDecoderState)
{
    const std::vector<int16_t> vowel = ngVoiceTest::Vowel(12000.0, 40 * kFrameLength);
    const std::vector<int16_t> tone = ngVoiceTest::Tone(400.0, 9000.0, 40 * kFrameLength);
    for (const std::vector<int16_t>* input : {&vowel, &tone})
    {
        const Coded coded = Code(*input);
        // Bits 132 .. 135 are zero in every frame.
        for (size_t f = 0; f < coded.bytes.size() / kCodedBytes; ++f)
            EXPECT_EQ(coded.bytes[f * kCodedBytes + 16] & 0xF0, 0) << f;
        // The first frame after set-up: delay index 0 and pitch gain 0 (index 6) in subframe 1.
        ngSpeechFrameFields fields;
        ngSpeech_Unpack(coded.bytes.data(), fields);
        EXPECT_EQ(fields.delay[0], 0);
        EXPECT_EQ(fields.pitchGain[0], kZeroPitchGainIndex);
        // Packing the unpacked fields gives the frame back.
        for (size_t f = 0; f < coded.bytes.size() / kCodedBytes; ++f)
        {
            uint8_t again[kCodedBytes];
            ngSpeech_Unpack(&coded.bytes[f * kCodedBytes], fields);
            ngSpeech_Pack(fields, again);
            EXPECT_EQ(std::memcmp(again, &coded.bytes[f * kCodedBytes], kCodedBytes), 0) << f;
        }
    }

    // Field positions: bits 34-41 hold subframe 1's delay, 60-64 subframe 2's relative delay,
    // 127-131 subframe 4's stochastic gain.
    ngSpeechFrameFields fields;
    fields.delay[0] = 0xA5;
    fields.delay[1] = 0x13;
    fields.stochasticGain[3] = 0x1F;
    uint8_t bytes[kCodedBytes];
    ngSpeech_Pack(fields, bytes);
    auto bit = [&](int k) { return (bytes[k / 8] >> (k % 8)) & 1; };
    uint32_t delay = 0, relative = 0, gain = 0;
    for (int k = 0; k < 8; ++k)
        delay |= uint32_t(bit(34 + k)) << k;
    for (int k = 0; k < 5; ++k)
    {
        relative |= uint32_t(bit(60 + k)) << k;
        gain |= uint32_t(bit(127 + k)) << k;
    }
    EXPECT_EQ(delay, 0xA5u);
    EXPECT_EQ(relative, 0x13u);
    EXPECT_EQ(gain, 0x1Fu);
    int set = 0;
    for (int k = 0; k < 136; ++k)
        set += bit(k);
    EXPECT_EQ(set, 4 + 3 + 5);

    // Decoding the same frame twice in a row gives other samples: the state moves on.
    Decoder decoder = MakeDecoder();
    const Coded coded = Code(vowel);
    int16_t once[kFrameLength];
    int16_t twice[kFrameLength];
    decoder->Decode(&coded.bytes[5 * kCodedBytes], once);
    decoder->Decode(&coded.bytes[5 * kCodedBytes], twice);
    EXPECT_NE(std::memcmp(once, twice, sizeof(once)), 0);
}

TEST(ngSpeechCodec, RelativeDelayWindows)
{
    struct Case
    {
        int32_t previous;
        int32_t first;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {15, 0}, {16, 1}, {100, 85}, {239, 224}, {240, 224}, {250, 224}, {255, 224}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.previous);
        EXPECT_EQ(ngSpeech_RelativeBase(c.previous), c.first);
        EXPECT_LE(ngSpeech_RelativeBase(c.previous) + 31, 255);
    }
    // The encoder codes a relative delay inside the window of the subframe before: decoding its
    // fields back to indices stays within 15 below and 16 above (or the window at an end).
    const Coded coded = Code(ngVoiceTest::Vowel(12000.0, 30 * kFrameLength));
    for (size_t f = 1; f < coded.bytes.size() / kCodedBytes; ++f)
    {
        ngSpeechFrameFields fields;
        ngSpeech_Unpack(&coded.bytes[f * kCodedBytes], fields);
        for (int s = 1; s < 4; s += 2)
        {
            EXPECT_LT(fields.delay[s], 32);
            const int32_t index = ngSpeech_RelativeBase(fields.delay[s - 1]) + fields.delay[s];
            EXPECT_LE(index, 255);
        }
    }
}

TEST(ngSpeechCodec, SilenceKeepsTheFlatFilterAndDecodesQuiet)
{
    Encoder encoder = MakeEncoder();
    Decoder decoder = MakeDecoder();
    const int16_t silence[kFrameLength] = {};
    int16_t out[kFrameLength];
    uint8_t bytes[kCodedBytes];
    double energy = 0.0;
    for (int f = 0; f < 20; ++f)
    {
        encoder->Encode(silence, bytes);
        const float* lpc = encoder->GetFrameLpc();
        EXPECT_EQ(lpc[0], 1.0f);
        for (int i = 1; i <= kOrder; ++i)
            EXPECT_EQ(lpc[i], 0.0f) << i;
        decoder->Decode(bytes, out);
        energy += ngVoiceTest::Energy(out, kFrameLength);
    }
    // Below -60 dBFS: a mean square under (32768 / 1000)^2.
    EXPECT_LT(energy / (20 * kFrameLength), 32.768 * 32.768);
}

// A tone and a vowel come out of the coder with their strongest component within 32 Hz and
// their energy within 6 dB (and the waveform close), once the coder's 120-sample delay is allowed for.
TEST(ngSpeechCodec, ToneAndVowelSurviveTheCoder)
{
    struct Case
    {
        const char* name;
        std::vector<int16_t> input;
    };
    const Case cases[] = {
        {"tone 400 Hz", ngVoiceTest::Tone(400.0, 9000.0, 50 * kFrameLength)},
        {"tone 1000 Hz", ngVoiceTest::Tone(1000.0, 6000.0, 50 * kFrameLength)},
        {"vowel", ngVoiceTest::Vowel(12000.0, 50 * kFrameLength)},
        {"quiet vowel", ngVoiceTest::Vowel(1500.0, 50 * kFrameLength)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Coded coded = Code(c.input);
        // A span past the first frames (the filters settle), the output 120 samples later.
        const int32_t start = 10 * kFrameLength;
        const int32_t count = 4096;
        const int16_t* in = &c.input[size_t(start)];
        const int16_t* out = &coded.samples[size_t(start + 120)];
        const double inPeak = ngVoiceTest::StrongestFrequency(in, count);
        const double outPeak = ngVoiceTest::StrongestFrequency(out, count);
        EXPECT_NEAR(outPeak, inPeak, 32.0);
        const double ratio = 10.0 * std::log10(ngVoiceTest::Energy(out, count) / ngVoiceTest::Energy(in, count));
        EXPECT_NEAR(ratio, 0.0, 6.0);
        double noise = 0.0;
        for (int32_t n = 0; n < count; ++n)
            noise += (double(out[n]) - in[n]) * (double(out[n]) - in[n]);
        // The waveform itself is matched, not only its spectrum and level (the coder gives
        // 6 to 13 dB here).
        EXPECT_GT(10.0 * std::log10(ngVoiceTest::Energy(in, count) / noise), 4.0);
    }
}

// A frame whose synthesis clips heavily: the loudest gains, a sharp resonance, the adaptive
// codebook feeding back. The guard scales such subframes by powers of 0.05 instead of letting
// them saturate.
TEST(ngSpeechCodec, ClippingFramesAreScaledNotSaturated)
{
    ngSpeechFrameFields loud;
    for (int k = 0; k < kOrder; ++k)
        loud.lsp[k] = uint8_t(k == 1 || k == 2 ? 0 : kLspLevelCount[k] - 1);
    for (int s = 0; s < kSubframes; ++s)
    {
        loud.delay[s] = 0;
        loud.pitchGain[s] = 31;
        loud.codeword[s] = uint8_t(s * 37);
        loud.stochasticGain[s] = 31;
    }
    uint8_t bytes[kCodedBytes];
    ngSpeech_Pack(loud, bytes);
    Decoder decoder = MakeDecoder();
    int16_t out[kFrameLength];
    int32_t guarded = 0;
    for (int f = 0; f < 12; ++f)
    {
        decoder->Decode(bytes, out);
        for (int s = 0; s < kSubframes; ++s)
        {
            int32_t saturated = 0;
            for (int n = 0; n < kSubframeLength; ++n)
                saturated += out[s * kSubframeLength + n] >= 32767 || out[s * kSubframeLength + n] <= -32768;
            if (decoder->GetGuardScalings(s) > 0)
            {
                ++guarded;
                // Scaled: at most the guard's 9 samples past full scale remain.
                EXPECT_LE(saturated, 9) << f << " " << s;
            }
        }
    }
    EXPECT_GT(guarded, 0);
}

// Any 17 bytes decode to 240 samples, whatever they select, and frames of random bits keep the
// decoder's state sound for the frames after them.
TEST(ngSpeechCodec, EveryFrameDecodes)
{
    Decoder decoder = MakeDecoder();
    std::mt19937 random(19);
    int16_t out[kFrameLength];
    uint8_t bytes[kCodedBytes];
    for (int f = 0; f < 2000; ++f)
    {
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        if (f % 3 == 0)
            std::memset(bytes, f % 2 ? 0xFF : 0x00, sizeof(bytes));
        ASSERT_EQ(decoder->Decode(bytes, out), kFrameLength);
    }
    // After them, a coded vowel still decodes to a vowel.
    const std::vector<int16_t> vowel = ngVoiceTest::Vowel(12000.0, 30 * kFrameLength);
    const Coded coded = Code(vowel);
    std::vector<int16_t> again(vowel.size());
    for (size_t f = 0; f < vowel.size() / kFrameLength; ++f)
        decoder->Decode(&coded.bytes[f * kCodedBytes], &again[f * kFrameLength]);
    const int32_t start = 20 * kFrameLength;
    EXPECT_NEAR(ngVoiceTest::StrongestFrequency(&again[start + 120], 2048),
                ngVoiceTest::StrongestFrequency(&vowel[start], 2048), 32.0);
}

// The bytes and samples of this coder, stored: a change to any table, filter or search shows
// here. Encoding twice gives the same bytes.
TEST(ngSpeechCodec, StoredVector)
{
    std::vector<int16_t> input = ngVoiceTest::Vowel(12000.0, 20 * kFrameLength);
    const std::vector<int16_t> tone = ngVoiceTest::Tone(400.0, 9000.0, 10 * kFrameLength);
    input.insert(input.end(), tone.begin(), tone.end());
    input.insert(input.end(), 5 * kFrameLength, 0);
    const Coded first = Code(input);
    const Coded second = Code(input);
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.samples, second.samples);
    const uint64_t bytes = Hash(first.bytes.data(), first.bytes.size());
    const uint64_t samples = Hash(first.samples.data(), first.samples.size() * 2);
    EXPECT_EQ(bytes, 0x61b2a11a38916646ull) << std::hex << bytes;
    EXPECT_EQ(samples, 0x970e66a9278325a9ull) << std::hex << samples;
    // The first frame's bytes as they stand.
    std::string hex;
    for (int i = 0; i < kCodedBytes; ++i)
    {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02x", first.bytes[size_t(i)]);
        hex += digits;
    }
    EXPECT_EQ(hex, "6f3c12850098ff070c30640041df802600");
}
}  // namespace ngSpeechCodecTest
