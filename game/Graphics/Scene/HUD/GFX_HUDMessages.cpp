// The message elements' queue and display cycle, the letterbox bars and the optional-cutscene
// prompt.
#include <algorithm>
#include <cstring>

#include "Database/DB_Folder.h"
#include "Database/DB_ObjectManager.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_HUDElements.h"
#include "Graphics/Scene/HUD/GFX_HUDImages.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "Tracing/CR_Log.h"

namespace
{
// One copy serves every message element, and its members may be null, so each call below tests its
// pointer first.
gfxHUDTeletypeHooks s_teletype;
int32_t s_sampleFailures = 0;

// The properties "Teletype" of "global/sound/Interface", registered in the in-game pool; null
// (with a warning) when missing.
void* gfxMessageBase_FindTeletype()
{
    const dbObjectManager* objects = dbObjectManager::GetInstance();
    const dbFolder* root = objects != nullptr ? objects->GetRootFolder() : nullptr;
    const dbFolder* folder = root != nullptr ? root->FindFolder("global/sound/Interface") : nullptr;
    if (folder == nullptr)
    {
        crLog_Warning("global/sound/Interface not found in database");
        return nullptr;
    }
    // Each missing step ends in null rather than a failure. QueueMessage then warns or stays quiet
    // depending on whether sound is on, and typed messages still type without sound.
    dbNamedObject* properties = folder->FindObjectByPath("Teletype");
    if (properties == nullptr)
    {
        crLog_Warning("Typewriter sound property not found");
        return nullptr;
    }
    if (s_teletype.registerProperties != nullptr)
        s_teletype.registerProperties(properties, true);
    return properties;
}
} // namespace

void gfxHUD_SetTeletypeHooks(const gfxHUDTeletypeHooks& hooks) { s_teletype = hooks; }

