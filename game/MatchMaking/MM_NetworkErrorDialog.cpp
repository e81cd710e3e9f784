/*
 * Shows network errors as a UI movie over a black screen and turns the player's input into an
 * answer to the shown error. The constructor finds the movie's name in the database and loads it;
 * opening makes a stage from it, publishes global functions for its script and takes over the
 * input signals. Labels played on the stage move the movie through enter, transition and exit,
 * while the script asks back for the text and the buttons. A press ends in ResolveWithButton, and
 * OnErrorResolved makes the flow host leave the network front end for certain errors. Rendering
 * lends the movie's fonts to the font manager just for the draw.
 */
#include "MatchMaking/MM_NetworkErrorDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Core/CO_LocalisedStrings.h"
#include "Core/CO_MemoryPoolTypes.h"
#include "Database/DB_ObjectManager.h"
#include "FrontEnd/FE_FrontEndManager.h"
#include "FrontEnd/System/FE_QuillaneFocusObject.h"
#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FlowNode.h"
#include "Input/SignalManager/CTL_SignalManager.h"
#include "Input/SignalManager/CTL_SignalName.h"
#include "Input/TW_InputManager.h"
#include "MatchMaking/MM_FlowPage.h"
#include "MatchMaking/MM_NetworkErrorDialogRecord.h"
#include "MatchMaking/MM_NetworkFlowHost.h"
#include "MatchMaking/MM_UiScreen.h"
#include "Memory/MEM_PoolTable.h"
#include "Metagame/State/ME_GameState.h"
#include "Network/Lobby/NG_Lobby.h"
#include "Network/NG_System.h"
#include "NetworkUI/NGUI_Manager.h"
#include "NetworkUI/NGUI_PageID.h"
#include "PM_Draw.h"
#include "PM_Font.h"
#include "PM_RenderControl.h"
#include "PM_RenderState.h"
#include "PM_ShaderSymbols.h"
#include "PM_Viewport.h"
#include "StandardGame/UI/SG_Colour.h"
#include "StandardGame/UI/SG_Quillane.h"
#include "StandardGame/UI/SG_QuillaneRender.h"
#include "StandardGame/UI/SG_QuillaneTextEditor.h"
#include "Textures/PM_Texture.h"
#include "Tracing/CR_Log.h"
#include "Profiling/CR_Profiler.h"
#include "UI/Core/QLN_Executor.h"
#include "UI/Objects/QLN_GlobalObjects.h"
#include "UI/Resources/QLN_Animation.h"
#include "UI/Resources/QLN_Text.h"
#include "UI/Stage/QLN_InstanceManager.h"
#include "UI/Stage/QLN_Stage.h"
#include "Utility/EN_Environment.h"
#include "Utility/UTL_LinearAllocator.h"

