/*
 * Plays video files as textures: each opened video has a thread that decodes through FFmpeg, while
 * the main thread collects the results in Update. Two pixel buffers circulate as pair numbers: the
 * free queue gives the thread one to fill, the filled queue brings it back when due, and Update
 * uploads it and returns the previous one. Sound goes from the thread through a locked vector into
 * a looping buffer the mixer reads. At the stream's end the thread waits for a restart or a quit;
 * destruction asks for the quit and abandons a thread that answers too late.
 */
#include "StandardGame/Video/VDP_Video.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "FileIO/FI_File.h"
#include "PM_Draw.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Texture.h"
#include "PM_UnitSquare.h"
#include "SY_EventQueue.h"
#include "Sound/SNV_Mixer.h"
#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"

namespace
{
// Enough for the fullest queue: the filled queue can hold both pairs, one end and one quit answer,
// which makes 4. A second end cannot join them, since the thread decodes again only after Update
// has taken the first.
constexpr int32_t kQueueDepth = 4;
constexpr int32_t kIoBufferSize = 32768;

// Event kinds of the three queues (word 2; word 3 is the pair).
constexpr uint32_t kEventFrame = 0;    // a pair: free to fill, or filled
constexpr uint32_t kEventQuit = 1;     // a quit request, or its acknowledgement
constexpr uint32_t kEventRestart = 2;  // restart from the beginning (quit queue)
constexpr uint32_t kEventEnd = 3;      // the stream ended (filled queue)
constexpr uint32_t kEventBroken = 4;   // the stream stopped on unreadable data (filled queue)

// Atomic, like the counters below, because decode threads and the main thread share these values
// without a lock.
std::atomic<uint32_t> s_quitTimeout{5000};
std::once_flag s_logOnce;

// FFmpeg's own errors go to the log as information: the failures the game reports are ours.
void LogFromFFmpeg(void* context, int level, const char* format, va_list args)
{
    // FFmpeg's levels grow as messages get less serious, so this keeps errors and worse and drops
    // warnings.
    if (level > AV_LOG_ERROR)
        return;
    char line[512];
    // A local prefix flag gives each message its full prefix and leaves no state to share: decode
    // threads may log at the same moment.
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof(line), &prefix);
    crLog_Info("FFmpeg: %s", line);
}
std::atomic<int32_t> s_abandoned{0};
std::atomic<uint32_t> s_framePause{0};
std::atomic<int32_t> s_threads{0};
// Plain, not atomic: the mixer and its generation are used from the main thread only. The decode
// thread just fills the sound queue.
SNV::Mixer::System* s_mixer = nullptr;
// Counts the mixer's changes: a video's sound made on an earlier mixer went with it.
uint32_t s_mixerGeneration = 0;

constexpr int32_t kSoundRate = vdpVideo_SoundRate;
constexpr int32_t kSoundRingFrames = kSoundRate;           // one second of stereo in the mixer's loop
// At 48 kHz this is 96000 frames, two seconds of sound.
constexpr size_t kSoundQueueLimit = size_t(2 * kSoundRate); // frames waiting for the main thread

syQueueEvent MakeEvent(uint32_t kind, uint32_t pair)
{
    syQueueEvent event;
    // Clears the whole event first, so that words a sender does not set read as 0; word 4 is set
    // only for filled frames.
    std::memset(static_cast<void*>(&event), 0, sizeof(event));
    event.SetWord(2, kind);
    event.SetWord(3, pair);
    return event;
}

// The part the decode thread works on: the file, FFmpeg's state, the two pixel buffers and the three
// queues. Shared with the thread, so that a thread that is abandoned still finds it.
struct vdpDecoder
{
    // FFmpeg's I/O context holds a pointer to this member, so the decoder must not move while it
    // is open; make_shared gives it a fixed place. As a member it is also destroyed after the
    // destructor's body, when no FFmpeg state can read from it any more.
    fiFile file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int32_t stream = -1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    // The pair number in an event is the index here. Whoever took the number from a queue last
    // owns the buffer, which is why the pixels need no lock.
    uint8_t* pixels[2] = {nullptr, nullptr};
    // The sound track (none: -1): decoded and resampled to 48 kHz stereo 16-bit on the thread and
    // queued, under the lock, for the main thread's mixer feed.
    int32_t soundStream = -1;
    AVCodecContext* soundCodec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* soundFrame = nullptr;
    // Guards soundQueue and soundDecoded. Everything else above is set up before the thread starts
    // and is then the thread's own, or is only read.
    std::mutex soundLock;
    std::vector<int16_t> soundQueue;  // interleaved left, right
    int64_t soundDecoded = 0;         // frames decoded in all (loops included)
    syEventQueue* freeQueue = nullptr;    // "video render in": pairs ready to be filled
    syEventQueue* filledQueue = nullptr;  // "video render out": filled pairs, ends and the quit answer
    syEventQueue* quitQueue = nullptr;    // "video render quit": quit and restart requests

