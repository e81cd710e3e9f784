/*
 * Runs a front end screen as a movie on a stage, with a pointer, key and stick input, script
 * methods and an optional preview plane. The behaviour makes the focus object in OnActivate, then
 * publishes script methods and puts the object on the focus stack in OnStart; OnStop and
 * OnDeactivate undo this in reverse. In between, Update draws frames and sleeps off spare time,
 * and input signals become key presses on the stage. Hooks called by the movie come back through
 * HandleHook and mostly leave as flow signals, which is how one screen leads to another. The
 * preview, overlay and target pool hooks and the two counters are shared by the screens.
 */
#include "FrontEnd/System/FE_QuillaneFocusObject.h"

#include "StandardGame/SG_StickLatch.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <vector>

#include "AI/Events/AI_SoundHooks.h"
#include "Core/CO_Display.h"
#include "Core/CO_GameMemoryPools.h"
#include "Core/CO_GameQuit.h"
#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Core/CO_Screenshot.h"
#include "Core/CO_TimeManager.h"
#include "Database/FW_MetaValues.h"
#include "FileIO/FI_FileSystem.h"
#include "FrontEnd/FE_FrontEndManager.h"
#include "FrontEnd/FE_QuillaneFocusObjectBehaviour.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "Input/CTL_Devices.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "PM_Draw.h"
#include "PM_RenderControl.h"
#include "PM_Screenshot.h"
#include "PM_Texture.h"
#include "PM_TexturePack.h"
#include "PM_Viewport.h"
#include "Scripting/PDR_NativeMethod.h"
#include "Scripting/PDR_VirtualMachine.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "SY_Thread.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Debug.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/CR_Time.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Each row holds the signal name, the key the stage gets and the sound of a taken key; -1 means no
// key or no sound. The row number is the input index, so the order must match kHandlers in
// ConnectInput, and the four analog rows must stay together in the order of Axis.
constexpr muloFrontEndInput kInputs[muloFrontEndInputCount] = {
    {"Activate", 7, 0},      {"Cancel", 13, 0},       {"Up", 8, 1},           {"Down", 9, 1},
    {"Left", 0, 1},          {"Right", 1, 1},         {"LeftAnalogX", -1, 1}, {"LeftAnalogY", -1, 1},
    {"RightAnalogX", -1, -1}, {"RightAnalogY", -1, -1}, {"Alt1", 2, 1},       {"Alt2", 3, 1},
    {"PageLeft", 10, 1},     {"PageRight", 11, 1},    {"LeftTrigger", -1, -1}, {"RightTrigger", -1, -1},
    {"Start", 12, 1},        {"Select", 6, 1},        {"PlaneStats", -1, -1}};
// The row of "LeftAnalogX" in kInputs. StickThunk subtracts it to turn a row into an axis, so row
// 8 becomes axis 2.
constexpr uint32_t kLeftAnalogX = 6;
constexpr uint32_t kPlaneStats = 18;

// Counts the action sounds asked for by key presses and pointer releases, over all screens. It is
// not reset when a screen ends.
uint32_t s_actionSounds = 0;
// The keys the screens' movies took from the input signals.
uint32_t s_keysTaken = 0;

// The sizes the pointer's position is converted with, as the render control has them now.
sgCursorScreen feScreenCursorSizes()
{
    sgCursorScreen screen;
    screen.backBufferWidth = float(pmRenderControl_GetBackBufferWidth());
    screen.backBufferHeight = float(pmRenderControl_GetBackBufferHeight());
    screen.widescreenWidth = float(pmRenderControl_GetWidescreenWidth());
    screen.widescreenHeight = float(pmRenderControl_GetWidescreenHeight());
    screen.viewportWidth = float(pmRenderControl_GetViewportWidth());
    screen.viewportHeight = float(pmRenderControl_GetViewportHeight());
    return screen;
}

// Without a game state the sound counts as off.
bool feScreenSoundEnabled()
{
    const meGameState* state = meGameState::GetInstance();
    return state != nullptr && state->IsSoundEnabled();
}

// The script methods of a running screen: one text argument each.
const char* feScreenTextArgument(pdrArgumentList& arguments, pdrCallContext& context)
{
    // A null result stands for a wrong argument count and nothing else, since a null text is
    // turned into "" below. The callers rely on this: they return false on null and accept an
    // empty text.
    if (arguments.GetCount() != 1)
    {
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "Expected %d parameter(s), received %d\n", 1, int32_t(arguments.GetCount()));
        return nullptr;
    }
    const char* text = arguments.Get(0).GetString();
    return text != nullptr ? text : "";
}

// Null while there is no profile manager, so the callers test the result before they use it.
mePlayerProfile* feScreenProfile()
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    return profiles != nullptr ? profiles->GetProfile() : nullptr;
}

// A text result on the calling machine's script heap (Null when it has no room).
pdrOperand feScreenHeapText(pdrCallContext& context, const char* text)
{
    pdrVirtualMachine* machine = context.GetVirtualMachine();
    return qlnMakeStringOperand(machine != nullptr ? machine->GetHeap() : nullptr, text);
}

bool GetLocalisedString(pdrArgumentList& arguments, pdrCallContext& context)
{
    const char* key = feScreenTextArgument(arguments, context);
    if (key == nullptr)
        return false;
    const crString text = coLocalisedStrings_GetString(key);
    // The screen shows its other words; this one stays empty. Said once by name.
    if (text.empty() && key[0] != '\0' && crLog_FirstReportOf("string", key))
        qlnDebugError("String <%s> is in no string table: its text stays empty", key);
    context.SetReturnValue(feScreenHeapText(context, text.c_str()));
    return true;
}

