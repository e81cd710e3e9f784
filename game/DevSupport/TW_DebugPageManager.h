#pragma once
// The in-game debug overlay of development runs: the mouse state it reads (twDebugInput), the
// key connections of its owners (twDebugInputConnections), the base of every page (twDebugPage)
// and the manager that owns the pages, the menu, the font and the overlay's keys.
// Main thread only. Colours are 0xRRGGBBAA, -1 opaque white.

#include <cstdint>
#include <memory>
#include <vector>

#include "Input/SignalManager/CTL_InputConnection.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

class twDebugControl;
struct pmFont;

// Colours of the overlay.
inline constexpr uint32_t twDebugColour_White = 0xFFFFFFFFu;
inline constexpr uint32_t twDebugColour_Black = 0x000000FFu;
inline constexpr uint32_t twDebugColour_Orange = 0xFF8000FFu;
inline constexpr uint32_t twDebugColour_Magenta = 0xFF00FFFFu;

// Mouse buttons (0 left, 1 middle, 2 right) and the cursor in window client pixels, fed by the
// window's mouse events or, headless, by the replay device's pointer codes.
class twDebugInput : public crSingleton<twDebugInput>
{
public:
    struct Button
    {
        uint8_t pressed = 0;   // went down since the last clear
        uint8_t down = 0;
        uint8_t released = 0;  // went up since the last clear
    };

    // Outside retail runs it listens to the window's mouse messages.
    twDebugInput();
    ~twDebugInput() override;

    // A window message: moves and button presses feed the state (the signed 16-bit halves of
    // lParam are the client position).
    void OnWindowMessage(int32_t message, uint64_t wParam, int64_t lParam);
    void SetButton(int32_t button, bool down);
    void SetPosition(float x, float y);
    // The pressed and released edges of every button back to false (down stays).
    void ClearEdges();

    const Button& GetButton(int32_t button) const { return m_buttons[button]; }
    float GetX() const { return m_x; }
    float GetY() const { return m_y; }

private:
    Button m_buttons[3];
    bool m_listening = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// Key handlers of one owner on the receiver of the first controller port, each at priority 0.
class twDebugInputConnections
{
public:
    twDebugInputConnections(void* owner, uint32_t capacity);
    ~twDebugInputConnections() { Disconnect(); }
    twDebugInputConnections(const twDebugInputConnections&) = delete;
    twDebugInputConnections& operator=(const twDebugInputConnections&) = delete;

    // Takes the next record for the signal; a signal nobody publishes leaves it unlinked. False
    // when every record is used.
    bool Connect(const char* signal, ctlInputMethod handler);
    // Unlinks every record in use; the count and the connected flag are cleared.
    void Disconnect();

    bool IsConnected() const { return m_connected; }
    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetLinkedCount() const;

private:
    std::unique_ptr<ctlInputConnection[]> m_records;
    void* m_owner;
    uint32_t m_capacity;
    uint32_t m_count = 0;
    bool m_connected = false;
};

class twDebugPage
{
public:
    static constexpr uint32_t kInputFlag = 1u;  // the page takes Up, Down and Activate while open

    twDebugPage(const char* title, const char* owner, uint32_t flags);
    virtual ~twDebugPage();
    twDebugPage(const twDebugPage&) = delete;
    twDebugPage& operator=(const twDebugPage&) = delete;

    // The open page: the header, then every control that is not hidden.
    virtual void Render();
    // Every page, every render (world markers).
    virtual void RenderAlways() {}
    virtual void UpdateSimulation(bool simulating) { (void)simulating; }
    // The open page: the focus follows the mouse (the last control under it wins).
    virtual void Update(float dt);
    virtual void UpdateAlways(float dt) { (void)dt; }
    virtual void OnActivate();
    virtual void OnDeactivate();
    virtual void OnMissionRestart() {}
    virtual void OnEntityDied(int32_t entityId) { (void)entityId; }

    // The page takes the control; the first focusable visible control gets the focus.
    void AddControl(twDebugControl* control);
    void FocusFirstControl();
    void FocusNextControl();
    void FocusPreviousControl();
    void UpdateOpenPage(float dt);
    void DrawHeader();
    void ConnectInput();
    void DisconnectInput();

    // Opening and closing as the manager and modal controls do it.
    void Open();
    void Close();

