// Bank entries decoded while they play: the same frames as a whole decode, seeks and loops to the
// frame, a memory that does not grow with the entry's length, and damaged data refused on the way.
#include "Sound/SNV_BankStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Sound/SNV_BankLayout.h"

namespace snvStreamTests
{
namespace
{
using SNV::Bank;
using SNV::BankDecoder;
using SNV::BankFormat;
using SNV::BankStreamReader;
using SNV::BankWriterEntry;
namespace L = SNV::BankLayout;

// A bank held in memory, read as a file: counts what was read and can fail from a byte on.
class MemorySource : public SNV::BankByteSource
{
public:
    explicit MemorySource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint32_t Read(void* out, uint32_t size) override
    {
        // Both the end of the data and the failing byte give 0. Returning here also keeps the
        // unsigned subtractions below from wrapping.
        if (m_position >= m_bytes.size() || m_position >= m_failFrom)
            return 0;
        // The smallest of three limits: with 64 bytes asked for at position 90 and a failure from
        // byte 100, this reads 10 and the next call gives 0.
        const uint32_t count = uint32_t(std::min<size_t>({size, m_bytes.size() - m_position, m_failFrom - m_position}));
        std::memcpy(out, m_bytes.data() + m_position, count);
        m_position += count;
        read += count;
        return count;
    }
    bool Seek(uint32_t position) override
    {
        if (position > m_bytes.size())
            return false;
        if (position != m_position)
            ++seeks;
        m_position = position;
        return true;
    }
    void FailFrom(size_t byte) { m_failFrom = byte; }

