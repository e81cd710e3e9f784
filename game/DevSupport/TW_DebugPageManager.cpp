/*
 * Runs the debug overlay: a menu of pages, the open page with its controls, the drawing calls they
 * use and the input that drives them. Window messages reach twDebugInput through a chained hook,
 * and the button edges last until the manager has updated the open page. Named signals arrive
 * through connection records at both the manager and the open page, and the manager's page-open
 * flag decides which of them acts on a key. A second flag says whether the overlay is shown at
 * all. The manager deletes its pages and a page deletes its controls.
 */
#include "DevSupport/TW_DebugPageManager.h"

#include <algorithm>
#include <cstdio>

#include "AI/Mission/AI_NetworkGame.h"
#include "DevSupport/Messages/DS_DebugMessage.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Input/CTL_Recording.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "PM_Draw.h"
#include "PM_FontLayout.h"
#include "PM_Viewport.h"
#include "PM_RenderControl.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

namespace
{
// The build's change number shown in the menu and the page headers (no change numbers yet).
constexpr int32_t kBuildChange = 0;

// Kept at file level, so it stays registered when a manager is destroyed. Null means that nobody
// is told.
twDebugPageManager::OverlayHiddenHook s_twDebugOverlayHiddenHook = nullptr;

pmFont* twDebug_Font()
{
    twDebugPageManager* manager = twDebugPageManager::GetInstance();
    return manager != nullptr ? manager->GetFont() : nullptr;
}

uint32_t twDebug_LerpColour(uint32_t from, uint32_t to, float t)
{
    uint32_t result = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        const float a = float((from >> shift) & 0xFFu);
        const float b = float((to >> shift) & 0xFFu);
        result |= uint32_t(a + (b - a) * t + 0.5f) << shift;
    }
    return result;
}