namespace
{
// Set as the last step of the constructor, so a dialog whose database record was not found does
// not become the active one. The destructor clears it only when it still points to the dialog
// being destroyed.
mmNetworkErrorDialog* s_activeDialog = nullptr;
// Negative means no override; 0 is a valid override.
double s_movieWaitSeconds = -1.0;

// The four join errors can reduce the dialog to one Dismiss button (IsSingleButtonMode). The
// others steer WantsError and OnErrorResolved.
constexpr ngErrorID k_joinNoSlots = 2;
constexpr ngErrorID k_joinTimeout = 5;
constexpr ngErrorID k_joinServiceFailed = 6;
constexpr ngErrorID k_joinMatchMissing = 7;
constexpr ngErrorID k_disconnected = 32;
constexpr ngErrorID k_interfaceDisconnected = 34;
constexpr ngErrorID k_connectionNotFound = 35;
constexpr ngErrorID k_hostLost = 39;
constexpr ngErrorID k_peerLost = 40;
constexpr ngErrorID k_leaveFrontEnd = 41;
// Matched against ngUiErrorButton::kind, and also the input number the movie's script gets for a
// button.
constexpr int32_t k_dismissKind = 1;
constexpr int32_t k_retryKind = 3;
constexpr const char* k_dismissLabel = "Dismiss";

// Pool 30 current for a scope.
class DialogPool
{
public:
    // Tied to the scope so that every early return of a method still restores the previous pool.
    DialogPool() { coMemoryPools::PushPool(coMemoryPoolType_NetworkPopup); }
    ~DialogPool() { coMemoryPools::PopPool(coMemoryPoolType_NetworkPopup); }
    DialogPool(const DialogPool&) = delete;
    DialogPool& operator=(const DialogPool&) = delete;
};

// An override from SetMovieWaitSeconds comes first, then the environment option, then the default.
// The option "30" gives 30 seconds, while "abc" and "700" are logged and give the default.
double DialogMovieWaitSeconds()
{
    if (s_movieWaitSeconds >= 0.0)
        return s_movieWaitSeconds;
    const enEnvironment* environment = enEnvironment::GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("networkErrorDialogWaitSeconds") : nullptr;
    if (value != nullptr)
    {
        char* end = nullptr;
        const double seconds = std::strtod(value, &end);
        // strtod leaves end at the start of the text when it reads no number. A NaN fails both
        // comparisons and so takes the warning path too.
        if (end != value && seconds >= 0.0 && seconds <= 600.0)
            return seconds;
        crLog_Warning("networkErrorDialogWaitSeconds '%s' is not a number of seconds from 0 to 600: %.0f used\n", value,
                      mmNetworkErrorDialog::kDefaultMovieWaitSeconds);
    }
    return mmNetworkErrorDialog::kDefaultMovieWaitSeconds;
}

int32_t DialogCurrentPage()
{
    const ngUiManager* ui = ngUiManager::GetInstance();
    return ui != nullptr ? ui->GetCurrentPageId() : int32_t(ngUiPageID_None);
}

bool DialogIsOnline()
{
    const ngSystem* system = ngSystem::GetInstance();
    return system != nullptr && system->IsOnlineLobbyActive() && system->IsStarted();
}

// When the count does not fit, the script callbacks below skip their work and set no result, but
// still return true.
bool DialogExpect(pdrCallContext& context, const pdrArgumentList& arguments, uint32_t count)
{
    return mmUiScreen_CheckArguments(arguments, context, count);
}

// The button index argument; -1 (outside every button list) for a value that is no number.
int32_t DialogIndexArgument(const pdrArgumentList& arguments)
{
    return arguments.Get(0).IsNumeric() ? arguments.Get(0).GetInt() : -1;
}

// For this and the next four callbacks, object is the dialog that the constructor bound into the
// matching pdrNativeMethod member, which is what makes the cast valid.
bool DialogNotifyDialogReady(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (DialogExpect(context, arguments, 0))
        static_cast<mmNetworkErrorDialog*>(object)->NotifyReady();
    return true;
}

bool DialogNumberOfDialogButtons(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (DialogExpect(context, arguments, 0))
        mmUiScreen_ReturnInt(context, static_cast<mmNetworkErrorDialog*>(object)->GetButtonCount());
    return true;
}


// An index that is no number arrives as -1, for which GetButtonLabel gives an empty string.
bool DialogGetLabelForDialogButton(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!DialogExpect(context, arguments, 1))
        return true;
    auto* dialog = static_cast<mmNetworkErrorDialog*>(object);
    mmUiScreen_ReturnString(context, dialog->KeepReturnedText(dialog->GetButtonLabel(DialogIndexArgument(arguments))));
    return true;
}

bool DialogGetInputNumberForDialogButton(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (DialogExpect(context, arguments, 1))
        mmUiScreen_ReturnInt(context, static_cast<mmNetworkErrorDialog*>(object)->GetButtonInput(DialogIndexArgument(arguments)));
    return true;
}

bool DialogGetErrorText(void* object, pdrArgumentList& arguments, pdrCallContext& context)
{
    if (!DialogExpect(context, arguments, 0))
        return true;
    auto* dialog = static_cast<mmNetworkErrorDialog*>(object);
    mmUiScreen_ReturnString(context, dialog->KeepReturnedText(dialog->GetErrorText()));
    return true;
}

// Same order as the methods array in PublishFunctions, which pairs the two by index.
// WithdrawFunctions removes the functions by these names.
constexpr const char* k_functionNames[] = {"NotifyDialogReady", "NumberOfDialogButtons", "GetLabelForDialogButton",
                                           "GetInputNumberForDialogButton", "GetErrorText"};

// Nothing but the two pointer axes and the dialog's own two signals passes while it is open.
bool DialogIsKeptSignal(const char* name)
{
    // ConnectInput asks this to decide which signals get SwallowThunk. Cancel and Activate have
    // thunks of their own, and the two cursor axes are left unconnected.
    return std::strcmp(name, "CursorXAxis") == 0 || std::strcmp(name, "CursorYAxis") == 0 ||
           std::strcmp(name, "Cancel") == 0 || std::strcmp(name, "Activate") == 0;
}