    // Runs on whichever side lets go of its share last: the main thread normally, the decode
    // thread after it was abandoned.
    ~vdpDecoder()
    {
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&soundFrame);
        avcodec_free_context(&soundCodec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        // With a caller's own I/O context this leaves format->pb alone, so io is freed separately
        // below, after its user is gone.
        avformat_close_input(&format);
        if (io != nullptr)
        {
            // Frees the buffer through the context and not through the pointer first passed in, as
            // FFmpeg may have replaced the buffer while probing.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        for (uint8_t*& buffer : pixels)
        {
            delete[] buffer;
            buffer = nullptr;
        }
        for (syEventQueue* queue : {freeQueue, filledQueue, quitQueue})
        {
            if (queue != nullptr)
                syEventQueue_Destroy(queue);
        }
    }
};

int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    fiFile* file = static_cast<fiFile*>(opaque);
    const size_t read = file->Read(buffer, size_t(size));
    // FFmpeg wants AVERROR_EOF at the end of the data and does not take 0 for it.
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t SeekFile(void* opaque, int64_t offset, int whence)
{
    fiFile* file = static_cast<fiFile*>(opaque);
    // AVSEEK_SIZE is a question, not a move: it is answered with the file's length and the
    // position stays where it is.
    if (whence & AVSEEK_SIZE)
        return int64_t(file->GetSize());
    // AVSEEK_FORCE is a flag added to the origin; with it left in, the comparison below would
    // refuse a valid seek.
    whence &= ~AVSEEK_FORCE;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)
        return -1;
    return file->Seek(offset, whence) < 0 ? -1 : file->Tell();
}

// The thread's side. Returns false once quit was asked for (and answered).
class vdpDecodeThread
{
public:
    explicit vdpDecodeThread(std::shared_ptr<vdpDecoder> decoder) : m_decoder(std::move(decoder)) {}

    void Run()
    {
        for (;;)
        {
            const uint32_t ended = DecodeToEnd();
            // QuitAsked has already posted the answer in this case. Posting here as well would
            // answer one request twice.
            if (ended == kEventQuit)
                return;
            Post(m_decoder->filledQueue, ended);
            // Waits for a restart or the quit.
            for (;;)
            {
                syQueueEvent request;
                // Blocks without a time limit. This ends because StopThread pushes a quit before
                // it waits, and Update pushes a restart for a looping video.
                if (syEventQueue_Receive(m_decoder->quitQueue, &request, 1) <= 0)
                    continue;
                if (request.GetWord(2) == kEventQuit)
                {
                    Post(m_decoder->filledQueue, kEventQuit);
                    return;
                }
                if (request.GetWord(2) == kEventRestart)
                    break;
            }
            // Done here and not by the main thread, because the format and codec contexts belong
            // to this thread while it runs.
            Rewind();
        }
    }

private:
    static void Post(syEventQueue* queue, uint32_t kind, uint32_t pair = 0)
    {
        const syQueueEvent event = MakeEvent(kind, pair);
        syEventQueue_PushBack(queue, &event);
    }

    // A pending quit request (answered at once); restarts met meanwhile are dropped.
    bool QuitAsked(uint32_t waitMs)
    {
        syQueueEvent request;
        // Waiting on the quit queue doubles as the thread's sleep, so a quit cuts the wait short
        // instead of being noticed after it.
        const int32_t got = waitMs == 0 ? syEventQueue_TryReceive(m_decoder->quitQueue, &request, 1)
                                        : syEventQueue_ReceiveWithTimeout(m_decoder->quitQueue, &request, 1, waitMs);
        if (got > 0 && request.GetWord(2) == kEventQuit)
        {
            Post(m_decoder->filledQueue, kEventQuit);
            return true;
        }
        return false;
    }

    void Rewind()
    {
        av_seek_frame(m_decoder->format, m_decoder->stream, 0, AVSEEK_FLAG_BACKWARD);
        // After the end of a stream the decoder is in its draining state and takes no more packets
        // until it is flushed.
        avcodec_flush_buffers(m_decoder->codec);
        if (m_decoder->soundCodec != nullptr)
            avcodec_flush_buffers(m_decoder->soundCodec);
        // The next frame starts the clock anew. With the old start, the frame at 0 of a 10 second
        // video would count as 10 seconds late on its second round, and all the others would rush
        // past after it.
        m_clockSet = false;
    }

    // Decodes and hands over every frame; answers kEventEnd, kEventBroken or kEventQuit.
    uint32_t DecodeToEnd()
    {
        vdpDecoder& d = *m_decoder;
        // Set at the end of input. From then on no packets are read and the loop below only
        // fetches the frames the decoder still holds back.
        bool draining = false;
        for (;;)
        {
            if (!draining)
            {
                const int read = av_read_frame(d.format, d.packet);
                if (read < 0)
                {
                    // Some demuxers report another error at the plain end of a file, so the I/O
                    // context is asked as well. Only an error before the end marks the stream as
                    // broken.
                    if (read != AVERROR_EOF && !(d.format->pb != nullptr && avio_feof(d.format->pb)))
                        m_broken = true;
                    draining = true;
                    // An empty packet tells the decoder that no more input follows, so that it
                    // gives out its delayed frames and then AVERROR_EOF.
                    avcodec_send_packet(d.codec, nullptr);
                    // Before the last video frames and so before the end is posted: Update feeds
                    // sound once more when it sees the end, and finds this there.
                    DrainSound();
                }
                else if (d.packet->stream_index == d.soundStream && d.soundStream >= 0)
                {
                    if (avcodec_send_packet(d.soundCodec, d.packet) >= 0)
                        ReceiveSound();
                    av_packet_unref(d.packet);
                    continue;
                }
                else
                {
                    const bool ours = d.packet->stream_index == d.stream;
                    if (ours && avcodec_send_packet(d.codec, d.packet) < 0)
                        m_broken = true;  // a packet that does not decode: skipped
                    av_packet_unref(d.packet);
                    if (!ours)
                        continue;
                }
            }
            // Empties the decoder after each packet, down to EAGAIN, so that it can take the next
            // one. One packet may give no frame or several.
            for (;;)
            {
                const int got = avcodec_receive_frame(d.codec, d.frame);
                if (got == AVERROR(EAGAIN))
                    break;
                if (got < 0)  // drained (or the decoder gave up)
                    return m_broken ? kEventBroken : kEventEnd;
                // The frame is released before the result is acted on, so the way out by a quit
                // lets go of it too.
                const bool quit = !Present();
                av_frame_unref(d.frame);
                if (quit)
                    return kEventQuit;
            }
        }
    }

