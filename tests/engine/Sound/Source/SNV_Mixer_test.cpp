/*
 * Plays sounds through the mixer's public interface and checks the rendered samples, the callbacks
 * and the result codes. A rig, or a hand-made memory block and system, is set up first; sounds are
 * made from generated PCM or bank images, channels are started, and frames are pulled and measured
 * as RMS level, frequency or exact sample values. Channel callbacks land in a file-level vector
 * pointer that a scoped log installs and clears, so a log has to be alive while the callbacks of
 * interest are delivered. Channel ends and sync points arrive in the system's update, not while
 * frames are rendered, and the order of render, stop and update in the cases follows from that. A
 * table of offline cases shares one driver that writes each render as a WAV file, while the other
 * tests stand alone.
 */
#include "Sound/SNV_Mixer.h"

#include "Sound/SNV_Bank.h"

#include <cstdlib>
#include <functional>
#include <thread>

#include "SNV_TestSupport.h"
#include "TW_TestSupport.h"

// Inside the helpers' namespace: a using-directive would reach the other files of a unity batch.
namespace snvTest
{
namespace
{
// One delivered callback. The channel pointer is kept for comparing handles: by the time a test
// looks at the record, the handle may already be spent.
struct CallbackRecord
{
    Channel* channel;
    ChannelCallbackType type;
    // The number travels in the pointer value itself, so it is converted and not dereferenced. The
    // cases read it as a sync point's index or as the virtual flag, 1 or 0.
    intptr_t data1;
    size_t renderedFrames;   // frames rendered when the callback arrived
};

// The callback is a plain function with no room for a capture, so it finds its destination here.
// Null means that no log is alive.
std::vector<CallbackRecord>* s_mixerCallbacks = nullptr;
// Written by the render hook in SyncPoint and copied into each record; cases without that hook
// leave it at 0.
size_t s_mixerRendered = 0;

Result MixerTestCallback(Channel* channel, ChannelCallbackType type, void* data1, void*)
{
    // Channels can outlive the log they reported to, for instance until the rig is torn down.
    // Their late callbacks are dropped here, not pushed into a dead vector.
    if (s_mixerCallbacks != nullptr)
        s_mixerCallbacks->push_back({channel, type, reinterpret_cast<intptr_t>(data1), s_mixerRendered});
    return Result::Ok;
}

// Collects the channel callbacks of one case.
class CallbackLog
{
public:
    // One log at a time: a second would take over the pointer, and whichever is destroyed first
    // would switch recording off for both. Declare it after the rig, so that it goes before the
    // rig does.
    CallbackLog()
    {
        s_mixerCallbacks = &records;
        s_mixerRendered = 0;
    }
    ~CallbackLog() { s_mixerCallbacks = nullptr; }
    std::vector<CallbackRecord> records;
};

// The velocity defaults to zero, so a case that passes a position alone gets no Doppler shift in
// its measurement.
void Set3D(Channel* channel, Vector position, Vector velocity = {0, 0, 0})
{
    EXPECT_EQ(channel->set3DAttributes(&position, &velocity), Result::Ok);
}

// Level in dB of a 1 kHz tone played through the rig with a set-up, against the plain tone.
double LevelOf(MixerRig& rig, Sound* sound, const std::function<void(Channel*)>& setUp, int32_t side,
               std::vector<float>* rendered = nullptr)
{
    // Starting paused lets the set-up act from the first frame. Unpausing first would put a
    // stretch without the set-up into the measured signal.
    Channel* channel = rig.Play(sound, true);
    setUp(channel);
    channel->setPaused(false);
    std::vector<float> out = rig.Render(k_rate / 2);
    // Stopping only queues the channel's end; the update delivers it. Without both, this voice
    // would still count or sound in the next measurement on the same rig.
    channel->stop();
    rig.system->update();
    if (rendered != nullptr)
        *rendered = out;
    // A linear RMS value of one side, not decibels. Callers divide two of these and convert the
    // ratio, so the tone's own amplitude cancels out.
    return Rms(ChannelOf(out, side, 2048));
}

// One row of the offline table. The name is also the failure trace and part of the WAV file's
// name, and the driver compares it to pick the number of voices.
struct OfflineCase
{
    const char* name;
    std::function<void(MixerRig&, std::vector<float>*)> run;
};

void VolumeHalf(MixerRig& rig, std::vector<float>* wav)
{
    Sound* tone = rig.Make(Tone(1000, 1.0));
    const double full = LevelOf(rig, tone, [](Channel*) {}, 0);
    const double half = LevelOf(rig, tone, [](Channel* c) { c->setVolume(0.5f); }, 0, wav);
    // Half the amplitude is 20 * log10(0.5) = -6.02 dB.
    EXPECT_NEAR(Db(half / full), -6.02, 0.1);
}

void PanRight3D(MixerRig& rig, std::vector<float>* wav)
{
    // The 2-D tone is the reference: it goes through no panning or distance law, so a 3-D level
    // divided by it shows just what the 3-D path did.
    Sound* flat = rig.Make(Tone(1000, 1.0));
    Sound* tone = rig.Make(Tone(1000, 1.0), Mode_3D);
    tone->set3DMinMaxDistance(100.0f, 1000.0f);   // inside the minimum distance: no rolloff
    const double reference = LevelOf(rig, flat, [](Channel*) {}, 1);
    // Straight to the right: all in the right channel.
    const double hardRight = LevelOf(rig, tone, [](Channel* c) { Set3D(c, {5, 0, 0}); }, 1, wav);
    // The same position is rendered a second time because LevelOf measures one side per call.
    const double hardLeft = LevelOf(rig, tone, [](Channel* c) { Set3D(c, {5, 0, 0}); }, 0);
    EXPECT_NEAR(Db(hardRight / reference), 0.0, 0.5);
    // -60 dB is a thousandth of the amplitude, so this asks for near silence on the left without
    // demanding exact zeros.
    EXPECT_LT(Db(hardLeft / reference), -60.0);
    // A loop mode set on the channel changes its looping only: it stays 3-D.
    const double loopedLeft = LevelOf(
        rig, tone,
        [](Channel* c) {
            EXPECT_EQ(c->setMode(Mode_LoopNormal), Result::Ok);
            Set3D(c, {5, 0, 0});
        },
        0);
    EXPECT_LT(Db(loopedLeft / reference), -60.0);
    // 45 degrees to the right: the constant-power law at pan sin(45).
    const double angle = (std::sqrt(0.5) + 1.0) * 0.25 * k_pi;
    // Position (5, 0, 5) normalises to x = 0.7071, so the angle is 1.7071 * pi / 4 = 1.341 rad.
    // The right side should then be sin = 0.974, or -0.23 dB, and the left cos = 0.228, or -12.8
    // dB. Hard right gives pi / 2, hence 1 and 0.
    const double right = LevelOf(rig, tone, [](Channel* c) { Set3D(c, {5, 0, 5}); }, 1);
    const double left = LevelOf(rig, tone, [](Channel* c) { Set3D(c, {5, 0, 5}); }, 0);
    EXPECT_NEAR(Db(right / reference), Db(std::sin(angle)), 0.5);
    EXPECT_NEAR(Db(left / reference), Db(std::cos(angle)), 0.5);
}

void Rolloff(MixerRig& rig, std::vector<float>* wav)
{
    Sound* tone = rig.Make(Tone(1000, 1.0), Mode_3D);
    tone->set3DMinMaxDistance(2.0f, 100.0f);
    // The sources lie straight ahead at differing distances, so the pan is the same for each and
    // cancels in the ratios.
    auto at = [&](float z, std::vector<float>* out = nullptr) {
        return LevelOf(rig, tone, [z](Channel* c) { Set3D(c, {0, 0, z}); }, 0, out);
    };
    // Past the minimum, the level is minimum / distance: 2 / 4 = 0.5 is -6.02 dB and 2 / 8 = 0.25
    // is -12.04 dB. Beyond 100 the distance is clamped, so 400 gives the same 2 / 100 as 100 does.
    const double atMinimum = at(2.0f);
    EXPECT_NEAR(Db(at(4.0f, wav) / atMinimum), -6.02, 0.5);
    EXPECT_NEAR(Db(at(8.0f) / atMinimum), -12.04, 0.5);
    // Flat past the maximum distance.
    EXPECT_NEAR(Db(at(400.0f) / at(100.0f)), 0.0, 0.05);
    // Linear rolloff: half way between minimum and maximum is half the level, silent at the maximum.
    Sound* linear = rig.Make(Tone(1000, 1.0), Mode_3D | Mode_3DLinearRolloff);
    // With this range the gain at distance 7 is (12 - 7) / (12 - 2) = 0.5.
    linear->set3DMinMaxDistance(2.0f, 12.0f);
    const double near = LevelOf(rig, linear, [](Channel* c) { Set3D(c, {0, 0, 2}); }, 0);
    const double middle = LevelOf(rig, linear, [](Channel* c) { Set3D(c, {0, 0, 7}); }, 0);
    const double far = LevelOf(rig, linear, [](Channel* c) { Set3D(c, {0, 0, 12}); }, 0);
    EXPECT_NEAR(Db(middle / near), -6.02, 0.5);
    // Compared as a plain level: a ratio of zero has no finite value in dB.
    EXPECT_LT(far, 1e-6);
}

void Doppler(MixerRig& rig, std::vector<float>* wav)
{
    // Two seconds of tone for one second of render: an approaching source plays up to 1.11 times
    // as fast, and a one-second tone would run out before the end and spoil the frequency count.
    Sound* tone = rig.Make(Tone(1000, 2.0), Mode_3D);
    // The source sits at distance 100, well inside the minimum, so no distance rolloff enters this
    // case.
    tone->set3DMinMaxDistance(1000.0f, 10000.0f);
    // Velocities of source and listener with the frequency in Hz they should give. The source
    // stands at z = 100 and the listener at the origin, so a negative source speed or a positive
    // listener speed closes the gap. The rows work out at 1111.1, 1100 and 871.8 Hz.
    struct Motion
    {
        Vector source;
        Vector listener;
        double expected;
    };
    const Motion motions[] = {
        {{0, 0, -34}, {0, 0, 0}, 1000.0 * 340.0 / (340.0 - 34.0)},   // source approaching
        {{0, 0, 0}, {0, 0, 34}, 1000.0 * (340.0 + 34.0) / 340.0},     // listener approaching
        {{0, 0, 50}, {0, 0, 0}, 1000.0 * 340.0 / (340.0 + 50.0)},     // source leaving
    };
    for (const Motion& m : motions)
    {
        const Vector origin = {0, 0, 0};
        rig.system->set3DListenerAttributes(0, &origin, &m.listener, nullptr, nullptr);
        Channel* channel = rig.Play(tone, true);
        // The position stays put during the render; the shift comes from the velocity passed here,
        // not from movement between updates.
        Set3D(channel, {0, 0, 100}, m.source);
        channel->setPaused(false);
        std::vector<float> out = rig.Render(k_rate);
        channel->stop();
        rig.system->update();
        // The ratio makes the tolerance one percent of each expected frequency instead of a fixed
        // number of Hz.
        EXPECT_NEAR(Frequency(ChannelOf(out, 0, 1024)) / m.expected, 1.0, 0.01) << m.expected;
        // The first motion's render becomes the WAV; later ones are measured and dropped.
        if (wav->empty())
            *wav = out;
    }
    const Vector still = {0, 0, 0};
    rig.system->set3DListenerAttributes(0, &still, &still, nullptr, nullptr);
}

void Delay(MixerRig& rig, std::vector<float>* wav)
{
    // Output frame n is mixer clock n; the clock runs ahead of what was handed out, by whole blocks.
    Sound* level = rig.Make(Constant(16384, 8000));
    *wav = rig.Render(333);
    // The clock comes as two 32-bit halves. They are joined before the addition so that a carry
    // out of the low half reaches the high one, then split again for setDelay.
    uint32_t high = 0, low = 0;
    rig.system->getDSPClock(&high, &low);
    const uint64_t start = ((uint64_t(high) << 32) | low) + 1234;
    Channel* channel = rig.Play(level, true);
    ASSERT_EQ(channel->setDelay(1, uint32_t(start >> 32), uint32_t(start)), Result::Ok);
    channel->setPaused(false);
    const std::vector<float> rest = rig.Render(4096);
    // Joining both renders makes an index in the buffer count from the rig's first frame, which is
    // what lets it be compared with a clock value.
    wav->insert(wav->end(), rest.begin(), rest.end());
    size_t firstSound = 0;
    // Samples are interleaved stereo, so frame n has its left sample at 2 * n. Any non-zero sample
    // ends the search, which works because the sound is constant from its first frame.
    while (firstSound < wav->size() / 2 && (*wav)[2 * firstSound] == 0.0f)
        ++firstSound;
    // Exact equality on purpose: the start has to fall on the requested frame and not on a block
    // boundary near it.
    EXPECT_EQ(firstSound, size_t(start));
    // 16384 / 32768 = 0.5 at the very first frame, so the start has no fade-in either.
    EXPECT_FLOAT_EQ((*wav)[2 * firstSound], 0.5f);
    EXPECT_FLOAT_EQ((*wav)[2 * firstSound + 1], 0.5f);
}

void Loops(MixerRig& rig, std::vector<float>* wav)
{
    // Every frame holds its own value, i * 10 + 1, so an output sample tells which source frame
    // was played. The + 1 keeps frame 0 distinct from silence, and the largest value, 9991, fits
    // 16 bits.
    std::vector<int16_t> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int16_t(i * 10 + 1);
    Sound* sound = rig.Make(ramp, Mode_2D | Mode_LoopNormal);
    // The loop end is inclusive: 100 to 199 is a loop of 100 frames.
    ASSERT_EQ(sound->setLoopPoints(100, TimeUnit::Pcm, 199, TimeUnit::Pcm), Result::Ok);
    struct LoopRun
    {
        // -1 loops without end. A positive count is the number of repeats after the first pass:
        // with 2, frames 100 to 199 are heard three times in all before playback moves on.
        int32_t count;
        std::function<int16_t(size_t)> expected;
    };
    // Output frame 250 is source frame 150 in both runs, value 1501. At 400 they part: the endless
    // loop is back at 100, value 1001, while the counted one goes on to 200, value 2001.
    const LoopRun runs[] = {
        {-1, [](size_t k) { return int16_t((k < 200 ? k : 100 + (k - 200) % 100) * 10 + 1); }},
        {2, [](size_t k) { return int16_t((k < 200 ? k : k < 400 ? 100 + (k - 200) % 100 : k - 200) * 10 + 1); }},
    };
    for (const LoopRun& run : runs)
    {
        Channel* channel = rig.Play(sound, true);
        channel->setLoopCount(run.count);
        channel->setPaused(false);
        // Whole blocks, so that the next run starts on a fresh one.
        std::vector<float> out = rig.Render(1024);
        channel->stop();
        rig.system->update();
        // Compared sample by sample with no skipped start, so a loop seam that is one frame off
        // fails at the first frame after it.
        for (size_t k = 0; k < 1000; ++k)
        {
            ASSERT_FLOAT_EQ(out[2 * k], float(run.expected(k)) / 32768.0f) << "frame " << k << " count " << run.count;
        }
        if (wav->empty())
            *wav = out;
    }
}

void SyncPoint(MixerRig& rig, std::vector<float>* wav)
{
    Sound* tone = rig.Make(Tone(440, 1.0));
    ASSERT_EQ(tone->addSyncPoint(30000, TimeUnit::Pcm, "marker"), Result::Ok);
    CallbackLog log;
    Channel* channel = rig.Play(tone, true);
    channel->setCallback(MixerTestCallback);
    channel->setPaused(false);
    *wav = rig.Render(k_rate, [](size_t done) { s_mixerRendered = done; });
    // The hook given to Render kept the frame count up to date, so each record carries how much
    // had been rendered when it was delivered.
    std::vector<CallbackRecord> syncs;
    for (const CallbackRecord& r : log.records)
    {
        if (r.type == ChannelCallbackType::SyncPoint)
            syncs.push_back(r);
    }
    // Fatal, because the lines below index the first element.
    ASSERT_EQ(syncs.size(), 1u);
    // The data is the sync point's index within the sound, not its position; the only point has
    // index 0.
    EXPECT_EQ(syncs[0].data1, 0);
    // Delivered at the first update after the block holding frame 30000.
    EXPECT_GT(syncs[0].renderedFrames, 30000u);
    // When rendering goes in steps of 1024, frame 30000 lies in the step from 29696 to 30719, so
    // delivery is due at 30720, inside this bound.
    EXPECT_LE(syncs[0].renderedFrames, 30000u + 1024u);
    // The end follows once the sound has played out.
    ASSERT_FALSE(log.records.empty());
    EXPECT_EQ(log.records.back().type, ChannelCallbackType::End);
}

void LowPass(MixerRig& rig, std::vector<float>* wav)
{
    ChannelGroup* group = nullptr;
    DSP* filter = nullptr;
    ASSERT_EQ(rig.system->createChannelGroup("lowpass", &group), Result::Ok);
    ASSERT_EQ(rig.system->createDSPByType(DSPType::LowPass, &filter), Result::Ok);
    ASSERT_EQ(filter->setParameter(LowPass_Cutoff, 1000.0f), Result::Ok);
    // The filter sits on the group, so a channel hears it only when routed there. That is why the
    // plain levels further down can use the same rig.
    ASSERT_EQ(group->addDSP(filter), Result::Ok);
    Sound* low = rig.Make(Tone(1000, 1.0));
    Sound* high = rig.Make(Tone(8000, 1.0));
    auto through = [&](Sound* s, std::vector<float>* out = nullptr) {
        return LevelOf(rig, s, [group](Channel* c) { c->setChannelGroup(group); }, 0, out);
    };
    // Each frequency has its own unfiltered reference, so a difference between the two tones
    // themselves cannot pass for filtering.
    const double plainLow = LevelOf(rig, low, [](Channel*) {}, 0);
    const double plainHigh = LevelOf(rig, high, [](Channel*) {}, 0);
    // At the cutoff itself about -3 dB is normal for a low-pass, so the limit leaves half a dB of
    // slack.
    EXPECT_GT(Db(through(low) / plainLow), -3.5);
    // 8 kHz is three octaves above the cutoff. A first-order filter would reach just 10 * log10(1
    // + 64) = 18.1 dB of loss there, so this limit calls for a steeper slope.
    EXPECT_LE(Db(through(high, wav) / plainHigh), -20.0);
    // Bypassed, the unit stays in the group's chain but must pass the signal unchanged, so the
    // channel still goes through the group here.
    filter->setBypass(true);
    EXPECT_NEAR(Db(through(high) / plainHigh), 0.0, 0.1);
}

void VirtualVoices(MixerRig& rig, std::vector<float>* wav)
{
    // The rig mixes 4 voices: the fifth, of the lowest priority, is virtual and silent.
    CallbackLog log;
    // Constant signals make the mix a plain sum, so one output sample shows which voices were
    // mixed.
    Sound* level = rig.Make(Constant(3277, 48000));   // about 0.1
    const float one = 3277.0f / 32768.0f;
    Sound* quiet = rig.Make(Constant(1638, 48000));   // about 0.05
    std::vector<Channel*> channels;
    for (int32_t priority : {10, 20, 30, 40})
    {
        Channel* c = rig.Play(level, true);
        // A larger number means less important: 50 loses to 10 through 40.
        c->setPriority(priority);
        channels.push_back(c);
    }
    Channel* lowest = rig.Play(quiet, true);
    lowest->setPriority(50);
    lowest->setCallback(MixerTestCallback);
    // All five are set up while paused and released before a single render, so the choice of
    // voices is made with every priority already in place.
    for (Channel* c : channels)
        c->setPaused(false);
    lowest->setPaused(false);
    std::vector<float> out = rig.Render(2048);
    bool isVirtual = false;
    ASSERT_EQ(lowest->isVirtual(&isVirtual), Result::Ok);
    EXPECT_TRUE(isVirtual);
    // Four voices at 0.1 give 0.4. Had the quiet one been mixed as well, the sum would be 0.45.
    EXPECT_NEAR(out[2 * 1500], 4 * one, 1e-5);
    // Only the lowest channel has a callback, so nothing from the other four can appear in the
    // count.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].type, ChannelCallbackType::VirtualVoice);
    // 1 reports that the channel became virtual; 0, checked after the second render, that it
    // became real again.
    EXPECT_EQ(log.records[0].data1, 1);
    // A voice frees: the virtual channel is heard again.
    channels[0]->stop();
    std::vector<float> after = rig.Render(2048);
    ASSERT_EQ(lowest->isVirtual(&isVirtual), Result::Ok);
    EXPECT_FALSE(isVirtual);
    // 3 * 0.1 + 0.05 = 0.35: three loud voices and the one that came back.
    EXPECT_NEAR(after[2 * 1500], 3 * one + 1638.0f / 32768.0f, 1e-5);
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[1].data1, 0);
    out.insert(out.end(), after.begin(), after.end());
    *wav = out;
}

void GroupLimit(MixerRig& rig, std::vector<float>* wav)
{
    SoundGroup* group = nullptr;
    ASSERT_EQ(rig.system->createSoundGroup("limited", &group), Result::Ok);
    group->setMaxAudible(2);
    // With this behaviour the surplus sound is muted, not refused: three channels count as playing
    // below while the level is that of two.
    group->setMaxAudibleBehavior(1);
    Sound* level = rig.Make(Constant(3277, 48000));
    const float one = 3277.0f / 32768.0f;
    // The limit belongs to the sound group, and a channel counts against it through the sound it
    // plays.
    level->setSoundGroup(group);
    Channel* channels[3];
    for (Channel*& c : channels)
        c = rig.Play(level);
    *wav = rig.Render(2048);
    // 0.2, not 0.3: the third play runs but is not heard.
    EXPECT_NEAR((*wav)[2 * 1500], 2 * one, 1e-5);
    int32_t playing = 0;
    group->getNumPlaying(&playing);
    EXPECT_EQ(playing, 3);
    // The muted one is heard again once another stops.
    channels[0]->stop();
    std::vector<float> after = rig.Render(2048);
    EXPECT_NEAR(after[2 * 1500], 2 * one, 1e-5);
    channels[1]->stop();
    after = rig.Render(2048);
    EXPECT_NEAR(after[2 * 1500], one, 1e-5);
    channels[2]->stop();
    // Lets the last stopped channel leave the group before the next part starts its own three.
    rig.Render(1024);

    // With a mute fade, a surplus sound is silent from its first frame and a freed one fades in.
    group->setMuteFadeSpeed(0.1f);
    Channel* first = rig.Play(level);
    Channel* second = rig.Play(level);
    Channel* third = rig.Play(level);
    after = rig.Render(1024);
    // Frame 0 is checked because a surplus sound that faded out, instead of starting muted, would
    // show here as 0.3.
    EXPECT_NEAR(after[0], 2 * one, 1e-5);
    first->stop();
    after = rig.Render(4096);   // 0.1 s is 4800 frames
    // At frame 2048 the fade has covered 2048 / 4800 = 0.43, so the sum is about 1.43 times one
    // voice. The wide bounds accept other fade curves, but neither a jump to full level nor a fade
    // that has not begun.
    EXPECT_GT(after[2 * 2048], one * 1.2f);
    EXPECT_LT(after[2 * 2048], one * 1.8f);
    after = rig.Render(4096);
    // 4096 + 4000 frames after the stop, well past the 4800 of the fade.
    EXPECT_NEAR(after[2 * 4000], 2 * one, 1e-5);
    second->stop();
    third->stop();
}
}  // namespace

