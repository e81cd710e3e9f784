/*
 * Builds a start menu from a text file, feeds it pad, keyboard or automatic commands, and turns
 * its exit into a signal for the game flow. The flow node owns a focus object, whose lifetime is
 * also that of the menu singleton. While the focus object is on the focus stack, its UpdateInput
 * passes commands to the menu, and its Render posts the exit command once the menu is finished,
 * then draws. Activation sets up the memory pool before the menu is made; deactivation deletes the
 * menu before the pool is popped.
 */
#include "Metagame/ME_GreenScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include "Core/CO_GameMemoryPools.h"
#include "GameFlow/FW_FocusStack.h"
#include "GreenScreen/FW_GreenScreen.h"
#include "Input/SignalManager/CTL_InputData.h"
#include "Input/TW_InputManager.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "PM_Font.h"
#include "PM_FontLayout.h"
#include "PM_RenderState.h"
#include "PM_Texture.h"
#include "PM_Viewport.h"
#include "SF_FilenameArchive.h"
#include "StandardGame/UI/SG_GreenScreen.h"
#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"
#include "UTL_TextTranslator.h"
#include "UTL_XmlElement.h"

crString meGreenScreen_ChooseExitCommand(const crString& exitCommand, bool runUI, bool runNetworkUI,
                                         bool runAssetViewer)
{
    crString command = exitCommand;
    // The three tests are deliberately not an else chain: a later one overwrites an earlier one.
    // With the UI off and the asset viewer on, the skip message is logged, yet the result is
    // "goto:AssetViewer".
    if (!runUI)
    {
        command = crString("goto:InGame");
        crLog_Info("Skipping the UI...\n");
    }
    if (runNetworkUI)
        command = crString("goto:NetworkFrontEnd");
    if (runAssetViewer)
        command = crString("goto:AssetViewer");
    return command;
}

void meGreenScreen_SplitCommand(const crString& command, crString* signal, crString* argument)
{
    const std::string text(command.c_str());
    // "goto:InGame" gives "goto" and "InGame"; later colons stay in the argument. Without a colon,
    // substr up to npos takes the whole text as the signal, but npos + 1 wraps to 0 and would
    // repeat it as the argument, hence the separate test.
    const size_t colon = text.find(':');
    *signal = crString(text.substr(0, colon).c_str());
    *argument = crString(colon == std::string::npos ? "" : text.substr(colon + 1).c_str());
}

int32_t meGreenScreen_GetAutoSelect()
{
    if (!enEnvironment_HasOption("autoselect"))
        return -1;
    const enEnvironment* environment = enEnvironment_GetInstance();
    const char* value = environment != nullptr ? environment->GetOptionValue("autoselect") : nullptr;
    // strtol gives 0 for text that does not start with a number, and max lifts negatives to 0, so
    // -1 remains reserved for "option absent". 0 still activates the entry the menu starts on.
    return value != nullptr ? std::max(int32_t(std::strtol(value, nullptr, 10)), 0) : 0;
}

// ---- The menu ----

meGreenScreen::meGreenScreen(const char* menuFile, const char* ruleFile)
{
    const int32_t slot = sfFileManager_FindFreePathSlot();
    if (slot >= 0)
        sfFileManager_AddPath(slot, "");
    // The load root is global state, so it is saved here and put back at the end of the
    // constructor.
    const int32_t previousRoot = pmTexture_GetLoadRoot();
    pmTexture_SetLoadRoot(slot >= 0 ? slot : 0);

    m_font = pmFont_FindManagedFont("TNR22");
    // The factory must know the types before it is asked to create the menu from the document.
    fwGreenScreen_RegisterTypes(m_factory);
    sgGreenScreen_RegisterType(m_factory);

    utlTextTranslator translator;
    translator.LoadRules(ruleFile);
    std::string body;
    translator.TranslateFile(body, menuFile);
    // The translated text is a body without a root. The wrapper supplies one whose name,
    // "TheScreen", is the name looked up below, and it keeps the document well formed even when
    // the body is empty.
    m_document = "<?xml version=\"1.0\" standalone=\"no\" ?>\n<sgGreenScreen name=\"TheScreen\">\n";
    m_document += body;
    m_document += "</sgGreenScreen>\n";
    if (utlXmlElement* document = utlXmlElement::CreateFromString(crString(m_document.c_str())))
    {
        utlObject* object = m_factory.CreateNamed(document, crString("TheScreen"));
        // If the lookup by name yields nothing, the first child element is tried instead.
        if (object == nullptr && document->GetFirstChild() != nullptr)
            object = m_factory.CreateFromElement(document->GetFirstChild());
        document->Destroy();
        delete document;
        m_menu = dynamic_cast<sgGreenScreen*>(object);
        // An object of another type is of no use as the menu and nothing else holds it, so it is
        // deleted here; deleting null does nothing.
        if (m_menu == nullptr)
            delete object;
    }
    if (m_menu == nullptr)
        crLog_Error("meGreenScreen - \"TheScreen\" could not be made from %s\n", menuFile);
    else
        crLog_Info("meGreenScreen - \"TheScreen\" made from %s (%zu byte(s) of menu)\n", menuFile, body.size());
    // Runs even when no menu could be made, which matches the unconditional ReleaseRenderer in the
    // destructor.
    sgGreenScreen::InitialiseRenderer(m_font);

    static const meInputBinding kActions[] = {
        {"Up", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnUp>},
        {"Down", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnDown>},
        {"Left", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnLeft>},
        {"Right", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnRight>},
        {"LeftAnalogX", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnAnalogX>},
        {"LeftAnalogY", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnAnalogY>},
        {"Activate", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnActivate>},
        {"Cancel", ctlInputMethodOf<meGreenScreen, &meGreenScreen::OnCancel>},
    };
    m_bindings = std::make_unique<meInputBindings<meGreenScreen, 32>>(this, kActions, uint32_t(std::size(kActions)));
    const twInputManager* input = twInputManager::GetInstance();
    // Without an input manager or its signal manager nothing is bound, but Command still works, so
    // "autoselect" can drive the menu.
    if (ctlSignalManager* receiver = input != nullptr ? input->GetSignalManager(0) : nullptr)
        m_bindings->Bind(*receiver, 0);
    m_bound = true;

    if (meGameState* state = meGameState::GetInstance())
        state->SetActiveControllerPort(0);

    // The previous root is restored before the slot is released, so the load root does not name a
    // slot that has been given up.
    pmTexture_SetLoadRoot(previousRoot);
    if (slot >= 0)
        sfFileManager_ReleasePathSlot(slot);
}

