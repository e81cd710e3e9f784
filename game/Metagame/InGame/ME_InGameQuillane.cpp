/*
 * Drives one UI movie on its own stage: input goes in as key codes and pointer events, and a
 * command buffer comes out for drawing. Both constructors meet in Create, which builds the stage,
 * the command allocator and the bindings; no input arrives until SetActive(true) connects the
 * bindings and the pointer. Menu actions then run through PressKey or HandleStick to SendKey, and
 * a key the movie takes may play a sound. Update advances the stage, and Render rebuilds its
 * commands on each drawing. A screen may exist without a stage, so the methods that use m_stage
 * test it first.
 */
#include "Metagame/InGame/ME_InGameQuillane.h"

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/FW_MetaValues.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "StandardGame/SG_StickLatch.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Stage key codes and clip events the screens send.
constexpr int32_t kKeyLeft = 0;
constexpr int32_t kKeyRight = 1;
constexpr int32_t kKeyAlt1 = 2;
constexpr int32_t kKeyAlt2 = 3;
constexpr int32_t kKeySelect = 6;
constexpr int32_t kKeyEnter = 7;
constexpr int32_t kKeyUp = 8;
constexpr int32_t kKeyDown = 9;
constexpr int32_t kKeyPageLeft = 10;
constexpr int32_t kKeyPageRight = 11;
constexpr int32_t kKeyStart = 12;
constexpr int32_t kKeyEscape = 13;
// Fills the code argument of ReceiveEvent for pointer events, which carry no key.
constexpr int32_t kCodeNone = 14;
// Event numbers are separate from the key codes, though 12 and 13 occur in both: events go to
// ReceiveEvent, keys to KeyPress.
constexpr int32_t kEventRelease = 12;
constexpr int32_t kEventPress = 13;
// Front-end action sounds.
constexpr int32_t kSoundActivate = 0;
constexpr int32_t kSoundMove = 1;
constexpr int32_t kSoundCancel = 2;

// The handlers named through this are virtual, so a call through the member pointer reaches a
// derived screen's override.
template <bool (meInGameQuillane::*Member)(const ctlInputData&)>
constexpr ctlInputMethod kHandler = ctlInputMethodOf<meInGameQuillane, Member>;

// The menu actions in binding order.
const meInputBinding kMenuActions[] = {
    {"Activate", kHandler<&meInGameQuillane::HandleActivate>},
    {"Cancel", kHandler<&meInGameQuillane::HandleCancel>},
    {"Up", kHandler<&meInGameQuillane::HandleUp>},
    {"Down", kHandler<&meInGameQuillane::HandleDown>},
    {"Left", kHandler<&meInGameQuillane::HandleLeft>},
    {"Right", kHandler<&meInGameQuillane::HandleRight>},
    {"LeftAnalogX", kHandler<&meInGameQuillane::HandleLeftAnalogX>},
    {"LeftAnalogY", kHandler<&meInGameQuillane::HandleLeftAnalogY>},
    {"Alt1", kHandler<&meInGameQuillane::HandleAlt1>},
    {"Alt2", kHandler<&meInGameQuillane::HandleAlt2>},
    {"PageLeft", kHandler<&meInGameQuillane::HandlePageLeft>},
    {"PageRight", kHandler<&meInGameQuillane::HandlePageRight>},
    {"Start", kHandler<&meInGameQuillane::HandleStart>},
    {"Select", kHandler<&meInGameQuillane::HandleSelect>},
};
// Follows the table by itself, 14 entries now; the table must stay within kBindingCapacity (56).
constexpr uint32_t kMenuActionCount = sizeof(kMenuActions) / sizeof(kMenuActions[0]);

// The root transform of a movie drawn over the 16:9 area: the movie's units scaled onto it.
qlnRenderParameters meInGameQuillane_AreaParameters(const qlnAnimation* movie)
{
    return muloQuillaneSystem_MovieParameters(movie, float(pmRenderControl_GetWidescreenWidth()),
                                              float(pmRenderControl_GetWidescreenHeight()));
}

// Null while there is no input manager; SetActive then shows the screen without connecting input.
ctlSignalManager* meInGameQuillane_Receiver()
{
    const twInputManager* input = twInputManager::GetInstance();
    return input != nullptr ? input->GetSignalManager(0) : nullptr;
}

