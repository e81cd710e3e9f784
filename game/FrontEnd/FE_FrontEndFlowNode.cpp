/*
 * Answers its own start with the quit hook: OnStart installs the handler, calls the hook and puts
 * the earlier handler back, and the handler requests the quit.
 */
#include "FrontEnd/FE_FrontEndFlowNode.h"

#include <cstring>

#include "Core/CO_GameQuit.h"
#include "Tracing/CR_Log.h"
#include "UI/Core/QLN_Hook.h"

feFrontEndFlowNode::feFrontEndFlowNode()
{
    SetName(crString("FrontEnd"));
}

void feFrontEndFlowNode::OnStart()
{
    crLog_Info("feFrontEndFlowNode - front end up on \"%s\"\n", m_defaultChild.c_str());
    if (!m_error.empty())
        crLog_Error("feFrontEndFlowNode - error shown: %s\n", m_error.c_str());
    // The node travels as the context, which the handler casts back to read the error, so the
    // context must be this type or null.
    const qlnHookInstallation previous = qlnSetHookFunctionCallback(&feFrontEnd_OnHookFunction, this, 0);
    qlnCallHook("quitGame_PC");
    qlnSetHookFunctionCallback(previous.function, previous.object, previous.value);
}

int32_t feFrontEnd_OnHookFunction(const char* command, void* context, int32_t)
{
    if (command != nullptr && std::strcmp(command, "quitGame_PC") == 0)
    {
        crLog_Info("feFrontEnd - hook \"quitGame_PC\": quitting\n");
        const auto* frontEnd = static_cast<const feFrontEndFlowNode*>(context);
        coGame_RequestQuit(frontEnd != nullptr && !frontEnd->GetError().empty() ? 1 : 0);
    }
    return 0;
}