// Converts one char at a time into a fixed buffer and cuts the text after kUppercaseLength chars.
// The buffer has one char more and starts zeroed, so the result is terminated even when it is cut.
// A null text gives an empty one.
bool ToUppercase(pdrArgumentList& arguments, pdrCallContext& context)
{
    if (arguments.GetCount() != 1)
    {
        if (pdrVirtualMachine* machine = context.GetVirtualMachine())
            machine->Assert(false, "ToUppercaseFunction requires a single parameter");
        return false;
    }
    char upper[muloQuillaneFocusObject::kUppercaseLength + 1] = {};
    const char* text = arguments.Get(0).GetString();
    // The cast matters: toupper is undefined for negative values, which a plain char above 127 can
    // be.
    for (size_t i = 0; text != nullptr && text[i] != '\0' && i < muloQuillaneFocusObject::kUppercaseLength; ++i)
        upper[i] = char(std::toupper(static_cast<unsigned char>(text[i])));
    context.SetReturnValue(feScreenHeapText(context, upper));
    return true;
}

// The answer goes to the script as the text "true" or "false", not as a boolean. Without a profile
// no mission counts as completed.
bool GetMissionCompleted(pdrArgumentList& arguments, pdrCallContext& context)
{
    const char* mission = feScreenTextArgument(arguments, context);
    if (mission == nullptr)
        return false;
    const mePlayerProfile* profile = feScreenProfile();
    context.SetReturnValue(pdrOperand(profile != nullptr && profile->IsMissionCompleted(mission) ? "true" : "false"));
    return true;
}

bool GetPlaneRewarded(pdrArgumentList& arguments, pdrCallContext& context)
{
    const char* plane = feScreenTextArgument(arguments, context);
    if (plane == nullptr)
        return false;
    const mePlayerProfile* profile = feScreenProfile();
    context.SetReturnValue(pdrOperand(profile != nullptr && profile->HasPlaneBeenRewarded(plane) ? "true" : "false"));
    return true;
}

// The script gets "true" even when there is no profile to note the plane in, so the result only
// says that the argument count was right.
bool SetPlaneRewarded(pdrArgumentList& arguments, pdrCallContext& context)
{
    const char* plane = feScreenTextArgument(arguments, context);
    if (plane == nullptr)
        return false;
    if (mePlayerProfile* profile = feScreenProfile())
        profile->SetPlaneRewarded(plane);
    context.SetReturnValue(pdrOperand("true"));
    return true;
}

bool SetupOstrel(pdrArgumentList& arguments, pdrCallContext& context)
{
    const char* text = feScreenTextArgument(arguments, context);
    if (text == nullptr)
        return false;
    muloFrontEnd_SetupOstrel(text);
    context.SetReturnValue(pdrOperand(int32_t(0)));
    return true;
}

// The operands given to qlnAddGlobalMethod hold the addresses of these objects, so they are static
// and outlive each screen that publishes them.
pdrNativeMethod s_getLocalisedString(nullptr, nullptr, &GetLocalisedString);
pdrNativeMethod s_toUppercase(nullptr, nullptr, &ToUppercase);
pdrNativeMethod s_getMissionCompleted(nullptr, nullptr, &GetMissionCompleted);
pdrNativeMethod s_getPlaneRewarded(nullptr, nullptr, &GetPlaneRewarded);
pdrNativeMethod s_setPlaneRewarded(nullptr, nullptr, &SetPlaneRewarded);
pdrNativeMethod s_setupOstrel(nullptr, nullptr, &SetupOstrel);

// The pointer is the one OnStart gave to Register, a muloQuillaneFocusObjectBehaviour. Registering
// it as another type would break this cast.
void ReloadListener(void* behaviour, const char*)
{
    static_cast<muloQuillaneFocusObjectBehaviour*>(behaviour)->ReloadScreen();
}
} // namespace

// Never null: a missing store or value reads as "", so callers can compare the result directly.
const char* muloFrontEnd_GetMeta(const char* name)
{
    const fwMetaValues* values = fwMetaValues::GetInstance();
    const char* value = values != nullptr ? values->GetMetaValue(name) : nullptr;
    return value != nullptr ? value : "";
}

// Case does not matter here, so "TRUE" counts as well. ConsumeIgnoreSound compares exactly
// instead.
bool muloFrontEnd_MetaIsTrue(const char* name)
{
    return strcasecmp(muloFrontEnd_GetMeta(name), "true") == 0;
}

// Does nothing without a value store, and leaves before the push so that the pool stack stays
// balanced.
void muloFrontEnd_SetMeta(const char* name, const char* value)
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    if (values == nullptr)
        return;
    // The values outlive the screens' pools.
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    values->SetMetaValue(name, value);
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
}

bool muloFrontEnd_SoundEnabled()
{
    return feScreenSoundEnabled();
}

mePlayerProfile* muloFrontEnd_Profile()
{
    return feScreenProfile();
}

// Holds a memory pool pushed for as long as the object lives, so that an early return still pops
// it. Scopes have to end in the reverse order of their start, as block variables do.
muloPoolScope::muloPoolScope(int32_t pool) : m_pool(pool)
{
    coMemoryPools::PushPool(pool);
}

muloPoolScope::~muloPoolScope()
{
    coMemoryPools::PopPool(m_pool);
}

// The LAN mode is switched on by the exact text "false" alone. "true", "False", an empty text and
// null switch it off. Without a game state nothing is kept.
void muloFrontEnd_SetupOstrel(const char* text)
{
    if (meGameState* state = meGameState::GetInstance())
        state->NetworkLANMode = text != nullptr && std::strcmp(text, "false") == 0;
}

// An index past the table gives row 0, "Activate", so the reference is valid for whatever index
// comes in.
const muloFrontEndInput& muloFrontEnd_GetInput(uint32_t index)
{
    return kInputs[index < muloFrontEndInputCount ? index : 0];
}

