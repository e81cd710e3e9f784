/*
 * Turns a text source of synthesised sounds, or one recorded WAVE file, into a sound bank, and
 * checks finished banks and event projects. For a build, the source is parsed into bkSound
 * records, these are rendered to 16-bit samples with loop and sync points counted in frames, and
 * the resulting entries go to the bank writer together. The project check instead loads the
 * project through the mixer itself, which reads its files through callbacks sharing one file-scope
 * state. Errors travel up as a false result plus a message, and the command line turns them into
 * exit codes.
 */
#include "BK_Tool.h"
#include "TL_OutputFiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fstream>
#include <sstream>

#include "Sound/SNV_Mixer.h"

namespace
{
constexpr double kBkPi = 3.14159265358979323846;
// Bounds a sound's duration and a layer's start, length and repeat distance, in seconds. It also
// bounds memory: 600 s at 48000 Hz is 28.8 million frames, and the mix holds a double per channel
// for each of them.
constexpr double kBkMaxDuration = 600.0;

// Returns false so that a caller can report and leave in one statement. A line of 0 or less omits
// the "line n: " prefix, and a null error drops the message.
bool BkFail(std::string* error, int line, const std::string& text)
{
    if (error != nullptr)
        *error = line > 0 ? "line " + std::to_string(line) + ": " + text : text;
    return false;
}

// Accepts the word only if it is consumed to its end, so "12x" fails although 12 has already been
// stored in out. The finite test is needed because from_chars also reads "inf" and "nan". Parsing
// does not depend on the locale.
bool BkNumber(const std::string& word, double* out)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, *out);
    return !word.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(*out);
}

// Same whole-word rule as BkNumber. Being unsigned, it refuses "-1", and a value above 32 bits
// fails as out of range instead of wrapping.
bool BkWhole(const std::string& word, uint32_t* out)
{
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, *out);
    return !word.empty() && result.ec == std::errc() && result.ptr == end;
}

// "a,b,c" into numbers; exactly `count` of them (or 1 to `count` when `upTo`).
bool BkList(const std::string& text, size_t count, bool upTo, std::vector<double>* out)
{
    out->clear();
    size_t begin = 0;
    while (true)
    {
        const size_t comma = text.find(',', begin);
        double value = 0.0;
        // An empty piece is no number, so "1,,2" and a trailing comma both fail.
        if (!BkNumber(text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin), &value))
            return false;
        out->push_back(value);
        if (comma == std::string::npos)
            break;
        begin = comma + 1;
    }
    return upTo ? !out->empty() && out->size() <= count : out->size() == count;
}

// Applies one key=value pair to the layer. A refused value may already be stored in the field,
// which does no harm to the caller in bkTool_Parse because it gives up the whole source on false.
bool BkLayerOption(const std::string& key, const std::string& value, bkLayer* layer, std::string* why)
{
    std::vector<double> list;
    // Parses into the field first and tests the range, limits included, afterwards.
    auto one = [&](double* field, double low, double high)
    {
        if (!BkNumber(value, field) || *field < low || *field > high)
            return (*why = key + " takes a number from " + std::to_string(low) + " to " + std::to_string(high)), false;
        return true;
    };
    // The lower limit above zero matters for both ends of the sweep: bkTool_Render divides by
    // "from" and raises the ratio to a power.
    if (key == "from")
        return one(&layer->from, 0.001, 96000.0);
    if (key == "to")
        return one(&layer->to, 0.001, 96000.0);
    if (key == "amp")
        return one(&layer->amp, 0.0, 16.0);
    if (key == "start")
        return one(&layer->start, 0.0, kBkMaxDuration);
    // A written length of 0 gives a silent layer. The default of -1, meaning the rest of the
    // sound, cannot be written because negative values are refused.
    if (key == "length")
        return one(&layer->length, 0.0, kBkMaxDuration);
    if (key == "every")
        return one(&layer->every, 0.0, kBkMaxDuration);
    if (key == "pan")
        return one(&layer->pan, -1.0, 1.0);
    if (key == "repeat")
    {
        if (!BkWhole(value, &layer->repeat) || layer->repeat == 0 || layer->repeat > 10000)
            return (*why = "repeat takes a count from 1 to 10000"), false;
        return true;
    }
    // Seed 0 is accepted here; bkTool_Render replaces it with 1.
    if (key == "seed")
    {
        if (!BkWhole(value, &layer->seed))
            return (*why = "seed takes a whole number"), false;
        return true;
    }
    if (key == "adsr")
    {
        // BkList runs first, so the four elements exist before they are indexed.
        if (!BkList(value, 4, false, &list) || list[0] < 0 || list[1] < 0 || list[2] < 0 || list[2] > 1 || list[3] < 0)
            return (*why = "adsr takes attack,decay,sustain,release (times >= 0, sustain 0 to 1)"), false;
        layer->hasEnvelope = true;
        layer->attack = list[0];
        layer->decay = list[1];
        layer->sustain = list[2];
        layer->release = list[3];
        return true;
    }
    if (key == "cutoff")
    {
        // Zero is refused because a cutoffFrom of 0 marks a layer without a filter, and the sweep
        // divides by it.
        if (!BkList(value, 2, true, &list) || list.front() <= 0 || list.back() <= 0)
            return (*why = "cutoff takes one or two frequencies above 0"), false;
        // With one number, front and back are the same element, so "800" gives a constant 800 Hz
        // and "800,200" a sweep from 800 down to 200.
        layer->cutoffFrom = list.front();
        layer->cutoffTo = list.back();
        return true;
    }
    if (key == "tremolo")
    {
        if (!BkList(value, 2, false, &list) || list[0] < 0 || list[1] < 0 || list[1] > 1)
            return (*why = "tremolo takes rate,depth (depth 0 to 1)"), false;
        layer->tremoloRate = list[0];
        layer->tremoloDepth = list[1];
        return true;
    }
    *why = "unknown layer option \"" + key + "\"";
    return false;
}