    // Resamples every decoded block of sound and queues it for the main thread.
    void ReceiveSound()
    {
        vdpDecoder& d = *m_decoder;
        while (avcodec_receive_frame(d.soundCodec, d.soundFrame) >= 0)
        {
            Resample(const_cast<const uint8_t**>(d.soundFrame->extended_data), d.soundFrame->nb_samples);
            av_frame_unref(d.soundFrame);
        }
    }

    // The end of the stream: the decoder's and the resampler's last frames.
    void DrainSound()
    {
        vdpDecoder& d = *m_decoder;
        if (d.soundStream < 0)
            return;
        // The same order as for the picture: end the input, collect what the decoder kept, then
        // what the resampler kept. The flush afterwards makes the codec ready for a restart.
        avcodec_send_packet(d.soundCodec, nullptr);
        ReceiveSound();
        Resample(nullptr, 0);
        avcodec_flush_buffers(d.soundCodec);
    }

    // Converts one block to interleaved 16-bit stereo and queues it. A null input with count 0
    // draws out the samples the resampler still holds.
    void Resample(const uint8_t** in, int count)
    {
        vdpDecoder& d = *m_decoder;
        // An upper bound, used only to size the block; swr_convert then says how many frames were
        // really made, and only these are queued.
        const int most = swr_get_out_samples(d.resampler, count);
        if (most <= 0)
            return;
        m_soundBlock.resize(size_t(most) * 2);
        uint8_t* out[1] = {reinterpret_cast<uint8_t*>(m_soundBlock.data())};
        const int made = swr_convert(d.resampler, out, most, in, count);
        if (made <= 0)
            return;
        // Taken after the conversion, so that the main thread waits for a copy at most and not for
        // the resampler.
        std::lock_guard<std::mutex> hold(d.soundLock);
        // A block goes in whole or not at all. With 95000 frames waiting at 48 kHz, a block of
        // 1000 still fits the limit of 96000 and one of 1024 is dropped.
        if (d.soundQueue.size() / 2 + size_t(made) <= kSoundQueueLimit)  // a main thread that stalls loses sound
            d.soundQueue.insert(d.soundQueue.end(), m_soundBlock.begin(), m_soundBlock.begin() + ptrdiff_t(made) * 2);
        // Counts dropped blocks too, as it tells what was decoded and not what was queued.
        d.soundDecoded += made;
    }

    // Waits for the frame's time, takes a free pair, converts the frame into it and hands it over.
    bool Present()
    {
        vdpDecoder& d = *m_decoder;
        // The pixel buffers and textures have the size found on opening, so a larger frame would
        // not fit. The quit queue is still looked at, or a run of such frames would leave a quit
        // unanswered.
        if (d.frame->width != d.width || d.frame->height != d.height)
            return !QuitAsked(0);  // a frame of another size is dropped
        const AVRational base = d.format->streams[d.stream]->time_base;
        const int64_t stamp = d.frame->best_effort_timestamp;
        const auto now = std::chrono::steady_clock::now();
        // The frame's time in microseconds from its stream units. A frame without a time stamp
        // gets 0 and is due at once.
        const auto at = stamp == AV_NOPTS_VALUE
                            ? std::chrono::microseconds(0)
                            : std::chrono::microseconds(av_rescale_q(stamp, base, AVRational{1, 1000000}));
        if (!m_clockSet)
        {
            // Puts the first frame's due time at now, whatever its stamp. If it is stamped 80 ms,
            // the start lies 80 ms back, and a frame stamped 120 ms is due 40 ms later.
            m_start = now - at;
            m_clockSet = true;
        }
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_start + at -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            // Sleeps in slices of 50 ms at most and works out the rest anew each time: 120 ms are
            // waited as about 50, 50 and 20. Less than a whole millisecond counts as due.
            if (QuitAsked(uint32_t(std::min<int64_t>(left.count(), 50))))
                return false;
        }
        // A free pair, or the quit.
        syQueueEvent pair;
        // Update frees a buffer only when it shows the next one, so a main thread that stalls
        // holds the decoder here. Polling both queues keeps a quit from being missed meanwhile.
        for (;;)
        {
            if (syEventQueue_TryReceive(d.freeQueue, &pair, 1) > 0)
                break;
            if (QuitAsked(1))
                return false;
        }
        const uint32_t index = pair.GetWord(3) & 1;
        // Bottom-up rows: the first row goes last.
        uint8_t* target[4] = {d.pixels[index] + size_t(d.height - 1) * size_t(d.pitch), nullptr, nullptr, nullptr};
        const int strides[4] = {-d.pitch, 0, 0, 0};
        // Keeps the scaler as long as size and format stay the same and makes a new one when the
        // frame's format changes.
        d.scaler = sws_getCachedContext(d.scaler, d.width, d.height, AVPixelFormat(d.frame->format), d.width, d.height,
                                        AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (d.scaler != nullptr)
            sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.height, target, strides);
        syQueueEvent filled = MakeEvent(kEventFrame, index);
        // Word 4 carries the frame's time in whole milliseconds, which Update keeps for
        // GetFrameTime.
        filled.SetWord(4, uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(at).count()));
        syEventQueue_PushBack(d.filledQueue, &filled);
        if (const uint32_t pause = s_framePause.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        return true;
    }

    std::shared_ptr<vdpDecoder> m_decoder;
    std::chrono::steady_clock::time_point m_start;
    bool m_clockSet = false;
    bool m_broken = false;
    // Scratch space for Resample, kept between blocks so that its memory is used again.
    std::vector<int16_t> m_soundBlock;
};

