#pragma once
// The flow node of a mission (child "InGame" of the root). Activating it loads the mission
// step by step behind the loading screen and makes the in-game focus object; starting it puts
// that object on the focus stack and installs the UI hook for the in-game menus; stopping and
// deactivating it take the mission down and prepare the way back to the front end.

#include <cstdint>
#include <memory>

#include "GameFlow/FW_FlowNode.h"

class fwFocusObject;
class meInGameFocusObject;
class meMissionLoader;
class meInGameFocusEntry;
struct qlnHookInstallation;

class meInGameFlowNode : public fwFlowNode
{
public:
    explicit meInGameFlowNode(const crString& name = crString("InGame"));
    ~meInGameFlowNode() override;

    // "goto" away or "EndGame" take the focus object off the stack; "ExitGame" "ResultScreen"
    // shows the results; then the standard handling.
    void OnReceiveSignal(const crString& signal, const crString& argument) override;
    // The UI hook while the node is started: posts the command to the parent, then "resume",
    // "quit", "restartCheckpoint", "restartMission" act on the mission.
    static int32_t OnHookFunction(const char* command, void* node, int32_t value);
    // The game renderer's per-mission timing values start again (mission restart).
    void ResetForRestart();
    // Hands the focus object a signal with an empty argument.
    void SendToFocusObject(const char* signal);

    meInGameFocusObject* GetFocusObject() const { return m_focusObject; }
    // Takes a focus object made outside the activation (owned from then on).
    void AttachFocusObject(meInGameFocusObject* object);
    // The focus stack's entry that runs the focus object (null without one).
    fwFocusObject* GetFocusEntry() const;
    meMissionLoader* GetLoader() const { return m_loader; }
    // The last load: its slow steps, and whether it stopped before completing.
    int32_t GetSlowStepCount() const { return m_slowSteps; }
    bool DidLoadStop() const { return m_loadStopped; }
    // Why the last load stopped on an error (empty when it did not); the root hands it to the
    // front end it goes back to, which clears it here.
    crString TakeLoadError();
    uint32_t GetTimingResets() const { return m_timingResets; }
    // The network game's own in-game node: once its mission has loaded and started, every
    // player's aircraft spawns from the plane select ("networkstart").
    void SetStartsNetworkMatch(bool starts) { m_startsNetworkMatch = starts; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnStart() override;
    void OnStop() override;

private:
    void RemoveFocusEntry();
    void HidePauseScreen();

    qlnHookInstallation* m_previousHook;
    meInGameFocusObject* m_focusObject = nullptr;
    meMissionLoader* m_loader = nullptr;
    std::unique_ptr<meInGameFocusEntry> m_focusEntry;
    crString m_ownName;
    int32_t m_slowSteps = 0;
    bool m_loadStopped = false;
    crString m_loadError;
    bool m_hookInstalled = false;
    uint32_t m_timingResets = 0;
    bool m_startsNetworkMatch = false;
};

// The hook commands the in-game node acts on besides posting them; the table the tests read.
bool meInGameFlow_IsHookCommand(const char* command);