// Counts the characters that remain once markup is removed. A backslash and the character after it
// count as nothing, and "\c" also swallows the one character that follows it. For "Hi\cRyou\nGo",
// with the backslashes stored literally, the full count is 7 (Hi, you, Go); stopping at the line
// break gives 5.
uint32_t gfxHUD_CountVisibleCharacters(const char* text, bool stopAtLineBreak)
{
    if (text == nullptr)
        return 0;
    uint32_t count = 0;
    for (size_t i = 0; text[i] != '\0'; ++i)
    {
        // The break is the two characters backslash and n in the text, not a newline byte. The
        // look-ahead at i + 1 stays within the string because text[i] is not the terminator.
        if (stopAtLineBreak && text[i] == '\\' && text[i + 1] == 'n')
            break;
        if (text[i] == '\\')
            continue;
        if (i >= 1 && text[i - 1] == '\\')
            continue;
        if (i >= 2 && text[i - 2] == '\\' && text[i - 1] == 'c')
            continue;
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Message base

gfxMessageBase::gfxMessageBase(const char* name) : gfxHUDElement(name)
{
    m_queue.reserve(kReserved);
    m_font = gfxHUD_FindFont("Calibri");
    const meGameState* state = meGameState::GetInstance();
    // Without a game state, sound counts as enabled here but no properties are looked up, so a
    // typed message then logs the missing-sound warning.
    m_soundEnabled = state == nullptr || state->IsSoundEnabled();
    if (state != nullptr && state->IsSoundEnabled())
        m_teletypeProperties = gfxMessageBase_FindTeletype();
}

gfxMessageBase::~gfxMessageBase()
{
    // The sample goes first because it was created from the properties that are unregistered next.
    // That second call balances the registration made when the constructor found them.
    ReleaseSample();
    if (m_teletypeProperties != nullptr && s_teletype.registerProperties != nullptr)
        s_teletype.registerProperties(m_teletypeProperties, false);
}

void gfxMessageBase::ReleaseSample()
{
    if (m_teletypeSample != nullptr && s_teletype.releaseSample != nullptr)
        s_teletype.releaseSample(m_teletypeSample);
    // Clearing the pointer makes a second release harmless and lets the next typed message create
    // a new sample.
    m_teletypeSample = nullptr;
}

void gfxMessageBase::Reset()
{
    m_state = 0;
    m_queue.clear();
    m_paused = false;
    m_alpha = 0;
    ReleaseSample();
}

// Pausing freezes the whole cycle: Update returns before touching the timer and DrawCurrentMessage
// draws nothing, so the message resumes with its remaining time intact.
void gfxMessageBase::SetPaused(bool paused)
{
    m_paused = paused;
    if (m_teletypeSample != nullptr && s_teletype.setPaused != nullptr)
        s_teletype.setPaused(m_teletypeSample, paused);
}

// Stores a copy of the message at the front of the queue; the message on display is at the back.
// For typed text it also works out the typing speed and makes sure a sound sample exists. Returns
// false, leaving the queue as it was, when kMaxWaiting entries are already held; the message on
// display counts among them.
bool gfxMessageBase::QueueMessage(const gfxHUDMessage& message, bool typed, int32_t delayIndex)
{
    if (m_queue.size() >= kMaxWaiting)
    {
        crLog_Info("Attempted to add message to queue, but queue is full!\n  Message <%s> ignored\n",
                   message.text.c_str());
        return false;
    }
    gfxHUDMessage record = message;
    record.typed = typed ? 1 : 0;
    record.typeTime = 0.0f;
    if (typed)
    {
        if (delayIndex == -1)
            crLog_Fatal("typewriterDelayEnum not defined! you must specify which index in the float array is the "
                        "typewriter delay.");
        // With typeAfterFirstLine set, the first line appears at once and typing covers the rest.
        // "Hi\nThere" gives firstLineChars 2 and charsToType 5.
        record.firstLineChars =
            record.typeAfterFirstLine != 0 ? gfxHUD_CountVisibleCharacters(record.text.c_str(), true) : 0;
        record.charsToType = gfxHUD_CountVisibleCharacters(record.text.c_str(), false) - record.firstLineChars;
        float delay = GetFloat(delayIndex);
        // The configured delay is shortened when the text would not finish within its duration: 80
        // characters in 2 seconds allow 0.025 s each, so a configured 0.05 becomes 0.025. The test
        // for zero characters avoids a division by zero.
        if (record.charsToType > 0)
            delay = std::min(delay, record.duration / float(record.charsToType));
        // The floor of 0.01 s keeps the delay positive, as GetVisibleCharacterLimit divides by it.
        record.charDelay = std::max(delay, 0.01f);
        // A run without sound looks up no properties: nothing is missing then.
        if (m_teletypeProperties == nullptr)
        {
            if (m_soundEnabled)
                crLog_Warning("Couldn't create <Teletype> sound. No valid sound properties available");
        }
        else if (m_teletypeSample == nullptr)
        {
            // The sample is shared by the typed messages that follow; it is kept until Update
            // finds the queue empty, or until Reset or destruction.
            m_teletypeSample =
                s_teletype.createSample != nullptr ? s_teletype.createSample(m_teletypeProperties) : nullptr;
            if (m_teletypeSample == nullptr)
                crLog_WarningRepeated(++s_sampleFailures, "SNV::SoundSystem::CreateSample() must have failed while "
                                                          "trying to create the HUD message typewriter sound");
        }
        else if (s_teletype.applyCategory != nullptr)
            s_teletype.applyCategory(m_teletypeSample);
    }
    // Inserting at the front and taking from the back shows messages in the order they were added.
    // Code that reads the current message relies on it being at the back.
    m_queue.insert(m_queue.begin(), record);
    return true;
}

// The immediate form drops the current entry without touching the state or timer. The other form
// starts the fade-out, and the entry stays queued until Update finishes that fade. A message
// already fading out is left alone, so its fade does not restart.
bool gfxMessageBase::EndCurrentMessage(bool immediately)
{
    if (immediately)
    {
        if (!m_queue.empty())
            m_queue.pop_back();
    }
    else if (m_state == 1 || m_state == 2)
    {
        m_state = 3;
        m_timer = kFadeTime;
    }
    return true;
}

void gfxMessageBase::ClearQueue()
{
    while (!m_queue.empty())
        m_queue.pop_back();
}

// Runs one message at a time through the states 0 idle, 1 fading in, 2 shown and 3 fading out,
// with m_timer counting down the time left in the current one. The message leaves the queue at the
// end of state 3, and the next one starts on a later update from state 0.
void gfxMessageBase::Update(float dt)
{
    if (m_paused)
        return;
    switch (m_state)
    {
    case 0:
        if (!m_queue.empty())
        {
            m_state = 1;
            m_timer = kFadeTime;
            if (m_teletypeSample != nullptr && s_teletype.setPaused != nullptr)
                s_teletype.setPaused(m_teletypeSample, true);
        }
        break;
    case 1:
        m_timer -= dt;
        // Alpha rises as the timer falls: with half of kFadeTime left it is int(127.5) = 127. The
        // cap covers a step that takes the timer below zero.
        m_alpha = std::min(int32_t((kFadeTime - m_timer) / kFadeTime * 255.0f), 255);
        if (m_timer <= 0.0f)
        {
            m_alpha = 255;
            m_state = 2;
            // The duration counts from the end of the fade-in, so the total time on screen is the
            // duration plus both fades. The queue may have been emptied during the fade, hence the
            // fallback to 0.
            m_timer = m_queue.empty() ? 0.0f : m_queue.back().duration;
        }
        break;
    case 2:
        m_timer -= dt;
        if (m_timer < 0.0f)
        {
            m_state = 3;
            m_timer = kFadeTime;
        }
        // Restarts the typing sound whenever it has run out while the message is shown.
        // GetVisibleCharacterLimit stops it again once the text is complete.
        if (m_teletypeSample != nullptr && s_teletype.isPlaying != nullptr && !s_teletype.isPlaying(m_teletypeSample))
        {
            if (s_teletype.applyCategory != nullptr)
                s_teletype.applyCategory(m_teletypeSample);
            if (s_teletype.play != nullptr)
                s_teletype.play(m_teletypeSample);
        }
        break;
    case 3:
        m_timer -= dt;
        m_alpha = std::min(int32_t(m_timer / kFadeTime * 255.0f), 255);
        if (m_timer <= 0.0f)
        {
            m_alpha = 0;
            // ClearQueue or an immediate end may already have removed the entry, and pop_back on
            // an empty vector is undefined.
            if (!m_queue.empty())
                m_queue.pop_back();
            m_state = 0;
            m_timer = 0.0f;
        }
        break;
    default:
        break;
    }
    if (m_state >= 1 && m_state <= 3 && !m_queue.empty())
    {
        // Typing time also runs during both fades, so characters start to appear while the message
        // is still fading in.
        m_queue.back().typeTime += dt;
        if (m_teletypeSample != nullptr && s_teletype.setPaused != nullptr)
            s_teletype.setPaused(m_teletypeSample, false);
    }
    else if (m_queue.empty())
        ReleaseSample();
    if (m_teletypeSample != nullptr && s_teletype.isPlaying != nullptr && s_teletype.isPlaying(m_teletypeSample) &&
        s_teletype.applyCategory != nullptr)
        s_teletype.applyCategory(m_teletypeSample);
}

// Returns -1 for no limit when there is no message or it is untyped. Otherwise it returns the
// first line's characters plus those typed so far: with a delay of 0.25 s, 1 second of typing adds
// 4. It also has a side effect, stopping the typing sound once the last character is out.
int32_t gfxMessageBase::GetVisibleCharacterLimit()
{
    const gfxHUDMessage* message = GetCurrentMessage();
    if (message == nullptr || message->typed == 0)
        return -1;
    const uint32_t shown = message->charDelay > 0.0f ? uint32_t(message->typeTime / message->charDelay) : 0u;
    if (shown >= message->charsToType && m_teletypeSample != nullptr && s_teletype.stop != nullptr)
        s_teletype.stop(m_teletypeSample);
    return int32_t(message->firstLineChars + std::min(shown, message->charsToType));
}

void gfxMessageBase::DrawCurrentMessage(int32_t layoutFlag)
{
    if (m_font == nullptr || m_state == 0 || m_paused || m_queue.empty())
        return;
    // Reading the limit also lets the typing sound stop, so that stop depends on the message being
    // drawn.
    const int32_t limit = GetVisibleCharacterLimit();
    const gfxHUDMessage& message = m_queue.back();
    gfxHUD_DrawTextLevel(m_font, message.text.c_str(), uint32_t(m_alpha), message.x, message.y, message.maxWidth,
                         limit, m_textScale, gfxHUDAlign_Centre, layoutFlag);
    gfxHUD_Apply2DState();
}

bool gfxMessager::AddMessage(const char* text, float duration, float x, float y, float maxWidth)
{
    return QueueText(text, duration, x, y, maxWidth, false, -1);
}

bool gfxMessageBase::QueueText(const char* text, float duration, float x, float y, float maxWidth, bool typed,
                               int32_t delayIndex)
{
    gfxHUDMessage message;
    message.text = crString(text != nullptr ? text : "");
    message.duration = duration;
    message.x = x;
    message.y = y;
    message.maxWidth = maxWidth;
    return QueueMessage(message, typed, delayIndex);
}

// ---------------------------------------------------------------------------
// Training messages

namespace
{
constexpr float kHalfPi = 1.5707964f;
constexpr float kThreeHalvesPi = 4.712389f;
constexpr float kTwoPiTraining = 6.2831855f;

// Unlike the base class's m_soundEnabled, a missing game state counts as sound off here.
bool SoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}
} // namespace

gfxTrainingMessager::~gfxTrainingMessager() { ConnectResume(false); }

// Tells the hook about changes only, so repeated calls with the same value are harmless. Reset and
// the destructor can therefore disconnect without knowing whether a modal message was up.
void gfxTrainingMessager::ConnectResume(bool connect)
{
    if (connect == m_resumeConnected)
        return;
    m_resumeConnected = connect;
    if (gfxHUD_GetHooks().connectTrainingResume != nullptr)
        gfxHUD_GetHooks().connectTrainingResume(connect);
}

bool gfxTrainingMessager::AddMessage(const char* text, bool modal, float duration)
{
    gfxHUDMessage message;
    message.text = crString(text != nullptr ? text : "");
    // Input symbols are replaced once, when the message is queued. Position and width stay unset
    // here because Render works them out from the text on each draw.
    gfxHUD_ReplaceInputSymbols(message.text);
    message.duration = duration;
    message.modal = modal ? 1 : 0;
    message.action = crString("Activate");
    return QueueMessage(message, false, -1);
}

void gfxTrainingMessager::Reset()
{
    // The listener and the held sound are let go before the base class empties the queue. The
    // modal flags are cleared by the next Update, which sees state 0.
    ConnectResume(false);
    if (SoundEnabled() && gfxHUD_GetHooks().holdTrainingSound != nullptr)
        gfxHUD_GetHooks().holdTrainingSound(false);
    gfxMessageBase::Reset();
}

// Only records the request; Update acts on it, so the message is not changed from inside the
// signal. A modal message needs a press of its own action ("Activate") with the pause screen
// closed, and other messages ignore the signal. A request made while nothing is queued is
// discarded when Update sees state 0.
void gfxTrainingMessager::OnResumeSignal(const char* signal, bool pressed, bool pauseScreenOpen)
{
    const gfxHUDMessage* current = GetCurrentMessage();
    if (current == nullptr)
    {
        m_resumeRequested = true;
        return;
    }
    if (current->modal && pressed && signal != nullptr && current->action == crString(signal) && !pauseScreenOpen)
        m_resumeRequested = true;
}

// Looks at the state before the base class advances it. A message that leaves state 0 in one
// update therefore gets its modal setup in the next, and m_seen makes that setup run once per
// message.
void gfxTrainingMessager::Update(float frameTime)
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (GetState() == 0)
    {
        m_modal = false;
        m_resumeRequested = false;
        m_seen = false;
    }
    else if (!m_seen)
    {
        m_seen = true;
        const gfxHUDMessage* current = GetCurrentMessage();
        if (current != nullptr && current->modal)
        {
            m_modal = true;
            // Drops a request left over from before this message, which would otherwise dismiss it
            // on the next update.
            m_resumeRequested = false;
            m_glowPhase = 0.0f;
            if (hooks.flowSignal != nullptr)
                hooks.flowSignal("HUDModalPause");
            if (hooks.connectFlightInput != nullptr)
                hooks.connectFlightInput(false);
            ConnectResume(true);
            if (SoundEnabled() && hooks.holdTrainingSound != nullptr)
                hooks.holdTrainingSound(true);
        }
    }
    else if (m_resumeRequested)
    {
        m_resumeRequested = false;
        // Undoes the modal setup step by step: fade out, resume signal, flight input back,
        // listener off, sound released. m_modal stays set until state 0, so the glow carries on
        // through the fade-out.
        EndCurrentMessage(false);
        if (hooks.flowSignal != nullptr)
            hooks.flowSignal("HUDModalResume");
        if (hooks.connectFlightInput != nullptr)
            hooks.connectFlightInput(true);
        ConnectResume(false);
        if (SoundEnabled() && hooks.holdTrainingSound != nullptr)
            hooks.holdTrainingSound(false);
    }
    // A modal hint stays shown (its duration is never counted) until dismissed.
    if (!(m_modal && GetState() == 2))
        gfxMessageBase::Update(frameTime);
    if (m_modal)
    {
        const float speed = GetFloatCount() > 1 ? GetFloat(1) : 0.0f;
        // The phase moves at double speed in the half of the turn where the sine rises. At a speed
        // of 3.14 the rise takes about 0.5 s and the fall about 1 s.
        const bool fast = m_glowPhase < kHalfPi || m_glowPhase > kThreeHalvesPi;
        m_glowPhase += speed * frameTime * (fast ? 2.0f : 1.0f);
        if (m_glowPhase >= kTwoPiTraining)
            m_glowPhase -= kTwoPiTraining;
    }
}