// The sound's checks once its block has ended.
bool BkCheckSound(const bkSound& s, std::string* error)
{
    // These checks wait for "end" because the keys of a block may come in any order; a loop can be
    // written before the duration it is measured against. Messages name the line of "sound", not
    // that of the faulty key.
    const std::string where = "sound \"" + s.name + "\": ";
    if (s.duration <= 0.0)
        return BkFail(error, s.line, where + "needs a duration");
    if (s.layers.empty())
        return BkFail(error, s.line, where + "needs at least one layer");
    // "loop all" needs no range check since its bounds are taken from the rendered length. For a
    // duration of 1.0, "loop 0.2 1.0" passes, while "loop 0.5 0.5" and "loop 0.2 1.1" fail.
    if (s.loop && !s.loopAll && !(s.loopStart < s.loopEnd && s.loopEnd <= s.duration))
        return BkFail(error, s.line, where + "the loop must lie inside the sound, its start before its end");
    const double loopLength = s.loopAll ? s.duration : s.loopEnd - s.loopStart;
    if (s.loopFade > 0.0 && (!s.loop || s.loopFade > loopLength))
        return BkFail(error, s.line, where + "loopfade needs a loop at least as long as the fade");
    return true;
}

// Rounds to the nearest frame: 0.08 s at 22050 Hz is frame 1764. Loop points, sync points, layer
// starts and lengths all use it, so equal times land on equal frames.
uint32_t BkFrame(double seconds, uint32_t rate)
{
    return uint32_t(std::lround(seconds * rate));
}

// The loop's first and last frame (the last one is played); the end's frame is excluded.
void BkLoopFrames(const bkSound& s, uint32_t frames, uint32_t* first, uint32_t* last)
{
    *first = s.loopAll ? 0 : BkFrame(s.loopStart, s.rate);
    *last = s.loopAll ? frames - 1 : std::min(frames, BkFrame(s.loopEnd, s.rate)) - 1;
}
}  // namespace

