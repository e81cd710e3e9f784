/*
 * Turns pixels from a callback into a finished video file, beside two ready-made sources for it: a
 * test picture and a sine tone. veEncoder_WriteVideo wraps the work in a temporary file, while
 * veEncoder_Encode sets up muxer, encoders and scaler, writes the header, loops over the frames
 * and ends with the trailer. Picture and sound both pass through Drain, which moves frames into a
 * codec and packets into the container. One veOutput holds the FFmpeg objects, so an early return
 * at any step releases what exists so far.
 */
#include "VE_Encoder.h"
#include "TL_OutputFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

void veTestPattern(int32_t frame, int32_t x, int32_t y, const veVideoSpec& spec, uint8_t* rgb)
{
    if (y < spec.height / 2)
    {
        // The grey fits a byte, since veTestPattern_FrameGrey stays within 20 to 212 for frame
        // numbers from 0 up.
        const uint8_t grey = uint8_t(veTestPattern_FrameGrey(frame));
        rgb[0] = rgb[1] = rgb[2] = grey;
    }
    else if (x < spec.width / 2)
    {
        rgb[0] = 220, rgb[1] = 30, rgb[2] = 30;
    }
    else
    {
        rgb[0] = 30, rgb[1] = 30, rgb[2] = 220;
    }
}

float veTone(const veVideoSpec& spec, double seconds)
{
    // The factor 0.5 keeps the peak at half of full scale.
    return 0.5f * float(std::sin(2.0 * 3.14159265358979 * double(spec.toneHz) * seconds));
}

int32_t veTestPattern_FrameGrey(int32_t frame)
{
    // The grey climbs by 24 a frame and repeats after nine: frame 0 gives 20, frame 8 gives 212,
    // frame 9 gives 20 again.
    return 20 + (frame * 24) % 216;
}

