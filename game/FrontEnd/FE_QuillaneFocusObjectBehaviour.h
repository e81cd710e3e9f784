#pragma once
// Least form of the front end's screens: the behaviour "QuillaneFocusObject" that the front end's
// flow description gives the nodes that are screens. No screen plays its movie yet: before any
// mission a screen only waits; once the game came back from a mission (or from a load that
// stopped), the stand-in UI answers at once with the quit hook "quitGame_PC", which asks the game
// to quit; the main loop then ends (exit code 1 when the front end shows an error).

#include <cstdint>

#include "GameFlow/FW_FlowNode.h"

class utlObjectFactory_Base;

class muloQuillaneFocusObjectBehaviour : public fwFlowNodeBehaviour
{
public:
    // "file", "configuration" and "pool" from the flow description.
    void SetAttribute(const crString& name, const crString& value) override;
    void OnStart() override;

    const crString& GetFile() const { return m_file; }
    const crString& GetConfiguration() const { return m_configuration; }
    const crString& GetPool() const { return m_pool; }

private:
    crString m_file;
    crString m_configuration = crString("FrontEnd");
    crString m_pool = crString("FrontEnd");
};

// The front end's behaviour types on a factory (so far the screen, "QuillaneFocusObject"), and
// their removal.
void muloQuillaneSystem_RegisterBehaviours(utlObjectFactory_Base* factory);
void muloQuillaneSystem_UnregisterBehaviours(utlObjectFactory_Base* factory);

// Set when the game comes back to the front end from a mission: the next screen ends the run.
void feFrontEnd_SetEndsRun(bool endsRun);
bool feFrontEnd_EndsRun();

// An error for the front end to show when its next screen starts (a mission that did not load);
// empty text clears it. At most 255 characters are kept.
void feFrontEnd_ShowError(const char* error);
const char* feFrontEnd_GetShownError();

// The front end's hook commands: "quitGame_PC" asks the game to quit with exit code 0, or 1
// when the front end shows an error.
int32_t feFrontEnd_OnHookFunction(const char* command, void* context, int32_t value);
