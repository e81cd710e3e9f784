#pragma once
// The HUD elements mission scripts drive: the message elements (queue and display cycle), the
// letterbox and the optional-cutscene prompt; and the least form of the training messager,
// which keeps what it was asked so that it can be read back.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDManager.h"
#include "String/CR_String.h"

struct pmFont;

// One queued message.
struct gfxHUDMessage
{
    crString text;
    float duration = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float maxWidth = 0.0f;
    uint8_t twoPart = 0;
    uint8_t typeAfterFirstLine = 0;
    uint8_t modal = 0;
    crString action;
    float boxWidth = 0.0f, boxHeight = 0.0f, boxX = 0.0f, boxY = 0.0f;
    uint8_t typed = 0;
    float charDelay = 0.0f;
    uint32_t charsToType = 0;
    uint32_t firstLineChars = 0;
    float typeTime = 0.0f;
};

// Visible characters of the text: backslash escapes and the digit of "\c" do not count; with
// stopAtLineBreak the count ends at the first "\n".
uint32_t gfxHUD_CountVisibleCharacters(const char* text, bool stopAtLineBreak);

// What the teletype sound needs of the sound side; unset, no sample is ever made.
struct gfxHUDTeletypeHooks
{
    void* (*createSample)(void* properties) = nullptr;
    void (*releaseSample)(void* sample) = nullptr;
    bool (*isPlaying)(void* sample) = nullptr;
    void (*play)(void* sample) = nullptr;
    void (*stop)(void* sample) = nullptr;
    void (*setPaused)(void* sample, bool paused) = nullptr;
    // The volume (and pause flag) of sound category 0.
    void (*applyCategory)(void* sample) = nullptr;
    // Registers (true) or unregisters the properties in the in-game sound pool.
    void (*registerProperties)(void* properties, bool registered) = nullptr;
};
void gfxHUD_SetTeletypeHooks(const gfxHUDTeletypeHooks& hooks);

// The shared queue and display cycle of the message elements: fade in 0.1 s, show for the
// duration, fade out 0.1 s; typed messages show their characters one by one.
class gfxMessageBase : public gfxHUDElement
{
public:
    static constexpr size_t kReserved = 10;
    static constexpr size_t kMaxWaiting = 9;
    static constexpr float kFadeTime = 0.1f;

    explicit gfxMessageBase(const char* name);
    ~gfxMessageBase() override;

    void Reset() override;
    void Update(float frameTime) override;
    virtual void DrawCurrentMessage(int32_t layoutFlag);

    // False (and an info line) when 9 messages wait; a typed message needs delayIndex >= 0.
    bool QueueMessage(const gfxHUDMessage& message, bool typed, int32_t delayIndex);
    // A plain text message (a null text is empty) queued as above.
    bool QueueText(const char* text, float duration, float x, float y, float maxWidth, bool typed, int32_t delayIndex);
    bool EndCurrentMessage(bool immediately);
    void ClearQueue();

    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }
    int32_t GetState() const { return m_state; }
    int32_t GetAlpha() const { return m_alpha; }
    float GetTimer() const { return m_timer; }
    // Oldest first is the current one (the last entry).
    const std::vector<gfxHUDMessage>& GetQueue() const { return m_queue; }
    const gfxHUDMessage* GetCurrentMessage() const { return m_queue.empty() ? nullptr : &m_queue.back(); }
    // Visible characters the current message shows now (-1: all).
    int32_t GetVisibleCharacterLimit();
    bool HasTeletypeProperties() const { return m_teletypeProperties != nullptr; }
    void SetFont(pmFont* font) { m_font = font; }
    pmFont* GetFont() const { return m_font; }
    float GetTextScale() const { return m_textScale; }
    void SetTextScale(float scale) { m_textScale = scale; }