    uint64_t read = 0;
    uint32_t seeks = 0;

private:
    // A reference, not a copy: the vector must outlive the source, and later reads return bytes
    // changed in it after construction. The damage cases rely on this, as they alter the image
    // once the source exists.
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    size_t m_failFrom = size_t(-1);
};

// A music-like signal: a few partials that change every half second, so frames are easy to tell
// apart after a seek.
std::vector<int16_t> Music(uint32_t channels, uint32_t rate, uint32_t frames)
{
    std::vector<int16_t> pcm(size_t(frames) * channels);
    for (uint32_t f = 0; f < frames; ++f)
    {
        const double t = double(f) / rate;
        // The step counts half seconds and wraps after seven: at 48000 Hz frame 60000 is in step
        // 2, so the base is 220 * 1.2 = 264 Hz. The pitches repeat every 3.5 s.
        const double base = 220.0 * (1.0 + 0.1 * double((f / (rate / 2)) % 7));
        for (uint32_t c = 0; c < channels; ++c)
            pcm[size_t(f) * channels + c] = int16_t(std::lround(
                6000.0 * std::sin(2.0 * M_PI * base * (1.0 + 0.01 * c) * t) + 3000.0 * std::sin(2.0 * M_PI * base * 2.5 * t)));
    }
    return pcm;
}

// The bank's only entry is at index 0, and loop points of 0 and 0 mean no loop. Failures go
// through EXPECT, because gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> MakeBank(BankFormat format, uint32_t channels, uint32_t rate, double seconds,
                              uint32_t loopStart = 0, uint32_t loopEnd = 0)
{
    BankWriterEntry entry;
    entry.name = "music";
    entry.format = format;
    entry.channels = channels;
    entry.rate = rate;
    entry.interleaved = Music(channels, rate, uint32_t(seconds * rate));
    entry.loopStart = loopStart;
    entry.loopEnd = loopEnd;
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

std::vector<int16_t> DecodeWhole(const std::vector<uint8_t>& image)
{
    Bank bank;
    std::string error;
    EXPECT_TRUE(bank.Open(image.data(), image.size(), &error)) << error;
    BankDecoder decoder;
    EXPECT_TRUE(decoder.Open(bank, 0, &error)) << error;
    std::vector<int16_t> out(size_t(bank.Entry(0).frames) * bank.Entry(0).channels);
    EXPECT_EQ(decoder.Read(out.data(), bank.Entry(0).frames), bank.Entry(0).frames);
    return out;
}

// The bank's entry from its first bytes, as the mixer reads it.
Bank IndexOf(const std::vector<uint8_t>& image)
{
    uint32_t tablesEnd = 0;
    uint32_t imageSize = 0;
    std::string error;
    EXPECT_TRUE(Bank::TablesExtent(image.data(), image.size(), &tablesEnd, &imageSize, &error)) << error;
    Bank bank;
    EXPECT_TRUE(bank.OpenIndex(image.data(), tablesEnd, image.size(), &error)) << error;
    return bank;
}

// Largest difference between the window and the reference from a frame on.
int32_t WindowDifference(const BankStreamReader& reader, const std::vector<int16_t>& reference, uint32_t count)
{
    const uint32_t channels = reader.Entry().channels;
    int32_t worst = 0;
    count = std::min(count, reader.WindowCount());
    // The reference is indexed from the window's own start: a stereo window at frame 1024 compares
    // its sample 3 with reference sample 2051. A reader that landed on a wrong frame could still
    // match, so the tests check WindowStart separately. The difference is taken in 32 bits, as two
    // samples can be 65535 apart.
    for (size_t i = 0; i < size_t(count) * channels; ++i)
        worst = std::max(worst, std::abs(int32_t(reader.Window()[i]) -
                                         int32_t(reference[size_t(reader.WindowStart()) * channels + i])));
    return worst;
}

struct FormatCase
{
    const char* name;
    BankFormat format;
    uint32_t channels;
    uint32_t rate;
};

const FormatCase k_formats[] = {
    {"pcm16 stereo 48k", BankFormat::Pcm16, 2, 48000},
    {"vorbis mono 22k", BankFormat::Vorbis, 1, 22050},
    {"vorbis stereo 48k", BankFormat::Vorbis, 2, 48000},
};
}  // namespace

TEST(BankStream, PlaysTheSameFramesAsAWholeDecode)
{
    for (const FormatCase& f : k_formats)
    {
        SCOPED_TRACE(f.name);
        const std::vector<uint8_t> image = MakeBank(f.format, f.channels, f.rate, 12.0);
        const std::vector<int16_t> reference = DecodeWhole(image);
        const Bank bank = IndexOf(image);
        MemorySource source(image);
        BankStreamReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bank.Entry(0), &source, 9600, {}, &error)) << error;
        // As the mixer does: a block's worth at a time, the window kept from the frame on.
        const uint32_t frames = bank.Entry(0).frames;
        int32_t worst = 0;
        // Steps of 1024 with 1026 frames asked for: the last two frames of one request are the
        // first two of the next. The reader has to keep them, since decoding them again would show
        // in the counts checked after the loop.
        for (uint32_t frame = 0; frame < frames; frame += 1024)
        {
            ASSERT_TRUE(reader.Prepare(frame, 1026)) << reader.Error();
            ASSERT_EQ(reader.WindowStart(), frame);
            // Fewer are left at the end: 12 s at 48000 Hz is 576000 frames, so the last step
            // starts at 575488 and 512 frames are enough.
            ASSERT_GE(reader.WindowCount(), std::min<uint32_t>(1026, frames - frame));
            worst = std::max(worst, WindowDifference(reader, reference, 1024));
        }
        EXPECT_LE(worst, 1);
        // Read front to back, once.
        EXPECT_LE(source.read, image.size());
        // Starting the Vorbis decoder at the entry's beginning counts as a restart, so playing
        // straight through gives 1. PCM16 stays at 0.
        EXPECT_EQ(reader.GetRestarts(), f.format == BankFormat::Vorbis ? 1u : 0u);
        EXPECT_EQ(reader.GetSkippedFrames(), 0u);
    }
}