// Works as a two-state machine: outside a block just "sound <name>" is accepted, inside one the
// keys fill the current sound until "end" checks it. On failure the list may hold partly read
// sounds. A source without any block succeeds with an empty list.
bool bkTool_Parse(const std::string& text, std::vector<bkSound>* sounds, std::string* error)
{
    sounds->clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    bkSound* current = nullptr;
    while (std::getline(lines, line))
    {
        ++number;
        // Without a '#', find returns npos and substr keeps the whole line. The cut comes before
        // splitting into words, so a name cannot contain '#'.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        if (current == nullptr)
        {
            if (key != "sound" || w.size() != 2)
                return BkFail(error, number, "expected \"sound <name>\"");
            sounds->emplace_back();
            // The pointer into the vector stays valid because the vector grows only while no block
            // is open.
            current = &sounds->back();
            current->name = w[1];
            current->line = number;
            continue;
        }
        double value = 0.0;
        // A key with an unfit value matches no branch below and ends in the "cannot read" message.
        // The "rate" and "channels" branches have empty bodies because BkWhole has already stored
        // the value while the condition was tested. A repeated setting replaces the earlier one;
        // "sync" and "layer" add to their lists.
        const bool oneNumber = w.size() == 2 && BkNumber(w[1], &value);
        if (key == "end" && w.size() == 1)
        {
            if (!BkCheckSound(*current, error))
                return false;
            current = nullptr;
        }
        else if (key == "sound")
            return BkFail(error, number, "\"sound\" inside sound \"" + current->name + "\" (missing \"end\")");
        else if (key == "format" && w.size() == 2 && (w[1] == "pcm16" || w[1] == "vorbis"))
            current->format = w[1] == "pcm16" ? SNV::BankFormat::Pcm16 : SNV::BankFormat::Vorbis;
        else if (key == "quality" && oneNumber && value >= -0.1 && value <= 1.0)
            current->quality = float(value);
        else if (key == "rate" && w.size() == 2 && BkWhole(w[1], &current->rate) && current->rate >= 1000 &&
                 current->rate <= SNV::kBankMaxRate)
        {
        }
        else if (key == "channels" && w.size() == 2 && BkWhole(w[1], &current->channels) && current->channels >= 1 &&
                 current->channels <= SNV::kBankMaxChannels)
        {
        }
        else if (key == "duration" && oneNumber && value > 0.0 && value <= kBkMaxDuration)
            current->duration = value;
        else if (key == "gain" && oneNumber && value >= 0.0 && value <= 16.0)
            current->gain = value;
        else if (key == "loop" && w.size() == 2 && w[1] == "all")
            current->loop = current->loopAll = true;
        else if (key == "loop" && w.size() == 3 && BkNumber(w[1], &current->loopStart) &&
                 BkNumber(w[2], &current->loopEnd) && current->loopStart >= 0.0)
        {
            current->loop = true;
            // Clears an earlier "loop all", so the last loop line of a block decides.
            current->loopAll = false;
        }
        else if (key == "loopfade" && oneNumber && value >= 0.0)
            current->loopFade = value;
        else if (key == "sync" && w.size() == 3 && BkNumber(w[2], &value) && value >= 0.0)
            current->syncs.emplace_back(w[1], value);
        else if (key == "layer" && w.size() >= 2)
        {
            bkLayer layer;
            layer.wave = w[1];
            if (layer.wave != "sine" && layer.wave != "square" && layer.wave != "saw" && layer.wave != "triangle" &&
                layer.wave != "noise")
                return BkFail(error, number,
                              "unknown wave \"" + layer.wave + "\" (sine, square, saw, triangle, noise)");
            for (size_t i = 2; i < w.size(); ++i)
            {
                // Splits at the first '='. An empty value such as "amp=" reaches BkLayerOption and
                // is refused there as no number.
                const size_t equals = w[i].find('=');
                std::string why;
                if (equals == std::string::npos)
                    return BkFail(error, number, "layer options are key=value, not \"" + w[i] + "\"");
                if (!BkLayerOption(w[i].substr(0, equals), w[i].substr(equals + 1), &layer, &why))
                    return BkFail(error, number, why);
            }
            current->layers.push_back(layer);
        }
        else
            return BkFail(error, number, "cannot read \"" + line + "\"");
    }
    // The text ended inside a block; the message points to where that block began, as the last
    // line would say little.
    if (current != nullptr)
        return BkFail(error, current->line, "sound \"" + current->name + "\" has no \"end\"");
    return true;
}