// Each case renders through the offline output (48 kHz stereo) and leaves its render as a WAV
// file in the test folder.
TEST(MixerOffline, RendersMatchTheirMeasures)
{
    const OfflineCase cases[] = {
        {"volume_half", VolumeHalf},   {"pan_3d_right", PanRight3D}, {"rolloff", Rolloff},
        {"doppler", Doppler},          {"delay", Delay},             {"loops", Loops},
        {"sync_point", SyncPoint},     {"lowpass", LowPass},         {"virtual_voices", VirtualVoices},
        {"group_limit", GroupLimit},
    };
    for (const OfflineCase& c : cases)
    {
        // The cases use assertions that do not print their name; the trace adds it to every
        // failure below.
        SCOPED_TRACE(c.name);
        std::vector<float> wav;
        {
            // Virtual voices need more channels playing than the rig can mix, so this one case
            // runs with 4 voices and the rest with 64.
            const bool fourVoices = std::string(c.name) == "virtual_voices";
            MixerRig rig(fourVoices ? 4 : 64);
            // A fatal assertion inside a case returns from that function alone, so the remaining
            // cases still run. The enclosing braces destroy the rig before the next one is built.
            c.run(rig, &wav);
        }
        EXPECT_FALSE(wav.empty());
        EXPECT_TRUE(WriteWav(std::string("mixer_") + c.name + ".wav", wav));
    }
}

