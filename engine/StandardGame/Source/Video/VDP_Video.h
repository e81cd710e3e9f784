#pragma once
// Full-screen video: a ".wmv" file read through the engine's file system, decoded by FFmpeg on a
// thread of its own into two frame buffers that meet the main thread only through three event
// queues, and shown as a texture. The main thread uploads, draws and destroys.

#include <cstdint>

struct pmTexture;
namespace SNV::Mixer
{
class System;
}

// The rate and layout a video's sound reaches the mixer in: stereo 16-bit.
constexpr int32_t vdpVideo_SoundRate = 48000;

// What a failed open is logged as (the texts name the results of the original platform).
enum vdpVideoFailure : int32_t
{
    vdpVideoFailure_None = 0,
    vdpVideoFailure_NotFound,          // no such file
    vdpVideoFailure_UnknownFileType,   // no container recognised
    vdpVideoFailure_InvalidFileFormat, // a known container with data that does not read
    vdpVideoFailure_UnsupportedStream, // no decoder for the video stream
    vdpVideoFailure_CannotRender,      // no video stream
    vdpVideoFailure_Unspecified,       // anything else
};

// The stage of an open that failed, for the mapping of FFmpeg results to failures.
enum vdpVideoOpenStage : int32_t
{
    vdpVideoOpenStage_File = 0,    // opening the file
    vdpVideoOpenStage_Probe,       // recognising the container
    vdpVideoOpenStage_Container,   // reading the container's header and stream information
    vdpVideoOpenStage_Stream,      // finding the video stream and its decoder
    vdpVideoOpenStage_Decoder,     // opening the decoder
};

vdpVideoFailure vdpVideo_FailureOf(vdpVideoOpenStage stage, int32_t result);
// Logs the failure's message for a video (its name as given, without ".wmv").
void vdpVideo_LogFailure(vdpVideoFailure failure, const char* name);

// Module hooks around a video's life: nothing to do on this platform.
void vdpVideo_Startup(int32_t flag);
void vdpVideo_Shutdown();

// How long deleting a video waits for its decode thread to answer before abandoning it.
void vdpVideo_SetQuitTimeout(uint32_t milliseconds);
uint32_t vdpVideo_GetQuitTimeout();
// A pause of the decode thread after each frame it hands over, deaf to quit requests (tests of the
// bounded wait); 0, the default, for none.
void vdpVideo_SetFramePause(uint32_t milliseconds);
// Decode threads still running, abandoned ones included.
int32_t vdpVideo_GetDecodeThreadCount();
// The mixer that videos opened from now on play their sound through (null: silent, the default).
// Their sound is fed on the main thread, in Update, as the decode thread delivers it with the frames.
// A change of mixer (null before a mixer shuts down) leaves the sound open videos made on the old
// one untouched: they play on silent.
void vdpVideo_SetMixer(SNV::Mixer::System* system);
SNV::Mixer::System* vdpVideo_GetMixer();

class vdpVideoImplementation
{
public:
    virtual void Update() = 0;
    virtual ~vdpVideoImplementation() = default;

    pmTexture* texture = nullptr;            // the newest frame's texture; null before the first
    const uint8_t* pixelBuffer = nullptr;    // its pixels: rows bottom-up, 3 bytes (B, G, R) a pixel
    bool finished = false;
};

class vdpVideo
{
public:
    // Plays "<name>.wmv" from the data root.
    vdpVideo(const char* name, bool loop);
    ~vdpVideo();
    vdpVideo(const vdpVideo&) = delete;
    vdpVideo& operator=(const vdpVideo&) = delete;

    // Once per frame on the main thread: completion, restart of a looping video, the newest frame.
    void Update();
    pmTexture* GetTexture() const;
    // True once the stream ended (never for a looping video), or once a failed open was logged.
    bool IsFinished() const;
    bool IsPlaying() const;
    bool SetAsDiffuseTexture();
    // Draws the frame over the current viewport, upright and unblended; false before the first.
    bool DrawFullScreen();

    // The current frame's pixels as decoded (null before the first) and their layout.
    const uint8_t* GetPixelBuffer() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int32_t GetRowPitch() const;
    // Whether the video has a sound track that decodes.
    bool HasSound() const;
    // Frames of sound (at vdpVideo_SoundRate) handed to the main thread so far, and the time in ms
    // of the frame shown (-1 before the first).
    int64_t GetSoundFramesFed() const;
    int32_t GetFrameTime() const;
    // Whether deleting the video abandoned a decode thread that did not answer (tests).
    static int32_t GetAbandonedThreadCount();

private:
    vdpVideoImplementation* m_implementation;
};

// Bytes per source row of a frame: three bytes a pixel, rounded down to a multiple of four after
// adding three.
inline int32_t vdpVideo_RowPitch(int32_t width)
{
    return (3 * width + 3) & ~3;
}
