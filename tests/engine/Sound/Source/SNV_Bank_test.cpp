/*
 * Takes sound banks through their whole life in memory: entries made from sine tones are written
 * to an image, the image is opened as a bank, and a decoder reads the entries back for comparison.
 * The damage tests copy one good image, patch single fields or bytes through small offset helpers,
 * and look for a given piece of text in the error. Opening checks the tables and the Ogg framing
 * without decoding, so damage to the Vorbis content has to be given correct page checksums before
 * it gets as far as the decoder. The last test puts bad entries to the writer instead.
 */
#include "Sound/SNV_Bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Sound/SNV_BankLayout.h"

namespace
{
using SNV::Bank;
using SNV::BankDecoder;
using SNV::BankFormat;
using SNV::BankWriterEntry;
namespace L = SNV::BankLayout;

constexpr double kPi = 3.14159265358979323846;

// A sine per channel (each a little higher than the one before), at the given amplitude.
std::vector<int16_t> Tone(uint32_t channels, uint32_t rate, uint32_t frames, double hz, double amplitude = 12000.0)
{
    // Samples are interleaved, frame by frame. Channel c sounds at hz * (1 + 0.25 * c), so a 440
    // Hz stereo tone has 440 Hz on the left and 550 Hz on the right, and swapped channels would
    // not match.
    std::vector<int16_t> samples(size_t(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            samples[size_t(f) * channels + c] =
                int16_t(std::lround(amplitude * std::sin(2.0 * kPi * hz * (1.0 + 0.25 * c) * f / rate)));
    return samples;
}

BankWriterEntry MakeEntry(std::string name, BankFormat format, uint32_t channels, uint32_t rate, uint32_t frames,
                          double hz = 440.0)
{
    BankWriterEntry entry;
    entry.name = std::move(name);
    entry.format = format;
    entry.channels = channels;
    entry.rate = rate;
    entry.interleaved = Tone(channels, rate, frames, hz);
    return entry;
}

std::vector<uint8_t> Write(const std::vector<BankWriterEntry>& entries)
{
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank(entries, &image, &error)) << error;
    return image;
}

// Decodes a whole entry in reads of the given size.
std::vector<int16_t> DecodeAll(const Bank& bank, size_t index, uint32_t block = 4096)
{
    BankDecoder decoder;
    std::string error;
    EXPECT_TRUE(decoder.Open(bank, index, &error)) << error;
    const uint32_t channels = bank.Entry(index).channels;
    std::vector<int16_t> out;
    std::vector<int16_t> buffer(size_t(block) * channels);
    // Read gives 0 both at the end of the entry and after a failure, so the loop alone can't tell
    // them apart and Failed is checked after it. A read may fill only part of the buffer, and just
    // the frames it gave are appended.
    while (const uint32_t got = decoder.Read(buffer.data(), block))
        out.insert(out.end(), buffer.begin(), buffer.begin() + size_t(got) * channels);
    EXPECT_FALSE(decoder.Failed()) << decoder.Error();
    return out;
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded)
{
    double signal = 0.0, noise = 0.0;
    // Only the length that both have in common is compared, so a decode that came out short would
    // not lower the result. The caller checks the sizes first.
    for (size_t i = 0; i < reference.size() && i < decoded.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        const double d = double(reference[i]) - decoded[i];
        noise += d * d;
    }
    // The floor on the noise avoids a division by zero when the two are identical. Noise with a
    // thousandth of the signal's energy gives 30 dB.
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

// ---------------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase
{
    const char* label;
    BankFormat format;
    uint32_t channels, rate, frames;
    double minSnrDb;  // PCM16 is exact; the 440 Hz tone one frame late stays below 26 dB
};

TEST(SoundBankRoundTrip, EntriesComeBackWithTheirSamples)
{
    const RoundTripCase cases[] = {
        {"pcm mono 48k", BankFormat::Pcm16, 1, 48000, 4800, 0},
        {"pcm stereo 22k", BankFormat::Pcm16, 2, 22050, 1001, 0},
        {"pcm 6 channels", BankFormat::Pcm16, 6, 44100, 333, 0},
        {"pcm one frame", BankFormat::Pcm16, 1, 8000, 1, 0},
        {"vorbis mono 48k", BankFormat::Vorbis, 1, 48000, 48000, 33},
        {"vorbis stereo 44k", BankFormat::Vorbis, 2, 44100, 30011, 33},
        {"vorbis mono 22k", BankFormat::Vorbis, 1, 22050, 11025, 33},
        {"vorbis short", BankFormat::Vorbis, 2, 48000, 700, 28},
    };
    std::vector<BankWriterEntry> entries;
    // The label doubles as the entry's name, so labels must differ or the writer refuses the bank.
    // Entries keep the order of the cases, which lets the loop below use one index for both.
    for (const RoundTripCase& c : cases)
        entries.push_back(MakeEntry(c.label, c.format, c.channels, c.rate, c.frames));
    const std::vector<uint8_t> image = Write(entries);

    Bank bank;
    std::string error;
    ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
    ASSERT_EQ(bank.Count(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const RoundTripCase& c = cases[i];
        SCOPED_TRACE(c.label);
        ASSERT_EQ(bank.Find(c.label), int(i));
        const SNV::BankEntry& entry = bank.Entry(i);
        EXPECT_EQ(entry.format, c.format);
        EXPECT_EQ(entry.channels, c.channels);
        EXPECT_EQ(entry.rate, c.rate);
        EXPECT_EQ(entry.frames, c.frames);
        EXPECT_EQ(entry.dataOffset % L::kDataAlignment, 0u);
        const std::vector<int16_t> decoded = DecodeAll(bank, i);
        // Stops the test on a wrong length, because SnrDb would quietly compare the common part.
        // PCM16 must then match sample for sample, while Vorbis is lossy and only has to reach the
        // case's ratio.
        ASSERT_EQ(decoded.size(), entries[i].interleaved.size());
        if (c.format == BankFormat::Pcm16)
            EXPECT_EQ(decoded, entries[i].interleaved);
        else
            EXPECT_GE(SnrDb(entries[i].interleaved, decoded), c.minSnrDb);
    }
    EXPECT_EQ(bank.Find("missing"), -1);
    EXPECT_EQ(bank.Find(""), -1);
}

TEST(SoundBankRoundTrip, LoopAndSyncPointsAreKept)
{
    for (BankFormat format : {BankFormat::Pcm16, BankFormat::Vorbis})
    {
        SCOPED_TRACE(int(format));
        BankWriterEntry looped = MakeEntry("engine_loop", format, 2, 48000, 9600);
        looped.loopStart = 480;
        looped.loopEnd = 9599;
        looped.syncPoints = {{"start", 0}, {"half", 4800}, {"last", 9599}};
        // An entry without loop or sync points stands between two that have sync points. The third
        // entry's points therefore start at the fourth record of the shared table, and an entry
        // that read from a wrong place would show its neighbour's names.
        BankWriterEntry plain = MakeEntry("click", format, 1, 48000, 100);
        BankWriterEntry marked = MakeEntry("music", format, 1, 48000, 2000);
        marked.syncPoints = {{"bar", 1000}};
        const std::vector<uint8_t> image = Write({looped, plain, marked});

        Bank bank;
        std::string error;
        ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
        const SNV::BankEntry& a = bank.Entry(0);
        EXPECT_EQ(a.loopStart, 480u);
        EXPECT_EQ(a.loopEnd, 9599u);
        ASSERT_EQ(a.syncPoints.size(), 3u);
        EXPECT_EQ(a.syncPoints[0].name, "start");
        EXPECT_EQ(a.syncPoints[1].name, "half");
        EXPECT_EQ(a.syncPoints[1].frame, 4800u);
        EXPECT_EQ(a.syncPoints[2].frame, 9599u);
        EXPECT_EQ(bank.Entry(1).loopStart, 0u);
        EXPECT_EQ(bank.Entry(1).loopEnd, 0u);
        EXPECT_TRUE(bank.Entry(1).syncPoints.empty());
        ASSERT_EQ(bank.Entry(2).syncPoints.size(), 1u);
        EXPECT_EQ(bank.Entry(2).syncPoints[0].name, "bar");
        EXPECT_EQ(bank.Entry(2).syncPoints[0].frame, 1000u);
    }
}

TEST(SoundBankRoundTrip, WritingTwiceGivesTheSameBytes)
{
    std::vector<BankWriterEntry> entries = {MakeEntry("a", BankFormat::Vorbis, 2, 44100, 20000),
                                            MakeEntry("b", BankFormat::Pcm16, 1, 22050, 300)};
    entries[0].syncPoints = {{"x", 5}};
    // The same entries are written twice in one run. Anything in the image that came from a clock
    // or a random number, such as the serial number of the Ogg stream, would make the two differ.
    EXPECT_EQ(Write(entries), Write(entries));
}

TEST(SoundBankRoundTrip, EmptyBankOpens)
{
    const std::vector<uint8_t> image = Write({});
    Bank bank;
    std::string error;
    ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
    EXPECT_EQ(bank.Count(), 0u);
    EXPECT_EQ(bank.Find("a"), -1);
    BankDecoder decoder;
    // An index past the entries is refused with a message that names it; in an empty bank that
    // already holds for index 0.
    EXPECT_FALSE(decoder.Open(bank, 0, &error));
    EXPECT_NE(error.find("no entry 0"), std::string::npos) << error;
}

// ---------------------------------------------------------------------------------------------
// Decoding: block sizes and seeking

class SoundBankDecoding : public ::testing::TestWithParam<BankFormat>
{
protected:
    // Runs before each test, once for each format. The image is a member, so its bytes last as
    // long as the bank opened on them. When an ASSERT fails here, gtest skips the test's body.
    void SetUp() override
    {
        source = MakeEntry("tone", GetParam(), 2, 48000, 24000, 523.25);
        image = Write({source});
        std::string error;
        ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
        // The reference is the decoder's own output, not the source tone. Vorbis changes the
        // samples, and the tests below are about reading and seeking, not about the loss.
        whole = DecodeAll(bank, 0);
        ASSERT_EQ(whole.size(), source.interleaved.size());
    }

    BankWriterEntry source;
    std::vector<uint8_t> image;
    Bank bank;
    std::vector<int16_t> whole;
};

TEST_P(SoundBankDecoding, ReadSizeDoesNotChangeTheSamples)
{
    // A single frame, sizes that don't divide the 24000 frames evenly, and one larger than the
    // entry, which is then read in one go.
    for (uint32_t block : {1u, 7u, 256u, 1023u, 100000u})
    {
        SCOPED_TRACE(block);
        EXPECT_EQ(DecodeAll(bank, 0, block), whole);
    }
}

TEST_P(SoundBankDecoding, SeekLandsOnTheFrame)
{
    BankDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(bank, 0, &error)) << error;
    std::vector<int16_t> buffer(2 * 64);
    // Backwards and forwards, on and off Vorbis block boundaries, and the last frame.
    for (uint32_t frame : {12345u, 0u, 1u, 2047u, 23999u, 100u, 16384u})
    {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(decoder.Seek(frame));
        EXPECT_EQ(decoder.Position(), frame);
        const uint32_t got = decoder.Read(buffer.data(), 64);
        // From frame 23999 one frame is left, so the read gives 1 and not 64. The other places
        // have all 64.
        ASSERT_EQ(got, std::min(64u, 24000u - frame));
        for (uint32_t i = 0; i < got * 2; ++i)
            ASSERT_NEAR(buffer[i], whole[size_t(frame) * 2 + i], 2) << "sample " << i;
    }
    // The end is a valid place to stand; past it is not and leaves the position alone.
    ASSERT_TRUE(decoder.Seek(24000));
    // Reading at the end gives 0 frames without counting as a failure; Failed is still false at
    // the end of the test.
    EXPECT_EQ(decoder.Read(buffer.data(), 64), 0u);
    EXPECT_FALSE(decoder.Seek(24001));
    EXPECT_EQ(decoder.Position(), 24000u);
    // The decoder goes on working after it reached the end and refused a seek. Frame 5 of a stereo
    // entry begins at sample 10.
    ASSERT_TRUE(decoder.Seek(5));
    EXPECT_EQ(decoder.Read(buffer.data(), 1), 1u);
    EXPECT_NEAR(buffer[0], whole[10], 2);
    EXPECT_FALSE(decoder.Failed());
}

TEST_P(SoundBankDecoding, LoopByReadingAndSeekingIsSeamless)
{
    // The mixer plays a loop as read-to-end then seek-to-start: two passes equal the sample twice.
    BankDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(bank, 0, &error)) << error;
    std::vector<int16_t> out, buffer(2 * 1000);
    for (int pass = 0; pass < 2; ++pass)
    {
        while (const uint32_t got = decoder.Read(buffer.data(), 1000))
            out.insert(out.end(), buffer.begin(), buffer.begin() + got * 2);
        ASSERT_TRUE(decoder.Seek(0));
    }
    ASSERT_EQ(out.size(), whole.size() * 2);
    // Equality is exact here, without the tolerance of the seek test: going back to frame 0 must
    // give the very samples of the first pass. The size check above has to come first, as
    // std::equal would otherwise read past a short output.
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin() + whole.size()));
}