TEST(MixerMemory, EverythingComesFromTheBlockAndGoesBack)
{
    // Without a block nothing can be made.
    ASSERT_EQ(Memory_Initialize(nullptr, 0, 0), Result::Ok);
    System* none = nullptr;
    // The out pointer must also stay null, so a caller that checks the pointer and not the result
    // sees the failure too.
    EXPECT_EQ(System_Create(&none), Result::Memory);
    EXPECT_EQ(none, nullptr);

    // 256 KiB is chosen against the four-second tone below: 4 * 48000 samples of 2 bytes are
    // 384000 bytes, more than the whole block of 262144.
    std::vector<uint8_t> block(256 * 1024);
    ASSERT_EQ(Memory_Initialize(block.data(), uint32_t(block.size()), 0), Result::Ok);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    ASSERT_EQ(system->setOutput(OutputType::Offline), Result::Ok);
    ASSERT_EQ(system->init(32, Init_Normal, nullptr), Result::Ok);
    int32_t current = 0, peak = 0;
    ASSERT_EQ(Memory_GetStats(&current, &peak), Result::Ok);
    EXPECT_GT(current, 0);
    EXPECT_GE(peak, current);
    // The block is in use: it cannot be swapped.
    EXPECT_EQ(Memory_Initialize(block.data(), uint32_t(block.size()), 0), Result::Initialized);

    // A copy larger than what is left fails with 43 and leaves the counts as they were.
    const std::vector<int16_t> big = Tone(440, 4.0);
    // Both attempts to create the sound share this description and data; what differs is whether
    // the mode copies the samples or points at them.
    const CreateSoundExInfo info = RawInfo(big);
    Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(big.data()), Mode_OpenMemory | Mode_OpenRaw, &info,
                                  &sound),
              Result::Memory);
    // The same count as before means a failed creation gave back whatever it had taken on the way.
    int32_t after = 0;
    Memory_GetStats(&after, nullptr);
    EXPECT_EQ(after, current);
    // Read in place, the same data fits.
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(big.data()), Mode_OpenMemoryPoint | Mode_OpenRaw,
                                  &info, &sound),
              Result::Ok);
    // The channel is left playing and the sound unreleased, so the zero count after the system's
    // release shows that both went with it.
    Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(ChannelFree, sound, false, &channel), Result::Ok);
    ASSERT_EQ(system->release(), Result::Ok);
    Memory_GetStats(&current, &peak);
    EXPECT_EQ(current, 0);
    // The peak is a high-water mark: it survives the release although the current count is back to
    // zero.
    EXPECT_GT(peak, 0);
    // The block is a local vector, so it has to be detached before the function returns. This
    // works because nothing is allocated in it any more.
    EXPECT_EQ(Memory_Initialize(nullptr, 0, 0), Result::Ok);
}