int32_t gfxTrainingMessager::BoxAlpha(int32_t alpha) const
{
    const float a = float(std::clamp(alpha, 0, 255)) / 255.0f;
    // At full alpha the box is 51 of 255, a fifth opaque, and the fade scales it down. The glow is
    // added unscaled: with an amplitude of 30, a full-alpha box swings between 21 and 81.
    int32_t box = int32_t(a * 51.0f);
    if (m_modal)
        box = int32_t(float(box) + (GetFloatCount() > 2 ? GetFloat(2) : 0.0f) * std::sin(m_glowPhase));
    // A glow above the faded alpha would go below 0: the box is then hidden for that moment.
    return std::clamp(box, 0, 255);
}

// Sizes the box around the text, anchors it at the top right and writes the result into the queued
// message, because DrawCurrentMessage reads its position and width from there. The const_cast
// exists for that write.
void gfxTrainingMessager::Render()
{
    if (GetState() < 1 || GetState() > 3 || IsPaused())
    {
        DrawCurrentMessage(1);
        return;
    }
    gfxHUDMessage* current = const_cast<gfxHUDMessage*>(GetCurrentMessage());
    if (current == nullptr)
        return;
    const float margin = GetFloatCount() > 0 ? GetFloat(0) : 0.0f;
    const float a = float(GetAlpha()) / 255.0f;
    const uint32_t borderAlpha = uint32_t(std::min(int32_t(a * 102.0f), 255));
    const maVector2D measured = gfxHUD_MeasureText(GetFont(), current->text.c_str(), GetTextScale());
    // The width is capped first and the height then measured at that width, so longer text wraps
    // and the box grows downwards to hold it.
    const float textWidth = std::min(measured.x + 2.0f, kMaxTextWidth);
    const float textHeight =
        gfxHUD_GetWrappedTextHeight(current->text.c_str(), textWidth, GetFont(), 1, GetTextScale(), 1);
    const maVector2D box = gfxHUD_VirtualToScreenFraction(
        maVector2D(2.0f * margin + textWidth, 2.0f * margin + textHeight));
    const maVector2D corner = gfxHUD_GetTopRightAnchor(box.x);
    current->boxWidth = box.x;
    current->boxHeight = box.y;
    current->boxX = corner.x;
    current->boxY = corner.y;
    const maVector2D marginFraction = gfxHUD_VirtualToScreenFraction(maVector2D(margin, margin));
    const maVector2D textFraction = gfxHUD_VirtualToScreenFraction(maVector2D(textWidth, 0.0f));
    // The text is drawn centred, so x is the middle of the text area, not its left edge. With the
    // corner at 0.7, a margin of 0.01 and a text width of 0.2, x is 0.81.
    current->x = corner.x + marginFraction.x + textFraction.x * 0.5f;
    current->y = corner.y + marginFraction.y;
    current->maxWidth = textFraction.x;
    // The order matters: fill, then outline, then text on top.
    gfxHUD_DrawImageRect(corner.x, corner.y, box.x, box.y, nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                         uint32_t(BoxAlpha(GetAlpha())), pmIm2DProjectionMode_UnitSquare);
    gfxHUD_DrawRectOutline(false, corner.x, corner.y, box.x, box.y, borderAlpha);
    DrawCurrentMessage(1);
}