// Plays a press and a release of a named input through the port 0 signals, as if a device had sent
// them. Rows without a key, such as "LeftTrigger", are refused, as is a signal nobody listens to.
// The result tells whether a movie took the key, not merely whether the signal was sent.
bool muloFrontEnd_PressInput(const char* name)
{
    const muloFrontEndInput* entry = nullptr;
    for (const muloFrontEndInput& input : kInputs)
        if (name != nullptr && input.key >= 0 && std::strcmp(input.signal, name) == 0)
            entry = &input;
    twInputManager* manager = twInputManager::GetInstance();
    ctlSignalManager* signals = manager != nullptr ? manager->GetSignalManager(0) : nullptr;
    if (entry == nullptr || signals == nullptr)
        return false;
    const crString signal(entry->signal);
    const ctlSignalHead* head = signals->FindSignalHead(ctlSignalName_GetIndex(signal));
    if (head == nullptr || head->IsEmpty())
        return false;
    // OnInputDigital raises the counter when the stage takes a key, so comparing it before and
    // after the two sends shows whether this press was used.
    const uint32_t taken = s_keysTaken;
    ctlInputData data;
    data.name = &signal;
    data.value = 1.0f;
    data.change = 1.0f;
    head->Send(data);
    // The release follows at once, so listeners that track the state of the input are not left
    // with it held down.
    data.value = 0.0f;
    data.change = -1.0f;
    head->Send(data);
    return s_keysTaken != taken;
}

uint32_t muloQuillaneFocusObject::GetActionSoundCount()
{
    return s_actionSounds;
}

// Sets the screen up in steps that may each come out empty: without a cached movie there is no
// stage and no command memory, and the other methods test for both. The pointer, its texture and
// the two text methods are made in either case. The input signals are not connected here but in
// ConnectInput.
muloQuillaneFocusObject::muloQuillaneFocusObject(fwFlowNode* owner, const char* movie, float width, float height)
    : m_owner(owner), m_movie(movie != nullptr ? movie : ""), m_width(width), m_height(height),
      m_lastUpdate(crTime_GetTicks())
{
    // A movie the flow did not cache is not in the data yet: the screen runs without it.
    if (movie != nullptr && movie[0] != '\0' && !muloQuillaneSystem_IsScreenCached(movie))
        crLog_Info("muloQuillaneFocusObject - movie %s not cached: the screen has no stage\n", movie);
    else if (movie != nullptr && movie[0] != '\0')
    {
        m_animation = muloQuillaneSystem_LoadMovie(movie, true, true);
        if (qlnInstanceManager* instances = qlnInstanceManager::GetInstance())
            m_stage = instances->CreateStage(m_animation, muloQuillaneSystem_MovieParameters(m_animation, width, height));
        if (m_stage != nullptr)
            m_stage->SetStateFlag(false);
        // The memory in which RenderScreen builds the draw commands of a frame. It is set up once
        // here and then reset for each frame rather than allocated anew.
        m_commands = std::make_unique<utlLinearAllocator>();
        m_commands->Init(kCommandBytes);
        m_commands->Reset();
    }
    // The pointer starts where the last screen left it (the back buffer's centre before any did),
    // and listens from now on; its image is the developer pack's "cursorarrow".
    const float backBufferWidth = float(pmRenderControl_GetBackBufferWidth());
    const float backBufferHeight = float(pmRenderControl_GetBackBufferHeight());
    const meGameState* state = meGameState::GetInstance();
    // A negative coordinate means that no position was kept. A back buffer of 1280 by 720 then
    // starts the pointer at 640, 360. Both coordinates must be valid, or neither is used.
    const bool saved = state != nullptr && state->cursorX >= 0.0f && state->cursorY >= 0.0f;
    m_cursor.Init(saved ? state->cursorX : backBufferWidth * 0.5f, saved ? state->cursorY : backBufferHeight * 0.5f);
    // The three callbacks carry this object as a plain pointer, so the pointer device must not
    // call them after the object is gone; the destructor disconnects the cursor for that reason.
    sgCursor::Callback press;
    press.user = this;
    press.callback = [](void* screen, sgCursor*) { static_cast<muloQuillaneFocusObject*>(screen)->OnCursorPressed(); };
    sgCursor::Callback release;
    release.user = this;
    release.callback = [](void* screen, sgCursor*) {
        static_cast<muloQuillaneFocusObject*>(screen)->OnCursorReleased();
    };
    sgCursor::Callback move;
    move.user = this;
    move.callback = [](void* screen, sgCursor*) { static_cast<muloQuillaneFocusObject*>(screen)->OnCursorMoved(); };
    m_cursor.SetCallbacks(press, release, move);
    if (twInputManager* input = twInputManager::GetInstance())
        if (ctlSignalManager* signals = input->GetSignalManager(0))
            ConnectCursor(*signals);
    m_cursorTexture = pmTexture_CreateNamed("cursorarrow");
    m_cursor.SetBounds(backBufferWidth, backBufferHeight);
    qlnAddGlobalMethod("getLocalisedString", pdrOperand(&s_getLocalisedString));
    qlnAddGlobalMethod("toUppercase", pdrOperand(&s_toUppercase));
    // Drops a mute request left by the screen before, which would otherwise swallow the first key
    // sound of this one.
    if (fwMetaValues* values = fwMetaValues::GetInstance())
        values->SetMetaValue("feIgnoreSound", "false");
}

// The cursor and the input bindings are disconnected before the stage is released, because their
// handlers use the stage. The stage, its commands and the movie go last and together.
muloQuillaneFocusObject::~muloQuillaneFocusObject()
{
    ReleasePreviewPlane();
    qlnRemoveGlobalMethod("getLocalisedString");
    qlnRemoveGlobalMethod("toUppercase");
    if (m_cursorTexture != nullptr)
        pmTexture_Destroy(m_cursorTexture);
    m_cursorTexture = nullptr;
    m_cursor.Disconnect();
    m_bindings.DisconnectAll();
    muloQuillaneSystem_ReleaseScreen(m_stage, m_commands, m_animation);
}