private:
    void ReleaseSample();

    std::vector<gfxHUDMessage> m_queue;
    pmFont* m_font = nullptr;
    int32_t m_alpha = 0;
    float m_timer = 0.0f;
    int32_t m_state = 0;
    bool m_paused = false;
    float m_textScale = 0.5333f;
    void* m_teletypeProperties = nullptr;
    // The game state's sound switch when the element was made (on without a game state).
    bool m_soundEnabled = true;
    void* m_teletypeSample = nullptr;
};

// "Messager", "PermaMessage", "IntroMessager" and the kinds that draw their own way meanwhile.
class gfxMessager : public gfxMessageBase
{
public:
    explicit gfxMessager(const char* name) : gfxMessageBase(name) {}

    virtual bool AddMessage(const char* text, float duration, float x, float y, float maxWidth);
};

// Main speech subtitles ("VOMessager", the element "VOSubtitles"): neither typed nor boxed, a
// subtitle grows upwards from its point by its lines; a main line empties the banter queue.
class gfxVOMessager : public gfxMessager
{
public:
    explicit gfxVOMessager(const char* name);
    bool AddMessage(const char* text, float duration, float x, float y, float maxWidth) override;
    void Render() override { DrawCurrentMessage(0); }
    // The point a subtitle starts at: y raised by its line count times the line height.
    float RaisedY(const char* text, float y, float maxWidth) const;

protected:
    bool QueueSubtitle(const char* text, float duration, float x, float y, float maxWidth);
};

// Banter subtitles ("VOBanterMessager", the element "VOBanterSubtitles"): refused while a main
// subtitle waits or shows.
class gfxVOBanterMessager : public gfxVOMessager
{
public:
    explicit gfxVOBanterMessager(const char* name) : gfxVOMessager(name) {}
    bool AddMessage(const char* text, float duration, float x, float y, float maxWidth) override;
};

// A messager that draws its current message (the tape text until it has its own form).
class gfxDrawnMessager : public gfxMessager
{
public:
    explicit gfxDrawnMessager(const char* name) : gfxMessager(name) {}
    void Render() override { DrawCurrentMessage(0); }
};

// "TrainingMessager": hints in a box at the top right corner, key names filled in; a modal hint
// pauses the game ("HUDModalPause"), disconnects the flight input and glows until "Activate" is
// pressed, then fades out and resumes the game ("HUDModalResume").
class gfxTrainingMessager : public gfxMessageBase
{
public:
    static constexpr float kMaxTextWidth = 512.0f;

    explicit gfxTrainingMessager(const char* name) : gfxMessageBase(name) {}
    ~gfxTrainingMessager() override;

    bool AddMessage(const char* text, bool modal, float duration);
    void Reset() override;
    void Update(float frameTime) override;
    void Render() override;

    // The "Activate" handler: the signal's name, whether it went up in this update, and whether
    // the pause screen is open. Never consumes the signal.
    void OnResumeSignal(const char* signal, bool pressed, bool pauseScreenOpen);

    bool IsModal() const { return m_modal; }
    bool IsResumeRequested() const { return m_resumeRequested; }
    bool IsResumeConnected() const { return m_resumeConnected; }
    float GetGlowPhase() const { return m_glowPhase; }
    // The box alpha of a faded alpha (0..255) with the glow (modal only), within 0..255.
    int32_t BoxAlpha(int32_t alpha) const;

private:
    void ConnectResume(bool connect);

    bool m_modal = false;
    bool m_resumeRequested = false;
    bool m_seen = false;
    bool m_resumeConnected = false;
    float m_glowPhase = 0.0f;
};

// A line of the network message log; the log owns it once added. Its time is the mission clock
// when it was made or last refreshed.
class gfxNetworkMessage
{
public:
    static constexpr int32_t kKindGeneric = 0;
    static constexpr int32_t kKindJoin = 1;
    static constexpr int32_t kKindQuit = 2;

    gfxNetworkMessage();
    virtual ~gfxNetworkMessage() = default;
    virtual void BuildText() {}
    virtual uint32_t GetForegroundColor() const;
    virtual uint32_t GetBackgroundColor() const;

