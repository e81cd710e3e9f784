#include "FrontEnd/FE_FrontEndFlowNode.h"

#include <cstring>

#include "Core/CO_GameQuit.h"
#include "FrontEnd/FE_QuillaneSystem.h"
#include "Tracing/CR_Log.h"

feFrontEndFlowNode::feFrontEndFlowNode()
{
    SetName(crString("FrontEnd"));
}

void feFrontEndFlowNode::OnStart()
{
    crLog_Info("feFrontEndFlowNode - front end up on \"%s\"\n", m_defaultChild.c_str());
    const qlnHookInstallation previous = qlnSetHookFunction(&feFrontEnd_OnHookFunction, this, 0);
    qlnCallHookFunction("quitGame_PC");
    qlnSetHookFunction(previous.function, previous.context, previous.value);
}

void feFrontEnd_OnHookFunction(const char* command, void* context)
{
    (void)context;
    if (command != nullptr && std::strcmp(command, "quitGame_PC") == 0)
    {
        crLog_Info("feFrontEnd - hook \"quitGame_PC\": quitting\n");
        coGame_RequestQuit(0);
    }
}