TEST(MixerChannels, CallbacksArriveInsideTheUpdateWithPointerSizedUserData)
{
    MixerRig rig;
    CallbackLog log;
    Sound* shortSound = rig.Make(Constant(1000, 100));
    Channel* channel = rig.Play(shortSound, true);
    // Both 32-bit halves are non-zero, so user data cut to 32 bits anywhere on the way would not
    // compare equal.
    void* const user = reinterpret_cast<void*>(uintptr_t(0x123456789ABCDEF0ull));
    ASSERT_EQ(channel->setUserData(user), Result::Ok);
    ASSERT_EQ(channel->setCallback(MixerTestCallback), Result::Ok);
    channel->setPaused(false);
    std::vector<float> out(2048);
    // Called directly to keep mixing apart from updating. The sound is 100 frames long, so it has
    // certainly ended within these 1024, yet no callback may have run.
    ASSERT_EQ(rig.system->renderOffline(out.data(), 1024), Result::Ok);
    EXPECT_TRUE(log.records.empty()) << "a callback ran outside the update";
    ASSERT_EQ(rig.system->update(), Result::Ok);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].type, ChannelCallbackType::End);
    EXPECT_EQ(log.records[0].channel, channel);
    // Once the end is delivered, the handle is spent.
    void* data = nullptr;
    EXPECT_EQ(channel->getUserData(&data), Result::InvalidHandle);
    EXPECT_EQ(channel->setVolume(0.5f), Result::InvalidHandle);
    // Starts true so that the check below proves the call writes false even when it reports an
    // invalid handle.
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), Result::InvalidHandle);
    EXPECT_FALSE(playing);

    // Stopping queues the end as well; the user data is still readable inside the callback.
    struct Reader
    {
        // A static member can serve as the callback, which takes a plain function pointer. It
        // checks the user data at the one moment when the outside can no longer read it.
        static Result Read(Channel* c, ChannelCallbackType type, void*, void*)
        {
            void* stored = nullptr;
            EXPECT_EQ(c->getUserData(&stored), Result::Ok);
            EXPECT_EQ(stored, reinterpret_cast<void*>(uintptr_t(0xFEDCBA9876543210ull)));
            EXPECT_EQ(type, ChannelCallbackType::End);
            return Result::Ok;
        }
    };
    Channel* stopped = rig.Play(rig.Make(Constant(1000, 48000)));
    stopped->setUserData(reinterpret_cast<void*>(uintptr_t(0xFEDCBA9876543210ull)));
    stopped->setCallback(Reader::Read);
    ASSERT_EQ(stopped->stop(), Result::Ok);
    // The handle is dead to callers as soon as stop returns, before the end callback has run in
    // the update.
    EXPECT_EQ(stopped->stop(), Result::InvalidHandle);
    ASSERT_EQ(rig.system->update(), Result::Ok);
    EXPECT_EQ(stopped->setCallback(nullptr), Result::InvalidHandle);
}

