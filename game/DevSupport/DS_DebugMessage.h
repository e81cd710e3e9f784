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

    // Lists the line unless it is listed already (then nothing is logged and the display
    // time is not extended).
    void AddMessage(const crString& text);

    const std::vector<crString>& GetMessages() const { return m_messages; }
    float GetTimer() const { return m_timer; }
    int32_t GetAlpha() const { return m_alpha; }
    dsDebugMessageState GetState() const { return m_state; }

private:
    std::vector<crString> m_messages;  // oldest first
    float m_timer;
    int32_t m_alpha;
    dsDebugMessageState m_state;
};

// Reports a recoverable problem on the channel (free text such as "script" or "ai").
// Nothing in retail runs; dropped silently while no dsDebugMessage exists.
void dsReportError(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The same, printing into a fixed buffer first (longer output is cut).
void dsReportErrorBuffered(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