// ---------------------------------------------------------------------------
// Voice subtitles

gfxVOMessager::gfxVOMessager(const char* name) : gfxMessager(name)
{
    const crString fontName = GetDefinition() != nullptr && !GetDefinition()->Strings.empty() ? GetString(0) : crString();
    // Replaces the font chosen by the base constructor. If the managed fonts have not started the
    // font is null, and DrawCurrentMessage then draws nothing.
    SetFont(pmFont_AreManagedFontsStarted() ? pmFont_FindManagedFont(fontName.c_str()) : nullptr);
    if (GetFloatCount() > 0)
        SetTextScale(GetFloat(0));
}

// Treats y as the bottom of the subtitle and moves it up by one line height per wrapped line, so
// longer text grows upwards. With y 0.9, a line height of 30 pixels on a 600-pixel screen and two
// lines, the result is 0.9 - 0.1 + 0.002 = 0.802.
float gfxVOMessager::RaisedY(const char* text, float y, float maxWidth) const
{
    pmFont* font = GetFont();
    const float s = GetTextScale();
    // The minimum of 1 keeps the division by height valid when no size has been requested.
    const float width = float(std::max(pmRenderControl_GetRequestedWidth(), 1u));
    const float height = float(std::max(pmRenderControl_GetRequestedHeight(), 1u));
    const maVector2D measured = gfxHUD_MeasureText(font, text, 1.0f);
    const float line = measured.y * s / height;
    const float boxWidth = std::min(measured.x * s + 10.0f, maxWidth * width);
    const int32_t lines = gfxHUD_CountTextLines(text, boxWidth, font, gfxHUDAlign_Centre, s, 1);
    return y - float(lines) * line + 0.002f;
}

