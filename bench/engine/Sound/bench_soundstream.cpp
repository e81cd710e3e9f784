// Streamed playback against whole-file playback of the same Vorbis bank (stereo, 22.05 kHz, one
// and five minutes of music-like tones): a stream reads and decodes its file through its own file
// callbacks as it plays, a whole-file sound is decoded into the mixer's block when it is made.
// One iteration mixes one second of 48 kHz output from the one sound (looped). "block_bytes" is
// what the sound holds of the mixer's block while it plays: the ratio of the rows of one length
// is the memory streaming saves; the time ratio is what decoding while playing costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Sound/SNV_Bank.h"
#include "Sound/SNV_Mixer.h"

namespace
{
using namespace SNV::Mixer;

constexpr int32_t k_streamBenchRate = 48000;
constexpr uint32_t k_streamBenchSource = 22050;

const std::vector<uint8_t>& StreamBenchBank(int32_t seconds)
{
    static std::map<int32_t, std::vector<uint8_t>> banks;
    std::vector<uint8_t>& bank = banks[seconds];
    if (!bank.empty())
        return bank;
    SNV::BankWriterEntry entry;
    entry.name = "music";
    entry.format = SNV::BankFormat::Vorbis;
    entry.channels = 2;
    entry.rate = k_streamBenchSource;
    const size_t frames = size_t(seconds) * k_streamBenchSource;
    entry.interleaved.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f)
    {
        const double t = double(f) / k_streamBenchSource;
        const double base = 220.0 * (1.0 + 0.125 * double((f / (k_streamBenchSource / 2)) % 8));
        for (size_t c = 0; c < 2; ++c)
            entry.interleaved[2 * f + c] =
                int16_t(7000.0 * std::sin(6.2831853 * base * (1.0 + 0.01 * double(c)) * t) + 2500.0 * std::sin(6.2831853 * base * 1.5 * t));
    }
    std::string error;
    SNV::WriteBank({entry}, &bank, &error);
    return bank;
}

// The stream's file: the bank in memory.
struct StreamBenchFile
{
    const std::vector<uint8_t>* bytes = nullptr;
    uint32_t position = 0;
};
StreamBenchFile s_streamBenchFile;

Result StreamBenchOpen(const char*, uint32_t* size, void** handle, void** user)
{
    *size = uint32_t(s_streamBenchFile.bytes->size());
    *handle = &s_streamBenchFile;
    *user = nullptr;
    s_streamBenchFile.position = 0;
    return Result::Ok;
}

Result StreamBenchClose(void*, void*)
{
    return Result::Ok;
}

Result StreamBenchRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    auto* f = static_cast<StreamBenchFile*>(handle);
    const uint32_t count = std::min<uint32_t>(size, uint32_t(f->bytes->size()) - std::min<uint32_t>(f->position, uint32_t(f->bytes->size())));
    std::memcpy(buffer, f->bytes->data() + f->position, count);
    f->position += count;
    *read = count;
    return count == size ? Result::Ok : Result::FileEof;
}

Result StreamBenchSeek(void* handle, uint32_t position, void*)
{
    static_cast<StreamBenchFile*>(handle)->position = position;
    return Result::Ok;
}

void StreamBenchSecond(benchmark::State& state, bool streamed)
{
    const std::vector<uint8_t>& bank = StreamBenchBank(int32_t(state.range(0)));
    s_streamBenchFile.bytes = &bank;
    std::vector<uint8_t> block(64u << 20);
    Memory_Initialize(block.data(), uint32_t(block.size()), 0);
    System* system = nullptr;
    System_Create(&system);
    system->setOutput(OutputType::Offline);
    if (system->init(16, Init_Normal, nullptr) != Result::Ok)
    {
        state.SkipWithError("mixer init failed");
        return;
    }
    int32_t before = 0;
    Memory_GetStats(&before, nullptr);
    CreateSoundExInfo info = {};
    info.cbSize = sizeof(info);
    info.suggestedSoundType = SoundType_Bank;
    info.decodeBufferSize = 14400;
    Sound* parent = nullptr;
    Result made;
    if (streamed)
    {
        info.fileUserOpen = StreamBenchOpen;
        info.fileUserClose = StreamBenchClose;
        info.fileUserRead = StreamBenchRead;
        info.fileUserSeek = StreamBenchSeek;
        made = system->createSound("music", Mode_2D | Mode_CreateStream | Mode_LoopNormal, &info, &parent);
    }
    else
    {
        info.length = uint32_t(bank.size());
        made = system->createSound(reinterpret_cast<const char*>(bank.data()), Mode_2D | Mode_OpenMemory | Mode_LoopNormal,
                                   &info, &parent);
    }
    Sound* sound = nullptr;
    if (made != Result::Ok || parent->getSubSound(0, &sound) != Result::Ok)
    {
        state.SkipWithError("the sound was not made");
        return;
    }
    Channel* channel = nullptr;
    system->playSound(ChannelFree, sound, false, &channel);
    channel->setLoopCount(-1);
    std::vector<float> out(size_t(k_streamBenchRate) * 2);
    system->renderOffline(out.data(), k_streamBenchRate);
    system->update();
    int32_t playing = 0;
    Memory_GetStats(&playing, nullptr);
    for (auto _ : state)
    {
        system->renderOffline(out.data(), k_streamBenchRate);
        system->update();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["block_bytes"] = double(playing - before);
    state.counters["file_bytes"] = double(bank.size());
    state.counters["audio_seconds"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    system->release();
    Memory_Initialize(nullptr, 0, 0);
}

void BM_StreamedSecond(benchmark::State& state)
{
    StreamBenchSecond(state, true);
}

void BM_WholeFileSecond(benchmark::State& state)
{
    StreamBenchSecond(state, false);
}
}  // namespace

BENCHMARK(BM_StreamedSecond)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFileSecond)->Arg(60)->Arg(300)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