TEST(BankStream, SeeksAndLoopsLandOnTheirFrame)
{
    for (const FormatCase& f : k_formats)
    {
        SCOPED_TRACE(f.name);
        // A loop from 8 s to the end; 20 s in all.
        const uint32_t loopStart = 8 * f.rate;
        const uint32_t frames = 20 * f.rate;
        const std::vector<uint8_t> image = MakeBank(f.format, f.channels, f.rate, 20.0, loopStart, frames - 1);
        const std::vector<int16_t> reference = DecodeWhole(image);
        const Bank bank = IndexOf(image);
        MemorySource source(image);
        BankStreamReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bank.Entry(0), &source, 9600, {}, &error)) << error;
        // Plays the entry through once, so the jump back starts from its end. The last request
        // runs past the entry: at 48000 Hz it asks for 4096 frames from 958464, where 1536 are
        // left, and must still succeed.
        for (uint32_t frame = 0; frame < frames; frame += 4096)
            ASSERT_TRUE(reader.Prepare(frame, 4096)) << reader.Error();

        // Back to the loop start: from the page marked before it, not from the beginning.
        const uint64_t skippedBefore = reader.GetSkippedFrames();
        ASSERT_TRUE(reader.Prepare(loopStart, 2048)) << reader.Error();
        EXPECT_EQ(reader.WindowStart(), loopStart);
        EXPECT_LE(WindowDifference(reader, reference, 2048), 1);
        if (f.format == BankFormat::Vorbis)
        {
            // The one restart is that of the first play. At 48000 Hz the loop starts at frame
            // 384000, and fewer than 192000 frames may be decoded and skipped to reach it.
            EXPECT_EQ(reader.GetRestarts(), 1u) << "the loop went back to the beginning";
            EXPECT_LT(reader.GetSkippedFrames() - skippedBefore, loopStart / 2);
        }

        // Anywhere, backwards and forwards.
        std::mt19937 random(7);
        for (int i = 0; i < 25; ++i)
        {
            // The remainder leaves a full 2048 frames after the chosen one. With a fixed seed
            // mt19937 gives the same sequence in every run, so a failure can be repeated.
            const uint32_t frame = random() % (frames - 2048);
            ASSERT_TRUE(reader.Prepare(frame, 2048)) << reader.Error();
            ASSERT_EQ(reader.WindowStart(), frame);
            EXPECT_LE(WindowDifference(reader, reference, 2048), 1) << "at frame " << frame;
        }
        // A seek never decodes more than the mark spacing and the preroll on the way.
        if (f.format == BankFormat::Vorbis)
        {
            // The total covers the jump to the loop start and the 25 random ones, 26 seeks. The
            // check is on their mean: at most five seconds of frames, 240000 at 48000 Hz.
            EXPECT_LE(reader.GetSkippedFrames() / 26, uint64_t(5 * f.rate));
        }
    }
}

