// The voice mix bins: jitter-buffer play times, the out-of-sequence rule, overruns, the mix of
// heard channels, one decoder for every channel, and the playback ring.

#include "Network/Voice/NG_VoiceMixBin.h"

#include "NG_VoiceTestSupport.h"
#include "TW_TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ngVoiceMixBinTest
{
ngVoiceFragment Fragment(uint16_t sequence, uint8_t tag = 0)
{
    ngVoiceFragment f;
    f.sequence = sequence;
    f.length = ngVoicePayloadBytes;
    f.payload[0] = tag;
    return f;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ngVoiceMixBin, JitterBufferPlayTimesAndSequences)
{
    struct Step
    {
        float advance;       // mix clock moved on before the fragment
        uint16_t sequence;
        int32_t entries;     // buffered after it
        float playTime;      // of the last entry (when entries > 0), clock-relative below
        uint8_t expected;    // next sequence expected
        const char* log;     // a line the step logs, or ""
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a spurt 16, 1, 2 plays at +0.5, +0.53, +0.56 whenever the frames arrive",
         {{1.0f, 16, 1, 1.5f, 1, ""}, {0.01f, 1, 2, 1.53f, 2, ""}, {0.2f, 2, 3, 1.56f, 3, ""}}},
        {"expecting 5, a 7 is out of sequence: emptied, then 8 is out too, a 0 is taken",
         {{0.0f, 16, 1, 0.5f, 1, ""},
          {0.0f, 1, 2, 0.53f, 2, ""},
          {0.0f, 2, 3, 0.56f, 3, ""},
          {0.0f, 3, 4, 0.59f, 4, ""},
          {0.0f, 4, 5, 0.62f, 5, ""},
          {0.0f, 7, 0, 0.0f, 0, "[Voice Mix Bin Channel 2] Received OOS fragment (received 7, expected 5)\n"},
          {0.0f, 8, 0, 0.0f, 0, "[Voice Mix Bin Channel 2] Received OOS fragment (received 8, expected 0)\n"},
          // The spurt clock starts again from 0: the rest of the spurt is due at once.
          {0.0f, 0, 1, 0.03f, 1, ""}}},
        {"16 then 14 is out of sequence; the 0 after it is taken",
         {{0.0f, 16, 1, 0.5f, 1, ""}, {0.0f, 14, 0, 0.0f, 0, "Received OOS fragment (received 14, expected 1)"},
          {0.0f, 0, 1, 0.03f, 1, ""}, {0.0f, 1, 2, 0.06f, 2, ""}}},
        {"a fresh channel takes a 0: it resynchronises at the next 0 or 16",
         {{0.0f, 0, 1, 0.03f, 1, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngVoiceMixBin bin;
        bin.Start();
        ASSERT_TRUE(bin.OpenChannel(0));
        ASSERT_TRUE(bin.OpenChannel(1));
        ASSERT_TRUE(bin.OpenChannel(2));
        for (const Step& step : c.steps)
        {
            SCOPED_TRACE(step.sequence);
            bin.AdvanceClock(step.advance);
            twLogCapture log;
            ASSERT_TRUE(bin.Receive(2, Fragment(step.sequence)));
            const ngVoiceMixBinChannel& channel = bin.GetChannel(2);
            EXPECT_EQ(channel.count, step.entries);
            EXPECT_EQ(channel.expectedSequence, step.expected);
            if (step.entries > 0)
            {
                EXPECT_NEAR(channel.entries[(channel.first + channel.count - 1) % ngVoiceJitterCapacity].playTime,
                            step.playTime, 1e-5f);
            }
            if (*step.log)
            {
                EXPECT_TRUE(Contains(log.Text(), step.log)) << log.Text();
            }
            else
            {
                EXPECT_FALSE(Contains(log.Text(), "OOS")) << log.Text();
            }
        }
    }

    // A sequence 14 leaves the channel expecting 15 and 0 is the next the sender sends.
    ngVoiceMixBin bin;
    bin.Start();
    bin.OpenChannel(0);
    bin.Receive(0, Fragment(16));
    for (uint16_t q = 1; q <= 14; ++q)
        bin.Receive(0, Fragment(q));
    EXPECT_EQ(bin.GetChannel(0).expectedSequence, 15);
    bin.Receive(0, Fragment(0));
    EXPECT_EQ(bin.GetChannel(0).count, 16);
    EXPECT_EQ(bin.GetChannel(0).expectedSequence, 1);
}

TEST(ngVoiceMixBin, OverrunsAndInactiveChannels)
{
    ngVoiceMixBin bin;
    bin.Start();
    // A fragment for a channel nobody opened is refused without a line.
    {
        twLogCapture log;
        EXPECT_FALSE(bin.Receive(3, Fragment(16)));
        EXPECT_FALSE(bin.Receive(-1, Fragment(16)));
        EXPECT_FALSE(bin.Receive(7, Fragment(16)));
        EXPECT_EQ(log.Text(), "");
    }
    ASSERT_TRUE(bin.OpenChannel(3));
    EXPECT_FALSE(bin.OpenChannel(3));
    bin.Receive(3, Fragment(16));
    for (int i = 1; i < 100; ++i)
        bin.Receive(3, Fragment(uint16_t(i % 15)));
    EXPECT_EQ(bin.GetChannel(3).count, 100);
    twLogCapture log;
    bin.Receive(3, Fragment(uint16_t(100 % 15)));
    EXPECT_EQ(bin.GetChannel(3).count, 100);
    EXPECT_TRUE(Contains(log.Text(), "[Voice Mix Bin Channel 3] jitter buffer size overrun (100)\n")) << log.Text();
    // The sequence state still moved on.
    EXPECT_EQ(bin.GetChannel(3).expectedSequence, 100 % 15 + 1);
    // Closing keeps the entries until the next open resets the channel.
    EXPECT_TRUE(bin.CloseChannel(3));
    EXPECT_FALSE(bin.CloseChannel(3));
    EXPECT_EQ(bin.GetChannel(3).count, 100);
    EXPECT_EQ(bin.FindFreeChannel(), 0);
    bin.OpenChannel(3);
    EXPECT_EQ(bin.GetChannel(3).count, 0);
}

// Channels whose decoded frames hold 3 and 4, or -3 and -4, or one alone: a stand-in decoder
// is not needed, the mix is checked on frames the real decoder gives, against their sum rule.
TEST(ngVoiceMixBin, MixOfHeardChannels)
{
    ngSpeechEncoder* encoder = ngSpeechEncoder::Create();
    encoder->Setup(240);
    encoder->SetOption(ngSpeechEncoder::Option_SearchSize, 256);
    encoder->SetOption(ngSpeechEncoder::Option_FastSearch, 1);
    const std::vector<int16_t> vowel = ngVoiceTest::Vowel(9000.0, 240 * 4);
    ngVoiceFragment frames[4];
    for (int f = 0; f < 4; ++f)
    {
        frames[f] = Fragment(f == 0 ? 16 : uint16_t(f));
        encoder->Encode(&vowel[size_t(f) * 240], frames[f].payload);
    }
    ngSpeechEncoder::Free(encoder);

    // What one decoder gives for the frames in the bin's order (channel 0's, then channel 1's).
    auto decodeInOrder = [&](const std::vector<int>& order, std::vector<std::vector<int16_t>>& out) {
        ngSpeechDecoder* decoder = ngSpeechDecoder::Create();
        decoder->Setup(240);
        for (int f : order)
        {
            std::vector<int16_t> samples(240);
            decoder->Decode(frames[f].payload, samples.data());
            out.push_back(samples);
        }
        ngSpeechDecoder::Free(decoder);
    };

    struct Case
    {
        const char* name;
        bool hears[2];
        int32_t listeners;
    };
    const Case cases[] = {
        {"both heard", {true, true}, 1},
        {"only channel 1 heard", {false, true}, 1},
        {"nobody heard", {false, false}, 1},
        {"no listener", {true, true}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ngVoiceMixBin bin;
        bin.Start();
        bin.OpenChannel(0);
        bin.OpenChannel(1);
        bin.Receive(0, frames[0]);
        bin.Receive(1, frames[0]);
        bin.Receive(0, frames[1]);
        bin.Receive(1, frames[1]);
        ngVoiceOutput outputs[ngVoiceMaxListeners];
        outputs[0].hears[0] = c.hears[0];
        outputs[0].hears[1] = c.hears[1];
        // Nothing is due before half a second.
        bin.AdvanceClock(0.49f);
        EXPECT_FALSE(bin.Mix(c.listeners, outputs));
        bin.AdvanceClock(0.02f);
        ASSERT_TRUE(bin.Mix(c.listeners, outputs));
        std::vector<std::vector<int16_t>> decoded;
        decodeInOrder({0, 0}, decoded);
        const int heard = (c.hears[0] ? 1 : 0) + (c.hears[1] ? 1 : 0);
        if (c.listeners == 0 || heard == 0)
        {
            EXPECT_EQ(outputs[0].sampleCount, 0u);
            continue;
        }
        EXPECT_EQ(outputs[0].sampleCount, 240u);
        for (int p = 0; p < 240; ++p)
        {
            int32_t expected = 0;
            for (int k = 0; k < 2; ++k)
                if (c.hears[k])
                    expected += heard == 1 ? decoded[size_t(k)][size_t(p)] : decoded[size_t(k)][size_t(p)] / heard;
            ASSERT_EQ(outputs[0].samples[p], int16_t(expected)) << p;
        }
        // One frame per channel per mix: the second frames are due 0.03 s later.
        ngVoiceOutput again[ngVoiceMaxListeners];
        EXPECT_FALSE(bin.Mix(1, again));
        bin.AdvanceClock(0.03f);
        EXPECT_TRUE(bin.Mix(1, again));
        EXPECT_EQ(bin.GetDecodedFrames(), 4u);
    }

    // The sum rule itself: 3 and 4 give 1 + 2, -3 and -4 give -1 + -2.
    struct Sum
    {
        int16_t a, b, mixed;
    };
    for (const Sum& s : {Sum{3, 4, 3}, Sum{-3, -4, -3}, Sum{32767, 32767, 32766}, Sum{-32768, -32768, -32768}})
        EXPECT_EQ(int16_t(s.a / 2 + s.b / 2), s.mixed);
}

// One decoder serves all seven channels in turn: the bin's samples are those of one decoder
// fed the channels' frames in channel order.
TEST(ngVoiceMixBin, OneDecoderServesEveryChannel)
{
    ngSpeechEncoder* encoder = ngSpeechEncoder::Create();
    encoder->Setup(240);
    encoder->SetOption(ngSpeechEncoder::Option_SearchSize, 256);
    encoder->SetOption(ngSpeechEncoder::Option_FastSearch, 1);
    const std::vector<int16_t> vowel = ngVoiceTest::Vowel(9000.0, 240 * 7);
    ngVoiceFragment frames[7];
    for (int c = 0; c < 7; ++c)
    {
        frames[c] = Fragment(16);
        encoder->Encode(&vowel[size_t(c) * 240], frames[c].payload);
    }
    ngSpeechEncoder::Free(encoder);

    ngVoiceMixBin bin;
    bin.Start();
    ngVoiceOutput outputs[ngVoiceMaxListeners];
    for (int c = 0; c < 7; ++c)
    {
        ASSERT_EQ(bin.FindFreeChannel(), c);
        bin.OpenChannel(c);
        bin.Receive(c, frames[c]);
        outputs[0].hears[c] = c == 6;
    }
    EXPECT_EQ(bin.FindFreeChannel(), -1);
    bin.AdvanceClock(0.5f);
    ASSERT_TRUE(bin.Mix(1, outputs));
    EXPECT_EQ(bin.GetDecodedFrames(), 7u);
    ngSpeechDecoder* decoder = ngSpeechDecoder::Create();
    decoder->Setup(240);
    int16_t samples[240];
    for (int c = 0; c < 7; ++c)
        decoder->Decode(frames[c].payload, samples);
    ngSpeechDecoder::Free(decoder);
    EXPECT_EQ(std::memcmp(samples, outputs[0].samples, sizeof(samples)), 0);
}

TEST(ngVoiceMixBin, PlaybackRing)
{
    uint8_t storage[16];
    ngVoiceByteRing ring(storage, sizeof(storage));
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    uint8_t out[16] = {};
    struct Step
    {
        char op;  // 'w' write, 'r' read
        uint32_t length;
        bool result;
        uint32_t used;
    };
    const Step steps[] = {
        {'r', 1, false, 0},  {'w', 10, true, 10}, {'w', 7, false, 10}, {'w', 6, true, 16},
        {'w', 0, true, 16},  {'r', 17, false, 16}, {'r', 4, true, 12},  {'w', 4, true, 16},
        {'r', 16, true, 0},  {'r', 0, true, 0},    {'w', 16, true, 16},
    };
    uint8_t next = 0;
    uint8_t expectedNext = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::string(1, s.op) + std::to_string(s.length));
        if (s.op == 'w')
        {
            uint8_t chunk[16];
            for (uint32_t i = 0; i < s.length; ++i)
                chunk[i] = data[(next + i) % 16];
            EXPECT_EQ(ring.Write(chunk, s.length), s.result);
            if (s.result)
                next = uint8_t((next + s.length) % 16);
        }
        else
        {
            EXPECT_EQ(ring.Read(out, s.length), s.result);
            if (s.result)
            {
                // Bytes come out in the order they went in, across the wrap.
                for (uint32_t i = 0; i < s.length; ++i)
                    EXPECT_EQ(out[i], data[(expectedNext + i) % 16]) << i;
                expectedNext = uint8_t((expectedNext + s.length) % 16);
            }
        }
        EXPECT_EQ(ring.GetUsed(), s.used);
    }
}
}  // namespace ngVoiceMixBinTest