class vdpVideo_FFmpeg : public vdpVideoImplementation
{
public:
    vdpVideo_FFmpeg(const char* name, bool loop) : m_loop(loop)
    {
        std::snprintf(m_name, sizeof(m_name), "%s", name != nullptr ? name : "");
        // FFmpeg has one log callback for the whole process, so the first video sets it and later
        // ones leave it.
        std::call_once(s_logOnce, [] { av_log_set_callback(LogFromFFmpeg); });
        const vdpVideoFailure failure = Open();
        if (failure != vdpVideoFailure_None)
        {
            vdpVideo_LogFailure(failure, m_name);
            m_decoder.reset();
            finished = true;  // nothing will ever play: whoever waits for the end goes on
            return;
        }
        // Counted before the thread exists, so its own decrement cannot come first.
        ++s_threads;
        m_thread = std::thread([decoder = m_decoder]() mutable {
            vdpDecodeThread(decoder).Run();
            // Released before the count goes down: once the count is back at 0, no decode thread
            // holds a share of a decoder.
            decoder.reset();  // an abandoned thread frees what it shared
            --s_threads;
        });
        m_started = true;
    }

    ~vdpVideo_FFmpeg() override
    {
        // The mixer reads m_ring in place, so the channel and the sound must go before the members
        // are destroyed. The textures below can go even with an abandoned thread, which does not
        // use them.
        StopSound();
        if (m_thread.joinable())
            StopThread();
        m_decoder.reset();
        for (pmTexture*& texture : m_textures)
        {
            if (texture != nullptr)
                pmTexture_Destroy(texture);
            texture = nullptr;
        }
    }

    // Takes one event a call, so at most one new frame is shown each time. Called often enough, it
    // also keeps the sound running, as sound is fed even when no frame is due.
    void Update() override
    {
        if (!m_started || m_decoder == nullptr)
            return;
        FeedSound();
        syQueueEvent event;
        if (syEventQueue_TryReceive(m_decoder->filledQueue, &event, 1) <= 0)
            return;
        const uint32_t kind = event.GetWord(2);
        if (kind == kEventEnd || kind == kEventBroken)
        {
            FeedSound();  // the last of it, queued before the end
            if (kind == kEventBroken && !m_brokenLogged)
            {
                vdpVideo_LogFailure(vdpVideoFailure_InvalidFileFormat, m_name);
                m_brokenLogged = true;
                m_loop = false;  // a broken stream is not played again
            }
            // Set and, for a looping video, cleared again within the same call, so the caller does
            // not see such a video finish between two rounds.
            finished = true;
            if (m_loop)
            {
                const syQueueEvent restart = MakeEvent(kEventRestart, 0);
                syEventQueue_PushBack(m_decoder->quitQueue, &restart);
                finished = false;
            }
            return;
        }
        if (kind != kEventFrame)
            return;
        const uint32_t index = event.GetWord(3) & 1;
        Upload(index);
        // The buffer shown goes back only now that its successor is uploaded, so pixelBuffer stays
        // untouched until the next frame. With pair 0 shown and pair 1 arriving, 0 becomes free
        // and 1 is held. The first frame has none to return.
        if (m_current >= 0)
        {
            const syQueueEvent back = MakeEvent(kEventFrame, uint32_t(m_current));
            syEventQueue_PushBack(m_decoder->freeQueue, &back);
        }
        m_current = int32_t(index);
        m_frameTime = int32_t(event.GetWord(4));
        texture = m_textures[index];
        pixelBuffer = m_decoder->pixels[index];
    }

