#pragma once
// The overlay's keys on the replay device: a sequence of tokens, one a frame, each the letters of
// the keys held in it ("." none), becomes an input recording that the game's input manager plays.

#include <algorithm>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugPageManager.h"
#include "Input/CTL_Controller.h"
#include "Input/CTL_Recording.h"
#include "Input/TW_InputManager.h"

namespace dsTestReplay
{
// The overlay's signals, one key each: the letter of a sequence token is the key held.
struct tKey
{
    char letter;
    const char* signal;
};
inline const tKey kKeys[] = {
    {'t', "DebugScreenToggle"}, {'u', "Up"},     {'d', "Down"},
    {'l', "Left"},              {'r', "Right"},  {'a', "Activate"},
    {'c', "Cancel"},            {'f', "SlewCamera_FastMove"}, {'s', "SlewCamera_SlowMove"},
};
inline int32_t KeyCode(char letter) { return 4 + (letter - 'a'); }  // "key_a" is 4

inline ctlInputSignals OverlaySignals()
{
    ctlInputSignals signals;
    for (const tKey& key : kKeys)
    {
        ctlInputConfigSignal signal(key.signal, InputConfigSignal_Logical, "ctlSingleInput", 0.0f, false);
        signal.AddSource(crString((std::string("key_") + key.letter).c_str()));
        signals.Append(signal);
    }
    return signals;
}

// A sequence is one token a frame: the letters of the keys held in it ("." none). The recording
// starts at step 1 (step 0 goes to the controller's first poll when it is made).
inline std::string Recording(const std::string& sequence, int32_t* frames)
{
    std::vector<std::string> tokens;
    for (size_t start = 0; start < sequence.size();)
    {
        const size_t end = std::min(sequence.find(' ', start), sequence.size());
        if (end > start)
            tokens.push_back(sequence.substr(start, end - start));
        start = end + 1;
    }
    std::string text = "TarnwingInputRecording 1\n";
    std::string held;
    int32_t step = 1;
    for (const std::string& token : tokens)
    {
        for (char key : held)
            if (token.find(key) == std::string::npos)
                text += std::to_string(step) + " " + std::to_string(KeyCode(key)) + " 0\n";
        for (char key : token)
            if (key != '.' && held.find(key) == std::string::npos)
                text += std::to_string(step) + " " + std::to_string(KeyCode(key)) + " 1\n";
        held = token == "." ? "" : token;
        ++step;
    }
    text += "end " + std::to_string(step + 1) + "\n";
    *frames = step + 1;
    return text;
}

inline const ctlInputRecording* s_recording = nullptr;
inline ctlControllerImplementor* MakeReplay() { return new ctlControllerImplementor_Replay(*s_recording); }


// The input manager on a replay of a sequence; Run steps the input and the overlay once a frame.
class KeyRun
{
public:
    ~KeyRun()
    {
        twInputManager::DestroyInstance();
        ctl_SetImplementorFactory(nullptr);
        s_recording = nullptr;
    }
    bool Start(const std::string& sequence, crString* error)
    {
        const std::string text = Recording(sequence, &m_frames);
        if (!m_recording.Parse(text.data(), text.size(), error))
            return false;
        s_recording = &m_recording;
        ctl_SetImplementorFactory(&MakeReplay);
        m_input = twInputManager::CreateInstance();
        m_input->ApplyInputSignals(OverlaySignals());
        return true;
    }
    // Each frame: the input, then the overlay's update; after is called with the frame index.
    template <typename After> void Run(After after)
    {
        for (int32_t frame = 0; frame < m_frames; ++frame)
        {
            m_input->Update();
            if (twDebugPageManager* manager = twDebugPageManager::GetInstance())
                manager->Update(1.0f / 30.0f);
            after(frame);
        }
    }
    void Run() { Run([](int32_t) {}); }

private:
    ctlInputRecording m_recording;
    int32_t m_frames = 0;
    twInputManager* m_input = nullptr;
};
}  // namespace dsTestReplay