// Adds all layers into one interleaved buffer of doubles, blends the loop's tail into its start,
// then applies gain and converts to 16 bits. Clipping waits until the end, so layers may exceed
// full scale in between and still cancel out. Expects a sound that passed BkCheckSound.
std::vector<int16_t> bkTool_Render(const bkSound& s)
{
    const uint32_t channels = s.channels, rate = s.rate;
    const size_t frames = BkFrame(s.duration, rate);
    const size_t fade = s.loop ? BkFrame(s.loopFade, rate) : 0;
    const size_t total = frames + fade;  // rendered past the end for the loop fade
    std::vector<double> mix(total * channels, 0.0);

    for (const bkLayer& layer : s.layers)
    {
        // The default window reaches to the end of the extra fade frames, so the layer is still
        // sounding there when the loop fade reads them. A duration of 1.0 with loopfade 0.05 and
        // start 0.2 gives 0.85 s. A start past the end makes it negative, which the next line
        // turns into no frames.
        const double window = layer.length >= 0.0 ? layer.length : double(total) / rate - layer.start;
        const size_t count = BkFrame(std::max(window, 0.0), rate);
        double gains[2] = {1.0, 1.0};
        if (channels == 2)
        {
            // Equal-power panning scaled so that the centre leaves the level alone: pan 0 gives
            // 1.0 on both channels, pan -1 gives about 1.414 left and 0 right.
            const double angle = (layer.pan + 1.0) * kBkPi / 4.0;
            gains[0] = std::cos(angle) * std::sqrt(2.0);
            gains[1] = std::sin(angle) * std::sqrt(2.0);
        }
        // A zero state would stay zero through the shifts below, hence the 1. The state lives
        // outside the repeat loop, so repeated windows continue the noise sequence instead of
        // replaying it, while oscillator phase and filter start afresh.
        uint32_t noise = layer.seed != 0 ? layer.seed : 1;
        for (uint32_t r = 0; r < layer.repeat; ++r)
        {
            // Computed from the start for each repeat, so rounding does not add up: start 0.1 and
            // every 0.25 put the third window at 0.6 s. With "every" at 0 the repeats lie on top
            // of each other.
            const size_t first = BkFrame(layer.start + r * layer.every, rate);
            double phase = 0.0, filtered = 0.0;
            for (size_t k = 0; k < count && first + k < total; ++k)
            {
                // Runs from 0 on the first frame to exactly 1 on the last, so a sweep reaches its
                // end value. A window of one frame would divide by zero and takes 0.
                const double u = count > 1 ? double(k) / double(count - 1) : 0.0;
                const double t = double(k) / rate;
                // Equal steps of u multiply the frequency equally: from 440 to 880, the middle is
                // about 622 Hz, not 660.
                const double hz = layer.from * std::pow(layer.to / layer.from, u);
                double x = 0.0;
                if (layer.wave == "noise")
                {
                    // An xorshift generator; the shift amounts and their order define the
                    // sequence, so changing them changes the sound of every seed.
                    noise ^= noise << 13;
                    noise ^= noise >> 17;
                    noise ^= noise << 5;
                    // Maps the 32-bit state to the range from just above -1 to just below 1.
                    x = double(noise) / 2147483648.0 - 1.0;
                }
                else if (layer.wave == "sine")
                    x = std::sin(2.0 * kBkPi * phase);
                else if (layer.wave == "square")
                    x = phase < 0.5 ? 1.0 : -1.0;
                else if (layer.wave == "saw")
                    x = 2.0 * phase - 1.0;
                else
                    x = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
                // The phase is summed in fractions of a cycle because the frequency may change
                // from frame to frame; computing it as frequency times time would bend a sweep.
                // Removing the whole part keeps it in 0 to 1, as the wave formulas above require.
                phase += hz / rate;
                phase -= std::floor(phase);
                if (layer.cutoffFrom > 0.0)
                {
                    const double cutoff = layer.cutoffFrom * std::pow(layer.cutoffTo / layer.cutoffFrom, u);
                    // Moves the output a fraction of the way towards the input. At 800 Hz and a
                    // rate of 48000 the fraction is about 0.099; a higher cutoff brings it closer
                    // to 1, which lets the input through.
                    filtered += (1.0 - std::exp(-2.0 * kBkPi * cutoff / rate)) * (x - filtered);
                    x = filtered;
                }
                double level = layer.amp;
                if (layer.hasEnvelope)
                {
                    // With adsr=0.01,0.1,0.5,0.2 in a window of 1 s, the level is 0.5 at t=0.005,
                    // 0.75 at 0.06, 0.5 while sustained and 0.25 at 0.9. An attack or decay of 0
                    // never enters its branch, so nothing is divided by zero.
                    double e = layer.sustain;
                    if (t < layer.attack)
                        e = t / layer.attack;
                    else if (t < layer.attack + layer.decay)
                        e = 1.0 - (1.0 - layer.sustain) * (t - layer.attack) / layer.decay;
                    // The release multiplies whatever stage is running, so it also closes a window
                    // too short to reach the sustain. It is timed back from the window's end.
                    if (layer.release > 0.0)
                        e *= std::clamp((window - t) / layer.release, 0.0, 1.0);
                    level *= e;
                }
                if (layer.tremoloDepth > 0.0)
                {
                    // Time from the start of the sound, not of the window, so repeated windows
                    // share one continuous wobble. The factor starts at 1 for time 0 and dips to 1
                    // - depth.
                    const double global = double(first + k) / rate;
                    level *=
                        1.0 - layer.tremoloDepth * (0.5 - 0.5 * std::cos(2.0 * kBkPi * layer.tremoloRate * global));
                }
                double* out = &mix[(first + k) * channels];
                // Channels past the second would take gains[0], which is 1.0 because panning is
                // applied to stereo alone.
                for (uint32_t c = 0; c < channels; ++c)
                    out[c] += x * level * gains[c < 2 ? c : 0];
            }
        }
    }

    // The frames rendered past the loop's end fade into its start, so the jump back continues them.
    if (fade > 0)
    {
        uint32_t loopStart = 0, loopEnd = 0;
        BkLoopFrames(s, uint32_t(frames), &loopStart, &loopEnd);
        // The tail is read from the frame after the last one played. For a loop that ends early
        // these are ordinary frames of the sound; for "loop all" they are the extra ones. The
        // bounds keep both the target and the source inside the buffer.
        for (size_t k = 0; k < fade && loopStart + k < frames && size_t(loopEnd) + 1 + k < total; ++k)
        {
            // At k=0 the loop's first frame becomes entirely the tail's, the natural successor of
            // the last played frame. With a fade of 100 frames, k=25 mixes 25% of the start with
            // 75% of the tail.
            const double in = double(k) / double(fade);
            for (uint32_t c = 0; c < channels; ++c)
                mix[(loopStart + k) * channels + c] =
                    mix[(loopStart + k) * channels + c] * in + mix[(loopEnd + 1 + k) * channels + c] * (1.0 - in);
        }
    }

    // Leaves off the extra fade frames at the end. Full scale is 32767 in both directions, so
    // -32768 is never produced.
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lround(std::clamp(mix[i] * s.gain, -1.0, 1.0) * 32767.0));
    return samples;
}

