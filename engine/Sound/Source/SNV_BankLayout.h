#pragma once
// Field positions of the sound bank image and the checks that the reader and the writer share.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Sound/SNV_Bank.h"

namespace SNV::BankLayout
{

// Header fields (byte offsets).
enum : uint32_t
{
    kMagic = 0,
    kVersion = 4,
    kImageSize = 8,
    kEntryCount = 12,
    kEntryOffset = 16,
    kEntrySize = 20,
    kSyncCount = 24,
    kSyncOffset = 28,
    kStringOffset = 32,
    kStringSize = 36
};
// Entry fields.
enum : uint32_t
{
    kEntryName = 0,
    kEntryNameLength = 4,
    kEntryFormat = 8,
    kEntryChannels = 12,
    kEntryRate = 16,
    kEntryFrames = 20,
    kEntryLoopStart = 24,
    kEntryLoopEnd = 28,
    kEntryFirstSync = 32,
    kEntrySyncCount = 36,
    kEntryDataOffset = 40,
    kEntryDataSize = 44
};
// Sync point fields.
enum : uint32_t
{
    kSyncName = 0,
    kSyncNameLength = 4,
    kSyncFrame = 8
};
constexpr uint32_t kDataAlignment = 16;

inline uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Write32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// The format, channel count, rate, length, loop and sync points of one entry; false with the
// reason (without the entry's name) when one is out of range.
bool CheckEntryShape(uint32_t format, uint32_t channels, uint32_t rate, uint64_t frames, uint32_t loopStart,
                     uint32_t loopEnd, const std::vector<BankSyncPoint>& syncPoints, std::string* reason);

// Ogg framing of Vorbis data: every page whole, of one stream, numbered in order, from the
// beginning-of-stream page to the end-of-stream page, each matching its checksum (so that damaged
// data never reaches the Vorbis decoder). Gives the last page's granule position (the stream's
// length in frames); false with the reason otherwise.
bool CheckOggPages(const uint8_t* data, size_t size, uint64_t* frames, std::string* reason);
// The checksum of an Ogg page (its checksum field taken as zero).
uint32_t OggPageCrc(const uint8_t* page, size_t size);
constexpr size_t kOggHeaderSize = 27;
constexpr size_t kOggCrcOffset = 22;
constexpr size_t kOggGranuleOffset = 6;

}  // namespace SNV::BankLayout
