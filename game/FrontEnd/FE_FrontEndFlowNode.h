#pragma once
// Least form of the front end's flow node (child "FrontEnd" of the root): no screens exist
// yet, so when it starts its stand-in UI answers at once with the quit hook "quitGame_PC",
// which asks the game to quit; the main loop then ends (exit code 1 when it showed an error).

#include "GameFlow/FW_FlowNode.h"

class feFrontEndFlowNode : public fwFlowNode
{
public:
    feFrontEndFlowNode();

    // The screen the front end opens on ("Debrief", "StartScreen").
    const crString& GetDefaultChild() const { return m_defaultChild; }
    void SetDefaultChild(const crString& name) { m_defaultChild = name; }
    // An error to show when the front end next starts (a mission that did not load).
    void ShowError(const crString& error) { m_error = error; }
    const crString& GetError() const { return m_error; }

protected:
    void OnStart() override;

private:
    crString m_defaultChild;
    crString m_error;
};

// The front end's hook commands: "quitGame_PC" asks the game to quit with exit code 0, or 1
// when the front end (the context) shows an error.
int32_t feFrontEnd_OnHookFunction(const char* command, void* context, int32_t value);
