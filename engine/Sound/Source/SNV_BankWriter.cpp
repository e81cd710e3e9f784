// The bank writer: lays out the image and encodes Vorbis entries with libvorbisenc. Built into
// its own library (tw_soundbank_writer) so that the game links only the reader and decoder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include "Sound/SNV_Bank.h"
#include "Sound/SNV_BankLayout.h"

namespace SNV
{

namespace
{

// Turns a list of entries into one bank image in memory. Every entry is checked first, then each
// one's samples are encoded into a buffer of their own, and only when all sizes are known are the
// offsets computed and the header, records, strings and data written. The caller's image is not
// touched before that last stage, so a failed call leaves it as it was. Failures travel up as
// false with a reason, to which the entry's name is added on the way.
bool snvWriterFail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// The stream serial number of an entry: from its name, so that every build gives the same bytes.
uint32_t snvWriterSerial(const std::string& name)
{
    // 32-bit FNV-1a; the multiplication is meant to wrap modulo 2^32.
    uint32_t hash = 2166136261u;
    for (unsigned char c : name)
        hash = (hash ^ c) * 16777619u;
    // Clearing the top bit keeps the value non-negative when it is cast to int for
    // ogg_stream_init.
    return hash & 0x7FFFFFFFu;
}

// The page's header and body point into memory owned by the ogg stream and last only until its
// next call, so both are copied out at once.
void snvWriterPage(const ogg_page& page, std::vector<uint8_t>* out)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Encodes interleaved PCM16 as one Ogg Vorbis stream.
bool snvWriterEncode(const BankWriterEntry& entry, std::vector<uint8_t>* out, std::string* error)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, long(entry.channels), long(entry.rate), entry.vorbisQuality) != 0)
    {
        // Only the info has been set up at this point, so it is all there is to release.
        vorbis_info_clear(&info);
        char text[160];
        snprintf(text, sizeof text, "the Vorbis encoder refuses %u channels at %u Hz, quality %.2f", entry.channels,
                 entry.rate, double(entry.vorbisQuality));
        return snvWriterFail(error, text);
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, int(snvWriterSerial(entry.name)));

    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    // Flushing, rather than waiting for full pages, ends the header pages here, so that the first
    // audio packet begins on a fresh page as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        snvWriterPage(page, out);

    // Moves whatever the encoder can finish so far into the stream and writes out the pages that
    // have filled up; a partly filled page waits for later packets.
    auto drain = [&]
    {
        ogg_packet packet;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is passed here because the packets come out of the bitrate calls that
            // follow.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    snvWriterPage(page, out);
            }
        }
    };
    const size_t channels = entry.channels;
    const size_t frames = entry.interleaved.size() / channels;
    constexpr size_t kChunk = 1024;
    // 2500 frames, for example, go in as 1024, 1024 and 452.
    for (size_t first = 0; first < frames; first += kChunk)
    {
        const size_t count = std::min(kChunk, frames - first);
        float** buffer = vorbis_analysis_buffer(&dsp, int(count));
        // The encoder takes one float array per channel, so the samples are deinterleaved and
        // scaled: -32768 becomes -1.0 and 32767 lands just under 1.0.
        for (size_t c = 0; c < channels; ++c)
            for (size_t f = 0; f < count; ++f)
                buffer[c][f] = float(entry.interleaved[(first + f) * channels + c]) / 32768.0f;
        vorbis_analysis_wrote(&dsp, int(count));
        drain();
    }
    // Writing zero frames tells the encoder that the input has ended; without it the last blocks
    // would stay inside and the stream would get no end flag.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    while (ogg_stream_flush(&stream, &page) != 0)
        snvWriterPage(page, out);

    // Torn down in reverse order of set-up; the info goes last because the encoder state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

}  // namespace