bool bkTool_Entry(const bkSound& s, SNV::BankWriterEntry* entry, std::string* error)
{
    entry->name = s.name;
    entry->format = s.format;
    entry->channels = s.channels;
    entry->rate = s.rate;
    entry->vorbisQuality = s.quality;
    entry->interleaved = bkTool_Render(s);
    // The sample vector counts all channels; loop and sync points count frames, hence the
    // division.
    const uint32_t frames = uint32_t(entry->interleaved.size() / s.channels);
    entry->loopStart = entry->loopEnd = 0;
    if (s.loop)
    {
        // Both bounds are frames that are played: "loop 0.25 0.75" at 48000 Hz becomes 12000 to
        // 35999. A sound without a loop keeps 0 and 0.
        BkLoopFrames(s, frames, &entry->loopStart, &entry->loopEnd);
    }
    entry->syncPoints.clear();
    for (const auto& [name, time] : s.syncs)
    {
        const uint32_t frame = BkFrame(time, s.rate);
        // The last valid frame is frames - 1, so a sync point exactly at the end of the sound is
        // refused too.
        if (frame >= frames)
            return BkFail(error, s.line, "sound \"" + s.name + "\": sync point \"" + name + "\" lies past its end");
        entry->syncPoints.push_back({name, frame});
    }
    return true;
}

namespace
{
// Reads a little-endian number of up to four bytes whatever the host's byte order: 44 AC 00 00 in
// hex is 44100. The caller must have checked that the bytes exist.
uint32_t BkLittle(const std::vector<uint8_t>& bytes, size_t at, size_t width)
{
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value |= uint32_t(bytes[at + i]) << (8 * i);
    return value;
}
}  // namespace

// Walks the chunks, remembers the format and where the samples lie, and validates after the walk,
// so the two chunks may come in either order and unknown ones are skipped. Unlike BkFail, error
// must not be null.
bool bkTool_WaveEntry(const std::vector<uint8_t>& wave, const std::string& name, SNV::BankWriterEntry* entry,
                      std::string* error)
{
    auto fail = [error](const char* why) {
        *error = why;
        return false;
    };
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");
    uint32_t channels = 0, rate = 0, bits = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    // Chunks are padded to even sizes; a data size past the end (a stream written without
    // seeking back) is cut to the file.
    for (size_t at = 12; at + 8 <= wave.size();)
    {
        const uint32_t size = BkLittle(wave, at + 4, 4);
        const size_t body = at + 8;
        // Bytes of the chunk that are really present; reading is limited by this and not by the
        // size the file claims.
        const size_t available = std::min<size_t>(size, wave.size() - body);
        if (std::memcmp(wave.data() + at, "fmt ", 4) == 0)
        {
            if (available < 16)
                return fail("short format chunk");
            // Format tag 1 is plain PCM. Files with the extensible tag are refused even when their
            // samples are PCM.
            if (BkLittle(wave, body, 2) != 1)
                return fail("only PCM data is read");
            channels = BkLittle(wave, body + 2, 2);
            rate = BkLittle(wave, body + 4, 4);
            bits = BkLittle(wave, body + 14, 2);
        }
        else if (std::memcmp(wave.data() + at, "data", 4) == 0)
        {
            samples = wave.data() + body;
            sampleBytes = available;
        }
        // Steps by the declared size plus the pad byte, so a chunk of 5 bytes advances 6. A chunk
        // cut short puts the position past the end, which ends the loop.
        at = body + size_t(size) + (size & 1u);
    }
    if (channels == 0 || rate == 0)
        return fail("no format chunk");
    if (bits != 16)
        return fail("only 16-bit samples are read");
    if (channels > 2)
        return fail("more than two channels");
    if (samples == nullptr || sampleBytes < 2 * channels)
        return fail("no samples");
    entry->name = name;
    entry->format = SNV::BankFormat::Vorbis;
    entry->vorbisQuality = 0.3f;
    entry->channels = channels;
    entry->rate = rate;
    // Rounds down to whole frames: 10 bytes of stereo hold 2 frames, so 4 samples are kept and 2
    // bytes dropped.
    entry->interleaved.resize(sampleBytes / (2 * channels) * channels);
    for (size_t i = 0; i < entry->interleaved.size(); ++i)
        entry->interleaved[i] = int16_t(uint16_t(samples[2 * i] | (samples[2 * i + 1] << 8)));
    entry->loopStart = entry->loopEnd = 0;
    entry->syncPoints.clear();
    return true;
}

