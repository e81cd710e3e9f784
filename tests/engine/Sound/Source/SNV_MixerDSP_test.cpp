// The reverb unit and the master bus's limiter, measured on offline renders.
#include "Sound/SNV_Mixer.h"

#include "SNV_TestSupport.h"

namespace snvTest
{
namespace
{
// A group carrying one reverb unit, its parameters given as (index, value) pairs.
struct ReverbRig
{
    explicit ReverbRig(MixerRig& rig, std::initializer_list<std::pair<int32_t, float>> parameters) : rig(rig)
    {
        EXPECT_EQ(rig.system->createChannelGroup("reverb", &group), Result::Ok);
        EXPECT_EQ(rig.system->createDSPByType(DSPType::SfxReverb, &reverb), Result::Ok);
        for (const auto& [index, value] : parameters)
            EXPECT_EQ(reverb->setParameter(index, value), Result::Ok);
        EXPECT_EQ(group->addDSP(reverb), Result::Ok);
    }

    // Renders the sound played once through the group.
    std::vector<float> Play(Sound* sound, size_t frames)
    {
        Channel* channel = rig.Play(sound, true);
        channel->setChannelGroup(group);
        channel->setPaused(false);
        return rig.Render(frames);
    }

    MixerRig& rig;
    ChannelGroup* group = nullptr;
    DSP* reverb = nullptr;
};

std::vector<int16_t> Impulse(int16_t height = 16384, size_t frames = 64)
{
    std::vector<int16_t> pcm(frames, 0);
    pcm[0] = height;
    return pcm;
}

double Energy(const std::vector<float>& stereo, size_t first, size_t last)
{
    double sum = 0.0;
    for (size_t i = first; i < std::min(last, stereo.size() / 2); ++i)
        sum += double(stereo[2 * i]) * stereo[2 * i] + double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    return sum;
}

// T60 from the energy decay curve (backward integration) between -5 and -35 dB.
double DecayTime(const std::vector<float>& stereo)
{
    const size_t frames = stereo.size() / 2;
    std::vector<double> curve(frames + 1, 0.0);
    for (size_t i = frames; i-- > 0;)
        curve[i] = curve[i + 1] + double(stereo[2 * i]) * stereo[2 * i] + double(stereo[2 * i + 1]) * stereo[2 * i + 1];
    auto crossing = [&](double db) {
        const double level = curve[0] * std::pow(10.0, db / 10.0);
        for (size_t i = 0; i < frames; ++i)
            if (curve[i] <= level)
                return double(i);
        return double(frames);
    };
    return 2.0 * (crossing(-35.0) - crossing(-5.0)) / k_rate;
}

size_t FirstSound(const std::vector<float>& stereo)
{
    size_t i = 0;
    while (i < stereo.size() / 2 && stereo[2 * i] == 0.0f && stereo[2 * i + 1] == 0.0f)
        ++i;
    return i;
}

// Energy of the first difference against the energy: a measure of how bright a signal is.
double Brightness(const std::vector<float>& stereo, size_t first, size_t last)
{
    double difference = 0.0;
    for (size_t i = first + 1; i < last; ++i)
    {
        const double d = double(stereo[2 * i]) - stereo[2 * i - 2];
        difference += d * d;
    }
    return difference / std::max(Energy(stereo, first, last) * 0.5, 1e-30);
}
}  // namespace

TEST(MixerReverb, AnImpulsesTailDecaysInTheDecayTime)
{
    const float decays[] = {0.5f, 1.0f, 2.0f, 4.0f};
    double previous = 0.0;
    for (float decay : decays)
    {
        SCOPED_TRACE(decay);
        MixerRig rig;
        ReverbRig room(rig, {{SfxReverb_Room, 0.0f},
                             {SfxReverb_DryLevel, -10000.0f},
                             {SfxReverb_DecayTime, decay},
                             {SfxReverb_DecayHFRatio, 1.0f}});
        std::vector<float> out = room.Play(rig.Make(Impulse()), size_t((3.0 * decay + 0.5) * k_rate));
        // Nothing before the tail's delay (reflections 20 ms, then 40 ms), then the tail.
        EXPECT_GE(FirstSound(out), size_t(0.06 * k_rate));
        const double measured = DecayTime(out);
        EXPECT_NEAR(measured / decay, 1.0, 0.15) << "measured " << measured << " s";
        EXPECT_GT(measured, previous);
        previous = measured;
        // The tail's energy is about the impulse's, whatever the decay.
        const double impulse = 2.0 * std::pow(16384.0 / 32768.0, 2.0);
        EXPECT_NEAR(10.0 * std::log10(Energy(out, 0, out.size() / 2) / impulse), 0.0, 1.0);
        if (decay == 1.0f)
        {
            EXPECT_TRUE(WriteWav("reverb_impulse_1s.wav", out));
        }
    }
}

TEST(MixerReverb, TheTailOutlivesItsSoundAndThenStops)
{
    MixerRig rig;
    ReverbRig room(rig, {{SfxReverb_Room, 0.0f}, {SfxReverb_DecayTime, 0.5f}});
    // A 10 ms burst of tone: the group goes on mixing the tail after the channel is gone.
    std::vector<float> out = room.Play(rig.Make(Tone(500, 0.01)), size_t(1.0 * k_rate));
    int32_t playing = -1;
    rig.system->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    EXPECT_GT(Energy(out, size_t(0.3 * k_rate), size_t(0.5 * k_rate)), 1e-6) << "the tail was cut with the sound";
    // Long after, it has fallen under the audible floor and the unit stops (exact silence).
    std::vector<float> later = rig.Render(size_t(8.0 * k_rate));
    const std::vector<float> last(later.end() - 2048, later.end());
    EXPECT_EQ(Energy(last, 0, 1024), 0.0);
}

TEST(MixerReverb, LevelsDelaysTonesAndBypass)
{
    MixerRig rig;
    Sound* tone = rig.Make(Tone(440, 0.5));
    const std::vector<float> plain = [&] {
        rig.Play(tone);
        return rig.Render(k_rate);
    }();

    // A fresh unit has no room level: the sound passes unchanged; so it does when bypassed.
    {
        ReverbRig room(rig, {});
        EXPECT_EQ(room.Play(tone, k_rate), plain);
    }
    {
        ReverbRig room(rig, {{SfxReverb_Room, 0.0f}, {SfxReverb_ReflectionsLevel, 0.0f}});
        room.reverb->setBypass(true);
        EXPECT_EQ(room.Play(tone, k_rate), plain);
        // Switched on again in the middle of a tail: no old tail comes back.
        room.reverb->setBypass(false);
        room.Play(rig.Make(Impulse()), 4096);
        room.reverb->setBypass(true);
        rig.Render(1024);
        room.reverb->setBypass(false);
        EXPECT_EQ(Energy(rig.Render(4096), 0, 4096), 0.0);
    }
    // Reflections alone: the first arrives after the reflections delay, to the frame.
    {
        ReverbRig room(rig, {{SfxReverb_Room, 0.0f},
                             {SfxReverb_DryLevel, -10000.0f},
                             {SfxReverb_ReverbLevel, -10000.0f},
                             {SfxReverb_ReflectionsLevel, 0.0f},
                             {SfxReverb_ReflectionsDelay, 0.05f}});
        const std::vector<float> out = room.Play(rig.Make(Impulse()), 8192);
        EXPECT_EQ(FirstSound(out), size_t(0.05 * k_rate));
        // Nothing after the reflections' spread.
        EXPECT_EQ(Energy(out, size_t(0.075 * k_rate), 8192), 0.0);
    }
    // The game's ground reverb: room -100 mB near the ground, -2000 mB at 75 m: 19 dB apart.
    double wet[2] = {};
    const float rooms[2] = {-100.0f, -2000.0f};
    for (int32_t i = 0; i < 2; ++i)
    {
        ReverbRig room(rig, {{SfxReverb_ReflectionsLevel, 200.0f}, {SfxReverb_Room, rooms[i]}});
        const std::vector<float> out = room.Play(tone, k_rate);
        std::vector<float> difference(out.size());
        for (size_t k = 0; k < out.size(); ++k)
            difference[k] = out[k] - plain[k];
        wet[i] = Energy(difference, 0, difference.size() / 2);
        rig.Render(4 * k_rate);   // the tail runs out
    }
    EXPECT_NEAR(10.0 * std::log10(wet[0] / wet[1]), 19.0, 0.5);
    // A short high-frequency decay darkens the tail.
    double brightness[2] = {};
    const float ratios[2] = {1.0f, 0.2f};
    for (int32_t i = 0; i < 2; ++i)
    {
        ReverbRig room(rig, {{SfxReverb_Room, 0.0f},
                             {SfxReverb_DryLevel, -10000.0f},
                             {SfxReverb_DecayTime, 2.0f},
                             {SfxReverb_DecayHFRatio, ratios[i]}});
        const std::vector<float> out = room.Play(rig.Make(Impulse()), k_rate);
        brightness[i] = Brightness(out, size_t(0.4 * k_rate), size_t(0.9 * k_rate));
        rig.Render(12 * k_rate);
    }
    EXPECT_LT(brightness[1], 0.25 * brightness[0]);
}

TEST(MixerReverb, ParametersAreClampedAndCheckedByIndex)
{
    MixerRig rig;
    DSP* reverb = nullptr;
    ASSERT_EQ(rig.system->createDSPByType(DSPType::SfxReverb, &reverb), Result::Ok);
    int32_t count = 0;
    ASSERT_EQ(reverb->getNumParameters(&count), Result::Ok);
    EXPECT_EQ(count, SfxReverb_ParameterCount);
    struct Clamp
    {
        int32_t index;
        float given, stored;
    };
    const Clamp clamps[] = {
        {SfxReverb_DecayTime, 100.0f, 20.0f},         {SfxReverb_DecayTime, 0.0f, 0.1f},
        {SfxReverb_Room, 500.0f, 0.0f},               {SfxReverb_ReflectionsLevel, 5000.0f, 1000.0f},
        {SfxReverb_ReflectionsDelay, 1.0f, 0.3f},     {SfxReverb_Diffusion, -5.0f, 0.0f},
        {SfxReverb_HFReference, 100000.0f, 20000.0f}, {SfxReverb_ReverbLevel, -20000.0f, -10000.0f},
    };
    for (const Clamp& c : clamps)
    {
        ASSERT_EQ(reverb->setParameter(c.index, c.given), Result::Ok);
        float value = 0.0f;
        ASSERT_EQ(reverb->getParameter(c.index, &value), Result::Ok);
        EXPECT_FLOAT_EQ(value, c.stored) << c.index;
    }
    EXPECT_EQ(reverb->setParameter(SfxReverb_ParameterCount, 0.0f), Result::InvalidParam);
    EXPECT_EQ(reverb->setParameter(-1, 0.0f), Result::InvalidParam);
    EXPECT_EQ(reverb->setParameter(SfxReverb_Room, std::nanf("")), Result::InvalidParam);
    float value = 0.0f;
    EXPECT_EQ(reverb->getParameter(SfxReverb_ParameterCount, &value), Result::InvalidParam);
}

TEST(MixerLimiter, PeaksStayUnderTheCeilingAndQuietMixesPassUnchanged)
{
    MixerRig rig;
    bool enabled = false;
    float ceiling = 0.0f, release = 0.0f;
    ASSERT_EQ(rig.system->getMasterLimiter(&enabled, &ceiling, &release), Result::Ok);
    EXPECT_TRUE(enabled);
    EXPECT_NEAR(Db(ceiling), -1.0, 0.01);

    // Under the ceiling: the same samples with the limiter on or off.
    Sound* quiet = rig.Make(Tone(440, 0.5, 0.85));
    rig.Play(quiet);
    const std::vector<float> on = rig.Render(k_rate / 2);
    ASSERT_EQ(rig.system->setMasterLimiter(false, ceiling, release), Result::Ok);
    rig.Play(quiet);
    const std::vector<float> off = rig.Render(k_rate / 2);
    EXPECT_EQ(on, off);

    // Four loud voices sum to twice full scale: not one sample passes the ceiling.
    ASSERT_EQ(rig.system->setMasterLimiter(true, ceiling, release), Result::Ok);
    Sound* loud = rig.Make(Tone(220, 0.5, 0.5));
    for (int32_t i = 0; i < 4; ++i)
        rig.Play(loud);
    std::vector<float> limited = rig.Render(k_rate / 2);
    float peak = 0.0f;
    for (float v : limited)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, ceiling * 1.0001f);
    EXPECT_GT(peak, ceiling * 0.99f);
    // The gain comes back: a quiet tone a second later is at its own level again.
    rig.Render(k_rate);
    Sound* soft = rig.Make(Tone(440, 0.5, 0.25));
    rig.Play(soft);
    const std::vector<float> after = rig.Render(k_rate / 2);
    EXPECT_NEAR(Db(Rms(ChannelOf(after, 0, 1024, k_rate / 4)) / (0.25 / std::sqrt(2.0))), 0.0, 0.1);
    WriteWav("limiter_four_voices.wav", limited);

    // Off, the same voices pass at twice full scale.
    ASSERT_EQ(rig.system->setMasterLimiter(false, ceiling, release), Result::Ok);
    for (int32_t i = 0; i < 4; ++i)
        rig.Play(loud);
    const std::vector<float> raw = rig.Render(k_rate / 4);
    float rawPeak = 0.0f;
    for (float v : raw)
        rawPeak = std::max(rawPeak, std::fabs(v));
    EXPECT_NEAR(rawPeak, 2.0f, 0.01f);

    EXPECT_EQ(rig.system->setMasterLimiter(true, 0.0f, 0.1f), Result::InvalidParam);
    EXPECT_EQ(rig.system->setMasterLimiter(true, 1.5f, 0.1f), Result::InvalidParam);
    EXPECT_EQ(rig.system->setMasterLimiter(true, 0.9f, 0.0f), Result::InvalidParam);
}
}  // namespace snvTest