    int32_t Width() const { return m_decoder != nullptr ? m_decoder->width : 0; }
    int32_t Height() const { return m_decoder != nullptr ? m_decoder->height : 0; }
    int32_t Pitch() const { return m_decoder != nullptr ? m_decoder->pitch : 0; }
    bool Started() const { return m_started; }

private:
    // Opens file, container, codec, sound and queues in turn. Failing at any step it just returns:
    // what was made so far hangs on the decoder, whose destructor accepts a half-filled state.
    vdpVideoFailure Open()
    {
        char path[256];
        std::snprintf(path, sizeof(path), "%.251s.wmv", m_name);  // at most 255 characters
        m_decoder = std::make_shared<vdpDecoder>();
        vdpDecoder& d = *m_decoder;
        // Videos lie loose below the data root, never in a WAD, and play while one is open.
        if (!d.file.OpenOutsideWad(path, fiOpen_Existing, fiKind_Read))
            return vdpVideo_FailureOf(vdpVideoOpenStage_File, AVERROR(ENOENT));
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
        d.io = avio_alloc_context(buffer, kIoBufferSize, 0, &d.file, ReadPacket, nullptr, SeekFile);
        if (d.io == nullptr)
        {
            av_free(buffer);
            return vdpVideoFailure_Unspecified;
        }
        const AVInputFormat* container = nullptr;
        // A guess below the retry score (a few random bytes that might be MP3) is no container.
        int result = av_probe_input_buffer2(d.io, &container, path, nullptr, 0, 0);
        // A low score is not an error code, so it is turned into AVERROR_INVALIDDATA and ends as
        // an unknown file type.
        if (result < AVPROBE_SCORE_RETRY || container == nullptr)
            return vdpVideo_FailureOf(vdpVideoOpenStage_Probe, result < 0 ? result : AVERROR_INVALIDDATA);
        d.format = avformat_alloc_context();
        if (d.format == nullptr)
            return vdpVideoFailure_Unspecified;
        d.format->pb = d.io;
        // Marks pb as the caller's, so that closing the format does not close it too.
        d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
        result = avformat_open_input(&d.format, path, container, nullptr);
        if (result < 0)
            return vdpVideo_FailureOf(vdpVideoOpenStage_Container, result);  // the context is freed
        result = avformat_find_stream_info(d.format, nullptr);
        if (result < 0)
            return vdpVideo_FailureOf(vdpVideoOpenStage_Container, result);
        const AVCodec* decoder = nullptr;
        result = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (result < 0)
            return vdpVideo_FailureOf(vdpVideoOpenStage_Stream, result);
        d.stream = result;
        d.codec = avcodec_alloc_context3(decoder);
        if (d.codec == nullptr)
            return vdpVideoFailure_Unspecified;
        result = avcodec_parameters_to_context(d.codec, d.format->streams[d.stream]->codecpar);
        if (result >= 0)
            result = avcodec_open2(d.codec, decoder, nullptr);
        if (result < 0)
            return vdpVideo_FailureOf(vdpVideoOpenStage_Decoder, result);
        d.width = d.codec->width;
        d.height = d.codec->height;
        // Keeps the buffer sizes in bounds: at 8192 pixels of 3 bytes, a row has 24576 bytes of
        // colour and the picture about 201 million.
        if (d.width <= 0 || d.height <= 0 || d.width > 8192 || d.height > 8192)
            return vdpVideoFailure_InvalidFileFormat;
        d.pitch = vdpVideo_RowPitch(d.width);
        OpenSound();
        d.packet = av_packet_alloc();
        d.frame = av_frame_alloc();
        if (d.packet == nullptr || d.frame == nullptr)
            return vdpVideoFailure_Unspecified;

        d.freeQueue = syEventQueue_Create("video render in", kQueueDepth);
        d.filledQueue = syEventQueue_Create("video render out", kQueueDepth);
        d.quitQueue = syEventQueue_Create("video render quit", kQueueDepth);
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_textures[i] = pmTexture_Create2D("video_buffer", uint32_t(d.width), uint32_t(d.height), 0, 1);
            // Zeroed, so rows are black and any padding at their ends is defined before the first
            // frame is converted.
            d.pixels[i] = new uint8_t[size_t(d.pitch) * size_t(d.height)]();
            const syQueueEvent pair = MakeEvent(kEventFrame, i);
            syEventQueue_PushBack(d.freeQueue, &pair);
        }
        return vdpVideoFailure_None;
    }

    // The sound track, if there is one that decodes: a video plays silent otherwise.
    void OpenSound()
    {
        vdpDecoder& d = *m_decoder;
        const AVCodec* decoder = nullptr;
        const int found = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, d.stream, &decoder, 0);
        if (found < 0 || decoder == nullptr)
            return;
        d.soundCodec = avcodec_alloc_context3(decoder);
        d.soundFrame = av_frame_alloc();
        if (d.soundCodec == nullptr || d.soundFrame == nullptr ||
            avcodec_parameters_to_context(d.soundCodec, d.format->streams[found]->codecpar) < 0 ||
            avcodec_open2(d.soundCodec, decoder, nullptr) < 0 || d.soundCodec->sample_rate <= 0)
        {
            crLog_Info("The sound of video '%s' does not decode: it plays silent.\n", m_name);
            // Sets the pointer back to null, which Rewind relies on to tell whether there is a
            // sound decoder to flush.
            avcodec_free_context(&d.soundCodec);
            return;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate, &d.soundCodec->ch_layout,
                                d.soundCodec->sample_fmt, d.soundCodec->sample_rate, 0, nullptr) < 0 ||
            swr_init(d.resampler) < 0)
        {
            swr_free(&d.resampler);
            avcodec_free_context(&d.soundCodec);
            return;
        }
        // Set only when codec and resampler both work, since this number makes the thread decode
        // sound and HasSound answer true. Without a mixer the track is still decoded, and
        // FeedSound throws it away.
        d.soundStream = found;
        if (s_mixer == nullptr)
            return;
        // A looping one-second sound read in place: Update writes ahead of the channel.
        m_ring.assign(size_t(kSoundRingFrames) * 2, 0);
        SNV::Mixer::CreateSoundExInfo info = {};
        info.cbSize = int32_t(sizeof(info));
        // The length is in bytes: at 48 kHz, 48000 frames of two 16-bit samples give 192000.
        info.length = uint32_t(m_ring.size() * sizeof(int16_t));
        info.numChannels = 2;
        info.defaultFrequency = kSoundRate;
        info.format = SNV::Mixer::SoundFormat::Pcm16;
        const uint32_t mode = SNV::Mixer::Mode_OpenMemoryPoint | SNV::Mixer::Mode_OpenRaw | SNV::Mixer::Mode_LoopNormal |
                              SNV::Mixer::Mode_2D | SNV::Mixer::Mode_Software | SNV::Mixer::Mode_CreateSample;
        if (s_mixer->createSound(reinterpret_cast<const char*>(m_ring.data()), mode, &info, &m_sound) !=
            SNV::Mixer::Result::Ok)
            m_sound = nullptr;
        m_soundGeneration = s_mixerGeneration;
    }

    // Moves the sound the thread queued into the mixer's loop, after clearing what the channel played
    // since the last update (so that a late thread leaves silence, not an echo).
    void FeedSound()
    {
        vdpDecoder& d = *m_decoder;
        {
            std::lock_guard<std::mutex> hold(d.soundLock);
            // Exchanges the vectors instead of copying, so the lock is held only briefly. Each way
            // out of this method empties m_pending, so the thread gets back an empty vector with
            // its memory kept.
            m_pending.swap(d.soundQueue);
            d.soundQueue.clear();
        }
        const size_t frames = m_pending.size() / 2;
        // Counted before the mixer is looked at, so the count also grows for a video that plays
        // silent.
        m_soundFed += int64_t(frames);
        ForgetSoundOfAnEarlierMixer();
        // Past this point s_mixer is not null: the sound is of the present generation, and that
        // one had a mixer to make it.
        if (m_sound == nullptr)
            return m_pending.clear();
        // The channel starts with the first sound that arrives, not on opening, so it does not run
        // ahead through an empty loop.
        if (m_channel == nullptr && frames > 0 &&
            s_mixer->playSound(SNV::Mixer::ChannelFree, m_sound, false, &m_channel) != SNV::Mixer::Result::Ok)
            m_channel = nullptr;
        uint32_t played = m_played;
        if (m_channel != nullptr && m_channel->getPosition(&played, SNV::Mixer::TimeUnit::Pcm) != SNV::Mixer::Result::Ok)
            played = m_played;
        // Clears from the last position up to the present one, round the end of the loop. From
        // 47900 to 100 in a loop of 48000 this is 200 frames: 47900 to 47999 and 0 to 99. It comes
        // before the writing, which it could otherwise wipe out.
        for (uint32_t at = m_played; at != played; at = (at + 1) % kSoundRingFrames)
            m_ring[2 * at] = m_ring[2 * at + 1] = 0;
        m_played = played;
        for (size_t i = 0; i < frames; ++i)
        {
            m_ring[2 * m_writeAt] = m_pending[2 * i];
            m_ring[2 * m_writeAt + 1] = m_pending[2 * i + 1];
            m_writeAt = (m_writeAt + 1) % kSoundRingFrames;
        }
        m_pending.clear();
    }

    // The mixer the sound was made on was taken away (it is shut down or going): its sound and
    // channel are its own, not to be touched again; the video plays on silent.
    void ForgetSoundOfAnEarlierMixer()
    {
        // Compares generations and not addresses, as a new mixer may lie where the old one was.
        if (m_sound != nullptr && m_soundGeneration != s_mixerGeneration)
        {
            m_sound = nullptr;
            m_channel = nullptr;
        }
    }

    void StopSound()
    {
        ForgetSoundOfAnEarlierMixer();
        if (m_channel != nullptr)
            m_channel->stop();
        m_channel = nullptr;
        if (m_sound != nullptr)
            m_sound->release();
        m_sound = nullptr;
    }

