#pragma once
// Least form of the head-up display manager: the letterbox mode the manoeuvres switch, the
// render groups the player's views switch, the damage-direction source, the crosshair's aim and
// the level's elements found by name. Elements are records of what they were asked: their
// float list, active flag, fade value and changed mark, recomputes and the messages shown.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

// HUD render groups the player code switches.
constexpr int32_t gfxHUDGroup_Bombing = 5;
constexpr int32_t gfxHUDGroup_Flight = 6;
constexpr int32_t gfxHUDGroup_Count = 32;

// One message an element was asked to show: the formatted text and its four display
// arguments.
struct gfxHUDMessage
{
    std::string text;
    float arguments[4] = {};
};

// A HUD element: its update and hide operations are counted.
class gfxHUDElement
{
public:
    explicit gfxHUDElement(const char* name) : m_name(name != nullptr ? name : "") {}
    virtual ~gfxHUDElement() = default;

    virtual void Update() { ++m_updates; }
    virtual void Hide() { m_hidden = true; }
    const char* GetName() const { return m_name.c_str(); }
    uint32_t GetUpdateCount() const { return m_updates; }
    bool IsHidden() const { return m_hidden; }

    // The element's float list; an index out of range is logged and gives 0.
    float GetFloat(int32_t index) const;
    int32_t GetFloatCount() const { return int32_t(m_floats.size()); }
    // Grows the list as needed; a negative index is ignored.
    void SetFloat(int32_t index, float value);

    // Active flag, fade value and changed mark (the bomb indicator's fade in and out).
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }
    // The enabled flag of elements that can be switched off (menus, timers).
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetFadeValue(float value) { m_fade = value; }
    float GetFadeValue() const { return m_fade; }
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    void ClearChanged() { m_changed = false; }

    // The bomb indicator's recompute of its predicted impact point (counted).
    void RecomputeImpactPoint() { ++m_recomputes; }
    uint32_t GetRecomputeCount() const { return m_recomputes; }

    // The messager: shows the printf-style format with the values and four display arguments.
    void ShowMessage(float a0, float a1, float a2, float a3, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 6, 7)))
#endif
        ;
    const std::vector<gfxHUDMessage>& GetMessages() const { return m_messages; }

private:
    std::string m_name;
    uint32_t m_updates = 0;
    bool m_hidden = false;
    std::vector<float> m_floats;
    bool m_active = false;
    bool m_enabled = false;
    float m_fade = 0.0f;
    bool m_changed = false;
    uint32_t m_recomputes = 0;
    std::vector<gfxHUDMessage> m_messages;
};

class gfxHUDManager : public crSingleton<gfxHUDManager>
{
public:
    // The elements of a level's HUD that scripts name: "Messager", "PermaMessage",
    // "TrainingMessager", "OptionalCutscene", "ObjectiveMarkers", "ObjectiveHealthBars",
    // "ObjectiveTimer", "MultiplayerTimer", "DPadMenu" and "Letterbox"; a name already present
    // is left as it is.
    void CreateLevelElements();

    // The whole HUD on or off (scripts); on at first.
    void SetActive(bool active) { m_active = active; }
    bool IsActive() const { return m_active; }

    // On hides the element groups (showing the "Letterbox" element only with bars); off
    // restores them. Without a manager the static forms do nothing.
    void SetLetterboxMode(bool on, bool bars = false)
    {
        m_letterbox = on;
        m_bars = on && bars;
    }
    bool IsLetterboxMode() const { return m_letterbox; }
    bool HasLetterboxBars() const { return m_bars; }
    // The entity the damage-direction indicator points at (-1 none).
    void SetDamageSource(int32_t entityId) { m_damageSource = entityId; }
    int32_t GetDamageSource() const { return m_damageSource; }
    // The "Crosshair" element: its stored aim point (world) and the entity under it (-1 none).
    void SetCrosshair(const maVector3D& aimPoint, int32_t target)
    {
        m_crosshairAim = aimPoint;
        m_crosshairSet = true;
        m_crosshairTarget = target;
    }
    bool HasCrosshair() const { return m_crosshairSet; }
    const maVector3D& GetCrosshairAimPoint() const { return m_crosshairAim; }
    int32_t GetCrosshairTarget() const { return m_crosshairTarget; }

    // The manager owns the element; the first of a name is the one found.
    gfxHUDElement* AddElement(const char* name)
    {
        m_elements.push_back(std::make_unique<gfxHUDElement>(name));
        return m_elements.back().get();
    }
    // An element of a kind of its own (objective messages, markers ...), owned likewise.
    template <class Element>
    Element* AddElementOf(const char* name)
    {
        m_elements.push_back(std::make_unique<Element>(name));
        return static_cast<Element*>(m_elements.back().get());
    }
    // Null when no element has the name.
    gfxHUDElement* FindElement(const char* name) const
    {
        for (const std::unique_ptr<gfxHUDElement>& element : m_elements)
            if (name != nullptr && element->GetName() == std::string(name))
                return element.get();
        return nullptr;
    }

    // Render groups (5 the bombing HUD, 6 the flight HUD; 0 and 30 are ignored), all shown at
    // first, and the display flag ToggleHud switches.
    void SetGroupVisible(int32_t group, bool visible)
    {
        if (group > 0 && group < 30)
            m_hiddenGroups = visible ? (m_hiddenGroups & ~(1u << group)) : (m_hiddenGroups | (1u << group));
    }
    bool IsGroupVisible(int32_t group) const
    {
        return group < 0 || group >= 32 || (m_hiddenGroups & (1u << group)) == 0;
    }
    bool displayed = true;

private:
    bool m_active = true;
    uint32_t m_hiddenGroups = 0;
    std::vector<std::unique_ptr<gfxHUDElement>> m_elements;
    bool m_letterbox = false;
    bool m_bars = false;
    int32_t m_damageSource = -1;
    maVector3D m_crosshairAim = maVector3D(0.0f, 0.0f, 0.0f);
    bool m_crosshairSet = false;
    int32_t m_crosshairTarget = -1;
};

void gfxHUDManager_SetLetterboxMode(bool on);
void gfxHUDManager_SetDamageSource(int32_t entityId);
// Without a manager these do nothing (and find nothing).
void gfxHUDManager_SetGroupVisible(int32_t group, bool visible);
gfxHUDElement* gfxHUDManager_FindElement(const char* name);
