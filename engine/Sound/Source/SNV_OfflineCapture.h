#pragma once
// The mixer's offline output captured to a WAV file (16-bit PCM, stereo, 48 kHz): the caller
// advances it by the seconds of each frame, and it mixes exactly the frames that bring the file
// to that time (silence while no offline mixer runs). Main thread only.

#include <cstdint>

namespace SNV
{
class OfflineCapture
{
public:
    static constexpr uint32_t Rate = 48000;

    // Opens the file and writes a header to be completed by End; false when it cannot be made.
    static bool Begin(const char* path);
    // Mixes and writes the frames up to the capture's time plus seconds.
    static void Advance(double seconds);
    // Completes the header and closes the file; false when nothing was open or a write failed.
    static bool End();
    static bool IsActive();
    static uint64_t GetFrames();

    // Float stereo samples to 16-bit PCM (clamped to -1 .. 1, rounded).
    static int16_t ToPcm16(float sample);
};
}  // namespace SNV