public:
    int64_t SoundFed() const { return m_soundFed; }
    int32_t FrameTime() const { return m_frameTime; }
    bool HasSound() const { return m_decoder != nullptr && m_decoder->soundStream >= 0; }

private:
    // Texture row y is source row height - 1 - y; each pixel's blue, green and red, then a 0.
    void Upload(uint32_t index)
    {
        pmTexture* target = m_textures[index];
        if (target == nullptr)
            return;
        uint32_t lockedPitch = 0;
        uint8_t* out = static_cast<uint8_t*>(pmTexture_LockPixelBuffer(target, &lockedPitch));
        // The frame still counts as shown: Update goes on to set pixelBuffer and return the older
        // pair, so decoding does not stall.
        if (out == nullptr)
            return;  // a device without pixels
        const vdpDecoder& d = *m_decoder;
        for (int32_t y = 0; y < d.height; ++y)
        {
            // Undoes the bottom-up order: texture row 0 comes from the last stored row, where
            // Present put the top of the picture. Each side steps by its own pitch, as both may
            // have padding.
            const uint8_t* source = d.pixels[index] + size_t(d.height - 1 - y) * size_t(d.pitch);
            uint8_t* row = out + size_t(y) * lockedPitch;
            for (int32_t x = 0; x < d.width; ++x)
            {
                row[4 * x + 0] = source[3 * x + 0];
                row[4 * x + 1] = source[3 * x + 1];
                row[4 * x + 2] = source[3 * x + 2];
                row[4 * x + 3] = 0;
            }
        }
        pmTexture_UnlockPixelBuffer(target);
    }

    // Asks the thread to quit and waits, bounded, for its answer (frames met meanwhile are dropped).
    void StopThread()
    {
        const syQueueEvent quit = MakeEvent(kEventQuit, 0);
        // The thread answers from wherever it waits: for a frame's time, for a free pair or for a
        // restart.
        syEventQueue_PushBack(m_decoder->quitQueue, &quit);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s_quitTimeout.load());
        for (;;)
        {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            syQueueEvent event;
            if (left.count() <= 0 ||
                syEventQueue_ReceiveWithTimeout(m_decoder->filledQueue, &event, 1, uint32_t(left.count())) <= 0)
            {
                // The wait may end early, or less than a millisecond may be left, which counts as
                // 0 above. Only a deadline that has really passed gives the thread up.
                if (std::chrono::steady_clock::now() < deadline)
                    continue;
                crLog_Error("The decode thread of video '%s' did not answer within %u ms: abandoned.\n", m_name,
                            s_quitTimeout.load());
                ++s_abandoned;
                // Needed before the members go, because destroying a std::thread that is still
                // joinable ends the program.
                m_thread.detach();  // it keeps its own share of the decoder
                return;
            }
            // Frames and ends queued before the answer are taken out and dropped here, since
            // nothing will show them.
            if (event.GetWord(2) == kEventQuit)
                break;
        }
        m_thread.join();
    }

    char m_name[256];
    bool m_loop;
    bool m_started = false;
    bool m_brokenLogged = false;
    int32_t m_current = -1;
    pmTexture* m_textures[2] = {nullptr, nullptr};
    std::shared_ptr<vdpDecoder> m_decoder;
    std::thread m_thread;
    // The mixer feed (main thread only).
    std::vector<int16_t> m_ring;
    std::vector<int16_t> m_pending;
    SNV::Mixer::Sound* m_sound = nullptr;
    SNV::Mixer::Channel* m_channel = nullptr;
    uint32_t m_soundGeneration = 0;
    // The channel's position at the last feed; m_writeAt is where the next sound goes. Both count
    // frames and wrap at the ring's length.
    uint32_t m_played = 0;
    uint32_t m_writeAt = 0;
    int64_t m_soundFed = 0;
    // In milliseconds, and -1 until the first frame is shown.
    int32_t m_frameTime = -1;
};

