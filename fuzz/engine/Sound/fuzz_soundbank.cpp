// Reads each input as a sound bank: a bank the reader accepts has every name, point and data
// block inside the image, and each entry decodes (or stops with a decoder error) without reading
// outside it; a refused bank always says why. Damaged Vorbis data is refused by its Ogg page
// checksums before it reaches the Vorbis decoder.

#include "Sound/SNV_Bank.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader must not rely on the bytes after the image: give it an exact copy.
    std::vector<uint8_t> image(data, data + size);
    SNV::Bank bank;
    std::string error;
    if (!bank.Open(image.data(), image.size(), &error))
    {
        if (error.empty() || bank.Count() != 0)
            std::abort();
        return 0;
    }
    for (size_t i = 0; i < bank.Count(); ++i)
    {
        const SNV::BankEntry& e = bank.Entry(i);
        if (e.dataOffset + e.dataSize > bank.ImageSize() || bank.ImageSize() > size || e.channels == 0 ||
            e.channels > SNV::kBankMaxChannels || e.frames == 0 || e.name.empty() || bank.Find(e.name) != int(i))
            std::abort();
        if ((e.loopStart != 0 || e.loopEnd != 0) && (e.loopStart > e.loopEnd || e.loopEnd >= e.frames))
            std::abort();
        for (const SNV::BankSyncPoint& sync : e.syncPoints)
            if (sync.frame >= e.frames || sync.name.empty())
                std::abort();

        SNV::BankDecoder decoder;
        if (!decoder.Open(bank, i, &error))
        {
            if (error.empty())
                std::abort();
            continue;
        }
        // Decode at most a second or so of each entry, then seek about and read again.
        std::vector<int16_t> buffer(size_t(1024) * e.channels);
        uint32_t total = 0;
        while (total < 65536)
        {
            const uint32_t got = decoder.Read(buffer.data(), 1024);
            if (got == 0)
                break;
            if (got > 1024)
                std::abort();
            total += got;
        }
        if (decoder.Failed() && decoder.Error().empty())
            std::abort();
        for (uint32_t frame : {e.frames / 2, e.loopStart, 0u, e.frames})
            if (decoder.Seek(frame))
            {
                if (decoder.Position() != frame)
                    std::abort();
                if (decoder.Read(buffer.data(), 1024) > std::min<uint32_t>(1024, e.frames - frame))
                    std::abort();
            }
    }
    return 0;
}