void DialogDrawBlackScreen()
{
    pmCommonShaderSymbols_SetDiffuseTexture(pmTextureDefaults_GetWhite());
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xffffffffu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    pmImmediate2D_SetShader(nullptr);
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_UnitSquare);
    pmVertexWriteIterator* it = pmImmediate2D_Begin(pmPrimitive_TriangleFan, 4);
    if (it == nullptr)
        return;
    // The corners of the unit square, in fan order, so the quad covers the viewport whatever its
    // size in pixels.
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        pmWrite_Float2(it, corner[0], corner[1]);
        pmWrite_Colour2D(it, sgColour_ToImmediate2D(0x000000FFu));
        pmWrite_Float2(it, corner[0], corner[1]);
    }
    pmImmediate2D_End();
    pmImmediate2D_SetProjectionMode(pmIm2DProjectionMode_TopLeftPixels);
}
} // namespace

mmNetworkErrorDialog* mmNetworkErrorDialog::GetActive()
{
    return s_activeDialog;
}

// A negative value removes the override again. The 0 to 600 range is checked for the environment
// option only, not here.
void mmNetworkErrorDialog::SetMovieWaitSeconds(double seconds)
{
    s_movieWaitSeconds = seconds;
}

// The method members are bound to this dialog here but stay unknown to the movie's script until
// Open publishes them.
mmNetworkErrorDialog::mmNetworkErrorDialog(mmNetworkFlowHost* host, ngErrorManager* manager)
    : ngUiErrorDialog(manager), m_notifyReady(this, &DialogNotifyDialogReady, nullptr),
      m_buttonCount(this, &DialogNumberOfDialogButtons, nullptr), m_buttonLabel(this, &DialogGetLabelForDialogButton, nullptr),
      m_buttonInput(this, &DialogGetInputNumberForDialogButton, nullptr), m_errorText(this, &DialogGetErrorText, nullptr),
      m_host(host)
{
    const DialogPool pool;
    const char* path = mmNetworkErrorDialogDatabaseProxy::kPath;
    dbObjectManager* objects = dbObjectManager::GetInstance();
    dbNamedObject* object = objects != nullptr ? objects->FindObjectByPath(path) : nullptr;
    if (object == nullptr)
    {
        crLog_Fatal("Unable to locate network error dialog in DB path '%s'", path);
        return;
    }
    const auto* record = dynamic_cast<const mmNetworkErrorDialogDatabaseProxy*>(object);
    if (record == nullptr)
    {
        crLog_Fatal("Network error dialog object at DB path '%s' is of incorrect type", path);
        return;
    }
    std::string name(record->AnimationFileName.c_str());
    // Cut to kMovieNameLength before lower-casing. The lambda takes unsigned char because
    // std::tolower is undefined for negative values other than EOF. Reload later searches this
    // lower-case name case-sensitively, so a pattern with capitals does not match.
    if (name.size() > kMovieNameLength)
        name.resize(kMovieNameLength);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    m_movieName = crString(name.c_str());
    // The destructor unregisters only a hook of 0 or more; a negative value stands for none.
    if (muloFrontEndManager* frontEnd = muloFrontEndManager::GetInstance())
        m_reloadHook = frontEnd->Register(this, &ReloadThunk, nullptr);
    // The result is not needed: when the wait runs out, the dialog still becomes active and
    // CanOpen tries the load again later.
    LoadMovie();
    s_activeDialog = this;
}

// The script functions and input connections carry a pointer to this dialog, so they have to go
// before it does. The stage goes before the movie it was created from. The second
// WithdrawFunctions covers a dialog without a movie and does nothing after the first, because
// m_published is already false.
mmNetworkErrorDialog::~mmNetworkErrorDialog()
{
    const DialogPool pool;
    if (m_movie != nullptr)
    {
        WithdrawFunctions();
        m_shownId = kNoError;
        ReleaseStage();
        ReleaseMovie();
    }
    WithdrawFunctions();
    m_input.DisconnectAll();
    if (m_reloadHook >= 0)
        if (muloFrontEndManager* frontEnd = muloFrontEndManager::GetInstance())
            frontEnd->Unregister(m_reloadHook);
    ReleaseFonts();
    if (s_activeDialog == this)
        s_activeDialog = nullptr;
}

// With no movie there is no script to call NotifyDialogReady, so readiness is set here on each
// update; otherwise PlayLabel, which clears the flag, would refuse the labels that follow. The
// fonts are looked up again each time because the startup font behind a name can change.
void mmNetworkErrorDialog::Update()
{
    ++m_updates;
    if (m_movie == nullptr)
        m_ready = true;
    HoldFonts();
    ngUiErrorDialog::Update();
}

