#pragma once
// The two menus on the direction pad: the wingman orders ("Wingmen", fading in, shown and out on
// their own timer) and the conquest backup menu ("DPadMenu", a state machine whose choices go
// to the mission scripts). Directions 0-3; 1 is back and 3 confirm.

#include <cstdint>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"

struct pmFont;

class gfxWingmen : public gfxHUDElement
{
public:
    static constexpr int32_t kHidden = 0;
    static constexpr int32_t kFadingIn = 1;
    static constexpr int32_t kShown = 2;
    static constexpr int32_t kFadingOut = 3;
    static constexpr int32_t kNoSelection = 8;

    explicit gfxWingmen(const char* name);

    void Update(float frameTime) override;
    void Render() override;

    // Opens the menu (fading in) with a label item selected.
    void Open(int32_t selection);
    // The label of an item (0-3 single player, 4-7 network).
    static const char* Label(int32_t item);

    int32_t GetState() const { return m_state; }
    float GetAlphaFactor() const { return m_alpha; }
    int32_t GetSelection() const { return m_selection; }
    // The image and colour index of a direction's slot (wingman states through the hooks).
    void SlotLook(int32_t direction, bool network, int32_t* image, int32_t* colour) const;

private:
    pmFont* m_font = nullptr;
    float m_phase = 0.0f;
    float m_alpha = 0.0f;
    int32_t m_state = kHidden;
    int32_t m_selection = kNoSelection;
};

class gfxHUDDPadMenu : public gfxHUDElement
{
public:
    static constexpr int32_t kIdle = 1;
    static constexpr int32_t kChooseBackup = 2;
    static constexpr int32_t kConfirmBackup = 3;
    static constexpr int32_t kGiveOrder = 4;
    static constexpr int32_t kConfirmDismissal = 5;
    static constexpr int32_t kOrdered = 6;
    static constexpr int32_t kDismissed = 7;
    static constexpr int32_t kBackupSent = 8;

    explicit gfxHUDDPadMenu(const char* name);

    void Reset() override;
    void Init() override { Reset(); }
    void Update(float frameTime) override;
    void Render() override;

    // A direction pressed (1 back, 3 confirm).
    void OnDirection(int32_t direction);
    // Conquest modes only: the player's resource points reach the first backup cost.
    static bool CanRequestBackup();

    int32_t GetState() const { return m_state; }
    int32_t GetChoice() const { return m_choice; }
    float GetElapsed() const { return m_elapsed; }
    float GetFade() const { return m_fade; }
    // 1 - fade / display (1 with a zero display time).
    float GetAlphaFactor() const;

private:
    pmFont* m_font = nullptr;
    int32_t m_state = kIdle;
    int32_t m_choice = 0;
    float m_fadeIn = 4.0f;
    float m_elapsed = 0.0f;
    float m_display = 1.0f;
    float m_fade = 0.0f;
};