meGreenScreen::~meGreenScreen()
{
    // The bindings call methods of this object, so they are undone before anything those methods
    // use is torn down.
    if (m_bindings != nullptr)
        m_bindings->Unbind();
    m_bindings.reset();
    m_bound = false;
    sgGreenScreen::ReleaseRenderer();
    // The menu goes before its types are taken out of the factory that made it.
    delete m_menu;
    m_menu = nullptr;
    sgGreenScreen_UnregisterType(m_factory);
    fwGreenScreen_UnregisterTypes(m_factory);
    // The font was looked up among the managed fonts, not created here, so the pointer is just
    // dropped.
    m_font = nullptr;
}

void meGreenScreen::Command(int32_t command)
{
    // The number is cast straight to the framework's input type, so the values of the
    // meGreenScreenCommand constants must agree with it.
    if (m_menu != nullptr)
        m_menu->HandleInput(fwGreenScreenInput(command));
}

bool meGreenScreen::IsFinished() const
{
    // Without a menu this stays false, so a menu that failed to load never causes an exit command
    // to be posted.
    return m_menu != nullptr && m_menu->IsExitRequested();
}

void meGreenScreen::Draw()
{
    pmBlendState_Set(&pmBlendState_AlphaBlend, 0xffffffffu);
    pmDepthStencilState_Set(&pmDepthStencilState_Disabled);
    pmSamplerState_Set(&pmSamplerState_LinearClamp, 0);
    pmRasteriserState_Set(&pmRasteriserState_CullNone);
    if (m_menu != nullptr)
        m_menu->Render();
    pmViewport* viewport = pmViewportStack_GetTop();
    if (m_font == nullptr || viewport == nullptr)
        return;
    const pmViewportRect rect = pmViewport_GetViewportRect(viewport);
    pmFont_SetColorTableEntry(m_font, 0, 0xffffffffu);
    // The first two values follow the viewport: 1280x720 gives 64 and 576.
    const pmTextTransform transform = {0.05f * float(rect.width), 0.8f * float(rect.height), 0.75f, 0.75f, 0.0f};
    pmFont_PrintA(m_font, &transform, m_statusText.c_str(), -1, 0);
}

// Acts on the press alone, so a release does not repeat the command, but both report true.
bool meGreenScreen::Pressed(const ctlInputData& input, int32_t command)
{
    if (input.IsPressed())
        Command(command);
    return true;
}

bool meGreenScreen::OnUp(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Up);
}
bool meGreenScreen::OnDown(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Down);
}
bool meGreenScreen::OnLeft(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Left);
}
bool meGreenScreen::OnRight(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Right);
}
bool meGreenScreen::OnActivate(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Activate);
}
bool meGreenScreen::OnCancel(const ctlInputData& input)
{
    return Pressed(input, meGreenScreenCommand_Cancel);
}

bool meGreenScreen::OnAnalogX(const ctlInputData& input)
{
    const float value = input.GetValue();
    // One deflection gives one command: 0.95 sends it, a following 0.97 does nothing, and 0.5
    // clears the latch for the next. A jump from 0.95 to -0.95 with no reading in between sends
    // nothing, as the latch is still set.
    if (std::fabs(value) <= 0.9f)
        m_analogXLatched = false;
    else if (!m_analogXLatched)
    {
        m_analogXLatched = true;
        Command(value < 0.0f ? meGreenScreenCommand_Left : meGreenScreenCommand_Right);
    }
    return true;
}