// Blocks until the screen is available or the wait bound has passed. False means no name or a
// timeout, and leaves m_commands null. On success m_commands exists even if the movie turned out
// empty and m_movie is null; CanOpen relies on that difference to know whether a load is still
// owed.
bool mmNetworkErrorDialog::LoadMovie()
{
    if (m_movieName.empty())
        return false;
    const double bound = DialogMovieWaitSeconds();
    if (!muloQuillaneSystem_WaitForScreen(m_movieName.c_str(), bound))
    {
        crLog_Error("Blocking while waiting for animation %s to uncache. This is bad. Gave up after %.1f s: the network "
                    "error dialog stays closed until it has loaded\n",
                    m_movieName.c_str(), bound);
        return false;
    }
    m_movie = muloQuillaneSystem_NullWhenEmpty(muloQuillaneSystem_LoadMovie(m_movieName.c_str(), true, true));
    // The cache entry is dropped once the load is done, which is why Reload caches the screen
    // again before it comes back here.
    if (muloQuillaneSystem_IsScreenCached(m_movieName.c_str()))
        muloQuillaneSystem_UncacheScreen(m_movieName.c_str());
    m_commands = std::make_unique<utlLinearAllocator>();
    m_commands->Init(kRenderBytes);
    m_commands->Reset();
    CollectFontNames();
    HoldFonts();
    return true;
}

// Collects each font name once from the movie's resources; HoldFonts fetches the fonts themselves.
// After a reload the list is extended, not restarted, so names already held keep their entry and
// their reference.
void mmNetworkErrorDialog::CollectFontNames()
{
    if (m_movie == nullptr)
        return;
    for (const auto& [id, resource] : m_movie->m_resources)
    {
        const auto* font = dynamic_cast<const qlnFont*>(resource);
        if (font == nullptr || font->m_name.empty())
            continue;
        // The end of the used part of the array. The search stops there, and reaching it means the
        // name is new.
        const auto known = m_fonts.begin() + m_fontCount;
        if (std::find_if(m_fonts.begin(), known, [&](const HeldFont& held) { return held.name == font->m_name; }) != known)
            continue;
        if (m_fontCount == kHeldFonts)
        {
            crLog_Warning("%s names more than %u fonts: <%s> is not held for the dialog\n", m_movieName.c_str(),
                          kHeldFonts, font->m_name.c_str());
            continue;
        }
        m_fonts[m_fontCount++].name = font->m_name;
    }
}

// Keeps a reference of the dialog's own to each startup font, so the text can still be drawn after
// the startup font is gone: a null lookup leaves the held font in place. When the font has
// changed, the new one is referenced before the old one is given up.
void mmNetworkErrorDialog::HoldFonts()
{
    for (uint32_t i = 0; i < m_fontCount; ++i)
    {
        HeldFont& held = m_fonts[i];
        pmFont* current = muloQuillaneSystem_GetStartupFont(held.name.c_str());
        if (current == nullptr || current == held.font)
            continue;
        pmFont_AddReference(current);
        if (held.font != nullptr)
            pmFont_Destroy(held.font);
        held.font = current;
    }
}

// Lent fonts are taken back first, because TakeBackFonts recognises them by comparing with
// held.font, which is cleared below.
void mmNetworkErrorDialog::ReleaseFonts()
{
    TakeBackFonts();
    for (uint32_t i = 0; i < m_fontCount; ++i)
    {
        if (m_fonts[i].font != nullptr)
            pmFont_Destroy(m_fonts[i].font);
        m_fonts[i] = HeldFont();
    }
    m_fontCount = 0;
}

// Puts the held fonts under their names among the managed fonts, so the movie's text finds them
// during the draw. Each call needs a TakeBackFonts after it; a font already lent is skipped.
void mmNetworkErrorDialog::LendFonts()
{
    if (!pmFont_AreManagedFontsStarted())
        return;
    for (uint32_t i = 0; i < m_fontCount; ++i)
    {
        HeldFont& held = m_fonts[i];
        if (held.font == nullptr || held.lent)
            continue;
        if (pmFont_IsManagedFont(held.name.c_str()) != 0)
        {
            // The manager already has this very font. It stays unmarked as lent, so TakeBackFonts
            // will not remove it.
            if (pmFont_FindManagedFont(held.name.c_str()) == held.font)
                continue;
            // Another font owns the name. It is set aside here and managed again by TakeBackFonts.
            held.displaced = pmFont_TakeManagedFont(held.name.c_str());
        }
        // The manager gets a reference of its own. TakeBackFonts destroys just that one, and the
        // dialog's reference in held.font remains.
        pmFont_ManageFont(pmFont_AddReference(held.font), held.name.c_str());
        held.lent = true;
    }
}