// Holds the rendered samples of all sounds in memory until the writer gets them in source order.
// The first sound that fails stops the build, before the image is touched.
bool bkTool_Build(const std::string& text, std::vector<uint8_t>* image, std::string* error)
{
    std::vector<bkSound> sounds;
    if (!bkTool_Parse(text, &sounds, error))
        return false;
    std::vector<SNV::BankWriterEntry> entries(sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i)
        if (!bkTool_Entry(sounds[i], &entries[i], error))
            return false;
    return SNV::WriteBank(entries, image, error);
}

namespace
{
// Prints every entry and decodes it whole (which checks Vorbis data too); false on a fault.
bool BkInfo(const std::vector<uint8_t>& bytes, std::string* error)
{
    SNV::Bank bank;
    if (!bank.Open(bytes.data(), bytes.size(), error))
        return false;
    std::printf("%zu sound(s), %zu bytes\n", bank.Count(), bank.ImageSize());
    for (size_t i = 0; i < bank.Count(); ++i)
    {
        const SNV::BankEntry& e = bank.Entry(i);
        SNV::BankDecoder decoder;
        if (!decoder.Open(bank, i, error))
            return false;
        std::vector<int16_t> buffer(4096 * e.channels);
        uint32_t decoded = 0;
        int peak = 0;
        // The buffer is sized in frames times channels because Read counts frames. A result of 0
        // can mean the end or a fault, so Failed and the frame total are checked after the loop.
        while (const uint32_t got = decoder.Read(buffer.data(), 4096))
        {
            decoded += got;
            for (size_t k = 0; k < size_t(got) * e.channels; ++k)
                peak = std::max(peak, std::abs(int(buffer[k])));
        }
        if (decoder.Failed() || decoded != e.frames)
            return (*error = decoder.Failed() ? decoder.Error() : e.name + " decodes short"), false;
        std::printf("%-20s %-6s %u ch %6u Hz %8u frames %8llu bytes peak %5d", e.name.c_str(),
                    e.format == SNV::BankFormat::Pcm16 ? "pcm16" : "vorbis", e.channels, e.rate, e.frames,
                    static_cast<unsigned long long>(e.dataSize), peak);
        if (e.loopStart != 0 || e.loopEnd != 0)
            std::printf(" loop %u..%u", e.loopStart, e.loopEnd);
        for (const SNV::BankSyncPoint& sync : e.syncPoints)
            std::printf(" %s@%u", sync.name.c_str(), sync.frame);
        std::printf("\n");
    }
    return true;
}
}  // namespace

