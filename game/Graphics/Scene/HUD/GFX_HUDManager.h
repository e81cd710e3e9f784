#pragma once
// The head-up display manager: one element per definition of "global/hud", created by type
// name through the object factory; element groups switched by the game, the letterbox mode
// and the pause; the level-start intro; the per-step update and the two render passes (pass 2
// inside the scene, pass 1 over it). Main thread only.

#include <cstdint>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"
#include "Maths/MA_Vector.h"
#include "Utility/CR_Singleton.h"

class utlObjectFactory_Base;

// HUD groups the player code switches.
constexpr int32_t gfxHUDGroup_Bombing = 5;
constexpr int32_t gfxHUDGroup_Flight = 6;
constexpr int32_t gfxHUDGroup_Count = 32;

// What the HUD asks of the simulation and the game above it; each unset hook answers false or
// does nothing. Set by the mission loader.
struct gfxHUDHooks
{
    // A cutscene plays.
    bool (*cutsceneRunning)() = nullptr;
    // The running cutscene was triggered as an optional one.
    bool (*optionalCutsceneRunning)() = nullptr;
    // Triggers the named cutscene as an optional one; false when the cutscene manager refuses.
    bool (*triggerOptionalCutscene)(const char* name) = nullptr;
    // The main camera follows the game's own manipulator stream and no death sequence plays.
    bool (*gameplayView)() = nullptr;
    // The flight HUD (group 6) is to be hidden: the blend slot 20 is weighted or the player's
    // control record asks for it.
    bool (*flightHudHidden)() = nullptr;
    // The in-game screen still has frame steps pending.
    bool (*frameStepPending)() = nullptr;
    // The battle camera is idle (its mode 0 or 4).
    bool (*battleCameraIdle)() = nullptr;
    // Plays the named cutscene sequence (which switches the letterbox mode on) / stops it.
    void (*playCutscene)(const char* name) = nullptr;
    void (*stopCutscene)() = nullptr;
    // Connects or disconnects the prompt's handler of "PlayerControl_FocusCamera".
    void (*connectFocusCamera)(bool connect) = nullptr;
    // Sends a flow signal to the game state ("HUDModalPause", "HUDModalResume").
    void (*flowSignal)(const char* signal) = nullptr;
    // Connects or disconnects the training messager's handler of "Activate" (and sets or clears
    // the receiver's paused-input flag).
    void (*connectTrainingResume)(bool connect) = nullptr;
    // Connects or disconnects the player's flight input.
    void (*connectFlightInput)(bool connect) = nullptr;
    // Pauses and holds (or resumes and releases) sound category 0.
    void (*holdTrainingSound)(bool hold) = nullptr;
    // The in-game focus object's pause flag is set.
    bool (*gamePaused)() = nullptr;
    // The mission clock in seconds (0 when unset).
    float (*missionTime)() = nullptr;
    // Writes a line to the network trace.
    void (*networkTrace)(const char* line) = nullptr;
    // The player spectates an aircraft (a network game, spectator mode, the spectator camera
    // following an aircraft).
    bool (*spectating)() = nullptr;
};
void gfxHUD_SetHooks(const gfxHUDHooks& hooks);
const gfxHUDHooks& gfxHUD_GetHooks();

// The intro text keys of the current mission (both empty: no intro caption).
void gfxHUD_SetIntroTextKeys(const char* first, const char* second);

class gfxHUDManager : public crSingleton<gfxHUDManager>
{
public:
    static constexpr int32_t kTypeCount = 35;

    // Registers the element types; no elements yet (CreateElements makes them).
    explicit gfxHUDManager(int32_t layoutMode = 1);
    ~gfxHUDManager() override;

    // The whole construction of a level's HUD: the manager, the texture pack, the key list,
    // the elements and group 9.
    static gfxHUDManager* Create(int32_t layoutMode);

    void CreateElements();
    // First element whose name matches exactly; null when none.
    gfxHUDElement* FindElement(const char* name) const;
    template <class Element>
    Element* FindElementOf(const char* name) const
    {
        return dynamic_cast<Element*>(FindElement(name));
    }
    uint32_t GetElementCount() const { return uint32_t(m_elements.size()); }
    gfxHUDElement* GetElementByIndex(uint32_t index) const { return m_elements[index]; }

    void SetActive(bool active) { m_active = active; }
    // The developer's switch of the whole HUD (on at start): off draws nothing.
    void SetShowHUD(bool show) { m_showHUD = show; }
    bool IsShowHUD() const { return m_showHUD; }
    bool IsActive() const { return m_active; }
    // Groups 0 and 30 are fixed.
    void SetGroupVisible(int32_t group, bool visible);
    bool IsGroupVisible(int32_t group) const;
    uint32_t GetGroupMask() const { return m_groupMask; }
    void SetGroupMask(uint32_t mask) { m_groupMask = mask; }
    void SetLetterboxMode(bool on, bool notifyElement);
    bool IsLetterboxMode() const { return m_letterbox; }
    void ApplyGameplayGroups();
    void ApplyPausedGroups();

    void Update(float frameTime);
    void UpdatePaused(float frameTime);
    void Render(int32_t pass);
    void Reset(bool restartIntro);
    void SetMessagesPaused(bool paused);
    void ReloadElementSettings();

    int32_t GetCurrentPass() const { return m_currentPass; }
    int32_t GetLayoutMode() const { return m_layoutMode; }
    int32_t GetIntroState() const { return m_introState; }

    // Appends an element made in code (tools and tests; the level's come from definitions).
    gfxHUDElement* AddElement(const char* name) { return AddElementOf<gfxHUDElement>(name); }
    template <class Element>
    Element* AddElementOf(const char* name)
    {
        Element* element = new Element(name);
        element->SetLayoutMode(m_layoutMode);
        m_elements.push_back(element);
        return element;
    }

    // Records of elements without a drawing form yet: the damage-direction source and the
    // crosshair's aim point and target (-1 none).
    void SetDamageSource(int32_t entityId) { m_damageSource = entityId; }
    int32_t GetDamageSource() const { return m_damageSource; }
    void SetCrosshair(const maVector3D& aimPoint, int32_t target)
    {
        m_crosshairAim = aimPoint;
        m_crosshairSet = true;
        m_crosshairTarget = target;
    }
    bool HasCrosshair() const { return m_crosshairSet; }
    const maVector3D& GetCrosshairAimPoint() const { return m_crosshairAim; }
    int32_t GetCrosshairTarget() const { return m_crosshairTarget; }

private:
    void RegisterTypes();
    void UnregisterTypes();
    void UpdateIntro();

    std::vector<gfxHUDElement*> m_elements;
    bool m_active = true;
    bool m_showHUD = true;
    uint32_t m_groupMask = 1;
    int32_t m_currentPass = 3;
    int32_t m_layoutMode = 1;
    int32_t m_introState = 0;
    float m_introTimer = 0.0f;
    bool m_letterbox = false;
    utlObjectFactory_Base* m_factory = nullptr;
    bool m_ownFactory = false;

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

class utlSerializer;
// The checkpoint state of the HUD: "ObjectiveHealthBars", "ObjectiveMarkers" and
// "ObjectiveTimer" in that order (an element the HUD lacks is skipped); one pass that writes or
// reads. False when a read was refused (what was read before it stays).
bool gfxHUD_SerialiseCheckpoint(utlSerializer& serializer);