void mmNetworkErrorDialog::TakeBackFonts()
{
    for (uint32_t i = 0; i < m_fontCount; ++i)
    {
        HeldFont& held = m_fonts[i];
        if (!held.lent)
            continue;
        held.lent = false;
        // Only a font that is still the lent one is removed; if the name has come to mean another
        // font meanwhile, that font is left alone.
        if (pmFont_AreManagedFontsStarted() && pmFont_IsManagedFont(held.name.c_str()) != 0 &&
            pmFont_FindManagedFont(held.name.c_str()) == held.font)
            pmFont_Destroy(pmFont_TakeManagedFont(held.name.c_str()));
        if (held.displaced != nullptr)
            pmFont_ManageFont(held.displaced, held.name.c_str());
        held.displaced = nullptr;
    }
}

// Clearing m_commands also marks the movie as not loaded, so CanOpen will try LoadMovie again if a
// reload does not succeed.
void mmNetworkErrorDialog::ReleaseMovie()
{
    m_commands.reset();
    if (m_movie != nullptr)
        muloQuillaneSystem_DeleteMovie(m_movie);
    m_movie = nullptr;
}

// Does nothing when a stage exists or there is no movie, so Open and Reload can both call it. The
// first Update runs at once, before any label is played.
void mmNetworkErrorDialog::CreateStage()
{
    qlnInstanceManager* instances = qlnInstanceManager::GetInstance();
    if (m_stage != nullptr || m_movie == nullptr || instances == nullptr)
        return;
    const float width = float(pmRenderControl_GetWidescreenWidth());
    const float height = float(pmRenderControl_GetWidescreenHeight());
    m_stage = instances->CreateStage(m_movie, muloQuillaneSystem_MovieParameters(m_movie, width, height));
    if (m_stage != nullptr)
        m_stage->Update();
}

void mmNetworkErrorDialog::ReleaseStage()
{
    if (m_stage != nullptr)
        m_stage->Release();
    m_stage = nullptr;
}

// Plays a label only when the movie is ready, and then clears the flag. After "EnterDialog", for
// example, "BeginErrorTransition" is dropped until m_ready is true again. "ExitDialog" is exempt,
// so closing is not held up by an animation. The label is remembered even without a stage, for
// Reload to replay.
void mmNetworkErrorDialog::PlayLabel(const char* label)
{
    const bool exit = std::strcmp(label, "ExitDialog") == 0;
    if (!m_ready && !exit)
        return;
    m_ready = false;
    if (m_stage != nullptr)
    {
        m_stage->SetPlaying(true);
        m_stage->GotoLabel(label);
    }
    m_lastLabel = crString(label);
    m_labelPlayed = true;
}

void mmNetworkErrorDialog::OnErrorRaised(ngError& error)
{
    // The pages act on an error once it is resolved (the player's answer), not as it is raised:
    // leaving the mission here took the dialog down in the frame after it came up.
    ++m_raised;
    m_lastError = error.GetId();
}

void mmNetworkErrorDialog::OnErrorResolved(ngError& error)
{
    ++m_resolved;
    const ngErrorID id = error.GetId();
    // Read before the host is asked to leave, since the choices below depend on the page on which
    // the error was answered.
    const int32_t page = DialogCurrentPage();
    if (m_host != nullptr)
    {
        // Error 35 counts on every page, error 34 everywhere but on the connection error page;
        // there, 34 matches no branch and goes straight to the base class.
        if (id == k_connectionNotFound || (id == k_interfaceDisconnected && page != ngUiPageID_ConnectionError))
        {
            // Only a Dismiss given outside an online session leaves: at once when the network UI
            // is active, otherwise by setting the host's leave-on-LAN-start flag.
            if (error.GetResolution() == ngErrorOption_Dismiss && !DialogIsOnline())
            {
                if (m_host->IsNetworkUIActive())
                    m_host->ExitNetworkFrontEnd();
                else
                    m_host->SetLeaveOnLANStart(true);
            }
        }
        else if (id == k_disconnected)
        {
            // A disconnection ends the front end only for an online session with the network UI
            // active, and not while the page is Playing.
            if (DialogIsOnline() && m_host->IsNetworkUIActive() && page != ngUiPageID_Playing)
                m_host->ExitNetworkFrontEnd();
        }
        else if (id == k_leaveFrontEnd)
            m_host->ExitNetworkFrontEnd();
    }
    // Runs for every resolved error, after the host's part and also when there is no host.
    ngUiErrorDialog::OnErrorResolved(error);
}