// Runs the decoding tests once with each format. The function turns the format into the ending of
// the test's name, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SoundBankDecoding, ::testing::Values(BankFormat::Pcm16, BankFormat::Vorbis),
                         [](const ::testing::TestParamInfo<BankFormat>& info)
                         { return info.param == BankFormat::Pcm16 ? std::string("Pcm16") : std::string("Vorbis"); });

// ---------------------------------------------------------------------------------------------
// Malformed images

// A bank of a looped PCM16 entry with two sync points and a Vorbis entry, to damage.
std::vector<uint8_t> SampleImage()
{
    // The cases below depend on these numbers. 1000 stereo frames are 4000 bytes of PCM16, so
    // frame 1000 is the first one outside and 3998 bytes are too few; the loop is 10..900; the
    // Vorbis entry holds 4410 frames; and both names are three letters long.
    BankWriterEntry pcm = MakeEntry("pcm", BankFormat::Pcm16, 2, 48000, 1000);
    pcm.loopStart = 10;
    pcm.loopEnd = 900;
    pcm.syncPoints = {{"one", 1}, {"two", 2}};
    return Write({pcm, MakeEntry("ogg", BankFormat::Vorbis, 1, 44100, 4410)});
}

uint32_t Get(const std::vector<uint8_t>& image, size_t at)
{
    return L::Read32(&image[at]);
}
void Put(std::vector<uint8_t>& image, size_t at, uint32_t value)
{
    L::Write32(&image[at], value);
}
size_t EntryField(const std::vector<uint8_t>& image, uint32_t entry, uint32_t field)
{
    // Table offset plus record number times record size, plus the field's place in the record.
    // Offset and size are read from the image itself, so a case has to work out its positions
    // before it damages those two header fields.
    return Get(image, L::kEntryOffset) + entry * Get(image, L::kEntrySize) + field;
}
size_t SyncField(const std::vector<uint8_t>& image, uint32_t sync, uint32_t field)
{
    return Get(image, L::kSyncOffset) + sync * SNV::kBankSyncSize + field;
}