bool gfxVOMessager::QueueSubtitle(const char* text, float duration, float x, float y, float maxWidth)
{
    // A new subtitle removes any queued banter first. When the element found is the caller itself,
    // its own queue is emptied, so the new line replaces the earlier ones instead of waiting
    // behind them.
    if (gfxMessageBase* banter = dynamic_cast<gfxMessageBase*>(gfxHUDManager_FindElement("VOBanterSubtitles")))
        banter->ClearQueue();
    gfxHUDMessage message;
    message.text = crString(text != nullptr ? text : "");
    message.duration = duration;
    message.x = x;
    message.y = RaisedY(message.text.c_str(), y, maxWidth);
    message.maxWidth = maxWidth;
    return QueueMessage(message, false, -1);
}

bool gfxVOMessager::AddMessage(const char* text, float duration, float x, float y, float maxWidth)
{
    return QueueSubtitle(text, duration, x, y, maxWidth);
}

bool gfxVOBanterMessager::AddMessage(const char* text, float duration, float x, float y, float maxWidth)
{
    const gfxMessageBase* main = dynamic_cast<const gfxMessageBase*>(gfxHUDManager_FindElement("VOSubtitles"));
    // A main subtitle stays in its queue until its fade-out ends, so banter is refused for that
    // whole time. It is dropped, not postponed.
    if (main != nullptr && !main->GetQueue().empty())
        return false;
    return QueueSubtitle(text, duration, x, y, maxWidth);
}