// Decides by error id, current page and lobby state whether an error gets a dialog. Ids without a
// case are always shown.
bool mmNetworkErrorDialog::WantsError(const ngError& error)
{
    const bool hasUi = ngUiManager::GetInstance() != nullptr;
    const int32_t page = DialogCurrentPage();
    switch (error.GetId())
    {
    case k_peerLost:
        return false;
    case k_hostLost:
    {
        // The loss of the host is not shown on the debriefing page, nor below while the lobby is
        // merely initialised or being cancelled. Without a lobby it is shown.
        if (hasUi && page == ngUiPageID_GameDebriefing)
            return false;
        const ngSystem* system = ngSystem::GetInstance();
        const ngLobby* lobby = system != nullptr ? system->GetActiveLobby() : nullptr;
        if (lobby != nullptr && (lobby->GetCurrentState() == ngLobbyState_Initialised ||
                                 lobby->GetCurrentState() == ngLobbyState_CancelLobby))
            return false;
        return true;
    }
    case k_interfaceDisconnected:
        // Relies on the numeric order of the page ids: pages from Multiplayer upwards show the
        // error, except External. Without a UI manager there is no page to judge by, and it is
        // shown.
        return !hasUi || (page >= ngUiPageID_Multiplayer && page != ngUiPageID_External);
    default:
        return true;
    }
}

// Refuses while the game state is loading. Otherwise it may itself load the movie, which can block
// for up to the wait bound.
bool mmNetworkErrorDialog::CanOpen()
{
    const meGameState* state = meGameState::GetInstance();
    if (state != nullptr && state->IsLoading())
        return false;
    if (m_movie != nullptr)
        return true;
    // A movie that was still loading at construction: taken once its file is no longer pending.
    if (m_commands == nullptr && muloQuillaneSystem_GetScreenStatus(m_movieName.c_str()) != 0)
        LoadMovie();
    // Tests m_commands and not m_movie, so a movie that loaded as empty does not stop the dialog
    // from opening.
    return m_commands != nullptr;
}

// Copies what the text and the button mode need from the shown error. As only Open and
// FinishTransition call it, GetErrorText keeps naming the earlier error while a transition is
// under way.
void mmNetworkErrorDialog::TakeShownError()
{
    const ngError* error = GetShown().error;
    m_shownId = error != nullptr ? error->GetId() : kNoError;
    m_dismissAllowed = error != nullptr && error->HasOption(ngErrorOption_Dismiss);
}

void mmNetworkErrorDialog::PublishFunctions()
{
    // Paired by index with k_functionNames: entry 2, m_buttonLabel, becomes
    // "GetLabelForDialogButton". A new function has to be added at the same position in both.
    const pdrNativeMethod* methods[] = {&m_notifyReady, &m_buttonCount, &m_buttonLabel, &m_buttonInput, &m_errorText};
    for (size_t i = 0; i < std::size(k_functionNames); ++i)
        qlnAddGlobalMethod(k_functionNames[i], pdrOperand(const_cast<pdrNativeMethod*>(methods[i])));
    m_published = true;
}

void mmNetworkErrorDialog::WithdrawFunctions()
{
    if (!m_published)
        return;
    // At shutdown the global objects may already be gone; then there is nothing to remove and only
    // the flag is cleared.
    if (qlnGlobalObjects::GetInstance() != nullptr)
        for (const char* name : k_functionNames)
            qlnRemoveGlobalMethod(name);
    m_published = false;
}

// Connects every signal known at the moment of opening, at the dialog's priority, so that input
// does not reach the screens underneath. Close undoes all of it through DisconnectAll.
void mmNetworkErrorDialog::ConnectInput()
{
    twInputManager* input = twInputManager::GetInstance();
    ctlSignalManager* signals = input != nullptr ? input->GetSignalManager(0) : nullptr;
    if (signals == nullptr)
        return;
    m_input.Connect(*signals, "Cancel", this, &CancelThunk, kInputPriority);
    m_input.Connect(*signals, "Activate", this, &ActivateThunk, kInputPriority);
    for (const auto& entry : signals->GetSignals())
    {
        const crString* name = ctlSignalName_GetName(entry.nameIndex);
        if (name != nullptr && !DialogIsKeptSignal(name->c_str()))
            m_input.Connect(*signals, name->c_str(), this, &SwallowThunk, kInputPriority);
    }
}

// The order matters: a label only reaches a stage that exists, and the script it starts may ask
// for the text and the buttons at once. So the stage, the functions and the shown error all come
// before "EnterDialog".
void mmNetworkErrorDialog::Open()
{
    const DialogPool pool;
    CreateStage();
    if (sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance())
    {
        // Remembered so that Close can give the keyboard focus back to the field being edited.
        m_savedTextField = editor->GetActiveField();
        editor->DeactivateActive();
    }
    PublishFunctions();
    TakeShownError();
    PlayLabel("EnterDialog");
    ConnectInput();
    m_shownFrames = 0;
    m_shotWritten = false;
}