// The length of the Ogg page at `at` (header, segment table and body).
size_t OggPageLength(const std::vector<uint8_t>& image, size_t at)
{
    const size_t segments = image[at + 26];
    // The segment table has one byte per segment, and the body is as long as their sum. A page
    // with one segment of 30 bytes is 27 + 1 + 30 = 58 bytes long.
    size_t length = L::kOggHeaderSize + segments;
    for (size_t i = 0; i < segments; ++i)
        length += image[at + L::kOggHeaderSize + i];
    return length;
}

// The start of every Ogg page of an entry's data.
std::vector<size_t> OggPages(const std::vector<uint8_t>& image, uint32_t entry)
{
    const size_t data = Get(image, EntryField(image, entry, L::kEntryDataOffset));
    const size_t end = data + Get(image, EntryField(image, entry, L::kEntryDataSize));
    std::vector<size_t> pages;
    // Moves on by at least a header's length, so the walk ends. It trusts the lengths in the pages
    // and is meant for data whose framing is still whole.
    for (size_t at = data; at + L::kOggHeaderSize <= end; at += OggPageLength(image, at))
        pages.push_back(at);
    return pages;
}

struct MalformedCase
{
    const char* label;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* expected;  // part of the error text
};

TEST(SoundBankMalformed, EveryDamagedFieldIsRefusedWithAClearError)
{
    const MalformedCase cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "too small"},
        {"header cut", [](auto& b) { b.resize(SNV::kBankHeaderSize - 1); }, "too small"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, "bad magic"},
        {"future version", [](auto& b) { Put(b, L::kVersion, 2); }, "version 2"},
        {"image cut short", [](auto& b) { b.resize(b.size() - 1); }, "past the"},
        {"image size past the end", [](auto& b) { Put(b, L::kImageSize, uint32_t(b.size() + 16)); }, "past the"},
        {"image size below header", [](auto& b) { Put(b, L::kImageSize, 8); }, "image size 8"},
        {"entry size too small", [](auto& b) { Put(b, L::kEntrySize, 12); }, "entry size 12"},
        {"entry count huge", [](auto& b) { Put(b, L::kEntryCount, 0xFFFFFFFFu); }, "entries at offset"},
        {"entry table past end", [](auto& b) { Put(b, L::kEntryOffset, uint32_t(b.size() - 8)); }, "entries at offset"},
        {"entry table in header", [](auto& b) { Put(b, L::kEntryOffset, 4); }, "entries at offset"},
        {"sync table past end", [](auto& b) { Put(b, L::kSyncCount, 0x10000000u); }, "sync points at offset"},
        {"string area past end", [](auto& b) { Put(b, L::kStringSize, 0xFFFFFF00u); }, "string area"},
        {"name outside strings", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryName), 0); }, "bad name"},
        {"name too long", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryNameLength), 0xFFFFFFF0u); }, "bad name"},
        {"name empty", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryNameLength), 0); }, "entry 1 has a bad name"},
        {"name with zero byte", [](auto& b) { b[Get(b, EntryField(b, 0, L::kEntryName))] = 0; }, "bad name"},
        {"duplicate names",
         [](auto& b)
         {
             // Points the second entry at the first one's name text and takes 3 characters of it,
             // so both entries read "pcm" without a new string in the image.
             Put(b, EntryField(b, 1, L::kEntryName), Get(b, EntryField(b, 0, L::kEntryName)));
             Put(b, EntryField(b, 1, L::kEntryNameLength), 3);
         },
         "two entries are named \"pcm\""},
        {"unknown format", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryFormat), 3); }, "unknown sample format 3"},
        {"no channels", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryChannels), 0); }, "0 channels"},
        {"too many channels", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryChannels), 9); }, "9 channels"},
        {"rate zero", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryRate), 0); }, "sample rate 0"},
        {"rate huge", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryRate), 0x7FFFFFFFu); }, "sample rate"},
        {"no frames", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryFrames), 0); }, "0 frames"},
        {"frames past data", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryFrames), 1001); }, "PCM16"},
        {"loop end past frames", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryLoopEnd), 1000); }, "loop 10..1000"},
        {"loop reversed", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryLoopStart), 901); }, "loop 901..900"},
        {"sync frame past end", [](auto& b) { Put(b, SyncField(b, 1, L::kSyncFrame), 1000); }, "sync point \"two\""},
        {"sync range past table", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryFirstSync), 1); },
         "sync points 1+2 of 2"},
        // Entries sharing sync points would let a small bank make a great many of them.
        {"sync points shared",
         [](auto& b)
         { Put(b, EntryField(b, 1, L::kEntryFirstSync), 0), Put(b, EntryField(b, 1, L::kEntrySyncCount), 2); },
         "entry \"ogg\" names sync points 0+2 of 2 (from 2 expected)"},
        {"sync name outside", [](auto& b) { Put(b, SyncField(b, 0, L::kSyncName), 0xFFFFFFF0u); },
         "sync point with a bad name"},
        {"data past end", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryDataOffset), uint32_t(b.size() - 8)); },
         "past the image end"},
        {"data offset wraps",
         [](auto& b)
         {
             // Offset and size add up to 0x10 in 32 bits, which would look like a place well
             // inside the image. The sum has to be judged without wrapping for the entry to be
             // refused.
             Put(b, EntryField(b, 0, L::kEntryDataOffset), 0xFFFFFFF0u);
             Put(b, EntryField(b, 0, L::kEntryDataSize), 0x20);
         },
         "past the image end"},
        {"data in header", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryDataOffset), 0); }, "overlaps the bank's tables"},
        {"pcm size short", [](auto& b) { Put(b, EntryField(b, 0, L::kEntryDataSize), 3998); }, "3998 bytes of PCM16"},
        {"vorbis without ogg", [](auto& b) { b[Get(b, EntryField(b, 1, L::kEntryDataOffset))] = 'X'; },
         "Ogg page 0 missing"},
        {"vorbis empty", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryDataSize), 0); }, "Ogg page 0 missing"},
        {"vorbis byte flipped", [](auto& b) { b[Get(b, EntryField(b, 1, L::kEntryDataOffset)) + 1500] ^= 0x10; },
         "fails its checksum"},
        {"vorbis header byte flipped", [](auto& b) { b[Get(b, EntryField(b, 1, L::kEntryDataOffset)) + 40] ^= 1; },
         "Ogg page 0 fails its checksum"},
        {"vorbis cut short",
         [](auto& b) { Put(b, EntryField(b, 1, L::kEntryDataSize), Get(b, EntryField(b, 1, L::kEntryDataSize)) - 9); },
         "runs past the data"},
        {"vorbis cut on a page end",
         [](auto& b) { Put(b, EntryField(b, 1, L::kEntryDataSize), uint32_t(OggPageLength(b, OggPages(b, 1)[0]))); },
         "no last page"},
        {"vorbis with a byte after it",
         [](auto& b) { Put(b, EntryField(b, 1, L::kEntryDataSize), Get(b, EntryField(b, 1, L::kEntryDataSize)) + 1); },
         "1 bytes follow the last Ogg page"},
        {"vorbis longer than its stream", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryFrames), 4411); },
         "claims 4411 frames, its Vorbis data holds 4410"},
    };
    // The undamaged image is opened first. If that failed, the refusals in the loop would prove
    // nothing about the damage.
    const std::vector<uint8_t> good = SampleImage();
    {
        Bank bank;
        std::string error;
        ASSERT_TRUE(bank.Open(good.data(), good.size(), &error)) << error;
    }
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> image = good;
        c.damage(image);
        Bank bank;
        std::string error;
        EXPECT_FALSE(bank.Open(image.data(), image.size(), &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the prefix. A refused bank must also hold no entries, even
        // those read before the bad one.
        EXPECT_EQ(error.rfind("Sound bank: ", 0), 0u) << error;
        EXPECT_EQ(bank.Count(), 0u);
    }
}