void twDebug_DrawColourBar(float x, uint32_t from, uint32_t to, int32_t cells)
{
    // The cells share a quarter of the unit square's height, whatever their number; 5 cells are
    // 0.05 high each.
    const float height = 0.25f / float(cells);
    // Dividing by cells - 1 makes the first cell exactly the one colour and the last exactly the
    // other, so at least two cells are needed. With 5 cells t is 0, 0.25, 0.5, 0.75 and 1.
    for (int32_t i = 0; i < cells; ++i)
        gfxHUD_DrawImageRect(x, 0.1f + height * float(i), 0.05f, height, nullptr, 0.0f, 0.0f, 1.0f, 1.0f,
                             twDebug_LerpColour(from, to, float(i) / float(cells - 1)), pmIm2DProjectionMode_UnitSquare);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Drawing helpers

void twDebug_PrintText(const char* text, float x, float y, float scale, uint32_t colour)
{
    pmFont* font = twDebug_Font();
    // Has to return before the matrix push below, which needs its matching pop.
    if (font == nullptr || text == nullptr)
        return;
    pmMatrixStack_PushIdentity();
    // The region is far larger than a viewport, which keeps its right and bottom edges away from
    // the text.
    const pmTextRegion region = {0.0f, 0.0f, 100000.0f, 100000.0f, pmTextAlign_Left, 0};
    pmFont_SetRegion(font, &region);
    // The colour is passed through entry 0 of the shared font's table, so the old entry is saved
    // and put back after printing.
    const uint32_t kept = pmFont_GetColorTableEntry(font, 0);
    pmFont_SetColorTableEntry(font, 0, colour);
    const pmTextTransform transform = {x, y, scale, scale, 0.0f};
    pmFont_PrintA(font, &transform, text, -1, 0);
    pmFont_SetColorTableEntry(font, 0, kept);
    pmMatrixStack_PopMatrix();
}

// Measures at the font's own size and then applies the scale. Without a font or text the result is
// 0 by 0, and either output may be null when the caller does not need it.
void twDebug_MeasureText(const char* text, float scale, float* width, float* height)
{
    pmFontStringSize size = {0.0f, 0.0f};
    if (pmFont* font = twDebug_Font(); font != nullptr && text != nullptr)
        pmFont_MeasureString(&size, font, text, 0);
    if (width != nullptr)
        *width = size.width * scale;
    if (height != nullptr)
        *height = size.height * scale;
}

void twDebug_FillRect(float x, float y, float width, float height, uint32_t colour)
{
    // Takes viewport pixels from the top left, unlike the colour bars, which use the unit square.
    gfxHUD_DrawImageRect(x, y, width, height, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, colour,
                         pmIm2DProjectionMode_TopLeftPixels);
}

void twDebug_OutlineRect(float x, float y, float width, float height, uint32_t colour)
{
    // The border lies inside the rectangle. The side pieces leave out the top and bottom rows, so
    // no corner is drawn twice, which would show with a translucent colour; a height of 16 gives
    // sides of 14.
    twDebug_FillRect(x, y, width, 1.0f, colour);
    twDebug_FillRect(x, y + height - 1.0f, width, 1.0f, colour);
    twDebug_FillRect(x, y + 1.0f, 1.0f, height - 2.0f, colour);
    twDebug_FillRect(x + width - 1.0f, y + 1.0f, 1.0f, height - 2.0f, colour);
}

void twDebug_DrawLine(float x0, float y0, float x1, float y1, uint32_t colour)
{
    // Lines of the overlay are horizontal or vertical: one pixel thick rectangles.
    twDebug_FillRect(std::min(x0, x1), std::min(y0, y1), std::max(1.0f, std::abs(x1 - x0)),
                     std::max(1.0f, std::abs(y1 - y0)), colour);
}

void twDebug_DrawBoxedLabel(const char* text, float x, float y, uint32_t boxColour, uint32_t textColour)
{
    float width = 0.0f;
    float height = 0.0f;
    // Measured at the scale used for printing, so that the box fits the text. Without a font the
    // box has no size.
    twDebug_MeasureText(text, 1.0f, &width, &height);
    twDebug_FillRect(x, y, width, height, boxColour);
    twDebug_PrintText(text, x, y, 1.0f, textColour);
}

// ---------------------------------------------------------------------------------------------
// twDebugInput

namespace
{
// The hook that was set before ours. It is kept outside twDebugInput because the callback still
// has to pass messages on when no input object exists.
pmWindowMessageHook s_twDebugPreviousMessageHook = nullptr;

void twDebug_OnWindowMessage(void* window, int32_t message, uint64_t wParam, int64_t lParam)
{
    // Feeds the input state first and then passes every message on, whether or not it was used
    // here.
    if (twDebugInput* input = twDebugInput::GetInstance())
        input->OnWindowMessage(message, wParam, lParam);
    if (s_twDebugPreviousMessageHook != nullptr)
        s_twDebugPreviousMessageHook(window, message, wParam, lParam);
}
} // namespace

twDebugInput::twDebugInput()
{
    dsDebug_RecordCall("twDebugInput::twDebugInput");
    // In a retail environment no hook is set and m_listening keeps its initial value, on which the
    // destructor relies to leave the hook alone.
    if (enEnvironment_IsRetail())
        return;
    s_twDebugPreviousMessageHook = pmRenderControl_SetWindowMessageHook(&twDebug_OnWindowMessage);
    m_listening = true;
}

twDebugInput::~twDebugInput()
{
    dsDebug_RecordCall("twDebugInput::~twDebugInput");
    // Only while the hook is still the one set here: a later hook keeps its chain (ours then
    // passes messages on without a state to feed).
    if (m_listening)
    {
        // Setting a hook returns the one it replaces, which is how the current hook is found out.
        // If that turns out to be another one, it is put straight back.
        const pmWindowMessageHook current = pmRenderControl_SetWindowMessageHook(s_twDebugPreviousMessageHook);
        if (current != &twDebug_OnWindowMessage)
            pmRenderControl_SetWindowMessageHook(current);
    }
}

// Turns a recorded pointer event back into a window message in the form that OnWindowMessage
// unpacks. An event that is neither a move nor a button press is sent as a button release.
void twDebug_ReplayPointer(int32_t event, int32_t x, int32_t y, int32_t button)
{
    // Each coordinate is cut to 16 bits before it is widened, so a negative x does not fill the
    // half that holds y: x -1 and y 2 give 0x0002FFFF.
    const int64_t lParam = int64_t(uint32_t(uint16_t(int16_t(x))) | uint32_t(uint16_t(int16_t(y))) << 16);
    const int32_t message = event == ctlReplayPointer_Move         ? pmWindowMessage_MouseMove
                            : event == ctlReplayPointer_ButtonDown ? pmWindowMessage_MouseButtonDown
                                                                   : pmWindowMessage_MouseButtonUp;
    pmRenderControl_HandleMessage(nullptr, message, event == ctlReplayPointer_Move ? 0u : uint64_t(button), lParam);
}

void twDebug_ReplayTyping(int32_t code, int32_t value)
{
    // The value goes through uint32_t so that a negative one is not sign-extended to 64 bits. A
    // code other than the character code is sent as a key press.
    pmRenderControl_HandleMessage(nullptr, code == ctlRecordingCode_Character ? pmWindowMessage_Char : pmWindowMessage_KeyDown,
                                  uint64_t(uint32_t(value)), 0);
}

void twDebugInput::OnWindowMessage(int32_t message, uint64_t wParam, int64_t lParam)
{
    // A run being recorded keeps what was typed, so that its replay edits the text fields as it did.
    if (message == pmWindowMessage_Char || message == pmWindowMessage_KeyDown)
    {
        // 0x10FFFF is the highest Unicode code point; larger values are not recorded.
        if (ctlInputRecorder* recorder = ctl_GetRecorder(); recorder != nullptr && wParam <= 0x10FFFF)
        {
            if (message == pmWindowMessage_Char)
                recorder->RecordCharacter(uint32_t(wParam));
            else
                recorder->RecordEditKey(int32_t(wParam));
        }
        // Typing ends here and never touches the pointer state.
        return;
    }
    if (message != pmWindowMessage_MouseMove && message != pmWindowMessage_MouseButtonDown &&
        message != pmWindowMessage_MouseButtonUp)
        return;
    // The 16-bit casts bring the sign back, so 0x0002FFFF becomes x -1 and y 2. Coordinates are
    // negative when the pointer is left of or above the window's origin.
    const int32_t x = int16_t(uint16_t(lParam & 0xFFFF)), y = int16_t(uint16_t((lParam >> 16) & 0xFFFF));
    SetPosition(float(x), float(y));
    // For button messages wParam is the button's number. A number above 2 still moves the pointer
    // but changes no button and is not recorded below.
    if (message != pmWindowMessage_MouseMove && wParam <= 2)
        SetButton(int32_t(wParam), message == pmWindowMessage_MouseButtonDown);
    // A run being recorded keeps the pointer, so that its replay drives the pages as it did.
    if (ctlInputRecorder* recorder = ctl_GetRecorder())
    {
        if (message == pmWindowMessage_MouseMove)
            recorder->RecordPointerMove(x, y);
        else if (wParam <= 2)
            recorder->RecordPointerButton(int32_t(wParam), message == pmWindowMessage_MouseButtonDown, x, y);
    }
}

void twDebugInput::SetButton(int32_t button, bool down)
{
    if (button < 0 || button > 2)
        return;
    Button& state = m_buttons[button];
    // An edge is set only when the state changes, so both edges must be worked out before down is
    // overwritten. A second down message in a row gives pressed 0, because the button was already
    // down.
    state.pressed = down && state.down == 0 ? 1 : 0;
    state.released = !down && state.down != 0 ? 1 : 0;
    state.down = down ? 1 : 0;
}

void twDebugInput::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
}