// Draws a frame and then holds the loop to the game's time step. m_expected sums the steps and
// m_elapsed the measured time; the difference is slept off. With a step of 0.033 s and 0.010 s of
// work the lead is 0.023 s, so it sleeps 23 ms. The time stamp is taken before the sleep, so the
// next call counts the sleep as elapsed time and an inexact sleep evens out.
void muloQuillaneFocusObject::Update()
{
    RunFrame();
    const uint64_t now = crTime_GetTicks();
    m_elapsed += crTime_TicksToSeconds(now - m_lastUpdate);
    m_lastUpdate = now;
    const coTimeManager* time = coTimeManager::GetInstance();
    const float step = time != nullptr ? time->GetTimeStep() * time->GetCurrentScale(coTimeScale(2))
                                       : coTimeManager::DefaultTimeStep;
    m_expected += step;
    muloQuillaneSystem_AdvanceFrameClock(double(step));
    const float lead = std::max(m_expected - m_elapsed, 0.0f);
    const uint32_t milliseconds = uint32_t(lead * 1000.0f);
    if (milliseconds != 0)
    {
        // The cap keeps a very large step from stopping the screen for more than a second per
        // frame.
        syThread_Sleep(std::min<uint32_t>(milliseconds, 1000));
    }
    else
    {
        // Reached when the frame was late or less than a millisecond early. Both sums start again,
        // so lost time is dropped rather than made up by a run of frames without sleep.
        m_expected = 0.0f;
        m_elapsed = 0.0f;
        m_lastUpdate = crTime_GetTicks();
    }
}

void muloQuillaneFocusObject::OnReceiveSignal(const crString& signal, const crString& argument)
{
    fwFlowNode::PostSignal(m_owner, signal, argument);
}

// Updates always run, but a hidden render control ends the frame before any drawing. Such a frame
// is not counted in m_frames or m_shownFrames, so the settle frames of a screenshot are frames
// that were really drawn.
void muloQuillaneFocusObject::RunFrame()
{
    fiSystem_Update();
    pmTexturePack_UpdateAll();
    UpdateScreen();
    if (pmRenderControl_IsHidden())
        return;
    coDisplay_BeginFrame();
    RenderScreen();
    coDisplay_EndFrame(1);
    // The order of the tests matters: m_shownFrames grows only while the picture is still to be
    // written and the frame is ready. With 0 settle frames the first ready frame is written (1 >
    // 0), with 5 the sixth.
    if (!m_firstFrameWritten && IsFrameReady() && ++m_shownFrames > muloScreen_SettleFrames())
    {
        WriteFirstFrame();
        m_firstFrameWritten = true;
    }
    ++m_frames;
}

// Builds the file stem of a screenshot: the folder is cut off, then everything from the first dot,
// and other chars than letters, digits, '_' and '-' become '_'. Step 3 of "frontend/options.qla"
// gives "3_options". A negative step counts as 0 and an empty name as "screen".
std::string muloScreen_ShotName(const char* movie, int32_t step)
{
    std::string screen = movie != nullptr ? movie : "";
    const size_t slash = screen.find_last_of('/');
    if (slash != std::string::npos)
        screen.erase(0, slash + 1);
    const size_t dot = screen.find('.');
    if (dot != std::string::npos)
        screen.erase(dot);
    for (char& c : screen)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            c = '_';
    if (screen.empty())
        screen = "screen";
    return std::to_string(step < 0 ? 0 : step) + "_" + screen;
}

// How many ready frames to let pass before the picture is taken. A missing, unreadable or negative
// option gives 0, and larger values stop at 3600.
int32_t muloScreen_SettleFrames()
{
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("screenshotsettle") : nullptr;
    const int32_t frames = value != nullptr ? std::atoi(value) : 0;
    return frames > 0 ? std::min(frames, 3600) : 0;
}

// Leaves quietly when the option is off or the picture cannot be written; only a written picture
// is logged and added to the sheet. Both texts are printed to the log, so neither may be null.
void muloScreen_WriteFirstFrame(const char* owner, const char* what)
{
    // Developer runs: "screenshotscreens" writes each screen's first frame into "screenshotdir"
    // as "<input step>_<movie's file stem>.png".
    const enEnvironment* environment = enEnvironment_GetInstance();
    if (environment == nullptr || !environment->HasOption("screenshotscreens"))
        return;
    const char* directory = environment->GetOptionValue("screenshotdir");
    const std::string name = muloScreen_ShotName(what, ctl_GetReplayStep());
    char path[1100] = "";
    if (!pmScreenshot_WriteNamed(directory != nullptr ? directory : "", name.c_str(), path, sizeof(path)))
        return;
    const int32_t settle = muloScreen_SettleFrames();
    if (settle == 0)
        crLog_Info("%s - first frame of %s written to \"%s\"\n", owner, what, path);
    else
        crLog_Info("%s - frame %d of %s written to \"%s\"\n", owner, int(settle + 1), what, path);
    coScreenshot_AddToSheet(path);
}

// A screen without a movie still gets a usable file stem, since muloScreen_ShotName turns the
// words into "a_screen_without_movie".
void muloQuillaneFocusObject::WriteFirstFrame() const
{
    muloScreen_WriteFirstFrame("muloQuillaneFocusObject", m_movie.empty() ? "a screen without movie" : m_movie.c_str());
}

// Input comes first, so keys delivered by it reach the stage before the stage's own update in the
// same frame. The preview plane comes last and so follows any change that input or the stage made
// to the customisation setting.
void muloQuillaneFocusObject::UpdateScreen()
{
    if (twInputManager* input = twInputManager::GetInstance())
        input->Update();
    if (m_stage != nullptr)
    {
        m_stage->Update();
        m_stage->SetStateValue(0);
    }
    // Read again each frame, so the pointer's limits follow a changed back buffer size.
    m_cursor.SetBounds(float(pmRenderControl_GetBackBufferWidth()), float(pmRenderControl_GetBackBufferHeight()));
    UpdatePreviewPlane();
}