    const crString& GetText() const { return m_text; }
    void SetText(const char* text) { m_text = text; }
    int32_t GetKind() const { return m_kind; }
    float GetTime() const { return m_time; }
    void SetTime(float time) { m_time = time; }

protected:
    crString m_text;
    int32_t m_kind = kKindGeneric;
    float m_time = 0.0f;
};

// A text its creator sets, in the generic colours.
class gfxNetworkMessage_Generic : public gfxNetworkMessage
{
public:
    explicit gfxNetworkMessage_Generic(int32_t kind) { m_kind = kind; }
};

// "mp_info_playerjoined" / "mp_info_playerleft" with the player's name.
class gfxNetworkMessage_PlayerJoin : public gfxNetworkMessage
{
public:
    gfxNetworkMessage_PlayerJoin(int32_t entityId, const char* name);
    void BuildText() override;

protected:
    gfxNetworkMessage_PlayerJoin(int32_t entityId, const char* name, int32_t kind, const char* key);

    int32_t m_entityId = -1;
    crString m_name;
    const char* m_key = "";
};

class gfxNetworkMessage_PlayerQuit : public gfxNetworkMessage_PlayerJoin
{
public:
    gfxNetworkMessage_PlayerQuit(int32_t entityId, const char* name);
};

// Who killed which player aircraft. Kill kinds: 0 shot down, 1 ace kill, 2 crashed, 3 other.
// The relations to the local player are taken when it is made; the colours follow from them.
class gfxNetworkMessage_PlayerDeath : public gfxNetworkMessage
{
public:
    static constexpr int32_t kNoTeam = 4;

    gfxNetworkMessage_PlayerDeath(int32_t killer, int32_t victim, int32_t killKind);
    void BuildText() override;
    uint32_t GetForegroundColor() const override;
    uint32_t GetBackgroundColor() const override;

    int32_t GetKiller() const { return m_killer; }
    int32_t GetVictim() const { return m_victim; }
    int32_t GetKillKind() const { return m_killKind; }
    int32_t GetOwnerSlot() const { return m_ownerSlot; }
    // Which config pair the colours use: 0 WeWereKilled, 1 WeAreKiller, 2 TeamMemberIsKiller,
    // 3 TeamMemberWasKilled, 4 SomeoneKilled.
    int32_t GetColorPair() const;

private:
    int32_t m_killer = -1;
    int32_t m_victim = -1;
    int32_t m_localEntity = -1;
    int32_t m_localTeam = kNoTeam;
    int32_t m_killerTeam = kNoTeam;
    int32_t m_victimTeam = kNoTeam;
    int32_t m_killKind = 3;
    int32_t m_ownerSlot = -1;
};

class NetworkMessageLogConfig;
// The config singleton, made with the defaults when there is none.
const NetworkMessageLogConfig& gfxNetworkMessageLog_GetConfig();

// "NetworkMessageLog": at most four lines at the right, each on a box coloured by how it concerns
// the local player; a line goes 10 s after its time. Makes the config when there is none.
class gfxNetworkMessageLog : public gfxHUDElement
{
public:
    static constexpr size_t kCapacity = 4;
    static constexpr float kLifetime = 10.0f;

    explicit gfxNetworkMessageLog(const char* name);
    ~gfxNetworkMessageLog() override;

    // Takes ownership. The oldest goes first when four are held; a text already held refreshes
    // that line's time instead (the new message is deleted).
    void AddMessage(gfxNetworkMessage* message);
    void Reset() override;
    void Update(float frameTime) override;
    void Render() override;

    size_t GetMessageCount() const { return m_messages.size(); }
    const gfxNetworkMessage* GetMessage(size_t index) const { return m_messages[index]; }
    void SetFont(pmFont* font) { m_font = font; }

private:
    std::vector<gfxNetworkMessage*> m_messages;
    pmFont* m_font = nullptr;
    // The config this log made (none loaded), deleted with the log.
    NetworkMessageLogConfig* m_madeConfig = nullptr;
};

