#include "FW_FlowNodeTypes.h"

#include "UTL_ObjectFactory.h"

namespace
{
utlObject* fwFlowNode_CreatePlain(const utlObjectDefinition&)
{
    return new fwFlowNode();
}

utlObject* fwFlowNode_CreateRoot(const utlObjectDefinition& definition)
{
    return new fwRootGameNode(definition.GetMember("boot").GetValue());
}

utlObject* fwFlowNode_CreateGameMode(const utlObjectDefinition& definition)
{
    return new fwGameModeNode(definition.GetValue());
}
}  // namespace

fwRootGameNode::fwRootGameNode(const crString& bootChild) : m_bootChild(bootChild)
{
    SetName("root");
}

void fwRootGameNode::OnActivate()
{
    fwFlowNode_ReservePendingActivations(kPendingActivations);
}

void fwRootGameNode::OnDeactivate()
{
    fwFlowNode_FreePendingActivations();
}

void fwRootGameNode::OnStart()
{
    if (!m_bootChild.empty())
        ActivateChild(m_bootChild);
    fwFlowNode_ProcessPendingActivations();
}

void fwGameModeNode::OnStart()
{
    // Queued, or carried out at once while pending activations run.
    ActivateChild(m_defaultChild);
}

void fwFlowNode_RegisterTypes(utlObjectFactory_Base* factory)
{
    factory->RegisterType("fwFlowNode", 0, nullptr, fwFlowNode_CreatePlain, nullptr);
    factory->RegisterType("fwRootGameNode", 0, nullptr, fwFlowNode_CreateRoot, nullptr);
    factory->RegisterType("fwGameModeNode", 0, nullptr, fwFlowNode_CreateGameMode, nullptr);
}

void fwFlowNode_UnregisterTypes(utlObjectFactory_Base* factory)
{
    factory->UnregisterType("fwGameModeNode");
    factory->UnregisterType("fwRootGameNode");
    factory->UnregisterType("fwFlowNode");
}