namespace
{
// Owns every FFmpeg object of one encode. Members start null and are filled in as setup proceeds,
// so destruction works from any stage.
struct veOutput
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    AVCodecContext* audio = nullptr;
    AVFrame* audioFrame = nullptr;
    ~veOutput()
    {
        av_frame_free(&audioFrame);
        avcodec_free_context(&audio);
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        // The context must be tested before its pb is read. The file is closed first because
        // freeing the context does not close it.
        if (format != nullptr)
        {
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

std::string Describe(const char* what, int result)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(result, text, sizeof(text));
    return std::string(what) + ": " + text;
}

// Sends one frame (null: the end) and writes every packet that comes out.
int Drain(veOutput& out, AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
{
    int result = avcodec_send_frame(codec, frame);
    // One frame may yield no packet or several, so packets are pulled until the codec wants more
    // input (EAGAIN) or is fully flushed (EOF). Both count as success.
    while (result >= 0)
    {
        result = avcodec_receive_packet(codec, out.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        // Codec and stream may count time in different units. With a stream base of 1/1000, frame
        // 3 at 25 frames a second goes from 3 to 120.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        result = av_interleaved_write_frame(out.format, out.packet);
    }
    return result;
}

bool veEncoder_Encode(const char* path, const veVideoSpec& spec, vePixelFunction pixels, std::string* error);
}  // namespace

bool veEncoder_WriteVideo(const char* path, const veVideoSpec& spec, vePixelFunction pixels, std::string* error)
{
    // The encoder writes a temporary file beside the video, renamed into place once it is whole.
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    tlOutputSet output;
    std::string temporary;
    // The order matters: each step runs only if the one before succeeded, so a failed encode is
    // never committed. The encode's veOutput is destroyed on its return, which closes the
    // temporary file before Commit.
    return output.Open(path, &temporary, why) && veEncoder_Encode(temporary.c_str(), spec, pixels, &why) &&
           output.Commit(why);
}

namespace
{
bool veEncoder_Encode(const char* path, const veVideoSpec& spec, vePixelFunction pixels, std::string* error)
{
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    veOutput out;
    // The container is named outright, so the extension of the path does not decide it.
    int result = avformat_alloc_output_context2(&out.format, nullptr, "asf", path);
    // The comma expression stores the message, then returns false; the later failures use the same
    // form.
    if (result < 0)
        return why = Describe("container", result), false;
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.codec);
    if (encoder == nullptr)
        return why = std::string("no encoder ") + spec.codec, false;
    AVStream* stream = avformat_new_stream(out.format, nullptr);
    out.codec = avcodec_alloc_context3(encoder);
    if (stream == nullptr || out.codec == nullptr)
        return why = "out of memory", false;
    out.codec->width = spec.width;
    out.codec->height = spec.height;
    // One tick is one frame, which lets the frame number serve as its timestamp below.
    out.codec->time_base = AVRational{1, spec.framesPerSecond};
    out.codec->framerate = AVRational{spec.framesPerSecond, 1};
    out.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // Planar 4:2:0 is preferred; an encoder that lists formats without it gets the first one it
    // lists.
    if (encoder->pix_fmts != nullptr)
    {
        bool planar420 = false;
        for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
            planar420 = planar420 || *format == AV_PIX_FMT_YUV420P;
        if (!planar420)
            out.codec->pix_fmt = encoder->pix_fmts[0];
    }
    out.codec->gop_size = 12;
    // Asks for constant quality instead of a bit rate; FF_QP2LAMBDA scales the quantizer 2 to the
    // units of global_quality.
    out.codec->flags |= AV_CODEC_FLAG_QSCALE;
    out.codec->global_quality = FF_QP2LAMBDA * 2;
    // Has to be set before the encoder opens, as that is when it produces its header data.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(out.codec, encoder, nullptr);
    if (result < 0)
        return why = Describe("encoder", result), false;
    // Copied after opening so that the stream also receives the encoder's header data.
    avcodec_parameters_from_context(stream->codecpar, out.codec);
    stream->time_base = out.codec->time_base;
    AVStream* sound = nullptr;
    if (spec.audioRate > 0)
    {
        const AVCodec* audioEncoder = avcodec_find_encoder_by_name("wmav2");
        if (audioEncoder == nullptr)
            return why = "no encoder wmav2", false;
        sound = avformat_new_stream(out.format, nullptr);
        out.audio = avcodec_alloc_context3(audioEncoder);
        if (sound == nullptr || out.audio == nullptr)
            return why = "out of memory", false;
        out.audio->sample_rate = spec.audioRate;
        // Planar floats: each channel has its own buffer, which writeSound relies on.
        out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        av_channel_layout_default(&out.audio->ch_layout, 2);
        out.audio->bit_rate = 128000;
        out.audio->time_base = AVRational{1, spec.audioRate};
        if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
            out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        result = avcodec_open2(out.audio, audioEncoder, nullptr);
        if (result < 0)
            return why = Describe("sound encoder", result), false;
        avcodec_parameters_from_context(sound->codecpar, out.audio);
        sound->time_base = out.audio->time_base;
    }
    result = avio_open(&out.format->pb, path, AVIO_FLAG_WRITE);
    if (result < 0)
        return why = Describe(path, result), false;
    // All streams must be set up by now. The muxer may change their time bases here, hence the
    // rescaling in Drain.
    result = avformat_write_header(out.format, nullptr);
    if (result < 0)
        return why = Describe("header", result), false;

    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (out.frame == nullptr || out.packet == nullptr)
        return why = "out of memory", false;
    out.frame->format = out.codec->pix_fmt;
    out.frame->width = spec.width;
    out.frame->height = spec.height;
    if (av_frame_get_buffer(out.frame, 0) < 0)
        return why = "out of memory", false;
    out.scaler = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height,
                                out.codec->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (out.scaler == nullptr)
        return why = "no colour conversion", false;
    // Three bytes a pixel with no padding between rows, matching sourceStride below.
    std::vector<uint8_t> rgb(size_t(spec.width) * size_t(spec.height) * 3);
    // The sound runs as long as the frames: blocks of the encoder's size, each written once the
    // video has reached its time.
    int64_t soundLength = spec.audioRate > 0 ? int64_t(spec.frames) * spec.audioRate / spec.framesPerSecond : 0;
    // Kept apart because soundLength is raised at the end, while the tone must still stop here.
    const int64_t toneLength = soundLength;
    int64_t soundDone = 0;
    // Writes whole blocks until soundDone reaches the given sample or the end. At 44100 Hz, 25
    // frames a second and blocks of 2048, frame 0 asks for 1764 samples and gets 2048; frame 1
    // asks for 3528 and brings the total to 4096.
    auto writeSound = [&](int64_t until) -> int {
        while (sound != nullptr && soundDone < std::min(until, soundLength))
        {
            if (out.audioFrame == nullptr)
            {
                out.audioFrame = av_frame_alloc();
                if (out.audioFrame == nullptr)
                    return AVERROR(ENOMEM);
                out.audioFrame->format = out.audio->sample_fmt;
                // A frame size of 0 means the encoder sets no fixed block length, so 1024 is used.
                out.audioFrame->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
                av_channel_layout_copy(&out.audioFrame->ch_layout, &out.audio->ch_layout);
                out.audioFrame->sample_rate = out.audio->sample_rate;
                if (av_frame_get_buffer(out.audioFrame, 0) < 0)
                    return AVERROR(ENOMEM);
            }
            // The encoder may still hold a reference to the previous block's buffer, and this
            // gives the frame its own before it is overwritten.
            av_frame_make_writable(out.audioFrame);
            float* left = reinterpret_cast<float*>(out.audioFrame->data[0]);
            float* right = reinterpret_cast<float*>(out.audioFrame->data[1]);
            for (int32_t i = 0; i < out.audioFrame->nb_samples; ++i)
            {
                const int64_t at = soundDone + i;
                // Samples past the tone's end are zero, which fills up the last block.
                left[i] = at < toneLength ? veTone(spec, double(at) / spec.audioRate) : 0.0f;
                right[i] = 0.5f * left[i];
            }
            out.audioFrame->pts = soundDone;
            soundDone += out.audioFrame->nb_samples;
            const int written = Drain(out, out.audio, sound, out.audioFrame);
            if (written < 0)
                return written;
        }
        return 0;
    };
    for (int32_t f = 0; f < spec.frames; ++f)
    {
        // Sound is written up to the end of this frame, hence f + 1, before the picture is
        // encoded, keeping the two streams close together.
        result = writeSound(int64_t(f + 1) * spec.audioRate / spec.framesPerSecond);
        if (result < 0)
            return why = Describe("sound encoding", result), false;
        for (int32_t y = 0; y < spec.height; ++y)
            for (int32_t x = 0; x < spec.width; ++x)
                pixels(f, x, y, spec, &rgb[(size_t(y) * size_t(spec.width) + size_t(x)) * 3]);
        av_frame_make_writable(out.frame);
        const uint8_t* source[1] = {rgb.data()};
        const int sourceStride[1] = {3 * spec.width};
        sws_scale(out.scaler, source, sourceStride, 0, spec.height, out.frame->data, out.frame->linesize);
        out.frame->pts = f;
        result = Drain(out, out.codec, stream, out.frame);
        if (result < 0)
            return why = Describe("encoding", result), false;
    }
    // One block of silence past the end: the sound codec's decoder gives back one block less than
    // it was given.
    soundLength = soundDone + 1;
    // The limit lies one sample past what is done, so the loop runs exactly once more. Without a
    // sound stream it does not run.
    result = writeSound(soundLength);
    if (result < 0)
        return why = Describe("sound encoding", result), false;
    // A null frame makes the codec release the packets it held back. Both codecs must be emptied
    // before the trailer is written.
    result = Drain(out, out.codec, stream, nullptr);
    if (result >= 0 && sound != nullptr)
        result = Drain(out, out.audio, sound, nullptr);
    if (result < 0)
        return why = Describe("encoding", result), false;
    result = av_write_trailer(out.format);
    if (result < 0)
        return why = Describe("trailer", result), false;
    return true;
}
}  // namespace
