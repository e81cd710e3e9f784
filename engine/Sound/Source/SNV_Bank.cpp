/*
 * Checks a sound bank image from its header to its sample data, and decodes single entries of a
 * checked bank into 16-bit frames. Both ways to open a bank lead to Parse, which lets TablesExtent
 * measure the tables, reads the entry records in order and fills the members only when everything
 * has passed. The checks in BankLayout work on plain values and bytes and need no Bank.
 * BankDecoder keeps pointers into the bank it was opened on, so that bank must stay open and in
 * place while the decoder is in use.
 */
#include "Sound/SNV_Bank.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "Sound/SNV_BankLayout.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace SNV
{

// BankDecoder::Read copies PCM16 bytes straight into int16_t values, which gives the right numbers
// only where the low byte comes first in memory. The table fields do not depend on this, since
// Read32 puts each value together byte by byte.
static_assert(std::endian::native == std::endian::little, "PCM16 bank data is copied as it lies");

namespace
{

// GCC does not take this attribute on a function definition, so a separate declaration carries it.
// It makes the compiler check the arguments from the third on against the format string in the
// second.
bool snvBankFail(std::string* error, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The result is false in every case, so a check can report and leave with a single return
// statement.
bool snvBankFail(std::string* error, const char* format, ...)
{
    // A caller that passes null gets the false result without the text.
    if (error)
    {
        // A longer text is cut to 511 characters and a terminating zero.
        char text[512];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        *error = text;
    }
    return false;
}

// A name in the string area: within it, 1 to kBankMaxNameLength bytes, no zero byte.
bool snvBankName(const uint8_t* image, uint32_t areaStart, uint32_t areaSize, uint32_t offset, uint32_t length,
                 std::string* name)
{
    // The sums are made in 64 bits, because offset + length could wrap in 32 bits and then look as
    // if it lay inside the area.
    if (length == 0 || length > kBankMaxNameLength || offset < areaStart ||
        uint64_t(offset) + length > uint64_t(areaStart) + areaSize)
        return false;
    // The length comes from the record, as the names in the image have no terminator. The string
    // is already written when the zero byte test below fails, so its content counts only when the
    // result is true.
    name->assign(reinterpret_cast<const char*>(image + offset), length);
    return name->find('\0') == std::string::npos;
}

// Fits [offset, offset + count × size) inside the image.
bool snvBankFits(uint64_t offset, uint64_t count, uint64_t size, uint64_t imageSize)
{
    // The first test keeps the subtraction from going below zero. Callers pass 32-bit counts and
    // sizes, whose product fits 64 bits. With an image of 100 bytes and offset 40, five records of
    // 12 bytes just fit (60 <= 60) and six do not (72 > 60).
    return offset <= imageSize && count * size <= imageSize - offset;
}

}  // namespace

namespace BankLayout
{

// Stops at the first value out of range. The frame count is tested before the loop and the sync
// points, since both are measured against it.
bool CheckEntryShape(uint32_t format, uint32_t channels, uint32_t rate, uint64_t frames, uint32_t loopStart,
                     uint32_t loopEnd, const std::vector<BankSyncPoint>& syncPoints, std::string* reason)
{
    if (format != uint32_t(BankFormat::Pcm16) && format != uint32_t(BankFormat::Vorbis))
        return snvBankFail(reason, "unknown sample format %u", format);
    if (channels == 0 || channels > kBankMaxChannels)
        return snvBankFail(reason, "%u channels (1 to %u allowed)", channels, kBankMaxChannels);
    if (rate == 0 || rate > kBankMaxRate)
        return snvBankFail(reason, "sample rate %u (1 to %u allowed)", rate, kBankMaxRate);
    if (frames == 0 || frames > UINT32_MAX)
        return snvBankFail(reason, "%llu frames (1 to %u allowed)", static_cast<unsigned long long>(frames),
                           UINT32_MAX);
    // A loop of 0,0 skips the test because it stands for the whole sample. The end is inclusive,
    // so in a sample of 100 frames a loop end of 99 passes and 100 fails.
    if ((loopStart != 0 || loopEnd != 0) && (loopStart > loopEnd || loopEnd >= frames))
        return snvBankFail(reason, "loop %u..%u outside its %llu frames", loopStart, loopEnd,
                           static_cast<unsigned long long>(frames));
    for (const BankSyncPoint& sync : syncPoints)
    {
        if (sync.name.empty() || sync.name.size() > kBankMaxNameLength)
            return snvBankFail(reason, "sync point name of %zu characters", sync.name.size());
        // A sync point must lie on a real frame: in 100 frames the last position allowed is 99.
        if (sync.frame >= frames)
            return snvBankFail(reason, "sync point \"%s\" at frame %u past its %llu frames", sync.name.c_str(),
                               sync.frame, static_cast<unsigned long long>(frames));
    }
    return true;
}

// A CRC taken from the highest bit down, starting at zero and with no final inversion, as Ogg
// defines it. CRC functions that reflect the bits or start from all ones give other values and
// cannot replace it.
uint32_t OggPageCrc(const uint8_t* page, size_t size)
{
    // Built on the first call and shared by later ones; C++ makes the initialisation of a local
    // static happen once even when threads arrive together.
    static const auto table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            // Each table entry is the remainder of one byte pushed through eight shift steps,
            // which lets the loop below handle a whole byte per lookup.
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // The stored checksum was worked out with its own four bytes at zero, so they have to
        // count as zero here too or no page would match.
        const uint8_t byte = (i >= kOggCrcOffset && i < kOggCrcOffset + 4) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// Walks the data page by page from the lengths in the headers. A page moves the position on by at
// least its 27 header bytes, so the loop ends, and the position never passes size, so size - at
// cannot wrap. *frames is written only on success.
bool CheckOggPages(const uint8_t* data, size_t size, uint64_t* frames, std::string* reason)
{
    enum : uint8_t
    {
        kContinued = 1,
        kFirst = 2,
        kLast = 4
    };
    size_t at = 0;
    uint32_t serial = 0;
    for (uint32_t page = 0;; ++page)
    {
        if (size - at < kOggHeaderSize || std::memcmp(data + at, "OggS", 4) != 0)
            return snvBankFail(reason, "Ogg page %u missing at byte %zu", page, at);
        const uint8_t* header = data + at;
        // Byte 26 gives the number of segment sizes that follow the fixed header, one byte each.
        // They must lie inside the data before they are added up below.
        const size_t segments = header[26];
        if (header[4] != 0 || size - at < kOggHeaderSize + segments)
            return snvBankFail(reason, "Ogg page %u has a bad header", page);
        // At most 255 segments of 255 bytes, so a body has up to 65025 bytes and a whole page up
        // to 65307.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += header[kOggHeaderSize + i];
        const size_t length = kOggHeaderSize + segments + body;
        if (size - at < length)
            return snvBankFail(reason, "Ogg page %u runs past the data", page);
        // The checksum runs over the page's full length, so it has to come after the test that the
        // page ends inside the data.
        if (OggPageCrc(header, length) != Read32(header + kOggCrcOffset))
            return snvBankFail(reason, "Ogg page %u fails its checksum", page);
        const uint8_t flags = header[5];
        if (page == 0)
            serial = Read32(header + 14);
        // The stream number is taken from page 0 and must stay the same, and the page numbers must
        // count up from 0 without gaps. The first-page flag belongs on page 0 and nowhere else,
        // and page 0 cannot continue a packet from an earlier page.
        if (Read32(header + 14) != serial || Read32(header + 18) != page || ((flags & kFirst) != 0) != (page == 0) ||
            (page == 0 && (flags & kContinued) != 0))
            return snvBankFail(reason, "Ogg page %u is out of its stream's order", page);
        at += length;
        if (flags & kLast)
        {
            // The last page must end exactly at the end of the data, so a second stream chained
            // behind the first is refused.
            if (at != size)
                return snvBankFail(reason, "%zu bytes follow the last Ogg page", size - at);
            *frames = uint64_t(Read32(header + kOggGranuleOffset)) | uint64_t(Read32(header + kOggGranuleOffset + 4))
                                                                         << 32;
            return true;
        }
        // Without this test the next round would report a missing page instead of the missing end
        // flag.
        if (at == size)
            return snvBankFail(reason, "the Ogg stream has no last page");
    }
}

}  // namespace BankLayout

// ---------------------------------------------------------------------------------------------
// Bank

bool Bank::TablesExtent(const void* header, size_t size, uint32_t* tablesEnd, uint32_t* imageSize,
                        std::string* error)
{
    using namespace BankLayout;
    // Reads nothing beyond the fixed header, so a caller with only the first 40 bytes can learn
    // how much more to load before OpenIndex.
    const uint8_t* bytes = static_cast<const uint8_t*>(header);
    if (!bytes || size < kBankHeaderSize)
        return snvBankFail(error, "Sound bank: %zu bytes, too small for its %u-byte header", size, kBankHeaderSize);
    if (Read32(bytes + kMagic) != kBankMagic)
        return snvBankFail(error, "Sound bank: bad magic 0x%08x", Read32(bytes + kMagic));
    if (Read32(bytes + kVersion) != kBankVersion)
        return snvBankFail(error, "Sound bank: version %u not supported (expected %u)", Read32(bytes + kVersion),
                           kBankVersion);
    const uint32_t image = Read32(bytes + kImageSize);
    if (image < kBankHeaderSize)
        return snvBankFail(error, "Sound bank: image size %u below its header", image);
    const uint32_t entryCount = Read32(bytes + kEntryCount), entryOffset = Read32(bytes + kEntryOffset);
    const uint32_t entrySize = Read32(bytes + kEntrySize);
    const uint32_t syncCount = Read32(bytes + kSyncCount), syncOffset = Read32(bytes + kSyncOffset);
    const uint32_t stringOffset = Read32(bytes + kStringOffset), stringSize = Read32(bytes + kStringSize);
    // A larger entry size is accepted: Parse steps by the size given here and reads the 48 bytes
    // it knows from each record.
    if (entrySize < kBankEntrySize)
        return snvBankFail(error, "Sound bank: entry size %u below %u", entrySize, kBankEntrySize);
    if (entryOffset < kBankHeaderSize || !snvBankFits(entryOffset, entryCount, entrySize, image))
        return snvBankFail(error, "Sound bank: %u entries at offset %u past the image end (%u bytes)", entryCount,
                           entryOffset, image);
    if (syncOffset < kBankHeaderSize || !snvBankFits(syncOffset, syncCount, kBankSyncSize, image))
        return snvBankFail(error, "Sound bank: %u sync points at offset %u past the image end (%u bytes)", syncCount,
                           syncOffset, image);
    if (stringOffset < kBankHeaderSize || !snvBankFits(stringOffset, stringSize, 1, image))
        return snvBankFail(error, "Sound bank: string area %u+%u past the image end (%u bytes)", stringOffset,
                           stringSize, image);
    // The tables may lie in any order, so the furthest end counts. Two entries at 40 end at 136,
    // three sync points at 136 end at 172, and 20 bytes of names at 172 give 192. Each end was
    // found to lie within the 32-bit image size, so the cast below loses nothing.
    const uint64_t end = std::max({uint64_t(kBankHeaderSize), uint64_t(entryOffset) + uint64_t(entryCount) * entrySize,
                                   uint64_t(syncOffset) + uint64_t(syncCount) * kBankSyncSize,
                                   uint64_t(stringOffset) + stringSize});
    *tablesEnd = uint32_t(end);
    *imageSize = image;
    return true;
}

bool Bank::Open(const void* image, size_t size, std::string* error)
{
    return Parse(image, size, size, true, error);
}

bool Bank::OpenIndex(const void* tables, size_t tablesSize, size_t fileSize, std::string* error)
{
    return Parse(tables, tablesSize, fileSize, false, error);
}

// size is the number of bytes in memory and fileSize that of the whole bank; Open passes the same
// value for both. Entries are collected in a local vector, so a return on any fault leaves the
// bank as Close left it.
bool Bank::Parse(const void* image, size_t size, size_t fileSize, bool withData, std::string* error)
{
    using namespace BankLayout;
    Close();
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    uint32_t tablesEnd = 0;
    uint32_t imageSize = 0;
    if (!TablesExtent(image, size, &tablesEnd, &imageSize, error))
        return false;
    // The image may be smaller than the bytes given, but not larger.
    if (imageSize > fileSize)
        return snvBankFail(error, "Sound bank: image size %u past the %zu bytes given", imageSize, fileSize);
    // From here on table reads stay within the bytes in memory, because the tables were found to
    // end before tablesEnd.
    if (tablesEnd > size)
        return snvBankFail(error, "Sound bank: its tables end at byte %u, past the %zu bytes read", tablesEnd, size);
    const uint32_t entryCount = Read32(bytes + kEntryCount), entryOffset = Read32(bytes + kEntryOffset);
    const uint32_t entrySize = Read32(bytes + kEntrySize);
    const uint32_t syncCount = Read32(bytes + kSyncCount), syncOffset = Read32(bytes + kSyncOffset);
    const uint32_t stringOffset = Read32(bytes + kStringOffset), stringSize = Read32(bytes + kStringSize);

    // The entry count is already bounded, as each record takes at least 48 bytes of the tables
    // held in memory.
    std::vector<BankEntry> entries(entryCount);
    uint32_t nextSync = 0;
    for (uint32_t i = 0; i < entryCount; ++i)
    {
        const uint8_t* record = bytes + entryOffset + uint64_t(i) * entrySize;
        BankEntry& entry = entries[i];
        if (!snvBankName(bytes, stringOffset, stringSize, Read32(record + kEntryName),
                         Read32(record + kEntryNameLength), &entry.name))
            return snvBankFail(error, "Sound bank: entry %u has a bad name (offset %u, length %u)", i,
                               Read32(record + kEntryName), Read32(record + kEntryNameLength));
        const uint32_t format = Read32(record + kEntryFormat);
        // The enum has uint32_t underneath and can hold any value read. CheckEntryShape gets the
        // raw number and refuses unknown formats before entry.format is used for a choice.
        entry.format = BankFormat(format);
        entry.channels = Read32(record + kEntryChannels);
        entry.rate = Read32(record + kEntryRate);
        entry.frames = Read32(record + kEntryFrames);
        entry.loopStart = Read32(record + kEntryLoopStart);
        entry.loopEnd = Read32(record + kEntryLoopEnd);
        entry.dataOffset = Read32(record + kEntryDataOffset);
        entry.dataSize = Read32(record + kEntryDataSize);
        const uint32_t firstSync = Read32(record + kEntryFirstSync), entrySyncs = Read32(record + kEntrySyncCount);
        // Each entry's sync points follow the previous entry's, so none is read twice.
        if (firstSync != nextSync || uint64_t(firstSync) + entrySyncs > syncCount)
            return snvBankFail(error, "Sound bank: entry \"%s\" names sync points %u+%u of %u (from %u expected)",
                               entry.name.c_str(), firstSync, entrySyncs, syncCount, nextSync);
        // With counts of 2, 0 and 3 the entries must name first sync points 0, 2 and 2.
        nextSync += entrySyncs;
        // Comes after the range test, so a damaged count cannot ask for more sync points than the
        // table holds.
        entry.syncPoints.resize(entrySyncs);
        for (uint32_t s = 0; s < entrySyncs; ++s)
        {
            const uint8_t* sync = bytes + syncOffset + uint64_t(firstSync + s) * kBankSyncSize;
            if (!snvBankName(bytes, stringOffset, stringSize, Read32(sync + kSyncName), Read32(sync + kSyncNameLength),
                             &entry.syncPoints[s].name))
                return snvBankFail(error, "Sound bank: entry \"%s\" has a sync point with a bad name",
                                   entry.name.c_str());
            entry.syncPoints[s].frame = Read32(sync + kSyncFrame);
        }
        std::string reason;
        if (!CheckEntryShape(format, entry.channels, entry.rate, entry.frames, entry.loopStart, entry.loopEnd,
                             entry.syncPoints, &reason))
            return snvBankFail(error, "Sound bank: entry \"%s\": %s", entry.name.c_str(), reason.c_str());
        if (entry.dataOffset < tablesEnd)
            return snvBankFail(error, "Sound bank: entry \"%s\" data at %llu overlaps the bank's tables (to %u)",
                               entry.name.c_str(), static_cast<unsigned long long>(entry.dataOffset), tablesEnd);
        // Both values were read from 32 bits into 64-bit fields, so the sum cannot wrap.
        if (entry.dataOffset + entry.dataSize > imageSize)
            return snvBankFail(error, "Sound bank: entry \"%s\" data %llu+%llu past the image end (%u bytes)",
                               entry.name.c_str(), static_cast<unsigned long long>(entry.dataOffset),
                               static_cast<unsigned long long>(entry.dataSize), imageSize);
        if (entry.format == BankFormat::Pcm16)
        {
            // Two bytes per value: 1000 stereo frames need exactly 4000 bytes. Read relies on this
            // match, as it copies by frame count and does not look at dataSize.
            const uint64_t expected = uint64_t(entry.frames) * entry.channels * 2;
            if (entry.dataSize != expected)
                return snvBankFail(error, "Sound bank: entry \"%s\" holds %llu bytes of PCM16, %llu expected",
                                   entry.name.c_str(), static_cast<unsigned long long>(entry.dataSize),
                                   static_cast<unsigned long long>(expected));
        }
        else if (entry.dataSize > INT_MAX)
        {
            return snvBankFail(error, "Sound bank: entry \"%s\" holds more Vorbis data than 2 GiB", entry.name.c_str());
        }
        else if (withData)
        {
            uint64_t streamFrames = 0;
            std::string reason;
            if (entry.dataSize > INT_MAX)
                return snvBankFail(error, "Sound bank: entry \"%s\" holds more Vorbis data than 2 GiB",
                                   entry.name.c_str());
            if (!CheckOggPages(bytes + entry.dataOffset, size_t(entry.dataSize), &streamFrames, &reason))
                return snvBankFail(error, "Sound bank: entry \"%s\" is not sound Ogg Vorbis data: %s",
                                   entry.name.c_str(), reason.c_str());
            // A stream longer than the entry says is accepted, and the decoder stops at the
            // entry's count. A shorter one is refused, as reads would run out of data.
            if (streamFrames < entry.frames)
                return snvBankFail(error, "Sound bank: entry \"%s\" claims %u frames, its Vorbis data holds %llu",
                                   entry.name.c_str(), entry.frames, static_cast<unsigned long long>(streamFrames));
        }
    }

    // Names are unique, so that a lookup cannot pick either of two.
    std::vector<const std::string*> names;
    names.reserve(entries.size());
    for (const BankEntry& entry : entries)
        names.push_back(&entry.name);
    // Sorting pointers brings equal names next to each other and leaves the entries in the image's
    // order, so that indices keep their meaning.
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    for (size_t i = 1; i < names.size(); ++i)
        if (*names[i] == *names[i - 1])
            return snvBankFail(error, "Sound bank: two entries are named \"%s\"", names[i]->c_str());

    // An index keeps no pointer to the bytes it was read from, so HasData is false and the caller
    // may free them.
    m_image = withData ? bytes : nullptr;
    m_size = imageSize;
    m_entries = std::move(entries);
    return true;
}

// Destroys the entries, so references from Entry and any decoder opened on this bank become
// invalid. Parse calls it too, so opening the bank again has the same effect.
void Bank::Close()
{
    m_image = nullptr;
    m_size = 0;
    m_entries.clear();
}

// Compares exactly, upper and lower case apart, in a walk over all entries. A caller with many
// lookups does better to keep the index, which stays valid until the bank is closed or opened
// again.
int Bank::Find(std::string_view name) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].name == name)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------
// BankDecoder

BankDecoder::~BankDecoder()
{
    Close();
}

void BankDecoder::Close()
{
    // PCM16 entries have no stb decoder, so there may be nothing to close.
    if (m_vorbis)
        stb_vorbis_close(m_vorbis);
    m_vorbis = nullptr;
    m_bank = nullptr;
    m_entry = nullptr;
    m_position = 0;
    // Clears the fault as well, so a decoder that failed can be opened again.
    m_error.clear();
}

// The bank must have been opened with its image, since Data() counts from m_image, which OpenIndex
// leaves null. The members are set after the last check, so a failure leaves the decoder closed,
// with the text in the caller's string and not in m_error.
bool BankDecoder::Open(const Bank& bank, size_t index, std::string* error)
{
    Close();
    if (index >= bank.Count())
        return snvBankFail(error, "Sound bank: no entry %zu (the bank holds %zu)", index, bank.Count());
    const BankEntry& entry = bank.Entry(index);
    if (entry.format == BankFormat::Vorbis)
    {
        int code = 0;
        // The decoder reads from the bank's memory instead of a copy. The cast keeps the value
        // because Parse refuses Vorbis entries above INT_MAX bytes.
        stb_vorbis* vorbis = stb_vorbis_open_memory(bank.Data(entry), int(entry.dataSize), &code, nullptr);
        if (!vorbis)
            return snvBankFail(error, "Sound bank: entry \"%s\" holds corrupt Vorbis data (decoder error %d)",
                               entry.name.c_str(), code);
        const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
        // Read lays out its output by the entry's channel count, so the stream has to agree with
        // it. The stream is closed here by hand, as m_vorbis does not own it yet.
        if (uint32_t(info.channels) != entry.channels || info.sample_rate != entry.rate)
        {
            stb_vorbis_close(vorbis);
            return snvBankFail(error, "Sound bank: entry \"%s\" says %u channels at %u Hz, its Vorbis data %d at %u Hz",
                               entry.name.c_str(), entry.channels, entry.rate, info.channels, info.sample_rate);
        }
        m_vorbis = vorbis;
    }
    m_bank = &bank;
    m_entry = &entry;
    return true;
}

// A fault in the middle still returns the frames decoded before it; later calls then give 0 until
// Open or Close clears the error.
uint32_t BankDecoder::Read(int16_t* interleaved, uint32_t frames)
{
    if (!m_entry || Failed() || m_position >= m_entry->frames)
        return 0;
    const uint32_t channels = m_entry->channels;
    // Cuts the request at the entry's end: at position 900 of 1000 a call for 256 frames gets 100.
    const uint32_t wanted = std::min(frames, m_entry->frames - m_position);
    if (!m_vorbis)
    {
        std::memcpy(interleaved, m_bank->Data(*m_entry) + uint64_t(m_position) * channels * 2,
                    size_t(wanted) * channels * 2);
        m_position += wanted;
        return wanted;
    }
    uint32_t done = 0;
    while (done < wanted)
    {
        // stb counts in ints: stay well inside them.
        const uint32_t step = std::min<uint32_t>(wanted - done, 1u << 16);
        // stb takes the room as a number of values but returns frames per channel: 1000 stereo
        // frames are asked for as 2000 and come back as at most 1000.
        const int got = stb_vorbis_get_samples_short_interleaved(
            m_vorbis, int(channels), interleaved + size_t(done) * channels, int(step * channels));
        // The request lies within the entry's frame count, so an end of data here is a fault and
        // not a normal end.
        if (got <= 0)
        {
            snvBankFail(&m_error, "Sound bank: entry \"%s\": Vorbis data ends at frame %u of %u (decoder error %d)",
                        m_entry->name.c_str(), m_position + done, m_entry->frames, stb_vorbis_get_error(m_vorbis));
            break;
        }
        done += std::min<uint32_t>(uint32_t(got), step);
    }
    m_position += done;
    return done;
}

bool BankDecoder::Seek(uint32_t frame)
{
    if (!m_entry || Failed() || frame > m_entry->frames)
        return false;
    // The end itself is a valid target, where the next Read gives 0 without the decoder being
    // moved. A failed seek sets m_error, so reading stops too, as the decoder's place is no longer
    // known.
    if (m_vorbis && frame < m_entry->frames && !stb_vorbis_seek(m_vorbis, frame))
        return snvBankFail(&m_error, "Sound bank: entry \"%s\": Vorbis seek to frame %u failed (decoder error %d)",
                           m_entry->name.c_str(), frame, stb_vorbis_get_error(m_vorbis));
    m_position = frame;
    return true;
}

}  // namespace SNV