// ---------------------------------------------------------------------------
// Letterbox

void gfxLetterbox::Reset()
{
    // The order of the floats is fixed: height, slide, fade, time. Missing values give no height,
    // no slide, no fade and no time; a missing colour gives opaque black.
    m_height = GetFloatCount() > 0 ? GetFloat(0) : 0.0f;
    m_slide = GetFloatCount() > 1 && GetFloat(1) != 0.0f;
    m_fade = GetFloatCount() > 2 && GetFloat(2) != 0.0f;
    m_time = GetFloatCount() > 3 ? GetFloat(3) : 0.0f;
    m_colour = GetColorCount() > 0 ? GetColor(0) : 0x000000FFu;
    m_state = kHidden;
    m_timer = 0.0f;
    m_progress = 0.0f;
    m_hideEnabled = true;
}

void gfxLetterbox::HideBars()
{
    if (m_state != kHidden && m_hideEnabled)
        m_state = kSlidingOut;
}

void gfxLetterbox::Update(float frameTime)
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    // The bars hold their place while a frame step is pending, since neither the timer nor the
    // progress moves.
    if (hooks.frameStepPending != nullptr && hooks.frameStepPending())
        return;
    if (m_state == kSlidingIn)
    {
        m_timer += frameTime;
        // Progress is the shown fraction, 0.5 after 0.25 s of a 0.5 s slide. A time of zero
        // completes the slide in this update without dividing by it.
        m_progress = m_time > 0.0f ? m_timer / m_time : 1.0f;
        if (m_timer >= m_time)
        {
            m_state = kShown;
            m_timer = 0.0f;
        }
    }
    else if (m_state == kSlidingOut)
    {
        m_timer += frameTime;
        m_progress = m_time > 0.0f ? (m_time - m_timer) / m_time : 0.0f;
        if (m_timer >= m_time)
        {
            m_state = kHidden;
            m_timer = 0.0f;
        }
    }
}