// The memory an entry costs is that of its window and its decoder: the same for a minute and for
// ten (and for an hour of PCM, whose bytes are made up as they are read).
TEST(BankStream, MemoryDoesNotGrowWithTheLength)
{
    size_t bytes[2] = {};
    const double lengths[2] = {60.0, 600.0};
    for (int i = 0; i < 2; ++i)
    {
        const std::vector<uint8_t> image = MakeBank(BankFormat::Vorbis, 1, 8000, lengths[i]);
        const Bank bank = IndexOf(image);
        MemorySource source(image);
        BankStreamReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(bank.Entry(0), &source, 9600, {}, &error)) << error;
        for (uint32_t frame = 0; frame < bank.Entry(0).frames; frame += 8192)
            ASSERT_TRUE(reader.Prepare(frame, 8192)) << reader.Error();
        // Measured after playing to the end, so whatever the reader collects on the way is
        // counted. The bound below is a quarter of the decoded size: 240000 bytes for the minute
        // at 8000 Hz.
        bytes[i] = reader.MemoryBytes();
        // Against the entry decoded whole (what a sample holds).
        EXPECT_LT(bytes[i], size_t(bank.Entry(0).frames) * 2 / 4) << lengths[i] << " s";
    }
    EXPECT_EQ(bytes[0], bytes[1]);

    // An hour of 48 kHz stereo PCM, 691 MB made up as they are read, against a minute of it.
    class MadeUpSource : public SNV::BankByteSource
    {
    public:
        // Writes a real bank of 16 silent stereo frames, then edits its tables to claim the long
        // entry and cuts it off where the samples begin. The format stays at the entry's default,
        // and the sizes take 4 bytes a frame: two channels of 16 bits.
        explicit MadeUpSource(uint32_t frames)
        {
            BankWriterEntry entry;
            entry.name = "long";
            entry.channels = 2;
            entry.interleaved.assign(2 * 16, 0);
            std::string error;
            EXPECT_TRUE(SNV::WriteBank({entry}, &header, &error)) << error;
            const uint32_t record = L::Read32(&header[L::kEntryOffset]);
            dataOffset = L::Read32(&header[record + L::kEntryDataOffset]);
            L::Write32(&header[record + L::kEntryFrames], frames);
            L::Write32(&header[record + L::kEntryDataSize], frames * 4);
            L::Write32(&header[L::kImageSize], dataOffset + frames * 4);
            header.resize(dataOffset);
            size = uint64_t(dataOffset) + uint64_t(frames) * 4;
        }
        // Values repeat only after 32768 samples, so reading from a slightly wrong offset shows at
        // once. Sample 5000 is 35000 & 0x7FFF = 2232.
        static int16_t Sample(uint64_t index) { return int16_t((index * 7) & 0x7FFF); }
        uint32_t Read(void* out, uint32_t count) override
        {
            uint8_t* bytes = static_cast<uint8_t*>(out);
            count = uint32_t(std::min<uint64_t>(count, size - position));
            for (uint32_t i = 0; i < count; ++i, ++position)
            {
                if (position < dataOffset)
                {
                    bytes[i] = header[position];
                    continue;
                }
                const uint16_t value = uint16_t(Sample((position - dataOffset) / 2));
                // Low byte first, worked out for one byte at a time, so a read may begin inside a
                // sample: data byte 10001 belongs to sample 5000, 0x08B8, and is its high byte,
                // 0x08.
                bytes[i] = (position - dataOffset) % 2 == 0 ? uint8_t(value) : uint8_t(value >> 8);
            }
            return count;
        }
        bool Seek(uint32_t to) override
        {
            position = to;
            return to <= size;
        }
        std::vector<uint8_t> header;
        uint32_t dataOffset = 0;
        uint64_t size = 0;
        uint64_t position = 0;
    };
    size_t pcmBytes[2] = {};
    const uint32_t pcmFrames[2] = {60 * 48000, 3600 * 48000};
    for (int i = 0; i < 2; ++i)
    {
        MadeUpSource source(pcmFrames[i]);
        Bank bank;
        std::string error;
        ASSERT_TRUE(bank.OpenIndex(source.header.data(), source.header.size(), size_t(source.size), &error)) << error;
        BankStreamReader reader;
        ASSERT_TRUE(reader.Open(bank.Entry(0), &source, 9600, {}, &error)) << error;
        for (uint32_t frame : {0u, pcmFrames[i] / 2, pcmFrames[i] - 5000})
        {
            ASSERT_TRUE(reader.Prepare(frame, 4096)) << reader.Error();
            const uint64_t first = uint64_t(frame) * 2;
            for (uint32_t k = 0; k < 64; ++k)
                ASSERT_EQ(reader.Window()[k], MadeUpSource::Sample(first + k)) << "frame " << frame;
        }
        pcmBytes[i] = reader.MemoryBytes();
    }
    EXPECT_EQ(pcmBytes[0], pcmBytes[1]);
}