// The pointer's callbacks are plain functions with a user pointer. SetActive stores a
// meInGameQuillane* there, which is what makes the cast back from void* valid; the virtual call
// then reaches an override.
void meInGameQuillane_OnCursorPress(void* screen, sgCursor*)
{
    static_cast<meInGameQuillane*>(screen)->HandleCursorPress();
}

void meInGameQuillane_OnCursorRelease(void* screen, sgCursor*)
{
    static_cast<meInGameQuillane*>(screen)->HandleCursorRelease();
}

void meInGameQuillane_OnCursorMove(void* screen, sgCursor*)
{
    static_cast<meInGameQuillane*>(screen)->HandleCursorMove();
}

// Read anew for each pointer move, so a changed back buffer size counts at once. The viewport is
// taken to be the whole back buffer.
sgCursorScreen meInGameQuillane_CursorScreen()
{
    sgCursorScreen screen;
    screen.backBufferWidth = float(pmRenderControl_GetBackBufferWidth());
    screen.backBufferHeight = float(pmRenderControl_GetBackBufferHeight());
    screen.widescreenWidth = float(pmRenderControl_GetWidescreenWidth());
    screen.widescreenHeight = float(pmRenderControl_GetWidescreenHeight());
    screen.viewportWidth = screen.backBufferWidth;
    screen.viewportHeight = screen.backBufferHeight;
    return screen;
}
} // namespace

meInGameQuillane::meInGameQuillane(const crString& movieName) : m_movieName(movieName)
{
    qlnAnimation* movie = nullptr;
    if (!movieName.empty())
    {
        const coMemoryPoolScope pool(coMemoryPoolType_InGameFrontEnd);
        // The mission's file cache holds the movie: it is read at once.
        movie = muloQuillaneSystem_NullWhenEmpty(muloQuillaneSystem_LoadMovie(movieName.c_str(), false, false));
    }
    Create(movie);
}

// m_movieName stays empty here, so the first-frame output calls it "a screen".
meInGameQuillane::meInGameQuillane(qlnAnimation* movie)
{
    Create(movie);
}

// The pool pushed here must be popped at the end, so don't add a return in between. The pointer's
// position is read once, at construction, and is 0, 0 without a game state.
void meInGameQuillane::Create(qlnAnimation* movie)
{
    const meGameState* state = meGameState::GetInstance();
    m_cursor.Init(state != nullptr ? state->cursorX : 0.0f, state != nullptr ? state->cursorY : 0.0f);
    coMemoryPools::PushPool(coMemoryPoolType_InGameFrontEnd);
    m_movie = movie;
    // Without a movie there is neither stage nor allocator.
    if (m_movie != nullptr)
    {
        if (qlnInstanceManager* instances = qlnInstanceManager::GetInstance())
            m_stage = instances->CreateStage(m_movie, meInGameQuillane_AreaParameters(m_movie));
        // The movie stops on its last frame.
        if (m_stage != nullptr)
            m_stage->SetStateFlag(false);
        m_commands = std::make_unique<utlLinearAllocator>();
        m_commands->Init(kCommandBytes);
        m_commands->Reset();
    }
    // Made even without a movie, because SetActive and GetConnectedActionCount use m_bindings
    // without a null test.
    m_bindings =
        std::make_unique<meInputBindings<meInGameQuillane, kBindingCapacity>>(this, kMenuActions, kMenuActionCount);
    pmTexture_SetLoadRoot(2);
    coMemoryPools::PopPool(coMemoryPoolType_InGameFrontEnd);
}

meInGameQuillane::~meInGameQuillane()
{
    // Input is cut before the stage is released, since the handlers reach into m_stage. The
    // pointer's position isn't stored here; only SetActive(false) does that.
    m_bindings.reset();
    m_cursor.Disconnect();
    muloQuillaneSystem_ReleaseScreen(m_stage, m_commands, m_movie);
}

void meInGameQuillane::Update()
{
    // A lost device stops the update only; Render doesn't test m_deviceLost.
    if (m_stage == nullptr || !m_active || m_deviceLost)
        return;
    m_cursor.SetBounds(float(pmRenderControl_GetBackBufferWidth()), float(pmRenderControl_GetBackBufferHeight()));
    m_stage->Update();
    m_stage->SetStateValue(0);
}

