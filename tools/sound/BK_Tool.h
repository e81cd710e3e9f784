#pragma once
// The bank tool: a text source of synthesised sounds becomes a sound bank image. Each sound is a
// block from "sound <name>" to "end"; '#' starts a comment. Times are in seconds.
//
//   sound engine_loop
//     format vorbis          # pcm16 (default) or vorbis
//     quality 0.4            # Vorbis quality, -0.1 to 1
//     rate 22050             # frames per second (default 48000)
//     channels 1             # default 1; layers pan between the two of a stereo sound
//     duration 1.0
//     gain 0.8               # the mix of all layers (default 1), then clipped to 16 bits
//     loop all               # or "loop <start> <end>": the end is where the loop jumps back
//     loopfade 0.05          # the tail past the loop end is faded into its start: seamless noise
//     sync shot1 0.08        # a named sync point
//     layer saw from=90 to=90 amp=0.5
//     layer noise amp=0.2 cutoff=800 seed=7
//   end
//
// Layer waves: sine, square, saw, triangle, noise. Layer options (key=value):
//   from=, to=     frequency at the start and the end of the layer (Hz; an exponential sweep)
//   amp=           amplitude (default 1)
//   start=, length=  the layer's window (default: the whole sound)
//   adsr=a,d,s,r   envelope within the window: attack, decay, sustain level, release
//   repeat=n,every=t  the window played n times, t seconds apart
//   cutoff=f or cutoff=f1,f2  one-pole low-pass (swept over the window)
//   tremolo=rate,depth  amplitude wobble (depth 0 to 1)
//   pan=p          -1 left to 1 right (stereo sounds)
//   seed=n         the noise generator's seed

#include <cstdint>
#include <string>
#include <vector>

#include "Sound/SNV_Bank.h"

struct bkLayer
{
    std::string wave;
    double from = 440.0, to = 440.0, amp = 1.0;
    double start = 0.0, length = -1.0;  // -1: to the end of the sound
    bool hasEnvelope = false;
    double attack = 0.0, decay = 0.0, sustain = 1.0, release = 0.0;
    uint32_t repeat = 1;
    double every = 0.0;
    double cutoffFrom = 0.0, cutoffTo = 0.0;  // 0: no filter
    double tremoloRate = 0.0, tremoloDepth = 0.0;
    double pan = 0.0;
    uint32_t seed = 1;
};

struct bkSound
{
    std::string name;
    SNV::BankFormat format = SNV::BankFormat::Pcm16;
    float quality = 0.4f;
    uint32_t rate = 48000, channels = 1;
    double duration = 0.0, gain = 1.0;
    bool loop = false, loopAll = false;
    double loopStart = 0.0, loopEnd = 0.0, loopFade = 0.0;
    std::vector<std::pair<std::string, double>> syncs;
    std::vector<bkLayer> layers;
    int line = 0;  // of "sound", for messages
};

// Reads a source; false with a message naming the line.
bool bkTool_Parse(const std::string& text, std::vector<bkSound>* sounds, std::string* error);
// The interleaved samples of one sound.
std::vector<int16_t> bkTool_Render(const bkSound& sound);
// The writer's entry of one sound (samples, loop and sync points in frames); false when a
// point lies outside the sound.
bool bkTool_Entry(const bkSound& sound, SNV::BankWriterEntry* entry, std::string* error);
// A spoken line or any recorded sound: a RIFF WAVE file of 16-bit PCM becomes one sound of the
// given name (the file's rate and channels, Vorbis at quality 0.3 in the bank); false with the
// reason.
bool bkTool_WaveEntry(const std::vector<uint8_t>& wave, const std::string& name, SNV::BankWriterEntry* entry,
                      std::string* error);
// The bank image of a whole source text.
bool bkTool_Build(const std::string& text, std::vector<uint8_t>* image, std::string* error);
// Checks an event project: its format, the module's limits (32 events, playback behaviours 1 to
// 5) and, with a bank folder, that every layer's bank ("<folder>/<file>.w32") holds its
// sub-sound. Notes go to report; false with the reason.
bool bkTool_CheckProject(const std::vector<uint8_t>& text, const std::string& bankFolder, std::string* report,
                         std::string* error);
// "build <source> <output>", "wave <file.wav> <name> <output>", "info <bank>",
// "project <project.xml> <output> [<bank folder>]";
// the process exit code.
int bkTool_Main(int argc, char** argv);