TEST(SoundBankMalformed, FailedOpenDropsTheBankThatWasOpen)
{
    const std::vector<uint8_t> good = SampleImage();
    Bank bank;
    std::string error;
    ASSERT_TRUE(bank.Open(good.data(), good.size(), &error)) << error;
    std::vector<uint8_t> bad = good;
    bad[0] = 0;
    EXPECT_FALSE(bank.Open(bad.data(), bad.size(), nullptr));  // no error text wanted
    EXPECT_EQ(bank.Count(), 0u);
    EXPECT_EQ(bank.Find("pcm"), -1);
}

TEST(SoundBankMalformed, ImageMayBeFollowedByPadding)
{
    std::vector<uint8_t> image = SampleImage();
    image.resize(image.size() + 100, 0xCD);
    Bank bank;
    std::string error;
    ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
    // The bank goes by the size in its header, not by the length of the buffer it was given, so
    // the 100 bytes after it don't count.
    EXPECT_EQ(bank.ImageSize(), image.size() - 100);
}

// Recomputes the checksum of every Ogg page of an entry: damage made this way reaches the decoder.
void Reseal(std::vector<uint8_t>& image, uint32_t entry)
{
    // Only the checksum fields are rewritten. The page starts and lengths don't depend on them, so
    // the list made before the loop stays right.
    for (size_t at : OggPages(image, entry))
        Put(image, at + L::kOggCrcOffset, L::OggPageCrc(&image[at], OggPageLength(image, at)));
}

