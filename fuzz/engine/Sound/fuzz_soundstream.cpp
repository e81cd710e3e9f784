// Reads each input as a sound bank file the way a stream does: the header and tables from the
// file's first bytes (Bank::OpenIndex), then every entry a window at a time through a byte source
// that never hands out a byte past the file, with seeks back and forth. An index the reader accepts
// keeps every entry's data inside the file; a window holds the frames asked for (fewer only at the
// entry's end) or the reader stops with its reason and gives nothing more. Damaged Vorbis pages
// are refused by their checks before the decoder sees them.

#include "Sound/SNV_Bank.h"
#include "Sound/SNV_BankStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
class FuzzSource : public SNV::BankByteSource
{
public:
    explicit FuzzSource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    uint32_t Read(void* out, uint32_t size) override
    {
        if (m_position >= m_bytes.size())
            return 0;
        const uint32_t count = uint32_t(std::min<size_t>(size, m_bytes.size() - m_position));
        std::memcpy(out, m_bytes.data() + m_position, count);
        m_position += count;
        return count;
    }
    bool Seek(uint32_t position) override
    {
        if (position > m_bytes.size())
            return false;
        m_position = position;
        return true;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    uint32_t tablesEnd = 0;
    uint32_t imageSize = 0;
    std::string error;
    if (!SNV::Bank::TablesExtent(file.data(), file.size(), &tablesEnd, &imageSize, &error))
    {
        if (error.empty())
            std::abort();
        return 0;
    }
    if (tablesEnd > file.size())
        return 0;
    // Only the tables are given: the data must be reachable through the source alone.
    const std::vector<uint8_t> tables(file.begin(), file.begin() + tablesEnd);
    SNV::Bank bank;
    if (!bank.OpenIndex(tables.data(), tables.size(), file.size(), &error))
    {
        if (error.empty() || bank.Count() != 0)
            std::abort();
        return 0;
    }
    for (size_t i = 0; i < bank.Count(); ++i)
    {
        const SNV::BankEntry& e = bank.Entry(i);
        if (e.dataOffset < tablesEnd || e.dataOffset + e.dataSize > file.size())
            std::abort();
        FuzzSource source(file);
        SNV::BankStreamReader reader;
        if (!reader.Open(e, &source, 4096, {}, &error))
        {
            if (error.empty())
                std::abort();
            continue;
        }
        // A second or so from the start, then seeks about.
        const uint32_t frames[] = {0, 1024, 2048, 4096, 8192, 16384, e.frames / 2, e.loopStart, 100, e.frames - 1, 0};
        for (uint32_t frame : frames)
        {
            if (!reader.Prepare(frame, 1024))
            {
                if (!reader.Failed() || reader.Error()[0] == '\0' || reader.Prepare(0, 16))
                    std::abort();
                break;
            }
            if (frame < e.frames &&
                (reader.WindowStart() != frame || reader.WindowCount() < std::min<uint32_t>(1024, e.frames - frame) ||
                 reader.WindowCount() > reader.Capacity()))
                std::abort();
        }
    }
    return 0;
}