TEST(MixerChannels, AFullMixerStealsTheLeastImportantAndOldHandlesDoNothing)
{
    {
        // Four channels: a fifth sound takes the slot of the least important one.
        MixerRig rig(64, 4);
        CallbackLog log;
        Sound* level = rig.Make(Constant(3277, 48000));
        const float one = 3277.0f / 32768.0f;
        struct Voice
        {
            int32_t priority;
            float volume;
        };
        // The 200s are the least important, and they differ in volume so that audibility has to
        // decide between them. The 0.2 voice should go first, then the 0.8 one.
        const Voice voices[] = {{10, 1.0f}, {200, 0.2f}, {200, 0.8f}, {50, 1.0f}};
        std::vector<Channel*> channels;
        for (const Voice& v : voices)
        {
            Channel* c = rig.Play(level, true);
            c->setPriority(v.priority);
            c->setVolume(v.volume);
            c->setCallback(MixerTestCallback);
            c->setPaused(false);
            channels.push_back(c);
        }
        rig.Render(1024);   // the audibilities of the four
        ASSERT_TRUE(log.records.empty());

        // Priority 200 loses to the new sound's 128; of the two the quieter goes. Its end arrives at
        // once, with its own handle, and the slot plays the new sound under a new handle.
        Channel* stolen = channels[1];
        // Read before the theft, since afterwards the old handle answers nothing.
        int32_t stolenIndex = -1;
        ASSERT_EQ(stolen->getIndex(&stolenIndex), Result::Ok);
        Channel* fifth = rig.Play(level);
        ASSERT_NE(fifth, nullptr);
        EXPECT_NE(fifth, stolen);
        // No update has run since the play, so the record came from inside playSound itself.
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].channel, stolen);
        EXPECT_EQ(log.records[0].type, ChannelCallbackType::End);
        int32_t fifthIndex = -1;
        ASSERT_EQ(fifth->getIndex(&fifthIndex), Result::Ok);
        EXPECT_EQ(fifthIndex, stolenIndex);

        // The old handle reaches nothing: not the new play on its slot either.
        bool playing = true;
        EXPECT_EQ(stolen->isPlaying(&playing), Result::InvalidHandle);
        EXPECT_FALSE(playing);
        EXPECT_EQ(stolen->setVolume(0.0f), Result::InvalidHandle);
        EXPECT_EQ(stolen->setPaused(true), Result::InvalidHandle);
        EXPECT_EQ(stolen->stop(), Result::InvalidHandle);
        EXPECT_EQ(stolen->setCallback(nullptr), Result::InvalidHandle);
        std::vector<float> out = rig.Render(1024);
        // The remaining volumes are 1, 0.8 and 1, plus the new sound at 1: 3.8 * 0.1 = 0.38.
        EXPECT_NEAR(out[2 * 500], one * (1.0f + 0.8f + 1.0f + 1.0f), 1e-5) << "the fifth sound is not heard at full volume";
        EXPECT_EQ(log.records.size(), 1u) << "the stolen channel's end came twice";

        // Next the louder of the two at 200, then (equal priority) the older 128; sounds more
        // important than the new one are never taken.
        Channel* sixth = rig.Play(level);
        ASSERT_EQ(log.records.size(), 2u);
        EXPECT_EQ(log.records[1].channel, channels[2]);
        // Given a callback now because the fifth is the next victim but one; without it its end
        // would leave no record.
        fifth->setCallback(MixerTestCallback);
        Channel* seventh = rig.Play(level);
        ASSERT_EQ(log.records.size(), 3u);
        EXPECT_EQ(log.records[2].channel, fifth);
        // Makes the channels 10, 50, 60 and 60, all more important than the 128 of a new sound, so
        // the next play finds nobody to take.
        for (Channel* c : {sixth, seventh})
            c->setPriority(60);
        Channel* refused = reinterpret_cast<Channel*>(uintptr_t(1));
        EXPECT_EQ(rig.system->playSound(ChannelFree, level, false, &refused), Result::ChannelAlloc);
        EXPECT_EQ(log.records.size(), 3u);
        for (Channel* c : {channels[0], channels[3], sixth, seventh})
            EXPECT_EQ(c->isPlaying(&playing), Result::Ok);

        // A channel that has played out but whose end is not delivered yet is taken first, whatever
        // its priority; its end is not delivered again by the next update.
        sixth->stop();
        rig.system->update();
        // Stopping the sixth freed a slot silently; the brief sound below fills it, so the mixer
        // is full again.
        ASSERT_EQ(log.records.size(), 3u);   // no callback on the sixth
        Channel* brief = rig.Play(rig.Make(Constant(1000, 100)), true);
        // 0 is the most important value, so priority alone would protect this channel from being
        // taken.
        brief->setPriority(0);
        brief->setCallback(MixerTestCallback);
        brief->setPaused(false);
        std::vector<float> block(2048);
        // Plays the 100 frames out without an update, which leaves the end pending: the state this
        // part needs.
        ASSERT_EQ(rig.system->renderOffline(block.data(), 1024), Result::Ok);
        EXPECT_EQ(log.records.size(), 3u);
        Channel* eighth = rig.Play(level);
        ASSERT_EQ(log.records.size(), 4u);
        EXPECT_EQ(log.records[3].channel, brief);
        rig.system->update();
        EXPECT_EQ(log.records.size(), 4u);
        EXPECT_EQ(eighth->isPlaying(&playing), Result::Ok);
    }

    // Handles of a slot played over and over stay apart.
    MixerRig single(64, 1);
    // With a single slot both plays must share it, so differing handles cannot be explained by
    // differing slots.
    Sound* sound = single.Make(Constant(1000, 48000));
    Channel* first = single.Play(sound);
    first->stop();
    single.system->update();
    Channel* second = single.Play(sound);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->setVolume(0.1f), Result::InvalidHandle);
    float volume = 0.0f;
    bool playing = false;
    EXPECT_EQ(first->isPlaying(&playing), Result::InvalidHandle);
    // The volume set through the old handle must not have reached the new play, which keeps its
    // default of 1.
    ASSERT_EQ(second->getVolume(&volume), Result::Ok);
    EXPECT_FLOAT_EQ(volume, 1.0f);
}

