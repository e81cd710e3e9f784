#pragma once
// Least forms of the HUD elements that mission scripts drive: the timed text messagers, the
// training messager, the optional-cutscene prompt, the objective and multiplayer timers, the
// objective health bars with their containers, resource meters and the letterbox bars. Each
// keeps what it was asked so that it can be read back without a renderer.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Graphics/HUD/GFX_HUDManager.h"

// One message box: {text, time, x, y, scale}.
struct gfxMessageBox
{
    std::string text;
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
};

// "Messager" and "PermaMessage": a queue of message boxes, the first one shown.
class gfxMessager : public gfxHUDElement
{
public:
    static constexpr size_t kMaxBoxes = 16;

    explicit gfxMessager(const char* name) : gfxHUDElement(name) {}

    // Queues the box; false when the queue is full.
    bool Print(const char* text, float time, float x, float y, float scale);
    // Drops every box.
    void Clear();
    // Drops the shown box; false when there is none.
    bool RemoveCurrent();
    const std::vector<gfxMessageBox>& GetBoxes() const { return m_boxes; }
    uint32_t GetClearCount() const { return m_clears; }

private:
    std::vector<gfxMessageBox> m_boxes;
    uint32_t m_clears = 0;
};

struct gfxTrainingMessage
{
    std::string text;
    float time = 0.0f; // -1: until dismissed
    bool modal = false;
};

// "TrainingMessager".
class gfxTrainingMessager : public gfxHUDElement
{
public:
    explicit gfxTrainingMessager(const char* name) : gfxHUDElement(name) {}

    bool Show(const char* text, float time, bool modal);
    const std::vector<gfxTrainingMessage>& GetShown() const { return m_shown; }

private:
    std::vector<gfxTrainingMessage> m_shown;
};

// "OptionalCutscene": the prompt offering a cutscene.
class gfxOptionalCutscene : public gfxHUDElement
{
public:
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kShowing = 1;
    static constexpr int32_t kHiding = 3;

    explicit gfxOptionalCutscene(const char* name) : gfxHUDElement(name) {}

    void ShowPrompt(const char* cutscene, bool flag);
    // While showing: starts the hide (state 3) over the time.
    void StartHide(float time);
    bool IsShowing() const { return m_state == kShowing; }
    int32_t GetState() const { return m_state; }
    float GetHideTime() const { return m_hideTime; }
    const std::string& GetCutscene() const { return m_cutscene; }
    bool GetFlag() const { return m_flag; }

private:
    int32_t m_state = kHidden;
    float m_hideTime = 0.0f;
    std::string m_cutscene;
    bool m_flag = false;
};

// "ObjectiveTimer" and "MultiplayerTimer".
class gfxHUDTimer : public gfxHUDElement
{
public:
    explicit gfxHUDTimer(const char* name) : gfxHUDElement(name) {}

    float GetTime() const { return m_time; }
    // Sets the time and zeroes the second counter.
    void SetTime(float time)
    {
        m_time = time;
        m_secondCounter = 0.0f;
    }
    float GetSecondCounter() const { return m_secondCounter; }
    // Counts the enabled timer down by the step, whole seconds at a time, not below 0.
    void Advance(float dt);

private:
    float m_time = 0.0f;
    float m_secondCounter = 0.0f;
};

// A bar of "ObjectiveHealthBars".
struct gfxHealthBar
{
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kAttached = 1;
    static constexpr int32_t kTimer = 2;

    bool inUse = false;
    int32_t kind = kPlain;
    bool active = false;
    bool hidden = false;
    bool direction = false;
    float current = 0.0f;
    float full = 0.0f;
    float warning = 0.0f;
    float target = 0.0f;
    float flashStep = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // 0xAARRGGBB: bar, back, text, target, flash.
    uint32_t colours[5] = {};
    std::string labels[3];
    bool labelFlag = false;
    int32_t entityList = -1;
    int32_t container = -1;
    // Its own screen position and the one it is drawn at.
    float homeX = 0.0f;
    float homeY = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    uint32_t starts = 0;
};