// Draws from back to front: preview plane, movie, save indicator, overlay and pointer.
// Render_Nothing leaves only the overlay, while Render_MovieHidden drops the movie and keeps the
// rest.
void muloQuillaneFocusObject::RenderScreen()
{
    if (m_renderMode == Render_Nothing)
    {
        DrawOverlay();
        return;
    }
    RenderPreviewPlane();
    pmViewport* viewport = pmViewportStack_GetTop();
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    if (m_stage != nullptr && m_commands != nullptr && m_renderMode != Render_MovieHidden)
    {
        const float width = float(pmRenderControl_GetWidescreenWidth());
        const float height = float(pmRenderControl_GetWidescreenHeight());
        m_stage->SetRenderParameters(muloQuillaneSystem_MovieParameters(m_animation, width, height));
        // Drops the commands of the last frame all at once. It has to come before BuildRootScene,
        // and nothing may keep a pointer into this memory beyond the frame.
        m_commands->Reset();
        m_stage->BuildRootScene(m_commands.get(), width, height);
        if (core != nullptr && viewport != nullptr)
        {
            sgQuillane::BeginUIViewport(viewport);
            core->RenderCommandBuffer(*m_commands, -1);
            sgQuillane::EndUIViewport(viewport);
        }
    }
    if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
        profiles->DrawSaveIndicator();
    DrawOverlay();
    DrawCursor();
}

namespace
{
// Plain pointers shared by all screens, null until someone installs them, so each use tests them
// first.
muloQuillaneFocusObject::PreviewReloadHook s_previewReloadHook = nullptr;
muloQuillaneFocusObject::OverlayHook s_overlayHook = nullptr;
const muloQuillaneFocusObject::PreviewPlaneHooks* s_previewPlaneHooks = nullptr;
} // namespace

// The table is not copied, so it must live as long as it is installed. The previous one is
// returned so that the caller can put it back later; null removes the hooks.
const muloQuillaneFocusObject::PreviewPlaneHooks*
muloQuillaneFocusObject::SetPreviewPlaneHooks(const PreviewPlaneHooks* hooks)
{
    const PreviewPlaneHooks* previous = s_previewPlaneHooks;
    s_previewPlaneHooks = hooks;
    return previous;
}

void muloQuillaneFocusObject::UpdatePreviewPlane()
{
    if (!m_planeCustomisation || s_previewPlaneHooks == nullptr)
    {
        ReleasePreviewPlane();
        return;
    }
    // Notes that the hooks now have something to release. It is set before the update, so
    // ReleasePreviewPlane finds it set even if the update switches the customisation off.
    m_previewPlane = true;
    s_previewPlaneHooks->update();
}

void muloQuillaneFocusObject::RenderPreviewPlane()
{
    if (m_previewPlane && s_previewPlaneHooks != nullptr)
        s_previewPlaneHooks->render();
}

// Can be called at any time and more than once: the flag lets one release through for each run of
// updates. If the hooks were removed in the meantime only the flag is cleared, so they should be
// removed after the screen has let go of the plane.
void muloQuillaneFocusObject::ReleasePreviewPlane()
{
    if (m_previewPlane && s_previewPlaneHooks != nullptr)
        s_previewPlaneHooks->release();
    m_previewPlane = false;
}

// With a preview plane the frame is not ready until the hooks report it shown, which keeps a
// screenshot from being taken before the plane is there. Without hooks there is nothing to wait
// for.
bool muloQuillaneFocusObject::IsFrameReady() const
{
    if (!IsScreenShown())
        return false;
    return !m_previewPlane || s_previewPlaneHooks == nullptr || s_previewPlaneHooks->shown();
}

muloQuillaneFocusObject::OverlayHook muloQuillaneFocusObject::SetOverlayHook(OverlayHook hook)
{
    const OverlayHook previous = s_overlayHook;
    s_overlayHook = hook;
    return previous;
}

void muloQuillaneFocusObject::DrawOverlay()
{
    if (s_overlayHook != nullptr)
        s_overlayHook();
}

// An unknown mode falls back to Render_Movie, so RenderScreen deals with three values only.
void muloQuillaneFocusObject::SetRenderMode(int32_t mode)
{
    m_renderMode = mode == Render_MovieHidden || mode == Render_Nothing ? mode : int32_t(Render_Movie);
}

void muloQuillaneFocusObject::SetPlaneCustomisation(bool on)
{
    // Only the change from off to on asks for a new picture, so that it is written again with the
    // plane in it. Repeated calls with true would otherwise restart the count each time.
    if (on && !m_planeCustomisation)
    {
        m_firstFrameWritten = false;
        m_shownFrames = 0;
    }
    m_planeCustomisation = on;
    // Releases the plane at once instead of waiting for the next UpdatePreviewPlane.
    if (!on)
        ReleasePreviewPlane();
}

// Restarts the settle count as well, so the next picture waits through the full number of settle
// frames again.
void muloQuillaneFocusObject::WriteFrameAgain()
{
    m_firstFrameWritten = false;
    m_shownFrames = 0;
}

// The counter grows even when no hook is installed, so it counts requests rather than finished
// reloads.
void muloQuillaneFocusObject::ReloadPreviewPlane()
{
    ++m_previewReloads;
    if (s_previewReloadHook != nullptr)
        s_previewReloadHook(*this);
}

muloQuillaneFocusObject::PreviewReloadHook muloQuillaneFocusObject::SetPreviewReloadHook(PreviewReloadHook hook)
{
    const PreviewReloadHook previous = s_previewReloadHook;
    s_previewReloadHook = hook;
    return previous;
}

bool muloQuillaneFocusObject::IsCursorShown()
{
    return ctl_IsMouseEnabled() && ctl_IsMouseAcquired();
}