float gfxLetterbox::GetBarHeight() const
{
    // The height is a fraction of the screen. Bars that are always drawn ignore the progress,
    // which may still be 0 because nothing has slid them in.
    return !IsAlwaysDraw() && m_slide ? m_progress * m_height : m_height;
}

uint32_t gfxLetterbox::GetBarColour() const
{
    if (IsAlwaysDraw() || !m_fade)
        return m_colour;
    // Alpha is the low byte of the colour, and the other three bytes pass through unchanged.
    // Opaque black at progress 0.5 becomes 0x0000007F.
    const float alpha = std::clamp(float(m_colour & 0xFFu) * m_progress, 0.0f, 255.0f);
    return (m_colour & 0xFFFFFF00u) | uint32_t(alpha);
}

void gfxLetterbox::Render()
{
    if (m_state == kHidden && !IsAlwaysDraw())
        return;
    pmCommonShaderSymbols_SetDiffuseTexture(nullptr);
    pmMatrixStack_PushIdentity();
    const maVector2D position = GetPosition();
    const float h = GetBarHeight();
    const uint32_t c = GetBarColour();
    gfxHUD_DrawImageRect(position.x, position.y, 1.0f, h, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, c,
                         pmIm2DProjectionMode_UnitSquare);
    // The lower bar starts at 1 - h, so it stays on the bottom edge while its height changes; a
    // height of 0.1 puts its top at 0.9.
    gfxHUD_DrawImageRect(position.x, 1.0f - h, 1.0f, h, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, c,
                         pmIm2DProjectionMode_UnitSquare);
    pmMatrixStack_PopMatrix();
}

// ---------------------------------------------------------------------------
// Optional-cutscene prompt

gfxOptionalCutscene::gfxOptionalCutscene(const char* name) : gfxHUDElement(name)
{
    m_font = gfxHUD_FindFont("Calibri");
}

crString gfxOptionalCutscene::GetFloatLabel(int32_t index) const
{
    return crString(index == 0 ? "Image Offset X" : index == 1 ? "Image Offset Y" : "Error");
}

// Reports changes only, so the prompt's various ways of closing can each disconnect without
// repeating the hook call.
void gfxOptionalCutscene::Connect(bool connect)
{
    if (m_connected == connect)
        return;
    m_connected = connect;
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (hooks.connectFocusCamera != nullptr)
        hooks.connectFocusCamera(connect);
}

void gfxOptionalCutscene::StartFadeOut()
{
    Connect(false);
    m_state = kFadingOut;
    m_timer = kFadeTime;
}

void gfxOptionalCutscene::Reset()
{
    Connect(false);
    m_state = kHidden;
    m_alpha = 0;
    m_timer = 0.0f;
    m_watching = false;
}