TEST(MixerChannels, ChannelSlotsByIndexHandTheLivePlayOnly)
{
    MixerRig rig(64, 4);
    int32_t count = 0;
    ASSERT_EQ(rig.system->getMaxChannels(&count), Result::Ok);
    EXPECT_EQ(count, 4);
    Sound* sound = rig.Make(Constant(1000, 48000));
    Channel* played = rig.Play(sound);
    int32_t index = -1;
    ASSERT_EQ(played->getIndex(&index), Result::Ok);
    Channel* found = nullptr;
    ASSERT_EQ(rig.system->getChannel(index, &found), Result::Ok);
    ASSERT_NE(found, nullptr);
    int32_t foundIndex = -1;
    EXPECT_EQ(found->getIndex(&foundIndex), Result::Ok);
    EXPECT_EQ(foundIndex, index);
    // Starts as a valid handle so that the null check proves the call overwrote it. The modulo
    // keeps the neighbouring index in range when the live slot is the last one.
    Channel* free = played;
    EXPECT_EQ(rig.system->getChannel((index + 1) % 4, &free), Result::Ok);
    EXPECT_EQ(free, nullptr) << "a slot not in use";
    // Indices run from 0 to 3, so -1 and 4 are the nearest values outside on either side.
    EXPECT_EQ(rig.system->getChannel(-1, &found), Result::InvalidParam);
    EXPECT_EQ(rig.system->getChannel(4, &found), Result::InvalidParam);
    EXPECT_EQ(rig.system->getChannel(0, nullptr), Result::InvalidParam);
    // After its end the slot hands nothing out, and the old handle stays dead.
    played->stop();
    // The render, not an explicit update, moves the stopped channel to its end before the slot is
    // asked for again.
    rig.Render(1024);
    EXPECT_EQ(rig.system->getChannel(index, &found), Result::Ok);
    EXPECT_EQ(found, nullptr);
    bool playing = true;
    EXPECT_EQ(played->isPlaying(&playing), Result::InvalidHandle);
}

TEST(MixerChannels, RefusesBadArgumentsAndLateSetUp)
{
    MixerRig rig;
    Sound* sound = rig.Make(Constant(1000, 1000));
    Channel* channel = rig.Play(sound, true);
    DSP* dsp = nullptr;
    AdvancedSettings wrongSize = {};
    wrongSize.cbSize = 64;
    float dummy[2] = {};
    // Each row is a call to be refused, with its result code. The sound has 1000 frames, numbered
    // 0 to 999, so 1000 is the first invalid position. All rows run in order on one rig, so a call
    // that wrongly succeeded could upset the rows after it.
    const struct
    {
        const char* name;
        std::function<Result()> call;
        Result expected;
    } cases[] = {
        {"loop end past the sound", [&] { return channel->setLoopPoints(0, TimeUnit::Pcm, 1000, TimeUnit::Pcm); },
         Result::InvalidParam},
        {"loop start after end", [&] { return sound->setLoopPoints(10, TimeUnit::Pcm, 5, TimeUnit::Pcm); },
         Result::InvalidParam},
        {"priority above 256", [&] { return channel->setPriority(257); }, Result::InvalidParam},
        {"pan past the right", [&] { return channel->setPan(1.5f); }, Result::InvalidParam},
        {"position past the end", [&] { return channel->setPosition(1000, TimeUnit::Pcm); }, Result::InvalidParam},
        {"delay of no kind", [&] { return channel->setDelay(0, 0, 0); }, Result::InvalidParam},
        {"unknown unit type", [&] { return rig.system->createDSPByType(DSPType::Unknown, &dsp); },
         Result::Unsupported},
        {"buffers after init", [&] { return rig.system->setDSPBufferSize(512, 4); }, Result::Initialized},
        {"speaker mode after init", [&] { return rig.system->setSpeakerMode(SpeakerMode::Mono); },
         Result::Initialized},
        {"second init", [&] { return rig.system->init(8, 0, nullptr); }, Result::Initialized},
        {"advanced settings of the wrong size", [&] { return rig.system->setAdvancedSettings(&wrongSize); },
         Result::InvalidParam},
        {"listener 8", [&] { return rig.system->set3DListenerAttributes(8, nullptr, nullptr, nullptr, nullptr); },
         Result::InvalidParam},
        {"sync point past the end", [&] { return sound->addSyncPoint(1000, TimeUnit::Pcm, "late"); },
         Result::InvalidParam},
        {"raw data of no format",
         [&] {
             // Size and length are filled in, but channel count, rate and sample format stay zero,
             // which raw data cannot be read without.
             CreateSoundExInfo info = {};
             info.cbSize = sizeof(info);
             info.length = sizeof(dummy);
             Sound* s = nullptr;
             return rig.system->createSound(reinterpret_cast<const char*>(dummy), Mode_OpenMemory | Mode_OpenRaw,
                                            &info, &s);
         },
         Result::Format},
        {"file without a file system",
         [&] {
             // With no memory flag in the mode, the string is taken as a file name.
             Sound* s = nullptr;
             return rig.system->createSound("nothing", Mode_2D, nullptr, &s);
         },
         Result::FileNotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

TEST(MixerGroups, GroupVolumePitchAndNesting)
{
    MixerRig rig;
    ChannelGroup* outer = nullptr;
    ChannelGroup* inner = nullptr;
    ASSERT_EQ(rig.system->createChannelGroup("outer", &outer), Result::Ok);
    ASSERT_EQ(rig.system->createChannelGroup("inner", &inner), Result::Ok);
    ASSERT_EQ(outer->addGroup(inner), Result::Ok);
    // Accepting this would close a ring between the two groups, and any walk up through the
    // parents would never end.
    EXPECT_EQ(inner->addGroup(outer), Result::InvalidParam) << "a group inside itself";
    outer->setVolume(0.5f);
    inner->setPitch(2.0f);
    Sound* tone = rig.Make(Tone(500, 1.0));
    const double plain = LevelOf(rig, tone, [](Channel*) {}, 0);
    std::vector<float> out;
    // The channel joins the inner group alone, so the halved volume has to come down from the
    // outer one, while the doubled pitch turns 500 Hz into 1000 Hz.
    const double grouped = LevelOf(rig, tone, [inner](Channel* c) { c->setChannelGroup(inner); }, 0, &out);
    EXPECT_NEAR(Db(grouped / plain), -6.02, 0.1);
    EXPECT_NEAR(Frequency(ChannelOf(out, 0, 2048, 20000)), 1000.0, 10.0);
    float audibility = 0.0f;
    Channel* channel = rig.Play(tone);
    channel->setChannelGroup(inner);
    // Audibility is worked out while mixing, so it is read after a render and not straight after
    // the routing.
    rig.Render(1024);
    ASSERT_EQ(channel->getAudibility(&audibility), Result::Ok);
    EXPECT_FLOAT_EQ(audibility, 0.5f);
    // Releasing a group hands its channels and children to the master.
    ASSERT_EQ(outer->release(), Result::Ok);
    ChannelGroup* parent = nullptr;
    ASSERT_EQ(inner->getParentGroup(&parent), Result::Ok);
    ChannelGroup* master = nullptr;
    rig.system->getMasterChannelGroup(&master);
    EXPECT_EQ(parent, master);
    rig.Render(1024);
    channel->getAudibility(&audibility);
    // The outer group's 0.5 no longer applies; the inner group changed the pitch and not the
    // volume.
    EXPECT_FLOAT_EQ(audibility, 1.0f);
}

TEST(MixerSdlOutput, PlaysThroughTheDummyDriverWithoutStalling)
{
    // Has to come before the first use of SDL audio, because SDL reads the variable when it starts
    // its audio subsystem.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<uint8_t> block(4u << 20);
    ASSERT_EQ(Memory_Initialize(block.data(), uint32_t(block.size()), 0), Result::Ok);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    uint32_t caps = 0;
    SpeakerMode mode = SpeakerMode::Raw;
    ASSERT_EQ(system->getDriverCaps(0, &caps, &mode), Result::Ok);
    EXPECT_TRUE(caps & DriverCaps_Emulated) << "the dummy driver has no real-time device";
    ASSERT_EQ(system->init(16, Init_Normal, nullptr), Result::Ok);
    {
        CallbackLog log;
        const std::vector<int16_t> pcm = Tone(440, 0.1);
        const CreateSoundExInfo info = RawInfo(pcm);
        Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(pcm.data()), Mode_OpenMemory | Mode_OpenRaw,
                                      &info, &sound),
                  Result::Ok);
        Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(ChannelFree, sound, false, &channel), Result::Ok);
        channel->setCallback(MixerTestCallback);
        // Up to 1000 waits of 5 ms, about five seconds before scaling, and it ends as soon as
        // something arrives. The callback comes from update, so the loop has to keep calling it;
        // sleeping alone would record nothing.
        for (int32_t i = 0; i < 1000 * twTimeoutScale() && log.records.empty(); ++i)
        {
            ASSERT_EQ(system->update(), Result::Ok);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].type, ChannelCallbackType::End);
        uint32_t high = 0, low = 0;
        system->getDSPClock(&high, &low);
        // The 0.1 s tone is 4800 frames, so the clock must have passed at least that many by the
        // time the end is reported.
        EXPECT_GE(low, 4800u);
    }
    ASSERT_EQ(system->release(), Result::Ok);
    ASSERT_EQ(Memory_Initialize(nullptr, 0, 0), Result::Ok);
}

