// The demo mission's sound mixed offline into a WAV file (16-bit stereo, 48 kHz) on the null
// device, with the times at which machine guns start and stop in the log: the mix lasts as long
// as the run's frames, the simulation ends on the null-device hash, the mix keeps its headroom
// (no clipped tops) and never drops out, and it is louder where the log says guns fired than in
// the windows far from any firing. With the player's recorded flight, his own bursts, the hits
// his bullets make and the spoken lines stand above the bed of engines, wind and music.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "AI_GameRunTestSupport.h"
#include "TW_TestSupport.h"

namespace
{
constexpr uint32_t kRate = 48000;
// Windows of a quarter second; a burst is heard until a second after its guns stop.
constexpr double kWindow = 0.25;
constexpr double kTail = 1.0;
// Quiet windows lie at least this far from any burst.
constexpr double kQuietGap = 3.0;

struct Burst
{
    double start;
    double stop;
    int entity;
};

// The bursts of the log's "traceFiring" lines, in the mix's time (the log gives where the
// mission's clock lies in the mix).
std::vector<Burst> Bursts(const std::string& log)
{
    double offset = 0.0;
    std::smatch match;
    const std::regex clock(R"(mission time ([0-9.]+) s at ([0-9.]+) s of the offline mix)");
    if (std::regex_search(log, match, clock))
        offset = std::stod(match[2]) - std::stod(match[1]);
    std::vector<Burst> bursts;
    std::map<int, double> open;
    const std::regex line(R"(traceFiring - entity (\d+) (starts|stops) its machine guns at ([0-9.]+) s)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    {
        const int entity = std::stoi((*it)[1]);
        const double time = std::stod((*it)[3]) + offset;
        if ((*it)[2] == "starts")
            open[entity] = time;
        else if (open.count(entity) != 0)
        {
            bursts.push_back({open[entity], time, entity});
            open.erase(entity);
        }
    }
    return bursts;
}

// Root-mean-square level of each window of both channels.
std::vector<double> WindowLevels(const std::vector<int16_t>& samples)
{
    const size_t perWindow = size_t(kWindow * kRate) * 2;
    std::vector<double> levels;
    for (size_t at = 0; at + perWindow <= samples.size(); at += perWindow)
    {
        double sum = 0.0;
        for (size_t i = at; i < at + perWindow; ++i)
            sum += double(samples[i]) * double(samples[i]);
        levels.push_back(std::sqrt(sum / double(perWindow)));
    }
    return levels;
}

// The samples of a 16-bit stereo 48 kHz WAV file as the offline mix writes it (checked header).
std::vector<int16_t> ReadMix(const std::string& wav)
{
    const std::string bytes = twReadFile(wav);
    std::vector<int16_t> samples;
    EXPECT_GT(bytes.size(), 44u);
    if (bytes.size() <= 44u)
        return samples;
    auto u32 = [&](size_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    auto u16 = [&](size_t at) {
        uint16_t value = 0;
        std::memcpy(&value, bytes.data() + at, 2);
        return value;
    };
    EXPECT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(bytes.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), kRate);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(bytes.compare(36, 4, "data"), 0);
    EXPECT_EQ(u32(40), bytes.size() - 44u);
    EXPECT_EQ(u32(4), bytes.size() - 8u);
    samples.resize((bytes.size() - 44u) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// Headroom: no sample within 0.1 dB of full scale held flat for two samples in a channel (a
// clipped top), and every peak at least half a decibel under full scale.
void ExpectHeadroom(const std::vector<int16_t>& samples)
{
    size_t flat = 0;
    int peak = 0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        peak = std::max(peak, std::abs(int(samples[i])));
        if (i >= 2 && samples[i] == samples[i - 2] && std::abs(int(samples[i])) >= 32390)
            ++flat;
    }
    EXPECT_EQ(flat, 0u) << "clipped samples in the mix";
    EXPECT_LE(peak, 30934) << "less than half a decibel of headroom";
}

// Root-mean-square level of both channels over [from, to) seconds of the mix.
double LevelOver(const std::vector<int16_t>& samples, double from, double to)
{
    const size_t first = std::min(samples.size(), size_t(std::max(from, 0.0) * kRate) * 2);
    const size_t last = std::min(samples.size(), size_t(std::max(to, 0.0) * kRate) * 2);
    double sum = 0.0;
    for (size_t i = first; i < last; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return last > first ? std::sqrt(sum / double(last - first)) : 0.0;
}

TEST(DemoDogfightMix, TheMixIsLouderWhereTheGunsFiredThanFarFromAnyFiring)
{
    twScopedTempDir directory;
    const std::string build = twBinaryDir();
    const std::string wav = directory.Path() + "/mix.wav";
    const twGameRun run = twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(180) + build +
                                           "/tarnwing -trace -bootlevel demo_dogfight -renderAllFrames -traceFiring "
                                           "-dataroot " + build + "/data -soundwav " + wav,
                                       "mix.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    EXPECT_NE(run.log.find("Mission Status - Mission Complete!"), std::string::npos);
    EXPECT_EQ(twStateHash(run.log), "845558ee1035dd26");
    // With sound on, the sound records the run looks for (weapons, music, heartbeat) are there too.
    EXPECT_EQ(twMissingOrErrorLines(run.log), "");
    EXPECT_EQ(run.log.find("You have exceeded the size of memory pool"), std::string::npos);

    // The header: PCM, stereo, 48 kHz, 16 bits, and the data that follows it.
    const std::vector<int16_t> samples = ReadMix(wav);
    ASSERT_FALSE(samples.empty());
    // The mix covers every frame of the run at the fixed step.
    const std::smatch frames = [&] {
        std::smatch match;
        std::regex_search(run.log, match, std::regex(R"(stopped after (\d+) frame\(s\))"));
        return match;
    }();
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(double(samples.size() / 2) / kRate, std::stod(frames[1]) / 30.0, 0.1);

    ExpectHeadroom(samples);
    // The engines drone through the whole run: no second of it falls far below the run's median
    // (a voice that stops or a mix that drops out).
    {
        std::vector<double> seconds;
        const size_t perSecond = size_t(kRate) * 2;
        for (size_t at = 0; at + perSecond <= samples.size(); at += perSecond)
        {
            double sum = 0.0;
            for (size_t i = at; i < at + perSecond; ++i)
                sum += double(samples[i]) * double(samples[i]);
            seconds.push_back(std::sqrt(sum / double(perSecond)));
        }
        ASSERT_GE(seconds.size(), 30u);
        std::vector<double> sorted = seconds;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (size_t second = 0; second < seconds.size(); ++second)
            EXPECT_GT(seconds[second], 0.4 * median) << "second " << second << " of the mix";
    }

    const std::vector<Burst> bursts = Bursts(run.log);
    ASSERT_GE(bursts.size(), 3u) << "no firing in the log";
    const std::vector<double> levels = WindowLevels(samples);
    std::vector<double> quiet;
    for (size_t w = 0; w < levels.size(); ++w)
    {
        const double begin = double(w) * kWindow;
        const double end = begin + kWindow;
        const bool far = std::all_of(bursts.begin(), bursts.end(), [&](const Burst& burst) {
            return end < burst.start - kQuietGap || begin > burst.stop + kTail + kQuietGap;
        });
        if (far)
            quiet.push_back(levels[w]);
    }
    ASSERT_GE(quiet.size(), 40u);
    std::nth_element(quiet.begin(), quiet.begin() + quiet.size() / 2, quiet.end());
    const double quietMedian = quiet[quiet.size() / 2];
    ASSERT_GT(quietMedian, 0.0) << "a silent mix";
    // Each burst's loudest window against the quiet median: most bursts above it (the far ones
    // barely: the wingman's guns a long way from the listener), the bursts on average clearly,
    // and the loudest (the head-on pass, all four planes firing) well above, though the master
    // limiter holds its peaks at -1 dBFS (1.77 times the quiet median).
    double loudest = 0.0;
    double sum = 0.0;
    size_t above = 0;
    for (const Burst& burst : bursts)
    {
        double peak = 0.0;
        for (size_t w = size_t(burst.start / kWindow); w < levels.size() && double(w) * kWindow < burst.stop + kTail; ++w)
            peak = std::max(peak, levels[w]);
        std::printf("burst %.2f .. %.2f s: peak level %.0f, quiet median %.0f\n", burst.start, burst.stop, peak,
                    quietMedian);
        above += peak > quietMedian ? 1 : 0;
        loudest = std::max(loudest, peak);
        sum += peak;
    }
    EXPECT_GE(2 * above, bursts.size());
    EXPECT_GT(sum / double(bursts.size()), 1.2 * quietMedian);
    EXPECT_GT(loudest, 1.6 * quietMedian);
}

// A sound of the "traceSounds" lines: what it is ("speech", "hit", "hit by the player") and where
// it starts in the mix.
struct Traced
{
    std::string kind;
    std::string name;
    double at;
};

std::vector<Traced> TracedSounds(const std::string& log)
{
    std::vector<Traced> sounds;
    const std::regex line(R"(traceSounds - (speech|hit by the player|hit) (\S+) at ([0-9.]+) s of the offline mix)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        sounds.push_back({(*it)[1], (*it)[2], std::stod((*it)[3])});
    return sounds;
}

// The player's recorded flight, mixed: his bursts (entity 0 is his aircraft), the hits of his
// bullets and every spoken line rise clearly above the bed (engines, wind and music: the median
// of the quarter seconds away from any gun, hit or line), and the mix keeps its headroom.
TEST(DemoDogfightMix, ThePlayersGunsHitsAndSpeechStandAboveTheEngineBed)
{
    twScopedTempDir directory;
    const std::string build = twBinaryDir();
    const char* source = std::getenv("TW_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string wav = directory.Path() + "/mix.wav";
    const twGameRun run = twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(180) + build +
                                           "/tarnwing -trace -bootlevel demo_dogfight -renderAllFrames -traceFiring "
                                           "-traceSounds -dataroot " + build + "/data -soundwav " + wav +
                                           " -inputReplay " + source + "/data/recordings/demo_dogfight_screens.txt",
                                       "flight.txt");
    ASSERT_TRUE(twRunEndedAsAsked(run, 0));
    EXPECT_NE(run.log.find("Mission Status - Mission Complete!"), std::string::npos);
    EXPECT_EQ(twStateHash(run.log), "cf3d42c2bea57a1a");
    EXPECT_EQ(twMissingOrErrorLines(run.log), "");
    // The mission's general pool holds the whole load and the first frame's particle sort lists.
    EXPECT_EQ(run.log.find("You have exceeded the size of memory pool"), std::string::npos);
    const std::vector<int16_t> samples = ReadMix(wav);
    ASSERT_FALSE(samples.empty());
    ExpectHeadroom(samples);

    const std::vector<Burst> bursts = Bursts(run.log);
    const std::vector<Traced> traced = TracedSounds(run.log);
    std::vector<Burst> players;
    std::copy_if(bursts.begin(), bursts.end(), std::back_inserter(players),
                 [](const Burst& burst) { return burst.entity == 0; });
    std::vector<double> hits;
    std::vector<Traced> lines;
    for (const Traced& sound : traced)
    {
        if (sound.kind == "hit by the player")
            hits.push_back(sound.at);
        if (sound.kind == "speech")
            lines.push_back(sound);
    }
    ASSERT_GE(players.size(), 3u) << "the player fired too little";
    ASSERT_GE(hits.size(), 3u) << "the player's bullets hit too little";
    ASSERT_GE(lines.size(), 4u) << "too few spoken lines";

    // What is busy: a gun until a second after it stops, a hit for a second, a line for 4 s (the
    // longest of the demo's), each with a second's margin; the last 3 s are the front end's.
    std::vector<Burst> busy = bursts;
    for (const Traced& sound : traced)
        busy.push_back({sound.at - 0.5, sound.at + (sound.kind == "speech" ? 4.0 : 1.0) - kTail, -1});
    const double length = double(samples.size() / 2) / kRate;
    std::vector<double> bed;
    for (double at = 0.0; at + kWindow < length - 3.0; at += kWindow)
        if (std::all_of(busy.begin(), busy.end(), [&](const Burst& b) {
                return at + kWindow < b.start - 1.0 || at > b.stop + kTail + 1.0;
            }))
            bed.push_back(LevelOver(samples, at, at + kWindow));
    ASSERT_GE(bed.size(), 30u);
    std::nth_element(bed.begin(), bed.begin() + bed.size() / 2, bed.end());
    const double bedLevel = bed[bed.size() / 2];
    ASSERT_GT(bedLevel, 0.0) << "a silent mix";

    // Each of his bursts over its length (and the last round's 50 ms) against the bed: every one
    // above it, on average by half as much again. Before, the loop never took over from the
    // first round and they barely rose at all.
    double sum = 0.0;
    for (const Burst& burst : players)
    {
        const double level = LevelOver(samples, burst.start, burst.stop + 0.05);
        std::printf("his burst %.2f .. %.2f s: %.0f, bed %.0f\n", burst.start, burst.stop, level, bedLevel);
        EXPECT_GT(level, 1.05 * bedLevel) << "his burst at " << burst.start << " s";
        sum += level;
    }
    EXPECT_GT(sum / double(players.size()), 1.4 * bedLevel);
    // A hit's loudest 0.1 s in the 0.25 s after it.
    for (double hit : hits)
    {
        double loudest = 0.0;
        for (double at = hit; at < hit + 0.2; at += 0.05)
            loudest = std::max(loudest, LevelOver(samples, at, at + 0.1));
        std::printf("his hit at %.2f s: %.0f\n", hit, loudest);
        EXPECT_GT(loudest, 1.25 * bedLevel) << "the hit at " << hit << " s";
    }
    // A line's first second and a bit after its first syllable, over the bed ducked under it.
    for (const Traced& line : lines)
    {
        const double level = LevelOver(samples, line.at + 0.2, line.at + 1.5);
        std::printf("line %s at %.2f s: %.0f\n", line.name.c_str(), line.at, level);
        EXPECT_GT(level, 1.1 * bedLevel) << line.name << " at " << line.at << " s";
    }
}

// The first sound starts in which two runs' logs differ, and the sound system's warnings of each:
// what a failure shows of where the mixes part.
std::string SoundStartsApart(const std::string& a, const std::string& b)
{
    auto lines = [](const std::string& log, const char* mark) {
        std::vector<std::string> found;
        size_t at = 0;
        while (at < log.size())
        {
            const size_t end = std::min(log.find('\n', at), log.size());
            const std::string line = log.substr(at, end - at);
            if (line.find(mark) != std::string::npos)
                found.push_back(line.substr(line.find(mark)));
            at = end + 1;
        }
        return found;
    };
    const std::vector<std::string> first = lines(a, "traceSoundStarts - "), second = lines(b, "traceSoundStarts - ");
    std::string text;
    size_t same = 0;
    while (same < first.size() && same < second.size() && first[same] == second[same])
        ++same;
    text += "sound starts alike: " + std::to_string(same) + " of " + std::to_string(first.size()) + " and " +
            std::to_string(second.size()) + "\n";
    for (size_t i = same; i < same + 3; ++i)
        text += "  first run:  " + (i < first.size() ? first[i] : std::string("(none)")) + "\n" +
                "  second run: " + (i < second.size() ? second[i] : std::string("(none)")) + "\n";
    for (const char* log : {a.c_str(), b.c_str()})
        for (const std::string& warning : lines(log, "still loading after"))
            text += "  " + warning + "\n";
    return text;
}

// The mix follows the game's time only: two runs of the demo's first 15 s (the first bursts and
// the music's start) write the same bytes, however the loader threads and the machine's load
// fall.
TEST(DemoDogfightMix, TwoRunsMixTheSameBytes)
{
#if defined(TW_SANITIZE) || defined(TW_TSAN)
    // Known fault: at the sanitizers' speed the two mixes still part (near 0.8 s).
    GTEST_SKIP() << "the mix is byte-identical only at release speed so far";
#endif
    twScopedTempDir directory;
    const std::string build = twBinaryDir();
    // Known fault: a loaded machine once in a while parts two runs' mixes (some sound still starts
    // on a thread's schedule). A pair that parts is shown with its first differing sound start and
    // run again; two parting pairs fail.
    std::string apart;
    for (int pair = 0; pair < 2; ++pair)
    {
        std::string mixes[2];
        std::string logs[2];
        for (int run = 0; run < 2; ++run)
        {
            const std::string name = "mix" + std::to_string(pair) + std::to_string(run);
            const std::string wav = directory.Path() + "/" + name + ".wav";
            const twGameRun game = twRunCommand("TW_GFX_DEVICE=null " + twTimeoutPrefix(120) + build +
                                                    "/tarnwing -trace -traceSoundStarts -bootlevel demo_dogfight -renderAllFrames -frames 450 "
                                                    "-dataroot " + build + "/data -soundwav " + wav,
                                                directory.Path() + "/" + name + ".txt");
            ASSERT_TRUE(twRunEndedAsAsked(game, 0, 450));
            mixes[run] = twReadFile(wav);
            logs[run] = game.log;
        }
        // The music takes turns at the end of a track only: the patrol's three layers at the start,
        // the combat's once the 8 s patrol nears its end (a track flapping every few frames made
        // three streams each time).
        for (const char* track : {"traceSoundStarts - <Patrol>", "traceSoundStarts - <Combat>"})
        {
            size_t starts = 0;
            for (size_t at = logs[0].find(track); at != std::string::npos; at = logs[0].find(track, at + 1))
                ++starts;
            EXPECT_EQ(starts, 3u) << track;
        }
        ASSERT_GT(mixes[0].size(), 44u + 10u * 4u * kRate);
        // Not silence.
        EXPECT_NE(mixes[0].find_first_not_of('\0', 44), std::string::npos);
        ASSERT_EQ(mixes[0].size(), mixes[1].size());
        size_t first = 44;
        while (first < mixes[0].size() && mixes[0][first] == mixes[1][first])
            ++first;
        if (first == mixes[0].size())
            break;
        apart += "pair " + std::to_string(pair) + ": the mixes part at " +
                 std::to_string(double(first - 44) / (4.0 * kRate)) + " s\n" + SoundStartsApart(logs[0], logs[1]);
        std::printf("%s", apart.c_str());
        if (pair == 1)
            ADD_FAILURE() << apart;
    }
}
}  // namespace