void mmNetworkErrorDialog::BeginTransition()
{
    PlayLabel("BeginErrorTransition");
}

// The new error is taken before the label plays, so that the script's questions are answered for
// the new error and not the old one.
void mmNetworkErrorDialog::FinishTransition()
{
    TakeShownError();
    PlayLabel("FinishErrorTransition");
}

void mmNetworkErrorDialog::Close()
{
    // Instance ids are not reused: a field the screen released meanwhile is simply not there.
    const qlnInstanceManager* instances = qlnInstanceManager::GetInstance();
    if (sgQuillaneTextEditor* editor = sgQuillaneTextEditor::GetInstance();
        editor != nullptr && m_savedTextField >= 0 && instances != nullptr &&
        instances->Exists(uint32_t(m_savedTextField)))
        editor->Activate(uint32_t(m_savedTextField));
    // Forgotten even when the field was not reactivated, so a later Close cannot revive an
    // outdated id.
    m_savedTextField = -1;
    PlayLabel("ExitDialog");
    // Input is given back as soon as closing begins. The stage and the script functions stay until
    // OnClosed, because the exit animation still uses them.
    m_input.DisconnectAll();
}

// Takes down what Open built for the movie; the movie itself stays loaded for the next error.
void mmNetworkErrorDialog::OnClosed()
{
    WithdrawFunctions();
    m_shownId = kNoError;
    ReleaseStage();
}

namespace
{
// The draw's profiling scope; on leaving it the UI script engine's call contexts the draw left
// open are finished, however the draw ended.
class DialogRenderScope
{
public:
    DialogRenderScope() { crExecutionProfiling_Begin("RenderErrorDialog"); }
    ~DialogRenderScope()
    {
        if (qlnExecutor* executor = qlnExecutor::GetInstance())
            executor->UnwindAll();
        crExecutionProfiling_End();
    }
    DialogRenderScope(const DialogRenderScope&) = delete;
    DialogRenderScope& operator=(const DialogRenderScope&) = delete;
};
} // namespace

// Needs a stage to draw anything at all. The black background comes before the viewport and core
// checks, so the screen is covered even when the movie cannot be drawn.
void mmNetworkErrorDialog::Render()
{
    const DialogPool pool;
    const DialogRenderScope scope;
    if (m_stage == nullptr)
        return;
    m_stage->Update();
    m_stage->SetStateValue(0);
    DialogDrawBlackScreen();
    pmViewport* viewport = pmViewportStack_GetTop();
    sgQuillane::Core* core = sgQuillane::Core::GetInstance();
    if (viewport == nullptr || core == nullptr || m_commands == nullptr)
        return;
    sgQuillane::BeginUIViewport(viewport);
    const float width = float(pmRenderControl_GetWidescreenWidth());
    const float height = float(pmRenderControl_GetWidescreenHeight());
    m_stage->SetRenderParameters(muloQuillaneSystem_MovieParameters(m_movie, width, height));
    // The command memory is reused every frame. The commands built below are valid only until the
    // next Reset.
    m_commands->Reset();
    m_stage->BuildRootScene(m_commands.get(), width, height);
    // The fonts are lent for just this one call, so the rest of the game keeps finding its own
    // fonts under the same names.
    LendFonts();
    core->RenderCommandBuffer(*m_commands, -1);
    TakeBackFonts();
    sgQuillane::EndUIViewport(viewport);
    // Writes one picture per opening, once the movie has settled: with a settle count of 3 it is
    // taken on the fourth draw. Open resets both members.
    if (!m_shotWritten && ++m_shownFrames > muloScreen_SettleFrames())
    {
        m_shotWritten = true;
        muloScreen_WriteFirstFrame("mmNetworkErrorDialog", m_movieName.c_str());
    }
}

// Error 6 always shows a single button. Errors 2, 5 and 7 do so only when the error does not offer
// Dismiss; if it does, its own buttons are listed. Count, label, input number and cancel handling
// all follow this answer.
bool mmNetworkErrorDialog::IsSingleButtonMode() const
{
    if (m_shownId == k_joinServiceFailed)
        return true;
    return (m_shownId == k_joinNoSlots || m_shownId == k_joinTimeout || m_shownId == k_joinMatchMissing) &&
           !m_dismissAllowed;
}