// Asks the hook first, and a refusal returns false with the prompt unchanged. A missing hook
// counts as acceptance. The name is kept because playback starts later, from OnFocusCamera.
bool gfxOptionalCutscene::ShowPrompt(const char* cutscene, bool picture)
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (hooks.triggerOptionalCutscene != nullptr && !hooks.triggerOptionalCutscene(cutscene != nullptr ? cutscene : ""))
        return false;
    m_cutscene = crString(cutscene != nullptr ? cutscene : "");
    m_state = kFadingIn;
    m_timer = kFadeTime;
    m_alpha = 0;
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        if (gfxLetterbox* letterbox = hud->FindElementOf<gfxLetterbox>("Letterbox"))
            letterbox->SetSlide(false);
    Connect(true);
    // Doubles as the image index in Render: 0 or 1.
    m_picture = picture ? 1u : 0u;
    return true;
}

void gfxOptionalCutscene::HidePrompt()
{
    if (m_state != kHidden)
        StartFadeOut();
}

// Treats the control value as a button with a threshold of 0.5, and m_watching limits each hold to
// one start and one stop. Values 0.8, 0.8, 0.2 start the cutscene, do nothing, then stop it. If
// the conditions fail while the control is held, the next call tries again.
void gfxOptionalCutscene::OnFocusCamera(float value)
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (!m_watching)
    {
        const bool running = hooks.cutsceneRunning != nullptr && hooks.cutsceneRunning();
        const bool idle = hooks.battleCameraIdle == nullptr || hooks.battleCameraIdle();
        if (value > 0.5f && running && idle)
        {
            if (hooks.playCutscene != nullptr)
                hooks.playCutscene(m_cutscene.c_str());
            m_watching = true;
        }
    }
    else if (value <= 0.5f)
    {
        if (hooks.stopCutscene != nullptr)
            hooks.stopCutscene();
        m_watching = false;
    }
}

void gfxOptionalCutscene::Update(float frameTime)
{
    if (m_state == kFadingIn)
    {
        m_timer -= frameTime;
        // The clamp comes before the conversion because turning a negative float into an unsigned
        // integer is undefined, and the last step can overshoot the timer.
        m_alpha = uint32_t(std::clamp((kFadeTime - m_timer) / kFadeTime * 255.0f, 0.0f, 255.0f));
        if (m_timer <= 0.0f)
        {
            m_alpha = 255;
            m_state = kShown;
            m_timer = 0.0f;
        }
    }
    else if (m_state == kFadingOut)
    {
        m_timer -= frameTime;
        m_alpha = uint32_t(std::clamp(m_timer / kFadeTime * 255.0f, 0.0f, 255.0f));
        if (m_timer <= 0.0f)
        {
            m_alpha = 0;
            m_state = kHidden;
            m_timer = 0.0f;
        }
        return;
    }
    if (m_state == kFadingIn || m_state == kShown)
    {
        const gfxHUDHooks& hooks = gfxHUD_GetHooks();
        const bool running = hooks.cutsceneRunning != nullptr && hooks.cutsceneRunning();
        const bool optional = hooks.optionalCutsceneRunning != nullptr && hooks.optionalCutsceneRunning();
        // The prompt lives only as long as an optional cutscene is running. A missing hook counts
        // as not running, so the prompt fades out straight away.
        if (!(running && optional))
            StartFadeOut();
    }
}

void gfxOptionalCutscene::Render()
{
    if (m_state == kHidden && !IsAlwaysDraw())
        return;
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (hooks.battleCameraIdle != nullptr && !hooks.battleCameraIdle())
        return;
    const uint32_t level = IsAlwaysDraw() ? 255u : m_alpha;
    const maVector2D position = GetPosition();
    const maVector2D size = GetSize();
    const float offsetX = GetFloatCount() > 0 ? GetFloat(0) : 0.0f;
    const float offsetY = GetFloatCount() > 1 ? GetFloat(1) : 0.0f;
    // The offsets move the picture alone; the text stays at the element's position. The level goes
    // into the low alpha byte of white.
    gfxHUD_DrawImageCentred(position.x + offsetX, position.y + offsetY, size.x, size.y, GetImage(int32_t(m_picture)),
                            0xFFFFFF00u | level);
    crString text(kPrompt);
    // The symbols are replaced on a fresh copy at each draw, so kPrompt itself keeps its
    // placeholders.
    gfxHUD_ReplaceInputSymbols(text);
    gfxHUD_DrawTextLevel(m_font, text.c_str(), level, position.x, position.y, 0.75f, -1, 0.5333f, gfxHUDAlign_Centre,
                         0);
    gfxHUD_Apply2DState();
}