TEST(MixerBanks, BankImagesBecomeSubSoundsWithTheirLoopsAndSyncPoints)
{
    // The bank is built in memory with the writer, so the test covers writer and reader together
    // and needs no data file.
    std::vector<SNV::BankWriterEntry> entries(2);
    entries[0].name = "ramp";
    entries[0].format = SNV::BankFormat::Pcm16;
    for (int32_t i = 0; i < 2000; ++i)
        entries[0].interleaved.push_back(int16_t(i * 7));
    entries[0].loopStart = 500;
    entries[0].loopEnd = 999;
    entries[0].syncPoints = {{"half", 1000}};
    entries[1].name = "hum";
    entries[1].format = SNV::BankFormat::Vorbis;
    entries[1].channels = 2;
    const std::vector<int16_t> hum = Tone(300, 0.5);
    // Every mono sample goes in twice, which gives two identical interleaved channels. Either side
    // can then be measured against the same tone.
    for (int16_t s : hum)
    {
        entries[1].interleaved.push_back(s);
        entries[1].interleaved.push_back(s);
    }
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(SNV::WriteBank(entries, &image, &error)) << error;

    MixerRig rig;
    CreateSoundExInfo info = {};
    info.cbSize = sizeof(info);
    info.length = uint32_t(image.size());
    // Tells createSound to read the memory as a bank; the mode carries no raw flag that would
    // describe plain samples.
    info.suggestedSoundType = SoundType_Bank;
    Sound* bank = nullptr;
    // The bank points into the image instead of copying it, so the image has to stay alive and
    // unchanged. That is why the damaged version further down is a separate copy.
    ASSERT_EQ(rig.system->createSound(reinterpret_cast<const char*>(image.data()), Mode_OpenMemoryPoint, &info, &bank),
              Result::Ok);
    int32_t count = 0;
    ASSERT_EQ(bank->getNumSubSounds(&count), Result::Ok);
    ASSERT_EQ(count, 2);
    Sound* ramp = nullptr;
    Sound* vorbis = nullptr;
    ASSERT_EQ(bank->getSubSound(0, &ramp), Result::Ok);
    ASSERT_EQ(bank->getSubSound(1, &vorbis), Result::Ok);
    uint32_t start = 0, end = 0, frames = 0, sync = 0;
    ramp->getLoopPoints(&start, TimeUnit::Pcm, &end, TimeUnit::Pcm);
    EXPECT_EQ(start, 500u);
    EXPECT_EQ(end, 999u);
    char name[32] = {};
    ASSERT_EQ(ramp->getSyncPoint(0, name, sizeof(name), &sync, TimeUnit::Pcm), Result::Ok);
    EXPECT_STREQ(name, "half");
    EXPECT_EQ(sync, 1000u);
    vorbis->getLength(&frames, TimeUnit::Pcm);
    // Lengths count frames, not samples: the stereo entry holds twice as many values but is as
    // long as the mono source.
    EXPECT_EQ(frames, uint32_t(hum.size()));
    int32_t channels = 0, rate = 0;
    vorbis->getFormat(&channels, &rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, k_rate);
    // The parent holds no samples of its own; its entries play.
    Channel* channel = nullptr;
    EXPECT_EQ(rig.system->playSound(ChannelFree, bank, false, &channel), Result::Format);
    channel = rig.Play(vorbis);
    const std::vector<float> out = rig.Render(8192);
    EXPECT_NEAR(Frequency(ChannelOf(out, 1, 1024)), 300.0, 3.0);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354. Half a dB of tolerance leaves
    // room for lossy compression.
    EXPECT_NEAR(Db(Rms(ChannelOf(out, 0, 1024)) / (0.5 / std::sqrt(2.0))), 0.0, 0.5);

    // A damaged image is refused.
    std::vector<uint8_t> damaged = image;
    // Inverting the first byte alone is enough for the image to be refused.
    damaged[0] ^= 0xFF;
    Sound* refused = nullptr;
    info.length = uint32_t(damaged.size());
    EXPECT_EQ(rig.system->createSound(reinterpret_cast<const char*>(damaged.data()), Mode_OpenMemory, &info, &refused),
              Result::Format);
    EXPECT_EQ(refused, nullptr);
    // One of its entries is still playing, with 8192 of 24000 frames rendered, and the release has
    // to succeed all the same.
    EXPECT_EQ(bank->release(), Result::Ok);
}
}  // namespace snvTest

namespace snvTest
{
// Groups made before a close are mixed again after the next init, with buffers of its length.
TEST(MixerGroups, GroupsOutliveACloseAndTakeTheNewBufferLength)
{
    MixerRig rig;
    ChannelGroup* group = nullptr;
    ASSERT_EQ(rig.system->createChannelGroup("kept", &group), Result::Ok);
    group->setVolume(0.5f);
    ASSERT_EQ(rig.system->close(), Result::Ok);
    // Accepted only between close and init; on a running system this call returns Initialized.
    ASSERT_EQ(rig.system->setDSPBufferSize(4096, 4), Result::Ok);
    ASSERT_EQ(rig.system->init(16, Init_Normal, nullptr), Result::Ok);
    ChannelGroup* master = nullptr;
    ChannelGroup* parent = nullptr;
    rig.system->getMasterChannelGroup(&master);
    group->getParentGroup(&parent);
    // The group has to hang under the master of the reopened system, or its channels would be
    // missing from the mix.
    EXPECT_EQ(parent, master);
    Sound* level = rig.Make(Constant(8192, 48000));
    Channel* channel = rig.Play(level, true);
    channel->setChannelGroup(group);
    channel->setPaused(false);
    const std::vector<float> out = rig.Render(8192);
    // 8192 / 32768 = 0.25, halved by the volume the group kept: 0.125. Frame 5000 is in the second
    // block of 4096 and the next check reads the right side of its last frame, so both whole
    // blocks of the new length are covered.
    EXPECT_FLOAT_EQ(out[2 * 5000], 0.125f);
    EXPECT_FLOAT_EQ(out[2 * 8191 + 1], 0.125f);
}
}  // namespace snvTest

