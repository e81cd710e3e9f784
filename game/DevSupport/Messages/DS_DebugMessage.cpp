/*
 * Keeps a short list of distinct report lines and drives the alpha with which they fade in, stay
 * and fade out. The report functions format a text, prefix its channel and pass it to the current
 * dsDebugMessage instance; AddMessage stores it and starts or renews the display, and Update moves
 * the state on by the frame time. The constructor also installs a hook that brings in reports from
 * lower layers.
 */
#include "DevSupport/Messages/DS_DebugMessage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "systemsproxy/Utilities/UTL_ErrorReport.h"

namespace
{
constexpr size_t kTextSize = 1024;

dsDebugCallRecorder s_dsCallRecorder = nullptr;
void* s_dsCallRecorderUser = nullptr;

// Alpha from a fraction of the fade: truncated; 255 and above (and negatives left by a
// timer that overshot) give full opacity.
int32_t FadeAlpha(float fraction)
{
    const int32_t alpha = int32_t(fraction * 255.0f);
    return (alpha >= 255 || alpha < 0) ? 255 : alpha;
}

void ReportText(const char* channel, const char* message)
{
    dsDebugMessage* messages = dsDebugMessage::GetInstance();
    if (messages == nullptr)
        return;
    char line[kTextSize];
    std::snprintf(line, sizeof(line), "<%s> %s\n", channel, message);
    messages->AddMessage(crString(line));
}

// Reports from the layers below the game arrive printed already.
void ReportFromBelow(const char* channel, const char* text)
{
    // The text goes through %s so that a percent sign in it is not read as a format.
    dsReportError(channel, "%s", text);
}
}  // namespace

void dsDebug_SetCallRecorder(dsDebugCallRecorder recorder, void* user)
{
    s_dsCallRecorder = recorder;
    s_dsCallRecorderUser = user;
}

dsDebugCallRecorder dsDebug_GetCallRecorder() { return s_dsCallRecorder; }

void dsDebug_RecordCall(const char* call)
{
    if (s_dsCallRecorder != nullptr)
        s_dsCallRecorder(call, s_dsCallRecorderUser);
}

dsDebugMessage::dsDebugMessage() : m_timer(0.0f), m_alpha(0), m_state(dsDebugMessageState_Hidden)
{
    dsDebug_RecordCall("dsDebugMessage::dsDebugMessage");
    m_messages.reserve(kMaxLines);
    utlErrorReport_SetHook(ReportFromBelow);
}

dsDebugMessage::~dsDebugMessage()
{
    dsDebug_RecordCall("dsDebugMessage::~dsDebugMessage");
    // The hook is cleared only if it is still ours, so one installed later by other code survives.
    if (utlErrorReport_GetHook() == ReportFromBelow)
        utlErrorReport_SetHook(nullptr);
}

void dsDebugMessage::AddMessage(const crString& text)
{
    // A text still in the list is not logged again and does not renew the timer. Fading out leaves
    // the list filled, so only Clear or eviction as the oldest line ends that.
    if (std::find(m_messages.begin(), m_messages.end(), text) != m_messages.end())
        return;
    crLog_Info("%s", text.c_str());
    if (m_messages.size() >= kMaxLines)
        m_messages.erase(m_messages.begin());
    m_messages.push_back(text);
    if (m_state == dsDebugMessageState_Hidden)
    {
        m_state = dsDebugMessageState_FadingIn;
        m_alpha = 0;
        m_timer = kFadeSeconds;
    }
    else
    {
        m_state = dsDebugMessageState_Showing;
        m_alpha = 255;
        m_timer = kShowSeconds;
    }
}

void dsDebugMessage::Update(float dt)
{
    dsDebug_RecordCall("dsDebugMessage::Update");
    switch (m_state)
    {
    case dsDebugMessageState_Hidden:
        break;
    case dsDebugMessageState_FadingIn:
        m_timer -= dt;
        // The timer counts down, so the elapsed time is kFadeSeconds - m_timer; a quarter of the
        // way in gives 63.75, cut to 63.
        m_alpha = std::min(int32_t((kFadeSeconds - m_timer) / kFadeSeconds * 255.0f), 255);
        if (m_timer <= 0.0f)
        {
            m_alpha = 255;
            m_state = dsDebugMessageState_Showing;
            m_timer = kShowSeconds;
        }
        break;
    case dsDebugMessageState_Showing:
        m_timer -= dt;
        if (m_timer < 0.0f)
        {
            m_state = dsDebugMessageState_FadingOut;
            m_timer = kFadeSeconds;
        }
        break;
    case dsDebugMessageState_FadingOut:
        m_timer -= dt;
        m_alpha = FadeAlpha(m_timer / kFadeSeconds);
        // An overshot timer can come out of FadeAlpha as 255; setting 0 in the same update
        // prevents a flash at the end.
        if (m_timer <= 0.0f)
        {
            m_alpha = 0;
            m_state = dsDebugMessageState_Hidden;
            m_timer = 0.0f;
        }
        break;
    }
}

void dsDebugMessage::Clear()
{
    dsDebug_RecordCall("dsDebugMessage::Clear");
    m_messages.clear();
}

void dsReportError(const char* channel, const char* format, ...)
{
    if (enEnvironment_IsRetail())
        return;
    va_list arguments;
    va_start(arguments, format);
    const crString message = crString::PrintfV(format, arguments);
    va_end(arguments);
    ReportText(channel, message.c_str());
}

void dsReportErrorBuffered(const char* channel, const char* format, ...)
{
    if (enEnvironment_IsRetail())
        return;
    // The fixed buffer cuts the message at 1023 characters, and ReportText may cut it again once
    // the channel prefix is added.
    char message[kTextSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    ReportText(channel, message);
}