enum gfxHealthBarColour : int32_t
{
    gfxHealthBarColour_Bar = 0,
    gfxHealthBarColour_Back,
    gfxHealthBarColour_Text,
    gfxHealthBarColour_Target,
    gfxHealthBarColour_Flash,
};

struct gfxHealthBarContainer
{
    bool inUse = false;
    float x = 0.0f;
    float y = 0.0f;
};

// "ObjectiveHealthBars": 10 bars and 3 containers.
class gfxObjectiveHealthBars : public gfxHUDElement
{
public:
    static constexpr int32_t kBarCount = 10;
    static constexpr int32_t kContainerCount = 3;
    // Height of a label line, and the width of one character, in screen units.
    static constexpr float kLabelHeight = 0.025f;
    static constexpr float kCharacterWidth = 0.01f;

    explicit gfxObjectiveHealthBars(const char* name);

    // The first free bar, taken (in use, kind 0, inactive, shown, values zero, at its own
    // position); -1 when all are in use.
    int32_t TakeBar(int32_t kind, float full, float current, bool direction);
    // The first free container, taken; -1 when all are in use.
    int32_t TakeContainer();
    // Null for an id outside the element or not in use.
    gfxHealthBar* GetBar(int32_t id);
    const gfxHealthBar* GetBar(int32_t id) const;
    gfxHealthBarContainer* GetContainer(int32_t id);
    // Any bar, in use or not (tests); null outside 0..9.
    const gfxHealthBar* GetBarSlot(int32_t id) const;

    void Activate(gfxHealthBar& bar);
    void ResetPosition(gfxHealthBar& bar);
    // Labels and flag; the bar is sized to the longest label.
    void SetLabels(gfxHealthBar& bar, const char* a, const char* b, const char* c, bool flag);
    // Current over full (0 without a full value).
    static float GetPercent(const gfxHealthBar& bar);
    // Lowers the current value by the amount, not below 0 (a timer bar is not damaged).
    static void Damage(gfxHealthBar& bar, float amount);
    // Out of its container, inactive and free again.
    void Recycle(gfxHealthBar& bar);
    // Places the bar under the container's position, below the bars already in it.
    void AddToContainer(int32_t container, int32_t bar);
    int32_t GetBarsInUse() const;

private:
    gfxHealthBar m_bars[kBarCount];
    gfxHealthBarContainer m_containers[kContainerCount];
};

// A resource meter, named by the level's HUD.
class gfxResourceMeter : public gfxHUDElement
{
public:
    explicit gfxResourceMeter(const char* name) : gfxHUDElement(name) {}

    // The value the meter moves towards and the one it shows, both 0..1.
    float target = 0.0f;
    float shown = 0.0f;
    int32_t segments = 1;
    bool boundToPlayerResources = false;
    std::string caption;
    std::map<int32_t, std::string> segmentCaptions;
};

// "Letterbox": the cutscene bars.
class gfxLetterbox : public gfxHUDElement
{
public:
    explicit gfxLetterbox(const char* name) : gfxHUDElement(name) {}

    void ShowBars() { shown = true; }
    // Only while hiding is enabled.
    void HideBars()
    {
        if (hideEnabled)
            shown = false;
    }

    bool shown = false;
    bool slide = false;
    bool fade = false;
    float height = 0.1f;
    uint32_t colour = 0xFF000000u;
    float time = 0.5f;
    bool hideEnabled = true;
};

// 0xAARRGGBB from four components, each cut to its low 8 bits.
constexpr uint32_t gfxHUD_MakeColour(int32_t a, int32_t r, int32_t g, int32_t b)
{
    return (uint32_t(a) & 0xFFu) << 24 | (uint32_t(r) & 0xFFu) << 16 | (uint32_t(g) & 0xFFu) << 8 |
           (uint32_t(b) & 0xFFu);
}