bool WriteBank(const std::vector<BankWriterEntry>& entries, std::vector<uint8_t>* image, std::string* error)
{
    using namespace BankLayout;
    if (!image)
        return snvWriterFail(error, "no output image");
    std::set<std::string> names;
    size_t syncCount = 0;
    uint64_t stringSize = 0;
    for (const BankWriterEntry& entry : entries)
    {
        const std::string where = "entry \"" + entry.name + "\": ";
        if (entry.name.empty() || entry.name.size() > kBankMaxNameLength)
            return snvWriterFail(error, where + "a name must have 1 to 255 characters");
        if (!names.insert(entry.name).second)
            return snvWriterFail(error, where + "the name is used twice");
        // The zero test comes first because it guards this modulo and the later divisions by the
        // channel count.
        if (entry.channels == 0 || entry.interleaved.size() % entry.channels != 0)
            return snvWriterFail(error, where + "the samples are not whole frames");
        // Written as a negated range so that a NaN quality is refused too.
        if (entry.format == BankFormat::Vorbis && !(entry.vorbisQuality >= -0.1f && entry.vorbisQuality <= 1.0f))
            return snvWriterFail(error, where + "Vorbis quality outside -0.1 to 1");
        std::string reason;
        if (!CheckEntryShape(uint32_t(entry.format), entry.channels, entry.rate,
                             entry.interleaved.size() / entry.channels, entry.loopStart, entry.loopEnd,
                             entry.syncPoints, &reason))
            return snvWriterFail(error, where + reason);
        syncCount += entry.syncPoints.size();
        stringSize += entry.name.size();
        for (const BankSyncPoint& sync : entry.syncPoints)
            stringSize += sync.name.size();
    }
    // Keeps both table sizes within 32 bits, and stops before any time is spent on encoding.
    if (entries.size() > UINT32_MAX / kBankEntrySize || syncCount > UINT32_MAX / kBankSyncSize)
        return snvWriterFail(error, "too many entries or sync points");

    // Each entry's data, encoded first so that the layout knows every size.
    std::vector<std::vector<uint8_t>> encoded(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const BankWriterEntry& entry = entries[i];
        if (entry.format == BankFormat::Vorbis)
        {
            std::string reason;
            if (!snvWriterEncode(entry, &encoded[i], &reason))
                return snvWriterFail(error, "entry \"" + entry.name + "\": " + reason);
        }
        else
        {
            encoded[i].resize(entry.interleaved.size() * 2);
            for (size_t s = 0; s < entry.interleaved.size(); ++s)
            {
                // Low byte first whatever the host's byte order: -2 is 0xFFFE and is stored as FE
                // FF.
                encoded[i][s * 2] = uint8_t(uint16_t(entry.interleaved[s]));
                encoded[i][s * 2 + 1] = uint8_t(uint16_t(entry.interleaved[s]) >> 8);
            }
        }
    }

    const uint64_t entryOffset = kBankHeaderSize;
    const uint64_t syncOffset = entryOffset + uint64_t(entries.size()) * kBankEntrySize;
    const uint64_t stringOffset = syncOffset + uint64_t(syncCount) * kBankSyncSize;
    // Rounds up to a multiple of the alignment and leaves exact multiples alone; with an alignment
    // of 16, 33 would become 48 and 48 would stay.
    auto align = [](uint64_t v) { return (v + kDataAlignment - 1) / kDataAlignment * kDataAlignment; };
    uint64_t end = align(stringOffset + stringSize);
    std::vector<uint64_t> dataOffsets(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        dataOffsets[i] = end;
        end = align(end + encoded[i].size());
    }
    // No offset or size written below exceeds this end, so the single test covers their casts to
    // 32 bits.
    if (end > UINT32_MAX)
        return snvWriterFail(error, "the bank would pass 4 GiB");

    std::vector<uint8_t>& out = *image;
    // The zero fill also sets the alignment gaps, which nothing writes later.
    out.assign(size_t(end), 0);
    Write32(&out[kMagic], kBankMagic);
    Write32(&out[kVersion], kBankVersion);
    Write32(&out[kImageSize], uint32_t(end));
    Write32(&out[kEntryCount], uint32_t(entries.size()));
    Write32(&out[kEntryOffset], uint32_t(entryOffset));
    Write32(&out[kEntrySize], kBankEntrySize);
    Write32(&out[kSyncCount], uint32_t(syncCount));
    Write32(&out[kSyncOffset], uint32_t(syncOffset));
    Write32(&out[kStringOffset], uint32_t(stringOffset));
    Write32(&out[kStringSize], uint32_t(stringSize));

    uint32_t nextString = uint32_t(stringOffset);
    // Appends the text without a terminator and stores its offset from the start of the image,
    // then its length. The calls must cover exactly the strings counted into stringSize, or the
    // text would run past its area.
    auto putString = [&](const std::string& text, uint8_t* field)
    {
        std::memcpy(&out[nextString], text.data(), text.size());
        Write32(field, nextString);
        Write32(field + 4, uint32_t(text.size()));
        nextString += uint32_t(text.size());
    };
    // Runs on across entries, so each entry's points form one contiguous range: entries with 2 and
    // 3 points start at 0 and 2.
    uint32_t nextSync = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const BankWriterEntry& entry = entries[i];
        uint8_t* record = &out[entryOffset + i * kBankEntrySize];
        putString(entry.name, record + kEntryName);
        Write32(record + kEntryFormat, uint32_t(entry.format));
        Write32(record + kEntryChannels, entry.channels);
        Write32(record + kEntryRate, entry.rate);
        Write32(record + kEntryFrames, uint32_t(entry.interleaved.size() / entry.channels));
        Write32(record + kEntryLoopStart, entry.loopStart);
        Write32(record + kEntryLoopEnd, entry.loopEnd);
        // Must be stored before the loop below advances the counter.
        Write32(record + kEntryFirstSync, nextSync);
        Write32(record + kEntrySyncCount, uint32_t(entry.syncPoints.size()));
        Write32(record + kEntryDataOffset, uint32_t(dataOffsets[i]));
        Write32(record + kEntryDataSize, uint32_t(encoded[i].size()));
        for (const BankSyncPoint& sync : entry.syncPoints)
        {
            uint8_t* syncRecord = &out[syncOffset + uint64_t(nextSync) * kBankSyncSize];
            putString(sync.name, syncRecord + kSyncName);
            Write32(syncRecord + kSyncFrame, sync.frame);
            ++nextSync;
        }
        // An empty buffer is skipped because its offset can equal the image's end, where indexing
        // would be out of range.
        if (!encoded[i].empty())
            std::memcpy(&out[dataOffsets[i]], encoded[i].data(), encoded[i].size());
    }
    return true;
}

}  // namespace SNV
