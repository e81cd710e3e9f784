#pragma once
// Short on-screen report lines for designers in development builds: the last ten lines,
// faded in and out. Game code reports through dsReportError with a channel word.

#include <cstdint>
#include <vector>

#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

enum dsDebugMessageState : int32_t
{
    dsDebugMessageState_Hidden = 0,
    dsDebugMessageState_FadingIn = 1,
    dsDebugMessageState_Showing = 2,
    dsDebugMessageState_FadingOut = 3,
};

struct pmFont;

class dsDebugMessage : public crSingleton<dsDebugMessage>
{
public:
    static constexpr uint32_t kMaxLines = 10;
    static constexpr float kFadeSeconds = 0.1f;
    static constexpr float kShowSeconds = 4.0f;

    dsDebugMessage();
    ~dsDebugMessage() override;

    virtual void Update(float dt);
    // Removes every listed line; the display state stays as it is.
    virtual void Clear();

    // Draws the listed lines while the display is not hidden, else empties the list; nothing in
    // retail runs or while the debug page overlay is shown. Drawing lives with the developer
    // support floor (DS_DebugMessageRender.cpp), which takes "TNR22" at the first render.
    void Render();
    // One line in the box of its row: (0.0159 W, 0.1 H + row x line height), scale 0.75.
    void DrawMessage(const crString& text, float scale, int32_t row);

    // Lists the line unless it is listed already (then nothing is logged and the display
    // time is not extended).
    void AddMessage(const crString& text);

    const std::vector<crString>& GetMessages() const { return m_messages; }
    float GetTimer() const { return m_timer; }
    int32_t GetAlpha() const { return m_alpha; }
    dsDebugMessageState GetState() const { return m_state; }

private:
    pmFont* m_font = nullptr;
    std::vector<crString> m_messages;  // oldest first
    float m_timer;
    int32_t m_alpha;
    dsDebugMessageState m_state;
};

// Tests and tools: hears the overlay's calls from the game as they are made, by name
// ("dsDebugMessage::Update", "twDebugPageManager::Render", "dsNetworkProfiler::Step", ...), with
// the user value given; null: none.
using dsDebugCallRecorder = void (*)(const char* call, void* user);
void dsDebug_SetCallRecorder(dsDebugCallRecorder recorder, void* user);
dsDebugCallRecorder dsDebug_GetCallRecorder();
// Called by each of those calls.
void dsDebug_RecordCall(const char* call);

// Reports a recoverable problem on the channel (free text such as "script" or "ai").
// Nothing in retail runs; dropped silently while no dsDebugMessage exists.
void dsReportError(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, printing into a fixed buffer first (longer output is cut).
void dsReportErrorBuffered(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