void meInGameQuillane::Render()
{
    if (m_commands == nullptr || m_stage == nullptr || !m_active)
        return;
    pmViewport* viewport = pmViewportStack_GetTop();
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    if (viewport == nullptr || core == nullptr)
        return;
    // Begin and End must pair, so the tests that can return come before this call.
    sgQuillane::BeginUIViewport(viewport);
    // Set on each drawing, so the movie follows a change of the widescreen size.
    m_stage->SetRenderParameters(meInGameQuillane_AreaParameters(m_movie));
    // The buffer is reused: without this reset the commands of successive frames would pile up in
    // the same kCommandBytes.
    m_commands->Reset();
    m_stage->BuildRootScene(m_commands.get(), float(pmRenderControl_GetWidescreenWidth()),
                            float(pmRenderControl_GetWidescreenHeight()));
    core->RenderCommandBuffer(*m_commands, -1);
    sgQuillane::EndUIViewport(viewport);
    // Drawings are counted only until the frame is written. With a settle count of 3, the fourth
    // drawing writes it, and the flag then stops both the count and the write.
    if (!m_firstFrameWritten && ++m_shownFrames > muloScreen_SettleFrames())
    {
        m_firstFrameWritten = true;
        WriteFirstFrame();
    }
}

void meInGameQuillane::WriteFirstFrame() const
{
    muloScreen_WriteFirstFrame("meInGameQuillane", m_movieName.empty() ? "a screen" : m_movieName.c_str());
}

void meInGameQuillane::SetActive(bool active)
{
    if (active == m_active)
        return;
    if (!active)
    {
        // The position is read after Disconnect, which must therefore leave GetX and GetY intact.
        m_active = false;
        m_bindings->Unbind();
        m_cursor.Disconnect();
        StoreCursorPosition();
        return;
    }
    m_active = true;
    if (ctlSignalManager* receiver = meInGameQuillane_Receiver())
    {
        m_bindings->Bind(*receiver, 0);
        sgCursor::Callback press;
        press.user = this;
        press.callback = &meInGameQuillane_OnCursorPress;
        // Copied from press to carry the same user pointer; only the function differs.
        sgCursor::Callback release = press;
        release.callback = &meInGameQuillane_OnCursorRelease;
        sgCursor::Callback move = press;
        move.callback = &meInGameQuillane_OnCursorMove;
        m_cursor.SetCallbacks(press, release, move);
        m_cursor.Connect(*receiver, 0);
    }
    pmTexture_SetLoadRoot(2);
    m_cursor.SetBounds(float(pmRenderControl_GetBackBufferWidth()), float(pmRenderControl_GetBackBufferHeight()));
    // Clears a "true" left from before, which would otherwise swallow this screen's first sound.
    if (fwMetaValues* values = fwMetaValues::GetInstance())
    {
        const coMemoryPoolScope pool(coMemoryPoolType_GlobalMetagame);
        values->SetMetaValue("feIgnoreSound", "false");
    }
}

void meInGameQuillane::StoreCursorPosition() const
{
    if (meGameState* state = meGameState::GetInstance())
    {
        state->cursorX = m_cursor.GetX();
        state->cursorY = m_cursor.GetY();
    }
}

// PressKey and HandleStick both send through here, so one override sees the keys of buttons and
// stick alike.
bool meInGameQuillane::SendKey(int32_t key)
{
    return m_stage != nullptr && m_stage->KeyPress(key);
}

bool meInGameQuillane::SoundGateOpens()
{
    // The movie's "feIgnoreSound" is read and reset whatever the game state's sound says.
    const bool allowed = muloQuillaneFocusObject::ConsumeIgnoreSound();
    // Tested after the flag is consumed: a short circuit ahead of it would leave "true" standing
    // for a later key.
    const meGameState* state = meGameState::GetInstance();
    return allowed && state != nullptr && state->IsSoundEnabled();
}

