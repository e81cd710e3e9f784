#pragma once
// The developer start menu: a green-screen menu ("TheScreen") built from the terse menu file
// "feglobal/config/greenscreen.txt" through its rule file, drawn with the font "TNR22" and
// driven by the pad, the keyboard or the option "autoselect". When the menu is finished its
// flow node posts the "goto" the game state's switches choose.

#include <cstdint>
#include <memory>

#include "GameFlow/FW_FlowNode.h"
#include "Metagame/ME_FocusObject.h"
#include "Metagame/ME_InputBindings.h"
#include "UTL_ObjectFactory.h"
#include "Utility/CR_Singleton.h"

class sgGreenScreen;
struct ctlInputData;
struct pmFont;

// The menu commands of the green-screen framework.
enum : int32_t
{
    meGreenScreenCommand_Up = 0,
    meGreenScreenCommand_Down = 2,
    meGreenScreenCommand_Left = 4,
    meGreenScreenCommand_Right = 5,
    meGreenScreenCommand_Activate = 6,
    meGreenScreenCommand_Cancel = 7,
};

// The command a finished menu posts: the exit command, "goto:InGame" without the UI (logging
// "Skipping the UI...\n"), then "goto:NetworkFrontEnd" with the network UI, then
// "goto:AssetViewer" with the asset viewer; the last that applies wins.
crString meGreenScreen_ChooseExitCommand(const crString& exitCommand, bool runUI, bool runNetworkUI,
                                         bool runAssetViewer);
// Splits "signal:argument" at its first ':' (no ':': all signal, empty argument).
void meGreenScreen_SplitCommand(const crString& command, crString* signal, crString* argument);
// The option "autoselect" as a decimal number (0 without a value or below 0); -1 without the
// option.
int32_t meGreenScreen_GetAutoSelect();

class meGreenScreen : public crSingleton<meGreenScreen>
{
public:
    static constexpr const char* kMenuFile = "feglobal/config/greenscreen.txt";
    static constexpr const char* kRuleFile = "feglobal/config/GreenScreenFileFormatDefinition.txt";

    explicit meGreenScreen(const char* menuFile = kMenuFile, const char* ruleFile = kRuleFile);
    ~meGreenScreen() override;
    meGreenScreen(const meGreenScreen&) = delete;
    meGreenScreen& operator=(const meGreenScreen&) = delete;

    // The menu (when there is one) and the status line.
    void Draw();
    // A menu command; nothing without a menu.
    void Command(int32_t command);
    bool IsFinished() const;

    sgGreenScreen* GetMenu() const { return m_menu; }
    pmFont* GetFont() const { return m_font; }
    bool IsInputBound() const { return m_bound; }
    const crString& GetStatusText() const { return m_statusText; }
    void SetStatusText(const crString& text) { m_statusText = text; }
    // The menu document the menu file and rule file gave (kept for inspection).
    const std::string& GetDocument() const { return m_document; }

    bool OnUp(const ctlInputData& input);
    bool OnDown(const ctlInputData& input);
    bool OnLeft(const ctlInputData& input);
    bool OnRight(const ctlInputData& input);
    bool OnActivate(const ctlInputData& input);
    bool OnCancel(const ctlInputData& input);
    bool OnAnalogX(const ctlInputData& input);
    bool OnAnalogY(const ctlInputData& input);

private:
    bool Pressed(const ctlInputData& input, int32_t command);

    utlObjectFactory_Base m_factory;
    pmFont* m_font = nullptr;
    sgGreenScreen* m_menu = nullptr;
    std::unique_ptr<meInputBindings<meGreenScreen, 32>> m_bindings;
    bool m_bound = false;
    crString m_statusText;
    // Latches of the stick: set by a deflection past 0.9, cleared by its return.
    bool m_analogXLatched = false;
    bool m_analogYLatched = false;
    std::string m_document;
};

class meGreenScreenFocusObject : public meFocusObject
{
public:
    meGreenScreenFocusObject(fwFlowNode* owner, const crString& name, const crString& exitCommand);
    ~meGreenScreenFocusObject() override;

    // The input manager's update, then the "autoselect" commands; always true.
    bool UpdateInput() override;
    // A finished menu posts its command to the owner; then the menu is drawn.
    void Render() override;

    const crString& GetExitCommand() const { return m_exitCommand; }

private:
    crString m_exitCommand;
};

class meGreenScreenFlowNode : public fwFlowNode
{
public:
    explicit meGreenScreenFlowNode(const crString& exitCommand = crString("goto:FrontEnd"));
    ~meGreenScreenFlowNode() override;

    meGreenScreenFocusObject* GetFocusObject() const { return m_focusObject; }
    const crString& GetExitCommand() const { return m_exitCommand; }

protected:
    // Pushes pool "FrontEnd" until OnDeactivate.
    void OnActivate() override;
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;

private:
    meGreenScreenFocusObject* m_focusObject = nullptr;
    crString m_exitCommand;
    bool m_poolPushed = false;
};