bool meGreenScreen::OnAnalogY(const ctlInputData& input)
{
    const float value = input.GetValue();
    if (std::fabs(value) <= 0.9f)
        m_analogYLatched = false;
    else if (!m_analogYLatched)
    {
        m_analogYLatched = true;
        // Positive is up on this axis, whereas on the other one negative is left.
        Command(value > 0.0f ? meGreenScreenCommand_Up : meGreenScreenCommand_Down);
    }
    return true;
}

// ---- Focus object ----

meGreenScreenFocusObject::meGreenScreenFocusObject(fwFlowNode* owner, const crString& name,
                                                   const crString& exitCommand)
    : meFocusObject(owner, name), m_exitCommand(exitCommand)
{
    meGreenScreen::CreateInstance();
}

meGreenScreenFocusObject::~meGreenScreenFocusObject()
{
    meGreenScreen::DestroyInstance();
}

bool meGreenScreenFocusObject::UpdateInput()
{
    if (IsInputEnabled())
        if (twInputManager* input = twInputManager::GetInstance())
            input->Update();
    // Not tied to IsInputEnabled, so it works while input is off. With a value of 2, each call
    // sends Down twice and then Activate.
    const int32_t downs = meGreenScreen_GetAutoSelect();
    if (meGreenScreen* screen = meGreenScreen::GetInstance(); screen != nullptr && downs >= 0)
    {
        for (int32_t step = 0; step < downs; ++step)
            screen->Command(meGreenScreenCommand_Down);
        screen->Command(meGreenScreenCommand_Activate);
    }
    return true;
}

void meGreenScreenFocusObject::Render()
{
    meGreenScreen* screen = meGreenScreen::GetInstance();
    if (screen == nullptr)
        return;
    if (screen->IsFinished())
    {
        const meGameState* state = meGameState::GetInstance();
        // Without a game state the UI counts as on and the other two switches as off, so the exit
        // command is used unchanged.
        const crString command =
            meGreenScreen_ChooseExitCommand(m_exitCommand, state == nullptr || state->GetRunUI(),
                                            state != nullptr && state->RunNetworkUI,
                                            state != nullptr && state->RunAssetViewer);
        crString signal;
        crString argument;
        meGreenScreen_SplitCommand(command, &signal, &argument);
        fwFlowNode::PostSignal(GetOwner(), signal, argument);
    }
    screen->Draw();
}

// ---- Flow node ----

meGreenScreenFlowNode::meGreenScreenFlowNode(const crString& exitCommand) : m_exitCommand(exitCommand) {}

meGreenScreenFlowNode::~meGreenScreenFlowNode()
{
    // Covers a node destroyed while still active; after OnDeactivate the pointer is null and this
    // does nothing.
    delete m_focusObject;
}

void meGreenScreenFlowNode::OnActivate()
{
    if (coMemoryPools* pools = coMemoryPools::GetInstance())
        pools->ApplyInGameConfiguration("FrontEnd", static_cast<const char*>(nullptr), true);
    // The flag keeps pushes and pops paired, so a repeated activation does not push the pool
    // twice.
    if (!m_poolPushed)
    {
        coMemoryPools::PushPool(coMemoryPoolType_FrontEnd);
        m_poolPushed = true;
    }
    // The old object must go before the new one is made: both manage the same menu singleton, and
    // deleting the old one later would destroy the new menu.
    delete m_focusObject;
    m_focusObject = new meGreenScreenFocusObject(this, crString("GreenScreen"), m_exitCommand);
}

void meGreenScreenFlowNode::OnStart()
{
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->PushBack(m_focusObject, false);
    if (pmViewport* viewport = meInGameCommon::MainViewport())
        pmViewport_SetClearColor(viewport, 0.5f, 0.5f, 0.5f, 0.5f);
}

void meGreenScreenFlowNode::OnStop()
{
    // Must happen before OnDeactivate deletes the object, or the stack would be left with a
    // dangling pointer.
    if (m_focusObject != nullptr)
        if (fwFocusStack* stack = fwFocusStack::GetInstance())
            stack->Remove(m_focusObject, true);
    if (pmViewport* viewport = meInGameCommon::MainViewport())
        pmViewport_SetClearColor(viewport, 0.0f, 0.0f, 0.0f, 0.5f);
}

void meGreenScreenFlowNode::OnDeactivate()
{
    delete m_focusObject;
    m_focusObject = nullptr;
    // The names are moved out while the front-end pool is still pushed; popping comes last, after
    // the menu is gone as well.
    if (meGameState* state = meGameState::GetInstance())
        state->MoveNamesToGlobalPool();
    if (m_poolPushed)
    {
        coMemoryPools::PopPool(coMemoryPoolType_FrontEnd);
        m_poolPushed = false;
    }
}