namespace snvTest
{
// The demo's banks, as the data build made them: every entry loads, plays and is heard; the
// gun burst's sync points arrive in their order.
TEST(MixerBanks, DemoBanksPlay)
{
    const std::string stage = twBinaryDir() + "/data/stage/sounds/";
    const char* const banks[] = {"ambience", "engines", "interface", "music", "weapons"};
    // The rig gets a 64 MiB block because the banks are opened with copying and the samples have
    // to fit into it.
    MixerRig rig(64, 64, 64u << 20);
    bool heardGunBurst = false;
    for (const char* name : banks)
    {
        SCOPED_TRACE(name);
        const std::string image = twReadFile(stage + name + ".fsb.w32");
        // Fatal, with a message that points at the data build, since an absent file would
        // otherwise show up as an unclear bank error.
        ASSERT_FALSE(image.empty()) << "the data build makes " << stage << name << ".fsb.w32";
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.length = uint32_t(image.size());
        info.suggestedSoundType = SoundType_Bank;
        Sound* bank = nullptr;
        ASSERT_EQ(rig.system->createSound(image.data(), Mode_OpenMemory | Mode_2D, &info, &bank), Result::Ok);
        int32_t count = 0;
        bank->getNumSubSounds(&count);
        EXPECT_GT(count, 0);
        for (int32_t i = 0; i < count; ++i)
        {
            Sound* entry = nullptr;
            ASSERT_EQ(bank->getSubSound(i, &entry), Result::Ok);
            char entryName[64] = {};
            entry->getName(entryName, sizeof(entryName));
            // A fresh log per entry keeps one sound's sync points out of the next one's list.
            CallbackLog log;
            Channel* channel = rig.Play(entry, true);
            channel->setCallback(MixerTestCallback);
            channel->setPaused(false);
            // 24576 frames are about half a second, so longer entries are checked by their
            // beginning alone.
            const std::vector<float> out = rig.Render(24 * 1024);
            EXPECT_GT(Rms(ChannelOf(out, 0)), 1e-3) << entryName;
            channel->stop();
            // Delivers the end while this entry's log is still alive, and frees the channel before
            // the next entry plays.
            rig.system->update();
            if (std::string(entryName) == "gun_burst")
            {
                heardGunBurst = true;
                std::vector<intptr_t> syncs;
                for (const CallbackRecord& r : log.records)
                {
                    if (r.type == ChannelCallbackType::SyncPoint)
                        syncs.push_back(r.data1);
                }
                // Comparing the whole vector checks number and order at once: six points, each
                // once, rising.
                EXPECT_EQ(syncs, (std::vector<intptr_t>{0, 1, 2, 3, 4, 5}));
            }
        }
        // Gives the copy back before the next bank is loaded, so the block needs room for one bank
        // at a time.
        EXPECT_EQ(bank->release(), Result::Ok);
    }
    // The sync point check sits behind a name comparison; without this flag a renamed or absent
    // entry would let the test pass with nothing checked.
    EXPECT_TRUE(heardGunBurst);
}
}  // namespace snvTest

namespace snvTest
{
// Letting go of a block with objects still in it detaches it all the same: the late frees of
// those objects do not reach into memory the block's owner has freed.
TEST(MixerMemory, LettingGoOfABlockWithLiveObjectsDetachesIt)
{
    std::vector<uint8_t> block(1u << 20);
    ASSERT_EQ(Memory_Initialize(block.data(), uint32_t(block.size()), 0), Result::Ok);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), Result::Ok);
    // The result reports that objects were still alive, yet the block is let go. The zero count
    // below and the second block being accepted show it.
    EXPECT_EQ(Memory_Initialize(nullptr, 0, 0), Result::Initialized);
    int32_t current = -1;
    Memory_GetStats(&current, nullptr);
    EXPECT_EQ(current, 0);
    std::fill(block.begin(), block.end(), uint8_t(0xCD));   // the owner reuses its memory
    std::vector<uint8_t> other(1u << 20);
    ASSERT_EQ(Memory_Initialize(other.data(), uint32_t(other.size()), 0), Result::Ok);
    System* second = nullptr;
    ASSERT_EQ(System_Create(&second), Result::Ok);
    // The new system's address must lie inside the second block, which proves that nothing is
    // allocated from the first one any more.
    EXPECT_GE(reinterpret_cast<uint8_t*>(second), other.data());
    EXPECT_LT(reinterpret_cast<uint8_t*>(second), other.data() + other.size());
    // The first system is never released or touched: its memory has been overwritten, so its
    // pointer is no longer usable.
    ASSERT_EQ(second->release(), Result::Ok);
    Memory_GetStats(&current, nullptr);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(Memory_Initialize(nullptr, 0, 0), Result::Ok);
}
}  // namespace snvTest

namespace snvTest
{
// An offline render shorter than a mix block hands out only frames mixed for that call: what the
// caller starts, stops or delays between two calls shows from the next call's first frame, and
// the DSP clock counts the frames handed out.
TEST(MixerOffline, PartialRendersMixNothingAhead)
{
    MixerRig rig;
    uint32_t block = 0;
    rig.system->getDSPBufferSize(&block, nullptr);
    // The first three renders of 100 frames together have to stay inside one block; otherwise a
    // block boundary could hide frames that were mixed ahead.
    ASSERT_GT(block, 300u);
    Sound* level = rig.Make(Constant(8192, 48000));
    auto clockNow = [&rig] {
        uint32_t high = 0;
        uint32_t low = 0;
        rig.system->getDSPClock(&high, &low);
        return (uint64_t(high) << 32) | low;
    };
    std::vector<float> out(2 * 100);

    // A channel unpaused between two short renders starts at the second one's first frame.
    Channel* first = rig.Play(level, true);
    ASSERT_EQ(rig.system->renderOffline(out.data(), 100), Result::Ok);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2 * 99], 0.0f);
    // Exactly the 100 frames handed out, not rounded up to a whole block.
    EXPECT_EQ(clockNow(), 100u);
    first->setPaused(false);
    rig.system->update();
    ASSERT_EQ(rig.system->renderOffline(out.data(), 100), Result::Ok);
    // 8192 / 32768 = 0.25 at frame 0: a block mixed ahead while the channel was paused would still
    // give silence here.
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2 * 99 + 1], 0.25f);
    EXPECT_EQ(clockNow(), 200u);

    // A stopped channel is silent from the next frame on.
    first->stop();
    // The stop and the update both come before the render, and frame 0 is then silent, so no
    // left-over of the playing channel is handed out.
    rig.system->update();
    ASSERT_EQ(rig.system->renderOffline(out.data(), 100), Result::Ok);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2 * 99], 0.0f);

    // A start delayed against the clock begins on that frame.
    Channel* delayed = rig.Play(level, true);
    // The clock stands at 300, so the start is 340, which is frame 40 of the next render. Frames
    // 39 and 40 are checked as the last silent one and the first heard.
    const uint64_t start = clockNow() + 40;
    ASSERT_EQ(delayed->setDelay(1, uint32_t(start >> 32), uint32_t(start)), Result::Ok);
    delayed->setPaused(false);
    rig.system->update();
    ASSERT_EQ(rig.system->renderOffline(out.data(), 100), Result::Ok);
    EXPECT_EQ(out[2 * 39], 0.0f);
    EXPECT_FLOAT_EQ(out[2 * 40], 0.25f);
}
}  // namespace snvTest
