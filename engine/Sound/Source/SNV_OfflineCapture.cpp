/*
 * Records the game's mix to a 16-bit stereo WAV file, paced by the time callers pass in rather
 * than by a clock. Begin opens the file with a header for zero frames, each Advance appends the
 * samples due, and End rewrites the header with the real length and closes. All of them share one
 * static state, so one capture exists at a time, and nothing here locks it.
 */
#include "Sound/SNV_OfflineCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Sound/SNV_System.h"
#include "Tracing/CR_Log.h"

namespace SNV
{
namespace
{
struct CaptureState
{
    std::FILE* file = nullptr;
    double seconds = 0.0;
    // Frames written so far; End leaves the count in place, so it stays readable until the next
    // Begin.
    uint64_t frames = 0;
    // Sticky: one short write makes End return false, though later pieces are still written.
    bool failed = false;
};
CaptureState s_capture;
// The mix of one piece of an advance and its samples, in static storage: an advance runs inside
// whatever memory pool the frame has pushed (a mission's), and a buffer grown there would outlive it.
constexpr uint32_t kPieceFrames = 8192;
float s_mix[kPieceFrames * 2];
int16_t s_pcm[kPieceFrames * 2];

void PutU32(uint8_t* at, uint32_t value)
{
    for (int32_t i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void PutU16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

// The 44-byte header of a PCM16 stereo file holding the frames.
void MakeHeader(uint8_t* header, uint64_t frames)
{
    // Four bytes per frame, capped so that adding 36 for the RIFF size still fits in 32 bits.
    const uint32_t dataBytes = uint32_t(std::min<uint64_t>(frames * 4u, 0xFFFFFFFFull - 36u));
    std::memcpy(header, "RIFF", 4);
    PutU32(header + 4, 36u + dataBytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutU32(header + 16, 16);
    PutU16(header + 20, 1);   // PCM
    PutU16(header + 22, 2);
    PutU32(header + 24, OfflineCapture::Rate);
    PutU32(header + 28, OfflineCapture::Rate * 4u);
    PutU16(header + 32, 4);
    PutU16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    PutU32(header + 40, dataBytes);
}
}  // namespace

int16_t OfflineCapture::ToPcm16(float sample)
{
    // NaN is tested first because clamp would pass it through and lround has no defined result for
    // it.
    const float clamped = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    // Scaling by 32767 keeps both ends in range: -1 gives -32767, and 0.5 gives 16383.5, rounded
    // to 16384.
    return int16_t(std::lround(clamped * 32767.0f));
}

bool OfflineCapture::Begin(const char* path)
{
    // Finishes a capture still running, so its header is completed before the state is reset.
    End();
    s_capture = CaptureState();
    s_capture.file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (s_capture.file == nullptr)
    {
        crLog_Warning("SNV::OfflineCapture - cannot write \"%s\"\n", path != nullptr ? path : "");
        return false;
    }
    uint8_t header[44];
    MakeHeader(header, 0);
    s_capture.failed = std::fwrite(header, 1, sizeof(header), s_capture.file) != sizeof(header);
    return true;
}

void OfflineCapture::Advance(double seconds)
{
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (s_capture.file == nullptr || !(seconds > 0.0))
        return;
    s_capture.seconds += seconds;
    // Rounding the running total, not each step, stops drift. At 48000 Hz, two steps of 0.00001 s
    // total 0.48 then 0.96 frames, so the first writes nothing and the second one frame.
    const uint64_t target = uint64_t(std::llround(s_capture.seconds * double(Rate)));
    if (target <= s_capture.frames)
        return;
    // At most a minute per call; the remainder stays owed, since the total keeps the full time,
    // and later calls write it.
    const uint32_t frames = uint32_t(std::min<uint64_t>(target - s_capture.frames, Rate * 60u));
    Mixer::System* system = System::GetSystem();
    Mixer::OutputType output = Mixer::OutputType::Sdl;
    const bool offline =
        system != nullptr && system->getOutput(&output) == Mixer::Result::Ok && output == Mixer::OutputType::Offline;
    // A frame's step (1600 frames at 30 a second) is one piece.
    for (uint32_t done = 0; done < frames;)
    {
        const uint32_t piece = std::min(frames - done, kPieceFrames);
        const size_t samples = size_t(piece) * 2;
        std::fill(s_mix, s_mix + samples, 0.0f);
        // Without an offline output, or when rendering fails, silence is written so the file keeps
        // its timing.
        if (offline && system->renderOffline(s_mix, piece) != Mixer::Result::Ok)
            std::fill(s_mix, s_mix + samples, 0.0f);
        for (size_t i = 0; i < samples; ++i)
        {
            const int16_t value = ToPcm16(s_mix[i]);
            // Little-endian samples whatever the host.
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&s_pcm[i]);
            bytes[0] = uint8_t(uint16_t(value));
            bytes[1] = uint8_t(uint16_t(value) >> 8);
        }
        if (std::fwrite(s_pcm, sizeof(int16_t), samples, s_capture.file) != samples)
            s_capture.failed = true;
        done += piece;
    }
    s_capture.frames += frames;
}

bool OfflineCapture::End()
{
    if (s_capture.file == nullptr)
        return false;
    uint8_t header[44];
    MakeHeader(header, s_capture.frames);
    bool ok = !s_capture.failed && std::fseek(s_capture.file, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, sizeof(header), s_capture.file) == sizeof(header);
    // fclose comes first in the expression so the file is closed even after an earlier failure.
    ok = std::fclose(s_capture.file) == 0 && ok;
    s_capture.file = nullptr;
    if (!ok)
        crLog_Warning("SNV::OfflineCapture - the WAV file could not be completed\n");
    return ok;
}

bool OfflineCapture::IsActive()
{
    return s_capture.file != nullptr;
}

uint64_t OfflineCapture::GetFrames()
{
    return s_capture.frames;
}
}  // namespace SNV