bool meInGameQuillane::PressKey(const ctlInputData& input, int32_t key, int32_t sound)
{
    if (!input.IsPressed())
        return false;
    // The key goes first, so a "feIgnoreSound" set while the movie handles it counts for this
    // press. A key the movie refuses leaves the flag alone, yet the press is still consumed.
    if (SendKey(key) && SoundGateOpens())
        aiSound_PlayFrontendActionSound(sound);
    return true;
}

bool meInGameQuillane::HandleStick(const ctlInputData& input, bool* latches, int32_t negativeKey, int32_t positiveKey)
{
    const float value = input.GetValue();
    // Each controller has its own latch. From the centre, -0.95 is a deflection and sends
    // negativeKey; staying at -0.95 is held, consumed without a second key; back at -0.5 it is
    // centred and passed on.
    switch (sgStickLatch_Update(latches[input.GetControllerIndex()], value))
    {
    case sgStickLatch_Centred:
        return false;
    case sgStickLatch_Held:
        return true;
    case sgStickLatch_Deflected:
        break;
    }
    if (SendKey(value < 0.0f ? negativeKey : positiveKey) && SoundGateOpens())
        aiSound_PlayFrontendActionSound(kSoundMove);
    return true;
}

bool meInGameQuillane::HandleActivate(const ctlInputData& input)
{
    return PressKey(input, kKeyEnter, kSoundActivate);
}

bool meInGameQuillane::HandleCancel(const ctlInputData& input)
{
    return PressKey(input, kKeyEscape, kSoundCancel);
}

bool meInGameQuillane::HandleUp(const ctlInputData& input)
{
    return PressKey(input, kKeyUp, kSoundMove);
}

bool meInGameQuillane::HandleDown(const ctlInputData& input)
{
    return PressKey(input, kKeyDown, kSoundMove);
}

bool meInGameQuillane::HandleLeft(const ctlInputData& input)
{
    return PressKey(input, kKeyLeft, kSoundMove);
}

bool meInGameQuillane::HandleRight(const ctlInputData& input)
{
    return PressKey(input, kKeyRight, kSoundMove);
}

bool meInGameQuillane::HandleLeftAnalogX(const ctlInputData& input)
{
    return HandleStick(input, m_horizontalLatch, kKeyLeft, kKeyRight);
}

bool meInGameQuillane::HandleLeftAnalogY(const ctlInputData& input)
{
    // Up is positive.
    return HandleStick(input, m_verticalLatch, kKeyDown, kKeyUp);
}

// This and the handlers below for Alt2, paging, Start and Select share the move sound; the
// activate and cancel sounds belong to HandleActivate and HandleCancel alone.
bool meInGameQuillane::HandleAlt1(const ctlInputData& input)
{
    return PressKey(input, kKeyAlt1, kSoundMove);
}

bool meInGameQuillane::HandleAlt2(const ctlInputData& input)
{
    return PressKey(input, kKeyAlt2, kSoundMove);
}

bool meInGameQuillane::HandlePageLeft(const ctlInputData& input)
{
    return PressKey(input, kKeyPageLeft, kSoundMove);
}

bool meInGameQuillane::HandlePageRight(const ctlInputData& input)
{
    return PressKey(input, kKeyPageRight, kSoundMove);
}

bool meInGameQuillane::HandleStart(const ctlInputData& input)
{
    return PressKey(input, kKeyStart, kSoundMove);
}

bool meInGameQuillane::HandleSelect(const ctlInputData& input)
{
    return PressKey(input, kKeySelect, kSoundMove);
}

// The event carries no position; the stage gets the point from HandleCursorMove. Pointer events
// play no action sound here.
void meInGameQuillane::HandleCursorPress()
{
    if (m_stage != nullptr)
        m_stage->ReceiveEvent(kEventPress, kCodeNone);
}

void meInGameQuillane::HandleCursorRelease()
{
    if (m_stage != nullptr)
        m_stage->ReceiveEvent(kEventRelease, kCodeNone);
}

void meInGameQuillane::HandleCursorMove()
{
    if (m_stage == nullptr)
        return;
    float x = 0.0f;
    float y = 0.0f;
    // The pointer moves in back buffer pixels, so its position is converted to UI coordinates
    // before the stage looks for what lies under it.
    m_cursor.ToUIPosition(meInGameQuillane_CursorScreen(), x, y);
    m_stage->FocusAtPoint(x, y);
}