TEST(BankStream, DamagedDataStopsTheStreamWithItsReason)
{
    const std::vector<uint8_t> good = MakeBank(BankFormat::Vorbis, 2, 22050, 20.0);
    // The index comes from the undamaged image and serves every case, so the damage reaches the
    // reader only through its source.
    const Bank bank = IndexOf(good);
    const SNV::BankEntry& entry = bank.Entry(0);
    // The pages of the entry's data.
    std::vector<size_t> pages;
    // Steps by each page's own length: a 27-byte header whose last byte counts the segments, a
    // table of one length byte per segment, then the segments. One segment of 30 bytes makes a
    // page of 27 + 1 + 30 = 58.
    for (size_t at = entry.dataOffset; at < entry.dataOffset + entry.dataSize;)
    {
        pages.push_back(at);
        const uint8_t* page = good.data() + at;
        size_t body = 0;
        for (uint8_t i = 0; i < page[26]; ++i)
            body += page[27 + i];
        at += 27 + page[26] + body;
    }
    ASSERT_GT(pages.size(), 6u);
    const size_t middle = pages[pages.size() / 2];

    struct Case
    {
        const char* name;
        // Takes the source as well as the bytes, because the cut file is made by letting the
        // source fail, with the image left whole.
        std::function<void(std::vector<uint8_t>&, MemorySource&)> damage;
        const char* reason;
        bool opens;
    };
    const Case cases[] = {
        {"a flipped byte in the middle", [&](auto& b, auto&) { b[middle + 100] ^= 0x20; }, "fails its checksum", true},
        {"a lost capture pattern", [&](auto& b, auto&) { b[middle] = 'X'; }, "missing at byte", true},
        {"pages out of order",
         [&](auto& b, auto&) {
             // Raises the page's sequence number and then makes the checksum right again. Without
             // that the page would be refused for its checksum and the order check would not be
             // reached. The page's length is the distance to the next page's start.
             L::Write32(&b[middle + 18], L::Read32(&b[middle + 18]) + 1);
             L::Write32(&b[middle + L::kOggCrcOffset], L::OggPageCrc(&b[middle], pages[pages.size() / 2 + 1] - middle));
         },
         "out of its stream's order", true},
        {"another stream's page",
         [&](auto& b, auto&) {
             L::Write32(&b[middle + 14], 12345);
             L::Write32(&b[middle + L::kOggCrcOffset], L::OggPageCrc(&b[middle], pages[pages.size() / 2 + 1] - middle));
         },
         "out of its stream's order", true},
        {"a file cut short", [&](auto&, auto& source) { source.FailFrom(middle + 50); }, "the source gave", true},
        {"damaged headers", [&](auto& b, auto&) { b[pages[1] + 40] ^= 1; }, "fails its checksum", false},
        {"a segment table past the data", [&](auto& b, auto&) { b[pages.back() + 26] = 255; }, "Ogg page", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = good;
        MemorySource source(image);
        c.damage(image, source);
        BankStreamReader reader;
        std::string error;
        const bool opened = reader.Open(entry, &source, 9600, {}, &error);
        ASSERT_EQ(opened, c.opens) << error;
        if (!opened)
        {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            continue;
        }
        // What comes before the damage plays; then the reader stops and says why.
        bool failed = false;
        uint32_t reached = 0;
        for (uint32_t frame = 0; frame < entry.frames && !failed; frame += 2048)
        {
            failed = !reader.Prepare(frame, 2048);
            if (!failed)
                reached = frame;
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(reader.Failed());
        EXPECT_NE(std::string(reader.Error()).find(c.reason), std::string::npos) << reader.Error();
        EXPECT_GT(reached, 0u);
        // Frame 0 played earlier in the loop, yet it is refused now: a failure is final for the
        // reader, wherever it is asked to go.
        EXPECT_FALSE(reader.Prepare(0, 2048)) << "a failed reader gave frames again";
    }
}
}  // namespace snvStreamTests