// The last Ogg page's granule position (the stream's length) and the entry's frames set to `frames`.
void SetStreamLength(std::vector<uint8_t>& image, uint32_t entry, uint32_t frames)
{
    // Writes the low 32 bits of the 64-bit granule position; the high half is already 0 in so
    // short a stream. The entry's frame count has to follow, or opening would refuse a length that
    // disagrees with the stream. Reseal comes last, because the checksum covers the granule
    // position.
    Put(image, OggPages(image, entry).back() + L::kOggGranuleOffset, frames);
    Put(image, EntryField(image, entry, L::kEntryFrames), frames);
    Reseal(image, entry);
}

// Vorbis damage that keeps the Ogg framing whole passes the bank checks (they do not decode) and
// is caught by the decoder.
TEST(SoundBankMalformed, CorruptVorbisGivesADecoderErrorNotACrash)
{
    const std::vector<uint8_t> good = SampleImage();
    const size_t data = Get(good, EntryField(good, 1, L::kEntryDataOffset));
    // The first page has one segment, so its body, the 30-byte identification header, starts 28
    // bytes in and the page ends at 58. Offset 100 therefore lies in a later page. The cases that
    // change only the bank's table leave the Ogg pages untouched and need no resealing.
    const MalformedCase cases[] = {
        {"identification header garbled", [&](auto& b) { std::memset(&b[data + 28], 0x5A, 30), Reseal(b, 1); },
         "corrupt Vorbis data"},
        {"setup header garbled", [&](auto& b) { std::memset(&b[data + 100], 0xFF, 200), Reseal(b, 1); }, "Vorbis"},
        {"channels disagree", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryChannels), 2); }, "its Vorbis data 1"},
        {"rate disagrees", [](auto& b) { Put(b, EntryField(b, 1, L::kEntryRate), 48000); }, "at 44100 Hz"},
        {"stream length beyond its packets", [](auto& b) { SetStreamLength(b, 1, 9000); }, "ends at frame"},
    };
    for (const MalformedCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> image = good;
        c.damage(image);
        Bank bank;
        std::string error;
        ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
        BankDecoder decoder;
        std::vector<int16_t> buffer(4096);
        // Some damage is noticed when the decoder opens and some only while it reads, so both
        // count. Either way the message ends up in error for the check at the end.
        bool failed = !decoder.Open(bank, 1, &error);
        if (!failed)
        {
            while (decoder.Read(buffer.data(), 4096) != 0)
            {
            }
            failed = decoder.Failed();
            error = decoder.Error();
            // After a failure the decoder gives no more frames, and even a seek back to the start
            // is refused.
            EXPECT_EQ(decoder.Read(buffer.data(), 4096), 0u);
            EXPECT_FALSE(decoder.Seek(0));
        }
        EXPECT_TRUE(failed);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

// A seek into frames the Vorbis data does not hold fails and says so; it is not taken as done.
TEST(SoundBankMalformed, SeekPastTheVorbisDataFails)
{
    std::vector<uint8_t> image = SampleImage();
    SetStreamLength(image, 1, 9000);  // the packets hold 4410
    Bank bank;
    std::string error;
    ASSERT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
    BankDecoder decoder;
    // The decoder opens although the stream claims 9000 frames: the missing ones are noticed only
    // when something asks for them. Frame 4000 is within the 4410 that exist, so the first seek
    // works.
    ASSERT_TRUE(decoder.Open(bank, 1, &error)) << error;
    ASSERT_TRUE(decoder.Seek(4000));
    EXPECT_FALSE(decoder.Seek(8000));
    EXPECT_TRUE(decoder.Failed());
    EXPECT_NE(decoder.Error().find("seek to frame 8000"), std::string::npos) << decoder.Error();
    // The failed seek leaves the position where the last good one put it, but the decoder counts
    // as failed and reads nothing from there.
    EXPECT_EQ(decoder.Position(), 4000u);
    int16_t sample = 0;
    EXPECT_EQ(decoder.Read(&sample, 1), 0u);
}

// ---------------------------------------------------------------------------------------------
// The writer refuses what the reader would refuse

TEST(SoundBankWriter, RefusesEntriesThatCannotBeRead)
{
    struct WriterCase
    {
        const char* label;
        std::function<void(std::vector<BankWriterEntry>&)> change;
        const char* expected;
    };
    const WriterCase writerCases[] = {
        {"no name", [](auto& e) { e[0].name.clear(); }, "1 to 255 characters"},
        {"long name", [](auto& e) { e[0].name.assign(256, 'n'); }, "1 to 255 characters"},
        {"same name twice", [](auto& e) { e[1].name = e[0].name; }, "used twice"},
        {"part of a frame", [](auto& e) { e[0].channels = 3; }, "not whole frames"},
        {"no channels", [](auto& e) { e[0].channels = 0; }, "not whole frames"},
        {"nine channels",
         [](auto& e)
         {
             // 100 samples are not a whole number of 9-channel frames, which would be refused for
             // another reason. With 90 samples there are 10 whole frames, and the channel count is
             // the only thing wrong.
             e[0].channels = 9;
             e[0].interleaved.resize(9 * 10);
         },
         "9 channels"},
        {"no samples", [](auto& e) { e[0].interleaved.clear(); }, "0 frames"},
        {"rate zero", [](auto& e) { e[0].rate = 0; }, "sample rate 0"},
        {"bad format", [](auto& e) { e[0].format = BankFormat(7); }, "unknown sample format 7"},
        {"loop past end", [](auto& e) { e[0].loopEnd = 100; }, "loop 0..100"},
        {"loop reversed",
         [](auto& e)
         {
             // Both points lie within the 100 frames, so only their order is at fault.
             e[0].loopStart = 50;
             e[0].loopEnd = 40;
         },
         "loop 50..40"},
        {"sync past end",
         [](auto& e) {
             // The entry has frames 0 to 99, so 100 is the first one outside it.
             e[0].syncPoints = {{"late", 100}};
         },
         "sync point \"late\""},
        {"sync without name",
         [](auto& e) {
             e[0].syncPoints = {{"", 1}};
         },
         "sync point name"},
        {"vorbis quality", [](auto& e) { e[1].vorbisQuality = 1.5f; }, "Vorbis quality"},
    };
    for (const WriterCase& c : writerCases)
    {
        SCOPED_TRACE(c.label);
        // Made anew for every case, since the change edits them in place. Unchanged they are an
        // ordinary PCM16 entry and a Vorbis one, so the refusal comes from the one change.
        std::vector<BankWriterEntry> entries = {MakeEntry("a", BankFormat::Pcm16, 1, 48000, 100),
                                                MakeEntry("b", BankFormat::Vorbis, 1, 48000, 2000)};
        c.change(entries);
        std::vector<uint8_t> image;
        std::string error;
        EXPECT_FALSE(SNV::WriteBank(entries, &image, &error));
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
