/*
 * Tests the sound bank tool from source text to decoded samples. bkTool_Parse turns text into
 * sounds, which go to bkTool_Render for raw samples or to bkTool_Entry for a bank entry, while
 * bkTool_Build makes a whole bank image that SNV::Bank and SNV::BankDecoder read back. Recordings
 * enter through bkTool_WaveEntry and project files through bkTool_CheckProject. Small helpers wrap
 * a source block, render it, and measure pitch by sign changes and level by peak, so the synthesis
 * checks compare against numbers worked out from the source text. The demo data tests also need
 * the stage folder of a finished data build.
 */
#include "BK_Tool.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "TW_TestSupport.h"

namespace
{
// One sound block around the given lines.
std::string Sound(const std::string& body, const std::string& name = "s")
{
    return "sound " + name + "\n" + body + "end\n";
}

std::vector<int16_t> Render(const std::string& body)
{
    std::vector<bkSound> sounds;
    std::string error;
    // EXPECT and not ASSERT, since gtest's fatal checks need a function that returns void. A
    // failed parse gives an empty vector, so callers that index the result depend on the parse
    // having worked.
    EXPECT_TRUE(bkTool_Parse(Sound(body), &sounds, &error)) << error;
    return sounds.empty() ? std::vector<int16_t>() : bkTool_Render(sounds[0]);
}

int ZeroCrossings(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int count = 0;
    // Zero counts as positive, so a 0 between samples of opposite sign gives one crossing, not
    // two. A tone crosses twice per period: 1000 Hz over 0.5 s gives about 1000. The loop starts
    // one past from because each step looks back at the previous sample.
    for (size_t i = from + 1; i < to; ++i)
        count += (s[i - 1] < 0) != (s[i] < 0);
    return count;
}

int Peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < to; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

// ---------------------------------------------------------------------------------------------
// Source errors

TEST(BankToolSource, MistakesAreReportedWithTheirLine)
{
    struct Case
    {
        const char* label;
        std::string text;
        const char* expected;
    };
    const std::string layer = "  layer sine from=440\n";
    const Case cases[] = {
        {"no sound block", "duration 1\n", "line 1: expected \"sound <name>\""},
        {"sound without name", "sound\n", "line 1: expected"},
        {"missing end", "sound a\n  duration 1\n" + layer, "line 1: sound \"a\" has no \"end\""},
        {"sound inside sound", "sound a\n  duration 1\nsound b\n", "line 3: \"sound\" inside sound \"a\""},
        {"no duration", Sound(layer), "needs a duration"},
        {"no layer", Sound("  duration 1\n"), "needs at least one layer"},
        {"unknown wave", Sound("  duration 1\n  layer pulse\n"), "line 3: unknown wave \"pulse\""},
        {"option without value", Sound("  duration 1\n  layer sine from\n"), "key=value"},
        {"unknown option", Sound("  duration 1\n  layer sine colour=red\n"), "unknown layer option \"colour\""},
        {"frequency not a number", Sound("  duration 1\n  layer sine from=abc\n"), "from takes a number"},
        {"zero frequency", Sound("  duration 1\n  layer sine to=0\n"), "to takes a number"},
        {"short adsr", Sound("  duration 1\n  layer sine adsr=0.1,0.1,0.5\n"), "adsr takes"},
        {"sustain above one", Sound("  duration 1\n  layer sine adsr=0,0,2,0\n"), "adsr takes"},
        {"repeat zero", Sound("  duration 1\n  layer sine repeat=0\n"), "repeat takes"},
        {"cutoff three values", Sound("  duration 1\n  layer noise cutoff=1,2,3\n"), "cutoff takes"},
        {"tremolo depth", Sound("  duration 1\n  layer noise tremolo=2,1.5\n"), "tremolo takes"},
        {"pan outside", Sound("  duration 1\n  layer sine pan=2\n"), "pan takes"},
        {"format", Sound("  format mp3\n"), "line 2: cannot read \"  format mp3\""},
        {"rate too low", Sound("  rate 10\n"), "line 2: cannot read"},
        {"channels nine", Sound("  channels 9\n"), "line 2: cannot read"},
        {"duration negative", Sound("  duration -1\n"), "line 2: cannot read"},
        {"quality", Sound("  quality 2\n"), "line 2: cannot read"},
        {"trailing word", Sound("  duration 1 2\n"), "line 2: cannot read"},
        {"loop past end", Sound("  duration 1\n  loop 0.5 1.5\n" + layer), "the loop must lie inside"},
        {"loop reversed", Sound("  duration 1\n  loop 0.5 0.2\n" + layer), "the loop must lie inside"},
        {"fade without loop", Sound("  duration 1\n  loopfade 0.1\n" + layer), "loopfade needs a loop"},
        {"fade longer than loop", Sound("  duration 1\n  loop 0.5 0.6\n  loopfade 0.2\n" + layer), "loopfade needs"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<bkSound> sounds;
        std::string error;
        EXPECT_FALSE(bkTool_Parse(c.text, &sounds, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST(BankToolSource, BankLevelMistakesStopTheBuild)
{
    const std::string layer = "  duration 0.1\n  layer sine\n";
    struct Case
    {
        const char* label;
        std::string text;
        const char* expected;
    };
    // Each line here reads well by itself; the fault shows when the statements are put together. A
    // sync point at 0.2 s lies past a duration of 0.1 s, and at 1000 Hz a loop from 0.0001 to
    // 0.0002 s spans a tenth of a frame, so no whole frame is left to repeat.
    const Case cases[] = {
        {"two sounds of one name", Sound(layer, "a") + Sound(layer, "a"), "used twice"},
        {"sync past the end", Sound(layer + "  sync late 0.2\n", "a"), "sync point \"late\" lies past its end"},
        {"loop shorter than a frame", Sound("  rate 1000\n  loop 0.0001 0.0002\n" + layer, "a"), "loop"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(bkTool_Build(c.text, &image, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------------------------------------
// Synthesis

TEST(BankToolSynthesis, WavesHaveTheirPitchLengthAndLevel)
{
    struct Case
    {
        const char* wave;
        // Half of full scale is 0.5 * 32767 = 16383.5. A square wave sits on that level
        // throughout, so its band is one step wide; the other shapes only touch their top and may
        // be sampled just beside it, hence the lower bound of 16300.
        int peakLow, peakHigh;  // of amp 0.5
    };
    const Case cases[] = {
        {"sine", 16300, 16400}, {"square", 16383, 16384}, {"saw", 16300, 16384}, {"triangle", 16300, 16384}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wave);
        const std::vector<int16_t> s =
            Render("  rate 48000\n  duration 0.5\n  layer " + std::string(c.wave) + " from=1000 to=1000 amp=0.5\n");
        ASSERT_EQ(s.size(), 24000u);
        EXPECT_NEAR(ZeroCrossings(s, 0, s.size()), 1000, 2);
        EXPECT_GE(Peak(s, 0, s.size()), c.peakLow);
        EXPECT_LE(Peak(s, 0, s.size()), c.peakHigh);
    }
}

TEST(BankToolSynthesis, SweepsEnvelopesRepeatsAndPan)
{
    // An exponential sweep from 500 to 2000 Hz: the pitch quadruples from start to end.
    std::vector<int16_t> s = Render("  rate 48000\n  duration 1\n  layer sine from=500 to=2000\n");
    // Each window is 0.1 s long, so its average pitch lies near its middle, at 0.05 and 0.95 of
    // the sweep. The expected ratio is therefore 4^0.95 / 4^0.05 = 4^0.9, about 3.48: some 373
    // crossings against 107.
    const int early = ZeroCrossings(s, 0, 4800), late = ZeroCrossings(s, 43200, 48000);
    EXPECT_NEAR(double(late) / early, 4.0 * std::pow(4.0, -0.1 / 2) / std::pow(4.0, 0.1 / 2), 0.3);

    // Attack 0.1 s to full, decay 0.1 s to 0.5, release over the last 0.2 s.
    s = Render("  rate 10000\n  duration 1\n  layer square from=100 amp=1 adsr=0.1,0.1,0.5,0.2\n");
    // A square wave holds its full magnitude, so the peak of a short window reads the envelope
    // directly. At 10000 Hz frame 500 is 0.05 s, half of the attack. Frame 9000 is 0.9 s, half of
    // a release that starts from 0.5, so the level there is 0.25 * 32767, about 8192.
    EXPECT_NEAR(Peak(s, 495, 505), 16383, 200);   // half-way up the attack
    EXPECT_NEAR(Peak(s, 990, 1010), 32767, 400);  // the top
    EXPECT_NEAR(Peak(s, 3000, 7000), 16383, 20);  // sustain
    EXPECT_NEAR(Peak(s, 8995, 9005), 8192, 200);  // half-way through the release
    EXPECT_LE(Peak(s, 9990, 10000), 400);

    // Three bursts of 0.1 s every 0.3 s, silence between.
    s = Render("  rate 10000\n  duration 1\n  layer sine from=500 start=0.1 length=0.1 repeat=3 every=0.3\n");
    for (int burst = 0; burst < 3; ++burst)
    {
        SCOPED_TRACE(burst);
        // First frame of this burst: 0.1 s is 1000 frames and 0.3 s is 3000, giving 1000, 4000 and
        // 7000. The last silent range then ends at 10000, exactly the end of the sound.
        const size_t at = 1000 + burst * 3000;
        EXPECT_GT(Peak(s, at, at + 1000), 30000);
        EXPECT_EQ(Peak(s, at + 1000, at + 3000), 0);
    }
    EXPECT_EQ(Peak(s, 0, 1000), 0);

    // Stereo: hard left leaves the right channel silent; the centre is equal and at full level.
    for (double pan : {-1.0, 0.0, 1.0})
    {
        SCOPED_TRACE(pan);
        s = Render("  channels 2\n  duration 0.1\n  layer square amp=0.5 pan=" + std::to_string(pan) + "\n");
        int left = 0, right = 0;
        for (size_t i = 0; i < s.size(); i += 2)
            left = std::max(left, std::abs(int(s[i]))), right = std::max(right, std::abs(int(s[i + 1])));
        // The expected levels keep the summed power of both channels constant, scaled so that the
        // centre has a gain of 1. Hard to one side, the open channel rises by the square root of
        // 2: 16384 * 1.4142 = 23170. An amp above about 0.707 would thus pass full scale when
        // panned hard.
        EXPECT_NEAR(left, pan < 0 ? 23170 : pan == 0 ? 16384 : 0, 2);
        EXPECT_NEAR(right, pan > 0 ? 23170 : pan == 0 ? 16384 : 0, 2);
    }
}

TEST(BankToolSynthesis, NoiseFilterGainAndClipping)
{
    // Average step between neighbouring samples, a simple measure of high-frequency content: a
    // low-pass filter smooths the noise and makes the steps small, even where the peaks stay
    // large.
    auto roughness = [](const std::vector<int16_t>& s)
    {
        double sum = 0.0;
        for (size_t i = 1; i < s.size(); ++i)
            sum += std::abs(double(s[i]) - s[i - 1]);
        return sum / double(s.size());
    };
    const std::vector<int16_t> white = Render("  duration 0.5\n  layer noise amp=0.5 seed=9\n");
    const std::vector<int16_t> dull = Render("  duration 0.5\n  layer noise amp=0.5 seed=9 cutoff=200\n");
    EXPECT_GT(roughness(white), 20 * roughness(dull));
    EXPECT_EQ(Render("  duration 0.5\n  layer noise amp=0.5 seed=9\n"), white);
    EXPECT_NE(Render("  duration 0.5\n  layer noise amp=0.5 seed=10\n"), white);

    // Gain scales the mix; past full scale it clips instead of wrapping round.
    const std::vector<int16_t> loud = Render("  duration 0.1\n  gain 4\n  layer sine from=100 amp=0.5\n");
    // An amp of 0.5 with a gain of 4 asks for twice full scale. A peak of exactly 32767 also shows
    // that the negative side stops at -32767, since -32768 would measure as 32768.
    EXPECT_EQ(Peak(loud, 0, loud.size()), 32767);
    for (size_t i = 1; i < loud.size(); ++i)
        ASSERT_LT(std::abs(int(loud[i]) - loud[i - 1]), 20000) << "wrapped at " << i;
}

TEST(BankToolSynthesis, LoopFadeMakesTheJumpBackContinuous)
{
    // Returns the jump from the last sample to the first, which is the loop point because "loop
    // all" makes the whole sound the loop. It also stores the largest step inside the sound as a
    // yardstick. The vector must not be empty, as front and back are undefined then.
    auto seam = [](const std::vector<int16_t>& s, double* maxStep)
    {
        *maxStep = 0.0;
        for (size_t i = 1; i < s.size(); ++i)
            *maxStep = std::max(*maxStep, std::abs(double(s[i]) - s[i - 1]));
        return std::abs(double(s.back()) - s.front());
    };
    const std::string noise = "  duration 1\n  rate 8000\n  loop all\n  layer noise amp=2 cutoff=100 seed=4\n";
    double maxStep = 0.0;
    EXPECT_GT(seam(Render(noise), &maxStep), 2 * maxStep);  // without the fade: a click
    EXPECT_LE(seam(Render(noise + "  loopfade 0.2\n"), &maxStep), maxStep);
}

TEST(BankToolSynthesis, LoopAndSyncTimesBecomeFrames)
{
    std::vector<bkSound> sounds;
    std::string error;
    ASSERT_TRUE(bkTool_Parse(Sound("  rate 1000\n  duration 1\n  loop 0.25 0.5\n  sync a 0\n  sync b 0.999\n"
                                   "  layer sine\n") +
                                 Sound("  rate 1000\n  duration 1\n  loop all\n  layer sine\n", "t"),
                             &sounds, &error))
        << error;
    SNV::BankWriterEntry entry;
    ASSERT_TRUE(bkTool_Entry(sounds[0], &entry, &error)) << error;
    // loopEnd is the last frame of the loop, not one past it: 0.5 s at 1000 Hz is frame 500, so
    // the loop ends on 499. In the same way "loop all" over 1000 frames gives 0 to 999.
    EXPECT_EQ(entry.loopStart, 250u);
    EXPECT_EQ(entry.loopEnd, 499u);
    ASSERT_EQ(entry.syncPoints.size(), 2u);
    EXPECT_EQ(entry.syncPoints[0].frame, 0u);
    EXPECT_EQ(entry.syncPoints[1].name, "b");
    EXPECT_EQ(entry.syncPoints[1].frame, 999u);
    // The same entry is filled a second time, so the 250 and 499 left by the first sound must be
    // overwritten.
    ASSERT_TRUE(bkTool_Entry(sounds[1], &entry, &error)) << error;
    EXPECT_EQ(entry.loopStart, 0u);
    EXPECT_EQ(entry.loopEnd, 999u);
}

// ---------------------------------------------------------------------------------------------
// The demo banks

std::string SourceDir()
{
    const char* source = std::getenv("TW_SOURCE_DIR");
    return source != nullptr ? source : ".";
}

TEST(BankToolDemoData, EverySourceBuildsTheSameBankTheDataHolds)
{
    const std::string folder = SourceDir() + "/data/sound";
    DIR* dir = opendir(folder.c_str());
    ASSERT_NE(dir, nullptr) << folder;
    std::vector<std::string> names;
    while (dirent* item = readdir(dir))
    {
        const std::string file = item->d_name;
        // Takes names that end in .txt and have something before it. This also passes over
        // dialogue.lines, which lies in the same folder but is not a bank source.
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
            names.push_back(file.substr(0, file.size() - 4));
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    std::map<std::string, SNV::BankEntry> all;  // every sound of every bank, by name
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        std::vector<uint8_t> image, again;
        std::string error;
        const std::string text = twReadFile(folder + "/" + name + ".txt");
        ASSERT_TRUE(bkTool_Build(text, &image, &error)) << error;
        // A second build in the same process catches state carried over from the first, such as a
        // noise generator that goes on where it stopped.
        ASSERT_TRUE(bkTool_Build(text, &again, &error)) << error;
        EXPECT_EQ(image, again);  // the data build gives the same bytes every time

        // The bank the data build packed as "sounds/<name>.fsb.w32.chunk" is this one.
        const std::string packed = twReadFile(twBinaryDir() + "/data/stage/sounds/" + name + ".fsb.w32");
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files. The
        // stage folder must hold the output of a data build made from the same sources, or this
        // check fails.
        EXPECT_TRUE(packed == std::string(image.begin(), image.end()));

        SNV::Bank bank;
        ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
        for (size_t i = 0; i < bank.Count(); ++i)
        {
            const SNV::BankEntry& e = bank.Entry(i);
            SNV::BankDecoder decoder;
            ASSERT_TRUE(decoder.Open(bank, i, &error)) << error;
            // Read counts in frames while the buffer counts samples, so the size is frames times
            // channels.
            std::vector<int16_t> buffer(size_t(e.frames) * e.channels);
            EXPECT_EQ(decoder.Read(buffer.data(), e.frames), e.frames) << e.name;
            EXPECT_FALSE(decoder.Failed()) << decoder.Error();
            EXPECT_GT(Peak(buffer, 0, buffer.size()), 3000) << e.name << " is nearly silent";
            // emplace leaves an existing entry alone and returns false, which turns a name used in
            // two banks into a failure. Names must be unique across banks because the checks below
            // look sounds up by name alone.
            EXPECT_TRUE(all.emplace(e.name, e).second) << e.name << " is in two banks";
        }
    }

    // What the later sound work plays: clicks, an engine loop, a gun burst with a sync point per
    // round, an explosion, a wind loop and a streamed music loop with a sync point per bar.
    for (const char* needed : {"ui_click", "engine_loop", "gun_burst", "explosion", "wind_loop", "music_loop"})
        EXPECT_TRUE(all.count(needed)) << needed;
    // A loopEnd of 0 marks a sound without a loop. For a name that was not found, operator[]
    // inserts a default entry, so a missing sound shows up as failed checks and not as a crash.
    for (const char* looped : {"engine_loop", "wind_loop", "music_loop"})
        EXPECT_GT(all[looped].loopEnd, 0u) << looped;
    EXPECT_EQ(all["gun_burst"].syncPoints.size(), 6u);
    EXPECT_EQ(all["music_loop"].syncPoints.size(), 4u);
    EXPECT_EQ(all["music_loop"].format, SNV::BankFormat::Vorbis);
}

// ---------------------------------------------------------------------------------------------
// Recorded sounds

// A RIFF WAVE image: PCM of the given width, an odd-sized chunk before the samples (padded to an
// even size, as writers do) and a data size that may claim more than the file holds.
std::vector<uint8_t> Wave(const std::vector<int16_t>& samples, uint32_t channels, uint32_t rate, uint32_t bits = 16,
                          uint32_t claimed = 0)
{
    std::vector<uint8_t> out;
    // WAVE fields are little-endian, so the low byte goes first whatever the host's own order:
    // put(0x1234, 2) writes 0x34 and then 0x12.
    auto put = [&out](uint32_t value, int width) {
        for (int i = 0; i < width; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    };
    // Copies exactly four characters, so the argument needs four readable bytes. For "abc" the
    // fourth is the string's terminator, which serves as the pad byte.
    auto tag = [&out](const char* four) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(four[i]));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    tag("RIFF");
    // The overall size is left at 0, so a reader of these images has to go by the bytes it holds
    // and not by this field.
    put(0, 4);
    tag("WAVE");
    tag("LIST");
    put(3, 4);
    tag("abc");  // three bytes and the pad
    tag("fmt ");
    put(16, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * 2, 4);
    put(channels * 2, 2);
    // bits changes only this field. The samples are still written as 16-bit values, which is
    // enough for a reader that must refuse other widths on the header.
    put(bits, 2);
    tag("data");
    // A claimed size of 0 means "use the true size", so a false claim of 0 cannot be made; an
    // empty sample list gives a true size of 0.
    put(claimed != 0 ? claimed : dataBytes, 4);
    for (int16_t sample : samples)
        put(uint16_t(sample), 2);
    return out;
}

TEST(BankToolWave, A16BitRecordingBecomesOneVorbisSound)
{
    // 11025 stereo frames are half a second at 22050 Hz. At 441 Hz a period takes 50 frames, and
    // both channels hold the same tone.
    std::vector<int16_t> tone(2 * 11025);
    for (size_t i = 0; i < tone.size() / 2; ++i)
        tone[2 * i] = tone[2 * i + 1] = int16_t(12000.0 * std::sin(2.0 * 3.14159265358979 * 441.0 * double(i) / 22050.0));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> wave;
        uint32_t frames;
    };
    // The claimed 0xFFFFFFF0 bytes are far more than the image holds, and adding an offset to that
    // size could wrap in 32 bits. The reader must take the samples up to the end of the file, so
    // the frame count stays 11025.
    const Case cases[] = {
        {"whole", Wave(tone, 2, 22050), 11025},
        {"a data size past the end", Wave(tone, 2, 22050, 16, 0xFFFFFFF0u), 11025},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SNV::BankWriterEntry entry;
        std::string error;
        ASSERT_TRUE(bkTool_WaveEntry(c.wave, "line", &entry, &error)) << error;
        EXPECT_EQ(entry.name, "line");
        EXPECT_EQ(entry.format, SNV::BankFormat::Vorbis);
        EXPECT_EQ(entry.channels, 2u);
        EXPECT_EQ(entry.rate, 22050u);
        // The entry holds the recording unchanged. Vorbis is lossy, so once the bank is written
        // and decoded only length and pitch are compared: 441 Hz for 0.5 s gives 441 sign changes.
        EXPECT_EQ(entry.interleaved, std::vector<int16_t>(tone.begin(), tone.begin() + 2 * c.frames));
        EXPECT_EQ(entry.loopEnd, 0u);
        // The bank decodes to the tone's length and pitch.
        std::vector<uint8_t> image;
        ASSERT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
        SNV::Bank bank;
        ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
        SNV::BankDecoder decoder;
        ASSERT_TRUE(decoder.Open(bank, 0, &error)) << error;
        std::vector<int16_t> decoded(size_t(bank.Entry(0).frames) * 2);
        EXPECT_EQ(decoder.Read(decoded.data(), bank.Entry(0).frames), c.frames);
        std::vector<int16_t> left(decoded.size() / 2);
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = decoded[2 * i];
        EXPECT_NEAR(ZeroCrossings(left, 0, left.size()), 441, 4);
    }

    // The text of each row is the whole expected message, compared for equality. The first image
    // differs from a proper header only in the last letter of its first tag.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"not a RIFF WAVE file", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"only 16-bit samples are read", Wave(tone, 2, 22050, 8)},
        {"more than two channels", Wave(tone, 3, 22050)},
        {"no samples", Wave({}, 1, 22050)},
    };
    for (const auto& [why, wave] : refused)
    {
        SNV::BankWriterEntry entry;
        std::string error;
        EXPECT_FALSE(bkTool_WaveEntry(wave, "line", &entry, &error)) << why;
        EXPECT_EQ(error, why);
    }
}

// The spoken lines of the data: every line listed is built as its bank (one sound of the line's
// name, half a second or more of audible speech), every generic banter line the voice-over sets name
// and every line the demo's script plays is listed.
TEST(BankToolDemoData, EverySpokenLineIsBuiltAndEveryNamedLineListed)
{
    std::istringstream lines(twReadFile(SourceDir() + "/data/sound/dialogue.lines"));
    std::map<std::string, std::string> folders;  // line -> folder
    for (std::string text; std::getline(lines, text);)
    {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        std::string folder, line, voice;
        // The condition is false when a line has fewer than three words. Words after the voice are
        // ignored here.
        ASSERT_TRUE(words >> folder >> line >> voice) << text;
        EXPECT_TRUE(folders.emplace(line, folder).second) << line << " is listed twice";
        SCOPED_TRACE(line);
        const std::string bytes = twReadFile(twBinaryDir() + "/data/stage/sounds/dialogue/mission/english/" + folder +
                                             "/" + line + ".fsb.w32");
        ASSERT_FALSE(bytes.empty()) << "not built";
        SNV::Bank bank;
        std::string error;
        ASSERT_TRUE(bank.Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &error)) << error;
        ASSERT_EQ(bank.Count(), 1u);
        const SNV::BankEntry& entry = bank.Entry(0);
        EXPECT_EQ(entry.name, line);
        EXPECT_GE(entry.frames, entry.rate / 2) << "shorter than half a second";
        SNV::BankDecoder decoder;
        ASSERT_TRUE(decoder.Open(bank, 0, &error)) << error;
        std::vector<int16_t> samples(size_t(entry.frames) * entry.channels);
        EXPECT_EQ(decoder.Read(samples.data(), entry.frames), entry.frames);
        EXPECT_GT(Peak(samples, 0, samples.size()), 3000) << "nearly silent";
    }
    ASSERT_FALSE(folders.empty());

    // Names in quotes after a marker, from a text file.
    auto named = [](const std::string& text, const std::string& marker) {
        std::vector<std::string> names;
        // The marker ends with the opening quote, so the name runs up to the next quote. Without a
        // closing quote find returns npos, the length becomes huge and substr takes the rest of
        // the text.
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        {
            const size_t start = at + marker.size();
            names.push_back(text.substr(start, text.find('"', start) - start));
        }
        return names;
    };
    const std::string sets = SourceDir() + "/data/databases/global/sound/dialogue/generic/";
    // For an unlisted line, folders[line] yields an empty folder, which differs from the expected
    // one. The one comparison thus catches both a missing line and a wrong folder.
    for (const char* set : {"American1", "British1"})
        for (const std::string& line : named(twReadFile(sets + set + ".db.xml"), "name=\"SoundID\" value=\""))
            EXPECT_EQ(folders[line], "genericbanter") << set << ": " << line;
    const std::string mission = twReadFile(SourceDir() + "/data/missions/demo_dogfight/demo_dogfight.xml");
    // The bracket and quote in the marker keep it from matching VO_PlayAfterDelay, so a call found
    // by the second search is not counted twice.
    std::vector<std::string> played = named(mission, "VO_Play(\"");
    for (const std::string& line : named(mission, "VO_PlayAfterDelay(\""))
        played.push_back(line);
    ASSERT_EQ(played.size(), 2u);
    for (const std::string& line : played)
        EXPECT_EQ(folders[line], "demo_dogfight") << line;
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST(BankToolCommands, BuildAndInfoReportFailuresInTheirExitCode)
{
    twScopedTempDir dir;
    auto run = [](std::vector<std::string> args)
    {
        args.insert(args.begin(), "twbank");
        // The pointers are taken after the insert, which may move the strings, and args lives
        // until bkTool_Main has returned.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        return bkTool_Main(int(argv.size()), argv.data());
    };
    auto write = [](const std::string& path, const std::string& text)
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    };
    write("good.txt", Sound("  duration 0.1\n  format vorbis\n  layer sine\n"));
    // This source has a duration but no layer, so it can be read yet not built.
    write("bad.txt", Sound("  duration 0.1\n"));
    write("junk.fsb", "TWSB and then nothing");

    EXPECT_EQ(run({"build", "good.txt", "good.fsb"}), 0);
    EXPECT_EQ(run({"info", "good.fsb"}), 0);
    write("good.txt.fsb", "a file where the folder would be");
    EXPECT_EQ(run({"build", "bad.txt", "bad.fsb"}), 1);
    // A failed build must leave no partial bank behind; twReadFile gives an empty string when the
    // file is absent.
    EXPECT_TRUE(twReadFile("bad.fsb").empty());
    EXPECT_EQ(run({"build", "missing.txt", "x.fsb"}), 1);
    // The output's missing folders are made; one that cannot be (a file in its way) fails the write.
    EXPECT_EQ(run({"build", "good.txt", "no/such/folder/x.fsb"}), 0);
    EXPECT_EQ(run({"build", "good.txt", "good.txt.fsb/x.fsb"}), 1);
    EXPECT_EQ(run({"info", "junk.fsb"}), 1);
    EXPECT_EQ(run({"info", "missing.fsb"}), 1);
    const std::vector<uint8_t> wave = Wave(std::vector<int16_t>(4410, 9000), 1, 22050);
    write("line.wav", std::string(wave.begin(), wave.end()));
    write("junk.wav", "RIFF");
    EXPECT_EQ(run({"wave", "line.wav", "line", "line.fsb"}), 0);
    EXPECT_EQ(run({"info", "line.fsb"}), 0);
    EXPECT_EQ(run({"wave", "junk.wav", "line", "junk2.fsb"}), 1);
    EXPECT_TRUE(twReadFile("junk2.fsb").empty());
    EXPECT_EQ(run({"wave", "missing.wav", "line", "x.fsb"}), 1);
    // An unknown command gives 2, as against 1 for a known command that failed.
    EXPECT_EQ(run({"convert"}), 2);
}

// The project check: the format, the module's limits and, with a bank folder, every layer's
// bank and sub-sound; the command copies a project that passes.
TEST(BankToolCommands, ProjectsAreCheckedAgainstTheirBanks)
{
    twScopedTempDir dir;
    std::vector<uint8_t> bank;
    std::string error;
    // The bank holds a single sound, so 0 is its only sub-sound index and the 4 used below lies
    // past its end.
    ASSERT_TRUE(bkTool_Build(Sound("  duration 0.1\n  layer sine\n"), &bank, &error)) << error;
    {
        // The project names this file as "tones"; the check adds the .w32 ending and looks in the
        // folder it is given. The file is closed before the checks run, so that its bytes are on
        // disk by then.
        std::FILE* file = std::fopen("tones.w32", "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bank.data(), 1, bank.size(), file);
        std::fclose(file);
    }
    auto project = [](const std::string& events) {
        const std::string text = "<project name=\"P\" id=\"1\"><bank name=\"b\" file=\"tones\"/><group name=\"g\">" +
                                 events + "</group></project>";
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    std::string many;
    for (int i = 0; i < 33; ++i)
        many += "<event name=\"e" + std::to_string(i) + "\" id=\"" + std::to_string(i) + "\"/>";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> text;
        const char* folder;
        const char* error;   // "" when the check passes
    };
    // An empty folder turns the bank lookup off: the same project with sub-sound 4 passes with ""
    // and fails with ".". The 33 events of the limit row are one more than the 32 allowed.
    const Case cases[] = {
        {"good", project("<event name=\"e\" id=\"0\"><layer bank=\"b\" subsound=\"0\"/></event>"), ".", ""},
        {"good without banks", project("<event name=\"e\" id=\"0\"><layer bank=\"b\" subsound=\"4\"/></event>"), "",
         ""},
        {"missing sub-sound", project("<event name=\"e\" id=\"0\"><layer bank=\"b\" subsound=\"4\"/></event>"), ".",
         "event \"e\": bank \"b\" has no sub-sound 4"},
        {"missing bank file", project("<event name=\"e\" id=\"0\"><layer bank=\"b\" subsound=\"0\"/></event>"),
         "nowhere", "event \"e\": bank \"b\" (file \"tones\") could not be read"},
        {"unknown behaviour", project("<event name=\"e\" id=\"0\" behaviour=\"7\"/>"), "",
         "P/g/e: playback behaviour 7 is not 1 to 5"},
        {"too many events", project(many), "", "33 events: a project holds at most 32"},
        {"malformed", project("<event id=\"0\"/>"), "", "<event> without a name"},
    };
    for (const Case& c : cases)
    {
        std::string report;
        // Cleared for each row, so that a message from an earlier row cannot satisfy the search
        // below.
        error.clear();
        const bool passed = bkTool_CheckProject(c.text, c.folder, &report, &error);
        EXPECT_EQ(passed, c.error[0] == '\0') << c.name << ": " << error;
        // For rows that should pass, the expected text is empty and find returns 0, so those rows
        // rest on the result checked above.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
    // More than five parameters is only a note (filters may bind more).
    std::string report;
    std::string params;
    for (int i = 0; i < 6; ++i)
        params += "<parameter name=\"p" + std::to_string(i) + "\"/>";
    // Six parameters are one over the five that pass without remark. The check still returns true
    // and puts its note in report, not in error, under the path of project, group and event.
    EXPECT_TRUE(bkTool_CheckProject(project("<event name=\"e\" id=\"0\">" + params + "</event>"), "", &report, &error));
    EXPECT_NE(report.find("P/g/e: 6 parameters"), std::string::npos) << report;
}

}  // namespace