namespace
{
// The files the project check's mixer reads: the project and the banks of a folder.
struct BkProjectFiles
{
    // Points to the caller's text, which must outlive the check; "open" points either to it or to
    // the bank buffer below.
    const std::vector<uint8_t>* project = nullptr;
    std::string bankFolder;
    std::vector<uint8_t> bank;
    size_t position = 0;
    const std::vector<uint8_t>* open = nullptr;
};
// The callbacks reach their data through this object and ignore the handle they are passed. It has
// one position and one bank buffer, so one file can be open at a time and project checks must not
// run in parallel.
BkProjectFiles s_bkFiles;

// Serves the name "project" from memory and takes any other name as a bank in the folder. Opening
// a bank replaces the contents of the one before.
SNV::Mixer::Result BkOpen(const char* name, uint32_t* size, void** handle, void**)
{
    BkProjectFiles& f = s_bkFiles;
    if (std::string(name) == "project")
    {
        f.open = f.project;
    }
    else
    {
        // Without a folder no bank can be found, which is why bkTool_CheckProject then skips
        // loading event data.
        if (f.bankFolder.empty())
            return SNV::Mixer::Result::FileNotFound;
        std::ifstream in(f.bankFolder + "/" + name + ".w32", std::ios::binary);
        if (!in)
            return SNV::Mixer::Result::FileNotFound;
        f.bank.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        f.open = &f.bank;
    }
    f.position = 0;
    *size = uint32_t(f.open->size());
    *handle = &f;
    return SNV::Mixer::Result::Ok;
}

// Nothing to release: the bank buffer stays until the next bank or the next check replaces it.
SNV::Mixer::Result BkClose(void*, void*)
{
    return SNV::Mixer::Result::Ok;
}

SNV::Mixer::Result BkRead(void*, void* buffer, uint32_t bytes, uint32_t* read, void*)
{
    BkProjectFiles& f = s_bkFiles;
    // Relies on the position never passing the size, which BkSeek ensures. With 5000 bytes,
    // position 4096 and 2048 asked for, 904 are copied and FileEof is returned; a read that ends
    // exactly at the end is still Ok.
    const size_t take = std::min<size_t>(bytes, f.open->size() - f.position);
    std::memcpy(buffer, f.open->data() + f.position, take);
    f.position += take;
    *read = uint32_t(take);
    return take == bytes ? SNV::Mixer::Result::Ok : SNV::Mixer::Result::FileEof;
}

SNV::Mixer::Result BkSeek(void*, uint32_t position, void*)
{
    // The end itself is a valid position; a read from there delivers 0 bytes.
    if (position > s_bkFiles.open->size())
        return SNV::Mixer::Result::FileCouldNotSeek;
    s_bkFiles.position = position;
    return SNV::Mixer::Result::Ok;
}

// Checks the group's own events, then descends into its subgroups, extending the path used in
// messages. The first bad playback behaviour stops the walk; too many parameters merely add a note
// to the report.
bool BkCheckGroup(SNV::Mixer::EventGroup* group, const std::string& path, std::string* report, std::string* error)
{
    int32_t events = 0, groups = 0;
    group->getNumEvents(&events);
    group->getNumGroups(&groups);
    for (int32_t i = 0; i < events; ++i)
    {
        SNV::Mixer::Event* event = nullptr;
        group->getEventByIndex(i, SNV::Mixer::EventMode_InfoOnly, &event);
        const char* name = "";
        int32_t behaviour = 0, parameters = 0;
        event->getInfo(nullptr, &name, nullptr);
        event->getPropertyByIndex(SNV::Mixer::EventProperty_MaxPlaybacksBehavior, &behaviour, false);
        event->getNumParameters(&parameters);
        if (behaviour < 1 || behaviour > 5)
        {
            *error = path + "/" + name + ": playback behaviour " + std::to_string(behaviour) + " is not 1 to 5";
            return false;
        }
        if (parameters > 5)
            *report += path + "/" + name + ": " + std::to_string(parameters) +
                       " parameters (only filters may use more than 5)\n";
    }
    for (int32_t i = 0; i < groups; ++i)
    {
        SNV::Mixer::EventGroup* sub = nullptr;
        const char* name = "";
        group->getGroupByIndex(i, false, &sub);
        sub->getName(&name);
        if (!BkCheckGroup(sub, path + "/" + name, report, error))
            return false;
    }
    return true;
}
}  // namespace