// The position is the top left corner of the arrow, which is drawn as a square of kCursorSize.
// Without an acquired mouse, a viewport or the UI core nothing is drawn.
void muloQuillaneFocusObject::DrawCursor() const
{
    pmViewport* viewport = pmViewportStack_GetTop();
    if (!IsCursorShown() || viewport == nullptr || sgQuillane::Core::GetInstance() == nullptr)
        return;
    // In the UI area, where the stage is drawn (the position is the back buffer's).
    float x = 0.0f;
    float y = 0.0f;
    m_cursor.ToUIPosition(feScreenCursorSizes(), x, y);
    sgQuillane::BeginUIViewport(viewport);
    sgQuillane::DrawTexturedRectangle(m_cursorTexture, 0xFFFFFFFFu, x, y, x + kCursorSize, y + kCursorSize);
    sgQuillane::EndUIViewport(viewport);
    pmImmediate2D_SetShader(nullptr);
}

void muloQuillaneFocusObject::OnCursorPressed()
{
    if (m_stage != nullptr && m_forwardPointer)
        m_stage->ReceiveEvent(kCursorPressEvent, kCursorKey);
}

// The sound belongs to the release, not the press, and plays whether or not the stage has a use
// for the event. Unlike PlayKeySound it neither obeys nor clears "feIgnoreSound".
void muloQuillaneFocusObject::OnCursorReleased()
{
    if (m_stage == nullptr || !m_forwardPointer)
        return;
    if (feScreenSoundEnabled())
    {
        ++s_actionSounds;
        aiSound_PlayFrontendActionSound(0);
    }
    m_stage->ReceiveEvent(kCursorReleaseEvent, kCursorKey);
}

void muloQuillaneFocusObject::OnCursorMoved()
{
    if (m_stage == nullptr)
        return;
    // The clip under the pointer (in the UI area, where the stage is drawn) takes the focus.
    m_cursor.ToUIPosition(feScreenCursorSizes(), m_cursorUIX, m_cursorUIY);
    // The UI position above is kept up to date even when the pointer is not forwarded; only the
    // focus change depends on the flag.
    if (m_forwardPointer)
        m_stage->FocusAtPoint(m_cursorUIX, m_cursorUIY);
}

// Returns true when the sound may play, which is the opposite of the stored value. Reading also
// sets the value back to "false", so one request mutes one key sound. Without a value store
// nothing is muted.
bool muloQuillaneFocusObject::ConsumeIgnoreSound()
{
    fwMetaValues* values = fwMetaValues::GetInstance();
    if (values == nullptr)
        return true;
    coMemoryPools::PushPool(coMemoryPoolType_GlobalMetagame);
    const bool ignore = std::strcmp(values->GetMetaValue("feIgnoreSound"), "true") == 0;
    values->SetMetaValue("feIgnoreSound", "false");
    coMemoryPools::PopPool(coMemoryPoolType_GlobalMetagame);
    return !ignore;
}

void muloQuillaneFocusObject::PlayKeySound(int32_t sound)
{
    // The order of the tests counts. A negative sound leaves a mute request waiting for the next
    // key, while a request is used up even when the sound is switched off.
    if (sound < 0 || !ConsumeIgnoreSound() || !feScreenSoundEnabled())
        return;
    ++s_actionSounds;
    aiSound_PlayFrontendActionSound(sound);
}

// Turns a press into the key of its table row; releases and rows without a key do nothing. The
// sound plays only when the stage took the key. The result is true in every case, so it does not
// tell whether the key was used.
bool muloQuillaneFocusObject::OnInputDigital(uint32_t input, const ctlInputData& data)
{
    const muloFrontEndInput& entry = muloFrontEnd_GetInput(input);
    if (entry.key >= 0 && data.IsPressed() && m_stage != nullptr && m_stage->KeyPress(entry.key))
    {
        ++s_keysTaken;
        PlayKeySound(entry.sound);
    }
    return true;
}

// Makes a stick act like the direction keys, one key press for each deflection. The latch of the
// axis reports Deflected when a key is due; while it reports Held nothing more is sent, so a held
// stick does not repeat.
bool muloQuillaneFocusObject::OnInputStick(Axis axis, const ctlInputData& data)
{
    const float value = data.GetValue();
    const sgStickLatchStep step = sgStickLatch_Update(m_latches[axis], value, kStickThreshold);
    if (step != sgStickLatch_Deflected)
        return step == sgStickLatch_Held;
    int32_t key = -1;
    // A negative X gives key 0, the same as "Left", and a positive Y gives key 8, the same as
    // "Up". The right stick keeps -1 and so sends no key, though its deflection still returns
    // true.
    if (axis == Axis_LeftX)
        key = value < 0.0f ? 0 : 1;
    else if (axis == Axis_LeftY)
        key = value > 0.0f ? 8 : 9;
    if (key >= 0 && m_stage != nullptr && m_stage->KeyPress(key))
        PlayKeySound(1);
    return true;
}

// A handler receives the object and the data but not which signal fired. The row number is
// therefore built into the function, one instance for each row.
template <uint32_t Input>
bool muloQuillaneFocusObject::DigitalThunk(void* object, const ctlInputData& data)
{
    return static_cast<muloQuillaneFocusObject*>(object)->OnInputDigital(Input, data);
}

template <uint32_t Input>
bool muloQuillaneFocusObject::StickThunk(void* object, const ctlInputData& data)
{
    // Rows 6 to 9 become axes 0 to 3, which also index m_latches. Using this thunk for another row
    // would reach outside that range.
    return static_cast<muloQuillaneFocusObject*>(object)->OnInputStick(Axis(Input - kLeftAnalogX), data);
}

bool muloQuillaneFocusObject::PlaneStatsThunk(void* object, const ctlInputData& data)
{
    return static_cast<muloQuillaneFocusObject*>(object)->OnInputPlaneStats(data);
}

