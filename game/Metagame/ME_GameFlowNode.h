#pragma once
// The game's root flow node. While it is active the metagame's record databases and meta values
// exist: its activation makes them (in the GlobalMetagame pool) and its deactivation deletes them.
// It owns the network front end's node "NetworkFrontEnd", the mission's node "InGame" and, from the front end's start to its shutdown, the front
// end's node "FrontEnd", read from "feglobal/config/<FrontendConfigFile>.xml"; it picks the first
// screen and routes the end of every mission ("ExitGame").

#include <cstdint>
#include <string>

#include "FrontEnd/System/FE_QuillaneSystem.h"
#include "GameFlow/FW_FlowNodeTypes.h"

struct pmTexture;

class meInGameFlowNode;
class meNetworkFlowNode;

// What the first screen depends on.
struct meFirstScreenInputs
{
    bool developerStart = false; // "greenscreen", "autotest" or "viewasset"
    bool viewAsset = false;
    bool demoMode = false;
    bool runUI = true;           // cleared by "bootlevel"
};
// "AssetViewer", "GreenScreen", "PreGameSellScreens", "InGame" or "FrontEnd".
const char* meGameFlowNode_ChooseFirstScreen(const meFirstScreenInputs& inputs);
// The inputs of this run: the game state's flags and the command line.
meFirstScreenInputs meGameFlowNode_RunInputs();
// The meta value "feRegion" for a user locale: "us" for English (United States) or English
// (Canada), else "europe".
const char* meGameFlowNode_RegionOf(uint32_t localeId);

class pdrArgumentList;
class pdrCallContext;
class utlObjectFactory_Base;

// The front end's node from its description at path (the element named "FrontEnd", made by the
// factory); null when it is refused, with the reason ("<path>: line N: ..."): the file does not
// parse, names no "FrontEnd", makes no flow node of it, or lacks a screen the game opens by name
// ("StartScreen", "Debrief").
fwFlowNode* meGameFlowNode_BuildFrontEnd(utlObjectFactory_Base& factory, const char* path, std::string* refusal);

// The UI movies' global "isEnterButtonCircle": no arguments, answers "false"; a call with
// arguments is reported through the machine and answers nothing.
bool meGameFlowNode_IsEnterButtonCircle(pdrArgumentList& arguments, pdrCallContext& context);

class meGameFlowNode : public fwRootGameNode
{
public:
    explicit meGameFlowNode(const crString& bootChild = crString());
    ~meGameFlowNode() override;

    // Brings the front end's node up (child "FrontEnd") and down again, with the UI movies'
    // global "isEnterButtonCircle"; once each per run. A description that does not parse, makes
    // no flow node or names none of the screens the game opens by name is refused: the front end
    // stays absent ("%s.xml not loaded, UI will not work") and GetFrontEndRefusal says why
    // ("feglobal/config/<name>.xml: line N: ...").
    void StartFrontEnd();
    void ShutdownFrontEnd();
    const crString& GetFrontEndRefusal() const { return m_frontEndRefusal; }
    // The description was refused and nothing else stands as the child "FrontEnd": a "goto" to
    // it ends a boot level's run (exit code 1) and leaves any other where it is.
    bool IsFrontEndRefused() const;
    // Whether the run's first screen is the front end's (no developer start, demo or boot level,
    // no flow description of the command line).
    bool StartsInFrontEnd() const;

    // "quit" is consumed; "ExitGame" goes where its argument says; the rest is the standard
    // handling.
    void OnReceiveSignal(const crString& signal, const crString& argument) override;

    // The frame after the main window lost or gained the input focus (the loss is passed on in
    // retail runs only): a running mission pauses and the mouse is let go, then taken again.
    void OnFocusLost();
    void OnFocusGained();

    meInGameFlowNode* GetInGameNode() const { return m_inGameNode; }
    fwFlowNode* GetFrontEndNode() const { return m_frontEndNode; }
    // The screen the front end opens on ("Debrief", "StartScreen"): its node's default child
    // (empty without a front end or when its node is not a game-mode node).
    crString GetFrontEndDefaultChild() const;
    void SetFrontEndDefaultChild(const char* child);
    meNetworkFlowNode* GetNetworkNode() const { return m_networkNode; }
    // The child the last start chose.
    const crString& GetFirstScreen() const { return m_firstScreen; }
    bool IsNetworkQuitRequested() const { return m_networkQuit; }

    // Every named object under the root element of an XML file, loaded into the database set's
    // first database (or its second, the state database); nothing when the file cannot be read.
    static void LoadTemporaryValues(const char* path, bool secondDatabase);
    // The developer's values the activation loads outside disc and retail runs.
    static constexpr const char* kTemporaryValuesFile = "common/frontend/temporary.xml";

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    // Activates the first screen's child; a screen without a node of its own ("FrontEnd"
    // while a flow description is the front end, "GreenScreen") starts the boot child instead.
    void OnStart() override;

private:
    // A mission started without the front end: "feCurrentMission" gets its code.
    static void NameBootMission();
    void GoTo(const char* child);
    // Starts the UI system before a first entry of the front end that finds it stopped.
    void StartUIForFrontEnd(const char* child);
    // Where "ExitGame" with the argument leads.
    void ExitGame(const crString& argument);

    meNetworkFlowNode* m_networkNode;
    meInGameFlowNode* m_inGameNode;
    fwFlowNode* m_frontEndNode = nullptr;
    crString m_frontEndRefusal;
    // The developer pack ("images/greenscreen.texpack") and its textures, from the front end's
    // start to its shutdown: "cursorarrow", "btnback", "slider", "slidermv", "arrow".
    void ReleaseDeveloperPack();
    pmTexturePackChunk m_developerPack;
    static constexpr uint32_t kDeveloperTextureCount = 5;
    pmTexture* m_developerTextures[kDeveloperTextureCount] = {};
    crString m_firstScreen;
    bool m_networkQuit = false;
};