// Indexed by vdpVideoFailure, so the order must follow that enumeration. The empty entry belongs
// to None, which is not logged.
const char* const kFailureCodes[] = {
    "",
    "VFW_E_NOT_FOUND",
    "VFW_E_UNKNOWN_FILE_TYPE",
    "VFW_E_INVALID_FILE_FORMAT",
    "VFW_E_UNSUPPORTED_STREAM",
    "VFW_E_CANNOT_RENDER",
};
}  // namespace

// Some errors mean the same at any stage and are settled first; the rest depend on the stage.
// AVERROR_INVALIDDATA is an unknown file type while probing, an invalid file format in the
// container and unspecified when opening the decoder.
vdpVideoFailure vdpVideo_FailureOf(vdpVideoOpenStage stage, int32_t result)
{
    if (result >= 0)
        return vdpVideoFailure_None;
    if (result == AVERROR(ENOENT))
        return vdpVideoFailure_NotFound;
    if (result == AVERROR_DECODER_NOT_FOUND)
        return vdpVideoFailure_UnsupportedStream;
    if (result == AVERROR_STREAM_NOT_FOUND)
        return vdpVideoFailure_CannotRender;
    if (result == AVERROR(ENOMEM))
        return vdpVideoFailure_Unspecified;
    switch (stage)
    {
    case vdpVideoOpenStage_Probe:
        return result == AVERROR_INVALIDDATA || result == AVERROR_EOF ? vdpVideoFailure_UnknownFileType
                                                                       : vdpVideoFailure_Unspecified;
    case vdpVideoOpenStage_Container:
        return result == AVERROR_INVALIDDATA || result == AVERROR_EOF ? vdpVideoFailure_InvalidFileFormat
                                                                       : vdpVideoFailure_Unspecified;
    case vdpVideoOpenStage_Decoder:
        return result == AVERROR_PATCHWELCOME || result == AVERROR(EINVAL) ? vdpVideoFailure_UnsupportedStream
                                                                            : vdpVideoFailure_Unspecified;
    default:
        return vdpVideoFailure_Unspecified;
    }
}