// "Letterbox": bars across the top and bottom that slide or fade in and out.
class gfxLetterbox : public gfxHUDElement
{
public:
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kSlidingIn = 1;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kSlidingOut = 3;

    explicit gfxLetterbox(const char* name) : gfxHUDElement(name) { Reset(); }

    void Reset() override;
    void Init() override { Reset(); }
    void Update(float frameTime) override;
    void Render() override;

    virtual void ShowBars() { m_state = kSlidingIn; }
    virtual void HideBars();
    virtual void SetHeight(float height) { m_height = height; }
    virtual void SetColor(uint32_t colour) { m_colour = colour; }
    virtual void SetSlide(bool slide) { m_slide = slide; }
    virtual void SetFade(bool fade) { m_fade = fade; }
    virtual void SetTime(float time) { m_time = time; }
    virtual void SetHideEnabled(bool enabled) { m_hideEnabled = enabled; }

    int32_t GetState() const { return m_state; }
    float GetProgress() const { return m_progress; }
    float GetHeight() const { return m_height; }
    uint32_t GetColour() const { return m_colour; }
    bool IsSlide() const { return m_slide; }
    bool IsFade() const { return m_fade; }
    float GetTime() const { return m_time; }
    bool IsHideEnabled() const { return m_hideEnabled; }
    // The bar height and colour a render draws now.
    float GetBarHeight() const;
    uint32_t GetBarColour() const;

private:
    float m_timer = 0.0f;
    float m_progress = 0.0f;
    int32_t m_state = kHidden;
    bool m_slide = false;
    bool m_fade = false;
    float m_height = 0.0f;
    uint32_t m_colour = 0;
    float m_time = 0.0f;
    bool m_hideEnabled = true;
};

// "OptionalCutscene": the prompt offering a cutscene while it is available.
class gfxOptionalCutscene : public gfxHUDElement
{
public:
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kFadingIn = 1;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kFadingOut = 3;
    static constexpr float kFadeTime = 0.1f;
    static constexpr const char* kPrompt = "Press <PlayerControl_FocusCamera>";

    explicit gfxOptionalCutscene(const char* name);

    void Reset() override;
    void Init() override { Reset(); }
    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return -1.0f; }
    float GetFloatMax(int32_t) const override { return 1.0f; }
    float GetFloatStep(int32_t) const override { return 0.001f; }
    crString GetFloatLabel(int32_t index) const override;

    // Triggers the cutscene as optional; unless refused: fade in, connect the handler. False
    // when the trigger was refused.
    bool ShowPrompt(const char* cutscene, bool picture);
    // While shown: disconnect, fade out.
    void HidePrompt();
    // The handler of "PlayerControl_FocusCamera" (value above 0.5: held); never consumes.
    void OnFocusCamera(float value);

    int32_t GetState() const { return m_state; }
    bool IsShowing() const { return m_state == kFadingIn || m_state == kShown; }
    uint32_t GetAlpha() const { return m_alpha; }
    bool IsWatching() const { return m_watching; }
    bool IsHandlerConnected() const { return m_connected; }
    uint32_t GetPicture() const { return m_picture; }
    const crString& GetCutscene() const { return m_cutscene; }

private:
    void Connect(bool connect);
    void StartFadeOut();

    pmFont* m_font = nullptr;
    crString m_cutscene;
    int32_t m_state = kHidden;
    float m_timer = 0.0f;
    uint32_t m_alpha = 0;
    bool m_watching = false;
    uint32_t m_picture = 0;
    bool m_connected = false;
};

// A colour from four components in the order of its bytes, highest first (red, green, blue,
// alpha for the HUD's RGBA), each cut to its low 8 bits.
constexpr uint32_t gfxHUD_MakeColour(int32_t first, int32_t second, int32_t third, int32_t fourth)
{
    return (uint32_t(first) & 0xFFu) << 24 | (uint32_t(second) & 0xFFu) << 16 | (uint32_t(third) & 0xFFu) << 8 |
           (uint32_t(fourth) & 0xFFu);
}
