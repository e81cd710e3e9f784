// Vorbis decoding of a bank entry, in bytes of 16-bit output per second: the bank decoder (stb_vorbis
// over the bank image) against libvorbisfile reading the same Ogg Vorbis bytes from memory, both to
// interleaved 16-bit samples in blocks of 4096 frames. The entry is ten seconds of stereo music-like
// sound at 44.1 kHz, quality 0.4.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Sound/SNV_Bank.h"

#ifdef TW_BENCH_HAVE_VORBISFILE
#include <vorbis/vorbisfile.h>
#endif

namespace
{
// A frame is one sample per channel, so kFrames is 441,000 and a block of 4096 frames holds 8192
// samples, or 16,384 bytes.
constexpr uint32_t kRate = 44100, kChannels = 2, kFrames = kRate * 10, kBlock = 4096;

struct SoundBankData
{
    // Synthesises the tones, encodes them into a one-entry bank in memory and opens that bank.
    // Open runs only if WriteBank succeeded, so ready is true only when both did.
    SoundBankData()
    {
        SNV::BankWriterEntry entry;
        entry.name = "music";
        entry.format = SNV::BankFormat::Vorbis;
        entry.channels = kChannels;
        entry.rate = kRate;
        entry.interleaved.resize(size_t(kFrames) * kChannels);
        uint32_t noise = 1;
        const double notes[] = {261.63, 329.63, 392.0, 523.25};
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            const double t = double(f) / kRate;
            // The note changes every quarter second (11,025 frames) and the four repeat each
            // second: frame 33,075 gives index 3, and frame 44,100 wraps back to 0.
            const double note = notes[(f / (kRate / 4)) % 4];
            // A xorshift step: the state must start non-zero or it would stay zero. The fixed seed
            // gives the encoder the same samples on every run.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const double hiss = (double(noise) / 4294967296.0 - 0.5) * 0.05;
            const double left = 0.3 * std::sin(2 * M_PI * note * t) + 0.2 * std::sin(2 * M_PI * 110.0 * t) + hiss;
            // The higher note and the inverted hiss make the two channels differ.
            const double right =
                0.3 * std::sin(2 * M_PI * note * 1.5 * t) + 0.2 * std::sin(2 * M_PI * 110.0 * t) - hiss;
            // The peak is at most 0.3 + 0.2 + 0.025 = 0.525, about 17,203 after scaling, so the
            // cast to int16_t needs no clamp.
            entry.interleaved[size_t(f) * 2] = int16_t(std::lround(left * 32767));
            entry.interleaved[size_t(f) * 2 + 1] = int16_t(std::lround(right * 32767));
        }
        std::string error;
        ready = SNV::WriteBank({entry}, &image, &error) && bank.Open(image.data(), image.size(), &error);
    }

    std::vector<uint8_t> image;
    SNV::Bank bank;
    bool ready = false;
};

// The data is built on the first call and then shared, so callers fetch it before their timed loop
// to keep synthesis and encoding out of the measurement.
SoundBankData& GetSoundBankData()
{
    static SoundBankData data;
    return data;
}

void BM_VorbisDecode_Tarnwing(benchmark::State& state)
{
    SoundBankData& data = GetSoundBankData();
    if (!data.ready)
    {
        state.SkipWithError("no bank");
        return;
    }
    std::vector<int16_t> buffer(size_t(kBlock) * kChannels);
    int64_t bytes = 0;
    SNV::BankDecoder decoder;
    for (auto _ : state)
    {
        // Opening is inside the loop, so each pass decodes from the start and its set-up cost is
        // timed, as in the libvorbisfile row.
        if (!decoder.Open(data.bank, 0, nullptr))
        {
            state.SkipWithError("decoder refused the entry");
            return;
        }
        while (const uint32_t got = decoder.Read(buffer.data(), kBlock))
            bytes += int64_t(got) * kChannels * 2;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_VorbisDecode_Tarnwing)->Unit(benchmark::kMillisecond);

#ifdef TW_BENCH_HAVE_VORBISFILE
// The Ogg data of the entry as a memory file for libvorbisfile.
struct MemoryFile
{
    // Not owned. Reads and seeks keep at between 0 and size, so size - at cannot wrap.
    const uint8_t* data;
    size_t size, at;
};

// Follows fread: copies what is left at most, and returns whole items, with 0 at the end.
size_t MemoryRead(void* out, size_t size, size_t count, void* source)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    const size_t bytes = std::min(size * count, file->size - file->at);
    std::memcpy(out, file->data + file->at, bytes);
    file->at += bytes;
    return size != 0 ? bytes / size : 0;
}

// Seeking exactly to size is allowed; a target outside the data returns -1 and leaves the position
// unchanged.
int MemorySeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* file = static_cast<MemoryFile*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(file->at) : int64_t(file->size);
    if (base + offset < 0 || base + offset > int64_t(file->size))
        return -1;
    file->at = size_t(base + offset);
    return 0;
}

long MemoryTell(void* source)
{
    return long(static_cast<MemoryFile*>(source)->at);
}

void BM_VorbisDecode_Libvorbisfile(benchmark::State& state)
{
    SoundBankData& data = GetSoundBankData();
    if (!data.ready)
    {
        state.SkipWithError("no bank");
        return;
    }
    const SNV::BankEntry& entry = data.bank.Entry(0);
    // The close callback is null because the memory file holds nothing to release.
    const ov_callbacks callbacks = {MemoryRead, MemorySeek, nullptr, MemoryTell};
    std::vector<char> buffer(size_t(kBlock) * kChannels * 2);
    int64_t bytes = 0;
    for (auto _ : state)
    {
        MemoryFile file = {data.bank.Data(entry), size_t(entry.dataSize), 0};
        OggVorbis_File vorbis;
        if (ov_open_callbacks(&file, &vorbis, nullptr, 0, callbacks) != 0)
        {
            state.SkipWithError("libvorbisfile refused the data");
            return;
        }
        int section = 0;
        // ov_read gives at most one packet per call: fill each block as the bank decoder does.
        while (true)
        {
            size_t filled = 0;
            while (filled < buffer.size())
            {
                // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; the result
                // is a count of bytes, not frames.
                const long got =
                    ov_read(&vorbis, buffer.data() + filled, int(buffer.size() - filled), 0, 2, 1, &section);
                if (got <= 0)
                    break;
                filled += size_t(got);
            }
            // A short last block is still counted; the next round then reads nothing and ends the
            // pass. With 441,000 frames, 107 full blocks leave 2728 frames, or 10,912 bytes.
            if (filled == 0)
                break;
            bytes += int64_t(filled);
        }
        benchmark::DoNotOptimize(buffer.data());
        ov_clear(&vorbis);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_VorbisDecode_Libvorbisfile)->Unit(benchmark::kMillisecond);
#endif
}  // namespace

BENCHMARK_MAIN();