void vdpVideo_LogFailure(vdpVideoFailure failure, const char* name)
{
    if (failure == vdpVideoFailure_None)
        return;
    // The range check keeps the index inside the table; Unspecified has no code of its own and is
    // logged as an error instead of a warning.
    if (failure > vdpVideoFailure_None && failure < vdpVideoFailure_Unspecified)
        crLog_Warning("'%s' error when trying to load video '%s'.\n", kFailureCodes[failure], name);
    else
        crLog_Error("Unspecified error when trying to load video '%s'.\n", name);
}

// Nothing to prepare or take down here: the log callback is set by the first video, and each video
// owns the rest.
void vdpVideo_Startup(int32_t)
{
}

void vdpVideo_Shutdown()
{
}

void vdpVideo_SetQuitTimeout(uint32_t milliseconds)
{
    // Read when a video's destruction begins to wait. With 0 the deadline has passed at once, so a
    // thread still running is abandoned without a wait for its answer.
    s_quitTimeout = milliseconds;
}

uint32_t vdpVideo_GetQuitTimeout()
{
    return s_quitTimeout;
}

void vdpVideo_SetFramePause(uint32_t milliseconds)
{
    // Holds the decode thread for this long after each frame it hands over, during which it does
    // not look for a quit; 0 means no pause.
    s_framePause = milliseconds;
}

int32_t vdpVideo_GetDecodeThreadCount()
{
    return s_threads;
}

namespace
{
// The sound module's mixer going takes the videos' sound with it when it is theirs.
void vdpVideo_OnMixerReleased(SNV::Mixer::System* mixer)
{
    // A mixer other than the one in use may go without any effect on the videos.
    if (mixer != nullptr && mixer == s_mixer)
        vdpVideo_SetMixer(nullptr);
}
} // namespace

void vdpVideo_SetMixer(SNV::Mixer::System* system)
{
    if (system != nullptr)
        SNV::System::AddMixerReleaseListener(&vdpVideo_OnMixerReleased);
    // Setting the same mixer again keeps the running sounds. Taking it away and setting one later
    // counts twice, so a sound made before is recognised as old even if the address is the same.
    if (system != s_mixer)
        ++s_mixerGeneration;
    s_mixer = system;
}

SNV::Mixer::System* vdpVideo_GetMixer()
{
    return s_mixer;
}

bool vdpVideo::HasSound() const
{
    // The cast holds because the constructor below makes no other kind of implementation; the
    // other getters that cast rest on the same rule.
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->HasSound();
}

int64_t vdpVideo::GetSoundFramesFed() const
{
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->SoundFed();
}

int32_t vdpVideo::GetFrameTime() const
{
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->FrameTime();
}

vdpVideo::vdpVideo(const char* name, bool loop) : m_implementation(new vdpVideo_FFmpeg(name, loop))
{
}

vdpVideo::~vdpVideo()
{
    delete m_implementation;
}

void vdpVideo::Update()
{
    m_implementation->Update();
}

pmTexture* vdpVideo::GetTexture() const
{
    return m_implementation->texture;
}

bool vdpVideo::IsFinished() const
{
    return m_implementation->finished;
}

bool vdpVideo::IsPlaying() const
{
    // Tells that the file opened and its thread was started. It stays true after the stream's end,
    // which IsFinished reports.
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->Started();
}

bool vdpVideo::SetAsDiffuseTexture()
{
    // Null until Update has shown the first frame; the shader's texture is then left as it was.
    if (m_implementation->texture == nullptr)
        return false;
    pmCommonShaderSymbols_SetDiffuseTexture(m_implementation->texture);
    return true;
}

// Draws the present frame over the unit square, or returns false before the first frame without
// touching any state. The states set here are not put back, so whoever draws next must set their
// own.
bool vdpVideo::DrawFullScreen()
{
    pmTexture* frame = m_implementation->texture;
    if (frame == nullptr)
        return false;
    // The most used sampler description, filtering linearly in all three of its filters.
    static const pmSamplerState linear = pmSamplerState_TrilinearWrap;
    for (int32_t sampler = 0; sampler < 8; ++sampler)
        pmSamplerState_Set(&linear, sampler);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmWriteMask_Set(15, 0);
    pmBlendState_Set(&pmBlendState_Opaque, 0xffffffffu);  // the fourth byte of a frame is 0
    pmCommonShaderSymbols_SetDiffuseTexture(frame);
    pmImmediate2D_DrawUnitSquare(0xffffffffu);
    return true;
}

const uint8_t* vdpVideo::GetPixelBuffer() const
{
    return m_implementation->pixelBuffer;
}

int32_t vdpVideo::GetWidth() const
{
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->Width();
}

int32_t vdpVideo::GetHeight() const
{
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->Height();
}

int32_t vdpVideo::GetRowPitch() const
{
    return static_cast<const vdpVideo_FFmpeg*>(m_implementation)->Pitch();
}

int32_t vdpVideo::GetAbandonedThreadCount()
{
    return s_abandoned;
}