    const crString& GetTitle() const { return m_title; }
    const crString& GetOwner() const { return m_owner; }
    const crString& GetHelpText() const { return m_helpText; }
    void SetHelpText(const char* text) { m_helpText = text; }
    bool IsOpen() const { return m_open != 0; }
    bool IsJustOpened() const { return m_justOpened != 0; }
    uint32_t GetFlags() const { return m_flags; }
    twDebugControl* GetFocusedControl() const { return m_focused; }
    const std::vector<twDebugControl*>& GetControls() const { return m_controls; }
    const twDebugInputConnections& GetInputConnections() const { return *m_input; }

private:
    void FocusStep(int32_t direction);
    bool OnUp(const ctlInputData& data);
    bool OnDown(const ctlInputData& data);
    bool OnActivateKey(const ctlInputData& data);

    std::unique_ptr<twDebugInputConnections> m_input;
    uint32_t m_flags;
    uint8_t m_open = 0;
    crString m_title;
    crString m_owner;
    crString m_helpText;
    twDebugControl* m_focused = nullptr;
    std::vector<twDebugControl*> m_controls;  // owned
    uint8_t m_justOpened = 0;
};

class twDebugPageManager : public crSingleton<twDebugPageManager>
{
public:
    twDebugPageManager();
    ~twDebugPageManager() override;

    // Takes the page (a null page is stored too).
    void AddPage(twDebugPage* page);
    // The page at the menu index; null when the index names none.
    twDebugPage* GetCurrentPage() const;

    void Update(float dt);
    void UpdateSimulation(bool simulating);
    void Render();
    void OnMissionRestart();
    // The current page's OnEntityDied, shown or not.
    void OnEntityDied(int32_t entityId);
    // Shows the overlay with the page at the menu index open.
    void OpenPage();
    // Closes the open page and hides the overlay.
    void HideOverlay();
    void ConnectInput();
    void DisconnectInput();

    // The player's control is told whether the overlay is hidden (it takes the mouse back and
    // re-centres it); set by the game, absent in tests.
    typedef void (*OverlayHiddenHook)(bool hidden);
    static void SetOverlayHiddenHook(OverlayHiddenHook hook);

    bool IsShown() const { return m_shown != 0; }
    bool IsPageOpen() const { return m_pageOpen != 0; }
    int32_t GetMenuIndex() const { return m_menuIndex; }
    pmFont* GetFont() const { return m_font; }
    const std::vector<twDebugPage*>& GetPages() const { return m_pages; }
    bool HasInputConnections() const { return m_input != nullptr; }
    const twDebugInputConnections* GetInputConnections() const { return m_input.get(); }

    void DrawMenu();

private:
    void SetShown(bool shown);
    bool OnToggle(const ctlInputData& data);
    bool OnUp(const ctlInputData& data);
    bool OnDown(const ctlInputData& data);
    bool OnActivateKey(const ctlInputData& data);
    bool OnCancel(const ctlInputData& data);

    std::vector<twDebugPage*> m_pages;  // owned
    int32_t m_menuIndex = -1;
    pmFont* m_font = nullptr;
    uint8_t m_shown = 0;
    int32_t m_pageOpen = 0;
    std::unique_ptr<twDebugInputConnections> m_input;  // none in retail runs
};

// A replay's pointer event (ctlReplayPointer_*) as the window's mouse message, which the debug
// input and the UI cursor read; the game's main hands replays this receiver.
void twDebug_ReplayPointer(int32_t event, int32_t x, int32_t y, int32_t button);
// A replay's typing as the window's messages: a character (code 165) or a text-editing key (166).
void twDebug_ReplayTyping(int32_t code, int32_t value);

// Text drawing of the overlay in the manager's font: the pen at (x, y) in viewport pixels, y down.
void twDebug_PrintText(const char* text, float x, float y, float scale, uint32_t colour);
// The text's size at the scale in the manager's font ({0, 0} without one).
void twDebug_MeasureText(const char* text, float scale, float* width, float* height);
// Untextured rectangle and outline, and a line, in viewport pixels.
void twDebug_FillRect(float x, float y, float width, float height, uint32_t colour);
void twDebug_OutlineRect(float x, float y, float width, float height, uint32_t colour);
void twDebug_DrawLine(float x0, float y0, float x1, float y1, uint32_t colour);
// A box the size of the text at (x, y), the text over it (the systems proxy's boxed label).
void twDebug_DrawBoxedLabel(const char* text, float x, float y, uint32_t boxColour, uint32_t textColour);
