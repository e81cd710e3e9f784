#pragma once
// Sound banks: one image holding named samples (PCM16 or Vorbis) with their loop and sync
// points. The reader checks every field of an image before handing out an entry; the decoder
// turns one entry into interleaved 16-bit frames. The writer builds images for the bank tool
// and the tests (it lives in its own library, tw_soundbank_writer, with the Vorbis encoder).
//
// Image layout, every field a little-endian 32-bit value:
//   header   magic "TWSB", version, image size, entry count, entry table offset, entry size,
//            sync point count, sync table offset, string area offset, string area size
//   entries  name offset, name length, format, channels, rate, frames, loop start, loop end,
//            first sync point, sync point count, data offset, data size
//   syncs    name offset, name length, frame
//   strings  the names (not terminated)
//   data     each entry's samples, 16-byte aligned
// Offsets count from the start of the image.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct stb_vorbis;

namespace SNV
{

enum class BankFormat : uint32_t
{
    Pcm16 = 1,
    Vorbis = 2
};

struct BankSyncPoint
{
    std::string name;
    uint32_t frame = 0;
};

// One sample of a bank (a "subsound").
struct BankEntry
{
    std::string name;
    BankFormat format = BankFormat::Pcm16;
    uint32_t channels = 0, rate = 0, frames = 0;  // frames = samples per channel
    uint32_t loopStart = 0, loopEnd = 0;          // frames; loopEnd inclusive; 0,0 = whole sample
    std::vector<BankSyncPoint> syncPoints;
    uint64_t dataOffset = 0, dataSize = 0;  // bytes, from the start of the bank image
};

constexpr uint32_t kBankMagic = 0x42535754u;  // "TWSB"
constexpr uint32_t kBankVersion = 1;
constexpr uint32_t kBankHeaderSize = 40;
constexpr uint32_t kBankEntrySize = 48;
constexpr uint32_t kBankSyncSize = 12;
constexpr uint32_t kBankMaxChannels = 8;
constexpr uint32_t kBankMaxRate = 192000;
constexpr uint32_t kBankMaxNameLength = 255;

// Parses a whole bank image held in memory; the image is not copied and must outlive the bank.
class Bank
{
public:
    // False with a clear error text when the image is malformed; the bank is then empty.
    bool Open(const void* image, size_t size, std::string* error);
    // The entries of a bank read from a file piece by piece: its first bytes, up to the end of its
    // tables (TablesExtent), and the file's size. Every field is checked as by Open but the
    // Vorbis data, which is checked page by page as it is read (BankStreamReader); Data() is
    // not available.
    bool OpenIndex(const void* tables, size_t tablesSize, size_t fileSize, std::string* error);
    // From the header (its first kBankHeaderSize bytes at least): where the tables end and the
    // image's size.
    static bool TablesExtent(const void* header, size_t size, uint32_t* tablesEnd, uint32_t* imageSize,
                             std::string* error);
    void Close();
    bool HasData() const { return m_image != nullptr; }

    size_t Count() const { return m_entries.size(); }
    const BankEntry& Entry(size_t i) const { return m_entries[i]; }
    int Find(std::string_view name) const;  // -1 when missing
    const uint8_t* Data(const BankEntry& entry) const { return m_image + entry.dataOffset; }
    const uint8_t* Image() const { return m_image; }
    size_t ImageSize() const { return m_size; }

private:
    bool Parse(const void* image, size_t size, size_t fileSize, bool withData, std::string* error);

    const uint8_t* m_image = nullptr;
    size_t m_size = 0;
    std::vector<BankEntry> m_entries;
};

// Decodes one entry to interleaved int16, sequentially; seekable. The bank must outlive it.
class BankDecoder
{
public:
    BankDecoder() = default;
    ~BankDecoder();
    BankDecoder(const BankDecoder&) = delete;
    BankDecoder& operator=(const BankDecoder&) = delete;

    bool Open(const Bank& bank, size_t entry, std::string* error);
    void Close();
    // Frames decoded into the buffer (frames × channels values); 0 at the end or after a fault.
    uint32_t Read(int16_t* interleaved, uint32_t frames);
    // Next Read starts at this frame; false (position kept) past the end or on a fault.
    bool Seek(uint32_t frame);

    bool IsOpen() const { return m_entry != nullptr; }
    uint32_t Position() const { return m_position; }
    const BankEntry* Entry() const { return m_entry; }
    // Set when the data turned out corrupt while decoding (Read then gives 0).
    bool Failed() const { return !m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    const Bank* m_bank = nullptr;
    const BankEntry* m_entry = nullptr;
    stb_vorbis* m_vorbis = nullptr;
    uint32_t m_position = 0;
    std::string m_error;
};

// Builds a bank image from PCM16 input (used by the bank tool and by tests).
struct BankWriterEntry
{
    std::string name;
    BankFormat format = BankFormat::Pcm16;
    uint32_t channels = 1, rate = 48000;
    std::vector<int16_t> interleaved;
    uint32_t loopStart = 0, loopEnd = 0;
    std::vector<BankSyncPoint> syncPoints;
    float vorbisQuality = 0.4f;
};
bool WriteBank(const std::vector<BankWriterEntry>& entries, std::vector<uint8_t>* image, std::string* error);

}  // namespace SNV