int32_t mmNetworkErrorDialog::GetButtonCount() const
{
    return IsSingleButtonMode() ? 1 : int32_t(GetShown().buttons.size());
}

// The index is checked against the count the movie sees, so in single-button mode only index 0 has
// a label, whatever buttons the error itself carries.
crString mmNetworkErrorDialog::GetButtonLabel(int32_t index) const
{
    if (index < 0 || index >= GetButtonCount())
        return crString();
    if (IsSingleButtonMode())
        return coLocalisedStrings_GetString(k_dismissLabel);
    return coLocalisedStrings_GetString(GetShown().buttons[size_t(index)].label.c_str());
}

// Gives 0 outside the list. In single-button mode index 0 gives 1, the dismiss kind, without
// looking at the error's buttons.
int32_t mmNetworkErrorDialog::GetButtonInput(int32_t index) const
{
    if (index < 0 || index >= GetButtonCount())
        return 0;
    return IsSingleButtonMode() ? k_dismissKind : GetShown().buttons[size_t(index)].kind;
}

// The name of the error id serves as the key of the localised text.
crString mmNetworkErrorDialog::GetErrorText() const
{
    const char* name = ngErrorID_GetName(m_shownId);
    return coLocalisedStrings_GetString(name != nullptr ? name : "");
}

// Answers with the first button of the kind and then stops. An error without such a button is left
// unresolved, so callers may try a kind that is not offered.
void mmNetworkErrorDialog::Resolve(int32_t kind)
{
    // Copied: resolving changes the shown error's buttons.
    const std::vector<ngUiErrorButton> buttons = GetShown().buttons;
    for (const ngUiErrorButton& button : buttons)
        if (button.kind == kind)
        {
            ResolveWithButton(button);
            return;
        }
}

// In single-button mode the Dismiss on screen need not be one of the error's own buttons, so the
// retry kind is tried first and then the dismiss kind. With the normal buttons, cancel means
// dismiss only.
void mmNetworkErrorDialog::OnCancelPressed()
{
    if (IsSingleButtonMode())
    {
        Resolve(k_retryKind);
        Resolve(k_dismissKind);
    }
    else
        Resolve(k_dismissKind);
}

// Activate answers with the retry kind alone; an error that offers no such button ignores it.
void mmNetworkErrorDialog::OnActivatePressed()
{
    Resolve(k_retryKind);
}

// Acts on the press only, but returns true for every event, as ActivateThunk does, so the release
// is handled here as well.
bool mmNetworkErrorDialog::CancelThunk(void* object, const ctlInputData& data)
{
    if (data.IsPressed())
        static_cast<mmNetworkErrorDialog*>(object)->OnCancelPressed();
    return true;
}

bool mmNetworkErrorDialog::ActivateThunk(void* object, const ctlInputData& data)
{
    if (data.IsPressed())
        static_cast<mmNetworkErrorDialog*>(object)->OnActivatePressed();
    return true;
}

bool mmNetworkErrorDialog::SwallowThunk(void*, const ctlInputData&)
{
    return true;
}

void mmNetworkErrorDialog::ReloadThunk(void* object, const char* pattern)
{
    static_cast<mmNetworkErrorDialog*>(object)->Reload(pattern);
}

// Rebuilds the movie when its file name contains the pattern. An open dialog gets a new stage and
// continues from its last label.
void mmNetworkErrorDialog::Reload(const char* pattern)
{
    if (pattern == nullptr || m_movie == nullptr || std::strstr(m_movieName.c_str(), pattern) == nullptr)
        return;
    const DialogPool pool;
    // Noted before ReleaseStage clears the pointer.
    const bool hadStage = m_stage != nullptr;
    ReleaseStage();
    ReleaseMovie();
    // LoadMovie waits for the screen to become available, so caching has to be requested first.
    muloQuillaneSystem_CacheScreen(m_movieName.c_str());
    LoadMovie();
    if (hadStage || GetState() != State_Closed)
        CreateStage();
    if (m_ready && m_labelPlayed)
    {
        // A copy, because PlayLabel assigns m_lastLabel while still holding the pointer it was
        // given.
        const crString label = m_lastLabel;
        PlayLabel(label.c_str());
    }
}

// Draws only while the network system is started and the dialog is not closed, so it can be called
// every frame.
void mmNetworkErrorDialog_Render()
{
    mmNetworkErrorDialog* dialog = mmNetworkErrorDialog::GetActive();
    const ngSystem* system = ngSystem::GetInstance();
    if (dialog != nullptr && system != nullptr && system->IsStarted() &&
        dialog->GetState() != ngUiErrorDialog::State_Closed)
        dialog->Render();
}