bool bkTool_CheckProject(const std::vector<uint8_t>& text, const std::string& bankFolder, std::string* report,
                         std::string* error)
{
    using namespace SNV::Mixer;
    // The mixer's memory pool of 64 MiB. It is handed over before the event system is created and
    // must outlive it.
    std::vector<uint8_t> block(64u << 20);
    Memory_Initialize(block.data(), uint32_t(block.size()), 0);
    // Clears what an earlier check left and must come before the load, since that calls BkOpen.
    s_bkFiles = BkProjectFiles();
    s_bkFiles.project = &text;
    s_bkFiles.bankFolder = bankFolder;
    EventSystem* events = nullptr;
    System* system = nullptr;
    EventSystem_Create(&events);
    events->getSystemObject(&system);
    system->setOutput(OutputType::Offline);
    events->init(64, Init_Normal, nullptr, 0);
    system->setFileSystem(BkOpen, BkClose, BkRead, BkSeek, 2048);
    EventProject* project = nullptr;
    // "project" is not a path but the name BkOpen answers with the text in memory.
    bool ok = events->load("project", nullptr, &project) == Result::Ok;
    if (!ok)
        *error = events->getLastError();
    int32_t eventCount = 0, groups = 0;
    const char* name = "";
    if (ok)
    {
        project->getNumEvents(&eventCount);
        project->getNumGroups(&groups);
        project->getName(&name);
        if (eventCount > 32)
        {
            *error = std::to_string(eventCount) + " events: a project holds at most 32";
            ok = false;
        }
    }
    for (int32_t i = 0; ok && i < groups; ++i)
    {
        EventGroup* group = nullptr;
        const char* groupName = "";
        project->getGroupByIndex(i, false, &group);
        group->getName(&groupName);
        ok = BkCheckGroup(group, std::string(name) + "/" + groupName, report, error);
        if (ok && !bankFolder.empty())
        {
            // Makes the mixer open the group's banks through BkOpen, so a missing bank shows up
            // here. The data is freed again after each group, whether or not loading worked.
            const Result loaded = group->loadEventData(0, 0);
            if (loaded != Result::Ok)
            {
                *error = events->getLastError();
                ok = false;
            }
            group->freeEventData(nullptr, true);
        }
    }
    if (ok)
        *report += std::string(name) + ": " + std::to_string(eventCount) + " events\n";
    // The project is null when loading failed. Success and failure both pass through this
    // teardown, in this order: project, event system, then the pool is detached before its block
    // is destroyed on return.
    if (project != nullptr)
        project->release();
    events->release();
    Memory_Initialize(nullptr, 0, 0);
    return ok;
}

namespace
{
// Writes a tool output made from input, whole or not at all (a failure leaves the old file); the
// exit code.
int BkWrite(const char* path, const char* input, const std::vector<uint8_t>& bytes)
{
    // Exit code 2 stands for a refused call, as with wrong usage, and 1 for a failed write.
    if (tlRefuseOutputsThatAreInputs("twbank", {path}, {input}))
        return 2;
    std::string error;
    if (!tlWriteFile(path, bytes, error))
    {
        std::fprintf(stderr, "twbank: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
}  // namespace

// Picks the command by name and exact argument count, so a known command with a wrong count also
// ends at the usage text and 2. A file that cannot be read or does not pass its check gives 1.
int bkTool_Main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build" && argc == 4)
    {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<uint8_t> image;
        std::string error;
        // When the file could not be opened, nothing is built and the message below comes from the
        // stream state, not from the empty error.
        if (!in || !bkTool_Build(text.str(), &image, &error))
        {
            std::fprintf(stderr, "twbank: %s: %s\n", argv[2], in ? error.c_str() : "cannot be read");
            return 1;
        }
        return BkWrite(argv[3], argv[2], image);
    }
    if (command == "wave" && argc == 5)
    {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SNV::BankWriterEntry entry;
        std::vector<uint8_t> image;
        // A failed open leaves the stream neither good nor at its end. An empty file does open and
        // is refused later as no RIFF WAVE file.
        std::string error = in.good() || in.eof() ? "" : "cannot be read";
        if (!error.empty() || !bkTool_WaveEntry(bytes, argv[3], &entry, &error) ||
            !SNV::WriteBank({entry}, &image, &error))
        {
            std::fprintf(stderr, "twbank: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return BkWrite(argv[4], argv[2], image);
    }
    if (command == "info" && argc == 3)
    {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!in.good() && !in.eof())
            error = "cannot be read";
        if (!error.empty() || !BkInfo(bytes, &error))
        {
            std::fprintf(stderr, "twbank: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return 0;
    }
    if (command == "project" && (argc == 4 || argc == 5))
    {
        std::ifstream in(argv[2], std::ios::binary);
        const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string report, error;
        if (!in.good() && !in.eof())
            error = "cannot be read";
        // The output is written after the check has passed, as an unchanged copy of the input
        // bytes. Notes gathered before a failure are not printed.
        if (!error.empty() || !bkTool_CheckProject(text, argc == 5 ? argv[4] : "", &report, &error))
        {
            std::fprintf(stderr, "twbank: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fputs(report.c_str(), stdout);
        return BkWrite(argv[3], argv[2], text);
    }
    std::fprintf(stderr,
                 "usage:\n"
                 "  twbank build <source.txt> <bank>   synthesise the sounds of a source into a bank\n"
                 "  twbank wave <file.wav> <name> <bank>  one 16-bit PCM recording as a bank\n"
                 "  twbank info <bank>                 list a bank's sounds (decoding each)\n"
                 "  twbank project <project.xml> <output> [<bank folder>]\n"
                 "                                     check an event project (and its banks) and copy it\n");
    return 2;
}