// Connects each row of kInputs to the handler at the same place in kHandlers, so a new or moved
// input has to be changed in both tables. Without a signal manager for port 0 the screen runs
// without keys.
void muloQuillaneFocusObject::ConnectInput()
{
    twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr;
    if (signals == nullptr)
        return;
    static constexpr ctlInputMethod kHandlers[muloFrontEndInputCount] = {
        &DigitalThunk<0>,  &DigitalThunk<1>,  &DigitalThunk<2>,  &DigitalThunk<3>, &DigitalThunk<4>,
        &DigitalThunk<5>,  &StickThunk<6>,    &StickThunk<7>,    &StickThunk<8>,   &StickThunk<9>,
        &DigitalThunk<10>, &DigitalThunk<11>, &DigitalThunk<12>, &DigitalThunk<13>, &DigitalThunk<14>,
        &DigitalThunk<15>, &DigitalThunk<16>, &DigitalThunk<17>, &PlaneStatsThunk};
    for (uint32_t index = 0; index < muloFrontEndInputCount; ++index)
        m_bindings.Connect(*signals, kInputs[index].signal, this, kHandlers[index], 0);
}

void muloQuillaneFocusObject::ConnectCursor(ctlSignalInterface& signals)
{
    m_cursor.Connect(signals, 0);
}

// Removes the key and stick bindings only; the pointer stays connected until the destructor. The
// position is kept in back buffer coordinates, as the constructor expects it.
void muloQuillaneFocusObject::DisconnectInput()
{
    m_bindings.DisconnectAll();
    // The next screen's pointer starts here.
    if (meGameState* state = meGameState::GetInstance())
    {
        state->cursorX = m_cursor.GetX();
        state->cursorY = m_cursor.GetY();
    }
}

// The pointer is the behaviour that OnStart registered with the hook. A null one is ignored, which
// matters because OnStop puts the earlier hook back with a null pointer. The result is 0 even when
// HandleHook refused the hook.
int32_t muloQuillaneFocusObject::OnHookFunction(const char* hook, void* behaviour, int32_t)
{
    if (hook != nullptr && behaviour != nullptr)
        static_cast<muloQuillaneFocusObjectBehaviour*>(behaviour)->HandleHook(hook);
    return 0;
}

// Covers a behaviour destroyed while its screen still exists. After OnDeactivate the pointer is
// null and the delete does nothing.
muloQuillaneFocusObjectBehaviour::~muloQuillaneFocusObjectBehaviour()
{
    delete m_focusObject;
    m_focusObject = nullptr;
}

// Other names are ignored. The pool name is looked up here once, and OnActivate checks that the
// result is a real pool before pushing it.
void muloQuillaneFocusObjectBehaviour::SetAttribute(const crString& name, const crString& value)
{
    if (name == "file")
        m_file = value;
    else if (name == "configuration")
        m_configuration = value;
    else if (name == "pool")
    {
        m_poolName = value;
        m_pool = coMemoryPools::GetPoolTypeByName(value.c_str());
    }
}

// The place where a derived behaviour supplies its own kind of screen. The behaviour owns the
// result and deletes it in OnDeactivate.
muloQuillaneFocusObject* muloQuillaneFocusObjectBehaviour::CreateFocusObject(float width, float height)
{
    return new muloQuillaneFocusObject(GetOwner(), m_file.c_str(), width, height);
}

namespace
{
muloTargetPoolRemake s_targetPoolRemake = nullptr;
}

void muloQuillaneFocusObject_SetTargetPoolRemake(muloTargetPoolRemake remake)
{
    s_targetPoolRemake = remake;
}

int32_t muloQuillaneFocusObjectBehaviour::GetTargetPoolMode() const
{
    return muloTargetPoolMode_FrontEnd;
}

// A negative mode leaves the target pool as it is, and so does a missing remake function.
void muloQuillaneFocusObjectBehaviour::RemakeTargetPool(int32_t mode)
{
    if (mode >= 0 && s_targetPoolRemake != nullptr)
        s_targetPoolRemake(mode);
}

// The pool is pushed before the screen is made, so that the screen's memory can come from it.
// m_poolPushed records the push, because OnDeactivate may pop only what was really pushed.
void muloQuillaneFocusObjectBehaviour::OnActivate()
{
    // The screens' memory configurations ("configuration") are not all in the data yet: the
    // front end keeps the configuration it started with.
    m_poolPushed = m_pool >= 0 && m_pool < coMemoryPoolType_Count;
    if (m_poolPushed)
        coMemoryPools::PushPool(m_pool);
    RemakeTargetPool(GetTargetPoolMode());
    m_focusObject = CreateFocusObject(float(pmRenderControl_GetWidescreenWidth()),
                                      float(pmRenderControl_GetWidescreenHeight()));
}

// The script methods and the hook are in place before OnScreenStart, so a movie that starts there
// can already call them. The screen goes on the focus stack only after it has started.
void muloQuillaneFocusObjectBehaviour::OnStart()
{
    if (muloFrontEndManager* manager = muloFrontEndManager::GetInstance())
        m_managerSlot = manager->Register(this, &ReloadListener, nullptr);
    qlnAddGlobalMethod("getMissionCompleted", pdrOperand(&s_getMissionCompleted));
    qlnAddGlobalMethod("getPlaneRewarded", pdrOperand(&s_getPlaneRewarded));
    qlnAddGlobalMethod("setPlaneRewarded", pdrOperand(&s_setPlaneRewarded));
    qlnAddGlobalMethod("setupOstrel", pdrOperand(&s_setupOstrel));
    // The earlier callback is kept so that OnStop can restore it.
    m_previousHook = qlnSetHookFunctionCallback(&muloQuillaneFocusObject::OnHookFunction, this, 0);
    if (m_focusObject != nullptr)
    {
        m_focusObject->OnScreenStart();
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->SetDrawIndicator(false);
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->PushFront(m_focusObject, false);
    }
    // A new start forgets the last "goto", so the first one of this run is not held back by the
    // time limit in HandleHook.
    m_hookCalled = false;
    m_hookTime = 0.0;
    feFrontEnd_ScreenStarted(GetOwner(), m_file.c_str(), this);
}