// Ends the one-update life of pressed and released; down stays, since a held button is still held.
void twDebugInput::ClearEdges()
{
    for (Button& button : m_buttons)
    {
        button.pressed = 0;
        button.released = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// twDebugInputConnections

twDebugInputConnections::twDebugInputConnections(void* owner, uint32_t capacity)
    : m_records(new ctlInputConnection[capacity]), m_owner(owner), m_capacity(capacity)
{
}

// Takes the next free record for the signal. The result is false only when the records are used
// up: without an input manager the record is still counted and the result is true, though nothing
// is linked.
bool twDebugInputConnections::Connect(const char* signal, ctlInputMethod handler)
{
    if (m_count >= m_capacity)
    {
        crLog_Error("twDebugInputConnections::Connect - all %u record(s) are used, \"%s\" is not connected\n",
                    m_capacity, signal);
        return false;
    }
    ctlInputConnection& record = m_records[m_count++];
    // The slot may have served an earlier connection, so it is unlinked before it is handed out
    // again.
    record.Disconnect();
    record.priority = 0;
    m_connected = true;
    twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* receiver = input != nullptr ? input->GetSignalManager(0) : nullptr;
    // The receiver is given the record's address, so the records have to stay where they are; the
    // array is allocated once and never grows.
    if (receiver != nullptr)
        receiver->Connect(ctlSignalName_GetIndex(crString(signal)), m_owner, handler, nullptr, &record);
    return true;
}

void twDebugInputConnections::Disconnect()
{
    for (uint32_t i = 0; i < m_count; ++i)
    {
        m_records[i].Disconnect();
        m_records[i].priority = INT32_MAX;
    }
    // Starting again from the first record lets a page connect on every opening without running
    // out of its fixed number.
    m_count = 0;
    m_connected = false;
}

// Can be lower than the number of Connect calls, because a record taken without a receiver is not
// linked.
uint32_t twDebugInputConnections::GetLinkedCount() const
{
    uint32_t linked = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        linked += m_records[i].IsLinked() ? 1u : 0u;
    return linked;
}

// ---------------------------------------------------------------------------------------------
// twDebugPage

twDebugPage::twDebugPage(const char* title, const char* owner, uint32_t flags)
    : m_input(new twDebugInputConnections(this, 12)), m_flags(flags), m_title(title), m_owner(owner),
      m_helpText("No help provided.")
{
    // Room for the usual number of controls, not a limit.
    m_controls.reserve(32);
}

twDebugPage::~twDebugPage()
{
    dsDebug_RecordCall("twDebugPage::~twDebugPage");
    // The records name this page as their owner, so they are unlinked before its controls go and
    // no signal reaches a half-destroyed page.
    m_input->Disconnect();
    for (twDebugControl* control : m_controls)
        delete control;
}

void twDebugPage::Render()
{
    // Controls are drawn in the order they were added, so a later one covers an earlier one where
    // they overlap.
    DrawHeader();
    for (twDebugControl* control : m_controls)
        if (!control->IsHidden())
            control->Render();
}

// Lets the focus follow the pointer. Where several controls lie under it, the last one in the list
// ends up with the focus; with none under it, the focus stays where it was.
void twDebugPage::Update(float)
{
    twDebugInput* input = twDebugInput::GetInstance();
    if (input == nullptr)
        return;
    const twDebugPoint cursor = {input->GetX(), input->GetY()};
    for (twDebugControl* control : m_controls)
    {
        if (control == m_focused || !control->IsFocusable() || control->IsHidden() || !control->HitTest(cursor))
            continue;
        // The old control is told before m_focused changes, so that no two controls are marked as
        // focused.
        if (m_focused != nullptr)
            m_focused->SetFocused(false);
        m_focused = control;
        m_focused->SetFocused(true);
        const char* text = control->GetText();
        crLog_Info("twDebugPage - \"%s\" pointer on \"%s\"\n", m_title.c_str(), text != nullptr ? text : "");
    }
}

// Pages without the input flag get no key connections from here.
void twDebugPage::OnActivate()
{
    if ((m_flags & kInputFlag) != 0)
        ConnectInput();
}

void twDebugPage::OnDeactivate()
{
    if ((m_flags & kInputFlag) != 0)
        DisconnectInput();
}

void twDebugPage::ConnectInput()
{
    // Opening a page that is still connected would otherwise take more records and run each
    // handler twice for a press.
    if (m_input->IsConnected())
        return;
    m_input->Connect("Up", ctlInputMethodOf<twDebugPage, &twDebugPage::OnUp>);
    m_input->Connect("Down", ctlInputMethodOf<twDebugPage, &twDebugPage::OnDown>);
    m_input->Connect("Activate", ctlInputMethodOf<twDebugPage, &twDebugPage::OnActivateKey>);
}

void twDebugPage::DisconnectInput() { m_input->Disconnect(); }

void twDebugPage::Open()
{
    crLog_Info("twDebugPage - \"%s\" opened\n", m_title.c_str());
    // Set before the input is connected, because the press of Activate that opened the page from
    // the menu may also reach the page's own handler. OnActivateKey ignores presses until the
    // first update has cleared it.
    m_justOpened = 1;
    m_open = 1;
    OnActivate();
}

// m_focused itself is kept, so the page reopens with the same control chosen; the control is only
// told that it lost the focus.
void twDebugPage::Close()
{
    m_open = 0;
    OnDeactivate();
    if (m_focused != nullptr)
        m_focused->OnFocusLost();
}

// The page takes ownership and deletes the control in its destructor, so a control must come from
// new and be added once. The first one that is visible and can take the focus gets it.
void twDebugPage::AddControl(twDebugControl* control)
{
    if (control == nullptr)
        return;
    m_controls.push_back(control);
    if (m_focused == nullptr && control->IsFocusable() && !control->IsHidden())
    {
        m_focused = control;
        control->SetFocused(true);
    }
}

void twDebugPage::FocusFirstControl()
{
    if (m_controls.empty())
        return;
    if (m_focused != nullptr)
        m_focused->SetFocused(false);
    // Cleared before the search, so the page has no focus when no control qualifies.
    m_focused = nullptr;
    for (twDebugControl* control : m_controls)
        if (control->IsFocusable() && !control->IsHidden())
        {
            m_focused = control;
            control->SetFocused(true);
            return;
        }
}

// Moves the focus by one control in either direction, going round at the ends and passing over
// hidden and unfocusable ones.
void twDebugPage::FocusStep(int32_t direction)
{
    if (m_focused == nullptr)
    {
        FocusFirstControl();
        return;
    }
    m_focused->SetFocused(false);
    const auto found = std::find(m_controls.begin(), m_controls.end(), m_focused);
    if (found == m_controls.end())
    {
        crLog_Fatal("Expected to find the focused control in the control list for debug page %s.\n",
                    m_title.c_str());
        return;
    }
    const int32_t count = int32_t(m_controls.size());
    const int32_t start = int32_t(found - m_controls.begin());
    // Adding count keeps the left side of % from going negative: with 5 controls, a step of -1
    // from index 0 gives (0 - 1 + 5) % 5 = 4. The search stops when it is back at the start.
    for (int32_t index = (start + direction + count) % count; index != start;
         index = (index + direction + count) % count)
    {
        twDebugControl* control = m_controls[size_t(index)];
        if (control->IsFocusable() && !control->IsHidden())
        {
            m_focused = control;
            break;
        }
    }
    // When no other control qualified, m_focused is unchanged and the same control gets back the
    // focus taken from it above.
    m_focused->SetFocused(true);
}

void twDebugPage::FocusNextControl() { FocusStep(1); }
void twDebugPage::FocusPreviousControl() { FocusStep(-1); }

void twDebugPage::UpdateOpenPage(float dt)
{
    // Covers a page whose controls could not take the focus when they were added, for instance
    // because they were hidden then.
    if (m_focused == nullptr)
        FocusFirstControl();
    Update(dt);
    // Hidden controls are updated as well; hiding affects only drawing and focus here.
    for (twDebugControl* control : m_controls)
        control->Update(dt);
    // Cleared last, so the press that opened the page is ignored for the whole of its first
    // update.
    m_justOpened = 0;
}

void twDebugPage::DrawHeader()
{
    const float width = float(pmRenderControl_GetViewportWidth());
    twDebug_DrawLine(32.0f, 32.0f, width - 32.0f, 32.0f, twDebugColour_White);
    twDebug_PrintText(m_title.c_str(), 32.0f, 10.0f, 0.5f, twDebugColour_White);
    char version[64];
    std::snprintf(version, sizeof(version), "TRW Code v%i", kBuildChange);
    twDebug_PrintText(version, width * 0.5f, 10.0f, 0.5f, twDebugColour_White);
    float ownerWidth = 0.0f;
    // Measured at the scale it is printed in, so that the text ends 32 pixels from the right edge:
    // at a width of 1280, a text 100 wide starts at 1148.
    twDebug_MeasureText(m_owner.c_str(), 0.5f, &ownerWidth, nullptr);
    twDebug_PrintText(m_owner.c_str(), width - 32.0f - ownerWidth, 10.0f, 0.5f, twDebugColour_White);
}

bool twDebugPage::OnUp(const ctlInputData& data)
{
    if (data.IsPressed())
        FocusPreviousControl();
    return false;
}

bool twDebugPage::OnDown(const ctlInputData& data)
{
    if (data.IsPressed())
        FocusNextControl();
    return false;
}

bool twDebugPage::OnActivateKey(const ctlInputData& data)
{
    // A control the page hid since it took the focus is not there to press.
    if (data.IsPressed() && m_justOpened == 0 && m_focused != nullptr && !m_focused->IsHidden())
    {
        m_focused->Activate();
        // The control's text after the press: a switch's label names its new state.
        if (const char* text = m_focused != nullptr ? m_focused->GetText() : nullptr)
            crLog_Info("twDebugPage - \"%s\" activated \"%s\"\n", m_title.c_str(), text);
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// twDebugPageManager

twDebugPageManager::twDebugPageManager()
{
    dsDebug_RecordCall("twDebugPageManager::twDebugPageManager");
    m_pages.reserve(64);
    m_font = pmFont_FindManagedFont(aiNetwork_IsNetworkGame() ? "Calibri" : "TNR22");
    // A missing font is reported here, and the drawing code checks for null and leaves the text
    // out.
    if (m_font == nullptr)
        crLog_Fatal("Failed to load font for debug page manager..\n");
    m_menuIndex = 0;
    // In a retail environment m_input stays null, so the overlay listens to no keys; the other
    // methods check for that.
    if (!enEnvironment_IsRetail())
    {
        m_input.reset(new twDebugInputConnections(this, 20));
        ConnectInput();
    }
}

twDebugPageManager::~twDebugPageManager()
{
    dsDebug_RecordCall("twDebugPageManager::~twDebugPageManager");
    // Unlinked before the pages are deleted, since the handlers reach into the page list.
    if (m_input != nullptr)
        m_input->Disconnect();
    for (twDebugPage* page : m_pages)
        delete page;
}

void twDebugPageManager::SetOverlayHiddenHook(OverlayHiddenHook hook) { s_twDebugOverlayHiddenHook = hook; }

// Hands the page over to the manager, which deletes it. The menu lists pages in the order they are
// added.
void twDebugPageManager::AddPage(twDebugPage* page)
{
    dsDebug_RecordCall("twDebugPageManager::AddPage");
    m_pages.push_back(page);
}

// The page at the menu's position, whether or not it is open. Null for an empty list or an index
// outside it, so callers test the result.
twDebugPage* twDebugPageManager::GetCurrentPage() const
{
    if (m_menuIndex < 0 || m_menuIndex >= int32_t(m_pages.size()))
        return nullptr;
    return m_pages[size_t(m_menuIndex)];
}

// Every page gets its UpdateAlways even while the overlay is hidden; the full update is for the
// open page of a shown overlay.
void twDebugPageManager::Update(float dt)
{
    dsDebug_RecordCall("twDebugPageManager::Update");
    for (twDebugPage* page : m_pages)
        if (page != nullptr)
            page->UpdateAlways(dt);
    if (m_shown != 0 && m_pageOpen != 0)
        if (twDebugPage* page = GetCurrentPage())
            page->UpdateOpenPage(dt);
    // Has to come after the page's update, which reads the pressed and released edges; clearing
    // them earlier would lose the clicks.
    if (m_shown != 0)
        if (twDebugInput* input = twDebugInput::GetInstance())
            input->ClearEdges();
}

void twDebugPageManager::UpdateSimulation(bool simulating)
{
    dsDebug_RecordCall("twDebugPageManager::UpdateSimulation");
    if (m_shown != 0 && m_pageOpen != 0)
        if (twDebugPage* page = GetCurrentPage())
            page->UpdateSimulation(simulating);
}

void twDebugPageManager::Render()
{
    dsDebug_RecordCall("twDebugPageManager::Render");
    // Runs before the test of m_shown, so a page can draw in the world while the overlay is
    // hidden.
    for (twDebugPage* page : m_pages)
        if (page != nullptr)
            page->RenderAlways();
    if (m_shown == 0)
        return;
    gfxHUD_Apply2DState();
    // Text cursors leave their own scale in this shared font, so it is set back to 1 before the
    // menu or page draws.
    if (m_font != nullptr)
        pmFont_SetScaleAndRenderStates(m_font, 1.0f, -1.0f, -1.0f);
    if (m_pageOpen == 0)
        DrawMenu();
    else if (twDebugPage* page = GetCurrentPage())
        page->Render();
}

void twDebugPageManager::OnMissionRestart()
{
    dsDebug_RecordCall("twDebugPageManager::OnMissionRestart");
    for (twDebugPage* page : m_pages)
        if (page != nullptr)
            page->OnMissionRestart();
}

// Goes to the page at the menu's position, open or not, whereas a mission restart reaches all
// pages.
void twDebugPageManager::OnEntityDied(int32_t entityId)
{
    if (twDebugPage* page = GetCurrentPage())
        page->OnEntityDied(entityId);
}

// Goes straight to the page at the menu's position, without a stop in the menu.
void twDebugPageManager::OpenPage()
{
    m_shown = 1;
    m_pageOpen = 1;
    if (twDebugPage* page = GetCurrentPage())
        page->Open();
}

void twDebugPageManager::HideOverlay()
{
    // Close is run only for a page that is open, so its OnDeactivate is not called without an
    // opening.
    if (m_pageOpen != 0)
        if (twDebugPage* page = GetCurrentPage())
            page->Close();
    m_pageOpen = 0;
    SetShown(false);
}

void twDebugPageManager::ConnectInput()
{
    if (m_input == nullptr || m_input->IsConnected())
        return;
    m_input->Connect("DebugScreenToggle", ctlInputMethodOf<twDebugPageManager, &twDebugPageManager::OnToggle>);
    m_input->Connect("Up", ctlInputMethodOf<twDebugPageManager, &twDebugPageManager::OnUp>);
    m_input->Connect("Down", ctlInputMethodOf<twDebugPageManager, &twDebugPageManager::OnDown>);
    m_input->Connect("Activate", ctlInputMethodOf<twDebugPageManager, &twDebugPageManager::OnActivateKey>);
    m_input->Connect("Cancel", ctlInputMethodOf<twDebugPageManager, &twDebugPageManager::OnCancel>);
}

void twDebugPageManager::DisconnectInput()
{
    if (m_input != nullptr)
        m_input->Disconnect();
}

void twDebugPageManager::SetShown(bool shown)
{
    // The page sequence a run went through, the same on every device.
    crLog_Info("twDebugPageManager - overlay %s\n", shown ? "shown" : "hidden");
    m_shown = shown ? 1 : 0;
    // The hook is asked whether the overlay is hidden, so it gets the opposite of shown.
    if (s_twDebugOverlayHiddenHook != nullptr)
        s_twDebugOverlayHiddenHook(!shown);
}

bool twDebugPageManager::OnToggle(const ctlInputData& data)
{
    // The release of the key arrives here too; acting on it would undo the press.
    if (!data.IsPressed())
        return false;
    if (m_pageOpen != 0)
        if (twDebugPage* page = GetCurrentPage())
        {
            if (m_shown != 0)
                page->Close();
            else
                page->Open();
        }
    // Showing the overlay again therefore starts in the menu, at the position it had.
    m_pageOpen = 0;
    SetShown(m_shown == 0);
    return false;
}

bool twDebugPageManager::OnUp(const ctlInputData& data)
{
    // The page listens to the same signal, so the menu stays still while a page is open. Moving up
    // from 0 goes round to the last page, 4 of 5; with no pages the index becomes -1, which
    // GetCurrentPage and DrawMenu treat as no page.
    if (data.IsPressed() && m_pageOpen == 0)
        m_menuIndex = m_menuIndex - 1 < 0 ? int32_t(m_pages.size()) - 1 : m_menuIndex - 1;
    return false;
}

bool twDebugPageManager::OnDown(const ctlInputData& data)
{
    // Goes from the last page back to 0, and stays at 0 when there are no pages.
    if (data.IsPressed() && m_pageOpen == 0)
        m_menuIndex = m_menuIndex + 1 >= int32_t(m_pages.size()) ? 0 : m_menuIndex + 1;
    return false;
}

bool twDebugPageManager::OnActivateKey(const ctlInputData& data)
{
    // While a page is open the key belongs to that page's own handler.
    if (!data.IsPressed() || m_shown == 0 || m_pageOpen != 0 || m_pages.empty())
        return false;
    m_pageOpen = 1;
    if (twDebugPage* page = GetCurrentPage())
        page->Open();
    return false;
}

bool twDebugPageManager::OnCancel(const ctlInputData& data)
{
    if (!data.IsPressed())
        return false;
    // Cancel steps back one level at a time: from an open page to the menu, and from the menu to a
    // hidden overlay.
    if (m_pageOpen == 0)
    {
        if (m_shown != 0)
            SetShown(false);
        return false;
    }
    m_pageOpen = 0;
    if (twDebugPage* page = GetCurrentPage())
        page->Close();
    return false;
}

void twDebugPageManager::DrawMenu()
{
    char title[64];
    std::snprintf(title, sizeof(title), "Tarnwing, Code v%i", kBuildChange);
    twDebug_PrintText(title, 64.0f, 30.0f, 0.5f, twDebugColour_White);
    float y = 120.0f;
    // The factor equals the scale the titles are printed in. Without a font it is 0, but then no
    // text is drawn either.
    const float lineHeight = m_font != nullptr ? pmFont_GetLineHeight(m_font) * 0.8f : 0.0f;
    // The list starts at the chosen page, so that page is always the top line and up to nine
    // follow: with 12 pages and index 5, pages 5 to 11 are listed.
    for (int32_t i = m_menuIndex; i < m_menuIndex + 10; ++i)
    {
        if (i < 0 || i >= int32_t(m_pages.size()) || m_pages[size_t(i)] == nullptr)
            continue;
        twDebug_PrintText(m_pages[size_t(i)]->GetTitle().c_str(), 64.0f, y, 0.8f,
                          i == m_menuIndex ? twDebugColour_Orange : twDebugColour_White);
        // Moves down only for a printed title, so a null entry leaves no gap.
        y += lineHeight;
    }
    // Grey rising, grey falling, then blue, green and red from black. Each bar is 0.05 wide and
    // they are placed 0.05 apart, so they touch.
    twDebug_DrawColourBar(0.85f, 0x000000FFu, 0xFFFFFFFFu, 8);
    twDebug_DrawColourBar(0.80f, 0xFFFFFFFFu, 0x000000FFu, 8);
    twDebug_DrawColourBar(0.75f, 0x000000FFu, 0x0000FFFFu, 5);
    twDebug_DrawColourBar(0.70f, 0x000000FFu, 0x00FF00FFu, 5);
    twDebug_DrawColourBar(0.65f, 0x000000FFu, 0xFF0000FFu, 5);
}
