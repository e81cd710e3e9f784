// Streams in the mixer: bank files read through their own file callbacks and decoded as they play.
#include "Sound/SNV_Mixer.h"

#include <functional>

#include "SNV_TestSupport.h"
#include "Sound/SNV_Bank.h"
#include "Sound/SNV_BankLayout.h"

namespace snvTest
{
namespace
{
// A bank file served by the stream's own callbacks: from memory, or made up as it is read.
struct StreamFileRig
{
    std::vector<uint8_t> bytes;
    std::function<uint8_t(uint64_t)> madeUp;   // the byte at a position past `bytes`
    // The length reported on open and used to bound reads. It may exceed bytes.size(), and then
    // madeUp has to be set, since it supplies the positions past bytes.
    uint64_t size = 0;
    uint64_t position = 0;
    size_t failFrom = size_t(-1);
    uint32_t opens = 0, closes = 0, reads = 0, seeks = 0;
    uint64_t bytesRead = 0;
};
// The open callback gets only a name, so it finds the current rig here; the other callbacks get it
// back as the handle. One rig is current at a time, and while this is null each open fails with
// FileNotFound.
StreamFileRig* s_streamFile = nullptr;

Result StreamFileOpen(const char* name, uint32_t* size, void** handle, void** user)
{
    if (s_streamFile == nullptr || std::strcmp(name, "music") != 0)
        return Result::FileNotFound;
    ++s_streamFile->opens;
    *size = uint32_t(s_streamFile->size);
    *handle = s_streamFile;
    *user = nullptr;
    return Result::Ok;
}

Result StreamFileClose(void* handle, void*)
{
    ++static_cast<StreamFileRig*>(handle)->closes;
    return Result::Ok;
}

Result StreamFileRead(void* handle, void* buffer, uint32_t size, uint32_t* read, void*)
{
    auto* f = static_cast<StreamFileRig*>(handle);
    ++f->reads;
    // A seek past the end still stores its position, so the inner min keeps the subtraction from
    // wrapping round; such a read yields 0 bytes.
    uint32_t count = uint32_t(std::min<uint64_t>(size, f->size - std::min(f->position, f->size)));
    // Cuts the read at failFrom. With failFrom 1000, a read of 400 from 900 gives 100 bytes, and
    // the next one gives 0.
    if (f->position + count > f->failFrom)
        count = uint32_t(f->failFrom > f->position ? f->failFrom - f->position : 0);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i, ++f->position)
        out[i] = f->position < f->bytes.size() ? f->bytes[f->position] : f->madeUp(f->position);
    f->bytesRead += count;
    *read = count;
    // A short read reports FileEof but still hands over the bytes it got, counted in *read.
    return count == size ? Result::Ok : Result::FileEof;
}

Result StreamFileSeek(void* handle, uint32_t position, void*)
{
    auto* f = static_cast<StreamFileRig*>(handle);
    ++f->seeks;
    f->position = position;
    return position <= f->size ? Result::Ok : Result::FileCouldNotSeek;
}

// Writes a one-sound bank whose pitch steps each quarter second through 300, 350, 400, 450 and 500
// Hz and then starts over, with a phase shift of one radian between channels. A wrong position or
// swapped channels therefore changes the samples. Loop and sync points are counted in frames. The
// rate must be at least 4, because the step length is rate / 4.
std::vector<uint8_t> MusicBank(SNV::BankFormat format, uint32_t channels, uint32_t rate, double seconds,
                               uint32_t loopStart = 0, uint32_t loopEnd = 0,
                               std::vector<SNV::BankSyncPoint> syncs = {})
{
    SNV::BankWriterEntry entry;
    entry.name = "music";
    entry.format = format;
    entry.channels = channels;
    entry.rate = rate;
    const size_t frames = size_t(seconds * rate);
    entry.interleaved.resize(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (uint32_t c = 0; c < channels; ++c)
            entry.interleaved[f * channels + c] = int16_t(std::lround(
                9000.0 * std::sin(2.0 * k_pi * (300.0 + 50.0 * double((f / (rate / 4)) % 5)) * double(f) / rate + c)));
    entry.loopStart = loopStart;
    entry.loopEnd = loopEnd;
    entry.syncPoints = std::move(syncs);
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_TRUE(SNV::WriteBank({entry}, &image, &error)) << error;
    return image;
}

class StreamRig
{
public:
    explicit StreamRig(std::vector<uint8_t> bytes) { UseFile(std::move(bytes)); }
    ~StreamRig() { s_streamFile = nullptr; }

    // Starts from a fresh StreamFileRig, so the counters, position and failFrom go back to their
    // defaults; a test sets failFrom, size or madeUp after this. The global points into this
    // object, which therefore has to stay where it is.
    void UseFile(std::vector<uint8_t> bytes)
    {
        file = StreamFileRig();
        file.bytes = std::move(bytes);
        file.size = file.bytes.size();
        s_streamFile = &file;
    }

    // The bank as a stream through the callbacks (its first sub-sound).
    Sound* Stream(Sound** parent, uint32_t window = 9600)
    {
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.decodeBufferSize = window;
        info.suggestedSoundType = SoundType_Bank;
        info.fileUserOpen = StreamFileOpen;
        info.fileUserClose = StreamFileClose;
        info.fileUserRead = StreamFileRead;
        info.fileUserSeek = StreamFileSeek;
        EXPECT_EQ(rig.system->createSound("music", Mode_2D | Mode_CreateStream | Mode_LoopNormal, &info, parent),
                  Result::Ok);
        Sound* sub = nullptr;
        // A failed createSound is recorded by the check above, and a caller that started with a
        // null parent then gets null. The caller releases the parent, not the sub-sound, and that
        // closes the file.
        if (*parent != nullptr)
            (*parent)->getSubSound(0, &sub);
        return sub;
    }

    // The same bank held whole in the block.
    Sound* Sample(Sound** parent)
    {
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.length = uint32_t(file.bytes.size());
        info.suggestedSoundType = SoundType_Bank;
        EXPECT_EQ(rig.system->createSound(reinterpret_cast<const char*>(file.bytes.data()),
                                          Mode_2D | Mode_OpenMemory | Mode_LoopNormal, &info, parent),
                  Result::Ok);
        Sound* sub = nullptr;
        (*parent)->getSubSound(0, &sub);
        return sub;
    }

    MixerRig rig;
    // Declared after rig and so destroyed before it. The close callback writes to this object, so
    // a stream has to be released while the rig still stands.
    StreamFileRig file;
};

int32_t CurrentBytes()
{
    int32_t current = 0;
    Memory_GetStats(&current, nullptr);
    return current;
}
}  // namespace

TEST(MixerStreams, PlayTheSameSamplesAsTheWholeSoundLoopsAndSyncPointsIncluded)
{
    const SNV::BankFormat formats[] = {SNV::BankFormat::Pcm16, SNV::BankFormat::Vorbis};
    for (SNV::BankFormat format : formats)
    {
        SCOPED_TRACE(format == SNV::BankFormat::Pcm16 ? "pcm16" : "vorbis");
        // 3 s at the mixer's rate, a loop from 1 s to 2.5 s and a sync point inside it.
        StreamRig s(MusicBank(format, 2, k_rate, 3.0, k_rate, k_rate * 5 / 2, {{"bar", k_rate * 2}}));
        struct Run
        {
            std::vector<float> out;
            std::vector<size_t> syncs;
        };
        // Renders one sound for 7 s and notes when its sync points come. The callback is a plain
        // function pointer and cannot capture, so the list and the frame count reach it through
        // static locals, which are set anew on each call because they outlive it.
        auto play = [&](Sound* sound) {
            Run run;
            static std::vector<size_t>* syncs = nullptr;
            static size_t rendered = 0;
            syncs = &run.syncs;
            rendered = 0;
            struct Sync
            {
                static Result Callback(Channel*, ChannelCallbackType type, void*, void*)
                {
                    if (type == ChannelCallbackType::SyncPoint && syncs != nullptr)
                        syncs->push_back(rendered);
                    return Result::Ok;
                }
            };
            Channel* channel = s.rig.Play(sound, true);
            channel->setLoopCount(2);
            channel->setCallback(Sync::Callback);
            channel->setPaused(false);
            // A sync point is noted at the frame count last reported by the render, so it is only
            // as fine as the render's steps; both runs share that grid.
            run.out = s.rig.Render(size_t(k_rate) * 7, [](size_t done) { rendered = done; });
            // The list leaves this scope with run, so a later callback must find null instead of a
            // stale pointer.
            syncs = nullptr;
            return run;
        };
        Sound* streamParent = nullptr;
        Sound* stream = s.Stream(&streamParent);
        ASSERT_NE(stream, nullptr);
        const Run streamed = play(stream);
        Sound* sampleParent = nullptr;
        // The 7 s render outlasts the 6 s sound, so the stream has ended by now and does not mix
        // into this run.
        const Run whole = play(s.Sample(&sampleParent));
        ASSERT_EQ(streamed.out.size(), whole.out.size());
        double largest = 0.0;
        for (size_t i = 0; i < whole.out.size(); ++i)
            largest = std::max(largest, double(std::fabs(streamed.out[i] - whole.out[i])));
        // PCM to the bit; Vorbis within one step of 16 bits (two decoders round their own way).
        EXPECT_LE(largest, format == SNV::BankFormat::Pcm16 ? 0.0 : 1.5 / 32768.0);
        EXPECT_EQ(streamed.syncs, whole.syncs);
        EXPECT_EQ(streamed.syncs.size(), 3u);   // once a pass: the first and both loops
        // Played out: 1 s + 1.5 s x 3 + 0.5 s = 6 s, then silence.
        EXPECT_GT(Rms(ChannelOf(streamed.out, 0, k_rate * 5, k_rate * 6 - 1024)), 0.05);
        EXPECT_EQ(Rms(ChannelOf(streamed.out, 0, k_rate * 6 + 1024)), 0.0);
        if (format == SNV::BankFormat::Vorbis)
        {
            EXPECT_TRUE(WriteWav("mixer_stream_loops.wav", streamed.out));
        }
        // The file was read in pieces through the stream's callbacks, and closed with it.
        EXPECT_EQ(s.file.opens, 1u);
        EXPECT_GT(s.file.reads, 8u);
        // Playing out does not close the file: it stays open until the parent is released.
        EXPECT_EQ(s.file.closes, 0u);
        ASSERT_EQ(streamParent->release(), Result::Ok);
        EXPECT_EQ(s.file.closes, 1u);
        sampleParent->release();
    }
}

TEST(MixerStreams, AStreamCostsTheSameMemoryForAMinuteOrAnHour)
{
    // Vorbis: a minute against ten, and what the ten minutes cost held whole.
    int32_t streaming[2] = {};
    const double minutes[2] = {1.0, 10.0};
    int32_t whole = 0;
    for (int i = 0; i < 2; ++i)
    {
        StreamRig s(MusicBank(SNV::BankFormat::Vorbis, 1, 8000, 60.0 * minutes[i]));
        // Taken once the rig stands, so the difference is the cost of the stream alone.
        const int32_t before = CurrentBytes();
        Sound* parent = nullptr;
        Channel* channel = s.rig.Play(s.Stream(&parent));
        s.rig.Render(k_rate);
        streaming[i] = CurrentBytes() - before;
        // A second in, little of the file has been read.
        EXPECT_LT(s.file.bytesRead, s.file.size / 8);
        // Near the end, it still plays.
        ASSERT_EQ(channel->setPosition(uint32_t(60000.0 * minutes[i]) - 2000, TimeUnit::Ms), Result::Ok);
        EXPECT_GT(Rms(ChannelOf(s.rig.Render(k_rate), 0, 0, k_rate)), 0.05);
        EXPECT_EQ(CurrentBytes() - before, streaming[i]);
        parent->release();
        if (i == 1)
        {
            const int32_t start = CurrentBytes();
            Sound* sampleParent = nullptr;
            s.Sample(&sampleParent);
            whole = CurrentBytes() - start;
            sampleParent->release();
        }
    }
    EXPECT_EQ(streaming[0], streaming[1]);
    EXPECT_GT(whole, 10 * streaming[1]);

    // An hour of 48 kHz stereo PCM (691 MB, made up as it is read) against a minute of it.
    int32_t pcm[2] = {};
    const uint32_t frames[2] = {60 * 48000, 3600 * 48000};
    for (int i = 0; i < 2; ++i)
    {
        // A hundredth of a second serves as a template, whose header is then rewritten to claim
        // the full length.
        std::vector<uint8_t> header = MusicBank(SNV::BankFormat::Pcm16, 2, 48000, 0.01);
        namespace L = SNV::BankLayout;
        const uint32_t record = L::Read32(&header[L::kEntryOffset]);
        const uint32_t dataOffset = L::Read32(&header[record + L::kEntryDataOffset]);
        // The three lengths have to agree. A frame is 4 bytes, two channels of 16 bits, so the
        // hour has 172,800,000 frames and 691,200,000 bytes of data, which still fits in 32 bits.
        L::Write32(&header[record + L::kEntryFrames], frames[i]);
        L::Write32(&header[record + L::kEntryDataSize], frames[i] * 4);
        L::Write32(&header[L::kImageSize], dataOffset + frames[i] * 4);
        // Drops the real samples, so madeUp supplies the data from its first byte.
        header.resize(dataOffset);
        StreamRig s(header);
        s.file.size = uint64_t(dataOffset) + uint64_t(frames[i]) * 4;
        // Low byte 0x00 and high byte 0x20 make 0x2000 = 8192, and 8192 / 32768 = 0.25. The offset
        // is subtracted so that the byte order holds wherever the data starts.
        s.file.madeUp = [dataOffset](uint64_t at) {
            // A constant 0.25 on both sides.
            return (at - dataOffset) % 2 == 0 ? uint8_t(0x00) : uint8_t(0x20);
        };
        const int32_t before = CurrentBytes();
        Sound* parent = nullptr;
        Channel* channel = s.rig.Play(s.Stream(&parent));
        ASSERT_EQ(channel->setPosition(frames[i] - 4 * 48000, TimeUnit::Pcm), Result::Ok);
        const std::vector<float> out = s.rig.Render(48000);
        EXPECT_FLOAT_EQ(out[2 * 1000], 0.25f);
        pcm[i] = CurrentBytes() - before;
        parent->release();
    }
    EXPECT_EQ(pcm[0], pcm[1]);
}

TEST(MixerStreams, DamagedOrMissingDataEndsTheStreamCleanly)
{
    // Not a bank, or no such file: createSound refuses it, and nothing is left in the block.
    {
        StreamRig s(std::vector<uint8_t>(4096, 0x55));
        const int32_t before = CurrentBytes();
        Sound* parent = reinterpret_cast<Sound*>(uintptr_t(1));
        CreateSoundExInfo info = {};
        info.cbSize = sizeof(info);
        info.fileUserOpen = StreamFileOpen;
        info.fileUserClose = StreamFileClose;
        info.fileUserRead = StreamFileRead;
        info.fileUserSeek = StreamFileSeek;
        EXPECT_EQ(s.rig.system->createSound("music", Mode_CreateStream, &info, &parent), Result::Format);
        // The open callback's own result comes through. It is returned before opens is counted, so
        // the balance checked below is about the first file, which was opened and must be closed
        // again after the refusal.
        EXPECT_EQ(s.rig.system->createSound("other", Mode_CreateStream, &info, &parent), Result::FileNotFound);
        EXPECT_EQ(CurrentBytes(), before);
        EXPECT_EQ(s.file.opens, s.file.closes);
    }
    // Data that breaks off half way: what came before plays, then the channel ends (its end
    // callback runs) and the sound says its data failed.
    std::vector<uint8_t> bank = MusicBank(SNV::BankFormat::Vorbis, 2, k_rate, 4.0);
    StreamRig s(bank);
    // Set after the rig is built, since UseFile would reset it. The bank is copied into the rig,
    // not moved, because its size is needed here.
    s.file.failFrom = bank.size() / 2;
    Sound* parent = nullptr;
    Sound* sound = s.Stream(&parent);
    ASSERT_NE(sound, nullptr);
    static int32_t ends = 0;
    ends = 0;
    struct End
    {
        static Result Callback(Channel*, ChannelCallbackType type, void*, void*)
        {
            ends += type == ChannelCallbackType::End ? 1 : 0;
            return Result::Ok;
        }
    };
    Channel* channel = s.rig.Play(sound, true);
    channel->setCallback(End::Callback);
    channel->setPaused(false);
    const std::vector<float> out = s.rig.Render(size_t(k_rate) * 4);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(Rms(ChannelOf(out, 0, 0, k_rate / 2)), 0.05);
    // Half of the bytes is roughly 2 s of the 4, but Vorbis does not spread its bytes evenly over
    // time, so silence is checked only from 3 s on.
    EXPECT_EQ(Rms(ChannelOf(out, 0, size_t(k_rate) * 3)), 0.0);
    OpenState state = OpenState::Ready;
    ASSERT_EQ(sound->getOpenState(&state), Result::Ok);
    EXPECT_EQ(state, OpenState::Error);
    // Played again, it ends at once.
    Channel* again = nullptr;
    EXPECT_EQ(s.rig.system->playSound(ChannelFree, sound, false, &again), Result::Ok);
    s.rig.Render(2048);
    // No callback was set for this second play, so the count stays at the one end of the first.
    EXPECT_EQ(ends, 1);
    parent->release();
}
}  // namespace snvTest