// Undoes OnStart. The screen leaves the focus stack before OnScreenStop, so it no longer has the
// focus while it shuts down.
void muloQuillaneFocusObjectBehaviour::OnStop()
{
    if (m_focusObject != nullptr)
    {
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusObject, true);
        if (mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance())
            profiles->SetDrawIndicator(true);
        m_focusObject->OnScreenStop();
    }
    qlnSetHookFunctionCallback(m_previousHook.function, nullptr, m_previousHook.value);
    qlnRemoveGlobalMethod("setupOstrel");
    qlnRemoveGlobalMethod("setPlaneRewarded");
    qlnRemoveGlobalMethod("getPlaneRewarded");
    qlnRemoveGlobalMethod("getMissionCompleted");
    if (muloFrontEndManager* manager = muloFrontEndManager::GetInstance())
        manager->Unregister(m_managerSlot);
    m_managerSlot = -1;
}

// The screen is deleted before its pool is popped, the reverse of OnActivate.
void muloQuillaneFocusObjectBehaviour::OnDeactivate()
{
    delete m_focusObject;
    m_focusObject = nullptr;
    if (m_poolPushed)
        coMemoryPools::PopPool(m_pool);
    m_poolPushed = false;
}

void muloQuillaneFocusObjectBehaviour::OnReceiveSignal(const crString& signal, const crString& argument)
{
    fwFlowNode::PostSignal(GetOwner(), signal, argument);
}

// Answers a hook called by the movie. Three names are handled here and return true even when no
// screen exists to receive them; other hooks are posted to the flow node under their own name.
// Hooks starting with "goto", in any case, first have to pass two checks, and false means that one
// was refused.
bool muloQuillaneFocusObjectBehaviour::HandleHook(const char* hook)
{
    if (std::strcmp(hook, "changePlane") == 0)
    {
        if (m_focusObject != nullptr)
            m_focusObject->OnChangePlane();
        return true;
    }
    if (std::strcmp(hook, "planeAudio") == 0)
    {
        if (m_focusObject != nullptr)
            m_focusObject->OnPlaneAudio();
        return true;
    }
    if (std::strcmp(hook, "quitGame_PC") == 0)
    {
        crLog_Info("feFrontEnd - hook \"quitGame_PC\" from %s: quitting\n", m_file.c_str());
        coGame_RequestQuit(0);
        return true;
    }
    if (strncasecmp(hook, "goto", 4) == 0)
    {
        // A screen whose movie is missing would come up black: the front end stays here.
        const crString missing = MissingMovieOfTarget(hook);
        if (!missing.empty())
        {
            crLog_Error("feFrontEnd - '%s' from %s refused: the movie %s of its screen is missing\n", hook,
                        m_file.c_str(), missing.c_str());
            return false;
        }
        const double now = muloQuillaneSystem_Now();
        // The time is measured from the last accepted "goto", because a refused one returns before
        // it is stored. Repeated presses therefore cannot extend the wait, and a "goto" refused
        // for a missing movie does not start it.
        if (m_hookCalled && now - m_hookTime < kGotoHookSeconds)
        {
            crLog_Info("Ignoring '%s' HookFunctionCallback - one has already been called '%f' seconds ago\n", hook,
                       now - m_hookTime);
            return false;
        }
        m_hookCalled = true;
        m_hookTime = now;
    }
    OnReceiveSignal(crString(hook), crString());
    return true;
}

// Follows a hook to the screen it would open: the owner's signal map turns it into "goto" plus a
// node name, and that sibling's behaviours name the movie. A hook mapped to "goto" with "Options"
// is looked up in the parent's child "Options". An empty result means that no missing movie was
// found, which includes hooks without a mapping or a target.
crString muloQuillaneFocusObjectBehaviour::MissingMovieOfTarget(const char* hook) const
{
    const fwFlowNode* owner = GetOwner();
    const fwFlowNode* parent = owner != nullptr ? owner->GetParent() : nullptr;
    if (parent == nullptr)
        return crString();
    for (const fwFlowNode::SignalMapping& mapping : owner->GetSignalMap())
    {
        // The comparison is exact, although HandleHook accepts "goto" in any case. The first
        // mapping that fits decides, as each path after it returns.
        if (mapping.incoming != hook || mapping.signal != "goto")
            continue;
        const fwFlowNode* target = parent->FindChild(mapping.parameter);
        if (target == nullptr)
            return crString();
        for (const fwFlowNodeBehaviour* behaviour : target->GetBehaviours())
        {
            // A node can carry behaviours that are not screens; the cast gives null for those and
            // they are passed over.
            const auto* screen = dynamic_cast<const muloQuillaneFocusObjectBehaviour*>(behaviour);
            if (screen != nullptr && !screen->GetFile().empty() &&
                !muloQuillaneSystem_IsScreenAvailable(screen->GetFile().c_str()))
                return screen->GetFile();
        }
        return crString();
    }
    return crString();
}

// Rebuilds the running screen from freshly loaded data. It is stopped and deleted first, so its
// movie is no longer in use when the cache is emptied. The focus object is replaced, so this must
// not be called from one of its own methods, and pointers to the old object are invalid
// afterwards.
void muloQuillaneFocusObjectBehaviour::ReloadScreen()
{
    OnStop();
    OnDeactivate();
    std::vector<crString> cached;
    muloQuillaneSystem_GetCachedScreens(cached);
    muloQuillaneSystem_UncacheAllScreens();
    // Has to come before OnActivate: the constructor gives a screen whose movie is not cached no
    // stage.
    muloQuillaneSystem_CacheScreen(m_file.c_str());
    OnActivate();
    OnStart();
    // Brings the cache back to what it held before. The own movie is already loaded, so it is
    // taken off the list rather than cached twice; if it was not on the list, it is uncached
    // again. With "a" and "b" cached and "a" running, only "b" is left for the loop.
    const auto own = std::find(cached.begin(), cached.end(), m_file);
    if (own != cached.end())
        cached.erase(own);
    else
        muloQuillaneSystem_UncacheScreen(m_file.c_str());
    for (const crString& name : cached)
        muloQuillaneSystem_CacheScreen(name.c_str());
}
