#include "VE_Encoder.h"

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

int32_t veTestPattern_FrameGrey(int32_t frame)
{
    return 20 + (frame * 24) % 216;
}

namespace
{
struct veOutput
{
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    ~veOutput()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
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
int Drain(veOutput& out, AVStream* stream, const AVFrame* frame)
{
    int result = avcodec_send_frame(out.codec, frame);
    while (result >= 0)
    {
        result = avcodec_receive_packet(out.codec, out.packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        av_packet_rescale_ts(out.packet, out.codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        result = av_interleaved_write_frame(out.format, out.packet);
    }
    return result;
}
}  // namespace

bool veEncoder_WriteVideo(const char* path, const veVideoSpec& spec, vePixelFunction pixels, std::string* error)
{
    std::string ignored;
    std::string& why = error != nullptr ? *error : ignored;
    veOutput out;
    int result = avformat_alloc_output_context2(&out.format, nullptr, "asf", path);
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
    out.codec->time_base = AVRational{1, spec.framesPerSecond};
    out.codec->framerate = AVRational{spec.framesPerSecond, 1};
    out.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    if (encoder->pix_fmts != nullptr)
    {
        bool planar420 = false;
        for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format)
            planar420 = planar420 || *format == AV_PIX_FMT_YUV420P;
        if (!planar420)
            out.codec->pix_fmt = encoder->pix_fmts[0];
    }
    out.codec->gop_size = 12;
    out.codec->flags |= AV_CODEC_FLAG_QSCALE;
    out.codec->global_quality = FF_QP2LAMBDA * 2;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    result = avcodec_open2(out.codec, encoder, nullptr);
    if (result < 0)
        return why = Describe("encoder", result), false;
    avcodec_parameters_from_context(stream->codecpar, out.codec);
    stream->time_base = out.codec->time_base;
    result = avio_open(&out.format->pb, path, AVIO_FLAG_WRITE);
    if (result < 0)
        return why = Describe(path, result), false;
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
    std::vector<uint8_t> rgb(size_t(spec.width) * size_t(spec.height) * 3);
    for (int32_t f = 0; f < spec.frames; ++f)
    {
        for (int32_t y = 0; y < spec.height; ++y)
            for (int32_t x = 0; x < spec.width; ++x)
                pixels(f, x, y, spec, &rgb[(size_t(y) * size_t(spec.width) + size_t(x)) * 3]);
        av_frame_make_writable(out.frame);
        const uint8_t* source[1] = {rgb.data()};
        const int sourceStride[1] = {3 * spec.width};
        sws_scale(out.scaler, source, sourceStride, 0, spec.height, out.frame->data, out.frame->linesize);
        out.frame->pts = f;
        result = Drain(out, stream, out.frame);
        if (result < 0)
            return why = Describe("encoding", result), false;
    }
    result = Drain(out, stream, nullptr);
    if (result < 0)
        return why = Describe("encoding", result), false;
    result = av_write_trailer(out.format);
    if (result < 0)
        return why = Describe("trailer", result), false;
    return true;
}
